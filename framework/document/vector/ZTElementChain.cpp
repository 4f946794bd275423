/*
 * Tests one owner's rows against the ids its chain walk collected. The set has to be filled by
 * ReadElementChain first, since any id missing from it counts as unreached.
 */
#include "framework/document/vector/ZTElementChain.h"

#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTDBVariant.h"
#include "framework/db/ZTElement.h"
#include "framework/db/ZTElementScheme.h"

namespace Zantor {

bool AnyOwnedRowUnreached(ZTDBTable& table, const std::shared_ptr<ZTElementScheme>& scheme,
                          const std::shared_ptr<ZTElement>& owner, const std::set<uint32_t>& passed) {
    static const ZTString kMainId("MainId");
    if (!scheme || scheme->GetOwnerKeyBits() == 0) return false;
    ZTElementOwnerIds keys;
    if (owner) owner->ComputeKeys(keys);
    table.ClearConditions();
    AddOwnerKeyConditions(table, scheme->GetOwnerKeyBits(), keys);
    ZTDBTableRow row;
    table.AttachRow(row, kDBNoRow);
    uint32_t id = kDBDamagedLink;
    row.GetValue(kMainId, ZTDBRecvVariant::Link(&id));
    bool unreached = false;
    table.ReadEachRow(row, [&] {
        // A MainId that holds no id is a row no link can reach.
        unreached = row.GetReadResult(kMainId) != 1 || passed.count(id) == 0;
        // Puts the placeholder back, so this row's id cannot carry over into the next.
        id = kDBDamagedLink;
        // The flag is overwritten for each row, so the scan must not go on past a hit.
        return !unreached;
    });
    row.ClearRequests();
    table.ClearConditions();
    return unreached;
}

} // namespace Zantor
