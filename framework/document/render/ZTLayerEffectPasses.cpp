// The effect passes of ZTLayerEffectInfo: the caches kept in line with the layer image, and the line,
// edge and tone passes that fill their stale blocks one level at a time.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "framework/document/3d/ZTOffscreenColorPass.h"
#include "framework/document/brush/ZTBrushWaterEdge.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/render/ZT2DLT.h"
#include "framework/document/render/ZTLayerEffectComposite.h"
#include "framework/document/render/ZTLayerEffectInfo.h"
#include "framework/document/render/ZTLineEffectCalls.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTMath.h"
#include "framework/raster/ZTBlockRender.h"
#include "framework/raster/ZTLuminance.h"
#include "framework/raster/ZTToneRenderer.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/ZTVOffscreenPolygon.h"

namespace Zantor {

namespace {

// A disc kernel beyond this many cells would take gigabytes; such an edge is not drawn.
constexpr int64_t kMaxEdgeKernelCells = int64_t(1) << 26;

EdgePassHook g_edgePassHook = nullptr;

// The monochrome flag of the stored parameter chunk: images kept at one bit per sample.
bool EffectIsMonochrome(const ZTVOffscreen* image) { return image && image->IsOneBitPerChannel(); }

// The second stored flag: an image whose blocks read as an initial colour until written.
bool EffectHasInitialColor(const ZTVOffscreen* image) { return image && image->GetInitColor().DoInitialize; }

std::shared_ptr<ZTVOffscreen> EffectLevelOf(const std::shared_ptr<ZTMipmap>& mipmap, int32_t level) {
    if (!mipmap || level < 0 || level >= mipmap->GetLevelCount()) return nullptr;
    return mipmap->GetLevel(level);
}

// The full-scale table as the four bytes per entry the table mapping reads, the high byte last.
const uint8_t* EffectTableBytes(const ZTLayerEffectInfo::LevelTable& table) {
    static_assert(std::endian::native == std::endian::little);
    return reinterpret_cast<const uint8_t*>(table.data());
}

SRect EffectGrow(SRect rect, int32_t by) {
    rect.Inflate(by, by);
    return rect;
}

// Side, in pixels, of the squares of the layer whose stale blocks share one work area: blocks far apart
// are not drawn over all that lies between them, and a pass's planes stay bounded on a large layer.
constexpr int32_t kSharedAreaSide = 1024;

// The blocks in groups, one for each square of that side that holds any, in the order first met.
std::vector<std::vector<SRect>> EffectNearBlocks(const std::vector<SRect>& blocks) {
    std::vector<std::vector<SRect>> groups;
    std::vector<SPoint> squares;
    for (const SRect& block : blocks) {
        const SPoint square{block.left / kSharedAreaSide, block.top / kSharedAreaSide};
        size_t at = 0;
        while (at < squares.size() && (squares[at].x != square.x || squares[at].y != square.y)) ++at;
        if (at == squares.size()) {
            squares.push_back(square);
            groups.emplace_back();
        }
        groups[at].push_back(block);
    }
    return groups;
}

// The blocks whose rectangles grown by the margin reach `data` (every block without it), and the one
// work area around them all that they share.
SRect EffectSharedWorkArea(const std::vector<SRect>& blocks, int32_t margin, const SRect* data,
                           std::vector<SRect>& drawn) {
    SRect work{0, 0, 0, 0};
    for (const SRect& block : blocks) {
        const SRect grown = EffectGrow(block, margin);
        SRect probe = grown;
        if (data && !probe.Intersect(*data)) continue;
        if (drawn.empty()) work = grown;
        else work.Union(grown);
        drawn.push_back(block);
    }
    return work;
}

// Level D pixels to level d (d <= D).
SRect EffectToFinerLevel(SRect rect, int32_t shift) {
    if (shift > 0) rect = SRect{rect.left << shift, rect.top << shift, rect.right << shift, rect.bottom << shift};
    return rect;
}

// The alpha bytes of rect (clipped to the image) into plane (row stride = rect width); absent blocks
// and pixels outside the image read 0.
void EffectReadAlpha(ZTVOffscreen& image, const SRect& rect, std::vector<uint8_t>& plane) {
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    plane.assign(size_t(std::max(w, 0)) * size_t(std::max(h, 0)), 0);
    SRect inside = rect;
    if (!inside.Intersect(image.GetBounds())) return;
    ZTVOffscreenAccessor in(&image);
    if (in.Lock(0, inside) != 1) return;
    const int32_t blockWide = in.GetBlockWidth(), step = in.GetAlphaPixelBytes();
    const int32_t shift = in.GetChannelBytes() == 2 ? 1 : 0;
    for (int32_t y = inside.top; y < inside.bottom; ++y) {
        uint8_t* row = plane.data() + size_t(y - rect.top) * size_t(w);
        for (int32_t x = inside.left; x < inside.right;) {
            const int32_t end = std::min(inside.right, (x / blockWide + 1) * blockWide);
            if (in.PixelAddress(x, y) && in.AlphaAddress()) {
                const uint8_t* a = in.AlphaAddress() + shift;
                for (int32_t i = x; i < end; ++i, a += step) row[i - rect.left] = *a;
            }
            x = end;
        }
    }
}

// plane (rect's size) as the alpha of an alpha-only image over rect, widened on a two-byte image.
void EffectWriteAlpha(ZTVOffscreen& image, const SRect& rect, const std::vector<uint8_t>& plane) {
    const int32_t w = rect.right - rect.left;
    ZTVOffscreenAccessor out(&image);
    if (out.Lock(1, rect) != 1) return;
    const int32_t blockWide = out.GetBlockWidth(), step = out.GetAlphaPixelBytes();
    const bool wide = out.GetChannelBytes() == 2;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        const uint8_t* row = plane.data() + size_t(y - rect.top) * size_t(w);
        for (int32_t x = rect.left; x < rect.right;) {
            const int32_t end = std::min(rect.right, (x / blockWide + 1) * blockWide);
            if (out.PixelAddress(x, y) && out.AlphaAddress()) {
                uint8_t* a = out.AlphaAddress();
                for (int32_t i = x; i < end; ++i, a += step) {
                    const uint8_t v = row[i - rect.left];
                    if (wide) *reinterpret_cast<uint16_t*>(a) = uint16_t(v * 257u);
                    else *a = v;
                }
            }
            x = end;
        }
    }
}

SPreviewRenderColorType EffectBlackRecord() {
    SPreviewRenderColorType record;
    record.index = 2;
    record.black = 1;
    record.white = 0;
    record.colorToAlpha = 1;
    record.applyOpacity = 0;
    record.mask = 0;
    return record;
}

// An alpha-only image takes the record as black on clear, without colour to alpha or opacity.
void EffectForAlphaOnly(SPreviewRenderColorType& record) {
    record.black = 1;
    record.white = 0;
    record.colorToAlpha = 0;
    record.applyOpacity = 0;
}

// The steps every pass shares: the cache level to fill, the copy of the request pointing at it and the
// rectangle in compute-level pixels. False when the cache lacks a level the pass needs.
struct EffectPass {
    std::shared_ptr<ZTMipmap> cache;
    std::shared_ptr<ZTVOffscreen> target;
    SLayerEffectRenderRequest copy;
    int32_t D = 0, d = 0;
    SRect rect{0, 0, 0, 0};
};

bool EffectBeginPass(const std::shared_ptr<ZTMipmap>& cache, const SLayerEffectRenderRequest& request,
                     const SRect& rect, EffectPass& pass) {
    pass.cache = cache;
    pass.D = request.displayLevel;
    pass.d = request.passLevel;
    if (!cache || pass.d < 0 || pass.D < 0) return false;
    // A level the cache was not built down to draws nothing, as a missing layer level does.
    if (std::max(pass.D, pass.d) >= cache->GetLevelCount()) return false;
    pass.target = cache->GetLevel(pass.d);
    if (!pass.target) return false;
    pass.copy = request;
    pass.copy.destination = pass.target;
    pass.copy.source = pass.d == pass.D ? request.levelImage : EffectLevelOf(request.mipmap, pass.d);
    pass.copy.maskSource = request.maskMipmap ? EffectLevelOf(request.maskMipmap, pass.d)
                                              : (pass.d == pass.D ? request.maskLevelImage : nullptr);
    if (!pass.copy.source) return false;
    pass.rect = pass.d < pass.D ? EffectToFinerLevel(rect, pass.D - pass.d) : rect;
    pass.copy.rect = pass.rect;
    return true;
}

// Each block of the target under the pass rectangle that still has a pending part: that part cleared and
// recomputed by the worker, then the block marked up to date (when mark is set). A block to be marked is
// drawn over all its pending part, also where the pass rectangle does not reach: else the rest would
// stay undrawn under a clean mark.
template <class Worker>
void EffectRunBlocks(EffectPass& pass, bool mark, const SRect* only, Worker&& worker) {
    ZTVOffscreen& target = *pass.target;
    SRect bounded = pass.rect;
    if (!bounded.Intersect(target.GetBounds())) return;
    ZTVBlockGetter walk(&target, bounded, 1);
    SRect part;
    while (walk.NextBlock(part)) {
        const int32_t index = target.BlockIndexAt(part.left, part.top);
        if (target.IsBlockClean(index)) continue;
        SRect stale = target.BlockUpdateRect(index);
        if (!stale.Intersect(mark ? target.GetBounds() : part)) continue;
        ZTVOffscreen::ClearRect(&target, stale);
        SRect probe = stale;
        if (!only || probe.Intersect(*only)) {
            pass.copy.rect = stale;
            worker(pass.copy);
        }
        if (mark) target.MarkBlockClean(index);
    }
}

// Level d reduced into level D over the pass rectangle, which is then up to date there.
void EffectReduceIntoDisplay(EffectPass& pass, const SRect& displayRect) {
    if (pass.d >= pass.D) return;
    auto display = pass.cache->GetLevel(pass.D);
    SRect rect = displayRect;
    if (!display || !rect.Intersect(display->GetBounds())) return;
    ZTVOffscreen::ReducePow2(display.get(), rect, pass.target.get(), std::ldexp(1.0, pass.d - pass.D));
    display->MarkRectClean(rect.left, rect.top, rect.right, rect.bottom);
}

std::shared_ptr<ZTVOffscreen> EffectNewLike(const ZTVOffscreen& image, int32_t order) {
    auto made = ZTVOffscreen::Create();
    made->InitKind(image.GetWidth(), image.GetHeight(), image.GetChannelDepth(), order);
    return made;
}

// One cache of the record: dropped, compared and made again as the layer image asks.
void EffectKeepCache(std::shared_ptr<ZTMipmap>& cache, const std::shared_ptr<ZTLayer>& layer, int32_t enabled,
                     int32_t force, int32_t order, bool compareOrder) {
    const auto image = layer ? layer->GetRenderOffscreen() : nullptr;
    if (!image || !enabled) {
        cache.reset();
        return;
    }
    if (force && cache) {
        cache.reset();
    } else if (cache) {
        const auto base = cache->GetLevelCount() > 0 ? cache->GetBaseLevel() : nullptr;
        if (!base || base->GetWidth() != image->GetWidth() || base->GetHeight() != image->GetHeight() ||
            base->GetChannelDepth() != image->GetChannelDepth() || (compareOrder && base->GetChannelOrder() != order))
            cache.reset();
    }
    if (cache) return;
    // A cache is made again from the layer on every open and never written: as a stored element of the
    // layer it would take ids from the document's counters at each open, and an unchanged document would
    // be rewritten at every save.
    auto level = ZTVOffscreen::Create();
    level->InitKind(image->GetWidth(), image->GetHeight(), image->GetChannelDepth(), order);
    cache = ZTMipmap::Create(nullptr);
    cache->ResetToBase(level);
    cache->BuildLevelsToQuarter(0, 0, false);
    cache->InvalidateLevels(false);
}

} // namespace

