/*
 * Checks the catalog XML loader and saver with real files under a temporary root, because both
 * work on paths. Two tests run batches of documents past a Python model in both directions. The
 * others use short hand-written documents or trees built in memory. Trees are compared as Dump
 * text, by element shape or field by field. Each test starts with 2.1.1 as the current catalog
 * version, which the fixture sets and later puts back to 1.0.0.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/model/Q4TCatalogFile.h"
#include "framework/library/catalog/model/Q4TCatalogLoadImpl.h"
#include "framework/library/catalog/model/Q4TCatalogSaveImpl.h"
#include "framework/library/tests/CatalogTestKit.h"

using namespace Zantor;
using namespace catalogtest;

namespace {

class CatalogXml : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        SetCurrentCatalogVersion(ZTString("2.1.1"));
    }
    void TearDown() override {
        SetCurrentCatalogVersion(ZTString("1.0.0"));
        CatalogTest::TearDown();
    }

    // The caller owns the tree, and null means the read failed. The default stop value is matched
    // like any other: a document whose first group has no uuid is read only up to that group, so
    // fixtures with several groups give them uuids.
    static std::unique_ptr<Q4TCatalogElement> Read(const std::string& unixPath, const ZTString& stop = ZTString()) {
        Q4TCatalogLoadImpl loader;
        return std::unique_ptr<Q4TCatalogElement>(loader.ReadFile(ziptest::Win(unixPath), stop, false));
    }

    // Each call reuses fixture.xml, so only the latest text is on disk.
    static std::unique_ptr<Q4TCatalogElement> ReadText(const std::string& xml, const ZTString& stop = ZTString()) {
        const std::string path = ziptest::Root() + "/fixture.xml";
        ziptest::WriteFile(path, xml);
        return Read(path, stop);
    }

    // The root is only borrowed: callers pass stack objects and pointers still held by a
    // unique_ptr.
    static bool Write(Q4TCatalogElement* root, const std::string& unixPath) {
        Q4TCatalogSaveImpl saver;
        return saver.SaveToFile(root, ziptest::Win(unixPath), false, false);
    }

    // A failed save is recorded but does not end the test, so the text returned after one proves
    // nothing.
    static std::string Written(Q4TCatalogElement* root) {
        const std::string path = ziptest::Root() + "/written.xml";
        EXPECT_TRUE(Write(root, path));
        return ziptest::ReadFile(path);
    }
};

// Gives null for a null parent, an index past the end or a child of another type. Calls can
// therefore be nested, and one check on the final result covers the whole path.
template <class T>
T* Child(Q4TCatalogElement* e, size_t index) {
    return e && index < e->children.size() ? dynamic_cast<T*>(e->children[index]) : nullptr;
}

} // namespace

// The C line takes answer 0, then each document takes three: R at 1+3i, N at 2+3i and RW at 3+3i.
// Document 2 thus owns answers 7, 8 and 9. R is held against our own reading, N against RW.
TEST_F(CatalogXml, ThePythonModelReadsOurDocumentsAsWeDoAndWritesThemElementForElement) {
    const int count = 40;
    std::vector<std::string> paths, lines{"C 2.1.1"};
    std::vector<std::string> ours;
    for (int i = 0; i < count; ++i) {
        // The seed depends only on the index, so a failure reported for document 7 can be repeated
        // with seed 107.
        RandomTrees random(unsigned(100 + i));
        std::unique_ptr<Q4TCatalogElement> root(random.Document(i));
        const std::string path = ziptest::Root() + "/ours_" + std::to_string(i) + ".xml";
        ASSERT_TRUE(Write(root.get(), path)) << i;
        paths.push_back(path);
        // The dump comes from reading the file back, not from the tree in memory, so both readers
        // are judged on the same bytes.
        ours.push_back(Dump(Read(path).get()));
        lines.push_back("R " + path);
        lines.push_back("N " + path);
        lines.push_back("RW " + path);
    }
    const std::vector<std::string> answers = testkit::RunPython(OracleScript(), lines);
    // Stops here on a short reply, since the loop below indexes the answers without checking.
    ASSERT_EQ(answers.size(), lines.size());
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(Difference(answers[size_t(1 + 3 * i)], ours[size_t(i)]), "") << "read of document " << i;
        EXPECT_EQ(Difference(answers[size_t(2 + 3 * i)], answers[size_t(3 + 3 * i)]), "")
            << "element order of document " << i;
    }
    // All paths go into one command. With --noout the parsed documents are not printed, which
    // leaves the complaints as the output, and one malformed file is enough for a non-zero exit.
    std::string command = "xmllint --noout", output;
    for (const std::string& p : paths) command += " '" + p + "'";
    EXPECT_EQ(ziptest::Shell(command, output), 0) << output;
}

TEST_F(CatalogXml, WeReadWhatThePythonModelWritesAndWriteItBackTheSame) {
    const int count = 40;
    std::vector<std::string> lines{"C 2.1.1"};
    for (int i = 0; i < count; ++i)
        lines.push_back("W " + std::to_string(500 + i) + " " + ziptest::Root() + "/model_" + std::to_string(i) + ".xml");
    // The model's files must exist before the loop below reads them. Only the number of answers is
    // checked here; an unreadable file shows up there as a null root.
    ASSERT_EQ(testkit::RunPython(OracleScript(), lines).size(), lines.size());

    std::vector<std::string> ours, second;
    for (int i = 0; i < count; ++i) {
        const std::string path = ziptest::Root() + "/model_" + std::to_string(i) + ".xml";
        const std::string again = ziptest::Root() + "/again_" + std::to_string(i) + ".xml";
        std::unique_ptr<Q4TCatalogElement> root = Read(path);
        ASSERT_TRUE(root) << i;
        ours.push_back(Dump(root.get()));
        ASSERT_TRUE(Write(root.get(), again)) << i;
        second.push_back("R " + path);
        second.push_back("N " + path);
        second.push_back("N " + again);
    }
    // This batch has no leading C line, so document i starts at 3i: document 2 has its R at 6 and
    // its two N answers at 7 and 8.
    const std::vector<std::string> answers = testkit::RunPython(OracleScript(), second);
    ASSERT_EQ(answers.size(), second.size());
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(Difference(answers[size_t(3 * i)], ours[size_t(i)]), "") << "read of model document " << i;
        EXPECT_EQ(Difference(answers[size_t(3 * i + 1)], answers[size_t(3 * i + 2)]), "")
            << "rewrite of model document " << i;
    }
}

TEST_F(CatalogXml, ValueFormsFallBackAsTheFormatSays) {
    std::unique_ptr<Q4TCatalogElement> archive = ReadText(
        "<archive version=\"2.0.0\"><version>1.0.0</version><catalog uuid=\"c\" modify_name=\"1\" "
        "modify_info=\"true\"><uploadable>yes</uploadable><readonly> 2</readonly><share_edit_flag>yes"
        "</share_edit_flag><permittool><vlmfledge>0</vlmfledge></permittool><groups><group uuid=\"g\">"
        "<items><item uuid=\"i\"><type ver=\"\">hair</type></item></items><data><fileref idref=\"d\"/></data>"
        "<reserveId>x</reserveId><export><exportable>no</exportable></export></group></groups></catalog></archive>");
    auto* a = dynamic_cast<Q4TCatalogArchive*>(archive.get());
    ASSERT_TRUE(a);
    // The version attribute wins over the version element, which says 1.0.0.
    EXPECT_EQ(a->version.GetView(), u"2.0.0");
    auto* c = Child<Q4TCatalog>(a, 0);
    ASSERT_TRUE(c);
    // The same word is read differently by field: "yes" sets uploadable but leaves share_edit_flag
    // at 0, so the two cannot share one conversion.
    EXPECT_EQ(c->uploadable, 1);
    // The text " 2" gives 1: a leading blank is accepted and a non-zero number is reduced to a
    // flag.
    EXPECT_EQ(c->readonly, 1);
    EXPECT_EQ(c->shareEdit, 0);
    EXPECT_EQ(c->entryEditionPermitted, 1);
    // Of these attributes, "1" sets the flag and "true" does not.
    EXPECT_EQ(c->modifyName, 1);
    EXPECT_EQ(c->modifyInfo, 0);
    auto* g = Child<Q4TCatalogGroup>(c, 0);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->reserveId, 0);
    // Presence is kept apart from the value, so an export element saying "no" gives 1 here and 0
    // below.
    EXPECT_EQ(g->exportPresent, 1);
    EXPECT_EQ(g->exportable, 0);
    // The items come after the data element, whatever the document's order.
    ASSERT_EQ(g->children.size(), 2u);
    EXPECT_TRUE(Child<Q4TCatalogData>(g, 0));
    auto* i = Child<Q4TCatalogItem>(g, 1);
    ASSERT_TRUE(i);
    EXPECT_EQ(i->typeVer.GetView(), u"1.0.0");
    EXPECT_EQ(i->type.GetView(), u"hair");

    std::unique_ptr<Q4TCatalogElement> cloud =
        ReadText("<cloud><permit/><size>12.9</size><husk>0</husk><ownerhistory><owner>a</owner></ownerhistory></cloud>");
    auto* cl = dynamic_cast<Q4TCatalogCloud*>(cloud.get());
    ASSERT_TRUE(cl);
    // An empty permit element counts as set, while husk with the text 0 does not.
    EXPECT_EQ(cl->permit, 1);
    // The fraction is dropped, not rounded: 12.9 gives 12.
    EXPECT_EQ(cl->size, 12);
    EXPECT_EQ(cl->husk, 0);
    ASSERT_EQ(cl->ownerHistory.size(), 1u);

    // The readonly default holds when the text is no number.
    std::unique_ptr<Q4TCatalogElement> other =
        ReadText("<archive><catalog><readonly>yes</readonly><licensed>x</licensed></catalog></archive>");
    auto* c2 = Child<Q4TCatalog>(other.get(), 0);
    ASSERT_TRUE(c2);
    EXPECT_EQ(c2->readonly, 0);
    EXPECT_EQ(c2->licensed, 0);
}

TEST_F(CatalogXml, OnlyTheFiveRootsReadAndNonDocumentsAreNull) {
    struct Case {
        const char* xml;
        bool read;
    };
    const Case cases[] = {
        {"<catalog/>", false},          {"<archive/>", true},        {"<infolist/>", true},
        {"<commands/>", true},          {"<files/>", true},          {"<cloud/>", true},
        {"<Archive/>", false},          {"<archive>", false},        {"", false},
        {"<?xml version=\"1.0\"?><archive><catalog/></archive>trailing", false},
    };
    // Root names are case-sensitive, and an unclosed root or text after it makes the whole read
    // null, not a partial tree.
    for (const Case& c : cases) EXPECT_EQ(ReadText(c.xml) != nullptr, c.read) << c.xml;
    EXPECT_FALSE(Read(ziptest::Root() + "/missing.xml"));
}

TEST_F(CatalogXml, EmptyPartsAreLeftOutOrWrittenBareAsTheFormatSays) {
    Q4TCatalogArchive archive;
    auto* catalog = new Q4TCatalog;
    archive.AddChild(catalog);
    const std::string bare = Written(&archive);
    EXPECT_NE(bare.find("<groups/>"), std::string::npos) << bare;
    EXPECT_NE(bare.find("<region/>"), std::string::npos) << bare;

    auto* group = new Q4TCatalogGroup;
    catalog->AddChild(group);
    group->AddChild(new Q4TCatalogThumbnail);
    group->AddChild(new Q4TCatalogData);
    auto* item = new Q4TCatalogItem;
    group->AddChild(item);
    const std::string written = Written(&archive);
    // An empty thumbnail vanishes from the output, while an empty data element stays as a bare
    // tag.
    EXPECT_EQ(written.find("<thumbnail"), std::string::npos) << written;
    EXPECT_NE(written.find("<data/>"), std::string::npos) << written;
    EXPECT_NE(written.find("<type ver=\"\">"), std::string::npos) << written;
    std::unique_ptr<Q4TCatalogElement> back = ReadText(written);
    // The item is at index 1 because the thumbnail was not written, which leaves data at 0. Its
    // empty ver comes back as 1.0.0, so this round trip changes the value.
    auto* readItem = Child<Q4TCatalogItem>(Child<Q4TCatalogGroup>(Child<Q4TCatalog>(back.get(), 0), 0), 1);
    ASSERT_TRUE(readItem);
    EXPECT_EQ(readItem->typeVer.GetView(), u"1.0.0");
}

TEST_F(CatalogXml, TagsAndDependentsOfTheCatalogSurviveOpeningAndSaving) {
    Q4TCatalogArchive archive;
    // Equal to the current version set in SetUp, so the comparison holds whichever of the two is
    // written.
    archive.version = ZTString("2.1.1");
    auto* catalog = new Q4TCatalog;
    archive.AddChild(catalog);
    auto* tags = new Q4TCatalogTags;
    tags->tags = {ZTString("red"), ZTString("blue")};
    catalog->AddChild(tags);
    auto* dependents = new Q4TCatalogDependents;
    dependents->firstDependents = {ZTString("a"), ZTString("b")};
    dependents->secondDependents = {ZTString("c")};
    catalog->AddChild(dependents);
    const std::string path = ziptest::Root() + "/catalog.xml";
    ASSERT_TRUE(Write(&archive, path));
    // A region element is always written, and so read back.
    EXPECT_EQ(Dump(Read(path).get()), Dump(&archive) + "|2:region;reg=;services=[]");
}

TEST_F(CatalogXml, APartialReadStopsAfterTheWantedItem) {
    const std::string xml =
        "<archive><catalog uuid=\"c\"><groups>"
        "<group uuid=\"g1\"><items><item uuid=\"i1\"/><item uuid=\"i2\"/><item uuid=\"i3\"/></items></group>"
        "<group uuid=\"g2\"><items><item uuid=\"i4\"/></items></group></groups>"
        "<region><service id=\"1\" name=\"s\"/></region></catalog></archive>";
    struct Case {
        const char16_t* stop;
        const char* shape;
    };
    // Stopping at i2 drops i3 and g2, and stopping at g1 keeps that group with all its items. The
    // region after the groups is still read in each case, and a uuid that matches nothing reads
    // everything.
    const Case cases[] = {
        {u"i2", "catalog[group[item,item],region]"},
        {u"g1", "catalog[group[item,item,item],region]"},
        {u"i4", "catalog[group[item,item,item],group[item],region]"},
        {u"none", "catalog[group[item,item,item],group[item],region]"},
    };
    // Renders tags only, such as "group[item,item]" for a group with two items. It is a
    // std::function because the lambda calls itself.
    const std::function<std::string(const Q4TCatalogElement*)> shape = [&](const Q4TCatalogElement* e) {
        std::string s = Ascii(e->tag);
        if (e->children.empty()) return s;
        s += "[";
        for (size_t i = 0; i < e->children.size(); ++i) s += (i ? "," : "") + shape(e->children[i]);
        return s + "]";
    };
    for (const Case& c : cases) {
        std::unique_ptr<Q4TCatalogElement> archive = ReadText(xml, ZTString(std::u16string_view(c.stop)));
        ASSERT_TRUE(archive);
        EXPECT_EQ(shape(archive->children.at(0)), c.shape) << Ascii(ZTString(std::u16string_view(c.stop)));
    }
    // An empty stop uuid is an ordinary value: the first group without uuid counts as found.
    std::unique_ptr<Q4TCatalogElement> archive =
        ReadText("<archive><catalog><groups><group/><group/></groups></catalog></archive>");
    EXPECT_EQ(shape(archive->children.at(0)), "catalog[group]");
}

TEST_F(CatalogXml, OnlyDocumentRootsSave) {
    Q4TCatalog catalog;
    Q4TCatalogSaveImpl saver;
    const std::string path = ziptest::Root() + "/catalog.xml";
    EXPECT_FALSE(saver.SaveToFile(&catalog, ziptest::Win(path), false, false));
    // Must run before the last save, which creates a file at this same path.
    EXPECT_FALSE(std::filesystem::exists(path));
    Q4TCatalogArchive archive;
    EXPECT_FALSE(saver.SaveToFile(nullptr, ziptest::Win(path), false, false));
    EXPECT_FALSE(saver.SaveToFile(&archive, ZTString(), false, false));
    EXPECT_TRUE(saver.SaveToFile(&archive, ziptest::Win(path), false, false));
}

TEST_F(CatalogXml, NewDocumentsCarryTheCurrentCatalogVersion) {
    Q4TCatalogCommands commands;
    for (const char* version : {"1.0.0", "2.0.0", "2.1.1"}) {
        // The version is taken when saving: one commands object, never given a version, is written
        // three times with three results.
        SetCurrentCatalogVersion(ZTString(version));
        const std::string xml = Written(&commands);
        EXPECT_NE(xml.find(std::string("<version>") + version + "</version>"), std::string::npos) << xml;
    }
}

TEST_F(CatalogXml, ADocumentNestedTooDeeplyIsRefused) {
    // Tags are balanced at any depth, so a refusal is due to the nesting and not to malformed
    // text. The uuid keeps the default stop from matching the first group.
    auto nested = [](int depth) {
        std::string xml = "<archive><catalog><groups>";
        for (int i = 0; i < depth; ++i) xml += "<group uuid=\"g\">";
        for (int i = 0; i < depth; ++i) xml += "</group>";
        return xml + "</groups></catalog></archive>";
    };
    // The limit lies somewhere between 200 and 5000 levels; these two values do not pin it down.
    EXPECT_TRUE(ReadText(nested(200)));
    EXPECT_FALSE(ReadText(nested(5000)));
}
