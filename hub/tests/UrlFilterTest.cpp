// The URL filter: patterns matched as Perl matches them (one batched perl run), the built-in lists of
// the test package and of the release package, loaded lists with versions, the token header and the
// agent, refused addresses handed to the system's browser, and the white list's refresh from the
// loopback service.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "framework/net/tests/WholeReaderKit.h"
#include "hub/browser/RDPageBridge.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/tests/BrowserTestKit.h"
#include "win32compat/kernel/Clock.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace urlfiltertest {

using browsertest::ReadText;
using browsertest::U;
using browsertest::WinPath;
using browsertest::WriteText;
using browsertest::Z;

// Builds one list entry by setting its fields directly. Only the text of the pattern is set here.
// The byte form that a test below reads from the list is made by SetWebViewFilters.
std::shared_ptr<RDWebViewFilter> Record(const std::string& pattern, const std::string& version, int32_t bar, int32_t token) {
    auto r = std::make_shared<RDWebViewFilter>();
    r->pattern = Z(pattern);
    r->version = Z(version);
    r->showBar = bar;
    r->addToken = token;
    return r;
}

TEST(UrlPatterns, WholeUrlsMatchAsPerlMatchesThem) {
    // Each pattern brings its own difficulty. In "a|ab" the first alternative already fits the
    // start of "ab", so a whole match has to go back and try the second. "(a+)+b" against a long
    // run of a's ending in c invites endless backtracking. "[" does not compile, and the empty
    // pattern must admit nothing, not even the empty address.
    const std::vector<std::string> patterns = {
        "https?://(sta\\d?-)?ask\\.quilvane\\.invalid(/.*)?",
        "https?://(sta\\d?\\.)?www\\.quilvane\\.invalid/app(/.*)?",
        "https?://service\\.quilvane\\.invalid/\\w{2}-\\w{2}(/.*)?",
        "https?://([\\w-]+\\.)*adnet\\.invalid(/.*)?",
        "https?://127\\.0\\.0\\.1(:\\d+)?/app(/.*)?",
        "a|ab",
        "(a+)+b",
        "x.*",
        "[",
        "(?i)HTTPS://ASK\\.quilvane\\.invalid/.*",
        "https://h/\\x{3042}",
        "",
    };
    const std::vector<std::string> urls = {
        "https://ask.quilvane.invalid",
        "http://ask.quilvane.invalid/q/1?a=b#c",
        "https://sta3-ask.quilvane.invalid/q",
        "https://sta33-ask.quilvane.invalid/q",
        "https://ask.quilvane.invalid.evil.invalid/",
        "https://evil.invalid/?https://ask.quilvane.invalid/",
        "https://www.quilvane.invalid/app",
        "https://sta.www.quilvane.invalid/app/x",
        "https://www.quilvane.invalid/application",
        "https://service.quilvane.invalid/en-us/x",
        "https://service.quilvane.invalid/eng-us/x",
        "https://a.b-c.adnet.invalid/x",
        "https://adnet.invalid",
        "https://127.0.0.1:8443/app/page",
        "https://127.0.0.1:/app/page",
        "ab",
        "a",
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac",
        "x\ny",
        "https://h/\xE3\x81\x82",
        "",
    };
    // Perl's answer for every pair: the pattern must match the whole text (\A(?:...)\z); one that does
    // not compile never admits.
    const std::string dir = testkit::CurrentPrefix();
    // A tab parts pattern from address and \x01 ends each pair. A newline could not end them,
    // because one of the addresses, "x\ny", contains one.
    std::string input;
    for (const auto& p : patterns)
        for (const auto& u : urls) input += p + "\t" + u + "\x01";
    WriteText(dir + "/pairs.txt", input);
    // The script reads up to each \x01, splits at the first tab only, and prints one digit per
    // pair with nothing between. Input is decoded as UTF-8, so \x{3042} is compared with one
    // character and not with its three bytes. The eval turns a pattern that does not compile into
    // a 0 instead of ending the run.
    WriteText(dir + "/oracle.pl",
              "use strict; use utf8; local $/ = \"\\x01\";\n"
              "open(my $in, '<:encoding(UTF-8)', $ARGV[0]) or die; open(my $out, '>', $ARGV[1]) or die;\n"
              "while (my $l = <$in>) { chomp $l; my ($p, $u) = split(/\\t/, $l, 2); $u = '' unless defined $u;\n"
              "  my $m = 0; if (length $p) { my $re = eval { qr/\\A(?:$p)\\z/ }; $m = ($re && $u =~ $re) ? 1 : 0; }\n"
              "  print $out $m; }\n");
    ASSERT_TRUE(testkit::RunProgram({"/usr/bin/perl", dir + "/oracle.pl", dir + "/pairs.txt", dir + "/answers.txt"}));
    const std::string answers = ReadText(dir + "/answers.txt");
    // 12 patterns times 21 addresses make 252 digits. A script that stopped early would leave
    // fewer, and the loop below would then index past the end, so this has to be an ASSERT.
    ASSERT_EQ(answers.size(), patterns.size() * urls.size());
    // k runs through the digits in the order the pairs were written, patterns outside and
    // addresses inside. Both loops must keep the same nesting.
    size_t k = 0;
    for (const auto& p : patterns)
        for (const auto& u : urls) EXPECT_EQ(MatchesUrlPattern(p, u), answers[k++] == '1') << p << " ~ " << u;
    // Patterns over the cap never admit.
    EXPECT_FALSE(MatchesUrlPattern(std::string(kPatternLengthLimit - 2, 'a') + ".*", std::string(100, 'a')));
}

