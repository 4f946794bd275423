/*
 * Reads and writes BMP pictures, moving pixels between the file and a block-based image in bands
 * of up to 256 rows. ReadHeader and Read share ReadHeaders, which checks the sizes and loads masks
 * and palette; the first fills in the parameter, and the second parses again and decodes into an
 * image that must already have the matching layout. Run-length data is unpacked whole before the
 * bands are copied, other data is read band by band. Write goes the other way, from the bottom
 * band up, because the rows it stores run from bottom to top. Both report progress after each band
 * and stop there when cancelled.
 */
#include "framework/graphics/ZTBmp.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/graphics/ZTImageFileRows.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

// The letters B and M as Le16 reads them: 0x42 comes first in the file and lands in the low byte.
constexpr uint16_t kBitmapType = 0x4D42;

// Each byte is widened to unsigned before shifting, so a high top byte does not shift into a sign
// bit. The result is signed because heights can be negative; callers cast sizes and masks back to
// unsigned.
int32_t Le32(const uint8_t* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Rows are padded to a multiple of four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
// words, so 12 bytes. The 64-bit arithmetic keeps wide rows from overflowing before the caller has
// checked the result.
int64_t RowBytes(int64_t width, int32_t bits) { return (width * bits + 31) / 32 * 4; }

// Pixels packed under colour masks, each channel widened to 8 bits by repeating its top bits.
class SMaskChannels {
public:
    // The masks come in the order red, green, blue, alpha. For 0x7C00 there are 10 zero bits below
    // and 17 above, which gives a shift of 10 and 32 - 17 - 10 = 5 bits.
    explicit SMaskChannels(const std::array<uint32_t, 4>& masks) {
        for (size_t k = 0; k < 4; ++k) {
            m_mask[k] = masks[k];
            if (!masks[k]) continue;
            m_shift[k] = std::countr_zero(masks[k]);
            m_bits[k] = 32 - std::countl_zero(masks[k]) - m_shift[k];
        }
    }
    // Blue, green, red, alpha (0 without an alpha mask).
    void ToBGRA(uint32_t v, uint8_t* out) const {
        out[0] = Channel(v, 2);
        out[1] = Channel(v, 1);
        out[2] = Channel(v, 0);
        out[3] = Channel(v, 3);
    }

private:
    uint8_t Channel(uint32_t v, size_t k) const {
        // This return also protects the loop below: an absent channel has 0 bits, and a step of 0
        // would never end it.
        if (!m_mask[k]) return 0;
        const uint32_t value = (v & m_mask[k]) >> m_shift[k];
        const int bits = m_bits[k];
        if (bits >= 8) return uint8_t(value >> (bits - 8));
        uint32_t wide = 0;
        // A 5-bit value is placed at shifts 3 and -2: 31 gives 248 | 7 = 255 and 16 gives 128 | 4
        // = 132. Full intensity thus reaches 255, which a plain shift would miss.
        for (int s = 8 - bits; s > -bits; s -= bits) wide |= s >= 0 ? value << s : value >> -s;
        return uint8_t(wide);
    }

    uint32_t m_mask[4] = {};
    int m_shift[4] = {};
    int m_bits[4] = {};
};

void PutLe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

} // namespace

ZTImageFileParameter* ZTBmp::CreateParameter() const { return new ZTImageFileParameter(false); }

// One step per band of rows, matching the single StepProgress call that Read and Write make for
// each band.
int32_t ZTBmp::ProgressSteps(const ZTImageFileParameter* parameter) const {
    return parameter ? BandCount(parameter->GetHeight()) : 0;
}

