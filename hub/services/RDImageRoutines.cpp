#include "hub/services/RDImageRoutines.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <exception>
#include <numbers>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTResource.h"
#include "framework/graphics/ZTGif.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/library/tags/SFolderTagTreeItem.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenPolygon.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/platform/ZTSystemDialogs.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

namespace {

// Sines of whole degrees 0 to 360.
const std::array<double, 361>& SineTable() {
    static const std::array<double, 361> table = [] {
        std::array<double, 361> t{};
        for (int32_t k = 0; k <= 360; ++k) t[size_t(k)] = std::sin(k * std::numbers::pi / 180.0);
        return t;
    }();
    return table;
}

// Rounded down, a value within 1e-8 below an integer counting as that integer.
int32_t Down(double v) { return int32_t(std::floor(v + 1e-8)); }

} // namespace

bool FindCategoryPicture(uint32_t& picture, const ZTString& name) { return FindMaterialCategoryPicture(picture, name); }

bool FindCategoryName(ZTString& name, uint32_t picture) { return FindMaterialCategoryName(name, picture); }

void GetRoundedRectSampling(int32_t r, int32_t& factor, int32_t& step) {
    if (r > 64) factor = 3, step = 1;
    else if (r >= 33) factor = 3, step = 3;
    else if (r >= 17) factor = 3, step = 5;
    else if (r >= 9) factor = 2, step = 15;
    else factor = 2, step = 30;
}

std::vector<SPoint> MakeRoundedRectOutline(int32_t width, int32_t height, int32_t radius) {
    const int32_t r = std::clamp(radius, 0, std::min(width, height) / 2);
    int32_t f = 0, s = 0;
    GetRoundedRectSampling(r, f, s);
    const int32_t R = f * r, W = f * width, H = f * height;
    const auto& sine = SineTable();
    std::vector<SPoint> points;
    for (int32_t k = 0; k <= 360; k += s) {
        // cos k = sin (k + 90), read from the same table.
        const double c = sine[size_t((k + 90) % 360)], n = sine[size_t(k)];
        const int32_t dx = Down(R * c), dy = Down(R * n);
        if (k <= 90) points.push_back(SPoint{W - R + dx, H - R + dy});
        if (k >= 90 && k <= 180) points.push_back(SPoint{R + dx, H - R + dy});
        if (k >= 180 && k <= 270) points.push_back(SPoint{R + dx, R + dy});
        if (k >= 270) points.push_back(SPoint{W - R + dx, R + dy});
    }
    return points;
}

std::shared_ptr<ZTVOffscreen> MakeRoundedRectImage(const SSize& size, int32_t radius, const ZTRGBColor& color,
                                                   const ZTChannel& opacity) {
    if (size.width <= 0 || size.height <= 0) return nullptr;
    const int32_t r = std::clamp(radius, 0, std::min(size.width, size.height) / 2);
    int32_t f = 0, s = 0;
    GetRoundedRectSampling(r, f, s);
    try {
        auto large = ZTVOffscreen::Create();
        large->InitKind(f * size.width, f * size.height, 1, 33);
        if (large->GetWidth() != f * size.width) return nullptr;
        const std::vector<SPoint> outline = MakeRoundedRectOutline(size.width, size.height, radius);
        if (!FillPolygon(large.get(), outline, color, &opacity, nullptr, 0)) return nullptr;
        auto image = ZTVOffscreen::Create();
        image->InitKind(size.width, size.height, 1, 33);
        if (!StretchOffscreen(image, image->GetBounds(), large, large->GetBounds(), 0)) return nullptr;
        return image;
    } catch (...) {
        return nullptr;
    }
}

