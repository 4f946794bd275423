// Decoding and encoding a 4096 x 4096 image through ReadImageData and WriteImageStream on in-memory
// streams, each beside the bare library on the same bytes with the same settings in this program: PNG
// (level 9 filter sub, and the preview's level 1 filter none) against libpng, JPEG (quality 100, 4:4:4,
// optimised Huffman tables) against libjpeg-turbo, TIFF (LZW, one row a strip) against libtiff, and GIF
// decoding against giflib. The anchors move the pixels between the file and one flat buffer; TIFF goes
// through a file on both sides (libtiff reads and writes named files). Counter "ratio": our time over the
// library's (goal: at most 1.1).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>
// The stand-in declares INT32 as Windows does; libjpeg's own is not needed here.
#define XMD_H
#include <jpeglib.h>

#include <chrono>
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSwapMemory.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/graphics/ZTGif.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/graphics/ZTJpeg.h"
#include "framework/graphics/ZTPng.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

using namespace Zantor;

namespace {

// Both dimensions of the picture, and of every file the anchors read. PngDecode, TiffDecode and
// GifDecode size their buffers from it and not from the file's header, so they take only files
// made here. A flat RGB copy is 4096 * 4096 * 3 = 50,331,648 bytes, which still fits the int32_t
// lengths given to the streams.
constexpr int32_t kSide = 4096;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Built at the first call and shared from then on; its path is also the folder of the TIFF
// anchor's file. The casts come before the shifts because 1 << 33 does not fit an int.
BenchSwapMemory& Swap() {
    static BenchSwapMemory swap("image-codec-bench", int64_t(1) << 33, int64_t(1) << 31);
    return swap;
}

// Smooth gradients with fine noise in places, opaque: what photographs and previews hold.
std::shared_ptr<ZTVOffscreen> Picture() {
    // Called for its effect alone: the swap object exists before the first offscreen is created.
    Swap();
    auto image = ZTVOffscreen::Create();
    image->InitKind(kSide, kSide, 1, 33);
    ZTVOffscreenAccessor a(image.get());
    a.LockAll(1);
    // A fixed seed gives every benchmark the same pixels, so results can be compared between runs.
    uint32_t seed = 11;
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            a.PixelAddress(x, y);
            // Unsigned arithmetic, so the product wraps modulo 2^32 without undefined behaviour.
            // The generator steps at each pixel, also where the noise is not used.
            seed = seed * 1103515245u + 12345u;
            // The top four bits give 0 to 15, so the noise runs from -8 to 7. It falls on tiles of
            // 128 x 128 pixels whose column and row numbers add up to a multiple of 3: pixel (128,
            // 256) is in tile 1 + 2 = 3 and gets noise, pixel (128, 0) is in tile 1 + 0 = 1 and
            // gets none.
            const int32_t noise = ((x >> 7) + (y >> 7)) % 3 == 0 ? int32_t(seed >> 28) - 8 : 0;
            uint8_t* c = a.ColorAddress();
            // The gradients alone stay in a byte: 4095 >> 4 and 8190 >> 5 are both 255. The clamp
            // is for the noise, which could otherwise take 0 down to -8 or 255 up to 262 and wrap
            // in the cast.
            c[0] = uint8_t(std::clamp((x >> 4) + noise, 0, 255));
            c[1] = uint8_t(std::clamp((y >> 4) + noise, 0, 255));
            c[2] = uint8_t(std::clamp(((x + y) >> 5) + noise, 0, 255));
            *a.AlphaAddress() = 255;
        }
    return image;
}

