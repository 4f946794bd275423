#pragma once
// The item vectors of the sparse lists (the material list and the document child list): shared items that
// carry their cell index, their id and a selected flag, kept in ascending index order, so that an index is
// found by binary search and a range walk touches only its items. One body serves both lists; each list
// passes the hook that forgets an item it is about to drop (its thumbnail holder). UI thread only.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "framework/library/lists/ZTListCellGrid.h"

namespace Zantor::listitems {

template <class Items>
typename Items::const_iterator LowerBound(const Items& items, int32_t index) {
    return std::lower_bound(items.begin(), items.end(), index,
                            [](const auto& item, int32_t i) { return item->index < i; });
}

template <class Items>
typename Items::value_type FindByIndex(const Items& items, int32_t index) {
    const auto at = LowerBound(items, index);
    return at != items.end() && (*at)->index == index ? *at : nullptr;
}

template <class Items>
typename Items::value_type FindById(const Items& items, int32_t id) {
    for (const auto& item : items)
        if (item->id == id) return item;
    return nullptr;
}

// The index after the last item's, 0 for an empty vector.
template <class Items>
int32_t NextIndex(const Items& items) {
    return items.empty() ? 0 : items.back()->index + 1;
}

// Puts the item built by assign at the index: an item already there is refilled and keeps its index and
// selection; otherwise a new one goes in at its ordered place.
template <class Items, class Assign, class Forget>
void SetAt(Items& items, int32_t index, Assign assign, Forget forget) {
    auto at = items.begin() + (LowerBound(items, index) - items.begin());
    if (at != items.end() && (*at)->index == index) {
        const int32_t selected = (*at)->selected;
        forget(*at);
        assign(**at);
        (*at)->index = index;
        (*at)->selected = selected;
        return;
    }
    auto item = std::make_shared<typename Items::value_type::element_type>();
    assign(*item);
    item->index = index;
    items.insert(at, item);
}

// Removes the items of the ids; the items behind each move up one index, and the item before a removed
// current (or hovered) one takes its place, the first one when it was first, none when it was last.
template <class Items, class Forget>
void RemoveIds(Items& items, const std::vector<int32_t>& ids, int32_t& currentIndex, int32_t& hoverIndex,
               Forget forget) {
    if (ids.empty() || items.empty()) return;
    auto idAt = [&](int32_t index) {
        const auto item = index >= 0 ? FindByIndex(items, index) : nullptr;
        return item ? item->id : -1;
    };
    int32_t currentId = idAt(currentIndex), hoverId = idAt(hoverIndex);
    currentIndex = hoverIndex = -1;
    for (int32_t id : ids) {
        auto it = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item->id == id; });
        if (it == items.end()) continue;
        const size_t position = size_t(it - items.begin());
        const bool wasLast = position + 1 == items.size();
        forget(*it);
        items.erase(items.begin() + std::ptrdiff_t(position));
        for (size_t k = position; k < items.size(); ++k) --items[k]->index;
        auto takeOver = [&](int32_t& rememberedId, int32_t& index) {
            if (rememberedId != id) return;
            if (wasLast || items.empty()) {
                index = rememberedId = -1;
                return;
            }
            const auto& heir = items[position > 0 ? position - 1 : 0];
            index = heir->index;
            rememberedId = heir->id;
        };
        takeOver(currentId, currentIndex);
        takeOver(hoverId, hoverIndex);
    }
}

