/*
 * Groups the polygons of the current layer into fans, triangle strips, line strips and point
 * lists. LWMeshesBuild first drops the old meshes and prepares the edges, an edge hint in each
 * polygon's user field and the polygon links of the points; the builder relies on all three. The
 * builder grows a node sequence from polygon to polygon and stores it, which marks its polygons as
 * meshed so that later passes leave them out. Afterwards the scratch fields are cleared, each mesh
 * gets a sort key, and sorting is optional.
 */
#include "lightwave/LWMesh.h"

#include <cmath>
#include <cstdlib>
#include <deque>
#include <vector>

#include "lightwave/LWInternal.h"
#include "lightwave/LWMaterial.h"

namespace {

constexpr double kEps = 1.1920928955078125e-07;  // 2^-23
// Outcome of testing a neighbour: kJoin reuses the two nodes of the shared edge, kSeam repeats
// them with the neighbour's own corners, and kRefuse ends growth in that direction.
enum { kRefuse = 0, kSeam = 1, kJoin = 2 };
enum { kStrip = 0, kFan = 1, kLine = 2, kPoints = 3 };

// The corner is an index within the polygon, so one point can appear in several nodes with
// different normals, colours or texture coordinates.
struct Node {
    int32_t corner, point, polygon;
};

using Nodes = std::deque<Node>;

// Holds the state of one build. Growing a sequence only stamps polygons with the current stampId_;
// the meshed mark comes later, so a trial can be dropped without undoing anything.
class Builder {
public:
    Builder(LWCtx* ctx, const LWMeshSettings& s) : ctx_(ctx), layer_(ctx->currentLayer), s_(s) {
        stamp_.assign(size_t(layer_->polygonCount), 0);
    }

    int32_t Run() {
        // Fans go first because strips would otherwise take the polygons round a point before a
        // fan could claim them.
        if ((s_.flags & 1) && Fans() != LW_OK) return LW_ERROR_MEMORY;
        for (int32_t p = 0; p < layer_->polygonCount; ++p) {
            if (!Usable(p) || Corners(p) <= 2) continue;
            Nodes best = Strip(p, 0);
            if (s_.options & 1) {
                // With an even corner count, opposite starts give the same zigzag reversed: a quad
                // yields 0,1,3,2 from corner 0 and 2,3,1,0 from corner 2. As strips grow at both
                // ends, half the starts are enough. An odd count has no such pairs, so all corners
                // are tried. On equal length the earlier start wins.
                const int32_t k = Corners(p) % 2 == 0 ? Corners(p) / 2 : Corners(p);
                for (int32_t start = 1; start < k; ++start) {
                    Nodes other = Strip(p, start);
                    if (other.size() > best.size()) best = std::move(other);
                }
            }
            stripNodes_ += int32_t(best.size());
            if (Store(best, kStrip, Surface(p)) != LW_OK) return LW_ERROR_MEMORY;
        }
        if (Lines() != LW_OK || PointLists() != LW_OK) return LW_ERROR_MEMORY;
        return LW_OK;
    }

    int32_t stripNodes() const { return stripNodes_; }

private:
    const LWPolygon& P(int32_t p) const { return layer_->polygons[p]; }
    int32_t Corners(int32_t p) const { return P(p).vertexCount; }
    int32_t Surface(int32_t p) const { return P(p).surface; }
    bool Usable(int32_t p) const {
        // The range test comes first so that a negative neighbour index, as JoinTest may receive,
        // is never used as a subscript.
        return p >= 0 && p < layer_->polygonCount && !P(p).meshed && LWPolygonPointsValid(layer_, &P(p));
    }
    int32_t CornerOf(int32_t p, int32_t point) const {
        for (int32_t k = 0; k < Corners(p); ++k)
            if (P(p).points[k] == point) return k;
        return -1;
    }
    int32_t After(int32_t p, int32_t corner) const { return (corner + 1) % Corners(p); }
    int32_t Before(int32_t p, int32_t corner) const { return (corner + Corners(p) - 1) % Corners(p); }

