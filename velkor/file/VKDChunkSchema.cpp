/*
 * Turns table schemas into bytes and back, and steps over tables whose contents are not wanted.
 * From each column's shape and kinds it derives the fewest bytes a cell or row can occupy, and
 * ReadCount holds a stored count against that floor before a loop or allocation relies on it.
 * SkipTable joins these parts: the schema, already read, supplies one skipper per column, and
 * these consume the rows between the two markers. A wrong marker fails with code 100, an unknown
 * kind or shape met while skipping with code 1.
 */
#include "velkor/file/VKDChunkSchema.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "framework/foundation/ZTException.h"

namespace Velkor {

namespace {

[[noreturn]] void BadTable() { throw Zantor::ZTException(100, "", 0, ""); }
[[noreturn]] void BadData() { throw Zantor::ZTException(1, "", 0, ""); }

void SkipValue(VKIImportStream& stream, int32_t kind) {
    if (kind == kKindString || kind == kKindData) {
        stream.Skip(serialize::ReadCount(stream, 1));
        return;
    }
    const uint32_t size = serialize::GetValueKindSize(kind);
    if (!size) BadData();  // an unknown kind cannot be skipped
    stream.Skip(size);
}

// The transparent tag lets the map be searched with a string_view, so a hit builds no std::string.
struct LabelHash {
    using is_transparent = void;
    size_t operator()(std::string_view bytes) const noexcept { return std::hash<std::string_view>()(bytes); }
};

// The labels of a kind of file are the same in every file: each thread keeps the texts it has decoded,
// so that reading many small files does not decode and allocate them again.
Zantor::ZTString ReadLabel(VKIImportStream& stream) {
    constexpr uint32_t kLongest = 64;
    constexpr size_t kKept = 1024;
    const uint32_t n = stream.ReadUInt32();
    stream.RequireCount(n, 1);
    std::vector<char> longer;
    char shorter[kLongest];
    char* bytes = shorter;
    // Labels of up to 64 bytes stay on the stack and are kept; longer ones use the heap and are
    // decoded every time.
    if (n > kLongest) {
        longer.resize(n);
        bytes = longer.data();
    }
    if (n) stream.ReadBytes(bytes, n);
    const std::string_view key(bytes, n);
    thread_local std::unordered_map<std::string, Zantor::ZTString, LabelHash, std::equal_to<>> kept;
    if (const auto found = kept.find(key); found != kept.end()) return found->second;
    Zantor::ZTString text;
    if (n) Zantor::UTF8ToString(text, reinterpret_cast<const uint8_t*>(bytes), int32_t(n));
    if (n <= kLongest) {
        // Dropping everything at 1024 entries bounds each thread's kept keys to 1024 * 64 = 65536
        // label bytes.
        if (kept.size() >= kKept) kept.clear();
        kept.emplace(std::string(key), text);
    }
    return text;
}

// A marker string, compared as stored bytes.
void ReadMarker(VKIImportStream& stream, std::string_view marker) {
    const uint32_t n = stream.ReadUInt32();
    stream.RequireCount(n, 1);
    // Besides rejecting a wrong marker, this keeps the read inside the 16-byte buffer, as the
    // longer marker has 11 bytes.
    if (n != marker.size()) BadTable();
    char bytes[16];
    stream.ReadBytes(bytes, n);
    if (std::memcmp(bytes, marker.data(), n) != 0) BadTable();
}

// An empty string or data value still stores its 4-byte count; an unknown kind gives 0.
uint32_t MinimumValueBytes(int32_t kind) {
    return kind == kKindString || kind == kKindData ? 4 : serialize::GetValueKindSize(kind);
}

} // namespace

void VKDChunkColumn::Write(VKIExportStream& stream) const {
    stream.WriteString(m_label);
    stream.WriteInt32(m_shape);
    if (m_shape == kShapeMap) stream.WriteInt32(m_keyKind);
    stream.WriteInt32(m_valueKind);
}

void VKDChunkColumn::Read(VKIImportStream& stream) {
    m_label = ReadLabel(stream);
    m_shape = stream.ReadInt32();
    // Only maps store a key kind, between shape and value kind, so the shape must be read first.
    m_keyKind = m_shape == kShapeMap ? stream.ReadInt32() : 0;
    m_valueKind = stream.ReadInt32();
    if (m_shape != kShapeMap) m_keyKind = m_valueKind;
}

bool VKDChunkColumn::SameAs(const VKDChunkColumn& other) const {
    return Zantor::ZTString::IsEqual(m_label, other.m_label, 0) && m_shape == other.m_shape &&
           m_valueKind == other.m_valueKind && (m_shape != kShapeMap || m_keyKind == other.m_keyKind);
}

uint32_t VKDChunkColumn::MinimumCellBytes() const { return m_shape == kShapeSingle ? MinimumValueBytes(m_valueKind) : 4; }

void VKDChunkSchema::Write(VKIExportStream& stream) const {
    stream.WriteString(label);
    stream.WriteInt32(version);
    stream.WriteUInt32(uint32_t(columns.size()));
    for (const auto& column : columns) column.Write(stream);
}

void VKDChunkSchema::Read(VKIImportStream& stream) {
    // Filling a local first leaves this schema unchanged if reading throws part way.
    VKDChunkSchema read;
    read.label = ReadLabel(stream);
    read.version = stream.ReadInt32();
    // A column takes at least its label's count, its shape and its value kind.
    const uint32_t count = serialize::ReadCount(stream, 12, sizeof(VKDChunkColumn));
    read.columns.resize(count);
    for (auto& column : read.columns) column.Read(stream);
    *this = std::move(read);
}

// For example, a single int32, a single Vector3d and a map give 4 + 24 + 4 = 32, since an empty
// map is just its count.
uint64_t VKDChunkSchema::MinimumRowBytes() const {
    uint64_t bytes = 0;
    for (const auto& column : columns) bytes += column.MinimumCellBytes();
    return bytes;
}

bool VKCChunkCellSkipper::Skip(VKIImportStream& stream) const {
    switch (m_column.GetShape()) {
    case kShapeSingle:
        SkipValue(stream, m_column.GetValueKind());
        break;
    case kShapeArray:
    case kShapeDataArray: {
        const int32_t kind = m_column.GetValueKind();
        const uint32_t size = serialize::GetValueKindSize(kind);
        const uint32_t count = serialize::ReadCount(stream, MinimumValueBytes(kind));
        // Fixed-size elements go in one step, multiplied in 64 bits because 2^25 matrices of 128
        // bytes already reach 2^32. Size 0 means strings, data or an unknown kind, which are
        // walked singly; an unknown kind then throws at its first element, while an empty array
        // passes.
        if (size)
            stream.Skip(uint64_t(count) * size);
        else
            for (uint32_t i = 0; i < count; ++i) SkipValue(stream, kind);
        break;
    }
    case kShapeMap: {
        const uint32_t count = serialize::ReadCount(
            stream, uint64_t(MinimumValueBytes(m_column.GetKeyKind())) + MinimumValueBytes(m_column.GetValueKind()));
        for (uint32_t i = 0; i < count; ++i) {
            SkipValue(stream, m_column.GetKeyKind());
            SkipValue(stream, m_column.GetValueKind());
        }
        break;
    }
    default:
        BadData();
    }
    return true;
}

namespace serialize {

// Returns 0 for strings and data as well as for unknown kinds, so callers that must tell them
// apart test for those two first.
uint32_t GetValueKindSize(int32_t kind) {
    switch (kind) {
    case kKindInt32:
    case kKindUInt32:
    case kKindFloat:
        return 4;
    case kKindDouble:
    case kKindVector2f:
        return 8;
    case kKindVector3f:
        return 12;
    case kKindUuid:
        return 16;
    case kKindVector3d:
        return 24;
    case kKindQuatd:
        return 32;
    case kKindMatrix44d:
        return 128;
    default:
        return 0;
    }
}

void WriteTableBegin(VKIExportStream& stream) { stream.WriteString(Zantor::ZTString("table_begin")); }

void WriteTableEnd(VKIExportStream& stream) { stream.WriteString(Zantor::ZTString("table_end")); }

void ReadTableBegin(VKIImportStream& stream) { ReadMarker(stream, "table_begin"); }

void ReadTableEnd(VKIImportStream& stream) { ReadMarker(stream, "table_end"); }

uint32_t ReadCount(VKIImportStream& stream, uint64_t minimumElementBytes, uint64_t memoryBytes) {
    const uint32_t count = stream.ReadUInt32();
    // Elements of no stored bytes would cost memory and time without any bytes to bound them.
    if (minimumElementBytes == 0 && count > kMaximumEmptyElements) BadData();
    // Memory per element is divided by the allowed memory per stored byte, rounding up, and the
    // larger floor wins; with memoryBytes 0 the stored minimum alone decides.
    stream.RequireCount(count, std::max(minimumElementBytes, (memoryBytes + kMemoryPerStoredByte - 1) / kMemoryPerStoredByte));
    return count;
}

std::shared_ptr<VKCChunkCellSkipper> CreateCellSkipper(const VKDChunkColumn& column) {
    return std::make_shared<VKCChunkCellSkipper>(column);
}

void SkipTable(VKIImportStream& stream, const VKDChunkSchema& schema) {
    std::vector<std::shared_ptr<VKCChunkCellSkipper>> skippers;
    for (const auto& column : schema.columns) skippers.push_back(CreateCellSkipper(column));
    ReadTableBegin(stream);
    // A schema without columns has a row minimum of 0, so kMaximumEmptyElements caps its row
    // count.
    const uint32_t rows = ReadCount(stream, schema.MinimumRowBytes());
    // Cells are stored row by row, so the skippers must run in column order within each row.
    for (uint32_t r = 0; r < rows; ++r)
        for (const auto& skipper : skippers) skipper->Skip(stream);
    ReadTableEnd(stream);
}

} // namespace serialize

} // namespace Velkor
