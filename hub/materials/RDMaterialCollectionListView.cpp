/*
 * Keeps rows of collection data in a shared vector and turns pointer events into hover, selection
 * and notifications. AddItem and UpdateItem copy the given data into rows, and UpdateLayout then
 * caches the row height, row count and content width that hit testing and drawing rely on. Run
 * UpdateLayout after rows or names change, or those cached values describe the old list. Selection
 * is held twice, as a position in m_selectedRow and as a flag on each row, while listeners are
 * told the row's index and uuid.
 */
#include "hub/materials/RDMaterialCollectionListView.h"

#include <algorithm>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/ui/controls/ZTScrollView.h"

namespace Zantor::Rhodane {

ZTIdentifier NotifyCollectionSelected;
ZTIdentifier NotifyCollectionSelectionChanged;
ZTIdentifier ParamCollectionIndex;
ZTIdentifier ParamCollectionUuid;
ZTIdentifier ParamCollectionOpen;

namespace {

constexpr uint32_t kEmptyPicture = 0x50008;
constexpr uint32_t kMarkPicture = 0x50007;

// The font the rows are measured and drawn with: the interface font stands for the system's GUI font.
std::shared_ptr<ZTFont> RowFont() {
    // A failed font lookup becomes null here, so callers skip measuring or drawing the text
    // instead of passing an exception on.
    try {
        return GetFont(FontIdInterface);
    } catch (...) {
        return nullptr;
    }
}

std::shared_ptr<ZTPiece> FrameworkPicture(uint32_t id) {
    try {
        auto picture = std::make_shared<ZTPiece>();
        GetResourcePiece(*picture, id, GetFrameworkResource());
        // A picture without width counts as missing, so DrawItem needs to check only the pointer.
        return picture->GetWidth() > 0 ? picture : nullptr;
    } catch (...) {
        return nullptr;
    }
}

// Edges that merely touch do not overlap: a rectangle ending at 10 and one starting at 10 give
// false.
bool Overlaps(const SRect& a, const SRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Turns content coordinates into view coordinates by subtracting the scroll position: a row top at
// 119 with the view scrolled by 100 is drawn at 19.
SRect Offset(const SRect& r, const SPoint& by) { return SRect{r.left - by.x, r.top - by.y, r.right - by.x, r.bottom - by.y}; }

} // namespace

void RDMaterialCollectionListView::SListItem::Assign(const SMaterialCollectionListItemData& data) {
    name.reset();
    // The width stays 0 for a row without a name or when no font is found, so such a row never
    // widens the content.
    nameWidth = 0;
    if (data.name.GetLength() > 0) {
        name = std::make_shared<ZTString>(data.name);
        if (const auto font = RowFont()) {
            int32_t height = 0;
            font->MeasureText(*name, 0, nameWidth, height);
        }
    }
    uuid = data.uuid.GetLength() > 0 ? std::make_shared<ZTString>(data.uuid) : nullptr;
    index = data.index;
    // Passive and selected are not part of the incoming data and are reset on every call; a caller
    // that refreshes an existing row has to carry the selected flag over itself.
    passive = 0;
    origin = data.origin;
    selected = 0;
    empty = data.empty;
    editing = data.editing;
    readOnly = data.readOnly;
    emptyItem = data.emptyItem;
    dataFile = data.dataFile;
    itemState = data.itemState;
}

std::shared_ptr<ZTView> RDMaterialCollectionListView::Create() {
    auto list = std::make_shared<RDMaterialCollectionListView>();
    ZTView::CompleteCreation(list);
    auto scroll = ZTScrollView::Create();
    ZTScrollView::SetContentView(scroll, list);
    // Drops that carry application data are taken on the scroll view.
    scroll->SetDropAcceptance(1);
    return scroll;
}

void RDMaterialCollectionListView::OnCreated() {
    ZTView::OnCreated();
    m_emptyPicture = FrameworkPicture(kEmptyPicture);
    m_markPicture = FrameworkPicture(kMarkPicture);
}

void RDMaterialCollectionListView::SetFrame(const SRect& frame) {
    ZTView::SetFrame(frame);
    // The content is at least as wide as the view, so each new frame needs a new layout.
    UpdateLayout();
}

void RDMaterialCollectionListView::UpdateLayout() {
    m_rowHeight = ScaleY(40);
    m_textInset = ScaleX(10);
    m_rowCount = GetItemCount();
    const SRect b = GetBounds();
    int32_t width = std::max(0, b.right - b.left);
    // The longest measured name can make the content wider than the view: with an inset of 10, a
    // name 300 wide in a view of 200 gives a content width of 310.
    for (const auto& row : *m_rows)
        if (row) width = std::max(width, ScaleX(10) + row->nameWidth);
    m_contentWidth = width;
    ContentSetContentSize(GetSelf(), m_contentWidth, m_rowHeight * m_rowCount);
}

SPoint RDMaterialCollectionListView::ScrollPosition() const {
    SPoint p{0, 0};
    if (!ContentGetScrollPosition(GetSelf(), p)) p = SPoint{0, 0};
    return p;
}

SRect RDMaterialCollectionListView::RowRect(int32_t row) const {
    // The top is one pixel higher than the row's own start, so neighbouring rows share a border
    // line. With a height of 40, row 1 spans 39 to 80 and row 2 spans 79 to 120.
    return SRect{0, row * m_rowHeight - 1, m_contentWidth, (row + 1) * m_rowHeight};
}

std::shared_ptr<RDMaterialCollectionListView::SListItem> RDMaterialCollectionListView::GetItemAt(int32_t position) const {
    // Callers pass m_selectedRow or a row of -1 unchecked and rely on getting null back. This also
    // covers positions from a cached row count that is larger than the list.
    if (position < 0 || position >= GetItemCount()) return nullptr;
    return (*m_rows)[size_t(position)];
}

std::shared_ptr<RDMaterialCollectionListView::SListItem> RDMaterialCollectionListView::FindItemById(int32_t index) const {
    for (const auto& row : *m_rows)
        if (row && row->index == index) return row;
    return nullptr;
}

bool RDMaterialCollectionListView::HitTestRow(const SPoint& point, int32_t& row) const {
    const SPoint s = ScrollPosition();
    const int32_t cx = point.x + s.x, cy = point.y + s.y;
    row = -1;
    // Negative values must be rejected before the division, which rounds toward zero: -5 / 40
    // would give row 0. The height is 0 until the first layout, so that case is stopped here as
    // well.
    if (cx < 0 || cy < 0 || m_rowHeight <= 0) return false;
    // With a height of 40, a content y of 85 gives row 2. The shared border pixel at 79 belongs to
    // row 1 here, although row 2's rectangle starts there.
    const int32_t r = cy / m_rowHeight;
    if (r >= m_rowCount || cx > m_contentWidth) return false;
    row = r;
    return true;
}

bool RDMaterialCollectionListView::GetSelection(int32_t& index) const {
    const auto item = GetItemAt(m_selectedRow);
    index = item ? item->index : -1;
    return item != nullptr;
}

void RDMaterialCollectionListView::SetSelection(int32_t row, bool exclusive) {
    const auto item = GetItemAt(row);
    // A passive row cannot be selected, and trying to leaves the present selection untouched.
    if (item && item->passive) return;
    // The position is stored even when no row exists there, so -1 together with exclusive clears
    // the selection.
    m_selectedRow = row;
    if (exclusive)
        for (const auto& r : *m_rows)
            if (r) r->selected = 0;
    if (row >= 0 && item) item->selected = 1;
}

// A negative open value leaves ParamCollectionOpen out of the event, which is how removals report.
// A null uuid is sent as an empty string.
void RDMaterialCollectionListView::SendSelected(int32_t index, const std::shared_ptr<ZTString>& uuid, int32_t open) {
    ZTEvent event;
    event.GetParameters().SetInt64Value(ParamCollectionIndex, int64_t(index));
    event.GetParameters().SetStringValue(ParamCollectionUuid, uuid ? *uuid : ZTString());
    if (open >= 0) event.GetParameters().SetInt64Value(ParamCollectionOpen, int64_t(open));
    ContentNotifyScrollViewWith(GetSelf(), NotifyCollectionSelected, event);
}

// The whole list is walked, so the last of several equal uuids wins. If none matches,
// m_selectedRow keeps its value, though clear still drops the flags.
void RDMaterialCollectionListView::SelectByUuid(const ZTString& uuid, bool clear, bool notify) {
    std::shared_ptr<SListItem> found;
    for (int32_t r = 0; r < GetItemCount(); ++r) {
        const auto& row = (*m_rows)[size_t(r)];
        if (!row || !row->uuid || !ZTString::IsEqual(*row->uuid, uuid)) continue;
        // A passive match ends the call before any flag is cleared or anything is sent.
        if (row->passive) return;
        m_selectedRow = r;
        found = row;
    }
    if (clear)
        for (const auto& row : *m_rows)
            if (row) row->selected = 0;
    // The row's flag is set only when notifying. Without notify just the position moves, which is
    // enough for Draw to highlight the row.
    if (m_selectedRow >= 0 && found && notify) {
        found->selected = 1;
        SendSelected(found->index, found->uuid, 0);
    }
}

int32_t RDMaterialCollectionListView::UpdateHover(const SPoint& point, uint32_t kind, int32_t& index) {
    index = -1;
    int32_t row = -1;
    bool hit = false;
    // While the button is held, the press point stands in for the pointer, so dragging or leaving
    // the view does not move the hover to another row.
    if (m_pressed)
        hit = HitTestRow(m_pressPoint, row);
    else if (kind != MouseExitedEvent)
        hit = HitTestRow(point, row);
    // m_onRow is compared too because a passive row counts as hit but is never stored as the
    // hovered row.
    if (row != m_hoverRow || int32_t(hit) != m_onRow) {
        const int32_t old = m_hoverRow;
        m_hoverRow = -1;
        m_onRow = hit ? 1 : 0;
        const auto item = GetItemAt(row);
        if (item && !item->passive) m_hoverRow = row;
        const SPoint s = ScrollPosition();
        // Only the old and the new hovered row are redrawn. Row rectangles are in content
        // coordinates and have to be shifted by the scroll position first.
        if (old >= 0) InvalidateRect(Offset(RowRect(old), s));
        if (m_onRow && m_hoverRow >= 0) {
            InvalidateRect(Offset(RowRect(m_hoverRow), s));
            index = item->index;
            return item->readOnly;
        }
        return 1;
    }
    if (hit)
        if (const auto item = GetItemAt(row)) {
            index = item->index;
            return item->readOnly;
        }
    return 1;
}

uint32_t RDMaterialCollectionListView::HandleMouseMove(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind != MouseMovedEvent && kind != MouseEnteredEvent && kind != MouseExitedEvent) return 0;
    int32_t index = -1;
    UpdateHover(ZTMouseEventParameter(event).GetPoint(), kind, index);
    return 1;
}

uint32_t RDMaterialCollectionListView::HandleLeftButton(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == LeftButtonDownEvent) {
        const SPoint p = ZTMouseEventParameter(event).GetPoint();
        int32_t row = -1;
        if (HitTestRow(p, row)) {
            const auto item = GetItemAt(row);
            if (item && !item->passive) {
                // Pressing a row that is already selected still sends NotifyCollectionSelected,
                // but NotifyCollectionSelectionChanged follows only when the flag was clear. The
                // selection is set first, so GetSelection already gives the new row when either
                // one goes out.
                const bool changed = !item->selected;
                if (changed) SetSelection(row, true);
                SendSelected(item->index, item->uuid, 1);
                if (changed) ContentNotifyScrollView(GetSelf(), NotifyCollectionSelectionChanged);
                Invalidate();
            }
        }
        // The press is recorded even when it hits no row; UpdateHover then finds nothing hovered
        // until the button is released.
        m_pressed = 1;
        m_pressPoint = p;
        return 1;
    }
    if (kind == LeftButtonUpEvent) {
        if (m_pressed) {
            m_pressed = 0;
            m_pressPoint = SPoint{0, 0};
        }
        return 1;
    }
    return 0;
}

