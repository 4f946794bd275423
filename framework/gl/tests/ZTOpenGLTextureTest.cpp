// Textures of images: the driver's size limits, power-of-two fall-back with edge repetition, mipmaps, image
// files and bytes against an independent decoder, and the texture matrix.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTString.h"
#include "framework/gl/ZTOpenGLTexture.h"
#include "framework/gl/tests/GLTestContext.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "testkit/ChildProcess.h"
#include "testkit/PythonOracle.h"
#include "win32compat/testing/TestSettings.h"

namespace {

using namespace Zantor;
namespace gl = Zantor::ZTGLCall;

// Level 0 (or another) of a texture as RGBA bytes, rows from the bottom up.
std::vector<uint8_t> TexelsOf(uint32_t name, int level = 0) {
    // The size comes from the driver, not from the caller, so the size checks in the tests measure
    // what was really allocated. A level that was never made reports 0 x 0 and gives an empty
    // vector.
    gl::glBindTexture(GL_TEXTURE_2D, name);
    GLint w = 0, h = 0;
    ::glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    ::glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    std::vector<uint8_t> texels(size_t(w) * h * 4);
    ::glPixelStorei(GL_PACK_ALIGNMENT, 1);
    ::glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Ends with nothing bound instead of the earlier binding, so a test that needs a bound texture
    // has to bind it again after this call.
    gl::glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
}

// An image whose pixel (x, y) is red x, green y, blue x ^ y, alpha 255 - x.
std::vector<uint8_t> Pattern(int width, int height) {
    std::vector<uint8_t> p(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* q = p.data() + (size_t(y) * width + x) * 4;
            // The casts wrap modulo 256: pixel (299, 0) becomes red 43, green 0, blue 43, alpha
            // 212. Neighbours in a row differ in red and neighbours in a column differ in green,
            // so an upload shifted by one pixel is noticed.
            q[0] = uint8_t(x), q[1] = uint8_t(y), q[2] = uint8_t(x ^ y), q[3] = uint8_t(255 - x);
        }
    return p;
}

// Packs a pixel as 0xRRGGBBAA, so four channels compare at once and print legibly in hexadecimal;
// opaque red is 0xFF0000FF. The width is the row length of the buffer, which for a padded texture
// is 512 and not the image's 300. Nothing checks the bounds here.
uint32_t At(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    const uint8_t* q = rgba.data() + (size_t(y) * width + x) * 4;
    return uint32_t(q[0]) << 24 | uint32_t(q[1]) << 16 | uint32_t(q[2]) << 8 | q[3];
}

// In a driver without non-power-of-two textures: the texture a 300 x 200 upload makes and its edges.
QV_CHILD_MAIN(TexturePowerOfTwo) {
    // Without a context the child ends with code 2 before sending a line, while the parent expects
    // both a line and code 0.
    gltest::PbufferContext context;
    if (!context.Ok()) return 2;
    const auto pixels = Pattern(300, 200);
    // Mesa refuses the exact size here.
    GLuint probe = 0;
    ::glGenTextures(1, &probe);
    ::glBindTexture(GL_TEXTURE_2D, probe);
    ::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 300, 200, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Reading the error also clears it, so the probe's failure is not still pending when the real
    // upload runs.
    const GLenum refused = ::glGetError();
    ::glDeleteTextures(1, &probe);
    ZTOpenGLTexture texture;
    const int32_t made = texture.Upload(300, 200, 300, GL_RGBA, pixels.data(), false);
    const SRect t = texture.GetTextureRect(), i = texture.GetImageRect();
    const SRectD uv = texture.GetTexCoordRect();
    const auto texels = TexelsOf(texture.GetName());
    // The smallest powers of two that hold 300 x 200 are 512 x 256. The size is compared first
    // because the loops below index with a row length of 512; with any other size they read
    // nothing.
    bool edges = texels.size() == size_t(512) * 256 * 4;
    // Column 300 is the first one past the image and must repeat column 299, so that linear
    // filtering at the edge blends in no foreign colour. Column 299 itself is compared too, to
    // show that the image was not moved.
    for (int y = 0; edges && y < 200; ++y)
        edges = At(texels, 512, 300, y) == At(pixels, 300, 299, y) && At(texels, 512, 299, y) == At(pixels, 300, 299, y);
    for (int x = 0; edges && x < 300; ++x) edges = At(texels, 512, x, 200) == At(pixels, 300, x, 199);
    // The texel diagonally past the corner belongs to neither loop above, yet filtering at the
    // corner reads it.
    edges = edges && At(texels, 512, 300, 200) == At(pixels, 300, 299, 199);
    std::ostringstream line;
    // The stream prints six significant digits: 300 / 512 = 0.5859375 is sent as 0.585938, and 200
    // / 256 as 0.78125.
    line << refused << " " << made << " " << t.right << "x" << t.bottom << " " << i.right << "x" << i.bottom << " "
         << uv.left << " " << uv.top << " " << uv.right << " " << uv.bottom << " " << edges;
    testkit::ChildSend(line.str());
    return 0;
}

TEST(OpenGLTextureTest, ARefusedSizeGetsAPowerOfTwoTextureWithItsEdgesRepeated) {
    // Has to be in place before the child starts, because the driver settles its extensions when
    // it comes up in that process. The tests in this process keep a driver with the extension.
    w32c::testsettings::ScopedSetting npot("MESA_EXTENSION_OVERRIDE", "-GL_ARB_texture_non_power_of_two");
    testkit::ChildProcess child("TexturePowerOfTwo");
    std::string line;
    ASSERT_TRUE(child.Receive(line));
    EXPECT_EQ(child.Wait(), 0);
    // In order: the probe's error, the upload's result, the texture's size, the image's size, the
    // four texture coordinates and the outcome of the edge comparison.
    EXPECT_EQ(line, std::to_string(GL_INVALID_VALUE) + " 1 512x256 300x200 0 0 0.585938 0.78125 1");
}

// Without a current context nothing is built and nothing claims to be: with mipmaps or without.
TEST(OpenGLTextureTest, WithoutAContextNoUploadSucceeds) {
    // A context left current by another test would let the uploads succeed, so its absence is
    // asserted first.
    ASSERT_EQ(wglGetCurrentContext(), nullptr);
    const std::vector<uint8_t> pixels(4 * 4 * 4, 0x80);
    for (const bool mipmaps : {false, true}) {
        SCOPED_TRACE(mipmaps);
        ZTOpenGLTexture texture;
        EXPECT_EQ(texture.Upload(4, 4, 4, GL_RGBA, pixels.data(), mipmaps), 0);
        EXPECT_EQ(texture.GetName(), 0u);
    }
}

class TextureTest : public imagetest::ImageTest {
protected:
    void SetUp() override {
        imagetest::ImageTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test makes GL calls
        // without a context. The context itself is a member, created with the fixture before
        // SetUp.
        ASSERT_TRUE(context_.Ok());
    }
    gltest::PbufferContext context_;
};

TEST_F(TextureTest, AllocationKeepsAnEqualTextureAndStopsAtTheDriversMaximum) {
    ZTOpenGLTexture texture;
    ASSERT_EQ(texture.Allocate(3, 4, 30, 20, GL_RGBA), 1);
    const uint32_t name = texture.GetName();
    // The same request again must keep the GL name, which shows that no new texture was made.
    EXPECT_EQ(texture.Allocate(3, 4, 30, 20, GL_RGBA), 1);
    EXPECT_EQ(texture.GetName(), name);
    // The first two arguments are an offset that counts towards the edge: 3 + 30 = 33.
    EXPECT_EQ(texture.GetTextureRect().right, 33);
    GLint bound = -1;
    ::glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // Allocation must not leave its texture bound, or later GL calls would work on it unnoticed.
    EXPECT_EQ(bound, 0);
    ASSERT_EQ(texture.Allocate(0, 0, 16, 16, GL_DEPTH_COMPONENT), 1);
    EXPECT_NE(texture.GetName(), 0u);
    GLint maximum = 0;
    ::glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximum);
    EXPECT_EQ(texture.Allocate(0, 0, maximum, 1, GL_RGBA), 1);
    // One texel over the limit fails, and the texture of the call before is given up with it:
    // name, image size and format are all back to zero.
    EXPECT_EQ(texture.Allocate(0, 0, maximum + 1, 1, GL_RGBA), 0);
    EXPECT_EQ(texture.GetName(), 0u);
    EXPECT_EQ(texture.GetImageRect().right, 0);
    EXPECT_EQ(texture.GetFormat(), 0u);
}

