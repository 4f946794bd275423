/*
 * Stores a one-bit mask in packed rows and fills, copies, grows and shrinks its ink. Allocate has
 * to come first, since the other methods address the bits directly. Both fills go through SetRect,
 * which masks the partial bytes at either end. CopyAndGrow copies the source in with CopyRect,
 * then looks for edges in the source and stamps spans into its own bits with SetRect; because the
 * edges are read from the source and not from the changing result, a stamp is not taken for ink as
 * long as the two are different bitmaps.
 */
#include "framework/graphics/text/ZTBitmap1Bit.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "framework/raster/ZTAffine.h"

namespace Zantor {

ZTBitmap1Bit::ZTBitmap1Bit() = default;
ZTBitmap1Bit::~ZTBitmap1Bit() = default;

bool ZTBitmap1Bit::Allocate(int32_t width, int32_t height) {
    m_buffer.reset();
    m_bits = nullptr;
    m_width = m_height = m_rowBytes = 0;
    if (width < 0 || height < 0) return false;
    // In 64 bits: the 32-bit product wraps and would leave a buffer smaller than the rows written.
    const int64_t rowBytes = (int64_t(width) + 7) >> 3, bytes = rowBytes * int64_t(height);
    // Only the product needs the test: the row length is at most 2^28 bytes for a 32-bit width.
    if (bytes > std::numeric_limits<int32_t>::max()) return false;
    auto buffer = std::make_shared<ZTData>();
    uint8_t* bits = buffer->SetSize(int32_t(bytes));
    // A width or height of 0 succeeds with no bytes, and there is then nothing to clear.
    if (buffer->GetSize() > 0) std::memset(bits, 0, size_t(buffer->GetSize()));
    m_width = width;
    m_height = height;
    m_rowBytes = int32_t(rowBytes);
    m_buffer = std::move(buffer);
    m_bits = m_buffer->GetWritableBytes();
    return true;
}

void ZTBitmap1Bit::SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom, bool set) {
    const uint8_t whole = set ? 0xFF : 0x00;
    // Touches only the bits in the mask, so neighbouring pixels in a shared byte keep their value.
    auto apply = [set](uint8_t& byte, uint8_t mask) { byte = set ? uint8_t(byte | mask) : uint8_t(byte & ~mask); };
    if ((left & 7) == 0 && (right & 7) == 0) {
        for (int32_t y = top; y < bottom; ++y)
            if (right > left) std::memset(m_bits + size_t(y) * size_t(m_rowBytes) + size_t(left / 8), whole, size_t((right - left) / 8));
        return;
    }
    const int32_t first = left / 8, last = right / 8;
    // Keeps the bits from left onwards, the tail mask those before right. Columns 3 to 12 (left 3,
    // right 13) give 0x1F in byte 0 and 0xF8 in byte 1.
    const uint8_t headMask = uint8_t(0xFF >> (left & 7));
    const uint8_t tailMask = uint8_t(0xFF << (8 - (right & 7)));
    for (int32_t y = top; y < bottom; ++y) {
        uint8_t* row = m_bits + size_t(y) * size_t(m_rowBytes);
        // Both ends share a byte, so the masks are combined: left 2 and right 5 give 0x3F & 0xF8 =
        // 0x38, columns 2 to 4.
        if (first == last) {
            apply(row[first], uint8_t(headMask & tailMask));
            continue;
        }
        apply(row[first], headMask);
        for (int32_t b = first + 1; b < last; ++b) row[b] = whole;
        // With right on a byte border, row[last] is already past the rectangle, and in the last
        // row it can be past the buffer.
        if (right & 7) apply(row[last], tailMask);
    }
}

void ZTBitmap1Bit::ClearRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    SetRect(left, top, right, bottom, false);
}

void ZTBitmap1Bit::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    SetRect(left, top, right, bottom, true);
}

