/*
 * Items are copied into rows, and Relayout measures them and gives each row its rectangles in
 * content coordinates, stacked downwards. Drawing and hit testing shift these by the scroll
 * position and find the rows concerned by binary search. Pointer and key handlers change the
 * hovered, selected or checked row and report choices to the enclosing scroll view by
 * notification, while SetSelection by itself reports nothing. A press only starts tracking; the
 * release decides what happens. The free accessors at the end reach the list directly or through
 * its scroll view.
 */
#include "framework/ui/controls/ZTListBox.h"

#include <algorithm>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTResource.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/controls/ZTScrollView.h"

namespace Zantor {

ZTIdentifier kNotifyListBoxItemClicked;
ZTIdentifier kNotifyListBoxCheckChanged;
// This list sends it when tracking begun by BeginTracking ends with a release on no row.
ZTIdentifier kNotifyListBoxReleasedOutside;
ZTIdentifier kNotifyListBoxKeySelection;
ZTIdentifier kParamListBoxChangedCheck;
ZTIdentifier kParamListBoxOnCheckBox;
ZTIdentifier kParamListBoxOnIcon;

// ---- items ----

ZTListBoxItem::ZTListBoxItem() = default;

// A copy shares the text string with its source. Changing one leaves the other alone, because
// SetText puts a new string in place instead of writing into the shared one.
ZTListBoxItem::ZTListBoxItem(const ZTListBoxItem& other)
    : text(other.text), font(other.font), ownColor(other.ownColor), color(other.color), icon(other.icon),
      checkState(other.checkState), separator(other.separator) {}

ZTListBoxItem& ZTListBoxItem::operator=(const ZTListBoxItem& other) {
    if (this == &other) return *this;
    text = other.text;
    font = other.font;
    ownColor = other.ownColor;
    color = other.color;
    icon = other.icon;
    checkState = other.checkState;
    separator = other.separator;
    return *this;
}

ZTListBoxItem::~ZTListBoxItem() = default;

const ZTString& ZTListBoxItem::GetText() const { return text ? *text : emptyText; }

void ZTListBoxItem::SetText(const ZTString& value) { text = std::make_shared<ZTString>(value); }

// ---- list box ----

namespace {

bool PieceShown(const ZTPiece& piece) { return piece.GetImage() && piece.GetWidth() > 0 && piece.GetHeight() > 0; }

bool Meets(SRect r, const SRect& bounds) { return r.Intersect(bounds); }


} // namespace

ZTListBox::ZTListBox() {
    SetMouseAcceptance(7);
    SetFocusAcceptance(48);
}

ZTListBox::~ZTListBox() = default;

// The caller gets the scroll view, with the list as its content. Functions below that take a
// scrollView expect this view; the list box functions that take a plain view expect the list
// itself.
std::shared_ptr<ZTView> ZTListBox::Create() {
    auto list = CreateControl<ZTListBox>();
    auto scroll = ZTScrollView::Create();
    ZTScrollView::SetContentView(scroll, list);
    return scroll;
}

void ZTListBox::GetClassName(ZTString& out) const { out.Assign(GetClassName()); }

void ZTListBox::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    if (!record.IsSection(ZTString(GetClassName()))) {
        ZTView::LoadFromResource(record, package);
        return;
    }
    int32_t selection = 0;
    {
        ZTImportResourceStream properties(record, 2);
        selection = properties.ReadInt32(1);
    }
    std::vector<std::shared_ptr<ZTString>> texts;
    const int32_t count = ReadLayoutItemTexts(texts, record, package);
    if (count > 0) SetItems(*MakeListBoxItems(texts));
    // The record counts rows from 1, so 3 selects row 2 and 0 selects nothing. The items must be
    // in place first, as SetSelection checks the index against the rows.
    if (selection >= 1) SetSelection(selection - 1);
}

