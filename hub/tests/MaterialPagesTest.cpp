// The local material pages through the scriptable bridge: what each page is sent before and after it
// reports ready, the replay of its cached values in the page's order, the decoding of its answers, the
// commands it sends as notifications of its host view, and the detail page's file choices and the
// location page's folder checks with scripted dialogs and alerts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTJSONValue.h"
#include "framework/graphics/ZTIconKindTable.h"
#include "framework/platform/PlatformWindowWin.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/ui/window/ZTWindowRegistry.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/materials/RDGrowthDetailPage.h"
#include "hub/materials/RDMaterialDetailPage.h"
#include "hub/materials/RDMaterialIndexPage.h"
#include "hub/materials/RDMaterialLocationPage.h"
#include "hub/materials/RDMaterialPageCommands.h"
#include "hub/materials/RDMaterialUploadSettingPage.h"
#include "hub/tests/BrowserTestKit.h"
#include "testkit/PythonOracle.h"
#include "testkit/ScriptedModal.h"
#include "win32compat/testing/TestDialogs.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace materialpagestest {

using browsertest::U;
using browsertest::Z;
namespace td = w32c::testdialogs;

// Parses a table written in the test as a JSON literal. A parse failure is reported with the text
// but does not stop the test, so the value may then be incomplete and the comparisons after it
// fail too.
ZTJSONValue Json(std::string_view text) {
    auto stream = std::make_shared<ZTDataStream>();
    stream->Write(text.data(), int32_t(text.size()));
    ZTJSONValue value;
    EXPECT_TRUE(ReadJSON(value, stream)) << text;
    return value;
}


std::string CallLine(const ZTJSONArray& call) {
    std::string line;
    for (int32_t i = 0; i < call.GetCount(); ++i) {
        if (i) line += ' ';
        line += browsertest::BridgeQuoted(U(call.GetValue(i).GetString()));
    }
    // The record keeps a blank after the function name even when no argument follows, so
    // ["initializeComplete"] must become the quoted name plus one blank. Without this line no call
    // without arguments would compare equal.
    if (call.GetCount() == 1) line += ' ';
    return line;
}

// One table can hold several expected lists; the key picks one. The order of the rows is kept
// because the tests compare whole vectors, which makes the order of the replay part of what is
// checked.
std::vector<std::string> ExpectedCalls(const ZTJSONValue& table, const char* key) {
    std::vector<std::string> lines;
    const ZTJSONArray calls = table.GetObject().GetValue(ZTString(key)).GetArray();
    for (int32_t i = 0; i < calls.GetCount(); ++i) lines.push_back(CallLine(calls.GetValue(i).GetArray()));
    return lines;
}

// Builds a list of separately owned strings in the form the setters take: one column of a material
// group, where index i across the four columns makes row i, or the software types of the upload
// page. An empty text is a real entry, unlike a null column.
ZTConstStringListPtr Column(std::initializer_list<const char*> texts) {
    auto list = std::make_shared<std::vector<std::shared_ptr<const ZTString>>>();
    for (const char* text : texts) list->push_back(std::make_shared<const ZTString>(Z(text)));
    return list;
}

// Ties the names used in the command table to the identifiers themselves. The map holds pointers,
// so the number is read with Get() when an event arrives and not when the map is built. A name
// written in a test's table has to match a key here letter for letter.
const std::map<std::string, const ZTIdentifier*>& NotificationNames() {
    static const std::map<std::string, const ZTIdentifier*> names = {
        {"DetailMaterial", &NotifyMaterialDetailDetailMaterial},
        {"DetailGoGulvane", &NotifyMaterialDetailGoGulvaneBtn},
        {"DetailGoOstrane", &NotifyMaterialDetailGoOstraneBtn},
        {"UpdateTagList", &NotifyUpdateTagList},
        {"DetailGoEdit", &NotifyMaterialDetailGoEdit},
        {"GetUpdate", &NotifyGetUpdate},
        {"GoDetailGrowth", &NotifyGoDetailGrowth},
        {"ConfirmEditNonSave", &NotifyConfirmEditNonSave},
        {"GrowthDetailMaterial", &NotifyGrowthDetailMaterial},
        {"GrowthGoGulvane", &NotifyGrowthGoGulvaneBtn},
        {"UploadGrowth", &NotifyUploadGrowth},
        {"BackMaterial", &NotifyBackMaterial},
        {"GoMaterialDetail", &NotifyGoMaterialDetail},
        {"IndexGoEdit", &NotifyMaterialIndexGoEdit},
        {"IndexGoGulvane", &NotifyMaterialIndexGoGulvaneBtn},
        {"IndexGoOstrane", &NotifyMaterialIndexGoOstraneBtn},
        {"IndexSyncCloudData", &NotifyMaterialIndexSyncCloudData},
        {"IndexGoCloudDownloadUser", &NotifyMaterialIndexGoCloudDownloadUser},
        {"ChangeCommonLocation", &NotifyChangeCommonLocation},
        {"UploadMaterial", &NotifyUploadMaterial},
        {"UpdateMaterial", &NotifyUpdateMaterial},
        {"UploadSettingBack", &NotifyUploadSettingBack},
    };
    return names;
}

// The hub strings the pages show: titles, filters, the folder name looked for and the alerts' texts,
// each alert told apart by its text.
std::map<uint32_t, std::string> PageStrings() {
    // The numbers set below are added to the kit's strings or replace its entry under the same
    // number, so the texts of this file win.
    auto strings = browsertest::TestHubStrings();
    strings[0x1f0001] = "Choose an image";
    strings[0x1f0002] = "Images|*.png;*.jpg";
    strings[0x1f0003] = "Thumbnails|*.png";
    strings[0x1f0004] = "Choose an archive";
    strings[0x1f0005] = "Archives|*.tar";
    strings[0x1f0009] = "alert-size";
    strings[0x1f000a] = "alert-unreadable";
    strings[0x1600c7] = "Choose the location";
    strings[0x10085] = "QuilData";
    strings[0x1600bb] = "alert-in-use";
    strings[0x1600bc] = "alert-not-fixed";
    return strings;
}

// Walks the view tree depth first, a view before its children, and appends each static text with
// nothing in between. The tests compare the result with the alert's text as a whole, so a second
// static text in the alert window would show up as a mismatch.
void CollectTexts(const std::shared_ptr<ZTView>& view, std::string& out) {
    if (!view) return;
    if (auto text = std::dynamic_pointer_cast<ZTStaticText>(view)) out += U(text->GetText());
    ZTViewList children;
    view->GetSubviews(children);
    for (const auto& child : children) CollectTexts(child, out);
}

