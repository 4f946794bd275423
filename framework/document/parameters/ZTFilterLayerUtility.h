#pragma once
// Adjustment layers as layer parameters: the adjustment record (700) stored as the blob "FilterLayerInfo",
// and "FilterLayerV132", which marks a gradient map for older readers and is never read back.
#include <cstdint>
#include <memory>

#include "framework/document/parameters/ZTProjectParameterFactory.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTBlockRender;
class ZTCanvas;
class ZTFilterLayerInfo;
class ZTMipmap;
class ZTVOffscreen;
class ZTVOffscreenAccessor;
struct SAdjustmentBrightnessAndContrast;
struct SAdjustmentColorBalance;
struct SAdjustmentGradientMap;
struct SAdjustmentHSV;
struct SAdjustmentPosterize;
struct SAdjustmentThreshold;
struct SToneCurves;
struct SToneLevels;

class ZTFilterLayerUtility : public ZTProjectParameterFactory {
public:
    explicit ZTFilterLayerUtility(int32_t setting);

    // The copy gets a clone of the record, prepared.
    void CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) override;
    // A record whose kind cannot be stored writes nothing at all.
    void WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row, int32_t keep,
                              bool writeAll) override;
    void ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                             std::shared_ptr<void> extra) override;
    void DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) override;
    // The adjustment table and its gradation table for plug-ins.
    void RegisterLayerOperations(SLayerOperationTable* table) override;

    int32_t GetSetting() const { return m_setting; }

private:
    int32_t m_setting;
};

void RegisterFilterLayerUtility(int32_t setting);

std::shared_ptr<ZTFilterLayerInfo> GetFilterLayerInfo(const std::shared_ptr<ZTLayer>& layer);
// 0 for a layer without a record.
int32_t GetFilterLayerKind(const std::shared_ptr<ZTLayer>& layer);

// An adjustment layer of the kind with its default settings over an image of width x height in the
// layout; empty when no record could be made.
std::shared_ptr<ZTLayer> BuildFilterLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t width, int32_t height,
                                          int32_t layout, int32_t layoutArgument,
                                          const std::shared_ptr<ZTFilterLayerInfo>& record);
// At the canvas's pixel size, its thumbnails too.
std::shared_ptr<ZTLayer> NewFilterLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t layout, int32_t layoutArgument,
                                        int32_t kind);
// The codes under which the render operations are stored: SpecialRender, and the two thumbnail operations.
constexpr int32_t kFilterSpecialRenderCode = 13;
constexpr int32_t kFilterThumbnailCode = 20;

// The composite below the layer, read from the renderer's target, adjusted into the layer's level.
void FilterSpecialRender(std::shared_ptr<ZTLayer> layer, SRect rect, int32_t opacity, ZTVOffscreenAccessor& accessor,
                         ZTBlockRender& render, double scale, int32_t composite, uint32_t inClip, uint32_t masked,
                         std::shared_ptr<ZTMipmap> mipmap);
// Flat grey 96, opaque; 1.
uint32_t FilterDrawRenderThumbnail(std::shared_ptr<ZTLayer> layer, std::shared_ptr<ZTVOffscreen> offscreen, SRect rect,
                                   uint32_t a, int32_t b, int32_t c);
// Each block of the destination over rect reset to its initial colour, adjusted from the source accessor's
// open rectangle and marked up to date; nothing when that rectangle sticks out of rect. 1 when it ran.
int32_t ApplyAdjustmentToBlocks(const std::shared_ptr<ZTFilterLayerInfo>& record, ZTVOffscreen* destination,
                                const SRect& rect, ZTVOffscreenAccessor& source);

// Stores the settings and rebuilds the record's tables when the layer is an adjustment layer of the
// settings' kind; 1 then, else 0 with the layer unchanged. For the settings of kinds 1 to 5 and 7 to 9.
template <class T>
int32_t SetLayerAdjustmentSettings(const std::shared_ptr<ZTLayer>& layer, const T& settings);

} // namespace Zantor
