/*
 * Finds what lies under the pointer in two separate ways. N3DPickRenderer feeds bones, mesh
 * triangles, node points and gizmo shapes to the selector's software context through a projection
 * narrowed to the pick rectangle, with a name loaded before each item's shapes. A pick therefore
 * runs Init, SetupView, the Pick calls and then Finish, which writes the hits to the selector. The
 * free functions further down need no selector: they send a ray through the layers' meshes and
 * keep the nearest triangle. Both ways go through PreparePerspective, so a layer with an active
 * bone perspective is tested where its moved vertices lie.
 */
#include "n3dcore/tools/N3DPickRenderer.h"

#include <algorithm>

#include <Imath/ImathBoxAlgo.h>
#include <Imath/ImathLineAlgo.h>

#include "n3dcore/draw/N3DMeshDrawContext.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3DAxes.h"
#include "n3dcore/scene/N3DBonePerspective.h"
#include "n3dcore/scene/N3DCamera.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DNodeWalk.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/ik/N3DGizmoGeometry.h"
#include "n3dcore/tools/N3DSelector.h"

namespace N3DCore {

using Imath::M44f;
using Imath::V3f;

// Scales and shifts clip space so that the pick rectangle fills the whole view. With viewport {0,
// 0, 800, 600}, x = 200 and width = 10, the x scale is 80 and the shift is (800 - 400) / 10 = 40;
// pixel 200 lies at -0.5 before, and -0.5 * 80 + 40 = 0 puts it in the centre.
M44f MakePickMatrix(float x, float y, float width, float height, const int32_t viewport[4], const M44f& projection) {
    if (width <= 0.0f || height <= 0.0f) return projection;
    M44f pick;
    pick[0][0] = float(viewport[2]) / width;
    pick[1][1] = float(viewport[3]) / height;
    pick[3][0] = (float(viewport[2]) - 2.0f * (x - float(viewport[0]))) / width;
    pick[3][1] = (float(viewport[3]) - 2.0f * (y - float(viewport[1]))) / height;
    // Imath multiplies row vectors from the left, so the pick matrix has to stand on the right to
    // act after the projection.
    return projection * pick;
}

namespace {

// The layer's bone perspective brought up to date for the camera; the perspective when it is active.
N3DBonePerspective* PreparePerspective(N3DObjectLayer* layer, N3DCamera* camera) {
    // This runs before the perspective is touched, and the camera is set before the update, which
    // would otherwise work with the previous one.
    layer->OnBeforeBounds();
    if (layer->HasBonePerspective() && camera) {
        layer->SetBonePerspectiveCamera(camera);
        layer->UpdateBonePerspectives();
    }
    // An active perspective is returned even when no camera was given; it is then used as last
    // updated. The layer keeps ownership of it.
    return layer->IsBonePerspectiveActive() ? layer->bonePerspective.get() : nullptr;
}

} // namespace

// Keeps the selector and the highlight list as plain pointers, so both must outlive the pick. A
// null highlight list means that no node filter applies.
void N3DPickRenderer::Init(N3DSelector* target, int32_t cull, bool wire, bool boxes, bool fallbackPicking,
                           const std::vector<N3DNode*>* highlight) {
    selector = target;
    cullMode = cull;
    wireframe = wire;
    boxBones = boxes;
    fallback = fallbackPicking;
    highlightNodes = highlight;
    if (selector) selector->context.cullMode = cull;
}

// The pointer's y counts from the top and MakePickMatrix wants it from the bottom, hence the flip:
// in a view 600 high, pointerY 100 becomes 500.
M44f N3DPickRenderer::GetPickProjection(const M44f& projection) const {
    if (!selector) return projection;
    const int32_t viewport[4] = {0, 0, selector->viewportWidth, selector->viewportHeight};
    return MakePickMatrix(selector->pointerX, float(selector->viewportHeight) - selector->pointerY, selector->pickWidth,
                          selector->pickHeight, viewport, projection);
}

// Must come before any item is tested, since it resets the context and puts the pick rectangle
// into its projection. Deform and PickCircle rely on that projection being the narrowed one.
bool N3DPickRenderer::SetupView(const M44f& view, const M44f& projection) {
    if (!selector) return false;
    selector->context.Reset();
    selector->context.SetMatrix(view);
    selector->context.SetProjection(GetPickProjection(projection));
    return true;
}

bool N3DPickRenderer::Finish() {
    if (!selector) return false;
    // The last item has no following name to close it, so it is ended here before the hits are
    // written out.
    selector->context.EndName();
    selector->hitCount = selector->context.WriteHits(*selector);
    return true;
}

// Shapes tested from here on count for this item until the next call. The shape methods (PickBone,
// PickBox, PickCircle, PickArrow) load no name themselves, so their caller has to do it first.
void N3DPickRenderer::BeginItem(void* item) {
    if (selector) selector->context.LoadName(selector->AddName(item));
}

// Without a record the point stays as it is and counts as usable. Callers give up the shape, or
// the rest of it, as soon as one point fails.
bool N3DPickRenderer::Deform(V3f& p, const N3DBonePerspectiveRecord* record) const {
    if (!record || !selector) return true;
    const N3DPickContext& context = selector->context;
    // The record's projection gets the same pick matrix as the context's. With the plain
    // projection the moved point would be measured against the whole view and not against the pick
    // rectangle.
    const M44f bone = record->view * GetPickProjection(record->projection);
    return DeformPointComposed(p, bone, context.GetMatrix(), context.GetProjection(),
                               InvertProjectionMatrix(context.GetProjection()), context.GetMatrix().inverse());
}

// Returns the hits added by this call, not the total in the context. Bones take no part in the
// fallback pass, so that one yields 0.
int32_t N3DPickRenderer::PickBones(N3DScene* scene, float sizeFactor, float maximumWidth, N3DCamera* camera) {
    if (fallback || !scene || !selector) return 0;
    const int32_t before = selector->context.GetCurrentHits();
    for (N3DObjectLayer* layer : scene->GetLayers()) {
        if (!layer || !layer->IsVisible() || !layer->pickable || !layer->root) continue;
        N3DBonePerspective* perspective = PreparePerspective(layer, camera);
        if (highlightNodes) {
            for (N3DNode* node : *highlightNodes) {
                // The highlight list does not say which layer a node belongs to. Climbing to the
                // layer's root settles it, and keeps a node from being tested with another layer's
                // perspective and bone settings.
                bool inTree = false;
                for (N3DNode* n = node; n && !inTree; n = n->GetParent()) inTree = n == layer->root;
                // Recursion is off here: a highlighted node stands for itself alone, and its
                // children count only when they are listed too.
                if (inTree) PickNodeTree(node, sizeFactor, maximumWidth, layer->showAllBones, false, perspective);
            }
        } else {
            PickNodeTree(layer->root, sizeFactor, maximumWidth, layer->showAllBones, true, perspective);
        }
    }
    return selector->context.GetCurrentHits() - before;
}

void N3DPickRenderer::PickNodeTree(N3DNode* node, float sizeFactor, float maximumWidth, bool showAll, bool recursive,
                                   N3DBonePerspective* perspective) {
    if (!node) return;
    auto pickOne = [&](N3DNode& n) {
        N3DNode* parent = n.GetParent();
        // A bone is the stretch from a parent to its child and is named by the child. The parent
        // must be a skeleton node, so a root without a parent yields no bone, and the perspective
        // record is looked up for the parent because the bone's shape starts there.
        if ((showAll || n.isbbone) && parent && parent->isskeleton && n.isdraw) {
            BeginItem(&n);
            PickBone(&n, sizeFactor, maximumWidth, true, perspective ? perspective->FindRecord(parent) : nullptr);
        }
    };
    if (recursive) {
        VisitSubtree(node, pickOne);
    } else {
        pickOne(*node);
    }
}

// Returns 1 when the bone was tested, whether or not it was hit, and 0 when there is no parent or
// no selector.
int32_t N3DPickRenderer::PickBone(N3DNode* node, float sizeFactor, float maximumWidth, bool solid,
                                  const N3DBonePerspectiveRecord* record) {
    N3DNode* parent = node ? node->GetParent() : nullptr;
    if (!parent || !selector) return 0;
    // The cull mode belongs to the context and is shared by all items, so it is put back
    // afterwards; otherwise the meshes picked next would be tested with the bone setting.
    const int32_t saved = selector->context.cullMode;
    selector->context.cullMode = 1;
    if (boxBones) {
        // The box is the parent's own bounds, placed by the parent's world matrix; the child gives
        // only the name.
        const M44f matrix = parent->GetWorldMatrix();
        PickBox(parent->bounds, &matrix, solid, record);
    } else {
        const Imath::M33f orientation = parent->GetRotationChain();
        PickBoneShape(node->GetWorldPosition(), orientation, parent->GetWorldPosition(), solid, sizeFactor, maximumWidth,
                      record);
    }
    selector->context.cullMode = saved;
    return 1;
}

void N3DPickRenderer::PickBoneShape(const V3f& nodePosition, const Imath::M33f& orientation, const V3f& parentPosition,
                                    bool solid, float sizeFactor, float maximumWidth,
                                    const N3DBonePerspectiveRecord* record) {
    if (!selector) return;
    V3f a[4], b[4];
    // A false result means that there is no shape to test, and the arrays are not used.
    if (!BuildBoneQuads(a, b, parentPosition, nodePosition, &orientation, sizeFactor, maximumWidth)) return;
    for (int k = 0; k < 4; ++k)
        if (!Deform(a[k], record) || !Deform(b[k], record)) return;
    N3DPickContext& context = selector->context;
    for (int i = 0; i < 4; ++i) {
        // Neighbouring corners are paired around the ring, and 3 wraps to 0. Solid, each of the
        // four sides gives a quad and a triangle towards either end, 12 faces in all; as wire it
        // gives five lines, 20 in all.
        const int n = (i + 1) % 4;
        if (solid) {
            const V3f quad[4] = {a[i], a[n], b[n], b[i]};
            context.TestPolygon(quad, 4);
            context.TestTriangle(parentPosition, a[n], a[i]);
            context.TestTriangle(nodePosition, b[i], b[n]);
        } else {
            context.TestLine(a[i], b[i]);
            context.TestLine(a[i], a[n]);
            context.TestLine(b[i], b[n]);
            context.TestLine(parentPosition, a[i]);
            context.TestLine(nodePosition, b[i]);
        }
    }
}

// The matrix is applied to the corners and not to the context, so the pushed context matrix stays
// the view. An empty box is dropped first, because its inverted limits would still produce
// corners.
void N3DPickRenderer::PickBox(const Imath::Box3f& box, const M44f* matrix, bool solid,
                              const N3DBonePerspectiveRecord* record) {
    if (!selector || box.isEmpty()) return;
    selector->context.PushMatrix();
    PickBoxCorners(box, matrix, !solid, record);
    selector->context.PopMatrix();
}

void N3DPickRenderer::PickBoxCorners(const Imath::Box3f& box, const M44f* matrix, bool wire,
                                     const N3DBonePerspectiveRecord* record) {
    if (!selector) return;
    V3f c[8];
    for (int k = 0; k < 8; ++k) {
        // Bit 0 of k chooses x, bit 1 y and bit 2 z. Corner 5 (binary 101) is thus max x, min y,
        // max z. The edge and face tables below depend on this numbering: the two ends of an edge
        // differ in exactly one bit.
        const V3f corner(k & 1 ? box.max.x : box.min.x, k & 2 ? box.max.y : box.min.y, k & 4 ? box.max.z : box.min.z);
        if (matrix)
            matrix->multVecMatrix(corner, c[k]);
        else
            c[k] = corner;
        if (!Deform(c[k], record)) return;
    }
    N3DPickContext& context = selector->context;
    if (wire) {
        static const int kEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                          {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        for (const auto& e : kEdges) context.TestLine(c[e[0]], c[e[1]]);
        return;
    }
    static const int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : kFaces) {
        const V3f quad[4] = {c[f[0]], c[f[1]], c[f[2]], c[f[3]]};
        context.TestPolygon(quad, 4);
    }
}

// allLayers lifts the pickable test but not the visibility test. Meshes bound to a node are tested
// in every pass, unbound ones only in the fallback pass.
int32_t N3DPickRenderer::PickLayerMeshes(N3DScene* scene, bool allLayers, N3DCamera* camera) {
    if (!scene || !selector) return 0;
    const int32_t before = selector->context.GetCurrentHits();
    for (N3DObjectLayer* layer : scene->GetLayers()) {
        if (!layer || !layer->IsVisible() || !(layer->pickable || allLayers)) continue;
        N3DBonePerspective* perspective = PreparePerspective(layer, camera);
        for (int32_t m = 0, count = layer->GetMeshCount(); m < count; ++m) {
            N3DMesh* mesh = layer->GetMesh(m);
            if (mesh && mesh->boundNode) PickMeshTriangles(mesh, nullptr, false, perspective);
        }
        if (fallback)
            for (int32_t m = 0, count = layer->GetMeshCount(); m < count; ++m) {
                N3DMesh* mesh = layer->GetMesh(m);
                // Here firstChild is true, so a hit on an unbound mesh is reported under the first
                // child of the triangle's node, if it has one.
                if (mesh && !mesh->boundNode) PickMeshTriangles(mesh, nullptr, true, perspective);
            }
    }
    return selector->context.GetCurrentHits() - before;
}

// Goes through the mesh's triangles group by group, each under its node's name. A non-null node
// limits the work to that node's group, and highlightNodes, when set, drops each group whose node
// is not listed.
void N3DPickRenderer::PickMeshTriangles(N3DMesh* mesh, N3DNode* node, bool firstChild, N3DBonePerspective* perspective) {
    if (!mesh || !mesh->visible || !selector) return;
    N3DPickContext& context = selector->context;
    const std::vector<V3f>& positions = mesh->GetCurrentPositions();
    const M44f world = mesh->GetWorldMatrix();
    context.PushMatrix();
    bool boxTested = false;
    for (const auto& [key, triangles] : mesh->trianglesByNode) {
        if (node && key != node) continue;
        if (highlightNodes &&
            std::find(highlightNodes->begin(), highlightNodes->end(), key) == highlightNodes->end())
            continue;
        // The box is tested once, and only after some group has passed the filters, so a mesh with
        // nothing to offer costs no box test. The break still reaches PopMatrix below; a return
        // here would leave the matrix stack unbalanced.
        if (!boxTested) {
            boxTested = true;
            // The box describes undeformed vertices, so with a perspective it could reject a mesh
            // whose moved triangles are under the pointer. It is used for bound meshes only.
            if (mesh->boundNode && !perspective && !context.TestBox(GetMeshWorldBox(mesh))) break;
        }
        N3DNode* item = key;
        if (firstChild && key && !key->GetChildren().empty()) item = key->GetChildren().front();
        // The test applies to the node that would be reported, after the switch to the child. A
        // group with a null node is not skipped and is loaded under a null item.
        if (item && !item->isselect) continue;
        BeginItem(item);
        for (int32_t t : triangles) {
            if (t < 0 || t >= mesh->GetTriangleCount()) continue;
            int32_t v[3];
            V3f p[3];
            bool inside = true;
            for (int k = 0; k < 3; ++k) {
                v[k] = mesh->indices[size_t(3 * t + k)];
                // All three indices are checked before any vertex is read, so a triangle pointing
                // outside the current positions is left out and the rest of the group still
                // counts.
                inside = inside && v[k] >= 0 && size_t(v[k]) < positions.size();
            }
            if (!inside) continue;
            for (int k = 0; k < 3; ++k) world.multVecMatrix(positions[size_t(v[k])], p[k]);
            // The vertices are already in world space here, as the perspective's matrices are
            // applied to world positions. A triangle that cannot be moved is skipped alone.
            if (perspective && !DeformMeshTriangle(mesh->influences, v, p, perspective->viewProjection,
                                                   perspective->inverseViewProjection, 0))
                continue;
            wireframe ? context.TestTriangleEdges(p[0], p[1], p[2]) : context.TestTriangle(p[0], p[1], p[2]);
        }
    }
    context.PopMatrix();
}

void N3DPickRenderer::PickNodeMeshes(N3DScene* scene, N3DNode* node, bool useParent, bool boundOnly,
                                     N3DCamera* camera) {
    if (!scene || !node || !node->isselect || !selector) return;
    // From here on node is the parent, so the bone test for each layer and the triangle group both
    // refer to the parent. A node without a parent stands for itself.
    if (useParent && node->GetParent()) node = node->GetParent();
    for (N3DObjectLayer* layer : scene->GetLayers()) {
        if (!layer || !layer->IsVisible()) continue;
        if (!layer->showAllBones && !node->isbbone && node->isskeleton) continue;
        N3DBonePerspective* perspective = PreparePerspective(layer, camera);
        for (int32_t m = 0, count = layer->GetMeshCount(); m < count; ++m) {
            N3DMesh* mesh = layer->GetMesh(m);
            if (mesh && (!boundOnly || mesh->boundNode)) PickMeshTriangles(mesh, node, false, perspective);
        }
    }
}

int32_t N3DPickRenderer::PickAttachedNodePoints(N3DScene* scene, N3DCamera* camera) {
    if (!scene || !selector) return 0;
    N3DPickContext& context = selector->context;
    const int32_t before = context.GetCurrentHits();
    for (N3DObjectLayer* layer : scene->GetLayers()) {
        if (!layer || !layer->IsVisible() || !layer->pickable) continue;
        const float scale = layer->attachedPointScale;
        V3f offset(0.0f);
        // Makes the scaling below turn about the root's position t: p * s - (s * t - t) = t + s *
        // (p - t). With s = 2, t.x = 1 and p.x = 3 the offset is 1 and the result 5, twice as far
        // from the root as before.
        if (scale > 0.0f && layer->root && !layer->attachedPointsAbsolute)
            offset = scale * layer->root->trans - layer->root->trans;
        for (N3DAttachedNode* node : layer->attachedNodes) {
            if (!node || !node->pickable) continue;
            context.PushMatrix();
            context.MultMatrix(M44f());
            BeginItem(node);
            // The points are used only when their number matches the stored count. A negative
            // count is raised to 0 first, since the cast to size_t would turn it into a huge
            // number.
            if (node->points.size() == size_t(std::max(node->storedPointCount, 0))) {
                for (size_t k = 0; k < node->points.size(); ++k) {
                    // A mark list shorter than the points leaves the remaining points unmarked.
                    if (k >= node->marks.size() || !node->marks[k]) continue;
                    V3f p = node->points[k];
                    if (scale > 0.0f) {
                        p *= scale;
                        if (!layer->attachedPointsAbsolute) p -= offset;
                    }
                    // Seven pixels across wherever the point lies.
                    float r = 7.0f * 0.5f;
                    // The size is taken at the scaled position, so it must follow the scaling
                    // above. Without a camera the radius stays 3.5 world units.
                    if (camera) r *= 4.0f / camera->GetPixelsPerUnitAtPoint(p);
                    // The radius is carried by the two axes, hence the factor 1. The circle lies
                    // in the world's XZ plane and runs a full turn.
                    PickCircle(p, V3f(r, 0, 0), V3f(0, 0, r), 1.0f, 0.0f, 6.2831855f, nullptr);
                }
            }
            context.PopMatrix();
        }
    }
    return context.GetCurrentHits() - before;
}

int32_t N3DPickRenderer::PickAuxiliaryNodes(N3DScene* scene, N3DCamera* /*camera*/) {
    if (!scene || !selector) return 0;
    N3DPickContext& context = selector->context;
    const int32_t before = context.GetCurrentHits();
    for (N3DObjectLayer* layer : scene->GetLayers()) {
        if (!layer || !layer->IsVisible() || !layer->pickable) continue;
        for (N3DAuxiliaryNode* node : layer->auxiliaryNodes) {
            if (!node || !node->pickable) continue;
            BeginItem(node);
            context.TestLine(node->endPoint, node->trans);
            context.PopMatrix();
        }
    }
    return context.GetCurrentHits() - before;
}

void N3DPickRenderer::PickCircle(const V3f& centre, const V3f& axisA, const V3f& axisB, float radius, float startAngle,
                                 float endAngle, const N3DBonePerspectiveRecord* record) {
    if (!selector) return;
    N3DPickContext& context = selector->context;
    // 32 segments need 33 points, as the end point is stored too. A full turn gives 11.25 degrees
    // a segment.
    V3f points[33];
    BuildArcPoints(points, 32, centre, axisA, axisB, radius, startAngle, endAngle);
    // These are copies by value, since the context's matrices may be replaced below and must be
    // put back for the items that follow.
    const M44f savedMatrix = context.GetMatrix();
    const M44f savedProjection = context.GetProjection();
    // Unlike bones and arrows, the arc is not moved point by point: the context takes over the
    // record's own camera for these lines. A record without a perspective is drawn in the current
    // view.
    if (record && record->perspective) {
        context.SetProjection(GetPickProjection(record->projection));
        context.SetMatrix(record->perspective->model * record->view);
    }
    for (int k = 0; k < 32; ++k) context.TestLine(points[k], points[k + 1]);
    if (record && record->perspective) {
        context.SetProjection(savedProjection);
        context.SetMatrix(savedMatrix);
    }
}

void N3DPickRenderer::PickArrow(const V3f& tail, const V3f& head, const Imath::M33f* frame, float headLength,
                                float headWidth) {
    if (!selector) return;
    // All corners start at the head, so a corner that the builder leaves alone collapses onto the
    // tip instead of being undefined.
    V3f corners[4] = {head, head, head, head};
    BuildArrowHeadQuad(corners, tail, head, frame, headLength, headWidth);
    N3DPickContext& context = selector->context;
    context.TestLine(tail, head);
    // Tests the four sloping sides of the head; its open base is not covered.
    for (int i = 0; i < 4; ++i) context.TestTriangle(corners[i], head, corners[(i + 1) % 4]);
}

void N3DPickRenderer::PickArrowProjected(const V3f& tail, const V3f& head, const Imath::M33f* frame, float headLength,
                                         float headWidth, const N3DBonePerspectiveRecord* record) {
    if (!selector) return;
    if (!record) {
        PickArrow(tail, head, frame, headLength, headWidth);
        return;
    }
    V3f corners[4] = {head, head, head, head};
    // The head is built from the unmoved tail and head, and only then are its corners moved.
    // Building it from moved points would size it in the wrong space.
    BuildArrowHeadQuad(corners, tail, head, frame, headLength, headWidth);
    V3f from = tail, to = head;
    for (V3f& p : corners)
        if (!Deform(p, record)) return;
    // Everything is moved before the first test, so an arrow with one unusable point adds no
    // partial hit.
    if (!Deform(from, record) || !Deform(to, record)) return;
    N3DPickContext& context = selector->context;
    context.TestLine(from, to);
    for (int i = 0; i < 4; ++i) context.TestTriangle(corners[i], to, corners[(i + 1) % 4]);
}

N3DRayPlanes BuildRayPlanes(const Imath::Line3f& ray) {
    N3DRayPlanes planes;
    V3f a, c;
    // The Y axis cannot serve as a reference for a ray that runs along it, so the Z axis is tried
    // next. If that fails too, valid stays false and PickMeshAlongRay refuses the planes.
    if (!BuildOrthonormalAxes(ray.dir, V3f(0, 1, 0), a, c) && !BuildOrthonormalAxes(ray.dir, V3f(0, 0, -1), a, c))
        return planes;
    planes.front = Imath::Plane3f(ray.dir, ray.dir.dot(ray.pos));
    planes.across[0] = Imath::Plane3f(a, a.dot(ray.pos));
    planes.across[1] = Imath::Plane3f(c, c.dot(ray.pos));
    planes.valid = true;
    return planes;
}

// A point exactly on the plane belongs to neither side, so distances of -2, -1 and 0 give 0 and
// the triangle stays a candidate.
int32_t ClassifyTriangleByPlane(const V3f& p0, const V3f& p1, const V3f& p2, const Imath::Plane3f& plane) {
    const float d[3] = {plane.normal.dot(p0) - plane.distance, plane.normal.dot(p1) - plane.distance,
                        plane.normal.dot(p2) - plane.distance};
    if (d[0] < 0 && d[1] < 0 && d[2] < 0) return -1;
    if (d[0] > 0 && d[1] > 0 && d[2] > 0) return 1;
    return 0;
}

Imath::Box3f GetMeshWorldBox(N3DMesh* mesh) {
    Imath::Box3f box;
    if (!mesh) return box;
    const Imath::Box3f local = mesh->GetBounds();
    if (local.isEmpty()) return box;
    const M44f world = mesh->GetWorldMatrix();
    // All eight corners are needed, since after a rotation any of them can be the outermost. The
    // result encloses the mesh but may be larger than it. A null mesh or empty bounds give an
    // empty box, which no ray meets.
    for (int k = 0; k < 8; ++k) {
        const V3f corner(k & 1 ? local.max.x : local.min.x, k & 2 ? local.max.y : local.min.y,
                         k & 4 ? local.max.z : local.min.z);
        V3f p;
        world.multVecMatrix(corner, p);
        box.extendBy(p);
    }
    return box;
}

// On a false result best, point and triangle keep the caller's values. Without a bound node, or
// with a perspective, the box test is left out and each triangle is examined.
bool PickMeshAlongRay(N3DMesh* mesh, const Imath::Line3f& ray, const N3DRayPlanes& planes, int32_t side,
                      bool forwardOnly, N3DBonePerspective* perspective, float& best, V3f& point, int32_t& triangle) {
    if (!mesh || !planes.valid) return false;
    if (mesh->boundNode && !perspective) {
        V3f entry;
        if (!Imath::intersects(GetMeshWorldBox(mesh), ray, entry)) return false;
    }
    const std::vector<V3f>& positions = mesh->GetCurrentPositions();
    const M44f world = mesh->GetWorldMatrix();
    bool found = false;
    for (int32_t t = 0, count = mesh->GetTriangleCount(); t < count; ++t) {
        int32_t v[3];
        V3f p[3];
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            v[k] = mesh->indices[size_t(3 * t + k)];
            if (v[k] < 0 || size_t(v[k]) >= positions.size()) inside = false;
        }
        if (!inside) continue;
        for (int k = 0; k < 3; ++k) world.multVecMatrix(positions[size_t(v[k])], p[k]);
        if (perspective && !DeformMeshTriangle(mesh->influences, v, p, perspective->viewProjection,
                                               perspective->inverseViewProjection, 0))
            continue;
        // A cheap rejection before the exact test. Both across planes contain the ray, so a
        // triangle wholly on one side of either cannot meet it; one wholly behind the origin is
        // dropped as well.
        if (ClassifyTriangleByPlane(p[0], p[1], p[2], planes.across[0]) != 0 ||
            ClassifyTriangleByPlane(p[0], p[1], p[2], planes.across[1]) != 0 ||
            ClassifyTriangleByPlane(p[0], p[1], p[2], planes.front) == -1)
            continue;
        V3f hit, barycentric;
        bool front = false;
        if (!Imath::intersect(ray, p[0], p[1], p[2], hit, barycentric, front)) continue;
        if ((side == 1 && !front) || (side == 2 && front)) continue;
        // The direction has unit length, so this is a true distance along the ray, negative behind
        // its origin.
        const float distance = (hit - ray.pos).dot(ray.dir);
        if (forwardOnly && distance <= 0.0f) continue;
        if (distance <= best) {
            best = distance;
            point = hit;
            triangle = t;
            found = true;
        }
    }
    return found;
}

