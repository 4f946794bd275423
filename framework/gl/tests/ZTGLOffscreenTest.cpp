// Offscreen GL contexts in each of their three ways, read back into tiled images and compared with a model
// of what was drawn.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <new>
#include <string>
#include <vector>

#include "framework/gl/ZTGLCall.h"
#include "framework/gl/ZTGLOffscreen.h"
#include "framework/gl/tests/GLTestContext.h"
#include "framework/raster/ZTVOffscreenRGBA.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "testkit/ChildProcess.h"
#include "testkit/ResidentMemory.h"
#include "win32compat/kernel/SanitizerBuild.h"
#include "win32compat/testing/TestSettings.h"

namespace {

using namespace Zantor;
namespace gl = Zantor::ZTGLCall;

// Paints a list of coloured boxes into an offscreen context, reads the pixels back and compares
// them with the same boxes painted into plain memory. Scene supplies the boxes, Draw sends them to
// GL, and Mismatches rebuilds the expected picture and counts the differences. The fixture takes a
// record through create, initialise, begin, draw, read, end, release and free, in that order.
// Cases that hide extensions or limit address space run in a child process, which reports one line
// of text that the parent compares whole.
struct Box {
    int x, y, w, h;  // GL pixels, rows counted upwards
    uint8_t rgba[4];
};

// Distinct colours and alphas; the bottom and top rows differ, and one box crosses the 256-pixel block edges.
std::vector<Box> Scene(int width, int height) {
    // Order matters: later boxes cover earlier ones, in GL and in the model alike. On a small
    // target some boxes fall outside: at 40 x 30 the one at x 250 is clipped away entirely.
    return {{0, 0, width, height, {10, 20, 30, 40}},
            {0, 0, width, 1, {250, 0, 0, 200}},
            {0, height - 1, width, 1, {0, 240, 0, 100}},
            {250, 100, 20, 300, {0, 0, 230, 255}},
            {5, 5, 3, 2, {1, 2, 3, 4}},
            {width - 7, height - 9, 4, 6, {128, 64, 32, 16}}};
}

// Uses scissored clears instead of geometry, so no rasterisation rule or blending can shift an
// edge or change a colour. A clear is bounded by the scissor box, not by the viewport.
void Draw(const std::vector<Box>& boxes, int width, int height) {
    ::glViewport(0, 0, width, height);
    ::glEnable(GL_SCISSOR_TEST);
    // Each byte becomes a fraction of 255, which an 8-bit channel turns back into the same byte:
    // 128 / 255 is stored as 128.
    for (const Box& b : boxes) {
        ::glScissor(b.x, b.y, b.w, b.h);
        ::glClearColor(b.rgba[0] / 255.0f, b.rgba[1] / 255.0f, b.rgba[2] / 255.0f, b.rgba[3] / 255.0f);
        ::glClear(GL_COLOR_BUFFER_BIT);
    }
    ::glDisable(GL_SCISSOR_TEST);
}

// Pixels of the image that differ from the model; the first few are reported.
int Mismatches(const std::shared_ptr<ZTVOffscreen>& image, const std::vector<Box>& boxes, int width, int height,
               bool flipped) {
    // Starts as all zeros, with rows in GL order, so row 0 is the bottom one.
    std::vector<uint8_t> model(size_t(width) * height * 4);
    // Paints in the same order as Draw and clamps each box to the target, as GL does, so a box
    // that sticks out cannot write past the model. In a 512-wide target pixel 5,5 starts at byte
    // (5 * 512 + 5) * 4 = 10260.
    for (const Box& b : boxes)
        for (int gy = std::max(b.y, 0); gy < std::min(b.y + b.h, height); ++gy)
            for (int gx = std::max(b.x, 0); gx < std::min(b.x + b.w, width); ++gx)
                std::copy(b.rgba, b.rgba + 4, model.begin() + (ptrdiff_t(gy) * width + gx) * 4);
    std::vector<uint8_t> got;
    EXPECT_TRUE(ReadOffscreenRGBA(image, got, false));
    // The expectation above does not stop the function, so a read of the wrong size ends here,
    // before the loops index into it. The -1 still fails the callers, who expect 0.
    if (got.size() != model.size()) return -1;
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A flipped image holds the top GL row first: with height 512, image row 0 is compared
            // with model row 511.
            const int gy = flipped ? height - 1 - y : y;
            const uint8_t* m = model.data() + (size_t(gy) * width + x) * 4;
            const uint8_t* g = got.data() + (size_t(y) * width + x) * 4;
            if (std::equal(m, m + 4, g)) continue;
            // The count goes up before the test, so all wrong pixels are counted although four at
            // most are printed.
            if (++wrong <= 4)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(g[0]) << " " << int(g[1]) << " "
                              << int(g[2]) << " " << int(g[3]) << " instead of " << int(m[0]) << " " << int(m[1])
                              << " " << int(m[2]) << " " << int(m[3]);
        }
    return wrong;
}

