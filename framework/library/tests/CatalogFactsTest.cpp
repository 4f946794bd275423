/*
 * Tests how the facts of a catalog element pass between an SCatalogInfo and the three documents of
 * a package: catalog.xml, info.xml and zeldata/layerData.xml, the hub document. The usual path is
 * InitCatalogInfo, ReadCatalogInfo, a change of some fields, WriteCatalogInfo and then Save or
 * SavePacked. WriteCatalogInfo already puts the hub document on disk, before the save, so the
 * tests of refused, killed and unsaved edits check that this half shares the fate of the rest. A
 * Python script writes and reads the same documents, so that a mistake shared by the catalog's own
 * reader and writer would still show.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/tests/PackageTestKit.h"
#include "testkit/KillPoints.h"
#include "win32compat/kernel/LockFiles.h"

using namespace Zantor;
using namespace packagetest;

namespace {

// Writes and reads info lists and catalog dates with ElementTree, apart from the catalog code.
const char* kInfoTool = R"PY(
import json, os, sys
import xml.etree.ElementTree as ET
for line in sys.stdin:
    p = line.rstrip('\n').split('\t')
    if p[0] == 'I':
        spec = json.loads(p[2])
        root = ET.Element('infolist')
        ET.SubElement(root, 'version').text = spec['version']
        for info in spec['infos']:
            e = ET.SubElement(root, 'info', uuid=info['uuid'])
            for key, values in info['lists']:
                d = ET.SubElement(e, 'datalist', key=key)
                for v in values:
                    ET.SubElement(d, 'data').text = v
        os.makedirs(os.path.dirname(p[1]), exist_ok=True)
        ET.ElementTree(root).write(p[1], encoding='utf-8', xml_declaration=True)
        print('ok')
    elif p[0] == 'R':
        root = ET.parse(p[1]).getroot()
        out = {'version': ''.join(v.text or '' for v in root.findall('version'))}
        for info in root.findall('info'):
            out[info.get('uuid')] = {d.get('key'): [x.text or '' for x in d.findall('data')] for d in info.findall('datalist')}
        print(json.dumps(out, sort_keys=True))
    elif p[0] == 'D':
        root = ET.parse(p[1]).getroot()
        found = [e for e in root.iter() if e.get('uuid') == p[2]]
        dates = [found[0].find(t) for t in ('created_date', 'modified_date')] if found else []
        print(','.join('absent' if d is None else (d.text or '') for d in dates))
    elif p[0] == 'U':
        t = float(p[2])
        os.utime(p[1], (t, t))
        print('ok')
    sys.stdout.flush()
)PY";

// Two ways to a package: MakeMaterial fills the fixture's own data, while the one-item helpers
// fill a catalog the caller passes in. The second way lets a test build several packages in a loop
// and read each with an object that holds nothing from the edit.
class CatalogFactsTest : public PackageTest {
protected:
    static std::vector<std::string> Tool(const std::vector<std::string>& lines) {
        // One command line gives one answer line, so answers[i] belongs to lines[i].
        std::vector<std::string> answers = testkit::RunPython(kInfoTool, lines);
        EXPECT_EQ(answers.size(), lines.size());
        // The count is checked without stopping, because a fatal assertion cannot stand in a
        // function that returns a value. Filling up with empty strings then keeps a caller's
        // back[0] or back[2] in range when the script failed early.
        answers.resize(lines.size());
        return answers;
    }

    // A material package: group "g1" holding the item "it-1" (created 2015/06/30 18:05:09, modified
    // before 1970), and a hub-data reference on the catalog element only.
    void MakeMaterial() {
        NewCatalog(0);
        Q4TCatalogGroup* group = data.AddGroup(nullptr, U16("G"), U16("material"), false);
        Named(group, "g1");
        Q4TCatalogItem* item = data.AddItem(group, U16("Tone"), U16("tone"), false);
        Named(item, "it-1");
        // A valid date and one before 1970, so that one reading covers both the stored date and
        // the fallback to the file's time.
        item->createdDate = U16("2015/06/30 18:05:09");
        item->modifiedDate = U16("1969/12/31 23:59:59");
        item->ServerId() = U16("12.9");
        // The null element puts the reference on the catalog itself. The item has none of its own,
        // which lets a later reading show that it takes over the catalog's.
        ASSERT_EQ(data.AddFileRefs(nullptr, 4, List({".\\zeldata\\layerData.xml"}), 0), 1);
        ASSERT_TRUE(data.Save());
    }

    // Joined puts "|" between the entries, so a list of "a" and "b" compares as "a|b".
    static std::string Texts(const ZTSharedStringList& list) { return Joined(list); }

    // A fresh package folder, made holds its catalog of the one item "it-1", facts what it says of itself.
    void MakeOneItemCatalog(ZTCatalogData& made, SCatalogInfo& facts) {
        // Starting from an empty folder lets the loops below call this once per round without
        // documents of the round before.
        fs::remove_all(package);
        fs::create_directories(package);
        ASSERT_TRUE(made.CreateCatalog(Win(package), ZTString("cat-uuid"), 0, ZTString("Cat"), ZTString("2.0.2")));
        Named(made.AddItem(made.AddGroup(nullptr, U16("G"), U16("material"), false), U16("I"), U16("tone"), false),
              "it-1");
        ASSERT_EQ(InitCatalogInfo(facts), 1);
        // The empty uuid picks the item here, not the catalog: in a package of type 0 the facts
        // read this way are those of "it-1".
        ASSERT_EQ(made.ReadCatalogInfo(facts, ZTString()), 1);
    }

    // The tone catalog says once it opened the package again (-1: it could not).
    int32_t ToneReopened(ZTCatalogData& catalog) {
        // Works on the object it is given. A new one shows what is on disk; one with an unsaved
        // edit shows whether opening drops that edit. The answer -1 differs from the tones the
        // tests store, so a failed opening cannot pass for a value.
        const ZTString folder = Win(package);
        SCatalogInfo read;
        if (catalog.Open(&folder, 1, ZTString()) != 1 || InitCatalogInfo(read) != 1 ||
            catalog.ReadCatalogInfo(read, ZTString()) != 1)
            return -1;
        return read.tone;
    }

    // As MakeOneItemCatalog, its facts saved with tone 1; answers its hub document's path.
    std::string MakeSavedToneCatalog(ZTCatalogData& made, SCatalogInfo& facts) {
        MakeOneItemCatalog(made, facts);
        facts.tone = 1;
        // Non-fatal checks, since the function returns the path. The write makes the hub document
        // and the save settles it, so the callers start from a finished edit with tone 1.
        EXPECT_EQ(made.WriteCatalogInfo(facts, ZTString()), 1);
        EXPECT_TRUE(made.Save());
        return package + "/zeldata/layerData.xml";
    }
};

TEST_F(CatalogFactsTest, InitAndReleaseGiveTheDefaults) {
    SCatalogInfo info;
    ASSERT_EQ(InitCatalogInfo(info), 1);
    EXPECT_EQ(info.uploadable, 1);
    EXPECT_EQ(info.readOnly + info.licensed + info.shareEdit, 0);
    // The four -1 values mean unset for the position and the sub color, as 0 would be a usable
    // number; toneKind starts at 1.
    EXPECT_EQ(std::vector<int32_t>({info.superPosition, info.subColorRed, info.subColorGreen, info.subColorBlue,
                                    info.toneKind}),
              std::vector<int32_t>({-1, -1, -1, -1, 1}));
    EXPECT_EQ(std::vector<double>({info.toneLines, info.concentration, info.toneAngle, info.noizeSize,
                                   info.noizeCoefficient}),
              std::vector<double>({60.0, 40.0, 45.0, 10.0, 0.0}));
    ASSERT_TRUE(info.name && info.tags && info.extraTextList1);
    EXPECT_TRUE(info.tags->empty());
    ReleaseCatalogInfo(info);
    // Release drops the strings and lists but leaves the plain numbers as they were, which the two
    // checks after it show on uploadable and toneKind.
    EXPECT_FALSE(info.name || info.lead || info.tags || info.systemTags || info.folderTags || info.updateHistory ||
                 info.extraTextList2 || info.ornUuid);
    EXPECT_EQ(info.uploadable, 1);
    EXPECT_EQ(info.toneKind, 1);
}

// One text is read in three forms. The int form cuts the fraction ("12.9" gives 12) and answers 0
// for text that is no number or lies outside 32 bits. The unsigned form answers all bits set
// instead, seen here as -1. The double form keeps the whole value and answers 0.0 for "abc".
TEST_F(CatalogFactsTest, ValueFormsOfInfoEntries) {
    const struct {
        const char* text;
        int32_t asInt;
        int32_t asUnsigned;
        double asDouble;
    } cases[] = {{"12.9", 12, 12, 12.9},         {"-3.5", -3, -3, -3.5},  {"4294967295", 0, -1, 4294967295.0},
                 {"abc", 0, -1, 0.0},            {"7", 7, 7, 7.0},        {"60.000000", 60, 60, 60.0},
                 // Past the 32 bits of the int form: no int value, not its low bits; the unsigned form
                 // keeps the low bits up to 2^32 - 1 only.
                 {"3000000000", 0, -1294967296, 3000000000.0}, {"4294967296", 0, -1, 4294967296.0},
                 {"2147483647", 2147483647, 2147483647, 2147483647.0}, {"-2147483648", INT32_MIN, INT32_MIN, -2147483648.0},
                 {"-2147483649", 0, -1, -2147483649.0}};
    for (const auto& c : cases) {
        Q4TCatalogInfo entry;
        ZTCatalogData::SetInfoString(&entry, U16("k"), U16(c.text));
        // 99 is no expected result of any row, so a getter that left its output untouched on bad
        // text would be noticed.
        int32_t i = 99;
        uint32_t u = 99;
        double d = 99;
        ZTCatalogData::GetInfoInt(i, &entry, U16("k"));
        ZTCatalogData::GetInfoUInt(u, &entry, U16("k"));
        ZTCatalogData::GetInfoDouble(d, &entry, U16("k"));
        EXPECT_EQ(i, c.asInt) << c.text;
        // Compared as signed, so 3000000000 appears as 3000000000 - 4294967296 = -1294967296, and
        // 4294967295 as -1.
        EXPECT_EQ(int32_t(u), c.asUnsigned) << c.text;
        EXPECT_DOUBLE_EQ(d, c.asDouble) << c.text;
    }
}

// Goes both ways through the documents: Python writes, the catalog reads, the facts are changed
// and saved, and Python reads the result. Values that are no numbers are mixed in to show which
// form each field is read with.
TEST_F(CatalogFactsTest, ReadsWhatPythonWroteAndWritesWhatPythonReads) {
    MakeMaterial();
    const std::string info = package + "/info.xml", hub = package + "/zeldata/layerData.xml";
    // Info and hub entries are tied to the item by its uuid "it-1". The last command sets the time
    // of catalog.xml and has to come after the save in MakeMaterial, which would renew it.
    Tool({"I\t" + info + "\t" +
              R"({"version": "2.0.0", "infos": [{"uuid": "it-1", "lists": [["lead", ["Lead"]], ["tag", ["a", "b"]],)"
              R"( ["updateHistory", ["h"]]]}]})",
          "I\t" + hub + "\t" +
              R"({"version": "2.0.0", "infos": [{"uuid": "it-1", "lists": [["systemtag", ["s1"]],)"
              R"( ["foldertag", ["f1", "f2"]], ["scaling", ["12.9"]], ["isTiling", ["abc"]],)"
              R"( ["superPosition", ["-3.5"]], ["toneLines", ["abc"]], ["concentration", ["12.5"]],)"
              R"( ["subColorRed", ["4294967295"]], ["mainColorRed", ["abc"]], ["isChangeTitle", ["7"]],)"
              R"( ["toneKind", []], ["ornuuid", ["orn"]]]}]})",
          "U\t" + package + "/catalog.xml\t1500000000"});
    // A second catalog is opened from disk, because data was filled before Python replaced the
    // documents.
    const auto opened = OpenCatalogData(Win(package), 1, ZTString());
    ASSERT_NE(opened, nullptr);
    SCatalogInfo facts;
    ASSERT_EQ(InitCatalogInfo(facts), 1);
    ASSERT_EQ(opened->ReadCatalogInfo(facts, ZTString()), 1);
    EXPECT_EQ(U8(*facts.uuid) + "|" + U8(*facts.name) + "|" + U8(*facts.type) + "|" + U8(*facts.catalogUuid), "it-1|Tone|tone|cat-uuid");
    // From the server id "12.9", cut to a whole number.
    EXPECT_EQ(facts.elementId, 12);
    EXPECT_EQ(U8(*facts.lead) + "|" + Texts(facts.tags) + "|" + U8(*facts.updateHistory), "Lead|a|b|h");
    EXPECT_EQ(Texts(facts.systemTags) + "|" + Texts(facts.folderTags), "s1|f1|f2");
    EXPECT_EQ(facts.scaling, 12);
    // "abc" in an int field gives 0, while in mainColorRed below, read in the unsigned form, it
    // gives -1.
    EXPECT_EQ(facts.isTiling, 0);
    EXPECT_EQ(facts.superPosition, -3);
    // A present but unreadable value overwrites the default of 60 with 0; only an absent entry
    // leaves the default, as toneKind shows.
    EXPECT_EQ(facts.toneLines, 0.0);
    EXPECT_EQ(facts.concentration, 12.5);
    // 4294967295 is how an unset color is stored, and it comes back as -1.
    EXPECT_EQ(facts.subColorRed, -1);
    EXPECT_EQ(facts.mainColorRed, -1);
    EXPECT_EQ(facts.isChangeTitle, 7);
    EXPECT_EQ(facts.toneKind, 1);  // a list without values is absent
    EXPECT_EQ(U8(*facts.ornUuid), "orn");
    EXPECT_EQ(std::vector<int32_t>({facts.createdDate.year, facts.createdDate.month, facts.createdDate.day,
                                    facts.createdDate.hour, facts.createdDate.minute, facts.createdDate.second}),
              std::vector<int32_t>({2015, 6, 30, 18, 5, 9}));
    // Before 1970: the last write of "catalog.xml" (2017-07-14 02:40:00 UTC), zone UTC in tests.
    EXPECT_EQ(std::vector<int32_t>({facts.modifiedDate.year, facts.modifiedDate.month, facts.modifiedDate.day,
                                    facts.modifiedDate.hour, facts.modifiedDate.minute, facts.modifiedDate.second}),
              std::vector<int32_t>({2017, 7, 14, 2, 40, 0}));
    // The item borrowed the catalog's hub data and now refers to it itself.
    auto refs = List();
    // The code 4 is the one MakeMaterial used for the hub reference, asked now of the item instead
    // of the catalog.
    ASSERT_EQ(opened->CollectFileRefs(refs, opened->FindElement(nullptr, U16("it-1")), 4), 1);
    EXPECT_EQ(Joined(refs), ".\\zeldata\\layerData.xml");
    // Reading twice appends the lists again.
    ASSERT_EQ(opened->ReadCatalogInfo(facts, ZTString()), 1);
    // Only the lists grow; single strings such as the lead are replaced. A caller that reads again
    // into the same facts has to reset the lists first.
    EXPECT_EQ(Texts(facts.tags), "a|b|a|b");

    *facts.lead = U16("New");
    // Replaces the doubled tags. The system tags are left doubled on purpose, so "s1" is expected
    // twice in the hub document below.
    facts.tags = List({"x"});
    facts.superPosition = -1;
    // The same -1 is written in two forms: superPosition as "-1", the sub color as "4294967295".
    facts.subColorRed = -1;
    facts.toneLines = 61.5;
    // Month 0 makes the date invalid, and the item then has no created_date element at all, seen
    // as "absent" from the script.
    facts.createdDate.month = 0;
    facts.modifiedDate = SDateTime{2020, 1, 2, 3, 4, 5};
    ASSERT_EQ(opened->WriteCatalogInfo(facts, ZTString()), 1);
    ASSERT_TRUE(opened->Save());
    const auto back = Tool({"R\t" + info, "R\t" + hub, "D\t" + package + "/catalog.xml\tit-1"});
    // The script sorts the keys of its JSON, so this text with lead, tag and updateHistory in that
    // order can be searched for as a whole.
    EXPECT_NE(back[0].find(R"("it-1": {"lead": ["New"], "tag": ["x"], "updateHistory": ["h"]})"), std::string::npos)
        << back[0];
    for (const char* value : {R"("subColorRed": ["4294967295"])", R"("superPosition": ["-1"])",
                              R"("toneLines": ["61.5"])", R"("mainColorRed": ["4294967295"])",
                              R"("scaling": ["12"])", R"("systemtag": ["s1", "s1"])", R"("ornuuid": ["orn"])"})
        EXPECT_NE(back[1].find(value), std::string::npos) << value << " in " << back[1];
    EXPECT_EQ(back[2], "absent,2020/01/02 03:04:05");
}

// The facts and their hub data are one edit: a save that is refused leaves the hub document as it was,
// whether there was one before or not.
TEST_F(CatalogFactsTest, ARefusedSaveAfterAnEditChangesNoFile) {
    NewCatalog(0);
    Q4TCatalogGroup* group = data.AddGroup(nullptr, U16("G"), U16("material"), false);
    Named(data.AddItem(group, U16("I"), U16("tone"), false), "it-1");
    ASSERT_TRUE(data.Save());
    const std::string hubFile = package + "/zeldata/layerData.xml";
    SCatalogInfo facts;
    ASSERT_EQ(InitCatalogInfo(facts), 1);
    ASSERT_EQ(data.ReadCatalogInfo(facts, ZTString()), 1);
    // Another program holds the catalog, shared with nobody: each save is refused.
    const auto edit = [&](int32_t tone, bool packed) {
        facts.tone = tone;
        EXPECT_EQ(data.WriteCatalogInfo(facts, ZTString()), 1);
        // Opened after WriteCatalogInfo, so the hub half is already written when the save is
        // refused. The share mode 0 is what refuses other openings, and the handle closes when the
        // lambda returns, which lets the next save through.
        ZTFileHandle held(Win(package + "/catalog.xml"), ZTFileHandle::kOpenExisting, ZTFileHandle::kWrite, 0u);
        return packed ? data.SavePacked() : data.Save();
    };
    // Without a hub document before, undoing the edit means removing the file, not emptying it.
    EXPECT_FALSE(edit(3, false));
    EXPECT_FALSE(Exists(hubFile)) << "a hub document the refused edit made";
    // The same tone is written and saved once more without the lock, to get a finished hub
    // document for the second case, in which its old content has to come back.
    facts.tone = 3;
    ASSERT_EQ(data.WriteCatalogInfo(facts, ZTString()), 1);
    ASSERT_TRUE(data.Save());
    const std::string saved = Read(hubFile);
    EXPECT_FALSE(edit(4, true));
    EXPECT_EQ(Read(hubFile), saved) << "the refused edit's hub half";
}

// On a file system that gives a file one name alone, an edit with its hub document lands whole, and one whose
// save is refused leaves every document as it was.
TEST_F(CatalogFactsTest, AnEditWhereNoFileTakesASecondNameLandsOrChangesNoFile) {
    // The switch holds for the whole process. The destructor resets it even when a fatal assertion
    // leaves the test early, so later tests keep their hard links.
    struct LinksOff {
        LinksOff() { w32c::SetNoHardLinksForTests(true); }
        ~LinksOff() { w32c::SetNoHardLinksForTests(false); }
    } linksOff;
    ZTCatalogData made;
    SCatalogInfo facts;
    const std::string hubFile = MakeSavedToneCatalog(made, facts);
    facts.tone = 5;
    ASSERT_EQ(made.WriteCatalogInfo(facts, ZTString()), 1);
    ASSERT_TRUE(made.Save());
    // A new object, so that tone 5 comes from the documents and not from the memory of the one
    // that wrote it.
    ZTCatalogData reread;
    EXPECT_EQ(ToneReopened(reread), 5);
    std::vector<std::string> before;
    for (const char* name : {"/catalog.xml", "/info.xml", "/zeldata/layerData.xml"}) before.push_back(Read(package + name));
    facts.tone = 9;
    ASSERT_EQ(made.WriteCatalogInfo(facts, ZTString()), 1);
    {
        // Locks info.xml and not catalog.xml, so the refusal does not come from the catalog
        // document itself.
        ZTFileHandle held(Win(package + "/info.xml"), ZTFileHandle::kOpenExisting, ZTFileHandle::kWrite, 0u);
        EXPECT_FALSE(made.Save());
    }
    std::vector<std::string> after;
    for (const char* name : {"/catalog.xml", "/info.xml", "/zeldata/layerData.xml"}) after.push_back(Read(package + name));
    EXPECT_TRUE(after == before) << "a document the refused edit changed";
    EXPECT_EQ(Read(hubFile), before[2]);
}

// A save refused at its second document, once the first is in place: the edit's catalog, info and hub
// documents all stay as they were.
TEST_F(CatalogFactsTest, ASaveRefusedAfterItsCatalogDocumentLandedChangesNoFile) {
    // Save and SavePacked each have to undo a half-finished edit, so both go through the same
    // steps on a fresh package.
    for (const bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed" : "plain");
        ZTCatalogData made;
        SCatalogInfo facts;
        // A fatal assertion inside a helper ends only the helper. This wrapper ends the test too,
        // so it does not go on with a package half made.
        ASSERT_NO_FATAL_FAILURE(MakeOneItemCatalog(made, facts));
        *facts.name = U16("Before");
        *facts.lead = U16("lead before");
        facts.tone = 1;
        ASSERT_EQ(made.WriteCatalogInfo(facts, ZTString()), 1);
        ASSERT_TRUE(packed ? made.SavePacked() : made.Save());
        std::vector<std::string> before;
        for (const char* name : {"/catalog.xml", "/info.xml", "/zeldata/layerData.xml"}) before.push_back(Read(package + name));
        *facts.name = U16("After");
        *facts.lead = U16("lead after");
        // Name, lead and tone are all changed, so each of the three documents has a new value that
        // would show if it stayed: the name in the catalog, the lead in the info and the tone in
        // the hub document.
        facts.tone = 7;
        ASSERT_EQ(made.WriteCatalogInfo(facts, ZTString()), 1);
        {
            // Another program holds the info document, shared with nobody.
            ZTFileHandle held(Win(package + "/info.xml"), ZTFileHandle::kOpenExisting, ZTFileHandle::kWrite, 0u);
            // The catalog document comes first and can be written; the save fails at the info
            // document and has to take the first one back.
            EXPECT_FALSE(packed ? made.SavePacked() : made.Save());
        }
        std::vector<std::string> after;
        for (const char* name : {"/catalog.xml", "/info.xml", "/zeldata/layerData.xml"}) after.push_back(Read(package + name));
        EXPECT_TRUE(after[0] == before[0]) << "the catalog document";
        EXPECT_TRUE(after[1] == before[1]) << "the info document";
        EXPECT_TRUE(after[2] == before[2]) << "the hub document";
    }
}

// An edit killed at any point from its facts to the end of its save, with a hub document before it and
// without: the next opening finds the whole edit or none of it, and leaves nothing of it beside the package.
TEST_F(CatalogFactsTest, AnEditKilledAtAnyPointOpensWholeOrNotAtAll) {
    // Gathers one value from each document, so a mix of old and new shows in one comparison. The
    // results go out by reference because the assertions inside need a function without a result.
    const auto facts = [&](ZTCatalogData& catalog, std::string& name, int32_t& tone) {
        SCatalogInfo read;
        ASSERT_EQ(InitCatalogInfo(read), 1);
        ASSERT_EQ(catalog.ReadCatalogInfo(read, ZTString()), 1);
        name = U8(*read.name) + "|" + U8(*read.lead);  // the lead is the info document's
        tone = read.tone;
    };
    // The edit to be killed. It opens the package itself and returns early on failure, so it
    // depends on nothing but the folder.
    const auto edit = [&] {
        ZTCatalogData catalog;
        const ZTString folder = Win(package);
        if (catalog.Open(&folder, 1, ZTString()) != 1) return;
        // Both hooks turn the steps inside the save and the temporary files into kill points. They
        // are set after the opening, so the points begin with the edit and not with the reading
        // before it.
        SetCatalogSaveStepHook([](const char*) { testkit::KillPoint(); });
        ZTTemporaryFilePath::SetStepHookForTests([](const char*) { testkit::KillPoint(); });
        SCatalogInfo changed;
        if (InitCatalogInfo(changed) != 1 || catalog.ReadCatalogInfo(changed, ZTString()) != 1) return;
        *changed.name = U16("After");
        *changed.lead = U16("lead after");
        changed.tone = 7;
        testkit::KillPoint();
        if (catalog.WriteCatalogInfo(changed, ZTString()) != 1) return;
        // Falls between the hub document on disk and the save of the rest, where the two halves
        // are furthest apart.
        testkit::KillPoint();
        catalog.Save();
    };
    // Each with hard links and, as on a file system that gives a file one name alone, without.
    struct LinksBack {
        ~LinksBack() { w32c::SetNoHardLinksForTests(false); }
    } linksBack;
    // Rows 0 and 2 have a hub document before, rows 1 and 3 have none; rows 2 and 3 run without
    // hard links. Row 3, for instance, is the case with neither.
    for (const int row : {0, 1, 2, 3}) {
        const bool hubBefore = row % 2 == 0;
        w32c::SetNoHardLinksForTests(row >= 2);
        SCOPED_TRACE(std::string(hubBefore ? "a hub document before" : "no hub document before") +
                     (row >= 2 ? ", no hard links" : ""));
        ZTCatalogData made;
        SCatalogInfo before;
        ASSERT_NO_FATAL_FAILURE(MakeOneItemCatalog(made, before));
        *before.name = U16("Before");
        before.tone = 1;
        // WriteCatalogInfo would make the hub document, so the case without one sets a name on the
        // catalog element directly.
        if (hubBefore) ASSERT_EQ(made.WriteCatalogInfo(before, ZTString()), 1);
        else made.GetCatalogElement()->name = U16("Before");
        ASSERT_TRUE(made.Save());
        // The copy is kept apart from the package, so each kill starts from the same bytes
        // whatever the last one left.
        const std::string pristine = root + "/pristine";
        fs::remove_all(pristine);
        fs::copy(package, pristine, fs::copy_options::recursive);
        const auto listing = [&] {
            std::vector<std::string> names;
            for (const auto& e : fs::recursive_directory_iterator(package))
                names.push_back(fs::relative(e.path(), package).string());
            // A directory iterator promises no order, so the names are sorted before two listings
            // are compared.
            std::sort(names.begin(), names.end());
            return names;
        };
        const std::vector<std::string> namesBefore = listing();
        std::string name;
        int32_t tone = 0;
        facts(made, name, tone);
        // The old values are read back and not written down, because the setups with and without a
        // hub document give different ones.
        const std::string oldName = name;
        const int32_t oldTone = tone;

        // Point 0 kills nothing: the edit runs to its end and the result is the number of points
        // it passed, which bounds the loop below.
        const int points = testkit::RunKilledAtPoint(0, nullptr, edit);
        // The edit has two kill points of its own, so more than two shows that the hooks fired
        // during the save as well.
        ASSERT_GT(points, 2);
        {
            // Checks first that the edit succeeds when left alone. Otherwise a run in which
            // nothing ever landed would pass as undone at each point.
            ZTCatalogData opened;
            const ZTString folder = Win(package);
            ASSERT_EQ(opened.Open(&folder, 1, ZTString()), 1);
            facts(opened, name, tone);
            ASSERT_EQ(name + "/" + std::to_string(tone), "After|lead after/7") << "the edit that lived";
        }
        for (int n = 1; n <= points; ++n) {
            SCOPED_TRACE("killed at point " + std::to_string(n) + " of " + std::to_string(points));
            fs::remove_all(package);
            fs::copy(pristine, package, fs::copy_options::recursive);
            // -1 reports that the run was killed. Any other answer would mean that it got past
            // point n, and the round would test nothing.
            ASSERT_EQ(testkit::RunKilledAtPoint(n, nullptr, edit), -1);
            ZTCatalogData opened;
            const ZTString folder = Win(package);
            // This opening is the step under test: it has to settle what the killed run left
            // before the facts are read.
            ASSERT_EQ(opened.Open(&folder, 1, ZTString()), 1);
            facts(opened, name, tone);
            const std::string seen = name + "/" + std::to_string(tone);
            // Either side is right, depending on how far the save had come. A new name with the
            // old tone, or the reverse, is not.
            EXPECT_TRUE(seen == oldName + "/" + std::to_string(oldTone) || seen == "After|lead after/7") << "a mix: " << seen;
            // Undone, the hub document is the one before, or none where there was none.
            const std::string hubFile = "/zeldata/layerData.xml";
            // Checked only for an undone edit; after a landed one the hub document rightly differs
            // from the copy.
            if (seen != "After|lead after/7") {
                EXPECT_EQ(Exists(package + hubFile), Exists(pristine + hubFile));
                if (Exists(pristine + hubFile)) {
                    EXPECT_EQ(Read(package + hubFile), Read(pristine + hubFile));
                }
            }
            // What the killed edit left beside the package is gone with the opening (its hub document stays).
            std::vector<std::string> names = listing();
            // Matching from the start of the relative path drops the zeldata folder and what lies
            // in it. The hub document was compared above and may exist after a landed edit where
            // there was none before.
            std::erase_if(names, [](const std::string& n) { return n.find("zeldata") == 0 || n == "catalog.cac"; });
            std::vector<std::string> expected = namesBefore;
            std::erase_if(expected, [](const std::string& n) { return n.find("zeldata") == 0; });
            EXPECT_EQ(testing::PrintToString(names), testing::PrintToString(expected));
            // Looks through zeldata as well, which the listing above leaves out.
            for (const auto& e : fs::recursive_directory_iterator(package))
                EXPECT_EQ(e.path().filename().string().find(".kept"), std::string::npos) << e.path();
            EXPECT_EQ(testkit::JoinedFindings(testkit::CheckPackageCatalog(Win(package)), "\n  "), "");
        }
    }
}

// An edit killed before its save, then the catalog document replaced by another writer (another program's
// save, a user's copy) before the next opening: the edit never landed, and that opening undoes it.
TEST_F(CatalogFactsTest, AnEditKilledBeforeItsSaveStaysUndoneWhenAnotherWriterReplacesTheCatalog) {
    std::string hubFile;
    {
        // The inner scope ends this catalog before the killed run opens the same package.
        ZTCatalogData made;
        SCatalogInfo before;
        ASSERT_NO_FATAL_FAILURE(hubFile = MakeSavedToneCatalog(made, before));
    }
    const std::string hubBefore = Read(hubFile);
    // No hooks are set here, so the first kill point is the one after WriteCatalogInfo: the hub
    // document has tone 7 and the save is not reached.
    ASSERT_EQ(testkit::RunKilledAtPoint(1, nullptr, [&] {
                  ZTCatalogData catalog;
                  const ZTString folder = Win(package);
                  if (catalog.Open(&folder, 1, ZTString()) != 1) return;
                  SCatalogInfo changed;
                  if (InitCatalogInfo(changed) != 1 || catalog.ReadCatalogInfo(changed, ZTString()) != 1) return;
                  changed.tone = 7;
                  if (catalog.WriteCatalogInfo(changed, ZTString()) != 1) return;
                  testkit::KillPoint();
                  catalog.Save();
              }),
              -1);
    // Makes sure there is something to undo; were the hub document unchanged, the checks below
    // would pass without proof.
    ASSERT_NE(Read(hubFile), hubBefore) << "the killed edit wrote its hub half";
    // The same catalog written beside and moved over it, as a safe save does.
    fs::copy_file(package + "/catalog.xml", package + "/catalog.xml.theirs");
    // The content is the same but the file is a new one, so a changed catalog.xml must not be
    // taken as a sign that the edit was saved.
    fs::rename(package + "/catalog.xml.theirs", package + "/catalog.xml");
    ZTCatalogData opened;
    // The tone is back at 1, not the 7 the killed run wrote.
    EXPECT_EQ(ToneReopened(opened), 1);
    EXPECT_TRUE(Read(hubFile) == hubBefore) << "the hub document before";
}

// An edit never saved goes with a reading of the catalog from disk: its hub half too, then and after.
TEST_F(CatalogFactsTest, AnOpeningForgetsTheHubHalfOfAnEditNeverSaved) {
    ZTCatalogData made;
    SCatalogInfo facts;
    std::string hubFile;
    ASSERT_NO_FATAL_FAILURE(hubFile = MakeSavedToneCatalog(made, facts));
    const std::string hubBefore = Read(hubFile);
    facts.tone = 7;
    ASSERT_EQ(made.WriteCatalogInfo(facts, ZTString()), 1);
    // The same object is opened again, so its pending tone 7 has to go from memory as well as from
    // the hub document.
    EXPECT_EQ(ToneReopened(made), 1);
    // A save after the opening must not bring back the hub half of the dropped edit.
    ASSERT_TRUE(made.Save());
    EXPECT_TRUE(Read(hubFile) == hubBefore) << "the hub document before";
}

TEST_F(CatalogFactsTest, WritingMakesTheHubDataDocumentWhenThereIsNone) {
    NewCatalog(0);
    Q4TCatalogGroup* group = data.AddGroup(nullptr, U16("G"), U16("material"), false);
    Named(data.AddItem(group, U16("I"), U16("tone"), false), "it-1");
    SCatalogInfo facts;
    ASSERT_EQ(InitCatalogInfo(facts), 1);
    ASSERT_EQ(data.ReadCatalogInfo(facts, ZTString()), 1);
    facts.tone = 3;
    ASSERT_EQ(data.WriteCatalogInfo(facts, ZTString()), 1);
    // Read without a save in between: the hub document is on disk as soon as WriteCatalogInfo
    // returns.
    const auto back = Tool({"R\t" + package + "/zeldata/layerData.xml"});
    EXPECT_NE(back[0].find(R"("version": "2.0.0")"), std::string::npos) << back[0];
    EXPECT_NE(back[0].find(R"("tone": ["3"])"), std::string::npos) << back[0];
    auto refs = List();
    // The item had no reference to a hub document before; the write gave it one along with the
    // file.
    ASSERT_EQ(data.CollectFileRefs(refs, data.FindElement(nullptr, U16("it-1")), 4), 1);
    EXPECT_EQ(Joined(refs), ".\\zeldata\\layerData.xml");

    // A document without the entry gets one, so the values are not lost.
    Tool({"I\t" + package + "/zeldata/layerData.xml\t" + R"({"version": "2.0.0", "infos": []})"});
    // Python replaces the document by one with a version and no entries, while the catalog stays
    // open.
    facts.tone = 4;
    ASSERT_EQ(data.WriteCatalogInfo(facts, ZTString()), 1);
    EXPECT_NE(Tool({"R\t" + package + "/zeldata/layerData.xml"})[0].find(R"("tone": ["4"])"), std::string::npos);
}

// In a package of type 1 an empty uuid means the whole catalog, not an item as in type 0, and a
// member is reached by its own uuid.
TEST_F(CatalogFactsTest, WholeCatalogOfCatalogsAndMemberMode) {
    NewCatalog(1);
    Q4TCatalog* catalog = data.GetCatalogElement();
    catalog->createdDate = U16("2016/01/02 03:04:05");
    Q4TCatalogGroup* top = data.AddGroup(nullptr, U16("Top"), U16("group"), false);
    Named(data.AddGroup(top, U16("M"), U16("character_v4"), false), "model");
    Tool({"I\t" + package + "/info.xml\t" +
          R"({"version": "2.0.0", "infos": [{"uuid": "cat-uuid", "lists": [["lead", ["whole"]]]}]})"});
    // The catalog was made before Python wrote this list, so it has to be loaded by hand.
    ASSERT_TRUE(data.LoadInfoList(Win(package + "/info.xml")));
    SCatalogInfo facts;
    ASSERT_EQ(InitCatalogInfo(facts), 1);
    ASSERT_EQ(data.ReadCatalogInfo(facts, ZTString()), 1);
    // The uuid of the facts stays empty for the whole catalog, yet the lead is found under
    // "cat-uuid", the catalog's own uuid in the info list.
    EXPECT_EQ(U8(*facts.name) + "|" + U8(*facts.uuid) + "|" + U8(*facts.lead), "Cat||whole");
    EXPECT_EQ(facts.elementId, 0);
    EXPECT_EQ(facts.createdDate.year, 2016);
    // A uuid names a member; an unknown one fails.
    ASSERT_EQ(data.ReadCatalogInfo(facts, U16("model")), 1);
    EXPECT_EQ(U8(*facts.uuid), "model");
    EXPECT_EQ(data.ReadCatalogInfo(facts, U16("nothing")), 0);

    // The member's hub data goes to its own folder.
    ASSERT_EQ(data.WriteCatalogInfo(facts, U16("model")), 1);
    EXPECT_TRUE(Exists(package + "/model/zeldata/layerData.xml"));
    // In member mode, writing the facts of the whole catalog is refused with 0. The dumps before
    // and after show that the refusal comes before any change to the archive.
    data.memberMode = 1;
    const std::string before = catalogtest::Dump(data.documents.GetArchive());
    EXPECT_EQ(data.WriteCatalogInfo(facts, ZTString()), 0);
    EXPECT_EQ(catalogtest::Dump(data.documents.GetArchive()), before);
}

// A member folder that is a link leads the member's hub data to no folder outside the package.
TEST_F(CatalogFactsTest, AMemberFolderLinkedOutsideTakesNoHubData) {
    NewCatalog(1);
    Q4TCatalogGroup* top = data.AddGroup(nullptr, U16("Top"), U16("group"), false);
    Named(data.AddGroup(top, U16("M"), U16("character_v4"), false), "model");
    fs::create_directories(root + "/elsewhere");
    // The link stands where the member's own folder would be, so writing to package/model/zeldata
    // would end up in "elsewhere".
    fs::create_directory_symlink(root + "/elsewhere", package + "/model");
    SCatalogInfo facts;
    ASSERT_EQ(InitCatalogInfo(facts), 1);
    // Reading the member still works; only the write is refused.
    ASSERT_EQ(data.ReadCatalogInfo(facts, U16("model")), 1);
    EXPECT_EQ(data.WriteCatalogInfo(facts, U16("model")), 0);
    // The refusal has to come before the folder is made, since even an empty zeldata outside the
    // package would count as a failure.
    EXPECT_FALSE(Exists(root + "/elsewhere/zeldata"));
}

} // namespace
