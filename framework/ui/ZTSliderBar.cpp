/*
 * Computes the rectangles of a slider bar's track and thumb from one set of scaled metrics shared
 * by all bars. Constructing a bar refills that set; until then, or until InitMetrics is called,
 * the metrics are zero. LayoutTrack stores the view size and track that GetThumbRect reads, so a
 * change of orientation needs a new LayoutTrack.
 */
#include "framework/ui/ZTSliderBar.h"

#include <algorithm>
#include <cmath>

#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

namespace {
SSliderBarMetrics& Metrics() {
    static SSliderBarMetrics m;
    return m;
}
} // namespace

ZTSliderBar::ZTSliderBar() { InitMetrics(); }

void ZTSliderBar::InitMetrics() {
    SSliderBarMetrics& m = Metrics();
    m.trackThickness = ScaleY(9);
    m.trackOffset = ScaleY(5);
    m.trackEndMargin = ScaleX(6);
    m.plainThumbLength = ScaleX(4);
    m.plainThumbHeight = ScaleY(20);
    m.plainThumbOffset = ScaleY(0);
    m.markerThumbLength = ScaleX(12);
    m.markerThumbHeight = ScaleY(6);
    m.markerThumbOffset = ScaleY(14);
}

const SSliderBarMetrics& ZTSliderBar::GetMetrics() noexcept { return Metrics(); }

void ZTSliderBar::GetClassName(ZTString& out) { out.Assign("ZTSliderBar"); }

SRect ZTSliderBar::ComputeTrackRect(const SSize& viewSize, bool vertical) {
    const SSliderBarMetrics& m = Metrics();
    if (vertical) {
        return SRect{m.trackOffset, m.trackEndMargin, m.trackOffset + m.trackThickness,
                     viewSize.height - m.trackEndMargin};
    }
    int32_t top = m.trackOffset;
    int32_t height = m.trackThickness;
    if (viewSize.height < m.plainThumbHeight) {
        // Centres the track in a low view. Unscaled, a view 16 high gives top 4 and height 8, one
        // less than the thickness of 9, so that both margins are equal.
        top = static_cast<int32_t>(std::ceil((viewSize.height - m.trackThickness) / 2.0));
        height = viewSize.height - 2 * top;
    }
    return SRect{m.trackEndMargin, top, viewSize.width - m.trackEndMargin, top + height};
}

SRect ZTSliderBar::ComputeThumbRect(const SRect& track, const SSize& viewSize, double value, double rangeStart,
                                    double rangeLength, bool vertical, int32_t thumbStyle) {
    const SSliderBarMetrics& m = Metrics();
    const bool marker = thumbStyle == kMarkerThumb;
    const int32_t length = marker ? m.markerThumbLength : m.plainThumbLength;
    int32_t across = marker ? m.markerThumbHeight : m.plainThumbHeight;
    const int32_t offset = marker ? m.markerThumbOffset : m.plainThumbOffset;
    // A length below 1 never reaches the division.
    double f = rangeLength < 1 ? 0.0 : std::min(1.0, (value - rangeStart) / rangeLength);
    if (vertical) {
        int32_t top = track.top + static_cast<int32_t>((track.bottom - track.top) * f) - length / 2;
        return SRect{offset, top, offset + across, top + length};
    }
    across = std::min(across, viewSize.height);
    // The thumb's middle sits on the value: on a track from 6 to 106, a quarter of the range with
    // a thumb 4 long gives 29 to 33. This position is rounded, the vertical one truncated.
    int32_t left = track.left + static_cast<int32_t>((track.right - track.left) * f + 0.5) - length / 2;
    return SRect{left, offset, left + length, offset + across};
}

void ZTSliderBar::LayoutTrack(const SSize& viewSize) {
    m_viewSize = viewSize;
    m_track = ComputeTrackRect(viewSize, m_vertical);
}

SRect ZTSliderBar::GetThumbRect(double value, double rangeStart, double rangeLength) const {
    return ComputeThumbRect(m_track, m_viewSize, value, rangeStart, rangeLength, m_vertical, m_thumbStyle);
}

} // namespace Zantor
