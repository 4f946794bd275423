// Dictionaries, value arrays and values, and their stream form.
#include "framework/foundation/ZTDictionary.h"

#include "framework/foundation/ZTNumeric.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>
#include <variant>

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

struct DictionaryContent {
    // Alternative i holds kind i + 1.
    std::variant<int32_t, uint16_t, int64_t, double, ZTString, ZTData, ZTDictionaryValueArray, ZTDictionary,
                 SDictionaryValueUnknown>
        value;
};

// ZTString::Hash, declared as one that may throw so that the map keeps each key's hash in its node:
// lookups then compare hashes before units, and rehashing does not hash every key again.
struct DictionaryKeyHash {
    size_t operator()(const ZTString& s) const { return ZTString::Hash(s); }
};

struct DictionaryMap : std::unordered_map<ZTString, ZTDictionaryValue, DictionaryKeyHash, ZTStringEqual> {};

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

    void Value(const ZTDictionaryValue& value, const DictionaryContent* content) {
        switch (value.GetKind()) {
        case ZTDictionaryValue::kEmpty:
            m_out.WriteUInt8(kTagEmpty);
            m_out.WriteUInt8(0);
            break;
        case ZTDictionaryValue::kBool:
            m_out.WriteUInt8(kTagBool);
            m_out.WriteUInt8(1);
            m_out.WriteUInt8(std::get<0>(content->value) != 0 ? 1 : 0);
            break;
        case ZTDictionaryValue::kUInt16:
            m_out.WriteUInt8(kTagUInt16);
            m_out.WriteUInt8(2);
            m_out.WriteUInt16BE(std::get<1>(content->value));
            break;
        case ZTDictionaryValue::kInt64: {
            const int64_t v = std::get<2>(content->value);
            const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            const int n = MagnitudeBytes(magnitude);
            m_out.WriteUInt8(v < 0 ? kTagNegative : kTagPositive);
            m_out.WriteUInt8(static_cast<uint8_t>(n));
            Magnitude(magnitude, n);
            break;
        }
        case ZTDictionaryValue::kDouble: {
            const double d = std::get<3>(content->value);
            uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            m_out.WriteUInt8(kTagDouble);
            m_out.WriteUInt8(8);
            m_out.WriteUInt64BE(bits);
            break;
        }
        case ZTDictionaryValue::kString: String(std::get<4>(content->value)); break;
        case ZTDictionaryValue::kData: {
            const ZTData& data = std::get<5>(content->value);
            m_out.WriteUInt8(kTagData);
            Compact(data.GetSize());
            m_out.WriteBytes(data.GetBytes(), data.GetSize());
            break;
        }
        case ZTDictionaryValue::kArray: {
            const int64_t at = Open(kTagArray);
            ArrayBody(std::get<6>(content->value));
            Close(at);
            break;
        }
        case ZTDictionaryValue::kDictionary: {
            const int64_t at = Open(kTagDictionary);
            DictionaryBody(std::get<7>(content->value));
            Close(at);
            break;
        }
        case ZTDictionaryValue::kUnknown: Unknown(std::get<8>(content->value)); break;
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
        DictionaryMap& entries = *dictionary.m_entries;
        // Room for all entries at once, so that the map is not rehashed while it fills; an entry takes at
        // least three bytes, so a count the stream cannot hold reserves no more than it can.
        entries.reserve(size_t(std::min<int64_t>(n, Remaining() / 3)));
        for (int32_t i = 0; i < n; ++i) {
            ZTString key;
            Key(key);
            ZTDictionaryValue value;
            Value(value);
            entries.insert_or_assign(std::move(key), std::move(value));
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
            ZTDictionaryValue value;
            Value(value);
            elements->push_back(std::move(value));
        }
    }

private:
    template <class T>
    static void Put(ZTDictionaryValue& value, ZTDictionaryValue::Kind kind, T&& content) {
        value.m_content = std::make_shared<const DictionaryContent>(DictionaryContent{std::forward<T>(content)});
        value.m_kind = kind;
    }

    void Value(uint8_t tag, ZTDictionaryValue& value) {
        const int32_t length = Length(tag);
        const int64_t start = m_in.GetPosition();
        switch (tag) {
        case kTagString: {
            ZTString s;
            Utf8(s, length);
            Put(value, ZTDictionaryValue::kString, std::move(s));
            break;
        }
        case kTagData: Put(value, ZTDictionaryValue::kData, Bytes(length)); break;
        case kTagEmpty: value = ZTDictionaryValue(); break;
        case kTagBool: Put(value, ZTDictionaryValue::kBool, int32_t(m_in.ReadUInt8())); break;
        case kTagUInt16: Put(value, ZTDictionaryValue::kUInt16, m_in.ReadUInt16BE()); break;
        case kTagPositive:
        case kTagNegative: {
            if (length > 8) Malformed();
            uint64_t magnitude = 0;
            for (int32_t i = 0; i < length; ++i) magnitude = (magnitude << 8) | m_in.ReadUInt8();
            Put(value, ZTDictionaryValue::kInt64, static_cast<int64_t>(tag == kTagNegative ? 0 - magnitude : magnitude));
            break;
        }
        case kTagDouble: Put(value, ZTDictionaryValue::kDouble, m_in.ReadDoubleBE()); break;
        case kTagArray: {
            ZTDictionaryValueArray array;
            Nested([&] { ArrayBody(array); }, start + length);
            Put(value, ZTDictionaryValue::kArray, std::move(array));
            break;
        }
        case kTagDictionary: {
            ZTDictionary dictionary;
            Nested([&] { DictionaryBody(dictionary); }, start + length);
            Put(value, ZTDictionaryValue::kDictionary, std::move(dictionary));
            break;
        }
        default: {
            SDictionaryValueUnknown unknown;
            unknown.tag = tag;
            if (length > 0) unknown.bytes = std::make_shared<const ZTData>(Bytes(length));
            Put(value, ZTDictionaryValue::kUnknown, std::move(unknown));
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
        UTF8ToString(out, m_in.Fetch(count), count);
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
            UTF8ToString(key, bytes, count);
            return ZTString::IsEqual(key, TypeNameKey());
        }
        ZTString key;
        Utf8(key, count);
        return ZTString::IsEqual(key, TypeNameKey());
    }

    // Header pairs; the one keyed "typename" names the type (an empty name when it is not a string).
    void Header(ZTString& typeName) {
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
    Compact(static_cast<int64_t>(dictionary.m_entries->size()));
    for (const auto& [key, value] : *dictionary.m_entries) {
        Key(key);
        Value(value, value.m_content.get());
    }
}

void DictionaryStreamWriter::ArrayBody(const ZTDictionaryValueArray& array) {
    Header(array.m_typeName);
    const int32_t n = array.GetCount();
    Compact(n);
    for (int32_t i = 0; i < n; ++i) {
        const ZTDictionaryValue& value = (*array.m_elements)[size_t(i)];
        Value(value, value.m_content.get());
    }
}

} // namespace detail

using detail::DictionaryContent;

// ---- ZTDictionaryValue ----

ZTDictionaryValue::ZTDictionaryValue() noexcept : m_kind(kEmpty) {}
ZTDictionaryValue::ZTDictionaryValue(const ZTDictionaryValue& other) noexcept = default;
ZTDictionaryValue& ZTDictionaryValue::operator=(const ZTDictionaryValue& other) noexcept = default;
ZTDictionaryValue::ZTDictionaryValue(ZTDictionaryValue&& other) noexcept
    : m_kind(other.m_kind), m_content(std::move(other.m_content)) {
    other.m_kind = kEmpty;
}
ZTDictionaryValue& ZTDictionaryValue::operator=(ZTDictionaryValue&& other) noexcept {
    if (this != &other) {
        m_kind = other.m_kind;
        m_content = std::move(other.m_content);
        other.m_kind = kEmpty;
    }
    return *this;
}
ZTDictionaryValue::~ZTDictionaryValue() = default;

namespace {
template <class T>
std::shared_ptr<const DictionaryContent> Content(T value) {
    return std::make_shared<const DictionaryContent>(DictionaryContent{std::move(value)});
}

// The content of kind k, or null when the value holds another kind.
template <size_t I>
const auto* Held(int32_t kind, const std::shared_ptr<const DictionaryContent>& content) {
    using T = std::variant_alternative_t<I, decltype(DictionaryContent::value)>;
    if (kind != int32_t(I + 1) || !content) return static_cast<const T*>(nullptr);
    return std::get_if<I>(&content->value);
}
} // namespace

void ZTDictionaryValue::SetBool(int32_t value) {
    m_content = Content(value);
    m_kind = kBool;
}
void ZTDictionaryValue::SetUInt16(uint16_t value) {
    m_content = Content(value);
    m_kind = kUInt16;
}
void ZTDictionaryValue::SetInt64(int64_t value) {
    m_content = Content(value);
    m_kind = kInt64;
}
void ZTDictionaryValue::SetDouble(double value) {
    m_content = Content(value);
    m_kind = kDouble;
}
void ZTDictionaryValue::SetString(const ZTString& value) {
    m_content = Content(value);
    m_kind = kString;
}
void ZTDictionaryValue::SetData(const ZTData& value) {
    m_content = Content(value);
    m_kind = kData;
}
void ZTDictionaryValue::SetArray(const ZTDictionaryValueArray& value) {
    m_content = Content(value);
    m_kind = kArray;
}
void ZTDictionaryValue::SetDictionary(const ZTDictionary& value) {
    m_content = Content(value);
    m_kind = kDictionary;
}

bool ZTDictionaryValue::GetBool(int32_t& out) const {
    const auto* v = Held<0>(m_kind, m_content);
    out = v ? *v : 0;
    return v != nullptr;
}

bool ZTDictionaryValue::GetUInt16(uint16_t& out) const {
    const auto* v = Held<1>(m_kind, m_content);
    out = v ? *v : 0;
    return v != nullptr;
}

bool ZTDictionaryValue::GetInt64(int64_t& out) const {
    if (const auto* v = Held<2>(m_kind, m_content)) {
        out = *v;
        return true;
    }
    if (const auto* d = Held<3>(m_kind, m_content)) {
        out = TruncateToInt64(*d);
        return true;
    }
    out = 0;
    return false;
}

bool ZTDictionaryValue::GetDouble(double& out) const {
    if (const auto* d = Held<3>(m_kind, m_content)) {
        out = *d;
        return true;
    }
    if (const auto* v = Held<2>(m_kind, m_content)) {
        out = static_cast<double>(*v);
        return true;
    }
    out = 0.0;
    return false;
}

bool ZTDictionaryValue::GetString(ZTString& out) const {
    if (const auto* s = Held<4>(m_kind, m_content)) {
        out = *s;
        return true;
    }
    out.Clear();
    return false;
}

bool ZTDictionaryValue::GetData(ZTData& out) const {
    if (const auto* d = Held<5>(m_kind, m_content)) {
        out = *d;
        return true;
    }
    out.Clear();
    return false;
}

bool ZTDictionaryValue::GetArray(ZTDictionaryValueArray& out) const {
    if (const auto* a = Held<6>(m_kind, m_content)) {
        out = *a;
        return true;
    }
    out.DropElements();
    return false;
}

bool ZTDictionaryValue::GetDictionary(ZTDictionary& out) const {
    if (const auto* d = Held<7>(m_kind, m_content)) {
        out = *d;
        return true;
    }
    out.Clear();
    return false;
}

void ZTDictionaryValue::Write(ZTExportStream& stream) const {
    detail::DictionaryStreamWriter(stream).Value(*this, m_content.get());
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
    m_entries->insert_or_assign(key, value);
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
    if (!m_entries) return nullptr;
    const auto it = m_entries->find(key);
    return it == m_entries->end() ? nullptr : &it->second;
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
