/*
 * Draws a window's caption band and title, and turns mouse input on the bar into commands or
 * window moves. OnCreated builds the buttons hidden, and SetButtons then decides from one flag
 * word which show, which are enabled and where they sit. Draw and GetPreferredSize share a cached
 * title font and image, dropped when what they depend on changes and rebuilt at the next use. A
 * left press arms a drag, enough travel starts it, and release or lost capture ends it;
 * m_pressPending and m_dragging carry that state between the handlers. The free functions at the
 * end reach the same bar through a plain view pointer.
 */
#include "framework/ui/window/ZTWindowTitleBar.h"

#include <algorithm>
#include <cmath>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/graphics/ZTIconKindTable.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/graphics/text/ZTFrameworkTexts.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/controls/ZTMenuButton.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/ui/window/ZTWindowFrame.h"

namespace Zantor {

ZTIdentifier TitleBarDragEvent;

namespace {

// Private to this file, so the setter and getter below are the way to the drag info in an event's
// parameters.
ZTIdentifier TitleBarDragInfoKey;

constexpr int32_t kControl = 4;

ZTPiece Picture(const ZTIdentifier& id) {
    ZTPiece piece;
    try {
        GetIconKindPicture(id, piece);
    } catch (const ZTException&) {
        // Without the framework's pictures the buttons show no picture.
    }
    return piece;
}

// A failed lookup is swallowed, so OnCreated can still finish building the bar when the
// framework's texts cannot be had.
ZTString FrameworkText(const ZTIdentifier& id) {
    ZTString text;
    try {
        GetFrameworkText(id, text);
    } catch (const ZTException&) {
    }
    return text;
}

// Shown, enabled and given the picture of its style.
void Arrange(const std::shared_ptr<ZTView>& button, bool shown, bool enabled, const ZTIdentifier& normal,
             const ZTIdentifier& small, bool smallStyle) {
    // The buttons are null until OnCreated has run, so SetButtons may come earlier without
    // touching them.
    if (!button) return;
    SetPushButtonPicture(button, Picture(smallStyle ? small : normal));
    button->SetVisible(shown);
    button->SetEnabled(enabled);
}

} // namespace

void SetTitleBarDragInfo(ZTEvent& event, const SWindowTitleBarDragInfo& info) {
    event.GetParameters().SetValue(TitleBarDragInfoKey, info);
}

bool GetTitleBarDragInfo(const ZTEvent& event, SWindowTitleBarDragInfo& out) {
    const auto* info = event.GetParameters().FindAs<SWindowTitleBarDragInfo>(TitleBarDragInfoKey);
    if (!info) return false;
    out = *info;
    return true;
}

ZTWindowTitleBar::ZTWindowTitleBar() {
    SetMouseAcceptance(3);
    SetFocusAcceptance(0);
}

ZTWindowTitleBar::~ZTWindowTitleBar() = default;

std::shared_ptr<ZTWindowTitleBar> ZTWindowTitleBar::Create() {
    return std::static_pointer_cast<ZTWindowTitleBar>(ZTView::MakeShared(new ZTWindowTitleBar));
}

void ZTWindowTitleBar::GetClassName(ZTString& out) const { out = ZTString("ZTWindowTitleBar"); }

// Defined here and not inline because the conversion to ZTView needs the full ZTMenuButton type,
// which the header only declares.
std::shared_ptr<ZTView> ZTWindowTitleBar::GetMenuButton() const { return m_menuButton; }

void ZTWindowTitleBar::OnCreated() {
    SetVisible(true);
    SetEnabled(true);
    const int32_t sw = ScaleX(18);
    const int32_t sh = ScaleX(18);
    // Each button starts hidden and disabled and refuses focus; its picture, command and tool tip
    // are the parts that differ. Visibility and the final frame come from SetButtons.
    auto make = [&](const ZTIdentifier& picture, const ZTIdentifier& command, const ZTIdentifier& tip) {
        std::shared_ptr<ZTView> button = ZTPushButton::Create();
        button->SetFrame(SRect{0, 0, sw, sh});
        button->SetResizeFlags(6);
        button->SetVisible(false);
        button->SetEnabled(false);
        button->SetFocusAcceptance(0);
        SetPushButtonPicture(button, Picture(picture));
        SetPushButtonCommand(button, command);
        button->SetToolTipText(FrameworkText(tip));
        AddSubview(button);
        return button;
    };
    m_closeButton = make(TitleBarPicture1, WindowCloseCommand, FrameworkTextId3);
    m_maximizeButton = make(TitleBarPicture3, WindowMaximizeCommand, FrameworkTextId2);
    m_minimizeButton = make(TitleBarPicture2, WindowMinimizeCommand, FrameworkTextId1);
    m_menuButton = ZTMenuButton::Create();
    m_menuButton->SetFrame(SRect{0, 0, sw, sh});
    m_menuButton->SetResizeFlags(3);
    m_menuButton->SetVisible(false);
    m_menuButton->SetEnabled(false);
    m_menuButton->SetFocusAcceptance(0);
    SetMenuButtonStyle(m_menuButton, 5);
    SetMenuButtonPicture(m_menuButton, Picture(TitleBarMenuPicture));
    // Handlers connected to the bar see the window menu's query.
    std::weak_ptr<ZTView> bar = GetSelf();
    // The handler holds the bar weakly: the bar owns the button and the button's sender keeps the
    // handler, so a strong pointer would close a cycle and neither would be freed. Once the bar is
    // gone the query is answered with 0.
    m_menuButton->GetEventSender().ConnectKind(
        [bar](ZTEvent& event) -> uint32_t {
            auto self = bar.lock();
            return self ? self->DispatchEvent(event) : 0;
        },
        kEventMenuQuery);
    AddSubview(m_menuButton);
    // SetButtons returns early when the flags are unchanged. Storing a value other than 0 first
    // makes the call with 0 run the whole arrangement once.
    m_buttons = kClose;
    SetButtons(0);
}

void ZTWindowTitleBar::SetTitle(const ZTString& text) {
    // An equal title keeps the rasterized image and causes no repaint.
    if (ZTString::IsEqual(text, m_title)) return;
    m_title = text;
    DropTitleImage();
    Invalidate();
}

void ZTWindowTitleBar::DropTitleImage() { m_titleImage.reset(); }

void ZTWindowTitleBar::SetButtons(uint32_t flags) {
    // Callers may repeat the same flags at no cost, but the button frames are then not computed
    // again either.
    if (flags == m_buttons) return;
    m_buttons = flags;
    // The small style uses another font, so the font goes together with the image made from it.
    m_titleFont.reset();
    DropTitleImage();
    const bool small = (flags & kSmall) != 0;
    const bool close = (flags & kClose) != 0;
    const bool minimize = (flags & kMinimize) != 0;
    const bool maximize = (flags & kMaximize) != 0;
    const bool menu = (flags & kMenu) != 0;
    // In the normal style minimize and maximize appear as a pair, with close beside them, and the
    // ones not asked for are shown disabled. Flags of kMinimize alone show three buttons with one
    // enabled; kSmall with kMinimize shows the minimize button alone.
    Arrange(m_closeButton, close || (!small && (minimize || maximize)), close, TitleBarPicture1, TitleBarSmallPicture1,
            small);
    Arrange(m_maximizeButton, small ? maximize : (minimize || maximize), maximize, TitleBarPicture3,
            TitleBarSmallPicture3, small);
    Arrange(m_minimizeButton, small ? minimize : (minimize || maximize), minimize, TitleBarPicture2,
            TitleBarSmallPicture2, small);
    if (m_menuButton) {
        m_menuButton->SetVisible(menu);
        m_menuButton->SetEnabled(menu);
    }
    const SRect b = GetBounds();
    const int32_t sw = ScaleX(small ? 15 : 18);
    const int32_t sh = ScaleY(small ? 15 : 18);
    const int32_t top = small ? 2 : 3;
    int32_t x = b.right;
    // Lays the visible buttons from the right edge leftwards, and a hidden one takes no room. With
    // a right edge of 200 and a button width of 18, close spans 182 to 200, maximize 164 to 182
    // and minimize 146 to 164.
    for (const auto& button : {m_closeButton, m_maximizeButton, m_minimizeButton}) {
        if (!button || !button->IsVisible()) continue;
        button->SetFrame(SRect{x - sw, top, x, top + sh});
        x -= sw;
    }
    if (m_menuButton && menu) m_menuButton->SetFrame(SRect{b.left + 1, top, b.left + 1 + sw, top + sh});
    Invalidate();
    // Has to follow the layout, because the region is cut out around the buttons' current frames
    // and visibility.
    RefreshCaptionRegion();
}

void ZTWindowTitleBar::SetResizeBorder(int32_t height) {
    if (height == m_resizeBorder) return;
    m_resizeBorder = height;
    RefreshCaptionRegion();
}

void ZTWindowTitleBar::RefreshCaptionRegion() {
    // A hidden bar keeps no caption area, and neither does one with either option set. Clearing
    // here also removes an area set by an earlier call.
    if (!IsVisible() || (m_options & (kSnapWhileMoving | kNoCaptionRegion))) {
        ClearCaptionArea();
        return;
    }
    const SRect b = GetBounds();
    SRect area = b;
    // The strip at the top is left out of the caption area; HitTest reports that same strip as
    // resize edges and corners.
    area.top += m_resizeBorder;
    std::vector<SRect> excluded;
    for (const std::shared_ptr<ZTView>& button :
         {m_closeButton, m_maximizeButton, m_minimizeButton, std::shared_ptr<ZTView>(m_menuButton)}) {
        if (!button || !button->IsVisible()) continue;
        SRect r = button->GetFrame();
        // Only a button that overlaps the bar is excluded, and only by the part inside the bounds.
        if (r.Intersect(b)) excluded.push_back(r);
    }
    SetCaptionArea(area, excluded);
}

void ZTWindowTitleBar::NotifyFrameChanged() {
    // The base class goes first so that the region is computed after its handling of the new
    // frame.
    ZTView::NotifyFrameChanged();
    RefreshCaptionRegion();
}

void ZTWindowTitleBar::UpdateBoardWindowVisibility() {
    ZTView::UpdateBoardWindowVisibility();
    RefreshCaptionRegion();
}

// ---- Title font and image ----

void ZTWindowTitleBar::MakeTitleImage() {
    // Brings font and image up to date for the current scale and style. Either may still be null
    // afterwards, so callers check m_titleImage before using it.
    const double scale = GetScaleFactor();
    const bool small = (m_buttons & kSmall) != 0;
    if (!m_titleFont || m_fontScale != scale) {
        const ZTIdentifier* id = nullptr;
        // Scales of exactly 1 and 2 have shared font identifiers. Any other scale leaves id null,
        // and the bar makes a font of its own.
        if (scale == 2.0) id = small ? &FontIdTitleSmall2x : &FontIdTitle2x;
        else if (scale == 1.0) id = small ? &FontIdTitleSmall : &FontIdTitle;
        std::shared_ptr<ZTFont> font;
        try {
            if (id && HasFont(*id)) {
                font = GetFont(*id);
            } else {
                const auto base = GetFont(FontIdInterface);
                // The scale is built into the font size, so the image comes out in device pixels.
                // An interface font of size 12 at scale 1.5 in the small style gives 12 * 1.5 *
                // 0.75 = 13.5.
                ZTFont made(base->GetFaceName(), base->GetSize() * scale * (small ? 0.75 : 1.0), base->GetStyle());
                if (id) {
                    // Registered under its identifier, so the next bar at this scale and style
                    // finds it through HasFont.
                    SetFont(*id, made);
                    font = GetFont(*id);
                } else {
                    font = std::make_shared<ZTFont>(made);
                }
            }
        } catch (const ZTException&) {
            // No font manager: the caption goes without text.
        }
        m_titleFont = font;
        m_fontScale = scale;
        // The old image was made with the previous font and scale, and keeping it would make the
        // early return below accept it.
        DropTitleImage();
    }
    if (m_titleImage || !m_titleFont) return;
    auto image = ZTVOffscreen::Create();
    try {
        // The image is stored only after rasterizing succeeds; after an exception the member stays
        // null and the next call tries again.
        m_titleFont->RasterizeTextOversampled(*image, m_title, 1);
        m_titleImage = image;
    } catch (const ZTException&) {
    }
}

// Converts the image's pixels back to view units by dividing by the font's scale, cutting off
// fractions: 301 pixels at scale 2 give 150. Without an image the size is zero.
SSize ZTWindowTitleBar::TitleImageSize() {
    if (!m_titleImage) return SSize{0, 0};
    const double scale = m_fontScale > 0 ? m_fontScale : 1.0;
    return SSize{int32_t(m_titleImage->GetWidth() / scale), int32_t(m_titleImage->GetHeight() / scale)};
}

bool ZTWindowTitleBar::GetPreferredSize(SSize& out) {
    MakeTitleImage();
    if (!m_titleImage) {
        out = SSize{0, 0};
        return true;
    }
    const bool small = (m_buttons & kSmall) != 0;
    const SSize image = TitleImageSize();
    const int32_t b = small ? 15 : 18;
    // c is the room for close plus margin, or a margin of 2 without it. For a title 100 wide in
    // the normal style with close, minimize and maximize: 100 + 19 + (21 + 19) = 159.
    const int32_t c = (m_buttons & kClose) ? b + 3 : 2;
    int32_t width = image.width;
    if (m_buttons & kMinimize) width += b + 1;
    width += (m_buttons & kMaximize) ? c + b + 1 : c;
    if (m_buttons & kMenu) width += b + 1;
    out = SSize{width, std::max(small ? 19 : 24, image.height)};
    return true;
}

// ---- Hit test and input ----

bool ZTWindowTitleBar::HitTest(int32_t& code, const SPoint& point) {
    if (!ZTView::HitTest(code, point)) return false;
    const SRect b = GetBounds();
    const int32_t a = ScaleX(20);
    const int32_t r = m_resizeBorder;
    const ZTIdentifier* hit = &HitCaption;
    // Tests run from the outer corner inwards, so the narrower zone wins. With left at 0, a border
    // of 4 and an arm of 20, x = 2 is the corner, x = 10 its top arm and x = 50 the plain top
    // edge. A border of 0 leaves the whole bar as caption.
    if (point.y < b.top + r) {
        if (point.x < b.left + r) hit = &HitTopLeftCorner;
        else if (point.x < b.left + a) hit = &HitTopLeftTopArm;
        else if (point.x > b.right - r) hit = &HitTopRightCorner;
        else if (point.x > b.right - a) hit = &HitTopRightTopArm;
        else hit = &HitTopEdge;
    }
    code = int32_t(hit->Get());
    return true;
}

bool ZTWindowTitleBar::AcceptsMouseInput(int32_t category, int32_t pointerKind) {
    if (pointerKind < 1 || pointerKind > 3) return false;
    if (category < 1 || category > 3) return true;
    // Categories 1 to 3 map to bits 0 to 2 of the mask. The constructor's mask of 3 accepts
    // categories 1 and 2 and refuses 3.
    return (GetMouseAcceptance() >> (category - 1)) & 1;
}

uint32_t ZTWindowTitleBar::HandleLeftButton(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    const ZTMouseEventParameter mouse(event);
    if (kind == LeftButtonUpEvent) {
        if (m_pressPending || m_dragging) {
            ReleaseMouseCapture();
            m_pressPending = 0;
            m_dragging = 0;
        }
        return 1;
    }
    if (kind == LeftButtonDoubleClickEvent) {
        auto window = GetWindow();
        // Maximize takes precedence when both flags are set. If the window is not in its normal
        // state, or neither flag is set, the double click goes on below and counts as a press.
        if (window && window->IsInNormalState()) {
            if (m_buttons & kMaximize) {
                SendSimpleCommand(WindowMaximizeCommand);
                return 1;
            }
            if (m_buttons & kMinimize) {
                SendSimpleCommand(WindowMinimizeCommand);
                return 1;
            }
        }
    }
    const SPoint point = mouse.GetPoint();
    const SRect b = GetBounds();
    const bool inside = b.ContainsPoint(point);
    if (!m_pressPending && inside) {
        m_pressPending = 1;
        // Kept in screen coordinates because the bar moves with its window during a drag, which
        // would shift a point stored in view coordinates.
        ConvertPointToScreen(m_pressPoint, point);
        SetMouseCapture();
    }
    return 1;
}

uint32_t ZTWindowTitleBar::HandleMouseMove(ZTEvent& event) {
    if (event.GetKind() == MouseExitedEvent) return 0;
    const ZTMouseEventParameter mouse(event);
    SPoint current;
    ConvertPointToScreen(current, mouse.GetPoint());
    if (m_pressPending) {
        const int32_t dx = current.x - m_pressPoint.x;
        const int32_t dy = current.y - m_pressPoint.y;
        // Compares squared distances, so the drag starts at 15 units of travel: an offset of 9 and
        // 12 gives 81 + 144 = 225 and starts it, 10 and 11 gives 221 and does not.
        if (dx * dx + dy * dy >= 225) {
            // Cleared before the notice goes out, so one press announces at most one drag.
            m_pressPending = 0;
            auto window = GetWindow();
            if (window && window->IsInNormalState()) {
                SWindowTitleBarDragInfo info{window, m_pressPoint, current, mouse.GetButtons(), mouse.GetModifiers()};
                ZTEvent notice;
                SetTitleBarDragInfo(notice, info);
                // A handler that takes the notice runs the move, and m_dragging stays 0 so this
                // bar does not move the window as well.
                if (NotifyWith(TitleBarDragEvent, notice)) return 1;
            }
            if (window) {
                m_dragging = 1;
                m_dragStartFrame = window->GetFrame();
            } else {
                ReleaseMouseCapture();
            }
        }
    }
    if (m_dragging) {
        auto window = GetWindow();
        if (!window) return 1;
        SRect frame = m_dragStartFrame;
        // Offsets the frame saved at the start by the whole travel since the press. A snap applied
        // on one move therefore does not build up in the next.
        frame.Offset(current.x - m_pressPoint.x, current.y - m_pressPoint.y);
        // Holding the control modifier suspends snapping for as long as it is down.
        const bool snap = (m_options & kSnapWhileMoving) && !(mouse.GetModifiers() & kControl);
        ZTWindow::SnapRect(frame, window.get(), 1, snap);
        window->SetFrame(frame);
    }
    return 1;
}

uint32_t ZTWindowTitleBar::HandleCaptureLost(ZTEvent&) {
    m_pressPending = 0;
    m_dragging = 0;
    return 1;
}

uint32_t ZTWindowTitleBar::HandleBackingPropertyChange(ZTEvent& event) {
    // The scale may have changed; font and image are made again by the next Draw or
    // GetPreferredSize.
    m_titleFont.reset();
    DropTitleImage();
    Invalidate();
    return ZTView::HandleBackingPropertyChange(event);
}

// ---- Drawing ----

uint32_t ZTWindowTitleBar::Draw(ZTEvent& event) {
    ZTDrawEventParameter draw(event);
    const std::shared_ptr<ZTGraphicContext> context = draw.GetGraphicContext();
    if (!context) return 0;
    const int32_t active = draw.GetDrawFlags() & 1;
    ZTRGBColor background, text;
    GetChromeColors(event, 3, 2, background, text);
    ZTChannel alpha;
    alpha.Set8(255);
    const SRect b = GetBounds();
    SRect band = b;
    if (m_resizeBorder > 0) {
        band.left -= 1;
        band.right += 1;
    }
    context->DrawGradientBox(band.left, band.top, band.right, band.bottom, 0, active, 1, background, alpha);
    if (m_title.GetLength() != 0) {
        MakeTitleImage();
        if (m_titleImage) {
            const SSize image = TitleImageSize();
            int32_t right = 0;
            // right becomes the width taken by the visible buttons, measured from the bar's right
            // edge to the leftmost of them.
            for (const auto& button : {m_closeButton, m_maximizeButton, m_minimizeButton})
                if (button && button->IsVisible()) right = std::max(right, b.right - button->GetFrame().left);
            int32_t left = 0;
            if ((m_buttons & kMenu) && m_menuButton) left = m_menuButton->GetFrame().right - b.left;
            const int32_t m = std::max(left, right);
            SRect area = b;
            uint32_t align = 2;
            // Reserving the larger side on both ends keeps the area symmetric about the bar's
            // middle. With a width of 300, left 20 and right 54, it leaves 192: a title of 150
            // fits, one of 200 gets the uneven area of 226 between the buttons.
            if (b.right - b.left - 2 * m >= image.width) {
                area.left += m;
                area.right -= m;
            } else {
                area.left += left;
                area.right -= right;
                if (image.width > area.right - area.left) align = 1;
                else align = left < right ? 3 : 1;
            }
            const int32_t d = (b.bottom - b.top) - image.height;
            if (d > 0) {
                // An odd spare unit goes above the title: 24 high with an image of 17 leaves 7, so
                // the top moves down by 4.
                area.top = b.top + (d + 1) / 2;
                area.bottom = area.top + image.height;
            }
            ZTGraphicContextState state;
            state.Save(*context);
            SRect clip = context->GetClipRect();
            clip.Intersect(area);
            context->SetClipRect(clip);
            context->DrawMaskAligned(area.left, area.top, area.right, area.bottom, *m_titleImage, align | 8, 0, text,
                                     alpha);
            // Must come before the base class draws, or the buttons would be clipped to the
            // title's area.
            state.Restore();
        }
    }
    // The buttons draw in the caption's colours.
    const ZTRGBColor savedText = draw.GetColor(6);
    const ZTRGBColor savedBackground = draw.GetColor(5);
    // The colours are lent to the event's parameters while the base class draws and put back
    // afterwards, so later users of the same event see their own.
    draw.SetColor(6, text);
    draw.SetColor(5, background);
    const uint32_t result = ZTView::Draw(event);
    draw.SetColor(6, savedText);
    draw.SetColor(5, savedBackground);
    return result;
}

// ---- Free forms ----

namespace {

ZTWindowTitleBar* AsTitleBar(const std::shared_ptr<ZTView>& view) {
    // A null view also yields null, so the functions below answer 0 for it.
    return dynamic_cast<ZTWindowTitleBar*>(view.get());
}

} // namespace

int32_t SetTitleBarWindow(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTWindow>& window) {
    auto* bar = AsTitleBar(view);
    if (!bar) return 0;
    // The bar keeps only a weak pointer, so the caller must own the window.
    bar->SetWindow(window);
    return 1;
}

int32_t SetTitleBarTitle(const std::shared_ptr<ZTView>& view, const ZTString& text) {
    auto* bar = AsTitleBar(view);
    if (!bar) return 0;
    bar->SetTitle(text);
    return 1;
}

int32_t SetTitleBarButtons(const std::shared_ptr<ZTView>& view, uint32_t flags) {
    auto* bar = AsTitleBar(view);
    if (!bar) return 0;
    bar->SetButtons(flags);
    return 1;
}

uint32_t GetTitleBarButtons(const std::shared_ptr<ZTView>& view) {
    auto* bar = AsTitleBar(view);
    // 0 is also the answer of a bar with no flags set.
    return bar ? bar->GetButtons() : 0;
}

int32_t SetTitleBarOptions(const std::shared_ptr<ZTView>& view, uint32_t options) {
    auto* bar = AsTitleBar(view);
    if (!bar) return 0;
    bar->SetOptions(options);
    return 1;
}

int32_t SetTitleBarResizeBorder(const std::shared_ptr<ZTView>& view, int32_t height) {
    auto* bar = AsTitleBar(view);
    if (!bar) return 0;
    bar->SetResizeBorder(height);
    return 1;
}

} // namespace Zantor
