/*
 * Reads and writes TIFF files through libtiff, whose input and output go to a framework file
 * handle by way of callbacks. A ZTTiffObject holds the open handle with the tag values: opening
 * for reading fills them from the file, opening for writing sends values set beforehand.
 * ReadHeader and Read each open the file and let Accept turn its tags into a layout, by which Read
 * stores the decoded strips. Write chooses the tags, converts the image in bands of up to 256 rows
 * and encodes them as strips, with QuantizeToPalette supplying an index image for indexed colour.
 */
#include "framework/graphics/ZTTiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/graphics/ZTImageFileRows.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

// The position in this table is the compression code that ZTTiffParameter carries, so LZW is 1 and
// PackBits 5. Reordering the entries would change what a stored code means, and the loop below and
// the range check in Write both count on six entries.
constexpr uint16_t kCompressionTags[] = {COMPRESSION_NONE,   COMPRESSION_LZW,      COMPRESSION_ADOBE_DEFLATE,
                                         COMPRESSION_JPEG,   COMPRESSION_CCITTFAX4, COMPRESSION_PACKBITS};

int32_t CompressionCode(uint16_t tag) {
    for (int32_t i = 0; i < 6; ++i)
        if (kCompressionTags[i] == tag) return i;
    return -1;
}

// libtiff's messages go nowhere: the handlers of each handle say they took them.
int Silent(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The largest single allocation libtiff may make for a file: a strip of the largest image at 16-bit
// CMYK, within 16 MB and 1 GB.
tmsize_t AllocationLimit() {
    // A limit of 10 million pixels gives 80,000,000 bytes; 1 million pixels give 8,000,000, which
    // is raised to 16,777,216.
    return tmsize_t(std::clamp<int64_t>(GetMaxImagePixels() * 8, int64_t(16) << 20, int64_t(1) << 30));
}

tmsize_t ReadProc(thandle_t h, void* buffer, tmsize_t size);
tmsize_t WriteProc(thandle_t h, void* buffer, tmsize_t size);
toff_t SeekProc(thandle_t h, toff_t offset, int whence);
// TIFFClose calls this, but the file handle belongs to ZTTiffObject, which frees it afterwards.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h);
// A result of 0 tells libtiff that the file cannot be mapped, so its data comes through ReadProc.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

} // namespace

// One libtiff handle over a framework file handle, and the fields this codec uses.
class ZTTiffObject {
public:
    ~ZTTiffObject() { Close(); }

