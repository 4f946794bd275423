#include "velkor/motion/VKCXmlTreeBinary.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTStream.h"
#include "velkor/file/VKCExporterManager.h"

namespace Velkor {

namespace {

using Zantor::ZTString;
using Tree = VKCXmlTreeBinary;

constexpr int32_t kTreeHeaderSize = 16;
constexpr char kTagWithCrc[4] = {'b', 'i', 'n', 'c'};
constexpr char kTagWithoutCrc[4] = {'b', 'i', 'n', ' '};

// Fills the place from the caller's line.
[[noreturn]] void ThrowTree(int16_t code, const char* reason, const char* file = __builtin_FILE(),
                            int32_t line = __builtin_LINE()) {
    throw Zantor::ZTException(code, file, line, reason);
}

// What reading takes in memory for each part of a tree, as the reader counts it before building the part
// and the writer checks it, so that nothing is written that could not be read. make_shared adds 16 bytes
// of counts to each object; a table text takes its record and two bytes per UTF-8 byte at most.
constexpr uint64_t kSharedCost = 16;

// The heap a separate allocation of `bytes` takes: its size word, rounded to 16, and never less than the
// allocator's least block, so that a tree of many small arrays and lists is counted as it lies.
constexpr uint64_t HeapReadCost(uint64_t bytes) {
    constexpr uint64_t kSizeWord = 8, kAlignment = 16, kLeastBlock = 32;
    return bytes == 0 ? 0 : std::max(kLeastBlock, (bytes + kSizeWord + kAlignment - 1) / kAlignment * kAlignment);
}

constexpr uint64_t kRootReadCost = HeapReadCost(kSharedCost + sizeof(Tree::Node));
constexpr uint64_t kTextReadCost = sizeof(ZTString);
constexpr uint64_t kTextByteReadCost = sizeof(char16_t);
// A node's pointers to its attributes and children.
constexpr uint64_t kSlotReadCost = sizeof(std::shared_ptr<Tree::Node>);
// A single matrix lies apart from its object.
constexpr uint64_t kMatrixReadCost = HeapReadCost(sizeof(Imath::M44f));

// Nodes, attributes and values are read into shared blocks, every pointer to a part sharing its block's
// counts: a part costs its own size, not a separate object and its counts each. Blocks grow from 16 parts
// to 1,024, so a small tree takes little and a large one stays in blocks the allocator keeps in its heap.
// A node's children lie in blocks of their own (a block holding a node's parent would keep itself alive);
// attributes and values, which point at nothing, share the tree's blocks.
constexpr uint64_t kBlockReadCost = HeapReadCost(kSharedCost + sizeof(std::vector<Tree::Node>));
constexpr size_t kFirstBlockParts = 16;
constexpr size_t kLargestBlockParts = 1024;

// The parts the block after `blocksBefore` others holds, of the `left` still to come.
size_t BlockParts(size_t blocksBefore, uint64_t left) {
    const size_t grown = blocksBefore >= 6 ? kLargestBlockParts : kFirstBlockParts << blocksBefore;
    return size_t(std::min<uint64_t>(grown, left));
}

// The blocks `count` parts of `size` bytes take; with `countKnown` false the last block is laid whole, as
// the reader must when it cannot know how many follow.
uint64_t BlocksReadCost(uint64_t count, uint64_t size, bool countKnown) {
    const uint64_t unknown = std::numeric_limits<uint64_t>::max();
    uint64_t cost = 0;
    for (size_t blocks = 0; count > 0; ++blocks) {
        const size_t parts = BlockParts(blocks, countKnown ? count : unknown);
        cost += kBlockReadCost + HeapReadCost(parts * size);
        count -= std::min<uint64_t>(count, parts);
    }
    return cost;
}

// Parts of one kind laid in blocks as they are read.
template <class T>
class PartBlocks {
public:
    // `count` parts are to come; 0 when the reader cannot tell.
    explicit PartBlocks(uint64_t count = 0) : m_left(count == 0 ? std::numeric_limits<uint64_t>::max() : count) {}

    // The memory the next part takes: a whole block when one begins, else nothing.
    uint64_t NextCost() const {
        return Full() ? kBlockReadCost + HeapReadCost(BlockParts(m_blocks, m_left) * sizeof(T)) : 0;
    }

    template <class... Args>
    std::shared_ptr<T> Emplace(Args&&... args) {
        if (Full()) {
            m_parts = BlockParts(m_blocks++, m_left);
            m_block = std::make_shared<std::vector<T>>();
            m_block->reserve(m_parts);
        }
        --m_left;
        return std::shared_ptr<T>(m_block, &m_block->emplace_back(std::forward<Args>(args)...));
    }

private:
    bool Full() const noexcept { return !m_block || m_block->size() == m_parts; }

