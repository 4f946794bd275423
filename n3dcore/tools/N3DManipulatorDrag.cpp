/*
 * Turns mouse positions into drag results, using state stored earlier. UpdateFrames, directly or
 * through its camera and view forms, sets the centre, the screen axes, the scale and seven sets of
 * ring axes; the ring and rotation methods read them. Begin records the grabbed pixel and point,
 * and the point methods measure from that record, so it has to run before them. Null vectors throw
 * inside Unit, and the methods that call it turn the exception into false or a zero angle.
 */
#include "n3dcore/tools/N3DManipulatorDrag.h"

#include <Imath/ImathQuat.h>

#include <algorithm>
#include <cmath>

#include "n3dcore/ik/N3DIKMatrix.h"
#include "n3dcore/scene/N3DAxes.h"
#include "n3dcore/scene/N3DBonePerspective.h"
#include "n3dcore/scene/N3DCamera.h"
#include "n3dcore/scene/N3DNode.h"

namespace N3DCore {

using Imath::M33f;
using Imath::M44f;
using Imath::V3f;

namespace {

constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kTiny = 2.3509887e-38f;

V3f Row(const M44f& m, int r) { return V3f(m[r][0], m[r][1], m[r][2]); }

M33f Linear(const M44f& m) {
    return M33f(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
}

V3f RowOf(const M33f& m, int r) { return V3f(m[r][0], m[r][1], m[r][2]); }

// Imath's rule: a null vector throws.
V3f Unit(const V3f& v) { return v.normalizedExc(); }

// The pair divided by the larger of its length and 0.00001.
void Scaled(float& c, float& s) {
    const float length = std::max(std::sqrt(c * c + s * s), 0.00001f);
    c /= length;
    s /= length;
}

// Below this 1 + P00 the twist is found from P's x row instead (a turn of nearly half a turn).
constexpr float kTwistFirstTurn = 0.001f;
// Below this P01^2 + P02^2, with 1 + P00 that small too, the turn is a half turn about an axis across x.
constexpr float kHalfTurnAcross = 1e-10f;

// The swung axis c * row - s * rowX, the pair divided by its length; a pair shorter than 0.00001 (a half
// turn, where no swing separates from the twist) leaves the row itself.
V3f SwungAxis(float c, float s, const V3f& row, const V3f& rowX) {
    if (std::sqrt(c * c + s * s) < 0.00001f) return row;
    // For unit axes c = 1 + cos and s = sin of the swing, and dividing by the length leaves the
    // cosine and sine of half of it. A swing of 90 degrees about z gives the pair 1, 1, then
    // 0.707, 0.707: the y axis is turned by 45 degrees.
    Scaled(c, s);
    return row * c - rowX * s;
}

bool IsFinite(const V3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The parameter along the line origin + t dir that meets the plane; false when they are parallel.
bool MeetPlane(const V3f& origin, const V3f& dir, const V3f& normal, const V3f& point, V3f& out) {
    const float den = dir.dot(normal);
    if (den == 0.0f) return false;
    // The parameter may be negative, so a plane behind the origin is met as well. Only an exact
    // zero counts as parallel; a nearly parallel line gives a very distant point.
    out = origin + dir * ((point - origin).dot(normal) / den);
    return true;
}

float AxisAmount(const V3f& a, const V3f& b, float dx, float dy) {
    const float x = b.x - a.x, y = b.y - a.y;
    const float square = x * x + y * y;
    const float length = square < kTiny ? N3DIKLength2D(x, y) : std::sqrt(square);
    const float length2 = length * length;
    // An image shorter than about 0.00035 on the screen has no usable direction, and dividing by
    // its square would blow up the result.
    if (length2 < kEpsilon) return 0.0f;
    // Projection onto the image, in units of its length: for an image of (40, 30) and a movement
    // of (20, 15) this is (800 + 450) / 2500 = 0.5, half the axis.
    return (dx * x + dy * y) / length2;
}

} // namespace

N3DManipulatorDrag::N3DManipulatorDrag() {
    // Imath's default constructor leaves a vector's components unset, and UpdateFrames can return
    // before it reaches the frames, so they need a value from the start.
    for (auto& frame : frames) {
        for (V3f& axis : frame) axis = V3f(0.0f);
    }
}

void N3DManipulatorDrag::Begin(int32_t x, int32_t y, const V3f& world, const M44f* objectMatrix) {
    grabX = x;
    grabY = y;
    grabWorld = world;
    // Holds the centre left by the last frame update, so that update has to come before the grab.
    centreAtGrab = centre;
    // Kept in the object's own space, so that multiplying by a later object matrix tells where the
    // grabbed point has gone. Without a matrix the world point is stored as it is.
    grabLocal = objectMatrix ? world * objectMatrix->inverse() : world;
}

V3f N3DManipulatorDrag::GetViewPlanePoint(int32_t x, int32_t y, const N3DCamera& camera) const {
    const float s = camera.GetPixelsPerUnitAtPoint(grabWorld);
    // A scale of zero or one not finite (a degenerate view) leaves the point where it was grabbed.
    if (!std::isfinite(s) || s == 0.0f) return grabWorld;
    const float dx = float(x - grabX), dy = float(y - grabY);
    // Screen y grows downwards, hence the minus. At 50 pixels per unit, a mouse 100 pixels right
    // and 50 down of the grab moves the point 2 units right and 1 down.
    return grabWorld + (camera.GetRightAxis() * dx - camera.GetUpAxis() * dy) / s;
}

V3f N3DManipulatorDrag::GetViewPlanePointInView(int32_t x, int32_t y, const N3DBonePerspectiveRecord* view) const {
    const N3DCamera* camera = view ? view->GetCamera() : nullptr;
    if (!camera) return V3f(0.0f);
    const float s = view->PixelsPerUnit(grabWorld);
    if (!std::isfinite(s) || s == 0.0f) return grabWorld;
    const float dx = float(x - grabX), dy = float(y - grabY);
    return grabWorld + (camera->GetRightAxis() * dx - camera->GetUpAxis() * dy) / s;
}

V3f N3DManipulatorDrag::GetDepthOffset(int32_t x, int32_t y, const N3DCamera& camera, const M44f& objectMatrix) const {
    // The grabbed point as the given matrix places it now. Its screen depth is reused for the
    // cursor, so the result is the step still to go parallel to the screen, not the movement since
    // the grab.
    const V3f p = grabLocal * objectMatrix;
    const float z = camera.WorldToScreen(p).z;
    return camera.ScreenToWorld(V3f(float(x), float(y), z)) - p;
}

V3f N3DManipulatorDrag::GetOffsetFromGrab(const V3f& point, const M44f& objectMatrix) const {
    // With the matrix from the time of the grab this is the whole movement; with the object's
    // current matrix it is what remains of it.
    return point - grabLocal * objectMatrix;
}

void N3DManipulatorDrag::GetRingFrame(N3DManipulatorHandle& handle, int32_t axisIndex) const {
    GetRingFrameAt(handle, frameIndex, axisIndex);
}

void N3DManipulatorDrag::GetRingFrameAt(N3DManipulatorHandle& handle, int32_t frame, int32_t axisIndex) const {
    // Any index outside the table, negative ones included, falls back to the line of sight instead
    // of reading past the array.
    const V3f axis = (axisIndex > 2 || axisIndex < 0 || frame < 0 || frame > 6) ? viewAxis : frames[frame][axisIndex];
    handle.centre = centre;
    handle.axis = axis;
    handle.flag = 0;
    V3f u, v;
    // For unit axes the squared cross product is the squared sine of the angle between them, so
    // 0.001 is about 1.8 degrees. A ring that faces the viewer more squarely than that is drawn as
    // a full circle on the screen axes, since its own axis and the line of sight no longer fix a
    // direction; the others get a half circle.
    if (axis.cross(viewAxis).length2() > 0.001f && BuildOrthonormalAxes(axis, -viewAxis, u, v)) {
        handle.u = u;
        handle.v = v;
        handle.arcExtent = 3.14159274f;
    } else {
        handle.u = screenUp;
        handle.v = screenSide;
        handle.arcExtent = 6.28318548f;
    }
}

bool N3DManipulatorDrag::UpdateFrames(const N3DManipulatorFrameInput& in) {
    try {
        const M44f& m = in.manipulator;
        const M44f& o = in.object;
        const V3f ax = Unit(Row(m, 0)), ay = Unit(Row(m, 1)), az = Unit(Row(m, 2));
        centre = Row(m, 3);
        // Throws when the eye sits on the centre; the next line throws when up runs along the line
        // of sight.
        viewAxis = Unit(centre - in.eye);
        // With up (0, 1, 0) and a line of sight (0, 0, -1) this gives (-1, 0, 0), and the cross
        // product below gives (0, 1, 0). Swapping the operands would flip the side axis and,
        // through it, screenUp.
        screenSide = Unit(in.up.cross(viewAxis));
        screenUp = Unit(viewAxis.cross(screenSide));
        if (takeScale) scale = in.scale;
        for (int f : {1, 6}) {
            frames[f][0] = ax;
            frames[f][1] = ay;
            frames[f][2] = az;
        }
        // Taken without normalising, so a scaled object gives axes that are not of unit length.
        for (int k = 0; k < 3; ++k) frames[2][k] = Row(o, k);
        frames[3][0] = V3f(1, 0, 0);
        frames[3][1] = V3f(0, 1, 0);
        frames[3][2] = V3f(0, 0, 1);
        frames[4][0] = screenSide;
        frames[4][1] = screenUp;
        frames[4][2] = -viewAxis;

        const M33f mo = Linear(o);
        // Entry [i][j] is the dot product of manipulator axis i and object axis j. With
        // orthonormal rows P is the rotation that takes the object's axes to the manipulator's: m
        // = P * o.
        const M33f p = Linear(m) * mo.transposed();
        const V3f angles = ExtractEulerAngles(p);
        const Imath::Quatf qx = Imath::Quatf().setAxisAngle(ax, angles.x);
        const Imath::Quatf qy = Imath::Quatf().setAxisAngle(ay, angles.y);
        const M33f undoX = qx.inverse().toMatrix33(), undoY = qy.inverse().toMatrix33();
        frames[5][0] = ax;
        frames[5][1] = ay * undoX;
        // Row vectors take the left factor first: z is turned back about y, then about x. The
        // other order gives a different axis as soon as both angles matter.
        frames[5][2] = az * undoY * undoX;

        if (!in.variant) {
            frames[0][0] = Row(m, 0);
            frames[0][1] = SwungAxis(1.0f + p[0][0], p[0][1], RowOf(mo, 1), RowOf(mo, 0));
            frames[0][2] = SwungAxis(1.0f + p[0][0], p[0][2], RowOf(mo, 2), RowOf(mo, 0));
        } else {
            // The twist of P about x. Past nearly half a turn it is found from P's x row, whose parts across
            // x are small: their ratio is divided by its length, and at a half turn about an axis across x,
            // where they are rounding residues, it is taken as no twist.
            const float across = p[0][1] * p[0][1] + p[0][2] * p[0][2];
            float c = 1.0f, s = 0.0f;
            if (1.0f + p[0][0] > kTwistFirstTurn) {
                // For a pure twist P00 is 1 and this is its cosine, with the sine below. A quarter
                // turn has P11 = P22 = 0, P12 = 1 and P21 = -1, so c = 0 and s = 2 / 2 = 1.
                c = (p[1][1] + p[2][2]) / (1.0f + p[0][0]);
                s = (p[1][2] - p[2][1]) / (1.0f + p[0][0]);
            } else if (across >= kHalfTurnAcross) {
                // For a unit x row, across equals (1 - P00)(1 + P00), so f is 1 / (1 + P00)
                // without the digits lost when P00 is close to -1.
                const float f = (1.0f - p[0][0]) / across;
                c = f * (p[1][1] + p[2][2]);
                s = f * (p[1][2] - p[2][1]);
                const float length = std::sqrt(c * c + s * s);
                c = length > 0.0f ? c / length : 1.0f;
                s = length > 0.0f ? s / length : 0.0f;
            }
            if (!std::isfinite(c) || !std::isfinite(s) || (c == 0.0f && s == 0.0f)) {
                c = 1.0f;
                s = 0.0f;
            }
            const M33f n(1, 0, 0, 0, c, s, 0, -s, c);
            // Takes the twist out of P, so that only the swing is left for SwungAxis, which then
            // works on the object's axes already twisted by n. For the quarter turn above q is the
            // identity and the second axis is the object's z.
            const M33f q = p * n.transposed();
            const M33f r = n * mo;
            frames[0][0] = Row(o, 0);
            frames[0][1] = SwungAxis(1.0f + q[0][0], q[0][1], RowOf(r, 1), RowOf(r, 0));
            frames[0][2] = SwungAxis(1.0f + q[0][0], q[0][2], RowOf(r, 2), RowOf(r, 0));
        }
        // A frame that is not finite draws no ring and turns nothing.
        for (const auto& frame : frames)
            for (const V3f& axis : frame)
                if (!IsFinite(axis)) return false;
        return true;
    } catch (...) {
        return false;
    }
}

bool N3DManipulatorDrag::UpdateFramesForCamera(const M44f& manipulator, const M44f& object, float gizmoPixels,
                                               bool variant, const N3DCamera& camera) {
    N3DManipulatorFrameInput in{manipulator, object, camera.GetPosition(), camera.GetUpAxis(), 1.0f, variant};
    // World length that covers gizmoPixels at the centre: 100 pixels at 50 pixels per unit make 2
    // units.
    in.scale = gizmoPixels / camera.GetPixelsPerUnitAtPoint(Row(manipulator, 3));
    return UpdateFrames(in);
}

bool N3DManipulatorDrag::UpdateFramesForView(const M44f& manipulator, const M44f& object, float gizmoPixels,
                                             bool variant, const N3DBonePerspectiveRecord* view) {
    const N3DCamera* camera = view ? view->GetCamera() : nullptr;
    if (!camera) return false;
    N3DManipulatorFrameInput in{manipulator, object, camera->GetPosition(), camera->GetUpAxis(), 1.0f, variant};
    in.scale = view->ScaledDistance(Row(manipulator, 3), gizmoPixels);
    return UpdateFrames(in);
}

float N3DManipulatorDrag::GetRotationAngle(const N3DManipulatorHandle& handle, const V3f& eye, const V3f& viewDirection,
                                           const V3f& previousPoint, const V3f& currentPoint, bool orthographic,
                                           float factor) const {
    try {
        const V3f d = orthographic ? viewDirection : Unit(handle.centre - eye);
        // In perspective both lines leave the eye through the points; in an orthographic view they
        // start at the points and run parallel. viewDirection is used as given for d there, so the
        // 0.2 test expects a unit vector.
        const V3f dirPrevious = orthographic ? viewDirection : previousPoint - eye;
        const V3f dirCurrent = orthographic ? viewDirection : currentPoint - eye;
        const V3f originPrevious = orthographic ? previousPoint : eye;
        const V3f originCurrent = orthographic ? currentPoint : eye;
        V3f a, b;
        // The ring is within about 11.5 degrees of edge-on, where its plane meets the mouse lines
        // far away or not at all. Movement is measured instead on a plane facing the viewer, scale
        // units before the centre, along the direction across the ring's axis.
        if (std::fabs(d.dot(handle.axis)) < 0.2f) {
            const V3f normal = Unit(viewDirection);
            const V3f through = handle.centre - viewDirection * scale;
            if (!MeetPlane(originPrevious, dirPrevious, normal, through, a) ||
                !MeetPlane(originCurrent, dirCurrent, normal, through, b))
                return 0.0f;
            const V3f t = Unit(handle.axis.cross(viewDirection));
            const V3f m = b - a;
            if (m.length2() < kEpsilon) return 0.0f;
            // Only this branch uses factor: 2 units along t at scale 4 and factor 100 give 2 / 4 *
            // 100 * 0.01 = 0.5 radians.
            const float amount = m.dot(t) / scale * factor * 0.01f;
            return std::isfinite(amount) ? amount : 0.0f;
        }
        if (!MeetPlane(originPrevious, dirPrevious, handle.axis, handle.centre, a) ||
            !MeetPlane(originCurrent, dirCurrent, handle.axis, handle.centre, b))
            return 0.0f;
        const V3f ua = Unit(a - handle.centre), ub = Unit(b - handle.centre);
        // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
        const float angle = std::acos(std::clamp(ua.dot(ub), -1.0f, 1.0f));
        // A handle or pointer that is not finite turns nothing.
        if (!std::isfinite(angle) || !std::isfinite(ua.cross(ub).dot(handle.axis))) return 0.0f;
        // acos knows no direction, so the sign comes from the cross product: about the z axis,
        // from +x to +y is a positive quarter turn and the way back a negative one.
        return ua.cross(ub).dot(handle.axis) < 0.0f ? -angle : angle;
    } catch (...) {
        return 0.0f;
    }
}

float N3DManipulatorDrag::GetRotationAngleForCamera(const N3DManipulatorHandle& handle, int32_t x, int32_t y,
                                                    int32_t dx, int32_t dy, float factor,
                                                    const N3DCamera& camera) const {
    // dx and dy are the step since the last position, so the result is the turn for that step
    // alone and the caller has to add the steps up.
    const V3f previous = camera.ScreenToWorld(V3f(float(x - dx), float(y - dy), 1.0f));
    const V3f current = camera.ScreenToWorld(V3f(float(x), float(y), 1.0f));
    return GetRotationAngle(handle, camera.GetPosition(), camera.GetViewDirection(), previous, current,
                            camera.GetFrustum().orthographic(), factor);
}

float N3DManipulatorDrag::GetRotationAngleForView(const N3DManipulatorHandle& handle, int32_t x, int32_t y, int32_t dx,
                                                  int32_t dy, float factor, const N3DBonePerspectiveRecord* view) const {
    const N3DCamera* camera = view ? view->GetCamera() : nullptr;
    if (!camera) return 0.0f;
    // The points come from the view's own mapping, while the eye and direction are its camera's.
    const V3f previous = view->ScreenToWorld(V3f(float(x - dx), float(y - dy), 1.0f));
    const V3f current = view->ScreenToWorld(V3f(float(x), float(y), 1.0f));
    return GetRotationAngle(handle, camera->GetPosition(), camera->GetViewDirection(), previous, current,
                            camera->GetFrustum().orthographic(), factor);
}

float GetAxisDragAmount(const N3DManipulatorHandle& handle, float dx, float dy, const N3DCamera& camera) {
    // The axis's image runs from the centre to the centre plus one axis vector, so a result of 0.5
    // stands for moving by half of handle.axis, whatever its length.
    return AxisAmount(camera.WorldToScreen(handle.centre), camera.WorldToScreen(handle.centre + handle.axis), dx, dy);
}

float GetAxisDragAmountInView(const N3DManipulatorHandle& handle, float dx, float dy,
                              const N3DBonePerspectiveRecord* view) {
    if (!view || !view->GetCamera()) return 0.0f;
    return AxisAmount(view->WorldToScreen(handle.centre), view->WorldToScreen(handle.centre + handle.axis), dx, dy);
}

} // namespace N3DCore
