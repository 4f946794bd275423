#include "framework/document/3d/ZT3DLayerObjectInfo.h"

#include "framework/document/3d/ZT3DCameraInfo.h"
#include "framework/document/canvas/ZTLayerObject.h"

namespace Zantor {

namespace {

bool HasId(const std::shared_ptr<ZTLayerObject>& object, uint32_t id) {
    return object && object->GetParameters().Has(id);
}

template <class T>
std::shared_ptr<T> InfoOf(const std::shared_ptr<ZTLayerObject>& object, uint32_t id) {
    std::shared_ptr<T> info;
    if (object) object->GetParameters().Get(id, info);
    return info;
}

std::shared_ptr<ZT3DItem> ItemOf(const std::shared_ptr<ZT3DObjectInfo>& info) {
    return info ? info->GetItem() : nullptr;
}

} // namespace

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
    auto folder = GetFolderInfo(o);
    return folder ? folder->item : nullptr;
}

void SetCameraItemExtent(const std::shared_ptr<ZTLayerObject>& object, double x, double y) {
    if (auto item = GetCameraItem(object)) item->SetSize(x, y);
}

} // namespace Zantor
