/*
 * Checks the material's defaults, its texture slots and the reference counting behind them. A
 * texture starts with one reference that belongs to its creator; a slot adds one when it is set
 * and drops it when it is changed or destroyed. The last release deletes the texture, or hands it
 * to its owner if it has one. The log counts deletions, so both a leak and an early delete show up
 * as a wrong number.
 */
#include <gtest/gtest.h>

#include "n3dcore/mesh/N3DMaterial.h"
#include "n3dcore/tests/N3DTestTexture.h"

using namespace N3DCore;
using n3dtest::TestTexture;
using n3dtest::TextureLog;

TEST(N3DMaterial, FreshMaterialDefaults) {
    N3DMaterial m;
    const N3DColorRGB diffuse{0.8f, 0.8f, 0.8f}, specular{1.0f, 1.0f, 1.0f}, ambient{0.2f, 0.2f, 0.2f}, none{};
    EXPECT_EQ(m.colors[N3DMaterial::kDiffuse], diffuse);
    EXPECT_EQ(m.colors[N3DMaterial::kSpecular], specular);
    EXPECT_EQ(m.colors[N3DMaterial::kAmbient], ambient);
    EXPECT_EQ(m.colors[N3DMaterial::kEmission], none);
    EXPECT_EQ(m.shininess, 20.0f);
    EXPECT_EQ(m.opacity, 1.0f);
    EXPECT_TRUE(m.outline);
    EXPECT_TRUE(m.defaultLookAllowed);
    for (float k : m.intensities) EXPECT_EQ(k, 1.0f);
}

TEST(N3DMaterial, TextureSlotIndexes) {
    N3DMaterial m;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.GetTextureInfo(i), &m.slots[i]);
    // The last value is the smallest int, written as a subtraction because its magnitude does not
    // fit an int literal. Every index outside 0 to 3 must give null.
    for (int bad : {4, -1, 1000, -2147483647 - 1}) EXPECT_EQ(m.GetTextureInfo(bad), nullptr) << bad;
}

TEST(N3DMaterial, RgbaForTheFixedFunctionSetUp) {
    N3DMaterial m;
    m.opacity = 0.5f;
    m.colors[N3DMaterial::kSpecular] = {0.5f, 0.25f, 1.0f};
    m.intensities[N3DMaterial::kSpecular] = 2.0f;
    m.intensities[N3DMaterial::kDiffuse] = 3.0f;  // carried, not applied
    EXPECT_EQ(m.GetRGBA(N3DMaterial::kDiffuse), (std::array<float, 4>{0.8f, 0.8f, 0.8f, 0.5f}));
    // Specular is multiplied by its intensity without clamping, so 1.0 * 2 stays 2.0, and its
    // alpha is 1 whatever the opacity. Diffuse keeps its colour and takes the opacity as alpha.
    EXPECT_EQ(m.GetRGBA(N3DMaterial::kSpecular), (std::array<float, 4>{1.0f, 0.5f, 2.0f, 1.0f}));
}

TEST(N3DTextureInfo, SettingTheHeldTextureKeepsItAlive) {
    TextureLog log;
    auto* t = new TestTexture(&log);
    {
        N3DTextureInfo slot;
        slot.SetTexture(t);
        t->Release();  // the slot holds the only reference now
        EXPECT_EQ(t->refCount, 1);
        // The slot holds the last reference here, so releasing the old texture before taking the
        // new one would delete the very object being set.
        slot.SetTexture(t);
        EXPECT_EQ(log.deleted, 0);
        EXPECT_EQ(t->refCount, 1);
        slot.SetTexture(nullptr);
        EXPECT_EQ(log.deleted, 1);
        EXPECT_EQ(slot.GetTexture(), nullptr);
    }
    // Still one: the slot was emptied before it went out of scope, so its destructor has nothing
    // left to release.
    EXPECT_EQ(log.deleted, 1);
}

TEST(N3DTextureInfo, DestroyingASlotReleasesItsReference) {
    TextureLog log;
    auto* t = new TestTexture(&log);
    {
        N3DTextureInfo slot;
        slot.SetTexture(t);
        EXPECT_EQ(t->refCount, 2);
    }
    EXPECT_EQ(t->refCount, 1);
    t->Release();
    EXPECT_EQ(log.deleted, 1);
}

TEST(N3DMaterial, CopiedSlotsShareTexturesOnceTheCopierTakesReferences) {
    TextureLog log;
    auto* t = new TestTexture(&log);
    auto* a = new N3DMaterial;
    a->name = N3DString("skin");
    a->triangles = {3, 1, 2};
    a->drawOrder = -4;
    a->shaderParameter = 9;
    a->outline = false;
    a->slots[2].SetTexture(t);
    a->slots[2].fileName = N3DString("a.png");
    a->slots[2].kind = 3;
    t->Release();
    auto* b = new N3DMaterial;
    b->CopyFrom(*a);
    EXPECT_EQ(b->slots[2].GetTexture(), t);
    EXPECT_EQ(t->refCount, 1) << "CopyFrom takes no reference";
    // The copy has the pointer but no count of its own. Without this line, deleting the first
    // material would drop the count from 1 to 0 and leave the second with a dead texture.
    t->AddRef();
    EXPECT_TRUE(b->name.Equals(a->name));
    EXPECT_EQ(b->triangles, a->triangles);
    EXPECT_EQ(b->drawOrder, -4);
    EXPECT_EQ(b->shaderParameter, 9);
    EXPECT_FALSE(b->outline);
    EXPECT_TRUE(b->slots[2].fileName.Equals(N3DString("a.png")));
    EXPECT_EQ(b->slots[2].kind, 3);
    delete a;
    EXPECT_EQ(log.deleted, 0);
    EXPECT_EQ(t->state, 0);
    delete b;
    EXPECT_EQ(log.deleted, 1);
}

TEST(N3DTexture, LastReleaseGoesToTheOwnerThenDeletes) {
    TextureLog log;
    n3dtest::TestCache cache;
    auto* t = new TestTexture(&log);
    t->owner = &cache;
    t->Release();
    ASSERT_EQ(cache.kept.size(), 1u);
    // Handing the texture over clears its owner, so the next release has nobody to pass it to and
    // deletes it.
    EXPECT_EQ(t->owner, nullptr);
    EXPECT_EQ(log.deleted, 0);
    cache.kept.clear();
    t->Release();
    EXPECT_EQ(log.deleted, 1);
}

TEST(N3DTexture, UnloadResetsAllButTheCount) {
    TextureLog log;
    n3dtest::TestCache cache;
    auto* t = new TestTexture(&log);
    t->path = N3DString("x.png");
    t->state = 1;
    t->owner = &cache;
    t->preloaded = 1;
    t->deleteFileOnRelease = 1;
    t->AddRef();
    t->Unload();
    EXPECT_EQ(t->state, 0);
    EXPECT_EQ(t->owner, nullptr);
    EXPECT_TRUE(t->path.IsEmpty());
    EXPECT_EQ(t->preloaded, 0);
    EXPECT_EQ(t->deleteFileOnRelease, 0);
    // Unloading must leave the count alone, since both holders still have to release. With the
    // owner cleared, the last release deletes the texture and does not give it to the cache.
    EXPECT_EQ(t->refCount, 2);
    t->Release();
    t->Release();
    EXPECT_EQ(log.deleted, 1);
}