using InitializeFunction = int32_t (*)(ZTGLOffscreen*, ZTGLOffscreen*, const SIZE&);

// Runs the same draw and read-back check over any initialise function. The tests below differ in
// the function they pass and the mode number they expect the record to carry.
class OffscreenTest : public imagetest::ImageTest {
protected:
    void SetUp() override {
        // The renderer is pinned before the base set-up, hence before any test body creates a
        // context.
        gltest::PinSoftwareRenderer();
        imagetest::ImageTest::SetUp();
    }

    // Draws the scene in an offscreen context made the given way and checks both row orders.
    void DrawsAndReadsBack(InitializeFunction initialize, int32_t mode, int width, int height) {
        // The helper runs several times in one test, and the trace tells which mode and size a
        // failure belongs to.
        SCOPED_TRACE("mode " + std::to_string(mode) + ", " + std::to_string(width) + " x " + std::to_string(height));
        ZTGLOffscreen* offscreen = ZTGLOffscreenCreate();
        ASSERT_NE(offscreen, nullptr);
        // A failed ASSERT leaves this helper, not the calling test, which goes on with its next
        // size.
        ASSERT_EQ(initialize(offscreen, nullptr, SIZE{width, height}), 1);
        EXPECT_EQ(offscreen->mode, mode);
        // Four bytes for each pixel: 300 x 700 needs 840000.
        EXPECT_EQ(offscreen->pixelBuffer.GetSize(), width * height * 4);
        ASSERT_EQ(ZTGLOffscreenBegin(offscreen), 1);
        const auto boxes = Scene(width, height);
        Draw(boxes, width, height);
        // Both reads come from one drawing, so the second also shows that the first left the
        // context's contents intact.
        for (bool flip : {true, false}) {
            // A new image for each pass, so pixels of the previous read cannot make this one pass.
            auto image = imagetest::Make(33, 1, width, height);
            ZTGLOffscreenReadPixels(offscreen, image, flip ? 1 : 0, 1);
            EXPECT_EQ(Mismatches(image, boxes, width, height, flip), 0) << "flip " << flip;
        }
        ZTGLOffscreenEnd(offscreen);
        // End has to leave the thread without a current context; the sequence below begins again
        // from that state.
        EXPECT_EQ(wglGetCurrentContext(), nullptr);
        // Mode 0 is the frame-buffer way, the one with a separate multisample buffer that a read
        // normally resolves from. BeginEx and EndEx get the same 0, so they form a matching pair.
        if (mode == 0) {
            // Drawn straight into the plain frame buffer, read without the resolve.
            ASSERT_EQ(ZTGLOffscreenBeginEx(offscreen, 0), 1);
            // Colours that Scene does not use: a read that still returned the earlier resolved
            // picture would mismatch.
            std::vector<Box> plain{{0, 0, width, height, {7, 77, 177, 255}}, {1, 1, 2, 2, {9, 8, 7, 6}}};
            Draw(plain, width, height);
            auto image = imagetest::Make(33, 1, width, height);
            ZTGLOffscreenReadPixels(offscreen, image, 0, 0);
            EXPECT_EQ(Mismatches(image, plain, width, height, false), 0);
            ZTGLOffscreenEndEx(offscreen, 0);
        }
        ZTGLOffscreenRelease(offscreen);
        // Release empties the record but does not free it, so its fields can still be read until
        // Free.
        EXPECT_EQ(offscreen->valid, 0);
        EXPECT_EQ(ZTGLOffscreenBegin(offscreen), 0);
        ZTGLOffscreenFree(offscreen);
    }
};

