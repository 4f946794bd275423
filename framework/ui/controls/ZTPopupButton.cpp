/*
 * Draws and runs a control for picking or ticking items, shown either as one button with the
 * current item or as a strip of segments. Settings, items and segment rectangles are kept in the
 * view's vault, which is why the accessors are static and take a view pointer. A change of frame,
 * selection or check state goes through Relayout, which settles the effective style, rebuilds the
 * rectangles and hands them to the tooltips. Draw and HandleMouse then read those same rectangles
 * back, so painting and hit testing agree. Input handlers store the new state first and notify
 * afterwards, while the setters themselves send nothing.
 */
#include "framework/ui/controls/ZTPopupButton.h"

#include <algorithm>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/view/ZTViewProperties.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

ZTIdentifier kPropertyPopupButtonItems;
ZTIdentifier kPropertyPopupButtonSelectedIndex;
ZTIdentifier kPropertyPopupButtonDisplayStyle;
ZTIdentifier kPropertyPopupButtonCheckMode;
ZTIdentifier kPropertyPopupButtonArrowOnly;
ZTIdentifier kPropertyPopupButtonMaxListHeight;
ZTIdentifier kPropertyPopupButtonEmptyItem;
ZTIdentifier kPropertyPopupButtonSegmentRects;
ZTIdentifier kPropertyPopupButtonToolTip;
// Sent from the mouse and key handlers after the property is written, so a handler that reads the
// index or check state gets the new one. Setting the selection from code does not send it.
ZTIdentifier kNotifyPopupButtonSelected;
ZTIdentifier kNotifyPopupButtonCheckChanged;

namespace {

// The result starts as the absent value, so a null view, or a lookup that writes nothing, gives
// the caller that default. The selected index uses -1 for this and the list height 65535.
int64_t PopupWord(const std::shared_ptr<ZTView>& view, uint32_t id, int64_t absent) {
    int64_t v = absent;
    if (view) view->GetVault().GetInt64Value(id, v);
    return v;
}

// Measuring and drawing both ask this, so an icon without an image or with a zero side takes no
// room and is not painted.
bool PopupPieceShown(const ZTPiece& p) { return p.GetImage() && p.GetWidth() > 0 && p.GetHeight() > 0; }

// The font an item's text is measured and drawn in: its own face at the interface size, else the
// interface font.
ZTFont ItemFont(const ZTListBoxItem& item, const std::shared_ptr<ZTFont>& interfaceFont) {
    if (IsEmpty(item.font.GetFaceName())) return interfaceFont ? *interfaceFont : ZTFont();
    ZTFont font(item.font);
    // The item keeps its face but not its size, so a list of mixed faces still follows the
    // interface size.
    if (interfaceFont) font.SetSize(interfaceFont->GetSize());
    return font;
}

// Without an interface font the width is 0, so segment widths then come from the icons alone.
int32_t TextWidth(const ZTListBoxItem& item, const std::shared_ptr<ZTFont>& interfaceFont) {
    if (!interfaceFont) return 0;
    int32_t w = 0, h = 0;
    ItemFont(item, interfaceFont).MeasureText(item.GetText(), 0, w, h);
    return w;
}


} // namespace

bool SetViewRectList(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTRectListPtr& rects) {
    if (!view) return false;
    view->GetVault().SetTyped(id, rects);
    return true;
}
bool GetViewRectList(const std::shared_ptr<ZTView>& view, uint32_t id, ZTRectListPtr& out) {
    return view && view->GetVault().GetTyped(id, out);
}
bool SetViewListBoxItems(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTListBoxItemsPtr& items) {
    if (!view) return false;
    view->GetVault().SetTyped(id, items);
    return true;
}
bool GetViewListBoxItems(const std::shared_ptr<ZTView>& view, uint32_t id, ZTListBoxItemsPtr& out) {
    return view && view->GetVault().GetTyped(id, out);
}
bool GetViewListBoxItem(const std::shared_ptr<ZTView>& view, uint32_t id, ZTListBoxItem& out) {
    return view && view->GetVault().GetTyped(id, out);
}

ZTPopupButton::ZTPopupButton() {
    SetMouseAcceptance(7);
    SetFocusAcceptance(24);
    // Platform kinds 2 and 3 get a pair of triangles, up and down; the others get a single one
    // pointing down.
    const int32_t platform = GetPlatformKind();
    m_doubleArrow = (platform == 2 || platform == 3) ? 1 : 0;
}

ZTPopupButton::~ZTPopupButton() { m_listWindow.reset(); }

std::shared_ptr<ZTPopupButton> ZTPopupButton::Create() { return CreateControl<ZTPopupButton>(); }

