// JSON values and the reader.
#include "framework/foundation/ZTJSONValue.h"

#include "framework/foundation/ZTNumeric.h"

#include <emmintrin.h>

#include <boost/rational.hpp>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTStream.h"

namespace Zantor {

namespace detail {

struct JSONMember;

// A value as read. Its text, elements or members lie in the same document and are never changed.
struct JSONNode {
    uint32_t kind;
    // Units of a text, elements of an array, members of an object.
    uint32_t count;
    union {
        int64_t integer;
        double real;
        int32_t boolean;
        const char16_t* units;
        const JSONNode* elements;
        const JSONMember* members;
    };
};

struct JSONMember {
    const char16_t* key;
    uint32_t keyLength;
    JSONNode value;

    std::u16string_view Key() const noexcept { return {key, keyLength}; }
};

// Replies hold small objects, searched faster along the list than through a hash; an index is kept once
// an object grows past a few members.
constexpr size_t kIndexFrom = 12;

// An object read with more members than that has a table of member positions after its members.
inline size_t IndexSlots(size_t count) noexcept {
    size_t n = 32;
    while (n < count * 2) n *= 2;
    return n;
}

// Keys come from outside: under a fixed hash a reply can put them all in one slot. A seed of the process
// and a final avalanche leave the low bits that pick the slot unpredictable.
inline uint32_t HashSeed() noexcept {
    static const uint32_t seed = [] {
        try {
            return std::random_device()();
        } catch (...) {
            return uint32_t(reinterpret_cast<uintptr_t>(&seed) >> 4) ^ uint32_t(std::time(nullptr));
        }
    }();
    return seed;
}

inline uint32_t HashUnits(std::u16string_view text) noexcept {
    uint32_t h = 2166136261u ^ HashSeed();
    for (const char16_t u : text) h = (h ^ u) * 16777619u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// The member's value, or null.
const JSONNode* FindMember(const JSONNode& object, std::u16string_view key) noexcept {
    const JSONMember* const members = object.members;
    if (object.count > kIndexFrom) {
        const auto* slots = reinterpret_cast<const uint32_t*>(members + object.count);
        const size_t mask = IndexSlots(object.count) - 1;
        for (size_t i = HashUnits(key) & mask;; i = (i + 1) & mask) {
            if (slots[i] == 0) return nullptr;
            const JSONMember& m = members[slots[i] - 1];
            if (m.Key() == key) return &m.value;
        }
    }
    for (uint32_t i = 0; i < object.count; ++i)
        if (members[i].Key() == key) return &members[i].value;
    return nullptr;
}

// Every node, text and list of one document, in a few blocks freed together.
class JSONDocument {
public:
    // expected: about what the document will take.
    explicit JSONDocument(size_t expected) noexcept
        : m_nextSize(std::clamp<size_t>(expected, 1024, size_t(64) << 20)) {}
    JSONDocument(const JSONDocument&) = delete;
    JSONDocument& operator=(const JSONDocument&) = delete;
    ~JSONDocument() {
        while (m_blocks) {
            Block* const next = m_blocks->next;
            std::free(m_blocks);
            m_blocks = next;
        }
    }

    void* Allocate(size_t bytes, size_t align) {
        const uintptr_t at = (reinterpret_cast<uintptr_t>(m_cursor) + align - 1) & ~uintptr_t(align - 1);
        if (m_cursor && at <= reinterpret_cast<uintptr_t>(m_end) && bytes <= reinterpret_cast<uintptr_t>(m_end) - at) {
            m_cursor = reinterpret_cast<char*>(at + bytes);
            return reinterpret_cast<void*>(at);
        }
        return Grow(bytes);
    }

    JSONNode root{};

private:
    struct alignas(16) Block {
        Block* next;
    };

    void* Grow(size_t bytes) {
        const size_t size = std::max(m_nextSize, sizeof(Block) + bytes);
        m_nextSize = std::min(m_nextSize * 2, size_t(64) << 20);
        auto* block = static_cast<Block*>(std::malloc(size));
        if (!block) throw std::bad_alloc();
        block->next = m_blocks;
        m_blocks = block;
        char* const start = reinterpret_cast<char*>(block + 1);
        m_cursor = start + bytes;
        m_end = reinterpret_cast<char*>(block) + size;
        return start;
    }

    Block* m_blocks = nullptr;
    char* m_cursor = nullptr;
    char* m_end = nullptr;
    size_t m_nextSize;
};

// Members of an object made or changed here, in the order they came.
struct JSONMap {
    using Index = std::unordered_map<ZTString, uint32_t, ZTStringHash, ZTStringEqual>;

    JSONMap() = default;
    JSONMap(const JSONMap& other) : members(other.members) {
        if (other.index) index = std::make_unique<Index>(*other.index);
    }

    ZTJSONValue* Find(const ZTString& key) noexcept {
        if (index) {
            const auto it = index->find(key);
            return it == index->end() ? nullptr : &members[it->second].second;
        }
        const std::u16string_view wanted = key.GetView();
        for (auto& member : members)
            if (member.first.GetView() == wanted) return &member.second;
        return nullptr;
    }

    void Set(ZTString&& key, ZTJSONValue&& value) {
        if (ZTJSONValue* existing = Find(key)) {
            *existing = std::move(value);
            return;
        }
        members.emplace_back(std::move(key), std::move(value));
        if (index) index->emplace(members.back().first, uint32_t(members.size() - 1));
        else if (members.size() > kIndexFrom) IndexAll();
    }

    void IndexAll() {
        index = std::make_unique<Index>();
        index->reserve(members.size() * 2);
        for (size_t i = 0; i < members.size(); ++i) index->emplace(members[i].first, uint32_t(i));
    }

    std::vector<std::pair<ZTString, ZTJSONValue>> members;
    std::unique_ptr<Index> index;
};

// Values over what the reader made, and their copies out of it before a change.
struct JSONBuild {
    using NodeRef = std::shared_ptr<const JSONNode>;

    // owner shares the document that holds node.
    static ZTJSONValue View(const NodeRef& owner, const JSONNode& node) {
        ZTJSONValue value;
        value.m_kind = static_cast<int32_t>(node.kind);
        switch (node.kind) {
        case ZTJSONValue::kInteger: value.m_integer = node.integer; break;
        case ZTJSONValue::kReal: value.m_real = node.real; break;
        case ZTJSONValue::kBoolean: value.m_boolean = node.boolean; break;
        case ZTJSONValue::kString: value.m_shared.emplace<NodeRef>(owner, &node); break;
        case ZTJSONValue::kArray: value.m_shared.emplace<ZTJSONArray>().m_node = NodeRef(owner, &node); break;
        case ZTJSONValue::kObject: value.m_shared.emplace<ZTJSONObject>().m_node = NodeRef(owner, &node); break;
        default: break;
        }
        return value;
    }

    static void OwnElements(ZTJSONArray& array) {
        const JSONNode& node = *array.m_node;
        auto elements = std::make_shared<std::vector<ZTJSONValue>>();
        elements->reserve(node.count);
        for (uint32_t i = 0; i < node.count; ++i) elements->push_back(View(array.m_node, node.elements[i]));
        array.m_elements = std::move(elements);
        array.m_node.reset();
    }

    static void OwnMembers(ZTJSONObject& object) {
        const JSONNode& node = *object.m_node;
        auto map = std::make_shared<JSONMap>();
        map->members.reserve(node.count);
        for (uint32_t i = 0; i < node.count; ++i) {
            const JSONMember& m = node.members[i];
            map->members.emplace_back(ZTString(m.key, static_cast<int32_t>(m.keyLength)), View(object.m_node, m.value));
        }
        if (map->members.size() > kIndexFrom) map->IndexAll();
        object.m_members = std::move(map);
        object.m_node.reset();
    }
};

} // namespace detail

using detail::JSONBuild;
using detail::JSONMember;
using detail::JSONNode;

// ---- containers ----

ZTJSONArray::ZTJSONArray() noexcept = default;
ZTJSONArray::ZTJSONArray(const ZTJSONArray& other) noexcept = default;
ZTJSONArray::ZTJSONArray(ZTJSONArray&& other) noexcept = default;
ZTJSONArray& ZTJSONArray::operator=(const ZTJSONArray& other) noexcept = default;
ZTJSONArray& ZTJSONArray::operator=(ZTJSONArray&& other) noexcept = default;
ZTJSONArray::~ZTJSONArray() = default;

void ZTJSONArray::Append(const ZTJSONValue& value) {
    if (m_node) JSONBuild::OwnElements(*this);
    else if (!m_elements) m_elements = std::make_shared<std::vector<ZTJSONValue>>();
    else if (m_elements.use_count() != 1) m_elements = std::make_shared<std::vector<ZTJSONValue>>(*m_elements);
    m_elements->push_back(value);
}

int32_t ZTJSONArray::GetCount() const noexcept {
    if (m_node) return static_cast<int32_t>(m_node->count);
    return m_elements ? static_cast<int32_t>(m_elements->size()) : 0;
}

ZTJSONValue ZTJSONArray::GetValue(int32_t index) const {
    if (index < 0 || index >= GetCount()) return ZTJSONValue();
    if (m_node) return JSONBuild::View(m_node, m_node->elements[index]);
    return (*m_elements)[size_t(index)];
}

ZTJSONObject::ZTJSONObject() noexcept = default;
ZTJSONObject::ZTJSONObject(const ZTJSONObject& other) noexcept = default;
ZTJSONObject::ZTJSONObject(ZTJSONObject&& other) noexcept = default;
ZTJSONObject& ZTJSONObject::operator=(const ZTJSONObject& other) noexcept = default;
ZTJSONObject& ZTJSONObject::operator=(ZTJSONObject&& other) noexcept = default;
ZTJSONObject::~ZTJSONObject() = default;

ZTJSONValue ZTJSONObject::GetValue(const ZTString& key) const {
    if (m_node) {
        const JSONNode* value = detail::FindMember(*m_node, key.GetView());
        return value ? JSONBuild::View(m_node, *value) : ZTJSONValue();
    }
    if (!m_members) return ZTJSONValue();
    const ZTJSONValue* value = m_members->Find(key);
    return value ? *value : ZTJSONValue();
}

void ZTJSONObject::SetValue(const ZTString& key, const ZTJSONValue& value) {
    ZTJSONValue copy(value); // value may live in this object
    if (m_node) JSONBuild::OwnMembers(*this);
    else if (!m_members) m_members = std::make_shared<detail::JSONMap>();
    else if (m_members.use_count() != 1) m_members = std::make_shared<detail::JSONMap>(*m_members);
    m_members->Set(ZTString(key), std::move(copy));
}

int32_t ZTJSONObject::GetCount() const noexcept {
    if (m_node) return static_cast<int32_t>(m_node->count);
    return m_members ? static_cast<int32_t>(m_members->members.size()) : 0;
}

std::vector<ZTString> ZTJSONObject::GetKeys() const {
    std::vector<ZTString> keys;
    if (m_node) {
        keys.reserve(m_node->count);
        for (uint32_t i = 0; i < m_node->count; ++i)
            keys.emplace_back(m_node->members[i].key, static_cast<int32_t>(m_node->members[i].keyLength));
    } else if (m_members) {
        keys.reserve(m_members->members.size());
        for (const auto& member : m_members->members) keys.push_back(member.first);
    }
    return keys;
}

// ---- values ----

ZTJSONValue::ZTJSONValue() noexcept : m_kind(kNone), m_integer(0) {}
ZTJSONValue::ZTJSONValue(const ZTJSONValue& other) noexcept = default;
ZTJSONValue::ZTJSONValue(ZTJSONValue&& other) noexcept
    : m_kind(other.m_kind), m_integer(other.m_integer), m_shared(std::move(other.m_shared)) {
    other.m_kind = kNone;
    other.m_integer = 0;
    other.m_shared = std::monostate();
}
ZTJSONValue& ZTJSONValue::operator=(const ZTJSONValue& other) noexcept = default;
ZTJSONValue& ZTJSONValue::operator=(ZTJSONValue&& other) noexcept {
    if (this != &other) {
        m_kind = other.m_kind;
        m_integer = other.m_integer;
        m_shared = std::move(other.m_shared);
        other.m_kind = kNone;
        other.m_integer = 0;
        other.m_shared = std::monostate();
    }
    return *this;
}
ZTJSONValue::~ZTJSONValue() = default;

void ZTJSONValue::SetInteger(int64_t value) {
    m_shared = std::monostate();
    m_kind = kInteger;
    m_integer = value;
}

void ZTJSONValue::SetReal(double value) {
    m_shared = std::monostate();
    m_kind = kReal;
    m_real = value;
}

void ZTJSONValue::SetString(const ZTString& value) {
    ZTString copy(value); // value may be this value's own string
    m_kind = kString;
    m_integer = 0;
    m_shared = std::move(copy);
}

void ZTJSONValue::SetBoolean(int32_t value) {
    m_shared = std::monostate();
    m_kind = kBoolean;
    m_integer = 0;
    m_boolean = value;
}

void ZTJSONValue::SetArray(const ZTJSONArray& value) {
    ZTJSONArray copy(value);
    m_kind = kArray;
    m_integer = 0;
    m_shared = std::move(copy);
}

void ZTJSONValue::SetObject(const ZTJSONObject& value) {
    ZTJSONObject copy(value);
    m_kind = kObject;
    m_integer = 0;
    m_shared = std::move(copy);
}

void ZTJSONValue::SetNull() {
    m_shared = std::monostate();
    m_kind = kNull;
    m_integer = 0;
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

ZTString ZTJSONValue::GetString() const {
    if (const ZTString* text = std::get_if<ZTString>(&m_shared)) return *text;
    if (const auto* node = std::get_if<JSONBuild::NodeRef>(&m_shared))
        return ZTString((*node)->units, static_cast<int32_t>((*node)->count));
    return ZTString();
}
int32_t ZTJSONValue::GetBoolean() const noexcept { return m_kind == kBoolean ? m_boolean : 0; }
ZTJSONArray ZTJSONValue::GetArray() const {
    const ZTJSONArray* array = std::get_if<ZTJSONArray>(&m_shared);
    return array ? *array : ZTJSONArray();
}
ZTJSONObject ZTJSONValue::GetObject() const {
    const ZTJSONObject* object = std::get_if<ZTJSONObject>(&m_shared);
    return object ? *object : ZTJSONObject();
}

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
            // A stream in memory is read where it lies, without a copy.
            const auto* memory = dynamic_cast<const ZTDataStream*>(stream.get());
            if (memory && memory->GetBytes() && memory->GetSize() == m_size) {
                m_data = memory->GetBytes() + start;
                m_dataSize = static_cast<size_t>(m_size - start);
            } else {
                m_buffer.resize(static_cast<size_t>(m_size - start));
                m_in.ReadBytes(m_buffer.data(), static_cast<int32_t>(m_buffer.size()));
                m_data = m_buffer.data();
                m_dataSize = m_buffer.size();
            }
        }
    }

