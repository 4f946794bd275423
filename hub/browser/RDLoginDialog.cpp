/*
 * Runs the sign-in dialog as a modal window and turns the way it ended into a number.
 * RunLoginDialog builds the content and the window, connects HandleLoginDialogCommand, fills the
 * boxes and waits in RunModal. The handler ends the wait by passing the command's id to EndModal:
 * OK only after CheckLoginForm agrees, the two links at once. That id picks the result, and the
 * boxes are read before the window closes. The caller's strings and flags are written only on OK.
 */
#include "hub/browser/RDLoginDialog.h"

#include <boost/signals2/connection.hpp>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/foundation/ZTResource.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTWindowPlacementSaver.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTWindow.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

const ZTIdentifier LoginRegisterCommand(nullptr, "logindialogboxuserregist", 1);
const ZTIdentifier LoginRemindPasswordCommand(nullptr, "logindialogboxuserremindpassword", 1);

namespace {

// Null content gives null here, so the fill and read helpers need no test of their own for a
// layout that failed to load.
std::shared_ptr<ZTView> Find(const std::shared_ptr<ZTView>& content, uint32_t id) {
    return content ? content->FindViewById(id) : nullptr;
}

void Alert(uint32_t id) { ShowResourceAlert(id, 1, 5, 0, GetHubModule()); }

bool IsCommand(uint32_t command, const ZTIdentifier& id) { return command == id.Get(); }

} // namespace

void FillLoginIdBox(const std::shared_ptr<ZTView>& content, const ZTString& text) {
    const auto box = Find(content, kLoginIdBoxId);
    if (!box) return;
    SetEditBoxInputKind(box, 0);
    SetEditBoxText(box, text);
    SetEditBoxMaxLength(box, kLoginFieldLimit);
    SetEditBoxSingleLine(box, 1);
    // Selects the whole text, so typing replaces the ID passed in. It follows SetEditBoxText
    // because the range covers the new text.
    SetEditBoxSelection(box, SRange{0, text.GetLength()});
    // Login IDs are typed without the input method.
    SetEditBoxInputMethodMode(box, 3);
    box->SetFocus();
}

void ReadLoginIdBox(const std::shared_ptr<ZTView>& content, ZTString& out) {
    if (const auto box = Find(content, kLoginIdBoxId)) GetEditBoxText(box, out);
}

// Takes neither focus nor selection, so the focus FillLoginIdBox has set is left alone.
void FillPasswordBox(const std::shared_ptr<ZTView>& content, const ZTString& text) {
    const auto box = Find(content, kPasswordBoxId);
    if (!box) return;
    SetEditBoxInputKind(box, 7);
    SetEditBoxText(box, text);
    SetEditBoxMaxLength(box, kLoginFieldLimit);
    SetEditBoxSingleLine(box, 1);
}

void ReadPasswordBox(const std::shared_ptr<ZTView>& content, ZTString& out) {
    if (const auto box = Find(content, kPasswordBoxId)) GetEditBoxText(box, out);
}

void FillSaveLoginBox(const std::shared_ptr<ZTView>& content, uint32_t state) {
    const auto box = Find(content, kSaveLoginBoxId);
    if (!box) return;
    box->SetVisible(true);
    // Any state other than 0 is passed on as 1, so 5 becomes 1.
    SetCheckBoxState(box, state ? 1 : 0);
}

uint32_t ReadSaveLoginBox(const std::shared_ptr<ZTView>& content) {
    const auto box = Find(content, kSaveLoginBoxId);
    return box && GetCheckBoxState(box) != 0 ? 1 : 0;
}

// A missing or hidden box fails without an alert. The ID is tested first, so with both fields
// empty the user is told of the ID alone.
bool CheckLoginForm(const std::shared_ptr<ZTWindow>& window) {
    if (!window) return false;
    const auto idBox = window->FindViewById(kLoginIdBoxId), passwordBox = window->FindViewById(kPasswordBoxId);
    if (!idBox || !passwordBox || !idBox->IsVisible() || !passwordBox->IsVisible()) return false;
    ZTString loginId, password;
    GetEditBoxText(idBox, loginId);
    GetEditBoxText(passwordBox, password);
    if (loginId.GetLength() == 0) {
        Alert(kEmptyLoginIdAlertId);
        return false;
    }
    if (password.GetLength() == 0) {
        Alert(kEmptyPasswordAlertId);
        return false;
    }
    return true;
}

