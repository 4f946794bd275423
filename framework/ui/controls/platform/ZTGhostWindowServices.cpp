/*
 * Builds a ghost window with one view inside and later fits that window to an image.
 * CreateGhostWindow gives the view its identifier; ShowImageInGhostWindow finds the view by it,
 * hands over the image and works out the window's frame from the image size.
 */
#include "framework/ui/controls/platform/ZTGhostWindowServices.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/color/ZTGhostView.h"
#include "framework/ui/window/ZTGhostWindow.h"
#include "framework/ui/window/ZTSash.h"

namespace Zantor {

std::shared_ptr<ZTGhostWindow> CreateGhostWindow() {
    auto window = ZTGhostWindow::Create();
    auto view = ZTGhostView::Create();
    view->SetIdentifier(kGhostWindowViewId);
    view->SetFrame(window->GetClientRect());
    view->SetResizeFlags(15);
    view->SetVisible(true);
    view->SetEnabled(true);
    window->AddSubview(view);
    return window;
}

void ShowImageInGhostWindow(const std::shared_ptr<ZTGhostWindow>& window, const std::shared_ptr<ZTVOffscreen>& image,
                            std::optional<double> scale) {
    if (!window || !window->GetContentView() || !image) return;
    const std::shared_ptr<ZTView> view = window->FindViewById(kGhostWindowViewId);
    double factor = 1.0;
    if (scale) {
        factor = *scale > 0 ? *scale : 1.0;
        SetGhostViewImageAndScale(view, image, factor);
    } else {
        SetGhostViewImage(view, image);
    }
    auto length = [factor](int32_t pixels) {
        // An image 101 pixels wide at a scale of 2 gives 50, as fractions are cut off. The upper
        // limit keeps a very small scale from producing a value that int32_t cannot hold, and
        // leaves room for adding the frame's origin.
        return int32_t(std::clamp(std::trunc(pixels / factor), 0.0, double(std::numeric_limits<int32_t>::max() / 2)));
    };
    const SRect frame = window->GetFrame();
    const SRect content{frame.left, frame.top, frame.left + length(image->GetWidth()),
                        frame.top + length(image->GetHeight())};
    SRect next;
    window->FrameRectFromContentRect(next, content);
    window->SetFrame(next);
    window->Invalidate(window->GetFrameView()->GetBounds());
}

} // namespace Zantor
