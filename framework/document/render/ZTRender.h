#pragma once
// The canvas renderer: shows one canvas at a zoom, rotation and mirroring and draws any rectangle of
// that view into a graphic context. The view is a tiled image whose blocks are valid or pending; drawing
// renders only the pending blocks it touches, in two stages that each run their blocks in parallel: the
// level image behind them is composited by the layer renderer, then resampled into the view over the
// transparency checkerboard. A view block is marked valid only once drawn; a stage whose jobs failed
// makes the drawing report failure.
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/document/render/ZTDrawWorkerLimit.h"
#include "framework/raster/TransformBltOptions.h"

namespace Zantor {

class ZTBlockRender;
class ZTCanvas;
class ZTColorManagement;
class ZTColorTranslation;
class ZTGraphicContext;
class ZTLayer;
class ZTLayerManager;
class ZTLayerRender;
class ZTMipmap;
class ZTPrecompositeListener;
class ZTRenderVOffscreen;
class ZTVOffscreenAccessor;

// ---- the renderer's helpers ----
// The process-wide switch of the second resampling path; 0 until the start-up sets it.
void SetRenderSwitch(int32_t value);
int32_t GetRenderSwitch();
// The bounds of the rectangle's four corners through the matrix.
SRectD TransformRectBounds(const double matrix[6], const SRectD& rect);
// enclosing: the size of the smallest integer rectangle holding it; else each side rounded half away
// from zero.
std::pair<int32_t, int32_t> RectSizeRounded(const SRectD& rect, int32_t enclosing);
// a and d within 1e-8 of 1, b and c of 0.
int32_t IsTranslationOnly(const double matrix[6]);
// A quarter turn or mirror at unit scale.
int32_t IsUnitRightAngle(const double matrix[6]);

// Three colour quads (blue, green, red, 0), the checker shift, checker on and background on.
using SRenderBackground = TransformBltOptions;

struct SRenderColorSet {
    int32_t checkerShift = 4;
    ZTRGBColor checker1{uint8_t(255), uint8_t(255), uint8_t(255)};
    ZTRGBColor checker2{uint8_t(204), uint8_t(204), uint8_t(204)};
    ZTRGBColor pasteboard{uint8_t(200), uint8_t(200), uint8_t(200)};
};

struct SRenderTarget {
    ZTGraphicContext* context = nullptr;
    SRect area{0, 0, 0, 0};
};

// The view rectangle one to one over the background: source at the rectangle, destination at rectangle
// + offset. A source of two bytes a channel is read as its high bytes. 0 for layouts it cannot copy.
int32_t CopyBlockWithBackground(ZTVOffscreenAccessor& destination, const SRect& rect, const SPoint& offset,
                                ZTVOffscreenAccessor& source, const SRenderBackground* background);

class ZTRender {
public:
    ZTRender();
    virtual ~ZTRender();
    ZTRender(const ZTRender&) = delete;
    ZTRender& operator=(const ZTRender&) = delete;

    static SRenderBackground MakeColorQuads(const SRenderColorSet& colors, int32_t checkerOn, int32_t backgroundOn);
    static int32_t ChooseResampling(int32_t kind, double scale);

    void SetViewPixelFormat(int32_t channelOrder, int32_t channelBytes);
    void SetShowBackground(int32_t on) { m_showBackground = on; }
    void SetResampleOption(int32_t on) { m_resampleOption = on; }
    void SetAlternateResampler(int32_t on) { m_alternateResampler = on; }
    void SetWorkerCount(int32_t count) { m_workerCount = count; }
    void SetInterpolation(int32_t value) { m_interpolation = value; }
    void SetDrawOption(int32_t value) { m_drawOption = value; }
    void SetMaxLevel(int32_t level) { m_maxLevel = level; }
    void SetRoundViewSize(int32_t on) { m_roundViewSize = on; }
    void SetOwnComposite(int32_t on) { m_ownComposite = on; }
    void SetBlitMode(int32_t mode) { m_blitMode = mode; }
    void SetColorTranslationEnabled(int32_t on) { m_translationEnabled = on; }
    void SetLayerRenderFlags(int32_t first, int32_t second) { m_firstFlag = first, m_secondFlag = second; }

    void SetCanvas(const std::shared_ptr<ZTCanvas>& canvas);
    // Brings the images of the attached canvas's 3D and linked layers up to date over the whole canvas
    // before anything is drawn (what each drawing would otherwise do for its own rectangles).
    void PrepareCanvas();
    int32_t ChooseLevel(double zoomPercent) const;
    void SetViewTransform(double zoomPercent, double angleDegrees, int32_t mirrorHorizontal, int32_t mirrorVertical);
    void SetScroll(int32_t x, int32_t y) { m_scroll = SPoint{x, y}; }
    SPoint GetScroll() const { return m_scroll; }

