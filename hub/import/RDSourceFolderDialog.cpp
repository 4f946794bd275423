#include "hub/import/RDSourceFolderDialog.h"

#include <boost/signals2/connection.hpp>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/foundation/ZTResource.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTWindowPlacementSaver.h"
#include "framework/ui/controls/platform/ZTSystemDialogs.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTWindow.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

namespace {

struct SDialogKind {
    uint32_t layout, title, box, browse, caption;
    const char* placement;
    int32_t minimum;
};
const SDialogKind kKinds[] = {
    {0x20001, 0x20018, 0x20005, 0x20003, 0x2001D, "vandrelmaterialconvertta", 4},
    {0x20008, 0x20019, 0x2000B, 0x2000A, 0x2001D, "vandrelmaterialconvertmo4", 4},
    {0x2000C, 0x2001A, 0x2000F, 0x2000E, 0x2001D, "vandrelmaterialconvertmo3", 4},
    {0x20010, 0x2001B, 0x20013, 0x20012, 0x2001E, "vandrelmaterialconverttone", 3},
    {0x20014, 0x2001C, 0x20017, 0x20016, 0x2001F, "vandrelmaterialconvert3d", 4},
};
constexpr uint32_t kEmptyPathAlert = 0x20020;
constexpr int32_t kPathLimit = 1024;

const SDialogKind* KindOf(int32_t kind) { return kind >= 1 && kind <= 5 ? &kKinds[kind - 1] : nullptr; }

// The content of the dialog that runs.
std::shared_ptr<ZTView>& RunningContent() {
    static std::shared_ptr<ZTView> content;
    return content;
}
std::weak_ptr<ZTWindow>& RunningWindow() {
    static std::weak_ptr<ZTWindow> window;
    return window;
}

ZTString HubText(uint32_t id) {
    ZTString text;
    try {
        GetResourceString(text, id, GetHubModule());
    } catch (...) {
        text.Clear();
    }
    return text;
}

} // namespace

void FillSourceFolderBox(const std::shared_ptr<ZTView>& content, const ZTString& path, int32_t kind) {
    const SDialogKind* k = KindOf(kind);
    const auto box = content && k ? content->FindViewById(k->box) : nullptr;
    if (!box) return;
    SetEditBoxText(box, path);
    SetEditBoxMaxLength(box, kPathLimit);
    SetEditBoxSingleLine(box, 1);
    SetEditBoxSelection(box, SRange{0, path.GetLength()});
    box->SetFocus();
}

void ReadSourceFolderBox(const std::shared_ptr<ZTView>& content, ZTString& path, int32_t kind) {
    const SDialogKind* k = KindOf(kind);
    const auto box = content && k ? content->FindViewById(k->box) : nullptr;
    if (box) GetEditBoxText(box, path);
}

bool IsSourceFolderDialogValid(const std::shared_ptr<ZTWindow>& window) {
    if (!window) return false;
    std::shared_ptr<ZTView> box;
    int32_t minimum = 4;
    for (const SDialogKind& k : kKinds) {
        box = window->FindViewById(k.box);
        if (!box) continue;
        minimum = k.minimum;
        break;
    }
    if (!box || !box->IsVisible()) return false;
    ZTString text;
    GetEditBoxText(box, text);
    if (text.GetLength() == 0) {
        try {
            ShowResourceAlert(kEmptyPathAlert, 1, 5, 0, GetHubModule());
        } catch (...) {
            // Without the hub's package the refusal is silent.
        }
        return false;
    }
    return text.GetLength() >= minimum;
}

uint32_t OnSourceFolderDialogEvent(ZTEvent& event) {
    const auto window = RunningWindow().lock();
    if (event.GetKind() == CommandQueryEvent || event.GetKind() == CommandExecuteEvent) {
        ZTCommandEventParameter command(event);
        if (!window) return 0;
        const bool ok = OkCommand == command.GetCommand();
        if (!ok && CancelCommand != command.GetCommand()) return 0;
        if (event.GetKind() == CommandQueryEvent) {
            command.SetEnabled(ok ? (IsSourceFolderDialogValid(window) ? 1 : 0) : 1);
            command.WriteTo(event);
            return 1;
        }
        // The query runs before every press: OK ends the run only when the box is valid.
        if (ok && !IsSourceFolderDialogValid(window)) return 1;
        window->EndModal(intptr_t(command.GetCommand()));
        return 1;
    }
    if (event.GetKind() == ControlNotificationEvent && GetSenderId(event) == kNotifyPushButtonClicked.Get()) {
        const auto sender = GetSenderView(event);
        if (!sender || !window) return 0;
        for (int32_t kind = 1; kind <= 5; ++kind) {
            const SDialogKind& k = kKinds[kind - 1];
            if (sender->GetIdentifier() != k.browse) continue;
            const auto box = window->FindViewById(k.box);
            if (!box) return 0;
            ZTString current, chosen;
            GetEditBoxText(box, current);
            if (RunFolderDialog(chosen, current, false, HubText(k.caption))) SetEditBoxText(box, chosen);
            return 0;
        }
    }
    return 0;
}

std::shared_ptr<ZTWindow> CreateSourceFolderDialog(const std::shared_ptr<ZTView>& content, int32_t kind) {
    const SDialogKind* k = KindOf(kind);
    if (!content || !k) return nullptr;
    auto window = ZTWindow::Create(SWindowDescription{5, 20, 3, 6});
    if (!window) return nullptr;
    window->SetTitle(HubText(k->title));
    window->FitToView(content);
    window->CenterOnMonitor();
    ZTWindowPlacementSaver::Create(window, ZTString(k->placement), 0);
    return window;
}

int32_t ShowSourceFolderDialog(ZTString& path, int32_t kind) {
    const SDialogKind* k = KindOf(kind);
    if (!k) return 3;
    std::shared_ptr<ZTView> content;
    std::shared_ptr<ZTWindow> window;
    try {
        CreateResourceView(content, k->layout, GetHubModule());
        if (!content) return 3;
        window = CreateSourceFolderDialog(content, kind);
    } catch (...) {
        return 3;
    }
    if (!window) return 3;
    RunningContent() = content;
    RunningWindow() = window;
    intptr_t ended = 0;
    {
        boost::signals2::scoped_connection query =
            window->GetEventSender().ConnectKind(&OnSourceFolderDialogEvent, CommandQueryEvent);
        boost::signals2::scoped_connection execute =
            window->GetEventSender().ConnectKind(&OnSourceFolderDialogEvent, CommandExecuteEvent);
        boost::signals2::scoped_connection notify =
            window->GetEventSender().ConnectKind(&OnSourceFolderDialogEvent, ControlNotificationEvent);
        FillSourceFolderBox(content, path, kind);
        BeginWait wait;
        window->Show(true);
        ended = window->RunModal();
    }
    RunningContent().reset();
    RunningWindow().reset();
    int32_t answer = 2;
    if (ended == intptr_t(OkCommand.Get())) {
        ReadSourceFolderBox(content, path, kind);
        answer = 1;
    }
    window->Close();
    return answer;
}

} // namespace Zantor::Rhodane
