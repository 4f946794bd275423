/*
 * Turns images or raw pixels into a 2D texture and tracks which part of it the image fills.
 * Loading goes from a file or stream to UploadImage, which converts and flips the picture, then to
 * Upload, which either allocates and copies or leaves the work to BuildMipmaps. Where GL refuses
 * the exact size, the texture is padded to powers of two, and m_imageRect within m_textureRect
 * records the used part for GetTexCoordRect and ApplyTextureMatrix. GL calls go to the current
 * context, which must be one that knows the texture's name.
 */
#include "framework/gl/ZTOpenGLTexture.h"

#include <utility>

#include "framework/foundation/ZTException.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/graphics/text/ZTBitmap.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace gl = ZTGLCall;

namespace {

// The smallest power of two not below n, and at least 2: 1 gives 2, 128 stays 128, 300 gives 512.
// The upper bound stops the shift before it overflows.
int32_t PowerOfTwoFrom2(int32_t n) {
    int32_t p = 2;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

void DefineLevel0(GLenum format, int32_t width, int32_t height) {
    const GLenum type = format == GL_DEPTH_COMPONENT ? GL_UNSIGNED_INT : GL_UNSIGNED_BYTE;
    // The null pointer reserves storage without filling it, so the texels are undefined until
    // something is copied in or rendered.
    gl::glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, type, nullptr);
}

// The minifying filter has to be set: GL's default expects mipmaps, and a texture with level 0
// alone would count as incomplete and not be drawn.
void SetParameters(GLint minifying) {
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minifying);
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
}

// Opens a client attribute group that the caller closes with glPopClientAttrib. The settings are
// spelled out because values left by other code would shift or skew the upload.
void PushUnpack(int32_t rowLength) {
    ::glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    gl::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    gl::glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    gl::glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    gl::glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
}

// A texel block of the texture from the source pixels starting at (sx, sy).
void CopyPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx, int32_t sy, GLenum format,
                const void* pixels) {
    // The skips are counted in source pixels and rows, so pixels stays the start of the whole
    // image; this relies on the row length set by PushUnpack.
    gl::glPixelStorei(GL_UNPACK_SKIP_PIXELS, sx);
    gl::glPixelStorei(GL_UNPACK_SKIP_ROWS, sy);
    gl::glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, format, GL_UNSIGNED_BYTE, pixels);
}

// The image as 32-bit pixels (blue, green, red, alpha), rows from the bottom up.
std::shared_ptr<ZTBitmap> MakeFlippedBitmap(ZTVOffscreen& image) {
    auto bitmap = ZTBitmap::Create();
    const int32_t width = image.GetWidth(), height = image.GetHeight();
    if (!bitmap->InitColor32(width, height) ||
        !CopyOffscreenToBitmap(*bitmap, 0, 0, width, height, image, 0, 0))
        return nullptr;
    const int32_t rowBytes = bitmap->GetRowBytes();
    // GL takes the first row as the bottom one. Rows are swapped in pairs from the outside in:
    // with height 5, 0 and 4, then 1 and 3, while row 2 stays.
    for (int32_t i = 0; i < height / 2; ++i) {
        uint8_t* a = bitmap->PixelAddress(0, i);
        uint8_t* b = bitmap->PixelAddress(0, height - 1 - i);
        std::swap_ranges(a, a + size_t(rowBytes), b);
    }
    return bitmap;
}

} // namespace

ZTOpenGLTexture::~ZTOpenGLTexture() {
    if (m_name) gl::glDeleteTextures(1, &m_name);
}

// Forgets the texture without deleting it in GL; Release deletes first and then calls this.
// m_sourceImage is left alone, so UploadImage can set it before Upload, which releases on its way.
void ZTOpenGLTexture::Clear() {
    m_name = 0;
    m_imageRect = m_textureRect = SRect{0, 0, 0, 0};
    m_requestedWidth = m_requestedHeight = 0;
    m_mipmapped = 0;
    m_format = 0;
}

void ZTOpenGLTexture::Release() {
    if (m_name) gl::glDeleteTextures(1, &m_name);
    Clear();
}