EdgePassHook SetEdgePassTestHook(EdgePassHook hook) {
    const EdgePassHook old = g_edgePassHook;
    g_edgePassHook = hook;
    return old;
}

// ---- caches ----

void ZTLayerEffectInfo::UpdateEffectCaches(const std::shared_ptr<ZTLayer>& layer, int32_t force) {
    UpdateEdgeCache(layer, force);
    UpdateLineCache(layer, force);
    UpdateToneCache(layer, force);
}

void ZTLayerEffectInfo::UpdateEdgeCache(const std::shared_ptr<ZTLayer>& layer, int32_t force) {
    const auto image = layer ? layer->GetRenderOffscreen() : nullptr;
    int32_t order = 1;
    if (waterEdge == 1 && image) {
        order = image->GetChannelOrder();
        SPreviewRenderColorType preview;
        if ((order & 0x20) && IsLayerPreviewColorTypeInUse(layer) && GetLayerPreviewColorType(layer, preview) &&
            (preview.index == 1 || preview.index == 2))
            order = 17;
    }
    EffectKeepCache(edgeCache, layer, edgeEnabled, force, order, waterEdge == 1);
}

void ZTLayerEffectInfo::UpdateLineCache(const std::shared_ptr<ZTLayer>& layer, int32_t force) {
    const auto image = layer ? layer->GetRenderOffscreen() : nullptr;
    int32_t order = image ? image->GetChannelOrder() : 1;
    if (order & 0x30) order = 17;
    EffectKeepCache(lineCache, layer, lineEnabled, force, order, true);
}

void ZTLayerEffectInfo::UpdateToneCache(const std::shared_ptr<ZTLayer>& layer, int32_t force) {
    const auto image = layer ? layer->GetRenderOffscreen() : nullptr;
    const int32_t order = toneAreaKind == 0 && image && (image->GetChannelOrder() & 0x70) ? 17 : 1;
    EffectKeepCache(toneCache, layer, toneEnabled, force, order, false);
}

std::shared_ptr<ZTMipmap> ZTLayerEffectInfo::CloneEffectCache(const std::shared_ptr<ZTMipmap>& cache,
                                                              const std::shared_ptr<ZTElement>& owner) {
    if (!cache || cache->GetLevelCount() == 0) return nullptr;
    const auto base = cache->GetBaseLevel();
    if (!base) return nullptr;
    auto level = owner ? ZTVOffscreen::CreateElement(owner) : ZTVOffscreen::Create();
    level->InitFrom(*base);
    auto clone = ZTMipmap::Create(owner);
    clone->ResetToBase(level);
    clone->BuildLevelsToQuarter(0, 0, false);
    clone->InvalidateLevels(false);
    return clone;
}

void ZTLayerEffectInfo::CloneEffectCaches(SEffectRenderMipmapSet& set) const {
    if (edgeCache) set.edge = CloneEffectCache(edgeCache, nullptr);
    if (lineCache) set.line = CloneEffectCache(lineCache, nullptr);
    if (toneCache) set.tone = CloneEffectCache(toneCache, nullptr);
}