// Each row gets its own copy of the text, so later changes to an item do not reach the list. A
// selection whose index still exists stays: with row 3 selected, four new items keep it and three
// clear it. No notification is sent either way.
void ZTListBox::SetItems(const ZTListBoxItems& items) {
    const std::shared_ptr<ZTFont> interfaceFont = FindInterfaceFont();
    const std::shared_ptr<const ZTFont> defaultFont =
        interfaceFont ? std::shared_ptr<const ZTFont>(interfaceFont) : std::make_shared<const ZTFont>();
    m_rows.clear();
    m_rows.reserve(items.size());
    for (const ZTListBoxItem& item : items) {
        SRow row;
        row.caption = std::make_shared<ZTString>(item.GetText());
        // An item whose font names no face takes the default font, one object shared by such rows.
        row.font = IsEmpty(item.font.GetFaceName()) ? defaultFont : std::make_shared<const ZTFont>(item.font);
        row.ownColor = item.ownColor;
        row.color = item.color;
        row.picture = item.icon;
        row.checkState = item.checkState;
        row.separator = item.separator;
        m_rows.push_back(std::move(row));
    }
    // An index that names no row any more is dropped, so that it cannot match a later row.
    if (!IsValid(m_hover)) m_hover = -1;
    if (!IsValid(m_pressed)) m_pressed = -1;
    if (!IsValid(m_selected)) m_selected = -1;
    Relayout();
}

// Works in two passes because the rows share their columns: the widest caption and icon must be
// known before the first rectangle can be set. Any change to captions, fonts, pictures or m_mode
// needs a new run.
void ZTListBox::Relayout() {
    const std::shared_ptr<ZTFont> interfaceFont = FindInterfaceFont();
    int32_t textWidth = 0, textHeight = 0;
    if (interfaceFont) {
        int32_t w = 0, h = 0;
        // The height of a space is the starting text height, so a list without captions still gets
        // a row height.
        interfaceFont->MeasureText(ZTString(" "), 0, w, h);
        textWidth = w;
        textHeight = ScaleByFactorRatio(h);
    }
    int32_t iconWidth = 0, iconHeight = 0;
    for (SRow& row : m_rows) {
        int32_t w = 0, h = 0;
        if (row.font) row.font->MeasureText(*row.caption, 0, w, h);
        row.captionHeight = h;
        textWidth = std::max(textWidth, w);
        textHeight = std::max(textHeight, h);
        iconWidth = std::max(iconWidth, row.picture.GetWidth());
        iconHeight = std::max(iconHeight, row.picture.GetHeight());
    }
    const int32_t padX = ScaleX(3), padY = ScaleY(3);
    int32_t checkWidth = 0, checkHeight = 0;
    if (m_mode == 2 || m_mode == 3) {
        checkWidth = (iconWidth > 0 && iconHeight > 0) ? ScaleX(14) : textHeight;
        checkHeight = textHeight;
    }
    const int32_t checkLeft = checkWidth > 0 ? padX : 0;
    const int32_t checkRight = checkLeft + checkWidth;
    // With padding 3, captions 80 by 15 and no icons, mode 1 puts the text at 3 to 83 and ends the
    // row at 86, 21 high. Mode 2 adds a box at 3 to 18, which moves the text to 21 to 101 and the
    // row's end to 104.
    const int32_t iconLeft = checkRight + padX;
    const int32_t iconRight = iconLeft + iconWidth;
    const int32_t textLeft = iconRight + (iconWidth != 0 ? padX : 0);
    const int32_t textRight = textLeft + textWidth;
    const int32_t rowRight = textRight + padX;
    const int32_t rowHeight = std::max(textHeight, iconHeight) + 2 * padY;
    const int32_t iconOffset = (rowHeight - iconHeight) / 2;
    const int32_t checkOffset = (rowHeight - checkHeight) / 2;
    const int32_t textOffset = (rowHeight - textHeight) / 2;
    int32_t y = 0;
    for (SRow& row : m_rows) {
        row.row = SRect{0, y, rowRight, y + rowHeight};
        row.icon = SRect{iconLeft, y + iconOffset, iconRight, y + iconOffset + iconHeight};
        row.checkBox = SRect{checkLeft, y + checkOffset, checkRight, y + checkOffset + checkHeight};
        row.text = SRect{textLeft, y + textOffset, textRight, y + textOffset + textHeight};
        y += rowHeight;
        // The gap belongs to no row: with rows 21 high, a separator after the first puts the
        // second at 26, and a point at 23 hits nothing.
        if (row.separator == 1) y += 5;
    }
    const auto self = GetSelf();
    ContentSetContentSize(self, rowRight, y);
    m_rowHeight = rowHeight;
    ContentSetHorizontalStep(self, rowHeight);
    ContentSetVerticalStep(self, rowHeight);
    Invalidate();
}

