#include "framework/document/text/ZTTextLayoutWithEdge.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "framework/foundation/ZTMath.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

bool UsableWidth(double width) { return std::isfinite(width) && width >= 0; }

double CappedWidth(double width) { return std::min(width, kMaxTextEdgeWidth); }

// The alpha plane of a rectangle of an image, row by row; pixels without data read 0.
std::vector<uint8_t> ReadAlpha(ZTVOffscreen& image, const SRect& r, bool& locked) {
    std::vector<uint8_t> out(size_t(r.right - r.left) * size_t(r.bottom - r.top), 0);
    ZTVOffscreenAccessor accessor(&image);
    locked = accessor.Lock(0, r) == 1;
    if (!locked) return out;
    size_t k = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x, ++k)
            if (accessor.PixelAddress(x, y)) out[k] = *accessor.AlphaAddress();
    return out;
}

// Writes an alpha plane (as ReadAlpha reads it) into a rectangle of an image.
void WriteAlpha(ZTVOffscreen& image, const SRect& r, const std::vector<uint8_t>& alpha) {
    ZTVOffscreenAccessor accessor(&image);
    if (accessor.Lock(1, r) != 1) return;
    size_t k = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x, ++k)
            if (accessor.PixelAddress(x, y)) accessor.SetAlpha(alpha[k]);
}

constexpr size_t kDefaultEdgeStoreBudget = size_t(32) << 20;

// Edges by what they are made of: a character's rendered coverage (its size and every byte) and the width.
// Whatever changes a character's pixels (text, face, size, style, scale, writing mode) or the width finds
// another entry; the colour is laid on when an edge is drawn, so it is no part of an edge. Entries hold
// plain bytes that are never changed once stored, so any thread may draw from one while others look up.
class EdgeStore {
public:
    using Alpha = std::shared_ptr<const std::vector<uint8_t>>;

    static EdgeStore& Instance() {
        static EdgeStore store;
        return store;
    }

    Alpha Find(uint64_t hash, int32_t w, int32_t h, double width, const std::vector<uint8_t>& source) {
        std::lock_guard<std::mutex> lock(m_lock);
        auto [from, to] = m_index.equal_range(hash);
        for (auto it = from; it != to; ++it) {
            if (!Same(*it->second, w, h, width, source)) continue;
            m_entries.splice(m_entries.begin(), m_entries, it->second);
            return it->second->edge;
        }
        return nullptr;
    }

    // Whether an edge of the size could be kept: larger ones are neither looked up nor read whole.
    bool Admits(int32_t w, int32_t h) {
        std::lock_guard<std::mutex> lock(m_lock);
        return EntryBytes(size_t(w) * size_t(h)) <= m_budget / 8;
    }

    void Keep(uint64_t hash, int32_t w, int32_t h, double width, std::vector<uint8_t> source, Alpha edge) {
        const size_t bytes = EntryBytes(source.size());
        std::lock_guard<std::mutex> lock(m_lock);
        if (bytes > m_budget / 8) return;
        auto [from, to] = m_index.equal_range(hash);
        for (auto it = from; it != to; ++it) {
            // Another thread made the same edge meanwhile.
            if (Same(*it->second, w, h, width, source)) return;
        }
        m_entries.push_front(Entry{hash, w, h, width, std::move(source), std::move(edge), bytes});
        m_index.emplace(hash, m_entries.begin());
        m_bytes += bytes;
        Trim();
    }

    void SetBudget(size_t bytes) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_budget = bytes;
        // What the new budget would not take is not kept either.
        for (auto it = m_entries.begin(); it != m_entries.end();)
            it = it->bytes > m_budget / 8 ? Drop(it) : std::next(it);
        Trim();
    }

    void Release() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_entries.clear();
        m_index.clear();
        m_bytes = 0;
    }

    STextEdgeStoreState GetState() {
        std::lock_guard<std::mutex> lock(m_lock);
        return STextEdgeStoreState{m_dilations.load(std::memory_order_relaxed), m_entries.size(), m_bytes, m_budget};
    }

    void CountDilation() { m_dilations.fetch_add(1, std::memory_order_relaxed); }

