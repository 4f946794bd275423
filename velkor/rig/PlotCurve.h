#pragma once
// A uniform Catmull-Rom spline through n control points, sampled s times per span, with a table of
// normalised arc lengths so that Evaluate's parameter measures length along the curve (0 the start, 1
// the end) rather than spans. The owner writes the control points, then calls Build.
#include <cstdint>
#include <span>
#include <vector>

#include "velkor/rig/RyMath.h"

namespace Velkor::RySys {

class PlotCurve {
public:
    // Fewer than one point or subdivision counts as one; the points start at the origin.
    PlotCurve(int32_t controlPointCount, int32_t subdivisions);
    virtual ~PlotCurve();
    PlotCurve(const PlotCurve&) = delete;
    PlotCurve& operator=(const PlotCurve&) = delete;

    std::span<V3d> ControlPoints() { return m_controlPoints; }
    std::span<const V3d> ControlPoints() const { return m_controlPoints; }
    int32_t GetSubdivisions() const { return m_subdivisions; }

    // Samples, lengths and parameters from the current control points.
    void Build();
    // The point at t times the curve's length from its start; sample 0 for a curve of length 0.
    V3d Evaluate(float t) const;

    double GetTotalLength() const { return m_totalLength; }
    std::span<const V3d> Samples() const { return m_samples; }
    std::span<const double> CumulativeLengths() const { return m_cumulative; }
    std::span<const double> Parameters() const { return m_parameters; }

private:
    int32_t LastSample() const { return int32_t(m_samples.size()) - 1; }

    std::vector<V3d> m_controlPoints;
    int32_t m_subdivisions;
    double m_totalLength = 0.0;
    std::vector<V3d> m_samples;
    std::vector<double> m_cumulative;
    std::vector<double> m_parameters;
};

} // namespace Velkor::RySys
