// The program's resource packages hold what the collection views read: the hub's texts, widths and
// pictures, and the framework's cloud picture of a collection that is only a cloud placeholder.
#include <gtest/gtest.h>

#include <string>

#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/ui/tests/ControlsTestKit.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDHubPictures.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace collectionresourcestest {

// Checks that the resource packages really hold the texts, widths and pictures the views ask for.
// SetUp installs the resource and image services before it creates the resource manager, and
// TearDown destroys the manager before the base fixture goes.
class CollectionResources : public controltest::ControlTest {
protected:
    void SetUp() override {
        InstallPlatformServices();
        ControlTest::SetUp();
        InstallResourceServices();
        InstallResourceImageServices();
        ZTResourceManager::Create();
    }
    void TearDown() override {
        DestroyResourceManager();
        ControlTest::TearDown();
    }
};

TEST_F(CollectionResources, TheHubsPackageHoldsTheCollectionViewsTextsAndWidths) {
    // The checks ask just for a non-empty text, so the wording can change without breaking the
    // test, while a missing id fails and is printed in hex.
    for (uint32_t id : {0x1b0003u, 0x1b0004u, 0x16008au, 0x1b0016u, 0x1b0018u})
        EXPECT_GT(GetHubModuleText(id).GetLength(), 0) << std::hex << id;
    // The range includes its last id: 0x1b0005 to 0x1b0013 is 15 texts.
    for (uint32_t id = 0x1b0005; id <= 0x1b0013; ++id) EXPECT_GT(GetHubModuleText(id).GetLength(), 0) << std::hex << id;
    const struct {
        uint32_t id;
        int32_t width;
    } widths[] = {{0x210004, 72}, {0x210005, 72}, {0x210006, 120}, {0x210007, 96}};
    for (const auto& w : widths) EXPECT_EQ(GetModuleInteger(w.id, GetHubModule()), w.width) << std::hex << w.id;
}

TEST_F(CollectionResources, ThePicturesAreThereInTheirSizes) {
    const struct {
        uint32_t id;
        int32_t size;
    } hub[] = {{0xa0004, 24}, {0xa0005, 24}, {0xa0007, 24}, {0xa000f, 60}};
    for (const auto& p : hub) {
        // A new piece for each id, so a picture that fails to load cannot pass with the size of
        // the one before.
        ZTPiece piece;
        GetHubPicture(piece, p.id);
        EXPECT_EQ(piece.GetWidth(), p.size) << std::hex << p.id;
        EXPECT_EQ(piece.GetHeight(), p.size) << std::hex << p.id;
    }
    ZTPiece cloud;
    // This picture comes from the framework's resource, so it is read through that handle and not
    // through the hub's helper.
    GetResourcePiece(cloud, 0x11001c, GetFrameworkResource());
    EXPECT_EQ(cloud.GetWidth(), 20);
    EXPECT_EQ(cloud.GetHeight(), 20);
}

} // namespace collectionresourcestest
