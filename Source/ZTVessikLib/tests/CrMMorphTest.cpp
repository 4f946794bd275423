// Morph targets and the manager's generations.
#include <gtest/gtest.h>

#include <cstring>

#include "Source/ZTVessikLib/CRGlobalM.h"
#include "Source/ZTVessikLib/CrMMorph.h"
#include "Source/ZTVessikLib/CrState.h"

using namespace Hevrin;
using Zantor::ZTString;

// Placement new puts the item into a local byte array, so its bytes stay readable after the
// explicit destructor call and nothing has to be freed.
TEST(MItem, ItsEndLeavesTheDeadMarkInTheFirstWord) {
    alignas(MItem) unsigned char storage[sizeof(MItem)];
    MItem* item = new (storage) MItem;
    item->~MItem();
    intptr_t first = 0;
    // The word compared starts one pointer size into the storage. It is copied out with memcpy
    // because no live item is left there to read through.
    std::memcpy(&first, storage + sizeof(void*), sizeof first);
    EXPECT_EQ(first, kCrDeadItem);
}

TEST(MMorphTgt, EntriesBeyondTheListFailTheCheckAndChangeNothing) {
    MMorphTgt target;
    EXPECT_EQ(target.GetCount(), 0);
    ASSERT_TRUE(target.Resize(3));
    EXPECT_TRUE(target.SetEntry(2, {1, 2, 3}));
    MMorphEntry entry;
    ASSERT_TRUE(target.GetEntry(1, entry));
    EXPECT_EQ(entry, MMorphEntry{});
    // With three entries the valid indexes are 0 to 2, so 3 is the first one past the end. The
    // error is cleared in each round, so the detail found below comes from that round's SetEntry.
    for (int32_t index : {3, -1, 100}) {
        CrClearError();
        EXPECT_FALSE(target.SetEntry(index, {9, 9, 9}));
        EXPECT_EQ(GetGlobalState()->detail, kCrDetailCheckFailed);
        EXPECT_STREQ(GetCheckMessage(), "Source/ZTVessikLib/CrMMorph 429");
        EXPECT_FALSE(target.GetEntry(index, entry));
    }
    CrClearError();
    ASSERT_TRUE(target.GetEntry(2, entry));
    EXPECT_EQ(entry, (MMorphEntry{1, 2, 3}));
    // A negative size is refused and leaves the three entries in place.
    EXPECT_FALSE(target.Resize(-1));
    EXPECT_EQ(target.GetCount(), 3);
}

TEST(MMorphTgt, CloneCopiesEverythingAndIsRememberedAsTheLatest) {
    MMorphTgt target;
    target.SetFirstName(ZTString("a"));
    target.SetSecondName(ZTString("b"));
    target.SetFlag0(true);
    target.SetFlag2(true);
    target.SetRange(0.5, 0.75);
    target.Resize(2);
    target.SetEntry(1, {4, 5, 6});
    MShader material;
    material.colors[0] = 0.125;
    target.SetMaterial(material);

    // Clone hands over a raw pointer that the caller must delete. Two clones are made so that the
    // remembered pointer has to move on from the first to the second.
    std::unique_ptr<MMorphTgt> first(target.Clone()), second(target.Clone());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(target.GetLatestClone(), second.get());
    EXPECT_TRUE(ZTString::IsEqual(second->GetFirstName(), ZTString("a")));
    EXPECT_TRUE(ZTString::IsEqual(second->GetSecondName(), ZTString("b")));
    EXPECT_TRUE(second->GetFlag0() && !second->GetFlag1() && second->GetFlag2());
    double low = 0, high = 0;
    second->GetRange(low, high);
    EXPECT_EQ(low, 0.5);
    EXPECT_EQ(high, 0.75);
    MMorphEntry entry;
    ASSERT_TRUE(second->GetEntry(1, entry));
    EXPECT_EQ(entry, (MMorphEntry{4, 5, 6}));
    EXPECT_EQ(second->GetMaterial().colors[0], 0.125);
    EXPECT_EQ(second->GetRecordSize(), target.GetRecordSize());
}

TEST(CRGlobalM, SaveRestoreAndDiscardTheGenerations) {
    CRGlobalM manager;
    // The test deletes nothing it adds: the manager takes over both the shader and the target.
    auto* shader = new MShader;
    shader->colors[1] = 0.25;
    ASSERT_TRUE(manager.AddItem(shader));
    auto* target = new MMorphTgt;
    target->SetFirstName(ZTString("first"));
    ASSERT_TRUE(manager.AddMorphTarget(target));
    std::strcpy(manager.GetRecords()[98].name.data(), "last");

    ASSERT_TRUE(manager.Save());
    ASSERT_TRUE(manager.HasSavedGeneration());
    EXPECT_EQ(manager.GetItemCount(true), 1);
    EXPECT_NE(manager.GetItem(0, true), shader) << "the saved generation holds copies";
    EXPECT_EQ(manager.GetItem(0, true)->colors[1], 0.25);
    EXPECT_STREQ(manager.GetRecords(true)[98].name.data(), "last");

    // Changes after the save are undone by restoring.
    shader->colors[1] = 0.5;
    // The live list now has two items and the saved one still has one, so the count of 1 after
    // Restore shows that the list itself was put back.
    manager.AddItem(new MShader);
    std::strcpy(manager.GetRecords()[98].name.data(), "changed");
    manager.Restore();
    EXPECT_FALSE(manager.HasSavedGeneration());
    EXPECT_EQ(manager.GetItemCount(), 1);
    // The item is fetched anew, because the shader pointer belongs to the generation that Restore
    // replaced.
    EXPECT_EQ(manager.GetItem(0)->colors[1], 0.25);
    ASSERT_EQ(manager.GetMorphTargetCount(), 1);
    EXPECT_TRUE(ZTString::IsEqual(manager.GetMorphTarget(0)->GetFirstName(), ZTString("first")));
    EXPECT_STREQ(manager.GetRecords()[98].name.data(), "last");

    // A restored manager can be saved again. Discarding then drops only the copies: the saved
    // count reads 0 and the live item stays.
    ASSERT_TRUE(manager.Save());
    manager.DiscardSaved();
    EXPECT_FALSE(manager.HasSavedGeneration());
    EXPECT_EQ(manager.GetItemCount(true), 0);
    EXPECT_EQ(manager.GetItemCount(), 1);
}

TEST(CRGlobalM, ListOrderSurvivesASaveAndBlocksAreGivenBack) {
    auto manager = std::make_unique<CRGlobalM>();
    for (int i = 0; i < 450; ++i) {
        auto* shader = new MShader;
        shader->version = i;
        manager->AddItem(shader);
    }
    ASSERT_TRUE(manager->Save());
    // CrPoolTest shows 200 entries to a block. The 450 items and their 450 copies make 900
    // entries, which fill four blocks and half of a fifth; separate pools would need three blocks
    // each, six in all.
    EXPECT_EQ(manager->GetPoolBlockCount(), 5);
    for (int i : {0, 1, 200, 449}) EXPECT_EQ(manager->GetItem(i, true)->version, manager->GetItem(i)->version);
    manager->DiscardSaved();
    EXPECT_EQ(manager->GetItemCount(), 450);
}
