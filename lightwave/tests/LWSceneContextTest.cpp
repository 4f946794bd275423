/*
 * Checks a scene context from creation to destruction: its defaults, errors, item walks, packed
 * item IDs, display names, light exclusions, plugin lists and the loading of object files. Scenes
 * are written as short texts, read into a context, and then questioned through the context's own
 * table of operations, which gets the context back as its first argument. Positions count from 0
 * inside IDs but from 1 in walks by ordinal, and the tests pin both. The last test runs the same
 * questions through the item index and through plain walks and expects the same text from each.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "LWSceneTestFiles.h"
#include "lightwave/LWSceneContext.h"

namespace {

using lwtest::OpenScene;

// Objects A (bones a1, a2), B (no bones), C (bones c1, c2); lights Key, Key, Fill; one camera.
const char* const kItems =
    "LWSC\n3\n"
    "AddNullObject A\nAddBone\nBoneName a1\nAddBone\nBoneName a2\n"
    "AddNullObject B\n"
    "AddNullObject C\nAddBone\nBoneName c1\nAddBone\nBoneName c2\n"
    "AddLight\nLightName Key\nAddLight\nLightName Key\nAddLight\nLightName Fill\n"
    "AddCamera\nCameraName Cam\n";

// Follows the links of the whole list regardless of kind, so bones, lights and cameras come in the
// order the scene adds them.
std::vector<LWSceneItem*> Items(LWSceneContext* ctx) {
    std::vector<LWSceneItem*> items;
    for (LWSceneItem* item = ctx->items; item; item = item->next) items.push_back(item);
    return items;
}

// A scene with only its header changes no setting, so what the context holds afterwards is what
// creation put there. Passing no settings also yields a filled settings record, with uvChannelA at
// 1.
TEST(LWSceneContext, CreationFillsTheHeaderDefaultsAndTheTable) {
    LWSceneContext* ctx = OpenScene("LWSC\n3\n");
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->error, 0);
    EXPECT_EQ(ctx->Version, 3);
    EXPECT_EQ(ctx->flags, 0u);
    ASSERT_NE(ctx->settings, nullptr);
    EXPECT_EQ(ctx->settings->uvChannelA, 1);
    EXPECT_EQ(ctx->settings->uvChannelB, 0);
    EXPECT_EQ(ctx->settings->flags, 0u);
    EXPECT_EQ(ctx->FramesPerSecond, 30.0);
    EXPECT_EQ(ctx->FirstFrame, 1);
    EXPECT_EQ(ctx->LastFrame, 60);
    EXPECT_EQ(ctx->FrameStep, 1);
    EXPECT_EQ(ctx->PreviewFirstFrame, 1);
    EXPECT_EQ(ctx->PreviewLastFrame, 60);
    EXPECT_EQ(ctx->PreviewFrameStep, 1);
    EXPECT_EQ(ctx->sceneFile, nullptr);
    // The operation table is viewed as a plain array of pointers so that an entry left unset is
    // found by its number. This holds only while the table consists of pointers alone, with
    // LW_SCENE_OPERATION_SLOTS matching their count.
    const void* const* slots = reinterpret_cast<const void* const*>(&ctx->ops);
    for (int i = 0; i < LW_SCENE_OPERATION_SLOTS; ++i) EXPECT_NE(slots[i], nullptr) << "slot " << i + 1;
    EXPECT_STREQ(ctx->ops.LibraryVersion(ctx), "1.0b24");
    ASSERT_NE(ctx->ops.GetFog(ctx), nullptr);
    EXPECT_EQ(ctx->ops.GetBackdrop(ctx)->SolidBackdrop, 1);
    EXPECT_EQ(ctx->ops.GetIllumination(ctx)->RadiosityRays, 192);
    EXPECT_EQ(ctx->ops.GetProcessing(ctx)->GlowRadius, 8.0);
    // Destroying takes the address of the caller's pointer and clears it, so a second call on the
    // same variable finds null and does nothing. A null address is accepted as well.
    LWSceneContextDestroy(&ctx);
    EXPECT_EQ(ctx, nullptr);
    LWSceneContextDestroy(&ctx);  // a null pointer stays null
    EXPECT_EQ(ctx, nullptr);
    LWSceneContextDestroy(nullptr);
}

// The caller's record is changed after creation, and the context must still show 8, so it cannot
// be keeping a pointer to it. Its own flags come from the separate argument. The given record is
// used as it is: uvChannelA stays 0 and does not fall back to the default 1.
TEST(LWSceneContext, GivenSettingsAreCopied) {
    LWReadSettings settings{};
    settings.flags = 8;
    settings.uvChannelB = 3;
    LWSceneContext* ctx = OpenScene("LWSC\n3\n", 1, &settings);
    settings.flags = 0;
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->flags, 1u);
    EXPECT_EQ(ctx->settings->flags, 8u);
    EXPECT_EQ(ctx->settings->uvChannelA, 0);
    EXPECT_EQ(ctx->settings->uvChannelB, 3);
    LWSceneContextDestroy(&ctx);
}

// A failed open still returns a context, because the error code and path are read from it, and the
// caller must destroy it like any other.
TEST(LWSceneContext, AMissingSceneFileLeavesErrorTwoAndABoundedPath) {
    const std::string folder = lwtest::SceneFolder();
    // The long name exceeds the error path buffer. The expected text is cut to one less than the
    // buffer's size, which leaves room for the terminator.
    const std::string longName = folder + "/" + std::string(600, 'n') + ".lws";
    for (const std::string& path : {folder + "/missing.lws", longName}) {
        LWSceneContext* ctx = LWSceneContextCreate(path.c_str(), 0, nullptr);
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(ctx->error, LW_ERROR_FILE_OPEN);
        EXPECT_EQ(std::string(ctx->errorPath), path.substr(0, sizeof ctx->errorPath - 1));
        // Opening fails before items or records such as the fog are made, so code that looks at a
        // context with this error has to expect null there.
        EXPECT_EQ(ctx->items, nullptr);
        EXPECT_EQ(ctx->fog, nullptr);
        LWSceneContextDestroy(&ctx);
    }
}

TEST(LWSceneContext, WalksKeepBonesWithTheirObject) {
    LWSceneContext* ctx = OpenScene(kItems);
    ASSERT_NE(ctx, nullptr);
    const LWSceneOperations& o = ctx->ops;
    // Joins the stored names along a walk, each followed by a comma, so order, repeats and a wrong
    // stop all show in one string. The stored names carry no number, hence Key appears twice.
    auto names = [&](int32_t kind, LWSceneItem* object) {
        std::string all;
        for (LWSceneItem* i = o.FirstItem(ctx, kind, object); i; i = o.NextItem(ctx, i)) all += std::string(i->name) + ",";
        return all;
    };
    EXPECT_EQ(names(LW_SCENE_OBJECT, nullptr), "A,B,C,");
    EXPECT_EQ(names(LW_SCENE_LIGHT, nullptr), "Key,Key,Fill,");
    EXPECT_EQ(names(LW_SCENE_CAMERA, nullptr), "Cam,");
    LWSceneItem* a = o.FirstItem(ctx, LW_SCENE_OBJECT, nullptr);
    LWSceneItem* b = o.NextItem(ctx, a);
    LWSceneItem* c = o.NextItem(ctx, b);
    // The walk of a's bones ends at a2 although c's bones follow later in the list.
    EXPECT_EQ(names(LW_SCENE_BONE, a), "a1,a2,");
    EXPECT_EQ(names(LW_SCENE_BONE, b), "");
    EXPECT_EQ(names(LW_SCENE_BONE, c), "c1,c2,");
    // With no item given, the count takes in the bones of all objects. With an item it is that
    // item's ordinal within its kind, so the second Key answers 2.
    EXPECT_EQ(o.CountItems(ctx, LW_SCENE_BONE, nullptr), 4);
    EXPECT_EQ(o.CountItems(ctx, LW_SCENE_LIGHT, o.FindItemByName(ctx, LW_SCENE_LIGHT, nullptr, "Key (2)")), 2);
    EXPECT_EQ(o.BoneOwner(ctx, o.FindItemByName(ctx, LW_SCENE_BONE, c, "c2")), c);
    EXPECT_EQ(o.BoneOwner(ctx, c), nullptr);
    // The index identifies an item by its place in the whole list, and the owner is the object
    // that place belongs to. This gives a bone the same object as BoneOwner, which answers null
    // for anything that is not a bone.
    EXPECT_EQ(o.OwnerObjectOf(ctx, o.FindItemByName(ctx, LW_SCENE_BONE, a, "a2")->index, LW_SCENE_OBJECT), a);
    // Indexes count from 1 over items of all kinds: A is 1, its two bones are 2 and 3, so B is 4.
    // NthItem also counts from 1 but within one kind, which makes C the third object.
    EXPECT_EQ(o.ItemByIndex(ctx, 4), b);
    EXPECT_EQ(o.ItemByIndex(ctx, 99), nullptr);
    EXPECT_EQ(o.NthItem(ctx, nullptr, 3, LW_SCENE_OBJECT), c);
    EXPECT_EQ(o.NthItem(ctx, nullptr, 4, LW_SCENE_OBJECT), nullptr);
    EXPECT_EQ(ctx->NumItems, 11);
    // The end of reading gives each bone its object's index.
    EXPECT_EQ(o.BoneOf(ctx, o.FirstItem(ctx, LW_SCENE_BONE, c))->BoneObject, c->index);
    LWSceneContextDestroy(&ctx);
}

// An ID holds the kind in its top four bits, a bone's position in the next twelve and the position
// of the object, light or camera in the low sixteen. Positions count from 0.
TEST(LWSceneContext, ItemIdsPackKindBoneAndPositionAndResolveBack) {
    LWSceneContext* ctx = OpenScene(kItems);
    ASSERT_NE(ctx, nullptr);
    const LWSceneOperations& o = ctx->ops;
    LWSceneItem* firstLight = o.FirstItem(ctx, LW_SCENE_LIGHT, nullptr);
    EXPECT_EQ(uint32_t(o.ItemId(ctx, firstLight)), 0x20000000u);
    EXPECT_EQ(uint32_t(o.ItemId(ctx, o.NextItem(ctx, firstLight))), 0x20000001u);
    EXPECT_EQ(uint32_t(o.ItemId(ctx, o.FirstItem(ctx, LW_SCENE_CAMERA, nullptr))), 0x30000000u);
    LWSceneItem* c = o.NthItem(ctx, nullptr, 3, LW_SCENE_OBJECT);
    LWSceneItem* c2 = o.NextItem(ctx, o.FirstItem(ctx, LW_SCENE_BONE, c));
    // The bone c2 is the second bone of the third object: kind 4, bone 1, object 2, which packs to
    // 0x40010002. For a bone the low bits name its object, not the bone's place among all bones.
    EXPECT_EQ(uint32_t(o.ItemId(ctx, c2)), 0x40000000u | 1u << 16 | 2u);
    EXPECT_EQ(uint32_t(o.ItemId(ctx, c)), 0x10000002u);
    for (LWSceneItem* item : Items(ctx)) {
        // The ID is made unsigned before shifting, so a kind that sets the top bit could not drag
        // copies of the sign into the fields.
        const uint32_t id = uint32_t(o.ItemId(ctx, item));
        EXPECT_EQ(o.ItemFromId(ctx, int32_t(id >> 28), int32_t(id & 0xFFFF), int32_t(id >> 16 & 0xFFF)), item) << item->name;
        // A parent reference of that ID names the item.
        LWSceneItem probe{};
        probe.parent = probe.target = int32_t(id);
        EXPECT_EQ(o.ParentOf(ctx, &probe), item);
        EXPECT_EQ(o.TargetOf(ctx, &probe), item);
    }
    // An item of kind 0 has no ID, and an ID of 0 refers to nothing, so 0 can stand for "no
    // parent" without clashing with the first item of a kind.
    LWSceneItem none{};
    EXPECT_EQ(o.ItemId(ctx, &none), 0);
    EXPECT_EQ(o.ParentOf(ctx, &none), nullptr);
    // Positions that run just past the end must give null: the objects are 0 to 2, and A's bones
    // are 0 and 1. Kind 7 does not exist.
    EXPECT_EQ(o.ItemFromId(ctx, LW_SCENE_OBJECT, 3, 0), nullptr);
    EXPECT_EQ(o.ItemFromId(ctx, LW_SCENE_BONE, 1, 0), nullptr);  // B has no bones
    EXPECT_EQ(o.ItemFromId(ctx, LW_SCENE_BONE, 0, 2), nullptr);
    EXPECT_EQ(o.ItemFromId(ctx, 7, 0, 0), nullptr);
    LWSceneContextDestroy(&ctx);
}

// The references are written in hexadecimal. 40020000 is bone 2 of object 0, the third bone of A,
// and is resolved only when asked for, after reading has finished.
TEST(LWSceneContext, ParentReferencesDecodeKindBoneAndPosition) {
    LWSceneContext* ctx = OpenScene(
        "LWSC\n3\nAddNullObject A\nAddBone\nBoneName b0\nAddBone\nBoneName b1\nAddBone\nBoneName b2\n"
        "AddNullObject B\nParentItem 10000001\nAddLight\nLightName L\nParentItem 40020000\nTargetItem 10000000\n");
    ASSERT_NE(ctx, nullptr);
    const LWSceneOperations& o = ctx->ops;
    LWSceneItem* b = o.NthItem(ctx, nullptr, 2, LW_SCENE_OBJECT);
    LWSceneItem* light = o.FirstItem(ctx, LW_SCENE_LIGHT, nullptr);
    // The reference is not checked for loops: B names itself and gets itself back. Code that
    // climbs from parent to parent therefore needs a stop of its own.
    EXPECT_EQ(o.ParentOf(ctx, b), b);  // kind 1, position 1: the second object
    ASSERT_NE(o.ParentOf(ctx, light), nullptr);
    EXPECT_STREQ(o.ParentOf(ctx, light)->name, "b2");
    EXPECT_STREQ(o.TargetOf(ctx, light)->name, "A");
    // Both the item and the new parent are required, so this call cannot clear a parent. On
    // success the parent is stored as its packed ID, not as a pointer: B is the second object,
    // hence 0x10000001.
    EXPECT_EQ(o.SetParentItem(ctx, light, nullptr), LW_ERROR_PARAM);
    EXPECT_EQ(o.SetParentItem(ctx, nullptr, b), LW_ERROR_PARAM);
    EXPECT_EQ(o.SetParentItem(ctx, light, b), LW_OK);
    EXPECT_EQ(uint32_t(light->parent), 0x10000001u);
    LWSceneContextDestroy(&ctx);
}

TEST(LWSceneContext, DisplayNamesNumberItemsThatShareANameWithinTheirKind) {
    LWSceneContext* ctx = OpenScene(
        "LWSC\n3\nAddLight\nLightName Key\nAddLight\nLightName Key\nAddLight\nLightName Key\nAddLight\nLightName Fill\n"
        "AddNullObject Key\nAddBone\nBoneName b\nAddBone\nBoneName b\nAddNullObject Other\nAddBone\nBoneName b\n");
    ASSERT_NE(ctx, nullptr);
    const LWSceneOperations& o = ctx->ops;
    std::vector<std::string> lights;
    // Each name is copied into a string at once, because the operation answers in a buffer that
    // belongs to the context and may be reused by the next call.
    for (LWSceneItem* l = o.FirstItem(ctx, LW_SCENE_LIGHT, nullptr); l; l = o.NextItem(ctx, l)) lights.push_back(o.ItemName(ctx, l));
    EXPECT_EQ(lights, (std::vector<std::string>{"Key (1)", "Key (2)", "Key (3)", "Fill"}));
    LWSceneItem* object = o.FirstItem(ctx, LW_SCENE_OBJECT, nullptr);
    EXPECT_STREQ(o.ItemName(ctx, object), "Key");  // other kinds do not count
    LWSceneItem* first = o.FirstItem(ctx, LW_SCENE_BONE, object);
    // The number is worked out from the items that share a name within the same kind, and for
    // bones within the same object. The third bone called b belongs to Other, so it stays plain
    // and does not turn the first two into a set of three.
    EXPECT_STREQ(o.ItemName(ctx, o.NextItem(ctx, first)), "b (2)");
    LWSceneItem* other = o.NextItem(ctx, object);
    EXPECT_STREQ(o.ItemName(ctx, o.FirstItem(ctx, LW_SCENE_BONE, other)), "b");  // bones count within their object
    // Lookup compares display names, not stored ones. Three lights are called Key, so plain "Key"
    // matches none of them and the number is needed to pick one.
    EXPECT_EQ(o.FindItemByName(ctx, LW_SCENE_LIGHT, nullptr, "Key (3)"), o.NthItem(ctx, nullptr, 3, LW_SCENE_LIGHT));
    EXPECT_EQ(o.FindItemByName(ctx, LW_SCENE_LIGHT, nullptr, "Key"), nullptr);
    EXPECT_EQ(o.FindItemByName(ctx, LW_SCENE_LIGHT, nullptr, "fill"), nullptr);  // case counts
    EXPECT_EQ(o.FindItemByName(ctx, LW_SCENE_BONE, object, "b (1)"), first);
    // Each context answers in a buffer of its own.
    LWSceneContext* second = OpenScene("LWSC\n3\nAddLight\nLightName Solo\n", 0, nullptr, "second.lws");
    ASSERT_NE(second, nullptr);
    const char* mine = o.ItemName(ctx, o.FirstItem(ctx, LW_SCENE_LIGHT, nullptr));
    // This call would overwrite the first answer if the buffer were shared between contexts. The
    // pointer from the first context has to keep its text.
    second->ops.ItemName(second, second->items);
    EXPECT_STREQ(mine, "Key (1)");
    LWSceneContextDestroy(&second);
    LWSceneContextDestroy(&ctx);
}

// The two lights called Sun can be told apart only by ID. 20000001 is the light at position 1, so
// the second Sun is excluded and the first still lights the box, although the object line comes
// before any light exists.
TEST(LWSceneContext, ExcludedLightsCompareItemIds) {
    LWSceneContext* ctx = OpenScene(
        "LWSC\n3\nAddNullObject Box\nExcludeLight 20000001\nAddLight\nLightName Sun\nAddLight\nLightName Sun\n"
        "AddLight\nLightName Rim\n");
    ASSERT_NE(ctx, nullptr);
    const LWSceneOperations& o = ctx->ops;
    LWSceneItem* box = o.FirstItem(ctx, LW_SCENE_OBJECT, nullptr);
    LWSceneItem* sun1 = o.FirstItem(ctx, LW_SCENE_LIGHT, nullptr);
    LWSceneItem* sun2 = o.NextItem(ctx, sun1);
    LWSceneItem* rim = o.NextItem(ctx, sun2);
    EXPECT_EQ(o.IsLitBy(ctx, box, sun1), 1);
    EXPECT_EQ(o.IsLitBy(ctx, box, sun2), 0);
    EXPECT_EQ(o.IsLitBy(ctx, box, rim), 1);
    // Exclusions are kept on objects. For any other item the answer is the default, lit and not
    // excluded, and adding an exclusion to a light leaves no trace.
    EXPECT_EQ(o.IsLitBy(ctx, sun1, sun2), 1);  // not an object
    EXPECT_EQ(o.IsLightExcluded(ctx, box, 0x20000001), 1);
    EXPECT_EQ(o.IsLightExcluded(ctx, box, 0x20000002), 0);
    EXPECT_EQ(o.IsLightExcluded(ctx, sun1, 0x20000001), 0);
    // 0x20000002 is the third light, Rim, so the answer for Rim changes from lit to unlit without
    // the scene being read again.
    o.AddExcludedLight(ctx, box, 0x20000002);
    o.AddExcludedLight(ctx, sun1, 0x20000002);  // ignored: not an object
    EXPECT_EQ(o.IsLitBy(ctx, box, rim), 0);
    EXPECT_EQ(o.IsLightExcluded(ctx, sun1, 0x20000002), 0);
    LWSceneContextDestroy(&ctx);
}

// The kind number decides both the list and what the owner pointer must be: the item for 1, its
// object record for 2 and 8, the fog record for 4 and the processing record for 6 and 7. Passing
// an item where a record is expected would write through the wrong type.
TEST(LWSceneContext, PluginsJoinTheListTheirKindNames) {
    LWSceneContext* ctx = OpenScene("LWSC\n3\nAddNullObject A\nAddLight\nLightName L\n");
    ASSERT_NE(ctx, nullptr);
    const LWSceneOperations& o = ctx->ops;
    LWSceneItem* a = ctx->items;
    // The name of 400 characters is cut to fit its field with the terminator. Kind 10 goes to the
    // context's own list although an item is passed as owner.
    LWScenePlugin* master = o.AddPlugin(ctx, a, 10, 2, std::string(400, 'm').c_str());
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(ctx->plugins, master);  // whatever the owner
    EXPECT_EQ(strlen(master->Name), size_t(LW_NAME_SIZE - 1));
    LWScenePlugin* motion = o.AddPlugin(ctx, a, 1, 1, "Motion");
    LWScenePlugin* displace = o.AddPlugin(ctx, o.ObjectOf(ctx, a), 2, 1, "Displace");
    LWScenePlugin* custom = o.AddPlugin(ctx, o.ObjectOf(ctx, a), 8, 1, "Custom");
    LWScenePlugin* fog = o.AddPlugin(ctx, o.GetFog(ctx), 4, 1, "Volume");
    LWScenePlugin* pixel = o.AddPlugin(ctx, o.GetProcessing(ctx), 6, 1, "Pixel");
    LWScenePlugin* image = o.AddPlugin(ctx, o.GetProcessing(ctx), 7, 1, "Image");
    EXPECT_EQ(a->plugins, motion);
    EXPECT_EQ(o.ObjectOf(ctx, a)->plugins, displace);
    // The walk takes the head of a list and the current plugin. A null current plugin means start
    // at the head, and the last one gives null. New plugins are appended, so Displace stays ahead
    // of Custom.
    EXPECT_EQ(o.NextPlugin(ctx, o.ObjectOf(ctx, a)->plugins, displace), custom);
    EXPECT_EQ(o.NextPlugin(ctx, o.ObjectOf(ctx, a)->plugins, nullptr), displace);
    EXPECT_EQ(o.NextPlugin(ctx, o.ObjectOf(ctx, a)->plugins, custom), nullptr);
    EXPECT_EQ(o.GetFog(ctx)->plugins, fog);
    EXPECT_EQ(o.GetProcessing(ctx)->pixelFilters, pixel);
    EXPECT_EQ(o.GetProcessing(ctx)->imageFilters, image);
    // Kind 11 belongs to no list, so destroying the context cannot reach this plugin. It has to be
    // freed by hand, and before the context goes out of use here.
    LWScenePlugin* loose = o.AddPlugin(ctx, a, 11, 1, "Loose");
    ASSERT_NE(loose, nullptr);
    LWSceneFreePlugins(loose);  // linked nowhere: the caller's
    LWSceneContextDestroy(&ctx);
}

// The bone is added before any object exists, so it has no owner, yet a walk of bones without an
// object still finds it and its record is filled.
TEST(LWSceneContext, RecordsStartWithTheirDefaults) {
    LWSceneContext* ctx = OpenScene("LWSC\n3\nAddLight\nAddCamera\nAddBone\nAddNullObject N\n");
    ASSERT_NE(ctx, nullptr);
    const LWSceneOperations& o = ctx->ops;
    LWSceneItem* light = o.FirstItem(ctx, LW_SCENE_LIGHT, nullptr);
    // The look-ahead is one frame in seconds, 1 / 30 at the default rate.
    EXPECT_DOUBLE_EQ(light->PathAlignLookAhead, 1 / 30.0);
    EXPECT_EQ(light->GoalStrength, 1.0);
    EXPECT_EQ(light->HJointStiffness, 1.0);
    const LWSceneLight* l = o.LightOf(ctx, light);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->LightConeAngle, 30.0);
    EXPECT_EQ(l->LightQuality, 4);
    EXPECT_EQ(l->AffectCaustics, 0);
    // A record accessor checks the kind and gives null for an item of another one, so its result
    // has to be tested before use when the kind is not known.
    EXPECT_EQ(o.CameraOf(ctx, light), nullptr);
    const LWSceneCamera* c = o.CameraOf(ctx, o.FirstItem(ctx, LW_SCENE_CAMERA, nullptr));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->SegmentMemory, 2200000);
    EXPECT_EQ(c->FrameSize[0], 640);
    EXPECT_EQ(c->ZoomFactor, 3.2);
    const LWSceneBone* b = o.BoneOf(ctx, o.FirstItem(ctx, LW_SCENE_BONE, nullptr));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->BoneFalloffType, 3);  // the reader's falloff type
    EXPECT_EQ(b->BoneRestLength, 1.0);
    LWSceneItem* null = o.FirstItem(ctx, LW_SCENE_OBJECT, nullptr);
    EXPECT_EQ(null->GoalStrength, 0.0);  // objects keep zeros
    EXPECT_EQ(o.ObjectOf(ctx, null)->Type, 1);
    // -1 marks the absence of a morph target, because 0 would be a valid position of an object.
    EXPECT_EQ(o.ObjectOf(ctx, null)->MorphTarget, -1);
    LWSceneCamera camera{};
    // The field of view is computed from these three fields alone, so a zeroed record on the stack
    // will do. The width is 640 / 480 of the height: the horizontal angle is 2 * atan(1.333 / 2),
    // about 1.18 radians, and the vertical one 2 * atan(1 / 2), about 0.93.
    camera.FrameSize[0] = 640, camera.FrameSize[1] = 480, camera.ZoomFactor = 2.0;
    o.UpdateCameraFov(ctx, &camera);
    EXPECT_DOUBLE_EQ(camera.FovAngles[0], 2 * std::atan((640.0 / 480.0) / 2.0));
    EXPECT_DOUBLE_EQ(camera.FovAngles[1], 2 * std::atan(0.5));
    LWSceneContextDestroy(&ctx);
}

TEST(LWSceneContext, ObjectItemsAreNamedAfterTheirFiles) {
    const std::string folder = lwtest::SceneFolder();
    // The result is ignored because the folder may already exist. If it could not be made, writing
    // the object file below fails the test.
    mkdir((folder + "/Objects").c_str(), 0700);
    ASSERT_TRUE(lwtest::WriteLayeredObject(folder + "/Objects/Cow.lwo", 1));
    ASSERT_TRUE(lwtest::WriteLayeredObject(folder + "/Objects/Two.lwo", 2));
    struct Case {
        const char* line;
        uint32_t flags;
        const char* name;
        int32_t error;
    };
    // Flag 1 makes the reader load the objects. Only then can it see that Cow has a single layer
    // and drop the layer from the name. Without loading the suffix stays, and a path with no file
    // behind it, like My Cow, causes no error. Layer 3 of a file with two is reported as a failed
    // open, but the item keeps its name.
    const Case cases[] = {
        {"LoadObjectLayer 2 Objects/Cow.lwo", 0, "Cow:Layer2", 0},
        {"LoadObjectLayer 1 Objects/Cow.lwo", 0, "Cow:Layer1", 0},
        {"LoadObjectLayer 1 Objects/Cow.lwo", 1, "Cow", 0},
        {"LoadObjectLayer 1 Objects/Two.lwo", 1, "Two:Layer1", 0},
        {"LoadObjectLayer 2 Objects/Two.lwo", 1, "Two:Layer2", 0},
        {"LoadObjectLayer 3 Objects/Two.lwo", 1, "Two:Layer3", LW_ERROR_FILE_OPEN},
        {"LoadObjectLayer 1 Objects/My Cow.lwo", 0, "My Cow:Layer1", 0},
        {"AddNullObject Just a null", 1, "Just a null", 0},
    };
    for (const Case& k : cases) {
        LWSceneContext* ctx = OpenScene(std::string("LWSC\n3\n") + k.line + "\n", k.flags);
        ASSERT_NE(ctx, nullptr);
        ASSERT_NE(ctx->items, nullptr) << k.line;
        EXPECT_STREQ(ctx->items->name, k.name) << k.line;
        EXPECT_EQ(ctx->error, k.error) << k.line;
        LWSceneContextDestroy(&ctx);
    }
    LWSceneContext* ctx = OpenScene("LWSC\n1\nLoadObject Objects/Cow.lwo\n");
    ASSERT_NE(ctx, nullptr);
    // In a version 1 scene the name keeps its extension and gets no layer suffix. The stored path
    // has its slashes turned into backslashes, so it cannot be compared directly with the text of
    // the scene.
    EXPECT_STREQ(ctx->items->name, "Cow.lwo");
    EXPECT_STREQ(ctx->ops.ObjectOf(ctx, ctx->items)->FileName, "Objects\\Cow.lwo");
    LWSceneContextDestroy(&ctx);
}

// The failing object stands between the two that share a file, followed by a light, so the test
// also shows that one failed load stops neither later items nor the sharing.
TEST(LWSceneContext, ObjectsSharingAFileShareOneLoadAndKeepTheirLayers) {
    const std::string folder = lwtest::SceneFolder();
    mkdir((folder + "/Objects").c_str(), 0700);
    ASSERT_TRUE(lwtest::WriteLayeredObject(folder + "/Objects/Two.lwo", 2));
    LWSceneContext* ctx = OpenScene(
        "LWSC\n3\nLoadObjectLayer 1 Objects/Two.lwo\nLoadObjectLayer 7 Objects/Missing.lwo\nAddLight\nLightName After\n"
        "LoadObjectLayer 2 Objects/Two.lwo\n",
        1);
    ASSERT_NE(ctx, nullptr);
    const LWSceneOperations& o = ctx->ops;
    // The failure is recorded twice: in the context with the path, and in the item's own
    // loadStatus. The item remains in the list with a null object, which code walking the objects
    // must expect.
    EXPECT_EQ(ctx->error, LW_ERROR_FILE_OPEN);
    EXPECT_STREQ(ctx->errorPath, "Objects\\Missing.lwo");
    LWSceneItem* first = o.FirstItem(ctx, LW_SCENE_OBJECT, nullptr);
    LWSceneItem* missing = o.NextItem(ctx, first);
    LWSceneItem* second = o.NextItem(ctx, missing);
    EXPECT_EQ(missing->loadStatus, LW_ERROR_FILE_OPEN);
    EXPECT_EQ(o.ObjectOf(ctx, missing)->object, nullptr);
    ASSERT_NE(o.FirstItem(ctx, LW_SCENE_LIGHT, nullptr), nullptr);  // reading went on
    LWObjectContext* a = o.ObjectOf(ctx, first)->object;
    LWObjectContext* b = o.ObjectOf(ctx, second)->object;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The first load owns the layers and the second context is marked as a copy that points at the
    // same ones. The flag tells them apart, so that the shared layers are not released twice.
    EXPECT_EQ(a->flags & LW_CONTEXT_COPY, 0u);
    EXPECT_NE(b->flags & LW_CONTEXT_COPY, 0u);
    EXPECT_EQ(a->firstLayer, b->firstLayer);
    // Although the layers are shared, each context counts the polygons of its own layer: 1 for
    // layer 1 and 2 for layer 2.
    EXPECT_EQ(a->ops.PolygonCount(a), 1);
    EXPECT_EQ(b->ops.PolygonCount(b), 2);
    LWSceneContextDestroy(&ctx);
}

TEST(LWSceneContext, ObjectPathsStayInsideTheSceneFolder) {
    const std::string base = testkit::CurrentPrefix();
    const std::string folder = lwtest::SceneFolder("confined");
    const std::string outside = lwtest::SceneFolder("outside");
    ASSERT_TRUE(lwtest::WriteLayeredObject(outside + "/Secret.lwo", 1));
    ASSERT_TRUE(lwtest::WriteLayeredObject(folder + "/Inside.lwo", 1));
    ASSERT_EQ(symlink((outside + "/Secret.lwo").c_str(), (folder + "/Link.lwo").c_str()), 0);
    // Four ways to name a file beyond the scene's folder: climbing with "..", an absolute path, a
    // link placed inside the folder, and climbing with backslashes. The link shows that the place
    // a path finally leads to counts, not only its text.
    const std::string paths[] = {"../outside/Secret.lwo", outside + "/Secret.lwo", "Link.lwo", "..\\outside\\Secret.lwo"};
    for (const std::string& path : paths) {
        const std::string scene = lwtest::WriteText(folder + "/s.lws", "LWSC\n3\nLoadObjectLayer 1 " + path + "\n");
        LWSceneContext* ctx = LWSceneContextCreate(scene.c_str(), 1, nullptr);
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(ctx->error, LW_ERROR_FILE_OPEN) << path;
        // A refused path is reported like a file that cannot be opened. The item is still in the
        // list, with no object attached.
        EXPECT_EQ(ctx->ops.ObjectOf(ctx, ctx->items)->object, nullptr) << path;
        LWSceneContextDestroy(&ctx);
    }
    // The search folder of the settings is the root when set.
    LWReadSettings settings{};
    // The settings start zeroed and one byte is held back, so the copied folder is terminated even
    // if it is too long.
    strncpy(settings.searchFolder, outside.c_str(), sizeof settings.searchFolder - 1);
    const std::string scene = lwtest::WriteText(folder + "/s.lws", "LWSC\n3\nLoadObjectLayer 1 Secret.lwo\nLoadObjectLayer 1 Inside.lwo\n");
    LWSceneContext* ctx = LWSceneContextCreate(scene.c_str(), 1, &settings);
    ASSERT_NE(ctx, nullptr);
    // With the search folder set, the first object is found there. Inside.lwo lies in the scene's
    // own folder and is not loaded, so the search folder replaces that root and is not tried in
    // addition to it.
    EXPECT_NE(ctx->ops.ObjectOf(ctx, ctx->items)->object, nullptr);
    EXPECT_EQ(ctx->ops.ObjectOf(ctx, ctx->items->next)->object, nullptr);
    LWSceneContextDestroy(&ctx);
}

} // namespace

namespace {

// The library's own first-item walk behind another pointer: lookups then take the walks, not the index.
LWSceneItem* WalkedFirstItem(LWSc* ctx, int32_t kind, LWSceneItem* object) { return LWSceneFirstItem(ctx, kind, object); }

// Every ordinal, owner and display-name answer of a scene, as text.
std::string Answers(LWSceneContext* ctx) {
    // Names stand in for items so that two runs can be compared as text, with "-" where an answer
    // is null.
    const LWSceneOperations& o = ctx->ops;
    std::string out;
    const auto name = [](const LWSceneItem* item) { return item ? std::string(item->name) : std::string("-"); };
    // The ranges go past both ends on purpose: kinds 0 and 5, position -1 and positions beyond the
    // last item. An index that reads outside its arrays or answers where a walk gives null would
    // differ here.
    for (int32_t kind = 0; kind <= 5; ++kind)
        for (int32_t index = -1; index < 6; ++index)
            for (int32_t bone = -1; bone < 5; ++bone) out += name(o.ItemFromId(ctx, kind, index, bone)) + ",";
    out += "\n";
    for (int32_t kind = 0; kind <= 5; ++kind)
        for (int32_t index = -1; index <= ctx->NumItems + 1; ++index) out += name(o.OwnerObjectOf(ctx, index, kind)) + ",";
    out += "\n";
    for (LWSceneItem* item = ctx->items; item; item = item->next)
        out += name(o.BoneOwner(ctx, item)) + ":" + o.ItemName(ctx, item) + ":" + name(o.ParentOf(ctx, item)) + ",";
    return out;
}

} // namespace

// The lookups answer from an index of the item list; they must answer as the walks do, also after items
// were added or renamed.
TEST(LWSceneContext, IndexedLookupsAnswerAsTheWalksDo) {
    // The scene collects cases where an index could stray: two objects with the same name,
    // repeated bone names, a bone that follows a light instead of its object, and bones whose
    // parents are another bone or another object.
    LWSceneContext* ctx = OpenScene(
        "LWSC\n3\nAddNullObject A\nAddBone\nBoneName b\nAddBone\nBoneName b\nAddBone\nBoneName c\nParentItem 40010000\n"
        "AddNullObject B\nAddLight\nLightName Key\nAddBone\nBoneName stray\n"
        "AddNullObject A\nAddBone\nBoneName b\nParentItem 10000000\nAddCamera\nCameraName Cam\nAddLight\nLightName Key\n");
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(ctx->error, 0);
    const auto compare = [&](const char* when) {
        const std::string indexed = Answers(ctx);
        // Replacing the table's FirstItem makes the lookups give up the index and walk the list.
        // The indexed answers are taken first, and the pointer is restored before comparing so
        // that later steps use the index again.
        const auto own = ctx->ops.FirstItem;
        ctx->ops.FirstItem = WalkedFirstItem;
        const std::string walked = Answers(ctx);
        ctx->ops.FirstItem = own;
        EXPECT_EQ(indexed, walked) << when;
    };
    compare("as read");
    // Added after the index was built: a bone of the last object, then another object and its bones.
    LWSceneItem* added = ctx->ops.AddItem(ctx, LW_SCENE_BONE);
    ASSERT_NE(added, nullptr);
    ctx->ops.SetItemName(ctx, added, "b");
    ctx->ops.AddObject(ctx, "AddNullObject", 1, "C");
    ctx->ops.SetItemName(ctx, ctx->ops.AddItem(ctx, LW_SCENE_BONE), "b");
    compare("after adding");
    // Renaming moves no item, but it changes the display names of others. With the second Key
    // renamed to Fill, the remaining light must lose its number, and the bones called b in the
    // first object now count to three.
    ctx->ops.SetItemName(ctx, ctx->ops.ItemFromId(ctx, LW_SCENE_BONE, 0, 2), "b");  // a third "b" in A
    ctx->ops.SetItemName(ctx, ctx->ops.NthItem(ctx, nullptr, 2, LW_SCENE_LIGHT), "Fill");
    compare("after renaming");
    LWSceneContextDestroy(&ctx);
}
