#include "framework/document/render/ZTLayerRender.h"

#include <algorithm>
#include <mutex>

#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {
std::mutex g_lock;
ZTLayerRender::BlockRenderer& Slot() {
    static ZTLayerRender::BlockRenderer renderer;
    return renderer;
}
} // namespace

void ZTLayerRender::Install(BlockRenderer renderer) {
    std::lock_guard<std::mutex> hold(g_lock);
    Slot() = std::move(renderer);
}

bool ZTLayerRender::IsInstalled() {
    std::lock_guard<std::mutex> hold(g_lock);
    return bool(Slot());
}

bool ZTLayerRender::RenderBlock(const std::shared_ptr<ZTLayer>& root, ZTVOffscreen& target, const SRect& rect,
                                double scalePercent) {
    BlockRenderer renderer;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        renderer = Slot();
    }
    return renderer && renderer(root, target, rect, scalePercent);
}

} // namespace Zantor

// ---- the compositor object ----------------------------------------------------------------------------

namespace Zantor {

namespace {

constexpr int32_t kPassThrough = 30;
constexpr int32_t kTint = 37;

class Hold {
public:
    explicit Hold(ZTCriticalSection& section) : m_section(section) { m_section.Enter(); }
    ~Hold() { m_section.Leave(); }

private:
    ZTCriticalSection& m_section;
};

// The layers this thread is compositing: a light-table or onion-skin layer that is already being drawn
// further out (a folder anchoring its own child's light table, two folders naming each other) is skipped
// instead of recursing without end.
thread_local std::vector<const ZTLayer*> t_active;

class ActiveLayer {
public:
    explicit ActiveLayer(const ZTLayer* layer) : m_entered(std::find(t_active.begin(), t_active.end(), layer) == t_active.end()) {
        if (m_entered) t_active.push_back(layer);
    }
    ~ActiveLayer() {
        if (m_entered) t_active.pop_back();
    }
    bool Entered() const { return m_entered; }

private:
    bool m_entered;
};

// A transparent image of the target's size and layout.
std::shared_ptr<ZTVOffscreen> EmptyLike(const ZTVOffscreen& target) {
    auto image = ZTVOffscreen::Create();
    image->InitKind(target.GetWidth(), target.GetHeight(), target.GetChannelDepth(), target.GetChannelOrder());
    return image;
}

void Blend(ZTVOffscreen& target, const SRect& rect, ZTVOffscreen& source, int32_t mode, int32_t opacity, int32_t lock) {
    ZTVOffscreen::Composite(&target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, &source,
                            rect.left, rect.top, mode, opacity, lock);
}

} // namespace

void ZTLayerRender::Composite(const std::shared_ptr<ZTLayer>& root, const SRect& rect, ZTVOffscreen& target) {
    {
        Hold hold(m_lock);
        m_separateOutputAttributes.insert({2, 3});
    }
    CompositeChildren(root, rect, target, 0, 0);
}

void ZTLayerRender::GetLayerDrawColors(const std::shared_ptr<ZTLayer>& layer, const std::optional<ZTRGBColor>& override,
                                       ZTRGBColor& first, ZTRGBColor& second, int32_t& useFirst,
                                       int32_t& useSecond) const {
    useFirst = useSecond = 0;
    if (!layer) return;
    if (GetLayerDrawColorEnable(layer) != 0) {
        if (GetLayerDrawColor(layer, first)) useFirst = 1;
        const auto image = layer->GetRenderOffscreen();
        if (image && (image->GetChannelOrder() & 0x30) && GetLayerSubDrawColor(layer, second)) useSecond = 1;
    } else {
        SLayerColorType type;
        if (GetLayerColorType(layer, type) && type.index != 0 && type.black == 0 && type.white != 0) {
            first = ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255));
            useFirst = 1;
        }
    }
    if (override && !useFirst && !useSecond) {
        first = *override;
        useFirst = 1;
    }
}

bool ZTLayerRender::IsSeparateOutputLayer(const std::shared_ptr<ZTLayer>& layer) const {
    if (!layer) return false;
    const int32_t attribute = layer->GetIntOrZero(LayerParam::kOutputAttribute);
    Hold hold(m_lock);
    return m_separateOutputAttributes.count(attribute) != 0;
}

bool ZTLayerRender::IsDrawnInTree(const std::shared_ptr<ZTLayer>& layer) const {
    return layer && !IsSeparateOutputLayer(layer) && layer->IsVisibleInHierarchy();
}

