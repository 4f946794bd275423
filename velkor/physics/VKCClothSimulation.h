/*
 * Puts library interfaces round a particle solver set for one rectangular cloth sheet, its tuning
 * values and its colliders. The simulation holds the setting, a grid view of the sheet and the
 * list of colliders, while the view and each collider hold a shared pointer to a solver set, so
 * the set lasts as long as its longest holder. The constructor takes no setting, so Build has to
 * come before stepping. Gravity and the two stiffness values travel as one array; a collider's
 * stiffness and placement live in the solver object it owns.
 */
#pragma once
// The cloth simulation driver over the cloth solver: builds one sheet from a grid, writes its fixed
// parameters and serves as the handle to step, reset, tune and collide it.
#include <array>
#include <memory>

#include "velkor/physics/RyClothSolver.h"
#include "velkor/physics/VKIClothSimulation.h"

namespace Velkor {

// A view of the sheet by row and column, row first in every lookup. It hands out values, while the
// particle pointer stays private.
class VKCClothNet : public VKIClothNet {
public:
    VKCClothNet(const VKDClothSetting* source, std::shared_ptr<RyCloth::ClothSet> set);
    const VKDClothSetting* GetSource() const override { return m_source; }
    VKDLocation GetLocation() const override;
    void SetLocation(const VKDLocation& location) override;
    uint32_t GetColumnCount() const override { return m_columns; }
    uint32_t GetRowCount() const override { return m_rows; }
    V3d GetPosition(uint32_t row, uint32_t column) const override;
    V3d GetNormal(uint32_t row, uint32_t column) const override;

private:
    const RyCloth::ClothParticle* Particle(uint32_t row, uint32_t column) const;

    // Borrowed, not owned: the setting has to outlive every use of GetSource, also by callers who
    // keep the net after dropping the simulation.
    const VKDClothSetting* m_source;
    // Shared ownership keeps the solver set alive for as long as a caller holds the net.
    std::shared_ptr<RyCloth::ClothSet> m_set;
    uint32_t m_rows = 0;
    uint32_t m_columns = 0;
};

class VKCClothSimulation : public VKIClothSimulation {
public:
    VKCClothSimulation();
    ~VKCClothSimulation() override;

    std::shared_ptr<VKIClothNet> GetClothNet() const override { return m_net; }
    // Narrowed to 32 bits to match the index type of GetCollision.
    uint32_t GetCollisionCount() const override { return uint32_t(m_collisions.size()); }
    std::shared_ptr<VKIClothCollision> GetCollision(uint32_t index) const override;
    void AddCollision(const std::shared_ptr<VKIClothCollision>& collision) override;
    void RemoveCollision(const std::shared_ptr<VKIClothCollision>& collision) override;
    std::shared_ptr<VKIClothCollisionCapsule> CreateCapsuleCollision() override;
    std::shared_ptr<VKIClothCollisionSphere> CreateSphereCollision() override;
    std::shared_ptr<VKIClothCollisionPlane> CreatePlaneCollision() override;
    bool Step(double dt) override;
    // The three getters each fetch the whole array and pick one slot, so the indices must keep the
    // array's order: with {9.8, 0.5, 0.1}, GetStretchResponse gives 0.5.
    double GetGravity() const override { return GetParameters()[0]; }
    double GetStretchResponse() const override { return GetParameters()[1]; }
    double GetGrandparentStiffness() const override { return GetParameters()[2]; }
    double GetGroundOffset() const override;
    void SetGravity(double gravity) override;
    void SetStretchResponse(double response) override;
    void SetGrandparentStiffness(double stiffness) override;
    void SetGroundOffset(double offset) override;
    void Reset() override;

