/*
 * Gives the current layer a table of colours and its polygons one index into that table per
 * corner. LWColourCompute drives the work: it clears the old colours, takes new ones from vertex
 * maps or, where there are no colour maps, from the ".vcl" side file, and can fall back on the
 * surface colours. Flag 1 shares equal colours among the corners at a point; flag 2 lets the
 * surface colour take part. Steps call one another largely through ctx->ops, so a replaced
 * operation takes effect.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "lightwave/LWColour.h"

#include "lightwave/LWInternal.h"
#include "lightwave/LWMaterial.h"
#include "lightwave/LWSharedValues.h"
#include "lightwave/LWSideFile.h"
#include "lightwave/LWText.h"

namespace {

constexpr float kEps = 1.1920928955078125e-07f;  // 2^-23
constexpr uint32_t kRGBA = LWId('R', 'G', 'B', 'A');
constexpr uint32_t kRGB = LWId('R', 'G', 'B', ' ');

using Rgba = LWVertexColour;

// Starts at 1, so buffers sized from it are not empty even for a layer without polygons.
int32_t LargestPolygon(const LWLayer* layer) {
    int32_t largest = 1;
    for (int32_t i = 0; i < layer->polygonCount; ++i)
        if (layer->polygons[i].vertexCount > largest) largest = layer->polygons[i].vertexCount;
    return largest;
}

Rgba SurfaceColour(const LWMaterial* m) { return Rgba{m->colour[0], m->colour[1], m->colour[2], m->colour[3]}; }

// Map values as a colour: blended over the surface colour for "RGBA" maps with flag 2.
Rgba FromMap(const float* values, uint32_t type, uint32_t flags, const LWMaterial* m) {
    // The map's alpha weighs map against surface and stays as the result's alpha. A map value of 1
    // with alpha 0.25 over a surface value of 0.5 gives 0.25 + 0.75 * 0.5 = 0.625.
    if (type == kRGBA && (flags & 2) && m) {
        const float a = values[3];
        return Rgba{values[0] * a + (1 - a) * m->colour[0], values[1] * a + (1 - a) * m->colour[1],
                    values[2] * a + (1 - a) * m->colour[2], a};
    }
    return Rgba{values[0], values[1], values[2], type == kRGBA ? values[3] : 1.0f};
}

int32_t NeededDimension(uint32_t type) { return type == kRGBA ? 4 : 3; }

// From the map of a polygon tag of that type: true when every corner got a value.
bool FromTaggedMap(LWCtx* ctx, int32_t index, const LWPolygon& polygon, uint32_t type, Rgba* out) {
    // Follows the polygon's tag of this type to the map that bears the tag's name; a missing link
    // ends in false.
    LWPTag* table = ctx->ops.PTagNextOfPolygon(ctx, nullptr, index, type);
    LWTag* tag = table ? ctx->ops.PTagOfPolygon(ctx, table, index) : nullptr;
    LWVMap* map = tag ? ctx->ops.VMapFind(ctx, type, tag->name) : nullptr;
    if (!map || map->dimension < NeededDimension(type)) return false;
    int32_t given = 0;
    for (int32_t j = 0; j < polygon.vertexCount; ++j) {
        const float* v = ctx->ops.VMapGet(ctx, map, polygon.points[j]);
        if (!v) continue;
        out[j] = Rgba{v[0], v[1], v[2], type == kRGBA ? v[3] : 1.0f};
        ++given;
    }
    // A partly covered polygon counts as failure although out already holds some colours, so the
    // caller must overwrite or ignore them.
    return given == polygon.vertexCount;
}

bool EqualColour(const LWColour& k, const Rgba& c) {
    return fabsf(k.r - c.r) < kEps && fabsf(k.g - c.g) < kEps && fabsf(k.b - c.b) < kEps && fabsf(k.a - c.a) < kEps;
}

// The colours of one computation shared per point (flag 1): a corner asks for an equal colour among those
// its point's corners hold, through the colours kept per point while the library's own find-or-add is
// installed; a polygon's corners are kept once its indices are set. Throws std::bad_alloc.
class ColourSharing {
    auto EqualTo(const Rgba& c) const {
        return [this, c](int32_t i) {
            return i < ctx_->currentLayer->colourCount && EqualColour(ctx_->currentLayer->colours[i], c);
        };
    }

public:
    ColourSharing(LWCtx* ctx, uint32_t flags)
        : ctx_(ctx), flags_(flags), own_((flags & 1) && ctx->ops.ColourFindOrAdd == LWColourFindOrAdd),
          kept_(own_ ? ctx->currentLayer->pointCount : 0) {}

    // Without flag 1 a colour is added per corner; with a replaced find-or-add that function
    // decides; otherwise the colours kept for the point are searched. A colour added here is not
    // offered to other corners until Kept runs.
    int32_t Store(int32_t point, const Rgba& c) {
        if (!(flags_ & 1)) return ctx_->ops.ColourAdd(ctx_, c.r, c.g, c.b, c.a);
        if (!own_) return ctx_->ops.ColourFindOrAdd(ctx_, point, c.r, c.g, c.b, c.a);
        const double key[4] = {c.r, c.g, c.b, c.a};
        const int32_t found = kept_.Find(point, key, EqualTo(c));
        return found >= 0 ? found : ctx_->ops.ColourAdd(ctx_, c.r, c.g, c.b, c.a);
    }

    // Call once the polygon's indices are set, so that sharing considers colours that corners
    // really hold, as LWColourFindOrAdd does.
    void Kept(const int32_t* points, const int32_t* indices, int32_t n) {
        if (!own_) return;
        const LWLayer* layer = ctx_->currentLayer;
        for (int32_t j = 0; j < n; ++j) {
            const int32_t i = indices[j];
            if (i < 0 || i >= layer->colourCount) continue;
            const LWColour& k = layer->colours[i];
            const Rgba c{k.r, k.g, k.b, k.a};
            const double key[4] = {c.r, c.g, c.b, c.a};
            kept_.Share(points[j], i, key, EqualTo(c), [layer](int32_t k, double* out) {
                const LWColour& w = layer->colours[k];
                out[0] = w.r, out[1] = w.g, out[2] = w.b, out[3] = w.a;
            });
        }
    }

private:
    LWCtx* ctx_;
    uint32_t flags_;
    // Members are initialised in declaration order and kept_ is sized from own_, so own_ must stay
    // above it.
    bool own_;
    LWSharedValues<4> kept_;
};

} // namespace

// Fills out and returns 1, or returns 0 when the polygon has no colours. The sources are, in
// order, the map the surface names, maps found through polygon tags, and the surface colour if
// flag 2 is set. out needs room for vertexCount entries.
int32_t LWPolygonVertexColours(LWCtx* ctx, int32_t index, uint32_t flags, Rgba* out) {
    const LWPolygon& polygon = ctx->currentLayer->polygons[index];
    LWMaterial* m = ctx->ops.SurfaceMaterial(ctx, polygon.surface);
    // A surface that names a map settles the matter: corners without a value get the surface
    // colour, even when no map is found, and tagged maps are not tried.
    if (m && m->colourMapType != 0 && m->colourMapName[0]) {
        uint32_t type = m->colourMapType;  // of the lookup
        LWVMad* vmad = ctx->ops.VMadFind(ctx, type, m->colourMapName);
        LWVMap* vmap = ctx->ops.VMapFind(ctx, type, m->colourMapName);
        if (!vmad && !vmap && (type == kRGB || type == kRGBA)) {
            // Writers name "RGB " for "RGBA" maps and back: the map of that name of the other colour type.
            type = type == kRGB ? kRGBA : kRGB;
            vmad = ctx->ops.VMadFind(ctx, type, m->colourMapName);
            vmap = ctx->ops.VMapFind(ctx, type, m->colourMapName);
        }
        // Maps with fewer values than their type needs hold no colours.
        if (vmad && vmad->dimension < NeededDimension(type)) vmad = nullptr;
        if (vmap && vmap->dimension < NeededDimension(type)) vmap = nullptr;
        for (int32_t j = 0; j < polygon.vertexCount; ++j) {
            const int32_t point = polygon.points[j];
            // A value for this corner of this polygon comes before the point's shared value.
            // dimension follows the map that supplied the value.
            const float* v = vmad ? ctx->ops.VMadGet(ctx, vmad, point, index) : nullptr;
            int32_t dimension = vmad ? vmad->dimension : 0;
            if (!v && vmap) v = ctx->ops.VMapGet(ctx, vmap, point), dimension = vmap->dimension;
            // Alpha comes from the map only where the surface names an "RGBA" map and the map holds one.
            const uint32_t as = m->colourMapType == kRGBA && dimension >= 4 ? kRGBA : kRGB;
            // A surface naming "RGB " that ends up with a four-value map therefore gets alpha 1,
            // and v[3] is not read from a three-value map.
            out[j] = v ? FromMap(v, as, flags, m) : SurfaceColour(m);
        }
        return 1;
    }
    if (FromTaggedMap(ctx, index, polygon, kRGBA, out) || FromTaggedMap(ctx, index, polygon, kRGB, out)) return 1;
    if (!(flags & 2) || !m) return 0;
    for (int32_t j = 0; j < polygon.vertexCount; ++j) out[j] = SurfaceColour(m);
    return 1;
}

// Returns ctx->error without clearing it first, so a value set earlier comes through.
int32_t LWColourFromVertexMaps(LWCtx* ctx, uint32_t flags) {
    LWLayer* layer = ctx->currentLayer;
    const int32_t largest = LargestPolygon(layer);
    try {
        std::vector<Rgba> colours(static_cast<size_t>(largest));
        std::vector<int32_t> indices(static_cast<size_t>(largest));
        ColourSharing sharing(ctx, flags);
        for (int32_t i = 0; i < layer->polygonCount; ++i) {
            if (!LWPolygonPointsValid(layer, &layer->polygons[i])) continue;
            if (LWPolygonVertexColours(ctx, i, flags, colours.data()) == 0) continue;
            const int32_t n = layer->polygons[i].vertexCount;
            for (int32_t j = 0; j < n; ++j) indices[size_t(j)] = sharing.Store(layer->polygons[i].points[j], colours[size_t(j)]);
            if (ctx->ops.PolygonSetColourIndices(ctx, i, n, indices.data()) == LW_OK)
                sharing.Kept(layer->polygons[i].points, indices.data(), n);
        }
    } catch (const std::bad_alloc&) {
        ctx->error = LW_ERROR_MEMORY;
    }
    return ctx->error;
}

// Adds a colour per surface in id order, so that a polygon's surface number doubles as its colour
// index. This holds when the table starts empty.
int32_t LWColourFromSurfaces(LWCtx* ctx) {
    ctx->errorDetail[0] = '\0';
    ctx->error = LW_OK;
    for (int32_t id = 0; id < ctx->surfaceCount; ++id) {
        const LWMaterial* m = ctx->ops.SurfaceMaterial(ctx, id);
        // A surface without a material still takes an entry, opaque black, so that later surfaces
        // keep their numbers.
        const Rgba c = m ? SurfaceColour(m) : Rgba{0, 0, 0, 1};
        ctx->ops.ColourAdd(ctx, c.r, c.g, c.b, c.a);
    }
    LWLayer* layer = ctx->currentLayer;
    std::vector<int32_t> indices(size_t(LargestPolygon(layer)));
    for (int32_t i = 0; i < layer->polygonCount; ++i) {
        const LWPolygon& polygon = layer->polygons[i];
        std::fill(indices.begin(), indices.begin() + polygon.vertexCount, polygon.surface);
        ctx->ops.PolygonSetColourIndices(ctx, i, polygon.vertexCount, indices.data());
    }
    return ctx->error;
}

// ---- ".vcl" ------------------------------------------------------------------------------------------


int32_t LWVclRead(LWCtx* ctx, LWSideFileReader* r, LWVclTables& t) {
    std::vector<char> buffer(LW_SIDE_LINE_SIZE);
    char* line = buffer.data();
    auto next = [&]() {
        const int32_t n = LWSideFileLine(r, line);
        return n;
    };
    int32_t n = next();
    if (n < 0) return LWSideFileBad(ctx, r, "LINE_TOO_LONG ");
    if (n == 0) return LW_OK;
    if (strcmp(line, "VCLFILE") != 0) return LWSideFileBad(ctx, r, "NOT VCL FILE {%s} ", line);
    for (int k = 0; k < 2; ++k)
        if ((n = next()) <= 0) return n < 0 ? LWSideFileBad(ctx, r, "LINE_TOO_LONG ") : LW_OK;
    if ((n = next()) <= 0) return n < 0 ? LWSideFileBad(ctx, r, "LINE_TOO_LONG ") : LW_OK;
    const int32_t points = LWParseInt(line);
    if (points != ctx->currentLayer->pointCount) return LWSideFileBad(ctx, r, "BAD NUMBER OF POINT {%s} ", line);
    if ((n = next()) <= 0) return n < 0 ? LWSideFileBad(ctx, r, "LINE_TOO_LONG ") : LW_OK;
    const int32_t total = LWParseInt(line);
    // Every point and every entry takes a line of the file.
    const int64_t remaining = LWSideFileRemaining(r);
    // Checked before the tables are allocated, so a count the file cannot back up reserves no
    // memory.
    if (total < 0 || total > remaining || points > remaining) return LWSideFileBad(ctx, r, "BAD NUMBER OF ENTRY {%s} ", line);
    t.first.assign(size_t(points), 0);
    t.count.assign(size_t(points), 0);
    t.entries.reserve(size_t(total));
    for (int32_t p = 0; p < points; ++p) {
        if ((n = next()) <= 0) return n < 0 ? LWSideFileBad(ctx, r, "LINE_TOO_LONG ") : LW_OK;
        const int32_t c = LWParseInt(line);
        // Summed in 64 bits so that a large count cannot overflow. With a total of 10 and 8
        // entries read, a count of 3 is refused.
        if (c < 0 || int64_t(t.entries.size()) + c > total) return LWSideFileBad(ctx, r, "BAD NUMBER OF ENTRY {%s} ", line);
        t.first[size_t(p)] = int32_t(t.entries.size());
        for (int32_t k = 0; k < c; ++k) {
            if ((n = next()) <= 0) return n < 0 ? LWSideFileBad(ctx, r, "LINE_TOO_LONG ") : LW_OK;
            const char* q = line;
            int32_t v[5];
            // Each number is read from where the last one ended. The first is stored whole; the
            // other four keep their low 8 bits, so 256 becomes 0.
            for (int32_t& x : v) {
                const char* end = nullptr;
                x = LWParseInt(q, &end);
                q = end;
            }
            t.entries.push_back(LWVclEntry{v[0], uint8_t(v[1]), uint8_t(v[2]), uint8_t(v[3]), uint8_t(v[4])});
            // Raised per entry rather than set to c, so it stays true if the file ends within this
            // point.
            ++t.count[size_t(p)];
        }
    }
    return LW_OK;
}

namespace {

// Each point's entries in polygon order, the file's order kept among entries of one polygon: a point that
// many polygons share is searched in the log of its entries rather than walked per corner.
std::vector<int32_t> EntriesByPolygon(const LWVclTables& t) {
    // Sorts indices and leaves the entries in place. A point's run sits at the same offsets in
    // both, so first and count serve both. A run at 4 to 6 with polygons 9, 2, 9 becomes 5, 4, 6.
    std::vector<int32_t> order(t.entries.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = int32_t(k);
    for (size_t p = 0; p < t.first.size(); ++p) {
        if (t.count[p] <= 0) continue;
        const auto from = order.begin() + t.first[p];
        std::stable_sort(from, from + t.count[p],
                         [&t](int32_t x, int32_t y) { return t.entries[size_t(x)].polygon < t.entries[size_t(y)].polygon; });
    }
    return order;
}

// The point's first entry for the polygon.
const LWVclEntry* VclFind(const LWVclTables& t, const std::vector<int32_t>& order, int32_t point, int32_t polygon) {
    // The size test also covers tables left shorter than the layer's points by a file that ended
    // early.
    if (point < 0 || size_t(point) >= t.first.size() || t.count[size_t(point)] <= 0) return nullptr;
    const auto from = order.begin() + t.first[size_t(point)], to = from + t.count[size_t(point)];
    // Finds the first entry whose polygon is not below the wanted one. In the run 5, 4, 6 with
    // polygons 2, 9, 9, asking for 9 gives entry 4, the earlier in the file.
    const auto at = std::lower_bound(from, to, polygon,
                                     [&t](int32_t k, int32_t wanted) { return t.entries[size_t(k)].polygon < wanted; });
    return at != to && t.entries[size_t(*at)].polygon == polygon ? &t.entries[size_t(*at)] : nullptr;
}

} // namespace

int32_t LWVclApply(LWCtx* ctx, const LWVclTables& t, uint32_t flags) {
    ctx->ops.ColourFreeAll(ctx);
    LWLayer* layer = ctx->currentLayer;
    try {
        std::vector<int32_t> indices(size_t(LargestPolygon(layer)));
        std::vector<const LWVclEntry*> found(indices.size());
        const std::vector<int32_t> order = EntriesByPolygon(t);
        ColourSharing sharing(ctx, flags);
        for (int32_t i = 0; i < layer->polygonCount; ++i) {
            const LWPolygon& polygon = layer->polygons[i];
            // A polygon with a corner the file gives no colour stays without colours.
            bool complete = polygon.points != nullptr;
            // Lookups finish before any colour is stored, so an incomplete polygon adds nothing to
            // the table. found saves a second search.
            for (int32_t j = 0; complete && j < polygon.vertexCount; ++j)
                complete = (found[size_t(j)] = VclFind(t, order, polygon.points[j], i)) != nullptr;
            if (!complete) continue;
            for (int32_t j = 0; j < polygon.vertexCount; ++j) {
                const LWVclEntry& e = *found[size_t(j)];
                const Rgba c{e.r / 255.0f, e.g / 255.0f, e.b / 255.0f, e.a / 255.0f};
                indices[size_t(j)] = sharing.Store(polygon.points[j], c);
            }
            if (ctx->ops.PolygonSetColourIndices(ctx, i, polygon.vertexCount, indices.data()) == LW_OK)
                sharing.Kept(polygon.points, indices.data(), polygon.vertexCount);
        }
    } catch (const std::bad_alloc&) {
        return LW_ERROR_MEMORY;
    }
    return LW_OK;
}

int32_t LWColourReadSideFile(LWCtx* ctx, uint32_t flags) {
    LWSideFileReader reader;
    int32_t result = LWSideFileOpen(ctx, &reader, ".vcl", true);
    if (result == LW_OK) {
        LWVclTables tables;
        result = LWVclRead(ctx, &reader, tables);
        LWSideFileClose(&reader);
        if (result == LW_OK) result = LWVclApply(ctx, tables, flags);
    }
    // Cleared on failure too, so the returned code is what tells the caller what happened.
    ctx->errorDetail[0] = '\0';
    return result;
}

int32_t LWColourCount(LWCtx* ctx) { return ctx->currentLayer ? ctx->currentLayer->colourCount : 0; }

// Each value keeps its low 8 bits before scaling: 255 gives 1, 256 gives 0 and -1 gives 1.
int32_t LWColourAddBytes(LWCtx* ctx, int32_t r, int32_t g, int32_t b, int32_t a) {
    return ctx->ops.ColourAdd(ctx, uint8_t(r) / 255.0f, uint8_t(g) / 255.0f, uint8_t(b) / 255.0f, uint8_t(a) / 255.0f);
}

// Returns the new entry's index, or -1 without a layer or memory. Growth can move the array, so do
// not hold a pointer from LWColourGet across an add.
int32_t LWColourAdd(LWCtx* ctx, float r, float g, float b, float a) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return -1;
    if (!LWReserveOne(layer->colours, layer->colourCount, layer->colourCapacity, LW_ELEMENT_STEP)) return -1;
    layer->colours[layer->colourCount] = LWColour{0, r, g, b, a};
    return layer->colourCount++;
}

// Searches just the corners at this point, so the same red at two points makes two entries.
// Polygons that have no indices yet are skipped.
int32_t LWColourFindOrAdd(LWCtx* ctx, int32_t point, float r, float g, float b, float a) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return -1;
    int32_t found = -1;
    LWForEachCornerOfPoint(layer, point, [&](int32_t p, int32_t c) {
        const LWPolygon& polygon = layer->polygons[p];
        if (!polygon.colours) return false;
        const int32_t i = polygon.colours[c];
        if (i < 0 || i >= layer->colourCount) return false;
        if (!EqualColour(layer->colours[i], Rgba{r, g, b, a})) return false;
        found = i;
        return true;
    });
    return found >= 0 ? found : ctx->ops.ColourAdd(ctx, r, g, b, a);
}

LWColour* LWColourGet(LWCtx* ctx, int32_t index) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || index < 0 || index >= layer->colourCount) return nullptr;
    return &layer->colours[index];
}

// Returns LW_OK even when no source gave colours, so the result does not tell whether the layer
// has them.
int32_t LWColourCompute(LWCtx* ctx, uint32_t flags) {
    ctx->ops.ColourFreeAll(ctx);
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_OK;
    // Sharing looks for an equal colour among the corners at each corner's point: through the point links,
    // not a scan of every polygon per corner. Without links (no memory for them) the scan still answers.
    const bool share = (flags & 1) && layer->pointCount > 0 && layer->polygonCount > 0;
    if (share && ctx->ops.PointLinksBuild(ctx) != LW_OK) {
        // Drops whatever links were built. The error is cleared because LWColourFromVertexMaps
        // returns ctx->error and would pass this one on as its own.
        ctx->ops.PointLinksFree(ctx);
        ctx->error = LW_OK;
    }
    const bool maps = ctx->ops.VMapCount(ctx, kRGBA) > 0 || ctx->ops.VMapCount(ctx, kRGB) > 0;
    const int32_t r = maps ? LWColourFromVertexMaps(ctx, flags) : LWColourReadSideFile(ctx, flags);
    if (share) ctx->ops.PointLinksFree(ctx);
    if (r != LW_OK && (flags & 2)) LWColourFromSurfaces(ctx);
    return LW_OK;
}

// The polygons' index arrays go together with the table, or they would refer to entries that no
// longer exist.
int32_t LWColourFreeAll(LWCtx* ctx) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_OK;
    LWFreeElements(layer->colours, layer->colourCount, layer->colourCapacity);
    LWFreePolygonIndices(layer, &LWPolygon::colours);
    return LW_OK;
}