private:
    struct Entry {
        uint64_t hash;
        int32_t w, h;
        double width;
        std::vector<uint8_t> source;
        Alpha edge;
        size_t bytes;
    };

    // The coverage and the edge, one byte a pixel each.
    static size_t EntryBytes(size_t area) { return 2 * area + sizeof(Entry); }

    static bool Same(const Entry& e, int32_t w, int32_t h, double width, const std::vector<uint8_t>& source) {
        return e.w == w && e.h == h && std::memcmp(&e.width, &width, sizeof width) == 0 && e.source == source;
    }

    // Least recently used first, until the store is within its budget.
    void Trim() {
        while (m_bytes > m_budget && !m_entries.empty()) Drop(std::prev(m_entries.end()));
    }

    std::list<Entry>::iterator Drop(std::list<Entry>::iterator entry) {
        auto [from, to] = m_index.equal_range(entry->hash);
        for (auto it = from; it != to; ++it)
            if (it->second == entry) {
                m_index.erase(it);
                break;
            }
        m_bytes -= entry->bytes;
        return m_entries.erase(entry);
    }

    std::mutex m_lock;
    std::list<Entry> m_entries;  // most recently used first
    std::unordered_multimap<uint64_t, std::list<Entry>::iterator> m_index;
    size_t m_bytes = 0;
    size_t m_budget = kDefaultEdgeStoreBudget;
    std::atomic<uint64_t> m_dilations{0};
};

uint64_t HashOf(int32_t w, int32_t h, double width, const std::vector<uint8_t>& bytes) {
    uint64_t x = 1469598103934665603ull;
    auto mix = [&x](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) x = (x ^ b[i]) * 1099511628211ull;
    };
    mix(&w, sizeof w);
    mix(&h, sizeof h);
    mix(&width, sizeof width);
    mix(bytes.data(), bytes.size());
    return x;
}

class ZTTextLayoutWithEdgePrivate final : public ZTTextLayout {
public:
    ZTTextLayoutWithEdgePrivate(std::shared_ptr<ZTTextLayout> inner, double width, const ZTRGBColor& color)
        : m_inner(std::move(inner)),
          m_usable(UsableWidth(width)),
          m_width(m_usable ? CappedWidth(width) : 0.0),
          m_color(color),
          m_margin(m_usable ? TextEdgeMargin(m_width) : 0) {}

    ZTEncyclopedia GetParameters() const override { return m_inner->GetParameters(); }
    void SetAttributedString(std::shared_ptr<ZTAttributedString> s) override {
        m_inner->SetAttributedString(std::move(s));
        std::lock_guard<std::mutex> lock(m_edgesLock);
        m_edges.clear();
    }
    std::shared_ptr<ZTAttributedString> GetAttributedString() const override { return m_inner->GetAttributedString(); }
    void SetDrawRect(const SRect& rect) override {
        SRect r = rect;
        r.Deflate(m_margin, m_margin);
        m_inner->SetDrawRect(r);
    }
    SRect GetDrawRect() const override {
        SRect r = m_inner->GetDrawRect();
        r.Inflate(m_margin, m_margin);
        return r;
    }
    std::vector<SRect> GetCharacterBounds(SRange range) override {
        auto rects = m_inner->GetCharacterBounds(range);
        for (SRect& r : rects) r.Inflate(m_margin, m_margin);
        return rects;
    }
    std::vector<SRect> GetCharacterCells(SRange range) override { return m_inner->GetCharacterCells(range); }
    std::vector<SRect> GetRangeRects(SRange range) override { return m_inner->GetRangeRects(range); }
    SRect GetCaretRect(int32_t index, std::shared_ptr<ZTAttributedString> caret) override {
        return m_inner->GetCaretRect(index, std::move(caret));
    }
    std::vector<SRange> GetLineRanges() override { return m_inner->GetLineRanges(); }