// Fixture for one web view container that takes the role of whichever page a test registers on it.
// Calls to the page are read from the bridge's record, notifications of the host view are gathered
// in notified_, and the texts of answered alerts in alerts_.
class MaterialPages : public browsertest::WebViewTest {
protected:
    void SetUp() override {
        WebViewTest::SetUp();
        browsertest::InstallPackages({}, PageStrings());
        // The test's framework package holds no pictures: the table stays empty and alerts show no icon.
        try {
            CreateIconKindTable();
        } catch (const ZTException&) {
        }
        container_ = Attached();
        // The bridge numbers its browsers and starts each record line with that number. It is kept
        // as text because it is mostly used as a prefix; PageSends turns it back into an integer.
        board_ = std::to_string(BoardOf(BrowserOf(container_)));
        // Listens as the owner of the host view would. Events of other kinds return 0 and are not
        // recorded; a control notification returns 1, and its sender is looked up by number in the
        // name table. An identifier that is not in the table leaves notified_ unchanged.
        container_->GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
            if (e.GetKind() != ControlNotificationEvent) return 0;
            const uint64_t sender = GetSenderId(e);
            for (const auto& [name, id] : NotificationNames())
                if (sender == id->Get()) notified_.push_back(name);
            return 1;
        });
        drive_ = testkit::CurrentPrefix() + "/drive_c";
        // Attaching the container may already have left lines in the record; they are dropped so
        // that a test's first TakeCalls shows only what the test caused.
        bridge_.ClearRecord();
    }
    // Takes down what this class set up before the base class removes the web view environment
    // underneath it. The dialog script is reset here so that a choice left over from one test
    // cannot answer a dialog of the next.
    void TearDown() override {
        td::Reset();
        DestroyIconKindTable();
        WebViewTest::TearDown();
    }

    // Picks this browser's page calls out of the record and strips the prefix. With board_ "3" the
    // prefix is "3 call ", 7 characters, which is board_.size() + 6. The match is anchored at the
    // start of the line, so browser 13 is not taken for browser 3.
    std::vector<std::string> Calls() const {
        std::vector<std::string> lines;
        std::string record = bridge_.Record();
        for (size_t at = 0; at < record.size();) {
            const size_t end = record.find('\n', at);
            // On a last line without a newline, end is npos; the count end - at is then larger
            // than what remains and substr stops at the end of the record. The step below sets at
            // to the record's size in that case, which ends the loop.
            std::string line = record.substr(at, end - at);
            if (line.rfind(board_ + " call ", 0) == 0) lines.push_back(line.substr(board_.size() + 6));
            at = end == std::string::npos ? record.size() : end + 1;
        }
        return lines;
    }
    // Reads the calls and empties the record, so each assertion sees only what happened since the
    // one before. The clearing also drops lines of other kinds and of other browsers.
    std::vector<std::string> TakeCalls() {
        auto calls = Calls();
        bridge_.ClearRecord();
        return calls;
    }
    // The page calls the native side as a loaded local page does.
    void PageSends(const std::string& path, const char* page = "material_detail.html") {
        // A page talks to the native side by navigating to a callzel address. The expected answer
        // is "cancel" for known and unknown commands alike, since a navigation that went ahead
        // would replace the page. The page argument supplies the address the command comes from.
        EXPECT_EQ(bridge_.Notify(std::stoi(board_), "willNavigate callzel://" + path, PageUrl(page).c_str()), "cancel")
            << path;
    }
    // A folder or file under drive C, and its Windows path.
    ZTString MakeFolder(const std::string& relative) {
        std::string path = drive_;
        size_t at = 0;
        // Creates the folders level by level, since mkdir makes only one. For "m/x" the first pass
        // finds the slash at 1 and makes "m"; the second finds none, takes the whole text and
        // makes "m/x", and npos ends the loop. The result of mkdir is ignored, so naming an
        // existing folder just returns its Windows path.
        while (at != std::string::npos) {
            at = relative.find('/', at + 1);
            path = drive_ + "/" + relative.substr(0, at);
            mkdir(path.c_str(), 0700);
        }
        return browsertest::WinPath(path);
    }
    ZTString MakeFile(const std::string& relative, const std::string& bytes) {
        browsertest::WriteText(drive_ + "/" + relative, bytes);
        return browsertest::WinPath(drive_ + "/" + relative);
    }
    // Answers every alert that opens with OK and records its text.
    void AnswerAlerts(testkit::ScriptedModal& modal, int count) {
        // Queues one answer per expected alert, so count has to match the alerts the step will
        // open. The queued function captures the fixture and fills alerts_ in the order in which
        // the alerts appear.
        for (int i = 0; i < count; ++i)
            modal.Then([this](Legacy::SPlatformWindow* record) {
                // The modal script hands over only the platform record, so the framework window is
                // found by comparing records in the registry. If none matches, no text is stored
                // but the loop below still ends, and the test fails on alerts_ instead of hanging.
                for (const auto& window : ZTWindowRegistry::Get()->GetAllWindows())
                    if (window->GetPlatformWindow() == record) {
                        std::string text;
                        CollectTexts(window->GetContentView(), text);
                        alerts_.push_back(text);
                    }
                // The loop is ended only after the texts have been read, while the window and its
                // views still exist.
                Legacy::EndModalLoop(record, 1);
            });
    }

    std::string board_, drive_;
    std::vector<std::string> notified_, alerts_;
};

// ---- the material detail page ----

TEST_F(MaterialPages, ADetailPageFilledBeforeLoadIsReplayedInOrderOnItsInitialiseCommand) {
    // The folder and the thumbnail really exist on drive C, because a thumbnail path whose file is
    // absent is cached but not sent to the page.
    const ZTString folder = MakeFolder("m/x");
    const ZTString thumbnail = MakeFile("t.png", "png");
    // Registration has to come before the setters: it empties the cache, so values set earlier
    // would be lost.
    RegisterMaterialDetailPage(container_);
    SetMaterialDetailTitle(container_, Z("T i"));
    SetMaterialDetailContentId(container_, Z("c1"));
    SetMaterialDetailMaterialPath(container_, folder);
    SetMaterialDetailMaterialType(container_, Z("illust"));
    SetMaterialDetailThumbnailPath(container_, thumbnail);
    // No such file exists, so the expected replay has no setMovieThumbnailPath. Plain texts behave
    // differently: the local title and the lead were never set and are still sent as empty
    // strings.
    SetMaterialDetailMovieThumbnailPath(container_, Z("C:\\missing.mp4.png"));
    SetMaterialDetailDescription(container_, Z("<p>d</p>"));
    SetMaterialDetailTempSavedIcon(container_, true);
    // The licensed mode is switched on together with make_catalog but is missing from the expected
    // replay, since make_catalog wins over it. The modes mine and go_ostrane do not compete with
    // it and get calls of their own.
    SetMaterialDetailModeLicensed(container_, true);
    SetMaterialDetailModeMakeCatalog(container_, true);
    SetMaterialDetailModeMine(container_, true);
    SetMaterialDetailModeGoOstrane(container_, true);
    SetMaterialDetailVersion(container_, Z("1"), Z("2"));
    // Four columns of two rows become two setMaterialGroup calls, one per row: a, b, the third
    // cell, d, and then e, f, g, h. The markup in the third cell shows the escaping, as "<i>&"
    // leaves as "&lt;i&gt;&amp;".
    SetMaterialDetailMaterialGroup(container_, {Column({"a", "e"}), Column({"b", "f"}), Column({"<i>&", "g"}),
                                                Column({"d", "h"})});
    SetMaterialDetailMaterialNumber(container_, -7);
    // The tag "a" is added twice but replayed once. The cached list holds no duplicates and keeps
    // the order of the first additions.
    AddMaterialDetailTag(container_, Z("a"));
    AddMaterialDetailTag(container_, Z("b"));
    AddMaterialDetailTag(container_, Z("a"));
    SetMaterialDetailGrowth(container_, true);
    EXPECT_TRUE(Calls().empty()) << "a page that is not ready hears nothing";
    EXPECT_EQ(IsMaterialDetailPageReady(container_), 0u);

    // This command does two things: it replays the cache, ending with initializeComplete, and it
    // marks the page as ready, which the checks below read as a change from 0 to 1.
    PageSends("initializeMaterialDetail");
    // The two address forms differ: a folder gets three slashes and a closing slash, a file gets
    // two slashes before the drive letter. Numbers and switches travel as text, so -7 is "-7" and
    // the uploaded icon, which was never set, is "0".
    const ZTJSONValue expected = Json(R"({"detail": [
        ["setMaterialPath", "file:///C:/m/x/"], ["setContentId", "c1"], ["setTitle", "T i"], ["setLocalTitle", ""],
        ["setCreatedTool", ""], ["setMaterialType", "illust"], ["setThumbnailPath", "file://C:/t.png"],
        ["setLead", ""], ["setDescription", "<p>d</p>"], ["setTempSavedIcon", "1"], ["setUploadedIcon", "0"],
        ["setGrowthId", ""], ["setMode", "make_catalog"], ["setMode", "go_ostrane"], ["setMode", "mine"],
        ["setUpdateHistory", ""], ["setVersion", "1", "2"], ["setMaterialGroup", "a", "b", "&lt;i&gt;&amp;", "d"],
        ["setMaterialGroup", "e", "f", "g", "h"], ["setMaterialNumber", "-7"], ["addTag", "a"], ["addTag", "b"],
        ["setGrowth", "1"], ["initializeComplete"]]})");
    EXPECT_EQ(TakeCalls(), ExpectedCalls(expected, "detail"));
    EXPECT_EQ(IsMaterialDetailPageReady(container_), 1u);
    // The cache keeps what was replayed; the group rows sent while ready are not cached again.
    ZTString path;
    GetStoredMaterialDetailMaterialPath(container_, path);
    EXPECT_EQ(U(path), U(folder));
    PageGroupColumns group;
    GetStoredMaterialDetailMaterialGroup(container_, group);
    ASSERT_TRUE(group[2]);
    EXPECT_EQ(group[2]->size(), 2u);
    // The cache holds the raw text and escaping happens only on the way to the page, so a later
    // replay does not escape the same cell twice.
    EXPECT_EQ(U(*(*group[2])[0]), "<i>&");
}

