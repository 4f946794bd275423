// Page calls through the scriptable bridge library in a real window: the protocol's edge cases, the
// trusted pages whose calls are dispatched, page function calls and their quoting; and the page-call API
// on its own (parameter lookup, the table, quoted comma lists).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hub/browser/RDPageBridge.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/services/RDTextUtilities.h"
#include "hub/tests/BrowserTestKit.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace pagebridgetest {

using browsertest::U;
using browsertest::WinPath;
using browsertest::Z;

// Flattens a parameter list into one comparable line, so {key, "openUrl", "url", "x"} reads
// "K|openUrl|url|x". A null entry shows as "<null>", and an empty list gives an empty string.
std::string Joined(const PageCallParameters& parameters) {
    std::string out;
    for (size_t i = 0; i < parameters.size(); ++i) {
        std::string text = parameters[i] ? U(*parameters[i]) : "<null>";
        // The key's own text is swapped for "K", so the expected rows do not depend on what the
        // constant holds.
        if (text == kPageCommandNameKey) text = "K";
        // The bar goes in front of an item rather than behind it, so an empty last item still
        // shows: "K|cmd|a|1|" ends in an empty fifth parameter.
        out += (i ? "|" : "") + text;
    }
    return out;
}

// Builds a parameter list in the order given. It cannot produce a null entry, because each item
// becomes a string of its own.
PageCallParameters List(std::initializer_list<const char*> items) {
    PageCallParameters list;
    for (const char* item : items) list.push_back(std::make_shared<const ZTString>(Z(item)));
    return list;
}

// A container attached to a real browser view, with a named callback for "openUrl" and a fallback
// handler for other commands. Both append to dispatched_, so a test sees whether a call arrived,
// how often and by which route.
class PageCalls : public browsertest::WebViewTest {
protected:
    // The base set-up has to run first, since the container, its browser and the board number are
    // built on it in that order.
    void SetUp() override {
        WebViewTest::SetUp();
        container_ = Attached();
        // The fallback handler records the bare list. The "openUrl" callback puts "named " in
        // front, which is how a row tells the two routes apart.
        SetPageCommandHandler(container_, [this](const std::shared_ptr<ZTView>& c, const PageCallParameters& p) {
            // The handler is given the container as its base type, so the expected pointer is cast
            // to that type before the two are compared.
            EXPECT_EQ(c, std::static_pointer_cast<ZTView>(container_));
            dispatched_.push_back(Joined(p));
            return 1u;
        });
        SetPageCallback(container_, Z("openUrl"), [this](const std::shared_ptr<ZTView>&, const PageCallParameters& p) {
            dispatched_.push_back("named " + Joined(p));
            return 1u;
        });
        // The board number addresses this browser in Notify, Page and the recorded calls. A number
        // of zero or less ends the set-up as a fatal failure, and the test body is then not run.
        board_ = BoardOf(BrowserOf(container_));
        ASSERT_GT(board_, 0);
    }
    // Filled by the handlers, which capture this. It is a list and not a single string so that a
    // call dispatched twice fails the comparison. Tests that send several reports clear it between
    // them.
    std::vector<std::string> dispatched_;
    int32_t board_ = 0;
};

