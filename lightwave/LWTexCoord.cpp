/*
 * Computes texture coordinates for the polygons of the current layer and stores them in the
 * layer's array, which polygons refer to by index. LWUVComputeLayer clears the old coordinates,
 * then runs each wanted channel and texture number through LWUVComputeTexture, which projects a
 * polygon into a scratch buffer, stores its corners through LWUVSharing and hands the indices to
 * the polygon. A projection is planar, cylindrical, spherical or read from a vertex map, and a
 * polygon's own TXUV tag overrides the result. Sharing works per point, and relies on a polygon's
 * indices being set before the next polygon is stored.
 */
#include "lightwave/LWTexCoord.h"

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "lightwave/LWInternal.h"
#include "lightwave/LWMaterial.h"
#include "lightwave/LWMatrix4.h"
#include "lightwave/LWSharedValues.h"
#include "lightwave/LWText.h"

namespace {

// Serves both as the snapping distance and as the tolerance for treating two coordinates as equal.
constexpr double kEps = 1.1920928955078125e-07;  // 2^-23
// The library's decimal values, not full-precision pi.
constexpr double kPi = 3.14159265359;
constexpr double kTwoPi = 6.28318530718;
constexpr double kHalfPi = 1.570796326795;
constexpr uint32_t kTXUV = LWId('T', 'X', 'U', 'V');

// One texture layer's settings made ready for one polygon. It is built anew per polygon because
// the cubic case picks its axis from the polygon's normal.
struct Projection {
    uint32_t flags;
    int32_t polygon;
    LWMatrix4 textureMatrix;
    LWMatrix4 rotation;
    int16_t kind;  // 0 planar, 1 cylindrical, 2 spherical, 5 vertex map
    char vertexMapName[LW_NAME_SIZE];
    int16_t axis;
    float size[3], centre[3], rotationAngles[3];
    float widthWrap, heightWrap;
};

// False for projections that define no coordinates (front, unknown kinds and axes).
bool SetUp(LWCtx* ctx, const LWTextureLayer* t, uint32_t flags, int32_t polygon, Projection& p) {
    memset(&p, 0, sizeof p);
    p.flags = flags;
    p.polygon = polygon;
    p.textureMatrix = t->matrix;
    LWMatrixIdentity(&p.rotation);
    // Angle 1 turns about x, angle 0 about y and angle 2 about z. Rotations do not commute, so the
    // order of these calls is part of the result.
    LWMatrixRotate(&p.rotation, -double(t->rotation[1]), 'x');
    LWMatrixRotate(&p.rotation, double(t->rotation[0]), 'y');
    LWMatrixRotate(&p.rotation, -double(t->rotation[2]), 'z');
    switch (t->projection) {
    case 0:
    case 1:
    case 2:
        p.kind = t->projection;
        p.axis = t->axis;
        p.widthWrap = t->widthWrapAmount;
        p.heightWrap = t->heightWrapAmount;
        break;
    // Cubic mapping becomes a planar one along the normal's largest component: (0.9, 0.1, 0.2)
    // gives axis 0. On a tie X loses to both others and Y loses to Z, so a zero normal gives axis
    // 2. The wrap amounts stay zero, as planar projection does not read them.
    case 3: {
        double n[3];
        ctx->ops.PolygonGetNormal(ctx, polygon, n);
        const double ax = fabs(n[0]), ay = fabs(n[1]), az = fabs(n[2]);
        p.kind = 0;
        p.axis = (ax > ay && ax > az) ? 0 : (ay > az ? 1 : 2);
        break;
    }
    case 5:
        // Vertex map values need no axis, size or centre, so this case leaves before the axis
        // check.
        p.kind = 5;
        LWTextCopy(p.vertexMapName, sizeof p.vertexMapName, t->vertexMapName);
        return true;
    default:
        return false;
    }
    if (p.axis < 0 || p.axis > 2) return false;
    memcpy(p.size, t->size, sizeof p.size);
    memcpy(p.centre, t->centre, sizeof p.centre);
    memcpy(p.rotationAngles, t->rotation, sizeof p.rotationAngles);
    return true;
}

// Angle about the projection axis, from -pi/2 to 3pi/2. The jump lies where c passes 0 with a
// positive: just above, the heading is near -pi/2 and u near 1.25; just below, it is near 3pi/2
// and u near 0.25. Polygons across that line are what LWUVFoldSeam deals with.
double HeadingOf(double a, double c) {
    if (a == 0 && c == 0) return 0;
    if (c == 0) return a < 0 ? kHalfPi : -kHalfPi;
    if (c < 0) return kPi - atan(a / c);
    return -atan(a / c);
}

void HeadingPitchOf(double a, double b, double c, double& heading, double& pitch) {
    if (a == 0 && c == 0) {
        heading = 0;
        pitch = b == 0 ? 0 : (b < 0 ? -kHalfPi : kHalfPi);
        return;
    }
    heading = HeadingOf(a, c);
    const double r = sqrt(a * a + c * c);
    // r can be 0 although a or c is not, because the squares of very small numbers underflow; the
    // test avoids dividing by it.
    pitch = r == 0 ? (b < 0 ? -kHalfPi : kHalfPi) : atan(b / r);
}

// The position has already been through the texture matrix; here it is made relative to the centre
// and then rotated, in that order. For planar mapping the centre lands on 0.5 and one full size
// spans one unit.
void ProjectPoint(const Projection& p, const double position[3], double& u, double& v) {
    const double d[3] = {position[0] - double(p.centre[0]), position[1] - double(p.centre[1]),
                         position[2] - double(p.centre[2])};
    double r[3];
    LWMatrixTransformPoint(&p.rotation, d, r);
    const double x = r[0], y = r[1], z = r[2];
    const double sx = p.size[0], sy = p.size[1], sz = p.size[2];
    double t = 0;
    // (a, b, c) of the heading per axis: X (z, x, -y), Y (-x, y, z), Z (-x, z, -y).
    const double a = p.axis == 0 ? z : -x;
    const double b = p.axis == 0 ? x : (p.axis == 1 ? y : z);
    const double c = p.axis == 0 ? -y : (p.axis == 1 ? z : -y);
    switch (p.kind) {
    case 0:
        u = p.axis == 0 ? z / sz + 0.5 : x / sx + 0.5;
        t = p.axis == 1 ? -z / sz + 0.5 : -y / sy + 0.5;
        break;
    case 1:
        u = 1 - HeadingOf(a, c) / kTwoPi;
        // The wrap amount stretches one turn over that many units: heading 0 with a wrap of 2
        // gives u = 2, which LWUVFoldSeam can bring back to 0.
        if (p.widthWrap != 1) u = u * double(p.widthWrap);
        t = p.axis == 0 ? -x / sx + 0.5 : (p.axis == 1 ? -y / sy + 0.5 : -z / sz + 0.5);
        break;
    default: {
        double heading = 0, pitch = 0;
        HeadingPitchOf(a, b, c, heading, pitch);
        u = 1 - heading / kTwoPi;
        t = 0.5 - pitch / kPi;
        if (p.widthWrap != 1) u = u * double(p.widthWrap);
        if (p.heightWrap != 1) t = t * double(p.heightWrap);
        break;
    }
    }
    // t runs downwards and v upwards. On axis 2 a point a quarter of the size above the centre has
    // t = 0.25 and v = 0.75.
    v = 1 - t;
    // Rounding residue has to go before PostProcess: a u of -0.00000001 would otherwise count as
    // negative and make LWUVShiftToUnit move the whole polygon up by one unit.
    u = LWUVSnap(u);
    v = LWUVSnap(v);
}

// Per-call scratch lists: fixed room for common polygons, the heap for larger ones.
class Scratch {
public:
    explicit Scratch(int32_t n) : data_(n <= 128 ? fixed_ : (heap_.resize(size_t(n)), heap_.data())) {}
    double* get() { return data_; }

private:
    // data_ must stay the last member: members are initialised in declaration order, and its
    // initialiser resizes heap_. As it may point into the object itself, an instance is used in
    // place and not copied.
    double fixed_[128];
    std::vector<double> heap_;
    double* data_;
};

// u and v are treated as separate lists. Folding comes before shifting because the fold compares
// values with the wrap amount, and a shift by whole units would change that comparison.
void PostProcess(const Projection& p, LWUVVertex* out, int32_t n) {
    Scratch us(n), vs(n);
    for (int32_t i = 0; i < n; ++i) us.get()[i] = out[i].u, vs.get()[i] = out[i].v;
    if (p.kind == 1) LWUVFoldSeam(us.get(), n, p.widthWrap);
    if (p.kind == 2) {
        LWUVFoldSeam(us.get(), n, p.widthWrap);
        LWUVFoldSeam(vs.get(), n, p.heightWrap);
    }
    if (p.flags & LW_UV_SHIFT) {
        LWUVShiftToUnit(us.get(), n);
        LWUVShiftToUnit(vs.get(), n);
    }
    for (int32_t i = 0; i < n; ++i) out[i].u = us.get()[i], out[i].v = vs.get()[i];
}

// Each corner first asks the per-polygon map (VMad), then the per-point map (VMap). A corner found
// in neither stays zero and makes the result an error, but the remaining corners are still filled.
int32_t FromVertexMap(LWCtx* ctx, const Projection& p, const LWPolygon& polygon, LWUVVertex* out) {
    memset(static_cast<void*>(out), 0, size_t(polygon.vertexCount) * sizeof *out);
    LWVMad* vmad = ctx->ops.VMadFind(ctx, kTXUV, p.vertexMapName);
    LWVMap* vmap = ctx->ops.VMapFind(ctx, kTXUV, p.vertexMapName);
    // Maps of fewer than two values carry no coordinates.
    if (vmad && vmad->dimension < 2) vmad = nullptr;
    if (vmap && vmap->dimension < 2) vmap = nullptr;
    int32_t result = LW_OK;
    for (int32_t i = 0; i < polygon.vertexCount; ++i) {
        const int32_t point = polygon.points[i];
        const float* values = vmad ? ctx->ops.VMadGet(ctx, vmad, point, p.polygon) : nullptr;
        if (!values && vmap) values = ctx->ops.VMapGet(ctx, vmap, point);
        if (!values) {
            result = LW_ERROR_UV_NOT_FOUND;
            continue;
        }
        out[i] = LWUVVertex{values[0], values[1], 1.0, point, polygon.surfaceName};
    }
    return result;
}

// Reads the polygon's TXUV tag as "u v" pairs in corner order: "0 0 1 0 1 1" gives a triangle
// (0,0), (1,0), (1,1). Without a tag the projected values stay, as do those of corners beyond the
// last complete pair.
int32_t FromPolygonTag(LWCtx* ctx, int32_t polygonIndex, const LWPolygon& polygon, LWUVVertex* out) {
    LWPTag* table = ctx->ops.PTagNext(ctx, nullptr, kTXUV);
    LWTag* tag = table ? ctx->ops.PTagOfPolygon(ctx, table, polygonIndex) : nullptr;
    if (!tag) return LW_OK;
    char text[LW_NAME_SIZE];
    LWTextCopy(text, sizeof text, tag->name);
    int32_t pairs = 0;
    double u = 0;
    bool haveU = false;
    for (char* token = text; pairs < polygon.vertexCount;) {
        while (*token == ' ') ++token;
        if (!*token) break;
        char* end = token + strcspn(token, " ");
        // The token is ended in place for the parse and the character then put back, so that the
        // scan can tell a following space from the end of the text.
        const char saved = *end;
        *end = '\0';
        const double x = LWParseReal(token);
        *end = saved;
        token = end;
        if (!haveU) {
            u = x;
            haveU = true;
            continue;
        }
        out[pairs].u = u;
        out[pairs].v = x;
        out[pairs].w = 1;
        ++pairs;
        haveU = false;
    }
    return pairs == polygon.vertexCount ? LW_OK : LW_ERROR_UV_NOT_FOUND;
}

// Lets LWUVComputeTexture return before allocating when no surface has this channel and number.
bool AnyTexture(LWCtx* ctx, uint16_t channel, uint16_t index) {
    for (int32_t id = 0; id < ctx->surfaceCount; ++id) {
        LWMaterial* m = ctx->ops.SurfaceMaterial(ctx, id);
        if (m && ctx->ops.TextureFind(ctx, m, channel, index)) return true;
    }
    return false;
}

bool EqualUV(const LWTexCoord& t, double u, double v, double w) {
    return fabs(t.u - u) < kEps && fabs(t.v - v) < kEps && fabs(t.w - w) < kEps;
}

} // namespace