void RDMaterialCollectionListView::AddItem(const SMaterialCollectionListItemData& data) {
    auto item = std::make_shared<SListItem>();
    item->Assign(data);
    // After the rows of the same origin, before the first row of another that follows them.
    bool metOrigin = false;
    // Rows with origins 1, 1, 2 take a new origin 1 at position 2, and a new origin 0 goes to the
    // end. A null row counts as another origin.
    for (auto it = m_rows->begin(); it != m_rows->end(); ++it) {
        const bool same = *it && (*it)->origin == item->origin;
        if (same) metOrigin = true;
        else if (metOrigin) {
            m_rows->insert(it, item);
            // Inserting invalidates the iterator, so the loop must not go on.
            return;
        }
    }
    m_rows->push_back(item);
}

void RDMaterialCollectionListView::UpdateItem(const SMaterialCollectionListItemData& data) {
    if (const auto item = FindItemById(data.index)) {
        // Assign clears the selected flag, so it is saved and put back around the call.
        const int32_t selected = item->selected;
        item->Assign(data);
        item->selected = selected;
    }
}

void RDMaterialCollectionListView::RemoveItems(const std::vector<int32_t>& indexes) {
    const int32_t before = GetItemCount();
    if (indexes.empty() || m_rows->empty()) return;
    int32_t kept = -1;
    // The selection is followed by index rather than position, because each erase shifts the rows
    // behind it.
    if (const auto selected = GetItemAt(m_selectedRow)) kept = selected->index;
    for (const int32_t v : indexes) {
        for (size_t r = 0; r < m_rows->size(); ++r) {
            const auto& row = (*m_rows)[r];
            if (!row || row->passive || row->index != v) continue;
            m_rows->erase(m_rows->begin() + std::ptrdiff_t(r));
            // If the selected row goes, the nearest non-passive row above takes over: with indexes
            // 10, 11, 12 and 11 selected, removing 11 selects 10. The loop tests p before lowering
            // it, so the unsigned counter visits r - 1 down to 0 and then ends.
            if (v == kept)
                for (size_t p = r; p-- > 0;)
                    if ((*m_rows)[p] && !(*m_rows)[p]->passive) {
                        kept = (*m_rows)[p]->index;
                        break;
                    }
            // Each value in the request removes at most one row, and the position r is no longer
            // valid for this scan after the erase.
            break;
        }
    }
    if (kept != -1) {
        for (int32_t r = 0; r < GetItemCount(); ++r)
            if ((*m_rows)[size_t(r)] && (*m_rows)[size_t(r)]->index == kept) {
                m_selectedRow = r;
                SendSelected(kept, (*m_rows)[size_t(r)]->uuid, -1);
                return;
            }
        // Reached when the selected row had no usable row above it. The position is kept and
        // limited to the list: removing 10 from 10, 11, 12 leaves position 0, which now reports
        // 11.
        if (m_selectedRow >= GetItemCount()) m_selectedRow = GetItemCount() - 1;
        if (const auto item = GetItemAt(m_selectedRow)) SendSelected(item->index, item->uuid, -1);
    }
    // Emptying the list is reported with index -1 and no uuid, whether or not a row was selected.
    if (before > 0 && m_rows->empty()) SendSelected(-1, nullptr, 1);
}