    // A file still open is closed first, so one object can serve many calls. For writing, the
    // public fields must hold the wanted tag values before the call, because WriteFields sends
    // them as soon as the handle exists.
    bool Open(const ZTString& path, bool forWrite) {
        Close();
        try {
            if (forWrite) {
                // A missing file is created and an existing one is cut to nothing, so no tail of a
                // longer earlier file stays behind the new data.
                m_file = std::make_unique<ZTFileHandle>(path, ZTFileHandle::kOpenAlways, ZTFileHandle::kReadWrite, 0);
                if (!m_file->SetSize(0)) return false;
            } else {
                if (!IsTiffFile(path)) return false;
                m_file = std::make_unique<ZTFileHandle>(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kReadShared, 0);
            }
        } catch (const ZTFileException&) {
            m_file.reset();
            return false;
        }
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        if (!options) return false;
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, AllocationLimit());
        TIFFOpenOptionsSetErrorHandlerExtR(options, &Silent, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, &Silent, nullptr);
        // libtiff keeps the raw pointer to the file handle, so m_file has to outlive m_tif. The
        // letter m in the read mode turns memory mapping off.
        m_tif = TIFFClientOpenExt("image", forWrite ? "w" : "rm", thandle_t(m_file.get()), &ReadProc, &WriteProc,
                                  &SeekProc, &CloseProc, &SizeProc, &MapProc, &UnmapProc, options);
        TIFFOpenOptionsFree(options);
        if (!m_tif) {
            m_file.reset();
            return false;
        }
        if (forWrite) return WriteFields();
        ReadFields();
        return true;
    }

    // The libtiff handle goes first, since TIFFClose may still write pending data and the
    // directory through the file. A second call finds both members empty and does nothing, which
    // lets Write close explicitly and its guard close again.
    void Close() {
        if (m_tif) TIFFClose(m_tif);
        m_tif = nullptr;
        m_file.reset();
    }

    void ReadFields() {
        // Tags the format gives a default are read with it, as a file may leave them out.
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetField(m_tif, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetField(m_tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(m_tif, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetField(m_tif, TIFFTAG_XRESOLUTION, &xResolution);
        TIFFGetField(m_tif, TIFFTAG_YRESOLUTION, &yResolution);
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_RESOLUTIONUNIT, &resolutionUnit);
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_COMPRESSION, &compression);
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
        // What the first sample past the colours holds: alpha as is, alpha the colours were multiplied by,
        // or something unnamed.
        extraSample = EXTRASAMPLE_UNSPECIFIED;
        uint16_t extraCount = 0;
        uint16_t* extraKinds = nullptr;
        if (TIFFGetField(m_tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) && extraCount > 0 && extraKinds)
            extraSample = extraKinds[0];
        ReadColorMap();
        stripSize = TIFFStripSize64(m_tif);
        // The number of strips the file lists; Accept compares it with the number its sides call
        // for.
        strips = TIFFNumberOfStrips(m_tif);
    }

    // The three lists stay empty unless the file is a palette image with a usable map, and Accept
    // refuses a palette file whose lists are empty. This must run after photometric has been read.
    // The pointers libtiff returns belong to its handle, so the entries are copied.
    void ReadColorMap() {
        red.clear();
        green.clear();
        blue.clear();
        if (photometric != PHOTOMETRIC_PALETTE) return;
        uint16_t b = 0;
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_BITSPERSAMPLE, &b);
        uint16_t *r = nullptr, *g = nullptr, *bl = nullptr;
        if (b > 16 || !TIFFGetField(m_tif, TIFFTAG_COLORMAP, &r, &g, &bl) || !r || !g || !bl) return;
        // The map has one entry for each possible sample value: 256 at 8 bits and 65536 at 16.
        const size_t n = size_t(1) << b;
        red.assign(r, r + n);
        green.assign(g, g + n);
        blue.assign(bl, bl + n);
    }

    // The chain stops at the first tag libtiff refuses, and the open then counts as failed.
    // TIFFSetField takes its values through a variable argument list without type checks, so each
    // must have the type its tag expects.
    bool WriteFields() {
        bool ok = TIFFSetField(m_tif, TIFFTAG_BITSPERSAMPLE, bits) && TIFFSetField(m_tif, TIFFTAG_SAMPLESPERPIXEL, samples) &&
                  TIFFSetField(m_tif, TIFFTAG_PHOTOMETRIC, photometric) && TIFFSetField(m_tif, TIFFTAG_IMAGEWIDTH, width) &&
                  TIFFSetField(m_tif, TIFFTAG_IMAGELENGTH, height) && TIFFSetField(m_tif, TIFFTAG_PLANARCONFIG, planar) &&
                  TIFFSetField(m_tif, TIFFTAG_XRESOLUTION, double(xResolution)) &&
                  TIFFSetField(m_tif, TIFFTAG_YRESOLUTION, double(yResolution)) &&
                  TIFFSetField(m_tif, TIFFTAG_COMPRESSION, compression);
        // Zero leaves the strip height to libtiff.
        if (ok && rowsPerStrip != 0) ok = TIFFSetField(m_tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
        return ok;
    }

    // The embedded profile into a work file; false when there is none.
    bool ExtractProfile(ZTString& path) {
        uint32_t count = 0;
        void* data = nullptr;
        if (!TIFFGetField(m_tif, TIFFTAG_ICCPROFILE, &count, &data) || count == 0 || !data) return false;
        // The bytes belong to the libtiff handle and are gone once it closes, so they have to be
        // written out while it is open.
        return WriteExtractedProfile(static_cast<const uint8_t*>(data), count, path);
    }

    // A profile is optional: with a missing path, a folder, an empty file or one above
    // 2,147,483,647 bytes the image is written without it. An exception while the profile is read
    // does end the write, through the catch in Write.
    void EmbedProfile(const ZTString& path) {
        if (!PathExists(path) || IsFolder(path)) return;
        ZTImportStream in(std::make_shared<ZTFileStream>(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kReadShared, 0));
        const int64_t size = in.GetStreamSize();
        if (size <= 0 || size > INT32_MAX) return;
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        in.ReadBytes(bytes.data(), int32_t(size));
        // libtiff copies the bytes when the tag is set, so the vector may end with this function.
        TIFFSetField(m_tif, TIFFTAG_ICCPROFILE, uint32_t(size), bytes.data());
    }

    // Works for 8-bit palette images, whose map has 256 entries. Map values have 16 bits, so the
    // 8-bit ones move to the upper byte: 255 becomes 65280, and StoreStripRows takes the upper
    // byte again and gets 255.
    bool SetColorMap(const SPalette& palette) {
        if (bits != 8 || photometric != PHOTOMETRIC_PALETTE) return false;
        std::vector<uint16_t> r(256), g(256), b(256);
        for (size_t i = 0; i < 256; ++i) {
            r[i] = uint16_t(palette.red[i] << 8);
            g[i] = uint16_t(palette.green[i] << 8);
            b[i] = uint16_t(palette.blue[i] << 8);
        }
        return TIFFSetField(m_tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data()) != 0;
    }

    TIFF* Handle() const noexcept { return m_tif; }

    uint16_t bits = 0;
    uint16_t samples = 0;
    uint16_t photometric = 0;
    uint16_t planar = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowsPerStrip = 0;
    float xResolution = 0;
    float yResolution = 0;
    uint16_t resolutionUnit = RESUNIT_INCH;
    uint64_t stripSize = 0;
    uint32_t strips = 0;
    uint16_t compression = 0;
    uint16_t sampleFormat = 0;
    uint16_t extraSample = EXTRASAMPLE_UNSPECIFIED;
    std::vector<uint16_t> red, green, blue;

private:
    std::unique_ptr<ZTFileHandle> m_file;
    TIFF* m_tif = nullptr;
};

