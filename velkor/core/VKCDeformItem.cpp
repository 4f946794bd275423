/*
 * Wraps a stored 3D item so that its bones, size and morph weights can change while it is live.
 * Construction builds the bone tree, the deform meshes and their filter chains in one pass and
 * notes where the centre bone stood. The scale setters write to the scale record and then run
 * Update, which flags the vertex arrays and settles the centre bone; after new shape weights or
 * item filters the caller runs Update. Vertices are computed later, when a mesh's array is read.
 */
#include "velkor/core/VKCDeformItem.h"

#include <cmath>

#include "velkor/core/VKDFiniteParameters.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/VKFindNode.h"
#include "velkor/core/VKIBoneTreeManager.h"

namespace Velkor {

const VKDName& DeformItemKindName() {
    static const VKDName kind(Zantor::ZTString("deform_item"));
    return kind;
}

VKCDeformItem::VKCDeformItem(const std::shared_ptr<VKI3DItem>& source)
    : m_source(source), m_placement(CreatePlacement()), m_scaleRecord(std::make_shared<VKCDeformScale>(1.0)) {
    Build();
}

VKCDeformItem::~VKCDeformItem() = default;

// The order counts: the bones and meshes take the placement the constructor has already made, and
// the filters need both the root and the full mesh list. With an empty source the root, manager
// and centre stay null.
void VKCDeformItem::Build() {
    if (!m_source) return;
    m_root = CreateDeformBoneTree(m_source->GetBoneRootNode(), m_placement);
    if (m_root) m_root->SetScaleRecord(m_scaleRecord);
    m_manager = CreateBoneTreeManager(m_root);
    // The pointer to const picks the const overload of GetMeshes, hence the cast back below: a
    // deform mesh holds a non-const VKIMesh.
    const std::shared_ptr<const VKI3DItem> stored = m_source;
    for (const auto& mesh : stored->GetMeshes())
        m_meshes.push_back(std::make_shared<VKCDeformMesh>(std::const_pointer_cast<VKIMesh>(mesh), m_placement));
    // One rebuild after the last mesh gives what a rebuild after each would.
    if (!m_meshes.empty()) RebuildFilters();
    m_skins = m_source->GetSkins();
    if (m_root && m_root->GetFirstChild()) {
        m_centre = FindNodeById(m_root, GetHumanoidBoneNameById(kHipsBone));
        if (!m_centre) m_centre = m_root->GetChild(0);
    }
    if (m_centre && m_centre->GetPlacement()) {
        // m_expectedCentre is the pose Update puts the bone back to and follows the scale; the
        // built pair stays fixed as the base SetScale works from.
        m_expectedCentre = m_centre->GetPlacement()->GetLocation();
        m_builtCentre = m_expectedCentre;
        m_builtScale = m_scaleRecord ? m_scaleRecord->GetScale() : 1.0;
    }
}

void VKCDeformItem::RebuildFilters() {
    const auto skins = m_source ? m_source->GetSkins() : std::vector<std::shared_ptr<VKISkin>>();
    const auto shapes = m_source ? m_source->GetShapes() : std::vector<std::shared_ptr<VKIShape>>();
    m_skinFilter = std::make_shared<VKCSkinDeformFilter>(m_root, skins);
    m_shapeFilter = std::make_shared<VKCShapeDeformFilter>(shapes);
    for (const auto& mesh : m_meshes) {
        // The arrays outlive the chain, so the old filters must go first or the new ones would be
        // stacked on top and deform the vertices twice. Skinning follows the morph because its
        // matrices expect vertices in the stored pose.
        mesh->ResetFilters();
        mesh->AddFilter(m_shapeFilter->CreateMeshFilter(mesh));
        mesh->AddFilter(m_skinFilter->CreateMeshFilter(mesh));
        for (const auto& filter : m_itemFilters)
            if (filter) mesh->AddFilter(filter->CreateMeshFilter(mesh));
    }
}

VKDLocation VKCDeformItem::GetWorldLocation() const {
    return m_placement ? m_placement->GetWorldLocation() : VKDLocation();
}

VKDLocation VKCDeformItem::GetLocation() const { return m_placement ? m_placement->GetLocation() : VKDLocation(); }

void VKCDeformItem::SetWorldLocation(const VKDLocation& location) {
    if (m_placement) m_placement->SetWorldLocation(location);
}

void VKCDeformItem::SetLocation(const VKDLocation& location) {
    if (m_placement) m_placement->SetLocation(location);
}

std::vector<std::shared_ptr<const VKIMesh>> VKCDeformItem::GetMeshes() const {
    return std::vector<std::shared_ptr<const VKIMesh>>(m_meshes.begin(), m_meshes.end());
}

std::vector<std::shared_ptr<VKIMesh>> VKCDeformItem::GetMeshes() {
    return std::vector<std::shared_ptr<VKIMesh>>(m_meshes.begin(), m_meshes.end());
}

std::vector<std::shared_ptr<VKIShape>> VKCDeformItem::GetShapes() const {
    return m_source ? m_source->GetShapes() : std::vector<std::shared_ptr<VKIShape>>();
}

std::vector<std::shared_ptr<VKIMaterial>> VKCDeformItem::GetMaterials() const {
    return m_source ? m_source->GetMaterials() : std::vector<std::shared_ptr<VKIMaterial>>();
}

boost::signals2::connection VKCDeformItem::ConnectChanged(const std::function<void()>&) { return {}; }

namespace {

// True once one of the 16 entries differs by 0.00001 or more: a gap of 0.000004 passes as equal,
// so rounding does not make the item creep at every update. A NaN entry does not count as a
// difference.
bool Differs(const M44d& a, const M44d& b) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::fabs(a[i][j] - b[i][j]) >= 0.00001) return true;
    return false;
}

} // namespace

