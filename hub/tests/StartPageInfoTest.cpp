// The start page asks the hub through "callzel" navigations, as the loaded page does, and reads the
// answers off the page functions the bridge was told to call.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTFilePath.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/browser/RDStartPageInfo.h"
#include "hub/services/RDActivityCounters.h"
#include "hub/services/RDInstalledSoftware.h"
#include "hub/services/RDLoginState.h"
#include "hub/services/RDRecentDocuments.h"
#include "hub/services/RDServiceState.h"
#include "hub/tests/BrowserTestKit.h"
#include "framework/net/SignInState.h"
#include "testkit/PythonOracle.h"
#include "testkit/TempPrefix.h"

using namespace Zantor;
using namespace Zantor::Rhodane;
using browsertest::U;
using browsertest::WinPath;
using browsertest::Z;

namespace {

namespace fs = std::filesystem;


// Builds the text a bridge call is expected to have: the quoted function, then a blank and a
// quoted value for each argument. An empty list and a list of one empty string differ: the first
// ends in a bare blank, the second in a blank and an empty pair of quotes.
std::string CallOf(const std::string& function, const std::vector<std::string>& arguments) {
    // "call %s %s": with no arguments the line ends in the blank.
    std::string line = browsertest::BridgeQuoted(function) + (arguments.empty() ? " " : "");
    for (const auto& a : arguments) line += " " + browsertest::BridgeQuoted(a);
    return line;
}

// Each test sends a navigation through Asked, which reaches the handlers registered in SetUp, and
// compares the calls recorded for this view's board with CallOf.
class StartPageInfo : public browsertest::WebViewTest {
protected:
    void SetUp() override {
        WebViewTest::SetUp();
        auto strings = browsertest::TestHubStrings();
        strings[0x220023] = "Service notice";
        strings[0x10086] = "VANDREL";
        browsertest::InstallPackages({}, strings);
        container_ = Attached();
        // As the hub's web view registers them.
        for (const auto& [name, handler] : std::initializer_list<std::pair<const char*, PageCommandHandler>>{
                 {"getSoftwareInfo", &HandleGetSoftwareInfo}, {"getLastEnvBackup", &HandleGetLastEnvBackup},
                 {"getSoftwareCount", &HandleGetSoftwareCount}, {"getServerInfo", &HandleGetServerInfo},
                 {"getCountInfo", &HandleGetCountInfo}, {"getCloudSetting", &HandleGetCloudSetting},
                 {"getProjectHistory", &HandleGetProjectHistory}})
            SetPageCallback(container_, ZTString(name), handler);
        board_ = std::to_string(BoardOf(BrowserOf(container_)));
        // The reply, the login state and the counts belong to the process and not to the view, so
        // they are put back both here and in TearDown.
        SetSoftwareReportReply(ZTData());
        ResetLoginStateForTesting();
        SetMaterialUpdateCount(0);
        SetSiblingUpdateCount(0);
        bridge_.ClearRecord();
    }
    void TearDown() override {
        // The sources set by the history tests capture the test's local variables by reference, so
        // they must not stay installed once the test has ended.
        SetRecentDocumentSource({});
        SetSoftwareReportReply(ZTData());
        ResetLoginStateForTesting();
        SetMaterialUpdateCount(0);
        SetSiblingUpdateCount(0);
        WebViewTest::TearDown();
    }
    // The page functions called since the last look.
    std::vector<std::string> Asked(const std::string& path) {
        // Calls left from an earlier question are dropped, so the result holds the answers to this
        // navigation alone.
        bridge_.ClearRecord();
        // "cancel" means that the hub took the address as a command and the page stays where it
        // is.
        EXPECT_EQ(bridge_.Notify(std::stoi(board_), "willNavigate callzel://" + path, PageUrl("start.html").c_str()),
                  "cancel")
            << path;
        std::vector<std::string> lines;
        const std::string record = bridge_.Record();
        // Walks the record line by line. A last line without a line break is still read: `end` is
        // npos then, substr stops at the end of the text, and `at` moves to the size to end the
        // loop.
        for (size_t at = 0; at < record.size();) {
            const size_t end = record.find('\n', at);
            const std::string line = record.substr(at, end - at);
            // Keeps the calls of this board only. The 6 is the length of " call ", so for board 12
            // the first 8 characters go. The blank after the number keeps board 1 from matching
            // lines of board 12. A trailing blank stays, as CallOf expects it.
            if (line.rfind(board_ + " call ", 0) == 0) lines.push_back(line.substr(board_.size() + 6));
            at = end == std::string::npos ? record.size() : end + 1;
        }
        return lines;
    }