    // The edge joining a and b found by walking round polygon p from an edge; -1 when none.
    int32_t FetchEdge(int32_t p, int32_t start, int32_t a, int32_t b) const {
        if (start < 0 || start >= layer_->edgeCount) return -1;
        int32_t e = start;
        for (int32_t step = 0; step < Corners(p); ++step) {
            const LWEdge& E = layer_->edges[e];
            if ((E.p0 == a && E.p1 == b) || (E.p0 == b && E.p1 == a)) return e;
            // An edge serves two polygons and has a separate ring link for each side, so the side
            // that belongs to p decides which link to follow. An edge on neither side ends the
            // search.
            const int32_t next = E.rightPolygon == p ? E.rightNext : (E.leftPolygon == p ? E.leftNext : -1);
            if (next < 0 || next == start) return -1;
            e = next;
        }
        // Reached when the ring has not come back to its start within as many steps as p has
        // corners, which means that the links do not match the polygon.
        ctx_->ops.LogPrintf(ctx_, "??? FETCH_EDGE INFINITE LOOP NPNT[%d] POL[%d] ENO[%d]\n", Corners(p), p, start);
        return -1;
    }

    int32_t StartEdge(int32_t p, int32_t corner) const {
        const int32_t hint = int32_t(P(p).user), a = P(p).points[corner], b = P(p).points[After(p, corner)];
        const int32_t e = FetchEdge(p, hint, a, b);
        if (e < 0) ctx_->ops.LogPrintf(ctx_, "??? FETCH_START_EDGE POL[%d] ENO[%d] P0[%d] P1[%d]\n", p, hint, a, b);
        return e;
    }

    int32_t Across(int32_t edge, int32_t p) const {
        if (edge < 0) return -1;
        const LWEdge& E = layer_->edges[edge];
        return E.rightPolygon == p ? E.leftPolygon : E.rightPolygon;
    }

    // Whether the corner attributes of two polygons differ at a shared point.
    bool Differ(int32_t p, int32_t q, int32_t point) const {
        const LWPolygon &a = P(p), &b = P(q);
        const int32_t ca = CornerOf(p, point), cb = CornerOf(q, point);
        // Equal indices need no lookup, while different indices may still lead to equal values and
        // are compared by component. An attribute that one of the polygons lacks does not count as
        // a difference.
        if (a.normals && b.normals && a.normals[ca] != b.normals[cb]) {
            const LWNormal* x = ctx_->ops.NormalGet(ctx_, a.normals[ca]);
            const LWNormal* y = ctx_->ops.NormalGet(ctx_, b.normals[cb]);
            if (!x || !y) return true;
            for (int k = 0; k < 3; ++k)
                if (fabs(x->vector[k] - y->vector[k]) >= kEps) return true;
        }
        if (a.colours && b.colours && a.colours[ca] != b.colours[cb]) {
            const LWColour* x = ctx_->ops.ColourGet(ctx_, a.colours[ca]);
            const LWColour* y = ctx_->ops.ColourGet(ctx_, b.colours[cb]);
            if (!x || !y) return true;
            if (fabs(x->r - y->r) >= kEps || fabs(x->g - y->g) >= kEps || fabs(x->b - y->b) >= kEps || fabs(x->a - y->a) >= kEps)
                return true;
        }
        const LWTextureChannelValues *na = a.textureNodes, *nb = b.textureNodes;
        // Texture channels are paired by their position in the two lists, and channels beyond the
        // shorter list are ignored.
        for (; na && nb; na = na->next, nb = nb->next) {
            if (!na->values || !nb->values || na->values[ca] == nb->values[cb]) continue;
            const LWTexCoord* x = ctx_->ops.UVGet(ctx_, na->values[ca]);
            const LWTexCoord* y = ctx_->ops.UVGet(ctx_, nb->values[cb]);
            if (!x || !y) return true;
            if (fabs(x->u - y->u) >= kEps || fabs(x->v - y->v) >= kEps) return true;
        }
        return false;
    }