// Any index that names no row clears the selection. Nothing is notified or scrolled here; the
// input handlers do that themselves.
void ZTListBox::SetSelection(int32_t index) {
    if (IsValid(index)) {
        if (index == m_selected) return;
        m_selected = index;
    } else {
        if (!IsValid(m_selected)) return;
        m_selected = -1;
    }
    Invalidate();
}

bool ZTListBox::HasSeparator() const {
    return std::any_of(m_rows.begin(), m_rows.end(), [](const SRow& r) { return r.separator != 0; });
}

// Starts tracking without a press on the list. With m_begunByOwner set, the release acts on the
// row then under the pointer instead of a pressed row. Tracking already under way is left as it
// is.
void ZTListBox::BeginTracking() {
    if (m_tracking) return;
    m_tracking = true;
    m_begunByOwner = true;
    SetMouseCapture();
    SetFocus();
}

void ZTListBox::ScrollToItem(int32_t index, bool atTop) {
    if (!IsValid(index)) return;
    const auto self = GetSelf();
    SPoint p;
    ContentGetScrollPosition(self, p);
    // The row's own band, which lies below the separator gaps before it.
    const SRect& r = m_rows[size_t(index)].row;
    // Row 9 of rows 21 high without gaps spans 189 to 210. In a view 100 high the scroll position
    // becomes 189 to show it at the top, or 110 to show it at the bottom.
    ContentSetScrollPosition(self, p.x, atTop ? r.top : r.bottom - GetBounds().bottom);
}

void ZTListBox::ScrollItemIntoView(int32_t index) {
    if (!IsValid(index)) return;
    const SRect b = GetBounds();
    const SRect& r = m_rows[size_t(index)].row;
    ContentScrollRectToVisible(GetSelf(), SRect{b.left, r.top, b.right, r.bottom});
}

SPoint ZTListBox::ScrollPosition() {
    SPoint p{0, 0};
    ContentGetScrollPosition(GetSelf(), p);
    return p;
}

std::pair<size_t, size_t> ZTListBox::RowsBetween(int32_t top, int32_t bottom) const {
    // Both searches need the rows ordered downwards, as Relayout leaves them. The band and the
    // result are half-open: with rows 21 high, 30 to 70 gives {1, 4}, that is rows 1 to 3. A row
    // that only touches the band's edge is left out.
    auto first = std::partition_point(m_rows.begin(), m_rows.end(), [top](const SRow& r) { return r.row.bottom <= top; });
    auto last = std::partition_point(first, m_rows.end(), [bottom](const SRow& r) { return r.row.top < bottom; });
    return {size_t(first - m_rows.begin()), size_t(last - m_rows.begin())};
}

// Takes a point in view coordinates and returns -1 outside the view, in a separator gap or below
// the last row. The band searched is one pixel high, so it meets at most one row. When the view is
// not narrower than the content, a row answers across the view's whole width, beyond its own right
// edge.
int32_t ZTListBox::HitTestItem(const SPoint& point) {
    const SRect b = GetBounds();
    if (!b.ContainsPoint(point)) return -1;
    const SPoint s = ScrollPosition();
    const SPoint p{point.x + s.x, point.y + s.y};
    SSize content{0, 0};
    ContentGetContentSize(GetSelf(), content);
    const bool narrower = b.right - b.left < content.width;
    const auto [first, last] = RowsBetween(p.y, p.y + 1);
    for (size_t i = first; i < last; ++i) {
        const SRect& r = m_rows[i].row;
        if (narrower ? r.ContainsPoint(p) : (p.y >= r.top && p.y < r.bottom && p.x >= b.left && p.x < b.right))
            return int32_t(i);
    }
    return -1;
}

