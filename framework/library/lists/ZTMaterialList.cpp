/*
 * Lays out, draws and hit-tests a scrollable list of material cells with an optional message line
 * and notice line below the grid. SetDisplayMode picks the cell and thumbnail sizes, and
 * UpdateLayout turns them into grid cells, the two line rectangles and the content size, so a mode
 * change needs a layout pass after it. Draw and HitTestPart then read those same results. Cells
 * and line rectangles are kept in content coordinates; drawing and invalidating subtract the
 * scroll position, hit-testing adds it. Draw also works out which items and thumbnails the visible
 * rows need and notifies the listeners.
 */
#include "framework/library/lists/ZTMaterialList.h"

#include "framework/library/lists/ListDrawing.h"
#include "framework/library/lists/ListResources.h"

#include <algorithm>

#include <boost/rational.hpp>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

ZTIdentifier ZTMaterialList::kMaterialListCurrentChanged;
ZTIdentifier ZTMaterialList::kMaterialListSelectionChanged;
ZTIdentifier ZTMaterialList::kMaterialListOpenItem;
ZTIdentifier ZTMaterialList::kMaterialListMessageClicked;
ZTIdentifier ZTMaterialList::kMaterialListNoticeClicked;
ZTIdentifier ZTMaterialList::kMaterialListCloudMarkClicked;
ZTIdentifier ZTMaterialList::kMaterialListHoverMarkClicked;
ZTIdentifier ZTMaterialList::kMaterialListRequestThumbnail;
ZTIdentifier ZTMaterialList::kMaterialListRequestItems;
ZTIdentifier ZTMaterialList::kMaterialListCancelItems;
ZTIdentifier ZTMaterialList::kMaterialListRequestRange;
ZTIdentifier ZTMaterialList::kMaterialListBeginDrag;
ZTIdentifier ZTMaterialList::kMaterialListParamItemId;
ZTIdentifier ZTMaterialList::kMaterialListParamIndexes;
ZTIdentifier ZTMaterialList::kMaterialListParamThumbnailRequest;
ZTIdentifier ZTMaterialList::kMaterialListParamSelectedIds;
ZTIdentifier ZTMaterialList::kMaterialListParamDragEntries;
ZTIdentifier ZTMaterialList::kMaterialListRelayout;

namespace materiallist {

constexpr uint32_t kNoticeText = 0x1B0069;
constexpr uint32_t kNoticeIcon = 0x1B0038;
constexpr uint32_t kCloudIcon = 0x11001C;
constexpr uint32_t kHoverMarkIcon = 0x1B0039;
constexpr uint32_t kWarningIcon = 0x110018;
// The first index is 1 for the small grid and 0 for the other modes; the second follows badgeA to
// badgeD, the order DrawItem uses.
constexpr uint32_t kBadgeIcons[2][4] = {{0x30002, 0x30003, 0x30004, 0x30005}, {0x40002, 0x40003, 0x40004, 0x40005}};
// Unscaled height of the band in which the message or the notice is centred. The next line starts
// at the bottom of the padded text, not at the end of this band.
constexpr int32_t kLineBand = 52;
const ZTChannel kOpaque(uint8_t(255));
const ZTChannel kNoTint(uint8_t(0));

// Loaded once per process, the first time they are needed.
struct SArt {
    bool loaded = false;
    ZTPiece cloud, hoverMark, notice, warning;
    ZTString noticeText;
};

SArt& Art() {
    static SArt art;
    if (!art.loaded) {
        // Set before the loads, so a piece that cannot be loaded is not tried again on each draw;
        // users of the pieces check Usable instead.
        art.loaded = true;
        art.cloud = GetListPiece(kCloudIcon);
        art.hoverMark = GetListPiece(kHoverMarkIcon);
        art.notice = GetListPiece(kNoticeIcon);
        art.warning = GetListPiece(kWarningIcon);
    }
    // Unlike the pieces, the text is asked for again on each call for as long as it is empty.
    if (art.noticeText.GetLength() == 0) art.noticeText = GetListText(kNoticeText);
    return art;
}

bool Usable(const ZTPiece& piece) { return IsUsablePiece(piece); }

// Side of the square behind a mark: the icon's longer side plus a margin of 2 scaled on that axis.
// An unscaled 20 by 16 icon gives 22.
int32_t MarkSide(const ZTPiece& icon) {
    const int32_t w = icon.GetWidth(), h = icon.GetHeight();
    return h < w ? w + ScaleX(2) : h + ScaleY(2);
}

void DrawPiece(ZTGraphicContext& context, const ZTPiece& piece, int32_t x, int32_t y, const ZTRGBColor& tint,
               uint8_t tintAlpha) {
    DrawListPiece(context, piece, x, y, tint, tintAlpha);
}

// A rectangle centred on a band's centre, as the message and notice lines place their texts.
SRect CentredIn(const SRect& band, int32_t w, int32_t h) {
    const SPoint c = band.Center();
    // The far edges are computed from the near ones so that odd sizes lose nothing: a width of 5
    // runs from c.x - 2 to c.x + 3.
    return SRect{c.x - w / 2, c.y - h / 2, c.x - w / 2 + w, c.y + h - h / 2};
}

} // namespace materiallist

