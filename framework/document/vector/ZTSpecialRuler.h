#pragma once
// What every special ruler kind supplies to the special ruler manager: a table whose owner keys are the
// ruler layer's and whose first column is "NextIndex", one row written or read per ruler, a copy under
// another owner, a move by an integer offset and the unstored selection. The row steps are told once here;
// each kind queues its own columns.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/db/ZTElement.h"

namespace Zantor {

class ZTDB;
class ZTDBTable;
class ZTDBTableRow;

// One column after "NextIndex": DataType 1 INTEGER, 2 REAL, 4 BLOB.
struct SRulerColumn {
    const char* label;
    int32_t dataType;
    int32_t lockType;
};

// The MainId, CanvasId and LayerId keys of every ruler table.
constexpr uint32_t kRulerOwnerKeys = kOwnerRoot | kOwnerCanvas | kOwnerLayer;

class ZTSpecialRuler : public ZTElement {
public:
    ~ZTSpecialRuler() override;

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }

    // A new ruler of kind R under owner, with a fresh MainId from the owner's file (none without one).
    template <class R>
    static std::shared_ptr<R> Create(const std::shared_ptr<ZTElement>& owner) {
        return Make<R>(SchemeOf(owner, R::kTable), owner, 0);
    }

    // The row with "NextIndex" = next, then the rows of the ruler's own sub-elements.
    void WriteRecord(ZTDB& db, ZTDBTable& table, bool keep, uint32_t next);
    virtual void Translate(int32_t dx, int32_t dy) = 0;
    virtual bool IsSelected() const = 0;

protected:
    using ZTElement::ZTElement;

    // Finds or adds the table's scheme, keys 7, "NextIndex" and then the columns in order.
    template <size_t N>
    static std::shared_ptr<ZTElementScheme> DeclareRulerTable(ZTElementSchemeArray& schemes, const char* table,
                                                             const SRulerColumn (&columns)[N]) {
        return DeclareColumns(schemes, table, columns, N);
    }
    static std::shared_ptr<ZTElementScheme> DeclareRulerTable(ZTElementSchemeArray& schemes, const char* table,
                                                             const std::vector<SRulerColumn>& columns) {
        return DeclareColumns(schemes, table, columns.data(), columns.size());
    }

    template <class R>
    static std::shared_ptr<R> Make(const std::shared_ptr<ZTElementScheme>& scheme,
                                   const std::shared_ptr<ZTElement>& owner, uint32_t mainId) {
        std::shared_ptr<R> ruler(new R(ZTElementConstruction{scheme, owner, mainId}));
        ruler->m_self = ruler;
        return ruler;
    }
    // Empty, with next untouched, when the table has no row of that MainId under the owner's keys, or a row
    // whose values cannot be read.
    template <class R>
    static std::shared_ptr<R> ReadAs(ZTDB& db, ZTDBTable& table, const std::shared_ptr<ZTElementScheme>& scheme,
                                     const std::shared_ptr<ZTElement>& owner, uint32_t index, uint32_t& next) {
        std::shared_ptr<R> ruler;
        if (!ReadRow(db, table, scheme, owner, index, next, [&](const ZTElementConstruction& c) {
                ruler = Make<R>(c.scheme, c.parent, c.mainId);
                return ruler;
            }))
            ruler.reset();
        return ruler;
    }
    // Under the owner's file's scheme of the table; the source's MainId only with keep set.
    template <class R>
    static std::shared_ptr<R> CloneAs(const char* table, const std::shared_ptr<ZTElement>& owner, const R& source,
                                      bool keepIndex) {
        auto ruler = Make<R>(SchemeOf(owner, table), owner, keepIndex ? source.GetMainId() : 0);
        ruler->CopyValuesFrom(source);
        return ruler;
    }

    virtual void QueueValues(ZTDBTableRow& row) = 0;
    virtual void QueueReads(ZTDBTableRow& row) = 0;
    // After the row's values arrived: blobs parsed, sub-elements read.
    virtual void FinishRead(ZTDB& /*db*/, ZTDBTableRow& /*row*/) {}
    virtual void WriteSubElements(ZTDB& /*db*/, bool /*keep*/) {}

    static std::shared_ptr<ZTElementScheme> SchemeOf(const std::shared_ptr<ZTElement>& owner, const char* table);

private:
    static std::shared_ptr<ZTElementScheme> DeclareColumns(ZTElementSchemeArray& schemes, const char* table,
                                                          const SRulerColumn* columns, size_t count);
    // make builds the ruler of the row found; its values are then read into it. False when no row is found
    // or its values cannot be read.
    static bool ReadRow(ZTDB& db, ZTDBTable& table, const std::shared_ptr<ZTElementScheme>& scheme,
                        const std::shared_ptr<ZTElement>& owner, uint32_t index, uint32_t& next,
                        const std::function<std::shared_ptr<ZTSpecialRuler>(const ZTElementConstruction&)>& make);

    std::weak_ptr<ZTSpecialRuler> m_self;
};

extern const ZTString kRulerNextIndex;

} // namespace Zantor
