/*
 * Draws the lines of a source image into a target by one of two methods. ExtractLinesByKernels
 * runs up to four 3x3 kernels over the coverage, while ExtractEdges takes gradients, thins them
 * and follows the strong edges. Both expect a rectangle within one target block, and split it into
 * pieces when its surroundings reach into other blocks. The edge method takes its thresholds from
 * a histogram kept in the object, which PrepareEdgeHistogram fills for the whole image or else the
 * first piece fills from its own area. ComposeLineImage then writes a line image into a target as
 * white with the lines as alpha.
 */
#include "framework/document/render/ZT2DLT.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "framework/document/vector/ZTEdgeSmooth.h"
#include "framework/foundation/ZTParallelLoop.h"
#include "framework/raster/ZTLuminance.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

// Filled by the first construction; later ones only read it.
SLineKernel g_kernels[4];
bool g_kernelsFilled = false;

// The nine weights of each kernel add up to 0, so an even area gives no response. The kernels
// differ in the side with the positive weights: below, above, right and left, in this order.
void FillKernels() {
    const SLineKernel kernels[4] = {
        {{-1, -1, -1, -1, 2, -1, 1, 1, 1}, 1},
        {{1, 1, 1, -1, 2, -1, -1, -1, -1}, 1},
        {{-1, -1, 1, -1, 2, 1, -1, -1, 1}, 1},
        {{1, -1, -1, 1, 2, -1, 1, -1, -1}, 1},
    };
    std::copy(std::begin(kernels), std::end(kernels), g_kernels);
    g_kernelsFilled = true;
}

// The coverage of a source pixel: its alpha, or for colour and grey images the darkness times the alpha.
uint8_t CoverageAt(ZTVOffscreenAccessor& source, int32_t x, int32_t y) {
    if (!source.PixelAddress(x, y)) return 0;
    const uint32_t a = *source.AlphaAddress();
    const uint8_t* color = source.ColorAddress();
    const int32_t order = source.GetChannelOrder();
    // A pixel without colour, or with an order that has neither the grey nor the colour bit,
    // counts by its alpha alone.
    if (!color || a == 0 || !(order & 0x30)) return uint8_t(a);
    uint32_t v;
    if (order & 0x10)
        v = color[0];
    else
        v = uint32_t(255 * Luminance(color[2], color[1], color[0], 255));
    // Black counts fully and white not at all. A grey of 55 with alpha 128 gives 200 * 128 / 255 =
    // 100.
    return uint8_t((255 - std::min<uint32_t>(v, 255)) * a / 255);
}

std::shared_ptr<ZTVOffscreen> AlphaImage(int32_t w, int32_t h) {
    auto image = ZTVOffscreen::Create();
    if (!image) return nullptr;
    image->InitAlpha(w, h, 1);
    // An image that did not take the requested size is treated as a failure.
    if (image->GetWidth() != w || image->GetHeight() != h) return nullptr;
    return image;
}

// Zero values are skipped and leave the image as it is, so callers must hand in a new or emptied
// image.
void PlaneToImage(const std::vector<uint8_t>& plane, int32_t w, int32_t h, ZTVOffscreen& image) {
    ZTVOffscreenAccessor a(&image);
    if (!a.Lock(1, SRect{0, 0, w, h})) return;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (plane[size_t(y) * w + x] && a.PixelAddress(x, y)) a.SetAlpha(plane[size_t(y) * w + x]);
}

// An opacity of 256 is full strength.
void Over(ZTVOffscreen& destination, int32_t dx, int32_t dy, int32_t w, int32_t h, ZTVOffscreen& source,
          int32_t sx, int32_t sy, int32_t mode = 0, int32_t opacity = 256) {
    ZTVOffscreen::CompositeGray(&destination, dx, dy, w, h, &source, sx, sy, mode, opacity, 0, 0, 0u);
}

// Intersect changes the rectangle it is called on, hence the copy.
bool Overlaps(const SRect& a, const SRect& b) {
    SRect r = a;
    return r.Intersect(b);
}

SRect Grown(SRect r, int32_t d) {
    r.Inflate(d, d);
    return r;
}

