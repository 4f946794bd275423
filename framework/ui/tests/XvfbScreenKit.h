#pragma once
// A private Xvfb that the stand-in presents to, and the comparison of what the X11 server shows for a
// window's client area with what the presenter holds for it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/ui/window/ZTWindow.h"
#include "win32compat/testing/TestSurface.h"
// Last: the X11 headers define names the stand-in's headers use.
#include "testkit/XvfbServer.h"

namespace xvfbscreen {

class Screen {
public:
    // False (with the reason) when the server cannot be had; the caller skips or fails.
    bool Start(std::string& reason) {
        const std::string program = xvfb::FindProgram();
        if (program.empty()) {
            reason = "Xvfb is not installed";
            return false;
        }
        if (!server_.Start(program)) {
            reason = "Xvfb did not start";
            return false;
        }
        viewer_ = XOpenDisplay(server_.Name().c_str());
        if (!viewer_ || !w32c::testsurface::ConnectDisplay(server_.Name().c_str())) {
            reason = "no connection to Xvfb";
            return false;
        }
        return true;
    }
    void Stop() {
        w32c::testsurface::DisconnectDisplay();
        if (viewer_) XCloseDisplay(viewer_);
        viewer_ = nullptr;
    }
    // Differing pixels between the screen and the presenter. The display's focus notices reach the windows
    // after a sync and may redraw one (its active look), so a difference is looked at again after settle,
    // a bounded number of times.
    int Compare(const std::shared_ptr<Zantor::ZTWindow>& window, const std::function<void()>& settle) {
        int wrong = CompareOnce(window);
        for (int round = 0; round < 20 && wrong > 0; ++round) {
            settle();
            wrong = CompareOnce(window);
        }
        return wrong;
    }
    // Read from the root window: a maximised window's own X11 window reaches past the screen's edges.
    int CompareOnce(const std::shared_ptr<Zantor::ZTWindow>& window) {
        namespace ts = w32c::testsurface;
        ts::SyncDisplay();
        const HWND handle = window->GetPlatformWindow()->handle;
        if (ts::DisplayWindowOf(handle) == 0) {
            ADD_FAILURE() << "no X11 window";
            return -1;
        }
        const ts::Capture capture = ts::CaptureClient(handle);
        Zantor::SPoint origin;
        window->ClientToScreen(origin, Zantor::SPoint{0, 0});
        XImage* image = XGetImage(viewer_, DefaultRootWindow(viewer_), origin.x, origin.y, unsigned(capture.width),
                                  unsigned(capture.height), AllPlanes, ZPixmap);
        if (!image || capture.pixels.empty()) {
            ADD_FAILURE() << "no screenshot of " << capture.width << "x" << capture.height << " at " << origin.x << ","
                          << origin.y;
            if (image) XDestroyImage(image);
            return -1;
        }
        int wrong = 0;
        for (int y = 0; y < capture.height; ++y)
            for (int x = 0; x < capture.width; ++x)
                wrong += (uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF) != (capture.At(x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return wrong;
    }

private:
    xvfb::Server server_;
    Display* viewer_ = nullptr;
};

} // namespace xvfbscreen
