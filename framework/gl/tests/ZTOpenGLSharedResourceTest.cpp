// The shared GL context across framework windows, the view contexts that share with it, and the scope
// that runs GL work in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "framework/app/ZTWindowHooks.h"
#include "framework/foundation/ZTException.h"
#include "framework/gl/ZT3DCOpenGLBufferRegistry.h"
#include "testkit/GLFixture.h"
#include "win32compat/testing/TestSettings.h"
#include "win32compat/testing/TestSurface.h"

namespace {

using namespace Zantor;
namespace gl = Zantor::ZTGLCall;

// Stands in for the window layer's registries.
std::map<uint32_t, WindowHookHandler>& Hooks() {
    // Created on first use and kept for the whole process, so the fixture has to empty it around
    // each test.
    static std::map<uint32_t, WindowHookHandler> m;
    return m;
}
std::map<uint32_t, GraphicContextFactory>& Factories() {
    static std::map<uint32_t, GraphicContextFactory> m;
    return m;
}

// Plays the window layer: it catches what the shared resource registers and lets a test fire those
// hooks at chosen moments.
class SharedResourceTest : public gltest::GLWindowTest {
protected:
    void SetUp() override {
        gltest::GLWindowTest::SetUp();
        Hooks().clear();
        Factories().clear();
        // The registrars must be in place before RegisterDefaultFactories, whose registrations
        // they file by kind; a second registration of a kind replaces the first.
        SetWindowHookRegistrars(SWindowHookRegistrars{
            [](uint32_t kind, WindowHookHandler h) { Hooks()[kind] = std::move(h); },
            [](uint32_t kind, GraphicContextFactory f) { Factories()[kind] = std::move(f); }});
        ZTOpenGLSharedResource::RegisterDefaultFactories();
    }
    void TearDown() override {
        // Empty registrars go in first, so nothing can register into the maps while they are
        // cleared.
        SetWindowHookRegistrars(SWindowHookRegistrars{});
        Hooks().clear();
        Factories().clear();
        gltest::GLWindowTest::TearDown();
    }

    // As fired here, kind 1 announces a new window, 3 an accepted quit and 4 a window about to go.
    // at() throws if the hook was not registered.
    static void WindowCreated(Legacy::SPlatformWindow* w) { Hooks().at(1)(1, w); }
    static void QuitAccepted() { Hooks().at(3)(3, nullptr); }
    // As the window layer tells it, then the window and its record go.
    void WindowDestroyed(Legacy::SPlatformWindow* w) {
        // The hook runs while the window and its record still exist, so the shared context can be
        // taken down on a live window.
        Hooks().at(4)(4, w);
        Legacy::DestroyPlatformWindow(w, false);
        // Taken off the list before the record is freed, so made_ keeps no dangling pointer. The
        // window must be in the list, since erasing the end iterator is undefined.
        made_.erase(std::find(made_.begin(), made_.end(), w));
        Legacy::FreePlatformWindow(w);
    }
    std::shared_ptr<ZTOpenGLGraphicContext> Surface(Legacy::SPlatformWindow* w, int32_t board) {
        // Goes through the registered factory, as the window layer would; the result is null if it
        // is not an OpenGL context.
        auto c = std::dynamic_pointer_cast<ZTOpenGLGraphicContext>(Factories().at(2)(w, uint32_t(board)));
        kept_.push_back(c);
        return c;
    }

    // A 2 x 2 texture of one colour, made in the shared context.
    static GLuint SharedTexture(uint8_t r, uint8_t g, uint8_t b) {
        // The scope lasts until the return, so the caller's own context is current again
        // afterwards.
        ZTOpenGLSharedContextScope scope;
        // Four texels of four bytes, with alpha at full.
        const uint8_t texel[16] = {r, g, b, 255, r, g, b, 255, r, g, b, 255, r, g, b, 255};
        GLuint name = 0;
        gl::glGenTextures(1, &name);
        gl::glBindTexture(GL_TEXTURE_2D, name);
        // The default minifying filter wants mipmaps; with a single level the texture would be
        // incomplete and would not be sampled.
        gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        // Completes the upload before another context draws with the texture.
        glFinish();
        return name;
    }