// ---- masked source ----

std::shared_ptr<ZTVOffscreen> ZTLayerEffectInfo::PrepareMaskedSource(const SLayerEffectRenderRequest& request,
                                                                     const SRect& rect, int32_t toneSource) const {
    if (!request.maskShown || !effectUsesMask || !request.maskSource || !request.source) return nullptr;
    const ZTVOffscreen& layerImage = *request.source;
    auto made = EffectNewLike(layerImage, 33);
    std::shared_ptr<ZTVOffscreen> base = request.source;
    SRect area = rect;
    area.left = std::max(area.left, 0);
    area.top = std::max(area.top, 0);
    if (toneSource && toneAreaKind == 2) {
        base = EffectNewLike(layerImage, 1);
        const uint32_t alpha = uint32_t(std::clamp(toneDensity, 0, 100) * 255 / 100);
        const ZTChannel channel{uint8_t(alpha)};
        ZTVOffscreen::FillRect(base.get(), area, ZTRGBColor{uint8_t(0), uint8_t(0), uint8_t(0)}, &channel);
    }
    SRect maskRect = area;
    maskRect.Offset(-request.maskOffset.x, -request.maskOffset.y);
    ZTVOffscreenAccessor out(made.get());
    if (out.Lock(1, area) != 1) return made;
    ZTBlockRender render;
    SCompositeColors colors;
    colors.record = DefaultPreviewColorRecord();
    colors.record.mask = request.previewMaskColorType;
    colors.useRecord = request.previewMaskColorType.binarize != 0 ? 1u : 0u;
    CompositeOffscreenRectMasked(out, render, SCompositeSource{base.get(), area, SPoint{0, 0}},
                                 SCompositeSource{request.maskSource.get(), maskRect, request.maskOffset},
                                 uint32_t(request.masking), 256, 0, 0, 1, colors);
    return made;
}

// ---- edge ----

bool ZTLayerEffectInfo::PrepareEdgeKernel(double radius, double scale) {
    if (edgeKernel && std::fabs(edgeKernelRadius - radius) <= 1e-8 && std::fabs(edgeKernelScale - scale) <= 1e-8)
        return true;
    edgeRowExtent.reset();
    edgeKernel.reset();
    edgeKernelSize = 0;
    if (!(radius >= 0) || !std::isfinite(radius)) return false;
    const double up = std::ceil(radius);
    if (up > double(kMaxEdgeKernelCells)) return false;
    const int64_t u = int64_t(up);
    const int64_t n = 2 * u + 1;
    if (n * n > kMaxEdgeKernelCells) return false;
    auto extent = std::make_unique<int32_t[]>(size_t(n));
    auto cells = std::make_unique<int32_t[]>(size_t(n * n));
    for (int64_t i = 0; i <= u; ++i) extent[size_t(i)] = 0;
    int64_t x = u, y = 0, e = u;
    while (x >= y) {
        extent[size_t(u - y)] = std::max<int32_t>(extent[size_t(u - y)], int32_t(x));
        extent[size_t(u - x)] = std::max<int32_t>(extent[size_t(u - x)], int32_t(y));
        e += 1 - 2 * y;
        y += 1;
        if (e < 0) {
            e += 2 * x - 2;
            x -= 1;
        }
    }
    for (int64_t i = 0; i < u; ++i) extent[size_t(2 * u - i)] = extent[size_t(i)];
    const double inner = radius - 1.0;
    for (int64_t r = -u; r <= u; ++r)
        for (int64_t c = -u; c <= u; ++c) {
            const double t = std::sqrt(double(c * c + r * r));
            uint32_t outer = 0;
            if (t <= radius) outer = 0xFFFF;
            else if (t - radius < 1.0) outer = uint32_t((1.0 - (t - radius)) * 65535.0);
            uint32_t in = 0;
            if (inner > 0) {
                const double m = std::min(inner, 1.0);
                if (t <= inner) in = uint32_t(m * 65535.0);
                else if (t - inner < 1.0) in = uint32_t(m * 65535.0 * (1.0 - (t - inner)));
            }
            cells[size_t((r + u) * n + (c + u))] = int32_t(outer | (in << 16));
        }
    edgeRowExtent = std::move(extent);
    edgeKernel = std::move(cells);
    edgeKernelRadius = radius;
    edgeKernelScale = scale;
    edgeKernelSize = int32_t(n);
    return true;
}

namespace {

struct SEffectPoint {
    int32_t x, y;
};

// The least squared distance from each pixel of `to` (row-major, into `distance`) to the points, sorted
// by column then row, where it is under `reach`; pixels left at `reach` are farther. Separable: each
// column's distance down the column, then the lower envelope of the columns' parabolas along each row.
void EffectSquaredDistance(const std::vector<SEffectPoint>& points, const SRect& to, int64_t reach,
                           std::vector<int64_t>& distance) {
    const int32_t tw = to.right - to.left, th = to.bottom - to.top;
    distance.assign(size_t(tw) * size_t(th), reach);
    std::vector<int32_t> columns;
    std::vector<int64_t> down;
    for (size_t i = 0; i < points.size();) {
        size_t end = i;
        while (end < points.size() && points[end].x == points[i].x) ++end;
        columns.push_back(points[i].x);
        size_t k = i;
        for (int32_t y = to.top; y < to.bottom; ++y) {
            while (k + 1 < end && std::abs(points[k + 1].y - y) <= std::abs(points[k].y - y)) ++k;
            const int64_t dy = points[k].y - y;
            down.push_back(dy * dy);
        }
        i = end;
    }
    const size_t count = columns.size();
    if (count == 0) return;
    std::vector<size_t> site(count);
    std::vector<double> start(count);
    for (int32_t ty = 0; ty < th; ++ty) {
        const auto f = [&](size_t c) { return down[c * size_t(th) + size_t(ty)]; };
        size_t k = 0;
        bool near = false;
        for (size_t q = 0; q < count; ++q) {
            near = near || f(q) < reach;
            const int64_t xq = columns[q];
            for (;;) {
                if (k == 0) {
                    site[0] = q;
                    start[0] = -std::numeric_limits<double>::infinity();
                    k = 1;
                    break;
                }
                const size_t p = site[k - 1];
                const int64_t xp = columns[p];
                const double s = double((f(q) + xq * xq) - (f(p) + xp * xp)) / double(2 * (xq - xp));
                if (s <= start[k - 1]) {
                    --k;
                    continue;
                }
                site[k] = q;
                start[k] = s;
                ++k;
                break;
            }
        }
        if (!near) continue;
        int64_t* d = distance.data() + size_t(ty) * size_t(tw);
        size_t j = 0;
        for (int32_t x = to.left; x < to.right; ++x) {
            while (j + 1 < k && start[j + 1] < double(x)) ++j;
            const int64_t dx = x - columns[site[j]];
            d[x - to.left] = std::min(reach, dx * dx + f(site[j]));
        }
    }
}

// The disc kernel as the marking reads it: the high bytes of each cell's outer and inner coverage, and
// the squared distance below which every cell lies in the disc and marks by that distance alone (each
// cell falls off with its distance, and a larger alpha marks no less). The rim is the few cells of the
// disc past that distance, from the midpoint walk's rows. Nearer than `solid` a cell marks fully at every
// alpha; the shell is the disc's cells from there out that mark at all.
struct SEdgeDisc {
    struct SRim {
        int32_t dx, dy;
        size_t cell;
    };
    int32_t u = 0, n = 0;
    const int32_t* extent = nullptr;
    std::vector<uint8_t> outer, inner, outerAt, innerAt;
    int64_t discCells = 0, reach = 0, farthest = 0, solid = 0;
    std::vector<SRim> rim, shell;

