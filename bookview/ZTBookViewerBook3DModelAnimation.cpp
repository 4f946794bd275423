// The 3D book model's movements: opening and closing, turning and jumping, orbiting, zooming, and the
// page areas under the mouse.
#include <algorithm>
#include <cmath>

#include "bookview/ZTBookViewerBook.h"
#include "bookview/ZTBookViewerBook3DModel.h"

namespace Zantor {

namespace {

constexpr float kOpenTilt = float(-10 * kBookDegree);
constexpr float kOrbitAspect = 1.33f;
constexpr float kPi = 3.1415927f;
// Stops 0.001 radians short of a quarter turn, so the cosine of the pitch stays positive and the
// view cannot tip over.
constexpr float kPitchLimit = 1.5697963f;
// Outlines 0 and 2 are seen from the front when wound positively, 1 and 3 negatively.
constexpr int32_t kOutlineWinding[4] = {1, 0, 1, 0};
constexpr int32_t kOutlineAnswer[4] = {3, 2, 3, 2};

SBookViewerVector3 Lerp(const SBookViewerVector3& a, const SBookViewerVector3& b, float t) {
    return a + (b - a) * t;
}

// Tests on which side of each edge the point lies. All three signs must match the winding, so a
// triangle seen from behind never answers, nor does a point exactly on an edge.
bool Inside(const std::array<float, 2>& a, const std::array<float, 2>& b, const std::array<float, 2>& c, float x,
            float y, int32_t winding) {
    const float e1 = (y - c[1]) * (a[0] - c[0]) - (a[1] - c[1]) * (x - c[0]);
    const float e2 = (y - a[1]) * (b[0] - a[0]) - (b[1] - a[1]) * (x - a[0]);
    const float e3 = (y - c[1]) * (c[0] - b[0]) - (x - c[0]) * (c[1] - b[1]);
    if (winding == 0) return e1 < 0 && e2 < 0 && e3 < 0;
    return e1 > 0 && e2 > 0 && e3 > 0;
}

} // namespace

int32_t ZTBookViewerBook3DModel::NextSpreadOrSame(int32_t spread) const {
    int32_t next = spread;
    if (m_book) m_book->GetNextSpread(next, spread);
    return next;
}

int32_t ZTBookViewerBook3DModel::PreviousSpreadOrSame(int32_t spread) const {
    int32_t previous = spread;
    if (m_book) m_book->GetPreviousSpread(previous, spread);
    return previous;
}

// Begins a movement that Animate then drives with t from 0 to 1 and FinishAnimation closes. For a
// jump the target spread must be set beforehand, since it decides both the direction and the
// textures.
void ZTBookViewerBook3DModel::StartAnimation(int32_t kind) {
    m_animationKind = kind;
    switch (kind) {
    case kOpenClose: {
        m_turning = 0;
        m_start = {m_viewRotation, m_eye, m_target, m_bookRotation, m_bookTranslation, m_openState};
        // Any state other than exactly 0 leads to closing, so a start from a half-open book closes
        // it.
        const float open = m_openState == 0 ? 1.0f : 0.0f;
        m_end.openState = open;
        m_end.viewRotation = open == 1 ? QuaternionFromAxisAngle({1, 0, 0}, kOpenTilt) : SBookViewerQuaternion{};
        m_end.target = {};
        // The eye returns to the framing distance, so the movement also undoes an earlier zoom.
        m_end.eye = SBookViewerVector3{} + EyeOffset();
        m_end.bookRotation = OrientationFor(open);
        m_end.bookTranslation = TranslationFor(open);
        break;
    }
    case kTurnForward:
        m_turning = 1;
        m_turnPosition = ForwardStart();
        // No textures are assigned here, because ShowCurrentSpread and the end of a forward turn
        // already assign the current spread together with the next one.
        m_targetSpread = NextSpreadOrSame(m_currentSpread);
        break;
    case kTurnBack:
        m_turning = 1;
        m_turnPosition = ForwardEnd();
        m_targetSpread = PreviousSpreadOrSame(m_currentSpread);
        AssignSpreadTextures(m_currentSpread, m_targetSpread);
        break;
    case kJump:
        m_turning = 1;
        m_turnPosition = m_currentSpread < m_targetSpread ? ForwardStart() : ForwardEnd();
        AssignSpreadTextures(m_currentSpread, m_targetSpread);
        break;
    default:
        break;
    }
}

// Each value is computed from the start and t alone, so frames may be skipped or repeated. A
// forward turn that starts at -1 is at -0.5 for t = 0.25 and at 1 for t = 1.
void ZTBookViewerBook3DModel::Animate(float t) {
    switch (m_animationKind) {
    case kOpenClose:
        m_viewRotation = Slerp(m_start.viewRotation, m_end.viewRotation, t);
        m_eye = Lerp(m_start.eye, m_end.eye, t);
        m_target = Lerp(m_start.target, m_end.target, t);
        m_bookRotation = Slerp(m_start.bookRotation, m_end.bookRotation, t);
        m_bookTranslation = Lerp(m_start.bookTranslation, m_end.bookTranslation, t);
        m_openState = m_start.openState + (m_end.openState - m_start.openState) * t;
        break;
    case kTurnForward: {
        const float s = ForwardStart();
        m_turnPosition = s + 2 * t * -s;
        break;
    }
    case kTurnBack: {
        const float e = ForwardEnd();
        m_turnPosition = e - 2 * t * e;
        break;
    }
    case kJump:
        m_turnPosition = m_currentSpread < m_targetSpread ? ForwardStart() + 2 * t * ForwardEnd()
                                                          : ForwardEnd() - 2 * t * ForwardEnd();
        break;
    default:
        break;
    }
}

void ZTBookViewerBook3DModel::FinishAnimation() {
    switch (m_animationKind) {
    case kOpenClose:
        // The end values are copied rather than taken from the last Animate call, because the
        // drawing and OrientationFor compare the open state with exactly 0.
        m_viewRotation = m_end.viewRotation;
        m_eye = m_end.eye;
        m_target = m_end.target;
        m_bookRotation = m_end.bookRotation;
        m_bookTranslation = m_end.bookTranslation;
        m_openState = m_end.openState;
        if (m_openState == 1) m_turnPosition = ForwardEnd();
        break;
    case kTurnForward:
    case kJump: {
        m_turning = 0;
        const int32_t p = m_targetSpread;
        // Prepares the pair for the next forward turn: the spread just reached and the one after
        // it.
        AssignSpreadTextures(p, NextSpreadOrSame(p));
        m_currentSpread = p;
        m_targetSpread = -1;
        break;
    }
    case kTurnBack:
        m_turning = 0;
        // The textures stay as they are: StartAnimation assigned the old spread and this one,
        // which is the pair now needed.
        m_currentSpread = m_targetSpread;
        m_targetSpread = -1;
        break;
    default:
        break;
    }
    m_animationKind = kNoAnimation;
}

void ZTBookViewerBook3DModel::ShowCurrentSpread() {
    AssignSpreadTextures(m_currentSpread, NextSpreadOrSame(m_currentSpread));
}

// Reads pitch and yaw back from the view rotation, changes them and rebuilds the rotation without
// roll. A drag across the full width turns the book 1.33 half turns, one across the full height
// half a turn before clamping.
void ZTBookViewerBook3DModel::Orbit(float dx, float dy, bool first) {
    // Without a viewport size a movement has no measure.
    if (m_viewportWidth <= 0 || m_viewportHeight <= 0) return;
    const float nx = dx * kOrbitAspect / float(m_viewportWidth);
    float ny = dy / float(m_viewportHeight);
    if (std::sqrt(nx * nx + ny * ny) == 0) return;
    const SBookViewerMatrix3 m = QuaternionToMatrix(m_viewRotation);
    float pitch = std::atan2(-m[2][1], m[1][1]);
    float yaw = std::atan2(-m[0][2], m[0][0]);
    // Negative when the view has turned past a quarter to the back. It is kept for the whole drag
    // so that the vertical direction does not flip midway.
    if (first) m_dragInverted = m[2][2] < 0;
    if (m_dragInverted) ny = -ny;
    pitch = std::clamp(pitch + ny * kPi, -kPitchLimit, kPitchLimit);
    yaw = yaw + nx * kPi;
    const float sp = std::sin(pitch), cp = std::cos(pitch), sy = std::sin(yaw), cy = std::cos(yaw);
    // The angles above are read from this same layout: -m[2][1] is the sine and m[1][1] the cosine
    // of the pitch, -m[0][2] and m[0][0] those of the yaw. Changing one requires changing the
    // other.
    const SBookViewerMatrix3 r{{{cy, 0, -sy}, {sp * sy, cp, sp * cy}, {cp * sy, -sp, cp * cy}}};
    m_viewRotation = QuaternionFromMatrix(r);
}

// Multiplies the eye's distance from the target, keeping one book diagonal clear of the near and
// far planes. With a diagonal of 360 and a near distance of 30 the eye comes no closer than 390.
// The far limit is applied last and wins if the two conflict.
void ZTBookViewerBook3DModel::Zoom(float factor) {
    const float d = std::sqrt(m_width * m_width + m_height * m_height + m_thickness * m_thickness);
    const SBookViewerVector3 v = m_target - m_eye;
    const float g = Length(v);
    float l = g * factor;
    l = std::max(l, d + m_nearDistance);
    l = std::min(l, m_farDistance - d);
    // With the eye on the target there is no direction to keep and the division would fail, so the
    // z axis is used.
    if (g == 0) m_eye = m_target + SBookViewerVector3{0, 0, l};
    else m_eye = m_target - v * (l / g);
}

void ZTBookViewerBook3DModel::SetPageOutline(int32_t index, const std::vector<std::array<float, 2>>& corners) {
    m_pageOutlines.at(size_t(index)) = corners;
}

int32_t ZTBookViewerBook3DModel::HitTest(float x, float y) const {
    for (size_t i = 0; i < m_pageOutlines.size(); ++i) {
        const auto& p = m_pageOutlines[i];
        if (p.size() != 4) continue;
        // Corners come as start pair, then end pair, so triangles 0-1-2 and 3-2-1 cover the
        // quadrilateral with the same winding. The lowest matching outline wins.
        if (Inside(p[0], p[1], p[2], x, y, kOutlineWinding[i]) || Inside(p[3], p[2], p[1], x, y, kOutlineWinding[i]))
            return kOutlineAnswer[i];
    }
    return 0;
}

} // namespace Zantor
