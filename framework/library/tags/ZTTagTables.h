#pragma once
// The tag tables that live inside a material file or catalog: one table of tag titles and one table
// mapping tag ids to element ids. User tags, system tags and folder tags all use this layout, each kind
// under its own table names; uniqueness comes from the find-or-add operations, not from constraints.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/tags/ZTTagCloudItem.h"

namespace Zantor {

class ZTDB;

constexpr int32_t kNoTagId = int32_t(0x80000000);

// Tag and element ids are 32-bit in the files while the database's row ids are 64-bit: a row id that a
// 32-bit column cannot hold (or that reads as the no-row marker) throws ZTException 101, never truncated.
int32_t TagTableId(int64_t rowId);
// The value when it fits 32 bits; false otherwise (a stored id past 32 bits is skipped, never truncated).
bool NarrowToInt32(int64_t value, int32_t& out);
// A 32-bit column of a row read at full width; false when nothing is delivered, the value does not fit or it
// is a fraction.
bool ReadRowInt32(ZTDBTable& table, int64_t rowId, const ZTString& column, int32_t& out);

struct STagElementPair {
    int32_t tagId;
    int32_t elementId;
};
using ZTTagElementPairs = std::vector<STagElementPair>;

// A title table ("Title"). On a writable database the constructor makes the table; on a read-only one an
// absent table reads as empty. Every lookup clears its conditions before returning.
class ZTTagTitleDB {
public:
    ZTTagTitleDB(ZTDB& db, const ZTString& tableName);
    virtual ~ZTTagTitleDB();
    ZTTagTitleDB(const ZTTagTitleDB&) = delete;
    ZTTagTitleDB& operator=(const ZTTagTitleDB&) = delete;

    // The first row of exactly that title, or kNoTagId.
    int32_t FindTagId(const ZTString& title);
    // outId (may be null) receives the row of that title, added when there is none; answers 0. Throws
    // ZTException 101 when the row cannot be added.
    int32_t FindOrAddTag(int32_t* outId, const ZTString& title);
    // False, with out left alone, when the row has no title to read.
    bool ReadTitle(int32_t id, ZTString& out);
    void WriteTitle(ZTDBTableRow& row, const ZTString& title);
    bool ReadTitle(ZTString& out, ZTDBTableRow& row);
    void DeleteTag(int32_t id);
    // out is emptied, then receives the id of every row of exactly that title as it is deleted.
    void DeleteTagsByTitle(std::vector<int32_t>& out, const ZTString& title);

private:
    bool Bind(bool create);
    ZTDB& m_db;
    ZTString m_name;
    ZTDBTable m_table;
};

// A map table ("TagId", "ElementId"); pairs always come tag id first, in the order of the rows.
class ZTTagMapDB {
public:
    ZTTagMapDB(ZTDB& db, const ZTString& tableName);
    virtual ~ZTTagMapDB();
    ZTTagMapDB(const ZTTagMapDB&) = delete;
    ZTTagMapDB& operator=(const ZTTagMapDB&) = delete;

    // outRowId (may be null) receives the mapping row, added when the pair has none; answers 0. Throws
    // ZTException 101 when the row cannot be added.
    int32_t AddMapping(int32_t* outRowId, const STagElementPair& pair);
    void RemoveMapping(int32_t tagId, int32_t elementId);
    void RemoveElement(int32_t elementId);
    void RemoveTag(int32_t tagId);
    // out is emptied first; rows whose other column cannot be read are skipped.
    void GetTagsOfElement(ZTTagElementPairs& out, int32_t elementId);
    void GetElementsOfTag(ZTTagElementPairs& out, int32_t tagId);
    // True when a row maps the tag to some element: one indexed lookup, not the tag's rows.
    bool IsTagMapped(int32_t tagId);

private:
    bool Bind(bool create);
    void DeleteWhere(const ZTString& column, int32_t value);
    void Select(ZTTagElementPairs& out, int32_t value, bool byElement);
    ZTDB& m_db;
    ZTString m_name;
    ZTDBTable m_table;
};

// The name a tag item keeps in its title table.
inline const ZTString& TagItemTitle(const ZTTagCloudItem& item) { return item.GetName(); }
inline const ZTString& TagItemTitle(const ZTSystemTagCloudItem& item) { return item.GetName(); }
inline const ZTString& TagItemTitle(const ZTFolderTagCloudItem& item) { return item.GetTitle(); }
inline void SetTagItemTitle(ZTTagCloudItem& item, const ZTString& title) { item.SetName(title); }
inline void SetTagItemTitle(ZTSystemTagCloudItem& item, const ZTString& title) { item.SetName(title); }
// The folder tag's path is not stored: it stays as it was.
inline void SetTagItemTitle(ZTFolderTagCloudItem& item, const ZTString& title) { item.SetTitle(title); }

// A title table read and written through the items of its tag kind.
template <class Item>
class ZTTagItemDB : public ZTTagTitleDB {
public:
    using ItemType = Item;
    using ZTTagTitleDB::FindOrAddTag;
    using ZTTagTitleDB::ReadTitle;
    using ZTTagTitleDB::WriteTitle;