    std::pair<int32_t, int32_t> GetViewSize() const;
    SPoint GetTargetOffset(const SRenderTarget& target, const SRect& viewArea, int32_t scrollX, int32_t scrollY) const;
    SPointD ViewPointToTarget(const SRenderTarget& target, double x, double y) const;
    SPointD TargetPointToView(const SRenderTarget& target, double x, double y) const;
    SRectD ViewRectToTargetD(const SRenderTarget& target, const SRectD& rect) const;
    SRectD TargetRectToViewD(const SRenderTarget& target, const SRectD& rect) const;
    SRect ViewRectToTarget(const SRenderTarget& target, const SRect& rect) const;
    SRect TargetRectToView(const SRenderTarget& target, const SRect& rect) const;
    SRect TargetRectToViewBounded(const SRenderTarget& target, const SRect& rect) const;
    SPointD CanvasPointToView(double x, double y) const;
    SRectD CanvasRectToViewBounds(const SRectD& rect) const;
    SRect ViewRectToLevelRect(const SRect& rect) const;
    void GetCanvasToViewMatrix(double zoomPercent, double angleDegrees, int32_t mirrorHorizontal,
                               int32_t mirrorVertical, double out[6]) const;

    void PrepareView(const SRenderTarget& target, const SRect& targetRect, int32_t keepPlacement, int32_t replace);
    // False when a stage failed (the view then still shows what it held) or nothing could be drawn.
    bool Draw(const SRenderTarget& target, const SRect& area);
    bool RenderViewRect(const SRect& viewRect, int32_t interpolation, int32_t drawOption);

    int32_t GetLevel() const { return m_level; }
    const double* GetLevelToViewMatrix() const { return m_levelToView; }
    const double* GetViewToLevelMatrix() const { return m_viewToLevel; }
    double GetResidualScale() const { return m_residualScale; }
    const std::shared_ptr<ZTRenderVOffscreen>& GetViewOffscreen() const { return m_view; }
    const std::shared_ptr<ZTMipmap>& GetOwnMipmap() const { return m_ownMipmap; }
    const std::shared_ptr<ZTLayerRender>& GetLayerRender() const { return m_layerRender; }

private:
    static std::shared_ptr<ZTLayerRender> MakeLayerRender();
    // Level, matrices and residual scale for a view; false without a composite mipmap.
    bool ComputeLevelTransform(double zoomPercent, double angleDegrees, int32_t mirrorHorizontal,
                               int32_t mirrorVertical, int32_t& level, double matrix[6], double& residual) const;
    // False when a job failed.
    bool CompositeLevelRect(const SRect& levelRect);
    static bool CompositeLevelBlock(const std::shared_ptr<ZTLayerRender>& renderer,
                                    const std::shared_ptr<ZTLayerManager>& manager, const std::vector<SRect>& rects,
                                    int32_t index, double scalePercent,
                                    const std::shared_ptr<ZTColorTranslation>& translation,
                                    const std::shared_ptr<ZTMipmap>& own, int32_t flags);
    // 1 when the block is drawn (or needed nothing), 0 when it stays pending.
    uint32_t RenderViewBlock(const std::vector<SRect>& rects, int32_t index, int32_t interpolation);
    void DrawBackgroundOutside(const SRenderTarget& target, const SRect& area);
    std::shared_ptr<ZTColorTranslation> TranslationForJobs();

    std::shared_ptr<ZTLayerRender> m_layerRender;
    std::weak_ptr<ZTLayerManager> m_layerManager;
    std::shared_ptr<ZTMipmap> m_compositeMipmap;
    std::shared_ptr<ZTMipmap> m_ownMipmap;
    std::weak_ptr<ZTPrecompositeListener> m_listener;
    std::weak_ptr<ZTColorManagement> m_colorManagement;
    std::shared_ptr<ZTColorTranslation> m_translation;
    std::shared_ptr<ZTRenderVOffscreen> m_view;

    int32_t m_level = 0;
    double m_levelToView[6] = {1, 0, 0, 0, 1, 0};
    double m_viewToLevel[6] = {1, 0, 0, 0, 1, 0};
    double m_residualScale = 1.0;
    SPoint m_scroll{0, 0};

    int32_t m_channelOrder = 33;
    int32_t m_channelBytes = 1;
    int32_t m_showBackground = 1;
    int32_t m_resampleOption = 0;
    int32_t m_alternateResampler = 1;
    int32_t m_workerCount;
    int32_t m_interpolation = 0;
    int32_t m_drawOption = 0;
    int32_t m_maxLevel = -1;
    int32_t m_roundViewSize = 0;
    int32_t m_ownComposite = 1;
    int32_t m_blitMode = 1;
    int32_t m_translationEnabled = 0;
    int32_t m_firstFlag = 0;
    int32_t m_secondFlag = 0;
    SRenderColorSet m_colors;

    int32_t m_translationMode = 2;
    int32_t m_profileChanged = 1;
    int32_t m_adjustmentsChanged = 1;
    std::atomic<int32_t> m_spin{0};
    ZTChannel m_viewOpacity{uint8_t(255)};
};

} // namespace Zantor
