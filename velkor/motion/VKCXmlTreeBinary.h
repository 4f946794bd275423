#pragma once
// A motion document in memory: a tree of named elements, each with an optional typed value, text
// attributes and ordered children, and its compact binary form (a header, one table of every text, the
// elements depth-first with texts as table positions).
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include <Imath/ImathMatrix.h>
#include <Imath/ImathQuat.h>
#include <Imath/ImathVec.h>

#include "framework/foundation/ZTString.h"

namespace Zantor {
class ZTStream;
}

namespace Velkor {

class VKCXmlTreeBinary {
public:
    // Each value is the type name's index in TypeNames.
    enum ObjectType : int32_t {
        None = -1,
        Byte = 0,
        SByte,
        UInt16,
        Int16,
        UInt32,
        Int32,
        Single,
        Double,
        String,
        Float2,
        Float3,
        Quat,
        Matrix44,
        SingleArray,
        ByteArray,
        Int32Array,
        StringArray,
        Float2Array,
        Float3Array,
        QuatArray,
        Matrix44Array,
    };
    static constexpr int32_t TypeCount = 21;
    // The stored names of the types, by tag; "null" stands for no value.
    static const char* const TypeNames[TypeCount];
    static constexpr const char* NullTypeName = "null";
    static constexpr const char* Signature = "cmt 0100";
    // Deeper data is refused on reading.
    static constexpr int32_t MaximumDepth = 256;
    // The memory a read tree may take, its nodes, attributes, values and arrays as they lie in memory: from
    // 4 times the body's bytes (curve keys) to 14 (attributes, text values). The largest written document
    // we know of, 16,000 character actions in a 46 MB body, takes about 500 MB; a deflated body of 130 KB
    // can stand for 134 MB of attributes, which would take 1.9 GB.
    static constexpr uint64_t MaximumReadMemory = uint64_t(1) << 30;

    // A tagged value: the slot that type names is the meaningful one. The scalars lie in the object; a text, a
    // matrix or an array lies in one slot of the size of the widest of them, so that a small value does not
    // carry room for every other kind (a read tree holds one object per value).
    class Object {
    public:
        Object() = default;

        uint8_t byteValue = 0;
        int8_t sbyteValue = 0;
        uint16_t uint16Value = 0;
        int16_t int16Value = 0;
        uint32_t uint32Value = 0;
        int32_t int32Value = 0;
        float singleValue = 0.0f;
        double doubleValue = 0.0;
        Imath::V2f float2Value{0.0f, 0.0f};
        Imath::V3f float3Value{0.0f, 0.0f, 0.0f};
        Imath::Quatf quatValue{1.0f, 0.0f, 0.0f, 0.0f};
        int32_t type = None;

        // The wide values: each reads as empty (the matrix as identity) unless it is the one held; an Edit
        // makes its kind the one held, emptying any other.
        const Zantor::ZTString& GetStringValue() const noexcept { return Held<Zantor::ZTString>(); }
        const std::vector<Zantor::ZTString>& GetStringArray() const noexcept {
            return Held<std::vector<Zantor::ZTString>>();
        }
        const Imath::M44f& GetMatrix44Value() const noexcept;
        const std::vector<float>& GetSingleArray() const noexcept { return Held<std::vector<float>>(); }
        const std::vector<uint8_t>& GetByteArray() const noexcept { return Held<std::vector<uint8_t>>(); }
        const std::vector<int32_t>& GetInt32Array() const noexcept { return Held<std::vector<int32_t>>(); }
        const std::vector<Imath::V2f>& GetFloat2Array() const noexcept { return Held<std::vector<Imath::V2f>>(); }
        const std::vector<Imath::V3f>& GetFloat3Array() const noexcept { return Held<std::vector<Imath::V3f>>(); }
        const std::vector<Imath::Quatf>& GetQuatArray() const noexcept { return Held<std::vector<Imath::Quatf>>(); }
        const std::vector<Imath::M44f>& GetMatrix44Array() const noexcept {
            return Held<std::vector<Imath::M44f>>();
        }
        Zantor::ZTString& EditStringValue() { return Edit<Zantor::ZTString>(); }
        std::vector<Zantor::ZTString>& EditStringArray() { return Edit<std::vector<Zantor::ZTString>>(); }
        Imath::M44f& EditMatrix44Value();
        std::vector<float>& EditSingleArray() { return Edit<std::vector<float>>(); }
        std::vector<uint8_t>& EditByteArray() { return Edit<std::vector<uint8_t>>(); }
        std::vector<int32_t>& EditInt32Array() { return Edit<std::vector<int32_t>>(); }
        std::vector<Imath::V2f>& EditFloat2Array() { return Edit<std::vector<Imath::V2f>>(); }
        std::vector<Imath::V3f>& EditFloat3Array() { return Edit<std::vector<Imath::V3f>>(); }
        std::vector<Imath::Quatf>& EditQuatArray() { return Edit<std::vector<Imath::Quatf>>(); }
        std::vector<Imath::M44f>& EditMatrix44Array() { return Edit<std::vector<Imath::M44f>>(); }

        // Single (widened) or Double; other types give 0.
        double GetReal() const noexcept;
        // Empty unless the type is String.
        Zantor::ZTString GetString() const;
        // Filled only when the type matches; otherwise the destination stays as it was.
        Imath::V2d& GetFloat2(Imath::V2d& destination) const noexcept;
        Imath::V3d& GetFloat3(Imath::V3d& destination) const noexcept;
        // Identity unless the type is Quat.
        Imath::Quatd GetQuat() const noexcept;

