// Interleaved vertex buffers in the shared context, how the call layer binds them, and the registry that
// frees them all before the context goes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "framework/gl/ZT3DCOpenGLBufferRegistry.h"
#include "framework/gl/ZT3DCOpenGLVertexArrays.h"
#include "framework/gl/ZT3DCOpenGLVertexBuffer.h"
#include "framework/gl/ZTGLContext.h"
#include "testkit/GLFixture.h"

namespace {

using namespace Zantor;
namespace gl = Zantor::ZTGLCall;

// A buffer with chosen attributes, for the call layer alone.
class StubBuffer : public ZT3DIVertexBuffer {
public:
    // Bit n of the set answers for attribute n, so 0b1001 is a buffer with attributes 0 and 3 and
    // neither 1 nor 2.
    StubBuffer(std::bitset<4> attributes, uint32_t name) : m_attributes(attributes), m_name(name) {}
    bool IsValid() const override { return true; }
    bool HasAttribute(size_t n) const override { return m_attributes.test(n); }
    uint32_t GetName() const override { return m_name; }
    bool Upload(const ZT3DCOpenGLVertexArrays&) override { return false; }
    void Release() override {}

private:
    std::bitset<4> m_attributes;
    uint32_t m_name;
};

// Gives each test a window and a shared context made on it. The helpers open their own context
// scope, so a test can call them without holding one.
class VertexBufferTest : public gltest::GLWindowTest {
protected:
    void SetUp() override {
        gltest::GLWindowTest::SetUp();
        const SGLPixelFormat format = GetDefaultGLPixelFormat();
        ZTOpenGLSharedResource::CreateContextOnWindow(Window(), &format);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to upload
        // without a context.
        ASSERT_TRUE(ZTOpenGLSharedResource::HasValidContext());
    }

    // The buffer's first floats as GL holds them.
    static std::vector<float> Contents(uint32_t name, size_t floats) {
        ZTOpenGLSharedContextScope scope;
        // wglGetProcAddress answers for the current context, so the lookup has to come after the
        // scope is opened.
        auto getSubData = reinterpret_cast<PFNGLGETBUFFERSUBDATAPROC>(wglGetProcAddress("glGetBufferSubData"));
        // Filled with -1 so that a read which stores nothing shows up instead of passing for a
        // buffer of zeros.
        std::vector<float> out(floats, -1.0f);
        gl::glBindBuffer(GL_ARRAY_BUFFER, name);
        getSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(floats * sizeof(float)), out.data());
        gl::glBindBuffer(GL_ARRAY_BUFFER, 0);
        return out;
    }
    // Asks inside a context scope, for tests that hold none of their own at that point.
    static bool Valid(const ZT3DIVertexBuffer& buffer) {
        ZTOpenGLSharedContextScope scope;
        return buffer.IsValid();
    }
};

TEST_F(VertexBufferTest, TheStrideCountsTheFloatsOfEveryAttributeHeld) {
    const struct {
        unsigned bits;
        GLsizei stride;
    } cases[] = {{0b0000, 0}, {0b0001, 12}, {0b0101, 20}, {0b1001, 28}, {0b0011, 24}, {0b1111, 48}};
    // Attributes 0 and 1 take three floats, 2 takes two and 3 takes four. For 0b1001 that is 12 +
    // 16 = 28 bytes, and for 0b1111 it is 12 + 12 + 8 + 16 = 48. With no attribute the stride is
    // 0.
    for (const auto& c : cases)
        EXPECT_EQ(gl::GetInterleavedStride(StubBuffer(c.bits, 0)), c.stride) << c.bits;
}