    SEdgeDisc(const int32_t* cells, const int32_t* rowExtent, int32_t size)
        : u((size - 1) / 2), n(size), extent(rowExtent) {
        outer.resize(size_t(n) * size_t(n));
        inner.resize(outer.size());
        for (size_t i = 0; i < outer.size(); ++i) {
            const uint32_t cell = uint32_t(cells[i]);
            outer[i] = uint8_t((cell & 0xFFFF) >> 8);
            inner[i] = uint8_t(cell >> 24);
        }
        reach = int64_t(u + 1) * (u + 1);
        for (int32_t r = -u; r <= u; ++r) {
            const int64_t w = extent[r + u];
            discCells += 2 * w + 1;
            if (w + 1 <= u) reach = std::min(reach, (w + 1) * (w + 1) + int64_t(r) * r);
        }
        outerAt.assign(size_t(reach), 0);
        innerAt.assign(size_t(reach), 0);
        farthest = reach;
        solid = reach;
        for (int32_t r = -u; r <= u; ++r)
            for (int32_t c = 0; c <= extent[r + u]; ++c) {
                const int64_t d2 = int64_t(c) * c + int64_t(r) * r;
                const size_t at = size_t(r + u) * size_t(n) + size_t(c + u);
                if (d2 < reach) {
                    outerAt[size_t(d2)] = outer[at];
                    innerAt[size_t(d2)] = inner[at];
                    if (outer[at] != 255 || inner[at] != 255) solid = std::min(solid, d2);
                    continue;
                }
                if (outer[at] == 0) continue;
                farthest = std::max(farthest, d2 + 1);
                rim.push_back({c, r, at});
                if (c != 0) rim.push_back({-c, r, size_t(r + u) * size_t(n) + size_t(u - c)});
            }
        for (int32_t r = -u; r <= u; ++r)
            for (int32_t c = -extent[r + u]; c <= extent[r + u]; ++c) {
                const size_t at = size_t(r + u) * size_t(n) + size_t(c + u);
                if (int64_t(c) * c + int64_t(r) * r >= solid && outer[at] != 0) shell.push_back({c, r, at});
            }
    }
    static uint8_t Mark(uint32_t a, uint8_t in, uint8_t o) {
        return uint8_t((uint32_t(in) * (255 - a) + uint32_t(o) * a) / 255);
    }
};

// Rows of one distance map at a time, so that its columns' tables stay small over a large area.
constexpr int32_t kDistanceRows = 256;
// A distance map costs about as much per pixel it covers as this many disc cells stamped one by one, or
// as this many cells of opaque runs.
constexpr int64_t kStampCellsPerDistancePixel = 8;
constexpr int64_t kRunCellsPerDistancePixel = 6;

// Each pixel of `to` with its squared distance to the points (sorted by column then row; at `farthest`
// when that far or farther) and its byte of `out` over `area`, the map made a band of rows at a time.
template <class Visit>
void EffectVisitDistances(const std::vector<SEffectPoint>& points, const SRect& to, int64_t farthest, const SRect& area,
                          std::vector<uint8_t>& out, Visit&& visit) {
    const int32_t aw = area.right - area.left;
    std::vector<int64_t> distance;
    for (int32_t top = to.top; top < to.bottom; top += kDistanceRows) {
        const SRect band{to.left, top, to.right, std::min(to.bottom, top + kDistanceRows)};
        EffectSquaredDistance(points, band, farthest, distance);
        const int32_t bw = band.right - band.left;
        for (int32_t y = band.top; y < band.bottom; ++y) {
            const int64_t* d = distance.data() + size_t(y - band.top) * size_t(bw) - band.left;
            uint8_t* o = out.data() + size_t(y - area.top) * size_t(aw) - area.left;
            for (int32_t x = band.left; x < band.right; ++x) visit(x, y, d[x], o[x]);
        }
    }
}

// The marks of one level's points (sorted by column then row) over `to` inside `area`, through their
// distance map: the disc's inner part by the distance, then its rim either from each point or, where
// fewer, from each pixel the rim can reach back to the points it lies on.
template <class IsPoint>
void EffectMarkByDistance(const SEdgeDisc& disc, uint32_t a, const std::vector<SEffectPoint>& points, const SRect& to,
                          const SRect& area, IsPoint&& isPoint, std::vector<uint8_t>& out) {
    const int32_t aw = area.right - area.left;
    std::vector<SEffectPoint> onRim;
    EffectVisitDistances(points, to, disc.farthest, area, out, [&](int32_t x, int32_t y, int64_t d, uint8_t& o) {
        if (d < disc.reach) o = std::max(o, SEdgeDisc::Mark(a, disc.innerAt[size_t(d)], disc.outerAt[size_t(d)]));
        else if (d < disc.farthest && onRim.size() < points.size()) onRim.push_back({x, y});
    });
    // Within the disc's inner distance of a point no rim cell marks more, so only the pixels past it can
    // take a rim's mark.
    if (onRim.size() < points.size()) {
        for (const SEffectPoint& p : onRim) {
            uint8_t& d = out[size_t(p.y - area.top) * size_t(aw) + size_t(p.x - area.left)];
            for (const SEdgeDisc::SRim& cell : disc.rim)
                if (isPoint(p.x - cell.dx, p.y - cell.dy))
                    d = std::max(d, SEdgeDisc::Mark(a, disc.inner[cell.cell], disc.outer[cell.cell]));
        }
        return;
    }
    for (const auto& p : points)
        for (const SEdgeDisc::SRim& cell : disc.rim) {
            const int32_t xx = p.x + cell.dx, yy = p.y + cell.dy;
            if (xx < area.left || xx >= area.right || yy < area.top || yy >= area.bottom) continue;
            uint8_t& d = out[size_t(yy - area.top) * size_t(aw) + size_t(xx - area.left)];
            d = std::max(d, SEdgeDisc::Mark(a, disc.inner[cell.cell], disc.outer[cell.cell]));
        }
}

// The part of `area` that the discs of the points can reach.
SRect EffectReachOf(const std::vector<SEffectPoint>& points, const SRect& area, int32_t u) {
    SRect box{points.front().x, points.front().y, points.front().x + 1, points.front().y + 1};
    for (const auto& p : points) box.Union(SRect{p.x, p.y, p.x + 1, p.y + 1});
    box = EffectGrow(box, u);
    if (!box.Intersect(area)) return SRect{0, 0, 0, 0};
    return box;
}

// Points gathered row by row, put in column order: one stable pass by column keeps each column's rows in order.
void EffectSortByColumn(std::vector<SEffectPoint>& points) {
    int32_t lo = points.front().x, hi = lo;
    for (const auto& p : points) {
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
    }
    std::vector<size_t> start(size_t(hi - lo) + 2, 0);
    for (const auto& p : points) ++start[size_t(p.x - lo) + 1];
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<SEffectPoint> sorted(points.size());
    for (const auto& p : points) sorted[start[size_t(p.x - lo)]++] = p;
    points.swap(sorted);
}

// The solid edge of the alpha plane `alpha` (over `read`, whose pixels past `inside` read 0) into `out`
// over `area`. A pixel inside a run of opaque ones marks only itself; the opaque border pixels and the
// half-transparent ones mark their discs, stamped where that is cheap and else through a distance map.
void EffectMarkEdges(const std::vector<uint8_t>& alpha, const SRect& read, const SRect& inside, const SRect& area,
                     const SEdgeDisc& disc, std::vector<uint8_t>& out) {
    const int32_t u = disc.u, n = disc.n, readWide = read.right - read.left, aw = area.right - area.left;
    const int32_t* extent = disc.extent;
    const auto at = [&](int32_t x, int32_t y) {
        return alpha.data() + size_t(y - read.top) * size_t(readWide) + size_t(x - read.left);
    };
    const auto interior = [&](const uint8_t* p) {
        return p[0] == 255 && p[-1] == 255 && p[1] == 255 && p[-readWide] == 255 && p[readWide] == 255;
    };
    const uint8_t centre = disc.outer[size_t(u) * size_t(n) + size_t(u)];
    struct SRun {
        int32_t y, x, last;
    };
    std::vector<SRun> runs;
    std::vector<SEffectPoint> border;
    std::vector<SEffectPoint> soft;
    int64_t runCost = 0;
    for (int32_t y = inside.top; y < inside.bottom; ++y) {
        const uint8_t* row = at(0, y);
        for (int32_t x = inside.left; x < inside.right; ++x) {
            const uint32_t a = row[x];
            if (a == 0) continue;
            if (a != 255) {
                soft.push_back({x, y});
                continue;
            }
            if (interior(row + x)) {
                if (x >= area.left && x < area.right && y >= area.top && y < area.bottom) {
                    uint8_t& d = out[size_t(y - area.top) * size_t(aw) + size_t(x - area.left)];
                    d = std::max(d, centre);
                }
                continue;
            }
            int32_t last = x;
            while (last + 1 < inside.right && row[last + 1] == 255 && !interior(row + last + 1)) ++last;
            runs.push_back({y, x, last});
            for (int32_t i = x; i <= last; ++i) border.push_back({i, y});
            runCost += disc.discCells + int64_t(last - x) * n;
            x = last;
        }
    }
    const auto isBorder = [&](int32_t x, int32_t y) {
        if (x < inside.left || x >= inside.right || y < inside.top || y >= inside.bottom) return false;
        const uint8_t* p = at(x, y);
        return *p == 255 && !interior(p);
    };
    if (!border.empty()) {
        const SRect to = EffectReachOf(border, area, u);
        const int64_t toArea = int64_t(to.right - to.left) * (to.bottom - to.top);
        if (runCost <= kRunCellsPerDistancePixel * toArea) {
            // Each kernel row falls off with the distance from its centre, so the union of a run's discs is
            // the row's value at the distance from the run.
            for (const SRun& run : runs) {
                const int32_t top = std::max(run.y - u, area.top), bottom = std::min(run.y + u + 1, area.bottom);
                for (int32_t yy = top; yy < bottom; ++yy) {
                    const int32_t r = yy - run.y + u;
                    const int32_t w = extent[r];
                    uint8_t* d = out.data() + size_t(yy - area.top) * size_t(aw) - area.left;
                    const uint8_t* o = disc.outer.data() + size_t(r) * size_t(n) + size_t(u);
                    // Rising side, the run itself at the row's centre value, falling side.
                    for (int32_t xx = std::max(run.x - w, area.left), end = std::min(run.x, area.right); xx < end; ++xx)
                        d[xx] = std::max(d[xx], o[run.x - xx]);
                    const uint8_t mid = o[0];
                    for (int32_t xx = std::max(run.x, area.left), end = std::min(run.last + 1, area.right); xx < end;
                         ++xx)
                        d[xx] = std::max(d[xx], mid);
                    for (int32_t xx = std::max(run.last + 1, area.left), end = std::min(run.last + w + 1, area.right);
                         xx < end; ++xx)
                        d[xx] = std::max(d[xx], o[xx - run.last]);
                }
            }
        } else if (to.IsNotEmpty()) {
            EffectSortByColumn(border);
            EffectMarkByDistance(disc, 255, border, to, area, isBorder, out);
        }
    }
    const auto stamp = [&](uint32_t a, const SEffectPoint& p) {
        const int32_t top = std::max(p.y - u, area.top), bottom = std::min(p.y + u + 1, area.bottom);
        for (int32_t yy = top; yy < bottom; ++yy) {
            const int32_t r = yy - p.y + u;
            const int32_t w = extent[r];
            const int32_t left = std::max(p.x - w, area.left), right = std::min(p.x + w, area.right - 1);
            uint8_t* d = out.data() + size_t(yy - area.top) * size_t(aw) - area.left;
            const ptrdiff_t cell = ptrdiff_t(r) * n + u - p.x;
            for (int32_t xx = left; xx <= right; ++xx) {
                const size_t c = size_t(cell + xx);
                d[xx] = std::max(d[xx], SEdgeDisc::Mark(a, disc.inner[c], disc.outer[c]));
            }
        }
    };
    if (soft.empty()) return;
    const SRect to = EffectReachOf(soft, area, u);
    if (!to.IsNotEmpty()) return;
    const auto stampAll = [&] {
        for (const auto& p : soft) stamp(*at(p.x, p.y), p);
    };
    // Few half-transparent pixels are stamped, which is cheaper than their distance map.
    const int64_t toArea = int64_t(to.right - to.left) * (to.bottom - to.top);
    const int64_t stampCost = int64_t(soft.size()) * disc.discCells;
    if (stampCost <= kStampCellsPerDistancePixel * toArea) {
        stampAll();
        return;
    }
    // One distance map to them all, whatever their alpha: a pixel nearer than the solid distance to any of
    // them is fully marked, and one in the thin shell past it takes the most of the shell's cells that reach
    // back to one; where those gathers would cost more than stamping, the pixels are stamped instead.
    EffectSortByColumn(soft);
    const int64_t shellCells = std::max<int64_t>(1, int64_t(disc.shell.size()));
    std::vector<ptrdiff_t> back(disc.shell.size());
    for (size_t i = 0; i < back.size(); ++i)
        back[i] = ptrdiff_t(disc.shell[i].dy) * readWide + disc.shell[i].dx;
    int64_t gathered = 0;
    bool stampInstead = false;
    EffectVisitDistances(soft, to, disc.farthest, area, out, [&](int32_t x, int32_t y, int64_t d, uint8_t& o) {
        if (d < disc.solid) {
            o = 255;
            return;
        }
        if (d >= disc.farthest || o == 255 || stampInstead) return;
        if (++gathered * shellCells > stampCost) {
            stampInstead = true;
            return;
        }
        const uint8_t* from = at(x, y);
        for (size_t i = 0; i < back.size() && o != 255; ++i) {
            const uint32_t a = from[-back[i]];
            const size_t cell = disc.shell[i].cell;
            if (a != 0 && a != 255) o = std::max(o, SEdgeDisc::Mark(a, disc.inner[cell], disc.outer[cell]));
        }
    });
    if (stampInstead) stampAll();
}

// plane (over planeRect) as the alpha of an alpha-only image over rect, which lies inside planeRect.
void EffectWriteAlphaPart(ZTVOffscreen& image, const SRect& rect, const std::vector<uint8_t>& plane,
                          const SRect& planeRect) {
    const int32_t pw = planeRect.right - planeRect.left, w = rect.right - rect.left;
    std::vector<uint8_t> part(size_t(w) * size_t(rect.bottom - rect.top));
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        std::copy_n(plane.data() + size_t(y - planeRect.top) * size_t(pw) + size_t(rect.left - planeRect.left),
                    size_t(w), part.data() + size_t(y - rect.top) * size_t(w));
    EffectWriteAlpha(image, rect, part);
}

} // namespace

