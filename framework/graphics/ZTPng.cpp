/*
 * Reads and writes PNG images through libpng, moving pixels between its rows and the blocks of a
 * ZTVOffscreen in bands of up to 256 rows. Both reading methods start with OpenReader, which
 * checks the signature and reads up to the first image data; Read expects an image that already
 * has the file's size. Libpng calls that may raise errors run inside Guarded, and the stream
 * callbacks turn C++ exceptions into libpng errors, so such failures come out as false. PngReader
 * and PngWriter own the libpng structures and free them on return or exception.
 */
#include "framework/graphics/ZTPng.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/graphics/ZTImageFileRows.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

// Ancillary chunks a reader keeps in memory at most (libpng's own default is larger).
constexpr png_alloc_size_t kChunkBytesLimit = png_alloc_size_t(8) << 20;
// Bounds the number of cached chunks, since many tiny ones would each pass the byte limit.
constexpr png_uint_32 kChunkCountLimit = 1000;

// libpng's failures and our callbacks' exceptions end in its long jump; nothing is printed and no C++
// exception crosses libpng's frames.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// A warning does not end the work: the handler returns and libpng carries on.
void OnWarning(png_structp, png_const_charp) {}

// The state of one read. Libpng holds its address as both memory and I/O pointer, so the object
// must stay in place for as long as png exists. The stream is borrowed.
struct PngReader {
    // No single allocation of libpng's may pass this: a chunk's announced length decides what libpng
    // allocates (and clears) before any of its bytes are read. Raised to the row size once the IHDR is known.
    png_alloc_size_t allocationLimit = kChunkBytesLimit + 65536;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    ZTImportStream* stream = nullptr;
    // The image's bytes end here, whatever follows in the stream.
    int64_t end = 0;

    ~PngReader() {
        // Creation may have stopped half-way, so an info structure that was not made is passed as
        // null.
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, endInfo ? &endInfo : nullptr);
    }
};

// The state of one write, reached by WriteData through the I/O pointer. It carries no allocation
// limit, as writing uses libpng's default allocator.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ZTExportStream* stream = nullptr;

    ~PngWriter() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

png_voidp Allocate(png_structp png, png_alloc_size_t size) {
    const auto* r = static_cast<const PngReader*>(png_get_mem_ptr(png));
    // Null tells libpng that memory ran out, so an oversized request is handled like an ordinary
    // allocation failure. The starting limit is 8388608 + 65536 = 8454144 bytes; one byte more is
    // refused.
    if (r && size > r->allocationLimit) return nullptr;
    return std::malloc(size);
}

void Free(png_structp, png_voidp block) { std::free(block); }

void ReadData(png_structp png, png_bytep out, png_size_t length) {
    auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
    // Measured against end and not the stream's size, so an image inside a larger stream does not
    // read into what follows. With end 1000 and position 990, a length of 11 fails.
    bool failed = int64_t(length) > r->end - r->stream->GetPosition();
    if (!failed) {
        try {
            r->stream->ReadBytes(out, int32_t(length));
        } catch (...) {
            failed = true;
        }
    }
    // Raised only after the handler has been left: png_error does not return, and a jump out of a
    // catch block would skip the clean-up of the caught exception.
    if (failed) png_error(png, "read");
}

void WriteData(png_structp png, png_bytep data, png_size_t length) {
    auto* w = static_cast<PngWriter*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        w->stream->WriteBytes(data, int32_t(length));
    } catch (...) {
        failed = true;
    }
    if (failed) png_error(png, "write");
}

// Has to exist: given a null flush pointer, libpng can fall back on its own stdio flush, which
// would take the PngWriter for a FILE.
void FlushData(png_structp) {}

// Runs libpng calls with the recovery point set; false when libpng gave up. f holds no object with a
// destructor across the calls, so that the long jump skips nothing.
template <class F> bool Guarded(png_structp png, F&& f) {
    // setjmp answers 0 at first and non-zero when OnError jumps back. The recovery point is valid
    // only until this function returns, so each group of libpng calls needs a Guarded of its own.
    if (setjmp(png_jmpbuf(png))) return false;
    f();
    return true;
}

// The signature test; on success the stream stands after the signature.
bool HasSignature(ZTImportStream* stream, int32_t start, int32_t count) {
    // Eight bytes must be both announced by count and present after start. The 64-bit sum keeps a
    // start near the int32_t maximum from overflowing.
    if (!stream || count < 8 || start < 0 || stream->GetStreamSize() < int64_t(start) + 8) return false;
    stream->Seek(start);
    png_byte sig[8];
    stream->ReadBytes(sig, 8);
    return png_sig_cmp(sig, 0, 8) == 0;
}

