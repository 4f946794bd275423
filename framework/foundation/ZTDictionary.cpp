// Dictionaries, value arrays and values, and their stream form.
#include "framework/foundation/ZTDictionary.h"

#include "framework/foundation/ZTNumeric.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <limits>
#include <utility>
#include <variant>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"

namespace Zantor {

namespace {

[[noreturn]] void Malformed() { throw ZTException(1, "", 0, ""); }

// Tags of the stream form; the high nibble selects the form of the length field.
enum : uint8_t {
    kTagString = 0x06,
    kTagData = 0x07,
    kTagEmpty = 0x10,
    kTagBool = 0x11,
    kTagUInt16 = 0x12,
    kTagPositive = 0x13,
    kTagNegative = 0x14,
    kTagDouble = 0x15,
    kTagArray = 0x48,
    kTagDictionary = 0x49,
};

// Deeper nesting is refused as malformed: the stream form comes from files that others may have written.
constexpr int kMaxDepth = 256;

const ZTString& TypeNameKey() {
    static const ZTString key("typename");
    return key;
}

} // namespace

namespace detail {

// What a value of bytes or of an unknown tag holds.
struct DictionaryContent {
    template <class... A>
    explicit DictionaryContent(A&&... a) : value(std::forward<A>(a)...) {}

