// The material list's answers to the pointer: hover feedback, selection by click, Control and Shift clicks,
// check boxes and the rubber band, the clickable lines and marks, opening by double click, and dragging the
// selected materials out with a translucent image that follows the pointer. Decisions reach the controller
// as notifications; the list never changes materials itself.
#include <algorithm>
#include <cstdlib>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/library/lists/ListDragImage.h"
#include "framework/library/lists/ListItemVectors.h"
#include "framework/library/lists/ListPointerSupport.h"
#include "framework/library/lists/ZTMaterialList.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/window/ZTDragDrop.h"
#include "framework/ui/window/ZTGhostWindow.h"

namespace Zantor {

namespace materiallistinput {

// Distance before scaling; HandleMouseMove passes it through ScaleX and ScaleY before comparing.
constexpr int32_t kDragThreshold = 15;
constexpr int32_t kDragEffects = 7;

} // namespace materiallistinput

using namespace materiallistinput;

void ZTMaterialList::SelectItem(int32_t index, int32_t clearOthers) {
    listitems::Select(*m_items, m_currentIndex, index, clearOthers != 0);
}

void ZTMaterialList::CollectSelectedIds(std::vector<int32_t>& ids) const { listitems::SelectedIds(*m_items, ids); }

// Leaves id untouched when it returns false, so callers must set a starting value or look at the
// result. It fails both without a current index and when no item is found at that index.
bool ZTMaterialList::GetCurrentItemId(int32_t& id) const {
    if (m_currentIndex < 0) return false;
    const Item item = FindItem(m_currentIndex);
    if (!item) return false;
    id = item->id;
    return true;
}

void ZTMaterialList::GetVisibleRanges(std::vector<std::pair<int32_t, int32_t>>& ranges, const SRect& rect) const {
    m_grid.GetVisibleRanges(ranges, rect);
}

void ZTMaterialList::CollectMissingIndexes(std::vector<int32_t>& indexes, int32_t lo, int32_t hi) const {
    listitems::MissingIndexes(*m_items, indexes, lo, hi);
}

void ZTMaterialList::RequestRange(const std::vector<int32_t>& indexes) { SendIndexes(kMaterialListRequestRange, indexes); }

// Runs in three stages: a rubber band takes the move for itself and returns; otherwise the hover
// state is updated; then a held press may turn into a drag. The drag stage reads the hover index
// just set, so the order matters.
uint32_t ZTMaterialList::HandleMouseMove(ZTEvent& event) {
    const ZTMouseEventParameter mouse(event);
    const SPoint p = mouse.GetPoint();
    const SPoint scroll = ScrollPosition();
    const SRect bounds = GetBounds();
    if (m_banding) {
        m_band = listitems::SpannedRect(m_bandOrigin, p);
        listitems::TrackBandSelection(*m_items, m_grid, scroll, bounds, m_band, m_previousBand,
                                      [&](int32_t i) { return MovedCell(i, scroll); });
        Invalidate();
        return 1;
    }
    // While the button is down the press point is tested instead of the pointer, so the hover
    // stays with the pressed item and a drag belongs to it however far the pointer has gone. When
    // the pointer leaves without a press, the initial "no part, -1" stays and clears the hover.
    std::pair<int32_t, int32_t> hit{kPartNone, -1};
    if (m_pressed)
        hit = HitTestPart(m_pressPoint);
    else if (event.GetKind() != MouseExitedEvent)
        hit = HitTestPart(p);
    const auto [part, index] = hit;
    if (index != m_hoverIndex || part != m_hoverPart) {
        const int32_t oldIndex = m_hoverIndex, oldPart = m_hoverPart;
        m_hoverIndex = index;
        m_hoverPart = part;
        if (oldIndex >= 0) InvalidateCell(oldIndex);
        if (index >= 0 && (part == kPartItem || part == kPartCheckBox || part == kPartCloudMark || part == kPartHoverMark))
            InvalidateCell(index);
        // Message and notice are repainted through their own rectangles. Checking the old and the
        // new part covers both entering and leaving.
        if (part == kPartMessage || oldPart == kPartMessage) InvalidateMoved(m_messageRect);
        if (part == kPartNotice || oldPart == kPartNotice) InvalidateMoved(m_noticeRect);
    }
    // An existing drag window blocks a second start, because moves can arrive while a drag is
    // still running.
    if (m_pressed && m_hoverIndex >= 0 && !m_dragWindow && (m_style & kStyleDraggable)) {
        // The press stays a click only while both distances are below the threshold. With a scaled
        // threshold of 15, a move of (14, 14) does nothing more, but (15, 0) starts the drag.
        if (std::abs(m_pressPoint.x - p.x) < ScaleX(kDragThreshold) &&
            std::abs(m_pressPoint.y - p.y) < ScaleY(kDragThreshold))
            return 1;
        const auto entries = listitems::AskDragEntries(
            *m_items, kMaterialListParamSelectedIds, kMaterialListParamDragEntries,
            [this](ZTEvent& begin) { ContentNotifyScrollViewWith(GetSelf(), kMaterialListBeginDrag.Get(), begin); });
        // Without entries the press is kept, so the next move beyond the threshold asks again.
        if (!entries->empty()) {
            CreateDragImage();
            StartDrag(*entries);
            // Follows StartDrag because OnDragFeedback needs the window and hot spot while the
            // drag runs.
            CloseGhost(m_dragWindow, m_dragHotSpot);
            // Forgetting the press makes a later OnRelease return early, so the click handling
            // there doesn't touch the selection after a drag.
            m_pressed = 0;
            m_pressPoint = SPoint{0, 0};
        }
    }
    return 1;
}

uint32_t ZTMaterialList::HandleLeftButton(ZTEvent& event) {
    return listitems::DispatchLeftButton(*this, event, &ZTMaterialList::OnPress, &ZTMaterialList::OnRelease,
                                         &ZTMaterialList::OnDoubleClick);
}

// Clears record when the click needs items that aren't loaded yet. They are requested, and OnPress
// then remembers no press, so neither a drag nor the release step follows from this click.
void ZTMaterialList::PressItem(int32_t d, int32_t modifiers, bool& record) {
    const Item item = FindItem(d);
    std::vector<int32_t> missing;
    const auto click = listitems::ClickSelect(*m_items, m_currentIndex, d, (m_style & kStyleMultiple) != 0,
                                              (modifiers & kControlBit) != 0, (modifiers & kShiftBit) != 0, missing);
    if (!missing.empty()) {
        RequestRange(missing);
        record = false;
    }
    if (item) SendItemId(kMaterialListCurrentChanged, item->id);
    // A Shift range counts as a change only when some item's flag changed.
    if (click.changed) SendPlain(kMaterialListSelectionChanged);
    Invalidate();
}

void ZTMaterialList::PressCheckBox(int32_t d) {
    const Item item = listitems::ToggleSelection(*m_items, m_currentIndex, d);
    if (item) SendItemId(kMaterialListCurrentChanged, item->id);
    SendPlain(kMaterialListSelectionChanged);
    Invalidate();
}

// Acts on the part under the pointer at once and, unless record was cleared, remembers the press
// for HandleMouseMove and OnRelease.
void ZTMaterialList::OnPress(const SPoint& p, int32_t modifiers) {
    const auto [part, d] = HitTestPart(p);
    bool record = true;
    switch (part) {
    case kPartItem:
        PressItem(d, modifiers, record);
        break;
    case kPartMessage:
        SendPlain(kMaterialListMessageClicked);
        break;
    case kPartNotice:
        SendPlain(kMaterialListNoticeClicked);
        break;
    case kPartCheckBox:
        PressCheckBox(d);
        break;
    case kPartCloudMark:
        if (const Item item = FindItem(d); item && item->cloudState == 2) {
            // A click that the mark has answered is finished, so it isn't recorded. In any other
            // state the mark sends nothing and the press is recorded as usual.
            SendItemId(kMaterialListCloudMarkClicked, item->id);
            record = false;
        }
        break;
    case kPartHoverMark:
        if (const Item item = FindItem(d); item && item->hoverMark) {
            SendItemId(kMaterialListHoverMarkClicked, item->id);
            record = false;
        }
        break;
    default:
        // A press outside all the parts above starts a rubber band, but only in the detail style.
        // The press is recorded too, so OnRelease goes on to its click checks after closing the
        // band.
        if (m_style & kStyleDetail) {
            m_bandOrigin = p;
            m_banding = 1;
            m_band = m_previousBand = listitems::SpannedRect(p, p);
            // Keeps moves and the release coming to this view when the pointer leaves it;
            // OnRelease gives the capture back.
            SetMouseCapture();
        }
        break;
    }
    if (record) {
        m_pressed = 1;
        m_pressPoint = p;
    }
}

void ZTMaterialList::OnRelease(const SPoint& r, int32_t modifiers) {
    if (m_banding) {
        m_banding = 0;
        ReleaseMouseCapture();
        Invalidate();
        SendItemId(kMaterialListCurrentChanged, listitems::FinishBand(*m_items, m_currentIndex));
        SendPlain(kMaterialListSelectionChanged);
    }
    if (!m_pressed) return;
    // Copied first because the member is reset before the hit test below needs the point.
    const SPoint press = m_pressPoint;
    m_pressed = 0;
    m_pressPoint = SPoint{0, 0};
    // Control and Shift clicks did all their work in OnPress; going on would change the selection
    // they built.
    if (modifiers & (kShiftBit | kControlBit)) return;
    const auto [pp, pi] = HitTestPart(press);
    const auto [rp, ri] = HitTestPart(r);
    (void)pp;
    // Press and release must hit the same item: pressing item 7 and letting go over item 8 does
    // nothing. A release on a check box is left out because PressCheckBox has already toggled the
    // item.
    if (rp == kPartCheckBox || pi < 0 || pi != ri) return;
    const Item item = FindItem(pi);
    if (!item) return;
    listitems::SelectReleasedAlone(*m_items, m_grid, ScrollPosition(), GetBounds(), m_currentIndex, pi,
                                   [this](int32_t index) { InvalidateCell(index); });
    SendItemId(kMaterialListCurrentChanged, item->id);
    SendPlain(kMaterialListSelectionChanged);
}

// The marks answer a double click with the same notification as a press, whatever the style or
// modifier keys. Opening needs the style flag, no Shift or Control, and a hit on the item itself.
void ZTMaterialList::OnDoubleClick(const SPoint& p, int32_t modifiers) {
    const auto [part, d] = HitTestPart(p);
    const Item item = d >= 0 ? FindItem(d) : nullptr;
    if (part == kPartCloudMark && item && item->cloudState == 2)
        SendItemId(kMaterialListCloudMarkClicked, item->id);
    else if (part == kPartHoverMark && item && item->hoverMark)
        SendItemId(kMaterialListHoverMarkClicked, item->id);
    else if ((m_style & kStyleOpenByDoubleClick) && (modifiers & (kShiftBit | kControlBit)) == 0 &&
             part == kPartItem && item)
        SendItemId(kMaterialListOpenItem, item->id);
}

// Every early return leaves m_dragWindow unset, and HandleMouseMove still starts the drag, just
// without an image following the pointer.
void ZTMaterialList::CreateDragImage() {
    if (!listitems::EnsureCurrentFromSelection(*m_items, m_currentIndex)) return;
    const Item current = FindItem(m_currentIndex);
    if (!current) return;
    const double s = GetScaleFactor();
    std::shared_ptr<ZTVOffscreen> image = current->thumbnail;
    if (!image && m_thumbnailSize >= 1) {
        // Size in scaled pixels: a thumbnail size of 96 at a scale factor of 1.5 requests an image
        // with sides of 144.
        const int32_t side = int32_t(m_thumbnailSize * s);
        image = RequestThumbnail(*current, side, side, nullptr);
    }
    if (!image) return;
    SListDragImage ghost = MakeListDragImage(image, listitems::CountSelected(*m_items), s);
    // The image is kept in a member as well as in the window; hot spot and window go to the
    // members that OnDragFeedback passes on during the drag.
    m_lastDragImage = ghost.image;
    m_dragHotSpot = ghost.hotSpot;
    m_dragWindow = ghost.window;
}

void ZTMaterialList::StartDrag(const std::vector<std::shared_ptr<ZTFreeFormData>>& entries) {
    // The drop-target events of the drag may reach this view while the loop runs, re-entrantly.
    DoDragDrop(entries, kDragEffects, [this](ZTEvent& e) { return OnDragFeedback(e); });
}

uint32_t ZTMaterialList::OnDragFeedback(ZTEvent& event) {
    return FollowDragFeedback(event, m_dragWindow, m_dragHotSpot);
}

} // namespace Zantor
