/*
 * Builds the bar's children once and afterwards reaches them only by identifier, so no child
 * pointers are kept as members. Create runs Build, SetFrame computes each child's place, and
 * SetPosition and SetPageCount store a number and rewrite its text. A click on the position runs
 * through OnPositionClicked to SetPosition and then to the notification. The mode decides which
 * buttons Build makes and where SetFrame puts them, so both must branch on it in the same way.
 */
#include "bookview/ZTBookViewerPageControlBarView.h"

#include <string>

#include <boost/rational.hpp>

#include "bookview/ZTBookViewerPageImages.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/graphics/text/ZTFrameworkTexts.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/controls/ZTTextEntryWindow.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

ZTIdentifier BookViewerPageChosenNotification;
ZTIdentifier BookViewerPageLeftCommand(kBookViewerResourceGuid, "pageleft", 1);
ZTIdentifier BookViewerPageRightCommand(kBookViewerResourceGuid, "pageright", 1);
ZTIdentifier BookViewerOpenCloseCommand(kBookViewerResourceGuid, "pageopenclose", 1);
ZTIdentifier BookViewerZoomInCommand(kBookViewerResourceGuid, "viewzoomin", 1);
ZTIdentifier BookViewerZoomOutCommand(kBookViewerResourceGuid, "viewzoomout", 1);
ZTIdentifier BookViewerResetViewCommand(kBookViewerResourceGuid, "viewreset", 1);
ZTIdentifier BookViewerSaddleStitchingCommand(kBookViewerResourceGuid, "viewsaddlestitching", 1);

namespace {

constexpr int32_t kButtonEdge = 33;
constexpr int32_t kButtonGap = 2;
constexpr int32_t kGroupGap = 10;
constexpr int32_t kSeparatorWidth = 84;
constexpr int32_t kTextHeight = 20;
constexpr int32_t kDialogButtonWidth = 65;
constexpr int32_t kDialogButtonHeight = 18;
constexpr int32_t kDialogButtonMargin = 7;
constexpr int32_t kEntryWidth = 48;
constexpr int32_t kEntryHeight = 24;
constexpr uint32_t kOkCaption = 0x20027;
// Used in mode 0, where Cancel stands beside OK.
constexpr uint32_t kOkCaptionWithCancel = 0x20028;
constexpr uint8_t kSeparatorColour[3] = {120, 130, 140};
// Or-ed into the position text's mouse acceptance, so the bits already set there are kept; the
// count text does not get it.
constexpr uint32_t kButtonHitBit = 2;

ZTString Number(int64_t n) { return ZTString(std::to_string(n).c_str()); }

// Empty when the package or the string is missing.
ZTString BookViewerString(uint32_t id) {
    ZTString out;
    try {
        GetResourceString(out, id, GetBookViewerResourceID());
    } catch (const ZTException&) {
        // Drops whatever was written before the throw, so the result is either the complete string
        // or empty.
        out.Clear();
    }
    return out;
}

// An empty result is allowed: Build then leaves the texts with the font they were created with.
std::shared_ptr<ZTFont> BarFont() {
    try {
        return GetFont(FontIdInterface.Get());
    } catch (const ZTException&) {
        return {};
    }
}

// Fills the whole bounds of the view being drawn; it looks like a thin line only because SetFrame
// makes the separator one pixel high. Returns 0, undrawn, without a context or a view.
uint32_t DrawSeparator(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    const auto view = GetDispatchingView(event);
    if (!context || !view) return 0;
    const SRect b = view->GetBounds();
    context->FillRect(b.left, b.top, b.right, b.bottom,
                      ZTRGBColor(kSeparatorColour[0], kSeparatorColour[1], kSeparatorColour[2]), ZTChannel(uint8_t(255)));
    return 1;
}

} // namespace

// The children are made after construction because Build needs GetSelf, and no shared pointer to
// the bar exists while its constructor runs. CompleteCreation therefore comes before Build.
std::shared_ptr<ZTBookViewerPageControlBarView> ZTBookViewerPageControlBarView::Create(int32_t mode) {
    auto bar = std::make_shared<ZTBookViewerPageControlBarView>(mode);
    ZTView::CompleteCreation(bar);
    bar->Build();
    return bar;
}