    // Kept as text because it is compared with the start of record lines; Asked turns it back into
    // a number for Notify.
    std::string board_;
};

TEST_F(StartPageInfo, SoftwareInfoAnswersTheStoredReplyOrTheSiblingsVersion) {
    const std::string reply = "<?xml version=\"1.0\"?><r errno=\"0\"/>";
    ZTData bytes;
    bytes.Append(reply.data(), int32_t(reply.size()));
    SetSoftwareReportReply(bytes);
    // The name asked for comes back as the first argument in each case. Only the server's name
    // brings a second one, the stored reply; a name with nothing to report, even an empty one, is
    // answered alone.
    const struct {
        const char* asked;
        std::vector<std::string> arguments;
    } cases[] = {
        {"SERVER", {"SERVER", reply}},
        {"Brisel", {"Brisel"}},  // not installed
        {"nothing", {"nothing"}},
        {"", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Asked(std::string("getSoftwareInfo/software/") + c.asked),
                  std::vector<std::string>{CallOf("setSoftwareInfo", c.arguments)})
            << c.asked;
    // With no reply stored the server's answer still has two arguments, the second empty, unlike
    // that for an unknown name. The lower-case spelling is recognised too and is echoed as the
    // page wrote it.
    SetSoftwareReportReply(ZTData());
    EXPECT_EQ(Asked("getSoftwareInfo/software/server"), std::vector<std::string>{CallOf("setSoftwareInfo", {"server", ""})});
}

TEST_F(StartPageInfo, ServerCountAndCloudAnswersCarryTheHubsState) {
    SetUILocale(Z("en-us"));
    EXPECT_EQ(Asked("getServerInfo"), std::vector<std::string>{CallOf("setServer", {"", "en-us"})})
        << "no version report yet: no notice";
    ZTData bytes;
    // Five bytes that are no complete document are enough to bring the notice.
    bytes.Append("<?xml", 5);
    SetSoftwareReportReply(bytes);
    EXPECT_EQ(Asked("getServerInfo"), std::vector<std::string>{CallOf("setServer", {"Service notice", "en-us"})});

    SetMaterialUpdateCount(3);
    // 3 and then 2 more give the 5 expected first. After it come the two new item counts, 1 and 4,
    // and last the sibling count, 2.
    SetMaterialUpdateCount(GetMaterialUpdateCount() + 2);
    AddNewItemCounts(1, 4);
    SetSiblingUpdateCount(2);
    EXPECT_EQ(Asked("getCountInfo"), std::vector<std::string>{CallOf("setCountInfo", {"5", "1", "4", "2"})});

    // No configuration store here: every switch reads off.
    EXPECT_EQ(Asked("getCloudSetting"), std::vector<std::string>{CallOf("setCloudSetting", {"0", "0", "0"})});
    // SendCloudSetting is called by the hub without a navigation, so Asked cannot be used and the
    // record is searched directly. The value passed follows the three switches as a fourth
    // argument.
    bridge_.ClearRecord();
    SendCloudSetting(container_, 1);
    EXPECT_NE(bridge_.Record().find(CallOf("setCloudSetting", {"0", "0", "0", "1"})), std::string::npos);
    // A call without a view is not handled.
    PageCallParameters parameters;
    // The parameters are valid here, so the missing view alone causes the 0. The next check is the
    // reverse, a valid view with empty parameters.
    BuildPageCallParameters(parameters, Z("getCountInfo"));
    EXPECT_EQ(HandleGetCountInfo(nullptr, parameters), 0u);
    EXPECT_EQ(HandleGetCountInfo(container_, {}), 0u) << "no command name";
}

TEST_F(StartPageInfo, LaunchCountsAreJoinedIntoOneObject) {
    // Asked before the folder exists: the page function is still called, but with no argument.
    EXPECT_EQ(Asked("getSoftwareCount"), std::vector<std::string>{CallOf("setSoftwareCount", {})});
    ZTString roaming;
    GetSpecialFolderPath(roaming, kSpecialFolderRoamingAppData);
    const std::string folder = w32c::ToUnixPath(roaming.GetView(), true) + "/VANDREL/promenade/bootcount";
    fs::create_directories(folder);
    // The third field is the name and the fifth its count; the numbers before them match their
    // lengths, 5 for "blank" and 2 for "12". One line ends in CR LF and the other in LF, and
    // neither ending may reach the values, which are sent as JSON strings.
    std::ofstream(folder + "/velmora15") << "2:5:blank:2:12\r\n2:4:page:1:3\n";
    EXPECT_EQ(Asked("getSoftwareCount"),
              std::vector<std::string>{CallOf("setSoftwareCount", {"{\"blank\":\"12\",\"page\":\"3\"}"})});
}

TEST_F(StartPageInfo, ProjectHistoryIsAnObjectThatParsesWhateverTheNames) {
    // Without a document catalog there is nothing to list.
    EXPECT_EQ(Asked("getProjectHistory/limit/3"), std::vector<std::string>{CallOf("setProjectHistory", {})});
    const std::string thumb = testkit::CurrentPrefix() + "/thumb.png";
    // Just the eight bytes of the PNG signature, which come back in base64 as iVBORw0KGgo= in the
    // data address expected below.
    std::ofstream(thumb, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8);
    int32_t limitAsked = -1;
    SetRecentDocumentSource({[&](int32_t limit) { limitAsked = limit; },
                             [&](SDocumentRecentList& list) {
                                 // The second name holds a quote, a backslash and a line break,
                                 // each of which would make the JSON invalid if it were sent
                                 // unescaped.
                                 for (const char* name : {"plain", "a \"quoted\" \\ name\n"}) {
                                     auto r = std::make_shared<SDocumentRecentData>();
                                     r->name = Z(name);
                                     r->thumbnailPath = WinPath(thumb);
                                     r->uuid = Z("0b7c2e90-5d41-4f3a-9c68-21e4a7b5d013");
                                     list.push_back(r);
                                 }
                                 return true;
                             }});
    // The source returns two documents although it is asked for one, and both are expected in the
    // answer: the limit is handed to the source and the list is not cut afterwards.
    const auto calls = Asked("getProjectHistory/limit/x");
    EXPECT_EQ(limitAsked, 1) << "a limit that is no number is 1";
    ASSERT_EQ(calls.size(), 1u);
    // The bridge's quoting undone, the text goes to python's json module.
    std::string argument;
    const std::string& line = calls[0];
    // The first quote, blank, quote in the line lies between the function and its argument, so 3
    // further on is the argument's first character. The loop stops before the closing quote.
    const size_t start = line.find("\" \"") + 3;
    for (size_t i = start; i + 1 < line.size(); ++i) {
        // Drops the bridge's backslash and takes the next character as it is. Only one layer is
        // undone: JSON's own escapes were quoted once more by the bridge and must survive for the
        // parser.
        if (line[i] == '\\') ++i;
        argument += line[i];
    }
    // Text passes in both directions as hex, so that quotes and line breaks in the names cannot
    // split the one line python reads or the one it prints.
    const auto answers = testkit::RunPython(
        "import sys, json\n"
        "for line in sys.stdin:\n"
        "    o = json.loads(bytes.fromhex(line.strip()).decode())\n"
        "    print('|'.join(k + '=' + o[k]['name'] + '=' + o[k]['thumb'] for k in sorted(o)).encode().hex())\n",
        {[&] {
            static const char* hex = "0123456789abcdef";
            std::string h;
            // Two digits for each byte, the high half first: "A", 0x41, becomes "41". The loop
            // variable is unsigned so that bytes from 0x80 up do not give a negative index.
            for (unsigned char c : argument) h += std::string{hex[c >> 4], hex[c & 15]};
            return h;
        }()});
    ASSERT_EQ(answers.size(), 1u);
    std::string decoded;
    for (size_t i = 0; i + 1 < answers[0].size(); i += 2) decoded += char(std::stoi(answers[0].substr(i, 2), nullptr, 16));
    EXPECT_EQ(decoded, "0=plain=data:image/png;base64,iVBORw0KGgo=|1=a \"quoted\" \\ name\n=data:image/png;base64,iVBORw0KGgo=");
    Asked("getProjectHistory/limit/3");
    EXPECT_EQ(limitAsked, 3);
}

// A page's limit is held to a small range: none at all (0 or below) would render a thumbnail for every
// document, and one past 32 bits is no count (one past what the number reader holds reads as none).
TEST_F(StartPageInfo, TheProjectHistoryLimitIsHeldToASmallRange) {
    int32_t limitAsked = -1;
    SetRecentDocumentSource({[&](int32_t limit) { limitAsked = limit; }, [](SDocumentRecentList&) { return true; }});
    // The accepted range is 1 to 20, and fractions are cut, so 2.7 is 2 and -0.5 becomes 0 and
    // then 1. 4294967302 is 2 to the 32nd plus 6: cut to 32 bits it would pass as 6, but it must
    // be held to 20.
    const struct {
        const char* limit;
        int32_t asked;
    } cases[] = {{"6", 6}, {"2.7", 2}, {"0", 1}, {"-5", 1}, {"-0.5", 1}, {"20", 20}, {"21", 20},
                 {"4294967302", 20}, {"1e400", 1}, {"99999999999999999999999", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        // Set back for each case, since neighbouring cases expect the same number and a source
        // that was not asked would otherwise pass with the value left before.
        limitAsked = -1;
        Asked(std::string("getProjectHistory/limit/") + c.limit);
        EXPECT_EQ(limitAsked, c.asked);
    }
}

} // namespace