    ZTTagItemDB(ZTDB& db, const ZTString& tableName) : ZTTagTitleDB(db, tableName) {}
    int32_t FindOrAddTag(int32_t* outId, const Item& item) { return FindOrAddTag(outId, TagItemTitle(item)); }
    // A row without a title leaves the item as it was.
    void ReadTag(Item& item, int32_t id) {
        ZTString title;
        if (ReadTitle(id, title)) SetTagItemTitle(item, title);
    }
    void WriteTitle(ZTDBTableRow& row, const Item& item) { WriteTitle(row, TagItemTitle(item)); }
    void ReadTitle(Item& item, ZTDBTableRow& row) {
        ZTString title;
        if (ReadTitle(title, row)) SetTagItemTitle(item, title);
    }
};

class ZTTagDB : public ZTTagItemDB<ZTTagCloudItem> {
public:
    explicit ZTTagDB(ZTDB& db);
};

class ZTSystemTagDB : public ZTTagItemDB<ZTSystemTagCloudItem> {
public:
    explicit ZTSystemTagDB(ZTDB& db);
};

class ZTFolderTagDB : public ZTTagItemDB<ZTFolderTagCloudItem> {
public:
    explicit ZTFolderTagDB(ZTDB& db);
};

class ZTTagElementMapDB : public ZTTagMapDB {
public:
    explicit ZTTagElementMapDB(ZTDB& db);
};

class ZTSystemTagElementMapDB : public ZTTagMapDB {
public:
    explicit ZTSystemTagElementMapDB(ZTDB& db);
};

class ZTFolderTagElementMapDB : public ZTTagMapDB {
public:
    explicit ZTFolderTagElementMapDB(ZTDB& db);
};

// The store operations every tag kind runs on its two tables. Titles are used as given: no trimming, no
// case folding.
void AddElementToTagTables(ZTTagTitleDB& tags, ZTTagMapDB& map, const ZTString& title, int32_t elementId);
// Tag rows left without any element are deleted; nothing is written for an element without tags.
void RemoveElementFromAllTagTables(ZTTagTitleDB& tags, ZTTagMapDB& map, int32_t elementId);
// Appends one item per mapping of the element (out is not emptied) and answers out's size.
template <class Item>
int32_t ReadTagItemsOfElement(ZTTagItemDB<Item>& tags, ZTTagMapDB& map, std::vector<std::shared_ptr<Item>>& out,
                              int32_t elementId) {
    ZTTagElementPairs pairs;
    map.GetTagsOfElement(pairs, elementId);
    for (const STagElementPair& pair : pairs) {
        auto item = std::make_shared<Item>();
        tags.ReadTag(*item, pair.tagId);
        out.push_back(item);
    }
    return int32_t(out.size());
}

// Makes the three title tables and the three map tables where missing, with the columns the store's first
// writes would give them, and indexes the maps by "ElementId" and by "TagId" and the title tables by
// "Title" (IF NOT EXISTS: no row changes). A writable open of a catalog calls it, so that tag writes and
// removals find their rows without reading whole tables in a new or rebuilt catalog as in an old one; a
// material file, which holds one element, keeps the tables its writes make, without indexes.
void EnsureTagTables(ZTDB& db);
// Indexes one column of a table as "<table>By<column>", when both exist (CREATE INDEX IF NOT EXISTS: no
// row changes); a case-blind index serves comparisons made with COLLATE NOCASE.
void IndexTableColumn(ZTDB& db, const ZTString& table, const ZTString& column, bool caseBlind = false);

// User tags ("Tag", "TableTagElementMap").
void AddElementToTag(ZTDB& db, const ZTString& title, int32_t elementId);
void RemoveElementFromAllTags(ZTDB& db, int32_t elementId);
int32_t GetTagsOfElement(ZTDB& db, std::vector<std::shared_ptr<ZTTagCloudItem>>& out, int32_t elementId);

// Folder tags ("FolderTag", "TableFolderTagElementMap"), titled by their ":"-joined paths.
void AddElementToFolderTag(ZTDB& db, const ZTString& title, int32_t elementId);
// The tag row stays even when no element is left under it.
void RemoveElementFromFolderTag(ZTDB& db, const ZTString& title, int32_t elementId);
// Every row of exactly that title goes, with all of its mappings.
void DeleteFolderTag(ZTDB& db, const ZTString& title);
void RemoveElementFromAllFolderTags(ZTDB& db, int32_t elementId);
int32_t GetFolderTagsOfElement(ZTDB& db, std::vector<std::shared_ptr<ZTFolderTagCloudItem>>& out, int32_t elementId);

// Replaces every mapping of one kind of the element by the titles of the items, in their order: removeAll
// drops the mappings (and the tags left without elements), add maps one title. Empty items are skipped.
template <class Item>
void ReplaceElementTagMappings(ZTDB& db, int32_t elementId, const std::vector<std::shared_ptr<Item>>& items,
                               void (*removeAll)(ZTDB&, int32_t), void (*add)(ZTDB&, const ZTString&, int32_t)) {
    removeAll(db, elementId);
    for (const auto& item : items)
        if (item) add(db, TagItemTitle(*item), elementId);
}

} // namespace Zantor
