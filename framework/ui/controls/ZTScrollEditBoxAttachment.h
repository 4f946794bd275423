#pragma once
// Keeps an edit box synchronised with the scroll view displaying it: the box supplies the scroll view with
// the text size, the text area size and the line pitch, and whichever side moved passes its scroll
// position on to the other. Values it writes itself raise notifications that it ignores while busy. It holds
// both views weakly and stays alive while the scroll view keeps it listed.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"
#include "framework/ui/view/ZTAttachment.h"

namespace Zantor {

class ZTEditBox;
class ZTEvent;
class ZTScrollView;
class ZTView;

class ZTScrollEditBoxAttachment : public ZTViewAttachment {
public:
    ZTScrollEditBoxAttachment(const std::shared_ptr<ZTScrollView>& scrollView, const std::shared_ptr<ZTEditBox>& editBox);
    ~ZTScrollEditBoxAttachment() override;

    static std::shared_ptr<ZTScrollEditBoxAttachment> Create(const std::shared_ptr<ZTScrollView>& scrollView,
                                                             const std::shared_ptr<ZTEditBox>& editBox);
    void OnAttached() override;

    void Synchronize();
    uint32_t ObserveEditBox(ZTEvent& event);
    uint32_t ObserveScrollBars(ZTEvent& event);
    uint32_t ObserveGestures(ZTEvent& event);

    bool IsBusy() const noexcept { return m_busy != 0; }
    SPoint GetPanStart() const noexcept { return m_panStart; }

private:
    std::weak_ptr<ZTEditBox> m_editBox;
    std::weak_ptr<ZTScrollView> m_scrollView;
    int32_t m_busy = 0;
    SPoint m_panStart{0, 0};
};

// The creator of the class "ZTScrollEditBox": an edit box as the content of a scroll view, coupled by the
// attachment; answers the scroll view.
std::shared_ptr<ZTView> CreateScrollEditBox();
const char* GetScrollEditBoxClassName() noexcept;

// Setters of the content edit box of a scroll edit box (nothing without a content view).
void SetScrollEditBoxText(const std::shared_ptr<ZTView>& scrollView, const ZTString& text);
void SetScrollEditBoxInputKind(const std::shared_ptr<ZTView>& scrollView, int32_t kind);
void SetScrollEditBoxSingleLine(const std::shared_ptr<ZTView>& scrollView, uint32_t flag);

} // namespace Zantor
