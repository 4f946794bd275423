// The drawer's operations over and beside the shaded meshes: selection highlights, skeletons, shadows,
// bounding boxes, vertex-node colours, polygon outlines and the faces of one node.
#include <algorithm>

#include "n3dcore/draw/N3DGLState.h"
#include "n3dcore/draw/N3DMeshDrawContext.h"
#include "n3dcore/draw/N3DPrimitives.h"
#include "n3dcore/draw/N3DSceneDrawer.h"
#include "n3dcore/ik/N3DIKIkManager.h"
#include "n3dcore/mesh/N3DLayerBinding.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3DBonePerspective.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DNodeWalk.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/tools/N3DSelector.h"

namespace N3DCore {

using Imath::M44f;

namespace {

// Colours for DrawNodeTree and DrawLayerSkeleton. Yellow marks nodes in selectionD and wins over
// orange, which marks those in selectionB. Pink is for the joint boxes of selectionC, and the last
// one replaces boneColour while a bound skeleton is drawn.
const N3DRGBA kYellow{1.0f, 1.0f, 0.0f, 1.0f};
const N3DRGBA kOrange{1.0f, 0.5f, 0.0f, 1.0f};
const N3DRGBA kPink{0.933f, 0.074f, 0.611f, 0.5f};
const N3DRGBA kBoundSkeleton{0.5f, 0.75f, 0.0f, 1.0f};

// A null selection contains nothing, so the skeleton and shadow paths can pass nullptr for the
// selections they do not use.
bool In(N3DSelect* selection, const void* item) { return selection && selection->Contains(item); }

// A default Imath box has min above max and so counts as empty. The test is negated as a whole so
// that a NaN bound is empty too. A flat box with min equal to max on an axis is not empty and is
// still drawn.
bool IsEmptyBox(const Imath::Box3f& box) {
    return !(box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z);
}

// Multiplies onto the current matrix, so callers open an N3DModelViewScope first or the transforms
// of successive meshes would pile up. Imath keeps the translation in the last row, which in memory
// is the column-major layout OpenGL reads, so no transpose is needed.
void MultiplyMeshMatrix(N3DMesh* mesh) {
    const M44f world = mesh->GetWorldMatrix();
    gl::glMultMatrixf(&world[0][0]);
}

// Mode 1 hides back faces, 2 hides front faces, and other values show both sides. The caller's
// attribute scope must save both GL_ENABLE_BIT and GL_POLYGON_BIT, because the switch and the
// chosen face are both changed here.
void CullByMode(int32_t cullMode) {
    if (cullMode == 1 || cullMode == 2) {
        gl::glEnable(GL_CULL_FACE);
        gl::glCullFace(cullMode == 1 ? GL_BACK : GL_FRONT);
    } else {
        gl::glDisable(GL_CULL_FACE);
    }
}

// Each pixel is blended once, whatever overlaps.
void StencilOnce() {
    // The clear wipes marks left by earlier passes, so one call covers everything drawn until the
    // next call.
    gl::glClearStencil(0);
    gl::glClear(GL_STENCIL_BUFFER_BIT);
    gl::glEnable(GL_STENCIL_TEST);
    gl::glStencilFunc(GL_EQUAL, 0, ~0u);
    // The count goes up only when the fragment also passes the depth test: the first visible one
    // turns 0 into 1 and later ones fail the GL_EQUAL 0 test. A hidden fragment leaves the pixel
    // free for a nearer one.
    gl::glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
}

} // namespace

// Appends to out without clearing it or removing duplicates. The items are cast unchecked, so the
// selection must hold nodes. Nodes that own no triangles in this mesh add nothing.
void CollectSelectedNodeFaces(N3DMesh* mesh, N3DSelect* selection, std::vector<int32_t>& out) {
    if (!mesh || !selection) return;
    for (int32_t i = 0; i < selection->GetCount(); ++i) {
        auto* node = static_cast<N3DNode*>(selection->GetAt(i));
        if (!node) continue;
        // In a mesh without a bound node the faces are looked up under the parent, matching
        // DrawNodeBone, where a node's bone starts at its parent. A root has no parent and stands
        // for itself. Two selected children of one parent add the parent's list twice.
        if (!mesh->boundNode && node->GetParent()) node = node->GetParent();
        auto found = mesh->trianglesByNode.find(node);
        if (found != mesh->trianglesByNode.end()) out.insert(out.end(), found->second.begin(), found->second.end());
    }
}

void RebuildIkFromSelection(N3DSelect* selection, N3DIKContext* owner) {
    if (N3DIKIkRootManager* manager = N3DIKIkRootManager::GetInstance(owner))
        manager->BuildFromSelection(selection, owner);
}

// Highlights the triangles of the selected nodes in one flat colour, as filled faces or as edges.
// The collected list is local and the context keeps only a pointer to it, so it has to outlive the
// draw call at the end.
void N3DSceneDrawer::DrawSelectedFaces(N3DMesh* mesh, N3DSelect* selection, const N3DRGBA& color, bool stipple,
                                       bool xorMode, bool edges, bool projected) {
    std::vector<int32_t> faces;
    CollectSelectedNodeFaces(mesh, selection, faces);
    // This return is required, not just a shortcut: the context takes an empty subset to mean the
    // whole mesh, so a selection without faces here would highlight everything.
    if (faces.empty()) return;
    N3DMeshDrawContext context;
    context.Init(mesh, true, false, false);
    context.faceSubset = &faces;
    context.projected = projected;
    N3DModelViewScope matrix;
    N3DAttribScope attributes(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_STENCIL_BUFFER_BIT |
                              GL_COLOR_BUFFER_BIT);
    // Projected meshes are drawn straight under the current matrix; the others need their own
    // world matrix first.
    if (!projected) MultiplyMeshMatrix(mesh);
    CullByMode(cullMode);
    gl::glDisable(GL_LIGHTING);
    gl::glEnable(GL_DEPTH_TEST);
    ApplyAlphaAndBlend();
    // Both cases go wrong when a pixel is painted twice: a translucent colour would build up, and
    // a second XOR with the same colour would undo the first. Overlapping faces and duplicate list
    // entries both cause such repeats.
    if (color[3] < 1.0f || xorMode) StencilOnce();
    // Comes after ApplyAlphaAndBlend so that this blend function is the one in force for
    // translucent colours.
    if (color[3] < 1.0f) {
        gl::glEnable(GL_BLEND);
        gl::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    if (stipple) {
        gl::glEnable(GL_POLYGON_STIPPLE);
        gl::glPolygonStipple(HalfTonePattern());
    }
    if (xorMode) {
        // While the colour logic operation is enabled OpenGL does not blend, so in XOR mode the
        // colour's alpha no longer mixes the result, though it still decides the setup above.
        gl::glEnable(GL_COLOR_LOGIC_OP);
        gl::glLogicOp(GL_XOR);
    }
    gl::glColor4fv(color.data());
    edges ? context.DrawFacingEdges() : context.DrawPlain();
}

// Paints the whole mesh when the selection holds the mesh itself, unlike DrawSelectedFaces, which
// looks for nodes. The mesh's visible flag is not consulted.
void N3DSceneDrawer::DrawSelectedMesh(N3DMesh* mesh, N3DSelect* selection, const N3DRGBA& color, bool stipple,
                                      bool projected) {
    if (!mesh || !selection) return;
    for (int32_t i = 0; i < selection->GetCount(); ++i) {
        if (selection->GetAt(i) != mesh) continue;
        N3DMeshDrawContext context;
        context.Init(mesh, true, false, false);
        context.projected = projected;
        N3DModelViewScope matrix;
        N3DAttribScope attributes(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_CURRENT_BIT |
                                  GL_STENCIL_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
        if (!projected) MultiplyMeshMatrix(mesh);
        CullByMode(cullMode);
        gl::glDisable(GL_LIGHTING);
        gl::glEnable(GL_DEPTH_TEST);
        ApplyAlphaAndBlend();
        if (color[3] < 1.0f) {
            // Run for each pass, so the marks of one highlighted mesh do not mask the next.
            StencilOnce();
            gl::glEnable(GL_BLEND);
            gl::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        if (stipple) {
            gl::glEnable(GL_POLYGON_STIPPLE);
            gl::glPolygonStipple(HalfTonePattern());
        }
        gl::glColor4fv(color.data());
        context.DrawPlain();
    }
}

// Runs up to two passes per mesh: the fill with the caller's stipple and XOR choice, then plain
// edges on top. An alpha of exactly 0 switches a pass off, so a fill alpha of 0.5 with an edge
// alpha of 0 draws the fill alone.
void N3DSceneDrawer::DrawSelectionOverlay(N3DScene* scene, N3DSelect* selection, bool stipple, bool xorMode,
                                          const N3DRGBA& fillColor, const N3DRGBA& edgeColor) {
    if (!scene || !showMeshes) return;
    for (N3DObjectLayer* layer : scene->GetLayers()) {
        if (!layer || !layer->IsVisible()) continue;
        // The highlight lies exactly on the surface already drawn, so equal depths have to pass;
        // with GL_LESS it would be rejected.
        gl::glDepthFunc(GL_LEQUAL);
        const bool projected = layer->IsBonePerspectiveActive();
        for (int32_t m = 0, count = layer->GetMeshCount(); m < count; ++m) {
            // Neither the mesh nor the selection is checked here, because DrawSelectedFaces
            // collects no faces when either is null and returns.
            N3DMesh* mesh = layer->GetMesh(m);
            if (fillColor[3] != 0.0f) DrawSelectedFaces(mesh, selection, fillColor, stipple, xorMode, false, projected);
            if (edgeColor[3] != 0.0f) DrawSelectedFaces(mesh, selection, edgeColor, false, false, true, projected);
        }
    }
}

// Draws the bone that ends at each visited node, coloured by selection. Callers that want another
// plain colour set boneColour for the length of the call and put it back.
void N3DSceneDrawer::DrawNodeTree(N3DNode* node, N3DSelect* selectionB, N3DSelect* selectionC, N3DSelect* selectionD,
                                  N3DCamera* /*camera*/, N3DBonePerspective* perspective, bool showAll, bool recurse,
                                  int32_t boneGroup) {
    if (!node) return;
    auto drawOne = [&](N3DNode& n) {
        N3DAttribScope attributes(GL_LINE_BIT | GL_CURRENT_BIT);
        const bool inD = In(selectionD, &n), inB = In(selectionB, &n);
        const N3DRGBA& color = inD ? kYellow : inB ? kOrange : boneColour;
        gl::glColor4fv(color.data());
        N3DNode* parent = n.GetParent();
        // A bone needs a parent that is part of the skeleton, so a root gets none. Without
        // showAll, skeleton nodes are left out unless isbbone is set.
        if ((showAll || n.isbbone || !n.isskeleton) && parent && parent->isskeleton && n.isdraw) {
            // The joint box depends on selectionC and boneJointBoxes only; it appears even when
            // showSkeletons is off or boneGroup filters out the bone. The node's colour is set
            // again afterwards so the bone does not turn pink.
            if (In(selectionC, &n)) {
                gl::glColor4fv(kPink.data());
                if (boneJointBoxes) DrawNodeJointBox(&n);
                gl::glColor4fv(color.data());
            }
            // Group 0 draws all bones, 1 only the unselected and 2 only the selected. Membership
            // in selectionC does not count: a node found only there is drawn for group 1 and
            // skipped for group 2.
            const bool selected = inD || inB;
            if (showSkeletons &&
                (boneGroup == 0 || (boneGroup == 1 && !selected) || (boneGroup == 2 && selected))) {
                // The record is looked up by the parent because the bone starts there. Without a
                // perspective it stays null.
                const N3DBonePerspectiveRecord* record = perspective ? perspective->FindRecord(parent) : nullptr;
                DrawNodeBone(&n, false, record);
            }
        }
    };
    if (recurse) {
        VisitSubtree(node, drawOne);
    } else {
        drawOne(*node);
    }
}

void N3DSceneDrawer::DrawNodeBone(N3DNode* node, bool solid, const N3DBonePerspectiveRecord* record) {
    N3DNode* parent = node ? node->GetParent() : nullptr;
    if (!parent) return;
    // Box mode shows the parent's bounds under the parent's world matrix and ignores the record,
    // the size factor and the maximum width. Siblings therefore all draw the same box.
    if (boxBones) {
        const M44f matrix = parent->GetWorldMatrix();
        DrawBoxWithMatrix(parent->bounds, &matrix, nullptr, solid);
        return;
    }
    // The bone runs from the parent's world position to the node's and is oriented by the parent's
    // rotation.
    const Imath::V3f start = parent->GetWorldPosition();
    const Imath::V3f end = node->GetWorldPosition();
    const Imath::M33f orientation = parent->GetWorldRotation();
    DrawBone(start, end, orientation, nullptr, solid, boneSizeFactor, boneMaxWidth, record);
}

void N3DSceneDrawer::DrawNodeBoneDefault(N3DNode* node, bool solid) { DrawNodeBone(node, solid, nullptr); }

void N3DSceneDrawer::DrawNodeJointBox(N3DNode* node) {
    N3DNode* parent = node ? node->GetParent() : nullptr;
    if (!parent) return;
    const Imath::V3f start = parent->GetWorldPosition();
    const Imath::V3f end = node->GetWorldPosition();
    const Imath::M33f orientation = parent->GetWorldRotation();
    DrawJointBox(start, end, &orientation, nullptr, boneSizeFactor, boneMaxWidth);
}

// Draws the bound skeleton through DrawNodeTree by lending it a colour and a size factor of 0.1.
// Both members must be restored, since later bones read them. Bones still appear only if
// showSkeletons is on.
void N3DSceneDrawer::DrawLayerSkeleton(N3DObjectLayer* layer, N3DCamera* camera) {
    if (!layer || !layer->binding) return;
    const N3DRGBA savedColour = boneColour;
    const float savedFactor = boneSizeFactor;
    boneColour = kBoundSkeleton;
    boneSizeFactor = 0.1f;
    N3DBonePerspective* perspective = layer->IsBonePerspectiveActive() ? layer->GetBoundLayerPerspective() : nullptr;
    DrawNodeTree(layer->binding->GetBoundRoot(), nullptr, nullptr, nullptr, camera, perspective, true, true, 0);
    boneColour = savedColour;
    boneSizeFactor = savedFactor;
}

void N3DSceneDrawer::DrawShadows(N3DScene* scene, N3DCamera* camera, bool /*flag*/, bool boxShadows) {
    if (!scene) return;
    // Blended at half alpha, this turns a white ground of 1.0 into 0.5 * 0.5 + 1.0 * 0.5 = 0.75.
    const N3DRGBA shadow{0.5f, 0.5f, 0.5f, 0.5f};
    for (N3DObjectLayer* layer : scene->GetLayers()) {
        if (!layer || !layer->IsVisible() || !layer->CastsShadow()) continue;
        boxShadows ? DrawLayerBoxShadow(layer, camera, shadow) : DrawLayerShadow(layer, camera, shadow);
    }
}

// Casts the shadow straight down. It shows either the meshes or the skeleton, depending on
// showMeshes. The layer must not be null; DrawShadows has already filtered it.
void N3DSceneDrawer::DrawLayerShadow(N3DObjectLayer* layer, N3DCamera* camera, const N3DRGBA& color) {
    N3DModelViewScope matrix;
    N3DAttribScope attributes(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_STENCIL_BUFFER_BIT | GL_COLOR_BUFFER_BIT |
                              GL_DEPTH_BUFFER_BIT);
    // Flattens onto the plane y = 0: a world point (3, 5, 2) lands on (3, 0, 2). It must precede
    // the mesh matrices, which are multiplied in later and so act on the vertices first. The
    // current matrix must be the camera's view for y to mean world height.
    gl::glScalef(1.0f, 0.0f, 1.0f);
    gl::glEnable(GL_DEPTH_TEST);
    gl::glDepthFunc(GL_LEQUAL);
    ApplyAlphaAndBlend();
    if (showMeshes) {
        // Called once per layer, not per mesh, so overlapping meshes of a layer darken the ground
        // once. Another layer clears the stencil again, so where two shadows overlap white goes
        // from 0.75 to 0.625.
        StencilOnce();
        gl::glDepthMask(GL_FALSE);
        gl::glEnable(GL_BLEND);
        gl::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (int32_t m = 0, count = layer->GetMeshCount(); m < count; ++m) DrawMeshFlat(layer->GetMesh(m), color);
        gl::glDepthMask(GL_TRUE);
        return;
    }
    gl::glEnable(GL_BLEND);
    gl::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // DrawNodeTree takes its plain colour from this member, so the shadow colour is lent to it and
    // removed again. showSkeletons still decides whether bones are drawn.
    const N3DRGBA saved = boneColour;
    boneColour = color;
    DrawNodeTree(layer->root, nullptr, nullptr, nullptr, camera, nullptr, true, true, 0);
    boneColour = saved;
}

// A cheaper outline of the shadow: the bones, plus the bounding box of each mesh bound to a node,
// all flattened to y = 0. As in DrawLayerShadow, the layer must not be null.
void N3DSceneDrawer::DrawLayerBoxShadow(N3DObjectLayer* layer, N3DCamera* camera, const N3DRGBA& color) {
    N3DModelViewScope matrix;
    N3DAttribScope attributes(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_STENCIL_BUFFER_BIT | GL_COLOR_BUFFER_BIT |
                              GL_DEPTH_BUFFER_BIT);
    gl::glScalef(1.0f, 0.0f, 1.0f);
    gl::glEnable(GL_DEPTH_TEST);
    gl::glDepthFunc(GL_LEQUAL);
    gl::glEnable(GL_BLEND);
    gl::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Bones and boxes share this one stencil pass, so a box over a bone does not darken the ground
    // a second time.
    StencilOnce();
    gl::glDepthMask(GL_FALSE);
    const bool savedSkeletons = showSkeletons;
    const N3DRGBA savedColour = boneColour;
    // Forced on because DrawNodeTree would otherwise skip the bones whenever the user hides
    // skeletons; the user's setting returns right after.
    showSkeletons = true;
    boneColour = color;
    DrawNodeTree(layer->root, nullptr, nullptr, nullptr, camera, nullptr, true, true, 0);
    showSkeletons = savedSkeletons;
    boneColour = savedColour;
    for (int32_t m = 0, count = layer->GetMeshCount(); m < count; ++m) {
        N3DMesh* mesh = layer->GetMesh(m);
        if (!mesh || !mesh->boundNode) continue;
        const Imath::Box3f box = mesh->GetBounds();
        if (IsEmptyBox(box)) continue;
        // Scoped to one turn of the loop: the mesh matrix is undone each time while the flattening
        // beneath it stays.
        N3DModelViewScope meshMatrix;
        MultiplyMeshMatrix(mesh);
        DrawBox(box.min, box.max, wireframe, 1.0f, color[0], color[1], color[2], color[3]);
    }
    gl::glDepthMask(GL_TRUE);
}

// Draws one mesh unlit in a single colour, adding its matrix to the current one; that is how the
// flattening of DrawLayerShadow reaches it. It leaves the stencil test and depth mask alone, so
// the caller's settings for them apply. Null and hidden meshes are skipped.
void N3DSceneDrawer::DrawMeshFlat(N3DMesh* mesh, const N3DRGBA& color) {
    if (!mesh || !mesh->visible) return;
    N3DMeshDrawContext context;
    context.Init(mesh, true, false, false);
    N3DModelViewScope matrix;
    N3DAttribScope attributes(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT | GL_COLOR_BUFFER_BIT);
    MultiplyMeshMatrix(mesh);
    CullByMode(cullMode);
    gl::glDisable(GL_LIGHTING);
    gl::glEnable(GL_DEPTH_TEST);
    ApplyAlphaAndBlend();
    gl::glColor4fv(color.data());
    context.DrawPlain();
}

void N3DSceneDrawer::DrawWithBoundingBoxes(N3DScene* scene, N3DSelect* selectionA, N3DSelect* selectionB,
                                           N3DSelect* selectionC, N3DSelect* selectionD, N3DSelector* selector,
                                           N3DCamera* camera, bool refresh) {
    // Draw reads these two members, so they are overridden to get skeletons without meshes, and
    // the boxes below take the meshes' place. Both are restored at the end, also when the scene is
    // null.
    const bool savedSkeletons = showSkeletons, savedMeshes = showMeshes;
    showSkeletons = true;
    showMeshes = false;
    Draw(scene, selectionA, selectionB, selectionC, selectionD, selector, camera, refresh);
    if (scene) {
        N3DAttribScope attributes(GL_ENABLE_BIT | GL_LINE_BIT);
        for (N3DObjectLayer* layer : scene->GetLayers()) {
            if (!layer || !layer->IsVisible()) continue;
            for (int32_t m = 0, count = layer->GetMeshCount(); m < count; ++m) {
                N3DMesh* mesh = layer->GetMesh(m);
                if (!mesh || !mesh->boundNode) continue;
                const Imath::Box3f box = mesh->GetBounds();
                if (IsEmptyBox(box)) continue;
                N3DModelViewScope matrix;
                MultiplyMeshMatrix(mesh);
                if (solidBoxes) {
                    gl::glEnable(GL_LINE_SMOOTH);
                    DrawBox(box.min, box.max, true, 3.0f, 1, 0, 0, 0.8f);
                } else {
                    // The pattern is read from its lowest bit, three on and one off, and each bit
                    // lasts 3 pixels: dashes of 9 pixels with gaps of 3.
                    gl::glLineStipple(3, 0x7777);
                    gl::glEnable(GL_LINE_STIPPLE);
                    DrawBox(box.min, box.max, true, 1.0f, 0.5f, 0.5f, 1.0f, 0.1f);
                }
            }
        }
        gl::glDisable(GL_LINE_STIPPLE);
    }
    showSkeletons = savedSkeletons;
    showMeshes = savedMeshes;
}

void N3DSceneDrawer::DrawLayerBox(N3DScene* scene, N3DCamera* /*camera*/, bool withChildren) {
    if (!scene || !scene->GetCurrentLayer() || !scene->GetCurrentLayer()->root) return;
    N3DNode* root = scene->GetCurrentLayer()->root;
    // The default box is empty, so without children the next line always falls back to the root's
    // own bounds. The same fallback covers a subtree with empty bounds; if the root's are empty
    // too, nothing is drawn.
    Imath::Box3f box = withChildren ? root->GetSubtreeWorldBounds() : Imath::Box3f();
    if (IsEmptyBox(box)) box = root->bounds;
    if (IsEmptyBox(box)) return;
    N3DAttribScope attributes(GL_ENABLE_BIT | GL_LINE_BIT);
    gl::glLineStipple(3, 0xAAAA);
    gl::glEnable(GL_LINE_STIPPLE);
    DrawBox(box.min, box.max, true, 1.0f, 0, 0, 1, 0.1f);
    gl::glDisable(GL_LINE_STIPPLE);
}

// Colours each mesh from the caller's table, which is passed on with its count unchecked. Lighting
// and blending are off so that they do not alter the colours.
void N3DSceneDrawer::DrawVertexNodeColors(N3DScene* scene, N3DCamera* /*camera*/, bool refresh, const float* table,
                                          int32_t count) {
    if (!scene || !showMeshes) return;
    N3DAttribScope attributes(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT);
    gl::glDisable(GL_BLEND);
    gl::glEnable(GL_DEPTH_TEST);
    gl::glDisable(GL_LIGHTING);
    // Blends the vertex colours across each triangle. The shade model is saved by GL_LIGHTING_BIT,
    // which is why the scope includes it.
    gl::glShadeModel(GL_SMOOTH);
    for (N3DObjectLayer* layer : scene->GetLayers()) {
        if (!layer || !layer->IsVisible()) continue;
        // Done before any context of this layer is set up, so that its meshes are not drawn from
        // stale cached data.
        if (refresh) layer->ClearDeformCaches();
        for (int32_t m = 0, n = layer->GetMeshCount(); m < n; ++m) {
            N3DMesh* mesh = layer->GetMesh(m);
            if (!mesh || !mesh->visible) continue;
            N3DMeshDrawContext context;
            context.Init(mesh, true, false, false);
            N3DModelViewScope matrix;
            MultiplyMeshMatrix(mesh);
            context.DrawNodeColors(table, count);
        }
    }
}

void N3DSceneDrawer::DrawVertexNodePoints(N3DScene* scene, N3DCamera* /*camera*/, bool refresh, const float* table,
                                          int32_t count) {
    if (!scene || !showMeshes) return;
    N3DAttribScope attributes(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT | GL_POINT_BIT);
    gl::glEnable(GL_POINT_SMOOTH);
    gl::glDisable(GL_BLEND);
    // Without the depth test, points behind a surface show through it, unlike the colours of
    // DrawVertexNodeColors.
    gl::glDisable(GL_DEPTH_TEST);
    gl::glDisable(GL_LIGHTING);
    for (N3DObjectLayer* layer : scene->GetLayers()) {
        if (!layer || !layer->IsVisible()) continue;
        if (refresh) layer->ClearDeformCaches();
        for (int32_t m = 0, n = layer->GetMeshCount(); m < n; ++m) {
            N3DMesh* mesh = layer->GetMesh(m);
            if (!mesh || !mesh->visible) continue;
            N3DMeshDrawContext context;
            context.Init(mesh, true, false, false);
            N3DModelViewScope matrix;
            MultiplyMeshMatrix(mesh);
            context.DrawNodePoints(2.0f, table, count);
        }
    }
}

// Draws each polygon as a closed loop of separate line segments, on top of the scene because the
// depth test is off. The inner block ends the attribute scope before the matrices are popped,
// undoing the setup in reverse order.
void N3DSceneDrawer::DrawPolygonOutlines(N3DScene* /*scene*/, const N3DPolygonGroup& group) {
    PushAllMatrices();
    {
        N3DAttribScope attributes(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
        gl::glDisable(GL_DEPTH_TEST);
        gl::glDisable(GL_ALPHA_TEST);
        gl::glDisable(GL_BLEND);
        gl::glLineWidth(1.0f);
        gl::glColor3f(0.0f, 0.5f, 0.0f);
        gl::glBegin(GL_LINES);
        // Start of the current polygon in the shared point list. With sizes 3 and 4 the first
        // polygon uses entries 0 to 2 and the second 3 to 6.
        size_t at = 0;
        for (int32_t size : group.sizes) {
            // Stops altogether instead of skipping, because each later start depends on the sizes
            // before it.
            if (size <= 0 || at + size_t(size) > group.points.size()) break;
            for (int32_t k = 0; k < size; ++k) {
                // The remainder closes the loop: for size 3 the edges are 0-1, 1-2 and 2-0.
                const int32_t a = group.points[at + size_t(k)], b = group.points[at + size_t((k + 1) % size)];
                // Only the bad edge is dropped. Both ends are checked before either is sent, since
                // a single stray vertex would shift the pairing of all GL_LINES that follow.
                if (a < 0 || b < 0 || size_t(a) >= group.positions.size() || size_t(b) >= group.positions.size()) continue;
                gl::glVertex3fv(&group.positions[size_t(a)].x);
                gl::glVertex3fv(&group.positions[size_t(b)].x);
            }
            at += size_t(size);
        }
        ::glEnd();
    }
    PopAllMatrices();
}

// Draws the faces owned by one node, or by every node when node is null. If highlightNodes is set,
// an owner must also be in that list, so the two filters combine. The subset points into the
// mesh's own map, which must not change during the loop.
void N3DSceneDrawer::DrawNodeFaces(N3DMesh* mesh, N3DNode* node) {
    if (!mesh || !mesh->visible) return;
    N3DMeshDrawContext context;
    context.Init(mesh, true, false, false);
    N3DModelViewScope matrix;
    N3DAttribScope attributes(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT | GL_COLOR_BUFFER_BIT);
    MultiplyMeshMatrix(mesh);
    CullByMode(cullMode);
    gl::glDisable(GL_LIGHTING);
    gl::glEnable(GL_DEPTH_TEST);
    ApplyAlphaAndBlend();
    for (const auto& [owner, triangles] : mesh->trianglesByNode) {
        if (node && owner != node) continue;
        if (highlightNodes && std::find(highlightNodes->begin(), highlightNodes->end(), owner) == highlightNodes->end())
            continue;
        context.faceSubset = &triangles;
        if (triangles.empty()) continue;  // an empty subset would draw every triangle
        wireframe ? context.DrawFacingEdges() : context.DrawPlain();
    }
    context.faceSubset = nullptr;
}

// Shows one node's faces across the visible layers. The null check matters because DrawNodeFaces
// would take a null node to mean all of them.
void N3DSceneDrawer::DrawNodeFacesOfLayers(N3DScene* scene, N3DNode* node, bool useParent, bool boundMeshesOnly) {
    if (!scene || !showMeshes || !node) return;
    // The swap comes before the layer test, so the isbbone and isskeleton flags examined below are
    // the parent's. A root stays as it is.
    if (useParent && node->GetParent()) node = node->GetParent();
    for (N3DObjectLayer* layer : scene->GetLayers()) {
        if (!layer || !layer->IsVisible()) continue;
        // The same rule as in DrawNodeTree, with the layer's showAllBones in the role of showAll.
        if (!(layer->showAllBones || node->isbbone || !node->isskeleton)) continue;
        for (int32_t m = 0, count = layer->GetMeshCount(); m < count; ++m) {
            N3DMesh* mesh = layer->GetMesh(m);
            if (!mesh || (boundMeshesOnly && !mesh->boundNode)) continue;
            DrawNodeFaces(mesh, node);
        }
    }
}

} // namespace N3DCore