TEST_F(MaterialPages, DetailSettersReachOnlyAReadyPageAndTheCacheAlwaysHoldsTheValue) {
    RegisterMaterialDetailPage(container_);
    // The page's answer is prepared before the page is ready. The first read must still return
    // "cached", which proves that the page was not asked; the same read returns "from page" once
    // the ready flag is set.
    bridge_.Answer("getTitle", "from page");
    ZTString text;
    SetMaterialDetailTitle(container_, Z("cached"));
    GetMaterialDetailTitle(container_, text);
    EXPECT_EQ(U(text), "cached");
    EXPECT_TRUE(TakeCalls().empty()) << "a page-first read of a page not ready asks nothing";
    // The flag is set directly instead of through the initialise command, so no replay mixes with
    // the calls under test.
    SetMaterialDetailPageReady(container_, 1);
    GetMaterialDetailTitle(container_, text);
    EXPECT_EQ(U(text), "from page");
    // A table of setters on the ready page: what the page receives, and what the cache reads afterwards.
    struct Row {
        // A row runs its setter, compares the calls the page received and then reads the value
        // back as text. The rows share one container and are not reset in between, so a new row
        // has to allow for what the earlier ones left in the cache.
        std::function<void()> set;
        std::vector<std::string> calls;
        std::function<std::string()> cached;
    };
    // What the rows pin down: the bridge puts a backslash before a blank, a quote and a backslash;
    // growth off is sent as an empty text but the saved icon off as "0"; switching a mode off
    // changes only the cache; a thumbnail that does not exist is stored but not sent; a group with
    // a null column sends nothing.
    const std::vector<Row> rows = {
        {[&] { SetMaterialDetailTitle(container_, Z("a b\"c\\d")); }, {"\"setTitle\" \"a\\ b\\\"c\\\\d\""},
         [&] { return U(GetPageText(container_, ParamMaterialDetailTitle)); }},
        {[&] { SetMaterialDetailGrowth(container_, false); }, {"\"setGrowth\" \"\""},
         [&] { return std::to_string(GetPageUInt(container_, ParamMaterialDetailGrowth)); }},
        {[&] { SetMaterialDetailTempSavedIcon(container_, false); }, {"\"setTempSavedIcon\" \"0\""},
         [&] { return std::to_string(GetStoredMaterialDetailTempSavedIcon(container_)); }},
        {[&] { SetMaterialDetailModeGrowth(container_, true); }, {"\"setMode\" \"growth\""},
         [&] { return std::to_string(GetStoredMaterialDetailModeGrowth(container_)); }},
        {[&] { SetMaterialDetailModeGrowth(container_, false); }, {},
         [&] { return std::to_string(GetStoredMaterialDetailModeGrowth(container_)); }},
        {[&] { SetMaterialDetailThumbnailPath(container_, Z("C:\\nothing.png")); }, {},
         [&] { ZTString t; GetStoredMaterialDetailThumbnailPath(container_, t); return U(t); }},
        {[&] { SetMaterialDetailMaterialGroup(container_, {Column({"1", "2", "3"}), Column({"", "", ""}),
                                                           Column({"x", "y", "z"}), Column({"", "", ""})}); },
         {"\"setMaterialGroup\" \"1\" \"\" \"x\" \"\"", "\"setMaterialGroup\" \"2\" \"\" \"y\" \"\"",
          "\"setMaterialGroup\" \"3\" \"\" \"z\" \"\""},
         [&] { PageGroupColumns g; GetStoredMaterialDetailMaterialGroup(container_, g); return std::to_string(g[0]->size()); }},
        {[&] { SetMaterialDetailMaterialGroup(container_, {Column({"1"}), nullptr, Column({"x"}), Column({""})}); }, {},
         [&] { return std::string("-"); }},
        {[&] { AddMaterialDetailTag(container_, Z("Tag")); AddMaterialDetailTag(container_, Z("tag"));
               // A ready page receives all three additions, repeats included. The cached list ends
               // with two entries: "Tag" and "tag" differ by case and both count, while the second
               // "Tag" is not stored again.
               AddMaterialDetailTag(container_, Z("Tag")); },
         {"\"addTag\" \"Tag\"", "\"addTag\" \"tag\"", "\"addTag\" \"Tag\""},
         [&] { ZTStringListPtr l; GetPageList(container_, ParamMaterialDetailTagList, l); return std::to_string(l->size()); }},
    };
    // The values read back, by row index. Row 6 is "0" because group rows sent to a ready page do
    // not enter the cache, and the "-" of row 7 only repeats its stand-alone text, as that row
    // checks nothing but the absence of calls.
    const std::vector<std::string> cached = {"a b\"c\\d", "0", "0", "1", "0", "C:\\nothing.png", "0", "-", "2"};
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        // Clearing at the start of the pass removes anything the previous row's read-back may have
        // recorded. For the same reason the calls are taken before cached() runs.
        bridge_.ClearRecord();
        rows[i].set();
        EXPECT_EQ(TakeCalls(), rows[i].calls);
        EXPECT_EQ(rows[i].cached(), cached[i]);
    }
}

TEST_F(MaterialPages, ModesExcludeEachOtherInTheReplayAndANewRegistrationEmptiesTheCache) {
    // The three modes are ranked: make_catalog first, then 3d_data, then licensed, and at most one
    // of them is replayed. In the second case the data and licensed switches are both on and only
    // "3d_data" is sent; with all three off there is no setMode call.
    const struct {
        bool makeCatalog, data3d, licensed;
        std::vector<std::string> modes;
    } cases[] = {
        {true, true, true, {"\"setMode\" \"make_catalog\""}},
        {false, true, true, {"\"setMode\" \"3d_data\""}},
        {true, false, true, {"\"setMode\" \"make_catalog\""}},
        {false, false, true, {"\"setMode\" \"licensed\""}},
        {false, false, false, {}},
    };
    for (const auto& c : cases) {
        // All cases use the same container. The first pass leaves make_catalog switched on, so the
        // check after the second registration would read 1 if the registration did not empty the
        // cache.
        RegisterMaterialDetailPage(container_);
        EXPECT_EQ(GetStoredMaterialDetailModeMakeCatalog(container_), 0u) << "registration empties the cache";
        SetMaterialDetailModeMakeCatalog(container_, c.makeCatalog);
        SetMaterialDetailMode3dData(container_, c.data3d);
        SetMaterialDetailModeLicensed(container_, c.licensed);
        bridge_.ClearRecord();
        PageSends("initializeMaterialDetail");
        // The replay sends its other values too; only the setMode lines are kept, so this test
        // does not depend on the rest of the list.
        std::vector<std::string> modes;
        for (const auto& call : TakeCalls())
            if (call.rfind("\"setMode\"", 0) == 0) modes.push_back(call);
        EXPECT_EQ(modes, c.modes) << c.makeCatalog << c.data3d << c.licensed;
    }
    // After a registration every value reads empty and nothing is ready.
    SetMaterialDetailTitle(container_, Z("x"));
    SetMaterialDetailMaterialNumber(container_, 5);
    RegisterMaterialDetailPage(container_);
    EXPECT_EQ(IsMaterialDetailPageReady(container_), 0u);
    ZTString title;
    // This getter asks the page first when the page is ready. After the registration it is not, so
    // the empty title comes from the cache and shows that "x" is gone.
    GetMaterialDetailTitle(container_, title);
    EXPECT_EQ(U(title), "");
    EXPECT_EQ(GetStoredMaterialDetailMaterialNumber(container_), 0);
    PageGroupColumns group;
    GetStoredMaterialDetailMaterialGroup(container_, group);
    // An emptied group reads back as columns that exist and hold no rows, not as null columns. The
    // pointer is tested first because the emptiness check dereferences it.
    EXPECT_TRUE(group[0] && group[0]->empty());
    // The first letter's case counts: nothing is replayed.
    bridge_.ClearRecord();
    // PageSends still expects "cancel" here: an unknown command is stopped like a known one, it
    // just has no effect.
    PageSends("InitializeMaterialDetail");
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(IsMaterialDetailPageReady(container_), 0u);
}

TEST_F(MaterialPages, ASecondInitialiseOnAReadyPageSendsBackWhatThePageAnswered) {
    RegisterMaterialDetailPage(container_);
    SetMaterialDetailTitle(container_, Z("cached"));
    // The first initialise replays "cached" and makes the page ready. From then on the title
    // getter goes to the page, so the second initialise reads "edited" and sends that back; the
    // user's edit survives and is not overwritten by the older cached title.
    PageSends("initializeMaterialDetail");
    bridge_.Answer("getTitle", "edited");
    bridge_.ClearRecord();
    PageSends("initializeMaterialDetail");
    const auto calls = TakeCalls();
    // Only the two calls that matter are searched for, not the whole list. The getter's line ends
    // with a blank because the call has no arguments.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "\"getTitle\" "), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "\"setTitle\" \"edited\""), calls.end());
}