    // Draws the texture over the whole view and answers the colour of its middle pixel.
    static uint32_t DrawTexture(ZTOpenGLGraphicContext& view, GLuint texture, int width, int height) {
        view.BeginDraw();
        gl::glClearColor(0, 0, 0, 1);
        gl::glClear(GL_COLOR_BUFFER_BIT);
        gl::glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Maps 0 to 1 onto the whole view in both directions, so the unit quad below covers it.
        gl::gluOrtho2D(0, 1, 0, 1);
        gl::glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gl::glEnable(GL_TEXTURE_2D);
        gl::glBindTexture(GL_TEXTURE_2D, texture);
        // Replaces the current colour with the texel, so the pixel read back is the texture's own
        // colour.
        gl::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        gl::glBegin(GL_QUADS);
        gl::glTexCoord2f(0, 0), gl::glVertex2f(0, 0);
        gl::glTexCoord2f(1, 0), gl::glVertex2f(1, 0);
        gl::glTexCoord2f(1, 1), gl::glVertex2f(1, 1);
        gl::glTexCoord2f(0, 1), gl::glVertex2f(0, 1);
        glEnd();
        gl::glDisable(GL_TEXTURE_2D);
        // Read inside the drawing, before anything is presented.
        const auto pixels = ReadBack(width, height);
        // For 16 x 16 this is (8 * 16 + 8) * 4 = byte 544, well away from the edges.
        const size_t at = (size_t(height / 2) * size_t(width) + size_t(width / 2)) * 4;
        // Packs the pixel as 0xRRGGBB and drops alpha, so pure red gives 0xFF0000.
        return uint32_t(pixels[at]) << 16 | uint32_t(pixels[at + 1]) << 8 | pixels[at + 2];
    }