void ZTBookViewerPageControlBarView::AddCommandButton(uint32_t id, const ZTIdentifier& command, uint32_t picture,
                                                      uint32_t tooltip) {
    auto button = ZTPushButton::Create();
    button->SetCommand(command.Get());
    button->SetIdentifier(id);
    // A placeholder: the real place comes from SetFrame.
    button->SetFrame(SRect{0, 0, 1, 1});
    button->SetResizeFlags(3);
    button->SetVisible(true);
    button->SetEnabled(true);
    button->SetToolTipText(BookViewerString(tooltip));
    // A missing picture is not fatal: the button stays blank but is still added and still sends
    // its command.
    try {
        ZTPiece piece;
        GetResourcePiece(piece, picture, GetBookViewerResourceID());
        button->SetPicture(piece);
    } catch (const ZTException&) {
    }
    AddSubview(button);
}

void ZTBookViewerPageControlBarView::Build() {
    AddCommandButton(kSaddleButton, BookViewerSaddleStitchingCommand, 0x1000C, 0x20023);
    AddCommandButton(kZoomOutButton, BookViewerZoomOutCommand, 0x10009, 0x20021);
    AddCommandButton(kZoomInButton, BookViewerZoomInCommand, 0x1000A, 0x20020);
    AddCommandButton(kResetButton, BookViewerResetViewCommand, 0x1000B, 0x20022);
    AddCommandButton(kPageLeftButton, BookViewerPageLeftCommand, 0x10007, 0x2001C);
    AddCommandButton(kPageRightButton, BookViewerPageRightCommand, 0x10008, 0x2001D);
    AddCommandButton(kOpenCloseButton, BookViewerOpenCloseCommand, 0x1000D, 0x2001E);

    const auto font = BarFont();
    auto position = ZTStaticText::Create();
    position->SetIdentifier(kPositionText);
    if (font) position->SetFont(font);
    position->SetMouseAcceptance(position->GetMouseAcceptance() | kButtonHitBit);
    // The text is a child of the bar and holds this handler. A strong pointer here would make the
    // two keep each other alive; the weak one answers 0 once the bar is gone.
    std::weak_ptr<ZTBookViewerPageControlBarView> weak =
        std::static_pointer_cast<ZTBookViewerPageControlBarView>(GetSelf());
    position->GetEventSender().ConnectKind(
        [weak](ZTEvent& event) -> uint32_t {
            const auto bar = weak.lock();
            return bar ? bar->OnPositionClicked(event) : 0;
        },
        LeftButtonDownEvent.Get());
    position->SetText(Number(m_position));
    AddSubview(position);

    auto separator = ZTView::Create();
    separator->SetIdentifier(kSeparator);
    separator->SetResizeFlags(3);
    separator->SetVisible(true);
    separator->GetEventSender().ConnectKind(&DrawSeparator, DrawEvent.Get());
    AddSubview(separator);

    auto count = ZTStaticText::Create();
    count->SetIdentifier(kCountText);
    if (font) count->SetFont(font);
    count->SetText(Number(m_pageCount));
    AddSubview(count);

    auto ok = ZTPushButton::Create();
    ok->SetIdentifier(kOkButton);
    ok->SetCommand(OkCommand.Get());
    ok->SetTitle(BookViewerString(m_mode != 0 ? kOkCaption : kOkCaptionWithCancel));
    AddSubview(ok);
    // In other modes there is no view with the Cancel identifier, and SetFrame gives its place at
    // the right to OK.
    if (m_mode == 0) {
        auto cancel = ZTPushButton::Create();
        cancel->SetIdentifier(kCancelButton);
        cancel->SetCommand(CancelCommand.Get());
        ZTString text;
        try {
            GetFrameworkText(FrameworkTextId5.Get(), text);
        } catch (const ZTException&) {
            text.Clear();
        }
        cancel->SetTitle(text);
        AddSubview(cancel);
    }
}

// A child that is not found is skipped, so a frame set before Build has added the children does no
// harm.
void ZTBookViewerPageControlBarView::Place(uint32_t id, const SRect& frame) {
    if (auto child = FindViewById(id)) child->SetFrame(frame);
}