namespace {

ZTFileHandle* FileOf(thandle_t h) { return static_cast<ZTFileHandle*>(static_cast<void*>(h)); }

// Reads in pieces of at most 1 GB because the file handle takes 32-bit counts. The end of the file
// or a failed read ends the loop, and libtiff learns of the shortfall from the smaller count.
tmsize_t ReadProc(thandle_t h, void* buffer, tmsize_t size) {
    tmsize_t done = 0;
    while (done < size) {
        const auto n = int32_t(std::min<tmsize_t>(size - done, 1 << 30));
        const int32_t got = FileOf(h)->Read(static_cast<uint8_t*>(buffer) + done, n);
        if (got <= 0) break;
        done += got;
    }
    return done;
}

// The result is the full size or -1: when a later piece fails, the bytes already written are not
// reported as a shorter count.
tmsize_t WriteProc(thandle_t h, void* buffer, tmsize_t size) {
    tmsize_t done = 0;
    while (done < size) {
        const auto n = int32_t(std::min<tmsize_t>(size - done, 1 << 30));
        const int32_t put = FileOf(h)->Write(static_cast<uint8_t*>(buffer) + done, n);
        if (put <= 0) return -1;
        done += put;
    }
    return done;
}

// The file handle numbers the origins 0 for the start, 1 for the current position and 2 for the
// end. libtiff expects the new absolute position back, or all bits set on failure.
toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
    const int32_t origin = whence == SEEK_SET ? 0 : whence == SEEK_END ? 2 : 1;
    if (!FileOf(h)->Seek(int64_t(offset), origin)) return toff_t(-1);
    return FileOf(h)->GetPosition();
}

toff_t SizeProc(thandle_t h) { return FileOf(h)->GetSize(); }

// What ReadHeader checked, kept for Read.
struct SLayout {
    int32_t order = 0;
    uint32_t rowsPerStrip = 0;
    uint32_t stripsPerPlane = 0;
    int32_t planes = 1;
    // The colour samples of a pixel, and whether the sample after them is alpha (and the colours multiplied
    // by it).
    int32_t colours = 1;
    bool alpha = false, associated = false;
};

// A colour multiplied by its alpha, divided out again.
template <class T> T Unassociated(uint32_t colour, uint32_t alpha) {
    // Rounds to the nearest value and caps it, since a file may hold a colour above its alpha. In
    // 8 bits, colour 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128. Even with 65535 for
    // colour, maximum and alpha the sum is 4,294,868,992, which fits 32 bits. Alpha 0 gives 0, as
    // there is nothing to divide by.
    constexpr uint32_t M = kUnitMax<T>;
    return alpha == 0 ? T(0) : T(std::min<uint32_t>(M, (colour * M + alpha / 2) / alpha));
}

// False for files this reader does not take.
bool Accept(ZTTiffObject& t, SLayout& l) {
    // The layout is filled in while the tags are checked, so it may be used only when the result
    // is true. ReadHeader and Read both pass through here, which makes them agree on what is
    // taken.
    TIFF* tif = t.Handle();
    if (TIFFIsTiled(tif) || CompressionCode(t.compression) < 0) return false;
    if (t.bits != 1 && t.bits != 8 && t.bits != 16) return false;
    if (t.sampleFormat != 0 && t.sampleFormat != SAMPLEFORMAT_UINT) return false;
    if (!IsImageSizeAllowed(t.width, t.height)) return false;
    const uint16_t samples = std::max<uint16_t>(t.samples, 1);
    switch (t.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK: l.order = 16; break;
    case PHOTOMETRIC_RGB:
        if (samples < 3 || t.bits == 1) return false;
        l.order = 32;
        break;
    case PHOTOMETRIC_PALETTE:
        // A 1-bit palette would need a colour layout of one bit.
        if (t.bits == 1 || samples != 1 || t.red.empty()) return false;
        l.order = 32;
        break;
    case PHOTOMETRIC_SEPARATED:
        if (samples < 4 || t.bits == 1) return false;
        l.order = 64;
        break;
    default: return false;
    }
    if (t.bits == 1 && samples != 1) return false;
    if (t.planar != PLANARCONFIG_CONTIG && t.planar != PLANARCONFIG_SEPARATE) return false;
    // RowsPerStrip above the height (or absent) counts as the height.
    l.rowsPerStrip = t.rowsPerStrip == 0 || t.rowsPerStrip > t.height ? t.height : t.rowsPerStrip;
    // Rounded up so that a shorter last strip counts: 600 rows in strips of 256 give (600 + 255) /
    // 256 = 3.
    l.stripsPerPlane = (t.height + l.rowsPerStrip - 1) / l.rowsPerStrip;
    l.colours = l.order == 16 ? 1 : l.order == 32 ? 3 : 4;
    // Inks and palette indexes take no alpha here; an unnamed extra sample is left out, as ever.
    l.alpha = t.photometric != PHOTOMETRIC_PALETTE && l.order != 64 && t.bits != 1 && samples > l.colours &&
              (t.extraSample == EXTRASAMPLE_ASSOCALPHA || t.extraSample == EXTRASAMPLE_UNASSALPHA);
    l.associated = l.alpha && t.extraSample == EXTRASAMPLE_ASSOCALPHA;
    // An alpha that is taken forms one more plane after the colours; extra samples beyond it are
    // left unread.
    l.planes = t.planar == PLANARCONFIG_SEPARATE ? l.colours + (l.alpha ? 1 : 0) : 1;
    // Read computes strip numbers from the layout, so a file that lists fewer strips than its
    // sides call for is refused here. Three separate planes of 3 strips need 9.
    const uint32_t needed = t.planar == PLANARCONFIG_SEPARATE ? l.stripsPerPlane * samples : l.stripsPerPlane;
    if (t.strips < needed) return false;
    return true;
}

