#pragma once
// Line-break rules of the text engines (Latin words and Japanese kinsoku), the unit predicates they use,
// the character classes of word selection and the katakana conversions of the katakana input kind.
#include <cstdint>

namespace Zantor {

// The three kinsoku tables, in table order.
extern const char16_t kNoLineStartUnits[31];
extern const char16_t kWeakNoLineStartUnits[20];
extern const char16_t kNoLineEndUnits[20];

bool IsNoLineStartUnit(char16_t unit) noexcept;
bool IsWeakNoLineStartUnit(char16_t unit) noexcept;
bool IsNoLineEndUnit(char16_t unit) noexcept;

constexpr bool IsControlUnit(char16_t u) noexcept { return u < 0x20 || u == 0x7F; }
constexpr bool IsHardLineBreak(char16_t u) noexcept { return u == 0x0D || u == 0x0A || u == 0x0C; }
// Control units other than the line breaks and the tab: they take no room.
constexpr bool IsSilentControlUnit(char16_t u) noexcept { return IsControlUnit(u) && !IsHardLineBreak(u) && u != 0x09; }
constexpr bool IsLatinUnit(char16_t u) noexcept { return (u >= 0x21 && u <= 0x7E) || (u >= 0xA0 && u <= 0x2AF); }
constexpr bool IsSurrogateUnit(char16_t u) noexcept { return u >= 0xD800 && u <= 0xDFFF; }
// A line may break before such a unit without the Latin rule.
bool IsWideBreakCharacter(char16_t unit) noexcept;
// Measured with the one shared advance of wide characters.
bool IsWideCharacter(char16_t unit) noexcept;

// Set horizontally inside vertical text when runs of them are short: printable ASCII but the brackets, "<",
// "=", ">" and "~", and half-width katakana but the corner brackets and the middle dot.
bool IsTateChuYokoCharacter(char16_t unit) noexcept;

// Word-selection classes 0 to 12.
int32_t GetCharacterClass(char16_t unit) noexcept;

char16_t HiraganaToKatakana(char16_t unit) noexcept;
// Half-width katakana to full width; a following voiced or semi-voiced mark combines where it can.
char16_t HalfWidthKatakanaToFullWidth(char16_t unit, char16_t next) noexcept;
// Whether HalfWidthKatakanaToFullWidth combined the unit with that mark.
bool CombinesWithMark(char16_t unit, char16_t mark) noexcept;

// The break rules: the new line starts at position - amount; a negative amount keeps units after the
// position on the current line.
int32_t LatinWrapBackoff(const char16_t* units, int32_t count, int32_t position, int32_t lineStart) noexcept;
int32_t NoLineStartBackoff(const char16_t* units, int32_t count, int32_t position, int32_t lineStart) noexcept;
// Whether no line may start at the unit at index, as it continues the character before it: the second half
// of a surrogate pair, a combining mark, a variation selector, an emoji modifier or tag, a unit after a
// zero-width joiner, the second regional indicator of a flag; never a control or the unit after one.
bool IsGraphemeContinuation(const char16_t* units, int32_t count, int32_t index) noexcept;
// Both rules as the layouts take a break before the unit at position; the break never falls inside a
// character the user sees as one (IsGraphemeContinuation): it goes before that character, or after it
// when the character starts the line.
int32_t WrapBackoff(const char16_t* units, int32_t count, int32_t position, int32_t lineStart) noexcept;

} // namespace Zantor
