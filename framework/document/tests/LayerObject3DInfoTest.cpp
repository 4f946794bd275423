// Typed access to the 3D records of a layer object: presence by id whatever the type, records only of
// their exact type, the items they stand for, and the camera item's size.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/document/3d/ZT3DCameraInfo.h"
#include "framework/document/3d/ZT3DLayerObjectInfo.h"
#include "framework/document/canvas/ZTLayerObject.h"

namespace {

using namespace Zantor;

// A camera item that records its size the way the 3D library's camera does: both values at least 0,
// multiplied by its scale factors.
class RecordingItem : public ZT3DItem {
public:
    void SetSize(double x, double y) override {
        // Counted before the range check, so a refused size still shows that the call arrived.
        ++calls;
        if (x < 0 || y < 0) return;
        width = x * scaleX;
        height = y * scaleY;
    }
    int calls = 0;
    // The two factors differ so that swapped axes would show: 100 by 40 becomes 200 by 20. The
    // starting -1 cannot come from an accepted size, because non-negative values times these
    // factors stay at or above 0.
    double scaleX = 2, scaleY = 0.5, width = -1, height = -1;
};

// One row per record kind, with its accessors brought to a common signature so that a loop can ask
// a record stored as one kind for another.
struct Accessors {
    const char* name;
    uint32_t id;
    std::function<bool(const std::shared_ptr<ZTLayerObject>&)> has;
    // The typed getters differ in what they return, so a row keeps only whether the answer was
    // non-null.
    std::function<bool(const std::shared_ptr<ZTLayerObject>&)> hasTypedInfo;
    std::function<std::shared_ptr<ZT3DItem>(const std::shared_ptr<ZTLayerObject>&)> item;
    std::function<void(ZTParameterMap&, std::shared_ptr<ZT3DItem>)> store;
};

// Builds a writer that wraps an item in a T and sets it under the id captured here. T must be
// constructible from the item pointer.
template <class T>
std::function<void(ZTParameterMap&, std::shared_ptr<ZT3DItem>)> Store(uint32_t id) {
    return [id](ZTParameterMap& map, std::shared_ptr<ZT3DItem> item) { map.Set(id, std::make_shared<T>(item)); };
}

std::vector<Accessors> AllAccessors() {
    return {
        {"camera", kObjectParameterCamera, HasCameraInfo, [](auto& o) { return GetCameraInfo(o) != nullptr; },
         GetCameraItem, Store<ZT3DCameraInfo>(kObjectParameterCamera)},
        {"character", kObjectParameterCharacter, HasCharacterInfo,
         [](auto& o) { return GetCharacterInfo(o) != nullptr; }, GetCharacterItem,
         Store<ZT3DCharacterInfo>(kObjectParameterCharacter)},
        {"small object", kObjectParameterSmallObject, HasSmallObjectInfo,
         [](auto& o) { return GetSmallObjectInfo(o) != nullptr; }, GetSmallObjectItem,
         Store<ZT3DSmallObjectInfo>(kObjectParameterSmallObject)},
        {"dessindoll", kObjectParameterDessindoll, HasDessindollInfo,
         [](auto& o) { return GetDessindollInfo(o) != nullptr; }, GetDessindollItem,
         Store<ZT3DDessindollInfo>(kObjectParameterDessindoll)},
        {"folder", kObjectParameterFolder, HasFolderInfo, [](auto& o) { return GetFolderInfo(o) != nullptr; },
         GetFolderItem,
         [](ZTParameterMap& map, std::shared_ptr<ZT3DItem> item) {
             // The folder record gets its item through the field, so it cannot go through Store,
             // which passes the item to the constructor.
             auto folder = std::make_shared<ZT3DFolderInfo>();
             folder->item = item;
             map.Set(kObjectParameterFolder, folder);
         }},
    };
}

} // namespace

