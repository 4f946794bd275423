/*
 * Draws by narrowing down: Draw clips the spread in view pixels and finds the matching spread
 * pixels, DrawSpread splits these between the two pages, DrawPage turns each share into texels,
 * and DrawImage copies or resamples them. Zoom and offsets are shared state that FitToRect, ZoomAt
 * and Pan change and Draw reads. Turning to another spread leaves them alone, so a spread of
 * another size is centred again only by a new FitToRect.
 */
#include "bookview/ZTBookViewerPageDrawer.h"

#include <algorithm>

#include "bookview/ZTBookViewerBook.h"
#include "bookview/ZTBookViewerPageImages.h"
#include "framework/foundation/ZTColor.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

constexpr uint8_t kBackground = 192;
constexpr int32_t kBlendCopy = 1;

// The part of the spread rectangle `part` (inside src) in view coordinates of dest.
SRect MapToView(const SRect& part, const SRect& src, const SRect& dest) {
    // The products need 64 bits. Each edge is mapped by itself, so the edge two pages share lands
    // on one view pixel and leaves no seam. src must not be empty, since its size is the divisor;
    // Draw returns earlier in that case.
    const int64_t sw = src.right - src.left, sh = src.bottom - src.top;
    const int64_t dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    auto mx = [&](int32_t x) { return int32_t(dest.left + (int64_t(x) - src.left) * dw / sw); };
    auto my = [&](int32_t y) { return int32_t(dest.top + (int64_t(y) - src.top) * dh / sh); };
    return SRect{mx(part.left), my(part.top), mx(part.right), my(part.bottom)};
}

} // namespace

// The tighter side stays and the other follows from the aspect, rounded down. A 400 x 300 box for
// a 1000 x 500 picture has the smaller aspect (1.33 against 2), so h = 400 * 500 / 1000 = 200.
bool FitSizeKeepingAspect(int32_t& w, int32_t& h, int32_t sw, int32_t sh) {
    if ((w >= sw && h >= sh) || w == 0 || h == 0 || sw == 0 || sh == 0) return false;
    if (w < sw && h < sh) {
        if (double(w) / double(h) < double(sw) / double(sh)) h = int32_t(int64_t(w) * sh / sw);
        else w = int32_t(int64_t(h) * sw / sh);
    } else if (w < sw) {
        h = int32_t(int64_t(w) * sh / sw);
    } else {
        w = int32_t(int64_t(h) * sw / sh);
    }
    return true;
}

// A null book is accepted: Draw then paints only the background and turning pages answers false.
void ZTBookViewerPageDrawer::SetBook(const std::shared_ptr<ZTBookViewerBook>& b) {
    book = b;
    zoom = 1.0;
    offsetX = offsetY = 0;
    spread = 0;
}

void ZTBookViewerPageDrawer::ZoomAt(double z, double x, double y) {
    // Written as a negation so that NaN is refused too.
    if (!(z >= kMinimumZoom)) return;
    // Keeps the spread point under (x, y) in place. With offset 100, zoom 1, x = 300 and z = 2,
    // the offset becomes 100 + 2 * (100 - 200) = -100, and the point 200 pixels in is still at
    // 300. The old zoom is needed here, so it is replaced last.
    offsetX = offsetX + z * ((x - offsetX) / z - (x - offsetX) / zoom);
    offsetY = offsetY + z * ((y - offsetY) / z - (y - offsetY) / zoom);
    zoom = z;
}

bool ZTBookViewerPageDrawer::NextSpread() {
    // The book writes to a local, so the current spread changes only on success.
    int32_t next = spread;
    if (!book || !book->GetNextSpread(next, spread)) return false;
    spread = next;
    return true;
}

bool ZTBookViewerPageDrawer::PreviousSpread() {
    int32_t previous = spread;
    if (!book || !book->GetPreviousSpread(previous, spread)) return false;
    spread = previous;
    return true;
}

// Only shrinks: a spread that fits is shown at zoom 1, centred. A 1000 x 500 spread in a 400 x 300
// rectangle at the origin gets 400 x 200, zoom 0.4 and offsets 0 and 50.
void ZTBookViewerPageDrawer::FitToRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const SSize size = book ? book->GetSpreadPixelSize(spread) : SSize{0, 0};
    int32_t w = right - left, h = bottom - top;
    if (FitSizeKeepingAspect(w, h, size.width, size.height)) {
        zoom = w != size.width ? double(h) / double(size.height) : double(w) / double(size.width);
    } else {
        zoom = 1;
        w = size.width;
        h = size.height;
    }
    offsetX = double((left + right) / 2 - w / 2);
    offsetY = double((top + bottom) / 2 - h / 2);
}