TEST_F(MaterialPages, RepliesAreDecodedAsTheirFormsSay) {
    // The tag lists against Python's csv reader, all cases in one call.
    const std::vector<std::string> replies = {"a,\"b,c\",\"d\"\"e\"", "", "a", ",", " x , y", "\"a\"b", "\"x,\"\"y\"\"\""};
    // Python reads one reply per line and prints its fields joined by the control character 0x1f,
    // which occurs in no reply, so a comma inside a field cannot be taken for a separator. The
    // first reply becomes three fields: a, then b,c, then d"e. A blank line gives an empty row,
    // printed as an empty line to keep the pairing by index.
    const std::string oracle = R"(import csv, sys
for line in sys.stdin:
    row = next(csv.reader([line.rstrip('\n')]), [])
    print('\x1f'.join(row) if row else '')
)";
    const auto expected = testkit::RunPython(oracle, replies);
    // Stops the test if the script failed or printed too little, since the loop indexes both lists
    // with the same i.
    ASSERT_EQ(expected.size(), replies.size());
    RegisterMaterialDetailPage(container_);
    SetMaterialDetailPageReady(container_, 1);
    for (size_t i = 0; i < replies.size(); ++i) {
        bridge_.Answer("getTagList", replies[i]);
        ZTStringList tags;
        GetMaterialDetailTagList(container_, tags);
        std::string joined;
        for (size_t t = 0; t < tags.size(); ++t) joined += (t ? "\x1f" : "") + U(*tags[t]);
        EXPECT_EQ(joined, expected[i]) << replies[i];
        // The joined text alone cannot tell no tag from one empty tag, so the count is checked as
        // well. An empty reply gives one empty tag; otherwise the count is the separators plus
        // one, so "," with one separator gives two empty tags.
        EXPECT_EQ(tags.size(), replies[i].empty() ? 1u : size_t(std::count(expected[i].begin(), expected[i].end(), '\x1f') + 1));
    }
    // Booleans: a decimal number not 0.
    for (const auto& [reply, value] : std::vector<std::pair<std::string, bool>>{
             {"true", false}, {"", false}, {"0", false}, {"1", true}, {"12", true}, {"x", false}}) {
        bridge_.Answer("getGrowth", reply);
        EXPECT_EQ(GetMaterialDetailGrowth(container_), value) << reply;
    }
    // Before ready: the description file list is left as it was, the tags come from the cache.
    RegisterMaterialDetailPage(container_);
    // The list starts with a marker entry, so a getter that clears or replaces it without having
    // anything to deliver is noticed. The same list is then passed to the tag getter.
    ZTStringList files{std::make_shared<ZTString>(Z("keep"))};
    GetMaterialDetailDescriptionFileList(container_, files);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(U(*files[0]), "keep");
    GetMaterialDetailTagList(container_, files);
    EXPECT_EQ(files.size(), 1u) << "no cached tags: the list is left alone";
}

TEST_F(MaterialPages, EachPageCommandSendsItsIdAndAChangedFirstLetterSendsNothing) {
    // Page, command and the name of the expected notification. Two commands may share one, as
    // closeMaterial and detailMaterial do, and an empty name means that the command is expected to
    // record none.
    const ZTJSONValue table = Json(R"({
        "material_detail.html": {"closeMaterial": "DetailMaterial", "detailMaterial": "DetailMaterial",
            "goGulvaneBtn": "DetailGoGulvane", "goOstraneBtn": "DetailGoOstrane", "updateTagList": "UpdateTagList",
            "goEdit": "DetailGoEdit", "getUpdate": "GetUpdate", "goDetailGrowth": "GoDetailGrowth",
            "confirmEditNonSave": "ConfirmEditNonSave", "insert_image_path": ""},
        "material_growth.html": {"close": "GrowthDetailMaterial", "detailMaterial": "GrowthDetailMaterial",
            "goGulvaneBtn": "GrowthGoGulvane", "uploadGrowth": "UploadGrowth"},
        "material_index.html": {"backMaterial": "BackMaterial", "goMaterialDetail": "GoMaterialDetail",
            "goEdit": "IndexGoEdit", "goGulvaneBtn": "IndexGoGulvane", "goOstraneBtn": "IndexGoOstrane",
            "getCloudData": "IndexSyncCloudData", "syncCloudData": "IndexSyncCloudData",
            "goCloudDownloadUser": "IndexGoCloudDownloadUser"},
        "common_setting.html": {"changeCommonLocation": "ChangeCommonLocation"},
        "upload_setting.html": {"uploadMaterial": "UploadMaterial", "updateMaterial": "UpdateMaterial",
            "back": "UploadSettingBack"}})");
    // Each page key of the table needs an entry here, because at() throws for a key it does not
    // find. Each registration puts its page's commands to work on the shared container.
    const std::map<std::string, std::function<void()>> registrations = {
        {"material_detail.html", [&] { RegisterMaterialDetailPage(container_); }},
        {"material_growth.html", [&] { RegisterGrowthDetailPage(container_); }},
        {"material_index.html", [&] { RegisterMaterialIndexPage(container_); }},
        {"common_setting.html", [&] { RegisterMaterialLocationPage(container_); }},
        {"upload_setting.html", [&] { RegisterMaterialUploadSettingPage(container_); }},
    };
    const ZTJSONObject pages = table.GetObject();
    for (const ZTString& pageKey : pages.GetKeys()) {
        const std::string page = U(pageKey);
        registrations.at(page)();
        const ZTJSONObject commands = pages.GetValue(pageKey).GetObject();
        for (const ZTString& commandKey : commands.GetKeys()) {
            const std::string command = U(commandKey), id = U(commands.GetValue(commandKey).GetString());
            notified_.clear();
            PageSends(command, page.c_str());
            // The whole vector is compared, so a command that sent its notification twice, or a
            // second one besides it, fails as well.
            EXPECT_EQ(notified_, id.empty() ? std::vector<std::string>{} : std::vector<std::string>{id})
                << page << " " << command;
            std::string changed = command;
            // Only the first letter changes, for example goEdit becomes GoEdit. Command names are
            // matched with their case, so the changed name must not reach any handler that
            // notifies.
            changed[0] = char(std::toupper(changed[0]));
            notified_.clear();
            PageSends(changed, page.c_str());
            EXPECT_TRUE(notified_.empty()) << page << " " << changed;
        }
    }
    // The record was not cleared inside the loops, so this single check covers the commands of all
    // five pages.
    EXPECT_TRUE(TakeCalls().empty()) << "no command answers the page";
}

// ---- the growth detail page ----

