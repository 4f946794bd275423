/*
 * Moves numbers, text and raw bytes between records and a file through a fixed-size buffer. The
 * writer's typed calls end in PutBytes, which also counts, so a writer without a file measures a
 * record. The reader's typed calls draw on GetBytes, which refills the buffer when it runs dry and
 * zeroes what the file cannot supply. Both sides must agree on the byte order and on the kind of
 * each text. Destroying a writer does not write its last partial buffer, so Flush has to be called
 * at the end.
 */
#include "Source/ZTVessikLib/CrStream.h"

#include <algorithm>
#include <cstdint>
#include <bit>
#include <cstring>

#include "Source/ZTVessikLib/CrState.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTFileHandle.h"

namespace Hevrin {

namespace {

// Swapping twice restores the value, so the reader uses these too. On a little-endian machine the
// long 1 is stored as 01 00 00 00 when native and as 00 00 00 01 when not.
uint16_t ToFileOrder(uint16_t value, bool native) { return native ? value : __builtin_bswap16(value); }
uint32_t ToFileOrder(uint32_t value, bool native) { return native ? value : __builtin_bswap32(value); }
uint64_t ToFileOrder(uint64_t value, bool native) { return native ? value : __builtin_bswap64(value); }

void TextToBytes(Zantor::ZTData& out, const Zantor::ZTString& text) {
    Zantor::StringToSystemCodePage(out, text);
}

} // namespace

CrBufWriter::CrBufWriter(Zantor::ZTFileHandle* file) : m_file(file) {
    if (m_file) m_buffer = std::make_unique<uint8_t[]>(kCrBufferSize);
}

CrBufWriter::~CrBufWriter() = default;

void CrBufWriter::PutBytes(const void* bytes, int32_t count) {
    if (count <= 0) return;
    m_count += count;
    if (!m_file) return;
    auto* from = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        // Flushing a full buffer first leaves room for at least one byte, so each pass makes
        // progress.
        if (m_used == kCrBufferSize) Flush();
        const int32_t n = std::min(count, kCrBufferSize - m_used);
        std::memcpy(m_buffer.get() + m_used, from, size_t(n));
        m_used += n;
        from += n;
        count -= n;
    }
}

void CrBufWriter::PutLong(int32_t value) {
    const uint32_t v = ToFileOrder(uint32_t(value), m_native);
    PutBytes(&v, 4);
}

void CrBufWriter::PutShort(uint16_t value) {
    const uint16_t v = ToFileOrder(value, m_native);
    PutBytes(&v, 2);
}

void CrBufWriter::PutDouble(double value) {
    const uint64_t v = ToFileOrder(std::bit_cast<uint64_t>(value), m_native);
    PutBytes(&v, 8);
}

void CrBufWriter::PutText(const Zantor::ZTString& text, int32_t kind) {
    if (kind == kCrTextWide) {
        // The length is in bytes, not characters: a text of three units writes 6 and then three
        // shorts, 10 bytes in all.
        PutLong(text.GetLength() * 2);
        for (int32_t i = 0; i < text.GetLength(); ++i) PutShort(uint16_t(text.GetAt(i)));
        return;
    }
    Zantor::ZTData bytes;
    TextToBytes(bytes, text);
    // No length is written, so this kind has to come last: the reader takes everything left in the
    // file.
    if (kind == kCrTextRest) {
        PutBytes(bytes.GetBytes(), bytes.GetSize());
        return;
    }
    uint8_t field[kCrTextField] = {};
    // One byte is kept back for the count in front or the closing zero; longer text is cut, and
    // the unused part of the field stays zero.
    const int32_t n = std::min(bytes.GetSize(), kCrTextField - 1);
    if (kind == kCrTextCounted) {
        field[0] = uint8_t(n);
        std::memcpy(field + 1, bytes.GetBytes(), size_t(n));
    } else {
        std::memcpy(field, bytes.GetBytes(), size_t(n));
    }
    PutBytes(field, kCrTextField);
}

