#include "framework/library/material/ZTMaterialEnumerator.h"

#include "framework/library/material/CatalogSearchTerms.h"

#include <cstdlib>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBConditional.h"
#include "framework/db/ZTDBSQLText.h"
#include "framework/db/ZTDBSource.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialCatalogDB.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/library/tags/ZTTagTables.h"

namespace Zantor {

namespace {

constexpr int32_t kEqual = 0;
constexpr int32_t kNotEqual = 1;

using namespace catalogsearch;

const ZTString kModifierID("ModifierID");

void FolderTagSubSelect(ZTDBComplexConditional& list, const ZTMaterialSetAttribute& a) {
    const bool exact = Present(a.GetFolderTags());
    const auto& items = exact ? a.GetFolderTags() : a.GetFolderTagTrees();
    if (!Present(items)) return;
    AndFolderTagSubSelect(list, kMaterialModifierTable, *items, !exact);
}

ZTDBConditional Meta(const char* column, int32_t value) {
    return ZTDBConditional(kCatalogMetaDataTable, ZTString(column), kEqual, ZTDBVariant(value));
}

// (A = a1 OR A = a2 ...)
ZTDBComplexConditional AliasAny(std::initializer_list<int32_t> aliases) {
    ZTDBComplexConditional g;
    for (int32_t a : aliases) g.Or(Meta("MaterialAlias", a));
    return g;
}

ZTDBComplexConditional AliasAndInCatalog(int32_t alias, int32_t inCatalog) {
    ZTDBComplexConditional g;
    g.And(Meta("MaterialAlias", alias));
    g.And(Meta("InCatalog", inCatalog));
    return g;
}

ZTDBComplexConditional InstalledAliases() {
    ZTDBComplexConditional g;
    g.OrGroup(AliasAndInCatalog(1, 0));
    g.OrGroup(AliasAndInCatalog(101, 0));
    return g;
}

void StateSubSelect(ZTDBComplexConditional& list, const ZTMaterialSetAttribute& a) {
    const int32_t filter = a.GetStateFilter();
    ZTDBComplexConditional s;
    if (filter >= 0) {
        switch (filter) {
        case 0: {
            ZTDBComplexConditional g;
            g.Or(Meta("MaterialAlias", 0));
            g.Or(Meta("MaterialAlias", 2));
            g.OrGroup(AliasAndInCatalog(1, 1));
            g.Or(Meta("MaterialAlias", 100));
            g.OrGroup(AliasAndInCatalog(101, 2));
            g.Or(Meta("MaterialAlias", 3));
            g.Or(Meta("MaterialAlias", 403));
            s.AndGroup(g);
            break;
        }
        case 1: s.AndGroup(AliasAny({0, 100})), s.And(Meta("Created", 1)); break;
        case 2: s.AndGroup(AliasAny({0, 100})), s.And(Meta("Downloaded", 1)); break;
        case 3:
            s.AndGroup(AliasAny({0, 100}));
            s.And(Meta("Uploadable", 1));
            s.And(Meta("ReadOnly", 0));
            break;
        case 4: s.AndGroup(InstalledAliases()), s.And(Meta("Created", 1)); break;
        case 5: s.AndGroup(InstalledAliases()), s.And(Meta("Downloaded", 1)); break;
        case 6: s.AndGroup(InstalledAliases()); break;
        default: break;
        }
    } else {
        // Without state conditions the kind conditions below still apply.
        const int32_t alias = a.GetMaterialAlias();
        if (alias != -1) s.And(Meta("MaterialAlias", alias));
        if (a.GetUploaded() != -1) s.And(Meta("Uploaded", a.GetUploaded()));
        if (a.GetInCatalog() != -1) {
            if (a.GetInCatalog() == 0) {
                s.And(Meta("InCatalog", 0));
            } else if (alias == -1) {
                ZTDBComplexConditional g;
                g.Or(Meta("InCatalog", 1));
                g.Or(Meta("InCatalog", 2));
                s.AndGroup(g);
            } else {
                s.And(Meta("InCatalog", IsCloudHuskKind(alias) || IsAliasCode200Or201(alias) ? 2 : 1));
            }
        }
        if (a.GetCloudSyncError() != -1) s.And(Meta("CloudSyncError", a.GetCloudSyncError()));
    }
    const ZTString kind("MaterialKind");
    if (Present(a.GetKinds())) {
        ZTDBComplexConditional g;
        for (const auto& k : *a.GetKinds())
            if (k) g.Or(ZTDBConditional(kCatalogMetaDataTable, kind, kEqual, Text(*k)));
        if (g.HasTerms()) s.AndGroup(g);
    }
    if (Present(a.GetExcludedKinds())) {
        ZTDBComplexConditional g;
        for (const auto& k : *a.GetExcludedKinds())
            if (k) g.And(ZTDBConditional(kCatalogMetaDataTable, kind, kNotEqual, Text(*k)));
        if (g.HasTerms()) s.AndGroup(g);
    }
    if (Present(a.GetExcludedAliasKinds())) {
        ZTDBComplexConditional kinds;
        for (const auto& k : *a.GetExcludedAliasKinds())
            if (k) kinds.Or(ZTDBConditional(kCatalogMetaDataTable, kind, kEqual, Text(*k)));
        if (kinds.HasTerms()) {
            ZTDBComplexConditional g;
            g.AndGroup(kinds);
            g.And(Meta("MaterialAlias", 2));
            s.AndNotGroup(g);
        }
    }
    if (!s.HasTerms()) return;
    list.And(IdSubSelect(kMaterialModifierTable, kModifierID, kCatalogMetaDataTable, s));
}

ZTDBConditional Column(const char* column, const ZTDBVariant& value) {
    return ZTDBConditional(kMaterialModifierTable, ZTString(column), kEqual, value);
}

template <class Item>
bool SameName(const std::shared_ptr<Item>& a, const std::shared_ptr<ZTSystemTagCloudItem>& b) {
    return a && b && ZTString::IsEqual(a->GetName(), b->GetName(), kStringFoldCase);
}

void RemoveFirstEqual(ZTSystemTagItemList& collected, const std::shared_ptr<ZTSystemTagCloudItem>& item) {
    for (auto it = collected.begin(); it != collected.end(); ++it)
        if (SameName(*it, item)) {
            collected.erase(it);
            return;
        }
}

} // namespace

ZTMaterialEnumerator::ZTMaterialEnumerator(const std::shared_ptr<ZTMaterialManager>& manager) : m_manager(manager) {
    Reset();
}

ZTMaterialEnumerator::~ZTMaterialEnumerator() = default;

void ZTMaterialEnumerator::Reset() {
    m_query = std::make_shared<ZTDBTable>();
    m_attribute = std::make_shared<ZTMaterialSetAttribute>();
    m_returnedCount = 0;
    m_matchCount = 0;
    m_matchIds.clear();
    m_matches.clear();
    m_matchesRead = false;
}

void ZTMaterialEnumerator::SetAttribute(const ZTMaterialSetAttribute& attribute) {
    Reset();
    m_attribute->Assign(attribute);
}

bool ZTMaterialEnumerator::BuildConditions(ZTDBComplexConditional& where, ZTDB& connection,
                                           const std::shared_ptr<ZTMaterialSetAttribute>& attribute, bool withTags,
                                           bool withExtraSystemTags, bool withFreeWords) {
    if (!attribute || !connection.HasTable(kMaterialModifierTable)) return false;
    const ZTMaterialSetAttribute& a = *attribute;

    ZTDBComplexConditional tags;
    auto systemTags = [&](const std::shared_ptr<ZTSystemTagItemList>& list, bool all) {
        AndTagSubSelect(tags, kMaterialModifierTable, kSystemTagMap, kSystemTagTable, Names(list), all, Present(list));
    };
    systemTags(a.GetSystemTagsAll(), true);
    systemTags(a.GetSystemTagsAny(), false);
    if (withExtraSystemTags) {
        systemTags(a.GetExtraSystemTagsAll(), true);
        systemTags(a.GetExtraSystemTagsAny(), false);
    }
    if (withTags)
        AndTagSubSelect(tags, kMaterialModifierTable, kTagMap, kTagTable, Names(a.GetTags()), true,
                        Present(a.GetTags()));
    FolderTagSubSelect(tags, a);
    StateSubSelect(tags, a);

    if (a.GetCatalogUuid()) where.And(Column("CatalogUuid", Text(*a.GetCatalogUuid())));
    if (a.GetMaterialUuid()) where.And(Column("MaterialUuid", Text(*a.GetMaterialUuid())));
    if (Present(a.GetMaterialUuids())) {
        ZTDBComplexConditional uuids;
        for (const auto& uuid : *a.GetMaterialUuids())
            if (uuid) uuids.Or(Column("MaterialUuid", Text(*uuid)));
        if (uuids.HasTerms()) where.AndGroup(uuids);
    }
    if (a.GetCatalogContentId()) where.And(Column("CatalogContentId", ContentId(*a.GetCatalogContentId())));
    if (a.GetMaterialContentId()) where.And(Column("MaterialContentId", ContentId(*a.GetMaterialContentId())));
    if (a.GetMaterialName().GetLength()) where.And(Column("MaterialName", Text(a.GetMaterialName())));
    std::vector<int32_t> pathTypes;
    a.GetPathTypes(pathTypes);
    AndPathTypes(where, kMaterialModifierTable, pathTypes);
    if (tags.HasTerms()) where.AndGroup(tags);

    if (withFreeWords && Present(a.GetFreeWords())) {
        if (!connection.HasTable(kMaterialInterpretTable)) return false;
        AndFreeWordSubSelect(where, kMaterialModifierTable, kMaterialInterpretTable, Texts(a.GetFreeWords()));
    }
    return true;
}

bool ZTMaterialEnumerator::BuildQuery(ZTDBTable& table, ZTDB& connection,
                                      const std::shared_ptr<ZTMaterialSetAttribute>& attribute, bool withTags,
                                      bool withExtraSystemTags, bool withFreeWords) {
    ZTDBComplexConditional where;
    if (!BuildConditions(where, connection, attribute, withTags, withExtraSystemTags, withFreeWords)) return false;
    connection.OpenTable(table, kMaterialModifierTable);
    if (where.HasTerms()) table.SetConditionGroup(where);
    const int32_t key = attribute->GetSortKey(), direction = attribute->GetSortDirection();
    if (key >= 1 && key <= 3 && direction != 0) {
        const int32_t descending = direction == 2 ? 1 : 0;
        if (key == 2) table.AddOrder(kMaterialModifierTable, ZTString("CreateTime"), descending);
        if (key == 3) table.AddOrder(kMaterialModifierTable, ZTString("UpdateTime"), descending);
        const ZTString natural("NatMaterialName");
        if (HasColumn(table, natural)) table.AddOrder(kMaterialModifierTable, natural, descending);
        table.AddOrder(kMaterialModifierTable, ZTString("MaterialName"), descending);
    }
    return true;
}

bool ZTMaterialEnumerator::RunQuery(ZTDB& connection) {
    if (m_matchCount != 0) return true;
    m_query = std::make_shared<ZTDBTable>();
    m_matchIds.clear();
    if (!BuildQuery(*m_query, connection, m_attribute, true, true, true)) return false;
    std::vector<int64_t> ids;
    SelectUnjoinedRowIds(connection, kMaterialModifierTable, *m_query, ids);
    for (int64_t id : ids) m_matchIds.push_back(TagTableId(id));
    m_matchCount = int32_t(m_matchIds.size());
    return true;
}

bool ZTMaterialEnumerator::ReadMatches(ZTDB& connection, const ZTMaterialModifier& like) {
    m_query = std::make_shared<ZTDBTable>();
    m_matchIds.clear();
    m_matches.clear();
    if (!BuildQuery(*m_query, connection, m_attribute, true, true, true)) return false;
    ZTMaterialModifierDB().ReadRecords(*m_query, like.IsCatalogRecord(), m_matches);
    for (const auto& match : m_matches) m_matchIds.push_back(TagTableId(match.rowId));
    m_matchCount = int32_t(m_matchIds.size());
    m_matchesRead = true;
    m_matchesState = m_manager->GetConnections().GetReadState(connection);
    return true;
}


bool ZTMaterialEnumerator::Next(ZTMaterialModifier& record, bool openForReading) {
    return NextOrUnread(record, openForReading) == Lookup::kFound;
}

ZTMaterialEnumerator::Lookup ZTMaterialEnumerator::NextOrUnread(ZTMaterialModifier& record, bool openForReading) {
    return ReadCatalog(m_manager.get(), openForReading, Lookup::kUnread, [&](ZTDB& db) {
        // A catalog without the material table yet holds no match. The first call reads the matches with
        // their columns in the match query itself; after a count or an id list the ids' rows are read one by
        // one.
        if (m_matchCount == 0 && !m_matchesRead && !ReadMatches(db, record)) return Lookup::kNone;
        if (m_matchesRead && m_returnedCount < m_matchCount && !(m_manager->GetConnections().GetReadState(db) == m_matchesState)) m_matchesRead = false;
        if (!m_matchesRead && !RunQuery(db)) return Lookup::kNone;
        while (m_returnedCount < m_matchCount) {
            const size_t at = size_t(m_returnedCount++);
            if (m_matchesRead ? m_matches[at].Apply(record)
                              : ZTMaterialModifierDB().ReadRecord(db, record, m_matchIds[at]) == 1)
                return Lookup::kFound;
        }
        return Lookup::kNone;
    });
}

bool ZTMaterialEnumerator::GetMatchIds(std::vector<int32_t>& out, bool openForReading) {
    out.clear();
    const bool found = ReadCatalog(m_manager.get(), openForReading, false, [&](ZTDB& db) {
        if (!RunQuery(db)) return false;
        out = m_matchIds;
        m_returnedCount = m_matchCount;
        return !out.empty();
    });
    if (!found) out.clear();
    return found;
}

int32_t ZTMaterialEnumerator::Count(bool openForReading) {
    ReadCatalog(m_manager.get(), openForReading, false, [&](ZTDB& db) {
        if (RunQuery(db)) m_returnedCount = m_matchCount;
        return true;
    });
    return m_returnedCount;
}

bool ZTMaterialEnumerator::HasTagConditions() const {
    if (!m_attribute) return false;
    const ZTMaterialSetAttribute& a = *m_attribute;
    return Present(a.GetTags()) || Present(a.GetExtraSystemTagsAll()) || Present(a.GetExtraSystemTagsAny()) ||
           Present(a.GetSystemTagsAll()) || Present(a.GetSystemTagsAny()) || Present(a.GetFreeWords());
}

int32_t ZTMaterialEnumerator::CollectPass(ZTDB& db, bool full, ZTTagItemList* tags, ZTSystemTagItemList* systemTags,
                                          const std::function<bool()>& keepGoing, bool orderTags,
                                          bool orderSystemTags) {
    auto ask = [&] { return !keepGoing || keepGoing(); };
    if (!ask()) return 0;
    ZTDBComplexConditional where;
    if (!BuildConditions(where, db, m_attribute, full, full, full)) return 2;
    if (!HasMatches(db, kMaterialModifierTable, where)) return 2;
    if (!ask()) return 0;
    if (tags) CollectTagTitles(db, kMaterialModifierTable, kTagTable, kTagMap, where, orderTags, *tags);
    if (!ask()) return 0;
    if (systemTags) {
        CollectTagTitles(db, kMaterialModifierTable, kSystemTagTable, kSystemTagMap, where, orderSystemTags,
                         *systemTags);
        RemoveSelectedSystemTags(*m_attribute, *systemTags, full);
    }
    return 1;
}

int32_t ZTMaterialEnumerator::CollectTags(ZTTagItemList* filteredTags, ZTTagItemList* allTags,
                                          ZTSystemTagItemList* filteredSystemTags, ZTSystemTagItemList* allSystemTags,
                                          bool openForReading, const std::function<bool()>& keepGoing,
                                          bool orderTagsByTitle, bool orderSystemTagsByTitle) {
    if (!filteredTags && !allTags && !filteredSystemTags && !allSystemTags) return -1;
    return ReadCatalog(m_manager.get(), openForReading, int32_t(-1), [&](ZTDB& db) {
        int32_t result = 1;
        if (filteredTags || filteredSystemTags)
            result = CollectPass(db, false, filteredTags, filteredSystemTags, keepGoing, orderTagsByTitle,
                                 orderSystemTagsByTitle);
        if (result == 1 && (allTags || allSystemTags))
            result = CollectPass(db, true, allTags, allSystemTags, keepGoing, orderTagsByTitle, orderSystemTagsByTitle);
        return result;
    });
}

void ZTMaterialEnumerator::RemoveSelectedSystemTags(const ZTMaterialSetAttribute& attribute,
                                                    ZTSystemTagItemList& collected, bool onlyAll) {
    if (attribute.GetSystemTagsAll())
        for (const auto& item : *attribute.GetSystemTagsAll()) RemoveFirstEqual(collected, item);
    if (onlyAll || !attribute.GetSystemTagsAny()) return;
    int32_t present = 0;
    for (const auto& item : *attribute.GetSystemTagsAny())
        for (const auto& c : collected)
            if (SameName(c, item)) {
                ++present;
                break;
            }
    if (present > 1) return;
    for (const auto& item : *attribute.GetSystemTagsAny()) RemoveFirstEqual(collected, item);
}

} // namespace Zantor
