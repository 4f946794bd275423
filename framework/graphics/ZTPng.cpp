#include "framework/graphics/ZTPng.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

struct PngSource {
    const uint8_t* bytes;
    size_t count;
    size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > src->count - src->position) png_error(png, "short");
    std::memcpy(out, src->bytes + src->position, length);
    src->position += length;
}

// libpng's failures end in its long jump; nothing is printed.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// Everything that must outlive a long jump lives here, outside the function that sets the jump point.
struct DecodeState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngSource source{};
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int colorType = 0;
    int bitDepth = 0;

    ~DecodeState() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// Decodes into state.pixels, rows of alpha first then the samples; false on any failure. Holds no
// object with a destructor, so that libpng's long jump skips nothing.
bool DecodeRows(DecodeState& s) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_set_read_fn(s.png, &s.source, &ReadFromMemory);
    png_read_info(s.png, s.info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(s.png, s.info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
    if (w == 0 || h == 0 || !IsImageSizeAllowed(w, h)) return false;
    png_set_packing(s.png);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s.png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(s.png);
    if (png_get_valid(s.png, s.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(s.png);
    png_set_swap_alpha(s.png);
    if (depth == 16) png_set_swap(s.png);
    png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    s.width = w;
    s.height = h;
    s.colorType = png_get_color_type(s.png, s.info);
    s.bitDepth = png_get_bit_depth(s.png, s.info);
    const size_t rowBytes = png_get_rowbytes(s.png, s.info);
    s.pixels.resize(rowBytes * h);
    s.rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) s.rows[y] = s.pixels.data() + rowBytes * y;
    png_read_image(s.png, s.rows.data());
    png_read_end(s.png, nullptr);
    return true;
}

void Store(uint8_t* p, int32_t unit, const uint8_t* from) { std::memcpy(p, from, size_t(unit)); }

void Fill(uint8_t* p, int32_t unit) { std::memset(p, 0xFF, size_t(unit)); }

} // namespace

std::shared_ptr<ZTVOffscreen> DecodePngImage(const uint8_t* bytes, size_t count) {
    if (!bytes || count < 8 || png_sig_cmp(bytes, 0, 8) != 0) return nullptr;
    DecodeState s;
    s.source = PngSource{bytes, count, 0};
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &OnError, &OnWarning);
    if (!s.png) return nullptr;
    s.info = png_create_info_struct(s.png);
    if (!s.info || !DecodeRows(s)) return nullptr;

    const int32_t unit = s.bitDepth == 16 ? 2 : 1;
    const bool gray = !(s.colorType & PNG_COLOR_MASK_COLOR);
    const bool hasAlpha = (s.colorType & PNG_COLOR_MASK_ALPHA) != 0;
    const int32_t samples = (gray ? 1 : 3) + (hasAlpha ? 1 : 0);
    std::shared_ptr<ZTVOffscreen> image = ZTVOffscreen::Create();
    const auto width = int32_t(s.width), height = int32_t(s.height);
    image->InitKind(width, height, unit, gray ? 17 : 33);
    const ZTVBlockDataLayout& l = image->GetLayout();

    for (int32_t index = 0; index < image->GetBlockCount(); ++index) {
        const SRect b = image->BlockRect(index);
        ZTVOffscreenBlock::Hold held;
        uint8_t* block = image->GetBlockData(index, true, nullptr, held);
        bool anyAlpha = !hasAlpha;
        for (int32_t y = b.top; y < std::min(b.bottom, height); ++y) {
            const uint8_t* px = s.rows[size_t(y)] + size_t(b.left) * size_t(samples * unit);
            uint8_t* alpha = block + (y - b.top) * l.OffsetAlphaRowBytes;
            uint8_t* colour = block + l.OffsetImageBlockBytes + (y - b.top) * l.OffsetImageRowBytes;
            for (int32_t x = b.left; x < std::min(b.right, width); ++x) {
                if (hasAlpha) {
                    Store(alpha, unit, px);
                    for (int32_t k = 0; k < unit; ++k) anyAlpha = anyAlpha || px[k] != 0;
                    px += unit;
                } else {
                    Fill(alpha, unit);
                }
                if (gray) {
                    Store(colour, unit, px);
                    px += unit;
                } else {
                    // blue, green, red from red, green, blue
                    Store(colour, unit, px + 2 * unit);
                    Store(colour + unit, unit, px + unit);
                    Store(colour + 2 * unit, unit, px);
                    px += 3 * unit;
                }
                alpha += l.OffsetAlphaPixelBytes;
                colour += l.OffsetImagePixelBytes;
            }
        }
        image->ReleaseBlockData(index, true, held);
        if (!anyAlpha) image->DiscardBlock(index);
    }
    return image;
}

bool ZTPng::CanWriteChannelOrder(int32_t order) const {
    return order == 16 || order == 17 || order == 32 || order == 33;
}

bool ZTPng::CanWriteDepth(int32_t bytesPerChannel) const { return bytesPerChannel == 1 || bytesPerChannel == 2; }

ZTImageFileParameter* ZTPng::CreateParameter() const { return new ZTImageFileParameter(false); }

int32_t ZTPng::ProgressSteps(const ZTImageFileParameter* parameter) const {
    if (!parameter) return 0;
    return BandCount(parameter->GetWidth()) * BandCount(parameter->GetHeight());
}

bool ZTPng::ReadHeader(ZTImageFileParameter& parameter) {
    m_decoded.reset();
    ZTImportStream* stream = nullptr;
    int32_t start = 0, count = 0;
    parameter.GetImportStream(stream, start, count);
    if (!stream || count < 8 || start < 0 || stream->GetStreamSize() - start < 8) return false;
    if (stream->GetStreamSize() - start < count) throw ZTException(1, "", 0, "");
    // The whole file is taken out of the stream first, so that no stream failure has to cross libpng.
    ZTData bytes;
    stream->Seek(start);
    stream->ReadBytes(bytes.SetSize(count), count);
    m_decoded = DecodePngImage(bytes.GetBytes(), size_t(count));
    if (!m_decoded) return false;
    parameter.SetWidth(m_decoded->GetWidth());
    parameter.SetHeight(m_decoded->GetHeight());
    parameter.SetChannelOrder(m_decoded->GetChannelOrder());
    parameter.SetBytesPerChannel(m_decoded->GetChannelDepth());
    parameter.SetOneBit(false);
    return true;
}

bool ZTPng::Read(ZTImageFileParameter& parameter) {
    if (!m_decoded && !ReadHeader(parameter)) return false;
    ZTVOffscreen* image = parameter.GetImage();
    if (!image) return false;
    image->InitAs(*m_decoded);
    m_decoded.reset();
    parameter.StepProgress();
    return true;
}

bool ZTPng::Write(ZTImageFileParameter&) { return false; }

} // namespace Zantor