struct LWUVKept {
    explicit LWUVKept(int32_t pointCount) : values(pointCount) {}
    LWSharedValues<3> values;
};

LWUVSharing::LWUVSharing(LWCtx* ctx, uint32_t flags) : ctx_(ctx), flags_(flags) {
    // The faster table stands in for the built-in LWUVFindOrAdd only. If that operation has been
    // replaced, kept_ stays null and Store calls the replacement.
    if ((flags & LW_UV_SHARE) && ctx->ops.UVFindOrAdd == LWUVFindOrAdd && ctx->currentLayer)
        kept_ = std::make_unique<LWUVKept>(ctx->currentLayer->pointCount);
}

// Defined here because destroying the unique_ptr needs the complete LWUVKept type.
LWUVSharing::~LWUVSharing() = default;

// Returns the index of an equal coordinate already kept for this point, or of a new one. A new one
// is not recorded here; that waits for Kept, once the polygon really holds it.
int32_t LWUVSharing::Store(int32_t point, double u, double v, double w) {
    if (!(flags_ & LW_UV_SHARE)) return ctx_->ops.UVAdd(ctx_, u, v, w);
    if (!kept_) return ctx_->ops.UVFindOrAdd(ctx_, point, u, v, w);
    const LWLayer* layer = ctx_->currentLayer;
    const double key[3] = {u, v, w};
    const int32_t found = kept_->values.Find(point, key, [&](int32_t i) {
        return i < layer->texCoordCount && EqualUV(layer->texCoords[i], u, v, w);
    });
    return found >= 0 ? found : ctx_->ops.UVAdd(ctx_, u, v, w);
}

