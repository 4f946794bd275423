#pragma once
// A character's skirt: from a skirt preset it builds the frame under the hips, the guide net, the five
// capsule collisions on the hips and legs, the skirt vertices and the cloth simulation; each step hands
// the frame, capsules and ground to the simulation, steps it and reads the points back into the net.
// Deform filters made on request move the skirt mesh with the net.
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "velkor/core/VKDSkirtPreset.h"
#include "velkor/core/VKIMeshDeformFilter.h"
#include "velkor/physics/VKCSkirtDeformFilter.h"

namespace Velkor {

class VKCSkirtNet;
class VKCSkirtCollision;
class VKCSkirtPlacement;
class VKI3DItem;
class VKIClothSimulation;
class VKIDeformItem;
class VKISkirtCollision;
class VKISkirtNet;

// Kept for the callers; the manager reads nothing from it.
using VKDSkirtLinkList = std::vector<std::pair<int32_t, std::weak_ptr<VKI3DItem>>>;

class VKISkirtManager {
public:
    virtual ~VKISkirtManager() = default;
    virtual bool Setup(const VKDSkirtPreset& preset) = 0;
    virtual VKDSkirtLinkList* GetLinks() = 0;
    virtual void SetLinks(const VKDSkirtLinkList& links) = 0;
    virtual VKDSkirtPresetNet GetNetPreset() const = 0;
    virtual void SetNetPreset(const VKDSkirtPresetNet& net) = 0;
    virtual std::shared_ptr<VKISkirtNet> GetNet() const = 0;
    virtual std::shared_ptr<VKISkirtCollision> GetCollision(uint32_t index) const = 0;
    virtual std::shared_ptr<VKIItemDeformFilter> CreateDeformFilter() = 0;
    virtual bool Step(double dt) = 0;
    virtual void Relax() = 0;
    virtual void Reset() = 0;
    virtual void SnapToRest() = 0;
    virtual void Settle() = 0;
    virtual double GetScale() const = 0;
    virtual double GetGravity() const = 0;
    virtual double GetStretchResponse() const = 0;
    virtual double GetGrandparentStiffness() const = 0;
    virtual double GetGroundHeight() const = 0;
    virtual void SetScale(double scale) = 0;
    virtual void SetGravity(double gravity) = 0;
    virtual void SetStretchResponse(double response) = 0;
    virtual void SetGrandparentStiffness(double stiffness) = 0;
    virtual void SetGroundHeight(double height) = 0;
    virtual std::shared_ptr<VKIClothSimulation> GetSimulation() const = 0;
};

class VKCSkirtManager : public VKISkirtManager {
public:
    static constexpr uint32_t kCollisionCount = 5;
    static constexpr int kSettleSteps = 600;
    static constexpr double kSettleStep = 1.0 / 60.0;

    explicit VKCSkirtManager(const std::shared_ptr<VKIDeformItem>& item);
    ~VKCSkirtManager() override;

    // False, changing nothing, without a skirt frame.
    bool Setup(const VKDSkirtPreset& preset) override;
    VKDSkirtLinkList* GetLinks() override { return &m_links; }
    void SetLinks(const VKDSkirtLinkList& links) override { m_links = links; }
    // A default net before a successful setup.
    VKDSkirtPresetNet GetNetPreset() const override;
    // Nothing before a successful setup.
    void SetNetPreset(const VKDSkirtPresetNet& net) override;
    std::shared_ptr<VKISkirtNet> GetNet() const override;
    // Empty past slot 4.
    std::shared_ptr<VKISkirtCollision> GetCollision(uint32_t index) const override;
    std::shared_ptr<VKIItemDeformFilter> CreateDeformFilter() override;
    // dt as given, never limited; false before a successful setup.
    bool Step(double dt) override;
    void Relax() override;
    void Reset() override;
    void SnapToRest() override;
    // 600 steps of 1/60 after one synchronisation.
    void Settle() override;
    double GetScale() const override;
    double GetGravity() const override;
    double GetStretchResponse() const override;
    double GetGrandparentStiffness() const override;
    double GetGroundHeight() const override { return m_groundHeight; }
    void SetScale(double scale) override;
    void SetGravity(double gravity) override;
    void SetStretchResponse(double response) override;
    void SetGrandparentStiffness(double stiffness) override;
    // Reaches the simulation at the next synchronisation.
    void SetGroundHeight(double height) override { m_groundHeight = height; }
    std::shared_ptr<VKIClothSimulation> GetSimulation() const override { return m_simulation; }

    const std::shared_ptr<VKCSkirtPlacement>& GetSkirtFrame() const noexcept { return m_frame; }
    const VKDSkirtVertexMap& GetVertexMap() const noexcept { return m_vertices; }

private:
    bool IsSetUp() const noexcept { return m_net && m_frame; }
    void BuildCollisions(const VKDSkirtPreset& preset);
    void BuildSimulation();
    void Synchronize();

    std::shared_ptr<VKIDeformItem> m_item;
    std::shared_ptr<VKCSkirtNet> m_net;
    std::array<std::shared_ptr<VKCSkirtCollision>, kCollisionCount> m_collisions;
    double m_groundHeight = 0.0;
    std::shared_ptr<VKCSkirtPlacement> m_frame;
    std::shared_ptr<VKIClothSimulation> m_simulation;
    VKDSkirtLinkList m_links;
    VKDSkirtVertexMap m_vertices;
};

// Not set up yet.
std::shared_ptr<VKISkirtManager> CreateSkirtManager(const std::shared_ptr<VKIDeformItem>& item);

} // namespace Velkor
