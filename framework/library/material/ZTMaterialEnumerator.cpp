#include "framework/library/material/ZTMaterialEnumerator.h"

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
constexpr int32_t kLike = 6;
// One fixed escape character for every LIKE pattern; it escapes itself, so no text can widen a pattern.
constexpr char16_t kLikeEscape = u'\\';

const ZTString kKey("_ZT_ID");
const ZTString kTitle("Title");
const ZTString kTagId("TagId");
const ZTString kElementId("ElementId");
const ZTString kModifierID("ModifierID");
const ZTString kFreeWord("FreeWord");
const ZTString kTagTable("Tag");
const ZTString kTagMap("TableTagElementMap");
const ZTString kSystemTagTable("SystemTag");
const ZTString kSystemTagMap("TableSystemTagElementMap");
const ZTString kFolderTagTable("FolderTag");
const ZTString kFolderTagMap("TableFolderTagElementMap");

using Values = std::vector<ZTDBVariant>;

ZTDBVariant Text(const ZTString& s) { return ZTDBVariant(std::make_shared<ZTString>(s)); }

void Id(ZTString& sql, const ZTString& name) { AppendSQLIdentifier(sql, name); }
void Col(ZTString& sql, const ZTString& table, const ZTString& column) {
    AppendSQLIdentifier(sql, table);
    AppendSQLText(sql, ".");
    AppendSQLIdentifier(sql, column);
}

// "table"."_ZT_ID" IN(SELECT ... WHERE <group>): the group's own placeholders carried over in order.
ZTDBConditional SubSelect(const ZTString& head, const ZTDBComplexConditional& group, const char* tail) {
    ZTString sql = head;
    group.ToSQL(sql, true);
    AppendSQLText(sql, tail);
    std::vector<const ZTDBVariant*> refs;
    group.CollectValues(refs);
    Values values;
    for (const ZTDBVariant* v : refs) values.push_back(*v);
    return ZTDBConditional(sql, values);
}

// The head "MaterialModifier"."_ZT_ID" IN(SELECT "ElementId" FROM map INNER JOIN tags ON map."TagId" =
// tags."_ZT_ID" WHERE .
ZTString TagJoinHead(const ZTString& map, const ZTString& tags) {
    ZTString sql;
    Col(sql, kMaterialModifierTable, kKey);
    AppendSQLText(sql, " IN(SELECT ");
    Id(sql, kElementId);
    AppendSQLText(sql, " FROM ");
    Id(sql, map);
    AppendSQLText(sql, " INNER JOIN ");
    Id(sql, tags);
    AppendSQLText(sql, " ON ");
    Col(sql, map, kTagId);
    AppendSQLText(sql, " = ");
    Col(sql, tags, kKey);
    AppendSQLText(sql, " WHERE ");
    return sql;
}

// tags."Title" IN(?,...) over the non-empty names; count receives the number of distinct names written.
bool ValueTest(ZTString& sql, Values& values, const ZTString& tags, const std::vector<ZTString>& names,
               int32_t& count) {
    Col(sql, tags, kTitle);
    AppendSQLText(sql, " IN(");
    count = 0;
    std::vector<ZTString> written;
    for (const ZTString& name : names) {
        if (name.GetLength() == 0) continue;
        bool seen = false;
        for (const ZTString& w : written) seen = seen || w.GetView() == name.GetView();
        if (seen) continue;
        written.push_back(name);
        if (count++) AppendSQLText(sql, ",");
        AppendSQLText(sql, "?");
        values.push_back(Text(name));
    }
    AppendSQLText(sql, ")");
    return count > 0;
}

template <class List>
std::vector<ZTString> Names(const std::shared_ptr<List>& list) {
    std::vector<ZTString> out;
    if (list)
        for (const auto& item : *list)
            if (item) out.push_back(item->GetName());
    return out;
}

// A material carrying every listed tag (all) or at least one (any). Nothing for an absent list.
void TagSubSelect(ZTDBComplexConditional& list, const ZTString& map, const ZTString& tags,
                  const std::vector<ZTString>& names, bool all, bool listPresent) {
    if (!listPresent) return;
    ZTString sql = TagJoinHead(map, tags);
    Values values;
    int32_t count = 0;
    ValueTest(sql, values, tags, names, count);
    if (all) {
        // Distinct titles: a repeated tag row or mapping neither hides nor fakes a match.
        AppendSQLText(sql, " GROUP BY ");
        Id(sql, kElementId);
        AppendSQLText(sql, " HAVING ");
        AppendSQLInteger(sql, count);
        AppendSQLText(sql, " = count(DISTINCT ");
        Col(sql, tags, kTitle);
        AppendSQLText(sql, ")");
    }
    AppendSQLText(sql, ")");
    list.And(ZTDBConditional(sql, values));
}

