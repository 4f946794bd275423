#pragma once
// The printed page inside a canvas: finished size, bleed ("ditch"), inner frame, offsets, safe margins and
// the gutter of two-page spreads, with the geometry that places the page and draws its trim marks.
#include <array>
#include <cstdint>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTMath.h"

namespace Zantor {

// The thirteen lengths other than the merge ditch, by field.
struct SCropFrameSettings {
    SLength width, height, ditch;
    SLength cropOffsetX, cropOffsetY;
    SLength innerWidth, innerHeight, innerOffsetX, innerOffsetY;
    SLength safeMarginLeft, safeMarginTop, safeMarginRight, safeMarginBottom;
};

class ZTCropFrame {
public:
    static constexpr uint32_t kSpread = 0x1;
    // As composed by the canvas table: 2 trim size given, 4 finished size given. Read by the geometry as
    // "x offsets mirrored".
    static constexpr uint32_t kMirrored = 0x4;
    static constexpr uint32_t kMergeDitch = 0x10;
    static constexpr uint32_t kSafeAreaShown = 0x1000;
    static constexpr uint32_t kNeverMirror = 0x10000;

    explicit ZTCropFrame(int32_t unit);
    virtual ~ZTCropFrame();

    uint32_t GetOptionFlags() const { return m_flags; }
    void SetOptionFlags(uint32_t flags) { m_flags = flags; }
    uint32_t TestFlags(uint32_t mask) const { return m_flags & mask; }
    int32_t GetUnit() const { return m_unit; }
    const SCropFrameSettings& GetSettings() const { return m_settings; }
    void SetSettings(const SCropFrameSettings& settings) { m_settings = settings; }
    const SLength& GetMergeDitch() const { return m_mergeDitch; }
    void SetMergeDitch(double value, int32_t unit) { m_mergeDitch = SLength{value, unit}; }
    int32_t GetDesignationType() const { return m_designationType; }
    void SetDesignationType(int32_t type) { m_designationType = type; }
    int32_t GetInnerOffsetBasePosition() const { return m_basePosition; }
    void SetInnerOffsetBasePosition(int32_t position) { m_basePosition = position; }
    int32_t GetDrawMode() const { return m_drawMode; }
    void SetDrawMode(int32_t mode) { m_drawMode = mode; }

    // Everything but the draw mode.
    void CopyFrom(const ZTCropFrame& other);
    void ConvertUnit(int32_t unit, double resolution);

    // ---- geometry, in pixels at the resolution; secondPage picks the right-hand page of a spread ----
    double GetGutterShift(double pageWidth, double halfDifference, double resolution, bool secondPage) const;
    SPointD GetCropOffset(double resolution, bool secondPage) const;
    SRectD GetInnerRect(const SLength& canvasWidth, const SLength& canvasHeight, double resolution, bool secondPage) const;
    SRectD GetOuterRect(const SLength& canvasWidth, const SLength& canvasHeight, double resolution, bool secondPage,
                        bool withBleed) const;
    // Segments as point pairs. Corners 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left; sides 0 left,
    // 1 top, 2 right, 3 bottom.
    void AppendCornerMarks(const SLength& canvasWidth, const SLength& canvasHeight, double resolution, int32_t corner,
                           bool secondPage, bool singleLine, std::vector<SPointD>& points) const;
    void AppendCenterMarks(const SLength& canvasWidth, const SLength& canvasHeight, double resolution, int32_t side,
                           bool secondPage, std::vector<SPointD>& points) const;
    // The safe area with rounded corners, a centre cross and four ticks: always 68 points.
    void AppendSafeAreaOutline(const SLength& canvasWidth, const SLength& canvasHeight, double resolution,
                               const SPointD& offset, std::vector<SPointD>& points) const;

private:
    // The thirteen settings lengths and the merge ditch.
    std::array<SLength*, 14> AllLengths();
    bool IsMirrored(bool secondPage) const;
    // Page width and gutter shift of the page the geometry works in.
    void PageWidth(const SLength& canvasWidth, double resolution, bool secondPage, double& u, double& v) const;
    // The 5, 10 and 20 mm mark lengths, scaled to the bleed.
    void MarkLengths(double resolution, double lengths[3]) const;

    uint32_t m_flags = 0;
    int32_t m_unit = 0;
    SCropFrameSettings m_settings;
    SLength m_mergeDitch;
    int32_t m_designationType = 1;
    int32_t m_drawMode = 0;
    int32_t m_basePosition = 4;
};

} // namespace Zantor
