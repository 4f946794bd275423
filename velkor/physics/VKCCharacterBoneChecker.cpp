/*
 * Judges a bone tree against a fixed table of numbered bones and returns the faults found as ORed
 * bits. Check first counts how many nodes carry each table bone's name, then tests missing,
 * unmatched and doubled bones from those counts alone. After that it walks the tree again for
 * parents, lengths and directions. The parent and direction tests read the counts too, so the
 * counting pass has to come before them. Nodes whose names are not in the table pass all the
 * per-node tests.
 */
#include "velkor/physics/VKCCharacterBoneChecker.h"

#include <cmath>
#include <functional>

#include "velkor/core/VKDHumanoidNames.h"

namespace Velkor {

namespace {

// One row of the table. Bone numbers are not table indices: 2010 and 2011 have no row, so 2012
// sits at index 8. Convert with FindCheckedNumber, never by subtraction.
struct CheckedBone {
    uint32_t number;
    // A bone number that may itself have no row: 2001, the parent of 2002, has none, and that ends
    // the climb in FindPresentAncestor. Each parent number is lower than its child's, so the climb
    // cannot loop.
    uint32_t parent;
    // Skips the length test only; the parent and duplicate tests still apply.
    bool exempt;
    // 0 marks a bone that is required only when the checker's own level is 0.
    int32_t level;
    bool direction;
    // The side of the parent's x axis the bone must follow.
    int32_t sign;
};

// clang-format off
constexpr CheckedBone kCheckedBones[kCheckedBoneCount] = {
    {2002, 2001, true, 1, false, 0},  // hips_bb_
    {2003, 2002, true, 0, false, 0},  // hips_end_bb_
    {2004, 2002, true, 0, false, 0},  // spine_bb_
    {2005, 2004, false, 0, true, 1},  // spine1_bb_
    {2006, 2005, false, 0, true, 1},  // spine2_bb_
    {2007, 2006, false, 0, true, 1},  // neck_bb_
    {2008, 2007, false, 0, true, 1},  // head_bb_
    {2009, 2008, false, 0, true, 1},  // head_end_bb_
    {2012, 2006, false, 0, false, 0},  // leftshoulder_bb_
    {2013, 2012, false, 0, true, 1},  // leftarm_bb_
    {2014, 2013, false, 0, true, 1},  // leftforearm_bb_
    {2015, 2014, false, 0, true, 1},  // lefthand_bb_
    {2016, 2015, false, 0, false, 0},  // lefthandthumb1_bb_
    {2017, 2016, false, 0, true, 1},  // lefthandthumb2_bb_
    {2018, 2017, false, 0, true, 1},  // lefthandthumb3_bb_
    {2019, 2018, false, 0, true, 1},  // lefthandthumb4_bb_
    {2020, 2015, false, 0, false, 0},  // lefthandindex1_bb_
    {2021, 2020, false, 0, true, 1},  // lefthandindex2_bb_
    {2022, 2021, false, 0, true, 1},  // lefthandindex3_bb_
    {2023, 2022, false, 0, true, 1},  // lefthandindex4_bb_
    {2024, 2015, false, 0, true, 1},  // lefthandmiddle1_bb_
    {2025, 2024, false, 0, true, 1},  // lefthandmiddle2_bb_
    {2026, 2025, false, 0, true, 1},  // lefthandmiddle3_bb_
    {2027, 2026, false, 0, true, 1},  // lefthandmiddle4_bb_
    {2028, 2015, false, 0, false, 0},  // lefthandring1_bb_
    {2029, 2028, false, 0, true, 1},  // lefthandring2_bb_
    {2030, 2029, false, 0, true, 1},  // lefthandring3_bb_
    {2031, 2030, false, 0, true, 1},  // lefthandring4_bb_
    {2032, 2015, false, 0, false, 0},  // lefthandpinky1_bb_
    {2033, 2032, false, 0, true, 1},  // lefthandpinky2_bb_
    {2034, 2033, false, 0, true, 1},  // lefthandpinky3_bb_
    {2035, 2034, false, 0, true, 1},  // lefthandpinky4_bb_
    {2036, 2006, false, 0, false, 0},  // rightshoulder_bb_
    {2037, 2036, false, 0, true, -1},  // rightarm_bb_
    {2038, 2037, false, 0, true, -1},  // rightforearm_bb_
    {2039, 2038, false, 0, true, -1},  // righthand_bb_
    {2040, 2039, false, 0, false, 0},  // righthandthumb1_bb_
    {2041, 2040, false, 0, true, -1},  // righthandthumb2_bb_
    {2042, 2041, false, 0, true, -1},  // righthandthumb3_bb_
    {2043, 2042, false, 0, true, -1},  // righthandthumb4_bb_
    {2044, 2039, false, 0, false, 0},  // righthandindex1_bb_
    {2045, 2044, false, 0, true, -1},  // righthandindex2_bb_
    {2046, 2045, false, 0, true, -1},  // righthandindex3_bb_
    {2047, 2046, false, 0, true, -1},  // righthandindex4_bb_
    {2048, 2039, false, 0, true, -1},  // righthandmiddle1_bb_
    {2049, 2048, false, 0, true, -1},  // righthandmiddle2_bb_
    {2050, 2049, false, 0, true, -1},  // righthandmiddle3_bb_
    {2051, 2050, false, 0, true, -1},  // righthandmiddle4_bb_
    {2052, 2039, false, 0, false, 0},  // righthandring1_bb_
    {2053, 2052, false, 0, true, -1},  // righthandring2_bb_
    {2054, 2053, false, 0, true, -1},  // righthandring3_bb_
    {2055, 2054, false, 0, true, -1},  // righthandring4_bb_
    {2056, 2039, false, 0, false, 0},  // righthandpinky1_bb_
    {2057, 2056, false, 0, true, -1},  // righthandpinky2_bb_
    {2058, 2057, false, 0, true, -1},  // righthandpinky3_bb_
    {2059, 2058, false, 0, true, -1},  // righthandpinky4_bb_
    {2060, 2002, false, 0, false, 0},  // leftupleg_bb_
    {2061, 2060, false, 0, true, 1},  // leftleg_bb_
    {2062, 2061, false, 0, true, 1},  // leftfoot_bb_
    {2063, 2062, false, 0, true, 1},  // lefttoebase_bb_
    {2064, 2063, false, 0, true, 1},  // lefttoebase_end_bb_
    {2065, 2002, false, 0, false, 0},  // rightupleg_bb_
    {2066, 2065, false, 0, true, -1},  // rightleg_bb_
    {2067, 2066, false, 0, true, -1},  // rightfoot_bb_
    {2068, 2067, false, 0, true, -1},  // righttoebase_bb_
    {2069, 2068, false, 0, true, -1},  // righttoebase_end_bb_
};
// clang-format on

int32_t FindCheckedEntry(const VKDName& name) {
    // Returns a table index, not a bone number. The -1 for a foreign name is what lets the callers
    // skip helper nodes.
    for (size_t i = 0; i < kCheckedBoneCount; ++i)
        if (GetHumanoidBoneNameById(kCheckedBones[i].number).Equals(name)) return int32_t(i);
    return -1;
}

int32_t FindCheckedNumber(uint32_t number) {
    for (size_t i = 0; i < kCheckedBoneCount; ++i)
        if (kCheckedBones[i].number == number) return int32_t(i);
    return -1;
}

// Depth first, children in order, by the links (a bone tree may be as deep as it is long); the results are
// ORed.
int32_t VisitBones(const VKINode& node, const std::function<int32_t(const VKINode&)>& test) {
    int32_t result = 0;
    for (auto it = node.BeginSubtree(); !(it == node.EndSubtree()); ++it) result |= test(**it);
    return result;
}

} // namespace

// Climbs the table's parents, not the tree's, to the nearest bone the model has. If 2014 is absent
// and 2013 present, the entry for 2015 yields the index of 2013. The result is -1 once the chain
// leaves the table.
int32_t VKCCharacterBoneChecker::FindPresentAncestor(int32_t entry) const {
    for (int32_t e = FindCheckedNumber(kCheckedBones[entry].parent); e >= 0; e = FindCheckedNumber(kCheckedBones[e].parent))
        if (m_counts[size_t(e)] > 0) return e;
    return -1;
}

// The direct parent must be the nearest present ancestor, so an unlisted node placed between two
// table bones gives an error. A bone with no present ancestor may hang anywhere.
int32_t VKCCharacterBoneChecker::CheckParent(const VKINode& node) const {
    const auto parent = node.GetParent();
    const int32_t entry = FindCheckedEntry(node.GetName());
    if (!parent || entry < 0) return 0;
    const int32_t ancestor = FindPresentAncestor(entry);
    if (ancestor >= 0 && !parent->GetName().Equals(GetHumanoidBoneNameById(kCheckedBones[ancestor].number))) return 2;
    return 0;
}

// A length equal to the minimum passes, and so does a NaN, since the comparison is then false.
int32_t VKCCharacterBoneChecker::CheckLength(const VKINode& node) const {
    if (!m_length) return 0;
    const int32_t entry = FindCheckedEntry(node.GetName());
    if (entry < 0 || kCheckedBones[entry].exempt) return 0;
    return node.GetLocation().GetPosition().length() < m_minimumLength ? 2 : 0;
}

// Compares cosines instead of angles: a smaller cosine means a wider angle. With the default
// limits of 0.001 and 0.01 radians, a bone 0.005 off has a cosine of about 0.9999875, below
// cos(0.001) but above cos(0.01), and gets a warning.
int32_t VKCCharacterBoneChecker::CheckDirection(const VKINode& node) const {
    if (!m_direction) return 0;
    const int32_t entry = FindCheckedEntry(node.GetName());
    if (entry < 0 || !kCheckedBones[entry].direction) return 0;
    const int32_t parent = FindCheckedNumber(kCheckedBones[entry].parent);
    if (parent < 0 || m_counts[size_t(parent)] == 0) return 0;
    const V3d p = node.GetLocation().GetPosition();
    const double length = p.length();
    // Also keeps the division below from a zero length, because the minimum is always above 0.
    if (length < m_minimumLength) return 0;
    // The sign mirrors the right side: at (-10, 0, 0) with sign -1 the result is 1, exactly on the
    // axis.
    const double x = double(kCheckedBones[entry].sign) * p.x / length;
    // A NaN compares false and so counts as within the angle.
    if (x <= std::cos(m_error.radians)) return 2;
    // Reached only inside the error angle, so for angles up to pi a warning needs a warning angle
    // smaller than the error angle.
    if (x <= std::cos(m_warning.radians)) return 1;
    return 0;
}

int32_t VKCCharacterBoneChecker::Check() {
    // Cleared before the root test, so repeated checks do not add up and a null root leaves zero
    // counts. A null root returns 0, the same as a faultless tree.
    m_counts.fill(0);
    if (!m_root) return 0;
    VisitBones(*m_root, [this](const VKINode& node) {
        const int32_t entry = FindCheckedEntry(node.GetName());
        if (entry >= 0) ++m_counts[size_t(entry)];
        return 0;
    });
    int32_t missing = 0;
    for (size_t i = 0; i < kCheckedBoneCount; ++i) {
        const int32_t level = kCheckedBones[i].level;
        // Level 0 requires all table bones. Level 1 requires only 2002, the one row with a nonzero
        // level; higher levels add nothing and negative ones require nothing.
        const bool required = m_requiredLevel == 0 || (level != 0 && level <= m_requiredLevel);
        if (required && m_counts[i] == 0) missing = 2;
    }
    int32_t asymmetric = 0;
    if (m_symmetry) {
        // Left shoulder to pinky pair with the right ones 24 numbers on; the legs 5 on.
        auto differs = [this](uint32_t left, uint32_t right) {
            // Compares counts, not mere presence, so two on the left against one on the right
            // differ. Both loops stay on numbers that have rows; a -1 here would index far outside
            // the array.
            return m_counts[size_t(FindCheckedNumber(left))] != m_counts[size_t(FindCheckedNumber(right))];
        };
        for (uint32_t n = 2012; n <= 2035; ++n)
            if (differs(n, n + 24)) asymmetric = 1;
        for (uint32_t n = 2060; n <= 2064; ++n)
            if (differs(n, n + 5)) asymmetric = 1;
    }
    int32_t duplicated = 0;
    for (int32_t count : m_counts)
        if (count >= 2) duplicated = 2;
    const int32_t parents = VisitBones(*m_root, [this](const VKINode& n) { return CheckParent(n); });
    const int32_t lengths = VisitBones(*m_root, [this](const VKINode& n) { return CheckLength(n); });
    const int32_t directions = VisitBones(*m_root, [this](const VKINode& n) { return CheckDirection(n); });
    // A doubled bone (2) and unequal sides (1) give 3, while two kinds of error still give 2.
    return missing | asymmetric | duplicated | parents | lengths | directions;
}

std::shared_ptr<VKICharacterBoneChecker> CreateCharacterBoneChecker(const std::shared_ptr<VKINode>& root) {
    if (!root) return nullptr;
    return std::make_shared<VKCCharacterBoneChecker>(root);
}

} // namespace Velkor
