/*
 * Draws one mesh in immediate mode from pointers into the mesh's own lists. Init binds those
 * lists, and the Draw methods then walk the triangles, check the corners against each list they
 * read and send the vertices. When projected is set, corners are first put through the world
 * matrix and the per-bone perspective on the CPU; otherwise they go out in mesh coordinates. The
 * mesh must outlive the context, and Init must run again if its lists are replaced.
 */
#include "n3dcore/draw/N3DMeshDrawContext.h"

#include <cmath>

#include <Imath/ImathMatrixAlgo.h>

#include "n3dcore/draw/N3DGLState.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/scene/N3DBonePerspective.h"

namespace N3DCore {

using Imath::M44f;
using Imath::V3f;

namespace {

// The sign is tested before the cast, because a negative index would turn into a huge size_t.
bool Holds(const std::vector<V3f>* list, int32_t index) { return list && index >= 0 && size_t(index) < list->size(); }

N3DVertexBones BonesOf(const SVertexInfluence& influence) {
    N3DVertexBones bones;
    for (int k = 0; k < 4; ++k) {
        bones.weights[k] = influence.weights[k];
        bones.records[k] = influence.records[k];
    }
    return bones;
}

V3f Transformed(const V3f& p, const M44f& m) {
    V3f out;
    m.multVecMatrix(p, out);
    return out;
}

} // namespace

bool DeformMeshTriangle(const CNodePerVertexList& influences, const int32_t v[3], V3f p[3], const M44f& camera,
                        const M44f& back, int32_t cullMode) {
    N3DVertexBones bones[3];
    for (int k = 0; k < 3; ++k) {
        if (v[k] < 0 || size_t(v[k]) >= influences.entries.size()) return false;
        bones[k] = BonesOf(influences.entries[size_t(v[k])]);
    }
    // The bones were gathered into a local array in corner order, so the corners are named 0, 1
    // and 2 here, not by their mesh vertex numbers.
    return DeformTriangleBlended(p[0], p[1], p[2], 0, 1, 2, bones, camera, back, cullMode);
}

// Starts by resetting the whole context, so faceSubset and projected have to be set after this
// call. A null mesh leaves the lists null, and the draws then send nothing.
void N3DMeshDrawContext::Init(N3DMesh* mesh, bool wantPositions, bool wantNormals, bool wantOutlineNormals) {
    *this = N3DMeshDrawContext();
    if (!mesh) return;
    indices = &mesh->indices;
    // Writes to the mesh itself: -1 marks a vertex without a node, and the full length satisfies
    // the size check of the node draws.
    if (mesh->vertexNodeIndices.empty()) mesh->vertexNodeIndices.assign(mesh->positions.size(), int8_t(-1));
    vertexNodes = &mesh->vertexNodeIndices;
    // A list that was not asked for stays null, and a draw that needs it returns without output.
    if (wantPositions) positions = &mesh->GetCurrentPositions();
    if (wantNormals) normals = &mesh->GetCurrentNormals();
    if (wantOutlineNormals) {
        // The vertex normals must exist before their list is bound on the next line.
        mesh->EnsureVertexNormals(false);
        outlineNormals = &mesh->GetCurrentVertexNormals();
    }
    texCoords = &mesh->texCoords;
    texCoordsPerCorner = !mesh->texCoordsPerVertex;
    normalsPerCorner = !mesh->normalsPerVertex;
    influences = &mesh->influences;
    matrix = mesh->GetWorldMatrix();
}

bool N3DMeshDrawContext::HasNoTexCoords() const { return !texCoords || texCoords->empty(); }

// The first influence of vertex 0 stands for the whole mesh; without it there is no projector and
// the projected draws stop.
N3DBonePerspective* N3DMeshDrawContext::GetProjector() const {
    if (!influences || influences->entries.empty()) return nullptr;
    const N3DBonePerspectiveRecord* record = influences->entries[0].records[0];
    return record ? record->perspective : nullptr;
}

template <class F>
void N3DMeshDrawContext::ForEachTriangle(F&& f) const {
    if (!indices) return;
    // Division rounds down, so 7 indices give 2 triangles and the leftover index is not read.
    const int32_t count = int32_t(indices->size() / 3);
    // An empty subset means the whole mesh, the same as no subset.
    if (faceSubset && !faceSubset->empty()) {
        for (int32_t t : *faceSubset)
            if (t >= 0 && t < count) f(t);
        return;
    }
    for (int32_t t = 0; t < count; ++t) f(t);
}

// With normals per corner, corner 2 of triangle 4 reads entry 14; otherwise the vertex number is
// the index. There is no bounds check here, so Corners must have accepted the triangle first.
const V3f& N3DMeshDrawContext::NormalOf(int32_t t, int32_t k, int32_t v) const {
    return (*normals)[size_t(normalsPerCorner ? 3 * t + k : v)];
}

bool N3DMeshDrawContext::Corners(int32_t t, int32_t v[3], Attr attr, Shell shell) const {
    for (int32_t k = 0; k < 3; ++k) {
        v[k] = (*indices)[size_t(3 * t + k)];
        const int32_t corner = 3 * t + k;
        if (!Holds(positions, v[k])) return false;
        const bool wantNormal = attr == Attr::kNormal || attr == Attr::kNormalTexCoord || shell == Shell::kNormals;
        if (wantNormal && !Holds(normals, normalsPerCorner ? corner : v[k])) return false;
        const bool wantTex = attr == Attr::kTexCoord || attr == Attr::kNormalTexCoord;
        if (wantTex && !Holds(texCoords, texCoordsPerCorner ? corner : v[k])) return false;
        if (shell == Shell::kOutlineNormals && !Holds(outlineNormals, v[k])) return false;
    }
    return true;
}

// Call only after Corners has accepted the triangle with the same shell, because positions and
// normals are read unchecked. On success p holds the final corners, with the shell offset already
// included.
bool N3DMeshDrawContext::Project(int32_t t, const int32_t v[3], V3f p[3], Shell shell, float d,
                                 int32_t cullMode) const {
    N3DBonePerspective* projector = GetProjector();
    if (!projector || !influences) return false;
    N3DVertexBones bones[3];
    for (int k = 0; k < 3; ++k) {
        if (size_t(v[k]) >= influences->entries.size()) return false;
        bones[k] = BonesOf(influences->entries[size_t(v[k])]);
        p[k] = Transformed((*positions)[size_t(v[k])], matrix);
    }
    if (shell != Shell::kNone) {
        V3f scale(1.0f);
        Imath::extractScaling(matrix, scale, false);
        // The turned normal below still carries the matrix scale, so the distance is divided by it
        // first. With a uniform scale of 2 and d = 0.5, base is 0.25 and a unit normal grows to
        // length 2, which gives 0.5 again before the perspective factor. A zero scale keeps d and
        // avoids the division.
        const float base = scale.x != 0.0f ? d / scale.x : d;
        // Only the upper 3x3 part is used, so normals are not shifted by the matrix's translation.
        const Imath::M33f turn(matrix[0][0], matrix[0][1], matrix[0][2], matrix[1][0], matrix[1][1], matrix[1][2],
                               matrix[2][0], matrix[2][1], matrix[2][2]);
        for (int k = 0; k < 3; ++k) {
            const V3f& n = shell == Shell::kNormals ? NormalOf(t, k, v[k]) : (*outlineNormals)[size_t(v[k])];
            p[k] += VertexPerspectiveScale(p[k], bones[k], base) * (n * turn);
        }
    }
    return DeformTriangleBlended(p[0], p[1], p[2], 0, 1, 2, bones, projector->viewProjection,
                                 projector->inverseViewProjection, cullMode);
}

// The list checks come before glBegin, so an early return cannot leave a primitive open.
void N3DMeshDrawContext::DrawTriangles(Attr attr, Shell shell, float d) const {
    if (!indices || !positions) return;
    if ((attr == Attr::kNormal || attr == Attr::kNormalTexCoord || shell == Shell::kNormals) && !normals) return;
    if ((attr == Attr::kTexCoord || attr == Attr::kNormalTexCoord) && !texCoords) return;
    if (shell == Shell::kOutlineNormals && !outlineNormals) return;
    if (projected && (!influences || !GetProjector())) return;
    const Imath::M33f turn(matrix[0][0], matrix[0][1], matrix[0][2], matrix[1][0], matrix[1][1], matrix[1][2],
                           matrix[2][0], matrix[2][1], matrix[2][2]);
    gl::glBegin(GL_TRIANGLES);
    ForEachTriangle([&](int32_t t) {
        int32_t v[3];
        if (!Corners(t, v, attr, shell)) return;
        V3f projectedCorners[3];
        // A triangle is dropped before its first vertex is sent; a partial one would shift the
        // grouping of the triangles after it.
        if (projected && !Project(t, v, projectedCorners, shell, d, 0)) return;
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t corner = 3 * t + k;
            if (attr == Attr::kNormal || attr == Attr::kNormalTexCoord) {
                V3f n = NormalOf(t, k, v[k]);
                // Project has put the positions through the world matrix, so the normals must
                // follow. In the other case both stay in mesh coordinates.
                if (projected) n = n * turn;
                // OpenGL attaches the current normal and texture coordinate to a vertex at the
                // glVertex call, so both must be set before it.
                gl::glNormal3fv(&n.x);
            }
            if (attr == Attr::kTexCoord || attr == Attr::kNormalTexCoord)
                gl::glTexCoord2fv(&(*texCoords)[size_t(texCoordsPerCorner ? corner : v[k])].x);
            if (projected) {
                gl::glVertex3fv(&projectedCorners[k].x);
                // Project has already applied the shell offset; going on would push the corner out
                // twice.
                continue;
            }
            const V3f& p = (*positions)[size_t(v[k])];
            if (shell == Shell::kNone) {
                gl::glVertex3fv(&p.x);
                continue;
            }
            const V3f& n = shell == Shell::kNormals ? NormalOf(t, k, v[k]) : (*outlineNormals)[size_t(v[k])];
            // Here d is in mesh units: a corner at x = 1 with normal (1, 0, 0) and d = 0.1 lands
            // at x = 1.1.
            const V3f pushed = p + d * n;
            gl::glVertex3fv(&pushed.x);
        }
    });
    ::glEnd();
}

