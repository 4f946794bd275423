#pragma once
// The tag tables that live inside a material file or catalog: one table of tag titles and one table
// mapping tag ids to element ids. The user, system and folder tag kinds all use this layout.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTDB;
class ZTFolderTagCloudItem;
class ZTSystemTagCloudItem;
class ZTTagCloudItem;

constexpr int32_t kNoTagId = int32_t(0x80000000);

// Binds a tag table ("Title"); an absent table reads as empty and is made by the first added tag.
class ZTTagTitleDB {
public:
    ZTTagTitleDB(ZTDB& db, const ZTString& tableName);
    int32_t FindTagId(const ZTString& title);
    // Throws ZTException 101 if adding the row fails.
    int32_t FindOrAddTag(const ZTString& title);
    bool ReadTitle(int32_t id, ZTString& out);
    void DeleteTag(int32_t id);

private:
    bool Bind(bool create);
    ZTDB& m_db;
    ZTString m_name;
    ZTDBTable m_table;
};

class ZTTagElementMapDB {
public:
    ZTTagElementMapDB(ZTDB& db, const ZTString& tableName);
    void AddMapping(int32_t tagId, int32_t elementId);
    void RemoveMapping(int32_t tagId, int32_t elementId);
    void RemoveElement(int32_t elementId);
    void GetTagsOfElement(std::vector<int32_t>& out, int32_t elementId);
    void GetElementsOfTag(std::vector<int32_t>& out, int32_t tagId);

private:
    bool Bind(bool create);
    void Select(const ZTString& column, int32_t value, const ZTString& wanted, std::vector<int32_t>& out);
    ZTDB& m_db;
    ZTString m_name;
    ZTDBTable m_table;
};

class ZTSystemTagDB : public ZTTagTitleDB {
public:
    explicit ZTSystemTagDB(ZTDB& db);
    int32_t FindOrAddTag(const ZTSystemTagCloudItem& item);
    void ReadTag(ZTSystemTagCloudItem& item, int32_t id);
};

class ZTSystemTagElementMapDB : public ZTTagElementMapDB {
public:
    explicit ZTSystemTagElementMapDB(ZTDB& db);
};

void AddElementToTag(ZTDB& db, const ZTString& name, int32_t elementId);
int32_t GetTagsOfElement(ZTDB& db, std::vector<std::shared_ptr<ZTTagCloudItem>>& out, int32_t elementId);
void AddElementToFolderTag(ZTDB& db, const ZTString& title, int32_t elementId);
void RemoveElementFromFolderTag(ZTDB& db, const ZTString& title, int32_t elementId);
int32_t GetFolderTagsOfElement(ZTDB& db, std::vector<std::shared_ptr<ZTFolderTagCloudItem>>& out, int32_t elementId);

} // namespace Zantor
