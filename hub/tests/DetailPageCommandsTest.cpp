// The detail page's pull commands through the scriptable bridge: counts, the calls made per index, the
// decoded catalog list, the notifications with their parameters, the face detail filled back from the
// controller's answer, and the cap on counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/ZTEventSender.h"
#include "hub/browser/RDDetailPageCommands.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/services/RDServiceState.h"
#include "hub/browser/RDMainPageCommands.h"
#include "hub/tests/BrowserTestKit.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "testkit/ScriptedModal.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace detailpagetest {

using browsertest::U;
using browsertest::Z;

// Builds a parameter list as a page command delivers it: the command name key, the command's name,
// then names and values in turn.
PageCallParameters Call(std::initializer_list<const char*> items) {
    PageCallParameters list{std::make_shared<const ZTString>(kPageCommandNameKey)};
    for (const char* item : items) list.push_back(std::make_shared<const ZTString>(Z(item)));
    return list;
}

// Runs the command handlers against a web view attached to the scriptable bridge. The bridge
// records the page calls and gives scripted answers, while a listener on the container turns each
// notification into a line of text. A test then compares both records with what it expects.
class DetailPageCommands : public browsertest::WebViewTest {
protected:
    void SetUp() override {
        WebViewTest::SetUp();
        container_ = Attached();
        // The bridge's record starts its lines with this number; Calls() uses it to pick out this
        // browser's lines.
        board_ = std::to_string(BoardOf(BrowserOf(container_)));
        container_->GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
            if (e.GetKind() != ControlNotificationEvent) return 0;
            std::string line;
            const uint64_t sender = GetSenderId(e);
            // A sender that is not in the table leaves the line without a name but is still
            // recorded, so an unexpected notification shows up in the comparison.
            for (const auto& [id, name] : std::vector<std::pair<const ZTIdentifier*, const char*>>{
                     {&NotifyViewCatalogItem, "item"}, {&NotifyViewCatalog, "catalog"}, {&NotifySaveMaterial, "save"},
                     {&NotifyUploadSettingMaterial, "upload"}, {&NotifyInitializeFaceDetail, "face"}})
                if (sender == id->Get()) line = name;
            // Parameters are written in the order of this table, not in the order they were
            // posted, so expected lines must follow it.
            for (const auto& [id, name] : std::vector<std::pair<const ZTIdentifier*, const char*>>{
                     {&ParamCatalogItemUuid, "uuid"}, {&ParamSelectUuids, "select"}, {&ParamTemplate, "template"},
                     {&ParamSave, "save"}, {&ParamCatalogList, "list"}, {&ParamFaceMaterialUuid, "material"},
                     {&ParamFaceUuid, "face"}}) {
                ZTString value;
                // A parameter that is present but empty gives "list=", and an absent one gives
                // nothing, so the tests can tell the two apart.
                if (e.GetParameters().GetStringValue(*id, value)) line += std::string(" ") + name + "=" + U(value);
            }
            notified_.push_back(line);
            // Plays the controller: the answer is filled in while the handler is still sending its
            // notification, and the handler reads it once the send returns.
            if (sender == NotifyInitializeFaceDetail.Get() && fillFace_) {
                ClearPageAnswers();
                SetFaceTitle(Z("Title"));
                SetFaceGroupFirstValues({std::make_shared<ZTString>(Z("g1")), std::make_shared<ZTString>(Z("g2"))});
                if (shortSecond_)
                    SetFaceGroupSecondValues({std::make_shared<ZTString>(Z("only"))});
                else
                    SetFaceGroupSecondValues({std::make_shared<ZTString>(Z("v1")), std::make_shared<ZTString>(Z("v2"))});
            }
            return 1;
        });
        // Answers keyed by function and index. The second catalog answer holds an escape that is
        // not valid hex, which has to come through decoding unchanged, while "c%41," becomes
        // "cA,".
        bridge_.Answer("\"getSelectUuids\" \"0\"", "u0,");
        bridge_.Answer("\"getSelectUuids\" \"1\"", "u1,");
        bridge_.Answer("\"getCatalogList\" \"0\"", "c%41,");
        bridge_.Answer("\"getCatalogList\" \"1\"", "d%zz");
        // Drops the calls recorded while the view was attached, and any face answers left in the
        // shared state by an earlier test.
        bridge_.ClearRecord();
        ClearPageAnswers();
    }
    // Returns the page calls made by this browser since the record was last cleared, without their
    // prefix.
    std::vector<std::string> Calls() const {
        std::vector<std::string> lines;
        std::string record = bridge_.Record();
        for (size_t at = 0; at < record.size();) {
            const size_t end = record.find('\n', at);
            std::string line = record.substr(at, end - at);
            // The prefix is the number plus " call ", which is 6 characters. For board 3 the call
            // starts at position 7.
            if (line.rfind(board_ + " call ", 0) == 0) lines.push_back(line.substr(board_.size() + 6));
            // A last line without a line break ends the loop; substr above already cuts it at the
            // end of the record.
            at = end == std::string::npos ? record.size() : end + 1;
        }
        return lines;
    }
    std::string board_;
    std::vector<std::string> notified_;
    bool fillFace_ = false;
    bool shortSecond_ = false;
};

