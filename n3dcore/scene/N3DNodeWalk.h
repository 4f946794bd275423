#pragma once
// Walks of a tree in pre-order, children in their list order, on a stack of their own: node trees come
// from files and may be as deep as they are long.
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "n3dcore/scene/N3DNode.h"

namespace N3DCore {

namespace walk {

template <class Child>
auto* PointerOf(const Child& child) {
    if constexpr (std::is_pointer_v<Child>)
        return child;
    else
        return child.get();
}

} // namespace walk

// Visits the top and each descendant, null children left out; childrenOf(node) lists a node's children
// (pointers or owning pointers). Each visit receives what its parent's visit answered (topValue for the
// top) and answers what its children receive, or nothing to end the walk. True when the walk went
// through to the end.
template <class Node, class Value, class ChildrenOf, class Visit>
bool VisitTreeCarrying(Node* top, Value topValue, ChildrenOf childrenOf, Visit visit) {
    if (!top) return true;
    std::vector<std::pair<Node*, Value>> pending;
    pending.emplace_back(top, std::move(topValue));
    while (!pending.empty()) {
        auto [node, value] = std::move(pending.back());
        pending.pop_back();
        const std::optional<Value> next = visit(*node, value);
        if (!next) return false;
        const auto& children = childrenOf(*node);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (*it) pending.emplace_back(walk::PointerOf(*it), *next);
    }
    return true;
}

// Visits the node and each descendant, null children left out. A visit may answer a bool: false ends the
// walk. True when the walk went through to the end.
template <class Visit>
bool VisitSubtree(N3DNode* top, Visit visit) {
    return VisitTreeCarrying(
        top, true, [](const N3DNode& node) -> const std::vector<N3DNode*>& { return node.GetChildren(); },
        [&visit](N3DNode& node, bool) -> std::optional<bool> {
            if constexpr (std::is_same_v<decltype(visit(node)), bool>) {
                if (!visit(node)) return std::nullopt;
            } else {
                visit(node);
            }
            return true;
        });
}

} // namespace N3DCore
