/*
 * Builds a window around a resource view, fills its edit box with the proposed name and runs it
 * modally under a BeginWait. The name is read back only when the run ended with the OK command. A
 * dialog that cannot be built gives the same 2 as a cancelled one.
 */
#include "hub/services/RDCatalogNameDialog.h"

#include <memory>

#include <boost/signals2/connection.hpp>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/foundation/ZTResource.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTWindowPlacementSaver.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTWindow.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDModalRun.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kLayout = 0x30001;
constexpr uint32_t kNameBox = 0x30003;
constexpr uint32_t kTitle = 0x30006;
constexpr int32_t kNameLimit = 40;

} // namespace

int32_t AskCatalogName(ZTString& name) {
    std::shared_ptr<ZTView> content;
    std::shared_ptr<ZTWindow> window;
    try {
        CreateResourceView(content, kLayout, GetHubModule());
        window = ZTWindow::Create(SWindowDescription{5, 20, 3, 6});
    } catch (...) {
        return 2;
    }
    if (!content || !window) return 2;
    ZTWindow* raw = window.get();
    // The handler captures a raw pointer: a shared one, held by the window's own sender, would
    // keep the window alive.
    auto onCommand = [raw](ZTEvent& event) { return EndModalRunOnOk(*raw, event); };
    // Declared after the window, so both connections are cut before this function's reference to
    // it goes.
    boost::signals2::scoped_connection query = window->GetEventSender().ConnectKind(onCommand, CommandQueryEvent);
    boost::signals2::scoped_connection execute = window->GetEventSender().ConnectKind(onCommand, CommandExecuteEvent);
    ZTString title;
    try {
        GetResourceString(title, kTitle, GetHubModule());
    } catch (...) {
        // A missing title does not stop the dialog; it opens untitled.
        title.Clear();
    }
    window->SetTitle(title);
    window->FitToView(content);
    window->CenterOnMonitor();
    ZTWindowPlacementSaver::Create(window, ZTString("createcatalog"), 0);
    const auto box = content->FindViewById(kNameBox);
    if (box) {
        SetEditBoxInputKind(box, 0);
        SetEditBoxText(box, name);
        SetEditBoxMaxLength(box, kNameLimit);
        SetEditBoxSingleLine(box, 1);
        SetEditBoxSelection(box, SRange{0, name.GetLength()});
        box->SetFocus();
    }
    intptr_t ended = 0;
    {
        // The inner scope ends the wait as soon as the modal run returns, before the window is
        // closed.
        BeginWait wait;
        window->Show(true);
        ended = window->RunModal();
    }
    int32_t result = 2;
    if (ended == intptr_t(OkCommand.Get())) {
        if (box) GetEditBoxText(box, name);
        result = 1;
    }
    window->Close();
    return result;
}

} // namespace Zantor::Rhodane