    bool Read(ZTJSONValue& out) {
        // Most documents take about twice their size in nodes and UTF-16 text.
        auto document = std::make_shared<detail::JSONDocument>(m_dataSize * 2 + 256);
        m_document = document.get();
        ReadValue(document->root, 0);
        // The stream stays after the last character looked at, as if it had been read a character at a time.
        m_in.Seek(m_start + static_cast<int64_t>(m_next));
        // A value of a kind without storage leaves the document to go now.
        out = JSONBuild::View(JSONBuild::NodeRef(document, &document->root), document->root);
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
        if (m_dataSize - m_next < n) throw ZTException(1, "", 0, "");
        const uint8_t* p = m_data + m_next;
        m_next += n;
        return p;
    }

    SChar ReadCharacter() {
        SChar c;
        if (m_next >= m_dataSize) return c;
        const uint32_t lead = m_data[m_next++];
        if (lead < 0x80) {
            c.n = 1;
            c.u[0] = static_cast<char16_t>(lead);
            return c;
        }
        return ReadMultiByte(lead);
    }

    __attribute__((noinline)) SChar ReadMultiByte(uint32_t lead) {
        SChar c;
        if (lead < 0xC0 || (lead >= 0xF8 && lead < 0xFC)) {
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

    // What a byte is to the tokenizer, by one look-up: plain ASCII that continues a word, a blank, a
    // one-character delimiter, the quote, or a byte from 0x80 on.
    enum ByteClass : uint8_t { kPlainByte, kBlankByte, kDelimiterByte, kQuoteByte, kHighByte };
    static constexpr std::array<uint8_t, 256> kByteClass = [] {
        std::array<uint8_t, 256> c{};
        for (int b = 0x80; b < 256; ++b) c[size_t(b)] = kHighByte;
        for (char b : {' ', '\t', '\n', '\r'}) c[uint8_t(b)] = kBlankByte;
        for (char b : {',', ':', '[', ']', '{', '}'}) c[uint8_t(b)] = kDelimiterByte;
        c[uint8_t('"')] = kQuoteByte;
        return c;
    }();

    static bool IsBlank(char16_t c) noexcept { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
    static bool IsDelimiter(char16_t c) noexcept {
        return c == u',' || c == u':' || c == u'[' || c == u']' || c == u'{' || c == u'}';
    }

    // Four plain hexadecimal digits, or -1.
    static int HexUnit(const char16_t* digits) noexcept {
        int unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char16_t d = digits[i];
            int v;
            if (d >= u'0' && d <= u'9') v = d - u'0';
            else if (d >= u'a' && d <= u'f') v = d - u'a' + 10;
            else if (d >= u'A' && d <= u'F') v = d - u'A' + 10;
            else return -1;
            unit = unit * 16 + v;
        }
        return unit;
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
            if (const int unit = HexUnit(digits); unit >= 0) {
                text.push_back(static_cast<char16_t>(unit));
                return true;
            }
            // Anything else the general parser takes ("-", a point, blanks) as it reads it.
            ZTRational value;
            if (!ParseRational(value, 16, digits, 4)) return false;
            const int64_t whole = value.numerator() / value.denominator();
            text.push_back(static_cast<char16_t>(static_cast<uint64_t>(whole) & 0xFFFF));
            return true;
        }
        default: text.push_back(e.u[0]); return true; // '"', '\', '/' and any other character as itself
        }
    }

