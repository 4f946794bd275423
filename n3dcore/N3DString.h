#pragma once
// Name and path text for the 3D core: a framework string that converts to and from 8-bit strings.
#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "framework/foundation/ZTString.h"

namespace N3DCore {

class N3DString {
public:
    N3DString() = default;
    N3DString(const N3DString& other) = default;
    explicit N3DString(const Zantor::ZTString& text) : m_text(text) {}
    explicit N3DString(const std::string& bytes);
    // Null gives the empty text.
    explicit N3DString(const char* chars);
    ~N3DString() = default;

    static N3DString CopyConstruct(const N3DString& other) { return N3DString(other); }
    static N3DString ConstructFromString(const Zantor::ZTString& text) { return N3DString(text); }
    static N3DString ConstructFromStdString(const std::string& bytes) { return N3DString(bytes); }
    static N3DString ConstructFromChars(const char* chars) { return N3DString(chars); }
    static N3DString FromStdString(const std::string& bytes) { return N3DString(bytes); }
    static N3DString Concat(const N3DString& a, const N3DString& b);

    N3DString& operator=(const N3DString& other) = default;
    void Assign(const N3DString& other) { m_text = other.m_text; }
    void AssignString(const Zantor::ZTString& text) { m_text = text; }
    void AssignStdString(const std::string& bytes);
    void AssignChars(const char* chars);
    void Clear() { m_text.Clear(); }

    bool IsEmpty() const { return m_text.GetLength() == 0; }
    bool Equals(const N3DString& other) const { return Zantor::ZTString::IsEqual(m_text, other.m_text, 0); }
    bool IsLess(const N3DString& other) const { return Zantor::ZTString::Compare(m_text, other.m_text, 0) < 0; }
    N3DString Substring(int32_t start, int32_t length) const;
    void Replace(int32_t start, int32_t length, const N3DString& other);
    // The position of the first occurrence at or after start; the text's length when there is none.
    int32_t Find(const char* chars, int32_t start) const;
    void Append(const N3DString& other) { m_text.Append(other.m_text); }
    std::string ToStdString() const;
    static std::ostream& WriteToStream(std::ostream& stream, const N3DString& text);

    const Zantor::ZTString& GetString() const { return m_text; }
    int32_t GetLength() const { return m_text.GetLength(); }

    bool operator==(const N3DString& other) const { return Equals(other); }
    bool operator<(const N3DString& other) const { return IsLess(other); }

private:
    Zantor::ZTString m_text;
};

std::ostream& operator<<(std::ostream& stream, const N3DString& text);

// "leftshoulder_bb_" and "rightshoulder_bb_": a two-joint route that starts at either gets the solver's
// shoulder step.
const std::array<N3DString, 2>& ShoulderBoneNames();

} // namespace N3DCore
