#pragma once
// Registers the test's ICC temporary folder (the folder of colour translation tables and extracted
// profiles) with the framework. Header only; tests that use it link the framework's app library.
#include <string>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTString.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"

namespace testkit {

// Makes C:\IccTemporary (or the given Windows path) and registers it; answers its Unix path.
inline std::string RegisterIccTemporaryFolder(const std::u16string& windowsPath = u"C:\\IccTemporary") {
    using namespace Zantor;
    if (!ZTIdentifierRegistry::GetInstance()) ZTIdentifierRegistry::Create();
    CreateNamedStrings();
    const ZTString folder{std::u16string_view(windowsPath)};
    CreateFolderTree(folder);
    SetNamedString(IccTemporaryFolderId, folder);
    return w32c::ToUnixPath(windowsPath, false);
}

} // namespace testkit
