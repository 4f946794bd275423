/*
 * Finds paths through the node tree between an effector and its pins and works out where those
 * paths part. A route is a list of nodes with a parallel list of codes, 2 for the climb and 1 for
 * the descent. BuildPinRoutes makes one route per pin that counts, starting at the effector, and
 * the branch and reduction functions compare such routes by the length of their common beginning.
 * Since that comparison runs from the front, the routes passed to them should start at the same
 * node.
 */
#include "n3dcore/ik/N3DIKRoute.h"

#include <algorithm>
#include <cmath>

#include "n3dcore/scene/N3DNode.h"

namespace N3DCore {

namespace {

// `node`, its parent and so on up to and including `root`; empty when the walk leaves the tree first.
bool WalkUp(N3DNode* node, N3DNode* root, N3DIKRoute& out) {
    out.clear();
    for (N3DNode* n = node; n; n = n->GetParent()) {
        out.push_back(n);
        if (n == root) return true;
    }
    out.clear();
    return false;
}

bool Contains(const N3DIKRoute& route, const N3DNode* node) {
    return std::find(route.begin(), route.end(), node) != route.end();
}

} // namespace

bool IsFiniteIKPoint(const Imath::V3f& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

void BuildIKRoute(N3DNode* root, N3DNode* from, N3DNode* to, N3DIKRoute& nodes, N3DIKRouteCodes& codes) {
    // Appends to both lists without clearing them; RebuildIKRoute is the variant that starts
    // empty. If no path exists, nothing is appended.
    if (!from) return;
    N3DIKRoute up;
    if (!to) {
        if (!WalkUp(from, root, up)) return;
        // Without a target the route climbs to just below the root, so starting at the root itself
        // gives nothing.
        up.pop_back();
        nodes.insert(nodes.end(), up.begin(), up.end());
        codes.insert(codes.end(), up.size(), 2);
        return;
    }
    for (N3DNode* n = from; n; n = n->GetParent()) {
        // Stops before `to` is compared, so a target equal to the root is handled by the general
        // case below, which includes the root in the route.
        if (n == root) break;
        up.push_back(n);
        if (n == to) {
            nodes.insert(nodes.end(), up.begin(), up.end());
            codes.insert(codes.end(), up.size(), 2);
            return;
        }
    }
    N3DIKRoute down;
    if (!WalkUp(from, root, up) || !WalkUp(to, root, down)) return;
    std::reverse(up.begin(), up.end());
    std::reverse(down.begin(), down.end());
    const size_t k = CommonRunLength(up, down);
    // Both lists now begin at the root, so k is at least 1 and index k - 1 is the lowest common
    // ancestor, visited once as the end of the climb. With A under the root and B and C under A,
    // going from B to C has k = 2 and gives B, A, C with codes 2, 2, 1.
    for (size_t i = up.size(); i-- > k - 1;) {
        nodes.push_back(up[i]);
        codes.push_back(2);
    }
    for (size_t i = k; i < down.size(); ++i) {
        nodes.push_back(down[i]);
        codes.push_back(1);
    }
}

void RebuildIKRoute(N3DNode* root, N3DNode* from, N3DNode* to, N3DIKRoute& nodes, N3DIKRouteCodes& codes) {
    nodes.clear();
    codes.clear();
    BuildIKRoute(root, from, to, nodes, codes);
}

void BuildIKRouteNodes(N3DNode* root, N3DNode* from, N3DNode* to, N3DIKRoute& nodes) {
    N3DIKRouteCodes codes;
    BuildIKRoute(root, from, to, nodes, codes);
}

bool IsIKRouteShorter(N3DNode* a, N3DNode* b, N3DNode* root) {
    N3DIKRoute ra, rb;
    // A node outside the root's tree leaves an empty list and so counts as shorter than one inside
    // it.
    WalkUp(a, root, ra);
    WalkUp(b, root, rb);
    return ra.size() < rb.size();
}

bool AreOnOneIKLine(N3DNode* a, N3DNode* b, N3DNode* root) {
    N3DIKRoute r;
    if (WalkUp(a, root, r) && Contains(r, b)) return true;
    return WalkUp(b, root, r) && Contains(r, a);
}

bool IsOnIKRoute(N3DNode* node, N3DNode* a, N3DNode* b, N3DNode* root) {
    N3DIKRoute r;
    BuildIKRouteNodes(root, a, b, r);
    return Contains(r, node);
}

void BuildPinRoutes(const std::vector<N3DNode*>& pins, N3DNode* root, N3DNode* effector,
                    std::vector<N3DIKRoute>& routes) {
    routes.clear();
    for (size_t i = 0; i < pins.size(); ++i) {
        N3DIKRoute route;
        BuildIKRouteNodes(root, effector, pins[i], route);
        // A route that runs through another pin is dropped, since the nearer pin already holds the
        // chain: with pins P1 and P2 on the path E, P1, P2 only the route to P1 stays. Routes can
        // thus be fewer than pins, and their indices need not match. An unreachable pin leaves an
        // empty route in the list.
        bool shadowed = false;
        for (size_t j = 0; j < pins.size() && !shadowed; ++j) {
            // A pin given twice keeps its first route.
            if (j == i || (pins[j] == pins[i] && j > i)) continue;
            shadowed = Contains(route, pins[j]);
        }
        if (!shadowed) routes.push_back(std::move(route));
    }
}

void FindRouteSplit(const N3DIKRouteCodes& codes, int32_t& split, int32_t& kind) {
    split = -1;
    if (codes.empty()) {
        kind = 3;
        return;
    }
    // Kind 1 is a pure climb, kind 2 a change of direction and kind 3 the rest. Codes 2, 2, 1 give
    // kind 2 and split 1, the last index before the change.
    kind = codes[0] == 2 ? 1 : 3;
    for (size_t i = 1; i < codes.size(); ++i) {
        if (codes[i] == codes[0]) continue;
        kind = 2;
        split = int32_t(i) - 1;
        return;
    }
}

void FindRouteSplitForPin(N3DNode* root, const N3DIKRoute& nodes, const N3DIKRouteCodes& codes, int32_t& split,
                          int32_t& kind) {
    split = -1;
    size_t length = std::min(nodes.size(), codes.size());
    if (length > 0 && nodes[length - 1] == root) --length;
    bool atRoot = false;
    for (size_t i = 1; i < length; ++i) {
        if (nodes[i] != root) continue;
        split = int32_t(i);
        atRoot = true;
        break;
    }
    // Without the root inside the route, the branching node nearest the pin end is taken. Both
    // ends are left out, and stopping at 1 keeps the unsigned index from wrapping.
    if (!atRoot) {
        for (size_t i = length >= 2 ? length - 2 : 0; i >= 1 && i + 1 < length; --i) {
            if (nodes[i]->GetChildren().size() >= 2) {
                split = int32_t(i);
                break;
            }
        }
    }
    int32_t turn;
    FindRouteSplit(N3DIKRouteCodes(codes.begin(), codes.begin() + std::ptrdiff_t(length)), turn, kind);
    // A change of direction outranks both choices above.
    if (turn != -1) split = turn;
}

N3DNode* FindIKBranchNode(int32_t n, const std::vector<N3DIKRoute>& routes, N3DNode* effector) {
    if (routes.empty() || routes[0].empty()) return effector;
    const int32_t count = std::min<int32_t>(n, int32_t(routes.size()));
    size_t smallest = SIZE_MAX;
    for (int32_t i = 1; i < count; ++i) {
        const size_t l = CommonRunLength(routes[size_t(i)], routes[0]);
        if (l == 0 || routes[0][l - 1] == effector) return routes[0][0];
        smallest = std::min(smallest, l);
    }
    if (smallest == SIZE_MAX || smallest < 2) return routes[0][0];
    // Index smallest - 1 is the last node all compared routes share; the result lies one step
    // nearer the effector. Routes E, A, B, P1 and E, A, B, P2 share 3 nodes and give A.
    return routes[0][smallest - 2];
}

std::vector<N3DNode*> FindPinBranchNodes(int32_t n, const std::vector<N3DIKRoute>& routes, N3DNode* effector) {
    std::vector<N3DNode*> result(size_t(std::max(n, 0)), nullptr);
    if (n <= 2) return result;
    const size_t count = std::min(size_t(n), routes.size());
    std::vector<N3DNode*> partings;
    for (size_t i = 0; i < count; ++i) {
        for (size_t j = 0; j < count; ++j) {
            if (i == j) continue;
            const size_t l = CommonRunLength(routes[i], routes[j]);
            if (l == 0) continue;
            N3DNode* c = routes[i][l - 1];
            if (std::find(partings.begin(), partings.end(), c) == partings.end()) partings.push_back(c);
        }
    }
    for (size_t j = 0; j < count; ++j) {
        const N3DIKRoute& route = routes[j];
        N3DNode* remembered = nullptr;
        // Walks from the node before the pin back towards the effector and stops at the first node
        // where two routes part. If the effector comes first, the branching node closest to it is
        // used, because `remembered` is overwritten on the way. A route of fewer than two nodes
        // leaves its result null.
        for (size_t k = route.size() >= 2 ? route.size() - 1 : 0; k-- > 0;) {
            N3DNode* node = route[k];
            if (node->GetChildren().size() >= 2) remembered = node;
            if (node == effector) {
                result[j] = remembered ? remembered : effector;
                break;
            }
            if (std::find(partings.begin(), partings.end(), node) != partings.end()) {
                result[j] = node;
                break;
            }
        }
    }
    return result;
}

std::vector<bool> MarkNestedPins(int32_t n, N3DNode* root, const std::vector<N3DNode*>& pins) {
    const size_t count = std::min(size_t(std::max(n, 0)), pins.size());
    std::vector<bool> flags(size_t(std::max(n, 0)), false);
    for (size_t i = 0; i < count; ++i) {
        for (size_t j = 0; j < count; ++j) {
            if (i == j || !AreOnOneIKLine(pins[i], pins[j], root)) continue;
            // The pin nearer the root is marked. Two equal pins mark the later one, and only the
            // first nested pair found is treated.
            flags[i] = IsIKRouteShorter(pins[i], pins[j], root);
            flags[j] = !flags[i];
            return flags;
        }
    }
    return flags;
}

void ReducePins(const std::vector<N3DIKRoute>& routes, N3DNode* branchNode, std::vector<N3DNode*>& pins) {
    pins.clear();
    if (routes.size() == 2 || routes.empty() || routes[0].empty()) {
        pins.push_back(branchNode);
        return;
    }
    N3DNode* effector = routes[0][0];
    std::vector<N3DNode*> joints;
    std::vector<size_t> paired;
    for (size_t i = 0; i < routes.size(); ++i) {
        for (size_t j = i + 1; j < routes.size(); ++j) {
            // Two routes that stay together past the effector can be replaced by one pin on their
            // shared part, at the node before the last shared one, if that node has a single
            // child. With routes E, A, B, P1 and E, A, B, P2 and E, Q, P3 and branch node E, the
            // first two yield A, and the pins become P3, A.
            const size_t l = CommonRunLength(routes[i], routes[j]);
            if (l < 2) continue;
            N3DNode* c = routes[i][l - 1];
            N3DNode* joint = routes[i][l - 2];
            if (c == branchNode || joint == effector) continue;
            if (branchNode != effector && joint == branchNode) continue;
            if (joint->GetChildren().size() != 1) continue;
            if (std::find(joints.begin(), joints.end(), joint) == joints.end()) joints.push_back(joint);
            for (size_t k : {i, j})
                if (std::find(paired.begin(), paired.end(), k) == paired.end()) paired.push_back(k);
        }
    }
    if (joints.empty()) {
        pins.push_back(branchNode);
        return;
    }
    // Routes that took part in no replacement keep their own end as pin; these come before the
    // joints in the result.
    for (size_t i = 0; i < routes.size(); ++i)
        if (std::find(paired.begin(), paired.end(), i) == paired.end() && !routes[i].empty())
            pins.push_back(routes[i].back());
    pins.insert(pins.end(), joints.begin(), joints.end());
}

size_t CommonRunLength(const N3DIKRoute& a, const N3DIKRoute& b) {
    size_t k = 0;
    while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
    return k;
}

void SavePoseRotations(const std::vector<N3DIKRoute>& routes, N3DIKPoseRotations& saved) {
    // Has to run before the nodes are turned, since it reads their current rotation. Routes
    // overlap near the effector, and emplace on a map leaves a rotation that is already saved as
    // it is.
    for (const N3DIKRoute& route : routes)
        for (N3DNode* node : route) saved.emplace(node, node->rotquat);
}

} // namespace N3DCore
