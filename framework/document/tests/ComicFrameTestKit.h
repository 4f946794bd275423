#pragma once
// A frame shape for the comic frame tests: a balloon through the points in the frame vector data of a
// layer, filled hard (or antialiased) and outlined by a hard three-pixel brush, its styles in the canvas's
// brush-style manager.
#include <memory>
#include <vector>

#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/brush/ZTBrushStyleManager.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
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

} // namespace comicframetest