TEST_F(MaterialPages, TheGrowthPageReplaysItsOwnFormsAndOrder) {
    const ZTString thumbnail = MakeFile("g.png", "png");
    RegisterGrowthDetailPage(container_);
    // The setters run in an order that differs from the expected replay. The list below therefore
    // shows that the page's own order decides, not the order in which the values were set.
    SetGrowthDetailContentId(container_, Z("g1"));
    SetGrowthDetailCreatedTool(container_, Z("tool"));
    SetGrowthDetailMaterialType(container_, Z("3dmodel"));
    SetGrowthDetailMode3dData(container_, true);
    SetGrowthDetailModeGoGulvane(container_, false);
    SetGrowthDetailGrowth(container_, false);
    SetGrowthDetailThumbnailPath(container_, thumbnail);
    SetGrowthDetailTitle(container_, Z("Title"));
    SetGrowthDetailGrowthMessage(container_, Z("grow"));
    SetGrowthDetailMaterialGroup(container_, {Column({"a"}), Column({"b"}), Column({"<c>"}), Column({"d"})});
    // A parent whose first value is empty is left out of the replay, even though the second one is
    // set. Further down, with both given on a ready page, the call is made.
    SetGrowthDetailParentMaterial(container_, Z(""), Z("second only"));
    EXPECT_TRUE(TakeCalls().empty());
    PageSends("initializeGrowthDetail", "material_growth.html");
    // The forms differ from the detail page: the third group cell goes out as "<c>" without
    // escaping, growth off is the word "false", and the message is delivered by calling
    // getGrowthMessage with an argument. The go_gulvane mode was set to false and is not sent.
    const ZTJSONValue expected = Json(R"({"growth": [
        ["setContentId", "g1"], ["setTitle", "Title"], ["setMaterialType", "3dmodel"], ["setCreatedTool", "tool"],
        ["setThumbnailPath", "file://C:/g.png"], ["getGrowthMessage", "grow"], ["setMode", "3d_data"],
        ["setMaterialGroup", "a", "b", "<c>", "d"], ["setGrowth", "false"], ["initializeComplete"]]})");
    EXPECT_EQ(TakeCalls(), ExpectedCalls(expected, "growth"));
    // Ready: "true" is no decimal number; the switch goes as "true"/"false"; rows are not cached.
    bridge_.Answer("getGrowth", "true");
    EXPECT_FALSE(GetGrowthDetailGrowth(container_));
    bridge_.Answer("getGrowth", "1");
    EXPECT_TRUE(GetGrowthDetailGrowth(container_));
    SetGrowthDetailGrowth(container_, true);
    SetGrowthDetailMaterialGroup(container_, {Column({"x"}), Column({"y"}), Column({"z"}), Column({"w"})});
    SetGrowthDetailParentMaterial(container_, Z("p"), Z("q"));
    // Both reads of getGrowth appear because the getter asks a ready page each time. They precede
    // the three setters, in the order in which the test made the calls.
    const std::vector<std::string> after = {"\"getGrowth\" ", "\"getGrowth\" ", "\"setGrowth\" \"true\"",
                                            "\"setMaterialGroup\" \"x\" \"y\" \"z\" \"w\"",
                                            "\"setParentMaterial\" \"p\" \"q\""};
    EXPECT_EQ(TakeCalls(), after);
    PageGroupColumns group;
    GetStoredGrowthDetailMaterialGroup(container_, group);
    // The first cached cell is still "a" and not "x", so the rows sent to the ready page did not
    // replace the ones stored before the replay.
    EXPECT_EQ(U(*(*group[0])[0]), "a");
}

// ---- the material index page ----

TEST_F(MaterialPages, TheIndexPageReplaysStatusWordsContentIdAndModes) {
    const ZTString thumbnail = MakeFile("i.png", "png");
    // Each case combines a status number, the mine switch and the preinstalled flag. Status 2 is
    // sent as "husk" and 0 as "off", each followed by the stamp, while 5 sends the stamp alone.
    // Mine gives the mode "mine", the flag without mine gives "cloud_pre_in", and neither gives no
    // mode.
    const struct {
        int32_t status;
        uint32_t mine;
        int32_t preinstalled;
        const char* key;
    } cases[] = {{2, 1, 0, "husk_mine"}, {5, 0, 1, "stamp_preinstalled"}, {0, 0, 0, "off_nothing"}};
    const ZTJSONValue expected = Json(R"({
        "husk_mine": [["setMaterial", "N", "D"], ["setMaterialThumbnailPath", "file://C:/i.png"],
            ["setMaterialType", "T"], ["setCloudStatus", "husk", "S"], ["setContentId", "c9"],
            ["setMode", "go_gulvane"], ["setMode", "mine"], ["initializeComplete"]],
        "stamp_preinstalled": [["setMaterial", "N", "D"], ["setMaterialThumbnailPath", "file://C:/i.png"],
            ["setMaterialType", "T"], ["setCloudStatus", "S"], ["setContentId", "c9"],
            ["setMode", "go_gulvane"], ["setMode", "cloud_pre_in"], ["initializeComplete"]],
        "off_nothing": [["setMaterial", "N", "D"], ["setMaterialThumbnailPath", "file://C:/i.png"],
            ["setMaterialType", "T"], ["setCloudStatus", "off", "S"], ["setContentId", "c9"],
            ["setMode", "go_gulvane"], ["initializeComplete"]]})");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // The function returns a reference to a value that lives outside the container.
        // Registering the page does not set it, so every case writes it before it starts, and the
        // part after the loop writes it again.
        PreinstalledCloudMaterialFlag() = c.preinstalled;
        RegisterMaterialIndexPage(container_);
        MaterialIndexSetMaterial(container_, Z("N"), Z("D"));
        MaterialIndexSetThumbnailPath(container_, thumbnail);
        MaterialIndexSetMaterialType(container_, Z("T"));
        MaterialIndexSetCloudStatus(container_, c.status, Z("S"));
        MaterialIndexSetGulvaneMode(container_, 1);
        MaterialIndexSetOstraneMode(container_, 0);
        MaterialIndexSetMineMode(container_, c.mine);
        MaterialIndexSetContentId(container_, Z("c9"));
        EXPECT_TRUE(TakeCalls().empty());
        PageSends("initializeMaterialIndex", "material_index.html");
        EXPECT_EQ(TakeCalls(), ExpectedCalls(expected, c.key));
        // The value -1 is none of the statuses used here, so a getter that leaves its argument
        // untouched cannot pass for one that read the cache.
        int32_t status = -1;
        ZTString stamp;
        MaterialIndexGetCloudStatus(container_, status, stamp);
        EXPECT_EQ(status, c.status) << "the number is stored, not the word";
    }
    // Ready: a direct mine call with neither word still calls the page, and an unset register starts over.
    PreinstalledCloudMaterialFlag() = 0;
    // With mine off and the flag at 0 the setter still calls setMode, without an argument. This
    // differs from the replay, which leaves the call out in the same situation.
    MaterialIndexSetMineMode(container_, 0);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"\"setMode\" "});
    RegisterMaterialIndexPage(container_);
    PageSends("initializeMaterialIndex", "material_index.html");
    // After a fresh registration the texts are replayed empty and the status starts at 0, sent as
    // "off". The thumbnail path, the content id and the modes are absent, as they have nothing to
    // send.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"\"setMaterial\" \"\" \"\"", "\"setMaterialType\" \"\"",
                                                     "\"setCloudStatus\" \"off\" \"\"", "\"initializeComplete\" "}));
}

// ---- the upload-setting page ----

TEST_F(MaterialPages, TheUploadSettingPageSendsTitleAndTypesAtInitialisationAndReadsChoicesBack) {
    RegisterMaterialUploadSettingPage(container_);
    SetMaterialUploadTitle(container_, Z("My title"));
    // The cached list gets an entry the caller did not give: "velmora_fledge" is placed in front
    // of a and b. The initialisation sends that stored list, which is why it appears in the first
    // expected call.
    SetMaterialUploadSoftwareTypes(container_, Column({"a", "b"}), 1);
    EXPECT_TRUE(TakeCalls().empty());
    PageSends("initializeMaterialUploadSetting", "upload_setting.html");
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"\"uploadSetting_setTitle\" \"My\\ title\"",
                                                     "\"uploadSetting_setSoftwareType\" \"velmora_fledge,a,b\"",
                                                     "\"initializeComplete\" "}));
    // On a ready page the given list is sent without the extra first entry and without the empty
    // one, so a, empty, b arrives as "a,b". The cache keeps both, as the next check shows.
    SetMaterialUploadSoftwareTypes(container_, Column({"a", "", "b"}), 1);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"\"uploadSetting_setSoftwareType\" \"a,b\""});
    ZTConstStringListPtr stored;
    GetStoredUploadSoftwareTypes(container_, stored);
    // Each entry is followed by a bar, so an empty one stays visible: the two bars in a row after
    // "a" are the empty type between a and b.
    std::string joined;
    for (const auto& t : *stored) joined += U(*t) + "|";
    EXPECT_EQ(joined, "velmora_fledge|a||b|");
    bridge_.Answer("uploadSetting_getSoftwareType", "a,,b");
    ZTConstStringListPtr types;
    GetUploadSoftwareTypes(container_, types);
    // An empty part of the reply is dropped, so "a,,b" gives two types. The tag list of the detail
    // page behaves differently and keeps its empty fields.
    ASSERT_EQ(types->size(), 2u);
    EXPECT_EQ(U(*(*types)[1]), "b");
    for (const auto& [reply, value] : std::vector<std::pair<std::string, int32_t>>{
             {"", 0}, {"x", 0}, {"12", 12}, {"-3", -3}, {"1.5", 0}}) {
        bridge_.Answer("uploadSetting_getGold", reply);
        // The start value 99 is none of the expected results, so a reply that cannot be read has
        // to write 0 and may not leave the variable alone. The reply must be an integer as a
        // whole: "1.5" gives 0, not 1.
        int32_t gold = 99;
        GetUploadGold(container_, gold);
        EXPECT_EQ(gold, value) << reply;
    }
    bridge_.Answer("uploadSetting_getRatingFlag", "R18");
    ZTString rating;
    GetUploadRatingFlag(container_, rating);
    EXPECT_EQ(U(rating), "R18");
    // The short initialisation sends the title alone; a registration resets the page.
    RegisterMaterialUploadSettingPage(container_);
    SetMaterialUploadTitle(container_, Z("t"));
    bridge_.ClearRecord();
    // This command name differs from the full one only by its suffix, so the lookup has to compare
    // the whole name; matching by the beginning alone would select the other initialisation.
    PageSends("initializeMaterialUploadSettingQUIL", "upload_setting.html");
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"\"uploadSetting_setTitle\" \"t\"", "\"initializeComplete\" "}));
    int32_t none = 5;
    // Without a container the getter still writes its result: 0 replaces the 5.
    GetUploadPointType(nullptr, none);
    EXPECT_EQ(none, 0);
}

