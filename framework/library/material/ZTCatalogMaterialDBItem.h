#pragma once
// One material's catalog facts and state values, as its "CatalogMetaData" row holds them. Copies share
// the texts and the list, so nothing shared is ever changed in place: every setter builds new objects.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTCatalogMaterialDBItem {
public:
    // Bits of the flag word, each stored in a column of its own.
    enum : uint32_t {
        kFlagReadOnly = 1u << 0,
        kFlagUploadable = 1u << 1,
        kFlagGrowth = 1u << 2,
        kFlagAntisocial = 1u << 4,
        kFlagIdeology = 1u << 5,
        kFlagSexual = 1u << 6,
        kFlagViolence = 1u << 7,
    };

    ZTCatalogMaterialDBItem() = default;
    ZTCatalogMaterialDBItem(const ZTCatalogMaterialDBItem& other) = default;
    ZTCatalogMaterialDBItem& operator=(const ZTCatalogMaterialDBItem& other) = default;
    virtual ~ZTCatalogMaterialDBItem();

    // Fresh copies, or null when the catalog gives no value.
    std::shared_ptr<ZTString> GetCreateTool() const { return CopyOf(m_createTool); }
    std::shared_ptr<ZTString> GetMaterialKind() const { return CopyOf(m_materialKind); }
    std::shared_ptr<ZTString> GetLead() const { return CopyOf(m_lead); }
    // A new list holding the same entries.
    std::shared_ptr<ZTStringList> GetUseTools() const;

    void SetCreateTool(const std::shared_ptr<ZTString>& text) { m_createTool = CopyOf(text); }
    void SetMaterialKind(const std::shared_ptr<ZTString>& text) { m_materialKind = CopyOf(text); }
    void SetLead(const std::shared_ptr<ZTString>& text) { m_lead = CopyOf(text); }
    void SetUseTools(const std::shared_ptr<ZTStringList>& tools);

    // The stored objects themselves, for the row writer.
    const std::shared_ptr<ZTString>& CreateTool() const noexcept { return m_createTool; }
    const std::shared_ptr<ZTString>& MaterialKind() const noexcept { return m_materialKind; }
    const std::shared_ptr<ZTString>& Lead() const noexcept { return m_lead; }
    const std::shared_ptr<ZTStringList>& UseTools() const noexcept { return m_useTools; }

    int32_t IsCatalogMember() const noexcept { return m_inCatalog == 1 || m_inCatalog == 2 ? 1 : 0; }

    uint32_t GetFlags() const noexcept { return m_flags; }
    void SetFlags(uint32_t v) noexcept { m_flags = v; }
    int32_t GetGildo() const noexcept { return m_gildo; }
    void SetGildo(int32_t v) noexcept { m_gildo = v; }
    int32_t GetGold() const noexcept { return m_gold; }
    void SetGold(int32_t v) noexcept { m_gold = v; }
    int32_t GetMaterialAlias() const noexcept { return m_materialAlias; }
    void SetMaterialAlias(int32_t v) noexcept { m_materialAlias = v; }
    int32_t GetUploaded() const noexcept { return m_uploaded; }
    void SetUploaded(int32_t v) noexcept { m_uploaded = v; }
    int32_t GetUpdated() const noexcept { return m_updated; }
    void SetUpdated(int32_t v) noexcept { m_updated = v; }
    int32_t GetDownloaded() const noexcept { return m_downloaded; }
    void SetDownloaded(int32_t v) noexcept { m_downloaded = v; }
    int32_t GetCreated() const noexcept { return m_created; }
    void SetCreated(int32_t v) noexcept { m_created = v; }
    int32_t GetInCatalog() const noexcept { return m_inCatalog; }
    void SetInCatalog(int32_t v) noexcept { m_inCatalog = v; }
    int32_t GetDownloadNotYet() const noexcept { return m_downloadNotYet; }
    void SetDownloadNotYet(int32_t v) noexcept { m_downloadNotYet = v; }
    int32_t GetEditing() const noexcept { return m_editing; }
    void SetEditing(int32_t v) noexcept { m_editing = v; }
    int32_t GetCloudSyncError() const noexcept { return m_cloudSyncError; }
    void SetCloudSyncError(int32_t v) noexcept { m_cloudSyncError = v; }

private:
    static std::shared_ptr<ZTString> CopyOf(const std::shared_ptr<ZTString>& text) {
        return text ? std::make_shared<ZTString>(*text) : nullptr;
    }

    std::shared_ptr<ZTString> m_createTool;
    std::shared_ptr<ZTString> m_materialKind;
    std::shared_ptr<ZTString> m_lead;
    std::shared_ptr<ZTStringList> m_useTools;
    uint32_t m_flags = 0;
    int32_t m_gildo = 0;
    int32_t m_gold = 0;
    int32_t m_materialAlias = 0;
    int32_t m_uploaded = 0;
    int32_t m_updated = 0;
    int32_t m_downloaded = 0;
    int32_t m_created = 0;
    int32_t m_inCatalog = 0;
    int32_t m_downloadNotYet = 0;
    int32_t m_editing = 0;
    int32_t m_cloudSyncError = 0;
};

// The cloud placeholders of the alias codes 0, 1 and 3.
int32_t IsCloudHuskKind(int32_t aliasCode);
// Removed materials kept as cloud placeholders.
int32_t IsAliasCode200Or201(int32_t aliasCode);
// The texts with one tab between neighbours; the "UseTool" column's form.
void JoinWithTabs(ZTString& out, const ZTStringList& texts);

} // namespace Zantor
