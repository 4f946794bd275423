#pragma once
// One mesh's triangles sent to OpenGL in immediate mode, read in place from the mesh's lists: with or
// without normals and texture coordinates, shells pushed along the normals for outlines, wire lines,
// facing edges and colours by vertex node, optionally through the per-bone perspective. A triangle whose
// vertex numbers or corners fall outside the lists is skipped: meshes built by code other than the readers
// are not checked.
#include <cstdint>
#include <vector>

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

namespace N3DCore {

class N3DBonePerspective;
class N3DMesh;
class CNodePerVertexList;

// The triangle of vertices v, its corners p, moved to their blended per-bone screen positions with the
// vertices' influences; false when an influence is missing or the perspective rejects the triangle.
bool DeformMeshTriangle(const CNodePerVertexList& influences, const int32_t v[3], Imath::V3f p[3],
                        const Imath::M44f& camera, const Imath::M44f& back, int32_t cullMode);

class N3DMeshDrawContext {
public:
    void Init(N3DMesh* mesh, bool wantPositions, bool wantNormals, bool wantOutlineNormals);

    void DrawLitTextured() const;
    void DrawTextured() const;
    void DrawLit() const;
    void DrawPlain() const;
    void DrawShellTextured(float d) const;
    void DrawShell(float d) const;
    void DrawSmoothShellTextured(float d) const;
    void DrawSmoothShell(float d) const;
    void DrawWireLines(float width) const;
    void DrawFacingEdges() const;
    // Corners coloured by half the table's colour of their vertex node (white for node 0, negative or
    // out of range); triangles with no node at all are skipped.
    void DrawNodeColors(const float* table, int32_t count) const;
    void DrawNodePoints(float size, const float* table, int32_t count) const;

    bool HasNoTexCoords() const;
    bool HasNormals() const { return normals != nullptr; }
    N3DBonePerspective* GetProjector() const;

    Imath::M44f matrix;
    const std::vector<int32_t>* indices = nullptr;
    const std::vector<int8_t>* vertexNodes = nullptr;
    const std::vector<Imath::V3f>* positions = nullptr;
    const std::vector<Imath::V3f>* texCoords = nullptr;
    const std::vector<Imath::V3f>* normals = nullptr;
    const std::vector<Imath::V3f>* outlineNormals = nullptr;
    const std::vector<int32_t>* faceSubset = nullptr;
    bool texCoordsPerCorner = false;
    bool normalsPerCorner = false;
    bool projected = false;
    const CNodePerVertexList* influences = nullptr;

private:
    enum class Attr { kNone, kNormal, kTexCoord, kNormalTexCoord };
    enum class Shell { kNone, kNormals, kOutlineNormals };
    // Calls f(t) for each drawn triangle in order.
    template <class F>
    void ForEachTriangle(F&& f) const;
    // The corners' vertex numbers when every list the draw reads holds them.
    bool Corners(int32_t t, int32_t v[3], Attr attr, Shell shell) const;
    void DrawTriangles(Attr attr, Shell shell, float d) const;
    bool Project(int32_t t, const int32_t v[3], Imath::V3f p[3], Shell shell, float d, int32_t cullMode) const;
    const Imath::V3f& NormalOf(int32_t t, int32_t k, int32_t v) const;
};

} // namespace N3DCore