void ZTPopupButton::GetClassName(ZTString& out) const { out.Assign(GetClassName()); }

// Relayout fills a list that is already in the vault and does not create one, so without this call
// no segments would appear. The list starts empty, which makes Draw use the single button until
// the first layout.
void ZTPopupButton::OnCreated() { SetViewRectList(GetSelf(), kPropertyPopupButtonSegmentRects, std::make_shared<std::vector<SRect>>()); }

void ZTPopupButton::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    if (!LoadControlBase(*this, record, package, GetClassName())) return;
    int32_t selection = 0, maxHeight = 0;
    uint32_t options = 0;
    {
        ZTImportResourceStream values(record, 2);
        selection = values.ReadInt32(1);
        maxHeight = values.ReadInt32(2);
        options = uint32_t(values.ReadInt32(3));
    }
    std::vector<std::shared_ptr<ZTString>> texts;
    const int32_t count = ReadLayoutItemTexts(texts, record, package);
    const auto self = GetSelf();
    // Texts go in before the selection because SetItemTexts does not lay out, while
    // SetSelectedIndex does and needs the items to build the segments.
    if (count > 0) SetItemTexts(self, texts);
    // A height of zero or less leaves the property unset, so GetMaxListHeight goes on answering
    // its default.
    if (maxHeight > 0) SetMaxListHeight(self, maxHeight);
    // The record counts items from one, with 0 for no selection: a stored 3 selects index 2, and a
    // stored 0 leaves the index at -1.
    if (selection - 1 >= 0) SetSelectedIndex(self, selection - 1);
    // Bit 0 alone is kept, the same bit DrawSingle tests before it centres the arrow and leaves
    // out the item.
    SetArrowOnly(self, options & 1);
}

// ---- accessors ----

int32_t ZTPopupButton::GetSelectedIndex(const std::shared_ptr<ZTView>& view) {
    return int32_t(PopupWord(view, kPropertyPopupButtonSelectedIndex, -1));
}

// The index is stored without a range check; DrawSingle treats one outside the list as no
// selection. The layout is redone because in style 1 the selected segment may be wider than the
// rest. A view of another class gets the property but no layout.
void ZTPopupButton::SetSelectedIndex(const std::shared_ptr<ZTView>& view, int32_t index) {
    if (!view) return;
    SetViewInt64(view, kPropertyPopupButtonSelectedIndex, index);
    if (auto* button = dynamic_cast<ZTPopupButton*>(view.get())) button->Relayout();
}

// The items are copied first, so later edits to the caller's list do not reach the control.
// Relayout is not called here, so the segment rectangles can be out of step with the items until
// the next layout; Draw checks for that.
void ZTPopupButton::SetItems(const std::shared_ptr<ZTView>& view, const ZTListBoxItems& items) {
    if (!SetViewListBoxItems(view, kPropertyPopupButtonItems, CopyListBoxItems(items))) return;
    view->InvalidatePreferredSize();
}

void ZTPopupButton::SetItemTexts(const std::shared_ptr<ZTView>& view, const std::vector<std::shared_ptr<ZTString>>& texts) {
    if (!SetViewListBoxItems(view, kPropertyPopupButtonItems, MakeListBoxItems(texts))) return;
    view->InvalidatePreferredSize();
}

ZTListBoxItemsPtr ZTPopupButton::GetItems(const std::shared_ptr<ZTView>& view) {
    ZTListBoxItemsPtr items;
    GetViewListBoxItems(view, kPropertyPopupButtonItems, items);
    return items;
}

// Returns false and leaves the output alone when there is no list or the index is outside it.
// HandleMouse relies on this to ignore a rectangle that has no item.
bool ZTPopupButton::GetItemCheckState(const std::shared_ptr<ZTView>& view, int32_t index, int32_t& out) {
    const ZTListBoxItemsPtr items = GetItems(view);
    if (!items || index < 0 || size_t(index) >= items->size()) return false;
    out = (*items)[size_t(index)].GetCheckState();
    return true;
}

// Changes the item inside the list the property points to, so the property need not be set again.
// An index outside the list is ignored.
void ZTPopupButton::SetItemCheckState(const std::shared_ptr<ZTView>& view, int32_t index, int32_t state) {
    const ZTListBoxItemsPtr items = GetItems(view);
    if (!items || index < 0 || size_t(index) >= items->size()) return;
    (*items)[size_t(index)].SetCheckState(state);
    if (auto* button = dynamic_cast<ZTPopupButton*>(view.get())) button->Relayout();
}