int32_t ZTOpenGLTexture::Allocate(int32_t left, int32_t top, int32_t width, int32_t height, GLenum format) {
    // An equal rectangle and format keep the present texture with its contents, so repeated calls
    // for a render target cost nothing.
    if (m_name && m_imageRect.left == left && m_imageRect.top == top && m_imageRect.right - m_imageRect.left == width &&
        m_imageRect.bottom - m_imageRect.top == height && m_format == format)
        return 1;
    Release();
    // Stays 0 when no context is current, and the check below then turns down every size.
    GLint maximum = 0;
    ::glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximum);
    if (width <= 0 || height <= 0 || width > maximum || height > maximum) return 0;
    m_requestedWidth = width;
    m_requestedHeight = height;
    gl::glGenTextures(1, &m_name);
    gl::glBindTexture(GL_TEXTURE_2D, m_name);
    m_textureRect = SRect{left, top, left + width, top + height};
    // The error check after DefineLevel0 decides on padding, so it must not see errors from
    // earlier calls.
    gl::ClearErrors();
    DefineLevel0(format, width, height);
    if (gl::TakeErrors()) {
        // The exact size was refused, so the texture grows and the image keeps its corner: 300 x
        // 200 goes into 512 x 256.
        const int32_t w = PowerOfTwoFrom2(width), h = PowerOfTwoFrom2(height);
        m_textureRect = SRect{left, top, left + w, top + h};
        DefineLevel0(format, w, h);
    }
    SetParameters(GL_LINEAR);
    // Covers the parameters and, after padding, the second definition too; the errors of the first
    // try were already taken.
    const bool failed = gl::TakeErrors();
    gl::glBindTexture(GL_TEXTURE_2D, 0);
    if (failed) {
        Release();
        return 0;
    }
    // Set only on success, so a failed call leaves both rectangles empty through Release.
    m_imageRect = SRect{left, top, left + width, top + height};
    m_format = format;
    return 1;
}

int32_t ZTOpenGLTexture::Upload(int32_t width, int32_t height, int32_t rowLength, GLenum pixelFormat,
                                const void* pixels, bool mipmaps) {
    Release();
    // The mipmap builder scales to a size GL accepts by itself, so this path needs neither
    // Allocate nor the edge texels.
    if (mipmaps) return BuildMipmaps(width, height, GL_RGBA, pixelFormat, GL_UNSIGNED_BYTE, pixels, rowLength);
    if (!Allocate(0, 0, width, height, GL_RGBA)) return 0;
    gl::ClearErrors();
    gl::glBindTexture(GL_TEXTURE_2D, m_name);
    PushUnpack(rowLength);
    CopyPixels(0, 0, width, height, 0, 0, pixelFormat, pixels);
    const int32_t textureWidth = m_textureRect.right - m_textureRect.left;
    const int32_t textureHeight = m_textureRect.bottom - m_textureRect.top;
    // Linear filtering at the image's edge reads one texel beyond it: repeat the last column and row there.
    if (textureWidth > width) {
        // Only padded sides need this. For 300 x 200 in 512 x 256, the corner texel (300, 200)
        // repeats (299, 199), column 300 repeats column 299 and row 200 repeats row 199.
        if (textureHeight > height) CopyPixels(width, height, 1, 1, width - 1, height - 1, pixelFormat, pixels);
        CopyPixels(width, 0, 1, height, width - 1, 0, pixelFormat, pixels);
    }
    if (textureHeight > height) CopyPixels(0, height, width, 1, 0, height - 1, pixelFormat, pixels);
    ::glPopClientAttrib();
    gl::glBindTexture(GL_TEXTURE_2D, 0);
    gl::glFinish();
    if (gl::TakeErrors()) {
        Release();
        return 0;
    }
    return 1;
}

int32_t ZTOpenGLTexture::BuildMipmaps(int32_t width, int32_t height, GLint internalFormat, GLenum pixelFormat,
                                      GLenum type, const void* pixels, int32_t rowLength) {
    Release();
    // Without a context the mipmap builder reads limits GL never gave and fails.
    if (!pixels || !gl::HasCurrentContext()) return 0;
    gl::ClearErrors();
    gl::glGenTextures(1, &m_name);
    gl::glBindTexture(GL_TEXTURE_2D, m_name);
    // A window of a wider source keeps the source's row length, as the upload without mipmaps does.
    PushUnpack(rowLength > 0 ? rowLength : width);
    // Answers 0 for success, otherwise a GLU error code.
    const GLint built = gl::gluBuild2DMipmaps(GL_TEXTURE_2D, internalFormat, width, height, pixelFormat, type, pixels);
    ::glPopClientAttrib();
    if (built == 0) {
        SetParameters(GL_LINEAR_MIPMAP_LINEAR);
        // The image counts as filling the whole texture, even if GLU scaled it, so texture
        // coordinates run from 0 to 1.
        m_imageRect = m_textureRect = SRect{0, 0, width, height};
        m_requestedWidth = width;
        m_requestedHeight = height;
        m_format = GLenum(internalFormat);
        m_mipmapped = 1;
    }
    gl::glBindTexture(GL_TEXTURE_2D, 0);
    if (built != 0 || gl::TakeErrors()) {
        Release();
        return 0;
    }
    return 1;
}

