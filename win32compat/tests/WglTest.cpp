/*
 * Drives the WGL layer with real GL calls on a software renderer, covering pixel formats,
 * contexts, swaps, bitmaps, pbuffers and threads. A typical window test shows a popup, lets
 * Prepare set a format and create a context, makes that current, draws, swaps and compares the
 * captured pixels; pbuffer tests read back with glReadPixels, the bitmap test from the bitmap's
 * own memory. A context is current per thread, so tests hand it from thread to thread with
 * promises and joins. Surface counts cover the whole process, so the tests compare them with a
 * value taken earlier instead of a fixed number.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "win32compat/kernel/Errors.h"
#include "win32compat/testing/TestSettings.h"
#include "win32compat/testing/TestSurface.h"
#include "win32compat/tests/UserTestKit.h"
#include "win32compat/wgl/Wgl.h"

namespace {

namespace ts = w32c::testsurface;

// Mesa's software rasteriser, whatever the machine has.
const bool kSoftware = [] {
    // Runs during static initialisation, ahead of main and so ahead of the tests' first GL call.
    // The last argument makes these values replace whatever the environment already holds.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    return true;
}();

PIXELFORMATDESCRIPTOR Request(BYTE color, BYTE alpha, BYTE depth, BYTE stencil) {
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    // Describes a double-buffered window. The bitmap test replaces these flags, since it draws to
    // a bitmap without a back buffer.
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = color;
    pfd.cAlphaBits = alpha;
    pfd.cDepthBits = depth;
    pfd.cStencilBits = stencil;
    return pfd;
}

int ChooseArb(HDC dc, std::vector<int> attributes) {
    // The list is made of key and value pairs and ends at a zero key. It is taken by value, so a
    // caller can pass the same list twice.
    attributes.insert(attributes.end(), {0, 0});
    int format = 0;
    UINT count = 0;
    const FLOAT none[] = {0, 0};
    // The call may succeed and still match nothing, so the count is checked too. Format numbers
    // start at 1, which leaves 0 free to mean "none".
    if (!wglChoosePixelFormatARB(dc, attributes.data(), none, 1, &format, &count) || count == 0) return 0;
    return format;
}

class WglTest : public ut::UserTest {
protected:
    // A shown window with a pixel format and a context for it.
    HGLRC Prepare(HWND h, HDC& dc, int format = 0) {
        // The DC goes back to the caller even when a later step fails, and the caller releases it.
        dc = GetDC(h);
        if (!format) {
            const PIXELFORMATDESCRIPTOR pfd = Request(24, 8, 24, 8);
            format = ChoosePixelFormat(dc, &pfd);
        }
        // The format has to be set before the context is created, because wglCreateContext refuses
        // a DC without one. Setting it on a window that already has this same format succeeds.
        if (!SetPixelFormat(dc, format, nullptr)) return nullptr;
        return wglCreateContext(dc);
    }
    // A window made current with a context of its own once, then all of it gone.
    void DrawnAndClosed(RECT r) {
        // An ASSERT only leaves the function it stands in, so callers wrap this one in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        HWND h = Shown(r);
        HDC dc = nullptr;
        HGLRC rc = Prepare(h, dc);
        ASSERT_NE(rc, nullptr);
        ASSERT_TRUE(wglMakeCurrent(dc, rc));
        // Released before the window goes, so the window's surface is no longer in use by a
        // current context when it is destroyed.
        ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
        EXPECT_TRUE(wglDeleteContext(rc));
        ReleaseDC(h, dc);
        EXPECT_TRUE(DestroyWindow(h));
    }
    void TearDown() override {
        // A test that failed halfway may have left a context current. It is released before the
        // base class destroys the windows.
        wglMakeCurrent(nullptr, nullptr);
        ut::UserTest::TearDown();
    }
};

TEST_F(WglTest, PixelFormatsDescribeTheClosestConfigAndAreSetOnce) {
    HWND h = Shown({0, 0, 32, 32});
    HDC dc = GetDC(h);
    EXPECT_EQ(GetPixelFormat(dc), 0);
    EXPECT_EQ(wglCreateContext(dc), nullptr);  // no format yet
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PIXEL_FORMAT));
    const PIXELFORMATDESCRIPTOR want = Request(24, 8, 24, 8);
    const int n = ChoosePixelFormat(dc, &want);
    ASSERT_GT(n, 0);
    PIXELFORMATDESCRIPTOR got{};
    // The return value is the highest format number, not a plain success flag, so count + 1 below
    // is the first number that does not exist.
    const int count = DescribePixelFormat(dc, n, sizeof got, &got);
    EXPECT_GE(count, n);
    EXPECT_EQ(got.cColorBits, 24);
    EXPECT_EQ(got.cAlphaBits, 8);
    EXPECT_EQ(got.cDepthBits, 24);
    EXPECT_EQ(got.cStencilBits, 8);
    EXPECT_TRUE(got.dwFlags & PFD_SUPPORT_OPENGL);
    int samples = -1;
    const int attribute = WGL_SAMPLES_ARB;
    ASSERT_TRUE(wglGetPixelFormatAttribivARB(dc, n, 0, 1, &attribute, &samples));
    EXPECT_EQ(samples, 0);  // the descriptor path never yields multisample formats
    EXPECT_EQ(DescribePixelFormat(dc, count + 1, sizeof got, &got), 0);
    // A refused number does not use up the window's one choice: the valid format set next is still
    // accepted.
    EXPECT_FALSE(SetPixelFormat(dc, count + 1, nullptr));
    ASSERT_TRUE(SetPixelFormat(dc, n, &got));
    EXPECT_EQ(GetPixelFormat(dc), n);
    // The format belongs to the window: another DC of it has it, and it cannot change.
    HDC other = GetDC(h);
    EXPECT_EQ(GetPixelFormat(other), n);
    EXPECT_TRUE(SetPixelFormat(other, n, nullptr));
    // Picks a valid number that is certain to differ from n: 2 when n is 1, otherwise 1.
    EXPECT_FALSE(SetPixelFormat(other, n == 1 ? 2 : 1, nullptr));
    ReleaseDC(h, other);
    ReleaseDC(h, dc);
}

TEST_F(WglTest, ARequestWithoutAColourDepthGetsTrueColour) {
    HWND h = Shown({0, 0, 8, 8});
    HDC dc = GetDC(h);
    // Zero states no wish at all, yet the chosen format must have 8 bits for red, green and blue.
    const PIXELFORMATDESCRIPTOR want = Request(0, 0, 0, 0);
    const int n = ChoosePixelFormat(dc, &want);
    ASSERT_GT(n, 0);
    PIXELFORMATDESCRIPTOR got{};
    ASSERT_GT(DescribePixelFormat(dc, n, sizeof got, &got), 0);
    EXPECT_EQ(got.cRedBits, 8);
    EXPECT_EQ(got.cGreenBits, 8);
    EXPECT_EQ(got.cBlueBits, 8);
    ReleaseDC(h, dc);
}

TEST_F(WglTest, TheArbChoiceOffersFourSamplesUnlessTheExtensionIsHidden) {
    HWND h = Shown({0, 0, 16, 16});
    HDC dc = GetDC(h);
    const std::vector<int> ask = {WGL_DRAW_TO_WINDOW_ARB, 1, WGL_SUPPORT_OPENGL_ARB, 1, WGL_ACCELERATION_ARB,
                                  WGL_FULL_ACCELERATION_ARB, WGL_COLOR_BITS_ARB, 24, WGL_ALPHA_BITS_ARB, 8,
                                  WGL_DEPTH_BITS_ARB, 24, WGL_STENCIL_BITS_ARB, 8, WGL_DOUBLE_BUFFER_ARB, 1,
                                  WGL_SUPPORT_GDI_ARB, 0, WGL_SAMPLE_BUFFERS_ARB, 1, WGL_SAMPLES_ARB, 4};
    EXPECT_NE(std::string(wglGetExtensionsStringARB(dc)).find("WGL_ARB_multisample"), std::string::npos);
    const int n = ChooseArb(dc, ask);
    ASSERT_GT(n, 0);
    const int attributes[] = {WGL_SAMPLES_ARB, WGL_DEPTH_BITS_ARB, WGL_STENCIL_BITS_ARB};
    // Filled in the order of the attributes asked for: samples, depth, stencil.
    int values[3] = {};
    ASSERT_TRUE(wglGetPixelFormatAttribivARB(dc, n, 0, 3, attributes, values));
    EXPECT_EQ(values[0], 4);
    // Four samples must not cost the window its depth or stencil bits.
    EXPECT_EQ(values[1], 24);
    EXPECT_EQ(values[2], 8);
    ASSERT_TRUE(SetPixelFormat(dc, n, nullptr));
    HGLRC rc = wglCreateContext(dc);
    ASSERT_TRUE(wglMakeCurrent(dc, rc));
    // Asks GL itself, to show that the context really draws with four samples and not just that
    // the format table says so.
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 4);
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(rc);
    {
        // Holds until the end of this block. The same request now has to succeed with a format
        // without samples, instead of failing because of the sample attributes it still contains.
        w32c::testsettings::ScopedSetting hide("QUILVANE_GL_HIDDEN_EXTENSIONS", "WGL_ARB_multisample");
        EXPECT_EQ(std::string(wglGetExtensionsStringARB(dc)).find("WGL_ARB_multisample"), std::string::npos);
        const int plain = ChooseArb(dc, ask);
        ASSERT_GT(plain, 0);
        // Reads one value only, the sample count. The window keeps the format it was given above,
        // since this one is merely chosen and not set.
        ASSERT_TRUE(wglGetPixelFormatAttribivARB(dc, plain, 0, 1, attributes, values));
        EXPECT_EQ(values[0], 0);
    }
    ReleaseDC(h, dc);
}

TEST_F(WglTest, AWindowDrawsIntoABufferOfItsClientSizeThatSwappingPresents) {
    // 104 - 40 by 78 - 30 makes 64 by 48, and a plain popup has no frame, so the client area is
    // just as large.
    HWND h = Shown({40, 30, 104, 78});
    HDC dc = nullptr;
    HGLRC rc = Prepare(h, dc);
    ASSERT_NE(rc, nullptr);
    EXPECT_FALSE(SwapBuffers(dc));  // nothing current
    ASSERT_TRUE(wglMakeCurrent(dc, rc));
    EXPECT_EQ(wglGetCurrentContext(), rc);
    EXPECT_EQ(wglGetCurrentDC(), dc);
    GLint viewport[4] = {}, drawBuffer = 0;
    // The first wglMakeCurrent sets the viewport to the size of the drawable, and a
    // double-buffered window draws to its back buffer. Both must look as they do on Windows.
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    EXPECT_EQ(viewport[2], 64);
    EXPECT_EQ(viewport[3], 48);
    EXPECT_EQ(drawBuffer, GL_BACK);
    glDrawBuffer(GL_BACK);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // A red box 10..30 x 5..15 in window coordinates (GL's y runs upwards).
    glEnable(GL_SCISSOR_TEST);
    // GL's rows 33 to 42 are lit. Row 0 at the bottom is window row 47, so these are window rows
    // 14 down to 5.
    glScissor(10, 48 - 15, 20, 10);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_EQ(ts::CaptureClient(h).width, 0);  // drawn, not yet shown
    ASSERT_TRUE(SwapBuffers(dc));
    const ts::Capture c = ts::CaptureClient(h);
    ASSERT_EQ(c.width, 64);
    ASSERT_EQ(c.height, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool box = x >= 10 && x < 30 && y >= 5 && y < 15;
            // Captured pixels are 0xAARRGGBB, so opaque red is 0xFFFF0000 and opaque blue is
            // 0xFF0000FF.
            ASSERT_EQ(c.At(x, y), box ? 0xFFFF0000u : 0xFF0000FFu) << x << "," << y;
        }
    // A resized window gets a buffer of its new size at the next wglMakeCurrent.
    ASSERT_TRUE(MoveWindow(h, 40, 30, 30, 20, TRUE));
    // The same DC and context are already current, yet this call must not be skipped as a
    // repetition: it is where the new size is picked up.
    ASSERT_TRUE(wglMakeCurrent(dc, rc));
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(SwapBuffers(dc));
    const ts::Capture small = ts::CaptureClient(h);
    ASSERT_EQ(small.width, 30);
    ASSERT_EQ(small.height, 20);
    // Opposite corners of the 30 by 20 area, so a buffer that kept its old size or was only partly
    // filled would be noticed.
    EXPECT_EQ(small.At(0, 0), 0xFF00FF00u);
    EXPECT_EQ(small.At(29, 19), 0xFF00FF00u);
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_TRUE(wglDeleteContext(rc));
    // The handle is dead after the first deletion, and a second one must report failure.
    EXPECT_FALSE(wglDeleteContext(rc));
    ReleaseDC(h, dc);
}

TEST_F(WglTest, AWideFramePresentsEveryRowInPlaceAndOpaque) {
    // Wide enough that the frame is read in several bands, the last one short.
    constexpr int kWidth = 1200, kHeight = 237;
    HWND h = Shown({0, 0, kWidth, kHeight});
    HDC dc = nullptr;
    HGLRC rc = Prepare(h, dc);
    ASSERT_NE(rc, nullptr);
    ASSERT_TRUE(wglMakeCurrent(dc, rc));
    // Gives the rows colours of their own, so a misplaced row is noticed: row 0 is 0x00FF00 and
    // row 1 is 0x01FE07. Red alone tells them apart, because the 237 rows stay below 256.
    auto colour = [](int y) { return uint32_t(y & 0xFF) << 16 | uint32_t((255 - y) & 0xFF) << 8 | uint32_t((y * 7) & 0xFF); };
    glEnable(GL_SCISSOR_TEST);
    for (int y = 0; y < kHeight; ++y) {
        const uint32_t c = colour(y);
        // Row y counted from the top is GL's row kHeight - 1 - y, so row 0 is drawn at 236.
        glScissor(0, kHeight - 1 - y, kWidth, 1);
        // The alpha of one half is deliberate. The comparison below expects 0xFF, so presenting
        // has to make the pixels opaque whatever was drawn.
        glClearColor(float(c >> 16) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f, 0.5f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    ASSERT_TRUE(SwapBuffers(dc));
    const ts::Capture c = ts::CaptureClient(h);
    ASSERT_EQ(c.width, kWidth);
    ASSERT_EQ(c.height, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x : {0, 1, kWidth / 2, kWidth - 1})
            ASSERT_EQ(c.At(x, y), 0xFF000000u | colour(y)) << x << "," << y;
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_TRUE(wglDeleteContext(rc));
    ReleaseDC(h, dc);
}

TEST_F(WglTest, ListsAreSharedOnlyBeforeAContextIsFirstUsed) {
    HWND h = Shown({0, 0, 8, 8});
    HDC dc = nullptr;
    HGLRC first = Prepare(h, dc);
    HGLRC second = wglCreateContext(dc), lone = wglCreateContext(dc);
    ASSERT_TRUE(first && second && lone);
    ASSERT_TRUE(wglShareLists(first, second));
    ASSERT_TRUE(wglMakeCurrent(dc, first));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // glGenTextures only reserves a name. It becomes a texture when it is first bound, so without
    // the bind above this would be false even in a working group.
    ASSERT_TRUE(glIsTexture(texture));
    ASSERT_TRUE(wglMakeCurrent(dc, second));
    EXPECT_TRUE(glIsTexture(texture));
    ASSERT_TRUE(wglMakeCurrent(dc, lone));
    // lone was left out of the sharing, so the same number means nothing in it. Making it current
    // has also used it, which is why the next call is refused.
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_FALSE(wglShareLists(first, lone));  // used already
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    // A waiting context keeps its group when its source goes first.
    HGLRC late = wglCreateContext(dc);
    // The source may have been used already, as second has been. Only the context that joins must
    // still be unused.
    ASSERT_TRUE(wglShareLists(second, late));
    EXPECT_TRUE(wglDeleteContext(second));
    ASSERT_TRUE(wglMakeCurrent(dc, late));
    // The texture was made in first and reached late through second, which is gone by now; the
    // group as a whole keeps it alive.
    EXPECT_TRUE(glIsTexture(texture));
    wglMakeCurrent(nullptr, nullptr);
    for (HGLRC rc : {first, lone, late}) EXPECT_TRUE(wglDeleteContext(rc));
    ReleaseDC(h, dc);
}

// A bottom-up 32-bit DIB section selected into a new memory context.
struct DibContext {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    uint32_t* bits = nullptr;
    DibContext(int width, int height) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A positive height makes the rows run bottom-up, the same direction as GL's.
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        previous = SelectObject(dc, bitmap);
    }
    ~DibContext() {
        // A bitmap cannot be deleted while it is selected into a DC, so the original one goes back
        // first and the DC is deleted last.
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

TEST_F(WglTest, AMemoryContextsBitmapReceivesWhatGLDrewAtTheCopy) {
    constexpr int kWidth = 20, kHeight = 12;
    // Declared outside the block because the context outlives the bitmap and its DC: it is deleted
    // only after both are gone.
    HGLRC rc = nullptr;
    {
        DibContext dib(kWidth, kHeight);
        ASSERT_NE(dib.bits, nullptr);
        PIXELFORMATDESCRIPTOR pfd = Request(32, 8, 32, 0);
        pfd.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL;
        const int format = ChoosePixelFormat(dib.dc, &pfd);
        ASSERT_GT(format, 0);
        ASSERT_TRUE(SetPixelFormat(dib.dc, format, &pfd));
        rc = wglCreateContext(dib.dc);
        ASSERT_NE(rc, nullptr);
        ASSERT_TRUE(wglMakeCurrent(dib.dc, rc));
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        // The drawable takes its size from the bitmap selected into the DC, as it does from the
        // client area of a window.
        EXPECT_EQ(viewport[2], kWidth);
        EXPECT_EQ(viewport[3], kHeight);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Red in GL's rows 0 and 1, the bitmap's bottom two; columns 3 to 7.
        glEnable(GL_SCISSOR_TEST);
        glScissor(3, 0, 5, 2);
        glClearColor(1.0f, 0.0f, 0.0f, 0.5f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        glFinish();
        // A new DIB section is filled with zeros, so a zero here means that nothing was written
        // yet.
        EXPECT_EQ(dib.bits[0], 0u);  // nothing reaches the bits before the copy
        w32c::wgl::CopyDrawingToBitmap();
        // Bottom-up rows: the first row of the bits is the bottom one.
        for (int row = 0; row < kHeight; ++row)
            for (int x = 0; x < kWidth; ++x) {
                const bool red = row < 2 && x >= 3 && x < 8;
                // Alpha is kept in a bitmap, unlike in a presented window: 0.5 * 255 is 127.5,
                // which is stored as 0x80.
                ASSERT_EQ(dib.bits[row * kWidth + x], red ? 0x80FF0000u : 0xFF0000FFu) << x << "," << row;
            }
        ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    }
    // A new memory context starts without a format.
    DibContext again(4, 4);
    EXPECT_EQ(GetPixelFormat(again.dc), 0);
    EXPECT_TRUE(wglDeleteContext(rc));
}

TEST_F(WglTest, PbuffersHaveTheirSizeAndADeviceContextToDrawIn) {
    HWND h = Shown({0, 0, 8, 8});
    HDC windowDc = GetDC(h);
    // Asks for a format that can draw to a pbuffer. The window only supplies a DC to ask with and
    // gets no format itself.
    const int format = ChooseArb(windowDc, {WGL_DRAW_TO_PBUFFER_ARB, 1, WGL_SUPPORT_OPENGL_ARB, 1,
                                            WGL_COLOR_BITS_ARB, 24, WGL_ALPHA_BITS_ARB, 8});
    ASSERT_GT(format, 0);
    const int attributes[] = {WGL_TEXTURE_FORMAT_ARB, WGL_NO_TEXTURE_ARB, 0, 0};
    HPBUFFERARB pb = wglCreatePbufferARB(windowDc, format, 20, 10, attributes);
    ASSERT_NE(pb, nullptr);
    int width = 0, height = 0;
    EXPECT_TRUE(wglQueryPbufferARB(pb, WGL_PBUFFER_WIDTH_ARB, &width));
    EXPECT_TRUE(wglQueryPbufferARB(pb, WGL_PBUFFER_HEIGHT_ARB, &height));
    EXPECT_EQ(width, 20);
    EXPECT_EQ(height, 10);
    HDC dc = wglGetPbufferDCARB(pb);
    ASSERT_NE(dc, nullptr);
    // The pbuffer's DC already carries the format it was created with, so a context can be made
    // without SetPixelFormat.
    EXPECT_EQ(GetPixelFormat(dc), format);
    HGLRC rc = wglCreateContext(dc);
    ASSERT_TRUE(wglMakeCurrent(dc, rc));
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char px[4] = {};
    // Column 19 of row 9 is the last pixel of a 20 by 10 buffer, so reading green there shows that
    // the buffer has its full size.
    glReadPixels(19, 9, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(px[0], 0);
    EXPECT_FALSE(SwapBuffers(dc));  // a pbuffer has no window to show it in
    ASSERT_TRUE(wglDestroyPbufferARB(pb));
    // Destroying a pbuffer also ends the context's being current on it, whereas a destroyed window
    // leaves its context current. The context itself still exists and is deleted below.
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_FALSE(wglQueryPbufferARB(pb, WGL_PBUFFER_WIDTH_ARB, &width));
    EXPECT_TRUE(wglDeleteContext(rc));
    ReleaseDC(h, windowDc);
}

TEST_F(WglTest, EachThreadDrawsInItsOwnContextAndABusyContextIsRefused) {
    HWND h = Shown({0, 0, 8, 8});
    HDC windowDc = GetDC(h);
    const int format = ChooseArb(windowDc, {WGL_DRAW_TO_PBUFFER_ARB, 1, WGL_COLOR_BITS_ARB, 24});
    ASSERT_GT(format, 0);
    HPBUFFERARB pbs[2] = {wglCreatePbufferARB(windowDc, format, 4, 4, nullptr),
                          wglCreatePbufferARB(windowDc, format, 4, 4, nullptr)};
    HDC dcs[2] = {wglGetPbufferDCARB(pbs[0]), wglGetPbufferDCARB(pbs[1])};
    HGLRC rcs[2] = {wglCreateContext(dcs[0]), wglCreateContext(dcs[1])};
    // madeCurrent tells this thread that the first context is taken; mayFinish tells the drawing
    // thread that it may let go of it.
    std::promise<void> madeCurrent, mayFinish;
    std::shared_future<void> finish = mayFinish.get_future().share();
    unsigned char seen[2][4] = {};
    auto draw = [&](int i, std::promise<void>* ready) {
        // On failure the promise stays unset. The wait below then times out and fails the test
        // instead of blocking for good.
        if (!wglMakeCurrent(dcs[i], rcs[i])) return;
        if (ready) ready->set_value();
        // The repeated rounds give the two threads a chance to overlap. Thread 0 clears to green
        // and thread 1 to red, so a mix-up of their contexts would show in the pixel read back.
        for (int round = 0; round < 20; ++round) {
            glClearColor(i ? 1.0f : 0.0f, i ? 0.0f : 1.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, seen[i]);
        }
        // Only the first thread waits, and it keeps its context current so that this thread's
        // attempt to take it meets a busy one. The time limit lets it end even if no signal comes.
        if (ready) finish.wait_for(std::chrono::seconds(30));
        wglMakeCurrent(nullptr, nullptr);
    };
    std::thread a(draw, 0, &madeCurrent), b(draw, 1, nullptr);
    const bool ready = madeCurrent.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(ready);
    if (ready) {
        EXPECT_FALSE(wglMakeCurrent(dcs[0], rcs[0]));  // current on the other thread
        EXPECT_EQ(GetLastError(), DWORD(ERROR_BUSY));
    }
    // Sent whether or not the first thread got ready, since the join below would otherwise have to
    // sit out its time limit.
    mayFinish.set_value();
    a.join();
    b.join();
    EXPECT_EQ(seen[0][1], 255);
    EXPECT_EQ(seen[0][0], 0);
    EXPECT_EQ(seen[1][0], 255);
    EXPECT_EQ(seen[1][1], 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(wglDeleteContext(rcs[i]));
        // The DC is given back before its pbuffer is destroyed.
        EXPECT_EQ(wglReleasePbufferDCARB(pbs[i], dcs[i]), 1);
        EXPECT_TRUE(wglDestroyPbufferARB(pbs[i]));
    }
    ReleaseDC(h, windowDc);
}

TEST_F(WglTest, HiddenExtensionsLeaveTheListsAndTheirEntryPoints) {
    // Names in the setting may be separated by commas or blanks; this one uses both.
    w32c::testsettings::ScopedSetting hide("QUILVANE_GL_HIDDEN_EXTENSIONS", "WGL_ARB_pbuffer,GL_EXT_b GL_EXT_d");
    struct Case {
        const char* list;
        const char* left;
    };
    // Names are compared whole, so hiding GL_EXT_b leaves GL_EXT_bb in the list. Surplus blanks go
    // too: what remains is joined by single ones, with none at either end.
    const Case cases[] = {{"GL_EXT_a GL_EXT_b GL_EXT_c", "GL_EXT_a GL_EXT_c"},
                          {"GL_EXT_b GL_EXT_d", ""},
                          {"  GL_EXT_a  GL_EXT_bb ", "GL_EXT_a GL_EXT_bb"},
                          {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(w32c::wgl::WithoutHiddenExtensions(c.list), c.left) << c.list;
    // Hiding an extension withdraws its functions as well. Those of other extensions and of GL
    // stay available, and an unknown name gives null.
    EXPECT_EQ(wglGetProcAddress("wglCreatePbufferARB"), nullptr);
    EXPECT_NE(wglGetProcAddress("wglChoosePixelFormatARB"), nullptr);
    EXPECT_NE(wglGetProcAddress("glGenFramebuffers"), nullptr);
    EXPECT_EQ(wglGetProcAddress("wglNoSuchCall"), nullptr);
    HWND h = Shown({0, 0, 8, 8});
    HDC dc = GetDC(h);
    EXPECT_EQ(std::string(wglGetExtensionsStringARB(dc)).find("WGL_ARB_pbuffer"), std::string::npos);
    ReleaseDC(h, dc);
}

} // namespace

// A window's drawing buffer goes with the window: made current and destroyed again and again, the layer
// holds no more buffers than before. A context still current on the window stays current, as in Windows.
TEST_F(WglTest, ADestroyedWindowTakesItsDrawingBufferWithIt) {
    const size_t before = w32c::wgl::LiveSurfaceCount();
    for (int i = 0; i < 5; ++i) {
        // The width grows from 60 to 64 over the rounds, so a surface left idle by an earlier
        // round has the wrong size for this one.
        HWND h = Shown({10, 10, 10 + 60 + i, 10 + 40});
        HDC dc = nullptr;
        HGLRC rc = Prepare(h, dc);
        ASSERT_NE(rc, nullptr);
        ASSERT_TRUE(wglMakeCurrent(dc, rc));
        EXPECT_EQ(w32c::wgl::LiveSurfaceCount(), before + 1);
        // Even rounds destroy the window while its context is current, odd ones release the
        // context first. The live count has to drop in both cases.
        const bool stillCurrent = i % 2 == 0;
        if (!stillCurrent) {
            ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
        }
        ReleaseDC(h, dc);
        ASSERT_TRUE(DestroyWindow(h));
        // Checked before the context is deleted: it is the end of the window that gives up the
        // buffer, not the end of the context.
        EXPECT_EQ(w32c::wgl::LiveSurfaceCount(), before) << i;
        EXPECT_EQ(wglGetCurrentContext(), stillCurrent ? rc : nullptr) << i;
        EXPECT_FALSE(SwapBuffers(dc)) << i;
        ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
        EXPECT_TRUE(wglDeleteContext(rc));
    }
}

// A window destroyed by its thread while another thread draws in it: the other thread's context stays
// current, drawing nowhere, and a buffer made later for another window is not taken for its own.
TEST_F(WglTest, AWindowGoneUnderAnotherThreadsContextLeavesThatThreadNoBuffer) {
    const size_t before = w32c::wgl::LiveSurfaceCount();
    HWND h = Shown({10, 10, 74, 58});
    // The three signals fix the order: the drawer has its context current, then the window is gone
    // and another one has a buffer, then the drawer has finished.
    std::promise<void> current, destroyed, done;
    std::shared_future<void> gone = destroyed.get_future().share();
    // swappedForeign starts as true and stillCurrent as false, so the test fails if the drawer
    // never reaches its checks.
    bool madeCurrent = false, stillCurrent = false, swappedForeign = true;
    HWND other = nullptr;
    HDC otherDc = nullptr;
    std::thread drawer([&] {
        HDC dc = nullptr;
        HGLRC rc = Prepare(h, dc);
        madeCurrent = rc && wglMakeCurrent(dc, rc);
        // Sent on failure too, so the main thread need not wait for its time limit; madeCurrent
        // carries the result.
        current.set_value();
        if (gone.wait_for(std::chrono::seconds(30)) == std::future_status::ready && madeCurrent) {
            stillCurrent = wglGetCurrentContext() == rc;
            // The other window's buffer was made after this thread's went; it was never made current here.
            swappedForeign = SwapBuffers(otherDc) != FALSE;
        }
        wglMakeCurrent(nullptr, nullptr);
        if (rc) wglDeleteContext(rc);
        done.set_value();
    });
    const bool ready = current.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(ready);
    EXPECT_TRUE(madeCurrent);
    EXPECT_EQ(w32c::wgl::LiveSurfaceCount(), before + 1);
    // Runs on the thread that created the window, since Windows lets no other thread destroy it.
    EXPECT_TRUE(DestroyWindow(h));
    EXPECT_EQ(w32c::wgl::LiveSurfaceCount(), before);
    // Buffers made on this thread now, where the gone one's memory went back.
    other = Shown({80, 10, 144, 58});
    HGLRC otherRc = Prepare(other, otherDc);
    ASSERT_NE(otherRc, nullptr);
    EXPECT_TRUE(wglMakeCurrent(otherDc, otherRc));
    // Sent only when the other window's buffer exists and is current here. Setting the promise
    // also makes the value of otherDc visible to the drawer, which reads it after its wait.
    destroyed.set_value();
    EXPECT_EQ(done.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    drawer.join();
    EXPECT_TRUE(stillCurrent);
    EXPECT_FALSE(swappedForeign);
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_TRUE(wglDeleteContext(otherRc));
    ReleaseDC(other, otherDc);
}

// A thread that ends with its window still open, its context current there, takes the window's buffer
// with it.
TEST_F(WglTest, AThreadEndingWithItsWindowTakesTheWindowsBuffer) {
    const size_t before = w32c::wgl::LiveSurfaceCount();
    bool drew = false;
    std::thread owner([&] {
        // Made directly instead of through Make, because this thread owns the window and leaves it
        // open on purpose. Its end has to close the window, so tear-down gets no handle to deal
        // with.
        HWND h = CreateWindowExW(0, ut::kClass, u"", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr, nullptr,
                                 nullptr);
        if (!h) return;
        HDC dc = nullptr;
        HGLRC rc = Prepare(h, dc);
        // Counted inside the thread, because the window and its buffer no longer exist once join
        // returns.
        drew = rc && wglMakeCurrent(dc, rc) && w32c::wgl::LiveSurfaceCount() == before + 1;
    });
    owner.join();
    EXPECT_TRUE(drew);
    // The clean-up at the thread's end must be complete when join returns; nothing is waited for
    // here.
    EXPECT_EQ(w32c::wgl::LiveSurfaceCount(), before);
}

namespace {

// A thread that ends with a context current leaves it free, as Windows does: another thread may use it or
// delete it.
TEST_F(WglTest, AContextCurrentOnAThreadThatEndsIsFreeOnceTheThreadIsGone) {
    HWND h = Shown({0, 0, 8, 8});
    HDC windowDc = GetDC(h);
    const int format = ChooseArb(windowDc, {WGL_DRAW_TO_PBUFFER_ARB, 1, WGL_COLOR_BITS_ARB, 24});
    ASSERT_GT(format, 0);
    HPBUFFERARB pbuffer = wglCreatePbufferARB(windowDc, format, 4, 4, nullptr);
    HDC dc = wglGetPbufferDCARB(pbuffer);
    ASSERT_NE(dc, nullptr);
    // Two contexts on the same pbuffer: the first is deleted right after its thread ended, the
    // second is made current and drawn with before that.
    for (bool usedAgain : {false, true}) {
        SCOPED_TRACE(usedAgain ? "made current here first" : "deleted at once");
        HGLRC rc = wglCreateContext(dc);
        ASSERT_NE(rc, nullptr);
        bool madeCurrent = false;
        // The thread ends without releasing the context, which is the state under test.
        std::thread user([&] { madeCurrent = wglMakeCurrent(dc, rc) != FALSE; });
        user.join();
        ASSERT_TRUE(madeCurrent);
        if (usedAgain) {
            // Preset so that the number printed on failure shows whether the call set an error of
            // its own.
            SetLastError(0xdeadbeef);
            EXPECT_TRUE(wglMakeCurrent(dc, rc)) << GetLastError();
            glClearColor(0, 1, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            unsigned char pixel[4] = {};
            glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            EXPECT_EQ(pixel[1], 255);
        }
        SetLastError(0xdeadbeef);
        EXPECT_TRUE(wglDeleteContext(rc)) << "error " << GetLastError();
        // In the second round the context is still current here when it is deleted, and the
        // deletion has to release it as well.
        EXPECT_EQ(wglGetCurrentContext(), nullptr);
    }
    EXPECT_EQ(wglReleasePbufferDCARB(pbuffer, dc), 1);
    EXPECT_TRUE(wglDestroyPbufferARB(pbuffer));
    ReleaseDC(h, windowDc);
}

} // namespace

namespace {

// A window's surface outlives the window, idle, for the next window of that format and size: the same view
// opened again draws its own picture into it. Windows of ever new sizes keep no more than the limit.
TEST_F(WglTest, AGoneWindowsSurfaceServesTheNextWindowOfItsSizeAndOnlyAFewAreKept) {
    const size_t live = w32c::wgl::LiveSurfaceCount();
    // Drawn in one colour and closed, current here or not when it goes; the next one draws another colour.
    const struct {
        bool currentWhenClosed;
        float green;
    } rounds[] = {{false, 1.0f}, {true, 0.0f}, {false, 0.5f}};
    bool first = true;
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.currentWhenClosed ? "closed while current" : "closed after release");
        // Taken before the window exists, so the difference to the count after wglMakeCurrent
        // shows whether an idle surface was used.
        const size_t idle = w32c::wgl::IdleSurfaceCount();
        HWND h = Shown({40, 30, 104, 78});
        HDC dc = nullptr;
        HGLRC rc = Prepare(h, dc);
        ASSERT_NE(rc, nullptr);
        ASSERT_TRUE(wglMakeCurrent(dc, rc));
        const size_t taken = w32c::wgl::IdleSurfaceCount();
        // Whether an earlier test left a surface of this size is unknown, so the first round
        // proves nothing. Later rounds can count on the one the round before left behind.
        if (!first) {
            EXPECT_EQ(taken, idle - 1) << "the idle surface of that size is taken";
        }
        first = false;
        glClearColor(1.0f, round.green, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(SwapBuffers(dc));
        const ts::Capture c = ts::CaptureClient(h);
        ASSERT_EQ(c.width, 64);
        // Green changes from round to round, so an old picture left in the reused surface would be
        // noticed. For 0.5 the product 127.5 rounds to 128, which gives 0xFFFF8000.
        const uint32_t want = 0xFFFF0000u | uint32_t(std::lround(round.green * 255)) << 8;
        EXPECT_EQ(c.At(0, 0), want);
        EXPECT_EQ(c.At(63, 47), want);
        if (!round.currentWhenClosed) {
            EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
        }
        ReleaseDC(h, dc);
        EXPECT_TRUE(DestroyWindow(h));
        EXPECT_EQ(w32c::wgl::LiveSurfaceCount(), live);
        // Closing the window turns its live surface into an idle one, unless the limit is already
        // reached; then the count stays there.
        EXPECT_EQ(w32c::wgl::IdleSurfaceCount(), std::min(taken + 1, w32c::wgl::kIdleSurfaceLimit)) << "kept idle";
        if (round.currentWhenClosed) {
            EXPECT_EQ(wglGetCurrentContext(), rc) << "the context stays current, drawing nowhere";
            EXPECT_FALSE(SwapBuffers(dc));
            EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
        }
        EXPECT_TRUE(wglDeleteContext(rc));
    }
    // Twice as many windows as may be kept, in widths that differ from one another, so no round
    // can reuse a surface of an earlier one. The limit must hold after each window and be reached
    // exactly at the end.
    for (int i = 0; i < int(2 * w32c::wgl::kIdleSurfaceLimit); ++i) {
        ASSERT_NO_FATAL_FAILURE(DrawnAndClosed({0, 0, 10 + i, 10}));
        EXPECT_LE(w32c::wgl::IdleSurfaceCount(), w32c::wgl::kIdleSurfaceLimit);
    }
    EXPECT_EQ(w32c::wgl::IdleSurfaceCount(), w32c::wgl::kIdleSurfaceLimit);
    EXPECT_EQ(w32c::wgl::LiveSurfaceCount(), live);
}

} // namespace

namespace {

// Only a closed window's surface may stay past the idle budget: a larger pbuffer that goes is destroyed and
// leaves the surfaces kept for smaller views where they are.
TEST_F(WglTest, APbufferLargerThanTheIdleBudgetIsNotKept) {
    // Two different sizes, so the second window cannot take over the surface of the first and both
    // are left idle.
    for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(DrawnAndClosed({0, 0, 21 + i, 13}));
    const size_t idle = w32c::wgl::IdleSurfaceCount();
    ASSERT_GE(idle, 2u);
    // This window only supplies a DC. No context is made current on it, so it adds nothing to the
    // count compared below.
    HWND h = Shown({0, 0, 8, 8});
    HDC windowDc = GetDC(h);
    // Colour with alpha takes four bytes and depth with stencil another four, so 3000 * 3000
    // pixels come to 72,000,000 bytes.
    const int format = ChooseArb(windowDc, {WGL_DRAW_TO_PBUFFER_ARB, 1, WGL_COLOR_BITS_ARB, 24, WGL_ALPHA_BITS_ARB, 8,
                                            WGL_DEPTH_BITS_ARB, 24, WGL_STENCIL_BITS_ARB, 8});
    ASSERT_GT(format, 0);
    // Eight bytes a pixel, some 72 MB by the layer's estimate, past its 64.
    HPBUFFERARB pbuffer = wglCreatePbufferARB(windowDc, format, 3000, 3000, nullptr);
    ASSERT_NE(pbuffer, nullptr);
    EXPECT_TRUE(wglDestroyPbufferARB(pbuffer));
    // An equal count shows both halves of the rule: the pbuffer was not kept, and no smaller
    // surface was dropped to make room for it.
    EXPECT_EQ(w32c::wgl::IdleSurfaceCount(), idle);
    ReleaseDC(h, windowDc);
}

} // namespace