void ZTPopupButton::SetDisplayStyle(const std::shared_ptr<ZTView>& view, uint32_t style) {
    SetViewInt64(view, kPropertyPopupButtonDisplayStyle, int64_t(style));
}
uint32_t ZTPopupButton::GetDisplayStyle(const std::shared_ptr<ZTView>& view) {
    return uint32_t(PopupWord(view, kPropertyPopupButtonDisplayStyle, 0));
}
int32_t ZTPopupButton::GetCheckMode(const std::shared_ptr<ZTView>& view) {
    return int32_t(PopupWord(view, kPropertyPopupButtonCheckMode, 0));
}
void ZTPopupButton::SetArrowOnly(const std::shared_ptr<ZTView>& view, uint32_t options) {
    SetViewInt64(view, kPropertyPopupButtonArrowOnly, int64_t(options));
}
uint32_t ZTPopupButton::GetArrowOnly(const std::shared_ptr<ZTView>& view) {
    return uint32_t(PopupWord(view, kPropertyPopupButtonArrowOnly, 0));
}
void ZTPopupButton::SetMaxListHeight(const std::shared_ptr<ZTView>& view, int32_t height) {
    SetViewInt64(view, kPropertyPopupButtonMaxListHeight, height);
}
int32_t ZTPopupButton::GetMaxListHeight(const std::shared_ptr<ZTView>& view) {
    return int32_t(PopupWord(view, kPropertyPopupButtonMaxListHeight, 65535));
}

// ---- layout ----

int32_t ZTPopupButton::GetSegmentsWidth() {
    const ZTListBoxItemsPtr items = GetItems(GetSelf());
    if (!items) return 0;
    const std::shared_ptr<ZTFont> font = FindInterfaceFont();
    int32_t widest = 0, icons = 0;
    // Each text is given the room of the widest one, while icons count at their own width plus 4.
    // With three items, a widest text of 40 and one icon 16 wide, the result is 3 * 42 + 20 - 2 =
    // 144; the last 2 comes off because gaps lie only between segments.
    for (const ZTListBoxItem& item : *items) {
        widest = std::max(widest, TextWidth(item, font));
        if (PopupPieceShown(item.icon)) icons += item.icon.GetWidth() + 4;
    }
    return int32_t(items->size()) * (widest + 2) + icons - 2;
}

bool ZTPopupButton::SegmentsFit() {
    const auto self = GetSelf();
    // Reads the stored style, not the effective one, because EffectiveStyle calls this method and
    // the two would recurse without end.
    if (GetDisplayStyle(self) != 2) return true;
    const ZTListBoxItemsPtr items = GetItems(self);
    if (!items || items->empty()) return true;
    return GetFrame().right - GetFrame().left >= GetSegmentsWidth();
}

// Style 2 drops to 1 while the frame is too narrow for the texts: if 144 is needed, a frame of 140
// gives 1 and one of 144 gives 2. The stored style is untouched, so widening the control brings
// the texts back.
int32_t ZTPopupButton::EffectiveStyle() {
    const int32_t s = int32_t(GetDisplayStyle(GetSelf()));
    return (s == 2 && !SegmentsFit()) ? 1 : s;
}

void ZTPopupButton::SetFrame(const SRect& frame) {
    // The base must take the new frame first, since Relayout measures through GetFrame.
    ZTView::SetFrame(frame);
    Relayout();
}

// Lays segments out from the right edge. Style 2 gives one rectangle per item with gaps of 2; any
// other style except 0 adds a last rectangle for the arrow. Style 0 or an empty list gives no
// rectangles. The selected index may be -1, in which case no segment gets the selected width.
std::vector<SRect> ComputePopupSegments(int32_t style, int32_t width, int32_t height, int32_t selected,
                                        const std::vector<SPopupSegmentItem>& items) {
    std::vector<SRect> rects;
    const int32_t n = int32_t(items.size());
    if (style == 0 || n == 0) return rects;
    int32_t m = 0, I = 0, widest = 0;
    for (const SPopupSegmentItem& item : items) {
        widest = std::max(widest, item.textWidth);
        if (item.iconWidth <= 0 || item.iconHeight <= 0) continue;
        // The running widest icon is added, not the item's own.
        m = std::max(m, item.iconWidth + 4);
        I += m;
    }
    int32_t base = m, needed = I;
    if (style == 2) {
        base = m + widest;
        needed = I + n * (widest + 2) - 2;
    }
    int32_t selectedWidth = base, otherWidth = base;
    if (style == 1) {
        // When the icons do not fit, the selected segment keeps its full width and the others
        // share the rest. With ScaleX(14) equal to 14, a width of 66 and three icons of 16, 50 is
        // left for 60, so the selected one stays 20 and the others get (50 - 20) / 2 = 15. At
        // least two items are needed, or the division would be by zero.
        const int32_t avail = width - ScaleX(14) - 2;
        if (avail < needed && n >= 2) otherWidth = (avail - base) / (n - 1);
    } else if (width != needed && n >= 2) {
        // Style 2 stretches or shrinks to equal widths less the gaps: three items in a width of
        // 100 get (100 - 6 + 2) / 3 = 32, at 0 to 32, 34 to 66 and 68 to 100. A single item keeps
        // its measured width, flush right.
        selectedWidth = otherWidth = (width - 2 * n + 2) / n;
    }
    rects.assign(size_t(style == 2 ? n : n + 1), SRect{0, 0, 0, 0});
    int32_t x = width;
    if (style != 2) {
        rects[size_t(n)] = SRect{width - ScaleX(14), 0, width, height};
        x = width - ScaleX(14);
    }
    // Going right to left keeps the last segment against the arrow or the edge, so pixels lost to
    // integer division end up free on the left. In the example of 66 with item 1 selected, the
    // segments are 37 to 52, 17 to 37 and 2 to 17.
    for (int32_t i = n - 1; i >= 0; --i) {
        const int32_t right = (style == 2 && i != n - 1) ? x - 2 : x;
        const int32_t left = right - (i == selected ? selectedWidth : otherWidth);
        rects[size_t(i)] = SRect{left, 0, right, height};
        x = left;
    }
    return rects;
}