// ---- the common data location page ----

TEST_F(MaterialPages, TheLocationPageChecksThePickedFolderBeforeThePageHearsOfIt) {
    // Each folder stands for one outcome of the check. "common" contains a QuilData folder, the
    // name looked for; "used" contains Material instead; "fresh" is empty. Where a parent was
    // already created by the longer path, MakeFolder only returns its Windows path.
    const ZTString current = MakeFolder("common/QuilData");
    const ZTString parent = MakeFolder("common");
    const ZTString used = MakeFolder("used/Material");
    const ZTString usedParent = MakeFolder("used");
    const ZTString fresh = MakeFolder("fresh");
    testkit::ScriptedModal modal;
    for (uint32_t flag : {0u, 1u}) {
        SCOPED_TRACE("flag " + std::to_string(flag));
        RegisterMaterialLocationPage(container_);
        SetMaterialLocationPath(container_, current, ZTString(), flag);
        SetMaterialLocationFlag(container_, flag);
        EXPECT_TRUE(TakeCalls().empty());
        PageSends("getCommonLocation", "common_setting.html");
        // The location call carries the opposite of the flag as its last argument, while the call
        // "set" carries the flag itself. With flag 0 the page gets "1" in the first call and "0"
        // in the second.
        const std::string negated = flag ? "0" : "1";
        // The page shows the folder as the user finds it on this machine.
        EXPECT_EQ(TakeCalls(), std::vector<std::string>{"\"setLocationPath\" " +
                                                        browsertest::BridgeQuoted(drive_ + "/common/QuilData") +
                                                        " \"current\" \"" + negated + "\""});
        // The command getCommonLocation has made the page ready, so the same setter that was
        // silent above now calls the page at once.
        SetMaterialLocationFlag(container_, flag);
        EXPECT_EQ(TakeCalls(), std::vector<std::string>{std::string("\"set\" \"") + (flag ? "1" : "0") + "\""});
    }
    // Picking the QuilData folder or its parent leads to the same path, because the parent's
    // subfolder is used. A folder already in use and a network share are refused with their
    // alerts, and the page hears nothing. An empty folder is taken as it is.
    const struct {
        ZTString chosen;
        std::string sent;  // the path the page receives as "new", or empty
        std::string alert;
    } cases[] = {
        {current, drive_ + "/common/QuilData", ""},
        {parent, drive_ + "/common/QuilData", ""},
        {usedParent, "", "alert-in-use"},
        {fresh, drive_ + "/fresh", ""},
        {Z("\\\\server\\share\\x"), "", "alert-not-fixed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U(c.chosen));
        alerts_.clear();
        // An answer is queued only where an alert is expected. One left unused would stay in the
        // script and be spent on a later case.
        if (!c.alert.empty()) AnswerAlerts(modal, 1);
        // The length is passed along with the buffer, so the conversion does not rely on a
        // terminator.
        td::Choose({std::u16string(c.chosen.GetBuffer(), size_t(c.chosen.GetLength()))});
        PageSends("insertLocationPath", "common_setting.html");
        EXPECT_EQ(TakeCalls(), c.sent.empty() ? std::vector<std::string>{}
                                              : std::vector<std::string>{"\"setLocationPath\" " + browsertest::BridgeQuoted(c.sent) +
                                                                         " \"new\" \"0\""});
        EXPECT_EQ(alerts_, c.alert.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.alert});
    }
    // A cancelled chooser changes nothing.
    td::Cancel();
    PageSends("insertLocationPath", "common_setting.html");
    EXPECT_TRUE(TakeCalls().empty());
    ZTString cached;
    GetMaterialLocationPath(container_, cached);
    // The last accepted choice was "fresh". The network share refused after it and the cancelled
    // chooser both left the cached path alone.
    EXPECT_EQ(U(cached), U(fresh));
    const auto roots = GetFixedDriveRoots();
    ASSERT_FALSE(roots->empty());
    EXPECT_EQ(U(*(*roots)[0]), "c:\\");
}

// ---- the detail page's file choices ----

class MaterialFileChoices : public MaterialPages {
protected:
    // Adds to the base fixture an image folder with the catalog frame, a folder of input files and
    // a target for the archive's link. The base set-up runs first because MakeFolder needs drive_.
    void SetUp() override {
        MaterialPages::SetUp();
        images_ = MakeFolder("pageimg");
        // The page code finds the catalog frame through this named string, so it must point to the
        // folder into which the script below writes catalogThumb.png.
        SetNamedString(InstallImageFolderId, images_);
        MakeFolder("in");
        const std::string in = drive_ + "/in/", prefix = testkit::CurrentPrefix();
        // Pictures and archives from Python, all in one call.
        const std::string script = R"(import sys, io, os, tarfile
from PIL import Image
d, prefix = sys.stdin.readline().strip(), sys.stdin.readline().strip()
def picture(w, h, seed):
    im = Image.new('RGB', (w, h))
    im.putdata([((x * 7 + seed) % 256, (y * 5) % 256, (x * y + seed) % 256) for y in range(h) for x in range(w)])
    return im
picture(240, 240, 1).save(d + 'c240.png')
picture(240, 239, 2).save(d + 'c239.png')
picture(256, 256, 3).save(d + 'c256.png')
frame = Image.new('RGB', (240, 240), (10, 200, 30))
frame.paste((250, 250, 250), (7, 7, 219, 219))
frame.save(sys.stdin.readline().strip())
open(d + 'bad.png', 'wb').write(b'this is no picture')
def add(t, name, data=b'', kind=tarfile.REGTYPE, link=''):
    info = tarfile.TarInfo(name)
    info.type, info.linkname, info.size = kind, link, len(data)
    t.addfile(info, io.BytesIO(data) if kind == tarfile.REGTYPE else None)
with tarfile.open(d + 'good.tar', 'w', format=tarfile.USTAR_FORMAT) as t:
    add(t, 'index.html', '<b>désc</b>'.encode('utf-8'))
    add(t, 'img/a.png', b'png')
with tarfile.open(d + 'evil.tar', 'w', format=tarfile.GNU_FORMAT) as t:
    add(t, '../up.txt', b'x')
    add(t, prefix + '/abs.txt', b'x')
    add(t, 'lnk', kind=tarfile.SYMTYPE, link=prefix + '/outside')
    add(t, 'lnk/f.txt', b'x')
    add(t, 'index.html', b'evil')
print('ok')
)";
        // The link in evil.tar points to this folder. It has to exist, otherwise a write through
        // the link would fail by itself and the later check would prove nothing.
        mkdir((prefix + "/outside").c_str(), 0700);
        // The script reads its three lines in this order: the input folder, the prefix and the
        // path for the frame. The folder text ends with a slash because the script appends file
        // names to it directly.
        const auto out = testkit::RunPython(script, {in, prefix, drive_ + "/pageimg/catalogThumb.png"});
        ASSERT_EQ(out, std::vector<std::string>{"ok"});
    }
    // The way back from a path stored by the page code to one the test can open itself.
    static std::string UnixOf(const ZTString& windows) {
        return w32c::ToUnixPath(std::u16string_view(windows.GetBuffer(), size_t(windows.GetLength())), false);
    }
    // Scripts the next file dialog with a path in the input folder. The file need not exist, which
    // one test uses. The temporary strings live until the end of the statement, so the buffer is
    // still valid while it is copied.
    void ChooseFile(const std::string& name) { td::Choose({u"C:\\in\\" + std::u16string(Z(name).GetBuffer(), Z(name).GetLength())}); }
    ZTString images_;
};