    std::variant<ZTData, SDictionaryValueUnknown> value;
};

template <int K>
using ContentType = std::conditional_t<K == ZTDictionaryValue::kData, ZTData, SDictionaryValueUnknown>;

// A new content of kind K built in place, to be filled before it is shared.
template <int K, class... A>
std::shared_ptr<DictionaryContent> NewContent(A&&... a) {
    return std::make_shared<DictionaryContent>(std::in_place_type<ContentType<K>>, std::forward<A>(a)...);
}

template <int K>
auto& ContentOf(DictionaryContent& content) {
    return std::get<ContentType<K>>(content.value);
}
template <int K>
const auto& ContentOf(const DictionaryContent& content) {
    return std::get<ContentType<K>>(content.value);
}

double BitsToDouble(uint64_t bits) noexcept {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
uint64_t DoubleToBits(double d) noexcept {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// Entries in the order they were first stored, found through ZTString::Hash: small maps by a scan of
// the keys, larger ones through an open-addressed table of entry numbers. One block holds all entries,
// so that filling a map does not allocate once per entry.
struct DictionaryMap {
    struct Entry {
        // Provided, so that an entry made in place is not zero-filled before its members are built.
        Entry() noexcept {}
        Entry(const ZTString& k, const ZTDictionaryValue& v) : key(k), value(v) {}

        ZTString key;
        ZTDictionaryValue value;
    };

    // Up to this many entries a scan is cheaper than hashing.
    static constexpr size_t kScanned = 8;

    std::vector<Entry> entries;
    // The key's hash in the high half and the entry's number plus one in the low half, so that a probe
    // looks at an entry only when the hashes match; 0 for a free slot. Empty while the map is scanned.
    std::vector<uint64_t> slots;

    // A count known in advance: the table is made at most half full for it, and stays small enough to
    // be looked at from the nearest cache.
    void Reserve(size_t count) {
        entries.reserve(count);
        if (count > kScanned && slots.size() < 2 * count) Rebuild(2 * count);
    }

    const ZTDictionaryValue* Find(const ZTString& key) const {
        uint32_t hash;
        const int32_t i = IndexOf(key, entries.size(), hash);
        return i < 0 ? nullptr : &entries[size_t(i)].value;
    }

    void InsertOrAssign(const ZTString& key, const ZTDictionaryValue& value) {
        uint32_t hash = 0;
        const int32_t i = IndexOf(key, entries.size(), hash);
        if (i >= 0) {
            entries[size_t(i)].value = value;
            return;
        }
        entries.emplace_back(key, value);
        IndexLast(hash);
    }

    // The last entry was filled in place: when its key was there before, the earlier entry takes its
    // value and it goes; otherwise it is indexed.
    void SettleLast() {
        Entry& last = entries.back();
        uint32_t hash = 0;
        const int32_t i = IndexOf(last.key, entries.size() - 1, hash);
        if (i >= 0) {
            entries[size_t(i)].value = std::move(last.value);
            entries.pop_back();
            return;
        }
        IndexLast(hash);
    }

private:
    static size_t Start(uint32_t hash, size_t mask) noexcept { return size_t(hash * 0x9E3779B9u) & mask; }
    static uint64_t Slot(uint32_t hash, size_t number) noexcept { return uint64_t(hash) << 32 | number; }

    // Among the first count entries (all that the table holds); hash is set when the table is in use.
    int32_t IndexOf(const ZTString& key, size_t count, uint32_t& hash) const {
        if (slots.empty()) {
            for (size_t i = 0; i < count; ++i)
                if (entries[i].key.GetView() == key.GetView()) return int32_t(i);
            return -1;
        }
        hash = ZTString::Hash(key);
        const size_t mask = slots.size() - 1;
        for (size_t at = Start(hash, mask);; at = (at + 1) & mask) {
            const uint64_t slot = slots[at];
            if (slot == 0) return -1;
            if (uint32_t(slot >> 32) != hash) continue;
            const size_t i = size_t(uint32_t(slot)) - 1;
            if (entries[i].key.GetView() == key.GetView()) return int32_t(i);
        }
    }

    // hash is the last entry's, when the table is in use.
    void IndexLast(uint32_t hash) {
        if (slots.empty()) {
            if (entries.size() > kScanned) Rebuild(4 * entries.size());
            return;
        }
        if (slots.size() < 2 * entries.size()) Rebuild(4 * entries.size());
        Place(Slot(hash, entries.size()));
    }

    void Place(uint64_t slot) {
        const size_t mask = slots.size() - 1;
        size_t at = Start(uint32_t(slot >> 32), mask);
        while (slots[at] != 0) at = (at + 1) & mask;
        slots[at] = slot;
    }

    // A table of at least the given size; growth asks for four times the entries, so that the table
    // stays at most half full until there are twice as many.
    void Rebuild(size_t least) {
        size_t size = 16;
        while (size < least) size *= 2;
        std::vector<uint64_t> old(size, 0);
        old.swap(slots);
        if (old.empty()) {
            for (size_t i = 0; i < entries.size(); ++i) Place(Slot(ZTString::Hash(entries[i].key), i + 1));
            return;
        }
        for (const uint64_t slot : old)
            if (slot != 0) Place(slot);
    }
};

// ---- writing ----

class DictionaryStreamWriter {
public:
    explicit DictionaryStreamWriter(ZTExportStream& out) : m_out(out) {}

    // Header n | 0x80 for a negative number, then the n magnitude bytes, most significant first.
    void Compact(int64_t value) {
        const bool negative = value < 0;
        const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        const int n = MagnitudeBytes(magnitude);
        m_out.WriteUInt8(static_cast<uint8_t>(n | (negative ? 0x80 : 0)));
        Magnitude(magnitude, n);
    }

    void Key(const ZTString& key) {
        ZTData utf8;
        StringToUTF8(utf8, key);
        Compact(utf8.GetSize());
        m_out.WriteBytes(utf8.GetBytes(), utf8.GetSize());
    }

    void Value(const ZTDictionaryValue& value) {
        const DictionaryContent* content =
            ZTDictionaryValue::HasContent(value.m_kind) ? value.m_content.get() : nullptr;
        switch (value.GetKind()) {
        case ZTDictionaryValue::kEmpty:
            m_out.WriteUInt8(kTagEmpty);
            m_out.WriteUInt8(0);
            break;
        case ZTDictionaryValue::kBool:
            m_out.WriteUInt8(kTagBool);
            m_out.WriteUInt8(1);
            m_out.WriteUInt8(value.m_number != 0 ? 1 : 0);
            break;
        case ZTDictionaryValue::kUInt16:
            m_out.WriteUInt8(kTagUInt16);
            m_out.WriteUInt8(2);
            m_out.WriteUInt16BE(static_cast<uint16_t>(value.m_number));
            break;
        case ZTDictionaryValue::kInt64: {
            const auto v = static_cast<int64_t>(value.m_number);
            const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            const int n = MagnitudeBytes(magnitude);
            m_out.WriteUInt8(v < 0 ? kTagNegative : kTagPositive);
            m_out.WriteUInt8(static_cast<uint8_t>(n));
            Magnitude(magnitude, n);
            break;
        }
        case ZTDictionaryValue::kDouble: {
            m_out.WriteUInt8(kTagDouble);
            m_out.WriteUInt8(8);
            m_out.WriteUInt64BE(value.m_number);
            break;
        }
        case ZTDictionaryValue::kString: String(value.m_text); break;
        case ZTDictionaryValue::kData: {
            const ZTData& data = ContentOf<ZTDictionaryValue::kData>(*content);
            m_out.WriteUInt8(kTagData);
            Compact(data.GetSize());
            m_out.WriteBytes(data.GetBytes(), data.GetSize());
            break;
        }
        case ZTDictionaryValue::kArray: {
            const int64_t at = Open(kTagArray);
            ArrayBody(value.m_array);
            Close(at);
            break;
        }
        case ZTDictionaryValue::kDictionary: {
            const int64_t at = Open(kTagDictionary);
            DictionaryBody(value.m_dictionary);
            Close(at);
            break;
        }
        case ZTDictionaryValue::kUnknown: Unknown(ContentOf<ZTDictionaryValue::kUnknown>(*content)); break;
        }
    }

    void DictionaryBody(const ZTDictionary& dictionary);
    void ArrayBody(const ZTDictionaryValueArray& array);

private:
    static int MagnitudeBytes(uint64_t magnitude) noexcept {
        int n = 0;
        while (magnitude != 0) {
            ++n;
            magnitude >>= 8;
        }
        return n;
    }

    void Magnitude(uint64_t magnitude, int n) {
        for (int i = n - 1; i >= 0; --i) m_out.WriteUInt8(static_cast<uint8_t>(magnitude >> (8 * i)));
    }

    void String(const ZTString& s) {
        ZTData utf8;
        StringToUTF8(utf8, s);
        m_out.WriteUInt8(kTagString);
        Compact(utf8.GetSize());
        m_out.WriteBytes(utf8.GetBytes(), utf8.GetSize());
    }

    void Header(const ZTString& typeName) {
        Compact(1);
        Key(TypeNameKey());
        String(typeName);
    }

    // Tag and a placeholder for the 32-bit byte count of the body.
    int64_t Open(uint8_t tag) {
        m_out.WriteUInt8(tag);
        const int64_t at = m_out.GetPosition();
        m_out.WriteUInt32BE(0);
        return at;
    }

    void Close(int64_t at) {
        const int64_t end = m_out.GetPosition();
        m_out.Seek(at);
        m_out.WriteUInt32BE(static_cast<uint32_t>(end - at - 4));
        m_out.Seek(end);
    }

    // Written back with a length field of its tag's form. One without bytes still writes its tag and a
    // zero length: leaving it out would shift every value after it in its dictionary or array.
    void Unknown(const SDictionaryValueUnknown& unknown) {
        const int32_t count = unknown.bytes ? unknown.bytes->GetSize() : 0;
        m_out.WriteUInt8(unknown.tag);
        switch (unknown.tag & 0xF0) {
        case 0x00: Compact(count); break;
        case 0x10: m_out.WriteUInt8(static_cast<uint8_t>(count)); break;
        case 0x20: m_out.WriteUInt16BE(static_cast<uint16_t>(count)); break;
        default: m_out.WriteUInt32BE(static_cast<uint32_t>(count)); break;
        }
        if (count > 0) m_out.WriteBytes(unknown.bytes->GetBytes(), count);
    }

    ZTExportStream& m_out;
};

// ---- reading ----

class DictionaryStreamReader {
public:
    explicit DictionaryStreamReader(ZTImportStream& in) : m_in(in), m_size(in.GetStreamSize()) {}

    void Value(ZTDictionaryValue& value) { Value(m_in.ReadUInt8(), value); }

    void DictionaryBody(ZTDictionary& dictionary) {
        dictionary.m_typeName.Clear();
        dictionary.m_entries = std::make_shared<DictionaryMap>();
        Header(dictionary.m_typeName);
        const int32_t n = Compact();
        DictionaryMap& map = *dictionary.m_entries;
        // Room for all entries at once, so that nothing is moved or rebuilt while the map fills; an entry
        // takes at least three bytes, so a count the stream cannot hold reserves no more than it can.
        map.Reserve(size_t(std::min<int64_t>(n, Remaining() / 3)));
        for (int32_t i = 0; i < n; ++i) {
            // Read where it will stay; an entry whose value fails is not kept.
            DictionaryMap::Entry& entry = map.entries.emplace_back();
            try {
                Key(entry.key);
                Value(entry.value);
            } catch (...) {
                map.entries.pop_back();
                throw;
            }
            map.SettleLast();
        }
    }

    void ArrayBody(ZTDictionaryValueArray& array) {
        array.m_typeName.Clear();
        array.m_elements.reset();
        Header(array.m_typeName);
        const int32_t n = Compact();
        if (n == 0) return;
        auto elements = std::make_shared<std::vector<ZTDictionaryValue>>();
        // Every value takes at least a tag and a length byte, so a count the bytes cannot hold reserves
        // no more than they can.
        elements->reserve(size_t(std::min<int64_t>(n, Remaining() / 2)));
        array.m_elements = elements;
        for (int32_t i = 0; i < n; ++i) {
            try {
                Value(elements->emplace_back());
            } catch (...) {
                elements->pop_back();
                throw;
            }
        }
    }

private:
    template <ZTDictionaryValue::Kind K>
    static void Put(ZTDictionaryValue& value, std::shared_ptr<DictionaryContent> content) {
        value.Drop();
        value.PutContent(K, std::move(content));
    }

    static void PutNumber(ZTDictionaryValue& value, ZTDictionaryValue::Kind kind, uint64_t number) {
        if (value.m_kind != ZTDictionaryValue::kEmpty) value.Drop();
        value.PutNumber(kind, number);
    }

    // The value is replaced only once its content has been read whole.
    void Value(uint8_t tag, ZTDictionaryValue& value) {
        using V = ZTDictionaryValue;
        const int32_t length = Length(tag);
        const int64_t start = m_in.GetPosition();
        switch (tag) {
        case kTagString: {
            // An empty value, as a fresh entry is, takes the text straight in; it stays empty on a failure.
            if (value.m_kind == V::kEmpty) {
                new (&value.m_text) ZTString();
                try {
                    Utf8(value.m_text, length);
                } catch (...) {
                    value.m_text.~ZTString();
                    value.m_number = 0;
                    throw;
                }
                value.m_kind = V::kString;
            } else {
                ZTString text;
                Utf8(text, length);
                value.Drop();
                value.PutText(std::move(text));
            }
            break;
        }
        case kTagData: Put<V::kData>(value, NewContent<V::kData>(Bytes(length))); break;
        case kTagEmpty: value = ZTDictionaryValue(); break;
        case kTagBool: PutNumber(value, V::kBool, m_in.ReadUInt8()); break;
        case kTagUInt16: PutNumber(value, V::kUInt16, m_in.ReadUInt16BE()); break;
        case kTagPositive:
        case kTagNegative: {
            if (length > 8) Malformed();
            uint64_t magnitude = 0;
            for (int32_t i = 0; i < length; ++i) magnitude = (magnitude << 8) | m_in.ReadUInt8();
            PutNumber(value, V::kInt64, tag == kTagNegative ? 0 - magnitude : magnitude);
            break;
        }
        case kTagDouble: PutNumber(value, V::kDouble, m_in.ReadUInt64BE()); break;
        case kTagArray: {
            ZTDictionaryValueArray array;
            Nested([&] { ArrayBody(array); }, start + length);
            if (value.m_kind != V::kEmpty) value.Drop();
            value.PutArray(std::move(array));
            break;
        }
        case kTagDictionary: {
            ZTDictionary dictionary;
            Nested([&] { DictionaryBody(dictionary); }, start + length);
            if (value.m_kind != V::kEmpty) value.Drop();
            value.PutDictionary(std::move(dictionary));
            break;
        }
        default: {
            auto content = NewContent<V::kUnknown>();
            SDictionaryValueUnknown& unknown = ContentOf<V::kUnknown>(*content);
            unknown.tag = tag;
            if (length > 0) unknown.bytes = std::make_shared<const ZTData>(Bytes(length));
            Put<V::kUnknown>(value, std::move(content));
            break;
        }
        }
        // A value longer than its known content is skipped to its end.
        m_in.Seek(start + length);
    }

    // Counts and lengths only: headers 0 to 8, a value within the signed 32-bit range.
    int32_t Compact() {
        const uint8_t n = m_in.ReadUInt8();
        if (n > 8) Malformed();
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) {
            v = (v << 8) | m_in.ReadUInt8();
            if (v > uint64_t(std::numeric_limits<int32_t>::max())) Malformed();
        }
        return static_cast<int32_t>(v);
    }

    int32_t Length(uint8_t tag) {
        switch (tag & 0xF0) {
        case 0x00: return Compact();
        case 0x10: return m_in.ReadUInt8();
        case 0x20: return m_in.ReadUInt16BE();
        case 0x40: {
            const uint32_t v = m_in.ReadUInt32BE();
            if (v > uint32_t(std::numeric_limits<int32_t>::max())) Malformed();
            return static_cast<int32_t>(v);
        }
        default: Malformed();
        }
    }

    int64_t Remaining() const { return std::max<int64_t>(m_size - m_in.GetPosition(), 0); }

    // Nothing is allocated for bytes the stream does not have.
    void CheckAvailable(int32_t count) const {
        if (count > m_size - m_in.GetPosition()) Malformed();
    }

    ZTData Bytes(int32_t count) {
        CheckAvailable(count);
        ZTData data;
        if (count > 0) m_in.ReadBytes(data.SetSize(count), count);
        return data;
    }

    // Decoded where the bytes lie in the import buffer; only texts longer than the buffer are copied out.
    void Utf8(ZTString& out, int32_t count) {
        if (count > m_in.GetBufferSize()) {
            UTF8ToString(out, Bytes(count));
            return;
        }
        CheckAvailable(count);
        Decode(out, m_in.Fetch(count), count);
    }

    // Plain ASCII, the usual text, is widened here sixteen bytes a step; anything else goes through
    // the full decoder, which starts over.
    static void Decode(ZTString& out, const uint8_t* bytes, int32_t count) {
        // Dropping old units first spares copying them out of a shared array.
        if (out.GetLength() != 0) out.Clear();
        char16_t* units = out.Resize(count);
        int32_t i = 0;
        int high = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= count; i += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            high |= _mm_movemask_epi8(b);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(units + i), _mm_unpacklo_epi8(b, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(units + i + 8), _mm_unpackhi_epi8(b, zero));
        }
        if (i + 8 <= count) {
            const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + i));
            high |= _mm_movemask_epi8(b);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(units + i), _mm_unpacklo_epi8(b, zero));
            i += 8;
        }
#endif
        for (; i < count; ++i) {
            high |= bytes[i] & 0x80;
            units[i] = bytes[i];
        }
        if (high != 0) UTF8ToString(out, bytes, count);
    }

    void Key(ZTString& key) { Utf8(key, Compact()); }

    // Compares the key's bytes in place; only a key spelled otherwise is decoded, as it may still read
    // "typename" (or be malformed).
    bool KeyIsTypeName() {
        static constexpr char kPlain[] = "typename";
        const int32_t count = Compact();
        if (count == 8) {
            CheckAvailable(count);
            const uint8_t* bytes = m_in.Fetch(count);
            if (std::memcmp(bytes, kPlain, 8) == 0) return true;
            ZTString key;
            Decode(key, bytes, count);
            return ZTString::IsEqual(key, TypeNameKey());
        }
        ZTString key;
        Utf8(key, count);
        return ZTString::IsEqual(key, TypeNameKey());
    }

    // Header pairs; the one keyed "typename" names the type (an empty name when it is not a string).
    void Header(ZTString& typeName) {
        // What every writer writes: one pair, "typename" and a string.
        static constexpr uint8_t kUsual[] = {0x01, 0x01, 0x01, 0x08, 't', 'y', 'p', 'e',
                                             'n',  'a',  'm',  'e',  kTagString};
        const int64_t at = m_in.GetPosition();
        if (Remaining() >= int64_t(sizeof kUsual)) {
            if (std::memcmp(m_in.Fetch(sizeof kUsual), kUsual, sizeof kUsual) == 0) {
                Utf8(typeName, Compact());
                return;
            }
            m_in.Seek(at);
        }
        const int32_t h = Compact();
        for (int32_t i = 0; i < h; ++i) {
            const bool named = KeyIsTypeName();
            const uint8_t tag = m_in.ReadUInt8();
            if (named && tag == kTagString) {
                ZTString s;
                Utf8(s, Compact());
                typeName = std::move(s);
                continue;
            }
            ZTDictionaryValue value;
            Value(tag, value);
            if (named) value.GetString(typeName);
        }
    }

    // A body may not run past the byte count in front of it; otherwise its bytes could be read again as
    // the values that follow, once per level of nesting.
    template <class F>
    void Nested(F body, int64_t end) {
        if (m_depth >= kMaxDepth) Malformed();
        ++m_depth;
        body();
        --m_depth;
        if (m_in.GetPosition() > end) Malformed();
    }

    ZTImportStream& m_in;
    int64_t m_size;
    int m_depth = 0;
};