// Rows of one strip (in) into the image: plane is -1 for contiguous samples, else the plane's index.
template <class T>
void StoreStripRows(ZTVOffscreenAccessor& accessor, const ZTTiffObject& t, const SLayout& l, int32_t plane,
                    int32_t top, int32_t rows, const uint8_t* in, size_t rowBytes) {
    // The branches go by layout and their order matters: 1-bit and palette samples are not plain
    // colour values and are handled first, then a separate alpha plane, then separate colour
    // planes, and last the samples that lie side by side. T is the unit of the image, and beyond
    // the 1-bit case also that of the file's samples.
    constexpr T M = T(kUnitMax<T>);
    const int32_t width = int32_t(t.width);
    // The distance from pixel to pixel in samples. It is 1 in a separate plane; otherwise it
    // counts every sample in the file, so extra ones are stepped over.
    const int32_t s = plane >= 0 ? 1 : std::max<int32_t>(t.samples, 1);
    ForEachRowSegment(accessor, width, top, rows, [&](const SRowSegment& seg) {
        // A segment without an alpha pointer has no place to store pixels and is passed over.
        if (!seg.alpha) return;
        const uint8_t* row = in + size_t(seg.row) * rowBytes;
        uint8_t* a = seg.alpha;
        uint8_t* c = seg.colour;
        if (t.bits == 1) {
            // The value for a set bit: black where zero means white, white where zero means black.
            // Bits run from the highest down, so pixel 10 is bit 5 of byte 1.
            const uint8_t set = t.photometric == PHOTOMETRIC_MINISWHITE ? 0 : 255;
            for (int32_t x = seg.x; x < seg.x + seg.count; ++x, a += seg.alphaStep, c += seg.colourStep) {
                *c = (row[x >> 3] >> (7 - (x & 7))) & 1 ? set : uint8_t(255 - set);
                *a = 255;
            }
            return;
        }
        const T* px = reinterpret_cast<const T*>(row) + size_t(seg.x) * size_t(s);
        if (t.photometric == PHOTOMETRIC_PALETTE) {
            // An index beyond the map takes the last entry instead of reading past the end. The
            // colour goes in as blue, green, red, and an 8-bit image keeps the upper byte of each
            // map value.
            const size_t entries = t.red.size();
            for (int32_t i = 0; i < seg.count; ++i, a += seg.alphaStep, c += seg.colourStep) {
                const size_t index = std::min<size_t>(px[i], entries - 1);
                const uint16_t rgb[3] = {t.blue[index], t.green[index], t.red[index]};
                for (int k = 0; k < 3; ++k) StoreUnit<T>(c + sizeof(T) * size_t(k), sizeof(T) == 1 ? T(rgb[k] >> 8) : T(rgb[k]));
                StoreUnit<T>(a, M);
            }
            return;
        }
        if (plane >= 0 && plane == l.colours) {
            // The alpha plane comes after the colour planes: the colours stored are divided by it.
            for (int32_t i = 0; i < seg.count; ++i, a += seg.alphaStep, c += seg.colourStep) {
                StoreUnit<T>(a, px[i]);
                if (!l.associated) continue;
                for (int32_t k = 0; k < l.colours; ++k)
                    StoreUnit<T>(c + sizeof(T) * size_t(k), Unassociated<T>(LoadUnit<T>(c + sizeof(T) * size_t(k)), px[i]));
            }
            return;
        }
        if (plane >= 0 && l.order != 16) {
            // The image keeps blue first, so red, plane 0, goes to position 2 and blue, plane 2,
            // to position 0. Inks keep their order.
            const int32_t channel = l.order == 32 ? 2 - plane : plane;
            for (int32_t i = 0; i < seg.count; ++i, a += seg.alphaStep, c += seg.colourStep) {
                StoreUnit<T>(c + sizeof(T) * size_t(channel), px[i]);
                // Full for now; where the file has an alpha plane, its values replace this one
                // later.
                StoreUnit<T>(a, M);
            }
            return;
        }
        // A separate gray plane gets here too. Its alpha is then the maximum, and dividing by the
        // maximum leaves the value unchanged.
        const bool withAlpha = plane < 0 && l.alpha;
        if (l.order == 16) {
            const bool invert = t.photometric == PHOTOMETRIC_MINISWHITE;
            for (int32_t i = 0; i < seg.count; ++i, a += seg.alphaStep, c += seg.colourStep) {
                const T* p = px + size_t(i) * size_t(s);
                const T al = withAlpha ? p[1] : M;
                // Divided before it is inverted, because the multiplication applies to the value
                // as the file holds it.
                const T v = l.associated ? Unassociated<T>(p[0], al) : p[0];
                StoreUnit<T>(c, invert ? T(M - v) : v);
                StoreUnit<T>(a, al);
            }
            return;
        }
        // Inks end here, since Accept gives them no alpha. What goes on below is RGB with
        // multiplied alpha, so the three colours and p[3] are sure to exist.
        if (!l.associated) {
            StoreUnits<T>(seg, px, l.colours, s, withAlpha);
            return;
        }
        for (int32_t i = 0; i < seg.count; ++i, a += seg.alphaStep, c += seg.colourStep) {
            const T* p = px + size_t(i) * size_t(s);
            // Stored blue, green, red.
            for (int32_t k = 0; k < 3; ++k) StoreUnit<T>(c + sizeof(T) * size_t(k), Unassociated<T>(p[2 - k], p[3]));
            StoreUnit<T>(a, p[3]);
        }
    });
}

} // namespace