// The same pixels as red, green, blue rows.
std::vector<uint8_t> FlatRgb(const std::shared_ptr<ZTVOffscreen>& image) {
    std::vector<uint8_t> flat(size_t(kSide) * kSide * 3);
    ZTVOffscreenAccessor a(image.get());
    // Locked with 0 here, where the pixels are only read, and with 1 in Picture, where they are
    // written.
    a.LockAll(0);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            a.PixelAddress(x, y);
            const uint8_t* c = a.ColorAddress();
            uint8_t* o = flat.data() + (size_t(y) * kSide + size_t(x)) * 3;
            // The offscreen's colour bytes are in the reverse order, so the first and third change
            // places. Pixel (4095, 0), which has no noise, is stored as 255, 0, 127 and comes out
            // as 127, 0, 255.
            o[0] = c[2];
            o[1] = c[1];
            o[2] = c[0];
        }
    return flat;
}

// The writer is local and the data stream is shared, so the bytes outlive the writer. The length
// is passed as int32_t, which limits the input to less than 2 GiB.
std::shared_ptr<ZTDataStream> StreamOf(const std::vector<uint8_t>& bytes) {
    auto data = std::make_shared<ZTDataStream>();
    ZTExportStream out(data);
    out.WriteBytes(bytes.data(), int32_t(bytes.size()));
    return data;
}

// A new in-memory stream holding the file.
std::shared_ptr<ZTDataStream> EncodeOurs(const char* ext, const std::shared_ptr<ZTVOffscreen>& image, int32_t order,
                                         const std::shared_ptr<ZTImageFileParameter>& parameter) {
    auto data = std::make_shared<ZTDataStream>();
    // The calls below want a place for this result; it is not looked at.
    int32_t written = 0;
    {
        // The inner block ends the writer's life before the stream is handed to the caller.
        ZTExportStream out(data);
        // ParameterOf gives a parameter for the two PNG kinds only; JPEG and TIFF come here with
        // null and take the plain call.
        if (parameter)
            WriteImageStreamWithParameter(out, 0, ZTString(ext), image, order, 1, 8, 72.0, false, false, parameter,
                                          &written, nullptr);
        else
            WriteImageStream(out, 0, ZTString(ext), image, order, 1, 72.0, false, &written);
    }
    return data;
}

// Copies the encoded file out of its stream, so that the library and our reader can be given the
// same bytes. Decode calls it before its timed loop.
std::vector<uint8_t> Ours(const char* ext, const std::shared_ptr<ZTVOffscreen>& image, int32_t order,
                          const std::shared_ptr<ZTImageFileParameter>& parameter) {
    const auto data = EncodeOurs(ext, image, order, parameter);
    return std::vector<uint8_t>(data->GetBytes(), data->GetBytes() + data->GetSize());
}

// ---- libpng ----

struct PngMemory {
    // The state behind libpng's io pointer, for both directions: reading uses in and at, writing
    // uses out, and the pointer of the other direction stays null.
    const std::vector<uint8_t>* in = nullptr;
    size_t at = 0;
    std::vector<uint8_t>* out = nullptr;
};

void PngDecode(const std::vector<uint8_t>& file, std::vector<uint8_t>& flat) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngMemory m{&file, 0, nullptr};
    // Made before setjmp, so that a jump back from libpng does not leave its scope and the
    // destructor still runs.
    std::vector<png_bytep> rows(kSide);
    // The first return is 0 and enters the block. A libpng error jumps back here with another
    // value, which skips the block and goes straight to the destroy call.
    if (!setjmp(png_jmpbuf(png))) {
        png_set_read_fn(png, &m, [](png_structp p, png_bytep o, png_size_t n) {
            auto* mm = static_cast<PngMemory*>(png_get_io_ptr(p));
            std::memcpy(o, mm->in->data() + mm->at, n);
            mm->at += n;
        });
        png_read_info(png, info);
        // Brings the info up to date with the transformations before the row size is asked for;
        // none is set here, so rows keep the file's own layout.
        png_read_update_info(png, info);
        const size_t rowBytes = png_get_rowbytes(png, info);
        // A new buffer for each decode, so its allocation counts in the library's time, as the
        // making of the image counts in ours.
        flat = std::vector<uint8_t>(rowBytes * kSide);
        for (int32_t y = 0; y < kSide; ++y) rows[size_t(y)] = flat.data() + rowBytes * size_t(y);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
}

