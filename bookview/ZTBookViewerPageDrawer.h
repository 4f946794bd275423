#pragma once
// The flat view's spread: which spread is shown, its zoom (view pixels per image pixel) and the view
// position of its top-left corner, fitting it into a rectangle and drawing the visible part of its two
// page images. Only images the book already holds are drawn. Spread coordinates: the left page image
// from x = 0, the right one after it, both from y = 0.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTBookViewerBook;
class ZTGraphicContext;
class ZTVOffscreen;

// Shrinks (w, h) to the aspect of (sw, sh) where the thing does not fit; false, unchanged, when it fits
// or any size is 0.
bool FitSizeKeepingAspect(int32_t& w, int32_t& h, int32_t sw, int32_t sh);

class ZTBookViewerPageDrawer {
public:
    // Below this the zoom is not changed: a picture of no size has nothing to zoom back from.
    static constexpr double kMinimumZoom = 0.05;

    void SetBook(const std::shared_ptr<ZTBookViewerBook>& book);
    void ZoomAt(double zoom, double x, double y);
    bool NextSpread();
    bool PreviousSpread();
    void FitToRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void Draw(ZTGraphicContext& context, const SRect& clip);
    void Pan(double dx, double dy) {
        offsetX += dx;
        offsetY += dy;
    }

    std::shared_ptr<ZTBookViewerBook> book;
    double zoom = 1.0;
    double offsetX = 0;
    double offsetY = 0;
    int32_t spread = 0;

private:
    void DrawSpread(ZTGraphicContext& context, const SRect& dest, const SRect& src);
    static void DrawPage(ZTGraphicContext& context, const SRect& dest, const SRect& src,
                         const std::shared_ptr<ZTVOffscreen>& image, const SSize& size, int32_t x0);
    static void DrawImage(ZTGraphicContext& context, const SRect& dest, const std::shared_ptr<ZTVOffscreen>& image,
                          const SRect& src);
};

} // namespace Zantor
