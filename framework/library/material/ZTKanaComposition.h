#pragma once
// Small shared helpers of the catalogs: precomposing kana with their sound marks, and undoing files.
#include <memory>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

// Composes a kana followed by U+3099 or U+309A on the platform kinds that write them decomposed (2 and
// 3); every other kind copies the text.
void ComposeKanaSoundMarks(ZTString& out, const ZTString& in);
void ComposeKanaSoundMarks(ZTString& out, const ZTString& in, int32_t platformKind);

// Deletes, last entry first, the paths that are existing files; a failed deletion passes on.
void DeleteExistingFiles(std::shared_ptr<ZTStringList> paths);

} // namespace Zantor