void LWUVSharing::Kept(const int32_t* points, const int32_t* indices, int32_t n) {
    if (!kept_) return;
    const LWLayer* layer = ctx_->currentLayer;
    for (int32_t j = 0; j < n; ++j) {
        // Indices outside the array, such as the -1 of a failed add, are passed over.
        const int32_t i = indices[j];
        if (i < 0 || i >= layer->texCoordCount) continue;
        // The key comes from the stored coordinate, since a shared one may differ from the
        // corner's computed value by up to the tolerance.
        const LWTexCoord t = layer->texCoords[i];
        const double key[3] = {t.u, t.v, t.w};
        kept_->values.Share(
            points[j], i, key,
            [&](int32_t k) { return k < layer->texCoordCount && EqualUV(layer->texCoords[k], t.u, t.v, t.w); },
            [&](int32_t k, double* out) {
                out[0] = layer->texCoords[k].u, out[1] = layer->texCoords[k].v, out[2] = layer->texCoords[k].w;
            });
    }
}

// The negated range test also returns NaN unchanged, which must not reach the integer cast. The
// cast truncates towards zero, so 2.00000001 becomes 2 while 1.99999999 stays as it is.
double LWUVSnap(double value) {
    // Past the 16-bit range the whole part cannot be within 2^-23 of the value anyway.
    if (!(fabs(value) < 32768.0)) return value;
    const double n = double(int16_t(value));
    if (fabs(value) < kEps) return 0;
    if (fabs(value - n) < kEps) return n;
    return value;
}

