#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "framework/foundation/ZTDirectionSums.h"
#include "framework/foundation/ZTHashMix.h"
#include "lightwave/LWInternal.h"
#include "lightwave/LWMaterial.h"
#include "lightwave/LWSharedValues.h"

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

bool IsZero(const double v[3]) { return v[0] == 0 && v[1] == 0 && v[2] == 0; }
bool IsFinite(const double v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Whether a polygon of face normal `other` smooths a corner of face normal `face`.
bool Smooths(uint32_t flags, double angle, const double other[3], const double face[3]) {
    return (flags & 1) || angle > AngleBetween(other, face);
}

bool EqualNormal(const double w[3], const double v[3]) {
    const double dx = w[0] - v[0], dy = w[1] - v[1], dz = w[2] - v[2];
    return dx * dx + dy * dy + dz * dz < kSquaredEps;
}

// Stores a normal made at a point: with flag 4 an equal normal already used at the point is reused, found
// through the normals kept per point when the library's own find-or-add is installed.
class NormalStore {
    // The comparison of the library's find-or-add, against normal n.
    auto Equal(const double* v) const {
        return [this, v](int32_t n) { return n < layer_->normalCount && EqualNormal(layer_->normals[n].vector, v); };
    }

public:
    // Throws std::bad_alloc.
    NormalStore(LWCtx* ctx, LWLayer* layer, uint32_t flags)
        : ctx_(ctx), layer_(layer), flags_(flags), own_((flags & 4) && ctx->ops.NormalFindOrAdd == LWNormalFindOrAdd),
          shared_(own_ ? layer->pointCount : 0) {}

    int32_t Store(int32_t point, const double v[3]) {
        if (!(flags_ & 4)) return ctx_->ops.NormalAdd(ctx_, v);
        if (!own_) return ctx_->ops.NormalFindOrAdd(ctx_, point, v);
        const double key[3] = {v[0], v[1], v[2]};
        int32_t n = shared_.Find(point, key, Equal(v));
        if (n < 0) n = ctx_->ops.NormalAdd(ctx_, v);
        Used(point, n);
        return n;
    }

    // A corner at the point was given the normal.
    void Used(int32_t point, int32_t n) {
        if (!own_ || n < 0 || n >= layer_->normalCount) return;
        const double* w = layer_->normals[n].vector;
        const double key[3] = {w[0], w[1], w[2]};
        shared_.Share(point, n, key, Equal(w), [this](int32_t i, double* out) {
            for (int a = 0; a < 3; ++a) out[a] = layer_->normals[i].vector[a];
        });
    }

private:
    LWCtx* ctx_;
    LWLayer* layer_;
    uint32_t flags_;
    bool own_;
    LWSharedValues<3> shared_;
};

// How a polygon's corners are smoothed, from its surface: not at all (skipped: no surface entry, options
// bit 0 or no material), flat (one face normal), or smoothed within an angle. Asked once per surface.
struct Rule {
    enum Kind : uint8_t { kSkipped, kFlat, kSmoothed } kind = kSkipped;
    double angle = 0;
    // Two corners whose polygons share a rule smooth alike; under flag 1 every smoothed rule is one.
    bool SameAs(const Rule& other, uint32_t flags) const {
        return kind == other.kind && (kind != kSmoothed || (flags & 1) || angle == other.angle);
    }
};

// A rule as one word: its kind in the low bits of the angle's (a float's, widened exactly).
inline uint64_t RuleKey(const Rule& r) {
    uint64_t bits;
    std::memcpy(&bits, &r.angle, sizeof bits);
    return (bits & ~uint64_t(3)) | r.kind;
}

class Rules {
public:
    Rules(LWCtx* ctx, const LWLayer* layer) : ctx_(ctx), layer_(layer) {}

    const Rule& Of(int32_t polygon) {
        const int32_t id = layer_->polygons[polygon].surface;
        const auto [it, added] = bySurface_.try_emplace(id);
        if (added) {
            LWSurface* surface = ctx_->ops.SurfaceGet(ctx_, id);
            LWMaterial* m = surface && !(surface->options & 1) ? ctx_->ops.SurfaceMaterial(ctx_, id) : nullptr;
            if (m) it->second = (m->flags & LW_MATERIAL_SMOOTHING) ? Rule{Rule::kSmoothed, double(m->smoothingAngle)}
                                                                   : Rule{Rule::kFlat, 0};
        }
        return it->second;
    }

private:
    LWCtx* ctx_;
    const LWLayer* layer_;
    std::unordered_map<int32_t, Rule, Zantor::ZTMixedHash> bySurface_;
};

// Above this many links at a point its polygons' face normals are summed through a tree of directions
// instead of pair by pair: a fan, a cone's apex or a sphere's pole would otherwise cost the square of its
// links.
constexpr int32_t kPairwiseLinks = 64;

struct QueryKey {
    uint64_t bits[5];  // face normal, angle, flag 1
    bool operator==(const QueryKey&) const = default;
};
struct QueryKeyHash {
    size_t operator()(const QueryKey& k) const noexcept {
        uint64_t h = 0;
        for (const uint64_t b : k.bits) h = Zantor::HashMix(h, b);
        return size_t(h);
    }
};
struct QuerySum {
    double sum[3];
    int64_t count;
};

// The polygons linked at one crowded point: finite non-zero face normals in the tree, zero normals counted
// (they are at angle 0 from every face), and the others (not finite) by distinct value. What a corner asks
// depends only on its face normal, its surface's smoothing angle and flag 1, so each distinct question is
// answered once.
class CrowdedPoint {
public:
    // Throws std::bad_alloc.
    CrowdedPoint(const LWElementLinks& links, const LWLayer* layer, const std::vector<FaceNormal>& faces) {
        std::vector<Zantor::ZTDirectionSums::Member> members;
        members.reserve(size_t(links.count));
        std::unordered_map<QueryKey, size_t, QueryKeyHash> oddOf;
        for (int32_t i = 0; i < links.count; ++i) {
            const int32_t q = links.polygons[i];
            if (q < 0 || q >= layer->polygonCount) continue;
            const double* f = faces[size_t(q)].data();
            for (int a = 0; a < 3; ++a) total_.sum[a] += f[a];
            ++total_.count;
            if (IsZero(f)) {
                ++zeros_;
            } else if (IsFinite(f)) {
                members.push_back({{f[0], f[1], f[2]}, {f[0], f[1], f[2]}});
            } else {
                const auto [it, added] = oddOf.try_emplace(KeyOf(f, 0, 0), odd_.size());
                if (added) odd_.push_back(Odd{faces[size_t(q)], QuerySum{{0, 0, 0}, 0}});
                for (int a = 0; a < 3; ++a) odd_[it->second].sum.sum[a] += f[a];
                ++odd_[it->second].sum.count;
            }
        }
        askBudget_ = kAskedPerMember * int64_t(members.size()) + kAskedAtLeast;
        tree_.Build(std::move(members));
        links_ = &links;
    }

    // Whether the point's questions asked more of its members one by one than its budget allows: faces
    // crowded at the smoothing angle's very edge, which only a file made to cost does.
    bool OverBudget() const { return askBudget_ < 0; }

    // HandOn over the point's link entries grouped by rule, each group handed on once: a point of many
    // surfaces would otherwise walk all its links for each surface.
    void HandOn(LWLayer* layer, int32_t pi, int32_t n, Rules& rules, uint32_t flags);

    // The sum and number of the link entries that smooth a corner of that face normal (its own included).
    QuerySum Ask(const double face[3], double angle, uint32_t flags) {
        const QueryKey key = KeyOf(face, angle, flags & 1);
        if (const auto found = asked_.find(key); found != asked_.end()) return found->second;
        QuerySum r{{0, 0, 0}, 0};
        if ((flags & 1) || (IsZero(face) && angle > 0)) {
            r = total_;
        } else if (angle > 0) {
            r.count = zeros_;
            for (const Odd& o : odd_) {
                if (!Smooths(flags, angle, o.normal.data(), face)) continue;
                for (int a = 0; a < 3; ++a) r.sum[a] += o.sum.sum[a];
                r.count += o.sum.count;
            }
            // A face that is not finite meets every finite one at no angle (acos of NaN). The bounds lie
            // either side of the threshold by far more than the rounding of a dot product and of acos;
            // past the largest angle measured every face is in (the cosine would turn back).
            const double t = std::cos(angle);
            const double inside = angle > kPi ? -HUGE_VAL : t + kMargin, outside = angle > kPi ? -HUGE_VAL : t - kMargin;
            if (IsFinite(face))
                askBudget_ -= tree_.Sum(face, inside, outside, [&](const double d[3]) { return angle > AngleBetween(d, face); },
                                        r.sum, r.count);
        }
        asked_.emplace(key, r);
        return r;
    }

private:
    // Unit normals' dot products and acos round by some 1e-16: 1e-13 is far beyond that, and close enough
    // that faces the angle's rounding cannot tell apart from it are rare.
    static constexpr double kMargin = 1e-13;
    static constexpr int64_t kAskedPerMember = 64;
    static constexpr int64_t kAskedAtLeast = 1 << 16;

    struct Odd {
        FaceNormal normal;
        QuerySum sum;
    };

    static QueryKey KeyOf(const double face[3], double angle, uint32_t all) {
        QueryKey k{};
        std::memcpy(k.bits, face, 3 * sizeof(double));
        std::memcpy(&k.bits[3], &angle, sizeof angle);
        k.bits[4] = all;
        return k;
    }

    const LWElementLinks* links_ = nullptr;
    std::vector<std::vector<int32_t>> groups_;  // link entries by rule, once asked
    std::vector<Rule> groupRules_;
    Zantor::ZTDirectionSums tree_;
    QuerySum total_{{0, 0, 0}, 0};
    int64_t zeros_ = 0;
    std::vector<Odd> odd_;
    std::unordered_map<QueryKey, QuerySum, QueryKeyHash> asked_;
    int64_t askBudget_ = 0;
};

// The sum of the face normals that smooth corner c of polygon pi at point p, and their number, pair by pair.
void SumPairwise(const LWElementLinks* links, const LWLayer* layer, const std::vector<FaceNormal>& normals,
                 int32_t pi, uint32_t flags, double angle, double sum[3], int32_t& k) {
    const double* face = normals[size_t(pi)].data();
    for (int32_t i = 0; links && i < links->count; ++i) {
        const int32_t qi = links->polygons[i];
        if (qi == pi || qi < 0 || qi >= layer->polygonCount) continue;
        const double* other = normals[size_t(qi)].data();
        if (Smooths(flags, angle, other, face)) {
            for (int a = 0; a < 3; ++a) sum[a] += other[a];
            ++k;
        }
    }
}

// A corner that took in every polygon at its point hands its normal to the corners there of the
// polygons smoothed by the same rule, which would take in the same; a polygon of another surface keeps its
// own smoothing (or its flat normal, or none).
void HandOn(LWLayer* layer, const LWElementLinks& links, int32_t pi, int32_t n, Rules& rules, uint32_t flags) {
    const Rule own = rules.Of(pi);
    for (int32_t i = 0; i < links.count; ++i) {
        const int32_t q = links.polygons[i];
        if (q == pi || q < 0 || q >= layer->polygonCount || !rules.Of(q).SameAs(own, flags)) continue;
        if (LWPolygon& Q = layer->polygons[q]; Q.normals) Q.normals[links.corners[i]] = n;
    }
}

void CrowdedPoint::HandOn(LWLayer* layer, int32_t pi, int32_t n, Rules& rules, uint32_t flags) {
    if (groups_.empty()) {
        std::unordered_map<uint64_t, size_t, Zantor::ZTMixedHash> groupOf;
        for (int32_t i = 0; i < links_->count; ++i) {
            const int32_t q = links_->polygons[i];
            if (q < 0 || q >= layer->polygonCount) continue;
            const Rule& r = rules.Of(q);
            const auto [it, added] = groupOf.try_emplace(RuleKey(r), groups_.size());
            if (added) {
                groupRules_.push_back(r);
                groups_.emplace_back();
            }
            groups_[it->second].push_back(i);
        }
    }
    const Rule own = rules.Of(pi);
    for (size_t g = 0; g < groups_.size(); ++g) {
        if (!groupRules_[g].SameAs(own, flags)) continue;
        for (const int32_t i : groups_[g]) {
            const int32_t q = links_->polygons[i];
            if (LWPolygon& Q = layer->polygons[q]; q != pi && Q.normals) Q.normals[links_->corners[i]] = n;
        }
    }
}

int32_t ComputeSmoothed(LWCtx* ctx, LWLayer* layer, uint32_t flags) {
    std::vector<FaceNormal> normals;
    if (!FaceNormals(ctx, layer, normals)) return LW_ERROR_MEMORY;
    try {
        NormalStore store(ctx, layer, flags);
        Rules rules(ctx, layer);
        std::unordered_map<int32_t, CrowdedPoint, Zantor::ZTMixedHash> crowded;
        for (int32_t pi = 0; pi < layer->polygonCount; ++pi) {
            LWPolygon& P = layer->polygons[pi];
            const Rule rule = rules.Of(pi);
            if (rule.kind == Rule::kSkipped || !P.normals || !P.points) continue;
            const double* face = normals[size_t(pi)].data();
            if (rule.kind == Rule::kFlat) {
                const int32_t n = store.Store(P.points[0], face);
                for (int32_t c = 0; c < P.vertexCount; ++c) {
                    P.normals[c] = n;
                    if (P.points[c] != P.points[0]) store.Used(P.points[c], n);
                }
                continue;
            }
            for (int32_t c = 0; c < P.vertexCount; ++c) {
                if (P.normals[c] != -1) continue;
                const int32_t p = P.points[c];
                const LWElementLinks* links = LinksOf(layer, p);
                const int32_t linkCount = links ? links->count : 0;
                double sum[3] = {face[0], face[1], face[2]};
                int32_t k = 1;
                CrowdedPoint* many = nullptr;
                if (linkCount > kPairwiseLinks) {
                    auto found = crowded.find(p);
                    if (found == crowded.end()) found = crowded.try_emplace(p, *links, layer, normals).first;
                    many = &found->second;
                    const QuerySum all = many->Ask(face, rule.angle, flags);
                    if (many->OverBudget()) return ctx->error = LW_ERROR_BAD_FORMAT;
                    // The sum counts P's own entries at p (one per corner of P there), which are no other polygon's.
                    int32_t own = 0;
                    for (int32_t j = 0; j < P.vertexCount; ++j) own += P.points[j] == p;
                    const bool ownSmooths = Smooths(flags, rule.angle, face, face);
                    for (int a = 0; a < 3; ++a) sum[a] += all.sum[a] - (ownSmooths ? double(own) * face[a] : 0.0);
                    k += int32_t(all.count) - (ownSmooths ? own : 0);
                } else {
                    SumPairwise(links, layer, normals, pi, flags, rule.angle, sum, k);
                }
                for (int a = 0; a < 3; ++a) sum[a] /= k;
                Normalise(sum);
                const int32_t n = store.Store(p, sum);
                P.normals[c] = n;
                if (k != linkCount) continue;
                if (many)
                    many->HandOn(layer, pi, n, rules, flags);
                else
                    HandOn(layer, *links, pi, n, rules, flags);
            }
        }
    } catch (const std::bad_alloc&) {
        ctx->error = LW_ERROR_MEMORY;
        return LW_ERROR_MEMORY;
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
        if (!EqualNormal(layer->normals[n].vector, vector)) return false;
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