    // Out of line: NextToken's delimiter path stays small where it is inlined.
    __attribute__((noinline)) void ReadToken(std::u16string& text, bool& isString) {
        text.clear();
        isString = false;
        bool inString = false;
        bool blankAfter = false;
        if (!m_hasPending) {
            // The usual shapes at the byte level: leading blanks, a one-character delimiter, the opening
            // quote, or the plain characters that begin a word. Everything else is left to the loop.
            const uint8_t* const data = m_data;
            const size_t size = m_dataSize;
            size_t i = m_next;
            while (i < size && kByteClass[data[i]] == kBlankByte) ++i;
            m_next = i;
            if (i < size && data[i] < 0x80) {
                const char16_t u = char16_t(data[i]);
                if (kByteClass[data[i]] == kDelimiterByte) {
                    text.push_back(u);
                    m_next = i + 1;
                    return;
                }
                if (u == u'"') {
                    m_next = i + 1;
                    inString = true;
                } else {
                    size_t j = i;
                    while (j < size && kByteClass[data[j]] == kPlainByte) ++j;
                    AppendWidened(text, data + i, j - i);
                    m_next = j;
                }
            }
        }
        for (;;) {
            if (inString && !m_hasPending) AppendPlainRun(text);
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

    // Where the ASCII run from i stops: at a quote, a backslash, a byte from 0x80 on or the end. Sixteen
    // bytes are tested at a time.
    static size_t PlainRunEnd(const uint8_t* data, size_t i, size_t size) noexcept {
        const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
        for (; i + 16 <= size; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            const __m128i stop = _mm_or_si128(v, _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
            if (const int mask = _mm_movemask_epi8(stop)) return i + size_t(__builtin_ctz(unsigned(mask)));
        }
        while (i < size && data[i] < 0x80 && data[i] != '"' && data[i] != '\\') ++i;
        return i;
    }

    // ASCII bytes appended as UTF-16 units.
    static void AppendWidened(std::u16string& text, const uint8_t* bytes, size_t n) {
        const size_t at = text.size();
        text.resize(at + n);
        char16_t* out = text.data() + at;
        size_t k = 0;
        const __m128i zero = _mm_setzero_si128();
        for (; k + 16 <= n; k += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 8), _mm_unpackhi_epi8(v, zero));
        }
        for (; k < n; ++k) out[k] = char16_t(bytes[k]);
    }

    // Most of a string is ASCII without escapes, with a few characters of two and three bytes between:
    // such a run is taken in one step, each character decoded as ReadMultiByte decodes it.
    void AppendPlainRun(std::u16string& text) {
        const uint8_t* const data = m_data;
        const size_t size = m_dataSize;
        size_t i = m_next;
        for (;;) {
            const size_t begin = i;
            i = PlainRunEnd(data, i, size);
            if (i != begin) AppendWidened(text, data + begin, i - begin);
            if (i >= size || data[i] < 0xC0) break;
            const uint32_t lead = data[i];
            if (lead < 0xE0 && size - i >= 2) {
                text.push_back(static_cast<char16_t>(((lead & 0x1F) << 6) | (data[i + 1] & 0x3F)));
                i += 2;
            } else if (lead >= 0xE0 && lead < 0xF0 && size - i >= 3) {
                text.push_back(static_cast<char16_t>(((lead & 0x0F) << 12) | ((data[i + 1] & 0x3F) << 6) |
                                                     (data[i + 2] & 0x3F)));
                i += 3;
            } else {
                break;
            }
        }
        m_next = i;
    }

    // The common number forms, "-12" and "3.25", without the general parser: the same value and kind
    // it gives (a rational of denominator 1 is an integer), where every quantity is exact in a double.
    static bool ReadPlainNumber(JSONNode& value, const std::u16string& token) {
        constexpr int kMaxDigits = 15; // below 2^53
        size_t i = 0;
        const bool negative = !token.empty() && token[0] == u'-';
        if (negative) ++i;
        int64_t digits = 0, scale = 1;
        int count = 0;
        bool point = false, fraction = false;
        for (; i < token.size(); ++i) {
            const char16_t c = token[i];
            if (c >= u'0' && c <= u'9') {
                if (++count > kMaxDigits) return false;
                digits = digits * 10 + (c - u'0');
                if (point) {
                    scale *= 10;
                    fraction = true;
                }
            } else if (c == u'.' && !point && count > 0) {
                point = true;
            } else {
                return false;
            }
        }
        if (count == 0 || (point && !fraction)) return false;
        if (digits % scale == 0) {
            const int64_t whole = digits / scale;
            SetInteger(value, negative ? -whole : whole);
        } else {
            const double real = static_cast<double>(digits) / static_cast<double>(scale);
            SetReal(value, negative ? -real : real);
        }
        return true;
    }

    static void SetInteger(JSONNode& node, int64_t value) noexcept {
        node.kind = ZTJSONValue::kInteger;
        node.integer = value;
    }
    static void SetReal(JSONNode& node, double value) noexcept {
        node.kind = ZTJSONValue::kReal;
        node.real = value;
    }
    static void SetScalar(JSONNode& node, ZTJSONValue::Kind kind, int32_t boolean) noexcept {
        node.kind = kind;
        node.integer = 0;
        node.boolean = boolean;
    }

    // The units in the document; an empty text points at a terminator of its own.
    const char16_t* Keep(const std::u16string& text) {
        if (text.empty()) return u"";
        auto* units = static_cast<char16_t*>(m_document->Allocate(text.size() * sizeof(char16_t), alignof(char16_t)));
        std::memcpy(units, text.data(), text.size() * sizeof(char16_t));
        return units;
    }

    // Replies repeat the same few member names in every record: each is kept once, found again through
    // a small table, as a record's member names come back in the same order.
    const char16_t* Key(const std::u16string& text) {
        KeySlot& slot = m_keySlots[(text.size() * 31 + (text.empty() ? 0 : text.front() * 7 + text.back())) % kKeySlots];
        if (slot.units && slot.length == text.size() &&
            std::memcmp(slot.units, text.data(), text.size() * sizeof(char16_t)) == 0)
            return slot.units;
        slot.units = Keep(text);
        slot.length = text.size();
        return slot.units;
    }

    // The next token when it is one delimiter: answers its character without filling token, as ReadToken
    // would read it. Otherwise reads the token into token and answers 0.
    char16_t NextToken(std::u16string& token, bool& isString) {
        isString = false;
        if (m_hasPending) {
            if (m_pending.n == 1 && IsDelimiter(m_pending.u[0])) {
                m_hasPending = false;
                return m_pending.u[0];
            }
        } else {
            size_t i = m_next;
            while (i < m_dataSize && kByteClass[m_data[i]] == kBlankByte) ++i;
            if (i < m_dataSize && kByteClass[m_data[i]] == kDelimiterByte) {
                m_next = i + 1;
                return char16_t(m_data[i]);
            }
        }
        ReadToken(token, isString);
        return !isString && token.size() == 1 && IsDelimiter(token[0]) ? token[0] : 0;
    }

    void ReadValue(JSONNode& value, int depth) {
        // Not used once a nested container is entered, so one buffer serves every level.
        std::u16string& token = m_valueToken;
        bool isString;
        const char16_t delimiter = NextToken(token, isString);
        if (m_error) return;
        if (delimiter == u'[' || delimiter == u'{') {
            if (depth >= kMaxDepth) {
                m_error = true;
                return;
            }
            if (delimiter == u'[') ReadArray(value, depth + 1);
            else ReadObject(value, depth + 1);
            return;
        }
        // "]" leaves the value of kind none: that is how an array ends.
        if (delimiter) {
            if (delimiter != u']') m_error = true;
            return;
        }
        if (isString) {
            value.kind = ZTJSONValue::kString;
            value.count = static_cast<uint32_t>(token.size());
            value.units = Keep(token);
            return;
        }
        if (ReadPlainNumber(value, token)) return;
        const std::u16string_view word(token);
        if (word == u"true") {
            SetScalar(value, ZTJSONValue::kBoolean, 1);
        } else if (word == u"false") {
            SetScalar(value, ZTJSONValue::kBoolean, 0);
        } else if (word == u"null") {
            SetScalar(value, ZTJSONValue::kNull, 0);
        } else if (ZTRational number; ParseDecimal(number, token.data(), static_cast<int32_t>(token.size()))) {
            if (number.denominator() == 1) SetInteger(value, number.numerator());
            else SetReal(value, static_cast<double>(number.numerator()) / static_cast<double>(number.denominator()));
        } else {
            m_error = true;
        }
    }

    // Elements are gathered on a stack shared by every level, then copied into the document: a failed
    // element is left out, and so is a failed member below.
    void ReadArray(JSONNode& value, int depth) {
        const size_t first = m_elements.size();
        std::u16string& token = m_delimiterToken;
        bool isString;
        for (;;) {
            JSONNode element{};
            ReadValue(element, depth);
            if (m_error || element.kind == ZTJSONValue::kNone) break;
            m_elements.push_back(element);
            const char16_t delimiter = NextToken(token, isString);
            if (m_error) break;
            if (delimiter == u',') continue;
            if (delimiter != u']') m_error = true;
            break;
        }
        const size_t count = m_elements.size() - first;
        auto* elements = static_cast<JSONNode*>(m_document->Allocate(count * sizeof(JSONNode), alignof(JSONNode)));
        if (count) std::memcpy(elements, m_elements.data() + first, count * sizeof(JSONNode));
        value.kind = ZTJSONValue::kArray;
        value.count = static_cast<uint32_t>(count);
        value.elements = elements;
        m_elements.resize(first);
    }

    void ReadObject(JSONNode& value, int depth) {
        const size_t first = m_members.size();
        // The key is kept before its value is read, so these buffers too serve every level.
        std::u16string& key = m_keyToken;
        std::u16string& token = m_delimiterToken;
        bool keyIsString, isString;
        char16_t delimiter = NextToken(key, keyIsString);
        while (!m_error) {
            if (delimiter == u'}') break;
            if (!keyIsString) {
                m_error = true;
                break;
            }
            delimiter = NextToken(token, isString);
            if (m_error) break;
            if (delimiter != u':') {
                m_error = true;
                break;
            }
            JSONMember member{};
            member.key = Key(key);
            member.keyLength = static_cast<uint32_t>(key.size());
            ReadValue(member.value, depth);
            if (m_error) break;
            if (member.value.kind == ZTJSONValue::kNone) {
                m_error = true;
                break;
            }
            m_members.push_back(member);
            delimiter = NextToken(token, isString);
            if (m_error) break;
            if (delimiter == u',') {
                delimiter = NextToken(key, keyIsString);
                continue;
            }
            if (delimiter != u'}') m_error = true;
            break;
        }
        SetObject(value, first);
        m_members.resize(first);
    }

    static bool SameKey(const JSONMember& a, const JSONMember& b) noexcept {
        return a.keyLength == b.keyLength &&
               (a.key == b.key || std::memcmp(a.key, b.key, a.keyLength * sizeof(char16_t)) == 0);
    }

    // Members from first on the stack, where a later one under the same key replaces the value of the
    // earlier in its place. Keys then are unique.
    size_t Unique(size_t first) {
        JSONMember* const members = m_members.data() + first;
        const size_t count = m_members.size() - first;
        size_t kept = 0;
        if (count <= detail::kIndexFrom) {
            for (size_t i = 0; i < count; ++i) {
                size_t j = 0;
                while (j < kept && !SameKey(members[j], members[i])) ++j;
                if (j < kept) members[j].value = members[i].value;
                else members[kept++] = members[i];
            }
            return kept;
        }
        m_slots.assign(detail::IndexSlots(count), 0);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = 0; i < count; ++i) {
            size_t at = detail::HashUnits(members[i].Key()) & mask;
            while (m_slots[at] && !SameKey(members[m_slots[at] - 1], members[i])) at = (at + 1) & mask;
            if (m_slots[at]) {
                members[m_slots[at] - 1].value = members[i].value;
            } else {
                members[kept] = members[i];
                m_slots[at] = static_cast<uint32_t>(++kept);
            }
        }
        return kept;
    }

