/*
 * Builds the folder-tag trees a user starts with, and adapts the shared conversion and merge code
 * to the document and material sides. The builders append to the caller's list, where the order
 * counts: the fixed document entries come before the document root. The conversions run one
 * template per direction, with the side's own item converter passed in. The merges likewise differ
 * only in the reader of alternate titles they pass on.
 */
#include "framework/library/tags/FolderTagDefaultTrees.h"

#include "framework/library/tags/FolderTagTreeBuilders.h"

namespace Zantor {

namespace {

// One row of a tree written out flat: a folder is followed by the folders below it, and depth
// alone says which earlier row is its parent.
struct SDefaultMaterialFolder {
    int32_t depth;  // 1 directly below the root
    uint32_t titleId;
    const char16_t* icon;  // a name of the material icon table; empty for none
};

// The order of rows is the structure. The first row has depth 1, and a row may go at most one
// level deeper than the row before it, though it may come back up by several. Moving a row
// therefore moves it to another parent. A title id need not be unique: 0x18002A stands below both
// 0x180029 and 0x18002D, so an id alone does not identify a folder.
constexpr SDefaultMaterialFolder kDefaultMaterialFolders[] = {
    {1, 0x18001B, u"Color"},
    {2, 0x18001C, u"ColorPattern"},
    {3, 0x18001D, u"ColorPattern"},
    {3, 0x18001E, u"ColorPattern"},
    {3, 0x18001F, u"ColorPattern"},
    {3, 0x180020, u"ColorPattern"},
    {2, 0x180021, u"ColorEffect"},
    {3, 0x180022, u"ColorEffect"},
    {3, 0x180023, u"ColorEffect"},
    {2, 0x180024, u"ColorBackGround"},
    {3, 0x180025, u"ColorBackGround"},
    {3, 0x180026, u"ColorBackGround"},
    {2, 0x18003D, u"ColorTexture"},
    {1, 0x180028, u"Monochrome"},
    {2, 0x180029, u"MonochromeBasic"},
    {3, 0x18002A, u"MonochromeBasic"},
    {3, 0x18002B, u"MonochromeBasic"},
    {3, 0x18002C, u"MonochromeBasic"},
    {2, 0x18002D, u"MonochromeGradation"},
    {3, 0x18002A, u"MonochromeGradation"},
    {3, 0x18002B, u"MonochromeGradation"},
    {3, 0x18002C, u"MonochromeGradation"},
    {2, 0x180031, u"MonochromeWeb"},
    {2, 0x180032, u"MonochromePattern"},
    {3, 0x180033, u"MonochromePattern"},
    {3, 0x180034, u"MonochromePattern"},
    {3, 0x180035, u"MonochromePattern"},
    {3, 0x180036, u"MonochromePattern"},
    {2, 0x180037, u"MonochromeEffect"},
    {3, 0x180038, u"MonochromeEffect"},
    {3, 0x180039, u"MonochromeEffect"},
    {2, 0x18003A, u"MonochromeBackGround"},
    {3, 0x18003B, u"MonochromeBackGround"},
    {3, 0x18003C, u"MonochromeBackGround"},
    {2, 0x18003D, u"MonochromeTexture"},
    {1, 0x18003E, u"Comic"},
    {2, 0x18003F, u"Comic"},
    {2, 0x180040, u"Balloon"},
    {3, 0x180041, u"Balloon"},
    {3, 0x180042, u"Balloon"},
    {3, 0x180043, u"Balloon"},
    {2, 0x180044, u"EffectLine"},
    {3, 0x180045, u"EffectLine"},
    {3, 0x180046, u"EffectLine"},
    {3, 0x180047, u"EffectLine"},
    {3, 0x180048, u"EffectLine"},
    {2, 0x180049, u"DrawnText"},
    {3, 0x18004A, u"DrawnText"},
    {3, 0x18004B, u"DrawnText"},
    {3, 0x18004C, u"DrawnText"},
    {3, 0x18004D, u"DrawnText"},
    {3, 0x18004E, u"DrawnText"},
    {2, 0x18004F, u"Manpu"},
    {3, 0x180050, u"Manpu"},
    {3, 0x180051, u"Manpu"},
    {3, 0x180052, u"Manpu"},
    {3, 0x180053, u"Manpu"},
    {3, 0x180054, u"Manpu"},
    {3, 0x180055, u"Manpu"},
    {3, 0x180056, u"Manpu"},
    {3, 0x180057, u"Manpu"},
    {3, 0x180058, u"Manpu"},
    {1, 0x180059, u"Image"},
    {2, 0x18005A, u"ImageIllust"},
    {3, 0x18005B, u"ImageIllust"},
    {3, 0x18005C, u"ImageIllust"},
    {3, 0x18005D, u"ImageIllust"},
    {3, 0x18005E, u"ImageIllust"},
    {3, 0x18005F, u"ImageIllust"},
    {3, 0x180060, u"ImageIllust"},
    {2, 0x180061, u"ImagePicture"},
    {2, 0x180062, u"BrushPattern"},
    {1, 0x180063, u"3D"},
    {2, 0x180064, u"3DBodyProportion"},
    {2, 0x180065, u"3DPose"},
    {3, 0x180066, u"3DPose"},
    {3, 0x180067, u"3DPose"},
    {2, 0x180068, u"3DCharactor"},
    {2, 0x180069, u"3DItem"},
    {3, 0x18006A, u"3DItem"},
    {3, 0x18006B, u"3DItem"},
    {3, 0x18006C, u"3DItem"},
    {3, 0x18006D, u"3DItem"},
    {3, 0x18006E, u"3DItem"},
    {3, 0x18006F, u"3DItem"},
    {3, 0x180070, u"3DItem"},
    {3, 0x180071, u"3DItem"},
    {3, 0x180072, u"3DItem"},
    {3, 0x180073, u"3DItem"},
    {3, 0x180074, u"3DItem"},
    {2, 0x180075, u"3DBG"},
    {3, 0x180076, u"3DBG"},
    {3, 0x180077, u"3DBG"},
    {3, 0x180078, u"3DBG"},
    {3, 0x180079, u"3DBG"},
    {3, 0x18007A, u"3DBG"},
    {3, 0x18007B, u"3DBG"},
    {2, 0x18007C, u"Motion"},
    {3, 0x18007D, u"MotionCharacter"},
    {3, 0x18007E, u"MotionCamera"},
    {2, 0x18007F, u"CharacterPartsRoot"},
    {3, 0x180080, u"CharacterPartsFace"},
    {3, 0x180081, u"CharacterPartsBody"},
    {3, 0x180082, u"CharacterPartsHair"},
    {2, 0x180083, u"CharacterTextureRoot"},
    {3, 0x180084, u"CharacterTextureFace"},
    {1, 0x180085, u"Download"},
    {2, 0x18008C, u""},
};

constexpr uint32_t kMaterialRootTitle = 0x180018;
// Given to the roots of both sides, while the fixed document entries get 0.
constexpr uint32_t kAllPicture = 0x1B0031;

// Appends to out without clearing it. Null trees are skipped, so positions in out can differ from
// those in trees. What convert returns is not looked at, and the result is true even for an empty
// list.
template <class Convert>
bool TreesFromDB(ZTFolderTagTrees& out, const ZTFolderTagDBTrees& trees, Convert convert) {
    for (const auto& tree : trees) {
        if (!tree) continue;
        auto item = std::make_shared<SFolderTagTreeItem>();
        convert(item, tree);
        out.push_back(item);
    }
    return true;
}

// With storedKindsOnly, a list with kinds 1, 2 and 0 yields one stored tree. Only the kind of the
// top entry is tested here; what lies below it is left to convert.
template <class Convert>
void DBTreesOf(ZTFolderTagDBTrees& out, const ZTFolderTagTrees& trees, bool storedKindsOnly, Convert convert) {
    for (const auto& tree : trees) {
        if (!tree || (storedKindsOnly && tree->kind != 0)) continue;
        auto node = std::make_shared<SFolderTagTreeDBItem>();
        convert(node, tree);
        out.push_back(node);
    }
}

} // namespace

// The non-zero kinds are what keep these two entries out of DocumentFolderTagDBTreesOf, so a
// further fixed entry would need one as well. IconId is set to an empty string object rather than
// left to what the creation call gave it.
void AddDocumentFixedFolderTagItems(ZTFolderTagTrees& trees) {
    auto documents = CreateDocumentFolderTagTreeItem(nullptr, 0x130002, 0);
    documents->kind = 1;
    documents->IsRoot = 1;
    documents->IconId = std::make_shared<ZTString>();
    auto downloads = CreateDocumentFolderTagTreeItem(nullptr, 0x130004, 0);
    downloads->kind = 2;
    downloads->IconId = std::make_shared<ZTString>();
    trees.push_back(documents);
    trees.push_back(downloads);
}

void BuildDefaultDocumentFolderTagTrees(ZTFolderTagTrees& trees) {
    // The fixed entries go in first, which puts the root at kDocumentDefaultRootIndex, 2, provided
    // trees was empty on entry.
    AddDocumentFixedFolderTagItems(trees);
    auto root = CreateDocumentFolderTagTreeItem(nullptr, 0x130001, kAllPicture);
    root->IsRoot = 1;
    CreateDocumentFolderTagTreeItem(root, 0x130003, 0);
    trees.push_back(root);
}

void BuildDefaultMaterialFolderTagTrees(ZTFolderTagTrees& trees) {
    auto root = CreateMaterialFolderTagTreeItem(nullptr, kMaterialRootTitle, kAllPicture);
    root->IsRoot = 1;
    // chain[d] is the folder last made at depth d, with the root at 0, so its back is the parent
    // for the next row.
    std::vector<std::shared_ptr<SFolderTagTreeItem>> chain{root};
    for (const auto& folder : kDefaultMaterialFolders) {
        // Cutting the chain to depth entries leaves the parent at the back. After rows of depth 1,
        // 2 and 3 it holds four entries; another row of depth 3 cuts it to three and lands below
        // the depth 2 folder, while a row of depth 2 cuts it to two and lands below the depth 1
        // folder. A depth of 0 would empty the chain before back() is called, and a skipped level
        // would pad it with null parents.
        chain.resize(size_t(folder.depth));
        uint32_t picture = 0;
        // An empty icon name skips the lookup and leaves the picture at 0, as for the last row of
        // the table.
        if (folder.icon[0] != 0) FindMaterialCategoryPicture(picture, ZTString(std::u16string_view(folder.icon)));
        chain.push_back(CreateMaterialFolderTagTreeItem(chain.back(), folder.titleId, picture));
    }
    trees.push_back(root);
}

bool DocumentFolderTagTreesFromDBTrees(ZTFolderTagTrees& out, const ZTFolderTagDBTrees& trees) {
    return TreesFromDB(out, trees, DocumentFolderTagTreeItemFromDBItem);
}

bool MaterialFolderTagTreesFromDBTrees(ZTFolderTagTrees& out, const ZTFolderTagDBTrees& trees) {
    return TreesFromDB(out, trees, MaterialFolderTagTreeItemFromDBItem);
}

void DocumentFolderTagDBTreesOf(ZTFolderTagDBTrees& out, const ZTFolderTagTrees& trees) {
    // True drops the fixed entries. They are not in the stored form, so a list rebuilt from it
    // needs AddDocumentFixedFolderTagItems again.
    DBTreesOf(out, trees, true, DocumentFolderTagDBItemFromTreeItem);
}

void MaterialFolderTagDBTreesOf(ZTFolderTagDBTrees& out, const ZTFolderTagTrees& trees) {
    // False keeps each non-null tree whatever its kind, since the material list has no fixed
    // entries of this sort.
    DBTreesOf(out, trees, false, MaterialFolderTagDBItemFromTreeItem);
}

// The unnamed parent title is there so that both readers have the same signature and can be passed
// to the same merge functions.
void ReadDocumentFolderAlternate(ZTString& out, const ZTString& text, const ZTString&) {
    GetDocumentFolderTitleFromAlternate(out, text);
}

// Here the parent's title does count, so the same alternate text may be read differently below
// different parents.
void ReadMaterialFolderAlternate(ZTString& out, const ZTString& text, const ZTString& parentTitle) {
    GetMaterialFolderTitleFromAlternate(out, text, parentTitle);
}

// The stored and the live merge of a side pass the same reader, so an alternate title is read
// alike in both forms. Changing the reader in one of them alone would let the two trees drift
// apart.
bool MergeDocumentFolderTagDBTree(SFolderTagTreeDBItem& target, const SFolderTagTreeDBItem& source) {
    return MergeFolderTagDBNodes(target, source, ReadDocumentFolderAlternate);
}

bool MergeMaterialFolderTagDBTree(SFolderTagTreeDBItem& target, const SFolderTagTreeDBItem& source) {
    return MergeFolderTagDBNodes(target, source, ReadMaterialFolderAlternate);
}

bool MergeDocumentFolderTagTree(SFolderTagTreeItem& target, const SFolderTagTreeItem& source) {
    return MergeFolderTagItemNodes(target, source, ReadDocumentFolderAlternate);
}

bool MergeMaterialFolderTagTree(SFolderTagTreeItem& target, const SFolderTagTreeItem& source) {
    return MergeFolderTagItemNodes(target, source, ReadMaterialFolderAlternate);
}

} // namespace Zantor