// The write callback appends, so the file must be empty on entry; Encode passes a new vector each
// time. JpegEncode and TiffEncode replace the contents instead.
void PngEncode(const std::vector<uint8_t>& flat, std::vector<uint8_t>& file, int level, int filter) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngMemory m{nullptr, 0, &file};
    std::vector<png_bytep> rows(kSide);
    if (!setjmp(png_jmpbuf(png))) {
        // The empty flush function is needed: given null, libpng would put in its default, which
        // treats the io pointer as a FILE, and here that is a PngMemory.
        png_set_write_fn(
            png, &m,
            [](png_structp p, png_bytep d, png_size_t n) {
                auto* mm = static_cast<PngMemory*>(png_get_io_ptr(p));
                mm->out->insert(mm->out->end(), d, d + n);
            },
            [](png_structp) {});
        png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, level);
        // 72 pixels an inch in pixels a metre: 72 / 0.0254 = 2834.6, cut to 2834. It matches the
        // 72.0 that EncodeOurs passes.
        png_set_pHYs(png, info, 2834, 2834, PNG_RESOLUTION_METER);
        png_write_info(png, info);
        // A single filter flag makes libpng use that filter on all rows, with no trial of the
        // others. It has to be set before the first row is written.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, filter);
        // libpng takes pointers to non-const rows but only reads them when writing, hence the
        // cast.
        for (int32_t y = 0; y < kSide; ++y)
            rows[size_t(y)] = const_cast<uint8_t*>(flat.data()) + size_t(y) * kSide * 3;
        png_write_image(png, rows.data());
        png_write_end(png, info);
    }
    png_destroy_write_struct(&png, &info);
}

// ---- libjpeg-turbo ----

void JpegDecode(const std::vector<uint8_t>& file, std::vector<uint8_t>& flat) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    // The standard handler ends the program on a fatal error, so no error path follows.
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    // The source reads straight from the vector, which must stay unchanged until decompression is
    // finished.
    jpeg_mem_src(&d, file.data(), file.size());
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    // The output sizes are valid only after jpeg_start_decompress, so the buffer cannot be made
    // earlier.
    flat = std::vector<uint8_t>(size_t(d.output_width) * d.output_height * size_t(d.output_components));
    const size_t row = size_t(d.output_width) * size_t(d.output_components);
    while (d.output_scanline < d.output_height) {
        // output_scanline is both the loop's counter and the row index. jpeg_read_scanlines
        // advances it, so the row address is worked out before the call.
        JSAMPROW r = flat.data() + row * d.output_scanline;
        jpeg_read_scanlines(&d, &r, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
}

void JpegEncode(const std::vector<uint8_t>& flat, std::vector<uint8_t>& file) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    // Null and 0 tell jpeg_mem_dest to allocate the buffer itself and to enlarge it as needed. The
    // buffer then belongs to this function.
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = kSide;
    c.image_height = kSide;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // Needs the input colour space set above, and overwrites the coding settings; quality, DCT
    // method, Huffman optimisation and sampling must therefore come after it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    c.dct_method = JDCT_ISLOW;
    c.optimize_coding = TRUE;
    // The defaults halve the chroma in both directions; factors of 1 for every component give
    // 4:4:4.
    for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = const_cast<uint8_t*>(flat.data()) + size_t(c.next_scanline) * kSide * 3;
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    // The pointer and the size are final only after jpeg_finish_compress. Destroying the
    // compressor does not release this memory, so it is copied here and freed last.
    file.assign(mem, mem + size);
    jpeg_destroy_compress(&c);
    free(mem);
}

// ---- libtiff, through a file as our codec goes ----

std::string TiffPath() { return Swap().path + "/anchor.tif"; }

