#pragma once
// One document's catalog facts and state values, as its "CatalogMetaData" row holds them. Copies share the
// texts and the list; every text setter stores a new object, so nothing shared is changed in place.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTCatalogDocumentDBItem {
public:
    // Bits of the flags word, each stored in a column of its own; bit 3 is never set.
    enum : uint32_t {
        kFlagReadOnly = 1u << 0,
        kFlagUploadable = 1u << 1,
        kFlagGrowth = 1u << 2,
        kFlagAntisocial = 1u << 4,
        kFlagIdeology = 1u << 5,
        kFlagSexual = 1u << 6,
        kFlagViolence = 1u << 7,
    };

    ZTCatalogDocumentDBItem() = default;
    ZTCatalogDocumentDBItem(const ZTCatalogDocumentDBItem&) = default;
    ZTCatalogDocumentDBItem& operator=(const ZTCatalogDocumentDBItem&) = default;
    virtual ~ZTCatalogDocumentDBItem();

    // Fresh copies, or null when unset.
    std::shared_ptr<ZTString> CopyCreateTool() const { return CopyOf(m_createTool); }
    std::shared_ptr<ZTString> CopyKind() const { return CopyOf(m_kind); }
    std::shared_ptr<ZTString> CopyLead() const { return CopyOf(m_lead); }
    std::shared_ptr<ZTString> CopyRegistDate() const { return CopyOf(m_registDate); }
    std::shared_ptr<ZTString> CopyUpdateDate() const { return CopyOf(m_updateDate); }
    // A new list holding copies of the entries, or null.
    std::shared_ptr<ZTStringList> CopyUseTools() const;

    // A copy of the text; null clears the field.
    void SetCreateTool(const std::shared_ptr<ZTString>& text) { m_createTool = CopyOf(text); }
    void SetKind(const std::shared_ptr<ZTString>& text) { m_kind = CopyOf(text); }
    void SetLead(const std::shared_ptr<ZTString>& text) { m_lead = CopyOf(text); }
    void SetRegistDate(const std::shared_ptr<ZTString>& text) { m_registDate = CopyOf(text); }
    void SetUpdateDate(const std::shared_ptr<ZTString>& text) { m_updateDate = CopyOf(text); }
    // The list itself is kept.
    void SetUseTools(const std::shared_ptr<ZTStringList>& tools) { m_useTools = tools; }

    // The stored objects, for the row writer.
    const std::shared_ptr<ZTString>& CreateTool() const noexcept { return m_createTool; }
    const std::shared_ptr<ZTString>& Kind() const noexcept { return m_kind; }
    const std::shared_ptr<ZTString>& Lead() const noexcept { return m_lead; }
    const std::shared_ptr<ZTString>& RegistDate() const noexcept { return m_registDate; }
    const std::shared_ptr<ZTString>& UpdateDate() const noexcept { return m_updateDate; }
    const std::shared_ptr<ZTStringList>& UseTools() const noexcept { return m_useTools; }

    bool IsInCatalog() const noexcept { return m_inCatalog == 1 || m_inCatalog == 2; }

    uint32_t GetFlags() const noexcept { return m_flags; }
    void SetFlags(uint32_t v) noexcept { m_flags = v & ~(1u << 3); }

#define QV_DOCUMENT_ITEM_FIELD(Name, member)                                                                           \
    int32_t Get##Name() const noexcept { return member; }                                                              \
    void Set##Name(int32_t v) noexcept { member = v; }
    QV_DOCUMENT_ITEM_FIELD(Gildo, m_gildo)
    QV_DOCUMENT_ITEM_FIELD(Gold, m_gold)
    QV_DOCUMENT_ITEM_FIELD(Alias, m_alias)
    QV_DOCUMENT_ITEM_FIELD(Uploaded, m_uploaded)
    QV_DOCUMENT_ITEM_FIELD(Updated, m_updated)
    QV_DOCUMENT_ITEM_FIELD(Downloaded, m_downloaded)
    QV_DOCUMENT_ITEM_FIELD(Created, m_created)
    QV_DOCUMENT_ITEM_FIELD(InCatalog, m_inCatalog)
    QV_DOCUMENT_ITEM_FIELD(DownloadNotYet, m_downloadNotYet)
    QV_DOCUMENT_ITEM_FIELD(Editing, m_editing)
    QV_DOCUMENT_ITEM_FIELD(CloudSyncError, m_cloudSyncError)
    QV_DOCUMENT_ITEM_FIELD(CloudSync, m_cloudSync)
    QV_DOCUMENT_ITEM_FIELD(Favorite, m_favorite)
    QV_DOCUMENT_ITEM_FIELD(ExportFanzine, m_exportFanzine)
    QV_DOCUMENT_ITEM_FIELD(ExportKindle, m_exportKindle)
    QV_DOCUMENT_ITEM_FIELD(ExportEpub, m_exportEpub)
    QV_DOCUMENT_ITEM_FIELD(ExportNetPrint, m_exportNetPrint)
#undef QV_DOCUMENT_ITEM_FIELD

private:
    static std::shared_ptr<ZTString> CopyOf(const std::shared_ptr<ZTString>& text) {
        return text ? std::make_shared<ZTString>(*text) : nullptr;
    }

    std::shared_ptr<ZTString> m_createTool;
    std::shared_ptr<ZTString> m_kind;
    std::shared_ptr<ZTString> m_lead;
    std::shared_ptr<ZTStringList> m_useTools;
    uint32_t m_flags = 0;
    int32_t m_gildo = 0;
    int32_t m_gold = 0;
    std::shared_ptr<ZTString> m_registDate;
    std::shared_ptr<ZTString> m_updateDate;
    int32_t m_alias = 0;
    int32_t m_uploaded = 0;
    int32_t m_updated = 0;
    int32_t m_downloaded = 0;
    int32_t m_created = 0;
    int32_t m_inCatalog = 0;
    int32_t m_downloadNotYet = 0;
    int32_t m_editing = 0;
    int32_t m_cloudSyncError = 0;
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
