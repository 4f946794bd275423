// Index buffers, textures, the buffer manager and the registry in the shared context, the vertex
// interleaving and the image-to-pixel conversion against numpy.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/gl/ZT3DCOpenGLBufferManager.h"
#include "framework/gl/ZT3DCOpenGLBufferRegistry.h"
#include "framework/gl/ZT3DCOpenGLIndexBuffer.h"
#include "framework/gl/ZT3DCOpenGLTextureBuffer.h"
#include "framework/gl/ZT3DCOpenGLVertexArrays.h"
#include "framework/gl/ZT3DCOpenGLVertexBuffer.h"
#include "framework/gl/ZTGLContext.h"
#include "framework/gl/tests/GLProbe.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "framework/raster/tests/SwapTestKit.h"
#include "testkit/GLFixture.h"
#include "testkit/ImagePlanes.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;
namespace gl = Zantor::ZTGLCall;

// Pixel rectangles of the block-crossing picture: (left, top, right, bottom, r, g, b, a), top-down rows.
// The block at (0, 256) is never touched and so holds no data.
const int kFills[][8] = {{0, 0, 300, 256, 250, 10, 100, 200}, {256, 256, 300, 280, 5, 200, 60, 90},
                         {150, 100, 262, 256, 1, 2, 3, 4}};
// Both sizes pass 256, so the picture spans blocks in both directions, with only narrow strips of
// 44 columns and 24 rows beyond the edges.
constexpr int kPictureWidth = 300, kPictureHeight = 280;

// Stores the bytes as given (colour stored blue, green, red).
void Paint(ZTVOffscreen& image, const int f[8]) {
    // The right and bottom of the rectangle are exclusive. A failed ASSERT leaves only this
    // function; the caller carries on with whatever was painted.
    ZTVOffscreenAccessor a(&image);
    ASSERT_TRUE(a.Lock(1, SRect{f[0], f[1], f[2], f[3]}));
    for (int y = f[1]; y < f[3]; ++y)
        for (int x = f[0]; x < f[2]; ++x) {
            ASSERT_TRUE(a.PixelAddress(x, y));
            uint8_t* c = a.ColorAddress();
            c[0] = uint8_t(f[6]), c[1] = uint8_t(f[5]), c[2] = uint8_t(f[4]);
            *a.AlphaAddress() = uint8_t(f[7]);
        }
}

// The fills go in table order and later ones win. The third overwrites part of the first and runs
// from column 150 to 261, across the block edge at 256. What no fill covers is expected to read as
// four zero bytes.
std::shared_ptr<ZTVOffscreen> Picture() {
    auto image = imagetest::Make(33, 1, kPictureWidth, kPictureHeight);
    for (const auto& f : kFills) Paint(*image, f);
    return image;
}

// Three vertices with every attribute: 3 + 3 + 2 + 4 floats, or 48 bytes, for each. The normals
// are deliberately not of unit length, so a normalising step on the way to the buffer would show
// up as different bytes.
ZT3DCOpenGLVertexArrays AllAttributes() {
    ZT3DCOpenGLVertexArrays arrays({0, 1, 2, 3, 4, 5, 6, 7, 8});
    arrays.SetNormals({0.5f, 0.25f, 1, -1, -2, -3, 9, 8, 7});
    arrays.SetTexCoords({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f});
    arrays.SetColors({1, 0, 0, 1, 0, 1, 0, 0.5f, 0, 0, 1, 0.25f});
    return arrays;
}

// Nine digits let numpy parse the very same float32 back, which the byte-for-byte comparison
// depends on. An empty list gives an empty string, and the script leaves such an attribute out.
std::string Floats(const std::vector<float>& v) {
    std::ostringstream s;
    s.precision(9);
    for (float f : v) s << ' ' << f;
    return s.str();
}

struct NumpyAnswers {
    std::vector<uint8_t> interleaved;
    testkit::Plane picture;  // h x w x 4: word w * row + x, rows from the bottom
};