using namespace materiallist;

// Starts with an empty container rather than a null pointer, because UpdateLayout and Draw
// dereference m_items without a test.
ZTMaterialList::ZTMaterialList() : m_items(std::make_shared<Items>()) {}

ZTMaterialList::~ZTMaterialList() = default;

std::shared_ptr<ZTView> ZTMaterialList::Create() { return CreateListInScrollView<ZTMaterialList>(); }

std::shared_ptr<ZTMaterialList> AsMaterialList(const std::shared_ptr<ZTView>& view) {
    // Gives null when the view is null or is not a ZTMaterialList.
    return std::dynamic_pointer_cast<ZTMaterialList>(view);
}

void ZTMaterialList::GetClassName(ZTString& out) const { out = ZTString("ZTMaterialList"); }

void ZTMaterialList::SetFrame(const SRect& frame) {
    ZTView::SetFrame(frame);
    // Must follow the base call, since the column layout is computed from the bounds.
    UpdateLayout();
}

uint32_t ZTMaterialList::HandleEvent(ZTEvent& event) {
    if (event.GetKind() == ControlNotificationEvent && GetSenderId(event) == kMaterialListRelayout.Get()) {
        UpdateLayout();
        Invalidate();
        return 1;
    }
    return ZTView::HandleEvent(event);
}

// Sets the sizes for a mode but does not lay out the grid; UpdateLayout has to run afterwards for
// them to take effect. The detail style is read here, so changing that style later calls for
// setting the mode again.
void ZTMaterialList::SetDisplayMode(int32_t mode) {
    const bool detail = (m_style & kStyleDetail) != 0;
    m_displayMode = mode;
    switch (mode) {
    case kModeCards:
        m_itemWidth = ScaleX(detail ? 240 : 200);
        m_itemHeight = ScaleY(detail ? 170 : 126);
        // Thumbnails are square, so the horizontal scale serves for both sides in each mode.
        m_thumbnailSize = ScaleX(96);
        break;
    case kModeLargeGrid:
        m_itemWidth = ScaleX(detail ? 140 : 120);
        m_itemHeight = ScaleY(detail ? 170 : 126);
        m_thumbnailSize = ScaleX(96);
        break;
    case kModeSmallGrid:
        m_itemWidth = ScaleX(detail ? 70 : 60);
        m_itemHeight = ScaleY(detail ? 85 : 72);
        m_thumbnailSize = ScaleX(48);
        break;
    default:
        // A zero width marks an unknown mode; UpdateLayout tests it and leaves the grid cells
        // unlaid.
        m_itemWidth = m_itemHeight = m_thumbnailSize = 0;
        break;
    }
    // Thumbnails are requested at a size derived from m_thumbnailSize, so those held for the
    // previous mode no longer fit.
    DiscardThumbnails();
}

void ZTMaterialList::ScrollToTop(int32_t redraw) {
    ContentSetScrollPosition(GetSelf(), 0, 0);
    if (redraw) Invalidate();
}

