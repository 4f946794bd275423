#include "framework/library/tags/SFolderTagTreeItem.h"

#include <new>

#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/graphics/ZTPiece.h"

namespace Zantor {

namespace {

struct SIconRow {
    const char16_t* name;
    uint32_t picture;
};

// A name with picture 0 is still a name of the table: its entries get an icon that draws nothing.
constexpr SIconRow kDocumentIcons[] = {{u"All", 0x1B0031}};

constexpr SIconRow kMaterialIcons[] = {
    {u"All", 0x1B0031},
    {u"Balloon", 0x1B002D},
    {u"EffectLine", 0x1B0030},
    {u"DrawnText", 0x1B002E},
    {u"Manpu", 0x1B002F},
    {u"3DCharactor", 0x1B002A},
    {u"3DItem", 0x1B002B},
    {u"3DBG", 0x1B002C},
    {u"Monochrome", 0x1B000D},
    {u"Comic", 0x1B000E},
    {u"Color", 0x1B000C},
    {u"Image", 0x1B000F},
    {u"3D", 0x1B0010},
    {u"ColorPattern", 0x1B0011},
    {u"ColorEffect", 0x1B0012},
    {u"ColorBackGround", 0x1B0013},
    {u"ColorTexture", 0x1B0014},
    {u"MonochromeBasic", 0x1B0015},
    {u"MonochromeGradation", 0x1B0016},
    {u"MonochromeWeb", 0x1B0017},
    {u"MonochromePattern", 0x1B0018},
    {u"MonochromeBackGround", 0x1B001A},
    {u"MonochromeTexture", 0x1B001B},
    {u"MonochromeEffect", 0x1B0019},
    {u"ImageIllust", 0x1B001C},
    {u"ImagePicture", 0x1B001D},
    {u"3DBodyProportion", 0x1B001E},
    {u"3DPose", 0x1B001F},
    {u"BrushPattern", 0x1B0020},
    {u"TrashBox", 0x1B0007},
    {u"Download", 0x1B0032},
    {u"Motion", 0x1B0021},
    {u"MotionCharacter", 0x1B0022},
    {u"MotionCamera", 0x1B0023},
    {u"Tessard", 0},
    {u"Moldrin4", 0},
    {u"Moldrin3", 0},
    {u"Tone", 0},
    {u"Material", 0},
    {u"Template", 0},
    {u"CharacterPartsRoot", 0x1B0024},
    {u"CharacterPartsFace", 0x1B0025},
    {u"CharacterPartsBody", 0x1B0026},
    {u"CharacterPartsHair", 0x1B0027},
    {u"CharacterTextureRoot", 0x1B0028},
    {u"CharacterTextureFace", 0x1B0029},
};

// The module strings naming built-in entries: title ids first..first+count-1, the alternate of each with
// the same low 16 bits in the paired group.
struct SSide {
    uint32_t firstTitle;
    uint32_t firstAlternate;
    uint32_t count;
    const SIconRow* icons;
    size_t iconCount;
    bool storedKindsOnly;
};

constexpr SSide kDocumentSide{0x130001, 0x140001, 4, kDocumentIcons, std::size(kDocumentIcons), true};
constexpr SSide kMaterialSide{0x180001, 0x190001, 141, kMaterialIcons, std::size(kMaterialIcons), false};

// The alternate text shared by a folder below two parents, and the parents that pick its title.
constexpr uint32_t kSharedAlternate = 0x19004A;
constexpr uint32_t kSharedFirstParent = 0x190049;
constexpr uint32_t kSharedFirstTitle = 0x18004A;
constexpr uint32_t kSharedSecondParent = 0x19004F;
constexpr uint32_t kSharedSecondTitle = 0x180051;

ZTString Text(uint32_t id) {
    ZTString out;
    GetResourceString(out, id, GetFrameworkResource());
    return out;
}

std::shared_ptr<ZTPiece> LoadIcon(uint32_t picture) {
    auto icon = std::make_shared<ZTPiece>();
    // The reader has no picture 0.
    if (picture != 0) GetResourcePiece(*icon, picture, GetFrameworkResource());
    return icon;
}

const SIconRow* IconOfPicture(const SSide& side, uint32_t picture) {
    for (size_t i = 0; i < side.iconCount; ++i)
        if (side.icons[i].picture == picture) return &side.icons[i];
    return nullptr;
}

const SIconRow* IconOfName(const SSide& side, const ZTString& name) {
    for (size_t i = 0; i < side.iconCount; ++i)
        if (name.GetView() == side.icons[i].name) return &side.icons[i];
    return nullptr;
}

template <class T>
std::shared_ptr<T> Allocate() {
    try {
        return std::make_shared<T>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::shared_ptr<ZTUuid> CopyUuid(const std::shared_ptr<ZTUuid>& uuid) {
    return uuid ? std::make_shared<ZTUuid>(*uuid) : nullptr;
}

std::shared_ptr<SFolderTagTreeItem> CreateItem(const SSide& side, const std::shared_ptr<SFolderTagTreeItem>& parent,
                                               uint32_t titleId, uint32_t pictureId) {
    auto item = std::make_shared<SFolderTagTreeItem>();
    item->IsSystem = 1;
    item->uuid = std::make_shared<ZTUuid>();
    if (titleId != 0) {
        item->title = std::make_shared<ZTString>(Text(titleId));
        const bool paired = titleId >= side.firstTitle && titleId < side.firstTitle + side.count;
        item->alternateTitle =
            std::make_shared<ZTString>(paired ? Text(side.firstAlternate + (titleId - side.firstTitle)) : ZTString());
    }
    if (pictureId != 0) {
        item->icon = LoadIcon(pictureId);
        if (const SIconRow* row = IconOfPicture(side, pictureId)) item->IconId = std::make_shared<ZTString>(std::u16string_view(row->name));
    }
    if (parent) parent->children.push_back(item);
    return item;
}

void ItemFromDBItem(const SSide& side, SFolderTagTreeItem& target, const SFolderTagTreeDBItem& source) {
    target.kind = 0;
    target.selected = 0;
    target.enabled = 1;
    target.orderKey = false;
    target.expanded = 0;
    target.noDrop = 0;
    target.IsRoot = source.IsRoot;
    target.IsEditable = source.IsEditable;
    target.IsSystem = source.IsSystem;
    target.IconId = source.IconId;
    target.title = source.Title;
    target.alternateTitle = source.Title;
    target.uuid = CopyUuid(source.Uuid);
    if (target.IconId)
        if (const SIconRow* row = IconOfName(side, *target.IconId)) target.icon = LoadIcon(row->picture);
    for (const auto& child : source.children) {
        if (!child) continue;
        auto item = Allocate<SFolderTagTreeItem>();
        if (!item) continue;
        ItemFromDBItem(side, *item, *child);
        target.children.push_back(item);
    }
}

void DBItemFromItem(const SSide& side, SFolderTagTreeDBItem& target, const SFolderTagTreeItem& source) {
    target.Title = source.title;
    target.IconId = source.IconId;
    target.IsRoot = source.IsRoot;
    target.IsEditable = source.IsEditable;
    target.IsSystem = source.IsSystem;
    target.Uuid = CopyUuid(source.uuid);
    for (const auto& child : source.children) {
        if (!child || (side.storedKindsOnly && child->kind != 0)) continue;
        auto item = Allocate<SFolderTagTreeDBItem>();
        if (!item) continue;
        DBItemFromItem(side, *item, *child);
        target.children.push_back(item);
    }
}

} // namespace

std::shared_ptr<SFolderTagTreeItem> CreateDocumentFolderTagTreeItem(const std::shared_ptr<SFolderTagTreeItem>& parent,
                                                                    uint32_t titleId, uint32_t pictureId) {
    return CreateItem(kDocumentSide, parent, titleId, pictureId);
}

std::shared_ptr<SFolderTagTreeItem> CreateMaterialFolderTagTreeItem(const std::shared_ptr<SFolderTagTreeItem>& parent,
                                                                    uint32_t titleId, uint32_t pictureId) {
    return CreateItem(kMaterialSide, parent, titleId, pictureId);
}

void DocumentFolderTagTreeItemFromDBItem(const std::shared_ptr<SFolderTagTreeItem>& target,
                                         const std::shared_ptr<SFolderTagTreeDBItem>& source) {
    if (target && source) ItemFromDBItem(kDocumentSide, *target, *source);
}

void MaterialFolderTagTreeItemFromDBItem(const std::shared_ptr<SFolderTagTreeItem>& target,
                                         const std::shared_ptr<SFolderTagTreeDBItem>& source) {
    if (target && source) ItemFromDBItem(kMaterialSide, *target, *source);
}

void DocumentFolderTagDBItemFromTreeItem(const std::shared_ptr<SFolderTagTreeDBItem>& target,
                                         const std::shared_ptr<SFolderTagTreeItem>& source) {
    if (target && source) DBItemFromItem(kDocumentSide, *target, *source);
}

void MaterialFolderTagDBItemFromTreeItem(const std::shared_ptr<SFolderTagTreeDBItem>& target,
                                         const std::shared_ptr<SFolderTagTreeItem>& source) {
    if (target && source) DBItemFromItem(kMaterialSide, *target, *source);
}

std::shared_ptr<SFolderTagTreeItem> CloneFolderTagTreeItem(const std::shared_ptr<SFolderTagTreeItem>& item) {
    if (!item) return nullptr;
    auto copy = Allocate<SFolderTagTreeItem>();
    if (!copy) return nullptr;
    copy->kind = item->kind;
    copy->title = item->title;
    copy->alternateTitle = item->alternateTitle;
    if (item->icon) copy->icon = std::make_shared<ZTPiece>(*item->icon);
    copy->orderKey = item->orderKey;
    copy->selected = item->selected;
    copy->enabled = item->enabled;
    copy->IsSystem = item->IsSystem;
    copy->IsRoot = item->IsRoot;
    copy->expanded = item->expanded;
    copy->IsEditable = item->IsEditable;
    copy->IconId = item->IconId;
    copy->uuid = CopyUuid(item->uuid);
    copy->noDrop = item->noDrop;
    for (const auto& child : item->children)
        if (auto c = CloneFolderTagTreeItem(child)) copy->children.push_back(c);
    return copy;
}

std::shared_ptr<SFolderTagTreeDBItem> CloneFolderTagTreeDBItem(const std::shared_ptr<SFolderTagTreeDBItem>& item) {
    if (!item) return nullptr;
    auto copy = Allocate<SFolderTagTreeDBItem>();
    if (!copy) return nullptr;
    if (item->Title) copy->Title = std::make_shared<ZTString>(*item->Title);
    copy->IsRoot = item->IsRoot;
    copy->IsEditable = item->IsEditable;
    copy->IsSystem = item->IsSystem;
    if (item->IconId) copy->IconId = std::make_shared<ZTString>(*item->IconId);
    copy->Uuid = CopyUuid(item->Uuid);
    for (const auto& child : item->children)
        if (auto c = CloneFolderTagTreeDBItem(child)) copy->children.push_back(c);
    return copy;
}

void GetDocumentFolderTitleFromAlternate(ZTString& out, const ZTString& text) {
    const SSide& side = kDocumentSide;
    for (uint32_t i = 0; i < side.count; ++i) {
        if (!ZTString::IsEqual(Text(side.firstAlternate + i), text)) continue;
        out = Text(side.firstTitle + i);
        return;
    }
}

void GetMaterialFolderTitleFromAlternate(ZTString& out, const ZTString& text, const ZTString& parentTitle) {
    const SSide& side = kMaterialSide;
    for (uint32_t i = 0; i < side.count; ++i) {
        const uint32_t alternate = side.firstAlternate + i;
        if (!ZTString::IsEqual(Text(alternate), text)) continue;
        if (alternate == kSharedAlternate) {
            if (ZTString::IsEqual(parentTitle, Text(kSharedFirstParent)))
                out = Text(kSharedFirstTitle);
            else if (ZTString::IsEqual(parentTitle, Text(kSharedSecondParent)))
                out = Text(kSharedSecondTitle);
            return;
        }
        out = Text(side.firstTitle + i);
        return;
    }
}

ZTString GetFolderTagModuleText(uint32_t id) { return Text(id); }

bool FindMaterialCategoryPicture(uint32_t& picture, const ZTString& name) {
    const SIconRow* row = IconOfName(kMaterialSide, name);
    if (row) picture = row->picture;
    return row != nullptr;
}

bool FindMaterialCategoryName(ZTString& name, uint32_t picture) {
    const SIconRow* row = IconOfPicture(kMaterialSide, picture);
    if (row) name = ZTString(std::u16string_view(row->name));
    return row != nullptr;
}

} // namespace Zantor