    void Draw(ZTGraphicContext& context, SPoint position, SRange range) override {
        if (!m_usable) {
            m_inner->Draw(context, position, range);
            return;
        }
        const auto string = m_inner->GetAttributedString();
        SRange cut = range;
        if (!cut.Intersect(SRange{0, string ? string->GetLength() : 0})) return;
        // The clip in the layout's own pixels.
        SRect clip = context.GetClipRect();
        const SPoint origin = context.GetOrigin();
        clip.Offset(-(origin.x + position.x), -(origin.y + position.y));
        const auto grown = GetCharacterBounds(cut);
        std::vector<SRange> runs;
        for (size_t k = 0; k < grown.size(); ++k) {
            const SRect& g = grown[k];
            const bool meets = g.left < clip.right && g.right > clip.left && g.top < clip.bottom && g.bottom > clip.top;
            if (!meets) continue;
            const int32_t i = cut.start + int32_t(k);
            if (!runs.empty() && runs.back().start + runs.back().length == i) ++runs.back().length;
            else runs.push_back(SRange{i, 1});
        }
        const int32_t m = m_margin;
        for (const SRange& run : runs) {
            const auto inner = m_inner->GetCharacterBounds(run);
            for (size_t k = 0; k < inner.size(); ++k) {
                const int32_t i = run.start + int32_t(k);
                const SRect& r = inner[k];
                const int32_t w = r.right - r.left + 2 * m, h = r.bottom - r.top + 2 * m;
                if (w <= 0 || h <= 0) continue;
                const auto edge = EdgeOf(i, r, w, h);
                context.DrawOffscreenColored(position.x + r.left - m, position.y + r.top - m, *edge, 0, 0, w, h,
                                             ZTChannel(uint8_t(255)), m_color, 2);
            }
        }
        for (const SRange& run : runs) m_inner->Draw(context, position, run);
    }

private:
    std::shared_ptr<ZTVOffscreen> EdgeOf(int32_t i, const SRect& r, int32_t w, int32_t h) {
        {
            std::lock_guard<std::mutex> lock(m_edgesLock);
            const auto found = m_edges.find(i);
            if (found != m_edges.end()) return found->second;
        }
        auto edge = MakeEdge(i, r, w, h);
        std::lock_guard<std::mutex> lock(m_edgesLock);
        return m_edges.emplace(i, std::move(edge)).first->second;
    }

    std::shared_ptr<ZTVOffscreen> MakeEdge(int32_t i, const SRect& r, int32_t w, int32_t h) {
        auto source = ZTVOffscreen::Create();
        source->InitGray(w, h, 1);
        {
            ZTVOffscreenGraphicContext gc;
            gc.SetTarget(source);
            gc.BeginDraw();
            gc.SetOrigin(SPoint{0, 0});
            gc.SetClipRect(source->GetBounds());
            m_inner->Draw(gc, SPoint{m_margin - r.left, m_margin - r.top}, SRange{i, 1});
            gc.EndDraw();
        }
        auto edge = ZTVOffscreen::Create();
        edge->InitGray(w, h, 1);
        const SRect bounds = source->GetBounds();
        EdgeStore& store = EdgeStore::Instance();
        if (!store.Admits(w, h)) {
            Dilate(*edge, *source);
            return edge;
        }
        bool readable = false;
        std::vector<uint8_t> coverage = ReadAlpha(*source, bounds, readable);
        if (!readable) return edge;
        const uint64_t hash = HashOf(w, h, m_width, coverage);
        if (const auto kept = store.Find(hash, w, h, m_width, coverage)) {
            WriteAlpha(*edge, bounds, *kept);
            return edge;
        }
        Dilate(*edge, *source);
        bool made = false;
        auto alpha = std::make_shared<const std::vector<uint8_t>>(ReadAlpha(*edge, bounds, made));
        if (made) store.Keep(hash, w, h, m_width, std::move(coverage), std::move(alpha));
        return edge;
    }

