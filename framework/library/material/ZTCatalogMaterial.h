#pragma once
// The loaded view of one material package folder, or of one member of a catalog of catalogs: its
// catalog facts, the state its marker files give it, its tag lists, the paths of its data and thumbnail
// files, its preview and the flat record that becomes its "CatalogMetaData" row. Shared between models,
// views and jobs; every operation takes the object's lock.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/tags/ZTTagCloudItem.h"

namespace Zantor {

class ZTCatalogData;
class ZTCatalogMaterialDBItem;
class ZTFolderTagCloudItem;
class ZTPackageFolderNames;
class ZTSystemTagCloudItem;
class ZTTagCloudItem;
class ZTToneRenderer;
class ZTVOffscreen;
struct SCatalogInfo;

// The tone, tiling and colour group of a package's facts.
struct SCatalogToneSettings {
    int32_t scaling = 0;
    int32_t isTiling = 0;
    int32_t howTiling = 0;
    int32_t directionTiling = 0;
    int32_t superPosition = 0;
    int32_t tone = 0;
    double toneLines = 0.0;
    int32_t concentrationType = 0;
    double concentration = 0.0;
    int32_t toneKind = 0;
    double toneAngle = 0.0;
    double noizeSize = 0.0;
    double noizeCoefficient = 0.0;
    int32_t useLayerColor = 0;
    int32_t mainColorRed = 0;
    int32_t mainColorGreen = 0;
    int32_t mainColorBlue = 0;
    int32_t subColorRed = 0;
    int32_t subColorGreen = 0;
    int32_t subColorBlue = 0;
    int32_t isChangeThumbnail = 0;
    int32_t isChangeTitle = 0;
};

void CopyToneSettings(SCatalogToneSettings& out, const SCatalogInfo& info);

// The last preview built for a material.
struct SCatalogMaterialPreview {
    std::shared_ptr<ZTVOffscreen> image;
};

// A thumbnail file as it lay on disk: its size and last write.
struct SThumbnailFileStamp {
    uint64_t size = 0;
    SDateTime written;
};

class ZTCatalogMaterial {
public:
    ZTCatalogMaterial(const ZTString& folder, const ZTString& memberUuid);
    virtual ~ZTCatalogMaterial();
    ZTCatalogMaterial(const ZTCatalogMaterial&) = delete;
    ZTCatalogMaterial& operator=(const ZTCatalogMaterial&) = delete;

    // Loads when not loaded and level > 0 (0 when that fails); otherwise stores level. 1 after.
    int32_t EnsureLoaded(int32_t level);
    // The same from a catalog the caller has open on the package folder (not one of catalogs): nothing is
    // opened or read again for the facts it holds. facts, when given, were read from data for no uuid, and
    // names list the package folder: they are taken instead of reading again where they describe the same.
    int32_t EnsureLoadedFrom(ZTCatalogData& data, int32_t level, const SCatalogInfo* facts = nullptr,
                             const ZTPackageFolderNames* names = nullptr);
    // Drops the item and the preview and loads again; the level is at least 1 afterwards.
    void Reload();
    int32_t GetLoadLevel();

    void GetDBItem(ZTCatalogMaterialDBItem& out);
    void SetDBItem(const ZTCatalogMaterialDBItem& item);
    void SetUploaded(int32_t value);
    void SetDownloaded(int32_t value);
    void SetCreated(int32_t value);
    void SetUpdated(int32_t value);
    void SetDownloadNotYet(int32_t value);
    void SetEditing(int32_t value);
    void SetCloudSyncError(int32_t value);
    // Into the cloud placeholder codes (0 100, 1 101, 3 403) or out of them; other codes stay.
    void SetCloudHusk(bool on);

    void GetCatalogVersion(ZTString& out);
    void GetCatalogDates(SDateTime& created, SDateTime& updated, bool keepUTC);
    std::shared_ptr<ZTCatalogData> OpenCatalog(const ZTString& member);

    // Updates written back into the package's catalog; failures leave the catalog as it was.
    void SetName(const ZTString& name);
    // True when the package holds the change (or already did); false, the folders kept as they were, when
    // the package could not be written.
    bool AddFolderTag(const ZTString& title);
    bool RemoveFolderTag(const ZTString& title);
    void UpdateFromCatalogInfo(ZTCatalogData& data, SCatalogInfo& info);
    // The package's files to the recycle bin; never for a catalog member.
    void RemovePackage();