// Sends one reported line per row from a given origin, then checks both the reply and what reached
// the handlers. The two are independent: a page call is answered "cancel" whether or not it was
// dispatched.
TEST_F(PageCalls, NotificationsAndPageCallsAsTheProtocolReadsThem) {
    const std::string trusted = PageUrl("start.html");
    const std::string local = "file:///" + U(WinPath(local_ + "/index.html"));
    // An empty reply means the report was not cancelled, and an empty dispatched means that no
    // handler may have run.
    struct Row {
        std::string line, origin, reply, dispatched;
    };
    const std::vector<Row> rows = {
        {"willNavigate callzel://openUrl/url/a%20b/view/browser", trusted, "cancel", "named K|openUrl|url|a%20b|view|browser"},
        {"willNavigate callzel://refresh", trusted, "cancel", "K|refresh"},
        {"willNavigate callzel://cmd/a/1/", trusted, "cancel", "K|cmd|a|1|"},
        {"willNavigate callzel://", trusted, "cancel", "K|"},
        {"WILLNAVIGATE callzel://refresh", trusted, "cancel", "K|refresh"},
        // The bridge reports IRIs: escaped UTF-8 arrives as the character, ASCII escapes stay.
        {"willNavigate callzel://set/v/%E3%81%82%20x%E3", trusted, "cancel", "K|set|v|\u3042%20x%E3"},
        // Not a page call: the scheme compares exactly, and the white list refuses it.
        {"willNavigate CALLZEL://cmd", trusted, "cancel", ""},
        // Pages that may not call the native side: their calls are cancelled and dispatch nothing.
        {"willNavigate callzel://refresh", "https://evil.invalid/app/", "cancel", ""},
        {"willNavigate callzel://refresh", "http://127.0.0.1:8080/app/page", "cancel", ""},
        {"willNavigate callzel://refresh", "https://127.0.0.1:8443/app/page", "cancel", "K|refresh"},
        {"willNavigate callzel://refresh", local, "cancel", "K|refresh"},
        {"willNavigate callzel://refresh", "file://C:/elsewhere/start.html", "cancel", ""},
        {"willNavigate callzel://refresh", PageUrl("../escape.html"), "cancel", ""},
        {"willNavigate callzel://refresh", PageUrl("..%5Cescape.html"), "cancel", ""},
        {"willNavigate callzel://refresh", "", "cancel", ""},
        {"willNavigate", trusted, "", ""},
        // An address without "://" is no page of the hub's: refused, not left for the engine to load.
        {"willNavigate no-scheme", trusted, "cancel", ""},
        {"willNavigate about:blank", trusted, "cancel", ""},
        {"willNavigate javascript:alert(1)", trusted, "cancel", ""},
        {"willNavigate data:text/html,<p>x</p>", trusted, "cancel", ""},
        {"hello world", trusted, "", ""},
        {"didComplete", trusted, "", ""},
        // Local pages open only from the page folders.
        {"willNavigate " + PageUrl("other.html"), trusted, "", ""},
        {"willNavigate file://C:/elsewhere/x.html", trusted, "cancel", ""},
        // A load the user did not start in the page itself (a frame's, a script's) calls nothing, and the
        // same lists decide whether it goes on.
        {"willLoad callzel://refresh", trusted, "cancel", ""},
        {"willLoad " + PageUrl("other.html"), trusted, "", ""},
        {"willLoad file://C:/elsewhere/x.html", trusted, "cancel", ""},
        {"willLoad https://127.0.0.1:8443/app/frame", trusted, "", ""},
        {"willLoad https://elsewhere.invalid/frame", trusted, "cancel", ""},
    };
    for (const Row& row : rows) {
        // The rows share one container and its handlers, so a call left from the row before would
        // be counted for this one.
        dispatched_.clear();
        EXPECT_EQ(bridge_.Notify(board_, row.line, row.origin.c_str()), row.reply) << row.line << " from " << row.origin;
        // An empty expectation has to become an empty list, not a list holding one empty string,
        // which would mean that a handler ran. No real call collides with it, because even an
        // empty command is recorded as "K|".
        EXPECT_EQ(dispatched_, row.dispatched.empty() ? std::vector<std::string>{}
                                                       : std::vector<std::string>{row.dispatched})
            << row.line << " from " << row.origin;
    }
}

