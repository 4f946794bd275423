#include "framework/library/material/ZTMaterialCatalogDB.h"

#include <functional>
#include <initializer_list>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBConditional.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/CatalogRowValues.h"
#include "framework/library/catalog/ZTCatalogDateTime.h"
#include "framework/library/catalog/ZTCatalogRowIndex.h"
#include "framework/library/catalog/ZTSearchText.h"
#include "framework/library/material/CatalogColumnCheck.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialModifier.h"

namespace Zantor {

const ZTString kMaterialModifierTable("MaterialModifier");
const ZTString kCatalogMetaDataTable("CatalogMetaData");
const ZTString kMaterialInterpretTable("MaterialInterpret");

namespace {

const ZTString kMaterialName("MaterialName");
const ZTString kNatMaterialName("NatMaterialName");
const ZTString kCatalogUuid("CatalogUuid");
const ZTString kCatalogContentId("CatalogContentId");
const ZTString kCatalogUserId("CatalogUserId");
const ZTString kMaterialUuid("MaterialUuid");
const ZTString kMaterialContentId("MaterialContentId");
const ZTString kMaterialUserId("MaterialUserId");
const ZTString kParentUuid("ParentUuid");
const ZTString kCreateTime("CreateTime");
const ZTString kUpdateTime("UpdateTime");
const ZTString kPathType("PathType");
const ZTString kPath("Path");
const ZTString kMaterialContentType("MaterialContentType");
const ZTString kUuid("Uuid");
const ZTString kModifierID("ModifierID");
const ZTString kFreeWord("FreeWord");

constexpr int32_t kEqual = 0;

const SCatalogEntryColumns<SMaterialCatalogIds> kMaterialEntry = {
    kMaterialUuid,
    kMaterialContentId,
    kMaterialUserId,
    &SMaterialCatalogIds::materialUuid,
    &SMaterialCatalogIds::materialContentId,
    &SMaterialCatalogIds::materialUserId};

ZTDBVariant TextOrNull(const std::shared_ptr<ZTString>& text) { return CatalogTextOrNull(text); }

// The rows of one modifier id: their key and their search.
ZTCatalogRowKey ModifierKey(const ZTDBVariant& modifierId) {
    ZTCatalogRowKey key;
    key.Add(modifierId);
    return key;
}

void FindOrAppendByModifier(ZTDB& db, ZTDBTable& table, const ZTString& name, int32_t modifierId, ZTDBTableRow& row,
                            const std::function<void()>& write) {
    const ZTDBVariant id(modifierId);
    // The writes put the same id into the row: it keeps its key.
    FindOrAppendCatalogRow(
        db, table, name, ModifierKey(id), [&] { table.SetCondition(ZTDBConditional(kModifierID, kEqual, id)); }, row,
        write, false);
}

// A change of rows of table that the row index does not follow.
void Untracked(ZTDB& db, const ZTString& table) { DistrustCatalogRows(db, table); }

bool NamesAny(const std::vector<ZTString>& columns, std::initializer_list<const ZTString*> names) {
    for (const ZTString& column : columns)
        for (const ZTString* name : names)
            if (ZTString::IsEqual(column, *name, kStringFoldCase)) return true;
    return false;
}

// A write or deletion that the database refused fails the unit of work it belongs to, so that no half of
// the unit is kept.
void Done(bool done) {
    if (!done) throw ZTException(101, "", 0, "");
}

ZTDBTable& BindTable(ZTDB& db, std::unique_ptr<ZTDBTable>& table, const ZTString& name) {
    table = std::make_unique<ZTDBTable>();
    db.OpenTable(*table, name);
    return *table;
}

bool Delivered(const ZTDBTableRow& row, const ZTString& column) { return CatalogColumnDelivered(row, column); }

} // namespace

void MaterialPathFromColons(ZTString& out, const ZTString& stored) {
    const char16_t* p = stored.GetBuffer();
    const bool drive = stored.GetLength() >= 3 && ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z')) &&
                       p[1] == u':' && p[2] == u':';
    if (!drive) {
        ColonsToBackslashes(out, stored);
        return;
    }
    ZTString rest;
    ColonsToBackslashes(rest, ZTString(p + 2, stored.GetLength() - 2));
    ZTString result(p, 2);
    result.Append(rest);
    out = result;
}

// ---- MaterialModifier ----

ZTMaterialModifierDB::~ZTMaterialModifierDB() = default;

ZTDBTable& ZTMaterialModifierDB::Bind(ZTDB& db) { return BindTable(db, m_table, kMaterialModifierTable); }

namespace {

// The equality terms of a record's row: its path, its path type and its catalog ids.
template <class Each>
void ForIdentityTerms(const ZTMaterialModifier& record, Each&& each) {
    std::shared_ptr<ZTString> path;
    if (record.GetPathText()) {
        path = std::make_shared<ZTString>();
        BackslashesToColons(*path, *record.GetPathText());
    }
    each(kPath, TextOrNull(path));
    each(kPathType, ZTDBVariant(record.GetPathType()));
    ForCatalogIdentityTerms(each, kMaterialEntry, record.CatalogIds());
}

} // namespace

void ZTMaterialModifierDB::SetIdentityTerms(const ZTMaterialModifier& record) {
    m_table->ClearConditions();
    ForIdentityTerms(record, [&](const ZTString& column, const ZTDBVariant& value) {
        m_table->AddCondition(ZTDBConditional(column, kEqual, value));
    });
}

void ZTMaterialModifierDB::WriteColumns(ZTDBTableRow& row, ZTMaterialModifier& record,
                                        const std::vector<ZTString>* selection) {
    auto put = [&](const ZTString& column, const ZTDBVariant& value) { SetSelectedValue(row, selection, column, value); };
    record.SetRecordId(int32_t(row.GetRowId()));  // the catalog's record ids are 32-bit
    auto name = std::make_shared<ZTString>();
    record.GetName(*name);
    auto path = std::make_shared<ZTString>();
    if (record.GetPathText()) BackslashesToColons(*path, *record.GetPathText());
    SDateTime update;
    record.GetUpdateTime(update, false);
    auto updateText = std::make_shared<ZTString>();
    if (record.IsCatalogRecord()) {
        const SMaterialCatalogIds& ids = record.CatalogIds();
        auto natural = std::make_shared<ZTString>();
        ToNaturalSortKey(*natural, *name);
        SDateTime created;
        record.GetCreateTime(created, false);
        auto createText = std::make_shared<ZTString>();
        FormatCompactDateTime(*createText, created);
        FormatCompactDateTime(*updateText, update);
        put(kMaterialName, ZTDBVariant(name));
        put(kNatMaterialName, ZTDBVariant(natural));
        PutCatalogIdentity(put, kMaterialEntry, ids);
        put(kCreateTime, ZTDBVariant(createText));
        put(kUpdateTime, ZTDBVariant(updateText));
        put(kPathType, ZTDBVariant(record.GetPathType()));
        put(kPath, ZTDBVariant(path));
        Done(row.WriteValues());
    } else {
        auto uuid = std::make_shared<ZTData>();
        record.GetUuidData(*uuid);
        FormatSlashDateTime(*updateText, update);
        put(kUpdateTime, ZTDBVariant(updateText));
        put(kMaterialContentType, ZTDBVariant(record.GetContentType()));
        put(kMaterialName, ZTDBVariant(name));
        put(kUuid, ZTDBVariant(uuid));
        put(kPathType, ZTDBVariant(record.GetPathType()));
        put(kPath, ZTDBVariant(path));
        Done(row.WriteValues());
    }
    row.ClearRequests();
}

namespace {

// The reads of one record's columns, queued on row into columns.
void QueueRecordColumns(ZTDBTableRow& row, ZTMaterialModifierDB::SRecordColumns& c) {
    if (c.catalogRecord) {
        row.GetValue(kMaterialName, &c.name);
        row.GetValue(kNatMaterialName, &c.natural);
        row.GetValue(kCatalogUuid, &c.catalogUuid);
        row.GetValue(kCatalogContentId, &c.catalogContentId);
        row.GetValue(kCatalogUserId, &c.catalogUserId);
        row.GetValue(kMaterialUuid, &c.materialUuid);
        row.GetValue(kMaterialContentId, &c.materialContentId);
        row.GetValue(kMaterialUserId, &c.materialUserId);
        row.GetValue(kParentUuid, &c.parentUuid);
        row.GetValue(kCreateTime, &c.createText);
        row.GetValue(kUpdateTime, &c.updateText);
        row.GetValue(kPathType, &c.pathType);
        row.GetValue(kPath, &c.path);
    } else {
        row.GetValue(kUpdateTime, &c.updateText);
        row.GetValue(kMaterialContentType, &c.contentType);
        row.GetValue(kMaterialName, &c.name);
        row.GetValue(kUuid, &c.uuid);
        row.GetValue(kPathType, &c.pathType);
        row.GetValue(kPath, &c.path);
    }
}

// What the read of a row delivered, kept beside the values.
void TakeResults(const ZTDBTableRow& row, ZTMaterialModifierDB::SRecordColumns& c) {
    c.rowId = row.GetRowId();
    if (c.catalogRecord) {
        c.accepted = Delivered(row, kMaterialName) && Delivered(row, kMaterialUuid) && Delivered(row, kPath);
        c.hasCatalogUuid = Delivered(row, kCatalogUuid);
        c.hasMaterialUuid = Delivered(row, kMaterialUuid);
        c.hasParentUuid = Delivered(row, kParentUuid);
    } else {
        c.accepted = true;
        for (const ZTString* column : {&kUpdateTime, &kMaterialContentType, &kMaterialName, &kUuid, &kPathType, &kPath})
            c.accepted = c.accepted && Delivered(row, *column);
    }
}

} // namespace

bool ZTMaterialModifierDB::SRecordColumns::Apply(ZTMaterialModifier& record) const {
    record.SetRecordId(int32_t(rowId));  // the catalog's record ids are 32-bit
    if (!accepted) return false;
    SDateTime update;
    if (catalogRecord) {
        SMaterialCatalogIds ids;
        ids.catalogContentId = catalogContentId;
        ids.catalogUserId = catalogUserId;
        ids.materialContentId = materialContentId;
        ids.materialUserId = materialUserId;
        record.SetName(name);
        record.SetNaturalName(natural);
        if (hasCatalogUuid) ids.catalogUuid = std::make_shared<ZTString>(catalogUuid);
        if (hasMaterialUuid) ids.materialUuid = std::make_shared<ZTString>(materialUuid);
        if (hasParentUuid) ids.parentUuid = std::make_shared<ZTString>(parentUuid);
        record.SetCatalogIds(ids);
        SDateTime created;
        if (!ParseCompactDateTime(created, createText)) GetLocalDateTime(created);
        record.SetCreateTime(created, false);
        if (!ParseCompactDateTime(update, updateText)) GetLocalDateTime(update);
    } else {
        if (!ParseSlashDateTime(update, updateText)) GetLocalDateTime(update);
        record.SetContentType(contentType);
        record.SetName(name);
        record.SetUuidData(uuid);
    }
    record.SetUpdateTime(update, false);
    ZTString backslashed;
    MaterialPathFromColons(backslashed, path);
    record.SetPath(backslashed, pathType);
    return true;
}

bool ZTMaterialModifierDB::ReadColumns(ZTDBTableRow& row, ZTMaterialModifier& record) {
    SRecordColumns c;
    c.catalogRecord = record.IsCatalogRecord();
    QueueRecordColumns(row, c);
    row.ReadValues();
    TakeResults(row, c);
    row.ClearRequests();
    return c.Apply(record);
}

void ZTMaterialModifierDB::ReadRecords(ZTDBTable& query, bool catalogRecord, std::vector<SRecordColumns>& out) {
    out.clear();
    ZTDBTableRow row;
    query.AttachRow(row, kDBNoRow);
    SRecordColumns c;
    c.catalogRecord = catalogRecord;
    QueueRecordColumns(row, c);
    query.ReadEachRow(row, [&] {
        TakeResults(row, c);
        out.push_back(std::move(c));
        // The receivers keep pointing at c: a NULL of the next row must find nothing of this one.
        c = SRecordColumns{};
        c.catalogRecord = catalogRecord;
        return true;
    });
}

int32_t ZTMaterialModifierDB::WriteRecord(ZTDB& db, ZTMaterialModifier& record, int32_t* rowId) {
    Bind(db);
    ZTCatalogRowKey key;
    ForIdentityTerms(record, [&](const ZTString&, const ZTDBVariant& value) { key.Add(value); });
    ZTDBTableRow row;
    // The columns written need not be the terms (a record without a path writes an empty one): checked.
    FindOrAppendCatalogRow(
        db, *m_table, kMaterialModifierTable, key, [&] { SetIdentityTerms(record); }, row,
        [&] { WriteColumns(row, record); }, true);
    if (rowId) *rowId = record.GetRecordId();
    return 0;
}

void ZTMaterialModifierDB::UpdateRecord(ZTDB& db, const ZTMaterialModifier& current, ZTMaterialModifier& replacement) {
    Bind(db);
    Untracked(db, kMaterialModifierTable);
    ZTDBTableRow row;
    if (current.GetRecordId() != kMaterialNoRecord) {
        m_table->AttachRow(row, current.GetRecordId());
        WriteColumns(row, replacement);
        return;
    }
    SetIdentityTerms(current);
    std::vector<int64_t> ids;
    m_table->GetRowIds(ids);
    m_table->ClearConditions();
    for (int64_t id : ids) {
        ZTDBTableRow each;
        m_table->AttachRow(each, id);
        WriteColumns(each, replacement);
    }
}

void ZTMaterialModifierDB::UpdateColumns(ZTDB& db, int32_t rowId, ZTMaterialModifier& replacement,
                                         const std::vector<ZTString>& columns) {
    if (columns.empty()) return;
    Bind(db);
    if (NamesAny(columns, {&kPath, &kPathType, &kCatalogUuid, &kCatalogContentId, &kMaterialUuid, &kMaterialContentId}))
        Untracked(db, kMaterialModifierTable);
    ZTDBTableRow row;
    m_table->AttachRow(row, rowId);
    WriteColumns(row, replacement, &columns);
}

int32_t ZTMaterialModifierDB::ReadRecord(ZTDB& db, ZTMaterialModifier& record, int32_t rowId) {
    Bind(db);
    ZTDBTableRow row;
    m_table->AttachRow(row, rowId);
    return ReadColumns(row, record) ? 1 : 0;
}

int32_t ZTMaterialModifierDB::FindRecord(ZTDB& db, ZTMaterialModifier& record) {
    Bind(db);
    SetIdentityTerms(record);
    ZTDBTableRow row;
    const bool found = m_table->FindFirstRow(row);
    m_table->ClearConditions();
    return found && ReadColumns(row, record) ? 1 : 0;
}

void ZTMaterialModifierDB::ReplaceRecord(ZTDB& db, ZTMaterialModifier& old, ZTMaterialModifier& replacement) {
    if (!FindRecord(db, old)) return;
    Untracked(db, kMaterialModifierTable);
    ZTDBTableRow row;  // the table FindRecord bound
    m_table->AttachRow(row, old.GetRecordId());
    WriteColumns(row, replacement);
}

void ZTMaterialModifierDB::DeleteRecord(ZTDB& db, const ZTMaterialModifier& record) {
    if (!db.HasTable(kMaterialModifierTable)) return;
    Bind(db);
    Untracked(db, kMaterialModifierTable);
    if (record.GetRecordId() != kMaterialNoRecord) {
        Done(m_table->DeleteRowById(record.GetRecordId()));
        return;
    }
    SetIdentityTerms(record);
    std::vector<int64_t> ids;
    m_table->GetRowIds(ids);
    m_table->ClearConditions();
    for (int64_t id : ids) Done(m_table->DeleteRowById(id));
}

// ---- CatalogMetaData ----

ZTCatalogMetaDBItemDB::~ZTCatalogMetaDBItemDB() = default;

int32_t ZTCatalogMetaDBItemDB::WriteRow(ZTDB& db, int32_t modifierId, const ZTCatalogMaterialDBItem& item) {
    BindTable(db, m_table, kCatalogMetaDataTable);
    m_table->SetZeroDefault(1);
    ZTDBTableRow row;
    FindOrAppendByModifier(db, *m_table, kCatalogMetaDataTable, modifierId, row,
                           [&] { WriteValues(row, modifierId, item, nullptr); });
    return 0;
}

void ZTCatalogMetaDBItemDB::WriteRowColumns(ZTDB& db, int32_t modifierId, const ZTCatalogMaterialDBItem& item,
                                            const std::vector<ZTString>& columns) {
    BindTable(db, m_table, kCatalogMetaDataTable);
    m_table->SetZeroDefault(1);
    m_table->SetCondition(ZTDBConditional(kModifierID, kEqual, ZTDBVariant(modifierId)));
    ZTDBTableRow row;
    const bool found = m_table->FindFirstRow(row);
    m_table->ClearConditions();
    if (!found) {
        WriteRow(db, modifierId, item);
        return;
    }
    WriteValues(row, modifierId, item, &columns);
}

void ZTCatalogMetaDBItemDB::WriteColumns(ZTDB& db, int64_t rowId, int32_t modifierId, const ZTCatalogMaterialDBItem& item,
                                         const std::vector<ZTString>& columns) {
    if (columns.empty()) return;
    BindTable(db, m_table, kCatalogMetaDataTable);
    m_table->SetZeroDefault(1);
    if (NamesAny(columns, {&kModifierID})) Untracked(db, kCatalogMetaDataTable);
    ZTDBTableRow row;
    m_table->AttachRow(row, rowId);
    WriteValues(row, modifierId, item, &columns);
}

void ZTCatalogMetaDBItemDB::WriteValues(ZTDBTableRow& row, int32_t modifierId, const ZTCatalogMaterialDBItem& item,
                                        const std::vector<ZTString>* selection) {
    auto put = [&](const ZTString& column, const ZTDBVariant& value) { SetSelectedValue(row, selection, column, value); };
    PutCatalogMetaValues(
        put, modifierId, item, "MaterialKind", item.MaterialKind(), "MaterialAlias",
        ZTDBVariant(item.GetMaterialAlias()), [] {}, [] {});
    Done(row.WriteValues());
    row.ClearRequests();
}

void ZTCatalogMetaDBItemDB::DeleteRows(ZTDB& db, int32_t modifierId) {
    if (!db.HasTable(kCatalogMetaDataTable)) return;
    BindTable(db, m_table, kCatalogMetaDataTable);
    Untracked(db, kCatalogMetaDataTable);
    m_table->SetCondition(ZTDBConditional(kModifierID, kEqual, ZTDBVariant(modifierId)));
    Done(m_table->DeleteRows());
    m_table->ClearConditions();
}

// ---- MaterialInterpret ----

ZTMaterialInterpretDB::~ZTMaterialInterpretDB() = default;

int32_t ZTMaterialInterpretDB::WriteRow(ZTDB& db, int32_t modifierId,
                                        const std::vector<std::shared_ptr<ZTString>>& words) {
    ZTStringList forms;
    for (const auto& word : words) {
        if (!word) continue;
        auto form = std::make_shared<ZTString>();
        ToSearchForm(*form, *word);
        if (form->GetLength() > 0) forms.push_back(form);
    }
    auto freeWord = std::make_shared<ZTString>();
    JoinWithTabs(*freeWord, forms);

    BindTable(db, m_table, kMaterialInterpretTable);
    ZTDBTableRow row;
    FindOrAppendByModifier(db, *m_table, kMaterialInterpretTable, modifierId, row, [&] {
        row.SetValue(kModifierID, ZTDBVariant(modifierId));
        row.SetValue(kFreeWord, freeWord);
        Done(row.WriteValues());
        row.ClearRequests();
    });
    return 0;
}

void ZTMaterialInterpretDB::DeleteRows(ZTDB& db, int32_t modifierId) {
    if (!db.HasTable(kMaterialInterpretTable)) return;  // never written: nothing to delete
    BindTable(db, m_table, kMaterialInterpretTable);
    Untracked(db, kMaterialInterpretTable);
    m_table->SetCondition(ZTDBConditional(kModifierID, kEqual, ZTDBVariant(modifierId)));
    Done(m_table->DeleteRows());
    m_table->ClearConditions();
}

} // namespace Zantor
