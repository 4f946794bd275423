/*
 * Simulates hanging sheets of particles, row by row from a top row pinned to its bone proxies, and
 * writes the result back to the proxies. Cloth updates the shared colliders and steps its
 * skeletons; each skeleton finishes one row before the next, so a row can treat those above it as
 * settled. Within a row, forces gather in each particle's force, are consumed and cleared by
 * IntegrateVelocity, gather again from repulsion and colliders, and are consumed by
 * IntegratePosition. Frames follow once every row has moved. Build must place all particles before
 * binding them, because rest lengths and offsets are measured from the current positions.
 */
#include "velkor/physics/RyClothSolver.h"

#include <algorithm>
#include <cmath>

namespace Velkor::RyCloth {

namespace {

constexpr double kClothVelocityCap = 24.0;
// Neighbours in a row may stretch by 5% before LimitStretch acts: a rest length of 2 is left alone
// up to 2.1.
constexpr double kClothRowStretch = 1.05;
// An absolute length, not a ratio: a link with rest length 1 is pushed apart only below 0.95.
constexpr double kClothCompressionSlack = 0.05;
constexpr double kClothCompressionPush = 2.0;
// Particles closer than this have no direction to repel along.
constexpr double kClothTinySeparation = 1e-12;

V3d ClothTranslation(const M44d& m) { return V3d(m[3][0], m[3][1], m[3][2]); }

V3d ClothCarry(const V3d& p, const M44d& m) {
    V3d out;
    m.multVecMatrix(p, out);
    return out;
}

M44d ClothFrame(const V3d& x, const V3d& y, const V3d& z, const V3d& p) {
    M44d m;
    const V3d rows[4] = {x, y, z, p};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = rows[r][c];
    return m;
}

} // namespace

// Sets both ends, so a link and its opposite agree without the caller naming the second one. A
// null other clears only this side.
void ClothParticle::SetLink(int32_t kind, ClothParticle* other) {
    links[size_t(kind)].other = other;
    if (other) other->links[size_t(kOppositeLink[kind])].other = this;
}

void ClothParticle::ResetToSource() {
    position = previousPosition = ClothTranslation(source->world);
    velocity = force = displacement = V3d(0.0, 0.0, 0.0);
}

// Row 0 runs down the column and row 1 across to the right; their cross product, the surface
// normal, is row 2. The differences are summed before normalising, so a longer link weighs more.
// Row 1 is then rebuilt from the other two to make the axes perpendicular.
M44d ClothParticle::ComputeFrame() const {
    V3d x(0.0, 0.0, 0.0), y0(0.0, 0.0, 0.0);
    if (const ClothParticle* up = links[kUp].other) x += position - up->position;
    if (const ClothParticle* down = links[kDown].other) x += down->position - position;
    if (const ClothParticle* second = links[kSecondDown].other) x += second->position - position;
    if (const ClothParticle* right = links[kRight].other) y0 += right->position - position;
    if (const ClothParticle* left = links[kLeft].other) y0 += position - left->position;
    x.normalize();
    y0.normalize();
    const V3d z = x.cross(y0).normalized();
    const V3d y = z.cross(x).normalized();
    return ClothFrame(x, y, z, position);
}

// Unlike ComputeFrame, this leaves out the links below. The frame places the target of the
// particle underneath, which would otherwise shift its own target as it moves. Without a particle
// above, the result is the identity.
M44d ClothParticle::ComputeParentFrame() const {
    const ClothParticle* up = links[kUp].other;
    if (!up) return M44d();
    const V3d x = (position - up->position).normalized();
    V3d y0(0.0, 0.0, 0.0);
    if (const ClothParticle* right = links[kRight].other) y0 += right->position - position;
    if (const ClothParticle* left = links[kLeft].other) y0 += position - left->position;
    y0.normalize();
    const V3d z = x.cross(y0).normalized();
    return ClothFrame(x, z.cross(x), z, position);
}

void ClothParticle::Bind() {
    // Needs all neighbours at their rest positions already, which is why Build runs ResetAll over
    // all rows first.
    for (auto& link : links)
        if (link.other) link.rest = (position - link.other->position).length();
    frame = ComputeFrame();
    // Chosen so that boneOffset * frame gives back the proxy's world matrix while the sheet is in
    // its bind pose; UpdateFrame relies on this product.
    boneOffset = source->world * frame.inverse();
    ClothParticle* parent = Parent();
    if (!parent) return;
    // Holds the proxy's place in the parent's frame, as AddShapeForce expects. When there is no
    // grandparent it is overwritten below with a point in the space of the parent's proxy, which
    // IntegratePosition reads instead.
    restOffset = ClothCarry(ClothTranslation(source->world), parent->ComputeParentFrame().inverse());
    grandparent = parent->Parent();
    if (grandparent) {
        grandparentRest = (position - grandparent->position).length();
        return;
    }
    // Row 1: a virtual grandparent mirrored beyond the parent, and a target along the surface normal,
    // both carried by the parent's bone proxy.
    const M44d parentSourceInverse = parent->source->world.inverse();
    // With the parent 3 away, the virtual grandparent lies 6 away, the target 6 along the normal,
    // and allowedRadius becomes 6, so the particle starts exactly on the edge of its allowed
    // sphere.
    grandparentRest = 2.0 * (parent->position - position).length();
    restOffset = ClothCarry(position + (parent->position - position) * 2.0, parentSourceInverse);
    const M44d f = ComputeFrame();
    const double d = (parent->position - position).length();
    const V3d s = position + V3d(f[2][0], f[2][1], f[2][2]) * (2.0 * d);
    restTarget = ClothCarry(s, parentSourceInverse);
    allowedRadius = (s - position).length();
}

void ClothParticle::FollowSource() {
    previousPosition = position;
    position = ClothTranslation(source->world);
}

// Pulls towards the rest shape with a force that grows with the square of the distance beyond the
// dead zone: stiffness 10, dead zone 0.5 and distance 2.5 give 10 * 2 * 2 = 40. From the third row
// on the target moves with the simulated parent; higher up it is the proxy's own position.
void ClothParticle::AddShapeForce() {
    if (shapeStiffness == 0.0) return;
    const ClothParticle* parent = Parent();
    const V3d target = parent && parent->Parent() ? ClothCarry(restOffset, parent->ComputeParentFrame())
                                                  : ClothTranslation(source->world);
    const V3d d = target - position;
    const double l = d.length();
    // The second test prevents a division by zero when the dead zone is 0 and the particle sits on
    // its target.
    if (l > shapeDeadZone && l > 0.0) force += (d / l) * (shapeStiffness * (l - shapeDeadZone) * (l - shapeDeadZone));
}

void ClothParticle::AddExternalForces(const V3d& f, double kT, double sT, double, double) {
    force += f;
    const ClothParticle* parent = Parent();
    if (allowedRadius > 0.0 && parent) {
        const V3d t = ClothCarry(restTarget, parent->source->world);
        const V3d d = t - position;
        const double e = d.length() - allowedRadius - sT;
        // The direction is not normalised, so the pull also grows with the distance. With
        // allowedRadius 6, slack 1, stiffness 2 and distance 8, the excess is 1 and the force 8 *
        // 2 * 1 = 16.
        if (e > 0.0) force += d * (kT * e);
    }
    if (parent) {
        const V3d d = parent->position - position;
        // The vector points to the parent, so subtracting it pushes the particle away with
        // constant strength.
        if (d.length() - links[kUp].rest + kClothCompressionSlack < 0.0) force -= d.normalized() * kClothCompressionPush;
    }
}

void ClothParticle::IntegrateVelocity(double dt, double invDt, double invM, double c, double s) {
    // Must come before the move: LimitStretch takes the displacement of the step from it.
    previousPosition = position;
    velocity += (force - velocity * c) * (dt * invM);
    position += velocity * dt;
    // Cleared so that the repulsion and collision passes start from zero and these forces are not
    // applied again in IntegratePosition.
    force = V3d(0.0, 0.0, 0.0);
    if (const ClothParticle* up = links[kUp].other) {
        const V3d d = up->position - position;
        const double l = d.length();
        const double e = l - links[kUp].rest;
        // Only this particle is pulled back, since the row above is already finished. With rest
        // length 2 and distance 2.5 it moves 0.5; at response 1 and 60 steps per second the added
        // speed would be 30 and is capped at 24.
        if (e > 0.0) {
            const V3d u = d / l;
            position += u * e;
            velocity += u * std::min(e * s * invDt, kClothVelocityCap);
        }
    }
}

// Handles only the link to the right, so each pair is corrected once, half by either side. With
// rest length 2 and distance 2.5, the excess over 2.1 is 0.4 and both move 0.2.
void ClothParticle::LimitStretch(double invDt, double s) {
    if (ClothParticle* right = links[kRight].other) {
        const V3d d = right->position - position;
        const double l = d.length();
        const double e = l - kClothRowStretch * links[kRight].rest;
        if (e > 0.0) {
            const double h = 0.5 * e / l;
            position += d * h;
            right->position -= d * h;
            // The vector d * h is as long as the move, so g scales that move: response 0.5 at 60
            // steps per second gives 0.4 * 0.5 * 60 = 12, and a speed change of 12 * 0.2 = 2.4.
            const double g = std::min(e * s * invDt, kClothVelocityCap);
            velocity += d * (g * h);
            right->velocity -= d * (g * h);
        }
    }
    displacement = position - previousPosition;
}

void ClothParticle::IntegratePosition(double dt, double, double invM) {
    // Stays zero for a particle with neither a real nor a virtual grandparent, and the bending
    // force below then vanishes.
    V3d d(0.0, 0.0, 0.0);
    if (grandparent)
        d = position - grandparent->position;
    else if (grandparentRest != 0.0 && Parent())
        d = position - ClothCarry(restOffset, Parent()->source->world);
    // Resists folding: closer than the rest distance pushes away, farther pulls back. Rest 4,
    // distance 3 and stiffness 2 push with 3 * 1 * 2 = 6.
    force += d * ((grandparentRest - d.length()) * grandparentStiffness);
    const V3d dv = force * (dt * invM);
    // Moves by the new part of the velocity only; IntegrateVelocity has already applied the rest
    // in this step.
    position += dv * dt;
    velocity += dv;
    force = V3d(0.0, 0.0, 0.0);
    if (const ClothParticle* up = links[kUp].other) {
        const V3d u = up->position - position;
        const double l = u.length();
        const double e = l - links[kUp].rest;
        // Repeats the length limit after the last move, so the link to the row above ends no
        // longer than its rest length. The velocity is left alone this time.
        if (e > 0.0) position += u * (e / l);
    }
}

void ClothParticle::UpdateFrame() {
    // Reads the neighbours on all sides, so the rows below must have their final positions too.
    frame = ComputeFrame();
    source->world = boneOffset * frame;
}

// Far apart, or with no stiffness, a pair adds nothing; the squared-distance test leaves a margin so that
// every pair the exact test could catch is still tested exactly.
static bool ClothOutOfReach(const V3d& d, double sum) { return d.length2() > sum * sum * 1.000001; }

void ClothParticle::RepelMutual(ClothParticle& b) {
    // Adds equal and opposite forces, each using half the average stiffness. Two particles of
    // radius 1 and stiffness 100 at distance 1.5 overlap by 0.5 and get 200 * 0.25 * 0.5 = 25
    // each.
    if (repulsionStiffness + b.repulsionStiffness == 0.0) return;
    const V3d d = position - b.position;
    if (ClothOutOfReach(d, radius + b.radius)) return;
    const double l = d.length();
    const double sum = radius + b.radius;
    if (l < sum && l > kClothTinySeparation) {
        const V3d q = d * ((repulsionStiffness + b.repulsionStiffness) * 0.25 * (sum - l) / l);
        force += q;
        b.force -= q;
    }
}

// One-sided counterpart of RepelMutual: only p is pushed, with this particle's stiffness alone,
// because this particle belongs to a row that has finished its step.
void ClothParticle::PushAway(ClothParticle& p) {
    if (repulsionStiffness == 0.0) return;
    const V3d d = position - p.position;
    if (ClothOutOfReach(d, radius + p.radius)) return;
    const double l = d.length();
    const double sum = radius + p.radius;
    if (l < sum && l > kClothTinySeparation) p.force -= d * ((sum - l) * repulsionStiffness / l);
}

// The particle itself gets nothing. During a row's collision pass, an impulse to a neighbour in
// the same row is used by IntegratePosition in this step, while one to a finished row waits in its
// force until the next step.
void ClothParticle::SpreadImpulse(const V3d& impulse) {
    for (int32_t kind : impulseNeighbours)
        if (ClothParticle* other = links[size_t(kind)].other) other->force += impulse;
}

// Particles are allocated one by one, so growing the row does not move them and the raw pointers
// in the links stay valid. Shrinking destroys the particles at the end, and links to them must not
// be used afterwards.
void ClothWoof::Resize(size_t count) {
    m_particles.resize(count);
    for (auto& p : m_particles)
        if (!p) p = std::make_unique<ClothParticle>();
}

std::vector<ClothParticle*> ClothWoof::GetParticles() const {
    std::vector<ClothParticle*> out;
    for (const auto& p : m_particles) out.push_back(p.get());
    return out;
}

void ClothWoof::BindAll() {
    for (auto& p : m_particles) p->Bind();
}
void ClothWoof::ResetAll() {
    for (auto& p : m_particles) p->ResetToSource();
}
void ClothWoof::FollowSources() {
    for (auto& p : m_particles) p->FollowSource();
}
void ClothWoof::AddShapeForces() {
    for (auto& p : m_particles) p->AddShapeForce();
}
void ClothWoof::AddExternalForces(const V3d& f, double kT, double sT, double invDt, double m) {
    for (auto& p : m_particles) p->AddExternalForces(f, kT, sT, invDt, m);
}
void ClothWoof::IntegrateVelocities(double dt, double invDt, double invM, double c, double s) {
    for (auto& p : m_particles) p->IntegrateVelocity(dt, invDt, invM, c, s);
}
void ClothWoof::LimitStretch(double invDt, double s) {
    for (auto& p : m_particles) p->LimitStretch(invDt, s);
}
void ClothWoof::IntegratePositions(double dt, double invDt, double invM) {
    for (auto& p : m_particles) p->IntegratePosition(dt, invDt, invM);
}
void ClothWoof::UpdateFrames() {
    for (auto& p : m_particles) p->UpdateFrame();
}
void ClothWoof::Collide(ClothCollisionPrimitive* collider, double m) {
    // Cloth passes null while it has no collider tree.
    if (!collider) return;
    for (auto& p : m_particles) collider->Collide(*p, m);
}
void ClothWoof::RepelWithin() {
    // Starting at i + 1 visits each pair once, which RepelMutual needs because it pushes both
    // sides.
    for (size_t i = 0; i < m_particles.size(); ++i)
        for (size_t j = i + 1; j < m_particles.size(); ++j) m_particles[i]->RepelMutual(*m_particles[j]);
}
void ClothWoof::RepelFrom(ClothWoof& earlier) {
    for (auto& p : m_particles)
        for (auto& o : earlier.m_particles)
            if (o->repulsionStiffness != 0.0) o->PushAway(*p);
}

ClothSkeleton::~ClothSkeleton() {
    m_ground.reset();
    m_woofs.clear();
}

void ClothSkeleton::Build(const ClothSkeletonSetting& setting) {
    stretchResponse = setting.stretchResponse;
    damping = setting.damping;
    targetStiffness = setting.targetStiffness;
    targetSlack = setting.targetSlack;
    mass = setting.mass;
    // Destroys the previous particles, so pointers to them do not survive a rebuild.
    m_woofs.clear();
    for (const auto& row : setting.woofs) {
        auto woof = std::make_unique<ClothWoof>();
        woof->Resize(row.size());
        for (size_t i = 0; i < row.size(); ++i) woof->SetSource(i, row[i].source);
        m_woofs.push_back(std::move(woof));
    }
    // A second pass, because links point to particles in later rows, which must exist first.
    for (size_t w = 0; w < setting.woofs.size(); ++w) {
        for (size_t i = 0; i < setting.woofs[w].size(); ++i) {
            const ClothParticleSetting& s = setting.woofs[w][i];
            ClothParticle& p = (*m_woofs[w])[i];
            p.radius = s.radius;
            p.repulsionStiffness = s.repulsionStiffness;
            p.shapeStiffness = s.shapeStiffness;
            p.shapeDeadZone = s.shapeDeadZone;
            p.grandparentStiffness = s.grandparentStiffness;
            LinkNeighbours(int32_t(w), int32_t(i), s.neighbours);
        }
    }
    // Each particle needs a source from here on, as its position is read from the proxy. Both
    // loops cover all rows before the next begins, since binding measures across rows.
    for (auto& woof : m_woofs) woof->ResetAll();
    for (auto& woof : m_woofs) woof->BindAll();
    m_ground = ClothCollisionPlane::Create(0.0, 1.0, 0.0, 0.0, 1500.0);
}

// The indices are not checked; they must name existing rows and particles.
void ClothSkeleton::Link(int32_t kind, int32_t woofA, int32_t particleA, int32_t woofB, int32_t particleB) {
    (*m_woofs[size_t(woofA)])[size_t(particleA)].SetLink(kind, &(*m_woofs[size_t(woofB)])[size_t(particleB)]);
}

// The settings name only neighbours to the right and below; SetLink supplies the opposite
// directions.
void ClothSkeleton::LinkNeighbours(int32_t w, int32_t i, const std::array<ClothNeighbourRef, 4>& refs) {
    const auto& [right, downRight, down, secondDown] = refs;
    if (right.Present()) Link(kRight, w, i, right.woof, right.particle);
    if (downRight.Present()) Link(kDownRight, w, i, downRight.woof, downRight.particle);
    if (down.Present()) {
        Link(kDown, w, i, down.woof, down.particle);
        // The other diagonal is derived: if particle 2 of row 0 has particle 3 to its right and
        // particle 2 of row 1 below, then particle 3 gets that lower one as its down-left
        // neighbour.
        if (right.Present()) Link(kDownLeft, right.woof, right.particle, down.woof, down.particle);
    }
    if (secondDown.Present()) Link(kSecondDown, w, i, secondDown.woof, secondDown.particle);
}

namespace {

// A step divides by its length: a zero, negative or non-finite one would spread infinities and NaN.
bool IsUsableTimeStep(double dt) { return std::isfinite(dt) && dt > 0.0; }

} // namespace

namespace {

bool IsFiniteVector(const V3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsFiniteMatrix(const M44d& m) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!std::isfinite(m[i][j])) return false;
    return true;
}

} // namespace

