/*
 * Reads and writes Targa images in bands of up to 256 rows, the height in which the image's row
 * segments are visited. Reading parses the header, skips what lies before the pixels, fills a band
 * buffer in the orientation the file states and then stores the band into the image. Writing goes
 * the other way: it gathers a band from the image, has EncodeRows pack it and ends the file with a
 * footer. Both take one progress step a band.
 */
#include "framework/graphics/ZTTarga.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/graphics/ZTImageFileRows.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

struct STargaHeader {
    uint8_t idLength = 0;
    uint8_t colorMapType = 0;
    uint8_t imageType = 0;
    uint16_t colorMapLength = 0;
    uint8_t colorMapEntryBits = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t depth = 0;
    uint8_t descriptor = 0;
};

// false for a depth or image type this reader does not take.
bool ReadTargaHeader(ZTImportStream& stream, STargaHeader& h) {
    // The low byte of each 16-bit value comes first: bytes 44 and 1 give 44 + 256 = 300. Bytes 3,
    // 4 and 8 to 11 are not used.
    uint8_t b[18];
    stream.ReadBytes(b, 18);
    h.idLength = b[0];
    h.colorMapType = b[1];
    h.imageType = b[2];
    h.colorMapLength = uint16_t(b[5] | b[6] << 8);
    h.colorMapEntryBits = b[7];
    h.width = uint16_t(b[12] | b[13] << 8);
    h.height = uint16_t(b[14] | b[15] << 8);
    h.depth = b[16];
    h.descriptor = b[17];
    if (h.depth != 8 && h.depth != 24 && h.depth != 32) return false;
    // Types 2 and 10 are true colour, 3 and 11 gray; 10 and 11 are the run-length forms.
    if (h.imageType != 2 && h.imageType != 3 && h.imageType != 10 && h.imageType != 11) return false;
    return IsImageSizeAllowed(h.width, h.height);
}

int32_t OrderOfDepth(int32_t depth) { return depth == 8 ? 16 : depth == 24 ? 32 : 33; }

// Run-length data row by row in stored order; a packet that reaches past a row's end goes on in the next.
class SRunLengthRows {
public:
    SRunLengthRows(ZTImportStream& stream, int32_t pixelBytes) : m_stream(stream), m_pixelBytes(pixelBytes) {}

    // The packet state lives in the object, so the rows must be asked for in stored order without
    // gaps. If 3 pixels of a packet are left at the end of a row, the next call places them before
    // it reads a new packet byte.
    void Row(uint8_t* row, int32_t width) {
        const size_t pb = size_t(m_pixelBytes);
        for (int32_t i = 0; i < width;) {
            if (m_left == 0) {
                const uint8_t h = m_stream.ReadUInt8();
                m_repeat = h >= 128;
                // The low seven bits hold the count less one: 0x83 repeats one value for 4 pixels,
                // and 0x03 is followed by 4 raw pixels.
                m_left = (h & 0x7F) + 1;
                if (m_repeat) m_stream.ReadBytes(m_value, m_pixelBytes);
            }
            const int32_t n = std::min(m_left, width - i);
            uint8_t* p = row + size_t(i) * pb;
            if (!m_repeat)
                m_stream.ReadBytes(p, n * m_pixelBytes);
            else if (pb == 1)
                std::memset(p, m_value[0], size_t(n));
            else
                for (int32_t k = 0; k < n; ++k, p += pb) std::memcpy(p, m_value, pb);
            i += n;
            m_left -= n;
        }
    }

private:
    ZTImportStream& m_stream;
    int32_t m_pixelBytes;
    int32_t m_left = 0;  // pixels of the current packet still to place
    bool m_repeat = false;
    uint8_t m_value[4] = {};
};

// Swaps whole pixels from both ends inwards; the bytes inside a pixel keep their order and an odd
// middle pixel stays in place.
void ReverseRow(uint8_t* row, int32_t width, int32_t pixelBytes) {
    for (int32_t a = 0, b = width - 1; a < b; ++a, --b)
        for (int32_t k = 0; k < pixelBytes; ++k) std::swap(row[a * pixelBytes + k], row[b * pixelBytes + k]);
}

} // namespace

ZTImageFileParameter* ZTTarga::CreateParameter() const { return new ZTImageFileParameter(false); }

int32_t ZTTarga::ProgressSteps(const ZTImageFileParameter* parameter) const {
    return parameter ? BandCount(parameter->GetHeight()) : 0;
}

bool ZTTarga::ReadHeader(ZTImageFileParameter& parameter) {
    const std::unique_ptr<ZTImportStream> stream = OpenBoundedImport(parameter);
    if (!stream) return false;
    stream->Seek(parameter.GetStartPosition());
    STargaHeader h;
    if (!ReadTargaHeader(*stream, h)) return false;
    parameter.SetWidth(h.width);
    parameter.SetHeight(h.height);
    parameter.SetBytesPerChannel(1);
    parameter.SetOneBit(false);
    parameter.SetChannelOrder(OrderOfDepth(h.depth));
    return true;
}

