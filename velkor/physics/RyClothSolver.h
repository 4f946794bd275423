#pragma once
// The cloth solver: a grid of particles whose top row follows bone proxies rigidly while the rows below
// hang from it, are integrated in two half steps with distance limits between them, repel each other and
// are pushed out by colliders. After each step every particle writes its frame into its bone proxy.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "velkor/physics/RyClothColliders.h"

namespace Velkor::RyCloth {

// The bone proxy of one particle (not the rig's skeleton node).
class SkeletonNode : public RyObj {
public:
    M44d world;
    M44d offset;
};

// Carries one bone proxy rigidly with the cloth root.
struct MoveUnit {
    virtual ~MoveUnit() = default;
    SkeletonNode* target = nullptr;
    SkeletonNode* source = nullptr;
    V3d position{0.0, 0.0, 0.0};
    M44d lastSourceMatrix;
    int32_t unused = 0;
    int32_t row = 0;
    int32_t column = 0;
};

// Link kinds: 0 up (the parent), 1 left, 2 right, 3 down, 4 second down, 5 up-left, 6 down-left,
// 7 up-right, 8 down-right.
enum ClothLink : int32_t { kUp = 0, kLeft, kRight, kDown, kSecondDown, kUpLeft, kDownLeft, kUpRight, kDownRight };
inline constexpr int32_t kOppositeLink[9] = {3, 2, 1, 0, 0, 8, 7, 6, 5};

struct ClothParticle {
    struct Link {
        ClothParticle* other = nullptr;
        double rest = 0.0;
    };

    M44d frame;
    M44d boneOffset;
    M44d reserve;
    V3d position{0.0, 0.0, 0.0};
    V3d velocity{0.0, 0.0, 0.0};
    V3d previousPosition{0.0, 0.0, 0.0};
    V3d displacement{0.0, 0.0, 0.0};
    V3d force{0.0, 0.0, 0.0};
    V3d restOffset{0.0, 0.0, 0.0};
    V3d restTarget{0.0, 0.0, 0.0};
    double allowedRadius = -1.0;
    SkeletonNode* source = nullptr;
    double radius = 0.0;
    double repulsionStiffness = 0.0;
    double shapeStiffness = 0.0;
    double shapeDeadZone = 0.0;
    double grandparentStiffness = 500.0;
    ClothParticle* grandparent = nullptr;
    double grandparentRest = 0.0;
    std::array<Link, 9> links{};
    std::array<int32_t, 4> impulseNeighbours{1, 2, 3, 4};

    ClothParticle* Parent() const { return links[kUp].other; }
    void SetLink(int32_t kind, ClothParticle* other);
    void ResetToSource();
    void Bind();
    M44d ComputeFrame() const;
    M44d ComputeParentFrame() const;

    void FollowSource();
    void AddShapeForce();
    void AddExternalForces(const V3d& f, double kT, double sT, double invDt, double m);
    void IntegrateVelocity(double dt, double invDt, double invM, double c, double s);
    void LimitStretch(double invDt, double s);
    void IntegratePosition(double dt, double invDt, double invM);
    void UpdateFrame();
    void RepelMutual(ClothParticle& other);
    void PushAway(ClothParticle& p);
    void SpreadImpulse(const V3d& impulse);
};

// Neighbour reference of a particle setting: woof -1 is none.
struct ClothNeighbourRef {
    int32_t woof = 0;
    int32_t particle = 0;
    bool Present() const { return woof >= 0; }
};

struct ClothParticleSetting {
    SkeletonNode* source = nullptr;
    Zantor::ZTString name;
    double radius = 0.1;
    double repulsionStiffness = 0.0;
    double shapeStiffness = 4.0;
    double shapeDeadZone = 0.01;
    double grandparentStiffness = 500.0;
    // Right (kind 2), down-right (8), down (3), second down (4).
    std::array<ClothNeighbourRef, 4> neighbours{};
};

struct ClothSkeletonSetting {
    double stretchResponse = 0.35;
    double damping = 0.1;
    double targetStiffness = 200.0;
    double targetSlack = 0.5;
    double mass = 0.1;
    Zantor::ZTString name;
    std::vector<std::vector<ClothParticleSetting>> woofs;
};

class ClothWoof {
public:
    virtual ~ClothWoof() = default;
    void Resize(size_t count);
    void SetSource(size_t index, SkeletonNode* source) { m_particles[index]->source = source; }
    std::vector<ClothParticle*> GetParticles() const;
    size_t GetCount() const { return m_particles.size(); }
    ClothParticle& operator[](size_t index) { return *m_particles[index]; }
    const ClothParticle& operator[](size_t index) const { return *m_particles[index]; }

