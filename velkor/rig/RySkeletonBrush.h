#pragma once
// The three-spine solver with auxiliary nodes that follow the solved pose: a spine chain along a curve
// from the hips to the neck, a neck chain, a twist chain along each of the eight limb segments that
// spreads the segment's roll and thickens and shifts with bend and stretch, and a cap at each elbow and
// knee. They are offset nodes of the node list after the 165 of the base, recomputed after every solve.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "velkor/rig/PlotCurve.h"
#include "velkor/rig/RySkeleton3Sebo.h"

namespace Velkor::RySys {

class RySkeletonBrush : public RySkeleton3Sebo {
public:
    // Node counts of the spine, neck, upper-arm, forearm, thigh and shin chains; a negative count is 0.
    RySkeletonBrush(int32_t spine, int32_t neck, int32_t upperArm, int32_t forearm, int32_t thigh, int32_t shin);
    ~RySkeletonBrush() override;

    // 169 + spine + neck + 2 x (upper arm + forearm + thigh + shin): the base, four caps and the chains.
    int32_t GetNodeCount() const override;
    void BuildNodes() override;
    // The base's solve, then every added node.
    void Solve(float time) override;

    // The roll of a joint's z axis onto the reference projected across its x axis, in radians; a
    // reference along the x axis projects to nothing and gives +pi/2.
    static double TwistAngle(const M44d& joint, const V3d& reference);

    const PlotCurve& GetCenterCurve() const { return m_centerCurve; }
    const PlotCurve& GetGuideCurve() const { return m_guideCurve; }
    // The first node index of each chain: spine, right and left upper arm, forearm, thigh, shin, the four
    // caps, neck.
    int32_t GetSpineStart() const { return m_spineStart; }
    int32_t GetCapStart() const { return m_capStart; }
    int32_t GetNeckStart() const { return m_neckStart; }
    // The chain of a limb segment: 0 upper arm, 1 forearm, 2 thigh, 3 shin; side 0 right, 1 left.
    int32_t GetTwistStart(int32_t segment, int32_t side) const { return m_twistStart[size_t(segment)][size_t(side)]; }

    FloatObj& ArmStretchShift() { return m_armStretchShift; }
    FloatObj& UpperArmBendShift() { return m_upperArmBendShift; }
    Vector3Obj& UpperArmBulge() { return m_upperArmBulge; }
    FloatObj& ForearmBendShift() { return m_forearmBendShift; }
    Vector3Obj& ForearmBulge() { return m_forearmBulge; }
    FloatObj& LegStretchShift() { return m_legStretchShift; }
    FloatObj& ThighBendShift() { return m_thighBendShift; }
    Vector3Obj& ThighBulge() { return m_thighBulge; }
    FloatObj& ShinBendShift() { return m_shinBendShift; }
    Vector3Obj& ShinBulge() { return m_shinBulge; }
    FloatObj& ElbowStretchShift() { return m_elbowStretchShift; }
    FloatObj& ElbowBendShift() { return m_elbowBendShift; }
    Vector3Obj& ElbowBulge() { return m_elbowBulge; }
    FloatObj& KneeStretchShift() { return m_kneeStretchShift; }
    FloatObj& KneeBendShift() { return m_kneeBendShift; }
    Vector3Obj& KneeBulge() { return m_kneeBulge; }
    BoolObj& AdaptLimbReference() { return m_adaptLimbReference; }
    BoolObj& StretchAndBendDeform() { return m_stretchAndBendDeform; }

private:
    struct Chain {
        int32_t joint;
        V3d reference;
        double length;
        int32_t first, count;
        bool falling;
        double stretch, bend;
        float stretchShift, bendShift;
        V3d bulge;
    };
    struct Cap {
        int32_t upper, middle, node;
        double stretch, bend;
        float stretchShift, bendShift;
        V3d bulge;
        double pullBack, growth;
    };
    void AddChain(const char* name, const char* mirror, const char* parent, int32_t count);
    void PlaceSpineChain();
    V3d LimbReference(int32_t root, int32_t middle) const;
    void PlaceChain(const Chain& chain);
    void PlaceCap(const Cap& cap);
    void PlaceNeck();

    std::vector<std::unique_ptr<SkeletonNodeDef>> m_addedDefinitions;
    int32_t m_spineCount, m_neckCount, m_upperArmCount, m_forearmCount, m_thighCount, m_shinCount;
    PlotCurve m_centerCurve;
    PlotCurve m_guideCurve;
    FloatObj m_armStretchShift{0.2f};
    FloatObj m_upperArmBendShift{-0.2f};
    Vector3Obj m_upperArmBulge{1.0, double(0.4f), double(1.6f)};
    FloatObj m_forearmBendShift{-0.3f};
    Vector3Obj m_forearmBulge{1.0, double(0.6f), double(1.6f)};
    FloatObj m_legStretchShift{-0.2f};
    FloatObj m_thighBendShift{0.5f};
    Vector3Obj m_thighBulge{1.0, 0.25, double(1.6f)};
    FloatObj m_shinBendShift{0.2f};
    Vector3Obj m_shinBulge{1.0, double(0.8f), 1.5};
    FloatObj m_elbowStretchShift{-0.2f};
    FloatObj m_elbowBendShift{-0.3f};
    Vector3Obj m_elbowBulge{1.0, double(0.6f), double(1.6f)};
    FloatObj m_kneeStretchShift{0.2f};
    FloatObj m_kneeBendShift{-0.2f};
    Vector3Obj m_kneeBulge{1.0, double(0.8f), 1.5};
    BoolObj m_adaptLimbReference{true};
    BoolObj m_stretchAndBendDeform{true};
    int32_t m_spineStart = 0, m_capStart = 0, m_neckStart = 0;
    std::array<std::array<int32_t, 2>, 4> m_twistStart{};
    bool m_added = false;
};

} // namespace Velkor::RySys
