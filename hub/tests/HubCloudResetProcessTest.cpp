// Reset the cloud as a user meets it: the hub as a process on Xvfb against the loopback service, the entry
// chosen from the application menu with X input, the sign-in it asks for, its question confirmed, and its
// outcome read from the alert that follows; one hub run for every case.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/library/catalog/CatalogCloudInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "hub/tests/BrowserTestKit.h"
#include "hub/tests/HubDesktopKit.h"
#include "hub/tests/HubProcess.h"
#include "hub/tests/HubTestKit.h"
#include "testkit/LoopbackServer.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/testing/TestInput.h"
#include "win32compat/testing/TestSettings.h"

namespace {

using hubtest::HubProcess;
using namespace hubdesktop;
namespace fs = std::filesystem;

// The application menu's entry Reset the cloud, counted in Down keys from the top (an entry that is not
// available is counted too).
constexpr int kResetCloudEntry = 17;
constexpr int kWindowLimitMs = 20000;
constexpr const char* kSignInTitle = "Sign In to Quilvane";
// The hub's texts of the outcome, as its package ships them.
constexpr const char* kResetDone = "The cloud was reset: the materials and documents on this computer are local items now.";
constexpr const char* kResetFailed = "The cloud could not be reset.";
constexpr const char* kRefusal = "Your cloud cannot be changed while the service is being maintained.";

// A sign-in and a token renewal as the service answers them.
const std::string kTokenReply = R"({"json": "{\"auth_token\": \"tok-1\", \"expires_in\": 3600, )"
                                R"(\"account_info\": {\"quil_user_id\": 7}}"})";

