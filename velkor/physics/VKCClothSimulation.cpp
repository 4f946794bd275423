/*
 * Builds a single cloth sheet from a grid of points and gives access to its positions, normals,
 * tuning values and colliders. Build turns each point into a bone proxy, a move unit tying it to
 * the root and a particle setting, creates the cloth from them and then writes the default tuning.
 * The simulation, the net and the collision objects share one ClothSet, which lives as long as any
 * of them holds it. A collision stays bound to the set it was created with, so create collisions
 * after Build, and again after another Build.
 */
#include "velkor/physics/VKCClothSimulation.h"

#include <algorithm>

#include "framework/foundation/ZTStringFormatParameter.h"

namespace Velkor {

using namespace RyCloth;

VKDClothSetting::VKDClothSetting(uint32_t rows, uint32_t columns)
    : m_points(rows, std::vector<V3d>(columns, V3d(0.0, 0.0, 0.0))) {}

V3d VKDClothSetting::GetPoint(uint32_t row, uint32_t column) const {
    // Outside the grid the answer is the origin, which a caller cannot tell from a real point at
    // the origin. SetPoint ignores such positions.
    if (row >= m_points.size() || column >= m_points[row].size()) return V3d(0.0, 0.0, 0.0);
    return m_points[row][column];
}

void VKDClothSetting::SetPoint(uint32_t row, uint32_t column, double x, double y, double z) {
    if (row < m_points.size() && column < m_points[row].size()) m_points[row][column] = V3d(x, y, z);
}

// The size is read once, here, so the set must already hold its cloth. Build assigns the cloth
// before it makes the net for this reason.
VKCClothNet::VKCClothNet(const VKDClothSetting* source, std::shared_ptr<ClothSet> set)
    : m_source(source), m_set(std::move(set)) {
    if (m_set && m_set->cloth && !m_set->cloth->Skeletons().empty()) {
        const auto& woofs = m_set->cloth->Skeletons()[0]->Woofs();
        m_rows = uint32_t(woofs.size());
        m_columns = woofs.empty() ? 0 : uint32_t(woofs[0]->GetCount());
    }
}

VKDLocation VKCClothNet::GetLocation() const { return m_set ? VKDLocation(m_set->root.world) : VKDLocation(); }

// Moves only the root. The proxies, and so GetPosition, follow at the next step or Reset.
void VKCClothNet::SetLocation(const VKDLocation& location) {
    if (m_set) m_set->root.world = location.ToMatrix();
}

const ClothParticle* VKCClothNet::Particle(uint32_t row, uint32_t column) const {
    if (row >= m_rows || column >= m_columns) return nullptr;
    const ClothWoof& woof = *m_set->cloth->Skeletons()[0]->Woofs()[row];
    // The cached column count comes from row 0, so the row's own count is checked again.
    return column < woof.GetCount() ? &woof[column] : nullptr;
}

// Reads the translation row of the bone proxy, not the particle's own position, whereas GetNormal
// takes row 2 of the particle's frame.
V3d VKCClothNet::GetPosition(uint32_t row, uint32_t column) const {
    const ClothParticle* p = Particle(row, column);
    if (!p || !p->source) return V3d(0.0, 0.0, 0.0);
    const M44d& w = p->source->world;
    return V3d(w[3][0], w[3][1], w[3][2]);
}

V3d VKCClothNet::GetNormal(uint32_t row, uint32_t column) const {
    const ClothParticle* p = Particle(row, column);
    return p ? V3d(p->frame[2][0], p->frame[2][1], p->frame[2][2]) : V3d(0.0, 1.0, 0.0);
}

VKCClothSimulation::VKCClothSimulation() { m_description.SetClosed(true); }

// Callers may still hold these collisions, and each keeps the set alive, so without this their
// colliders would stay in the cloth.
VKCClothSimulation::~VKCClothSimulation() {
    for (const auto& collision : m_collisions) collision->Detach();
}

std::shared_ptr<VKIClothCollision> VKCClothSimulation::GetCollision(uint32_t index) const {
    return index < m_collisions.size() ? m_collisions[index] : nullptr;
}

// Attach goes to the collision's own set, whichever simulation it is passed to. It runs even for a
// collision already listed, but the list holds each one once.
void VKCClothSimulation::AddCollision(const std::shared_ptr<VKIClothCollision>& collision) {
    if (!collision) return;
    collision->Attach();
    if (std::find(m_collisions.begin(), m_collisions.end(), collision) == m_collisions.end())
        m_collisions.push_back(collision);
}

void VKCClothSimulation::RemoveCollision(const std::shared_ptr<VKIClothCollision>& collision) {
    if (!collision) return;
    collision->Detach();
    const auto it = std::find(m_collisions.begin(), m_collisions.end(), collision);
    if (it != m_collisions.end()) m_collisions.erase(it);
}

// Before Build there is no set: the collision is still made, but its Attach returns false.
std::shared_ptr<VKIClothCollisionCapsule> VKCClothSimulation::CreateCapsuleCollision() {
    return std::make_shared<VKCClothCollisionCapsule>(m_solver);
}

std::shared_ptr<VKIClothCollisionSphere> VKCClothSimulation::CreateSphereCollision() {
    return std::make_shared<VKCClothCollisionSphere>(m_solver);
}

std::shared_ptr<VKIClothCollisionPlane> VKCClothSimulation::CreatePlaneCollision() {
    return std::make_shared<VKCClothCollisionPlane>(m_solver);
}

bool VKCClothSimulation::Step(double dt) {
    if (!m_solver) return false;
    // Rounds the time step to single precision: 0.1 becomes about 0.10000000149. The true returned
    // below says only that a set exists, not that the cloth moved.
    m_solver->Update(double(float(dt)));
    return true;
}

double VKCClothSimulation::GetGroundOffset() const {
    const ClothSkeleton* skeleton = GetFirstSkeleton();
    return skeleton ? skeleton->GetGroundOffset() : 0.0;
}

// The three tuning setters read all values, change one and write all back. Slot 0 is gravity, 1
// the stretch response, 2 the grandparent stiffness. As slot 2 is written to all particles,
// setting gravity also gives them one common stiffness.
void VKCClothSimulation::SetGravity(double gravity) {
    auto p = GetParameters();
    p[0] = gravity;
    SetParameters(p);
}

void VKCClothSimulation::SetStretchResponse(double response) {
    auto p = GetParameters();
    p[1] = response;
    SetParameters(p);
}

void VKCClothSimulation::SetGrandparentStiffness(double stiffness) {
    auto p = GetParameters();
    p[2] = stiffness;
    SetParameters(p);
}

void VKCClothSimulation::SetGroundOffset(double offset) {
    if (ClothSkeleton* skeleton = GetFirstSkeleton()) skeleton->SetGroundOffset(offset);
}

// Places the proxies from the root first, so that the particles are reset against proxies already
// in place.
void VKCClothSimulation::Reset() {
    if (!m_solver || !m_solver->cloth) return;
    for (MoveUnit& unit : m_solver->moveUnits) {
        // The offset is relative to the root: an offset of (1, 0, 0) under an unrotated root at
        // (5, 0, 0) puts the proxy at (6, 0, 0).
        unit.target->world = unit.target->offset * unit.source->world;
        // Leaves no difference between the stored and the current root matrix, as after Build.
        unit.lastSourceMatrix = unit.source->world;
    }
    for (auto& skeleton : m_solver->cloth->Skeletons()) {
        if (ClothCollisionCluster* root = m_solver->cloth->RootCollider()) root->Reset();
        skeleton->ResetParticles();
    }
}

// Starts over with a new set, so earlier tuning is lost and setters belong after this call.
// Returns false if no skeleton results.
bool VKCClothSimulation::Build(const VKDClothSetting& setting) {
    // The net keeps a plain pointer to this member, so it does not depend on the caller's setting.
    // This object must outlive any use of that pointer.
    m_description = setting;
    m_solver = std::make_shared<ClothSet>();
    m_solver->root.world = M44d();
    m_solver->closed = setting.IsClosed();
    const int32_t rows = int32_t(m_description.GetRowCount()), columns = int32_t(m_description.GetColumnCount());
    const bool closed = m_solver->closed;
    ClothSkeletonSetting skeleton;
    for (int32_t r = 0; r < rows; ++r) {
        std::vector<ClothParticleSetting> row;
        for (int32_t c = 0; c < columns; ++c) {
            const V3d p = m_description.GetPoint(uint32_t(r), uint32_t(c));
            auto proxy = std::make_unique<RyCloth::SkeletonNode>();
            Zantor::ZTString name;
            // The column comes before the row: row 1, column 3 ends in _3_1.
            Zantor::ZTString::Format(name, Zantor::ZTString("%s_%d_%d"), m_solver->GetName(), c, r);
            proxy->SetName(name);
            proxy->world = M44d();
            proxy->world[3][0] = p.x;
            proxy->world[3][1] = p.y;
            proxy->world[3][2] = p.z;
            // Chosen so that offset * root.world gives the proxy's world back, which is the
            // product Reset uses.
            proxy->offset = proxy->world * m_solver->root.world.inverse();
            MoveUnit unit;
            unit.target = proxy.get();
            unit.source = &m_solver->root;
            unit.position = p;
            unit.lastSourceMatrix = m_solver->root.world;
            unit.row = r;
            unit.column = c;
            m_solver->moveUnits.push_back(unit);
            ClothParticleSetting particle;
            particle.source = proxy.get();
            particle.name = name;
            // A closed sheet joins its last column to the first: with 4 columns, column 3 has (3 +
            // 1) % 4 = 0 on its right. In an open sheet column 3 has no right neighbour.
            const bool hasRight = closed || c + 1 < columns;
            const int32_t right = (c + 1) % columns;
            particle.neighbours[0] = hasRight ? ClothNeighbourRef{r, right} : ClothNeighbourRef{-1, -1};
            // Needs both a right column and a row below. In an open grid of 3 rows and 4 columns,
            // (0, 3) links only down to (1, 3), and (2, 0) only right to (2, 1).
            particle.neighbours[1] = hasRight && r + 1 < rows ? ClothNeighbourRef{r + 1, right} : ClothNeighbourRef{-1, -1};
            particle.neighbours[2] = r + 1 < rows ? ClothNeighbourRef{r + 1, c} : ClothNeighbourRef{-1, -1};
            particle.neighbours[3] = ClothNeighbourRef{-1, -1};
            row.push_back(particle);
            // Moves the owning pointer, not the node, so the raw pointers in the move unit and the
            // particle setting stay valid while the set lives.
            m_solver->boneProxies.push_back(std::move(proxy));
        }
        skeleton.woofs.push_back(std::move(row));
    }
    // Create returns null only for an empty list; this one has exactly one skeleton, even when the
    // grid has no rows.
    std::unique_ptr<Cloth> cloth = Cloth::Create({skeleton});
    cloth->Reset();
    m_solver->cloth = std::move(cloth);
    m_solver->BuildCollision();
    m_net = std::make_shared<VKCClothNet>(&m_description, m_solver);
    return ApplyDefaults();
}

// The pointer belongs to the cloth, so fetch it anew instead of storing it across a Build.
ClothSkeleton* VKCClothSimulation::GetFirstSkeleton() const {
    if (!m_solver || !m_solver->cloth || m_solver->cloth->Skeletons().empty()) return nullptr;
    return m_solver->cloth->Skeletons()[0].get();
}

bool VKCClothSimulation::ApplyDefaults() {
    ClothSkeleton* skeleton = GetFirstSkeleton();
    if (!skeleton) return false;
    // Build leaves the skeleton setting at its initial values, and these replace them: 0.25 here,
    // where the setting has 0.35.
    skeleton->stretchResponse = 0.25;
    skeleton->damping = 0.5;
    skeleton->targetStiffness = 200.0;
    skeleton->targetSlack = 0.5;
    // The sheet has no gravity until SetGravity gives it some; the class default is -9.8.
    skeleton->gravity = 0.0;
    skeleton->mass = 0.1;
    skeleton->SetGroundOffset(0.0);
    for (const auto& woof : skeleton->Woofs()) {
        for (ClothParticle* p : woof->GetParticles()) {
            p->radius = 0.1;
            p->repulsionStiffness = 0.0;
            p->shapeStiffness = 4.0;
            p->shapeDeadZone = 0.01;
            p->grandparentStiffness = 500.0;
        }
    }
    return true;
}

std::array<double, 3> VKCClothSimulation::GetParameters() const {
    // Returned when there is no skeleton, and equal to what ApplyDefaults writes.
    std::array<double, 3> values{0.0, 0.25, 500.0};
    const ClothSkeleton* skeleton = GetFirstSkeleton();
    if (!skeleton) return values;
    values[0] = skeleton->gravity;
    values[1] = skeleton->stretchResponse;
    // Later rows overwrite earlier ones, so the first particle of the last non-empty row speaks
    // for the whole sheet.
    for (const auto& woof : skeleton->Woofs())
        if (woof->GetCount() > 0) values[2] = (*woof)[0].grandparentStiffness;
    return values;
}

void VKCClothSimulation::SetParameters(const std::array<double, 3>& values) {
    ClothSkeleton* skeleton = GetFirstSkeleton();
    // Without a skeleton the values are dropped, not kept for a later Build.
    if (!skeleton) return;
    skeleton->gravity = values[0];
    skeleton->stretchResponse = values[1];
    for (const auto& woof : skeleton->Woofs())
        for (ClothParticle* p : woof->GetParticles()) p->grandparentStiffness = values[2];
}

std::shared_ptr<VKIClothSimulation> CreateClothSimulation(const VKDClothSetting& setting) {
    auto simulation = std::make_shared<VKCClothSimulation>();
    // The result is not passed on: the caller gets a simulation even if Build returned false.
    simulation->Build(setting);
    return simulation;
}

namespace {

bool AttachCollider(const std::shared_ptr<ClothSet>& set, ClothCollisionPrimitive* collider) {
    return set && set->cloth && set->cloth->AddCollider(collider);
}

bool DetachCollider(const std::shared_ptr<ClothSet>& set, ClothCollisionPrimitive* collider) {
    return set && set->cloth && set->cloth->RemoveCollider(collider);
}

} // namespace

// The stiffness is set before the shape is handed to the collider. SetShape then puts the default
// size in, so a new capsule matches a default VKDShapeCapsule.
VKCClothCollisionCapsule::VKCClothCollisionCapsule(std::shared_ptr<ClothSet> set) : m_set(std::move(set)) {
    auto shape = std::make_unique<ColiCapsule>();
    shape->stiffness.SetDouble(1500.0);
    m_collider = ClothCollisionCapsule::Create(std::move(shape));
    SetShape(VKDShapeCapsule());
}

VKCClothCollisionCapsule::~VKCClothCollisionCapsule() {
    // The cloth is given only a raw pointer, so the collider must leave it before being destroyed
    // with this object. The sphere and the plane do the same.
    if (m_set && m_set->cloth) m_set->cloth->RemoveCollider(m_collider.get());
}

bool VKCClothCollisionCapsule::Attach() { return AttachCollider(m_set, m_collider.get()); }
bool VKCClothCollisionCapsule::Detach() { return DetachCollider(m_set, m_collider.get()); }

VKDShapeCapsule VKCClothCollisionCapsule::GetShape() const {
    VKDShapeCapsule shape;
    shape.length = m_collider->Shape().length.GetDouble();
    shape.radius = m_collider->Shape().radius.GetDouble();
    return shape;
}

// Writes into the shape the collider already holds, so an attached capsule need not be attached
// again.
void VKCClothCollisionCapsule::SetShape(const VKDShapeCapsule& shape) {
    m_collider->Shape().radius.SetDouble(shape.radius);
    m_collider->Shape().length.SetDouble(shape.length);
}

VKCClothCollisionSphere::VKCClothCollisionSphere(std::shared_ptr<ClothSet> set) : m_set(std::move(set)) {
    auto shape = std::make_unique<ColiSphere>();
    shape->stiffness.SetDouble(1500.0);
    m_collider = std::make_unique<ClothCollisionSphere>(std::move(shape));
    SetShape(VKDShapeSphere());
}

VKCClothCollisionSphere::~VKCClothCollisionSphere() {
    if (m_set && m_set->cloth) m_set->cloth->RemoveCollider(m_collider.get());
}

bool VKCClothCollisionSphere::Attach() { return AttachCollider(m_set, m_collider.get()); }
bool VKCClothCollisionSphere::Detach() { return DetachCollider(m_set, m_collider.get()); }

VKDShapeSphere VKCClothCollisionSphere::GetShape() const {
    VKDShapeSphere shape;
    shape.radius = m_collider->Shape().radius.GetDouble();
    return shape;
}

void VKCClothCollisionSphere::SetShape(const VKDShapeSphere& shape) { m_collider->Shape().radius.SetDouble(shape.radius); }

// The four zeros are only placeholders: SetShape at once replaces the normal and distance with the
// VKDShapePlane defaults.
VKCClothCollisionPlane::VKCClothCollisionPlane(std::shared_ptr<ClothSet> set)
    : m_collider(ClothCollisionPlane::Create(0.0, 0.0, 0.0, 0.0, 1500.0)), m_set(std::move(set)) {
    SetShape(VKDShapePlane());
}

VKCClothCollisionPlane::~VKCClothCollisionPlane() {
    if (m_set && m_set->cloth) m_set->cloth->RemoveCollider(m_collider.get());
}

bool VKCClothCollisionPlane::Attach() { return AttachCollider(m_set, m_collider.get()); }
bool VKCClothCollisionPlane::Detach() { return DetachCollider(m_set, m_collider.get()); }

VKDShapePlane VKCClothCollisionPlane::GetShape() const {
    VKDShapePlane shape;
    shape.normal = m_collider->localNormal;
    shape.distance = m_collider->localDistance;
    return shape;
}

// The normal is stored as given, with no normalising here, and GetShape returns these same local
// values.
void VKCClothCollisionPlane::SetShape(const VKDShapePlane& shape) {
    m_collider->localNormal = shape.normal;
    m_collider->localDistance = shape.distance;
}

} // namespace Velkor
