// Compositing one tiled image onto another: the walk over the pairs of block pieces the two rectangles
// share, each handed to a compositing engine with its planes.
#include "framework/raster/ZTAffine.h"
#include "framework/raster/ZTBlockRender.h"
#include "framework/raster/ZTCompositeGray.h"
#include "framework/raster/ZTLuminance.h"
#include "framework/raster/ZTVOffscreenPieceWalk.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

// Both images must be non-null; the callers test that first.
bool OneByte(const ZTVOffscreen* a, const ZTVOffscreen* b) { return a->GetChannelDepth() == 1 && b->GetChannelDepth() == 1; }

} // namespace

// Returns 0 for a null image, a destination order other than 17 or 1, or channels wider than a
// byte. Otherwise WalkPieces calls the lambda with accessors for both images, and each piece gets
// a fresh engine, so nothing set for one piece carries over to the next.
int32_t ZTVOffscreen::CompositeGray(ZTVOffscreen* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ZTVOffscreen* src,
                                    int32_t sx, int32_t sy, int32_t mode, int32_t opacity, int32_t lock,
                                    int32_t useGray, uint32_t gray32) {
    if (!dst || !src) return 0;
    if (dst->GetChannelOrder() != 17 && dst->GetChannelOrder() != 1) return 0;
    if (!OneByte(dst, src)) return 0;
    return WalkPieces(dst, dx, dy, w, h, src, sx, sy,
                      [&](ZTVOffscreenAccessor& da, ZTVOffscreenAccessor& sa, const SRect& q, int32_t) {
                          ZTCompositeGray engine;
                          engine.Setup(dst, src, opacity, mode, lock);
                          engine.SetDestinationPlanes(da);
                          engine.SetSourcePlanes(sa);
                          engine.SetSize(q.right - q.left, q.bottom - q.top);
                          // Without useGray the gray32 argument has no effect.
                          if (useGray) engine.SetColor(gray32);
                          engine.Run();
                      });
}

// The counterpart of CompositeGray for destinations of order 33, with up to two colours for the
// engine. Each colour is handed over only if its own flag is set.
int32_t ZTVOffscreen::CompositeBlocks(ZTVOffscreen* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ZTVOffscreen* src,
                                      int32_t sx, int32_t sy, int32_t mode, int32_t opacity, int32_t lock,
                                      int32_t useColor, const SVColorValue& color, int32_t useSecond,
                                      const SVColorValue& second) {
    if (!dst || !src || dst->GetChannelOrder() != 33) return 0;
    if (!OneByte(dst, src)) return 0;
    // These read the source as four-byte colour pixels; a gray or alpha plane would be read past its block.
    if ((mode == 30 || (mode == 37 && useColor)) && !(src->GetChannelOrder() & 0x60)) return 0;
    return WalkPieces(dst, dx, dy, w, h, src, sx, sy,
                      [&](ZTVOffscreenAccessor& da, ZTVOffscreenAccessor& sa, const SRect& q, int32_t ox) {
                          ZTBlockRender engine;
                          engine.Setup(dst, src, opacity, mode, lock);
                          engine.SetDestination(da);
                          engine.SetSource(sa);
                          engine.width = q.right - q.left;
                          engine.height = q.bottom - q.top;
                          // Set only if ox and both side edges of the piece are multiples of 8.
                          // Example: ox = 16 with a piece from 8 to 24 gives 1; a right edge of 20
                          // gives 0, since 20 % 8 is 4.
                          engine.groupedByEight = (ox % 8 == 0 && q.left % 8 == 0 && q.right % 8 == 0) ? 1 : 0;
                          if (useColor) engine.SetColor(color.red, color.green, color.blue);
                          if (useSecond) engine.SetSubColor(second.red, second.green, second.blue);
                          // No further call to the engine follows, so the planes, size and colours
                          // must all be set before this one.
                          engine.SelectKernel();
                      });
}

// A null destination also takes the second path, where CompositeGray answers it with 0.
int32_t ZTVOffscreen::Composite(ZTVOffscreen* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ZTVOffscreen* src,
                                int32_t sx, int32_t sy, int32_t mode, int32_t opacity, int32_t lock) {
    if (dst && dst->GetChannelOrder() == 33) return CompositePlain(dst, dx, dy, w, h, src, sx, sy, mode, opacity, lock);
    return CompositeGray(dst, dx, dy, w, h, src, sx, sy, mode, opacity, lock, 0, 0u);
}

// A destination of order 33 gets the colour itself; for the others it is reduced to one gray
// value.
int32_t ZTVOffscreen::CompositeWithColor(ZTVOffscreen* dst, int32_t dx, int32_t dy, int32_t w, int32_t h,
                                         ZTVOffscreen* src, int32_t sx, int32_t sy, int32_t mode, int32_t opacity,
                                         int32_t lock, const SVColorValue& color) {
    if (dst && dst->GetChannelOrder() == 33)
        return CompositeBlocks(dst, dx, dy, w, h, src, sx, sy, mode, opacity, lock, 1, color, 0, SVColorValue{});
    // Scales a luminance from 0 to 1 onto the full 32-bit range; the added half makes the cast
    // round instead of cut. Example: 0.5 gives 2147483647.5, which becomes 2147483648, while 1.0
    // still ends at 4294967295.
    const uint32_t gray =
        uint32_t(Luminance(color.red, color.green, color.blue, 0xFFFFFFFFu) * 4294967295.0 + 0.50000001);
    return CompositeGray(dst, dx, dy, w, h, src, sx, sy, mode, opacity, lock, 1, gray);
}

} // namespace Zantor
