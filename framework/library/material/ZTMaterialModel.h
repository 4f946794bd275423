#pragma once
// The in-memory model of one material of the catalog: its package folder, its catalog identifiers, the
// rows the manager last stored for it, and its catalog material, loaded on the first question about it.
// Only the manager creates models; one material has one model in the process.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/material/ZTCatalogMaterial.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/ui/view/ZTController.h"

namespace Zantor {

class ZTCatalogData;
class ZTCatalogMaterialDBItem;
class ZTMaterial;
class ZTPackageFolderNames;
class ZTVOffscreen;
struct SCatalogInfo;

struct SCatalogMaterialInfo {
    std::shared_ptr<ZTCatalogMaterial> catalogMaterial;
    ZTString path;
    ZTString relativePath;
    SMaterialCatalogIds ids;
};

class ZTMaterialModel : public ZTModel {
public:
    // ZTException 2 when the material folder is not registered.
    static std::shared_ptr<ZTMaterialModel> Create(const ZTString& path, const SMaterialCatalogIds& ids);
    ~ZTMaterialModel() override;

    // Catalog material and detail level.
    int32_t LoadCatalogMaterial(const ZTString& path, int32_t level);
    // The catalog material from a catalog the caller has open on the model's folder (not one of catalogs),
    // with what the caller read of it already (see ZTCatalogMaterial::EnsureLoadedFrom).
    int32_t LoadCatalogMaterialFrom(ZTCatalogData& data, const SCatalogInfo* facts = nullptr,
                                    const ZTPackageFolderNames* names = nullptr);
    std::shared_ptr<ZTCatalogMaterial> GetCatalogMaterial();
    void Reload();
    std::shared_ptr<ZTMaterial> GetMaterialFile() { return nullptr; }
    int32_t LoadMaterialFile(const ZTString&, int32_t) { return 0; }
    int32_t GetMaterialFileContentType(int32_t&) { return 0; }
    int32_t IsCatalogEntry() const { return 1; }

    // Identity and values.
    void GetPath(ZTString& out);
    void GetRelativePath(ZTString& out);
    void GetCatalogUuid(ZTString& out);
    uint32_t GetCatalogContentId();
    void GetMaterialUuid(ZTString& out);
    uint32_t GetMaterialContentId();
    SMaterialCatalogIds GetCatalogIds();
    void SetCatalogIds(const SMaterialCatalogIds& ids);
    int32_t GetSerialNumber() const noexcept { return m_serial; }
    std::shared_ptr<ZTMaterialModifier> GetModifier();
    void SetModifier(const std::shared_ptr<ZTMaterialModifier>& modifier);
    int32_t GetNaturalName(ZTString& out);

    // Forwarded to the catalog material, loading it first; 0 without one.
    int32_t GetName(ZTString& out);
    int32_t GetCatalogTitle(ZTString& out);
    int32_t GetTags(ZTTagItemList& out);
    int32_t GetSystemTags(ZTSystemTagItemList& out);
    int32_t GetFolderTags(ZTFolderTagItemList& out);
    std::shared_ptr<SCatalogMaterialPreview> GetPreview(int32_t width, int32_t height);
    int32_t SetThumbnail(const std::shared_ptr<ZTVOffscreen>& picture);
    int32_t SetName(const ZTString& name);
    int32_t AddFolderTag(const ZTString& title);
    int32_t RemoveFolderTag(const ZTString& title);
    int32_t UpdateFromCatalogInfo(ZTCatalogData& data, const SCatalogInfo& info);
    int32_t GetDBItem(ZTCatalogMaterialDBItem& out);
    int32_t SetDBItem(const ZTCatalogMaterialDBItem& item);
    int32_t SetUploaded(int32_t value);
    int32_t SetDownloaded(int32_t value);
    int32_t SetCreated(int32_t value);
    int32_t SetUpdated(int32_t value);
    int32_t SetDownloadNotYet(int32_t value);
    int32_t SetEditing(int32_t value);
    int32_t SetCloudSyncError(int32_t value);
    int32_t SetCloudHusk(int32_t on);

    // About the catalog material held now; nothing is loaded.
    int32_t IsCatalogMaterialMissing();
    int32_t GetLoadLevel();
    int32_t IsLoaded() { return GetLoadLevel() != 0 ? 1 : 0; }
    void GetCatalogVersion(ZTString& out);
    int32_t CanUpload();
    int32_t CanUploadAgain();
    int32_t IsSupported();
    int32_t HasUuidMarker();
    int32_t HasRunningJobMarker();
    int32_t IsInstalled();
    int32_t NeedsUpdate();
    int32_t IsUploadAllowed();
    int32_t HasCloudContent();
    // 1 when the catalog entry names the content its catalog has on the web service; 0 without an entry.
    int32_t GetCloudLinkFlag();
    void RecycleFiles();

    // A catalog-form record of the model, its id unset.
    std::shared_ptr<ZTMaterialModifier> MakeModifier();
    std::shared_ptr<ZTMaterialModifier> MakeCatalogModifier() { return MakeModifier(); }

    int32_t HasFolderTag(const ZTString& title);
    // Whether the settings of the material's catalog may be edited; 0 when it cannot be opened.
    int32_t IsCatalogEditable();
    void CollectSearchWords(std::vector<std::shared_ptr<ZTString>>& out);

    ZTMaterialModel(const ZTString& path, const SMaterialCatalogIds& ids, const ZTString& relativePath);

private:
    std::shared_ptr<ZTCatalogMaterial> HeldCatalogMaterial();
    template <class Call>
    int32_t Forward(Call call);

    ZTCriticalSection m_lock;
    int32_t m_serial;
    std::shared_ptr<ZTMaterialModifier> m_modifier;
    std::shared_ptr<SCatalogMaterialInfo> m_record;
};

// The relative path a model keeps: from the registered material folder to path.
void MakeMaterialRelativePath(ZTString& out, const ZTString& path);

} // namespace Zantor