class UrlFilter : public browsertest::WebViewTest {};

TEST_F(UrlFilter, TheTestPackagesBuiltInListsDecideWhileNoListIsLoaded) {
    struct Row {
        std::string url;
        bool navigation, bar, token;
    };
    // The three answers are independent of one another: the loopback address may be opened and
    // gets the token but shows no bar, while /app/help may only be opened.
    const std::vector<Row> rows = {
        {"https://ask.quilvane.invalid/q/1", true, true, true},
        {"http://ask.quilvane.invalid/", true, true, true},
        {"https://sta1-ask.quilvane.invalid/any/path", true, true, true},
        {"https://www.quilvane.invalid/app/help", true, false, false},
        {"https://sta.www.quilvane.invalid/app", true, false, false},
        {"https://127.0.0.1:8443/app/x", true, false, true},
        {"https://other.invalid/", false, false, false},
        {"https://www.quilvane.invalid/elsewhere", false, false, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(IsNavigationAllowed(Z(r.url)), r.navigation) << r.url;
        EXPECT_EQ(IsShowBarUrl(Z(r.url)), r.bar) << r.url;
        EXPECT_EQ(RDWebViewFilter::IsUrlAllowed(Z(r.url)), r.token) << r.url;
    }
}

// Navigation asks for a version that is present and not above the program's, while the bar and the
// token follow their flags whatever the version says.
TEST_F(UrlFilter, ALoadedListAdmitsByVersionAndItsFlagsOnly) {
    // The test package's program version is 2.1.0.
    SetWebViewFilters({Record("https://newer\\.invalid/.*", "2.2.0", 1, 1), Record("https://equal\\.invalid/.*", "2.1.0", 0, 0),
                       Record("https://older\\.invalid/.*", "2.0.9", 1, 0), Record("https://empty\\.invalid/.*", "", 0, 1),
                       nullptr, Record("https://broken\\.invalid/(", "1.0.0", 1, 1)});
    // Six entries went in. The null one is dropped, and the one whose pattern does not compile is
    // kept, which leaves five.
    ASSERT_EQ(GetWebViewFilters().size(), 5u);
    // The expected rows below hold only for this program version, so it is checked first.
    ZTString program;
    GetHubModuleVersion(program);
    ASSERT_EQ(U(program), "2.1.0");
    // The stored bytes include the closing zero, so their count is one more than the length of the
    // pattern.
    const ZTData& bytes = GetWebViewFilters()[0]->patternBytes;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.GetBytes()), size_t(bytes.GetSize())),
              std::string("https://newer\\.invalid/.*") + '\0');
    struct Row {
        std::string url;
        bool navigation, bar, token;
    };
    // Against program 2.1.0, versions 2.1.0 and 2.0.9 admit navigation, while 2.2.0 and the empty
    // version do not. The 2.2.0 entry still gives bar and token. The last row is an address the
    // built-in lists admit: a loaded list replaces them and is not added to them.
    for (const Row& r : std::vector<Row>{{"https://newer.invalid/x", false, true, true},
                                         {"https://equal.invalid/x", true, false, false},
                                         {"https://older.invalid/x", true, true, false},
                                         {"https://empty.invalid/x", false, false, true},
                                         {"https://broken.invalid/(", false, false, false},
                                         {"https://ask.quilvane.invalid/", false, false, false}}) {
        EXPECT_EQ(IsNavigationAllowed(Z(r.url)), r.navigation) << r.url;
        EXPECT_EQ(IsShowBarUrl(Z(r.url)), r.bar) << r.url;
        EXPECT_EQ(RDWebViewFilter::IsUrlAllowed(Z(r.url)), r.token) << r.url;
    }
    // An empty list counts as none loaded, so the built-in lists decide again.
    SetWebViewFilters({});
    EXPECT_TRUE(IsNavigationAllowed(Z("https://ask.quilvane.invalid/")));
}