// The rectangle grown by the margin and kept on the image.
SRect GrownOnImage(const SRect& rect, int32_t margin, const ZTVOffscreen& image) {
    SRect g = Grown(rect, margin);
    g.left = std::max(g.left, 0), g.top = std::max(g.top, 0);
    g.right = std::min(g.right, image.GetWidth()), g.bottom = std::min(g.bottom, image.GetHeight());
    return g;
}

// Each piece on its own copies of both images, all at once; then each piece goes back into the target.
void RunPiecesInParallel(
    const std::shared_ptr<ZTVOffscreen>& target, const std::shared_ptr<ZTVOffscreen>& source,
    const std::vector<SRect>& pieces,
    const std::function<void(const std::shared_ptr<ZTVOffscreen>&, const std::shared_ptr<ZTVOffscreen>&, const SRect&)>&
        run) {
    // Each piece gets its own clones, so no two parallel runs share an image. The target clones
    // carry what was already drawn, which the lines are then laid over. The pieces must not
    // overlap: each is copied back whole, and whatever a run drew outside its piece is lost.
    std::vector<std::shared_ptr<ZTVOffscreen>> targets(pieces.size()), sources(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        targets[i] = ZTVOffscreen::Clone(target);
        sources[i] = ZTVOffscreen::Clone(source);
    }
    ZTParallelLoop::For(int32_t(pieces.size()),
                        [&](int32_t i) { run(targets[size_t(i)], sources[size_t(i)], pieces[size_t(i)]); });
    for (size_t i = 0; i < pieces.size(); ++i) {
        const SRect& p = pieces[i];
        ZTVOffscreen::CopyRect(target.get(), p.left, p.top, p.right - p.left, p.bottom - p.top, targets[i].get(),
                               p.left, p.top, 0);
    }
}

} // namespace

ZT2DLT::ZT2DLT() {
    if (!g_kernelsFilled) FillKernels();
}

ZT2DLT::~ZT2DLT() = default;

// Passes count from 1, and a number out of range is clamped: 0 gives the first kernel and 9 the
// last.
const SLineKernel& ZT2DLT::Kernel(int32_t pass) {
    if (!g_kernelsFilled) FillKernels();
    return g_kernels[std::clamp(pass, 1, 4) - 1];
}

// The padded plane has one extra pixel on each side, so output pixel (x, y) has its centre at
// column x + 1 of row y + 1. The larger of the old and new value is kept in out, so several passes
// can gather in one plane.
void ZT2DLT::ApplyKernelPass(const SLineKernel& kernel, const uint8_t* padded, int32_t w, int32_t h,
                             int32_t threshold, int32_t reduction, uint8_t* out) {
    const int32_t divisor = kernel.divisor < 1 ? 1 : kernel.divisor;
    const int32_t stride = w + 2;
    const int32_t* k = kernel.weights;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* r0 = padded + size_t(y) * stride;
        const uint8_t* r1 = r0 + stride;
        const uint8_t* r2 = r1 + stride;
        uint8_t* o = out + size_t(y) * w;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t sum = k[0] * r0[x] + k[1] * r0[x + 1] + k[2] * r0[x + 2] + k[3] * r1[x] + k[4] * r1[x + 1] +
                                k[5] * r1[x + 2] + k[6] * r2[x] + k[7] * r2[x + 1] + k[8] * r2[x + 2];
            const int32_t v = std::clamp(sum / divisor, 0, 255);
            // The threshold is tested before the reduction. A lone pixel of coverage 100 gives 2 *
            // 100 = 200; with threshold 50 and reduction 1 it is stored as 200 / 2 = 100.
            if (v > threshold) {
                const int32_t n = int32_t(std::ldexp(double(v), -reduction)) & 0xFF;
                o[x] = uint8_t(std::max<int32_t>(o[x], n));
            }
        }
    }
}

