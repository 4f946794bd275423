#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "lightwave/LWInternal.h"
#include "lightwave/LWMaterial.h"

namespace {

constexpr double kSquaredEps = 1.4210854715202004e-14;  // 2^-46
constexpr double kEps = 1.1920928955078125e-07;        // 2^-23
constexpr double kPi = 3.14159265359;

double AngleBetween(const double a[3], const double b[3]) {
    if ((a[0] == 0 && a[1] == 0 && a[2] == 0) || (b[0] == 0 && b[1] == 0 && b[2] == 0)) return 0;
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    if (dot > 1) return 0;
    if (dot < -1) return kPi;
    return acos(dot);
}

// Normalises in place; a vector of length 2^-23 or less becomes zero.
void Normalise(double v[3]) {
    const double length = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length <= kEps) {
        v[0] = v[1] = v[2] = 0;
        return;
    }
    for (int a = 0; a < 3; ++a) v[a] /= length;
}

const LWElementLinks* LinksOf(const LWLayer* layer, int32_t point) {
    if (point < 0 || point >= layer->pointCount) return nullptr;
    return reinterpret_cast<const LWElementLinks*>(layer->points[point].user);
}

// Every polygon gets a normals array of its corner count, all -1.
int32_t ResetPolygonNormals(LWCtx* ctx, LWLayer* layer) {
    for (int32_t i = 0; i < layer->polygonCount; ++i) {
        LWPolygon& polygon = layer->polygons[i];
        free(polygon.normals);
        polygon.normals = LWFilledIndices(polygon.vertexCount, -1);
        if (!polygon.normals && polygon.vertexCount > 0) {
            ctx->error = LW_ERROR_MEMORY;
            return LW_ERROR_MEMORY;
        }
    }
    return LW_OK;
}

int32_t StoreNormal(LWCtx* ctx, uint32_t flags, int32_t point, const double v[3]) {
    return (flags & 4) ? ctx->ops.NormalFindOrAdd(ctx, point, v) : ctx->ops.NormalAdd(ctx, v);
}

using FaceNormal = std::array<double, 3>;

// Every polygon's face normal, asked once: a point shared by many polygons compares each of them with
// every other, and the question would otherwise be asked again per pair.
bool FaceNormals(LWCtx* ctx, const LWLayer* layer, std::vector<FaceNormal>& normals) {
    try {
        normals.assign(size_t(layer->polygonCount), FaceNormal{});
    } catch (const std::bad_alloc&) {
        ctx->error = LW_ERROR_MEMORY;
        return false;
    }
    for (int32_t i = 0; i < layer->polygonCount; ++i) ctx->ops.PolygonGetNormal(ctx, i, normals[size_t(i)].data());
    return true;
}

// Above this many links at a point its polygons are taken by face normal, once per distinct normal, instead
// of pair by pair: a fan or a pile of polygons over one point would otherwise cost the square of its links.
constexpr int32_t kPairwiseLinks = 64;

struct FaceNormalHash {
    size_t operator()(const FaceNormal& n) const noexcept {
        uint64_t h = 0x9E3779B97F4A7C15ull;
        for (const double v : n) {
            uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            h = (h ^ bits) * 0x100000001B3ull;
        }
        return size_t(h ^ (h >> 29));
    }
};

// The polygons at a point of many links, by distinct face normal (bit for bit), with the normal index made
// for the corners of each class once it is known.
struct NormalClasses {
    std::vector<FaceNormal> normals;
    std::vector<int32_t> counts;
    std::vector<int32_t> made;
    std::unordered_map<FaceNormal, int32_t, FaceNormalHash> classOf;
};

