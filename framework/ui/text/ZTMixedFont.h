#pragma once
// Mixed fonts: a named font whose classes of characters (kana, ideographs, digits, Latin letters,
// punctuation, others) each have a face and a scale.
#include <cstdint>
#include <map>
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTFont;
class ZTUuid;

// Class bit of one unit: 64 punctuation, 1 kana, 2 ideographs, 16 digits, 32 Latin letters, 8 private
// use, 4 others, 0 for CR and LF.
int32_t ClassifyCharacter(char16_t unit) noexcept;
// The class map's key of a class bit; 0 (the default entry) for a bit that has none.
int32_t ClassKeyOfClassBit(int32_t classBit) noexcept;
// ":" and two groups of 14 base-36 digits: the identifier's bytes 0 to 7 and 8 to 15, big-endian.
ZTString MakeIdText(const ZTUuid& id);

class ZTFontInfoForMixed {
public:
    // Face, size and style of the description; both scales become the one scale given.
    ZTFontInfoForMixed(const ZTFont& description, double scale);
    virtual ~ZTFontInfoForMixed();

    std::shared_ptr<ZTString> faceName;
    double size = 0;
    int32_t style = 0;
    double firstScale = 100;
    double secondScale = 100;
    double further = 0;
};

class ZTMixedFont {
public:
    ZTMixedFont(std::shared_ptr<ZTString> displayName, std::shared_ptr<ZTString> primaryName);
    virtual ~ZTMixedFont();

    // The display name when not empty, else the primary name.
    std::shared_ptr<ZTString> GetDisplayName() const;
    std::shared_ptr<ZTString> GetPrimaryName() const { return m_primaryName; }
    int32_t IsMixed() const noexcept { return m_mixed; }

    std::shared_ptr<ZTFontInfoForMixed> FindFontInfo(int32_t key) const;
    // The entry of the unit's class, else (and always for CR and LF) the default entry; null without both.
    std::shared_ptr<ZTFontInfoForMixed> GetFontInfoForCharacter(char16_t unit) const;
    std::shared_ptr<ZTString> GetFaceNameForCharacter(char16_t unit) const;
    // The smaller scale of the unit's entry; 100 (unscaled) when there is no entry.
    double GetScaleForCharacter(char16_t unit) const;

    // Replaces the key's entry; a key other than 0 makes the font mixed and gives it an identifying name.
    void AddFontInfo(int32_t key, const ZTFont& description, double scale);
    void EnsureIdName();

private:
    std::shared_ptr<ZTString> m_displayName;
    std::shared_ptr<ZTString> m_primaryName;
    std::map<int32_t, std::shared_ptr<ZTFontInfoForMixed>> m_classMap;
    int32_t m_mixed = 0;
};

} // namespace Zantor
