// Upload archives, update documents and update packages: written here, read back by Python's tarfile,
// GNU tar, zipfile and ElementTree (through the container model), and applied to a second copy.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/ZTFilesArchive.h"
#include "framework/library/tests/PackageTestKit.h"
#include "testkit/Q4TOracle.h"

using namespace Zantor;
using namespace packagetest;

namespace {

std::vector<std::string> OutputLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream s(text);
    for (std::string l; std::getline(s, l);) lines.push_back(l);
    return lines;
}

// Member names of a tar archive, first as tarfile lists them ("name:size"), then "|" and GNU tar's names.
std::string TarNames(const std::string& archive) {
    std::string out;
    EXPECT_EQ(ziptest::Python(R"PY(
import subprocess, sys, tarfile
with tarfile.open(sys.argv[1]) as t:
    print(" ".join("%s:%d" % (m.name, m.size) for m in t.getmembers()))
print(" ".join(subprocess.run(["tar", "-tf", sys.argv[1]], capture_output=True, text=True, check=True).stdout.split()))
)PY", {archive}, out), 0) << out;
    const auto lines = OutputLines(out);
    return lines.size() == 2 ? lines[0] + "|" + lines[1] : out;
}

// The packed "update.zip" opened by the container model, then zipfile and ElementTree: the zip's names,
// then the document's top-level tags with their "uuid" attributes.
std::string PackedUpdate(const std::string& path) {
    const std::vector<std::string> out = testkit::RunPython(
        q4ttest::kOracleScript,
        {"R " + q4ttest::HexOrDash(GetCatalogContainerKey()) + " " + q4ttest::HexOrDash(ziptest::ReadFile(path))});
    if (out.size() != 1 || out[0] == "FAIL") return "no container";
    ziptest::WriteFile(path + ".unpacked", q4ttest::FromHexOrDash(out[0]));
    std::string listing;
    EXPECT_EQ(ziptest::Python(R"PY(
import sys, zipfile, xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
root = ET.fromstring(z.read(z.namelist()[0]))
print(z.namelist(), root.tag, " ".join(c.tag + ("=" + c.get("uuid") if c.get("uuid") is not None else "") for c in root))
)PY", {path + ".unpacked"}, listing), 0) << listing;
    return listing;
}

std::string Tags(const Q4TCatalogElement* root) {
    std::string out;
    for (const Q4TCatalogElement* c : root->children) out += (out.empty() ? "" : " ") + U8(c->tag);
    return out;
}

const ZTFilesArchiveProgress kGoOn = [](int32_t, int64_t, int64_t, int32_t, int32_t) { return true; };

class UploadPackageTest : public PackageTest {
protected:
    // A collection catalog: an existing group "top" holding a sent model "old" with one item, and the
    // files the elements name.
    void MakeCollection() {
        NewCatalog(1);
        top = Named(data.AddGroup(nullptr, U16("Top"), U16("group"), false), "top");
        top->ServerId() = U16("100");
        old = Named(data.AddGroup(top, U16("Old"), U16("character_v4"), false), "old");
        old->ServerId() = U16("101");
        oldItem = Named(data.AddItem(old, U16("Body"), U16("character_v4"), false), "old-item");
        oldItem->ServerId() = U16("102");
        AddFile("f-old", ".\\old\\body.dat");
        AddRefs(oldItem, 0, {"f-old"});
        Write(package + "/old/body.dat", "body");
    }
    // A new model group with a new item under top, with data and a thumbnail shared by both.
    void AddNewModel() {
        fresh = Named(data.AddGroup(top, U16("New"), U16("smallobject_v4"), false), "new");
        freshItem = Named(data.AddItem(fresh, U16("Cup"), U16("smallobjectparts"), false), "new-item");
        AddFile("f-new", ".\\new\\cup.dat");
        AddFile("f-thumb", ".\\new\\thumb.png");
        AddRefs(fresh, 1, {"f-thumb"});
        AddRefs(freshItem, 0, {"f-new"});
        AddRefs(freshItem, 1, {"f-thumb"});
        Write(package + "/new/cup.dat", "cup!");
        Write(package + "/new/thumb.png", "png");
    }
    int32_t WriteUpdate(const char* uuid, int32_t withModify, const char* version = "") {
        return data.WriteUpdateCommands(Win(root + "/update.tar"), U16(uuid), 3, 4, withModify, U16(version), kGoOn);
    }
    Q4TCatalogCommands* Update() { return data.documents.GetCommands(); }
    std::string UpdateTags() { return Tags(Update()); }

    Q4TCatalogEntry *top = nullptr, *old = nullptr, *oldItem = nullptr, *fresh = nullptr, *freshItem = nullptr;
};

TEST_F(UploadPackageTest, UploadArchiveHoldsThePackedDocumentsThenEveryReferencedFileOnce) {
    MakeCollection();
    AddNewModel();
    std::vector<std::string> reports;
    const ZTFilesArchiveProgress record = [&](int32_t phase, int64_t index, int64_t total, int32_t c1, int32_t c2) {
        reports.push_back(std::to_string(phase) + ":" + std::to_string(index) + "/" + std::to_string(total) + ":" +
                          std::to_string(c1) + std::to_string(c2));
        return true;
    };
    ASSERT_EQ(data.PackForUpload(Win(root + "/up.tar"), 5, 6, record), 1);
    const std::string names = TarNames(root + "/up.tar");
    const std::string zipSize = std::to_string(fs::file_size(package + "/catalog.zip"));
    const std::string infoSize = std::to_string(fs::file_size(package + "/info.zip"));
    EXPECT_EQ(names, "catalog.zip:" + zipSize + " info.zip:" + infoSize +
                         " old/body.dat:4 new/thumb.png:3 new/cup.dat:4|catalog.zip info.zip old/body.dat "
                         "new/thumb.png new/cup.dat");
    // Two documents and four references (the thumbnail twice): six entries reported.
    ASSERT_EQ(reports.size(), 8u);
    EXPECT_EQ(reports.front(), "1:0/6:56");
    EXPECT_EQ(reports[6], "2:6/6:56");
    EXPECT_EQ(reports.back(), "3:0/6:56");
    EXPECT_TRUE(Exists(package + "/catalog.xml"));
    EXPECT_TRUE(Exists(package + "/info.xml"));

    // Stopped by the progress function.
    const ZTFilesArchiveProgress stop = [](int32_t phase, int64_t index, int64_t, int32_t, int32_t) {
        return !(phase == 2 && index == 3);
    };
    EXPECT_EQ(data.PackForUpload(Win(root + "/up2.tar"), 0, 0, stop), 2);
}

TEST_F(UploadPackageTest, UploadSizeIsTheSumOverDistinctFiles) {
    MakeCollection();
    AddNewModel();
    // No packed documents yet: measuring writes only the plain ones.
    EXPECT_EQ(data.GetUploadSize(), 0u);
    ASSERT_TRUE(data.SavePacked());
    // The same file under another case, and a folder.
    AddFile("f-case", ".\\NEW\\CUP.DAT");
    AddFile("f-folder", ".\\old");
    AddRefs(freshItem, 4, {"f-case", "f-folder"});
    std::string out;
    ASSERT_EQ(ziptest::Python("import os, sys\nprint(sum(os.path.getsize(p) for p in sorted(set(sys.argv[1:]))))\n",
                              {package + "/catalog.zip", package + "/info.zip", package + "/old/body.dat",
                               package + "/new/cup.dat", package + "/new/thumb.png"},
                              out),
              0);
    EXPECT_EQ(std::to_string(data.GetUploadSize()) + "\n", out);

    // A missing file, or one outside the package, makes the whole size 0.
    AddFile("f-gone", ".\\gone.dat");
    AddRefs(freshItem, 3, {"f-gone"});
    EXPECT_EQ(data.GetUploadSize(), 0u);
    Write(package + "/gone.dat", "x");
    EXPECT_GT(data.GetUploadSize(), 0u);
    Write(root + "/secret.txt", "secret");
    AddFile("f-out", "..\\secret.txt");
    AddRefs(freshItem, 3, {"f-out"});
    EXPECT_EQ(data.GetUploadSize(), 0u);
    LeaveCatalogNotWhole("it adds records of one place twice and outside the package by hand");
}

TEST_F(UploadPackageTest, AReferenceLeadingOutOfThePackageFailsThePacking) {
    MakeCollection();
    Write(root + "/secret.txt", "secret");
    for (const char* hostile : {"..\\secret.txt", ".\\..\\secret.txt", "C:\\secret.txt", "./../secret.txt"}) {
        AddFile("f-out", hostile);
        AddRefs(oldItem, 3, {"f-out"});
        EXPECT_EQ(data.PackForUpload(Win(root + "/up.tar"), 0, 0, kGoOn), 0) << hostile;
        std::string out;
        ziptest::Python("import sys, tarfile\nwith tarfile.open(sys.argv[1]) as t: print(t.getnames())\n",
                        {root + "/up.tar"}, out);
        EXPECT_EQ(out.find("secret"), std::string::npos) << out;
    }
    // The catalog was saved in both forms before the packing failed.
    for (const char* document : {"catalog.zip", "info.zip", "catalog.xml", "info.xml"})
        EXPECT_TRUE(Exists(package + "/" + document)) << document;
    LeaveCatalogNotWhole("it adds a record outside the package by hand");
}

TEST_F(UploadPackageTest, AnUnchangedCollectionGivesOnlyTheInfoUpdate) {
    MakeCollection();
    ASSERT_EQ(WriteUpdate("", 0), 1);
    EXPECT_EQ(UpdateTags(), "files update_info");
    EXPECT_TRUE(dynamic_cast<Q4TCatalogFiles*>(Update()->children[0])->entries.empty());
    EXPECT_TRUE(dynamic_cast<Q4TCatalogModifyInfo*>(Update()->children[1])->uuids.empty());
    const std::string names = TarNames(root + "/update.tar");
    EXPECT_EQ(names.substr(names.find('|')), "|update.zip info.zip");
    EXPECT_TRUE(Exists(package + "/update.zip"));
    EXPECT_FALSE(Exists(package + "/update.xml"));
}

TEST_F(UploadPackageTest, NewElementsGiveAddCommandsWithTheirFiles) {
    MakeCollection();
    AddNewModel();
    ASSERT_EQ(WriteUpdate("", 0), 1);
    EXPECT_EQ(UpdateTags(), "files add_group add_item update_info");
    const auto* addGroup = dynamic_cast<Q4TCatalogAddGroup*>(Update()->children[1]);
    const auto* addItem = dynamic_cast<Q4TCatalogAddItem*>(Update()->children[2]);
    EXPECT_EQ(U8(addGroup->uuid), "top");
    EXPECT_EQ(U8(addItem->uuid), "new");
    // The group travels without its item; each carries its own reference lists.
    EXPECT_EQ(Tags(addGroup->children[0]), "thumbnail");
    EXPECT_EQ(Tags(addItem->children[0]), "data thumbnail");
    const auto* info = dynamic_cast<Q4TCatalogModifyInfo*>(Update()->children[3]);
    ASSERT_EQ(info->uuids.size(), 1u);
    EXPECT_EQ(U8(info->uuids[0]), "new");
    const auto& files = dynamic_cast<Q4TCatalogFiles*>(Update()->children[0])->entries;
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(U8(files.at(U16("f-thumb")).document), "false");
    const std::string names = TarNames(root + "/update.tar");
    EXPECT_EQ(names.substr(names.find('|')), "|update.zip new/thumb.png new/cup.dat info.zip");
    EXPECT_EQ(PackedUpdate(package + "/update.zip"),
              "['update.xml'] commands version files add_group=top add_item=new update_info\n");

    // A second package starts from an empty document.
    ASSERT_EQ(WriteUpdate("", 0), 1);
    EXPECT_EQ(UpdateTags(), "files add_group add_item update_info");
}

TEST_F(UploadPackageTest, ModifyCommandsFollowTheFlags) {
    MakeCollection();
    Q4TCatalog* catalog = data.GetCatalogElement();
    AddFile("f-desc", ".\\desc.html");
    Write(package + "/desc.html", "<p>");
    AddRefs(old, 2, {"f-desc"});
    AddRefs(catalog, 2, {"f-desc"});
    old->modifyName = 1;
    old->modifyDescription = 1;
    catalog->modifyName = 1;
    catalog->modifyDescription = 1;
    // Without the flag: only the element's description, and always the info update.
    ASSERT_EQ(WriteUpdate("", 0), 1);
    EXPECT_EQ(UpdateTags(), "files modify_description update_info");
    // With it: the element's name too, then the catalog's own commands; no info update asked for.
    ASSERT_EQ(WriteUpdate("", 1, "2.1"), 1);
    EXPECT_EQ(UpdateTags(), "files modify_name modify_description modify_name modify_description update_version");
    const auto* catalogName = dynamic_cast<Q4TCatalogModifyName*>(Update()->children[3]);
    EXPECT_EQ(U8(catalogName->uuid), "");
    EXPECT_EQ(U8(catalogName->name), "Cat");
    EXPECT_EQ(U8(dynamic_cast<Q4TCatalogModifyVersion*>(Update()->children[5])->version), "2.1");
    const std::string names = TarNames(root + "/update.tar");
    EXPECT_EQ(names.substr(names.find('|')), "|update.zip desc.html");
    // An element's info flag asks for the info update.
    oldItem->modifyInfo = 1;
    ASSERT_EQ(WriteUpdate("", 1), 1);
    EXPECT_EQ(Tags(Update()).substr(Tags(Update()).rfind(' ') + 1), "update_info");
}

TEST_F(UploadPackageTest, ReservedElementsAndSelections) {
    MakeCollection();
    AddNewModel();
    Q4TCatalogEntry* other = Named(data.AddGroup(nullptr, U16("Other"), U16("material"), false), "other");
    Named(data.AddItem(other, U16("Tone"), U16("tone"), false), "tone");
    fresh->reserveId = 9;  // reserved: it gets no command itself, but its new item does
    ASSERT_EQ(WriteUpdate("", 0), 1);
    EXPECT_EQ(UpdateTags(), "files add_item add_group add_item update_info");

    // An item's uuid covers its parent group and what lies below it, nothing else.
    fresh->reserveId = 0;
    ASSERT_EQ(WriteUpdate("new-item", 0), 1);
    EXPECT_EQ(UpdateTags(), "files add_group add_item update_info");
    EXPECT_EQ(U8(dynamic_cast<Q4TCatalogAddGroup*>(Update()->children[1])->uuid), "top");
    ASSERT_EQ(WriteUpdate("tone", 0), 1);
    EXPECT_EQ(UpdateTags(), "files add_group add_item update_info");
    EXPECT_EQ(U8(dynamic_cast<Q4TCatalogAddGroup*>(Update()->children[1])->uuid), "");
    EXPECT_EQ(WriteUpdate("cat-uuid", 0), 0);
    EXPECT_EQ(WriteUpdate("nobody", 0), 0);
}

// A folder whose listing cannot show an entry (a name ending in a dot or a space), or that holds two names
// that fold alike, is refused whole: an archive of it would leave the entry out.
TEST_F(UploadPackageTest, AFolderArchiveRefusesWhatItCannotCarry) {
    int index = 0;
    for (const char* name : {"dot.png.", "space.png ", "Twin.png"}) {
        SCOPED_TRACE(name);
        const std::string folder = root + "/f-" + std::to_string(index++);
        Write(folder + "/ok.png", "ok");
        Write(folder + "/" + name, "x");
        if (std::string(name) == "Twin.png") Write(folder + "/twin.png", "y");
        EXPECT_EQ(WriteFolderArchive(Win(root + "/out.tar"), Win(folder), nullptr), 0);
        EXPECT_FALSE(Exists(root + "/out.tar"));
    }
}

// An unpacking that leaves out an entry (a second name that folds like an earlier one) answers failure to a
// caller that does not count what was left out, and counts it for one that does.
TEST_F(UploadPackageTest, AnUnpackingThatLeavesOutAnEntryIsNoSuccess) {
    const std::string archive = root + "/twins.tar";
    std::string out;
    ASSERT_EQ(ziptest::Python(R"PY(
import io, sys, tarfile
with tarfile.open(sys.argv[1], "w", format=tarfile.USTAR_FORMAT) as t:
    for name in ("desc/A.txt", "desc/a.txt", "desc/b.txt"):
        info = tarfile.TarInfo(name)
        info.size = 1
        t.addfile(info, io.BytesIO(b"x"))
)PY", {archive}, out), 0) << out;
    EXPECT_EQ(ExtractFilesArchive(nullptr, Win(root + "/plain"), Win(archive), nullptr), 0);
    int64_t skipped = -1;
    EXPECT_EQ(ExtractFilesArchive(nullptr, Win(root + "/counted"), Win(archive), nullptr, &skipped), 1);
    EXPECT_EQ(skipped, 1);
}

TEST_F(UploadPackageTest, AMissingFileFailsTheArchiveAfterTheDocumentWasWritten) {
    MakeCollection();
    AddNewModel();
    fs::remove(package + "/new/cup.dat");
    EXPECT_EQ(WriteUpdate("", 0), 0);
    EXPECT_TRUE(Exists(package + "/update.zip"));
}

TEST_F(UploadPackageTest, FolderArchives) {
    fs::create_directories(root + "/empty");
    ASSERT_EQ(WriteFolderArchive(Win(root + "/empty.tar"), Win(root + "/empty"), nullptr), 1);
    EXPECT_EQ(Read(root + "/empty.tar"), std::string(1024, '\0'));
    Write(root + "/html/index.html", "i");
    Write(root + "/html/img/a.png", "aa");
    ASSERT_EQ(WriteFolderArchive(Win(root + "/html.tar"), Win(root + "/html"), nullptr), 1);
    EXPECT_EQ(TarNames(root + "/html.tar"), "img/a.png:2 index.html:1|img/a.png index.html");
    EXPECT_EQ(WriteFolderArchive(Win(root + "/none.tar"), Win(root + "/missing"), nullptr), 0);
    EXPECT_FALSE(Exists(root + "/none.tar"));
}

// Groups and items of a saved catalog as ElementTree reads them, one line each in document order:
// uuid, the uuid of the enclosing group or catalog, reserveId and created_date.
std::string ElementRows(const std::string& catalogXml) {
    std::string out;
    EXPECT_EQ(ziptest::Python(R"PY(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
def walk(e, owner):
    for c in e:
        if c.tag in ("group", "item"):
            print(c.get("uuid"), owner, c.findtext("reserveId", ""), "d" if c.findtext("created_date") else "-")
            walk(c, c.get("uuid"))
        elif c.tag == "catalog":
            walk(c, "catalog")
        else:
            walk(c, owner)
walk(root, "-")
)PY", {catalogXml}, out), 0) << out;
    return out;
}

class ApplyUpdateTest : public UploadPackageTest {
protected:
    // A second copy of the saved collection in its own folder.
    void MakeCopy() {
        ASSERT_TRUE(data.SavePacked());
        copy = root + "/copy";
        fs::copy(package, copy, fs::copy_options::recursive);
        other = OpenCatalogData(Win(copy), 0, ZTString());
        ASSERT_TRUE(other && other->GetCatalogElement());
    }
    // The package written from this copy, unpacked into folder.
    void WritePackage(const std::string& folder) {
        ASSERT_EQ(WriteUpdate("", 0), 1);
        ASSERT_EQ(ExtractFilesArchive(nullptr, Win(folder), Win(root + "/update.tar"), nullptr), 1);
    }
    bool Apply(const std::string& folder) {
        newFolders = List();
        return other->ApplyUpdatePackage(stopped, newFolders, model, Win(folder), 7);
    }

    std::string copy;
    std::shared_ptr<ZTCatalogData> other;
    int32_t stopped = -1;
    ZTSharedStringList newFolders;
    ZTString model = U16("stale");
};

TEST_F(ApplyUpdateTest, AnUpdatePackageBringsTheNewGroupsItemsAndFiles) {
    MakeCollection();
    MakeCopy();
    AddNewModel();
    data.documents.GetInfoList()->AddChild([] {
        auto* info = new Q4TCatalogInfo;
        info->uuid = U16("new");
        return info;
    }());
    WritePackage(root + "/upd");
    ASSERT_TRUE(Apply(root + "/upd"));
    EXPECT_EQ(stopped, 0);
    EXPECT_EQ(Joined(newFolders), "new");
    EXPECT_EQ(U8(model), "new");
    EXPECT_EQ(ElementRows(copy + "/catalog.xml"),
              "top catalog 0 -\nold top 0 -\nold-item old 0 -\nnew top 7 -\nnew-item new 7 -\n");
    EXPECT_EQ(Read(copy + "/new/cup.dat"), "cup!");
    EXPECT_EQ(Read(copy + "/new/thumb.png"), "png");
    EXPECT_NE(other->documents.GetInfoList()->FindInfo(U16("new")), nullptr);

    // Again: nothing is added, no file copied, and the catalog is still saved.
    Write(copy + "/new/cup.dat", "changed here");
    fs::remove(copy + "/catalog.xml");
    ASSERT_TRUE(Apply(root + "/upd"));
    EXPECT_EQ(Read(copy + "/new/cup.dat"), "changed here");
    EXPECT_EQ(ElementRows(copy + "/catalog.xml"),
              "top catalog 0 -\nold top 0 -\nold-item old 0 -\nnew top 7 -\nnew-item new 7 -\n");
}

TEST_F(ApplyUpdateTest, AModelWithoutDataOnDiskStopsTheUpdate) {
    MakeCollection();
    MakeCopy();
    AddNewModel();
    WritePackage(root + "/upd");
    fs::remove(copy + "/old/body.dat");
    fs::remove(copy + "/catalog.xml");
    ASSERT_TRUE(Apply(root + "/upd"));
    EXPECT_EQ(stopped, 1);
    EXPECT_FALSE(Exists(copy + "/catalog.xml"));
    EXPECT_EQ(other->FindElement(nullptr, U16("new")), nullptr);
    EXPECT_FALSE(Exists(copy + "/new/cup.dat"));
}

// An element whose file cannot be taken, or whose reference names a record the update lacks, is left out
// whole and told; the local file stays, and every reference the saved catalog holds names a file there.
struct SLeftOutCase {
    const char* what;
    bool localRecord, localFile, ghostReference;
};
const SLeftOutCase kLeftOutCases[] = {
    {"a local record names the new file's place", true, true, false},
    {"a file no record names stands there with other bytes", false, true, false},
    {"the new item names a record the update lacks", false, false, true},
};
class ApplyLeftOutTest : public ApplyUpdateTest, public ::testing::WithParamInterface<SLeftOutCase> {};

TEST_P(ApplyLeftOutTest, AnElementWhoseFileCannotBeTakenIsLeftOutAndTold) {
    const SLeftOutCase& c = GetParam();
    MakeCollection();
    MakeCopy();
    AddNewModel();
    if (c.ghostReference) {
        AddRefs(freshItem, 0, {"ghost"});
        LeaveCatalogNotWhole("the update's source names a record it lacks, the case the test checks");
    }
    WritePackage(root + "/upd");
    if (c.localFile) Write(copy + "/new/cup.dat", "mine");
    if (c.localRecord) {
        auto* files = dynamic_cast<Q4TCatalogFiles*>(other->documents.GetArchive()->FindChildByTag(ZTString("files")));
        ASSERT_NE(files, nullptr);
        SCatalogFileEntry mine;
        mine.paths.push_back(U16(".\\new\\cup.dat"));
        files->entries[U16("mine")] = mine;
    }
    auto leftOut = List();
    newFolders = List();
    ASSERT_TRUE(other->ApplyUpdatePackage(stopped, newFolders, model, Win(root + "/upd"), 7, leftOut));
    EXPECT_EQ(other->FindElement(nullptr, U16("new-item")), nullptr) << "placed naming nothing";
    EXPECT_NE(other->FindElement(nullptr, U16("new")), nullptr) << "the group's own file could be taken";
    EXPECT_EQ(Joined(leftOut), "new-item");
    if (c.localFile) {
        EXPECT_EQ(Read(copy + "/new/cup.dat"), "mine");
    }
    const std::shared_ptr<ZTCatalogData> reopened = OpenCatalogData(Win(copy), 0, ZTString());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->FindElement(nullptr, U16("new-item")), nullptr);
    EXPECT_EQ(NamedFilesAbsent(*reopened), "");
    EXPECT_EQ(reopened->FilePresence(nullptr), EFilePresence::AllPresent);
    EXPECT_EQ(testkit::JoinedFindings(testkit::CheckPackageCatalog(Win(copy)), "\n  "), "") << "the updated copy";
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplyLeftOutTest, ::testing::ValuesIn(kLeftOutCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// Under each reference shape in the update's source, on the new item's data: the update is refused whole,
// or the applied copy holds the item only with every file it names there, and otherwise names it left out.
class ApplyShapeTest : public ApplyUpdateTest, public ::testing::WithParamInterface<testkit::SReferenceShape> {};

TEST_P(ApplyShapeTest, NoElementIsPlacedNamingNothing) {
    MakeCollection();
    MakeCopy();
    AddNewModel();
    AddShapedRef(freshItem, GetParam().shape, oldItem, "f-old");
    LeaveCatalogNotWhole("the update's source holds the shape the test checks");
    const std::string before = Read(copy + "/catalog.xml");
    if (WriteUpdate("", 0) != 1) {
        EXPECT_EQ(Read(copy + "/catalog.xml"), before);
        return;
    }
    fs::create_directories(root + "/upd");
    ASSERT_EQ(ExtractFilesArchive(nullptr, Win(root + "/upd"), Win(root + "/update.tar"), nullptr), 1);
    auto leftOut = List();
    newFolders = List();
    const bool applied = other->ApplyUpdatePackage(stopped, newFolders, model, Win(root + "/upd"), 7, leftOut);
    const std::shared_ptr<ZTCatalogData> reopened = OpenCatalogData(Win(copy), 0, ZTString());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(NamedFilesAbsent(*reopened), "");
    EXPECT_EQ(testkit::JoinedFindings(testkit::CheckPackageCatalog(Win(copy)), "\n  "), "") << "the updated copy";
    if (!applied) return;
    const bool placed = reopened->FindElement(nullptr, U16("new-item")) != nullptr;
    EXPECT_NE(placed, Joined(leftOut) == "new-item") << "placed " << placed << ", left out: " << Joined(leftOut);
    if (placed) {
        EXPECT_TRUE(GetParam().namesFileThere) << "placed naming nothing";
        EXPECT_EQ(reopened->FilePresence(nullptr), EFilePresence::AllPresent);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ApplyShapeTest, ::testing::ValuesIn(testkit::ReferenceShapes()));

TEST_F(ApplyUpdateTest, BrokenPackagesChangeNothing) {
    MakeCollection();
    MakeCopy();
    fs::create_directories(root + "/none");
    EXPECT_FALSE(Apply(root + "/none"));
    Write(root + "/junk/update.zip", "not a zip");
    EXPECT_FALSE(Apply(root + "/junk"));
    EXPECT_EQ(ElementRows(copy + "/catalog.xml"), "top catalog 0 -\nold top 0 -\nold-item old 0 -\n");
}

// An update made in Python from this copy's document: its file entries point out of both folders, by
// "..", by an absolute path and by a drive; one entry stays honest.
TEST_F(ApplyUpdateTest, HostilePathsInAPackageMadeInPythonTouchNothingOutside) {
    MakeCollection();
    MakeCopy();
    AddNewModel();
    ASSERT_EQ(WriteUpdate("", 0), 1);
    const std::string work = root + "/py";
    fs::create_directories(work + "/pkg");
    ASSERT_TRUE(data.documents.Save(Update(), Win(work + "/update.xml"), false, false));
    Write(root + "/victim.txt", "victim");
    Write(work + "/victim.txt", "attack");
    Write(work + "/pkg/new/cup.dat", "cup from python");
    const std::string victimAbsolute = fs::path(root + "/victim.txt").string();
    std::string out;
    ASSERT_EQ(ziptest::Python(R"PY(
import sys, zipfile, xml.etree.ElementTree as ET
work, absolute = sys.argv[1], sys.argv[2]
tree = ET.parse(work + "/update.xml")
files = tree.getroot().find("files")
hostile = {"h1": "../victim.txt", "h2": absolute, "h3": "C:/victim.txt", "h4": "new/../../victim.txt"}
for id, path in hostile.items():
    f = ET.SubElement(files, "file", {"id": id})
    ET.SubElement(f, "path").text = path
tree.write(work + "/pkg/update.xml", encoding="utf-8", xml_declaration=True)
with zipfile.ZipFile(work + "/pkg/update.zip", "w") as z:
    z.write(work + "/pkg/update.xml", "update.xml")
print(sorted(f.get("id") for f in files))
)PY", {work, victimAbsolute}, out), 0) << out;
    EXPECT_EQ(out, "['f-new', 'f-thumb', 'h1', 'h2', 'h3', 'h4']\n");
    fs::remove(work + "/pkg/update.xml");
    Write(work + "/pkg/new/thumb.png", "thumb");
    // The hostile entries name files that no element of this apply references: they are not taken.
    EXPECT_TRUE(Apply(work + "/pkg"));
    EXPECT_EQ(Read(root + "/victim.txt"), "victim");
    EXPECT_EQ(Read(work + "/victim.txt"), "attack");
    EXPECT_FALSE(Exists(w32c::DriveC() + "/victim.txt"));
    EXPECT_EQ(Read(copy + "/new/cup.dat"), "cup from python");
    const auto* files = dynamic_cast<const Q4TCatalogFiles*>(
        other->documents.GetArchive()->FindChildByTag(U16("files")));
    for (const char* id : {"h1", "h2", "h3", "h4"}) EXPECT_EQ(files->entries.count(U16(id)), 0u) << id;
    EXPECT_EQ(files->entries.count(U16("f-new")), 1u);
    EXPECT_EQ(Read(copy + "/new/thumb.png"), "thumb");
}

TEST_F(ApplyUpdateTest, MergingUnsentEntriesOfAnotherCopy) {
    MakeCollection();
    MakeCopy();
    // Added in the other copy: an unsent group with an unsent sub-group and item; a sent group this copy
    // lacks; a file entry both have, with other values there; and an info entry.
    Q4TCatalogElement* otherTop = other->FindElement(nullptr, U16("top"));
    Q4TCatalogEntry* added = Named(other->AddGroup(otherTop, U16("Added"), U16("group"), false), "added");
    Q4TCatalogEntry* sub = Named(other->AddGroup(added, U16("Sub"), U16("room_v4"), false), "sub");
    Named(other->AddItem(sub, U16("Wall"), U16("roomparts"), false), "wall");
    Named(other->AddGroup(otherTop, U16("Sent"), U16("group"), false), "sent")->ServerId() = U16("55");
    auto* otherFiles = dynamic_cast<Q4TCatalogFiles*>(other->documents.GetArchive()->FindChildByTag(U16("files")));
    otherFiles->entries[U16("f-old")].mime = U16("text/other");
    otherFiles->entries[U16("f-wall")].paths.push_back(U16(".\\wall.dat"));
    auto* info = new Q4TCatalogInfo;
    info->uuid = U16("sub");
    other->documents.GetInfoList()->AddChild(info);

    ASSERT_TRUE(data.MergeUnsentEntries(*other));
    EXPECT_EQ(ElementRows(package + "/catalog.xml"),
              "top catalog 0 -\nold top 0 -\nold-item old 0 -\nadded top 0 -\nsub added 0 -\nwall sub 0 -\n");
    EXPECT_EQ(U8(Files()->entries.at(U16("f-old")).mime), "application/octet-stream");
    EXPECT_EQ(Files()->entries.count(U16("f-wall")), 1u);
    EXPECT_NE(data.documents.GetInfoList()->FindInfo(U16("sub")), nullptr);
    EXPECT_FALSE(Exists(package + "/wall.dat")) << "no file is copied";

    // Into itself: nothing more.
    const std::string before = ElementRows(package + "/catalog.xml");
    fs::remove(package + "/catalog.xml");
    ASSERT_TRUE(data.MergeUnsentEntries(data));
    EXPECT_EQ(ElementRows(package + "/catalog.xml"), before);
}

// The copy whose unsent entries are merged was read through its cache, which holds no dependents: the
// merge reads that copy whole, or refuses and changes nothing.
TEST_F(ApplyUpdateTest, MergedEntriesOfACopyReadThroughItsCacheKeepTheirDependents) {
    MakeCollection();
    MakeCopy();
    Q4TCatalogEntry* added = Named(data.AddGroup(top, U16("Added"), U16("character_v4"), false), "added");
    auto* dependents = new Q4TCatalogDependents;
    dependents->firstDependents = {U16("d1")};
    added->AddChild(dependents);
    auto* itemDependents = new Q4TCatalogDependents;
    itemDependents->secondDependents = {U16("d2")};
    Named(data.AddItem(added, U16("Arm"), U16("character_v4"), false), "added-item")->AddChild(itemDependents);
    ASSERT_TRUE(data.SavePacked());
    const ZTString folder = Win(package);
    ASSERT_TRUE(OpenCatalogData(folder, 1, ZTString()));
    ASSERT_TRUE(Exists(package + "/catalog.cac"));
    const auto cached = OpenCatalogData(folder, 1, ZTString());
    ASSERT_TRUE(cached && cached->openedFromCache == 1);

    const std::string before = Read(copy + "/catalog.xml");
    EXPECT_FALSE(other->MergeUnsentEntries(*cached)) << "the cache's archive is not the whole copy";
    EXPECT_EQ(Read(copy + "/catalog.xml"), before);

    ASSERT_TRUE(cached->RestoreUncachedParts());
    ASSERT_TRUE(other->MergeUnsentEntries(*cached));
    ZTCatalogData reread;
    const ZTString copyFolder = Win(copy);
    ASSERT_EQ(reread.Open(&copyFolder, 1, ZTString()), 1);
    EXPECT_EQ(reread.openedFromCache, 0);
    const Q4TCatalogElement* group = reread.FindElement(nullptr, U16("added"));
    const Q4TCatalogElement* item = reread.FindElement(nullptr, U16("added-item"));
    ASSERT_TRUE(group && item);
    EXPECT_NE(group->FindChildByTag(U16("dependents")), nullptr) << "the merged group lost its dependents";
    EXPECT_NE(item->FindChildByTag(U16("dependents")), nullptr) << "the merged item lost its dependents";
}

// A cache whose document is there but cannot be read: the archive stays the cache's, and neither a save
// nor a merge takes it for the whole catalog.
TEST_F(ApplyUpdateTest, ACacheWhoseDocumentCannotBeReadIsNeverTakenForTheWhole) {
    MakeCollection();
    MakeCopy();
    const ZTString folder = Win(package);
    ASSERT_TRUE(OpenCatalogData(folder, 1, ZTString()));
    const auto cached = OpenCatalogData(folder, 1, ZTString());
    ASSERT_TRUE(cached && cached->openedFromCache == 1);
    Write(package + "/catalog.xml", "<archive");
    Write(package + "/catalog.zip", "not a zip");
    EXPECT_FALSE(cached->RestoreUncachedParts());
    EXPECT_EQ(cached->openedFromCache, 1);
    EXPECT_FALSE(cached->Save());
    EXPECT_EQ(Read(package + "/catalog.xml"), "<archive");
    EXPECT_FALSE(other->MergeUnsentEntries(*cached));

    // Without any document the cache is all that is stored.
    fs::remove(package + "/catalog.xml");
    fs::remove(package + "/catalog.zip");
    EXPECT_TRUE(cached->RestoreUncachedParts());
    EXPECT_TRUE(other->MergeUnsentEntries(*cached));
}

// Under each reference shape on the user's unsent item in the other copy (both copies beside the same
// files, as after a fetch of the service's catalog): the merge keeps the user's item as it stands, and the
// missing-file check of the merged copy never calls what it names present when it names nothing.
class MergeShapeTest : public ApplyUpdateTest, public ::testing::WithParamInterface<testkit::SReferenceShape> {};

TEST_P(MergeShapeTest, TheUsersItemStaysAndWhatItNamesIsJudgedAsItStands) {
    MakeCollection();
    MakeCopy();
    Q4TCatalogEntry* mine = Named(data.AddItem(old, U16("Mine"), U16("character_v4"), false), "mine");
    AddShapedRef(mine, GetParam().shape, oldItem, "f-old");
    LeaveCatalogNotWhole("the user's copy holds the shape the test checks");
    ASSERT_TRUE(data.Save());
    if (Exists(package + "/shared.dat")) fs::copy_file(package + "/shared.dat", copy + "/shared.dat");

    ASSERT_TRUE(other->MergeUnsentEntries(data));
    const std::shared_ptr<ZTCatalogData> reopened = OpenCatalogData(Win(copy), 0, ZTString());
    ASSERT_TRUE(reopened);
    const Q4TCatalogElement* merged = reopened->FindElement(nullptr, U16("mine"));
    ASSERT_NE(merged, nullptr) << "the user's unsent item is lost";
    EXPECT_EQ(reopened->FilePresence(merged),
              GetParam().namesFileThere ? EFilePresence::AllPresent : EFilePresence::SomeMissing);
}

INSTANTIATE_TEST_SUITE_P(Shapes, MergeShapeTest, ::testing::ValuesIn(testkit::ReferenceShapes()));

TEST_F(ApplyUpdateTest, OnlyCollectionsAndSingleModelsTakeUpdatesOrMerges) {
    NewCatalog(0);
    Named(data.AddGroup(nullptr, U16("Tones"), U16("material"), false), "tones");
    ZTCatalogData empty;
    EXPECT_TRUE(data.MergeUnsentEntries(empty));
    int32_t stop = -1;
    ZTString uuid = U16("kept");
    EXPECT_TRUE(data.ApplyUpdatePackage(stop, List(), uuid, Win(root + "/nowhere"), 1));
    EXPECT_EQ(stop, 0);
    EXPECT_EQ(U8(uuid), "kept");
}

TEST_F(ApplyUpdateTest, CommandsByPlaceAndKind) {
    MakeCollection();
    Q4TCatalogEntry* tones = Named(data.AddGroup(top, U16("Tones"), U16("material"), false), "tones");
    tones->ServerId() = U16("103");
    Named(data.AddItem(tones, U16("Grey"), U16("tone"), false), "grey")->ServerId() = U16("104");
    Q4TCatalogEntry* empty = Named(data.AddGroup(top, U16("Bare"), U16("smallobject_v4"), false), "bare");
    empty->ServerId() = U16("105");
    MakeCopy();
    const size_t infos = other->documents.GetInfoList()->children.size();
    // Items for the material group, for a place this copy lacks, and for a model without data here.
    Q4TCatalogFile update;
    update.EnsureCommands();
    update.GetCommands()->AddChild(new Q4TCatalogFiles);
    const auto addItem = [&](const char* place, const char* uuid, const char* type) {
        auto* command = new Q4TCatalogAddItem;
        command->uuid = U16(place);
        auto* item = new Q4TCatalogItem;
        item->uuid = U16(uuid);
        item->type = U16(type);
        item->createdDate = U16("2020/01/01 00:00:00");
        command->AddChild(item);
        update.GetCommands()->AddChild(command);
    };
    addItem("old", "part", "body");
    addItem("tones", "white", "tone");
    addItem("nowhere", "lost", "tone");
    addItem("bare", "cup", "smallobjectparts");
    fs::create_directories(root + "/upd");
    ASSERT_TRUE(update.Save(update.GetCommands(), Win(root + "/upd/update.xml"), false, true));
    ASSERT_TRUE(Apply(root + "/upd"));
    // Only the first placed command checks its model's data; "bare" has none on disk and still takes its part.
    EXPECT_EQ(stopped, 0);
    EXPECT_EQ(Joined(newFolders), "white") << "model parts are no new folders";
    EXPECT_EQ(U8(model), "old");
    EXPECT_EQ(ElementRows(copy + "/catalog.xml"),
              "top catalog 0 -\nold top 0 -\nold-item old 0 -\npart old 7 -\ntones top 0 -\ngrey tones 0 -\n"
              "white tones 7 -\nbare top 0 -\ncup bare 7 -\n")
        << "the added items without their dates";
    EXPECT_EQ(other->documents.GetInfoList()->children.size(), infos) << "no info list came";
}

// Entries an update must not take: the update folder itself, the package's own files (those standing and
// those it would write itself), a file another record names, a source or a destination reached through a
// link, and a second entry for a place another entry of the update takes. The honest entries are taken,
// the rest skipped, and no other file inside or outside the package changes.
TEST_F(ApplyUpdateTest, HostileFileEntriesAreSkippedAndChangeNothingElse) {
    MakeCollection();
    MakeCopy();
    const std::string upd = root + "/upd", outside = root + "/outside";
    fs::create_directories(outside);
    Write(outside + "/victim.txt", "victim");
    fs::create_directories(copy + "/m1");
    Write(copy + "/m1/catalogMaterial.cac", "member cache");
    ASSERT_EQ(symlink(outside.c_str(), (copy + "/linked").c_str()), 0);
    Q4TCatalogFile update;
    update.EnsureCommands();
    auto* files = new Q4TCatalogFiles;
    update.GetCommands()->AddChild(files);
    const auto entry = [&](const char* id, const char* path, const char* content) {
        SCatalogFileEntry e;
        e.mime = U16("application/octet-stream");
        e.paths.push_back(U16(path));
        files->entries[U16(id)] = e;
        std::string relative = path[1] ? std::string(path + 2) : std::string();
        std::replace(relative.begin(), relative.end(), '\\', '/');
        if (content) Write(upd + "/" + relative, content);
    };
    fs::create_directories(upd);
    entry("a-honest", ".\\new\\cup.dat", "cup");
    entry("b-dot", ".", nullptr);
    entry("c-folder", ".\\new", nullptr);
    entry("d-catalog", ".\\catalog.xml", "<archive/>");
    entry("e-info", ".\\info.dat", "info");
    entry("f-docfolder", ".\\documentFolder.txt", "C:\\");
    entry("g-cloud", ".\\cloud.xml", "<cloud/>");
    entry("h-cache", ".\\catalog.cac", "cache");
    entry("i-membercache", ".\\m1\\catalogMaterial.cac", "cache");
    entry("j-marker", ".\\runningedit", "x");
    entry("k-named", ".\\old\\body.dat", "not the body");
    entry("l-throughlink", ".\\linked\\victim.txt", "through a link");
    entry("m-linkedsource", ".\\new\\linked.dat", nullptr);
    ASSERT_EQ(symlink((outside + "/victim.txt").c_str(), (upd + "/new/linked.dat").c_str()), 0);
    entry("n-first", ".\\new\\same.dat", "first");
    entry("o-second", ".\\NEW\\Same.dat", nullptr);
    entry("p-sidefile", ".\\catalog.xml.0.saving", "side");
    // Named like a save's side file below the package's own folder, yet no record of ours names it: a file of
    // the update like any other.
    entry("s-sidename", ".\\new\\cup.dat.0.saving", "side name");
    entry("q-flags", ".\\xxx.dat", "flags");
    entry("r-hardlink", ".\\new\\hard.dat", nullptr);
    Write(upd + "/twin.dat", "twin");
    ASSERT_EQ(link((upd + "/twin.dat").c_str(), (upd + "/new/hard.dat").c_str()), 0);
    // One new item under "old" for each file, so that each entry is judged on its own.
    for (const auto& [id, e] : files->entries) {
        auto* add = new Q4TCatalogAddItem;
        add->uuid = U16("old");
        auto* item = new Q4TCatalogItem;
        item->uuid = U16("item-" + U8(id));
        item->type = U16("character_v4");
        auto* refs = new Q4TCatalogData;
        refs->fileRefs.push_back(id);
        item->AddChild(refs);
        add->AddChild(item);
        update.GetCommands()->AddChild(add);
    }
    ASSERT_TRUE(update.Save(update.GetCommands(), Win(upd + "/update.xml"), false, true));

    // Every file of the copy and outside it, but the documents the apply saves.
    auto snapshot = [&] {
        std::map<std::string, std::string> all;
        for (const std::string& top : {copy, outside, upd})
            for (const auto& e : fs::recursive_directory_iterator(top)) {
                const std::string name = e.path().filename().string();
                if (e.is_symlink()) {
                    all[e.path().string()] = "-> " + fs::read_symlink(e.path()).string();
                } else if (e.is_regular_file() && name != "catalog.xml" && name != "info.xml" &&
                           name != "catalog.zip" && name != "info.zip") {
                    all[e.path().string()] = Read(e.path().string());
                }
            }
        return all;
    };
    auto expected = snapshot();
    auto leftOut = List();
    newFolders = List();
    ASSERT_TRUE(other->ApplyUpdatePackage(stopped, newFolders, model, Win(upd), 7, leftOut));
    expected[copy + "/new/cup.dat"] = "cup";
    expected[copy + "/new/same.dat"] = "first";
    expected[copy + "/new/cup.dat.0.saving"] = "side name";
    expected.erase(copy + "/catalog.cac");  // the save's own
    EXPECT_EQ(snapshot(), expected);
    EXPECT_FALSE(Exists(copy + "/documentFolder.txt"));
    EXPECT_FALSE(Exists(copy + "/cloud.xml"));
    EXPECT_FALSE(Exists(copy + "/xxx.dat")) << "the package's flags file";
    EXPECT_FALSE(Exists(copy + "/new/hard.dat")) << "a second name of a file in the update";
    EXPECT_EQ(ElementRows(copy + "/catalog.xml"),
              "top catalog 0 -\nold top 0 -\nold-item old 0 -\nitem-a-honest old 7 -\nitem-n-first old 7 -\n"
              "item-s-sidename old 7 -\n");
    // An item whose file was not taken is not placed naming nothing: each is told.
    EXPECT_EQ(Joined(leftOut), "item-b-dot|item-c-folder|item-d-catalog|item-e-info|item-f-docfolder|item-g-cloud|"
                               "item-h-cache|item-i-membercache|item-j-marker|item-k-named|item-l-throughlink|"
                               "item-m-linkedsource|item-o-second|item-p-sidefile|item-q-flags|item-r-hardlink");
    const auto* table = dynamic_cast<const Q4TCatalogFiles*>(other->documents.GetArchive()->FindChildByTag(U16("files")));
    ASSERT_NE(table, nullptr);
    std::string taken;
    for (const auto& [id, e] : table->entries) taken += U8(id) + " ";
    EXPECT_EQ(taken, "a-honest f-old n-first s-sidename ");
}

TEST_F(ApplyUpdateTest, CommandsThatCannotBeNewElementsAndFilesNoNewElementNamesAreLeftOut) {
    MakeCollection();
    MakeCopy();
    const std::string upd = root + "/upd";
    fs::create_directories(upd + "/new");
    Q4TCatalogFile update;
    update.EnsureCommands();
    auto* files = new Q4TCatalogFiles;
    update.GetCommands()->AddChild(files);
    const auto command = [&](const char* place, const char* uuid, const char* fileId, const char* path) {
        SCatalogFileEntry e;
        e.mime = U16("application/octet-stream");
        e.paths.push_back(U16(path));
        files->entries[U16(fileId)] = e;
        std::string relative(path + 2);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        Write(upd + "/" + relative, fileId);
        auto* add = new Q4TCatalogAddItem;
        add->uuid = U16(place);
        auto* item = new Q4TCatalogItem;
        item->uuid = U16(uuid);
        item->type = U16("character_v4");
        auto* refs = new Q4TCatalogData;
        refs->fileRefs.push_back(U16(fileId));
        item->AddChild(refs);
        add->AddChild(item);
        update.GetCommands()->AddChild(add);
    };
    command("old", "..\\evil", "f1", ".\\new\\f1.dat");
    command("old", "a/b", "f2", ".\\new\\f2.dat");
    command("old", "c:d", "f3", ".\\new\\f3.dat");
    command("old", "tab\tname", "f4", ".\\new\\f4.dat");
    command("old", "old-item", "f5", ".\\new\\f5.dat");
    command("elsewhere", "foreign", "f6", ".\\new\\f6.dat");
    command("old", "fine", "f7", ".\\new\\f7.dat");
    ASSERT_TRUE(update.Save(update.GetCommands(), Win(upd + "/update.xml"), false, true));
    ASSERT_TRUE(Apply(upd));
    EXPECT_EQ(ElementRows(copy + "/catalog.xml"), "top catalog 0 -\nold top 0 -\nold-item old 0 -\nfine old 7 -\n")
        << "only the plain new uuid with a place here";
    std::vector<std::string> copied;
    for (int n = 1; n <= 7; ++n)
        if (Exists(copy + "/new/f" + std::to_string(n) + ".dat")) copied.push_back("f" + std::to_string(n));
    EXPECT_EQ(copied, std::vector<std::string>{"f7"}) << "a file is taken only for an element this apply added";
}

// Every file below a folder with its bytes.
std::map<std::string, std::string> PackageBytes(const std::string& folder) {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) all[fs::relative(e.path(), folder).string()] = ziptest::ReadFile(e.path().string());
    return all;
}

TEST_F(ApplyUpdateTest, ARefusedApplyLeavesThePackageAsItWasAndItsRetryKeepsEveryRecord) {
    MakeCollection();
    MakeCopy();
    AddNewModel();
    const std::string upd = root + "/upd";
    WritePackage(upd);
    // The thumbnail's source is missing: the apply is refused after the cup would have been copied.
    fs::remove(upd + "/new/thumb.png");
    const auto before = PackageBytes(copy);
    EXPECT_FALSE(Apply(upd));
    EXPECT_EQ(PackageBytes(copy), before) << "a refused apply writes nothing into the package";
    EXPECT_FALSE(fs::exists(copy + "/new")) << "nor leaves a folder it made";
    // The complete package applied afterwards, with the cup already there as the update has it.
    Write(upd + "/new/thumb.png", "png");
    fs::create_directories(copy + "/new");
    Write(copy + "/new/cup.dat", "cup!");
    other = OpenCatalogData(Win(copy), 0, ZTString());
    ASSERT_TRUE(Apply(upd));
    EXPECT_EQ(Read(copy + "/new/cup.dat"), "cup!");
    EXPECT_EQ(Read(copy + "/new/thumb.png"), "png");
    const auto* table = dynamic_cast<const Q4TCatalogFiles*>(other->documents.GetArchive()->FindChildByTag(U16("files")));
    ASSERT_NE(table, nullptr);
    std::string taken;
    for (const auto& [id, e] : table->entries) taken += U8(id) + " ";
    EXPECT_EQ(taken, "f-new f-old f-thumb ") << "every file the new items name has its record";
}

} // namespace
