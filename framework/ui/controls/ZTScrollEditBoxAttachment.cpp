/*
 * Couples an edit box to the scroll view that shows it, and builds the ready-made pair. OnAttached
 * connects three observers: one for the box's notifications and frame changes, one for bar
 * movement and one for gestures. Each observer copies the side that moved to the other under
 * m_busy, then lets the flag go and calls Synchronize. Synchronize pushes sizes and steps to the
 * scroll view, and finally gives the box the position the scroll view settled on. The free
 * functions at the end create the pair and forward settings to the box inside.
 */
#include "framework/ui/controls/ZTScrollEditBoxAttachment.h"

#include <boost/bind/bind.hpp>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTGestureEventParameter.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTScrollBar.h"
#include "framework/ui/controls/ZTScrollView.h"

namespace Zantor {

namespace {

// Sets the flag for its lifetime.
class BusyScope {
public:
    // The destructor writes 0 instead of restoring the former value, so a nested scope would end
    // the busy state too early. That is why each scope here is opened only after m_busy has tested
    // zero.
    explicit BusyScope(int32_t& flag) : m_flag(flag) { m_flag = 1; }
    ~BusyScope() { m_flag = 0; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    int32_t& m_flag;
};

} // namespace

ZTScrollEditBoxAttachment::ZTScrollEditBoxAttachment(const std::shared_ptr<ZTScrollView>& scrollView,
                                                     const std::shared_ptr<ZTEditBox>& editBox)
    : m_editBox(editBox), m_scrollView(scrollView) {}

ZTScrollEditBoxAttachment::~ZTScrollEditBoxAttachment() = default;

// The attachment is listed on the scroll view, not on the edit box. CreateScrollEditBox relies on
// that when it ignores the returned pointer.
std::shared_ptr<ZTScrollEditBoxAttachment> ZTScrollEditBoxAttachment::Create(
    const std::shared_ptr<ZTScrollView>& scrollView, const std::shared_ptr<ZTEditBox>& editBox) {
    auto attachment = std::make_shared<ZTScrollEditBoxAttachment>(scrollView, editBox);
    Attach(attachment, scrollView);
    return attachment;
}

void ZTScrollEditBoxAttachment::OnAttached() {
    using boost::placeholders::_1;
    // Bound to the trackable attachment: every connection ends with it.
    if (auto box = m_editBox.lock()) {
        const auto observer = boost::bind(&ZTScrollEditBoxAttachment::ObserveEditBox, this, _1);
        box->ConnectSenderHandler(observer, ZTTextInput::ScrolledId);
        box->ConnectSenderHandler(observer, ZTTextInput::LayoutChangedId);
        box->GetEventSender().ConnectKind(observer, FrameChangedEvent);
    }
    if (auto scroll = m_scrollView.lock()) {
        scroll->ConnectSenderHandler(boost::bind(&ZTScrollEditBoxAttachment::ObserveScrollBars, this, _1),
                                     kNotifyScrollBarValueChanged);
        // From here on the edit box supplies the visible size.
        ZTScrollView::SetTracksViewportSize(scroll, 0);
        scroll->GetEventSender().Connect(boost::bind(&ZTScrollEditBoxAttachment::ObserveGestures, this, _1));
    }
    Synchronize();
}

// A call made while busy returns at once, so an observer must close its own BusyScope before
// calling this. If the scroll view has gone, its setters do nothing and the position reads as 0,
// 0.
void ZTScrollEditBoxAttachment::Synchronize() {
    if (m_busy) return;
    BusyScope busy(m_busy);
    const std::shared_ptr<ZTView> box = m_editBox.lock();
    const std::shared_ptr<ZTView> scroll = m_scrollView.lock();
    int32_t step = GetEditBoxLineHeight(box);
    // Without a line height the bars would get a line step of 0; 1 keeps them movable. The same
    // step serves both axes.
    if (step == 0) step = 1;
    SSize content, visible;
    GetEditBoxContentSize(box, content);
    GetEditBoxVisibleSize(box, visible);
    ZTScrollView::SetContentSize(scroll, content.width, content.height);
    ZTScrollView::SetVisibleSize(scroll, visible.width, visible.height);
    ZTScrollView::SetHorizontalStep(scroll, step);
    ZTScrollView::SetVerticalStep(scroll, step);
    // Read back last, because new sizes can change the position the bars report. The box must get
    // that result and not an earlier offset.
    SPoint position;
    ZTScrollView::GetScrollPosition(scroll, position);
    SetEditBoxScrollOffset(box, position);
}

uint32_t ZTScrollEditBoxAttachment::ObserveEditBox(ZTEvent& event) {
    const std::shared_ptr<ZTView> box = m_editBox.lock();
    const std::shared_ptr<ZTView> scroll = m_scrollView.lock();
    const uint32_t kind = event.GetKind();
    // A new frame can change the visible text area without any notification from the text itself,
    // so everything is passed on again.
    if (kind == FrameChangedEvent) {
        Synchronize();
        return 0;
    }
    if (kind != ControlNotificationEvent) return 0;
    const uint64_t sender = GetSenderId(event);
    if (sender == uint64_t(uint32_t(ZTTextInput::ScrolledId))) {
        // The box moved, for instance through typing, so its offset goes to the scroll view first.
        // Synchronize alone would do the reverse and pull the box back to the old position.
        if (!m_busy) {
            BusyScope busy(m_busy);
            SPoint offset;
            GetEditBoxScrollOffset(box, offset);
            ZTScrollView::SetScrollPosition(scroll, offset.x, offset.y);
        }
        Synchronize();
    } else if (sender == uint64_t(uint32_t(ZTTextInput::LayoutChangedId))) {
        if (!m_busy) {
            BusyScope busy(m_busy);
            SSize content, visible;
            GetEditBoxContentSize(box, content);
            GetEditBoxVisibleSize(box, visible);
            ZTScrollView::SetContentSize(scroll, content.width, content.height);
            ZTScrollView::SetVisibleSize(scroll, visible.width, visible.height);
        }
        Synchronize();
    }
    return 0;
}

uint32_t ZTScrollEditBoxAttachment::ObserveScrollBars(ZTEvent&) {
    if (!m_busy) {
        // The inner block ends the busy state before Synchronize runs; inside it that call would
        // return without doing anything.
        BusyScope busy(m_busy);
        SPoint position;
        ZTScrollView::GetScrollPosition(m_scrollView.lock(), position);
        SetEditBoxScrollOffset(m_editBox.lock(), position);
    }
    Synchronize();
    return 0;
}

uint32_t ZTScrollEditBoxAttachment::ObserveGestures(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (!ZTGestureEventParameter::IsGestureEventKind(kind)) return 0;
    const std::shared_ptr<ZTView> scroll = m_scrollView.lock();
    if (kind == PanBeganEvent) {
        // Remembers where the pan started. Later changes are measured from here and not from the
        // previous step.
        if (!m_busy) ZTScrollView::GetScrollPosition(scroll, m_panStart);
    } else if (kind == PanChangedEvent) {
        if (!m_busy) {
            const ZTGestureEventParameter gesture(event);
            const SPoint p1 = gesture.GetLocation(), p2 = gesture.GetSecondLocation();
            // The distance between the two locations is added to the start. With a start y of 100
            // and locations at y 80 and 50, the new y is 100 + 80 - 50 = 130.
            const SPoint next{m_panStart.x + p1.x - p2.x, m_panStart.y + p1.y - p2.y};
            {
                BusyScope busy(m_busy);
                ZTScrollView::SetScrollPosition(scroll, next.x, next.y);
                // The box gets the position as computed, which may lie beyond the text. The
                // Synchronize below replaces it with the one the bars accepted.
                SetEditBoxScrollOffset(m_editBox.lock(), next);
            }
            Synchronize();
        }
    } else if (kind == PanEndedEvent) {
        m_panStart = SPoint{0, 0};
    }
    // Every gesture is claimed, which keeps the scroll view's own panning from running.
    return 1;
}

// ---- The class "ZTScrollEditBox" ----

const char* GetScrollEditBoxClassName() noexcept { return "ZTScrollEditBox"; }

std::shared_ptr<ZTView> CreateScrollEditBox() {
    auto box = ZTEditBox::Create();
    auto scroll = ZTScrollView::Create();
    ZTScrollView::SetContentView(scroll, box);
    ZTScrollEditBoxAttachment::Create(scroll, box);
    return scroll;
}

// GetContentView answers null for a view that is not a scroll view as well as for content that no
// longer exists, so a wrong view is ignored here and in the two setters below.
void SetScrollEditBoxText(const std::shared_ptr<ZTView>& scrollView, const ZTString& text) {
    if (auto content = ZTScrollView::GetContentView(scrollView)) SetEditBoxText(content, text);
}

void SetScrollEditBoxInputKind(const std::shared_ptr<ZTView>& scrollView, int32_t kind) {
    if (auto content = ZTScrollView::GetContentView(scrollView)) SetEditBoxInputKind(content, kind);
}

void SetScrollEditBoxSingleLine(const std::shared_ptr<ZTView>& scrollView, uint32_t flag) {
    if (auto content = ZTScrollView::GetContentView(scrollView)) SetEditBoxSingleLine(content, flag);
}

} // namespace Zantor
