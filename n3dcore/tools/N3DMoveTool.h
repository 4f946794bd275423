#pragma once
// The editing tool that receives all pointer input: it hovers and grabs the manipulators, picks on a left
// click, turns the whole model on a modified left drag, places a dragged model part on the surface of the
// other visible meshes, and navigates the camera at a speed given in percent, with a truck along the view.
#include <cstdint>

#include "n3dcore/tools/N3DToolManager.h"

namespace N3DCore {

class N3DMesh;
class N3DNode;

class N3DMoveTool : public N3DToolCommon {
public:
    N3DMoveTool() = default;

    void OnMouseMove(int32_t x, int32_t y, int32_t first, int32_t second, int32_t third) override;
    void OnLeftButton(int32_t phase, int32_t x, int32_t y, int32_t first, int32_t second, int32_t third) override;
    void OnLeftDrag(int32_t x, int32_t y, int32_t first, int32_t second, int32_t third, float speed) override;
    void OnRightDrag(int32_t x, int32_t y, int32_t first, int32_t second, int32_t third, float speed) override;

    // Moves the node so that its meshes rest under the pointer on the other visible meshes (or the ground);
    // false, with nothing moved, when no place is found or it lies behind the camera.
    bool PlaceNodeUnderPoint(int32_t x, int32_t y, N3DNode* node);

    // 0 none, 1 tilt the model about the camera's right axis, 2 turn it about the vertical.
    int32_t dragMode = 0;

private:
    void TurnModel(int32_t x, int32_t y, int32_t dx, int32_t dy);
    void DragManipulatorsOrOrbit(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t first, int32_t second,
                                 int32_t third, float speed);
};

// True when triangles of the mesh belong to the node or to a node below it.
bool MeshUsesNodeSubtree(N3DMesh* mesh, N3DNode* node);

} // namespace N3DCore
