/*
 * Pushes cloth particles out of planes, spheres, capsules and clusters of these by adding penalty
 * forces. Call Update on a shape once per step before Collide: it moves the shape and stores how
 * far its centre travelled, and Collide subtracts that motion from the particle's own. Slow
 * contacts are tested at the current position, fast ones along the path of the step. Reset makes
 * previous and current centre equal, so a placed shape starts without motion. Sphere and capsule
 * colliders own the source shape they read their pose from; a cluster owns its children and
 * forwards calls to them.
 */
#include "velkor/physics/RyClothColliders.h"

#include <algorithm>
#include <cmath>

#include "velkor/core/VKDShapes.h"
#include "velkor/physics/RyClothSolver.h"

namespace Velkor::RyCloth {

namespace {

// Below this a particle sits on the centre or the axis: the push has no direction, and dividing by the
// distance would spread NaN through the whole net.
constexpr double kClothTinyDistance = 1e-12;

// Points are row vectors here, so a product such as A * B applies A first and the translation sits
// in row 3.
V3d Carry(const V3d& p, const M44d& m) {
    V3d out;
    m.multVecMatrix(p, out);
    return out;
}

V3d Translation(const M44d& m) { return V3d(m[3][0], m[3][1], m[3][2]); }

M44d TranslationMatrix(const V3d& t) {
    M44d m;
    m[3][0] = t.x;
    m[3][1] = t.y;
    m[3][2] = t.z;
    return m;
}

} // namespace

void ColiSphere::UpdateWorld(const M44d& w) {
    previousWorldCentre = worldCentre;
    worldCentre = Carry(centreOffset.Get(), m_world * w);
}

// Rebases without moving the sphere: the point is carried out through the old base, then back
// through the inverse of the new one. The new base must be invertible.
void ColiSphere::SetBaseMatrix(const M44d& w) {
    const V3d p = Carry(centreOffset.Get(), m_world);
    m_world = w;
    centreOffset.Set(Carry(p, w.inverse()));
}

M44d ColiSphere::GetPlacement() const { return TranslationMatrix(worldCentre) * m_local; }

// Solves offset * m_world * m_local = m for the offset. Rotation in the result is dropped.
void ColiSphere::SetPlacement(M44d m) { centreOffset.Set(Translation(m * (m_world * m_local).inverse())); }

void ColiCapsule::UpdateWorld(const M44d& w) {
    previousWorld = currentWorld;
    currentWorld = transform.GetMatrix() * m_world * w;
}

void ColiCapsule::SetBaseMatrix(const M44d& w) {
    const M44d p = transform.GetMatrix() * m_world;
    m_world = w;
    transform.SetMatrix(p * w.inverse());
    // Must follow SetMatrix, so that scale left over from the change of base does not stay in the
    // transform.
    transform.Scale().Set(V3d(1.0, 1.0, 1.0));
}

M44d ColiCapsule::GetPlacement() const { return currentWorld * m_local; }

void ColiCapsule::SetPlacement(M44d m) {
    const M44d q = m * (m_world * m_local).inverse();
    transform.Translation().Set(Translation(q));
    transform.Rotation().Set(AnglesFromMatrix(q));
}

std::unique_ptr<ClothCollisionPlane> ClothCollisionPlane::Create(double nx, double ny, double nz, double offset,
                                                                 double stiffness) {
    auto plane = std::make_unique<ClothCollisionPlane>();
    plane->localNormal = V3d(nx, ny, nz).normalized();
    // The plane is kept as normal · x = distance, hence the sign change: normal (0, 1, 0) with
    // offset -2 gives the plane y = 2.
    plane->localDistance = -offset;
    plane->m_stiffness = stiffness;
    return plane;
}

void ClothCollisionPlane::Update() {
    V3d n;
    double d;
    TransformPlane(localNormal, localDistance, placement, n, d);
    TransformPlane(n, d, m_matrix, worldNormal, worldDistance);
}

// A negative s is the depth behind the plane. With distance 2, y = 1.5, stiffness 10 and m = 1, s
// is -0.5 and the force is 5 along the normal. The velocity damping ignores m and applies again at
// each call that finds the particle behind.
void ClothCollisionPlane::Collide(ClothParticle& p, double m) {
    const double s = worldNormal.dot(p.position) - worldDistance;
    if (s < 0.0) {
        p.force += worldNormal * (-s * m_stiffness * m);
        p.velocity *= 0.6;
    }
}

void ClothCollisionShape::Reset() {
    previousCentre = centre = Translation(GetMatrix());
    motion = V3d(0.0, 0.0, 0.0);
}

// Outside the radius by more than rounding: the exact test below could not push.
static bool ClothClearOf(const V3d& d, double r) { return d.length2() > r * r * 1.000001; }

void ClothCollisionShape::Collide(ClothParticle& p, double m) {
    const double r = Radius();
    const double k = StiffnessRef();
    const V3d rel = p.displacement - motion;
    // A relative move under 0.6 of the radius is tested at the end position; a longer one could
    // jump through the shape between steps, so it is swept instead.
    if ((0.6 * r) * (0.6 * r) > rel.length2()) {
        const V3d d = p.position - Closest(p.position, false);
        // No early return here: the edge tests below must still run, since both ends can be clear
        // while the middle is inside. With r = 1, ends at (±1.2, 0.5) are 1.3 away, but their
        // middle is 0.5 away.
        if (!ClothClearOf(d, r)) {
            const double l = d.length();
            if (l < r && l > kClothTinyDistance) p.force += d * ((r - l) * k * m / l);
        }
    } else {
        const V3d p0 = p.previousPosition - Closest(p.previousPosition, true);
        // Solves |p0 + t * rel| = r for the first crossing. With r = 1, p0 = (-3, 0, 0) and rel =
        // (4, 0, 0): a = 16, b = -24, c = 8, disc = 64, so t = 0.5.
        const double a = rel.length2(), b = 2.0 * p0.dot(rel), c = p0.length2() - r * r;
        const double disc = b * b - 4.0 * a * c;
        if (disc >= 0.0) {
            const double t = (-b - std::sqrt(disc)) / (2.0 * a);
            if (t >= 0.0 && t <= 1.0) {
                // The force opposes the relative move in proportion to the part left after
                // contact; in that example it is -2 * k * m along x.
                const double j = -k * m * (1.0 - t);
                p.force += rel * j;
                p.SpreadImpulse(rel * (0.5 * j));
            }
        }
    }
    for (int kind : {kUp, kRight, kLeft, kUpRight, kUpLeft})
        if (ClothParticle* q = p.links[size_t(kind)].other) CollideEdge(p, *q, m, 0.5, r, k);
}

void ClothCollisionShape::CollideEdge(ClothParticle& p, ClothParticle& q, double m, double w) {
    CollideEdge(p, q, m, w, Radius(), StiffnessRef());
}

// Treats one point of the edge as a particle. w is the share of p: 1 is p itself, 0 is q. Both
// ends receive the whole push, whatever w is.
void ClothCollisionShape::CollideEdge(ClothParticle& p, ClothParticle& q, double m, double w, double r, double k) {
    const V3d e = q.position * (1.0 - w) + p.position * w;
    const V3d e0 = q.previousPosition * (1.0 - w) + p.previousPosition * w;
    const V3d rel = (e - e0) - motion;
    if ((0.6 * r) * (0.6 * r) > rel.length2()) {
        const V3d d = e - Closest(e, false);
        if (ClothClearOf(d, r)) return;
        const double l = d.length();
        if (l < r && l > kClothTinyDistance) {
            const V3d push = d * ((r - l) * k * m / l);
            p.force += push;
            q.force += push;
        }
        return;
    }
    const V3d p0 = e0 - Closest(e0, true);
    const double a = rel.length2(), b = 2.0 * p0.dot(rel), c = p0.length2() - r * r;
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0) return;
    const double t = (-b - std::sqrt(disc)) / (2.0 * a);
    if (t >= 0.0 && t <= 1.0) {
        const double j = -k * m * (1.0 - t);
        p.force += rel * j;
        q.force += rel * j;
        p.SpreadImpulse(rel * (0.5 * j));
        q.SpreadImpulse(rel * (0.5 * j));
    }
}

