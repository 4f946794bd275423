#pragma once
// Small drawing steps both item lists share: a whole picture at a point with an optional tint, and the
// raised check box of a cell in the list's theme colours.
#include <cstdint>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTDrawEventParameter;
class ZTGraphicContext;
class ZTPiece;
class ZTRGBColor;

// A picture of size 0 draws nothing.
bool IsUsablePiece(const ZTPiece& piece);
void DrawListPiece(ZTGraphicContext& context, const ZTPiece& piece, int32_t x, int32_t y, const ZTRGBColor& tint,
                   uint8_t tintAmount);
// Face in theme colour 5 (theme 15 mixed equally with 5 when checked), outline 16, check mark 6.
void DrawListCheckBox(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const SRect& box, bool checked);

} // namespace Zantor