void TiffDecode(const std::vector<uint8_t>& file, std::vector<uint8_t>& flat) {
    // The stream is a temporary that dies at the end of this statement, which flushes and closes
    // the file before TIFFOpen reads it.
    std::ofstream(TiffPath(), std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    // The m turns off memory mapping, so libtiff reads the file through ordinary read calls.
    TIFF* t = TIFFOpen(TiffPath().c_str(), "rm");
    flat = std::vector<uint8_t>(size_t(kSide) * kSide * 3);
    const uint32_t strips = TIFFNumberOfStrips(t);
    const tmsize_t stripSize = TIFFStripSize(t);
    // Strips lie one after the other in the flat buffer. With one row a strip the size is 4096 * 3
    // = 12,288 bytes, so strip 2 starts at byte 24,576.
    for (uint32_t s = 0; s < strips; ++s) TIFFReadEncodedStrip(t, s, flat.data() + size_t(s) * size_t(stripSize), stripSize);
    TIFFClose(t);
    unlink(TiffPath().c_str());
}

void TiffEncode(const std::vector<uint8_t>& flat, std::vector<uint8_t>& file) {
    TIFF* t = TIFFOpen(TiffPath().c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kSide);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kSide);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.0);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 72.0);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // One row a strip makes the strip number equal to the row number, which the loop below relies
    // on.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
    for (uint32_t y = 0; y < uint32_t(kSide); ++y)
        TIFFWriteEncodedStrip(t, y, const_cast<uint8_t*>(flat.data()) + size_t(y) * kSide * 3, tmsize_t(kSide) * 3);
    // Closing writes the directory that makes the file complete, so it can be read back only after
    // this.
    TIFFClose(t);
    std::ifstream in(TiffPath(), std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    unlink(TiffPath().c_str());
}

// ---- giflib ----

struct GifMemory {
    // Reached through giflib's UserData, in the same manner as PngMemory: in and at for decoding,
    // out for encoding.
    const std::vector<uint8_t>* in = nullptr;
    size_t at = 0;
    std::vector<uint8_t>* out = nullptr;
};

// The picture with 6 x 6 x 6 levels, as a GIF file of one image.
std::vector<uint8_t> GifFile(const std::vector<uint8_t>& flat) {
    std::vector<uint8_t> file;
    GifMemory m{nullptr, 0, &file};
    int error = 0;
    GifFileType* gif = EGifOpen(&m, [](GifFileType* g, const GifByteType* d, int n) {
        auto* mm = static_cast<GifMemory*>(g->UserData);
        mm->out->insert(mm->out->end(), d, d + n);
        return n;
    }, &error);
    // giflib accepts only powers of two as the colour count, so the 216 colours sit in a map of
    // 256.
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i) {
        // Colour i is red * 36 + green * 6 + blue, each a level from 0 to 5 in steps of 51. Index
        // 100 gives levels 2, 4, 4 and so the colour 102, 204, 204; index 215 is white. The 40
        // entries from 216 on are black and no pixel uses them.
        map->Colors[i].Red = GifByteType(i < 216 ? (i / 36) * 51 : 0);
        map->Colors[i].Green = GifByteType(i < 216 ? (i / 6 % 6) * 51 : 0);
        map->Colors[i].Blue = GifByteType(i < 216 ? (i % 6) * 51 : 0);
    }
    EGifPutScreenDesc(gif, kSide, kSide, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, kSide, kSide, false, nullptr);
    std::vector<GifPixelType> line(kSide);
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
            const uint8_t* p = flat.data() + (size_t(y) * kSide + size_t(x)) * 3;
            // The reverse of the map's numbering, with each channel rounded down to its level:
            // 127, 0, 255 becomes 2 * 36 + 0 * 6 + 5 = 77, which the map shows as 102, 0, 255.
            line[size_t(x)] = GifPixelType((p[0] / 51) * 36 + (p[1] / 51) * 6 + p[2] / 51);
        }
        EGifPutLine(gif, line.data(), kSide);
    }
    EGifCloseFile(gif, &error);
    // giflib made its own copy of the map for the screen, so this one is still ours to free.
    GifFreeMapObject(map);
    return file;
}

