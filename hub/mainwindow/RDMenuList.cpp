/*
 * Builds, measures, draws and operates the scrolling list of menu entries. The entries come from a
 * fixed table filtered by the module switch, are measured once, and are stacked again whenever the
 * frame or the selection changes. Entry rectangles are kept in content coordinates, so hit testing
 * and drawing both subtract the scroll position. A press and release on the same entry selects it
 * and raises a notification carrying its number, while selection from code raises none. The unread
 * badge reads a count held outside the list, so code that changes that count must also invalidate
 * the list.
 */
#include "hub/mainwindow/RDMenuList.h"

#include <algorithm>

#include <cmath>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDActivityCounters.h"
#include "hub/services/RDHubPictures.h"
#include "hub/services/RDImageRoutines.h"
#include "hub/services/RDServiceState.h"

namespace Zantor::Rhodane {

// The notification carries the entry's number, not its inert, command or page kind, as an unsigned
// value under MenuEntryKindKey; ReadMenuEntryNumber takes it out again.
ZTIdentifier MenuEntrySelectedNotification;
ZTIdentifier MenuEntryKindKey;

namespace {

// An entry's title id is this base plus its number, so entry 11 reads 0x1D000C. Changing a number
// therefore changes the title too.
constexpr uint32_t kTitleBase = 0x1D0001;

// One row of the fixed table. The rows stand in display order, while the number is the identity
// used for titles, lookups and notifications.
struct SEntrySpec {
    int32_t number;
    uint32_t icon;  // 0: none
    bool heading;
    // 0 inert, 1 command, 2 page; browserKind applies with the browser bridge, plainKind without.
    int32_t browserKind;
    int32_t plainKind;
    bool onlyWithSwitch;
};

// Without the browser bridge entry 11 is the one row that can still be selected, as its plain kind
// is 2. With the module switch off just 0, 1 and 4 remain.
const SEntrySpec kEntries[] = {
    {0, 0, true, 0, 0, false},         {1, 0x80013, false, 2, 0, false}, {3, 0x80016, false, 2, 0, true},
    {4, 0x8001B, false, 2, 0, false},  {6, 0, true, 0, 0, true},         {7, 0x80017, false, 1, 0, true},
    {11, 0x80014, false, 2, 2, true},  {10, 0x8001A, false, 2, 0, true}, {9, 0x80019, false, 2, 0, true},
    {8, 0x80018, false, 2, 0, true},
};

// Turns a font that cannot be had into null, so callers test the pointer and leave the text
// unmeasured or undrawn.
std::shared_ptr<ZTFont> FontOf(const ZTIdentifier& id) {
    try {
        return GetFont(id);
    } catch (const ZTException&) {
        return nullptr;
    }
}

std::shared_ptr<ZTFont> StandardFont() { return FontOf(FontIdInterface); }
std::shared_ptr<ZTFont> HeadingFont() { return FontOf(FontIdCaption); }

// Takes r by value because Intersect is called on it; the caller's rectangle stays as it was.
bool Meets(SRect r, const SRect& other) { return r.Intersect(other); }

// The right and bottom edges are outside, so of two stacked entries sharing the edge y = 24 only
// the lower one contains that point.
bool Contains(const SRect& r, const SPoint& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The height may be less than the piece's own, which the heading tab uses to leave out its lowest
// rows.
void DrawWhole(ZTGraphicContext& context, const ZTPiece& piece, int32_t x, int32_t y, int32_t height) {
    piece.Draw(context, x, y, 0, 0, piece.GetWidth(), height, 1, ZTRGBColor(), ZTChannel(uint8_t(0)),
               ZTChannel(uint8_t(255)));
}

} // namespace

RDMenuList::RDMenuList() { SetMouseAcceptance(7); }

RDMenuList::~RDMenuList() = default;

void RDMenuList::OnCreated() {
    ZTView::OnCreated();
    BuildEntries();
}

// Creates the entries anew from the table and then measures them. Missing texts or pictures do not
// drop an entry: it stays in place without title or icon.
void RDMenuList::BuildEntries() {
    const bool browser = IsBrowserBridgeLoaded();
    // Without the hub's package (some tests) the switch reads as off and the entries stay untitled.
    bool moduleSwitch = false;
    std::shared_ptr<ZTResource> module;
    try {
        module = GetHubModule();
        moduleSwitch = IsModuleSwitchOn();
    } catch (const ZTException&) {
    }
    m_entries.clear();
    for (const SEntrySpec& spec : kEntries) {
        if (spec.onlyWithSwitch && !moduleSwitch) continue;
        auto info = std::make_shared<SMenuInfo>();
        info->number = spec.number;
        info->title = std::make_shared<ZTString>();
        try {
            GetResourceString(*info->title, kTitleBase + uint32_t(spec.number), module);
        } catch (const ZTException&) {
            // Without the hub's texts the entry keeps its place, untitled.
        }
        if (spec.icon != 0) {
            auto icon = std::make_shared<ZTPiece>();
            GetHubPicture(*icon, spec.icon);
            // An icon without width is not kept, so Layout reserves no room for it.
            if (icon->GetWidth() > 0) info->icon = icon;
        }
        info->heading = spec.heading ? 1 : 0;
        info->kind = browser ? spec.browserKind : spec.plainKind;
        m_entries.push_back(info);
    }
    Layout();
}

// Measures each entry at the origin; PlaceEntries later moves it. The m_laidOut flag makes this a
// one-time step, so the entries must exist when it first runs. The text rectangle is relative to
// its entry, not to the list.
void RDMenuList::Layout() {
    if (m_laidOut) return;
    m_laidOut = 1;
    const auto standard = StandardFont(), heading = HeadingFont();
    for (const auto& info : m_entries) {
        int32_t w = 0, h = 0;
        const auto& font = info->heading ? heading : standard;
        // Without a title or font the width stays 0, and the entry still gets its full height.
        if (info->title && info->title->GetLength() != 0 && font) font->MeasureText(*info->title, 0, w, h);
        const int32_t icon = info->icon ? info->icon->GetWidth() : 0;
        if (info->heading) {
            // Unscaled, a heading without icon and with a 50 wide title gets an entry 50 + 12 + 0
            // + 7 = 69 wide and 24 high, with its text from 13 to 63 across and 8 to 24 down.
            const int32_t s = info->icon ? icon + ScaleY(6) : 0, height = ScaleY(24);
            info->entry = SRect{0, 0, w + 2 * ScaleY(6) + s + ScaleY(7), height};
            const int32_t left = s + ScaleY(6) + ScaleY(7);
            info->text = SRect{left, height - ScaleY(16), left + w, height};
        } else {
            // Unscaled, a 20 wide icon and a 50 wide title give s = 30, an entry 88 wide and 47
            // high, and a text running from 34 to 84.
            const int32_t s = info->icon ? icon + ScaleY(10) : 0, height = ScaleY(47);
            info->entry = SRect{0, 0, w + 2 * ScaleX(4) + s, height};
            const int32_t left = s + ScaleX(4);
            info->text = SRect{left, ScaleY(6), left + w, height - ScaleY(6)};
        }
    }
}

// The base class takes the frame first, because PlaceEntries works from the bounds.
void RDMenuList::SetFrame(const SRect& frame) {
    ZTView::SetFrame(frame);
    PlaceEntries();
}

// Stacks the entries from the top, keeping each one's width and height, so it can be repeated
// freely. Unscaled, a heading and two plain entries start at 0, 24 and 71 and give a content
// height of 118, which goes to the enclosing scroll view if there is one.
void RDMenuList::PlaceEntries() {
    const SRect b = GetBounds();
    int32_t y = b.top;
    for (const auto& info : m_entries) {
        const int32_t w = info->entry.right - info->entry.left, h = info->entry.bottom - info->entry.top;
        info->entry = SRect{b.left, y, b.left + w, y + h};
        y += h;
    }
    if (auto scroll = GetEnclosingScrollView(GetSelf())) ZTScrollView::SetContentSize(scroll, b.right - b.left, y - b.top);
}

SPoint RDMenuList::ScrollPosition() {
    SPoint p{0, 0};
    ContentGetScrollPosition(GetSelf(), p);
    return p;
}

// Takes a point in view coordinates and returns the entry's index, or -1 for none. With the list
// scrolled by 30, an entry at 24 to 71 is tested at -6 to 41. The onText result is written only on
// a hit.
int32_t RDMenuList::HitTest(const SPoint& point, bool* onText) {
    const SPoint s = ScrollPosition();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        SRect r = m_entries[i]->entry;
        r.Offset(-s.x, -s.y);
        if (!Contains(r, point)) continue;
        if (onText) {
            // The text rectangle is relative to the entry, so it is moved by the already scrolled
            // corner.
            SRect t = m_entries[i]->text;
            t.Offset(r.left, r.top);
            *onText = Contains(t, point);
        }
        return int32_t(i);
    }
    return -1;
}

// Returns a position in the current list, which shifts when the module switch hides rows; -1 means
// that the number is not shown.
int32_t RDMenuList::FindByNumber(int32_t number) const {
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i]->number == number) return int32_t(i);
    return -1;
}

