/*
 * Stores a list of byte items as one blob in a single row per owner, and reads it back. ReadRecord
 * takes a MainId, which FindRecordId can first correct when a link names no row, and fills the
 * item list from the blob. MarkItemLoaded and KeepStoredItems then choose which of the items read
 * are carried over to later saves. WriteRecord turns the current list into a blob again, or
 * removes the row when nothing is left to store.
 */
#include "framework/document/3d/ZT3DModelDataLoader.h"

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTDBVariant.h"
#include "framework/db/ZTElementScheme.h"
#include "framework/document/3d/ZT3DBlob.h"
#include "framework/document/brush/ZTBrushElementFile.h"

namespace Zantor {

namespace {
const ZTString kTable("ModelData3D"), kColumn("Layer3DModelData"), kMainIdColumn("MainId");
}

std::shared_ptr<ZTElementScheme> ZT3DModelDataLoader::DeclareTable(ZTElementSchemeArray& schemes) {
    // Looked up before FindOrAdd, because afterwards a new scheme could not be told from one that
    // was there already.
    const bool known = bool(schemes.Find(kTable));
    auto scheme = schemes.FindOrAdd(kTable, 0);
    if (!scheme) return scheme;
    if (!known) {
        scheme->SetOwnerKeys(3);
        scheme->NextIndex();
    }
    // Declared once however often the table is declared.
    for (const auto& p : scheme->GetParameters())
        if (ZTString::IsEqual(p->GetLabel(), kColumn)) return scheme;
    scheme->AddParameter(kColumn, 4, 0, 0, 0);
    return scheme;
}

std::shared_ptr<ZT3DModelDataLoader> ZT3DModelDataLoader::Create(const std::shared_ptr<ZTElement>& owner) {
    // Without an owner the loader gets a null scheme; MainId 0 marks it as not yet tied to a row.
    auto scheme = owner ? SchemeInFile(owner, kTable) : nullptr;
    std::shared_ptr<ZT3DModelDataLoader> loader(new ZT3DModelDataLoader(ZTElementConstruction{scheme, owner, 0}));
    loader->m_self = loader;
    return loader;
}

std::shared_ptr<ZTData> ZT3DModelDataLoader::GetItem(int32_t index) const {
    return index >= 0 && index < GetCount() ? m_items[size_t(index)] : nullptr;
}

void ZT3DModelDataLoader::Clear() {
    m_items.clear();
    m_loaded.clear();
}

void ZT3DModelDataLoader::MarkItemLoaded(int32_t index) {
    if (index < 0 || index >= GetCount()) return;
    // Flags are added only here, so m_loaded may be shorter than m_items, and KeepStoredItems
    // counts a missing flag as not loaded. With three items and only index 1 marked,
    // KeepStoredItems(false) keeps items 0 and 2.
    if (m_loaded.size() < m_items.size()) m_loaded.resize(m_items.size(), false);
    m_loaded[size_t(index)] = true;
}

void ZT3DModelDataLoader::KeepStoredItems(bool every) {
    m_kept.clear();
    for (size_t i = 0; i < m_items.size(); ++i)
        if (every || i >= m_loaded.size() || !m_loaded[i]) m_kept.push_back(m_items[i]);
}

uint32_t ZT3DModelDataLoader::FindRecordId(ZTDB& db, const std::shared_ptr<ZTElement>& owner,
                                           const std::shared_ptr<ZTElementScheme>& scheme, uint32_t mainId) {
    ZTDBTable table;
    ZTDBTableRow row;
    if (!scheme) return mainId;
    if (!db.OpenExistingTable(table, kTable)) return 0;
    if (FindElementRow(table, row, scheme, mainId, owner)) return mainId;
    ZTElementOwnerIds keys;
    if (owner) owner->ComputeKeys(keys);
    table.ClearConditions();
    AddOwnerKeyConditions(table, scheme->GetOwnerKeyBits(), keys);
    std::vector<int64_t> rows;
    table.GetRowIds(rows);
    table.ClearConditions();
    // Two or more rows give no way to tell which one was meant, so only a single row stands in for
    // the missing id.
    if (rows.size() != 1) return 0;
    uint32_t stored = 0;
    table.AttachRow(row, rows[0]);
    row.GetValue(kMainIdColumn, &stored);
    row.ReadValues();
    const bool held = row.GetReadResult(kMainIdColumn) == 1 && stored != 0 && stored != kDBDamagedLink;
    row.ClearRequests();
    return held ? stored : 0;
}

std::shared_ptr<ZT3DModelDataLoader> ZT3DModelDataLoader::ReadRecord(ZTDB& db, const std::shared_ptr<ZTElement>& owner,
                                                                     const std::shared_ptr<ZTElementScheme>& scheme,
                                                                     uint32_t mainId) {
    std::shared_ptr<ZT3DModelDataLoader> loader(
        new ZT3DModelDataLoader(ZTElementConstruction{scheme, owner, mainId}));
    loader->m_self = loader;
    ZTDBTable table;
    ZTDBTableRow row;
    if (!db.OpenExistingTable(table, kTable) || !FindElementRow(table, row, scheme, mainId, owner)) return loader;
    ZTData column;
    row.GetValue(kColumn, &column);
    // The result of kColumn is asked for only after this call, as no other read is made here.
    loader->ReadUnknownParameters(db, table, row, false);
    if (row.GetReadResult(kColumn) != 1) return loader;
    try {
        ZT3DBlobReader in(column);
        // Four bytes is the least an item takes, its length field with no content.
        const size_t count = in.Count(4);
        // Filled apart from m_items and swapped in at the end, so a blob that breaks off midway
        // gives an empty loader, not half a list.
        std::vector<std::shared_ptr<ZTData>> items;
        for (size_t i = 0; i < count; ++i) {
            const uint32_t length = in.U32();
            const uint8_t* bytes = in.Take(length);
            items.push_back(std::make_shared<ZTData>(bytes, int32_t(length)));
        }
        loader->m_items.swap(items);
    } catch (const ZTException& e) {
        if (e.GetCode() != 1) throw;
    }
    return loader;
}

void ZT3DModelDataLoader::WriteRecord(ZTDB& db, bool keep) {
    ZTDBTable table;
    // An empty list never creates the table. With keep set it leaves a stored row as it is;
    // without keep the old row is deleted and none is written.
    if (m_items.empty()) {
        if (!db.OpenExistingTable(table, kTable)) return;
    } else {
        db.OpenTable(table, kTable);
    }
    if (!keep) DeleteRow(table);
    if (m_items.empty()) return;
    ZT3DBlobWriter out;
    out.U32(uint32_t(m_items.size()));
    for (const auto& item : m_items) {
        // A null item is written with length 0 so that later items keep their index; it reads back
        // as an empty ZTData, not as null. Items of 5 and 0 bytes give 4 + 4 + 5 + 4 = 17 bytes.
        const int32_t size = item ? item->GetSize() : 0;
        out.U32(uint32_t(size));
        if (size > 0) out.Bytes(item->GetBytes(), size_t(size));
    }
    auto bytes = out.Take();
    ZTDBTableRow row;
    bool added = false;
    // The row of this MainId, found again after a read rather than added twice.
    FindOrAddRow(table, row, added);
    row.SetValue(kColumn, ZTDBVariant(bytes));
    WriteUnknownParameters(db, table, row, added);
    ResetDirty(keep);
}

} // namespace Zantor
