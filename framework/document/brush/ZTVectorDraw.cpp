#include "framework/document/brush/ZTVectorDraw.h"

namespace Zantor {

void ZTVectorDraw::DrawStroke(ZTVectorObject*, const SBrushDrawParam&) {}
void ZTVectorDraw::PreparePointFactors(SStrokePoint&) {}
void ZTVectorDraw::DrawDab(const SStrokePoint&, int32_t, int32_t, SBrushRandomState&) {}
double ZTVectorDraw::AddEdgePoint(const SStrokePoint&, double, double, int32_t) { return 0.0; }
void ZTVectorDraw::AddDot(const SStrokePoint&) {}
void ZTVectorDraw::AddVertex(double, double, int32_t) {}
void ZTVectorDraw::UnusedSlot7() {}
void ZTVectorDraw::UnusedSlot8() {}
void ZTVectorDraw::DrawHairline(double, double, double, double) {}
void ZTVectorDraw::DrawFill(ZTVectorObject*, const SBrushDrawParam&) {}
void ZTVectorDraw::FlushPolygon() {}
int32_t ZTVectorDraw::DrawStrokeStep(ZTVectorObject*, const SBrushDrawParam&, int32_t*) { return 0; }
bool ZTVectorDraw::SkipsUnseenDabs() const { return false; }

} // namespace Zantor
