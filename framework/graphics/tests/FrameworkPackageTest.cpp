// The framework's package from the program folder: its module record and its pictures, decoded.
#include <gtest/gtest.h>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/ZTString.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/raster/ZTVOffscreen.h"

using namespace Zantor;

namespace {

int32_t English() { return 3; }
// Serves as both scale functions, so a length of 16 becomes 32.
int32_t Twice(int32_t n) { return 2 * n; }

// Installs the language callback and the resource services before the manager is created, and
// takes the manager down before the callbacks are cleared. The scale is reset after every test,
// although only one sets it, because it would otherwise carry over and double the sizes the next
// test reads.
class FrameworkPackageApp : public ::testing::Test {
protected:
    void SetUp() override {
        SetResourceLanguage(&English);
        InstallResourceServices();
        InstallResourceImageServices();
        ZTResourceManager::Create();
    }
    void TearDown() override {
        DestroyResourceManager();
        SetResourceScale(nullptr, nullptr);
        SetResourceLanguage(nullptr);
    }
};

// Icons, the small question icon and the title-bar glyphs.
const std::pair<uint32_t, int32_t> kPictures[] = {
    {0x20005, 32}, {0x20006, 32}, {0x20007, 32}, {0x20008, 16}, {0x20009, 32}, {0x2000A, 16}, {0x2000B, 16},
    {0x2000C, 16}, {0x2000D, 16}, {0x2000E, 16}, {0x2000F, 16}, {0x20010, 16}, {0x20011, 16}, {0x20012, 16}};

} // namespace

// One string takes all three texts in turn, so the last check also shows that an empty entry
// clears what was there before.
TEST_F(FrameworkPackageApp, ModuleRecord) {
    ZTModuleInfo info;
    GetResourceModuleInfo(info, GetFrameworkResource());
    ZTString s;
    info.GetText0(s);
    EXPECT_EQ(s.GetView(), std::u16string_view(u"Zantor"));
    info.GetText7(s);
    EXPECT_EQ(s.GetView(), std::u16string_view(u"1.0.0"));
    info.GetText11(s);
    EXPECT_EQ(s.GetLength(), 0);
}

TEST_F(FrameworkPackageApp, PicturesDecodeAtTheirSize) {
    auto package = GetFrameworkResource();
    for (auto [id, size] : kPictures) {
        ZTPiece piece;
        GetResourcePiece(piece, id, package);
        EXPECT_EQ(piece.GetWidth(), size) << std::hex << id;
        EXPECT_EQ(piece.GetHeight(), size) << std::hex << id;
        // Stops the test here if there is no image, since the next line reads through the pointer.
        ASSERT_TRUE(piece.GetImage());
        EXPECT_EQ(piece.GetImage()->GetChannelOrder(), 33);
    }
}

// The large form of a picture has the identifier of the normal one plus 0x100, so 0x20005 is
// paired with 0x20105. With both scales at two, a 32-pixel icon must come out 64 wide.
TEST_F(FrameworkPackageApp, AtTwiceTheScaleTheLargeFormsAreUsed) {
    SetResourceScale(&Twice, &Twice);
    auto package = GetFrameworkResource();
    for (auto [id, size] : kPictures) {
        ZTPiece piece;
        GetResourcePiece(piece, id, package);
        EXPECT_EQ(piece.GetWidth(), 2 * size) << std::hex << id;
        std::shared_ptr<ZTVOffscreen> large;
        GetResourceImage(large, id + 0x100, package);
        // Compares pointers, not pixels: the piece must hold the same image object that a direct
        // request for the large identifier returns.
        EXPECT_EQ(piece.GetImage(), large) << std::hex << id;
    }
}

// No scale is set here, so both forms are asked for by identifier and each must have its own
// natural width.
TEST_F(FrameworkPackageApp, CursorImagesArePresent) {
    auto package = GetFrameworkResource();
    for (uint32_t id : {0x10004u, 0x10009u, 0x1000Au, 0x1000Bu, 0x1000Cu, 0x10012u, 0x10013u, 0x10014u, 0x10015u,
                        0x10016u, 0x10017u, 0x10018u}) {
        std::shared_ptr<ZTVOffscreen> image, large;
        GetResourceImage(image, id, package);
        GetResourceImage(large, id + 0x100, package);
        EXPECT_EQ(image->GetWidth(), 32) << std::hex << id;
        EXPECT_EQ(large->GetWidth(), 64) << std::hex << id;
    }
}
