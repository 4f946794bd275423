#pragma once
// Helpers of the velkor tests: number formatting for the Python oracles, location comparisons and a
// seeded source of random locations, and the test kit's standing skeleton as bone nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testkit/StandingSkeleton.h"
#include <Imath/ImathEuler.h>

#include "velkor/core/VKCDeformItem.h"
#include "velkor/core/VKCNodeT.h"
#include "velkor/core/VKFindNode.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/VKDLocation.h"

namespace velkortest {

inline std::string Num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

inline std::string Join(const std::vector<double>& values) {
    std::string s;
    for (double v : values) s += (s.empty() ? "" : " ") + Num(v);
    return s;
}

inline std::vector<double> Parse(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> values;
    for (double v; in >> v;) values.push_back(v);
    return values;
}

// Position (3) and quaternion (4, scalar first).
inline std::vector<double> Fields(const Velkor::VKDLocation& l) {
    const auto& p = l.GetPosition();
    const auto& q = l.GetRotation();
    return {p.x, p.y, p.z, q.r, q.v.x, q.v.y, q.v.z};
}

inline std::vector<double> MatrixFields(const Velkor::M44d& m) {
    std::vector<double> v;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) v.push_back(m[i][j]);
    return v;
}

inline void ExpectNear(const std::vector<double>& a, const std::vector<double>& b, double tolerance,
                       const std::string& what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tolerance) << what << " element " << i;
}

// Quaternions q and -q are the same turn.
inline void ExpectSameTurn(const Velkor::Quatd& a, const std::vector<double>& b, double tolerance,
                           const std::string& what) {
    ASSERT_EQ(b.size(), 4u) << what;
    const double sign = a.r * b[0] + (a.v.x * b[1] + a.v.y * b[2] + a.v.z * b[3]) < 0 ? -1.0 : 1.0;
    ExpectNear({a.r, a.v.x, a.v.y, a.v.z}, {sign * b[0], sign * b[1], sign * b[2], sign * b[3]}, tolerance, what);
}

inline void ExpectSameLocation(const Velkor::VKDLocation& a, const Velkor::VKDLocation& b, double tolerance,
                               const std::string& what) {
    ExpectNear(MatrixFields(a.ToMatrix()), MatrixFields(b.ToMatrix()), tolerance, what);
}

struct RandomLocations {
    std::mt19937_64 engine{12345};
    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine); }
    Velkor::VKDLocation Next() {
        return Velkor::VKDLocation(Velkor::V3d(Uniform(-5, 5), Uniform(-5, 5), Uniform(-5, 5)),
                                   Velkor::Quatd(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)));
    }
};

// The test kit's standing skeleton as a tree of bone nodes, each at its local location; the root first.
inline std::shared_ptr<Velkor::VKINode> StandingSkeleton(
    const std::vector<testkit::StandingBone>& bones = testkit::StandingBones()) {
    std::vector<std::shared_ptr<Velkor::VKINode>> nodes;
    for (const testkit::PlacedBone& b : testkit::PlaceStandingBones(bones)) {
        Velkor::VKDPresetNode preset;
        preset.name = Velkor::GetHumanoidBoneNameById(b.number);
        preset.SetLocation(Velkor::VKDLocation(b.local));
        nodes.push_back(std::make_shared<Velkor::VKCBoneNode>(preset));
        if (b.parent >= 0) Velkor::AttachChildNode(nodes[size_t(b.parent)], nodes.back());
    }
    return nodes.front();
}

inline Imath::Quatd EulerTurn(const Imath::V3d& degrees) {
    return Imath::Eulerd(degrees * (M_PI / 180.0), Imath::Eulerd::XYZ).toQuat();
}

// The extra bones of the test kit's table hung on a skeleton, each half a unit off its parent.
inline void HangStandingExtraBones(const std::shared_ptr<Velkor::VKINode>& root,
                                   size_t count = testkit::StandingExtraBones().size()) {
    for (size_t i = 0; i < count; ++i) {
        const testkit::StandingExtraBone& e = testkit::StandingExtraBones()[i];
        const auto parent = Velkor::FindNodeById(root, Velkor::GetHumanoidBoneNameById(e.parent));
        ASSERT_TRUE(parent) << e.parent;
        Velkor::VKDPresetNode preset;
        preset.name = *e.name ? Velkor::VKDName(Zantor::ZTString(e.name)) : Velkor::VKDName();
        preset.SetLocation(Velkor::VKDLocation(Velkor::V3d(0.5, 0.5, 0), EulerTurn(e.degrees)));
        Velkor::AttachChildNode(parent, std::make_shared<Velkor::VKCBoneNode>(preset));
    }
}