void DictionaryStreamWriter::DictionaryBody(const ZTDictionary& dictionary) {
    Header(dictionary.m_typeName);
    if (!dictionary.m_entries) {
        Compact(0);
        return;
    }
    Compact(static_cast<int64_t>(dictionary.m_entries->entries.size()));
    for (const auto& entry : dictionary.m_entries->entries) {
        Key(entry.key);
        Value(entry.value);
    }
}

void DictionaryStreamWriter::ArrayBody(const ZTDictionaryValueArray& array) {
    Header(array.m_typeName);
    const int32_t n = array.GetCount();
    Compact(n);
    for (int32_t i = 0; i < n; ++i) {
        const ZTDictionaryValue& value = (*array.m_elements)[size_t(i)];
        Value(value);
    }
}

} // namespace detail

using detail::DictionaryContent;

// ---- ZTDictionaryValue ----

ZTDictionaryValue::ZTDictionaryValue() noexcept : m_kind(kEmpty), m_number(0) {}
ZTDictionaryValue::ZTDictionaryValue(const ZTDictionaryValue& other) noexcept : m_kind(kEmpty), m_number(0) {
    PutCopy(other);
}
ZTDictionaryValue& ZTDictionaryValue::operator=(const ZTDictionaryValue& other) noexcept {
    if (this != &other) {
        ZTDictionaryValue copy(other);
        Drop();
        PutMoved(copy);
    }
    return *this;
}
ZTDictionaryValue::ZTDictionaryValue(ZTDictionaryValue&& other) noexcept : m_kind(kEmpty), m_number(0) {
    PutMoved(other);
}
ZTDictionaryValue& ZTDictionaryValue::operator=(ZTDictionaryValue&& other) noexcept {
    if (this != &other) {
        Drop();
        PutMoved(other);
    }
    return *this;
}
ZTDictionaryValue::~ZTDictionaryValue() { Drop(); }

