/*
 * Pairs each channel's constant with an optional curve and lets the curve win wherever it has
 * keys. Evaluation writes the curve's result into the constant, so GetValues and Clone see
 * whatever the last evaluation left there. FitCurveToSamples works the other way and reshapes an
 * existing F-curve from samples. The public calls that take a channel number ignore one outside 0
 * to 8.
 */
#include "velkor/mannequin/VKDAnimationTransform.h"

#include <algorithm>
#include <cmath>

namespace Velkor {

VKDAnimationTransform::VKDAnimationTransform(const Zantor::ZTString& name, int32_t rigNodeIndex, int32_t isExtension,
                                             int32_t isTarget, const Values& values)
    : m_name(name), m_rigNodeIndex(rigNodeIndex), m_isExtension(isExtension), m_isTarget(isTarget), m_values(values) {}

int32_t VKDAnimationTransform::SetValue(int32_t channel, double value) {
    if (channel >= 0 && channel < kChannelCount) m_values[size_t(channel)] = value;
    return channel;
}

std::shared_ptr<Zantor::ZTAnimationBase> VKDAnimationTransform::GetCurve(int32_t channel) const {
    if (channel < 0 || channel >= kChannelCount) return nullptr;
    return m_curves[size_t(channel)];
}

void VKDAnimationTransform::SetCurve(int32_t channel, const std::shared_ptr<Zantor::ZTAnimationBase>& curve) {
    if (channel >= 0 && channel < kChannelCount) m_curves[size_t(channel)] = curve;
}

// Indexes three neighbouring channels without a range check, so first may be at most 6; the
// callers pass 3 and 6.
Imath::V3d VKDAnimationTransform::EvaluateChannels(int32_t first, double time) {
    for (int32_t c = first; c < first + 3; ++c) {
        const auto& curve = m_curves[size_t(c)];
        if (curve && curve->HasKeys()) curve->Evaluate(time, m_values[size_t(c)]);
    }
    return Imath::V3d(m_values[size_t(first)], m_values[size_t(first + 1)], m_values[size_t(first + 2)]);
}

Imath::V3d VKDAnimationTransform::EvaluateRotation(double time) { return EvaluateChannels(kRotationX, time); }

Imath::V3d VKDAnimationTransform::EvaluateTranslation(double time) { return EvaluateChannels(kTranslationX, time); }

void VKDAnimationTransform::FitCurveToSamples(int32_t channel, double start, const std::vector<double>& samples) {
    if (samples.empty() || channel < 0 || channel >= kChannelCount) return;
    const int64_t n = int64_t(samples.size());
    const auto& curve = m_curves[size_t(channel)];
    Zantor::ZTAnimationFCurve* fcurve = curve ? curve->AsFCurve() : nullptr;
    if (fcurve && fcurve->GetKeyList()) {
        Zantor::ZTFCurve& keys = *fcurve->GetKeyList();
        // The curve is measured before any key changes and at the same frames as the samples, so
        // both ranges cover the same stretch of time.
        double minC = keys.Evaluate(start), maxC = minC;
        double minS = samples[0], maxS = samples[0];
        int64_t iMin = 0, iMax = 0;
        for (int64_t i = 0; i < n; ++i) {
            const double v = keys.Evaluate(start + double(i));
            minC = std::min(minC, v);
            maxC = std::max(maxC, v);
            if (samples[size_t(i)] < minS) {
                minS = samples[size_t(i)];
                iMin = i;
            }
            if (samples[size_t(i)] > maxS) {
                maxS = samples[size_t(i)];
                iMax = i;
            }
        }
        // A flat curve or flat samples leave the slopes alone, which also avoids dividing by a
        // zero range.
        if (maxC - minC > 0.0 && maxS - minS > 0.0) {
            double r = (maxS - minS) / (maxC - minC);
            // The slopes flip when the curve falls where the samples rise: a curve spanning 10
            // against samples spanning 5 in the opposite direction gives r = -0.5.
            if (keys.Evaluate(start + double(iMax)) < keys.Evaluate(start + double(iMin))) r = -r;
            for (int32_t j = 0; j < keys.KeyCount(); ++j) {
                Zantor::ZTFCurveKey key = keys.GetKey(j);
                key.leftSlope *= r;
                key.rightSlope *= r;
                keys.SetKey(j, key);
            }
        }
        for (int32_t j = 0; j < keys.KeyCount(); ++j) {
            Zantor::ZTFCurveKey key = keys.GetKey(j);
            // With start 10, a key at 12.25 has u 2.25, t 2 and f 0.25: it takes 0.75 of sample 2
            // and 0.25 of sample 3.
            const double u = key.time - start;
            // Truncation toward zero, then clamped into the samples; a key before them extrapolates.
            double t = std::trunc(u);
            if (!(t >= 0.0)) t = 0.0;
            if (t > double(n - 1)) t = double(n - 1);
            const int64_t idx = int64_t(t);
            double f = u - t;
            // Past the last frame both indices are n - 1, so the key takes the last sample.
            if (f > 1.0) f = 1.0;
            key.value = (1.0 - f) * samples[size_t(idx)] + f * samples[size_t(std::min(idx + 1, n - 1))];
            keys.SetKey(j, key);
        }
        keys.UpdateAllAutoSlopes();
    }
    // Reached without an F-curve too, so the constant follows the samples either way.
    m_values[size_t(channel)] = samples[0];
}

std::shared_ptr<VKDAnimationTransform> VKDAnimationTransform::Clone() const {
    auto copy = std::make_shared<VKDAnimationTransform>(m_name, m_rigNodeIndex, m_isExtension, m_isTarget, m_values);
    for (size_t c = 0; c < m_curves.size(); ++c)
        if (m_curves[c]) copy->m_curves[c] = m_curves[c]->Clone();
    return copy;
}

} // namespace Velkor