// Lays out everything from the bar's size, so each resize recomputes all places. Edges and gaps
// pass through ScaleX and ScaleY first; s is one button with its gap, g the extra space between
// groups.
void ZTBookViewerPageControlBarView::SetFrame(const SRect& frame) {
    ZTView::SetFrame(frame);
    const int32_t W = frame.right - frame.left, H = frame.bottom - frame.top, R = frame.right;
    const int32_t bw = ScaleX(kButtonEdge), bh = ScaleY(kButtonEdge);
    const int32_t s = bw + ScaleX(kButtonGap), g = ScaleX(kGroupGap);
    const int32_t t = H / 2 - bh / 2;
    // Five buttons and two group gaps lie left of the middle, so the bar's centre falls in the gap
    // between page left and page right. Unscaled with W = 800: s = 35, g = 10, x = 1 + 400 - 195 =
    // 206. Page left then covers 366 to 399 and page right starts at 401.
    int32_t x = ScaleX(kButtonGap) / 2 + W / 2 - (5 * s + 2 * g);
    auto button = [&](uint32_t id, int32_t advance) {
        Place(id, SRect{x, t, x + bw, t + bh});
        x += advance;
    };
    button(kSaddleButton, s + g);
    button(kZoomOutButton, s);
    button(kZoomInButton, s);
    button(kResetButton, s + g);
    button(kPageLeftButton, s);
    button(kPageRightButton, s);
    button(kOpenCloseButton, s + g);
    // The middle row of the buttons: with bh = 33 it is t + 16, with 16 rows above and below.
    const int32_t lineTop = t + (bh - 1) / 2;
    Place(kSeparator, SRect{x, lineTop, x + kSeparatorWidth, lineTop + 1});
    const int32_t tw = ScaleX(kSeparatorWidth), th = ScaleY(kTextHeight);
    // The line keeps its 84 pixels at any scale while the texts are scaled, so they are centred on
    // it. With tw = 168 they start 42 pixels left of the line.
    const int32_t textLeft = x + (kSeparatorWidth - tw) / 2;
    Place(kPositionText, SRect{textLeft, lineTop - th, textLeft + tw, lineTop});
    Place(kCountText, SRect{textLeft, lineTop + 1, textLeft + tw, lineTop + 1 + th});
    const int32_t dw = ScaleX(kDialogButtonWidth), margin = ScaleX(kDialogButtonMargin), dh = ScaleY(kDialogButtonHeight);
    const int32_t dt = t + (bh - dh) / 2;
    if (m_mode != 0) {
        Place(kOkButton, SRect{R - dw - margin, dt, R - margin, dt + dh});
    } else {
        Place(kCancelButton, SRect{R - dw - margin, dt, R - margin, dt + dh});
        // OK stands one margin left of Cancel. Unscaled with R = 800, Cancel covers 728 to 793 and
        // OK 656 to 721.
        Place(kOkButton, SRect{R - 2 * dw - 2 * margin, dt, R - dw - 2 * margin, dt + dh});
    }
}

// Shows the pair that ends with p, or a single number for the first and the last page. With 10
// pages, p = 5 gives "5 - 4" right to left and "4 - 5" otherwise, and p = 10 gives "10". Set the
// page count and the direction first: the text depends on both, and neither setter rewrites it.
// The value is stored without a range check.
void ZTBookViewerPageControlBarView::SetPosition(int64_t p) {
    m_position = p;
    std::string text;
    if (p == 1 || p == m_pageCount) text = std::to_string(p);
    else if (m_rightToLeft) text = std::to_string(p) + " - " + std::to_string(p - 1);
    else text = std::to_string(p - 1) + " - " + std::to_string(p);
    if (auto label = std::dynamic_pointer_cast<ZTStaticText>(FindViewById(kPositionText)))
        label->SetText(ZTString(text.c_str()));
}

void ZTBookViewerPageControlBarView::SetPageCount(int32_t count) {
    m_pageCount = count;
    if (auto label = std::dynamic_pointer_cast<ZTStaticText>(FindViewById(kCountText))) label->SetText(Number(count));
}

uint32_t ZTBookViewerPageControlBarView::OnPositionClicked(ZTEvent&) {
    const auto text = FindViewById(kPositionText);
    if (!text) return 1;
    SRect b = text->GetBounds();
    // The entry is a window of its own: placed over the text on the screen.
    text->ConvertRectToScreen(b, b);
    // Centres the entry on the text and aligns their bottoms. A text from x = 100 to 184 with its
    // bottom at 300 gives an entry from 118 to 166 and from 276 to 300.
    const int32_t left = (b.left + b.right) / 2 - kEntryWidth / 2;
    const SRect place{left, b.bottom - kEntryHeight, left + kEntryWidth, b.bottom};
    ZTRational value(0);
    // The entry starts with the stored position, not with the pair shown in the text. When it
    // answers false, position and text stay as they were and nothing is sent.
    if (!EditNumberInPlace(value, Number(m_position), ZTRational(1), ZTRational(m_pageCount), place, 1, 2, 4, text,
                           false))
        return 1;
    // The cast cuts off the fraction, so 7/2 becomes page 3; the range is checked on the whole
    // number that results.
    const int64_t v = boost::rational_cast<int64_t>(value);
    if (v < 1 || v > m_pageCount) return 1;
    // Stored before the notification goes out, so a receiver that calls GetPosition gets the new
    // page. Entering the current page again also notifies.
    SetPosition(v);
    Notify(BookViewerPageChosenNotification.Get());
    return 1;
}

} // namespace Zantor
