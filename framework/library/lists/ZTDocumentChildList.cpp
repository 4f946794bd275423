/*
 * Keeps the items of a document list and works out where each cell and its clickable parts lie.
 * Items arrive through the add, set and update methods, and the display mode fixes the item size.
 * UpdateLayout then turns count, size and view width into a grid, which drawing, scrolling and hit
 * testing read. Changing items, columns or mode does not lay out by itself, so a relayout has to
 * follow before geometry is asked for. Thumbnail owners are also tracked by raw pointer, so code
 * that drops an item or its image must keep that set in step.
 */
#include "framework/library/lists/ZTDocumentChildList.h"

#include <algorithm>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/library/lists/ListItemVectors.h"
#include "framework/library/lists/ListResources.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/controls/ZTScrollView.h"

namespace Zantor {

ZTIdentifier ZTDocumentChildList::kDocChildListCurrentChanged;
ZTIdentifier ZTDocumentChildList::kDocChildListSelectionChanged;
ZTIdentifier ZTDocumentChildList::kDocChildListOpenItem;
ZTIdentifier ZTDocumentChildList::kDocChildListItemMenu;
ZTIdentifier ZTDocumentChildList::kDocChildListMessageClicked;
ZTIdentifier ZTDocumentChildList::kDocChildListBadgeA;
ZTIdentifier ZTDocumentChildList::kDocChildListBadgeB;
ZTIdentifier ZTDocumentChildList::kDocChildListBadgeC;
ZTIdentifier ZTDocumentChildList::kDocChildListBadgeD;
ZTIdentifier ZTDocumentChildList::kDocChildListStatusClicked;
ZTIdentifier ZTDocumentChildList::kDocChildListCornerClicked;
ZTIdentifier ZTDocumentChildList::kDocChildListKind1Click;
ZTIdentifier ZTDocumentChildList::kDocChildListKind2Click;
ZTIdentifier ZTDocumentChildList::kDocChildListKind3Click;
ZTIdentifier ZTDocumentChildList::kDocChildListBeginDrag;
ZTIdentifier ZTDocumentChildList::kDocChildListRequestThumbnail;
ZTIdentifier ZTDocumentChildList::kDocChildListRequestItems;
ZTIdentifier ZTDocumentChildList::kDocChildListCancelItems;
ZTIdentifier ZTDocumentChildList::kDocChildListRequestRange;
ZTIdentifier ZTDocumentChildList::kDocChildListParamDocumentId;
ZTIdentifier ZTDocumentChildList::kDocChildListParamPoint;
ZTIdentifier ZTDocumentChildList::kDocChildListParamThumbnailRequest;
ZTIdentifier ZTDocumentChildList::kDocChildListParamSelectedIds;
ZTIdentifier ZTDocumentChildList::kDocChildListParamIndexes;
ZTIdentifier ZTDocumentChildList::kDocChildListParamDragEntries;
ZTIdentifier ZTDocumentChildList::kDocChildListRelayout;
ZTIdentifier ZTDocumentChildList::kDocChildListScrollToCurrent;

namespace documentchildlist {

// The constructor loads these by position into m_icons, so the order must match the icon enum of
// the class.
constexpr uint32_t kIconIds[8] = {0x110012, 0x110014, 0x110015, 0x110017, 0x110019, 0x11001B, 0x11001C, 0x110018};
constexpr int32_t kMessageBand = 52;
// Kind, width, default width and minimum width. The widths add up to 900 design pixels, which is
// the row width in detail mode until SetColumns changes them.
constexpr SChildListColumn kDefaultColumns[6] = {
    {0, 280, 280, 96}, {1, 100, 100, 64}, {2, 100, 100, 64}, {3, 100, 100, 64}, {4, 200, 200, 64}, {5, 120, 120, 64}};

// An empty text becomes a null pointer, which HitTestPart reads as a missing line when it places
// the tile badges.
std::shared_ptr<ZTString> TextOrNone(const ZTString& text) {
    return text.GetLength() > 0 ? std::make_shared<ZTString>(text) : nullptr;
}

} // namespace documentchildlist

using namespace documentchildlist;

// Overwrites the whole item, including its place and selection: index becomes -1 and selected 0.
// Callers that keep the item in the list must set the index again afterwards, as AddItem and
// UpdateItem do.
void ZTDocumentChildList::SListItem::Assign(const SDocumentListItemData& data) {
    texts[0] = TextOrNone(data.title);
    texts[1] = TextOrNone(data.fileKind);
    texts[2] = TextOrNone(data.updateTime);
    texts[3] = TextOrNone(data.tags);
    texts[4] = TextOrNone(data.systemTags);
    index = -1;
    id = data.serial;
    selected = 0;
    uploaded = data.uploaded;
    updated = data.updated;
    downloadNotYet = data.downloadNotYet;
    editing = data.editing;
    catalogFlag = data.catalogFlag;
    favorite = data.favorite;
    // The order is that of the badge slots A, B, C and D, since the slot constants index the
    // result.
    const int32_t shown[4] = {data.exportFanzine, data.exportKindle, data.exportEpub, data.exportNetPrint};
    for (size_t b = 0; b < 4; ++b) badges[b] = SBadge{shown[b], 0};
    statusShown = data.applicationDocument;
    statusKind = data.cloudState;
    fileMissing = data.fileMissing;
    // This releases the image but cannot reach the list's holder set, so an item already in the
    // list has to go through ForgetItem first.
    thumbnail.reset();
}

bool ZTDocumentChildList::SListItem::HasBadges() const noexcept {
    return badges[0].shown || badges[1].shown || badges[2].shown || badges[3].shown;
}

// No display mode is chosen here, so the item width stays 0 and UpdateLayout places nothing until
// SetDisplayMode or a nonzero list kind gives it a size.
ZTDocumentChildList::ZTDocumentChildList()
    : m_items(std::make_shared<Items>()), m_columnsSpec(std::begin(kDefaultColumns), std::end(kDefaultColumns)) {
    for (size_t k = 0; k < kIconCount; ++k) m_icons[k] = GetCachedListPiece(kIconIds[k]);
}

ZTDocumentChildList::~ZTDocumentChildList() = default;

std::shared_ptr<ZTView> ZTDocumentChildList::Create() { return CreateListInScrollView<ZTDocumentChildList>(); }

// Null for a null view or one of another class. Create answers the surrounding scroll view, so its
// result is not the view to pass here.
std::shared_ptr<ZTDocumentChildList> AsDocumentChildList(const std::shared_ptr<ZTView>& view) {
    return std::dynamic_pointer_cast<ZTDocumentChildList>(view);
}

void ZTDocumentChildList::GetClassName(ZTString& out) const { out = ZTString("ZTDocumentChildList"); }

void ZTDocumentChildList::SetFrame(const SRect& frame) {
    // The base class takes the frame first because UpdateLayout reads the new width back from the
    // bounds.
    ZTView::SetFrame(frame);
    UpdateLayout();
}

uint32_t ZTDocumentChildList::HandleEvent(ZTEvent& event) {
    if (event.GetKind() == ControlNotificationEvent) {
        const auto sender = GetSenderId(event);
        if (sender == kDocChildListRelayout.Get()) {
            UpdateLayout();
            Invalidate();
            return 1;
        }
        if (sender == kDocChildListScrollToCurrent.Get()) {
            ScrollToCurrent();
            Invalidate();
            return 1;
        }
    }
    return ZTView::HandleEvent(event);
}

// ---- items ----

void ZTDocumentChildList::SetThumbnail(const Item& item, const std::shared_ptr<ZTVOffscreen>& image) {
    // The holder set changes together with the pointer: DiscardThumbnails visits only items in the
    // set, so an image stored past this method would survive a mode change.
    item->thumbnail = image;
    if (image)
        m_thumbnailHolders.insert(item.get());
    else
        m_thumbnailHolders.erase(item.get());
}

// Must run before the last reference to an item goes away. The set holds raw pointers, and
// DiscardThumbnails writes through each of them.
void ZTDocumentChildList::ForgetItem(const Item& item) { m_thumbnailHolders.erase(item.get()); }

void ZTDocumentChildList::AddItem(const SDocumentListItemData& data) {
    auto item = std::make_shared<SListItem>();
    item->Assign(data);
    // Set after Assign, which resets the index to -1, and before the item joins the vector.
    item->index = listitems::NextIndex(*m_items);
    m_items->push_back(item);
}

void ZTDocumentChildList::SetItemAt(const SDocumentListItemData& data, int32_t index) {
    // The second callback takes an item out of the holder set, which the vector helper knows
    // nothing about.
    listitems::SetAt(
        *m_items, index, [&](SListItem& item) { item.Assign(data); }, [this](const Item& item) { ForgetItem(item); });
}

void ZTDocumentChildList::ClearItems() {
    // The minimum count is left alone, so a list announced with 200 cells still lays out 200 after
    // clearing, all of them without items.
    m_items->clear();
    m_thumbnailHolders.clear();
    m_pending.Clear();
    m_currentIndex = m_hoverIndex = -1;
}

void ZTDocumentChildList::UpdateItem(const SDocumentListItemData& data) {
    const Item item = FindItemById(data.serial);
    if (!item) return;
    // Assign wipes the index and the selection, so both are saved here and put back below. The
    // thumbnail is not kept, since the document may look different now. An unknown serial changes
    // nothing.
    const int32_t index = item->index, selected = item->selected;
    ForgetItem(item);
    item->Assign(data);
    item->index = index;
    item->selected = selected;
}

void ZTDocumentChildList::RemoveItems(const std::vector<int32_t>& ids) {
    listitems::RemoveIds(*m_items, ids, m_currentIndex, m_hoverIndex, [this](const Item& item) { ForgetItem(item); });
}

void ZTDocumentChildList::ReorderItems(std::vector<int32_t>& missingIds, const std::vector<int32_t>& orderedIds) {
    // A new vector replaces the old one, so a pointer taken earlier from GetItemVector still shows
    // the former order. Pending cells and the current index are positions in that order and are
    // dropped with it.
    m_items = listitems::Reordered(*m_items, orderedIds, missingIds);
    m_pending.Clear();
    m_currentIndex = -1;
}

int32_t ZTDocumentChildList::GetItems(std::shared_ptr<Items>& result, int32_t from, int32_t to,
                                      bool selectedOnly) const {
    result = listitems::InRange(*m_items, from, to, selectedOnly);
    return int32_t(result->size());
}

ZTDocumentChildList::Item ZTDocumentChildList::FindItem(int32_t index) const {
    return listitems::FindByIndex(*m_items, index);
}

ZTDocumentChildList::Item ZTDocumentChildList::FindItemById(int32_t id) const {
    return listitems::FindById(*m_items, id);
}

void ZTDocumentChildList::SelectItem(int32_t index, bool clearOthers) {
    listitems::Select(*m_items, m_currentIndex, index, clearOthers);
}

void ZTDocumentChildList::CollectSelectedIds(std::vector<int32_t>& ids) const { listitems::SelectedIds(*m_items, ids); }

int32_t ZTDocumentChildList::GetVisibleRanges(std::vector<std::pair<int32_t, int32_t>>& ranges,
                                              const SRect& rect) const {
    m_grid.GetVisibleRanges(ranges, rect);
    return int32_t(ranges.size());
}

void ZTDocumentChildList::SetColumns(const std::vector<SChildListColumn>& columns) {
    m_columnsSpec = columns;
    // In other modes the columns do not affect the item size; they are only stored, and
    // SetDisplayMode adds up the widths when details are chosen.
    if (m_displayMode != kModeDetails) return;
    m_itemWidth = 0;
    // Each width is scaled before adding, as ColumnSpan does, so the row ends exactly where the
    // last column ends despite rounding.
    for (const auto& column : m_columnsSpec) m_itemWidth += ScaleX(column.width);
}

void ZTDocumentChildList::SetDisplayMode(int32_t mode) {
    m_displayMode = mode;
    switch (mode) {
    case kModeTiles:
        m_itemWidth = ScaleX(240), m_itemHeight = ScaleY(170), m_thumbnailSize = ScaleX(96);
        break;
    case kModeThumbnails:
        m_itemWidth = ScaleX(160), m_itemHeight = ScaleY(208), m_thumbnailSize = ScaleX(144);
        break;
    case kModeDetails:
        m_itemWidth = 0;
        for (const auto& column : m_columnsSpec) m_itemWidth += ScaleX(column.width);
        // The extra line is the row divider, at least one pixel even if scaling rounds it to 0.
        // Unscaled, a row is 66 + 1 = 67 high, and HitTestPart takes the same line off again.
        m_itemHeight = ScaleY(66) + std::max(ScaleX(1), 1);
        m_thumbnailSize = ScaleX(66);
        break;
    case kModeLargeGrid:
        m_itemWidth = ScaleX(140), m_itemHeight = ScaleY(170), m_thumbnailSize = ScaleX(96);
        break;
    case kModeSmallGrid:
        m_itemWidth = ScaleX(70), m_itemHeight = ScaleY(85), m_thumbnailSize = ScaleX(48);
        break;
    default:
        // An unknown mode leaves a zero width, which makes UpdateLayout stop before placing cells.
        m_itemWidth = m_itemHeight = m_thumbnailSize = 0;
        break;
    }
    // Held images belong to the previous mode's thumbnail size, so they are let go and the list is
    // redrawn.
    DiscardThumbnails();
}

void ZTDocumentChildList::SetListKind(int32_t kind) {
    const int32_t previous = m_listKind;
    // An ordinary list asked to be ordinary has saved no mode: restoring one would blank it.
    if (kind == 0 && previous == 0) return;
    m_listKind = kind;
    if (kind != 0) {
        // Saved only when leaving the ordinary kind. Going from details to kind 1 and then to kind
        // 2 keeps details saved; saving at the second step would store the forced tile mode
        // instead.
        if (previous == 0) m_savedDisplayMode = m_displayMode;
        m_displayMode = kModeTiles;
        // The same sizes as the tile case of SetDisplayMode; a change to one has to be made in
        // both.
        m_itemWidth = ScaleX(240), m_itemHeight = ScaleY(170), m_thumbnailSize = ScaleX(96);
        DiscardThumbnails();
    } else {
        SetDisplayMode(m_savedDisplayMode);
    }
}

void ZTDocumentChildList::SetCellSize(int32_t width, int32_t height) { m_grid.SetCellSize(width, height); }

void ZTDocumentChildList::SetMinimumCount(int32_t count) {
    if (count == m_minimumCount) return;
    m_minimumCount = count;
    // Pending cells were requested against the old total, so they are forgotten when it changes.
    m_pending.Clear();
}

void ZTDocumentChildList::DiscardThumbnails() {
    for (SListItem* holder : m_thumbnailHolders) holder->thumbnail.reset();
    m_thumbnailHolders.clear();
    Invalidate();
}

void ZTDocumentChildList::DropThumbnail(int32_t id) {
    const Item item = FindItemById(id);
    // A redraw is asked for only if an image was really held.
    if (!item || !item->thumbnail) return;
    SetThumbnail(item, nullptr);
    Invalidate();
}

void ZTDocumentChildList::GetCurrentItemId(bool& found, int32_t& id) const {
    found = false;
    if (m_currentIndex < 0) return;
    // The list is sparse, so a valid current index may point at a cell with no item yet. Then
    // found stays false and id keeps the caller's value.
    const Item item = FindItem(m_currentIndex);
    if (!item) return;
    found = true;
    id = item->id;
}

// ---- layout and geometry ----

void ZTDocumentChildList::UpdateLayout() {
    const SRect bounds = GetBounds();
    const int32_t viewWidth = bounds.right - bounds.left;
    // Announced cells count even without items: 40 items with a minimum count of 200 give 200
    // cells.
    const int32_t count = std::max(int32_t(m_items->size()), m_minimumCount);
    m_grid.SetCount(count);
    // Without an item size the content size and message area stay as they were.
    if (m_itemWidth == 0) return;
    int32_t H = 0, W = viewWidth;
    if (m_displayMode == kModeDetails) {
        H = m_grid.LayoutRows(viewWidth, count, m_itemWidth, m_itemHeight);
        // The content is as wide as the columns together, whatever the view width, whereas the
        // other modes take the view width.
        W = m_itemWidth;
    } else {
        H = m_grid.Layout(viewWidth, count, m_itemWidth, m_itemHeight, m_displayMode != kModeThumbnails);
        // An empty grid keeps one empty row.
        if (count == 0) H = m_itemHeight;
    }
    int32_t contentHeight = H;
    if (m_message.GetLength() > 0) {
        // With no cells the message sits at the top, over the empty row kept above. Unscaled,
        // empty tiles give H = 170, a band from 0 to 52 and a content height of 222.
        const int32_t T = count > 0 ? H : 0;
        const SRect band{0, T, W, T + ScaleY(kMessageBand)};
        int32_t w = 0, h = 0;
        if (const auto font = GetFont(FontIdInterface)) font->MeasureText(m_message, 1, w, h);
        const SPoint c = band.Center();
        // Right and bottom are built from left and top plus the measured size, so an odd size
        // loses no pixel: a width of 101 centred on 400 runs from 350 to 451.
        m_messageRect = SRect{c.x - w / 2, c.y - h / 2, c.x - w / 2 + w, c.y - h / 2 + h};
        m_messageRect.Inflate(ScaleX(7), ScaleY(7));
        contentHeight = H + ScaleY(kMessageBand);
    } else {
        // Clears the area of an earlier message, which HitTestPart tests before any cell.
        m_messageRect = SRect{0, 0, 0, 0};
    }
    ContentSetContentSize(GetSelf(), W, contentHeight);
}

void ZTDocumentChildList::ScrollToCurrent() {
    if (m_currentIndex < 1) return;
    ContentScrollRectToVisible(GetSelf(), GetCellRect(m_currentIndex));
}

SRect ZTDocumentChildList::GetItemRect(int32_t index) const noexcept {
    if (m_grid.GetColumns() == 0) return SRect{0, 0, 0, 0};
    const SRect cell = m_grid.GetCellRect(index);
    // Detail rows and lists of a nonzero kind use the whole cell, so they have no dead margin
    // between items.
    if (m_displayMode == kModeDetails || m_listKind != 0) return cell;
    const int32_t cw = m_grid.GetCellWidth(), ch = m_grid.GetCellHeight();
    int32_t bw = 0, bh = 0;
    if (m_displayMode == kModeThumbnails) {
        bw = m_itemWidth - ScaleX(16);
        bh = m_itemHeight - ScaleY(18);
    } else {
        bw = int32_t(cw * 0.8);
        bh = int32_t(ch * 0.8);
    }
    const int32_t dx = (cw - bw) / 2, dy = (ch - bh) / 2;
    // The same margin is taken from both sides. A tile cell 250 wide gives a body of 200 and a
    // margin of 25; a thumbnail cell 180 wide gives 144 and 18, unscaled.
    return SRect{cell.left + dx, cell.top + dy, cell.left + cw - dx, cell.top + ch - dy};
}

SRect ZTDocumentChildList::GetCheckBoxRect(const SRect& cell) const noexcept {
    // Before the first layout there are no cells to hold one.
    return CellCheckBoxRect(cell, m_grid.GetColumns() != 0 && (m_style & (kStyleMultiple | kStyleCheckBoxes)) ==
                                                                  (kStyleMultiple | kStyleCheckBoxes));
}

SPoint ZTDocumentChildList::ScrollPosition() const { return ListScrollPosition(GetSelf()); }

int32_t ZTDocumentChildList::HitTestPart(const SPoint& point, int32_t& index) const {
    index = -1;
    const SPoint scroll = ScrollPosition();
    // The grid and message rectangles are in content space, so the scroll position is added to the
    // view point once, here.
    const int32_t x = point.x + scroll.x, y = point.y + scroll.y;
    if (x < 0 || y < 0) return kPartNone;
    if (RectHolds(m_messageRect, x, y)) return kPartMessage;
    // Before the first layout the cells have no size: nothing is hit.
    const int32_t i = m_grid.CellAt(x, y);
    if (i < 0) return kPartNone;
    index = i;
    const SRect cell = m_grid.GetCellRect(i);
    // The first match wins, so the small parts are tested before the item body that surrounds
    // them. The check box and the body need no delivered item; the other parts do.
    if (RectHolds(GetCheckBoxRect(cell), x, y)) return kPartCheckBox;
    const Item item = FindItem(i);
    if (item && (m_displayMode == kModeThumbnails || m_displayMode == kModeDetails)) {
        SRect row = cell;
        if (m_displayMode == kModeDetails) row.bottom -= std::max(ScaleX(1), 1);
        if (RectHolds(GetMenuButtonRect(row), x, y)) return kPartMenuButton;
        if (RectHolds(GetStatusRect(row, *item), x, y)) return kPartStatus;
        if (RectHolds(GetCornerIconRect(row), x, y)) return kPartCorner;
        if (m_displayMode == kModeDetails) {
            // GetDetailBadgeRects works in the order B, C, A, D. The part codes below follow that
            // order too, which is neither the slot order nor the enum order.
            const bool shown[4] = {item->badges[kBadgeB].shown != 0, item->badges[kBadgeC].shown != 0,
                                   item->badges[kBadgeA].shown != 0, item->badges[kBadgeD].shown != 0};
            SRect rects[4];
            GetDetailBadgeRects(row, shown, rects);
            const int32_t parts[4] = {kPartDetailBadgeB, kPartDetailBadgeC, kPartDetailBadgeA, kPartDetailBadgeD};
            for (size_t k = 0; k < 4; ++k)
                if (shown[k] && RectHolds(rects[k], x, y)) return parts[k];
        }
    }
    if (item && m_displayMode == kModeTiles && m_listKind == 0) {
        int32_t aw = 0, hA = 0;
        if (const auto font = GetFont(FontIdInterface)) font->MeasureText(ZTString(u"A"), 1, aw, hA);
        const int32_t x0 = cell.left + m_thumbnailSize + ScaleX(3) + ScaleX(5);
        // The badges start below the title, and lower by one line for each of file kind and tags
        // that is present. With a text height of 12 the offset is 12 + 6 + 4 = 22, then 38 with
        // one of them and 54 with both.
        int32_t y0 = cell.top + hA + hA / 2 + hA / 3;
        if (item->texts[1]) y0 += hA + hA / 3;
        if (item->texts[3]) y0 += hA + hA / 3;
        if (item->badges[kBadgeB].shown) {
            // Badge B has a row of its own, as wide as the three small badges with their gaps: 3 *
            // 40 + 2 * 2 = 124. When it is not shown, the small ones move up into its place.
            const SRect b{x0, y0, x0 + ScaleX(124), y0 + ScaleY(20)};
            if (RectHolds(b, x, y)) return kPartTileBadgeB;
            y0 = b.bottom + ScaleY(2);
        }
        int32_t bx = x0;
        const std::pair<int32_t, int32_t> row[3] = {
            {kBadgeA, kPartTileBadgeA}, {kBadgeC, kPartTileBadgeC}, {kBadgeD, kPartTileBadgeD}};
        for (const auto& [badge, part] : row) {
            // A hidden badge takes no room: without A, badge C starts at x0.
            if (!item->badges[badge].shown) continue;
            if (RectHolds(SRect{bx, y0, bx + ScaleX(40), y0 + ScaleY(20)}, x, y)) return part;
            bx += ScaleX(40) + ScaleX(2);
        }
    }
    if (RectHolds(GetItemRect(i), x, y)) return kPartItem;
    // The point lies in the margin between the item and its cell, so the index set earlier is
    // taken back and the answer is the same as for empty space.
    index = -1;
    return kPartNone;
}

bool ZTDocumentChildList::ColumnSpan(int32_t kind, int32_t left, int32_t& x0, int32_t& x1) const {
    // Walks the columns in display order. With the default columns, left 0 and no scaling, kind 2
    // spans 380 to 480. If the kind is absent, x0 and x1 are left untouched.
    int32_t x = left;
    for (const auto& column : m_columnsSpec) {
        const int32_t w = ScaleX(column.width);
        if (column.kind == kind) {
            x0 = x;
            x1 = x + w;
            return true;
        }
        x += w;
    }
    return false;
}

// ---- notifications ----

void ZTDocumentChildList::Send(const ZTIdentifier& id, ZTEvent& event) {
    ContentNotifyScrollViewWith(GetSelf(), id.Get(), event);
}

void ZTDocumentChildList::SendIndexes(const ZTIdentifier& id, const std::vector<int32_t>& indexes) {
    ZTEvent event;
    // The event gets its own copy of the indexes, so a receiver does not depend on the caller's
    // vector.
    event.GetParameters().SetHeapIntVectorValue(kDocChildListParamIndexes.Get(),
                                                std::make_shared<std::vector<int32_t>>(indexes));
    Send(id, event);
}

void ZTDocumentChildList::SendItemId(const ZTIdentifier& id, int32_t itemId) {
    ZTEvent event;
    // Widened because the parameter is read as int64_t.
    event.GetParameters().SetInt64Value(kDocChildListParamDocumentId.Get(), int64_t(itemId));
    Send(id, event);
}

void ZTDocumentChildList::SendPlain(const ZTIdentifier& id) {
    ZTEvent event;
    Send(id, event);
}

void ZTDocumentChildList::SendMenu(int32_t itemId, const SPoint& point) {
    ZTEvent event;
    event.GetParameters().SetInt64Value(kDocChildListParamDocumentId.Get(), int64_t(itemId));
    event.GetParameters().SetValue(kDocChildListParamPoint.Get(), point);
    Send(kDocChildListItemMenu, event);
}

std::shared_ptr<ZTVOffscreen> ZTDocumentChildList::RequestThumbnail(const SListItem& item, int32_t width,
                                                                    int32_t height) {
    // The image is answered, not recorded as held; keeping it on the item is the task of
    // SetThumbnail, which also updates the holder set.
    return RequestListThumbnail(GetSelf(), kDocChildListRequestThumbnail, kDocChildListParamDocumentId,
                                kDocChildListParamThumbnailRequest, uint64_t(item.id), width, height, item.thumbnail);
}

} // namespace Zantor
