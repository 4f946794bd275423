#include "framework/document/vector/ZTVectorManager.h"

#include "framework/db/ZTDB.h"
#include "framework/document/vector/ZTVectorObjectList.h"
#include "framework/foundation/ZTData.h"

namespace Zantor {

ZTVectorManager::ZTVectorManager(const std::weak_ptr<ZTElement>& layer,
                                 const std::weak_ptr<ZTBrushStyleManager>& brushStyles, int32_t kind)
    : m_layer(layer), m_brushStyles(brushStyles), m_kind(kind) {}

ZTVectorManager::~ZTVectorManager() = default;

std::shared_ptr<ZTVectorObjectList> ZTVectorManager::GetList(int32_t list) const {
    return list >= 0 && list < kListCount ? m_lists[list] : nullptr;
}

bool ZTVectorManager::HasObjects() const {
    for (const auto& list : m_lists)
        if (list && list->GetVectorData().GetSize() > 0) return true;
    return false;
}

void ZTVectorManager::WriteLists(ZTDB& db, bool keep, uint32_t ids[kListCount]) {
    for (int32_t i = 0; i < kListCount; ++i) {
        ids[i] = 0;
        if (!m_lists[i]) continue;
        m_lists[i]->WriteRecord(db, keep);
        ids[i] = m_lists[i]->GetMainId();
    }
}

void ZTVectorManager::ReadLists(ZTDB& db, const uint32_t ids[kListCount]) {
    auto layer = m_layer.lock();
    for (int32_t i = 0; i < kListCount; ++i)
        m_lists[i] = ids[i] != 0 ? ZTVectorObjectList::ReadRecord(db, layer, ids[i]) : nullptr;
}

void ZTVectorManager::ReadListsFromData(const std::shared_ptr<ZTData> streams[kListCount]) {
    auto layer = m_layer.lock();
    for (int32_t i = 0; i < kListCount; ++i) {
        m_lists[i].reset();
        if (!streams[i]) continue;
        m_lists[i] = ZTVectorObjectList::Create(layer);
        m_lists[i]->SetVectorData(*streams[i]);
    }
}

void ZTVectorManager::CopyFrom(const ZTVectorManager& source, bool replace) {
    if (&source == this) return;
    auto layer = m_layer.lock();
    for (int32_t i = 0; i < kListCount; ++i) {
        if (!source.m_lists[i]) continue;
        if (m_lists[i] && !replace) continue;
        m_lists[i] = ZTVectorObjectList::CreateCopy(layer, *source.m_lists[i]);
    }
}

void ZTVectorManager::MarkListsRemoved() {
    for (const auto& list : m_lists)
        if (list) list->MarkRemoved();
}

} // namespace Zantor
