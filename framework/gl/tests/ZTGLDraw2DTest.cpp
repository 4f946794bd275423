// 2D drawing through the GL graphic context on a view of a real window, against a model of each combine
// and blend, and the GL state it leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/foundation/ZTColor.h"
#include "framework/gl/ZTGLCall.h"
#include "framework/gl/ZTGLContext.h"
#include "framework/raster/ZTVOffscreenRGBA.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "framework/raster/tests/SwapTestKit.h"
#include "testkit/GLFixture.h"

namespace {

using namespace Zantor;
namespace gl = Zantor::ZTGLCall;

// The view holds the 300 x 280 picture whole at the offset (7, 5) used below, where it ends at 307
// and 285.
constexpr int kWidth = 320, kHeight = 300;

// A snapshot of the GL stack depths and the culling flag. Taken before and after a draw, it
// differs if the draw pushed without popping or left culling changed.
struct Depths {
    GLint modelview, projection, texture, attributes, clientAttributes;
    bool culling;
    bool operator==(const Depths&) const = default;
};

Depths Now() {
    Depths d{};
    ::glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &d.modelview);
    ::glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &d.projection);
    ::glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &d.texture);
    ::glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &d.attributes);
    ::glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &d.clientAttributes);
    d.culling = ::glIsEnabled(GL_CULL_FACE);
    return d;
}

// The back buffer, top row first, RGBA.
std::vector<uint8_t> Frame() {
    // GL returns the bottom row first, so output row y comes from row kHeight - 1 - y: row 0 is
    // taken from row 299.
    std::vector<uint8_t> bottomUp(size_t(kWidth) * kHeight * 4), out(bottomUp.size());
    ::glPixelStorei(GL_PACK_ALIGNMENT, 1);
    ::glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    for (int y = 0; y < kHeight; ++y)
        std::copy_n(bottomUp.begin() + ptrdiff_t(kHeight - 1 - y) * kWidth * 4, kWidth * 4,
                    out.begin() + ptrdiff_t(y) * kWidth * 4);
    return out;
}

// Each test gets swap memory, a window and a valid view that is already clipped, in drawing mode
// and cleared. Swap memory is set up before any test makes an image.
class Draw2DTest : public gltest::GLWindowTest {
protected:
    void SetUp() override {
        gltest::GLWindowTest::SetUp();
        ASSERT_TRUE(Zantor::InitializeSwapMemory());
        swaptest::MakeBase("swap");
        ASSERT_TRUE(Zantor::SetUpSwapMemory(Zantor::GetSwapMemory(), int64_t(1) << 32,
                                            swaptest::Folders({"C:\\swap"}), 1 << 22, int64_t(1) << 30,
                                            swaptest::Guid(), 2, 1));
        const SGLPixelFormat format = GetDefaultGLPixelFormat();
        ZTOpenGLSharedResource::RegisterFactories(&format, &format);
        auto* w = Window(kWidth + 20, kHeight + 20);
        view_ = ViewContext(w, Board(w, RECT{0, 0, kWidth, kHeight}));
        ASSERT_TRUE(view_->IsValid());
        view_->SetClipRect(SRect{0, 0, kWidth, kHeight});
        view_->BeginDraw();
        GLint alphaBits = 0;
        ::glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
        // The model comparisons include the alpha channel, which needs a back buffer that stores
        // all eight bits of it.
        ASSERT_EQ(alphaBits, 8);
        Clear();
    }
    void TearDown() override {
        // The view goes while its window still exists, and swap memory is terminated last, after
        // the window's own teardown.
        view_.reset();
        gltest::GLWindowTest::TearDown();
        Zantor::TerminateSwapMemory();
    }
    static void Clear() {
        ::glClearColor(0.2f, 0.4f, 0.6f, 0.0f);
        ::glClear(GL_COLOR_BUFFER_BIT);
    }

