#pragma once
// One loaded model in a 3D core scene: its node tree, its meshes with their materials, mesh groups, a pose,
// an override material, the work copies of its texture files and an optional binding to another layer.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

#include "n3dcore/N3DString.h"
#include "n3dcore/scene/N3DNode.h"

namespace N3DCore {

class CTextureFactory;
class N3DBonePerspective;
class N3DCamera;
class N3DLayerBinding;
class N3DMaterial;
class N3DMesh;
class N3DAttachedNode;
class N3DAuxiliaryNode;
class N3DNode;
class N3DPose;
class N3DTextureOwner;
class N3DWeightMap;

// An owned object of a layer that the 3D core only deletes.
class N3DLayerExtension {
public:
    virtual ~N3DLayerExtension() = default;
};

// Meshes grouped under one key; the group owns its meshes and nodes.
class N3DMeshGroup {
public:
    N3DMeshGroup();
    N3DMeshGroup(N3DMeshGroup&& other) noexcept = default;
    N3DMeshGroup& operator=(N3DMeshGroup&& other) noexcept = default;
    N3DMeshGroup(const N3DMeshGroup&) = delete;
    N3DMeshGroup& operator=(const N3DMeshGroup&) = delete;
    // Detaches and deletes every node, then deletes every mesh.
    ~N3DMeshGroup();

    int32_t id = 0;
    N3DString name;
    std::vector<N3DMesh*> meshes;
    std::vector<int32_t> numbers;
    Imath::M44d matrices[3];
    double value = 0.0;
    Imath::M44d matrix;
    std::vector<N3DNode*> nodes;
};

// The key list gives the visiting order of the groups.
class N3DMeshGroupTable {
public:
    N3DMeshGroupTable() = default;
    N3DMeshGroupTable(const N3DMeshGroupTable&) = delete;
    N3DMeshGroupTable& operator=(const N3DMeshGroupTable&) = delete;
    ~N3DMeshGroupTable() { Clear(); }

    void Clear();

    std::vector<int32_t> keys;
    std::map<int32_t, N3DMeshGroup> groups;
};

class N3DObjectLayerBase {
public:
    N3DObjectLayerBase();
    N3DObjectLayerBase(const N3DObjectLayerBase&) = delete;
    N3DObjectLayerBase& operator=(const N3DObjectLayerBase&) = delete;
    virtual ~N3DObjectLayerBase();

    virtual void OnRefresh() {}
    virtual void ResolveTexturePaths(const N3DString& folder, const N3DString& baseFolder, bool recordCopies) = 0;
    virtual void CollectTexturePaths(const N3DString& /*baseFolder*/) {}
    virtual void OnBeforeBounds() {}
    virtual void OnPlace(int32_t /*a*/, int32_t /*b*/) {}

    int32_t GetId() const { return id; }
    bool IsVisible() const { return visible; }

    // Own meshes, then the groups' in the order of the key list.
    int32_t GetMeshCount() const;
    N3DMesh* GetMesh(int32_t index);
    bool ContainsMesh(const N3DMesh* mesh) const;
    bool OwnsNode(N3DNode* node) const;
    // A child of the root ("__GroupRoot", made on first use) named "__RigidRoot<nnn>" carrying the mesh.
    N3DNode* AddMeshNode(N3DMesh* mesh);
    // Appends the mesh and files it under the part and sub-part (a new sub-list for sub-part < 0).
    void AddMeshToPart(N3DMesh* mesh, int32_t part, int32_t subPart);
    // Takes the mesh out of the lists without deleting it.
    void RemoveMesh(N3DMesh* mesh, int32_t part, int32_t subPart, int32_t position, bool deleteNodes);
    void DetachMesh(N3DMesh* mesh);
    // Deletes the nodes made for the mesh, except those shared with other meshes.
    void DeleteMeshNodes(N3DMesh* mesh);
    void SetRoot(N3DNode* node);
    void ClearRoot();
    void DeleteMeshes();
    void StorePose();
    int32_t UpdateBounds();
    void UpdateNodeBounds(N3DNode* node, bool recursive);
    int32_t ClearDeformCaches();

