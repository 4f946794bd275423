#pragma once
// The identifiers of layer and canvas parameters that the canvas model itself reads, and the value types
// stored under them.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTLayer;
class ZTProgress;

// A layer's colour type: index (0 colour, 1 grey, 2 monochrome) and the two checked flags.
struct SLayerColorType {
    int32_t index = 0;
    uint32_t black = 1;
    uint32_t white = 1;
    friend bool operator==(const SLayerColorType&, const SLayerColorType&) = default;
};

// The effective preview record: eight words of the render colour type and the mask part.
struct SPreviewColorRecord {
    int32_t index = 0;
    uint32_t black = 1;
    uint32_t white = 1;
    uint32_t colorToAlpha = 1;
    uint32_t imageThreshold = 0x80000000u;
    uint32_t alphaThreshold = 0x80000000u;
    uint32_t applyOpacity = 1;
    uint32_t mask = 0;
    uint32_t maskBinarize = 0;
    uint32_t maskThreshold = 0x80000000u;
    friend bool operator==(const SPreviewColorRecord&, const SPreviewColorRecord&) = default;
};

// Hooks installed by layer kinds, each a plain function under its parameter id.
using LayerSetUpdateRectHook = SRect (*)(std::shared_ptr<ZTLayer>, SRect);
using LayerThumbnailInfoHook = void (*)(std::shared_ptr<ZTLayer>);
using LayerFixOffsetHook = uint32_t (*)(std::shared_ptr<ZTLayer>, int32_t, int32_t, uint32_t&, std::shared_ptr<ZTProgress>);
using LayerOffscreenFixHook = void (*)(std::shared_ptr<ZTLayer>, int32_t, int32_t, uint32_t);
// The bounds of a mask that its offscreen does not hold; false when there are none.
using LayerMaskBoundsHook = bool (*)(std::shared_ptr<ZTLayer>, SRect&);

namespace LayerParam {
constexpr uint32_t kDrawColorMain = 10;
constexpr uint32_t kDrawColorSub = 11;
constexpr uint32_t kDrawColorEnable = 12;
constexpr uint32_t kClipGroup = 45;
constexpr uint32_t kOutputAttribute = 46;
constexpr uint32_t kFixOffsetAndExpand = 62;
constexpr uint32_t kEffectSetUpdateRect = 84;
constexpr uint32_t kEffectOffscreenFix = 86;
constexpr uint32_t kSetRenderThumbnailInfo = 90;
constexpr uint32_t kSetMaskThumbnailInfo = 92;
constexpr uint32_t kResizableImage = 100;
constexpr uint32_t kLayerEffect = 300;
constexpr uint32_t kMonochromeFill = 900;
constexpr uint32_t kMaskBounds = 1100;
constexpr uint32_t kSelectArea = 1200;
constexpr uint32_t kPreviewColorType = 1500;
constexpr uint32_t kLayerColorType = 1501;
constexpr uint32_t kPreviewColorOutput = 1502;
constexpr uint32_t kEffectRangeType = 1505;
constexpr uint32_t kShowImageArea = 1600;
constexpr uint32_t kLinkTarget = 1801;
constexpr uint32_t kFolderCompositeGroup = 2000;
constexpr uint32_t kLinkOption = 2010;
constexpr uint32_t kClipExcluded2300 = 2300;
constexpr uint32_t kClipExcluded2520 = 2520;
constexpr uint32_t kSeparateCache = 2800;
} // namespace LayerParam

namespace CanvasParam {
constexpr uint32_t kShowToneArea = 250;
constexpr uint32_t kShowToneAreaWithImage = 251;
constexpr uint32_t kRefreshFolders = 710;
constexpr uint32_t kRefreshCurrentFolder = 750;
} // namespace CanvasParam

} // namespace Zantor
