#pragma once
// The information-area controller in a real window on the headless desktop, with the scriptable bridge
// (the web view test's set-up), the page folders and the per-user folder tree under the data root, a
// message window that delivers posted events on this thread, and a probe controller that records every
// command id its dispatcher receives. The main pages' command table of the hub's web view is installed
// on each page view by the kit (page command name to command id), as the web view assembly does.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZTEventPool.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTJSONValue.h"
#include "framework/graphics/ZTIconKindTable.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTThread.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/net/SignInState.h"
#include "framework/ui/ZTEventPosting.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/browser/RDSignIn.h"
#include "hub/infoarea/RDInfoAreaCommands.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaView.h"
#include "hub/services/RDTextUtilities.h"
#include "hub/tests/BrowserTestKit.h"
#include "hub/tests/PostedEventsKit.h"

namespace infoareatest {

using namespace Zantor;
using namespace Zantor::Rhodane;
using browsertest::U;
using browsertest::Z;

// A case table: a JSON array of objects, each value read as text (numbers and booleans as written).
using CaseRow = std::map<std::string, std::string>;
inline std::vector<CaseRow> CaseTable(const std::string& json) {
    auto stream = std::make_shared<ZTDataStream>();
    stream->Write(json.data(), int32_t(json.size()));
    stream->Seek(0);
    ZTJSONValue value;
    std::vector<CaseRow> rows;
    EXPECT_TRUE(ReadJSON(value, stream) && value.GetType() == ZTJSONValue::kTypeArray) << "case table";
    if (value.GetType() != ZTJSONValue::kTypeArray) return rows;
    const ZTJSONArray array = value.GetArray();
    for (int32_t i = 0; i < array.GetCount(); ++i) {
        const ZTJSONObject object = array.GetValue(i).GetObject();
        CaseRow row;
        for (const ZTString& key : object.GetKeys()) {
            const ZTJSONValue v = object.GetValue(key);
            if (v.GetType() == ZTJSONValue::kTypeString)
                row[U(key)] = U(v.GetString());
            else if (v.GetType() == ZTJSONValue::kTypeBoolean)
                row[U(key)] = v.GetBoolean() ? "true" : "false";
            else
                row[U(key)] = std::to_string(v.GetInteger());
        }
        rows.push_back(row);
    }
    return rows;
}

// What an alert box draws with: the test face as the interface font and plain icons (the test's
// framework package has no pictures). The caller destroys the icon table.
inline void PrepareAlertBoxes() {
    texttest::EnsureTestFace();
    CreateFontManager();
    SetFont(FontIdInterface, texttest::TestFont());
    try {
        CreateIconKindTable();
    } catch (...) {
    }
    auto image = ZTVOffscreen::Create();
    image->InitKind(32, 32, 1, 65);
    for (const ZTIdentifier* kind : {&IconKindInformation, &IconKindQuestion, &IconKindWarning, &IconKindError})
        SetIconKindPicture(kind->Get(), ZTPiece(image));
}

// Counts the events of some kinds a controller sends, posted ones included.
class EventCounter {
public:
    EventCounter(ZTController& controller, const std::vector<const ZTIdentifier*>& kinds) {
        for (const ZTIdentifier* kind : kinds) {
            const uint32_t k = kind->Get();
            connections_.emplace_back(controller.GetEventSender().ConnectKind(
                [this, k](ZTEvent& event) -> uint32_t {
                    int32_t code = -1;
                    event.GetParameters().GetIntValue(PageNumberKey, code);
                    heard.push_back({k, code});
                    return 0;
                },
                k));
        }
    }
    int Count(const ZTIdentifier& kind) const {
        int n = 0;
        for (const auto& h : heard) n += h.first == kind.Get() ? 1 : 0;
        return n;
    }
    std::vector<std::pair<uint32_t, int32_t>> heard;

private:
    std::vector<boost::signals2::scoped_connection> connections_;
};

// Records the id of every command its dispatcher receives.
class ProbeController : public RDInfoAreaController {
public:
    uint32_t HandleCommand(ZTEvent& event) override {
        if (event.GetKind() == ControlNotificationEvent.Get()) received.push_back(uint32_t(GetSenderId(event)));
        return RDInfoAreaController::HandleCommand(event);
    }
    uint32_t OnTimer(ZTEvent& event) override {
        fired.push_back(ZTTimerEventParameter(event).GetTarget());
        return RDInfoAreaController::OnTimer(event);
    }
    std::vector<uint32_t> received;
    std::vector<uintptr_t> fired;
};

// A page command of the stand-in table: its name, its command id and how its page parameters become the
// notification's parameters.
struct SPageCommand {
    const char* name;
    const ZTIdentifier* id;
};

// The main pages' commands as the web view assembly registers them.
inline const std::vector<SPageCommand>& MainPageCommands() {
    static const std::vector<SPageCommand> table{
        {"downloadMaterial", &kCmdDownloadMaterial}, {"myDownload", &kCmdMyDownload},
        {"downloadCharacter", &kCmdDownloadCharacter}, {"downloadCatalogItem", &kCmdDownloadCatalogItem},
        {"getLocalItem", &kCmdGetLocalItem}, {"editMaterial", &kCmdEditMaterial},
        {"goCanUploadMaterial", &kCmdGoCanUploadMaterial}, {"modalView", &kCmdModalView},
        {"closeModalView", &kCmdCloseModalView}, {"setActiveMenu", &kCmdSetActiveMenu},
        {"goStartPage", &kCmdGoStartPage}, {"goCloudEnv", &kCmdGoCloudEnv}, {"goLocalHtml", &kCmdGoLocalHtml},
        {"backDataIndex", &kCmdBackDataIndex}, {"installUpdate", &kCmdUpdateApplication},
        {"openUrl", &kCmdOpenUrl}, {"viewFanzineList", &kCmdViewFanzineList},
        {"viewKindleList", &kCmdViewKindleList}, {"viewKindlePreviewtool", &kCmdViewKindlePreviewtool},
        {"viewEpubList", &kCmdViewEpubList}, {"backAddition", &kCmdBackAddition}, {"restoreEnv", &kCmdRestoreEnv},
        {"adminDownload", &kCmdAdminDownload}, {"doProjectFile", &kCmdDoProjectFile},
        {"saveDocument", &kCmdSaveDocument},
    };
    return table;
}

inline int32_t MenuCode(const ZTString& word) {
    static const std::map<std::string, int32_t> codes{{"material", 13}, {"license", 14}, {"addition", 15},
                                                      {"ask", 16},      {"profile", 17}, {"none", 0}};
    auto it = codes.find(U(word));
    return it == codes.end() ? -1 : it->second;
}

// Installs the stand-in table on a page view.
inline void InstallMainPageCommands(const std::shared_ptr<ZTView>& pageView) {
    if (!pageView) return;
    for (const SPageCommand& c : MainPageCommands()) {
        const ZTIdentifier* id = c.id;
        const std::string name = c.name;
        SetPageCallback(pageView, Z(name), [id, name](const std::shared_ptr<ZTView>& view, const PageCallParameters& p) {
            ZTEvent event;
            ZTString value, decoded;
            if (name == "setActiveMenu") {
                if (!FindPageParameter(value, p, Z("menu")) || MenuCode(value) < 0) return uint32_t(1);
                SetPageCodeParameter(event, MenuCode(value));
            } else if (name == "goStartPage") {
                SetPageCodeParameter(event, 3);
            } else if (name == "goLocalHtml") {
                if (FindPageParameter(value, p, Z("html"))) event.GetParameters().SetStringValue(ParamLocalHtml, value);
            } else if (name == "goCloudEnv") {
                if (FindPageParameter(value, p, Z("url")) && PercentDecode(decoded, value))
                    event.GetParameters().SetStringValue(ParamOpenUrl, decoded);
            } else if (name == "modalView") {
                if (FindPageParameter(value, p, Z("url")) && PercentDecode(decoded, value))
                    event.GetParameters().SetStringValue(ParamModalUrl, decoded);
            } else if (name == "openUrl") {
                if (FindPageParameter(value, p, Z("url")) && PercentDecode(decoded, value))
                    event.GetParameters().SetStringValue(ParamPageUrl, decoded);
                const bool browser = FindPageParameter(value, p, Z("view")) && U(value) == "browser";
                event.GetParameters().SetIntValue(ParamInPageView, browser ? 0 : 1);
            }
            view->NotifyWith(id->Get(), event);
            return uint32_t(1);
        });
    }
}

// The hub strings of these tests: the module switch, the loopback service's page templates, the
// alerts of the plug-in pages.
inline std::map<uint32_t, std::string> InfoAreaHubStrings(bool moduleSwitch, const std::string& base) {
    auto strings = browsertest::TestHubStrings();
    strings[0x200001] = moduleSwitch ? "1" : "0";
    strings[0x220032] = base + "/app/unchanged";
    strings[0x22001D] = base + "/app/%s/p9";
    strings[0x22001B] = base + "/app/%s/p15";
    strings[0x22001E] = base + "/app/%s/p16";
    strings[0x22001F] = base + "/app/%s/p17";
    strings[0x220018] = base + "/app/%s/plugin-store";
    strings[0x220019] = base + "/app/%s/plugin/";
    strings[0x22001a] = base + "/app/%s/series/";
    strings[0x100d0] = "The plug-in is missing.";
    strings[0x100d1] = "The plug-in failed with %s.";
    strings[0x100d2] = "The plug-in series failed.";
    return strings;
}

class InfoAreaTest : public browsertest::WebViewTest {
protected:
    void SetUp() override {
        WebViewTest::SetUp();
        posted_ = std::make_unique<hubtest::PostedEvents>();
        // The sign-in dialog as a user answers it: the session's account typed in and accepted, or
        // cancelled when there is none.
        SetLoginDialogRunnerForTesting([this](ZTString& id, ZTString& password, int32_t&, uint32_t&, uint32_t) {
            ++loginDialogs_;
            GetSignInAccountName(id);
            GetSignInPassword(password);
            return id.GetLength() != 0 && password.GetLength() != 0 ? 1 : 2;
        });
    }
    void TearDown() override {
        SetLoginDialogRunnerForTesting(nullptr);
        controller_.reset();
        model_.reset();
        posted_.reset();
        WebViewTest::TearDown();
    }

