#pragma once
// What the system runs on, as the code above the stand-in sees it: the screen scale factors that every
// interface length goes through, the user-interface language, monitors and a few system facts. The
// facts come from the platform layer through its installed function table (ZTPlatformServices.h).
#include <cstdint>
#include <vector>

#include "framework/foundation/SRect.h"

namespace boost {
template <typename IntType>
class rational;
}

namespace Zantor {

class ZTString;

struct SMonitorInfo {
    SRect monitor{};
    SRect workArea{};
    double scale = 1.0;
};

// Major, minor, revision, build.
struct SVersionNumber {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t revision = 0;
    int32_t build = 0;
};

using ScreenFactor = boost::rational<int64_t>;

// 1: Windows. Everything above the stand-in behaves as on Windows, so this is always 1.
int32_t GetPlatformKind() noexcept;

// Screen scale: both factors are computed on the first call and kept for the run. A failing system-font
// query throws ZTException code 1 from that first call.
void ComputeScreenScale(ScreenFactor& horizontal, ScreenFactor& vertical);
void GetScreenScale(ScreenFactor& horizontal, ScreenFactor& vertical);
// Exact factor times n plus 1/2, truncated toward zero.
int32_t ScaleX(int32_t n);
int32_t ScaleY(int32_t n);
void ScaleSize(SSize& out, const SSize& size);
void ScaleRect(SRect& out, const SRect& rect);
int32_t ScaleByFactorRatio(int32_t n);
void GetUserScale(ScreenFactor& out);
int32_t GetTitleBarHeight();
int32_t GetVerticalScrollBarWidth();
int32_t GetHorizontalScrollBarHeight();
// Effective only before the factors are first computed. Default 5; the hub sets 6 (the menu font).
void SetSystemFontKind(int32_t kind);
int32_t GetSystemFontKind() noexcept;
// The platform computes the resolution factors; part of the framework's start-up.
void InitializeScreenResolution();
double GetPictureScale() noexcept;
// Forgets the computed factors and the font kind so that a test can compute them again.
void ResetScreenScaleForTesting();

// Program language codes: 1 other, 2 Japanese, 3 English, 4 and 5 Simplified and Traditional Chinese,
// 6 French, 7 Spanish, 8 Korean, 9 German.
int32_t GetUILanguage();
int32_t GetSystemUILanguage();
// Stores the code only while no language was set or used.
void SetDefaultLanguage(int32_t code);
void GetLanguageFolderName(ZTString& out, int32_t code);
// 1 when no name matches (compared with case folding).
int32_t LanguageCodeFromName(const ZTString& name);
void ResetLanguageForTesting();

void GetOSVersion(SVersionNumber& version);
int32_t GetWindowsBitness();
int32_t GetProcessorCount();
void GetUserNameHex(ZTString& out);
void GetComputerName(ZTString& out);
// The registry's error code of opening the key, else 0.
long GetInternetExplorerVersion(SVersionNumber& version);

void GetPrimaryMonitorRects(SMonitorInfo& info);
void GetAllMonitorRects(std::vector<SMonitorInfo>& monitors);
void GetMonitorRects(SMonitorInfo& info, const SRect& rect);
void GetMonitorRectsAtPoint(SMonitorInfo& info, const SPoint& point);
int32_t GetScrollBarStyle() noexcept;
int32_t IsThinScrollBar() noexcept;

} // namespace Zantor
