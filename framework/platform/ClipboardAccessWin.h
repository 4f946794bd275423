#pragma once
// The framework's only way to the system clipboard: the main window opens it for every put and read, so
// that render and destroy notices reach it. Main window thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTFixedFormData.h"
#include "win32compat/Windows.h"

namespace Zantor {
class ZTData;
class ZTString;
} // namespace Zantor

namespace Zantor::Legacy {

struct SLegacyFormDataMedium;

// The blocks the framework put on the clipboard under the private formats 0x200..0x2FF, which the
// system does not free. Created once by the clipboard service's start, emptied when the clipboard is lost.
void CreatePrivateClipboardHandleList();
void FreePrivateClipboardHandles();
void DestroyPrivateClipboardHandleList();
// Number of blocks held (tests).
size_t PrivateClipboardHandleCount();

// Empties the clipboard without owner; failures are not checked.
BOOL ClearClipboard();
// The main window owns the clipboard with nothing to offer (a promise of the last private format).
void ClaimClipboard();
// Appends the formats on the (open) clipboard.
void EnumerateClipboardFormats(std::vector<uint16_t>& out);
// The kinds of the formats on the clipboard, each once, in format order.
void GetClipboardKinds(std::vector<uint32_t>& out);
// Hands one handle (null: a promise) to the open clipboard; ZTException code 1 when it is refused (the
// handle is freed then).
void SetClipboardHandle(uint16_t format, HANDLE handle);
// Hands the record's handle over (code 2 for a null record or format 0).
void PutFormDataMedium(SLegacyFormDataMedium* record);
void SetClipboardContents(const ZTFixedFormDataList& items, const std::vector<uint32_t>& promisedKinds);
// While the system asks the owner to render (the clipboard is open then).
void RenderFixedFormData(const ZTFixedFormData& item);
void SetClipboardText(const ZTString& text);
void GetClipboardText(ZTString& out);
// A registered private kind's bytes; cleared when there are none (and for the fixed kinds).
void GetClipboardData(ZTData& out, uint32_t kind);

} // namespace Zantor::Legacy