void ZTBitmap1Bit::CopyRect(int32_t x, int32_t y, int32_t width, int32_t height, const ZTBitmap1Bit& source,
                            int32_t sourceX, int32_t sourceY) {
    SRect d{}, s{};
    // Whole row bytes count as inside; past 2^31 - 1 bits a row ends at the largest column there is.
    const auto bits = [](int32_t rowBytes) { return int32_t(std::min<int64_t>(int64_t(rowBytes) * 8, INT32_MAX)); };
    if (!ClipBlitRects(x, y, width, height, sourceX, sourceY, bits(m_rowBytes), m_height, bits(source.m_rowBytes),
                       source.m_height, d, s))
        return;
    const int32_t w = d.right - d.left, h = d.bottom - d.top;
    // Whole bytes can move only when all the edges lie on byte borders; otherwise bits would have
    // to shift.
    if ((d.left & 7) == 0 && (d.right & 7) == 0 && (s.left & 7) == 0 && (s.right & 7) == 0) {
        for (int32_t row = 0; row < h; ++row)
            std::memmove(m_bits + size_t(d.top + row) * size_t(m_rowBytes) + size_t(d.left / 8),
                         source.m_bits + size_t(s.top + row) * size_t(source.m_rowBytes) + size_t(s.left / 8),
                         size_t(w / 8));
        return;
    }
    // Bit by bit; through a copy of the source rows when both are the same bitmap.
    std::vector<uint8_t> rows;
    const uint8_t* src = source.m_bits;
    int32_t srcRowBytes = source.m_rowBytes;
    // Where the rectangles overlap, bits already written would otherwise be read as source.
    if (&source == this) {
        rows.assign(m_bits, m_bits + size_t(m_rowBytes) * size_t(m_height));
        src = rows.data();
    }
    for (int32_t row = 0; row < h; ++row) {
        const uint8_t* sr = src + size_t(s.top + row) * size_t(srcRowBytes);
        uint8_t* dr = m_bits + size_t(d.top + row) * size_t(m_rowBytes);
        for (int32_t i = 0; i < w; ++i) {
            const int32_t sx = s.left + i, dx = d.left + i;
            // Column 11 is in byte 11 >> 3 = 1 at bit 11 & 7 = 3, so its mask is 0x10.
            const uint8_t mask = uint8_t(0x80 >> (dx & 7));
            // Clear source bits are written too: the copy replaces the old ink and does not merge
            // with it.
            if (sr[sx >> 3] & (0x80 >> (sx & 7))) dr[dx >> 3] = uint8_t(dr[dx >> 3] | mask);
            else dr[dx >> 3] = uint8_t(dr[dx >> 3] & ~mask);
        }
    }
}

void ZTBitmap1Bit::AlignSpanToBytes(int32_t& left, int32_t& right) {
    // Rounds left down and right up to multiples of 8: 5 and 13 become 0 and 16. A right of 16
    // stays, thanks to the - 1.
    left = left & ~7;
    right = ((right - 1) & ~7) + 8;
}

