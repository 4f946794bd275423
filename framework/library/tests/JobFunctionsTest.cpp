// The shared job functions, the material type names of imported materials and the launch-count reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/PackageJobSupport.h"
#include "framework/library/catalog/model/Q4TCatalogFile.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/tests/PackageTestKit.h"
#include "framework/settings/ZTAppRegistry.h"
#include "testkit/PythonOracle.h"
#include "testkit/TagTexts.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using namespace packagetest;
namespace fs = std::filesystem;

namespace {

// Both tables hold to strict comparison, and text that does not parse gives false instead of an
// error. "x" against "1" and "1" against "x" are both false, so a false answer does not mean less
// or equal. A caller that swaps the arguments to get the opposite answer would be wrong for such
// input.
TEST(JobFunctions, NumberAndDateTimeComparisons) {
    // The 14-digit rows are date stamps written as one number. They do not fit in 32 bits, so a
    // comparison narrowed to int would fail here.
    const struct {
        const char* a;
        const char* b;
        bool greater;
    } numbers[] = {
        {"10", "9", true}, {"9", "10", false}, {"7", "7", false}, {"x", "1", false}, {"1", "x", false},
        {"20160102030405", "20150102030405", true}, {"20150102030405", "20160102030405", false},
        {"-1", "-2", true}, {"", "0", false},
    };
    for (const auto& c : numbers)
        EXPECT_EQ(IsGreaterNumber(U16(c.a), U16(c.b)), c.greater) << c.a << " > " << c.b;
    // A time counts when it has the date, hours, minutes and seconds and nothing after them.
    // "2015/01/02 00:00" is a day later than its partner, yet the missing seconds make the answer
    // false. Single-digit fields are accepted: "2015/1/2 3:4:5" is one second after "2015/01/02
    // 03:04:04".
    const struct {
        const char* a;
        const char* b;
        bool later;
    } times[] = {
        {"2015/01/02 00:00:00", "2015/01/01 23:59:59", true},
        {"2015/01/01 23:59:59", "2015/01/02 00:00:00", false},
        {"2015/01/02 00:00:00", "2015/01/02 00:00:00", false},
        {"2015/01/02", "2015/01/01 00:00:00", false},
        {"2015/1/2 3:4:5", "2015/01/02 03:04:04", true},
        {"2015/01/02 00:00", "2015/01/01 00:00:00", false},
        {"2015/01/02 00:00:00 x", "2015/01/01 00:00:00", false},
        {"2016/01/01 00:00:00", "2015/12/31 23:59:59", true},
        {"2015/01/01 00:00:01", "2015/01/01 00:00:00", true},
        {"2015/0a/01 00:00:01", "2015/01/01 00:00:00", false},
    };
    for (const auto& c : times) EXPECT_EQ(IsLaterDateTime(U16(c.a), U16(c.b)), c.later) << c.a << " vs " << c.b;
}

// Code 200 is the one whose name depends on the tags, and it falls back to other_3dmodel when
// there is no tag list. The last row passes tags with an unknown code to show that tags alone do
// not produce a name.
TEST(JobFunctions, MaterialTypeNamesByKindCode) {
    // In the first list 3dbg stands before the character tag and the row still expects
    // "character", so the position in the list does not decide. The second list puts an unrelated
    // tag first, so the search has to go past it.
    const std::vector<ZTString> both = {U16("3dbg"), U16("3DCHARACTOR")}, room = {U16("x"), U16("3DBG")};
    const struct {
        int32_t code;
        const std::vector<ZTString>* tags;
        const char* name;
    } cases[] = {
        {-1, nullptr, "image"}, {0, nullptr, "image"}, {120, nullptr, "image"}, {160, nullptr, "image"},
        {100, nullptr, "frame_template"}, {170, nullptr, "frame_template"}, {110, nullptr, "balloon"},
        {171, nullptr, "layer_template"}, {200, &both, "character"}, {200, &room, "room"},
        {200, nullptr, "other_3dmodel"}, {210, nullptr, "pose"}, {220, nullptr, "proportion"}, {300, nullptr, "brush"},
        {310, nullptr, "gradation"}, {320, nullptr, "other_tool"}, {400, nullptr, "motion"},
        {410, nullptr, "camera_motion"}, {105, nullptr, ""}, {-2, &both, ""},
    };
    for (const auto& c : cases) {
        // The name starts with old text because a code without a name, such as 105, must clear it
        // as well as return false. A caller that ignores the result then gets an empty name and
        // not the previous one.
        ZTString name(U16("stale"));
        EXPECT_EQ(GetMaterialTypeName(name, c.code, c.tags), *c.name != 0) << c.code;
        EXPECT_EQ(U8(name), c.name) << c.code;
    }
    // What counts is the whole last extension of the file name, compared without regard to case.
    // "a.layer.bak" ends in another extension, the dot in "C:\m.layer\a" belongs to a folder, and
    // "a.tools" merely begins with a known extension.
    const struct {
        const char* path;
        bool material;
    } files[] = {
        {"C:\\m\\a.LAYER", true}, {"C:\\m\\a.Pose", true}, {"C:\\m\\a.layer.bak", false}, {"C:\\m\\a", false},
        {"C:\\m.layer\\a", false}, {"a.bodyproportion", true}, {"a.3dmodel", true}, {"a.cfile", true},
        {"a.canvas", true}, {"a.tool", true}, {"a.tools", false},
    };
    for (const auto& f : files) EXPECT_EQ(IsMaterialFileExtension(U16(f.path)), f.material) << f.path;
}

// Keys and values run in parallel, so a pair is added or dropped as a whole. Traced by index: "a"
// is already known and X is dropped, "b" goes in with B, the pair with the null key and the pair
// with the null value are dropped, and the second "b" now meets the key added two steps of the
// loop before it, so Y is dropped.
TEST(JobFunctions, MergingPathListsSkipsKnownKeysAndMissingEntries) {
    // A null text becomes a null pointer in the list, which stands for a missing entry and is
    // different from an empty string.
    auto list = [](std::initializer_list<const char*> texts) {
        auto out = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
        for (const char* t : texts) out->push_back(t ? std::make_shared<ZTString>(U16(t)) : nullptr);
        return out;
    };
    // A missing entry is printed as "null" so that one wrongly merged shows up in the comparison
    // instead of crashing the test.
    auto joined = [](const ZTSharedPathList& l) {
        std::string s;
        for (const auto& e : *l) s += (s.empty() ? "" : "|") + (e ? U8(*e) : std::string("null"));
        return s;
    };
    auto keys = list({"a"}), values = list({"A"});
    MergeFileLists(keys, values, list({"a", "b", nullptr, "c", "b"}), list({"X", "B", "N", nullptr, "Y"}));
    EXPECT_EQ(joined(keys), "a|b");
    EXPECT_EQ(joined(values), "A|B");
}

// With the flag at 1, a few known file names are looked for in the entry and mapped to fixed
// places under the folder. All other entries, and every entry with the flag at 0, go by their
// path, which must begin with ".\" and end strictly below the folder.
TEST(JobFunctions, EnvironmentPathsStayInsideTheirFolder) {
    const ZTString folder(u"C:\\dest\\app");
    // The known names match as part of the text and with exact case: "catalog.zip.old" maps to
    // catalog.zip, while "CATALOG.ZIP" keeps its path. Because the result is built from the fixed
    // name, even a rooted or climbing entry lands inside the folder. With the flag at 0,
    // ".\a\..\f.txt" resolves to f.txt, but ".\a\.." is refused since it names the folder itself,
    // and "..\app\x" is refused although it would lead back inside.
    const struct {
        int32_t nonJapanese;
        const char16_t* entry;
        const char16_t* expected;  // null: ZTFileException code 2
    } cases[] = {
        {1, u".\\x\\catalog.zip", u"C:\\dest\\app\\catalog.zip"},
        {1, u".\\x\\info.zip", u"C:\\dest\\app\\info.zip"},
        {1, u".\\data\\en\\string_table.xml", u"C:\\dest\\app\\data\\string_table.xml"},
        {1, u".\\x\\CATALOG.ZIP", u"C:\\dest\\app\\x\\CATALOG.ZIP"},
        {1, u".\\x\\catalog.zip.old", u"C:\\dest\\app\\catalog.zip"},
        {1, u"C:\\x\\info.zip", u"C:\\dest\\app\\info.zip"},
        {1, u".\\..\\..\\catalog.zip", u"C:\\dest\\app\\catalog.zip"},
        {1, u".\\..\\x", nullptr},
        {0, u".\\data\\string_table.xml", u"C:\\dest\\app\\data\\string_table.xml"},
        {0, u".\\x\\catalog.zip", u"C:\\dest\\app\\x\\catalog.zip"},
        {0, u".\\a\\..\\f.txt", u"C:\\dest\\app\\f.txt"},
        {0, u"C:\\x", nullptr},
        {0, u"C:\\x\\catalog.zip", nullptr},
        {0, u".\\..\\x", nullptr},
        {0, u".\\a\\..\\..\\x", nullptr},
        {0, u"..\\app\\x", nullptr},
        {0, u"\\\\srv\\x", nullptr},
        {0, u"x\\y", nullptr},
        {0, u".\\", nullptr},
        {0, u".", nullptr},
        {0, u".\\a\\..", nullptr},
        {0, u".\\a:b\\c", nullptr},
        {0, u".\\a\x01\\c", nullptr},
        {0, u".\\\\..\\/..\\/\\\\..\\/s\\.\\.\\gG\\.L..\\/", nullptr},
        {0, u"", nullptr},
    };
    for (const auto& c : cases) {
        // The order matters: the former language is dropped, the new default is set, and the flag
        // is worked out last because it is derived from the language. Default 2 gives flag 0 and
        // default 1 gives flag 1.
        ResetLanguageForTesting();
        SetDefaultLanguage(c.nonJapanese ? 1 : 2);
        UpdateNonJapaneseFlag();
        // The preset text shows whether a refused entry leaves the caller's string alone, which is
        // checked after the exception has been caught.
        ZTString result(u"untouched");
        const std::string entry = U8(ZTString(c.entry));
        if (!c.expected) {
            try {
                MapEnvironmentFilePath(result, ZTString(c.entry), folder);
                // Reached when the call returns without throwing, so a wrongly accepted entry is
                // reported together with the path it was given.
                ADD_FAILURE() << entry << " gave " << U8(result);
            } catch (const ZTFileException& e) {
                EXPECT_EQ(e.GetCode(), 2) << entry;
            }
            EXPECT_EQ(U8(result), "untouched") << entry;
            continue;
        }
        EXPECT_NO_THROW(MapEnvironmentFilePath(result, ZTString(c.entry), folder)) << entry;
        EXPECT_EQ(U8(result), U8(ZTString(c.expected))) << entry;
    }
    // The language and its flag outlive this test, so both are put back before other tests read
    // them.
    ResetLanguageForTesting();
    UpdateNonJapaneseFlag();
}

TEST(JobFunctions, TheLanguageFlagFollowsTheInterfaceLanguage) {
    // The flag is refreshed first, since it holds the result of the last update and not a live
    // answer. The check compares it with whatever language the machine reports, so the test does
    // not depend on the host's setting.
    UpdateNonJapaneseFlag();
    EXPECT_EQ(GetNonJapaneseFlag(), GetUILanguage() != 2 ? 1 : 0);
}

// Adds nothing to the fixture; it gives these tests a suite name of their own over its package
// folder, root folder and catalog data.
class JobFolderTest : public PackageTest {};

TEST_F(JobFolderTest, TheRunningJobMarkerIsMadeOnceAndClearedQuietly) {
    const std::string marker = package + "/runningjob";
    SetRunningJobMarker(Win(package));
    ASSERT_TRUE(Exists(marker));
    EXPECT_TRUE(IsFileHidden(Win(marker)));
    // Known content is put into the marker so that a second call which recreated or emptied the
    // file would be noticed.
    Write(marker, "kept");
    SetRunningJobMarker(Win(package));
    EXPECT_EQ(Read(marker), "kept") << "an existing marker is left untouched";
    ClearRunningJobMarker(Win(package));
    EXPECT_FALSE(Exists(marker));
    // Clearing twice is allowed: the marker is already gone and the call must simply return. The
    // calls on a missing folder below follow the same rule, and setting a marker there must not
    // create the folder.
    ClearRunningJobMarker(Win(package));
    SetRunningJobMarker(Win(root + "/missing"));
    EXPECT_FALSE(Exists(root + "/missing"));
    ClearRunningJobMarker(Win(root + "/missing"));
    // A folder of the marker's name is no marker.
    fs::create_directories(marker);
    ClearRunningJobMarker(Win(package));
    EXPECT_TRUE(fs::is_directory(marker));
}

TEST_F(JobFolderTest, TheCloudStampReplacesALongerTextWithTheMinute) {
    // The clock is fixed at 30 seconds past the minute, so the expected "09:05" also shows that
    // the seconds are dropped and not rounded up.
    w32c::clock::EnableTestClock(1000000, 1425719130000);  // 2015-03-07 09:05:30 UTC
    // The old text is longer than the 16 characters of the new stamp. Writing over it without
    // cutting the file would leave the old tail behind the new minute.
    Write(package + "/cloudUpdate.txt", "2014/12/31 23:59 and more that is cut");
    StampCloudUpdate(Win(package));
    EXPECT_EQ(Read(package + "/cloudUpdate.txt"), "2015/03/07 09:05");
    StampCloudUpdate(Win(root + "/missing"));
    EXPECT_FALSE(Exists(root + "/missing"));
    // The test clock would otherwise stay in force for the tests that run after this one.
    w32c::clock::DisableTestClock();
}

TEST_F(JobFolderTest, FolderTagsComeBackFromTheMapAndTheCatalogIsSaved) {
    NewCatalog(1);
    Q4TCatalogGroup* top = data.AddGroup(nullptr, U16("Top"), U16("group"), false);
    // The uuid set here is the key that both the catalog reads and the saved map use to find the
    // group.
    data.AddGroup(top, U16("M"), U16("character_v4"), false)->uuid = U16("model");
    SCatalogInfo facts;
    ASSERT_EQ(InitCatalogInfo(facts), 1);
    ASSERT_EQ(data.ReadCatalogInfo(facts, U16("model")), 1);
    facts.folderTags = std::make_shared<ZTStringList>();
    facts.folderTags->push_back(std::make_shared<ZTString>(U16("old")));
    // The map carries an entry for another item too, which must not reach these tags. The text
    // "a,b" is split at the comma into two tags that replace "old" instead of being added to it.
    std::map<ZTString, ZTString, ZTStringOrder> saved{{U16("other"), U16("x")}, {U16("model"), U16("a,b")}};
    ASSERT_TRUE(RestoreFolderTags(data, facts, saved));
    std::string tags;
    for (const auto& t : *facts.folderTags) tags += U8(*t) + ";";
    EXPECT_EQ(tags, "a;b;");
    // A second, fresh record is filled from the catalog, because the tags in facts would look
    // right even if nothing had been written back.
    SCatalogInfo back;
    ASSERT_EQ(InitCatalogInfo(back), 1);
    ASSERT_EQ(data.ReadCatalogInfo(back, U16("model")), 1);
    ASSERT_TRUE(back.folderTags);
    EXPECT_EQ(back.folderTags->size(), 2u);
    EXPECT_TRUE(Exists(package + "/catalog.xml")) << "the catalog was saved";

    // An empty entry keeps the tags as they are and still writes and saves.
    fs::remove(package + "/catalog.xml");
    saved[U16("model")] = ZTString();
    ASSERT_TRUE(RestoreFolderTags(data, facts, saved));
    EXPECT_EQ(facts.folderTags->size(), 2u);
    EXPECT_TRUE(Exists(package + "/catalog.xml"));
}

// Each case makes the full trip: tags are written to the catalog, gathered from it into a map of
// joined texts, overwritten, restored from the map and read back. A tag text that upset the
// joining or splitting would change the list that returns.
TEST_F(JobFolderTest, EveryTagTextComesBackWholeFromTheSavedMap) {
    NewCatalog(1);
    Q4TCatalogGroup* top = data.AddGroup(nullptr, U16("Top"), U16("group"), false);
    data.AddGroup(top, U16("M"), U16("character_v4"), false)->uuid = U16("model");
    const auto tagsOf = [](const std::vector<std::string>& texts) {
        auto list = std::make_shared<ZTStringList>();
        for (const auto& t : texts) list->push_back(std::make_shared<ZTString>(U16(t)));
        return list;
    };
    // The brackets keep the tag boundaries visible, so that one tag "x,y" and two tags "x" and "y"
    // do not print alike, and an empty tag still shows as "[]".
    const auto shown = [](const ZTStringList& tags) {
        std::string out;
        for (const auto& t : tags) out += "[" + (t ? U8(*t) : std::string("null")) + "]";
        return out;
    };
    std::vector<std::pair<std::string, std::vector<std::string>>> cases;
    std::vector<std::string> all;
    for (const auto& row : testkit::TagTexts()) {
        cases.push_back({std::string(row.what) + " alone", {row.text}});
        // A neighbour on either side reveals a text that swallows or splits the tags beside it,
        // which the case with a single tag could miss.
        cases.push_back({std::string(row.what) + " between others", {"x", row.text, "y"}});
        all.push_back(row.text);
    }
    cases.push_back({"the whole table", all});
    for (const auto& [what, texts] : cases) {
        SCatalogInfo facts;
        ASSERT_EQ(InitCatalogInfo(facts), 1);
        ASSERT_EQ(data.ReadCatalogInfo(facts, U16("model")), 1);
        facts.folderTags = tagsOf(texts);
        ASSERT_TRUE(data.WriteCatalogInfo(facts, U16("model"))) << what;
        ZTFolderTagsByItem saved;
        ASSERT_EQ(SaveFolderTagsByItem(saved, data), 1) << what;
        // The tags in memory are replaced before the restore, so the right result can come only
        // from the saved map.
        facts.folderTags = tagsOf({"service's own"});
        ASSERT_TRUE(RestoreFolderTags(data, facts, saved)) << what;
        SCatalogInfo back;
        ASSERT_EQ(InitCatalogInfo(back), 1);
        ASSERT_EQ(data.ReadCatalogInfo(back, U16("model")), 1);
        ASSERT_TRUE(back.folderTags) << what;
        EXPECT_EQ(shown(*back.folderTags), shown(*tagsOf(texts))) << what;
    }
}

// The catalog is written once for the members together, not once per member: a package of many members
// would otherwise be written as often as it has members.
TEST_F(JobFolderTest, TheUsersEntriesOfManyMembersAreSavedOnce) {
    constexpr int kMembers = 40;
    NewCatalog(1);
    Q4TCatalogGroup* top = data.AddGroup(nullptr, U16("Top"), U16("group"), false);
    std::map<ZTString, ZTString, ZTStringOrder> saved;
    for (int i = 0; i < kMembers; ++i) {
        const std::string uuid = "member" + std::to_string(i);
        data.AddGroup(top, U16(uuid), U16("character_v4"), false)->uuid = U16(uuid);
        // The backslash keeps the second comma inside a tag: "tag0,b\,c" holds the two tags "tag0"
        // and "b,c", which is what the end of the test looks for.
        saved[U16(uuid)] = U16("tag" + std::to_string(i) + ",b\\,c");
    }
    ASSERT_TRUE(Files());
    // The second catalog is opened from the same folder on disk, so the members have to be saved
    // before that.
    ASSERT_TRUE(data.Save());
    ZTCatalogData installed;
    ZTString at = Win(package);
    ASSERT_EQ(installed.Open(&at, 0, ZTString()), 1);
    int writes = 0;
    // The hook runs for each step of a save and adds one for the step that writes the catalog
    // document. It refers to a local counter, so it has to be removed before the test can return;
    // that is why the result is kept in a variable and asserted after the removal.
    SetCatalogSaveStepHook([&writes](const char* step) { writes += std::string(step) == "write catalog.xml"; });
    const bool carried = CarryUserEntries(data, installed, saved);
    SetCatalogSaveStepHook(nullptr);
    ASSERT_TRUE(carried);
    // The limit leaves room for a few writes that do not grow with the package. Saving once per
    // member would give at least 40.
    EXPECT_LE(writes, 3) << "written " << writes << " times for " << kMembers << " members";
    // The step is 39, so the loop visits the first member and the last one, numbers 0 and 39.
    for (int i = 0; i < kMembers; i += kMembers - 1) {
        SCatalogInfo back;
        ASSERT_EQ(InitCatalogInfo(back), 1);
        ASSERT_EQ(data.ReadCatalogInfo(back, U16("member" + std::to_string(i))), 1);
        ASSERT_TRUE(back.folderTags && back.folderTags->size() == 2u) << i;
        EXPECT_EQ(U8(*back.folderTags->at(1)), "b,c") << i;
    }
}

// The installed copy an update carries the user's entries from is opened as any catalog is, through the cache
// its last opening left: the update still goes through, with the user's unsent entries whole.
TEST_F(JobFolderTest, TheUsersEntriesAreCarriedFromACopyOpenedThroughItsCache) {
    NewCatalog(1);
    Q4TCatalogGroup* top = data.AddGroup(nullptr, U16("Top"), U16("group"), false);
    data.AddGroup(top, U16("member0"), U16("character_v4"), false)->uuid = U16("member0");
    ASSERT_TRUE(Files());
    // The save comes before the folder is copied, so both copies share member0 under the same
    // uuid. That shared uuid gives the user's item a parent in the update's catalog.
    ASSERT_TRUE(data.Save());
    // The update's catalog, in a folder of its own as a stage holds it.
    const std::string staged = package + "-staged";
    fs::copy(package, staged, fs::copy_options::recursive);
    ZTCatalogData incoming;
    ZTString stagedAt = Win(staged);
    ASSERT_EQ(incoming.Open(&stagedAt, 1, ZTString()), 1);
    // The user's own copy gains an unsent item.
    auto* member = dynamic_cast<Q4TCatalogGroup*>(data.FindElement(nullptr, U16("member0")));
    ASSERT_TRUE(member);
    // The item is added after the staged copy was made, so the incoming catalog can have it only
    // by being carried over.
    data.AddItem(member, U16("Mine"), U16("tone"), false)->uuid = U16("users-item");
    ASSERT_TRUE(data.Save());
    ZTString at = Win(package);
    {
        // Two openings in a row establish the starting point: the first leaves the cache and the
        // second proves that it is used. Without that proof the test could pass by reading the
        // document.
        ZTCatalogData plain;
        ASSERT_EQ(plain.Open(&at, 0, ZTString()), 1);
        ZTCatalogData again;
        ASSERT_EQ(again.Open(&at, 0, ZTString()), 1);
        ASSERT_EQ(again.openedFromCache, 1) << "an opening after the first reads the cache the first left";
    }
    ZTCatalogData installed;
    ASSERT_TRUE(OpenInstalledCatalog(installed, at, 0));
    std::map<ZTString, ZTString, ZTStringOrder> saved;
    saved[U16("member0")] = U16("tag");
    ASSERT_TRUE(CarryUserEntries(incoming, installed, saved)) << "an update over a cached copy fails";
    EXPECT_TRUE(incoming.FindElement(nullptr, U16("users-item"))) << "the user's unsent item";
    fs::remove_all(staged);
}

// Neither copy has a files table, in its document or its cache (no entry of it names a file): the update
// still carries the user's unsent entries, as it does for a table with no records.
TEST_F(JobFolderTest, TheUsersEntriesAreCarriedBetweenCopiesWithoutAFilesTable) {
    NewCatalog(1);
    Q4TCatalogGroup* top = data.AddGroup(nullptr, U16("Top"), U16("group"), false);
    data.AddGroup(top, U16("member0"), U16("character_v4"), false)->uuid = U16("member0");
    // The absence of the files table is checked in memory here and in the written document below.
    // The sibling test above calls Files() before saving; this one leaves it out.
    ASSERT_FALSE(data.documents.GetArchive()->FindChildByTag(U16("files")));
    ASSERT_TRUE(data.Save());
    ASSERT_EQ(Read(package + "/catalog.xml").find("<files"), std::string::npos);
    const std::string staged = package + "-staged";
    fs::copy(package, staged, fs::copy_options::recursive);
    auto* member = dynamic_cast<Q4TCatalogGroup*>(data.FindElement(nullptr, U16("member0")));
    ASSERT_TRUE(member);
    data.AddItem(member, U16("Mine"), U16("tone"), false)->uuid = U16("users-item");
    ASSERT_TRUE(data.Save());
    ZTString at = Win(package), stagedAt = Win(staged);
    // The document pass comes first because an opening leaves a cache behind. The second pass
    // makes an extra opening of its own so that the cache is sure to exist.
    for (const bool throughCache : {false, true}) {
        SCOPED_TRACE(throughCache ? "the installed copy read through its cache" : "read from its document");
        if (throughCache) {
            ZTCatalogData first;
            ASSERT_EQ(first.Open(&at, 0, ZTString()), 1);
        }
        ZTCatalogData incoming, installed;
        ASSERT_EQ(incoming.Open(&stagedAt, 1, ZTString()), 1);
        ASSERT_TRUE(OpenInstalledCatalog(installed, at, 0));
        std::map<ZTString, ZTString, ZTStringOrder> saved;
        // The saved map is empty, so there are no folder tags to restore and the user's item is
        // the one thing to carry.
        ASSERT_TRUE(CarryUserEntries(incoming, installed, saved)) << "an update of a copy without files fails";
        EXPECT_TRUE(incoming.FindElement(nullptr, U16("users-item"))) << "the user's unsent item";
        // The staged catalog is also checked as a package on disk, so a carry that reports success
        // but leaves an inconsistent catalog fails here.
        EXPECT_EQ(testkit::JoinedFindings(testkit::CheckPackageCatalog(stagedAt), "\n  "), "");
        fs::remove_all(staged);
        fs::copy(package, staged, fs::copy_options::recursive);
    }
    fs::remove_all(staged);
}

// Units no UTF-8 text holds: surrogates alone or swapped, beside the escape and the separator.
TEST(FolderTagJoin, TagsOfAnyUnitsComeBackWhole) {
    // The rows mix the escape character, the separator, empty tags and letters that follow a
    // backslash. A tag whose own text looks like an escape sequence must come back as that text,
    // and two empty tags must come back as two.
    const std::vector<std::vector<std::u16string>> cases = {
        {u"\xD800"}, {u"a\xDC00"}, {u"\xDC00\xD800", u","}, {u"\\", u"\xD800\\"},
        {u"\\e", u"", u"e"}, {u"", u""}, {u"\\", u"\\"}, {u"e\\", u"\\e\\"},
    };
    for (const auto& texts : cases) {
        ZTStringList tags;
        std::u16string expected;
        for (const auto& t : texts) {
            tags.push_back(std::make_shared<ZTString>(std::u16string_view(t)));
            expected += u"[" + t + u"]";
        }
        ZTStringList back;
        // Joining and splitting are called directly, with no catalog in between, so the units do
        // not have to survive being stored as XML.
        SplitFolderTags(back, JoinFolderTags(tags));
        std::u16string shown;
        for (const auto& t : back) shown += u"[" + std::u16string(t->GetView()) + u"]";
        // The comparison is made on the UTF-16 units themselves. Lone surrogates have no UTF-8
        // form, so comparing converted texts could hide a difference; the conversion serves the
        // failure message.
        EXPECT_TRUE(shown == expected) << U8(ZTString(std::u16string_view(expected)));
    }
}

// The installed copy's cache stands while its document cannot be read (damaged in place, its time kept): the
// opening refuses and names the document; it goes on once the document reads again, or once the cache is the
// only copy left.
TEST_F(JobFolderTest, ACopyWhoseDocumentCannotBeReadIsRefusedWithItsPlaceUntilItReadsOrGoes) {
    NewCatalog(1);
    Q4TCatalogGroup* top = data.AddGroup(nullptr, U16("Top"), U16("group"), false);
    data.AddGroup(top, U16("member0"), U16("character_v4"), false)->uuid = U16("member0");
    ASSERT_TRUE(data.Save());
    const std::string document = package + "/catalog.xml", whole = Read(document);
    ZTString at = Win(package);
    {
        ZTCatalogData first;
        ASSERT_EQ(first.Open(&at, 0, ZTString()), 1);
        ASSERT_TRUE(Exists(package + "/catalog.cac")) << "the opening left its cache";
    }
    const auto stamp = fs::last_write_time(document);
    // Writes the given bytes and then puts the old modification time back, so the time gives no
    // hint that the content changed. Despite its name it is also used to restore the whole
    // document.
    const auto damage = [&](const std::string& bytes) {
        Write(document, bytes);
        fs::last_write_time(document, stamp);
    };
    damage(whole.substr(0, whole.size() / 2));
    // The second run shows that a refusal leaves nothing behind that would let the next attempt
    // through.
    for (int run = 0; run < 2; ++run) {
        ZTCatalogData installed;
        ZTString unreadable;
        EXPECT_FALSE(OpenInstalledCatalog(installed, at, 0, &unreadable)) << "run " << run;
        EXPECT_EQ(U8(unreadable), U8(Win(document))) << "the place the user is told, run " << run;
    }
    damage(whole);
    {
        ZTCatalogData installed;
        // On success the place stays empty, so a caller can take a filled text to mean that there
        // is something to tell the user.
        ZTString unreadable;
        EXPECT_TRUE(OpenInstalledCatalog(installed, at, 0, &unreadable)) << "the document reads again";
        EXPECT_EQ(U8(unreadable), "");
    }
    damage(whole.substr(0, whole.size() / 2));
    {
        ZTCatalogData first;
        // A plain opening succeeds although the document is cut in half, which is the difference
        // from OpenInstalledCatalog: that one refused the same state above.
        ASSERT_EQ(first.Open(&at, 0, ZTString()), 1);
    }
    fs::remove(document);
    ZTCatalogData installed;
    EXPECT_TRUE(OpenInstalledCatalog(installed, at, 0)) << "the cache is the only copy";
    // The member must be found in the opened catalog, since an opening that succeeded with an
    // empty one would lose the user's entries without a word.
    EXPECT_TRUE(installed.FindElement(nullptr, U16("member0")));
    LeaveCatalogNotWhole("the package's document was taken away by hand: its cache alone stands");
}

// A copy whose catalog documents are gone and whose cache does not read either, or a package folder that is
// not there: the opening refuses and names the package folder, the one place left to tell.
TEST_F(JobFolderTest, ACopyWithNoDocumentThatCannotBeReadIsRefusedWithItsFolder) {
    NewCatalog(1);
    data.AddGroup(nullptr, U16("Top"), U16("group"), false);
    ASSERT_TRUE(data.Save());
    ZTString at = Win(package);
    {
        ZTCatalogData first;
        ASSERT_EQ(first.Open(&at, 0, ZTString()), 1);
        ASSERT_TRUE(Exists(package + "/catalog.cac")) << "the opening left its cache";
    }
    fs::remove(package + "/catalog.xml");
    // The cache is replaced with text it cannot be read from, after the document is removed, so
    // neither source is left.
    Write(package + "/catalog.cac", "not a cache");
    {
        ZTCatalogData installed;
        ZTString unreadable;
        EXPECT_FALSE(OpenInstalledCatalog(installed, at, 0, &unreadable));
        // With the document missing, the place reported is the package folder and not the path of
        // catalog.xml, unlike the case of a damaged document.
        EXPECT_EQ(U8(unreadable), U8(at)) << "the place the user is told";
    }
    fs::remove_all(package);
    ZTCatalogData installed;
    // A fresh string is used so that the place left by the refusal above cannot satisfy this
    // check.
    ZTString unreadable;
    EXPECT_FALSE(OpenInstalledCatalog(installed, at, 0, &unreadable));
    EXPECT_EQ(U8(unreadable), U8(at)) << "the place the user is told";
}

TEST_F(JobFolderTest, AnApplicationIsInstalledWhenRegisteredWithAnExistingPath) {
    ZTString folder;
    GetSpecialFolderPath(folder, kSpecialFolderCommonAppData);
    AppendPath(folder, U16("VANDREL\\Quilvane\\InstallPath"));
    CreateFolderTree(folder);
    const std::string registry = w32c::ToUnixPath(folder.GetView(), false);
    Write(root + "/velmora.exe", "");
    // Two registrations are written: one points to a file that exists, the other to a file that
    // was not created. Both files are in place before the registry is created.
    Write(registry + "/velmora15.ini", "\"AppPath\"=\"" + U8(Win(root + "/velmora.exe")) + "\";");
    Write(registry + "/brisel15.txt", "\"AppPath\"=\"" + U8(Win(root + "/gone.exe")) + "\";");
    // The registration files are already on disk, yet the answer is no until CreateAppRegistry has
    // been called.
    EXPECT_FALSE(IsAppInstalled(VelmoraAppId())) << "no registry: not installed";
    CreateAppRegistry(U16(".:VANDREL:Quilvane:InstallPath"));
    EXPECT_TRUE(IsAppInstalled(VelmoraAppId()));
    // Every ASCII letter of the identifier in the other case.
    std::u16string swapped(VelmoraAppId().GetView());
    bool anyLetter = false;
    // Upper and lower case ASCII letters lie 32 apart, so subtracting or adding 32 swaps the case.
    // Digits and punctuation are left as they are.
    for (char16_t& c : swapped) {
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32), anyLetter = true;
        else if (c >= u'A' && c <= u'Z') c = char16_t(c + 32), anyLetter = true;
    }
    // An identifier without letters would come out unchanged, and the next check would then prove
    // nothing about case.
    ASSERT_TRUE(anyLetter);
    const ZTString folded(swapped);
    EXPECT_TRUE(IsAppInstalled(folded)) << "the identifier is compared with case folded";
    EXPECT_FALSE(IsAppInstalled(BriselAppId())) << "its install path is gone";
    EXPECT_FALSE(IsAppInstalled(OstraneAppId())) << "not registered";
    // The registry is shared state set up by this test, so it is taken down for the tests that
    // follow.
    DestroyAppRegistry();
}