// Stores two matrices per particle, the frame and the proxy's world, in row order. RestoreFrames
// walks the same order, so a missing source still takes a slot, filled with the identity.
void ClothSkeleton::KeepFrames() {
    m_keptFrames.clear();
    for (auto& woof : m_woofs)
        for (size_t i = 0; i < woof->GetCount(); ++i) {
            const ClothParticle& p = (*woof)[i];
            m_keptFrames.push_back(p.frame);
            m_keptFrames.push_back(p.source ? p.source->world : M44d());
        }
}

bool ClothSkeleton::IsFinite() const {
    for (const auto& woof : m_woofs)
        for (size_t i = 0; i < woof->GetCount(); ++i) {
            const ClothParticle& p = (*woof)[i];
            if (!IsFiniteVector(p.position) || !IsFiniteVector(p.velocity) || !IsFiniteMatrix(p.frame) ||
                (p.source && !IsFiniteMatrix(p.source->world)))
                return false;
        }
    return true;
}

// Undoes the whole skeleton, not just the particles that failed, and leaves those with a source at
// rest on their proxies. The world matrix is put back first because ResetToSource reads it.
void ClothSkeleton::RestoreFrames() {
    size_t k = 0;
    for (auto& woof : m_woofs)
        for (size_t i = 0; i < woof->GetCount() && k + 1 < m_keptFrames.size(); ++i, k += 2) {
            ClothParticle& p = (*woof)[i];
            p.frame = m_keptFrames[k];
            if (!p.source) continue;
            p.source->world = m_keptFrames[k + 1];
            p.ResetToSource();
        }
}

