// JSON values and the reader.
#include "framework/foundation/ZTJSONValue.h"

#include "framework/foundation/ZTNumeric.h"

#include <boost/rational.hpp>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTStream.h"

namespace Zantor {

namespace detail {
struct JSONMap : std::unordered_map<ZTString, ZTJSONValue, ZTStringHash, ZTStringEqual> {};
} // namespace detail

// ---- containers ----

ZTJSONArray::ZTJSONArray() noexcept = default;
ZTJSONArray::ZTJSONArray(const ZTJSONArray& other) noexcept = default;
ZTJSONArray& ZTJSONArray::operator=(const ZTJSONArray& other) noexcept = default;
ZTJSONArray::~ZTJSONArray() = default;

void ZTJSONArray::Append(const ZTJSONValue& value) {
    if (!m_elements) m_elements = std::make_shared<std::vector<ZTJSONValue>>();
    else if (m_elements.use_count() != 1) m_elements = std::make_shared<std::vector<ZTJSONValue>>(*m_elements);
    m_elements->push_back(value);
}

int32_t ZTJSONArray::GetCount() const noexcept { return m_elements ? static_cast<int32_t>(m_elements->size()) : 0; }

ZTJSONValue ZTJSONArray::GetValue(int32_t index) const {
    if (index < 0 || index >= GetCount()) return ZTJSONValue();
    return (*m_elements)[size_t(index)];
}

ZTJSONObject::ZTJSONObject() noexcept = default;
ZTJSONObject::ZTJSONObject(const ZTJSONObject& other) noexcept = default;
ZTJSONObject& ZTJSONObject::operator=(const ZTJSONObject& other) noexcept = default;
ZTJSONObject::~ZTJSONObject() = default;

ZTJSONValue ZTJSONObject::GetValue(const ZTString& key) const {
    if (!m_members) return ZTJSONValue();
    const auto it = m_members->find(key);
    return it == m_members->end() ? ZTJSONValue() : it->second;
}

void ZTJSONObject::SetValue(const ZTString& key, const ZTJSONValue& value) {
    if (!m_members) m_members = std::make_shared<detail::JSONMap>();
    else if (m_members.use_count() != 1) m_members = std::make_shared<detail::JSONMap>(*m_members);
    m_members->insert_or_assign(key, value);
}

int32_t ZTJSONObject::GetCount() const noexcept { return m_members ? static_cast<int32_t>(m_members->size()) : 0; }

std::vector<ZTString> ZTJSONObject::GetKeys() const {
    std::vector<ZTString> keys;
    if (m_members) {
        keys.reserve(m_members->size());
        for (const auto& member : *m_members) keys.push_back(member.first);
    }
    return keys;
}

// ---- values ----

ZTJSONValue::ZTJSONValue() noexcept : m_kind(kNone), m_integer(0), m_real(0.0), m_boolean(0) {}
ZTJSONValue::ZTJSONValue(const ZTJSONValue& other) noexcept = default;
ZTJSONValue& ZTJSONValue::operator=(const ZTJSONValue& other) noexcept = default;
ZTJSONValue::~ZTJSONValue() = default;

void ZTJSONValue::Reset() noexcept {
    m_integer = 0;
    m_real = 0.0;
    m_string.Clear();
    m_boolean = 0;
    m_array = ZTJSONArray();
    m_object = ZTJSONObject();
}

void ZTJSONValue::SetInteger(int64_t value) {
    Reset();
    m_kind = kInteger;
    m_integer = value;
}

void ZTJSONValue::SetReal(double value) {
    Reset();
    m_kind = kReal;
    m_real = value;
}

void ZTJSONValue::SetString(const ZTString& value) {
    const ZTString copy(value); // value may be this value's own string
    Reset();
    m_kind = kString;
    m_string = copy;
}

void ZTJSONValue::SetBoolean(int32_t value) {
    Reset();
    m_kind = kBoolean;
    m_boolean = value;
}

void ZTJSONValue::SetArray(const ZTJSONArray& value) {
    const ZTJSONArray copy(value);
    Reset();
    m_kind = kArray;
    m_array = copy;
}

void ZTJSONValue::SetObject(const ZTJSONObject& value) {
    const ZTJSONObject copy(value);
    Reset();
    m_kind = kObject;
    m_object = copy;
}

void ZTJSONValue::SetNull() {
    Reset();
    m_kind = kNull;
}

ZTJSONValue::Type ZTJSONValue::GetType() const noexcept {
    switch (m_kind) {
    case kInteger:
    case kReal: return kTypeNumber;
    case kString: return kTypeString;
    case kBoolean: return kTypeBoolean;
    case kArray: return kTypeArray;
    case kObject: return kTypeObject;
    case kNull: return kTypeNull;
    default: return kTypeNone;
    }
}

int64_t ZTJSONValue::GetInteger() const noexcept {
    if (m_kind == kInteger) return m_integer;
    if (m_kind == kReal) return TruncateToInt64(m_real);
    return 0;
}

double ZTJSONValue::GetReal() const noexcept {
    if (m_kind == kReal) return m_real;
    if (m_kind == kInteger) return static_cast<double>(m_integer);
    return 0.0;
}

ZTString ZTJSONValue::GetString() const { return m_kind == kString ? m_string : ZTString(); }
int32_t ZTJSONValue::GetBoolean() const noexcept { return m_kind == kBoolean ? m_boolean : 0; }
ZTJSONArray ZTJSONValue::GetArray() const { return m_kind == kArray ? m_array : ZTJSONArray(); }
ZTJSONObject ZTJSONValue::GetObject() const { return m_kind == kObject ? m_object : ZTJSONObject(); }

// ---- the reader ----

namespace {

// Replies come from the network; a document nested deeper than this is refused rather than allowed to
// exhaust the stack.
constexpr int kMaxDepth = 512;

class ZTJSONReader {
public:
    enum Encoding { kUTF8 = 1, kUTF16BE = 2, kUTF16LE = 3, kUTF32BE = 4, kUTF32LE = 5 };