// Creates the read structures and reads up to the first image data; false when not a PNG file.
bool OpenReader(PngReader& r, ZTImageFileParameter& parameter) {
    int32_t start = 0, count = 0;
    parameter.GetImportStream(r.stream, start, count);
    if (!HasSignature(r.stream, start, count)) return false;
    // A file with the signature but fewer bytes than announced throws, whereas data that is no PNG
    // answers false.
    if (r.stream->GetStreamSize() - start < count) throw ZTException(1, "", 0, "");
    r.end = int64_t(start) + count;
    r.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, &OnError, &OnWarning, &r, &Allocate, &Free);
    if (!r.png) return false;
    r.info = png_create_info_struct(r.png);
    r.endInfo = png_create_info_struct(r.png);
    if (!r.info || !r.endInfo) return false;
    // Applied to width and height separately; callers judge the two together with
    // IsImageSizeAllowed. The cap is the largest side PNG permits.
    const int64_t limit = std::min<int64_t>(GetMaxImagePixels(), PNG_UINT_31_MAX);
    return Guarded(r.png, [&] {
        // The limits must stand before png_read_info, which parses the header and the chunks ahead
        // of the image data.
        png_set_user_limits(r.png, png_uint_32(limit), png_uint_32(limit));
        png_set_chunk_malloc_max(r.png, kChunkBytesLimit);
        png_set_chunk_cache_max(r.png, kChunkCountLimit);
        png_set_read_fn(r.png, &r, &ReadData);
        // HasSignature has consumed these 8 bytes, so libpng must begin with the first chunk.
        png_set_sig_bytes(r.png, 8);
        png_read_info(r.png, r.info);
    });
}

int32_t OrderOfColourType(int type) {
    switch (type) {
    case PNG_COLOR_TYPE_GRAY: return 16;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 17;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 33;
    // Palette files land here as well, since Read expands them to RGB.
    default: return 32;
    }
}

template <class T>
void StoreBand(ZTVOffscreenAccessor& accessor, int32_t width, int32_t top, int32_t rows, uint8_t* const* rowPointers,
               int32_t colours, bool withAlpha, std::vector<uint8_t>& blockAlpha, ZTImageFileParameter& parameter,
               bool& cancelled) {
    // Units from one pixel to the next: 4 for colour with alpha, so pixel 300 of such a row starts
    // at unit 1200.
    const int32_t step = colours + (withAlpha ? 1 : 0);
    const int32_t blocksAcross = accessor.GetImage()->GetBlocksAcross();
    // Read passes multiples of 256 as top, so a band lies within one row of blocks. With top 512,
    // 3 blocks across and s.x 300, the block index is 2 * 3 + 1 = 7.
    const int32_t blockRow = top / 256;
    ForEachRowSegment(accessor, width, top, rows, [&](const SRowSegment& s) {
        if (cancelled) return;
        if (s.alpha) {
            const T* in = reinterpret_cast<const T*>(rowPointers[s.row]) + size_t(s.x) * size_t(step);
            // A true answer marks the whole block as one to keep; Read discards the blocks whose
            // mark is still 0.
            if (StoreUnits<T>(s, in, colours, step, withAlpha))
                blockAlpha[size_t(blockRow * blocksAcross + s.x / 256)] = 1;
        }
        // Progress moves only on the band's last row, one step per segment. A refused step makes
        // the remaining segments return at once and ends the caller's band loop.
        if (s.row == rows - 1 && !parameter.StepProgress()) cancelled = true;
    });
}

template <class T>
void FillBand(ZTVOffscreenAccessor& accessor, int32_t width, int32_t top, int32_t rows, uint8_t* const* rowPointers,
              int32_t colours, bool withAlpha, ZTImageFileParameter& parameter, bool& cancelled) {
    const int32_t step = colours + (withAlpha ? 1 : 0);
    ForEachRowSegment(accessor, width, top, rows, [&](const SRowSegment& s) {
        if (cancelled) return;
        T* out = reinterpret_cast<T*>(rowPointers[s.row]) + size_t(s.x) * size_t(step);
        // A file without an alpha channel has no place for transparency, so its pixels take the
        // on-white path.
        if (withAlpha)
            SegmentWithAlpha<T>(out, s, colours);
        else
            SegmentOnWhite<T>(out, s, colours);
        if (s.row == rows - 1 && !parameter.StepProgress()) cancelled = true;
    });
}

} // namespace