void ClothSkeleton::Step(const V3d& force, double dt, ClothCollisionPrimitive* collider) {
    if (m_woofs.empty() || !IsUsableTimeStep(dt)) return;
    // A sheet thrown far out (or forces that overflow) must not carry NaN into the mesh it drives.
    KeepFrames();
    // Row 0 is not simulated; it takes the positions its proxies hold now, so they must be set
    // before the step.
    m_woofs[0]->FollowSources();
    // Zero, negative and NaN masses all end up at 0.0001, which keeps invM at 10000 or below.
    const double m = mass > 0.0001 ? mass : 0.0001;
    // Gravity is multiplied by the mass and later divided by it, so heavy and light cloth
    // accelerate alike; the external force moves heavy cloth less.
    const V3d f = force + V3d(0.0, m * gravity, 0.0);
    const double invDt = 1.0 / dt, invM = 1.0 / m;
    if (m_ground) m_ground->Update();
    for (size_t r = 1; r < m_woofs.size(); ++r) {
        ClothWoof& row = *m_woofs[r];
        row.AddShapeForces();
        row.AddExternalForces(f, targetStiffness, targetSlack, invDt, m);
        row.IntegrateVelocities(dt, invDt, invM, damping, stretchResponse);
        row.LimitStretch(invDt, stretchResponse);
        row.RepelWithin();
        if (row.GetCount() > 0)
            for (size_t q = 0; q < r; ++q) row.RepelFrom(*m_woofs[q]);
        // Colliders come after the stretch limits and before IntegratePositions, which turns the
        // forces gathered here into movement.
        row.Collide(m_ground.get(), m);
        row.Collide(collider, m);
        row.IntegratePositions(dt, invDt, invM);
    }
    for (auto& woof : m_woofs) woof->UpdateFrames();
    if (!IsFinite()) RestoreFrames();
}