// Rewrites the stored rectangle list in place, so no property has to be set afterwards. Tooltips
// are updated last because they take their areas from the new rectangles.
void ZTPopupButton::Relayout() {
    const auto self = GetSelf();
    const int32_t s = EffectiveStyle();
    const ZTListBoxItemsPtr items = GetItems(self);
    ZTRectListPtr rects;
    GetViewRectList(self, kPropertyPopupButtonSegmentRects, rects);
    if (s != 0 && items && !items->empty() && rects) {
        const std::shared_ptr<ZTFont> font = FindInterfaceFont();
        std::vector<SPopupSegmentItem> measured;
        measured.reserve(items->size());
        for (const ZTListBoxItem& item : *items) {
            const bool icon = PopupPieceShown(item.icon);
            // Text is measured for style 2 alone; style 1 shows icons only, and a text width there
            // would serve no purpose.
            measured.push_back(SPopupSegmentItem{icon ? item.icon.GetWidth() : 0, icon ? item.icon.GetHeight() : 0,
                                                 s == 2 ? TextWidth(item, font) : 0});
        }
        const SRect& f = GetFrame();
        *rects = ComputePopupSegments(s, f.right - f.left, f.bottom - f.top, GetSelectedIndex(self), measured);
    }
    UpdateSegmentToolTips();
}

void ZTPopupButton::UpdateSegmentToolTips() {
    const auto self = GetSelf();
    ZTString t;
    GetToolTipText(t);
    // The control's own tooltip text is saved under a property because it is cleared below once
    // segments have their own. On the next pass the view's text is then empty and the saved copy
    // is read back.
    if (!IsEmpty(t)) SetViewString(self, kPropertyPopupButtonToolTip, t);
    else GetViewString(self, kPropertyPopupButtonToolTip, t);
    ClearToolTipRects();
    ZTRectListPtr rects;
    GetViewRectList(self, kPropertyPopupButtonSegmentRects, rects);
    const ZTListBoxItemsPtr items = GetItems(self);
    const size_t k = rects ? rects->size() : 0;
    const size_t n = items ? items->size() : 0;
    // Segment tips need the counts to match: as many rectangles as items, or one more for the
    // arrow. Otherwise the whole control falls back to its saved text.
    if (k >= 1 && items && (n == k || n + 1 == k)) {
        // Tip identifiers start at 1, so item i uses i + 1 and the arrow, which shows the
        // control's own text, uses n + 1.
        for (size_t i = 0; i < n; ++i) SetToolTipRect(uint32_t(i + 1), (*rects)[i], (*items)[i].GetText());
        if (n + 1 == k) SetToolTipRect(uint32_t(n + 1), (*rects)[n], t);
        SetToolTipText(ZTString());
        return;
    }
    if (!IsEmpty(t)) SetToolTipText(t);
}

SRect ZTPopupButton::MeasureFittingRect() {
    const std::shared_ptr<ZTFont> font = FindInterfaceFont();
    if (!font) return SRect{0, 0, 5, 4};
    int32_t W = 0, H = 0;
    if (const ZTListBoxItemsPtr items = GetItems(GetSelf())) {
        for (const ZTListBoxItem& item : *items) {
            int32_t w = 0, h = 0;
            (IsEmpty(item.font.GetFaceName()) ? *font : item.font).MeasureText(item.GetText(), 0, w, h);
            W = std::max(W, w);
            H = std::max(H, h);
        }
    }
    // Adds the text height, rounded down to even, and 5 to the widest text. Texts up to 60 wide
    // and 16 high give 60 + 16 + 5 = 81 by 20.
    return SRect{0, 0, W + 2 * (H / 2) + 5, H + 4};
}

