#include "hub/services/RDUpdaterLaunch.h"

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <system_error>
#include <vector>

#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/platform/ProcessLaunchWin.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/ui/view/ZTFileCopy.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDSiblingApplications.h"
#include "win32compat/kernel/Paths.h"

namespace Zantor::Rhodane {

namespace {

constexpr const char* kUpdaterFolder = ".:updater";
constexpr const char* kUpdaterProgram = "QuilvaneUpdater.exe";
constexpr uint32_t kMarkerFolderName = 0x10083;
constexpr uint32_t kErrorAddress = 0x220034;
constexpr int32_t kMaxVersionParts = 4;
// The install path is the program file three levels below the install folder.
constexpr int32_t kInstallPathDepth = 3;

bool Contains(const ZTString& text, const char16_t* part) { return text.GetView().find(part) != std::u16string_view::npos; }

void UpdaterFolder(ZTString& out) {
    ZTString relative, program;
    ColonsToBackslashes(relative, ZTString(kUpdaterFolder));
    GetSpecialFolderPath(program, kSpecialFolderProgram);
    ResolveRelativePath(out, relative, program);
}

// The registry's language of the application; without one, "japanese" when the marker folder holds a
// file named by the application, else the hub's.
ZTString ApplicationLanguage(const ZTString& applicationId) {
    ZTString language;
    if (GetAppLanguage(language, applicationId) && language.GetLength() != 0) return language;
    ZTString relative, common, folder;
    ColonsToBackslashes(relative, GetHubModuleText(kMarkerFolderName));
    GetSpecialFolderPath(common, kSpecialFolderCommonAppData);
    if (relative.GetLength() != 0) {
        ResolveRelativePath(folder, relative, common);
        if (PathExists(folder) && IsFolder(folder)) {
            ZTString marker = folder;
            ZTString name = applicationId;
            AppendExtension(name, ZTString("txt"));
            if (IsSingleFileName(name)) {
                AppendPath(marker, name);
                if (PathExists(marker)) return ZTString("japanese");
            }
        }
    }
    language.Clear();
    GetAppLanguage(language, ZTString(kHubRegistryId));
    return language;
}

} // namespace

void AppendQuotedSetting(ZTString& text, const ZTString& key, const ZTString& value) {
    if (text.GetLength() != 0) text.Append(ZTString("::"));
    text.Append(key);
    text.Append(ZTString(":=\""));
    text.Append(value);
    text.Append(ZTString("\""));
}

void AppendNumberSetting(ZTString& text, const ZTString& key, int32_t number) {
    if (text.GetLength() != 0) text.Append(ZTString("::"));
    ZTString setting;
    ZTString::Format(setting, ZTString("%s:=%d"), key, number);
    text.Append(setting);
}

bool IsUpdaterVersionText(const ZTString& version) {
    int32_t parts = 1, digits = 0;
    for (char16_t unit : version.GetView()) {
        if (unit == u'.') {
            if (digits == 0 || ++parts > kMaxVersionParts) return false;
            digits = 0;
        } else if (unit >= u'0' && unit <= u'9') {
            ++digits;
        } else {
            return false;
        }
    }
    return digits != 0;
}

bool IsSafeSettingValue(const ZTString& value) { return !Contains(value, u"\"") && !Contains(value, u"::"); }

ZTString GetUpdaterDisplayName(const ZTString& applicationId) {
    if (ZTString::IsEqual(applicationId, ZTString(kHubRegistryId))) return ZTString("QUILVANE");
    for (const SSiblingApplication& sibling : GetSiblingApplications())
        if (ZTString::IsEqual(applicationId, ZTString(sibling.registryId))) {
            std::u16string upper(ZTString(sibling.displayName).GetView());
            for (char16_t& unit : upper)
                if (unit >= u'a' && unit <= u'z') unit = char16_t(unit - u'a' + u'A');
            return ZTString(std::u16string_view(upper));
        }
    return ZTString();
}

bool BuildUpdaterParameters(ZTString& out, const ZTString& applicationId, const ZTString& packagePath,
                            const ZTString& versionText, int32_t updateFlag) {
    out.Clear();
    if (!IsUpdaterVersionText(versionText)) return false;
    ZTString installPath;
    if (!GetAppPath(installPath, ZTString(kHubRegistryId))) installPath.Clear();
    const ZTString launchPath = installPath;
    ZTString targetFolder;
    const bool withTarget = !updateFlag && !ZTString::IsEqual(applicationId, ZTString(kHubRegistryId)) &&
                            installPath.GetLength() != 0 && PathExists(installPath) && !IsFolder(installPath);
    if (withTarget) {
        targetFolder = installPath;
        for (int32_t i = 0; i < kInstallPathDepth; ++i) {
            ZTString parent;
            GetParentPath(parent, targetFolder);
            targetFolder = parent;
        }
    }
    const ZTString language = ApplicationLanguage(applicationId);
    ZTString logPath;
    GetParentPath(logPath, packagePath);
    AppendPath(logPath, ZTString("setup.log"));
    const ZTString errorAddress = GetHubModuleText(kErrorAddress);
    const bool withLaunch = launchPath.GetLength() != 0 && PathExists(launchPath);

    for (const ZTString* value : std::initializer_list<const ZTString*>{&packagePath, &targetFolder, &language, &versionText, &launchPath, &logPath,
                                  &errorAddress})
        if (!IsSafeSettingValue(*value)) return false;

    ZTString text;
    AppendQuotedSetting(text, ZTString(updateFlag ? "updater_path" : "installer_path"), packagePath);
    if (withTarget) AppendQuotedSetting(text, ZTString("target_dir"), targetFolder);
    if (language.GetLength() != 0) AppendQuotedSetting(text, ZTString("al"), language);
    AppendQuotedSetting(text, ZTString("an"), GetUpdaterDisplayName(applicationId));
    AppendQuotedSetting(text, ZTString("av"), versionText);
    AppendNumberSetting(text, ZTString("sl_id"), GetUILanguage());
    AppendQuotedSetting(text, ZTString("tc"), ZTString("black"));
    if (withLaunch) AppendQuotedSetting(text, ZTString("launch_path"), launchPath);
    AppendQuotedSetting(text, ZTString("log_path"), logPath);
    AppendQuotedSetting(text, ZTString("error_url"), errorAddress);
    out = text;
    return true;
}

int32_t LaunchUpdater(const ZTString& applicationId, const ZTString& packagePath, const ZTString& versionText,
                      int32_t updateFlag) {
    ZTString parameters;
    if (!BuildUpdaterParameters(parameters, applicationId, packagePath, versionText, updateFlag)) return 0;
    ZTString updater, relative, temporary, uuidText, workFolder;
    UpdaterFolder(updater);
    ColonsToBackslashes(relative, ZTString(kUpdaterFolder));
    GetSpecialFolderPath(temporary, kSpecialFolderTemporary);
    ZTUuid().ToString(uuidText);
    AppendPath(temporary, uuidText);
    // A working folder that is already there may hold what someone else put in it.
    if (PathExists(temporary)) return 0;
    CreateFolder(temporary);
    std::error_code ignored;
    std::filesystem::permissions(w32c::ToUnixPath(temporary.GetView(), true), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ignored);
    ResolveRelativePath(workFolder, relative, temporary);
    CreateFolderTree(workFolder);
    ZTString program = updater;
    AppendPath(program, ZTString(kUpdaterProgram));
    if (!PathExists(program)) return 0;
    CopyFileByEvent(workFolder, updater);
    program = workFolder;
    AppendPath(program, ZTString(kUpdaterProgram));
    if (!PathExists(program)) return 0;
    ZTString title;
    GetFileTitle(title, program);
    const std::vector<std::shared_ptr<ZTString>> arguments{std::make_shared<ZTString>(parameters)};
    return RunExecutable(workFolder, title, arguments, kRunThroughShell) == 1 ? 1 : 0;
}

} // namespace Zantor::Rhodane