// Notify gets no origin here, unlike in the table of rows, so the result depends on the page last
// opened in the container. Three pages are opened in turn, and the same kind of call is dispatched
// from the first and the last but not from the second.
TEST_F(PageCalls, APageCallReachesItsHandlerOnlyFromTheHubsPages) {
    // The page the browser shows is the origin the bridge reports.
    OpenUrlInWebView(container_, Z(PageUrl("start.html")));
    // Confirms that the opened address reached the bridge before the calls below rely on it as
    // their origin.
    EXPECT_EQ(bridge_.Page(board_), PageUrl("start.html"));
    EXPECT_EQ(bridge_.Notify(board_, "willNavigate callzel://openUrl/url/x"), "cancel");
    EXPECT_EQ(dispatched_, std::vector<std::string>{"named K|openUrl|url|x"});
    dispatched_.clear();
    // A page the browser may show, but not one the token list admits.
    OpenUrlInWebView(container_, Z("https://www.quilvane.invalid/app/x"));
    EXPECT_EQ(bridge_.Notify(board_, "willNavigate callzel://openUrl/url/x"), "cancel");
    // The reply is "cancel" for this page too, so only the empty list shows that the call was not
    // dispatched.
    EXPECT_TRUE(dispatched_.empty());
    OpenUrlInWebView(container_, Z("https://ask.quilvane.invalid/q/1"));
    EXPECT_EQ(bridge_.Notify(board_, "willNavigate callzel://openUrl/url/y"), "cancel");
    EXPECT_EQ(dispatched_, std::vector<std::string>{"named K|openUrl|url|y"});
}

// Follows one call both ways: the arguments as they are sent, and the script's answer as it comes
// back and is split into fields.
TEST_F(PageCalls, PageFunctionsAreCalledQuotedAndAnswerFromTheScript) {
    bridge_.Answer("getList", "\"a\",b,\"c\"\"d\"");
    // Record is compared as a whole further down, so it must start empty here.
    bridge_.ClearRecord();
    ZTString result;
    CallPageFunction(container_, result, Z("getList"),
                     {std::make_shared<ZTString>(Z("a b\"c\\")), nullptr, std::make_shared<ZTString>(Z("x"))});
    // The answer arrives with its quotes untouched. Splitting and unquoting are the caller's step,
    // and the doubled quote in "c""d" becomes a single one only there.
    EXPECT_EQ(U(result), "\"a\",b,\"c\"\"d\"");
    ZTStringList fields;
    EXPECT_TRUE(SplitQuotedCommaList(fields, result));
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(U(*fields[2]), "c\"d");
    NotifyPageInitializeComplete(container_);
    NotifyPageAfterLogin(container_);
    const std::string b = std::to_string(board_);
    // Calls without arguments still end in the space that follows the function's name.
    EXPECT_EQ(bridge_.Record(), b + " call \"getList\" \"a\\ b\\\"c\\\\\" \"x\"\n" + b +
                                    " call \"initializeComplete\" \n" + b + " call \"afterLogin\" \n");
    // Without a live browser view nothing is sent and the answer is empty.
    auto detached = CreateWebViewContainer();
    // Only the browser view is taken out. The container itself stays alive, so this case differs
    // from the null container tried after it.
    BrowserOf(detached)->RemoveFromParent();
    bridge_.ClearRecord();
    // A leftover text makes the zero length below prove that the call emptied the result, not
    // merely that it left it alone.
    result = Z("stale");
    CallPageFunction(detached, result, Z("getList"), {});
    EXPECT_EQ(result.GetLength(), 0);
    CallPageFunction(nullptr, result, Z("getList"), {});
    EXPECT_EQ(bridge_.Record(), "");
}

// The escaped units are the space, the double quote and the backslash, each given a backslash in
// front; the whole is then put in quotes.
TEST(PageCallApi, QuotingKeepsEverythingButTheThreeEscapedUnits) {
    ZTString quoted;
    QuoteBridgeArgument(quoted, ZTString(std::u16string_view(u"a b\"c\\")));
    // Six units go in, three of them gain a backslash and two quotes surround the result: 6 + 3 +
    // 2 = 11.
    EXPECT_EQ(quoted.GetLength(), 11);
    EXPECT_EQ(std::u16string(quoted.GetView()), u"\"a\\ b\\\"c\\\\\"");
    // An empty text still gives a pair of quotes, so it remains visible as an argument. The
    // previous content of the output is replaced, not extended.
    QuoteBridgeArgument(quoted, ZTString());
    EXPECT_EQ(std::u16string(quoted.GetView()), u"\"\"");
    // A line break, an apostrophe and a character outside ASCII pass through unchanged.
    QuoteBridgeArgument(quoted, ZTString(std::u16string_view(u"x\ny'\u3042")));
    EXPECT_EQ(std::u16string(quoted.GetView()), u"\"x\ny'\u3042\"");
}

