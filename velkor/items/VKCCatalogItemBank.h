#pragma once
// The catalog item bank a document's 3D model bank keeps: the catalog bank of the document's characters,
// 3D objects and stages, held for as long as the item bank lives.
#include <memory>

#include "velkor/core/VKDUuid.h"

namespace Velkor {

class VKCCatalogBank;
class VKCDessinDollItem;

class VKCCatalogItemBank {
public:
    explicit VKCCatalogItemBank(std::shared_ptr<VKCCatalogBank> bank) : m_bank(std::move(bank)) {}

    const std::shared_ptr<VKCCatalogBank>& GetCatalogBank() const noexcept { return m_bank; }
    // A mannequin over the living catalog item of that identifier in the process-wide pool; empty when
    // there is none or it cannot make one.
    std::shared_ptr<VKCDessinDollItem> CreateDessinDollItem(const VKDUuid& uuid) const;

private:
    std::shared_ptr<VKCCatalogBank> m_bank;
};

// A new, empty catalog bank.
std::shared_ptr<VKCCatalogBank> CreateCatalogBank();
// Empty for an empty catalog bank.
std::shared_ptr<VKCCatalogItemBank> CreateCatalogItemBank(const std::shared_ptr<VKCCatalogBank>& bank);

} // namespace Velkor
