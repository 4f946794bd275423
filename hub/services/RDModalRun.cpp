#include "hub/services/RDModalRun.h"

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor::Rhodane {

uint32_t EndModalRunOnOk(ZTWindow& window, ZTEvent& event) {
    ZTCommandEventParameter command(event);
    if (OkCommand != command.GetCommand()) return 0;
    if (event.GetKind() == CommandQueryEvent) {
        command.SetEnabled(1);
        command.WriteTo(event);
    } else {
        window.EndModal(intptr_t(OkCommand.Get()));
    }
    return 1;
}

} // namespace Zantor::Rhodane