// Keys stand at the even positions 0, 2, 4 and so on, each followed by its value. A text that
// matches at an odd position is a value and must not be taken for a key.
TEST(PageCallApi, ParametersAreFoundAtKeyPositionsOnly) {
    struct Row {
        PageCallParameters list;
        std::string key;
        bool found;
        std::string value;
    };
    // In {K, cmd, a, b, b, c} the "b" at position 3 is the value of "a", so looking up "b" has to
    // pass it and match at position 4, giving "c". "last" at position 4 has nothing after it and
    // is not found, and "callback" at position 1 is the command's name. Case counts: "A" does not
    // answer to "a".
    const std::vector<Row> rows = {
        {List({kPageCommandNameKey, "openUrl", "url", "x", "view", "url"}), "url", true, "x"},
        {List({kPageCommandNameKey, "openUrl", "url", "x", "view", "url"}), "view", true, "url"},
        {List({kPageCommandNameKey, "cmd", "a", "b", "b", "c"}), "b", true, "c"},
        {List({kPageCommandNameKey, "cmd", "a", "b", "b", "c"}), "a", true, "b"},
        {List({kPageCommandNameKey, "cmd", "a", "1", "last"}), "last", false, ""},
        {List({kPageCommandNameKey, "cmd", "callback", "setX"}), "callback", true, "setX"},
        {List({kPageCommandNameKey, "callback", "a", "1"}), "callback", false, ""},
        {List({kPageCommandNameKey, "cmd"}), kPageCommandNameKey, true, "cmd"},
        {List({kPageCommandNameKey, "cmd", "A", "1"}), "a", false, ""},
        {List({}), "a", false, ""},
    };
    for (const Row& r : rows) {
        // Rows that find nothing expect an empty value, so the leftover text shows that a failed
        // lookup clears its output.
        ZTString out("stale");
        EXPECT_EQ(FindPageParameter(out, r.list, Z(r.key)), r.found) << Joined(r.list) << " " << r.key;
        EXPECT_EQ(U(out), r.value) << Joined(r.list) << " " << r.key;
    }
    ZTString name;
    EXPECT_TRUE(GetPageCommandName(name, List({kPageCommandNameKey, "refresh"})));
    EXPECT_EQ(U(name), "refresh");
    EXPECT_TRUE(GetPageCallbackName(name, List({kPageCommandNameKey, "get", "callback", "setIt"})));
    EXPECT_EQ(U(name), "setIt");
}

// Uses a plain view without a browser, since the table and the dispatch need none. Distinct return
// values, 7 and 2, tell which handler answered.
TEST(PageCallApi, TheTableKeepsOneHandlerPerNameAndFallsBack) {
    ZTIdentifierRegistry::Create();
    auto container = ZTView::Create();
    std::string seen;
    // Nothing is registered yet, neither a name nor a fallback, and such a dispatch returns 0.
    EXPECT_EQ(DispatchPageCommand(container, List({kPageCommandNameKey, "x"}), Z("x")), 0u);
    SetPageCallback(container, Z("x"), [&](const std::shared_ptr<ZTView>&, const PageCallParameters&) {
        seen += "first ";
        return 1u;
    });
    SetPageCallback(container, Z("x"), [&](const std::shared_ptr<ZTView>&, const PageCallParameters&) {
        seen += "second ";
        return 7u;
    });
    // Registering "x" again replaced the first handler instead of adding a second entry.
    EXPECT_EQ(GetPageCallbackTable(container)->size(), 1u);
    // The parameter list is empty, so the handler is chosen by the name argument alone.
    EXPECT_EQ(DispatchPageCommand(container, {}, Z("x")), 7u);
    EXPECT_EQ(DispatchPageCommand(container, {}, Z("X")), 0u) << "names compare exactly";
    SetPageCommandHandler(container, [&](const std::shared_ptr<ZTView>&, const PageCallParameters&) {
        seen += "fallback ";
        return 2u;
    });
    // "X" got 0 a moment ago; with a fallback set, the same unmatched name now reaches it.
    EXPECT_EQ(DispatchPageCommand(container, {}, Z("X")), 2u);
    // The first handler never ran, and the dispatches that returned 0 left no mark.
    EXPECT_EQ(seen, "second fallback ");
    EXPECT_EQ(DispatchPageCommand(nullptr, {}, Z("x")), 0u);
    EXPECT_EQ(GetPageCallbackTable(nullptr), nullptr);
}