    void BindAll();
    void ResetAll();
    void FollowSources();
    void AddShapeForces();
    void AddExternalForces(const V3d& f, double kT, double sT, double invDt, double m);
    void IntegrateVelocities(double dt, double invDt, double invM, double c, double s);
    void LimitStretch(double invDt, double s);
    void IntegratePositions(double dt, double invDt, double invM);
    void UpdateFrames();
    void Collide(ClothCollisionPrimitive* collider, double m);
    void RepelWithin();
    void RepelFrom(ClothWoof& earlier);

private:
    std::vector<std::unique_ptr<ClothParticle>> m_particles;
};

// One sheet; row 0 follows the bones.
class ClothSkeleton {
public:
    ClothSkeleton() = default;
    virtual ~ClothSkeleton();
    void Build(const ClothSkeletonSetting& setting);
    void Link(int32_t kind, int32_t woofA, int32_t particleA, int32_t woofB, int32_t particleB);
    void LinkNeighbours(int32_t woof, int32_t particle, const std::array<ClothNeighbourRef, 4>& refs);
    // A zero, negative or non-finite dt changes nothing; a step that leaves any particle not finite is
    // undone, the sheet put back at rest where it was before.
    void Step(const V3d& force, double dt, ClothCollisionPrimitive* collider);
    void ResetParticles();
    void SetGroundOffset(double offset);
    double GetGroundOffset() const;

    std::vector<std::unique_ptr<ClothWoof>>& Woofs() { return m_woofs; }
    const std::vector<std::unique_ptr<ClothWoof>>& Woofs() const { return m_woofs; }
    ClothCollisionPlane* GroundPlane() const { return m_ground.get(); }

    double stretchResponse = 0.25;
    double damping = 0.0;
    double targetStiffness = 0.0;
    double targetSlack = 0.0;
    double gravity = -9.8;
    double mass = 0.1;

private:
    void KeepFrames();
    bool IsFinite() const;
    void RestoreFrames();

    std::vector<std::unique_ptr<ClothWoof>> m_woofs;
    std::unique_ptr<ClothCollisionPlane> m_ground;
    // Each particle's frame and its source's world before the step under way.
    std::vector<M44d> m_keptFrames;
};

class Cloth {
public:
    virtual ~Cloth();
    // Null for an empty list.
    static std::unique_ptr<Cloth> Create(const std::vector<ClothSkeletonSetting>& settings);
    // A zero, negative or non-finite dt changes nothing, the colliders included.
    void Step(double dt);
    void Reset();
    void BuildColliders(const ClothCollisionData& data);
    ClothCollisionCluster* GetFirstGroup() const;
    bool AddCollider(ClothCollisionPrimitive* collider);
    bool RemoveCollider(ClothCollisionPrimitive* collider);

    std::vector<std::unique_ptr<ClothSkeleton>>& Skeletons() { return m_skeletons; }
    ClothCollisionCluster* RootCollider() const { return m_root.get(); }
    V3d externalForce{0.0, 0.0, 0.0};

private:
    std::vector<std::unique_ptr<ClothSkeleton>> m_skeletons;
    std::unique_ptr<ClothCollisionCluster> m_root;
};

// A named list of shapes the collider tree is built from; not owned.
struct ClothCollisionSourceGroup : RyObj {
    std::vector<ColiBase*> shapes;
};

class ClothSet : public RyObj {
public:
    ClothSet() = default;
    ~ClothSet() override;
    // Moves the bone proxies with the root, then steps the cloth. A time step that is not a positive
    // number steps nothing: the proxies still follow the root, so the net moves with it without NaN.
    void Update(double dt);
    void BuildCollision();

    bool enabled = true;
    bool closed = false;
    std::vector<ClothCollisionSourceGroup*> collisionSources;
    std::vector<MoveUnit> moveUnits;
    std::unique_ptr<Cloth> cloth;
    std::vector<std::unique_ptr<SkeletonNode>> boneProxies;
    SkeletonNode root;
};

} // namespace Velkor::RyCloth
