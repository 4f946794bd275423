#pragma once
// The text forms the catalogs store and search on, and the splitting of what users type into words.
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

// Folds width, kana and letter case: half-width katakana (with a following sound mark) and hiragana
// become full-width katakana, full-width ASCII and U+3000 become ASCII, A to Z become lower case.
void ToSearchForm(ZTString& out, const ZTString& in);
// The search form with every run of ASCII digits padded to eight.
void ToNaturalSortKey(ZTString& out, const ZTString& in);

// Appends the words of the text: a passage between double quotes whole, the rest cut at spaces.
void SplitSearchWords(std::vector<std::shared_ptr<ZTString>>& out, const ZTString& text);
// Appends the non-empty pieces between U+0020 and U+3000; answers the new size of out.
int32_t SplitAtSpaces(std::vector<std::shared_ptr<ZTString>>& out, const ZTString& text);

} // namespace Zantor