bool ZTTarga::Read(ZTImageFileParameter& parameter) {
    const std::unique_ptr<ZTImportStream> stream = OpenBoundedImport(parameter);
    ZTVOffscreen* image = parameter.GetImage();
    if (!stream || !image) return false;
    stream->Seek(parameter.GetStartPosition());
    STargaHeader h;
    if (!ReadTargaHeader(*stream, h)) return false;
    const int32_t width = h.width, height = h.height;
    // The file may have changed since its header was read: the image must be laid out as this one asks.
    if (image->GetWidth() != width || image->GetHeight() != height || image->GetChannelDepth() != 1 ||
        (image->GetChannelOrder() & 0x70) != (OrderOfDepth(h.depth) & 0x70))
        return false;
    // Without bit 5 the first stored row is the bottom one, and bit 4 means that the pixels of a
    // row run from right to left.
    const bool rightToLeft = (h.descriptor & 0x10) != 0;
    const bool topDown = (h.descriptor & 0x20) != 0;
    // The ID field, then a colour map, which a true-colour or gray file may carry but does not use.
    int64_t skip = h.idLength;
    // Map entries take whole bytes, so 15 bits count as 2 and a map of 256 such entries is 512
    // bytes long.
    if (h.colorMapType == 1) skip += int64_t(h.colorMapLength) * ((h.colorMapEntryBits + 7) / 8);
    stream->Seek(stream->GetPosition() + skip);
    const bool runLength = h.imageType >= 9;
    const int32_t pixelBytes = h.depth / 8;
    const int64_t rowBytes = int64_t(width) * pixelBytes;
    const int32_t bandRows = std::min(height, 256);
    auto band = std::make_unique_for_overwrite<uint8_t[]>(size_t(rowBytes * bandRows));

    // One decoder serves the whole image, because a packet may run on from one band into the next.
    SRunLengthRows packets(*stream, pixelBytes);

    ZTVOffscreenAccessor accessor(image);
    if (!accessor.LockAll(1)) return false;
    const int32_t bands = BandCount(height);
    for (int32_t b = 0; b < bands; ++b) {
        // Bottom-up files fill the lowest band first. At 300 rows that band starts at row 256 and
        // has 44 rows, and the first stored row goes to band row 43, which is image row 299.
        const int32_t top = topDown ? b * 256 : (bands - 1 - b) * 256;
        const int32_t n = std::min(256, height - top);
        for (int32_t r = 0; r < n; ++r) {
            uint8_t* row = band.get() + size_t(topDown ? r : n - 1 - r) * size_t(rowBytes);
            if (runLength)
                packets.Row(row, width);
            else
                stream->ReadBytes(row, int32_t(rowBytes));
            if (rightToLeft) ReverseRow(row, width, pixelBytes);
        }
        ForEachRowSegment(accessor, width, top, n, [&](const SRowSegment& s) {
            if (!s.alpha) return;
            const uint8_t* p = band.get() + size_t(s.row) * size_t(rowBytes) + size_t(s.x) * size_t(pixelBytes);
            if (pixelBytes == 1)
                StoreGray(s, p);
            else
                StoreColour(s, p, pixelBytes);
        });
        // A cancelled read keeps the bands stored so far and still returns true.
        if (!parameter.StepProgress()) break;
    }
    accessor.Unlock();
    return true;
}