TEST_F(OffscreenTest, FrameBufferObjectsDrawAndReadBackExactly) {
    // 512 is exactly two 256-pixel blocks a side. 300 x 700 ends inside a block both ways (256 +
    // 44 and 2 * 256 + 188), and its unequal sides would expose swapped width and height.
    DrawsAndReadsBack(&ZTGLOffscreenInitializeWithFBO, 0, 512, 512);
    DrawsAndReadsBack(&ZTGLOffscreenInitializeWithFBO, 0, 300, 700);
}

TEST_F(OffscreenTest, APbufferDrawsAndReadsBackExactly) {
    // Mode 1 stands for the pbuffer way; a record that had moved on to another way would fail the
    // mode check.
    DrawsAndReadsBack(&ZTGLOffscreenInitializeWithPbuffer, 1, 512, 512);
    DrawsAndReadsBack(&ZTGLOffscreenInitializeWithPbuffer, 1, 300, 700);
}

TEST_F(OffscreenTest, ADIBSectionDrawsAndReadsBackExactly) {
    // Mode 2 stands for the bitmap way, which goes through the same scene, sizes and row orders as
    // the other two.
    DrawsAndReadsBack(&ZTGLOffscreenInitializeWithDIB, 2, 512, 512);
    DrawsAndReadsBack(&ZTGLOffscreenInitializeWithDIB, 2, 300, 700);
}

TEST_F(OffscreenTest, AViewportLargerThanTheRecordIsReadOnlyWithinIt) {
    // Covers a frame-buffer record and a bitmap record, since each brings its own drawing surface.
    for (InitializeFunction initialize : {&ZTGLOffscreenInitializeWithFBO, &ZTGLOffscreenInitializeWithDIB}) {
        ZTGLOffscreen* offscreen = ZTGLOffscreenCreate();
        ASSERT_EQ(initialize(offscreen, nullptr, SIZE{40, 30}), 1);
        ASSERT_EQ(ZTGLOffscreenBegin(offscreen), 1);
        const auto boxes = Scene(40, 30);
        // Drawn under the matching viewport. The larger one is set afterwards, so it can influence
        // the read and not the drawing.
        Draw(boxes, 40, 30);
        ::glViewport(0, 0, 400, 300);
        auto image = imagetest::Make(33, 1, 40, 30);
        // Reading by the viewport alone would ask for 400 x 300 pixels from a 40 x 30 record whose
        // buffer holds 4800 bytes.
        ZTGLOffscreenReadPixels(offscreen, image, 1, 1);
        EXPECT_EQ(Mismatches(image, boxes, 40, 30, true), 0) << "mode " << offscreen->mode;
        ZTGLOffscreenEnd(offscreen);
        ZTGLOffscreenRelease(offscreen);
        ZTGLOffscreenFree(offscreen);
    }
}

