#pragma once
// The 3D core's second way into LightWave files, through the LightWave file library: objects and scenes
// the core's own readers refuse (patches, LWOB objects in scenes, pivots, names the library cannot open
// directly) become an object layer whose meshes, materials and names are copies of the library's model.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <Imath/ImathMatrix.h>

#include "n3dcore/N3DString.h"
#include "n3dcore/readers/N3DOBJReader.h"

struct LWObjectContext;
struct LWReadSettings;
struct LWSceneContext;
struct LWSceneItem;
struct LWSceneObject;

namespace N3DCore {

class LWLoadedObjects;
class N3DMesh;
class N3DNode;
class N3DObjectLayer;

// The polygon types each layer is walked by, each a mesh of its own: "FACE", "PTCH", then 0.
extern const uint32_t LWObjectPolygonTypes[3];

// The library contexts of one load, released with the holder.
class CLWManager {
public:
    CLWManager() = default;
    CLWManager(const CLWManager&) = delete;
    CLWManager& operator=(const CLWManager&) = delete;
    virtual ~CLWManager();

    // True when the holder now has the context; false, holding nothing, otherwise. A file the library
    // cannot open under its name is read once more from a plain temporary copy.
    bool OpenObject(const N3DString& path);
    bool OpenScene(const N3DString& path);

    LWObjectContext* objectContext = nullptr;
    LWSceneContext* sceneContext = nullptr;
    N3DString path;
    bool openedFromCopy = false;

private:
    void Release();
    template <class Open>
    bool OpenWith(const N3DString& asked, const char* suffix, Open&& open);
};

// The options every open fills: triangulation and texture coordinates of the colour and diffuse channels.
void FillLWLoadOptions(LWReadSettings& options, const char* contentDirectory);

// Surfaces without an angle of their own get the given one; layers without normals get them computed.
void PrepareLWObjectNormals(LWObjectContext* context, float degrees);
// Surface index to the triangle numbers of that surface.
using N3DLWSurfaceTriangles = std::map<int32_t, std::vector<int32_t>>;
void BuildLWTriangles(LWObjectContext* context, N3DMesh* mesh, N3DLWSurfaceTriangles& triangles);
// A mesh for the selected layer and polygon type, or null when it gets no triangle.
N3DMesh* BuildMeshFromLWLayer(LWObjectContext* context);
N3DObjectLayer* BuildLayerFromLWObject(LWObjectContext* context);
// Backslashes, "/" and ":" become "_".
std::string SanitizeLWName(const std::string& text);
void ReplaceAllInStdString(std::string& text, const std::string& search, const std::string& replacement);
// Every point of every mesh multiplied by the factors.
void ScaleLayerPoints(N3DObjectLayer* layer, float sx, float sy, float sz);
// The bridge's finishing scale: rotation and scale baked into the tree, translations and points scaled.
void FinishLWLibraryLayer(N3DObjectLayer* layer, float scale);

// Each a new layer the caller owns, or null; the settings' scale and smoothing angle (null: 1 and 59.5).
N3DObjectLayer* LoadLWOFileWithLibrary(const N3DString& path, const N3DModelScaleSettings* settings);
N3DObjectLayer* LoadLWSFileWithLibrary(const N3DString& path, const N3DModelScaleSettings* settings);

// The scene half.
// Gives the object item's record its loaded object (a copy of another item's of the same file, or the
// file read with the scene's options); the item's load status becomes 2 when neither works.
void LoadLWSceneItemObject(LWSceneContext* scene, LWSceneItem* item, N3DString& path);
// The same, the other items' objects looked up in (and this one's added to) the load's own index.
void LoadLWSceneItemObject(LWSceneContext* scene, LWSceneItem* item, N3DString& path, LWLoadedObjects& loaded);
// T(x, y, -z) T(-px, -py, pz) S R(h, p, b) R(h', p', b') at time 0, in the core's row-vector form; scale,
// rotation and position only where the item has those channels.
Imath::M44f ComputeLWItemMatrix(LWSceneContext* scene, LWSceneItem* item);
N3DObjectLayer* BuildLayerFromLWScene(LWSceneContext* scene);
// Name kinds: 1 nothing special, 2 the object name comes from the file, 3 from the object's layer.
void MakeSceneNodeNamesUnique(const std::vector<N3DNode*>& nodes, const std::vector<LWSceneObject*>& records,
                              const std::vector<int32_t>& nameKinds);
// For every node the number of earlier nodes of the same name, and of the same object name.
void CountDuplicateNodeNames(const std::vector<N3DNode*>& nodes, std::vector<int32_t>& names,
                             std::vector<int32_t>& objectNames);
N3DString MakeLWItemNodeName(const LWSceneObject* record, int32_t n = 0);
N3DString MakeLWItemName(const LWSceneObject* record, int32_t n = 0);
N3DString MakeLWLayerName(LWObjectContext* object, int32_t position, int32_t n = 0);

} // namespace N3DCore
