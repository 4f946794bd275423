/*
 * Keeps an item's tool list apart from its callers by building a new list on every read and write,
 * passing null through as null, and adds free helpers that sort alias codes and put the tools into
 * one tab-separated text.
 */
#include "framework/library/material/ZTCatalogMaterialDBItem.h"

namespace Zantor {

ZTCatalogMaterialDBItem::~ZTCatalogMaterialDBItem() = default;

std::shared_ptr<ZTStringList> ZTCatalogMaterialDBItem::GetUseTools() const {
    return m_useTools ? std::make_shared<ZTStringList>(*m_useTools) : nullptr;
}

void ZTCatalogMaterialDBItem::SetUseTools(const std::shared_ptr<ZTStringList>& tools) {
    m_useTools = tools ? std::make_shared<ZTStringList>(*tools) : nullptr;
}

int32_t IsCloudHuskKind(int32_t aliasCode) {
    return aliasCode == 100 || aliasCode == 101 || aliasCode == 403 ? 1 : 0;
}

int32_t IsAliasCode200Or201(int32_t aliasCode) { return aliasCode == 200 || aliasCode == 201 ? 1 : 0; }

void JoinWithTabs(ZTString& out, const ZTStringList& texts) {
    ZTString::Join(out, texts, ZTString("\t"));
}

} // namespace Zantor
