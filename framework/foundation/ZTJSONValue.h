#pragma once
// JSON values and their reader. Containers share their storage between copies and make it their own
// before a change. What the reader builds lives in one document block shared by every value taken from
// it, and is copied out only when changed. There is no writer.
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTStream;
class ZTJSONValue;

namespace detail {
struct JSONMap;
struct JSONNode;
struct JSONBuild;
}

class ZTJSONArray {
public:
    ZTJSONArray() noexcept;
    ZTJSONArray(const ZTJSONArray& other) noexcept;
    ZTJSONArray(ZTJSONArray&& other) noexcept;
    ZTJSONArray& operator=(const ZTJSONArray& other) noexcept;
    ZTJSONArray& operator=(ZTJSONArray&& other) noexcept;
    virtual ~ZTJSONArray();

    void Append(const ZTJSONValue& value);
    int32_t GetCount() const noexcept;
    // A value of kind none outside 0..count-1.
    ZTJSONValue GetValue(int32_t index) const;

private:
    friend struct detail::JSONBuild;
    std::shared_ptr<std::vector<ZTJSONValue>> m_elements;
    // An array as read, in the document that holds it; set only while m_elements is null.
    std::shared_ptr<const detail::JSONNode> m_node;
};

class ZTJSONObject {
public:
    ZTJSONObject() noexcept;
    ZTJSONObject(const ZTJSONObject& other) noexcept;
    ZTJSONObject(ZTJSONObject&& other) noexcept;
    ZTJSONObject& operator=(const ZTJSONObject& other) noexcept;
    ZTJSONObject& operator=(ZTJSONObject&& other) noexcept;
    virtual ~ZTJSONObject();

    // A value of kind none when the key is absent. Keys compare exactly, case-sensitive.
    ZTJSONValue GetValue(const ZTString& key) const;
    // Replaces the value under an existing key.
    void SetValue(const ZTString& key, const ZTJSONValue& value);
    int32_t GetCount() const noexcept;
    // The keys in no particular order.
    std::vector<ZTString> GetKeys() const;

private:
    friend struct detail::JSONBuild;
    std::shared_ptr<detail::JSONMap> m_members;
    // An object as read, in the document that holds it; set only while m_members is null.
    std::shared_ptr<const detail::JSONNode> m_node;
};

class ZTJSONValue {
public:
    enum Kind : int32_t {
        kNone = 0,
        kInteger = 1,
        kReal = 2,
        kString = 3,
        kBoolean = 4,
        kArray = 5,
        kObject = 6,
        kNull = 7,
    };
    // What GetType answers; integers and reals are both numbers, and 6 is not used.
    enum Type : int32_t {
        kTypeNone = 0,
        kTypeNumber = 1,
        kTypeString = 2,
        kTypeBoolean = 3,
        kTypeArray = 4,
        kTypeObject = 5,
        kTypeNull = 7,
    };

    ZTJSONValue() noexcept;
    ZTJSONValue(const ZTJSONValue& other) noexcept;
    // Leaves other of kind none.
    ZTJSONValue(ZTJSONValue&& other) noexcept;
    ZTJSONValue& operator=(const ZTJSONValue& other) noexcept;
    ZTJSONValue& operator=(ZTJSONValue&& other) noexcept;
    virtual ~ZTJSONValue();

    void SetInteger(int64_t value);
    void SetReal(double value);
    void SetString(const ZTString& value);
    // Kept as given; nonzero is true.
    void SetBoolean(int32_t value);
    void SetArray(const ZTJSONArray& value);
    void SetObject(const ZTJSONObject& value);
    void SetNull();

    Kind GetKind() const noexcept { return static_cast<Kind>(m_kind); }
    Type GetType() const noexcept;
    // A real truncated toward zero; 0 for the other kinds.
    int64_t GetInteger() const noexcept;
    // An integer converted; 0.0 for the other kinds.
    double GetReal() const noexcept;
    ZTString GetString() const;
    int32_t GetBoolean() const noexcept;
    // Sharing the storage; an empty container for another kind.
    ZTJSONArray GetArray() const;
    ZTJSONObject GetObject() const;

private:
    friend struct detail::JSONBuild;

    int32_t m_kind;
    // The scalar of the number and boolean kinds.
    union {
        int64_t m_integer;
        double m_real;
        int32_t m_boolean;
    };
    // The text or container of the other kinds; a value holds only what its kind uses. A text as read
    // stays in its document.
    std::variant<std::monostate, ZTString, ZTJSONArray, ZTJSONObject, std::shared_ptr<const detail::JSONNode>>
        m_shared;
};

// Reads one value from the start of the stream, whatever its position. True when a value was read
// without error; failures are reported only by false. Whatever follows the first value is not read.
// Text must be UTF-8 (a byte-order mark of another encoding reads as empty); numbers have no exponent;
// trailing commas are accepted; nesting deeper than 512 arrays and objects is refused.
bool ReadJSON(ZTJSONValue& out, const std::shared_ptr<ZTStream>& stream);

} // namespace Zantor