// Parses from the stream's current position and leaves it behind the header or palette, not at the
// pixels; Read seeks there itself. A false result means that the data is no bitmap or that its
// sizes, depth or compression are refused, and h may then be partly filled.
bool ZTBmp::ReadHeaders(ZTImportStream& stream, SHeaders& h) {
    h = SHeaders();
    const int64_t fileStart = stream.GetPosition();
    uint8_t file[14];
    stream.ReadBytes(file, 14);
    if (Le16(file) != kBitmapType) return false;
    h.pixelOffset = uint32_t(Le32(file + 10));
    const int64_t infoStart = stream.GetPosition();
    h.infoSize = stream.ReadUInt32LE();
    // The size field is part of the header, so the stream goes back and the offsets below count
    // from the header's start.
    stream.Seek(infoStart);
    // The short header has unsigned 16-bit sizes, so its height cannot be negative and its rows
    // run from bottom to top.
    if (h.infoSize == 12) {
        uint8_t info[12];
        stream.ReadBytes(info, 12);
        h.shortForm = true;
        h.width = Le16(info + 4);
        h.height = Le16(info + 6);
        h.planes = Le16(info + 8);
        h.bits = Le16(info + 10);
    } else {
        // Zeroed first, because a header shorter than 40 bytes fills just its beginning: with 16
        // bytes, compression and colour count stay 0.
        uint8_t info[40] = {};
        const int32_t used = int32_t(std::min<uint32_t>(h.infoSize, 40));
        stream.ReadBytes(info, used);
        h.width = Le32(info + 4);
        h.height = Le32(info + 8);
        h.planes = Le16(info + 12);
        h.bits = Le16(info + 14);
        h.compression = uint32_t(Le32(info + 16));
        h.xPixelsPerMetre = Le32(info + 24);
        h.colorsUsed = uint32_t(Le32(info + 32));
        // Headers of 52 bytes and more hold the colour masks themselves; shorter ones are followed by them.
        if (h.compression == 3 && (h.bits == 16 || h.bits == 32)) {
            uint8_t m[16] = {};
            stream.Seek(infoStart + (h.infoSize >= 52 ? 40 : int64_t(h.infoSize)));
            // The alpha mask is read only from headers of 56 bytes and more; otherwise it stays 0
            // and the channel counts as absent.
            stream.ReadBytes(m, h.infoSize >= 56 ? 16 : 12);
            for (int i = 0; i < 4; ++i) h.masks[size_t(i)] = uint32_t(Le32(m + 4 * i));
        } else if (h.bits == 16) {
            // Without masks in the file, 16-bit pixels hold five bits each of red, green and blue.
            h.masks = {0x7C00, 0x03E0, 0x001F, 0};
        }
        // Returns from wherever the masks were read to the end of the header, where the palette of
        // the low depths begins.
        stream.Seek(infoStart + int64_t(h.infoSize));
    }
    // Sizes decide what is allocated: refused before anything is.
    if (h.width <= 0 || h.height == 0 || h.height == INT_MIN || h.bits == 0 || h.bits > 32) return false;
    // Run-length data of another depth would be decoded as the wrong pixels: refused before any row is laid out.
    if ((h.compression == 1 && h.bits != 8) || (h.compression == 2 && h.bits != 4) ||
        (h.compression == 3 && h.bits != 16 && h.bits != 32))
        return false;
    // The sign of the height tells only the row order, so the limit applies to its magnitude,
    // widened before negating.
    if (!IsImageSizeAllowed(h.width, h.height < 0 ? -int64_t(h.height) : h.height)) return false;
    // Rows are later read with 32-bit byte counts, so a longer one is refused here.
    if (RowBytes(h.width, h.bits) > INT32_MAX) return false;
    if (h.bits <= 8) {
        const uint32_t natural = 1u << h.bits;
        // A colour count of 0 stands for the full palette of the depth, for example 16 entries at
        // 4 bits. The cap that follows bounds the buffer whatever count the file claims; an index
        // of at most 8 bits could not reach further entries anyway.
        uint32_t entries = h.shortForm ? natural : (h.colorsUsed == 0 ? natural : h.colorsUsed);
        if (entries > 256) entries = 256;
        const int32_t entryBytes = h.shortForm ? 3 : 4;
        std::vector<uint8_t> raw(size_t(entries) * size_t(entryBytes));
        stream.ReadBytes(raw.data(), int32_t(raw.size()));
        // The picture counts as gray only if blue, green and red agree in every entry read.
        // Palettes of the short form are taken as colour even when they hold nothing but grays.
        bool gray = !h.shortForm;
        for (uint32_t i = 0; i < entries; ++i) {
            const uint8_t* e = raw.data() + size_t(i) * size_t(entryBytes);
            uint8_t* d = h.palette.data() + 4 * i;
            d[0] = e[0];
            d[1] = e[1];
            d[2] = e[2];
            d[3] = entryBytes == 4 ? e[3] : 0;
            gray = gray && e[0] == e[1] && e[1] == e[2];
        }
        h.gray = gray;
    }
    (void)fileStart;
    return true;
}

