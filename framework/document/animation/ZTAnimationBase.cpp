/*
 * Evaluates, copies and edits the two kinds of curve and supplies the angle helpers for Euler
 * values. A number curve passes its queries to a ZTFCurve; a rotation curve finds the two keys
 * around the time itself, eases the progress and interpolates spherically. Lookup relies on keys
 * in time order, which the insert methods keep but SetKeys does not check. Renames are counted per
 * curve and, for listed curves, in one shared counter as well.
 */
#include "framework/document/animation/ZTAnimationBase.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Zantor {

namespace {

std::atomic<uint64_t>& ListedIdentityChanges() {
    static std::atomic<uint64_t> changes{0};
    return changes;
}

} // namespace

uint64_t ZTAnimationBase::GetListedIdentityChanges() noexcept { return ListedIdentityChanges().load(); }

// The curve's own count rises on every rename, the shared one only after MarkListed, so naming a
// fresh clone leaves the shared count alone.
void ZTAnimationBase::IdentityChanged() noexcept {
    ++m_identityChanges;
    if (m_listed.load(std::memory_order_relaxed)) ++ListedIdentityChanges();
}

ZTAnimationBase::~ZTAnimationBase() = default;

bool ZTAnimationFCurve::Evaluate(double time, double& value) const {
    // Without this test an empty key array would answer 0.0 as if it were a real value. It also
    // covers a null array handed to SetKeys.
    if (!HasKeys()) return false;
    value = m_keys->Evaluate(time);
    return true;
}

bool ZTAnimationFCurve::EvaluateWithTag(double time, double& value, ZTString& tag) const {
    if (!HasKeys()) return false;
    value = m_keys->EvaluateWithTag(time, tag);
    return true;
}

std::shared_ptr<ZTAnimationBase> ZTAnimationFCurve::Clone() const {
    auto c = std::make_shared<ZTAnimationFCurve>();
    c->SetName(GetName());
    c->SetAxis(GetAxis());
    // SetKeys may have shared the array with another curve, so the clone gets its own. A null
    // array leaves the clone with the empty one from its constructor.
    if (m_keys) c->m_keys = std::make_shared<ZTFCurve>(*m_keys);
    return c;
}

double ZTQuatKey::Ease(double s) const noexcept {
    auto bezier = [](double u, double p1, double p2) {
        const double v = 1.0 - u;
        return 3.0 * v * v * u * p1 + 3.0 * v * u * u * p2 + u * u * u;
    };
    auto slope = [](double u, double p1, double p2) {
        const double v = 1.0 - u;
        return 3.0 * v * v * p1 + 6.0 * v * u * (p2 - p1) + 3.0 * u * u * (1.0 - p2);
    };
    double u = std::clamp(s, 0.0, 1.0);
    // Newton's method on the curve's x; easing points read from a document may keep it from settling.
    for (int iteration = 0; iteration < 64; ++iteration) {
        // A slope of 0 gives an infinite step, which the clamp below cuts to 1, or 0/0, which must
        // end the loop before it turns u into NaN. The default points have equal x and y, so s =
        // 0.5 comes back as about 0.5.
        const double step = -(bezier(u, ease1X, ease2X) - s) / slope(u, ease1X, ease2X);
        if (std::isnan(step)) break;
        u += std::clamp(step, -1.0, 1.0);
        if (std::fabs(step) <= 0.001) break;
    }
    const double y = bezier(u, ease1Y, ease2Y);
    return std::clamp(y, 0.0, 1.0);
}

