#pragma once
// The row stores of the material catalog's three tables. A store binds its table of an open catalog for
// one operation; the manager owns the connection, its unit of work and the locks.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTDB;
class ZTCatalogMaterialDBItem;
class ZTMaterialModifier;

extern const ZTString kMaterialModifierTable;   // "MaterialModifier"
extern const ZTString kCatalogMetaDataTable;    // "CatalogMetaData"
extern const ZTString kMaterialInterpretTable;  // "MaterialInterpret"

// The catalog keeps paths with ":" for every backslash; a drive written "D::" reads back as "D:\".
void MaterialPathFromColons(ZTString& out, const ZTString& stored);

class ZTMaterialModifierDB {
public:
    ZTMaterialModifierDB() = default;
    virtual ~ZTMaterialModifierDB();

    // Finds the record's row by identity or appends one, writes it and gives the record the row's id.
    int32_t WriteRecord(ZTDB& db, ZTMaterialModifier& record, int32_t* rowId = nullptr);
    // Into current's row, or into every row of current's identity when current has no id.
    void UpdateRecord(ZTDB& db, const ZTMaterialModifier& current, ZTMaterialModifier& replacement);
    // Writes only the named columns of replacement into the row.
    void UpdateColumns(ZTDB& db, int32_t rowId, ZTMaterialModifier& replacement, const std::vector<ZTString>& columns);
    int32_t ReadRecord(ZTDB& db, ZTMaterialModifier& record, int32_t rowId);
    // One record's columns as a read delivered them; Apply gives them to a record of the kind they were
    // read for (false when the row lacks a value the record needs).
    struct SRecordColumns {
        int64_t rowId = 0;
        bool catalogRecord = true;
        ZTString name, natural, createText, updateText, path, catalogUuid, materialUuid, parentUuid;
        uint32_t catalogContentId = 0, catalogUserId = 0, materialContentId = 0, materialUserId = 0;
        int32_t pathType = 0;
        int32_t contentType = 0;
        ZTData uuid;
        bool accepted = false, hasCatalogUuid = false, hasMaterialUuid = false, hasParentUuid = false;
        bool Apply(ZTMaterialModifier& record) const;
    };
    // The records of the rows query selects (a table bound to "MaterialModifier", its terms and order), in
    // one statement and in that order, read for records of the kind catalogRecord names.
    void ReadRecords(ZTDBTable& query, bool catalogRecord, std::vector<SRecordColumns>& out);
    int32_t FindRecord(ZTDB& db, ZTMaterialModifier& record);
    void ReplaceRecord(ZTDB& db, ZTMaterialModifier& old, ZTMaterialModifier& replacement);
    void DeleteRecord(ZTDB& db, const ZTMaterialModifier& record);

private:
    ZTDBTable& Bind(ZTDB& db);
    void SetIdentityTerms(const ZTMaterialModifier& record);
    // A null selection writes every column.
    void WriteColumns(ZTDBTableRow& row, ZTMaterialModifier& record, const std::vector<ZTString>* selection = nullptr);
    bool ReadColumns(ZTDBTableRow& row, ZTMaterialModifier& record);

    // Bound afresh by each operation.
    std::unique_ptr<ZTDBTable> m_table;
};

class ZTCatalogMetaDBItemDB {
public:
    ZTCatalogMetaDBItemDB() = default;
    virtual ~ZTCatalogMetaDBItemDB();

    int32_t WriteRow(ZTDB& db, int32_t modifierId, const ZTCatalogMaterialDBItem& item);
    // Only the named columns of the modifier's row, so that the others keep what another program wrote;
    // a whole row for a modifier without one.
    void WriteRowColumns(ZTDB& db, int32_t modifierId, const ZTCatalogMaterialDBItem& item,
                         const std::vector<ZTString>& columns);
    // Writes only the named columns into the row of id rowId.
    void WriteColumns(ZTDB& db, int64_t rowId, int32_t modifierId, const ZTCatalogMaterialDBItem& item,
                      const std::vector<ZTString>& columns);
    void DeleteRows(ZTDB& db, int32_t modifierId);

private:
    void WriteValues(ZTDBTableRow& row, int32_t modifierId, const ZTCatalogMaterialDBItem& item,
                     const std::vector<ZTString>* selection);
    std::unique_ptr<ZTDBTable> m_table;
};

class ZTMaterialInterpretDB {
public:
    ZTMaterialInterpretDB() = default;
    virtual ~ZTMaterialInterpretDB();

    // The words in their search form, the non-empty ones joined by tabs.
    int32_t WriteRow(ZTDB& db, int32_t modifierId, const std::vector<std::shared_ptr<ZTString>>& words);
    void DeleteRows(ZTDB& db, int32_t modifierId);

private:
    std::unique_ptr<ZTDBTable> m_table;
};

} // namespace Zantor
