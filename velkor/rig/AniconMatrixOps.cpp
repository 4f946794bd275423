/*
 * Builds, compares and takes apart 4x4 matrices that hold their translation in the last row, and
 * searches bone trees depth first. The Euler builders all end in WriteEulerRotation, and the two
 * matrix comparisons share one element numbering and one absolute tolerance. FindBoneByRecord is a
 * VisitBones walk whose visitor ends it at the first match. Nothing is kept between calls, so a
 * result depends only on the arguments and on constant tables.
 */
#include "velkor/rig/AniconMatrixOps.h"

#include <cmath>

#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/rig/RigNodeTable.h"

namespace Velkor {

namespace {

constexpr double kNearlyEqual = 0.00001;
// Elements 3, 7, 11 and 15, the fourth column, are in neither list, so two matrices that differ
// only there compare as equal.
constexpr int kRotationElements[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
constexpr int kTranslationElements[3] = {12, 13, 14};
// hips, hips end, spine, spine1, spine2, neck, head, head end, shoulders, arms, forearms, hands, up legs,
// legs, feet, toes: right before left.
constexpr uint32_t kBodyBoneNumbers[] = {2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009, 2036, 2012, 2037, 2013,
                                         2038, 2014, 2039, 2015, 2065, 2060, 2066, 2061, 2067, 2062, 2068, 2063};

// Counts along the rows: element 13 is row 3, column 1, the y of the translation.
double Element(const M44d& m, int k) { return m[k / 4][k % 4]; }

} // namespace

M44d& WriteEulerRotation(M44d& m, double x, double y, double z) {
    RySys::EulerToMatrix(m, x, y, z);
    return m;
}

void MakeEulerMatrix(M44d& out, double x, double y, double z) {
    // The reset has to come first, because the Euler write leaves the fourth column and the
    // translation as it finds them.
    out = M44d();
    WriteEulerRotation(out, x, y, z);
}

void MakeEulerMatrixFromVector(M44d& out, const V3d& angles) { MakeEulerMatrix(out, angles.x, angles.y, angles.z); }

M44d MatrixFromValues(const double values[16]) {
    M44d m;
    for (int k = 0; k < 16; ++k) m[k / 4][k % 4] = values[k];
    return m;
}

void CopyMatrix(M44d& destination, const M44d& source) { destination = source; }

void SetIdentityMatrix(M44d& m) { m = M44d(); }

M44d& MultiplyIntoIdentity(const M44d& a, const M44d& b, M44d& out) {
    // The product is finished in a local before out is written, so out may be a or b.
    const M44d product = a * b;
    out = product;
    return out;
}

void InvertMatrix(const M44d& m, M44d& out) { out = RySys::InverseOrIdentity(m); }

V3d RemoveMatrixScale(M44d& m) {
    V3d scale(1.0, 1.0, 1.0);
    for (int r = 0; r < 3; ++r) {
        // A row (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). Lengths are never negative, so a
        // mirrored matrix stays mirrored and its scale does not show it.
        const double l = V3d(m[r][0], m[r][1], m[r][2]).length();
        scale[r] = l;
        // A zero row has no direction to keep.
        if (l == 0.0) continue;
        for (int c = 0; c < 3; ++c) m[r][c] /= l;
    }
    return scale;
}

bool IsNearlyEqual(double a, double b) {
    const double d = a - b;
    // Both comparisons are false for a NaN difference, so NaN never counts as nearly equal.
    return -kNearlyEqual < d && d < kNearlyEqual;
}

bool IsNearlyEqualRotation(const M44d& a, const M44d& b) {
    for (int k : kRotationElements)
        if (!IsNearlyEqual(Element(a, k), Element(b, k))) return false;
    return true;
}

bool IsNearlyEqualRotationTranslation(const M44d& a, const M44d& b) {
    if (!IsNearlyEqualRotation(a, b)) return false;
    for (int k : kTranslationElements)
        if (!IsNearlyEqual(Element(a, k), Element(b, k))) return false;
    return true;
}

void VisitBones(const std::shared_ptr<VKINode>& bone, const std::function<bool(const std::shared_ptr<VKINode>&)>& visit) {
    if (!bone) return;
    // The next node of each level still to visit: a node's next sibling waits under its first child, and
    // children are reached through their sibling links, never by index from the first.
    std::vector<std::shared_ptr<VKINode>> pending{bone};
    while (!pending.empty()) {
        std::shared_ptr<VKINode> b = std::move(pending.back());
        pending.pop_back();
        if (!visit(b)) return;
        // The starting bone's own siblings lie outside its subtree and are not followed.
        if (b != bone)
            if (std::shared_ptr<VKINode> next = b->GetNextSibling()) pending.push_back(std::move(next));
        // Pushed last and so popped next, which puts a child's whole subtree before the sibling
        // waiting below it: a root with children A and B, where A has child A1, is visited as
        // root, A, A1, B.
        if (std::shared_ptr<VKINode> child = b->GetFirstChild()) pending.push_back(std::move(child));
    }
}

std::shared_ptr<VKINode> FindBoneByRecord(const std::shared_ptr<VKINode>& bone, const VKDName& record) {
    std::shared_ptr<VKINode> found;
    VisitBones(bone, [&](const std::shared_ptr<VKINode>& b) {
        if (b->GetName().GetUuid() == record.GetUuid()) found = b;
        return !found;
    });
    return found;
}

V3d GetNodeRestOffset(const Zantor::ZTString& name) { return RySys::GetRigNodeOffset(name); }

V3d GetNodeRestAngles(const Zantor::ZTString& name) { return RySys::GetRigNodeRotation(name); }

int32_t CheckBodyBones(const std::shared_ptr<VKINode>& bone) {
    for (uint32_t number : kBodyBoneNumbers)
        if (!FindBoneByRecord(bone, GetHumanoidBoneNameById(number))) break;
    return 0;
}

} // namespace Velkor
