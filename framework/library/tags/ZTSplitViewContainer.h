#pragma once
// A view that divides its area between two panes (its first and second child) with a divider the user can
// drag. The divider's position and limits live in the view's property store, so owners save and restore
// them and hear of every move through DividerMovedNotification.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTSplitViewContainer : public ZTView {
public:
    // Properties. Booleans are unsigned flags; positions and margins signed 64-bit, -1 for none.
    static ZTIdentifier VerticalProperty;
    static ZTIdentifier PositionProperty;
    static ZTIdentifier RequestedPositionProperty;
    static ZTIdentifier DividerLockedProperty;
    static ZTIdentifier LimitsEnabledProperty;
    static ZTIdentifier StartMarginProperty;
    static ZTIdentifier EndMarginProperty;
    static ZTIdentifier MinimumProperty;
    static ZTIdentifier MaximumProperty;
    // Sent through the container's own dispatch after the user moved the divider, equal values included.
    static ZTIdentifier DividerMovedNotification;
    static ZTIdentifier OldPositionParameter;
    static ZTIdentifier NewPositionParameter;
    // Sent to the container to lay its panes out again.
    static ZTIdentifier LayoutRequestNotification;

    // Side by side, no position yet.
    static std::shared_ptr<ZTSplitViewContainer> Create();
    ~ZTSplitViewContainer() override;

    void GetClassName(ZTString& out) const override;
    void SetFrame(const SRect& frame) override;
    uint32_t HandleEvent(ZTEvent& event) override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouseMove(ZTEvent& event) override;
    uint32_t HandleLeftButton(ZTEvent& event) override;
    void SetPropertyValue(uint32_t id, std::any& value) override;

    // The divider's thickness: 4 pixels at the window's scale, the larger of the two axes.
    int32_t GetDividerThickness();
    SRect GetDividerRect();
    bool CanDrag();
    void Layout();
    bool IsHovering() const noexcept { return m_hovering != 0; }
    bool IsDragging() const noexcept { return m_dragging != 0; }

    // Use Create: a container works only once it is owned.
    ZTSplitViewContainer();

private:
    int32_t PositionFromPoint(const SPoint& point);
    void LayoutPanes();
    void UpdateDividerLock();
    void EndDrag(const SPoint& point);
    void StopDrag();

    int32_t m_hovering = 0;
    int32_t m_dragging = 0;
    int32_t m_dragPosition = 0;
    int32_t m_laying = 0;
};

void SetSplitVertical(const std::shared_ptr<ZTView>& view, bool vertical);
bool IsSplitVertical(const std::shared_ptr<ZTView>& view);
// Writes the position and the requested position.
void SetSplitPosition(const std::shared_ptr<ZTView>& view, int32_t position);
// Writes the position only.
void SetSplitPositionValue(const std::shared_ptr<ZTView>& view, int32_t position);
int32_t GetSplitPosition(const std::shared_ptr<ZTView>& view);
// The requested position, else the position, else -1.
int32_t GetSplitRequestedPosition(const std::shared_ptr<ZTView>& view);
// The requested position held within the derived range, stored as the position.
int32_t GetEffectiveSplitPosition(const std::shared_ptr<ZTView>& view);
void SetSplitLimits(const std::shared_ptr<ZTView>& view, int32_t startMargin, int32_t endMargin);
int32_t GetSplitLimitsEnabled(const std::shared_ptr<ZTView>& view);
// True only when both margins are present.
bool GetSplitMargins(const std::shared_ptr<ZTView>& view, int32_t& startMargin, int32_t& endMargin);
void SetSplitMinimum(const std::shared_ptr<ZTView>& view, int32_t value);
int32_t GetSplitMinimum(const std::shared_ptr<ZTView>& view);
void SetSplitMaximum(const std::shared_ptr<ZTView>& view, int32_t value);
int32_t GetSplitMaximum(const std::shared_ptr<ZTView>& view);
void RequestSplitLayout(const std::shared_ptr<ZTView>& view);
std::shared_ptr<ZTSplitViewContainer> AsSplitViewContainer(const std::shared_ptr<ZTView>& view);

} // namespace Zantor
