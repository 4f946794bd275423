// The document child list's answers to the pointer: hover feedback and cursor, selection by click, Control
// and Shift clicks, check boxes and the rubber band, the clickable badges and marks, the item menu, opening
// by double click, the kind-specific clicks of a picker list, and dragging the selected documents out with
// a ghost image. Decisions reach the controller as notifications; the list never changes documents.
#include <algorithm>
#include <cstdlib>

#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/library/lists/ListDragImage.h"
#include "framework/library/lists/ListItemVectors.h"
#include "framework/library/lists/ListPointerSupport.h"
#include "framework/library/lists/ZTDocumentChildList.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/window/ZTDragDrop.h"
#include "framework/ui/window/ZTGhostWindow.h"

namespace Zantor {

namespace documentchildlistinput {

// In unscaled units; StartDrag scales it separately for each axis.
constexpr int32_t kDragThreshold = 15;
constexpr int32_t kDragEffects = 7;

std::shared_ptr<ZTCursor> SharedCursor(const ZTIdentifier& key) {
    try {
        return GetFrameworkCursor(key.Get());
    } catch (const ZTException&) {
        // No cursor table (a list outside the application): the cursor stays as it is.
        return nullptr;
    }
}

bool IsDetailBadge(int32_t part) { return part >= 11 && part <= 14; }

} // namespace documentchildlistinput

using namespace documentchildlistinput;

void ZTDocumentChildList::CollectMissingIndexes(std::vector<int32_t>& indexes, int32_t from, int32_t to) const {
    listitems::MissingIndexes(*m_items, indexes, from, to);
}

// Takes a rectangle in content coordinates and invalidates it where it now appears in the view. An
// empty rectangle does nothing, so callers may pass the message rectangle without checking that
// there is a message.
void ZTDocumentChildList::InvalidateMoved(const SRect& rect) {
    const SPoint scroll = ScrollPosition();
    SRect r = rect;
    r.Offset(-scroll.x, -scroll.y);
    if (r.IsNotEmpty()) InvalidateRect(r);
}

void ZTDocumentChildList::InvalidateCell(int32_t index) { InvalidateMoved(m_grid.GetCellRect(index)); }

// Updates the hover state, and passes the move to the band or the drag if one is in progress.
// While a band is open it takes every move, and hover stays as it was.
uint32_t ZTDocumentChildList::HandleMouseMove(ZTEvent& event) {
    const ZTMouseEventParameter mouse(event);
    const SPoint p = mouse.GetPoint();
    if (m_bandActive) {
        TrackBand(p);
        return 1;
    }
    // With a press pending the hit test uses the press point, so the hover highlight stays on the
    // pressed item while the pointer travels towards the drag threshold. A leaving pointer keeps
    // -1 and kPartNone, which clears the hover.
    int32_t index = -1, part = kPartNone;
    if (m_pressPending)
        part = HitTestPart(m_pressPoint, index);
    else if (event.GetKind() != MouseExitedEvent)
        part = HitTestPart(p, index);
    // Cells are invalidated only when the item or the part changed. The old cell is repainted as
    // well as the new one, or its highlight would remain on screen.
    if (index != m_hoverIndex || part != m_hoverPart) {
        const int32_t oldIndex = m_hoverIndex, oldPart = m_hoverPart;
        m_hoverIndex = index;
        m_hoverPart = part;
        if (oldIndex >= 0) InvalidateCell(oldIndex);
        // The range test relies on the part codes from kPartMenuButton to kPartDetailBadgeD being
        // consecutive.
        const bool active = part == kPartItem || part == kPartCheckBox || (part >= kPartMenuButton && part <= kPartDetailBadgeD);
        if (index >= 0 && active) {
            InvalidateCell(index);
            SetCursor(SharedCursor(m_listKind != 0 || IsDetailBadge(part) ? CursorKey9 : CursorKey1));
        }
        if (m_listKind != 0 && index == -1) SetCursor(SharedCursor(CursorKey1));
        // The message changes colour under the pointer, so it is repainted both on entering and on
        // leaving.
        if (part == kPartMessage || oldPart == kPartMessage) InvalidateMoved(m_messageRect);
    }
    if (m_pressPending) StartDrag(p);
    return 1;
}

// The band is in view coordinates and the grid in content coordinates, so the callback moves each
// item's rectangle by the scroll position before the two are compared. The whole view is
// invalidated, as both the band's shape and the highlights of items may have changed.
void ZTDocumentChildList::TrackBand(const SPoint& p) {
    m_bandCurrent = listitems::SpannedRect(m_bandStart, p);
    const SPoint scroll = ScrollPosition();
    listitems::TrackBandSelection(*m_items, m_grid, scroll, GetBounds(), m_bandCurrent, m_bandPrevious, [&](int32_t i) {
        SRect r = GetItemRect(i);
        r.Offset(-scroll.x, -scroll.y);
        return r;
    });
    Invalidate();
}

// Called at each move with a press pending. It does nothing if the press was on no item, if a
// ghost window already exists, which keeps a second drag from starting inside the first, or if the
// list is not draggable.
void ZTDocumentChildList::StartDrag(const SPoint& p) {
    int32_t pressed = -1;
    HitTestPart(m_pressPoint, pressed);
    if (pressed < 0 || m_ghostWindow || !(m_style & kStyleDraggable)) return;
    // Movement along one axis is enough. At scale 1 a move of 14 by 14 starts nothing, while 15 by
    // 0 starts the drag.
    if (std::abs(m_pressPoint.x - p.x) < ScaleX(kDragThreshold) && std::abs(m_pressPoint.y - p.y) < ScaleY(kDragThreshold))
        return;
    const auto entries =
        listitems::AskDragEntries(*m_items, kDocChildListParamSelectedIds, kDocChildListParamDragEntries,
                                  [this](ZTEvent& begin) { Send(kDocChildListBeginDrag, begin); });
    // Without entries the press stays pending: the next move past the threshold asks again.
    if (entries->empty()) return;
    // The ghost must exist before the drag loop starts, because OnDragFeedback works on it from
    // inside the loop. Once the loop returns, the ghost is closed and the press forgotten, so a
    // later release is not taken for a click on the dragged item.
    CreateDragImage();
    // The drop-target events of the drag may reach this view while the loop runs, re-entrantly.
    DoDragDrop(*entries, kDragEffects, [this](ZTEvent& e) { return OnDragFeedback(e); });
    CloseGhost(m_ghostWindow, m_ghostHotSpot);
    m_pressPending = 0;
    m_pressPoint = SPoint{0, 0};
}

uint32_t ZTDocumentChildList::HandleLeftButton(ZTEvent& event) {
    return listitems::DispatchLeftButton(*this, event, &ZTDocumentChildList::OnPress, &ZTDocumentChildList::OnRelease,
                                         &ZTDocumentChildList::OnDoubleClick);
}

// A second quick press arrives as a double click and asks for the menu like the first. The
// selection is left as it is; the menu request carries the id of the item under the pointer.
// Picker lists return 0 and have no menu.
uint32_t ZTDocumentChildList::HandleRightButton(ZTEvent& event) {
    if (m_listKind != 0) return 0;
    const uint32_t kind = event.GetKind();
    if (kind != RightButtonDownEvent && kind != RightButtonDoubleClickEvent) return 1;
    const SPoint p = ZTMouseEventParameter(event).GetPoint();
    int32_t i = -1;
    HitTestPart(p, i);
    if (const Item item = i >= 0 ? FindItem(i) : nullptr) SendMenu(item->id, p);
    return 1;
}

// Handles a press on an item or a tile badge. The result tells OnPress whether to record the press
// as pending: false means that the click is already complete, or that the press was recorded here.
bool ZTDocumentChildList::PressItem(int32_t part, int32_t i, const SPoint& p, int32_t modifiers) {
    const Item item = FindItem(i);
    // In a picker list the press itself is the choice: one notification for the list's kind, with
    // no selection and no drag afterwards.
    if (item && m_listKind >= 1 && m_listKind <= 3) {
        static ZTIdentifier* const kinds[3] = {&kDocChildListKind1Click, &kDocChildListKind2Click,
                                               &kDocChildListKind3Click};
        SendItemId(*kinds[m_listKind - 1], item->id);
        return false;
    }
    if (item && part >= kPartTileBadgeA && part <= kPartTileBadgeD) {
        const int32_t badge = part == kPartTileBadgeA ? kBadgeA
                              : part == kPartTileBadgeB ? kBadgeB
                              : part == kPartTileBadgeC ? kBadgeC
                                                        : kBadgeD;
        // A tile badge is only shown sunken here; its notification waits for OnRelease, which
        // finds it through m_badgePressed and m_badgeItemIndex. A press on a badge that is not
        // shown goes on as an ordinary click on the item.
        if (item->badges[badge].shown) {
            item->badges[badge].pressed = 1;
            Invalidate();
            m_badgeItemIndex[badge] = i;
            m_badgePressed[badge] = 1;
            m_pressPending = 1;
            m_pressPoint = p;
            return false;
        }
    }
    std::vector<int32_t> missing;
    // ClickSelect reports in missing the indexes that have to be requested. In that case the press
    // is not recorded, so neither a drag nor the narrowing in OnRelease can follow from it.
    const auto click = listitems::ClickSelect(*m_items, m_currentIndex, i, (m_style & kStyleMultiple) != 0,
                                              (modifiers & kControlBit) != 0, (modifiers & kShiftBit) != 0, missing);
    const bool ranged = !missing.empty();
    if (ranged) SendIndexes(kDocChildListRequestRange, missing);
    if (item) SendItemId(kDocChildListCurrentChanged, item->id);
    // A Shift range counts as a change here even when every flag stayed.
    if (click.changed || click.range) SendPlain(kDocChildListSelectionChanged);
    Invalidate();
    return !ranged;
}

// Records the press itself, as OnPress returns straight after it. OnRelease ignores a release over
// a check box, so the toggled state is not replaced by a single selection.
void ZTDocumentChildList::PressCheckBox(int32_t i, const SPoint& p) {
    const Item item = listitems::ToggleSelection(*m_items, m_currentIndex, i);
    if (item) SendItemId(kDocChildListCurrentChanged, item->id);
    SendPlain(kDocChildListSelectionChanged);
    Invalidate();
    m_pressPending = 1;
    m_pressPoint = p;
}

// Returns true when the part took the click. OnPress inverts this: a refused click, such as one on
// a status of kind 0, becomes a pending press and can still end as a selection. Detail badges
// notify here at once, unlike the tile badges, which wait for the release.
bool ZTDocumentChildList::ClickSmallPart(int32_t part, int32_t i, const SPoint& p) {
    const Item item = i >= 0 ? FindItem(i) : nullptr;
    if (!item) return false;
    switch (part) {
    case kPartMenuButton:
        SendMenu(item->id, p);
        return true;
    case kPartStatus:
        if (item->statusKind == 0) return false;
        SendItemId(kDocChildListStatusClicked, item->id);
        return true;
    case kPartCorner:
        SendItemId(kDocChildListCornerClicked, item->id);
        return true;
    case kPartDetailBadgeB:
        SendItemId(kDocChildListBadgeB, item->id);
        return true;
    case kPartDetailBadgeA:
        SendItemId(kDocChildListBadgeA, item->id);
        return true;
    case kPartDetailBadgeC:
        SendItemId(kDocChildListBadgeC, item->id);
        return true;
    case kPartDetailBadgeD:
        SendItemId(kDocChildListBadgeD, item->id);
        return true;
    default:
        return false;
    }
}

// Sends the press to the handler of its part and then decides whether it stays pending. A pending
// press is what lets HandleMouseMove start a drag and OnRelease finish a click.
void ZTDocumentChildList::OnPress(const SPoint& p, int32_t modifiers) {
    int32_t i = -1;
    const int32_t part = HitTestPart(p, i);
    bool record = true;
    if (part == kPartItem || (part >= kPartTileBadgeA && part <= kPartTileBadgeD)) {
        record = PressItem(part, i, p, modifiers);
    } else if (part == kPartMessage) {
        SendPlain(kDocChildListMessageClicked);
    } else if (part == kPartCheckBox) {
        PressCheckBox(i, p);
        return;
    } else if (part == kPartNone) {
        // The band starts as the rectangle spanned by a single point. The capture keeps moves and
        // the release coming when the pointer leaves the view, so the band can always be ended
        // from OnRelease.
        m_bandStart = p;
        m_bandPrevious = m_bandCurrent = listitems::SpannedRect(p, p);
        m_bandActive = 1;
        SetMouseCapture();
    } else {
        record = !ClickSmallPart(part, i, p);
    }
    if (record) {
        m_pressPending = 1;
        m_pressPoint = p;
    }
}

// Ends whatever the press began, in this order: a band, a tile badge, a plain click. Ending a band
// does not return, because OnPress recorded a pending press for it too and that must be cleared.
void ZTDocumentChildList::OnRelease(const SPoint& r, int32_t modifiers) {
    if (m_bandActive) {
        m_bandActive = 0;
        ReleaseMouseCapture();
        Invalidate();
        SendItemId(kDocChildListCurrentChanged, listitems::FinishBand(*m_items, m_currentIndex));
        SendPlain(kDocChildListSelectionChanged);
    }
    if (!m_pressPending) return;
    // The press point is copied and the pending state cleared before the notifications below, so
    // code that they run does not find a press still open.
    const SPoint press = m_pressPoint;
    m_pressPending = 0;
    m_pressPoint = SPoint{0, 0};
    static ZTIdentifier* const badgeIds[4] = {&kDocChildListBadgeA, &kDocChildListBadgeB, &kDocChildListBadgeC,
                                              &kDocChildListBadgeD};
    // The arrays and badgeIds share the order A to D. If the item has left the list since the
    // press, the badge state is reset and no notification is sent.
    for (int32_t b = 0; b < 4; ++b) {
        if (!m_badgePressed[b]) continue;
        // Where the button is released does not matter.
        m_badgePressed[b] = 0;
        const Item item = FindItem(m_badgeItemIndex[b]);
        m_badgeItemIndex[b] = -1;
        if (!item) return;
        item->badges[b].pressed = 0;
        SendItemId(*badgeIds[b], item->id);
        return;
    }
    // Control and Shift clicks did their work at the press; narrowing the selection here would
    // undo it.
    if (modifiers & (kShiftBit | kControlBit)) return;
    int32_t pi = -1, ri = -1;
    HitTestPart(press, pi);
    const int32_t rp = HitTestPart(r, ri);
    // A click counts only if press and release hit the same item. Narrowing to that item waits for
    // the release so that several selected documents can be dragged: a drag clears the pending
    // press, and this point is not reached.
    if (rp == kPartCheckBox || pi < 0 || pi != ri) return;
    const Item item = FindItem(pi);
    if (!item) return;
    listitems::SelectReleasedAlone(*m_items, m_grid, ScrollPosition(), GetBounds(), m_currentIndex, pi,
                                   [this](int32_t index) { InvalidateCell(index); });
    SendItemId(kDocChildListCurrentChanged, item->id);
    SendPlain(kDocChildListSelectionChanged);
}

// The second press of a quick pair comes here and not to OnPress, so small parts are clicked from
// here as well. Opening needs the style flag, no modifier keys and a hit on the item itself.
void ZTDocumentChildList::OnDoubleClick(const SPoint& p, int32_t modifiers) {
    int32_t i = -1;
    const int32_t part = HitTestPart(p, i);
    if (part >= kPartMenuButton && part <= kPartDetailBadgeD) {
        ClickSmallPart(part, i, p);
        return;
    }
    const Item item = i >= 0 ? FindItem(i) : nullptr;
    if ((m_style & kStyleOpenByDoubleClick) && modifiers == 0 && part == kPartItem && item)
        SendItemId(kDocChildListOpenItem, item->id);
}

// Uses the current item's thumbnail, or requests one at the list's size. When there is no current
// item or no picture it returns without a ghost, and StartDrag carries on with the drag all the
// same.
void ZTDocumentChildList::CreateDragImage() {
    if (!listitems::EnsureCurrentFromSelection(*m_items, m_currentIndex)) return;
    const Item current = FindItem(m_currentIndex);
    if (!current) return;
    std::shared_ptr<ZTVOffscreen> image = current->thumbnail;
    if (!image && m_thumbnailSize >= 1) image = RequestThumbnail(*current, m_thumbnailSize, m_thumbnailSize);
    if (!image) return;
    // The thumbnail is already in device pixels: the ghost is drawn without scaling.
    SListDragImage ghost = MakeListDragImage(image, listitems::CountSelected(*m_items), 1.0);
    m_lastGhostImage = ghost.image;
    m_ghostHotSpot = ghost.hotSpot;
    m_ghostWindow = ghost.window;
}

uint32_t ZTDocumentChildList::OnDragFeedback(ZTEvent& event) {
    return FollowDragFeedback(event, m_ghostWindow, m_ghostHotSpot);
}

} // namespace Zantor
