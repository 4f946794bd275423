#pragma once
// The model of one registered document, shared by lists, pages, jobs and the manager's cache: its folder,
// paths and identity, the record of its current catalog rows, and its catalog document, loaded on first
// use, to which most operations are forwarded. Lock order: the model's lock, then the catalog document's.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "framework/library/tags/ZTTagCloudItem.h"
#include "framework/ui/view/ZTController.h"

namespace Zantor {

class ZTCatalogData;
class ZTCatalogDocument;
class ZTCatalogDocumentDBItem;
class ZTMaterialThumbnailImage;
class ZTVOffscreen;
struct SCatalogInfo;

class ZTDocumentModel : public ZTModel {
public:
    struct SCatalogDocumentInfo {
        std::shared_ptr<ZTCatalogDocument> catalogDocument;
        ZTString folder;
        ZTString relativePath;
        ZTString documentPath;
        SDocumentIdentity ids;
    };

    // The texts of ids are shared with the caller.
    static std::shared_ptr<ZTDocumentModel> Create(const ZTString& folder, const ZTString& documentPath,
                                                   const SDocumentIdentity& ids);
    ZTDocumentModel(const ZTString& folder, const ZTString& documentPath, const SDocumentIdentity& ids);
    ~ZTDocumentModel() override;

    int32_t GetSerialNumber() const noexcept { return m_serial; }
    void GetPath(ZTString& out);
    void GetRelativePath(ZTString& out);
    void GetDocumentPath(ZTString& out);
    void SetDocumentPath(const ZTString& path);
    // out untouched when the text is absent.
    void GetCatalogUuid(ZTString& out);
    void GetDocumentUuid(ZTString& out);
    uint32_t GetCatalogContentId();
    uint32_t GetDocumentContentId();
    SDocumentIdentity GetIdentity();
    void SetIdentity(const SDocumentIdentity& ids);
    std::shared_ptr<ZTDocumentModifier> GetModifier();
    void SetModifier(const std::shared_ptr<ZTDocumentModifier>& modifier);
    // A record of the model's identity, paths, name and times; its element id unset.
    std::shared_ptr<ZTDocumentModifier> MakeModifier();

    int32_t IsCatalogDocumentUnloaded();
    int32_t GetLoadLevel();
    int32_t IsCatalogDocumentLoaded() { return GetLoadLevel() != 0 ? 1 : 0; }
    // Loads on first use; null when the folder is gone.
    std::shared_ptr<ZTCatalogDocument> GetCatalogDocument();
    int32_t HasFolderTag(const ZTString& title);
    // The name (empty without catalog document), then each user tag's name.
    void GetSearchWords(ZTStringList& out);

    // Forwarded to the catalog document; 1 when there was one.
    int32_t GetName(ZTString& out);
    int32_t GetMemberTitle(ZTString& out);
    int32_t SetUploaded(int32_t value);
    int32_t SetDownloaded(int32_t value);
    int32_t SetCreated(int32_t value);
    int32_t SetEditing(int32_t value);
    int32_t SetCloudPlaceholder(int32_t on);
    int32_t SetCloudSyncError(int32_t value);
    int32_t SetCloudSync(int32_t value);
    int32_t SetName(const ZTString& name);
    // The number of items.
    int32_t GetTags(ZTTagItemList& out);
    int32_t GetSystemTags(ZTSystemTagItemList& out);
    int32_t GetFolderTags(ZTFolderTagItemList& out);
    int32_t AddSystemTag(const ZTString& title);
    int32_t RemoveSystemTag(const ZTString& title);
    // 1 when the package was saved with the change.
    int32_t AddFolderTag(const ZTString& title);
    int32_t RemoveFolderTag(const ZTString& title);
    std::shared_ptr<ZTMaterialThumbnailImage> GetThumbnail(int32_t width, int32_t height);
    void SetThumbnail(const std::shared_ptr<ZTVOffscreen>& image);
    int32_t UpdateCatalogDocument(ZTCatalogData& data, const SCatalogInfo& info);
    int32_t GetCatalogMetaData(ZTCatalogDocumentDBItem& out);
    int32_t SetCatalogMetaData(const ZTCatalogDocumentDBItem& item);
    void ResetCatalogDocument();
    int32_t GetDataFilePath(ZTString& out);

    // About the catalog document held now; nothing is loaded.
    int32_t IsUploadable();
    int32_t IsReuploadable();
    int32_t IsVersionSupported();
    int32_t GetListFlag();
    int32_t HasCloudRevision();
    void RecyclePackage(int32_t unused, int32_t keepFiles);

private:
    template <class Call>
    int32_t Forward(Call call);

    ZTCriticalSection m_lock;
    int32_t m_serial;
    std::shared_ptr<ZTDocumentModifier> m_modifier;
    std::shared_ptr<SCatalogDocumentInfo> m_info;
};

// The folder relative to the documents root: "." and the components below it, ".." steps, or the
// folder itself on another drive or when no root is registered.
void MakeDocumentRelativePath(ZTString& out, const ZTString& folder);

} // namespace Zantor
