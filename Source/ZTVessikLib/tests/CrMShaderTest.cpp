// Material images: packed pixels with their alpha source, transparency, texture sizes, scaling through the
// library's codes, and textures found beside the record's file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/ZTVessikLib/CrMShader.h"
#include "Source/ZTVessikLib/CrState.h"
#include "Source/ZTVessikLib/CrStream.h"
#include "Source/ZTVessikLib/tests/VessikTestKit.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/gl/ZTGLCall.h"
#include "framework/gl/tests/GLTestContext.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/raster/tests/ImageTestKit.h"

using namespace Hevrin;
using namespace vessiktest;
using Zantor::ZTFileHandle;
using Zantor::ZTString;

namespace {

// Adds nothing to the image kit's fixture; it only gives the tests below a suite name of their
// own.
class CrMShaderImageTest : public imagetest::ImageTest {};

// Pixel (x, y): red x, green y, blue 7, alpha 100 + x.
void Paint(Zantor::ZTVOffscreen& image, int32_t width, int32_t height) {
    // The value list puts alpha first, then blue, green and red: pixel (1, 1) is written as 101,
    // 7, 1, 1 and must come out as RGBA 1, 1, 7, 101. Pixels outside width by height are not
    // touched.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            imagetest::WritePixel(image, x, y, {uint32_t(100 + x), 7, uint32_t(y), uint32_t(x), 0});
}

} // namespace

TEST_F(CrMShaderImageTest, PixelsComeAsRgbaBottomRowFirstWithAbsentBlocksZero) {
    // The image is 260 pixels wide, but only its first two columns are painted, so the columns
    // from 256 on never receive a pixel.
    auto image = imagetest::Make(33, 1, 260, 2);
    Paint(*image, 2, 2);
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(ImageToRGBA(image, nullptr, rgba, true));
    ASSERT_EQ(rgba.size(), size_t(260 * 2 * 4));
    // Row 1 comes first.
    EXPECT_EQ(std::vector<uint8_t>(rgba.begin() + 4, rgba.begin() + 8), (std::vector<uint8_t>{1, 1, 7, 101}));
    // With the bottom row first, row 0 is the second row of the output and starts at byte 1040.
    const size_t row0 = 260 * 4;
    EXPECT_EQ(std::vector<uint8_t>(rgba.begin() + row0, rgba.begin() + row0 + 4), (std::vector<uint8_t>{0, 0, 7, 100}));
    // Checks columns 256 to 259 of row 0, which are the last 16 of the 2080 bytes.
    for (size_t i = row0 + 256 * 4; i < rgba.size(); ++i) ASSERT_EQ(rgba[i], 0) << i;
    // With false as the last argument the top row leads, so the output now begins with pixel (0,
    // 0).
    ASSERT_TRUE(ImageToRGBA(image, nullptr, rgba, false));
    EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 4), (std::vector<uint8_t>{0, 0, 7, 100}));
}

TEST_F(CrMShaderImageTest, ASecondImageGivesTheAlphaAndMustBeTheSameSize) {
    auto image = imagetest::Make(33, 1, 3, 2);
    Paint(*image, 3, 2);
    auto alpha = imagetest::Make(33, 1, 3, 2);
    // These alphas run from 0 to 21 and cannot be mistaken for the image's own, which start at
    // 100.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) imagetest::WritePixel(*alpha, x, y, {uint32_t(10 * x + y), 1, 2, 3, 0});
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(ImageToRGBA(image, alpha, rgba, false));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            const size_t at = size_t(y * 3 + x) * 4;
            EXPECT_EQ(rgba[at], x);
            // Pixel (2, 1) must carry alpha 21 from the second image, while its red of 2 still
            // comes from the first.
            EXPECT_EQ(rgba[at + 3], 10 * x + y);
        }

    CrClearError();
    // The single byte shows that a refused call leaves the caller's vector as it was.
    std::vector<uint8_t> untouched{5};
    // The widths agree and only the heights differ, 2 against 3, which is enough for a refusal.
    EXPECT_FALSE(ImageToRGBA(image, imagetest::Make(33, 1, 3, 3), untouched, true));
    EXPECT_EQ(untouched, std::vector<uint8_t>{5});
    EXPECT_EQ(GetGlobalState()->status, kCrStatusFailed);
    EXPECT_EQ(GetGlobalState()->detail, kCrDetailCheckFailed);
    EXPECT_STREQ(GetCheckMessage(), "Source/ZTVessikLib/CrMShader 611");
    CrClearError();
}

TEST(CrMShaderImage, TransparencyAndTextureSizes) {
    // One alpha below 255 makes an image transparent, even 254, and an image without pixels counts
    // as opaque.
    const struct {
        std::vector<uint8_t> rgba;
        bool transparent;
    } alphaCases[] = {
        {{}, false}, {{1, 2, 3, 255, 4, 5, 6, 255}, false}, {{1, 2, 3, 255, 4, 5, 6, 254}, true}, {{0, 0, 0, 0}, true}};
    for (const auto& c : alphaCases) EXPECT_EQ(HasTransparentPixel(c.rgba), c.transparent) << c.rgba.size();

    // The fitted size is the next power of two that is not smaller, kept between 64 and the
    // maximum: 65 becomes 128, 600 becomes 1024, and 4096 is held at 1024. The flag is true only
    // where the size needs no change.
    const struct {
        int32_t size, max, fitted;
        bool fits;
    } sizeCases[] = {{1, 1024, 64, false},      {63, 1024, 64, false},       {64, 1024, 64, true},
                     {65, 1024, 128, false},    {512, 1024, 512, true},      {600, 1024, 1024, false},
                     {4096, 1024, 1024, false}, {1024, 1024, 1024, true}};
    for (const auto& c : sizeCases) {
        // Starts as the opposite of the expected value, so the call has to write the flag in both
        // outcomes.
        bool fits = !c.fits;
        EXPECT_EQ(FitTextureSize(c.size, c.max, &fits), c.fitted) << c.size;
        EXPECT_EQ(fits, c.fits) << c.size;
    }
}