    std::shared_ptr<std::vector<T>> m_block;
    size_t m_parts = 0;
    size_t m_blocks = 0;
    uint64_t m_left;
};

// The entries, resized to the count: the reader fills them where they lie.
template <class T>
std::vector<T>& Resized(std::vector<T>& entries, size_t count) {
    entries.resize(count);
    return entries;
}

// One entry of an array value; 0 for a type that is no array.
uint64_t EntryReadCost(int32_t type) {
    switch (type) {
    case Tree::SingleArray: return sizeof(float);
    case Tree::ByteArray: return 1;
    case Tree::Int32Array: return sizeof(int32_t);
    case Tree::StringArray: return sizeof(ZTString);
    case Tree::Float2Array: return sizeof(Imath::V2f);
    case Tree::Float3Array: return sizeof(Imath::V3f);
    case Tree::QuatArray: return sizeof(Imath::Quatf);
    case Tree::Matrix44Array: return sizeof(Imath::M44f);
    default: return 0;
    }
}

// Signature cut to 8 characters, padded with zeros.
void SignatureBytes(const char* signature, uint8_t (&bytes)[8]) {
    std::memset(bytes, 0, sizeof bytes);
    for (size_t i = 0; signature && i < sizeof bytes && signature[i]; ++i) bytes[i] = uint8_t(signature[i]);
}

// A stored signature ends at its first zero byte; anything after that is ignored.
bool SignatureMatches(const uint8_t* stored, const char* signature) {
    uint8_t wanted[8];
    SignatureBytes(signature, wanted);
    for (size_t i = 0; i < 8; ++i) {
        if (stored[i] != wanted[i]) return false;
        if (stored[i] == 0) return true;
    }
    return true;
}

// The body as it is built: texts to table positions in first-appearance order, then the bytes.
class XmlTreeBodyWriter {
public:
    XmlTreeBodyWriter() { RegisterTypeNames(); }

    void CollectStrings(const Tree::Node& node) {
        AddString(node.name);
        // Name, type and the two counts, the attribute pairs and the payload: the body is sized once.
        m_nodeBytes += 16 + 8 * uint64_t(node.attributes.size());
        m_readCost += HeapReadCost(kSlotReadCost * node.attributes.size()) +
                      HeapReadCost(kSlotReadCost * node.children.size()) +
                      BlocksReadCost(node.children.size(), sizeof(Tree::Node), true);
        m_attributes += node.attributes.size();
        if (node.value) {
            ++m_objects;
            m_readCost += HeapReadCost(EntryCount(*node.value) * EntryReadCost(node.value->type));
            if (node.value->type == Tree::Matrix44) m_readCost += kMatrixReadCost;
            if (node.value->type == Tree::String) AddString(node.value->GetStringValue());
            if (node.value->type == Tree::StringArray)
                for (const ZTString& s : node.value->GetStringArray()) AddString(s);
            m_nodeBytes += PayloadSize(*node.value);
        }
        for (const auto& a : node.attributes) {
            AddString(a->name);
            AddString(a->value);
        }
        for (const auto& child : node.children) CollectStrings(*child);
    }

    void WriteStringTable() {
        // At most three UTF-8 bytes per unit and five length bytes per text.
        uint64_t tableBytes = 4;
        for (const ZTString& text : m_table) tableBytes += 5 + 3 * uint64_t(text.GetLength());
        m_bytes.reserve(size_t(tableBytes + m_nodeBytes));
        PutInt32(int32_t(m_table.size()));
        Zantor::ZTData utf8;
        for (const ZTString& text : m_table) {
            Zantor::StringToUTF8(utf8, text);
            m_readCost += kTextReadCost + kTextByteReadCost * uint64_t(utf8.GetSize());
            for (uint32_t length = uint32_t(utf8.GetSize());;) {
                const uint8_t low = length & 0x7F;
                length >>= 7;
                if (length == 0) {
                    m_bytes.push_back(low);
                    break;
                }
                m_bytes.push_back(low | 0x80);
            }
            m_bytes.insert(m_bytes.end(), utf8.GetBytes(), utf8.GetBytes() + utf8.GetSize());
        }
    }

    void WriteNode(const Tree::Node& node) {
        WriteStringRef(node.name);
        WriteObject(node.value.get());
        PutInt32(int32_t(node.attributes.size()));
        for (const auto& a : node.attributes) {
            WriteStringRef(a->name);
            WriteStringRef(a->value);
        }
        PutInt32(int32_t(node.children.size()));
        for (const auto& child : node.children) WriteNode(*child);
    }