void VKCDeformItem::Update() {
    for (const auto& mesh : m_meshes)
        if (const auto& vertices = mesh->GetDeformVertexArray()) vertices->MarkDirty();
    if (!m_centre) return;
    const VKDLocation current = m_centre->GetLocation();
    if (!Differs(current.ToMatrix(), m_expectedCentre.ToMatrix())) return;
    // Example with plain shifts: the centre was built at height 100 and a pose lifts it to 105.
    // The bone goes back to 100, the displacement is 5, and the item's world location rises by 5.
    // The current location was read before this reset, otherwise the displacement would be lost.
    m_centre->SetLocation(m_expectedCentre);
    const VKDLocation displacement = m_expectedCentre.Inverse().Compose(current);
    if (m_placement) m_placement->SetWorldLocation(displacement.Compose(m_placement->GetWorldLocation()));
}

void VKCDeformItem::SetScale(double scale) {
    // A scale the bones ignore would still move the centre they are placed by.
    if (!m_scaleRecord || !std::isfinite(scale) || !(scale > kSmallestAppliedScale)) return;
    m_scaleRecord->SetScale(scale);
    // Worked out from the built centre, not from the last expected one, so repeated calls do not
    // pile up rounding. Built at scale 1.0 and height 100, a scale of 1.5 expects 150, and going
    // back to 1.0 gives 100 again. It must be set before Update, which compares the bone with it.
    if (m_builtScale != 0.0) m_expectedCentre.SetPosition(m_builtCentre.GetPosition() * scale / m_builtScale);
    Update();
}

VKDBoneScaleMap VKCDeformItem::GetBoneScales() const {
    return m_scaleRecord ? m_scaleRecord->GetBoneScales() : VKDBoneScaleMap();
}

void VKCDeformItem::SetBoneScales(const VKDBoneScaleMap& scales) {
    if (!m_scaleRecord || !AreFiniteBoneScales(scales)) return;
    m_scaleRecord->SetBoneScales(scales);
    Update();
}

// An item without meshes has no morph filter after construction: reads then give an empty map and
// SetShapeWeights does nothing.
VKDShapeWeightMap VKCDeformItem::GetShapeWeights() const {
    return m_shapeFilter ? m_shapeFilter->GetWeights() : VKDShapeWeightMap();
}

void VKCDeformItem::SetShapeWeights(const VKDShapeWeightMap& weights) {
    if (m_shapeFilter && AreFiniteShapeWeights(weights)) m_shapeFilter->SetWeights(weights);
}

void VKCDeformItem::SetItemFilters(const VKDItemFilterList& filters) {
    // The chains are rebuilt even when the caller passes the item's own list.
    if (&filters != &m_itemFilters) m_itemFilters = filters;
    RebuildFilters();
}

std::shared_ptr<VKIDeformItem> CreateDeformItem(const std::shared_ptr<VKI3DItem>& source) {
    if (!source) return nullptr;
    return std::make_shared<VKCDeformItem>(source);
}

} // namespace Velkor
