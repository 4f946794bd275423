/*
 * Maps document records onto rows of three tables: the document's own row, its search words and
 * its metadata. The binders share one path: set the key terms, find or add a row, clear the terms,
 * queue the values and write them together. A document's element id is the row id of its own row,
 * and the other two tables point to it through ModifierID. So the document row has to be written
 * first, and the id that leaves in the record is what the other writers need. The free functions
 * at the end each build a binder for a single call.
 */
#include "framework/library/document/ZTDocumentCatalogDB.h"

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBConditional.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/CatalogRowValues.h"
#include "framework/library/catalog/ZTCatalogDateTime.h"
#include "framework/library/catalog/ZTSearchText.h"
#include "framework/library/document/ZTCatalogDocumentDBItem.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "framework/library/material/CatalogColumnCheck.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialCatalogDB.h"

namespace Zantor {

const ZTString kDocumentModifierTable("DocumentModifier");
const ZTString kDocumentInterpretTable("DocumentInterpret");
const ZTString kDocumentMetaDataTable("CatalogMetaData");

namespace {

const ZTString kDocumentName("DocumentName");
const ZTString kNatDocumentName("NatDocumentName");
const ZTString kCatalogUuid("CatalogUuid");
const ZTString kCatalogContentId("CatalogContentId");
const ZTString kCatalogUserId("CatalogUserId");
const ZTString kDocumentUuid("DocumentUuid");
const ZTString kDocumentContentId("DocumentContentId");
const ZTString kDocumentUserId("DocumentUserId");
const ZTString kParentUuid("ParentUuid");
const ZTString kCreateTime("CreateTime");
const ZTString kUpdateTime("UpdateTime");
const ZTString kPathType("PathType");
const ZTString kPath("Path");
const ZTString kDocumentPath("DocumentPath");
const ZTString kModifierID("ModifierID");
const ZTString kFreeWord("FreeWord");

constexpr int32_t kEqual = 0;

// Pairs each document column with its identity member. SetKeyTerms and WriteRow both use it, so a
// row is looked up by the same columns it was written with.
const SCatalogEntryColumns<SDocumentIdentity> kDocumentEntry = {
    kDocumentUuid,
    kDocumentContentId,
    kDocumentUserId,
    &SDocumentIdentity::documentUuid,
    &SDocumentIdentity::documentContentId,
    &SDocumentIdentity::documentUserId};

ZTDBVariant TextOrNull(const std::shared_ptr<ZTString>& text) { return CatalogTextOrNull(text); }

// The form in which paths are stored. Key terms and written values both pass through here, because
// a lookup with the raw path would not equal the stored text; Apply converts back when reading.
std::shared_ptr<ZTString> ColonForm(const ZTString& path) {
    auto out = std::make_shared<ZTString>();
    BackslashesToColons(*out, path);
    return out;
}

// The first row of the table's terms, else a new one; the terms are cleared either way.
void FindOrAppend(ZTDBTable& table, ZTDBTableRow& row) {
    const bool found = table.FindFirstRow(row);
    table.ClearConditions();
    if (found) return;
    bool added = false;
    try {
        added = table.AddRow(row);
    } catch (const ZTDBException&) {
        // A refused insert is the row that can be neither found nor made.
    }
    // A false return and a caught ZTDBException end here alike, while other exceptions pass
    // through to the caller.
    if (!added) throw ZTException(101, "", 0, "");
}

bool Delivered(const ZTDBTableRow& row, const ZTString& column) { return CatalogColumnDelivered(row, column); }

} // namespace

// ---- DocumentModifier ----

ZTDocumentModifierDB::ZTDocumentModifierDB(ZTDB& db) { db.OpenTable(m_table, kDocumentModifierTable); }

ZTDocumentModifierDB::~ZTDocumentModifierDB() = default;

// Builds the lookup from the path, path type 0 and the identity, and leaves the terms set on
// m_table. Each caller has to clear them after its query, or they would narrow the next one.
void ZTDocumentModifierDB::SetKeyTerms(const ZTDocumentModifier& record) {
    ZTString path, documentPath;
    record.GetPath(path);
    record.GetDocumentPath(documentPath);
    const SDocumentIdentity& ids = record.Identity();
    m_table.ClearConditions();
    m_table.AddCondition(ZTDBConditional(kPath, kEqual, ZTDBVariant(ColonForm(path))));
    // With an empty document path the term is left out, so rows match whatever document path they
    // hold.
    if (!IsEmpty(documentPath)) m_table.AddCondition(ZTDBConditional(kDocumentPath, kEqual, ZTDBVariant(ColonForm(documentPath))));
    m_table.AddCondition(ZTDBConditional(kPathType, kEqual, ZTDBVariant(int32_t(0))));
    AddCatalogIdentityTerms(m_table, kDocumentEntry, ids);
}

// The row must already be attached. Values are only queued by put, which drops the columns a
// selection does not name, and go out together in WriteValues. The record takes over the row's id
// even when the selection is narrow.
void ZTDocumentModifierDB::WriteRow(ZTDBTableRow& row, ZTDocumentModifier& record,
                                    const std::vector<ZTString>* selection) {
    auto put = [&](const ZTString& column, const ZTDBVariant& value) { SetSelectedValue(row, selection, column, value); };
    record.SetElementId(int32_t(row.GetRowId()));  // the catalog's element ids are 32-bit
    auto name = std::make_shared<ZTString>(), natural = std::make_shared<ZTString>();
    record.GetName(*name);
    // The sort key is derived from the name at each write. A selection that names DocumentName
    // should name NatDocumentName too, or the row keeps the sort key of its former name.
    ToNaturalSortKey(*natural, *name);
    ZTString path, documentPath;
    record.GetPath(path);
    record.GetDocumentPath(documentPath);
    SDateTime created, updated;
    record.GetCreateTime(created, false);
    record.GetUpdateTime(updated, false);
    auto createText = std::make_shared<ZTString>(), updateText = std::make_shared<ZTString>();
    FormatCompactDateTime(*createText, created);
    FormatCompactDateTime(*updateText, updated);
    const SDocumentIdentity& ids = record.Identity();
    put(kDocumentName, ZTDBVariant(name));
    put(kNatDocumentName, ZTDBVariant(natural));
    PutCatalogIdentity(put, kDocumentEntry, ids);
    put(kCreateTime, ZTDBVariant(createText));
    put(kUpdateTime, ZTDBVariant(updateText));
    put(kPathType, ZTDBVariant(int32_t(0)));
    put(kPath, ZTDBVariant(ColonForm(path)));
    put(kDocumentPath, ZTDBVariant(ColonForm(documentPath)));
    row.WriteValues();
    // Drops the queued values once they are written, so that further use of the same row does not
    // carry them along.
    row.ClearRequests();
}

// A row that already exists is overwritten in full, so adding the same document twice updates one
// row instead of making a second.
int32_t ZTDocumentModifierDB::FindOrAddRow(int32_t* rowId, ZTDocumentModifier& record) {
    SetKeyTerms(record);
    ZTDBTableRow row;
    FindOrAppend(m_table, row);
    WriteRow(row, record);
    // Has to follow WriteRow, which is what gives the record its element id.
    if (rowId) *rowId = record.GetElementId();
    return 0;
}

// An element id in key picks exactly one row, and key's path and identity are then ignored.
void ZTDocumentModifierDB::UpdateRows(const ZTDocumentModifier& key, ZTDocumentModifier& replacement) {
    if (key.GetElementId() != kDocumentNoElement) {
        ZTDBTableRow row;
        m_table.AttachRow(row, key.GetElementId());
        WriteRow(row, replacement);
        return;
    }
    // The terms come from replacement, not from key, so only rows that already carry the
    // replacement's path and identity are reached. When none match, nothing is written.
    SetKeyTerms(replacement);
    std::vector<int64_t> ids;
    m_table.GetRowIds(ids);
    m_table.ClearConditions();
    // The ids were collected beforehand, so no selection is open while rows change. Each write
    // also sets the replacement's element id: after rows 4 and 9, in that order, it holds 9.
    for (int64_t id : ids) {
        ZTDBTableRow row;
        m_table.AttachRow(row, id);
        WriteRow(row, replacement);
    }
}

namespace {

// Registers the members of c as receivers; nothing is filled until the row is read. Because the
// row keeps these addresses, c must stay in place until the read is done and the requests are
// cleared or no longer used.
void QueueRecordColumns(ZTDBTableRow& row, ZTDocumentModifierDB::SRecordColumns& c) {
    row.GetValue(kDocumentName, &c.name);
    row.GetValue(kCatalogUuid, &c.catalogUuid);
    row.GetValue(kDocumentUuid, &c.documentUuid);
    row.GetValue(kParentUuid, &c.parentUuid);
    row.GetValue(kCatalogContentId, &c.catalogContentId);
    row.GetValue(kCatalogUserId, &c.catalogUserId);
    row.GetValue(kDocumentContentId, &c.documentContentId);
    row.GetValue(kDocumentUserId, &c.documentUserId);
    row.GetValue(kCreateTime, &c.createText);
    row.GetValue(kUpdateTime, &c.updateText);
    row.GetValue(kPathType, &c.pathType);
    row.GetValue(kPath, &c.path);
    row.GetValue(kDocumentPath, &c.documentPath);
}

// Call it after a read. It notes which columns really arrived, since a receiver alone cannot tell
// a missing value from an empty one. A row without a name, document uuid or path is not accepted.
void TakeResults(const ZTDBTableRow& row, ZTDocumentModifierDB::SRecordColumns& c) {
    c.rowId = row.GetRowId();
    c.accepted = Delivered(row, kDocumentName) && Delivered(row, kDocumentUuid) && Delivered(row, kPath);
    c.hasCatalogUuid = Delivered(row, kCatalogUuid);
    c.hasParentUuid = Delivered(row, kParentUuid);
}

} // namespace

int32_t ZTDocumentModifierDB::SRecordColumns::Apply(ZTDocumentModifier& record) const {
    // Set before the acceptance test, so a rejected row still leaves its id in the record while
    // the other fields stay as they were.
    record.SetElementId(int32_t(rowId));
    if (!accepted) return 0;
    SDocumentIdentity ids;
    // A NULL text reads as an empty one, as it always did.
    ids.catalogUuid = std::make_shared<ZTString>(hasCatalogUuid ? catalogUuid : ZTString());
    ids.documentUuid = std::make_shared<ZTString>(documentUuid);
    ids.parentUuid = std::make_shared<ZTString>(hasParentUuid ? parentUuid : ZTString());
    ids.catalogContentId = catalogContentId;
    ids.catalogUserId = catalogUserId;
    ids.documentContentId = documentContentId;
    ids.documentUserId = documentUserId;
    record.SetName(name);
    record.SetIdentity(ids);
    SDateTime created, updated;
    // A date that does not parse becomes the current local time instead of failing the row, so
    // such a record can show a different time at each read.
    if (!ParseCompactDateTime(created, createText)) GetLocalDateTime(created);
    if (!ParseCompactDateTime(updated, updateText)) GetLocalDateTime(updated);
    record.SetCreateTime(created, false);
    record.SetUpdateTime(updated, false);
    ZTString backslashed;
    MaterialPathFromColons(backslashed, path);
    record.SetPath(backslashed);
    MaterialPathFromColons(backslashed, documentPath);
    record.SetDocumentPath(backslashed);
    return 1;
}

int32_t ZTDocumentModifierDB::ReadRow(ZTDocumentModifier& record, ZTDBTableRow& row) {
    SRecordColumns c;
    QueueRecordColumns(row, c);
    row.ReadValues();
    TakeResults(row, c);
    // The requests point into the local c, and the caller's row outlives it, so they must be gone
    // before this returns.
    row.ClearRequests();
    return c.Apply(record);
}

// Queues the receivers once and refills the same c for each row, which spares a separate read per
// record. Rejected rows are put into out too, with accepted false, so the result has one entry per
// row delivered.
void ZTDocumentModifierDB::ReadRecords(ZTDBTable& query, std::vector<SRecordColumns>& out) {
    out.clear();
    ZTDBTableRow row;
    query.AttachRow(row, kDBNoRow);
    SRecordColumns c;
    QueueRecordColumns(row, c);
    query.ReadEachRow(row, [&] {
        TakeResults(row, c);
        out.push_back(std::move(c));
        // The receivers keep pointing at c: a NULL of the next row must find nothing of this one.
        c = SRecordColumns{};
        return true;
    });
}

int32_t ZTDocumentModifierDB::FindRow(ZTDocumentModifier& record) {
    SetKeyTerms(record);
    ZTDBTableRow row;
    const bool found = m_table.FindFirstRow(row);
    m_table.ClearConditions();
    // The answer is 0 both when no row matches and when the row found is rejected; in the second
    // case the record's element id has changed all the same.
    return found ? ReadRow(record, row) : 0;
}

bool ZTDocumentModifierDB::RemoveRows(std::vector<int32_t>& ids, const ZTDocumentModifier& record) {
    ids.clear();
    // With an element id, path and identity play no part, and ids stays empty.
    if (record.GetElementId() != kDocumentNoElement) return m_table.DeleteRowById(record.GetElementId());
    SetKeyTerms(record);
    std::vector<int64_t> rows;
    m_table.GetRowIds(rows);
    m_table.ClearConditions();
    bool all = true;
    for (int64_t id : rows) {
        // The delete stands before "&& all" on purpose: the other way round, the first failure
        // would short-circuit and leave the remaining rows undeleted.
        all = m_table.DeleteRowById(id) && all;
        ids.push_back(int32_t(id));
    }
    return all;
}

// ---- DocumentInterpret ----

ZTDocumentInterpretDB::ZTDocumentInterpretDB(ZTDB& db) { db.OpenTable(m_table, kDocumentInterpretTable); }

ZTDocumentInterpretDB::~ZTDocumentInterpretDB() = default;

// Keeps a single row per element by reusing the one found, so new words replace the old text.
int32_t ZTDocumentInterpretDB::SetFreeWord(int32_t elementId, const ZTString& text) {
    m_table.SetCondition(ZTDBConditional(kModifierID, kEqual, ZTDBVariant(elementId)));
    ZTDBTableRow row;
    FindOrAppend(m_table, row);
    WriteRow(row, elementId, &text);
    return 0;
}

void ZTDocumentInterpretDB::WriteRow(ZTDBTableRow& row, int32_t elementId, const ZTString* text) {
    row.SetValue(kModifierID, ZTDBVariant(elementId));
    // A null text leaves the stored words alone, while an empty text overwrites them.
    if (text) row.SetValue(kFreeWord, ZTDBVariant(std::make_shared<ZTString>(*text)));
    row.WriteValues();
    row.ClearRequests();
}

bool ZTDocumentInterpretDB::DeleteRows(int32_t elementId) {
    // This condition is what confines the delete to one element, so it may be cleared only after
    // DeleteRows has run.
    m_table.SetCondition(ZTDBConditional(kModifierID, kEqual, ZTDBVariant(elementId)));
    const bool deleted = m_table.DeleteRows();
    m_table.ClearConditions();
    return deleted;
}

// ---- CatalogMetaData ----

ZTCatalogDocumentMetaDBItemDB::ZTCatalogDocumentMetaDBItemDB(ZTDB& db) {
    db.OpenTable(m_table, kDocumentMetaDataTable);
    // Needed before the first write, because that is when missing columns are added. With the
    // default, older rows hold 0 in a new column; a NULL would match neither "equal to 0" nor "not
    // equal to 0" in the enumerator's filters.
    m_table.SetZeroDefault(1);
}

ZTCatalogDocumentMetaDBItemDB::~ZTCatalogDocumentMetaDBItemDB() = default;

int32_t ZTCatalogDocumentMetaDBItemDB::SetMetaData(int32_t elementId, const ZTCatalogDocumentDBItem& item) {
    m_table.SetCondition(ZTDBConditional(kModifierID, kEqual, ZTDBVariant(elementId)));
    ZTDBTableRow row;
    FindOrAppend(m_table, row);
    WriteRow(row, elementId, item);
    return 0;
}

void ZTCatalogDocumentMetaDBItemDB::SetMetaDataColumns(int32_t elementId, const ZTCatalogDocumentDBItem& item,
                                                       const std::vector<ZTString>& columns) {
    m_table.SetCondition(ZTDBConditional(kModifierID, kEqual, ZTDBVariant(elementId)));
    ZTDBTableRow row;
    const bool found = m_table.FindFirstRow(row);
    m_table.ClearConditions();
    // FindOrAppend would not do here: it could add a row that then receives only the selected
    // columns. The full write gives the new row all of them.
    if (!found) {
        SetMetaData(elementId, item);
        return;
    }
    WriteRow(row, elementId, item, &columns);
}

void ZTCatalogDocumentMetaDBItemDB::WriteRow(ZTDBTableRow& row, int32_t elementId,
                                             const ZTCatalogDocumentDBItem& item,
                                             const std::vector<ZTString>* selection) {
    auto put = [&](const ZTString& column, const ZTDBVariant& value) { SetSelectedValue(row, selection, column, value); };
    // The dates and the tail are handed over as callbacks, so PutCatalogMetaValues settles where
    // they fall among the values it puts itself.
    const auto dates = [&] {
        put(ZTString("RegistDate"), TextOrNull(item.RegistDate()));
        put(ZTString("UpdateDate"), TextOrNull(item.UpdateDate()));
    };
    const auto tail = [&] {
        // The enumerator filters and sorts on these columns, comparing them with 0.
        put(ZTString("CloudSync"), CatalogTruth(item.GetCloudSync()));
        put(ZTString("Favorite"), CatalogTruth(item.GetFavorite()));
        put(ZTString("ExportFanzine"), CatalogTruth(item.GetExportFanzine()));
        put(ZTString("ExportKindle"), CatalogTruth(item.GetExportKindle()));
        put(ZTString("ExportEpub"), CatalogTruth(item.GetExportEpub()));
        put(ZTString("ExportNetPrint"), CatalogTruth(item.GetExportNetPrint()));
    };
    PutCatalogMetaValues(put, elementId, item, "Kind", item.Kind(), "Alias", ZTDBVariant(item.GetAlias()), dates, tail);
    row.WriteValues();
    row.ClearRequests();
}

bool ZTCatalogDocumentMetaDBItemDB::DeleteRows(int32_t elementId) {
    m_table.SetCondition(ZTDBConditional(kModifierID, kEqual, ZTDBVariant(elementId)));
    const bool deleted = m_table.DeleteRows();
    m_table.ClearConditions();
    return deleted;
}

// ---- Wrappers ----

int32_t AddDocumentRow(ZTDB& db, ZTDocumentModifier& record) {
    // The row id is not asked for, since the record itself carries it afterwards as its element
    // id.
    ZTDocumentModifierDB(db).FindOrAddRow(nullptr, record);
    return 0;
}

void UpdateDocumentRow(ZTDB& db, const ZTDocumentModifier& key, ZTDocumentModifier& replacement) {
    ZTDocumentModifierDB(db).UpdateRows(key, replacement);
}

int32_t ReadDocumentRowById(ZTDB& db, ZTDocumentModifier& record, int32_t elementId) {
    ZTDocumentModifierDB binder(db);
    ZTDBTableRow row;
    // Attaches by id without a search, so the record's own path and identity do not matter and are
    // replaced by what the row holds.
    binder.GetTable().AttachRow(row, elementId);
    return binder.ReadRow(record, row);
}

int32_t FindDocumentRow(ZTDB& db, ZTDocumentModifier& record) { return ZTDocumentModifierDB(db).FindRow(record); }

// Moves a document to a new path or identity, which UpdateRows cannot do by key because it
// searches with the replacement's values. FindRow also refills old from the catalog, and its
// element id then names the row to overwrite. Nothing is written when old is not found or its row
// is rejected.
void ReplaceDocumentRow(ZTDB& db, ZTDocumentModifier& old, ZTDocumentModifier& replacement) {
    ZTDocumentModifierDB binder(db);
    if (!binder.FindRow(old)) return;
    ZTDBTableRow row;
    binder.GetTable().AttachRow(row, old.GetElementId());
    binder.WriteRow(row, replacement);
}

bool RemoveDocumentRow(ZTDB& db, const ZTDocumentModifier& record) {
    std::vector<int32_t> ids;
    return ZTDocumentModifierDB(db).RemoveRows(ids, record);
}

void MakeDocumentFreeWord(ZTString& out, const ZTStringList& words) {
    out.Clear();
    for (const auto& word : words) {
        if (!word) continue;
        ZTString folded;
        ToSearchForm(folded, *word);
        // The test is on the search form, not the word, so a word that folds to nothing adds no
        // entry.
        if (IsEmpty(folded)) continue;
        // Looking at out rather than at a position keeps a leading tab away when the first words
        // are skipped: forms "", "a", "b" give "a", a tab, "b".
        if (!IsEmpty(out)) out.Append(ZTString(std::u16string_view(u"\t")));
        out.Append(folded);
    }
}

// An empty list still writes a row, with an empty text; RemoveDocumentFreeWords is the call that
// deletes it.
int32_t SetDocumentFreeWords(ZTDB& db, int32_t elementId, const ZTStringList& words) {
    ZTString text;
    MakeDocumentFreeWord(text, words);
    ZTDocumentInterpretDB(db).SetFreeWord(elementId, text);
    return 0;
}

bool RemoveDocumentFreeWords(ZTDB& db, int32_t elementId) { return ZTDocumentInterpretDB(db).DeleteRows(elementId); }

int32_t SetDocumentMetaData(ZTDB& db, int32_t elementId, const ZTCatalogDocumentDBItem& item) {
    ZTCatalogDocumentMetaDBItemDB(db).SetMetaData(elementId, item);
    return 0;
}

void SetDocumentMetaDataColumns(ZTDB& db, int32_t elementId, const ZTCatalogDocumentDBItem& item,
                                const std::vector<ZTString>& columns) {
    ZTCatalogDocumentMetaDBItemDB(db).SetMetaDataColumns(elementId, item, columns);
}

void WriteDocumentColumns(ZTDB& db, int32_t elementId, ZTDocumentModifier& record,
                          const std::vector<ZTString>& columns) {
    // With nothing selected there is nothing to write, so the table is not even opened, and the
    // record keeps its element id.
    if (columns.empty()) return;
    ZTDocumentModifierDB binder(db);
    ZTDBTableRow row;
    binder.GetTable().AttachRow(row, elementId);
    binder.WriteRow(row, record, &columns);
}

void WriteDocumentMetaDataColumns(ZTDB& db, int64_t rowId, int32_t elementId, const ZTCatalogDocumentDBItem& item,
                                  const std::vector<ZTString>& columns) {
    if (columns.empty()) return;
    ZTCatalogDocumentMetaDBItemDB binder(db);
    ZTDBTableRow row;
    // Two different ids are at work: rowId is the metadata row's own and picks the row, while
    // elementId is the document's and goes to WriteRow as the value for ModifierID.
    binder.GetTable().AttachRow(row, rowId);
    binder.WriteRow(row, elementId, item, &columns);
}

bool RemoveDocumentMetaData(ZTDB& db, int32_t elementId) {
    return ZTCatalogDocumentMetaDBItemDB(db).DeleteRows(elementId);
}

} // namespace Zantor
