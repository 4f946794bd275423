#pragma once
// A rendered glyph for a given matrix and quality, which measures itself and draws at a pen position in a
// colour. Three renderings (one-bit, grey, grey reduced from a four-times one-bit master)
// and for each an outline form that strokes the glyph's outline. Each is placed in one of three modes:
// 0 on a horizontal baseline, 1 upright in a vertical line, 2 turned 90 degrees clockwise in a vertical
// line. Coordinates are device pixels with y down. Caches fill on demand; an image is used by one thread
// at a time.
#include <cstdint>
#include <memory>

#include "framework/document/text/ZTGlyph.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTBitmap;
class ZTBitmap1Bit;
class ZTGraphicContext;

enum ZTGlyphImageDrawQuality : int32_t {
    kGlyphImageDrawQualityMono = 0,
    kGlyphImageDrawQualityGray = 1,
    kGlyphImageDrawQualityGrayOversampling = 2,
    // Oversampled below 100 pixels per em, grey above.
    kGlyphImageDrawQualityAuto = 3,
};

class ZTGlyphImage {
public:
    virtual ~ZTGlyphImage() = default;
    virtual std::shared_ptr<ZTGlyph> GetGlyph() const = 0;
    virtual SAffineMatrix GetMatrix() const = 0;
    // 0 one-bit, 1 grey, 2 oversampled.
    virtual int32_t GetDrawQuality() const = 0;
    // Holds every pixel Draw touches for the same mode and pen position; empty for an unknown mode.
    virtual SRect GetImageRect(int32_t mode, SPointD pen) = 0;
    virtual void Draw(ZTGraphicContext& context, int32_t mode, SPointD pen, ZTRGBColor color,
                      const ZTChannel& opacity) = 0;
};

// The one-bit and grey renderings: a coverage bitmap drawn at R-rounded places, it and the bounds kept.
class ZTGlyphImageRounded : public ZTGlyphImage {
public:
    ZTGlyphImageRounded(std::shared_ptr<ZTGlyph> glyph, const SAffineMatrix& matrix);
    std::shared_ptr<ZTGlyph> GetGlyph() const override { return m_glyph; }
    SAffineMatrix GetMatrix() const override { return m_matrix; }
    SRect GetImageRect(int32_t mode, SPointD pen) override;
    void Draw(ZTGraphicContext& context, int32_t mode, SPointD pen, ZTRGBColor color,
              const ZTChannel& opacity) override;
    // {x0 left, y0 lower, x1 right, y1 upper}, y up.
    virtual SRectD GetBounds();
    // Null while the glyph yields no pixels (asked again next time).
    virtual std::shared_ptr<ZTBitmap> GetBitmap();
    virtual SPointD GetVerticalOrigin();

protected:
    virtual std::shared_ptr<ZTBitmap> RenderBitmap() const = 0;

private:
    bool Place(int32_t mode, SPointD pen, const std::shared_ptr<ZTBitmap>& bitmap, SRect& out);

    std::shared_ptr<ZTGlyph> m_glyph;
    SAffineMatrix m_matrix;
    std::shared_ptr<ZTBitmap> m_bitmap;
    bool m_boundsFilled = false;
    SRectD m_bounds{0, 0, 0, 0};
};

class ZTGlyphImageMono : public ZTGlyphImageRounded {
public:
    using ZTGlyphImageRounded::ZTGlyphImageRounded;
    int32_t GetDrawQuality() const override { return kGlyphImageDrawQualityMono; }

protected:
    std::shared_ptr<ZTBitmap> RenderBitmap() const override;
};

class ZTGlyphImageGray : public ZTGlyphImageRounded {
public:
    using ZTGlyphImageRounded::ZTGlyphImageRounded;
    int32_t GetDrawQuality() const override { return kGlyphImageDrawQualityGray; }

protected:
    std::shared_ptr<ZTBitmap> RenderBitmap() const override;
};