TEST_F(OffscreenTest, RecordsAreReleasedOnlyWhenValidAndCanBeInitialisedAgain) {
    ZTGLOffscreen* offscreen = ZTGLOffscreenCreate();
    // -1 marks a record that has no way yet; 0, 1 and 2 are the ways themselves.
    EXPECT_EQ(offscreen->mode, -1);
    ZTGLOffscreenRelease(offscreen);  // never initialised: nothing happens
    EXPECT_EQ(offscreen->mode, -1);
    ZTGLOffscreenRelease(nullptr);
    ZTGLOffscreenFree(nullptr);
    EXPECT_EQ(ZTGLOffscreenBegin(nullptr), 0);
    // A missing record and an empty side are both refused with 0, and the refusal leaves the
    // record invalid but usable for the rounds below.
    EXPECT_EQ(ZTGLOffscreenInitialize(nullptr, nullptr, SIZE{8, 8}), 0);
    EXPECT_EQ(ZTGLOffscreenInitialize(offscreen, nullptr, SIZE{0, 8}), 0);
    EXPECT_EQ(offscreen->valid, 0);
    // The second round runs on the record the first one released, so anything Release failed to
    // reset would show there.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(ZTGLOffscreenInitialize(offscreen, nullptr, SIZE{16, 16}), 1);
        EXPECT_EQ(offscreen->mode, 0);
        ASSERT_EQ(ZTGLOffscreenBegin(offscreen), 1);
        // The plain Initialize picked the frame-buffer way, so a multisample frame buffer must
        // exist once the record has begun.
        EXPECT_NE(offscreen->multisampleBuffer.frameBuffer, 0u);
        ZTGLOffscreenEnd(offscreen);
        ZTGLOffscreenRelease(offscreen);
        EXPECT_EQ(offscreen->valid, 0);
        EXPECT_EQ(offscreen->frameBuffer.GetFrameBuffer(), 0u);
        // Looks the helper window up by class and title, so it proves the window itself is gone
        // and not merely forgotten by the record.
        EXPECT_EQ(FindWindowW(u"STATIC", u"USE ONLY OPENGL FBO"), nullptr);
    }
    ZTGLOffscreenFree(offscreen);
}

TEST_F(OffscreenTest, AMultisampleBufferGetsAtMostTheDriversSamples) {
    // The record under test makes GL objects but no context, so one has to be current for the
    // whole test.
    gltest::PbufferContext context;
    ASSERT_TRUE(context.Ok());
    GLint maximum = 0;
    ::glGetIntegerv(GL_MAX_SAMPLES_EXT, &maximum);
    ASSERT_GT(maximum, 0);
    // An extension function's address is asked for while the context is current, as WGL requires.
    auto samplesOf = reinterpret_cast<PFNGLGETRENDERBUFFERPARAMETERIVEXTPROC>(
        wglGetProcAddress("glGetRenderbufferParameterivEXT"));
    ZTGLFrameBufferRecord record;
    // Asks for 16 samples, which may be more than the driver offers.
    ASSERT_EQ(record.Create(64, 32, 16, 1), 1);
    EXPECT_EQ(record.width, 64);
    GLint samples = -1;
    // The query answers for the bound renderbuffer, so the colour buffer is bound first. The -1
    // above cannot pass for an answer if the query fails.
    gl::glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, record.colorBuffer);
    samplesOf(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_SAMPLES_EXT, &samples);
    // With a driver maximum of 4 the request for 16 must give 4; with 32 it stays 16.
    EXPECT_EQ(samples, std::min(16, int(maximum)));
    GLint bound = 0;
    ::glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    // Create leaves its new frame buffer bound, which is why Unbind comes before Delete.
    EXPECT_EQ(GLuint(bound), record.frameBuffer);
    record.Unbind();
    record.Delete();
    EXPECT_EQ(record.frameBuffer, 0u);
    EXPECT_EQ(record.colorBuffer, 0u);
    // A frame buffer that is not there neither binds nor resolves.
    ZTOpenGLFrameBuffer none;
    EXPECT_EQ(none.Bind(), 0);
    EXPECT_EQ(none.Attach(), 0);
    // The record was deleted above, so neither side of this resolve has a frame buffer.
    EXPECT_EQ(record.ResolveInto(none), 0);
}

