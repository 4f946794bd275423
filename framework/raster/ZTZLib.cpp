/*
 * Turns a block of memory into a zlib stream behind a four-byte length, and back. Compression
 * keeps one deflate state per object and resets it for each call; its output passes through a work
 * buffer into a result buffer that grows on demand, and the length is written last, once it is
 * known. Inflation is static, sets up its own state each time and demands an exact match of both
 * lengths. Failures surface as exceptions, and a stream that could not be made shows up only at
 * the next compression.
 */
#include "framework/raster/ZTZLib.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

struct ZTZLib::Stream {
    z_stream z{};
};

namespace {

[[noreturn]] void ThrowZlib() { throw ZTException(400, "", 0, ""); }

uint8_t* NewBuffer(uint32_t size) {
    return static_cast<uint8_t*>(ZTAllocator::AllocateVirtual(ZTAllocator::GetDefault(), size));
}

// Shifts give the byte order, whatever the machine's own: n = 0x01020304 is stored as 01 02 03 04
// when big-endian, 04 03 02 01 otherwise.
void PutLength(uint8_t* to, uint32_t n, bool bigEndian) {
    for (int i = 0; i < 4; ++i) to[bigEndian ? 3 - i : i] = uint8_t(n >> (8 * i));
}

uint32_t GetLength(const uint8_t* from, bool bigEndian) {
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= uint32_t(from[bigEndian ? 3 - i : i]) << (8 * i);
    return n;
}

// Frees a buffer this call made, whatever way the call leaves.
struct OwnedBuffer {
    uint8_t* bytes = nullptr;
    ~OwnedBuffer() { ZTAllocator::Free(bytes); }
};

} // namespace

ZTZLib::ZTZLib() { MakeStream(); }

ZTZLib::~ZTZLib() { DropStream(); }

