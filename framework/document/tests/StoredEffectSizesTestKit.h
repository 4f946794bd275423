#pragma once
// Each sized value a layer effect's record stores, with the bound its settings offer: set on a record before it
// is written, read back from a record after it is read. The stored-sizes table of the test kit runs through each.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/render/ZTLayerEffectInfo.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/raster/ZTTone.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace effectsizestest {

enum class SizedEffect { kEdge, kWaterEdge, kLine, kTone };

struct EffectSize {
    const char* name;
    SizedEffect effect;
    double bound;
    void (*set)(Zantor::ZTLayerEffectInfo&, double);
    double (*get)(const Zantor::ZTLayerEffectInfo&);
    // A length the page's resolution turns into pixels (the others are pixels or counts the settings offer).
    bool pageLength = false;
};

// A stored whole number of the double: past the 32 bits a record holds it is the nearest end.
inline int32_t StoredWhole(double v) {
    if (std::isnan(v)) return 0;
    return int32_t(std::clamp(v, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
}

inline const std::vector<EffectSize>& EffectSizes() {
    using Zantor::ZTLayerEffectInfo;
    static const std::vector<EffectSize> kSizes = {
        {"edge width", SizedEffect::kEdge, ZTLayerEffectInfo::kMostEdgeWidth,
         [](ZTLayerEffectInfo& i, double v) { i.edgeWidth = v; }, [](const ZTLayerEffectInfo& i) { return i.edgeWidth; },
         true},
        {"watercolour radius", SizedEffect::kWaterEdge, ZTLayerEffectInfo::kMostWaterEdgeRadius,
         [](ZTLayerEffectInfo& i, double v) { i.waterEdgeRadius = v; },
         [](const ZTLayerEffectInfo& i) { return i.waterEdgeRadius; }},
        {"watercolour blur", SizedEffect::kWaterEdge, ZTLayerEffectInfo::kMostWaterEdgeBlur,
         [](ZTLayerEffectInfo& i, double v) { i.waterEdgeBlur = v; },
         [](const ZTLayerEffectInfo& i) { return i.waterEdgeBlur; }},
        {"line thickness", SizedEffect::kLine, double(ZTLayerEffectInfo::kMostLineThickness),
         [](ZTLayerEffectInfo& i, double v) { i.lineFlag = StoredWhole(v); },
         [](const ZTLayerEffectInfo& i) { return double(i.lineFlag); }},
        {"tone resolution", SizedEffect::kTone, Zantor::kToneMostResolution,
         [](ZTLayerEffectInfo& i, double v) { i.toneResolution = v; },
         [](const ZTLayerEffectInfo& i) { return i.toneResolution; }},
    };
    return kSizes;
}

// The record with the effect of the size switched on, as stored and read back.
inline std::shared_ptr<Zantor::ZTLayerEffectInfo> StoredWith(const EffectSize& size, double value) {
    Zantor::ZTLayerEffectInfo stored;
    switch (size.effect) {
    case SizedEffect::kEdge: stored.edgeEnabled = 1; break;
    case SizedEffect::kWaterEdge:
        stored.edgeEnabled = 1;
        stored.waterEdge = 1;
        break;
    case SizedEffect::kLine: stored.lineEnabled = 1; break;
    case SizedEffect::kTone: stored.toneEnabled = 1; break;
    }
    size.set(stored, value);
    return Zantor::ZTLayerEffectInfo::Read(*stored.Write());
}

// A square layer of the canvas: strokes of line art over clear ground.
inline std::shared_ptr<Zantor::ZTLayer> LineArtLayer(const std::shared_ptr<Zantor::ZTCanvas>& canvas, int32_t side) {
    using namespace Zantor;
    auto layer = ZTLayer::CreateWithColorType(canvas, side, side, SLayerColorType{}, 1, side, side);
    auto image = layer->GetRenderOffscreen();
    ZTVOffscreenAccessor a(image.get());
    if (a.Lock(1, image->GetBounds()) != 1) return layer;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            const bool ink = (x + 2 * y) % 41 < 3 || (3 * x - y + 3 * side) % 53 < 2;
            if (a.PixelAddress(x, y)) a.SetPixel(ink ? 255u : 0u, 20u, 20u, 20u);
        }
    return layer;
}

// The effect of the size drawn over the whole layer, its cache made anew first; the pass's answer.
inline int32_t RenderEffect(Zantor::ZTLayerEffectInfo& info, SizedEffect effect,
                            const std::shared_ptr<Zantor::ZTLayer>& layer) {
    using namespace Zantor;
    SLayerEffectRenderRequest request;
    request.levelImage = layer->GetRenderOffscreen();
    request.mipmap = layer->GetRenderMipmap();
    request.rect = request.levelImage->GetBounds();
    switch (effect) {
    case SizedEffect::kEdge:
    case SizedEffect::kWaterEdge:
        info.UpdateEffectCaches(layer, 1);
        return info.RenderEdgeEffect(request, SEffectRenderMipmapSet{}, {}, SRect{0, 0, 0, 0});
    case SizedEffect::kLine:
        info.UpdateLineCache(layer, 1);
        return info.RenderLineEffect(request, SEffectRenderMipmapSet{}, {});
    case SizedEffect::kTone:
        info.UpdateToneCache(layer, 1);
        return info.RenderToneEffect(request, SEffectRenderMipmapSet{}, {}, 0);
    }
    return 0;
}

} // namespace effectsizestest
