#pragma once
// The cloth solver's collision shapes and colliders: penalty forces that keep particles above the ground
// and out of spheres and capsules, tested at the particle and on the edges to its neighbours, statically
// or swept over the step. Clusters group colliders without a broad phase.
#include <algorithm>
#include <memory>
#include <vector>

#include "velkor/physics/RyClothObjects.h"

namespace Velkor::RyCloth {

struct ClothParticle;

class ColiBase : public RyObj {
public:
    virtual int GetKind() const = 0;
    virtual void UpdateWorld(const M44d&) {}
    // Moves the base while the shape keeps its place in the world.
    virtual void SetBaseMatrix(const M44d& matrix) { m_world = matrix; }
    virtual M44d GetPlacement() const { return M44d(); }
    virtual void SetPlacement(M44d) {}

    M44d& WorldMatrix() { return m_world; }
    const M44d& WorldMatrix() const { return m_world; }
    M44d& LocalMatrix() { return m_local; }

protected:
    M44d m_world;
    M44d m_local;
};

class ColiSphere : public ColiBase {
public:
    int GetKind() const override { return 1; }
    void UpdateWorld(const M44d& w) override;
    void SetBaseMatrix(const M44d& w) override;
    M44d GetPlacement() const override;
    void SetPlacement(M44d m) override;

    V3d worldCentre{0.0, 0.0, 0.0};
    V3d previousWorldCentre{0.0, 0.0, 0.0};
    Vector3Obj centreOffset;
    DoubleObj radius;
    DoubleObj stiffness;
};

// The axis is row 1 (Y) of transform x world; the centre is the transform's translation.
class ColiCapsule : public ColiBase {
public:
    int GetKind() const override { return 6; }
    void UpdateWorld(const M44d& w) override;
    void SetBaseMatrix(const M44d& w) override;
    M44d GetPlacement() const override;
    void SetPlacement(M44d m) override;

    RyTransformObj transform;
    DoubleObj radius;
    DoubleObj length;
    DoubleObj stiffness;
    M44d currentWorld;
    M44d previousWorld;
};

class ClothCollisionPrimitive : public RyObj {
public:
    virtual double GetStiffness() const = 0;
    virtual double& StiffnessRef() = 0;
    virtual void Reset() = 0;
    virtual void Update() = 0;
    virtual void Collide(ClothParticle& particle, double mass) = 0;
    virtual bool MayCollide() const { return true; }
    virtual void Collect(std::vector<ClothCollisionPrimitive*>& list) { list.push_back(this); }
    virtual M44d GetMatrix() const { return m_matrix; }
    virtual void SetMatrix(const M44d& matrix) { m_matrix = matrix; }

protected:
    M44d m_matrix;
};

class ClothCollisionPlane : public ClothCollisionPrimitive {
public:
    // The arguments describe n . x + offset = 0.
    static std::unique_ptr<ClothCollisionPlane> Create(double nx, double ny, double nz, double offset, double stiffness);

    double GetStiffness() const override { return m_stiffness; }
    double& StiffnessRef() override { return m_stiffness; }
    void Reset() override {}
    void Update() override;
    void Collide(ClothParticle& particle, double mass) override;

    V3d localNormal{0.0, 1.0, 0.0};
    double localDistance = 0.0;
    V3d worldNormal{0.0, 0.0, 0.0};
    double worldDistance = 0.0;
    M44d placement;

private:
    double m_stiffness = 0.0;
};

// Sphere and capsule colliders share the centre tracking and the particle and edge tests; only the
// closest point differs.
class ClothCollisionShape : public ClothCollisionPrimitive {
public:
    void Reset() override;
    void Collide(ClothParticle& particle, double mass) override;
    void CollideEdge(ClothParticle& p, ClothParticle& q, double mass, double weight);
    // With the radius and stiffness already read.
    void CollideEdge(ClothParticle& p, ClothParticle& q, double mass, double weight, double radius, double stiffness);

    V3d previousCentre{0.0, 0.0, 0.0};
    V3d centre{0.0, 0.0, 0.0};
    V3d motion{0.0, 0.0, 0.0};

protected:
    virtual double Radius() const = 0;
    // The point the shape pushes from, for x now or (previous) at the start of the step: the nearest point
    // of the axis segment; a sphere is a segment of length 0.
    V3d Closest(const V3d& x, bool previous) const {
        const V3d& c = previous ? previousCentre : centre;
        const double s = std::min(m_halfLength, std::max((x - c).dot(m_axis), -m_halfLength));
        return c + m_axis * s;
    }

