#pragma once
// Reader of the tagged records of resource packages: a 16-byte header (record size, name offset, index
// offset, data offset; big-endian, relative to the record start), a UTF-8 section name, and an index of
// fields {payload offset from the data start, payload size, 16-bit type}. Fields are addressed by their
// position in the index. A field that is absent, of another type or not inside the record reads as its
// type's default; reading never fails for that reason.
#include <cstdint>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTImportStream;
class ZTRGBColor;

class ZTImportResourceStream {
public:
    enum FieldType : int32_t {
        kRecord = 1,
        kInt32 = 6,
        kUInt32 = 7,
        kUInt64 = 8,
        kUInt16 = 13,
        kPoint = 14,
        kSize = 15,
        kRect = 16,
        kColor = 18,
        kString = 20,
    };

    // The record starting at the stream's position. The stream is borrowed and must outlive the reader.
    // A header or index that points outside the stream, or counts more than it holds, throws ZTException
    // code 1.
    explicit ZTImportResourceStream(ZTImportStream& stream);
    // The nested record in the parent's field at position; the empty record at the stream's current
    // position when that field is not a record inside the parent.
    ZTImportResourceStream(ZTImportResourceStream& parent, int32_t position);
    // Leaves the stream just behind the record.
    virtual ~ZTImportResourceStream();
    ZTImportResourceStream(const ZTImportResourceStream&) = delete;
    ZTImportResourceStream& operator=(const ZTImportResourceStream&) = delete;

    // Exact, unit by unit.
    bool IsSection(const ZTString& name) const;
    const ZTString& GetSectionName() const noexcept { return m_name; }
    int32_t GetFieldCount() const noexcept { return static_cast<int32_t>(m_fields.size()); }
    // 0 for a position outside the index.
    int32_t GetFieldType(int32_t position) const noexcept;
    // True with the stream at the payload; false with the stream untouched.
    bool FindField(int32_t position, int32_t type);

    int32_t ReadInt32(int32_t position);
    uint32_t ReadUInt32(int32_t position);
    uint64_t ReadUInt64(int32_t position);
    uint16_t ReadUInt16(int32_t position);
    SPoint ReadPoint(int32_t position);
    SSize ReadSize(int32_t position);
    SRect ReadRect(int32_t position);
    // Defined with the colour type, in the graphics library.
    ZTRGBColor ReadColor(int32_t position);
    ZTString ReadString(int32_t position);

    ZTImportStream& GetStream() noexcept { return *m_stream; }
    int64_t GetRecordStart() const noexcept { return m_start; }
    int64_t GetRecordSize() const noexcept { return m_size; }
    int64_t GetDataStart() const noexcept { return m_dataStart; }

private:
    struct Field {
        int32_t offset;
        int32_t size;
        uint16_t type;
    };

    void ReadHeader();

    ZTImportStream* m_stream;
    int64_t m_start = 0;
    int64_t m_size = 0;
    int64_t m_dataStart = 0;
    ZTString m_name;
    std::vector<Field> m_fields;
};

// A 32-bit byte count and that many bytes of UTF-8 at the stream's position. A count that the rest of
// the stream cannot hold, or bytes that are not UTF-8, throw ZTException code 1.
ZTString ReadResourceText(ZTImportStream& stream);

} // namespace Zantor
