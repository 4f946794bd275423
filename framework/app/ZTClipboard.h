#pragma once
// The process's side of the system clipboard: what this process put there (items placed at once and
// formats promised for later), answered from memory for reads in the process; promised data is asked
// of the program's render handler when somebody reads it. One object per process; every entry throws
// ZTException code 1 while it does not exist. UI thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTIdentifier.h"

namespace Zantor {

class ZTData;
class ZTEventSender;
class ZTFreeFormData;
class ZTString;

extern ZTIdentifier ClipboardReleasedEvent;
extern ZTIdentifier ClipboardChangedEvent;

using ZTFreeFormDataList = std::vector<std::shared_ptr<ZTFreeFormData>>;

class ZTClipboard {
public:
    ZTClipboard();
    ~ZTClipboard();
    ZTClipboard(const ZTClipboard&) = delete;
    ZTClipboard& operator=(const ZTClipboard&) = delete;

    ZTEventSignal renderSignal;
    ZTFreeFormDataList ownItems;
    std::vector<uint32_t> promisedFormats;
    int32_t owner = 0;
    std::vector<uint32_t> scratch;
    std::shared_ptr<ZTEventSender> sender;
};

ZTClipboard* GetClipboard() noexcept;
void CreateClipboard();
void DestroyClipboard();

// Items (one per format, the first kept) and promised formats; the handler answers form-data requests.
boost::signals2::connection SetClipboardContents(const ZTFreeFormDataList& items,
                                                 const std::vector<uint32_t>& promisedFormats,
                                                 const ZTEventSlot& handler);
boost::signals2::connection SetClipboardContents(const ZTFreeFormDataList& items);
// Null empties the system clipboard.
void SetClipboardText(const std::shared_ptr<ZTString>& text);
void GetClipboardFormats(std::vector<uint32_t>& out);
bool HasClipboardFormat(uint32_t format);
// Empty when unavailable; a promised format is asked for once.
std::shared_ptr<ZTFreeFormData> GetClipboardFormData(uint32_t format);
void GetClipboardText(ZTString& out);
void GetClipboardBytes(ZTData& out, uint32_t format);

// The platform's notices: 1 contents released, 2 clipboard changed, 3 render one format (its id and its
// platform name), 4 render all formats.
void HandleClipboardNotification(int32_t code, uint32_t format, const ZTString& platformName);

} // namespace Zantor
