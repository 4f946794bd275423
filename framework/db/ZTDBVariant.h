#pragma once
// A value sent to a column: a kind code and the value, a number by copy, text and bytes borrowed by
// address or kept by shared pointer. Borrowed values must outlive the statement that uses them.
#include <any>
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTStream;

class ZTDBVariant {
public:
    struct SInBinary {
        const void* data = nullptr;
        int32_t size = 0;
    };

    ZTDBVariant() = default;
    explicit ZTDBVariant(int8_t v) : m_kind(1), m_value(v) {}
    explicit ZTDBVariant(uint8_t v) : m_kind(2), m_value(v) {}
    explicit ZTDBVariant(int16_t v) : m_kind(3), m_value(v) {}
    explicit ZTDBVariant(uint16_t v) : m_kind(4), m_value(v) {}
    ZTDBVariant(int32_t v) : m_kind(5), m_value(v) {}
    ZTDBVariant(uint32_t v) : m_kind(6), m_value(v) {}
    ZTDBVariant(int64_t v) : m_kind(7), m_value(v) {}
    ZTDBVariant(uint64_t v) : m_kind(8), m_value(v) {}
    ZTDBVariant(float v) : m_kind(9), m_value(v) {}
    ZTDBVariant(double v) : m_kind(10), m_value(v) {}
    ZTDBVariant(const ZTString& text) : m_kind(11), m_value(&text) {}
    // Borrowing a temporary would leave the statement a dangling address.
    ZTDBVariant(ZTString&&) = delete;
    ZTDBVariant(const char*) = delete;
    ZTDBVariant(ZTData&&) = delete;
    ZTDBVariant(const std::shared_ptr<ZTString>& text) : m_kind(12), m_value(text) {}
    ZTDBVariant(const std::shared_ptr<const ZTString>& text) : m_kind(13), m_value(text) {}
    ZTDBVariant(const void* bytes, int32_t size) : m_kind(14), m_value(SInBinary{bytes, size}) {}
    ZTDBVariant(const ZTData& data) : m_kind(15), m_value(&data) {}
    ZTDBVariant(const std::shared_ptr<ZTData>& data) : m_kind(16), m_value(data) {}
    ZTDBVariant(ZTStream* stream) : m_kind(17), m_value(stream) {}
    ZTDBVariant(const std::shared_ptr<ZTStream>& stream) : m_kind(18), m_value(stream) {}

    int32_t GetKind() const noexcept { return m_kind; }
    // 0 null, 1 integer, 2 real, 3 text, 4 binary.
    int32_t GetValueClass() const noexcept;
    bool IsStream() const noexcept { return m_kind == 17 || m_kind == 18; }

    bool GetInt64(int64_t& out) const;
    bool GetDouble(double& out) const;
    bool GetText(const ZTString*& out) const;
    bool GetBinarySize(int32_t& out) const;
    // Streams give null, 0 and false: their bytes come through ReadStream.
    bool GetBinary(const void*& bytes, int32_t& size) const;
    bool ReadStream(ZTData& out, int32_t offset, int32_t length) const;

private:
    ZTStream* Stream() const;

    int32_t m_kind = 0;
    std::any m_value;
};

// What a link's receiver holds for a cell that is no id (text, bytes, a fraction, a number past 32 bits): a
// link to no row, as a stored -1 reads, never "no link".
constexpr uint32_t kDBDamagedLink = 0xFFFFFFFFu;

// Where a column's value is delivered: a kind code and the caller's storage.
class ZTDBRecvVariant {
public:
    struct SOutBinary {
        void* buffer = nullptr;
        int32_t capacity = 0;
        int32_t size = 0;
    };

    ZTDBRecvVariant() : m_kind(-1) {}
    explicit ZTDBRecvVariant(int8_t* v) : m_kind(0), m_value(v) {}
    explicit ZTDBRecvVariant(uint8_t* v) : m_kind(1), m_value(v) {}
    explicit ZTDBRecvVariant(int16_t* v) : m_kind(2), m_value(v) {}
    explicit ZTDBRecvVariant(uint16_t* v) : m_kind(3), m_value(v) {}
    ZTDBRecvVariant(int32_t* v) : m_kind(4), m_value(v) {}
    ZTDBRecvVariant(uint32_t* v) : m_kind(5), m_value(v) {}
    ZTDBRecvVariant(int64_t* v) : m_kind(6), m_value(v) {}
    ZTDBRecvVariant(uint64_t* v) : m_kind(7), m_value(v) {}
    ZTDBRecvVariant(float* v) : m_kind(8), m_value(v) {}
    ZTDBRecvVariant(double* v) : m_kind(9), m_value(v) {}
    ZTDBRecvVariant(ZTString* v) : m_kind(10), m_value(v) {}
    ZTDBRecvVariant(const std::shared_ptr<ZTString>& v) : m_kind(11), m_value(v) {}
    ZTDBRecvVariant(void* buffer, int32_t capacity) : m_kind(12), m_value(SOutBinary{buffer, capacity, 0}) {}
    ZTDBRecvVariant(ZTData* v) : m_kind(13), m_value(v) {}
    ZTDBRecvVariant(const std::shared_ptr<ZTData>& v) : m_kind(14), m_value(v) {}
    ZTDBRecvVariant(ZTStream* v) : m_kind(15), m_value(v) {}
    ZTDBRecvVariant(const std::shared_ptr<ZTStream>& v) : m_kind(16), m_value(v) {}
    // A link: 0 none, an id of 1 .. 2^32-1, kDBDamagedLink for any other cell. NULL is damage too, unless
    // the column is one that older writers did not have (nullIsNone), whose rows hold NULL for none.
    static ZTDBRecvVariant Link(uint32_t* id, bool nullIsNone = false) {
        ZTDBRecvVariant r;
        r.m_kind = nullIsNone ? 18 : 17;
        r.m_value = id;
        return r;
    }
    // A word of bits or a count that no fraction can stand for: an integer, or a real only when whole, in
    // either reading of 32 bits; any other cell is not held and leaves the word as it was.
    static ZTDBRecvVariant Whole(uint32_t* word) {
        ZTDBRecvVariant r;
        r.m_kind = kWholeKind;
        r.m_value = word;
        return r;
    }

    int32_t GetKind() const noexcept { return m_kind; }
    int32_t GetValueClass() const noexcept;
    // The received byte count of a buffer receiver (kind 12), else 0.
    int32_t GetReceivedSize() const;

    // Whether an integer cell is one the receiver holds: a 8-, 16- or 32-bit word takes either reading of
    // its bits (a DWORD stored signed still arrives), a link 0 .. 2^32-1, a 64-bit word any.
    bool TakesInteger(int64_t value) const noexcept;
    void SetInt64(int64_t value);
    // A cell the receiver cannot hold (text or bytes for a number, a number past its range) or NULL: a link
    // receiver is told, as its constructor says; any other is left as it was.
    void SetNotHeld(bool null);
    void SetDouble(double value);
    void SetText(const char16_t* units, int32_t count);
    // False when the value was not taken: a buffer receiver too small for it.
    bool SetBinary(const void* bytes, uint32_t length);
    bool AppendBinary(const void* bytes, uint32_t length, int32_t total);
    void ClearBinary();

private:
    static constexpr int32_t kWholeKind = 19;
    ZTData* Data() const;
    ZTStream* Stream() const;

    int32_t m_kind;
    std::any m_value;
};

} // namespace Zantor
