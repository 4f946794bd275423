/*
 * Holds the brush style, width and seed of a stroke and draws it by walking its segments. Draw and
 * Render share a pending state: while it is set the whole stroke has to be walked, and a full walk
 * in either clears it, which lets later draws keep to the region asked for. Copying, reading and
 * writing carry the style, width and seed along.
 */
#include "framework/document/vector/ZTVectorStroke.h"

#include <cmath>

#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/vector/ZTCurveMath.h"
#include "framework/document/vector/ZTVectorDataReader.h"
#include "framework/document/vector/ZTVectorDataWriter.h"
#include "framework/foundation/ZTClock.h"

namespace Zantor {

namespace {

// Style flag: the stroke is walked in full every time.
constexpr uint32_t kStrokeAlwaysFull = 0x20;

} // namespace

// The clock only supplies a starting value; a copied or loaded stroke takes over the stored seed,
// so its walks are given the same one each time.
ZTVectorStroke::ZTVectorStroke() : m_seed(uint32_t(GetTickMilliseconds())) {}
ZTVectorStroke::~ZTVectorStroke() = default;

void ZTVectorStroke::SetBrushStyle(const std::shared_ptr<ZTBrushStyle>& style) { m_brushStyle = RegisterBrushStyle(style); }

void ZTVectorStroke::GetBrushParameters(SVectorPoint& record) const {
    if (!m_brushStyle) return;
    double size = 1.0, flow = 1.0;
    m_brushStyle->GetEndFactors(record, size, flow);
    record.values[ZTVectorCurve::kWidthAttribute] = size;
    record.values[ZTVectorCurve::kFlowAttribute] = flow;
}

bool ZTVectorStroke::HitTest(double x, double y, double tolerance) const {
    return HitTestByDistance(x, y, tolerance, nullptr);
}

void ZTVectorStroke::Draw(ZTVectorDraw& drawer, const SRect& region) {
    if (!m_brushStyle) return;
    const bool full = GetRenderPending() != 0 || (m_brushStyle->styleFlag & kStrokeAlwaysFull);
    const bool drawDabs = true, checkOwnership = false;
    WalkSegments(drawer, full ? nullptr : &region, full, drawDabs, checkOwnership, m_seed, &region);
    if (full) SetRenderPending(0);
}

void ZTVectorStroke::DrawInRect(ZTVectorDraw& drawer, const SRect& rect) { DrawOutlineOf(drawer, rect); }

int32_t ZTVectorStroke::Render(ZTVectorDraw& drawer) {
    // Reports 0 and leaves the pending state alone, since Draw walks such a stroke in full anyway.
    if (m_brushStyle && (m_brushStyle->styleFlag & kStrokeAlwaysFull)) return 0;
    if (GetRenderPending() == 0) return 1;
    const bool full = true, drawDabs = false, checkOwnership = false;
    if (m_brushStyle) WalkSegments(drawer, nullptr, full, drawDabs, checkOwnership, m_seed);
    SetRenderPending(0);
    return 1;
}

void ZTVectorStroke::AddToPath(ZTVectorPathSink& sink) {
    SPointD samples[kCurveSampleCapacity];
    for (const ZTVectorCurve* p = GetFirstCurve(); p; p = p->GetNextLink()) {
        const ZTVectorCurve* next = p->GetNext();
        if (!next) break;
        const int32_t n = p->Subdivide(next, 0, sink.GetStep(), false, 0.0, 1.0, samples);
        // A segment starts where the one before it ended, so its first sample is left out except
        // at the start: two segments of 5 samples give 5 + 4 = 9 points.
        for (int32_t i = p == GetFirstCurve() ? 0 : 1; i < n; ++i) sink.AddPoint(samples[i].x, samples[i].y);
        // On a closed stroke this was the segment back to the first point.
        if (next == GetFirstCurve()) break;
    }
    sink.FlushPolygon();
}

void ZTVectorStroke::CopyKindData(const ZTVectorObject& other) {
    const auto* stroke = dynamic_cast<const ZTVectorStroke*>(&other);
    if (!stroke) return;
    m_brushStyle = AdoptBrushStyle(other, stroke->m_brushStyle);
    m_width = stroke->m_width;
    m_seed = stroke->m_seed;
}

void ZTVectorStroke::ReadKindData(ZTVectorDataReader& reader) {
    // The order has to match WriteKindData: style id, width, seed.
    m_brushStyle = FindBrushStyle(reader.ReadUInt32());
    m_width = reader.ReadDouble();
    if (!std::isfinite(m_width)) ZTVectorDataReader::Fail("width not finite");
    m_seed = reader.ReadUInt32();
}

void ZTVectorStroke::WriteKindData(ZTVectorDataWriter& writer) const {
    writer.WriteUInt32(IdOf(m_brushStyle));
    writer.WriteDouble(m_width);
    writer.WriteUInt32(m_seed);
}

} // namespace Zantor