void ZTLayerRender::CompositeChildren(const std::shared_ptr<ZTLayer>& folder, const SRect& rect, ZTVOffscreen& target,
                                      int32_t inClip, int32_t ownVisibility) {
    if (!folder || !folder->IsFolder()) return;
    const std::shared_ptr<ZTLayer> skinTarget = onionSkinTarget.lock();
    for (int32_t i = 0; i < folder->GetChildCount(); ++i) {
        const std::shared_ptr<ZTLayer> child = folder->GetChildAt(i);
        CompositeLightTableLayers(child, false, rect, target, inClip);
        if (skinTarget && skinTarget == child) CompositeOnionSkins(rect, target, inClip);
        const bool drawn = ownVisibility ? !IsSeparateOutputLayer(child) && child->IsVisible() : IsDrawnInTree(child);
        if (drawn) CompositeLayer(child, rect, child->GetOpacity(), target, child->GetComposite(), inClip, ownVisibility);
        CompositeLightTableLayers(child, true, rect, target, inClip);
    }
}

void ZTLayerRender::CompositeLightTableLayers(const std::shared_ptr<ZTLayer>& layer, bool above, const SRect& rect,
                                              ZTVOffscreen& target, int32_t inClip) {
    if (!layer) return;
    ZTLayerList layers;
    lightTableOnLayer.CollectLayers(layers, layer, above);
    lightTableOnCanvas.CollectLayers(layers, layer, above);
    for (const auto& shown : layers)
        if (shown && shown->IsVisible())
            CompositeLayer(shown, rect, shown->GetOpacity() * lightTableOpacity / 256, target, shown->GetComposite(),
                           inClip, 0);
}

void ZTLayerRender::CompositeOnionSkins(const SRect& rect, ZTVOffscreen& target, int32_t inClip) {
    for (const ZTOnionSkinInfo& skin : onionSkins) {
        const std::shared_ptr<ZTLayer> layer = skin.LockLayer();
        if (!layer || !layer->IsVisible() || IsSeparateOutputLayer(layer)) continue;
        const int32_t tint = skin.GetTintMode();
        const int32_t composite = tint == 1 ? kTint : layer->GetComposite();
        const std::optional<ZTRGBColor> color = tint ? std::optional<ZTRGBColor>(skin.GetColor()) : std::nullopt;
        CompositeLayer(layer, rect, skin.EffectiveOpacity(layer->GetOpacity()), target, composite, inClip, 1, color);
    }
}

void ZTLayerRender::CompositeLayer(const std::shared_ptr<ZTLayer>& layer, const SRect& rect, int32_t opacity,
                                   ZTVOffscreen& target, int32_t composite, int32_t inClip, int32_t ownVisibility,
                                   const std::optional<ZTRGBColor>& override) {
    if (!layer || opacity <= 0) return;
    SRect area = rect;
    if (!area.Intersect(target.GetBounds()) || area.IsEmpty()) return;
    const ActiveLayer active(layer.get());
    if (!active.Entered()) return;
    if (composite == kPassThrough && inClip) composite = 0;
    if (layer->IsFolder()) {
        if (composite == kPassThrough) {
            // The children are blended over a copy of what lies beneath, which then goes back at the opacity.
            auto over = ZTVOffscreen::Create();
            over->InitAs(target);
            CompositeChildren(layer, area, *over, 0, ownVisibility);
            Blend(target, area, *over, 0, opacity, inClip);
        } else {
            auto group = EmptyLike(target);
            CompositeChildren(layer, area, *group, 0, ownVisibility);
            Blend(target, area, *group, composite, opacity, inClip);
        }
        return;
    }
    const auto image = layer->GetRenderOffscreen();
    if (!image) return;
    const SPoint origin = layer->GetRenderOffscreenOrigin();
    SRect placed = image->GetBounds();
    placed.Offset(origin.x, origin.y);
    if (!area.Intersect(placed) || area.IsEmpty()) return;
    ZTRGBColor first, second;
    int32_t useFirst = 0, useSecond = 0;
    GetLayerDrawColors(layer, override, first, second, useFirst, useSecond);
    const int32_t w = area.right - area.left, h = area.bottom - area.top;
    const int32_t sx = area.left - origin.x, sy = area.top - origin.y;
    if (target.GetChannelOrder() == 33)
        ZTVOffscreen::CompositeBlocks(&target, area.left, area.top, w, h, image.get(), sx, sy, composite, opacity, inClip,
                                      useFirst, ZTVOffscreen::ColorValueOf(first), useSecond,
                                      ZTVOffscreen::ColorValueOf(second));
    else if (useFirst)
        ZTVOffscreen::CompositeWithColor(&target, area.left, area.top, w, h, image.get(), sx, sy, composite, opacity,
                                         inClip, ZTVOffscreen::ColorValueOf(first));
    else
        ZTVOffscreen::Composite(&target, area.left, area.top, w, h, image.get(), sx, sy, composite, opacity, inClip);
}

} // namespace Zantor