// Brings values at or past the wrap amount down by that amount, but only if the polygon does not
// get wider. With wrap 1, {0.3, 1.2} becomes {0.3, 0.2}; {0.95, 1.05} would become {0.95, 0.05},
// spread 0.9 instead of 0.1, and is left alone.
void LWUVFoldSeam(double* values, int32_t n, double wrap) {
    bool any = false;
    for (int32_t i = 0; i < n; ++i) any = any || values[i] >= wrap;
    if (!any) return;
    Scratch folded(n);
    double lo = values[0], hi = values[0], flo = 0, fhi = 0;
    for (int32_t i = 0; i < n; ++i) {
        double f = values[i];
        if (f + kEps >= wrap) f = fabs(f - wrap) < kEps ? 0 : f - wrap;
        folded.get()[i] = f;
        lo = fmin(lo, values[i]), hi = fmax(hi, values[i]);
        flo = i ? fmin(flo, f) : f, fhi = i ? fmax(fhi, f) : f;
    }
    if (fhi - flo <= hi - lo) memcpy(values, folded.get(), size_t(n) * sizeof(double));
}

// Moves all values by the same whole number so that the smallest falls in 0 to 1, keeping the
// polygon's shape: {-1.25, 0.5} becomes {0.75, 2.5} and {2.3, 3.1} becomes {0.3, 1.1}.
void LWUVShiftToUnit(double* values, int32_t n) {
    if (n <= 0) return;
    double lo = values[0];
    for (int32_t i = 0; i < n; ++i) {
        // Minus infinity would stay negative however often 1 is added, and the loop below would
        // not end.
        if (!std::isfinite(values[i])) return;
        lo = fmin(lo, values[i]);
    }
    if (lo < -1048576.0) {
        // Far below 0 the one-unit steps would take too long: the whole number of units at once.
        const double units = ceil(-lo);
        for (int32_t i = 0; i < n; ++i) values[i] += units;
    }
    for (;;) {
        bool negative = false;
        for (int32_t i = 0; i < n; ++i) negative = negative || values[i] < 0;
        if (!negative) break;
        for (int32_t i = 0; i < n; ++i) values[i] += 1;
    }
    lo = values[0];
    for (int32_t i = 1; i < n; ++i) lo = fmin(lo, values[i]);
    const double whole = trunc(lo);
    if (whole >= 1)
        for (int32_t i = 0; i < n; ++i) values[i] -= whole;
}