// Chooses the image layout for a depth: 16 for one gray channel, 32 for colour, 33 for 32-bit
// pixels, whose alpha is looked at. A 1-bit picture is kept at one bit only with a gray palette;
// with red and blue entries, say, it becomes full colour. ReadHeader and Read both ask here, so
// the layout announced and the layout demanded agree.
int32_t ZTBmp::ChannelOrderOf(const SHeaders& h, bool& oneBit) {
    oneBit = h.bits == 1 && h.gray;
    switch (h.bits) {
    case 1:
    case 4:
    case 8: return h.gray ? 16 : 32;
    case 16:
    case 24: return 32;
    case 32: return 33;
    default: return 0;
    }
}

bool ZTBmp::ReadHeader(ZTImageFileParameter& parameter) {
    const std::unique_ptr<ZTImportStream> stream = OpenBoundedImport(parameter);
    if (!stream) return false;
    stream->Seek(parameter.GetStartPosition());
    SHeaders h;
    if (!ReadHeaders(*stream, h)) return false;
    parameter.SetWidth(h.width);
    parameter.SetHeight(h.height);
    parameter.SetBytesPerChannel(1);
    // Pixels per metre become pixels per inch: 3780 * 25.4 * 0.001 = 96.012.
    parameter.SetResolution(h.xPixelsPerMetre * 25.4 * 0.001);
    bool oneBit = false;
    parameter.SetChannelOrder(ChannelOrderOf(h, oneBit));
    parameter.SetOneBit(oneBit);
    return true;
}

// Unpacks run-length data into plain rows of rowBytes each, in file order, so that Read can treat
// them like uncompressed ones. A 4-bit picture stays packed at two pixels per byte.
void ZTBmp::DecodeRunLength(ZTImportStream& stream, uint8_t* buffer, int64_t rowBytes, int64_t rows, bool fourBit) {
    const int64_t size = rowBytes * rows;
    // Pixels that the data skips, by ending a row early or by moving ahead, are never written and
    // keep index 0.
    std::memset(buffer, 0, size_t(size));
    int64_t x = 0, y = 0;
    // Pixel x of the current row; a 4-bit pixel shares its byte with its neighbour.
    auto put = [&](int64_t pixel, uint8_t v) {
        const int64_t byteInRow = fourBit ? pixel >> 1 : pixel;
        const int64_t at = y * rowBytes + byteInRow;
        // Runs carry their own lengths and can pass the end of the picture; whatever falls behind
        // the buffer is dropped while the stream is still consumed.
        if (pixel < 0 || at >= size) return;
        if (!fourBit)
            buffer[at] = v;
        else if (pixel & 1)
            buffer[at] = uint8_t((buffer[at] & 0xF0) | (v & 0x0F));
        else
            buffer[at] = uint8_t((buffer[at] & 0x0F) | (v << 4));
    };
    // Value i of a run: a byte, or the high then the low half of a 4-bit pair.
    auto valueAt = [&](const uint8_t* bytes, int64_t i) -> uint8_t {
        // From the byte 0x5A, value 0 is 5 and value 1 is 10.
        return fourBit ? uint8_t((i & 1) ? bytes[i >> 1] & 0x0F : bytes[i >> 1] >> 4) : bytes[i];
    };
    // A literal run has at most 255 values, so 256 bytes hold the longest one at either depth.
    uint8_t run[256];
    while (y < rows) {
        const uint8_t n = stream.ReadUInt8();
        if (n != 0) {
            const uint8_t v = stream.ReadUInt8();
            // The 4-bit form alternates the two halves of a single byte: count 5 with 0x5A gives
            // 5, 10, 5, 10, 5.
            for (int64_t i = 0; i < n; ++i) put(x + i, fourBit ? valueAt(&v, i & 1) : v);
            x += n;
            continue;
        }
        // After a zero count the second byte is a command: 0 ends the row, 1 ends the picture, 2
        // moves ahead, and 3 or more announces that many literal values.
        const uint8_t m = stream.ReadUInt8();
        if (m == 0) {
            ++y;
            x = 0;
        } else if (m == 1) {
            break;
        } else if (m == 2) {
            // The horizontal distance is stored before the vertical one, so these two reads must
            // not change places.
            x += stream.ReadUInt8();
            y += stream.ReadUInt8();
        } else {
            const int32_t bytes = fourBit ? (m + 1) / 2 : m;
            stream.ReadBytes(run, bytes);
            for (int64_t i = 0; i < m; ++i) put(x + i, valueAt(run, i));
            // Literal data is padded to an even number of bytes. Five 4-bit values take 3 bytes
            // and one more to skip; leaving it unread would turn all later counts into commands
            // and back.
            if (bytes & 1) stream.ReadUInt8();
            x += m;
        }
    }
}

