// Folder-tag tree items: built-in entries from the framework package's texts and pictures, the
// conversions to and from the stored form on both sides, deep copies, and alternate titles.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "framework/db/tests/DBTestKit.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/library/tags/SFolderTagTreeItem.h"
#include "framework/platform/PlatformServicesWin.h"

namespace {

using namespace Zantor;
using dbtest::Narrow;
using dbtest::Wide;

// Checks how folder-tag tree items are built, converted and copied on the material and the
// document side. The fixture brings up the platform and image services and the resource manager,
// with the language hook answering 2, so expected texts and pictures come from the same framework
// resource the items are made from. The tests make items from resource ids or stored entries, pass
// them through the conversion or clone functions, and compare pointers as well as values, because
// that tells a shared object from a copy. The last two tests cover the lookup from alternate title
// to title and the completeness of the id ranges.
int32_t Japanese() { return 2; }

class FolderTagTreeItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Pictures are prepared for the screen's scale, which the platform's services answer.
        InstallPlatformServices();
        InstallResourceImageServices();
        SetResourceLanguage(&Japanese);
        ZTResourceManager::Create();
    }
    // The resource manager goes first and the language hook after it, the reverse of the order in
    // which SetUp put them in place.
    void TearDown() override {
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
    }
    // Expected texts are looked up by id instead of being written as literals, so the comparisons
    // do not depend on the wording in the package. It needs the resource manager, so it works only
    // between SetUp and TearDown.
    static std::string Text(uint32_t id) {
        ZTString s;
        GetResourceString(s, id, GetFrameworkResource());
        return Narrow(s);
    }
    // Callers compare GetImage() of this piece with that of an item's icon, so the tests rely on
    // two loads of one id giving the same image.
    static ZTPiece Picture(uint32_t id) {
        ZTPiece p;
        GetResourcePiece(p, id, GetFrameworkResource());
        return p;
    }
    // A null pointer reads "(none)" and an empty string reads "", so a missing text and an empty
    // one cannot pass for each other.
    static std::string Str(const std::shared_ptr<ZTString>& s) { return s ? Narrow(*s) : "(none)"; }
};

// A null title or icon stays a null pointer, while "" becomes a string object that is empty; the
// conversions are tested with both. Children are kept as given, null ones included.
std::shared_ptr<SFolderTagTreeDBItem> DBItem(const char* title, const char* icon,
                                             std::vector<std::shared_ptr<SFolderTagTreeDBItem>> children = {}) {
    auto n = std::make_shared<SFolderTagTreeDBItem>();
    n->Title = title ? std::make_shared<ZTString>(Wide(title)) : nullptr;
    n->IconId = icon ? std::make_shared<ZTString>(Wide(icon)) : nullptr;
    n->IsRoot = 0;
    n->IsEditable = 1;
    n->IsSystem = 0;
    n->Uuid = std::make_shared<ZTUuid>();
    n->children = std::move(children);
    return n;
}