// Thickens by laying shifted copies of the image over itself; a negative thickness uses mode 27
// for this instead of 0. The number of copies is the absolute thickness halved reduction times,
// and a remaining fraction becomes a fainter last copy. Thickness 5 with reduction 1 gives 2.5, so
// three copies with opacities 256, 256 and 128.
void ZT2DLT::ApplyThickness(const std::shared_ptr<ZTVOffscreen>& image, int32_t thickness, int32_t reduction) {
    if (!image || thickness == 0) return;
    const double r = std::ldexp(double(std::abs(thickness)), -reduction);
    const int32_t n = int32_t(std::ceil(r));
    // The shifts are drawn from an unchanged copy and do not build on each other. The offsets
    // repeat after eight steps, so lines spread by one pixel at most, which is the margin the
    // callers add.
    const auto copy = ZTVOffscreen::Clone(image);
    if (!copy) return;
    const int32_t mode = thickness < 0 ? 27 : 0;
    static const int32_t kOffsets[8][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    const int32_t w = image->GetWidth(), h = image->GetHeight();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t opacity = int32_t(std::min(1.0, r - i) * 256);
        if (opacity < 1) break;
        const int32_t dx = kOffsets[i % 8][0], dy = kOffsets[i % 8][1];
        Over(*image, dx, dy, w, h, *copy, 0, 0, mode, opacity);
    }
}

