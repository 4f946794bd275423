/*
 * Checks ZTZLib's length-prefixed zlib streams and ComputeAdler32 against zlib itself. Pattern
 * makes repeatable input, CompressVector turns it into a four-byte length followed by a stream,
 * and InflateWithLength takes that form back to raw bytes. Both directions have to be given the
 * same byte order for the length. Buffer keeps the allocator's memory until a test has read it,
 * and Code turns a ZTException into a number so that refusals can be compared with 400.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTException.h"
#include "framework/raster/ZTZLib.h"

using namespace Zantor;

namespace {

// The same arguments give the same bytes, so a failure can be repeated. Compressible data comes in
// runs of 64 equal bytes that step by 7 and wrap at 256: with seed 3, bytes 0 to 63 are 3 and
// bytes 64 to 127 are 10. The other kind takes the low byte of successive generator outputs, which
// deflate can hardly shrink.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed, bool compressible) {
    std::vector<uint8_t> bytes(n);
    std::mt19937 random(seed);
    for (size_t i = 0; i < n; ++i) bytes[i] = compressible ? uint8_t((i / 64) * 7 + seed) : uint8_t(random());
    return bytes;
}

// Owns a buffer of the virtual kind.
struct Buffer {
    // Only one Buffer may hold a given pointer, since the destructor frees it.
    uint8_t* bytes = nullptr;
    ~Buffer() { ZTAllocator::Free(bytes); }
};

// No output buffer is handed in, so the allocation is left to CompressInto. The bytes are copied
// into the vector before out frees them.
std::vector<uint8_t> CompressVector(ZTZLib& zlib, const std::vector<uint8_t>& source, bool bigEndian,
                                    uint32_t chunk = 0) {
    uint32_t size = 0;
    Buffer out;
    out.bytes = zlib.CompressInto(source.data(), uint32_t(source.size()), &size, bigEndian, nullptr, nullptr, nullptr,
                                  chunk);
    return std::vector<uint8_t>(out.bytes, out.bytes + size);
}

// Gives -1 when fn returns normally, which keeps success apart from the code 400. Exceptions of
// other types pass through to the test.
int Code(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const ZTException& e) {
        return e.GetCode();
    }
    return -1;
}

} // namespace

TEST(ZLib, EmptyInputGivesAnEmptyStreamBehindItsLength) {
    ZTZLib zlib;
    uint32_t size = 0;
    Buffer out;
    out.bytes = zlib.Compress(nullptr, 0, &size, false);
    // Four bytes of length plus the eight of an empty zlib stream: two of header, two of an empty
    // final block, four of Adler-32. The length therefore reads 8, low byte first.
    ASSERT_EQ(size, 12u);
    EXPECT_EQ(out.bytes[0], 8);
    EXPECT_EQ(out.bytes[1] | out.bytes[2] | out.bytes[3], 0);
    // A raw size of 0 still gets a real address; the call passes by not throwing.
    uint8_t nothing = 0;
    ZTZLib::InflateWithLength(out.bytes, size, &nothing, 0, false, nullptr, 0);
}

TEST(ZLib, ByteOrderChangesOnlyThePrefix) {
    ZTZLib zlib;
    const auto source = Pattern(100000, 3, true);
    const auto little = CompressVector(zlib, source, false);
    const auto big = CompressVector(zlib, source, true);
    ASSERT_EQ(little.size(), big.size());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(little[i], big[3 - i]);
    EXPECT_TRUE(std::equal(little.begin() + 4, little.end(), big.begin() + 4));
    // The length counts the stream alone, so adding its own four bytes gives the whole size.
    const uint32_t n = uint32_t(big[0]) << 24 | uint32_t(big[1]) << 16 | uint32_t(big[2]) << 8 | big[3];
    EXPECT_EQ(n + 4, big.size());
}

// Chunks that divide the input, leave a remainder, or exceed it: each piece boundary is a place where the
// stream could be cut wrong.
TEST(ZLib, RoundTripsAcrossChunkBoundaries) {
    ZTZLib zlib;
    // With chunks of 1024, 4096 bytes make four full pieces, 5000 make four and a rest of 904, and
    // a single byte does not fill one.
    for (size_t n : {size_t(1), size_t(4096), size_t(5000), size_t(327680)}) {
        for (uint32_t chunk : {0u, 1024u, 4096u}) {
            for (bool compressible : {true, false}) {
                const auto source = Pattern(n, uint32_t(n + chunk), compressible);
                const auto form = CompressVector(zlib, source, true, chunk);
                // The filler lets bytes that inflate left unwritten show up as differences.
                std::vector<uint8_t> back(n, 0xEE);
                ZTZLib::InflateWithLength(form.data(), uint32_t(form.size()), back.data(), uint32_t(n), true, nullptr,
                                          chunk);
                EXPECT_EQ(back, source) << n << " bytes, chunk " << chunk;
                // The stream itself is plain zlib format.
                std::vector<uint8_t> check(n);
                uLongf length = uLongf(n);
                EXPECT_EQ(uncompress(check.data(), &length, form.data() + 4, uLong(form.size() - 4)), Z_OK);
                EXPECT_EQ(check, source);
            }
        }
    }
}

TEST(ZLib, ASmallOutputBufferIsReplacedByALargerOne) {
    ZTZLib zlib;
    // Random bytes do not shrink, so 16 bytes cannot hold the result.
    const auto source = Pattern(50000, 9, false);
    uint8_t* small = static_cast<uint8_t*>(ZTAllocator::AllocateVirtual(ZTAllocator::GetDefault(), 16));
    uint32_t capacity = 16, size = 0;
    Buffer out;
    out.bytes = zlib.CompressInto(source.data(), uint32_t(source.size()), &size, false, small, &capacity, nullptr, 0);
    // From here on small is only an address to compare with; the returned pointer is the one that
    // out frees.
    EXPECT_NE(out.bytes, small);
    EXPECT_GE(capacity, size);
    EXPECT_EQ(ZTAllocator::GetBlockSize(out.bytes), int64_t(capacity));
    std::vector<uint8_t> back(source.size());
    ZTZLib::InflateWithLength(out.bytes, size, back.data(), uint32_t(back.size()), false, nullptr, 0);
    EXPECT_EQ(back, source);
}

// A buffer of the bound never moves, however small the input: callers that own their buffer rely on it.
TEST(ZLib, ABufferOfTheBoundIsKeptEvenForTinyInputs) {
    ZTZLib zlib;
    for (size_t n : {size_t(0), size_t(1), size_t(3), size_t(100), size_t(327680)}) {
        const auto source = Pattern(n, 5, false);
        // capacity goes in and comes out: it must still name the bound after the call, just as the
        // pointer must still be the given one.
        uint32_t capacity = ZTZLib::GetCompressBound(uint32_t(n)), size = 0;
        Buffer out;
        out.bytes = static_cast<uint8_t*>(ZTAllocator::AllocateVirtual(ZTAllocator::GetDefault(), capacity));
        uint8_t* given = out.bytes;
        out.bytes = zlib.CompressInto(source.data(), uint32_t(n), &size, false, given, &capacity, nullptr, 0);
        EXPECT_EQ(out.bytes, given) << n;
        EXPECT_EQ(capacity, ZTZLib::GetCompressBound(uint32_t(n)));
    }
}

TEST(ZLib, InflateRefusesAnythingButExactlyOneStreamOfTheRawSize) {
    ZTZLib zlib;
    const auto source = Pattern(20000, 1, true);
    const auto form = CompressVector(zlib, source, false);
    // One byte more than the raw size, so the raw + 1 case has real memory behind the length it
    // passes.
    std::vector<uint8_t> out(source.size() + 1);
    auto inflate = [&](const std::vector<uint8_t>& f, uint32_t sourceLength, uint32_t raw) {
        return Code([&] { ZTZLib::InflateWithLength(f.data(), sourceLength, out.data(), raw, false, nullptr, 0); });
    };
    const uint32_t raw = uint32_t(source.size());
    EXPECT_EQ(inflate(form, uint32_t(form.size()), raw), -1);
    EXPECT_EQ(inflate(form, uint32_t(form.size()), raw - 1), 400);  // destination one byte short
    EXPECT_EQ(inflate(form, uint32_t(form.size()), raw + 1), 400);  // stream ends before the raw size
    EXPECT_EQ(inflate(form, uint32_t(form.size()) - 1, raw), 400);  // prefix names more than the source holds
    EXPECT_EQ(inflate(form, 3, raw), 400);

    auto padded = form;  // the prefix claims bytes beyond the stream's end
    padded.push_back(0);
    // Only the low byte of the little-endian length moves, without a carry, so the source has to
    // give a stream length whose low byte is neither 255 here nor 0 in the cut case below.
    padded[0] = uint8_t(padded[0] + 1);
    EXPECT_EQ(inflate(padded, uint32_t(padded.size()), raw), 400);

    auto cut = form;  // the prefix names fewer bytes than the stream needs
    cut[0] = uint8_t(cut[0] - 1);
    EXPECT_EQ(inflate(cut, uint32_t(cut.size()), raw), 400);

    auto damaged = form;
    // The length stays right, so the refusal has to come from the stream's own coding or its
    // checksum.
    damaged[form.size() / 2] ^= 0x55;
    EXPECT_EQ(inflate(damaged, uint32_t(damaged.size()), raw), 400);
}

TEST(ZLib, LevelChangesTakeEffectOnTheNextCompression) {
    ZTZLib zlib;
    const auto source = Pattern(200000, 2, true);
    const auto atDefault = CompressVector(zlib, source, false);
    zlib.SetLevel(0);
    const auto stored = CompressVector(zlib, source, false);
    // Level 0 stores without compressing, so headers, checksum and length come on top of the
    // source's size.
    EXPECT_GT(stored.size(), source.size());
    zlib.SetLevel(0);
    EXPECT_EQ(CompressVector(zlib, source, false), stored);
    // -1 is zlib's default level, so the result has to equal the first one byte for byte.
    zlib.SetLevel(-1);
    EXPECT_EQ(CompressVector(zlib, source, false), atDefault);
    zlib.SetLevel(42);  // refused by zlib: there is no stream to compress with
    // SetLevel stays outside Code because the refusal surfaces at the compression. The object
    // remains usable, as level 1 shows next.
    EXPECT_EQ(Code([&] { CompressVector(zlib, source, false); }), 400);
    zlib.SetLevel(1);
    EXPECT_LT(CompressVector(zlib, source, false).size(), stored.size());
}

TEST(ZLib, Adler32) {
    // Without data the answer is 1, the start value of Adler-32, despite the length of 5.
    EXPECT_EQ(ComputeAdler32(nullptr, 5), 1u);
    EXPECT_EQ(ComputeAdler32("Wikipedia", 9), 0x11E60398u);
    const auto bytes = Pattern(100000, 4, false);
    EXPECT_EQ(ComputeAdler32(bytes.data(), uint32_t(bytes.size())),
              uint32_t(adler32(adler32(0, nullptr, 0), bytes.data(), uInt(bytes.size()))));
}