    // An 8-bit colour image crossing the 256-pixel block edges; the block at (0, 256) holds no data.
    static std::shared_ptr<ZTVOffscreen> Picture() {
        auto image = imagetest::Make(33, 1, 300, 280);
        // Values at full 32-bit scale.
        constexpr uint32_t k = 0x01010101u;
        // Multiplying by k repeats a byte in all four positions: 200 * k is 0xC8C8C8C8, the same
        // fraction of full scale as 200 of 255.
        const uint32_t a1 = 200 * k, a2 = 90 * k;
        ZTVOffscreen::FillRect(image.get(), SRect{0, 0, 300, 200}, SVColorValue{250 * k, 10 * k, 100 * k}, &a1);
        // The two rectangles overlap in x 260 to 299 and y 150 to 199. Neither touches x below 256
        // with y from 256 on, which is what leaves that block without data.
        ZTVOffscreen::FillRect(image.get(), SRect{260, 150, 300, 280}, SVColorValue{5 * k, 200 * k, 60 * k}, &a2);
        return image;
    }

    // The tinted draw of the whole picture at (x, y) over the cleared frame.
    static std::vector<uint8_t> TintModel(const std::shared_ptr<ZTVOffscreen>& image, int x, int y,
                                          const uint8_t tint[3], int weight, int opacity) {
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(ReadOffscreenRGBA(image, pixels, false));
        std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 4);
        // The colour Clear sets, on a scale of 255. Its alpha is 0, so the alpha channel tells
        // drawn pixels from untouched ones.
        const double background[4] = {0.2 * 255, 0.4 * 255, 0.6 * 255, 0};
        for (int fy = 0; fy < kHeight; ++fy)
            for (int fx = 0; fx < kWidth; ++fx) {
                uint8_t* d = frame.data() + (size_t(fy) * kWidth + fx) * 4;
                for (int c = 0; c < 4; ++c) d[c] = uint8_t(std::lround(background[c]));
                const int ix = fx - x, iy = fy - y;
                // Outside the picture, or in a block that holds no data, the frame keeps the
                // background, including its alpha of 0.
                if (ix < 0 || iy < 0 || ix >= image->GetWidth() || iy >= image->GetHeight() ||
                    !image->IsBlockAllocatedAt(ix, iy))
                    continue;
                const uint8_t* p = pixels.data() + (size_t(iy) * image->GetWidth() + ix) * 4;
                // The picture's alpha is scaled by the opacity. An alpha of 200 at opacity 0xC0
                // gives 200 / 255 * 192 / 255, about 0.59.
                const double a = p[3] / 255.0 * (opacity / 255.0);
                for (int c = 0; c < 3; ++c) {
                    // The tint is mixed in before blending. Red 250 at weight 128 with a tint of 0
                    // becomes about 124.5, and over the background's 51 at that 0.59 it ends as
                    // 94.
                    const double colour = p[c] * (1 - weight / 255.0) + tint[c] * (weight / 255.0);
                    d[c] = uint8_t(std::lround(colour * a + background[c] * (1 - a)));
                }
                // Every pixel in a block with data ends opaque, even where the picture's own alpha
                // is 0 and the colour stays that of the background.
                d[3] = 255;
            }
        return frame;
    }

    // Counts the channel values off by more than the tolerance. All are counted, but only the
    // first four are reported, so a wholly wrong frame does not flood the log.
    static int Differences(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, int tolerance) {
        int wrong = 0;
        for (size_t i = 0; i < got.size(); ++i)
            if (std::abs(int(got[i]) - int(want[i])) > tolerance && ++wrong <= 4)
                ADD_FAILURE() << "pixel " << (i / 4) % kWidth << "," << (i / 4) / kWidth << " channel " << i % 4
                              << ": " << int(got[i]) << " instead of " << int(want[i]);
        return wrong;
    }

    std::shared_ptr<ZTOpenGLGraphicContext> view_;
};

