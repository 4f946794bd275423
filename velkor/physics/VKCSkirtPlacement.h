#pragma once
// The skirt frame: a placement hung under the hips bone in which the skirt's guide net lives, and the
// matrices that carry its points into simulation space (the model's lengths over SkirtScale, the model
// scale taken out) and back.
#include <memory>

#include "velkor/core/VKDLocation.h"

namespace Velkor {

class VKIDeformItem;
class VKIPlacement;

// Model lengths over this are simulation lengths.
constexpr double SkirtScale = 10.0;

class VKCSkirtPlacement {
public:
    explicit VKCSkirtPlacement(const std::shared_ptr<VKIPlacement>& framePlacement);
    virtual ~VKCSkirtPlacement() = default;

    double GetScale() const noexcept { return m_scale; }
    void SetScale(double scale) noexcept { m_scale = scale; }
    const std::shared_ptr<VKIPlacement>& GetFramePlacement() const noexcept { return m_frame; }
    const M44d& GetSimulationMatrix() const noexcept { return m_simulation; }
    const M44d& GetRestOffset() const noexcept { return m_offset; }

    // The rest offset from the frame as it stands now; meant for scale 1.
    void Bind();
    // The simulation matrix from the frame's current place.
    void Update();
    // The placement's world location with the model scale taken out, in simulation space.
    VKDLocation GetSimulationLocation(const std::shared_ptr<VKIPlacement>& placement) const;
    // A skirt-frame point in the world (the model scale applied).
    V3d ToWorld(const V3d& point) const;
    // A simulation-space point in the skirt frame.
    V3d ToSkirt(const V3d& point) const;
    // A ground height in model units as the simulation's ground offset.
    double GroundValue(double height) const;

private:
    // The placement's world matrix with the parent's translation divided by the scale.
    M44d FrameMatrix(const std::shared_ptr<VKIPlacement>& placement) const;

    double m_scale = 1.0;
    std::shared_ptr<VKIPlacement> m_frame;
    M44d m_simulation;
    M44d m_offset;
};

// Empty when the item has no "hips_bb_" bone with a placement. At creation the frame is the item's own.
std::shared_ptr<VKCSkirtPlacement> CreateSkirtPlacement(const std::shared_ptr<VKIDeformItem>& item);

} // namespace Velkor