void ZTLayerEffectInfo::RenderEdgeBlocks(const SLayerEffectRenderRequest& copy, const std::vector<SRect>& blocks) {
    const double R = copy.scale * (edgeWidth + 0.5);
    if (blocks.empty() || !PrepareEdgeKernel(R, copy.scale)) return;
    const SEdgeDisc disc(edgeKernel.get(), edgeRowExtent.get(), edgeKernelSize);
    std::vector<SRect> drawn;
    const SRect work = EffectSharedWorkArea(blocks, disc.u, nullptr, drawn);
    const SRect area = EffectGrow(work, -disc.u);
    auto source = PrepareMaskedSource(copy, work, 0);
    if (!source) source = copy.source;
    if (!source || !copy.destination) return;
    if (source->GetChannelDepth() > 2 || copy.destination->GetChannelDepth() > 2) return;
    // The work area with a ring of one pixel for the neighbour test; outside the image reads 0.
    const SRect read = EffectGrow(work, 1);
    std::vector<uint8_t> alpha;
    EffectReadAlpha(*source, read, alpha);
    std::vector<uint8_t> out;
    EffectReadAlpha(*copy.destination, area, out);
    SRect inside = work;
    if (!inside.Intersect(source->GetBounds())) return;
    EffectMarkEdges(alpha, read, inside, area, disc, out);
    const bool black = copy.passLevel == 0 && ((copy.previewColorTypeInForce && copy.previewColorType.index == 2) ||
                                               EffectIsMonochrome(source.get()) || toneEnabled);
    for (const SRect& block : drawn) {
        EffectWriteAlphaPart(*copy.destination, block, out, area);
        if (black)
            CompositeOffscreenBlocks(copy.destination.get(), EffectBlackRecord(), block.left, block.top, block.right,
                                     block.bottom, 256);
    }
}

