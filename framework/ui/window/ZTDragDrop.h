#pragma once
// Drags started by the program, and the small pointer queries the window's click handling asks. A drag
// marks its data with this process's tag, so that drop targets of this process can tell their own drags
// from foreign ones, and turns the platform's drag-source questions into events for one handler.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/app/ZTIdentifier.h"

namespace Zantor {

class ZTDropTargetEventParameter;
class ZTEvent;
class ZTFreeFormData;
class ZTView;

using ZTDragHandler = std::function<uint32_t(ZTEvent&)>;

// Runs the platform's modal drag loop over the items and the kinds promised for later (asked of the
// handler with FormDataRequestEvent when a target wants them). The handler also receives DragMovedEvent,
// DragContinueQuestionEvent and DragFeedbackQuestionEvent (ZTDropSourceEventParameter); where it takes
// no question, the buttons and Esc decide. Effects: 1 copy, 2 move, 4 link; answers 0 none or cancelled,
// 1 copied, 2 moved, 3 linked, and 0 at once while another drag runs. A handler that throws cancels the
// drag; the exception goes no further.
uint32_t DoDragDrop(const std::vector<std::shared_ptr<ZTFreeFormData>>& items,
                    const std::vector<uint32_t>& promisedKinds, uint32_t allowedEffects, const ZTDragHandler& handler);
uint32_t DoDragDrop(const std::vector<std::shared_ptr<ZTFreeFormData>>& items, uint32_t allowedEffects,
                    const ZTDragHandler& handler);
// The dragged data carries this process's marker.
bool IsInProcessDrag(const ZTDropTargetEventParameter& payload);
bool IsDragRunning();

// Kinds that activate an inactive window on a click, and kinds that pass through to its views.
bool IsActivationClickKind(uint32_t kind);
bool IsPassThroughClickKind(uint32_t kind);
// An integer a view keeps in its property store; 0 when absent or of another type.
extern ZTIdentifier ViewClickThroughKey;
int32_t GetViewClickThrough(ZTView& view);
// The process-wide click-activation words: a mode and three switches, all 0 unless a host sets them.
void SetClickActivationSettings(int32_t mode, int32_t first, int32_t second, int32_t third);
bool IsClickActivationMode1001();
bool IsClickActivationMode1002();
int32_t GetClickActivationFlag(bool forFirstClick);

} // namespace Zantor