// Works in a private image with its origin at the corner of r and lays the finished lines over the
// target at the end. The result is 0 when a working image cannot be made, and 1 otherwise, also
// when there was nothing to draw.
int32_t ZT2DLT::RunKernelPiece(const std::shared_ptr<ZTVOffscreen>& target, const std::shared_ptr<ZTVOffscreen>& source,
                               const SRect& rect, int32_t reduction, const int32_t enable[4], int32_t threshold,
                               int32_t areaFlag, uint32_t areaLevel, int32_t thickness) {
    if (!target || !source) return 1;
    // With a thickness, one more pixel is worked out on each side, so lines just outside the
    // rectangle can spread into it.
    const SRect r = thickness != 0 ? Grown(rect, 1) : rect;
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return 1;
    auto a = AlphaImage(w, h), b = AlphaImage(w, h);
    if (!a || !b) return 0;
    // The padded source, its ring beyond the image repeating the outermost pixels.
    const int32_t pw = w + 2, ph = h + 2;
    std::vector<uint8_t> padded(size_t(pw) * ph);
    {
        const int32_t sw = source->GetWidth(), sh = source->GetHeight();
        if (sw <= 0 || sh <= 0) return 1;
        ZTVOffscreenAccessor in(source.get());
        // The limits keep at least one pixel in the rectangle even when r lies wholly beyond the
        // image, since the repeated edge pixels must be readable.
        const SRect sourceRect{std::clamp(r.left - 1, 0, sw - 1), std::clamp(r.top - 1, 0, sh - 1),
                               std::clamp(r.right + 1, 1, sw), std::clamp(r.bottom + 1, 1, sh)};
        if (!in.Lock(0, sourceRect)) return 1;
        for (int32_t j = 0; j < ph; ++j)
            for (int32_t i = 0; i < pw; ++i)
                padded[size_t(j) * pw + i] = CoverageAt(in, std::clamp(r.left - 1 + i, 0, sw - 1),
                                                        std::clamp(r.top - 1 + j, 0, sh - 1));
    }
    // The caller's flags switch on passes 3, 1, 4 and 2.
    static const int32_t kPassOfFlag[4] = {3, 1, 4, 2};
    // Indexed by pass number from 1 to 4, so entry 0 stays unused.
    bool enabled[5] = {false, false, false, false, false};
    for (int32_t f = 0; f < 4; ++f) enabled[kPassOfFlag[f]] = enable[f] != 0;
    std::vector<uint8_t> pass(size_t(w) * h, 0);
    for (int32_t k = 1; k <= 4; ++k) {
        if (!enabled[k]) continue;
        // The pass image is not cleared between passes.
        ApplyKernelPass(Kernel(k), padded.data(), w, h, threshold, reduction, pass.data());
        // PlaneToImage does not write zeros, so the image is emptied before each pass.
        b->FreeAllBlockData();
        PlaneToImage(pass, w, h, *b);
        Over(*a, 0, 0, w, h, *b, 0, 0);
    }
    if (areaFlag) {
        // The level is the top byte of the value: 0x80000000 gives 128. A top byte of 0 becomes 1,
        // as otherwise pixels without coverage would be filled too.
        const uint32_t high = areaLevel >> 24;
        const uint32_t level = high == 0 ? 1 : high;
        std::vector<uint8_t> solid(size_t(w) * h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                solid[size_t(y) * w + x] = padded[size_t(y + 1) * pw + x + 1] >= level ? 255 : 0;
        auto f = AlphaImage(w, h);
        if (!f) return 0;
        PlaneToImage(solid, w, h, *f);
        Over(*a, 0, 0, w, h, *f, 0, 0);
    }
    if (thickness != 0) {
        // Responses beyond the image come from the repeated ring; lines do not spread from there.
        SRect outside = source->GetBounds();
        // Moves the image bounds into the coordinates of the working image. With r.left at -1 and
        // bounds starting at 0, outside.left becomes 1, and the first column is cleared before the
        // thickening.
        outside.Offset(-r.left, -r.top);
        for (const SRect& part : {SRect{0, 0, w, std::max(0, outside.top)}, SRect{0, 0, std::max(0, outside.left), h},
                                  SRect{std::min(w, outside.right), 0, w, h}, SRect{0, std::min(h, outside.bottom), w, h}})
            if (part.IsNotEmpty()) ZTVOffscreen::ClearRect(a.get(), part);
        ApplyThickness(a, thickness, reduction);
    }
    // Leaves the extra ring out of the result when there is one.
    const int32_t from = thickness != 0 ? 1 : 0;
    Over(*target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, *a, from, from);
    return 1;
}

int32_t ZT2DLT::ExtractLinesByKernels(const SLineKernelSettings& s) {
    if (!s.target || !s.source) return 1;
    SRect data;
    if (!s.source->GetDataBounds(data)) return 1;
    // A kernel also responds one pixel beside the data, so a rectangle that merely borders on it
    // must still be processed.
    data.Inflate(1, 1);
    if (!Overlaps(data, s.rect)) return 1;
    const SRect g = GrownOnImage(s.rect, s.thickness != 0 ? 2 : 1, *s.source);
    if (ZTVBlockGetter(s.target.get(), g, 1).BlockCount() <= 1)
        return RunKernelPiece(s.target, s.source, s.rect, s.reduction, s.enable, s.threshold, s.areaFlag, s.areaLevel,
                              s.thickness);
    // The rectangle itself must lie in one block of the target; a larger one returns 1 with
    // nothing drawn.
    if (ZTVBlockGetter(s.target.get(), s.rect, 1).BlockCount() > 1) return 1;
    const SRect& r = s.rect;
    const int32_t xm = r.left + (r.right - r.left) / 2, ym = r.top + (r.bottom - r.top) / 2;
    std::vector<SRect> pieces;
    // The test uses the grown rectangle. A block from 0 to 256 with margin 1 in a larger image
    // grows to 257 and is halved at 128. When neither side reaches 257, the last branch below
    // halves the height.
    const bool wide = g.right - g.left >= 257, tall = g.bottom - g.top >= 257;
    if (wide && tall)
        pieces = {{r.left, r.top, xm, ym}, {xm, r.top, r.right, ym}, {r.left, ym, xm, r.bottom}, {xm, ym, r.right, r.bottom}};
    else if (wide)
        pieces = {{r.left, r.top, xm, r.bottom}, {xm, r.top, r.right, r.bottom}};
    else
        pieces = {{r.left, r.top, r.right, ym}, {r.left, ym, r.right, r.bottom}};
    RunPiecesInParallel(s.target, s.source, pieces,
                        [&](const std::shared_ptr<ZTVOffscreen>& target, const std::shared_ptr<ZTVOffscreen>& source,
                            const SRect& piece) {
                            RunKernelPiece(target, source, piece, s.reduction, s.enable, s.threshold, s.areaFlag,
                                           s.areaLevel, s.thickness);
                        });
    return 1;
}

} // namespace Zantor