// index may be -1, as a hit test returns when it finds no row. The icon rectangle is in content
// coordinates, so the point is shifted to match.
bool ZTListBox::IsPointInIcon(const SPoint& point, int32_t index) {
    if (!IsValid(index)) return false;
    const SPoint s = ScrollPosition();
    return m_rows[size_t(index)].icon.ContainsPoint(SPoint{point.x + s.x, point.y + s.y});
}

bool ZTListBox::IsPointInCheckBox(const SPoint& point, int32_t index) {
    if (!IsValid(index)) return false;
    const SPoint s = ScrollPosition();
    return m_rows[size_t(index)].checkBox.ContainsPoint(SPoint{point.x + s.x, point.y + s.y});
}

// ---- drawing ----

uint32_t ZTListBox::Draw(ZTEvent& event) {
    const ZTDrawEventParameter parameter(event);
    const std::shared_ptr<ZTGraphicContext> context = parameter.GetGraphicContext();
    if (!context) return 1;
    const auto self = GetSelf();
    const ZTChannel opaque(uint8_t(255));
    const ZTRGBColor& face = parameter.GetColor(5);
    ZTRGBColor highlight;
    MixColorsEqually(highlight, face, parameter.GetColor(15));
    const bool enabled = IsEffectivelyEnabled();
    const int32_t pieceMode = enabled ? 1 : 2;
    const SPoint s = ScrollPosition();
    SSize content{0, 0};
    ContentGetContentSize(self, content);
    const bool fitText = (ContentGetScrollBarPlacement(self) & 3) == 0;
    const SRect b = GetBounds();
    const bool wider = b.right - b.left > content.width;
    const ZTRGBColor white(uint8_t(255), uint8_t(255), uint8_t(255));
    // Only the rows that can show: they are stacked in order.
    const auto [first, last] = RowsBetween(b.top + s.y, b.bottom + s.y);
    for (size_t i = first; i < last; ++i) {
        const SRow& row = m_rows[i];
        ZTRGBColor rowColor = face;
        const int32_t index = int32_t(i);
        if (index == m_hover || index == m_selected) {
            // The strongest tint marks a row both hovered and selected: 0xC0, against 0x90 for
            // selected alone and 0x60 for hovered alone.
            const uint8_t alpha = (index == m_hover && index == m_selected) ? 0xC0 : index == m_hover ? 0x60 : 0x90;
            SRect h = row.row;
            h.Offset(-s.x, -s.y);
            if (wider) {
                h.left = b.left;
                h.right = b.right;
            }
            h.Deflate(1, 1);
            if (Meets(h, b)) context->DrawButtonFace(h.left, h.top, h.right, h.bottom, 0, 0, 1, 1, highlight, ZTChannel(alpha));
            // Keeps the background as tinted, for the check box and the icon drawn on it.
            MixColorsByAlpha(rowColor, highlight, ZTChannel(alpha));
        }
        const ZTRGBColor captionColor = row.ownColor ? row.color : parameter.GetColor(6);
        SRect t = row.text;
        t.Offset(-s.x, -s.y);
        if (Meets(t, b) && !IsEmpty(*row.caption) && row.font) {
            // Rows may differ in font, so a caption is centred by its own height: one 14 high in a
            // text band of 20 starts 3 lower.
            const int32_t dy = (t.bottom - t.top - row.captionHeight) / 2;
            if (fitText) {
                context->DrawTextInRect(t.left, t.top + dy, std::min(t.right, b.right), t.top + dy + row.captionHeight,
                                        *row.caption, *row.font, 5, 1, captionColor, opaque);
            } else {
                context->DrawText(t.left, t.top + dy, *row.caption, *row.font, captionColor, opaque);
            }
        }
        if (m_mode == 2 || m_mode == 3) {
            SRect c = row.checkBox;
            c.Offset(-s.x, -s.y);
            if (Meets(c, b)) {
                const uint32_t state = (enabled ? 1u : 0u) | ((parameter.GetDrawFlags() & 1) ? 2u : 0u);
                DrawCheckBox(*context, c, ZTPiece(), ZTString(), 1, state, row.checkState, rowColor, highlight,
                             parameter.GetColor(16), captionColor, *row.font);
            }
        }
        SRect ic = row.icon;
        ic.Offset(-s.x, -s.y);
        if (Meets(ic, b) && PieceShown(row.picture)) {
            row.picture.Draw(*context, ic.left, ic.top, 0, 0, row.picture.GetWidth(), row.picture.GetHeight(), pieceMode,
                             rowColor, ZTChannel(uint8_t(0)), opaque);
        }
        if (row.separator == 1) {
            // Both lines fall in the gap of 5 that Relayout leaves: for a row ending at 21 they
            // lie at 23 and 24, before the next row at 26.
            const int32_t y = row.row.bottom - s.y;
            context->DrawLine(b.left + 2, y + 2, b.right - 2, y + 2, 1, parameter.GetColor(9), opaque);
            context->DrawLine(b.left + 2, y + 3, b.right - 2, y + 3, 1, white, opaque);
        }
    }
    return ZTView::Draw(event);
}