// ---- ZTTiffParameter ----

ZTTiffParameter::~ZTTiffParameter() = default;

// The out path is overwritten even when the result is false; it is then empty.
bool ZTTiffParameter::GetProfilePath(ZTString& out) const {
    out = m_profilePath;
    return m_profilePath.GetLength() > 0;
}

void ZTTiffParameter::SetProfilePath(const ZTString& path) { m_profilePath = path; }

// ---- ZTTiff ----

ZTTiff::ZTTiff() = default;
ZTTiff::~ZTTiff() = default;

ZTImageFileParameter* ZTTiff::CreateParameter() const { return new ZTTiffParameter; }

int32_t ZTTiff::ProgressSteps(const ZTImageFileParameter* parameter) const {
    return parameter ? BandCount(parameter->GetHeight()) : 0;
}

// Looks at the two byte-order letters alone and leaves the rest of the header to libtiff. A file
// shorter than two bytes, or one that raises a file exception, gives false.
bool IsTiffFile(const ZTString& path) {
    try {
        ZTFileHandle file(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0);
        uint8_t b[2] = {0, 0};
        if (file.Read(b, 2) != 2) return false;
        return (b[0] == 'I' && b[1] == 'I') || (b[0] == 'M' && b[1] == 'M');
    } catch (const ZTFileException&) {
        return false;
    }
}

// The file is closed again before returning, so no handle is held between reading the header and
// reading the pixels. Read opens the file anew and repeats the checks.
bool ZTTiff::ReadHeader(ZTImageFileParameter& parameter) {
    if (!m_object) m_object = std::make_unique<ZTTiffObject>();
    ZTTiffObject& t = *m_object;
    if (!t.Open(parameter.GetPath(), false)) return false;
    SLayout l;
    const bool accepted = Accept(t, l);
    const int32_t code = CompressionCode(t.compression);
    // A known compression is reported even when the file is refused for another reason, so the
    // caller can still see it.
    if (auto* p = dynamic_cast<ZTTiffParameter*>(&parameter); p && code >= 0) p->SetCompression(code);
    if (!accepted) {
        t.Close();
        return false;
    }
    parameter.SetWidth(int32_t(t.width));
    parameter.SetHeight(int32_t(t.height));
    // Centimetres are converted; an inch or no unit is taken as it is.
    parameter.SetResolution(t.resolutionUnit == RESUNIT_CENTIMETER ? t.xResolution * 2.54 : t.xResolution);
    parameter.SetBytesPerChannel(t.bits == 16 ? 2 : 1);
    parameter.SetOneBit(t.bits == 1);
    parameter.SetChannelOrder(l.order);
    t.Close();
    return true;
}