    const std::vector<uint8_t>& GetBytes() const noexcept { return m_bytes; }
    // What reading the body would take in memory, as the reader counts it: known once the table is written.
    uint64_t GetReadCost() const noexcept {
        return m_readCost + BlocksReadCost(m_attributes, sizeof(Tree::Attribute), false) +
               BlocksReadCost(m_objects, sizeof(Tree::Object), false);
    }

private:
    // The entries of an array value; 0 for a type that is no array.
    static uint64_t EntryCount(const Tree::Object& o) {
        switch (o.type) {
        case Tree::SingleArray: return o.GetSingleArray().size();
        case Tree::ByteArray: return o.GetByteArray().size();
        case Tree::Int32Array: return o.GetInt32Array().size();
        case Tree::StringArray: return o.GetStringArray().size();
        case Tree::Float2Array: return o.GetFloat2Array().size();
        case Tree::Float3Array: return o.GetFloat3Array().size();
        case Tree::QuatArray: return o.GetQuatArray().size();
        case Tree::Matrix44Array: return o.GetMatrix44Array().size();
        default: return 0;
        }
    }

    static uint64_t PayloadSize(const Tree::Object& o) {
        static constexpr uint8_t kWidths[Tree::TypeCount] = {1, 1, 2, 2, 4, 4, 4, 8, 4, 8, 12,
                                                             16, 64, 4, 1, 4, 4, 8, 12, 16, 64};
        if (o.type < 0 || o.type >= Tree::TypeCount) return 0;
        if (o.type < Tree::SingleArray) return kWidths[o.type];
        return 4 + EntryCount(o) * kWidths[o.type];
    }

    void RegisterTypeNames() {
        AddString(ZTString(Tree::NullTypeName));
        for (const char* name : Tree::TypeNames) AddString(ZTString(name));
    }

    // Runs of one text (a curve's interpolation names, say) skip the hash through the last-hit cache.
    int32_t IndexOf(const ZTString& text) {
        if (m_lastIndex >= 0 && text.GetView() == m_table[size_t(m_lastIndex)].GetView()) return m_lastIndex;
        m_lastIndex = m_index.at(text);
        return m_lastIndex;
    }

    void AddString(const ZTString& text) {
        if (m_lastIndex >= 0 && text.GetView() == m_table[size_t(m_lastIndex)].GetView()) return;
        const auto entry = m_index.emplace(text, int32_t(m_table.size()));
        if (entry.second) m_table.push_back(text);
        m_lastIndex = entry.first->second;
    }

    uint8_t* Grow(size_t count) {
        const size_t at = m_bytes.size();
        m_bytes.resize(at + count);
        return m_bytes.data() + at;
    }
    static void Store32(uint8_t* p, uint32_t v) noexcept {
        p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
    }
    void PutUInt32(uint32_t v) { Store32(Grow(4), v); }
    void PutInt32(int32_t v) { PutUInt32(uint32_t(v)); }
    void PutFloats(const float* f, size_t count) {
        uint8_t* p = Grow(4 * count);
        for (size_t i = 0; i < count; ++i, p += 4) {
            uint32_t bits;
            std::memcpy(&bits, f + i, 4);
            Store32(p, bits);
        }
    }
    void PutFloat(float f) { PutFloats(&f, 1); }
    void PutQuat(const Imath::Quatf& q) {
        const float xyzw[4] = {q.v.x, q.v.y, q.v.z, q.r};
        PutFloats(xyzw, 4);
    }
    void PutMatrix(const Imath::M44f& m) { PutFloats(&m.x[0][0], 16); }
    void WriteStringRef(const ZTString& text) { PutInt32(IndexOf(text)); }
    void PutCount(size_t count) {
        if (count > size_t(std::numeric_limits<int32_t>::max())) ThrowTree(2, "a count past what the form holds");
        PutInt32(int32_t(count));
    }