int32_t LWUVCount(LWCtx* ctx) { return ctx->currentLayer ? ctx->currentLayer->texCoordCount : 0; }

// Returns the new index, or -1 without a layer or memory. Growing may move the array, so pointers
// from LWUVGet should not be held across an add; indices remain good.
int32_t LWUVAdd(LWCtx* ctx, double u, double v, double w) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return -1;
    if (!LWReserveOne(layer->texCoords, layer->texCoordCount, layer->texCoordCapacity, LW_ELEMENT_STEP)) return -1;
    layer->texCoords[layer->texCoordCount] = LWTexCoord{0, u, v, w};
    return layer->texCoordCount++;
}

// Searches the coordinates selected by polygons that meet at the point, so equal values at
// different points get separate entries. Returning true from the callback ends the walk.
int32_t LWUVFindOrAdd(LWCtx* ctx, int32_t point, double u, double v, double w) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return -1;
    int32_t found = -1;
    LWForEachCornerOfPoint(layer, point, [&](int32_t p, int32_t c) {
        const LWPolygon& polygon = layer->polygons[p];
        if (!polygon.selectedTexCoords) return false;
        const int32_t i = polygon.selectedTexCoords[c];
        if (i < 0 || i >= layer->texCoordCount) return false;
        if (!EqualUV(layer->texCoords[i], u, v, w)) return false;
        found = i;
        return true;
    });
    return found >= 0 ? found : ctx->ops.UVAdd(ctx, u, v, w);
}