// Stacks the grid, the message and the notice from top to bottom. H is the running bottom edge,
// and each part that is present moves it down before the next one is placed.
void ZTMaterialList::UpdateLayout() {
    const SRect bounds = GetBounds();
    const int32_t W = bounds.right - bounds.left;
    // The grid can hold more cells than there are items, so code that goes from a cell to its item
    // must expect to find none.
    const int32_t count = std::max(int32_t(m_items->size()), m_minimumCount);
    m_grid.SetCount(count);
    // Without a mode only the count is updated; the line rectangles and the content size keep
    // their earlier values.
    if (m_itemWidth == 0) return;
    int32_t H = m_grid.Layout(W, count, m_itemWidth, m_itemHeight);
    const auto font = GetFont(FontIdInterface);
    auto measure = [&](const ZTString& text, int32_t& w, int32_t& h) {
        // With no font the texts measure 0 by 0, and the lines shrink to their padding.
        w = h = 0;
        if (font) font->MeasureText(text, 1, w, h);
    };
    if (m_message.GetLength() > 0) {
        int32_t w = 0, h = 0;
        measure(m_message, w, h);
        // Unscaled example: with H at 300 and a text 14 high, the band is 300 to 352 and the text
        // 319 to 333. Padding makes it 312 to 340, and H becomes 340.
        m_messageRect = CentredIn(SRect{0, H, W, H + ScaleY(kLineBand)}, w, h);
        m_messageRect.Inflate(ScaleX(7), ScaleY(7));
        H = m_messageRect.bottom;
    } else {
        m_messageRect = SRect{0, 0, 0, 0};
    }
    if (m_style & kStyleNotice) {
        const SArt& art = Art();
        int32_t w = 0, h = 0;
        measure(art.noticeText, w, h);
        const bool icon = Usable(art.notice);
        // Icon and gap count as part of the width to be centred. Draw moves its text start by the
        // same amount, so the two must change together.
        if (icon) w += ScaleX(6) + art.notice.GetWidth();
        m_noticeRect = CentredIn(SRect{0, H, W, H + ScaleY(kLineBand)}, w, h);
        if (icon) {
            // The left edge stays put here because Draw places the icon exactly on it; only the
            // other three sides get padding.
            m_noticeRect.right += ScaleX(7);
            m_noticeRect.top -= ScaleY(7);
            m_noticeRect.bottom += ScaleY(7);
        } else {
            m_noticeRect.Inflate(ScaleX(7), ScaleY(7));
        }
        H = m_noticeRect.bottom;
    } else {
        m_noticeRect = SRect{0, 0, 0, 0};
    }
    // Bottom margin, added once however many of the two lines are present.
    if (m_message.GetLength() > 0 || (m_style & kStyleNotice)) H += ScaleY(12);
    ContentSetContentSize(GetSelf(), W, H);
}

// The inner part of a cell that reacts as the item in the detail style: 90 percent of the cell for
// cards, 80 percent otherwise. A card cell of 200 by 126 gives mx = 20 and my = 13, so 10 is cut
// from the left and right and 6 from the top and bottom. Before a layout the result is empty.
SRect ZTMaterialList::GetItemRect(int32_t index) const noexcept {
    if (m_grid.GetColumns() == 0) return SRect{0, 0, 0, 0};
    SRect r = m_grid.GetCellRect(index);
    const double f = m_displayMode == kModeCards ? 0.9 : 0.8;
    const int32_t cw = m_grid.GetCellWidth(), ch = m_grid.GetCellHeight();
    const int32_t mx = cw - int32_t(cw * f), my = ch - int32_t(ch * f);
    r.left += mx / 2;
    r.right -= mx / 2;
    r.top += my / 2;
    r.bottom -= my / 2;
    return r;
}

SRect ZTMaterialList::GetCheckBoxRect(const SRect& cell) const noexcept {
    // Both styles must be set for the box to count as present; either one alone is not enough.
    return CellCheckBoxRect(cell,
                            (m_style & (kStyleMultiple | kStyleCheckBoxes)) == (kStyleMultiple | kStyleCheckBoxes));
}

