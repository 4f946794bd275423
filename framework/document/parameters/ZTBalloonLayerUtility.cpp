/*
 * Draws balloon layers and creates, recognises and installs them on top of the vector layer
 * family. A layer carries two managers side by side: a vector manager holding the shapes and a
 * text manager whose entries refer to balloons by index. The draw routine finds the stale part of
 * the requested area, clears it, draws the shapes and then the texts over them, and finally marks
 * the area clean. The text positions are worked out from the current balloon bounds at each draw,
 * so texts follow their balloons without being updated.
 */
#include "framework/document/parameters/ZTBalloonLayerUtility.h"

#include <vector>

#include "framework/document/brush/ZTBrushDraw.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/parameters/ZTTemporaryVector.h"
#include "framework/document/parameters/ZTTextLayerUtility.h"
#include "framework/document/parameters/ZTVectorLayerDraw.h"
#include "framework/document/render/ZTGradationFillInfo.h"
#include "framework/document/render/ZTLayerTransform.h"
#include "framework/document/text/ZTTextLayerManager.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorObject.h"
#include "framework/foundation/ZTCriticalSection.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

// A layer's routine is set under this code both on creation and in InstallDrawRoutine, so the two
// places have to stay in step.
constexpr int32_t kBalloonCode = 11;
constexpr int32_t kBalloonKind = 1;

// The centre of the index-th balloon, parts joined to a preceding balloon not counted; (0, 0) for none.
SPoint BalloonCenterIn(const ZTVectorManager& manager, int32_t index) {
    if (index < 0) return SPoint{0, 0};
    int32_t n = 0;
    for (ZTVectorObject* o = manager.FirstBalloon(); o; o = o->GetNextLink()) {
        // A joined part is passed over before the counter moves, so it never takes an index. With
        // the list A, A2 (joined to A), B, index 0 gives A and index 1 gives B; the bounds used
        // are those of the first part.
        if (o->IsLinkedToPrevious()) continue;
        if (n++ == index) return o->GetBounds().Center();
    }
    return SPoint{0, 0};
}

// Each text at its balloon's centre plus its own offset: its image, or through the placement its placed
// layout over its own box fill.
void DrawBalloonTexts(const ZTVectorManager& shapes, ZTTextLayerManager& texts, const std::shared_ptr<ZTVOffscreen>& target,
                      const SRect& stale, SPoint origin, const std::shared_ptr<ZTResizableImageInfo>& placement, const double matrix[6]) {
    for (int32_t i = 0; i < texts.GetTextObjectCount(); ++i) {
        const SPoint centre = BalloonCenterIn(shapes, texts.GetFrameLink(i));
        const SPoint offset = texts.GetFrameOrigin(i);
        // The stored origin is relative to the balloon. A centre of (100, 80) with an offset of
        // (-20, 5) gives (80, 85) in layer coordinates. A text whose link matches no balloon gets
        // the centre (0, 0), so its offset then acts as an absolute position.
        const SPoint p{centre.x + offset.x, centre.y + offset.y};
        if (!placement) {
            // This path subtracts the image's origin here, while the placed path below hands over
            // the unshifted point and passes the origin separately.
            texts.DrawTextObject(target, stale, p.x - origin.x, p.y - origin.y, i);
            continue;
        }
        auto object = texts.GetTextObject(i);
        const SPlacedTextLayout placed = MakePlacedTextLayout(object, placement);
        const STextBoxFill fill{object->GetLayoutSize(), object->GetBackgroundColor(), object->GetBackgroundOpacity()};
        // The fill is built for each text, but is handed over only when the text has its
        // background switched on.
        DrawPlacedText(target, stale, placed, p, matrix, origin, object->GetBackground() ? &fill : nullptr);
    }
}

} // namespace

ZTBalloonLayerUtility::ZTBalloonLayerUtility(int32_t flag) : ZTVectorLayerUtility(flag) {}

ZTBalloonLayerUtility::~ZTBalloonLayerUtility() = default;

int32_t ZTBalloonLayerUtility::InstallDrawRoutine(std::shared_ptr<ZTLayer> layer, int32_t code) {
    // Other codes are passed on before the null check, so a missing layer is handled here only for
    // the balloon code. The result is 0 with or without a layer and does not tell the two apart.
    if (code != kBalloonCode) return ZTVectorLayerUtility::InstallDrawRoutine(layer, code);
    if (!layer) return 0;
    SetLayerDrawToRenderOffscreen(layer, &BalloonDrawToRenderOffscreen, kBalloonCode);
    layer->SetThumbnailFixMode(0, false);
    return 0;
}

void RegisterBalloonLayerUtility(int32_t flag) {
    ZTProjectParameterManager::RegisterFactory(std::make_shared<ZTBalloonLayerUtility>(flag));
}

