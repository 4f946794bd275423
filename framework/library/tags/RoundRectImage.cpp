#include "framework/library/tags/RoundRectImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

// Sine and cosine values just short of a whole number still count as it.
int32_t Truncated(double v) { return int32_t(v >= 0 ? v + 1e-8 : v - 0.99999999); }

} // namespace

std::shared_ptr<ZTVOffscreen> MakeRoundRectImage(int32_t width, int32_t height, int32_t radius,
                                                 const ZTRGBColor& color, const ZTChannel& alpha) {
    if (width <= 0 || height <= 0) return nullptr;
    const int32_t w = 2 * width, h = 2 * height;
    const int32_t r = std::clamp(2 * radius, 0, std::min(w, h) / 2);
    // Corner centres clockwise from the lower right, each arc a quarter turn in steps of 15 degrees.
    const SPoint centres[4] = {{w - r, h - r}, {r, h - r}, {r, r}, {w - r, r}};
    std::vector<SPoint> points;
    for (int32_t corner = 0; corner < 4; ++corner)
        for (int32_t degrees = corner * 90; degrees <= corner * 90 + 90; degrees += 15) {
            const double a = degrees * M_PI / 180.0;
            points.push_back(SPoint{centres[corner].x + Truncated(std::cos(a) * r),
                                    centres[corner].y + Truncated(std::sin(a) * r)});
        }
    auto large = ZTVOffscreen::Create();
    large->InitColor(w, h, 1);
    if (large->GetWidth() != w || large->GetHeight() != h) return nullptr;
    {
        ZTVOffscreenGraphicContext context;
        context.SetTarget(large);
        context.SetClipRect(SRect{0, 0, w, h});
        context.FillPolygon(points, color, alpha, nullptr, 0);
        context.EndDraw();
    }
    auto image = ZTVOffscreen::Create();
    image->InitColor(width, height, 1);
    if (image->GetWidth() != width || image->GetHeight() != height) return nullptr;
    ZTPiece(large).DrawScaled(image, 0, 0, width, height, 0, 0, w, h, 0, 256);
    return image;
}

} // namespace Zantor