// ---- input ----

void ZTListBox::SetHover(int32_t index) {
    // Pointer moves arrive far more often than the row under them changes, so only a change
    // repaints.
    if (index == m_hover) return;
    m_hover = index;
    Invalidate();
}

void ZTListBox::ToggleCheck(int32_t index, int32_t onCheckBox, int32_t onIcon) {
    SRow& row = m_rows[size_t(index)];
    // Every state but 1 becomes 1, and 1 becomes 0, so a row in state 2 needs two toggles to reach
    // 0.
    row.checkState = row.checkState != 1 ? 1 : 0;
    Invalidate();
    ZTEvent event;
    SetChangedCheckParameters(event, index, row.checkState, uint32_t(onCheckBox), uint32_t(onIcon));
    // The notification comes last, after the final use of row: a handler that replaces the items
    // would leave that reference dangling.
    ContentNotifyScrollViewWith(GetSelf(), kNotifyListBoxCheckChanged, event);
}

uint32_t ZTListBox::HandleMouseMove(ZTEvent& event) {
    const ZTMouseEventParameter mouse(event);
    const SPoint p = mouse.GetPoint();
    if (event.GetKind() != MouseExitedEvent && GetBounds().ContainsPoint(p)) SetHover(HitTestItem(p));
    else SetHover(-1);
    return 1;
}

