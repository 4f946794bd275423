#include "framework/platform/PlatformUtilitiesWin.h"

#include <string>

#include "framework/platform/SPlatformApplication.h"
#include "framework/platform/WindowTableWin.h"
#include "win32compat/Windows.h"

namespace Zantor::Legacy {

void LaunchWithRestartMarker(const ZTString& program, int mode) {
    std::u16string parameters = kRestartMarker;
    if (mode == 2) parameters += std::u16string(u" ") + kRestartModeNoActivation;
    if (mode == 3) parameters += std::u16string(u" ") + kRestartModeSilent;
    ShellExecuteW(GetMainWindowHandle(), u"open", program.GetBuffer(), parameters.c_str(), nullptr, SW_SHOWNORMAL);
}

void ExtractDiskImage(ZTString& contentPath, const ZTString&) { contentPath.Clear(); }

void GetPlatformPathText(ZTString& out, const ZTString&) { out.Clear(); }

} // namespace Zantor::Legacy

namespace Zantor {

void LaunchWithRestartMarker(const ZTString& program, int mode) { Legacy::LaunchWithRestartMarker(program, mode); }

void ExtractDiskImage(ZTString& contentPath, const ZTString& archivePath) {
    Legacy::ExtractDiskImage(contentPath, archivePath);
}

void GetPlatformPathText(ZTString& out, const ZTString& path) { Legacy::GetPlatformPathText(out, path); }

} // namespace Zantor
