#pragma once
// The one way the 3D core's scenes reach OpenGL: lights, materials grouped by draw order, each material's
// faces lit, textured or through the shader, outlines, selection highlights, skeletons, shadows and boxes.
// A frame can be recorded into a display list and replayed. Everything runs with the drawing context
// current; every operation leaves the matrix and attribute stacks and the matrix mode as it found them.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <Imath/ImathVec.h>

namespace Zantor {
class ZTOpenGLTexture;
}

namespace N3DCore {

class N3DBonePerspective;
class N3DBonePerspectiveRecord;
class N3DCamera;
class N3DIKContext;
class N3DMaterial;
class N3DMesh;
class N3DMeshDrawContext;
class N3DNode;
class N3DObjectLayer;
class N3DScene;
class N3DSelect;
class N3DSelector;
class N3DShader;

using N3DRGBA = std::array<float, 4>;

struct N3DDrawEntry {
    N3DMesh* mesh = nullptr;
    N3DMaterial* material = nullptr;
    N3DMaterial* overrideMaterial = nullptr;
    bool projected = false;
};

// Entries by the material's draw-order key, each list in insertion order.
using N3DMaterialOrderMap = std::map<int32_t, std::vector<N3DDrawEntry>>;

// Polygons of a model outlined edge by edge: the point count of each polygon, the point numbers of all
// of them in one list, and the points.
struct N3DPolygonGroup {
    std::vector<int32_t> sizes;
    std::vector<int32_t> points;
    std::vector<Imath::V3f> positions;
};

class N3DSceneDrawer {
public:
    N3DSceneDrawer();
    N3DSceneDrawer(const N3DSceneDrawer&) = delete;
    N3DSceneDrawer& operator=(const N3DSceneDrawer&) = delete;
    virtual ~N3DSceneDrawer();

    virtual void Draw(N3DScene* scene, N3DSelect* selectionA, N3DSelect* selectionB, N3DSelect* selectionC,
                      N3DSelect* selectionD, N3DSelector* selector, N3DCamera* camera, bool refresh);
    virtual void DrawShadows(N3DScene* scene, N3DCamera* camera, bool flag, bool boxShadows);
    virtual void DrawNodeBone(N3DNode* node, bool solid, const N3DBonePerspectiveRecord* record);
    virtual void DrawNodeBoneDefault(N3DNode* node, bool solid);

    // Every setting of the other drawer; the shader, the display list and the highlight list stay this one's.
    void CopySettingsFrom(const N3DSceneDrawer& other);

    void DrawUnlit(N3DScene* scene, N3DSelect* selectionA, N3DSelect* selectionB, N3DSelect* selectionC,
                   N3DSelect* selectionD, N3DSelector* selector, N3DCamera* camera, bool refresh);
    void Clear(bool color, bool depth);
    void DrawGrid();
    void ApplyAlphaAndBlend();
    void ApplyOutlineCulling();
    bool BeginDisplayList();
    void EndDisplayList();
    // The chosen slot's state as 2 (not loaded), 1 (loaded) or 0 (failed).
    int32_t GetShaderStatus() const;
    void InitializeShader();
    bool DrawMeshWithShader(N3DMeshDrawContext& context, N3DMaterial* material, bool textured);
    void DrawMesh(N3DMesh* mesh, N3DMaterial* material, N3DMaterial* overrideMaterial, float outlineWidth,
                  const N3DRGBA& outlineColor, bool projected, bool noTextures, int32_t drawType);
    void DrawMaterialFaces(N3DMesh* mesh, N3DMaterial* material, N3DMeshDrawContext& context,
                           const std::vector<uint8_t>* highlightFlags, N3DMaterial* overrideMaterial,
                           float outlineWidth, const N3DRGBA& outlineColor);
    void DrawOutline(N3DMesh* mesh, N3DMeshDrawContext& context, bool textured, float outlineWidth,
                     const N3DRGBA& outlineColor);
    bool DrawPickImage(N3DScene* scene, N3DCamera* camera, N3DSelector* selector);