void ClothSkeleton::ResetParticles() {
    for (auto& woof : m_woofs) woof->ResetAll();
}

// The plane takes this up at its update in the next Step. Build makes a new plane, so an offset
// set earlier is lost.
void ClothSkeleton::SetGroundOffset(double offset) {
    if (m_ground) m_ground->localDistance = offset;
}

double ClothSkeleton::GetGroundOffset() const { return m_ground ? m_ground->localDistance : 0.0; }

Cloth::~Cloth() {
    m_root.reset();
    m_skeletons.clear();
}

// Returns null for an empty list, so callers must check the result.
std::unique_ptr<Cloth> Cloth::Create(const std::vector<ClothSkeletonSetting>& settings) {
    if (settings.empty()) return nullptr;
    auto cloth = std::make_unique<Cloth>();
    for (const auto& setting : settings) {
        auto skeleton = std::make_unique<ClothSkeleton>();
        skeleton->Build(setting);
        cloth->m_skeletons.push_back(std::move(skeleton));
    }
    return cloth;
}

void Cloth::Step(double dt) {
    if (!IsUsableTimeStep(dt)) return;
    // Done once here rather than in each skeleton, since all skeletons test against the same tree.
    if (m_root) m_root->Update();
    for (auto& skeleton : m_skeletons) skeleton->Step(externalForce, dt, m_root.get());
}