uint32_t HandleLoginDialogCommand(ZTEvent& event, const std::weak_ptr<ZTWindow>& window) {
    const auto live = window.lock();
    if (!live) return 0;
    ZTCommandEventParameter command(event);
    const uint32_t id = command.GetCommand();
    const bool link = IsCommand(id, LoginRegisterCommand) || IsCommand(id, LoginRemindPasswordCommand);
    // The query enables OK and the two links whatever the boxes hold; the form is checked at
    // execution. SetEnabled changes the local command object, and WriteTo carries that into the
    // event.
    if (event.GetKind() == CommandQueryEvent) {
        if (id != OkCommand.Get() && !link) return 0;
        command.SetEnabled(1);
        command.WriteTo(event);
        return 1;
    }
    if (event.GetKind() != CommandExecuteEvent) return 0;
    if (id == OkCommand.Get()) {
        // An incomplete form still counts as handled, with the dialog left open.
        if (CheckLoginForm(live)) live->EndModal(intptr_t(OkCommand.Get()));
        return 1;
    }
    if (!link) return 0;
    // A link leaves without the form check; its id tells RunLoginDialog which one was chosen.
    live->EndModal(intptr_t(id));
    return 1;
}

std::shared_ptr<ZTWindow> CreateLoginDialogWindow(const std::shared_ptr<ZTView>& contentView, uint32_t titleId) {
    auto window = ZTWindow::Create(SWindowDescription{5, 20, 3, 6});
    if (!window) return nullptr;
    ZTString title;
    // A title that cannot be loaded leaves the window untitled rather than stopping the sign-in.
    try {
        GetResourceString(title, titleId, GetHubModule());
    } catch (...) {
        title.Clear();
    }
    window->SetTitle(title);
    if (contentView) window->FitToView(contentView);
    // Centring follows FitToView, since the centred position depends on the final size.
    window->CenterOnMonitor();
    ZTWindowPlacementSaver::Create(window, ZTString("logindialogbox"), 0);
    return window;
}

// Gives 1 for OK, 3 for register, 4 for the password reminder and 2 for anything else, including a
// window that could not be made. accepted is only ever set to 1, so the caller has to clear it
// beforehand.
int32_t RunLoginDialog(ZTString& loginId, ZTString& password, int32_t& accepted, uint32_t& saveLogin,
                       uint32_t showOptional) {
    std::shared_ptr<ZTView> content;
    try {
        CreateResourceView(content, kLoginDialogLayoutId, GetHubModule());
    } catch (...) {
        content.reset();
    }
    std::shared_ptr<ZTWindow> window;
    try {
        window = CreateLoginDialogWindow(content, kLoginDialogTitleId);
    } catch (...) {
        return 2;
    }
    if (!window) return 2;
    // The handler is kept by the window's own event sender; a strong pointer in it would let the
    // window keep itself alive.
    const std::weak_ptr<ZTWindow> weak = window;
    auto handler = [weak](ZTEvent& event) { return HandleLoginDialogCommand(event, weak); };
    // Both connections end with this function. Declared after window, they are destroyed before
    // that pointer is released.
    boost::signals2::scoped_connection query = window->GetEventSender().ConnectKind(handler, CommandQueryEvent);
    boost::signals2::scoped_connection execute = window->GetEventSender().ConnectKind(handler, CommandExecuteEvent);
    if (const auto optional = Find(content, kLoginOptionalId)) optional->SetVisible(showOptional != 0);
    // With these ids set, a click on either button reaches HandleLoginDialogCommand as a link
    // command.
    SetPushButtonCommand(Find(content, kLoginRegisterButtonId), LoginRegisterCommand.Get());
    SetPushButtonCommand(Find(content, kLoginRemindButtonId), LoginRemindPasswordCommand.Get());
    FillLoginIdBox(content, loginId);
    FillPasswordBox(content, password);
    FillSaveLoginBox(content, saveLogin);
    intptr_t ended = 0;
    {
        BeginWait wait;
        window->Show(true);
        ended = window->RunModal();
        // Stays 2 when the modal loop ends with an id other than the three tested below.
        int32_t result = 2;
        if (ended == intptr_t(OkCommand.Get())) {
            ReadLoginIdBox(content, loginId);
            ReadPasswordBox(content, password);
            accepted = 1;
            saveLogin = ReadSaveLoginBox(content);
            result = 1;
        } else if (ended == intptr_t(LoginRegisterCommand.Get())) {
            result = 3;
        } else if (ended == intptr_t(LoginRemindPasswordCommand.Get())) {
            result = 4;
        }
        // The typed password goes with the window.
        if (const auto box = Find(content, kPasswordBoxId)) SetEditBoxText(box, ZTString());
        window->Close();
        return result;
    }
}

} // namespace Zantor::Rhodane