// A frame buffer with an empty side cannot be drawn into: it is not made, and nothing of it is kept.
TEST_F(OffscreenTest, AFrameBufferWithAnEmptySideIsNotMade) {
    gltest::PbufferContext context;
    ASSERT_TRUE(context.Ok());
    // Both sides empty, then each side alone, so a check of just one dimension would be caught.
    for (const auto& [w, h] : {std::pair{0, 0}, std::pair{0, 16}, std::pair{16, 0}}) {
        ZTOpenGLFrameBuffer plain;
        // This succeeds for each pair, because a frame buffer object has no size until its render
        // buffers are made.
        ASSERT_EQ(plain.Create(), 1);
        // Either step may be the one that refuses; what counts is that the pair fails and that the
        // name is back to 0 afterwards.
        const bool made = plain.CreateRenderBuffers(w, h, 0) && plain.Attach();
        EXPECT_FALSE(made) << w << " x " << h;
        EXPECT_EQ(plain.GetFrameBuffer(), 0u) << w << " x " << h;
        ZTGLFrameBufferRecord record;
        EXPECT_EQ(record.Create(w, h, 4, 0), 0) << w << " x " << h;
        EXPECT_EQ(record.frameBuffer, 0u) << w << " x " << h;
        // Starts at -1 so that the 0 must come from GL: a failed creation leaves the default frame
        // buffer bound.
        GLint bound = -1;
        ::glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
        EXPECT_EQ(bound, 0) << w << " x " << h;
    }
    // The same calls with 16 x 16 succeed, which shows that the refusals above come from the empty
    // side.
    ZTOpenGLFrameBuffer plain;
    ASSERT_EQ(plain.Create(), 1);
    EXPECT_TRUE(plain.CreateRenderBuffers(16, 16, 0) && plain.Attach());
}

TEST_F(OffscreenTest, AContextSharesTheListsOfItsSource) {
    // This record owns the texture and lives to the end of the test, so its share group outlasts
    // the records made in the loop.
    ZTGLOffscreen* first = ZTGLOffscreenCreate();
    ASSERT_EQ(ZTGLOffscreenInitializeWithDIB(first, nullptr, SIZE{8, 8}), 1);
    ASSERT_EQ(ZTGLOffscreenBegin(first), 1);
    GLuint texture = 0;
    gl::glGenTextures(1, &texture);
    // A generated name counts as a texture for glIsTexture after its first binding, so without
    // this line the checks below would fail.
    gl::glBindTexture(GL_TEXTURE_2D, texture);
    ZTGLOffscreenEnd(first);
    // The second pass also shows that releasing the first sharing record did not take the texture
    // with it.
    for (InitializeFunction initialize : {&ZTGLOffscreenInitializeWithFBO, &ZTGLOffscreenInitializeWithDIB}) {
        ZTGLOffscreen* second = ZTGLOffscreenCreate();
        ASSERT_EQ(initialize(second, first, SIZE{8, 8}), 1);
        ASSERT_EQ(ZTGLOffscreenBegin(second), 1);
        EXPECT_TRUE(::glIsTexture(texture)) << "mode " << second->mode;
        ZTGLOffscreenEnd(second);
        ZTGLOffscreenRelease(second);
        ZTGLOffscreenFree(second);
    }
    // The call layer's form wants two valid records, the target not yet used.
    ZTGLOffscreen* later = ZTGLOffscreenCreate();
    // The target has not been initialised yet, so sharing is refused.
    EXPECT_EQ(gl::wglShareLists(first, later), 0);
    // Made without a source, so the texture it sees below can come from the wglShareLists call
    // alone.
    ASSERT_EQ(ZTGLOffscreenInitializeWithDIB(later, nullptr, SIZE{8, 8}), 1);
    EXPECT_EQ(gl::wglShareLists(nullptr, later), 0);
    EXPECT_EQ(gl::wglShareLists(first, later), 1);
    ASSERT_EQ(ZTGLOffscreenBegin(later), 1);
    EXPECT_TRUE(::glIsTexture(texture));
    ZTGLOffscreenEnd(later);
    for (ZTGLOffscreen* o : {later, first}) {
        ZTGLOffscreenRelease(o);
        ZTGLOffscreenFree(o);
    }
}

