#pragma once
// The drawing mannequin's body shape: four morph weights (fat, thin, muscle, child) and seven bone-group
// pairs of scale offsets (head, neck, trunk, arms, legs, hands, feet), or a point of the body-shape plane
// and a blend between two proportion tables from which both are computed; and the fixed names that
// address the model's morphs and bones.
#include <array>
#include <cstdint>
#include <vector>

#include "velkor/core/VKDName.h"

namespace Velkor {

struct VKDDessinDollShape {
    // Entry 0 "dd_fat", 1 "dd_thin", 2 "dd_muscle", 3 "dd_child".
    std::vector<double> ShapeParameters = std::vector<double>(4, 0.0);
    // Pair k, entries 2k and 2k + 1: the offset along the group's bones' x axis, and along y and z.
    std::vector<double> ProportionParameters = std::vector<double>(14, 0.0);
    // x from thin (0) to fat (1), y from childlike (0) to muscular (1).
    std::array<double, 2> ShapePoint{0.5, 0.5};
    double ProportionBlend = 0.3;
};

constexpr size_t kDessinDollShapeCount = 4;
constexpr size_t kDessinDollProportionCount = 14;
constexpr size_t kDessinDollBoneGroupCount = 7;

// The proportion parameters at blend 0 and at blend 1.
extern const std::vector<double> DessinDollProportionStart;
extern const std::vector<double> DessinDollProportionEnd;

const std::array<VKDName, kDessinDollShapeCount>& DessinDollMorphNames();
// The 88 bones, each with its group (0 head ... 6 feet).
struct VKDDessinDollBone {
    VKDName name;
    uint32_t group = 0;
};
const std::vector<VKDDessinDollBone>& DessinDollBones();

} // namespace Velkor