LWTexCoord* LWUVGet(LWCtx* ctx, int32_t index) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || index < 0 || index >= layer->texCoordCount) return nullptr;
    return &layer->texCoords[index];
}

// Changes the entry in place, so all corners that share the index change with it.
int32_t LWUVSet(LWCtx* ctx, int32_t index, double u, double v, double w) {
    LWTexCoord* t = ctx->ops.UVGet(ctx, index);
    if (!t) return LW_ERROR_PARAM;
    t->u = u, t->v = v, t->w = w;
    return LW_OK;
}

// out needs room for one entry per corner of the polygon. A vertex map with missing values returns
// its error before post-processing and before the polygon tag is read.
int32_t LWUVProjectPolygon(LWCtx* ctx, LWTextureLayer* texture, uint32_t flags, int32_t polygonIndex, LWUVVertex* out) {
    LWPolygon* polygon = ctx->ops.PolygonGet(ctx, polygonIndex);
    LWLayer* layer = ctx->currentLayer;
    if (!polygon || !texture || !out || !LWPolygonPointsValid(layer, polygon)) return LW_ERROR_PARAM;
    Projection p;
    if (!SetUp(ctx, texture, flags, polygonIndex, p)) return LW_ERROR_PARAM;
    const int32_t n = polygon->vertexCount;
    if (p.kind == 5) {
        if (const int32_t r = FromVertexMap(ctx, p, *polygon, out)) return r;
    } else {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t point = polygon->points[i];
            double position[3];
            LWMatrixTransformPoint(&p.textureMatrix, layer->points[point].position, position);
            out[i].w = 1;
            ProjectPoint(p, position, out[i].u, out[i].v);
            out[i].point = point;
            out[i].surfaceName = polygon->surfaceName;
        }
    }
    PostProcess(p, out, n);
    // Comes last so that the tag's values are used exactly as written, neither folded nor shifted.
    FromPolygonTag(ctx, polygonIndex, *polygon, out);
    return LW_OK;
}

int32_t LWUVComputeTexture(LWCtx* ctx, uint16_t channel, uint16_t textureIndex, uint32_t flags) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || !AnyTexture(ctx, channel, textureIndex)) return LW_OK;
    // Sized by the largest polygon, which may have more corners than the layer has points.
    int32_t largest = 1;
    // Starting from 1 keeps the allocations below from asking for zero bytes, for which calloc may
    // return null and look like a failure.
    for (int32_t i = 0; i < layer->polygonCount; ++i) largest = std::max(largest, layer->polygons[i].vertexCount);
    auto* result = static_cast<LWUVVertex*>(calloc(size_t(largest), sizeof(LWUVVertex)));
    auto* indices = static_cast<int32_t*>(calloc(size_t(largest), sizeof(int32_t)));
    if (!result || !indices) {
        free(result);
        free(indices);
        ctx->error = LW_ERROR_MEMORY;
        return LW_ERROR_MEMORY;
    }
    // The sharing table, the map and larger scratch lists can throw; catching here lets both
    // buffers be freed and turns the exception into an error code.
    try {
        LWUVSharing sharing(ctx, flags);
        // Each surface's texture layer, found once: a surface may hold many layers, and every polygon asks.
        std::unordered_map<const LWMaterial*, LWTextureLayer*> layerOf;
        for (int32_t i = 0; i < layer->polygonCount; ++i) {
            const LWPolygon& polygon = layer->polygons[i];
            LWMaterial* m = ctx->ops.SurfaceMaterial(ctx, polygon.surface);
            LWTextureLayer* t = nullptr;
            if (m) {
                const auto [it, added] = layerOf.try_emplace(m, nullptr);
                if (added) it->second = ctx->ops.TextureFind(ctx, m, channel, textureIndex);
                t = it->second;
            }
            // A polygon without this texture, or whose projection fails, is skipped and does not
            // stop the others.
            if (!t || ctx->ops.UVProjectPolygon(ctx, t, flags, i, result) != LW_OK) continue;
            const int32_t n = layer->polygons[i].vertexCount;
            for (int32_t j = 0; j < n; ++j)
                indices[j] = sharing.Store(layer->polygons[i].points[j], result[j].u, result[j].v, result[j].w);
            // Coordinates are offered for sharing only after the polygon has accepted them,
            // matching LWUVFindOrAdd, which sees only what polygons hold.
            if (ctx->ops.PolygonSelectTextureNode(ctx, i, channel, textureIndex) &&
                ctx->ops.PolygonSetUVIndices(ctx, i, n, indices) == LW_OK)
                sharing.Kept(layer->polygons[i].points, indices, n);
        }
    } catch (const std::bad_alloc&) {
        ctx->error = LW_ERROR_MEMORY;
    }
    free(result);
    free(indices);
    return ctx->error;
}