bool ZTTiff::Read(ZTImageFileParameter& parameter) {
    ZTVOffscreen* image = parameter.GetImage();
    if (!image) return false;
    if (!m_object) m_object = std::make_unique<ZTTiffObject>();
    ZTTiffObject& t = *m_object;
    if (!t.Open(parameter.GetPath(), false)) return false;
    // The strip loop has several ways out and may meet an exception; the guard closes the file on
    // each of them.
    struct SCloser {
        ZTTiffObject& t;
        ~SCloser() { t.Close(); }
    } closer{t};
    SLayout l;
    if (!Accept(t, l)) return false;
    ZTString profile;
    if (t.ExtractProfile(profile)) parameter.SetProfilePath(profile);
    const int32_t unit = t.bits == 16 ? 2 : 1;
    // The image was laid out before this open, so it is compared with the file as it is now. The
    // mask 0x70 drops the low bits of the order: 33 counts as the same kind as 32, and 17 as the
    // same as 16.
    if (image->GetWidth() != int32_t(t.width) || image->GetHeight() != int32_t(t.height) ||
        image->GetChannelDepth() != unit || (image->GetChannelOrder() & 0x70) != (l.order == 64 ? 0x40 : l.order == 32 ? 0x20 : 0x10))
        return false;
    TIFF* tif = t.Handle();
    const uint64_t rowBytes = uint64_t(TIFFScanlineSize64(tif));
    const uint64_t stripBytes = uint64_t(TIFFStripSize64(tif));
    // The strip is as tall as the rows it holds: its pixels lie within the image's.
    if (rowBytes == 0 || stripBytes == 0 || stripBytes < rowBytes || stripBytes / rowBytes > l.rowsPerStrip ||
        stripBytes > uint64_t(INT64_MAX / 2))
        return false;
    // The size comes from the file's tags, so a failed allocation is reported as a
    // ZTAllocException that carries the byte count.
    std::unique_ptr<uint8_t[]> strip(new (std::nothrow) uint8_t[size_t(stripBytes)]);
    if (!strip) throw ZTAllocException(400, "", 0, "", int64_t(stripBytes));

    ZTVOffscreenAccessor accessor(image);
    if (!accessor.LockAll(1)) return false;
    const int32_t height = int32_t(t.height);
    // The planes must be read in rising order, because storing the alpha plane may divide colours
    // that the earlier planes have put into the image.
    for (int32_t plane = 0; plane < l.planes; ++plane) {
        int32_t nextStep = 256;
        for (uint32_t s = 0; s < l.stripsPerPlane; ++s) {
            const int32_t top = int32_t(s * l.rowsPerStrip);
            const int32_t rows = std::min<int32_t>(int32_t(l.rowsPerStrip), height - top);
            // libtiff numbers the strips of separate planes plane by plane: with 3 strips a plane,
            // strip 2 of plane 1 is number 5.
            const tmsize_t got =
                TIFFReadEncodedStrip(tif, uint32_t(plane) * l.stripsPerPlane + s, strip.get(), tmsize_t(stripBytes));
            if (got < 0) return false;
            // A short strip gives the whole rows it holds.
            const auto complete = int32_t(std::min<uint64_t>(uint64_t(rows), uint64_t(got) / rowBytes));
            const int32_t p = t.planar == PLANARCONFIG_SEPARATE ? plane : -1;
            if (unit == 1)
                StoreStripRows<uint8_t>(accessor, t, l, p, top, complete, strip.get(), size_t(rowBytes));
            else
                StoreStripRows<uint16_t>(accessor, t, l, p, top, complete, strip.get(), size_t(rowBytes));
            // Takes one step for each 256 rows done and one for the remainder, counted anew in
            // each plane. With 600 rows in strips of 100, the first step comes after row 300 and
            // two more after row 600, where nextStep passes 512 and 768 and stops at 1024. A
            // cancelled read returns true and keeps what is stored so far.
            for (; nextStep <= top + rows || (top + rows == height && nextStep < height + 256); nextStep += 256)
                if (!parameter.StepProgress()) return true;
        }
    }
    return true;
}