TEST_F(FolderTagTreeItemTest, BuiltInEntriesTakeTheirTextsAndIconFromTheIds) {
    struct Case {
        bool material;
        uint32_t title, picture;
        const char* iconId;  // null: no IconId
        bool icon;
        uint32_t alternate;  // 0: an empty alternate title
    };
    // The side matters as much as the id. Picture 0x1B000C gives the IconId "Color" to a material
    // entry and none to a document entry, and title 0x130001 has the alternate 0x140001 on the
    // document side but an empty one on the material side. Where an alternate exists its id is the
    // title's plus 0x10000, as 0x18001B gives 0x19001B.
    const Case cases[] = {
        {true, 0x18001B, 0x1B000C, "Color", true, 0x19001B},
        {true, 0x180018, 0x1B0031, "All", true, 0x190018},
        {true, 0x18008D, 0x1B0007, "TrashBox", true, 0x19008D},
        {true, 0x180001, 0x1B0032, "Download", true, 0x190001},
        {true, 0x18008C, 0, nullptr, false, 0x19008C},
        {true, 0x130001, 0x1B0031, "All", true, 0},
        {true, 0x18001B, 0x1B0033, nullptr, true, 0x19001B},
        {false, 0x130002, 0, nullptr, false, 0x140002},
        {false, 0x130001, 0x1B0031, "All", true, 0x140001},
        {false, 0x180018, 0x1B000C, nullptr, true, 0},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.title) + "/" + std::to_string(c.picture);
        auto parent = std::make_shared<SFolderTagTreeItem>();
        auto item = c.material ? CreateMaterialFolderTagTreeItem(parent, c.title, c.picture)
                               : CreateDocumentFolderTagTreeItem(parent, c.title, c.picture);
        ASSERT_TRUE(item) << what;
        ASSERT_EQ(parent->children.size(), 1u) << what;
        // Creation itself appends the item to the parent, and it is the same object that is
        // returned, not a copy.
        EXPECT_EQ(parent->children[0], item) << what;
        EXPECT_EQ(Str(item->title), Text(c.title)) << what;
        // Without an alternate the item must still hold an empty string: a null pointer would read
        // "(none)" and fail here.
        EXPECT_EQ(Str(item->alternateTitle), c.alternate ? Text(c.alternate) : "") << what;
        EXPECT_EQ(Str(item->IconId), c.iconId ? c.iconId : "(none)") << what;
        ASSERT_EQ(bool(item->icon), c.icon) << what;
        if (c.icon) {
            EXPECT_EQ(item->icon->GetImage(), Picture(c.picture).GetImage()) << what;
            EXPECT_EQ(item->icon->GetWidth(), 20) << what;
        }
        EXPECT_EQ(item->kind, 0);
        EXPECT_EQ(item->IsSystem, 1);
        EXPECT_EQ(item->IsRoot, 0);
        EXPECT_EQ(item->IsEditable, 0);
        EXPECT_EQ(item->enabled, 1);
        EXPECT_EQ(item->selected + item->expanded + item->noDrop, 0);
        EXPECT_FALSE(item->orderKey);
        EXPECT_TRUE(item->uuid);
    }
    // Zero ids and a null parent are accepted and leave texts and icon null, but the entry still
    // gets a uuid, which the next check dereferences.
    auto bare = CreateMaterialFolderTagTreeItem(nullptr, 0, 0);
    EXPECT_FALSE(bare->title || bare->alternateTitle || bare->icon || bare->IconId);
    EXPECT_FALSE(CreateMaterialFolderTagTreeItem(nullptr, 0x180001, 0)->uuid->IsEqual(*bare->uuid))
        << "every entry has its own identity";
}

TEST_F(FolderTagTreeItemTest, StoredEntriesConvertWithTheirSidesIconTable) {
    struct Case {
        bool material;
        const char* iconId;
        uint32_t picture;  // 0: an icon that draws nothing; 1: no icon
    };
    // The IconId is matched with its case: "TrashBox" finds 0x1B0007 and "trashbox" finds nothing.
    // The document side knows "All" but not "TrashBox".
    const Case cases[] = {
        {true, "All", 0x1B0031},      {true, "TrashBox", 0x1B0007}, {true, "Moldrin4", 0},
        {true, "Tessard", 0},         {true, "trashbox", 1},        {true, "", 1},
        {true, nullptr, 1},           {false, "All", 0x1B0031},     {false, "TrashBox", 1},
        {true, "CharacterTextureFace", 0x1B0029},
    };
    for (const Case& c : cases) {
        const std::string what = c.iconId ? c.iconId : "(none)";
        auto source = DBItem("Mine", c.iconId);
        // Values other than 0 and 1 show that the conversion carries these numbers over as they
        // are instead of reducing them to a flag.
        source->IsRoot = 3;
        source->IsSystem = 2;
        auto item = std::make_shared<SFolderTagTreeItem>();
        // The target starts with stale view states, so the later check proves that the conversion
        // clears them.
        item->selected = 5;
        item->expanded = 1;
        c.material ? MaterialFolderTagTreeItemFromDBItem(item, source) : DocumentFolderTagTreeItemFromDBItem(item, source);
        // The IconId is kept, as the same object, even when no picture belongs to it, so an
        // unknown name is not lost from the item.
        EXPECT_EQ(item->IconId, source->IconId) << what;
        EXPECT_EQ(item->title, source->Title) << what << ": the stored title is shared";
        EXPECT_EQ(item->alternateTitle, source->Title) << what << ": and is the alternate title too";
        EXPECT_EQ(item->IsRoot, 3);
        EXPECT_EQ(item->IsSystem, 2);
        EXPECT_EQ(item->IsEditable, 1);
        EXPECT_EQ(item->selected + item->expanded, 0) << "the view states start afresh";
        // Two outcomes without a picture are kept apart: 1 means the icon pointer is null, 0 means
        // an icon exists but holds no image.
        ASSERT_EQ(bool(item->icon), c.picture != 1) << what;
        if (c.picture == 0) {
            EXPECT_FALSE(item->icon->GetImage()) << what;
        } else if (c.picture > 1) {
            EXPECT_EQ(item->icon->GetImage(), Picture(c.picture).GetImage()) << what;
        }
        ASSERT_TRUE(item->uuid);
        EXPECT_NE(item->uuid, source->Uuid) << "a copy of the identity";
        EXPECT_TRUE(item->uuid->IsEqual(*source->Uuid));
    }
}

