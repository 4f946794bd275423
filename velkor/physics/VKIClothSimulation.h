#pragma once
// The library side of a cloth simulation: the grid a user describes, the simulation handle, the read-only
// view of the simulated grid, and colliders the user adds.
#include <cstdint>
#include <memory>
#include <vector>

#include "velkor/core/VKDLocation.h"
#include "velkor/core/VKDShapes.h"

namespace Velkor {

// A grid of points; rows all have the same length. Closed makes each row a ring.
class VKDClothSetting {
public:
    VKDClothSetting() = default;
    VKDClothSetting(uint32_t rows, uint32_t columns);
    virtual ~VKDClothSetting() = default;
    VKDClothSetting(const VKDClothSetting&) = default;
    VKDClothSetting& operator=(const VKDClothSetting&) = default;

    bool IsClosed() const { return m_closed != 0; }
    void SetClosed(bool closed) { m_closed = closed ? 1 : 0; }
    uint32_t GetRowCount() const { return uint32_t(m_points.size()); }
    // The length of row 0.
    uint32_t GetColumnCount() const { return m_points.empty() ? 0 : uint32_t(m_points[0].size()); }
    // (0, 0, 0) out of range.
    V3d GetPoint(uint32_t row, uint32_t column) const;
    // Ignored out of range.
    void SetPoint(uint32_t row, uint32_t column, double x, double y, double z);

private:
    uint8_t m_closed = 1;
    std::vector<std::vector<V3d>> m_points;
};

class VKIClothNet {
public:
    virtual ~VKIClothNet() = default;
    virtual const VKDClothSetting* GetSource() const = 0;
    virtual VKDLocation GetLocation() const = 0;
    // Moves the cloth root; row 0 follows it on the next step.
    virtual void SetLocation(const VKDLocation& location) = 0;
    virtual uint32_t GetColumnCount() const = 0;
    virtual uint32_t GetRowCount() const = 0;
    virtual V3d GetPosition(uint32_t row, uint32_t column) const = 0;
    virtual V3d GetNormal(uint32_t row, uint32_t column) const = 0;
};

class VKIClothCollision {
public:
    virtual ~VKIClothCollision() = default;
    // 1 sphere, 2 capsule, 3 plane.
    virtual int32_t GetKind() const = 0;
    virtual double GetStiffness() const = 0;
    virtual void SetStiffness(double stiffness) = 0;
    virtual VKDLocation GetLocation() const = 0;
    virtual void SetLocation(const VKDLocation& location) = 0;
    virtual bool Attach() = 0;
    virtual bool Detach() = 0;
};

class VKIClothCollisionCapsule : public VKIClothCollision {
public:
    virtual VKDShapeCapsule GetShape() const = 0;
    virtual void SetShape(const VKDShapeCapsule& shape) = 0;
};

class VKIClothCollisionSphere : public VKIClothCollision {
public:
    virtual VKDShapeSphere GetShape() const = 0;
    virtual void SetShape(const VKDShapeSphere& shape) = 0;
};

class VKIClothCollisionPlane : public VKIClothCollision {
public:
    virtual VKDShapePlane GetShape() const = 0;
    // The normal is stored as given, not normalised.
    virtual void SetShape(const VKDShapePlane& shape) = 0;
};

class VKIClothSimulation {
public:
    virtual ~VKIClothSimulation() = default;
    virtual std::shared_ptr<VKIClothNet> GetClothNet() const = 0;
    virtual uint32_t GetCollisionCount() const = 0;
    // Empty at or past the count.
    virtual std::shared_ptr<VKIClothCollision> GetCollision(uint32_t index) const = 0;
    virtual void AddCollision(const std::shared_ptr<VKIClothCollision>& collision) = 0;
    virtual void RemoveCollision(const std::shared_ptr<VKIClothCollision>& collision) = 0;
    virtual std::shared_ptr<VKIClothCollisionCapsule> CreateCapsuleCollision() = 0;
    virtual std::shared_ptr<VKIClothCollisionSphere> CreateSphereCollision() = 0;
    virtual std::shared_ptr<VKIClothCollisionPlane> CreatePlaneCollision() = 0;
    // The time step reaches the solver in single precision.
    virtual bool Step(double dt) = 0;
    virtual double GetGravity() const = 0;
    virtual double GetStretchResponse() const = 0;
    virtual double GetGrandparentStiffness() const = 0;
    virtual double GetGroundOffset() const = 0;
    virtual void SetGravity(double gravity) = 0;
    virtual void SetStretchResponse(double response) = 0;
    virtual void SetGrandparentStiffness(double stiffness) = 0;
    virtual void SetGroundOffset(double offset) = 0;
    // Every particle back on its bone proxy, carried by the current root, at rest.
    virtual void Reset() = 0;
};

std::shared_ptr<VKIClothSimulation> CreateClothSimulation(const VKDClothSetting& setting);

} // namespace Velkor