void N3DMeshDrawContext::DrawLitTextured() const { DrawTriangles(Attr::kNormalTexCoord, Shell::kNone, 0.0f); }
void N3DMeshDrawContext::DrawTextured() const { DrawTriangles(Attr::kTexCoord, Shell::kNone, 0.0f); }
void N3DMeshDrawContext::DrawLit() const { DrawTriangles(Attr::kNormal, Shell::kNone, 0.0f); }
void N3DMeshDrawContext::DrawPlain() const { DrawTriangles(Attr::kNone, Shell::kNone, 0.0f); }
void N3DMeshDrawContext::DrawShellTextured(float d) const { DrawTriangles(Attr::kTexCoord, Shell::kNormals, d); }
void N3DMeshDrawContext::DrawShell(float d) const { DrawTriangles(Attr::kNone, Shell::kNormals, d); }
// Outline normals are looked up by vertex number, so triangles that share a vertex push it to the
// same place and the shell stays joined. Per-corner normals can differ there and open gaps at hard
// edges.
void N3DMeshDrawContext::DrawSmoothShellTextured(float d) const {
    DrawTriangles(Attr::kTexCoord, Shell::kOutlineNormals, d);
}
void N3DMeshDrawContext::DrawSmoothShell(float d) const { DrawTriangles(Attr::kNone, Shell::kOutlineNormals, d); }

