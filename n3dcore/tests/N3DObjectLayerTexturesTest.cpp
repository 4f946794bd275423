/*
 * Checks how a layer turns the texture names in its materials into work copies and then into
 * shared textures. ResolveTexturePaths copies the files it finds and writes the new paths into the
 * slots; PrepareTextures afterwards makes textures from those paths, so the order matters.
 * Responsibility for deleting a copy moves along the same way, from the layer's workCopies list to
 * the texture's delete flag. The fixture supplies the model folder and its two pictures, and the
 * tests compare paths and file contents on disk.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <unistd.h>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/tests/FileTestKit.h"
#include "n3dcore/N3DCommonOperator.h"
#include "n3dcore/mesh/N3DMaterial.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/tests/N3DTestTexture.h"

using namespace N3DCore;
using filetest::Content;
using filetest::P;
using filetest::Put;
using filetest::U8;
using Zantor::ZTString;

namespace {

ZTString TempFolder() {
    ZTString temp;
    Zantor::GetSpecialFolderPath(temp, Zantor::kSpecialFolderTemporary);
    return temp;
}

// Gives the UTF-8 form of a path in the temporary folder, for comparing with the names chosen for
// work copies.
std::string InTemp(const char* name) {
    ZTString path = TempFolder();
    Zantor::AppendPath(path, P(name));
    return U8(path);
}

// A layer with one mesh whose materials name the given files, each relative to the model C:\m\x.obj.
std::unique_ptr<N3DObjectLayer> LayerNaming(const std::vector<std::vector<const char*>>& materials) {
    auto layer = std::make_unique<N3DObjectLayer>();
    auto* mesh = new N3DMesh;
    for (const auto& names : materials) {
        auto* m = new N3DMaterial;
        // The position in the inner list is the slot number, and a null name leaves that slot
        // empty: {"a.png", nullptr, "b"} fills slots 0 and 2.
        for (size_t s = 0; s < names.size(); ++s) {
            if (!names[s]) continue;
            // The base is the path of the model file itself, not of its folder; relative names
            // resolve beside it, so a.png means C:\m\a.png.
            m->slots[s].baseFolder = N3DString(P(R"(C:\m\x.obj)"));
            m->slots[s].fileName = N3DString(P(names[s]));
        }
        mesh->AddMaterial(m);
    }
    layer->AddMeshToPart(mesh, -1, -1);
    return layer;
}

// Returns a reference into the material, valid only while the layer lives. The slot must exist,
// since the pointer is dereferenced directly.
N3DTextureInfo& Slot(N3DObjectLayer& layer, size_t material, int slot) {
    return *layer.GetMesh(0)->materials[material]->GetTextureInfo(slot);
}

class LayerTexturesTest : public ::testing::Test {
protected:
    // Both pictures are written anew for each test, with contents that differ so that a copy can
    // be traced to its source.
    void SetUp() override {
        Zantor::ZTIdentifierRegistry::Create();
        Zantor::CreateFolderTree(P(R"(C:\m\tex)"));
        Put(P(R"(C:\m\a.png)"), "image a");
        Put(P(R"(C:\m\tex\b.bmp)"), "image b");
        Zantor::CreateFolderTree(TempFolder());
    }
};

} // namespace

TEST_F(LayerTexturesTest, OneCopyAndOneTexturePerDistinctFile) {
    auto layer = LayerNaming({{"a.png", nullptr, R"(.\tex\b.bmp)"}, {"a.png", "missing.png"}});
    layer->ResolveTexturePaths(N3DString(), N3DString(), true);
    // Four slots are filled, but a.png is named twice and missing.png does not exist, which leaves
    // two files to copy.
    ASSERT_EQ(layer->workCopies.size(), 2u);
    ASSERT_EQ(layer->sourceTexturePaths.size(), 2u);
    const ZTString copyA = Slot(*layer, 0, 0).fileName.GetString();
    EXPECT_TRUE(Slot(*layer, 1, 0).fileName.Equals(Slot(*layer, 0, 0).fileName));
    // After copying, both fields hold the full path of the copy, so the slot no longer depends on
    // the model's folder.
    EXPECT_TRUE(Slot(*layer, 0, 0).baseFolder.Equals(Slot(*layer, 0, 0).fileName));
    EXPECT_TRUE(Zantor::IsPathInside(copyA, TempFolder()));
    EXPECT_EQ(U8(copyA), InTemp("QKV_01.png"));
    EXPECT_EQ(Content(copyA), "image a");
    // Both copies carry number 01 because a name counts as taken only together with its extension.
    EXPECT_EQ(U8(Slot(*layer, 0, 2).fileName.GetString()), InTemp("QKV_01.bmp"));
    EXPECT_TRUE(Slot(*layer, 1, 1).fileName.Equals(N3DString(P("missing.png")))) << "a failed copy keeps the slot";
    EXPECT_TRUE(Slot(*layer, 0, 1).fileName.IsEmpty());

    n3dtest::TestFactory factory;
    // The cache is declared after the layer and would be destroyed before it. The explicit reset
    // further down releases the textures while their owner still exists.
    n3dtest::TestCache cache;
    layer->PrepareTextures(&cache, &factory);
    EXPECT_EQ(factory.log.made, 3) << "a.png's copy, b.bmp's copy and the missing file";
    EXPECT_EQ(Slot(*layer, 0, 0).GetTexture(), Slot(*layer, 1, 0).GetTexture());
    // One reference for each of the two slots that name a.png.
    EXPECT_EQ(Slot(*layer, 0, 0).GetTexture()->refCount, 2);
    EXPECT_EQ(Slot(*layer, 0, 0).GetTexture()->owner, &cache);
    EXPECT_EQ(Slot(*layer, 0, 1).GetTexture(), nullptr) << "an empty path gets no texture";
    EXPECT_EQ(Slot(*layer, 0, 0).GetTexture()->deleteFileOnRelease, 1);
    // This slot still names the user's own file, so its texture must not be allowed to delete it.
    EXPECT_EQ(Slot(*layer, 1, 1).GetTexture()->deleteFileOnRelease, 0);
    EXPECT_TRUE(layer->workCopies.empty()) << "the textures took the work files over";
    layer.reset();
    // Releasing the last slot reference hands each of the three textures to the cache.
    EXPECT_EQ(cache.kept.size(), 3u);
    EXPECT_EQ(Content(P(R"(C:\m\a.png)")), "image a") << "the model's own files stay";
}

TEST_F(LayerTexturesTest, WorkCopiesGoWithTheLayerOnlyInsideTheTemporaryFolder) {
    auto layer = LayerNaming({{"a.png"}});
    // The output folder is not created by the fixture; resolving has to create it before copying.
    layer->ResolveTexturePaths(N3DString(P(R"(C:\m\out)")), N3DString(), true);
    ASSERT_EQ(layer->workCopies.size(), 1u);
    const ZTString outside = layer->workCopies[0].GetString();
    EXPECT_EQ(U8(outside), R"(C:\m\out\QKV_01.png)");
    auto inTemp = LayerNaming({{R"(.\tex\b.bmp)"}});
    inTemp->ResolveTexturePaths(N3DString(), N3DString(), true);
    ASSERT_EQ(inTemp->workCopies.size(), 1u);
    const ZTString inside = inTemp->workCopies[0].GetString();
    // PrepareTextures was not called, so both layers still own their copies when they are
    // destroyed.
    layer.reset();
    inTemp.reset();
    EXPECT_TRUE(Zantor::PathExists(outside)) << "outside the temporary folder: never deleted";
    EXPECT_FALSE(Zantor::PathExists(inside));
}

TEST_F(LayerTexturesTest, ABaseFolderArgumentReplacesTheSlots) {
    auto layer = LayerNaming({{"b.bmp"}});
    // With the slot's own base the name means C:\m\b.bmp, which does not exist, so nothing is
    // collected.
    layer->CollectTexturePaths(N3DString());
    EXPECT_TRUE(layer->existingTexturePaths.empty());
    layer->CollectTexturePaths(N3DString(P(R"(C:\m\tex\model.obj)")));
    ASSERT_EQ(layer->existingTexturePaths.size(), 1u);
    EXPECT_EQ(U8(layer->existingTexturePaths[0].GetString()), R"(C:\m\tex\b.bmp)");
    EXPECT_EQ(U8(Slot(*layer, 0, 0).baseFolder.GetString()), R"(C:\m\x.obj)") << "restored";
    // Collecting again leaves a single entry instead of listing the file twice.
    layer->CollectTexturePaths(N3DString(P(R"(C:\m\tex\model.obj)")));
    EXPECT_EQ(layer->existingTexturePaths.size(), 1u);
    layer->ResolveTexturePaths(N3DString(), N3DString(P(R"(C:\m\tex\model.obj)")), false);
    EXPECT_TRUE(layer->workCopies.empty()) << "not recorded";
    EXPECT_EQ(layer->sourceTexturePaths.size(), 1u);
    // With false the copy is made but not recorded, so the layer will not remove it and the test
    // does so here.
    Zantor::DeleteFile(Slot(*layer, 0, 0).fileName.GetString());
}

TEST_F(LayerTexturesTest, ALinkAtTheNextNameIsNotFollowed) {
    const ZTString temp = TempFolder();
    Zantor::CreateFolderTree(temp);
    Put(P(R"(C:\m\victim.png)"), "victim");
    ZTString link(temp);
    Zantor::AppendPath(link, P("QKV_01.png"));
    // Occupies the first name a copy would take with a link to another file. Writing through it
    // would overwrite victim.png, so the copy has to move on to number 02.
    ASSERT_EQ(symlink(w32c::ToUnixPath(P(R"(C:\m\victim.png)").GetView(), false).c_str(),
                      w32c::ToUnixPath(link.GetView(), true).c_str()),
              0);
    auto layer = LayerNaming({{"a.png"}});
    layer->ResolveTexturePaths(N3DString(), N3DString(), true);
    ASSERT_EQ(layer->workCopies.size(), 1u);
    EXPECT_EQ(U8(layer->workCopies[0].GetString()), InTemp("QKV_02.png"));
    EXPECT_EQ(Content(P(R"(C:\m\victim.png)")), "victim");
}

TEST_F(LayerTexturesTest, TwoThreadsMakingCopiesGetTwoFiles) {
    auto one = LayerNaming({{"a.png"}});
    auto two = LayerNaming({{"a.png"}});
    // Both threads look for a free name in the same folder at the same time. Checking for a name
    // and creating the file must act as one step, or both could settle on the same one; which
    // thread gets which number is left open.
    std::thread a([&] { one->ResolveTexturePaths(N3DString(), N3DString(), true); });
    std::thread b([&] { two->ResolveTexturePaths(N3DString(), N3DString(), true); });
    a.join();
    b.join();
    ASSERT_EQ(one->workCopies.size(), 1u);
    ASSERT_EQ(two->workCopies.size(), 1u);
    EXPECT_FALSE(one->workCopies[0].Equals(two->workCopies[0]));
    EXPECT_EQ(Content(one->workCopies[0].GetString()), "image a");
    EXPECT_EQ(Content(two->workCopies[0].GetString()), "image a");
}

TEST_F(LayerTexturesTest, ForgettingAWorkCopy) {
    auto layer = LayerNaming({{"a.png"}});
    // The entry is added by hand, so the test covers just the list. An unknown path and an empty
    // path both return false and leave it unchanged.
    layer->workCopies.push_back(N3DString(P(R"(C:\m\a.png)")));
    EXPECT_FALSE(layer->ForgetWorkCopy(N3DString(P(R"(C:\m\b.png)"))));
    EXPECT_FALSE(layer->ForgetWorkCopy(N3DString()));
    EXPECT_EQ(layer->workCopies.size(), 1u);
    EXPECT_TRUE(layer->ForgetWorkCopy(N3DString(P(R"(C:\m\a.png)"))));
    EXPECT_TRUE(layer->workCopies.empty());
}