// With the hidden extensions of the setting: the way an offscreen context is made, and whether the
// frame-buffer path left its window behind.
QV_CHILD_MAIN(OffscreenFallback) {
    gltest::PinSoftwareRenderer();
    // Runs in its own process and uses the general Initialize, which goes through the ways until
    // one works; the mode then tells which one that was.
    ZTGLOffscreen* offscreen = ZTGLOffscreenCreate();
    const int32_t made = ZTGLOffscreenInitialize(offscreen, nullptr, SIZE{32, 32});
    // Looked up before Release, so a window left by an abandoned attempt cannot be cleaned away
    // first.
    const bool window = FindWindowW(u"STATIC", u"USE ONLY OPENGL FBO") != nullptr;
    // Three fields: made, mode and window. "1 1 0" reads as made, by pbuffer, with no window left.
    testkit::ChildSend(std::to_string(made) + " " + std::to_string(offscreen->mode) + " " + (window ? "1" : "0"));
    ZTGLOffscreenRelease(offscreen);
    ZTGLOffscreenFree(offscreen);
    return 0;
}

TEST(OffscreenFallbackTest, EachMissingFeatureMovesOnToTheNextWayAndLeavesNothingBehind) {
    // Without frame buffer objects the pbuffer way is next. Without either multisample extension
    // both earlier ways drop out and the bitmap remains, mode 2.
    const struct {
        const char* hidden;
        const char* expected;
    } cases[] = {{"GL_ARB_framebuffer_object", "1 1 0"},
                 {"GL_EXT_framebuffer_multisample,WGL_ARB_multisample", "1 2 0"}};
    for (const auto& c : cases) {
        // Set before the child starts, and restored at the end of each pass so that the cases do
        // not add up.
        w32c::testsettings::ScopedSetting hide("QUILVANE_GL_HIDDEN_EXTENSIONS", c.hidden);
        testkit::ChildProcess child("OffscreenFallback");
        std::string line;
        ASSERT_TRUE(child.Receive(line)) << c.hidden;
        EXPECT_EQ(child.Wait(), 0);
        EXPECT_EQ(line, c.expected) << c.hidden;
    }
}

// GL loaded and warm, then the address space limited to what is mapped and that much more: only the large
// buffers of the next offscreen meet the limit.
bool WarmThenLimit(rlim_t headroom) {
    gltest::PinSoftwareRenderer();
    ZTGLOffscreen* warm = ZTGLOffscreenCreate();
    ZTGLOffscreenInitialize(warm, nullptr, SIZE{8, 8});
    ZTGLOffscreenRelease(warm);
    ZTGLOffscreenFree(warm);
    rlimit limit{};
    // Reads the present limits first, so that the hard limit is written back unchanged and just
    // the soft one moves. The limit covers the whole process, which is why this is called in child
    // processes.
    getrlimit(RLIMIT_AS, &limit);
    // VmSize is in KiB and the limit in bytes: 300000 KiB with 512 MiB of headroom gives 307200000
    // + 536870912 = 844070912.
    limit.rlim_cur = rlim_t(testkit::residentmemory::StatusKiB("VmSize")) * 1024 + headroom;
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

// An offscreen at the size cap while memory is short: its answer, whether it threw, and what it left behind.
QV_CHILD_MAIN(OffscreenShortOfMemory) {
    // Room for small allocations and the renderer's threads, not for the cap's gigabyte of read-back buffer.
    if (!WarmThenLimit(rlim_t(512) << 20)) return 2;
    // Counted after the warm-up, so the difference reported below covers this offscreen alone.
    const size_t surfaces = w32c::wgl::LiveSurfaceCount();
    ZTGLOffscreen* offscreen = ZTGLOffscreenCreate();
    std::string answer;
    try {
        // 16384 x 16384 pixels of four bytes are 1073741824 bytes, twice the headroom.
        constexpr LONG kCap = 16384;
        const int32_t made = ZTGLOffscreenInitialize(offscreen, nullptr, SIZE{kCap, kCap});
        answer = std::to_string(made) + " " + std::to_string(offscreen->valid);
    } catch (const std::bad_alloc&) {
        // An exception gives a line that cannot equal the expected one: the caller must get a
        // plain 0, not a throw.
        answer = "threw";
    }
    // Window, surfaces and current context are all examined before Release, so they show what the
    // failed Initialize itself cleaned up.
    const bool window = FindWindowW(u"STATIC", u"USE ONLY OPENGL FBO") != nullptr;
    answer += std::string(" window ") + (window ? "1" : "0") + " surfaces " +
              std::to_string(w32c::wgl::LiveSurfaceCount() - surfaces) + " current " +
              (wglGetCurrentContext() ? "1" : "0");
    testkit::ChildSend(answer);
    ZTGLOffscreenRelease(offscreen);
    ZTGLOffscreenFree(offscreen);
    return 0;
}

TEST(OffscreenMemoryTest, AnOffscreenThatCannotHaveItsBuffersAnswersNoAndLeavesNothingBehind) {
#if QV_ADDRESS_CHECKER
    GTEST_SKIP() << "the address sanitizer's shadow takes more address space than any limit leaves";
#elif QV_THREAD_CHECKER
    GTEST_SKIP() << "the thread sanitizer's allocator ends the process where a full address space throws";
#endif
    testkit::ChildProcess child("OffscreenShortOfMemory");
    std::string line;
    // A child that could not set its limit returns 2 without sending a line.
    ASSERT_TRUE(child.Receive(line, 120000));
    EXPECT_EQ(child.Wait(), 0);
    // Not made, not valid, and no window, surface or current context left.
    EXPECT_EQ(line, "0 0 window 0 surfaces 0 current 0");
}

} // namespace