    // prepended: nodes the backward extension has added so far, -1 when growing the tail. The length limit
    // counts the nodes a seam repeats and the node that keeps the winding after an odd extension.
    int32_t JoinTest(int32_t from, int32_t r, int32_t edge, int32_t startPolygon, size_t nodeCount, bool fan,
                     int64_t prepended = -1) const {
        // The stamp test stops a sequence from taking a polygon twice. The surface must match
        // because a stored mesh carries a single surface number.
        if (r < 0 || r == startPolygon || !Usable(r) || Corners(r) <= 2 || Surface(r) != Surface(from) || stamp_[size_t(r)] == stampId_)
            return kRefuse;
        const LWEdge& E = layer_->edges[edge];
        // Both ends have to be corners of both polygons, since Differ and Add use the corners
        // found for them without checking again.
        for (int32_t end : {E.p0, E.p1})
            if (CornerOf(from, end) < 0 || CornerOf(r, end) < 0) return kRefuse;
        int32_t mode = kJoin;
        // A fan cannot hold repeated nodes, so differing attributes end it; a strip may go on with
        // a seam when flag 4 is set.
        if (Differ(from, r, E.p0) || Differ(from, r, E.p1)) mode = (s_.flags & 4) && !fan ? kSeam : kRefuse;
        if (mode == kRefuse || s_.maxLength <= 0) return mode;
        // Two corners of the neighbour lie on the shared edge already. A quad therefore adds 2
        // nodes when joined and 4 across a seam.
        const int64_t added = Corners(r) - 2 + (mode == kSeam ? 2 : 0);
        int64_t total = int64_t(nodeCount) + added;
        // With a limit of 4, a strip of 3 nodes can take a triangle at its tail, giving 4, but not
        // at its head: the odd extension would need a further node, giving 5.
        if (prepended >= 0 && (prepended + added) % 2 == 1) ++total;
        return total > s_.maxLength ? kRefuse : mode;
    }

    void Put(Nodes& nodes, bool head, int32_t p, int32_t corner) const {
        const Node n{corner, P(p).points[corner], p};
        if (head)
            nodes.push_front(n);
        else
            nodes.push_back(n);
    }

    // Adds polygon q at the tail (or mirrored at the head); answers the edge of q between the last two nodes.
    int32_t Add(Nodes& nodes, bool head, int32_t q, int32_t mode, int32_t startCorner) {
        stamp_[size_t(q)] = stampId_;
        const int32_t k = Corners(q);
        int32_t fc, bc, remaining;
        bool forward;
        if (nodes.empty()) {
            Put(nodes, head, q, startCorner);
            fc = bc = startCorner;
            remaining = k - 1;
            forward = true;
        } else {
            // c0 is the outermost node and b0 the one next to it; together they span the shared
            // edge. At least two nodes must exist by now.
            const Node c0 = head ? nodes[0] : nodes[nodes.size() - 1];
            const Node b0 = head ? nodes[1] : nodes[nodes.size() - 2];
            int32_t cc = CornerOf(q, c0.point), bb = CornerOf(q, b0.point);
            const bool swapped = P(q).points[After(q, cc)] == b0.point;
            if (mode == kSeam) {
                // The points then run b, c, b, c. The triangles in between have no area, and
                // adding an even number of nodes leaves the winding of what follows unchanged.
                Put(nodes, head, q, bb);
                Put(nodes, head, q, cc);
            }
            // From here fc moves forward and bc backward round q, starting from the shared edge
            // and moving away from it. The first new node is always the neighbour of b0, the older
            // node. For a quad with c0 at corner 0 and b0 at corner 1, corners 2 and 3 are added,
            // giving the strip 1,0,2,3.
            if (swapped) std::swap(cc, bb);
            fc = cc, bc = bb;
            remaining = k - 2;
            forward = swapped;
        }
        for (int32_t added = 0; added < remaining; ++added, forward = !forward) {
            if (forward) {
                fc = After(q, fc);
                Put(nodes, head, q, fc);
            } else {
                bc = Before(q, bc);
                Put(nodes, head, q, bc);
            }
        }
        const Node& last = head ? nodes[0] : nodes[nodes.size() - 1];
        const Node& before = head ? nodes[1] : nodes[nodes.size() - 2];
        // The two walks meet on the far side of q, so the last two nodes are neighbouring corners
        // and their edge is where growth goes on. A result of -1 stops the growth.
        return FetchEdge(q, int32_t(P(q).user), last.point, before.point);
    }