void RDMaterialCollectionListView::SortItems() {
    std::sort(m_rows->begin(), m_rows->end(), [](const std::shared_ptr<SListItem>& a, const std::shared_ptr<SListItem>& b) {
        // Null rows sort to the front, and two nulls compare as equal, which std::sort needs for a
        // valid ordering. Rows with equal indexes may end up in either order.
        if (!a || !b) return !a && b;
        return a->index < b->index;
    });
}

// Sends no notification, and the cached row count and content size stay until the next
// UpdateLayout.
void RDMaterialCollectionListView::Clear() {
    m_rows->clear();
    m_selectedRow = -1;
    m_hoverRow = -1;
}

uint32_t RDMaterialCollectionListView::Draw(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    if (!context) return 1;
    const SPoint s = ScrollPosition();
    const SRect update = draw.GetUpdateRect();
    // Only the rows near the update are looked at (a row's rectangle starts a pixel above it).
    int32_t first = 0, end = 0;
    if (m_rowHeight > 0) {
        // With a height of 40, a scroll of 100 and an update from 0 to 60, this gives first = 1
        // and end = 6, or fewer if the list is shorter. Using first as the lower limit for end
        // keeps the clamp's limits in order.
        first = std::clamp((update.top + s.y) / m_rowHeight - 1, 0, m_rowCount);
        end = std::clamp((update.bottom + s.y) / m_rowHeight + 2, first, m_rowCount);
    }
    for (int32_t r = first; r < end; ++r) {
        const SRect rect = Offset(RowRect(r), s);
        const auto item = GetItemAt(r);
        if (!Overlaps(rect, update) || !item) continue;
        // Selection wins over hover, so a selected row looks the same with the pointer on it.
        if (r == m_selectedRow || item->selected)
            context->FillRect(rect.left, rect.top, rect.right, rect.bottom, draw.GetColor(15), ZTChannel(uint8_t(0x60)));
        else if (r == m_hoverRow)
            context->FillRect(rect.left, rect.top, rect.right, rect.bottom, draw.GetColor(15), ZTChannel(uint8_t(0x46)));
        DrawItem(*context, draw, *item, rect);
    }
    return 1;
}