// Decodes into the image the caller has attached to the parameter. A missing stream, a refused
// header or an image of another layout gives false before any pixel is touched.
bool ZTBmp::Read(ZTImageFileParameter& parameter) {
    const std::unique_ptr<ZTImportStream> stream = OpenBoundedImport(parameter);
    ZTVOffscreen* image = parameter.GetImage();
    if (!stream || !image) return false;
    const int64_t start = parameter.GetStartPosition();
    stream->Seek(start);
    SHeaders h;
    if (!ReadHeaders(*stream, h)) return false;
    const int32_t width = h.width;
    // Negating in 32 bits cannot overflow, since ReadHeaders has refused INT_MIN.
    const int32_t rows = h.height < 0 ? -h.height : h.height;
    const bool bottomUp = h.height > 0;
    // The file may have changed since its header was read: the image must be laid out as this one asks.
    bool oneBit = false;
    const int32_t order = ChannelOrderOf(h, oneBit);
    if (image->GetWidth() != width || image->GetHeight() != rows || image->GetChannelDepth() != 1 ||
        (image->GetChannelOrder() & 0x70) != (order & 0x70) || image->IsOneBitPerChannel() != oneBit)
        return false;
    const int64_t rowBytes = RowBytes(width, h.bits);
    const bool runLength = h.compression == 1 || h.compression == 2;
    // The pixel offset counts from the start of the bitmap, which need not be the start of the
    // stream.
    stream->Seek(start + h.pixelOffset);

    std::unique_ptr<uint8_t[]> decoded;
    std::unique_ptr<uint8_t[]> band;
    // The place of a row in run-length data is known only after decoding everything before it, so
    // the whole picture is unpacked. Otherwise one band of memory is enough.
    if (runLength) {
        decoded = std::make_unique_for_overwrite<uint8_t[]>(size_t(rowBytes * rows));
        DecodeRunLength(*stream, decoded.get(), rowBytes, rows, h.compression == 2);
    } else {
        band = std::make_unique_for_overwrite<uint8_t[]>(size_t(rowBytes * std::min(rows, 256)));
    }

    ZTVOffscreenAccessor accessor(image);
    if (!accessor.LockAll(1)) return false;
    const int32_t blocksAcross = image->GetBlocksAcross();
    std::vector<uint8_t> blockHasAlpha(size_t(image->GetBlockCount()), 0);
    bool anyAlpha = false;
    const uint8_t* palette = h.palette.data();
    const SMaskChannels masks(h.masks);
    const bool maskedWords = h.bits == 32 && h.compression == 3;
    std::vector<uint8_t> words;

    const int32_t bands = BandCount(rows);
    bool cancelled = false;
    for (int32_t b = 0; b < bands; ++b) {
        // Bands go in file order so that the stream is read straight through. With 600 rows stored
        // from the bottom, the tops are 512, 256 and 0, and the short band of 88 rows comes first.
        const int32_t top = bottomUp ? (bands - 1 - b) * 256 : b * 256;
        const int32_t n = std::min(256, rows - top);
        // File row of the band's first image row, and the step between image rows in the file.
        const uint8_t* firstRow;
        int64_t step;
        if (runLength) {
            // The decoded buffer holds the whole picture in file order: with 600 rows stored from
            // the bottom, image row 512 is file row 600 - 512 - 1 = 87, and the next image row
            // lies one row earlier.
            const int64_t fileRow = bottomUp ? int64_t(rows) - top - 1 : top;
            firstRow = decoded.get() + fileRow * rowBytes;
            step = bottomUp ? -rowBytes : rowBytes;
        } else {
            for (int32_t r = 0; r < n; ++r) stream->ReadBytes(band.get() + r * rowBytes, int32_t(rowBytes));
            // A band read from the bottom up has its top image row last in the buffer, so copying
            // starts there and steps backwards.
            firstRow = bottomUp ? band.get() + (n - 1) * rowBytes : band.get();
            step = bottomUp ? -rowBytes : rowBytes;
        }
        const int32_t blockRow = top / 256;
        ForEachRowSegment(accessor, width, top, n, [&](const SRowSegment& s) {
            if (!s.alpha) return;
            const uint8_t* src = firstRow + step * s.row;
            uint8_t* a = s.alpha;
            uint8_t* c = s.colour;
            const int32_t end = s.x + s.count;
            if (h.bits == 32) {
                const uint8_t* p = src + size_t(s.x) * 4;
                if (maskedWords) {
                    // Masked pixels are first rearranged to blue, green, red, alpha, so that the
                    // code below handles them like plain 32-bit ones. The buffer is shared by the
                    // segments to save allocations.
                    words.resize(size_t(s.count) * 4);
                    for (int32_t i = 0; i < s.count; ++i) masks.ToBGRA(uint32_t(Le32(p + 4 * i)), words.data() + 4 * i);
                    p = words.data();
                }
                StoreColour(s, p, 4);
                // Notes per block whether any alpha is set; the first hit settles the segment. The
                // final step after the bands depends on these flags.
                for (int32_t i = 0; i < s.count; ++i)
                    if (p[4 * i + 3] != 0) {
                        blockHasAlpha[size_t(blockRow * blocksAcross + s.x / 256)] = 1;
                        anyAlpha = true;
                        break;
                    }
                return;
            }
            // The lower depths carry no transparency that is kept, so their pixels are made opaque
            // even in a segment without colour storage.
            for (int32_t i = 0; i < s.count; ++i) a[i * s.alphaStep] = 255;
            if (!c) return;
            auto putEntry = [&](uint32_t index) {
                const uint8_t* e = palette + 4 * index;
                if (h.gray) {
                    *c = e[2];
                } else {
                    c[0] = e[0];
                    c[1] = e[1];
                    c[2] = e[2];
                }
                c += s.colourStep;
            };
            switch (h.bits) {
            case 1:
                // The leftmost pixel is the top bit of its byte: x = 10 reads byte 1 shifted by 7
                // - 2 = 5.
                for (int32_t x = s.x; x < end; ++x) putEntry((src[x >> 3] >> (7 - (x & 7))) & 1);
                break;
            case 4:
                // An even x takes the high half of the byte, an odd x the low half.
                for (int32_t x = s.x; x < end; ++x) putEntry((src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15);
                break;
            case 8:
                for (int32_t x = s.x; x < end; ++x) putEntry(src[x]);
                break;
            case 16:
                for (int32_t x = s.x; x < end; ++x, c += s.colourStep) {
                    uint8_t bgra[4];
                    masks.ToBGRA(Le16(src + size_t(x) * 2), bgra);
                    // Three bytes only: an alpha mask in a 16-bit file is ignored, as alpha was
                    // set to 255 above.
                    std::memcpy(c, bgra, 3);
                }
                break;
            case 24: StoreColour(s, src + size_t(s.x) * 3, 3); break;
            default: break;
            }
        });
        if (!parameter.StepProgress()) {
            cancelled = true;
            break;
        }
    }
    if (!cancelled && h.bits == 32 && !parameter.IsCancelled()) {
        // Some alpha was found, so the zeros elsewhere are real transparency, and blocks without a
        // single set value are dropped. If the whole file has zero alpha, the fourth byte is taken
        // as unused; left as it is, the picture would be invisible. A cancelled read skips this,
        // since its flags cover only part of the rows.
        if (anyAlpha) {
            for (int32_t i = 0; i < image->GetBlockCount(); ++i)
                if (!blockHasAlpha[size_t(i)]) accessor.DiscardOnClose(i);
        } else {
            // A 32-bit bitmap without transparency information is opaque.
            ForEachRowSegment(accessor, width, 0, rows, [](const SRowSegment& s) {
                if (!s.alpha) return;
                for (int32_t i = 0; i < s.count; ++i) s.alpha[i * s.alphaStep] = 255;
            });
        }
    }
    accessor.Unlock();
    return true;
}

// Writes the attached image in the layout the parameter asks for: 16 gives gray with 8 bits or 1,
// 32 gives 24 bits, anything else 32 bits. Gray and colour are not converted into each other, so
// an image of the other kind is refused before a byte is written. Exceptions end as false.
bool ZTBmp::Write(ZTImageFileParameter& parameter) {
    try {
        ZTExportStream* stream = parameter.GetExportStream();
        ZTVOffscreen* image = parameter.GetImage();
        if (!stream || !image) return false;
        const int32_t order = parameter.GetChannelOrder();
        const int32_t width = image->GetWidth(), height = image->GetHeight();
        if (width <= 0 || height <= 0 || image->GetChannelDepth() != 1) return false;
        const int32_t imageKind = image->GetChannelOrder() & 0x70;
        int32_t bits, entries;
        if (order == 16) {
            bits = parameter.IsOneBit() ? 1 : 8;
            entries = parameter.IsOneBit() ? 2 : 256;
            if (imageKind != 0x10) return false;
        } else {
            bits = order == 32 ? 24 : 32;
            entries = 0;
            if (imageKind != 0x20) return false;
        }
        const int64_t rowBytes = RowBytes(width, bits);
        const int64_t imageBytes = rowBytes * height;
        // 54 is the 14-byte file header plus the 40-byte info header. A 24-bit picture of 3 x 2
        // takes 54 + 0 + 2 * 12 = 78 bytes.
        const int64_t fileSize = 54 + 4 * int64_t(entries) + imageBytes;
        // The header holds sizes in 32 bits.
        if (fileSize > int64_t(UINT32_MAX) || rowBytes > INT32_MAX) return false;

        const int64_t start = parameter.GetStartPosition();
        stream->Seek(start);
        uint8_t header[54] = {};
        header[0] = 'B';
        header[1] = 'M';
        PutLe32(header + 2, uint32_t(fileSize));
        PutLe32(header + 10, uint32_t(54 + 4 * entries));
        PutLe32(header + 14, 40);
        PutLe32(header + 18, uint32_t(width));
        // The positive height declares rows from bottom to top, which the band loop and its row
        // order below have to match.
        PutLe32(header + 22, uint32_t(height));
        header[26] = 1;
        header[28] = uint8_t(bits);
        // Pixels per inch become pixels per metre, cut to a whole number: 96 gives 3779.
        const auto ppm = int32_t(parameter.GetResolution() * 0.03937007874015748 * 1000);
        PutLe32(header + 38, uint32_t(ppm));
        PutLe32(header + 42, uint32_t(ppm));
        PutLe32(header + 46, uint32_t(entries));
        stream->WriteBytes(header, 54);
        for (int32_t i = 0; i < entries; ++i) {
            // An even ramp from black to white: 0 and 255 with two entries, the index itself with
            // 256. Its equal channels make ReadHeaders recognise the file as gray again.
            const auto g = uint8_t(i * 255 / (entries - 1));
            const uint8_t e[4] = {g, g, g, 0};
            stream->WriteBytes(e, 4);
        }

        ZTVOffscreenAccessor accessor(image);
        if (!accessor.LockAll(0)) return false;
        const int32_t bandRows = std::min(height, 256);
        // Zero once: the bytes past each row's pixels are never written.
        std::vector<uint8_t> band(size_t(rowBytes * bandRows), 0);
        // One byte per pixel, needed only for 1-bit output: a row arrives in segments and is
        // packed into bits once it is complete.
        std::vector<uint8_t> gray(bits == 1 ? size_t(width) * size_t(bandRows) : 0);
        const int32_t bands = BandCount(height);
        bool cancelled = false;
        // The last band is written first, and each band is turned over in memory, so the stream
        // needs no seeking between rows.
        for (int32_t b = bands - 1; b >= 0; --b) {
            const int32_t top = b * 256;
            const int32_t n = std::min(256, height - top);
            ForEachRowSegment(accessor, width, top, n, [&](const SRowSegment& s) {
                // The band holds its bottom row first.
                uint8_t* row = band.data() + size_t(n - 1 - s.row) * size_t(rowBytes);
                switch (bits) {
                case 1: SegmentGrayOnWhite(gray.data() + size_t(s.row) * size_t(width) + s.x, s); break;
                case 8: SegmentGrayOnWhite(row + s.x, s); break;
                case 24: SegmentColour(row + size_t(s.x) * 3, s, true); break;
                default: SegmentColourAlpha(row + size_t(s.x) * 4, s);
                }
            });
            if (bits == 1)
                for (int32_t r = 0; r < n; ++r)
                    PackBits(band.data() + size_t(n - 1 - r) * size_t(rowBytes), gray.data() + size_t(r) * size_t(width),
                             width);
            // Rows go out with their padding, at the full length on which the file size in the
            // header is based.
            for (int32_t r = 0; r < n; ++r) stream->WriteBytes(band.data() + r * rowBytes, int32_t(rowBytes));
            if (!parameter.StepProgress()) {
                cancelled = true;
                break;
            }
        }
        accessor.Unlock();
        // The image is unlocked before the file is finished, and the start position and the
        // cancelled flag go along so that this last step knows where the bitmap began and whether
        // it is complete.
        return FinishImageWrite(parameter, *stream, start, cancelled);
    } catch (...) {
        return false;
    }
}

} // namespace Zantor