TEST_F(DetailPageCommands, ACatalogItemPullsTheSelectionAndTheDecodedCatalogList) {
    // The missing template is noticed before anything is pulled, as the empty call record below
    // shows.
    EXPECT_EQ(HandleViewCatalogItem(container_, Call({"viewCatalogItem", "contentid", "9", "uuid", "U", "cnt", "2"})), 0u)
        << "without a template";
    EXPECT_EQ(HandleViewCatalogItem(nullptr, Call({"viewCatalogItem", "contentid", "9", "uuid", "U", "cnt", "2",
                                                   "template", "T"})),
              0u);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(notified_.empty());
    // Without clcnt no catalog list is pulled, yet the list parameter is still sent, empty.
    EXPECT_EQ(HandleViewCatalogItem(container_, Call({"viewCatalogItem", "contentid", "9", "uuid", "U", "cnt", "2",
                                                      "template", "T"})),
              1u);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"\"getSelectUuids\" \"0\"", "\"getSelectUuids\" \"1\""}));
    EXPECT_EQ(notified_, std::vector<std::string>{"item uuid=U select=u0,u1, template=T list="});
    bridge_.ClearRecord();
    notified_.clear();
    // A count of 2.9 is cut to 2, so two selection calls and two list calls make four.
    EXPECT_EQ(HandleViewCatalogItem(container_, Call({"viewCatalogItem", "contentid", "9", "uuid", "U", "cnt", "2.9",
                                                      "template", "T", "clcnt", "2"})),
              1u);
    EXPECT_EQ(Calls().size(), 4u);
    EXPECT_EQ(notified_, std::vector<std::string>{"item uuid=U select=u0,u1, template=T list=cA,d%zz"});
}

TEST_F(DetailPageCommands, CountsAreWholeNumbersAndNonNumbersCountNothing) {
    struct Row {
        const char* count;
        size_t calls;
    };
    // The last row is a full-width digit three in UTF-8, which counts as 3. "1.9" is cut to 1, and
    // "x" reads as 0.
    for (const Row& r : std::vector<Row>{{"x", 0}, {"0", 0}, {"1.9", 1}, {"\xEF\xBC\x93", 3}}) {
        bridge_.ClearRecord();
        notified_.clear();
        EXPECT_EQ(HandleViewCatalog(container_, Call({"viewCatalog", "contentid", "1", "save", "S", "template", "T",
                                                      "cnt", r.count})),
                  1u);
        EXPECT_EQ(Calls().size(), r.calls) << r.count;
        // A count of nothing still sends the notification; it just carries an empty selection.
        ASSERT_EQ(notified_.size(), 1u);
    }
    bridge_.ClearRecord();
    notified_.clear();
    EXPECT_EQ(HandleViewCatalog(container_, Call({"viewCatalog", "contentid", "1", "save", "S", "template", "T", "cnt", "2"})), 1u);
    EXPECT_EQ(notified_, std::vector<std::string>{"catalog select=u0,u1, template=T save=S"});
}

TEST_F(DetailPageCommands, SavingAndUploadingPostTheListOnlyWithAView) {
    // A count of 0 makes no page call but still posts, with an empty list.
    EXPECT_EQ(HandleSaveMaterial(container_, Call({"saveMaterial", "clcnt", "0"})), 1u);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(HandleUploadSettingMaterial(container_, Call({"uploadSettingMaterial", "clcnt", "2"})), 1u);
    // Without a view the command still counts as handled and returns 1, but posts nothing: the
    // record below has no line for it.
    EXPECT_EQ(HandleSaveMaterial(nullptr, Call({"saveMaterial", "clcnt", "2"})), 1u);
    EXPECT_EQ(HandleSaveMaterial(container_, {}), 0u) << "no command name";
    EXPECT_EQ(notified_, (std::vector<std::string>{"save list=", "upload list=cA,d%zz"}));
}

