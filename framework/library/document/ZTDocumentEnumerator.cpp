/*
 * Turns a search attribute into a query on the document table and hands out the matches one by
 * one, as a page of ids, as a count or as the tags they carry. SetAttribute resets the state; the
 * first call that needs results runs the query through RunQuery, and a non-empty id list is then
 * kept and walked page by page. CollectTags shares BuildConditions but runs queries of its own and
 * leaves the cursor alone. Tags, metadata and words filter through sub-selects, and only the sorts
 * on metadata columns join that table.
 */
#include "framework/library/document/ZTDocumentEnumerator.h"

#include <algorithm>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBConditional.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/document/ZTDocumentCatalogDB.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/material/CatalogSearchTerms.h"
#include "framework/library/tags/ZTTagTables.h"

namespace Zantor {

namespace {

using namespace catalogsearch;

constexpr int32_t kEqual = 0;
constexpr int32_t kNotEqual = 1;

const ZTString kModifierID("ModifierID");

// The kinds that sort key 5 brings forward, in this order.
const char* const kSortedKinds[] = {"gulvanebg",     "gulvaneobject",  "gulvanecharacter", "gulvanework",
                                    "ostranework",   "briselwork",     "ostranebg",        "ostraneobject",
                                    "ostranecharacter", "ostranefeature", "velmorapage",   "quilvaneformat",
                                    "velmorawork",   "velmorawork2",   "tamvoro",          "tdv"};

ZTDBConditional Meta(const char* column, int32_t op, int32_t value) {
    return ZTDBConditional(kDocumentMetaDataTable, ZTString(column), op, ZTDBVariant(value));
}

// The restriction that applies by default: Alias must be 1 or 101.
ZTDBComplexConditional InstalledAliases() {
    ZTDBComplexConditional g;
    g.Or(Meta("Alias", kEqual, 1));
    g.Or(Meta("Alias", kEqual, 101));
    return g;
}

// Collects the metadata terms into one sub-select, so a single metadata row has to satisfy them
// together. A document filter of 0 or more takes the place of the separate state values, which are
// then ignored; the kind lists apply in both cases.
void MetaDataSubSelect(ZTDBComplexConditional& list, const ZTDocumentSetAttribute& a) {
    ZTDBComplexConditional s;
    const int32_t filter = a.GetDocumentFilter();
    if (filter >= 0) {
        switch (filter) {
        case ZTDocumentSetAttribute::kFilterCloudSync: s.And(Meta("CloudSync", kNotEqual, 0)); break;
        case ZTDocumentSetAttribute::kFilterNotCloudSync: s.And(Meta("CloudSync", kEqual, 0)); break;
        case ZTDocumentSetAttribute::kFilterExportKindle: s.And(Meta("ExportKindle", kNotEqual, 0)); break;
        case ZTDocumentSetAttribute::kFilterExportFanzine: s.And(Meta("ExportFanzine", kNotEqual, 0)); break;
        case ZTDocumentSetAttribute::kFilterExportEpub: s.And(Meta("ExportEpub", kNotEqual, 0)); break;
        case ZTDocumentSetAttribute::kFilterExportNetPrint: s.And(Meta("ExportNetPrint", kNotEqual, 0)); break;
        default: break;
        }
        // Filter numbers above kFilterExportNetPrint go without the alias restriction.
        if (filter <= ZTDocumentSetAttribute::kFilterExportNetPrint) s.AndGroup(InstalledAliases());
    } else {
        const int32_t alias = a.GetAlias();
        // -1 stands for "not set". Only when all five values are unset does the default alias
        // restriction come in; setting any one of them lifts it.
        if (alias == -1 && a.GetUploaded() == -1 && a.GetInCatalog() == -1 && a.GetCloudSyncError() == -1 &&
            a.GetCloudSync() == -1) {
            s.AndGroup(InstalledAliases());
        } else {
            if (alias != -1) s.And(Meta("Alias", kEqual, alias));
            if (a.GetUploaded() != -1) s.And(Meta("Uploaded", kEqual, a.GetUploaded()));
            // Apart from 0, the requested number is not compared itself; it only asks for
            // documents in the catalog. Without an alias that means 1 or 2. With one, the alias
            // decides: alias 101 looks for InCatalog 2, alias 1 for InCatalog 1.
            if (a.GetInCatalog() == 0) {
                s.And(Meta("InCatalog", kEqual, 0));
            } else if (a.GetInCatalog() != -1 && alias == -1) {
                ZTDBComplexConditional g;
                g.Or(Meta("InCatalog", kEqual, 1));
                g.Or(Meta("InCatalog", kEqual, 2));
                s.AndGroup(g);
            } else if (a.GetInCatalog() != -1) {
                const bool husk = alias == 100 || alias == 101 || alias == 200 || alias == 201;
                s.And(Meta("InCatalog", kEqual, husk ? 2 : 1));
            }
            if (a.GetCloudSyncError() != -1) s.And(Meta("CloudSyncError", kEqual, a.GetCloudSyncError()));
            if (a.GetCloudSync() != -1) s.And(Meta("CloudSync", kEqual, a.GetCloudSync()));
        }
    }
    const ZTString kind("Kind");
    if (Present(a.GetKinds())) {
        ZTDBComplexConditional g;
        for (const auto& k : *a.GetKinds())
            if (k) g.Or(ZTDBConditional(kDocumentMetaDataTable, kind, kEqual, Text(*k)));
        // A list of nothing but null entries builds no terms, and an empty group is not added.
        if (g.HasTerms()) s.AndGroup(g);
    }
    // Excluded kinds are joined by And: with Or, a row of kind "a" would pass an exclusion of "a"
    // and "b", because it differs from "b".
    if (Present(a.GetExcludedKinds())) {
        ZTDBComplexConditional g;
        for (const auto& k : *a.GetExcludedKinds())
            if (k) g.And(ZTDBConditional(kDocumentMetaDataTable, kind, kNotEqual, Text(*k)));
        if (g.HasTerms()) s.AndGroup(g);
    }
    // The terms test rows of the metadata table, so once there is one, a document without a
    // metadata row is not selected.
    if (s.HasTerms()) list.And(IdSubSelect(kDocumentModifierTable, kModifierID, kDocumentMetaDataTable, s));
}

// Only the items named "Favorite": the one system tag a search keeps when system tags are not applied.
std::shared_ptr<ZTSystemTagItemList> Favorites(const std::shared_ptr<ZTSystemTagItemList>& list) {
    if (!list) return nullptr;
    auto out = std::make_shared<ZTSystemTagItemList>();
    for (const auto& item : *list)
        if (item && ZTString::IsEqual(item->GetName(), ZTString("Favorite"), kStringFoldCase)) out->push_back(item);
    return out;
}

ZTDBConditional Column(const char* column, const ZTDBVariant& value) {
    return ZTDBConditional(kDocumentModifierTable, ZTString(column), kEqual, value);
}

// Sort keys run from 1 to 7, and order 2 means descending; key 0, order 0 or a key outside the
// range leaves the query unsorted. Key 1 has no case below and sorts by name alone. The direction
// holds for every column added, the tie-breaking names included.
void AddSortOrder(ZTDBTable& table, const ZTDocumentSetAttribute& a) {
    const int32_t key = a.GetSortKey();
    if (key == 0 || a.GetSortOrder() == 0 || key < 1 || key > 7) return;
    const int32_t descending = a.GetSortOrder() == 2 ? 1 : 0;
    auto meta = [&](const char* column) { table.AddOrder(kDocumentMetaDataTable, ZTString(column), descending); };
    switch (key) {
    case 2: table.AddOrder(kDocumentModifierTable, ZTString("CreateTime"), descending); break;
    case 3: table.AddOrder(kDocumentModifierTable, ZTString("UpdateTime"), descending); break;
    case 4: meta("Kind"); break;
    case 5: {
        meta("CloudSync");
        meta("Alias");
        // Each kind gets an order term of its own, so earlier names in the list weigh more.
        // Excluded kinds cannot occur in the result, and their terms are left out.
        for (const char* name : kSortedKinds) {
            const ZTString kind(name);
            bool excluded = false;
            if (a.GetExcludedKinds())
                for (const auto& k : *a.GetExcludedKinds())
                    excluded = excluded || (k && k->GetView() == kind.GetView());
            if (!excluded) table.AddCaseOrder(kDocumentMetaDataTable, ZTString("Kind"), kind, descending);
        }
        break;
    }
    case 6:
        meta("Favorite");
        meta("Kind");
        break;
    case 7:
        meta("ExportKindle");
        meta("ExportEpub");
        meta("ExportFanzine");
        meta("ExportNetPrint");
        meta("Kind");
        break;
    default: break;
    }
    const ZTString natural("NatDocumentName");
    // The natural key column may be absent from a catalog, and ordering by a missing column would
    // fail the query. DocumentName follows in either case and settles ties between equal natural
    // keys.
    if (HasColumn(table, natural)) table.AddOrder(kDocumentModifierTable, natural, descending);
    table.AddOrder(kDocumentModifierTable, ZTString("DocumentName"), descending);
}

} // namespace

ZTDocumentEnumerator::ZTDocumentEnumerator(const std::shared_ptr<ZTDocumentManager>& manager) : m_manager(manager) {
    if (m_manager) m_manager->GetCatalogPath(m_catalogPath);
    // Creates m_query and m_attribute, which SetAttribute and RunQuery use without a null test.
    Reset();
}

ZTDocumentEnumerator::~ZTDocumentEnumerator() = default;

// Setting m_total to 0 is what makes RunQuery query again. The page size is not touched, so it
// survives a new attribute.
void ZTDocumentEnumerator::Reset() {
    m_query = std::make_shared<ZTDBTable>();
    m_attribute = std::make_shared<ZTDocumentSetAttribute>();
    m_delivered = m_position = m_pageLength = m_total = m_pageIndex = 0;
    m_ids.clear();
    m_rows.clear();
    m_rowsRead = false;
}

void ZTDocumentEnumerator::SetAttribute(const ZTDocumentSetAttribute& attribute) {
    Reset();
    m_attribute->Assign(attribute);
}

void ZTDocumentEnumerator::StartPage() {
    m_pageIndex = m_delivered = m_position = 0;
    // With 25 matches a page size of 10 gives 10, and 7 matches give 7; a size of 0 or less puts
    // all matches on one page.
    m_pageLength = m_pageSize > 0 && m_pageSize < m_total ? m_pageSize : m_total;
}

void ZTDocumentEnumerator::SetPageSize(int32_t size) {
    // Setting the same size again keeps the cursor, whereas a different size goes back to the
    // first page.
    if (size == m_pageSize) return;
    m_pageSize = size;
    // No results are held yet; RunQuery calls StartPage itself once it knows the total.
    if (size > 0 && m_total == 0) return;
    StartPage();
}

// Fills where from the attribute; the three flags let CollectPass leave groups of conditions out.
// False means the search cannot have a result: there is no attribute, no document table, or words
// are asked for without a word table. The caller should then drop where, which may be partly
// filled.
bool ZTDocumentEnumerator::BuildConditions(ZTDBComplexConditional& where, ZTDB& connection,
                                           const std::shared_ptr<ZTDocumentSetAttribute>& attribute, bool applyTags,
                                           bool applySystemTags, bool applyFreeWords) {
    if (!attribute || !connection.HasTable(kDocumentModifierTable)) return false;
    const ZTDocumentSetAttribute& a = *attribute;

    ZTDBComplexConditional tags;
    auto systemTags = [&](const std::shared_ptr<ZTSystemTagItemList>& list, bool all) {
        AndTagSubSelect(tags, kDocumentModifierTable, kSystemTagMap, kSystemTagTable, Names(list), all, Present(list));
    };
    systemTags(applySystemTags ? a.GetSystemTags() : Favorites(a.GetSystemTags()), true);
    systemTags(applySystemTags ? a.GetAnySystemTags() : Favorites(a.GetAnySystemTags()), false);
    if (applyTags)
        AndTagSubSelect(tags, kDocumentModifierTable, kTagMap, kTagTable, Names(a.GetTags()), true,
                        Present(a.GetTags()));
    // The plain folder list wins: the list that includes sub-tags is looked at only when the plain
    // one is not present.
    if (Present(a.GetFolderTags()))
        AndFolderTagSubSelect(tags, kDocumentModifierTable, *a.GetFolderTags(), false);
    else if (Present(a.GetFolderTagsWithSubTags()))
        AndFolderTagSubSelect(tags, kDocumentModifierTable, *a.GetFolderTagsWithSubTags(), true);
    // Added whatever the flags say, so tag lists too cover only documents that pass the metadata
    // filter.
    MetaDataSubSelect(tags, a);

    // A pointer that is set counts even when its text is empty, and then asks for an empty column.
    // The name further down works differently: an empty one means no condition.
    if (a.GetCatalogUuid()) where.And(Column("CatalogUuid", Text(*a.GetCatalogUuid())));
    if (a.GetDocumentUuid()) where.And(Column("DocumentUuid", Text(*a.GetDocumentUuid())));
    if (a.GetCatalogContentId()) where.And(Column("CatalogContentId", ContentId(*a.GetCatalogContentId())));
    if (a.GetDocumentContentId()) where.And(Column("DocumentContentId", ContentId(*a.GetDocumentContentId())));
    ZTString name;
    a.GetDocumentName(name);
    if (name.GetLength()) where.And(Column("DocumentName", Text(name)));
    std::vector<int32_t> pathTypes;
    a.GetPathTypes(pathTypes);
    AndPathTypes(where, kDocumentModifierTable, pathTypes);
    if (a.GetDocumentPath()) {
        ZTString path;
        // The column holds the path with colons, as the row writer stores it, so the search text
        // needs the same conversion.
        BackslashesToColons(path, *a.GetDocumentPath());
        where.And(Column("DocumentPath", Text(path)));
    }
    if (tags.HasTerms()) where.AndGroup(tags);

    if (applyFreeWords && Present(a.GetFreeWords())) {
        // Leaving the word condition out here would list every document instead of none.
        if (!connection.HasTable(kDocumentInterpretTable)) return false;
        AndFreeWordSubSelect(where, kDocumentModifierTable, kDocumentInterpretTable, Texts(a.GetFreeWords()));
    }
    return true;
}

bool ZTDocumentEnumerator::BuildQuery(ZTDBTable& table, ZTDB& connection,
                                      const std::shared_ptr<ZTDocumentSetAttribute>& attribute, bool applyTags,
                                      bool applySystemTags, bool applyFreeWords) {
    ZTDBComplexConditional where;
    if (!BuildConditions(where, connection, attribute, applyTags, applySystemTags, applyFreeWords)) return false;
    connection.OpenTable(table, kDocumentModifierTable);
    const int32_t key = attribute->GetSortKey();
    // Keys 4 to 7 are the ones for which AddSortOrder names metadata columns, and these need the
    // join to be in reach.
    if (key >= 4 && key <= 7 && connection.HasTable(kDocumentMetaDataTable)) {
        ZTDBJoinTerms join;
        join.push_back(std::make_shared<const ZTDBConditional>(kDocumentModifierTable, kKey, kEqual,
                                                                kDocumentMetaDataTable, kModifierID));
        table.SetJoin(join);
    }
    if (where.HasTerms()) table.SetConditionGroup(where);
    AddSortOrder(table, *attribute);
    return true;
}

// Runs the query unless results are already held. It leaves m_ids filled in sort order, and with
// withColumns the full records as well, unless the sort needs the join. An empty result is not
// remembered, so the next call asks the catalog again.
bool ZTDocumentEnumerator::RunQuery(ZTDB& connection, bool withColumns) {
    if (m_total != 0) return true;
    m_query = std::make_shared<ZTDBTable>();
    m_ids.clear();
    m_rows.clear();
    m_rowsRead = false;
    if (!BuildQuery(*m_query, connection, m_attribute, true, true, true)) return false;
    std::vector<int64_t> ids;
    // The metadata join of the kind sorts may list a document once per metadata row.
    const int32_t key = m_attribute->GetSortKey();
    if (key >= 4 && key <= 7 && connection.HasTable(kDocumentMetaDataTable)) {
        m_query->GetRowIds(ids);
    } else if (withColumns) {
        ZTDocumentModifierDB::ReadRecords(*m_query, m_rows);
        // Rejected rows keep their place here, so that m_rows and m_ids stay parallel; they
        // therefore count in m_total as well.
        for (const auto& row : m_rows) ids.push_back(row.rowId);
        m_rowsRead = true;
        // Remembered so that NextOrUnread can tell whether the catalog has changed since the
        // records were read.
        m_rowsState = m_manager->GetConnections().GetReadState(connection);
    } else {
        SelectUnjoinedRowIds(connection, kDocumentModifierTable, *m_query, ids);
    }
    for (int64_t id : ids) m_ids.push_back(TagTableId(id));
    m_total = int32_t(m_ids.size());
    StartPage();
    return m_total != 0;
}

// Folds "end of page" and "catalog not read" into 0; use NextOrUnread where the difference
// matters.
int32_t ZTDocumentEnumerator::Next(ZTDocumentModifier& out, bool openForReading) {
    return NextOrUnread(out, openForReading) == Lookup::kFound ? 1 : 0;
}

ZTDocumentEnumerator::Lookup ZTDocumentEnumerator::NextOrUnread(ZTDocumentModifier& out, bool openForReading) {
    return ReadCatalog(m_manager.get(), openForReading, Lookup::kUnread, [&](ZTDB& db) {
        // Full records are loaded only if this call runs the query. After Count or GetPageIds the
        // ids are already there, and each record is read by id.
        if (!RunQuery(db, true)) return Lookup::kNone;
        // When the catalog has moved on, the records in memory are given up for the rest of this
        // result, but the id list stays; each document is then read fresh by its id.
        if (m_rowsRead && !(m_manager->GetConnections().GetReadState(db) == m_rowsState)) m_rowsRead = false;
        const int32_t base = m_pageSize > 0 ? m_pageSize * m_pageIndex : 0;
        // Both limits are needed: with 25 matches and pages of 10, the page at index 2 starts at
        // 20 and must stop after 5, although m_pageLength is still 10.
        while (m_delivered < m_pageLength && base + m_position < m_total) {
            const size_t at = size_t(base + m_position);
            // The cursor moves before the row is tried, so a rejected row uses up its place: a
            // page of 10 with 2 such rows yields 8 records.
            ++m_position;
            ++m_delivered;
            if ((m_rowsRead ? m_rows[at].Apply(out) : ReadDocumentRowById(db, out, m_ids[at])) == 1)
                return Lookup::kFound;
        }
        return Lookup::kNone;
    });
}

bool ZTDocumentEnumerator::GetPageIds(std::vector<int32_t>& out, bool openForReading) {
    out.clear();
    const bool found = ReadCatalog(m_manager.get(), openForReading, false, [&](ZTDB& db) {
        if (!RunQuery(db)) return false;
        const size_t first = m_pageSize > 0 ? size_t(m_pageSize) * size_t(m_pageIndex) : 0;
        // Cuts the last page short, and gives an empty range when the page starts beyond the end.
        const size_t end = m_pageSize > 0 ? std::min(m_ids.size(), first + size_t(m_pageSize)) : m_ids.size();
        for (size_t i = first; i < end; ++i) out.push_back(m_ids[i]);
        // Marks the page as used up, so a following Next finds nothing more on it.
        m_position = m_delivered = int32_t(out.size());
        return !out.empty();
    });
    if (!found) out.clear();
    return found;
}

int32_t ZTDocumentEnumerator::Count(bool openForReading) {
    // Counts the matches of all pages. It loads ids without records, so calling it before Next
    // makes Next read row by row.
    return ReadCatalog(m_manager.get(), openForReading, int32_t(0),
                       [&](ZTDB& db) { return RunQuery(db) ? m_total : 0; });
}

// Folder tags and metadata filters are not considered here.
bool ZTDocumentEnumerator::HasTagOrWordConditions() const {
    if (!m_attribute) return false;
    const ZTDocumentSetAttribute& a = *m_attribute;
    return Present(a.GetTags()) || Present(a.GetSystemTags()) || Present(a.GetAnySystemTags()) ||
           Present(a.GetFreeWords());
}

// Gives 1 when the lists were collected, 2 when nothing matches or the conditions cannot be built,
// and 0 when keepGoing asked to stop. It is asked before each costly step, and a null function
// means carry on. A stop can come after tags is filled and before systemTags is.
int32_t ZTDocumentEnumerator::CollectPass(ZTDB& db, bool applyTags, bool applySystemTags, bool applyFreeWords,
                                          ZTTagItemList* tags, ZTSystemTagItemList* systemTags,
                                          const std::function<bool()>& keepGoing, bool sortTags, bool sortSystemTags) {
    auto ask = [&] { return !keepGoing || keepGoing(); };
    if (!ask()) return 0;
    ZTDBComplexConditional where;
    if (!BuildConditions(where, db, m_attribute, applyTags, applySystemTags, applyFreeWords)) return 2;
    // Spares both title queries when no document is left.
    if (!HasMatches(db, kDocumentModifierTable, where)) return 2;
    if (!ask()) return 0;
    if (tags) CollectTagTitles(db, kDocumentModifierTable, kTagTable, kTagMap, where, sortTags, *tags);
    if (!ask()) return 0;
    if (systemTags)
        CollectTagTitles(db, kDocumentModifierTable, kSystemTagTable, kSystemTagMap, where, sortSystemTags,
                         *systemTags);
    return 1;
}

int32_t ZTDocumentEnumerator::CollectTags(ZTTagItemList* narrowTags, ZTTagItemList* matchingTags,
                                          ZTSystemTagItemList* narrowSystemTags,
                                          ZTSystemTagItemList* matchingSystemTags, bool openForReading,
                                          const std::function<bool()>& keepGoing, bool sortTags,
                                          bool sortSystemTags) {
    // -1 is also the fallback for a catalog that cannot be read, so it does not tell the two cases
    // apart.
    if (!narrowTags && !matchingTags && !narrowSystemTags && !matchingSystemTags) return -1;
    // Emptied up front, so no early exit leaves titles of a previous call behind.
    for (ZTTagItemList* l : {narrowTags, matchingTags})
        if (l) l->clear();
    for (ZTSystemTagItemList* l : {narrowSystemTags, matchingSystemTags})
        if (l) l->clear();
    return ReadCatalog(m_manager.get(), openForReading, int32_t(-1), [&](ZTDB& db) {
        int32_t result = 1;
        // A narrowing list must not be limited by the choice it serves, so its own kind of tag
        // condition is lifted and the other kept: with narrowTags alone, tags are off and system
        // tags still apply. Free words are left out of this pass.
        if (narrowTags || narrowSystemTags)
            result = CollectPass(db, !narrowTags, !narrowSystemTags, false, narrowTags, narrowSystemTags, keepGoing,
                                 sortTags, sortSystemTags);
        // This pass uses the whole attribute, and is skipped when the first one was stopped or
        // found no documents.
        if (result == 1 && (matchingTags || matchingSystemTags))
            result = CollectPass(db, true, true, true, matchingTags, matchingSystemTags, keepGoing, sortTags,
                                 sortSystemTags);
        return result;
    });
}

std::shared_ptr<ZTDocumentModel> FindDocumentModelByCatalogUuid(const std::shared_ptr<ZTDocumentManager>& manager,
                                                                 const ZTString& uuid) {
    // An empty uuid would become a real condition and could pick a document stored without one.
    if (!manager || uuid.GetLength() == 0) return nullptr;
    try {
        ZTDocumentSetAttribute a;
        a.SetCatalogUuid(&uuid);
        ZTDocumentEnumerator e(manager);
        e.SetAttribute(a);
        ZTDocumentModifier record;
        // Takes the first match and looks no further, even if several documents share the uuid.
        if (e.Next(record, true) != 1) return nullptr;
        return manager->MakeModel(record, false);
    } catch (...) {
        // Any failure reads as "not found", so callers need no handler but cannot tell an
        // unreadable catalog from a missing document.
        return nullptr;
    }
}

} // namespace Zantor
