#pragma once
// The 3D core's reader of LightWave objects of the second format: one mesh per layer and per further
// polygon list, with surfaces, image textures and texture coordinates.
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <memory>
#include <vector>

#include <Imath/ImathVec.h>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTString.h"
#include "n3dcore/readers/N3DLightWaveLoad.h"
#include "n3dcore/N3DString.h"

namespace N3DCore {

class N3DMaterial;
class N3DMesh;
class N3DObjectLayer;

// A material's image-map settings.
struct N3DTextureMapping {
    Imath::V3f centre{0.0f, 0.0f, 0.0f};
    Imath::V3f size{0.0f, 0.0f, 0.0f};
    Imath::V3f rotation{0.0f, 0.0f, 0.0f};
    int32_t axis = 2;        // 0 x, 1 y, 2 z
    int32_t projection = 4;  // 0 planar, 1 cubic, 4 vertex-map coordinates
    float wrapWidth = 1.0f;
    float wrapHeight = 1.0f;
};
using N3DTextureMappingMap = std::map<N3DMaterial*, N3DTextureMapping>;

// The texture coordinate of a point under a planar or cubic mapping; (0, 0, 0) for other projections. A
// zero size x or y is set to 1 in the mapping itself.
Imath::V3f ProjectTexturePoint(float px, float py, float pz, float nx, float ny, float nz, float ox, float oy,
                               float oz, N3DTextureMapping& mapping);

struct N3DLWO2PolygonRecord {
    int32_t first = -1;
    int32_t second = -1;
    int32_t list = -1;
};

struct N3DLWO2UVMap {
    Zantor::ZTString name;
    std::vector<Imath::V3f> uvs;
    std::vector<uint32_t> points;
    std::vector<uint32_t> polygons;
};

struct N3DLWO2MeshData {
    std::vector<N3DLWO2PolygonRecord> polygons;
    std::vector<std::vector<int32_t>> largePolygons;
    std::vector<N3DLWO2UVMap> vmaps;
    std::vector<N3DLWO2UVMap> vmads;
};

struct N3DLWO2LayerInfo {
    int32_t number = -1;
    int32_t flags = -1;
    Imath::V3f pivot{0.0f, 0.0f, 0.0f};
    N3DString name;
    int32_t parent = -1;
};
using N3DLWO2LayerInfoMap = std::map<N3DMesh*, N3DLWO2LayerInfo>;

// A tag's material; owned here until a mesh lists it.
struct N3DLWO2TagMaterial {
    N3DMaterial* material = nullptr;
    std::unique_ptr<N3DMaterial> owned;
};
using N3DLWO2TagMaterials = std::map<uint32_t, N3DLWO2TagMaterial>;

class N3DLWO2Reader {
public:
    explicit N3DLWO2Reader(N3DLightWaveLoadSettings* settings);
    ~N3DLWO2Reader();
    N3DLWO2Reader(const N3DLWO2Reader&) = delete;
    N3DLWO2Reader& operator=(const N3DLWO2Reader&) = delete;

    // The chunk walk's steps; each reads one chunk whose header has been read (end: the chunk's end).
    N3DMesh* BeginMesh(N3DLWO2TagMaterials& tags, std::vector<N3DMesh*>& meshes, N3DMesh* current);
    bool ReadLayer(N3DMesh* mesh, Zantor::ZTImportStream& in, int64_t end, N3DLWO2LayerInfoMap& layers);
    bool ReadPoints(N3DMesh* mesh, Zantor::ZTImportStream& in, int64_t end);
    bool ReadPolygons(N3DMesh* mesh, Zantor::ZTImportStream& in, int64_t end);
    bool ReadTags(N3DLWO2TagMaterials& tags, N3DMesh* current, Zantor::ZTImportStream& in, int64_t end);
    bool ReadPolygonTags(N3DLWO2TagMaterials& tags, N3DMesh* mesh, Zantor::ZTImportStream& in, int64_t end);
    bool ReadVertexMap(N3DMesh* mesh, Zantor::ZTImportStream& in, int64_t end);
    bool ReadDiscontinuousVertexMap(N3DMesh* mesh, Zantor::ZTImportStream& in, int64_t end);
    // Surfaces, clips and texture coordinates.
    // The surface's name goes to surfaceName when one is given.
    bool ReadSurface(N3DLWO2TagMaterials& tags, N3DMesh* current, Zantor::ZTImportStream& in, int64_t end,
                     N3DTextureMappingMap& mappings, N3DString* surfaceName = nullptr);
    bool ReadTextureBlock(N3DMesh* current, Zantor::ZTImportStream& in, int64_t end, N3DTextureMappingMap& mappings,
                          N3DMaterial* material);
    bool ReadClip(N3DMesh* current, Zantor::ZTImportStream& in, int64_t end);
    // Copies what the surface of that name set into the materials of that name that meshes already hold.
    void PropagateSurface(N3DLWO2TagMaterials& tags, std::vector<N3DMesh*>& meshes, const N3DString& name);
    void ApplyUVMaps(N3DMesh* mesh);
    void ProjectTextureCoordinates(N3DMesh* mesh, N3DTextureMappingMap& mappings);
    // Frees the tag materials no mesh lists and every mesh made.
    void DeleteUnusedMaterials(N3DLWO2TagMaterials& tags, std::vector<N3DMesh*>& meshes, N3DMesh* current);