    bool Build(const VKDClothSetting& setting);
    bool ApplyDefaults();
    RyCloth::ClothSkeleton* GetFirstSkeleton() const;
    // Gravity, stretch response, grandparent stiffness.
    std::array<double, 3> GetParameters() const;
    // Takes all three values together, in the order GetParameters returns them. To change gravity
    // alone from {9.8, 0.5, 0.1} to 5, the caller has to pass {5, 0.5, 0.1}, which means reading
    // the other two first.
    void SetParameters(const std::array<double, 3>& values);
    // Returns a reference to the member, valid only while this simulation lives; copy the pointer
    // to hold the solver longer.
    const std::shared_ptr<RyCloth::ClothSet>& GetSolver() const { return m_solver; }

private:
    // Held by value, so a pointer to it ends with the simulation.
    VKDClothSetting m_description;
    std::shared_ptr<VKCClothNet> m_net;
    // Shared ownership: a listed collider stays alive after its creator lets go. The colliders
    // below hold the solver set and not this object, so the list makes no ownership cycle with
    // them.
    std::vector<std::shared_ptr<VKIClothCollision>> m_collisions;
    // Declared last and so released first on destruction; the set itself goes only when the net
    // and the colliders holding it have let go too.
    std::shared_ptr<RyCloth::ClothSet> m_solver;
};

// The library-side colliders: each owns its solver collider and keeps the simulation alive.
class VKCClothCollisionCapsule : public VKIClothCollisionCapsule {
public:
    explicit VKCClothCollisionCapsule(std::shared_ptr<RyCloth::ClothSet> set);
    ~VKCClothCollisionCapsule() override;
    // The kind number tells the shapes apart behind the interface: sphere 1, capsule 2, plane 3. A
    // new shape needs a number of its own.
    int32_t GetKind() const override { return 2; }
    double GetStiffness() const override { return m_collider->GetStiffness(); }
    // Writes through a reference into the solver collider; no copy is kept here that could go
    // stale.
    void SetStiffness(double stiffness) override { m_collider->StiffnessRef() = stiffness; }
    VKDLocation GetLocation() const override { return VKDLocation(m_collider->GetMatrix()); }
    void SetLocation(const VKDLocation& location) override { m_collider->SetMatrix(location.ToMatrix()); }
    bool Attach() override;
    bool Detach() override;
    VKDShapeCapsule GetShape() const override;
    void SetShape(const VKDShapeCapsule& shape) override;
    RyCloth::ClothCollisionCapsule& Collider() { return *m_collider; }

private:
    // Declared before m_set and so destroyed after it: if this object holds the last reference,
    // the solver set goes first and the collider second.
    std::unique_ptr<RyCloth::ClothCollisionCapsule> m_collider;
    std::shared_ptr<RyCloth::ClothSet> m_set;
};

class VKCClothCollisionSphere : public VKIClothCollisionSphere {
public:
    explicit VKCClothCollisionSphere(std::shared_ptr<RyCloth::ClothSet> set);
    ~VKCClothCollisionSphere() override;
    int32_t GetKind() const override { return 1; }
    double GetStiffness() const override { return m_collider->GetStiffness(); }
    void SetStiffness(double stiffness) override { m_collider->StiffnessRef() = stiffness; }
    VKDLocation GetLocation() const override { return VKDLocation(m_collider->GetMatrix()); }
    void SetLocation(const VKDLocation& location) override { m_collider->SetMatrix(location.ToMatrix()); }
    bool Attach() override;
    bool Detach() override;
    VKDShapeSphere GetShape() const override;
    void SetShape(const VKDShapeSphere& shape) override;

private:
    std::unique_ptr<RyCloth::ClothCollisionSphere> m_collider;
    std::shared_ptr<RyCloth::ClothSet> m_set;
};

class VKCClothCollisionPlane : public VKIClothCollisionPlane {
public:
    explicit VKCClothCollisionPlane(std::shared_ptr<RyCloth::ClothSet> set);
    ~VKCClothCollisionPlane() override;
    int32_t GetKind() const override { return 3; }
    double GetStiffness() const override { return m_collider->GetStiffness(); }
    void SetStiffness(double stiffness) override { m_collider->StiffnessRef() = stiffness; }
    // The plane's matrix is a plain field, read and written directly, where the capsule and the
    // sphere go through GetMatrix and SetMatrix.
    VKDLocation GetLocation() const override { return VKDLocation(m_collider->placement); }
    void SetLocation(const VKDLocation& location) override { m_collider->placement = location.ToMatrix(); }
    bool Attach() override;
    bool Detach() override;
    VKDShapePlane GetShape() const override;
    void SetShape(const VKDShapePlane& shape) override;

private:
    std::unique_ptr<RyCloth::ClothCollisionPlane> m_collider;
    std::shared_ptr<RyCloth::ClothSet> m_set;
};

} // namespace Velkor