N3DMesh* PickLayersAlongRay(N3DScene* scene, N3DCamera* camera, const V3f& start, const V3f& end, int32_t side,
                            V3f* point, V3f* normal, int32_t* triangle) {
    if (!scene) return nullptr;
    V3f dir = end - start;
    NormalizeIfPossible(dir);
    const Imath::Line3f ray(start, start + dir);
    const N3DRayPlanes planes = BuildRayPlanes(ray);
    // Starts as the segment's length, which keeps hits beyond the end from counting. From (0, 0,
    // 10) to (0, 0, -10) it is 20.
    float best = (end - start).dot(dir);
    N3DMesh* result = nullptr;
    V3f bestPoint(0.0f);
    int32_t bestTriangle = -1;
    for (N3DObjectLayer* layer : scene->GetLayers()) {
        if (!layer || !layer->IsVisible()) continue;
        N3DBonePerspective* perspective = PreparePerspective(layer, camera);
        for (int32_t m = 0, count = layer->GetMeshCount(); m < count; ++m) {
            N3DMesh* mesh = layer->GetMesh(m);
            if (!mesh || !mesh->visible) continue;
            // The search works on a copy, and the shared limit changes only once the hit is
            // accepted below.
            float distance = best;
            V3f hit;
            int32_t t = -1;
            if (!PickMeshAlongRay(mesh, ray, planes, side, true, perspective, distance, hit, t)) continue;
            const float along = (hit - start).dot(dir);
            if (along <= best) {
                best = along;
                result = mesh;
                bestPoint = hit;
                bestTriangle = t;
            }
        }
    }
    // On a miss the output arguments are left untouched, so callers must look at the returned mesh
    // first.
    if (!result) return nullptr;
    if (point) *point = bestPoint;
    if (triangle) *triangle = bestTriangle;
    if (normal) {
        const std::vector<V3f>& positions = result->GetCurrentPositions();
        const M44f world = result->GetWorldMatrix();
        V3f p[3];
        // The indices were range-checked when this triangle was hit, and bestTriangle is set
        // together with result, so both can be used directly.
        for (int k = 0; k < 3; ++k)
            world.multVecMatrix(positions[size_t(result->indices[size_t(3 * bestTriangle + k)])], p[k]);
        V3f n = (p[0] - p[2]).cross(p[0] - p[1]);
        NormalizeIfPossible(n);
        // The winding may give either direction. With the ray along (0, 0, -1), a normal of (0, 0,
        // -1) has a dot product of 1 and becomes (0, 0, 1).
        if (n.dot(dir) > 0.0f) n = -n;
        *normal = n;
    }
    return result;
}

N3DMesh* PickLayersAtScreenPoint(N3DScene* scene, N3DCamera* camera, float x, float y, int32_t side, V3f* point,
                                 V3f* normal, int32_t* triangle) {
    if (!camera) return nullptr;
    return PickLayersAlongRay(scene, camera, camera->ScreenToWorld(V3f(x, y, -1.0f)),
                              camera->ScreenToWorld(V3f(x, y, 1.0f)), side, point, normal, triangle);
}

} // namespace N3DCore
