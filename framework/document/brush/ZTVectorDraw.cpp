/*
 * Runs a drawing pass at the depth the brush kernels support, and gives the drawing target's base
 * class bodies that accept each call and do nothing.
 */
#include "framework/document/brush/ZTVectorDraw.h"

#include "framework/document/brush/ZTBrushComposite.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

void DrawAtBrushDepth(const SBrushDrawParam& param, const std::function<void(const SBrushDrawParam&)>& pass) {
    const auto& target = param.target;
    // Without a target the pass still runs, with the parameters unchanged.
    if (!target || target->GetChannelDepth() <= kBrushKernelChannelBytes) {
        pass(param);
        return;
    }
    SRect area = param.limit;
    if (!area.Intersect(target->GetBounds())) return;
    auto narrow = ZTVOffscreen::Create();
    // The copy has the target's full size, so the limit, the origins and the mask positions in the
    // parameters stay valid without shifting. Pixels are copied just for the area.
    narrow->InitKind(target->GetWidth(), target->GetHeight(), kBrushKernelChannelBytes, target->GetChannelOrder());
    const int32_t w = area.right - area.left, h = area.bottom - area.top, noInk = 0;
    ZTVOffscreen::CopyRect(narrow.get(), area.left, area.top, w, h, target.get(), area.left, area.top, noInk);
    SBrushDrawParam through = param;
    through.target = narrow;
    pass(through);
    // The whole area returns through the narrower depth, including pixels the pass left alone. If
    // the pass throws, this line is not reached and the target stays as it was.
    ZTVOffscreen::CopyRect(target.get(), area.left, area.top, w, h, narrow.get(), area.left, area.top, noInk);
}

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
