#pragma once
// One document's catalog facts and state values, as its "CatalogMetaData" row holds them. Copies share the
// texts and the list; every text setter stores a new object, so nothing shared is changed in place.
#include <cstdint>
#include <memory>

#include "framework/library/catalog/ZTCatalogItemState.h"

namespace Zantor {

class ZTCatalogDocumentDBItem : public ZTCatalogItemState {
public:
    ZTCatalogDocumentDBItem() = default;
    ZTCatalogDocumentDBItem(const ZTCatalogDocumentDBItem&) = default;
    ZTCatalogDocumentDBItem& operator=(const ZTCatalogDocumentDBItem&) = default;
    ~ZTCatalogDocumentDBItem() override;

    // Fresh copies, or null when unset.
    std::shared_ptr<ZTString> CopyCreateTool() const { return CopyOf(m_createTool); }
    std::shared_ptr<ZTString> CopyKind() const { return CopyOf(m_kind); }
    std::shared_ptr<ZTString> CopyLead() const { return CopyOf(m_lead); }
    std::shared_ptr<ZTString> CopyRegistDate() const { return CopyOf(m_registDate); }
    std::shared_ptr<ZTString> CopyUpdateDate() const { return CopyOf(m_updateDate); }
    // A new list holding copies of the entries, or null.
    std::shared_ptr<ZTStringList> CopyUseTools() const;

    // A copy of the text; null clears the field.
    void SetKind(const std::shared_ptr<ZTString>& text) { m_kind = CopyOf(text); }
    void SetRegistDate(const std::shared_ptr<ZTString>& text) { m_registDate = CopyOf(text); }
    void SetUpdateDate(const std::shared_ptr<ZTString>& text) { m_updateDate = CopyOf(text); }
    // The list itself is kept.
    void SetUseTools(const std::shared_ptr<ZTStringList>& tools) { m_useTools = tools; }

    // The stored objects, for the row writer.
    const std::shared_ptr<ZTString>& Kind() const noexcept { return m_kind; }
    const std::shared_ptr<ZTString>& RegistDate() const noexcept { return m_registDate; }
    const std::shared_ptr<ZTString>& UpdateDate() const noexcept { return m_updateDate; }

    bool IsInCatalog() const noexcept { return m_inCatalog == 1 || m_inCatalog == 2; }

    // Bit 3 is never set.
    void SetFlags(uint32_t v) noexcept { m_flags = v & ~(1u << 3); }

    QV_CATALOG_ITEM_FIELD(Alias, m_alias)
    QV_CATALOG_ITEM_FIELD(CloudSync, m_cloudSync)
    QV_CATALOG_ITEM_FIELD(Favorite, m_favorite)
    QV_CATALOG_ITEM_FIELD(ExportFanzine, m_exportFanzine)
    QV_CATALOG_ITEM_FIELD(ExportKindle, m_exportKindle)
    QV_CATALOG_ITEM_FIELD(ExportEpub, m_exportEpub)
    QV_CATALOG_ITEM_FIELD(ExportNetPrint, m_exportNetPrint)

private:
    std::shared_ptr<ZTString> m_kind;
    std::shared_ptr<ZTString> m_registDate;
    std::shared_ptr<ZTString> m_updateDate;
    int32_t m_alias = 0;
    int32_t m_cloudSync = 0;
    int32_t m_favorite = 0;
    int32_t m_exportFanzine = 0;
    int32_t m_exportKindle = 0;
    int32_t m_exportEpub = 0;
    int32_t m_exportNetPrint = 0;
};

// The entry kinds of a document's cloud placeholder: 100 (a catalog of catalogs) and 101 (a package).
bool IsCloudPlaceholderKind(int32_t entryKind);

} // namespace Zantor