// A comma splits only outside quotes, and a doubled quote inside them stands for one quote. The
// return value tells whether the quotes were closed at the end; the fields are filled in either
// case.
TEST(PageCallApi, QuotedCommaListsSplitOutsideQuotes) {
    struct Row {
        std::string text;
        bool closed;
        std::vector<std::string> fields;
    };
    // In x"a,b"y the quotes open in mid-field, keep the comma and vanish, giving xa,by. In "a""
    // the last two quotes make one literal quote, so the field is a" and still open. An empty text
    // is one empty field, not none.
    const std::vector<Row> rows = {
        {"\"a\",b,\"c\"\"d\"", true, {"a", "b", "c\"d"}},
        {"\"a,b", false, {"a,b"}},
        {"", true, {""}},
        {"x\"a,b\"y", true, {"xa,by"}},
        {",,", true, {"", "", ""}},
        {"\"\"", true, {""}},
        {"\"a\"\"", false, {"a\""}},
        {"a\"", false, {"a"}},
    };
    for (const Row& r : rows) {
        ZTStringList fields;
        EXPECT_EQ(SplitQuotedCommaList(fields, Z(r.text)), r.closed) << r.text;
        std::vector<std::string> got;
        for (const auto& f : fields) got.push_back(U(*f));
        EXPECT_EQ(got, r.fields) << r.text;
    }
}

// The fraction is dropped toward zero before the conversion: 4294967294.9 gives 0xFFFFFFFE, and
// -2.5 becomes -2, which wraps to 2^32 - 2, also 0xFFFFFFFE. Values above the range stop at the
// maximum, while a hugely negative one and a NaN give 0.
TEST(PageCallApi, DoublesSaturateAtTheTopAndWrapBelowZero) {
    struct Row {
        double value;
        uint32_t expected;
    };
    for (const Row& r : std::vector<Row>{{4294967295.0, 0xFFFFFFFFu},
                                         {1e300, 0xFFFFFFFFu},
                                         {4294967294.9, 0xFFFFFFFEu},
                                         {12.99, 12u},
                                         {-1.0, 0xFFFFFFFFu},
                                         {-2.5, 0xFFFFFFFEu},
                                         {-1e300, 0u},
                                         {std::nan(""), 0u}})
        EXPECT_EQ(DoubleToUInt32Saturated(r.value), r.expected) << r.value;
}

} // namespace pagebridgetest

namespace pagebridgetest {

// Half a surrogate pair has no valid UTF-8 form, so converting such an address may fail. The
// notification handler must deal with that itself and let no exception out.
TEST_F(PageCalls, ALoneSurrogateInAReportedAddressIsRefusedWithoutAnException) {
    auto browser = BrowserOf(container_);
    for (const std::u16string& line : {std::u16string(u"willNavigate https://ask.quilvane.invalid/") + char16_t(0xD800),
                                       std::u16string(u"willNavigate file://C:/") + char16_t(0xDC00) + u"x"}) {
        // The event is built by hand and given to the handler directly, without going through the
        // bridge library.
        ZTEvent event(BoardMessageEvent);
        SetBoardRequestText(event, ZTString(std::u16string_view(line)));
        // Starts at 0 so that the check for 1 fails if the handler throws before it returns.
        uint32_t handled = 0;
        EXPECT_NO_THROW(handled = RDWebViewContainerView::HandleBridgeNotification(event, browser));
        EXPECT_EQ(handled, 1u);
        ZTString answer;
        GetBoardAnswerText(event, answer);
        EXPECT_EQ(U(answer), line.find(u"https") != std::u16string::npos ? "" : "cancel");
    }
}

} // namespace pagebridgetest