TEST_F(FolderTagTreeItemTest, TreesConvertBothWaysAndTheFixedDocumentEntriesStayOut) {
    auto stored = DBItem("root", "All", {DBItem("a", "", {DBItem("a1", "")}), nullptr, DBItem("b", nullptr)});
    // Index 2 is "b", since the null child still takes index 1 here; after the conversion "b"
    // stands at index 1.
    stored->children[2]->Uuid.reset();
    // Each pass needs a fresh tree because the fixed entries are appended to it below; the stored
    // tree is only read and serves both passes.
    for (bool material : {true, false}) {
        auto tree = std::make_shared<SFolderTagTreeItem>();
        material ? MaterialFolderTagTreeItemFromDBItem(tree, stored) : DocumentFolderTagTreeItemFromDBItem(tree, stored);
        ASSERT_EQ(tree->children.size(), 2u) << "an empty child is skipped";
        EXPECT_EQ(Str(tree->children[0]->children[0]->title), "a1");
        EXPECT_FALSE(tree->children[1]->uuid) << "no identity stays none";
        // The document side's fixed entries (kinds 1 and 2) never reach the store, with what is below them.
        auto fixed = CreateDocumentFolderTagTreeItem(tree, 0x130002, 0);
        // Created entries start with kind 0, so the kind that keeps them out of the store has to
        // be set by hand.
        fixed->kind = 1;
        CreateDocumentFolderTagTreeItem(fixed, 0x130003, 0);
        CreateDocumentFolderTagTreeItem(tree, 0x130004, 0)->kind = 2;
        auto back = std::make_shared<SFolderTagTreeDBItem>();
        material ? MaterialFolderTagDBItemFromTreeItem(back, tree) : DocumentFolderTagDBItemFromTreeItem(back, tree);
        // The tree now has four children: a, b and the two fixed entries. The material side
        // ignores the kind and stores all four; the document side drops kinds 1 and 2 and keeps
        // two.
        ASSERT_EQ(back->children.size(), material ? 4u : 2u);
        EXPECT_EQ(back->Title, tree->title);
        // The title is still the very object of the first stored tree, shared through both
        // conversions, whereas the uuid is copied each time.
        EXPECT_EQ(back->children[0]->children[0]->Title, stored->children[0]->children[0]->Title);
        EXPECT_FALSE(back->children[1]->Uuid);
        ASSERT_TRUE(back->children[0]->Uuid);
        EXPECT_TRUE(back->children[0]->Uuid->IsEqual(*stored->children[0]->Uuid));
        EXPECT_NE(back->children[0]->Uuid, tree->children[0]->uuid);
    }
}

TEST_F(FolderTagTreeItemTest, CopiesShareNoStructureWithTheirSource) {
    auto stored = DBItem("root", "All", {DBItem("a", nullptr, {DBItem(nullptr, "")}), nullptr});
    auto copy = CloneFolderTagTreeDBItem(stored);
    ASSERT_TRUE(copy);
    // The null child is dropped, so two stored children become one.
    ASSERT_EQ(copy->children.size(), 1u);
    EXPECT_NE(copy->Title, stored->Title);
    EXPECT_EQ(Str(copy->Title), "root");
    EXPECT_NE(copy->IconId, stored->IconId);
    EXPECT_NE(copy->Uuid, stored->Uuid);
    EXPECT_TRUE(copy->Uuid->IsEqual(*stored->Uuid));
    EXPECT_NE(copy->children[0], stored->children[0]);
    EXPECT_FALSE(copy->children[0]->IconId);
    EXPECT_FALSE(copy->children[0]->children[0]->Title);
    *stored->children[0]->Title = ZTString("changed");
    // The source's title was changed in place, which would show here if the copy shared the
    // string.
    EXPECT_EQ(Str(copy->children[0]->Title), "a");
    EXPECT_FALSE(CloneFolderTagTreeDBItem(nullptr));

    auto tree = CreateMaterialFolderTagTreeItem(nullptr, 0x180018, 0x1B0031);
    tree->selected = 1;
    tree->expanded = 1;
    tree->noDrop = 1;
    tree->kind = 2;
    tree->orderKey = true;
    CreateMaterialFolderTagTreeItem(tree, 0x18001B, 0x1B000C);
    tree->children.push_back(nullptr);
    auto clone = CloneFolderTagTreeItem(tree);
    ASSERT_TRUE(clone);
    // All three view states were set to 1, so a sum of 3 means that the clone kept them, unlike a
    // conversion from the stored form.
    EXPECT_EQ(clone->selected + clone->expanded + clone->noDrop, 3);
    EXPECT_EQ(clone->kind, 2);
    EXPECT_TRUE(clone->orderKey);
    // Unlike the stored form's clone, this one shares its text objects, so changing a string in
    // place shows in both trees; replacing the pointer in one does not affect the other.
    EXPECT_EQ(clone->title, tree->title) << "texts are shared";
    EXPECT_EQ(clone->IconId, tree->IconId);
    // The icon is a new piece over the same image: the picture itself is not duplicated.
    EXPECT_NE(clone->icon, tree->icon);
    EXPECT_EQ(clone->icon->GetImage(), tree->icon->GetImage());
    EXPECT_NE(clone->uuid, tree->uuid);
    EXPECT_TRUE(clone->uuid->IsEqual(*tree->uuid));
    ASSERT_EQ(clone->children.size(), 1u);
    EXPECT_NE(clone->children[0], tree->children[0]);
    tree->children[0]->children.push_back(std::make_shared<SFolderTagTreeItem>());
    EXPECT_TRUE(clone->children[0]->children.empty());
    EXPECT_FALSE(CloneFolderTagTreeItem(nullptr));
}