// Crosses the five kinds with one another. A record under its own id answers to its own accessors
// and no others; under a foreign id it counts as present but yields neither typed info nor an
// item.
TEST(LayerObject3DInfo, EachRecordIsFoundByItsIdAndExactType) {
    const auto accessors = AllAccessors();
    for (const auto& a : accessors) {
        auto object = ZTLayerObject::Create(nullptr, nullptr, false);
        auto item = std::make_shared<RecordingItem>();
        a.store(object->GetParameters(), item);
        for (const auto& b : accessors) {
            const bool same = a.id == b.id;
            EXPECT_EQ(b.has(object), same) << a.name << " asked as " << b.name;
            EXPECT_EQ(b.hasTypedInfo(object), same) << a.name << " asked as " << b.name;
            // Compares pointers, so the getter must hand back the very item that was stored.
            EXPECT_EQ(b.item(object), same ? item : nullptr) << a.name << " asked as " << b.name;
        }
        // The same record under another record's id: present, but of the wrong type.
        for (const auto& b : accessors) {
            if (a.id == b.id) continue;
            auto wrong = ZTLayerObject::Create(nullptr, nullptr, false);
            // A row's store writes only under its own id, so the record first goes into a scratch
            // map. Its value is then set under b's id and keeps the type it was stored with.
            ZTParameterMap moved;
            a.store(moved, item);
            wrong->GetParameters().SetAny(b.id, moved.GetValues().at(a.id));
            EXPECT_TRUE(b.has(wrong)) << a.name << " under " << b.name;
            EXPECT_FALSE(b.hasTypedInfo(wrong)) << a.name << " under " << b.name;
            EXPECT_FALSE(b.item(wrong)) << a.name << " under " << b.name;
        }
    }
    for (const auto& a : accessors) {
        EXPECT_FALSE(a.has(nullptr)) << a.name;
        EXPECT_FALSE(a.hasTypedInfo(nullptr)) << a.name;
        EXPECT_FALSE(a.item(nullptr)) << a.name;
        auto withoutItem = ZTLayerObject::Create(nullptr, nullptr, false);
        // Here the record exists but holds a null item, which the item getter must pass on as
        // null.
        a.store(withoutItem->GetParameters(), nullptr);
        EXPECT_FALSE(a.item(withoutItem)) << a.name;
    }
}

TEST(LayerObject3DInfo, CharacterUnderTheSmallObjectIdIsPresentButNotASmallObject) {
    auto object = ZTLayerObject::Create(nullptr, nullptr, false);
    object->GetParameters().Set(kObjectParameterSmallObject, std::make_shared<ZT3DCharacterInfo>());
    EXPECT_TRUE(HasSmallObjectInfo(object));
    EXPECT_FALSE(GetSmallObjectInfo(object));
    // The character getter looks under its own id, which is empty here, so a record of the right
    // type under another id is not found.
    EXPECT_FALSE(GetCharacterInfo(object));
}

TEST(LayerObject3DInfo, CameraItemExtentReachesTheCameraItemOnly) {
    auto object = ZTLayerObject::Create(nullptr, nullptr, false);
    auto item = std::make_shared<RecordingItem>();
    object->GetParameters().Set(kObjectParameterCamera, std::make_shared<ZT3DCameraInfo>(item));
    SetCameraItemExtent(object, 100, 40);
    EXPECT_EQ(item->width, 200.0);
    EXPECT_EQ(item->height, 20.0);
    // The refusal happens in the item, not in SetCameraItemExtent: the call count reaches 2 while
    // the width stays at 200.
    SetCameraItemExtent(object, -1, 40);
    EXPECT_EQ(item->width, 200.0) << "a negative width changes nothing";
    EXPECT_EQ(item->calls, 2);
    // A character's item is no camera item.
    auto character = ZTLayerObject::Create(nullptr, nullptr, false);
    auto other = std::make_shared<RecordingItem>();
    character->GetParameters().Set(kObjectParameterCharacter, std::make_shared<ZT3DCharacterInfo>(other));
    SetCameraItemExtent(character, 1, 1);
    SetCameraItemExtent(nullptr, 1, 1);
    EXPECT_EQ(other->calls, 0);
}