// Cards put the thumbnail at the left, centred vertically; the grids centre it horizontally near
// the top. An unscaled 120 wide large grid cell leaves 12 on each side of a 96 thumbnail.
SRect ZTMaterialList::GetThumbnailRect(const SRect& cell) const noexcept {
    const int32_t s = m_thumbnailSize;
    const bool grid = m_displayMode == kModeLargeGrid || m_displayMode == kModeSmallGrid;
    const int32_t x = grid ? cell.left + (cell.right - cell.left - s) / 2 : cell.left + ScaleX(3);
    int32_t y = 0;
    if (m_displayMode == kModeCards)
        y = cell.top + (cell.bottom - cell.top - s) / 2;
    else if ((m_style & kStyleDetail) && m_displayMode == kModeLargeGrid)
        y = cell.top + ScaleY(18);
    else
        y = cell.top + ScaleY(3);
    return SRect{x, y, x + s, y + s};
}

// Empty when the icon is unusable, which DrawItem checks before painting. Detail cards use the
// cell's bottom right corner at the icon's own size; otherwise the mark is a square in the
// thumbnail's top right corner, the place the hover mark also uses.
SRect ZTMaterialList::GetCloudMarkRect(const SRect& cell) const {
    const ZTPiece& icon = Art().cloud;
    if (!Usable(icon)) return SRect{0, 0, 0, 0};
    if (m_displayMode == kModeCards && (m_style & kStyleDetail))
        return SRect{cell.right - ScaleX(10) - icon.GetWidth(), cell.bottom - ScaleY(10) - icon.GetHeight(),
                     cell.right - ScaleX(10), cell.bottom - ScaleY(10)};
    const SRect t = GetThumbnailRect(cell);
    const int32_t side = MarkSide(icon);
    return SRect{t.right - side, t.top, t.right, t.top + side};
}

SRect ZTMaterialList::GetHoverMarkRect(const SRect& cell) const {
    const ZTPiece& icon = Art().hoverMark;
    if (!Usable(icon)) return SRect{0, 0, 0, 0};
    const SRect t = GetThumbnailRect(cell);
    const int32_t side = MarkSide(icon);
    return SRect{t.right - side, t.top, t.right, t.top + side};
}

bool ZTMaterialList::IsHoverMarkShown(const SListItem& item) const noexcept {
    // A cloud state of 2 rules the hover mark out because both would occupy the same thumbnail
    // corner. DrawItem repeats this condition in its own branches, so keep the two in step or a
    // mark could be clickable without being visible.
    return !(m_style & kStyleDetail) && item.hoverMark && item.index == m_hoverIndex && item.cloudState != 2;
}

SPoint ZTMaterialList::ScrollPosition() const { return ListScrollPosition(GetSelf()); }

SRect ZTMaterialList::MovedCell(int32_t index, const SPoint& scroll) const {
    SRect r = m_grid.GetCellRect(index);
    r.Offset(-scroll.x, -scroll.y);
    return r;
}

// Takes a point in view coordinates and returns the part with its cell index, or -1 for parts that
// belong to no cell. Smaller parts are tested before the item area they overlap, so the order of
// the tests decides who gets the click.
std::pair<int32_t, int32_t> ZTMaterialList::HitTestPart(const SPoint& point) const {
    const SPoint scroll = ScrollPosition();
    const int32_t x = point.x + scroll.x, y = point.y + scroll.y;
    if (x < 0 || y < 0) return {kPartNone, -1};
    if (RectHolds(m_messageRect, x, y)) return {kPartMessage, -1};
    if (RectHolds(m_noticeRect, x, y)) return {kPartNotice, -1};
    // Before the first layout the cells have no size: nothing is hit.
    const int32_t i = m_grid.CellAt(x, y);
    if (i < 0) return {kPartNone, -1};
    const SRect cell = m_grid.GetCellRect(i);
    // Tested before the item is looked up, so the box of a cell whose item is not there is still
    // reported.
    if (RectHolds(GetCheckBoxRect(cell), x, y)) return {kPartCheckBox, i};
    const Item item = FindItem(i);
    if (item && IsHoverMarkShown(*item) && RectHolds(GetHoverMarkRect(cell), x, y)) return {kPartHoverMark, i};
    // Outside the detail style the whole cell is the item, margins included, and the cloud mark is
    // never reported as a part of its own.
    if (!(m_style & kStyleDetail)) return {kPartItem, i};
    if (item && item->cloudState == 2 && RectHolds(GetCloudMarkRect(cell), x, y)) return {kPartCloudMark, i};
    if (RectHolds(GetItemRect(i), x, y)) return {kPartItem, i};
    return {kPartNone, -1};
}

