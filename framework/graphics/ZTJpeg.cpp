/*
 * Reads and writes JPEG images through libjpeg, moving pixels between scanlines and the block
 * image in bands of up to 256 rows. ReadHeader and Read each open the stream anew: the first
 * reports size, channels and resolution, the second extracts an ICC profile and fills an image of
 * matching size and kind. libjpeg pulls and pushes bytes through callbacks on the framework's
 * streams, which catch C++ exceptions and raise libjpeg errors instead; those jump back to the
 * guard around the call. Corrupt input makes reading throw, while Write answers false for its
 * failures.
 */
#include "framework/graphics/ZTJpeg.h"

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTMath.h"
#include "framework/graphics/ZTImageFileRows.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

constexpr size_t kBufferBytes = 4096;
// What a reader collects of the APP segments at most; the rest is skipped.
constexpr size_t kProfileBytesLimit = size_t(16) << 20;
// Holds for the Exif and Photoshop bytes separately. Data past it is cut off, unlike a profile,
// which is dropped whole.
constexpr size_t kSegmentBytesLimit = size_t(1) << 20;
// Progressive files with more scans are refused: each scan walks the whole image again.
constexpr int kScanLimit = 500;
// A segment's 16-bit length counts its own two bytes, leaving 65533 for the payload. The 14 bytes
// of name and numbering plus 65518 make 65532, which fits.
constexpr size_t kIccChunk = 65518;
// 255 pieces hold 16707090 bytes, slightly less than the 16777216 that ReadProfileFile accepts, so
// Write has to check the number of pieces itself.
constexpr size_t kMaxIccSegments = 255;

// ---- Errors: libjpeg's failures end in a long jump back to the guard that made the call ----

struct SErrorManager {
    // Must stay the first member: libjpeg knows only this part, and OnErrorExit casts its address
    // back to the whole struct.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// libjpeg expects this handler not to return. The jump buffer is valid only while the Guarded call
// that set it is running, so a libjpeg call that can fail has to be made inside one.
void OnErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<SErrorManager*>(cinfo->err)->jump, 1); }
// Messages are never printed or shown.
void OnOutputMessage(j_common_ptr) {}

// Runs libjpeg calls with the recovery point set; false when libjpeg gave up. f holds no object with a
// destructor across the calls, so that the long jump skips nothing.
template <class F> bool Guarded(SErrorManager& err, F&& f) {
    // setjmp answers 0 when it sets the point and 1 when OnErrorExit jumps back to it, which turns
    // the failure into a plain false.
    if (setjmp(err.jump)) return false;
    f();
    return true;
}

// The standard table comes first and two of its entries are then replaced. This has to run before
// the create call, which already reports its errors through it.
void InitErrors(SErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = &OnErrorExit;
    err.pub.output_message = &OnOutputMessage;
}

// ---- Reading ----

struct SSource {
    // First member for the same reason as in SErrorManager: SourceOf casts the address in
    // cinfo->src back to this struct.
    jpeg_source_mgr pub;
    ZTImportStream* stream;
    // The image's bytes end here, whatever follows in the stream.
    int64_t end;
    // True until the first buffer has been filled; it lets FillInput tell empty input, an error,
    // from input that stops early, a warning.
    bool startOfFile;
    // The three receivers point to vectors of the SReader, or are null when the segment is not
    // wanted.
    std::vector<uint8_t>* icc;
    bool iccTooLarge;
    std::vector<uint8_t>* exif;
    std::vector<uint8_t>* photoshop;
    JOCTET buffer[kBufferBytes];
};

SSource* SourceOf(j_decompress_ptr cinfo) { return reinterpret_cast<SSource*>(cinfo->src); }

void InitSource(j_decompress_ptr cinfo) { SourceOf(cinfo)->startOfFile = true; }

