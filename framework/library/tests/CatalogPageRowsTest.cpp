// Page rows of the information area: face presets, material and part groups, and the parts added to a
// shared catalog, against golden texts written by hand from the rows' shapes.
#include <gtest/gtest.h>

#include <string>

#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/tests/PackageTestKit.h"

using namespace Zantor;
using namespace packagetest;

namespace {

// A part line of the long form without server state and without thumbnails: name, the thumbnail fields,
// identifier, row, "1" (nothing missing), "0" (not required), the third flag, an empty version, and the
// upload state when there is one.
std::string PartLine(const char* name, bool top, const char* id, const char* row, const char* third = "0",
                     const char* state = nullptr) {
    // PartLine("Eye", false, "f1", "s2") gives "Eye",,,f1,s2,1,0,0, and a top line has img right
    // after the name. A state of 1 adds one more comma and the 1, so the empty version stays
    // visible between two commas.
    std::string line = std::string("\"") + name + "\"," + (top ? "img,," : ",,") + id + "," + row + ",1,0," + third + ",";
    if (state) line += std::string(",") + state;
    return line;
}

// The four lists are parallel, one entry of each per row. The first one sets the number of rows,
// so the others must be at least as long, and no entry may be null.
std::string Rows(const ZTSharedStringList& a, const ZTSharedStringList& b, const ZTSharedStringList& c,
                 const ZTSharedStringList& d) {
    std::string out;
    for (size_t i = 0; i < a->size(); ++i)
        out += U8(*(*a)[i]) + " | " + U8(*(*b)[i]) + " | " + U8(*(*c)[i]) + " | " + U8(*(*d)[i]) + "\n";
    return out;
}

// The helpers MaterialGroups and ShareEdit fill the members a to d, and Rows() turns the result of
// the latest call into one text for comparison.
class PageRowsTest : public PackageTest {
protected:
    void SetUp() override {
        PackageTest::SetUp();
        // The two formats are the addresses used for a thumbnail whose file is not there. They are
        // filled with the catalog's content id and the file id, so t1 with the content id set
        // below becomes "first cid t1".
        ASSERT_TRUE(InitializeCatalogLibrary(ZTString("first %s %s"), ZTString("second %s %s")));
        NewCatalog(1);
        catalog = data.GetCatalogElement();
        catalog->contentId = U16("cid");
    }
    // The uuid is replaced by a short fixed name and the version is cleared, so that the golden
    // texts are the same on every run. The tool version can be set for models made by an older
    // tool.
    Q4TCatalogEntry* Group(Q4TCatalogElement* parent, const char* uuid, const char* name, const char* type,
                           const char* tool = nullptr) {
        Q4TCatalogEntry* g = Named(data.AddGroup(parent, U16(name), U16(type), false), uuid);
        g->ver.Clear();
        g->tool.version = U16(tool ? tool : "2.0.2");
        return g;
    }
    // Takes the same fixed uuid and cleared version as a group, but leaves the tool version alone.
    Q4TCatalogEntry* Item(Q4TCatalogElement* group, const char* uuid, const char* name, const char* type = "tone") {
        Q4TCatalogEntry* i = Named(data.AddItem(group, U16(name), U16(type), false), uuid);
        i->ver.Clear();
        return i;
    }
    std::string Url(const std::string& unixPath) {
        std::string w = U8(Win(unixPath));
        for (char& c : w)
            if (c == '\\') c = '/';
        return "file://" + w;
    }
    // New lists on each call keep rows of an earlier call out of the comparison. A serial of 1
    // asks for serial numbers in place of uuids.
    bool MaterialGroups(const char* uuid, int32_t serial = 0) {
        a = List(), b = List(), c = List(), d = List();
        return data.ListMaterialGroups(a, b, c, d, U16(uuid), 0, serial);
    }
    // The name starts as "kept", so a test can tell a call that leaves it alone from one that sets
    // it.
    bool ShareEdit(const char* uuid) {
        a = List(), b = List(), c = List(), d = List();
        name = U16("kept");
        thumbnails.Clear();
        return data.ListShareEditParts(a, b, c, d, name, thumbnails, U16(uuid), 0);
    }
    // The leading :: is needed, because inside the class the plain name finds this member and
    // hides the function with four parameters.
    std::string Rows() { return ::Rows(a, b, c, d); }

