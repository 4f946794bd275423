#pragma once
// The one case fold of strings, paths and archive names (ZTString's kStringFoldCase): "A" to "Z" and
// U+FF21 to U+FF3A to their small letters; every other unit unchanged.
#include <string>
#include <string_view>

namespace Zantor {

constexpr char16_t FoldCaseChar(char16_t unit) noexcept {
    return ((unit >= u'A' && unit <= u'Z') || (unit >= 0xFF21 && unit <= 0xFF3A)) ? char16_t(unit + 32) : unit;
}

// Equal units after FoldCaseChar.
constexpr bool IsEqualFolded(std::u16string_view a, std::u16string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCaseChar(a[i]) != FoldCaseChar(b[i])) return false;
    return true;
}

// The units after FoldCaseChar: texts IsEqualFolded takes as equal have one key.
inline std::u16string FoldedCopy(std::u16string_view text) {
    std::u16string folded(text);
    for (char16_t& unit : folded) unit = FoldCaseChar(unit);
    return folded;
}

} // namespace Zantor
