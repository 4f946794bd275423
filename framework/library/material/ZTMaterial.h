#pragma once
// One material file in memory: its "Material" row, how much of it is loaded, and the typed parameter map
// in which the kind-specific values live.
#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "framework/db/ZTElement.h"
#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTString.h"
#include "framework/foundation/ZTUuid.h"

namespace Zantor {

class ZTCanvas;
class ZTCanvasItemBank;
class ZTDB;
class ZTFileMaterial;
class ZTFolderTagCloudItem;
class ZTSystemTagCloudItem;
class ZTTagCloudItem;
class ZTMaterialThumbnail;
class ZTMaterialThumbnailImage;
class ZTTimeLine;
class ZTVOffscreen;

constexpr uint32_t kMaterialDBKind = 0x53514C74;  // 'SQLt'

class ZTMaterial : public ZTElement {
public:
    ZTMaterial();
    ~ZTMaterial() override;

    static std::shared_ptr<ZTMaterial> Construct();

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }
    void Lock() override;
    virtual void MarkChanged();
    int32_t IsLocked() override;
    virtual bool GetFilePath(ZTString& out);

    void InitSchemes();
    int32_t GetLoadLevel();
    bool Load(int32_t level);
    bool ReadFromDB(ZTDB& db, int32_t level);
    void Unload(int32_t level);
    void Save();
    void WriteToFile(const ZTString& path, uint32_t flag);

    void SetName(const ZTString& name);
    void SetContentType(int32_t code);
    ZTString GetName();
    ZTUuid GetUuid();
    int32_t GetContentType();
    int32_t GetMaterialType();
    int32_t GetChangeCount();
    std::shared_ptr<ZTElementSchemeArray> GetSchemes();

    bool GetIntParameter(int32_t id, int32_t& out) { return GetTyped(id, out); }
    void SetIntParameter(int32_t id, int32_t value) { SetTyped(id, value); }
    bool GetUIntParameter(int32_t id, uint32_t& out) { return GetTyped(id, out); }
    void SetUIntParameter(int32_t id, uint32_t value) { SetTyped(id, value); }
    bool GetDoubleParameter(int32_t id, double& out) { return GetTyped(id, out); }
    void SetDoubleParameter(int32_t id, double value) { SetTyped(id, value); }
    bool GetFileMaterialParameter(int32_t id, std::shared_ptr<ZTFileMaterial>& out) { return GetTyped(id, out); }
    void SetFileMaterialParameter(int32_t id, std::shared_ptr<ZTFileMaterial> v) { SetTyped(id, std::move(v)); }
    bool GetCanvasParameter(int32_t id, std::shared_ptr<ZTCanvas>& out) { return GetTyped(id, out); }
    void SetCanvasParameter(int32_t id, std::shared_ptr<ZTCanvas> v) { SetTyped(id, std::move(v)); }
    bool GetCanvasItemBankParameter(int32_t id, std::shared_ptr<ZTCanvasItemBank>& out) { return GetTyped(id, out); }
    void SetCanvasItemBankParameter(int32_t id, std::shared_ptr<ZTCanvasItemBank> v) { SetTyped(id, std::move(v)); }
    bool GetTimeLineParameter(int32_t id, std::shared_ptr<ZTTimeLine>& out) { return GetTyped(id, out); }
    void SetTimeLineParameter(int32_t id, std::shared_ptr<ZTTimeLine> v) { SetTyped(id, std::move(v)); }
    void ResetParameter(int32_t id);
    bool IsParameterReset(int32_t id);

    int32_t GetTags(std::vector<std::shared_ptr<ZTTagCloudItem>>& out);
    int32_t GetSystemTags(std::vector<std::shared_ptr<ZTSystemTagCloudItem>>& out);
    int32_t GetFolderTags(std::vector<std::shared_ptr<ZTFolderTagCloudItem>>& out);
    void AddFolderTag(const ZTString& title);
    void RemoveFolderTag(const ZTString& title);

    // Null when there is no picture (or on any failure).
    std::shared_ptr<ZTMaterialThumbnailImage> GetThumbnailImage(int32_t width, int32_t height);
    void SetThumbnailImage(const std::shared_ptr<ZTVOffscreen>& image);
    std::shared_ptr<ZTMaterialThumbnail> GetThumbnail();

    ZTCriticalSection& GetLockSection() { return m_lock; }

private:
    friend std::shared_ptr<ZTMaterial> CreateMaterial(const ZTString&, int32_t, int32_t);
    friend std::shared_ptr<ZTMaterial> OpenMaterial(const ZTString&, int32_t);

    template <typename T>
    bool GetTyped(int32_t id, T& out) {
        T copy;
        {
            ZTAutoCriticalSection hold(m_lock);
            auto it = m_parameters.find(id);
            if (it == m_parameters.end() || it->second.type() != typeid(T)) return false;
            copy = std::any_cast<const T&>(it->second);
        }
        out = std::move(copy);
        return true;
    }
    template <typename T>
    void SetTyped(int32_t id, T value) {
        ZTAutoCriticalSection hold(m_lock);
        m_parameters[id] = std::any(std::move(value));
        m_resetIds.erase(id);
    }
    std::shared_ptr<ZTMaterial> Shared() { return m_self.lock(); }
    void WriteSingleColumn(const ZTString& column, const ZTString* text, int32_t code);
    void HoldThumbnail();
    void ReadOlderThumbnail(ZTDB& db);

    ZTCriticalSection m_lock;
    std::weak_ptr<ZTMaterial> m_self;
    std::map<int32_t, std::any> m_parameters;
    std::set<int32_t> m_resetIds;
    std::shared_ptr<ZTString> m_filePath;
    std::shared_ptr<ZTElementSchemeArray> m_schemes;
    int32_t m_loadLevel = 0;
    int32_t m_changeCount = 0;
    uint32_t m_flags = 0;
    int32_t m_materialType = 0;
    int32_t m_contentType = 0;
    int32_t m_thumbnailId = 0;
    int32_t m_rowId = int32_t(0x80000000);
    ZTUuid m_uuid;
    ZTString m_name;
    std::shared_ptr<ZTMaterialThumbnail> m_thumbnail;
    std::shared_ptr<std::vector<std::shared_ptr<ZTTagCloudItem>>> m_tags;
    std::shared_ptr<std::vector<std::shared_ptr<ZTSystemTagCloudItem>>> m_systemTags;
    std::shared_ptr<std::vector<std::shared_ptr<ZTFolderTagCloudItem>>> m_folderTags;
};

// Null if creating the material fails or the file does not read as one.
std::shared_ptr<ZTMaterial> CreateMaterial(const ZTString& path, int32_t materialType, int32_t contentType);
std::shared_ptr<ZTMaterial> OpenMaterial(const ZTString& path, int32_t level);
void DeleteMaterialFile(const std::shared_ptr<ZTMaterial>& material);
void GetContentTypeOrder(std::vector<int32_t>& out);
// True for the listed codes; any other gets the label of an unknown kind and false.
bool GetContentTypeLabel(ZTString& out, int32_t code);

} // namespace Zantor