uint32_t ZTListBox::HandleLeftButton(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    const ZTMouseEventParameter mouse(event);
    const SPoint p = mouse.GetPoint();
    if (kind == LeftButtonDownEvent || kind == LeftButtonDoubleClickEvent) {
        if (!GetBounds().ContainsPoint(p)) {
            SetHover(-1);
            return 1;
        }
        // A press during tracking changes nothing, so tracking begun through BeginTracking keeps
        // its own rules for the release.
        if (m_tracking) return 1;
        m_tracking = true;
        m_begunByOwner = false;
        SetMouseCapture();
        SetFocus();
        const int32_t hit = HitTestItem(p);
        m_pressed = hit;
        SetHover(hit);
        if (m_mode == 2 || m_mode == 3) {
            m_pressedOnIcon = IsPointInIcon(p, hit);
            m_pressedOnCheckBox = IsPointInCheckBox(p, hit);
        }
        return 1;
    }
    if (kind != LeftButtonUpEvent || !m_tracking) return 1;
    // The state is copied and cleared before capture is released and notifications go out. A
    // capture-lost event arriving meanwhile then finds no tracking, and a handler can begin
    // tracking anew without having it wiped afterwards.
    const bool onIcon = m_pressedOnIcon, onCheckBox = m_pressedOnCheckBox, byOwner = m_begunByOwner;
    const int32_t pressed = m_pressed;
    m_tracking = m_pressedOnIcon = m_pressedOnCheckBox = m_begunByOwner = false;
    m_pressed = -1;
    ReleaseMouseCapture();
    const auto self = GetSelf();
    // A box or icon counts as held only if press and release both fall on it in the same row.
    const bool checkHeld = onCheckBox && IsPointInCheckBox(p, pressed);
    const bool iconHeld = onIcon && IsPointInIcon(p, pressed);
    if (checkHeld || iconHeld) {
        ToggleCheck(pressed, checkHeld ? 1 : 0, iconHeld ? 1 : 0);
    } else if (byOwner) {
        const int32_t i = HitTestItem(p);
        if (i == -1) {
            ContentNotifyScrollView(self, kNotifyListBoxReleasedOutside);
        } else if (m_mode == 1) {
            SetSelection(i);
            ContentNotifyScrollView(self, kNotifyListBoxItemClicked);
        } else {
            ToggleCheck(i, 0, 0);
        }
    } else if (m_mode == 1) {
        // The row under the release counts, not the pressed one. A release off the rows gives -1,
        // which clears the selection, and the click is reported all the same.
        SetSelection(HitTestItem(p));
        ContentNotifyScrollView(self, kNotifyListBoxItemClicked);
    } else if (IsValid(pressed)) {
        const SRow& row = m_rows[size_t(pressed)];
        // The pressed row toggles wherever the release is, and only x decides what is reported.
        // With a box ending at 17 and an icon at 36, x = 10 reports the box, 30 the icon and 50
        // neither.
        const int32_t x = p.x + ScrollPosition().x;
        const bool box = !row.checkBox.IsEmpty() && x <= row.checkBox.right;
        const bool icon = !box && !row.icon.IsEmpty() && x <= row.icon.right;
        ToggleCheck(pressed, box ? 1 : 0, icon ? 1 : 0);
    }
    return 1;
}

uint32_t ZTListBox::HandleMouseWheel(ZTEvent& event) {
    if (m_tracking) return 1;
    const auto self = GetSelf();
    // The scroll view tests the pointer in its own coordinates.
    ZTEvent forwarded = event;
    if (auto scroll = GetEnclosingScrollView(self)) {
        ZTMouseEventParameter mouse(forwarded);
        SPoint window, there;
        ConvertPointToWindow(window, mouse.GetPoint());
        scroll->ConvertPointFromWindow(there, window);
        const SPointD at = mouse.GetViewLocation();
        const SPoint whole = mouse.GetPoint();
        // Only the whole part is replaced, so a fraction survives: 10.5 with whole point 10 mapped
        // to 40 becomes 40.5.
        mouse.SetViewLocation(SPointD{at.x - whole.x + there.x, at.y - whole.y + there.y});
        mouse.WriteTo(forwarded);
    }
    ContentDispatchToScrollView(self, forwarded);
    // Scrolling can put another row under the pointer, so the hover is dropped until the next
    // move.
    SetHover(-1);
    return 1;
}

uint32_t ZTListBox::HandleCaptureLost(ZTEvent&) {
    if (m_tracking) {
        m_tracking = false;
        Invalidate();
    }
    return 1;
}