TEST_F(DetailPageCommands, TheFaceDetailIsFilledFromTheAnswerOfItsOwnNotification) {
    // Nobody fills in a face here, so the page gets an empty title and no groups. The missing
    // uuids are sent as empty strings.
    EXPECT_EQ(HandleInitializeFaceDetail(container_, Call({"initializeFaceDetail"})), 1u);
    EXPECT_EQ(notified_, std::vector<std::string>{"face material= face="});
    EXPECT_EQ(Calls(), std::vector<std::string>{"\"setFaceTitle\" \"\""});
    bridge_.ClearRecord();
    notified_.clear();
    fillFace_ = true;
    EXPECT_EQ(HandleInitializeFaceDetail(container_, Call({"initializeFaceDetail", "materialUuid", "M", "uuid", "F"})), 1u);
    EXPECT_EQ(notified_, std::vector<std::string>{"face material=M face=F"});
    // The two value lists are paired by index, one setFaceGroup call per pair, after the title.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"\"setFaceTitle\" \"Title\"", "\"setFaceGroup\" \"g1\" \"v1\"",
                                                 "\"setFaceGroup\" \"g2\" \"v2\""}));
    // A shorter second list ends the calls.
    bridge_.ClearRecord();
    shortSecond_ = true;
    EXPECT_EQ(HandleInitializeFaceDetail(container_, Call({"initializeFaceDetail"})), 1u);
    // One call for the title and one for the single complete pair; "g2" has no second value and is
    // left out.
    EXPECT_EQ(Calls().size(), 2u);
    // A notification nobody answers gives the page no face of an earlier query.
    bridge_.ClearRecord();
    fillFace_ = false;
    shortSecond_ = false;
    // Set from outside, as if left by an earlier query. The handler has to clear the answers
    // before it notifies, or "Earlier" and its group would reach this page.
    SetFaceTitle(Z("Earlier"));
    SetFaceGroupFirstValues({std::make_shared<ZTString>(Z("g1"))});
    SetFaceGroupSecondValues({std::make_shared<ZTString>(Z("v1"))});
    EXPECT_EQ(HandleInitializeFaceDetail(container_, Call({"initializeFaceDetail", "materialUuid", "M", "uuid", "F"})), 1u);
    EXPECT_EQ(Calls(), std::vector<std::string>{"\"setFaceTitle\" \"\""});
    EXPECT_EQ(HandleInitializeFaceDetail(nullptr, Call({"initializeFaceDetail"})), 0u);
}

// Every command that pulls a list from the page, with the count it reads given.
struct PullingCommand {
    // Shown in failure traces, and also compared by text in one test to find the command that
    // pulls twice, so the two must change together.
    const char* name;
    uint32_t (*handler)(const std::shared_ptr<ZTView>&, const PageCallParameters&);
    std::vector<const char*> parameters;  // the count parameter's name last, its value appended
};

// The order matters: one test takes the entry at index 2 for the catalog selection and another
// takes the last entry for the download.
const std::vector<PullingCommand>& PullingCommands() {
    static const std::vector<PullingCommand> commands = {
        {"selection of a catalog item", &HandleViewCatalogItem,
         {"viewCatalogItem", "contentid", "9", "uuid", "U", "template", "T", "cnt"}},
        {"catalog list of a catalog item", &HandleViewCatalogItem,
         {"viewCatalogItem", "contentid", "9", "uuid", "U", "template", "T", "cnt", "1", "clcnt"}},
        {"selection of a catalog", &HandleViewCatalog, {"viewCatalog", "contentid", "1", "save", "S", "template", "T", "cnt"}},
        {"catalog list saved", &HandleSaveMaterial, {"saveMaterial", "clcnt"}},
        {"catalog list uploaded", &HandleUploadSettingMaterial, {"uploadSettingMaterial", "clcnt"}},
        {"items downloaded", &OnDownloadCatalogItem, {"downloadCatalogItem", "contentId", "9", "ptype", "m", "cnt"}},
    };
    return commands;
}