TEST_F(UrlFilter, TheTokenGoesOverHttpsToListedAddressesAndTheAgentBeforeTheFirstJump) {
    auto c = Attached();
    auto browser = BrowserOf(c);
    // Recorded lines begin with the board's number, which differs from run to run and so cannot be
    // written into the expected text.
    const std::string b = std::to_string(BoardOf(browser));
    SetWebViewFilters({Record("https?://tok\\.invalid/.*", "", 0, 1), Record("https?://plain\\.invalid/.*", "1.0.0", 0, 0)});
    SetAuthToken(Z("T0K"));
    // Drops anything attaching has recorded, so that the comparison below starts at the first
    // navigation.
    bridge_.ClearRecord();
    NavigateWebView(browser, Z("https://tok.invalid/a b"));
    NavigateWebView(browser, Z("http://tok.invalid/x"));
    NavigateWebView(browser, Z("https://plain.invalid/x"));
    // With an empty token the same listed https address must go out with "none", which shows that
    // the token is read at each navigation.
    SetAuthToken(ZTString());
    NavigateWebView(browser, Z("https://tok.invalid/y"));
    // The agent line appears once, ahead of the first jump. Of the four jumps only the first
    // carries T0K: the second is plain http, the third address has its token flag at 0, and the
    // fourth comes after the token was emptied. The entry for tok.invalid has no version, and that
    // does not withhold the token.
    EXPECT_EQ(bridge_.Record(), b + " agent \"Agent/1\\ test\"\n" + b +
                                    " jump \"https://tok.invalid/a\\ b\" X-QUIL-AUTH-TOKEN:T0K 100\n" + b +
                                    " jump \"http://tok.invalid/x\" X-QUIL-AUTH-TOKEN:none 100\n" + b +
                                    " jump \"https://plain.invalid/x\" X-QUIL-AUTH-TOKEN:none 100\n" + b +
                                    " jump \"https://tok.invalid/y\" X-QUIL-AUTH-TOKEN:none 100\n");
    ResetSignInState();
}

