#pragma once
// The slider bar control's fixed metrics, class name and the rectangles of its track and thumb. The
// metrics are screen lengths, computed through the screen scale each time a bar is made; the roles are
// those of a horizontal bar, a vertical bar uses them with the axes exchanged.
#include <cstdint>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTString;

struct SSliderBarMetrics {
    int32_t trackThickness = 0;
    int32_t trackOffset = 0;
    int32_t trackEndMargin = 0;
    int32_t plainThumbLength = 0;
    // Also the least view height at which a horizontal bar keeps its track at the fixed offset.
    int32_t plainThumbHeight = 0;
    int32_t plainThumbOffset = 0;
    int32_t markerThumbLength = 0;
    int32_t markerThumbHeight = 0;
    int32_t markerThumbOffset = 0;
};

class ZTSliderBar {
public:
    // The thumb-style value that selects the marker thumb; every other value gives the plain thumb.
    static constexpr int32_t kMarkerThumb = 1;

    ZTSliderBar();

    static void InitMetrics();
    static const SSliderBarMetrics& GetMetrics() noexcept;
    static void GetClassName(ZTString& out);

    static SRect ComputeTrackRect(const SSize& viewSize, bool vertical);
    // f = (value - rangeStart) / rangeLength, 0 when the length is below 1, at most 1 (no lower limit).
    static SRect ComputeThumbRect(const SRect& track, const SSize& viewSize, double value, double rangeStart,
                                  double rangeLength, bool vertical, int32_t thumbStyle);

    // Stores the track for the view's size; the thumb is placed against the stored track.
    void LayoutTrack(const SSize& viewSize);
    SRect GetThumbRect(double value, double rangeStart, double rangeLength) const;
    const SRect& GetTrackRect() const noexcept { return m_track; }
    void SetVertical(bool vertical) noexcept { m_vertical = vertical; }
    bool IsVertical() const noexcept { return m_vertical; }
    void SetThumbStyle(int32_t style) noexcept { m_thumbStyle = style; }

private:
    bool m_vertical = false;
    int32_t m_thumbStyle = 0;
    SSize m_viewSize{0, 0};
    SRect m_track{0, 0, 0, 0};
};

} // namespace Zantor
