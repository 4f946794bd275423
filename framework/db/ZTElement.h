#pragma once
// The base of every object stored as one row of an element file: its id within its table, its row, the
// owner keys taken from its ancestors, removal and restoring, the lock raised by values this version does
// not understand, and the unknown columns kept with the element and written back.
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "framework/db/ZTElementScheme.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTDB;
class ZTDBTable;
class ZTDBTableRow;
class ZTElement;
class ZTUnknownElement;

struct ZTElementConstruction {
    std::shared_ptr<ZTElementScheme> scheme;
    std::shared_ptr<ZTElement> parent;
    uint32_t mainId = 0;  // 0: the scheme hands out the next id
};

// The value of a column the application does not know, kept to be written back.
class ZTUnknownData {
public:
    ZTUnknownData() = default;
    // Releases a chain of linked rows link by link, not one nested destructor per link.
    virtual ~ZTUnknownData();

    void QueueRead(ZTDBTableRow& row, const std::shared_ptr<ZTParameterScheme>& parameter);
    void QueueWrite(ZTDBTableRow& row);
    // Loads the linked row, and the rows linked from it, one after the other however long the chain.
    void LoadLinkedElement(ZTDB& db, ZTDBTable& table, const std::shared_ptr<ZTElement>& element);
    void WriteLinkedElement(ZTDB& db, ZTDBTable& table, const std::shared_ptr<ZTElement>& element);

    // One step of a walk: makes the linked element and attaches its row (in table, or in the linked table
    // opened into own); false when the value links nowhere that can be loaded now.
    bool FindLinkedRow(ZTDB& db, ZTDBTable& table, const std::shared_ptr<ZTElement>& element,
                       std::unique_ptr<ZTDBTable>& own, ZTDBTableRow& row);
    // One step of a write: the linked element's row found or added; false when nothing is linked.
    bool FindLinkedRowToWrite(ZTDB& db, ZTDBTable& table, std::unique_ptr<ZTDBTable>& own, ZTDBTableRow& row,
                              bool& added);

    std::shared_ptr<ZTParameterScheme> GetParameter() const { return m_parameter.lock(); }
    const std::variant<uint64_t, double, ZTString, ZTData>& GetValue() const { return m_value; }
    const std::shared_ptr<ZTUnknownElement>& GetLinkedElement() const { return m_linked; }

private:
    friend class ZTElement;
    std::weak_ptr<ZTParameterScheme> m_parameter;
    std::variant<uint64_t, double, ZTString, ZTData> m_value{uint64_t(0)};
    std::shared_ptr<ZTUnknownElement> m_linked;
};

class ZTElement {
public:
    ZTElement();
    explicit ZTElement(const ZTElementConstruction& construction);
    virtual ~ZTElement();
    ZTElement(const ZTElement&) = delete;
    ZTElement& operator=(const ZTElement&) = delete;

    virtual std::shared_ptr<ZTElement> GetSelf() = 0;
    virtual void MarkRemoved();
    virtual void UnmarkRemoved();
    virtual void NotifyChanged() {}
    virtual int32_t IsLocked();
    virtual int32_t GetInheritedValue(int32_t value);
    virtual void Lock() {}
    // Both asked up the parent chain: whether the document is modified, and the path of its file (1 and
    // the path from the element that knows it; 0 and an empty path when no element does).
    virtual bool IsModified();
    virtual int32_t GetDocumentPath(ZTString& out);

    void Reassign(const std::shared_ptr<ZTElementScheme>& scheme, const std::shared_ptr<ZTElement>& parent);
    void ComputeKeys(ZTElementOwnerIds& out) const;
    bool GetRow(ZTDBTable& table, bool keep, ZTDBTableRow& row, bool& added);
    void FindOrAddRow(ZTDBTable& table, ZTDBTableRow& row, bool& added);
    bool IsRowCurrent() const;
    void ResetDirty(bool keep);
    void DeleteRow(ZTDBTable& table);

    bool ReadUnknownParameters(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, bool withDeclared);
    bool WriteUnknownParameters(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, bool added);
    void CopyUnknownData(const ZTElement& source);
    void LockKinds(uint32_t elementTypeBits);