    // Grows a strip from p at the tail as far as possible, then at the head across the start edge,
    // which joins the first two nodes. The fresh stamp makes each trial independent of earlier
    // ones. Polygons taken by the tail stay stamped, so the head cannot take them again.
    Nodes Strip(int32_t p, int32_t startCorner) {
        ++stampId_;
        Nodes nodes;
        const int32_t startEdge = StartEdge(p, startCorner);
        int32_t edge = Add(nodes, false, p, kJoin, startCorner);
        int32_t current = p, startPolygon = p;
        while (edge >= 0) {
            const int32_t r = Across(edge, current);
            const int32_t mode = JoinTest(current, r, edge, startPolygon, nodes.size(), false);
            if (mode == kRefuse) break;
            edge = Add(nodes, false, r, mode, 0);
            current = r;
            // The band has come round to its own first edge, so there is nothing left to add at
            // the head.
            if (edge == startEdge) return nodes;
        }
        if (startEdge < 0 || nodes.size() < 2) return nodes;
        const size_t before = nodes.size();
        edge = startEdge;
        current = p;
        while (edge >= 0) {
            const int32_t r = Across(edge, current);
            const int32_t mode = JoinTest(current, r, edge, startPolygon, nodes.size(), false, int64_t(nodes.size() - before));
            if (mode == kRefuse) break;
            startPolygon = r;
            edge = Add(nodes, true, r, mode, 0);
            current = r;
        }
        // An odd number of nodes in front would flip the winding of the strip that was already
        // there. Repeating the point of the second node at the front restores it at the cost of
        // one empty triangle: one triangle put before 5 nodes gives 6, then 7. The corner is
        // looked up again because the new node belongs to the front polygon.
        if ((nodes.size() - before) % 2 == 1) {
            const int32_t corner = CornerOf(nodes[0].polygon, nodes[1].point);
            nodes.push_front(Node{corner, nodes[1].point, nodes[0].polygon});
        }
        return nodes;
    }

    int32_t Store(const Nodes& nodes, int32_t type, int32_t surface) {
        if (nodes.empty()) return LW_OK;
        // Room for the mesh is made before any node is allocated, so the final append cannot fail.
        // On a failed node the partial list is freed, and neither the mesh array's count nor the
        // meshed marks have changed.
        if (!LWReserveOne(layer_->meshes, layer_->meshCount, layer_->meshCapacity, LW_MAP_STEP)) {
            ctx_->error = LW_ERROR_MEMORY;
            return LW_ERROR_MEMORY;
        }
        LWMesh mesh{0, surface, type, 0, nullptr};
        LWMeshNode* tail = nullptr;
        for (const Node& n : nodes) {
            auto* node = static_cast<LWMeshNode*>(calloc(1, sizeof(LWMeshNode)));
            if (!node) {
                for (LWMeshNode* m = mesh.first; m;) {
                    LWMeshNode* next = m->next;
                    free(m);
                    m = next;
                }
                ctx_->error = LW_ERROR_MEMORY;
                return LW_ERROR_MEMORY;
            }
            *node = LWMeshNode{n.corner, n.point, n.polygon, nullptr, tail};
            (tail ? tail->next : mesh.first) = node;
            tail = node;
            ++mesh.nodeCount;
        }
        layer_->meshes[layer_->meshCount++] = mesh;
        for (const Node& n : nodes) layer_->polygons[n.polygon].meshed = 1;
        return LW_OK;
    }

    // Tries every polygon round a point as the start of a fan, since a fan grows in one direction
    // and its length depends on where it begins. Once a fan is stored, its polygons fail Usable
    // and are passed over as further starts.
    int32_t Fans() {
        for (int32_t point = 0; point < layer_->pointCount; ++point) {
            const auto* links = reinterpret_cast<const LWElementLinks*>(layer_->points[point].user);
            if (!links || links->count < s_.fanMinimum) continue;
            for (int32_t i = 0; i < links->count; ++i) {
                const int32_t p = links->polygons[i];
                if (!Usable(p) || Corners(p) <= 2) continue;
                ++stampId_;
                stamp_[size_t(p)] = stampId_;
                Nodes nodes;
                const int32_t at = links->corners[i];
                // The ring of the first polygon is turned so that the centre becomes node 0.
                for (int32_t k = 0; k < Corners(p); ++k) Put(nodes, false, p, (at + k) % Corners(p));
                int32_t current = p;
                for (;;) {
                    const int32_t edge = FetchEdge(current, int32_t(P(current).user), point, nodes.back().point);
                    if (edge < 0) break;
                    const int32_t r = Across(edge, current);
                    if (JoinTest(current, r, edge, p, nodes.size(), true) != kJoin) break;
                    stamp_[size_t(r)] = stampId_;
                    const int32_t centre = CornerOf(r, point);
                    // Adds the corners of r after the shared edge up to the centre, which is
                    // already node 0. A triangle contributes one node, a quad two.
                    for (int32_t c = After(r, CornerOf(r, nodes.back().point)); c != centre; c = After(r, c)) Put(nodes, false, r, c);
                    current = r;
                }
                // A fan of n nodes draws n - 2 triangles: a quad and a triangle give 5 nodes and 3
                // triangles. A fan below the minimum is dropped, and its polygons remain free for
                // other fans or for strips.
                if (int32_t(nodes.size()) - 2 >= s_.fanMinimum && Store(nodes, kFan, Surface(p)) != LW_OK) return LW_ERROR_MEMORY;
            }
        }
        return LW_OK;
    }

