#pragma once
// Textures of the library: a named image with two wrap modes and a texture operation code, and the shared
// immutable texture image over one tiled image.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "velkor/core/VKDName.h"

namespace Zantor {
class ZTVOffscreen;
}

namespace boost::signals2 {
class connection;
}

namespace Velkor {

class VKITextureImage {
public:
    virtual ~VKITextureImage() = default;
    virtual bool HasImage() const = 0;
    virtual std::shared_ptr<Zantor::ZTVOffscreen> CopyImage() const = 0;
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual bool HasTransparentPixel() const = 0;
    // Red, green, blue, alpha a pixel, the bottom row first; empty for other layouts.
    virtual std::vector<uint8_t> GetPixelBytes() const = 0;
};

class VKITexture {
public:
    virtual std::shared_ptr<VKITexture> Clone() const = 0;
    virtual ~VKITexture() = default;
    virtual int32_t HasImage() const = 0;
    virtual VKDName GetName() const = 0;
    virtual void SetName(const VKDName& name) = 0;
    virtual int32_t GetWrapMode(int32_t index) const = 0;
    virtual int32_t GetTextureOperation() const = 0;
    virtual void SetWrapMode(int32_t index, int32_t mode) = 0;
    virtual void SetTextureOperation(int32_t code) = 0;
    virtual int32_t GetImageWidth() const = 0;
    virtual int32_t GetImageHeight() const = 0;
    virtual int32_t HasTransparentPixel() const = 0;
    virtual std::vector<uint8_t> GetPixelBytes() const = 0;
    virtual std::shared_ptr<VKITextureImage> GetImage() const = 0;
    virtual std::shared_ptr<Zantor::ZTVOffscreen> CopyImage() const = 0;
    // Shares an equal image through the store; signals on every call.
    virtual void SetImage(const std::shared_ptr<Zantor::ZTVOffscreen>& image) = 0;
    virtual boost::signals2::connection ConnectChanged(const std::function<void()>& slot) = 0;
};


// The hash and equality by which the store shares images: every tenth pixel of every tenth row, and a
// full comparison (block by block when both images are blocked alike, else pixel by pixel).
uint32_t HashTextureImage(const std::shared_ptr<Zantor::ZTVOffscreen>& image);
// Every pixel: equal images, which have equal pixels, hash alike.
uint32_t HashWholeTextureImage(const std::shared_ptr<Zantor::ZTVOffscreen>& image);
bool EqualTextureImages(const std::shared_ptr<Zantor::ZTVOffscreen>& a, const std::shared_ptr<Zantor::ZTVOffscreen>& b);
bool CompareImageBlocks(const std::shared_ptr<Zantor::ZTVOffscreen>& a, const std::shared_ptr<Zantor::ZTVOffscreen>& b);
bool CompareImagePixels(const std::shared_ptr<Zantor::ZTVOffscreen>& a, const std::shared_ptr<Zantor::ZTVOffscreen>& b);

} // namespace Velkor
