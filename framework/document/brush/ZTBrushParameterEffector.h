#pragma once
// How one numeric parameter of a brush style follows a stroke: the base value times one factor per active
// input (two curves, a falling input, a random draw, a rising input), each running from its minimum at the
// input's weak end to 1 at its strong end.
#include <cstdint>
#include <memory>

#include "framework/document/brush/SStrokePoint.h"
#include "framework/foundation/ZTData.h"

namespace Zantor {

class ZTBrushEffectorGraphData;
class ZTBrushStyleManager;

class ZTBrushParameterEffector {
public:
    static constexpr uint32_t kEnabled = 0x1;
    static constexpr uint32_t kCurve1 = 0x10;
    static constexpr uint32_t kCurve2 = 0x20;
    static constexpr uint32_t kFalling = 0x40;
    static constexpr uint32_t kRandom = 0x80;
    static constexpr uint32_t kRising = 0x100;

    ZTBrushParameterEffector() = default;
    ZTBrushParameterEffector(const ZTBrushParameterEffector&) = default;
    ZTBrushParameterEffector& operator=(const ZTBrushParameterEffector&) = default;
    virtual ~ZTBrushParameterEffector();

    // The enabled bit is the caller's to test. Per dab: the inputs without curves are applied here.
    double ApplyEffectors(double base, int32_t applyRandom, const SStrokePoint& point, uint32_t& seed) const {
        if (m_flags & (kCurve1 | kCurve2)) return ApplyWithCurves(base, applyRandom, point, seed);
        double r = base;
        if (m_flags & kFalling) r = r * (m_minimum[2] + (1.0 - point.values[2]) * (1.0 - m_minimum[2]));
        if (applyRandom) r = ApplyRandom(r, seed);
        if (m_flags & kRising) r = r * (m_minimum[4] + (1.0 - m_minimum[4]) * point.values[4]);
        return r;
    }
    // base, times the random factor when the random input is on (the seed then advances).
    double ApplyRandom(double base, uint32_t& seed) const;
    // The minimum of the first input among 0x10, 0x20, 0x40, 0x80, 0x100 set in `inputs`; 0 for none.
    double GetSourceValue(uint32_t inputs) const;
    bool Equals(const ZTBrushParameterEffector& other) const;
    // At most one input, the random one aside, and no curve among them that falls somewhere.
    bool IsMonotonicSingleSource() const;
    void SetCurve1(float minimum, const std::shared_ptr<ZTBrushEffectorGraphData>& graph, ZTBrushStyleManager& manager);
    void SetCurve2(float minimum, const std::shared_ptr<ZTBrushEffectorGraphData>& graph, ZTBrushStyleManager& manager);
    void AssignFrom(const ZTBrushParameterEffector& source, ZTBrushStyleManager& manager, int32_t sameDocument);
    // Releases the graphs of the set curve bits and clears the flags; the minima stay.
    void Clear();
    ZTData WriteBlob() const;
    // Nothing changes for an empty buffer. A truncated one throws ZTException code 1 and keeps whatever
    // came before its end.
    void ReadBlob(const ZTData& data, ZTBrushStyleManager& manager);

    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    bool IsEnabled() const { return (m_flags & kEnabled) != 0; }
    // On with no input: the base value is used unchanged.
    bool IsPlain() const { return m_flags == kEnabled; }
    bool HasRandom() const { return (m_flags & kRandom) != 0; }
    // index 0 to 4: the minima of the inputs 0x10, 0x20, 0x40, 0x80, 0x100.
    float GetMinimum(int32_t index) const { return m_minimum[index]; }
    void SetMinimum(int32_t index, float value) { m_minimum[index] = value; }
    const std::shared_ptr<ZTBrushEffectorGraphData>& GetGraph1() const { return m_graph1; }
    const std::shared_ptr<ZTBrushEffectorGraphData>& GetGraph2() const { return m_graph2; }

private:
    double ApplyWithCurves(double base, int32_t applyRandom, const SStrokePoint& point, uint32_t& seed) const;
    void AssignCurve(const ZTBrushParameterEffector& source, uint32_t bit, ZTBrushStyleManager& manager,
                     int32_t sameDocument);

    uint32_t m_flags = 0;
    float m_minimum[5] = {0, 0, 0, 0, 0};
    std::shared_ptr<ZTBrushEffectorGraphData> m_graph1;
    std::shared_ptr<ZTBrushEffectorGraphData> m_graph2;
};

} // namespace Zantor
