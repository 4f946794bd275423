#include "framework/document/parameters/ZTBalloonLayerUtility.h"

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/text/ZTTextLayerManager.h"
#include "framework/document/vector/ZTVectorManager.h"

namespace Zantor {

namespace {

constexpr int32_t kBalloonCode = 11;
constexpr int32_t kBalloonKind = 1;

} // namespace

ZTBalloonLayerUtility::ZTBalloonLayerUtility(int32_t flag) : ZTVectorLayerUtility(flag) {}

ZTBalloonLayerUtility::~ZTBalloonLayerUtility() = default;

int32_t ZTBalloonLayerUtility::InstallDrawRoutine(std::shared_ptr<ZTLayer> layer, int32_t code) {
    if (code != kBalloonCode) return ZTVectorLayerUtility::InstallDrawRoutine(layer, code);
    if (!layer) return 0;
    SetLayerDrawToRenderOffscreen(layer, &BalloonDrawToRenderOffscreen, kBalloonCode);
    layer->SetThumbnailFixMode(0, false);
    return 0;
}

void RegisterBalloonLayerUtility(int32_t flag) {
    ZTProjectParameterManager::RegisterFactory(std::make_shared<ZTBalloonLayerUtility>(flag));
}

void BalloonDrawToRenderOffscreen(std::shared_ptr<ZTLayer>, SRect, std::shared_ptr<ZTProgress>) {}

std::shared_ptr<ZTLayer> CreateBalloonLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t width, int32_t height,
                                            const SLayerColorType& colorType, int32_t channelBytes,
                                            int32_t thumbnailWidth, int32_t thumbnailHeight,
                                            const std::weak_ptr<ZTBrushStyleManager>& brushStyles) {
    if (!canvas) return nullptr;
    auto layer = ZTLayer::CreateWithColorType(canvas, width, height, colorType, channelBytes, thumbnailWidth,
                                              thumbnailHeight);
    layer->SetUpdateState(2);
    SetLayerVectorManager(layer, std::make_shared<ZTVectorManager>(layer, brushStyles, kBalloonKind));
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
    layer->SetParameterUInt(LayerParam::kBalloonValue, 1);
    SRect out{0, 0, 0, 0};
    layer->UpdateMipmapRectForced(out, layer->GetRenderOffscreenRect(), layer->GetRenderOffscreen());
}

} // namespace Zantor