TEST_F(TextureTest, MipmapsAverageTheLevelAbove) {
    ZTOpenGLTexture texture;
    // Without pixels there is nothing to average, so the call reports 0.
    EXPECT_EQ(texture.BuildMipmaps(4, 4, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, nullptr), 0);
    const auto pixels = Pattern(8, 4);
    ASSERT_EQ(texture.Upload(8, 4, 8, GL_RGBA, pixels.data(), true), 1);
    EXPECT_EQ(texture.IsMipmapped(), 1);
    EXPECT_EQ(texture.GetImageRect().right, 8);
    const auto level0 = TexelsOf(texture.GetName(), 0);
    const auto level1 = TexelsOf(texture.GetName(), 1);
    ASSERT_EQ(level0.size(), size_t(8 * 4 * 4));
    ASSERT_EQ(level1.size(), size_t(4 * 2 * 4));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                // Each texel of level 1 covers a 2 x 2 square of level 0. Red at (0, 0) averages
                // 0, 1, 0, 1 to 0.5, so the tolerance of 1 accepts rounding either way.
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) sum += level0[(size_t(2 * y + dy) * 8 + 2 * x + dx) * 4 + c];
                EXPECT_NEAR(level1[(size_t(y) * 4 + x) * 4 + c], sum / 4.0, 1.0) << x << "," << y << " " << c;
            }
}

