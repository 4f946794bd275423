#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "framework/library/material/MaterialDownloadState.h"
#include "framework/library/tests/PackageTestKit.h"

using namespace Zantor;
using namespace packagetest;

namespace {

// A catalog of catalogs: a top group holding a character model, a material group of two items, a plain
// group with a nested material group, and face parts.
class CatalogMembersTest : public PackageTest {
protected:
    void Build(int32_t typeCode = 1) {
        NewCatalog(typeCode);
        top = data.AddGroup(nullptr, U16("Top"), U16("group"), false);
        model = Named(data.AddGroup(top, U16("M"), U16("character_v4"), false), "model");
        material = Named(data.AddGroup(top, U16("Mat"), U16("material"), false), "matgroup");
        itemA = Named(data.AddItem(material, U16("A"), U16("material"), false), "item-a");
        itemB = Named(data.AddItem(material, U16("B"), U16("material"), false), "item-b");
        plain = Named(data.AddGroup(nullptr, U16("Plain"), U16("group"), false), "plain");
        nested = Named(data.AddGroup(plain, U16("Nested"), U16("material"), false), "nested");
        itemC = Named(data.AddItem(nested, U16("C"), U16("material"), false), "item-c");
        room = Named(data.AddGroup(nested, U16("R"), U16("room"), false), "room");
        AddFile("f-model", ".\\model\\body.dat");
        AddFile("f-a", ".\\item-a\\a.dat");
        AddFile("f-b", ".\\item-b\\b.dat");
        AddRefs(model, 0, {"f-model"});
        AddRefs(itemA, 0, {"f-a"});
        AddRefs(itemB, 0, {"f-b"});
        Write(package + "/model/body.dat", "m");
        Write(package + "/item-a/a.dat", "a");
        // item-b's file is missing.
    }

