/*
 * Turns a catalog item into a mannequin. AttachSource makes a 3D model from the preset, a
 * deformable item from the model and the inner Nnb item from that, then applies the bone mapping,
 * the shape and the rig in turn. Shape values live in m_shape, have to be finite numbers, and
 * reach the inner item as morph weights and bone scales looked up by name. The placement, mesh and
 * pose-edit calls are forwarded; without an inner item they do nothing or give neutral answers.
 * The rest pose is separate static data that does not depend on an item.
 */
#include "velkor/mannequin/VKCDessinDollItem.h"

#include <cmath>

#include "velkor/core/VKCDeformBone.h"
#include "velkor/core/VKCDeformItem.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/VKIPlacement.h"
#include "velkor/rig/VKCAniconRoot.h"

namespace Velkor {

namespace {

// Bones and parents are numeric ids that MakeRestPoseTable turns into names. The first row's
// parent, 2001, has no row of its own, so the hips are the topmost bone the table places.
struct RestRow {
    uint32_t bone;
    uint32_t parent;
    // Scalar first, then x, y and z, the order in which UnitRotation takes its arguments.
    double rotation[4];
    // Offset from the parent's joint in the parent's axes, so a bone's length stands in the row of
    // its child: the forearm's 22.600745 is the length of the upper arm.
    double translation[3];
};

// Centimetres, standing in a T pose and facing +z. Limbs and fingers run along their parent's x axis, the
// right side's backwards: each right row mirrors its left row across the body's middle plane.
// clang-format off
constexpr RestRow kRestRows[] = {
    {2002, 2001, {0.707055, -0.008531, -0.008531, -0.707055}, {0.000000, 92.522667, -0.762112}},  // hips
    {2003, 2002, {0.707055, 0.008531, 0.008531, 0.707055}, {16.062949, 0.000000, 0.000000}},  // hips_end
    {2004, 2002, {-0.040394, 0.000000, 0.999184, 0.000000}, {0.000000, 0.000000, 0.000000}},  // spine
    {2005, 2004, {0.997651, 0.000000, -0.068497, 0.000000}, {10.804972, 0.000000, 0.000000}},  // spine1
    {2006, 2005, {0.999136, 0.000000, 0.041558, 0.000000}, {11.927341, 0.000000, 0.000000}},  // spine2
    {2007, 2006, {0.998135, 0.000000, 0.061049, 0.000000}, {16.390271, 0.000000, 0.000000}},  // neck
    {2008, 2007, {0.998630, 0.000000, -0.052336, 0.000000}, {9.627118, 0.000000, 0.000000}},  // head
    {2009, 2008, {0.000000, 0.707107, 0.707107, 0.000000}, {20.276018, 0.000000, 0.000000}},  // head_end
    {2012, 2006, {-0.081628, 0.811606, 0.564976, -0.124236}, {12.735389, 6.100126, 0.890835}},  // leftshoulder
    {2013, 2012, {0.982974, 0.003387, 0.019495, -0.182676}, {7.617714, 0.000000, 0.000000}},  // leftarm
    {2014, 2013, {0.999780, 0.000000, -0.020976, 0.000000}, {22.600745, 0.000000, 0.000000}},  // leftforearm
    {2015, 2014, {0.998532, -0.003269, -0.051934, 0.015003}, {22.521228, 0.000000, 0.000000}},  // lefthand
    {2024, 2015, {0.998904, 0.001174, 0.012516, -0.045097}, {7.912436, 0.000000, 0.000000}},  // lefthandmiddle1
    {2025, 2024, {0.999848, 0.000000, 0.000000, -0.017452}, {3.914861, 0.000000, 0.000000}},  // lefthandmiddle2
    {2026, 2025, {0.999962, 0.000000, 0.000000, -0.008727}, {2.612379, 0.000000, 0.000000}},  // lefthandmiddle3
    {2027, 2026, {1.000000, 0.000000, 0.000000, 0.000000}, {2.103648, 0.000000, 0.000000}},  // lefthandmiddle4
    {2020, 2015, {0.996220, 0.000703, 0.057141, -0.065416}, {7.588979, -0.069487, 1.735171}},  // lefthandindex1
    {2021, 2020, {0.999878, 0.000000, 0.000000, -0.015604}, {3.592839, 0.000000, 0.000000}},  // lefthandindex2
    {2022, 2021, {0.999962, 0.000000, 0.000000, -0.008727}, {2.398462, 0.000000, 0.000000}},  // lefthandindex3
    {2023, 2022, {1.000000, 0.000000, 0.000000, 0.000000}, {1.987215, 0.000000, 0.000000}},  // lefthandindex4
    {2028, 2015, {0.997571, -0.001309, -0.039266, -0.057519}, {7.339614, -0.114312, -1.602587}},  // lefthandring1
    {2029, 2028, {0.999848, 0.000000, 0.000000, -0.017452}, {3.512746, 0.000000, 0.000000}},  // lefthandring2
    {2030, 2029, {0.999962, 0.000000, 0.000000, -0.008727}, {2.386517, 0.000000, 0.000000}},  // lefthandring3
    {2031, 2030, {1.000000, 0.000000, 0.000000, 0.000000}, {1.978341, 0.000000, 0.000000}},  // lefthandring4
    {2032, 2015, {0.993770, -0.003049, -0.093051, -0.061265}, {6.781905, -0.248633, -3.147216}},  // lefthandpinky1
    {2033, 2032, {0.999848, 0.000000, 0.000000, -0.017452}, {2.842573, 0.000000, 0.000000}},  // lefthandpinky2
    {2034, 2033, {0.999962, 0.000000, 0.000000, -0.008727}, {1.902816, 0.000000, 0.000000}},  // lefthandpinky3
    {2035, 2034, {1.000000, 0.000000, 0.000000, 0.000000}, {1.764109, 0.000000, 0.000000}},  // lefthandpinky4
    {2016, 2015, {0.914530, 0.351821, -0.163084, -0.115154}, {2.256374, -1.034285, 2.133561}},  // lefthandthumb1
    {2017, 2016, {0.996195, 0.000000, 0.000000, -0.087156}, {3.218467, 0.000000, 0.000000}},  // lefthandthumb2
    {2018, 2017, {0.999048, 0.000000, 0.000000, -0.043619}, {2.837152, 0.000000, 0.000000}},  // lefthandthumb3
    {2019, 2018, {1.000000, 0.000000, 0.000000, 0.000000}, {2.412905, 0.000000, 0.000000}},  // lefthandthumb4
    {2036, 2006, {-0.564976, -0.124236, -0.081628, -0.811606}, {12.735389, -6.100126, 0.890835}},  // rightshoulder
    {2037, 2036, {0.982974, 0.003387, 0.019495, -0.182676}, {-7.617714, 0.000000, 0.000000}},  // rightarm
    {2038, 2037, {0.999780, 0.000000, -0.020976, 0.000000}, {-22.600745, 0.000000, 0.000000}},  // rightforearm
    {2039, 2038, {0.998532, -0.003269, -0.051934, 0.015003}, {-22.521228, 0.000000, 0.000000}},  // righthand
    {2048, 2039, {0.998904, 0.001174, 0.012516, -0.045097}, {-7.912436, 0.000000, 0.000000}},  // righthandmiddle1
    {2049, 2048, {0.999848, 0.000000, 0.000000, -0.017452}, {-3.914861, 0.000000, 0.000000}},  // righthandmiddle2
    {2050, 2049, {0.999962, 0.000000, 0.000000, -0.008727}, {-2.612379, 0.000000, 0.000000}},  // righthandmiddle3
    {2051, 2050, {1.000000, 0.000000, 0.000000, 0.000000}, {-2.103648, 0.000000, 0.000000}},  // righthandmiddle4
    {2044, 2039, {0.996220, 0.000703, 0.057141, -0.065416}, {-7.588979, 0.069487, -1.735171}},  // righthandindex1
    {2045, 2044, {0.999878, 0.000000, 0.000000, -0.015604}, {-3.592839, 0.000000, 0.000000}},  // righthandindex2
    {2046, 2045, {0.999962, 0.000000, 0.000000, -0.008727}, {-2.398462, 0.000000, 0.000000}},  // righthandindex3
    {2047, 2046, {1.000000, 0.000000, 0.000000, 0.000000}, {-1.987215, 0.000000, 0.000000}},  // righthandindex4
    {2052, 2039, {0.997571, -0.001309, -0.039266, -0.057519}, {-7.339614, 0.114312, 1.602587}},  // righthandring1
    {2053, 2052, {0.999848, 0.000000, 0.000000, -0.017452}, {-3.512746, 0.000000, 0.000000}},  // righthandring2
    {2054, 2053, {0.999962, 0.000000, 0.000000, -0.008727}, {-2.386517, 0.000000, 0.000000}},  // righthandring3
    {2055, 2054, {1.000000, 0.000000, 0.000000, 0.000000}, {-1.978341, 0.000000, 0.000000}},  // righthandring4
    {2056, 2039, {0.993770, -0.003049, -0.093051, -0.061265}, {-6.781905, 0.248633, 3.147216}},  // righthandpinky1
    {2057, 2056, {0.999848, 0.000000, 0.000000, -0.017452}, {-2.842573, 0.000000, 0.000000}},  // righthandpinky2
    {2058, 2057, {0.999962, 0.000000, 0.000000, -0.008727}, {-1.902816, 0.000000, 0.000000}},  // righthandpinky3
    {2059, 2058, {1.000000, 0.000000, 0.000000, 0.000000}, {-1.764109, 0.000000, 0.000000}},  // righthandpinky4
    {2040, 2039, {0.914530, 0.351821, -0.163084, -0.115154}, {-2.256374, 1.034285, -2.133561}},  // righthandthumb1
    {2041, 2040, {0.996195, 0.000000, 0.000000, -0.087156}, {-3.218467, 0.000000, 0.000000}},  // righthandthumb2
    {2042, 2041, {0.999048, 0.000000, 0.000000, -0.043619}, {-2.837152, 0.000000, 0.000000}},  // righthandthumb3
    {2043, 2042, {1.000000, 0.000000, 0.000000, 0.000000}, {-2.412905, 0.000000, 0.000000}},  // righthandthumb4
    {2060, 2002, {0.998373, -0.000241, 0.056856, -0.004226}, {8.254403, 7.784254, -0.138050}},  // leftupleg
    {2061, 2060, {0.999615, 0.000101, -0.027325, 0.004768}, {38.163613, 0.000000, 0.000000}},  // leftleg
    {2062, 2061, {0.835823, 0.005574, -0.548891, -0.009387}, {39.659190, 0.000000, 0.000000}},  // leftfoot
    {2063, 2062, {0.975443, 0.002352, -0.219994, 0.010430}, {12.513723, 0.000000, 0.000000}},  // lefttoebase
    {2064, 2063, {0.500000, 0.500000, 0.500000, 0.500000}, {5.611922, 0.000000, 0.000000}},  // lefttoebase_end
    {2065, 2002, {-0.056856, -0.004226, 0.998373, 0.000241}, {8.254439, -7.784250, -0.138051}},  // rightupleg
    {2066, 2065, {0.999615, 0.000101, -0.027325, 0.004768}, {-38.163606, -0.000007, 0.000005}},  // rightleg
    {2067, 2066, {0.835823, 0.005574, -0.548891, -0.009387}, {-39.659190, 0.000000, 0.000000}},  // rightfoot
    {2068, 2067, {0.975443, 0.002352, -0.219994, 0.010430}, {-12.513723, 0.000000, 0.000000}},  // righttoebase
    {2069, 2068, {0.500000, 0.500000, 0.500000, 0.500000}, {-5.611922, 0.000000, 0.000000}},  // righttoebase_end
};
// clang-format on

// A length of exactly 0 gives the identity.
Quatd UnitRotation(double w, double x, double y, double z) {
    const double length = std::sqrt(w * w + x * x + y * y + z * z);
    // Without this test a zero quaternion would divide 0 by 0 and put NaN in all four parts.
    if (length == 0.0) return Quatd(1.0, 0.0, 0.0, 0.0);
    return Quatd(w / length, x / length, y / length, z / length);
}

// The table keeps the order of the rows. Readers may count on a parent coming before its children,
// so a row added to kRestRows has to go below its parent's row.
std::vector<VKDRestPoseEntry> MakeRestPoseTable() {
    std::vector<VKDRestPoseEntry> table;
    table.reserve(std::size(kRestRows));
    for (const RestRow& row : kRestRows) {
        VKDRestPoseEntry entry;
        entry.boneName = GetHumanoidBoneNameById(row.bone);
        entry.parentName = GetHumanoidBoneNameById(row.parent);
        // The rows carry six places; dividing by the length makes each rotation a unit one again.
        const Quatd q = UnitRotation(row.rotation[0], row.rotation[1], row.rotation[2], row.rotation[3]);
        entry.rotation = {q.r, q.v.x, q.v.y, q.v.z};
        for (size_t i = 0; i < 3; ++i) entry.translation[i] = row.translation[i];
        table.push_back(entry);
    }
    return table;
}

} // namespace

// C++ builds a function's static once, even when several threads race to the first call. Callers
// get a reference to the shared table, not a copy of their own.
const std::vector<VKDRestPoseEntry>& VKCDessinDollItem::BuildRestPoseTable() {
    // A throwing first build leaves the static unbuilt, so the next call tries again.
    static const std::vector<VKDRestPoseEntry> table = MakeRestPoseTable();
    return table;
}

void VKCDessinDollItem::GetRestPoseNodes(std::vector<VKDPresetNode>& nodes) {
    nodes.clear();
    const auto& table = BuildRestPoseTable();
    nodes.reserve(table.size());
    for (const VKDRestPoseEntry& entry : table) {
        VKDLocation location;
        const auto& r = entry.rotation;
        // The stored rotations are unit ones already; the second pass changes the last bits at
        // most and turns the array back into a quaternion.
        location.SetRotation(UnitRotation(r[0], r[1], r[2], r[3]));
        location.SetPosition(V3d(entry.translation[0], entry.translation[1], entry.translation[2]));
        VKDPresetNode node;
        node.name = entry.boneName;
        // Parents are given by name, not by index. A reader can link each node as it arrives,
        // except the hips, whose parent has no node in the list.
        node.parentName = entry.parentName;
        node.SetLocation(location);
        nodes.push_back(node);
    }
}

// The item.

namespace {

VKDUuid ParsedUuid(const char* text) {
    VKDUuid uuid;
    // The outcome of Parse is not looked at, so the text passed in has to be a well-formed
    // identifier.
    uuid.Parse(Zantor::ZTString(text));
    return uuid;
}

} // namespace

VKCDessinDollItem::VKCDessinDollItem() { m_uuid.Generate(); }

VKCDessinDollItem::~VKCDessinDollItem() = default;

// A failed attach destroys the new item, so the caller gets either null or an item that has its
// inner item. A rig that could not be fitted does not count as a failure, because AttachSource
// does not ask about it.
std::shared_ptr<VKCDessinDollItem> CreateDessinDollItem(boost::intrusive_ptr<VKICatalogItem> source) {
    auto item = std::make_shared<VKCDessinDollItem>();
    if (!item->AttachSource(source)) return nullptr;
    return item;
}

// The position in the array is the answer: a match with the second identifier returns 1. Another
// kind would need its identifier here, a higher loop bound and a new value for "no match", which
// is 2 now.
int32_t VKCDessinDollItem::DetectDollKind(const boost::intrusive_ptr<VKICatalogItem>& source) {
    static const VKDUuid kinds[2] = {ParsedUuid("1ca0ba6f-09f2-4c7f-9005-457790328f81"),
                                     ParsedUuid("f60a623a-d653-4e27-8221-e025b4809b19")};
    if (!source) return 2;
    const VKDUuid uuid = source->GetUuid();
    for (int32_t kind = 0; kind < 2; ++kind)
        if (uuid.Equals(kinds[kind])) return kind;
    return 2;
}

bool VKCDessinDollItem::AttachSource(const boost::intrusive_ptr<VKICatalogItem>& source) {
    if (!source) return false;
    const std::shared_ptr<VKI3DItem> model = Create3DItemFromPreset(source->GetPresetItem());
    // Without a skeleton there is nothing to map or to rig, and every later step needs the inner item.
    if (!model || !model->GetBoneRootNode()) return false;
    const auto mapping = source->GetBoneMappingInfo();
    // Members change from here on. If no inner item comes back below, the result is false while
    // the source and the kind stay set; CreateDessinDollItem then drops the whole item.
    m_source = source;
    m_dollKind = DetectDollKind(source);
    m_inner = CreateNnbItem(CreateDeformItem(model));
    if (!m_inner) return false;
    m_inner->BuildMapping(mapping);
    // Pushes out settings that were stored before the attach: until m_inner exists, the two Apply
    // methods return without sending anything. The member is handed to its own setter, where the
    // copy is a self-assignment that changes nothing.
    SetShapeSettings(m_shape);
    RebuildAnicon();
    return true;
}

// Shape.

namespace {

// Reading beyond the stored length gives 0.0.
double Entry(const std::vector<double>& values, uint32_t index) { return index < values.size() ? values[index] : 0.0; }

// Works on a copy, so the caller's list keeps its length. {1, 2} padded to 4 becomes {1, 2, 0, 0},
// while a list longer than the count is not cut.
std::vector<double> Padded(std::vector<double> values, size_t count) {
    if (values.size() < count) values.resize(count, 0.0);
    return values;
}

// Serves the parameter lists and the two-number point alike. An empty range passes, so settings
// with empty lists are accepted.
template <class Values>
bool AllFinite(const Values& values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

} // namespace

double VKCDessinDollItem::GetShapeParameter(uint32_t index) const { return Entry(m_shape.ShapeParameters, index); }

double VKCDessinDollItem::GetProportionParameter(uint32_t index) const {
    return Entry(m_shape.ProportionParameters, index);
}

void VKCDessinDollItem::ApplyShapeParameters() {
    if (!m_inner) return;
    // A weight goes out for each morph name, 0.0 where the stored list is short, so a morph raised
    // by earlier settings drops back to 0. Values past the count stay in m_shape but are not sent.
    const auto values = Padded(m_shape.ShapeParameters, kDessinDollShapeCount);
    VKDShapeWeightMap weights;
    for (size_t i = 0; i < kDessinDollShapeCount; ++i) weights[DessinDollMorphNames()[i]] = values[i];
    m_inner->SetShapeWeights(weights);
}

void VKCDessinDollItem::ApplyProportionParameters() {
    if (!m_inner) return;
    const auto p = Padded(m_shape.ProportionParameters, kDessinDollProportionCount);
    VKDBoneScaleMap scales;
    // Each bone group owns two neighbouring parameters, the first for x, the second for y and z
    // alike. They are offsets from 1, so 0.0 leaves a bone at its own size; for group 1, p[2] =
    // 0.1 and p[3] = -0.2 give the scale (1.1, 0.8, 0.8). A group must keep 2 * group + 1 below
    // the padded length, because the vector is indexed unchecked.
    for (const auto& bone : DessinDollBones())
        scales[bone.name] = V3d(1.0 + p[2 * bone.group], 1.0 + p[2 * bone.group + 1], 1.0 + p[2 * bone.group + 1]);
    m_inner->SetBoneScales(scales);
}

bool VKCDessinDollItem::UpdateFromShapePoint(const std::array<double, 2>& point, double blend) {
    const double b = blend;
    const auto [x, y] = point;
    // New values are worked out in locals and stored after the check, so a refusal cannot leave
    // m_shape half changed. A blend of 0 gives the start proportions and 1 the end ones; 0.3 takes
    // 0.7 of the start plus 0.3 of the end. The blend is not clamped, so 1.5 goes past the end
    // values.
    std::vector<double> proportions(kDessinDollProportionCount);
    for (size_t i = 0; i < kDessinDollProportionCount; ++i)
        proportions[i] = (1.0 - b) * DessinDollProportionStart[i] + b * DessinDollProportionEnd[i];
    std::vector<double> shape(kDessinDollShapeCount, 0.0);
    // Each coordinate drives two weights around the middle value 0.5, and at most one of the two
    // is nonzero. x = 0.75 gives shape[0] = 0.5 and shape[1] = 0, x = 0.25 the reverse, and the
    // point (0.5, 0.5) gives four zeros. Coordinates outside 0 to 1 are not clamped and give
    // weights above 1.
    if (x > 0.5) shape[0] = (x - 0.5) * 2.0;
    else shape[1] = (0.5 - x) * 2.0;
    if (y > 0.5) shape[2] = (y - 0.5) * 2.0;
    else shape[3] = (0.5 - y) * 2.0;
    // A point or blend far out makes parameters that are no number: refused, nothing changed.
    if (!AllFinite(proportions) || !AllFinite(shape)) return false;
    // SetProportionBlend passes m_shape.ShapePoint itself as the point. x and y were copied out
    // above, so in that case this line merely assigns the array to itself.
    m_shape.ShapePoint = point;
    m_shape.ProportionBlend = blend;
    m_shape.ProportionParameters = proportions;
    m_shape.ShapeParameters = shape;
    // Unlike SetShapeSettings, this path keeps the current rig and raises no change signal.
    ApplyShapeParameters();
    ApplyProportionParameters();
    return true;
}

namespace {

// One value into a copy padded to the count; false, and nothing changed, for an index beyond the count or
// a value that is no number.
bool SetPaddedEntry(std::vector<double>& values, size_t count, uint32_t index, double value) {
    if (index >= count || !std::isfinite(value)) return false;
    // Padding comes first so that the index exists even in a short or empty list: index 2 of an
    // empty list with count 4 gives {0, 0, value, 0}.
    values = Padded(values, count);
    values[index] = value;
    return true;
}

} // namespace

void VKCDessinDollItem::SetShapeParameter(uint32_t index, double value) {
    if (!SetPaddedEntry(m_shape.ShapeParameters, kDessinDollShapeCount, index, value)) return;
    // The parameters no longer follow from a point. A later SetProportionBlend still starts from
    // the one stored here: (0, 0) makes the shape {0, 1, 0, 1}, which replaces the value set by
    // hand.
    m_shape.ShapePoint = {0.0, 0.0};
    m_shape.ProportionBlend = 0.3;
    ApplyShapeParameters();
}

void VKCDessinDollItem::SetProportionParameter(uint32_t index, double value) {
    if (!SetPaddedEntry(m_shape.ProportionParameters, kDessinDollProportionCount, index, value)) return;
    m_shape.ShapePoint = {0.0, 0.0};
    m_shape.ProportionBlend = 0.3;
    // Bone scales are sent and the morph weights are left alone. The value lasts until the next
    // point or blend change, which computes both lists anew.
    ApplyProportionParameters();
}

void VKCDessinDollItem::SetShapePoint(const std::array<double, 2>& point) {
    // The result of the update is ignored. A finite point can still be refused, as x = 1e308
    // doubles to infinity, and the old settings then stay in force.
    if (AllFinite(point)) UpdateFromShapePoint(point, m_shape.ProportionBlend);
}

void VKCDessinDollItem::SetProportionBlend(double blend) {
    // Replaces both parameter lists, hand-set values included, although the blend itself enters
    // the proportions alone.
    if (std::isfinite(blend)) UpdateFromShapePoint(m_shape.ShapePoint, blend);
}

void VKCDessinDollItem::SetShapeSettings(const VKDDessinDollShape& settings) {
    // One number that is not finite refuses the whole set. The parameters are not compared with
    // the point and the blend, and list lengths are not checked: short lists are kept short and
    // padded on use.
    if (!AllFinite(settings.ShapeParameters) || !AllFinite(settings.ProportionParameters) || !AllFinite(settings.ShapePoint) ||
        !std::isfinite(settings.ProportionBlend))
        return;
    m_shape = settings;
    ApplyShapeParameters();
    ApplyProportionParameters();
    // The rig comes last because it is fitted to the bones, whose scales have just been sent.
    RebuildAnicon();
}

void VKCDessinDollItem::RebuildAnicon() {
    // The old rig is replaced, not refitted. A caller that still holds its pointer keeps the old
    // object and has to fetch the new one from GetAniconRoot. When initialising or solving fails,
    // the new rig stays in m_rig without the pose update.
    m_rig = CreateAniconRoot();
    // A rig is bound to the rest skeleton: fitted to the bones first, it applies the pose they hold.
    if (m_rig && m_rig->Initialize(m_inner) == 1 && m_rig->SolveFromBones(1))
        if (auto* rig = dynamic_cast<VKCAniconRoot*>(m_rig.get())) rig->UpdatePose(true);
    // Slots run inside this call and already find the new rig in place. The signal goes out even
    // if no rig could be made or fitted.
    m_changed();
}

VKDName VKCDessinDollItem::GetKindName() const { return DeformItemKindName(); }

VKDName VKCDessinDollItem::GetName() const { return m_source ? m_source->GetName() : VKDName(); }

// The placement belongs to the inner item and is handed out without a copy. Before a successful
// attach this and the pointer getters below return null, so callers have to test the result.
std::shared_ptr<const VKIPlacement> VKCDessinDollItem::GetPlacement() const {
    return m_inner ? m_inner->GetPlacement() : nullptr;
}

std::shared_ptr<VKIPlacement> VKCDessinDollItem::GetPlacement() { return m_inner ? m_inner->GetPlacement() : nullptr; }

VKDLocation VKCDessinDollItem::GetWorldLocation() const { return m_inner ? m_inner->GetWorldLocation() : VKDLocation(); }

VKDLocation VKCDessinDollItem::GetLocation() const { return m_inner ? m_inner->GetLocation() : VKDLocation(); }

void VKCDessinDollItem::SetWorldLocation(const VKDLocation& location) {
    // A location set before there is an inner item is dropped, not remembered for a later attach.
    if (m_inner) m_inner->SetWorldLocation(location);
}

void VKCDessinDollItem::SetLocation(const VKDLocation& location) {
    if (m_inner) m_inner->SetLocation(location);
}

std::shared_ptr<const VKINode> VKCDessinDollItem::GetBoneRoot() const { return m_inner ? m_inner->GetBoneRoot() : nullptr; }

std::shared_ptr<VKINode> VKCDessinDollItem::GetBoneRoot() { return m_inner ? m_inner->GetBoneRoot() : nullptr; }

std::shared_ptr<VKINode> VKCDessinDollItem::GetBoneRootNode() const { return m_inner ? m_inner->GetBoneRootNode() : nullptr; }

std::shared_ptr<const VKIBoneTreeManager> VKCDessinDollItem::GetBoneTreeManager() const {
    return m_inner ? m_inner->GetBoneTreeManager() : nullptr;
}

std::shared_ptr<VKIBoneTreeManager> VKCDessinDollItem::GetBoneTreeManager() {
    return m_inner ? m_inner->GetBoneTreeManager() : nullptr;
}

std::vector<std::shared_ptr<const VKIMesh>> VKCDessinDollItem::GetMeshes() const {
    std::vector<std::shared_ptr<const VKIMesh>> meshes;
    // A vector of pointers to mutable meshes does not convert to one of pointers to const meshes,
    // so the pointers are copied one by one. The meshes themselves stay shared with the inner
    // item.
    if (m_inner)
        for (const auto& mesh : m_inner->GetMeshes()) meshes.push_back(mesh);
    return meshes;
}

std::vector<std::shared_ptr<VKIMesh>> VKCDessinDollItem::GetMeshes() {
    return m_inner ? m_inner->GetMeshes() : std::vector<std::shared_ptr<VKIMesh>>();
}

std::vector<std::shared_ptr<VKISkin>> VKCDessinDollItem::GetSkins() const {
    return m_inner ? m_inner->GetSkins() : std::vector<std::shared_ptr<VKISkin>>();
}

std::vector<std::shared_ptr<VKIShape>> VKCDessinDollItem::GetShapes() const {
    return m_inner ? m_inner->GetShapes() : std::vector<std::shared_ptr<VKIShape>>();
}

std::vector<std::shared_ptr<VKIMaterial>> VKCDessinDollItem::GetMaterials() const {
    return m_inner ? m_inner->GetMaterials() : std::vector<std::shared_ptr<VKIMaterial>>();
}

void VKCDessinDollItem::Update() {
    if (m_inner) m_inner->Update();
}

boost::signals2::connection VKCDessinDollItem::ConnectChanged(const std::function<void()>& slot) {
    // The slot stays connected until the returned connection is disconnected or this item is
    // destroyed; letting the connection object go out of scope does not detach it.
    return m_changed.connect(slot);
}

double VKCDessinDollItem::GetScale() const { return m_inner ? m_inner->GetScale() : 1.0; }

void VKCDessinDollItem::SetScale(double scale) {
    // A NaN, an infinity, or a scale at or below the limit leaves the present scale as it is, and
    // the caller is not told.
    if (m_inner && std::isfinite(scale) && scale > kSmallestAppliedScale) m_inner->SetScale(scale);
}

void VKCDessinDollItem::ApplyPoseEdit() {
    // No pose-edit state is kept in this class. This call and the two below go to the inner item
    // in the order the caller makes them, without rebuilding the rig or raising m_changed.
    if (m_inner) m_inner->ApplyPoseEdit();
}

void VKCDessinDollItem::BeginPoseEdit(const std::vector<VKDName>& anchorCandidates) {
    if (m_inner) m_inner->BeginPoseEdit(anchorCandidates);
}

void VKCDessinDollItem::EndPoseEdit() {
    if (m_inner) m_inner->EndPoseEdit();
}

} // namespace Velkor
