#pragma once
// The framework's text type: UTF-16 units, a value whose copies share one heap array until one of them
// is written (copy on write), with an inline buffer of eight units for the empty string and short text
// built in place. Unit ranges are used as their intersection with {0, length}.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "framework/foundation/SRange.h"
#include "framework/foundation/SharedArrayCount.h"

namespace boost {
template <typename IntType>
class rational;
}

namespace Zantor {

class ZTData;
class ZTString;
class ZTStringFormatParameter;
template <class T>
class ZTSTLHeapAllocator;

namespace detail {
struct SharedArrayCount;
}

// What Split fills and Join reads; an entry may be null. Its storage comes from the framework allocator
// (include framework/foundation/ZTAllocator.h where the list is built or used).
using ZTStringList = std::vector<std::shared_ptr<ZTString>, ZTSTLHeapAllocator<std::shared_ptr<ZTString>>>;
using ZTRational = boost::rational<int64_t>;

// Flag bit of the comparisons and searches: fold "A" to "Z" and U+FF21 to U+FF3A to lower case.
constexpr uint32_t kStringFoldCase = 1;

class ZTString {
public:
    ZTString() noexcept;
    ZTString(const ZTString& other) noexcept;
    // Leaves other empty.
    ZTString(ZTString&& other) noexcept;
    // One unit per byte, the unit of the same value (no code page); null reads as empty.
    ZTString(const char* text);
    // count < 0 throws ZTException code 2.
    ZTString(const char16_t* units, int32_t count);
    ZTString(const ZTString& other, SRange range);
    explicit ZTString(std::u16string_view text);
    virtual ~ZTString();

    ZTString& operator=(const ZTString& other) noexcept;
    ZTString& operator=(ZTString&& other) noexcept;

    void Assign(const char* text);
    void Assign(const char16_t* units, int32_t count);
    // The units before the first 0 among the first maxCount; throws code 2 when there is none.
    void AssignZeroTerminated(const char16_t* units, int32_t maxCount);
    void AssignSubstring(const ZTString& other, SRange range);

    int32_t GetLength() const noexcept { return m_length; }
    // An index outside the text throws ZTException code 2.
    char16_t GetAt(int32_t index) const;
    // Zero-terminated.
    const char16_t* GetBuffer() const noexcept { return m_units ? m_units : m_inline; }
    std::u16string_view GetView() const noexcept { return {GetBuffer(), static_cast<size_t>(m_length)}; }
    // Clones a shared array first.
    char16_t* GetWritableBuffer();
    void Reserve(int32_t count);
    // Sets the length and terminates; new units are undefined. count < 0 throws code 2.
    char16_t* Resize(int32_t count);
    void Clear() noexcept;
    // Units the current buffer holds, terminator included (8 for the inline buffer).
    int32_t GetCapacity() const noexcept { return m_capacity; }

    // Short pieces onto a string of its own with room to spare, the usual appends, are copied here.
    void Append(const char16_t* units, int32_t count) {
        if (count >= 0 && count <= 8 && m_share && m_capacity - m_length > count && detail::IsUnique(m_share)) {
            char16_t* const to = m_units + m_length;
            if (units + count <= to || units >= to + count) {
                for (int32_t i = 0; i < count; ++i) to[i] = units[i];
                to[count] = 0;
                m_length += count;
                return;
            }
        }
        AppendSlow(units, count);
    }
    void Append(const ZTString& other);
    void AppendSubstring(const ZTString& other, SRange range);
    // index == length appends; index outside [0, length] or count < 0 throws code 2.
    void Insert(int32_t index, const char16_t* units, int32_t count);
    void Insert(int32_t index, const ZTString& other);
    void Erase(SRange range);
    // An empty effective range changes nothing, even with units given; count 0 erases.
    void Replace(SRange range, const char16_t* units, int32_t count);
    void Replace(SRange range, const ZTString& other);

    // Replaces every occurrence, going on after each inserted replacement.
    static void ReplaceAll(ZTString& string, const ZTString& pattern, const ZTString& replacement);

    // -1, 0 or 1; a prefix sorts first.
    static int Compare(const ZTString& a, const ZTString& b, uint32_t flags = 0);
    static bool IsEqual(const ZTString& a, const ZTString& b, uint32_t flags = 0);
    static uint32_t Hash(const ZTString& string);

    // The first (last) occurrence inside the effective range; hit is {start, pattern length}.
    static bool Find(SRange& hit, const ZTString& text, SRange range, const ZTString& pattern, uint32_t flags = 0);
    static bool FindLast(SRange& hit, const ZTString& text, SRange range, const ZTString& pattern,
                         uint32_t flags = 0);
    static bool FindInWhole(SRange& hit, const ZTString& text, const ZTString& pattern, uint32_t flags = 0);
    static bool FindLastInWhole(SRange& hit, const ZTString& text, const ZTString& pattern, uint32_t flags = 0);

