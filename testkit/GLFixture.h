#pragma once
// GL tests over real platform windows: the shared resource, view contexts on boards, read-back of what a
// context drew. Mesa's software rasteriser whatever the machine has.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/gl/ZTGLCall.h"
#include "framework/gl/ZTOpenGLSharedResource.h"
#include "framework/gl/tests/GLTestContext.h"
#include "framework/platform/BoardWindowsWin.h"
#include "framework/platform/tests/WindowProcTestKit.h"

namespace gltest {

class GLWindowTest : public wpt::WindowProcTest {
protected:
    void SetUp() override {
        PinSoftwareRenderer();
        wpt::WindowProcTest::SetUp();
        Zantor::ZTOpenGLSharedResource::Create();
    }

    void TearDown() override {
        Zantor::ZTGLReleaseCurrentContext();
        views_.clear();
        Zantor::ZTOpenGLSharedResource::ReleaseContext();
        Zantor::ZTOpenGLSharedResource::DestroyGlobal();
        wpt::WindowProcTest::TearDown();
    }

    // A shown top-level window with the given client-ish size.
    Zantor::Legacy::SPlatformWindow* Window(int width = 64, int height = 48) {
        return Shown(0, RECT{20, 20, 20 + width, 20 + height});
    }

    // A shown board of the window at that place, and the id it got.
    int32_t Board(Zantor::Legacy::SPlatformWindow* window, const RECT& at) {
        const int32_t id = Zantor::Legacy::CreateBoardWindow(window, nullptr, nullptr);
        Zantor::Legacy::MoveBoard(window, id, Zantor::SRect{at.left, at.top, at.right, at.bottom});
        Zantor::Legacy::ShowBoard(window, id, true);
        return id;
    }

    // A view context as the window layer's factory makes it; kept until the test ends.
    std::shared_ptr<Zantor::ZTOpenGLGraphicContext> ViewContext(Zantor::Legacy::SPlatformWindow* window,
                                                                int32_t boardId) {
        auto context = std::dynamic_pointer_cast<Zantor::ZTOpenGLGraphicContext>(
            Zantor::ZTOpenGLSharedResource::CreateGraphicContext(window, boardId));
        views_.push_back(context);
        return context;
    }

    // The current context's drawing buffer, bottom-up RGBA.
    static std::vector<uint8_t> ReadBack(int width, int height) {
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
        ::glPixelStorei(GL_PACK_ALIGNMENT, 1);
        Zantor::ZTGLCall::glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // Boards of the window that exist and are hidden.
    static int HiddenBoards(Zantor::Legacy::SPlatformWindow* window) {
        int count = 0;
        for (const auto& [id, entry] : window->boards) {
            HWND board = Zantor::Legacy::GetChildWindowHandle(window, id);
            if (board && !IsWindowVisible(board)) ++count;
        }
        return count;
    }

private:
    std::vector<std::shared_ptr<Zantor::ZTOpenGLGraphicContext>> views_;
};

} // namespace gltest
