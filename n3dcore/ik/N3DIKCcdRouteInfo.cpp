#include "n3dcore/ik/N3DIKCcdRouteInfo.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>

#include "n3dcore/N3DScopedLock.h"
#include "n3dcore/ik/N3DIKIkManager.h"

namespace N3DCore {

N3DIKCcdRouteInfo::~N3DIKCcdRouteInfo() { Clear(); }

void N3DIKCcdRouteInfo::Clear() {
    m_hjoints.clear();
    m_stiffness.clear();
    while (!m_segments.empty()) m_segments.pop_back();
}

int32_t N3DIKCcdRouteInfo::GetUseCount() const {
    N3DScopedLock lock(N3DIKLock());
    return m_useCount;
}

void N3DIKCcdRouteInfo::AddUse() {
    N3DScopedLock lock(N3DIKLock());
    ++m_useCount;
}

void N3DIKCcdRouteInfo::Release() {
    N3DScopedLock lock(N3DIKLock());
    if (m_useCount <= 0) return;
    if (--m_useCount == 0 && m_owner) m_owner->RemoveRouteInfo(this);
}

bool N3DIKCcdRouteInfo::MakeCcdRouteInfo(const N3DIKHjointList* pHjointPVec) {
    if (!pHjointPVec || pHjointPVec->empty()) return false;
    Clear();
    try {
        m_hjoints = *pHjointPVec;
        // Along a route from the effector the far sides nest: the walk beyond hjoint k meets the mate of
        // hjoint k-1 and then runs the whole walk beyond it, which ends on coming back to it. That stretch
        // is stepped over, so each walk covers only what lies between two hjoints and the route costs
        // one walk of the skeleton. Where the rings do not nest so, the walk is taken whole.
        std::unordered_set<N3DIKBody*> farBodies;    // beyond the previous hjoint
        std::unordered_set<N3DIKHjoint*> farHjoints; // met by the previous walk
        std::vector<N3DIKHjoint*> walked;
        N3DIKHjoint* prev = nullptr;
        bool prevClosed = false;
        m_segments.reserve(m_hjoints.size());
        for (N3DIKHjoint* h : m_hjoints) {
            if (!h || !h->mate) {
                Clear();
                return false;
            }
            // Stepping over is sound only where this walk can neither start nor stop inside the last one.
            N3DIKHjoint* skipFrom =
                prev && prevClosed && prev != h->mate && !farHjoints.count(h) && !farHjoints.count(h->mate)
                    ? prev->mate
                    : nullptr;
            bool stepped = false;
            walked.clear();
            N3DIKBodySet& segment = m_segments.emplace_back();
            N3DIKWallFollowHjointIterator walk(h->mate);
            N3DIKHjoint* x = walk.GetCurrent();
            for (; x && x != h; x = walk.Next()) {
                if (x == skipFrom) {
                    stepped = true;
                    skipFrom = nullptr;
                    x = prev;
                    walk.Resume(x);
                }
                walked.push_back(x);
                if (x->body && farBodies.insert(x->body).second) segment.insert(x->body);
            }
            if (stepped) {
                farHjoints.insert(walked.begin(), walked.end());
            } else {
                // A whole walk: what lies beyond this hjoint is exactly what it met.
                farHjoints.clear();
                farHjoints.insert(walked.begin(), walked.end());
                farBodies.clear();
                for (N3DIKHjoint* w : walked)
                    if (w->body) farBodies.insert(w->body);
            }
            prev = h;
            prevClosed = x == h;
        }
        for (size_t i = 0; i < m_hjoints.size(); ++i)
            if (m_hjoints[i]) m_stiffness.emplace_back(int32_t(i), m_hjoints[i]->GetStiffness());
        SortStiffness();
    } catch (const std::bad_alloc&) {
        Clear();
        return false;
    }
    return true;
}

namespace {

// The stiffness sums carried side by side, four to a register; a block's eight registers stay put through
// the whole run of adds.
constexpr size_t kLanes = 32;
using Lanes4 = float __attribute__((vector_size(16)));
static_assert(kLanes * sizeof(float) == 8 * sizeof(Lanes4));

// Adds each of the values, in order, to every one of the sums.
void AddToEachLane(float (&sums)[kLanes], const float* values, size_t count) {
    Lanes4 a[8];
    std::memcpy(a, sums, sizeof a);
    Lanes4 a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3], a4 = a[4], a5 = a[5], a6 = a[6], a7 = a[7];
    for (size_t k = 0; k < count; ++k) {
        const Lanes4 v = {values[k], values[k], values[k], values[k]};
        a0 += v;
        a1 += v;
        a2 += v;
        a3 += v;
        a4 += v;
        a5 += v;
        a6 += v;
        a7 += v;
    }
    const Lanes4 out[8] = {a0, a1, a2, a3, a4, a5, a6, a7};
    std::memcpy(sums, out, sizeof out);
}

} // namespace

void N3DIKCcdRouteInfo::SortStiffness() {
    std::sort(m_stiffness.begin(), m_stiffness.end(), N3DIKSortedStiffness::IsLess);
    const size_t n = m_stiffness.size();
    std::vector<float> values(n);
    for (size_t k = 0; k < n; ++k) values[k] = m_stiffness[k].stiffness;
    // Each record's sum runs front to back from its own record, so the sums cannot share partial
    // results; a block of them is carried side by side instead, each lane keeping its own order of adds.
    // Before its own record a lane adds +0, which leaves its +0 sum as it is.
    for (size_t j0 = 0; j0 < n; j0 += kLanes) {
        float sums[kLanes] = {};
        const size_t head = std::min(n, j0 + kLanes);
        for (size_t k = j0; k < head; ++k)
            for (size_t l = 0; l < kLanes; ++l) sums[l] += j0 + l <= k ? values[k] : 0.0f;
        AddToEachLane(sums, values.data() + head, n - head);
        for (size_t j = j0; j < head; ++j) {
            const float sum = sums[j - j0];
            N3DIKSortedStiffness& r = m_stiffness[j];
            r.reciprocal = 1.0f / float(n - j);
            // Joints left without stiffness share the turn evenly.
            r.share = sum != 0.0f ? r.stiffness / sum : r.reciprocal;
        }
    }
}

bool N3DIKCcdRouteInfo::GetJoint(int32_t position, bool stiffnessOrder, bool reciprocalWeight, N3DIKHjoint** hjoint,
                                 int32_t* index, float* weight) const {
    if (m_hjoints.empty() || position < 0 || size_t(position) >= m_hjoints.size() || !hjoint || !index) return false;
    *hjoint = nullptr;
    *index = 0;
    if (stiffnessOrder || reciprocalWeight) {
        if (size_t(position) >= m_stiffness.size()) return true;
        const N3DIKSortedStiffness& r = m_stiffness[size_t(position)];
        *index = r.index;
        *hjoint = HjointAt(r.index);
        if (weight) *weight = reciprocalWeight ? r.reciprocal : r.share;
    } else {
        *index = position;
        *hjoint = m_hjoints[size_t(position)];
        if (weight) *weight = *weight == 0.0f ? 0.0f : 1.0f;
    }
    return true;
}

N3DIKHjoint* N3DIKCcdRouteInfo::HjointAt(int32_t position) const {
    if (position < 0 || size_t(position) >= m_hjoints.size()) return nullptr;
    return m_hjoints[size_t(position)];
}

} // namespace N3DCore