void ZTPopupButton::UpdatePreferredSize() {
    const SRect r = MeasureFittingRect();
    SetPreferredSize(SSize{r.right - r.left, r.bottom - r.top});
    ZTView::UpdatePreferredSize();
}

// ---- drawing ----

void ZTPopupButton::DrawSingle(ZTGraphicContext& context, const ZTDrawEventParameter& parameter, uint32_t state,
                               const ZTRGBColor& arrow, const ZTRGBColor& text, bool enabled) {
    const auto self = GetSelf();
    const ZTChannel opaque(uint8_t(255));
    const SRect b = GetBounds();
    const int32_t w = b.right - b.left, h = b.bottom - b.top, s3 = ScaleX(3);
    // The button is drawn with no picture or text because the item is placed by hand below, in the
    // space left beside the arrow.
    DrawButton(context, b, ZTPiece(), ZTString(), 1, state, parameter.GetColor(5), parameter.GetColor(15),
               parameter.GetColor(16), text, ZTFont());
    // The arrow's width follows the height: a height of 24 gives 2 * 6 - 1 = 11. If that and its
    // margins do not fit, it takes two thirds of the width instead, so a control 15 wide with
    // margins of 3 gets 10.
    int32_t aw = 2 * ((h / 2) / 2) - 1;
    bool narrowed = false;
    if (aw + 2 * s3 >= w) {
        aw = 2 * w / 3;
        narrowed = true;
    }
    const bool arrowOnly = (GetArrowOnly(self) & 1) != 0;
    const int32_t al = arrowOnly ? b.left + (w - aw) / 2 : b.right - aw - s3;
    if (m_doubleArrow) {
        const int32_t band = narrowed ? (aw + 1) / 2 : (h / 2) / 2;
        // Sets each triangle in from its edge by four fifths of the spare half height. At height
        // 24 with a band of 6 that is 4, so the upper one spans 4 to 10 and the lower one 14 to
        // 20.
        const int32_t e = (4 * (h / 2 - band)) / 5;
        context.FillTriangleUp(al, b.top + e, al + aw, b.top + e + band, arrow, opaque);
        context.FillTriangleDown(al, b.bottom - e - band, al + aw, b.bottom - e, arrow, opaque);
    } else {
        context.FillTriangleDown(al, b.top, al + aw, b.bottom, arrow, opaque);
    }
    if (arrowOnly) return;
    const ZTListBoxItemsPtr items = GetItems(self);
    const int32_t checkMode = GetCheckMode(self);
    const int32_t selected = GetSelectedIndex(self);
    ZTListBoxItem shown;
    bool hasShown = false;
    // A valid selection comes first. Without one, mode 0 shows the empty item if there is one,
    // while mode 1 does so only when nothing is checked; with checked items it goes on to the row
    // of their icons.
    if (items && selected >= 0 && size_t(selected) < items->size()) {
        shown = (*items)[size_t(selected)];
        hasShown = true;
    } else if (checkMode == 0) {
        hasShown = GetViewListBoxItem(self, kPropertyPopupButtonEmptyItem, shown);
    } else if (checkMode == 1) {
        const bool anyChecked = items && std::any_of(items->begin(), items->end(),
                                                     [](const ZTListBoxItem& i) { return i.GetCheckState() == 1; });
        if (!anyChecked) hasShown = GetViewListBoxItem(self, kPropertyPopupButtonEmptyItem, shown);
    }
    const uint8_t pictureAlpha = enabled ? 255 : 80;
    if (!hasShown) {
        if (checkMode != 1 || !items) return;
        const SRect strip{b.left + s3, b.top, al - s3, b.bottom};
        int32_t x = strip.left;
        const ZTRGBColor white(uint8_t(255), uint8_t(255), uint8_t(255));
        for (const ZTListBoxItem& item : *items) {
            if (item.GetCheckState() != 1) continue;
            // The row ends at the first checked icon that would reach the arrow's margin, so
            // narrower ones after it are not drawn either.
            if (x + item.icon.GetWidth() >= strip.right) break;
            if (PopupPieceShown(item.icon))
                item.icon.Draw(context, x, b.top, 0, 0, item.icon.GetWidth(), item.icon.GetHeight(), 0, white,
                               ZTChannel(uint8_t(0)), ZTChannel(pictureAlpha));
            x += item.icon.GetWidth();
        }
        return;
    }
    if (IsEmpty(shown.GetText())) return;
    SRect c{b.left, b.top, al, b.bottom};
    c.Deflate(s3, s3);
    const std::shared_ptr<ZTFont> interfaceFont = FindInterfaceFont();
    const ZTFont font = ItemFont(shown, interfaceFont);
    int32_t tw = 0, th = 0;
    if (interfaceFont) font.MeasureText(shown.GetText(), 0, tw, th);
    if (PopupPieceShown(shown.icon)) {
        const int32_t iw = shown.icon.GetWidth(), ih = shown.icon.GetHeight();
        if (c.right - c.left >= iw + tw + s3) {
            // Centres icon and text as one block. In a space of 100, an icon of 16, a text of 40
            // and a gap of 3 start at 20 and end at 79. Once the icon is passed, 40 remains,
            // exactly the text's width, so the text is not fitted.
            c.left += (c.right - c.left - tw - s3 - iw) / 2;
            c.right = c.left + iw + tw + s3;
        }
        shown.icon.Draw(context, c.left, c.top + (c.bottom - c.top - ih) / 2, 0, 0, iw, ih, enabled ? 1 : 2,
                        parameter.GetColor(5), ZTChannel(uint8_t(0)), ZTChannel(pictureAlpha));
        c.left += s3 + iw;
    }
    if (c.right - c.left <= 0) return;
    const ZTRGBColor color = shown.ownColor ? shown.GetColor() : text;
    if (tw > c.right - c.left) context.DrawTextFitted(c.left, c.top, c.right, c.bottom, shown.GetText(), font, 9, 0, color, opaque);
    else context.DrawTextInRect(c.left, c.top, c.right, c.bottom, shown.GetText(), font, 10, 1, color, opaque);
}

