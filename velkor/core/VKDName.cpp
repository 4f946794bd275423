/*
 * Builds names whose identifier and texts are set together: a failed check returns before any
 * member is touched, which leaves the nil name.
 */
#include "velkor/core/VKDName.h"

namespace Velkor {

VKDName::VKDName(const Zantor::ZTString& text) {
    if (text.GetLength() == 0) return;
    m_uuid.Generate();
    m_text[0] = text;
    m_text[1] = text;
}

VKDName::VKDName(const VKDUuid& identifier, const Zantor::ZTString& text) {
    if (!identifier.IsValid() || text.GetLength() == 0) return;
    m_uuid = identifier;
    m_text[0] = text;
    m_text[1] = text;
}

const Zantor::ZTString& VKDName::GetText(int32_t slot) const {
    static const Zantor::ZTString empty;
    if (slot == 0 || slot == 1) return m_text[slot];
    return empty;
}

void VKDName::SetSecondText(const Zantor::ZTString& text) {
    if (m_uuid.IsNil()) return;
    m_text[1] = text;
}

bool VKDName::TextEquals(const VKDName& other) const {
    // Only slot 0 counts, so names whose second texts differ can still match, as can names with
    // different identifiers.
    return Zantor::ZTString::IsEqual(m_text[0], other.m_text[0], 0);
}

} // namespace Velkor
