#pragma once
// The search terms both catalog enumerators share: sub-selects over the tag tables, the metadata table and
// the interpret table, written for the element table of their side. Every value is bound, never text.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/db/ZTDBComplexConditional.h"
#include "framework/db/ZTDBConditional.h"
#include "framework/foundation/ZTException.h"
#include "framework/library/catalog/ZTCatalogConnections.h"
#include "framework/library/tags/ZTTagCloudItem.h"

namespace Zantor {

class ZTDB;
class ZTDBTable;

namespace catalogsearch {

extern const ZTString kKey;  // "_ZT_ID"
extern const ZTString kTagTable;
extern const ZTString kTagMap;
extern const ZTString kSystemTagTable;
extern const ZTString kSystemTagMap;
extern const ZTString kFolderTagTable;
extern const ZTString kFolderTagMap;

ZTDBVariant Text(const ZTString& s);
// A decimal content id as an integer (ids above 2^31 included); any other text stays text.
ZTDBVariant ContentId(const ZTString& text);
bool HasColumn(ZTDBTable& table, const ZTString& name);

// The text as a LIKE pattern matching it literally, with the one fixed escape character.
ZTString LikeEscaped(const ZTString& text);
ZTDBConditional LikeTerm(const ZTString& table, const ZTString& column, const ZTString& pattern);

// element."_ZT_ID" IN(SELECT column FROM table WHERE <group>), the group's values carried in order.
ZTDBConditional IdSubSelect(const ZTString& element, const ZTString& column, const ZTString& table,
                            const ZTDBComplexConditional& group);

template <class List>
std::vector<ZTString> Names(const std::shared_ptr<List>& list) {
    std::vector<ZTString> out;
    if (list)
        for (const auto& item : *list)
            if (item) out.push_back(item->GetName());
    return out;
}

template <class List>
bool Present(const std::shared_ptr<List>& list) {
    return list && !list->empty();
}

// Elements carrying every named tag (all) or at least one (any); repeated names count once. Nothing when the
// list is absent; a list of empty names matches nothing.
void AndTagSubSelect(ZTDBComplexConditional& list, const ZTString& element, const ZTString& map,
                     const ZTString& tags, const std::vector<ZTString>& names, bool all, bool listPresent);
// Elements in one of the folder tags: exact titles or paths, or those and every folder tag below them.
void AndFolderTagSubSelect(ZTDBComplexConditional& list, const ZTString& element, const ZTFolderTagItemList& items,
                           bool withSubTags);
// Elements whose interpret row holds every word (the row's link to its element, not its own key).
void AndFreeWordSubSelect(ZTDBComplexConditional& where, const ZTString& element, const ZTString& interpret,
                          const std::vector<ZTString>& words);

// The texts of a word list, an absent word as an empty one.
template <class List>
std::vector<ZTString> Texts(const std::shared_ptr<List>& list) {
    std::vector<ZTString> out;
    if (list)
        for (const auto& text : *list) out.push_back(text ? *text : ZTString());
    return out;
}

// element."PathType" = t1 OR ... for the listed path types; nothing for none.
void AndPathTypes(ZTDBComplexConditional& where, const ZTString& element, const std::vector<int32_t>& pathTypes);
// The row ids a query bound to the element table selects, its conditions run once (the count that sizes
// the list is the table's own, which bounds a query that joins nothing).
void SelectUnjoinedRowIds(ZTDB& db, const ZTString& element, ZTDBTable& query, std::vector<int64_t>& ids);
// True when at least one element satisfies where.
bool HasMatches(ZTDB& db, const ZTString& element, const ZTDBComplexConditional& where);

// The titles of the tags that the elements selected by where carry, each tag row once.
template <class Item>
void CollectTagTitles(ZTDB& db, const ZTString& element, const ZTString& tags, const ZTString& map,
                      const ZTDBComplexConditional& where, bool orderByTitle,
                      std::vector<std::shared_ptr<Item>>& out);

// Runs body(connection) under the manager's connection lock on its open connection. With openForReading the
// read-only side is opened and closed around it, except inside this process's writable open, which would
// make that open wait: then the writable connection is read. Without it the read-only side must be open.
// fail is the answer when nothing can be opened or a database error ends the body.
template <class Manager, class Result, class Body>
Result ReadCatalog(Manager* manager, bool openForReading, Result fail, Body body) {
    if (!manager) return fail;
    bool opened = false;
    if (!openForReading) {
        if (!manager->IsReadOnlyOpen()) return fail;
    } else if (!manager->IsWritableOpen()) {
        if (!manager->OpenReadOnly()) return fail;
        opened = true;
    }
    Result result = fail;
    try {
        ZTAutoCriticalSection guard(manager->GetConnections().GetLock());
        result = body(manager->GetOpenConnection());
    } catch (const ZTException&) {
        result = fail;
    }
    if (opened) manager->CloseReadOnly();
    return result;
}

} // namespace catalogsearch
} // namespace Zantor