// Refills the whole buffer without going past the image's end: with 5000 bytes left it reads 4096,
// then 904. Its TRUE means data is there; it never asks libjpeg to suspend.
boolean FillInput(j_decompress_ptr cinfo) {
    SSource* s = SourceOf(cinfo);
    const int64_t left = s->end - s->stream->GetPosition();
    size_t n = left > 0 ? size_t(std::min<int64_t>(left, int64_t(kBufferBytes))) : 0;
    bool failed = false;
    if (n > 0) {
        try {
            s->stream->ReadBytes(s->buffer, int32_t(n));
        } catch (...) {
            failed = true;
        }
    }
    // Raised only after the handler has ended, since ERREXIT jumps away and must not leave a catch
    // block half finished. Collect and Emit use the same flag.
    if (failed) ERREXIT(cinfo, JERR_FILE_READ);
    if (n == 0) {
        if (s->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // An invented end-of-image marker lets libjpeg finish a file that was cut short with the
        // rows it has, instead of asking for bytes that will not come.
        s->buffer[0] = 0xFF;
        s->buffer[1] = JPEG_EOI;
        n = 2;
    }
    s->pub.next_input_byte = s->buffer;
    s->pub.bytes_in_buffer = n;
    s->startOfFile = false;
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    // A skip may span several buffers: 5000 bytes with 100 in the buffer leave 4900, then 804
    // after one refill, and the next refill covers those. Past the end of the data FillInput still
    // supplies two bytes a time, so the loop ends.
    while (size_t(count) > src->bytes_in_buffer) {
        count -= long(src->bytes_in_buffer);
        FillInput(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

void TermSource(j_decompress_ptr) {}

uint8_t NextByte(j_decompress_ptr cinfo) {
    jpeg_source_mgr* src = cinfo->src;
    if (src->bytes_in_buffer == 0) FillInput(cinfo);
    --src->bytes_in_buffer;
    return *src->next_input_byte++;
}

// count bytes of the segment onto the receiver, as far as its cap allows; the rest is skipped.
void Collect(j_decompress_ptr cinfo, std::vector<uint8_t>* receiver, size_t cap, int32_t count) {
    jpeg_source_mgr* src = cinfo->src;
    while (count > 0) {
        if (src->bytes_in_buffer == 0) FillInput(cinfo);
        const auto n = int32_t(std::min<size_t>(src->bytes_in_buffer, size_t(count)));
        bool failed = false;
        // Once the receiver is full the bytes are still consumed, so that libjpeg stands at the
        // end of the segment afterwards.
        if (receiver->size() < cap) {
            try {
                const size_t kept = std::min(size_t(n), cap - receiver->size());
                receiver->insert(receiver->end(), src->next_input_byte, src->next_input_byte + kept);
            } catch (...) {
                failed = true;
            }
        }
        if (failed) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
        src->next_input_byte += n;
        src->bytes_in_buffer -= size_t(n);
        count -= n;
    }
}

// The APP1, APP2 and APP13 segments: payloads of the identifiers asked for, read within the segment.
boolean ProcessApp(j_decompress_ptr cinfo) {
    SSource* s = SourceOf(cinfo);
    int32_t rest = int32_t(NextByte(cinfo)) << 8;
    rest |= NextByte(cinfo);
    // The length field counts its own two bytes, so 16 announces 14 bytes of payload. Lengths
    // below 2 are treated as an empty segment.
    rest = std::max(rest - 2, 0);
    char id[64];
    int32_t n = 0;
    // The name is read up to its zero byte, or up to 64 bytes. Without a zero the array is no
    // string, so named stays false and strcmp is not called on it.
    while (n < rest && n < 64) {
        id[n] = char(NextByte(cinfo));
        if (id[n++] == 0) break;
    }
    rest -= n;
    const bool named = n > 0 && id[n - 1] == 0;
    auto is = [&](const char* name) { return named && std::strcmp(id, name) == 0; };
    if (s->icc && is("ICC_PROFILE") && rest >= 2) {
        // Passes over the piece's number and the number of pieces; the pieces are joined in the
        // order in which they stand in the file.
        SkipInput(cinfo, 2);
        // A profile past the cap is dropped whole: a cut one would describe other colours.
        if (s->iccTooLarge || s->icc->size() + size_t(rest - 2) > kProfileBytesLimit) {
            // Stays set, so later pieces are skipped as well and cannot start a new, incomplete
            // profile.
            s->iccTooLarge = true;
            *s->icc = {};
            SkipInput(cinfo, rest - 2);
        } else {
            Collect(cinfo, s->icc, kProfileBytesLimit, rest - 2);
        }
    } else if (s->exif && is("Exif") && rest >= 1) {
        // The name ends with two zero bytes, of which the loop above has consumed only the first.
        SkipInput(cinfo, 1);
        Collect(cinfo, s->exif, kSegmentBytesLimit, rest - 1);
    } else if (s->photoshop && is("Photoshop 3.0")) {
        // Several such segments are appended to each other and later walked as one run of blocks.
        Collect(cinfo, s->photoshop, kSegmentBytesLimit, rest);
    } else {
        SkipInput(cinfo, rest);
    }
    return TRUE;
}

// libjpeg calls this while it works, so a file with too many scans is stopped during decoding and
// not after it.
void MonitorScans(j_common_ptr cinfo) {
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kScanLimit)
        ERREXIT(cinfo, JERR_BAD_PROGRESSION);
}

// One decompression; the decompressor goes with it on every path.
struct SReader {
    // cinfo holds pointers to err, src and progress beside it, so an opened SReader must stay
    // where it is and not be copied or moved.
    jpeg_decompress_struct cinfo{};
    SErrorManager err{};
    SSource src{};
    jpeg_progress_mgr progress{};
    std::vector<uint8_t> icc, exif, photoshop;
    bool created = false;

    ~SReader() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }

    // Called after a guard has returned, never inside one, so no C++ exception travels through
    // libjpeg's own frames.
    [[noreturn]] static void Fail() { throw ZTJpeg::kReadFailure; }

    // Creates the decompressor over the parameter's bytes and reads the header; segments are collected
    // for the receivers asked for.
    void Open(ZTImageFileParameter& parameter, bool withIcc, bool withResolution) {
        int32_t start = 0, count = 0;
        parameter.GetImportStream(src.stream, start, count);
        if (!src.stream) Fail();
        src.stream->Seek(start);
        // A negative count is taken as an empty range, which FillInput then reports as empty
        // input.
        src.end = int64_t(start) + std::max(count, 0);
        InitErrors(err);
        cinfo.err = &err.pub;
        if (!Guarded(err, [&] { jpeg_create_decompress(&cinfo); })) Fail();
        created = true;
        src.pub.init_source = &InitSource;
        src.pub.fill_input_buffer = &FillInput;
        src.pub.skip_input_data = &SkipInput;
        src.pub.resync_to_restart = &jpeg_resync_to_restart;
        src.pub.term_source = &TermSource;
        src.icc = withIcc ? &icc : nullptr;
        src.iccTooLarge = false;
        src.exif = withResolution ? &exif : nullptr;
        src.photoshop = withResolution ? &photoshop : nullptr;
        cinfo.src = &src.pub;
        progress.progress_monitor = &MonitorScans;
        cinfo.progress = &progress;
        // Bounds the whole-image coefficient buffers of progressive files.
        cinfo.mem->max_memory_to_use = long(std::min<int64_t>(GetMaxImagePixels() * 8 + (int64_t(64) << 20), LONG_MAX));
        // The segment handlers have to be in place before jpeg_read_header, since that call is
        // what meets the segments. The output size is worked out here so that it is known without
        // starting the decompression.
        if (!Guarded(err, [&] {
                if (withIcc) jpeg_set_marker_processor(&cinfo, JPEG_APP0 + 2, &ProcessApp);
                if (withResolution) {
                    jpeg_set_marker_processor(&cinfo, JPEG_APP0 + 1, &ProcessApp);
                    jpeg_set_marker_processor(&cinfo, JPEG_APP0 + 13, &ProcessApp);
                }
                jpeg_read_header(&cinfo, TRUE);
                jpeg_calc_output_dimensions(&cinfo);
            }))
            Fail();
        if (!IsImageSizeAllowed(cinfo.image_width, cinfo.image_height) ||
            !IsImageSizeAllowed(cinfo.output_width, cinfo.output_height))
            Fail();
    }
};

// Reads four bytes in the given order: 00 00 00 08 is 8 when big is true, 08 00 00 00 is 8 when it
// is false. The caller checks that four bytes are there.
uint32_t Get32(const uint8_t* p, bool big) {
    return big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
               : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
uint16_t Get16(const uint8_t* p, bool big) { return big ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]); }

// Stores the highest byte first and does not grow the vector, so the caller must have sized it.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = uint8_t(v >> 8);
    out[at + 1] = uint8_t(v);
}