void ZTDictionaryValue::Drop() noexcept {
    switch (m_kind) {
    case kString: m_text.~ZTString(); break;
    case kArray: m_array.~ZTDictionaryValueArray(); break;
    case kDictionary: m_dictionary.~ZTDictionary(); break;
    case kData:
    case kUnknown: m_content.~shared_ptr(); break;
    default: break;
    }
    m_number = 0;
    m_kind = kEmpty;
}

void ZTDictionaryValue::PutNumber(Kind kind, uint64_t number) noexcept {
    m_number = number;
    m_kind = kind;
}

void ZTDictionaryValue::PutText(ZTString&& text) noexcept {
    new (&m_text) ZTString(std::move(text));
    m_kind = kString;
}

void ZTDictionaryValue::PutContent(Kind kind, std::shared_ptr<const detail::DictionaryContent>&& content) noexcept {
    new (&m_content) std::shared_ptr<const detail::DictionaryContent>(std::move(content));
    m_kind = kind;
}

void ZTDictionaryValue::PutArray(ZTDictionaryValueArray&& array) noexcept {
    new (&m_array) ZTDictionaryValueArray(std::move(array));
    m_kind = kArray;
}

void ZTDictionaryValue::PutDictionary(ZTDictionary&& dictionary) noexcept {
    new (&m_dictionary) ZTDictionary(std::move(dictionary));
    m_kind = kDictionary;
}

