#pragma once
// The descriptions an element file keeps of its own tables: one "ElemScheme" row per element table and
// one "ParamScheme" row per described column, so that another version of the application can open the
// file, hold on to the parts it cannot interpret and save them back.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTDB;
class ZTDBTable;
class ZTDBTableRow;
class ZTElementScheme;
class ZTElementSchemeArray;

// Owner-key bits and their columns; the root bit 0x1 has no column of its own.
constexpr uint32_t kOwnerRoot = 0x1;
constexpr uint32_t kOwnerCanvas = 0x2;
constexpr uint32_t kOwnerLayer = 0x4;
constexpr uint32_t kOwnerLayerObject = 0x8;
constexpr uint32_t kOwnerBank = 0x400;
constexpr uint32_t kOwnerItem = 0x800;
constexpr uint32_t kOwnerTrack = 0x1000;
constexpr uint32_t kOwnerKeyBits[6] = {kOwnerCanvas, kOwnerLayer, kOwnerLayerObject, kOwnerBank, kOwnerItem, kOwnerTrack};
// "CanvasId", "LayerId", "LayerObjectId", "BankId", "ItemId", "TrackId"; empty for other bits.
const ZTString& OwnerKeyColumn(uint32_t bit);

// The ids of an element's owners, in the slot order of kOwnerKeyBits.
struct ZTElementOwnerIds {
    uint32_t ids[6] = {};
    uint32_t& At(uint32_t bit);
    uint32_t Get(uint32_t bit) const;
    friend bool operator==(const ZTElementOwnerIds&, const ZTElementOwnerIds&) = default;
};

// ANDs one term per owner-key bit in bits onto the table's conditions.
void AddOwnerKeyConditions(ZTDBTable& table, uint32_t bits, const ZTElementOwnerIds& keys);

class ZTParameterScheme {
public:
    static constexpr uint32_t kFlagNotWritten = 0x1;
    static constexpr uint32_t kFlagSelfLink = 0x2;
    static constexpr uint32_t kFlagLinkMainId = 0x4;

    explicit ZTParameterScheme(const ZTString& label);
    ZTParameterScheme(const ZTString& label, int32_t dataType, int32_t flag, int32_t lockType, int32_t lockSpecified);
    // The key parameter of an owner-key bit.
    explicit ZTParameterScheme(uint32_t ownerBit);
    ZTParameterScheme(const ZTString& label, const std::shared_ptr<ZTElementScheme>& linked, int32_t flag,
                      int32_t lockType, int32_t lockSpecified, uint32_t ownerType = 0);

    void ReadFromRow(ZTDBTableRow& row);
    void Write(ZTDBTable& paramTable, const ZTString& tableName) const;
    uint32_t TestFlag(uint32_t bits) const { return m_flag & bits; }
    uint32_t GetLockMask(uint32_t baseType) const;

    const ZTString& GetLabel() const { return m_label; }
    int32_t GetDataType() const { return m_dataType; }
    uint32_t GetFlag() const { return m_flag; }
    uint32_t GetOwnerType() const { return m_ownerType; }
    std::shared_ptr<ZTElementScheme> GetLinkedScheme() const { return m_linked.lock(); }
    const ZTString& GetLinkTable() const { return m_linkTable; }

private:
    ZTString m_label;
    int32_t m_dataType = 0;
    uint32_t m_flag = 0;
    uint32_t m_ownerType = 0;
    int32_t m_lockType = 0;
    uint32_t m_lockSpecified = 0;
    std::weak_ptr<ZTElementScheme> m_linked;
    ZTString m_linkTable;
};

class ZTElementScheme {
public:
    struct Removal {
        ZTElementOwnerIds keys;
        uint32_t mainId = 0;
        friend bool operator==(const Removal&, const Removal&) = default;
    };

    ZTElementScheme(const ZTString& tableName, uint32_t elementType, const std::shared_ptr<ZTElementSchemeArray>& array);