int32_t ZTOpenGLTexture::UploadImage(const std::shared_ptr<ZTVOffscreen>& image, bool mipmaps) {
    // Done before the checks, so a null image or a failed conversion leaves no old picture on
    // show.
    Release();
    if (!image) return 0;
    std::shared_ptr<ZTVOffscreen> source = image;
    if (image->GetChannelDepth() != 1) {
        source = ZTVOffscreen::Create();
        source->InitKind(image->GetWidth(), image->GetHeight(), 1, 33);
        if (!ZTVOffscreen::CopyRect(source.get(), 0, 0, image->GetWidth(), image->GetHeight(), image.get(), 0, 0, 0))
            return 0;
    }
    // Holds the caller's own image when no conversion was needed, otherwise the converted copy.
    m_sourceImage = source;
    auto bitmap = MakeFlippedBitmap(*source);
    if (!bitmap) return 0;
    // GL_BGRA matches the byte order of the bitmap, and the row length is its width in pixels, not
    // bytes.
    return Upload(bitmap->GetWidth(), bitmap->GetHeight(), bitmap->GetWidth(), GL_BGRA, bitmap->PixelAddress(0, 0),
                  mipmaps);
}

int32_t ZTOpenGLTexture::LoadImageFile(const ZTString& path, bool mipmaps) {
    std::shared_ptr<ZTVOffscreen> image;
    try {
        image = ReadImageFileWithDefaults(path);
    } catch (const ZTException&) {
        // A failed read drops the previous texture as well, so the object never shows an image
        // other than the one last asked for.
        Release();
        return 0;
    }
    return UploadImage(image, mipmaps);
}

int32_t ZTOpenGLTexture::LoadImageData(ZTImportStream& stream, int64_t startPosition, int32_t byteCount,
                                       const ZTString& extension, bool mipmaps) {
    std::shared_ptr<ZTVOffscreen> image;
    try {
        image = ReadImageDataWithDefaults(stream, startPosition, byteCount, extension);
    } catch (const ZTException&) {
        Release();
        return 0;
    }
    return UploadImage(image, mipmaps);
}

// The image's share of the texture as fractions: 300 x 200 in 512 x 256 gives right 0.5859375 and
// bottom 0.78125. Left and top come out as 0, since both rectangles start at the same corner.
// Without a texture the result is empty, which also avoids dividing by 0.
SRectD ZTOpenGLTexture::GetTexCoordRect() const {
    const double width = m_textureRect.right - m_textureRect.left;
    const double height = m_textureRect.bottom - m_textureRect.top;
    if (width <= 0 || height <= 0) return SRectD{0, 0, 0, 0};
    return SRectD{(m_imageRect.left - m_textureRect.left) / width, (m_imageRect.top - m_textureRect.top) / height,
                  (m_imageRect.right - m_textureRect.left) / width, (m_imageRect.bottom - m_textureRect.top) / height};
}

// Scales texture coordinates so that 0 to 1 spans just the image and not the padding. Without
// fromIdentity the scale is multiplied onto the present texture matrix, so repeated calls add up;
// the caller saves and restores that matrix.
void ZTOpenGLTexture::ApplyTextureMatrix(bool fromIdentity) const {
    const int32_t width = m_textureRect.right - m_textureRect.left;
    const int32_t height = m_textureRect.bottom - m_textureRect.top;
    if (!m_name || width <= 0 || height <= 0) return;
    GLint mode = GL_MODELVIEW;
    ::glGetIntegerv(GL_MATRIX_MODE, &mode);
    gl::glMatrixMode(GL_TEXTURE);
    if (fromIdentity) ::glLoadIdentity();
    gl::glScaled(double(m_imageRect.right - m_imageRect.left) / width,
                 double(m_imageRect.bottom - m_imageRect.top) / height, 1.0);
    // The caller's matrix mode comes back, so its next matrix calls do not land in the texture
    // matrix.
    gl::glMatrixMode(GLenum(mode));
}

} // namespace Zantor