ZTPngParameter::~ZTPngParameter() = default;

bool ZTPng::CanWriteChannelOrder(int32_t order) const {
    return order == 16 || order == 17 || order == 32 || order == 33;
}

bool ZTPng::CanWriteDepth(int32_t bytesPerChannel) const { return bytesPerChannel == 1 || bytesPerChannel == 2; }

ZTImageFileParameter* ZTPng::CreateParameter() const { return new ZTPngParameter; }

int32_t ZTPng::ProgressSteps(const ZTImageFileParameter* parameter) const {
    if (!parameter) return 0;
    // Counted by area, bands across times bands down, because StoreBand and FillBand step per
    // segment and not per band.
    return BandCount(parameter->GetWidth()) * BandCount(parameter->GetHeight());
}

bool ZTPng::ReadHeader(ZTImageFileParameter& parameter) {
    PngReader r;
    if (!OpenReader(r, parameter)) return false;
    png_uint_32 width = 0, height = 0, xppu = 0, yppu = 0;
    int depth = 0, type = 0, unit = 0;
    png_get_IHDR(r.png, r.info, &width, &height, &depth, &type, nullptr, nullptr, nullptr);
    // Tested on the unsigned values, before the casts to int32_t and before any setter runs.
    if (!IsImageSizeAllowed(width, height)) return false;
    const bool hasPhys = png_get_pHYs(r.png, r.info, &xppu, &yppu, &unit) != 0;
    parameter.SetWidth(int32_t(width));
    parameter.SetHeight(int32_t(height));
    // Depths 1, 2 and 4 divide to 0 and count as one byte, in line with Read widening them to 8
    // bits; 16 gives 2.
    parameter.SetBytesPerChannel(depth / 8 == 0 ? 1 : depth / 8);
    parameter.SetOneBit(false);
    // Turns pixels per metre into pixels per inch: 2835 becomes 72.009. Only the horizontal value
    // is used, and a missing chunk or another unit gives 0.
    parameter.SetResolution(hasPhys && unit == PNG_RESOLUTION_METER ? xppu * 25.4 * 0.001 : 0.0);
    parameter.SetChannelOrder(OrderOfColourType(type));
    return true;
}