    // A two-point polygon at point that may continue a line strip, -1 when none.
    int32_t NextLine(int32_t point, int32_t surface, size_t nodeCount) const {
        if (s_.maxLength > 0 && int64_t(s_.maxLength) < int64_t(nodeCount) + 1) return -1;
        const auto* links = reinterpret_cast<const LWElementLinks*>(layer_->points[point].user);
        for (int32_t i = 0; links && i < links->count; ++i) {
            const int32_t q = links->polygons[i];
            if (Usable(q) && Corners(q) == 2 && Surface(q) == surface && stamp_[size_t(q)] != stampId_) return q;
        }
        return -1;
    }

    int32_t Lines() {
        for (int32_t p = 0; p < layer_->polygonCount; ++p) {
            if (!Usable(p) || Corners(p) != 2) continue;
            ++stampId_;
            stamp_[size_t(p)] = stampId_;
            Nodes nodes;
            Put(nodes, false, p, 0);
            Put(nodes, false, p, 1);
            const int32_t start = nodes.front().point;
            bool loop = false;
            // Lines are chained by shared points and not by edges. Segments 1-2, 2-3 and 3-1 give
            // 1,2,3,1; returning to the start point closes the loop, and neither end grows any
            // further.
            for (int32_t q; !loop && (q = NextLine(nodes.back().point, Surface(p), nodes.size())) >= 0;) {
                stamp_[size_t(q)] = stampId_;
                const int32_t far = P(q).points[0] == nodes.back().point ? 1 : 0;
                Put(nodes, false, q, far);
                if (nodes.back().point == start) {
                    ctx_->ops.LogPrintf(ctx_, "LOOP LINE MESH\n");
                    loop = true;
                }
            }
            for (int32_t q; !loop && (q = NextLine(nodes.front().point, Surface(p), nodes.size())) >= 0;) {
                stamp_[size_t(q)] = stampId_;
                Put(nodes, true, q, P(q).points[0] == nodes.front().point ? 1 : 0);
            }
            if (Store(nodes, kLine, Surface(p)) != LW_OK) return LW_ERROR_MEMORY;
        }
        return LW_OK;
    }

    // Collects one-point polygons of the same surface from the whole layer, as they need no common
    // point or edge. With a limit of 4, ten of them become lists of 4, 4 and 2. An empty remainder
    // stores no mesh.
    int32_t PointLists() {
        for (int32_t p = 0; p < layer_->polygonCount; ++p) {
            if (!Usable(p) || Corners(p) != 1) continue;
            Nodes nodes;
            for (int32_t q = p; q < layer_->polygonCount; ++q) {
                if (!Usable(q) || Corners(q) != 1 || Surface(q) != Surface(p)) continue;
                Put(nodes, false, q, 0);
                // Marked at once, so that a later list does not take it again.
                layer_->polygons[q].meshed = 1;
                if (s_.maxLength > 0 && int32_t(nodes.size()) >= s_.maxLength) {
                    if (Store(nodes, kPoints, Surface(p)) != LW_OK) return LW_ERROR_MEMORY;
                    nodes.clear();
                }
            }
            if (Store(nodes, kPoints, Surface(p)) != LW_OK) return LW_ERROR_MEMORY;
        }
        return LW_OK;
    }

    LWCtx* ctx_;
    LWLayer* layer_;
    const LWMeshSettings& s_;
    std::vector<int32_t> stamp_;  // the build that last took each polygon
    // Raised before each use, so the initial zeros in stamp_ match no build.
    int32_t stampId_ = 0;
    int32_t stripNodes_ = 0;
};

int CompareKeys(const void* a, const void* b) {
    const uint32_t x = static_cast<const LWMesh*>(a)->key, y = static_cast<const LWMesh*>(b)->key;
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

int32_t LWMeshCount(LWCtx* ctx) { return ctx->currentLayer ? ctx->currentLayer->meshCount : 0; }

// The pointer leads into the layer's mesh array, so it must not be kept across a rebuild, a free
// or a sort.
LWMesh* LWMeshGet(LWCtx* ctx, int32_t index) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || index < 0 || index >= layer->meshCount) return nullptr;
    return &layer->meshes[index];
}

