#include "hub/mainwindow/RDSoftwareRiskDialog.h"

#include <boost/signals2/connection.hpp>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/foundation/ZTResource.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/controls/ZTWindowPlacementSaver.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/view/ZTViewProperties.h"
#include "framework/ui/window/ZTWindow.h"
#include "hub/infoarea/RDFamilyAppLaunch.h"
#include "hub/materials/RDLocalPageExchange.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDModalRun.h"
#include "hub/services/RDSoftwareRisks.h"
#include "hub/services/RDTimeoutNotice.h"

namespace Zantor::Rhodane {

namespace {
// Every launch behind the warnings asks through this dialog.
const bool kSoftwareRiskDialogInstalled = (SetSoftwareRiskConfirmation(&ShowSoftwareRiskDialog), true);
} // namespace

ZTIdentifier SoftwareRiskUrlKey;

namespace {

constexpr uint32_t kLayout = 0xE0001;
constexpr uint32_t kHeading = 0xE0002;
constexpr uint32_t kLinkButton = 0xE0003;
constexpr uint32_t kAdvice = 0xE0005;
constexpr uint32_t kMessage = 0xE0007;
constexpr uint32_t kHubAdviceText = 0xE0006;
constexpr uint32_t kTitleText = 0xE0008;
constexpr uint32_t kHeadingText = 0xE0009;
constexpr uint32_t kSiblingAdviceText = 0xE000A;
constexpr uint32_t kIgnoreCase = 1;

} // namespace

std::shared_ptr<ZTWindow> CreateSoftwareRiskWindow(const std::shared_ptr<ZTView>& contentView) {
    std::shared_ptr<ZTWindow> window;
    try {
        window = ZTWindow::Create(SWindowDescription{5, 20, 3, 6});
    } catch (...) {
        return nullptr;
    }
    if (!window) return nullptr;
    window->GetEventSender().ConnectKind(&OnSoftwareRiskClick, ControlNotificationEvent);
    window->SetTitle(GetHubModuleText(kTitleText));
    window->FitToView(contentView);
    window->CenterOnMonitor();
    ZTWindowPlacementSaver::Create(window, ZTString("SoftwareRisk"), 0);
    return window;
}

uint32_t OnSoftwareRiskClick(ZTEvent& event) {
    if (event.GetKind() != ControlNotificationEvent || GetSenderId(event) != kNotifyPushButtonClicked.Get()) return 0;
    const auto sender = GetSenderView(event);
    if (!sender || sender->GetIdentifier() != kLinkButton) return 0;
    ZTString url;
    if (GetViewString(sender, SoftwareRiskUrlKey.Get(), url) && url.GetLength() != 0) {
        try {
            OpenWebPage(url);
        } catch (...) {
        }
    }
    return 1;
}

int32_t ShowSoftwareRiskDialog(const SSoftwareRisk& entry) {
    if (entry.riskLevel == 0) return 1;
    std::shared_ptr<ZTView> content;
    try {
        CreateResourceView(content, kLayout, GetHubModule());
    } catch (...) {
        content.reset();
    }
    if (!content) return 1;
    const auto window = CreateSoftwareRiskWindow(content);
    if (!window) return 1;
    ZTWindow* raw = window.get();
    const auto onCommand = [raw](ZTEvent& event) { return EndModalRunOnOk(*raw, event); };
    boost::signals2::scoped_connection query = window->GetEventSender().ConnectKind(onCommand, CommandQueryEvent);
    boost::signals2::scoped_connection execute = window->GetEventSender().ConnectKind(onCommand, CommandExecuteEvent);
    if (const auto heading = content->FindViewById(kHeading)) {
        SetStaticText(heading, GetHubModuleText(kHeadingText));
        SetStaticTextWrap(heading, 1);
    }
    if (const auto scroll = content->FindViewById(kMessage)) {
        if (const auto box = ZTScrollView::GetContentView(scroll)) {
            SetEditBoxInputKind(box, 0);
            SetEditBoxText(box, entry.message);
        }
    }
    if (const auto link = content->FindViewById(kLinkButton)) {
        const bool hasUrl = entry.url.GetLength() != 0;
        link->SetVisible(hasUrl);
        if (hasUrl) SetViewString(link, SoftwareRiskUrlKey.Get(), entry.url);
    }
    if (const auto advice = content->FindViewById(kAdvice)) {
        const bool hub = ZTString::IsEqual(entry.software, ZTString("quilvane"), kIgnoreCase);
        SetStaticText(advice, GetHubModuleText(hub ? kHubAdviceText : kSiblingAdviceText));
    }
    window->Show(true);
    const intptr_t ended = window->RunModal();
    window->Close();
    return ended == intptr_t(OkCommand.Get()) ? 1 : 0;
}

} // namespace Zantor::Rhodane