namespace {

// A bitmap offscreen at the size cap with room for its read-back buffer but not for the bitmap beside it.
QV_CHILD_MAIN(BitmapOffscreenShortOfMemory) {
    // The read-back buffer's gigabyte fits; the bitmap's second one does not.
    if (!WarmThenLimit(rlim_t(1536) << 20)) return 2;
    // With 1.5 GiB of headroom the first gigabyte leaves about half a one, so the second large
    // allocation is the one that fails.
    ZTGLOffscreen* offscreen = ZTGLOffscreenCreate();
    std::string answer;
    try {
        constexpr LONG kCap = 16384;
        const int32_t made = ZTGLOffscreenInitialize(offscreen, nullptr, SIZE{kCap, kCap});
        // The buffer size tells whether the read-back buffer, which could be allocated, was given
        // back after the bitmap failed.
        answer = std::to_string(made) + " " + std::to_string(offscreen->valid) + " buffer " +
                 std::to_string(offscreen->pixelBuffer.GetSize());
    } catch (const std::bad_alloc&) {
        answer = "threw";
    }
    testkit::ChildSend(answer);
    ZTGLOffscreenRelease(offscreen);
    ZTGLOffscreenFree(offscreen);
    return 0;
}

TEST(OffscreenMemoryTest, ABitmapOffscreenWhoseBitmapCannotBeHadAnswersNo) {
#if QV_ADDRESS_CHECKER
    GTEST_SKIP() << "the address sanitizer's shadow takes more address space than any limit leaves";
#elif QV_THREAD_CHECKER
    GTEST_SKIP() << "the thread sanitizer's allocator ends the process where a full address space throws";
#endif
    // Only the bitmap way is left.
    w32c::testsettings::ScopedSetting hide("QUILVANE_GL_HIDDEN_EXTENSIONS", "GL_ARB_framebuffer_object,WGL_ARB_multisample");
    // Started while the setting is in force, so the child's Initialize has neither the
    // frame-buffer nor the pbuffer way.
    testkit::ChildProcess child("BitmapOffscreenShortOfMemory");
    std::string line;
    ASSERT_TRUE(child.Receive(line, 120000));
    EXPECT_EQ(child.Wait(), 0);
    // Both the refusal and the empty buffer are needed: a 0 answer that kept the gigabyte would
    // end in another number.
    EXPECT_EQ(line, "0 0 buffer 0");
}

} // namespace