// Paints the background, the rows, the two lines and the rubber band in that order, then lets the
// base view draw. Without a context or a font it leaves everything to the base view.
uint32_t ZTMaterialList::Draw(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    const auto font = GetFont(FontIdInterface);
    if (!context || !font) return ZTView::Draw(event);
    const SRect U = draw.GetUpdateRect();
    const SPoint scroll = ScrollPosition();
    const SRect B = GetBounds();
    const ZTRGBColor accent = draw.GetColor(15);
    const bool detail = (m_style & kStyleDetail) != 0;
    if (detail) context->FillRect(U.left, U.top, U.right, U.bottom, draw.GetColor(18), kOpaque);

    // The visible rows only: cells outside them are either released below or untouched.
    SRect visible = B;
    // Moved into content coordinates, where the grid cells it is compared with are.
    visible.Offset(scroll.x, scroll.y);
    // Gathered during the pass and sent after it, so no notification goes out while the rows are
    // still being walked.
    std::vector<int32_t> requests, cancels;
    // Paints one cell's highlight and then its contents over it. C is already in view coordinates,
    // and the item must not be null.
    auto drawCell = [&](int32_t i, const Item& item, const SRect& C) {
        if (detail) {
            SRect inner = C;
            inner.Inflate(-std::max(1, ScaleX(1)), -std::max(1, ScaleY(1)));
            if (m_displayMode == kModeCards)
                context->FillRect(inner.left, inner.top, inner.right, inner.bottom, draw.GetColor(5), kOpaque);
            // Current or selected wins over hovered, so a cell gets one highlight and the two
            // alphas never add up.
            if (i == m_currentIndex || item->selected)
                context->FillRect(inner.left, inner.top, inner.right, inner.bottom, accent, ZTChannel(uint8_t(96)));
            else if (i == m_hoverIndex)
                context->FillRect(inner.left, inner.top, inner.right, inner.bottom, accent, ZTChannel(uint8_t(70)));
        } else if (i == m_currentIndex || item->selected || i == m_hoverIndex) {
            const uint8_t alpha = (i == m_currentIndex || item->selected) ? 144 : 96;
            context->FillRoundRect(C.left, C.top, C.right, C.bottom, 1, accent, ZTChannel(alpha));
        }
        // Only the hovered cell receives the hovered part; for the others 0 keeps their marks
        // untinted.
        DrawItem(*context, draw, *font, item, C, i == m_hoverIndex ? m_hoverPart : 0);
    };
    listitems::DrawUpdateRows(*m_items, m_grid, m_pending, U, scroll, requests, drawCell);
    listitems::ReleaseThumbnailsOutside(m_thumbnailHolders, m_grid, visible);
    m_pending.WithdrawOutside(m_grid, visible, cancels);
    // Cancels go out before new requests, and neither is sent when its list is empty.
    if (!cancels.empty()) SendIndexes(kMaterialListCancelItems, cancels);
    if (!requests.empty()) SendIndexes(kMaterialListRequestItems, requests);

    const ZTRGBColor L = detail ? ZTRGBColor(uint8_t(77), uint8_t(77), uint8_t(77)) : accent;
    const ZTRGBColor P = draw.GetColor(6);
    SRect message = m_messageRect;
    message.Offset(-scroll.x, -scroll.y);
    if (RectsMeet(message, U))
        context->DrawTextFitted(message.left, message.top, message.right, message.bottom, m_message, *font, 10, 1,
                                m_hoverPart == kPartMessage ? L : P, kOpaque);
    SRect R = m_noticeRect;
    R.Offset(-scroll.x, -scroll.y);
    if (RectsMeet(R, U)) {
        const SArt& art = Art();
        if (Usable(art.notice)) {
            DrawPiece(*context, art.notice, R.left, R.Center().y - art.notice.GetHeight() / 2, accent,
                      m_hoverPart == kPartNotice ? 220 : 0);
            R.left += art.notice.GetWidth() + ScaleX(6);
        }
        if (art.noticeText.GetLength() > 0)
            context->DrawTextFitted(R.left, R.top, R.right, R.bottom, art.noticeText, *font, 9, 1,
                                    m_hoverPart == kPartNotice ? L : P, kOpaque);
    }
    // Drawn after the cells and lines so that it lies over them. The band is already in view
    // coordinates, hence no scroll offset.
    if (m_banding) {
        const ZTRGBColor white(uint8_t(255), uint8_t(255), uint8_t(255));
        context->FillRect(m_band.left, m_band.top, m_band.right, m_band.bottom, white, ZTChannel(uint8_t(128)));
        context->FrameRect(m_band.left, m_band.top, m_band.right, m_band.bottom, 2, white, kOpaque);
    }
    return ZTView::Draw(event);
}

