/*
 * Supplies the item's deep copy of its tool list, where an unset list stays null instead of
 * turning empty, and the test for placeholder kinds.
 */
#include "framework/library/document/ZTCatalogDocumentDBItem.h"

namespace Zantor {

ZTCatalogDocumentDBItem::~ZTCatalogDocumentDBItem() = default;

std::shared_ptr<ZTStringList> ZTCatalogDocumentDBItem::CopyUseTools() const {
    if (!m_useTools) return nullptr;
    auto out = std::make_shared<ZTStringList>();
    for (const auto& tool : *m_useTools) out->push_back(CopyOf(tool));
    return out;
}

bool IsCloudPlaceholderKind(int32_t entryKind) { return entryKind == 100 || entryKind == 101; }

} // namespace Zantor