// The static makes Python run once per process, on first use; later callers get the same answers
// without another run.
const NumpyAnswers& Numpy() {
    static const NumpyAnswers answers = [] {
        const ZT3DCOpenGLVertexArrays a = AllAttributes();
        std::ostringstream picture;
        picture << "picture " << kPictureWidth << ' ' << kPictureHeight;
        for (const auto& f : kFills)
            for (int v : f) picture << ' ' << v;
        // One line per command, and the script prints one line for each, which is why exactly two
        // answers are expected below. The picture's own bytes come back as a saved plane, its
        // printed line being just "ok".
        const std::vector<std::string> lines = {
            "interleave" + Floats(a.GetPositions()) + " |" + Floats(a.GetNormals()) + " |" + Floats(a.GetTexCoords()) +
                " |" + Floats(a.GetColors()),
            picture.str()};
        // For the interleaving, each attribute becomes an array with one row per vertex and the
        // arrays are joined side by side as little-endian float32. The picture gets the same fills
        // in the same order over zeros, and its rows are reversed on saving so that the bottom one
        // comes first.
        const std::string script =
            "import sys\n"
            "for line in sys.stdin:\n"
            "    cmd, rest = line.split(None, 1)\n"
            "    if cmd == 'interleave':\n"
            "        parts = [np.array([float(v) for v in p.split()], dtype=np.float32) for p in rest.split('|')]\n"
            "        n = len(parts[0]) // 3\n"
            "        cols = [p.reshape(n, -1) for p in parts if len(p)]\n"
            "        print(np.concatenate(cols, axis=1).astype('<f4').tobytes().hex())\n"
            "    else:\n"
            "        t = [int(v) for v in rest.split()]\n"
            "        w, h = t[0], t[1]\n"
            "        img = np.zeros((h, w, 4), dtype=np.uint8)\n"
            "        for at in range(2, len(t), 8):\n"
            "            l, tp, r, b = t[at:at + 4]\n"
            "            img[tp:b, l:r] = t[at + 4:at + 8]\n"
            "        save_plane('picture', img[::-1])\n"
            "        print('ok')\n";
        NumpyAnswers n;
        const auto out = testkit::RunPythonWithPlanes(script, lines);
        if (out.size() == 2) n.interleaved = testkit::FromHex(out[0]);
        else ADD_FAILURE() << "numpy answered " << out.size() << " lines";
        n.picture = testkit::ReadPlane("picture");
        return n;
    }();
    return answers;
}

// Gives each test a window, swap memory for the images and, unless a subclass declines, a shared
// context on that window. The static helpers read GL objects back, entering the shared context for
// the length of the call.
class BufferTest : public gltest::GLWindowTest {
protected:
    void SetUp() override {
        gltest::GLWindowTest::SetUp();
        // Swap memory is set up before any test body runs, because the pictures are made there.
        ASSERT_TRUE(Zantor::InitializeSwapMemory());
        swaptest::MakeBase("swap");
        ASSERT_TRUE(Zantor::SetUpSwapMemory(Zantor::GetSwapMemory(), int64_t(1) << 32,
                                            swaptest::Folders({"C:\\swap"}), 1 << 22, int64_t(1) << 30,
                                            swaptest::Guid(), 2, 1));
        // The virtual call works because SetUp runs on the finished object; from the base
        // constructor the override would not be reached.
        if (StartsWithContext()) MakeContext();
    }
    virtual bool StartsWithContext() const { return true; }
    void MakeContext() {
        const SGLPixelFormat format = GetDefaultGLPixelFormat();
        ZTOpenGLSharedResource::CreateContextOnWindow(Window(), &format);
        ASSERT_TRUE(ZTOpenGLSharedResource::HasValidContext());
    }
    void TearDown() override {
        // The window fixture is torn down first and swap memory last. Buffers and images held in a
        // test body are already gone by then, while manager_ lives on until the fixture itself is
        // destroyed.
        gltest::GLWindowTest::TearDown();
        Zantor::TerminateSwapMemory();
    }