void ZTPopupButton::DrawSegments(ZTGraphicContext& context, const ZTDrawEventParameter& parameter, uint32_t state,
                                 const ZTRGBColor& arrow, const ZTRGBColor& text, bool enabled, int32_t s) {
    const auto self = GetSelf();
    const ZTChannel opaque(uint8_t(255));
    const ZTListBoxItemsPtr items = GetItems(self);
    ZTRectListPtr rects;
    GetViewRectList(self, kPropertyPopupButtonSegmentRects, rects);
    // Items and rectangles are used without checks here: Draw calls this only with at least one
    // item and a rectangle count that suits the style.
    const int32_t n = int32_t(items->size());
    const SRect& first = rects->front();
    const SRect& last = rects->back();
    const ZTRGBColor& face = parameter.GetColor(5);
    const ZTRGBColor glow = (s == 1 && m_hoveredSegment == n) ? parameter.GetColor(15) : face;
    // One face spans from the first segment to the last rectangle, and the segments are painted
    // over it, so the strip looks like a single button.
    DrawButton(context, SRect{first.left, last.top, last.right, last.bottom}, ZTPiece(), ZTString(), 1, state, face, glow,
               parameter.GetColor(16), text, ZTFont());
    ZTRGBColor highlight;
    MixColorsEqually(highlight, face, parameter.GetColor(15));
    const int32_t checkMode = GetCheckMode(self);
    const int32_t selected = GetSelectedIndex(self);
    const std::shared_ptr<ZTFont> interfaceFont = FindInterfaceFont();
    const uint8_t pictureAlpha = enabled ? 255 : 80;
    for (int32_t i = 0; i < n; ++i) {
        const ZTListBoxItem& item = (*items)[size_t(i)];
        const SRect& R = (*rects)[size_t(i)];
        if (enabled) {
            // Mode 0 marks the selected item and mode 1 the checked ones. A marked segment is
            // painted at 192 and a merely hovered one at 128; one that is both gets the stronger
            // value.
            const bool marked = (checkMode == 0 && i == selected) || (checkMode == 1 && item.GetCheckState() == 1);
            const bool hovered = m_hover && m_hoveredSegment == i;
            if (marked || hovered)
                context.DrawButtonFace(R.left, R.top, R.right, R.bottom, 0, 0, 1, 1, highlight,
                                       ZTChannel(uint8_t(marked ? 192 : 128)));
        }
        int32_t dx = s == 2 ? 2 : 0;
        int32_t iconWidth = 0;
        if (PopupPieceShown(item.icon)) {
            const int32_t iw = item.icon.GetWidth(), ih = item.icon.GetHeight();
            const int32_t sw = R.right - R.left, sh = R.bottom - R.top;
            const int32_t sx = sw < iw ? (iw - sw) / 2 : 0;
            if (s == 1) dx = (sw - iw) / 2;
            item.icon.Draw(context, R.left + dx, R.top + (sh - ih) / 2, sx, 0, std::min(iw, sw), std::min(ih, sh),
                           enabled ? 1 : 2, face, ZTChannel(uint8_t(0)), ZTChannel(pictureAlpha));
            iconWidth = iw;
        }
        if (s == 2) {
            const ZTRGBColor color = item.ownColor ? item.GetColor() : text;
            context.DrawTextFitted(R.left + iconWidth + dx, R.top, R.right, R.bottom, item.GetText(),
                                   ItemFont(item, interfaceFont), 9, 0, color, opaque);
        }
    }
    // Style 2 has no arrow, and its last rectangle belongs to an item, so drawing an arrow there
    // would cover it.
    if (s != 1) return;
    const SRect& A = last;
    const int32_t w = A.right - A.left, h = A.bottom - A.top;
    // Both branches give an odd width. A part 14 wide and 24 high gives 14 - 5 = 9, and with two
    // triangles a band of 5 set in by 4 * 7 / 5 = 5.
    const int32_t aw = h < w ? 2 * ((h / 2) / 2) - 1 : (w % 2 ? w - 6 : w - 5);
    if (m_doubleArrow) {
        const int32_t band = h < w ? (h / 2) / 2 : aw / 2 + 1;
        const int32_t e = (4 * (h / 2 - band)) / 5;
        context.FillTriangleUp(A.right - aw - 3, A.top + e, A.right - 3, A.top + e + band, arrow, opaque);
        context.FillTriangleDown(A.right - aw - 3, A.bottom - e - band, A.right - 3, A.bottom - e, arrow, opaque);
    } else {
        context.FillTriangleDown(A.right - aw - 3, A.top, A.right - 3, A.bottom, arrow, opaque);
    }
}

