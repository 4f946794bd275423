/*
 * Cuts polygons of the current layer into triangles, reusing the original polygon for the last
 * triangle and adding new polygons for the others. TriangulateOne drops repeated corners, projects
 * the rest onto the polygon's plane and classifies them. A crossing, convex or very large outline
 * is fanned from its first corner, and any other goes through Monotone. Output then writes the
 * triangles with their normals, colours, texture indices, tags and discontinuous values. The
 * whole-layer call builds one VMadIndex before the first cut and shares it between polygons.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

#include "lightwave/LWInternal.h"

namespace {

constexpr double kEps = 1.1920928955078125e-07;   // 2^-23
// The square of kEps, for comparing squared distances without taking a root.
constexpr double kEps2 = 1.4210854715202004e-14;  // 2^-46
// Ten times kEps: the distance by which a repeated edge is moved aside in the plane.
constexpr double kNudge = 1.1920928955078125e-06;

// How a corner sits in the downward sweep. Start and split have both neighbours below, end and
// merge have both above; split and merge are the reflex ones, where a monotone piece must be cut.
// Regular corners have one neighbour on each side.
enum VertexType { kRegular = 0, kStart = 1, kSplit = 2, kEnd = 3, kMerge = 4 };

// A corner projected into the polygon's plane. corner stays the index within the polygon even when
// the ring is reversed, so results can be mapped back; point is the layer's point, used to
// recognise repeated edges.
struct PlaneVertex {
    int32_t corner;
    int32_t point;
    double x, y;
    int32_t type;
};

using Triangle = std::array<int32_t, 3>;  // corners of the polygon

// Twice the signed area of a, b, c: positive when they run counter-clockwise, zero when they are
// collinear. For (1,0), (0,1), (0,0) it is 1.
double Turn(const PlaneVertex& a, const PlaneVertex& b, const PlaneVertex& c) {
    return (a.x - c.x) * (b.y - c.y) - (b.x - c.x) * (a.y - c.y);
}

// Sweep order: higher first, at equal height the left one; exact, with the corner as the last key, so that
// the sort and the classification agree.
bool Above(const PlaneVertex& a, const PlaneVertex& b) {
    // A horizontal edge therefore still has an upper end, its left one, and no two corners ever
    // tie.
    if (a.y != b.y) return a.y > b.y;
    if (a.x != b.x) return a.x < b.x;
    return a.corner < b.corner;
}

double SquaredDistance(const double* a, const double* b) {
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// Drops corners repeating the point position of the corner before (and a last one repeating the first),
// moving the kept corners' normal, colour and texture indices down with them.
void RemoveDuplicateCorners(const LWLayer* layer, LWPolygon& p) {
    auto position = [&](int32_t corner) { return layer->points[p.points[corner]].position; };
    // The first corner is always kept, and kept is both the count so far and the next slot to
    // fill. It never passes i, so compaction does not overwrite a corner that is still to be read.
    int32_t kept = 1;
    auto move = [&](int32_t from, int32_t to) {
        p.points[to] = p.points[from];
        if (p.normals) p.normals[to] = p.normals[from];
        if (p.colours) p.colours[to] = p.colours[from];
        for (LWTextureChannelValues* node = p.textureNodes; node; node = node->next)
            if (node->values) node->values[to] = node->values[from];
    };
    for (int32_t i = 1; i < p.vertexCount; ++i) {
        // Compares with the last corner kept, so a whole run collapses to its first. Positions A A
        // B A become A B A here, and the closing test below then leaves A B.
        if (SquaredDistance(position(i), position(kept - 1)) < kEps2) continue;
        move(i, kept++);
    }
    if (kept > 1 && SquaredDistance(position(kept - 1), position(0)) < kEps2) --kept;
    p.vertexCount = kept;
}

// True only when the segments cross strictly inside both. t and r are the positions of the
// crossing along p1p2 and p3p4: for (0,0)-(2,2) and (0,2)-(2,0), d is 8 and both are 0.5. Parallel
// segments, overlapping ones included, and segments that merely touch at an end return false.
bool SegmentsCross(const PlaneVertex& p1, const PlaneVertex& p2, const PlaneVertex& p3, const PlaneVertex& p4) {
    const double d = (p4.x - p3.x) * (p2.y - p1.y) - (p4.y - p3.y) * (p2.x - p1.x);
    if (!(fabs(d) >= kEps)) return false;
    const double t = ((p4.x - p3.x) * (p3.y - p1.y) - (p4.y - p3.y) * (p3.x - p1.x)) / d;
    const double r = ((p2.x - p1.x) * (p3.y - p1.y) - (p2.y - p1.y) * (p3.x - p1.x)) / d;
    if (t < 0 || t > 1 || r < 0 || r > 1) return false;
    return fabs(t) >= kEps && fabs(1 - t) >= kEps && fabs(r) >= kEps && fabs(1 - r) >= kEps;
}

// The monotone decomposition and triangulation of one counter-clockwise ring.
class Monotone {
public:
    // Keeps a reference, so the ring must outlive this object. Its corners must already be
    // classified and run counter-clockwise, because the sweep takes the interior to be on the left
    // of each edge.
    explicit Monotone(std::vector<PlaneVertex>& ring) : ring_(ring), n_(int32_t(ring.size())) {}

    // The sweep only collects diagonals; they are applied afterwards, since the sweep navigates by
    // Next and Prev on the uncut ring. Each resulting face is then triangulated on its own.
    std::vector<Triangle> Run() {
        Split();
        std::vector<std::vector<int32_t>> faces(1);
        for (int32_t i = 0; i < n_; ++i) faces[0].push_back(i);
        for (auto [a, b] : diagonals_) SplitFaces(faces, a, b);
        std::vector<Triangle> triangles;
        for (const auto& face : faces) Triangulate(face, triangles);
        return triangles;
    }

private:
    int32_t Next(int32_t i) const { return (i + 1) % n_; }
    int32_t Prev(int32_t i) const { return (i + n_ - 1) % n_; }

    void Diagonal(int32_t a, int32_t b) {
        if (a >= 0 && b >= 0 && a != b) diagonals_.push_back({a, b});
    }
    // Accepts -1, the helper of an edge that was never entered, and answers false.
    bool IsMerge(int32_t v) const { return v >= 0 && ring_[size_t(v)].type == kMerge; }

    // An edge is named by its starting vertex, so edge prev is the one that ends at v. Removing an
    // edge that is not in the status does nothing.
    void Remove(int32_t edge) {
        auto at = std::find(status_.begin(), status_.end(), edge);
        if (at != status_.end()) status_.erase(at);
    }

    // The status edge nearest to the left of vertex v at its height, -1 when none.
    int32_t LeftOf(int32_t v) const {
        const PlaneVertex& p = ring_[size_t(v)];
        int32_t best = -1;
        double bestX = 0;
        for (int32_t e : status_) {
            // Edges that touch v would meet it at its own position and hide the true neighbour.
            if (e == v || Next(e) == v) continue;
            const PlaneVertex& a = ring_[size_t(e)];
            const PlaneVertex& b = ring_[size_t(Next(e))];
            if (a.y == b.y || p.y < std::min(a.y, b.y) || p.y > std::max(a.y, b.y)) continue;
            // Where the edge passes the height of v. An edge from (0,4) to (2,0) and a vertex
            // (3,2) give x = 1, which is left of 3. Horizontal edges were skipped above, as they
            // would divide by zero.
            const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x > p.x) continue;
            if (best < 0 || x > bestX) best = e, bestX = x;
        }
        return best;
    }

    // Sweeps from top to bottom and records the diagonals that remove split and merge vertices.
    // For the ring (0,3), (0,0), (4,0), (4,4), (2,1), vertex 4 is a merge and becomes the helper
    // of edge 0. When vertex 1 ends that edge, the diagonal 1-4 is recorded.
    void Split() {
        // For each status edge, the latest vertex that a diagonal from below could reach. A merge
        // vertex stored here is still waiting for its downward diagonal.
        helper_.assign(size_t(n_), -1);
        std::vector<int32_t> queue(static_cast<size_t>(n_));
        for (int32_t i = 0; i < n_; ++i) queue[size_t(i)] = i;
        std::sort(queue.begin(), queue.end(), [&](int32_t a, int32_t b) { return Above(ring_[size_t(a)], ring_[size_t(b)]); });
        for (int32_t v : queue) {
            const int32_t prev = Prev(v);
            switch (ring_[size_t(v)].type) {
            case kStart:
                status_.push_back(v);
                helper_[size_t(v)] = v;
                break;
            case kEnd:
                // Edge prev ends here, so a merge vertex still waiting on it must be connected
                // before the edge is removed.
                if (IsMerge(helper_[size_t(prev)])) Diagonal(v, helper_[size_t(prev)]);
                Remove(prev);
                break;
            case kSplit:
                if (const int32_t left = LeftOf(v); left >= 0) {
                    // A split vertex needs a diagonal upwards whatever type the helper has; the
                    // other cases connect only to a waiting merge vertex.
                    Diagonal(v, helper_[size_t(left)]);
                    helper_[size_t(left)] = v;
                }
                status_.push_back(v);
                helper_[size_t(v)] = v;
                break;
            case kMerge:
                if (IsMerge(helper_[size_t(prev)])) Diagonal(v, helper_[size_t(prev)]);
                Remove(prev);
                // The merge vertex closes the region on its right through edge prev, then becomes
                // the helper of the edge on its left, to be connected by a later vertex.
                if (const int32_t left = LeftOf(v); left >= 0) {
                    if (IsMerge(helper_[size_t(left)])) Diagonal(v, helper_[size_t(left)]);
                    helper_[size_t(left)] = v;
                }
                break;
            default:
                // The ring runs downwards here, so the interior is to the right and edge v takes
                // over from edge prev. On the way up the interior is to the left, and only that
                // edge's helper changes.
                if (Above(ring_[size_t(v)], ring_[size_t(Next(v))])) {
                    if (IsMerge(helper_[size_t(prev)])) Diagonal(v, helper_[size_t(prev)]);
                    Remove(prev);
                    status_.push_back(v);
                    helper_[size_t(v)] = v;
                } else if (const int32_t left = LeftOf(v); left >= 0) {
                    if (IsMerge(helper_[size_t(left)])) Diagonal(v, helper_[size_t(left)]);
                    helper_[size_t(left)] = v;
                }
                break;
            }
        }
    }

    // Puts a diagonal into the first face that can take it; one with no such face is dropped.
    static void SplitFaces(std::vector<std::vector<int32_t>>& faces, int32_t a, int32_t b) {
        for (size_t f = 0; f < faces.size(); ++f) {
            std::vector<int32_t>& face = faces[f];
            const int32_t m = int32_t(face.size());
            if (m <= 3) continue;
            const auto ia = std::find(face.begin(), face.end(), a), ib = std::find(face.begin(), face.end(), b);
            if (ia == face.end() || ib == face.end()) continue;
            const int32_t pa = int32_t(ia - face.begin()), pb = int32_t(ib - face.begin());
            const int32_t gap = (pb - pa + m) % m;
            // The two vertices are already neighbours in this face, so a cut would leave a piece
            // with two corners.
            if (gap == 1 || gap == m - 1) continue;
            std::vector<int32_t> first, second;
            // Both pieces keep the face's order and both contain a and b. The diagonal 1-4 cuts 0
            // 1 2 3 4 into 1 2 3 4 and 4 0 1.
            for (int32_t k = pa;; k = (k + 1) % m) {
                first.push_back(face[size_t(k)]);
                if (k == pb) break;
            }
            for (int32_t k = pb;; k = (k + 1) % m) {
                second.push_back(face[size_t(k)]);
                if (k == pa) break;
            }
            // Assigned before push_back, which may reallocate faces and leave this reference
            // dangling.
            face = std::move(first);
            faces.push_back(std::move(second));
            return;
        }
    }

    void Emit(int32_t a, int32_t b, int32_t c, std::vector<Triangle>& out) const {
        // Counter-clockwise in the plane, as the ring runs.
        if (Turn(ring_[size_t(a)], ring_[size_t(b)], ring_[size_t(c)]) < 0) std::swap(b, c);
        // Ring positions become polygon corners here, which undoes a reversal of the ring.
        out.push_back({ring_[size_t(a)].corner, ring_[size_t(b)].corner, ring_[size_t(c)].corner});
    }

    // Triangulates one monotone face with a stack of vertices that still lack triangles, taking
    // the vertices from top to bottom. The method relies on the face being monotone in the order
    // of Above.
    void Triangulate(const std::vector<int32_t>& face, std::vector<Triangle>& out) const {
        const int32_t m = int32_t(face.size());
        if (m < 3) return;
        if (m == 3) {
            Emit(face[0], face[1], face[2], out);
            return;
        }
        std::vector<int32_t> order(face);
        std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return Above(ring_[size_t(a)], ring_[size_t(b)]); });
        // Walking the face from its top vertex, the chain down to the bottom is the one whose edges go down.
        std::vector<char> down(size_t(n_), 0);
        const int32_t top = int32_t(std::find(face.begin(), face.end(), order.front()) - face.begin());
        // Flags are indexed by ring vertex, not by position in the face. The bottom vertex keeps
        // 0, but it is handled after the loop and its flag is never read.
        for (int32_t k = top; face[size_t(k)] != order.back(); k = (k + 1) % m) down[size_t(face[size_t(k)])] = 1;
        std::vector<int32_t> stack = {order[0], order[1]};
        for (int32_t j = 2; j < m - 1; ++j) {
            const int32_t c = order[size_t(j)];
            // From the opposite chain c sees every stacked vertex, so the whole stack is fanned to
            // it. Only the previous vertex and c can still take part in later triangles.
            if (down[size_t(c)] != down[size_t(stack.back())]) {
                for (size_t k = 0; k + 1 < stack.size(); ++k) Emit(c, stack[k], stack[k + 1], out);
                stack = {order[size_t(j - 1)], c};
                continue;
            }
            int32_t d = stack.back();
            stack.pop_back();
            while (!stack.empty()) {
                const int32_t f = stack.back();
                const PlaneVertex &D = ring_[size_t(d)], &C = ring_[size_t(c)], &F = ring_[size_t(f)];
                // On the same chain, triangles are cut only while the corner at d is not reflex.
                // The two chains bend in opposite directions, so the argument order changes with
                // the chain.
                if ((down[size_t(c)] ? Turn(D, C, F) : Turn(D, F, C)) < 0) break;
                Emit(c, d, f, out);
                stack.pop_back();
                d = f;
            }
            stack.push_back(d);
            stack.push_back(c);
        }
        const int32_t last = order.back();
        // The bottom vertex closes everything left. For the face 1 2 3 4 of the example at Split,
        // the stack is 3 4 1, which gives the triangles 2 3 4 and 2 4 1.
        for (size_t k = 0; k + 1 < stack.size(); ++k) Emit(last, stack[k], stack[k + 1], out);
    }

    std::vector<PlaneVertex>& ring_;
    int32_t n_;
    std::vector<int32_t> status_;
    std::vector<int32_t> helper_;
    std::vector<std::array<int32_t, 2>> diagonals_;
};

// Tells whether a triangle has coinciding corners or a nearly flat angle at its first corner. The
// distance test comes first, so the divisions below never meet a zero length.
bool Degenerate(const LWLayer* layer, const LWPolygon& p, const Triangle& t) {
    const double* a = layer->points[p.points[t[0]]].position;
    const double* b = layer->points[p.points[t[1]]].position;
    const double* c = layer->points[p.points[t[2]]].position;
    if (SquaredDistance(a, b) < kEps * kEps || SquaredDistance(a, c) < kEps * kEps || SquaredDistance(b, c) < kEps * kEps)
        return true;
    double u[3], w[3];
    const double lu = sqrt(SquaredDistance(b, a)), lw = sqrt(SquaredDistance(c, a));
    for (int k = 0; k < 3; ++k) u[k] = (b[k] - a[k]) / lu, w[k] = (c[k] - a[k]) / lw;
    const double x[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    // The cross product of two unit vectors has the sine of their angle as its length, so this
    // rejects sines below about 0.000345.
    return x[0] * x[0] + x[1] * x[1] + x[2] * x[2] < kEps;
}

// One texture node's indices for all corners, taken before the polygon is rewritten. selected
// records whether the polygon's selected coordinates pointed at this node's array.
struct NodeCopy {
    uint16_t channel, textureLayer;
    std::vector<int32_t> values;
    bool selected;
};

// A discontinuous value and where it is held.
struct VMadOwned {
    int32_t map;
    int32_t point;
    LWVMadValue* node;
};

// The discontinuous values of the layer's polygons, by polygon, in map order: gathered in one pass over the
// maps, as looking them up for each split polygon walked every map.
class VMadIndex {
public:
    // Every polygon of the layer, or only the one given.
    VMadIndex(const LWLayer* layer, int32_t only = -1) {
        const int32_t polygons = layer->polygonCount;
        // Filled as a counting sort: the first pass counts into the slot after each polygon, the
        // sums turn counts into starts, and the second pass places the items. Counts 2, 0, 3 give
        // the starts 0, 2, 2, 5.
        m_start.assign(size_t(polygons) + 1, 0);
        const auto each = [&](auto visit) {
            for (int32_t m = 0; m < layer->vmadCount; ++m) {
                const LWVMad& map = layer->vmads[m];
                for (int32_t e = 0; e < map.count; ++e)
                    for (LWVMadValue* v = map.entries[e].values; v; v = v->next)
                        if (v->polygon >= 0 && v->polygon < polygons && (only < 0 || v->polygon == only))
                            visit(VMadOwned{m, map.entries[e].point, v});
            }
        };
        each([&](const VMadOwned& o) { ++m_start[size_t(o.node->polygon) + 1]; });
        for (size_t i = 1; i < m_start.size(); ++i) m_start[i] += m_start[i - 1];
        m_items.resize(size_t(m_start.back()));
        std::vector<int32_t> fill(m_start.begin(), m_start.end() - 1);
        each([&](const VMadOwned& o) { m_items[size_t(fill[size_t(o.node->polygon)]++)] = o; });
    }
    const VMadOwned* begin(int32_t polygon) const { return m_items.data() + Start(polygon); }
    const VMadOwned* end(int32_t polygon) const { return m_items.data() + Start(polygon + 1); }

private:
    int32_t Start(int32_t polygon) const {
        // A polygon added after the index was built gets the same start and end, hence an empty
        // range.
        return polygon >= 0 && size_t(polygon) < m_start.size() ? m_start[size_t(polygon)] : m_start.back();
    }
    std::vector<int32_t> m_start;
    std::vector<VMadOwned> m_items;
};

// Turns the polygon into the triangles: every one but the last a new polygon, the last in its place.
void Output(LWCtx* ctx, int32_t index, const std::vector<Triangle>& triangles, bool dropDegenerate,
            const VMadIndex* vmads) {
    if (triangles.empty()) return;
    LWLayer* layer = ctx->currentLayer;
    const LWPolygon& original = layer->polygons[index];
    const int32_t n = original.vertexCount;
    // Everything is copied before the first add, so the code below does not depend on the
    // reference or on arrays that the calls may replace.
    const std::vector<int32_t> points(original.points, original.points + n);
    std::vector<int32_t> normals, colours;
    if (original.normals) normals.assign(original.normals, original.normals + n);
    if (original.colours) colours.assign(original.colours, original.colours + n);
    std::vector<NodeCopy> nodes;
    for (LWTextureChannelValues* node = original.textureNodes; node; node = node->next)
        nodes.push_back({node->channel, node->textureLayer,
                         node->values ? std::vector<int32_t>(node->values, node->values + n) : std::vector<int32_t>(size_t(n), 0),
                         original.selectedTexCoords && original.selectedTexCoords == node->values});
    const char* surfaceName = original.surfaceName;
    auto pick = [](const std::vector<int32_t>& from, const Triangle& t) {
        return std::array<int32_t, 3>{from[size_t(t[0])], from[size_t(t[1])], from[size_t(t[2])]};
    };
    std::vector<int32_t> added;
    // The new polygons come first because Degenerate looks up corners through the original, which
    // must still hold all n points. The last triangle is not tested: it takes the original's slot
    // whatever its shape.
    for (size_t k = 0; k + 1 < triangles.size(); ++k) {
        const Triangle& t = triangles[k];
        if (dropDegenerate && Degenerate(layer, layer->polygons[index], t)) continue;
        std::array<int32_t, 3> corners = pick(points, t);
        const int32_t q = ctx->ops.PolygonAdd(ctx, 3, corners.data(), surfaceName);
        // A triangle whose polygon could not be added is skipped, and the others are still made.
        if (q < 0) continue;
        ctx->ops.PTagCopyPolygon(ctx, index, q);
        if (!normals.empty()) ctx->ops.PolygonSetNormalIndices(ctx, q, 3, pick(normals, t).data());
        if (!colours.empty()) ctx->ops.PolygonSetColourIndices(ctx, q, 3, pick(colours, t).data());
        int32_t* selected = nullptr;
        for (const NodeCopy& node : nodes) {
            LWTextureChannelValues* made = ctx->ops.PolygonSelectTextureNode(ctx, q, node.channel, node.textureLayer);
            if (!made || !made->values) continue;
            const std::array<int32_t, 3> values = pick(node.values, t);
            memcpy(made->values, values.data(), sizeof values);
            if (node.selected) selected = made->values;
        }
        // Points at the new polygon's own array, or is null when the original had none of its
        // nodes selected.
        layer->polygons[q].selectedTexCoords = selected;
        added.push_back(q);
    }
    const Triangle& t = triangles.back();
    ctx->ops.PolygonSetPoints(ctx, index, 3, pick(points, t).data());
    if (!normals.empty()) ctx->ops.PolygonSetNormalIndices(ctx, index, 3, pick(normals, t).data());
    if (!colours.empty()) ctx->ops.PolygonSetColourIndices(ctx, index, 3, pick(colours, t).data());
    LWTextureChannelValues* node = layer->polygons[index].textureNodes;
    // Walks the list in step with the copies, so it relies on the calls above leaving the nodes in
    // their order.
    for (size_t k = 0; node && k < nodes.size(); ++k, node = node->next)
        if (node->values) memcpy(node->values, pick(nodes[k].values, t).data(), 3 * sizeof(int32_t));

    // Discontinuous values follow their points into the new polygons.
    if (layer->vmadCount == 0) return;
    std::optional<VMadIndex> own;
    // A single-polygon call brings no index, so one limited to this polygon is gathered here.
    if (!vmads) vmads = &own.emplace(layer, index);
    const std::vector<VMadOwned> owned(vmads->begin(index), vmads->end(index));
    if (owned.empty()) return;
    std::unordered_map<int32_t, std::vector<int32_t>> trianglesOfPoint;
    for (int32_t q : added)
        for (int32_t c = 0; c < 3; ++c) {
            std::vector<int32_t>& list = trianglesOfPoint[layer->polygons[q].points[c]];
            // A triangle may use the same point twice, and this keeps it from being listed twice.
            if (list.empty() || list.back() != q) list.push_back(q);
        }
    const LWPolygon& now = layer->polygons[index];
    for (const VMadOwned& o : owned) {
        // If the last triangle still uses the point, the node stays with the original polygon and
        // each new polygon gets a copy.
        const bool kept = std::find(now.points, now.points + now.vertexCount, o.point) != now.points + now.vertexCount;
        bool moved = kept;
        const auto found = trianglesOfPoint.find(o.point);
        if (found == trianglesOfPoint.end()) continue;
        // Copied before the node is moved, as the remaining polygons are set from these numbers.
        std::vector<float> values(o.node->values, o.node->values + std::max(layer->vmads[o.map].dimension, 0));
        for (int32_t q : found->second) {
            // The first new polygon takes the node itself and later ones get copies: with
            // triangles 7 and 9, the node goes to 7 and a copy to 9.
            if (!moved) {
                LWVMadMoveValue(layer->vmads[o.map], o.point, o.node, q);
                moved = true;
                continue;
            }
            ctx->ops.VMadSet(ctx, o.map, o.point, q, values.data());
        }
    }
}

// Five corners give 0 1 2, 0 2 3 and 0 3 4; fewer than three give no triangles.
std::vector<Triangle> Fan(int32_t n) {
    std::vector<Triangle> fan;
    for (int32_t k = 1; k + 1 < n; ++k) fan.push_back({0, k, k + 1});
    return fan;
}

// Past this many corners a polygon is fanned: the slit and crossing tests cost the square of the corners.
constexpr int32_t kMostExactCorners = 1024;

// Flag 2 leaves convex, crossing and very large polygons whole; concave ones are cut regardless.
// Repeated corners are removed in every case, even when no triangle is made.
int32_t TriangulateOne(LWCtx* ctx, int32_t index, uint32_t flags, const VMadIndex* vmads) {
    LWLayer* layer = ctx->currentLayer;
    LWPolygon& p = layer->polygons[index];
    if (!LWPolygonPointsValid(layer, &p)) return LW_OK;
    RemoveDuplicateCorners(layer, p);
    const int32_t n = p.vertexCount;
    if (n <= 3) return LW_OK;
    if (n > kMostExactCorners) {
        if (!(flags & 2)) Output(ctx, index, Fan(n), false, vmads);
        return LW_OK;
    }

    double normal[3];
    ctx->ops.PolygonGetNormal(ctx, index, normal);
    const double g = sqrt(normal[0] * normal[0] + normal[2] * normal[2]);
    const double l = sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    std::vector<PlaneVertex> v(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const double* q = layer->points[p.points[i]].position;
        PlaneVertex& w = v[size_t(i)];
        w.corner = i;
        w.point = p.points[i];
        // Projects onto two axes perpendicular to the normal, chosen so that x, y and the normal
        // are right-handed. With the normal (0,0,1) this is simply x and y of the point.
        if (g >= kEps) {
            w.x = (normal[2] * q[0] - normal[0] * q[2]) / g;
            w.y = (g * g * q[1] - normal[1] * (normal[0] * q[0] + normal[2] * q[2])) / (g * l);
        } else {
            // The normal is vertical, so g would divide by almost nothing; its sign mirrors x to
            // keep the same handedness.
            w.x = -normal[1] * q[0];
            w.y = q[2];
        }
    }
    // An edge walked a second time (a slit to a hole) moves aside so that the two copies part.
    for (int32_t i = 3; i < n; ++i) {
        for (int32_t k = 0; k <= i - 2; ++k) {
            // Matches edge i-1 to i against an earlier edge between the same two points walked the
            // other way. Points are compared by index, not by position.
            if (v[size_t(i)].point != v[size_t(k)].point || v[size_t(i - 1)].point != v[size_t(k + 1)].point) continue;
            double dx = v[size_t(i)].x - v[size_t(i - 1)].x, dy = v[size_t(i)].y - v[size_t(i - 1)].y;
            const double length = sqrt(dx * dx + dy * dy);
            if (length > 0) {
                dx /= length, dy /= length;
                // Moves the edge to the left of its direction, which is the interior side of a
                // counter-clockwise ring. Only the projected copy changes, not the layer's points.
                for (int32_t j : {i - 1, i}) v[size_t(j)].x += kNudge * -dy, v[size_t(j)].y += kNudge * dx;
            }
            break;
        }
    }
    double area = 0;
    for (int32_t i = 1; i + 1 < n; ++i) area += Turn(v[size_t(i)], v[size_t(i + 1)], v[0]);
    std::vector<PlaneVertex> ring(static_cast<size_t>(n));
    // A clockwise ring is reversed with corner 0 still first: five corners become 0 4 3 2 1.
    for (int32_t j = 0; j < n; ++j) ring[size_t(j)] = v[size_t(area < 0 ? (n - j) % n : j)];

    bool crossing = false;
    for (int32_t i = 0; i < n && !crossing; ++i)
        for (int32_t j = i + 2; j < n && !crossing; ++j) {
            // The first and last edges share corner 0 and are neighbours, like the pairs the start
            // at i + 2 leaves out.
            if (i == 0 && j == n - 1) continue;
            crossing = SegmentsCross(ring[size_t(i)], ring[size_t((i + 1) % n)], ring[size_t(j)], ring[size_t((j + 1) % n)]);
        }
    bool convex = true;
    if (!crossing) {
        for (int32_t i = 0; i < n; ++i) {
            PlaneVertex& at = ring[size_t(i)];
            const PlaneVertex& next = ring[size_t((i + 1) % n)];
            const PlaneVertex& prev = ring[size_t((i + n - 1) % n)];
            // A collinear corner counts as convex, so it does not by itself force the
            // decomposition.
            const bool isConvex = Turn(at, next, prev) >= 0;
            convex = convex && isConvex;
            if (Above(at, next) && Above(at, prev))
                at.type = isConvex ? kStart : kSplit;
            else if (Above(next, at) && Above(prev, at))
                at.type = isConvex ? kEnd : kMerge;
            else
                at.type = kRegular;
        }
    }
    // The sweep needs an outline that does not cross itself, and a convex one needs no diagonals,
    // so both take the fan.
    if (crossing || convex) {
        if (!(flags & 2)) Output(ctx, index, Fan(n), false, vmads);
        return LW_OK;
    }
    Output(ctx, index, Monotone(ring).Run(), true, vmads);
    return LW_OK;
}

} // namespace

// Flag 1 also leaves quadrilaterals alone by raising the minimum to five corners, counted before
// repeated ones are removed. Unlike the whole-layer call, this one does not call
// LayerStorePolygonKind.
int32_t LWPolygonTriangulate(LWCtx* ctx, int32_t polygon, uint32_t flags) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || polygon < 0 || polygon >= layer->polygonCount) return LW_ERROR_PARAM;
    if (layer->polygons[polygon].vertexCount < ((flags & 1) ? 5 : 4)) return LW_OK;
    return TriangulateOne(ctx, polygon, flags, nullptr);
}

int32_t LWPolygonsTriangulate(LWCtx* ctx, uint32_t flags) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_OK;
    // Read before the loop, so polygons added past this count are not visited.
    const int32_t count = layer->polygonCount;
    std::optional<VMadIndex> vmads;
    // One index serves the whole loop because each polygon looks up only its own values, and
    // cutting another polygon moves only that polygon's.
    if (layer->vmadCount > 0) vmads.emplace(layer);
    for (int32_t i = 0; i < count; ++i) {
        if (layer->polygons[i].vertexCount < ((flags & 1) ? 5 : 4)) continue;
        if (const int32_t r = TriangulateOne(ctx, i, flags, vmads ? &*vmads : nullptr)) return r;
    }
    ctx->ops.LayerStorePolygonKind(ctx);
    return LW_OK;
}