    // The area's controller with its view in the window; its model is left out (no catalogs).
    std::shared_ptr<ProbeController> Controller() {
        controller_ = std::make_shared<ProbeController>();
        ZTController::CompleteCreation(controller_);
        auto view = controller_->GetView();
        view->SetFrame(SRect{0, 0, 700, 500});
        view->SetVisible(true);
        window_->AddSubview(view);
        Pump();
        return controller_;
    }

    // The controller with its model (the caller gives the model its data root first), its view in the
    // window.
    std::shared_ptr<ProbeController> ControllerWithModel() {
        model_ = CreateInfoAreaModel();
        controller_ = std::make_shared<ProbeController>();
        ZTController::CompleteCreation(controller_);
        controller_->SetModel(model_);
        auto view = controller_->GetView();
        view->SetFrame(SRect{0, 0, 700, 500});
        window_->AddSubview(view);
        Pump();
        return controller_;
    }

    // The board of the current page view, made and ready for its first page.
    int32_t PageBoard() {
        Pump();
        auto page = controller_->GetPageView();
        if (!page) return 0;
        InstallMainPageCommands(page);
        return BoardOf(BrowserOf(page));
    }

    // The page addresses the bridge was told to open, in order.
    std::vector<std::string> Jumps() const {
        std::vector<std::string> out;
        const std::string record = bridge_.Record();
        size_t at = 0;
        while ((at = record.find(" jump \"", at)) != std::string::npos) {
            at += 7;
            std::string url;
            while (at < record.size() && record[at] != '"') {
                if (record[at] == '\\' && at + 1 < record.size()) ++at;
                url += record[at++];
            }
            out.push_back(url);
        }
        return out;
    }

    std::string LocalPageUrl(const std::string& name) const {
        std::string path = U(browsertest::WinPath(pages_ + "/" + name));
        for (char& c : path)
            if (c == '\\') c = '/';
        return "file://" + path;
    }

    std::unique_ptr<hubtest::PostedEvents> posted_;
    // The sign-in dialogs shown.
    int loginDialogs_ = 0;
    std::shared_ptr<ProbeController> controller_;
    std::shared_ptr<RDInfoAreaModel> model_;
};

} // namespace infoareatest
