/*
 * Classifies catalog groups and items by exact, case-sensitive comparison of their type text with
 * fixed lists. The free functions judge a type string alone; the ZTCatalogData methods look an
 * element up by uuid and pass its type to them, an element not found giving false. On top of
 * these, some methods climb the parent links to find an enclosing group or model, and others count
 * the model groups of a whole catalog. The lists overlap without being equal, so similar questions
 * can differ for v4, "other_3dmodel" or unversioned types.
 */
#include "framework/library/catalog/CatalogTypes.h"

#include <initializer_list>
#include <string_view>

#include "framework/library/catalog/CatalogVersions.h"
#include "framework/library/catalog/ZTCatalogData.h"

namespace Zantor {

namespace {

using TypeList = std::initializer_list<std::u16string_view>;

constexpr TypeList kCharacterTypes = {u"character", u"character_v2", u"character_v3", u"character_v4"};
constexpr TypeList kRoomTypes = {u"room", u"room_v2", u"room_v3", u"room_v4"};
// There is no "smallobject_v2" here, unlike the character and room lists, so that text is not
// taken as a model.
constexpr TypeList kSmallObjectTypes = {u"smallobject", u"smallobject_v3", u"smallobject_v4"};
constexpr TypeList kFaceTypes = {u"faceparts", u"facepreset"};
// Holds "other_3dmodel" but no v4 type. These are the same nine texts that IsEarlyModelType
// accepts by way of the other lists, so a type added to one has to be weighed for the other.
constexpr TypeList k3DGroupTypes = {u"character", u"character_v2", u"character_v3", u"room",         u"room_v2",
                                    u"room_v3",   u"smallobject",  u"smallobject_v3", u"other_3dmodel"};
constexpr TypeList kV4ModelTypes = {u"character_v4", u"smallobject_v4", u"room_v4"};
constexpr TypeList kModelPartTypes = {u"facepresetbase", u"facepresetupper",  u"facepresetlower",  u"body",
                                      u"hair",           u"accessory",        u"smallobjectparts", u"transformpreset",
                                      u"movablepreset",  u"roomparts",        u"materialpreset",   u"anglepreset",
                                      u"layoutpreset",   u"situationpreset"};
constexpr TypeList kPathStopTypes = {u"material", u"smallobjectparts", u"facepreset", u"roomparts"};
// The unversioned "character" is left out here, while kEarlySmallObjectTypes takes the unversioned
// "smallobject".
constexpr TypeList kLegacyCharacterTypes = {u"character_v2", u"character_v3"};
constexpr TypeList kLegacyRoomTypes = {u"room_v2", u"room_v3"};
constexpr TypeList kConvertibleCharacterTypes = {u"character", u"character_v2", u"character_v3"};
constexpr TypeList kEarlySmallObjectTypes = {u"smallobject", u"smallobject_v3"};

bool IsIn(const ZTString& type, TypeList list) {
    for (std::u16string_view listed : list)
        if (type.GetView() == listed) return true;
    return false;
}

bool Is(const ZTString& type, std::u16string_view text) { return type.GetView() == text; }

// The "type" of a group, an item or the catalog; empty for any other element.
ZTString TypeOf(Q4TCatalogElement* element) {
    // The catalog element is tried separately because a top-level entry has it as parent, and
    // IsModelPartItem needs the type of that parent too.
    if (const Q4TCatalogEntry* entry = AsCatalogEntry(element)) return entry->type;
    if (const auto* catalog = dynamic_cast<const Q4TCatalog*>(element)) return catalog->type;
    return ZTString();
}

} // namespace

bool IsCharacterType(const ZTString& type) { return IsIn(type, kCharacterTypes); }
bool IsRoomType(const ZTString& type) { return IsIn(type, kRoomTypes); }
bool IsSmallObjectType(const ZTString& type) { return IsIn(type, kSmallObjectTypes); }
bool Is3DObjectType(const ZTString& type) {
    return IsCharacterType(type) || IsRoomType(type) || IsSmallObjectType(type);
}
bool Is3DOrFaceType(const ZTString& type) { return Is3DObjectType(type) || IsIn(type, kFaceTypes); }
bool IsV4ModelType(const ZTString& type) { return IsIn(type, kV4ModelTypes); }
bool IsModelPartType(const ZTString& type) { return IsIn(type, kModelPartTypes); }
bool IsCountedModelType(const ZTString& type) { return Is3DObjectType(type) || Is(type, u"other_3dmodel"); }
bool IsEarlyModelType(const ZTString& type) { return IsCountedModelType(type) && !IsV4ModelType(type); }
bool IsModelPathStopType(const ZTString& type) { return IsIn(type, kPathStopTypes); }

// The tool version matters for characters only; a small object passes whatever its version. Both
// tests include v4, which IsConvertibleModelGroup excludes: "smallobject_v4" is true here and
// false there.
bool IsConvertibleModelType(const ZTString& type, const ZTString& toolVersion) {
    return (IsCharacterType(type) && IsLaterToolVersion(toolVersion)) || IsSmallObjectType(type);
}

bool ZTCatalogData::Is3DGroupType(const ZTString& type) { return IsIn(type, k3DGroupTypes); }

// Narrower than IsModelKindGroup for v4 and wider for "other_3dmodel": a "room_v4" group is false
// here and true there, an "other_3dmodel" group the reverse.
bool ZTCatalogData::Is3DModelGroup(const ZTString& uuid) const {
    const Q4TCatalogEntry* group = FindGroup(uuid);
    return group && Is3DGroupType(group->type);
}

bool ZTCatalogData::IsCharacterGroup(const ZTString& uuid) const {
    const Q4TCatalogEntry* group = FindGroup(uuid);
    return group && IsCharacterType(group->type);
}

bool ZTCatalogData::IsRoomGroup(const ZTString& uuid) const {
    const Q4TCatalogEntry* group = FindGroup(uuid);
    return group && IsRoomType(group->type);
}

bool ZTCatalogData::IsSmallObjectGroup(const ZTString& uuid) const {
    const Q4TCatalogEntry* group = FindGroup(uuid);
    return group && IsSmallObjectType(group->type);
}

bool ZTCatalogData::IsModelKindGroup(const ZTString& uuid) const {
    const Q4TCatalogEntry* group = FindGroup(uuid);
    return group && Is3DObjectType(group->type);
}

bool ZTCatalogData::IsV4ModelGroup(const ZTString& uuid) const {
    const Q4TCatalogEntry* group = FindGroup(uuid);
    return group && IsV4ModelType(group->type);
}

// Reads the group's own ver; IsNewerToolGroup and IsConvertibleModelGroup read the version of its
// tool instead.
bool ZTCatalogData::IsKnownGroupVersion(const ZTString& uuid) const {
    const Q4TCatalogEntry* group = FindGroup(uuid);
    return group && IsKnownArchiveVersionText(group->ver);
}

bool ZTCatalogData::IsLegacyCharacterGroup(const ZTString& uuid) const {
    const Q4TCatalogEntry* group = FindGroup(uuid);
    return group && IsIn(group->type, kLegacyCharacterTypes);
}

bool ZTCatalogData::IsLegacyRoomGroup(const ZTString& uuid) const {
    const Q4TCatalogEntry* group = FindGroup(uuid);
    return group && IsIn(group->type, kLegacyRoomTypes);
}

bool ZTCatalogData::IsNewerToolGroup(const ZTString& uuid) const {
    const Q4TCatalogEntry* group = FindGroup(uuid);
    return group && IsLaterToolVersion(group->tool.version);
}

bool ZTCatalogData::IsConvertibleModelGroup(const ZTString& uuid) const {
    const Q4TCatalogEntry* group = FindGroup(uuid);
    if (!group) return false;
    return (IsIn(group->type, kConvertibleCharacterTypes) && IsLaterToolVersion(group->tool.version)) ||
           IsIn(group->type, kEarlySmallObjectTypes);
}

// Items are matched against the unversioned text only, so an item typed "character_v2" gives
// false, though a group of that type passes IsCharacterGroup.
bool ZTCatalogData::IsCharacterItem(const ZTString& uuid) const {
    const Q4TCatalogEntry* item = FindItem(uuid);
    return item && Is(item->type, u"character");
}

bool ZTCatalogData::IsRoomItem(const ZTString& uuid) const {
    const Q4TCatalogEntry* item = FindItem(uuid);
    return item && Is(item->type, u"room");
}

bool ZTCatalogData::IsModelPartItem(const ZTString& uuid) const { return IsModelPartItem(FindItem(uuid)); }

// Takes null and elements other than items, answering false, so the uuid overload can hand on its
// lookup result unchecked.
bool ZTCatalogData::IsModelPartItem(const Q4TCatalogElement* element) const {
    if (!element || element->tag.GetView() != std::u16string_view(u"item")) return false;
    const Q4TCatalogEntry* item = AsCatalogEntry(const_cast<Q4TCatalogElement*>(element));
    if (!item) return false;
    if (IsModelPartType(item->type)) return true;
    if (!Is(item->type, u"motion") && !Is(item->type, u"pose")) return false;
    // A motion or pose depends on where it stands: directly under a parent typed "material" it is
    // no model part, under a "character" group or without a parent it is. Only the direct parent
    // is looked at.
    return !item->parent || !Is(TypeOf(item->parent), u"material");
}

bool ZTCatalogData::IsModelElement(const ZTString& uuid) const {
    try {
        Q4TCatalogElement* e = FindElement(GetCatalogElement(), uuid);
        const Q4TCatalogEntry* entry = AsCatalogEntry(e);
        if (!entry) return false;
        if (e->tag.GetView() == std::u16string_view(u"group")) return Is3DObjectType(entry->type);
        // Any item that is not a model part counts as a model element, whatever its type, so a
        // pose directly under a "material" parent gives true.
        return !IsModelPartItem(uuid);
    } catch (...) {
        return false;
    }
}

// Null entries are skipped. A null list gives false, and so does an exception outside the lookups,
// which handle their own.
bool ZTCatalogData::AnyIsModelElement(const ZTSharedStringList& uuids) const {
    if (!uuids) return false;
    try {
        for (const auto& uuid : *uuids)
            if (uuid && IsModelElement(*uuid)) return true;
    } catch (...) {
    }
    return false;
}

void ZTCatalogData::GetEnclosingGroupName(ZTString& out, const ZTString& uuid) const {
    // Cleared before uuid is read, so out must not be the same string as uuid; it stays empty when
    // nothing matches.
    out.Clear();
    try {
        const Q4TCatalog* catalog = GetCatalogElement();
        if (!catalog) return;
        // The search starts at the element itself, so a group whose type is "group" gives its own
        // name. Otherwise the nearest such ancestor wins, and the catalog ends the climb.
        for (Q4TCatalogElement* e = FindElement(nullptr, uuid); e && e != catalog; e = e->parent) {
            const Q4TCatalogEntry* entry = AsCatalogEntry(e);
            if (entry && e->tag.GetView() == std::u16string_view(u"group") && Is(entry->type, u"group")) {
                out = entry->name;
                return;
            }
        }
    } catch (...) {
    }
}

void ZTCatalogData::GetModelGroupUuid(ZTString& out, const ZTString& uuid) const {
    out.Clear();
    if (IsEmpty(uuid)) return;
    try {
        Q4TCatalogElement* e = FindElement(nullptr, uuid);
        // Starts at the parent, unlike GetEnclosingGroupName: a model group is not its own answer
        // and gives an empty result unless another model encloses it.
        for (Q4TCatalogElement* up = e ? e->parent : nullptr; up; up = up->parent) {
            const Q4TCatalogEntry* entry = AsCatalogEntry(up);
            if (entry && up->tag.GetView() == std::u16string_view(u"group") && Is3DObjectType(entry->type)) {
                out = entry->uuid;
                return;
            }
        }
    } catch (...) {
    }
}

// Fills the list from the element upwards, nearest first, ending with the first stop group or
// model element, which is included. For a "body" item in a "hair" group in a "character" group
// below the catalog, it holds all three in that order. When neither is met, it holds the ancestors
// below the root.
void ZTCatalogData::GetModelPath(ZTCatalogElementList& list, Q4TCatalogElement* element) const {
    list.clear();
    try {
        for (Q4TCatalogElement* current = element; current;) {
            const Q4TCatalogEntry* entry = AsCatalogEntry(current);
            if (!entry) return;
            const bool isGroup = current->tag.GetView() == std::u16string_view(u"group");
            // Tested before the parent check, so a stop group is listed even when it has no
            // parent.
            if (isGroup && IsModelPathStopType(entry->type)) {
                list.push_back(current);
                return;
            }
            // An element without a parent is the root and stays off the list.
            if (!current->parent) return;
            list.push_back(current);
            if (IsModelElement(entry->uuid)) return;
            current = current->parent;
        }
    } catch (...) {
    }
}

bool ZTCatalogData::IsSingleModelCatalog() const {
    try {
        if (IsTypeCatalog()) return false;
        ZTCatalogElementList groups;
        CollectGroups(groups, nullptr);
        int32_t count = 0;
        // Every counted type adds to one total: a "character" and a "room" group make 2, so the
        // answer is false.
        for (Q4TCatalogElement* g : groups) count += IsCountedModelType(AsCatalogEntry(g)->type) ? 1 : 0;
        return count == 1;
    } catch (...) {
        return false;
    }
}

bool ZTCatalogData::IsSingleLegacyModelCatalog() const {
    try {
        if (IsTypeCatalog()) return false;
        ZTCatalogElementList groups;
        CollectGroups(groups, nullptr);
        int32_t characters = 0, smallObjects = 0;
        for (Q4TCatalogElement* g : groups) {
            const ZTString& type = AsCatalogEntry(g)->type;
            characters += IsIn(type, kLegacyCharacterTypes) ? 1 : 0;
            smallObjects += IsIn(type, kEarlySmallObjectTypes) ? 1 : 0;
        }
        // Types outside the two lists are not counted and do not spoil the result: "character_v2"
        // beside a "room" gives 1 and 0, hence true, while "character_v2" beside a "smallobject"
        // gives 1 and 1, hence false. A lone "character" gives 0 and 0, also false.
        return (characters == 1 && smallObjects == 0) || (characters == 0 && smallObjects == 1);
    } catch (...) {
        return false;
    }
}

} // namespace Zantor