// ---- Writing ----

struct SDestination {
    // First member, because DestinationOf casts cinfo->dest back to this struct.
    jpeg_destination_mgr pub;
    ZTExportStream* stream;
    JOCTET buffer[kBufferBytes];
};

SDestination* DestinationOf(j_compress_ptr cinfo) { return reinterpret_cast<SDestination*>(cinfo->dest); }

void InitDestination(j_compress_ptr cinfo) {
    SDestination* d = DestinationOf(cinfo);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = kBufferBytes;
}

void Emit(j_compress_ptr cinfo, size_t count) {
    SDestination* d = DestinationOf(cinfo);
    bool failed = false;
    try {
        d->stream->WriteBytes(d->buffer, int32_t(count));
    } catch (...) {
        failed = true;
    }
    if (failed) ERREXIT(cinfo, JERR_FILE_WRITE);
}

boolean EmptyOutput(j_compress_ptr cinfo) {
    // libjpeg requires the whole buffer to be written here whatever free_in_buffer says, because
    // the counters may be out of date at this point.
    Emit(cinfo, kBufferBytes);
    InitDestination(cinfo);
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    // At the end the counters are current: 4000 free bytes mean the first 96 are still to be
    // written.
    const size_t used = kBufferBytes - DestinationOf(cinfo)->pub.free_in_buffer;
    if (used > 0) Emit(cinfo, used);
}

