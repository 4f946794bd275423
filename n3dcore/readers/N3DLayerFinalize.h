#pragma once
// Finishing a freshly loaded object layer: the load's scale moves into the points and translations, the
// loaded pose becomes the initial one, every node inherits rotation and the bounds are recomputed.
#include <Imath/ImathVec.h>

namespace N3DCore {

class N3DNode;
class N3DObjectLayer;

// False for a null layer or one without a root node; true, unchanged, when no mesh is bound to a node.
bool FinalizeObjectLayer(N3DObjectLayer* layer, float sx, float sy, float sz);

// The factors and the tree's rotations baked in: translations scaled, every scale 1, the result the
// initial pose.
void BakeNodeTreeScale(N3DNode* root, const Imath::V3f& factors);
// Each over the node and its subtree, the node before its children.
void ScaleNodeTranslations(N3DNode* node);
void ResetNodeScales(N3DNode* node);
void ScaleNodeMeshPoints(N3DObjectLayer* layer, N3DNode* node, float sx, float sy, float sz);
void RestoreNodeInheritance(N3DNode* node);
// Scale factors of the initial local matrices from the root down to the node.
Imath::V3f GetNodeWorldScale(N3DNode* node);

} // namespace N3DCore
