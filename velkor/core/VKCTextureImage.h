#pragma once
// The texture image the store holds: immutable over its offscreen; the transparency answer is cached.
#include <atomic>

#include "velkor/core/VKITexture.h"

namespace Velkor {

class VKCTextureImage final : public VKITextureImage {
public:
    explicit VKCTextureImage(const std::shared_ptr<Zantor::ZTVOffscreen>& image) : m_image(image) {}

    bool HasImage() const override { return m_image != nullptr; }
    std::shared_ptr<Zantor::ZTVOffscreen> CopyImage() const override;
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    bool HasTransparentPixel() const override;
    std::vector<uint8_t> GetPixelBytes() const override;

    const std::shared_ptr<Zantor::ZTVOffscreen>& GetOffscreen() const noexcept { return m_image; }

private:
    enum : uint8_t { kUnknown = 0, kTransparent = 1, kOpaque = 2 };
    // Atomic: shared images are read from job threads too.
    mutable std::atomic<uint8_t> m_transparency{kUnknown};
    const std::shared_ptr<Zantor::ZTVOffscreen> m_image;
};

} // namespace Velkor
