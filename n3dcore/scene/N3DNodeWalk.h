#pragma once
// Walks of a node's subtree in pre-order, children in their list order, on a stack of their own: node trees
// come from files and may be as deep as they are long.
#include <type_traits>
#include <vector>

#include "n3dcore/scene/N3DNode.h"

namespace N3DCore {

// Visits the node and each descendant, null children left out. A visit may answer a bool: false ends the
// walk. True when the walk went through to the end.
template <class Visit>
bool VisitSubtree(N3DNode* top, Visit visit) {
    if (!top) return true;
    std::vector<N3DNode*> pending{top};
    while (!pending.empty()) {
        N3DNode* node = pending.back();
        pending.pop_back();
        if constexpr (std::is_same_v<decltype(visit(*node)), bool>) {
            if (!visit(*node)) return false;
        } else {
            visit(*node);
        }
        const auto& children = node->GetChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (*it) pending.push_back(*it);
    }
    return true;
}

} // namespace N3DCore
