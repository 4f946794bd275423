#include "framework/platform/PreviewerLookupWin.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

#include "framework/foundation/ZTFilePath.h"
#include "win32compat/Windows.h"

namespace Zantor {

namespace {

// The install folder held in a value of the key, joined with the program's file name.
bool FindInstalledProgram(ZTString& path, const char16_t* keyPath, const char16_t* valueName, const char* fileName) {
    path.Clear();
    HKEY opened = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &opened,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const std::unique_ptr<std::remove_pointer_t<HKEY>, decltype(&RegCloseKey)> key(opened, &RegCloseKey);
    DWORD bytes = 0;
    if (RegQueryValueExW(key.get(), valueName, nullptr, nullptr, nullptr, &bytes) != ERROR_SUCCESS) return false;
    std::vector<BYTE> data(bytes);
    if (RegQueryValueExW(key.get(), valueName, nullptr, nullptr, data.data(), &bytes) != ERROR_SUCCESS) return false;
    // Up to the first zero unit, or the end of what was read when the value carries none.
    const size_t units = std::min<size_t>(bytes, data.size()) / 2;
    std::u16string folder;
    for (size_t i = 0; i < units; ++i) {
        const char16_t unit = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
        if (unit == 0) break;
        folder.push_back(unit);
    }
    path = ZTString(folder);
    AppendPath(path, ZTString(fileName));
    return true;
}

} // namespace

bool FindKindlePreviewer3Path(ZTString& path) {
    return FindInstalledProgram(path, u"Software\\Amazon\\Kindle Previewer 3", nullptr, "Kindle Previewer 3.exe");
}

bool FindKindlePreviewerLegacyPath(ZTString& path) {
    return FindInstalledProgram(path, u"Software\\Amazon\\KindlePreviewer", u"InstallDir", "KindlePreviewer.exe");
}

void FindKindlePreviewerPath(ZTString& path) {
    path.Clear();
    ZTString found;
    if (FindKindlePreviewer3Path(found) || FindKindlePreviewerLegacyPath(found)) path = found;
}

} // namespace Zantor
