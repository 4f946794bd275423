/*
 * Scales a brush parameter by up to five inputs: two curves, a falling value, a random number and
 * a rising value. Flag bits say which inputs count, and each has a minimum that its factor starts
 * from. Curves are shared through the style manager, so setting, assigning and reading all pass
 * through it. WriteBlob and ReadBlob store the same fields in the same order and refer to curves
 * by id.
 */
#include "framework/document/brush/ZTBrushParameterEffector.h"

#include <cstring>

#include "framework/document/brush/SStrokePoint.h"
#include "framework/document/brush/ZTBrushBlob.h"
#include "framework/document/brush/ZTBrushEffectorGraphData.h"
#include "framework/document/brush/ZTBrushStyleManager.h"
#include "framework/foundation/ZTMath.h"

namespace Zantor {

namespace {
// The position in this table is also the index into m_minimum and, except for the random input,
// into the values of a stroke point. Reordering it would pair bits with the wrong minimums.
constexpr uint32_t kInputBits[5] = {ZTBrushParameterEffector::kCurve1, ZTBrushParameterEffector::kCurve2,
                                    ZTBrushParameterEffector::kFalling, ZTBrushParameterEffector::kRandom,
                                    ZTBrushParameterEffector::kRising};

// Copies the bytes, because reading a float through an integer pointer is undefined behaviour.
uint32_t FloatBits(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

uint32_t IdOf(const std::shared_ptr<ZTBrushEffectorGraphData>& graph) { return graph ? graph->GetMainId() : 0u; }
} // namespace

ZTBrushParameterEffector::~ZTBrushParameterEffector() = default;

// Each active input multiplies the result by a factor that runs from its minimum to 1 as the input
// goes from 0 to 1, or the other way round for the falling one. With minimum 0.2, a curve value of
// 0.5 gives 0.6, so a base of 10 becomes 6. A curve flag without a graph changes nothing. kEnabled
// is not looked at here.
double ZTBrushParameterEffector::ApplyWithCurves(double base, int32_t applyRandom, const SStrokePoint& point,
                                                 uint32_t& seed) const {
    double r = base;
    if ((m_flags & kCurve1) && m_graph1) {
        const double c = m_graph1->Evaluate(point.values[0]);
        r = (c * (1.0 - m_minimum[0]) + m_minimum[0]) * base;
    }
    if ((m_flags & kCurve2) && m_graph2) {
        const double c = m_graph2->Evaluate(point.values[1]);
        r = (c * (1.0 - m_minimum[1]) + m_minimum[1]) * r;
    }
    // A high value lowers the result: 0.25 with minimum 0.2 gives 0.2 + 0.75 * 0.8 = 0.8, whereas
    // the rising input would give 0.4.
    if (m_flags & kFalling) r = r * (m_minimum[2] + (1.0 - point.values[2]) * (1.0 - m_minimum[2]));
    if (applyRandom) r = ApplyRandom(r, seed);
    if (m_flags & kRising) r = r * (m_minimum[4] + (1.0 - m_minimum[4]) * point.values[4]);
    return r;
}

double ZTBrushParameterEffector::ApplyRandom(double base, uint32_t& seed) const {
    // Returns before drawing a number, so an effector without the random input leaves the seed and
    // the sequence of later draws as they were.
    if (!(m_flags & kRandom)) return base;
    const double u = NextRandom(&seed);
    return base * (m_minimum[3] + u * (1.0 - m_minimum[3]));
}

// If several bits are passed, the first one in table order wins. The effector's own flags are not
// consulted, so the minimum of an inactive input can be returned too.
double ZTBrushParameterEffector::GetSourceValue(uint32_t inputs) const {
    for (int32_t i = 0; i < 5; ++i)
        if (inputs & kInputBits[i]) return m_minimum[i];
    return 0.0;
}

bool ZTBrushParameterEffector::Equals(const ZTBrushParameterEffector& other) const {
    // Two disabled effectors are equal whatever else they hold. Otherwise only the minimums and
    // curves of active inputs count, and curves are compared by content, not by id.
    if (!(m_flags & kEnabled)) return !(other.m_flags & kEnabled);
    if (m_flags != other.m_flags) return false;
    auto sameGraph = [](const std::shared_ptr<ZTBrushEffectorGraphData>& a,
                        const std::shared_ptr<ZTBrushEffectorGraphData>& b) {
        if (!a || !b) return !a && !b;
        return a->Equals(*b);
    };
    if ((m_flags & kCurve1) && (m_minimum[0] != other.m_minimum[0] || !sameGraph(m_graph1, other.m_graph1)))
        return false;
    if ((m_flags & kCurve2) && (m_minimum[1] != other.m_minimum[1] || !sameGraph(m_graph2, other.m_graph2)))
        return false;
    for (int32_t i = 2; i < 5; ++i)
        if ((m_flags & kInputBits[i]) && m_minimum[i] != other.m_minimum[i]) return false;
    return true;
}

// True with no source at all or with exactly one, provided no active curve ever decreases. The
// random input is not counted. One curve together with the rising input makes two and gives false.
bool ZTBrushParameterEffector::IsMonotonicSingleSource() const {
    int32_t count = 0;
    for (const auto* graph : {(m_flags & kCurve1) ? m_graph1.get() : nullptr, (m_flags & kCurve2) ? m_graph2.get() : nullptr}) {
        if (!graph) continue;
        if (!graph->IsNonDecreasing()) return false;
        ++count;
    }
    if (m_flags & kFalling) ++count;
    if (m_flags & kRising) ++count;
    return count < 2;
}

void ZTBrushParameterEffector::SetCurve1(float minimum, const std::shared_ptr<ZTBrushEffectorGraphData>& graph,
                                         ZTBrushStyleManager& manager) {
    m_flags |= kCurve1;
    m_minimum[0] = minimum;
    // The graph kept is the one the manager returns, which need not be the object passed in.
    m_graph1 = graph ? manager.FindOrAddGraphData(*graph) : nullptr;
}

void ZTBrushParameterEffector::SetCurve2(float minimum, const std::shared_ptr<ZTBrushEffectorGraphData>& graph,
                                         ZTBrushStyleManager& manager) {
    m_flags |= kCurve2;
    m_minimum[1] = minimum;
    m_graph2 = graph ? manager.FindOrAddGraphData(*graph) : nullptr;
}

void ZTBrushParameterEffector::AssignCurve(const ZTBrushParameterEffector& source, uint32_t bit,
                                           ZTBrushStyleManager& manager, int32_t sameDocument) {
    const int32_t i = bit == kCurve1 ? 0 : 1;
    auto& mine = bit == kCurve1 ? m_graph1 : m_graph2;
    const auto& theirs = bit == kCurve1 ? source.m_graph1 : source.m_graph2;
    if (!(source.m_flags & bit)) {
        if (m_flags & bit) mine.reset();
        return;
    }
    m_minimum[i] = source.m_minimum[i];
    if (!theirs) return;
    // Within one document both effectors can point to the same graph. Across documents the graph
    // must come from this manager, unless the one already held has equal content and can stay.
    if (sameDocument) {
        mine = theirs;
    } else if (!((m_flags & bit) && mine && mine->Equals(*theirs))) {
        mine = manager.FindOrAddGraphData(*theirs);
    }
}

void ZTBrushParameterEffector::AssignFrom(const ZTBrushParameterEffector& source, ZTBrushStyleManager& manager,
                                          int32_t sameDocument) {
    if (!(source.m_flags & kEnabled)) {
        Clear();
        return;
    }
    AssignCurve(source, kCurve1, manager, sameDocument);
    AssignCurve(source, kCurve2, manager, sameDocument);
    for (int32_t i = 2; i < 5; ++i)
        if (source.m_flags & kInputBits[i]) m_minimum[i] = source.m_minimum[i];
    // Must come last: AssignCurve reads the old flags to tell whether this effector already holds
    // a curve. Minimums of inputs inactive in the source keep their earlier values.
    m_flags = source.m_flags;
}

void ZTBrushParameterEffector::Clear() {
    if (m_flags & kCurve1) m_graph1.reset();
    if (m_flags & kCurve2) m_graph2.reset();
    // Only flags and curves go; the minimums stay but have no effect while their bits are unset.
    m_flags = 0;
}

ZTData ZTBrushParameterEffector::WriteBlob() const {
    ZTBrushBlobWriter writer;
    ZTExportStream& s = writer.Stream();
    // The flags come first because they tell the reader which fields follow. With the first curve
    // and the random input active, the blob holds four values: flags, curve minimum, curve id,
    // random minimum.
    s.WriteUInt32BE(m_flags);
    if (m_flags & kCurve1) {
        s.WriteUInt32BE(FloatBits(m_minimum[0]));
        // Only the id is stored, 0 for no graph, so the curve itself has to be in the file for
        // ReadBlob to find it.
        s.WriteUInt32BE(IdOf(m_graph1));
    }
    if (m_flags & kCurve2) {
        s.WriteUInt32BE(FloatBits(m_minimum[1]));
        s.WriteUInt32BE(IdOf(m_graph2));
    }
    for (int32_t i = 2; i < 5; ++i)
        if (m_flags & kInputBits[i]) s.WriteUInt32BE(FloatBits(m_minimum[i]));
    return writer.TakeData();
}

void ZTBrushParameterEffector::ReadBlob(const ZTData& data, ZTBrushStyleManager& manager) {
    // Empty data leaves the effector as it was rather than clearing it.
    if (data.GetSize() == 0) return;
    ZTBrushBlobReader reader(data);
    m_flags = reader.ReadUInt32BE();
    // Both curves are read before the other inputs, each as minimum then id, to match WriteBlob.
    // Any other order would shift every later field.
    for (uint32_t bit : {kCurve1, kCurve2}) {
        if (!(m_flags & bit)) continue;
        const int32_t i = bit == kCurve1 ? 0 : 1;
        m_minimum[i] = reader.ReadFloatBE();
        const uint32_t id = reader.ReadUInt32BE();
        auto graph = manager.FindGraphData(id);
        if (!graph) {
            // A curve the file does not hold gets the input's default curve.
            auto fresh = ZTBrushEffectorGraphData::Create(manager.GetFileOwner());
            if (bit == kCurve1) fresh->SetDefaultCurve1();
            else fresh->SetDefaultCurve2();
            fresh->SetDetached();
            // Going through the manager lets several effectors with a missing curve share one
            // default graph.
            graph = manager.FindOrAddGraphData(*fresh);
        }
        (bit == kCurve1 ? m_graph1 : m_graph2) = graph;
    }
    for (int32_t i = 2; i < 5; ++i)
        if (m_flags & kInputBits[i]) m_minimum[i] = reader.ReadFloatBE();
}

} // namespace Zantor