    void AddParameter(const ZTString& label, int32_t dataType, int32_t flag, int32_t lockType, int32_t lockSpecified);
    void AddLinkedParameter(const ZTString& label, const std::shared_ptr<ZTElementScheme>& linked, int32_t flag,
                            int32_t lockType, int32_t lockSpecified, uint32_t ownerType = 0);
    void SetOwnerKeys(uint32_t bits);
    // Past the stored counter and every MainId of the table read; once the counter is at its end, the
    // lowest id no row of the table holds. Throws ZTException 2 when no id is left.
    uint32_t NextIndex();
    // Notes the largest MainId of the scheme's table. The stored counter changes only with the next id, so
    // that a file saved without an edit keeps its bytes.
    void ReadLargestRowId(ZTDB& db);

    static std::shared_ptr<ZTElementScheme> Read(ZTDBTableRow& row, ZTElementSchemeArray& array);
    void ReadParameters(ZTDBTable& paramTable);
    void Write(ZTDBTable& paramTable, ZTDBTable& elemTable, bool force);

    void AddRemoval(uint32_t mainId, const ZTElementOwnerIds& keys);
    void CancelRemoval(uint32_t mainId, const ZTElementOwnerIds& keys);
    void ForgetRemovals(uint32_t keyBits, const ZTElementOwnerIds& keys);
    void FlushRemovals(ZTDB& db, bool keep);
    // Drops the rows here that carry the given keys in their owner-key columns (one level, not recursive).
    void DeleteRowsOfOwner(ZTDB& db, const ZTElementOwnerIds& keys);

    const ZTString& GetTableName() const { return m_tableName; }
    uint32_t GetElementType() const { return m_elementType; }
    uint32_t GetOwnerKeyBits() const { return m_ownerKeyBits; }
    uint32_t GetMaxIndex() const { return m_maxIndex; }
    bool IsChanged() const { return m_changed; }
    const std::vector<std::shared_ptr<ZTParameterScheme>>& GetParameters() const { return m_declared; }
    const std::vector<std::shared_ptr<ZTParameterScheme>>& GetUnknownParameters() const { return m_unknown; }
    const std::vector<Removal>& GetRemovals() const { return m_removals; }
    std::shared_ptr<ZTElementSchemeArray> GetArray() const { return m_array.lock(); }

private:
    void ReadUsedIds(ZTDBTable& table, uint32_t top);
    // Every id up to top free to hand out once the counter is at its end, until the used ones are noted.
    void FreeBelow(uint32_t top);

    std::vector<std::shared_ptr<ZTParameterScheme>> m_declared;
    std::vector<std::shared_ptr<ZTParameterScheme>> m_unknown;
    std::vector<Removal> m_removals;
    std::weak_ptr<ZTElementSchemeArray> m_array;
    uint32_t m_elementType = 0;
    uint32_t m_ownerKeyBits = 0;
    uint32_t m_maxIndex = 0;
    uint32_t m_largestRowId = 0;
    // Read only for a counter near its end: the ids the table holds, ascending, and the next id to try.
    std::vector<uint32_t> m_usedIds;
    size_t m_usedAt = 0;
    uint32_t m_nextUnused = 0, m_unusedLimit = 0;
    bool m_changed = true;
    ZTString m_tableName;
};

class ZTElementSchemeArray {
public:
    static std::shared_ptr<ZTElementSchemeArray> Create();

    std::shared_ptr<ZTElementScheme> Find(const ZTString& tableName) const;
    std::shared_ptr<ZTElementScheme> FindOrAdd(const ZTString& tableName, uint32_t elementType = 0);
    void Remove(const ZTString& tableName);
    void ReadSchemes(ZTDB& db);
    void WriteSchemes(ZTDB& db, bool force);
    void FlushRemovals(ZTDB& db, bool keep);
    void DeleteChildRows(ZTDB& db, uint32_t ownerBit, const ZTElementOwnerIds& keys);
    void ForgetRemovals(uint32_t keyBits, const ZTElementOwnerIds& keys);
    const std::vector<std::shared_ptr<ZTElementScheme>>& GetSchemes() const { return m_schemes; }

private:
    ZTElementSchemeArray() = default;
    void ReadStoredSchemes(ZTDB& db);

    std::vector<std::shared_ptr<ZTElementScheme>> m_schemes;
    std::weak_ptr<ZTElementSchemeArray> m_self;
};

} // namespace Zantor