LWMeshNode* LWMeshNodeGet(LWCtx* ctx, int32_t mesh, int32_t n) {
    LWMesh* m = ctx->ops.MeshGet(ctx, mesh);
    if (!m || n < 0) return nullptr;
    LWMeshNode* node = m->first;
    while (node && n-- > 0) node = node->next;
    return node;
}

int32_t LWMeshesBuild(LWCtx* ctx, const LWMeshSettings* settings) {
    static const LWMeshSettings kDefaults = {0, 1, 0, 0};
    const LWMeshSettings& s = settings ? *settings : kDefaults;
    ctx->ops.MeshesFree(ctx);
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_OK;
    if (layer->edgeCount == 0) ctx->ops.EdgesBuild(ctx);
    for (int32_t i = 0; i < layer->polygonCount; ++i) layer->polygons[i].meshed = 0, layer->polygons[i].user = 0;
    // The first edge found for a polygon becomes its hint. Zero also means unset, so a polygon on
    // edge 0 may receive a later edge instead; that does no harm, because FetchEdge can start from
    // any edge of the ring.
    for (int32_t e = 0; e < layer->edgeCount; ++e)
        for (int32_t p : {layer->edges[e].rightPolygon, layer->edges[e].leftPolygon})
            if (p >= 0 && p < layer->polygonCount && layer->polygons[p].user == 0) layer->polygons[p].user = uintptr_t(e);
    ctx->ops.PointUserFree(ctx);
    if (layer->pointCount > 0 && layer->polygonCount > 0) ctx->ops.PointLinksBuild(ctx);
    Builder builder(ctx, s);
    const int32_t result = builder.Run();
    // The user fields held edge numbers for the builder alone. They and the point links are
    // released before the result is looked at, so a failed build clears them too.
    for (int32_t i = 0; i < layer->polygonCount; ++i) layer->polygons[i].meshed = 0, layer->polygons[i].user = 0;
    ctx->ops.PointLinksFree(ctx);
    if (result != LW_OK) return result;
    for (int32_t i = 0; i < layer->meshCount; ++i) {
        LWMesh& m = layer->meshes[i];
        const LWMaterial* material = ctx->ops.SurfaceMaterial(ctx, m.surface);
        const double t = material ? double(material->transparency) : 0.0;
        const double rounded = trunc(t * 255 + 0.5);
        // Reducing modulo 256 first keeps a huge transparency within the range of the integer
        // conversion; an infinite or NaN value counts as 0.
        const uint32_t alpha = std::isfinite(rounded) ? uint32_t(int64_t(fmod(rounded, 256.0)) & 0xFF) : 0;
        // Transparency is the top byte, then 16 bits of surface, then the type, so ascending order
        // puts opaque meshes first and groups them by surface. Transparency 0.5 rounds to 128, so
        // a fan on surface 3 gets 0x80000301.
        m.key = (alpha << 24) | ((uint32_t(m.surface) << 8) & 0xFFFF00) | (uint32_t(m.type) & 0xFF);
    }
    if (s.flags & 2) ctx->ops.MeshesSort(ctx);
    int32_t corners = 0;
    for (int32_t i = 0; i < layer->polygonCount; ++i) corners += layer->polygons[i].vertexCount;
    ctx->ops.LogPrintf(ctx, "RESULT %d/%d/%d\n", layer->pointCount, builder.stripNodes(), corners);
    return LW_OK;
}

int32_t LWMeshesFree(LWCtx* ctx) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_OK;
    for (int32_t i = 0; i < layer->meshCount; ++i) {
        // The node lists hang off the array entries, so they have to go before the array does.
        LWMeshNode* node = layer->meshes[i].first;
        while (node) {
            LWMeshNode* next = node->next;
            free(node);
            node = next;
        }
    }
    LWFreeElements(layer->meshes, layer->meshCount, layer->meshCapacity);
    return LW_OK;
}

int32_t LWMeshesSort(LWCtx* ctx) {
    LWLayer* layer = ctx->currentLayer;
    // qsort is not stable, so meshes with equal keys may end up in any order among themselves.
    if (layer && layer->meshCount > 1) qsort(layer->meshes, size_t(layer->meshCount), sizeof(LWMesh), CompareKeys);
    return LW_OK;
}
