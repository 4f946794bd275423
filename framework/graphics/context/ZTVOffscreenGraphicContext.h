#pragma once
// The graphic context over a tiled image: lines, fills, circles, polygons, text and masks written into a
// target ZTVOffscreen through accessors. No shape is antialiased; translucent drawing blends each colour
// value as (old x (255 - a) + a x new) / 255 and leaves the pixel opaque. Only pixels inside the clip moved
// by the origin are written.
#include <memory>

#include "framework/graphics/context/ZTGraphicContext.h"

namespace Zantor {

class ZTVOffscreenAccessor;
struct ZTVOffscreenDrawRecord;

class ZTVOffscreenGraphicContext : public ZTGraphicContext {
public:
    ZTVOffscreenGraphicContext();
    ~ZTVOffscreenGraphicContext() override;

    // Ends drawing on the previous target first.
    void SetTarget(const std::shared_ptr<ZTVOffscreen>& target);
    const std::shared_ptr<ZTVOffscreen>& GetTarget() const noexcept { return m_target; }
    const ZTVOffscreenDrawRecord* GetDrawRecord() const noexcept { return m_record; }

    // Makes the drawing record once while a target is attached.
    void BeginDraw() override;
    // Drops the record and the target.
    void EndDraw() override;
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, const ZTRGBColor& color,
                  const ZTChannel& alpha) override;
    void DrawLinesD(const std::vector<SLineSegmentD>& segments, int32_t left, int32_t top, int32_t right,
                    int32_t bottom, int32_t width, const ZTRGBColor& color, const ZTChannel& alpha) override;
    void DrawLines(const std::vector<SLineSegment>& segments, int32_t left, int32_t top, int32_t right,
                   int32_t bottom, int32_t width, const ZTRGBColor& color, const ZTChannel& alpha) override;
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
    // A text wider than the rectangle is squeezed to at least three quarters of its width and cut with a
    // fading edge; 1 when the text (squeezed or not) fits.
    int32_t DrawTextFitted(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTString& text,
                           const ZTFont& font, uint32_t align, uint32_t flags, const ZTRGBColor& color,
                           const ZTChannel& alpha) override;
    void DrawMask(int32_t x, int32_t y, ZTVOffscreen& mask, int32_t sx, int32_t sy, int32_t width, int32_t height,
                  int32_t shrink, const ZTRGBColor& color, const ZTChannel& alpha) override;
    void DrawMaskScaled(int32_t x, int32_t y, double scale, ZTVOffscreen& mask, int32_t sx, int32_t sy, int32_t width,
                        int32_t height, int32_t shrink, const ZTRGBColor& color, const ZTChannel& alpha) override;


    // Image drawing (ZTVOffscreenImageDraw.cpp). Mode of the tinted forms: 2 gray, else colour; of the
    // others: 1 copy, 3 invert through the source's alpha, else composite with the alpha. The scaled
    // forms sample the nearest source pixel. A target or source of two or four bytes a channel gets the
    // one-byte draw's pixels within rounding; the inverting colour, mask and pattern draws, which have no
    // rule for such an image, throw ZTException for it.
    void DrawOffscreenTinted(int32_t x, int32_t y, ZTVOffscreen& source, int32_t sx, int32_t sy, int32_t width,
                             int32_t height, int32_t mode, const ZTRGBColor& tint, const ZTChannel& strength,
                             const ZTChannel& alpha) override;
    void DrawOffscreen(int32_t x, int32_t y, ZTVOffscreen& source, int32_t sx, int32_t sy, int32_t width,
                       int32_t height, const ZTChannel& alpha, int32_t mode) override;
    void DrawOffscreenColored(int32_t x, int32_t y, ZTVOffscreen& source, int32_t sx, int32_t sy, int32_t width,
                              int32_t height, const ZTChannel& alpha, const ZTRGBColor& color, int32_t mode) override;
    void DrawPatternThroughMask(int32_t x, int32_t y, ZTVOffscreen& mask, int32_t sx, int32_t sy, int32_t width,
                                int32_t height, ZTVOffscreen& pattern) override;
    // Only mode 3 draws.
    void DrawMaskColored(int32_t x, int32_t y, ZTVOffscreen& mask, int32_t sx, int32_t sy, int32_t width,
                         int32_t height, const ZTRGBColor& color, int32_t mode) override;
    void DrawOffscreenTintedScaled(int32_t x, int32_t y, int32_t dw, int32_t dh, ZTVOffscreen& source, int32_t sx,
                                   int32_t sy, int32_t sw, int32_t sh, int32_t mode, const ZTRGBColor& tint,
                                   const ZTChannel& strength, const ZTChannel& alpha) override;
    // Runs one task per target block on the parallel loop and returns when all have ended.
    void DrawOffscreenScaled(int32_t x, int32_t y, int32_t dw, int32_t dh, ZTVOffscreen& source, int32_t sx,
                             int32_t sy, int32_t sw, int32_t sh, const ZTChannel& alpha, int32_t mode) override;
    // Resized, these three composite the source with their alpha (255 for the last two); colour,
    // pattern and mode then play no part.
    void DrawOffscreenColoredScaled(int32_t x, int32_t y, int32_t dw, int32_t dh, ZTVOffscreen& source, int32_t sx,
                                    int32_t sy, int32_t sw, int32_t sh, const ZTChannel& alpha,
                                    const ZTRGBColor& color, int32_t mode) override;
    void DrawPatternThroughMaskScaled(int32_t x, int32_t y, int32_t dw, int32_t dh, ZTVOffscreen& mask, int32_t sx,
                                      int32_t sy, int32_t sw, int32_t sh, ZTVOffscreen& pattern) override;
    void DrawMaskColoredScaled(int32_t x, int32_t y, int32_t dw, int32_t dh, ZTVOffscreen& mask, int32_t sx,
                               int32_t sy, int32_t sw, int32_t sh, const ZTRGBColor& color, int32_t mode) override;

private:
    SRect AbsoluteClip() const;
    // Cuts an unscaled draw to the local clip and the source; false when nothing is left.
    bool ClipDirect(int32_t& x, int32_t& y, int32_t& sx, int32_t& sy, int32_t& width, int32_t& height,
                    const ZTVOffscreen& source) const;
    // Moves the centre by the origin and locks the square of the reach around it, cut to the clip.
    bool LockAround(ZTVOffscreenAccessor& acc, int32_t& cx, int32_t& cy, int32_t reach) const;

    std::shared_ptr<ZTVOffscreen> m_target;
    ZTVOffscreenDrawRecord* m_record = nullptr;
};

} // namespace Zantor