void ZTDictionaryValue::PutCopy(const ZTDictionaryValue& other) noexcept {
    switch (other.m_kind) {
    case kString: new (&m_text) ZTString(other.m_text); break;
    case kArray: new (&m_array) ZTDictionaryValueArray(other.m_array); break;
    case kDictionary: new (&m_dictionary) ZTDictionary(other.m_dictionary); break;
    case kData:
    case kUnknown: new (&m_content) std::shared_ptr<const detail::DictionaryContent>(other.m_content); break;
    default: m_number = other.m_number; break;
    }
    m_kind = other.m_kind;
}

void ZTDictionaryValue::PutMoved(ZTDictionaryValue& other) noexcept {
    switch (other.m_kind) {
    case kString: PutText(std::move(other.m_text)); break;
    case kArray: PutArray(std::move(other.m_array)); break;
    case kDictionary: PutDictionary(std::move(other.m_dictionary)); break;
    case kData:
    case kUnknown: PutContent(Kind(other.m_kind), std::move(other.m_content)); break;
    default: PutNumber(Kind(other.m_kind), other.m_number); break;
    }
    other.Drop();
}

void ZTDictionaryValue::SetBool(int32_t value) {
    Drop();
    PutNumber(kBool, static_cast<uint64_t>(int64_t(value)));
}
void ZTDictionaryValue::SetUInt16(uint16_t value) {
    Drop();
    PutNumber(kUInt16, value);
}
void ZTDictionaryValue::SetInt64(int64_t value) {
    Drop();
    PutNumber(kInt64, static_cast<uint64_t>(value));
}
void ZTDictionaryValue::SetDouble(double value) {
    Drop();
    PutNumber(kDouble, detail::DoubleToBits(value));
}
void ZTDictionaryValue::SetString(const ZTString& value) {
    ZTString text(value);
    Drop();
    PutText(std::move(text));
}
void ZTDictionaryValue::SetData(const ZTData& value) {
    std::shared_ptr<const DictionaryContent> content = detail::NewContent<kData>(value);
    Drop();
    PutContent(kData, std::move(content));
}
void ZTDictionaryValue::SetArray(const ZTDictionaryValueArray& value) {
    ZTDictionaryValueArray array(value);
    Drop();
    PutArray(std::move(array));
}
void ZTDictionaryValue::SetDictionary(const ZTDictionary& value) {
    ZTDictionary dictionary(value);
    Drop();
    PutDictionary(std::move(dictionary));
}

