/*
 * Gives typed access to the 3D records in a layer object's parameter map, and finds the folder
 * that lists an object. The Has functions test for an id alone, the Get functions go through
 * InfoOf to fetch the record, and the item functions go one step further to the 3D item behind it.
 * Find3DItemFolder builds on the same getters. Null objects and absent records give false or an
 * empty pointer all the way through, so calls can be chained without checks.
 */
#include "framework/document/3d/ZT3DLayerObjectInfo.h"

#include <algorithm>
#include <optional>

#include "framework/document/3d/ZT3DCameraInfo.h"
#include "framework/document/canvas/ZTLayerObject.h"

namespace Zantor {

namespace {

bool HasId(const std::shared_ptr<ZTLayerObject>& object, uint32_t id) {
    return object && object->GetParameters().Has(id);
}

// The pointer starts empty and stays so when the object is null or Get does not fill it, so
// callers need test only the result.
template <class T>
std::shared_ptr<T> InfoOf(const std::shared_ptr<ZTLayerObject>& object, uint32_t id) {
    std::shared_ptr<T> info;
    if (object) object->GetParameters().Get(id, info);
    return info;
}

std::shared_ptr<ZT3DItem> ItemOf(const std::shared_ptr<ZT3DObjectInfo>& info) {
    return info ? info->GetItem() : nullptr;
}

using FolderList = std::vector<ZTUuid> ZT3DFolderInfo::*;

// The identifier of the item's own info and the folder list that names items of its kind.
std::optional<std::pair<ZTUuid, FolderList>> FolderKeyOf(const std::shared_ptr<ZTLayerObject>& item) {
    // The first record found decides the kind, so an object that carried both a folder and a
    // character record would be looked up as a folder.
    if (const auto folder = GetFolderInfo(item)) return std::pair{folder->identifier, &ZT3DFolderInfo::folders};
    if (const auto info = GetCharacterInfo(item)) return std::pair{info->GetIdentifier(), &ZT3DFolderInfo::characters};
    if (const auto info = GetSmallObjectInfo(item))
        return std::pair{info->GetIdentifier(), &ZT3DFolderInfo::smallObjects};
    if (const auto info = GetDessindollInfo(item))
        return std::pair{info->GetIdentifier(), &ZT3DFolderInfo::dessindolls};
    return std::nullopt;
}

} // namespace

// True here does not promise a record from GetCameraInfo, since the id may hold another type; the
// same goes for the four below.
bool HasCameraInfo(const std::shared_ptr<ZTLayerObject>& o) { return HasId(o, kObjectParameterCamera); }
bool HasCharacterInfo(const std::shared_ptr<ZTLayerObject>& o) { return HasId(o, kObjectParameterCharacter); }
bool HasSmallObjectInfo(const std::shared_ptr<ZTLayerObject>& o) { return HasId(o, kObjectParameterSmallObject); }
bool HasFolderInfo(const std::shared_ptr<ZTLayerObject>& o) { return HasId(o, kObjectParameterFolder); }
bool HasDessindollInfo(const std::shared_ptr<ZTLayerObject>& o) { return HasId(o, kObjectParameterDessindoll); }

std::shared_ptr<ZT3DCameraInfo> GetCameraInfo(const std::shared_ptr<ZTLayerObject>& o) {
    return InfoOf<ZT3DCameraInfo>(o, kObjectParameterCamera);
}
std::shared_ptr<ZT3DCharacterInfo> GetCharacterInfo(const std::shared_ptr<ZTLayerObject>& o) {
    return InfoOf<ZT3DCharacterInfo>(o, kObjectParameterCharacter);
}
std::shared_ptr<ZT3DSmallObjectInfo> GetSmallObjectInfo(const std::shared_ptr<ZTLayerObject>& o) {
    return InfoOf<ZT3DSmallObjectInfo>(o, kObjectParameterSmallObject);
}
std::shared_ptr<ZT3DFolderInfo> GetFolderInfo(const std::shared_ptr<ZTLayerObject>& o) {
    return InfoOf<ZT3DFolderInfo>(o, kObjectParameterFolder);
}
std::shared_ptr<ZT3DDessindollInfo> GetDessindollInfo(const std::shared_ptr<ZTLayerObject>& o) {
    return InfoOf<ZT3DDessindollInfo>(o, kObjectParameterDessindoll);
}

std::shared_ptr<ZT3DItem> GetCameraItem(const std::shared_ptr<ZTLayerObject>& o) { return ItemOf(GetCameraInfo(o)); }
std::shared_ptr<ZT3DItem> GetCharacterItem(const std::shared_ptr<ZTLayerObject>& o) {
    return ItemOf(GetCharacterInfo(o));
}
std::shared_ptr<ZT3DItem> GetSmallObjectItem(const std::shared_ptr<ZTLayerObject>& o) {
    return ItemOf(GetSmallObjectInfo(o));
}
std::shared_ptr<ZT3DItem> GetDessindollItem(const std::shared_ptr<ZTLayerObject>& o) {
    return ItemOf(GetDessindollInfo(o));
}
std::shared_ptr<ZT3DItem> GetFolderItem(const std::shared_ptr<ZTLayerObject>& o) {
    // The folder record does not derive from ZT3DObjectInfo and holds its item as a plain member,
    // so ItemOf cannot serve it.
    auto folder = GetFolderInfo(o);
    return folder ? folder->item : nullptr;
}

std::shared_ptr<ZTLayerObject> Find3DItemFolder(const std::vector<std::shared_ptr<ZTLayerObject>>& items,
                                                const std::shared_ptr<ZTLayerObject>& item) {
    const auto key = FolderKeyOf(item);
    if (!key) return nullptr;
    // An item not in the list gives end(), and then the whole list is searched from its back.
    const auto at = std::find(items.begin(), items.end(), item);
    // A reverse iterator made from at points to the element before it, so the item itself is never
    // tested. In F1, F2, X with X named only by F1, F2 is passed over and F1 is returned.
    for (auto it = std::make_reverse_iterator(at); it != items.rend(); ++it) {
        const auto folder = GetFolderInfo(*it);
        if (!folder) continue;
        // The key's member pointer picks the one list for the item's kind; an identifier in
        // another list of the same folder does not match.
        const auto& children = (*folder).*(key->second);
        if (std::find(children.begin(), children.end(), key->first) != children.end()) return *it;
    }
    return nullptr;
}

void SetCameraItemExtent(const std::shared_ptr<ZTLayerObject>& object, double x, double y) {
    if (auto item = GetCameraItem(object)) item->SetSize(x, y);
}

} // namespace Zantor
