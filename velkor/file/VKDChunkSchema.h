#pragma once
// The schema of one table of a 3D data file (type label, version, columns), the value kinds of its cells,
// the table markers, and the skipping of cells and tables nobody reads.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "velkor/file/VKIExportStream.h"

namespace Velkor {

enum VKDColumnShape : int32_t { kShapeSingle = 1, kShapeArray = 2, kShapeDataArray = 3, kShapeMap = 4 };

enum VKDValueKind : int32_t {
    kKindIndexArray = 1,  // the key kind of arrays of row numbers
    kKindInt32 = 103,
    kKindUInt32 = 113,
    kKindFloat = 121,
    kKindDouble = 122,
    kKindString = 201,
    kKindData = 202,
    kKindVector2f = 301,
    kKindVector3f = 302,
    kKindVector3d = 305,
    kKindMatrix44d = 314,
    kKindQuatd = 322,
    kKindUuid = 401,
};

class VKDChunkColumn {
public:
    VKDChunkColumn() = default;
    VKDChunkColumn(const Zantor::ZTString& label, int32_t shape, int32_t keyKind, int32_t valueKind)
        : m_label(label), m_shape(shape), m_keyKind(keyKind), m_valueKind(valueKind) {}

    const Zantor::ZTString& GetLabel() const noexcept { return m_label; }
    int32_t GetShape() const noexcept { return m_shape; }
    int32_t GetKeyKind() const noexcept { return m_keyKind; }
    int32_t GetValueKind() const noexcept { return m_valueKind; }

    // Label, shape, the key kind only for maps, value kind.
    void Write(VKIExportStream& stream) const;
    // A column read without a stored key kind keeps its value kind there.
    void Read(VKIImportStream& stream);
    // Same label and the same encoding as far as the file stores it.
    bool SameAs(const VKDChunkColumn& other) const;
    // The least bytes one cell of this column takes.
    uint32_t MinimumCellBytes() const;

private:
    Zantor::ZTString m_label;
    int32_t m_shape = kShapeSingle;
    int32_t m_keyKind = 0;
    int32_t m_valueKind = 0;
};

class VKDChunkSchema {
public:
    Zantor::ZTString label;
    int32_t version = 0;
    std::vector<VKDChunkColumn> columns;

    int32_t GetColumnCount() const noexcept { return int32_t(columns.size()); }
    VKDChunkColumn GetColumn(int32_t index) const { return columns.at(size_t(index)); }
    void Write(VKIExportStream& stream) const;
    void Read(VKIImportStream& stream);
    // The least bytes one row takes (0 for a row without columns).
    uint64_t MinimumRowBytes() const;
};

// Skips one stored cell of a column by its shape and kinds.
class VKCChunkCellSkipper {
public:
    explicit VKCChunkCellSkipper(const VKDChunkColumn& column) : m_column(column) {}
    bool Skip(VKIImportStream& stream) const;

private:
    VKDChunkColumn m_column;
};

namespace serialize {

// Bytes of a fixed-size value kind; 0 for strings, data and unknown kinds.
uint32_t GetValueKindSize(int32_t kind);
void WriteTableBegin(VKIExportStream& stream);
void WriteTableEnd(VKIExportStream& stream);
// Throw ZTException code 100 unless the next string is "table_begin" ("table_end").
void ReadTableBegin(VKIImportStream& stream);
void ReadTableEnd(VKIImportStream& stream);
// Elements that take no stored bytes are taken up to this count only.
constexpr uint32_t kMaximumEmptyElements = 1024;
// What an element may cost in memory for each stored byte left.
constexpr uint64_t kMemoryPerStoredByte = 16;
// A count of rows or cells that the bytes left can hold, also at memoryBytes an element in memory; else
// ZTException code 1.
uint32_t ReadCount(VKIImportStream& stream, uint64_t minimumElementBytes, uint64_t memoryBytes = 0);
std::shared_ptr<VKCChunkCellSkipper> CreateCellSkipper(const VKDChunkColumn& column);
// Reads past the rows of a table whose schema was just read.
void SkipTable(VKIImportStream& stream, const VKDChunkSchema& schema);

} // namespace serialize

} // namespace Velkor