    Q4TCatalogGroup* top = nullptr;
    Q4TCatalogEntry *model = nullptr, *material = nullptr, *itemA = nullptr, *itemB = nullptr, *plain = nullptr,
                    *nested = nullptr, *itemC = nullptr, *room = nullptr;
};

TEST_F(CatalogMembersTest, ItemFoldersByFilter) {
    Build();
    const struct {
        int32_t filter;
        const char* expected;
    } cases[] = {{0, "model|item-a|item-b|item-c|room"}, {1, "model|item-a|item-c|room"}, {2, "item-b"},
                 {7, "model|item-a|item-b|item-c|room"}};
    for (const auto& c : cases) {
        auto list = List({"kept"});
        EXPECT_TRUE(data.ListItemFolders(list, c.filter));
        EXPECT_EQ(Joined(list), std::string("kept|") + c.expected) << c.filter;
    }
}

// Each member's presence is judged by its own files: a member without a uuid, and one whose uuid a member
// missing a file shares, are complete when theirs are there.
TEST_F(CatalogMembersTest, EachMembersPresenceIsJudgedByItsOwnFiles) {
    Build();
    Q4TCatalogEntry* bare = Named(data.AddItem(material, U16("Bare"), U16("material"), false), "");
    Q4TCatalogEntry* twin = Named(data.AddItem(material, U16("Twin"), U16("material"), false), "item-b");
    AddRefs(bare, 0, {"f-a"});
    AddRefs(twin, 0, {"f-a"});
    const struct {
        int32_t filter;
        const char* expected;
    } cases[] = {{1, "model|item-a||item-b|item-c|room"}, {2, "item-b"}};
    for (const auto& c : cases) {
        auto folders = List();
        EXPECT_TRUE(data.ListItemFolders(folders, c.filter));
        EXPECT_EQ(Joined(folders), c.expected) << c.filter;
    }
    auto parts = List();
    EXPECT_TRUE(data.ListPartMembers(parts, U16("matgroup"), 1, false));
    EXPECT_EQ(Joined(parts), "item-a||item-b");
}

// Under each reference shape a member is complete only when the file its reference names is there: one that
// names no file of the package is missing one, for the check and both filters.
class MemberShapeTest : public CatalogMembersTest, public ::testing::WithParamInterface<testkit::SReferenceShape> {};

TEST_P(MemberShapeTest, AMemberNamingNoFileIsNeverComplete) {
    Build();
    AddShapedRef(itemC, GetParam().shape, itemA, "f-a");
    const bool there = GetParam().namesFileThere;
    EXPECT_EQ(data.HasMissingFile(U16("item-c")), !there);
    EXPECT_EQ(data.FilePresence(itemC), there ? EFilePresence::AllPresent : EFilePresence::SomeMissing);
    auto complete = List(), missing = List();
    EXPECT_TRUE(data.ListItemFolders(complete, 1));
    EXPECT_TRUE(data.ListItemFolders(missing, 2));
    EXPECT_EQ(Joined(complete), there ? "model|item-a|item-c|room" : "model|item-a|room");
    EXPECT_EQ(Joined(missing), there ? "item-b" : "item-b|item-c");
}

INSTANTIATE_TEST_SUITE_P(Shapes, MemberShapeTest, ::testing::ValuesIn(testkit::ReferenceShapes()));

// What stands at a file's place and is no file of the package (a folder, a link to anything) is a file
// missing: for the check, both filters and the download's answer of whether the package is whole.
TEST_F(CatalogMembersTest, AFolderOrALinkAtAFilesPlaceIsAFileMissing) {
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
    } places[] = {
        {"a folder", [](const std::string& at) { std::filesystem::create_directories(at); }},
        {"a link to a folder",
         [&](const std::string& at) {
             std::filesystem::create_directories(package + "/elsewhere");
             std::filesystem::create_directory_symlink(package + "/elsewhere", at);
         }},
        {"a link to nothing", [&](const std::string& at) { std::filesystem::create_symlink(package + "/none", at); }},
        {"a link to a file", [&](const std::string& at) { std::filesystem::create_symlink(package + "/model/body.dat", at); }},
        {"the file in a linked folder (the last row)",
         [&](const std::string&) {
             std::filesystem::remove_all(package + "/item-a");
             Write(package + "/held/a.dat", "a");
             std::filesystem::create_directory_symlink(package + "/held", package + "/item-a");
         }},
    };
    Build();
    Write(package + "/item-b/b.dat", "b");
    {
        // The package folder named with a separator at its end: its files are there all the same.
        const ZTString plain = data.packageFolder;
        data.packageFolder.Append(ZTString(u"\\"));
        EXPECT_FALSE(data.HasMissingFile(U16("item-a")));
        EXPECT_EQ(DownloadNotYetOf(data), 0);
        data.packageFolder = plain;
    }
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        std::filesystem::remove_all(package + "/item-a/a.dat");
        place.make(package + "/item-a/a.dat");
        EXPECT_TRUE(data.HasMissingFile(U16("item-a")));
        EXPECT_EQ(DownloadNotYetOf(data), 1);
        auto complete = List(), missing = List();
        EXPECT_TRUE(data.ListItemFolders(complete, 1));
        EXPECT_TRUE(data.ListItemFolders(missing, 2));
        EXPECT_EQ(Joined(complete), "model|item-b|item-c|room");
        EXPECT_EQ(Joined(missing), "item-a");
    }
}

TEST_F(CatalogMembersTest, ItemFoldersOfAnOrdinaryCatalogAreRefused) {
    Build(0);
    auto list = List();
    EXPECT_FALSE(data.ListItemFolders(list, 0));
    EXPECT_TRUE(list->empty());
    EXPECT_FALSE(data.ListModelFolders(list, 0));
    EXPECT_FALSE(data.ListEarlyModelFolders(list, 0));
    EXPECT_TRUE(list->empty());
}

TEST_F(CatalogMembersTest, ModelFoldersByGenerationAndFilter) {
    Build();
    const struct {
        bool early;
        int32_t filter;
        const char* expected;
    } cases[] = {{false, 0, "model|room"}, {true, 0, "room"}, {false, 1, "model|room"}, {false, 2, ""}};
    for (const auto& c : cases) {
        auto list = List();
        EXPECT_TRUE(c.early ? data.ListEarlyModelFolders(list, c.filter) : data.ListModelFolders(list, c.filter));
        EXPECT_EQ(Joined(list), c.expected) << c.early << c.filter;
    }
    std::filesystem::remove(package + "/model/body.dat");
    auto missing = List();
    EXPECT_TRUE(data.ListModelFolders(missing, 2));
    EXPECT_EQ(Joined(missing), "model");
}