TEST_F(Draw2DTest, TintedImagesFollowTheCombineAndBlendAtEveryWeight) {
    auto image = Picture();
    const uint8_t tint[3] = {0, 0, 255};
    for (int weight : {0, 128, 255}) {
        SCOPED_TRACE(weight);
        // Each draw blends with what is there, so the previous weight's result has to be wiped
        // first.
        Clear();
        const Depths before = Now();
        // Weight and opacity are passed as bytes repeated over 32 bits, while the model takes the
        // plain bytes. 0xC0C0C0C0 here is the 0xC0 given to TintModel.
        view_->DrawOffscreenTinted(7, 5, *image, 0, 0, 300, 280, 0, ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(255)),
                                   ZTChannel(uint32_t(weight) * 0x01010101u), ZTChannel(0xC0C0C0C0u));
        EXPECT_EQ(Now(), before);
        // One step of tolerance allows for the different rounding of GL and the model.
        EXPECT_EQ(Differences(Frame(), TintModel(image, 7, 5, tint, weight, 0xC0), 1), 0);
    }
}

TEST_F(Draw2DTest, TheOriginMovesImagesAndAnEmptyDestinationChangesNothing) {
    auto image = Picture();
    // The origin is added to the destination: (3, 4) + (4, 1) = (7, 5), where the model puts the
    // picture.
    view_->SetOrigin(SPoint{3, 4});
    view_->DrawOffscreen(4, 1, *image, 0, 0, 300, 280, ZTChannel(0xFFFFFFFFu), 0);
    const uint8_t none[3] = {0, 0, 0};
    EXPECT_EQ(Differences(Frame(), TintModel(image, 7, 5, none, 0, 255), 1), 0);
    Clear();
    const Depths before = Now();
    // With the origin still set, the picture would start at x = 333, past the view's right edge at
    // 320, so nothing is left to draw.
    view_->DrawOffscreen(kWidth + 10, 0, *image, 0, 0, 300, 280, ZTChannel(0xFFFFFFFFu), 0);
    EXPECT_EQ(Now(), before);
    // At x = 10000 the model's picture misses the frame, leaving the plain background. Nothing was
    // blended, so no tolerance is given.
    EXPECT_EQ(Differences(Frame(), TintModel(image, 10000, 0, none, 0, 255), 0), 0);
}

TEST_F(Draw2DTest, CopiesTakeEightBitColourImagesOnly) {
    auto image = Picture();
    // The last argument is 1 here and 0 in the blended draws. The half opacity would show in the
    // result if the copy used it.
    view_->DrawOffscreen(0, 0, *image, 0, 0, 300, 280, ZTChannel(0x80808080u), 1);
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(ReadOffscreenRGBA(image, pixels, false));
    const auto frame = Frame();
    // Copied colour, whatever the image's alpha or the opacity.
    for (auto [x, y] : {std::pair{0, 0}, {299, 199}, {270, 270}}) {
        const uint8_t* f = frame.data() + (size_t(y) * kWidth + x) * 4;
        const uint8_t* p = pixels.data() + (size_t(y) * 300 + x) * 4;
        // The samples lie in the first rectangle, in the overlap and in the second rectangle
        // beyond both 256-pixel edges. Alpha is left out of the comparison.
        EXPECT_EQ(std::vector<uint8_t>(f, f + 3), std::vector<uint8_t>(p, p + 3)) << x << "," << y;
    }
    Clear();
    auto deep = imagetest::Make(33, 2, 20, 20);
    const uint32_t alpha = 0xFFFFFFFFu;
    // Full red and fully opaque, so the image could not go unnoticed if it were drawn.
    ZTVOffscreen::FillRect(deep.get(), SRect{0, 0, 20, 20}, SVColorValue{0xFFFFFFFFu, 0, 0}, &alpha);
    view_->DrawOffscreen(0, 0, *deep, 0, 0, 20, 20, ZTChannel(0xFFFFFFFFu), 1);
    const uint8_t none[3] = {0, 0, 0};
    // Nothing drawn: the model of an image placed out of sight.
    EXPECT_EQ(Differences(Frame(), TintModel(image, 10000, 0, none, 0, 255), 0), 0);
}

