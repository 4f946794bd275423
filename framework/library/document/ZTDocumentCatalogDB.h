#pragma once
// The row binders of the document catalog's three tables and the wrappers the manager calls. A binder
// binds its table of an open catalog for one operation; the manager owns the connection, its unit of work
// and the locks. Nothing is declared in advance: the database layer adds each column on the first write
// that names it, so a new file's columns stand in the order the writers below name them.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTDB;
class ZTCatalogDocumentDBItem;
class ZTDocumentModifier;

extern const ZTString kDocumentModifierTable;   // "DocumentModifier"
extern const ZTString kDocumentInterpretTable;  // "DocumentInterpret"
extern const ZTString kDocumentMetaDataTable;   // "CatalogMetaData"

class ZTDocumentModifierDB {
public:
    explicit ZTDocumentModifierDB(ZTDB& db);
    virtual ~ZTDocumentModifierDB();

    // Writes the record into the row it is attached to and gives the record the row's id; a selection
    // limits the write to the columns it names.
    void WriteRow(ZTDBTableRow& row, ZTDocumentModifier& record, const std::vector<ZTString>* selection = nullptr);
    // The row of the record's document key, else a new one (ZTException 101 when neither); always 0.
    int32_t FindOrAddRow(int32_t* rowId, ZTDocumentModifier& record);
    // Into key's row, or into every row of replacement's document key when key has no element id.
    void UpdateRows(const ZTDocumentModifier& key, ZTDocumentModifier& replacement);
    // 1 when the attached row has a name, a document uuid and a path and was read.
    int32_t ReadRow(ZTDocumentModifier& record, ZTDBTableRow& row);
    // One record's columns as a read delivered them; Apply answers as ReadRow does.
    struct SRecordColumns {
        int64_t rowId = 0;
        ZTString name, createText, updateText, path, documentPath, catalogUuid, documentUuid, parentUuid;
        uint32_t catalogContentId = 0, catalogUserId = 0, documentContentId = 0, documentUserId = 0;
        int32_t pathType = 0;
        bool accepted = false, hasCatalogUuid = false, hasParentUuid = false;
        int32_t Apply(ZTDocumentModifier& record) const;
    };
    // The records of the rows query selects (a table bound to "DocumentModifier", its terms and order), in
    // one statement and in that order.
    static void ReadRecords(ZTDBTable& query, std::vector<SRecordColumns>& out);
    int32_t FindRow(ZTDocumentModifier& record);
    // The ids deleted by key (none when the record has an element id).
    // False when a delete failed.
    bool RemoveRows(std::vector<int32_t>& ids, const ZTDocumentModifier& record);

    ZTDBTable& GetTable() noexcept { return m_table; }

private:
    void SetKeyTerms(const ZTDocumentModifier& record);

    ZTDBTable m_table;
};

class ZTDocumentInterpretDB {
public:
    explicit ZTDocumentInterpretDB(ZTDB& db);
    virtual ~ZTDocumentInterpretDB();

    int32_t SetFreeWord(int32_t elementId, const ZTString& text);
    void WriteRow(ZTDBTableRow& row, int32_t elementId, const ZTString* text);
    // False when the delete failed.
    bool DeleteRows(int32_t elementId);

private:
    ZTDBTable m_table;
};

class ZTCatalogDocumentMetaDBItemDB {
public:
    // Binds with integer columns added as "DEFAULT 0".
    explicit ZTCatalogDocumentMetaDBItemDB(ZTDB& db);
    virtual ~ZTCatalogDocumentMetaDBItemDB();

    int32_t SetMetaData(int32_t elementId, const ZTCatalogDocumentDBItem& item);
    // Only the named columns of the element's row; an element without a row gets a whole one.
    void SetMetaDataColumns(int32_t elementId, const ZTCatalogDocumentDBItem& item,
                            const std::vector<ZTString>& columns);
    void WriteRow(ZTDBTableRow& row, int32_t elementId, const ZTCatalogDocumentDBItem& item,
                  const std::vector<ZTString>* selection = nullptr);
    // False when the delete failed.
    bool DeleteRows(int32_t elementId);

    ZTDBTable& GetTable() noexcept { return m_table; }

private:
    ZTDBTable m_table;
};

// "DocumentModifier".
int32_t AddDocumentRow(ZTDB& db, ZTDocumentModifier& record);
void UpdateDocumentRow(ZTDB& db, const ZTDocumentModifier& key, ZTDocumentModifier& replacement);
int32_t ReadDocumentRowById(ZTDB& db, ZTDocumentModifier& record, int32_t elementId);
int32_t FindDocumentRow(ZTDB& db, ZTDocumentModifier& record);
void ReplaceDocumentRow(ZTDB& db, ZTDocumentModifier& old, ZTDocumentModifier& replacement);
// The removals answer false when a delete failed.
bool RemoveDocumentRow(ZTDB& db, const ZTDocumentModifier& record);
// "DocumentInterpret": the words in their search form, the empty ones left out, joined by tabs.
void MakeDocumentFreeWord(ZTString& out, const ZTStringList& words);
int32_t SetDocumentFreeWords(ZTDB& db, int32_t elementId, const ZTStringList& words);
bool RemoveDocumentFreeWords(ZTDB& db, int32_t elementId);
// "CatalogMetaData".
int32_t SetDocumentMetaData(ZTDB& db, int32_t elementId, const ZTCatalogDocumentDBItem& item);
// Only the named columns of the element's "CatalogMetaData" row, so that the others keep what another
// program wrote; a whole row for an element without one.
void SetDocumentMetaDataColumns(ZTDB& db, int32_t elementId, const ZTCatalogDocumentDBItem& item,
                                const std::vector<ZTString>& columns);
bool RemoveDocumentMetaData(ZTDB& db, int32_t elementId);
// Only the named columns, into the row of that element id, or of that row id of "CatalogMetaData".
void WriteDocumentColumns(ZTDB& db, int32_t elementId, ZTDocumentModifier& record,
                          const std::vector<ZTString>& columns);
void WriteDocumentMetaDataColumns(ZTDB& db, int64_t rowId, int32_t elementId, const ZTCatalogDocumentDBItem& item,
                                  const std::vector<ZTString>& columns);

} // namespace Zantor