// Launch counts: files written by an independent writer of the format.
class LaunchCountTest : public PackageTest {
protected:
    std::string FilePath(const char* app) {
        ZTString roaming;
        GetSpecialFolderPath(roaming, 7);
        AppendPath(roaming, U16("Family"));
        for (const char* part : {"promenade", "bootcount"}) AppendPath(roaming, U16(part));
        // The folders are created before the application's name is appended, because that last
        // part is the file itself and must not become a folder.
        CreateFolderTree(roaming);
        AppendPath(roaming, U16(app));
        return w32c::ToUnixPath(roaming.GetView(), true);
    }
    // Hides the fixture's Read, which returns a file's bytes, so the tests below name that one in
    // full when they want it. The map starts with a stale entry to show that the reader replaces
    // what the caller had, also when the file is missing or damaged.
    static std::map<std::string, int32_t> Read(const char* app) {
        std::map<ZTString, int32_t, ZTStringOrder> counts{{U16("stale"), 1}};
        ReadLaunchCounts(counts, U16("Family"), U16(app));
        std::map<std::string, int32_t> out;
        for (const auto& [k, v] : counts) out[U8(k)] = v;
        return out;
    }
};

TEST_F(LaunchCountTest, RecordsWrittenByAnIndependentWriterAreReadBack) {
    // One line per request: the file's path, then the writer's records (name, count) or raw lines.
    const std::string writer = R"PY(
import sys
def field(t):
    return str(len(t.encode('utf-16-le')) // 2) + ':' + t
for line in sys.stdin:
    parts = line.rstrip('\n').split('\t')
    path, sep, rest = parts[0], parts[1].encode().decode('unicode_escape'), parts[2:]
    out = []
    for r in rest:
        if r.startswith('raw='):
            out.append(r[4:])
        else:
            fields = r.split('|')
            out.append(str(len(fields)) + ':' + ':'.join(field(f) for f in fields))
    with open(path, 'wb') as f:
        f.write(sep.join(out).encode('utf-8'))
    print('ok')
)PY";
    const std::string a = FilePath("AppA"), b = FilePath("AppB"), c = FilePath("AppC"), d = FilePath("AppD"),
                      e = FilePath("AppE");
    // A request is one line split at tabs, so the line break to use is sent in escaped form and
    // decoded by the writer. A record is its field count followed by a length and text for each
    // field: "blank|12" becomes "2:5:blank:2:12". The lengths let a name contain a colon, as the
    // Japanese one does with its 6 units, and a third field is accepted. AppC holds "x2" where a
    // number belongs, and AppD ends in a record with one field.
    const auto answers = testkit::RunPython(
        writer, {a + "\t\\n\tblank|12\tdemo|4", b + "\t\\r\\n\tblank|12\tblank|7\traw=\t日本語:名前|3|extra",
                 c + "\t\\r\traw=2:5:blank:2:x2\tdemo|4", d + "\t\\n\tblank|12\traw=1:5:blank",
                 e + "\t\\n\tbig|4294967297\tneg|-1"});
    // The writer answers once per file, so five answers mean that all the files were written
    // before reading starts.
    ASSERT_EQ(answers.size(), 5u);
    EXPECT_EQ(Read("AppA"), (std::map<std::string, int32_t>{{"blank", 12}, {"demo", 4}}));
    EXPECT_EQ(Read("AppB"), (std::map<std::string, int32_t>{{"blank", 12}, {"日本語:名前", 3}}))
        << "the first line of a name wins; lengths count UTF-16 units";
    // 4294967297 is 2 to the power of 32 plus 1, so keeping the low 32 bits leaves 1.
    EXPECT_EQ(Read("AppE"), (std::map<std::string, int32_t>{{"big", 1}, {"neg", -1}})) << "the low 32 bits";
    // Damaged files give nothing and stay byte for byte as their application wrote them.
    for (const auto& [app, path] : {std::pair<const char*, std::string>{"AppC", c}, {"AppD", d}}) {
        const std::string before = packagetest::PackageTest::Read(path);
        // One bad record discards the whole file: AppD begins with a good record for "blank", and
        // that one is not returned either.
        EXPECT_TRUE(Read(app).empty()) << app;
        EXPECT_EQ(packagetest::PackageTest::Read(path), before) << app;
        EXPECT_FALSE(before.empty());
    }
}

