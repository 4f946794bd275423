/*
 * Turns typed values into little-endian bytes and back, over streams that differ only in where the
 * bytes lie. Typed writes end in Put, which copies into the room between m_cursor and m_end and
 * calls WriteBytes when the value does not fit. Reads mostly go through Get, which takes from
 * m_next up to m_limit and otherwise falls back to ReadBytes. The concrete streams keep these
 * pointers valid: one regrows a single buffer, one appends blocks, one walks over bytes in memory.
 * Counts read from the data are checked against the bytes left before memory is allocated for
 * them.
 */
#include "velkor/file/VKIExportStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"

namespace Velkor {

namespace {

[[noreturn]] void EndOfData() { throw Zantor::ZTException(1, "", 0, ""); }

// Shifts make the stored order independent of the host: 0x01020304 becomes 04 03 02 01.
void PutUInt32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

uint32_t GetUInt32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

} // namespace

// Reached from Get when the stream holds no bytes in memory or fewer than asked for.
void VKIImportStream::GetSlow(void* bytes, size_t count) { ReadBytes(bytes, count); }

void VKIExportStream::WriteUInt32(uint32_t v) {
    uint8_t b[4];
    PutUInt32(b, v);
    Put(b, 4);
}

void VKIExportStream::WriteFloat(float v) {
    uint32_t bits;
    // The bit pattern is copied, not converted, so a value such as -0.0 comes back unchanged.
    std::memcpy(&bits, &v, 4);
    WriteUInt32(bits);
}

void VKIExportStream::WriteDouble(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    uint8_t b[8];
    // The low half goes first, so that the two little-endian halves form one little-endian 64-bit
    // value.
    PutUInt32(b, uint32_t(bits));
    PutUInt32(b + 4, uint32_t(bits >> 32));
    Put(b, 8);
}

void VKIExportStream::WriteString(const Zantor::ZTString& text) {
    // Plain ASCII is its own UTF-8: narrowed in place, without a conversion buffer.
    const auto units = text.GetView();
    // True for an empty string too, which is then stored as a zero count alone.
    if (std::all_of(units.begin(), units.end(), [](char16_t u) { return u < 0x80; })) {
        WriteUInt32(uint32_t(units.size()));
        uint8_t chunk[256];
        for (size_t at = 0; at < units.size();) {
            // 600 characters go out in pieces of 256, 256 and 88.
            const size_t n = std::min(units.size() - at, sizeof chunk);
            for (size_t i = 0; i < n; ++i) chunk[i] = uint8_t(units[at + i]);
            Put(chunk, n);
            at += n;
        }
        return;
    }
    Zantor::ZTData utf8;
    Zantor::StringToUTF8(utf8, text);
    // The count is of UTF-8 bytes, not of UTF-16 units: one unit of U+00E9 is stored as count 2
    // and two bytes.
    WriteUInt32(uint32_t(utf8.GetSize()));
    Put(utf8.GetBytes(), size_t(utf8.GetSize()));
}

void VKIExportStream::WriteData(const std::vector<uint8_t>& data) {
    WriteUInt32(uint32_t(data.size()));
    if (!data.empty()) Put(data.data(), data.size());
}

void VKIExportStream::WriteData(const Zantor::ZTData& data) {
    WriteUInt32(uint32_t(data.GetSize()));
    if (data.GetSize() > 0) Put(data.GetBytes(), size_t(data.GetSize()));
}

void VKIExportStream::WriteVector2f(const Imath::V2f& v) {
    WriteFloat(v.x);
    WriteFloat(v.y);
}

void VKIExportStream::WriteVector3f(const Imath::V3f& v) {
    WriteFloat(v.x);
    WriteFloat(v.y);
    WriteFloat(v.z);
}

void VKIExportStream::WriteVector3d(const Imath::V3d& v) {
    WriteDouble(v.x);
    WriteDouble(v.y);
    WriteDouble(v.z);
}

void VKIExportStream::WriteMatrix44d(const Imath::M44d& m) {
    // Row by row, 128 bytes in all; ReadMatrix44d fills the matrix in the same order.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) WriteDouble(m[i][j]);
}

void VKIExportStream::WriteQuatd(const Imath::Quatd& q) {
    // The real part comes first, and ReadQuatd relies on that order.
    WriteDouble(q.r);
    WriteDouble(q.v.x);
    WriteDouble(q.v.y);
    WriteDouble(q.v.z);
}

void VKIImportStream::RequireCount(uint64_t count, uint64_t elementBytes) const {
    // Both factors fit in 32 bits wherever they come from a file; guard the product anyway.
    if (elementBytes && count > GetRemaining() / elementBytes) EndOfData();
}

uint32_t VKIImportStream::ReadUInt32() {
    uint8_t b[4];
    Get(b, 4);
    return GetUInt32(b);
}

float VKIImportStream::ReadFloat() {
    const uint32_t bits = ReadUInt32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

namespace {

double GetDouble(const uint8_t* p) {
    const uint64_t bits = uint64_t(GetUInt32(p)) | uint64_t(GetUInt32(p + 4)) << 32;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

} // namespace

double VKIImportStream::ReadDouble() {
    uint8_t b[8];
    Get(b, 8);
    return GetDouble(b);
}

namespace {

// A string's byte count; the text layer takes at most 2 GiB - 1 bytes.
uint32_t StringLength(uint32_t n) {
    if (n > uint32_t(INT32_MAX)) EndOfData();
    return n;
}

} // namespace

Zantor::ZTString VKIImportStream::ReadString() {
    const uint32_t n = StringLength(ReadUInt32());
    // Checked before the vector below is sized, so a false count throws instead of allocating up
    // to 2 GiB.
    RequireCount(n, 1);
    Zantor::ZTString text;
    if (!n) return text;
    // Decoded straight from the stream's memory; only a string that is not wholly held there needs
    // the temporary copy.
    if (m_next && n <= size_t(m_limit - m_next)) {
        const uint8_t* p = m_next;
        m_next += n;
        Zantor::UTF8ToString(text, p, int32_t(n));
        return text;
    }
    std::vector<uint8_t> bytes(n);
    ReadBytes(bytes.data(), n);
    Zantor::UTF8ToString(text, bytes.data(), int32_t(n));
    return text;
}

Zantor::ZTString VKIImportStream::ReadString(StringMemo& memo) {
    const uint32_t n = StringLength(ReadUInt32());
    RequireCount(n, 1);
    if (!(m_next && n <= size_t(m_limit - m_next))) {
        // Bytes that are not all in memory: read as usual, and the memo forgets.
        std::vector<uint8_t> bytes(n);
        if (n) ReadBytes(bytes.data(), n);
        memo.bytes.assign(bytes.begin(), bytes.end());
        // Emptied first because a string of no bytes skips the decoding and would otherwise keep
        // the previous text.
        memo.text = Zantor::ZTString();
        if (n) Zantor::UTF8ToString(memo.text, bytes.data(), int32_t(n));
        return memo.text;
    }
    const uint8_t* p = m_next;
    m_next += n;
    // A new memo has no bytes and an empty text, so it rightly matches an empty string.
    if (memo.bytes.size() != n || std::memcmp(memo.bytes.data(), p, n) != 0) {
        memo.bytes.assign(reinterpret_cast<const char*>(p), n);
        memo.text = Zantor::ZTString();
        if (n) Zantor::UTF8ToString(memo.text, p, int32_t(n));
    }
    return memo.text;
}

std::vector<uint8_t> VKIImportStream::ReadData() {
    const uint32_t n = ReadUInt32();
    RequireCount(n, 1);
    std::vector<uint8_t> bytes(n);
    if (n) Get(bytes.data(), n);
    return bytes;
}

void VKIImportStream::ReadData(Zantor::ZTData& data) {
    const uint32_t n = ReadUInt32();
    RequireCount(n, 1);
    // ZTData sizes are int32_t; a larger count would turn negative in the casts below.
    if (n > uint32_t(INT32_MAX)) EndOfData();
    if (n == 0) {
        data = Zantor::ZTData();
        return;
    }
    // A non-null result has already moved the stream past the bytes; null means nothing was read
    // and Get must fetch them.
    if (const uint8_t* bytes = TakeInPlace(n)) {
        data = Zantor::ZTData(bytes, int32_t(n));
        return;
    }
    // Filled apart and moved in at the end, so data keeps its old content if the read throws.
    Zantor::ZTData read;
    Get(read.SetSize(int32_t(n)), n);
    data = std::move(read);
}

VKDUuid VKIImportStream::ReadUuid() {
    uint8_t b[16];
    Get(b, 16);
    VKDUuid id;
    id.FromBytes(b);
    return id;
}

Imath::V2f VKIImportStream::ReadVector2f() {
    // Read into a local first: the order in which constructor arguments are evaluated is
    // unspecified, and two reads there could swap x and y.
    const float x = ReadFloat();
    return Imath::V2f(x, ReadFloat());
}

Imath::V3f VKIImportStream::ReadVector3f() {
    const float x = ReadFloat(), y = ReadFloat();
    return Imath::V3f(x, y, ReadFloat());
}

// Vectors and quaternions are taken in one read each: rows of them are most of a large table.
Imath::V3d VKIImportStream::ReadVector3d() {
    uint8_t b[24];
    Get(b, 24);
    return Imath::V3d(GetDouble(b), GetDouble(b + 8), GetDouble(b + 16));
}

Imath::M44d VKIImportStream::ReadMatrix44d() {
    Imath::M44d m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] = ReadDouble();
    return m;
}

Imath::Quatd VKIImportStream::ReadQuatd() {
    uint8_t b[32];
    Get(b, 32);
    return Imath::Quatd(GetDouble(b), GetDouble(b + 8), GetDouble(b + 16), GetDouble(b + 24));
}

void VKCBinaryExportStream::WriteBytes(const void* bytes, size_t count) {
    // Without this, an empty write into a new stream would allocate the 256-byte minimum.
    if (!count) return;
    const size_t used = size_t(GetPosition());
    // m_bytes.size() is the whole room, written or not; GetPosition tells what is written. A first
    // write of 10 bytes makes room for 256; once those are full, a write of 1000 grows to 1256, as
    // doubling gives only 512.
    if (count > m_bytes.size() - used) Grow(std::max<size_t>({m_bytes.size() * 2, used + count, 256}));
    std::memcpy(m_cursor, bytes, count);
    m_cursor += count;
}

void VKCBinaryExportStream::Reserve(uint64_t count) {
    const size_t used = size_t(GetPosition());
    // Grows to the exact sum without doubling: with 100 of 256 bytes written, Reserve(200) makes
    // the buffer 300.
    if (count > m_bytes.size() - used) Grow(size_t(used + count));
}

// The vector is first cut to its written part, so that a reallocation carries over only those
// bytes.
void VKCBinaryExportStream::Grow(size_t total) {
    const size_t used = size_t(GetPosition());
    // Capacity first, then the advice, then the zero fill that first writes the new pages.
    m_bytes.resize(used);
    m_bytes.reserve(total);
    AdviseHugePages(m_bytes.data() + used, m_bytes.capacity() - used);
    m_bytes.resize(total);
    // Set again because the reallocation may have moved the buffer.
    m_cursor = m_bytes.data() + used;
    m_end = m_bytes.data() + m_bytes.size();
}

const std::vector<uint8_t>& VKCBinaryExportStream::GetBytes() {
    // Trimmed to what was written; a later write grows it again.
    m_bytes.resize(size_t(GetPosition()));
    // No free room is left, so the next write goes through WriteBytes and Grow. After it the
    // returned vector's size covers unwritten room again; call GetBytes anew then.
    m_cursor = m_end = m_bytes.data() + m_bytes.size();
    return m_bytes;
}

std::vector<uint8_t> VKCBinaryExportStream::TakeBytes() {
    GetBytes();
    // With a null cursor GetPosition answers 0, and the stream can be written afresh after the
    // move.
    m_cursor = m_end = nullptr;
    return std::move(m_bytes);
}

void VKCBlockExportStream::WriteBytes(const void* bytes, size_t count) {
    const auto* in = static_cast<const uint8_t*>(bytes);
    while (count) {
        // Holds before the first write, when both are null, and whenever the last block is full.
        // Hence its whole size can be added to m_full. 70000 bytes written to an empty stream put
        // 65536 in the first block and 4464 in the second.
        if (m_cursor == m_end) {
            // Left uninitialised: only written bytes are read.
            if (!m_blocks.empty()) m_full += m_blocks.back().size;
            const bool first = m_blocks.empty();
            const size_t size = first ? kFirstBlock : kHugePageBytes;
            m_blocks.push_back(Block{first ? VKUHugeBlock(static_cast<uint8_t*>(std::malloc(size))) : AllocateHugeBlock(size),
                                     size});
            // Concerns the malloc of the first block; AllocateHugeBlock throws by itself.
            if (!m_blocks.back().bytes) throw std::bad_alloc();
            m_cursor = m_blocks.back().bytes.get();
            m_end = m_cursor + size;
        }
        const size_t n = std::min(count, size_t(m_end - m_cursor));
        std::memcpy(m_cursor, in, n);
        m_cursor += n;
        in += n;
        count -= n;
    }
}

uint64_t VKCBlockExportStream::GetPosition() const {
    return m_blocks.empty() ? 0 : m_full + uint64_t(m_cursor - m_blocks.back().bytes.get());
}

void VKCBlockExportStream::CopyTo(VKIExportStream& stream) const {
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        // Blocks before the last are full, since a new one is added only at m_cursor == m_end; the
        // last counts up to the cursor.
        const size_t n = i + 1 < m_blocks.size() ? m_blocks[i].size : size_t(m_cursor - m_blocks.back().bytes.get());
        stream.WriteBytes(m_blocks[i].bytes.get(), n);
    }
}

void VKCBinaryImportStream::ReadBytes(void* bytes, size_t count) {
    // Take checks and advances before anything is copied, so a failed read changes neither the
    // target nor the position.
    const uint8_t* p = Take(count);
    if (count) std::memcpy(bytes, p, count);
}

void VKCBinaryImportStream::Skip(uint64_t count) { Take(count); }

const uint8_t* VKCBinaryImportStream::Take(uint64_t count) {
    // Compared with the bytes left rather than by advancing the pointer, which a huge 64-bit count
    // could carry out of range.
    if (count > uint64_t(m_limit - m_next)) EndOfData();
    const uint8_t* p = m_next;
    m_next += count;
    return p;
}

} // namespace Velkor