        void SetString(const Zantor::ZTString& text);
        void SetQuat(float w, float x, float y, float z) noexcept;
        void SetMatrix44(const float (&rowMajor)[16]);
        void SetSingleArray(std::vector<float> values);
        void SetByteArray(std::vector<uint8_t> values);
        void SetInt32Array(std::vector<int32_t> values);
        void SetFloat2Array(std::vector<Imath::V2f> values);
        void SetFloat3Array(std::vector<Imath::V3f> values);
        void SetQuatArray(std::vector<Imath::Quatf> values);
        void SetMatrix44Array(std::vector<Imath::M44f> values);

    private:
        // A single matrix is four times a text's size: it lies apart, copied with its object.
        class BoxedMatrix {
        public:
            BoxedMatrix() : m_matrix(std::make_unique<Imath::M44f>()) {}
            BoxedMatrix(const BoxedMatrix& other) : m_matrix(std::make_unique<Imath::M44f>(*other.m_matrix)) {}
            BoxedMatrix& operator=(const BoxedMatrix& other) {
                *m_matrix = *other.m_matrix;
                return *this;
            }
            Imath::M44f& Get() const noexcept { return *m_matrix; }

        private:
            std::unique_ptr<Imath::M44f> m_matrix;
        };
        using Wide = std::variant<std::monostate, Zantor::ZTString, std::vector<Zantor::ZTString>, BoxedMatrix,
                                  std::vector<float>, std::vector<uint8_t>, std::vector<int32_t>,
                                  std::vector<Imath::V2f>, std::vector<Imath::V3f>, std::vector<Imath::Quatf>,
                                  std::vector<Imath::M44f>>;

        template <class T>
        const T& Held() const noexcept {
            static const T empty{};
            const T* held = std::get_if<T>(&m_wide);
            return held ? *held : empty;
        }
        template <class T>
        T& Edit() {
            if (!std::holds_alternative<T>(m_wide)) m_wide.emplace<T>();
            return std::get<T>(m_wide);
        }

        Wide m_wide;
    };

    class Attribute {
    public:
        Attribute(const Zantor::ZTString& attributeName, const Zantor::ZTString& attributeValue)
            : name(attributeName), value(attributeValue) {}

        Zantor::ZTString GetValue() const { return value; }

        Zantor::ZTString name;
        Zantor::ZTString value;
    };

    class Node {
    public:
        explicit Node(const Zantor::ZTString& nodeName) : name(nodeName) {}

        std::shared_ptr<Attribute> AddAttribute(const Zantor::ZTString& attributeName,
                                                const Zantor::ZTString& attributeValue);
        void AppendAttribute(const std::shared_ptr<Attribute>& attribute);
        std::shared_ptr<Node> AddChild(const Zantor::ZTString& childName);
        // Shares the object rather than copying it.
        std::shared_ptr<Node> AddValueChild(const Zantor::ZTString& childName, const std::shared_ptr<Object>& object);
        std::shared_ptr<Node> AddFloat3Child(const Zantor::ZTString& childName, float x, float y, float z);
        // The first of that exact name; empty when none.
        std::shared_ptr<Attribute> FindAttribute(const Zantor::ZTString& attributeName) const;

        Zantor::ZTString name;
        std::shared_ptr<Object> value;
        std::vector<std::shared_ptr<Attribute>> attributes;
        std::vector<std::shared_ptr<Node>> children;
    };

    VKCXmlTreeBinary() = default;
    ~VKCXmlTreeBinary();
    VKCXmlTreeBinary(const VKCXmlTreeBinary&) = delete;
    VKCXmlTreeBinary& operator=(const VKCXmlTreeBinary&) = delete;

    // Binary form, body checked by CRC-32, written at stream position 0. Throws ZTException: 2 without a
    // root or for a value without a type, 1 for a text with an unpaired surrogate (the stream untouched).
    void Write(const std::shared_ptr<Zantor::ZTStream>& destination, const char* signature) const;
    // False, root unchanged, if the data is in some other form (too short, another signature or tag, a wrong
    // CRC). Throws ZTException with root unchanged: 1 when the data ends early or cannot hold its counts,
    // 100 when it is malformed (bad lengths, indices or types, nesting deeper than MaximumDepth) or would
    // take more than MaximumReadMemory.
    bool Read(const std::shared_ptr<Zantor::ZTStream>& source, const char* signature);

    static std::shared_ptr<Object> CreateByteObject(int32_t value);
    static std::shared_ptr<Object> CreateInt32Object(int32_t value);
    static std::shared_ptr<Object> CreateSingleObject(float value);
    static std::shared_ptr<Object> CreateDoubleObject(double value);
    static std::shared_ptr<Object> CreateStringObject(const Zantor::ZTString& value);
    static std::shared_ptr<Object> CreateFloat2Object(float x, float y);
    static std::shared_ptr<Object> CreateFloat3Object(float x, float y, float z);
    static std::shared_ptr<Object> CreateQuatObject(float w, float x, float y, float z);
    static std::shared_ptr<Object> CreateSingleArrayObject(std::vector<float> values);
    static std::shared_ptr<Object> CreateByteArrayObject(std::vector<uint8_t> values);
    static std::shared_ptr<Object> CreateStringArrayObject(std::vector<Zantor::ZTString> values);
    static std::shared_ptr<Object> CreateFloat3ArrayObject(std::vector<Imath::V3f> values);
    static std::shared_ptr<Object> CreateQuatArrayObject(std::vector<Imath::Quatf> values);

    std::shared_ptr<Node> root;
    // Of the read in progress: per type name, its index in the table just read, -1 if absent.
    std::vector<int32_t> typeNameIndex;
    int32_t nullIndex = -1;

private:
    class BodyReader;

    void BuildTypeNameIndex(const std::vector<Zantor::ZTString>& table);
};

} // namespace Velkor