struct SWriter {
    jpeg_compress_struct cinfo{};
    SErrorManager err{};
    SDestination dest{};
    bool created = false;

    ~SWriter() {
        if (created) jpeg_destroy_compress(&cinfo);
    }
};

// The profile file's bytes, empty when there is none.
std::vector<uint8_t> ReadProfileFile(const ZTString& path) {
    // A missing file, a folder, an empty file or one over the limit all yield no bytes, and Write
    // then goes on without a profile.
    if (!PathExists(path) || IsFolder(path)) return {};
    ZTImportStream in(std::make_shared<ZTFileStream>(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kReadShared, 0));
    const int64_t size = in.GetStreamSize();
    if (size <= 0 || size > int64_t(kProfileBytesLimit)) return {};
    std::vector<uint8_t> bytes(size_t(size), 0);
    in.ReadBytes(bytes.data(), int32_t(size));
    return bytes;
}

} // namespace

// ---- ZTJpegParameter ----

ZTJpegParameter::~ZTJpegParameter() = default;

bool ZTJpegParameter::GetProfilePath(ZTString& out) const {
    // The output is overwritten even when no path is set; the result tells whether it holds one.
    out = m_profilePath;
    return m_profilePath.GetLength() > 0;
}

void ZTJpegParameter::SetProfilePath(const ZTString& path) { m_profilePath = path; }

// ---- ZTJpeg ----

ZTImageFileParameter* ZTJpeg::CreateParameter() const { return new ZTJpegParameter; }

int32_t ZTJpeg::ProgressSteps(const ZTImageFileParameter* parameter) const {
    // Read and Write report one step for each band of 256 rows, so 600 rows take three steps.
    return parameter ? BandCount(parameter->GetHeight()) : 0;
}

// Looks up the horizontal resolution and its unit in the first directory of the TIFF data inside
// an Exif segment. Whatever is missing, damaged or zero leaves the dpi passed in as the answer.
double ZTJpeg::ExifResolution(const uint8_t* p, size_t size, double dpi) {
    if (!p || size < 8) return dpi;
    bool big;
    if (p[0] == 'I' && p[1] == 'I') big = false;
    else if (p[0] == 'M' && p[1] == 'M') big = true;
    else return dpi;
    if (Get16(p + 2, big) != 42) return dpi;
    const uint32_t ifd = Get32(p + 4, big);
    // Comparing with size first keeps the subtraction from wrapping, which adding to an offset
    // taken from the file would not guarantee.
    if (ifd > size || size - ifd < 2) return dpi;
    const uint32_t entries = Get16(p + ifd, big);
    uint32_t numerator = 0, denominator = 0, unit = 2;
    size_t at = size_t(ifd) + 2;
    // An entry takes 12 bytes. The walk also stops where the data ends, whatever number of entries
    // the directory claims.
    for (uint32_t i = 0; i < entries && size - at >= 12; ++i, at += 12) {
        const uint16_t tag = Get16(p + at, big);
        const uint8_t* value = p + at + 8;
        // The entry holds an offset to two 32-bit numbers, not the value itself. The first pair
        // without a zero is kept and later ones are ignored.
        if (tag == 282 && !(numerator && denominator)) {
            const uint32_t offset = Get32(value, big);
            if (offset <= size && size - offset >= 8) {
                numerator = Get32(p + offset, big);
                denominator = Get32(p + offset + 4, big);
            }
        } else if (tag == 296) {
            unit = Get16(value, big);
        }
    }
    if (!numerator || !denominator) return dpi;
    if (unit == 2) return double(numerator) / denominator;
    // Unit 3 is per centimetre: 11811/100 is 118.11 per centimetre, or about 300 per inch. Unit 2,
    // per inch, also applies when the unit entry is absent.
    if (unit == 3) return numerator * 2.54 / denominator;
    return dpi;
}