    // Overlays.
    void DrawSelectedFaces(N3DMesh* mesh, N3DSelect* selection, const N3DRGBA& color, bool stipple, bool xorMode,
                           bool edges, bool projected);
    void DrawSelectedMesh(N3DMesh* mesh, N3DSelect* selection, const N3DRGBA& color, bool stipple, bool projected);
    void DrawSelectionOverlay(N3DScene* scene, N3DSelect* selection, bool stipple, bool xorMode,
                              const N3DRGBA& fillColor, const N3DRGBA& edgeColor);
    void DrawNodeTree(N3DNode* node, N3DSelect* selectionB, N3DSelect* selectionC, N3DSelect* selectionD,
                      N3DCamera* camera, N3DBonePerspective* perspective, bool showAll, bool recurse,
                      int32_t boneGroup);
    void DrawNodeJointBox(N3DNode* node);
    void DrawLayerSkeleton(N3DObjectLayer* layer, N3DCamera* camera);
    void DrawLayerShadow(N3DObjectLayer* layer, N3DCamera* camera, const N3DRGBA& color);
    void DrawLayerBoxShadow(N3DObjectLayer* layer, N3DCamera* camera, const N3DRGBA& color);
    void DrawMeshFlat(N3DMesh* mesh, const N3DRGBA& color);
    void DrawWithBoundingBoxes(N3DScene* scene, N3DSelect* selectionA, N3DSelect* selectionB, N3DSelect* selectionC,
                               N3DSelect* selectionD, N3DSelector* selector, N3DCamera* camera, bool refresh);
    void DrawLayerBox(N3DScene* scene, N3DCamera* camera, bool withChildren);
    void DrawVertexNodeColors(N3DScene* scene, N3DCamera* camera, bool refresh, const float* table, int32_t count);
    void DrawVertexNodePoints(N3DScene* scene, N3DCamera* camera, bool refresh, const float* table, int32_t count);
    void DrawPolygonOutlines(N3DScene* scene, const N3DPolygonGroup& group);
    void DrawNodeFaces(N3DMesh* mesh, N3DNode* node);
    void DrawNodeFacesOfLayers(N3DScene* scene, N3DNode* node, bool useParent, bool boundMeshesOnly);

    int32_t lightCount = 0;
    bool lighting = true;
    bool wireframe = false;
    bool showSkeletons = false;
    bool showMeshes = true;
    bool outlines = true;
    bool outlineOnly = false;
    bool layerOutlines = false;
    bool textures = true;
    bool useMaterialColour = false;
    bool toonShading = false;
    bool altShading = false;
    bool extraShading = false;
    bool solidBoxes = false;
    bool pickFallback = false;
    bool alphaTest = true;
    bool blending = true;
    bool boneJointBoxes = true;
    bool layerSkeletons = true;
    bool polygonOutlines = false;
    bool clearBuffers = true;
    bool pickByLayer = false;
    // The manipulator's link shows the faces bound to its node instead of its bone.
    bool faceMode = false;
    float alphaReference = 0.0f;
    int32_t textureFilter = 2;
    int32_t shaderMode = 0;
    bool boxBones = false;
    int32_t outlineStyle = 0;
    float outlineWidth = 2.0f;
    N3DRGBA outlineColour{0.0f, 0.0f, 0.0f, 1.0f};
    float boneMaxWidth = 6.0f;
    bool pickNodes = true;
    int32_t cullMode = 1;
    const std::vector<N3DNode*>* highlightNodes = nullptr;
    N3DRGBA boneColour{0.0f, 0.0f, 0.5f, 1.0f};
    float boneSizeFactor = 1.0f;
    bool solidBackground = false;
    N3DRGBA clearColour{0.9f, 0.9f, 0.9f, 1.0f};
    N3DRGBA gridColour{0.1f, 0.1f, 0.1f, 1.0f};
    int32_t gridCountX = 10, gridCountZ = 10;
    float gridSpacingX = 50.0f, gridSpacingZ = 50.0f;
    uint32_t displayList = 0;
    int32_t displayListMode = 0;
    std::unique_ptr<N3DShader> shader;

protected:
    // The entries of the map in key order: each with its own materials, or with the replacement as both
    // material and override; the outline width and colour come from the mesh's first layer when
    // per-layer outlines are on. Without useProjected every mesh is drawn with its own transform.
    void DrawMaterialOrder(N3DScene* scene, const N3DMaterialOrderMap& map, N3DMaterial* replacement,
                           bool useProjected);
    void HalfTonePass(N3DObjectLayer* layer, N3DMaterial* overrideMaterial, bool projected);

private:
    int32_t ChosenSlot() const;
    void DeleteDisplayList();
    void SetFilters();
};

// The scene's lights as OpenGL lights 0 to 7 (enabled lights of kinds 1 and 2 only); the number set.
int32_t SetupSceneLights(N3DScene* scene);
void EnableLights(int32_t count);
void ApplyMaterial(const N3DMaterial* material);
void ApplyTextureWrap(const N3DMaterial* material, int32_t slot);
// The slot's texture after asking it to load; null without a slot, a texture or an OpenGL name.
Zantor::ZTOpenGLTexture* GetLoadedTexture(const N3DMaterial* material, int32_t slot);
void LoadCameraMatrices(N3DCamera* camera);
void GroupMeshesByMaterialOrder(N3DMaterialOrderMap& map, N3DObjectLayer* layer, N3DMaterial* overrideMaterial);
// The material's triangles whose flag is set (every flagged triangle for a material without a list);
// false when none is.
bool CollectDrawnFaces(const std::vector<int32_t>& materialTriangles, const std::vector<uint8_t>& flags,
                       std::vector<int32_t>& out);
void CollectSelectedNodeFaces(N3DMesh* mesh, N3DSelect* selection, std::vector<int32_t>& out);
// Builds the IK roots from the selection when an IK root manager exists; nothing otherwise.
void RebuildIkFromSelection(N3DSelect* selection, N3DIKContext* owner);

// The 32 x 32 half-tone stipple: 2 x 2 checks.
const uint8_t* HalfTonePattern();

} // namespace N3DCore
