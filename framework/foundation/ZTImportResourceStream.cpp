/*
 * Reads a section of big-endian binary data whose header leads to a name, an index of typed fields
 * and a data area. Construction parses the header and the whole index at once; values are decoded
 * only when a reader asks for them by position. Each typed reader goes through FindField, which
 * checks the index entry and moves the stream, and falls back to zero or an empty text when the
 * entry doesn't fit. Nested sections share the parent's stream, so its position is common state
 * that every successful lookup sets afresh.
 */
#include "framework/foundation/ZTImportResourceStream.h"

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTResourceIDTable.h"

namespace Zantor {

namespace {

[[noreturn]] void Throw(int16_t code) { throw ZTException(code, "", 0, ""); }

// Sign-extends, then widens: 0xFFFFFFFC becomes -4, and adding it to a 64-bit stream position
// can't wrap at 32 bits.
int64_t Signed(uint32_t v) { return static_cast<int32_t>(v); }

// Two 32-bit words and one 16-bit type, as ReadHeader consumes them: 4 + 4 + 2.
constexpr int32_t kIndexEntryBytes = 10;

} // namespace

ZTString ReadResourceText(ZTImportStream& stream) {
    const uint32_t count = stream.ReadUInt32BE();
    // Checked before the buffer is sized, so a count larger than the rest of the stream throws
    // instead of causing a huge allocation.
    if (int64_t(count) > stream.GetStreamSize() - stream.GetPosition()) Throw(1);
    ZTString text;
    if (count == 0) return text;
    ZTData bytes;
    stream.ReadBytes(bytes.SetSize(static_cast<int32_t>(count)), static_cast<int32_t>(count));
    UTF8ToString(text, bytes);
    return text;
}

ZTImportResourceStream::ZTImportResourceStream(ZTImportStream& stream) : m_stream(&stream) { ReadHeader(); }

ZTImportResourceStream::ZTImportResourceStream(ZTImportResourceStream& parent, int32_t position)
    : m_stream(parent.m_stream) {
    // On success the stream already stands on the record's payload, which is where ReadHeader
    // takes the child's start; the child's offsets count from there, not from the parent.
    if (parent.FindField(position, kRecord)) {
        ReadHeader();
    } else {
        m_start = m_dataStart = m_stream->GetPosition();
    }
}

// Leaves the stream just past the section, wherever the last read stopped, so a caller reading
// sections in sequence can go on from there.
ZTImportResourceStream::~ZTImportResourceStream() { m_stream->Seek(m_start + m_size); }

void ZTImportResourceStream::ReadHeader() {
    ZTImportStream& s = *m_stream;
    m_start = s.GetPosition();
    const int64_t size = Signed(s.ReadUInt32BE());
    const int64_t nameOffset = Signed(s.ReadUInt32BE());
    const int64_t indexOffset = Signed(s.ReadUInt32BE());
    const int64_t dataOffset = Signed(s.ReadUInt32BE());
    if (size < 0) Throw(1);

    SeekResourcePosition(s, m_start + nameOffset);
    m_name = ReadResourceText(s);

    SeekResourcePosition(s, m_start + indexOffset);
    const uint32_t count = s.ReadUInt32BE();
    // Bounds the resize below by the bytes left: 3 entries need 30. The product is taken in 64
    // bits, so a large count can't wrap past the test.
    if (int64_t(count) * kIndexEntryBytes > s.GetStreamSize() - s.GetPosition()) Throw(1);
    m_fields.resize(count);
    for (Field& f : m_fields) {
        f.offset = static_cast<int32_t>(s.ReadUInt32BE());
        f.size = static_cast<int32_t>(s.ReadUInt32BE());
        f.type = s.ReadUInt16BE();
    }
    m_size = size;
    m_dataStart = m_start + dataOffset;
}

bool ZTImportResourceStream::IsSection(const ZTString& name) const { return ZTString::IsEqual(m_name, name); }

int32_t ZTImportResourceStream::GetFieldType(int32_t position) const noexcept {
    if (position < 0 || position >= GetFieldCount()) return 0;
    return m_fields[size_t(position)].type;
}

// Returns false without moving the stream if the position, type or range doesn't match. With
// m_start 100, m_size 60 and m_dataStart 140, a field at offset 8 with size 8 spans 148 to 156 and
// passes; size 16 would end at 164, beyond 160, and is refused.
bool ZTImportResourceStream::FindField(int32_t position, int32_t type) {
    if (position < 0 || position >= GetFieldCount()) return false;
    const Field& f = m_fields[size_t(position)];
    if (f.type != type) return false;
    const int64_t begin = m_dataStart + f.offset;
    if (f.size < 0 || begin < m_start || begin + f.size > m_start + m_size) return false;
    m_stream->Seek(begin);
    return true;
}

int32_t ZTImportResourceStream::ReadInt32(int32_t position) {
    return FindField(position, kInt32) ? static_cast<int32_t>(m_stream->ReadUInt32BE()) : 0;
}

uint32_t ZTImportResourceStream::ReadUInt32(int32_t position) {
    return FindField(position, kUInt32) ? m_stream->ReadUInt32BE() : 0;
}

uint64_t ZTImportResourceStream::ReadUInt64(int32_t position) {
    return FindField(position, kUInt64) ? m_stream->ReadUInt64BE() : 0;
}

uint16_t ZTImportResourceStream::ReadUInt16(int32_t position) {
    return FindField(position, kUInt16) ? m_stream->ReadUInt16BE() : 0;
}

SPoint ZTImportResourceStream::ReadPoint(int32_t position) {
    SPoint p{0, 0};
    if (FindField(position, kPoint)) {
        p.x = static_cast<int32_t>(m_stream->ReadUInt32BE());
        p.y = static_cast<int32_t>(m_stream->ReadUInt32BE());
    }
    return p;
}

SSize ZTImportResourceStream::ReadSize(int32_t position) {
    SSize s{0, 0};
    if (FindField(position, kSize)) {
        s.width = static_cast<int32_t>(m_stream->ReadUInt32BE());
        s.height = static_cast<int32_t>(m_stream->ReadUInt32BE());
    }
    return s;
}

SRect ZTImportResourceStream::ReadRect(int32_t position) {
    SRect r{0, 0, 0, 0};
    if (FindField(position, kRect)) {
        r.left = static_cast<int32_t>(m_stream->ReadUInt32BE());
        r.top = static_cast<int32_t>(m_stream->ReadUInt32BE());
        r.right = static_cast<int32_t>(m_stream->ReadUInt32BE());
        r.bottom = static_cast<int32_t>(m_stream->ReadUInt32BE());
    }
    return r;
}

ZTString ZTImportResourceStream::ReadString(int32_t position) {
    if (!FindField(position, kString)) return ZTString();
    return ReadResourceText(*m_stream);
}

} // namespace Zantor
