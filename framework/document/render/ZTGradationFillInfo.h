#pragma once
// The settings of a gradation fill layer: the gradation, its geometry in canvas pixels (angles in degrees),
// the stored form, and the drawing of the fill into a tiled image.
#include <cstdint>
#include <memory>
#include <mutex>

#include "framework/document/render/ZTGradation.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTData;
class ZTLayer;
class ZTProgress;
class ZTResizableImageInfo;
class ZTVOffscreen;

class ZTGradationFillInfo {
public:
    ZTGradationFillInfo() = default;
    ZTGradationFillInfo(const ZTGradationFillInfo&) = delete;
    ZTGradationFillInfo& operator=(const ZTGradationFillInfo&) = delete;
    virtual ~ZTGradationFillInfo() = default;

    // Everything but holdA and holdB; the cached table is dropped.
    void AssignGradationFillInfo(const ZTGradationFillInfo& source);

    const std::shared_ptr<ZTGradation>& GetGradation() const noexcept { return gradation; }
    ZTRGBColor GetColor() const { return color; }

    void SetHoldB(int32_t value);
    void SetShape(int32_t value);
    void SetRepeatMode(int32_t mode) { repeatMode = mode; }
    void SetStartPoint(double x, double y);
    void SetAngle(double degrees);
    void SetSize(double length);
    void SetAspect(double percent);
    void SetColorMode(int32_t mode);
    void SetColor(const ZTRGBColor& value);

    // The stored colour of the first node flagged for the main (sub) colour; 0 when there is none.
    int32_t FindMainColor(ZTRGBColor& out) const;
    int32_t FindSubColor(ZTRGBColor& out) const;
    // round(length) entries, at least 2, main and sub nodes resolved to their stored colours.
    std::shared_ptr<SGradationTableVector> MakeTable(double length) const;

    // Draws the fill into area of target, whose pixel (0, 0) lies at the canvas origin; scale is target
    // pixels per canvas pixel.
    void RenderFill(const std::shared_ptr<ZTVOffscreen>& target, int32_t originX, int32_t originY, const SRect& area,
                    double scale);
    // matrix maps a canvas point (x, y) to (m1 x + m2 y + m3, m4 x + m5 y + m6) in the target.
    int32_t RenderFillTransformed(const std::shared_ptr<ZTVOffscreen>& target, const double matrix[6], const SRect& area);
    // The gradation fitted into the rectangle; the cache is used but never filled.
    void RenderPreview(const std::shared_ptr<ZTVOffscreen>& target, int32_t left, int32_t top, int32_t right,
                       int32_t bottom);

    // Run-time words of the layer kind: holdB is the moving flag, holdA the second mode word.
    bool IsMoving() const noexcept { return holdB != 0; }
    void SetMoving(int32_t value) { SetHoldB(value); }
    int32_t GetModeWord() const noexcept { return holdA; }
    bool IsSingleColor() const noexcept { return colorMode == 1; }
    ZTRGBColor GetSingleColor() const { return color; }
    int32_t GetShape() const noexcept { return shape; }
    // Parameter 2100 of the layer's enclosing marked folder, else of the layer; empty when that holds none.
    static std::shared_ptr<ZTResizableImageInfo> GetPlacementTransform(const std::shared_ptr<ZTLayer>& layer);

    // The cached table; empty until a draw fills it.
    std::shared_ptr<const SGradationTableVector> GetCachedTable() const;
    void DropTable();

    int32_t holdA = 0, holdB = 0;
    std::shared_ptr<ZTGradation> gradation;
    int32_t repeatMode = 0;
    // 0 linear, 1 circle, 2 ellipse.
    int32_t shape = 0;
    int32_t smooth = 1;
    int32_t dither = 0;
    double size = 100.0, size2 = 100.0, angle = 0.0;
    double startX = 0.0, startY = 0.0, endX = 0.0, endY = 100.0;
    // 0 the gradation's colours, 1 single colour.
    int32_t colorMode = 0;
    ZTRGBColor color;

private:
    // The table of the cache, built at length times lengthScale when the cache is empty. Renderer
    // threads draw blocks of one layer at once, so the cache is taken under its own lock.
    std::shared_ptr<const SGradationTableVector> CachedTable(double lengthScale);
    double TableLength() const;

    mutable std::mutex m_tableLock;
    std::shared_ptr<const SGradationTableVector> m_table;
};

// The placement transform at the scale as a canvas-to-target matrix; identity and false when there is none.
bool GetLayerPlacementMatrix(const std::shared_ptr<ZTLayer>& layer, double scale, double matrix[6]);

std::shared_ptr<ZTGradationFillInfo> CreateGradationFillInfo();
std::shared_ptr<ZTGradationFillInfo> CloneGradationFillInfo(const ZTGradationFillInfo& source);
// Missing sections take their defaults. A form shorter than its fields, or a gradation whose sizes do not
// fit its bytes, throws ZTException code 1.
std::shared_ptr<ZTGradationFillInfo> ReadGradationFillInfo(const ZTData& data);
std::shared_ptr<ZTData> WriteGradationFillInfo(const ZTGradationFillInfo& info);

// Positions and radii in target pixels, angle in degrees. 1 when every block was drawn, 0 when the
// progress was cancelled.
int32_t DrawLinearGradation(const std::shared_ptr<ZTVOffscreen>& target, double x0, double y0, double x1, double y1,
                            const SGradationTableVector& table, int32_t repeatMode, int32_t smooth, int32_t dither,
                            const SRect& area, const std::shared_ptr<ZTProgress>& progress);
int32_t DrawRadialGradation(const std::shared_ptr<ZTVOffscreen>& target, double cx, double cy, double radiusA,
                            double radiusB, double angle, const SGradationTableVector& table, int32_t repeatMode,
                            int32_t smooth, int32_t dither, const SRect& area,
                            const std::shared_ptr<ZTProgress>& progress);

} // namespace Zantor