// A window of a wider source, uploaded with mipmaps, takes its rows at the source's row length (a window
// of a power-of-two size, which the mipmap builder keeps as it is).
TEST_F(TextureTest, MipmapsOfAWindowKeepTheSourcesRowLength) {
    const auto source = Pattern(7, 5);
    ZTOpenGLTexture texture;
    // The third argument is the source's row length. Taking the window's width of 4 instead would
    // start the second row at source pixel 4, not 7.
    ASSERT_EQ(texture.Upload(4, 4, 7, GL_RGBA, source.data(), true), 1);
    const auto level0 = TexelsOf(texture.GetName(), 0);
    ASSERT_EQ(level0.size(), size_t(4 * 4 * 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(At(level0, 4, x, y), At(source, 7, x, y)) << x << "," << y;
}

TEST_F(TextureTest, SixteenBitImagesAreConvertedAndTheirRowsFlipped) {
    auto image = imagetest::Make(33, 2, 3, 2);
    // The first value is alpha; the colours follow it.
    imagetest::WritePixel(*image, 0, 0, {0xFFFF, 0x0000, 0x0000, 0xFFFF, 0});  // top-left red (blue, green, red)
    imagetest::WritePixel(*image, 2, 1, {0x8080, 0xFFFF, 0x0000, 0x0000, 0});  // bottom-right blue, half alpha
    ZTOpenGLTexture texture;
    EXPECT_EQ(texture.UploadImage(nullptr, false), 0);
    ASSERT_EQ(texture.UploadImage(image, false), 1);
    ASSERT_TRUE(texture.GetSourceImage());
    // The texture keeps a converted copy with one byte per channel, so the object handed in is not
    // the one it reports.
    EXPECT_NE(texture.GetSourceImage(), image);
    EXPECT_EQ(texture.GetSourceImage()->GetChannelDepth(), 1);
    const auto texels = TexelsOf(texture.GetName());
    EXPECT_EQ(At(texels, 3, 0, 1), 0xFF0000FFu);  // the image's top row is the texture's last
    // The lower image row is texture row 0, and alpha 0x8080 narrows to 0x80.
    EXPECT_EQ(At(texels, 3, 2, 0), 0x0000FF80u);
}

TEST_F(TextureTest, FilesAndBytesShowWhatAnIndependentDecoderReads) {
    const std::string folder = testkit::CurrentPrefix();
    const char* const script = R"(
import sys
from PIL import Image
for line in sys.stdin:
    path = line.strip()
    w, h = 37, 23
    im = Image.new('RGBA', (w, h))
    im.putdata([(x * 7 % 256, y * 11 % 256, (x * y) % 256, 255 - x) for y in range(h) for x in range(w)])
    if path.endswith('.jpg'):
        im.convert('RGB').save(path, quality=90)
    else:
        im.save(path)
    print(Image.open(path).convert('RGBA').tobytes().hex())
)";
    const std::vector<std::string> paths = {folder + "/t.png", folder + "/t.jpg"};
    const auto decoded = testkit::RunPython(script, paths);
    // One line per path is expected; fewer would make the loop below index past the end.
    ASSERT_EQ(decoded.size(), paths.size());
    for (size_t k = 0; k < paths.size(); ++k) {
        SCOPED_TRACE(paths[k]);
        std::vector<uint8_t> expected;
        // Two hexadecimal digits make one byte. For the JPEG these are the decoded pixels and not
        // the generated ones, since its compression loses detail.
        for (size_t i = 0; i + 1 < decoded[k].size(); i += 2) expected.push_back(uint8_t(std::stoi(decoded[k].substr(i, 2), nullptr, 16)));
        ASSERT_EQ(expected.size(), size_t(37 * 23 * 4));
        // Top row first there, bottom row first in the texture.
        auto check = [&](const ZTOpenGLTexture& texture) {
            const auto texels = TexelsOf(texture.GetName());
            ASSERT_EQ(texels.size(), expected.size());
            // Counts every differing pixel but reports just the first three, so a picture that is
            // wrong throughout does not flood the log.
            int wrong = 0;
            for (int y = 0; y < 23; ++y)
                for (int x = 0; x < 37; ++x)
                    if (At(texels, 37, x, 22 - y) != At(expected, 37, x, y) && ++wrong <= 3)
                        ADD_FAILURE() << x << "," << y << std::hex << ": " << At(texels, 37, x, 22 - y) << " instead of "
                                      << At(expected, 37, x, y);
            EXPECT_EQ(wrong, 0);
        };
        ZTOpenGLTexture fromFile;
        ASSERT_EQ(fromFile.LoadImageFile(ZTString(paths[k].c_str()), false), 1);
        check(fromFile);
        // The same file goes in again as bytes from memory. No path comes with them, so the format
        // is named by the extension passed along.
        std::ifstream in(paths[k], std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto stream = std::make_shared<ZTDataStream>();
        stream->Write(bytes.data(), int32_t(bytes.size()));
        ZTImportStream import(stream);
        ZTOpenGLTexture fromBytes;
        ASSERT_EQ(fromBytes.LoadImageData(import, 0, int32_t(bytes.size()), ZTString(k == 0 ? "png" : "jpg"), false), 1);
        check(fromBytes);
    }
    ZTOpenGLTexture missing;
    EXPECT_EQ(missing.LoadImageFile(ZTString((folder + "/absent.png").c_str()), false), 0);
    EXPECT_EQ(missing.GetName(), 0u);
}

TEST_F(TextureTest, TheTextureMatrixScalesToTheImagePartOnlyWhenThereIsATexture) {
    ZTOpenGLTexture texture;
    ::glMatrixMode(GL_PROJECTION);
    texture.ApplyTextureMatrix(true);
    GLint mode = 0;
    ::glGetIntegerv(GL_MATRIX_MODE, &mode);
    // The call must give back the matrix mode it found, here with no texture and further down with
    // one.
    EXPECT_EQ(mode, GL_PROJECTION);
    GLdouble m[16];
    ::glMatrixMode(GL_TEXTURE);
    ::glLoadMatrixd(std::vector<GLdouble>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}.data());
    ::glMatrixMode(GL_PROJECTION);
    texture.ApplyTextureMatrix(true);  // no texture: untouched
    ::glMatrixMode(GL_TEXTURE);
    ::glGetDoublev(GL_TEXTURE_MATRIX, m);
    // The scale of 2 loaded above serves as a marker: it survives as long as there is no texture.
    EXPECT_EQ(m[0], 2.0);
    ::glMatrixMode(GL_PROJECTION);
    ASSERT_EQ(texture.Allocate(0, 0, 30, 20, GL_RGBA), 1);
    texture.ApplyTextureMatrix(true);
    ::glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    ::glGetDoublev(GL_TEXTURE_MATRIX, m);
    // llvmpipe takes any size, so the image fills the texture.
    EXPECT_EQ(m[0], 1.0);
    // Elements 0 and 5 are the x and y scales. Reading 1 where 2 was loaded shows that the matrix
    // is replaced and not multiplied.
    EXPECT_EQ(m[5], 1.0);
    EXPECT_EQ(texture.GetTexCoordRect().right, 1.0);
}

} // namespace