    V3d m_axis{0.0, 1.0, 0.0};
    double m_halfLength = 0.0;
};

class ClothCollisionSphere : public ClothCollisionShape {
public:
    // Takes the shape and its name.
    explicit ClothCollisionSphere(std::unique_ptr<ColiSphere> shape);
    double GetStiffness() const override { return m_shape->stiffness.GetDouble(); }
    double& StiffnessRef() override { return m_shape->stiffness.Ref(); }
    void Update() override;
    M44d GetMatrix() const override { return m_shape->WorldMatrix(); }
    void SetMatrix(const M44d& matrix) override { m_shape->WorldMatrix() = matrix; }
    ColiSphere& Shape() { return *m_shape; }

protected:
    double Radius() const override { return m_shape->radius.GetDouble(); }

private:
    std::unique_ptr<ColiSphere> m_shape;
};

class ClothCollisionCapsule : public ClothCollisionShape {
public:
    static std::unique_ptr<ClothCollisionCapsule> Create(std::unique_ptr<ColiCapsule> shape);
    explicit ClothCollisionCapsule(std::unique_ptr<ColiCapsule> shape);
    double GetStiffness() const override { return m_shape->stiffness.GetDouble(); }
    double& StiffnessRef() override { return m_shape->stiffness.Ref(); }
    void Reset() override;
    void Update() override;
    M44d GetMatrix() const override { return m_shape->WorldMatrix(); }
    void SetMatrix(const M44d& matrix) override { m_shape->WorldMatrix() = matrix; }
    ColiCapsule& Shape() { return *m_shape; }

protected:
    double Radius() const override { return m_shape->radius.GetDouble(); }

private:
    // The axis of the current placement, taken when the collider is reset or updated: every test of a
    // step uses it, and the matrix product behind it would otherwise run twice per particle and edge.
    void TakeAxis();

    std::unique_ptr<ColiCapsule> m_shape;
};

// Passes every particle to all its children; deletes the children it holds when it goes.
class ClothCollisionCluster : public ClothCollisionPrimitive {
public:
    ClothCollisionCluster(double x, double y, double z, double radius);
    static std::unique_ptr<ClothCollisionCluster> Create(double radius, double x, double y, double z);
    ~ClothCollisionCluster() override;

    double GetStiffness() const override { return 0.0; }
    double& StiffnessRef() override;
    void Reset() override;
    void Update() override;
    void Collide(ClothParticle& particle, double mass) override;
    void Collect(std::vector<ClothCollisionPrimitive*>& list) override;

    // False when already a child.
    bool AddChildUnique(ClothCollisionPrimitive* child);
    // The first occurrence; the child is not deleted.
    void RemoveChild(ClothCollisionPrimitive* child);
    const std::vector<ClothCollisionPrimitive*>& GetChildren() const { return m_children; }

    V3d localCentre;
    V3d centre;
    V3d previousCentre;
    double radius;

private:
    std::vector<ClothCollisionPrimitive*> m_children;
};

// The temporary description a ClothSet hands to its cloth to build the collider tree.
struct ClothCollisionSphereData {
    virtual ~ClothCollisionSphereData() = default;
    Zantor::ZTString name;
    V3d centre{0.0, 0.0, 0.0};
    double stiffness = 0.0;
    double radius = 0.0;
    ColiSphere* shape = nullptr;
};

struct ClothCollisionCapsuleData {
    virtual ~ClothCollisionCapsuleData() = default;
    Zantor::ZTString name;
    ColiCapsule* shape = nullptr;
};

struct ClothCollisionGroupData {
    Zantor::ZTString name;
    V3d centre{0.0, 0.0, 0.0};
    double radius = 0.0;
    std::vector<ClothCollisionSphereData> spheres;
    std::vector<ClothCollisionCapsuleData> capsules;
};

struct ClothCollisionData {
    Zantor::ZTString name;
    std::vector<ClothCollisionGroupData> groups;
};

} // namespace Velkor::RyCloth