    static std::vector<uint8_t> Bytes(GLenum target, uint32_t name, size_t count) {
        ZTOpenGLSharedContextScope scope;
        // The 0xEE fill marks bytes that GL did not write. A read beyond the buffer's size is a GL
        // error that leaves the output alone, so it shows as 0xEE instead of passing for zeros.
        std::vector<uint8_t> out(count, 0xEE);
        gl::glBindBuffer(target, name);
        glprobe::GetBufferSubData(target, 0, GLsizeiptr(count), out.data());
        gl::glBindBuffer(target, 0);
        return out;
    }
    template <class T>
    static bool Valid(const T& object) {
        ZTOpenGLSharedContextScope scope;
        return object.IsValid();
    }
    // The texture's level-0 pixels, bottom row first, and its filters.
    static std::vector<uint8_t> TexturePixels(uint32_t name, int w, int h, GLint& minFilter, GLint& wrapT) {
        ZTOpenGLSharedContextScope scope;
        // The sizes must be those of the texture itself: glGetTexImage writes the whole level
        // whatever the vector holds, so smaller numbers would overrun it.
        std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
        gl::glBindTexture(GL_TEXTURE_2D, name);
        ::glPixelStorei(GL_PACK_ALIGNMENT, 1);
        ::glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
        gl::glBindTexture(GL_TEXTURE_2D, 0);
        return out;
    }

    ZT3DCOpenGLBufferManager manager_;
};

class NoContextBufferTest : public BufferTest {
protected:
    bool StartsWithContext() const override { return false; }
};

// Without a current context every GL call does nothing: no upload claims success or records a size, the
// manager hands out nothing, and a context made later gets whole buffers from the same objects.
TEST_F(NoContextBufferTest, UploadsWithoutAContextFailAndALaterContextFillsTheSameObjects) {
    // Both conditions matter: no shared context, and none left current on this thread in which the
    // uploads below could succeed after all.
    ASSERT_FALSE(ZTOpenGLSharedResource::HasValidContext());
    ASSERT_EQ(wglGetCurrentContext(), nullptr);
    const ZT3DCOpenGLVertexArrays positions({0, 1, 2, 3, 4, 5, 6, 7, 8});
    // These come from the registry because the manager returns null when an upload fails, and the
    // test has to keep the objects until a context exists.
    auto index = ZT3DCOpenGLBufferRegistry::Get().CreateIndexBuffer();
    auto vertex = ZT3DCOpenGLBufferRegistry::Get().CreateVertexBuffer();
    EXPECT_FALSE(index->Upload({7, 8, 9}));
    EXPECT_EQ(index->GetAllocatedSize(), 0u);
    EXPECT_FALSE(vertex->Upload(positions));
    EXPECT_EQ(vertex->GetAllocatedSize(), 0u);
    EXPECT_FALSE(manager_.CreateIndexBuffer({7, 8, 9}));
    EXPECT_FALSE(manager_.CreateVertexBuffer(positions));
    ZT3DCOpenGLTextureImage image;
    image.SetSize(2, 2);
    image.Pixels() = {1, 2, 3, 4};
    EXPECT_FALSE(manager_.CreateTexture(image));
    EXPECT_FALSE(manager_.CreateTextureFromImage(Picture()));

    // From here the same two objects are filled. Three indices take 12 bytes and nine position
    // floats 36, so the sizes also show that the failed attempts left nothing counted.
    MakeContext();
    ASSERT_TRUE(index->Upload({7, 8, 9}));
    EXPECT_EQ(index->GetAllocatedSize(), 12u);
    EXPECT_TRUE(Valid(*index));
    EXPECT_EQ(Bytes(GL_ELEMENT_ARRAY_BUFFER, index->GetName(), 12),
              (std::vector<uint8_t>{7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0}));
    ASSERT_TRUE(vertex->Upload(positions));
    EXPECT_EQ(vertex->GetAllocatedSize(), 36u);
    std::vector<uint8_t> floats(36);
    // With positions as the only attribute, interleaving changes nothing, and the buffer must
    // equal the raw floats.
    std::memcpy(floats.data(), positions.GetPositions().data(), 36);
    EXPECT_EQ(Bytes(GL_ARRAY_BUFFER, vertex->GetName(), 36), floats);
    EXPECT_TRUE(manager_.CreateTexture(image));
}

TEST_F(BufferTest, EveryAttributeIsInterleavedAsNumpyDoes) {
    auto buffer = manager_.CreateVertexBuffer(AllAttributes());
    ASSERT_TRUE(buffer);
    for (size_t a = 0; a < 4; ++a) EXPECT_TRUE(buffer->HasAttribute(a)) << a;
    // 12 floats of 4 bytes for each vertex, so the three vertices fill 144 bytes.
    EXPECT_EQ(gl::GetInterleavedStride(*buffer), 48);
    const auto& expected = Numpy().interleaved;
    ASSERT_EQ(expected.size(), 3u * 48u);
    EXPECT_EQ(Bytes(GL_ARRAY_BUFFER, buffer->GetName(), expected.size()), expected);
    try {
        // The valid attribute indices are 0 to 3. The first one past them must throw, and the
        // exact message is compared as well as the exception type.
        buffer->HasAttribute(4);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid bitset<N> position");
    }
    EXPECT_FALSE(manager_.CreateVertexBuffer(ZT3DCOpenGLVertexArrays()));
}