    Q4TCatalog* catalog = nullptr;
    ZTSharedStringList a, b, c, d;
    ZTString name, thumbnails;
};

// Presets are gathered by type into one block per type, each line holding a name and the address
// of a thumbnail. The tone item has no preset type and appears nowhere.
TEST_F(PageRowsTest, FacePresetBlocks) {
    // The inner group is added before b1, which is why Base two comes ahead of Base one in the
    // block.
    Q4TCatalogEntry* face = Group(nullptr, "face", "Faces", "facepreset");
    Q4TCatalogEntry* inner = Group(face, "inner", "Inner", "group");
    Q4TCatalogEntry* b1 = Item(face, "b1", "Base one", "facepresetbase");
    Item(face, "l1", "Low", "facepresetlower");
    Item(inner, "b2", "Base two", "facepresetbase");
    Item(face, "x", "Other", "tone");
    AddFile("t1", ".\\thumb\\b1.png");
    AddFile("t2", ".\\thumb\\gone.png");
    AddRefs(b1, 1, {"t1", "t2"});
    Write(package + "/thumb/b1.png", "png");
    ZTString groupName;
    auto types = List(), blocks = List();
    ASSERT_TRUE(data.ListFacePresets(groupName, types, blocks, U16("face")));
    EXPECT_EQ(U8(groupName), "Faces");
    EXPECT_EQ(Joined(types), "facepresetbase|facepresetlower");
    // Depth first in document order; only the first thumbnail counts; the middle block is empty.
    EXPECT_EQ(Joined(blocks), "Base two,\nBase one," + Url(package + "/thumb/b1.png") + "||Low,");
    // With the file gone the line falls back to the first address format; the second thumbnail is
    // still not tried.
    fs::remove(package + "/thumb/b1.png");
    types = List(), blocks = List();
    ASSERT_TRUE(data.ListFacePresets(groupName, types, blocks, U16("face")));
    EXPECT_EQ(Joined(blocks), "Base two,\nBase one,first cid t1||Low,");
    // The uuid must name a group: an item fails, and so does an unknown uuid.
    EXPECT_FALSE(data.ListFacePresets(groupName, types, blocks, U16("b1")));
    EXPECT_FALSE(data.ListFacePresets(groupName, types, blocks, U16("nobody")));
    // A path that leads out of the package fails the whole call instead of falling back to an
    // address, as a missing file does.
    Files()->entries[U16("t1")].paths.front() = U16("..\\outside.png");
    EXPECT_FALSE(data.ListFacePresets(groupName, types, blocks, U16("face")));
}

// Each group directly under the catalog gives one row: name, identifier, part lines and a number,
// which is 2 for Beta with its server id and 1 for the groups without one.
TEST_F(PageRowsTest, MaterialGroupsOfACatalog) {
    Q4TCatalogEntry* alpha = Group(nullptr, "g1", "Alpha", "group");
    Q4TCatalogEntry* tones = Group(alpha, "s1", "Tones", "material");
    Q4TCatalogEntry* tone = Item(tones, "i1", "Tone");
    Item(tones, "i2", "Second");
    // Both fields are set on the tone, and its line is the one that carries 1 as the third flag.
    tone->overrideMarked = 1;
    tone->overrideValue = 1;
    Q4TCatalogEntry* model = Group(alpha, "s2", "Model", "character_v4");
    // The face group gets no line of its own; Eye, Mouth and the Lip nested in Mouth do. A feature
    // point group is the reverse, with a line for the group and none for its item, while a hair
    // group shows its item.
    Q4TCatalogEntry* face = Group(model, "p1", "Face", "face");
    Group(face, "f1", "Eye", "eye");
    Group(Group(face, "f2", "Mouth", "mouth"), "f3", "Lip", "lip");
    Item(Group(model, "p2", "Points", "featurepointgroup"), "fp", "Point");
    Item(Group(model, "p3", "Hair", "hair"), "h1", "Bob");
    Q4TCatalogEntry* old = Group(alpha, "s3", "Old", "character_v4", "1.0.0");
    Item(Group(old, "q1", "Q", "body"), "k1", "Body", "body");
    Q4TCatalogEntry* beta = Group(nullptr, "g2", "Beta", "group");
    beta->ServerId() = U16("7");
    Q4TCatalogEntry* gamma = Group(nullptr, "g3", "Gamma", "group");
    // Empty reference lists are children too, but they must not be taken for parts, so Gamma's
    // part column stays empty.
    AddRefs(gamma, 1, {});
    AddRefs(gamma, 2, {});
    ASSERT_TRUE(MaterialGroups("cat-uuid"));
    // A material group is shown by its first item alone, so Second is missing here. A model starts
    // with a top line without identifier, and the lines of its parts name the model in the row
    // field.
    const std::string alphaParts = PartLine("Tone", true, "i1", "s1", "1") + "\n" + PartLine("Model", true, "", "s2") +
                                   "\n" + PartLine("Eye", false, "f1", "s2") + "\n" +
                                   PartLine("Mouth", false, "f2", "s2") + "\n" + PartLine("Lip", false, "f3", "s2") +
                                   "\n" + PartLine("Points", false, "p2", "s2") + "\n" +
                                   PartLine("Bob", false, "h1", "s2") + "\n" + PartLine("Old", true, "", "s3") + "\n" +
                                   PartLine("Body", false, "k1", "s3");
    EXPECT_EQ(Rows(), "Alpha | g1 | " + alphaParts + " | 1\nBeta | g2 |  | 2\nGamma | g3 |  | 1\n");

    // Serial identifiers everywhere: groups first in walk order, then items.
    ASSERT_TRUE(data.NumberElements());
    ASSERT_TRUE(MaterialGroups("cat-uuid", 1));
    EXPECT_EQ(Joined(b), U8(alpha->serial) + "|" + U8(beta->serial) + "|" + U8(gamma->serial));
    // Searching backwards from position 0 can match only at the start, so this compares the first
    // line and leaves the rest of the text open.
    EXPECT_EQ(U8(*(*c)[0]).rfind(PartLine("Tone", true, U8(tone->serial).c_str(), U8(tones->serial).c_str(), "1") + "\n", 0),
              0u);

    EXPECT_FALSE(MaterialGroups("i1"));
    EXPECT_FALSE(MaterialGroups("nobody"));
    // One empty material group makes the call fail for the whole catalog, not just for its own
    // row.
    Group(alpha, "empty", "Empty", "material");
    EXPECT_FALSE(MaterialGroups("cat-uuid")) << "a material group without items";
}

// Each line says whether the files of its own element are there: a part without a uuid is not judged by the
// files of the whole catalog, nor one whose uuid an earlier element shares by that element's files.
TEST_F(PageRowsTest, EachLineJudgesTheFilesOfItsOwnElement) {
    Q4TCatalogEntry* alpha = Group(nullptr, "g1", "Alpha", "group");
    Q4TCatalogEntry* model = Group(alpha, "s2", "Model", "character_v4");
    Q4TCatalogEntry* face = Group(model, "p1", "Face", "face");
    // Eye has an empty uuid, and Lip and Brow share f3, so looking a part up again by its uuid
    // could find the wrong element or none.
    Q4TCatalogEntry* eye = Group(face, "", "Eye", "eye");
    Q4TCatalogEntry* lip = Group(face, "f3", "Lip", "lip");
    Q4TCatalogEntry* brow = Group(face, "f3", "Brow", "brow");
    AddFile("here", ".\\parts\\here.dat");
    AddFile("gone", ".\\parts\\gone.dat");
    AddRefs(eye, 0, {"here"});
    AddRefs(brow, 0, {"here"});
    AddRefs(lip, 0, {"gone"});
    Write(package + "/parts/here.dat", "e");
    ASSERT_TRUE(MaterialGroups("cat-uuid"));
    // These fields say that something is missing, that it is not required, and that the third flag
    // is 1, followed by the empty version. The model's line has them as well, because Lip below it
    // lacks its file, while Brow with the same uuid is complete.
    const std::string missing = ",0,0,1,";
    EXPECT_EQ(Rows(), "Alpha | g1 | \"Model\",img,,,s2" + missing + "\n" + PartLine("Eye", false, "", "s2") + "\n" +
                          "\"Lip\",,,f3,s2" + missing + "\n" + PartLine("Brow", false, "f3", "s2") + " | 1\n");
}

// Given a model instead of the catalog, the rows are its part groups, named by type instead of by
// name. Small has no parts and gets no row, while Face, just as empty, gets one with the number 3.
TEST_F(PageRowsTest, PartGroupsOfAModel) {
    Q4TCatalogEntry* room = Group(nullptr, "e", "Room", "room_v4");
    room->overrideMarked = 1;
    Group(room, "c1", "Small", "smallobjectparts");
    Item(Group(room, "c2", "Points", "featurepointgroup"), "pt", "Point");
    Q4TCatalogEntry* parts = Group(room, "c3", "Parts", "roomparts");
    Q4TCatalogEntry* wall = Group(parts, "k1", "Wall", "wall");
    // Window is listed with the row of its outer part, k1. Pane lies one level deeper and gets no
    // line, nor do the feature points inside the wall.
    Group(Group(wall, "k2", "Window", "window"), "k4", "Pane", "pane");
    Group(wall, "k3", "Marks", "featurepointgroup");
    Item(parts, "r1", "Rug", "roomparts");
    Group(room, "c4", "Face", "face");
    ASSERT_TRUE(MaterialGroups("e"));
    // A loose item such as Rug is no top line and belongs to no part, so its row field is empty.
    EXPECT_EQ(Rows(), "featurepointgroup | c2 | " + PartLine("Points", true, "c2", "c2") + " | 0\n" +
                          "roomparts | c3 | " + PartLine("Wall", true, "k1", "k1") + "\n" +
                          PartLine("Window", true, "k2", "k1") + "\n" + PartLine("Rug", false, "r1", "") + " | 0\n" +
                          "face | c4 |  | 3\n");
    // A reference list directly in a part group cannot be a part line.
    AddRefs(parts, 1, {});
    EXPECT_FALSE(MaterialGroups("e"));
}

// Only elements without a server id count as added. Each line ends with the upload state 1, which
// the lines of an ordinary listing do not have.
TEST_F(PageRowsTest, SharedCatalogParts) {
    Q4TCatalogEntry* top = Group(nullptr, "top", "Top", "group");
    Q4TCatalogEntry* tones = Group(top, "tones", "Tones", "material");
    Q4TCatalogEntry* tone = Item(tones, "tone", "Tone");
    tone->ServerId() = U16("1");
    Item(tones, "added", "Added");
    Q4TCatalogEntry* thing = Group(top, "so", "Thing", "smallobject_v4");
    Q4TCatalogEntry* smallParts = Group(thing, "sp", "Parts", "smallobjectparts");
    Q4TCatalogEntry* sentPart = Group(smallParts, "sent", "Sent", "part");
    sentPart->ServerId() = U16("2");
    Group(Group(smallParts, "new", "New", "part"), "newsub", "Sub", "featurepointgroup");
    Item(smallParts, "loose", "Loose", "smallobjectparts");
    Q4TCatalogEntry* quiet = Group(thing, "quiet", "Quiet", "smallobjectparts");
    // Everything in this part group is on the server already, so the group must not produce a row
    // later on.
    Group(quiet, "q1", "Q1", "part")->ServerId() = U16("3");

    // The catalog has to be read-only and also carry the share-edit flag; either one missing
    // refuses the call and leaves the lists empty.
    EXPECT_FALSE(ShareEdit("added")) << "a writable catalog";
    catalog->readonly = 1;
    EXPECT_FALSE(ShareEdit("added")) << "without the share-edit flag";
    catalog->shareEdit = 1;
    EXPECT_EQ(Rows(), "");

    // The row belongs to the group directly under the catalog, while the line names the added item
    // and, as its row, the group that holds it.
    ASSERT_TRUE(ShareEdit("added"));
    EXPECT_EQ(Rows(), "Top | top | " + PartLine("Added", true, "added", "tones", "0", "1") + " | 1\n");
    ASSERT_TRUE(ShareEdit("tones"));
    EXPECT_EQ(Rows(), "Top | top | " + PartLine("Tones", true, "tones", "tones", "0", "1") + " | 1\n");
    // A convertible model not on the server yet: one row as for any group.
    ASSERT_TRUE(ShareEdit("so"));
    EXPECT_EQ(Rows(), "Top | top | " + PartLine("Thing", true, "", "so", "0", "1") + " | 1\n");
    EXPECT_EQ(U8(name), "kept");

    // On the server with new parts below: its name, its thumbnails and one row per part group with new parts.
    thing->ServerId() = U16("5");
    AddFile("th1", ".\\thumb\\a.png");
    AddFile("th2", ".\\thumb\\b.png");
    AddFile("th3", ".\\thumb\\c.png");
    // The id no-entry has no entry in the files table and adds nothing to the thumbnails.
    AddRefs(thing, 1, {"th1", "th2", "th3", "no-entry"});
    Write(package + "/thumb/b.png", "b");
    ASSERT_TRUE(ShareEdit("so"));
    EXPECT_EQ(U8(name), "Thing");
    // The addresses follow each other without a separator. The first thumbnail has no file and
    // takes the first format, the second has its file, and the third falls back to the second
    // format.
    EXPECT_EQ(U8(thumbnails), "first cid th1" + Url(package + "/thumb/b.png") + "second cid th3");
    // Sent is left out because of its server id. Sub takes the row of New, the part it lies in,
    // and the loose item has no row.
    EXPECT_EQ(Rows(), "smallobjectparts | sp | " + PartLine("New", true, "new", "new", "0", "1") + "\n" +
                          PartLine("Sub", true, "newsub", "new", "0", "1") + "\n" +
                          PartLine("Loose", true, "loose", "", "0", "1") + " | 0\n");
    // Neither an unknown uuid nor the catalog itself can be the element whose new parts are
    // listed.
    EXPECT_FALSE(ShareEdit("nobody"));
    EXPECT_FALSE(ShareEdit("cat-uuid"));
}

} // namespace