// The tags are chosen before the file is opened, because opening empties the target and sends them
// at once. An exception from any step ends as false, after the guard has closed the file.
bool ZTTiff::Write(ZTImageFileParameter& parameter) {
    try {
        if (!m_object) m_object = std::make_unique<ZTTiffObject>();
        ZTTiffObject& t = *m_object;
        struct SCloser {
            ZTTiffObject& t;
            ~SCloser() { t.Close(); }
        } closer{t};
        ZTVOffscreen* source = parameter.GetImage();
        if (!source) return false;
        const int32_t width = source->GetWidth(), height = source->GetHeight();
        const int32_t unit = source->GetChannelDepth();
        if (width <= 0 || height <= 0 || (unit != 1 && unit != 2)) return false;
        const int32_t order = parameter.GetChannelOrder();
        // LZW is used when the parameter is not a ZTTiffParameter, and also below for a code
        // outside the table.
        int32_t code = 1;
        if (const auto* p = dynamic_cast<const ZTTiffParameter*>(&parameter)) code = p->GetCompression();
        t.width = uint32_t(width);
        t.height = uint32_t(height);
        t.xResolution = t.yResolution = float(parameter.GetResolution());
        t.bits = uint16_t(unit * 8);
        t.compression = code >= 0 && code <= 5 ? kCompressionTags[code] : COMPRESSION_LZW;
        t.planar = PLANARCONFIG_CONTIG;
        // Strips here are 1 or 256 rows high. Both divide the band of 256 rows, so a strip ends
        // wherever a band ends and the running strip number matches the rows; another height must
        // keep to this.
        t.rowsPerStrip = 1;
        std::shared_ptr<ZTVOffscreen> indexImage;
        SPalette palette;
        if (order & 0x10) {
            t.samples = 1;
            t.photometric = PHOTOMETRIC_MINISBLACK;
            if (parameter.IsOneBit()) {
                t.bits = 1;
                t.rowsPerStrip = 256;
            }
        } else if (order & 0x40) {
            t.samples = 4;
            t.photometric = PHOTOMETRIC_SEPARATED;
        } else if (parameter.GetIndexedColor() && (indexImage = QuantizeToPalette(*source, palette))) {
            t.samples = 1;
            t.photometric = PHOTOMETRIC_PALETTE;
        } else {
            // Also an indexed request for an image that is not 8-bit RGB with alpha: a palette file would
            // have no colour map.
            t.samples = 3;
            t.photometric = PHOTOMETRIC_RGB;
        }
        // libtiff's JPEG compression takes strips of whole 8-row blocks.
        if (t.compression == COMPRESSION_JPEG) t.rowsPerStrip = 256;
        // The kind of image the chosen tags need. An index image counts as gray, having one sample
        // a pixel.
        const int32_t kind = t.photometric == PHOTOMETRIC_MINISBLACK || t.photometric == PHOTOMETRIC_PALETTE ? 0x10
                             : t.photometric == PHOTOMETRIC_SEPARATED                                     ? 0x40
                                                                                                          : 0x20;
        ZTVOffscreen* image = indexImage ? indexImage.get() : source;
        // Tested before Open, so a mismatch leaves an existing file untouched.
        if ((image->GetChannelOrder() & 0x70) != kind || (t.bits == 1 && unit != 1)) return false;
        if (!t.Open(parameter.GetPath(), true)) return false;
        ZTString profile;
        if (parameter.GetProfilePath(profile)) t.EmbedProfile(profile);
        if (indexImage && !t.SetColorMap(palette)) return false;

        const int32_t components = t.samples;
        // unitRow is a row in the band, with one or two bytes a sample; fileRow is the row handed
        // to libtiff. They differ for 1-bit files: 10 pixels take 10 bytes in the band and (10 +
        // 7) / 8 = 2 in the file.
        const size_t unitRow = size_t(width) * size_t(components) * size_t(unit);
        const size_t fileRow = t.bits == 1 ? size_t((width + 7) / 8) : unitRow;
        const int32_t bandRows = std::min(height, 256);
        std::vector<uint8_t> band(unitRow * size_t(bandRows));
        std::vector<uint8_t> packed(t.bits == 1 ? fileRow * size_t(bandRows) : 0);
        ZTVOffscreenAccessor accessor(image);
        if (!accessor.LockAll(0)) return false;
        TIFF* tif = t.Handle();
        uint32_t strip = 0;
        for (int32_t top = 0; top < height; top += 256) {
            const int32_t n = std::min(256, height - top);
            ForEachRowSegment(accessor, width, top, n, [&](const SRowSegment& s) {
                uint8_t* out = band.data() + size_t(s.row) * unitRow + size_t(s.x) * size_t(components * unit);
                if (unit == 1) {
                    if (components == 4)
                        SegmentInk<uint8_t>(out, s, false);
                    else
                        SegmentOnWhite<uint8_t>(out, s, components);
                } else {
                    auto* o = reinterpret_cast<uint16_t*>(out);
                    if (components == 4)
                        SegmentInk<uint16_t>(o, s, false);
                    else
                        SegmentOnWhite<uint16_t>(o, s, components);
                }
            });
            const uint8_t* rows = band.data();
            if (t.bits == 1) {
                for (int32_t r = 0; r < n; ++r)
                    PackBits(packed.data() + size_t(r) * fileRow, band.data() + size_t(r) * unitRow, width);
                rows = packed.data();
            }
            for (int32_t r = 0; r < n; r += int32_t(t.rowsPerStrip)) {
                // A strip of 256 rows shrinks to what is left, such as 88 rows in the last band of
                // a 600-row image.
                const int32_t count = std::min<int32_t>(int32_t(t.rowsPerStrip), n - r);
                if (TIFFWriteEncodedStrip(tif, strip++, const_cast<uint8_t*>(rows) + size_t(r) * fileRow,
                                          tmsize_t(size_t(count) * fileRow)) < 0)
                    return false;
            }
            // A cut file is not a success: the caller would commit it over its target.
            if (!parameter.StepProgress()) return false;
        }
        accessor.Unlock();
        // TIFFClose returns no result, so pending data is flushed first, where a failure can still
        // be reported.
        const bool flushed = TIFFFlush(tif) != 0;
        t.Close();
        return flushed;
    } catch (...) {
        return false;
    }
}

// ---- Indexed colour ----

namespace {

// Level index of a red or green value (8 levels) or of a blue one (4 levels).
inline int32_t LevelIndex(int32_t v, int32_t levels) {
    // The borders lie halfway between the evenly spread values of LevelValue. With 8 levels the
    // first ones are 18, 54, 91 and 127, so 100 gets index 3; with 4 levels they are 42, 127 and
    // 212.
    const int32_t d = levels == 8 ? 14 : 6;
    for (int32_t k = 0; k < levels - 1; ++k)
        if (v < (255 + 510 * k) / d) return k;
    return levels - 1;
}

inline int32_t LevelValue(int32_t k, int32_t levels) {
    // Gives 0, 36, 72, 109, 145, 182, 218 and 255 for 8 levels, and 0, 85, 170 and 255 for 4. The
    // last level is set apart so that full intensity is exact.
    const int32_t d = levels == 8 ? 14 : 6;
    return k == levels - 1 ? 255 : k * 510 / d;
}

} // namespace

