/*
 * Places a text block's laid-out text inside its frame and draws the block onto a target image,
 * background first. Drawing cuts the frame to the limit, fills that area, renders the text image
 * if it is missing or stale, and composites it at the computed offset. The process-wide mode is
 * read anew in each call, so it has to be set before drawing or asking for an offset.
 */
#include "framework/document/3d/ZTTextBlockDrawing.h"

#include <atomic>

#include "framework/document/text/ZTTextObject.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

std::atomic<int32_t> g_textDrawingMode{0};
// The graphic context's image draw that composites by the alpha.
constexpr int32_t kCompositeDraw = 2;

bool PlacesByStoredRect() {
    const int32_t mode = GetTextDrawingMode();
    return mode == 1 || mode == 2;
}

} // namespace

int32_t GetTextDrawingMode() { return g_textDrawingMode.load(std::memory_order_relaxed); }
void SetTextDrawingMode(int32_t mode) { g_textDrawingMode.store(mode, std::memory_order_relaxed); }

std::shared_ptr<ZTVOffscreen> MakeSolidBlock(int32_t width, int32_t height, const ZTRGBColor& color,
                                             const ZTChannel& alpha) {
    if (width <= 0 || height <= 0) return nullptr;
    auto block = ZTVOffscreen::Create();
    block->InitColor(width, height, 1);
    // Written as they are: a fill with an alpha would blend into white and leave the alpha opaque.
    ZTVOffscreenAccessor a(block.get());
    if (a.Lock(1, SRect{0, 0, width, height}) != 1) return nullptr;
    // The channels are 32 bits wide and the top byte is the 8-bit value: 0x80FFFFFF becomes 0x80.
    const auto top = [](uint32_t value) { return value >> 24; };
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (a.PixelAddress(x, y))
                a.SetPixel(top(alpha.Get32()), top(color.GetBlue()), top(color.GetGreen()), top(color.GetRed()));
    return block;
}

SPoint GetTextBlockDrawOffset(ZTTextObject& block) {
    SRect text = block.GetTextRect();
    if (!PlacesByStoredRect()) {
        const SSize size = block.Measure();
        text = SRect{0, 0, size.width, size.height};
    }
    const bool alongX = block.IsVertical() != 0;
    SPoint offset{0, 0};
    // Moving by minus the text's corner brings it to the frame's origin. On the other axis only a
    // start at or before 0 is corrected: a top of -4 moves the text down by 4, while a top of 6 is
    // kept as a gap.
    if (alongX) {
        offset.x = -text.left;
        offset.y = text.top <= 0 ? -text.top : 0;
    } else {
        offset.x = text.left <= 0 ? -text.left : 0;
        offset.y = -text.top;
    }
    if (block.GetWrapInFrame() == 1) {
        const SRect frame = block.GetFrame();
        const int32_t a = block.GetFrameAlignment();
        if (alongX) {
            // This is the frame's width less the text's: a frame of 200 and a text of 120 leave
            // 80. Alignment 0 moves the text by 80, 1 by 40, and other values not at all.
            // Horizontal text below uses 2, not 0, for the far side.
            const int32_t room = (frame.right - text.right) - (frame.left - text.left);
            offset.x += a == 0 ? room : a == 1 ? room / 2 : 0;
        } else {
            const int32_t room = (frame.bottom - text.bottom) - (frame.top - text.top);
            offset.y += a == 1 ? room / 2 : a == 2 ? room : 0;
        }
    }
    return offset;
}

void DrawTextBlock(ZTTextObject& block, const std::shared_ptr<ZTVOffscreen>& target, const SRect& limit, int32_t x,
                   int32_t y) {
    if (GetTextDrawingMode() != 2 || !target) return;
    const SRect frame = block.GetFrame();
    SRect area{x, y, x + frame.right - frame.left, y + frame.bottom - frame.top};
    if (!area.Intersect(limit)) return;
    if (block.GetBackground()) {
        auto solid = MakeSolidBlock(area.right - area.left, area.bottom - area.top, block.GetBackgroundColor(),
                                    block.GetBackgroundOpacity());
        if (solid)
            ZTVOffscreen::CopyRect(target.get(), area.left, area.top, area.right - area.left, area.bottom - area.top,
                                   solid.get(), 0, 0, 0);
    }
    if (!block.GetImage() || block.IsContentStale()) block.Render(nullptr, target);
    // Fetched again because Render may just have made it. If there is still none, the background
    // stays drawn without text.
    const auto image = block.GetImage();
    if (!image) return;
    const SPoint offset = GetTextBlockDrawOffset(block);
    // Placed from x and y, not from the clipped area, so a block cut by the limit shows the
    // matching part of its text instead of shifting it.
    const int32_t ox = x + offset.x, oy = y + offset.y;
    // Through the graphic context, which draws a text image onto a target of any depth.
    ZTVOffscreenGraphicContext context;
    context.SetTarget(target);
    context.BeginDraw();
    context.SetClipRect(area);
    context.DrawOffscreen(ox, oy, *image, 0, 0, image->GetWidth(), image->GetHeight(), ZTChannel(uint8_t(255)),
                          kCompositeDraw);
    context.EndDraw();
}

} // namespace Zantor
