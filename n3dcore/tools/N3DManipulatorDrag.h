#pragma once
// What the on-screen gizmo keeps between mouse events of a drag, and the geometry that turns mouse
// positions into world points, movements along a handle's axis and turns about a ring. Row vectors
// throughout. Each operation comes for a camera and for a view record; a view without a camera gives 0.
#include <cstdint>

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

namespace N3DCore {

class N3DCamera;
class N3DBonePerspectiveRecord;

struct N3DManipulatorHandle {
    int32_t owner = 0;  // the manipulator's
    Imath::V3f centre{0.0f}, axis{0.0f}, u{0.0f}, v{0.0f};
    uint8_t flag = 0;
    float arcExtent = 0.0f;
};

// What a frame update starts from.
struct N3DManipulatorFrameInput {
    Imath::M44f manipulator;  // rows: the x, y and z axes, then the centre
    Imath::M44f object;
    Imath::V3f eye{0.0f}, up{0.0f, 1.0f, 0.0f};
    float scale = 1.0f;
    bool variant = false;
};

class N3DManipulatorDrag {
public:
    N3DManipulatorDrag();

    void Begin(int32_t x, int32_t y, const Imath::V3f& grabWorld, const Imath::M44f* objectMatrix);
    Imath::V3f GetViewPlanePoint(int32_t x, int32_t y, const N3DCamera& camera) const;
    Imath::V3f GetViewPlanePointInView(int32_t x, int32_t y, const N3DBonePerspectiveRecord* view) const;
    Imath::V3f GetDepthOffset(int32_t x, int32_t y, const N3DCamera& camera, const Imath::M44f& objectMatrix) const;
    Imath::V3f GetOffsetFromGrab(const Imath::V3f& point, const Imath::M44f& objectMatrix) const;

    // Axis axisIndex of the current frame, or the line of sight for an index past 2.
    void GetRingFrame(N3DManipulatorHandle& handle, int32_t axisIndex) const;
    void GetRingFrameAt(N3DManipulatorHandle& handle, int32_t frame, int32_t axisIndex) const;

    // False when an axis cannot be normalised; the fields written by then stay.
    bool UpdateFrames(const N3DManipulatorFrameInput& input);
    bool UpdateFramesForCamera(const Imath::M44f& manipulator, const Imath::M44f& object, float gizmoPixels,
                               bool variant, const N3DCamera& camera);
    bool UpdateFramesForView(const Imath::M44f& manipulator, const Imath::M44f& object, float gizmoPixels,
                             bool variant, const N3DBonePerspectiveRecord* view);

    // Radians about the handle's axis between the two world points (taken at screen depth 1).
    float GetRotationAngle(const N3DManipulatorHandle& handle, const Imath::V3f& eye, const Imath::V3f& viewDirection,
                           const Imath::V3f& previousPoint, const Imath::V3f& currentPoint, bool orthographic,
                           float factor) const;
    float GetRotationAngleForCamera(const N3DManipulatorHandle& handle, int32_t x, int32_t y, int32_t dx, int32_t dy,
                                    float factor, const N3DCamera& camera) const;
    float GetRotationAngleForView(const N3DManipulatorHandle& handle, int32_t x, int32_t y, int32_t dx, int32_t dy,
                                  float factor, const N3DBonePerspectiveRecord* view) const;

    uint8_t takeScale = 1;
    Imath::V3f centre{0.0f};
    Imath::V3f viewAxis{0.0f};
    Imath::V3f screenUp{0.0f};
    Imath::V3f screenSide{0.0f};
    int32_t reserved = 0;
    int32_t setting1 = 0, setting2 = 1;
    int32_t frameIndex = 0;
    int32_t setting3 = 4;
    float scale = 1.0f;
    int32_t unused = 0;
    Imath::V3f grabWorld{0.0f};
    Imath::V3f grabLocal{0.0f};
    Imath::V3f centreAtGrab{0.0f};
    int32_t grabX = 0, grabY = 0;
    Imath::V3f frames[7][3];
};

// The mouse movement in lengths of the axis's screen image; 0 for an image too short to measure.
float GetAxisDragAmount(const N3DManipulatorHandle& handle, float dx, float dy, const N3DCamera& camera);
float GetAxisDragAmountInView(const N3DManipulatorHandle& handle, float dx, float dy,
                              const N3DBonePerspectiveRecord* view);

} // namespace N3DCore