void RDMaterialCollectionListView::DrawItem(ZTGraphicContext& context, const ZTDrawEventParameter& draw,
                                            const SListItem& item, const SRect& r) {
    const SRect b = GetBounds();
    // The frame takes its sides from the view bounds, not the row rectangle, so it spans the view
    // even when wide content is scrolled sideways.
    context.FrameRect(b.left - 1, r.top, b.right - 1, r.bottom, 1, ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)),
                      ZTChannel(uint8_t(255)));
    int32_t textRight = b.right - ScaleX(10);
    const int32_t pictureRight = b.right - ScaleX(6);
    const ZTPiece* picture = nullptr;
    // The empty picture has priority over the mark. If a picture could not be loaded, its branch
    // is passed over and the text keeps the full width.
    if (item.empty && m_emptyPicture)
        picture = m_emptyPicture.get();
    else if ((item.editing || item.emptyItem || item.dataFile || item.itemState) && m_markPicture)
        picture = m_markPicture.get();
    if (picture) {
        const int32_t w = picture->GetWidth(), h = picture->GetHeight();
        // Centred in the row and held at the view's right edge: a rectangle 41 high and a picture
        // 16 high leave 12 pixels above it.
        picture->Draw(context, pictureRight - w, r.top + (r.bottom - r.top - h) / 2, 0, 0, w, h, 1,
                      ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)), ZTChannel(uint8_t(0)),
                      ZTChannel(uint8_t(255)));
        // With the right bound at 200, unscaled insets and a picture 16 wide, the text ends at 178
        // instead of 190.
        textRight = pictureRight - w;
    }
    if (item.name)
        if (const auto font = RowFont())
            // Limited to its rectangle: a long name never runs under the picture.
            context.DrawTextInRect(r.left + m_textInset, r.top, textRight, r.bottom, *item.name, *font, 9, 1,
                                   draw.GetColor(6), ZTChannel(uint8_t(255)));
}

int32_t WithCollectionListView(const std::shared_ptr<ZTView>& scrollView,
                               const std::function<void(RDMaterialCollectionListView&)>& operation) {
    // A content view of another type makes the cast null, and the operation is not run. The local
    // pointer keeps the list alive during the operation, so the reference passed in should not be
    // stored beyond it.
    auto list = std::dynamic_pointer_cast<RDMaterialCollectionListView>(ZTScrollView::GetContentView(scrollView));
    if (!list) return 0;
    operation(*list);
    return 1;
}

} // namespace Zantor::Rhodane
