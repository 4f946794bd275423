/*
 * Picks a font for a character in a mixed font: ClassifyCharacter gives a class bit,
 * ClassKeyOfClassBit turns it into a map key, and the map holds the font info, with key 0 as the
 * fallback. Adding an entry under another key marks the font as mixed and makes sure it has a
 * display name, generated from an identifier if need be.
 */
#include "framework/ui/text/ZTMixedFont.h"

#include <algorithm>

#include "framework/foundation/ZTUuid.h"
#include "framework/graphics/text/ZTFont.h"

namespace Zantor {

namespace {

bool NotEmpty(const std::shared_ptr<ZTString>& s) { return s && s->GetLength() > 0; }

constexpr char16_t kPunctuation[] = {
    0x3002, 0x3001, 0xFF0E, 0xFF0C, 0x30FB, 0xFF1A, 0xFF1B, 0xFF01, 0xFF1F, 0x2010, 0x2015, 0x2025, 0x2026, 0x300C,
    0x300D, 0x300E, 0x300F, 0x2018, 0x2019, 0x201C, 0x201D, 0xFF08, 0xFF09, 0x3014, 0x3015, 0xFF5B, 0xFF5D, 0x3010,
    0x3011, 0xFF3B, 0xFF3D, 0x301D, 0x301F, 0x3008, 0x3009, 0x226A, 0x226B, 0x2019, 0x309C, 0x2032, 0x2033, 0x203B,
    0xFF0A, 0x2020, 0x2021, 0x00A7, 0xFF03, 0x30FD, 0x30FE, 0x309D, 0x309E, 0x3003, 0x4EDD, 0x3005};
static_assert(sizeof kPunctuation / sizeof kPunctuation[0] == 54);

} // namespace

int32_t ClassifyCharacter(char16_t u) noexcept {
    // Must come first, as the table overlaps the ranges below: U+30FB would otherwise count as
    // kana and U+4EDD as an ideograph.
    if (std::find(std::begin(kPunctuation), std::end(kPunctuation), u) != std::end(kPunctuation)) return 64;
    if (u >= 0x3040 && u <= 0x30FF) return 1;
    if ((u >= 0x3190 && u <= 0x31FF) || (u >= 0x4E00 && u <= 0xABFF) || (u >= 0xF900 && u <= 0xFAFF)) return 2;
    if (u >= u'0' && u <= u'9') return 16;
    if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')) return 32;
    if (u >= 0xE000 && u <= 0xF8FF) return 8;
    if (u >= 0x20 && u <= 0x7F) return 4;
    if (u == 0x0D || u == 0x0A) return 0;
    return 4;
}

// ClassifyCharacter gives neither 256 nor 4096, so character lookups do not reach keys 8 and 9.
int32_t ClassKeyOfClassBit(int32_t classBit) noexcept {
    switch (classBit) {
    case 64: return 7;
    case 1: return 1;
    case 2: return 2;
    case 16: return 5;
    case 32: return 6;
    case 8: return 4;
    case 4: return 3;
    case 256: return 8;
    case 4096: return 9;
    default: return 0;
    }
}

// Writes a colon and two groups of 14 base-36 digits, one for each big-endian half of the 16
// bytes: 1 + 2 x 14 = 29 units. As 36 to the 13th exceeds 2 to the 64th, no digit is lost.
ZTString MakeIdText(const ZTUuid& id) {
    const auto& b = id.GetBytes();
    char16_t text[29];
    text[0] = u':';
    for (int group = 0; group < 2; ++group) {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = (v << 8) | b[size_t(group * 8 + i)];
        // The remainder gives the lowest digit first, so each group is filled from its end and
        // padded with leading zeros.
        for (int d = 13; d >= 0; --d) {
            const int digit = int(v % 36);
            v /= 36;
            text[1 + group * 14 + d] = char16_t(digit < 10 ? u'0' + digit : u'A' + digit - 10);
        }
    }
    return ZTString(text, 29);
}

ZTFontInfoForMixed::ZTFontInfoForMixed(const ZTFont& description, double scale)
    : faceName(std::make_shared<ZTString>(description.GetFaceName())),
      size(description.GetSize()),
      style(description.GetStyle()),
      firstScale(scale),
      secondScale(scale) {}

ZTFontInfoForMixed::~ZTFontInfoForMixed() = default;

ZTMixedFont::ZTMixedFont(std::shared_ptr<ZTString> displayName, std::shared_ptr<ZTString> primaryName)
    : m_displayName(std::move(displayName)), m_primaryName(std::move(primaryName)) {}

ZTMixedFont::~ZTMixedFont() = default;

std::shared_ptr<ZTString> ZTMixedFont::GetDisplayName() const {
    return NotEmpty(m_displayName) ? m_displayName : m_primaryName;
}

std::shared_ptr<ZTFontInfoForMixed> ZTMixedFont::FindFontInfo(int32_t key) const {
    const auto it = m_classMap.find(key);
    return it == m_classMap.end() ? nullptr : it->second;
}

std::shared_ptr<ZTFontInfoForMixed> ZTMixedFont::GetFontInfoForCharacter(char16_t unit) const {
    if (unit != 0x0D && unit != 0x0A)
        if (auto info = FindFontInfo(ClassKeyOfClassBit(ClassifyCharacter(unit)))) return info;
    // Reached by CR and LF, and by any class without an entry. The result is null if key 0 has
    // none either.
    return FindFontInfo(0);
}

std::shared_ptr<ZTString> ZTMixedFont::GetFaceNameForCharacter(char16_t unit) const {
    const auto info = GetFontInfoForCharacter(unit);
    return info ? info->faceName : nullptr;
}

double ZTMixedFont::GetScaleForCharacter(char16_t unit) const {
    const auto info = GetFontInfoForCharacter(unit);
    // The smaller of the two scales counts; without font info the scale is a neutral 100.
    return info ? std::min(info->firstScale, info->secondScale) : 100.0;
}

void ZTMixedFont::AddFontInfo(int32_t key, const ZTFont& description, double scale) {
    // A second call with the same key replaces the entry, while holders of the old one keep it
    // alive.
    m_classMap[key] = std::make_shared<ZTFontInfoForMixed>(description, scale);
    if (key != 0) {
        m_mixed = 1;
        EnsureIdName();
    }
}

void ZTMixedFont::EnsureIdName() {
    // A name already present is kept, so adding more classes does not change the generated one.
    if (NotEmpty(m_displayName)) return;
    m_displayName = std::make_shared<ZTString>(MakeIdText(ZTUuid()));
}

} // namespace Zantor
