#pragma once
// The facts and state values a "CatalogMetaData" row holds for a document and for a material alike.
// Copies share the texts and the list; every text setter stores a new object, so nothing shared is changed
// in place.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTCatalogItemState {
public:
    // Bits of the flags word, each stored in a column of its own.
    enum : uint32_t {
        kFlagReadOnly = 1u << 0,
        kFlagUploadable = 1u << 1,
        kFlagGrowth = 1u << 2,
        kFlagAntisocial = 1u << 4,
        kFlagIdeology = 1u << 5,
        kFlagSexual = 1u << 6,
        kFlagViolence = 1u << 7,
    };

    ZTCatalogItemState() = default;
    ZTCatalogItemState(const ZTCatalogItemState&) = default;
    ZTCatalogItemState& operator=(const ZTCatalogItemState&) = default;
    virtual ~ZTCatalogItemState();

    // A copy of the text; null clears the field.
    void SetCreateTool(const std::shared_ptr<ZTString>& text) { m_createTool = CopyOf(text); }
    void SetLead(const std::shared_ptr<ZTString>& text) { m_lead = CopyOf(text); }

    // The stored objects, for the row writer.
    const std::shared_ptr<ZTString>& CreateTool() const noexcept { return m_createTool; }
    const std::shared_ptr<ZTString>& Lead() const noexcept { return m_lead; }
    const std::shared_ptr<ZTStringList>& UseTools() const noexcept { return m_useTools; }

    uint32_t GetFlags() const noexcept { return m_flags; }

// An int32_t field's getter and setter; the item classes of both sides declare theirs with it.
#define QV_CATALOG_ITEM_FIELD(Name, member)                                                                            \
    int32_t Get##Name() const noexcept { return member; }                                                              \
    void Set##Name(int32_t v) noexcept { member = v; }
    QV_CATALOG_ITEM_FIELD(Gildo, m_gildo)
    QV_CATALOG_ITEM_FIELD(Gold, m_gold)
    QV_CATALOG_ITEM_FIELD(Uploaded, m_uploaded)
    QV_CATALOG_ITEM_FIELD(Updated, m_updated)
    QV_CATALOG_ITEM_FIELD(Downloaded, m_downloaded)
    QV_CATALOG_ITEM_FIELD(Created, m_created)
    QV_CATALOG_ITEM_FIELD(InCatalog, m_inCatalog)
    QV_CATALOG_ITEM_FIELD(DownloadNotYet, m_downloadNotYet)
    QV_CATALOG_ITEM_FIELD(Editing, m_editing)
    QV_CATALOG_ITEM_FIELD(CloudSyncError, m_cloudSyncError)

protected:
    static std::shared_ptr<ZTString> CopyOf(const std::shared_ptr<ZTString>& text) {
        return text ? std::make_shared<ZTString>(*text) : nullptr;
    }

    std::shared_ptr<ZTString> m_createTool;
    std::shared_ptr<ZTString> m_lead;
    std::shared_ptr<ZTStringList> m_useTools;
    uint32_t m_flags = 0;
    int32_t m_gildo = 0;
    int32_t m_gold = 0;
    int32_t m_uploaded = 0;
    int32_t m_updated = 0;
    int32_t m_downloaded = 0;
    int32_t m_created = 0;
    int32_t m_inCatalog = 0;
    int32_t m_downloadNotYet = 0;
    int32_t m_editing = 0;
    int32_t m_cloudSyncError = 0;
};

} // namespace Zantor
