#pragma once
// The drawing mannequin: a jointed humanoid made from a catalog item. It owns an Nnb item over the model
// that maps the model's skeleton onto the humanoid one and does the 3D work (nearly every operation is
// handed to it), and a rig that poses the figure by handles. Its humanoid skeleton has one fixed rest pose,
// kept as a process-wide table that the Nnb item turns into the preset nodes of its own skeleton.
#include <array>
#include <memory>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include "velkor/core/VKDName.h"
#include "velkor/core/VKDPreset3DItem.h"
#include "velkor/core/VKICatalogItem.h"
#include "velkor/mannequin/VKCNnbItem.h"
#include "velkor/mannequin/VKDDessinDollShape.h"
#include "velkor/rig/VKIAniconRoot.h"

namespace Velkor {

// One bone at rest relative to its parent; the rotation scalar first, before the translation.
struct VKDRestPoseEntry {
    VKDName boneName;
    VKDName parentName;
    std::array<double, 4> rotation{1.0, 0.0, 0.0, 0.0};
    std::array<double, 3> translation{0.0, 0.0, 0.0};
};

class VKIDessinDollItem : public VKI3DItem {
public:
    virtual boost::intrusive_ptr<VKICatalogItem> GetSource() const = 0;
    virtual std::shared_ptr<VKIAniconRoot> GetAniconRoot() const = 0;
    // 0 and 1 for the two stock mannequins, 2 for any other source.
    virtual int32_t GetDollKind() const = 0;
    // 1.0 and nothing done without an inner item.
    virtual double GetScale() const = 0;
    virtual void SetScale(double scale) = 0;
    // 0.0 at or beyond the stored length.
    virtual double GetShapeParameter(uint32_t index) const = 0;
    virtual double GetProportionParameter(uint32_t index) const = 0;
    virtual std::array<double, 2> GetShapePoint() const = 0;
    virtual double GetProportionBlend() const = 0;
    // One value (indices 0 to 3, 0 to 14): the point goes to (0, 0), the blend to 0.3, and the value set
    // reaches the model; another index changes nothing.
    virtual void SetShapeParameter(uint32_t index, double value) = 0;
    virtual void SetProportionParameter(uint32_t index, double value) = 0;
    // Both parameter sets computed from the point and the blend, and applied.
    virtual void SetShapePoint(const std::array<double, 2>& point) = 0;
    virtual void SetProportionBlend(double blend) = 0;
    virtual VKDDessinDollShape GetShapeSettings() const = 0;
    // Stored whole, the parameters applied as they are, and the rig rebuilt.
    virtual void SetShapeSettings(const VKDDessinDollShape& settings) = 0;
    virtual void ApplyPoseEdit() = 0;
    // A new rig over the inner item, posed once; tells the change signal.
    virtual void RebuildAnicon() = 0;
    virtual void BeginPoseEdit(const std::vector<VKDName>& anchorCandidates) = 0;
    virtual void EndPoseEdit() = 0;
};

class VKCDessinDollItem final : public VKIDessinDollItem, public std::enable_shared_from_this<VKCDessinDollItem> {
public:
    // A fresh identifier; no source, no inner item, no rig.
    VKCDessinDollItem();
    ~VKCDessinDollItem() override;
    VKCDessinDollItem(const VKCDessinDollItem&) = delete;
    VKCDessinDollItem& operator=(const VKCDessinDollItem&) = delete;

