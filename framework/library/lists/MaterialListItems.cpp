// The material list's items and thumbnails on demand: how items enter, change and leave the list, the
// requests for the item data of visible cells and for thumbnails, and the withdrawals of both.
#include <algorithm>

#include "framework/app/ZTEvent.h"
#include "framework/library/lists/ListItemVectors.h"
#include "framework/library/lists/ZTMaterialList.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/view/ZTBackingPropertyEventParameter.h"

namespace Zantor {

namespace materiallistitems {

std::shared_ptr<ZTString> TextOrNone(const ZTString& text) {
    return text.GetLength() > 0 ? std::make_shared<ZTString>(text) : nullptr;
}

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

void ZTMaterialList::SetMinimumCount(int32_t n) {
    if (n == m_minimumCount) return;
    m_minimumCount = n;
    m_pending.Clear();
}

void ZTMaterialList::AddItem(const SMaterialListItemData& data) {
    auto item = std::make_shared<SListItem>();
    SListItem::Assign(*item, data);
    item->index = listitems::NextIndex(*m_items);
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
    listitems::SetAt(
        *m_items, index, [&](SListItem& item) { SListItem::Assign(item, data); },
        [this](const Item& item) { ForgetItem(item); });
}

void ZTMaterialList::RemoveItems(const std::vector<int32_t>& ids) {
    listitems::RemoveIds(*m_items, ids, m_currentIndex, m_hoverIndex, [this](const Item& item) { ForgetItem(item); });
}

void ZTMaterialList::ReorderItems(const std::vector<int32_t>& ids, std::vector<int32_t>& missing) {
    m_items = listitems::Reordered(*m_items, ids, missing);
    m_pending.Clear();
    m_currentIndex = -1;
}

void ZTMaterialList::ClearItems() {
    m_items->clear();
    m_thumbnailHolders.clear();
    m_pending.Clear();
    m_currentIndex = m_hoverIndex = -1;
}

std::shared_ptr<ZTMaterialList::Items> ZTMaterialList::GetItems(int32_t lo, int32_t hi, int32_t selectedOnly,
                                                                int32_t* size) const {
    auto out = listitems::InRange(*m_items, lo, hi, selectedOnly != 0);
    if (size) *size = int32_t(out->size());
    return out;
}

ZTMaterialList::Item ZTMaterialList::FindItem(int32_t index) const { return listitems::FindByIndex(*m_items, index); }

ZTMaterialList::Item ZTMaterialList::FindItemById(int32_t id) const { return listitems::FindById(*m_items, id); }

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
    return RequestListThumbnail(GetSelf(), kMaterialListRequestThumbnail, kMaterialListParamItemId,
                                kMaterialListParamThumbnailRequest, uint64_t(item.id), width, height, current);
}

} // namespace Zantor