template <class List>
bool Present(const std::shared_ptr<List>& list) {
    return list && !list->empty();
}

// The text as a LIKE pattern matching it literally.
ZTString LikeEscaped(const ZTString& text) {
    ZTString out;
    for (char16_t c : text.GetView()) {
        if (c == u'%' || c == u'_' || c == kLikeEscape) out.Append(&kLikeEscape, 1);
        out.Append(&c, 1);
    }
    return out;
}

ZTDBConditional LikeTerm(const ZTString& table, const ZTString& column, const ZTString& pattern) {
    ZTDBConditional term(table, column, kLike, Text(pattern));
    term.SetEscapeChar(kLikeEscape);
    return term;
}

void FolderTagSubSelect(ZTDBComplexConditional& list, const ZTMaterialSetAttribute& a) {
    const bool exact = Present(a.GetFolderTags());
    const auto& items = exact ? a.GetFolderTags() : a.GetFolderTagTrees();
    if (!Present(items)) return;
    ZTString sql = TagJoinHead(kFolderTagMap, kFolderTagTable);
    if (exact) {
        std::vector<ZTString> names;
        for (const auto& item : *items) {
            if (!item) continue;
            names.push_back(item->GetTitle());
            names.push_back(item->GetPath());
        }
        Values values;
        int32_t count = 0;
        ValueTest(sql, values, kFolderTagTable, names, count);
        AppendSQLText(sql, ")");
        list.And(ZTDBConditional(sql, values));
        return;
    }
    ZTDBComplexConditional likes;
    for (const auto& item : *items) {
        if (!item) continue;
        const ZTString title = LikeEscaped(item->GetTitle());
        const ZTString path = LikeEscaped(item->GetPath());
        likes.Or(LikeTerm(kFolderTagTable, kTitle, title));
        likes.Or(LikeTerm(kFolderTagTable, kTitle, path));
        for (const ZTString* below : {&item->GetTitle(), &item->GetPath()}) {
            if (below->GetLength() == 0) continue;
            ZTString pattern = LikeEscaped(*below);
            if (below->GetView().back() != u':') pattern.Append(ZTString(":"));
            pattern.Append(ZTString("%"));
            likes.Or(LikeTerm(kFolderTagTable, kTitle, pattern));
        }
    }
    if (!likes.HasTerms()) return;
    list.And(SubSelect(sql, likes, ")"));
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
        const int32_t alias = a.GetMaterialAlias();
        if (alias == -1 && a.GetUploaded() == -1 && a.GetInCatalog() == -1 && a.GetCloudSyncError() == -1) return;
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
    ZTString head;
    Col(head, kMaterialModifierTable, kKey);
    AppendSQLText(head, " IN(SELECT ");
    Id(head, kModifierID);
    AppendSQLText(head, " FROM ");
    Id(head, kCatalogMetaDataTable);
    AppendSQLText(head, " WHERE ");
    list.And(SubSelect(head, s, ")"));
}

ZTDBConditional Column(const char* column, const ZTDBVariant& value) {
    return ZTDBConditional(kMaterialModifierTable, ZTString(column), kEqual, value);
}

// Content ids are decimal texts of unsigned 32-bit numbers, compared as integers.
ZTDBVariant ContentId(const ZTString& text) {
    ZTData utf8;
    StringToUTF8(utf8, text);
    const std::string digits(reinterpret_cast<const char*>(utf8.GetBytes()), size_t(utf8.GetSize()));
    char* end = nullptr;
    const long long value = std::strtoll(digits.c_str(), &end, 10);
    if (digits.empty() || *end) return Text(text);
    return ZTDBVariant(int64_t(value));
}