TEST_F(BufferTest, IndexBuffersGrowOnlyAndRefuseNoIndices) {
    EXPECT_FALSE(manager_.CreateIndexBuffer({}));
    // The cast reaches Upload and GetAllocatedSize on the concrete class. The last index has all
    // 32 bits set, so storing indices in fewer bits would be noticed.
    auto buffer = std::dynamic_pointer_cast<ZT3DCOpenGLIndexBuffer>(manager_.CreateIndexBuffer({7, 8, 9, 0xFFFFFFFFu}));
    ASSERT_TRUE(buffer);
    EXPECT_TRUE(Valid(*buffer));
    EXPECT_EQ(buffer->GetAllocatedSize(), 16u);
    const std::vector<uint8_t> first = {7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Bytes(GL_ELEMENT_ARRAY_BUFFER, buffer->GetName(), 16), first);
    const uint32_t name = buffer->GetName();
    // An empty list is refused before it can disturb the buffer: the bytes must be the same as
    // before.
    EXPECT_FALSE(buffer->Upload({}));
    EXPECT_EQ(Bytes(GL_ELEMENT_ARRAY_BUFFER, name, 16), first);
    // A shorter list reuses the storage. Its 4 bytes replace the front, 0x01020304 being stored as
    // 4, 3, 2, 1, while the 12 bytes behind them and the allocated size of 16 stay.
    ASSERT_TRUE(buffer->Upload({0x01020304u}));
    EXPECT_EQ(buffer->GetName(), name);
    EXPECT_EQ(buffer->GetAllocatedSize(), 16u);
    EXPECT_EQ(Bytes(GL_ELEMENT_ARRAY_BUFFER, name, 16),
              (std::vector<uint8_t>{4, 3, 2, 1, 8, 0, 0, 0, 9, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Five indices need 20 bytes, more than the 16 held, so this upload has to enlarge the
    // storage.
    ASSERT_TRUE(buffer->Upload({1, 2, 3, 4, 5}));
    EXPECT_EQ(buffer->GetAllocatedSize(), 20u);
}

TEST_F(BufferTest, TexturesWithAndWithoutMipmapsAndEmptyOnesRefused) {
    ZT3DCOpenGLTextureImage empty;
    empty.SetSize(0, 4);
    // Taken from the registry so that the name can be checked after the refusal; a null pointer
    // from the manager could not show that no GL texture was left behind.
    auto refused = ZT3DCOpenGLBufferRegistry::Get().CreateTextureBuffer();
    EXPECT_FALSE(refused->Upload(empty));
    EXPECT_EQ(refused->GetName(), 0u);
    EXPECT_FALSE(manager_.CreateTexture(empty));
    EXPECT_FALSE(manager_.CreateTextureFromImage(nullptr));
    // A list shorter than the record's size (empty included) is not read past: the rest is transparent.
    for (const std::vector<uint32_t>& list : {std::vector<uint32_t>{}, std::vector<uint32_t>{0xFFFFFFFFu}}) {
        ZT3DCOpenGLTextureImage shortList;
        shortList.SetSize(2, 2);
        shortList.Pixels() = list;
        auto sized = manager_.CreateTexture(shortList);
        ASSERT_TRUE(sized);
        GLint minFilter = 0, wrapT = 0;
        std::vector<uint8_t> expected(16, 0);
        // One given word fills the first 4 of the 16 bytes, the bottom-left pixel; the other 12
        // must be zero.
        if (!list.empty()) std::fill_n(expected.begin(), 4, 0xFF);
        EXPECT_EQ(TexturePixels(sized->GetName(), 2, 2, minFilter, wrapT), expected);
    }

    // Mipmaps are built at powers of two: a record of another size would be scaled.
    ZT3DCOpenGLTextureImage image;
    image.SetSize(4, 2);
    image.SetWrapMode(1, 1);
    // The eight words are all different, from 0x10203040 to 0x81018200 without overflow, so a
    // swapped row, column or channel changes the result.
    for (uint32_t i = 0; i < 8; ++i) image.Pixels().push_back(0x10203040u * (i + 1));
    auto texture = manager_.CreateTexture(image);
    ASSERT_TRUE(texture);
    EXPECT_TRUE(Valid(*texture));
    GLint minFilter = 0, wrapT = 0;
    std::vector<uint8_t> expected(32);
    std::memcpy(expected.data(), image.Pixels().data(), 32);
    EXPECT_EQ(TexturePixels(texture->GetName(), 4, 2, minFilter, wrapT), expected);
    // The minification filter shows that a record got mipmaps. Wrap mode 1, set on the second axis
    // only, appears as clamping in T.
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(wrapT, GL_CLAMP_TO_EDGE);

    auto fromImage = manager_.CreateTextureFromImage(Picture());
    ASSERT_TRUE(fromImage);
    const auto& picture = Numpy().picture;
    const auto got = TexturePixels(fromImage->GetName(), kPictureWidth, kPictureHeight, minFilter, wrapT);
    ASSERT_EQ(got.size(), picture.bytes.size());
    size_t differing = 0, first = got.size();
    // The whole image is compared before one message is given, with the number of differing bytes
    // and the place of the first, instead of a failure per byte.
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != picture.bytes[i]) ++differing, first = std::min(first, i);
    EXPECT_EQ(differing, 0u) << "first at pixel " << first / 4 << " channel " << first % 4;
    // A texture made straight from an image has no mipmap filter, keeps its size of 300 x 280 and
    // repeats by default.
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(wrapT, GL_REPEAT);
}

TEST_F(BufferTest, ImagesConvertBottomRowFirstAcrossBlockEdges) {
    std::vector<uint32_t> words;
    ASSERT_TRUE(ConvertImageToRGBA(Picture(), words));
    const auto& picture = Numpy().picture;
    ASSERT_EQ(words.size() * 4, picture.bytes.size());
    for (size_t i = 0; i < words.size(); ++i) {
        uint8_t w[4];
        std::memcpy(w, &words[i], 4);
        // Stops at the first wrong pixel. The index is 300 * row + x, so word 301 is reported as
        // pixel 1 of row 1 from the bottom.
        if (std::memcmp(w, &picture.bytes[i * 4], 4) == 0) continue;
        ADD_FAILURE() << "pixel " << i % kPictureWidth << ", row " << i / kPictureWidth << " from the bottom: "
                      << int(w[0]) << ' ' << int(w[1]) << ' ' << int(w[2]) << ' ' << int(w[3]) << " for "
                      << int(picture.bytes[i * 4]) << ' ' << int(picture.bytes[i * 4 + 1]) << ' '
                      << int(picture.bytes[i * 4 + 2]) << ' ' << int(picture.bytes[i * 4 + 3]);
        break;
    }
    const ZT3DCOpenGLTextureImage record(Picture());
    EXPECT_EQ(record.GetWidth(), kPictureWidth);
    EXPECT_EQ(record.GetHeight(), kPictureHeight);
    EXPECT_EQ(record.Pixels(), words);

    // 2 x 2, the top-left pixel opaque blue: the first word of the top row.
    auto small = imagetest::Make(33, 1, 2, 2);
    // The fill order is left, top, right, bottom, red, green, blue, alpha. The clear black goes
    // first over all four pixels, then opaque blue over the top-left one.
    const int black[8] = {0, 0, 2, 2, 0, 0, 0, 0}, blue[8] = {0, 0, 1, 1, 0, 0, 255, 255};
    Paint(*small, black);
    Paint(*small, blue);
    std::vector<uint32_t> four;
    ASSERT_TRUE(ConvertImageToRGBA(small, four));
    ASSERT_EQ(four.size(), 4u);
    // Words 0 and 1 are the bottom row and 2 and 3 the top row, so the top-left pixel is word 2.
    // Its bytes in memory must read red, green, blue, alpha.
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&four[2]);
    EXPECT_EQ((std::vector<uint8_t>(b, b + 4)), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(four[0], 0u);

    // The 5 shows that the output is left alone, both when the conversion fails and when an empty
    // image converts successfully with nothing to write.
    std::vector<uint32_t> untouched{5};
    EXPECT_FALSE(ConvertImageToRGBA(nullptr, untouched));
    EXPECT_FALSE(ConvertImageToRGBA(imagetest::Make(17, 1, 2, 2), untouched));
    EXPECT_TRUE(ConvertImageToRGBA(imagetest::Make(33, 1, 0, 0), untouched));
    EXPECT_EQ(untouched, std::vector<uint32_t>{5});
    EXPECT_EQ(ZT3DCOpenGLTextureImage(nullptr).GetWidth(), 0);
}

TEST_F(BufferTest, ReleaseAllLeavesHeldObjectsInvalidAndReusable) {
    auto vertices = manager_.CreateVertexBuffer(ZT3DCOpenGLVertexArrays({1, 2, 3}));
    auto indices = manager_.CreateIndexBuffer({0});
    ZT3DCOpenGLTextureImage image;
    image.SetSize(1, 1);
    image.Pixels() = {0xFFFFFFFFu};
    auto texture = manager_.CreateTexture(image);
    ASSERT_TRUE(vertices && indices && texture);
    // The shared pointers stay valid C++ objects; only their GL names go, and each must report 0
    // afterwards. A new upload then gives the same object a name again.
    ZT3DCOpenGLBufferRegistry::Get().ReleaseAll();
    EXPECT_FALSE(Valid(*vertices));
    EXPECT_FALSE(Valid(*indices));
    EXPECT_FALSE(Valid(*texture));
    EXPECT_EQ(vertices->GetName(), 0u);
    EXPECT_EQ(indices->GetName(), 0u);
    EXPECT_EQ(texture->GetName(), 0u);
    ASSERT_TRUE(indices->Upload({3, 4}));
    ASSERT_TRUE(texture->Upload(image));
    EXPECT_TRUE(Valid(*indices));
    EXPECT_TRUE(Valid(*texture));
    EXPECT_EQ(Bytes(GL_ELEMENT_ARRAY_BUFFER, indices->GetName(), 8), (std::vector<uint8_t>{3, 0, 0, 0, 4, 0, 0, 0}));
}

TEST_F(BufferTest, ADroppedObjectReleasesItsName) {
    ZT3DCOpenGLTextureImage image;
    image.SetSize(1, 1);
    image.Pixels() = {0xFFFFFFFFu};
    struct Kind {
        const char* what;
        // Writes the GL name out and returns the only holder. A shared_ptr<void> still runs the
        // deleter of the real type, so the three kinds can share one loop.
        std::function<std::shared_ptr<void>(uint32_t&)> make;
        GLboolean (*alive)(GLuint);
    };
    const Kind kinds[] = {
        {"texture",
         [&](uint32_t& name) {
             auto t = manager_.CreateTexture(image);
             // A failed creation gives name 0, which the loop reports with the kind's label before
             // going further.
             name = t ? t->GetName() : 0;
             return std::shared_ptr<void>(t);
         },
         [](GLuint n) { return gl::glIsTexture(n); }},
        {"vertex buffer",
         [&](uint32_t& name) {
             auto v = manager_.CreateVertexBuffer(ZT3DCOpenGLVertexArrays({1, 2, 3}));
             name = v ? v->GetName() : 0;
             return std::shared_ptr<void>(v);
         },
         [](GLuint n) { return gl::glIsBuffer(n); }},
        {"index buffer",
         [&](uint32_t& name) {
             auto i = manager_.CreateIndexBuffer({0, 1, 2});
             name = i ? i->GetName() : 0;
             return std::shared_ptr<void>(i);
         },
         [](GLuint n) { return gl::glIsBuffer(n); }},
    };
    for (const Kind& kind : kinds) {
        uint32_t name = 0;
        auto held = kind.make(name);
        ASSERT_NE(name, 0u) << kind.what;
        // Asks GL about the number and not the object, since the object is gone by the second
        // call. The shared context must be current for the answer to mean anything.
        auto alive = [&] {
            ZTOpenGLSharedContextScope scope;
            return kind.alive(name) != GL_FALSE;
        };
        EXPECT_TRUE(alive()) << kind.what;
        // Drops the last reference. The name must be deleted at once, which also proves that
        // neither the manager nor the registry keeps the object alive.
        held.reset();
        EXPECT_FALSE(alive()) << kind.what << " " << name << " outlives its last holder";
    }
}

} // namespace
