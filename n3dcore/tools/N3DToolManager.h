#pragma once
// The process-wide tool manager: keeps which buttons are held, remaps a modified left button to the
// middle or right one and hands pointer input to its current tool. Tools work on one scene manager; a
// tool whose scene manager is gone ignores events. The base tool navigates the camera: the left drag
// orbits, the right one dollies (zooms the frustum with the third modifier), the middle one pans.
#include <cstdint>
#include <map>

namespace N3DCore {

class N3DSceneManager;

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
    void Record(int32_t x, int32_t y) {
        lastX = x;
        lastY = y;
    }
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

    // The tools of the move, twist, bind and camera kinds; none are built yet.
    void CreateTools();
    // Takes ownership; the first tool added becomes current.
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
