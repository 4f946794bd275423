/*
 * Evaluates a sorted key array at a time, keeps its automatic slopes up to date and builds curves
 * from evenly spaced samples. A query is clamped to the end keys first, then a proportional guess
 * and a short walk find the segment, and the key that starts the segment chooses how it is drawn.
 * Evaluation reads the slopes stored in the keys, so edits must refresh them: InsertKey and
 * ScaleTime do so themselves, SetKey and RemoveKeysInRange leave it to the caller. Sampling works
 * through InsertKey and Evaluate, so it measures its error on the same curve that is later played.
 */
#include "framework/document/animation/ZTFCurve.h"

#include <algorithm>
#include <cmath>

namespace Zantor {

namespace {

constexpr double kSlopeEpsilon = 0.00001;
constexpr double kInsertEpsilon = 0.0001;

int Sign(double x, double tolerance) {
    if (x > tolerance) return 1;
    if (x < -tolerance) return -1;
    return 0;
}

double Hermite(const ZTFCurveKey& a, const ZTFCurveKey& b, double time) {
    const double d = time - a.time;
    const double s = d / (b.time - a.time);
    const double g = s - 1.0;
    return (a.value - b.value) * (2.0 * g - 1.0) * s * s + a.value + d * g * (g * a.rightSlope + s * b.leftSlope);
}

} // namespace

int32_t GuessKeyIndex(double time, double first, double last, int32_t count) noexcept {
    const double guess = (time - first) / (last - first) * count;
    // Saturating: key times read from a document may be anything, NaN included.
    if (!(guess >= 0.0)) return 0;
    // Limited before the cast, because converting a double outside the int32_t range is undefined.
    if (guess >= double(count - 1)) return count - 1;
    return static_cast<int32_t>(guess);
}

// The guess only picks where the walk starts; the walk makes the answer exact. With keys at 0, 10
// and 100, time 50 guesses 1.5, so index 1, which already is the right segment. Among keys of
// equal time it ends on the last. EvaluateAt returns early for an empty array, which this method
// could not handle.
int32_t ZTFCurve::FindSegment(double time) const {
    const int32_t n = KeyCount();
    int32_t i = GuessKeyIndex(time, m_keys.front().time, m_keys.back().time, n);
    if (time >= m_keys[size_t(i)].time) {
        while (i + 1 < n && m_keys[size_t(i) + 1].time <= time) ++i;
    } else {
        while (i > 0 && !(m_keys[size_t(i)].time <= time)) --i;
    }
    return i;
}

// The tag comes back as a pointer into the key array, valid only until the keys change, so
// EvaluateWithTag copies it at once. Without keys the pointer is not set and the caller's tag
// stays as it was.
double ZTFCurve::EvaluateAt(double time, const ZTString** tag) const {
    const int32_t n = KeyCount();
    if (n == 0) return 0.0;
    const ZTFCurveKey& first = m_keys.front();
    const ZTFCurveKey& last = m_keys.back();
    // NaN fails every comparison and would slip past both end tests, so it is answered here with
    // the first key.
    if (std::isnan(time) || time <= first.time) {
        if (tag) *tag = &first.tag;
        return first.value;
    }
    if (time >= last.time) {
        if (tag) *tag = &last.tag;
        return last.value;
    }
    const int32_t i = FindSegment(time);
    const ZTFCurveKey& a = m_keys[size_t(i)];
    if (tag) *tag = &a.tag;
    // Only unsorted keys from a document leave the walk on the last key.
    if (i + 1 >= n) return a.value;
    const ZTFCurveKey& b = m_keys[size_t(i) + 1];
    switch (a.interpolation) {
    // Automatic keys are drawn with the slopes last stored in them; nothing is recomputed here.
    // The incoming slope of b counts whatever b's own interpolation is.
    case ZTFCurveKey::kAutomatic:
    case ZTFCurveKey::kHermite: return Hermite(a, b, time);
    case ZTFCurveKey::kHold: return a.value;
    case ZTFCurveKey::kLinear: {
        const double s = (time - a.time) / (b.time - a.time);
        return (1.0 - s) * a.value + s * b.value;
    }
    default: return 0.0;
    }
}

double ZTFCurve::Evaluate(double time) const { return EvaluateAt(time, nullptr); }

double ZTFCurve::EvaluateWithTag(double time, ZTString& tag) const {
    const ZTString* t = nullptr;
    const double v = EvaluateAt(time, &t);
    if (t) tag = *t;
    return v;
}

// Writes both slopes whatever the key's interpolation and break flag; the two methods below test
// those before calling. The first and last key, and keys too close to a neighbour, get slope 0.
void ZTFCurve::UpdateAutoSlope(int32_t index) {
    const int32_t n = KeyCount();
    if (index < 0 || index >= n) return;
    ZTFCurveKey& k = m_keys[size_t(index)];
    double slope = 0.0;
    if (index > 0 && index < n - 1) {
        const ZTFCurveKey& p = m_keys[size_t(index) - 1];
        const ZTFCurveKey& q = m_keys[size_t(index) + 1];
        const double span = q.time - p.time, before = k.time - p.time, after = q.time - k.time;
        if (span > kSlopeEpsilon && before > kSlopeEpsilon && after > kSlopeEpsilon) {
            const double sb = (k.value - p.value) / before;
            const double sa = (q.value - k.value) / after;
            // A key at an extremum or beside a flat segment stays flat.
            if (Sign(sb, kSlopeEpsilon) == Sign(sa, kSlopeEpsilon)) {
                const double m = std::min(std::fabs(sb), std::fabs(sa));
                // The slope between the neighbours, held to the gentler side so the curve does not
                // overshoot. Keys (0, 0), (10, 10), (20, 40) have side slopes 1 and 3 and an
                // overall slope of 2, so the middle key gets 1.
                slope = std::clamp((q.value - p.value) / span, -m, m);
            }
        }
    }
    k.leftSlope = slope;
    k.rightSlope = slope;
}

void ZTFCurve::UpdateAutoSlopesAround(int32_t index) {
    const int32_t n = KeyCount();
    // An automatic slope depends on both neighbours, so a changed key can alter its own and those
    // on either side.
    for (int32_t i = std::max(index - 1, 0); i <= index + 1 && i < n; ++i) {
        const ZTFCurveKey& k = m_keys[size_t(i)];
        if (k.interpolation == ZTFCurveKey::kAutomatic && k.breakFlag == 0) UpdateAutoSlope(i);
    }
}

void ZTFCurve::UpdateAllAutoSlopes() {
    const int32_t n = KeyCount();
    for (int32_t i = 0; i < n; ++i) {
        const ZTFCurveKey& k = m_keys[size_t(i)];
        if (k.interpolation == ZTFCurveKey::kAutomatic && k.breakFlag == 0) UpdateAutoSlope(i);
    }
}

void ZTFCurve::SetKey(int32_t index, const ZTFCurveKey& key) {
    if (index >= 0 && index < KeyCount()) m_keys[size_t(index)] = key;
}

bool ZTFCurve::RemoveKeysInRange(double from, double to) {
    const size_t before = m_keys.size();
    std::erase_if(m_keys, [&](const ZTFCurveKey& k) { return from <= k.time && k.time < to; });
    return m_keys.size() != before;
}

int32_t ZTFCurve::InsertKey(const ZTFCurveKey& key, double tolerance) {
    const double t = key.time;
    // For time 10 and tolerance 0.5 this removes keys from 9.0001 up to 10.0001, so a key at 10 is
    // replaced and one at 9 stays.
    if (tolerance > 0.0) RemoveKeysInRange(t - 2.0 * tolerance + kInsertEpsilon, t + kInsertEpsilon);
    auto at = std::find_if(m_keys.begin(), m_keys.end(), [&](const ZTFCurveKey& k) { return k.time > t; });
    const auto index = static_cast<int32_t>(at - m_keys.begin());
    m_keys.insert(at, key);
    // Must follow the insert: the keys on either side of a removed run are now this key's
    // neighbours and are refreshed too.
    UpdateAutoSlopesAround(index);
    return index;
}

void ZTFCurve::ScaleTime(double factor) {
    // A factor of 0, below 0 or not finite would leave infinite slopes or unsorted keys.
    if (!std::isfinite(factor) || !(factor > 0.0)) return;
    for (ZTFCurveKey& k : m_keys) {
        // Slopes are value per time unit, so they shrink as time stretches: with factor 2, time 30
        // becomes 60 and slope 4 becomes 2.
        k.time *= factor;
        k.leftSlope /= factor;
        k.rightSlope /= factor;
    }
    // The slope thresholds are absolute, so scaling can carry an automatic key across them;
    // dividing its slopes is not enough.
    UpdateAllAutoSlopes();
}

std::shared_ptr<ZTFCurve> ZTFCurve::BuildFCurveFromSamples(int32_t startFrame, double sampleRate,
                                                           const std::vector<double>& samples, double tolerance,
                                                           bool keepConstant) {
    const auto count = static_cast<int64_t>(samples.size());
    // A rate that is not finite and positive has no sample times.
    if (count == 0 || !std::isfinite(sampleRate) || !(sampleRate > 0.0)) return nullptr;
    const double step = 60.0 / sampleRate;
    const double first = samples.front();
    // Measured from the first sample, not from one to the next, so a slow drift does not pass as
    // constant: 0, 0.9, 1.8 with tolerance 1 goes on to be keyed.
    if (std::all_of(samples.begin(), samples.end(), [&](double s) { return std::fabs(s - first) <= tolerance; })) {
        if (!keepConstant) return nullptr;
        auto curve = std::make_shared<ZTFCurve>();
        ZTFCurveKey k;
        k.time = startFrame;
        k.value = first;
        curve->InsertKey(k, 0.0);
        return curve;
    }
    auto curve = std::make_shared<ZTFCurve>();
    auto keyAt = [&](int64_t j) {
        ZTFCurveKey k;
        k.time = startFrame + double(j) * step;
        k.value = samples[size_t(j)];
        return curve->InsertKey(k, 0.0);
    };
    keyAt(0);
    if (count >= 3) {
        double lastKeyed = first;
        int direction = Sign(samples[1] - samples[0], 0.0);
        for (int64_t j = 0; j + 1 < count; ++j) {
            const int d = Sign(samples[size_t(j) + 1] - samples[size_t(j)], 0.0);
            // The direction changes only when a key is set, so a turn within the tolerance is
            // tested again at later samples. Samples 0, 5, 10, 5, 0 with tolerance 1 get a key at
            // the 10.
            if (d != direction && std::fabs(samples[size_t(j)] - lastKeyed) > tolerance) {
                keyAt(j);
                lastKeyed = samples[size_t(j)];
                direction = d;
            }
        }
    }
    keyAt(count - 1);
    // Refinement: the largest error between two keys gets a key until every pair is within the tolerance.
    // Keys lie on samples, so the samples strictly between two keys are those examined. Every round either
    // keys a new sample or moves on, so it ends.
    for (int32_t a = 0; a + 1 < curve->KeyCount();) {
        const double ta = curve->m_keys[size_t(a)].time, tb = curve->m_keys[size_t(a) + 1].time;
        const int64_t from = std::max<int64_t>(int64_t(std::floor((ta - startFrame) / step)) + 1, 0);
        const int64_t to = std::min<int64_t>(int64_t(std::ceil((tb - startFrame) / step)), count);
        double worst = 0.0;
        int64_t worstAt = -1;
        for (int64_t j = from; j < to; ++j) {
            const double time = startFrame + double(j) * step;
            // Rounding in the index range may let in a key's own sample; keying it again would put
            // two keys at one time.
            if (!(time > ta && time < tb)) continue;
            const double error = std::fabs(curve->Evaluate(static_cast<float>(time)) - samples[size_t(j)]);
            if (error > worst) {
                worst = error;
                worstAt = j;
            }
        }
        if (worstAt >= 0 && worst > tolerance) {
            // The new key changes the automatic slope of key a, and with it the pair before: look again.
            keyAt(worstAt);
            a = std::max(a - 1, 0);
        } else {
            ++a;
        }
    }
    return curve;
}

} // namespace Zantor
