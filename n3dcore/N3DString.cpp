/*
 * Implements the conversions and editing of the core's name text on top of one framework string.
 * Input from 8-bit strings goes through the platform-dependent decoder, while output is UTF-8 on
 * all platforms, so on Windows a round trip need not give back the same bytes.
 */
#include "n3dcore/N3DString.h"

#include <ostream>

#include "n3dcore/N3DPlatform.h"

namespace N3DCore {

N3DString::N3DString(const std::string& bytes) : m_text(MakeStringFromStdString(bytes)) {}

N3DString::N3DString(const char* chars) {
    if (chars) m_text = MakeStringFromStdString(std::string(chars));
}

N3DString N3DString::Concat(const N3DString& a, const N3DString& b) {
    N3DString result(a);
    result.Append(b);
    return result;
}

void N3DString::AssignStdString(const std::string& bytes) { m_text = MakeStringFromStdString(bytes); }

// Going through a temporary makes null clear the old text instead of leaving it in place.
void N3DString::AssignChars(const char* chars) { *this = N3DString(chars); }

N3DString N3DString::Substring(int32_t start, int32_t length) const {
    return N3DString(Zantor::ZTString(m_text, Zantor::SRange{start, length}));
}

void N3DString::Replace(int32_t start, int32_t length, const N3DString& other) {
    m_text.Replace(Zantor::SRange{start, length}, other.m_text);
}

// Searching "leftshoulder_bb_" for "_bb_" from 0 gives 12; a pattern that is absent gives 16, the
// length. Test for a miss against GetLength(), not against -1.
int32_t N3DString::Find(const char* chars, int32_t start) const {
    const N3DString pattern(chars);
    Zantor::SRange hit{0, 0};
    if (Zantor::ZTString::Find(hit, m_text, Zantor::SRange{start, m_text.GetLength()}, pattern.m_text, 0))
        return hit.start;
    return m_text.GetLength();
}

std::string N3DString::ToStdString() const { return MakeUTF8StdString(m_text); }

std::ostream& N3DString::WriteToStream(std::ostream& stream, const N3DString& text) {
    return stream << text.ToStdString();
}

std::ostream& operator<<(std::ostream& stream, const N3DString& text) { return N3DString::WriteToStream(stream, text); }

const std::array<N3DString, 2>& ShoulderBoneNames() {
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const std::array<N3DString, 2> names = {N3DString::ConstructFromChars("leftshoulder_bb_"),
                                                   N3DString::ConstructFromChars("rightshoulder_bb_")};
    return names;
}

} // namespace N3DCore
