#include "framework/document/material/FilterLayerIcon.h"

#include <algorithm>

#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/parameters/ZTFilterLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/foundation/ZTColor.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

// Where a part of length `icon` lands on a side of length `room`, and from where of the icon it is taken.
struct Span {
    int32_t at, from, length;
};

Span Centre(int32_t icon, int32_t room) {
    if (icon > room) return Span{0, (icon - room) / 2, room};
    return Span{(room - icon) / 2, 0, icon};
}

} // namespace

uint32_t GetFilterLayerIconId(int32_t filterKind) {
    static const uint32_t ids[] = {0x16000E, 0x160010, 0x16000F, 0x160013, 0x16001C,
                                   0x160011, 0x160015, 0x160022, 0x160012};
    if (filterKind < 1 || filterKind > int32_t(std::size(ids))) return 0;
    return ids[filterKind - 1];
}

std::shared_ptr<ZTPiece> GetFilterLayerIcon(const std::shared_ptr<ZTLayer>& layer) {
    if (!layer || !IsFilterLayer(layer)) return nullptr;
    const uint32_t id = GetFilterLayerIconId(GetFilterLayerKind(layer));
    if (id == 0) return nullptr;
    auto piece = std::make_shared<ZTPiece>(GetFrameworkPicture(id));
    if (!piece->GetImage() || piece->GetWidth() <= 0 || piece->GetHeight() <= 0) return nullptr;
    return piece;
}

void DrawFilterLayerIcon(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTVOffscreen>& target) {
    auto icon = GetFilterLayerIcon(layer);
    if (!icon || !target) return;
    ZTVOffscreenGraphicContext context;
    context.SetTarget(target);
    context.BeginDraw();
    context.SetClipRect(target->GetBounds());
    const Span x = Centre(icon->GetWidth(), target->GetWidth());
    const Span y = Centre(icon->GetHeight(), target->GetHeight());
    const int32_t copyMode = 1;
    icon->Draw(context, x.at, y.at, x.from, y.from, x.length, y.length, copyMode, ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)),
               ZTChannel(uint8_t(0)), ZTChannel(uint8_t(255)));
    context.EndDraw();
}

} // namespace Zantor
