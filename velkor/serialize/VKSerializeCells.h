#pragma once
// Cell readers and writers that several stored types share. Counts are uint32 and checked against the
// bytes left before anything is allocated.
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "framework/foundation/ZTString.h"
#include "velkor/file/VKDChunkSchema.h"
#include "velkor/file/VKIExportStream.h"

namespace Velkor::serialize {

// Text slot -> text, ascending by slot; a flat list with room for the two a name holds, so that a name
// row allocates no list.
using VKDTextMap = boost::container::small_vector<std::pair<uint32_t, Zantor::ZTString>, 2>;

// Text stored for a slot; empty if the map lacks it.
Zantor::ZTString FindText(const VKDTextMap& texts, uint32_t slot);

// Count, then entries sorted by key ascending: uint32 key, string.
void WriteTextMap(VKIExportStream& stream, const VKDTextMap& texts);
// Replaces the map; of a repeated key the first entry stays. Entries are sorted once, whatever their order.
void ReadTextMap(VKIImportStream& stream, VKDTextMap& texts);
void WriteInt32Vector(VKIExportStream& stream, const std::vector<int32_t>& values);
void ReadInt32Vector(VKIImportStream& stream, std::vector<int32_t>& values);
void WriteUInt32Vector(VKIExportStream& stream, const std::vector<uint32_t>& values);
void ReadUInt32Vector(VKIImportStream& stream, std::vector<uint32_t>& values);
void WriteInt32Map(VKIExportStream& stream, const std::map<int32_t, int32_t>& values);
void ReadInt32Map(VKIImportStream& stream, std::map<int32_t, int32_t>& values);

// Table body, read with columns in the order the writer used: "table_begin", the row count (checked against
// the bytes left at minimumRowBytes a row and at the row's size in memory), readRow(stream, row) on each
// row made fresh, "table_end".
// The rows are replaced only once the whole body has been read.
template <class Rows, class ReadRow>
void ReadTableRows(VKIImportStream& stream, uint64_t minimumRowBytes, Rows& rows, ReadRow&& readRow) {
    ReadTableBegin(stream);
    const uint32_t count = ReadCount(stream, minimumRowBytes, sizeof(typename Rows::value_type));
    Rows read(rows.get_allocator());
    read.reserve(count);
    for (uint32_t r = 0; r < count; ++r) readRow(stream, read.emplace_back());
    ReadTableEnd(stream);
    rows.swap(read);
}

// Rows made of N int32 cells (row references) alone: a plain record of N int32 fields in column order.
template <class Row, size_t N>
constexpr bool kIsInt32Row = std::is_trivially_copyable_v<Row> && std::is_standard_layout_v<Row> &&
                             sizeof(Row) == N * sizeof(int32_t) && alignof(Row) == alignof(int32_t);

// "table_begin", how many rows (uint32), then the cells of each row column by column, "table_end".
template <size_t N, class Rows>
void WriteRowsOfInt32(VKIExportStream& stream, const Rows& rows) {
    static_assert(kIsInt32Row<typename Rows::value_type, N>);
    WriteTableBegin(stream);
    stream.WriteUInt32(uint32_t(rows.size()));
    for (const auto& row : rows) {
        int32_t cells[N];
        std::memcpy(cells, &row, sizeof cells);
        for (int32_t cell : cells) stream.WriteInt32(cell);
    }
    WriteTableEnd(stream);
}

template <size_t N, class Rows>
void ReadRowsOfInt32(VKIImportStream& stream, Rows& rows) {
    using Row = typename Rows::value_type;
    static_assert(kIsInt32Row<Row, N>);
    ReadTableRows(stream, N * sizeof(int32_t), rows, [](VKIImportStream& in, Row& row) {
        int32_t cells[N];
        for (int32_t& cell : cells) cell = in.ReadInt32();
        std::memcpy(&row, cells, sizeof cells);
    });
}

template <class Rows>
void WriteRowsOfTwoInt32(VKIExportStream& stream, const Rows& rows) { WriteRowsOfInt32<2>(stream, rows); }
template <class Rows>
void ReadRowsOfTwoInt32(VKIImportStream& stream, Rows& rows) { ReadRowsOfInt32<2>(stream, rows); }
template <class Rows>
void WriteRowsOfThreeInt32(VKIExportStream& stream, const Rows& rows) { WriteRowsOfInt32<3>(stream, rows); }
template <class Rows>
void ReadRowsOfThreeInt32(VKIImportStream& stream, Rows& rows) { ReadRowsOfInt32<3>(stream, rows); }
template <class Rows>
void WriteRowsOfFourInt32(VKIExportStream& stream, const Rows& rows) { WriteRowsOfInt32<4>(stream, rows); }
template <class Rows>
void ReadRowsOfFourInt32(VKIImportStream& stream, Rows& rows) { ReadRowsOfInt32<4>(stream, rows); }

// Arrays of plain little-endian values (uint32, float vectors) whose bytes in memory are their bytes in
// the file: a uint32 count, then the elements. Imath's vectors are plain float triples and pairs whose
// copies are member-wise, so their bytes are copied as such.
static_assert(std::endian::native == std::endian::little);

template <class E>
constexpr bool kIsPlainElement = std::is_standard_layout_v<E> && std::is_trivially_destructible_v<E> &&
                                 (std::is_trivially_copyable_v<E> || sizeof(E) % sizeof(float) == 0);

template <class E>
void WritePlainArray(VKIExportStream& stream, const std::vector<E>& values) {
    static_assert(kIsPlainElement<E>);
    stream.WriteUInt32(uint32_t(values.size()));
    if (!values.empty()) stream.WriteBytes(values.data(), values.size() * sizeof(E));
}

template <class E>
void ReadPlainArray(VKIImportStream& stream, std::vector<E>& values) {
    static_assert(kIsPlainElement<E>);
    const uint32_t count = ReadCount(stream, sizeof(E));
    values.clear();
    if (!count) return;
    const uint64_t bytes = uint64_t(count) * sizeof(E);
    values.resize(count);
    stream.ReadBytes(values.data(), size_t(bytes));
}

} // namespace Velkor::serialize