ClothCollisionSphere::ClothCollisionSphere(std::unique_ptr<ColiSphere> shape) : m_shape(std::move(shape)) {
    // Reads the name through m_shape because the parameter is already empty after the move. The
    // shape must not be null.
    SetName(m_shape->GetName());
}

// The motion spans exactly one call, so a second Update in the same pose would set it to zero.
void ClothCollisionSphere::Update() {
    previousCentre = centre;
    centre = Carry(m_shape->centreOffset.Get(), m_shape->WorldMatrix());
    motion = centre - previousCentre;
}

ClothCollisionCapsule::ClothCollisionCapsule(std::unique_ptr<ColiCapsule> shape) : m_shape(std::move(shape)) {}

std::unique_ptr<ClothCollisionCapsule> ClothCollisionCapsule::Create(std::unique_ptr<ColiCapsule> shape) {
    return std::make_unique<ClothCollisionCapsule>(std::move(shape));
}

void ClothCollisionCapsule::TakeAxis() {
    const M44d m = m_shape->transform.GetMatrix() * m_shape->WorldMatrix();
    // Row 1 is where the local y axis ends up. It is not normalised, so any scale in the matrices
    // stays in its length.
    m_axis = V3d(m[1][0], m[1][1], m[1][2]);
    m_halfLength = m_shape->length.GetDouble() / 2.0;
}