    // One piece more than separators found.
    static void Split(ZTStringList& list, const ZTString& text, const ZTString& separator, uint32_t flags = 0);
    // Null entries add no text, but separators still stand between all entries.
    static void Join(ZTString& out, const ZTStringList& list, const ZTString& separator);

private:
    using P = ZTStringFormatParameter;

public:
    // printf-like formatting with up to ten parameters (defined with ZTStringFormatParameter).
    static void Format(ZTString& out, const ZTString& format);
    static void Format(ZTString& out, const ZTString& format, const P& p1);
    static void Format(ZTString& out, const ZTString& format, const P& p1, const P& p2);
    static void Format(ZTString& out, const ZTString& format, const P& p1, const P& p2, const P& p3);
    static void Format(ZTString& out, const ZTString& format, const P& p1, const P& p2, const P& p3, const P& p4);
    static void Format(ZTString& out, const ZTString& format, const P& p1, const P& p2, const P& p3, const P& p4,
                       const P& p5);
    static void Format(ZTString& out, const ZTString& format, const P& p1, const P& p2, const P& p3, const P& p4,
                       const P& p5, const P& p6);
    static void Format(ZTString& out, const ZTString& format, const P& p1, const P& p2, const P& p3, const P& p4,
                       const P& p5, const P& p6, const P& p7);
    static void Format(ZTString& out, const ZTString& format, const P& p1, const P& p2, const P& p3, const P& p4,
                       const P& p5, const P& p6, const P& p7, const P& p8);
    static void Format(ZTString& out, const ZTString& format, const P& p1, const P& p2, const P& p3, const P& p4,
                       const P& p5, const P& p6, const P& p7, const P& p8, const P& p9);
    static void Format(ZTString& out, const ZTString& format, const P& p1, const P& p2, const P& p3, const P& p4,
                       const P& p5, const P& p6, const P& p7, const P& p8, const P& p9, const P& p10);

private:
    char16_t* Buffer() noexcept { return m_units ? m_units : m_inline; }
    bool IsUnsharedHeap() const noexcept;
    bool LiesInside(const char16_t* units) const noexcept;
    char16_t* NewArray(int64_t capacity, detail::SharedArrayCount*& count);
    void Attach(char16_t* units, detail::SharedArrayCount* count, int32_t capacity) noexcept;
    void Release() noexcept;
    void AppendUnits(const char16_t* units, int32_t count);
    void AppendSlow(const char16_t* units, int32_t count);

    char16_t* m_units;
    detail::SharedArrayCount* m_share;
    int32_t m_length;
    int32_t m_capacity;
    char16_t m_inline[8];
};

bool IsEmpty(const ZTString& string) noexcept;
// FindInWhole without folding.
bool Contains(const ZTString& text, const ZTString& pattern);

// "a" to "z" and U+FF41 to U+FF5A to their capitals; every other unit unchanged.
constexpr char16_t ToUpperChar(char16_t unit) noexcept {
    return ((unit >= u'a' && unit <= u'z') || (unit >= 0xFF41 && unit <= 0xFF5A)) ? char16_t(unit - 32) : unit;
}
constexpr bool IsHighSurrogate(char16_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t unit) noexcept { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool IsSurrogate(char16_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDFFF; }

// A bad surrogate throws ZTException code 1; the bytes written before it stay.
void EncodeUTF8(ZTData& out, const char16_t* units, int32_t count);
void StringToUTF8(ZTData& out, const ZTString& string);
// A malformed lead byte or a cut sequence throws code 1; the units decoded before it stay.
void UTF8ToString(ZTString& out, const void* bytes, int32_t count);
void UTF8ToString(ZTString& out, const ZTData& data);
// Well-formed UTF-8 only: continuation bytes checked, no overlong form, surrogate or value past U+10FFFF.
bool IsValidUTF8(const void* bytes, int32_t count) noexcept;
bool IsValidShiftJIS(const void* bytes, int32_t count) noexcept;

// Text of unknown encoding: UTF-8, else the ANSI code page, else UTF-16. False leaves out unchanged.
bool DecodeTextBytes(ZTString& out, const void* bytes, int32_t count);
bool DecodeTextBytes(ZTString& out, const ZTData& data);

// Conversions with the system's ANSI code page.
void StringToSystemCodePage(ZTData& out, const char16_t* units, int32_t count);
void StringToSystemCodePage(ZTData& out, const ZTString& string);
void SystemCodePageToString(ZTString& out, const void* bytes, int32_t count);
void SystemCodePageToString(ZTString& out, const ZTData& data);

// Numbers with an optional "-" and point, in base 2 to 36; false leaves result unchanged.
bool ParseRational(ZTRational& result, int32_t base, const char16_t* units, int32_t count);
bool ParseDecimal(ZTRational& result, const ZTString& string);
bool ParseDecimal(ZTRational& result, const char16_t* units, int32_t count);
bool ParseRationalInBase(ZTRational& result, int32_t base, const ZTString& string);
// A text ParseDecimal takes, of any number of digits, or a plain exponent form ("1e+300"), read as the
// nearest double; false, result unchanged, for any other text and for a value beyond the doubles.
bool ParseDecimalDouble(double& result, const ZTString& string);

// Hash and equality for unordered containers keyed by framework strings (exact, case-sensitive).
struct ZTStringHash {
    size_t operator()(const ZTString& s) const noexcept { return ZTString::Hash(s); }
};
struct ZTStringEqual {
    bool operator()(const ZTString& a, const ZTString& b) const noexcept { return a.GetView() == b.GetView(); }
};

} // namespace Zantor
