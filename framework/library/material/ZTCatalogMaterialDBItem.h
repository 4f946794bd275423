#pragma once
// One material's catalog facts and state values, as its "CatalogMetaData" row holds them. Copies share
// the texts and the list, so nothing shared is ever changed in place: every setter builds new objects.
#include <cstdint>
#include <memory>

#include "framework/library/catalog/ZTCatalogItemState.h"

namespace Zantor {

class ZTCatalogMaterialDBItem : public ZTCatalogItemState {
public:
    ZTCatalogMaterialDBItem() = default;
    ZTCatalogMaterialDBItem(const ZTCatalogMaterialDBItem& other) = default;
    ZTCatalogMaterialDBItem& operator=(const ZTCatalogMaterialDBItem& other) = default;
    ~ZTCatalogMaterialDBItem() override;

    // Fresh copies, or null when the catalog gives no value.
    std::shared_ptr<ZTString> GetCreateTool() const { return CopyOf(m_createTool); }
    std::shared_ptr<ZTString> GetMaterialKind() const { return CopyOf(m_materialKind); }
    std::shared_ptr<ZTString> GetLead() const { return CopyOf(m_lead); }
    // A new list holding the same entries.
    std::shared_ptr<ZTStringList> GetUseTools() const;

    void SetMaterialKind(const std::shared_ptr<ZTString>& text) { m_materialKind = CopyOf(text); }
    // A new list holding the same entries.
    void SetUseTools(const std::shared_ptr<ZTStringList>& tools);

    // The stored object itself, for the row writer.
    const std::shared_ptr<ZTString>& MaterialKind() const noexcept { return m_materialKind; }

    int32_t IsCatalogMember() const noexcept { return m_inCatalog == 1 || m_inCatalog == 2 ? 1 : 0; }

    void SetFlags(uint32_t v) noexcept { m_flags = v; }
    QV_CATALOG_ITEM_FIELD(MaterialAlias, m_materialAlias)

private:
    std::shared_ptr<ZTString> m_materialKind;
    int32_t m_materialAlias = 0;
};

// The cloud placeholders of the alias codes 0, 1 and 3.
int32_t IsCloudHuskKind(int32_t aliasCode);
// Removed materials kept as cloud placeholders.
int32_t IsAliasCode200Or201(int32_t aliasCode);
// The texts with one tab between neighbours; the "UseTool" column's form.
void JoinWithTabs(ZTString& out, const ZTStringList& texts);

} // namespace Zantor
