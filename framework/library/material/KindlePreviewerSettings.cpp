#include "framework/library/material/KindlePreviewerSettings.h"

#include <new>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTIconKindTable.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/platform/PreviewerLookupWin.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTStaticIcon.h"
#include "framework/ui/controls/ZTWindowPlacementSaver.h"
#include "framework/ui/controls/platform/ZTSystemDialogs.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

namespace {

constexpr uint32_t kDialogLayout = 0x20001;
constexpr uint32_t kIconView = 0x20002;
constexpr uint32_t kOkButton = 0x20006;
constexpr uint32_t kPathBox = 0x2000A;
constexpr uint32_t kBrowseButton = 0x2000B;
constexpr uint32_t kClearButton = 0x2000D;
constexpr uint32_t kTitleText = 0x2000F;
constexpr uint32_t kBrowseTitleText = 0x20010;
constexpr uint32_t kWindowsFilterText = 0x20011;
constexpr uint32_t kOtherFilterText = 0x20012;
constexpr int32_t kPathLimit = 2048;

// The dialog's root while it runs, for the button handler.
std::shared_ptr<ZTView> g_dialogRoot;
int32_t g_result = 0;

bool Exists(const ZTString& path) {
    try {
        return path.GetLength() > 0 && PathExists(path);
    } catch (const ZTException&) {
        return false;
    }
}

ZTString ModuleString(uint32_t id) {
    ZTString text;
    try {
        GetResourceString(text, id, GetPreviewerSettingsResource());
    } catch (const ZTException&) {
    }
    return text;
}

void Browse(const std::shared_ptr<ZTView>& box) {
    ZTString current, folder, name;
    GetEditBoxText(box, current);
    // An empty or rootless text has no folder to split off; the dialog then opens where it likes.
    try {
        if (current.GetLength() > 0) {
            GetParentPath(folder, current);
            GetFileName(name, current);
        }
    } catch (const ZTException&) {
        folder.Clear();
        name.Clear();
    }
    const ZTString filter = ModuleString(GetPlatformKind() == 1 ? kWindowsFilterText : kOtherFilterText);
    ZTString chosen;
    int32_t filterIndex = 0;
    if (!RunOpenFileDialog(chosen, filterIndex, folder, filter, name, 0, ModuleString(kBrowseTitleText))) return;
    SetEditBoxText(box, chosen);
    box->Invalidate();
}

std::shared_ptr<ZTWindow> WindowOfView(const std::shared_ptr<ZTView>& view) {
    const auto root = std::dynamic_pointer_cast<ZTSash>(view->GetRootView());
    return root ? root->GetWindow() : nullptr;
}

uint32_t OnDialogButton(ZTEvent& event) {
    if (event.GetKind() != ControlNotificationEvent || GetSenderId(event) != uint64_t(uint32_t(kNotifyPushButtonClicked)))
        return 0;
    const auto sender = GetSenderView(event);
    if (!sender) return 0;
    const auto box = g_dialogRoot ? g_dialogRoot->FindViewById(kPathBox) : nullptr;
    switch (sender->GetIdentifier()) {
    case kBrowseButton:
        if (box) Browse(box);
        break;
    case kClearButton:
        if (box) {
            SetEditBoxText(box, ZTString());
            box->Invalidate();
        }
        break;
    case kOkButton:
        if (const auto window = WindowOfView(sender)) {
            g_result = 3;
            window->EndModal(intptr_t(OkCommand.Get()));
        }
        break;
    default: break;
    }
    return 0;
}

} // namespace

std::shared_ptr<ZTResource> GetPreviewerSettingsResource() {
    return ZTResourceManager::FindResource(ZTString(kPreviewerSettingsModuleGuid));
}

void ResolveKindlePreviewerPath(ZTString& path) {
    path.Clear();
    std::shared_ptr<SAppConfig> config;
    LoadAppConfig(config);
    if (!config) return;
    if (Exists(config->kindlePreviewerPath)) {
        path = config->kindlePreviewerPath;
        return;
    }
    config->kindlePreviewerPath.Clear();
    WriteAppConfig(config);
    ZTString found;
    FindKindlePreviewerPath(found);
    if (!Exists(found)) return;
    config->kindlePreviewerPath = found;
    WriteAppConfig(config);
    path = found;
}

int32_t RunKindlePreviewerSettings() {
    std::shared_ptr<SAppConfig> config(new (std::nothrow) SAppConfig);
    std::shared_ptr<ZTView> root;
    try {
        CreateResourceView(root, kDialogLayout, GetPreviewerSettingsResource());
    } catch (const ZTException&) {
        root.reset();
    }
    if (!config || !root) return 4;

    g_dialogRoot = root;
    auto window = ZTWindow::Create(SWindowDescription{5, 20, 3, 6});
    boost::signals2::scoped_connection notifications =
        window->GetEventSender().ConnectKind(&OnDialogButton, ControlNotificationEvent);
    ZTPiece icon;
    try {
        GetIconKindPicture(IconKindInformation, icon);
    } catch (const ZTException&) {
    }
    SetStaticIconPicture(root->FindViewById(kIconView), icon);
    window->SetTitle(ModuleString(kTitleText));
    window->FitToView(root);
    window->CenterOnMonitor();
    ZTWindowPlacementSaver::Create(window, ZTString("kindlepreviewersetting"), 0);

    window->Show(true);
    ReadAppConfig(config);
    const auto box = root->FindViewById(kPathBox);
    if (box) {
        ZTString path;
        ResolveKindlePreviewerPath(path);
        SetEditBoxText(box, path);
        SetEditBoxSelection(box, SRange{0, int32_t(path.GetLength())});
        SetEditBoxMaxLength(box, kPathLimit);
        SetEditBoxSingleLine(box, 1);
        box->SetFocus();
    }
    g_result = 1;
    const intptr_t ended = window->RunModal();
    g_dialogRoot.reset();
    if (ended != intptr_t(OkCommand.Get())) {
        window->Close();
        return 2;
    }
    if (box) GetEditBoxText(box, config->kindlePreviewerPath);
    WriteAppConfig(config);
    window->Close();
    return g_result;
}

} // namespace Zantor