    // The deformable items' kind name.
    VKDName GetKindName() const override;
    // The source's name.
    VKDName GetName() const override;
    VKDUuid GetUuid() const override { return m_uuid; }
    int32_t GetDerivedModelKind() const override { return 1; }
    std::shared_ptr<const VKIPlacement> GetPlacement() const override;
    std::shared_ptr<VKIPlacement> GetPlacement() override;
    VKDLocation GetWorldLocation() const override;
    VKDLocation GetLocation() const override;
    void SetWorldLocation(const VKDLocation& location) override;
    void SetLocation(const VKDLocation& location) override;
    // Always empty.
    std::shared_ptr<const VKINode> GetRigidRoot() const override { return nullptr; }
    std::shared_ptr<VKINode> GetRigidRoot() override { return nullptr; }
    std::shared_ptr<const VKINode> GetBoneRoot() const override;
    std::shared_ptr<VKINode> GetBoneRoot() override;
    std::shared_ptr<VKINode> GetBoneRootNode() const override;
    std::shared_ptr<const VKIBoneTreeManager> GetBoneTreeManager() const override;
    std::shared_ptr<VKIBoneTreeManager> GetBoneTreeManager() override;
    std::vector<std::shared_ptr<const VKIMesh>> GetMeshes() const override;
    std::vector<std::shared_ptr<VKIMesh>> GetMeshes() override;
    std::vector<std::shared_ptr<VKISkin>> GetSkins() const override;
    std::vector<std::shared_ptr<VKIShape>> GetShapes() const override;
    std::vector<std::shared_ptr<VKIMaterial>> GetMaterials() const override;
    void Update() override;
    boost::signals2::connection ConnectChanged(const std::function<void()>& slot) override;

    boost::intrusive_ptr<VKICatalogItem> GetSource() const override { return m_source; }
    std::shared_ptr<VKIAniconRoot> GetAniconRoot() const override { return m_rig; }
    int32_t GetDollKind() const override { return m_dollKind; }
    double GetScale() const override;
    void SetScale(double scale) override;
    double GetShapeParameter(uint32_t index) const override;
    double GetProportionParameter(uint32_t index) const override;
    std::array<double, 2> GetShapePoint() const override { return m_shape.ShapePoint; }
    double GetProportionBlend() const override { return m_shape.ProportionBlend; }
    void SetShapeParameter(uint32_t index, double value) override;
    void SetProportionParameter(uint32_t index, double value) override;
    void SetShapePoint(const std::array<double, 2>& point) override;
    void SetProportionBlend(double blend) override;
    VKDDessinDollShape GetShapeSettings() const override { return m_shape; }
    void SetShapeSettings(const VKDDessinDollShape& settings) override;
    void ApplyPoseEdit() override;
    void RebuildAnicon() override;
    void BeginPoseEdit(const std::vector<VKDName>& anchorCandidates) override;
    void EndPoseEdit() override;

    // Builds the model, its deformable item and the Nnb item mapped with the source's bone mapping, and
    // the rig; false, with nothing stored, for a null source or a preset that yields no model.
    bool AttachSource(const boost::intrusive_ptr<VKICatalogItem>& source);
    static int32_t DetectDollKind(const boost::intrusive_ptr<VKICatalogItem>& source);
    const std::shared_ptr<VKCNnbItem>& GetInnerItem() const noexcept { return m_inner; }

    // 66 rows, every parent before its child; built on the first call, then shared by every caller.
    static const std::vector<VKDRestPoseEntry>& BuildRestPoseTable();
    // Replaces the list's content with one node per row, in table order, rotations normalised.
    static void GetRestPoseNodes(std::vector<VKDPresetNode>& nodes);

private:
    void ApplyShapeParameters();
    void ApplyProportionParameters();
    // Takes the point and the blend with the parameters made from them; false, nothing changed, when a
    // parameter would be no number.
    bool UpdateFromShapePoint(const std::array<double, 2>& point, double blend);

    VKDUuid m_uuid;
    boost::intrusive_ptr<VKICatalogItem> m_source;
    int32_t m_dollKind = 0;
    VKDDessinDollShape m_shape;
    std::shared_ptr<VKCNnbItem> m_inner;
    std::shared_ptr<VKIAniconRoot> m_rig;
    boost::signals2::signal<void()> m_changed;
};

// Empty for a null source or one whose preset yields no model.
std::shared_ptr<VKCDessinDollItem> CreateDessinDollItem(boost::intrusive_ptr<VKICatalogItem> source);

} // namespace Velkor
