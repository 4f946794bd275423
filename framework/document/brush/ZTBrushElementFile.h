#pragma once
// Brush records live in the element file of their owner: the owner's scheme list stands for the file, and
// records made "in a file" hang from that owner so that their rows carry its keys.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "framework/db/ZTElement.h"

namespace Zantor {

class ZTDB;
class ZTDBTable;
class ZTDBTableRow;

// The scheme list of the file an element belongs to; empty when it is gone.
std::shared_ptr<ZTElementSchemeArray> FileOfElement(const std::shared_ptr<ZTElement>& element);
// The table's scheme in the owner's file; empty when the file or the table is missing.
std::shared_ptr<ZTElementScheme> SchemeInFile(const std::shared_ptr<ZTElement>& owner, const ZTString& table);
// Both elements belong to one live file.
bool IsSameFile(const std::shared_ptr<ZTElement>& a, const std::shared_ptr<ZTElement>& b);

// Common row writer of the chained brush tables: binds the element to its row, queues "NextIndex" and,
// for a fresh row or with `whole` set, the record via `queue`; then performs the writes (a fresh row also
// gets the kept unknown columns). Returns whether a row was added.
bool WriteChainedRow(ZTElement& element, ZTDB& db, ZTDBTable& table, bool keep, uint32_t next, bool whole,
                     const std::function<void(ZTDBTableRow&)>& queue);

extern const ZTString kBrushNextIndex;

} // namespace Zantor

namespace Zantor {
// While one lives on a thread, rows of its table are found through one pass over the table's ids instead
// of one search each: a chain of n records then costs n lookups by row id, not n scans.
class ZTBrushRowIndexScope {
public:
    ZTBrushRowIndexScope(ZTDBTable& table, const std::shared_ptr<ZTElementScheme>& scheme,
                         const std::shared_ptr<ZTElement>& owner);
    ~ZTBrushRowIndexScope();
    ZTBrushRowIndexScope(const ZTBrushRowIndexScope&) = delete;
    ZTBrushRowIndexScope& operator=(const ZTBrushRowIndexScope&) = delete;

private:
    friend bool FindBrushRecordRow(ZTDBTable&, ZTDBTableRow&, const std::shared_ptr<ZTElementScheme>&, uint32_t,
                                   const std::shared_ptr<ZTElement>&);
    ZTDBTable* m_table;
    ZTElementScheme* m_scheme;
    std::unordered_map<uint32_t, int64_t> m_rows;
    ZTBrushRowIndexScope* m_outer;
};

// FindElementRow, through the scope's index when one is open for this table and scheme.
bool FindBrushRecordRow(ZTDBTable& table, ZTDBTableRow& row, const std::shared_ptr<ZTElementScheme>& scheme,
                        uint32_t mainId, const std::shared_ptr<ZTElement>& owner);

// Adds the "MainId" column and the scheme's declared columns that the table lacks, in declaration order,
// so that a new table has the declared layout before its first write adds anything else.
void EnsureDeclaredColumns(ZTDB& db, const ZTElementScheme& scheme);
} // namespace Zantor
