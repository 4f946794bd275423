#pragma once
// Textures of the 3D renderer in the shared context, the pixel record they are filled from, and a framework
// image's pixels as that record holds them.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Zantor {

class ZTVOffscreen;

class ZT3DCOpenGLTextureImage {
public:
    ZT3DCOpenGLTextureImage() = default;
    // Wrap modes 0 and the image's size and pixels; all zero for no image.
    explicit ZT3DCOpenGLTextureImage(const std::shared_ptr<ZTVOffscreen>& image);

    // Index 0 the S direction, 1 the T direction: 0 repeat, 1 clamp to the edge. Word 2 is not read.
    void SetWrapMode(size_t index, int32_t value) { m_wrap.at(index) = value; }
    int32_t GetWrapMode(size_t index) const { return m_wrap.at(index); }
    void SetSize(int32_t width, int32_t height) {
        m_width = width;
        m_height = height;
    }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // One word a pixel, the bytes red, green, blue, alpha in memory order; the bottom row first.
    std::vector<uint32_t>& Pixels() { return m_pixels; }
    const std::vector<uint32_t>& Pixels() const { return m_pixels; }

private:
    std::array<int32_t, 3> m_wrap{0, 0, 0};
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<uint32_t> m_pixels;
};

// False without an image or for a layout other than 8-bit colour with alpha; an image of no pixels leaves
// the list as it is.
bool ConvertImageToRGBA(const std::shared_ptr<ZTVOffscreen>& image, std::vector<uint32_t>& pixels);

class ZT3DITextureBuffer {
public:
    virtual ~ZT3DITextureBuffer() = default;
    virtual bool IsValid() const = 0;
    virtual uint32_t GetName() const = 0;
    virtual bool Upload(const ZT3DCOpenGLTextureImage& image) = 0;
    virtual bool UploadImage(const std::shared_ptr<ZTVOffscreen>& image) = 0;
    virtual void Release() = 0;
};

class ZT3DCOpenGLTextureBuffer : public ZT3DITextureBuffer {
public:
    ZT3DCOpenGLTextureBuffer() = default;
    // The GL name goes with its last holder; one name, one owner.
    ~ZT3DCOpenGLTextureBuffer() override {
        if (m_name != 0) Release();
    }
    ZT3DCOpenGLTextureBuffer(const ZT3DCOpenGLTextureBuffer&) = delete;
    ZT3DCOpenGLTextureBuffer& operator=(const ZT3DCOpenGLTextureBuffer&) = delete;

    bool IsValid() const override;
    uint32_t GetName() const override { return m_name; }
    // With mipmaps.
    bool Upload(const ZT3DCOpenGLTextureImage& image) override;
    // Without mipmaps, repeating in both directions.
    bool UploadImage(const std::shared_ptr<ZTVOffscreen>& image) override;
    void Release() override;

private:
    bool UploadPixels(const ZT3DCOpenGLTextureImage& image, bool mipmaps);

    uint32_t m_name = 0;
};

} // namespace Zantor