std::string HubDocuments() {
    Zantor::ZTString documents;
    Zantor::GetSpecialFolderPath(documents, Zantor::kSpecialFolderDocuments);
    return w32c::ToUnixPath(documents.GetView(), true) + "/VANDREL/QUILVANE";
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Zantor::ZTString Z(const char* text) { return Zantor::ZTString(text); }

class HubCloudReset : public HubDesktop {
protected:
    static std::string Material() { return HubDocuments() + "/Material/p0/m0"; }
    // A material package synchronised with the cloud, in the material folder before the first start: its
    // cloud record names a content and a file, its counter stands at 3. The once-per-user update of
    // earlier libraries counts as done.
    void SynchronisedMaterial() {
        fs::create_directories(HubDocuments() + "/MaterialDB");
        std::ofstream(HubDocuments() + "/MaterialDB/runCopyFileUserAlias.dat").close();
        fs::create_directories(Material());
        Zantor::ZTCatalogData d;
        ASSERT_TRUE(d.CreateCatalog(browsertest::WinPath(Material()), Z("00000000-0000-4000-8000-100000000077"), 0,
                                    Z("Tone"), Z("1.0.0")));
        auto* group = d.AddGroup(nullptr, Z("Tone"), Z("image"), true);
        d.AddItem(group, Z("Tone"), Z("image"), true);
        ASSERT_TRUE(d.Save());
        Zantor::SCatalogCloudInfo record;
        record.contentId = Z("77");
        record.name = Z("On the service");
        Zantor::SCatalogCloudFile file;
        file.path = Z("tone.mat");
        record.files.push_back(file);
        ASSERT_EQ(d.WriteCloudInfoWithFiles(record), 1);
        std::ofstream(Material() + "/cloudSyncAlready") << "3";
    }
    // The package's cloud record as name/content id/file count.
    std::string CloudRecord() {
        Zantor::ZTCatalogData data;
        Zantor::ZTString folder = browsertest::WinPath(Material());
        if (data.Open(&folder, 1, Zantor::ZTString()) != 1) return "(no catalog)";
        Zantor::SCatalogCloudInfo record;
        if (data.ReadCloudInfoWithFiles(record) != 1) return "(none)";
        return browsertest::U(record.name) + "/" + browsertest::U(record.contentId) + "/" + std::to_string(record.files.size());
    }
    // The service signs in and renews; every delete answers with reply.
    void Service(const std::string& reply) {
        service_->SetRoutes(R"({"/signin": {"responses": [)" + kTokenReply + R"(]}, "/token": {"responses": [)" +
                           kTokenReply + R"(]}, "/api/content": {"responses": [{"xml": ")" + reply + R"("}]}})");
    }
    // The kinds of the delete requests from the first'th on, in order.
    std::vector<std::string> DeletedKinds(size_t first) const {
        std::vector<std::string> out;
        const auto captures = service_->Captures();
        for (size_t i = first; i < captures.size(); ++i) {
            if (captures[i].path != "/api/content") continue;
            const std::string body = captures[i].Body();
            const size_t name = body.find("name=\"content_type\"");
            const size_t at = name == std::string::npos ? name : body.find("\r\n\r\n", name);
            out.push_back(at == std::string::npos ? "" : body.substr(at + 4, body.find("\r\n", at + 4) - at - 4));
        }
        return out;
    }
    std::string Title(unsigned long window) {
        char* name = nullptr;
        const std::string title = XFetchName(display_, window, &name) && name ? name : "";
        if (name) XFree(name);
        return title;
    }
    // The window once the hub drew it (more than one colour), the keys sent after that reaching it; 0 when
    // it was not drawn within the limit.
    unsigned long Drawn(unsigned long window) {
        const auto drawn = [&] {
            const Geometry g = GeometryOf(window);
            const auto pixels = xvfb::Screenshot(display_, window, g.width, g.height);
            return std::any_of(pixels.begin(), pixels.end(), [&](uint32_t p) { return p != pixels.front(); });
        };
        return window && WaitUntil(drawn, kWindowLimitMs) ? window : 0;
    }
    bool WaitUntilOnlyTheMainWindow(unsigned long main) {
        return WaitUntil([&] { return TopWindowOtherThan(main) == 0; }, kWindowLimitMs);
    }
    // Reset the cloud chosen from the application menu; the window it brings up, or 0. The button is
    // clicked again until the hub takes the click.
    unsigned long ChooseResetCloud(unsigned long main) {
        const unsigned long menu = OpenMenu(main, kApplicationMenuFromRight);
        if (!Drawn(menu)) return 0;
        for (int i = 0; i < kResetCloudEntry; ++i) Key(XK_Down);
        Key(XK_Return);
        return Drawn(WaitForNewWindow(main, {menu}));
    }
    // The outcome alert's width beyond that of the text expected in it, noted with the text. Every outcome
    // alert has the same margin whatever its text: a text other than the one expected shows as another.
    void NoteMargin(unsigned long alert, const std::string& expected) {
        margins_.push_back(expected + ": " + std::to_string(GeometryOf(alert).width - TextWidth(expected)));
    }
    // The margins noted, each with the first one's number in place of its own.
    std::vector<std::string> MarginsAsTheFirst() const {
        std::vector<std::string> out;
        const std::string first = margins_.empty() ? "" : margins_[0].substr(margins_[0].rfind(' ') + 1);
        for (const auto& m : margins_) out.push_back(m.substr(0, m.rfind(' ') + 1) + first);
        return out;
    }

    std::optional<testkit::LoopbackServer> service_;
    std::vector<std::string> margins_;
};

TEST_F(HubCloudReset, ChosenFromTheMenuItAsksToSignInConfirmsAndSaysItsOutcome) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    service_.emplace();
    SynchronisedMaterial();
    Service("<response errno='0'/>");
    const std::string packages = hubtest::LoopbackPackages(
        *service_, {{Zantor::kSignInAddressId, service_->Url("https", "/signin")},
                   {Zantor::kTokenAddressId, service_->Url("https", "/token")},
                   {Zantor::kWebAPIBaseAddressId, service_->Url("https", "/api/")}});
    ASSERT_FALSE(packages.empty()) << "the packages could not be re-packed";
    HubProcess hub({}, HubEnvironment({"QUILVANE_RESOURCE_FOLDER=" + packages, "QUILVANE_CA_FILE=" + service_->CAFile()}));
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << hub.Stderr();
    ASSERT_TRUE(ServiceReached(*service_)) << "the hub never asked the service";

    // Nobody signed in: the entry asks to sign in first; cancelled, nothing is asked or deleted.
    {
        SCOPED_TRACE("nobody signed in, the sign-in cancelled");
        const size_t before = service_->Captures().size();
        const unsigned long dialog = ChooseResetCloud(window);
        ASSERT_NE(dialog, 0u) << "the entry did nothing: " << hub.DescribeWindows();
        EXPECT_EQ(Title(dialog), kSignInTitle);
        Key(XK_Escape);
        EXPECT_TRUE(WaitUntilOnlyTheMainWindow(window)) << "a window followed the cancelled sign-in: " << hub.DescribeWindows();
        EXPECT_EQ(DeletedKinds(before), std::vector<std::string>{});
    }
    // Signed in through that dialog: the question, then both libraries' kinds deleted and the reset said.
    {
        SCOPED_TRACE("signed in, the service takes the deletes");
        const size_t before = service_->Captures().size();
        const unsigned long dialog = ChooseResetCloud(window);
        ASSERT_NE(dialog, 0u) << "the entry did nothing: " << hub.DescribeWindows();
        ASSERT_EQ(Title(dialog), kSignInTitle);
        Type("reader");
        Key(XK_Tab);
        Type("secret");
        Key(XK_Return);
        const unsigned long question = Drawn(WaitForNewWindow(window, {dialog}));
        ASSERT_NE(question, 0u) << "no question after the sign-in: " << hub.DescribeWindows() << hub.Stderr();
        EXPECT_EQ(DeletedKinds(before), std::vector<std::string>{}) << "deleted before the question was answered";
        Key(XK_y);
        const unsigned long alert = Drawn(WaitForNewWindow(window, {dialog, question}));
        ASSERT_NE(alert, 0u) << "the reset said nothing: " << hub.DescribeWindows();
        EXPECT_EQ(DeletedKinds(before), (std::vector<std::string>{"material", "content", "tamvoro", "tdv"}));
        NoteMargin(alert, kResetDone);
        EXPECT_EQ(Title(alert), "Quilvane");
        EXPECT_EQ(Read(Material() + "/cloudSyncAlready"), "2");
        EXPECT_EQ(CloudRecord(), "//1") << "the record is emptied, its file list kept";
        EXPECT_TRUE(fs::exists(Material() + "/cloudUpdate.txt"));
        Key(XK_Return);
        ASSERT_TRUE(WaitUntilOnlyTheMainWindow(window)) << hub.DescribeWindows();
    }
    // The service refuses, with its message and without one.
    const struct {
        std::string reply;
        const char* told;
    } refusals[] = {
        {std::string("<response errno='5'><message>") + kRefusal + "</message></response>", kRefusal},
        {"<response errno='5'/>", kResetFailed},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.reply);
        Service(refusal.reply);
        const size_t before = service_->Captures().size();
        const unsigned long question = ChooseResetCloud(window);
        ASSERT_NE(question, 0u) << "the entry did nothing: " << hub.DescribeWindows();
        ASSERT_NE(Title(question), kSignInTitle) << "signed in, the entry asked to sign in again";
        Key(XK_y);
        const unsigned long alert = Drawn(WaitForNewWindow(window, {question}));
        ASSERT_NE(alert, 0u) << "the refusal was not said: " << hub.DescribeWindows();
        EXPECT_EQ(DeletedKinds(before), std::vector<std::string>{"material"}) << "no further kind is asked";
        EXPECT_EQ(Title(alert), "Quilvane");
        NoteMargin(alert, refusal.told);
        EXPECT_EQ(Read(Material() + "/cloudSyncAlready"), "2") << "a refused reset changed the package";
        Key(XK_Return);
        EXPECT_TRUE(WaitUntilOnlyTheMainWindow(window)) << "a second alert followed: " << hub.DescribeWindows();
    }
    // Each alert showed the text expected of it.
    EXPECT_EQ(margins_, MarginsAsTheFirst());
    SendDelete(window);
    EXPECT_EQ(hub.WaitExit(), 0) << hub.Stderr();
    EXPECT_FALSE(Crashed(hub.Stderr())) << hub.Stderr();
}

} // namespace