// Here c counts the repeats of prev beyond its first pixel and r the raw pixels before prev, and
// at most one of them is above zero. Both start anew in each row, so no packet crosses a row end.
// The width must be at least 1. A row A A A B C becomes 130 A, then 1 B C: a run of 3 and 2 raw
// pixels.
void ZTTarga::EncodeRows(std::vector<uint8_t>& out, const uint8_t* buffer, int32_t width, int32_t rows,
                         int32_t pixelBytes) {
    const size_t pb = size_t(pixelBytes);
    auto writeRun = [&](const uint8_t* value, int32_t c) {
        out.push_back(uint8_t(128 + c));
        out.insert(out.end(), value, value + pb);
    };
    auto writeRaw = [&](const uint8_t* first, int32_t r) {
        out.push_back(uint8_t(r - 1));
        out.insert(out.end(), first, first + pb * size_t(r));
    };
    for (int32_t row = rows - 1; row >= 0; --row) {
        const uint8_t* px = buffer + size_t(row) * size_t(width) * pb;
        // The raw list is always the pixels just before prev, so it is a span of the row.
        const uint8_t* prev = px;
        const uint8_t* rawStart = px;
        int32_t r = 0, c = 0;
        for (int32_t x = 1; x < width; ++x) {
            const uint8_t* cur = px + size_t(x) * pb;
            if (std::memcmp(cur, prev, pb) != 0) {
                if (c > 0) {
                    writeRun(prev, c);
                    c = 0;
                } else {
                    if (r == 0) rawStart = prev;
                    if (++r == 128) {
                        writeRaw(rawStart, 128);
                        r = 0;
                    }
                }
            } else {
                // prev is the first pixel of the new run, so the raw pixels before it are written
                // without it.
                if (r > 0) {
                    writeRaw(rawStart, r);
                    r = 0;
                }
                if (c < 127) {
                    ++c;
                } else {
                    // A packet holds at most 128 pixels, here prev and its 127 repeats. The
                    // current pixel then starts afresh as one not yet written.
                    writeRun(prev, 127);
                    c = 0;
                }
            }
            prev = cur;
        }
        // The last pixel is still pending at the end of a row. It closes a run or joins the raw
        // pixels; r is at most 127 there, so that packet also stays within 128.
        if (c > 0) {
            writeRun(prev, c);
        } else {
            if (r == 0) rawStart = prev;
            writeRaw(rawStart, r + 1);
        }
    }
}

bool ZTTarga::Write(ZTImageFileParameter& parameter) {
    try {
        ZTExportStream* stream = parameter.GetExportStream();
        ZTVOffscreen* image = parameter.GetImage();
        if (!stream || !image) return false;
        const int32_t width = image->GetWidth(), height = image->GetHeight();
        // The header holds sides in 16 bits.
        if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return false;
        if (image->GetChannelDepth() != 1) return false;
        const int32_t order = parameter.GetChannelOrder();
        // An order other than gray or plain RGB is written with 32 bits.
        const int32_t depth = order == 16 ? 8 : order == 32 ? 24 : 32;
        const int32_t imageKind = image->GetChannelOrder() & 0x70;
        // Nothing is converted between gray and colour, so the image must already be of the kind
        // the depth needs.
        if (imageKind != (depth == 8 ? 0x10 : 0x20)) return false;
        const int32_t pixelBytes = depth / 8;

        const int64_t start = parameter.GetStartPosition();
        stream->Seek(start);
        // The bytes left at zero mean no ID field, no colour map and, in the descriptor, rows
        // stored from the bottom up, as the loop below writes them.
        uint8_t header[18] = {};
        header[2] = depth == 8 ? 11 : 10;
        header[12] = uint8_t(width);
        header[13] = uint8_t(width >> 8);
        header[14] = uint8_t(height);
        header[15] = uint8_t(height >> 8);
        header[16] = uint8_t(depth);
        stream->WriteBytes(header, 18);

        ZTVOffscreenAccessor accessor(image);
        if (!accessor.LockAll(0)) return false;
        const size_t rowBytes = size_t(width) * size_t(pixelBytes);
        std::vector<uint8_t> band(rowBytes * size_t(std::min(height, 256)));
        std::vector<uint8_t> packets;
        const int32_t bands = BandCount(height);
        bool cancelled = false;
        // EncodeRows starts with the last row of a band, so going through the bands from the
        // lowest up gives one unbroken sequence of rows.
        for (int32_t b = bands - 1; b >= 0; --b) {
            const int32_t top = b * 256;
            const int32_t n = std::min(256, height - top);
            ForEachRowSegment(accessor, width, top, n, [&](const SRowSegment& s) {
                uint8_t* out = band.data() + size_t(s.row) * rowBytes + size_t(s.x) * size_t(pixelBytes);
                if (depth == 8)
                    SegmentGrayOnWhite(out, s);
                else if (depth == 24)
                    SegmentColour(out, s, false);
                else
                    SegmentColourAlpha(out, s);
            });
            packets.clear();
            EncodeRows(packets, band.data(), width, n, pixelBytes);
            for (size_t at = 0; at < packets.size();) {
                const auto chunk = int32_t(std::min<size_t>(packets.size() - at, size_t(1) << 30));
                stream->WriteBytes(packets.data() + at, chunk);
                at += size_t(chunk);
            }
            if (!parameter.StepProgress()) {
                cancelled = true;
                break;
            }
        }
        accessor.Unlock();
        // Written after a cancelled loop too; the flag passed to FinishImageWrite tells the two
        // cases apart. The first 8 bytes are the offsets of two optional areas and stay zero
        // because the file has neither.
        uint8_t footer[26] = {};
        std::memcpy(footer + 8, "TRUEVISION-XFILE", 16);
        footer[24] = 0x2E;
        stream->WriteBytes(footer, 26);
        return FinishImageWrite(parameter, *stream, start, cancelled);
    } catch (...) {
        return false;
    }
}

} // namespace Zantor
