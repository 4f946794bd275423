// The code events by which the information area tells its listeners which page to mark or show (the
// first kind marks the menu entry, the second asks for the page). Sent at once: the listeners have seen
// the event when the member returns.
#include "framework/app/ZTEvent.h"
#include "hub/infoarea/RDInfoAreaController.h"

namespace Zantor::Rhodane {

void RDInfoAreaController::PostCodeEvent(int32_t code) {
    ZTEvent event(MarkPageEvent);
    event.SetIntParameter(PageNumberKey, code);
    SendEvent(event);
}

void RDInfoAreaController::PostCodeEvent2(int32_t code) {
    ZTEvent event(SelectPageEvent);
    event.SetIntParameter(PageNumberKey, code);
    SendEvent(event);
}

int32_t GetEventCode(int32_t& code, const ZTEvent& event) {
    if (event.GetParameters().GetIntValue(PageNumberKey, code)) return 1;
    code = -1;
    return 0;
}

} // namespace Zantor::Rhodane
