/*
 * Builds a small resource package in a temporary folder and checks how images and pictures are
 * read back from it. A picture names a base image and a list of variants of other widths, and the
 * current screen scale decides which one serves and whether it is stretched. The fixture writes
 * the package, installs the language, scale and image hooks, and opens the package anew for each
 * test. The images are solid colours, so one pixel tells which source a piece came from. A last
 * test reads colour fields straight from a record, without a package.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/tests/ResourceFixture.h"
#include "framework/foundation/ZTColor.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/tests/PngTestImages.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/foundation/tests/ExceptionTestKit.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using exceptiontest::CodeOf;
using fixture::Bytes;

namespace {

// The scale hooks are plain function pointers and can carry no state, so the ratio lives here.
// Piece() sets both before each request, and g_den must not be zero because Scale divides by it.
int32_t g_num = 1, g_den = 1;
// A length scaled by num/den, rounded as the screen scale does: trunc(F n + 1/2).
int32_t Scale(int32_t n) { return int32_t((2 * int64_t(g_num) * n + g_den) / (2 * int64_t(g_den))); }
int32_t English() { return 3; }

// Ids of the image items, each named after its colour and width. The pictures use ids from 0x10010
// on, so the two ranges do not meet.
enum : uint32_t { kRed = 0x10001, kGreen24 = 0x10002, kBlue32 = 0x10003, kYellow20 = 0x10004, kBadTag = 0x10005,
                  kBadPng = 0x10006 };

Bytes Variant(uint32_t image, int32_t width) {
    using namespace fixture;
    return Record("", {Empty(), UInt32(image), Rect(0, 0, width, width)});
}

// The count is written apart from the list, so a test can make the two disagree, as with -1 beside
// one real variant. A different section name gives a record that is whole but of the wrong kind.
Bytes Picture(uint32_t base, fixture::Field baseRect, int32_t count, const std::vector<Bytes>& variants,
              const char* section = "ZTPiece") {
    using namespace fixture;
    return Record(section, {Empty(), UInt32(base), baseRect, Int32(count), Nested(List(variants))});
}

fixture::Package Pictures() {
    using namespace fixture;
    Package p;
    p.Add(kRed, 6, ImageItem(pngtest::Solid(16, 16, 255, 0, 0)));
    p.Add(kGreen24, 6, ImageItem(pngtest::Solid(24, 24, 0, 255, 0)));
    p.Add(kBlue32, 6, ImageItem(pngtest::Solid(32, 32, 0, 0, 255)));
    p.Add(kYellow20, 6, ImageItem(pngtest::Solid(20, 20, 255, 255, 0)));
    // The item is a valid 1 x 1 image except for its first byte, so a failure can come from
    // nothing but the tag.
    Bytes badTag = ImageItem(pngtest::Solid(1, 1, 0, 0, 0));
    badTag[0] = 'j';
    p.Add(kBadTag, 6, badTag);
    // Here the tag stays valid and the data starts like a PNG, so the failure has to come from
    // decoding.
    p.Add(kBadPng, 6, ImageItem({0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6}));
    // Variants stored out of order: the reader sorts them by width.
    p.Add(0x10010, 7, Picture(kRed, Rect(0, 0, 16, 16), 2, {Variant(kBlue32, 32), Variant(kGreen24, 24)}));
    p.Add(0x10011, 7, Picture(kRed, Rect(0, 0, 16, 16), 2, {Variant(kGreen24, 24), Variant(kYellow20, 20)}));
    // Entries 0 to 7 claim widths 17 to 24 and entries 8 to 11 claim 32. The exact match for a
    // doubled 16 therefore sits past the eighth place.
    std::vector<Bytes> twelve;
    for (int i = 0; i < 8; ++i) twelve.push_back(Variant(kGreen24, 17 + i));
    for (int i = 0; i < 4; ++i) twelve.push_back(Variant(kBlue32, 32));
    p.Add(0x10012, 7, Picture(kRed, Rect(0, 0, 16, 16), 12, twelve));
    p.Add(0x10013, 7, Picture(kRed, Rect(0, 0, 16, 16), -1, {Variant(kGreen24, 24)}));
    p.Add(0x10014, 7, Picture(kRed, Rect(0, 0, 16, 16), 0, {Variant(kGreen24, 24)}, "ZTView"));
    p.Add(0x10015, 7, Picture(kRed, Rect(8, 8, 40, 40), 0, {}));  // leaves its 16 x 16 image
    // No item 0x10099 is added to the package, so this picture's base cannot be found.
    p.Add(0x10016, 7, Picture(0x10099, Rect(0, 0, 16, 16), 0, {}));
    return p;
}

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Reads the piece's first pixel out of the block that holds it. Blocks are 256 pixels a side, so
// the low eight bits of a coordinate give the place inside the block. Colour bytes lie blue,
// green, red, hence the reversed indexes. The values are copied before the block is released, and
// each GetBlockData needs its ReleaseBlockData.
Rgb TopLeft(const ZTPiece& piece) {
    ZTVOffscreen& image = *piece.GetImage();
    const SRect r = piece.GetRect();
    const int32_t index = image.BlockIndexAt(r.left, r.top);
    ZTVOffscreenBlock::Hold held;
    const uint8_t* block = image.GetBlockData(index, false, nullptr, held);
    const ZTVBlockDataLayout& l = image.GetLayout();
    const uint8_t* c = block + l.OffsetImageBlockBytes + (r.top & 0xFF) * l.OffsetImageRowBytes +
                       (r.left & 0xFF) * l.OffsetImagePixelBytes;
    Rgb rgb{c[2], c[1], c[0]};
    image.ReleaseBlockData(index, false, held);
    return rgb;
}

class ResourcePictures : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string root = testkit::CurrentPrefix() + "/res";
        mkdir(root.c_str(), 0755);
        mkdir((root + "/english").c_str(), 0755);
        fixture::WriteFile(root + "/english/PICS", Pictures().Build());
        SetResourceLanguage(&English);
        SetResourceScale(&Scale, &Scale);
        InstallResourceImageServices();
        manager_ = std::make_unique<ZTResourceManager>(ZTString(std::u16string_view(w32c::ToWindowsPath(root))));
        package_ = manager_->OpenPackage(ZTString("PICS"));
    }
    // The hooks are global, so they are cleared here; otherwise a later test would still see this
    // fixture's language, scale and image services.
    void TearDown() override {
        SetResourceScale(nullptr, nullptr);
        SetResourceLanguage(nullptr);
        SetResourceImageServices(SResourceImageServices{});
    }
    ZTPiece Piece(uint32_t id, int32_t num, int32_t den) {
        g_num = num;
        g_den = den;
        ZTPiece piece;
        GetResourcePiece(piece, id, package_);
        return piece;
    }
    std::shared_ptr<ZTVOffscreen> Image(uint32_t id) {
        std::shared_ptr<ZTVOffscreen> image;
        GetResourceImage(image, id, package_);
        return image;
    }

    // Members are destroyed in reverse order, so package_ lets go of the resource before manager_
    // is destroyed.
    std::unique_ptr<ZTResourceManager> manager_;
    std::shared_ptr<ZTResource> package_;
};

} // namespace

TEST_F(ResourcePictures, ImagesAreDecodedOnceAndShared) {
    auto a = Image(kRed);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetWidth(), 16);
    // Comparing shared pointers compares addresses, so this holds only if the second request
    // returns the same object and not an equal copy.
    EXPECT_EQ(a, Image(kRed));
    EXPECT_EQ(CodeOf([&] { Image(kBadTag); }), 1);
    EXPECT_EQ(CodeOf([&] { Image(kBadPng); }), 1);
    EXPECT_EQ(CodeOf([&] { Image(0x10077); }), 2);
}

TEST_F(ResourcePictures, AtScaleOneTheBaseIsUsedDespiteVariants) {
    const ZTPiece piece = Piece(0x10010, 1, 1);
    EXPECT_EQ(piece.GetImage(), Image(kRed));
    EXPECT_EQ(piece.GetRect(), (SRect{0, 0, 16, 16}));
}

TEST_F(ResourcePictures, AVariantOfExactlyTheScaledSizeIsUsedUnchanged) {
    // Scale gives (2 * 3 * 16 + 2) / 4 = 98 / 4 = 24, which is the width of a stored variant, so
    // no new image is needed.
    const ZTPiece piece = Piece(0x10010, 3, 2);  // 16 -> 24
    EXPECT_EQ(piece.GetImage(), Image(kGreen24));
    EXPECT_EQ(piece.GetRect(), (SRect{0, 0, 24, 24}));
}

TEST_F(ResourcePictures, TheNarrowestVariantNotNarrowerIsStretchedDown) {
    const ZTPiece piece = Piece(0x10010, 5, 4);  // 16 -> 20
    EXPECT_EQ(piece.GetWidth(), 20);
    EXPECT_EQ(piece.GetHeight(), 20);
    EXPECT_EQ(piece.GetRect(), (SRect{0, 0, 20, 20}));
    // Both variants, 24 and 32, are wide enough for 20. Green shows that the 24 was the source,
    // and the differing pointer shows that it was stretched into a new image.
    EXPECT_NE(piece.GetImage(), Image(kGreen24));
    EXPECT_EQ(TopLeft(piece), (Rgb{0, 255, 0}));
}

TEST_F(ResourcePictures, TheWidestVariantIsStretchedUpWhenNoneReaches) {
    const ZTPiece piece = Piece(0x10011, 2, 1);  // 16 -> 32; variants 20 and 24
    EXPECT_EQ(piece.GetWidth(), 32);
    EXPECT_EQ(TopLeft(piece), (Rgb{0, 255, 0}));
    EXPECT_EQ(piece.GetImage()->GetChannelOrder(), Image(kGreen24)->GetChannelOrder());
}

TEST_F(ResourcePictures, AtMostEightVariantsAndNoneForACountBelowOne) {
    // Only the first eight (17 to 24 wide) are kept, so the exact 32-wide ones are never seen.
    const ZTPiece eight = Piece(0x10012, 2, 1);
    EXPECT_NE(eight.GetImage(), Image(kBlue32));
    EXPECT_EQ(TopLeft(eight), (Rgb{0, 255, 0}));
    // The one variant is exactly 24 wide and would match, but the count of -1 hides it. Red proves
    // that the base was stretched to 24 instead.
    const ZTPiece none = Piece(0x10013, 3, 2);
    EXPECT_EQ(none.GetWidth(), 24);
    EXPECT_EQ(TopLeft(none), (Rgb{255, 0, 0}));
}

TEST_F(ResourcePictures, PicturesAreBuiltOnceForTheFirstScale) {
    const ZTPiece first = Piece(0x10011, 3, 2);
    // At 2/1 a fresh picture would be 32 wide. Width 24 and the same image show that the piece
    // built at 3/2 is handed out again.
    const ZTPiece later = Piece(0x10011, 2, 1);
    EXPECT_EQ(later.GetImage(), first.GetImage());
    EXPECT_EQ(later.GetWidth(), 24);
}

TEST_F(ResourcePictures, FailuresOfPictures) {
    EXPECT_EQ(CodeOf([&] { Piece(0x10014, 1, 1); }), 2);  // wrong section: skipped
    EXPECT_EQ(CodeOf([&] { Piece(0x10020, 1, 1); }), 2);  // no such entry
    EXPECT_EQ(CodeOf([&] { Piece(0x10016, 1, 1); }), 2);  // its image is missing
    // A rectangle outside its image cannot be scaled; every request tries again.
    EXPECT_EQ(CodeOf([&] { Piece(0x10015, 3, 2); }), 2);
    EXPECT_EQ(CodeOf([&] { Piece(0x10015, 3, 2); }), 2);
    // Unscaled, the piece takes the rectangle cut to its image.
    EXPECT_EQ(Piece(0x10015, 1, 1).GetWidth(), 8);
    // A request without a package must fail and leave the caller's piece as it was, still zero
    // wide.
    ZTPiece untouched;
    EXPECT_EQ(CodeOf([&] { GetResourcePiece(untouched, 0x10010, nullptr); }), 2);
    EXPECT_EQ(untouched.GetWidth(), 0);
}

TEST(ResourceRecordColor, ColourFieldsAndTheirDefault) {
    using namespace fixture;
    // Field 1 is a colour with three 32-bit channels and field 2 is an integer. Reading field 2 as
    // a colour must give black, not an error.
    const Bytes record = Record("c", {Empty(), Color(0xFFFFFFFFu, 0x80808080u, 0x01010101u), Int32(3)});
    auto stream = std::make_shared<ZTDataStream>();
    stream->Write(record.data(), int32_t(record.size()));
    ZTImportStream in(stream);
    ZTImportResourceStream r(in);
    const ZTRGBColor c = r.ReadColor(1);
    EXPECT_EQ(c.GetRed8(), 255u);
    EXPECT_EQ(c.GetGreen(), 0x80808080u);
    EXPECT_EQ(c.GetBlue8(), 1u);
    const ZTRGBColor black = r.ReadColor(2);
    EXPECT_EQ(black.GetRed(), 0u);
    EXPECT_EQ(black.GetGreen(), 0u);
    EXPECT_EQ(black.GetBlue(), 0u);
}
