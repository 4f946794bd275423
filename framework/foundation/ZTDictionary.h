#pragma once
// The framework's self-describing record: a type name and a map from keys to typed values, with a
// compact tagged stream form. Dictionaries, arrays and values are values: copies share their storage,
// and a change works on a private copy of the container. Contents are never changed in place.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTImportStream;
class ZTExportStream;
class ZTDictionary;
class ZTDictionaryValue;
class ZTDictionaryValueArray;

namespace detail {
struct DictionaryContent;
struct DictionaryMap;
class DictionaryStreamReader;
class DictionaryStreamWriter;
} // namespace detail

// A stored value of a tag the reader does not know, kept to be written back as it came.
struct SDictionaryValueUnknown {
    uint8_t tag = 0;
    std::shared_ptr<const ZTData> bytes; // absent when there were none
};

class ZTDictionaryValueArray {
public:
    ZTDictionaryValueArray() noexcept;
    ZTDictionaryValueArray(const ZTDictionaryValueArray& other) noexcept;
    ZTDictionaryValueArray& operator=(const ZTDictionaryValueArray& other) noexcept;
    // Leaves other empty, without a type name.
    ZTDictionaryValueArray(ZTDictionaryValueArray&& other) noexcept;
    ZTDictionaryValueArray& operator=(ZTDictionaryValueArray&& other) noexcept;
    virtual ~ZTDictionaryValueArray();

    int32_t GetCount() const noexcept;
    void AppendString(const ZTString& string);
    // False and an empty output outside 0..count-1 or for an element that is not a string.
    bool GetString(ZTString& out, int32_t index) const;

    void Write(ZTExportStream& stream) const;
    void Read(ZTImportStream& stream);

private:
    friend class ZTDictionaryValue;
    friend class detail::DictionaryStreamReader;
    friend class detail::DictionaryStreamWriter;

    void Append(const ZTDictionaryValue& value);
    void DropElements() noexcept { m_elements.reset(); }

    ZTString m_typeName;
    std::shared_ptr<std::vector<ZTDictionaryValue>> m_elements;
};

class ZTDictionary {
public:
    ZTDictionary() noexcept;
    ZTDictionary(const ZTDictionary& other) noexcept;
    ZTDictionary& operator=(const ZTDictionary& other) noexcept;
    // Leaves other empty, without a type name.
    ZTDictionary(ZTDictionary&& other) noexcept;
    ZTDictionary& operator=(ZTDictionary&& other) noexcept;
    virtual ~ZTDictionary();

    void Assign(const ZTDictionary& other) noexcept { *this = other; }
    void SetTypeName(const ZTString& name) { m_typeName = name; }
    bool IsTypeName(const ZTString& name) const { return ZTString::IsEqual(m_typeName, name); }

    // Replaces an existing value under the key. Keys compare unit by unit, case-sensitive.
    void Set(const ZTString& key, const ZTDictionaryValue& value);
    void SetBool(const ZTString& key, int32_t value);
    void SetInt64(const ZTString& key, int64_t value);
    void SetString(const ZTString& key, const ZTString& value);
    void SetArray(const ZTString& key, const ZTDictionaryValueArray& value);
    void SetDictionary(const ZTString& key, const ZTDictionary& value);

    // A missing key or another kind gives false and a cleared output, as the value getters do.
    bool GetBool(int32_t& out, const ZTString& key) const;
    bool GetInt64(int64_t& out, const ZTString& key) const;
    bool GetString(ZTString& out, const ZTString& key) const;
    bool GetArray(ZTDictionaryValueArray& out, const ZTString& key) const;
    bool GetDictionary(ZTDictionary& out, const ZTString& key) const;

    // Drops the entries; the type name stays.
    void Clear() noexcept;

    // The dictionary body of the stream form (no tag or length in front).
    void Write(ZTExportStream& stream) const;
    // Starts from an empty dictionary; on malformed data (ZTException code 1) it keeps what was read.
    void Read(ZTImportStream& stream);

private:
    friend class detail::DictionaryStreamReader;
    friend class detail::DictionaryStreamWriter;

    const ZTDictionaryValue* Find(const ZTString& key) const;