namespace {

// The watercolour filter of one work area: the source's amounts copied and filtered once, then the rims of
// the blocks inside it written block by block.
class WaterEdgeArea {
public:
    WaterEdgeArea(const std::shared_ptr<ZTVOffscreen>& source, const SRect& working, double radius, double alphaPower,
                  double valuePower, double blur, const SRect& limit)
        : m_source(source) {
        m_filter.SetParameters(radius, alphaPower, valuePower, blur);
        m_filter.SetEnabled(1);
        std::shared_ptr<ZTVOffscreen> blurImage;
        if (blur > 0) {
            // The filter writes its rim at one byte a sample, whatever the source's depth.
            blurImage = ZTVOffscreen::Create();
            if (source->GetChannelDepth() == 2) {
                blurImage->InitKind(source->GetWidth(), source->GetHeight(), 1, source->GetChannelOrder());
                blurImage->CopyInitColor(*source);
            } else {
                blurImage->InitFrom(*source);
            }
        }
        const SRect bounds = limit.IsNotEmpty() ? limit : source->GetBounds();
        const int32_t order = source->GetChannelOrder();
        m_work = ZTVOffscreen::Create();
        m_work->InitKind(source->GetWidth(), source->GetHeight(), 2, order);
        m_color = (order & 0x20) != 0 || (order & 0x40) != 0;
        m_gray = (order & 0x10) != 0;
        SRect copyRect = working;
        if (copyRect.Intersect(source->GetBounds())) {
            ZTVOffscreenAccessor in(source.get()), out(m_work.get());
            if (in.Lock(0, copyRect) == 1 && out.Lock(1, copyRect) == 1) {
                const bool oneByte = source->GetChannelDepth() == 1;
                for (int32_t y = copyRect.top; y < copyRect.bottom; ++y)
                    for (int32_t x = copyRect.left; x < copyRect.right; ++x) {
                        if (!in.PixelAddress(x, y) || !out.PixelAddress(x, y)) continue;
                        // A two-byte sample by its high byte, so that both depths filter the same amounts.
                        const auto widen = [oneByte](const uint8_t* at) -> uint32_t {
                            const uint32_t v = oneByte ? *at : *reinterpret_cast<const uint16_t*>(at) >> 8;
                            return ((v >> 1) << 8) | v;
                        };
                        const uint32_t a = widen(in.AlphaAddress());
                        uint32_t c[3] = {0, 0, 0};
                        const int32_t bytes = oneByte ? 1 : 2;
                        if (const uint8_t* col = in.ColorAddress())
                            for (int32_t k = 0; k < (m_color ? 3 : m_gray ? 1 : 0); ++k) c[k] = widen(col + k * bytes);
                        out.SetPixel(a, c[0], c[1], c[2]);
                    }
            }
        }
        m_filter.SetImages(m_work, ZTVOffscreen::CreateSharedCopy(source), blurImage, bounds);
        SRect filtered = working;
        m_filter.Apply(filtered);
    }

    // The rim of one block inside the work area into the destination.
    void Write(ZTVOffscreen& destination, const SRect& block) {
        m_filter.BeginRect(block);
        ZTVOffscreenAccessor amounts(m_work.get()), colors(m_source.get()), out(&destination);
        const bool ready = amounts.Lock(0, block) == 1 && colors.Lock(0, block) == 1 && out.Lock(1, block) == 1;
        const bool colorOut = (destination.GetChannelOrder() & 0x20) != 0 || (destination.GetChannelOrder() & 0x40) != 0;
        const bool grayOut = (destination.GetChannelOrder() & 0x10) != 0;
        // The filter works on one-byte colours: a two-byte source is read by its high bytes and a two-byte
        // destination written widened.
        const int32_t sampleBytes = m_source->GetChannelDepth() == 2 ? 2 : 1;
        const uint32_t widen = destination.GetChannelDepth() == 2 ? 257u : 1u;
        for (int32_t y = block.top; ready && y < block.bottom; ++y)
            for (int32_t x = block.left; x < block.right; ++x) {
                if (!amounts.PixelAddress(x, y)) continue;
                int32_t alpha = *reinterpret_cast<const uint16_t*>(amounts.AlphaAddress());
                if (alpha == 0) continue;
                uint32_t blue = 0, green = 0, red = 0;
                if (colors.PixelAddress(x, y) && colors.ColorAddress()) {
                    const uint8_t* c = colors.ColorAddress() + sampleBytes - 1;
                    blue = c[0];
                    green = m_color ? c[sampleBytes] : 0;
                    red = m_color ? c[2 * sampleBytes] : 0;
                }
                if (m_color) m_filter.ApplyToColorPixel(x, y, red, green, blue, alpha, 1);
                else if (m_gray) m_filter.ApplyToGrayPixel(x, y, blue, alpha, 1);
                else m_filter.ApplyToAlpha(x, y, alpha);
                if (alpha == 0 || !out.PixelAddress(x, y)) continue;
                const uint32_t a = (uint32_t(alpha - 1) >> 7) * widen;
                if (colorOut) out.SetPixel(a, blue * widen, green * widen, red * widen);
                else if (grayOut && m_color) {
                    const uint32_t g = uint32_t(Luminance(red, green, blue, 255) * 255.0) * widen;
                    out.SetPixel(a, g, g, g);
                } else if (grayOut) out.SetPixel(a, blue * widen, blue * widen, blue * widen);
                else out.SetAlpha(a);
            }
        m_filter.EndRect();
    }

private:
    std::shared_ptr<ZTVOffscreen> m_source, m_work;
    ZTBrushWaterEdge m_filter;
    bool m_color = false, m_gray = false;
};

} // namespace

