#include "framework/document/vector/ZTVectorObjectList.h"

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElementScheme.h"

namespace Zantor {

namespace {

const ZTString kTable("VectorObjectList");
const ZTString kDataColumn("VectorData");

std::shared_ptr<ZTElementScheme> SchemeOf(const std::shared_ptr<ZTElement>& owner) {
    auto scheme = owner ? owner->GetScheme() : nullptr;
    auto array = scheme ? scheme->GetArray() : nullptr;
    return array ? array->Find(kTable) : nullptr;
}

} // namespace

ZTVectorObjectList::~ZTVectorObjectList() = default;

std::shared_ptr<ZTElementScheme> ZTVectorObjectList::DeclareTable(ZTElementSchemeArray& schemes) {
    auto scheme = schemes.FindOrAdd(kTable, 0);
    if (scheme->GetParameters().empty()) {
        scheme->SetOwnerKeys(7);
        scheme->AddParameter(kDataColumn, 4, 0, 1, 0);
    }
    return scheme;
}

std::shared_ptr<ZTVectorObjectList> ZTVectorObjectList::Create(const std::shared_ptr<ZTElement>& parent) {
    std::shared_ptr<ZTVectorObjectList> list(new ZTVectorObjectList(ZTElementConstruction{SchemeOf(parent), parent, 0}));
    list->m_self = list;
    return list;
}

std::shared_ptr<ZTVectorObjectList> ZTVectorObjectList::CreateCopy(const std::shared_ptr<ZTElement>& parent,
                                                                   const ZTVectorObjectList& source) {
    auto list = Create(parent);
    list->m_data = source.m_data;
    return list;
}

std::shared_ptr<ZTVectorObjectList> ZTVectorObjectList::ReadRecord(ZTDB& db, const std::shared_ptr<ZTElement>& parent,
                                                                   uint32_t mainId) {
    auto scheme = SchemeOf(parent);
    ZTDBTable table;
    ZTDBTableRow row;
    if (!db.OpenExistingTable(table, kTable) || !FindElementRow(table, row, scheme, mainId, parent)) return nullptr;
    std::shared_ptr<ZTVectorObjectList> list(new ZTVectorObjectList(ZTElementConstruction{scheme, parent, mainId}));
    list->m_self = list;
    auto data = std::make_shared<ZTData>();
    row.GetValue(kDataColumn, data);
    list->ReadUnknownParameters(db, table, row, false);
    list->m_data = *data;
    return list;
}

void ZTVectorObjectList::WriteRecord(ZTDB& db, bool keep) {
    if (IsRowCurrent() && !m_changed) return;
    ZTDBTable table;
    db.OpenTable(table, kTable);
    ZTDBTableRow row;
    bool added = false;
    if (!GetRow(table, keep, row, added)) return;
    row.SetValue(kDataColumn, ZTDBVariant(std::make_shared<ZTData>(m_data)));
    WriteUnknownParameters(db, table, row, added);
    ResetDirty(keep);
    if (!keep) m_changed = false;
}

void ZTVectorObjectList::SetVectorData(const ZTData& data) {
    m_data = data;
    m_changed = true;
}

} // namespace Zantor