    void Dilate(ZTVOffscreen& edge, ZTVOffscreen& source) {
        // One pass over the whole image: a block's pass reads the source within the radius around it,
        // which for a wide edge is most of the image again.
        DilateEdgeBlock(source.GetBounds(), edge, source, 1.0, m_width);
        EdgeStore::Instance().CountDilation();
    }

    std::shared_ptr<ZTTextLayout> m_inner;
    bool m_usable;
    double m_width;
    ZTRGBColor m_color;
    int32_t m_margin;
    std::mutex m_edgesLock;
    std::map<int32_t, std::shared_ptr<ZTVOffscreen>> m_edges;
};

} // namespace

int32_t TextEdgeMargin(double width) { return CeilWithTolerance(width + 0.5); }

STextEdgeStoreState GetTextEdgeStoreState() { return EdgeStore::Instance().GetState(); }

void SetTextEdgeStoreBudget(size_t bytes) { EdgeStore::Instance().SetBudget(bytes); }

void ReleaseTextEdgeStore() { EdgeStore::Instance().Release(); }

std::shared_ptr<ZTTextLayout> CreateTextLayoutWithEdge(std::shared_ptr<ZTTextLayout> inner, double width,
                                                       const ZTRGBColor& color) {
    return std::make_shared<ZTTextLayoutWithEdgePrivate>(std::move(inner), width, color);
}

