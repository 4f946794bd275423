#include "framework/library/lists/ListDrawing.h"

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"

namespace Zantor {

bool IsUsablePiece(const ZTPiece& piece) { return piece.GetWidth() > 0 && piece.GetHeight() > 0; }

void DrawListPiece(ZTGraphicContext& context, const ZTPiece& piece, int32_t x, int32_t y, const ZTRGBColor& tint,
                   uint8_t tintAmount) {
    if (!IsUsablePiece(piece)) return;
    piece.Draw(context, x, y, 0, 0, piece.GetWidth(), piece.GetHeight(), 1, tint, ZTChannel(tintAmount),
               ZTChannel(uint8_t(255)));
}

void DrawListCheckBox(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const SRect& box, bool checked) {
    if (box.IsEmpty()) return;
    const ZTChannel opaque(uint8_t(255));
    ZTRGBColor face;
    MixColorsEqually(face, draw.GetColor(15), draw.GetColor(5));
    context.FillRect(box.left, box.top, box.right, box.bottom, checked ? face : draw.GetColor(5), opaque);
    context.FrameRoundedRect(box.left, box.top, box.right, box.bottom, draw.GetColor(16), opaque);
    if (checked) context.DrawCheckMark(box.left, box.top, box.right, box.bottom, draw.GetColor(6), opaque);
}

} // namespace Zantor
