/*
 * Gives items their base state and materials their defaults, record format and texture, along with
 * pixel helpers. A material's record holds the texture's path but not its pixels: Read takes the
 * fields in the order ShaderFields writes them, then loads the image through ImageToRGBA. A
 * texture that fails to load does not fail the read. The other functions work without a material:
 * they choose texture sizes, turn the library's codes into GL enums and scale images.
 */
#include "Source/ZTVessikLib/CrMShader.h"

#include <algorithm>

#include "Source/ZTVessikLib/CrState.h"
#include "Source/ZTVessikLib/CrStream.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/gl/ZTGLCall.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenRGBA.h"

namespace Hevrin {

namespace {

constexpr const char* kShaderSource = "Source/ZTVessikLib/CrMShader";
constexpr int32_t kAlphaSizeCheckLine = 611;

constexpr double kDefaultColors[MShader::kColorCount] = {0.75, 0.75, 0.75, 0.3, 0.3, 0.3,
                                                         0.5,  0.5,  0.5,  1.0, 0.7, 0.5};

template <class Stream>
void ShaderFields(Stream& s, const MShader& m) {
    s.PutLong(m.version);
    for (double c : m.colors) s.PutDouble(c);
    s.PutLong(int32_t(m.flags));
    s.PutText(m.texturePath, kCrTextTerminated);
    s.PutLong(int32_t(m.extra.size()));
    s.PutBytes(m.extra.data(), int32_t(m.extra.size()));
}

void LoadTexture(MShader& m, const Zantor::ZTString& recordFile) {
    // Old pixels are dropped before anything can fail, so a material read again does not keep the
    // texture of its former path.
    m.texture.clear();
    m.textureWidth = m.textureHeight = 0;
    if (m.texturePath.GetLength() == 0) return;
    try {
        Zantor::ZTString path;
        Zantor::GetParentPath(path, recordFile);
        Zantor::AppendPath(path, m.texturePath);
        auto image = Zantor::ReadImageFileWithDefaults(path);
        std::vector<uint8_t> rgba;
        if (image && ImageToRGBA(image, nullptr, rgba, true)) {
            m.texture = std::move(rgba);
            m.textureWidth = image->GetWidth();
            m.textureHeight = image->GetHeight();
        }
    } catch (...) {
        // A missing or unreadable texture leaves the material plain.
    }
}

} // namespace

MItem::MItem() : m_state{} {}

// The state words belong to one object, the third naming its latest clone, so a copy starts with
// zeroes and assignment leaves the target's own words alone.
MItem::MItem(const MItem&) : m_state{} {}

MItem& MItem::operator=(const MItem&) { return *this; }

// Volatile so the mark survives in freed memory for whoever inspects it there.
MItem::~MItem() { *const_cast<volatile intptr_t*>(&m_state[0]) = kCrDeadItem; }

MShader::MShader() {
    const CrGlobalState* state = GetGlobalState();
    version = state ? state->shaderVersion : 1;
    std::copy(std::begin(kDefaultColors), std::end(kDefaultColors), colors);
}

MShader::~MShader() = default;

void MShader::Write(CrBufWriter& out) const { ShaderFields(out, *this); }

int64_t MShader::GetRecordSize() const {
    CrBufWriter counter(nullptr);
    ShaderFields(counter, *this);
    return counter.GetCount();
}

bool MShader::Read(CrBufReader& in) {
    int32_t v = 0, f = 0, extraSize = 0;
    bool ok = in.GetLong(v);
    // The read stands before the test of ok, so each colour is overwritten even after a failure,
    // with zero once the data has run out.
    for (double& c : colors) ok = in.GetDouble(c) && ok;
    ok = ok && in.GetLong(f) && in.GetText(texturePath, kCrTextTerminated) && in.GetLong(extraSize);
    // A bad size is refused before resize can allocate for it. At this point version and flags are
    // unchanged, but colors and texturePath already hold what was read.
    if (!ok || extraSize < 0 || extraSize > in.GetRemaining()) return false;
    version = v;
    flags = uint32_t(f);
    extra.resize(size_t(extraSize));
    if (!in.GetBytes(extra.data(), extraSize)) return false;
    LoadTexture(*this, in.GetPath());
    return true;
}

// Looks at the pixels only: the opacity in colors has no say, and a material without a texture
// gives false.
bool MShader::IsTransparent() const noexcept { return HasTransparentPixel(texture); }

bool ImageToRGBA(const std::shared_ptr<Zantor::ZTVOffscreen>& image,
                 const std::shared_ptr<Zantor::ZTVOffscreen>& alphaImage, std::vector<uint8_t>& out,
                 bool bottomRowFirst) {
    if (alphaImage && image &&
        (alphaImage->GetWidth() != image->GetWidth() || alphaImage->GetHeight() != image->GetHeight())) {
        CrFailCheck(kShaderSource, kAlphaSizeCheckLine);
        return false;
    }
    // A local buffer, so that out changes only on success.
    std::vector<uint8_t> rgba;
    if (!Zantor::ReadOffscreenRGBA(image, rgba, bottomRowFirst)) return false;
    // An image of no pixels succeeds without writing.
    rgba.resize(size_t(image->GetWidth()) * size_t(image->GetHeight()) * 4);
    if (alphaImage) {
        std::vector<uint8_t> alpha;
        if (!Zantor::ReadOffscreenRGBA(alphaImage, alpha, bottomRowFirst)) return false;
        alpha.resize(rgba.size());
        // Alpha is the fourth byte of each pixel, at 3, 7, 11 and so on; the second image's colour
        // bytes go unused.
        for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = alpha[i];
    }
    out = std::move(rgba);
    return true;
}

bool HasTransparentPixel(const std::vector<uint8_t>& rgba) noexcept {
    for (size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 255) return true;
    return false;
}

int32_t GetMaxTextureSize() {
    GLint size = 0;
    Zantor::ZTGLCall::glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size < 64 ? 512 : size;
}

// Clamps first, then rounds up to a power of two. With maxSize 2048, 300 becomes 512, 20 becomes
// 64 and 3000 becomes 2048, all with fits false; 256 stays and fits.
int32_t FitTextureSize(int32_t size, int32_t maxSize, bool* fits) {
    int32_t fitted = std::max(size, 64);
    fitted = std::min(fitted, maxSize);
    // The bound of 1 << 30 in the loop keeps the shift from overflowing int32_t.
    int32_t power = 1;
    while (power < fitted && power < (1 << 30)) power <<= 1;
    if (fits) *fits = power == size;
    return power;
}

// The code is the index into the table: 6 gives GL_RGBA, while GL_RGBA itself lies past the end
// and passes through unchanged.
uint32_t FormatCodeToGL(int32_t code) noexcept {
    static constexpr uint32_t kFormats[] = {GL_COLOR_INDEX, GL_RED,  GL_GREEN, GL_BLUE,      GL_ALPHA,
                                            GL_RGB,         GL_RGBA, GL_BGR,   GL_BGRA,      GL_LUMINANCE,
                                            GL_LUMINANCE_ALPHA};
    return code >= 0 && code < int32_t(std::size(kFormats)) ? kFormats[code] : uint32_t(code);
}

uint32_t TypeCodeToGL(int32_t code) noexcept {
    static constexpr uint32_t kTypes[] = {GL_UNSIGNED_BYTE, GL_BYTE, GL_BITMAP, GL_UNSIGNED_SHORT,
                                          GL_SHORT,         GL_UNSIGNED_INT, GL_INT, GL_FLOAT};
    return code >= 0 && code < int32_t(std::size(kTypes)) ? kTypes[code] : uint32_t(code);
}

// out must already have room for the scaled image. GLU applies the context's pixel store settings:
// with the default row alignment of 4, a row of three GL_RGB byte pixels takes 12 bytes, not 9.
int32_t ScaleImage(int32_t format, int32_t widthIn, int32_t heightIn, int32_t type, const void* in, int32_t widthOut,
                   int32_t heightOut, void* out) {
    const GLenum glType = TypeCodeToGL(type);
    return Zantor::ZTGLCall::gluScaleImage(FormatCodeToGL(format), widthIn, heightIn, glType, in, widthOut,
                                           heightOut, glType, out);
}

} // namespace Hevrin
