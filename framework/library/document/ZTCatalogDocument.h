#pragma once
// The loaded picture of one document package (or of one member of a catalog of catalogs): its name,
// dates, tags, thumbnail, file paths and the state its marker files give it, and the flat record that
// becomes its "CatalogMetaData" row. What the user changes is written back into the package. Every
// instance operation takes the object's lock; the static tests take none.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/material/ZTCatalogMaterial.h"
#include "framework/library/tags/ZTTagCloudItem.h"

namespace Zantor {

class ZTCatalogData;
class ZTCatalogDocumentDBItem;
class ZTMaterialThumbnailImage;
class ZTVOffscreen;
struct SCatalogInfo;

class ZTCatalogDocument {
public:
    // The stored thumbnail's size.
    static constexpr int32_t kThumbnailSize = 300;

    ZTCatalogDocument(const ZTString& folder, const ZTString& memberUuid);
    virtual ~ZTCatalogDocument();
    ZTCatalogDocument(const ZTCatalogDocument&) = delete;
    ZTCatalogDocument& operator=(const ZTCatalogDocument&) = delete;

    // With level 1 or more loads at once; a throw while loading leaves no item and level 0.
    static std::shared_ptr<ZTCatalogDocument> Create(const ZTString& folder, const ZTString& memberUuid,
                                                     int32_t level);
    // Nothing while an item is held.
    void Load();
    // Everything read again; the level is at least 1 afterwards.
    void Reload();
    int32_t GetLoadLevel();
    std::shared_ptr<ZTCatalogData> OpenCatalogData(const ZTString& memberUuid);

    void GetName(ZTString& out);
    void GetMemberTitle(ZTString& out);
    void GetFolder(ZTString& out);
    void GetThumbnailPath(ZTString& out);
    // Universal time unless toUTC is false.
    void GetDates(SDateTime& registered, SDateTime& updated, bool toUTC);
    void GetToneSettings(SCatalogToneSettings& out);
    void GetDBItem(ZTCatalogDocumentDBItem& out);
    void SetDBItem(const ZTCatalogDocumentDBItem& item);
    void SetUploaded(int32_t value);
    void SetDownloaded(int32_t value);
    void SetCreated(int32_t value);
    void SetEditing(int32_t value);
    void SetCloudSyncError(int32_t value);
    void SetCloudSync(int32_t value);
    // Into the placeholder kinds (0 100, 1 101) or out of them; other kinds stay.
    void SetCloudPlaceholder(bool on);

    // Copies of the items; the number of them.
    int32_t GetTags(ZTTagItemList& out);
    int32_t GetSystemTags(ZTSystemTagItemList& out);
    int32_t GetFolderTags(ZTFolderTagItemList& out);

    // Changed in memory, then written back into the package; a package that cannot be written stays as
    // it was and the in-memory change stays.
    void SetName(const ZTString& name);
    void AddSystemTag(const ZTString& name);
    void RemoveSystemTag(const ZTString& name);
    // True when the package was saved with the change; false, the folders kept as they were, when not.
    bool AddFolderTag(const ZTString& name);
    bool RemoveFolderTag(const ZTString& name);
    void SetCatalogInfo(ZTCatalogData& data, const SCatalogInfo& info);

    // Cached per size; null when no picture can be made.
    std::shared_ptr<ZTMaterialThumbnailImage> GetThumbnail(int32_t width, int32_t height);
    // "thumbnail\thumbnail.png" replaced in one step; a picture that cannot be written changes nothing.
    void SetThumbnail(const std::shared_ptr<ZTVOffscreen>& image);

    // The tests; null or a record without item gives 0.
    static int32_t IsUploadable(const std::shared_ptr<ZTCatalogDocument>& d);
    static int32_t IsReuploadable(const std::shared_ptr<ZTCatalogDocument>& d);
    static int32_t IsVersionSupported(const std::shared_ptr<ZTCatalogDocument>& d);
    static int32_t GetListFlag(const std::shared_ptr<ZTCatalogDocument>& d);
    static int32_t GetDataFilePath(const std::shared_ptr<ZTCatalogDocument>& d, ZTString& out);
    static int32_t HasCloudRevision(const std::shared_ptr<ZTCatalogDocument>& d);
    static int32_t RecyclePackage(const std::shared_ptr<ZTCatalogDocument>& d, int32_t keepFiles);

    static void FillDBItem(ZTCatalogDocumentDBItem& item, const SCatalogInfo& info);
    static int32_t SaveThumbnailFile(const ZTString& path, int32_t width, int32_t height,
                                     const std::shared_ptr<ZTVOffscreen>& image);
    static std::shared_ptr<ZTVOffscreen> LoadThumbnailFile(const ZTString& path, int32_t width, int32_t height);

private:
    void RebuildTagLists(const SCatalogInfo& info);
    // Reads the package's facts of the member, lets change edit them and writes and saves them when it
    // answers true; true when the package was saved.
    template <class Change>
    bool WriteBack(Change change);

    ZTCriticalSection m_lock;
    ZTString m_folder;
    ZTString m_dataPath;
    ZTString m_thumbnailPath;
    int32_t m_level = 0;
    ZTString m_name;
    ZTString m_memberTitle;
    std::shared_ptr<ZTTagItemList> m_tags;
    std::shared_ptr<ZTSystemTagItemList> m_systemTags;
    std::shared_ptr<ZTFolderTagItemList> m_folderTags;
    std::shared_ptr<ZTMaterialThumbnailImage> m_thumbnail;
    ZTString m_memberUuid;
    std::shared_ptr<ZTCatalogDocumentDBItem> m_item;
    SCatalogToneSettings m_tone;
    int32_t m_versionSupported = 0;
    int32_t m_listFlag = 0;
    SDateTime m_registered;
    SDateTime m_updated;
};

} // namespace Zantor