// Restarts the simulation from the pose the proxies hold now, with no velocity left over.
void Cloth::Reset() {
    if (m_root) m_root->Reset();
    for (auto& skeleton : m_skeletons) skeleton->ResetParticles();
}

// Takes ownership of the shapes that data points to, so one description can build only one tree.
// An empty name returns early, leaving the shapes with the caller and the present tree in place.
void Cloth::BuildColliders(const ClothCollisionData& data) {
    if (data.name.GetLength() == 0) return;
    auto root = ClothCollisionCluster::Create(0.0, 0.0, 0.0, 0.0);
    root->SetName(data.name);
    for (const auto& group : data.groups) {
        auto cluster = ClothCollisionCluster::Create(group.radius, group.centre.x, group.centre.y, group.centre.z);
        for (const auto& sphere : group.spheres) {
            auto collider = new ClothCollisionSphere(std::unique_ptr<ColiSphere>(sphere.shape));
            if (!cluster->AddChildUnique(collider)) delete collider;
        }
        for (const auto& capsule : group.capsules) {
            auto collider = new ClothCollisionCapsule(std::unique_ptr<ColiCapsule>(capsule.shape));
            collider->SetName(capsule.shape->GetName());
            if (!cluster->AddChildUnique(collider)) delete collider;
        }
        // The cluster deletes its children itself, so ownership passes to the root as a raw
        // pointer.
        root->AddChildUnique(cluster.release());
    }
    // Keeps one group in the tree even when none is described, so that AddCollider has somewhere
    // to put a collider.
    if (data.groups.empty()) root->AddChildUnique(new ClothCollisionCluster(0.0, 0.0, 0.0, 0.0));
    // Deletes the previous tree with its colliders; pointers to them end here.
    m_root = std::move(root);
}

