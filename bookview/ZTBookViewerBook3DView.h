#pragma once
// The book viewer's 3D view: it embeds the 3D book model, turns clicks on page corners, drags, double
// clicks, the wheel and the dialog's commands into the model's animations, advances them on a 33 ms timer
// with a step that grows with the last frame's drawing time, follows the page area under the pointer with
// the cursor, and tells its listeners when the open spread has changed.
#include <cstdint>
#include <memory>

#include "bookview/ZTBookViewerBook3DModel.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTBookViewerBook;
class ZTGraphicContext;

// Sent by the 3D view when an animation that changes the open spread has ended.
extern ZTIdentifier BookViewerPageChangedNotification;
// The process-wide cursors of the two page areas.
extern ZTIdentifier BookViewerTurnCursorKey;
extern ZTIdentifier BookViewerTurnBackCursorKey;

constexpr uint32_t kBookViewerTurnCursor = 0x1000E;
constexpr uint32_t kBookViewerTurnBackCursor = 0x1000F;

class ZTBookViewerBook3DView : public ZTView {
public:
    // Animation kinds of the view.
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kOpenClose = 1;
    static constexpr int32_t kTurnForward = 4;
    static constexpr int32_t kTurnBackward = 5;
    static constexpr int32_t kJump = 6;

    static constexpr int64_t kTimerInterval = 33;
    static constexpr double kStepDivisor = 17;
    static constexpr double kOpenStep = 0.03;
    static constexpr double kTurnStep = 0.02;
    static constexpr int32_t kDragThreshold = 10;

    static std::shared_ptr<ZTBookViewerBook3DView> Create();
    ZTBookViewerBook3DView();
    ~ZTBookViewerBook3DView() override;

    uint32_t HandleEvent(ZTEvent& event) override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouse(ZTEvent& event) override;

    void SetBook(const std::shared_ptr<ZTBookViewerBook>& book);
    void StartAnimationTimer();
    void StopAnimationTimer();
    void ReconfigureModel();
    void TurnForward();
    void TurnBackward();
    void GoToPage(int32_t number);
    void OpenOrClose();
    void UpdateCursor();
    void ShowDefaultCursor();

    ZTBookViewerBook3DModel& GetModel() noexcept { return m_model; }
    int32_t GetAnimationKind() const noexcept { return m_animationKind; }
    bool IsPaused() const noexcept { return m_paused != 0; }
    bool IsDragging() const noexcept { return m_dragging != 0; }
    double GetProgress() const noexcept { return m_progress; }
    double GetStepFactor() const noexcept { return m_stepFactor; }
    bool IsInitialised() const noexcept { return m_initialised != 0; }
    const std::shared_ptr<ZTBookViewerBook>& GetBook() const noexcept { return m_book; }

private:
    void StartAnimation(int32_t viewKind, int32_t modelKind);
    void StartOpenClose() { StartAnimation(kOpenClose, ZTBookViewerBook3DModel::kOpenClose); }
    void StartTurnForward() { StartAnimation(kTurnForward, ZTBookViewerBook3DModel::kTurnForward); }
    void StartTurnBackward() { StartAnimation(kTurnBackward, ZTBookViewerBook3DModel::kTurnBack); }
    void StartJump() { StartAnimation(kJump, ZTBookViewerBook3DModel::kJump); }
    void FinishAnimation(int32_t kind);
    void MakeContextCurrent();
    void Tick();
    void SetCursorIfChanged(const std::shared_ptr<ZTCursor>& cursor);
    int32_t FirstInnerSpread() const;
    int32_t LastInnerSpread() const;

    int32_t m_initialised = 0;
    ZTBookViewerBook3DModel m_model;
    int32_t m_animationKind = kIdle;
    int32_t m_pressX = 0;
    int32_t m_pressY = 0;
    int32_t m_lastX = 0;
    int32_t m_lastY = 0;
    int32_t m_pressed = 0;
    int32_t m_dragging = 0;
    int32_t m_pressHit = 0;
    int32_t m_paused = 0;
    double m_progress = 0;
    double m_stepFactor = 1.0;
    double m_lastDrawingTime = 0;
    std::shared_ptr<ZTGraphicContext> m_context;
    int32_t m_cursorRefresh = 1;
    int32_t m_pointerX = 0;
    int32_t m_pointerY = 0;
    // The book handed to the model, for its page counts and bind flag.
    std::shared_ptr<ZTBookViewerBook> m_book;
};

} // namespace Zantor