TEST_F(MaterialFileChoices, AThumbnailOfExactly240PixelsIsFramedInTheCatalogModeAndCopiedOtherwise) {
    testkit::ScriptedModal modal;
    for (const bool makeCatalog : {true, false}) {
        SCOPED_TRACE(makeCatalog ? "make_catalog" : "plain");
        RegisterMaterialDetailPage(container_);
        SetMaterialDetailModeMakeCatalog(container_, makeCatalog);
        PageSends("initializeMaterialDetail");
        bridge_.ClearRecord();
        ChooseFile("c240.png");
        PageSends("chooseMaterialThumbnail");
        ZTString stored;
        GetStoredMaterialDetailThumbnailPath(container_, stored);
        // Stops on an empty path, for which size() - 4 in the next check would wrap around and
        // substr would throw.
        ASSERT_GT(stored.GetLength(), 0);
        EXPECT_EQ(U(stored).substr(U(stored).size() - 4), ".png");
        // The page receives the address of the newly written file, not of the picture that was
        // chosen, and no other call.
        EXPECT_EQ(TakeCalls(), std::vector<std::string>{"\"setThumbnailPath\" " + browsertest::BridgeQuoted(U(MakePageFileAddress(stored)))});
        const std::string written = UnixOf(stored);
        if (!makeCatalog) {
            EXPECT_EQ(browsertest::ReadText(written), browsertest::ReadText(drive_ + "/in/c240.png")) << "a byte copy";
            continue;
        }
        // Compares the framed result with the frame and the source. Outside the square from 7 to
        // 218 each pixel must equal the frame; inside, 219 - 7 = 212 pixels a side, the source
        // scaled down must match with a mean difference below 6 per colour channel, which leaves
        // room for a different scaling method.
        const std::string compare = R"(import sys
from PIL import Image, ImageChops
w, f, c = [sys.stdin.readline().strip() for _ in range(3)]
w, f, c = Image.open(w).convert('RGB'), Image.open(f).convert('RGB'), Image.open(c).convert('RGB')
outside = all(w.getpixel((x, y)) == f.getpixel((x, y)) for y in range(240) for x in range(240)
              if not (7 <= x < 219 and 7 <= y < 219))
inner = w.crop((7, 7, 219, 219))
resized = c.resize((212, 212), Image.BILINEAR)
diff = ImageChops.difference(inner, resized)
mean = sum(sum(p) for p in diff.getdata()) / (212 * 212 * 3)
print(w.size == (240, 240), outside, mean < 6, round(mean, 2))
)";
        const auto out = testkit::RunPython(compare, {written, drive_ + "/pageimg/catalogThumb.png", drive_ + "/in/c240.png"});
        ASSERT_EQ(out.size(), 1u);
        // Fifteen characters cover the three words with their blanks: the size, the untouched
        // border and the scaled inside. The fourth value, the mean difference, is printed only to
        // be seen when the check fails.
        EXPECT_EQ(out[0].substr(0, 15), "True True True ") << out[0];
    }
    // Wrong sizes and an unreadable file: their alerts, and the page keeps its thumbnail.
    for (const auto& [file, alert] : std::vector<std::pair<std::string, std::string>>{
             {"c239.png", "alert-size"}, {"c256.png", "alert-size"}, {"bad.png", "alert-unreadable"}}) {
        alerts_.clear();
        // Each refused file opens one alert, and its answer must be queued before the command
        // runs, because the command returns only after the alert has been closed.
        AnswerAlerts(modal, 1);
        ChooseFile(file);
        PageSends("chooseMaterialThumbnail");
        EXPECT_EQ(alerts_, std::vector<std::string>{alert}) << file;
        EXPECT_TRUE(TakeCalls().empty()) << file;
    }
    // A cancelled dialog changes nothing.
    td::Cancel();
    PageSends("chooseMaterialThumbnail");
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(MaterialFileChoices, AnImageIsCopiedIntoTheMaterialsImgFolderBeforeThePageHearsOfIt) {
    const ZTString material = MakeFolder("mat");
    RegisterMaterialDetailPage(container_);
    SetMaterialDetailMaterialPath(container_, material);
    ChooseFile("c240.png");
    // The last part of the command is the name of the script function to call with the result. The
    // page was never initialised in this test, and the call still goes out: it answers a request
    // of the page and is not held back like the setters.
    PageSends("selectImage/callback/gotImage");
    const auto calls = TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    const std::string prefix = "\"gotImage\" \"img/";
    ASSERT_EQ(calls[0].rfind(prefix, 0), 0u) << calls[0];
    // Cuts off the known beginning and the closing quote, leaving the bare file name.
    const std::string name = calls[0].substr(prefix.size(), calls[0].size() - prefix.size() - 1);
    // The copy gets a new name of 36 characters plus the four of ".png"; the name of the chosen
    // file is not kept.
    EXPECT_EQ(name.size(), 36u + 4u) << name;
    // The test made "mat" but not its img subfolder, so finding the copy there also shows that the
    // folder is created when needed.
    EXPECT_EQ(browsertest::ReadText(drive_ + "/mat/img/" + name), browsertest::ReadText(drive_ + "/in/c240.png"));
    // A file that cannot be copied: no page call. A callback that is no script name: no dialog at all.
    ChooseFile("missing.png");
    PageSends("selectImage/callback/gotImage");
    EXPECT_TRUE(TakeCalls().empty());
    // Each text breaks the rule for a script name in its own way: a call with parentheses, a
    // dotted name, a leading digit and no name at all. No dialog choice is queued for them, since
    // none may open.
    for (const char* callback : {"alert(1)", "a.b", "1a", ""}) {
        PageSends(std::string("selectImage/callback/") + callback);
        EXPECT_TRUE(TakeCalls().empty()) << callback;
    }
    EXPECT_EQ(td::Remaining(), 0u);
    EXPECT_EQ(td::Requests().size(), 2u) << "only the two good callbacks opened the dialog";
}

TEST_F(MaterialFileChoices, AnArchiveUnpacksIntoANewFolderAndNeverWritesOutsideIt) {
    const ZTString material = MakeFolder("old");
    browsertest::WriteText(drive_ + "/old/keep.txt", "keep");
    RegisterMaterialDetailPage(container_);
    SetMaterialDetailMaterialPath(container_, material);
    // The page has to be ready here, otherwise the new folder and the description would only be
    // cached and the calls checked below would not appear.
    PageSends("initializeMaterialDetail");
    bridge_.ClearRecord();
    ChooseFile("good.tar");
    PageSends("chooseMaterialTar");
    ZTString folder;
    GetStoredMaterialDetailMaterialPath(container_, folder);
    EXPECT_NE(U(folder), U(material)) << "an existing folder is left as it was";
    EXPECT_EQ(browsertest::ReadText(drive_ + "/old/keep.txt"), "keep");
    // The page gets the new folder first and then the text of the archive's index.html as its
    // description. The accented letter checks that the file is read as UTF-8.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"\"setMaterialPath\" " + browsertest::BridgeQuoted(U(MakePageFolderAddress(folder))),
                                                     "\"setDescription\" \"<b>d\u00e9sc</b>\""}));
    EXPECT_EQ(browsertest::ReadText(UnixOf(folder) + "/img/a.png"), "png");
    // Names that climb out, absolute names and links: nothing lands outside.
    const std::string prefix = testkit::CurrentPrefix();
    ChooseFile("evil.tar");
    PageSends("chooseMaterialTar");
    GetStoredMaterialDetailMaterialPath(container_, folder);
    const std::string unpacked = UnixOf(folder);
    struct stat st {};
    // A result other than 0 means that nothing exists at that path. The three checks match three
    // entries of the archive: the name that climbs up, the absolute name and the file addressed
    // through the link.
    EXPECT_NE(stat((unpacked + "/../up.txt").c_str(), &st), 0);
    EXPECT_NE(stat((prefix + "/abs.txt").c_str(), &st), 0);
    EXPECT_NE(stat((prefix + "/outside/f.txt").c_str(), &st), 0);
    // Drops the calls made for the second archive. The test makes no claim about them, and the
    // last check needs an empty record.
    TakeCalls();
    // Without a material folder nothing is unpacked and no dialog opens.
    RegisterMaterialDetailPage(container_);
    // The two archives above already opened dialogs, so the count is compared with its present
    // value and not with 0.
    const size_t asked = td::Requests().size();
    PageSends("chooseMaterialTar");
    EXPECT_EQ(td::Requests().size(), asked);
    EXPECT_TRUE(TakeCalls().empty());
}

// ---- the page files ----

