#pragma once
// The picture shown for a material in lists, with scaled copies kept per requested size.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/db/ZTElement.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTDB;
class ZTMaterial;
class ZTMaterialThumbnailImage;
class ZTToneRenderer;
class ZTVOffscreen;

class ZTMaterialThumbnail : public ZTElement {
public:
    struct SThumbnailCash {
        std::shared_ptr<ZTVOffscreen> image;
        int32_t useCount = 0;
    };

    static constexpr int32_t kMasterSize = 300;

    explicit ZTMaterialThumbnail(const ZTElementConstruction& construction);
    ~ZTMaterialThumbnail() override;
    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }

    void SetImage(const std::shared_ptr<ZTVOffscreen>& image);
    void SetImageFitted(int32_t width, int32_t height, const std::shared_ptr<ZTVOffscreen>& image);
    void WriteToDB(ZTDB& db);
    void LoadImage(ZTDB& db);
    std::shared_ptr<ZTMaterialThumbnailImage> GetImage(ZTDB& db, int32_t width, int32_t height, uint8_t tilingMode,
                                                       int32_t toneFlag, int32_t densityType, ZTToneRenderer& renderer);
    void ReleaseImage(const std::shared_ptr<ZTVOffscreen>& image);
    std::shared_ptr<SThumbnailCash> FindCachedImage(int32_t width, int32_t height, bool allowLarger) const;
    std::shared_ptr<SThumbnailCash> MakeCacheEntry(int32_t width, int32_t height, uint8_t tilingMode,
                                                   const std::shared_ptr<ZTVOffscreen>& source) const;
    void DropImages();

    const std::shared_ptr<ZTVOffscreen>& GetMaster() const { return m_master; }
    const ZTString& GetExtension() const { return m_extension; }
    const std::vector<std::shared_ptr<SThumbnailCash>>& GetCache() const { return m_cache; }
    int32_t GetUseCount() const { return m_useCount; }

private:
    friend std::shared_ptr<ZTMaterialThumbnail> CreateMaterialThumbnail(const std::shared_ptr<ZTMaterial>&, uint32_t);

    std::weak_ptr<ZTMaterialThumbnail> m_self;
    std::shared_ptr<ZTVOffscreen> m_master;
    ZTString m_extension;
    std::vector<std::shared_ptr<SThumbnailCash>> m_cache;
    int32_t m_useCount = 0;
};

// A handed-out thumbnail picture; the picture goes back to its thumbnail when the last reference goes.
class ZTMaterialThumbnailImage {
public:
    ZTMaterialThumbnailImage(std::shared_ptr<ZTMaterialThumbnail> thumbnail, std::shared_ptr<ZTVOffscreen> image,
                             std::shared_ptr<ZTVOffscreen> released);
    ~ZTMaterialThumbnailImage();
    ZTMaterialThumbnailImage(const ZTMaterialThumbnailImage&) = delete;
    ZTMaterialThumbnailImage& operator=(const ZTMaterialThumbnailImage&) = delete;

    void Release();
    const std::shared_ptr<ZTVOffscreen>& GetImage() const { return m_image; }

private:
    std::shared_ptr<ZTMaterialThumbnail> m_thumbnail;
    std::shared_ptr<ZTVOffscreen> m_image;
    // What the thumbnail handed out: the image itself, or the cached picture a toned copy was made from.
    std::shared_ptr<ZTVOffscreen> m_released;
};

std::shared_ptr<ZTMaterialThumbnailImage> MakeMaterialThumbnailImage(std::shared_ptr<ZTMaterialThumbnail> thumbnail,
                                                                     std::shared_ptr<ZTVOffscreen> image);

std::shared_ptr<ZTElementScheme> AddThumbnailScheme(ZTElementSchemeArray& schemes);
std::shared_ptr<ZTMaterialThumbnail> CreateMaterialThumbnail(const std::shared_ptr<ZTMaterial>& material, uint32_t mainId);

std::shared_ptr<ZTVOffscreen> ShrinkImageToBox(int32_t width, int32_t height, const std::shared_ptr<ZTVOffscreen>& image,
                                               bool centre);
std::shared_ptr<ZTVOffscreen> FitImageForThumbnail(int32_t width, int32_t height, uint8_t tilingMode,
                                                   const std::shared_ptr<ZTVOffscreen>& image);
void ApplyToneToImage(const std::shared_ptr<ZTVOffscreen>& image, ZTToneRenderer& renderer, int32_t densityType);
std::shared_ptr<ZTData> EncodeImage(const ZTString& extension, const std::shared_ptr<ZTVOffscreen>& image);
std::shared_ptr<ZTVOffscreen> DecodeImage(const std::shared_ptr<ZTData>& bytes, const ZTString& extension);
// A thumbnail row's picture: null unless it is a PNG whose header fits the master's box.
std::shared_ptr<ZTVOffscreen> DecodeStoredThumbnail(const std::shared_ptr<ZTData>& bytes, const ZTString& extension);

// Older material files keep their thumbnail as a mipmap, which a higher layer reads: the levels' images
// of the record with that id, or none. Without a reader such files show no thumbnail.
using MaterialMipmapReader =
    std::function<std::vector<std::shared_ptr<ZTVOffscreen>>(ZTDB&, const std::shared_ptr<ZTMaterial>&, uint32_t)>;
void SetMaterialMipmapReader(MaterialMipmapReader reader);
std::vector<std::shared_ptr<ZTVOffscreen>> ReadMaterialMipmap(ZTDB& db, const std::shared_ptr<ZTMaterial>& material,
                                                              uint32_t id);

} // namespace Zantor