void ZTLayerEffectInfo::RenderWaterEdgeBlocks(const SLayerEffectRenderRequest& copy, const std::vector<SRect>& blocks,
                                              const SRect& limit) {
    if (!copy.source || !copy.destination) return;
    const double radius = BoundedWaterEdgeRadius(waterEdgeRadius) * copy.scale;
    const double alphaPower = waterEdgeAlphaPower / 100.0, valuePower = waterEdgeValuePower / 100.0;
    const double blur = BoundedWaterEdgeBlur(waterEdgeBlur) * copy.scale;
    // The blur spreads the rim, which reads the layer within twice the radius: a block reads both reaches.
    const int32_t margin = int32_t(std::ceil(blur) + std::ceil(2.0 * radius)) + 1;
    SRect data;
    if (!copy.source->GetDataBounds(data)) return;
    std::vector<SRect> drawn;
    const SRect work = EffectSharedWorkArea(blocks, margin, &data, drawn);
    if (drawn.empty()) return;
    auto source = PrepareMaskedSource(copy, work, 0);
    if (!source && EffectIsMonochrome(copy.source.get())) {
        source = ZTVOffscreen::Create();
        source->InitLike(copy.source->GetWidth(), copy.source->GetHeight(), *copy.source);
        SRect area = work;
        if (area.Intersect(copy.source->GetBounds()))
            ZTVOffscreen::CopyRect(source.get(), area.left, area.top, area.right - area.left, area.bottom - area.top,
                                   copy.source.get(), area.left, area.top, 0);
    }
    if (!source) source = copy.source;
    WaterEdgeArea area(source, work, radius, alphaPower, valuePower, blur, limit);
    for (const SRect& block : drawn) {
        area.Write(*copy.destination, block);
        if (copy.previewColorTypeInForce && (copy.previewColorType.index == 1 || copy.previewColorType.index == 2)) {
            SPreviewRenderColorType record = copy.previewColorType;
            record.index = 1;
            CompositeOffscreenBlocks(copy.destination.get(), record, block.left, block.top, block.right, block.bottom,
                                     256);
        }
    }
}

int32_t ZTLayerEffectInfo::RenderEdgeEffect(const SLayerEffectRenderRequest& request, const SEffectRenderMipmapSet& set,
                                            const std::vector<SPointD>&, const SRect& limit) {
    const auto cache = set.edge ? set.edge : edgeCache;
    if (!edgeEnabled || !cache) return 1;
    if (edgeDeferred) {
        auto display = EffectLevelOf(cache, request.displayLevel);
        SRect rect = request.rect;
        if (display && rect.Intersect(display->GetBounds())) {
            ZTVOffscreen::ClearRect(display.get(), rect);
            display->MarkRectClean(rect.left, rect.top, rect.right, rect.bottom);
        }
        return 1;
    }
    const int64_t start = GetMonotonicMilliseconds();
    EffectPass pass;
    if (!EffectBeginPass(cache, request, request.rect, pass)) return 1;
    if (edgePreviewColor && request.previewColorTypeInForce && !toneEnabled) {
        SPreviewRenderColorType record = request.previewColorType;
        if (record.index == 2 && waterEdge == 1) record.index = 1;
        auto converted = ZTVOffscreen::Create();
        converted->InitAs(*pass.copy.source);
        SRect area = GetEffectMargin(ZTVOffscreen::BlockAlignedRect(pass.rect), pass.d);
        if (area.Intersect(converted->GetBounds()))
            CompositeOffscreenBlocks(converted.get(), record, area.left, area.top, area.right, area.bottom,
                                     request.previewOpacity);
        pass.copy.source = converted;
    }
    std::vector<SRect> stale;
    EffectRunBlocks(pass, true, nullptr, [&](const SLayerEffectRenderRequest& c) { stale.push_back(c.rect); });
    for (const auto& near : EffectNearBlocks(stale)) {
        if (waterEdge == 1) RenderWaterEdgeBlocks(pass.copy, near, limit);
        else RenderEdgeBlocks(pass.copy, near);
    }
    EffectReduceIntoDisplay(pass, request.rect);
    if (g_edgePassHook) g_edgePassHook();
    if (timeEdgePass && GetMonotonicMilliseconds() - start >= 30) edgeDeferred = 1;
    return 1;
}

// ---- tone ----

void ZTLayerEffectInfo::RenderToneBlock(const SLayerEffectRenderRequest& copy) {
    if (!copy.source || !copy.destination) return;
    const SRect rect = copy.rect;
    if (!copy.source->IsBlockAllocatedAt(rect.left, rect.top) && !EffectHasInitialColor(copy.source.get())) return;
    int32_t k = toneAreaKind;
    auto source = PrepareMaskedSource(copy, rect, 1);
    if (source) {
        if (k == 2) k = 1;
    } else {
        source = copy.source;
    }
    if (tonePosterizeEnabled) {
        auto mapped = ZTVOffscreen::CreateSharedCopy(source);
        ZTVOffscreen::ApplyToneTable(mapped.get(), rect, EffectTableBytes(tonePosterizeTable), toneAreaKind != 0 ? 1 : 0, 1);
        source = mapped;
    }
    const int32_t mode = k == 2 ? 1 : 3;
    const int32_t output = copy.fullOutput ? (toneOutputMode == 1 ? 3 : 1) : 2;
    const int32_t dot = toneDotKind == 7 && !copy.fullOutput ? 1 : toneDotKind;
    toneRenderer->SetToneSettings(mode, output, dot, 1, toneResolution, toneDensity, copy.opacity, applyOpacity,
                                  toneLine, toneAngle, toneSettingA, toneSettingB);
    const double x = std::trunc(double(toneOffsetX) + toneAdjustX), y = std::trunc(double(toneOffsetY) + toneAdjustY);
    const int32_t fine = copy.scale >= 1.0 && copy.fullOutput ? 1 : 0;
    toneRenderer->Render(source, copy.destination, rect, copy.scale, x, y, fine, k == 1 ? 2 : 1, 0, nullptr);
}

int32_t ZTLayerEffectInfo::RenderToneEffect(const SLayerEffectRenderRequest& request, const SEffectRenderMipmapSet& set,
                                            const std::vector<SPointD>&, int32_t toneFromEdge) {
    const auto cache = set.tone ? set.tone : toneCache;
    if (!toneEnabled || !cache) return 1;
    SLayerEffectRenderRequest base = request;
    if (toneFromEdge && edgeCache) {
        base.mipmap = edgeCache;
        base.levelImage = EffectLevelOf(edgeCache, request.displayLevel);
        if (!base.levelImage) return 1;
    }
    EffectPass pass;
    if (!EffectBeginPass(cache, base, request.rect, pass)) return 1;
    EffectRunBlocks(pass, true, nullptr, [&](const SLayerEffectRenderRequest& c) { RenderToneBlock(c); });
    EffectReduceIntoDisplay(pass, request.rect);
    return 1;
}

// ---- line ----

int32_t ZTLayerEffectInfo::BuildLineImageTable(const std::shared_ptr<ZTVOffscreen>& image, int32_t force) {
    if (!image) return 0;
    if (!force && lineImageTable && IsLineTableBuilt(*lineImageTable)) return 1;
    lineImageTable.reset();
    lineImageTable = std::make_shared<ZT2DLT>();
    return BuildLineTable(*lineImageTable, image, (toneAdjustX + 100.0) / 200.0, (toneAdjustY + 100.0) / 200.0);
}

