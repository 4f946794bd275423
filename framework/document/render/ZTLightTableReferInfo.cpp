/*
 * Compares and fills the three-part key of a tracing reference.
 */
#include "framework/document/render/ZTLightTableReferInfo.h"

namespace Zantor {

namespace {

// Checking presence first keeps the dereferences valid: once both sides agree, testing a alone is
// enough, and two empty parts count as equal.
template <class T, class Same>
bool SamePart(const std::optional<T>& a, const std::optional<T>& b, Same same) {
    if (a.has_value() != b.has_value()) return false;
    return !a || same(*a, *b);
}

} // namespace

int32_t ZTLightTableReferIdentifier::IsEqual(const ZTLightTableReferIdentifier& other) const {
    const auto sameUuid = [](const ZTUuid& a, const ZTUuid& b) { return a.IsEqual(b); };
    const auto sameText = [](const ZTString& a, const ZTString& b) { return ZTString::IsEqual(a, b, 0); };
    return SamePart(m_text, other.m_text, sameText) && SamePart(m_first, other.m_first, sameUuid) &&
                   SamePart(m_second, other.m_second, sameUuid)
               ? 1
               : 0;
}

void ZTLightTableReferInfo::SetIdentifier(const std::optional<ZTString>& text, const std::optional<ZTUuid>& first,
                                          const std::optional<ZTUuid>& second) {
    // An empty optional clears its part, so nothing of the earlier key remains.
    m_identifier.SetText(text);
    m_identifier.SetFirstUuid(first);
    m_identifier.SetSecondUuid(second);
}

} // namespace Zantor
