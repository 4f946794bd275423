#pragma once
// What the pointer does alike in the sparse lists (the material list and the document child list): the
// left button's dispatch, the selection a click on an item makes, the check box's toggle, the rubber band,
// the request for the drag's entries and the redraw of the selected cells in view. Each list keeps its own
// parts, notifications and drawing; these bodies work on its item vector. UI thread only.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/foundation/SRect.h"
#include "framework/library/lists/ListItemVectors.h"
#include "framework/library/lists/ZTListCellGrid.h"

namespace Zantor {
class ZTFreeFormData;
}

namespace Zantor::listitems {

// The rectangle two points span, both included.
inline SRect SpannedRect(const SPoint& a, const SPoint& b) {
    return SRect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
}

// Calls the list's press, release or double-click handler with the event's point and modifiers.
template <class List>
uint32_t DispatchLeftButton(List& list, ZTEvent& event, void (List::*press)(const SPoint&, int32_t),
                            void (List::*release)(const SPoint&, int32_t),
                            void (List::*doubleClick)(const SPoint&, int32_t)) {
    const ZTMouseEventParameter mouse(event);
    const uint32_t kind = event.GetKind();
    if (kind == LeftButtonDownEvent)
        (list.*press)(mouse.GetPoint(), mouse.GetModifiers());
    else if (kind == LeftButtonUpEvent)
        (list.*release)(mouse.GetPoint(), mouse.GetModifiers());
    else if (kind == LeftButtonDoubleClickEvent)
        (list.*doubleClick)(mouse.GetPoint(), mouse.GetModifiers());
    return 1;
}

struct SClickSelection {
    // The selection changed (for a Shift range: some item's flag changed).
    bool changed = false;
    // The click was a Shift range.
    bool range = false;
};

// The selection a click on item i makes: with several allowed, Control toggles it and Shift selects the
// range from the current item (missing receives the range's indexes without an item); otherwise an
// unselected item becomes the only selected one.
template <class Items>
SClickSelection ClickSelect(const Items& items, int32_t& currentIndex, int32_t i, bool multiple, bool control,
                            bool shift, std::vector<int32_t>& missing) {
    SClickSelection result;
    const auto item = FindByIndex(items, i);
    if (multiple && control) {
        if (item && item->selected) {
            item->selected = 0;
            currentIndex = NearestSelectedAround(items, i);
        } else {
            Select(items, currentIndex, i, currentIndex < 0);
        }
        result.changed = true;
    } else if (multiple && shift && currentIndex >= 0) {
        result.range = true;
        result.changed = SelectRange(items, currentIndex, i, missing);
    } else if (item && !item->selected) {
        Select(items, currentIndex, i, true);
        result.changed = true;
    }
    return result;
}

// The check box of item i flips its selection; the item becomes current when now selected, else the
// nearest selected one does. Answers the item (empty for none).
template <class Items>
typename Items::value_type ToggleSelection(const Items& items, int32_t& currentIndex, int32_t i) {
    const auto item = FindByIndex(items, i);
    bool nowSelected = false;
    if (item) {
        item->selected = item->selected ? 0 : 1;
        nowSelected = item->selected != 0;
    }
    currentIndex = nowSelected ? i : NearestSelectedAround(items, i);
    return item;
}

// One move of the rubber band over the rows in view: a cell (view space, from cellInView) meeting the band
// is selected, one that met the previous band and no longer does is not; the band becomes the previous one.
template <class Items, class CellInView>
void TrackBandSelection(const Items& items, const ZTListCellGrid& grid, const SPoint& scroll, const SRect& bounds,
                        const SRect& band, SRect& previousBand, CellInView cellInView) {
    SRect visible = bounds;
    visible.Offset(scroll.x, scroll.y);
    const auto [first, last] = grid.RowSpan(visible);
    for (int32_t i = first; i <= last; ++i) {
        const SRect r = cellInView(i);
        if (!RectsMeet(r, bounds)) continue;
        const auto item = FindByIndex(items, i);
        if (!item) continue;
        if (RectsMeet(r, band))
            item->selected = 1;
        else if (RectsMeet(r, previousBand))
            item->selected = 0;
    }
    previousBand = band;
}

// Asks for the drag's entries: an event with the selected ids (under selectedKey) and an empty entry vector
// (under entriesKey) goes out by send; answers the entries its handler filled in.
template <class Items, class Send>
std::shared_ptr<std::vector<std::shared_ptr<ZTFreeFormData>>>
AskDragEntries(const Items& items, const ZTIdentifier& selectedKey, const ZTIdentifier& entriesKey, Send send) {
    auto selected = std::make_shared<std::vector<int32_t>>();
    SelectedIds(items, *selected);
    auto entries = std::make_shared<std::vector<std::shared_ptr<ZTFreeFormData>>>();
    ZTEvent begin;
    begin.GetParameters().SetHeapIntVectorValue(selectedKey.Get(), selected);
    begin.GetParameters().SetValue(entriesKey.Get(), entries);
    send(begin);
    return entries;
}

// Calls invalidate with the index of each selected item in the (start, count) ranges, a range taken as
// [start, start + count].
template <class Items, class Invalidate>
void ForSelectedInRanges(const Items& items, const std::vector<std::pair<int32_t, int32_t>>& ranges,
                         Invalidate invalidate) {
    for (const auto& [start, n] : ranges)
        for (auto it = LowerBound(items, start); it != items.end() && (*it)->index <= start + n; ++it)
            if ((*it)->selected) invalidate((*it)->index);
}

// A plain click released on the item it pressed makes that item the only selected and current one; the
// cells in view that were selected and the old and new current cells are redrawn through invalidate.
template <class Items, class Invalidate>
void SelectReleasedAlone(const Items& items, const ZTListCellGrid& grid, const SPoint& scroll, const SRect& bounds,
                         int32_t& currentIndex, int32_t index, Invalidate invalidate) {
    SRect visible = bounds;
    visible.Offset(scroll.x, scroll.y);
    std::vector<std::pair<int32_t, int32_t>> ranges;
    grid.GetVisibleRanges(ranges, visible);
    ForSelectedInRanges(items, ranges, invalidate);
    const int32_t old = currentIndex;
    Select(items, currentIndex, index, true);
    if (old >= 0) invalidate(old);
    invalidate(index);
}

} // namespace Zantor::listitems
