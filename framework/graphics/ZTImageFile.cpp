/*
 * Chooses a codec by extension, caps the size of images, and holds the state of one read or write
 * in a parameter object. Codecs take their input through OpenBoundedImport, which wraps the
 * parameter's import stream and ends it at the parameter's byte range, and they report progress
 * and learn of cancellation through the parameter. The remaining functions store an extracted
 * profile as a temporary file and convert rows of pixels. The pixel cap is shared by the whole
 * process.
 */
#include "framework/graphics/ZTImageFile.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTStream.h"
#include "framework/graphics/ZTBmp.h"
#include "framework/graphics/ZTJpeg.h"
#include "framework/graphics/ZTPng.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/graphics/ZTTarga.h"
#include "framework/graphics/ZTTiff.h"

namespace Zantor {

namespace {

// 0 means no override, so the setting applies.
std::atomic<int64_t> g_maxPixelsOverride{0};

// The side of the square blocks the framework's raster images are stored in.
constexpr int64_t kImageBlockSide = 256;

// The environment is read once, at the first call; later changes to the variable have no effect.
// The whole text has to be a positive number: "4096" counts, while "4096k", "-5" or a value too
// large for 64 bits gives the default.
int64_t MaxPixelsSetting() noexcept {
    static const int64_t value = [] {
        const char* text = std::getenv("QUILVANE_MAX_IMAGE_PIXELS");
        int64_t v = 0;
        if (text && *text) {
            const char* end = text + std::strlen(text);
            auto [p, ec] = std::from_chars(text, end, v);
            if (ec != std::errc() || p != end || v <= 0) v = 0;
        }
        return v > 0 ? v : kDefaultMaxImagePixels;
    }();
    return value;
}

bool IsOneOf(const ZTString& extension, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (ZTString::IsEqual(extension, ZTString(n), kStringFoldCase)) return true;
    return false;
}

} // namespace

int64_t GetMaxImagePixels() noexcept {
    const int64_t o = g_maxPixelsOverride.load(std::memory_order_relaxed);
    return o > 0 ? o : MaxPixelsSetting();
}

void SetMaxImagePixels(int64_t pixels) noexcept { g_maxPixelsOverride.store(pixels > 0 ? pixels : 0); }

bool IsImageSizeAllowed(int64_t width, int64_t height) noexcept {
    // With both sides at most INT32_MAX the product below stays under 2^62 and can't overflow.
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return false;
    const int64_t cap = GetMaxImagePixels();
    if (width * height > cap) return false;
    // Images are kept in whole blocks: a thin image costs the blocks it touches, not its pixels. One
    // block is always allowed, so that a cap below it still admits the images within it.
    const int64_t across = (width + kImageBlockSide - 1) / kImageBlockSide;
    // For 1 x 2000000 this gives 1 x 7813 blocks, or 512032768 stored pixels, which the default
    // cap of 268435456 refuses although the image has only two million pixels.
    const int64_t down = (height + kImageBlockSide - 1) / kImageBlockSide;
    return across * down * (kImageBlockSide * kImageBlockSide) <= std::max(cap, kImageBlockSide * kImageBlockSide);
}

// ---- ZTImageFileParameter ----

ZTImageFileParameter::ZTImageFileParameter(bool requiresFilePath) : m_requiresFilePath(requiresFilePath ? 1 : 0) {}

// The streams and the image are raw pointers that are not deleted here, so their owners have to
// keep them alive while the parameter is in use.
ZTImageFileParameter::~ZTImageFileParameter() = default;

bool ZTImageFileParameter::GetProfilePath(ZTString&) const { return false; }
void ZTImageFileParameter::SetProfilePath(const ZTString&) {}
int32_t ZTImageFileParameter::GetIndexedColor() const { return 0; }
void ZTImageFileParameter::SetIndexedColor(int32_t) {}

void ZTImageFileParameter::GetImportStream(ZTImportStream*& stream, int32_t& start, int32_t& byteCount) const noexcept {
    stream = m_importStream;
    start = m_startPosition;
    byteCount = m_byteCount;
}

void ZTImageFileParameter::SetImportStream(ZTImportStream* stream, int32_t start, int32_t byteCount) noexcept {
    m_importStream = stream;
    m_startPosition = start;
    m_byteCount = byteCount;
}

void ZTImageFileParameter::GetExportStream(ZTExportStream*& stream, int32_t& start) const noexcept {
    stream = m_exportStream;
    start = m_startPosition;
}

// The start position is the same field SetImportStream fills, so the later call decides it for
// both directions; the byte count is left alone.
void ZTImageFileParameter::SetExportStream(ZTExportStream* stream, int32_t start) noexcept {
    m_exportStream = stream;
    m_startPosition = start;
}

void ZTImageFileParameter::SetProgressTotal(int64_t total) {
    if (auto p = m_progress.lock()) ProgressSetRange(p, total);
}

int64_t ZTImageFileParameter::GetProgressTotal() const { return ProgressGetRange(m_progress.lock()); }

bool ZTImageFileParameter::StepProgress() {
    auto p = m_progress.lock();
    // Without a live progress nobody can cancel, so codec loops are told to go on.
    if (!p) return true;
    ProgressSetPosition(p, ProgressGetPosition(p) + 1);
    return !ProgressIsCancelled(p);
}

bool ZTImageFileParameter::IsCancelled() const { return ProgressIsCancelled(m_progress.lock()); }

// ---- ZTImageFile ----

ZTImageFile::~ZTImageFile() = default;

// Keep this list in step with CreateForFile, or an extension is reported as supported and still
// yields null.
bool ZTImageFile::IsSupportedFile(const ZTString& extension) {
    return IsOneOf(extension, {"bmp", "dib", "png", "jpg", "jpeg", "tif", "tiff", "tga"});
}

ZTImageFile* ZTImageFile::CreateForFile(const ZTString& extension) {
    if (IsOneOf(extension, {"bmp", "dib"})) return new ZTBmp;
    if (IsOneOf(extension, {"png"})) return new ZTPng;
    if (IsOneOf(extension, {"jpg", "jpeg"})) return new ZTJpeg;
    if (IsOneOf(extension, {"tif", "tiff"})) return new ZTTiff;
    if (IsOneOf(extension, {"tga"})) return new ZTTarga;
    return nullptr;
}

bool WriteExtractedProfile(const uint8_t* bytes, size_t count, ZTString& out) {
    // The upper bound keeps the cast to int32_t in WriteBytes from changing the count.
    if (!bytes || count == 0 || count > size_t(INT32_MAX)) return false;
    // Declared outside the try so that the handler knows which file to delete.
    ZTString path;
    try {
        ZTString folder;
        GetNamedString(IccTemporaryFolderId, folder);
        if (folder.GetLength() == 0 || !PathExists(folder) || !IsFolder(folder)) return false;
        CreateUniqueWorkFile(path, folder, ZTString("tempIccProfile"), ZTString("icc"));
        {
            // The inner scope destroys the stream before the path is handed to the caller.
            ZTExportStream file(std::make_shared<ZTFileStream>(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kWrite, 0));
            file.WriteBytes(bytes, int32_t(count));
            file.Flush();
        }
        out = path;
        return true;
    } catch (const ZTException&) {
        // A failing cleanup is swallowed, so the caller still gets false instead of a second
        // exception.
        try {
            if (path.GetLength() > 0 && PathExists(path)) DeleteFile(path);
        } catch (...) {
        }
        return false;
    }
}

void FlattenOnWhite(uint8_t* out, const uint8_t* colour, const uint8_t* alpha, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t a = alpha[i];
        // Colour 100 at alpha 128 gives 50 + 255 - 128 = 177. The scaled colour never exceeds a,
        // so the sum stays within 255. Each value depends on its own index only, so out may be the
        // colour row itself.
        out[i] = a == 0 ? 255 : a == 255 ? colour[i] : uint8_t(colour[i] * a / 255 + 255 - a);
    }
}

