/*
 * Makes empty catalog banks and the item banks that share ownership of them, and builds mannequins
 * from pooled catalog items.
 */
#include "velkor/items/VKCCatalogItemBank.h"

#include "velkor/core/VKCCatalogItemPool.h"
#include "velkor/mannequin/VKCDessinDollItem.h"
#include "velkor/serialize/VKCCatalogBank.h"

namespace Velkor {

std::shared_ptr<VKCCatalogBank> CreateCatalogBank() { return std::make_shared<VKCCatalogBank>(); }

std::shared_ptr<VKCDessinDollItem> VKCCatalogItemBank::CreateDessinDollItem(const VKDUuid& uuid) const {
    // The qualifier is needed: without it the member of the same name would hide the free
    // function.
    return Velkor::CreateDessinDollItem(VKCCatalogItemPool::GetInstance().Find(uuid));
}

std::shared_ptr<VKCCatalogItemBank> CreateCatalogItemBank(const std::shared_ptr<VKCCatalogBank>& bank) {
    return bank ? std::make_shared<VKCCatalogItemBank>(bank) : nullptr;
}

} // namespace Velkor