int32_t LWUVComputeAll(LWCtx* ctx, uint16_t channelMask, uint16_t textureCount, uint32_t flags) {
    bool computed = false;
    if (const int32_t r = LWUVComputeLayer(ctx, channelMask, textureCount, flags, &computed)) return r;
    // When the side file supplied the coordinates, the texture selection is left as it is.
    if (!computed) return LW_OK;
    ctx->ops.TextureSelect(ctx, 0, 0);
    ctx->ops.TextureSelect(ctx, LW_CHANNEL_COLOUR, 0);
    return LW_OK;
}

int32_t LWUVComputeLayer(LWCtx* ctx, uint16_t channelMask, uint16_t textureCount, uint32_t flags, bool* computed) {
    *computed = false;
    // Old coordinates go first, since new ones are appended and the polygons' old indices would
    // otherwise mix with them.
    if (const int32_t r = ctx->ops.UVFreeAll(ctx)) return r;
    LWLayer* layer = ctx->currentLayer;
    // Links cannot be built over no points, and there is nothing to share then. The side file's
    // coordinates are shared through them too.
    if ((flags & LW_UV_SHARE) && layer && layer->pointCount > 0 && layer->polygonCount > 0)
        if (const int32_t r = ctx->ops.PointLinksBuild(ctx)) return r;
    // A side file that reads successfully replaces projection altogether; if it fails, the
    // textures are computed as usual.
    if ((flags & LW_UV_SIDE_FILE) && ctx->ops.UVReadSideFile && ctx->ops.UVReadSideFile(ctx, flags) == LW_OK) {
        ctx->ops.PointLinksFree(ctx);
        return LW_OK;
    }
    // Walks the eight lowest channel bits: mask 5 with a textureCount of 2 computes channels 1 and
    // 4, two textures each. The first error ends the walk, and the links are released on that way
    // out too.
    for (uint16_t bit = 1; bit != 0 && bit <= 128; bit = uint16_t(bit << 1)) {
        if (!(channelMask & bit)) continue;
        for (uint16_t i = 0; i < textureCount; ++i) {
            if (const int32_t r = ctx->ops.UVComputeTexture(ctx, bit, i, flags)) {
                ctx->ops.PointLinksFree(ctx);
                return r;
            }
        }
    }
    ctx->ops.PointLinksFree(ctx);
    *computed = true;
    return LW_OK;
}

int32_t LWUVFreeAll(LWCtx* ctx) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_OK;
    LWFreeElements(layer->texCoords, layer->texCoordCount, layer->texCoordCapacity);
    // The polygons' texture nodes hold indices into the array just freed, so they must go with it.
    for (int32_t i = 0; i < layer->polygonCount; ++i) LWPolygonFreeTextureNodes(layer->polygons[i]);
    return LW_OK;
}