namespace Zantor {

namespace {

// The area may reach beyond the image. Pixels out there read as 0, unlike in the kernel method,
// which repeats the edge pixels. The plane has its full size even without a source or a lock, so
// later steps can index it.
void ReadCoverage(const std::shared_ptr<ZTVOffscreen>& source, const SRect& area, std::vector<uint8_t>& out) {
    const int32_t w = area.right - area.left, h = area.bottom - area.top;
    out.assign(size_t(w) * h, 0);
    SRect inside = area;
    if (!source || !inside.Intersect(source->GetBounds())) return;
    ZTVOffscreenAccessor in(source.get());
    if (!in.Lock(0, inside)) return;
    for (int32_t y = inside.top; y < inside.bottom; ++y)
        for (int32_t x = inside.left; x < inside.right; ++x)
            out[size_t(y - area.top) * w + (x - area.left)] = CoverageAt(in, x, y);
}

} // namespace

// The differences are taken on 255 minus the coverage and span two pixels. Coverage 0 on the left
// and 255 on the right gives gx = 0 - 255 = -255. At the border the outermost pixel is repeated.
void SLineEdgeWork::ComputeGradients() {
    gx.assign(size_t(w) * h, 0);
    gy.assign(size_t(w) * h, 0);
    const auto p = [&](int32_t x, int32_t y) {
        return 255 - int32_t(i0[size_t(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)]);
    };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            gx[size_t(y) * w + x] = p(x + 1, y) - p(x - 1, y);
            gy[size_t(y) * w + x] = p(x, y + 1) - p(x, y - 1);
        }
}

// Rounded to the nearest whole number. With both gradients at most 255 in size, the largest value
// is 361.
void SLineEdgeWork::ComputeMagnitude() {
    m.assign(size_t(w) * h, 0);
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = int32_t(std::sqrt(double(gx[i]) * gx[i] + double(gy[i]) * gy[i]) + 0.5);
}

// Thins the edges to candidates: a tested pixel becomes 128 when its magnitude is a peak across
// the edge, and 0 otherwise. This replaces the coverage in i0, so a caller that still needs the
// coverage must copy it first. The outermost rows and columns have no full set of neighbours and
// keep their coverage; RunEdgePiece works on a larger area than it outputs, so that ring is not
// copied.
void SLineEdgeWork::SuppressNonMaxima() {
    std::vector<uint8_t> out = i0;
    for (int32_t y = 1; y + 1 < h; ++y)
        for (int32_t x = 1; x + 1 < w; ++x) {
            const size_t at = size_t(y) * w + x;
            const double c = m[at];
            // Without a gradient there is no direction, and the division below would be by zero.
            if (m[at] == 0) {
                out[at] = 0;
                continue;
            }
            const int32_t ix = gx[at], iy = gy[at];
            const double a = -double(ix) / c, b = double(iy) / c;
            const auto M = [&](int32_t dx, int32_t dy) { return double(m[at + dy * w + dx]); };
            const double L = M(-1, 0), R = M(1, 0), Up = M(0, -1), Dn = M(0, 1);
            const double UL = M(-1, -1), UR = M(1, -1), DL = M(-1, 1), DR = M(1, 1);
            // Each is the magnitude between two neighbours on one side, interpolated along the
            // gradient, minus the centre and scaled by the larger direction part. A positive value
            // means that side is stronger. The branches pick the two neighbours by the signs and
            // the relative size of ix and iy.
            double d1, d2;
            if (ix < 0 && iy < 0) {
                if (std::abs(iy) < std::abs(ix))
                    d1 = a * (R - c) + b * (R - DR), d2 = b * (L - UL) + a * (L - c);
                else
                    d1 = a * (DR - Dn) + b * (c - Dn), d2 = a * (UL - Up) + b * (c - Up);
            } else if (ix < 0) {
                if (std::abs(ix) < iy)
                    d1 = b * (Up - c) + a * (UR - Up), d2 = a * (DL - Dn) + b * (Dn - c);
                else
                    d1 = a * (R - c) + b * (UR - R), d2 = b * (DL - L) + a * (L - c);
            } else if (iy < 0) {
                if (ix < std::abs(iy))
                    d1 = a * (Dn - DL) + b * (c - Dn), d2 = a * (Up - UR) + b * (c - Up);
                else
                    d1 = a * (c - L) + b * (L - DL), d2 = b * (R - UR) + a * (c - R);
            } else {
                if (ix < iy)
                    d1 = a * (Up - UL) + b * (Up - c), d2 = a * (Dn - DR) + b * (Dn - c);
                else
                    d1 = a * (c - L) + b * (UL - L), d2 = b * (DR - R) + a * (c - R);
            }
            // A tie passes for d1 but not for d2, so two equal pixels across an edge leave one.
            // For a row of coverage 0, 0, 255, 255 both middle pixels have magnitude 255; the left
            // one has d1 = 0 and d2 = -255 and stays, while the right one has d2 = 0 and goes.
            out[at] = (d1 > 0 || d2 > 0 || d2 == 0) ? 0 : 128;
        }
    i0.swap(out);
}