bool ZTDictionaryValue::GetBool(int32_t& out) const {
    const bool held = m_kind == kBool;
    out = held ? static_cast<int32_t>(m_number) : 0;
    return held;
}

bool ZTDictionaryValue::GetUInt16(uint16_t& out) const {
    const bool held = m_kind == kUInt16;
    out = held ? static_cast<uint16_t>(m_number) : 0;
    return held;
}

bool ZTDictionaryValue::GetInt64(int64_t& out) const {
    if (m_kind == kInt64) {
        out = static_cast<int64_t>(m_number);
        return true;
    }
    if (m_kind == kDouble) {
        out = TruncateToInt64(detail::BitsToDouble(m_number));
        return true;
    }
    out = 0;
    return false;
}

bool ZTDictionaryValue::GetDouble(double& out) const {
    if (m_kind == kDouble) {
        out = detail::BitsToDouble(m_number);
        return true;
    }
    if (m_kind == kInt64) {
        out = static_cast<double>(static_cast<int64_t>(m_number));
        return true;
    }
    out = 0.0;
    return false;
}

bool ZTDictionaryValue::GetString(ZTString& out) const {
    if (m_kind == kString) {
        out = m_text;
        return true;
    }
    out.Clear();
    return false;
}

bool ZTDictionaryValue::GetData(ZTData& out) const {
    if (m_kind == kData) {
        out = detail::ContentOf<kData>(*m_content);
        return true;
    }
    out.Clear();
    return false;
}