TEST_F(CatalogMembersTest, PartMembersListPartGroupsFirstAndSkipPlaceholders) {
    Build();
    auto* face = Named(data.AddGroup(top, U16("F"), U16("faceparts"), false), "face");
    Named(data.AddItem(face, U16("base"), U16("facepresetbase"), false), "p-base");
    Named(data.AddItem(face, U16("hair"), U16("hair"), false), "p-hair");
    Named(data.AddItem(face, U16("dummy"), U16("x__dummy_y"), false), "p-dummy");
    auto* preset = Named(data.AddGroup(face, U16("P"), U16("facepreset"), false), "preset");
    Named(data.AddItem(preset, U16("upper"), U16("facepresetupper"), false), "p-upper");
    Named(data.AddItem(preset, U16("eye"), U16("eye"), false), "p-eye");

    auto under = List();
    EXPECT_TRUE(data.ListPartMembers(under, U16("face"), 0, false));
    EXPECT_EQ(Joined(under), "preset|p-hair|p-eye");

    auto whole = List();
    EXPECT_TRUE(data.ListPartMembers(whole, ZTString(), 0, true));
    EXPECT_EQ(Joined(whole), "face|preset|matgroup|matgroup|p-hair|p-eye|nested");

    auto unknown = List();
    EXPECT_TRUE(data.ListPartMembers(unknown, U16("no-such"), 2, false));
    EXPECT_EQ(Joined(unknown), "item-b");
}

TEST_F(CatalogMembersTest, KeepOneMemberCutsTheArchiveToTheMember) {
    Build();
    AddFile("f-shared", ".\\thumb.png");
    EXPECT_TRUE(ZTCatalogData::KeepOneMember(data.documents, U16("item-a")));
    // The material group holding item-a also holds item-b, so it goes: the first other item decides.
    EXPECT_EQ(top->children.size(), 0u);
    EXPECT_EQ(plain->children.size(), 0u);
    std::string ids;
    for (const auto& [id, entry] : Files()->entries) ids += U8(id) + ";";
    EXPECT_EQ(ids, "f-a;");
}

TEST_F(CatalogMembersTest, KeepOneMemberKeepsAMaterialGroupOfTheMemberOnly) {
    Build();
    // item-b gone: the material group holds the member only and stays; the model and nested groups go.
    material->DeleteChild(itemB);
    EXPECT_TRUE(ZTCatalogData::KeepOneMember(data.documents, U16("item-a")));
    ASSERT_EQ(top->children.size(), 1u);
    EXPECT_EQ(top->children[0], material);
    EXPECT_EQ(plain->children.size(), 0u);
    // The top-level groups themselves stay, empty or not.
    EXPECT_EQ(data.GetGroupAt(nullptr, 1), plain);
}

TEST_F(CatalogMembersTest, KeepOneMemberKeepsTheModelGroupOfTheMember) {
    Build();
    EXPECT_TRUE(ZTCatalogData::KeepOneMember(data.documents, U16("model")));
    ASSERT_EQ(top->children.size(), 1u);
    EXPECT_EQ(top->children[0], model);
    EXPECT_EQ(Files()->entries.size(), 1u);
}

TEST_F(CatalogMembersTest, KeepOneMemberNeedsAFilesTable) {
    Build();
    Q4TCatalogArchive* archive = data.documents.GetArchive();
    archive->DeleteChild(archive->FindChildByTag(U16("files")));
    const std::string before = catalogtest::Dump(archive);
    EXPECT_FALSE(ZTCatalogData::KeepOneMember(data.documents, U16("item-a")));
    EXPECT_EQ(catalogtest::Dump(archive), before);
    // A record without path fails the walk.
    AddFile("no-path", nullptr);
    EXPECT_FALSE(ZTCatalogData::KeepOneMember(data.documents, U16("item-a")));
}

TEST_F(CatalogMembersTest, ItemFolderInUploadState) {
    Build();
    for (int32_t kind = 1; kind <= 4; ++kind) EXPECT_FALSE(data.HasItemFolderInUploadState(kind)) << kind;
    itemC->reserveId = 5;
    EXPECT_TRUE(data.HasItemFolderInUploadState(4));
    itemC->reserveId = 0;
    itemA->reserveWait = 1;
    EXPECT_FALSE(data.HasItemFolderInUploadState(3));
    data.GetCatalogElement()->readonly = 1;
    EXPECT_TRUE(data.HasItemFolderInUploadState(3));
    itemA->reserveWait = 0;
    // A reservation on an element that is no item folder does not count.
    plain->reserveId = 9;
    EXPECT_FALSE(data.HasItemFolderInUploadState(4));
    delete data.documents.roots[Q4TCatalogFile::kArchive];
    data.documents.roots[Q4TCatalogFile::kArchive] = nullptr;
    EXPECT_FALSE(data.HasItemFolderInUploadState(4));
}

} // namespace
