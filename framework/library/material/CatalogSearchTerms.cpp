/*
 * Builds the conditions of a catalog search and runs a few of the queries that use them. Text to
 * look for is kept as values beside the SQL, with "?" in its place, so the order of values must
 * follow the order of placeholders. The helpers in the unnamed namespace write SQL fragments, and
 * the functions beginning with And each add at most one condition to the caller's group.
 * SelectUnjoinedRowIds, HasMatches and CollectTagTitles then read from the database.
 */
#include "framework/library/material/CatalogSearchTerms.h"

#include <cstdlib>
#include <string_view>
#include <unordered_set>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSQLText.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTDBTableCursor.h"
#include "framework/foundation/ZTData.h"
#include "framework/library/tags/ZTTagTables.h"

namespace Zantor {
namespace catalogsearch {

const ZTString kKey("_ZT_ID");
const ZTString kTagTable("Tag");
const ZTString kTagMap("TableTagElementMap");
const ZTString kSystemTagTable("SystemTag");
const ZTString kSystemTagMap("TableSystemTagElementMap");
const ZTString kFolderTagTable("FolderTag");
const ZTString kFolderTagMap("TableFolderTagElementMap");

namespace {

constexpr int32_t kLike = 6;
// One fixed escape character for every LIKE pattern; it escapes itself, so no text can widen a pattern.
constexpr char16_t kLikeEscape = u'\\';

const ZTString kTitle("Title");
const ZTString kTagId("TagId");
const ZTString kElementId("ElementId");
const ZTString kModifierID("ModifierID");
const ZTString kFreeWord("FreeWord");

using Values = std::vector<ZTDBVariant>;

void Id(ZTString& sql, const ZTString& name) { AppendSQLIdentifier(sql, name); }
void Col(ZTString& sql, const ZTString& table, const ZTString& column) {
    AppendSQLIdentifier(sql, table);
    AppendSQLText(sql, ".");
    AppendSQLIdentifier(sql, column);
}

// head + <group> + tail, the group's own placeholders carried over in order.
ZTDBConditional SubSelect(const ZTString& head, const ZTDBComplexConditional& group, const char* tail) {
    // The head must bring no placeholder of its own, because only the group's values are carried
    // over. The tail has to close the parentheses that the head opened.
    ZTString sql = head;
    group.ToSQL(sql, true);
    AppendSQLText(sql, tail);
    std::vector<const ZTDBVariant*> refs;
    group.CollectValues(refs);
    Values values;
    // CollectValues hands out pointers, so the values are copied and the condition no longer
    // depends on the group.
    for (const ZTDBVariant* v : refs) values.push_back(*v);
    return ZTDBConditional(sql, values);
}

// element."_ZT_ID" IN(SELECT "ElementId" FROM map INNER JOIN tags ON map."TagId" = tags."_ZT_ID" WHERE .
ZTString TagJoinHead(const ZTString& element, const ZTString& map, const ZTString& tags) {
    // Ends right after WHERE with the parenthesis still open: the caller adds the test and the
    // closing ")".
    ZTString sql;
    Col(sql, element, kKey);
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
void ValueTest(ZTString& sql, Values& values, const ZTString& tags, const std::vector<ZTString>& names,
               int32_t& count) {
    Col(sql, tags, kTitle);
    AppendSQLText(sql, " IN(");
    count = 0;
    // The views point into names, which outlives this set, so no string is copied for the check.
    std::unordered_set<std::u16string_view> written;
    for (const ZTString& name : names) {
        // Skips empty names and repeats: "sky", "", "sky", "sea" gives IN(?,?) with a count of 2.
        if (name.GetLength() == 0 || !written.insert(name.GetView()).second) continue;
        // The count is tested before it is raised, so no comma comes before the first placeholder.
        if (count++) AppendSQLText(sql, ",");
        AppendSQLText(sql, "?");
        values.push_back(Text(name));
    }
    AppendSQLText(sql, ")");
}

} // namespace

ZTDBVariant Text(const ZTString& s) { return ZTDBVariant(std::make_shared<ZTString>(s)); }

// Gives an integer value when the whole text reads as a decimal number and a text value otherwise:
// "42" becomes the number 42, "42a" stays text.
ZTDBVariant ContentId(const ZTString& text) {
    ZTData utf8;
    StringToUTF8(utf8, text);
    // The bytes come with a separate size; the copy into a std::string adds the terminator that
    // strtoll needs to stop at.
    const std::string digits(reinterpret_cast<const char*>(utf8.GetBytes()), size_t(utf8.GetSize()));
    char* end = nullptr;
    const long long value = std::strtoll(digits.c_str(), &end, 10);
    // Empty text needs its own test: nothing is parsed there, yet end points at the terminator
    // just as after a full number.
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

// Makes text match literally inside a pattern by putting the escape character before each wildcard
// and before itself: "50%_a" becomes "50\%\_a".
ZTString LikeEscaped(const ZTString& text) {
    ZTString out;
    for (char16_t c : text.GetView()) {
        if (c == u'%' || c == u'_' || c == kLikeEscape) out.Append(&kLikeEscape, 1);
        out.Append(&c, 1);
    }
    return out;
}

// Expects a finished pattern: literal parts have passed through LikeEscaped already, and any bare
// "%" or "_" is meant as a wildcard.
ZTDBConditional LikeTerm(const ZTString& table, const ZTString& column, const ZTString& pattern) {
    ZTDBConditional term(table, column, kLike, Text(pattern));
    term.SetEscapeChar(kLikeEscape);
    return term;
}

// Builds element."_ZT_ID" IN(SELECT column FROM table WHERE group). WHERE is written in any case,
// so the group needs at least one term.
ZTDBConditional IdSubSelect(const ZTString& element, const ZTString& column, const ZTString& table,
                            const ZTDBComplexConditional& group) {
    ZTString head;
    Col(head, element, kKey);
    AppendSQLText(head, " IN(SELECT ");
    Id(head, column);
    AppendSQLText(head, " FROM ");
    Id(head, table);
    AppendSQLText(head, " WHERE ");
    return SubSelect(head, group, ")");
}

// Limits the search to elements carrying any of the named tags, or all of them when all is set. It
// is listPresent, not the number of names, that decides whether a condition is added.
void AndTagSubSelect(ZTDBComplexConditional& list, const ZTString& element, const ZTString& map,
                     const ZTString& tags, const std::vector<ZTString>& names, bool all, bool listPresent) {
    if (!listPresent) return;
    ZTString sql = TagJoinHead(element, map, tags);
    Values values;
    int32_t count = 0;
    ValueTest(sql, values, tags, names, count);
    if (all) {
        // Distinct titles: a repeated tag row or mapping neither hides nor fakes a match.
        AppendSQLText(sql, " GROUP BY ");
        Id(sql, kElementId);
        AppendSQLText(sql, " HAVING ");
        // Compares with the number of distinct names written, not with names.size(): for "a", "a",
        // "b" an element needs 2 different titles, and a demand for 3 could never be met.
        AppendSQLInteger(sql, count);
        AppendSQLText(sql, " = count(DISTINCT ");
        Col(sql, tags, kTitle);
        AppendSQLText(sql, ")");
    }
    AppendSQLText(sql, ")");
    list.And(ZTDBConditional(sql, values));
}

// Each item is looked up under both its title and its path. Without subtags only equal titles
// match; with subtags everything below them matches too. No items means no limit.
void AndFolderTagSubSelect(ZTDBComplexConditional& list, const ZTString& element, const ZTFolderTagItemList& items,
                           bool withSubTags) {
    if (items.empty()) return;
    ZTString sql = TagJoinHead(element, kFolderTagMap, kFolderTagTable);
    if (!withSubTags) {
        std::vector<ZTString> names;
        for (const auto& item : items) {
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
    for (const auto& item : items) {
        if (!item) continue;
        // A pattern without wildcards matches the tag itself; the loop below adds the tags
        // underneath it.
        likes.Or(LikeTerm(kFolderTagTable, kTitle, LikeEscaped(item->GetTitle())));
        likes.Or(LikeTerm(kFolderTagTable, kTitle, LikeEscaped(item->GetPath())));
        for (const ZTString* below : {&item->GetTitle(), &item->GetPath()}) {
            // An empty name would give the pattern ":%", which has nothing to do with the item.
            if (below->GetLength() == 0) continue;
            ZTString pattern = LikeEscaped(*below);
            // The colon keeps the match at a level boundary: "a:b" becomes "a:b:%", which finds
            // "a:b:c" but not "a:bc". A name that ends in a colon gets no second one.
            if (below->GetView().back() != u':') pattern.Append(ZTString(":"));
            pattern.Append(ZTString("%"));
            likes.Or(LikeTerm(kFolderTagTable, kTitle, pattern));
        }
    }
    // When every item was null there is no term to put after WHERE, so the search stays unlimited.
    if (!likes.HasTerms()) return;
    list.And(SubSelect(sql, likes, ")"));
}

// All words are tested inside one sub-select, so a single row of interpret must contain each of
// them: "sky" and "blue" need one FreeWord text that holds both.
void AndFreeWordSubSelect(ZTDBComplexConditional& where, const ZTString& element, const ZTString& interpret,
                          const std::vector<ZTString>& words) {
    ZTDBComplexConditional terms;
    for (const ZTString& word : words) {
        ZTString pattern("%");
        pattern.Append(LikeEscaped(word));
        pattern.Append(ZTString("%"));
        terms.And(LikeTerm(interpret, kFreeWord, pattern));
    }
    ZTDBComplexConditional k;
    k.And(IdSubSelect(element, kModifierID, interpret, terms));
    where.AndGroup(k);
}

void AndPathTypes(ZTDBComplexConditional& where, const ZTString& element, const std::vector<int32_t>& pathTypes) {
    if (pathTypes.empty()) return;
    // The alternatives get a group of their own, so their OR stays apart from the conditions
    // already in where.
    ZTDBComplexConditional g;
    for (int32_t t : pathTypes) g.Or(ZTDBConditional(element, ZTString("PathType"), 0, ZTDBVariant(t)));
    where.AndGroup(g);
}

// Fills ids with the row ids that query selects, or leaves it empty when the table, the cursor or
// the rows are missing.
void SelectUnjoinedRowIds(ZTDB& db, const ZTString& element, ZTDBTable& query, std::vector<int64_t>& ids) {
    ids.clear();
    ZTDBTable all;
    if (!db.OpenExistingTable(all, element) || !query.GetCursor()) return;
    // The row count of the whole table, without the query's conditions, serves as the buffer size
    // and as the limit passed to SelectRowIds.
    const int32_t bound = all.CountRows();
    if (bound <= 0) return;
    ids.resize(size_t(bound));
    const int32_t selected = query.GetCursor()->SelectRowIds(ids.data(), bound);
    // Cuts the buffer to what was written: with 500 rows and 12 selected, 12 ids remain; zero or a
    // negative result leaves none.
    ids.resize(selected > 0 ? size_t(selected) : 0);
}

bool HasMatches(ZTDB& db, const ZTString& element, const ZTDBComplexConditional& where) {
    ZTDBTable probe;
    db.OpenTable(probe, element);
    // Without terms the probe counts the whole table, so the answer is then whether it has any
    // rows.
    if (where.HasTerms()) probe.SetConditionGroup(where);
    return probe.CountRows() > 0;
}

// Collects the titles of the tags in use on elements that match where. Two nested sub-selects lead
// from the elements through the map to the tag ids. Results are appended to out, which is not
// cleared, and a missing tag or map table adds nothing.
template <class Item>
void CollectTagTitles(ZTDB& db, const ZTString& element, const ZTString& tags, const ZTString& map,
                      const ZTDBComplexConditional& where, bool orderByTitle,
                      std::vector<std::shared_ptr<Item>>& out) {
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
    Id(head, element);
    ZTDBComplexConditional condition;
    if (where.HasTerms()) {
        AppendSQLText(head, " WHERE ");
        // Two parentheses are open at this point, one for the select on the map and one for the
        // select on element; both branches close them.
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
    // Follows the order of the ids, so the sorting requested above carries over to out; a tag
    // whose title cannot be read is left out.
    for (int64_t id : ids) {
        ZTString title;
        if (!titles.ReadTitle(TagTableId(id), title)) continue;
        auto item = std::make_shared<Item>();
        item->SetName(title);
        out.push_back(item);
    }
}

// The template's body stands only in this source file, so each item type used elsewhere needs an
// instantiation here, or its callers would not link.
template void CollectTagTitles<ZTTagCloudItem>(ZTDB&, const ZTString&, const ZTString&, const ZTString&,
                                               const ZTDBComplexConditional&, bool, ZTTagItemList&);
template void CollectTagTitles<ZTSystemTagCloudItem>(ZTDB&, const ZTString&, const ZTString&, const ZTString&,
                                                     const ZTDBComplexConditional&, bool, ZTSystemTagItemList&);

} // namespace catalogsearch
} // namespace Zantor