void BalloonDrawToRenderOffscreen(std::shared_ptr<ZTLayer> layer, SRect rect, std::shared_ptr<ZTProgress>) {
    const auto shapes = GetLayerVectorManager(layer);
    if (!shapes) return;
    const auto drawer = AcquireBrushDraw();
    const auto target = drawer ? layer->GetRenderOffscreen() : nullptr;
    // Leaving here or above does not mark the rectangle clean, so the area stays stale and can be
    // drawn by a later call.
    if (!target) return;
    const auto texts = GetTextLayerManager(layer);
    SPoint origin = layer->GetRenderOffscreenOffset();
    SRect stale{0, 0, 0, 0};
    // Only the part of the rectangle that needs drawing is cleared and redrawn; when there is
    // none, the existing pixels are kept and no drawing is done.
    target->GetUpdateBounds(stale, &rect);
    if (stale.IsEmpty()) return;
    uint32_t suppress = 0;
    layer->GetParameterUInt(LayerParam::kBalloonValue, suppress);
    // Clearing has to come before the shapes, since they are drawn over whatever the stale area
    // holds.
    ZTVOffscreen::ClearRect(target.get(), stale);

    const auto placement = ZTGradationFillInfo::GetPlacementTransform(layer);
    // Starts as the identity in two rows of three and is replaced only when there is a placement;
    // without one the text drawing does not use it.
    double matrix[6] = {1, 0, 0, 0, 1, 0};
    if (placement) {
        int32_t dx = 0, dy = 0;
        GetPlacementOffsets(layer, dx, dy, origin);
        SLayerVectorTransform transformer(*placement);
        const double scale = 1.0;
        shapes->DrawTransformedObjects(*drawer, target, transformer, scale, dx, dy, stale, origin.x, origin.y);
        GetPlacedTextMatrix(*placement, dx, dy, matrix);
    } else {
        shapes->DrawObjects(*drawer, target, stale, origin.x, origin.y);
    }

    // The shapes are drawn before the lock is taken.
    const auto lock = GetTextLock();
    // A non-zero suppress value leaves out the texts only; the shapes are already drawn and the
    // area is still marked clean below.
    if (texts && suppress == 0 && lock) {
        ZTAutoCriticalSection hold(*lock);
        DrawBalloonTexts(*shapes, *texts, target, stale, origin, placement, matrix);
    }
    // The whole requested rectangle is marked, not just the stale part, because the rest of it was
    // already up to date.
    target->MarkRectClean(rect.left, rect.top, rect.right, rect.bottom);
}

SPoint GetBalloonCenter(const std::shared_ptr<ZTLayer>& layer, int32_t index) {
    const auto shapes = GetLayerVectorManager(layer);
    return shapes ? BalloonCenterIn(*shapes, index) : SPoint{0, 0};
}

std::shared_ptr<ZTLayer> CreateBalloonLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t width, int32_t height,
                                            const SLayerColorType& colorType, int32_t channelBytes,
                                            int32_t thumbnailWidth, int32_t thumbnailHeight,
                                            const std::weak_ptr<ZTBrushStyleManager>& brushStyles) {
    if (!canvas) return nullptr;
    auto layer = ZTLayer::CreateWithColorType(canvas, width, height, colorType, VectorImageChannelBytes(channelBytes),
                                              thumbnailWidth, thumbnailHeight);
    if (!layer) return nullptr;
    // As a vector layer: made with the reduced levels the reduced views take.
    layer->UpdateMipmapsToQuarter(SRect{0, 0, width, height}, false);
    layer->SetUpdateState(2);
    SetLayerVectorManager(layer, std::make_shared<ZTVectorManager>(layer, brushStyles, kBalloonKind));
    // The text manager takes its colour settings from the same colour type as the layer's image.
    layer->SetParameter(LayerParam::kTextLayerManager,
                        std::make_shared<ZTTextLayerManager>(1, colorType.index, int32_t(colorType.black),
                                                             int32_t(colorType.white)));
    SetLayerDrawToRenderOffscreen(layer, &BalloonDrawToRenderOffscreen, kBalloonCode);
    layer->SetThumbnailFixMode(0, false);
    return layer;
}

bool IsBalloonLayer(const std::shared_ptr<ZTLayer>& layer, bool requireObjects) {
    auto manager = GetLayerVectorManager(layer);
    return manager && manager->GetKind() == kBalloonKind && (!requireObjects || manager->HasObjects());
}

void SuppressBalloonTextDrawing(const std::shared_ptr<ZTLayer>& layer) {
    if (!IsBalloonLayer(layer, false)) return;
    std::shared_ptr<ZTTextLayerManager> texts;
    if (!layer->GetParameter(LayerParam::kTextLayerManager, texts) || !texts || !texts->HasText()) return;
    // The parameter must be set before the forced update, because the draw routine reads it while
    // redrawing; in the other order the texts would be painted once more.
    layer->SetParameterUInt(LayerParam::kBalloonValue, 1);
    SRect out{0, 0, 0, 0};
    layer->UpdateMipmapRectForced(out, layer->GetRenderOffscreenRect(), layer->GetRenderOffscreen());
}

} // namespace Zantor
