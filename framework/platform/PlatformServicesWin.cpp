#include "framework/platform/PlatformServicesWin.h"

#include "framework/app/ZTPlatformServices.h"
#include "framework/platform/ClipboardServicesWin.h"
#include "framework/platform/CursorsWin.h"
#include "framework/platform/KeyCodesWin.h"
#include "framework/platform/MonitorsWin.h"
#include "framework/platform/SystemFontsWin.h"
#include "framework/foundation/ZTResourceServices.h"

namespace Zantor {

namespace {

double SystemFontPoints(int32_t kind) {
    ZTString face;
    double size = 0;
    int style = 0;
    Legacy::GetSystemFont(face, size, style, kind);
    return size;
}

uint32_t MapKey(uint32_t keyCode) {
    const UINT vk = VirtualKeyFromKeyCode(keyCode);
    return vk ? CharacterFromVirtualKey(vk) : 0;
}

} // namespace

void InstallPlatformServices() {
    InitKeyCodeTables();
    SPlatformServices s = GetPlatformServices();
    s.computeResolution = &Legacy::ComputeScreenResolution;
    s.getResolution = &Legacy::GetScreenResolution;
    s.getSystemFontPoints = &SystemFontPoints;
    s.getOSVersion = &Legacy::GetOSVersion;
    s.getWindowsBitness = [] { return static_cast<int32_t>(Legacy::GetOSBitsKind()); };
    s.getProcessorCount = [] { return static_cast<int32_t>(Legacy::GetProcessorCount()); };
    s.getUserNameHex = &Legacy::GetUserNameHex;
    s.getComputerName = &Legacy::GetComputerName;
    s.getBrowserVersion = &Legacy::GetBrowserVersion;
    s.getPrimaryMonitor = &Legacy::GetPrimaryMonitor;
    s.getAllMonitors = &Legacy::GetAllMonitors;
    s.getMonitorAtRect = &Legacy::GetMonitorRects;
    s.getMonitorAtPoint = &Legacy::GetMonitorRectsAtPoint;
    s.mapKeyToCharacter = &MapKey;
    s.createStandardCursor = &Legacy::CreateSystemCursor;
    s.createImageCursor = &Legacy::CreateImageCursor;
    s.destroyCursor = &Legacy::DestroyCursorRecord;
    Legacy::InstallClipboardServices(s);
    SetPlatformServices(s);
    // Pictures and cursors of resource packages follow the screen scale from now on.
    SetResourceScale(&ScaleX, &ScaleY);
}

} // namespace Zantor