ClothCollisionCluster* Cloth::GetFirstGroup() const {
    if (!m_root || m_root->GetChildren().empty()) return nullptr;
    return dynamic_cast<ClothCollisionCluster*>(m_root->GetChildren().front());
}

// On true the group owns the collider and will delete it; on false, for a null collider, a missing
// group or a duplicate, ownership stays with the caller.
bool Cloth::AddCollider(ClothCollisionPrimitive* collider) {
    ClothCollisionCluster* group = GetFirstGroup();
    if (!collider || !group || !group->AddChildUnique(collider)) return false;
    // Starts the tracking afresh at the collider's present place, since it joins a running
    // simulation.
    collider->Reset();
    return true;
}

// Looks only in the first group. True means that the group exists, not that the collider was in
// it; a removed collider belongs to the caller again.
bool Cloth::RemoveCollider(ClothCollisionPrimitive* collider) {
    ClothCollisionCluster* group = GetFirstGroup();
    if (!group) return false;
    group->RemoveChild(collider);
    return true;
}

ClothSet::~ClothSet() {
    boneProxies.clear();
    cloth.reset();
}

void ClothSet::Update(double dt) {
    for (MoveUnit& unit : moveUnits) {
        // Runs even with the cloth disabled, and before the step, so that row 0 follows this
        // update's pose.
        unit.target->world = unit.target->offset * unit.source->world;
        unit.lastSourceMatrix = unit.source->world;
    }
    if (enabled && cloth) cloth->Step(dt);
}

