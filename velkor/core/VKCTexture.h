/*
 * A texture is a light record of name, operation and two wrap modes around an image that several
 * textures may share. Image questions are passed on to that image, with 0 or an empty result when
 * there is none. Replacing the image is the one change that reaches connected listeners; the other
 * setters just store their value.
 */
#pragma once
#include <boost/signals2/signal.hpp>

#include "velkor/core/VKITexture.h"

namespace Velkor {

class VKCTexture final : public VKITexture {
public:
    // Takes the image object as it is, which lets Clone share it without another lookup.
    explicit VKCTexture(const std::shared_ptr<VKITextureImage>& image) : m_image(image) {}

    // A new name from this name's text; the image is shared, the signal fresh.
    std::shared_ptr<VKITexture> Clone() const override;
    int32_t HasImage() const override { return m_image && m_image->HasImage() ? 1 : 0; }
    VKDName GetName() const override { return m_name; }
    void SetName(const VKDName& name) override { m_name = name; }
    // An index other than 0 or 1 reads as 0 and is ignored when set, so the array is never
    // accessed out of bounds.
    int32_t GetWrapMode(int32_t index) const override { return index == 0 || index == 1 ? m_wrap[index] : 0; }
    int32_t GetTextureOperation() const override { return m_operation; }
    void SetWrapMode(int32_t index, int32_t mode) override {
        if (index == 0 || index == 1) m_wrap[index] = mode;
    }
    void SetTextureOperation(int32_t code) override { m_operation = code; }
    int32_t GetImageWidth() const override { return m_image ? m_image->GetWidth() : 0; }
    int32_t GetImageHeight() const override { return m_image ? m_image->GetHeight() : 0; }
    int32_t HasTransparentPixel() const override { return m_image && m_image->HasTransparentPixel() ? 1 : 0; }
    std::vector<uint8_t> GetPixelBytes() const override {
        return m_image ? m_image->GetPixelBytes() : std::vector<uint8_t>();
    }
    std::shared_ptr<VKITextureImage> GetImage() const override { return m_image; }
    std::shared_ptr<Zantor::ZTVOffscreen> CopyImage() const override;
    void SetImage(const std::shared_ptr<Zantor::ZTVOffscreen>& image) override;
    boost::signals2::connection ConnectChanged(const std::function<void()>& slot) override {
        return m_changed.connect(slot);
    }

private:
    VKDName m_name;
    int32_t m_operation = 0;
    int32_t m_wrap[2] = {0, 0};
    std::shared_ptr<VKITextureImage> m_image;
    // Belongs to this object alone: listeners of a texture do not hear about changes to its
    // clones.
    boost::signals2::signal<void()> m_changed;
};

} // namespace Velkor