bool ZTDictionaryValue::GetArray(ZTDictionaryValueArray& out) const {
    if (m_kind == kArray) {
        out = m_array;
        return true;
    }
    out.DropElements();
    return false;
}

bool ZTDictionaryValue::GetDictionary(ZTDictionary& out) const {
    if (m_kind == kDictionary) {
        out = m_dictionary;
        return true;
    }
    out.Clear();
    return false;
}

void ZTDictionaryValue::Write(ZTExportStream& stream) const {
    detail::DictionaryStreamWriter(stream).Value(*this);
}

void ZTDictionaryValue::Read(ZTImportStream& stream) { detail::DictionaryStreamReader(stream).Value(*this); }

// ---- ZTDictionaryValueArray ----

ZTDictionaryValueArray::ZTDictionaryValueArray() noexcept = default;
ZTDictionaryValueArray::ZTDictionaryValueArray(const ZTDictionaryValueArray& other) noexcept = default;
ZTDictionaryValueArray& ZTDictionaryValueArray::operator=(const ZTDictionaryValueArray& other) noexcept = default;
ZTDictionaryValueArray::ZTDictionaryValueArray(ZTDictionaryValueArray&& other) noexcept = default;
ZTDictionaryValueArray& ZTDictionaryValueArray::operator=(ZTDictionaryValueArray&& other) noexcept = default;
ZTDictionaryValueArray::~ZTDictionaryValueArray() = default;

void ZTDictionaryValueArray::Append(const ZTDictionaryValue& value) {
    if (!m_elements) m_elements = std::make_shared<std::vector<ZTDictionaryValue>>();
    else if (m_elements.use_count() != 1) m_elements = std::make_shared<std::vector<ZTDictionaryValue>>(*m_elements);
    m_elements->push_back(value);
}

void ZTDictionaryValueArray::AppendString(const ZTString& string) {
    ZTDictionaryValue value;
    value.SetString(string);
    Append(value);
}

bool ZTDictionaryValueArray::GetString(ZTString& out, int32_t index) const {
    if (index < 0 || index >= GetCount()) {
        out.Clear();
        return false;
    }
    return (*m_elements)[size_t(index)].GetString(out);
}

void ZTDictionaryValueArray::Write(ZTExportStream& stream) const {
    detail::DictionaryStreamWriter(stream).ArrayBody(*this);
}

void ZTDictionaryValueArray::Read(ZTImportStream& stream) { detail::DictionaryStreamReader(stream).ArrayBody(*this); }

// ---- ZTDictionary ----

ZTDictionary::ZTDictionary() noexcept = default;
ZTDictionary::ZTDictionary(const ZTDictionary& other) noexcept = default;
ZTDictionary& ZTDictionary::operator=(const ZTDictionary& other) noexcept = default;
ZTDictionary::ZTDictionary(ZTDictionary&& other) noexcept = default;
ZTDictionary& ZTDictionary::operator=(ZTDictionary&& other) noexcept = default;
ZTDictionary::~ZTDictionary() = default;