// Returns 0 for an index out of range and for a heading, disabled or inert entry, leaving the
// selection alone. A command (kind 1) is accepted but does not take the selection from the current
// page.
int32_t RDMenuList::SelectEntry(int32_t index) {
    if (index < 0 || size_t(index) >= m_entries.size()) return 0;
    SMenuInfo& info = *m_entries[size_t(index)];
    if (info.heading || info.disabled || info.kind == 0) return 0;
    if (info.kind == 1) return 1;
    for (const auto& other : m_entries) other->selected = 0;
    info.selected = 1;
    return 1;
}

// Selection from code: a negative index clears it, and no notification is sent, unlike in
// ChooseEntry.
int32_t RDMenuList::SelectAtIndex(int32_t index) {
    if (index < 0) {
        for (const auto& info : m_entries) info->selected = 0;
    } else if (!SelectEntry(index)) {
        return 0;
    }
    PlaceEntries();
    Invalidate();
    return 1;
}

// Selection by the user. SelectEntry has already checked the index, so the lookup of the number
// below stays in range, and the list is up to date before listeners are told.
int32_t RDMenuList::ChooseEntry(int32_t index) {
    if (!SelectEntry(index)) return 0;
    PlaceEntries();
    Invalidate();
    ZTEvent event;
    event.GetParameters().SetUnsignedValue(MenuEntryKindKey, uint32_t(m_entries[size_t(index)]->number));
    NotifyWith(MenuEntrySelectedNotification, event);
    return 1;
}