// The page folder of the checkout, found upward from the program folder.
std::string PageSourceFolder() {
    const char* bin = std::getenv("QV_TEST_BIN_DIR");
    std::string at = bin ? bin : ".";
    // Tries the program folder and then up to three levels above it, and stops at the first that
    // has the detail page. If none does, the empty result is caught by the caller.
    for (int up = 0; up < 4; ++up, at += "/..") {
        struct stat st {};
        if (stat((at + "/resources/pages/material_detail.html").c_str(), &st) == 0) return at + "/resources/pages";
    }
    return "";
}

// The page with the scripts it loads.
std::string PageWithScripts(const std::string& folder, const std::string& page) {
    // Returns the page followed by the text of its scripts, so a search covers both. Only scripts
    // named in the page itself are added, with src as the first attribute of the tag.
    std::string text = browsertest::ReadText(folder + "/" + page);
    const std::regex script(R"re(<script src="([^"]+)")re");
    // The scripts are appended to a copy. The regex iterator keeps pointing into text, which
    // therefore must not change during the loop.
    std::string all = text;
    for (std::sregex_iterator it(text.begin(), text.end(), script), end; it != end; ++it)
        all += browsertest::ReadText(folder + "/" + (*it)[1].str());
    return all;
}

// The folder and file addresses the detail page gets, read back by Python's URL parser: a '#', '?' or '%' in
// a folder name stays part of the path, never a fragment, a query or an escape.
TEST(MaterialPageAddresses, EveryNameComesBackAsItsPathWithoutFragmentOrQuery) {
    const std::vector<std::string> names = {"plain", "Pack #2", "a?b", "100% wool", "x#y?z%20", "%23"};
    std::vector<std::string> lines;
    for (const auto& name : names) {
        const ZTString folder = Z("C:\\Materials\\" + name);
        lines.push_back(U(MakePageFolderAddress(folder)));
        lines.push_back(U(MakePageFileAddress(Z("C:\\Materials\\" + name + "\\thumb.png"))));
    }
    // The address is split before it is unescaped, so a raw '#' or '?' would show up in the last
    // two fields. Unescaping happens once: the name "%23" comes back only if its percent sign was
    // itself escaped as "%2523".
    const std::string oracle = R"(import sys
from urllib.parse import urlsplit, unquote
for line in sys.stdin:
    parts = urlsplit(line.rstrip('\n'))
    print(parts.scheme + '|' + unquote(parts.netloc + parts.path) + '|' + parts.query + '|' + parts.fragment)
)";
    const auto read = testkit::RunPython(oracle, lines);
    ASSERT_EQ(read.size(), lines.size());
    for (size_t i = 0; i < names.size(); ++i) {
        // The slash before the drive appears for the folder only. With three slashes "C:" belongs
        // to the path; with two, as in a file address, the parser takes "C:" as the host part.
        EXPECT_EQ(read[2 * i], "file|/C:/Materials/" + names[i] + "/||") << lines[2 * i];
        EXPECT_EQ(read[2 * i + 1], "file|C:/Materials/" + names[i] + "/thumb.png||") << lines[2 * i + 1];
    }
}

TEST(MaterialPageFiles, EveryFunctionTheHubCallsAndEveryCommandThePageSendsIsThere) {
    const std::string folder = PageSourceFolder();
    ASSERT_FALSE(folder.empty()) << "resources/pages not found above " << std::getenv("QV_TEST_BIN_DIR");
    // Lists for each page the script functions that must be defined and the commands that must be
    // sent. When a page function or a command is renamed, this table has to follow together with
    // the page and the native side.
    const ZTJSONValue table = Json(R"({
      "material_detail.html": {
        "functions": ["setMaterialPath", "setContentId", "getContentId", "setTitle", "getTitle", "setLocalTitle",
          "getLocalTitle", "setCreatedTool", "getCreatedTool", "setMaterialType", "setThumbnailPath",
          "setMovieThumbnailPath", "setLead", "getLead", "setDescription", "getDescription", "setTempSavedIcon",
          "setUploadedIcon", "setGrowthId", "setMode", "setUpdateHistory", "getUpdateHistory", "setVersion",
          "setMaterialGroup", "setMaterialNumber", "addTag", "clearTagList", "getTagList", "getDescriptionFileList",
          "setGrowth", "getGrowth", "goJudge", "initializeComplete", "getSelectUuids", "getCatalogList",
          "getDownloadUuids", "setFaceTitle", "setFaceGroup", "afterLogin", "imageInserted"],
        "commands": ["initializeMaterialDetail", "closeMaterial", "detailMaterial", "goEdit", "goGulvaneBtn",
          "goOstraneBtn", "updateTagList", "getUpdate", "goDetailGrowth"]},
      "material_edit.html": {
        "functions": ["setTitle", "getTitle", "getLead", "getDescription", "getTagList", "getDescriptionFileList",
          "getUpdateHistory", "addTag", "clearTagList", "goJudge", "initializeComplete", "imageInserted"],
        "commands": ["initializeMaterialDetail", "chooseMaterialThumbnail", "chooseMaterialTar", "selectImage",
          "updateTagList", "confirmEditNonSave", "closeMaterial"]},
      "material_index.html": {
        "functions": ["setMaterial", "setMaterialThumbnailPath", "setMaterialType", "setCloudStatus", "setMode",
          "setContentId", "getContentId", "initializeComplete"],
        "commands": ["initializeMaterialIndex", "backMaterial", "goMaterialDetail", "goEdit", "goGulvaneBtn",
          "goOstraneBtn", "getCloudData", "syncCloudData", "goCloudDownloadUser"]},
      "material_growth.html": {
        "functions": ["setContentId", "getContentId", "setTitle", "getTitle", "setMaterialType", "setCreatedTool",
          "getCreatedTool", "setThumbnailPath", "setMovieThumbnailPath", "getGrowthMessage", "setParentMaterial",
          "setGrowth", "getGrowth", "setMode", "setMaterialGroup", "initializeComplete", "setFaceTitle",
          "setFaceGroup"],
        "commands": ["initializeGrowthDetail", "close", "detailMaterial", "goGulvaneBtn", "uploadGrowth"]},
      "common_setting.html": {
        "functions": ["setLocationPath", "set"],
        "commands": ["getCommonLocation", "insertLocationPath", "changeCommonLocation"]}})");
    const ZTJSONObject pages = table.GetObject();
    for (const ZTString& pageKey : pages.GetKeys()) {
        // The script files are part of the searched text, so a function or command may live in a
        // shared script instead of in the page.
        const std::string page = U(pageKey), text = PageWithScripts(folder, page);
        const ZTJSONObject wants = pages.GetValue(pageKey).GetObject();
        const ZTJSONArray functions = wants.GetValue(ZTString("functions")).GetArray();
        for (int32_t i = 0; i < functions.GetCount(); ++i) {
            const std::string name = U(functions.GetValue(i).GetString());
            // The opening parenthesis right after the name keeps a short name from matching a
            // longer one: "set" is found as "function set(" and not in "function
            // setLocationPath(".
            EXPECT_TRUE(std::regex_search(text, std::regex("function " + name + "\\(")))
                << page << " lacks the function " << name;
        }
        const ZTJSONArray commands = wants.GetValue(ZTString("commands")).GetArray();
        for (int32_t i = 0; i < commands.GetCount(); ++i) {
            const std::string name = U(commands.GetValue(i).GetString());
            // A command may be written as an attribute of an element or as a qvSend call. The
            // closing quote is part of the search, so a longer command that begins the same does
            // not count.
            EXPECT_TRUE(text.find("data-command=\"" + name + "\"") != std::string::npos ||
                        text.find("qvSend(\"" + name + "\"") != std::string::npos)
                << page << " never sends " << name;
        }
        // Whatever the page is given goes in as text: markup is parsed only inside a detached text area,
        // which unescapes the group cells and can make no element.
        std::string rest = std::regex_replace(text, std::regex(R"(area\.innerHTML)"), "");
        // The allowed uses, written exactly as area.innerHTML, were removed beforehand, so any
        // innerHTML left over comes from another element and fails. The last two searches run on
        // the full text, as nothing is exempt from them.
        EXPECT_EQ(rest.find("innerHTML"), std::string::npos) << page;
        EXPECT_EQ(rest.find("outerHTML"), std::string::npos) << page;
        EXPECT_EQ(text.find("insertAdjacentHTML"), std::string::npos) << page;
        EXPECT_EQ(text.find("document.write"), std::string::npos) << page;
    }
}

} // namespace materialpagestest