TEST_F(FolderTagTreeItemTest, AlternateTitlesGiveTheirTitles) {
    struct Case {
        const char* text;  // a module string id's text or a literal
        uint32_t textId;
        uint32_t parentId;
        uint32_t expected;  // 0: left as it was
    };
    // 0x19004A and 0x190051 have the same text, so the parent's alternate title decides: below
    // 0x190049 it gives 0x18004A, below 0x19004F it gives 0x180051, whichever of the two ids
    // supplied the text. With no parent, or with the parent's title 0x18004F in place of its
    // alternate, nothing is found. A title given as the text, such as 0x18001B, is not found
    // either.
    const Case cases[] = {
        {nullptr, 0x19001B, 0, 0x18001B},
        {nullptr, 0x190063, 0, 0x180063},
        {nullptr, 0x19008D, 0, 0x18008D},
        {nullptr, 0x18001B, 0, 0},
        {"color", 0, 0, 0},
        {nullptr, 0x19004A, 0x190049, 0x18004A},
        {nullptr, 0x19004A, 0x19004F, 0x180051},
        {nullptr, 0x19004A, 0x18004F, 0},
        {nullptr, 0x19004A, 0, 0},
        {nullptr, 0x190051, 0x19004F, 0x180051},
    };
    for (const Case& c : cases) {
        const std::string text = c.text ? c.text : Text(c.textId);
        // The lookup leaves its output alone when nothing matches, so this starting value marks a
        // miss.
        ZTString out("kept");
        GetMaterialFolderTitleFromAlternate(out, Wide(text), c.parentId ? Wide(Text(c.parentId)) : ZTString());
        EXPECT_EQ(Narrow(out), c.expected ? Text(c.expected) : "kept") << text << " below " << c.parentId;
    }
    EXPECT_EQ(Text(0x19004A), Text(0x190051)) << "one alternate text for folders below two parents";
    ZTString out("kept");
    GetDocumentFolderTitleFromAlternate(out, Wide(Text(0x140003)));
    EXPECT_EQ(Narrow(out), Text(0x130003));
    // The output still holds the previous answer, so finding it unchanged proves the miss.
    GetDocumentFolderTitleFromAlternate(out, Wide(Text(0x19001B)));
    EXPECT_EQ(Narrow(out), Text(0x130003)) << "a material alternate is none of the document side's";
}

TEST_F(FolderTagTreeItemTest, ThePackageHoldsEveryMaterialPairAndPicture) {
    std::set<std::string> titles, alternates;
    // The ids run from 1 to 0x8D, which is 141 pairs. The alternates come to 140 distinct texts
    // because 0x19004A and 0x190051 share one; a new pair must move the bound and both counts.
    for (uint32_t i = 1; i <= 0x8D; ++i) {
        const std::string title = Text(0x180000 + i), alternate = Text(0x190000 + i);
        EXPECT_FALSE(title.empty()) << i;
        EXPECT_FALSE(alternate.empty()) << i;
        titles.insert(title);
        alternates.insert(alternate);
    }
    EXPECT_EQ(titles.size(), 141u) << "titles are distinct";
    EXPECT_EQ(alternates.size(), 140u) << "alternates are distinct but for the shared one";
    for (uint32_t id = 0x1B0007; id <= 0x1B0034; ++id) {
        // 0x1B0008 to 0x1B000B are left out of the check, so 42 of the 46 ids in the range are
        // tested.
        if (id > 0x1B0007 && id < 0x1B000C) continue;
        ZTPiece p = Picture(id);
        EXPECT_EQ(p.GetWidth(), 20) << std::hex << id;
        EXPECT_EQ(p.GetHeight(), 20) << std::hex << id;
    }
}

} // namespace