NormalClasses ClassesAt(const LWElementLinks& links, const LWLayer* layer, const std::vector<FaceNormal>& faces) {
    NormalClasses classes;
    for (int32_t i = 0; i < links.count; ++i) {
        const int32_t q = links.polygons[i];
        if (q < 0 || q >= layer->polygonCount) continue;
        const auto [it, added] = classes.classOf.try_emplace(faces[size_t(q)], int32_t(classes.normals.size()));
        if (added) {
            classes.normals.push_back(faces[size_t(q)]);
            classes.counts.push_back(0);
            classes.made.push_back(-1);
        }
        ++classes.counts[size_t(it->second)];
    }
    return classes;
}

int32_t ComputeSmoothed(LWCtx* ctx, LWLayer* layer, uint32_t flags) {
    std::vector<FaceNormal> normals;
    if (!FaceNormals(ctx, layer, normals)) return LW_ERROR_MEMORY;
    std::unordered_map<int32_t, NormalClasses> crowded;
    for (int32_t pi = 0; pi < layer->polygonCount; ++pi) {
        LWPolygon& P = layer->polygons[pi];
        LWSurface* surface = ctx->ops.SurfaceGet(ctx, P.surface);
        if (!surface || (surface->options & 1) || !P.normals || !P.points) continue;
        LWMaterial* M = ctx->ops.SurfaceMaterial(ctx, P.surface);
        if (!M) continue;
        const double* face = normals[size_t(pi)].data();
        if (!(M->flags & LW_MATERIAL_SMOOTHING)) {
            const int32_t n = StoreNormal(ctx, flags, P.points[0], face);
            for (int32_t c = 0; c < P.vertexCount; ++c) P.normals[c] = n;
            continue;
        }
        for (int32_t c = 0; c < P.vertexCount; ++c) {
            if (P.normals[c] != -1) continue;
            const int32_t p = P.points[c];
            const LWElementLinks* links = LinksOf(layer, p);
            double sum[3] = {face[0], face[1], face[2]};
            int32_t k = 1;
            int32_t linkCount = links ? links->count : 0;
            NormalClasses* classes = nullptr;
            int32_t own = -1;
            if (linkCount > kPairwiseLinks) {
                auto found = crowded.find(p);
                if (found == crowded.end()) found = crowded.emplace(p, ClassesAt(*links, layer, normals)).first;
                classes = &found->second;
                own = classes->classOf.at(normals[size_t(pi)]);
                if (classes->made[size_t(own)] >= 0) {
                    P.normals[c] = classes->made[size_t(own)];
                    continue;
                }
                int32_t ownLinks = 0;  // P's own corners at p are no other polygon's
                for (int32_t j = 0; j < P.vertexCount; ++j) ownLinks += P.points[j] == p;
                for (size_t cc = 0; cc < classes->normals.size(); ++cc) {
                    const double* other = classes->normals[cc].data();
                    const int32_t count = classes->counts[cc] - (int32_t(cc) == own ? ownLinks : 0);
                    if (count <= 0 || !((flags & 1) || double(M->smoothingAngle) > AngleBetween(other, face))) continue;
                    for (int a = 0; a < 3; ++a) sum[a] += double(count) * other[a];
                    k += count;
                }
                linkCount = 0;  // the pairs are done
            }
            for (int32_t i = 0; i < linkCount; ++i) {
                const int32_t qi = links->polygons[i];
                if (qi == pi || qi < 0 || qi >= layer->polygonCount) continue;
                const double* other = normals[size_t(qi)].data();
                if ((flags & 1) || double(M->smoothingAngle) > AngleBetween(other, face)) {
                    for (int a = 0; a < 3; ++a) sum[a] += other[a];
                    ++k;
                }
            }
            for (int a = 0; a < 3; ++a) sum[a] /= k;
            Normalise(sum);
            const int32_t n = StoreNormal(ctx, flags, p, sum);
            P.normals[c] = n;
            if (classes) {
                classes->made[size_t(own)] = n;
                linkCount = links->count;
            }
            if (k != linkCount) continue;
            for (int32_t i = 0; i < linkCount; ++i) {
                LWPolygon& Q = layer->polygons[links->polygons[i]];
                if (links->polygons[i] != pi && Q.normals) Q.normals[links->corners[i]] = n;
            }
        }
    }
    return LW_OK;
}

