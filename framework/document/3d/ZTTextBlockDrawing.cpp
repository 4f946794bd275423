#include "framework/document/3d/ZTTextBlockDrawing.h"

#include <atomic>

#include "framework/document/text/ZTTextObject.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

std::atomic<int32_t> g_textDrawingMode{0};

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
    const auto image = block.GetImage();
    if (!image || target->GetChannelDepth() != 1) return;
    const SPoint offset = GetTextBlockDrawOffset(block);
    const int32_t ox = x + offset.x, oy = y + offset.y;
    SRect drawn = area;
    if (!drawn.Intersect(SRect{ox, oy, ox + image->GetWidth(), oy + image->GetHeight()})) return;
    ZTVOffscreen::Composite(target.get(), drawn.left, drawn.top, drawn.right - drawn.left, drawn.bottom - drawn.top,
                            image.get(), drawn.left - ox, drawn.top - oy, 0, 256, 0);
}

} // namespace Zantor
