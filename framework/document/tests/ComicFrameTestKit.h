#pragma once
// A frame shape for the comic frame tests: a balloon through the points in the frame vector data of a
// layer, filled hard (or antialiased) and outlined by a hard three-pixel brush, its styles in the canvas's
// brush-style manager.
#include <memory>
#include <vector>

#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/brush/ZTBrushStyleManager.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/parameters/ZTMaskLayerUtility.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/document/tests/VectorTestKit.h"
#include "framework/document/vector/ZTFillStyle.h"
#include "framework/document/vector/ZTVectorBalloon.h"
#include "framework/document/vector/ZTVectorManager.h"

namespace comicframetest {

using namespace Zantor;

inline ZTVectorBalloon* AddFrameShape(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTBrushStyleManager>& styles,
                                      const std::vector<SPointD>& points, int32_t antiAlias = 0) {
    ZTVectorBalloon* shape = GetLayerVectorManager(layer)->NewBalloon(0);
    if (!shape) return nullptr;
    auto fill = ZTFillStyle::Create(styles);
    SFillStyleSettings settings;
    settings.antiAlias = antiAlias;
    fill->SetSettings(settings);
    shape->SetFillStyle(fill);
    auto brush = ZTBrushStyle::Create(styles);
    brush->antiAlias = 0;
    brush->hardness = 1.0;
    brush->autoIntervalType = 0;
    brush->intervalBase = 0.08;
    shape->balloonFlags |= ZTVectorBalloon::kOutline;
    shape->SetBrushStyle(brush);
    shape->SetWidth(3.0);
    vectortest::AddPoints(*shape, points);
    SRect changed{0, 0, 0, 0};
    shape->UpdateBounds(changed);
    return shape;
}

// A frame folder made as a user makes one, at the canvas's depth and size, on top of the canvas's root: over an
// opaque red child, with a rectangular frame shape from (20, 10) to (120, 70) and a black line.
inline std::shared_ptr<ZTLayer> FrameFolderOverAChild(const std::shared_ptr<ZTCanvas>& canvas) {
    const int32_t w = canvas->GetWidthInPixels(), h = canvas->GetHeightInPixels();
    EnsureCanvasBrushStyleManager(canvas);
    const auto styles = GetCanvasBrushStyleManager(canvas);
    const SLayerColorType blackLine{1, 1, 0};
    std::shared_ptr<ZTLayer> frame;
    CreateComicFrameFolder(frame, canvas, w, h, &blackLine, canvas->GetChannelBytes(), w, h, styles);
    auto root = canvas->GetLayerManager()->GetRoot();
    if (!frame || !root->AppendChild(frame)) return nullptr;
    auto child = ZTLayer::CreateWithColorType(canvas, w, h, SLayerColorType{}, canvas->GetChannelBytes(), w, h);
    if (!frame->AppendChild(child)) return nullptr;
    rendertest::Paint(*child->GetRenderOffscreen(), [](int32_t, int32_t, int32_t c) { return c == 0 || c == 3 ? 255 : 0; });
    child->UpdateMipmapsToQuarter(SRect{0, 0, w, h}, true);
    if (!AddFrameShape(frame, styles, {{20, 10}, {120, 10}, {120, 70}, {20, 70}})) return nullptr;
    frame->GetMaskOffscreen()->MarkAllUpdated();
    frame->UpdateMipmapsToQuarter(SRect{0, 0, w, h}, false);
    root->UpdateMipmapsToQuarter(SRect{0, 0, w, h}, false);
    return frame;
}

} // namespace comicframetest