    // Keeps the views alive after a test's local pointers have gone.
    std::vector<std::shared_ptr<ZTOpenGLGraphicContext>> kept_;
};

TEST_F(SharedResourceTest, RegistersItsHooksAndFactoryWithTheWindowLayer) {
    EXPECT_EQ(Hooks().count(1), 1u);
    EXPECT_EQ(Hooks().count(3), 1u);
    EXPECT_EQ(Hooks().count(4), 1u);
    EXPECT_EQ(Factories().count(2), 1u);
    // Registering makes no context yet; that waits for the first window.
    EXPECT_FALSE(ZTOpenGLSharedResource::HasValidContext());
}

TEST_F(SharedResourceTest, ATextureOfTheSharedContextDrawsInViewsOfEveryWindowAfterASecondWindow) {
    Legacy::SPlatformWindow* first = Window();
    WindowCreated(first);
    ASSERT_TRUE(ZTOpenGLSharedResource::HasValidContext());
    EXPECT_EQ(ZTOpenGLSharedResource::GetHostWindow(), first);
    // The shared context sits on a hidden board of its host window.
    EXPECT_EQ(HiddenBoards(first), 1);

    // Made before the context moves, to test later that this older view still shares.
    auto early = Surface(first, Board(first, RECT{0, 0, 16, 16}));
    ASSERT_TRUE(early->IsValid());
    const GLuint red = SharedTexture(255, 0, 0);

    Legacy::SPlatformWindow* second = Window();
    // A second window takes over as host: the hidden board leaves the first window and appears on
    // this one.
    WindowCreated(second);
    ASSERT_TRUE(ZTOpenGLSharedResource::HasValidContext());
    EXPECT_EQ(ZTOpenGLSharedResource::GetHostWindow(), second);
    EXPECT_EQ(HiddenBoards(first), 0);
    EXPECT_EQ(HiddenBoards(second), 1);
    EXPECT_EQ(first->boards.size(), 1u) << "only the view's board is left on the first window";

    // Made before the move, still alive after it.
    {
        ZTOpenGLSharedContextScope scope;
        EXPECT_TRUE(gl::glIsTexture(red));
    }
    auto late = Surface(second, Board(second, RECT{0, 0, 16, 16}));
    ASSERT_TRUE(late->IsValid());
    EXPECT_EQ(DrawTexture(*late, red, 16, 16), 0xFF0000u);
    EXPECT_EQ(DrawTexture(*early, red, 16, 16), 0xFF0000u);
    // Made after the move and drawn in the view from before it, so sharing holds for new objects
    // too and not just for old ones.
    const GLuint green = SharedTexture(0, 255, 0);
    EXPECT_EQ(DrawTexture(*early, green, 16, 16), 0x00FF00u);
}

TEST_F(SharedResourceTest, TheQuitHookDeletesTheSharedContextAndItsChild) {
    Legacy::SPlatformWindow* w = Window();
    WindowCreated(w);
    ASSERT_TRUE(ZTOpenGLSharedResource::HasValidContext());
    // Deletes the context while its host window still exists, so the hidden board has to be
    // removed as well.
    QuitAccepted();
    EXPECT_FALSE(ZTOpenGLSharedResource::HasValidContext());
    EXPECT_EQ(ZTOpenGLSharedResource::GetHostWindow(), nullptr);
    EXPECT_EQ(ZTOpenGLSharedResource::GetChildId(), 0);
    // No view was made on this window, so the hidden board was its only one.
    EXPECT_TRUE(w->boards.empty());
    // A view made now does not share, but works.
    auto view = Surface(w, Board(w, RECT{0, 0, 8, 8}));
    EXPECT_TRUE(view->IsValid());
}

TEST_F(SharedResourceTest, DestroyingTheHostWindowDropsTheContextAndTheNextWindowMakesANewOne) {
    Legacy::SPlatformWindow* first = Window();
    WindowCreated(first);
    ASSERT_TRUE(ZTOpenGLSharedResource::HasValidContext());
    // Left undeleted on purpose of the case: the context goes away with a live texture in it.
    SharedTexture(255, 0, 0);
    WindowDestroyed(first);
    EXPECT_FALSE(ZTOpenGLSharedResource::HasValidContext());
    EXPECT_EQ(ZTOpenGLSharedResource::GetHostWindow(), nullptr);
    EXPECT_EQ(ZTOpenGLSharedResource::GetChildId(), 0);

    // The freed record is not touched again.
    Legacy::SPlatformWindow* second = Window();
    // The host pointer was cleared above, so this creation starts afresh instead of moving a
    // context off a destroyed window.
    WindowCreated(second);
    ASSERT_TRUE(ZTOpenGLSharedResource::HasValidContext());
    EXPECT_EQ(ZTOpenGLSharedResource::GetHostWindow(), second);
    EXPECT_EQ(HiddenBoards(second), 1);
    auto view = Surface(second, Board(second, RECT{0, 0, 16, 16}));
    ASSERT_TRUE(view->IsValid());
    // A new texture, because the earlier one went with its context.
    const GLuint blue = SharedTexture(0, 0, 255);
    EXPECT_EQ(DrawTexture(*view, blue, 16, 16), 0x0000FFu);
}

TEST_F(SharedResourceTest, AnotherWindowGoingLeavesTheContextWhereItIs) {
    Legacy::SPlatformWindow* host = Window();
    WindowCreated(host);
    // Not announced through WindowCreated; otherwise the context would have moved here and this
    // would be the host.
    Legacy::SPlatformWindow* other = Window();
    WindowDestroyed(other);
    EXPECT_TRUE(ZTOpenGLSharedResource::HasValidContext());
    EXPECT_EQ(ZTOpenGLSharedResource::GetHostWindow(), host);
}

TEST_F(SharedResourceTest, ScopesNestAndRestoreTheCallersContext) {
    Legacy::SPlatformWindow* w = Window();
    WindowCreated(w);
    auto view = Surface(w, Board(w, RECT{0, 0, 8, 8}));
    ASSERT_TRUE(view->IsValid());
    HGLRC shared = ZTOpenGLSharedResource::GetSharedGraphicContext().GetRecord()->glContext;
    // Gives the outer scope a context other than the shared one to restore.
    ASSERT_TRUE(view->MakeCurrent());
    {
        ZTOpenGLSharedContextScope outer;
        EXPECT_EQ(wglGetCurrentContext(), shared);
        {
            ZTOpenGLSharedContextScope inner;
            EXPECT_EQ(wglGetCurrentContext(), shared);
        }
        // The inner scope goes back to what was current when it began, which is the shared context
        // and not the view's.
        EXPECT_EQ(wglGetCurrentContext(), shared);
    }
    EXPECT_EQ(wglGetCurrentContext(), view->GetRecord()->glContext);
    // Context and device context are restored as a pair; drawing would otherwise go to another
    // surface.
    EXPECT_EQ(wglGetCurrentDC(), view->GetRecord()->deviceContext);

    // A caller with nothing current must also end with nothing current.
    ZTGLReleaseCurrentContext();
    { ZTOpenGLSharedContextScope scope; }
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

TEST_F(SharedResourceTest, WithoutASharedContextTheScopeLeavesTheCurrentContextAlone) {
    Legacy::SPlatformWindow* w = Window();
    // No window was announced, so there is no shared context for the scope to switch to.
    auto view = Surface(w, Board(w, RECT{0, 0, 8, 8}));
    ASSERT_TRUE(view->MakeCurrent());
    {
        ZTOpenGLSharedContextScope scope;
        EXPECT_EQ(wglGetCurrentContext(), view->GetRecord()->glContext);
    }
    EXPECT_EQ(wglGetCurrentContext(), view->GetRecord()->glContext);
    // The registry's release also has to leave the caller's context alone when there is no shared
    // one.
    ZT3DCOpenGLBufferRegistry::Get().ReleaseAll();
    EXPECT_EQ(wglGetCurrentContext(), view->GetRecord()->glContext);
}

TEST_F(SharedResourceTest, WithoutAnInstanceTheSharedContextIsMissing) {
    ZTOpenGLSharedResource::DestroyGlobal();
    // Asking for the context throws without an instance, while HasValidContext simply answers
    // false.
    EXPECT_THROW(ZTOpenGLSharedResource::GetSharedGraphicContext(), ZTException);
    EXPECT_FALSE(ZTOpenGLSharedResource::HasValidContext());
    // The hook is still in the map and fires with no instance behind it; it must neither fail nor
    // make one.
    WindowCreated(Window());
    EXPECT_FALSE(ZTOpenGLSharedResource::HasValidContext());
}

TEST(GLContextRecordTest, ARecordWithoutAWindowFailsAndStaysInvalid) {
    gltest::PinSoftwareRenderer();
    ZTGLContext* record = ZTGLContextCreate();
    ASSERT_NE(record, nullptr);
    // Releasing a record that holds nothing counts as success, and so does a null one below,
    // whereas making it current or swapping is refused.
    EXPECT_EQ(ZTGLContextRelease(record), 1);
    EXPECT_EQ(ZTGLContextMakeCurrent(record), 0);
    EXPECT_EQ(ZTGLContextSwapBuffers(record), 0);
    const SGLPixelFormat format = GetDefaultGLPixelFormat();
    EXPECT_EQ(ZTGLContextInitialize(&format, record, nullptr, nullptr), 0);
    EXPECT_EQ(record->valid, 0);
    EXPECT_EQ(record->deviceContext, nullptr);
    // Starts from 5 so that the zeros must have been written by the call.
    SIZE size{5, 5};
    ZTGLContextGetClientSize(record, size);
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 0);
    ZTGLContextFree(record);
    EXPECT_EQ(ZTGLContextRelease(nullptr), 1);
}

} // namespace

