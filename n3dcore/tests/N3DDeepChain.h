#pragma once
// A chain of plain nodes hung under a node, deeper than any thread's stack holds calls for, one per level.
#include "n3dcore/scene/N3DNode.h"

namespace n3ddeepchain {

constexpr int kDepth = 200000;

// The chain's last node; the chain belongs to the top's tree.
inline N3DCore::N3DNode* HangChain(N3DCore::N3DNode* top, int depth = kDepth) {
    N3DCore::N3DNode* end = top;
    for (int i = 0; i < depth; ++i) {
        auto* link = new N3DCore::N3DNode;
        end->AddChild(link);
        end = link;
    }
    return end;
}

} // namespace n3ddeepchain