uint32_t ZTPopupButton::Draw(ZTEvent& event) {
    const ZTDrawEventParameter parameter(event);
    const std::shared_ptr<ZTGraphicContext> context = parameter.GetGraphicContext();
    if (!context) return 1;
    const bool enabled = IsEffectivelyEnabled();
    const int32_t flags = parameter.GetDrawFlags();
    // Packs the look into bits: 1 for enabled, 4 for hover, and 2 and 8 taken from the two lowest
    // draw flags.
    const uint32_t state = (enabled ? 1u : 0u) | ((flags & 1) ? 2u : 0u) | (m_hover ? 4u : 0u) | ((flags & 2) ? 8u : 0u);
    ZTRGBColor arrow = parameter.GetColor(17), text = parameter.GetColor(6);
    if (!enabled) {
        MixColors96(arrow, arrow, parameter.GetColor(5));
        MixColors96(text, text, parameter.GetColor(5));
    }
    const auto self = GetSelf();
    const ZTListBoxItemsPtr items = GetItems(self);
    const size_t n = items ? items->size() : 0;
    ZTRectListPtr rects;
    GetViewRectList(self, kPropertyPopupButtonSegmentRects, rects);
    const size_t k = rects ? rects->size() : 0;
    const int32_t s = EffectiveStyle();
    // Items can be replaced without a new layout, so segments are drawn only if the rectangle
    // count fits the style: n for style 2, n + 1 for style 1. A mismatch is drawn as the single
    // button, which needs no rectangles.
    if (n > 0 && ((s == 2 && k == n) || (s == 1 && k == n + 1))) DrawSegments(*context, parameter, state, arrow, text, enabled, s);
    else DrawSingle(*context, parameter, state, arrow, text, enabled);
    return ZTView::Draw(event);
}

// ---- input ----