TEST_F(Draw2DTest, MasksPaintTheirColourThroughTheAlphaTimesTheOpacity) {
    auto mask = imagetest::Make(1, 1, 40, 30);
    const uint32_t full = 0xFFFFFFFFu;
    // Drawn at (2, 3), this ink lands on x 12 to 31 and y 13 to 22, so (12, 13) is its first
    // pixel. (5, 5) is inside the mask but outside the ink.
    ZTVOffscreen::FillRect(mask.get(), SRect{10, 10, 30, 20}, SVColorValue{0, 0, 0}, &full);
    view_->DrawMask(2, 3, *mask, 0, 0, 40, 30, 0, ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(0)), ZTChannel(0x80808080u));
    const auto frame = Frame();
    auto at = [&](int x, int y) { return frame.data() + (size_t(y) * kWidth + x) * 4; };
    const double a = 0x80 / 255.0;
    // With a = 128 / 255, about 0.5, red is 128 + 51 * 0.498, about 153. The paint has no blue, so
    // the background's 153 drops to about 76.
    EXPECT_NEAR(at(12, 13)[0], 255 * a + 0.2 * 255 * (1 - a), 1.0);
    EXPECT_NEAR(at(12, 13)[2], 0.6 * 255 * (1 - a), 1.0);
    EXPECT_NEAR(at(5, 5)[0], 0.2 * 255, 1.0);  // outside the mask's ink
}

TEST_F(Draw2DTest, LinesAndRectanglesMatchMesaDrawingTheExpectedShapes) {
    const Depths before = Now();
    view_->DrawLine(10, 10, 20, 10, 3, ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(0)), ZTChannel(0xFFFFFFFFu));
    EXPECT_EQ(Now(), before);
    // Kept before the clear, because the reference line is drawn into the same back buffer.
    const auto drawn = Frame();
    Clear();
    // The same segment drawn straight: from (9, 9) to (19, 9) in pixels with y downwards.
    ::glMatrixMode(GL_PROJECTION);
    ::glPushMatrix();
    ::glLoadIdentity();
    // Bottom and top are given as kHeight and 0, which makes y grow downwards like the view's
    // coordinates.
    gl::gluOrtho2D(0, kWidth, kHeight, 0);
    ::glMatrixMode(GL_MODELVIEW);
    ::glPushMatrix();
    ::glLoadIdentity();
    ::glLineWidth(3);
    ::glColor4ub(255, 255, 0, 255);
    ::glBegin(GL_LINES);
    ::glVertex2i(9, 9);
    ::glVertex2i(19, 9);
    ::glEnd();
    ::glLineWidth(1);
    ::glPopMatrix();
    ::glMatrixMode(GL_PROJECTION);
    ::glPopMatrix();
    ::glMatrixMode(GL_MODELVIEW);
    // The same renderer draws both lines, so the frames must agree exactly.
    EXPECT_EQ(Differences(drawn, Frame(), 0), 0);

    Clear();
    ::glEnable(GL_CULL_FACE);
    // Taken with culling on, so the comparison after FillRect also shows that culling is on again.
    // The rectangle must appear in spite of it.
    const Depths culled = Now();
    view_->FillRect(5, 6, 25, 16, ZTRGBColor(uint8_t(0), uint8_t(255), uint8_t(0)), ZTChannel(0xFFFFFFFFu));
    EXPECT_EQ(Now(), culled);
    ::glDisable(GL_CULL_FACE);
    const auto frame = Frame();
    auto green = [&](int x, int y) { return frame[(size_t(y) * kWidth + x) * 4 + 1]; };
    // Left and top are included, right and bottom are not: (24, 15) is the last green pixel, while
    // x = 25 and y = 16 keep the background's green of 102.
    EXPECT_EQ(green(5, 6), 255);
    EXPECT_EQ(green(24, 15), 255);
    EXPECT_NE(green(25, 15), 255);
    EXPECT_NE(green(5, 16), 255);
}

} // namespace
