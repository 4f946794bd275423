// The material list's items and thumbnails on demand: how items enter, change and leave the list, the
// requests for the item data of visible cells and for thumbnails, and the withdrawals of both.
#include <algorithm>
#include <unordered_map>

#include "framework/app/ZTEvent.h"
#include "framework/library/lists/ZTMaterialList.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/view/ZTBackingPropertyEventParameter.h"

namespace Zantor {

namespace materiallistitems {

std::shared_ptr<ZTString> TextOrNone(const ZTString& text) {
    return text.GetLength() > 0 ? std::make_shared<ZTString>(text) : nullptr;
}

bool ByIndex(const ZTMaterialList::Item& item, int32_t index) { return item->index < index; }

} // namespace materiallistitems

using namespace materiallistitems;

void ZTMaterialList::SListItem::Assign(SListItem& item, const SMaterialListItemData& data) {
    item.name = TextOrNone(data.name);
    item.secondName = TextOrNone(data.secondName);
    item.detailTexts[0] = TextOrNone(data.detailLine1);
    item.detailTexts[1] = TextOrNone(data.detailLine2);
    item.detailTexts[2] = TextOrNone(data.detailLine3);
    item.detailTexts[3] = TextOrNone(data.detailLine4);
    item.detailTexts[4] = TextOrNone(data.cloudLine);
    item.secondNameFirst = data.secondName.GetLength() > 0 ? data.secondNameFirst : 0;
    item.badgeD = data.catalogValue1;
    item.badgeB = data.catalogValue2;
    item.badgeC = data.catalogValue3;
    item.badgeA = data.catalogValue4;
    item.needsUpdate = data.needsUpdate;
    item.secondState = data.secondState;
    item.cloudState = data.cloudState;
    item.warning = data.sharedState;
    item.hoverMark = data.hasContentNumber;
    item.id = data.id;
    item.index = -1;
    item.selected = 0;
    item.thumbnail.reset();
}

void ZTMaterialList::SetThumbnail(const Item& item, const std::shared_ptr<ZTVOffscreen>& image) {
    item->thumbnail = image;
    if (image)
        m_thumbnailHolders.insert(item.get());
    else
        m_thumbnailHolders.erase(item.get());
}

void ZTMaterialList::ForgetItem(const Item& item) { m_thumbnailHolders.erase(item.get()); }

void ZTMaterialList::AddPending(int32_t index) {
    if (m_pendingSet.insert(index).second) m_pendingIndexes.push_back(index);
}

bool ZTMaterialList::RemovePending(int32_t index) {
    if (!m_pendingSet.erase(index)) return false;
    m_pendingIndexes.erase(std::find(m_pendingIndexes.begin(), m_pendingIndexes.end(), index));
    return true;
}

void ZTMaterialList::ClearPending() {
    m_pendingIndexes.clear();
    m_pendingSet.clear();
}

void ZTMaterialList::SetMinimumCount(int32_t n) {
    if (n == m_minimumCount) return;
    m_minimumCount = n;
    ClearPending();
}

void ZTMaterialList::AddItem(const SMaterialListItemData& data) {
    auto item = std::make_shared<SListItem>();
    SListItem::Assign(*item, data);
    item->index = m_items->empty() ? 0 : m_items->back()->index + 1;
    m_items->push_back(item);
}

void ZTMaterialList::UpdateItem(const SMaterialListItemData& data) {
    const Item item = FindItemById(data.id);
    if (!item) return;
    const int32_t index = item->index, selected = item->selected;
    ForgetItem(item);
    SListItem::Assign(*item, data);
    item->index = index;
    item->selected = selected;
}

void ZTMaterialList::SetItemAt(const SMaterialListItemData& data, int32_t index) {
    auto at = std::lower_bound(m_items->begin(), m_items->end(), index, ByIndex);
    if (at != m_items->end() && (*at)->index == index) {
        const int32_t selected = (*at)->selected;
        ForgetItem(*at);
        SListItem::Assign(**at, data);
        (*at)->index = index;
        (*at)->selected = selected;
        return;
    }
    auto item = std::make_shared<SListItem>();
    SListItem::Assign(*item, data);
    item->index = index;
    m_items->insert(at, item);
}

void ZTMaterialList::RemoveItems(const std::vector<int32_t>& ids) {
    if (ids.empty() || m_items->empty()) return;
    auto idAt = [&](int32_t index) {
        const Item item = FindItem(index);
        return item ? item->id : -1;
    };
    int32_t currentId = m_currentIndex >= 0 ? idAt(m_currentIndex) : -1;
    int32_t hoverId = m_hoverIndex >= 0 ? idAt(m_hoverIndex) : -1;
    m_currentIndex = m_hoverIndex = -1;
    Items& items = *m_items;
    for (int32_t id : ids) {
        auto it = std::find_if(items.begin(), items.end(), [&](const Item& item) { return item->id == id; });
        if (it == items.end()) continue;
        const size_t position = size_t(it - items.begin());
        const bool wasLast = position + 1 == items.size();
        ForgetItem(*it);
        items.erase(items.begin() + std::ptrdiff_t(position));
        for (size_t k = position; k < items.size(); ++k) --items[k]->index;
        // The neighbour before takes over the current (or hovered) mark; the first item when it was first.
        auto takeOver = [&](int32_t& rememberedId, int32_t& index) {
            if (rememberedId != id) return;
            if (wasLast || items.empty()) {
                index = -1;
                rememberedId = -1;
                return;
            }
            const Item& heir = items[position > 0 ? position - 1 : 0];
            index = heir->index;
            rememberedId = heir->id;
        };
        takeOver(currentId, m_currentIndex);
        takeOver(hoverId, m_hoverIndex);
    }
}

void ZTMaterialList::ReorderItems(const std::vector<int32_t>& ids, std::vector<int32_t>& missing) {
    missing.clear();
    Items old = *m_items;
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
    m_items = ordered;
    ClearPending();
    m_currentIndex = -1;
}

void ZTMaterialList::ClearItems() {
    m_items->clear();
    m_thumbnailHolders.clear();
    ClearPending();
    m_currentIndex = m_hoverIndex = -1;
}

std::shared_ptr<ZTMaterialList::Items> ZTMaterialList::GetItems(int32_t lo, int32_t hi, int32_t selectedOnly,
                                                                int32_t* size) const {
    auto out = std::make_shared<Items>();
    const bool all = lo < 0 && hi < 0;
    if (lo < 0) lo = 0;
    if (hi < 0) hi = m_items->empty() ? 0 : m_items->back()->index;
    for (const Item& item : *m_items) {
        if (!all && (item->index < lo || item->index > hi)) continue;
        if (selectedOnly && !item->selected) continue;
        out->push_back(item);
    }
    if (size) *size = int32_t(out->size());
    return out;
}

ZTMaterialList::Item ZTMaterialList::FindItem(int32_t index) const {
    auto at = std::lower_bound(m_items->begin(), m_items->end(), index, ByIndex);
    return at != m_items->end() && (*at)->index == index ? *at : nullptr;
}

ZTMaterialList::Item ZTMaterialList::FindItemById(int32_t id) const {
    for (const Item& item : *m_items)
        if (item->id == id) return item;
    return nullptr;
}

void ZTMaterialList::DropThumbnail(int32_t id) {
    if (const Item item = FindItemById(id)) SetThumbnail(item, nullptr);
    Invalidate();
}

void ZTMaterialList::DiscardThumbnails() {
    for (SListItem* holder : m_thumbnailHolders) holder->thumbnail.reset();
    m_thumbnailHolders.clear();
    Invalidate();
}

uint32_t ZTMaterialList::HandleBackingPropertyChange(ZTEvent& event) {
    if (event.GetKind() == BackingPropertyChangedEvent.Get()) DiscardThumbnails();
    return ZTView::HandleBackingPropertyChange(event);
}

void ZTMaterialList::SendIndexes(const ZTIdentifier& id, const std::vector<int32_t>& indexes) {
    ZTEvent event;
    event.GetParameters().SetHeapIntVectorValue(kMaterialListParamIndexes.Get(),
                                                std::make_shared<std::vector<int32_t>>(indexes));
    ContentNotifyScrollViewWith(GetSelf(), id.Get(), event);
}

void ZTMaterialList::SendItemId(const ZTIdentifier& id, int32_t itemId) {
    ZTEvent event;
    event.GetParameters().SetInt64Value(kMaterialListParamItemId.Get(), int64_t(itemId));
    ContentNotifyScrollViewWith(GetSelf(), id.Get(), event);
}

void ZTMaterialList::SendPlain(const ZTIdentifier& id) {
    ZTEvent event;
    ContentNotifyScrollViewWith(GetSelf(), id.Get(), event);
}

std::shared_ptr<ZTVOffscreen> ZTMaterialList::RequestThumbnail(const SListItem& item, int32_t width, int32_t height,
                                                               const std::shared_ptr<ZTVOffscreen>& current) {
    auto request = std::make_shared<SMaterialListItemRequestThumbnail>();
    request->width = width;
    request->height = height;
    request->image = current;
    ZTEvent event;
    event.GetParameters().SetInt64Value(kMaterialListParamItemId.Get(), int64_t(item.id));
    event.GetParameters().SetValue(kMaterialListParamThumbnailRequest.Get(), request);
    ContentNotifyScrollViewWith(GetSelf(), kMaterialListRequestThumbnail.Get(), event);
    return request->image;
}

} // namespace Zantor