void ZTMaterialList::DrawItem(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const ZTFont& font,
                              const Item& entry, const SRect& C, int32_t part) {
    SListItem& item = *entry;
    const bool detail = (m_style & kStyleDetail) != 0;
    const ZTRGBColor white(uint8_t(255), uint8_t(255), uint8_t(255));
    const ZTRGBColor black(uint8_t(0), uint8_t(0), uint8_t(0));
    const ZTRGBColor accent = draw.GetColor(15);
    const SRect T = GetThumbnailRect(C);

    const double s = GetScaleFactor();
    // Thumbnails are requested in scaled pixels and drawn back into the layout size: at a factor
    // of 2, a 96 square asks for 192 by 192.
    const int32_t rw = int32_t(s * (T.right - T.left)), rh = int32_t(s * (T.bottom - T.top));
    // The request is handed the current thumbnail and its result is stored before drawing. It may
    // still be null, in which case the detail style shows just the white square.
    SetThumbnail(entry, RequestThumbnail(item, rw, rh, item.thumbnail));
    if (detail) context.FillRect(T.left, T.top, T.right, T.bottom, white, kOpaque);
    if (item.thumbnail)
        context.DrawOffscreenScaled(T.left, T.top, T.right - T.left, T.bottom - T.top, *item.thumbnail, 0, 0, rw, rh,
                                    kOpaque, 2);
    if (detail && item.warning) {
        context.FillRect(T.left, T.top, T.right, T.bottom, ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(0)),
                         ZTChannel(uint8_t(127)));
        const ZTPiece& warning = Art().warning;
        if (Usable(warning)) DrawPiece(context, warning, T.left, T.top, accent, 0);
    }
    // Comes after the thumbnail and the warning tint so that neither covers the box.
    DrawListCheckBox(context, draw, GetCheckBoxRect(C), item.selected != 0);
    if (detail) {
        int32_t x = T.left;
        const int32_t y = T.bottom + ScaleY(4);
        const size_t set = m_displayMode == kModeSmallGrid ? 1 : 0;
        const int32_t flags[4] = {item.badgeA, item.badgeB, item.badgeC, item.badgeD};
        for (size_t b = 0; b < 4; ++b) {
            // An unset badge, or one whose icon is unusable, does not advance x, so the remaining
            // badges close up without gaps.
            if (!flags[b]) continue;
            const ZTPiece icon = GetListPiece(kBadgeIcons[set][b]);
            if (!Usable(icon)) continue;
            DrawPiece(context, icon, x, y, accent, 0);
            x += icon.GetWidth() + (m_displayMode == kModeSmallGrid ? ScaleX(3) : ScaleX(5));
        }
    }
    if (item.cloudState == 2) {
        const ZTPiece& icon = Art().cloud;
        const SRect R = GetCloudMarkRect(C);
        if (R.IsNotEmpty()) {
            if (detail && m_displayMode == kModeCards) {
                // This rectangle has exactly the icon's size, so no centring is needed.
                DrawPiece(context, icon, R.left, R.top, accent, part == kPartCloudMark ? 220 : 0);
            } else {
                context.FillRect(R.left, R.top, R.right, R.bottom, black, ZTChannel(uint8_t(127)));
                // Centred in the dark square, then raised by 2 scaled units, which the hover mark
                // is not. An unscaled 20 by 14 icon in a 22 square lands 1 from the left and 2
                // from the top.
                DrawPiece(context, icon, R.left + (R.right - R.left - icon.GetWidth()) / 2,
                          R.top + (R.bottom - R.top - icon.GetHeight()) / 2 - ScaleY(2), accent,
                          part == kPartCloudMark ? 220 : 0);
            }
        }
    } else if (!detail && item.hoverMark && item.index == m_hoverIndex) {
        const ZTPiece& icon = Art().hoverMark;
        const SRect R = GetHoverMarkRect(C);
        if (R.IsNotEmpty()) {
            context.FillRect(R.left, R.top, R.right, R.bottom, black, ZTChannel(uint8_t(127)));
            DrawPiece(context, icon, R.left + (R.right - R.left - icon.GetWidth()) / 2,
                      R.top + (R.bottom - R.top - icon.GetHeight()) / 2, accent, part == kPartHoverMark ? 220 : 0);
        }
    }
    DrawTexts(context, draw, font, item, C, T);
}