void DrawIconTextButton(const std::weak_ptr<ZTView>& weak, const ZTDrawEventParameter& draw) {
    const auto view = weak.lock();
    const auto& context = draw.GetGraphicContext();
    const auto font = FindInterfaceFont();
    auto button = std::dynamic_pointer_cast<ZTPushButton>(view);
    if (!view || !context || !font) return;
    const SRect b = view->GetBounds();
    const SButtonPressState press = GetButtonPressState(view);
    // A push button has no selected state of its own: hover and press alone.
    uint32_t state = 0;
    const bool enabled = view->IsEffectivelyEnabled();
    if (enabled) state |= 1;
    if (draw.GetDrawFlags() & 1) state |= 2;
    if (press.hover) state |= 4;
    if (draw.GetDrawFlags() & 2) state |= 8;
    if (press.pressed) state |= 16;
    const ZTChannel alpha(uint8_t(enabled ? 255 : 80));
    const int32_t style = button ? button->GetButtonStyle() : 1;
    DrawButton(*context, b, ZTPiece(), ZTString(), style, state, draw.GetColor(5), draw.GetColor(15),
               draw.GetColor(16), draw.GetColor(6), *font);
    const ZTPiece icon = button ? button->GetPicture() : ZTPiece();
    const ZTString title = button ? button->GetTitle() : ZTString();
    const int32_t gap = ScaleX(2), margin = gap;
    int32_t content = icon.GetWidth() > 0 ? icon.GetWidth() : 2 * margin;
    if (title.GetLength() != 0) {
        int32_t tw = 0, th = 0;
        font->MeasureText(title, 0, tw, th);
        content += gap + tw;
    }
    int32_t x = 0;
    const bool hasIcon = icon.GetWidth() >= 1;
    if (hasIcon) {
        x = std::max(margin, b.left + (b.right - b.left - content) / 2);
        icon.Draw(*context, x, b.top + (b.bottom - b.top - icon.GetHeight()) / 2, 0, 0, icon.GetWidth(),
                  icon.GetHeight(), 1, ZTRGBColor(), ZTChannel(uint8_t(0)), alpha);
        x += icon.GetWidth() + gap;
    }
    if (x >= 0 && title.GetLength() != 0)
        context->DrawTextInRect(x == 0 ? b.left : x, b.top, b.right - margin, b.bottom, title, *font,
                                hasIcon ? kAlignMiddle | 1u : kAlignCenter | kAlignMiddle, 0, draw.GetColor(6), alpha);
}

std::shared_ptr<ZTVOffscreen> DecodeImage(ZTImageFile& decoder, ZTImageFileParameter& parameter, int32_t kind,
                                          bool convertKind, int32_t depth, bool convertDepth, int32_t copyMode,
                                          bool admitInk, double* resolution) {
    try {
        return Zantor::DecodeImage(decoder, parameter, convertKind, kind, convertDepth, depth, copyMode != 0,
                                   admitInk, false, resolution);
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::shared_ptr<ZTVOffscreen> ReadGifImage(ZTImportStream& stream, int64_t start, int32_t byteCount, int32_t kind,
                                           bool convertKind, int32_t depth, bool convertDepth, int32_t copyMode,
                                           double* resolution) {
    if (start < 0 || start > INT32_MAX || byteCount < 0) return nullptr;
    try {
        ZTGif gif;
        std::unique_ptr<ZTImageFileParameter> parameter(gif.CreateParameter());
        // The reader starts where the stream stands; the bound keeps it inside the range.
        parameter->SetImportStream(&stream, int32_t(start), byteCount);
        const std::unique_ptr<ZTImportStream> bounded = OpenBoundedImport(*parameter);
        bounded->Seek(start);
        parameter->SetImportStream(bounded.get(), int32_t(start), byteCount);
        return DecodeImage(gif, *parameter, kind, convertKind, depth, convertDepth, copyMode, false, resolution);
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool ChooseImageFile(ZTString& path, const ZTString& filter) {
    constexpr uint32_t kTitle = 0x1F0001;
    ZTString title;
    GetResourceString(title, kTitle, GetHubModule());
    int32_t filterIndex = 0;
    ZTString chosen;
    if (!RunOpenFileDialog(chosen, filterIndex, ZTString(), filter, ZTString(), 0, title) || chosen.GetLength() == 0) {
        path = ZTString();
        return false;
    }
    path = chosen;
    return true;
}

} // namespace Zantor::Rhodane
