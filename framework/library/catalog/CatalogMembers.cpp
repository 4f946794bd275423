// Collection-catalog membership: the member folders, the part members under an element, the model
// folders, and cutting an archive down to a single member.
#include <memory>
#include <string_view>

#include "framework/library/catalog/CatalogTypes.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"

namespace Zantor {

namespace {

using TypeList = std::initializer_list<std::u16string_view>;

constexpr TypeList kPartGroupTypes = {u"faceparts", u"facepreset", u"room_v2", u"room_v3", u"room_v4",
                                      u"smallobjectparts"};
constexpr TypeList kPartItemTypes = {u"facepresetbase", u"facepresetupper", u"facepresetlower", u"roomparts",
                                     u"smallobjectparts"};

bool IsIn(const ZTString& type, TypeList list) {
    for (std::u16string_view listed : list)
        if (type.GetView() == listed) return true;
    return false;
}

bool IsMaterialType(const ZTString& type) { return type.GetView() == std::u16string_view(u"material"); }

// Presence filter: 1 keeps complete members, 2 those with a missing file, anything else all; one that
// cannot be judged is in neither. Asked of the member held: finding it again by its uuid walked the catalog
// for each member.
bool Keeps(const ZTCatalogData& data, const Q4TCatalogElement* member, int32_t filter) {
    if (filter == 1) return data.FilePresence(member) == EFilePresence::AllPresent;
    if (filter == 2) return data.FilePresence(member) == EFilePresence::SomeMissing;
    return true;
}

void Append(const ZTSharedStringList& list, const ZTString& text) { list->push_back(std::make_shared<ZTString>(text)); }

// A material group inside another: the add step nests each member's group in a first group of that type.
bool IsInMaterialGroup(Q4TCatalogElement* element) {
    for (Q4TCatalogElement* up = element->parent; up; up = up->parent) {
        const Q4TCatalogEntry* entry = HasTag(up, u"group") ? AsCatalogEntry(up) : nullptr;
        if (entry && IsMaterialType(entry->type)) return true;
    }
    return false;
}

// An item of a model inside the material group top: the model is the member, its items are not.
bool IsInModelGroupBelow(Q4TCatalogElement* element, const Q4TCatalogElement* top) {
    for (Q4TCatalogElement* up = element->parent; up && up != top; up = up->parent) {
        const Q4TCatalogEntry* entry = HasTag(up, u"group") ? AsCatalogEntry(up) : nullptr;
        if (entry && IsCountedModelType(entry->type)) return true;
    }
    return false;
}

// The item folders of a catalog of catalogs: its model groups and the items of its material groups, each
// item once, listed with its outermost material group.
bool CollectItemFolders(const ZTCatalogData& data, ZTCatalogElementList& out) {
    if (!data.IsTypeCatalog()) return false;
    ZTCatalogElementList groups;
    data.CollectGroups(groups, nullptr);
    for (Q4TCatalogElement* g : groups) {
        const Q4TCatalogEntry* group = AsCatalogEntry(g);
        if (!group) continue;
        if (IsCountedModelType(group->type)) {
            out.push_back(g);
        } else if (IsMaterialType(group->type) && !IsInMaterialGroup(g)) {
            ZTCatalogElementList items;
            data.CollectItems(items, g);
            for (Q4TCatalogElement* i : items)
                if (AsCatalogEntry(i) && !IsInModelGroupBelow(i, g)) out.push_back(i);
        }
    }
    return true;
}

template <class Accept>
bool ListGroupsOfKind(const ZTCatalogData& data, const ZTSharedStringList& list, int32_t filter, Accept&& accept) {
    try {
        if (!data.IsTypeCatalog()) return false;
        ZTCatalogElementList groups;
        data.CollectGroups(groups, nullptr);
        for (Q4TCatalogElement* g : groups) {
            const Q4TCatalogEntry* group = AsCatalogEntry(g);
            if (group && accept(group->type) && Keeps(data, g, filter)) Append(list, group->uuid);
        }
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

bool ZTCatalogData::ListItemFolders(const ZTSharedStringList& list, int32_t filter) const {
    try {
        ZTCatalogElementList folders;
        if (!CollectItemFolders(*this, folders)) return false;
        for (Q4TCatalogElement* folder : folders)
            if (Keeps(*this, folder, filter)) Append(list, AsCatalogEntry(folder)->uuid);
        return true;
    } catch (...) {
        return false;
    }
}

int32_t ZTCatalogData::CountMaterials() const {
    try {
        ZTCatalogElementList folders;
        return CollectItemFolders(*this, folders) ? int32_t(folders.size()) : 0;
    } catch (...) {
        // A walk that failed part way answers 0, as the catalog's other counts do.
        return 0;
    }
}

bool ZTCatalogData::ListPartMembers(const ZTSharedStringList& list, const ZTString& uuid, int32_t filter,
                                    bool materialGroup) const {
    try {
        Q4TCatalogElement* start = IsEmpty(uuid) ? nullptr : FindElement(nullptr, uuid);
        if (!start) start = GetCatalogElement();
        ZTCatalogElementList groups, items;
        CollectGroups(groups, start);
        for (Q4TCatalogElement* g : groups) {
            const Q4TCatalogEntry* group = AsCatalogEntry(g);
            if (group && IsIn(group->type, kPartGroupTypes) && Keeps(*this, g, filter))
                Append(list, group->uuid);
        }
        CollectItems(items, start);
        for (Q4TCatalogElement* i : items) {
            const Q4TCatalogEntry* item = AsCatalogEntry(i);
            if (!item || IsIn(item->type, kPartItemTypes) || item->type.GetView().find(u"__dummy_") != std::u16string_view::npos)
                continue;
            if (!Keeps(*this, i, filter)) continue;
            const ZTString* parentUuid = GetCatalogElementUuid(item->parent);
            Append(list, materialGroup && IsMaterialType(item->type) && parentUuid ? *parentUuid : item->uuid);
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool ZTCatalogData::KeepOneMember(Q4TCatalogFile& files, const ZTString& memberUuid) {
    try {
        Q4TCatalogArchive* archive = files.GetArchive();
        Q4TCatalogElement* catalog = archive ? archive->FindChildByTag(ZTString("catalog")) : nullptr;
        auto* table = archive ? dynamic_cast<Q4TCatalogFiles*>(archive->FindChildByTag(ZTString("files"))) : nullptr;
        if (!catalog || !table) return false;
        const std::u16string_view member = memberUuid.GetView();
        for (Q4TCatalogElement* top : catalog->children) {
            if (!HasTag(top, u"group")) continue;
            for (size_t index = 0; index < top->children.size();) {
                Q4TCatalogElement* child = top->children[index];
                const Q4TCatalogEntry* group = HasTag(child, u"group") ? AsCatalogEntry(child) : nullptr;
                bool remove = false;
                if (group && group->uuid.GetView() != member) {
                    if (IsMaterialType(group->type)) {
                        for (const Q4TCatalogElement* c : child->children) {
                            const Q4TCatalogEntry* item = HasTag(c, u"item") ? AsCatalogEntry(const_cast<Q4TCatalogElement*>(c)) : nullptr;
                            if (item && item->uuid.GetView() != member) {
                                remove = true;
                                break;
                            }
                        }
                    } else {
                        remove = true;
                    }
                }
                if (remove)
                    top->DeleteChild(child);
                else
                    ++index;
            }
        }
        for (auto entry = table->entries.begin(); entry != table->entries.end();) {
            if (entry->second.paths.empty()) return false;
            if (entry->second.paths.front().GetView().find(member) != std::u16string_view::npos)
                ++entry;
            else
                entry = table->entries.erase(entry);
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool ZTCatalogData::ListModelFolders(const ZTSharedStringList& list, int32_t filter) const {
    return ListGroupsOfKind(*this, list, filter, IsCountedModelType);
}

bool ZTCatalogData::ListEarlyModelFolders(const ZTSharedStringList& list, int32_t filter) const {
    return ListGroupsOfKind(*this, list, filter, IsEarlyModelType);
}

bool ZTCatalogData::HasItemFolderInUploadState(int32_t kind) const {
    try {
        if (!GetCatalogElement()) return false;
        ZTCatalogElementList folders;
        if (!CollectItemFolders(*this, folders)) return false;
        for (Q4TCatalogElement* folder : folders)
            if (!IsEmpty(AsCatalogEntry(folder)->uuid) && IsInUploadState(folder, kind)) return true;
        return false;
    } catch (...) {
        return false;
    }
}

} // namespace Zantor