class ZTGlyphImageGrayOversampling : public ZTGlyphImage {
public:
    ZTGlyphImageGrayOversampling(std::shared_ptr<ZTGlyph> glyph, const SAffineMatrix& matrix);
    std::shared_ptr<ZTGlyph> GetGlyph() const override { return m_glyph; }
    SAffineMatrix GetMatrix() const override { return m_matrix; }
    int32_t GetDrawQuality() const override { return kGlyphImageDrawQualityGrayOversampling; }
    SRect GetImageRect(int32_t mode, SPointD pen) override;
    void Draw(ZTGraphicContext& context, int32_t mode, SPointD pen, ZTRGBColor color,
              const ZTChannel& opacity) override;
    // The bounds of the four-times rendering, scaled back.
    virtual SRectD GetBounds();
    // The one-bit master at four times the resolution.
    virtual std::shared_ptr<ZTBitmap1Bit> GetBitmap();
    // Coverage for a fractional offset (each 0 to 1) in quarter pixels; the last one is kept.
    virtual std::shared_ptr<ZTBitmap> GetPhaseBitmap(SPointD fraction);
    virtual SPointD GetVerticalOrigin();

protected:
    virtual std::shared_ptr<ZTBitmap1Bit> RenderMaster(const SAffineMatrix& matrix4) const;

private:
    // Top-left of the phase bitmap's position in a mode, unrounded; false for an unknown mode.
    bool Corner(int32_t mode, SPointD pen, SPointD& corner);

    std::shared_ptr<ZTGlyph> m_glyph;
    SAffineMatrix m_matrix;
    std::shared_ptr<ZTBitmap1Bit> m_master;
    std::shared_ptr<ZTBitmap> m_phaseBitmap;
    int32_t m_phaseX = 0;
    int32_t m_phaseY = 0;
    bool m_boundsFilled = false;
    SRectD m_bounds{0, 0, 0, 0};
};

class ZTOutlineGlyphImageMono : public ZTGlyphImageMono {
public:
    ZTOutlineGlyphImageMono(std::shared_ptr<ZTGlyph> glyph, const SAffineMatrix& matrix, double penWidth);
    virtual double GetOutlineWidth() const { return m_penWidth; }

protected:
    std::shared_ptr<ZTBitmap> RenderBitmap() const override;

private:
    double m_penWidth;
};

// Draws exactly as the one-bit outline image; only its quality differs.
class ZTOutlineGlyphImageGray : public ZTGlyphImageGray {
public:
    ZTOutlineGlyphImageGray(std::shared_ptr<ZTGlyph> glyph, const SAffineMatrix& matrix, double penWidth);
    virtual double GetOutlineWidth() const { return m_penWidth; }

protected:
    std::shared_ptr<ZTBitmap> RenderBitmap() const override;

private:
    double m_penWidth;
};

// The pen width is not multiplied with the master, so the drawn stroke is a quarter of it.
class ZTOutlineGlyphImageGrayOversampling : public ZTGlyphImageGrayOversampling {
public:
    ZTOutlineGlyphImageGrayOversampling(std::shared_ptr<ZTGlyph> glyph, const SAffineMatrix& matrix,
                                        double penWidth);
    virtual double GetOutlineWidth() const { return m_penWidth; }

protected:
    std::shared_ptr<ZTBitmap1Bit> RenderMaster(const SAffineMatrix& matrix4) const override;

private:
    double m_penWidth;
};

// Null for a quality outside 0 to 3.
std::shared_ptr<ZTGlyphImage> CreateGlyphImage(std::shared_ptr<ZTGlyph> glyph, const SAffineMatrix& matrix,
                                               int32_t quality);
// Quality 3 is always oversampled.
std::shared_ptr<ZTGlyphImage> CreateOutlineGlyphImage(std::shared_ptr<ZTGlyph> glyph, const SAffineMatrix& matrix,
                                                      double penWidth, int32_t quality);

// Coverage of a one-bit bitmap whose sides are multiples of 4: each 4 x 4 cell becomes set bits x 255 / 16.
std::shared_ptr<ZTBitmap> ReduceBitmap4x4(const ZTBitmap1Bit& source);
// Set bits 255, clear bits 0.
std::shared_ptr<ZTBitmap> CoverageOfBitmap1Bit(const ZTBitmap1Bit& source);

// A coverage bitmap drawn at (x, y) in the context's coordinates in the colour at the opacity, cut to the
// clip; the turned form turns it 90 degrees clockwise (it is then h wide and w high).
void BlitGlyphCoverage(ZTGraphicContext& context, int32_t x, int32_t y, const ZTBitmap& coverage,
                       const ZTRGBColor& color, const ZTChannel& opacity);
void BlitGlyphCoverageRotated(ZTGraphicContext& context, int32_t x, int32_t y, const ZTBitmap& coverage,
                              const ZTRGBColor& color, const ZTChannel& opacity);

} // namespace Zantor