TEST(CrMShaderImage, MaximumTextureSizeComesFromTheContextOr512) {
    // Has to run before the context below is made, since that context stays current until the test
    // ends.
    EXPECT_EQ(GetMaxTextureSize(), 512) << "no current context";
    gltest::PbufferContext context;
    ASSERT_TRUE(context.Ok());
    GLint reported = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &reported);
    ASSERT_GE(reported, 64);
    // The 512 returned earlier must not have been kept: the same function now has to give the
    // context's value.
    EXPECT_EQ(GetMaxTextureSize(), reported);
}

TEST(CrMShaderImage, ScalingThroughTheLibraryCodesEqualsTheGlEnums) {
    // gluScaleImage takes its pixel store settings from the current context, so one must exist
    // before either scaling call.
    gltest::PbufferContext context;
    ASSERT_TRUE(context.Ok());
    struct Case {
        int32_t format;
        GLenum glFormat;
        int32_t channels;
        int32_t type;
        GLenum glType;
        int32_t bytes;
    };
    // Each row pairs the library's codes with the GL enums they stand for. The last row passes
    // GL_RGB itself as the format, which must come through unchanged.
    const Case cases[] = {{1, GL_RED, 1, 0, GL_UNSIGNED_BYTE, 1},  {5, GL_RGB, 3, 0, GL_UNSIGNED_BYTE, 1},
                          {6, GL_RGBA, 4, 3, GL_UNSIGNED_SHORT, 2}, {8, GL_BGRA, 4, 0, GL_UNSIGNED_BYTE, 1},
                          {9, GL_LUMINANCE, 1, 7, GL_FLOAT, 4},     {10, GL_LUMINANCE_ALPHA, 2, 4, GL_SHORT, 2},
                          {GL_RGB, GL_RGB, 3, 6, GL_INT, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatCodeToGL(c.format), c.glFormat);
        EXPECT_EQ(TypeCodeToGL(c.type), c.glType);
        const int32_t inW = 7, inH = 5, outW = 4, outH = 9;
        std::vector<uint8_t> in(size_t(inW * inH * c.channels * c.bytes) + 64);
        // The factor 37 is odd, so the bytes run through all 256 values before the pattern
        // repeats.
        for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 37 + 11);
        // Arbitrary bytes read as floats could be NaN or huge, so the float case gets values from
        // 0 to 12/13 instead.
        if (c.glType == GL_FLOAT) {
            auto* f = reinterpret_cast<float*>(in.data());
            for (int32_t i = 0; i < inW * inH * c.channels; ++i) f[i] = float(i % 13) / 13.0f;
        }
        // Both outputs start with the same fill and have 64 bytes to spare, so comparing them
        // whole also finds a write past the image. For the GL_RGBA case that is 4 * 9 * 4 * 2 =
        // 288 bytes of pixels in a buffer of 352.
        std::vector<uint8_t> ours(size_t(outW * outH * c.channels * c.bytes) + 64, 0xAB), theirs(ours);
        EXPECT_EQ(ScaleImage(c.format, inW, inH, c.type, in.data(), outW, outH, ours.data()), 0);
        EXPECT_EQ(gluScaleImage(c.glFormat, inW, inH, c.glType, in.data(), outW, outH, c.glType, theirs.data()), 0);
        EXPECT_EQ(ours, theirs);
    }
}

TEST_F(CrMShaderImageTest, ATexturePathIsReadBesideTheRecordFile) {
    auto image = imagetest::Make(33, 1, 4, 3);
    Paint(*image, 4, 3);
    ::mkdir((testkit::CurrentPrefix() + "/mat").c_str(), 0700);
    // The picture goes into the same directory as the record, while the record stores only the
    // bare name. Reading therefore has to resolve the name against the record's path.
    ASSERT_TRUE(Zantor::WriteImageFile(FrameworkPath(HostFile("mat/skin.png")), image, 33, 1, 72.0, true));

    for (const char* path : {"skin.png", "missing.png"}) {
        SCOPED_TRACE(path);
        MShader material;
        material.texturePath = ZTString(path);
        const std::string host = HostFile("mat/material.bin");
        // Both rounds use the same record name, so the file of the first round is removed before
        // the second creates it.
        std::remove(host.c_str());
        {
            ZTFileHandle file(FrameworkPath(host), ZTFileHandle::kCreateNew, ZTFileHandle::kWrite, 0);
            CrBufWriter writer(&file);
            material.Write(writer);
            writer.Flush();
        }
        ZTFileHandle file(FrameworkPath(host), ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0);
        CrBufReader reader(file);
        MShader back;
        // Reading succeeds for the missing picture too: the path is kept and only the texture
        // stays empty.
        ASSERT_TRUE(back.Read(reader));
        EXPECT_TRUE(ZTString::IsEqual(back.texturePath, material.texturePath));
        if (std::string(path) == "missing.png") {
            EXPECT_TRUE(back.texture.empty());
            continue;
        }
        ASSERT_EQ(back.textureWidth, 4);
        ASSERT_EQ(back.textureHeight, 3);
        std::vector<uint8_t> expected;
        // The texture is expected with its bottom row first, as the true argument asks.
        ASSERT_TRUE(ImageToRGBA(image, nullptr, expected, true));
        EXPECT_EQ(back.texture, expected);
        // Paint gave alphas of 100 to 103, all below 255.
        EXPECT_TRUE(back.IsTransparent());
    }
}