namespace {

// Right and bottom are exclusive: {23, 0, 24, 1} is the single pixel in the top right corner of a
// 24-wide view.
struct Quad {
    int left, top, right, bottom;  // client pixels, top-down
    uint32_t rgb;
};

class ViewContextTest : public gltest::GLWindowTest {};

TEST_F(ViewContextTest, PixelAlignedQuadsArePresentedOnTheBoardExactly) {
    constexpr int kWidth = 24, kHeight = 18;
    Legacy::SPlatformWindow* w = Window(80, 60);
    const int32_t board = Board(w, RECT{4, 6, 4 + kWidth, 6 + kHeight});
    auto view = ViewContext(w, board);
    ASSERT_TRUE(view->IsValid());
    // The second and third quads overlap at x 6 to 9 and y 5 to 8, where the later one must win.
    // The last two are single corner pixels, which a shift by one pixel or an upside-down picture
    // would misplace.
    const Quad quads[] = {{0, 0, kWidth, kHeight, 0x000000}, {2, 3, 10, 9, 0xFF3080},
                          {6, 5, 20, 16, 0x17C301}, {23, 0, 24, 1, 0x0000FF}, {0, 17, 1, 18, 0x7F7F7F}};
    view->BeginDraw();
    gl::glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is the height and top is 0, which turns GL's upward rows around so that vertices are
    // client pixels counted downwards.
    gl::gluOrtho2D(0, kWidth, kHeight, 0);
    gl::glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (const Quad& q : quads) {
        // The casts keep the low byte: 0xFF3080 gives FF, 30 and 80.
        gl::glColor4ub(GLubyte(q.rgb >> 16), GLubyte(q.rgb >> 8), GLubyte(q.rgb), 255);
        gl::glBegin(GL_QUADS);
        gl::glVertex2i(q.left, q.top);
        gl::glVertex2i(q.right, q.top);
        gl::glVertex2i(q.right, q.bottom);
        gl::glVertex2i(q.left, q.bottom);
        glEnd();
    }
    // Presents the frame; the capture below reads the board's window, not the GL buffer.
    view->EndDraw();

    // The model: each quad paints its pixels over the ones before.
    std::vector<uint32_t> model(size_t(kWidth) * kHeight, 0);
    for (const Quad& q : quads)
        for (int y = q.top; y < q.bottom; ++y)
            for (int x = q.left; x < q.right; ++x) model[size_t(y) * kWidth + size_t(x)] = q.rgb;
    const auto shown = w32c::testsurface::CaptureClient(Legacy::GetChildWindowHandle(w, board));
    // The sizes are settled before the loops, which index the capture and the model with the same
    // coordinates.
    ASSERT_EQ(shown.width, kWidth);
    ASSERT_EQ(shown.height, kHeight);
    int wrong = 0;
    // The top byte is masked off because the model holds colour alone. All mismatches are counted
    // and the first five printed.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if ((shown.At(x, y) & 0xFFFFFFu) != model[size_t(y) * kWidth + size_t(x)] && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << shown.At(x, y) << " instead of "
                              << model[size_t(y) * kWidth + size_t(x)];
    EXPECT_EQ(wrong, 0);
}

TEST_F(ViewContextTest, OnlyACurrentContextSwapsAndOnlyAGLContextIsMadeCurrent) {
    Legacy::SPlatformWindow* w = Window();
    auto view = ViewContext(w, Board(w, RECT{0, 0, 8, 8}));
    ASSERT_TRUE(view->IsValid());
    ZTOpenGLGraphicContext::ReleaseCurrent();
    // The record is valid, but its context is not current, so the swap is refused.
    EXPECT_EQ(ZTGLContextSwapBuffers(view->GetRecord()), 0);
    // A graphic context of another kind is turned down and leaves nothing current.
    EXPECT_EQ(ZTOpenGLGraphicContext::MakeCurrentIfOpenGL(std::make_shared<ZTGraphicContext>()), 0);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(ZTOpenGLGraphicContext::MakeCurrentIfOpenGL(view), 1);
    EXPECT_TRUE(ZTGLContextIsCurrent(view->GetRecord()));
    EXPECT_EQ(ZTGLContextSwapBuffers(view->GetRecord()), 1);
    // Released while current, so the release also has to clear the thread's current context.
    EXPECT_EQ(view->Release(), 1);
    EXPECT_FALSE(view->IsValid());
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

TEST_F(ViewContextTest, WithoutTheMultisampleExtensionTheDescriptorPathStillGivesAContext) {
    // Hidden before the view is made, since the pixel format is chosen at creation.
    w32c::testsettings::ScopedSetting hide("QUILVANE_GL_HIDDEN_EXTENSIONS", "WGL_ARB_multisample");
    Legacy::SPlatformWindow* w = Window();
    auto view = ViewContext(w, Board(w, RECT{0, 0, 8, 8}));
    ASSERT_TRUE(view->IsValid());
    // Starts at -1, so the 0 below is GL's own answer that the view has no multisampling.
    GLint samples = -1;
    gl::glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 0);
}

} // namespace
