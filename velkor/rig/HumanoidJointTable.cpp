/*
 * Builds, on first use, the table that ties rig joint names to humanoid bone records and rest
 * rotations. The constant rows hold plain literals; BuildHumanoidJointTable turns each into a
 * HumanoidJointDef by looking up its bone number and converting its angles to a matrix.
 * HumanoidJointTable keeps the one result and hands out the same reference on every call, in the
 * order of the rows.
 */
#include "velkor/rig/HumanoidJointTable.h"

#include <utility>

#include "velkor/core/VKDHumanoidNames.h"

namespace Velkor::RySys {

namespace {

// One row as written in the source, with angles in degrees. The first flag is 1 only for j_kosi.
struct HumanoidJointRow {
    const char* joint;
    uint32_t boneNumber;
    float angles[3];
    uint8_t firstFlag;
};

// clang-format off
constexpr HumanoidJointRow kHumanoidJointRows[kHumanoidJointCount] = {
    {"j_kosi",   2002, {-90.0f, 0.0f, 0.0f},   1},  // hips_bb_
    {"j_sebo_b", 2004, {-90.0f, 0.0f, 0.0f},   0},  // spine_bb_
    {"j_sebo_m", 2005, {-90.0f, 0.0f, 0.0f},   0},  // spine1_bb_
    {"j_sebo_t", 2006, {-90.0f, 0.0f, 0.0f},   0},  // spine2_bb_
    {"j_kubi",   2007, {90.0f, 0.0f, 0.0f},    0},  // neck_bb_
    {"j_kao",    2008, {-90.0f, 0.0f, 90.0f},  0},  // head_bb_
    {"j_sako_r", 2036, {0.0f, 0.0f, 180.0f},   0},  // rightshoulder_bb_
    {"j_sako_l", 2012, {-180.0f, 0.0f, 0.0f},  0},  // leftshoulder_bb_
    {"j_kata_r", 2037, {-90.0f, 0.0f, 180.0f}, 0},  // rightarm_bb_
    {"j_kata_l", 2013, {-90.0f, 0.0f, 0.0f},   0},  // leftarm_bb_
    {"j_ude_r",  2038, {-90.0f, 0.0f, 180.0f}, 0},  // rightforearm_bb_
    {"j_ude_l",  2014, {-90.0f, 0.0f, 0.0f},   0},  // leftforearm_bb_
    {"j_te_r",   2039, {-90.0f, 0.0f, 180.0f}, 0},  // righthand_bb_
    {"j_te_l",   2015, {-90.0f, 0.0f, 0.0f},   0},  // lefthand_bb_
    {"j_momo_r", 2065, {-90.0f, 0.0f, 180.0f}, 0},  // rightupleg_bb_
    {"j_momo_l", 2060, {-90.0f, 0.0f, 0.0f},   0},  // leftupleg_bb_
    {"j_hiza_r", 2066, {-90.0f, 0.0f, 180.0f}, 0},  // rightleg_bb_
    {"j_hiza_l", 2061, {-90.0f, 0.0f, 0.0f},   0},  // leftleg_bb_
    {"j_kaka_r", 2067, {-90.0f, 0.0f, 180.0f}, 0},  // rightfoot_bb_
    {"j_kaka_l", 2062, {-90.0f, 0.0f, 0.0f},   0},  // leftfoot_bb_
    {"j_tuma_r", 2068, {-90.0f, 0.0f, 180.0f}, 0},  // righttoebase_bb_
    {"j_tuma_l", 2063, {-90.0f, 0.0f, 0.0f},   0},  // lefttoebase_bb_
};
// clang-format on

} // namespace

// The bone record is kept by address, not copied, so it must outlive the entry.
HumanoidJointDef::HumanoidJointDef(const char* jointName_, const VKDName& bone_, float x, float y, float z,
                                   uint8_t firstFlag_, uint8_t secondFlag_)
    : jointName(jointName_), bone(&bone_), firstFlag(firstFlag_), secondFlag(secondFlag_) {
    // Widened to double before the conversion, so the radians are not rounded to float: -90
    // becomes about -1.5708.
    EulerToMatrix(restRotation, double(x) * kDegreesToRadians, double(y) * kDegreesToRadians,
                  double(z) * kDegreesToRadians);
}

// The index pack expands to one initialiser per row, so the entries are constructed in place, in
// row order, and need no default constructor. The second flag is 1 for all of them.
template <size_t... I>
std::array<HumanoidJointDef, kHumanoidJointCount> BuildHumanoidJointTable(std::index_sequence<I...>) {
    return {HumanoidJointDef(kHumanoidJointRows[I].joint, GetHumanoidBoneNameById(kHumanoidJointRows[I].boneNumber),
                             kHumanoidJointRows[I].angles[0], kHumanoidJointRows[I].angles[1],
                             kHumanoidJointRows[I].angles[2], kHumanoidJointRows[I].firstFlag, 1)...};
}

const std::array<HumanoidJointDef, kHumanoidJointCount>& HumanoidJointTable() {
    // A function-local static is initialised once, at the first call, even when several threads
    // arrive together. The bone records are therefore looked up only when the table is first
    // wanted, not during static initialisation.
    static const auto table = BuildHumanoidJointTable(std::make_index_sequence<kHumanoidJointCount>());
    return table;
}

} // namespace Velkor::RySys
