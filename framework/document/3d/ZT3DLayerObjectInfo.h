#pragma once
// The 3D records a layer object of a 3D layer carries in its parameter map, in least form, and typed access
// to them: a camera (10), a character (20), a small object (40), a folder (60) and a drawing mannequin (70).
// Each stands for a 3D item of the 3D library, reached through the item interface below, which that
// library implements; the document side never sees its types.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTUuid.h"

namespace Zantor {

class ZTLayerObject;
struct ZT3DCameraInfo;

constexpr uint32_t kObjectParameterCharacter = 20;
constexpr uint32_t kObjectParameterSmallObject = 40;
constexpr uint32_t kObjectParameterFolder = 60;
constexpr uint32_t kObjectParameterDessindoll = 70;

// A 3D item as the document side reaches it.
class ZT3DItem {
public:
    virtual ~ZT3DItem() = default;
    // A camera item's two-value size: ignored unless both are at least 0, stored times the item's own two
    // scale factors. Other items ignore it.
    virtual void SetSize(double /*x*/, double /*y*/) {}
};

// An info record whose first operation yields the item it stands for; its identifier is the one a folder
// lists for it (a new one unless set).
class ZT3DObjectInfo {
public:
    explicit ZT3DObjectInfo(std::shared_ptr<ZT3DItem> item = nullptr) : m_item(std::move(item)) {}
    virtual ~ZT3DObjectInfo() = default;
    virtual std::shared_ptr<ZT3DItem> GetItem() const { return m_item; }
    void SetItem(std::shared_ptr<ZT3DItem> item) { m_item = std::move(item); }
    const ZTUuid& GetIdentifier() const { return m_identifier; }
    void SetIdentifier(const ZTUuid& identifier) { m_identifier = identifier; }

private:
    std::shared_ptr<ZT3DItem> m_item;
    ZTUuid m_identifier;
};

class ZT3DCharacterInfo : public ZT3DObjectInfo {
public:
    using ZT3DObjectInfo::ZT3DObjectInfo;
};

class ZT3DSmallObjectInfo : public ZT3DObjectInfo {
public:
    using ZT3DObjectInfo::ZT3DObjectInfo;
};

class ZT3DDessindollInfo : public ZT3DObjectInfo {
public:
    using ZT3DObjectInfo::ZT3DObjectInfo;
};

// A folder grouping other objects; it holds its item as a member and names its children by their
// identifiers, one list per kind.
struct ZT3DFolderInfo {
    std::shared_ptr<ZT3DItem> item;
    ZTUuid identifier;
    std::vector<ZTUuid> folders;
    std::vector<ZTUuid> characters;
    std::vector<ZTUuid> smallObjects;
    std::vector<ZTUuid> dessindolls;
};

// Whether the map holds the id, whatever the type stored there.
bool HasCameraInfo(const std::shared_ptr<ZTLayerObject>& object);
bool HasCharacterInfo(const std::shared_ptr<ZTLayerObject>& object);
bool HasSmallObjectInfo(const std::shared_ptr<ZTLayerObject>& object);
bool HasFolderInfo(const std::shared_ptr<ZTLayerObject>& object);
bool HasDessindollInfo(const std::shared_ptr<ZTLayerObject>& object);
// The record stored under the id with exactly that type, else empty.
std::shared_ptr<ZT3DCameraInfo> GetCameraInfo(const std::shared_ptr<ZTLayerObject>& object);
std::shared_ptr<ZT3DCharacterInfo> GetCharacterInfo(const std::shared_ptr<ZTLayerObject>& object);
std::shared_ptr<ZT3DSmallObjectInfo> GetSmallObjectInfo(const std::shared_ptr<ZTLayerObject>& object);
std::shared_ptr<ZT3DFolderInfo> GetFolderInfo(const std::shared_ptr<ZTLayerObject>& object);
std::shared_ptr<ZT3DDessindollInfo> GetDessindollInfo(const std::shared_ptr<ZTLayerObject>& object);
// The record's item; empty without the record.
std::shared_ptr<ZT3DItem> GetCameraItem(const std::shared_ptr<ZTLayerObject>& object);
std::shared_ptr<ZT3DItem> GetCharacterItem(const std::shared_ptr<ZTLayerObject>& object);
std::shared_ptr<ZT3DItem> GetSmallObjectItem(const std::shared_ptr<ZTLayerObject>& object);
std::shared_ptr<ZT3DItem> GetFolderItem(const std::shared_ptr<ZTLayerObject>& object);
std::shared_ptr<ZT3DItem> GetDessindollItem(const std::shared_ptr<ZTLayerObject>& object);
// The nearest folder item before the item in the list that names it among its children of the item's kind
// (sub-folders for a folder; characters, small objects or drawing mannequins); empty when none does.
std::shared_ptr<ZTLayerObject> Find3DItemFolder(const std::vector<std::shared_ptr<ZTLayerObject>>& items,
                                                const std::shared_ptr<ZTLayerObject>& item);
// The two doubles to the camera item's size, when the object has a camera item.
void SetCameraItemExtent(const std::shared_ptr<ZTLayerObject>& object, double x, double y);

} // namespace Zantor