TEST_F(VertexBufferTest, PositionsAndColoursAreInterleavedAndBoundAtTheirOffsets) {
    auto buffer = ZT3DCOpenGLBufferRegistry::Get().CreateVertexBuffer();
    // Before the first upload the buffer already reports attribute 0 and not 3. Index 4 is past
    // the last attribute and throws instead of answering false.
    EXPECT_TRUE(buffer->HasAttribute(0));
    EXPECT_FALSE(buffer->HasAttribute(3));
    EXPECT_THROW(buffer->HasAttribute(4), std::out_of_range);
    ZT3DCOpenGLVertexArrays arrays({1, 2, 3, 4, 5, 6});
    arrays.SetColors({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f});
    arrays.SetNormals({1, 1, 1});  // one entry for two vertices: refused
    ASSERT_TRUE(buffer->Upload(arrays));
    EXPECT_TRUE(Valid(*buffer));
    EXPECT_TRUE(buffer->HasAttribute(0));
    EXPECT_FALSE(buffer->HasAttribute(1));
    EXPECT_FALSE(buffer->HasAttribute(2));
    EXPECT_TRUE(buffer->HasAttribute(3));
    // Two vertices of seven floats each, three for position and four for colour: 2 * 7 * 4 = 56
    // bytes. The refused normals add nothing.
    EXPECT_EQ(buffer->GetAllocatedSize(), 56u);
    EXPECT_EQ(Contents(buffer->GetName(), 14),
              (std::vector<float>{1, 2, 3, 0.1f, 0.2f, 0.3f, 0.4f, 4, 5, 6, 0.5f, 0.6f, 0.7f, 0.8f}));

    ZTOpenGLSharedContextScope scope;
    // Both arrays are switched on beforehand, so the checks below show that binding this buffer
    // turns off the arrays it has no data for.
    gl::glEnableClientState(GL_NORMAL_ARRAY);
    gl::glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl::SetInterleavedVertexArrays(*buffer);
    GLint bound = 0, vertexStride = 0, colourStride = 0;
    gl::glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    gl::glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &vertexStride);
    gl::glGetIntegerv(GL_COLOR_ARRAY_STRIDE, &colourStride);
    EXPECT_EQ(GLuint(bound), buffer->GetName());
    EXPECT_EQ(vertexStride, 28);
    EXPECT_EQ(colourStride, 28);
    EXPECT_TRUE(gl::glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_TRUE(gl::glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_FALSE(gl::glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(gl::glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    void* vertexPointer = nullptr;
    void* colourPointer = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &vertexPointer);
    glGetPointerv(GL_COLOR_ARRAY_POINTER, &colourPointer);
    // With a buffer bound, GL reads these pointers as byte offsets into it. Positions start at 0
    // and colours follow the three position floats, at 12.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(vertexPointer), 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(colourPointer), 12u);
    gl::DisableVertexArrays();
}

TEST_F(VertexBufferTest, AnEmptyUploadChangesNothingAndASmallerOneRefillsTheFront) {
    auto buffer = ZT3DCOpenGLBufferRegistry::Get().CreateVertexBuffer();
    ZT3DCOpenGLVertexArrays first({1, 2, 3, 4, 5, 6});
    first.SetTexCoords({7, 8, 9, 10});
    ASSERT_TRUE(buffer->Upload(first));
    const uint32_t name = buffer->GetName();
    // Two vertices of 3 + 2 floats: 2 * 5 * 4 = 40 bytes.
    EXPECT_EQ(buffer->GetAllocatedSize(), 40u);
    const std::vector<float> stored{1, 2, 3, 7, 8, 4, 5, 6, 9, 10};
    EXPECT_EQ(Contents(name, 10), stored);

    // Arrays without vertices are refused, and the buffer keeps both its attributes and its stored
    // floats.
    EXPECT_FALSE(buffer->Upload(ZT3DCOpenGLVertexArrays()));
    EXPECT_TRUE(buffer->HasAttribute(2));
    EXPECT_EQ(Contents(name, 10), stored);

    ASSERT_TRUE(buffer->Upload(ZT3DCOpenGLVertexArrays({-1, -2, -3})));
    EXPECT_EQ(buffer->GetName(), name);
    // The three new floats fit into the existing 40 bytes, so the name and the allocation stay.
    EXPECT_EQ(buffer->GetAllocatedSize(), 40u);
    EXPECT_FALSE(buffer->HasAttribute(2));
    // Only the first 12 bytes are rewritten. The seven floats behind them are left from the first
    // upload and no longer belong to any attribute the buffer reports.
    EXPECT_EQ(Contents(name, 10), (std::vector<float>{-1, -2, -3, 7, 8, 4, 5, 6, 9, 10}));
}

TEST_F(VertexBufferTest, ReleaseAllFreesEveryHeldBufferAndALaterUploadMakesANewOne) {
    auto kept = ZT3DCOpenGLBufferRegistry::Get().CreateVertexBuffer();
    ASSERT_TRUE(kept->Upload(ZT3DCOpenGLVertexArrays({0, 0, 0})));
    {
        // This handle is gone by the closing brace, so ReleaseAll runs with one buffer still
        // referenced by the test and one not.
        auto dropped = ZT3DCOpenGLBufferRegistry::Get().CreateVertexBuffer();
        ASSERT_TRUE(dropped->Upload(ZT3DCOpenGLVertexArrays({1, 1, 1})));
    }
    // Saved now because GetName answers 0 after the release, and the check below needs the old
    // name to ask GL itself.
    const uint32_t before = kept->GetName();
    ZT3DCOpenGLBufferRegistry::Get().ReleaseAll();
    EXPECT_FALSE(Valid(*kept));
    EXPECT_EQ(kept->GetName(), 0u);
    EXPECT_EQ(kept->GetAllocatedSize(), 0u);
    {
        ZTOpenGLSharedContextScope scope;
        EXPECT_FALSE(gl::glIsBuffer(before));
    }
    ASSERT_TRUE(kept->Upload(ZT3DCOpenGLVertexArrays({2, 2, 2})));
    EXPECT_TRUE(Valid(*kept));
    EXPECT_EQ(Contents(kept->GetName(), 3), (std::vector<float>{2, 2, 2}));
}

} // namespace
