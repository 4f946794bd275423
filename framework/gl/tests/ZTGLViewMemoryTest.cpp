// A GL view opened and closed many times in the hub's default multisample format keeps the process's resident
// memory flat: nothing the view, its context, its window or its drawing buffer had stays behind.
#include <gtest/gtest.h>

#include <string>

#include "framework/gl/ZTGLContext.h"
#include "framework/gl/ZTOpenGLGraphicContext.h"
#include "framework/gl/ZTOpenGLSharedResource.h"
#include "framework/platform/PlatformFrameworkWin.h"
#include "framework/platform/PlatformWindowWin.h"
#include "testkit/GLFixture.h"
#include "testkit/ResidentMemory.h"

namespace {

using namespace Zantor;

class ViewMemoryTest : public gltest::GLWindowTest {
protected:
    // A window of its own (the kit keeps none of it), a board, a view context drawn once; then all of it goes.
    int Cycle(int width, int height) {
        Legacy::SPlatformWindow* w = Legacy::CreatePlatformWindow(callbacks_, 0, 0, 0, 0, nullptr, nullptr);
        SetWindowPos(w->handle, nullptr, 10, 10, width + 20, height + 20, SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(w->handle, SW_SHOW);
        const int32_t board = Board(w, RECT{0, 0, width, height});
        int samples = -1;
        {
            auto view = std::dynamic_pointer_cast<ZTOpenGLGraphicContext>(
                ZTOpenGLSharedResource::CreateGraphicContext(w, board));
            if (view && view->IsValid()) {
                view->BeginDraw();
                ZTGLCall::glClearColor(0.2f, 0.4f, 0.6f, 1);
                ZTGLCall::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                const int attribute = WGL_SAMPLES_ARB;
                HDC dc = view->GetRecord()->deviceContext;
                wglGetPixelFormatAttribivARB(dc, GetPixelFormat(dc), 0, 1, &attribute, &samples);
                view->EndDraw();
            }
        }
        Legacy::DestroyPlatformWindow(w, false);
        Legacy::FreePlatformWindow(w);
        Drain();
        return samples;
    }
    // Views of that size opened and closed in the hub's default format: each keeps well under 64 KiB.
    void ExpectFlat(int warmUp, int cycles, int width, int height) {
        const SGLPixelFormat format = GetDefaultGLPixelFormat();
        ZTOpenGLSharedResource::RegisterFactories(&format, &format);
        ZTOpenGLSharedResource::CreateContextOnWindow(Window(), &format);
        ASSERT_TRUE(ZTOpenGLSharedResource::HasValidContext());
        // A closed view may leave a few kilobytes of the allocator's own; a megabyte a view is what was kept.
        constexpr long kBoundKiB = 64;
        ASSERT_EQ(Cycle(width, height), 4) << "the hub's default format is multisampled";
        for (int i = 0; i < warmUp; ++i) Cycle(width, height);
        const long before = testkit::ResidentKiB();
        for (int i = 0; i < cycles; ++i) Cycle(width, height);
        const long perCycle = (testkit::ResidentKiB() - before) / cycles;
        RecordProperty("KiBPerCycle", std::to_string(perCycle));
        EXPECT_LT(perCycle, kBoundKiB) << "KiB kept by each of " << cycles << " views of " << width << " x " << height;
    }
};

TEST_F(ViewMemoryTest, OpeningAndClosingAMultisampledViewKeepsResidentMemoryFlat) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed blocks: resident memory says nothing here";
#endif
    ExpectFlat(10, 100, 400, 300);
}

// A view as large as a full-HD screen holds more than the idle surfaces' budget: reopened, it still keeps
// memory flat.
TEST_F(ViewMemoryTest, OpeningAndClosingAFullScreenMultisampledViewKeepsResidentMemoryFlat) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed blocks: resident memory says nothing here";
#endif
    ExpectFlat(3, 30, 1920, 1080);
}

} // namespace