void ZTBookViewerPageDrawer::Draw(ZTGraphicContext& context, const SRect& clip) {
    context.FillRect(clip.left, clip.top, clip.right, clip.bottom, ZTRGBColor(kBackground, kBackground, kBackground),
                     ZTChannel(uint8_t(255)));
    if (!book) return;
    const SSize size = book->GetSpreadPixelSize(spread);
    const int32_t ox = int32_t(offsetX), oy = int32_t(offsetY);
    SRect dest{0, 0, 0, 0}, src{0, 0, 0, 0};
    // At exactly 1 whole-pixel sums are enough, and source and target sizes stay equal.
    if (zoom == 1) {
        dest = SRect{ox, oy, ox + size.width, oy + size.height};
        if (!dest.Intersect(clip)) return;
        // The hidden amount of the spread, left and top of what is drawn.
        src.left = dest.left - ox;
        src.top = dest.top - oy;
        src.right = src.left + (dest.right - dest.left);
        src.bottom = src.top + (dest.bottom - dest.top);
    } else {
        dest = SRect{ox, oy, ox + int32_t(zoom * size.width), oy + int32_t(zoom * size.height)};
        if (!dest.Intersect(clip)) return;
        // The target starts at the truncated offset, which can lie before the exact one: offset
        // 10.5 is drawn from 10, and at zoom 0.1 this gives -5, raised to 0.
        src.left = std::max(0, int32_t((dest.left - offsetX) / zoom));
        src.top = std::max(0, int32_t((dest.top - offsetY) / zoom));
        src.right = src.left + int32_t((dest.right - dest.left) / zoom);
        src.bottom = src.top + int32_t((dest.bottom - dest.top) / zoom);
    }
    if (src.IsEmpty()) return;
    DrawSpread(context, dest, src);
}

void ZTBookViewerPageDrawer::DrawSpread(ZTGraphicContext& context, const SRect& dest, const SRect& src) {
    std::shared_ptr<ZTVOffscreen> left, right;
    SSize leftSize, rightSize;
    book->GetLoadedPage(left, leftSize, book->GetLeftPageIndex(spread));
    book->GetLoadedPage(right, rightSize, book->GetRightPageIndex(spread));
    if (left) DrawPage(context, dest, src, left, leftSize, 0);
    // Without a left image the right page keeps its side in a book with covers, taking its own
    // width for the absent page; otherwise it starts at 0.
    if (right) DrawPage(context, dest, src, right, rightSize, left ? leftSize.width : (book->HasCovers() ? rightSize.width : 0));
}

// The page stands at x0 of the spread in its own size; its image, resampled to a texture, is read in
// proportion.
void ZTBookViewerPageDrawer::DrawPage(ZTGraphicContext& context, const SRect& dest, const SRect& src,
                                      const std::shared_ptr<ZTVOffscreen>& image, const SSize& size, int32_t x0) {
    if (size.width <= 0 || size.height <= 0) return;
    SRect part{x0, 0, x0 + size.width, size.height};
    if (!part.Intersect(src)) return;
    const SRect to = MapToView(part, src, dest);
    // From spread to page coordinates, as the image knows nothing of the page's place.
    part.Offset(-x0, 0);
    const int64_t iw = image->GetWidth(), ih = image->GetHeight();
    // Left and top round down, right and bottom round up, so partly covered texels are included.
    // For a page 1000 wide with a 512 wide image, 100 to 301 becomes 51 to 155.
    const SRect texels{int32_t(part.left * iw / size.width), int32_t(part.top * ih / size.height),
                       int32_t((part.right * iw + size.width - 1) / size.width),
                       int32_t((part.bottom * ih + size.height - 1) / size.height)};
    DrawImage(context, to, image, texels);
}

void ZTBookViewerPageDrawer::DrawImage(ZTGraphicContext& context, const SRect& dest,
                                       const std::shared_ptr<ZTVOffscreen>& image, const SRect& src) {
    const int32_t dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    if (dw <= 0 || dh <= 0) return;
    // Equal sizes are copied directly, which spares a temporary image.
    if (dw == src.right - src.left && dh == src.bottom - src.top) {
        context.DrawOffscreen(dest.left, dest.top, *image, src.left, src.top, dw, dh, ZTChannel(uint8_t(255)), kBlendCopy);
        return;
    }
    const auto scaled = ResampleRectToSize(image, src, dw, dh);
    if (scaled) context.DrawOffscreen(dest.left, dest.top, *scaled, 0, 0, dw, dh, ZTChannel(uint8_t(255)), kBlendCopy);
}

} // namespace Zantor
