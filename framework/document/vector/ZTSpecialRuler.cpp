/*
 * Moves one special ruler between memory and its table row, and builds the scheme of such a table.
 * WriteRecord and ReadRow fix the order of the shared steps and leave the columns to the kind
 * through QueueValues, QueueReads, FinishRead and WriteSubElements. The chain is not followed
 * here: the caller passes in the next id on writing and gets it back on reading.
 */
#include "framework/document/vector/ZTSpecialRuler.h"

#include "framework/foundation/ZTException.h"

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/brush/ZTBrushElementFile.h"

namespace Zantor {

const ZTString kRulerNextIndex("NextIndex");

ZTSpecialRuler::~ZTSpecialRuler() = default;

std::shared_ptr<ZTElementScheme> ZTSpecialRuler::SchemeOf(const std::shared_ptr<ZTElement>& owner,
                                                          const char* table) {
    return SchemeInFile(owner, ZTString(table));
}

std::shared_ptr<ZTElementScheme> ZTSpecialRuler::DeclareColumns(ZTElementSchemeArray& schemes, const char* table,
                                                               const SRulerColumn* columns, size_t count) {
    auto scheme = schemes.FindOrAdd(ZTString(table), 0);
    // A scheme that already has parameters is returned unchanged, so declaring a table twice adds
    // no column a second time.
    if (!scheme->GetParameters().empty()) return scheme;
    scheme->SetOwnerKeys(kRulerOwnerKeys);
    scheme->AddParameter(kRulerNextIndex, 1, 6, 1, 0);
    for (size_t i = 0; i < count; ++i)
        scheme->AddParameter(ZTString(columns[i].label), columns[i].dataType, 0, columns[i].lockType, 0);
    return scheme;
}

void ZTSpecialRuler::WriteRecord(ZTDB& db, ZTDBTable& table, bool keep, uint32_t next) {
    ZTDBTableRow row;
    bool added = false;
    // Without a row nothing is queued, no sub-element is written and the dirty state is not reset.
    if (!GetRow(table, keep, row, added)) return;
    row.SetValue(kRulerNextIndex, ZTDBVariant(next));
    QueueValues(row);
    WriteUnknownParameters(db, table, row, added);
    WriteSubElements(db, keep);
    ResetDirty(keep);
}

bool ZTSpecialRuler::ReadRow(
    ZTDB& db, ZTDBTable& table, const std::shared_ptr<ZTElementScheme>& scheme, const std::shared_ptr<ZTElement>& owner,
    uint32_t index, uint32_t& next,
    const std::function<std::shared_ptr<ZTSpecialRuler>(const ZTElementConstruction&)>& make) {
    ZTDBTableRow row;
    if (!FindLinkedElementRow(table, row, scheme, index, owner)) return false;
    auto ruler = make(ZTElementConstruction{scheme, owner, index});
    // Held apart from next until FinishRead succeeds, so that a failed read leaves the caller's
    // next as it was.
    uint32_t stored = 0;
    row.GetValue(kRulerNextIndex, ZTDBRecvVariant::Link(&stored));
    ruler->QueueReads(row);
    ruler->ReadUnknownParameters(db, table, row, false);
    try {
        ruler->FinishRead(db, row);
    } catch (const ZTException&) {
        // A record its own cells contradict (a count past its blob) is a row not read: its chain keeps the
        // link to it, as to a row not found.
        return false;
    }
    next = stored;
    return true;
}

} // namespace Zantor