// A row of the test kit's standing skeleton table as a bone tree: its bones, its extra bones and its
// rotations' length.
inline std::shared_ptr<Velkor::VKINode> StandingRowSkeleton(const testkit::StandingRow& row) {
    const auto skeleton = StandingSkeleton(testkit::StandingBones(row));
    if (row.extraBones) HangStandingExtraBones(skeleton);
    if (row.quaternionLength != 1.0)
        for (auto it = skeleton->BeginSubtree(); !(it == skeleton->EndSubtree()); ++it) {
            Velkor::VKDLocation l = (*it)->GetLocation();
            l.SetRotation(l.GetRotation() * row.quaternionLength);
            (*it)->SetLocation(l);
        }
    return skeleton;
}

// A row of the test kit's standing skeleton table as a deformable character: its bone tree, its item scale
// and its starting pose.
inline std::shared_ptr<Velkor::VKIDeformItem> StandingCharacter(const testkit::StandingRow& row) {
    auto source = std::make_shared<Velkor::VKC3DItem>();
    source->SetBoneRoot(StandingRowSkeleton(row));
    const auto deform = Velkor::CreateDeformItem(source);
    deform->SetScale(row.scale);
    if (row.posed)
        for (const testkit::StandingTurn& t : testkit::StandingPosedTurns()) {
            const auto bone = Velkor::FindNodeById(deform->GetBoneRootNode(), Velkor::GetHumanoidBoneNameById(t.bone));
            EXPECT_TRUE(bone) << t.bone;
            if (!bone) continue;
            Velkor::VKDLocation l = bone->GetLocation();
            l.SetRotation(EulerTurn(t.degrees) * l.GetRotation());
            bone->SetLocation(l);
        }
    return deform;
}

// A limb's end handle on a rig, its end bone and the top of what a drag of it may move (an arm turns its
// shoulder).
struct LimbEnd {
    const char* handle;
    uint32_t bone, upper;
};
inline constexpr LimbEnd kLimbEnds[] = {
    {"RightHand", 2039, 2036}, {"LeftHand", 2015, 2012}, {"RightFoot", 2067, 2065}, {"LeftFoot", 2062, 2060}};

// The limb's length as its bones stand: from the top of its upper bone through the middle joint to its end
// bone, in the tree's world units. 0 when a bone of it is missing.
inline double LimbLength(const std::shared_ptr<Velkor::VKINode>& root, const LimbEnd& limb) {
    double length = 0.0;
    std::shared_ptr<Velkor::VKINode> bone = Velkor::FindNodeById(root, Velkor::GetHumanoidBoneNameById(limb.bone));
    // The end bone to its parent (the middle joint), and the middle to its parent (the upper bone).
    for (int k = 0; k < 2; ++k) {
        const std::shared_ptr<Velkor::VKINode> parent = bone ? bone->GetParent() : nullptr;
        if (!parent) return 0.0;
        length += (std::as_const(*bone).GetWorldLocation().GetPosition() -
                   std::as_const(*parent).GetWorldLocation().GetPosition())
                      .length();
        bone = parent;
    }
    return length;
}

// Degrees between two turns of any length.
inline double DegreesApart(const Imath::Quatd& a, const Imath::Quatd& b) {
    const double d = std::abs(a.normalized() ^ b.normalized());
    return 2.0 * std::acos(std::min(1.0, d)) * 180.0 / M_PI;
}

using BonePlaces = std::vector<std::pair<std::shared_ptr<Velkor::VKINode>, Velkor::VKDLocation>>;

// Every bone of the tree with its world location, the root first and every parent before its children.
inline BonePlaces WorldPlaces(const std::shared_ptr<Velkor::VKINode>& root) {
    BonePlaces places;
    if (!root) return places;
    for (auto it = root->BeginSubtree(); !(it == root->EndSubtree()); ++it)
        places.emplace_back(*it, std::as_const(**it).GetWorldLocation());
    return places;
}

inline bool IsUnder(const Velkor::VKINode& bone, const Velkor::VKINode* top) {
    for (const Velkor::VKINode* n = &bone; n; n = n->GetParent().get())
        if (n == top) return true;
    return false;
}

// How far the farthest bone not under top moved, and how far the farthest turned (degrees), since the
// places were taken.
inline std::pair<double, double> FarthestChange(const BonePlaces& places, const Velkor::VKINode* top = nullptr) {
    double moved = 0.0, turned = 0.0;
    for (const auto& [b, was] : places) {
        if (top && IsUnder(*b, top)) continue;
        const Velkor::VKDLocation now = std::as_const(*b).GetWorldLocation();
        moved = std::max(moved, (now.GetPosition() - was.GetPosition()).length());
        turned = std::max(turned, DegreesApart(now.GetRotation(), was.GetRotation()));
    }
    return {moved, turned};
}

} // namespace velkortest
