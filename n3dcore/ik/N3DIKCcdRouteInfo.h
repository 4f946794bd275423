#pragma once
// What a route's CCD turns need of its chain of hjoints and that does not change during a solve: the
// hjoints in route order, for each the bodies it moves that the one before it does not, and the hjoints
// ordered by rotation stiffness with a weight each. Route infos belong to the IK manager.
#include <cstdint>
#include <set>
#include <vector>

#include "n3dcore/ik/N3DIKSkeleton.h"

namespace N3DCore {

class N3DIKIkManager;

class N3DIKSortedStiffness {
public:
    N3DIKSortedStiffness() = default;
    N3DIKSortedStiffness(int32_t i, float s) : index(i), stiffness(s) {}
    virtual ~N3DIKSortedStiffness() = default;
    N3DIKSortedStiffness(const N3DIKSortedStiffness&) = default;
    N3DIKSortedStiffness& operator=(const N3DIKSortedStiffness&) = default;

    static bool IsLess(const N3DIKSortedStiffness& a, const N3DIKSortedStiffness& b) { return a.stiffness < b.stiffness; }

    int32_t index = 0;
    float stiffness = 0.0f;
    // stiffness / the stiffness of this record and every later one.
    float share = 1.0f;
    // 1 / the number of records from this one to the end.
    float reciprocal = 1.0f;
};

using N3DIKBodySet = std::set<N3DIKBody*>;

class N3DIKCcdRouteInfo {
public:
    explicit N3DIKCcdRouteInfo(N3DIKIkManager* owner) : m_owner(owner) {}
    N3DIKCcdRouteInfo(const N3DIKCcdRouteInfo&) = delete;
    N3DIKCcdRouteInfo& operator=(const N3DIKCcdRouteInfo&) = delete;
    virtual ~N3DIKCcdRouteInfo();

    // False, and the info left empty, for a null entry or one without a mate.
    bool MakeCcdRouteInfo(const N3DIKHjointList* pHjointPVec);
    void Clear();
    // Drops one use; the last one has the owning manager delete the info.
    void Release();
    void AddUse();

    // The joint at a position: in route order (weight 0 kept, any other set to 1) or, with either flag, in
    // stiffness order with the record's reciprocal or share as weight.
    bool GetJoint(int32_t position, bool stiffnessOrder, bool reciprocalWeight, N3DIKHjoint** hjoint, int32_t* index,
                  float* weight) const;
    N3DIKHjoint* HjointAt(int32_t position) const;

    N3DIKIkManager* GetOwner() const { return m_owner; }
    int32_t GetUseCount() const;
    const N3DIKHjointList& GetHjoints() const { return m_hjoints; }
    const std::vector<N3DIKBodySet>& GetSegmentSets() const { return m_segments; }
    const std::vector<N3DIKSortedStiffness>& GetStiffness() const { return m_stiffness; }

private:
    void SortStiffness();

    N3DIKIkManager* m_owner;
    int32_t m_useCount = 0;
    N3DIKHjointList m_hjoints;
    std::vector<N3DIKBodySet> m_segments;
    std::vector<N3DIKSortedStiffness> m_stiffness;
};

} // namespace N3DCore