bool HasColumn(ZTDBTable& table, const ZTString& name) {
    std::vector<ZTDBColumnInfo> columns;
    table.GetColumns(columns);
    for (const auto& c : columns)
        if (c.name && ZTString::IsEqual(*c.name, name, kStringFoldCase)) return true;
    return false;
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
    TagSubSelect(tags, kSystemTagMap, kSystemTagTable, Names(a.GetSystemTagsAll()), true, Present(a.GetSystemTagsAll()));
    TagSubSelect(tags, kSystemTagMap, kSystemTagTable, Names(a.GetSystemTagsAny()), false,
                 Present(a.GetSystemTagsAny()));
    if (withExtraSystemTags) {
        TagSubSelect(tags, kSystemTagMap, kSystemTagTable, Names(a.GetExtraSystemTagsAll()), true,
                     Present(a.GetExtraSystemTagsAll()));
        TagSubSelect(tags, kSystemTagMap, kSystemTagTable, Names(a.GetExtraSystemTagsAny()), false,
                     Present(a.GetExtraSystemTagsAny()));
    }
    if (withTags) TagSubSelect(tags, kTagMap, kTagTable, Names(a.GetTags()), true, Present(a.GetTags()));
    FolderTagSubSelect(tags, a);
    StateSubSelect(tags, a);

    if (a.GetCatalogUuid()) where.And(Column("CatalogUuid", Text(*a.GetCatalogUuid())));
    if (a.GetMaterialUuid()) where.And(Column("MaterialUuid", Text(*a.GetMaterialUuid())));
    if (a.GetCatalogContentId()) where.And(Column("CatalogContentId", ContentId(*a.GetCatalogContentId())));
    if (a.GetMaterialContentId()) where.And(Column("MaterialContentId", ContentId(*a.GetMaterialContentId())));
    if (a.GetMaterialName().GetLength()) where.And(Column("MaterialName", Text(a.GetMaterialName())));
    std::vector<int32_t> pathTypes;
    a.GetPathTypes(pathTypes);
    if (!pathTypes.empty()) {
        ZTDBComplexConditional g;
        for (int32_t t : pathTypes) g.Or(Column("PathType", ZTDBVariant(t)));
        where.AndGroup(g);
    }
    if (tags.HasTerms()) where.AndGroup(tags);

    if (withFreeWords && Present(a.GetFreeWords())) {
        // Words match through the interpret rows' link to their material, not through their own keys.
        if (!connection.HasTable(kMaterialInterpretTable)) return false;
        ZTDBComplexConditional words;
        for (const auto& word : *a.GetFreeWords()) {
            ZTString pattern("%");
            if (word) pattern.Append(LikeEscaped(*word));
            pattern.Append(ZTString("%"));
            words.And(LikeTerm(kMaterialInterpretTable, kFreeWord, pattern));
        }
        ZTString head;
        Col(head, kMaterialModifierTable, kKey);
        AppendSQLText(head, " IN(SELECT ");
        Id(head, kModifierID);
        AppendSQLText(head, " FROM ");
        Id(head, kMaterialInterpretTable);
        AppendSQLText(head, " WHERE ");
        ZTDBComplexConditional k;
        k.And(SubSelect(head, words, ")"));
        where.AndGroup(k);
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

bool ZTMaterialEnumerator::OpenForCall(bool openForReading, bool& opened) {
    opened = false;
    if (!m_manager) return false;
    if (!openForReading) return m_manager->IsReadOnlyOpen() != 0;
    // Inside this process's writable open a read-only open would wait for it: read through it instead.
    if (m_manager->IsWritableOpen()) return true;
    if (!m_manager->OpenReadOnly()) return false;
    opened = true;
    return true;
}

void ZTMaterialEnumerator::CloseAfterCall(bool opened) {
    if (opened) m_manager->CloseReadOnly();
}

bool ZTMaterialEnumerator::RunQuery(ZTDB& connection) {
    if (m_matchCount != 0) return true;
    m_query = std::make_shared<ZTDBTable>();
    m_matchIds.clear();
    if (!BuildQuery(*m_query, connection, m_attribute, true, true, true)) return false;
    std::vector<int64_t> ids;
    m_query->GetRowIds(ids);
    for (int64_t id : ids) m_matchIds.push_back(TagTableId(id));
    m_matchCount = int32_t(m_matchIds.size());
    return true;
}

bool ZTMaterialEnumerator::Next(ZTMaterialModifier& record, bool openForReading) {
    bool opened = false;
    if (!OpenForCall(openForReading, opened)) return false;
    bool found = false;
    try {
        ZTAutoCriticalSection guard(m_manager->GetConnections().GetLock());
        ZTDB& db = m_manager->GetOpenConnection();
        if (RunQuery(db)) {
            while (!found && m_returnedCount < m_matchCount) {
                const int32_t key = m_matchIds[size_t(m_returnedCount++)];
                found = ZTMaterialModifierDB().ReadRecord(db, record, key) == 1;
            }
        }
    } catch (const ZTException&) {
        found = false;
    }
    CloseAfterCall(opened);
    return found;
}

bool ZTMaterialEnumerator::GetMatchIds(std::vector<int32_t>& out, bool openForReading) {
    out.clear();
    bool opened = false;
    if (!OpenForCall(openForReading, opened)) return false;
    try {
        ZTAutoCriticalSection guard(m_manager->GetConnections().GetLock());
        if (RunQuery(m_manager->GetOpenConnection())) {
            out = m_matchIds;
            m_returnedCount = m_matchCount;
        }
    } catch (const ZTException&) {
        out.clear();
    }
    CloseAfterCall(opened);
    return !out.empty();
}

int32_t ZTMaterialEnumerator::Count(bool openForReading) {
    bool opened = false;
    if (!OpenForCall(openForReading, opened)) return 0;
    try {
        ZTAutoCriticalSection guard(m_manager->GetConnections().GetLock());
        if (RunQuery(m_manager->GetOpenConnection())) m_returnedCount = m_matchCount;
    } catch (const ZTException&) {
    }
    CloseAfterCall(opened);
    return m_returnedCount;
}

bool ZTMaterialEnumerator::HasTagConditions() const {
    if (!m_attribute) return false;
    const ZTMaterialSetAttribute& a = *m_attribute;
    return Present(a.GetTags()) || Present(a.GetExtraSystemTagsAll()) || Present(a.GetExtraSystemTagsAny()) ||
           Present(a.GetSystemTagsAll()) || Present(a.GetSystemTagsAny()) || Present(a.GetFreeWords());
}

namespace {

// The titles of the tags that the materials selected by where carry, each tag row once.
template <class Item>
void CollectTagTitles(ZTDB& db, const ZTString& tags, const ZTString& map, const ZTDBComplexConditional& where,
                      bool orderByTitle, std::vector<std::shared_ptr<Item>>& out) {
    if (!db.HasTable(tags) || !db.HasTable(map)) return;
    ZTString head;
    Col(head, tags, kKey);
    AppendSQLText(head, " IN(SELECT ");
    Id(head, kTagId);
    AppendSQLText(head, " FROM ");
    Id(head, map);
    AppendSQLText(head, " WHERE ");
    Id(head, kElementId);
    AppendSQLText(head, " IN(SELECT ");
    Id(head, kKey);
    AppendSQLText(head, " FROM ");
    Id(head, kMaterialModifierTable);
    ZTDBComplexConditional condition;
    if (where.HasTerms()) {
        AppendSQLText(head, " WHERE ");
        condition.And(SubSelect(head, where, "))"));
    } else {
        AppendSQLText(head, "))");
        condition.And(ZTDBConditional(head));
    }
    ZTDBTable table;
    db.OpenTable(table, tags);
    table.SetConditionGroup(condition);
    if (orderByTitle) table.AddOrder(tags, kTitle, 0);
    std::vector<int64_t> ids;
    table.GetRowIds(ids);
    ZTTagTitleDB titles(db, tags);
    for (int64_t id : ids) {
        ZTString title;
        if (!titles.ReadTitle(TagTableId(id), title)) continue;
        auto item = std::make_shared<Item>();
        item->SetName(title);
        out.push_back(item);
    }
}

} // namespace

int32_t ZTMaterialEnumerator::CollectPass(ZTDB& db, bool full, ZTTagItemList* tags, ZTSystemTagItemList* systemTags,
                                          const std::function<bool()>& keepGoing, bool orderTags,
                                          bool orderSystemTags) {
    auto ask = [&] { return !keepGoing || keepGoing(); };
    if (!ask()) return 0;
    ZTDBComplexConditional where;
    if (!BuildConditions(where, db, m_attribute, full, full, full)) return 2;
    {
        ZTDBTable probe;
        db.OpenTable(probe, kMaterialModifierTable);
        if (where.HasTerms()) probe.SetConditionGroup(where);
        if (probe.CountRows() <= 0) return 2;
    }
    if (!ask()) return 0;
    if (tags) CollectTagTitles(db, kTagTable, kTagMap, where, orderTags, *tags);
    if (!ask()) return 0;
    if (systemTags) {
        CollectTagTitles(db, kSystemTagTable, kSystemTagMap, where, orderSystemTags, *systemTags);
        RemoveSelectedSystemTags(*m_attribute, *systemTags, full);
    }
    return 1;
}

int32_t ZTMaterialEnumerator::CollectTags(ZTTagItemList* filteredTags, ZTTagItemList* allTags,
                                          ZTSystemTagItemList* filteredSystemTags, ZTSystemTagItemList* allSystemTags,
                                          bool openForReading, const std::function<bool()>& keepGoing,
                                          bool orderTagsByTitle, bool orderSystemTagsByTitle) {
    if (!filteredTags && !allTags && !filteredSystemTags && !allSystemTags) return -1;
    bool opened = false;
    if (!OpenForCall(openForReading, opened)) return -1;
    int32_t result = 1;
    try {
        ZTAutoCriticalSection guard(m_manager->GetConnections().GetLock());
        ZTDB& db = m_manager->GetOpenConnection();
        if (filteredTags || filteredSystemTags)
            result = CollectPass(db, false, filteredTags, filteredSystemTags, keepGoing, orderTagsByTitle,
                                 orderSystemTagsByTitle);
        if (result == 1 && (allTags || allSystemTags))
            result = CollectPass(db, true, allTags, allSystemTags, keepGoing, orderTagsByTitle, orderSystemTagsByTitle);
    } catch (const ZTException&) {
        result = -1;
    }
    CloseAfterCall(opened);
    return result;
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
