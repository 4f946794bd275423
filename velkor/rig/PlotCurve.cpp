/*
 * Turns a few control points into a sampled smooth curve that can be walked at even speed. Build
 * must run after the control points are written and before Evaluate: it fills the samples, sums
 * the chord lengths between them and divides by the total, so that each sample knows its fraction
 * of the length. Evaluate only reads these tables, finding the two samples whose fractions enclose
 * the parameter and blending them linearly. A later change to a control point has no effect on it
 * until the next Build.
 */
#include "velkor/rig/PlotCurve.h"

#include <algorithm>

namespace Velkor::RySys {

PlotCurve::PlotCurve(int32_t controlPointCount, int32_t subdivisions)
    : m_controlPoints(size_t(std::max(controlPointCount, 1)), V3d(0.0, 0.0, 0.0)), m_subdivisions(std::max(subdivisions, 1)) {
    // Neighbouring spans share an end sample: 4 points with 5 subdivisions give last = 15, so 16
    // samples and parameters but 15 cumulative lengths, one for the start of each segment.
    const size_t last = (m_controlPoints.size() - 1) * size_t(m_subdivisions);
    m_samples.resize(last + 1);
    m_cumulative.resize(last);
    m_parameters.resize(last + 1);
}

PlotCurve::~PlotCurve() = default;

void PlotCurve::Build() {
    const int32_t n = int32_t(m_controlPoints.size());
    const int32_t s = m_subdivisions;
    const auto& P = m_controlPoints;
    const float step = 1.0f / float(s);
    for (int32_t i = 0; i + 1 < n; ++i) {
        // Past either end the curve continues the neighbouring span; with two points only the end point
        // is reflected, since there is no point before it to continue from.
        const V3d next = i + 2 < n ? P[size_t(i + 2)]
                         : i > 0   ? P[size_t(i - 1)] + P[size_t(i + 1)] - P[size_t(i)]
                                   : P[size_t(i + 1)] * 2.0 - P[size_t(i)];
        const V3d previous = i > 0 ? P[size_t(i - 1)] : P[0] + next - P[1];
        for (int32_t j = 0; j < s; ++j) {
            const float tf = float(j) * step;
            const float uf = 1.0f - tf;
            const double t = tf, u = uf;
            const double wQ = float((u * u * u - u * u) / 2.0);
            const double wP = float((u + u * u * u - 2.0 * u * u) / 2.0 + 3.0 * u * u - 2.0 * u * u * u);
            const double wP1 = float((t + t * t * t - 2.0 * t * t) / 2.0 + 3.0 * t * t - 2.0 * t * t * t);
            const double wN = float((t * t * t - t * t) / 2.0);
            m_samples[size_t(i * s + j)] = previous * wQ + P[size_t(i)] * wP + P[size_t(i + 1)] * wP1 + next * wN;
        }
    }
    const int32_t b = LastSample();
    m_samples[size_t(b)] = P[size_t(n - 1)];
    m_totalLength = 0.0;
    for (int32_t k = 0; k < b; ++k) {
        m_cumulative[size_t(k)] = m_totalLength;
        m_totalLength += (m_samples[size_t(k + 1)] - m_samples[size_t(k)]).length();
    }
    // A curve of length 0 has no arc-length parameter; zeros keep the table finite.
    const double reciprocal = m_totalLength > 0.0 ? 1.0 / m_totalLength : 0.0;
    for (int32_t k = 0; k < b; ++k) m_parameters[size_t(k)] = m_cumulative[size_t(k)] * reciprocal;
    // Set outright, so that rounding in the products cannot leave the end a little off 1.
    m_parameters[size_t(b)] = 1.0;
}

V3d PlotCurve::Evaluate(float tf) const {
    const int32_t b = LastSample();
    if (tf < 0.0f || !(m_totalLength > 0.0)) return m_samples[0];
    const double t = tf;
    // The first guess assumes evenly spaced samples and the walk below corrects it. NaN fails the
    // comparison that follows and gets the last sample.
    const double start = t * double(b);
    if (!(start < double(b))) return m_samples[size_t(b)];
    const int32_t i = int32_t(start);
    const auto& p = m_parameters;
    int32_t k;
    if (t > p[size_t(i)]) {
        int32_t m = i + 1;
        while (m < b && !(t < p[size_t(m)])) ++m;
        k = m - 1;
    } else {
        int32_t m = i - 1;
        while (m >= 0 && !(t > p[size_t(m)])) --m;
        k = std::max(m, 0);
    }
    const double span = p[size_t(k + 1)] - p[size_t(k)];
    const double f = span > 0.0 ? (t - p[size_t(k)]) / span : 0.0;
    return m_samples[size_t(k + 1)] * f + m_samples[size_t(k)] * (1.0 - f);
}

} // namespace Velkor::RySys