// Measures first if that has not happened yet. The sum does not depend on where the entries have
// been placed.
int32_t RDMenuList::GetContentHeight() {
    Layout();
    int32_t height = 0;
    for (const auto& info : m_entries) height += info->entry.bottom - info->entry.top;
    return height;
}

uint32_t RDMenuList::HandleMouseMove(ZTEvent& event) {
    const ZTMouseEventParameter mouse(event);
    // Leaving the view counts as being over no entry, which takes the highlight away.
    const int32_t hover = event.GetKind() == MouseExitedEvent ? -1 : HitTest(mouse.GetPoint());
    m_hover = hover;
    Invalidate();
    return 1;
}

// A click counts when the release lands on the entry that was pressed. The mouse is captured on
// the press so that a release outside the view is still seen here and ends it.
uint32_t RDMenuList::HandleLeftButton(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    const ZTMouseEventParameter mouse(event);
    const SPoint p = mouse.GetPoint();
    if (kind == LeftButtonDownEvent) {
        const int32_t hit = HitTest(p);
        if (hit < 0) return 1;
        m_pressPoint = p;
        m_pressed = hit;
        SetMouseCapture();
        return 1;
    }
    if (kind != LeftButtonUpEvent || m_pressed < 0) return 1;
    // The press is copied and cleared before the capture is released, so a capture-lost event
    // arriving at that moment cannot disturb the comparison below.
    const int32_t pressed = m_pressed;
    m_pressed = -1;
    m_pressPoint = SPoint{-1, -1};
    ReleaseMouseCapture();
    if (HitTest(p) == pressed) {
        // Opening entry 1 marks its notices as read. The count is reset before ChooseEntry redraws
        // the list and notifies, so listeners already find it at 0.
        if (m_entries[size_t(pressed)]->number == 1) SetMaterialUpdateCount(0);
        ChooseEntry(pressed);
    }
    return 1;
}