// Walks resource blocks made of signature, id, padded name, size and padded data, checking what is
// left before each part. The walk ends at the first block that does not fit and keeps any
// resolution found before it.
double ZTJpeg::PhotoshopResolution(const uint8_t* p, size_t size, double dpi) {
    if (!p) return dpi;
    size_t at = 0;
    auto left = [&] { return size - at; };
    while (left() > 0) {
        if (left() < 4 || Get32(p + at, true) != 0x3842494D) break;
        at += 4;
        if (left() < 2) break;
        const uint16_t id = Get16(p + at, true);
        at += 2;
        if (left() < 1) break;
        // The name starts with its length byte and is padded to an even total: an empty name takes
        // 2 bytes, one of three letters takes 4.
        const size_t name = size_t(p[at]) + 1;
        const size_t nameBytes = name + (name & 1);
        if (left() < nameBytes) break;
        at += nameBytes;
        if (left() < 4) break;
        const uint32_t dataSize = Get32(p + at, true);
        at += 4;
        // The stored size leaves out the padding byte, so 5 bytes of data occupy 6.
        const size_t padded = size_t(dataSize) + (dataSize & 1);
        if (left() < padded) break;
        if (id == 1005 && dataSize >= 16) {
            const uint32_t horizontal = Get32(p + at, true);
            const uint16_t unit = Get16(p + at + 4, true);
            // The value is fixed point with 16 fraction bits: 4718592 / 65536 is 72.
            if (unit == 1) dpi = horizontal / 65536.0;
            // Pixels per centimetre, as the other segments convert them.
            else if (unit == 2) dpi = horizontal / 65536.0 * 2.54;
        }
        at += padded;
    }
    return dpi;
}

// Finds a fraction by scaling with powers of 8 until the numerator reaches 2^28. For 72 that
// happens at 8^8, giving 1207959552 / 16777216. The last factor starts from below 2^28, so the
// numerator stays under 2^31; after ten rounds the denominator is 2^30. Zero yields 0 over that
// denominator.
void ZTJpeg::ExifRational(double dpi, uint32_t& numerator, uint32_t& denominator) {
    const float f = float(std::fabs(dpi));
    constexpr float kTop = float(1 << 28);
    if (f >= kTop) {
        // Large values need no fraction; they are rounded and held to the largest 32-bit number.
        numerator = uint32_t(std::min(double(f) + 0.5, 4294967295.0));
        denominator = 1;
        return;
    }
    float x = f;
    uint32_t d = 1;
    for (int k = 1; k <= 10; ++k) {
        d *= 8;
        x = float(double(f) * d);
        if (x >= kTop) break;
    }
    numerator = uint32_t(double(x) + 0.5);
    denominator = d;
}

std::vector<uint8_t> ZTJpeg::ExifSegment(double dpi) {
    std::vector<uint8_t> s(72, 0);
    std::memcpy(s.data(), "Exif\0\0", 6);
    // Offsets inside the TIFF data count from here, after the six bytes of the name, which is why
    // t is added to each position below.
    const size_t t = 6;
    s[t] = 'M';
    s[t + 1] = 'M';
    Put16(s, t + 2, 42);
    Put32(s, t + 4, 8);
    Put16(s, t + 8, 3);
    // Each row is tag, type, count and value. The two resolutions point to fractions at 48 and 56.
    // The unit 2 is a 16-bit value that must fill the first half of its field, hence the shift;
    // ExifResolution reads it back from there.
    const uint32_t entries[3][4] = {{282, 5, 1, 48}, {283, 5, 1, 56}, {296, 3, 1, 2u << 16}};
    for (int i = 0; i < 3; ++i) {
        const size_t e = t + 10 + 12 * size_t(i);
        Put16(s, e, entries[i][0]);
        Put16(s, e + 2, entries[i][1]);
        Put32(s, e + 4, entries[i][2]);
        Put32(s, e + 8, entries[i][3]);
    }
    Put16(s, t + 46, 74);
    uint32_t n = 0, d = 1;
    ExifRational(dpi, n, d);
    Put32(s, t + 48, n);
    Put32(s, t + 52, d);
    Put32(s, t + 56, n);
    Put32(s, t + 60, d);
    Put16(s, t + 64, 0);
    return s;
}