// Adds the refusal alert's text, watches the alert boxes and answers any index of the three page
// functions, so that lists of any length can be pulled.
class DetailPagePullLimits : public DetailPageCommands {
protected:
    void SetUp() override {
        DetailPageCommands::SetUp();
        auto strings = browsertest::TestHubStrings();
        // Gives the alert a known text, which the tests compare to be sure that it is this alert
        // that was shown.
        strings[kPagePullRefusedAlertId] = "alert-pull-refused";
        browsertest::InstallPackages({}, strings);
        alerts_.emplace();
        bridge_.Answer("getSelectUuids", "u,");
        bridge_.Answer("getCatalogList", "c,");
        bridge_.Answer("getDownloadUuids", "\"d\",");
    }
    void TearDown() override {
        // The alert watcher goes before the base fixture takes down what it was set up on.
        alerts_.reset();
        DetailPageCommands::TearDown();
    }
    // The command sent with the count; the page calls it made.
    size_t Send(const PullingCommand& command, const std::string& count) {
        bridge_.ClearRecord();
        std::vector<std::string> items(command.parameters.begin(), command.parameters.end());
        items.push_back(count);
        PageCallParameters list{std::make_shared<const ZTString>(kPageCommandNameKey)};
        for (const auto& item : items) list.push_back(std::make_shared<const ZTString>(Z(item.c_str())));
        // The handlers return 1 for a refused pull too, so a refusal shows in the notifications
        // and the alert, not in the result.
        EXPECT_EQ(command.handler(container_, list), 1u);
        return Calls().size();
    }
    // Scripts a single alert: its text is noted and its modal loop ended with 1, so the handler
    // can go on and return.
    void ExpectAlert(testkit::ScriptedModal& script) {
        script.Then([this](Legacy::SPlatformWindow* record) {
            alertTexts_.push_back(hubwebviewtest::AlertBoxes::Text(record));
            Legacy::EndModalLoop(record, 1);
        });
    }
    std::optional<hubwebviewtest::AlertBoxes> alerts_;
    std::vector<std::string> alertTexts_;
};

// The largest list a material gives (a content of 60,000 files, an item each) is pulled whole, also from a
// page that takes 2 ms a call, as a loaded machine's engine may.
TEST_F(DetailPagePullLimits, TheLargestListIsPulledWholeUntold) {
    constexpr size_t kLargestItems = 60000;
    // At 2 ms each, 60,000 calls come to 120 seconds, so the time budget must be longer than that.
    bridge_.SetCallMs(2);
    testkit::ScriptedModal script;
    for (const auto& command : PullingCommands()) {
        SCOPED_TRACE(command.name);
        notified_.clear();
        const size_t calls = Send(command, std::to_string(kLargestItems));
        // At least, not exactly: the catalog item's list command makes one selection call first,
        // 60,001 in all.
        EXPECT_GE(calls, kLargestItems);
        EXPECT_EQ(notified_.size(), 1u) << "the whole list was not handed on";
    }
    // No alert is scripted in this test. The front text is evaluated only if the check fails, when
    // there is at least one.
    EXPECT_TRUE(alertTexts_.empty()) << alertTexts_.front();
}

// A pull stopped by its count's cap or by its time is told, and the command acts on no part of the list: a
// part taken as the whole selects, saves or downloads less than the page shows.
TEST_F(DetailPagePullLimits, APullStoppedByALimitIsToldAndHandsNothingOn) {
    // The time case below gives each call a thousandth of the budget, so a pull of 2000 runs out
    // of time at about the thousandth call, well short of its end.
    const uint32_t budgetMs = uint32_t(std::chrono::milliseconds(kPagePullBudget).count());
    const struct {
        const char* name;
        std::string count;
        uint32_t callMs;
    } limits[] = {
        {"a count past the cap", std::to_string(uint64_t(kPagePullLimit) + 1), 0},
        {"a negative count", "-1", 0},
        {"calls past the time budget", "2000", budgetMs / 1000},
    };
    for (const auto& limit : limits)
        for (const auto& command : PullingCommands()) {
            SCOPED_TRACE(std::string(limit.name) + ", " + command.name);
            bridge_.SetCallMs(limit.callMs);
            // A new script for each command, so that one command's alert cannot stand in for
            // another's.
            testkit::ScriptedModal script;
            ExpectAlert(script);
            notified_.clear();
            alertTexts_.clear();
            const size_t calls = Send(command, limit.count);
            // The bound serves the time case, with room for the selection call that comes before a
            // list pull. The refused counts stay far below it.
            EXPECT_LE(calls, size_t(1002)) << "the pull went on past its limit";
            EXPECT_TRUE(notified_.empty()) << "a part of the list was handed on as the whole";
            // Exactly one alert: a refusal that is told twice fails as well.
            EXPECT_EQ(alertTexts_, std::vector<std::string>{"alert-pull-refused"});
        }
}

