/*
 * Works out where the popup number editor opens beside a control, taking the remembered size but
 * not the remembered position, then moves the frame inside the monitor's work area.
 */
#include "framework/platform/PopupNumberEditWin.h"

#include <algorithm>

#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTString.h"
#include "framework/platform/PlacementHooksWin.h"

namespace Zantor {

SRect GetPopupNumberEditFrame(const SRect& anchor) {
    SMonitorInfo monitor;
    GetMonitorRects(monitor, anchor);
    int32_t width = kPopupNumberEditWidth;
    int32_t height = kPopupNumberEditHeight;
    SRect stored{};
    if (Legacy::LoadPlacementRect(stored, ZTString(kPopupNumberEditPlacement))) {
        // In 64 bits: a damaged store's edges lie anywhere in the plane.
        width = int32_t(std::clamp<int64_t>(int64_t(stored.right) - stored.left, kPopupNumberEditMinimum.width,
                                            kPopupNumberEditMaximum.width));
        height = int32_t(std::clamp<int64_t>(int64_t(stored.bottom) - stored.top, kPopupNumberEditMinimum.height,
                                             kPopupNumberEditMaximum.height));
    }
    // With a width of 500 and a work area ending at 1920, an anchor ending at 1400 needs 1910 and
    // the popup opens at 1410. An anchor ending at 1410 needs 1920, which is not less, so it goes
    // left.
    int32_t left = anchor.right + width + 10 < monitor.workArea.right ? anchor.right + 10 : anchor.left - width - 10;
    int32_t top = (anchor.top + anchor.bottom - height) / 2;
    SRect frame{left, top, left + width, top + height};
    SRect inside{};
    SRect::KeepInsideHorizontally(inside, frame, monitor);
    SRect::KeepInsideVertically(frame, inside, monitor);
    return frame;
}

} // namespace Zantor
