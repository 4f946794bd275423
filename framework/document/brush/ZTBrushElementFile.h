#pragma once
// Brush records live in the element file of their owner: the owner's scheme list stands for the file, and
// records made "in a file" hang from that owner so that their rows carry its keys.
#include <cstdint>
#include <functional>
#include <memory>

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
// Adds the "MainId" column and the scheme's declared columns that the table lacks, in declaration order,
// so that a new table has the declared layout before its first write adds anything else.
void EnsureDeclaredColumns(ZTDB& db, const ZTElementScheme& scheme);
} // namespace Zantor