void ClothSet::BuildCollision() {
    if (!cloth) return;
    ClothCollisionData data;
    // Must not be empty, or BuildColliders would do nothing.
    data.name = Zantor::ZTString("coli");
    for (const ClothCollisionSourceGroup* source : collisionSources) {
        ClothCollisionGroupData group;
        group.name = Zantor::ZTString("group1");
        for (ColiBase* shape : source->shapes) {
            // Shapes other than spheres and capsules are skipped and stay outside the tree.
            if (auto* sphere = dynamic_cast<ColiSphere*>(shape)) {
                ClothCollisionSphereData entry;
                entry.centre = sphere->centreOffset.Get();
                entry.stiffness = sphere->stiffness.GetDouble();
                entry.radius = sphere->radius.GetDouble();
                entry.shape = sphere;
                group.spheres.push_back(entry);
            } else if (auto* capsule = dynamic_cast<ColiCapsule*>(shape)) {
                ClothCollisionCapsuleData entry;
                entry.shape = capsule;
                group.capsules.push_back(entry);
            }
        }
        data.groups.push_back(std::move(group));
    }
    cloth->BuildColliders(data);
    // Gives the new colliders their starting state, and also sends the particles back to their
    // proxies, so rebuilding interrupts any motion.
    cloth->Reset();
}

} // namespace Velkor::RyCloth