// Forgets the press when the capture is taken away, so a later release selects nothing.
uint32_t RDMenuList::HandleCaptureLost(ZTEvent&) {
    m_pressed = -1;
    m_pressPoint = SPoint{-1, -1};
    return 1;
}

// Draws just the entries that touch the update rectangle, each at its scrolled place, and then
// lets the base class draw.
uint32_t RDMenuList::Draw(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    if (!context) return ZTView::Draw(event);
    const SPoint s = ScrollPosition();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        SRect shifted = m_entries[i]->entry;
        shifted.Offset(-s.x, -s.y);
        if (Meets(shifted, draw.GetUpdateRect())) DrawEntry(*context, event, *m_entries[i], shifted, int32_t(i) == m_hover);
    }
    return ZTView::Draw(event);
}

// Here e is the entry's rectangle with the scroll position already taken off; info.entry is not,
// so positions are worked out from e and the relative info.text.
void RDMenuList::DrawEntry(ZTGraphicContext& context, const ZTEvent& event, const SMenuInfo& info, const SRect& e,
                           bool hover) {
    const ZTDrawEventParameter draw(event);
    const SRect b = GetBounds();
    const ZTChannel opaque(uint8_t(255));
    if (info.heading) {
        // A tab with rounded upper corners behind the heading's title.
        SRect t = info.text;
        t.Offset(e.left, e.top);
        t.left -= ScaleY(6);
        t.right += ScaleY(6);
        // The image is made d taller than the tab and drawn only h high, which cuts off the lower
        // rounded corners. A height of 16 gives d = 3 and an image 19 high. When d is 1 or less,
        // or no image comes back, a plain rectangle is filled instead.
        const int32_t w = t.right - t.left, h = t.bottom - t.top, d = h / 5;
        auto tab = d > 1 && w > 0 ? MakeRoundedRectImage(SSize{w, h + d}, d, draw.GetColor(5), opaque) : nullptr;
        if (tab) DrawWhole(context, ZTPiece(tab), t.left, t.top, h);
        else context.FillRect(t.left, t.top, t.right, t.bottom, draw.GetColor(5), opaque);
    } else {
        // The row spans the list's width rather than the entry's, and stops ScaleY(1) short to
        // leave a gap before the next. The hover tint takes precedence over the selection tint.
        context.FillRect(b.left + 1, e.top, b.right - 1, e.bottom - ScaleY(1), draw.GetColor(5), opaque);
        if (hover && !info.disabled && info.kind != 0)
            context.FillRect(b.left + 1, e.top, b.right - 1, e.bottom - ScaleY(1), draw.GetColor(15), ZTChannel(uint8_t(70)));
        else if (info.selected)
            context.FillRect(b.left + 1, e.top, b.right - 1, e.bottom - ScaleY(1), draw.GetColor(15), ZTChannel(uint8_t(96)));
    }
    const bool hasTitle = info.title && info.title->GetLength() != 0;
    if (!hasTitle && !info.icon) return;
    if (info.icon) {
        const int32_t h = e.bottom - e.top;
        DrawWhole(context, *info.icon, e.left + ScaleX(10), e.top + (h - info.icon->GetHeight()) / 2,
                  info.icon->GetHeight());
    }
    const auto font = info.heading ? HeadingFont() : StandardFont();
    if (hasTitle && font) {
        const ZTRGBColor white(uint8_t(255), uint8_t(255), uint8_t(255));
        // White goes with the selection tint, so a selected entry under the mouse returns to the
        // normal text colour.
        const ZTRGBColor color = info.selected && !hover ? white : draw.GetColor(6);
        context.DrawTextInRect(e.left + info.text.left, e.top + info.text.top, b.right - ScaleX(10),
                               e.top + info.text.bottom, *info.title, *font, kAlignMiddle | 1u, 1, color, opaque);
    }
    // Read afresh at each draw, so a changed count shows once the list is invalidated.
    const int32_t unread = GetMaterialUpdateCount();
    if (info.number != 1 || unread <= 0) return;
    // The unread notices on entry 1, at most 99, after the title.
    const int32_t shown = std::min(unread, 99);
    ZTPiece badge;
    GetHubPicture(badge, shown <= 9 ? 0x60006 : 0x60007);
    // The badge starts where the measured title ends and is centred on the row as if it were
    // ScaleY(16) high.
    const int32_t left = e.left + info.text.right, top = e.top + (e.bottom - e.top) / 2 - ScaleY(16) / 2;
    DrawWhole(context, badge, left, top, badge.GetHeight());
    const auto digit = [&](int32_t value, int32_t x) {
        ZTPiece piece;
        GetDigitPicture(piece, value);
        DrawWhole(context, piece, left + x, top + ScaleY(3), piece.GetHeight());
    };
    // One digit is set near the badge's middle; two are split by ten. A count of 42 draws 4 and 2,
    // and 120 is capped to 99 and draws 9 twice.
    if (shown <= 9) {
        digit(shown, ScaleX(5));
    } else {
        digit(shown / 10, ScaleX(4));
        digit(shown % 10, ScaleX(12));
    }
}

