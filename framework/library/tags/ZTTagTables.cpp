#include "framework/library/tags/ZTTagTables.h"

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBConditional.h"
#include "framework/foundation/ZTException.h"
#include "framework/library/tags/ZTTagCloudItem.h"

namespace Zantor {

namespace {
const ZTString kTitle("Title");
const ZTString kTagId("TagId");
const ZTString kElementId("ElementId");

template <class Item>
int32_t ReadItems(ZTDB& db, const ZTString& tags, const ZTString& map, std::vector<std::shared_ptr<Item>>& out,
                  int32_t elementId, void (Item::*set)(const ZTString&)) {
    std::vector<int32_t> ids;
    ZTTagElementMapDB(db, map).GetTagsOfElement(ids, elementId);
    ZTTagTitleDB titles(db, tags);
    for (int32_t id : ids) {
        auto item = std::make_shared<Item>();
        ZTString title;
        if (titles.ReadTitle(id, title)) (item.get()->*set)(title);
        out.push_back(item);
    }
    return int32_t(out.size());
}

void AddElement(ZTDB& db, const ZTString& tags, const ZTString& map, const ZTString& title, int32_t elementId) {
    const int32_t tagId = ZTTagTitleDB(db, tags).FindOrAddTag(title);
    ZTTagElementMapDB(db, map).AddMapping(tagId, elementId);
}
} // namespace

ZTTagTitleDB::ZTTagTitleDB(ZTDB& db, const ZTString& tableName) : m_db(db), m_name(tableName) {}

bool ZTTagTitleDB::Bind(bool create) {
    if (m_table.IsBound()) return true;
    if (create) {
        m_db.OpenTable(m_table, m_name);
        return true;
    }
    return m_db.OpenExistingTable(m_table, m_name);
}

int32_t ZTTagTitleDB::FindTagId(const ZTString& title) {
    if (!Bind(false)) return kNoTagId;
    m_table.SetCondition(ZTDBConditional(kTitle, 0, ZTDBVariant(title)));
    ZTDBTableRow row;
    const bool found = m_table.FindFirstRow(row);
    m_table.ClearConditions();
    return found ? int32_t(row.GetRowId()) : kNoTagId;
}

int32_t ZTTagTitleDB::FindOrAddTag(const ZTString& title) {
    const int32_t id = FindTagId(title);
    if (id != kNoTagId) return id;
    Bind(true);
    ZTDBTableRow row;
    if (!m_table.AddRow(row)) throw ZTException(101, "", 0, "");
    row.SetValue(kTitle, title);
    row.WriteValues();
    row.ClearRequests();
    return int32_t(row.GetRowId());
}

bool ZTTagTitleDB::ReadTitle(int32_t id, ZTString& out) {
    if (!Bind(false)) return false;
    ZTDBTableRow row;
    m_table.AttachRow(row, id);
    row.GetValue(kTitle, &out);
    row.ReadValues();
    const bool delivered = row.GetReadResult(kTitle) == 1;
    row.ClearRequests();
    return delivered;
}

void ZTTagTitleDB::DeleteTag(int32_t id) {
    if (Bind(false)) m_table.DeleteRowById(id);
}

ZTTagElementMapDB::ZTTagElementMapDB(ZTDB& db, const ZTString& tableName) : m_db(db), m_name(tableName) {}

bool ZTTagElementMapDB::Bind(bool create) {
    if (m_table.IsBound()) return true;
    if (create) {
        m_db.OpenTable(m_table, m_name);
        return true;
    }
    return m_db.OpenExistingTable(m_table, m_name);
}

void ZTTagElementMapDB::AddMapping(int32_t tagId, int32_t elementId) {
    Bind(true);
    m_table.SetCondition(ZTDBConditional(kTagId, 0, ZTDBVariant(tagId)));
    m_table.AddCondition(ZTDBConditional(kElementId, 0, ZTDBVariant(elementId)));
    ZTDBTableRow row;
    const bool found = m_table.FindFirstRow(row);
    m_table.ClearConditions();
    if (found) return;
    if (!m_table.AddRow(row)) throw ZTException(101, "", 0, "");
    row.SetValue(kTagId, tagId);
    row.SetValue(kElementId, elementId);
    row.WriteValues();
    row.ClearRequests();
}

void ZTTagElementMapDB::RemoveMapping(int32_t tagId, int32_t elementId) {
    if (!Bind(false)) return;
    m_table.SetCondition(ZTDBConditional(kTagId, 0, ZTDBVariant(tagId)));
    m_table.AddCondition(ZTDBConditional(kElementId, 0, ZTDBVariant(elementId)));
    m_table.DeleteRows();
    m_table.ClearConditions();
}

void ZTTagElementMapDB::RemoveElement(int32_t elementId) {
    if (!Bind(false)) return;
    m_table.SetCondition(ZTDBConditional(kElementId, 0, ZTDBVariant(elementId)));
    m_table.DeleteRows();
    m_table.ClearConditions();
}

void ZTTagElementMapDB::Select(const ZTString& column, int32_t value, const ZTString& wanted,
                               std::vector<int32_t>& out) {
    out.clear();
    if (!Bind(false)) return;
    m_table.SetCondition(ZTDBConditional(column, 0, ZTDBVariant(value)));
    std::vector<int64_t> rows;
    m_table.GetRowIds(rows);
    m_table.ClearConditions();
    for (int64_t rowId : rows) {
        ZTDBTableRow row;
        m_table.AttachRow(row, rowId);
        int32_t id = kNoTagId;
        row.GetValue(wanted, &id);
        row.ReadValues();
        row.ClearRequests();
        out.push_back(id);
    }
}

void ZTTagElementMapDB::GetTagsOfElement(std::vector<int32_t>& out, int32_t elementId) {
    Select(kElementId, elementId, kTagId, out);
}

void ZTTagElementMapDB::GetElementsOfTag(std::vector<int32_t>& out, int32_t tagId) {
    Select(kTagId, tagId, kElementId, out);
}

ZTSystemTagDB::ZTSystemTagDB(ZTDB& db) : ZTTagTitleDB(db, "SystemTag") {}

int32_t ZTSystemTagDB::FindOrAddTag(const ZTSystemTagCloudItem& item) { return ZTTagTitleDB::FindOrAddTag(item.GetName()); }

void ZTSystemTagDB::ReadTag(ZTSystemTagCloudItem& item, int32_t id) {
    ZTString title;
    if (ReadTitle(id, title)) item.SetName(title);
}

ZTSystemTagElementMapDB::ZTSystemTagElementMapDB(ZTDB& db) : ZTTagElementMapDB(db, "TableSystemTagElementMap") {}

void AddElementToTag(ZTDB& db, const ZTString& name, int32_t elementId) {
    AddElement(db, "Tag", "TableTagElementMap", name, elementId);
}

int32_t GetTagsOfElement(ZTDB& db, std::vector<std::shared_ptr<ZTTagCloudItem>>& out, int32_t elementId) {
    return ReadItems(db, "Tag", "TableTagElementMap", out, elementId, &ZTTagCloudItem::SetName);
}

void AddElementToFolderTag(ZTDB& db, const ZTString& title, int32_t elementId) {
    AddElement(db, "FolderTag", "TableFolderTagElementMap", title, elementId);
}

void RemoveElementFromFolderTag(ZTDB& db, const ZTString& title, int32_t elementId) {
    const int32_t tagId = ZTTagTitleDB(db, "FolderTag").FindTagId(title);
    if (tagId != kNoTagId) ZTTagElementMapDB(db, "TableFolderTagElementMap").RemoveMapping(tagId, elementId);
}

int32_t GetFolderTagsOfElement(ZTDB& db, std::vector<std::shared_ptr<ZTFolderTagCloudItem>>& out, int32_t elementId) {
    return ReadItems(db, "FolderTag", "TableFolderTagElementMap", out, elementId, &ZTFolderTagCloudItem::SetTitle);
}

} // namespace Zantor
