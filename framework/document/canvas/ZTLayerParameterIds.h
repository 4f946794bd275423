#pragma once
// The identifiers of layer and canvas parameters, one list for all kinds, and the value types the common
// parameters store under them. An id means the same on every layer (or canvas).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTUuid.h"

namespace Zantor {

class ZTBlockRender;
class ZTLayer;
class ZTLayerObject;
class ZTMipmap;
class ZTProgress;
class ZTRGBColor;
class ZTVOffscreen;
class ZTVOffscreenAccessor;

// A layer's colour type: index (0 colour, 1 grey, 2 monochrome) and the two checked flags.
struct SLayerColorType {
    int32_t index = 0;
    uint32_t black = 1;
    uint32_t white = 1;
    friend bool operator==(const SLayerColorType&, const SLayerColorType&) = default;
};

// How a layer is previewed in colour: index 0 none, 1 grey, 2 monochrome; the thresholds are full-scale
// channel values. The mask word is never stored.
struct SPreviewRenderColorType {
    int32_t index = 0;
    uint32_t black = 1;
    uint32_t white = 1;
    uint32_t colorToAlpha = 1;
    uint32_t imageThreshold = 0x80000000u;
    uint32_t alphaThreshold = 0x80000000u;
    uint32_t applyOpacity = 1;
    uint32_t mask = 0;
    friend bool operator==(const SPreviewRenderColorType&, const SPreviewRenderColorType&) = default;
};

// Binarisation of the layer mask in the preview.
struct SPreviewMaskColorType {
    uint32_t binarize = 0;
    uint32_t threshold = 0x80000000u;
    friend bool operator==(const SPreviewMaskColorType&, const SPreviewMaskColorType&) = default;
};

// The record thumbnails and mipmaps draw with: the render colour type and the mask part in a row.
struct SPreviewColorRecord {
    SPreviewRenderColorType render;
    SPreviewMaskColorType mask;
    friend bool operator==(const SPreviewColorRecord&, const SPreviewColorRecord&) = default;
};

// The record of the block operations from its defaults and the mask part's two words, or the first eight.
inline void InitBlockOperationFromPair(SPreviewColorRecord& record, const uint32_t words[2]) {
    record = SPreviewColorRecord{};
    record.mask = SPreviewMaskColorType{words[0], words[1]};
}
inline void InitBlockOperationFromHead(SPreviewColorRecord& record, const uint32_t words[8]) {
    record = SPreviewColorRecord{};
    record.render = SPreviewRenderColorType{int32_t(words[0]), words[1], words[2], words[3],
                                            words[4], words[5], words[6], words[7]};
}

// One entry of a layer's upper-mipmap drawing: flag 1 in use; index, the level offset.
struct tagDrawUpperMipmapInfo {
    int32_t flag = 0;
    int32_t index = 0;
    friend bool operator==(const tagDrawUpperMipmapInfo&, const tagDrawUpperMipmapInfo&) = default;
};
// Keys 0 monochrome, 1 line, 2 edge, 3 tone.
using ZTDrawUpperMipmapMap = std::map<int32_t, tagDrawUpperMipmapInfo>;

// Caches of the edge, line and tone effects that replace the effect record's own for one render.
struct SEffectRenderMipmapSet {
    std::shared_ptr<ZTMipmap> edge;
    std::shared_ptr<ZTMipmap> line;
    std::shared_ptr<ZTMipmap> tone;
};

using ZTUuidSet = std::set<ZTUuid>;
using ZTLayerObjectList = std::vector<std::shared_ptr<ZTLayerObject>>;

// Render hooks installed by layer kinds, each a plain function under an even id with its kind code under the
// next odd one. Every signature is its own stored type.
using LayerDrawToOffscreenHook = void (*)(std::shared_ptr<ZTLayer>, SRect, std::shared_ptr<ZTProgress>);
using LayerSpecialRenderHook = void (*)(std::shared_ptr<ZTLayer>, SRect, int32_t, ZTVOffscreenAccessor&, ZTBlockRender&,
                                        double, int32_t, uint32_t, uint32_t, std::shared_ptr<ZTMipmap>);
using LayerDrawToMipmapHook = void (*)(std::shared_ptr<ZTLayer>, SRect, int32_t);
using LayerMoveOffsetHook = uint32_t (*)(std::shared_ptr<ZTLayer>, int32_t, int32_t, uint32_t, uint32_t&);
using LayerFixOffsetHook = uint32_t (*)(std::shared_ptr<ZTLayer>, int32_t, int32_t, uint32_t&, std::shared_ptr<ZTProgress>);
using LayerBoundForMoveHook = uint32_t (*)(std::shared_ptr<ZTLayer>, int32_t, int32_t, const SPoint&, const SRect&,
                                           const SPoint&, SRect&);
using LayerEffectLayerRenderHook = uint32_t (*)(std::shared_ptr<ZTLayer>, std::shared_ptr<ZTMipmap>, uint32_t, int32_t,
                                                ZTVOffscreenAccessor&, ZTBlockRender&, ZTVOffscreen*, const SRect&,
                                                const SPoint&, ZTVOffscreen*, const SRect&, const SPoint&, uint32_t,
                                                int32_t, int32_t, uint32_t, uint32_t, uint32_t, const ZTRGBColor&,
                                                uint32_t, const ZTRGBColor&, uint32_t, const SEffectRenderMipmapSet&);
using LayerEffectRenderHook = void (*)(std::shared_ptr<ZTLayer>, std::shared_ptr<ZTMipmap>, SRect, int32_t, uint32_t,
                                       const SEffectRenderMipmapSet&);
using LayerEffectReferAreaHook = SRect (*)(std::shared_ptr<ZTLayer>, SRect, int32_t);
using LayerSetUpdateRectHook = SRect (*)(std::shared_ptr<ZTLayer>, SRect);
using LayerOffscreenFixHook = void (*)(std::shared_ptr<ZTLayer>, int32_t, int32_t, uint32_t);
using LayerThumbnailInfoHook = void (*)(std::shared_ptr<ZTLayer>);
using LayerDrawRenderThumbnailHook = uint32_t (*)(std::shared_ptr<ZTLayer>, std::shared_ptr<ZTVOffscreen>, SRect, uint32_t,
                                                  int32_t, int32_t);
// The bounds of a mask that its offscreen does not hold; false when there are none.
using LayerMaskBoundsHook = bool (*)(std::shared_ptr<ZTLayer>, SRect&);

namespace LayerParam {
enum Id : uint32_t {
    kDrawColorMain = 10,
    kDrawColorSub = 11,
    kDrawColorEnable = 12,
    kVectorData = 20,
    kDrawToRenderOffscreen = 30,
    kDrawToRenderOffscreenType = 31,
    kSpecialRender = 32,
    kSpecialRenderType = 33,
    kDrawToMaskOffscreen = 34,
    kDrawToMaskOffscreenType = 35,
    kReferLayer = 40,
    kClipGroup = 45,
    kOutputAttribute = 46,
    kDrawToRenderMipmap = 50,
    kDrawToRenderMipmapType = 51,
    kDrawToMaskMipmap = 52,
    kDrawToMaskMipmapType = 53,
    kMoveOffsetAndExpand = 60,
    kMoveOffsetAndExpandType = 61,
    kFixOffsetAndExpand = 62,
    kFixOffsetAndExpandType = 63,
    kRenderBoundForLayerMove = 64,
    kRenderBoundForLayerMoveType = 65,
    kMaskBoundForLayerMove = 66,
    kMaskBoundForLayerMoveType = 67,
    kEffectLayerRender = 70,
    kEffectLayerRenderType = 71,
    kEffectRender = 80,
    kEffectRenderType = 81,
    kEffectReferArea = 82,
    kEffectReferAreaType = 83,
    kEffectSetUpdateRect = 84,
    kEffectSetUpdateRectType = 85,
    kEffectOffscreenFix = 86,
    kEffectOffscreenFixType = 87,
    kEffectOffscreenMove = 88,
    kEffectOffscreenMoveType = 89,
    kSetRenderThumbnailInfo = 90,
    kSetRenderThumbnailInfoType = 91,
    kSetMaskThumbnailInfo = 92,
    kSetMaskThumbnailInfoType = 93,
    kDrawRenderThumbnail = 94,
    kDrawRenderThumbnailType = 95,
    kResizableImage = 100,
    kResizableImageMipmap = 110,
    kResizableImagePoint = 111,
    kResizableImageValue = 112,
    kTextLayerManager = 200,
    // The stored object arrays of a text layer that the open could not read whole, written back while unread.
    kTextArraysUnread = 201,
    kBalloonValue = 210,
    kLayerEffect = 300,
    kLayerEffectValue = 301,
    k3DManager = 400,
    kMaterialContentType = 500,
    kRulerVectorData = 600,
    kSpecialRuler = 601,
    kRulerValue = 610,
    kRulerFlag = 620,
    kCropFrame = 650,
    kFilterLayer = 700,
    kGradationFill = 800,
    kMonochromeFill = 900,
    kMaskMipmap = 1100,
    // The landed mask kind keeps its bounds hook under its id.
    kMaskBounds = 1100,
    kMaskColorType = 1110,
    kMaskPreviewColorType = 1111,
    kMaskValue = 1112,
    kSelectArea = 1200,
    kNoOrdinaryDrawing = 1300,
    kComicStoryInfoType = 1400,
    kComicStoryInfoForRightPage = 1401,
    kPreviewColorType = 1500,
    kLayerColorType = 1501,
    kUsePreviewColorType = 1502,
    kPreviewMaskColorType = 1503,
    kUsePreviewMaskColorType = 1504,
    kEffectRangeType = 1505,
    kDrawUpperMipmapInUse = 1510,
    kDrawUpperMipmapInfo = 1511,
    kEffectLevelFixed = 1520,
    kEffectMipmapInUse = 1521,
    kShowImageArea = 1600,
    kShowImageAreaColor = 1601,
    kLinkedItem = 1800,
    kLinkTarget = 1801,
    kLinkText = 1802,
    kLinkValue = 1803,
    kLinkValueOverride = 1804,
    kLinkDateTime = 1805,
    kLinkFileValue = 1806,
    kLinkRenderSettings = 1808,
    kLinkStatus = 1809,
    kBankItemUuid = 1900,
    kFolderCompositeGroup = 2000,
    kLinkOption = 2010,
    kLightTableRefers = 2020,
    kPlacementTransform = 2100,
    kLayerObjectList = 2200,
    kCurrentLayerObjectUUID = 2201,
    kEnableSelectLayerObject = 2202,
    // The stored object id where the layer's object chain found no row: written back while unread.
    kLayerObjectUnreadLink = 2203,
    kClipExcluded2300 = 2300,
    kClipExcluded2520 = 2520,
    kSeparateCache = 2800,
    kSeparateCacheMipmap = 2810,
};
} // namespace LayerParam
using ZTLayerParameterId = LayerParam::Id;

namespace CanvasParam {
enum Id : uint32_t {
    kBrushStyleManager = 10,
    kRulerOrigin = 20,
    kPlugInValue = 30,
    kCropFrame = 100,
    kCropFrameShow = 101,
    kShowGrid = 200,
    kGridDitch = 210,
    kGridDivide = 211,
    kGridOriginType = 220,
    kGridOriginX = 221,
    kGridOriginY = 222,
    kShowToneArea = 250,
    kShowToneAreaWithImage = 251,
    kComicStoryLayerCreated = 300,
    kComicNombreLayerCreated = 301,
    kComicStoryRightLayerCreated = 302,
    kComicNombreRightLayerCreated = 303,
    kComicStoryInfo = 310,
    kComicBindPosition = 311,
    kComicPageIndex = 312,
    kComicIsLeftPage = 313,
    kComicHasDoubleCover = 316,
    kComicHasComicCover = 317,
    k3DModelDataLoader = 400,
    kBankItemUuid = 500,
    kRefreshFolders = 710,
    kRefreshCurrentFolder = 750,
};
} // namespace CanvasParam
using ZTCanvasParameterId = CanvasParam::Id;

} // namespace Zantor
