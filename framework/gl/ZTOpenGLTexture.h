#pragma once
// A 2D texture holding an image. Where the driver wants power-of-two sizes the texture is larger than the
// image; the spare texels next to the image copy its edge so linear filtering does not bleed, and
// GetTexCoordRect says which part is the image. Works in the current context; leaves nothing bound.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"
#include "framework/gl/ZTGLCall.h"

namespace Zantor {

class ZTImportStream;
class ZTString;
class ZTVOffscreen;

class ZTOpenGLTexture {
public:
    ZTOpenGLTexture() = default;
    virtual ~ZTOpenGLTexture();
    ZTOpenGLTexture(const ZTOpenGLTexture&) = delete;
    ZTOpenGLTexture& operator=(const ZTOpenGLTexture&) = delete;

    void Release();
    int32_t Allocate(int32_t left, int32_t top, int32_t width, int32_t height, GLenum format);
    // rowLength is the pixels of a source row.
    int32_t Upload(int32_t width, int32_t height, int32_t rowLength, GLenum pixelFormat, const void* pixels,
                   bool mipmaps);
    // rowLength is the pixels of a source row; 0 for rows of the width.
    int32_t BuildMipmaps(int32_t width, int32_t height, GLint internalFormat, GLenum pixelFormat, GLenum type,
                         const void* pixels, int32_t rowLength = 0);
    int32_t UploadImage(const std::shared_ptr<ZTVOffscreen>& image, bool mipmaps);
    int32_t LoadImageFile(const ZTString& path, bool mipmaps);
    // The image's bytes in the stream, in the format the extension names.
    int32_t LoadImageData(ZTImportStream& stream, int64_t startPosition, int32_t byteCount, const ZTString& extension,
                          bool mipmaps);
    // Left u, top v, right u and bottom v of the image part.
    SRectD GetTexCoordRect() const;
    // Scales the texture matrix so that coordinates 0..1 address the image part only.
    void ApplyTextureMatrix(bool fromIdentity) const;

    uint32_t GetName() const { return m_name; }
    const SRect& GetImageRect() const { return m_imageRect; }
    const SRect& GetTextureRect() const { return m_textureRect; }
    int32_t IsMipmapped() const { return m_mipmapped; }
    GLenum GetFormat() const { return m_format; }
    const std::shared_ptr<ZTVOffscreen>& GetSourceImage() const { return m_sourceImage; }

private:
    void Clear();

    uint32_t m_name = 0;
    SRect m_imageRect{0, 0, 0, 0};
    SRect m_textureRect{0, 0, 0, 0};
    int32_t m_requestedWidth = 0;
    int32_t m_requestedHeight = 0;
    int32_t m_mipmapped = 0;
    GLenum m_format = 0;
    std::shared_ptr<ZTVOffscreen> m_sourceImage;
};

} // namespace Zantor