// A new vector: the items of the ordered ids first, the others after them in their order, numbered from 0.
// The ids without an item are reported in their order.
template <class Items>
std::shared_ptr<Items> Reordered(const Items& old, const std::vector<int32_t>& ids, std::vector<int32_t>& missing) {
    missing.clear();
    std::vector<bool> taken(old.size(), false);
    std::unordered_map<int32_t, size_t> byId;
    byId.reserve(old.size());
    for (size_t k = old.size(); k-- > 0;) byId[old[k]->id] = k;
    auto ordered = std::make_shared<Items>();
    ordered->reserve(old.size());
    for (int32_t id : ids) {
        auto found = byId.find(id);
        if (found == byId.end()) {
            missing.push_back(id);
            continue;
        }
        if (taken[found->second]) continue;
        taken[found->second] = true;
        ordered->push_back(old[found->second]);
    }
    for (size_t k = 0; k < old.size(); ++k)
        if (!taken[k]) ordered->push_back(old[k]);
    for (size_t k = 0; k < ordered->size(); ++k) (*ordered)[k]->index = int32_t(k);
    return ordered;
}

// The items with an index in [lo, hi]; both negative mean all, a negative hi the last item's index.
template <class Items>
std::shared_ptr<Items> InRange(const Items& items, int32_t lo, int32_t hi, bool selectedOnly) {
    auto out = std::make_shared<Items>();
    const bool all = lo < 0 && hi < 0;
    if (lo < 0) lo = 0;
    if (hi < 0) hi = items.empty() ? 0 : items.back()->index;
    for (const auto& item : items) {
        if (!all && (item->index < lo || item->index > hi)) continue;
        if (selectedOnly && !item->selected) continue;
        out->push_back(item);
    }
    return out;
}

// Every index of [max(lo, 0), hi] that no item carries (a negative hi: the last item's index); nothing for
// an empty vector.
template <class Items>
void MissingIndexes(const Items& items, std::vector<int32_t>& out, int32_t lo, int32_t hi) {
    out.clear();
    if (items.empty()) return;
    if (lo < 0) lo = 0;
    if (hi < 0) hi = items.back()->index;
    auto it = LowerBound(items, lo);
    for (int32_t i = lo; i <= hi; ++i) {
        while (it != items.end() && (*it)->index < i) ++it;
        if (it == items.end() || (*it)->index != i) out.push_back(i);
    }
}

// The first selected item after the index, else the last one before it, else -1.
template <class Items>
int32_t NearestSelectedAround(const Items& items, int32_t index) {
    for (const auto& item : items)
        if (item->selected && item->index > index) return item->index;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if ((*it)->selected && (*it)->index < index) return (*it)->index;
    return -1;
}

template <class Items>
void Select(const Items& items, int32_t& currentIndex, int32_t index, bool clearOthers) {
    currentIndex = index;
    if (clearOthers)
        for (const auto& item : items) item->selected = 0;
    if (index >= 0)
        if (const auto item = FindByIndex(items, index)) item->selected = 1;
}

template <class Items>
void SelectedIds(const Items& items, std::vector<int32_t>& ids) {
    ids.clear();
    for (const auto& item : items)
        if (item->selected) ids.push_back(item->id);
}

// The Shift range from the current index to i: the selected run touching it from below and the one
// starting at its top are cleared, then every item of the range is selected. Answers whether anything
// changed; missing receives the indexes of the range without an item.
template <class Items>
bool SelectRange(const Items& items, int32_t currentIndex, int32_t i, std::vector<int32_t>& missing) {
    bool changed = false;
    const int32_t lo = std::min(currentIndex, i), hi = std::max(currentIndex, i);
    int32_t n = lo == hi ? lo - 1 : lo;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        auto& s = **it;
        if (!s.selected || s.index > n) continue;
        if (s.index != n) break;
        s.selected = 0;
        changed = true;
        --n;
    }
    int32_t k = 0;
    for (const auto& s : items) {
        if (!s->selected || s->index < hi) continue;
        if (s->index != hi + k) break;
        s->selected = 0;
        changed = true;
        ++k;
    }
    MissingIndexes(items, missing, lo, hi);
    for (const auto& s : items)
        if (s->index >= lo && s->index <= hi && !s->selected) {
            s->selected = 1;
            changed = true;
        }
    return changed;
}