    uint32_t GetMainId() const { return m_mainId; }
    int64_t GetRowId() const { return m_rowId; }
    bool IsDirty() const { return m_searchFlag; }
    std::shared_ptr<ZTElement> GetParent() const { return m_parent.lock(); }
    std::shared_ptr<ZTElementScheme> GetScheme() const { return m_scheme.lock(); }
    const std::vector<std::shared_ptr<ZTUnknownData>>& GetUnknownData() const { return m_unknown; }

private:
    friend class ZTUnknownData;
    // The element's own row: reads it and, the first time, keeps its unknown values, listing those that
    // link to other rows and the lock mask they raise; true when the walk must finish the element.
    bool ReadOwnParameters(ZTDBTableRow& row, bool withDeclared, bool& result,
                           std::vector<std::shared_ptr<ZTUnknownData>>& links, uint32_t& mask);
    bool AnySearchFlag() const;
    // Queues "MainId" and the key columns of the scheme's owner-key bits.
    void QueueKeys(ZTDBTableRow& row) const;

    uint32_t m_mainId = 0;
    int64_t m_rowId = -1;
    bool m_searchFlag = false;
    std::weak_ptr<ZTElement> m_parent;
    std::weak_ptr<ZTElementScheme> m_scheme;
    std::vector<std::shared_ptr<ZTUnknownData>> m_unknown;
    bool m_unknownRead = false;
};

// A row of a linked table held as an element of its own.
class ZTUnknownElement : public ZTElement {
public:
    static std::shared_ptr<ZTUnknownElement> Create(const std::shared_ptr<ZTElementScheme>& scheme,
                                                    const std::shared_ptr<ZTElement>& parent, uint32_t mainId);
    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }

private:
    using ZTElement::ZTElement;
    std::weak_ptr<ZTUnknownElement> m_self;
};

// Attaches the row of the scheme's table with that MainId and the owner keys computed from the owner
// element; false when there is none or when the MainId is 0. Inside a ZTElementRowIndexScope a table looked
// up often is read once into an index by MainId, so that a tree or chain of n rows costs n lookups by row
// id instead of n scans.

bool FindElementRow(ZTDBTable& table, ZTDBTableRow& row, const std::shared_ptr<ZTElementScheme>& scheme,
                    uint32_t mainId, const std::shared_ptr<ZTElement>& owner);

// As FindElementRow, for the row a stored link names: false also where rows that are not copies of each other
// hold that MainId and those owner keys, since the link cannot tell which of them it names (damage, as a link
// to no row is). Copies of one row, cell for cell but the row id, read as that row.
bool FindLinkedElementRow(ZTDBTable& table, ZTDBTableRow& row, const std::shared_ptr<ZTElementScheme>& scheme,
                          uint32_t mainId, const std::shared_ptr<ZTElement>& owner);

// Opened around the reading or writing of a whole file's elements on one thread; nested scopes share the
// outermost one's indexes. An index's answer is checked against its row and a miss searches, so rows added,
// removed or rewritten meanwhile are still found as a search finds them.
class ZTElementRowIndexScope {
public:
    ZTElementRowIndexScope();
    ~ZTElementRowIndexScope();
    ZTElementRowIndexScope(const ZTElementRowIndexScope&) = delete;
    ZTElementRowIndexScope& operator=(const ZTElementRowIndexScope&) = delete;
    struct SIndexes;

private:
    std::unique_ptr<SIndexes> m_indexes;
};

// What a row is known to hold in a few integer columns that its writer would otherwise write on every save,
// as last read or written: a column goes into a write again only when its value differs.
class ZTDBStoredValues {
public:
    static constexpr int32_t kSlots = 16;
    bool Holds(int32_t slot, uint64_t value) const { return (m_known & (1u << slot)) && m_values[slot] == value; }
    // A value queued for the row: known once Commit follows the write.
    void Expect(int32_t slot, uint64_t value);
    // Queues the value unless trusted and the row is known to hold it.
    void Put(ZTDBTableRow& row, int32_t slot, const ZTString& column, uint64_t value, bool trusted);
    void Commit();
    // A value the row was read with (result 1 of its read).
    void Learn(int32_t slot, uint64_t value);
    void Forget() { m_known = m_pending = 0; }

private:
    uint32_t m_known = 0;
    uint32_t m_pending = 0;
    uint64_t m_values[kSlots] = {};
    uint64_t m_pendingValues[kSlots] = {};
};

} // namespace Zantor
