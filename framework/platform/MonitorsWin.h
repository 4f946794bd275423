#pragma once
// What the framework asks the platform about the machine: monitors and work areas, the screen
// resolution behind the scale factors, the system version and a few system facts.
#include <cstdint>
#include <vector>

#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"

namespace Zantor::Legacy {

// Both answer the enumeration's result. When no monitor is primary the out record stays as given.
bool GetPrimaryMonitor(SMonitorInfo& info);
bool GetAllMonitors(std::vector<SMonitorInfo>& monitors);
// The monitor nearest to the rectangle or point.
void GetMonitorRects(SMonitorInfo& info, const SRect& rect);
void GetMonitorRectsAtPoint(SMonitorInfo& info, const SPoint& point);

// Only the first call acts; meant for the UI thread at start-up.
void ComputeScreenResolution();
void GetScreenResolution(ScreenFactor& horizontal, ScreenFactor& vertical);

void GetOSVersion(SVersionNumber& version);
// 2 for a 32-bit process on 64-bit Windows, else 1.
int GetOSBitsKind();
int GetProcessorCount();
double GetSystemScale();
// The ANSI user name as upper-case hexadecimal digit pairs; empty when it cannot be read.
void GetUserNameHex(ZTString& text);
void GetComputerName(ZTString& name);
// Zero record on failure; answers the registry's error code.
long GetBrowserVersion(SVersionNumber& version);

} // namespace Zantor::Legacy

namespace Zantor {
void GetLanguageName(ZTString& name, int32_t languageCode);
} // namespace Zantor