    ZTString m_typeName;
    std::shared_ptr<detail::DictionaryMap> m_entries;
};

class ZTDictionaryValue {
public:
    enum Kind : int32_t {
        kEmpty = 0,
        kBool = 1,
        kUInt16 = 2,
        kInt64 = 3,
        kDouble = 4,
        kString = 5,
        kData = 6,
        kArray = 7,
        kDictionary = 8,
        kUnknown = 9,
    };

    ZTDictionaryValue() noexcept;
    ZTDictionaryValue(const ZTDictionaryValue& other) noexcept;
    ZTDictionaryValue& operator=(const ZTDictionaryValue& other) noexcept;
    // Leaves other empty.
    ZTDictionaryValue(ZTDictionaryValue&& other) noexcept;
    ZTDictionaryValue& operator=(ZTDictionaryValue&& other) noexcept;
    virtual ~ZTDictionaryValue();

    Kind GetKind() const noexcept { return static_cast<Kind>(m_kind); }

    // A boolean is held as the integer given.
    void SetBool(int32_t value);
    void SetUInt16(uint16_t value);
    void SetInt64(int64_t value);
    void SetDouble(double value);
    void SetString(const ZTString& value);
    void SetData(const ZTData& value);
    void SetArray(const ZTDictionaryValueArray& value);
    void SetDictionary(const ZTDictionary& value);

    // False on another kind, with the output cleared (an array or dictionary keeps its type name).
    // GetInt64 also takes a double, truncated toward zero; GetDouble also takes an integer.
    bool GetBool(int32_t& out) const;
    bool GetUInt16(uint16_t& out) const;
    bool GetInt64(int64_t& out) const;
    bool GetDouble(double& out) const;
    bool GetString(ZTString& out) const;
    bool GetData(ZTData& out) const;
    bool GetArray(ZTDictionaryValueArray& out) const;
    bool GetDictionary(ZTDictionary& out) const;

    // One tagged value. Arrays and dictionaries patch their length afterwards, so the stream must seek.
    void Write(ZTExportStream& stream) const;
    // Malformed data throws ZTException code 1.
    void Read(ZTImportStream& stream);

private:
    friend class detail::DictionaryStreamReader;
    friend class detail::DictionaryStreamWriter;

    static bool HasContent(int32_t kind) noexcept { return kind == kData || kind == kUnknown; }
    // Back to the empty value.
    void Drop() noexcept;
    // The Put functions start from the empty value.
    void PutNumber(Kind kind, uint64_t number) noexcept;
    void PutText(ZTString&& text) noexcept;
    void PutContent(Kind kind, std::shared_ptr<const detail::DictionaryContent>&& content) noexcept;
    void PutArray(ZTDictionaryValueArray&& array) noexcept;
    void PutDictionary(ZTDictionary&& dictionary) noexcept;
    void PutCopy(const ZTDictionaryValue& other) noexcept;
    void PutMoved(ZTDictionaryValue& other) noexcept;

    int32_t m_kind;
    // What the kind uses: kinds 1 to 4 a number (a boolean sign-extended, a double by its bits), kind 5
    // its text, kinds 7 and 8 the array or dictionary (which share their elements or entries), the others
    // their content. Only bytes and unknown values allocate a content of their own, so that a value read
    // from a stream mostly costs no allocation.
    union {
        uint64_t m_number;
        ZTString m_text;
        ZTDictionaryValueArray m_array;
        ZTDictionary m_dictionary;
        std::shared_ptr<const detail::DictionaryContent> m_content;
    };
};

inline int32_t ZTDictionaryValueArray::GetCount() const noexcept {
    return m_elements ? static_cast<int32_t>(m_elements->size()) : 0;
}



// A rectangle as a nested dictionary of type "rect" with the integers "left", "top", "right", "bottom".
void RectToDictionary(ZTDictionary& dictionary, const SRect& rect);
// Fills the rectangle field by field; false at the first missing one, or when the type is not "rect".
bool DictionaryToRect(SRect& rect, const ZTDictionary& dictionary);
void SetRectValue(ZTDictionary& dictionary, const ZTString& key, const SRect& rect);
bool GetRectValue(SRect& rect, const ZTDictionary& dictionary, const ZTString& key);

} // namespace Zantor