    void WriteObject(const Tree::Object* object) {
        // RegisterTypeNames entered "null" at 0 and the type names after it in tag order.
        if (!object) {
            PutInt32(0);
            return;
        }
        const int32_t type = object->type;
        // A value object nobody gave a type cannot be stored.
        if (type < 0 || type >= Tree::TypeCount) ThrowTree(2, "a value without a type");
        PutInt32(1 + type);
        const Tree::Object& o = *object;
        switch (type) {
        case Tree::Byte: m_bytes.push_back(o.byteValue); break;
        case Tree::SByte: m_bytes.push_back(uint8_t(o.sbyteValue)); break;
        case Tree::UInt16:
        case Tree::Int16: {
            const uint16_t v = type == Tree::UInt16 ? o.uint16Value : uint16_t(o.int16Value);
            m_bytes.push_back(uint8_t(v));
            m_bytes.push_back(uint8_t(v >> 8));
            break;
        }
        case Tree::UInt32: PutUInt32(o.uint32Value); break;
        case Tree::Int32: PutInt32(o.int32Value); break;
        case Tree::Single: PutFloat(o.singleValue); break;
        case Tree::Double: {
            uint64_t bits;
            std::memcpy(&bits, &o.doubleValue, 8);
            PutUInt32(uint32_t(bits));
            PutUInt32(uint32_t(bits >> 32));
            break;
        }
        case Tree::String: WriteStringRef(o.GetStringValue()); break;
        case Tree::Float2: PutFloats(&o.float2Value.x, 2); break;
        case Tree::Float3: PutFloats(&o.float3Value.x, 3); break;
        case Tree::Quat: PutQuat(o.quatValue); break;
        case Tree::Matrix44: PutMatrix(o.GetMatrix44Value()); break;
        case Tree::SingleArray: {
            const std::vector<float>& values = o.GetSingleArray();
            PutCount(values.size());
            PutFloats(values.data(), values.size());
            break;
        }
        case Tree::ByteArray:
            PutCount(o.GetByteArray().size());
            m_bytes.insert(m_bytes.end(), o.GetByteArray().begin(), o.GetByteArray().end());
            break;
        case Tree::Int32Array:
            PutCount(o.GetInt32Array().size());
            for (int32_t v : o.GetInt32Array()) PutInt32(v);
            break;
        case Tree::StringArray:
            PutCount(o.GetStringArray().size());
            for (const ZTString& s : o.GetStringArray()) WriteStringRef(s);
            break;
        case Tree::Float2Array:
            PutCount(o.GetFloat2Array().size());
            for (const auto& v : o.GetFloat2Array()) PutFloats(&v.x, 2);
            break;
        case Tree::Float3Array:
            PutCount(o.GetFloat3Array().size());
            for (const auto& v : o.GetFloat3Array()) PutFloats(&v.x, 3);
            break;
        case Tree::QuatArray:
            PutCount(o.GetQuatArray().size());
            for (const auto& q : o.GetQuatArray()) PutQuat(q);
            break;
        case Tree::Matrix44Array:
            PutCount(o.GetMatrix44Array().size());
            for (const auto& m : o.GetMatrix44Array()) PutMatrix(m);
            break;
        }
    }

    std::unordered_map<ZTString, int32_t, Zantor::ZTStringHash, Zantor::ZTStringEqual> m_index;
    std::vector<ZTString> m_table;
    int32_t m_lastIndex = -1;
    uint64_t m_nodeBytes = 0;
    // The root is the one node outside a block.
    uint64_t m_readCost = kRootReadCost;
    uint64_t m_attributes = 0;
    uint64_t m_objects = 0;
    std::vector<uint8_t> m_bytes;
};

} // namespace

// Reads the body from memory: every count and length is checked against the bytes left before anything
// is sized by it.
class VKCXmlTreeBinary::BodyReader {
public:
    BodyReader(VKCXmlTreeBinary& tree, const uint8_t* bytes, size_t size)
        : m_tree(tree), m_at(bytes), m_end(bytes + size) {}

