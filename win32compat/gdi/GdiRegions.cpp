// Regions as banded lists of rectangles, and the clip regions of device contexts.
#include <algorithm>

#include "win32compat/gdi/GdiObjects.h"

namespace w32c {
namespace {

using Spans = std::vector<std::pair<LONG, LONG>>;

// The x-intervals of the rectangles that cover the whole band, merged.
Spans SpansIn(const std::vector<RECT>& rects, LONG top, LONG bottom) {
    // A span counts only if its rectangle covers top to bottom completely. CombineRects cuts its
    // bands at the top and bottom of each non-empty rectangle, so none of those ends partway
    // through a band.
    Spans s;
    for (const RECT& r : rects)
        if (r.top <= top && r.bottom >= bottom && r.left < r.right) s.emplace_back(r.left, r.right);
    std::sort(s.begin(), s.end());
    Spans merged;
    for (auto& p : s) {
        // After the sort an overlapping or touching span can only extend the last merged one: 0..5
        // and 5..9 become 0..9.
        if (!merged.empty() && p.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, p.second);
        else
            merged.push_back(p);
    }
    return merged;
}

// Spans are half-open, so x equal to a right end is outside.
bool Inside(const Spans& s, LONG x) {
    for (auto& p : s)
        if (x >= p.first && x < p.second) return true;
    return false;
}

// Decides whether a cell belongs to the result, from its membership in the first and second
// operand.
bool Keep(int mode, bool a, bool b) {
    switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;
    }
}

} // namespace

RECT Region::Box() const {
    // A region without rectangles has the all-zero box.
    if (rects.empty()) return RECT{0, 0, 0, 0};
    RECT box = rects.front();
    for (const RECT& r : rects) UnionRect(&box, &box, &r);
    return box;
}

// Cuts the plane into bands at the distinct y edges and each band into cells at the distinct x
// edges, then keeps the cells that Keep accepts. For 0,0,10,10 and 5,5,15,15 with RGN_XOR, the
// band 5..10 has the cells 0..5, 5..10 and 10..15, and the middle one is dropped.
std::vector<RECT> CombineRects(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode) {
    std::vector<LONG> ys;
    for (const auto* list : {&a, &b})
        for (const RECT& r : *list)
            if (r.left < r.right && r.top < r.bottom) {
                ys.push_back(r.top);
                ys.push_back(r.bottom);
            }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    std::vector<RECT> out;
    Spans previous;
    size_t previousFirst = 0;
    LONG previousBottom = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const LONG top = ys[i], bottom = ys[i + 1];
        const Spans sa = SpansIn(a, top, bottom), sb = SpansIn(b, top, bottom);
        std::vector<LONG> xs;
        for (const Spans* s : {&sa, &sb})
            for (auto& p : *s) {
                xs.push_back(p.first);
                xs.push_back(p.second);
            }
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        Spans band;
        for (size_t j = 0; j + 1 < xs.size(); ++j) {
            // No span starts or ends inside a cell, so testing its left edge decides the whole
            // cell.
            if (!Keep(mode, Inside(sa, xs[j]), Inside(sb, xs[j]))) continue;
            // Cells that touch become one span, so equal coverage gives equal bands for the
            // comparison below.
            if (!band.empty() && band.back().second == xs[j])
                band.back().second = xs[j + 1];
            else
                band.emplace_back(xs[j], xs[j + 1]);
        }
        if (band.empty()) continue;
        // The bottom must meet this top as well, or equal spans on both sides of an empty band
        // would be joined across the gap.
        if (band == previous && previousBottom == top) {
            // The same spans as the band just above: that band grows down instead.
            for (size_t k = previousFirst; k < out.size(); ++k) out[k].bottom = bottom;
        } else {
            // Remembers where this band's rectangles begin in out, so that a later equal band can
            // lengthen just those.
            previousFirst = out.size();
            for (auto& p : band) out.push_back(RECT{p.first, top, p.second, bottom});
            previous = band;
        }
        previousBottom = bottom;
    }
    return out;
}

std::vector<RECT> ClipRects(const std::vector<RECT>& rects, const RECT& box) {
    std::vector<RECT> out;
    for (const RECT& r : rects) {
        RECT c;
        // IntersectRect fails on an empty overlap, so rectangles outside the box are dropped.
        if (IntersectRect(&c, &r, &box)) out.push_back(c);
    }
    return out;
}

} // namespace w32c

using namespace w32c;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto region = std::make_shared<Region>();
    // Windows orders the corners itself.
    RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    // A zero width or height still yields a region object, one with no rectangles.
    if (r.left < r.right && r.top < r.bottom) region->rects.push_back(r);
    return static_cast<HRGN>(NewGdiObject(region));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) {
    auto d = GdiObjectAs<Region>(dst);
    auto a = GdiObjectAs<Region>(src1);
    // RGN_COPY ignores src2, which may then be null.
    auto b = mode == RGN_COPY ? nullptr : GdiObjectAs<Region>(src2);
    if (!d || !a || (mode != RGN_COPY && !b) || mode < RGN_AND || mode > RGN_COPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return RGN_ERROR;
    }
    // The combined list is built completely before it is assigned, so dst may also be one of the
    // sources.
    d->rects = mode == RGN_COPY ? a->rects : CombineRects(a->rects, b->rects, mode);
    return d->Complexity();
}

int GetRgnBox(HRGN region, LPRECT rect) {
    auto r = GdiObjectAs<Region>(region);
    if (!r || !rect) return RGN_ERROR;
    *rect = r->Box();
    return r->Complexity();
}

BOOL PtInRegion(HRGN region, int x, int y) {
    auto r = GdiObjectAs<Region>(region);
    if (!r) return FALSE;
    const POINT p{x, y};
    for (const RECT& rc : r->rects)
        if (PtInRect(&rc, p)) return TRUE;
    return FALSE;
}

int OffsetRgn(HRGN region, int dx, int dy) {
    auto r = GdiObjectAs<Region>(region);
    if (!r) return RGN_ERROR;
    // All rectangles move by the same amount, which preserves their bands and order.
    for (RECT& rc : r->rects) OffsetRect(&rc, dx, dy);
    return r->Complexity();
}

int SelectClipRgn(HDC dc, HRGN region) {
    auto d = DeviceContextOf(dc);
    if (!d) {
        SetLastError(ERROR_INVALID_HANDLE);
        return RGN_ERROR;
    }
    // A null region removes clipping. That differs from selecting an empty region, which leaves
    // hasClipRegion set with no rectangles.
    if (!region) {
        d->clipRegion.clear();
        d->hasClipRegion = false;
        return SIMPLEREGION;
    }
    auto r = GdiObjectAs<Region>(region);
    if (!r) {
        SetLastError(ERROR_INVALID_HANDLE);
        return RGN_ERROR;
    }
    // The context takes a copy, so later changes to the region do not alter the clip.
    d->clipRegion = r->rects;
    d->hasClipRegion = true;
    return r->Complexity();
}
