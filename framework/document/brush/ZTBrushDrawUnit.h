#pragma once
// One set of brush kernels with a one-slot work queue, a lock and a condition. The stroke drawer owns two:
// the first plots and composites every stroke on the drawer's thread; for fills both run on worker
// threads of their own and each composites one half of the final rectangle. The unit owns no images.
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>

#include "framework/document/brush/SBrushDab.h"
#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTBrushBlur;
class ZTBrushColorAverage;
class ZTBrushComposite;
class ZTBrushHardnessEffect;
class ZTBrushOffscreenSet;
class ZTBrushPlot;
class ZTBrushWaterEdge;
class ZTDrawBrushTexture;

// The settings the drawer fills once per object and hands to both units.
struct SBrushStrokeSettings {
    ZTRGBColor firstColor;
    ZTRGBColor secondColor;
    double hardness = 1.0;
    int32_t maximumMode = 0;
    // 0 plain, 1 colour pick-up mixing, 2 blur mixing.
    int32_t colorMode = 0;
    int32_t mixingBlurRadius = 0;
    int32_t compositeMode = 0;
    // The destination's alpha is kept.
    int32_t lock = 0;
    double opacity = 1.0;
    int32_t waterEdgeOn = 0;
    int32_t waterEdgeOption = 0;
    double waterEdgeRadius = 0.0;
    double waterEdgeAlphaPower = 0.0;
    double waterEdgeValuePower = 0.0;
    double waterEdgeBlur = 0.0;
    int32_t multiImageTip = 0;
    int32_t texturePerDab = 0;
    int32_t textureAtComposite = 0;
    double textureDensity = 0.0;
    int32_t textureOriginX = 0;
    int32_t textureOriginY = 0;
    SBrushTextureSetting texture;
    int32_t colorOffsetMode = 0;
    int32_t colorOffsetX = 0;
    int32_t colorOffsetY = 0;
    int32_t twoLevel = 0;
};

class ZTBrushDrawUnit {
public:
    ZTBrushDrawUnit();
    virtual ~ZTBrushDrawUnit();
    ZTBrushDrawUnit(const ZTBrushDrawUnit&) = delete;
    ZTBrushDrawUnit& operator=(const ZTBrushDrawUnit&) = delete;

    void CreateKernels();
    void Configure(const SBrushStrokeSettings& settings, int32_t main);
    // 0 when the blur cannot work on the stroke's work image.
    int32_t BindStroke(const ZTBrushOffscreenSet& set, int32_t destinationHasContent);
    // rect may be null (the unit rectangle); wake 0: the caller processes the dab itself right after.
    void QueueDab(const SBrushDab& dab, const ZTBrushColorMix& colors, double x, double y, const SRect* rect,
                  const ZTRGBColor& color, const ZTChannel& alpha, int32_t sampleOnly, int32_t wake);
    void ProcessDab();
    void QueueRect(const SRect& rect, int32_t wake);
    void CompositeRect();
    SRect TakeDirtyRect(int32_t growForWaterEdge);
    int32_t ApplyWaterEdge(const SRect& rect);
    // Until neither a dab nor a rectangle is pending. A failure of the worker is thrown here.
    void WaitIdle();
    void RequestStop();
    void EndStroke();
    std::shared_ptr<ZTBrushColorAverage> GetColorAverage();

    // For the tests of the work slot.
    bool IsDabPending();
    bool IsRectPending();
    SRect GetPendingRect();
    void SetUnitRect(const SRect& rect);

    friend void RunDrawUnit(std::shared_ptr<ZTBrushDrawUnit> unit);

private:
    void SetMixingParams();
    bool IdleLocked() const { return !m_dabPending && !m_rectPending; }
    // Rethrows (once) what the worker caught.
    void RethrowWorkerFailureLocked();

    std::shared_ptr<ZTBrushPlot> m_plot;
    std::shared_ptr<ZTBrushComposite> m_composite;
    std::shared_ptr<ZTBrushHardnessEffect> m_hardness;
    std::shared_ptr<ZTBrushColorAverage> m_average;
    std::shared_ptr<ZTDrawBrushTexture> m_texture;
    std::shared_ptr<ZTBrushBlur> m_blur;
    std::shared_ptr<ZTBrushWaterEdge> m_waterEdge;
    // Always empty here: the composite then takes no extra lock.
    std::shared_ptr<std::recursive_mutex> m_compositeLock;
    std::recursive_mutex m_lock;
    std::condition_variable_any m_condition;
    int32_t m_dabPending = 0;
    int32_t m_rectPending = 0;
    int32_t m_stop = 0;
    SBrushDab m_dab;
    ZTBrushColorMix m_colors;
    ZTBrushLastDab m_ribbon;
    SRect m_unitRect{0, 0, 0, 0};
    SRect m_pendingRect{0, 0, 0, 0};
    double m_x = 0.0;
    double m_y = 0.0;
    ZTRGBColor m_color;
    ZTChannel m_alpha;
    int32_t m_sampleOnly = 1;
    int32_t m_mixing = 0;
    int32_t m_mixingRadius = 0;
    std::exception_ptr m_workerFailure;
};

// The body of a unit's worker thread; returns at once when the unit's stop flag is already set.
void RunDrawUnit(std::shared_ptr<ZTBrushDrawUnit> unit);

} // namespace Zantor
