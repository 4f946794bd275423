/*
 * Runs a skirt on a body: it builds the net, the bone colliders, the vertex records and the
 * simulation from a preset, then keeps them in step with the body. Setup has to succeed before
 * Step does anything. Each step brings the ground, colliders and net location up to date, advances
 * the solver and pulls the result back into the net, which the deform filters share. Reset and
 * Settle follow the same path, but return to the start or run a fixed number of steps.
 */
#include "velkor/physics/VKCSkirtManager.h"

#include "velkor/core/VKCDeformItem.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/VKFindNode.h"
#include "velkor/physics/VKCSkirtNet.h"
#include "velkor/physics/VKCSkirtPlacement.h"
#include "velkor/physics/VKIClothSimulation.h"

namespace Velkor {

namespace {

// The bone of each collision slot; the preset's own bone names are not used.
constexpr std::array<uint32_t, VKCSkirtManager::kCollisionCount> kCollisionBones = {
    kHipsBone, 2065 /* rightupleg_bb_ */, 2060 /* leftupleg_bb_ */, 2066 /* rightleg_bb_ */, 2061 /* leftleg_bb_ */};

} // namespace

// The frame is made once, here; if that yields nothing, every later Setup returns false.
VKCSkirtManager::VKCSkirtManager(const std::shared_ptr<VKIDeformItem>& item)
    : m_item(item), m_frame(CreateSkirtPlacement(item)) {}

VKCSkirtManager::~VKCSkirtManager() = default;

bool VKCSkirtManager::Setup(const VKDSkirtPreset& preset) {
    // Every synchronisation places the net in the frame under the hips.
    if (!m_frame) return false;
    m_net = CreateSkirtNet(preset.GetNet(), m_frame);
    if (!m_net) return false;
    BuildCollisions(preset);
    m_vertices = BuildSkirtVertexMap(m_item, preset.GetFaceArrays());
    // BuildSimulation can return without making a simulation, so the old one, built from the
    // previous net, is dropped first. Setup still returns true in that case, and Step tries the
    // build again.
    m_simulation.reset();
    BuildSimulation();
    return true;
}

void VKCSkirtManager::BuildCollisions(const VKDSkirtPreset& preset) {
    // Every setup starts afresh: a slot whose bone is missing now keeps nothing of an earlier preset.
    for (auto& collision : m_collisions) collision.reset();
    // Without an item or its bone tree all slots stay empty and the skirt is simulated without
    // body colliders.
    if (!m_item || !m_item->GetBoneTreeManager()) return;
    for (uint32_t i = 0; i < kCollisionCount; ++i) {
        const VKDSkirtPresetCollision collision = preset.GetCollision(int32_t(i));
        // Slot i of the preset pairs with entry i of kCollisionBones, so the two orders must
        // match. A missing bone leaves its slot empty, which is why the loops over m_collisions
        // test each entry.
        const auto bone = FindNodeById(m_item->GetBoneRootNode(), GetHumanoidBoneNameById(kCollisionBones[i]));
        if (!bone) continue;
        m_collisions[i] = std::make_shared<VKCSkirtCollision>(bone->GetPlacement());
        m_collisions[i]->SetFromPreset(collision);
    }
}

void VKCSkirtManager::BuildSimulation() {
    if (!IsSetUp()) return;
    m_simulation = m_net->BuildSimulation();
    if (!m_simulation) return;
    for (const auto& collision : m_collisions)
        if (collision) collision->AttachToSimulation(m_simulation);
    // Runs before Reset so that the cloth is reset against the current ground, colliders and
    // location. It needs m_simulation to be assigned already, or it returns at once.
    Synchronize();
    m_simulation->Reset();
}

void VKCSkirtManager::Synchronize() {
    if (!IsSetUp() || !m_simulation) return;
    m_simulation->SetGroundOffset(m_frame->GroundValue(m_groundHeight));
    for (const auto& collision : m_collisions)
        if (collision) collision->UpdateSolverCapsule(m_frame);
    // Update comes before PushLocation so that the net is placed by the refreshed frame.
    m_frame->Update();
    m_net->PushLocation();
}

VKDSkirtPresetNet VKCSkirtManager::GetNetPreset() const { return m_net ? m_net->GetPreset() : VKDSkirtPresetNet(); }

void VKCSkirtManager::SetNetPreset(const VKDSkirtPresetNet& net) {
    if (!m_net) return;
    // Changes the present net only: neither the simulation nor the vertex records are rebuilt
    // here, as they are in Setup.
    m_net->SetFromPreset(net);
    m_net->PushLocation();
}

std::shared_ptr<VKISkirtNet> VKCSkirtManager::GetNet() const { return m_net; }

std::shared_ptr<VKISkirtCollision> VKCSkirtManager::GetCollision(uint32_t index) const {
    return index < kCollisionCount ? m_collisions[index] : nullptr;
}

std::shared_ptr<VKIItemDeformFilter> VKCSkirtManager::CreateDeformFilter() {
    // The filter copies the vertex records and shares the net and frame. A later Setup makes a new
    // net, so filters created earlier go on following the old one and have to be created again.
    return std::make_shared<VKCSkirtDeformFilter>(m_vertices, m_net, m_frame);
}

bool VKCSkirtManager::Step(double dt) {
    if (!IsSetUp()) return false;
    if (!m_simulation) BuildSimulation();
    if (!m_simulation) return false;
    Synchronize();
    // The solver's own result is not passed on: true from this method means that a step was run.
    m_simulation->Step(dt);
    m_net->Pull();
    return true;
}

void VKCSkirtManager::Relax() { Settle(); }

// The calls below check for a missing simulation themselves, so a failed build makes this do
// nothing.
void VKCSkirtManager::Reset() {
    if (!m_simulation) BuildSimulation();
    Synchronize();
    SnapToRest();
}

void VKCSkirtManager::SnapToRest() {
    if (!m_simulation || !m_net) return;
    m_simulation->Reset();
    // Without the pull the net would show its shape from before the reset until the next step.
    m_net->Pull();
}

void VKCSkirtManager::Settle() {
    if (!m_simulation) BuildSimulation();
    if (!m_simulation || !m_net) return;
    Synchronize();
    // Step count and length are constants, so the outcome does not depend on frame time. The body
    // is taken as standing still: one synchronisation before the loop and one pull after it are
    // enough.
    for (int i = 0; i < kSettleSteps; ++i) m_simulation->Step(kSettleStep);
    m_net->Pull();
}

double VKCSkirtManager::GetScale() const { return m_frame ? m_frame->GetScale() : 1.0; }

// Zero can also mean that there is no simulation.
double VKCSkirtManager::GetGravity() const { return m_simulation ? m_simulation->GetGravity() : 0.0; }

double VKCSkirtManager::GetStretchResponse() const {
    return m_simulation ? m_simulation->GetStretchResponse() : 0.0;
}

double VKCSkirtManager::GetGrandparentStiffness() const {
    return m_simulation ? m_simulation->GetGrandparentStiffness() : 0.0;
}

void VKCSkirtManager::SetScale(double scale) {
    if (m_frame) m_frame->SetScale(scale);
}

// The value lives only in the simulation: without one the call is ignored, and this class keeps no
// copy to hand to the simulation a later Setup builds. The two setters below work alike.
void VKCSkirtManager::SetGravity(double gravity) {
    if (m_simulation) m_simulation->SetGravity(gravity);
}

void VKCSkirtManager::SetStretchResponse(double response) {
    if (m_simulation) m_simulation->SetStretchResponse(response);
}

void VKCSkirtManager::SetGrandparentStiffness(double stiffness) {
    if (m_simulation) m_simulation->SetGrandparentStiffness(stiffness);
}

std::shared_ptr<VKISkirtManager> CreateSkirtManager(const std::shared_ptr<VKIDeformItem>& item) {
    return std::make_shared<VKCSkirtManager>(item);
}

} // namespace Velkor