    explicit ZTJSONReader(const std::shared_ptr<ZTStream>& stream) : m_in(stream), m_size(m_in.GetStreamSize()) {
        uint8_t b[4] = {};
        const int n = static_cast<int>(std::min<int64_t>(4, m_size));
        if (n > 0) m_in.ReadBytes(b, n);
        int64_t start = 0;
        if (n < 2) {
            m_encoding = kUTF8;
        } else if (b[0] == 0xFE && b[1] == 0xFF) {
            m_encoding = kUTF16BE;
            start = 2;
        } else if (b[0] == 0xFF && b[1] == 0xFE) {
            const bool utf32 = n >= 4 && b[2] == 0 && b[3] == 0;
            m_encoding = utf32 ? kUTF32LE : kUTF16LE;
            start = utf32 ? 4 : 2;
        } else if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
            m_encoding = kUTF8;
            start = 3;
        } else if (n >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) {
            m_encoding = kUTF32BE;
            start = 4;
        } else {
            m_encoding = kUTF8;
        }
        // The whole document is taken at once; characters are then decoded from memory.
        m_start = start;
        m_in.Seek(start);
        if (m_encoding == kUTF8 && m_size > start) {
            if (m_size - start > std::numeric_limits<int32_t>::max()) throw ZTException(1, "", 0, "");
            m_buffer.resize(static_cast<size_t>(m_size - start));
            m_in.ReadBytes(m_buffer.data(), static_cast<int32_t>(m_buffer.size()));
        }
    }

    bool Read(ZTJSONValue& out) {
        ReadValue(out, 0);
        // The stream stays after the last character looked at, as if it had been read a character at a time.
        m_in.Seek(m_start + static_cast<int64_t>(m_next));
        return !m_error;
    }

private:
    // Zero, one or two UTF-16 units; zero means the end of the input.
    struct SChar {
        int n = 0;
        char16_t u[2] = {0, 0};
        bool Is(char16_t c) const noexcept { return n == 1 && u[0] == c; }
    };

    // The bytes of a character that runs past the end of the input: the input is damaged.
    const uint8_t* Take(size_t n) {
        if (m_buffer.size() - m_next < n) throw ZTException(1, "", 0, "");
        const uint8_t* p = m_buffer.data() + m_next;
        m_next += n;
        return p;
    }