// At the end of a rubber band: one selected item becomes current and its id is reported; none leaves no
// current item; with several the current index stays. Answers the id to report (-1 unless exactly one).
template <class Items>
int32_t FinishBand(const Items& items, int32_t& currentIndex) {
    int32_t count = 0, id = -1, index = -1;
    for (const auto& item : items)
        if (item->selected && ++count == 1) {
            id = item->id;
            index = item->index;
        }
    if (count == 0) currentIndex = -1;
    if (count == 1) currentIndex = index;
    return count == 1 ? id : -1;
}

// Without a current item the first selected one becomes current; false when none is selected.
template <class Items>
bool EnsureCurrentFromSelection(const Items& items, int32_t& currentIndex) {
    if (currentIndex >= 0) return true;
    for (const auto& item : items)
        if (item->selected) {
            currentIndex = item->index;
            return true;
        }
    return false;
}

template <class Items>
int32_t CountSelected(const Items& items) {
    int32_t n = 0;
    for (const auto& item : items) n += item->selected ? 1 : 0;
    return n;
}

// The cells asked for and not yet delivered: in asking order, with an ordered set beside them so that a
// draw finds the pending cells that left the view without walking the list.
class PendingCells {
public:
    void Add(int32_t index) {
        if (m_set.insert(index).second) m_order.push_back(index);
    }
    bool Remove(int32_t index) {
        if (!m_set.erase(index)) return false;
        m_order.erase(std::find(m_order.begin(), m_order.end(), index));
        return true;
    }
    bool Contains(int32_t index) const { return m_set.count(index) != 0; }
    void Clear() {
        m_order.clear();
        m_set.clear();
    }
    // Withdraws the pending cells of the grid that lie wholly outside the visible content rectangle, in
    // index order, into cancels.
    void WithdrawOutside(const ZTListCellGrid& grid, const SRect& visible, std::vector<int32_t>& cancels) {
        for (auto it = m_set.begin(); it != m_set.end();) {
            const int32_t i = *it;
            if (i < grid.GetCount() && !RectsMeet(grid.GetCellRect(i), visible)) {
                cancels.push_back(i);
                m_order.erase(std::find(m_order.begin(), m_order.end(), i));
                it = m_set.erase(it);
            } else {
                ++it;
            }
        }
    }
    const std::vector<int32_t>& Order() const noexcept { return m_order; }

private:
    std::vector<int32_t> m_order;
    std::set<int32_t> m_set;
};

// Visits the cells of the rows that meet the update rectangle U (view space, the content scrolled by
// scroll): a cell meeting U with an item is drawn by draw(index, item, cell in view space) and is no longer
// pending; one without an item becomes pending once and its index goes into requests, in index order.
template <class Items, class Draw>
void DrawUpdateRows(const Items& items, const ZTListCellGrid& grid, PendingCells& pending, const SRect& U,
                    const SPoint& scroll, std::vector<int32_t>& requests, Draw draw) {
    SRect update = U;
    update.Offset(scroll.x, scroll.y);
    const auto [first, last] = grid.RowSpan(update);
    for (int32_t i = first; i <= last; ++i) {
        SRect C = grid.GetCellRect(i);
        C.Offset(-scroll.x, -scroll.y);
        if (!RectsMeet(C, U)) continue;
        const auto item = FindByIndex(items, i);
        if (!item) {
            if (!pending.Contains(i)) {
                pending.Add(i);
                requests.push_back(i);
            }
            continue;
        }
        draw(i, item, C);
        pending.Remove(i);
    }
}

// Lets go of the thumbnails of the holders whose cells lie wholly outside the visible content rectangle.
template <class Item>
void ReleaseThumbnailsOutside(std::set<Item*>& holders, const ZTListCellGrid& grid, const SRect& visible) {
    for (auto it = holders.begin(); it != holders.end();) {
        Item* holder = *it;
        if (!RectsMeet(grid.GetCellRect(holder->index), visible)) {
            holder->thumbnail.reset();
            it = holders.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace Zantor::listitems