    void SetObject(JSONNode& value, size_t first) {
        const size_t count = Unique(first);
        const size_t slots = count > detail::kIndexFrom ? detail::IndexSlots(count) : 0;
        auto* members = static_cast<JSONMember*>(
            m_document->Allocate(count * sizeof(JSONMember) + slots * sizeof(uint32_t), alignof(JSONMember)));
        if (count) std::memcpy(members, m_members.data() + first, count * sizeof(JSONMember));
        if (slots) {
            auto* index = reinterpret_cast<uint32_t*>(members + count);
            std::fill_n(index, slots, 0u);
            for (size_t i = 0; i < count; ++i) {
                size_t at = detail::HashUnits(members[i].Key()) & (slots - 1);
                while (index[at]) at = (at + 1) & (slots - 1);
                index[at] = static_cast<uint32_t>(i + 1);
            }
        }
        value.kind = ZTJSONValue::kObject;
        value.count = static_cast<uint32_t>(count);
        value.members = members;
    }

    ZTImportStream m_in;
    int64_t m_size;
    int64_t m_start = 0;
    // The document's bytes after a byte-order mark: the stream's own or a copy in m_buffer.
    std::vector<uint8_t> m_buffer;
    const uint8_t* m_data = nullptr;
    size_t m_dataSize = 0;
    size_t m_next = 0;
    detail::JSONDocument* m_document = nullptr;
    struct KeySlot {
        const char16_t* units = nullptr;
        size_t length = 0;
    };
    static constexpr size_t kKeySlots = 64;
    std::array<KeySlot, kKeySlots> m_keySlots;
    std::u16string m_valueToken, m_keyToken, m_delimiterToken;
    std::vector<JSONNode> m_elements;
    std::vector<JSONMember> m_members;
    std::vector<uint32_t> m_slots;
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
        out = std::move(value);
        return ok;
    } catch (...) {
        return false;
    }
}

} // namespace Zantor