TEST_F(LaunchCountTest, MissingAndEmptyFilesGiveAnEmptyMap) {
    EXPECT_TRUE(Read("Nobody").empty());
    const std::string path = FilePath("Empty");
    Write(path, "");
    EXPECT_TRUE(Read("Empty").empty());
    // Reading an empty file must not remove it.
    EXPECT_TRUE(fs::exists(path));
    // The second line holds just a carriage return and counts as empty too. The one record left is
    // name "x" with count 5.
    Write(path, "\n\r\n\n2:1:x:1:5\n\n");
    EXPECT_EQ(Read("Empty"), (std::map<std::string, int32_t>{{"x", 5}})) << "empty lines are skipped";
}

// A line is split on its bytes before it is decoded: an over-long carriage return, line feed or NUL in a
// name stays one replacement character, so the names read are the names the line held and write back alike.
TEST_F(LaunchCountTest, OverLongLineBreaksInANameStayReplacementCharacters) {
    const std::string path = FilePath("OverLong");
    // The byte pairs are two-byte forms of carriage return, line feed and NUL, and each counts as
    // one unit in the lengths: "a", the pair and "b" make 3. The literal is broken before "b"
    // because that letter would otherwise be read as part of the hexadecimal escape.
    Write(path, "2:1:\xC0\x8D:1:1\n2:1:\xC0\x8A:1:2\n2:3:a\xC0\x80" "b:1:3\n");
    EXPECT_EQ(Read("OverLong"), (std::map<std::string, int32_t>{{"\xEF\xBF\xBD", 1}, {"a\xEF\xBF\xBD" "b", 3}}))
        << "the first two names are the same replacement character; the first line of a name wins";
    // A lead byte without its continuation byte is no UTF-8 at all: the file is damaged, as with a cut one.
    Write(path, "2:1:x:1:1\n2:1:\xC0\x4D:1:2\n");
    // The first line is a good record for "x", but the broken second line makes the result empty.
    EXPECT_TRUE(Read("OverLong").empty());
}

} // namespace