bool ZTAnimationQuat::EvaluateQuat(double time, Imath::Quatd& rotation) const {
    const auto n = static_cast<int32_t>(m_keys.size());
    if (n == 0) return false;
    if (std::isnan(time) || time <= m_keys.front().time) {
        rotation = m_keys.front().GetRotation();
        return true;
    }
    if (time >= m_keys.back().time) {
        rotation = m_keys.back().GetRotation();
        return true;
    }
    int32_t i = GuessKeyIndex(time, m_keys.front().time, m_keys.back().time, n);
    if (m_keys[size_t(i)].time < time) {
        while (i + 1 < n && m_keys[size_t(i) + 1].time <= time) ++i;
    } else {
        while (i > 0 && !(m_keys[size_t(i)].time < time)) --i;
    }
    const ZTQuatKey& a = m_keys[size_t(i)];
    // Only unsorted keys from a document leave the walk on the last key.
    if (a.hold != 0 || i + 1 >= n) {
        rotation = a.GetRotation();
        return true;
    }
    const ZTQuatKey& b = m_keys[size_t(i) + 1];
    // Either walk ends with a.time below b.time, so the span is never 0, even where keys share a
    // time.
    const double s = (time - a.time) / (b.time - a.time);
    rotation = Imath::slerp(a.GetRotation(), b.GetRotation(), b.Ease(s));
    return true;
}

std::shared_ptr<ZTAnimationBase> ZTAnimationQuat::Clone() const {
    auto c = std::make_shared<ZTAnimationQuat>();
    c->SetName(GetName());
    c->SetAxis(GetAxis());
    c->m_keys = m_keys;
    return c;
}

int32_t ZTAnimationQuat::InsertKey(const ZTQuatKey& key, double tolerance) {
    const double t = key.time;
    if (tolerance > 0.0) {
        // The window lies after the time, unlike the F-curve's.
        for (size_t i = 0; i < m_keys.size(); ++i) {
            // For time 10 and tolerance 0.5 this accepts keys between 9.9999 and 10.9999, and the
            // first one found is changed.
            if (std::fabs(m_keys[i].time + 0.0001 - tolerance - t) < tolerance) {
                m_keys[i].SetRotation(key.GetRotation());
                return static_cast<int32_t>(i);
            }
        }
    }
    // After the keys of equal time; keys come in time order, so a scan from the first cost their square.
    auto at = std::upper_bound(m_keys.begin(), m_keys.end(), t,
                               [](double time, const ZTQuatKey& k) { return time < k.time; });
    // Taken before the insert, which invalidates the iterator.
    const auto index = static_cast<int32_t>(at - m_keys.begin());
    m_keys.insert(at, key);
    return index;
}

int32_t ZTAnimationQuat::AddKey(double time, double w, double x, double y, double z) {
    ZTQuatKey k;
    k.time = time;
    k.SetRotation(Imath::Quatd(w, x, y, z));
    return InsertKey(k, 0.0);
}

double WrapAngleDifference(double a, double b) {
    const double d = b - a;
    if (!(std::fabs(d) > 180.0)) return d;
    // From 10 to 350, d is 340 and trunc(520 / 360) is 1 turn, so the answer is 350 - 370 = -20.
    // Exactly 180 or -180 is returned above unchanged.
    if (b > a) return b - (a + std::trunc((d + 180.0) / 360.0) * 360.0);
    return b - (a - std::trunc((a - b + 180.0) / 360.0) * 360.0);
}

Imath::V3d NearestEulerAngles(const Imath::V3d& reference, const Imath::V3d& newAngles) {
    const Imath::V3d direct(WrapAngleDifference(reference.x, newAngles.x),
                            WrapAngleDifference(reference.y, newAngles.y),
                            WrapAngleDifference(reference.z, newAngles.z));
    // The same rotation written the other way: (180, 170, 180) equals (0, 10, 0). From reference
    // (0, 0, 0) the lengths are about 306 and 10, so the second form is taken; a tie keeps the
    // direct one.
    const Imath::V3d alternate(WrapAngleDifference(reference.x, newAngles.x - 180.0),
                               WrapAngleDifference(reference.y, 180.0 - newAngles.y),
                               WrapAngleDifference(reference.z, newAngles.z - 180.0));
    // Imath's length keeps tiny differences from underflowing to a tie.
    return reference + (alternate.length() < direct.length() ? alternate : direct);
}

} // namespace Zantor