void ZTLayerEffectInfo::RenderLineBlock(const SLayerEffectRenderRequest& copy) {
    if (!lineImageTable) lineImageTable = std::make_shared<ZT2DLT>();
    if (!copy.source || !copy.destination) return;
    const SRect work = EffectGrow(copy.rect, lineWideMargin ? 2 : 1);
    auto source = PrepareMaskedSource(copy, work, 0);
    if (!source) source = copy.source;
    // The line operations read and write one-byte samples: a two-byte source is read through a one-byte copy
    // and the lines are merged widened into a two-byte cache.
    if (source->GetChannelDepth() == 2) source = NarrowCopy(*source, work);
    const bool monochrome = EffectIsMonochrome(source.get());
    if (lineUseLevelTable) {
        auto mapped = ZTVOffscreen::CreateSharedCopy(source);
        ZTVOffscreen::ApplyToneTable(mapped.get(), copy.rect, EffectTableBytes(lineLevelTable), 0, 1);
        source = mapped;
    }
    const bool alphaOnly = copy.destination->GetChannelOrder() == 1;
    std::shared_ptr<ZTVOffscreen> output = copy.destination;
    if (!alphaOnly || copy.destination->GetChannelDepth() != 1) output = EffectNewLike(*source, 1);
    if (lineUseImageTable) {
        ImageTableLine(*lineImageTable, output, source, copy.rect, copy.passLevel, lineTableWeightB / 10.0,
                       lineTableWeightA / 10.0, 0, lineMode, lineBaseLevel, BoundedLineThickness(lineFlag), lineWideMargin);
    } else {
        int32_t switches[4];
        for (int32_t key = 0; key < 4; ++key) {
            const auto it = lineLevelSwitches.find(key);
            switches[key] = it != lineLevelSwitches.end() && it->second == 0 ? 0 : 1;
        }
        LevelSwitchLine(*lineImageTable, output, source, copy.rect, copy.passLevel, switches, lineThreshold, lineMode,
                        lineBaseLevel, BoundedLineThickness(lineFlag), lineWideMargin);
    }
    if (output != copy.destination) MergeLine(copy.destination, output, copy.rect);
    if (copy.previewColorTypeInForce || monochrome) {
        SPreviewRenderColorType record = copy.previewColorType;
        if (monochrome) record.index = 2;
        if (alphaOnly) EffectForAlphaOnly(record);
        CompositeOffscreenBlocks(copy.destination.get(), record, copy.rect.left, copy.rect.top, copy.rect.right,
                                 copy.rect.bottom, 256);
    }
}

int32_t ZTLayerEffectInfo::RenderLineEffect(const SLayerEffectRenderRequest& request, const SEffectRenderMipmapSet& set,
                                            const std::vector<SPointD>& mesh) {
    const auto cache = set.line ? set.line : lineCache;
    if (!lineEnabled || !cache) return 1;
    const int32_t D = request.displayLevel, d = request.passLevel;
    if (std::max(D, d) >= cache->GetLevelCount()) return 1;
    const auto display = cache->GetLevel(D);
    SRect W = ZTVOffscreen::BlockAlignedRect(request.rect);
    if (!W.Intersect(display->GetBounds())) return 1;
    if (display->IsRectClean(W.left, W.top, W.right, W.bottom)) return 1;
    EffectPass pass;
    SLayerEffectRenderRequest base = request;
    if (d > D) {
        // The coarser level computes the line; its source is brought up to date from level D first.
        const int32_t shift = d - D;
        SRect coarse{W.left >> shift, W.top >> shift, W.right >> shift, W.bottom >> shift};
        coarse = EffectGrow(coarse, std::max(shift, 2));
        auto layerLevel = EffectLevelOf(request.mipmap, d);
        if (layerLevel && !layerLevel->IsRectClean(coarse.left, coarse.top, coarse.right, coarse.bottom) &&
            request.levelImage) {
            auto fresh = ZTVOffscreen::CreateSharedCopy(layerLevel);
            SRect area = coarse;
            if (area.Intersect(fresh->GetBounds())) {
                SRect fine = EffectToFinerLevel(area, shift);
                if (fine.Intersect(request.levelImage->GetBounds()))
                    ZTVOffscreen::ReducePow2(fresh.get(), area, request.levelImage.get(), std::ldexp(1.0, -shift));
            }
            layerLevel = fresh;
        }
        if (!EffectBeginPass(cache, base, W, pass)) return 1;
        if (layerLevel) pass.copy.source = layerLevel;
        pass.rect = coarse;
        pass.copy.rect = coarse;
    } else if (!EffectBeginPass(cache, base, W, pass)) {
        return 1;
    }
    // The outline of an image material at the compute level.
    const double s = std::ldexp(1.0, -d);
    std::vector<SPoint> points;
    SRect bounds{0, 0, 0, 0};
    for (const auto& p : mesh) {
        const SPoint q{RoundToNearest(p.x * s), RoundToNearest(p.y * s)};
        points.push_back(q);
        const SRect one{q.x, q.y, q.x + 1, q.y + 1};
        if (points.size() == 1) bounds = one;
        else bounds.Union(one);
    }
    EffectRunBlocks(pass, false, points.empty() ? nullptr : &bounds,
                    [&](const SLayerEffectRenderRequest& c) { RenderLineBlock(c); });
    if (!points.empty()) {
        ClearPolygon(pass.target.get(), points, &pass.rect, 0, 0);
        const double sideScale = std::ldexp(1.0, -std::min(D, d));
        const int32_t a = std::max(2, int32_t(std::ceil(3.0 * sideScale)));
        const int32_t b = std::max(2, int32_t(std::ceil(2.0 * sideScale)));
        for (size_t i = 0; i < points.size(); ++i) {
            const SPoint from = points[i], to = points[(i + 1) % points.size()];
            SRect area{std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x) + 1,
                       std::max(from.y, to.y) + 1};
            const SRect limit = area;
            area = EffectGrow(area, 3);
            if (!area.Intersect(pass.target->GetBounds())) continue;
            ZTVOffscreenAccessor erase(pass.target.get());
            if (erase.Lock(1, area) != 1) continue;
            SRect grown = EffectGrow(limit, std::max(a, b));
            grown.Intersect(area);
            ErasePenLine(erase, from.x, from.y, to.x, to.y, grown, a, a, b, b);
        }
    }
    if (d < D) {
        EffectReduceIntoDisplay(pass, W);
    } else if (d > D) {
        SRect fine = W;
        ZTVOffscreen::StretchCopyRect(display, fine, pass.target,
                                      SRect{W.left >> (d - D), W.top >> (d - D), W.right >> (d - D), W.bottom >> (d - D)},
                                      display->GetBounds(), 1, 0, 0);
    }
    if (D == 0 && d != 0 && request.previewColorTypeInForce) {
        SPreviewRenderColorType record = request.previewColorType;
        if (display->GetChannelOrder() == 1) EffectForAlphaOnly(record);
        CompositeOffscreenBlocks(display.get(), record, request.rect.left, request.rect.top, request.rect.right,
                                 request.rect.bottom, 256);
    }
    display->MarkRectClean(W.left, W.top, W.right, W.bottom);
    return 1;
}

} // namespace Zantor
