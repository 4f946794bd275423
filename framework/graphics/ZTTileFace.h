#pragma once
// The face of one item of a tiled menu, drawn through a graphic context only: background in the state's
// look, caption, icon, and for list tiles a check mark and a submenu arrow.
#include <cstdint>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTFont;
class ZTGraphicContext;
class ZTPiece;
class ZTRGBColor;
class ZTString;

// State flags (16 bits are read).
inline constexpr uint32_t kTileEnabled = 0x1;
inline constexpr uint32_t kTileHover = 0x4;
inline constexpr uint32_t kTilePressed = 0x10;
inline constexpr uint32_t kTileChecked = 0x40;
inline constexpr uint32_t kTileMnemonicsShown = 0x80;
inline constexpr uint32_t kTileMnemonicsHidden = 0x100;
inline constexpr uint32_t kTileSubmenu = 0x200;
inline constexpr uint32_t kTilePathEllipsis = 0x400;

// Style 5 is the only one drawn; layout 1 an icon tile (icon centred, caption centred at the bottom), 2 a
// list tile (check column, caption top left, icon bottom right, arrow top right). The two further colours
// are not read by style 5. Drawn in the order fill, gradient, check mark, caption, icon, arrow.
void DrawTileFace(ZTGraphicContext& context, const SRect& rect, const ZTPiece& icon, const ZTString& caption,
                  int32_t style, uint32_t state, int32_t layout, const ZTRGBColor& baseColor,
                  const ZTRGBColor& secondColor, const ZTRGBColor& thirdColor, const ZTRGBColor& captionColor,
                  const ZTFont& font);

} // namespace Zantor
