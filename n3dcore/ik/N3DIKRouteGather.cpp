/*
 * Turns a dragged node and a selection into two lists for drawing: the nodes on the routes between
 * them and the nodes hanging off those routes. The routes are built first, thinned and merged, and
 * only then is the attached list grown and cut back. Both subtree passes share one stack-based
 * walk and keep a node set as their record, so a later call sees what earlier ones took. Some end
 * nodes leave the route list last, because the attached pass still needs them.
 */
#include <algorithm>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "n3dcore/ik/N3DIKRoute.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/tools/N3DSelector.h"

namespace N3DCore {

namespace {

void RemoveFirst(std::vector<N3DNode*>& list, const N3DNode* node) {
    const auto it = std::find(list.begin(), list.end(), node);
    if (it != list.end()) list.erase(it);
}

// Visits each descendant of the node with its parent, in pre-order and children in order, on a stack of
// its own (a tree may be as deep as it is long); a visit answering false leaves that node's subtree out.
template <class Visit>
void EachBelow(N3DNode* node, Visit visit) {
    std::vector<std::pair<N3DNode*, N3DNode*>> pending;
    const auto pushChildren = [&pending](N3DNode* parent) {
        const auto& children = parent->GetChildren();
        // Pushed in reverse, so that the first child ends up on top of the stack and is visited
        // first.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (*it) pending.emplace_back(*it, parent);
    };
    pushChildren(node);
    while (!pending.empty()) {
        // The pair is copied, not referenced: pop_back destroys the entry, and pushing children
        // may move the stack.
        const auto [child, parent] = pending.back();
        pending.pop_back();
        if (visit(child, parent)) pushChildren(child);
    }
}

} // namespace

void CollectAttachedNodes(std::vector<N3DNode*>& out, N3DNode* node, std::set<N3DNode*>& routeSet,
                          const std::set<N3DNode*>& parentSet) {
    if (!node) return;
    EachBelow(node, [&](N3DNode* c, N3DNode* parent) {
        // A node on a route or collected by an earlier call cuts off its whole subtree, so nothing
        // is collected twice.
        if (routeSet.count(c)) return false;
        // If P has a route child Q and another child S, P is in parentSet and S is passed over;
        // the walk still goes below S, and S's child T is collected because S is not in parentSet.
        if (!parentSet.count(parent)) {
            routeSet.insert(c);
            out.push_back(c);
        }
        return true;
    });
}

void RemoveAttachedBelow(std::vector<N3DNode*>& list, N3DNode* node, std::set<N3DNode*>& set) {
    if (!node) return;
    // The nodes to take out are gathered first and the list is compacted once, each taken out where it
    // first stands: erasing them one by one moved the list's tail once per node.
    const std::unordered_set<N3DNode*> listed(list.begin(), list.end());
    std::unordered_set<N3DNode*> doomed;
    EachBelow(node, [&](N3DNode* c, N3DNode*) {
        // Only an unbroken run of set members is followed; below a node outside the set everything
        // stays.
        if (!set.count(c)) return false;
        set.erase(c);
        if (!listed.count(c)) return false;
        doomed.insert(c);
        return true;
    });
    if (doomed.empty()) return;
    std::vector<N3DNode*> kept;
    kept.reserve(list.size());
    // erase succeeds once per node, so with a doomed the list a, b, a becomes b, a.
    for (N3DNode* n : list)
        if (!doomed.erase(n)) kept.push_back(n);
    list.swap(kept);
}

void GatherIKRoutes(std::vector<N3DNode*>* routeNodes, std::vector<N3DNode*>* attached, N3DNode* dragged,
                    const N3DSelect* selection) {
    if (routeNodes) routeNodes->clear();
    if (attached) attached->clear();
    if (!routeNodes && !attached) return;
    std::vector<N3DNode*> ownNodes;
    std::vector<N3DNode*>& nodes = routeNodes ? *routeNodes : ownNodes;
    N3DNode* root = dragged ? dragged->FindRoot(true) : nullptr;
    if (!root) return;

    std::vector<N3DNode*> anchors;
    const int32_t count = selection ? selection->GetCount() : 0;
    for (int32_t k = 0; k < count; ++k) {
        auto* node = static_cast<N3DNode*>(selection->GetAt(k));
        if (node && node->FindRoot(true) == root) anchors.push_back(node);
    }
    std::vector<N3DIKRoute> routes;
    if (anchors.empty()) {
        routes.emplace_back();
        BuildIKRouteNodes(root, dragged, nullptr, routes.back());
        nodes = routes.back();
    } else {
        for (N3DNode* anchor : anchors) {
            routes.emplace_back();
            BuildIKRouteNodes(root, dragged, anchor, routes.back());
        }
        // A route that only runs on past another one adds nothing of its own.
        for (size_t i = 0; i < routes.size(); ++i)
            for (size_t j = i + 1; j < routes.size(); ++j) {
                // An empty route matches the start of any other and would clear it.
                if (routes[i].empty() || routes[j].empty()) continue;
                // Of a, b and a, b, c the second is cleared. For equal routes the later one goes,
                // so one copy survives.
                const bool iShorter = routes[i].size() <= routes[j].size();
                const N3DIKRoute& shorter = iShorter ? routes[i] : routes[j];
                N3DIKRoute& longer = iShorter ? routes[j] : routes[i];
                if (std::equal(shorter.begin(), shorter.end(), longer.begin())) longer.clear();
            }
        for (const N3DIKRoute& r : routes)
            for (N3DNode* n : r)
                if (std::find(nodes.begin(), nodes.end(), n) == nodes.end()) nodes.push_back(n);
    }

    if (nodes.size() >= 2 && attached) {
        std::set<N3DNode*> routeSet(nodes.begin(), nodes.end()), parentSet;
        for (N3DNode* n : nodes)
            if (n->GetParent()) parentSet.insert(n->GetParent());
        for (N3DNode* n : std::vector<N3DNode*>(nodes)) CollectAttachedNodes(*attached, n, routeSet, parentSet);
        bool endsOnTheChain = false;
        for (const N3DIKRoute& r : routes) {
            if (r.empty()) continue;
            for (N3DNode* up = dragged; up && up != root && !endsOnTheChain; up = up->GetParent())
                endsOnTheChain = r.back() == up;
        }
        // When no route ends on the dragged node's own chain below the root, the root's other
        // branches count as attached too.
        if (!endsOnTheChain) CollectAttachedNodes(*attached, root, routeSet, parentSet);
        std::set<N3DNode*> set(attached->begin(), attached->end());
        // The last step goes down to the route's end, so what hangs below that end is taken out
        // again.
        for (const N3DIKRoute& r : routes)
            if (r.size() >= 2 && r.back()->GetParent() == r[r.size() - 2]) RemoveAttachedBelow(*attached, r.back(), set);
    }
    // The last step goes up: of d, c, b with b the parent of c, b leaves the list. Done after the
    // attached pass, which reads b from the same list.
    for (const N3DIKRoute& r : routes)
        if (r.size() >= 2 && r[r.size() - 2]->GetParent() == r.back()) RemoveFirst(nodes, r.back());
}

} // namespace N3DCore