// Maps the image to a fixed palette of 8 reds, 8 greens and 4 blues with Floyd-Steinberg error
// diffusion, and returns the indexes as the gray channel of a new image. An image that is not
// 8-bit RGB with alpha gives null before the palette is touched, and Write then falls back to RGB.
std::shared_ptr<ZTVOffscreen> QuantizeToPalette(const ZTVOffscreen& source, SPalette& palette) {
    if (source.GetChannelOrder() != 33 || source.GetChannelDepth() != 1) return nullptr;
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t g = 0; g < 8; ++g)
            for (int32_t b = 0; b < 4; ++b) {
                // 8 * 8 * 4 fills 256 entries exactly. Entry 255, (7 * 8 + 7) * 4 + 3, is pure
                // white.
                const size_t i = size_t((r * 8 + g) * 4 + b);
                palette.red[i] = uint8_t(LevelValue(r, 8));
                palette.green[i] = uint8_t(LevelValue(g, 8));
                palette.blue[i] = uint8_t(LevelValue(b, 4));
            }
    const int32_t width = source.GetWidth(), height = source.GetHeight();
    auto indexImage = ZTVOffscreen::Create();
    indexImage->InitKind(width, height, 1, 17);
    ZTVOffscreenAccessor in(const_cast<ZTVOffscreen*>(&source)), out(indexImage.get());
    if (!in.LockAll(0) || !out.LockAll(1)) return nullptr;

    // Two rows of stored colours (red, green, blue) with the error diffused into them, and which pixels
    // have data.
    const size_t w = size_t(width);
    std::vector<int32_t> cur(w * 3), next(w * 3);
    std::vector<uint8_t> alphaCur(w), alphaNext(w), hasCur(w), hasNext(w);
    // Loading overwrites the colours of a row, so a row must be loaded before errors are added to
    // it. Pixels without data are marked in the has list and keep old values, which the steps
    // below skip.
    auto load = [&](int32_t y, std::vector<int32_t>& colour, std::vector<uint8_t>& alpha, std::vector<uint8_t>& has) {
        ForEachRowSegment(in, width, y, 1, [&](const SRowSegment& s) {
            const uint8_t* a = s.alpha;
            const uint8_t* c = s.colour;
            for (int32_t i = 0; i < s.count; ++i) {
                const size_t x = size_t(s.x + i);
                has[x] = a && c;
                if (!has[x]) continue;
                alpha[x] = a[size_t(i) * size_t(s.alphaStep)];
                const uint8_t* p = c + size_t(i) * size_t(s.colourStep);
                colour[3 * x] = p[2];
                colour[3 * x + 1] = p[1];
                colour[3 * x + 2] = p[0];
            }
        });
    };
    auto add = [](int32_t& v, int32_t e) { v = std::clamp(v + e, 0, 255); };
    if (height > 0) load(0, cur, alphaCur, hasCur);
    std::vector<uint8_t> indexRow(w);
    for (int32_t y = 0; y < height; ++y) {
        const bool last = y + 1 == height;
        // Loaded before the current row is worked through, as the errors of the current row are
        // added to it.
        if (!last) load(y + 1, next, alphaNext, hasNext);
        for (size_t x = 0; x < w; ++x) {
            if (!hasCur[x]) continue;
            int32_t k[3];
            for (int32_t ch = 0; ch < 3; ++ch) {
                const int32_t levels = ch == 2 ? 4 : 8;
                int32_t v = cur[3 * x + size_t(ch)];
                const int32_t a = alphaCur[x];
                // Blends the colour over white by its alpha, as the palette has no transparency:
                // 100 at alpha 128 becomes 50 + 255 - 128 = 177.
                if (a < 255) v = v * a / 255 + 255 - a;
                k[ch] = LevelIndex(v, levels);
                // The error goes to neighbours not yet handled: 7/16 to the right, and 3/16, 5/16
                // and 1/16 to the row below. Division truncates towards zero: 100 is stored as
                // 109, the error is -9, and the shares are -3, -1, -2 and 0. The share of a
                // neighbour without data or outside the image is dropped.
                const int32_t e = v - LevelValue(k[ch], levels);
                if (x + 1 < w && hasCur[x + 1]) add(cur[3 * (x + 1) + size_t(ch)], e * 7 / 16);
                if (!last) {
                    if (x > 0 && hasNext[x - 1]) add(next[3 * (x - 1) + size_t(ch)], e * 3 / 16);
                    if (hasNext[x]) add(next[3 * x + size_t(ch)], e * 5 / 16);
                    if (x + 1 < w && hasNext[x + 1]) add(next[3 * (x + 1) + size_t(ch)], e * 1 / 16);
                }
            }
            // Must follow the order in which the palette was filled: levels 3, 2 and 1 give (3 * 8
            // + 2) * 4 + 1 = 105.
            indexRow[x] = uint8_t((k[0] * 8 + k[1]) * 4 + k[2]);
        }
        ForEachRowSegment(out, width, y, 1, [&](const SRowSegment& s) {
            if (!s.alpha) return;
            for (int32_t i = 0; i < s.count; ++i) {
                const size_t x = size_t(s.x + i);
                if (!hasCur[x]) continue;
                s.colour[size_t(i) * size_t(s.colourStep)] = indexRow[x];
                // Full, because the source's alpha has already gone into the colour.
                s.alpha[size_t(i) * size_t(s.alphaStep)] = 255;
            }
        });
        // The row below, with this row's errors in it, becomes the current one. The old buffers
        // are filled again by the load at the top of the loop.
        std::swap(cur, next);
        std::swap(alphaCur, alphaNext);
        std::swap(hasCur, hasNext);
    }
    out.Unlock();
    // Blocks absent in the source stay absent: the writer gives them the white entry.
    for (int32_t i = 0; i < source.GetBlockCount(); ++i)
        if (!source.IsBlockAllocated(i)) indexImage->DiscardBlock(i);
    return indexImage;
}

} // namespace Zantor