bool ZTPng::Read(ZTImageFileParameter& parameter) {
    ZTVOffscreen* image = parameter.GetImage();
    if (!image) return false;
    PngReader r;
    if (!OpenReader(r, parameter)) return false;
    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(r.png, r.info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
    const auto width = int32_t(w), height = int32_t(h);
    if (!IsImageSizeAllowed(w, h) || image->GetWidth() != width || image->GetHeight() != height) return false;
    // Eight bytes is the widest pixel, four channels of 16 bits. A row of 2000000 pixels raises
    // the limit to 16004096; narrow images keep the starting one.
    r.allocationLimit = std::max<png_alloc_size_t>(r.allocationLimit, png_alloc_size_t(w) * 8 + 4096);
    const int32_t unit = image->GetChannelDepth();
    // The masked bits tell gray from colour: 16 and 17 give 0x10, 32 and 33 give 0x20.
    const bool targetGray = (image->GetChannelOrder() & 0x70) == 0x10;
    int passes = 1;
    if (!Guarded(r.png, [&] {
            if (depth == 16 && unit == 1) png_set_strip_16(r.png);
            png_set_packing(r.png);
            if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
            if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
            // Transparency given by a palette or a single colour becomes a real alpha channel,
            // which is why withAlpha is taken from outType and not from type.
            if (png_get_valid(r.png, r.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(r.png);
            // 8-bit files into a 16-bit image (asked for by no caller, but laid out by the header) widen.
            if (depth < 16 && unit == 2) png_set_expand_16(r.png);
            // PNG stores 16-bit samples high byte first; the swap delivers them low byte first, as
            // uint16_t units lie on a little-endian machine.
            if (unit == 2) png_set_swap(r.png);
            passes = png_set_interlace_handling(r.png);
            // Applies the requests above to info, so colour type, depth and row size may be asked
            // for only after this call.
            png_read_update_info(r.png, r.info);
        }))
        return false;
    const int outType = png_get_color_type(r.png, r.info);
    const int outDepth = png_get_bit_depth(r.png, r.info);
    const bool gray = !(outType & PNG_COLOR_MASK_COLOR);
    const bool withAlpha = (outType & PNG_COLOR_MASK_ALPHA) != 0;
    // StoreBand relies on exactly this layout. Gray and colour are not converted into each other,
    // so a gray file for a colour image ends here.
    if (outDepth != unit * 8 || gray != targetGray) return false;
    const size_t rowBytes = png_get_rowbytes(r.png, r.info);
    // Interlaced images arrive whole; others one band of 256 rows at a time.
    const int32_t bufferRows = passes > 1 ? height : std::min(height, 256);
    // The buffer and the row table are made outside Guarded, because a long jump would skip their
    // destructors.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[rowBytes * size_t(bufferRows)]);
    if (!buffer) throw ZTAllocException(400, "", 0, "", int64_t(rowBytes) * bufferRows);
    std::vector<png_bytep> rows(static_cast<size_t>(bufferRows));
    for (int32_t y = 0; y < bufferRows; ++y) rows[size_t(y)] = buffer.get() + rowBytes * size_t(y);
    // Runs before the image is locked, so a broken interlaced file leaves its pixels as they were.
    if (passes > 1 && !Guarded(r.png, [&] { png_read_image(r.png, rows.data()); })) return false;

    ZTVOffscreenAccessor accessor(image);
    if (!accessor.LockAll(1)) return false;
    // One mark per block. Without alpha in the file they start at 1 and nothing is discarded; with
    // alpha they start at 0 and StoreBand raises them.
    std::vector<uint8_t> blockAlpha(size_t(image->GetBlockCount()), withAlpha ? 0 : 1);
    bool cancelled = false, failed = false;
    const int32_t colours = gray ? 1 : 3;
    for (int32_t top = 0; top < height && !cancelled; top += 256) {
        const int32_t n = std::min(256, height - top);
        // Interlaced rows are all in memory, so the band is a window into them; otherwise the same
        // rows are refilled for each band.
        png_bytep* band = rows.data() + (passes > 1 ? top : 0);
        if (passes == 1 && !Guarded(r.png, [&] { png_read_rows(r.png, band, nullptr, png_uint_32(n)); })) {
            // A flag and a break, not a return, so that the accessor is unlocked before false is
            // answered.
            failed = true;
            break;
        }
        if (unit == 1)
            StoreBand<uint8_t>(accessor, width, top, n, band, colours, withAlpha, blockAlpha, parameter, cancelled);
        else
            StoreBand<uint16_t>(accessor, width, top, n, band, colours, withAlpha, blockAlpha, parameter, cancelled);
    }
    // Only a complete read shows that a block needs no alpha; after a stop, its unread rows might
    // still have held some.
    if (!failed && !cancelled)
        for (int32_t i = 0; i < image->GetBlockCount(); ++i)
            if (!blockAlpha[size_t(i)]) accessor.DiscardOnClose(i);
    accessor.Unlock();
    if (failed) return false;
    // Reads the chunks after the image data up to the end of the file. A cancelled read skips this
    // and still answers true.
    if (!cancelled && !Guarded(r.png, [&] { png_read_end(r.png, r.endInfo); })) return false;
    return true;
}

bool ZTPng::Write(ZTImageFileParameter& parameter) {
    try {
        PngWriter wr;
        int32_t start = 0;
        parameter.GetExportStream(wr.stream, start);
        ZTVOffscreen* image = parameter.GetImage();
        if (!wr.stream || !image) return false;
        const int32_t width = image->GetWidth(), height = image->GetHeight();
        const int32_t unit = image->GetChannelDepth();
        if (width <= 0 || height <= 0 || (unit != 1 && unit != 2)) return false;
        const int32_t order = parameter.GetChannelOrder();
        const bool gray = order == 16 || order == 17;
        const bool withAlpha = order == 17 || order == 33;
        // The file may add or drop alpha, but gray and colour must agree with the image, as no
        // conversion is made.
        if (gray != ((image->GetChannelOrder() & 0x70) == 0x10)) return false;
        const int colourType = gray ? (withAlpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                                    : (withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
        const int32_t colours = gray ? 1 : 3;
        const int32_t pixelBytes = (colours + (withAlpha ? 1 : 0)) * unit;

        // These defaults, Sub filter and level 9, hold when the parameter is not a ZTPngParameter.
        int32_t filterType = 1, level = 9;
        if (const auto* p = dynamic_cast<const ZTPngParameter*>(&parameter)) {
            filterType = p->GetFilterType();
            level = p->GetCompressionLevel();
        }
        // Only -1, 0, 1 and 9 pass; a level of 6, for example, becomes the zlib default.
        if (level != -1 && level != 0 && level != 1 && level != 9) level = Z_DEFAULT_COMPRESSION;
        static constexpr int kFilters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG,
                                           PNG_FILTER_PAETH};
        const int filter = filterType >= 0 && filterType <= 4 ? kFilters[filterType] : PNG_FILTER_NONE;
        // Turns pixels per inch into whole pixels per metre, dropping the fraction: 300 becomes
        // 11811 and 72 becomes 2834.
        const auto ppm = png_uint_32(int64_t(parameter.GetResolution() * 0.03937007874015748 * 1000.0));

        wr.stream->Seek(start);
        wr.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &OnError, &OnWarning);
        if (!wr.png) return false;
        wr.info = png_create_info_struct(wr.png);
        if (!wr.info) return false;
        static char key[] = "Software";
        static char text[] = "Vandrel Studio Tool";
        if (!Guarded(wr.png, [&] {
                png_set_write_fn(wr.png, &wr, &WriteData, &FlushData);
                png_set_IHDR(wr.png, wr.info, png_uint_32(width), png_uint_32(height), unit * 8, colourType,
                             PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
                png_set_compression_level(wr.png, level);
                png_text t{};
                t.compression = PNG_TEXT_COMPRESSION_NONE;
                t.key = key;
                t.text = text;
                // sizeof counts the closing zero, which does not belong to the length of a PNG
                // text.
                t.text_length = sizeof text - 1;
                png_set_text(wr.png, wr.info, &t, 1);
                png_set_pHYs(wr.png, wr.info, ppm, ppm, PNG_RESOLUTION_METER);
                png_write_info(wr.png, wr.info);
                png_set_packing(wr.png);
                // Set after png_write_info, where libpng expects write transformations; it turns
                // little-endian units into PNG's byte order.
                if (unit == 2) png_set_swap(wr.png);
                png_set_filter(wr.png, PNG_FILTER_TYPE_BASE, filter);
            }))
            return false;

        const size_t rowBytes = size_t(pixelBytes) * size_t(width);
        const int32_t bandRows = std::min(height, 256);
        std::vector<uint8_t> buffer(rowBytes * size_t(bandRows));
        std::vector<png_bytep> rows(static_cast<size_t>(bandRows));
        for (int32_t y = 0; y < bandRows; ++y) rows[size_t(y)] = buffer.data() + rowBytes * size_t(y);
        ZTVOffscreenAccessor accessor(image);
        if (!accessor.LockAll(0)) return false;
        bool cancelled = false;
        for (int32_t top = 0; top < height && !cancelled; top += 256) {
            const int32_t n = std::min(256, height - top);
            if (unit == 1)
                FillBand<uint8_t>(accessor, width, top, n, rows.data(), colours, withAlpha, parameter, cancelled);
            else
                FillBand<uint16_t>(accessor, width, top, n, rows.data(), colours, withAlpha, parameter, cancelled);
            // A cancelled band is only partly filled and must not be written.
            if (cancelled) break;
            if (!Guarded(wr.png, [&] { png_write_rows(wr.png, rows.data(), png_uint_32(n)); })) return false;
        }
        accessor.Unlock();
        if (cancelled) return false;
        if (!Guarded(wr.png, [&] { png_write_end(wr.png, wr.info); })) return false;
        return FinishImageWrite(parameter, *wr.stream, start, false);
    } catch (...) {
        return false;
    }
}

std::shared_ptr<ZTVOffscreen> DecodePngImage(const uint8_t* bytes, size_t count) {
    // Fewer than 8 bytes cannot hold the signature, and the upper bound keeps the casts of count
    // to int32_t exact.
    if (!bytes || count < 8 || count > size_t(INT32_MAX)) return nullptr;
    auto data = std::make_shared<ZTDataStream>();
    data->Write(bytes, int32_t(count));
    try {
        ZTImportStream in(data);
        ZTPng codec;
        return ReadImageDataWithCodec(codec, in, 0, int32_t(count), false, 0, false, 0, true, nullptr);
    } catch (const ZTAllocException&) {
        // Lack of memory is passed on, so that null means bad data; this handler must stay ahead
        // of the ZTException one.
        throw;
    } catch (const ZTException&) {
        return nullptr;
    }
}

} // namespace Zantor
