/*
 * Stores the skirt's points as the corners of wrapping quadrilateral elements, so one point can
 * sit in up to four elements that must agree. Build fills the current corners and freezes them as
 * the rest shape; BuildSimulation then copies them into a cloth and hands its net to the elements.
 * Around a solver step, PushLocation and UpdateSolverCapsule go before it and Pull after it, all
 * through the shared skirt frame. FindBinding measures against the rest shape alone, so the
 * current pose does not change its answer.
 */
#include "velkor/physics/VKCSkirtNet.h"

#include <algorithm>

#include "velkor/core/VKIPlacement.h"
#include "velkor/physics/VKCSkirtDeformFilter.h"
#include "velkor/physics/VKCSkirtPlacement.h"
#include "velkor/physics/VKIClothSimulation.h"

namespace Velkor {

namespace {

constexpr double kCapsuleStiffness = 1500.0;
constexpr int kCornerCount = 4;
// Relative; far above the rounding of a nearest-point search.
constexpr double kBindingMargin = 1e-9;

} // namespace

// Starts as a unit square at z = 0 until SetFromPreset sets the corners. Corners 0 to 3 stand for
// points (row, column), (row, column + 1), (row + 1, column + 1) and (row + 1, column).
VKCSkirtNetElem::VKCSkirtNetElem(int32_t row, int32_t column)
    : m_current(0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0), m_row(row), m_column(column) {}

VKDSkirtClosest VKCSkirtNetElem::ClosestOnRest(const V3d& point) const {
    VKDSkirtClosest closest;
    const VKDSurfaceParameters st = m_rest.GetNearest(point, closest.distance);
    closest.s = st.u;
    closest.t = st.v;
    return closest;
}

void VKCSkirtNetElem::StoreRest() {
    // Cleared first because the loop adds to it; a second call would otherwise pile onto the old
    // centre.
    m_restCentre = V3d(0, 0, 0);
    for (int k = 0; k < kCornerCount; ++k) {
        m_rest.SetVertex(k, m_current.GetVertex(k));
        m_restCentre += m_current.GetVertex(k) / double(kCornerCount);
    }
    // The distance to the farthest corner: a 2 by 2 square gives about 1.414. FindBinding skips
    // elements on the strength of this radius, so it must never come out too small.
    m_restRadius = 0.0;
    for (int k = 0; k < kCornerCount; ++k)
        m_restRadius = std::max(m_restRadius, (m_rest.GetVertex(k) - m_restCentre).length());
}

bool VKCSkirtNetElem::Pull(const std::shared_ptr<VKCSkirtPlacement>& frame) {
    if (!m_clothNet || !frame) return false;
    const uint32_t rows = m_clothNet->GetRowCount(), columns = m_clothNet->GetColumnCount();
    if (rows == 0 || columns == 0) return false;
    // Corner of (i, j) = (0, 0), (0, 1), (1, 0), (1, 1).
    static constexpr int kCorner[2][2] = {{0, 1}, {3, 2}};
    for (uint32_t i = 0; i < 2; ++i)
        for (uint32_t j = 0; j < 2; ++j) {
            // The column remainder closes the ring: with 16 columns, the element in column 15
            // takes corners 1 and 2 from column 0. Rows do not wrap in practice, since element row
            // 5 reaches point row 6, the last of 7.
            const V3d q = m_clothNet->GetPosition((uint32_t(m_row) + i) % rows, (uint32_t(m_column) + j) % columns);
            // ToSkirt inverts the matrix the frame last stored, so the frame must be up to date
            // for the step that produced these positions.
            m_current.SetVertex(kCorner[i][j], frame->ToSkirt(q));
        }
    return true;
}

Quatd VKCSkirtNetElem::RotationAt(double s, double t) const {
    Quatd q;
    q.setRotation(m_rest.GetNormal(s, t), m_current.GetNormal(s, t));
    return q;
}

V3d VKCSkirtNetElem::CornerNormal(int k) const {
    static constexpr double kParameters[kCornerCount][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    if (k < 0 || k >= kCornerCount) return V3d(0, 0, 0);
    return m_current.GetNormal(kParameters[k][0], kParameters[k][1]);
}

uint32_t VKCSkirtNet::GetColumnCount() const { return m_rows.empty() ? 0 : uint32_t(m_rows[0].size()); }

uint32_t VKCSkirtNet::GetRowCount() const { return m_rows.empty() ? 0 : uint32_t(m_rows.size() + 1); }

V3d VKCSkirtNet::GetWorldPoint(int32_t row, int32_t column) const {
    const V3d p = GetPoint(row, column);
    return m_frame ? m_frame->ToWorld(p) : p;
}

VKDSkirtPresetNet VKCSkirtNet::GetPreset() const {
    VKDSkirtPresetNet preset;
    // The smaller of the two sizes keeps both grids within range; points beyond it keep the
    // preset's defaults.
    const int32_t columns = std::min<int32_t>(int32_t(GetColumnCount()), preset.GetColumnCount());
    const int32_t rows = std::min<int32_t>(int32_t(GetRowCount()), preset.GetRowCount());
    for (int32_t c = 0; c < columns; ++c)
        for (int32_t r = 0; r < rows; ++r) preset.SetPoint(r, c, GetPoint(r, c));
    return preset;
}

// Writes each point into every element that holds it, so neighbours stay joined. Once a cloth is
// bound, the next Pull overwrites these corners.
void VKCSkirtNet::SetFromPreset(const VKDSkirtPresetNet& preset) {
    const int32_t columns = std::min<int32_t>(int32_t(GetColumnCount()), preset.GetColumnCount());
    const int32_t rows = std::min<int32_t>(int32_t(GetRowCount()), preset.GetRowCount());
    // The elements sharing point (r, c) and the corner it is in each.
    static constexpr int kShare[4][3] = {{0, 0, 0}, {-1, 0, 3}, {-1, -1, 2}, {0, -1, 1}};
    for (int32_t c = 0; c < columns; ++c)
        for (int32_t r = 0; r < rows; ++r) {
            const V3d& p = preset.GetPoint(r, c);
            // Point (0, 0) goes to corner 0 of element (0, 0) and, by wrapping, to corner 1 of the
            // last element in row 0; the two entries in row -1 find no element and are passed
            // over.
            for (const auto& share : kShare)
                if (const auto elem = GetElement(r + share[0], c + share[1])) elem->SetCorner(share[2], p);
        }
}

V3d VKCSkirtNet::GetNormal(int32_t row, int32_t column) const {
    // CornerNormal(0) is taken at the middle of the element, so this is one element's normal and
    // not an average over the neighbours. The last point row has no element of its own and uses
    // the row above.
    if (const auto elem = GetElement(row, column)) return elem->CornerNormal(0);
    if (const auto elem = GetElement(row - 1, column)) return elem->CornerNormal(3);
    return V3d(0, 0, 0);
}

bool VKCSkirtNet::Build(const VKDSkirtPresetNet& preset) {
    // Seven point rows enclose six element rows, while the columns form a ring and need as many
    // elements as points.
    const int32_t columns = preset.GetColumnCount(), rows = preset.GetRowCount() - 1;
    m_rows.assign(size_t(rows), {});
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j) m_rows[size_t(i)].push_back(std::make_shared<VKCSkirtNetElem>(i, j));
    // Needs all elements in place, and must come before StoreRest, which copies the current
    // corners.
    SetFromPreset(preset);
    for (const auto& row : m_rows)
        for (const auto& elem : row) elem->StoreRest();
    return true;
}

std::shared_ptr<VKCSkirtNetElem> VKCSkirtNet::GetElement(int32_t row, int32_t column) const {
    // A negative row becomes a huge unsigned number, so this one comparison rejects both ends.
    if (uint32_t(row) >= m_rows.size()) return nullptr;
    const auto& elems = m_rows[size_t(row)];
    if (elems.empty()) return nullptr;
    const int32_t n = int32_t(elems.size());
    // The remainder of a negative number is negative in C++, hence the added n: with n = 16,
    // column -1 gives 15 and column 16 gives 0.
    return elems[size_t(((column % n) + n) % n)];
}

V3d VKCSkirtNet::GetPoint(int32_t row, int32_t column) const {
    // With six element rows, point row 6 is read as corner 3 of element row 5.
    if (const auto elem = GetElement(row, column)) return elem->GetCorner(0);
    if (const auto elem = GetElement(row - 1, column)) return elem->GetCorner(3);
    return V3d(0, 0, 0);
}

std::shared_ptr<VKIClothSimulation> VKCSkirtNet::BuildSimulation() {
    const uint32_t rows = GetRowCount(), columns = GetColumnCount();
    VKDClothSetting setting(rows, columns);
    setting.SetClosed(true);
    for (uint32_t i = 0; i < rows; ++i)
        for (uint32_t j = 0; j < columns; ++j) {
            // A coordinate of 85 in the net becomes 8.5 in the cloth.
            const V3d p = GetPoint(int32_t(i), int32_t(j)) / SkirtScale;
            setting.SetPoint(i, j, p.x, p.y, p.z);
        }
    auto simulation = CreateClothSimulation(setting);
    // Without a simulation the elements are bound to null, which also drops an earlier net; Pull
    // then leaves their corners as they are.
    m_clothNet = simulation ? simulation->GetClothNet() : nullptr;
    for (const auto& row : m_rows)
        for (const auto& elem : row) elem->BindClothNet(m_clothNet);
    return simulation;
}

bool VKCSkirtNet::PushLocation() {
    if (m_clothNet && m_frame) m_clothNet->SetLocation(m_frame->GetSimulationLocation(m_frame->GetFramePlacement()));
    return true;
}

bool VKCSkirtNet::Pull() {
    // An element that cannot pull keeps its old corners; its result is ignored and the net still
    // reports true.
    for (const auto& row : m_rows)
        for (const auto& elem : row) elem->Pull(m_frame);
    return true;
}

std::shared_ptr<VKCSkirtMeshVertex> VKCSkirtNet::FindBinding(const V3d& position, const V3d& normal) const {
    // The ball round an element's rest corners bounds its distance from below. An element farther than
    // some element's distance by more than rounding cannot win, so it is skipped; the scan keeps its order
    // and its strict comparison, and answers what testing every element answers.
    std::vector<std::pair<const VKCSkirtNetElem*, double>> bounds;
    const VKCSkirtNetElem* seed = nullptr;
    double seedCentre = 0.0;
    for (const auto& row : m_rows)
        for (const auto& elem : row) {
            const double centre = (position - elem->GetRestCentre()).length();
            // Negative when the point lies inside the ball; such an element can never be skipped.
            bounds.emplace_back(elem.get(), centre - elem->GetRestRadius());
            if (!seed || centre < seedCentre) {
                seed = elem.get();
                seedCentre = centre;
            }
        }
    if (!seed) return nullptr;
    // The nearest centre is just a good first guess that makes the limit tight; another element
    // may still win.
    double limit = seed->ClosestOnRest(position).distance;
    // The added 1 keeps the margin above zero for a point on the surface; a distance of 2 gives a
    // limit of 2 + 3e-9.
    limit += kBindingMargin * (1.0 + limit);
    std::shared_ptr<VKCSkirtNetElem> best;
    VKDSkirtClosest bestClosest;
    size_t index = 0;
    for (const auto& row : m_rows)
        for (const auto& elem : row) {
            // The index advances for skipped elements too, because bounds was filled in this same
            // order. With a limit near 2, a centre 9 away and a radius of 5 give a bound of 4, so
            // the element is skipped.
            if (bounds[index++].second > limit) continue;
            const VKDSkirtClosest closest = elem->ClosestOnRest(position);
            if (!best || closest.distance < bestClosest.distance) {
                best = elem;
                bestClosest = closest;
            }
        }
    if (!best) return nullptr;
    // The full vector from the rest surface to the point, not just its part along the normal.
    const V3d offset = position - best->EvaluateRest(bestClosest.s, bestClosest.t);
    return CreateSkirtMeshVertex(best, bestClosest.s, bestClosest.t, offset, normal);
}

std::shared_ptr<VKCSkirtNet> CreateSkirtNet(const VKDSkirtPresetNet& preset,
                                            const std::shared_ptr<VKCSkirtPlacement>& frame) {
    auto net = std::make_shared<VKCSkirtNet>(frame);
    net->Build(preset);
    return net;
}

VKCSkirtCollision::VKCSkirtCollision(const std::shared_ptr<VKIPlacement>& bonePlacement)
    : m_placement(CreatePlacement()) {
    // Hanging under the bone makes the capsule follow it; preset locations are therefore relative
    // to the bone.
    m_placement->SetParent(bonePlacement);
}

VKDLocation VKCSkirtCollision::GetWorldLocation() const {
    return m_placement ? m_placement->GetWorldLocation() : VKDLocation();
}

void VKCSkirtCollision::SetWorldLocation(const VKDLocation& location) {
    if (m_placement) m_placement->SetWorldLocation(location);
}

VKDSkirtPresetCollision VKCSkirtCollision::GetPreset() const {
    VKDSkirtPresetCollision preset;
    if (!m_placement) return preset;
    preset.SetLocation(m_placement->GetLocation());
    preset.radius = m_radius;
    preset.length = m_length;
    return preset;
}

void VKCSkirtCollision::SetFromPreset(const VKDSkirtPresetCollision& preset) {
    if (!m_placement) return;
    m_length = preset.length;
    m_radius = preset.radius;
    m_placement->SetLocation(preset.GetLocation());
}

VKDLocation VKCSkirtCollision::GetLocalLocation() const {
    return m_placement ? m_placement->GetLocation() : VKDLocation();
}

void VKCSkirtCollision::SetLocalLocation(const VKDLocation& location) {
    if (m_placement) m_placement->SetLocation(location);
}

// Must run before UpdateSolverCapsule can succeed. Just the latest capsule is kept, and that is
// the one moved later.
void VKCSkirtCollision::AttachToSimulation(const std::shared_ptr<VKIClothSimulation>& simulation) {
    if (!simulation) return;
    m_capsule = simulation->CreateCapsuleCollision();
    if (!m_capsule) return;
    m_capsule->SetStiffness(kCapsuleStiffness);
    simulation->AddCollision(m_capsule);
}

bool VKCSkirtCollision::UpdateSolverCapsule(const std::shared_ptr<VKCSkirtPlacement>& frame) {
    if (!frame || !m_capsule) return false;
    VKDShapeCapsule shape;
    // Sizes are divided by SkirtScale like the cloth's points, so a radius of 1.5 becomes 0.15;
    // the model scale does not enter here.
    shape.radius = m_radius / SkirtScale;
    shape.length = m_length / SkirtScale;
    m_capsule->SetShape(shape);
    m_capsule->SetLocation(frame->GetSimulationLocation(m_placement));
    return true;
}

} // namespace Velkor