// m_stream is set only after zlib accepts the settings, so a failure leaves it null and
// CompressInto tries again.
void ZTZLib::MakeStream() {
    auto* s = new Stream;
    if (deflateInit2(&s->z, m_level, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        delete s;
        return;
    }
    m_stream = s;
}

// Nulling the pointer is what makes the next CompressInto build a stream with the current m_level.
void ZTZLib::DropStream() {
    if (!m_stream) return;
    deflateEnd(&m_stream->z);
    delete m_stream;
    m_stream = nullptr;
}

// The level is not checked here; one that zlib refuses makes the next compression throw.
void ZTZLib::SetLevel(int32_t level) {
    if (level == m_level) return;
    m_level = level;
    DropStream();
}

uint32_t ZTZLib::GetCompressBound(uint32_t sourceLength) { return uint32_t(compressBound(sourceLength)) + 4; }

uint8_t* ZTZLib::Compress(const void* source, uint32_t sourceLength, uint32_t* outSize, bool bigEndian) {
    return CompressInto(source, sourceLength, outSize, bigEndian, nullptr, nullptr, nullptr, 0);
}

uint8_t* ZTZLib::CompressInto(const void* source, uint32_t sourceLength, uint32_t* outSize, bool bigEndian,
                              uint8_t* output, uint32_t* capacity, uint8_t* work, uint32_t chunk) {
    if (!m_stream) MakeStream();
    // A level zlib refuses leaves no stream to compress with.
    if (!m_stream) ThrowZlib();
    z_stream& z = m_stream->z;
    // Clears whatever the previous call left, including a stream abandoned halfway by an
    // exception, while keeping the level and zlib's memory.
    if (deflateReset(&z) != Z_OK) ThrowZlib();
    if (chunk == 0) chunk = kDefaultChunk;

    uint8_t* const callers = output;
    uint32_t cap = 0;
    if (output) {
        cap = capacity ? *capacity : uint32_t(ZTAllocator::GetBlockSize(output));
    } else {
        output = NewBuffer(kDefaultChunk);
        cap = kDefaultChunk;
    }
    OwnedBuffer ownWork;
    if (!work) {
        ownWork.bytes = NewBuffer(chunk);
        work = ownWork.bytes;
    }
    if (!work) ThrowZlib();

    // The buffer grows only to what the output needs, so that a caller's buffer of GetCompressBound bytes
    // is never replaced. The caller's buffer is freed only once the call has succeeded.
    uint64_t written = 4;
    // Makes room for need bytes in total. With cap 262144 and need 300000, a middle piece doubles
    // to 524288, while the last piece takes exactly 300000. The arithmetic is 64-bit so that a
    // size past 32 bits is caught instead of wrapping.
    auto ensure = [&](uint64_t need, bool exact) {
        if (need <= cap) return;
        uint64_t next = exact ? need : std::max<uint64_t>(cap, 1);
        while (next < need) next *= 2;
        if (next > UINT32_MAX) ThrowZlib();
        uint8_t* bigger = NewBuffer(uint32_t(next));
        // written starts at 4 for the prefix, so a caller's buffer smaller than that limits the
        // copy to cap.
        std::memcpy(bigger, output, size_t(std::min<uint64_t>(written, cap)));
        if (output != callers) ZTAllocator::Free(output);
        output = bigger;
        cap = uint32_t(next);
    };
    // Appends what deflate has put in work, then hands the whole of work back to it.
    auto drain = [&](bool last) {
        const uint32_t have = chunk - z.avail_out;
        if (have) {
            ensure(written + have, last);
            std::memcpy(output + written, work, have);
            written += have;
        }
        z.next_out = work;
        z.avail_out = chunk;
    };

    try {
        static const uint8_t kNothing = 0;
        const auto* in = source ? static_cast<const uint8_t*>(source) : &kNothing;
        z.next_out = work;
        z.avail_out = chunk;
        uint32_t offset = 0;
        bool ended = false;
        while (!ended) {
            // Whole chunks go without flush; the rest, possibly nothing, finishes the stream.
            const uint32_t remaining = sourceLength - offset;
            // With a chunk of 262144, 600000 bytes go as 262144, 262144 and a finishing 75712;
            // 524288 bytes go as two full chunks and an empty finishing piece.
            const bool finish = remaining < chunk;
            const uint32_t piece = finish ? remaining : chunk;
            const int flush = finish ? Z_FINISH : Z_NO_FLUSH;
            z.next_in = const_cast<Bytef*>(in + offset);
            z.avail_in = piece;
            offset += piece;
            for (;;) {
                const int ret = deflate(&z, flush);
                if (ret == Z_STREAM_END) {
                    drain(true);
                    ended = true;
                    break;
                }
                if (ret != Z_OK && ret != Z_BUF_ERROR) ThrowZlib();
                // A full work buffer may mean more output is pending, so the same piece goes on
                // after draining.
                if (z.avail_out == 0) {
                    drain(false);
                    continue;
                }
                // Space left over means the piece is consumed. Its output may stay in work,
                // undrained, until a later piece fills it or the stream ends.
                if (flush == Z_NO_FLUSH) break;
                if (ret == Z_BUF_ERROR) ThrowZlib();
            }
        }
    } catch (...) {
        if (output != callers) ZTAllocator::Free(output);
        throw;
    }
    if (callers && output != callers) ZTAllocator::Free(callers);

    const uint32_t produced = uint32_t(written - 4);
    PutLength(output, produced, bigEndian);
    if (outSize) *outSize = produced + 4;
    if (capacity) *capacity = cap;
    return output;
}

void ZTZLib::InflateWithLength(const void* source, uint32_t sourceLength, void* destination,
                               uint32_t destinationLength, bool bigEndian, uint8_t* work, uint32_t chunk) {
    if (!source || sourceLength < 4 || (!destination && destinationLength)) ThrowZlib();
    const auto* src = static_cast<const uint8_t*>(source);
    const uint32_t n = GetLength(src, bigEndian);
    // The check above keeps the subtraction from wrapping. For a source of 100 bytes, N may be at
    // most 96; bytes after the N are ignored.
    if (n > sourceLength - 4) ThrowZlib();
    if (chunk == 0) chunk = kDefaultChunk;

    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw ZTAllocException(400, "", 0, "", int64_t(sizeof(z_stream)));
    // Declared after inflateInit succeeds, so the state is released on return and on every throw
    // below.
    struct End {
        z_stream* z;
        ~End() { inflateEnd(z); }
    } end{&z};
    OwnedBuffer ownWork;
    if (!work) {
        ownWork.bytes = NewBuffer(chunk);
        work = ownWork.bytes;
    }

    auto* out = static_cast<uint8_t*>(destination);
    uint8_t spare = 0;  // a valid output address once the destination is full
    uint32_t fed = 0;
    for (;;) {
        if (z.avail_in == 0) {
            const uint32_t take = std::min(chunk, n - fed);
            if (take == 0) ThrowZlib();  // the stream did not end inside its N bytes
            std::memcpy(work, src + 4 + fed, take);
            z.next_in = work;
            z.avail_in = take;
            fed += take;
        }
        // Output goes straight to the destination, at most chunk bytes at a time. Once it is full,
        // room is 0, but inflate must still run to read the end of the stream and its checksum,
        // and it rejects a null output address, hence spare.
        if (z.avail_out == 0) {
            const uint32_t done = uint32_t(z.total_out);
            const uint32_t room = std::min(chunk, destinationLength - done);
            z.next_out = room ? out + done : &spare;
            z.avail_out = room;
        }
        const int ret = inflate(&z, Z_NO_FLUSH);
        if (ret == Z_STREAM_END) {
            // Exactly one stream, exactly the raw size, exactly the N bytes of the prefix.
            if (z.total_out != destinationLength || fed - z.avail_in != n) ThrowZlib();
            return;
        }
        if (ret == Z_OK) continue;
        // No progress was possible for lack of input, which the next pass supplies. With input
        // left over, the cause is a full destination and the data is too long.
        if (ret == Z_BUF_ERROR && z.avail_in == 0 && fed < n) continue;
        ThrowZlib();
    }
}

uint32_t ComputeAdler32(const void* buffer, uint32_t length) {
    // Called with a null buffer, adler32 returns its starting value, 1.
    const uLong initial = adler32(0L, Z_NULL, 0);
    if (!buffer) return uint32_t(initial);
    return uint32_t(adler32(initial, static_cast<const Bytef*>(buffer), length));
}

} // namespace Zantor