int32_t ComputePerPoint(LWCtx* ctx, LWLayer* layer) {
    for (int32_t point = 0; point < layer->pointCount; ++point) {
        const LWElementLinks* links = LinksOf(layer, point);
        double sum[3] = {0, 0, 0};
        int32_t added = 0;
        for (int32_t i = 0; links && i < links->count; ++i) {
            double face[3];
            ctx->ops.PolygonGetNormal(ctx, links->polygons[i], face);
            if (face[0] == 0 && face[1] == 0 && face[2] == 0) continue;
            for (int a = 0; a < 3; ++a) sum[a] += face[a];
            ++added;
        }
        if (added > 0) {
            for (int a = 0; a < 3; ++a) sum[a] /= added;
            Normalise(sum);
        }
        ctx->ops.NormalAdd(ctx, sum);
    }
    for (int32_t i = 0; i < layer->polygonCount; ++i) {
        LWPolygon& polygon = layer->polygons[i];
        if (!polygon.normals || !polygon.points) continue;
        memcpy(polygon.normals, polygon.points, size_t(polygon.vertexCount) * sizeof(int32_t));
    }
    return LW_OK;
}

} // namespace

int32_t LWNormalCount(LWCtx* ctx) { return ctx->currentLayer ? ctx->currentLayer->normalCount : 0; }

int32_t LWNormalAdd(LWCtx* ctx, const double vector[3]) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return -1;
    if (!LWReserveOne(layer->normals, layer->normalCount, layer->normalCapacity, LW_ELEMENT_STEP)) return -1;
    LWNormal& n = layer->normals[layer->normalCount];
    n.user = 0;
    for (int a = 0; a < 3; ++a) n.vector[a] = vector ? vector[a] : 0.0;
    return layer->normalCount++;
}

int32_t LWNormalFindOrAdd(LWCtx* ctx, int32_t point, const double vector[3]) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return -1;
    int32_t found = -1;
    LWForEachCornerOfPoint(layer, point, [&](int32_t p, int32_t c) {
        const LWPolygon& polygon = layer->polygons[p];
        if (!polygon.normals) return false;
        const int32_t n = polygon.normals[c];
        if (n < 0 || n >= layer->normalCount) return false;
        const double* v = layer->normals[n].vector;
        const double dx = v[0] - vector[0], dy = v[1] - vector[1], dz = v[2] - vector[2];
        if (dx * dx + dy * dy + dz * dz >= kSquaredEps) return false;
        found = n;
        return true;
    });
    return found >= 0 ? found : ctx->ops.NormalAdd(ctx, vector);
}

LWNormal* LWNormalGet(LWCtx* ctx, int32_t index) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || index < 0 || index >= layer->normalCount) return nullptr;
    return &layer->normals[index];
}

int32_t LWNormalCompute(LWCtx* ctx, uint32_t flags) {
    ctx->ops.NormalFreeAll(ctx);
    LWLayer* layer = ctx->currentLayer;
    // Links cannot be built over no points; there is nothing to compute then.
    if (!layer || layer->pointCount == 0 || layer->polygonCount == 0) return LW_OK;
    if (const int32_t r = ctx->ops.PointLinksBuild(ctx)) return r;
    int32_t r = ResetPolygonNormals(ctx, layer);
    if (r == LW_OK) r = (flags & 2) ? ComputePerPoint(ctx, layer) : ComputeSmoothed(ctx, layer, flags);
    ctx->ops.PointLinksFree(ctx);
    return r != LW_OK ? r : ctx->error;
}

int32_t LWNormalFreeAll(LWCtx* ctx) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_OK;
    LWFreeElements(layer->normals, layer->normalCount, layer->normalCapacity);
    LWFreePolygonIndices(layer, &LWPolygon::normals);
    return LW_OK;
}