namespace {

SRect Intersect(const SRect& a, const SRect& b) {
    // Rectangles that do not meet give a right before the left or a bottom before the top; the
    // caller tests IsEmpty or its loop runs zero times.
    return SRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Half-widths of the stamp for row offsets -a..a (index a + r), by a midpoint walk.
std::vector<int32_t> DiscProfile(int32_t a) {
    std::vector<int32_t> profile(size_t(2 * a + 1), 0);
    // One octant is walked: i leaves the centre row while j, the half-width, shrinks from a. Here
    // q is a - i and p is a - j, so each step records row q with half-width j and, mirrored across
    // the diagonal, row p with half-width i.
    int32_t p = 0, q = a, d = a, i = 0, j = a;
    while (j >= i) {
        if (q >= 0 && q <= 2 * a) profile[size_t(q)] = std::max(profile[size_t(q)], j);
        if (p >= 0 && p <= 2 * a) profile[size_t(p)] = std::max(profile[size_t(p)], i);
        d = d + 1 - 2 * i;
        // At this point d equals a * a + 1 - i * i - j * (j - 1); below zero the point has left
        // the circle, so the half-width drops by one.
        if (d < 0) {
            d = d + 2 * j - 2;
            --j;
            ++p;
        }
        ++i;
        --q;
    }
    // The walk fills rows 0 to a, and the rest mirror them. Radius 5 gives 3, 4, 5, 5, 5, 5, 5, 5,
    // 5, 4, 3.
    for (int32_t k = 0; k < a; ++k) profile[size_t(2 * a - k)] = profile[size_t(k)];
    return profile;
}

} // namespace

void ZTBitmap1Bit::CopyAndGrow(const ZTBitmap1Bit& source, int32_t a, int32_t grow, const SRect& rect, int32_t dx,
                               int32_t dy, int32_t round, const SRect& clip) {
    // SetRect does no clipping, so every stamp below is held to this rectangle, which lies inside
    // the bitmap.
    const SRect c = Intersect(clip, SRect{0, 0, m_width, m_height});
    if (c.IsEmpty()) return;
    const SRect r = Intersect(rect, c);
    if (r.IsEmpty()) return;
    CopyRect(r.left, r.top, r.right - r.left, r.bottom - r.top, source, r.left - dx, r.top - dy);
    if (a <= 0) return;
    const std::vector<int32_t> profile = round ? DiscProfile(a) : std::vector<int32_t>();
    const int32_t sw = source.m_width, sh = source.m_height;
    // The part of the rectangle the source covers, widened by one pixel. Shrinking needs that rim:
    // a blank pixel just outside the source eats into ink touching its border. It is therefore cut
    // to the clip only when growing.
    SRect scan{std::max(r.left, dx) - 1, std::max(r.top, dy) - 1, std::min(r.right, dx + sw) + 1,
               std::min(r.bottom, dy + sh) + 1};
    if (grow) scan = Intersect(scan, c);
    auto inkAt = [&](int32_t x, int32_t y) { return x >= 0 && x < sw && y >= 0 && y < sh && source.GetPixel(x, y); };
    auto inside = [&](int32_t x, int32_t y) { return x >= 0 && x < sw && y >= 0 && y < sh; };
    for (int32_t Y = scan.top; Y < scan.bottom; ++Y) {
        const int32_t sy = Y - dy;
        for (int32_t X = scan.left; X < scan.right; ++X) {
            const int32_t sx = X - dx;
            const bool ink = inkAt(sx, sy);
            // Growing stamps from ink pixels, shrinking from blank ones.
            if (ink != (grow != 0)) continue;
            // An edge where a neighbour inside the source differs.
            auto edge = [&](int32_t nx, int32_t ny) { return inside(nx, ny) && inkAt(nx, ny) != ink; };
            const bool left = edge(sx - 1, sy), right = edge(sx + 1, sy), up = edge(sx, sy - 1), down = edge(sx, sy + 1);
            const int32_t edges = int32_t(left) + int32_t(right) + int32_t(up) + int32_t(down);
            if (edges == 0) continue;
            // The stamp reaches a pixels only towards sides with an edge. X 20 with radius 3 and
            // an edge on the right alone covers columns 20 to 23 of its own row.
            const int32_t x0 = std::max(left ? X - a : X, c.left), x1 = std::min(right ? X + a : X, c.right - 1);
            const int32_t y0 = std::max(up ? Y - a : Y, c.top), y1 = std::min(down ? Y + a : Y, c.bottom - 1);
            for (int32_t y = y0; y <= y1; ++y) {
                int32_t from = x0, to = x1;
                // With a single edge the stamp is a bar one pixel thick and has no corner to
                // round.
                if (round && edges >= 2) {
                    const int32_t h = profile[size_t(a + (y - Y))];
                    from = std::max(from, X - h);
                    to = std::min(to, X + h);
                }
                // Clipping or rounding can leave the span empty, as for a rim pixel outside the
                // clip, and SetRect must not get a reversed one.
                if (from <= to) SetRect(from, y, to + 1, y + 1, grow != 0);
            }
        }
    }
}

} // namespace Zantor