namespace {

// Makes an object holding one default-constructed record. The folder test needs each of these
// records to have its own identifier; if they shared one, an item that no folder names would still
// match.
template <class Info>
std::shared_ptr<ZTLayerObject> ItemObject(uint32_t id) {
    auto object = ZTLayerObject::Create(nullptr, nullptr, false);
    object->GetParameters().Set(id, std::make_shared<Info>());
    return object;
}

// The object must hold a folder, character, small object or dessindoll record. The last getter is
// dereferenced without a null check, so a camera object must not be passed.
ZTUuid IdentifierOf(const std::shared_ptr<ZTLayerObject>& object) {
    if (auto folder = GetFolderInfo(object)) return folder->identifier;
    if (auto info = GetCharacterInfo(object)) return info->GetIdentifier();
    if (auto info = GetSmallObjectInfo(object)) return info->GetIdentifier();
    return GetDessindollInfo(object)->GetIdentifier();
}

} // namespace

TEST(LayerObject3DInfo, TheFolderOfAnItemIsTheNearestEarlierFolderNamingItAmongItsKind) {
    const auto early = ItemObject<ZT3DCharacterInfo>(kObjectParameterCharacter);
    const auto outer = ItemObject<ZT3DFolderInfo>(kObjectParameterFolder);
    const auto inner = ItemObject<ZT3DFolderInfo>(kObjectParameterFolder);
    const auto camera = ItemObject<ZT3DCameraInfo>(kObjectParameterCamera);
    const auto character = ItemObject<ZT3DCharacterInfo>(kObjectParameterCharacter);
    const auto sub = ItemObject<ZT3DFolderInfo>(kObjectParameterFolder);
    const auto prop = ItemObject<ZT3DSmallObjectInfo>(kObjectParameterSmallObject);
    const auto doll = ItemObject<ZT3DDessindollInfo>(kObjectParameterDessindoll);
    const auto loose = ItemObject<ZT3DDessindollInfo>(kObjectParameterDessindoll);
    // References into the records the objects hold, so the lists filled in below are what the
    // search sees.
    auto& o = *GetFolderInfo(outer);
    auto& i = *GetFolderInfo(inner);
    // Sets up three traps: early stands before this folder in the list, character is also named by
    // the nearer inner folder, and prop is named under the wrong kind.
    o.characters = {IdentifierOf(early), IdentifierOf(character), IdentifierOf(prop)};
    o.folders = {IdentifierOf(sub)};
    o.dessindolls = {IdentifierOf(doll)};
    // Naming sub among the characters must not count, although inner is nearer to sub than outer
    // is.
    i.characters = {IdentifierOf(character), IdentifierOf(sub)};
    i.smallObjects = {IdentifierOf(prop)};
    // The order is part of the test, since only folders before the item may own it. For doll, the
    // search passes sub and inner, which do not name it, and ends at outer.
    const std::vector<std::shared_ptr<ZTLayerObject>> items{early, outer, inner, camera, character, sub, prop, doll, loose};
    struct Case {
        const char* name;
        std::shared_ptr<ZTLayerObject> item, folder;
    } const cases[] = {
        {"the nearest of two folders naming it", character, inner},
        {"a folder among the folders, not the characters", sub, outer},
        {"a small object among the small objects, not the characters", prop, inner},
        {"a drawing mannequin", doll, outer},
        {"a folder named only after the item", early, nullptr},
        {"an item no folder names", loose, nullptr},
        {"a camera belongs to no folder", camera, nullptr},
        {"a folder no folder names", outer, nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(Find3DItemFolder(items, c.item), c.folder) << c.name;
    EXPECT_EQ(Find3DItemFolder(items, nullptr), nullptr);
}