TEST_F(UrlFilter, RefusedWebAddressesGoToTheSystemsBrowserAndNothingElseDoes) {
    const std::string dir = testkit::CurrentPrefix();
    WriteText(dir + "/opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + dir + "/opened.txt'\n");
    chmod((dir + "/opener.sh").c_str(), 0700);
    setenv("QUILVANE_OPENER", (dir + "/opener.sh").c_str(), 1);
    auto c = Attached();
    const int32_t board = BoardOf(BrowserOf(c));
    // "cancel" stops the page in the web view. These three are stopped because of their scheme and
    // must not reach the opener. The unlisted https address is stopped too but handed on, and the
    // listed one gets an empty answer and goes ahead.
    EXPECT_EQ(bridge_.Notify(board, "willNavigate quilvane://open/x"), "cancel");
    EXPECT_EQ(bridge_.Notify(board, "willNavigate file://C:/elsewhere/x.html"), "cancel");
    EXPECT_EQ(bridge_.Notify(board, "willNavigate mailto://someone"), "cancel");
    EXPECT_EQ(bridge_.Notify(board, "willNavigate https://other.invalid/page"), "cancel");
    EXPECT_EQ(bridge_.Notify(board, "willNavigate https://ask.quilvane.invalid/page"), "");
    std::string opened;
    // The opener may finish after Notify has returned, so the file is polled for up to 1000 times
    // 10 ms, ten seconds. Waiting for the newline, not just for some text, avoids reading a
    // half-written line.
    for (int i = 0; i < 1000 && opened.find('\n') == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        opened = ReadText(dir + "/opened.txt");
    }
    unsetenv("QUILVANE_OPENER");
    EXPECT_EQ(opened, "https://other.invalid/page\n");
}

TEST(ReleasePackage, ItsBuiltInListsNameNoTestOrDevelopmentHost) {
    // No fixture stands behind this test, so it creates the registry and the resource manager
    // itself and destroys the manager at the end.
    ZTIdentifierRegistry::Create();
    ZTResourceManager::Create();
    // Earlier tests' packages, with their test hosts, were read into the lists: this package's are read.
    ForgetBuiltInFiltersForTests();
    EXPECT_TRUE(IsNavigationAllowed(Z("https://ask.quilvane.invalid/q")));
    EXPECT_TRUE(IsNavigationAllowed(Z("https://sta-service.quilvane.invalid/en-us/top")));
    EXPECT_TRUE(RDWebViewFilter::IsUrlAllowed(Z("https://service.quilvane.invalid/app/x")));
    EXPECT_TRUE(IsShowBarUrl(Z("https://profile.quilvane.invalid/u/1")));
    // The first address is one the test package's lists admit and give the token to, so an answer
    // still held from that package would fail here.
    for (const char* url : {"https://127.0.0.1:8443/app/x", "http://127.0.0.1/app/", "http://localhost:3000/",
                            "https://localhost/app/x"}) {
        EXPECT_FALSE(IsNavigationAllowed(Z(url))) << url;
        EXPECT_FALSE(RDWebViewFilter::IsUrlAllowed(Z(url))) << url;
    }
    DestroyResourceManager();
}

class WhiteListDownload : public ::testing::Test {
protected:
    void SetUp() override {
        ZTIdentifierRegistry::Create();
        w32c::clock::EnableTestClock();
        // The server has to exist before the lines below, which take its certificate file and put
        // its address into the installed package.
        server_ = std::make_unique<testkit::LoopbackServer>();
        setenv("QUILVANE_CA_FILE", server_->CAFile().c_str(), 1);
        ResetSignInState();
        ResetServerConfiguration();
        // The %s takes the locale: with en-us set below, the base document is asked for at
        // /base/en-us.xml, the path Routes answers.
        browsertest::InstallPackages({{kServiceBaseDocumentAddressId, server_->Url("https", "/base/%s.xml")}},
                                     browsertest::TestHubStrings());
        SetUILocale(Z("en-us"));
        mkdir((testkit::CurrentPrefix() + "/drive_c").c_str(), 0700);
        file_ = testkit::CurrentPrefix() + "/drive_c/en-us_webWhiteList.xml";
    }
    void TearDown() override {
        ResetSignInState();
        ResetServerConfiguration();
        DestroyResourceManager();
        unsetenv("QUILVANE_CA_FILE");
        server_.reset();
        w32c::clock::DisableTestClock();
    }
    // Serves the two steps of a download: the base document, which names /svc as the service's
    // address, and the list under it. listReplies holds JSON objects separated by commas, handed
    // out one per request in that order. Quotes inside the XML carry a backslash because the XML
    // sits in a JSON string.
    void Routes(const std::string& listReplies) {
        const std::string base = "<?xml version=\\\"1.0\\\"?><base><url>" + server_->Url("https", "/svc") + "</url></base>";
        server_->SetRoutes("{\"/base/en-us.xml\": {\"responses\": [{\"xml\": \"" + base +
                           "\"}]}, \"/svc/en-us/serverWhiteList2.xml\": {\"responses\": [" + listReplies + "]}}");
    }
    std::unique_ptr<testkit::LoopbackServer> server_;
    std::string file_;
};

TEST_F(WhiteListDownload, CurrentListsStayFailuresKeepTheFileAndANewListIsPackedInPlace) {
    const std::string list = "<?xml version=\"1.0\"?><list version=\"8\"><server showbar=\"1\" addtoken=\"1\" "
                             "ver=\"2.0.0\">https://ask\\.quilvane\\.invalid/.*</server></list>";
    std::string json = list;
    std::string escaped;
    // Quotes and backslashes are escaped for JSON, so the pattern's "ask\." travels as "ask\\."
    // and arrives as it was.
    for (char ch : json) escaped += (ch == '"' || ch == '\\') ? std::string("\\") + ch : std::string(1, ch);
    // One reply for each of the five calls below, in order: errno 0 without a list, meaning the
    // held one is current, then errno 9999, status 500 and a body that is not XML, and last a new
    // list.
    Routes("{\"xml\": \"<?xml version=\\\"1.0\\\"?><r errno=\\\"0\\\"/>\"}, {\"xml\": \"<r errno=\\\"9999\\\"/>\"}, "
           "{\"status\": 500}, {\"body\": \"not xml\"}, {\"xml\": \"" + escaped + "\"}");
    WriteText(file_, "old");
    const ZTString path = WinPath(file_);
    // A list that is still current counts as success although nothing is written.
    EXPECT_TRUE(DownloadWebWhiteList(path, Z("7")));
    EXPECT_EQ(ReadText(file_), "old");
    EXPECT_FALSE(DownloadWebWhiteList(path, Z("7")));
    EXPECT_FALSE(DownloadWebWhiteList(path, Z("7")));
    EXPECT_FALSE(DownloadWebWhiteList(path, Z("7")));
    EXPECT_EQ(ReadText(file_), "old");
    EXPECT_TRUE(DownloadWebWhiteList(path, Z("7")));
    EXPECT_NE(ReadText(file_), list) << "kept packed";
    const std::string unpacked = testkit::CurrentPrefix() + "/drive_c/unpacked.xml";
    // Only unpacking can show that the file holds the served list, since its raw bytes differ from
    // it.
    ASSERT_TRUE(UnpackFileTo(WinPath(unpacked), path));
    EXPECT_EQ(ReadText(unpacked), list);
    // Five calls made five requests, so a failed reply is not asked for again within its call.
    // Each request names the held version.
    size_t asked = 0;
    for (const auto& c : server_->Captures())
        if (c.path == "/svc/en-us/serverWhiteList2.xml") {
            ++asked;
            EXPECT_EQ(c.query, "ver=7");
        }
    EXPECT_EQ(asked, 5u);
    // Offline, nothing is asked.
    SetOffline(1);
    EXPECT_FALSE(DownloadWebWhiteList(path, Z("8")));
    asked = 0;
    for (const auto& c : server_->Captures()) asked += c.path == "/svc/en-us/serverWhiteList2.xml";
    EXPECT_EQ(asked, 5u);
}

// The download whole, given the test kit's long and cut replies and the hostile answers: none is taken for
// the list nor written over the held file, and none costs more than a small multiple of the reply and the
// tree cap (a real list of a few hundred patterns is far below it).
TEST_F(WhiteListDownload, LongAndCutListsAreRefusedWithinTheirMemoryAndKeepTheFile) {
    WriteText(file_, "old");
    const ZTString path = WinPath(file_);
    // The reader reports true if the download claims success or if the file no longer reads "old",
    // so either one counts as having taken a bad reply.
    nettest::RunReaderThroughServiceReplies(
        false, [&](const std::string& response) { Routes(response); },
        [&] { return DownloadWebWhiteList(path, Z("7")) || ReadText(file_) != "old"; });
}

} // namespace urlfiltertest
