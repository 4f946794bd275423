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

private:
    SRect AbsoluteClip() const;
    // Moves the centre by the origin and locks the square of the reach around it, cut to the clip.
    bool LockAround(ZTVOffscreenAccessor& acc, int32_t& cx, int32_t& cy, int32_t reach) const;

    std::shared_ptr<ZTVOffscreen> m_target;
    ZTVOffscreenDrawRecord* m_record = nullptr;
};

} // namespace Zantor