void ZTMaterialList::DrawTexts(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const ZTFont& font,
                               const SListItem& item, const SRect& C, const SRect& T) {
    const int32_t pad = ScaleX(5);
    int32_t aw = 0, ah = 0;
    font.MeasureText(ZTString(u"A"), 1, aw, ah);
    ScreenFactor h, v;
    GetScreenScale(h, v);
    // Line height: the height of an "A" times the vertical screen scale, rounded down. A height of
    // 14 at 3/2 gives 21; the product is formed in 64 bits so it cannot overflow.
    const int32_t X = int32_t(int64_t(ah) * v.numerator() / v.denominator());
    const ZTRGBColor plain = draw.GetColor(6);
    if (m_displayMode == kModeCards) {
        const int32_t x = T.right + pad;
        // With X = 15, the name starts 5 below the cell top and the detail lines at 27, 47, 67 and
        // 87.
        int32_t y = C.top + X / 3;
        if (item.name)
            context.DrawTextFitted(x, y, C.right - pad, y + X, *item.name, font, 9, 1, plain, kOpaque);
        // A second name alone is enough for the detail lines to be drawn, though cards do not show
        // that name itself.
        if (!item.name && !item.secondName) return;
        y += X + X / 2;
        // Detail text 1 is left out of the cards on purpose of this table; the others keep their
        // order.
        const size_t order[4] = {0, 2, 3, 4};
        for (size_t k = 0; k < 4; ++k) {
            const auto& text = item.detailTexts[order[k]];
            if (text)
                context.DrawTextFitted(x, y, C.right - pad, y + X, *text, font, 9, 1, plain, ZTChannel(uint8_t(128)));
            // Advances even when a text is missing, so each detail keeps its fixed row.
            if (k < 3) y += X + X / 3;
        }
        return;
    }
    if (!item.name && !item.secondName) return;
    ZTString title;
    // With names A and B, B being the second, the title is "B A" when the second name goes first
    // and "A ( B )" otherwise.
    if (item.secondNameFirst && item.secondName) {
        title = *item.secondName;
        if (item.name) {
            title.Append(ZTString(u" "));
            title.Append(*item.name);
        }
    } else {
        if (item.name) title = *item.name;
        if (item.secondName) {
            title.Append(ZTString(u" ( "));
            title.Append(*item.secondName);
            title.Append(ZTString(u" )"));
        }
    }
    int32_t tw = 0, th = 0;
    font.MeasureText(title, 1, tw, th);
    // A title wider than the cell would start left of it: 150 in a 120 cell gives -15. The lower
    // bound holds it at the padding, and the fitted drawing limits it on the right.
    const int32_t x = std::max(C.left + (C.right - C.left - tw) / 2, C.left + pad);
    int32_t y = T.bottom + (C.bottom - th - T.bottom) / 2;
    // Moves the title down to make room for the badge row that DrawItem puts under the thumbnail.
    if (item.HasBadges()) y += m_displayMode == kModeLargeGrid ? X - ScaleY(4) : X / 2;
    context.DrawTextFitted(x, y, C.right - pad, y + X, title, font, 9, 1, plain, kOpaque);
}

// Takes a rectangle in content coordinates. Empty ones are dropped, as the message and notice
// rectangles are when those lines are absent.
void ZTMaterialList::InvalidateMoved(const SRect& rect) {
    const SPoint scroll = ScrollPosition();
    SRect r = rect;
    r.Offset(-scroll.x, -scroll.y);
    if (r.IsNotEmpty()) InvalidateRect(r);
}

void ZTMaterialList::InvalidateCell(int32_t index) { InvalidateMoved(m_grid.GetCellRect(index)); }

} // namespace Zantor