    SChar ReadCharacter() {
        SChar c;
        if (m_next >= m_buffer.size()) return c;
        const uint32_t lead = m_buffer[m_next++];
        if (lead < 0x80) {
            c.n = 1;
            c.u[0] = static_cast<char16_t>(lead);
        } else if (lead < 0xC0 || (lead >= 0xF8 && lead < 0xFC)) {
            throw ZTException(1, "", 0, "");
        } else if (lead < 0xE0) {
            const uint32_t b1 = *Take(1);
            c.n = 1;
            c.u[0] = static_cast<char16_t>(((lead & 0x1F) << 6) | (b1 & 0x3F));
        } else if (lead < 0xF0) {
            const uint8_t* p = Take(2);
            c.n = 1;
            c.u[0] = static_cast<char16_t>(((lead & 0x0F) << 12) | ((p[0] & 0x3F) << 6) | (p[1] & 0x3F));
        } else if (lead < 0xF8) {
            const uint8_t* p = Take(3);
            const uint32_t v =
                ((lead & 0x07) << 18) | (uint32_t(p[0] & 0x3F) << 12) | (uint32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            if (v < 0x10000) {
                // An over-long form: its value, as the shorter forms give it.
                c.n = 1;
                c.u[0] = static_cast<char16_t>(v);
            } else {
                c.n = 2;
                c.u[0] = static_cast<char16_t>(0xD800 + ((v - 0x10000) >> 10));
                c.u[1] = static_cast<char16_t>(0xDC00 + ((v - 0x10000) & 0x3FF));
            }
        }
        // 0xFC to 0xFF read as the end of the input.
        return c;
    }

    SChar Next() {
        if (m_hasPending) {
            m_hasPending = false;
            return m_pending;
        }
        return ReadCharacter();
    }

    void PushBack(const SChar& c) {
        m_pending = c;
        m_hasPending = true;
    }

    static bool IsBlank(char16_t c) noexcept { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
    static bool IsDelimiter(char16_t c) noexcept {
        return c == u',' || c == u':' || c == u'[' || c == u']' || c == u'{' || c == u'}';
    }

    // The escape after a backslash, read straight from the input.
    bool Escape(std::u16string& text) {
        const SChar e = ReadCharacter();
        if (e.n != 1) return false;
        switch (e.u[0]) {
        case u'b': text.push_back(0x08); return true;
        case u'f': text.push_back(0x0C); return true;
        case u'n': text.push_back(0x0A); return true;
        case u'r': text.push_back(0x0D); return true;
        case u't': text.push_back(0x09); return true;
        case u'u': {
            char16_t digits[4];
            for (char16_t& d : digits) {
                const SChar h = ReadCharacter();
                if (h.n != 1) return false;
                d = h.u[0];
            }
            ZTRational value;
            if (!ParseRational(value, 16, digits, 4)) return false;
            const int64_t whole = value.numerator() / value.denominator();
            text.push_back(static_cast<char16_t>(static_cast<uint64_t>(whole) & 0xFFFF));
            return true;
        }
        default: text.push_back(e.u[0]); return true; // '"', '\', '/' and any other character as itself
        }
    }

    void ReadToken(std::u16string& text, bool& isString) {
        text.clear();
        isString = false;
        bool inString = false;
        bool blankAfter = false;
        for (;;) {
            const SChar c = Next();
            if (c.n == 0) {
                if (inString) m_error = true;
                return;
            }
            if (inString) {
                if (c.Is(u'\\')) {
                    if (!Escape(text)) {
                        m_error = true;
                        return;
                    }
                } else if (c.Is(u'"')) {
                    isString = true;
                    return;
                } else {
                    text.append(c.u, size_t(c.n));
                }
                continue;
            }
            if (c.n == 2) {
                if (blankAfter) {
                    m_error = true;
                    return;
                }
                text.append(c.u, 2);
                continue;
            }
            const char16_t u = c.u[0];
            if (IsBlank(u)) {
                if (!text.empty()) blankAfter = true;
            } else if (IsDelimiter(u)) {
                if (text.empty()) {
                    text.push_back(u);
                } else {
                    PushBack(c);
                }
                return;
            } else if (blankAfter) {
                m_error = true;
                return;
            } else if (u == u'"') {
                if (!text.empty()) {
                    PushBack(c);
                    return;
                }
                inString = true;
            } else {
                text.push_back(u);
            }
        }
    }

    // Replies repeat the same few member names in every record: each name is made once and shared.
    const ZTString& Key(const std::u16string& text) {
        constexpr size_t kMaxKeys = 4096;
        if (auto it = m_keys.find(text); it != m_keys.end()) return it->second;
        if (m_keys.size() >= kMaxKeys) m_keys.clear();
        return m_keys.emplace(text, ZTString(text)).first->second;
    }

    void ReadValue(ZTJSONValue& value, int depth) {
        std::u16string token;
        bool isString;
        ReadToken(token, isString);
        if (m_error) return;
        if (isString) {
            value.SetString(ZTString(token));
            return;
        }
        if (token == u"true") {
            value.SetBoolean(1);
        } else if (token == u"false") {
            value.SetBoolean(0);
        } else if (token == u"null") {
            value.SetNull();
        } else if (ZTRational number; ParseDecimal(number, token.data(), static_cast<int32_t>(token.size()))) {
            if (number.denominator() == 1) value.SetInteger(number.numerator());
            else value.SetReal(static_cast<double>(number.numerator()) / static_cast<double>(number.denominator()));
        } else if (token == u"[" || token == u"{") {
            if (depth >= kMaxDepth) {
                m_error = true;
                return;
            }
            if (token[0] == u'[') ReadArray(value, depth + 1);
            else ReadObject(value, depth + 1);
        } else if (token != u"]") {
            // "]" leaves the value of kind none: that is how an array ends.
            m_error = true;
        }
    }

    void ReadArray(ZTJSONValue& value, int depth) {
        ZTJSONArray array;
        ZTJSONValue element;
        ReadValue(element, depth);
        std::u16string token;
        bool isString;
        while (!m_error) {
            if (element.GetKind() == ZTJSONValue::kNone) break;
            array.Append(element);
            ReadToken(token, isString);
            if (m_error) break;
            if (!isString && token == u",") {
                element = ZTJSONValue();
                ReadValue(element, depth);
                continue;
            }
            if (isString || token != u"]") m_error = true;
            break;
        }
        value.SetArray(array);
    }

    void ReadObject(ZTJSONValue& value, int depth) {
        ZTJSONObject object;
        std::u16string key, token;
        bool keyIsString, isString;
        ReadToken(key, keyIsString);
        while (!m_error) {
            if (!keyIsString && key == u"}") break;
            if (!keyIsString) {
                m_error = true;
                break;
            }
            ReadToken(token, isString);
            if (m_error) break;
            if (isString || token != u":") {
                m_error = true;
                break;
            }
            ZTJSONValue member;
            ReadValue(member, depth);
            if (m_error) break;
            if (member.GetKind() == ZTJSONValue::kNone) {
                m_error = true;
                break;
            }
            object.SetValue(Key(key), member);
            ReadToken(token, isString);
            if (m_error) break;
            if (!isString && token == u",") {
                ReadToken(key, keyIsString);
                continue;
            }
            if (isString || token != u"}") m_error = true;
            break;
        }
        value.SetObject(object);
    }

    ZTImportStream m_in;
    int64_t m_size;
    int64_t m_start = 0;
    std::vector<uint8_t> m_buffer;
    size_t m_next = 0;
    std::unordered_map<std::u16string, ZTString> m_keys;
    int m_encoding = kUTF8;
    SChar m_pending;
    bool m_hasPending = false;
    bool m_error = false;
};

} // namespace

bool ReadJSON(ZTJSONValue& out, const std::shared_ptr<ZTStream>& stream) {
    try {
        ZTJSONReader reader(stream);
        ZTJSONValue value;
        const bool ok = reader.Read(value);
        out = value;
        return ok;
    } catch (...) {
        return false;
    }
}

} // namespace Zantor
