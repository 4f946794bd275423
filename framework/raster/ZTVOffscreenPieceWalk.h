#pragma once
// The walk of an operation between two tiled images: the rectangles clipped to both, then every piece
// of the destination under a piece of the source that has data, with both accessors addressed there.
#include "framework/raster/ZTAffine.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

// Calls piece(destination accessor, source accessor, piece, ox) for every destination piece under a
// source piece that has data, both accessors addressed at the piece's corner. 0 when an open is refused.
template <class Piece>
inline int32_t WalkPieces(ZTVOffscreen* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ZTVOffscreen* src, int32_t sx,
                   int32_t sy, Piece piece) {
    SRect d, s;
    if (!ClipBlitRects(dx, dy, w, h, sx, sy, dst->GetWidth(), dst->GetHeight(), src->GetWidth(), src->GetHeight(), d,
                       s))
        return 1;
    const int32_t ox = d.left - s.left, oy = d.top - s.top;
    ZTVOffscreenAccessor da(dst);
    ZTVOffscreenAccessor sa(src);
    if (da.Lock(1, d) != 1 || sa.Lock(0, s) != 1) return 0;
    ZTVBlockGetter sourcePieces(sa, 1);
    SRect p;
    while (sourcePieces.NextBlock(p)) {
        // An absent source block is not drawn, also where the source has an initial colour.
        if (!src->IsBlockAllocatedAt(p.left, p.top) || !sa.PixelAddress(p.left, p.top) || !sa.AlphaAddress()) continue;
        SRect moved = p;
        moved.Offset(ox, oy);
        ZTVBlockGetter pieces(da, moved, 1);
        SRect q;
        while (pieces.NextBlock(q)) {
            if (!da.PixelAddress(q.left, q.top) || !da.AlphaAddress()) continue;
            if (!sa.PixelAddress(q.left - ox, q.top - oy)) continue;
            piece(da, sa, q, ox);
        }
    }
    return 1;
}

} // namespace Zantor
