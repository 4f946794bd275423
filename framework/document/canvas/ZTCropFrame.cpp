/*
 * Places the finished page inside a canvas and turns it into rectangles and line segments in
 * pixels. Lengths are stored with their own unit and converted at each call with the resolution
 * passed in, so no pixel value is cached. A page is centred in its canvas, or in one half's width
 * of a spread, and then moved by the crop offset and the gutter shift; rectangles and marks use
 * the same terms and have to stay in step. Segments are appended as point pairs, after whatever
 * the vector already holds.
 */
#include "framework/document/canvas/ZTCropFrame.h"

#include <cmath>

namespace Zantor {

namespace {
// Unit 0 is pixels here, so lengths stored in different units can be summed after this call.
double Px(const SLength& length, double resolution) { return ConvertLength(length, 0, resolution); }

// Brings the angle into 0 to 359 first, negative ones too: -90 becomes 270 and 450 becomes 90.
double SineOfDegrees(int32_t degrees) {
    double sine = 0, cosine = 0;
    SinCosFromTable(double(((degrees % 360) + 360) % 360), sine, cosine);
    return sine;
}

void Segment(std::vector<SPointD>& points, double x0, double y0, double x1, double y1) {
    points.push_back(SPointD{x0, y0});
    points.push_back(SPointD{x1, y1});
}
} // namespace

ZTCropFrame::ZTCropFrame(int32_t unit) : m_unit(unit) {
    for (SLength* length : AllLengths()) *length = SLength{0.0, unit};
}

// The one list behind the constructor and ConvertUnit: a length added to the settings but not here
// would keep its old unit while the rest are converted. The pointers reach into this object.
std::array<SLength*, 14> ZTCropFrame::AllLengths() {
    SCropFrameSettings& s = m_settings;
    return {&s.width,         &s.height,         &s.ditch,          &s.cropOffsetX,    &s.cropOffsetY,
            &s.innerWidth,    &s.innerHeight,    &s.innerOffsetX,   &s.innerOffsetY,   &s.safeMarginLeft,
            &s.safeMarginTop, &s.safeMarginRight, &s.safeMarginBottom, &m_mergeDitch};
}

ZTCropFrame::~ZTCropFrame() = default;

void ZTCropFrame::CopyFrom(const ZTCropFrame& other) {
    m_flags = other.m_flags;
    m_unit = other.m_unit;
    m_settings = other.m_settings;
    m_mergeDitch = other.m_mergeDitch;
    m_basePosition = other.m_basePosition;
    m_designationType = other.m_designationType;
}

void ZTCropFrame::ConvertUnit(int32_t unit, double resolution) {
    // Converted from the length's own unit, not from m_unit, so a merge ditch set in another unit
    // also ends up in the common one.
    for (SLength* length : AllLengths()) *length = SLength{ConvertLength(*length, unit, resolution), unit};
    m_unit = unit;
}

bool ZTCropFrame::IsMirrored(bool secondPage) const {
    // kNeverMirror wins over both reasons to mirror; a second page mirrors even without kMirrored.
    return !(m_flags & kNeverMirror) && ((m_flags & kMirrored) || secondPage);
}

double ZTCropFrame::GetGutterShift(double pageWidth, double halfDifference, double resolution, bool secondPage) const {
    if (!(m_flags & kSpread)) return 0.0;
    if (m_flags & kMergeDitch) {
        // Pulls the two pages together until their trims are one merge ditch apart. With a page
        // width of 1000, a trim of 800 and a ditch of 20, r is 100 - 10 = 90: the first trim ends
        // at 900 + 90 = 990 and the second starts at 100 + 910 = 1010.
        const double r = halfDifference - Px(m_mergeDitch, resolution) * 0.5;
        return secondPage ? pageWidth - r : r;
    }
    return secondPage ? pageWidth : 0.0;
}

SPointD ZTCropFrame::GetCropOffset(double resolution, bool secondPage) const {
    double x = Px(m_settings.cropOffsetX, resolution);
    if (IsMirrored(secondPage)) x = -x;
    return SPointD{x, Px(m_settings.cropOffsetY, resolution)};
}

void ZTCropFrame::PageWidth(const SLength& canvasWidth, double resolution, bool secondPage, double& u, double& v) const {
    u = Px(canvasWidth, resolution);
    v = 0.0;
    if (m_flags & kSpread) {
        // Halved before the gutter shift is asked for, since that works with the width of one
        // page: a 2000 px spread with an 800 px trim gives u = 1000 and a half difference of 100.
        u *= 0.5;
        v = GetGutterShift(u, (u - Px(m_settings.width, resolution)) * 0.5, resolution, secondPage);
    }
}

SRectD ZTCropFrame::GetInnerRect(const SLength& canvasWidth, const SLength& canvasHeight, double resolution,
                                 bool secondPage) const {
    double u = 0, v = 0;
    PageWidth(canvasWidth, resolution, secondPage, u, v);
    double ix = Px(m_settings.innerOffsetX, resolution);
    if (IsMirrored(secondPage)) ix = -ix;
    const SPointD o = GetCropOffset(resolution, secondPage);
    const double iw = Px(m_settings.innerWidth, resolution), ih = Px(m_settings.innerHeight, resolution);
    SRectD r;
    // The inner offset comes on top of the crop offset, and both mirror together. With u = 1000,
    // an inner width of 600 and x offsets of 10 and 5, left is 215, or 185 when mirrored, plus the
    // gutter shift.
    r.left = (u - iw) * 0.5 + o.x + ix + v;
    r.top = (Px(canvasHeight, resolution) - ih) * 0.5 + o.y + Px(m_settings.innerOffsetY, resolution);
    r.right = r.left + iw;
    r.bottom = r.top + ih;
    return r;
}

SRectD ZTCropFrame::GetOuterRect(const SLength& canvasWidth, const SLength& canvasHeight, double resolution,
                                 bool secondPage, bool withBleed) const {
    double u = 0, v = 0;
    PageWidth(canvasWidth, resolution, secondPage, u, v);
    const SPointD o = GetCropOffset(resolution, secondPage);
    double w = Px(m_settings.width, resolution), h = Px(m_settings.height, resolution);
    if (withBleed) {
        // Bleed is added on both sides and the box is centred again below, so the trim keeps its
        // place: on a 1000 px page an 800 px trim with 30 px of bleed runs from 70 to 930 instead
        // of 100 to 900.
        const double bleed = Px(m_settings.ditch, resolution);
        w += 2 * bleed;
        h += 2 * bleed;
    }
    SRectD r;
    r.left = v + o.x + (u - w) * 0.5;
    r.top = o.y + (Px(canvasHeight, resolution) - h) * 0.5;
    r.right = r.left + w;
    r.bottom = r.top + h;
    return r;
}

void ZTCropFrame::MarkLengths(double resolution, double lengths[3]) const {
    lengths[0] = Px(SLength{5.0, 2}, resolution);
    lengths[1] = Px(SLength{10.0, 2}, resolution);
    lengths[2] = Px(SLength{20.0, 2}, resolution);
    const double bleed = Px(m_settings.ditch, resolution);
    // Makes the first length equal to the bleed and keeps the 1:2:4 ratio: a 3 mm bleed gives 3, 6
    // and 12 mm. Without bleed the lengths stay at 5, 10 and 20 mm.
    if (bleed > 0 && std::fabs(bleed - lengths[0]) > 1e-8) {
        const double scale = bleed / lengths[0];
        for (int32_t i = 0; i < 3; ++i) lengths[i] *= scale;
    }
}

void ZTCropFrame::AppendCornerMarks(const SLength& canvasWidth, const SLength& canvasHeight, double resolution,
                                    int32_t corner, bool secondPage, bool singleLine, std::vector<SPointD>& points) const {
    if (corner < 0 || corner > 3) return;
    double marks[3];
    MarkLengths(resolution, marks);
    const SRectD trim = GetOuterRect(canvasWidth, canvasHeight, resolution, secondPage, false);
    const double bleed = Px(m_settings.ditch, resolution);
    const bool right = corner == 1 || corner == 2, bottom = corner >= 2;
    // The signs point away from the page, so one set of formulas serves the four corners.
    const double sx = right ? 1.0 : -1.0, sy = bottom ? 1.0 : -1.0;
    const double tx = right ? trim.right : trim.left, ty = bottom ? trim.bottom : trim.top;
    const double bx = tx + sx * bleed, by = ty + sy * bleed;
    const double ex = bx + sx * marks[0], ey = by + sy * marks[1];
    const bool merged = (m_flags & kSpread) && (m_flags & kMergeDitch);
    // On a merged spread these are the corners facing the other page: the left ones of the second
    // page, the right ones of the first. The outward arm at trim height is left out there.
    const bool inner = merged && (secondPage ? (corner == 0 || corner == 3) : (corner == 1 || corner == 2));
    // A single-line corner appends four points; a double-line one appends eight, or six at an
    // inner corner.
    if (singleLine) {
        Segment(points, tx, by, tx, ey);
        if (inner) Segment(points, bx, by, bx, ey);
        else Segment(points, bx, ty, ex, ty);
        return;
    }
    Segment(points, tx, by, tx, ey);
    Segment(points, bx, by, bx, ey);
    Segment(points, bx, by, ex, by);
    if (!inner) Segment(points, bx, ty, ex, ty);
}

void ZTCropFrame::AppendCenterMarks(const SLength& canvasWidth, const SLength& canvasHeight, double resolution,
                                    int32_t side, bool secondPage, std::vector<SPointD>& points) const {
    if (side < 0 || side > 3) return;
    double u = Px(canvasWidth, resolution);
    if (m_flags & kSpread) {
        // This side lies on the gutter, so nothing is appended, whether or not the ditch is
        // merged. Callers can't count on four points for each side.
        if (side == (secondPage ? 0 : 2)) return;
        u *= 0.5;
    }
    double marks[3];
    MarkLengths(resolution, marks);
    const double a = marks[1], c = marks[2];
    const SPointD o = GetCropOffset(resolution, secondPage);
    const double w = Px(m_settings.width, resolution), h = Px(m_settings.height, resolution);
    const double g = GetGutterShift(u, (u - w) * 0.5, resolution, secondPage);
    const double bleed = Px(m_settings.ditch, resolution);
    const double cx = u * 0.5 + o.x, cy = Px(canvasHeight, resolution) * 0.5 + o.y;
    // The edges include the bleed, so the marks begin outside it. With a 1000 px page, an 800 px
    // trim and 30 px of bleed, left is 70, the line runs from 10 to 70 and its crossbar stands at
    // 40.
    const double left = cx - (w * 0.5 + bleed), right = cx + (w * 0.5 + bleed);
    const double top = cy - (h * 0.5 + bleed), bottom = cy + (h * 0.5 + bleed);
    switch (side) {
    case 0:
        Segment(points, left - a + g, cy, left + g, cy);
        Segment(points, left - a / 2 + g, cy - c / 2, left - a / 2 + g, cy + c / 2);
        break;
    case 1:
        Segment(points, cx - c / 2 + g, top - a / 2, cx + c / 2 + g, top - a / 2);
        Segment(points, cx + g, top - a, cx + g, top);
        break;
    case 2:
        Segment(points, right + g, cy, right + a + g, cy);
        Segment(points, right + a / 2 + g, cy - c / 2, right + a / 2 + g, cy + c / 2);
        break;
    default:
        Segment(points, cx - c / 2 + g, bottom + a / 2, cx + c / 2 + g, bottom + a / 2);
        Segment(points, cx + g, bottom, cx + g, bottom + a);
        break;
    }
}

void ZTCropFrame::AppendSafeAreaOutline(const SLength& canvasWidth, const SLength& canvasHeight, double resolution,
                                        const SPointD& offset, std::vector<SPointD>& points) const {
    // The first page's frame is used even on a spread; the caller's offset is what moves the
    // outline elsewhere.
    SRectD r = GetInnerRect(canvasWidth, canvasHeight, resolution, false);
    r.left += offset.x;
    r.right += offset.x;
    r.top += offset.y;
    r.bottom += offset.y;
    // Taken from the inner frame before the safe margins, so uneven margins don't move the cross
    // or the ticks.
    const double cx = (r.left + r.right) * 0.5, cy = (r.top + r.bottom) * 0.5;
    const double sl = r.left + Px(m_settings.safeMarginLeft, resolution);
    const double st = r.top + Px(m_settings.safeMarginTop, resolution);
    const double sr = r.right - Px(m_settings.safeMarginRight, resolution);
    const double sb = r.bottom - Px(m_settings.safeMarginBottom, resolution);
    // The radius is in screen pixels whatever the resolution.
    constexpr double kRadius = 14.0;
    const SPointD centres[4] = {{sl + kRadius, st + kRadius},
                                {sr - kRadius, st + kRadius},
                                {sr - kRadius, sb - kRadius},
                                {sl + kRadius, sb - kRadius}};
    SPointD outline[28];
    // Seven points at 15 degree steps for each corner, clockwise from the top left. For k = 0 the
    // arc runs from (sl, st + 14) to (sl + 14, st), where the top edge begins.
    for (int32_t k = 0; k < 4; ++k)
        for (int32_t i = 0; i < 7; ++i)
            outline[k * 7 + i] = SPointD{centres[k].x - kRadius * SineOfDegrees(90 * k + 90 + 15 * i),
                                         centres[k].y - kRadius * SineOfDegrees(90 * k + 15 * i)};
    // The modulo joins the last point to the first; the straight edges are the segments between
    // one arc's last point and the next arc's first.
    for (int32_t j = 0; j < 28; ++j) Segment(points, outline[j].x, outline[j].y, outline[(j + 1) % 28].x, outline[(j + 1) % 28].y);
    Segment(points, cx - 15, cy, cx + 15, cy);
    Segment(points, cx, cy - 15, cx, cy + 15);
    Segment(points, cx, r.top, cx, r.top + 30);
    Segment(points, cx, r.bottom, cx, r.bottom - 30);
    Segment(points, r.left, cy, r.left + 30, cy);
    Segment(points, r.right, cy, r.right - 30, cy);
}

} // namespace Zantor