uint32_t ZTListBox::HandleKeyInput(ZTEvent& event) {
    if (event.GetKind() != KeyDownEvent || m_rows.empty()) return 0;
    const ZTKeyboardEventParameter key(event);
    const int32_t code = key.GetKeyCode();
    if (code != 121 && code != 122 && code != 117 && code != 118 && code != 115 && code != 116) return 0;
    const int32_t count = int32_t(m_rows.size());
    // Movement starts from the selection, or from the hovered row if nothing is selected. With
    // neither, any of these keys goes to row 0.
    const int32_t start = IsValid(m_selected) ? m_selected : m_hover;
    int32_t next = 0;
    if (IsValid(start)) {
        // Codes 121 and 122 move one row up or down, 117 and 118 a page up or down, 115 and 116 to
        // the first or last row. A view ending at 100 with rows 21 high pages by 4, so from row 9
        // of 12 code 118 aims at 13 and the clamp gives 11.
        const int32_t page = m_rowHeight > 0 ? GetBounds().bottom / m_rowHeight : 0;
        switch (code) {
        case 121: next = start - 1; break;
        case 122: next = start + 1; break;
        case 117: next = start - page; break;
        case 118: next = start + page; break;
        case 115: next = 0; break;
        default: next = count - 1; break;
        }
        next = std::clamp(next, 0, count - 1);
    }
    if (next == m_selected) return 1;
    SetSelection(next);
    ContentNotifyScrollView(GetSelf(), kNotifyListBoxKeySelection);
    ScrollItemIntoView(next);
    SetHover(-1);
    return 1;
}

// ---- parameters and accessors ----

void SetChangedCheckParameters(ZTEvent& event, int32_t index, int32_t state, uint32_t onCheckBox, uint32_t onIcon) {
    event.GetParameters().Insert(kParamListBoxChangedCheck, std::any(SChangedCheck{index, state}));
    event.SetUnsignedParameter(kParamListBoxOnCheckBox, onCheckBox);
    event.SetUnsignedParameter(kParamListBoxOnIcon, onIcon);
}

bool GetChangedCheckParameters(const ZTEvent& event, int32_t& index, int32_t& state, uint32_t& onCheckBox,
                               uint32_t& onIcon) {
    // The two flags start at 0 and are looked up even when the event carries no change. In that
    // case the result is false, with index -1 and state 2.
    onCheckBox = onIcon = 0;
    event.FindUnsignedParameter(kParamListBoxOnCheckBox, onCheckBox);
    event.FindUnsignedParameter(kParamListBoxOnIcon, onIcon);
    const SChangedCheck* changed = event.GetParameters().FindAs<SChangedCheck>(kParamListBoxChangedCheck);
    if (!changed) {
        index = -1;
        state = 2;
        return false;
    }
    index = changed->index;
    state = changed->state;
    return true;
}

namespace {
// A null pointer or a view of another type gives null, which the accessors below turn into doing
// nothing or returning a default.
ZTListBox* AsListBox(const std::shared_ptr<ZTView>& view) { return dynamic_cast<ZTListBox*>(view.get()); }
ZTListBox* ListOf(const std::shared_ptr<ZTView>& scrollView) { return AsListBox(ZTScrollView::GetContentView(scrollView)); }
} // namespace

