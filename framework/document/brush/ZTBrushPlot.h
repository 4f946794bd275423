#pragma once
// Turns one dab of a stroke into pixels: a generated round or elliptic dab, a dab stamped from a tip
// image, or a ribbon that stretches the tip between two stroke points. It decides which pixels a dab
// covers and how much, then hands each covered row piece of one image block to a span kernel, which
// applies flow, hardness, texture and the selection and blends into the stroke mask (mask mode) or the
// 16-bit working copy of the layer (colour and mixing modes). One per draw unit, used by one thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTBitmap;
class ZTBitmap1Bit;
class ZTBrushBlur;
class ZTBrushColorAverage;
class ZTBrushComposite;
class ZTBrushHardnessEffect;
class ZTBrushPatternImage;
class ZTDrawBrushTexture;
class ZTVOffscreen;
class ZTVOffscreenAccessor;

// A tip stretched between two stroke points.
struct SBrushRibbonDab {
    SRect clip{0, 0, 0, 0};
    int32_t antiAlias = 0;
    std::shared_ptr<ZTBrushPatternImage> tip;
    double x1 = 0, y1 = 0, halfWidth1 = 0, angle1 = 0;
    double x2 = 0, y2 = 0, halfWidth2 = 0, angle2 = 0;
    // The along-ribbon tip coordinate at the first and the second end.
    double alongStart = 0, alongEnd = 0;
    // 0 to 3: which way the tip runs along the ribbon.
    int32_t orientation = 0;
    int32_t mirror = 0;
    double opacity = 0, flow = 0, textureDensity = 0;
};

class ZTBrushPlot {
public:
    // Drawing modes.
    static constexpr int32_t kMask = 0;
    static constexpr int32_t kColor = 1;
    static constexpr int32_t kMixing = 2;

    ZTBrushPlot(const std::shared_ptr<ZTBrushHardnessEffect>& hardness,
                const std::shared_ptr<ZTBrushColorAverage>& average, const std::shared_ptr<ZTDrawBrushTexture>& texture,
                const std::shared_ptr<ZTBrushBlur>& blur, const std::shared_ptr<ZTBrushComposite>& composite);
    virtual ~ZTBrushPlot();
    ZTBrushPlot(const ZTBrushPlot&) = delete;
    ZTBrushPlot& operator=(const ZTBrushPlot&) = delete;

    // Per stroke. Each may be null.
    void SetTargets(const std::shared_ptr<ZTVOffscreen>& source, const std::shared_ptr<ZTVOffscreen>& strokeMask,
                    const std::shared_ptr<ZTVOffscreen>& work, const std::shared_ptr<ZTBitmap1Bit>& selection,
                    int32_t selectionX, int32_t selectionY);
    // tableKind: the hardness table kind; tipSource 1 reads tips from bitmaps made once, 0 through accessors.
    void SetStrokeParameters(double hardness, const ZTRGBColor& color, int32_t maximum, int32_t mode, int32_t texture,
                             int32_t keepMask, int32_t tableKind, int32_t tipSource);
    void SetMixing(int32_t blurRadius, double mixColor, double mixAlpha);
    // Before each dab.
    void SetColor(const ZTRGBColor& color, const ZTChannel& alpha, int32_t sampleOnly);

    void PlotDab(double cx, double cy, const SRect& clip, double radius, int32_t antiAlias, double thickness,
                 double angle, int32_t direction, double opacity, double flow, double textureDensity);
    void PlotTipDab(double cx, double cy, const SRect& clip, double size, const std::shared_ptr<ZTBrushPatternImage>& tip,
                    int32_t antiAlias, double thickness, double angle, int32_t thicknessOnHeight, int32_t mirror,
                    double opacity, double flow, double textureDensity);
    void PlotRibbonDab(const SBrushRibbonDab& ribbon);

    // In colour mode: every work block meeting rect filled from the source layer.
    void PrepareWorkBlocks(const SRect& rect);
    SRect TakeDirtyRect();
    const SRect& GetDirtyRect() const { return m_dirty; }
    void Reset();

    // The edge width of an anti-alias level for a radius.
    double AntiAliasWidth(double radius) const;

private:
    struct STipCorner {
        double x, y, u, v;
    };
    struct STipCacheEntry {
        std::shared_ptr<ZTBitmap> bitmap;
        const ZTVOffscreen* source;
        std::weak_ptr<ZTBrushPatternImage> owner;
    };
    struct STexel {
        int32_t alpha;
        int32_t c0, c1, c2;  // blue, green, red; gray in c0
    };

    bool BeginDab(const SRect& dabRect, const SRect& clip, double opacity, double flow, double textureDensity,
                  bool sampleBlur);
    void EndDab();
    void GrowDirty(const SRect& r);

    void PlotCircle(const SRect& rect);
    void PlotCircleAA(const SRect& rect, double w);
    void PlotEllipticDab(const SRect& rect, double thickness, double angle, int32_t direction);
    void PlotEllipse(const SRect& rect, double m, double S, double C);
    void PlotEllipseAA(const SRect& rect, double m, double S, double C, double w);
    void PlotThinDab(const SRect& rect, double w, double H, double L, double C, double S);
    void PlotTipUpright(const SRect& clip, double sx, double sy);
    void PlotTipRotated(const SRect& clip, double sx, double sy, int32_t angle, int32_t mirror);
    void PlotTipQuad(const SRect& clip, const STipCorner corners[4], bool halfStep);

