/*
 * Turns framework images into RGBA words and fills GL textures from them. Upload and UploadImage
 * each open the shared context scope and then call UploadPixels, which relies on that scope
 * because it makes, binds and fills the texture in the current context. A name that is still valid
 * is reused, so a second upload refills the same texture.
 */
#include "framework/gl/ZT3DCOpenGLTextureBuffer.h"

#include <cstring>

#include "framework/gl/ZTGLCall.h"
#include "framework/gl/ZTOpenGLSharedResource.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenRGBA.h"

namespace Zantor {

namespace gl = ZTGLCall;

bool ConvertImageToRGBA(const std::shared_ptr<ZTVOffscreen>& image, std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> bytes;
    if (!ReadOffscreenRGBA(image, bytes, true)) return false;
    if (image->GetWidth() <= 0 || image->GetHeight() <= 0) return true;
    // Four bytes make one word: a 2 x 2 image gives 16 bytes and 4 words. The raw copy keeps the
    // bytes in their memory order on any machine.
    pixels.resize(bytes.size() / 4);
    std::memcpy(pixels.data(), bytes.data(), bytes.size());
    return true;
}

ZT3DCOpenGLTextureImage::ZT3DCOpenGLTextureImage(const std::shared_ptr<ZTVOffscreen>& image) {
    if (!image) return;
    m_width = image->GetWidth();
    m_height = image->GetHeight();
    // A failed conversion leaves the size set and the list empty, which UploadPixels later fills
    // with transparent black.
    ConvertImageToRGBA(image, m_pixels);
}

bool ZT3DCOpenGLTextureBuffer::IsValid() const { return gl::glIsTexture(m_name) != GL_FALSE; }

bool ZT3DCOpenGLTextureBuffer::UploadPixels(const ZT3DCOpenGLTextureImage& image, bool mipmaps) {
    if (image.GetWidth() <= 0 || image.GetHeight() <= 0) return false;
    // Without a context the mipmap builder reads limits GL never gave and fails.
    if (!gl::HasCurrentContext()) return false;
    gl::ClearErrors();
    if (!gl::glIsTexture(m_name)) gl::glGenTextures(1, &m_name);
    if (m_name == 0) return false;
    // Only 1 clamps; any other value repeats, not just 0.
    auto wrap = [](int32_t mode) { return mode == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT; };
    gl::glBindTexture(GL_TEXTURE_2D, m_name);
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap(image.GetWrapMode(0)));
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap(image.GetWrapMode(1)));
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The filter has to fit the levels uploaded: GL's default minifying filter reads mipmaps, and
    // a texture without them would count as incomplete.
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    // A list that does not cover the record's size is padded with transparent black: GL would read past
    // it, and the mipmap builder cannot take no pixels at all.
    const size_t count = size_t(image.GetWidth()) * size_t(image.GetHeight());
    std::vector<uint32_t> padded;
    const uint32_t* pixels = image.Pixels().data();
    // A 4 x 4 record with 10 words gets 6 zero words appended, in a copy, so the caller's record
    // is unchanged.
    if (image.Pixels().size() < count) {
        padded = image.Pixels();
        padded.resize(count, 0);
        pixels = padded.data();
    }
    gl::UploadTexturePixels(pixels, SIZE{image.GetWidth(), image.GetHeight()}, mipmaps);
    gl::glBindTexture(GL_TEXTURE_2D, 0);
    // Waits until GL has finished the upload, so that another context of the share group finds the
    // pixels in place.
    gl::glFinish();
    return !gl::TakeErrors();
}

bool ZT3DCOpenGLTextureBuffer::Upload(const ZT3DCOpenGLTextureImage& image) {
    ZTOpenGLSharedContextScope scope;
    return UploadPixels(image, true);
}

bool ZT3DCOpenGLTextureBuffer::UploadImage(const std::shared_ptr<ZTVOffscreen>& image) {
    std::vector<uint32_t> pixels;
    // Converting before the scope opens lets an unsupported image fail without a context switch.
    // An image of no pixels passes here and is turned down by the size check in UploadPixels.
    if (!ConvertImageToRGBA(image, pixels)) return false;
    ZTOpenGLSharedContextScope scope;
    ZT3DCOpenGLTextureImage record;
    record.SetSize(image->GetWidth(), image->GetHeight());
    record.Pixels() = std::move(pixels);
    return UploadPixels(record, false);
}

void ZT3DCOpenGLTextureBuffer::Release() {
    ZTOpenGLSharedContextScope scope;
    if (!gl::glIsTexture(m_name)) return;
    gl::glDeleteTextures(1, &m_name);
    m_name = 0;
}

} // namespace Zantor