std::vector<uint8_t> ZTJpeg::PhotoshopSegment(double dpi) {
    // The 42 bytes are 14 of name, 4 of signature, 2 of id, 2 for an empty name, 4 of size and 16
    // of data.
    std::vector<uint8_t> s(42, 0);
    std::memcpy(s.data(), "Photoshop 3.0\0" "8BIM", 18);
    Put16(s, 18, 1005);
    Put32(s, 22, 16);
    // The counterpart of the division in PhotoshopResolution: 72 dpi is stored as 4718592, with
    // unit 1 for per inch.
    const auto fixed = uint32_t(RoundHalfUp(dpi * 65536.0));
    Put32(s, 26, fixed);
    Put16(s, 30, 1);
    Put16(s, 32, 2);
    Put32(s, 34, fixed);
    Put16(s, 38, 1);
    Put16(s, 40, 2);
    return s;
}

bool ZTJpeg::ReadHeader(ZTImageFileParameter& parameter) {
    SReader r;
    // The profile is not asked for here, so an image refused after its header leaves no extracted
    // profile file behind.
    r.Open(parameter, false, true);
    const int components = r.cinfo.output_components;
    if (components != 1 && components != 3 && components != 4) return false;
    parameter.SetWidth(int32_t(r.cinfo.output_width));
    parameter.SetHeight(int32_t(r.cinfo.output_height));
    parameter.SetBytesPerChannel(1);
    parameter.SetOneBit(false);
    // The orders carry no alpha bit, as a JPEG has no alpha; DecodeImage adds it to the image it
    // allocates.
    parameter.SetChannelOrder(components == 1 ? 16 : components == 3 ? 32 : 64);
    double dpi = 72.0;
    // A density of 0 or 1 is passed over and 72 stays. Unit 2 is per centimetre, so 118 becomes
    // 299.72.
    if (r.cinfo.saw_JFIF_marker && r.cinfo.X_density > 1) {
        if (r.cinfo.density_unit == 1) dpi = r.cinfo.X_density;
        else if (r.cinfo.density_unit == 2) dpi = r.cinfo.X_density * 25.4 * 0.1;
    }
    // The later source wins: Exif replaces the JFIF density and Photoshop replaces Exif. Each
    // returns the value it was given when it finds nothing.
    dpi = ExifResolution(r.exif.data(), r.exif.size(), dpi);
    dpi = PhotoshopResolution(r.photoshop.data(), r.photoshop.size(), dpi);
    parameter.SetResolution(dpi);
    return true;
}

bool ZTJpeg::Read(ZTImageFileParameter& parameter) {
    ZTVOffscreen* image = parameter.GetImage();
    if (!image) return false;
    SReader r;
    r.Open(parameter, true, false);
    if (!r.icc.empty()) {
        ZTString path;
        // The extracted file now belongs to whoever owns the parameter; DecodeImage deletes it
        // unless told to keep the profile.
        if (WriteExtractedProfile(r.icc.data(), r.icc.size(), path)) parameter.SetProfilePath(path);
    }
    r.icc = {};
    const int components = r.cinfo.output_components;
    const auto width = int32_t(r.cinfo.output_width), height = int32_t(r.cinfo.output_height);
    // The alpha bit is masked out, since a 33 image is right for a file of order 32. The kind has
    // to match because StoreUnits writes as many channels as the file has.
    const int32_t kind = image->GetChannelOrder() & 0x70;
    const int32_t wantKind = components == 1 ? 0x10 : components == 3 ? 0x20 : components == 4 ? 0x40 : 0;
    if (image->GetWidth() != width || image->GetHeight() != height || kind != wantKind || image->GetChannelDepth() != 1)
        return false;
    if (!Guarded(r.err, [&] { jpeg_start_decompress(&r.cinfo); })) SReader::Fail();
    const size_t rowBytes = size_t(components) * size_t(width);
    const int32_t bandRows = std::min(height, 256);
    // Allocated without throwing so that a failure can be reported with the number of bytes that
    // were wanted.
    std::unique_ptr<uint8_t[]> band(new (std::nothrow) uint8_t[rowBytes * size_t(bandRows)]);
    if (!band) throw ZTAllocException(400, "", 0, "", int64_t(rowBytes) * bandRows);
    std::vector<JSAMPROW> rows(static_cast<size_t>(bandRows));
    for (int32_t y = 0; y < bandRows; ++y) rows[size_t(y)] = band.get() + rowBytes * size_t(y);

    ZTVOffscreenAccessor accessor(image);
    if (!accessor.LockAll(1)) return false;
    bool cancelled = false;
    for (int32_t top = 0; top < height; top += 256) {
        const int32_t n = std::min(256, height - top);
        // libjpeg may deliver fewer rows than asked for, so its own row counter decides where to
        // go on: at row 260 of the band from 256, the next row goes to rows[4].
        if (!Guarded(r.err, [&] {
                while (int32_t(r.cinfo.output_scanline) < top + n)
                    jpeg_read_scanlines(&r.cinfo, rows.data() + (int32_t(r.cinfo.output_scanline) - top),
                                        JDIMENSION(top + n - int32_t(r.cinfo.output_scanline)));
            })) {
            accessor.Unlock();
            SReader::Fail();
        }
        // The file stores inks inverted, with 255 for no ink, and the image stores the amount of
        // ink. Write inverts them again through SegmentInk.
        if (components == 4)
            for (size_t i = 0; i < rowBytes * size_t(n); ++i) band[i] = uint8_t(~band[i]);
        // The row index is relative to the band, and segments of blocks that offer no data are
        // skipped.
        ForEachRowSegment(accessor, width, top, n, [&](const SRowSegment& s) {
            if (s.alpha)
                StoreUnits<uint8_t>(s, rows[size_t(s.row)] + size_t(s.x) * size_t(components), components, components,
                                    false);
        });
        if (!parameter.StepProgress()) {
            cancelled = true;
            break;
        }
    }
    accessor.Unlock();
    // Finishing before all rows were read is an error to libjpeg, so a cancelled read skips it and
    // leaves the rest to the destructor. The result is still true, with the rows stored so far in
    // the image.
    if (!cancelled && !parameter.IsCancelled() && !Guarded(r.err, [&] { jpeg_finish_decompress(&r.cinfo); }))
        SReader::Fail();
    return true;
}