void N3DMeshDrawContext::DrawWireLines(float width) const {
    N3DLineWidthKeeper keepWidth;
    gl::glLineWidth(2.0f * width);
    gl::glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // Positive values push the lines back in depth, so surfaces at the same depth can cover them.
    gl::glPolygonOffset(2.0f, 100.0f);
    gl::glEnable(GL_POLYGON_OFFSET_LINE);
    DrawPlain();
    gl::glDisable(GL_POLYGON_OFFSET_LINE);
    // Only the line width is restored to its earlier value. Polygon mode ends as fill and the line
    // offset as disabled, whatever the caller had set.
    gl::glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// OpenGL culls polygons but not lines, so this applies the current cull setting itself, triangle
// by triangle. An edge shared by two drawn triangles is sent twice.
void N3DMeshDrawContext::DrawFacingEdges() const {
    if (!indices || !positions) return;
    if (projected && (!influences || !GetProjector())) return;
    M44f modelView, projection;
    // OpenGL's column-major layout matches Imath's row-vector matrices in memory, so no transpose
    // is needed. These queries must come before glBegin, as they are not allowed inside a
    // primitive.
    gl::glGetFloatv(GL_MODELVIEW_MATRIX, &modelView[0][0]);
    gl::glGetFloatv(GL_PROJECTION_MATRIX, &projection[0][0]);
    const M44f inverse = modelView.inverse(false);
    // The translation row of the inverse is the view origin expressed in model coordinates.
    const V3f eye(inverse[3][0], inverse[3][1], inverse[3][2]);
    // Element 11 is row 2, column 3, the share of z in w: 0 for an orthographic projection and -1
    // for the usual perspective one.
    const bool ortho = std::fabs((&projection[0][0])[11]) < 0.0001f;
    const float* mv = &modelView[0][0];
    // These three elements give view-space z, so the vector points from the model towards the
    // viewer.
    const V3f direction(mv[2], mv[6], mv[10]);
    // 0 keeps both sides, 1 drops back faces and -1 drops front faces; culling both sides returns
    // without drawing.
    int32_t sign = 0;
    if (gl::glIsEnabled(GL_CULL_FACE)) {
        GLint mode = GL_BACK;
        gl::glGetIntegerv(GL_CULL_FACE_MODE, &mode);
        if (mode == GL_BACK)
            sign = 1;
        else if (mode == GL_FRONT)
            sign = -1;
        else
            return;
    }
    gl::glBegin(GL_LINES);
    ForEachTriangle([&](int32_t t) {
        int32_t v[3];
        if (!Corners(t, v, Attr::kNone, Shell::kNone)) return;
        V3f p[3];
        if (projected) {
            if (!Project(t, v, p, Shell::kNone, 0.0f, sign)) return;
        } else {
            for (int k = 0; k < 3; ++k) p[k] = (*positions)[size_t(v[k])];
            if (sign != 0) {
                // For corners (0,0,0), (1,0,0), (0,1,0) the normal is (0,0,1). From an eye at
                // (0,0,5) m is 5, so sign 1 keeps the triangle and sign -1 drops it. Seen edge on,
                // m is 0 and both drop it.
                const V3f n = (p[1] - p[0]).cross(p[2] - p[0]);
                const float m = ortho ? n.dot(direction) : n.dot(eye - p[0]);
                if ((sign == 1 && m <= 0.0f) || (sign == -1 && m >= 0.0f)) return;
            }
        }
        for (int k = 0; k < 3; ++k) {
            gl::glVertex3fv(&p[k].x);
            gl::glVertex3fv(&p[(k + 1) % 3].x);
        }
    });
    ::glEnd();
}

void N3DMeshDrawContext::DrawNodeColors(const float* table, int32_t count) const {
    // Equal sizes let the corner check against positions cover vertexNodes as well.
    if (!positions || !vertexNodes || positions->size() != vertexNodes->size() || !table || count <= 0) return;
    if (!indices) return;
    gl::glBegin(GL_TRIANGLES);
    ForEachTriangle([&](int32_t t) {
        int32_t v[3];
        if (!Corners(t, v, Attr::kNone, Shell::kNone)) return;
        const int32_t nodes[3] = {(*vertexNodes)[size_t(v[0])], (*vertexNodes)[size_t(v[1])],
                                  (*vertexNodes)[size_t(v[2])]};
        if (nodes[0] < 0 && nodes[1] < 0 && nodes[2] < 0) return;
        for (int k = 0; k < 3; ++k) {
            const int32_t i = nodes[k];
            float color[3] = {1.0f, 1.0f, 1.0f};
            // The table has four floats per node: node 2 reads entries 8 to 10, and a value of 0.8
            // becomes 0.4. The fourth float is not used here.
            if (i > 0 && i < count)
                for (int c = 0; c < 3; ++c) color[c] = table[4 * i + c] / 2.0f;
            gl::glColor3fv(color);
            gl::glVertex3fv(&(*positions)[size_t(v[k])].x);
        }
    });
    ::glEnd();
}

// Unlike the triangle version, this draws node 0 too and uses the full colour with alpha. Vertices
// marked -1 match no node. The vertex list is scanned once per node, so the cost grows with both
// counts.
void N3DMeshDrawContext::DrawNodePoints(float size, const float* table, int32_t count) const {
    if (!positions || !vertexNodes || positions->size() != vertexNodes->size() || !table || count <= 0) return;
    gl::glPointSize(size);
    for (int32_t i = 0; i < count; ++i) {
        gl::glColor4f(table[4 * i], table[4 * i + 1], table[4 * i + 2], table[4 * i + 3]);
        gl::glBegin(GL_POINTS);
        for (size_t v = 0; v < positions->size(); ++v)
            if ((*vertexNodes)[v] == i) gl::glVertex3fv(&(*positions)[v].x);
        ::glEnd();
    }
}

} // namespace N3DCore
