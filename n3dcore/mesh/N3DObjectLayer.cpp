/*
 * Holds a layer's meshes, its node tree and its mesh groups, and keeps the raw pointers between
 * them in step. Meshes and weight maps point at nodes they do not own, so removal first detaches
 * the mesh, then deletes the nodes no other mesh lists, and last drops the mesh itself.
 * GetMeshCount and GetMesh present the layer's own meshes and those of its groups as one sequence,
 * which the bounds, cache and influence passes walk. The derived layer adds bone perspectives that
 * are passed along a chain of bound layers.
 */
#include "n3dcore/mesh/N3DObjectLayer.h"

#include <unordered_map>
#include <vector>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "n3dcore/scene/N3DBonePerspective.h"
#include "n3dcore/mesh/N3DLayerBinding.h"
#include "n3dcore/mesh/N3DMaterial.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DNotify.h"
#include "n3dcore/scene/N3DPose.h"

namespace N3DCore {

namespace {

// Layers are made on the UI thread only.
int32_t g_nextLayerId = 0;

N3DObjectLayerFactory g_defaultFactory;
N3DObjectLayerFactory* g_factory = nullptr;

template <class T>
void DeleteAll(std::vector<T*>& items) {
    for (T* item : items) delete item;
    items.clear();
}

std::unique_ptr<N3DMaterial> MakeOverrideMaterial() {
    auto m = std::make_unique<N3DMaterial>();
    m->colors[N3DMaterial::kDiffuse] = {1.0f, 1.0f, 1.0f};
    m->colors[N3DMaterial::kSpecular] = {0.4f, 0.4f, 0.4f};
    m->colors[N3DMaterial::kAmbient] = {0.7f, 0.7f, 0.7f};
    m->colors[N3DMaterial::kEmission] = {0.2f, 0.2f, 0.2f};
    return m;
}

} // namespace

N3DMeshGroup::N3DMeshGroup() = default;

N3DMeshGroup::~N3DMeshGroup() {
    for (N3DNode* node : nodes) {
        if (!node) continue;
        // Unlinked first, or the parent would go on listing a deleted node.
        if (N3DNode* parent = node->GetParent()) parent->RemoveChild(node);
        delete node;
    }
    nodes.clear();
    DeleteAll(meshes);
    id = 0;
}

// Both go together, because GetMesh looks the groups up through keys.
void N3DMeshGroupTable::Clear() {
    groups.clear();
    keys.clear();
}

// Ids count up from 0 in order of construction and are not reused after a layer is gone.
N3DObjectLayerBase::N3DObjectLayerBase()
    : id(g_nextLayerId++), overrideMaterial(MakeOverrideMaterial()), pose(std::make_unique<N3DPose>()) {}

N3DObjectLayerBase::~N3DObjectLayerBase() {
    // Meshes go while the nodes are still alive: detaching reads node names, and the node clean-up
    // follows node pointers.
    DeleteMeshes();
    // Groups go before the tree: a group node hanging in it is unlinked, not deleted twice.
    meshGroups.Clear();
    ClearRoot();
    overrideMaterial.reset();
    extension.reset();
    pose.reset();
}

int32_t N3DObjectLayerBase::GetMeshCount() const {
    size_t count = meshes.size();
    for (const auto& [key, group] : meshGroups.groups) count += group.meshes.size();
    return int32_t(count);
}

// Own meshes come first, then the groups in the order of keys. With 3 own meshes and groups of 2
// and 4, index 5 becomes 2, then 0, and yields the second group's first mesh. The result can be
// null inside the range too, as DeleteMeshes blanks entries while it runs, so callers check it.
N3DMesh* N3DObjectLayerBase::GetMesh(int32_t index) {
    if (index < 0) return nullptr;
    size_t i = size_t(index);
    if (i < meshes.size()) return meshes[i];
    i -= meshes.size();
    for (const int32_t key : meshGroups.keys) {
        const N3DMeshGroup& group = meshGroups.groups[key];
        if (i < group.meshes.size()) return group.meshes[i];
        i -= group.meshes.size();
    }
    return nullptr;
}

// Searches the layer's own list; meshes held by groups are not found.
bool N3DObjectLayerBase::ContainsMesh(const N3DMesh* mesh) const {
    return std::find(meshes.begin(), meshes.end(), mesh) != meshes.end();
}

// Climbs to the topmost parent, so a group node that does not hang under root is not owned in this
// sense.
bool N3DObjectLayerBase::OwnsNode(N3DNode* node) const {
    if (!node) return false;
    while (node->GetParent()) node = node->GetParent();
    return node == root;
}

// The layer takes over the mesh and binds it to a new child of root, creating root when there is
// none. The child's name ends in the current mesh count padded to three digits: 7 gives 007, while
// 1234 stays as it is.
N3DNode* N3DObjectLayerBase::AddMeshNode(N3DMesh* mesh) {
    if (!mesh) return nullptr;
    if (!root) {
        auto* top = new N3DNode;
        ClearRoot();
        root = top;
        root->SetName(N3DString("__GroupRoot"));
    }
    auto* child = new N3DNode;
    root->AddChild(child);
    std::string number = std::to_string(meshes.size());
    if (number.size() < 3) number.insert(0, 3 - number.size(), '0');
    const N3DString text(("__RigidRoot" + number).c_str());
    child->SetName(text);
    mesh->boundNodeName = text;
    mesh->boundNode = child;
    meshes.push_back(mesh);
    return child;
}

// The mesh joins the flat list in any case; partTable merely refers to it. A negative subPart
// opens a new sub-list, otherwise the tables grow as needed: part 2, subPart 1 on an empty table
// makes three parts, the last with two sub-lists and the mesh in the second.
void N3DObjectLayerBase::AddMeshToPart(N3DMesh* mesh, int32_t part, int32_t subPart) {
    if (!mesh) return;
    meshes.push_back(mesh);
    if (part < 0) return;
    if (partTable.size() < size_t(part) + 1) partTable.resize(size_t(part) + 1);
    auto& subLists = partTable[size_t(part)];
    if (subPart < 0) {
        subLists.push_back({mesh});
        return;
    }
    if (subLists.size() < size_t(subPart) + 1) subLists.resize(size_t(subPart) + 1);
    subLists[size_t(subPart)].push_back(mesh);
}

// The mesh is not deleted, so it belongs to the caller afterwards. The table is edited by index
// alone, even if the mesh was not found: a negative subPart empties the part but keeps its slot, a
// position of 0 or less removes the whole sub-list, and a larger one removes a single entry.
void N3DObjectLayerBase::RemoveMesh(N3DMesh* mesh, int32_t part, int32_t subPart, int32_t position,
                                    bool deleteNodes) {
    const auto it = std::find(meshes.begin(), meshes.end(), mesh);
    if (mesh && it != meshes.end()) {
        DetachMesh(mesh);
        if (deleteNodes) {
            DeleteMeshNodes(mesh);
        } else {
            const auto maps = weightMapsByMesh.find(mesh);
            if (maps != weightMapsByMesh.end()) {
                for (N3DWeightMap* map : maps->second) {
                    if (map) map->node = nullptr;
                }
                weightMapsByMesh.erase(maps);
            }
        }
        meshes.erase(std::find(meshes.begin(), meshes.end(), mesh));
    }
    if (part < 0 || size_t(part) >= partTable.size()) return;
    auto& subLists = partTable[size_t(part)];
    if (subPart < 0) {
        subLists.clear();
        return;
    }
    if (size_t(subPart) >= subLists.size()) return;
    auto& list = subLists[size_t(subPart)];
    if (position <= 0) {
        subLists.erase(subLists.begin() + subPart);
    } else if (size_t(position) < list.size()) {
        list.erase(list.begin() + position);
    }
}

// Must run while the nodes exist, since each linked weight map takes over its node's name before
// the pointer is dropped. The dominant-node tables and deformed lists came from those nodes, so
// they are renewed or emptied as well.
void N3DObjectLayerBase::DetachMesh(N3DMesh* mesh) {
    if (!mesh) return;
    mesh->boundNode = nullptr;
    mesh->boundNodeId = -1;
    for (N3DWeightMap* map : mesh->weightMaps) {
        if (!map || !map->node) continue;
        map->name = map->node->name;
        map->node = nullptr;
        map->nodeId = -1;
    }
    mesh->AssignDominantNodes();
    mesh->ClearDeformCache();
}

// Deletes the nodes listed for this mesh, except those listed for another mesh too. Listed nodes
// are cut from their parents before the first delete, so no doomed node sits beneath another and
// gets deleted along with it.
void N3DObjectLayerBase::DeleteMeshNodes(N3DMesh* mesh) {
    std::set<N3DNode*> shared;
    for (const auto& [other, list] : nodesByMesh) {
        if (other != mesh) shared.insert(list.begin(), list.end());
    }
    std::vector<N3DNode*> doomed;
    const auto entry = nodesByMesh.find(mesh);
    if (entry != nodesByMesh.end()) {
        for (N3DNode* listed : entry->second) {
            if (!listed) continue;
            // Depth first, children from the last; shared nodes are unlinked so that they survive.
            std::vector<N3DNode*> stack{listed}, walk;
            while (!stack.empty()) {
                N3DNode* node = stack.back();
                stack.pop_back();
                walk.push_back(node);
                for (N3DNode* child : node->GetChildren()) stack.push_back(child);
            }
            // Unlinking waits until the walk is complete, because RemoveChild alters the child
            // lists that the walk reads.
            for (N3DNode* node : walk) {
                if (shared.count(node) && node->GetParent()) node->GetParent()->RemoveChild(node);
            }
        }
        for (N3DNode* listed : entry->second) {
            if (!listed || shared.count(listed)) continue;
            if (N3DNode* parent = listed->GetParent()) parent->RemoveChild(listed);
            doomed.push_back(listed);
        }
        nodesByMesh.erase(entry);
    }
    const int32_t count = GetMeshCount();
    for (N3DNode* node : doomed) {
        for (int32_t i = 0; i < count; ++i) {
            N3DMesh* m = GetMesh(i);
            if (!m) continue;
            for (N3DWeightMap* map : m->weightMaps) {
                // Other meshes may be weighted to this subtree, so their pointers are cleared
                // before it goes.
                if (map && map->node && (map->node == node || node->IsAncestorOf(map->node, true))) map->node = nullptr;
            }
        }
        delete node;
    }
    weightMapsByMesh.erase(mesh);
}

// The layer takes ownership. The node must not be the current root or part of its tree, which is
// deleted first; null leaves the layer without a tree.
void N3DObjectLayerBase::SetRoot(N3DNode* node) {
    ClearRoot();
    root = node;
}

// The per-mesh lists point into the tree and go with it. Node pointers inside the meshes are not
// reset here, so meshes that stay in use have to be detached beforehand.
void N3DObjectLayerBase::ClearRoot() {
    nodesByMesh.clear();
    weightMapsByMesh.clear();
    delete root;
    root = nullptr;
}

void N3DObjectLayerBase::DeleteMeshes() {
    for (N3DMesh*& mesh : meshes) {
        if (!mesh) continue;
        DetachMesh(mesh);
        DeleteMeshNodes(mesh);
        N3DMesh* gone = mesh;
        // Out of the list first: the node clean-up of the next meshes walks the list.
        mesh = nullptr;
        delete gone;
    }
    nodesByMesh.clear();
    weightMapsByMesh.clear();
    meshes.clear();
    partTable.clear();
}

void N3DObjectLayerBase::StorePose() {
    if (!pose) return;
    pose->Clear();
    if (root) pose->AddNodeFromScene(root, nullptr, true);
}

int32_t N3DObjectLayerBase::UpdateBounds() {
    if (!root) return 0;
    // Boxes are only extended below, so without the reset they could never shrink.
    root->ResetBounds(true);
    UpdateNodeBounds(root, true);
    return 0;
}

void N3DObjectLayerBase::UpdateNodeBounds(N3DNode* node, bool recursive) {
    if (!node) return;
    // A mesh bound to a node adds to that node alone, so each node asks only its own meshes and the
    // unbound ones; boxes join by minimum and maximum, which no order changes.
    std::unordered_map<const N3DNode*, std::vector<N3DMesh*>> bound;
    std::vector<N3DMesh*> unbound;
    const int32_t count = GetMeshCount();
    for (int32_t i = 0; i < count; ++i) {
        N3DMesh* mesh = GetMesh(i);
        if (!mesh) continue;
        if (mesh->boundNode)
            bound[mesh->boundNode].push_back(mesh);
        else
            unbound.push_back(mesh);
    }
    std::vector<N3DNode*> stack{node};
    while (!stack.empty()) {
        N3DNode* n = stack.back();
        stack.pop_back();
        if (const auto own = bound.find(n); own != bound.end())
            for (N3DMesh* mesh : own->second) n->bounds.extendBy(mesh->GetNodeBounds(n));
        for (N3DMesh* mesh : unbound) n->bounds.extendBy(mesh->GetNodeBounds(n));
        if (!recursive) break;
        const auto& children = n->GetChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
}

int32_t N3DObjectLayerBase::ClearDeformCaches() {
    const int32_t count = GetMeshCount();
    for (int32_t i = 0; i < count; ++i) {
        if (N3DMesh* mesh = GetMesh(i)) mesh->ClearDeformCache();
    }
    return count;
}

N3DObjectLayer::N3DObjectLayer() = default;

N3DObjectLayer::~N3DObjectLayer() {
    DeleteWorkCopies();
    extension2.reset();
    binding.reset();
    DeleteAll(attachedNodes);
    DeleteAll(auxiliaryNodes);
    bonePerspective.reset();
}

// Stops with false at the first null mesh or failed build, leaving the meshes before it rebuilt. A
// layer without meshes succeeds.
bool N3DObjectLayer::BuildVertexInfluences() {
    const int32_t count = GetMeshCount();
    for (int32_t i = 0; i < count; ++i) {
        N3DMesh* mesh = GetMesh(i);
        if (!mesh || !mesh->influences.Build(true)) return false;
    }
    return true;
}

bool N3DObjectLayer::HasBonePerspective() const { return bonePerspective && bonePerspective->enabled; }

// The value is stored before the notification goes out, which happens even when nothing changed.
void N3DObjectLayer::SetVisible(bool value) {
    visible = value;
    SendNotify(2002, nullptr);
}

bool N3DObjectLayer::IsBonePerspectiveActive() const {
    return bonePerspective && bonePerspective->IsPerspectiveActive();
}

// Follows the bound layers and ends at the first one without a bone perspective, even if a later
// one has it. The chain must not lead back to itself, or the loop would not end.
void N3DObjectLayer::SetBonePerspectiveCamera(N3DCamera* camera) {
    for (N3DObjectLayer* layer = this; layer && layer->bonePerspective;
         layer = layer->binding ? layer->binding->boundLayer.get() : nullptr)
        layer->bonePerspective->SetCamera(camera);
}

void N3DObjectLayer::UpdateBonePerspectives() {
    for (N3DObjectLayer* layer = this; layer && layer->bonePerspective;
         layer = layer->binding ? layer->binding->boundLayer.get() : nullptr)
        layer->bonePerspective->Update();
}

N3DBonePerspective* N3DObjectLayer::GetBoundLayerPerspective() const {
    if (!binding || !binding->boundLayer) return nullptr;
    return binding->boundLayer->bonePerspective.get();
}

N3DObjectLayer* N3DObjectLayerFactory::Create() { return new N3DObjectLayer; }

N3DObjectLayerFactory* GetObjectLayerFactory() { return g_factory ? g_factory : &g_defaultFactory; }

// The pointer is kept without ownership, so the factory must outlive its use; null brings back the
// default one.
void SetObjectLayerFactory(N3DObjectLayerFactory* factory) { g_factory = factory; }

// Inverts two matrix shapes directly, told apart by p[2][3]: near 0 means parallel projection,
// otherwise perspective. If an element to divide by is below eps, the identity comes back, so a
// caller cannot tell that case from a genuine identity result.
Imath::M44f InvertProjectionMatrix(const Imath::M44f& p) {
    constexpr float eps = 5e-6f;
    Imath::M44f r;
    if (std::fabs(p[2][3]) < eps) {
        if (std::fabs(p[0][0]) < eps || std::fabs(p[1][1]) < eps || std::fabs(p[2][2]) < eps) return r;
        r[0][0] = 1.0f / p[0][0];
        r[1][1] = 1.0f / p[1][1];
        r[2][2] = 1.0f / p[2][2];
        // Undoes the offset after the scale: with p[0][0] = 0.5 and p[3][0] = 0.25, x = 4 projects
        // to 2.25, and 2.25 * 2 - 0.5 is 4 again.
        r[3][0] = -p[3][0] / p[0][0];
        r[3][1] = -p[3][1] / p[1][1];
        r[3][2] = -p[3][2] / p[2][2];
        return r;
    }
    // The formulas below rely on p[2][3] being -1 and p[3][3] being 0. p[2][2] is not tested
    // because nothing is divided by it.
    if (std::fabs(p[0][0]) < eps || std::fabs(p[1][1]) < eps || std::fabs(p[3][2]) < eps) return r;
    r.makeIdentity();
    r[0][0] = 1.0f / p[0][0];
    r[1][1] = 1.0f / p[1][1];
    // Depth is recovered from w alone through r[3][2], so the 1 left by makeIdentity has to go.
    r[2][2] = 0.0f;
    r[3][3] = p[2][2] / p[3][2];
    r[2][3] = 1.0f / p[3][2];
    r[3][0] = p[2][0] / p[0][0];
    r[3][1] = p[2][1] / p[1][1];
    r[3][2] = -1.0f;
    return r;
}

} // namespace N3DCore