namespace {

// The bytes of an outer reader up to an end, at the outer reader's positions.
class SBoundedSource final : public ZTStream {
public:
    // The end is cut to the outer stream's size, so a range that is too long stops where the data
    // does. The outer stream is held by reference and has to outlive this object.
    SBoundedSource(ZTImportStream& outer, int64_t end)
        : ZTStream(outer.GetBufferSize(), false, true), m_outer(outer), m_end(std::min(end, outer.GetStreamSize())) {}

    void Write(const void*, int32_t) override { throw ZTException(2, "", 0, ""); }
    void Read(void* buffer, int32_t count) override {
        // A read crossing the end fails as a whole: with the end at 1000, 20 bytes from 990 throw
        // and nothing is delivered.
        if (count < 0 || m_position + count > m_end) throw ZTException(1, "", 0, "");
        // The outer stream's position may have moved since the last read, so it is set each time.
        m_outer.Seek(m_position);
        m_outer.ReadBytes(buffer, count);
        m_position += count;
    }
    // Not checked here; a position past the end makes the next Read throw.
    void Seek(int64_t position) override { m_position = position; }
    int64_t GetPosition() const override { return m_position; }
    void SetSize(int64_t) override { throw ZTException(2, "", 0, ""); }
    int64_t GetSize() const override { return m_end; }

private:
    ZTImportStream& m_outer;
    int64_t m_end;
    int64_t m_position = 0;
};

} // namespace

std::unique_ptr<ZTImportStream> OpenBoundedImport(const ZTImageFileParameter& parameter) {
    ZTImportStream* outer = nullptr;
    int32_t start = 0, count = 0;
    parameter.GetImportStream(outer, start, count);
    if (!outer) return nullptr;
    // A count of -1 becomes 4294967295, which in effect means up to the end of the stream. The
    // start only helps to find the end: the source begins at position 0, so the codec has to seek
    // to the start itself.
    const int64_t end = int64_t(start) + int64_t(uint32_t(count));
    return std::make_unique<ZTImportStream>(std::make_shared<SBoundedSource>(*outer, end));
}

void PackBits(uint8_t* out, const uint8_t* in, int32_t count) {
    // The loop only sets bits, so the bytes have to be cleared first; for the same reason out must
    // not overlap in.
    std::memset(out, 0, size_t((count + 7) / 8));
    // With count 10, an in[9] of 200 sets 0x40 in out[1], and the low six bits of that byte stay
    // 0.
    for (int32_t i = 0; i < count; ++i)
        if (in[i] & 0x80) out[i >> 3] |= uint8_t(0x80 >> (i & 7));
}

} // namespace Zantor