// A page that answers slowly and then stops answering part-way gives no whole list: the command acts on
// none of it (an empty download list asks for the whole content) and the user is told.
TEST_F(DetailPagePullLimits, APageThatStopsAnsweringPartWayHandsNothingOnAndIsTold) {
    // Out of a list of 10, the page stops either before its first answer or after the fifth.
    for (const int32_t answered : {0, 5}) {
        for (const auto& command : PullingCommands()) {
            SCOPED_TRACE(std::string(command.name) + ", answered " + std::to_string(answered));
            bridge_.SetCallMs(2);
            // The catalog item's list pull comes after its one-call selection pull.
            const bool second = std::string(command.name) == "catalog list of a catalog item";
            // The extra answer lets the selection pull finish, so the stop falls inside the list
            // pull: with 5 answered, the page answers 6 calls in all.
            bridge_.SetCallsAnswered(answered + (second ? 1 : 0));
            testkit::ScriptedModal script;
            ExpectAlert(script);
            notified_.clear();
            alertTexts_.clear();
            Send(command, "10");
            EXPECT_TRUE(notified_.empty()) << "a part of the list was handed on as the whole";
            EXPECT_EQ(alertTexts_, std::vector<std::string>{"alert-pull-refused"});
        }
    }
    bridge_.SetCallsAnswered(-1);
}

// A count past the cap is refused whatever its size: one past 32 or 64 bits does not wrap to a small count
// or read as none, nor does a negative one.
TEST_F(DetailPagePullLimits, CountsPastThirtyTwoBitsAreRefusedAndToldNotWrapped) {
    // Wrapped to 32 bits, 4294967296 would read as 0, while 4294967297 and -4294967295 would read
    // as 1. 18446744073709551617 is 1 past 64 bits, and -0.5 cut to a whole number is 0. Such
    // small counts would pass as valid, so the sign and size have to be judged before any
    // narrowing.
    for (const char* count : {"4294967296", "4294967297", "4294967296.5", "18446744073709551617", "1e30", "-4294967295",
                              "-0.5"})
        for (const auto& command : PullingCommands()) {
            // The download has a test of its own below, with its own counts.
            if (command.handler == &OnDownloadCatalogItem) continue;
            SCOPED_TRACE(std::string(count) + ", " + command.name);
            testkit::ScriptedModal script;
            ExpectAlert(script);
            notified_.clear();
            alertTexts_.clear();
            const size_t calls = Send(command, count);
            // The one call allowed is the catalog item's selection pull, which comes before the
            // refused list count is used.
            EXPECT_LE(calls, size_t(1)) << "the pull went on past its limit";
            EXPECT_TRUE(notified_.empty()) << "a part of the list was handed on as the whole";
            EXPECT_EQ(alertTexts_, std::vector<std::string>{"alert-pull-refused"});
        }
    // At the cap, and its fraction, the pull is whole.
    const PullingCommand& selection = PullingCommands()[2];
    // The second count, read as a double, rounds up to 100001 and would be refused. It has to be
    // cut to 100000, so the fraction must be dropped before any such rounding.
    for (const char* count : {"100000", "100000.99999999999999999999"}) {
        SCOPED_TRACE(count);
        notified_.clear();
        EXPECT_EQ(Send(selection, count), size_t(kPagePullLimit));
        EXPECT_EQ(notified_.size(), 1u);
    }
}

// A download's negative count, or one past 64 bits, is refused and told: read as none it would hand on an
// empty list, which asks for the whole content instead of the items chosen.
TEST_F(DetailPagePullLimits, ADownloadsNegativeOrHugeCountIsRefusedAndToldNotReadAsNone) {
    const PullingCommand& download = PullingCommands().back();
    // Stops the test if another command is added at the end of the table, since the checks below
    // hold for the download.
    ASSERT_EQ(download.handler, &OnDownloadCatalogItem);
    // -9223372036854775808 is the lowest 64-bit value, whose sign cannot be flipped within 64
    // bits, and -0.5 would turn into 0 if it were cut first.
    for (const char* count : {"-1", "-0.5", "-9223372036854775808", "18446744073709551617", "1e30"}) {
        SCOPED_TRACE(count);
        testkit::ScriptedModal script;
        ExpectAlert(script);
        notified_.clear();
        alertTexts_.clear();
        // The count is judged before the first page call, so a refused download asks the page for
        // nothing.
        EXPECT_EQ(Send(download, count), 0u);
        EXPECT_TRUE(notified_.empty()) << "an empty list was handed on as the items chosen";
        EXPECT_EQ(alertTexts_, std::vector<std::string>{"alert-pull-refused"});
    }
}

} // namespace detailpagetest