    std::shared_ptr<Node> ReadDocument() {
        ReadStringTable();
        m_tree.BuildTypeNameIndex(m_table);
        for (int32_t tag = 0; tag < TypeCount; ++tag) {
            const int32_t at = m_tree.typeNameIndex[size_t(tag)];
            // The first tag naming a position wins, should a table repeat a type name.
            if (at >= 0 && m_tagAt.find(at) == m_tagAt.end()) m_tagAt.emplace(at, tag);
        }
        constexpr int32_t kRootDepth = 1;
        const ZTString rootName = ReadNodeName(kRootDepth);
        Charge(1, kRootReadCost);
        auto root = std::make_shared<Node>(rootName);
        ReadNodeBody(*root, kRootDepth);
        return root;
    }

private:
    size_t Left() const noexcept { return size_t(m_end - m_at); }
    // Counted before the memory is taken, so that a tree past the bound is refused before it is built.
    void Charge(uint64_t count, uint64_t width) {
        m_memory += count * width;
        if (m_memory > Tree::MaximumReadMemory) ThrowTree(100, "the tree needs more memory than a reader allows");
    }
    // Data that ends before the count it announces is data that ends early.
    void Need(uint64_t count, uint64_t width) const {
        if (width != 0 && count > Left() / width) ThrowTree(1, "the data ends before what it announces");
    }
    const uint8_t* Take(size_t count) {
        Need(count, 1);
        const uint8_t* p = m_at;
        m_at += count;
        return p;
    }
    uint32_t U32() {
        const uint8_t* p = Take(4);
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    int32_t I32() { return int32_t(U32()); }
    float F32() {
        const uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    void Floats(float* into, size_t count) {
        for (size_t i = 0; i < count; ++i) into[i] = F32();
    }
    Imath::Quatf QuatValue() {
        float xyzw[4];
        Floats(xyzw, 4);
        return Imath::Quatf(xyzw[3], xyzw[0], xyzw[1], xyzw[2]);
    }
    Imath::M44f Matrix() {
        Imath::M44f m;
        Floats(&m.x[0][0], 16);
        return m;
    }

    // At most 5 bytes and below 2^31.
    uint32_t Leb128() {
        uint64_t value = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            const uint8_t byte = *Take(1);
            value |= uint64_t(byte & 0x7F) << shift;
            if (!(byte & 0x80)) {
                if (value > uint64_t(std::numeric_limits<int32_t>::max()))
                    ThrowTree(100, "a text length of 2^31 or more");
                return uint32_t(value);
            }
        }
        ThrowTree(100, "a text length of more than five bytes");
    }

    void ReadStringTable() {
        const int32_t count = I32();
        if (count < 0) ThrowTree(100, "a negative text count");
        // Every entry takes at least its length byte.
        Need(uint64_t(count), 1);
        Charge(uint64_t(count), kTextReadCost);
        m_table.resize(size_t(count));
        for (ZTString& text : m_table) {
            const uint32_t length = Leb128();
            const uint8_t* bytes = Take(length);
            Charge(length, kTextByteReadCost);
            Zantor::UTF8ToString(text, bytes, int32_t(length));
        }
    }

    // -1 is the empty text where the index names a value.
    ZTString ReadStringRef() {
        const int32_t index = I32();
        if (index == -1) return ZTString();
        if (index < 0 || size_t(index) >= m_table.size()) ThrowTree(100, "a text index outside the table");
        return m_table[size_t(index)];
    }

    // Non-positive counts mean empty arrays; others must fit the bytes left, and their entries the memory.
    size_t ArrayCount(uint64_t width) {
        const int32_t count = I32();
        if (count <= 0) return 0;
        Need(uint64_t(count), width);
        Charge(1, HeapReadCost(uint64_t(count) * EntryReadCost(m_arrayType)));
        return size_t(count);
    }

    std::shared_ptr<Object> ReadObject() {
        const int32_t typeIndex = I32();
        if (typeIndex == m_tree.nullIndex) return nullptr;
        const auto found = m_tagAt.find(typeIndex);
        if (found == m_tagAt.end()) ThrowTree(100, "a value type outside the table");
        Charge(1, m_objects.NextCost());
        auto object = m_objects.Emplace();
        Object& o = *object;
        o.type = found->second;
        m_arrayType = o.type;
        switch (o.type) {
        case Byte: o.byteValue = *Take(1); break;
        case SByte: o.sbyteValue = int8_t(*Take(1)); break;
        case UInt16:
        case Int16: {
            const uint8_t* p = Take(2);
            const uint16_t v = uint16_t(p[0] | p[1] << 8);
            if (o.type == UInt16)
                o.uint16Value = v;
            else
                o.int16Value = int16_t(v);
            break;
        }
        case UInt32: o.uint32Value = U32(); break;
        case Int32: o.int32Value = I32(); break;
        case Single: o.singleValue = F32(); break;
        case Double: {
            const uint64_t lo = U32(), hi = U32();
            const uint64_t bits = lo | hi << 32;
            std::memcpy(&o.doubleValue, &bits, 8);
            break;
        }
        case String: o.EditStringValue() = ReadStringRef(); break;
        case Float2: Floats(&o.float2Value.x, 2); break;
        case Float3: Floats(&o.float3Value.x, 3); break;
        case Quat: o.quatValue = QuatValue(); break;
        case Matrix44:
            Charge(1, kMatrixReadCost);
            o.EditMatrix44Value() = Matrix();
            break;
        case SingleArray: {
            std::vector<float>& values = Resized(o.EditSingleArray(), ArrayCount(4));
            Floats(values.data(), values.size());
            break;
        }
        case ByteArray: {
            const size_t n = ArrayCount(1);
            const uint8_t* p = Take(n);
            o.EditByteArray().assign(p, p + n);
            break;
        }
        case Int32Array:
            for (int32_t& v : Resized(o.EditInt32Array(), ArrayCount(4))) v = I32();
            break;
        case StringArray:
            for (ZTString& s : Resized(o.EditStringArray(), ArrayCount(4))) s = ReadStringRef();
            break;
        case Float2Array:
            for (auto& v : Resized(o.EditFloat2Array(), ArrayCount(8))) Floats(&v.x, 2);
            break;
        case Float3Array:
            for (auto& v : Resized(o.EditFloat3Array(), ArrayCount(12))) Floats(&v.x, 3);
            break;
        case QuatArray:
            for (auto& q : Resized(o.EditQuatArray(), ArrayCount(16))) q = QuatValue();
            break;
        case Matrix44Array:
            for (auto& m : Resized(o.EditMatrix44Array(), ArrayCount(64))) m = Matrix();
            break;
        }
        return object;
    }

    ZTString ReadNodeName(int32_t depth) {
        if (depth > MaximumDepth) ThrowTree(100, "nesting deeper than the form allows");
        const int32_t nameIndex = I32();
        if (nameIndex < 0 || size_t(nameIndex) >= m_table.size()) ThrowTree(100, "a node name outside the table");
        return m_table[size_t(nameIndex)];
    }

    // Everything of a node after its name.
    void ReadNodeBody(Node& node, int32_t depth) {
        node.value = ReadObject();
        const int32_t attributeCount = I32();
        if (attributeCount > 0) {
            Need(uint64_t(attributeCount), 8);
            Charge(1, HeapReadCost(uint64_t(attributeCount) * kSlotReadCost));
            node.attributes.reserve(size_t(attributeCount));
            for (int32_t i = 0; i < attributeCount; ++i) {
                ZTString name = ReadStringRef();
                ZTString value = ReadStringRef();
                Charge(1, m_attributes.NextCost());
                node.attributes.push_back(m_attributes.Emplace(name, value));
            }
        }
        const int32_t childCount = I32();
        if (childCount > 0) {
            // A child record is at least its name, type and two counts.
            Need(uint64_t(childCount), 16);
            Charge(1, HeapReadCost(uint64_t(childCount) * kSlotReadCost));
            node.children.reserve(size_t(childCount));
            PartBlocks<Node> children{uint64_t(childCount)};
            for (int32_t i = 0; i < childCount; ++i) {
                const ZTString name = ReadNodeName(depth + 1);
                Charge(1, children.NextCost());
                node.children.push_back(children.Emplace(name));
                ReadNodeBody(*node.children.back(), depth + 1);
            }
        }
    }

    VKCXmlTreeBinary& m_tree;
    const uint8_t* m_at;
    const uint8_t* m_end;
    std::vector<ZTString> m_table;
    // Table position of a type name to its tag.
    std::unordered_map<int32_t, int32_t> m_tagAt;
    uint64_t m_memory = 0;
    PartBlocks<Attribute> m_attributes;
    PartBlocks<Object> m_objects;
    // The type of the value being read, whose entries ArrayCount counts.
    int32_t m_arrayType = None;
};

const char* const VKCXmlTreeBinary::TypeNames[TypeCount] = {
    "Byte",     "SByte",    "UInt16",  "Int16",   "UInt32",   "Int32",    "Single",
    "Double",   "String",   "Float2",  "Float3",  "Quat",     "Matrix44", "Single[]",
    "Byte[]",   "Int32[]",  "String[]", "Float2[]", "Float3[]", "Quat[]", "Matrix44[]",
};

VKCXmlTreeBinary::~VKCXmlTreeBinary() = default;

void VKCXmlTreeBinary::Write(const std::shared_ptr<Zantor::ZTStream>& destination, const char* signature) const {
    if (!root) ThrowTree(2, "no root");
    XmlTreeBodyWriter writer;
    writer.CollectStrings(*root);
    writer.WriteStringTable();
    // A document that no reader would take is not written over the one that is there.
    if (writer.GetReadCost() > MaximumReadMemory)
        ThrowTree(2, "the tree would take more memory to read than a reader allows");
    writer.WriteNode(*root);
    const std::vector<uint8_t>& body = writer.GetBytes();
    if (body.size() > size_t(std::numeric_limits<int32_t>::max() - kTreeHeaderSize))
        ThrowTree(2, "a body past what the form holds");

    uint8_t header[kTreeHeaderSize];
    uint8_t sig[8];
    SignatureBytes(signature, sig);
    std::memcpy(header, sig, 8);
    std::memcpy(header + 8, kTagWithCrc, 4);
    const uint32_t crc = serialize::ComputeCrc32(body.data(), body.size());
    for (int i = 0; i < 4; ++i) header[12 + i] = uint8_t(crc >> (8 * i));

    Zantor::ZTExportStream out(destination);
    out.Seek(0);
    out.WriteBytes(header, kTreeHeaderSize);
    out.WriteBytes(body.data(), int32_t(body.size()));
    out.Flush();
    // Over a longer document the old tail would stay behind and fail the checksum on read.
    destination->SetSize(int64_t(kTreeHeaderSize) + int64_t(body.size()));
}

bool VKCXmlTreeBinary::Read(const std::shared_ptr<Zantor::ZTStream>& source, const char* signature) {
    Zantor::ZTImportStream in(source);
    const int64_t size = in.GetStreamSize();
    // Shorter than the header (an empty cell, say) is some other data, not a damaged document.
    if (size < kTreeHeaderSize) return false;
    in.Seek(0);
    uint8_t header[kTreeHeaderSize];
    in.ReadBytes(header, kTreeHeaderSize);

    if (!SignatureMatches(header, signature)) return false;
    const bool withCrc = std::memcmp(header + 8, kTagWithCrc, 4) == 0;
    if (!withCrc && std::memcmp(header + 8, kTagWithoutCrc, 4) != 0) return false;

    const int64_t bodySize = size - kTreeHeaderSize;
    if (bodySize > std::numeric_limits<int32_t>::max()) ThrowTree(1, "a body past what the form holds");
    std::vector<uint8_t> body(static_cast<size_t>(bodySize));
    if (!body.empty()) in.ReadBytes(body.data(), int32_t(bodySize));
    if (withCrc) {
        const uint32_t crc = uint32_t(header[12]) | uint32_t(header[13]) << 8 | uint32_t(header[14]) << 16 |
                             uint32_t(header[15]) << 24;
        if (serialize::ComputeCrc32(body.data(), body.size()) != crc) return false;
    }
    BodyReader reader(*this, body.data(), body.size());
    root = reader.ReadDocument();
    return true;
}

void VKCXmlTreeBinary::BuildTypeNameIndex(const std::vector<Zantor::ZTString>& table) {
    static const std::vector<ZTString> names = [] {
        std::vector<ZTString> built(TypeNames, TypeNames + TypeCount);
        built.emplace_back(NullTypeName);
        return built;
    }();
    typeNameIndex.assign(TypeCount, -1);
    nullIndex = -1;
    for (size_t i = 0; i < table.size(); ++i) {
        const auto text = table[i].GetView();
        for (size_t n = 0; n < names.size(); ++n) {
            if (text != names[n].GetView()) continue;
            int32_t& slot = n < size_t(TypeCount) ? typeNameIndex[n] : nullIndex;
            if (slot < 0) slot = int32_t(i);
        }
    }
}

// Values

double VKCXmlTreeBinary::Object::GetReal() const noexcept {
    if (type == Single) return singleValue;
    if (type == Double) return doubleValue;
    return 0.0;
}

const Imath::M44f& VKCXmlTreeBinary::Object::GetMatrix44Value() const noexcept {
    static const Imath::M44f identity;
    const BoxedMatrix* held = std::get_if<BoxedMatrix>(&m_wide);
    return held ? held->Get() : identity;
}

Imath::M44f& VKCXmlTreeBinary::Object::EditMatrix44Value() { return Edit<BoxedMatrix>().Get(); }

Zantor::ZTString VKCXmlTreeBinary::Object::GetString() const { return type == String ? GetStringValue() : ZTString(); }

Imath::V2d& VKCXmlTreeBinary::Object::GetFloat2(Imath::V2d& destination) const noexcept {
    if (type == Float2) destination = Imath::V2d(float2Value.x, float2Value.y);
    return destination;
}

Imath::V3d& VKCXmlTreeBinary::Object::GetFloat3(Imath::V3d& destination) const noexcept {
    if (type == Float3) destination = Imath::V3d(float3Value.x, float3Value.y, float3Value.z);
    return destination;
}

Imath::Quatd VKCXmlTreeBinary::Object::GetQuat() const noexcept {
    if (type != Quat) return Imath::Quatd();
    return Imath::Quatd(quatValue.r, quatValue.v.x, quatValue.v.y, quatValue.v.z);
}

void VKCXmlTreeBinary::Object::SetString(const Zantor::ZTString& text) {
    EditStringValue() = text;
    type = String;
}

void VKCXmlTreeBinary::Object::SetQuat(float w, float x, float y, float z) noexcept {
    quatValue = Imath::Quatf(w, x, y, z);
    type = Quat;
}

void VKCXmlTreeBinary::Object::SetMatrix44(const float (&rowMajor)[16]) {
    std::memcpy(&EditMatrix44Value().x[0][0], rowMajor, sizeof rowMajor);
    type = Matrix44;
}

void VKCXmlTreeBinary::Object::SetSingleArray(std::vector<float> values) {
    EditSingleArray() = std::move(values);
    type = SingleArray;
}

void VKCXmlTreeBinary::Object::SetByteArray(std::vector<uint8_t> values) {
    EditByteArray() = std::move(values);
    type = ByteArray;
}

void VKCXmlTreeBinary::Object::SetInt32Array(std::vector<int32_t> values) {
    EditInt32Array() = std::move(values);
    type = Int32Array;
}

void VKCXmlTreeBinary::Object::SetFloat2Array(std::vector<Imath::V2f> values) {
    EditFloat2Array() = std::move(values);
    type = Float2Array;
}

void VKCXmlTreeBinary::Object::SetFloat3Array(std::vector<Imath::V3f> values) {
    EditFloat3Array() = std::move(values);
    type = Float3Array;
}

void VKCXmlTreeBinary::Object::SetQuatArray(std::vector<Imath::Quatf> values) {
    EditQuatArray() = std::move(values);
    type = QuatArray;
}

void VKCXmlTreeBinary::Object::SetMatrix44Array(std::vector<Imath::M44f> values) {
    EditMatrix44Array() = std::move(values);
    type = Matrix44Array;
}

// Nodes

std::shared_ptr<VKCXmlTreeBinary::Attribute> VKCXmlTreeBinary::Node::AddAttribute(
    const Zantor::ZTString& attributeName, const Zantor::ZTString& attributeValue) {
    auto attribute = std::make_shared<Attribute>(attributeName, attributeValue);
    attributes.push_back(attribute);
    return attribute;
}

void VKCXmlTreeBinary::Node::AppendAttribute(const std::shared_ptr<Attribute>& attribute) {
    attributes.push_back(attribute);
}

std::shared_ptr<VKCXmlTreeBinary::Node> VKCXmlTreeBinary::Node::AddChild(const Zantor::ZTString& childName) {
    auto child = std::make_shared<Node>(childName);
    children.push_back(child);
    return child;
}

std::shared_ptr<VKCXmlTreeBinary::Node> VKCXmlTreeBinary::Node::AddValueChild(const Zantor::ZTString& childName,
                                                                              const std::shared_ptr<Object>& object) {
    auto child = AddChild(childName);
    child->value = object;
    return child;
}

std::shared_ptr<VKCXmlTreeBinary::Node> VKCXmlTreeBinary::Node::AddFloat3Child(const Zantor::ZTString& childName,
                                                                               float x, float y, float z) {
    return AddValueChild(childName, CreateFloat3Object(x, y, z));
}

std::shared_ptr<VKCXmlTreeBinary::Attribute> VKCXmlTreeBinary::Node::FindAttribute(
    const Zantor::ZTString& attributeName) const {
    for (const auto& a : attributes)
        if (ZTString::IsEqual(a->name, attributeName, 0)) return a;
    return nullptr;
}

// Factories

namespace {

template <class Fill>
std::shared_ptr<Tree::Object> MakeTreeObject(int32_t type, Fill fill) {
    auto object = std::make_shared<Tree::Object>();
    fill(*object);
    object->type = type;
    return object;
}

} // namespace

std::shared_ptr<VKCXmlTreeBinary::Object> VKCXmlTreeBinary::CreateByteObject(int32_t value) {
    return MakeTreeObject(Byte, [&](Object& o) { o.byteValue = uint8_t(value); });
}

std::shared_ptr<VKCXmlTreeBinary::Object> VKCXmlTreeBinary::CreateInt32Object(int32_t value) {
    return MakeTreeObject(Int32, [&](Object& o) { o.int32Value = value; });
}

std::shared_ptr<VKCXmlTreeBinary::Object> VKCXmlTreeBinary::CreateSingleObject(float value) {
    return MakeTreeObject(Single, [&](Object& o) { o.singleValue = value; });
}

std::shared_ptr<VKCXmlTreeBinary::Object> VKCXmlTreeBinary::CreateDoubleObject(double value) {
    return MakeTreeObject(Double, [&](Object& o) { o.doubleValue = value; });
}

std::shared_ptr<VKCXmlTreeBinary::Object> VKCXmlTreeBinary::CreateStringObject(const Zantor::ZTString& value) {
    return MakeTreeObject(String, [&](Object& o) { o.EditStringValue() = value; });
}

std::shared_ptr<VKCXmlTreeBinary::Object> VKCXmlTreeBinary::CreateFloat2Object(float x, float y) {
    return MakeTreeObject(Float2, [&](Object& o) { o.float2Value = Imath::V2f(x, y); });
}

std::shared_ptr<VKCXmlTreeBinary::Object> VKCXmlTreeBinary::CreateFloat3Object(float x, float y, float z) {
    return MakeTreeObject(Float3, [&](Object& o) { o.float3Value = Imath::V3f(x, y, z); });
}

std::shared_ptr<VKCXmlTreeBinary::Object> VKCXmlTreeBinary::CreateQuatObject(float w, float x, float y, float z) {
    return MakeTreeObject(Quat, [&](Object& o) { o.quatValue = Imath::Quatf(w, x, y, z); });
}

std::shared_ptr<VKCXmlTreeBinary::Object> VKCXmlTreeBinary::CreateSingleArrayObject(std::vector<float> values) {
    return MakeTreeObject(SingleArray, [&](Object& o) { o.EditSingleArray() = std::move(values); });
}

std::shared_ptr<VKCXmlTreeBinary::Object> VKCXmlTreeBinary::CreateByteArrayObject(std::vector<uint8_t> values) {
    return MakeTreeObject(ByteArray, [&](Object& o) { o.EditByteArray() = std::move(values); });
}

std::shared_ptr<VKCXmlTreeBinary::Object> VKCXmlTreeBinary::CreateStringArrayObject(
    std::vector<Zantor::ZTString> values) {
    return MakeTreeObject(StringArray, [&](Object& o) { o.EditStringArray() = std::move(values); });
}

std::shared_ptr<VKCXmlTreeBinary::Object> VKCXmlTreeBinary::CreateFloat3ArrayObject(std::vector<Imath::V3f> values) {
    return MakeTreeObject(Float3Array, [&](Object& o) { o.EditFloat3Array() = std::move(values); });
}

std::shared_ptr<VKCXmlTreeBinary::Object> VKCXmlTreeBinary::CreateQuatArrayObject(std::vector<Imath::Quatf> values) {
    return MakeTreeObject(QuatArray, [&](Object& o) { o.EditQuatArray() = std::move(values); });
}

} // namespace Velkor
