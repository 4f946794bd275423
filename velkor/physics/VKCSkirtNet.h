#pragma once
// The skirt's guide net: 16 columns around the waist by 7 rows of points, held as 6 rows of quadrilateral
// elements whose columns wrap; it turns into a cloth simulation and takes the simulated points back. Each
// element keeps the shape it was built with (its rest quad) beside the current one. The capsule
// collisions that keep the cloth out of the hips and legs hang under their bones.
#include <cstdint>
#include <memory>
#include <vector>

#include "velkor/core/VKDShapes.h"
#include "velkor/core/VKDSkirtPreset.h"

namespace Velkor {

class VKCSkirtPlacement;
class VKIClothCollisionCapsule;
class VKIClothNet;
class VKIClothSimulation;
class VKIPlacement;

// Surface parameters on an element and the distance of the point they were found for.
struct VKDSkirtClosest {
    double s = 0.0;
    double t = 0.0;
    double distance = 0.0;
};

class VKCSkirtNetElem {
public:
    VKCSkirtNetElem(int32_t row, int32_t column);
    virtual ~VKCSkirtNetElem() = default;

    int32_t GetRow() const noexcept { return m_row; }
    int32_t GetColumn() const noexcept { return m_column; }
    // k is 0 to 3.
    const V3d& GetCorner(int k) const { return m_current.GetVertex(k); }
    void SetCorner(int k, const V3d& point) { m_current.SetVertex(k, point); }
    const V3d& GetRestCorner(int k) const { return m_rest.GetVertex(k); }
    V3d EvaluateCurrent(double s, double t) const { return m_current.GetPoint(s, t); }
    V3d EvaluateRest(double s, double t) const { return m_rest.GetPoint(s, t); }
    VKDSkirtClosest ClosestOnRest(const V3d& point) const;
    // Also the ball round the rest corners, which holds the whole rest surface.
    void StoreRest();
    const V3d& GetRestCentre() const noexcept { return m_restCentre; }
    double GetRestRadius() const noexcept { return m_restRadius; }
    void BindClothNet(const std::shared_ptr<VKIClothNet>& net) { m_clothNet = net; }
    // The cloth net's points of this element into the current corners; false without net or frame.
    bool Pull(const std::shared_ptr<VKCSkirtPlacement>& frame);
    V3d RestNormalAt(double s, double t) const { return m_rest.GetNormal(s, t); }
    V3d CurrentNormalAt(double s, double t) const { return m_current.GetNormal(s, t); }
    // The shortest turn of the rest normal at (s, t) onto the current one.
    Quatd RotationAt(double s, double t) const;
    // The current normal at (0, 0), (0, 1), (1, 1), (1, 0) for k = 0 to 3: the centre, two edge middles
    // and corner c2, not the corners k.
    V3d CornerNormal(int k) const;

private:
    VKDShapeLQuad m_current;
    VKDShapeLQuad m_rest;
    V3d m_restCentre{0.0, 0.0, 0.0};
    double m_restRadius = 0.0;
    std::shared_ptr<VKIClothNet> m_clothNet;
    int32_t m_row;
    int32_t m_column;
};

class VKCSkirtMeshVertex;

class VKISkirtNet {
public:
    virtual ~VKISkirtNet() = default;
    virtual uint32_t GetColumnCount() const = 0;
    virtual uint32_t GetRowCount() const = 0;
    virtual V3d GetWorldPoint(int32_t row, int32_t column) const = 0;
    virtual VKDSkirtPresetNet GetPreset() const = 0;
    virtual void SetFromPreset(const VKDSkirtPresetNet& preset) = 0;
    virtual V3d GetNormal(int32_t row, int32_t column) const = 0;
};

class VKCSkirtNet : public VKISkirtNet {
public:
    explicit VKCSkirtNet(const std::shared_ptr<VKCSkirtPlacement>& frame) : m_frame(frame) {}

