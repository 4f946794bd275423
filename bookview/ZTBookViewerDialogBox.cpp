/*
 * Runs the viewer as a modal dialog. ShowBookViewer makes the controller with its view, then the
 * window, then the document, and reports whether the dialog ended with OK. Commands from the
 * window reach HandleCommand, which answers state queries itself and passes executed commands to
 * the controller or its 3D view. The dialog object holds window, controller and document and lets
 * them go in a fixed order.
 */
#include "bookview/ZTBookViewerDialogBox.h"

#include "bookview/ZTBookViewerBook3DView.h"
#include "bookview/ZTBookViewerBookBinderDocument.h"
#include "bookview/ZTBookViewerBookController.h"
#include "bookview/ZTBookViewerPageControlBarView.h"
#include "bookview/ZTBookViewerPageImages.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/ui/controls/ZTWindowPlacementSaver.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

namespace {

constexpr uint32_t kTitle = 0x2000A;
constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int32_t kMinimumWidth = 640;
constexpr int32_t kMinimumHeight = 480;
const SWindowDescription kDialogWindow{5, 0x56, 3, 6};

bool Is(uint32_t command, const ZTIdentifier& id) { return command == id.Get(); }

} // namespace

// Opens just the first path; further ones are ignored. False stands for an empty list, a path that
// does not exist, a missing view or window, and any modal result other than OK.
bool ShowBookViewer(const std::vector<ZTString>& paths, int32_t mode) {
    if (paths.empty() || !PathExists(paths.front())) return false;
    ZTBookViewerDialogBox dialog;
    auto controller = ZTBookViewerBookController::Create(mode);
    const auto view = controller->GetView();
    if (!view) return false;
    auto window = dialog.CreateDialogWindow(view);
    if (!window) return false;
    dialog.SetWindow(window);
    // The controller must be set before OpenDocument, which without one would store the document
    // but show nothing. The local reference is then dropped, leaving the dialog's own to be
    // released by its destructor.
    dialog.SetController(controller);
    controller.reset();
    try {
        dialog.OpenDocument(paths.front());
    } catch (...) {
        // The caller sees the load's exception; the window it made does not stay behind.
        window->Close();
        throw;
    }
    window->KeepOnMonitor();
    window->Show(true);
    const intptr_t result = window->RunModal();
    window->Close();
    return result == intptr_t(OkCommand.Get());
}

ZTBookViewerDialogBox::~ZTBookViewerDialogBox() {
    // The command handler holds a plain pointer to this dialog, so it is disconnected before
    // anything else. The views go and the model is detached while the document is still held; the
    // document's reference is dropped last.
    m_commands.disconnect();
    if (m_controller) {
        m_controller->ReleaseViews();
        m_controller->DetachModel();
    }
    m_controller.reset();
    m_window.reset();
    m_document.reset();
}

// Returns null if no window could be made. The view is sized to the content area before it is
// added to the window.
std::shared_ptr<ZTWindow> ZTBookViewerDialogBox::CreateDialogWindow(const std::shared_ptr<ZTView>& view) {
    auto window = ZTWindow::Create(kDialogWindow);
    if (!window) return nullptr;
    m_commands = window->GetEventSender().Connect([this](ZTEvent& event) { return HandleCommand(event); });
    window->SetFrame(SRect{0, 0, ScaleX(kWidth), ScaleY(kHeight)});
    window->CenterOnMonitor();
    ZTWindowPlacementSaver::Create(window, ZTString("bookviewerdialogbox"), 1);
    window->SetMinimumSize(kMinimumWidth, kMinimumHeight);
    // The content view is the client area the views share with the window's own title bar.
    const auto content = window->GetContentView();
    view->SetFrame(content ? content->GetBounds() : window->GetClientRect());
    ZTString title;
    try {
        GetResourceString(title, kTitle, GetBookViewerResourceID());
    } catch (const ZTException&) {
        title.Clear();
    }
    window->SetTitle(title);
    window->AddSubview(view);
    return window;
}

void ZTBookViewerDialogBox::OpenDocument(const ZTString& path) {
    // The new document is made before the old one is detached. If loading throws, the controller
    // keeps its present model and m_document is unchanged.
    auto document = ZTBookViewerBookBinderDocument::Create(path);
    if (m_controller) m_controller->DetachModel();
    m_document = document;
    if (!m_controller) return;
    m_controller->SetModel(document);
    // Must follow SetModel, because it reads the document back from the controller's model.
    m_controller->OnDocumentSet();
}

// Returns 1 for a command it has dealt with and 0 for one it leaves to others.
uint32_t ZTBookViewerDialogBox::HandleCommand(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (!IsCommandEventKind(kind)) return 0;
    ZTCommandEventParameter command(event);
    const uint32_t id = command.GetCommand();
    ZTBookViewerBookController* c = m_controller.get();
    if (kind == CommandQueryEvent.Get()) {
        // These commands are reported as enabled whether or not a book is loaded. OK, Cancel and
        // window close are answered here but not executed below, where they return 0.
        const ZTIdentifier* const known[] = {&BookViewerPageLeftCommand,   &BookViewerPageRightCommand,
                                             &BookViewerOpenCloseCommand,  &BookViewerSaddleStitchingCommand,
                                             &BookViewerZoomInCommand,     &BookViewerZoomOutCommand,
                                             &BookViewerResetViewCommand,  &OkCommand,
                                             &CancelCommand,               &WindowCloseCommand};
        for (const ZTIdentifier* k : known) {
            if (!Is(id, *k)) continue;
            command.SetEnabled(1);
            // The saddle stitching command also shows its present state as a check mark; without a
            // controller it is unchecked.
            if (k == &BookViewerSaddleStitchingCommand) command.SetChecked(c && c->IsSaddleStitched() ? 1 : 0);
            command.WriteTo(event);
            return 1;
        }
        return 0;
    }
    if (kind != CommandExecuteEvent.Get() || !c) return 0;
    const auto& view = c->Get3DView();
    if (Is(id, BookViewerPageLeftCommand) || Is(id, BookViewerPageRightCommand)) {
        if (!view) return 0;
        // Left means forward in a book read right to left, and right means forward in the other
        // kind. For a left-to-right book, the left command gives true == false, so the page turns
        // backward.
        const bool forward = Is(id, BookViewerPageLeftCommand) == c->IsRightToLeft();
        forward ? view->TurnForward() : view->TurnBackward();
    } else if (Is(id, BookViewerOpenCloseCommand)) {
        c->OpenOrCloseBook();
    } else if (Is(id, BookViewerSaddleStitchingCommand)) {
        // The command is a toggle: it reads the present setting and applies the opposite.
        c->SetSaddleStitched(!c->IsSaddleStitched());
    } else if (Is(id, BookViewerZoomInCommand)) {
        c->Zoom(true);
    } else if (Is(id, BookViewerZoomOutCommand)) {
        c->Zoom(false);
    } else if (Is(id, BookViewerResetViewCommand)) {
        c->ResetView();
    } else {
        return 0;
    }
    return 1;
}

} // namespace Zantor