void GifDecode(const std::vector<uint8_t>& file, std::vector<uint8_t>& flat) {
    GifMemory m{&file, 0, nullptr};
    int error = 0;
    GifFileType* gif = DGifOpen(&m, [](GifFileType* g, GifByteType* d, int n) {
        auto* mm = static_cast<GifMemory*>(g->UserData);
        // Gives at most what is left, so a read past the end returns a short count instead of
        // running beyond the vector.
        const size_t k = std::min<size_t>(size_t(n), mm->in->size() - mm->at);
        std::memcpy(d, mm->in->data() + mm->at, k);
        mm->at += k;
        return int(k);
    }, &error);
    GifRecordType type;
    // Moves to the first image descriptor. GifFile writes no extension blocks before it, so the
    // body has nothing to skip.
    while (DGifGetRecordType(gif, &type) != GIF_ERROR && type != IMAGE_DESC_RECORD_TYPE) {
    }
    DGifGetImageDesc(gif);
    // An image's own map takes precedence over the screen's. GifFile gives the image none, so its
    // files use the screen's map.
    const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
    flat = std::vector<uint8_t>(size_t(kSide) * kSide * 3);
    std::vector<GifPixelType> line(kSide);
    for (int32_t y = 0; y < kSide; ++y) {
        DGifGetLine(gif, line.data(), kSide);
        uint8_t* o = flat.data() + size_t(y) * kSide * 3;
        for (int32_t x = 0; x < kSide; ++x, o += 3) {
            const GifColorType& c = map->Colors[line[size_t(x)]];
            o[0] = c.Red;
            o[1] = c.Green;
            o[2] = c.Blue;
        }
    }
    DGifCloseFile(gif, &error);
}

// kGif is for decoding only: its file comes from GifFile, and LibraryEncode does nothing for it.
enum class Kind { kPngBest, kPngFast, kJpeg, kTiff, kGif };

const char* Ext(Kind k) {
    switch (k) {
    case Kind::kPngBest:
    case Kind::kPngFast: return "png";
    case Kind::kJpeg: return "jpg";
    case Kind::kTiff: return "tif";
    default: return "gif";
    }
}

std::shared_ptr<ZTImageFileParameter> ParameterOf(Kind k) {
    if (k == Kind::kPngBest || k == Kind::kPngFast) {
        auto p = std::make_shared<ZTPngParameter>();
        // Level and filter must stay in step with the arguments in LibraryEncode, 9 with sub and 1
        // with none, or the two sides no longer do the same work.
        p->SetCompressionLevel(k == Kind::kPngBest ? 9 : 1);
        p->SetFilterType(k == Kind::kPngBest ? 1 : 0);
        return p;
    }
    return nullptr;
}

void LibraryEncode(Kind k, const std::vector<uint8_t>& flat, std::vector<uint8_t>& file) {
    switch (k) {
    case Kind::kPngBest: PngEncode(flat, file, 9, PNG_FILTER_SUB); break;
    case Kind::kPngFast: PngEncode(flat, file, 1, PNG_FILTER_NONE); break;
    case Kind::kJpeg: JpegEncode(flat, file); break;
    case Kind::kTiff: TiffEncode(flat, file); break;
    default: break;
    }
}

void LibraryDecode(Kind k, const std::vector<uint8_t>& file, std::vector<uint8_t>& flat) {
    switch (k) {
    case Kind::kPngBest:
    case Kind::kPngFast: PngDecode(file, flat); break;
    case Kind::kJpeg: JpegDecode(file, flat); break;
    case Kind::kTiff: TiffDecode(file, flat); break;
    default: GifDecode(file, flat);
    }
}