// Adds to the histogram without clearing it, so strips can be counted one after the other. The row
// range lets a strip leave out its context rows.
void ZT2DLT::CountCandidates(const SLineEdgeWork& work, int32_t firstRow, int32_t endRow) {
    for (int32_t y = firstRow; y < endRow; ++y)
        for (int32_t x = 0; x < work.w; ++x) {
            const size_t at = size_t(y) * work.w + x;
            if (work.i0[at] == 128) ++m_histogram[size_t(std::clamp(work.m[at], 0, 32767))];
        }
}

// The high threshold is the smallest magnitude by which highRatio of the candidates has been
// counted, at most one below the highest one present. With 50 candidates at 10, 30 at 20 and 20 at
// 40, a highRatio of 0.7 sets the goal at 70, reached at 20. A lowRatio of 0.4 then gives low = 8.
// Without candidates high stays 1.
void ZT2DLT::EdgeThresholds(double lowRatio, double highRatio, int32_t& low, int32_t& high) const {
    uint64_t total = 0;
    int32_t top = 0;
    for (int32_t i = 1; i < 32768; ++i)
        if (m_histogram[size_t(i)]) total += m_histogram[size_t(i)], top = i;
    high = 1;
    if (top - 1 > 1) {
        const uint64_t goal = uint64_t(highRatio * double(total) + 0.5);
        int32_t r = 1;
        uint64_t c = m_histogram[1];
        while (c < goal) {
            ++r;
            c += m_histogram[size_t(r)];
            if (r >= top - 1) break;
        }
        high = r;
    }
    low = int32_t(high * lowRatio + 0.5);
}

// A nonzero histogramMode counts the candidates and stops before the tracing. Otherwise a valid
// histogram is used as it is, whatever image it was counted from, and a missing one is built from
// this work area and kept for later calls.
void ZT2DLT::TraceHysteresis(int32_t histogramMode, std::vector<uint8_t>& i1, const SLineEdgeWork& work,
                             double lowRatio, double highRatio) {
    i1 = work.i0;
    if (!m_histogramValid || histogramMode) {
        std::fill(m_histogram.begin(), m_histogram.end(), 0u);
        CountCandidates(work, 0, work.h);
        m_histogramValid = 1;
        if (histogramMode) return;
    }
    int32_t low, high;
    EdgeThresholds(lowRatio, highRatio, low, high);
    for (int32_t y = 0; y < work.h; ++y)
        for (int32_t x = 0; x < work.w; ++x) {
            const size_t at = size_t(y) * work.w + x;
            // A line has to start at a magnitude of at least high; FollowEdges then extends it
            // through candidates strictly above low.
            if (i1[at] != 128 || work.m[at] < high) continue;
            i1[at] = 255;
            FollowEdges(i1, work, x, y, low);
        }
    // Traced pixels end as 0 while rejected candidates stay 128 as in i0, and this difference is
    // what MarkDifferences looks for.
    for (auto& v : i1)
        if (v == 255) v = 0;
}

void ZT2DLT::FollowEdges(std::vector<uint8_t>& i1, const SLineEdgeWork& work, int32_t x, int32_t y, int32_t low) {
    const int32_t w = work.w, h = work.h;
    static const int32_t kAround[8][2] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    // An explicit stack is used instead of recursion, so a long line cannot exhaust the call
    // stack. A pixel is marked 255 when it is pushed, and the starting one by the caller, so none
    // is pushed twice.
    std::vector<std::pair<int32_t, int32_t>> stack(1, {x, y});
    while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        for (const auto& d : kAround) {
            const int32_t nx = px + d[0], ny = py + d[1];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            const size_t n = size_t(ny) * w + nx;
            if (i1[n] == 128 && work.m[n] > low) {
                i1[n] = 255;
                stack.push_back({nx, ny});
            }
        }
    }
}

