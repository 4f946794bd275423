// The code events by which the information area tells the main window which page it shows (the first
// kind marks the menu entry, the second asks for the page).
#include "framework/app/ZTEvent.h"
#include "hub/infoarea/RDInfoAreaController.h"

namespace Zantor::Rhodane {

void RDInfoAreaController::PostCodeEvent(int32_t code) {
    ZTEvent event(MarkPageEvent);
    event.GetParameters().SetIntValue(PageNumberKey, code);
    PostEvent(event);
}

void RDInfoAreaController::PostCodeEvent2(int32_t code) {
    ZTEvent event(SelectPageEvent);
    event.GetParameters().SetIntValue(PageNumberKey, code);
    PostEvent(event);
}

} // namespace Zantor::Rhodane
