#include "hub/materials/RDMaterialInstallerLaunch.h"

#include <memory>
#include <vector>

#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/platform/ProcessLaunchWin.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kInstallerLanguageString = 0x200003, kInstallerFolderString = 0x200004;

constexpr const char* kInstallerProgram = "mti";

void MakeFolder(const ZTString& path) {
    if (!PathExists(path)) CreateFolderTree(path);
}

ZTString InstallerFolder() {
    ZTString folder;
    GetSpecialFolderPath(folder, kSpecialFolderProgram);
    AppendPath(folder, ZTString("MaterialInstaller"));
    AppendPath(folder, GetInstallerFolderName());
    return folder;
}

} // namespace

ZTString GetInstallerLanguageCode() { return GetHubModuleText(kInstallerLanguageString); }
ZTString GetInstallerFolderName() { return GetHubModuleText(kInstallerFolderString); }

bool IsMaterialInstallerPresent() {
    if (GetInstallerFolderName().GetLength() == 0) return false;
    ZTString program = InstallerFolder();
    AppendPath(program, ZTString(kInstallerProgram));
    AppendExtension(program, ZTString("exe"));
    return PathExists(program) && !IsFolder(program);
}

ZTString FormatInstallerArgument(const ZTString& key, const ZTString& value) {
    ZTString out = key;
    out.Append(ZTString("="));
    out.Append(value);
    return out;
}

int32_t LaunchMaterialInstaller() {
    ZTString name, version;
    try {
        ZTModuleInfo info;
        GetResourceModuleInfo(info, GetHubModule());
        info.GetText1(name);
        info.GetText7(version);
    } catch (const ZTException&) {
        // A module record that cannot be read leaves both fields empty.
        name.Clear();
        version.Clear();
    }
    ZTString executable, install, documents;
    GetSpecialFolderPath(executable, kSpecialFolderProgramFile);
    const ZTString folder = InstallerFolder();
    GetMaterialInstallFolder(install);
    GetSpecialFolderPath(documents, kSpecialFolderDocumentsAlias);
    MakeFolder(install);
    MakeFolder(documents);
    const std::pair<const char*, ZTString> fields[] = {
        {"RUN_MODE", ZTString("RUN_MANAGER")}, {"APP_NAME", name},
        {"APP_VERSION", version},              {"APP_GRADE", ZTString("QV")},
        {"APP_LANGUAGE", GetInstallerLanguageCode()}, {"APP_PATH", executable},
        {"INSTALL_PATH", install},             {"USER_DATA_PATH", documents},
        {"VMEMORY_PATH", documents}};
    std::vector<std::shared_ptr<ZTString>> arguments;
    for (const auto& [key, value] : fields)
        arguments.push_back(std::make_shared<ZTString>(FormatInstallerArgument(ZTString(key), value)));
    return LaunchApplication(folder, ZTString(kInstallerProgram), arguments, kRunThroughShell) ? 1 : 0;
}

} // namespace Zantor::Rhodane
