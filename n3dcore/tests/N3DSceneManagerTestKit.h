#pragma once
// Small scenes for the scene manager's tests: a layer with a root, a hips child and a box mesh bound to
// the root, and a recorder of the 3D core's change events.
#include <cstdint>
#include <vector>

#include <Imath/ImathVec.h>

#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DNotify.h"

namespace n3dmanagertest {

// Registered with the process-wide notifier while it lives.
struct EventLog : N3DCore::N3DNotifyHandler {
    EventLog() { N3DCore::GetNotify().AddHandler(this); }
    ~EventLog() override { N3DCore::GetNotify().RemoveHandler(this); }
    intptr_t OnNotify(int32_t code, N3DCore::N3DNode*) override {
        codes.push_back(code);
        return 1;
    }
    int Count(int32_t code) const {
        int n = 0;
        for (int32_t c : codes) n += c == code;
        return n;
    }
    std::vector<int32_t> codes;
};

inline N3DCore::N3DNode* MakeNode(const char* name, N3DCore::N3DNode* parent) {
    auto* node = new N3DCore::N3DNode;
    node->SetName(N3DCore::N3DString(name));
    node->isskeleton = true;
    if (parent) parent->AddChild(node);
    return node;
}

// A layer whose root carries a "hips_bb_" child and a box mesh from min to max bound to the root.
inline N3DCore::N3DObjectLayer* MakeBoxLayer(const Imath::V3f& min, const Imath::V3f& max) {
    auto* layer = new N3DCore::N3DObjectLayer;
    N3DCore::N3DNode* root = MakeNode("root", nullptr);
    MakeNode("hips_bb_", root);
    layer->root = root;
    auto* mesh = new N3DCore::N3DMesh;
    for (int i = 0; i < 8; ++i)
        mesh->positions.emplace_back(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z);
    mesh->indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1, 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    mesh->boundNode = root;
    layer->meshes.push_back(mesh);
    return layer;
}

// The box layer with every triangle of its mesh the root's, so that picks name the root.
inline N3DCore::N3DObjectLayer* MakePickableBoxLayer(const Imath::V3f& min, const Imath::V3f& max) {
    N3DCore::N3DObjectLayer* layer = MakeBoxLayer(min, max);
    N3DCore::N3DMesh* mesh = layer->meshes[0];
    for (int32_t t = 0; t < 12; ++t) mesh->trianglesByNode[layer->root].push_back(t);
    return layer;
}

} // namespace n3dmanagertest