    bool UseTip(const std::shared_ptr<ZTBrushPatternImage>& tip, double size, int32_t kind, bool ribbonWidth,
                double& levelScale);
    void SetTipSource(ZTVOffscreen& image, const std::shared_ptr<ZTBrushPatternImage>& owner);
    bool FetchTip(int64_t u, int64_t v, STexel& out);

    void InitWorkBlock(int32_t x, int32_t y);
    void SampleForMixing(const SRect& rect);

    // Span kernels: inclusive columns, one row, inside one block.
    // coverages: one value a pixel instead of coverage (0 leaves a pixel alone).
    void FillShapeSpan(int32_t first, int32_t last, int32_t y, int32_t coverage, const int32_t* coverages = nullptr);
    void FillTipSpan(int32_t first, int32_t last, int32_t y);
    // The mask rule alone: no work image, selection or texture, clamped hardness if any.
    void MaskSpan(uint16_t* mask, int32_t first, int32_t last, int32_t d0, const int32_t* coverages);
    // The stroke mask and work image addresses of a span's first pixel; false when the mode has nothing to draw into.
    bool SpanTargets(int32_t first, int32_t y, uint16_t*& mask, uint8_t*& alpha, uint8_t*& color, int32_t& alphaStep,
                     int32_t& colorStep);
    // Hardness, selection and texture on a density.
    int32_t Finish(int32_t d, int32_t x, int32_t y) const;
    bool Selected(int32_t x, int32_t y) const;
    // The tip sample of the current pixel: density (from d) and colour (8-bit) by the sampler of the mode.
    int32_t SampleTip(int32_t d, int32_t& b, int32_t& g, int32_t& r);
    void BlendPixel(int32_t x, int32_t y, int32_t d, uint16_t* mask, uint8_t* alpha, uint8_t* color, bool tip,
                    int32_t tb, int32_t tg, int32_t tr);
    void Gather(const uint16_t* alpha, const uint16_t* color);

    std::shared_ptr<ZTBrushHardnessEffect> m_hardnessRef;
    ZTBrushHardnessEffect* m_hardnessEffect;
    std::shared_ptr<ZTBrushColorAverage> m_averageRef;
    ZTBrushColorAverage* m_average;
    std::shared_ptr<ZTDrawBrushTexture> m_textureRef;
    ZTDrawBrushTexture* m_texture;
    std::shared_ptr<ZTBrushBlur> m_blurRef;
    ZTBrushBlur* m_blur;
    std::shared_ptr<ZTBrushComposite> m_compositeRef;
    ZTBrushComposite* m_composite;

    int32_t m_tipSource = 1;
    ZTBitmap* m_tipBitmap = nullptr;
    std::vector<STipCacheEntry> m_tipCache;
    const ZTVOffscreen* m_tipKey = nullptr;
    std::weak_ptr<ZTBrushPatternImage> m_tipKeyOwner;
    std::unique_ptr<ZTVOffscreenAccessor> m_tipAccessor;
    std::shared_ptr<ZTVOffscreen> m_tipImage;

    std::shared_ptr<ZTVOffscreen> m_strokeMask;
    std::unique_ptr<ZTVOffscreenAccessor> m_maskAccessor;
    std::shared_ptr<ZTVOffscreen> m_work;
    std::unique_ptr<ZTVOffscreenAccessor> m_workAccessor;
    std::shared_ptr<ZTVOffscreen> m_source;
    std::shared_ptr<ZTBitmap1Bit> m_selection;
    int32_t m_selectionX = 0;
    int32_t m_selectionY = 0;

    SRect m_clip{0, 0, 0, 0};
    SRect m_dirty{0, 0, 0, 0};
    double m_cx = 0, m_cy = 0, m_radius = 0;
    double m_hardness = 1.0;
    int32_t m_antiAlias = 0;
    int32_t m_hardnessOn = 0;
    int32_t m_elliptic = 0;
    int32_t m_maximum = 0;
    int32_t m_opacity = 0x8000;
    int32_t m_flow = 0x8000;
    int32_t m_textureOn = 0;
    int32_t m_keepMask = 0;
    int32_t m_tableKind = 0;

    int32_t m_tipWidth = 0, m_tipHeight = 0;
    int64_t m_maxU = 0, m_maxV = 0;
    // 17.15 cursors: first sample row, then the second (2 x 2 sampling).
    int64_t m_u = 0, m_v = 0, m_du = 0, m_dv = 0;
    int64_t m_u2 = 0, m_v2 = 0, m_du2 = 0, m_dv2 = 0;
    int32_t m_twoByTwo = 0;
    int32_t m_tipLayout = 1;
    int32_t m_clampU = 0, m_clampV = 0;
    const uint8_t* m_tipPixels = nullptr;
    int32_t m_tipRowBytes = 0;
    int32_t m_tipPixelBytes = 0;
    int32_t m_tipBitmapLayout = 1;

    // Brush colour: blue, green, red (16-bit in the colour modes, 8-bit in mask mode) and 16-bit alpha.
    int32_t m_color[3] = {0, 0, 0};
    int32_t m_colorAlpha = 255;
    int32_t m_strokeColor[3] = {0, 0, 0};
    int32_t m_colorMode = 0;
    int32_t m_sampleOnly = 0;
    int32_t m_mixingMode = 0;

    int32_t m_blurRadius = 0;
    int32_t m_mixColor = 0;
    int32_t m_mixAlpha = 0;
    // Per-pixel coverage of one row of one block, for the anti-aliased shapes.
    std::vector<int32_t> m_rowCoverage;
};

} // namespace Zantor
