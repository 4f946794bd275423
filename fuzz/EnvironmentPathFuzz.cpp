// Entry paths of a stored environment list through the mapping onto the destination folder, with the
// non-Japanese flag clear and set: every result must lie inside the destination with only plain
// components; anything else must be refused with ZTFileException code 2, the result untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/library/jobs/JobFunctions.h"

using namespace Zantor;

namespace {

const char16_t kFolder[] = u"C:\\dest\\app";

// Independent of the mapping: a strict prefix at a separator, then only plain components.
bool PlainlyInside(const ZTString& path, std::u16string_view root) {
    const std::u16string_view p = path.GetView();
    if (p.size() <= root.size() + 1 || p.substr(0, root.size()) != root || p[root.size()] != u'\\') return false;
    std::u16string_view rest = p.substr(root.size() + 1);
    while (!rest.empty()) {
        const size_t cut = rest.find(u'\\');
        const std::u16string_view part = rest.substr(0, cut);
        if (part.empty() || part.find_first_not_of(u". ") == std::u16string_view::npos) return false;
        if (part.find(u'/') != std::u16string_view::npos || part.find(u':') != std::u16string_view::npos) return false;
        if (cut == std::u16string_view::npos) break;
        rest = rest.substr(cut + 1);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    std::u16string text;
    for (size_t i = 1; i < size; ++i) text += char16_t(data[i] < 0x80 ? data[i] : 0xFF00 + data[i]);
    ResetLanguageForTesting();
    SetDefaultLanguage((data[0] & 1) ? 1 : 2);
    UpdateNonJapaneseFlag();
    const ZTString folder{std::u16string_view(kFolder)};
    ZTString result(u"untouched");
    try {
        MapEnvironmentFilePath(result, ZTString(std::u16string_view(text)), folder);
    } catch (const ZTFileException& e) {
        if (e.GetCode() != 2 || result.GetView() != u"untouched") std::abort();
        return 0;
    }
    if (!PlainlyInside(result, kFolder)) std::abort();
    return 0;
}