uint32_t ZTPopupButton::HandleMouse(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    const ZTMouseEventParameter mouse(event);
    const SPoint p = mouse.GetPoint();
    const auto self = GetSelf();
    // An enter event whose point lies outside the bounds is handled like an exit by the next
    // branch. Both redraw only when the hover state really changes.
    if (kind == MouseEnteredEvent && GetBounds().ContainsPoint(p)) {
        if (!m_hover) {
            m_hover = 1;
            Invalidate();
        }
    } else if (kind == MouseEnteredEvent || kind == MouseExitedEvent) {
        if (m_hover) {
            m_hover = 0;
            Invalidate();
        }
    } else if (kind == MouseMovedEvent) {
        if (GetDisplayStyle(self) == 0) return 1;
        ZTRectListPtr rects;
        GetViewRectList(self, kPropertyPopupButtonSegmentRects, rects);
        int32_t hit = -1;
        if (rects)
            for (size_t i = 0; i < rects->size() && hit < 0; ++i)
                if ((*rects)[i].ContainsPoint(p)) hit = int32_t(i);
        // Moving within one segment causes no redraw; -1 means that no rectangle is under the
        // pointer.
        if (hit != m_hoveredSegment) {
            m_hoveredSegment = hit;
            Invalidate();
        }
    } else if (kind == MouseWheelEvent) {
        const ZTListBoxItemsPtr items = GetItems(self);
        // In check mode 1 several items can be on at once, so the wheel has no single selection to
        // move.
        if (GetCheckMode(self) == 1 || !items || items->empty()) return 1;
        const int32_t n = int32_t(items->size());
        const int32_t selected = GetSelectedIndex(self);
        const int32_t steps = mouse.GetWheelSteps();
        // One event moves the selection by one item however many steps it reports. At either end
        // the clamp gives the same index back, so nothing is stored and no notification goes out.
        const int32_t i = std::clamp(steps > 0 ? selected - 1 : steps < 0 ? selected + 1 : selected, 0, n - 1);
        if (i != selected) {
            SetSelectedIndex(self, i);
            Notify(kNotifyPopupButtonSelected);
        }
    } else if (kind == LeftButtonDownEvent || kind == LeftButtonDoubleClickEvent) {
        const int32_t s = EffectiveStyle();
        if (s == 0) {
            SetFocus();
            OpenList(false);
            return 1;
        }
        ZTRectListPtr rects;
        GetViewRectList(self, kPropertyPopupButtonSegmentRects, rects);
        if (!rects) return 1;
        for (size_t i = 0; i < rects->size(); ++i) {
            if (!(*rects)[i].ContainsPoint(p)) continue;
            // In style 1 the last rectangle is the arrow and opens the list; in style 2 the same
            // position is an ordinary item.
            if (s == 1 && i + 1 == rects->size()) {
                SetFocus();
                OpenList(false);
            } else if (GetCheckMode(self) == 0) {
                // Unlike the wheel, a click notifies even if the item was already selected.
                SetSelectedIndex(self, int32_t(i));
                Notify(kNotifyPopupButtonSelected);
            } else {
                int32_t state = 0;
                if (GetItemCheckState(self, int32_t(i), state)) {
                    // Any state other than 1 turns into 1, and 1 turns into 0.
                    SetItemCheckState(self, int32_t(i), state == 1 ? 0 : 1);
                    Notify(kNotifyPopupButtonCheckChanged);
                }
            }
            // The loop must end here, because setting a selection or check state has just rebuilt
            // the rectangles being walked. In style 1 the segments can shift with the selection,
            // and the same point could then hit a second one.
            break;
        }
    }
    return 1;
}

uint32_t ZTPopupButton::HandleKey(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    const ZTKeyboardEventParameter key(event);
    const int32_t code = key.GetKeyCode();
    const auto self = GetSelf();
    // Points at the held flag for one of the four direction keys, or is null for other keys; the
    // code below uses null to mean that the key does not move the selection.
    int32_t* held = code == 119 ? &m_leftHeld : code == 120 ? &m_rightHeld : code == 121 ? &m_upHeld
                  : code == 122 ? &m_downHeld : nullptr;
    if (kind == KeyDownEvent) {
        if ((code == 95 || code == 93 || code == 76) && key.GetRepeat() == 1) {
            OpenList(true);
            return 1;
        }
        if (!held) return 0;
        // The first direction key pressed while none is held opens a run, and the index at that
        // moment is kept for comparison on release. Repeats and further keys move the selection
        // without resetting that start.
        if (!m_leftHeld && !m_rightHeld && !m_upHeld && !m_downHeld && m_navigationKey == 0) {
            m_navigationKey = code;
            m_navigationStart = GetSelectedIndex(self);
        }
        *held = 1;
        const ZTListBoxItemsPtr items = GetItems(self);
        if (m_navigationKey != 0 && items && !items->empty()) {
            const int32_t step = (code == 119 || code == 121) ? -1 : 1;
            // With nothing selected the index is -1, and either direction lands on item 0 after
            // the clamp.
            SetSelectedIndex(self, std::clamp(GetSelectedIndex(self) + step, 0, int32_t(items->size()) - 1));
        }
        return 1;
    }
    if (kind == KeyUpEvent && held) {
        *held = 0;
        // Releasing the key that opened the run closes it with at most one notification, however
        // many items were passed. Going from 1 to 4 sends one; going away and back to 1 sends
        // none. Another direction key still down then moves nothing until all are released and a
        // new run starts.
        if (code == m_navigationKey) {
            if (GetSelectedIndex(self) != m_navigationStart) Notify(kNotifyPopupButtonSelected);
            m_navigationStart = -1;
            m_navigationKey = 0;
        }
        return 1;
    }
    return 0;
}

} // namespace Zantor