// Returns the scroll view, not the list inside it. The functions below expect that scroll view and
// find the list through GetMenuList.
std::shared_ptr<ZTView> CreateMenuList() {
    auto list = std::make_shared<RDMenuList>();
    ZTView::CompleteCreation(list);
    auto scroll = ZTScrollView::Create();
    ZTScrollView::SetContentView(scroll, list);
    return scroll;
}

// Gives null when the content view is of another type, which the callers below test for.
std::shared_ptr<RDMenuList> GetMenuList(const std::shared_ptr<ZTView>& menuView) {
    return std::dynamic_pointer_cast<RDMenuList>(ZTScrollView::GetContentView(menuView));
}

// The count is raised even if the view holds no menu list; only the redraw depends on it.
void AddUnreadNotices(const std::shared_ptr<ZTView>& menuView, int32_t count) {
    AddMaterialUpdateCount(count);
    RefreshMenuList(menuView, 0);
}

bool RefreshMenuList(const std::shared_ptr<ZTView>& menuView, int32_t) {
    auto list = GetMenuList(menuView);
    if (!list) return false;
    list->Invalidate();
    return true;
}

// A number that is not shown becomes index -1 and so clears the selection. The result tells
// whether the list was found, not whether the entry accepted the selection.
bool SelectMenuEntryByNumber(const std::shared_ptr<ZTView>& menuView, int32_t number) {
    auto list = GetMenuList(menuView);
    if (!list) return false;
    list->SelectAtIndex(list->FindByNumber(number));
    return true;
}

int32_t GetMenuContentHeight(const std::shared_ptr<ZTView>& menuView) {
    auto list = GetMenuList(menuView);
    return list ? list->GetContentHeight() : 0;
}

// Without the value, out is set to 1000, which is no entry's number, so a caller that ignores the
// result still matches no entry.
bool ReadMenuEntryNumber(const ZTEvent& event, uint32_t& out) {
    if (event.GetParameters().GetUIntValue(MenuEntryKindKey, out)) return true;
    out = 1000;
    return false;
}

} // namespace Zantor::Rhodane
