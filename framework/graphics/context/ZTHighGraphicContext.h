#pragma once
// The context of a scaled window: views draw in logical pixels, and every operation reaches the inner
// context (normally the offscreen context of the back buffer) with coordinates, sizes, thicknesses and
// font sizes multiplied by the scale, so that the inner algorithms run at device resolution. Integer
// values go through the floor with a tolerance of 1e-8: scaled F(v x scale), unscaled F(v / scale). The
// decorator's own origin, clip and curve are never used.
#include <memory>

#include "framework/graphics/context/ZTGraphicContext.h"

namespace Zantor {

class ZTHighGraphicContext : public ZTGraphicContext {
public:
    ZTHighGraphicContext(std::shared_ptr<ZTGraphicContext> inner, double scale);
    ~ZTHighGraphicContext() override;

    const std::shared_ptr<ZTGraphicContext>& GetInner() const noexcept { return m_inner; }

    void SetOrigin(const SPoint& origin) override;
    SPoint GetOrigin() const override;
    void SetClipRect(const SRect& clip) override;
    // Each edge comes back as F(F(v x s) / s): for a scale that is not whole it can differ by one.
    SRect GetClipRect() const override;
    // The decorator's own scale, not multiplied by the inner context's.
    double GetScale() const override;
    void SetBrightness(int32_t brightness) override;
    int32_t GetBrightness() const override;
    void BeginDraw() override;
    void EndDraw() override;
    // Axis-parallel lines reach the last device pixel of their last logical pixel.
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, const ZTRGBColor& color,
                  const ZTChannel& alpha) override;
    void DrawLinesD(const std::vector<SLineSegmentD>& segments, int32_t left, int32_t top, int32_t right,
                    int32_t bottom, int32_t width, const ZTRGBColor& color, const ZTChannel& alpha) override;
    void DrawLines(const std::vector<SLineSegment>& segments, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   int32_t width, const ZTRGBColor& color, const ZTChannel& alpha) override;
    // One inner pixel per device pixel of the logical pixel; at a scale that is not whole, neighbours drawn
    // one by one can leave device columns between them.
    void DrawPixel(int32_t x, int32_t y, const ZTRGBColor& color, const ZTChannel& alpha) override;
    void FrameRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t thickness,
                   const ZTRGBColor& color, const ZTChannel& alpha) override;
    void DrawBevel(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t count, int32_t raised,
                   const ZTRGBColor& color, const ZTChannel& alpha) override;
    void DrawButtonFace(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t rings, int32_t pressed,
                        int32_t strong, int32_t vertical, const ZTRGBColor& color, const ZTChannel& alpha) override;
    void FrameRoundedRect(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTRGBColor& color,
                          const ZTChannel& alpha) override;
    void DrawShadedEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t dim, int32_t strong,
                           int32_t outline, const ZTRGBColor& color, const ZTRGBColor& outlineColor,
                           const ZTChannel& alpha) override;
    void DrawFadingBevel(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t count, int32_t raised,
                         int32_t strong, const ZTRGBColor& color, const ZTChannel& alpha) override;
    void DrawGradientBox(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t pressed, int32_t strong,
                         int32_t vertical, const ZTRGBColor& color, const ZTChannel& alpha) override;
    void FrameRoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t radius,
                        const ZTRGBColor& color, const ZTChannel& alpha) override;
    void DrawBevelRoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t radius, int32_t raised,
                            const ZTRGBColor& color, const ZTChannel& alpha) override;
    void FillRoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t radius,
                       const ZTRGBColor& color, const ZTChannel& alpha) override;
    void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTRGBColor& color,
                  const ZTChannel& alpha) override;
    void FrameCircle(int32_t cx, int32_t cy, int32_t radius, const ZTRGBColor& color, const ZTChannel& alpha) override;
    void FillCircle(int32_t cx, int32_t cy, int32_t diameter, const ZTRGBColor& color, const ZTChannel& alpha) override;
    void FrameRotatedEllipse(int32_t cx, int32_t cy, int32_t radius, double ratio, double degrees,
                             const ZTRGBColor& color, const ZTChannel& alpha) override;
    void FillPolygon(const std::vector<SPoint>& points, const ZTRGBColor& color, const ZTChannel& alpha,
                     const SRect* limit, int32_t exclusiveRight) override;
    void DrawText(int32_t x, int32_t y, const ZTString& text, const ZTFont& font, const ZTRGBColor& color,
                  const ZTChannel& alpha) override;
    void DrawTextInRect(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTString& text,
                        const ZTFont& font, uint32_t align, uint32_t flags, const ZTRGBColor& color,
                        const ZTChannel& alpha) override;
    int32_t DrawTextFitted(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTString& text,
                           const ZTFont& font, uint32_t align, uint32_t flags, const ZTRGBColor& color,
                           const ZTChannel& alpha) override;
    void DrawMaskAligned(int32_t left, int32_t top, int32_t right, int32_t bottom, ZTVOffscreen& mask, uint32_t align,
                         int32_t shrink, const ZTRGBColor& color, const ZTChannel& alpha) override;
    void DrawMaskAlignedScaled(int32_t left, int32_t top, int32_t right, int32_t bottom, double scale,
                               ZTVOffscreen& mask, uint32_t align, int32_t shrink, const ZTRGBColor& color,
                               const ZTChannel& alpha) override;
    void DrawTextMasked(int32_t x, int32_t y, const ZTString& text, const ZTFont& font, const ZTRGBColor& color,
                        const ZTChannel& alpha) override;
    void DrawTextRun(int32_t x, int32_t y, int32_t length, const std::vector<double>& positions, const ZTString& text,
                     const ZTFont& font, const ZTRGBColor& color, const ZTChannel& alpha) override;
    void DrawTextRunClipped(int32_t x, int32_t y, int32_t length, const std::vector<double>& positions,
                            const ZTString& text, const ZTFont& font, const ZTRGBColor& color,
                            const ZTChannel& alpha, const SRect& clip) override;
    void DrawOffscreenTinted(int32_t x, int32_t y, ZTVOffscreen& source, int32_t sx, int32_t sy, int32_t width,
                             int32_t height, int32_t mode, const ZTRGBColor& tint, const ZTChannel& strength,
                             const ZTChannel& alpha) override;
    void DrawOffscreen(int32_t x, int32_t y, ZTVOffscreen& source, int32_t sx, int32_t sy, int32_t width,
                       int32_t height, const ZTChannel& alpha, int32_t mode) override;
    void DrawOffscreenColored(int32_t x, int32_t y, ZTVOffscreen& source, int32_t sx, int32_t sy, int32_t width,
                              int32_t height, const ZTChannel& alpha, const ZTRGBColor& color, int32_t mode) override;
    void DrawPatternThroughMask(int32_t x, int32_t y, ZTVOffscreen& mask, int32_t sx, int32_t sy, int32_t width,
                                int32_t height, ZTVOffscreen& pattern) override;
    void DrawMaskColored(int32_t x, int32_t y, ZTVOffscreen& mask, int32_t sx, int32_t sy, int32_t width,
                         int32_t height, const ZTRGBColor& color, int32_t mode) override;
    // The resized forms scale the destination; the source rectangle addresses the source's own pixels.
    void DrawOffscreenTintedScaled(int32_t x, int32_t y, int32_t dw, int32_t dh, ZTVOffscreen& source, int32_t sx,
                                   int32_t sy, int32_t sw, int32_t sh, int32_t mode, const ZTRGBColor& tint,
                                   const ZTChannel& strength, const ZTChannel& alpha) override;
    void DrawOffscreenScaled(int32_t x, int32_t y, int32_t dw, int32_t dh, ZTVOffscreen& source, int32_t sx,
                             int32_t sy, int32_t sw, int32_t sh, const ZTChannel& alpha, int32_t mode) override;
    void DrawGradientMesh(const std::vector<SMeshVertex>& vertices, const std::vector<SMeshPrimitive>& primitives,
                          int32_t kind) override;
    void DrawInnerShadow(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTRGBColor& color,
                         const ZTChannel& alpha) override;
    void DrawRoundedInnerShadow(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTRGBColor& color,
                                const ZTChannel& alpha) override;
    void ShadeEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTRGBColor& color,
                      const ZTChannel& alpha) override;
    void FillEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTRGBColor& color,
                     const ZTChannel& alpha) override;
    void DrawCheckMark(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTRGBColor& color,
                       const ZTChannel& alpha) override;
    void FillTriangleUp(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTRGBColor& color,
                        const ZTChannel& alpha) override;
    void FillTriangleDown(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTRGBColor& color,
                          const ZTChannel& alpha) override;
    void FillTriangleLeft(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTRGBColor& color,
                          const ZTChannel& alpha) override;
    void FillTriangleRight(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTRGBColor& color,
                           const ZTChannel& alpha) override;
    void DrawOffscreenColoredScaled(int32_t x, int32_t y, int32_t dw, int32_t dh, ZTVOffscreen& source, int32_t sx,
                                    int32_t sy, int32_t sw, int32_t sh, const ZTChannel& alpha,
                                    const ZTRGBColor& color, int32_t mode) override;
    void DrawPatternThroughMaskScaled(int32_t x, int32_t y, int32_t dw, int32_t dh, ZTVOffscreen& mask, int32_t sx,
                                      int32_t sy, int32_t sw, int32_t sh, ZTVOffscreen& pattern) override;
    void DrawMaskColoredScaled(int32_t x, int32_t y, int32_t dw, int32_t dh, ZTVOffscreen& mask, int32_t sx,
                               int32_t sy, int32_t sw, int32_t sh, const ZTRGBColor& color, int32_t mode) override;
    // Masks drawn directly reach the inner DrawMaskScaled with position, source rectangle and size scaled
    // and the mask scale multiplied by the decorator's, so that text and masks show on scaled windows.
    void DrawMask(int32_t x, int32_t y, ZTVOffscreen& mask, int32_t sx, int32_t sy, int32_t width, int32_t height,
                  int32_t shrink, const ZTRGBColor& color, const ZTChannel& alpha) override;
    void DrawMaskScaled(int32_t x, int32_t y, double scale, ZTVOffscreen& mask, int32_t sx, int32_t sy, int32_t width,
                        int32_t height, int32_t shrink, const ZTRGBColor& color, const ZTChannel& alpha) override;

private:
    int32_t S(int32_t v) const;
    int32_t U(int32_t v) const;
    ZTFont ScaledFont(const ZTFont& font) const;

    std::shared_ptr<ZTGraphicContext> m_inner;
    double m_scale;
};

class ZTVOffscreen;

// A context over the target: the offscreen context itself when the scale is 1 within 1e-8, else the
// decorator over it.
std::shared_ptr<ZTGraphicContext> CreateGraphicContext(const std::shared_ptr<ZTVOffscreen>& target, double scale);
// The context itself when the scale is 1 within 1e-8, else a decorator over it.
std::shared_ptr<ZTGraphicContext> WrapGraphicContext(const std::shared_ptr<ZTGraphicContext>& context, double scale);

} // namespace Zantor
