#include "n3dcore/ik/N3DIKCcdRouteInfo.h"

#include <algorithm>
#include <iterator>
#include <new>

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
        // The bodies on the far side of each hjoint.
        std::vector<N3DIKBodySet> farSides;
        farSides.reserve(m_hjoints.size());
        for (N3DIKHjoint* h : m_hjoints) {
            if (!h || !h->mate) {
                Clear();
                return false;
            }
            N3DIKBodySet& t = farSides.emplace_back();
            N3DIKWallFollowHjointIterator walk(h->mate);
            for (N3DIKHjoint* x = walk.GetCurrent(); x && x != h; x = walk.Next())
                if (x->body) t.insert(x->body);
        }
        m_segments.reserve(farSides.size());
        for (size_t k = 0; k < farSides.size(); ++k) {
            if (k == 0) {
                m_segments.push_back(farSides[0]);
                continue;
            }
            N3DIKBodySet& s = m_segments.emplace_back();
            std::set_difference(farSides[k].begin(), farSides[k].end(), farSides[k - 1].begin(), farSides[k - 1].end(),
                                std::inserter(s, s.end()));
        }
        for (size_t i = 0; i < m_hjoints.size(); ++i)
            if (m_hjoints[i]) m_stiffness.emplace_back(int32_t(i), m_hjoints[i]->GetStiffness());
    } catch (const std::bad_alloc&) {
        Clear();
        return false;
    }
    SortStiffness();
    return true;
}

void N3DIKCcdRouteInfo::SortStiffness() {
    std::sort(m_stiffness.begin(), m_stiffness.end(), N3DIKSortedStiffness::IsLess);
    const size_t n = m_stiffness.size();
    for (size_t j = 0; j < n; ++j) {
        float sum = 0.0f;
        for (size_t k = j; k < n; ++k) sum += m_stiffness[k].stiffness;
        N3DIKSortedStiffness& r = m_stiffness[j];
        r.reciprocal = 1.0f / float(n - j);
        // Joints left without stiffness share the turn evenly.
        r.share = sum != 0.0f ? r.stiffness / sum : r.reciprocal;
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