void ClothCollisionCapsule::Reset() {
    ClothCollisionShape::Reset();
    TakeAxis();
}

void ClothCollisionCapsule::Update() {
    // Composed first because TakeAxis reads the transform's matrix afterwards.
    m_shape->transform.ComposeMatrix();
    previousCentre = centre;
    centre = Carry(m_shape->transform.Translation().Get(), m_shape->WorldMatrix());
    motion = centre - previousCentre;
    TakeAxis();
}


ClothCollisionCluster::ClothCollisionCluster(double x, double y, double z, double r)
    : localCentre(x, y, z), centre(x, y, z), previousCentre(x, y, z), radius(r) {}

// The radius comes first here but last in the constructor.
std::unique_ptr<ClothCollisionCluster> ClothCollisionCluster::Create(double r, double x, double y, double z) {
    return std::make_unique<ClothCollisionCluster>(x, y, z, r);
}

ClothCollisionCluster::~ClothCollisionCluster() {
    for (ClothCollisionPrimitive* child : m_children) delete child;
}

// A cluster has no stiffness of its own. The shared value is cleared at each call, so whatever a
// caller wrote through the reference is gone by the next one.
double& ClothCollisionCluster::StiffnessRef() {
    static double zero = 0.0;
    zero = 0.0;
    return zero;
}

void ClothCollisionCluster::Reset() {
    previousCentre = centre = Carry(localCentre, m_matrix);
    for (ClothCollisionPrimitive* child : m_children) child->Reset();
}

void ClothCollisionCluster::Update() {
    previousCentre = centre;
    centre = Carry(localCentre, m_matrix);
    for (ClothCollisionPrimitive* child : m_children) child->Update();
}

void ClothCollisionCluster::Collide(ClothParticle& p, double m) {
    for (ClothCollisionPrimitive* child : m_children) child->Collide(p, m);
}

// Appends without clearing the list, parent before children, going down through nested clusters.
void ClothCollisionCluster::Collect(std::vector<ClothCollisionPrimitive*>& list) {
    list.push_back(this);
    for (ClothCollisionPrimitive* child : m_children) child->Collect(list);
}

// The destructor deletes each entry, so a pointer listed twice would be freed twice. For the same
// reason a child must not belong to two clusters.
bool ClothCollisionCluster::AddChildUnique(ClothCollisionPrimitive* child) {
    if (std::find(m_children.begin(), m_children.end(), child) != m_children.end()) return false;
    m_children.push_back(child);
    return true;
}

// Takes the child out without deleting it, so the caller must now free it. An unknown pointer is
// ignored.
void ClothCollisionCluster::RemoveChild(ClothCollisionPrimitive* child) {
    const auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it != m_children.end()) m_children.erase(it);
}

} // namespace Velkor::RyCloth