bool ZTJpeg::Write(ZTImageFileParameter& parameter) {
    // Exceptions from streams or allocation also become false, which keeps the callers from
    // committing the file.
    try {
        ZTExportStream* stream = nullptr;
        int32_t start = 0;
        parameter.GetExportStream(stream, start);
        ZTVOffscreen* image = parameter.GetImage();
        if (!stream || !image || image->GetChannelDepth() != 1) return false;
        const int32_t width = image->GetWidth(), height = image->GetHeight();
        if (width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) return false;
        const int32_t order = parameter.GetChannelOrder();
        const int components = order == 16 ? 1 : order == 64 ? 4 : 3;
        const int32_t wantKind = components == 1 ? 0x10 : components == 4 ? 0x40 : 0x20;
        if ((image->GetChannelOrder() & 0x70) != wantKind) return false;
        // These apply when the caller's parameter is not a ZTJpegParameter. The subsampling value
        // is compared as 0x444 or 0x422, and anything else halves both directions.
        int32_t quality = 100, subsampling = 0x444, forceBaseline = 1;
        if (const auto* p = dynamic_cast<const ZTJpegParameter*>(&parameter)) {
            quality = p->GetQuality();
            subsampling = p->GetSubsampling();
            forceBaseline = p->GetForceBaseline();
        }
        std::vector<uint8_t> profile;
        ZTString profilePath;
        if (parameter.GetProfilePath(profilePath)) profile = ReadProfileFile(profilePath);
        const double dpi = parameter.GetResolution();
        // The segment bytes are built before the guarded calls, because no object with a
        // destructor may be created in code that a long jump can leave.
        const std::vector<uint8_t> exif = ExifSegment(dpi);
        const std::vector<uint8_t> photoshop = PhotoshopSegment(dpi);
        // The segments count themselves in one byte.
        if ((profile.size() + kIccChunk - 1) / kIccChunk > kMaxIccSegments) return false;
        // One buffer serves all pieces in turn: 12 bytes of name, 2 of numbering and the largest
        // piece that occurs.
        std::vector<uint8_t> icc(12 + 2 + std::min(profile.size(), kIccChunk));

        stream->Seek(start);
        SWriter w;
        InitErrors(w.err);
        w.cinfo.err = &w.err.pub;
        if (!Guarded(w.err, [&] { jpeg_create_compress(&w.cinfo); })) return false;
        w.created = true;
        w.dest.stream = stream;
        w.dest.pub.init_destination = &InitDestination;
        w.dest.pub.empty_output_buffer = &EmptyOutput;
        w.dest.pub.term_destination = &TermDestination;
        w.cinfo.dest = &w.dest.pub;
        w.cinfo.image_width = JDIMENSION(width);
        w.cinfo.image_height = JDIMENSION(height);
        w.cinfo.input_components = components;
        w.cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
        if (!Guarded(w.err, [&] {
                // Sets its defaults from in_color_space and overwrites other settings, so the
                // colour space is set before it and all adjustments come after it.
                jpeg_set_defaults(&w.cinfo);
                // The density field holds whole numbers, so 72.9 is stored as 72; the Photoshop
                // segment keeps the fraction.
                w.cinfo.X_density = w.cinfo.Y_density = UINT16(int64_t(dpi));
                w.cinfo.density_unit = 1;
                jpeg_set_quality(&w.cinfo, quality, boolean(forceBaseline & 0xFF));
                w.cinfo.dct_method = JDCT_ISLOW;
                w.cinfo.smoothing_factor = 0;
                w.cinfo.optimize_coding = TRUE;
                w.cinfo.mem->max_memory_to_use = 0;
                // The defaults may already subsample colour, so all factors go back to 1 before
                // the requested ratio is applied.
                for (int i = 0; i < MAX_COMPONENTS; ++i) {
                    w.cinfo.comp_info[i].h_samp_factor = 1;
                    w.cinfo.comp_info[i].v_samp_factor = 1;
                }
                if (subsampling != 0x444) {
                    // A factor of 2 on the first component alone leaves the others at half its
                    // resolution: across only for 0x422, otherwise also down.
                    w.cinfo.comp_info[0].h_samp_factor = 2;
                    w.cinfo.comp_info[0].v_samp_factor = subsampling == 0x422 ? 1 : 2;
                }
                w.cinfo.write_Adobe_marker = FALSE;
                jpeg_start_compress(&w.cinfo, TRUE);
                // Segments have to be written after jpeg_start_compress and before the first row.
                // libjpeg adds no JFIF header to a CMYK file, so its resolution is also stored as
                // Exif.
                if (components == 4) jpeg_write_marker(&w.cinfo, JPEG_APP0 + 1, exif.data(), unsigned(exif.size()));
                const size_t segments = (profile.size() + kIccChunk - 1) / kIccChunk;
                for (size_t i = 0; i < segments; ++i) {
                    // A profile of 100000 bytes is split into 65518 and 34482, numbered 1 and 2 of
                    // 2. An empty profile makes no segment.
                    const size_t from = i * kIccChunk, bytes = std::min(kIccChunk, profile.size() - from);
                    std::memcpy(icc.data(), "ICC_PROFILE", 12);
                    icc[12] = uint8_t(i + 1);
                    icc[13] = uint8_t(segments);
                    std::memcpy(icc.data() + 14, profile.data() + from, bytes);
                    jpeg_write_marker(&w.cinfo, JPEG_APP0 + 2, icc.data(), unsigned(14 + bytes));
                }
                jpeg_write_marker(&w.cinfo, JPEG_APP0 + 13, photoshop.data(), unsigned(photoshop.size()));
            }))
            return false;

        const size_t rowBytes = size_t(components) * size_t(width);
        const int32_t bandRows = std::min(height, 256);
        std::vector<uint8_t> band(rowBytes * size_t(bandRows));
        std::vector<JSAMPROW> rows(static_cast<size_t>(bandRows));
        for (int32_t y = 0; y < bandRows; ++y) rows[size_t(y)] = band.data() + rowBytes * size_t(y);
        ZTVOffscreenAccessor accessor(image);
        if (!accessor.LockAll(0)) return false;
        for (int32_t top = 0; top < height; top += 256) {
            const int32_t n = std::min(256, height - top);
            // CMYK inks are faded by alpha and inverted; gray and colour are blended over white,
            // since the file cannot hold transparency.
            ForEachRowSegment(accessor, width, top, n, [&](const SRowSegment& s) {
                uint8_t* out = rows[size_t(s.row)] + size_t(s.x) * size_t(components);
                if (components == 4)
                    SegmentInk<uint8_t>(out, s, true);
                else
                    SegmentOnWhite<uint8_t>(out, s, components);
            });
            // One call takes all n rows, because EmptyOutput always makes room and libjpeg has no
            // reason to stop early.
            if (!Guarded(w.err, [&] { jpeg_write_scanlines(&w.cinfo, rows.data(), JDIMENSION(n)); })) return false;
            // A cut file is not a success: the caller would commit it over its target.
            if (!parameter.StepProgress()) return false;
        }
        accessor.Unlock();
        // With optimized coding libjpeg holds the coefficients back until now, so much of the
        // output, and any write error with it, comes from this call. It ends with TermDestination,
        // which writes the last partial buffer before the size is recorded.
        if (!Guarded(w.err, [&] { jpeg_finish_compress(&w.cinfo); })) return false;
        return FinishImageWrite(parameter, *stream, start, false);
    } catch (...) {
        return false;
    }
}

} // namespace Zantor
