/*
 * Paints one menu tile straight onto a graphic context and keeps nothing between calls. The
 * colours are settled first: a disabled tile lightens its base and mixes the caption colour with
 * it, then the shades are derived from that base. Each later step paints over what came before, so
 * the order of the gc calls is part of the look.
 */
#include "framework/graphics/ZTTileFace.h"

#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTString.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/graphics/text/ZTFont.h"

namespace Zantor {

void DrawTileFace(ZTGraphicContext& gc, const SRect& rect, const ZTPiece& icon, const ZTString& caption, int32_t style,
                  uint32_t state, int32_t layout, const ZTRGBColor& baseColor, const ZTRGBColor&, const ZTRGBColor&,
                  const ZTRGBColor& captionColor, const ZTFont& font) {
    if (rect.IsEmpty() || style != 5) return;
    state &= 0xFFFF;
    const bool enabled = state & kTileEnabled, list = layout == 2;
    const int32_t mx = ScaleX(5), my = ScaleY(5);
    int32_t tw = 0, th = 0;
    // A space is measured in place of an empty caption, so th still comes from real text; it also
    // sizes the check mark and the arrow.
    font.MeasureText(IsEmpty(caption) ? ZTString(" ") : caption, 0, tw, th);

    ZTRGBColor base = baseColor, text = captionColor;
    uint8_t fillAlpha = 255, iconAlpha = 255;
    int32_t iconMode = 1;
    if (!enabled) {
        // base has to be lightened before the next line, which mixes the caption colour with it.
        LightShade(base, baseColor);
        MixColors96(text, captionColor, base);
        fillAlpha = 170;
        iconAlpha = 80;
        iconMode = 2;
    }
    ZTShadeColors shades;
    MakeAdaptiveShades(shades, base);
    ZTRGBColor fill = shades.dark;
    MixColorsByAlpha(fill, shades.shadow, ZTChannel(uint8_t(196)));
    const ZTChannel opaque(uint8_t(255));

    gc.FillRect(rect.left, rect.top, rect.right, rect.bottom, fill, ZTChannel(fillAlpha));
    if (enabled && (state & (kTilePressed | kTileHover))) {
        // Pressed wins over hover when both bits are set: state 0x15 runs from the shadow shade to
        // the fill.
        const ZTRGBColor& top = state & kTilePressed ? shades.shadow : shades.light;
        gc.DrawGradientMesh({SMeshVertex{rect.left, rect.top, top, opaque},
                             SMeshVertex{rect.right - 1, rect.bottom - 1, fill, opaque}},
                            {SMeshPair{0, 1}}, 1);
    }
    if (list && (state & kTileChecked))
        gc.DrawCheckMark(rect.left + mx, rect.top + my, rect.left + mx + th, rect.top + my + th, captionColor, opaque);
    if (!IsEmpty(caption)) {
        uint32_t flags = 0x1;
        if (state & kTileMnemonicsShown) flags = 0x9;
        else if (state & kTileMnemonicsHidden) flags = 0x11;
        const uint32_t align = list ? 5 : 14;
        // List captions start past the check column whether or not it is ticked, so they line up:
        // with mx 5 and th 12, at left + 17.
        const SRect r{rect.left + mx + (list ? th : 0), rect.top + my, rect.right, rect.bottom - my};
        if (state & kTilePathEllipsis)
            gc.DrawTextInRect(r.left, r.top, r.right, r.bottom, caption, font, align, flags | 0x2, text, opaque);
        else
            gc.DrawTextFitted(r.left, r.top, r.right, r.bottom, caption, font, align, flags, text, opaque);
    }
    const int32_t iw = icon.GetWidth(), ih = icon.GetHeight();
    if (iw > 0 && ih > 0) {
        // Centred for an icon tile: a tile from 0 to 100 with an icon 32 wide gives x = 34.
        const int32_t x = list ? rect.right - iw - mx : rect.left + (rect.right - rect.left - iw) / 2;
        const int32_t y = list ? rect.bottom - ih - my : rect.top + (rect.bottom - rect.top - ih) / 2;
        icon.Draw(gc, x, y, 0, 0, iw, ih, iconMode, baseColor, ZTChannel(uint8_t(0)), ZTChannel(iconAlpha));
    }
    if (list && (state & kTileSubmenu))
        gc.FillTriangleRight(rect.right - mx - th, rect.top + my, rect.right - mx, rect.top + my + th, text, opaque);
}

} // namespace Zantor