void CrBufWriter::Flush() {
    if (!m_file || m_used == 0) return;
    const int32_t written = m_file->Write(m_buffer.get(), m_used);
    const int32_t wanted = m_used;
    // Emptied before the throw, so the next Flush does not repeat a failed write.
    m_used = 0;
    if (written != wanted) throw CFileException(written);
}

CrBufReader::CrBufReader(Zantor::ZTFileHandle& file)
    : m_file(file), m_buffer(std::make_unique<uint8_t[]>(kCrBufferSize)) {}

bool CrBufReader::Fill() {
    m_next = 0;
    m_size = std::max(m_file.Read(m_buffer.get(), kCrBufferSize), 0);
    return m_size > 0;
}

bool CrBufReader::GetBytes(void* out, int32_t count) {
    auto* to = static_cast<uint8_t*>(out);
    while (count > 0) {
        if (m_next == m_size && !Fill()) {
            std::memset(to, 0, size_t(count));
            return false;
        }
        const int32_t n = std::min(count, m_size - m_next);
        std::memcpy(to, m_buffer.get() + m_next, size_t(n));
        m_next += n;
        to += n;
        count -= n;
    }
    return true;
}

bool CrBufReader::GetLong(int32_t& value) {
    uint32_t v = 0;
    const bool ok = GetBytes(&v, 4);
    value = int32_t(ToFileOrder(v, m_native));
    return ok;
}

bool CrBufReader::GetShort(uint16_t& value) {
    uint16_t v = 0;
    const bool ok = GetBytes(&v, 2);
    value = ToFileOrder(v, m_native);
    return ok;
}

bool CrBufReader::GetDouble(double& value) {
    uint64_t v = 0;
    const bool ok = GetBytes(&v, 8);
    value = std::bit_cast<double>(ToFileOrder(v, m_native));
    return ok;
}

bool CrBufReader::GetText(Zantor::ZTString& text, int32_t kind) {
    text.Clear();
    if (kind == kCrTextWide) {
        int32_t bytes = 0;
        // Checked before the string is allocated, so a corrupt length cannot ask for more than the
        // file still holds; an odd one would split a unit.
        if (!GetLong(bytes) || bytes < 0 || bytes % 2 != 0 || bytes > GetRemaining()) return false;
        std::u16string units(size_t(bytes / 2), u'\0');
        for (auto& u : units) {
            uint16_t v = 0;
            if (!GetShort(v)) return false;
            u = char16_t(v);
        }
        text = Zantor::ZTString(std::u16string_view(units));
        return true;
    }
    if (kind == kCrTextRest) {
        const int64_t rest = GetRemaining();
        if (rest > INT32_MAX) return false;
        std::string bytes(size_t(rest), '\0');
        const bool ok = GetBytes(bytes.data(), int32_t(bytes.size()));
        Zantor::SystemCodePageToString(text, bytes.data(), int32_t(bytes.size()));
        return ok;
    }
    uint8_t field[kCrTextField];
    if (!GetBytes(field, kCrTextField)) return false;
    const uint8_t* begin = kind == kCrTextCounted ? field + 1 : field;
    const int32_t limit = kCrTextField - 1;
    // A counted field gives its length in the first byte; a terminated one ends at the first zero
    // or, lacking one, at the limit.
    const int32_t n = kind == kCrTextCounted
                          ? int32_t(field[0])
                          : int32_t(std::find(begin, begin + limit, 0) - begin);
    Zantor::SystemCodePageToString(text, begin, std::min(n, limit));
    return true;
}

int64_t CrBufReader::GetRemaining() const {
    // The file position is already past everything buffered, so the unread buffered bytes are
    // added. For a 100-byte file wholly buffered with 30 bytes used, that is 0 + 70 = 70.
    const int64_t left = int64_t(m_file.GetSize()) - int64_t(m_file.GetPosition());
    return std::max<int64_t>(left, 0) + (m_size - m_next);
}

const Zantor::ZTString& CrBufReader::GetPath() const { return m_file.GetPath(); }

} // namespace Hevrin