    N3DNode* root = nullptr;
    std::vector<N3DMesh*> meshes;
    std::vector<std::vector<std::vector<N3DMesh*>>> partTable;
    int32_t spareNumber = 0;
    std::unique_ptr<N3DLayerExtension> extension;
    bool spareFlag = false;
    N3DString name;
    bool spareFlag2 = false;
    bool showAllBones = true;
    N3DString spareName;
    std::vector<N3DString> sourceTexturePaths;
    std::vector<N3DString> sparePaths;
    std::vector<N3DString> existingTexturePaths;
    std::map<N3DMesh*, std::vector<N3DNode*>> nodesByMesh;
    std::map<N3DMesh*, std::vector<N3DWeightMap*>> weightMapsByMesh;
    int32_t id;
    int32_t spareRecordNumber = 0;
    float spareRecordScale = 1.0f;
    bool visible = true;
    bool spareFlag3 = false;
    bool pickable = true;
    float spareValue = 0.0f;
    float spareVector[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool overrideOn = false;
    std::unique_ptr<N3DMaterial> overrideMaterial;
    bool spareFlag4 = false;
    std::unique_ptr<N3DPose> pose;
    float attachedPointScale = -1.0f;
    Imath::V3f sparePoint{0.0f, 0.0f, 0.0f};
    N3DMeshGroupTable meshGroups;
    int32_t spareNumber2 = 0;
    // What the model readers record.
    N3DString sourcePath;
    std::vector<N3DString> sceneObjectNames;
    N3DString materialLibraryName;
};

class N3DObjectLayer : public N3DObjectLayerBase {
public:
    N3DObjectLayer();
    ~N3DObjectLayer() override;

    void OnRefresh() override {}
    void ResolveTexturePaths(const N3DString& folder, const N3DString& baseFolder, bool recordCopies) override;
    void CollectTexturePaths(const N3DString& baseFolder) override;
    void OnBeforeBounds() override {}
    void OnPlace(int32_t /*a*/, int32_t /*b*/) override {}
    virtual void OnBindingUpdated() {}
    virtual bool CastsShadow() { return true; }
    virtual bool BuildVertexInfluences();
    virtual Imath::V3f GetPoint(int32_t /*which*/) { return Imath::V3f(0.0f); }
    virtual void OnPoseApplied(N3DPose* /*applied*/, bool /*flag*/) {}

    // One texture per distinct file, made by the factory and owned by the cache once released.
    void PrepareTextures(N3DTextureOwner* cache, CTextureFactory* factory);
    bool ForgetWorkCopy(const N3DString& path);
    // Deletes the work copies that lie inside the temporary folder.
    void DeleteWorkCopies();

    bool HasBonePerspective() const;
    bool IsBonePerspectiveActive() const;
    void SetBonePerspectiveCamera(N3DCamera* camera);
    void UpdateBonePerspectives();
    N3DBonePerspective* GetBoundLayerPerspective() const;
    // Stores the visible flag and sends event 2002.
    void SetVisible(bool value);

    std::unique_ptr<N3DLayerExtension> extension2;
    std::vector<N3DString> workCopies;
    bool attachedPointsAbsolute = true;
    std::unique_ptr<N3DLayerBinding> binding;
    std::vector<N3DAttachedNode*> attachedNodes;
    bool updateFlag = false;
    std::vector<N3DAuxiliaryNode*> auxiliaryNodes;
    std::unique_ptr<N3DBonePerspective> bonePerspective;
};

// A node of a layer outside its root's tree that carries marked points, picked as small circles.
class N3DAttachedNode : public N3DNode {
public:
    std::vector<Imath::V3f> points;
    // One per point; a point is picked only when its mark is set.
    std::vector<uint8_t> marks;
    // The count the points were recorded with; points of another count are not picked.
    int32_t storedPointCount = 0;
    bool pickable = true;
};

// A node of a layer outside its root's tree, picked as the segment from its end point to its translation.
class N3DAuxiliaryNode : public N3DNode {
public:
    Imath::V3f endPoint{0.0f, 0.0f, 0.0f};
    bool pickable = true;
};

class N3DObjectLayerFactory {
public:
    virtual ~N3DObjectLayerFactory() = default;
    // A new, empty layer; null when memory runs out.
    virtual N3DObjectLayer* Create();
};

// The factory the model readers use; a default one until another is installed (null restores it).
N3DObjectLayerFactory* GetObjectLayerFactory();
void SetObjectLayerFactory(N3DObjectLayerFactory* factory);

// Inverse of an OpenGL-style projection in row-vector form; the identity for a projection with a zero scale.
Imath::M44f InvertProjectionMatrix(const Imath::M44f& projection);

} // namespace N3DCore