// Both sides decode the same bytes in turn within each iteration. The benchmark's own time is
// therefore the sum of the two, and the counters hold the comparison.
void Decode(benchmark::State& state, Kind k) {
    const auto image = Picture();
    const std::vector<uint8_t> flat = FlatRgb(image);
    const std::vector<uint8_t> bytes = k == Kind::kGif ? GifFile(flat) : Ours(Ext(k), image, 32, ParameterOf(k));
    const auto stream = StreamOf(bytes);
    std::vector<uint8_t> out;
    double ours = 0, library = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            ZTImportStream in(stream);
            std::shared_ptr<ZTVOffscreen> read;
            // GIF is read with a codec named here, the other kinds by their extension.
            if (k == Kind::kGif) {
                ZTGif codec;
                read = ReadImageDataWithCodec(codec, in, 0, int32_t(bytes.size()), false, 0, false, 0, false, nullptr);
            } else {
                read = ReadImageData(in, 0, int32_t(bytes.size()), ZTString(Ext(k)), false, 0, false, 0, false, nullptr);
            }
            benchmark::DoNotOptimize(read.get());
        }
        // Taken after the block, so releasing the decoded image and the reader counts in our time.
        const auto t1 = Clock::now();
        LibraryDecode(k, bytes, out);
        benchmark::DoNotOptimize(out.data());
        const auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        library += Seconds(t1, t2);
    }
    // A ratio of sums, not a mean of ratios: 300 and 330 ms against 300 and 300 ms gives 630 / 600
    // = 1.05.
    state.counters["ratio"] = ours / library;
    state.counters["library ms"] = library * 1000 / double(state.iterations());
}

void Encode(benchmark::State& state, Kind k) {
    const auto image = Picture();
    const std::vector<uint8_t> flat = FlatRgb(image);
    const auto parameter = ParameterOf(k);
    std::vector<uint8_t> file;
    double ours = 0, library = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto data = EncodeOurs(Ext(k), image, 32, parameter);
        benchmark::DoNotOptimize(data->GetBytes());
        // Frees our stream inside our time; the library's side likewise frees its previous buffer
        // inside its own.
        data.reset();
        const auto t1 = Clock::now();
        // A new buffer each time, as our side makes a new stream.
        file = std::vector<uint8_t>();
        LibraryEncode(k, flat, file);
        benchmark::DoNotOptimize(file.data());
        const auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        library += Seconds(t1, t2);
    }
    state.counters["ratio"] = ours / library;
    state.counters["library ms"] = library * 1000 / double(state.iterations());
}

void BM_DecodePngLevel9Sub(benchmark::State& s) { Decode(s, Kind::kPngBest); }
void BM_DecodePngLevel1None(benchmark::State& s) { Decode(s, Kind::kPngFast); }
void BM_DecodeJpeg(benchmark::State& s) { Decode(s, Kind::kJpeg); }
void BM_DecodeTiffLzw(benchmark::State& s) { Decode(s, Kind::kTiff); }
void BM_DecodeGif(benchmark::State& s) { Decode(s, Kind::kGif); }
void BM_EncodePngLevel9Sub(benchmark::State& s) { Encode(s, Kind::kPngBest); }
void BM_EncodePngLevel1None(benchmark::State& s) { Encode(s, Kind::kPngFast); }
void BM_EncodeJpeg(benchmark::State& s) { Encode(s, Kind::kJpeg); }
void BM_EncodeTiffLzw(benchmark::State& s) { Encode(s, Kind::kTiff); }

// The iteration count is fixed, so the sums behind each ratio cover exactly that many pairs of
// runs. Building the picture and the input file happens before the loop and is not in the time.
BENCHMARK(BM_DecodePngLevel9Sub)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodePngLevel1None)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodeTiffLzw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodeGif)->Unit(benchmark::kMillisecond)->Iterations(3);
// Two pairs here, where the others take three; the library ms counter divides by the actual count,
// so it stays a time for one run.
BENCHMARK(BM_EncodePngLevel9Sub)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_EncodePngLevel1None)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EncodeJpeg)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EncodeTiffLzw)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