// Turns the traced plane into a mask: a candidate of 128 that became 0 gives 255, and an unchanged
// pixel gives 0.
void SLineEdgeWork::MarkDifferences(std::vector<uint8_t>& i1) const {
    for (size_t i = 0; i < i1.size() && i < i0.size(); ++i) i1[i] = i1[i] != i0[i] ? 255 : 0;
}

// Runs the whole edge method on workRect and lays the part inside out over the target. workRect
// must be larger than out by the margin that the gradients and the thickening need.
int32_t ZT2DLT::RunEdgePiece(int32_t histogramMode, const std::shared_ptr<ZTVOffscreen>& target,
                             const std::shared_ptr<ZTVOffscreen>& source, const SRect& workRect, int32_t reduction,
                             const SRect& out, double lowRatio, double highRatio, int32_t, int32_t areaFlag,
                             uint32_t areaLevel, int32_t postPass, int32_t thickness) {
    SLineEdgeWork work;
    work.w = workRect.right - workRect.left, work.h = workRect.bottom - workRect.top;
    if (!source || work.w <= 0 || work.h <= 0) return 1;
    ReadCoverage(source, workRect, work.i0);
    // Kept for the area fill below, because SuppressNonMaxima overwrites i0.
    const std::vector<uint8_t> solid = work.i0;
    work.ComputeGradients();
    work.ComputeMagnitude();
    work.SuppressNonMaxima();
    std::vector<uint8_t> i1;
    TraceHysteresis(histogramMode, i1, work, lowRatio, highRatio);
    if (histogramMode) return 1;
    work.MarkDifferences(i1);
    if (areaFlag) {
        const uint32_t high = areaLevel >> 24;
        const uint32_t level = high == 0 ? 1 : high;
        for (size_t i = 0; i < i1.size(); ++i)
            if (solid[i] >= level) i1[i] = 255;
    }
    if (!target) return 1;
    auto lines = AlphaImage(work.w, work.h);
    if (!lines) return 1;
    PlaneToImage(i1, work.w, work.h, *lines);
    ApplyThickness(lines, thickness, reduction);
    SRect output = out;
    output.Offset(-workRect.left, -workRect.top);
    // The clone is taken after the thickening, so the pass gets the thickened lines as its
    // unchanging input.
    if (postPass) RunLineEdgePass(ZTVOffscreen::Clone(lines), lines, output);
    Over(*target, out.left, out.top, out.right - out.left, out.bottom - out.top, *lines, out.left - workRect.left,
         out.top - workRect.top);
    return 1;
}

// Counts the candidates of the whole image in strips, so the working planes hold at most 260 rows
// however tall the image is. Calling it before ExtractEdges gives all blocks the same thresholds
// and lets their pieces run in parallel.
int32_t ZT2DLT::PrepareEdgeHistogram(const std::shared_ptr<ZTVOffscreen>& source, double, double, int32_t) {
    if (!source) return 1;
    const int32_t width = source->GetWidth(), height = source->GetHeight();
    std::fill(m_histogram.begin(), m_histogram.end(), 0u);
    // Two rows of context on each inner side make every counted row what the whole image would give.
    constexpr int32_t kStrip = 256, kContext = 2;
    for (int32_t y0 = 0; y0 < height; y0 += kStrip) {
        const int32_t y1 = std::min(height, y0 + kStrip);
        // Suppression reads magnitudes one row away, and those need coverage one row further. For
        // the second strip of an image 600 high, y0 = 256 and y1 = 512 give rows 254 to 514, of
        // which 2 to 258 are counted.
        const int32_t a = std::max(0, y0 - kContext), b = std::min(height, y1 + kContext);
        SLineEdgeWork work;
        work.w = width, work.h = b - a;
        ReadCoverage(source, SRect{0, a, width, b}, work.i0);
        work.ComputeGradients();
        work.ComputeMagnitude();
        work.SuppressNonMaxima();
        CountCandidates(work, y0 - a, y1 - a);
    }
    m_histogramValid = 1;
    return 1;
}