    // Elements in a row; 0 without rows.
    uint32_t GetColumnCount() const override;
    // Point rows: element rows + 1; 0 without rows.
    uint32_t GetRowCount() const override;
    V3d GetWorldPoint(int32_t row, int32_t column) const override;
    // The current points, the identity init location.
    VKDSkirtPresetNet GetPreset() const override;
    // The current corners only.
    void SetFromPreset(const VKDSkirtPresetNet& preset) override;
    V3d GetNormal(int32_t row, int32_t column) const override;

    // Rows and elements from the preset, whose points become the current and the rest shape.
    bool Build(const VKDSkirtPresetNet& preset);
    // Empty outside the element rows; columns wrap.
    std::shared_ptr<VKCSkirtNetElem> GetElement(int32_t row, int32_t column) const;
    // (0, 0, 0) where neither element holding it exists.
    V3d GetPoint(int32_t row, int32_t column) const;
    // A closed cloth of the net's points in simulation lengths, bound to every element.
    std::shared_ptr<VKIClothSimulation> BuildSimulation();
    // The cloth's root to the skirt frame's current place.
    bool PushLocation();
    // The simulated points into the current corners.
    bool Pull();
    // Bound to the nearest element's rest shape (the first of equals in row-then-column order).
    std::shared_ptr<VKCSkirtMeshVertex> FindBinding(const V3d& position, const V3d& normal) const;
    const std::shared_ptr<VKCSkirtPlacement>& GetFrame() const noexcept { return m_frame; }
    const std::shared_ptr<VKIClothNet>& GetClothNet() const noexcept { return m_clothNet; }

private:
    std::shared_ptr<VKIClothNet> m_clothNet;
    std::shared_ptr<VKCSkirtPlacement> m_frame;
    std::vector<std::vector<std::shared_ptr<VKCSkirtNetElem>>> m_rows;
};

// Always built.
std::shared_ptr<VKCSkirtNet> CreateSkirtNet(const VKDSkirtPresetNet& preset,
                                            const std::shared_ptr<VKCSkirtPlacement>& frame);

class VKISkirtCollision {
public:
    virtual ~VKISkirtCollision() = default;
    virtual VKDLocation GetWorldLocation() const = 0;
    virtual void SetWorldLocation(const VKDLocation& location) = 0;
    virtual double GetLength() const = 0;
    virtual void SetLength(double length) = 0;
    virtual double GetRadius() const = 0;
    virtual void SetRadius(double radius) = 0;
    virtual VKDSkirtPresetCollision GetPreset() const = 0;
    virtual void SetFromPreset(const VKDSkirtPresetCollision& preset) = 0;
    virtual VKDLocation GetLocalLocation() const = 0;
    virtual void SetLocalLocation(const VKDLocation& location) = 0;
};

// A capsule in model units on its own placement under a bone's.
class VKCSkirtCollision : public VKISkirtCollision {
public:
    explicit VKCSkirtCollision(const std::shared_ptr<VKIPlacement>& bonePlacement);

    VKDLocation GetWorldLocation() const override;
    void SetWorldLocation(const VKDLocation& location) override;
    double GetLength() const override { return m_length; }
    void SetLength(double length) override { m_length = length; }
    double GetRadius() const override { return m_radius; }
    void SetRadius(double radius) override { m_radius = radius; }
    // The bone name stays empty.
    VKDSkirtPresetCollision GetPreset() const override;
    void SetFromPreset(const VKDSkirtPresetCollision& preset) override;
    VKDLocation GetLocalLocation() const override;
    void SetLocalLocation(const VKDLocation& location) override;

    // A new solver capsule of stiffness 1500 added to the simulation.
    void AttachToSimulation(const std::shared_ptr<VKIClothSimulation>& simulation);
    // Shape and location in simulation space; false without a frame or a solver capsule.
    bool UpdateSolverCapsule(const std::shared_ptr<VKCSkirtPlacement>& frame);
    const std::shared_ptr<VKIPlacement>& GetPlacement() const noexcept { return m_placement; }
    const std::shared_ptr<VKIClothCollisionCapsule>& GetSolverCapsule() const noexcept { return m_capsule; }

private:
    std::shared_ptr<VKIPlacement> m_placement;
    double m_length = 1.0;
    double m_radius = 1.0;
    std::shared_ptr<VKIClothCollisionCapsule> m_capsule;
};

} // namespace Velkor
