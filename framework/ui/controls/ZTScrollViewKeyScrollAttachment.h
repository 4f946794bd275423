#pragma once
// Panning by key plus drag: with a pan key down the content gets the pan cursor, and dragging with the left
// button drags the content along.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/ui/view/ZTAttachment.h"

namespace Zantor {

class ZTCursor;
class ZTEvent;
class ZTView;

extern ZTIdentifier kPropertyScrollPanKeys;

class ZTScrollViewKeyScrollAttachment : public ZTViewAttachment {
public:
    ZTScrollViewKeyScrollAttachment(const std::shared_ptr<ZTView>& scrollView, const std::vector<uint32_t>& keys);
    ~ZTScrollViewKeyScrollAttachment() override;

    static std::shared_ptr<ZTScrollViewKeyScrollAttachment> Create(const std::shared_ptr<ZTView>& scrollView,
                                                                   const std::vector<uint32_t>& keys);
    void OnAttached() override;

    uint32_t HandleViewportMouse(ZTEvent& event);
    uint32_t HandleContentHitTest(ZTEvent& event);
    void ShowPanCursor();
    void RestoreCursor();

    bool IsDragging() const noexcept { return m_dragPoint.has_value(); }
    bool IsPanCursorShown() const noexcept { return m_panCursorShown != 0; }

private:
    std::weak_ptr<ZTView> m_target;
    std::optional<SPoint> m_dragPoint;
    std::optional<std::shared_ptr<ZTCursor>> m_savedCursor;
    int32_t m_panCursorShown = 0;
};

// Whether one of the pan keys stored in the view's properties is held.
bool IsAnyPanKeyDown(const std::shared_ptr<ZTView>& view);

} // namespace Zantor
