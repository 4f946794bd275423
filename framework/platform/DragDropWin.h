#pragma once
// Drags started by the framework (the data object, a drop source bridging the framework's callbacks,
// the system's drag loop) and the reading of a data object dropped on a framework window.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/app/ZTFreeFormData.h"
#include "framework/platform/ClipboardFormatsWin.h"
#include "framework/platform/SPlatformNotification.h"
#include "win32compat/Windows.h"

namespace Zantor {
class ZTData;
}

namespace Zantor::Legacy {

// Handed to the drag start and copied into its objects.
struct SLegacyDragDropServerEventCallback {
    std::function<std::shared_ptr<ZTFreeFormData>(uint32_t kind)> dataRequest;
    std::function<void(SLegacyDropSourceEventParameter*)> dragNotification;
    // Nonzero when it answered in the record.
    std::function<uint32_t(SLegacyDropSourceEventParameter*)> continueQuery;
    std::function<uint32_t(SLegacyDropSourceEventParameter*)> feedbackQuery;
};

class ZTLegacyDropSourceWin final : public IDropSource {
public:
    using Continue = std::function<HRESULT(BOOL escape, DWORD keyState)>;
    using Feedback = std::function<HRESULT(DWORD effect)>;

    ZTLegacyDropSourceWin(Continue onContinue, Feedback onFeedback);
    ZTLegacyDropSourceWin(const ZTLegacyDropSourceWin&) = delete;
    ZTLegacyDropSourceWin& operator=(const ZTLegacyDropSourceWin&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT QueryContinueDrag(BOOL escape, DWORD keyState) override;
    HRESULT GiveFeedback(DWORD effect) override;

private:
    ~ZTLegacyDropSourceWin();

    std::atomic<ULONG> m_references{1};
    Continue m_continue;
    Feedback m_feedback;
};

// Runs one drag to its end: 0 none or cancelled, 1 copied, 2 moved, 3 linked. Effects: 1 copy, 2 move,
// 4 link.
int RunDragDrop(const std::vector<std::shared_ptr<ZTFreeFormData>>& contents, const std::vector<uint32_t>& promisedKinds,
                uint32_t allowedEffects, const SLegacyDragDropServerEventCallback& callbacks);

// The nesting count of the program's own drags, changed atomically: a drag loop runs only for the call
// that raised it from 0 (RaiseDragSourceCount answers true), and every raise is lowered again.
bool RaiseDragSourceCount();
void LowerDragSourceCount();
// True while a drag started by the program runs.
bool IsDragSourceActive();

bool DataObjectHasKind(IDataObject* data, uint32_t kind);
bool FindDataObjectFormat(FORMATETC& out, IDataObject* data, uint32_t kind);
// A registered private kind's bytes; out stays as it was when there are none.
void GetDataObjectData(IDataObject* data, ZTData& out, uint32_t kind);

// The drag of a drop-target notification (word 7), as the framework's drop payload carries it.
const SLegacyDrag* DragOfNotification(const SPlatformNotification* notification);

} // namespace Zantor::Legacy