namespace {

// Exact squared distances from every pixel of a w x h grid to the nearest pixel that passes the test, by the
// lower envelope of parabolas, a column pass and a row pass: the cost is the grid's area, whatever the
// distances. Distances from far past lie at or past far answer far.
template <class Marked>
std::vector<int32_t> SquaredDistances(int32_t w, int32_t h, int32_t far, const Marked& marked) {
    // Columns farther than this give no square below far.
    const int32_t beyond = int32_t(std::ceil(std::sqrt(double(far)))) + 1;
    std::vector<int32_t> column(size_t(w) * size_t(h));
    for (int32_t x = 0; x < w; ++x) {
        int32_t run = beyond;
        for (int32_t y = 0; y < h; ++y) {
            run = marked(x, y) ? 0 : std::min(run + 1, beyond);
            column[size_t(y) * size_t(w) + size_t(x)] = run;
        }
        run = beyond;
        for (int32_t y = h - 1; y >= 0; --y) {
            int32_t& c = column[size_t(y) * size_t(w) + size_t(x)];
            run = c == 0 ? 0 : std::min(run + 1, beyond);
            c = std::min(c, run);
        }
    }
    std::vector<int32_t> out(column.size());
    std::vector<int32_t> site(static_cast<size_t>(w)), from(static_cast<size_t>(w));
    for (int32_t y = 0; y < h; ++y) {
        const int32_t* g = column.data() + size_t(y) * size_t(w);
        auto height = [&](int32_t x, int32_t i) { return int64_t(x - i) * (x - i) + int64_t(g[i]) * g[i]; };
        // The first column from which site u's parabola lies below site i's (i < u), rounded down.
        auto separation = [&](int32_t i, int32_t u) {
            const int64_t n = int64_t(u) * u - int64_t(i) * i + int64_t(g[u]) * g[u] - int64_t(g[i]) * g[i];
            const int64_t d = 2 * int64_t(u - i);
            return n >= 0 ? n / d : -((-n + d - 1) / d);
        };
        int32_t q = 0;
        site[0] = 0;
        from[0] = 0;
        for (int32_t u = 1; u < w; ++u) {
            while (q >= 0 && height(from[size_t(q)], site[size_t(q)]) > height(from[size_t(q)], u)) --q;
            if (q < 0) {
                q = 0;
                site[0] = u;
            } else {
                const int64_t start = 1 + separation(site[size_t(q)], u);
                if (start < w) {
                    ++q;
                    site[size_t(q)] = u;
                    from[size_t(q)] = int32_t(start);
                }
            }
        }
        int32_t* row = out.data() + size_t(y) * size_t(w);
        for (int32_t u = w - 1; u >= 0; --u) {
            row[u] = int32_t(std::min<int64_t>(height(u, site[size_t(q)]), far));
            if (u == from[size_t(q)]) --q;
        }
    }
    return out;
}

// The stamp of one radius, by squared distance.
struct SEdgeStamp {
    int32_t f = 0;
    int32_t reachSquared = 0;        // (f + 1)^2: no cell this far adds anything
    std::vector<int32_t> outer, inner;  // upper 8 bits of the two discs' weights
    int32_t full = -1;               // up to this squared distance every source pixel gives 255 (-1: none)
    struct Cell {
        int32_t dx, dy, s;
    };
    std::vector<Cell> rim;           // the stamp's cells past full that can add anything, nearest first
};

SEdgeStamp MakeEdgeStamp(double radius) {
    SEdgeStamp k;
    const int32_t f = k.f = int32_t(std::ceil(radius));
    const int32_t g = 2 * f + 1;
    // Columns the stamp visits per kernel row, from a midpoint circle of radius f. The disc it bounds holds
    // every cell within f of the centre (for every f up to the cap), and leaves out some cells of the
    // anti-aliased rim.
    std::vector<int32_t> half(size_t(g), 0);
    {
        int32_t x = f, y = 0, d = f;
        do {
            half[size_t(f - y)] = std::max(half[size_t(f - y)], x);
            half[size_t(f - x)] = std::max(half[size_t(f - x)], y);
            d = d + 1 - 2 * y;
            y = y + 1;
            if (d < 0) {
                d = d + 2 * x - 2;
                x = x - 1;
            }
        } while (!(x < y));
        for (int32_t k2 = 0; k2 < f; ++k2) half[size_t(2 * f - k2)] = half[size_t(k2)];
    }
    // The outer disc of the radius and the inner one a pixel smaller, anti-aliased: both fall as the
    // distance grows, and the inner never exceeds the outer.
    k.reachSquared = (f + 1) * (f + 1);
    k.outer.assign(size_t(k.reachSquared), 0);
    k.inner.assign(size_t(k.reachSquared), 0);
    const double innerRadius = radius - 1;
    for (int32_t s = 0; s < k.reachSquared; ++s) {
        const double r = std::sqrt(double(s));
        int32_t wo = 0, wi = 0;
        if (r <= radius) wo = 65535;
        else if (r - radius < 1) wo = int32_t((1 - (r - radius)) * 65535);
        if (innerRadius > 0) {
            const double m = std::min(innerRadius, 1.0);
            if (r <= innerRadius) wi = int32_t(m * 65535);
            else if (r - innerRadius < 1) wi = int32_t(m * 65535 * (1 - (r - innerRadius)));
        }
        k.outer[size_t(s)] = wo / 256;
        k.inner[size_t(s)] = wi / 256;
    }
    while (k.full + 1 < k.reachSquared && k.outer[size_t(k.full + 1)] == 255 && k.inner[size_t(k.full + 1)] == 255)
        ++k.full;
    for (int32_t dy = -f; dy <= f; ++dy)
        for (int32_t dx = -half[size_t(dy + f)]; dx <= half[size_t(dy + f)]; ++dx) {
            const int32_t s = dx * dx + dy * dy;
            if (s > k.full && s < k.reachSquared && k.outer[size_t(s)] > 0) k.rim.push_back({dx, dy, s});
        }
    std::sort(k.rim.begin(), k.rim.end(),
              [](const SEdgeStamp::Cell& a, const SEdgeStamp::Cell& b) { return a.s < b.s; });
    return k;
}

// One band of the destination (inside the edge image): every pixel takes the most any source pixel's stamp
// gives it. Every stamp cell within f lies in the disc, so there the nearest source decides: any source
// within the full distance gives 255, and the nearest opaque one gives the outer weight of its distance,
// which no farther opaque pixel passes. Opaque pixels inside the shape stamp nothing of their own, but a
// nearer opaque pixel on its border gives as much. What partly covered pixels and the rim's cells add is
// read from the rim, nearest first, until its outer weight cannot pass what the pixel has.
void DilateBand(const SRect& d, ZTVOffscreen& edge, ZTVOffscreen& source, const SEdgeStamp& k) {
    // The source pixels that reach the band, on a grid of the band grown by f (outside the source, none).
    SRect grid = d;
    grid.Inflate(k.f, k.f);
    SRect reach = grid;
    if (!reach.Intersect(source.GetBounds())) return;
    bool readable = false, writable = false;
    const std::vector<uint8_t> read = ReadAlpha(source, reach, readable);
    std::vector<uint8_t> out = ReadAlpha(edge, d, writable);
    if (!readable || !writable) return;
    const int32_t gw = grid.right - grid.left, gh = grid.bottom - grid.top, dw = d.right - d.left;
    std::vector<uint8_t> alpha(size_t(gw) * size_t(gh), 0);
    const int32_t rw = reach.right - reach.left;
    for (int32_t y = reach.top; y < reach.bottom; ++y)
        std::copy_n(read.begin() + ptrdiff_t(size_t(y - reach.top) * size_t(rw)), rw,
                    alpha.begin() + ptrdiff_t(size_t(y - grid.top) * size_t(gw) + size_t(reach.left - grid.left)));
    auto alphaAt = [&](int32_t x, int32_t y) { return alpha[size_t(y) * size_t(gw) + size_t(x)]; };
    const auto nearest =
        SquaredDistances(gw, gh, k.reachSquared, [&](int32_t x, int32_t y) { return alphaAt(x, y) != 0; });
    const auto nearestOpaque =
        SquaredDistances(gw, gh, k.reachSquared, [&](int32_t x, int32_t y) { return alphaAt(x, y) == 255; });
    const int32_t disc = k.f * k.f;
    for (int32_t y = d.top; y < d.bottom; ++y)
        for (int32_t x = d.left; x < d.right; ++x) {
            uint8_t& e = out[size_t(y - d.top) * size_t(dw) + size_t(x - d.left)];
            int32_t best = e;
            const int32_t px = x - grid.left, py = y - grid.top;
            const size_t at = size_t(py) * size_t(gw) + size_t(px);
            const int32_t near = nearest[at];
            if (best == 255 || near <= k.full) {
                e = 255;
                continue;
            }
            const int32_t opaque = nearestOpaque[at];
            if (opaque <= disc) best = std::max(best, k.outer[size_t(opaque)]);
            auto cell = std::lower_bound(k.rim.begin(), k.rim.end(), near,
                                         [](const SEdgeStamp::Cell& c, int32_t s) { return c.s < s; });
            for (; cell != k.rim.end() && k.outer[size_t(cell->s)] > best; ++cell) {
                const int32_t a = alphaAt(px + cell->dx, py + cell->dy);
                if (a == 0) continue;
                const int32_t v = (k.outer[size_t(cell->s)] * a + k.inner[size_t(cell->s)] * (255 - a)) / 255;
                best = std::max(best, v);
            }
            e = uint8_t(best);
        }
    WriteAlpha(edge, d, out);
}

} // namespace

void DilateEdgeBlock(const SRect& destination, ZTVOffscreen& edge, ZTVOffscreen& source, double scale, double width) {
    if (edge.GetChannelDepth() != 1 || source.GetChannelDepth() != 1) return;
    if (!UsableWidth(width) || !std::isfinite(scale) || scale <= 0) return;
    const double radius = std::min((CappedWidth(width) + 0.5) * scale, kMaxTextEdgeWidth + 0.5);
    SRect d = destination;
    if (!d.Intersect(edge.GetBounds())) return;
    const SEdgeStamp stamp = MakeEdgeStamp(radius);
    // Bands of rows, so that the work space stays a few radii tall whatever the image's height; each band
    // reads the source f rows past it on both sides.
    const int32_t band = std::max(64, 4 * stamp.f);
    for (int64_t top = d.top; top < d.bottom; top += band) {
        SRect b = d;
        b.top = int32_t(top);
        b.bottom = int32_t(std::min<int64_t>(top + band, d.bottom));
        DilateBand(b, edge, source, stamp);
    }
}

} // namespace Zantor