    // Copies under the lock.
    void GetFolderPath(ZTString& out);
    void GetMemberUuid(ZTString& out);
    void GetDataPath(ZTString& out);
    void GetThumbnailPath(ZTString& out);
    // 1 with out set; 0, out untouched, when the catalog gives no name.
    int32_t GetName(ZTString& out);
    void GetCatalogTitle(ZTString& out);
    // Copies of the lists (empty for a list the catalog lacks).
    ZTTagItemList GetTags();
    ZTSystemTagItemList GetSystemTags();
    ZTFolderTagItemList GetFolderTags();
    void GetToneSettings(SCatalogToneSettings& out);

    // Previews and thumbnails.
    std::shared_ptr<SCatalogMaterialPreview> GetPreview(int32_t width, int32_t height);
    void SetThumbnail(const std::shared_ptr<ZTVOffscreen>& picture);

    // The queries; a null object answers 0.
    static int32_t CanUpload(const std::shared_ptr<ZTCatalogMaterial>& m);
    static int32_t CanUploadAgain(const std::shared_ptr<ZTCatalogMaterial>& m);
    static int32_t IsSupported(const std::shared_ptr<ZTCatalogMaterial>& m);
    static int32_t HasUuidMarker(const std::shared_ptr<ZTCatalogMaterial>& m);
    static int32_t HasRunningJobMarker(const std::shared_ptr<ZTCatalogMaterial>& m);
    static int32_t IsInstalled(const std::shared_ptr<ZTCatalogMaterial>& m);
    static int32_t NeedsUpdate(const std::shared_ptr<ZTCatalogMaterial>& m);
    static int32_t IsUploadAllowed(const std::shared_ptr<ZTCatalogMaterial>& m);
    static int32_t IsCatalogOfCatalogs(const std::shared_ptr<ZTCatalogMaterial>& m);
    static int32_t IsMonochromeTone(const std::shared_ptr<ZTCatalogMaterial>& m);
    static int32_t HasCloudContent(const std::shared_ptr<ZTCatalogMaterial>& m);

private:
    int32_t Load();
    int32_t LoadFrom(ZTCatalogData& data, const SCatalogInfo* facts, const ZTPackageFolderNames* names);
    void FillItem(const SCatalogInfo& info);
    void SetItemMaterialKind(const SCatalogInfo& info);
    void RebuildTagLists(const SCatalogInfo& info);
    void ResolveDataPath(ZTCatalogData& data);
    void ResolveThumbnailPath(ZTCatalogData& data);
    // Opens the catalog for the whole package, reads the facts of the member, lets change edit them and
    // writes and saves them when it answers true.
    template <class Change>
    bool WriteBack(Change change);

    ZTCriticalSection m_lock;
    ZTString m_folder;
    ZTString m_dataPath;
    ZTString m_thumbnailPath;
    int32_t m_loadLevel = 0;
    ZTString m_name;
    ZTString m_catalogTitle;
    std::shared_ptr<ZTTagItemList> m_tags;
    std::shared_ptr<ZTSystemTagItemList> m_systemTags;
    std::shared_ptr<ZTFolderTagItemList> m_folderTags;
    std::shared_ptr<SCatalogMaterialPreview> m_preview;
    // The thumbnail file that could not be made into a preview: it is tried again once it changed, or after a
    // new thumbnail or a reload.
    std::optional<SThumbnailFileStamp> m_failedThumbnail;
    ZTString m_memberUuid;
    std::shared_ptr<ZTCatalogMaterialDBItem> m_item;
    SCatalogToneSettings m_tone;
    int32_t m_single3DItem = 0;
    int32_t m_versionSupported = 0;
    int32_t m_needsUpdate = 0;
    int32_t m_uploadAllowed = 0;
    int32_t m_catalogOfCatalogs = 0;
    int32_t m_hasCloudContent = 0;
    ZTString m_catalogVersion;
    SDateTime m_created;
    SDateTime m_updated;
};

// Null when loading fails; a throw while loading gives the object as far as it got.
std::shared_ptr<ZTCatalogMaterial> MakeCatalogMaterial(const ZTString& folder, const ZTString& memberUuid,
                                                       int32_t level);

// A package's thumbnail picture file; null, undecoded, when its header announces far more than the stored
// thumbnail size (the lists then show their default picture).
std::shared_ptr<ZTVOffscreen> ReadPackageThumbnailFile(const ZTString& path);
// The preview of an image file with the tone settings applied; null when nothing can be read.
std::shared_ptr<ZTVOffscreen> MakeTonedPreview(const ZTString& imagePath, const SCatalogToneSettings& settings,
                                               int32_t width, int32_t height, bool monochromeTone,
                                               int32_t changeThumbnail);
// Nothing when "tone" is 0.
void SetUpToneRenderer(ZTToneRenderer& renderer, const SCatalogToneSettings& settings, bool monochromeTone);
// Empty for a null material or one without tone.
void GetToneDescription(ZTString& out, ZTCatalogMaterial* material);

} // namespace Zantor
