#pragma once
// The process-wide tool manager: keeps which buttons are held, remaps a modified left button to the
// middle or right one and hands pointer input to its current tool. Tools work on one scene manager; a
// tool whose scene manager is gone ignores events. The base tool navigates the camera: the left drag
// orbits, the right one dollies (zooms the frustum with the third modifier), the middle one pans.
#include <cstdint>
#include <map>

namespace N3DCore {

class N3DSceneManager;
class N3DSelect;

class N3DToolCommon {
public:
    N3DToolCommon() = default;
    N3DToolCommon(const N3DToolCommon&) = delete;
    N3DToolCommon& operator=(const N3DToolCommon&) = delete;
    virtual ~N3DToolCommon() = default;

    virtual void OnMouseMove(int32_t x, int32_t y, int32_t first, int32_t second, int32_t third);
    virtual void OnTwistStep(int32_t, int32_t step, int32_t x, int32_t y, int32_t, int32_t twistManipulators, int32_t);
    virtual void OnLeftButton(int32_t phase, int32_t x, int32_t y, int32_t first, int32_t second, int32_t third);
    virtual void OnRightButton(int32_t phase, int32_t x, int32_t y, int32_t first, int32_t second, int32_t third);
    virtual void OnMiddleButton(int32_t phase, int32_t x, int32_t y, int32_t first, int32_t second, int32_t third);
    virtual void OnLeftDrag(int32_t x, int32_t y, int32_t first, int32_t second, int32_t third, float speed);
    virtual void OnRightDrag(int32_t x, int32_t y, int32_t first, int32_t second, int32_t third, float speed);
    virtual void OnMiddleDrag(int32_t x, int32_t y, int32_t first, int32_t second, int32_t third);
    virtual int32_t GetLastX() const { return lastX; }
    virtual int32_t GetLastY() const { return lastY; }

    bool leftHeld = false;
    bool rightHeld = false;
    bool middleHeld = false;
    bool leftDragStarted = false;
    bool rightDragStarted = false;
    bool modified = false;
    int32_t lastX = 0, lastY = 0;
    N3DSceneManager* sceneManager = nullptr;

protected:
    // A drag's common start: false (nothing happens) without a scene manager, without motion, or while the
    // button's drag has not passed the threshold; otherwise the operation is published.
    bool BeginDrag(int32_t operation, int32_t dx, int32_t dy, bool* started);
    // The drag threshold alone: true once the button's drag has started.
    static bool PassThreshold(int32_t dx, int32_t dy, bool& started);
    // The orbit of a left drag at `rate` radians per pixel (a pan for an orthographic camera); with announce
    // the sub-operation is published, and with notify too event 2000.
    void OrbitCamera(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t first, int32_t second, int32_t third,
                     bool announce, bool notify = true, float rate = -0.004f);
    // The right drag's camera change by the dolly factor of dy: a truck along the view, a frustum zoom or a
    // dolly; then the position is recorded.
    void ZoomCamera(int32_t x, int32_t y, int32_t dy, bool truck, bool frustum, float perPixel);
    // Equal motions up and down cancel: up multiplies by 1 + t, down divides by it, t = dy x perPixel.
    static float DollyFactor(int32_t dy, float perPixel = 0.005f);
    // A press's pick: the node under the point into the hover set and, when there is one, into the main
    // selection, whose layer becomes current.
    void PickForPress(int32_t x, int32_t y);
    // Replace-picks (or toggle-picks) the node under the point into the set.
    void PickInto(N3DSelect& set, int32_t x, int32_t y, bool toggle);
    void Record(int32_t x, int32_t y) {
        lastX = x;
        lastY = y;
    }
};

// The twist tool: the left drag twists the selected joints (else orbits) from the first pixel on.
class N3DTwistTool : public N3DToolCommon {
public:
    void OnTwistStep(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void OnLeftButton(int32_t phase, int32_t x, int32_t y, int32_t first, int32_t second, int32_t third) override;
    void OnLeftDrag(int32_t x, int32_t y, int32_t first, int32_t second, int32_t third, float speed) override;
    void OnRightDrag(int32_t x, int32_t y, int32_t first, int32_t second, int32_t third, float speed) override;
};

// The bind tool: left clicks toggle nodes in the multiple selection.
class N3DBindTool : public N3DToolCommon {
public:
    void OnTwistStep(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void OnLeftButton(int32_t phase, int32_t x, int32_t y, int32_t first, int32_t second, int32_t third) override;
};

// The camera tool: navigation only.
class N3DCameraTool : public N3DToolCommon {
public:
    void OnMouseMove(int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void OnTwistStep(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void OnLeftButton(int32_t, int32_t x, int32_t y, int32_t, int32_t, int32_t) override { Record(x, y); }
};

class N3DToolManager {
public:
    N3DToolManager();
    N3DToolManager(const N3DToolManager&) = delete;
    N3DToolManager& operator=(const N3DToolManager&) = delete;
    virtual ~N3DToolManager();

    virtual void OnMouseMove(int32_t x, int32_t y, int32_t first, int32_t second, int32_t third);
    virtual void OnMouseDrag(int32_t x, int32_t y, int32_t first, int32_t second, int32_t third, float speed);
    virtual void OnTwistStep(int32_t a, int32_t step, int32_t x, int32_t y, int32_t e, int32_t twistManipulators,
                             int32_t g);
    virtual void OnMouseButton(int32_t button, int32_t phase, int32_t x, int32_t y, int32_t first, int32_t second,
                               int32_t third);

    // The move tool (0), which becomes current, and the twist (1), bind (2) and camera (3) tools.
    void CreateTools();
    // Takes ownership; a tool of id 0 (the move tool's) becomes current when none is.
    void AddTool(int32_t id, N3DToolCommon* tool);
    void SetSceneManager(N3DSceneManager* manager);
    // Every tool that names the manager forgets it.
    void ForgetSceneManager(const N3DSceneManager* manager);
    bool IsToolModified() const { return currentTool && currentTool->modified; }
    void SetToolModified(bool value) {
        if (currentTool) currentTool->modified = value;
    }

    std::map<int32_t, N3DToolCommon*> tools;
    N3DToolCommon* currentTool = nullptr;
};

// The process-wide tool manager, made on first use and destroyed at exit.
N3DToolManager* GetToolManager(int32_t argument = 0);
// The manager when it has been made, else null; makes nothing.
N3DToolManager* FindToolManager();

} // namespace N3DCore
