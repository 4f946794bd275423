#include "framework/foundation/ZTShownPath.h"

#include "win32compat/kernel/Paths.h"

namespace Zantor {

ZTString ShownPath(const ZTString& path) {
    const std::u16string_view text = path.GetView();
    w32c::ResolvedPath resolved;
    if (text.empty()) return path;
    if (w32c::ResolvePath(text, resolved) && !resolved.unixPath.empty()) {
        ZTString shown;
        UTF8ToString(shown, resolved.unixPath.data(), int32_t(resolved.unixPath.size()));
        return shown;
    }
    // A last name no Windows path may hold (an entry the listings cannot show) follows its folder as it is.
    const size_t slash = text.find_last_of(u"\\/");
    if (slash == std::u16string_view::npos || slash == 0 || slash + 1 >= text.size()) return path;
    ZTString folder = ShownPath(ZTString(text.substr(0, slash)));
    if (folder.GetView() == text.substr(0, slash)) return path;
    folder.Append(ZTString(u"/"));
    folder.Append(ZTString(text.substr(slash + 1)));
    return folder;
}

} // namespace Zantor