int32_t ZT2DLT::ExtractEdges(const SLineEdgeSettings& s) {
    if (!s.target || !s.source) return 1;
    SRect data;
    if (!s.source->GetDataBounds(data) || !Overlaps(data, s.rect)) return 1;
    // One pixel for the gradients, and a second one when lines can spread in from outside the
    // rectangle.
    const int32_t d = s.thickness != 0 ? 2 : 1;
    const SRect g = GrownOnImage(s.rect, d, *s.source);
    const auto run = [&](const std::shared_ptr<ZTVOffscreen>& target, const std::shared_ptr<ZTVOffscreen>& source,
                         const SRect& piece) {
        RunEdgePiece(0, target, source, Grown(piece, d), s.reduction, piece, s.lowRatio, s.highRatio, s.passThrough,
                     s.areaFlag, s.areaLevel, s.postPass, s.thickness);
    };
    if (ZTVBlockGetter(s.target.get(), g, 1).BlockCount() <= 1) {
        run(s.target, s.source, s.rect);
        return 1;
    }
    // As in the kernel method, a rectangle over several target blocks returns 1 with nothing
    // drawn.
    if (ZTVBlockGetter(s.target.get(), s.rect, 1).BlockCount() > 1) return 1;
    const SRect& r = s.rect;
    const int32_t xm = r.left + (r.right - r.left) / 2, ym = r.top + (r.bottom - r.top) / 2;
    std::vector<SRect> pieces;
    // This test uses the size before it is cut to the image, so a full block of 256 by 256 is
    // split into four even in a corner of the image.
    if (r.right - r.left + 2 * d <= 256)
        pieces = {{r.left, r.top, r.right, ym}, {r.left, ym, r.right, r.bottom}};
    else if (r.bottom - r.top + 2 * d <= 256)
        pieces = {{r.left, r.top, xm, r.bottom}, {xm, r.top, r.right, r.bottom}};
    else
        pieces = {{r.left, r.top, xm, ym}, {xm, r.top, r.right, ym}, {r.left, ym, xm, r.bottom}, {xm, ym, r.right, r.bottom}};
    // Without a histogram the first piece builds it, so the pieces run one after the other.
    if (!m_histogramValid) {
        for (const SRect& p : pieces) run(s.target, s.source, p);
        return 1;
    }
    // TraceHysteresis writes the histogram when it is not valid or in histogram mode. Neither
    // holds here, so the parallel pieces just read it.
    RunPiecesInParallel(s.target, s.source, pieces, run);
    return 1;
}

void ComposeLineImage(const std::shared_ptr<ZTVOffscreen>& target, const std::shared_ptr<ZTVOffscreen>& overlay,
                      const std::shared_ptr<ZTVOffscreen>& lines, const SRect& rect) {
    if (!target || !lines) return;
    SRect area = rect;
    // The lines are read as single bytes, so they must have depth 1. Both Intersect calls shrink
    // area, which keeps the two locks inside their images.
    if (lines->GetChannelDepth() == 1 && area.Intersect(lines->GetBounds()) && area.Intersect(target->GetBounds())) {
        ZTVOffscreenAccessor in(lines.get()), out(target.get());
        if (in.Lock(0, area) && out.Lock(1, area)) {
            ZTVBlockGetter blocks(in, 1);
            SRect piece;
            while (blocks.NextBlock(piece)) {
                // Where the lines have no block the target keeps its pixels. Inside an allocated
                // block each pixel is replaced, also where the line alpha is 0.
                if (!lines->IsBlockAllocatedAt(piece.left, piece.top)) continue;
                // The one-byte lines widened on a two-byte target.
                const uint32_t unit = target->GetChannelDepth() == 2 ? 257u : 1u;
                // On a two-byte target 255 becomes 255 * 257 = 65535, and 128 becomes 32896.
                for (int32_t y = piece.top; y < piece.bottom; ++y)
                    for (int32_t x = piece.left; x < piece.right; ++x) {
                        const uint32_t a = in.PixelAddress(x, y) ? *in.AlphaAddress() : 0;
                        if (out.PixelAddress(x, y)) out.SetPixel(a * unit, 255 * unit, 255 * unit, 255 * unit);
                    }
            }
        }
    }
    // Drawn last so that it lies over the lines, and also when the lines were skipped above.
    if (overlay) Over(*target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, *overlay, rect.left, rect.top);
}

} // namespace Zantor