int32_t GetListBoxRowHeight(const std::shared_ptr<ZTView>& view) {
    ZTListBox* list = AsListBox(view);
    return list ? list->GetRowHeight() : 0;
}
bool SetListBoxSelection(const std::shared_ptr<ZTView>& view, int32_t index) {
    ZTListBox* list = AsListBox(view);
    if (list) list->SetSelection(index);
    return list != nullptr;
}
int32_t GetListBoxSelection(const std::shared_ptr<ZTView>& view) {
    ZTListBox* list = AsListBox(view);
    return list ? list->GetSelection() : -1;
}
bool ListBoxHasSeparator(const std::shared_ptr<ZTView>& view) {
    ZTListBox* list = AsListBox(view);
    return list && list->HasSeparator();
}
void SetListBoxMode(const std::shared_ptr<ZTView>& view, int32_t mode) {
    if (ZTListBox* list = AsListBox(view)) list->SetMode(mode);
}
int32_t GetListBoxMode(const std::shared_ptr<ZTView>& view) {
    ZTListBox* list = AsListBox(view);
    return list ? list->GetMode() : 1;
}
void SetListBoxItems(const std::shared_ptr<ZTView>& view, const ZTListBoxItemsPtr& items) {
    if (ZTListBox* list = AsListBox(view)) list->SetItems(items ? *items : ZTListBoxItems{});
}
void SetScrolledListBoxItems(const std::shared_ptr<ZTView>& scrollView, const ZTListBoxItems& items) {
    SetListBoxItems(ZTScrollView::GetContentView(scrollView), CopyListBoxItems(items));
}
void SetScrolledListBoxSelection(const std::shared_ptr<ZTView>& scrollView, int32_t index) {
    if (ZTListBox* list = ListOf(scrollView)) list->SetSelection(index);
}
int32_t GetScrolledListBoxSelection(const std::shared_ptr<ZTView>& scrollView) {
    ZTListBox* list = ListOf(scrollView);
    return list ? list->GetSelection() : -1;
}
void SetScrolledListBoxMode(const std::shared_ptr<ZTView>& scrollView, int32_t mode) {
    if (ZTListBox* list = ListOf(scrollView)) list->SetMode(mode);
}
void ScrollListBoxToItem(const std::shared_ptr<ZTView>& scrollView, int32_t index, bool atTop) {
    if (ZTListBox* list = ListOf(scrollView)) list->ScrollToItem(index, atTop);
}
void BeginListBoxTracking(const std::shared_ptr<ZTView>& scrollView) {
    if (ZTListBox* list = ListOf(scrollView)) list->BeginTracking();
}
// Rounds down to whole rows: 100 with rows 21 high gives 84. With separators the gaps break the
// even spacing, so the height stays as it is. A height below one row, or a row height of 0, gives
// 1.
int32_t FitHeightToRows(int32_t rowHeight, bool separator, int32_t height) {
    if (rowHeight > 0 && height >= rowHeight) return separator ? height : rowHeight * (height / rowHeight);
    return 1;
}
int32_t FitHeightToListBoxRows(const std::shared_ptr<ZTView>& scrollView, int32_t height) {
    ZTListBox* list = ListOf(scrollView);
    return FitHeightToRows(list ? list->GetRowHeight() : 0, list && list->HasSeparator(), height);
}
// Returns the count the record states, which can be larger than the number of texts put in out;
// take out.size() for the texts themselves. Entries are numbered from 1.
int32_t ReadLayoutItemTexts(std::vector<std::shared_ptr<ZTString>>& out, ZTImportResourceStream& record,
                            const std::shared_ptr<ZTResource>& package) {
    out.clear();
    const int32_t count = record.ReadInt32(3);
    ZTImportResourceStream list(record, 4);
    // A damaged count must not make more items than the list holds records.
    const int32_t held = std::min(count, list.GetFieldCount() - 1);
    for (int32_t i = 1; i <= held; ++i) {
        ZTImportResourceStream entry(list, i);
        auto text = std::make_shared<ZTString>();
        ReadStringEntry(*text, entry, 1, package);
        out.push_back(text);
    }
    return count;
}

ZTListBoxItemsPtr CopyListBoxItems(const ZTListBoxItems& items) { return std::make_shared<ZTListBoxItems>(items); }
ZTListBoxItemsPtr MakeListBoxItems(const std::vector<std::shared_ptr<ZTString>>& texts) {
    auto items = std::make_shared<ZTListBoxItems>();
    items->reserve(texts.size());
    for (const auto& text : texts) {
        ZTListBoxItem item;
        // A null text still yields an item, one without text, so item positions match those in
        // texts.
        if (text) item.SetText(*text);
        items->push_back(item);
    }
    return items;
}
bool GetScrollViewContentSize(const std::shared_ptr<ZTView>& scrollView, SSize& out) {
    return ZTScrollView::GetContentSize(scrollView, out);
}
void GetScrollViewFrameForContent(const std::shared_ptr<ZTView>& scrollView, SRect& out, const SRect& content) {
    ZTScrollView::GetFrameForContentRect(scrollView, out, content);
}

} // namespace Zantor