    // Finishes one mesh and adds it to the layer; false when it got no node.
    bool BuildMesh(const Zantor::ZTString& path, const N3DString& prefix, N3DObjectLayer* layer, N3DMesh* mesh,
                   int32_t group, int32_t index, N3DTextureMappingMap& mappings, N3DLWO2LayerInfoMap& layers,
                   bool prefixed, bool halfTurnY, N3DLightWaveLoadSettings* settings);

    std::map<uint32_t, Zantor::ZTString> clipPaths;
    std::map<N3DString, Zantor::ZTString> surfaceUVNames;
    std::map<N3DMesh*, N3DLWO2MeshData> meshData;
    N3DLightWaveLoadSettings* settings = nullptr;

private:
    Zantor::ZTData m_text;
    // The walk's mapping table, so that a freed material's entry goes with it.
    N3DTextureMappingMap* m_mappings = nullptr;
    // Tag numbers and the materials meshes list, by name, so that a surface reaches its own name's
    // materials without walking every tag and every mesh.
    std::unordered_map<std::u16string, std::set<uint32_t>> m_tagsByName;
    std::unordered_map<std::u16string, std::vector<N3DMaterial*>> m_listedByName;
    void ListMaterial(N3DMesh* mesh, N3DMaterial* material);
    // Tags whose material a mesh took, or a surface mapped, since the last layer began: the only ones a
    // new layer has to give a fresh material.
    std::vector<uint32_t> m_takenSinceLayer;
    std::vector<uint32_t> m_mappedSinceLayer;
    friend bool ReadLWO2Chunks(N3DLWO2Reader&, Zantor::ZTImportStream&, N3DLWO2LayerInfoMap&,
                               std::vector<N3DMesh*>&, N3DTextureMappingMap&);
    void Forget(N3DMaterial* material);
};

N3DObjectLayer* ReadLWO2Object(N3DLWO2Reader& reader, const Zantor::ZTString& path,
                               std::shared_ptr<Zantor::ZTStream> stream, Zantor::ZTImportStream& in);
bool ReadLWO2Chunks(N3DLWO2Reader& reader, Zantor::ZTImportStream& in, N3DLWO2LayerInfoMap& layers,
                    std::vector<N3DMesh*>& meshes, N3DTextureMappingMap& mappings);
// A mesh copied from one BuildMesh finished, for a scene's second reference to its file: normals, node,
// name and base path as BuildMesh gives them; false when it got no node.
bool AddLWSMeshCopy(const Zantor::ZTString& resolvedPath, const N3DString& fileName, N3DObjectLayer* layer,
                    N3DMesh* mesh, N3DLightWaveLoadSettings* settings);
// Deletes, last first, the layer's meshes without points whose node is missing or has no children,
// dropping each from made as well.
void RemoveEmptyMeshes(N3DObjectLayer* layer, std::vector<N3DMesh*>& made);
// Every mesh gets "_<n>" with the first n that no earlier mesh's new name has.
void MakeMeshNamesUnique(N3DObjectLayer* layer);
void FormatIndexedName(Zantor::ZTString& out, const Zantor::ZTString& name, int32_t number);

} // namespace N3DCore