void ZTDictionary::Set(const ZTString& key, const ZTDictionaryValue& value) {
    if (!m_entries) m_entries = std::make_shared<detail::DictionaryMap>();
    else if (m_entries.use_count() != 1) m_entries = std::make_shared<detail::DictionaryMap>(*m_entries);
    m_entries->InsertOrAssign(key, value);
}

void ZTDictionary::SetBool(const ZTString& key, int32_t value) {
    ZTDictionaryValue v;
    v.SetBool(value);
    Set(key, v);
}
void ZTDictionary::SetInt64(const ZTString& key, int64_t value) {
    ZTDictionaryValue v;
    v.SetInt64(value);
    Set(key, v);
}
void ZTDictionary::SetString(const ZTString& key, const ZTString& value) {
    ZTDictionaryValue v;
    v.SetString(value);
    Set(key, v);
}
void ZTDictionary::SetArray(const ZTString& key, const ZTDictionaryValueArray& value) {
    ZTDictionaryValue v;
    v.SetArray(value);
    Set(key, v);
}
void ZTDictionary::SetDictionary(const ZTString& key, const ZTDictionary& value) {
    ZTDictionaryValue v;
    v.SetDictionary(value);
    Set(key, v);
}

const ZTDictionaryValue* ZTDictionary::Find(const ZTString& key) const {
    return m_entries ? m_entries->Find(key) : nullptr;
}

namespace {
// Through an empty value, so that a missing key clears the output exactly as a kind mismatch does.
template <class T, class G>
bool GetThrough(const ZTDictionaryValue* found, T& out, G getter) {
    static const ZTDictionaryValue empty;
    return ((found ? *found : empty).*getter)(out);
}
} // namespace

bool ZTDictionary::GetBool(int32_t& out, const ZTString& key) const {
    return GetThrough(Find(key), out, &ZTDictionaryValue::GetBool);
}
bool ZTDictionary::GetInt64(int64_t& out, const ZTString& key) const {
    return GetThrough(Find(key), out, &ZTDictionaryValue::GetInt64);
}
bool ZTDictionary::GetString(ZTString& out, const ZTString& key) const {
    return GetThrough(Find(key), out, &ZTDictionaryValue::GetString);
}
bool ZTDictionary::GetArray(ZTDictionaryValueArray& out, const ZTString& key) const {
    return GetThrough(Find(key), out, &ZTDictionaryValue::GetArray);
}
bool ZTDictionary::GetDictionary(ZTDictionary& out, const ZTString& key) const {
    return GetThrough(Find(key), out, &ZTDictionaryValue::GetDictionary);
}

void ZTDictionary::Clear() noexcept { m_entries.reset(); }

void ZTDictionary::Write(ZTExportStream& stream) const { detail::DictionaryStreamWriter(stream).DictionaryBody(*this); }

void ZTDictionary::Read(ZTImportStream& stream) { detail::DictionaryStreamReader(stream).DictionaryBody(*this); }

// ---- rectangles ----

namespace {
const ZTString& RectKey(int i) {
    static const ZTString keys[] = {ZTString("left"), ZTString("top"), ZTString("right"), ZTString("bottom")};
    return keys[i];
}
const ZTString& RectType() {
    static const ZTString type("rect");
    return type;
}
} // namespace

void RectToDictionary(ZTDictionary& dictionary, const SRect& rect) {
    dictionary.SetTypeName(RectType());
    const int32_t edges[] = {rect.left, rect.top, rect.right, rect.bottom};
    for (int i = 0; i < 4; ++i) dictionary.SetInt64(RectKey(i), edges[i]);
}

bool DictionaryToRect(SRect& rect, const ZTDictionary& dictionary) {
    if (!dictionary.IsTypeName(RectType())) return false;
    int32_t* edges[] = {&rect.left, &rect.top, &rect.right, &rect.bottom};
    for (int i = 0; i < 4; ++i) {
        int64_t v;
        if (!dictionary.GetInt64(v, RectKey(i))) return false;
        *edges[i] = static_cast<int32_t>(v);
    }
    return true;
}

void SetRectValue(ZTDictionary& dictionary, const ZTString& key, const SRect& rect) {
    ZTDictionary nested;
    RectToDictionary(nested, rect);
    dictionary.SetDictionary(key, nested);
}

bool GetRectValue(SRect& rect, const ZTDictionary& dictionary, const ZTString& key) {
    ZTDictionary nested;
    return dictionary.GetDictionary(nested, key) && DictionaryToRect(rect, nested);
}

} // namespace Zantor
