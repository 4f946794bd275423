/*
 * Shows the child list in a scroll view and, in detail mode, draws a strip of column headings
 * above it and handles the mouse there. The columns live in the child list: drawing, hit testing
 * and dragging each fetch them afresh and allow for the horizontal scroll position, so the
 * headings stay over their columns. A press on a grip stores its hit code in m_pressCode, and
 * mouse moves then resize that column until the button goes up. LayoutScrollView has to run after
 * a change of display mode, since it makes or removes the room for the strip.
 */
#include "framework/library/lists/ZTDocumentList.h"

#include <algorithm>

#include <boost/rational.hpp>

#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/library/lists/ListResources.h"
#include "framework/ui/controls/ZTScrollBar.h"
#include "framework/ui/controls/ZTScrollView.h"

namespace Zantor {

ZTIdentifier ZTDocumentList::kDocListHeaderClicked;
ZTIdentifier ZTDocumentList::kDocListParamColumnKind;

namespace documentlist {

constexpr int32_t kHeaderHeight = 36;
// Width of the drag zone that starts at a column's right edge. The centre of the sort mark also
// lies this far to the left of that edge.
constexpr int32_t kGripWidth = 8;
constexpr int32_t kHeadingMargin = 16;
// Indexed by column kind, not by position, so the entries have to stay in the order of the kinds 0
// to 5.
constexpr uint32_t kHeadings[6] = {0x110023, 0x110024, 0x110025, 0x110026, 0x110027, 0x110028};
constexpr uint8_t kScrollFlags = 20;
constexpr uint8_t kDetailScrollFlags = 21;
const ZTChannel kOpaque(uint8_t(255));

// The last horizontal scroll position a header saw; one for all document lists.
int32_t g_lastScrollX = 0;

std::shared_ptr<ZTCursor> Cursor(const ZTIdentifier& key) {
    try {
        return GetFrameworkCursor(key.Get());
    } catch (const ZTException&) {
        // No cursor table: the cursor stays as it is.
        return nullptr;
    }
}

// v = ScaleY(4) x 1.732, made an integer the way the sort mark's corners are.
int32_t SortMarkHeight() {
    // Where ScaleY(4) is 4, v is 6.928 and becomes 6, so DrawHeader sets the corners 3 pixels
    // above and below the centre. The 1e-8 keeps a product a hair under a whole number from losing
    // a pixel.
    const double v = ScaleY(4) * 1.732;
    return v >= 0 ? int32_t(v + 1e-8) : int32_t(v - 0.99999999);
}

// Turns a pixel width back into the unscaled units the columns are stored in, rounded to the
// nearest with halves away from zero: 151 pixels at a scale of 3/2 give 100.67 and so 101. A scale
// that is not positive returns the pixels unchanged instead of dividing by it.
int32_t RoundedDesignWidth(int32_t w) {
    ScreenFactor h, v;
    GetScreenScale(h, v);
    const double s = boost::rational_cast<double>(h);
    if (!(s > 0)) return w;
    const double q = w / s;
    return q >= 0 ? int32_t(q + 0.50000001) : int32_t(q - 0.50000001);
}

} // namespace documentlist

using namespace documentlist;

ZTDocumentList::ZTDocumentList() = default;

ZTDocumentList::~ZTDocumentList() { m_scrollView.reset(); }

std::shared_ptr<ZTDocumentList> ZTDocumentList::Create() {
    auto list = std::make_shared<ZTDocumentList>();
    ZTView::CompleteCreation(list);
    return list;
}

void ZTDocumentList::GetClassName(ZTString& out) const { out = ZTString("ZTDocumentList"); }

void ZTDocumentList::OnCreated() {
    ZTView::OnCreated();
    // The factory hands back the scroll view around the child list, not the list itself;
    // GetChildList finds the list as the scroll view's content. Until m_scrollView is set below,
    // the forwarding methods find no child list.
    auto scroll = ZTDocumentChildList::Create();
    scroll->SetFrame(GetBounds());
    scroll->SetResizeFlags(kResizeStretchWidth | kResizeStretchHeight | kResizeFollowRight | kResizeFollowBottom);
    scroll->SetEnabled(true);
    scroll->SetVisible(true);
    AddSubview(scroll);
    m_scrollView = scroll;
}

std::shared_ptr<ZTDocumentChildList> ZTDocumentList::GetChildList() const {
    return m_scrollView ? AsDocumentChildList(ZTScrollView::GetContentView(m_scrollView)) : nullptr;
}

int32_t ZTDocumentList::GetDisplayMode() const {
    const auto child = GetChildList();
    return child ? child->GetDisplayMode() : 0;
}

int32_t ZTDocumentList::GetItemHeight() const {
    const auto child = GetChildList();
    return child ? child->GetItemHeight() : 0;
}

void ZTDocumentList::SetListStyle(uint32_t flags) {
    if (const auto child = GetChildList()) child->SetListStyle(flags);
}

// Only stores the mark. The caller has to invalidate the view before the header shows it.
void ZTDocumentList::SetSortColumn(int32_t kind, int32_t descending) {
    m_sortKind = kind;
    m_sortDescending = descending;
}

void ZTDocumentList::GetColumns(std::vector<SChildListColumn>& columns) const {
    if (const auto child = GetChildList()) child->GetColumns(columns);
}

void ZTDocumentList::SetColumnWidths(const int32_t widths[6]) {
    const auto child = GetChildList();
    if (!child) return;
    std::vector<SChildListColumn> columns;
    child->GetColumns(columns);
    for (auto& column : columns) {
        // A column of another kind keeps its width; the test also guards the index into widths.
        if (column.kind < 0 || column.kind > 5) continue;
        const int32_t w = widths[column.kind];
        // With a minimum of 40, a request for 10 gives 40, 90 gives 90 and 0 gives the default.
        column.width = w <= 0 ? column.defaultWidth : std::max(w, column.minimumWidth);
    }
    // Nothing is laid out here, so the caller follows up with RelayoutChildList.
    child->SetColumns(columns);
}

void ZTDocumentList::AddItem(const SDocumentListItemData& data) {
    if (const auto child = GetChildList()) child->AddItem(data);
}

void ZTDocumentList::SetItemAt(const SDocumentListItemData& data, int32_t index) {
    if (const auto child = GetChildList()) child->SetItemAt(data, index);
}

void ZTDocumentList::RemoveItems(const std::vector<int32_t>& ids) {
    if (const auto child = GetChildList()) child->RemoveItems(ids);
}

void ZTDocumentList::ClearItems() {
    if (const auto child = GetChildList()) child->ClearItems();
}

void ZTDocumentList::RelayoutChildList() {
    if (const auto child = GetChildList()) child->Notify(ZTDocumentChildList::kDocChildListRelayout.Get());
}

void ZTDocumentList::LayoutScrollView(const SRect& bounds) {
    if (!m_scrollView) return;
    // The mode is read from the child list, so it must be set there before this method runs.
    const bool detail = GetDisplayMode() == ZTDocumentChildList::kModeDetails;
    ZTScrollView::SetScrollBarPlacement(m_scrollView, detail ? kDetailScrollFlags : kScrollFlags);
    SRect frame = bounds;
    // At scale 1, bounds from 0 to 400 give the scroll view a frame from 36 to 400.
    if (detail) frame.top += ScaleY(kHeaderHeight);
    m_scrollView->SetFrame(frame);
}

int32_t ZTDocumentList::ScrollX() const {
    SPoint p{0, 0};
    if (m_scrollView) ZTScrollView::GetScrollPosition(m_scrollView, p);
    return p.x;
}

SRect ZTDocumentList::GetHeaderRect() const {
    const SRect b = GetBounds();
    return SRect{b.left, b.top, b.right, b.top + ScaleY(kHeaderHeight)};
}

// Walks the columns in the same scaled steps as DrawHeader. At scale 1, unscrolled, with widths
// 100 and 80, x = 99 gives 100, x = 103 gives 200 although it is over the second heading, x = 108
// gives 101 and x = 190, past the last grip, gives 0.
int32_t ZTDocumentList::HitTestHeader(const SPoint& point) const {
    if (GetDisplayMode() != ZTDocumentChildList::kModeDetails) return 0;
    const SRect strip = GetHeaderRect();
    if (point.y < strip.top || point.y >= strip.bottom) return 0;
    std::vector<SChildListColumn> columns;
    GetColumns(columns);
    int32_t x = -ScrollX();
    for (size_t i = 0; i < columns.size(); ++i) {
        const int32_t r = x + ScaleX(columns[i].width);
        // The grip reaches into the next column and wins over its heading.
        if (point.x >= r && point.x < r + ScaleX(kGripWidth)) return kHitGrip + int32_t(i);
        if (point.x >= x && point.x < r) return kHitHeading + int32_t(i);
        x = r;
    }
    return 0;
}

uint32_t ZTDocumentList::Draw(ZTEvent& event) {
    if (GetDisplayMode() == ZTDocumentChildList::kModeDetails) DrawHeader(event);
    return ZTView::Draw(event);
}

void ZTDocumentList::DrawHeader(ZTEvent& event) {
    static ZTString headings[6];
    // The texts are shared by all document lists and kept once found; an entry that is still empty
    // is asked for again at the next draw.
    for (size_t k = 0; k < 6; ++k)
        if (headings[k].GetLength() == 0) headings[k] = GetListText(kHeadings[k]);
    const ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    const auto font = GetFont(FontIdInterface);
    if (!context || !font) return;
    const SRect U = draw.GetUpdateRect();
    const SRect strip = GetHeaderRect();
    if (RectsMeet(strip, U)) {
        SRect fill = strip;
        fill.Intersect(U);
        ZTRGBColor colour = draw.GetColor(5);
        MixColorsByAlpha(colour, draw.GetColor(9), ZTChannel(uint8_t(190)));
        context->FillRect(fill.left, fill.top, fill.right, fill.bottom, colour, kOpaque);
    }
    std::vector<SChildListColumn> columns;
    GetColumns(columns);
    const int32_t lw = std::max(1, ScaleX(1)), m = ScaleX(kHeadingMargin);
    int32_t x = -ScrollX();
    for (const auto& column : columns) {
        const int32_t r = x + ScaleX(column.width);
        const SRect cell{x, strip.top, r, strip.bottom};
        if (RectsMeet(cell, U)) {
            if (column.kind == m_sortKind) {
                context->FillRect(cell.left, cell.top, cell.right, cell.bottom,
                                  ZTRGBColor(uint8_t(68), uint8_t(166), uint8_t(242)), kOpaque);
                const int32_t q = ScaleX(4), p = SortMarkHeight() / 2;
                const int32_t cx = r - ScaleX(kGripWidth), cy = (strip.top + strip.bottom) / 2;
                // The corners are offsets from the centre with y growing downwards, so descending
                // order points down: with q = 4 and p = 3 they are (-4, -3), (0, 3) and (4, -3).
                std::vector<SPoint> corners =
                    m_sortDescending ? std::vector<SPoint>{{-q, -p}, {0, p}, {q, -p}}
                                     : std::vector<SPoint>{{-q, p}, {0, -p}, {q, p}};
                for (auto& c : corners) c = SPoint{c.x + cx, c.y + cy};
                context->FillPolygon(corners, draw.GetColor(6), kOpaque, &cell, 1);
            }
            // A column of another kind, or one without a text, still gets its cell and dividing
            // line.
            if (column.kind >= 0 && column.kind <= 5 && headings[column.kind].GetLength() > 0) {
                const ZTString& text = headings[column.kind];
                int32_t tw = 0, th = 0;
                font->MeasureText(text, 0, tw, th);
                // The text has the column less a margin on both sides: a width of 100 with margins
                // of 16 leaves 68, so a text 70 wide takes 9 and one 60 wide takes 10.
                const uint32_t align = r - x - 2 * m < tw ? 9 : 10;
                context->DrawTextInRect(x + m, strip.top, r - m, strip.bottom, text, *font, align, 0, draw.GetColor(6),
                                        kOpaque);
            }
            context->DrawLine(r - lw, strip.top, r - lw, strip.bottom - 1, lw, draw.GetColor(9), kOpaque);
        }
        // Columns outside the update rectangle move x on as well, because the next cell starts
        // where this one ends.
        x = r;
    }
}

uint32_t ZTDocumentList::HandleEvent(ZTEvent& event) {
    if (event.GetKind() == ControlNotificationEvent && GetSenderId(event) == kNotifyScrollBarValueChanged.Get() &&
        GetDisplayMode() == ZTDocumentChildList::kModeDetails) {
        // The header is drawn by this view, outside the scroll view, so it has to be repainted
        // when the columns below move sideways.
        const int32_t x = ScrollX();
        if (x != g_lastScrollX) {
            InvalidateRect(GetHeaderRect());
            g_lastScrollX = x;
        }
    }
    return ZTView::HandleEvent(event);
}

uint32_t ZTDocumentList::HandleMouseMove(ZTEvent& event) {
    if (GetDisplayMode() != ZTDocumentChildList::kModeDetails) return ZTView::HandleMouseMove(event);
    const SPoint p = ZTMouseEventParameter(event).GetPoint();
    // While a grip is held, moves go to the drag wherever the pointer is, and the hover code and
    // cursor stay as they are.
    if (m_pressCode >= kHitGrip && m_pressCode < kHitGrip + 100) {
        DragGrip(p);
        return 1;
    }
    // Leaving the view counts as hitting nothing, which puts CursorKey1 back after a grip.
    const int32_t code = event.GetKind() == MouseExitedEvent ? 0 : HitTestHeader(p);
    if (code != m_hoverCode) {
        m_hoverCode = code;
        const bool grip = code >= kHitGrip && code < kHitGrip + 100;
        SetCursor(Cursor(grip ? CursorKey11 : CursorKey1));
    }
    return ZTView::HandleMouseMove(event);
}

void ZTDocumentList::DragGrip(const SPoint& point) {
    const auto child = GetChildList();
    if (!child) return;
    std::vector<SChildListColumn> columns;
    child->GetColumns(columns);
    const size_t i = size_t(m_pressCode - kHitGrip);
    // The columns are fetched again on each move, so the pressed position is checked against their
    // present number.
    if (i >= columns.size()) return;
    int32_t xi = 0;
    // The widths are scaled one by one, as in hit testing and drawing; scaling their sum could
    // round to a different edge.
    for (size_t k = 0; k < i; ++k) xi += ScaleX(columns[k].width);
    // The new width is the pointer's place in the scrolled content less the column's left edge:
    // scrolled by 30, with the pointer at 120 and the edge at 100, it is 50 pixels. The minimum is
    // applied in pixels, before the conversion back to unscaled units.
    const int32_t w = std::max(ScrollX() + point.x - xi, ScaleX(columns[i].minimumWidth));
    columns[i].width = RoundedDesignWidth(w);
    child->SetColumns(columns);
    RelayoutChildList();
    InvalidateRect(GetHeaderRect());
}

uint32_t ZTDocumentList::HandleLeftButton(ZTEvent& event) {
    if (GetDisplayMode() != ZTDocumentChildList::kModeDetails) return ZTView::HandleLeftButton(event);
    const uint32_t kind = event.GetKind();
    if (kind == LeftButtonDownEvent) {
        const int32_t c = HitTestHeader(ZTMouseEventParameter(event).GetPoint());
        if (c >= kHitGrip && c < kHitGrip + 100) {
            // The capture keeps the moves and the release coming to this view when the pointer
            // leaves the strip during a drag.
            SetMouseCapture();
            m_pressActive = 1;
            m_pressCode = c;
        } else if (c >= kHitHeading && c < kHitGrip) {
            // A heading acts on the press and sets no press state, so the button-up after it
            // changes nothing here. The notification carries the column's kind because its
            // position says nothing about what it shows.
            std::vector<SChildListColumn> columns;
            GetColumns(columns);
            const size_t i = size_t(c - kHitHeading);
            if (i < columns.size()) {
                ZTEvent clicked;
                clicked.GetParameters().SetInt64Value(kDocListParamColumnKind.Get(), int64_t(columns[i].kind));
                NotifyWith(kDocListHeaderClicked.Get(), clicked);
            }
        } else {
            m_pressActive = 1;
            m_pressCode = 0;
        }
        return 1;
    }
    if (kind == LeftButtonUpEvent && m_pressActive) {
        // Only a grip press took the capture, so only that gives it back. The code has to be
        // tested before it is cleared below.
        if (m_pressCode >= kHitGrip && m_pressCode < kHitGrip + 100) ReleaseMouseCapture();
        m_pressActive = 0;
        m_pressCode = 0;
    }
    return 1;
}

} // namespace Zantor
