/*
 * Turns interface lengths into screen lengths and answers questions about the system. The two
 * scale factors are derived once from the platform's resolution and system font size, kept in a
 * shared state, and used by every scaling function; the font kind must therefore be chosen before
 * the first scaled length. The language is a second shared value, fixed by whichever comes first,
 * a default being set or the language being asked for. Monitor and system facts are fetched
 * through the platform's function table on each call, and the SRect functions use a monitor's work
 * area to bring stray windows back.
 */
#include "framework/app/ZTSystemInfo.h"

#include <algorithm>
#include <boost/rational.hpp>

#include "framework/app/ZTPlatformServices.h"
#include "framework/foundation/HeldCoordinates.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

namespace {

constexpr uint32_t kFoldCase = 1;

// The font kind feeds the factors, so it is frozen once computed is true.
struct ScaleState {
    bool computed = false;
    int32_t fontKind = 5;
    ScreenFactor horizontal{1};
    ScreenFactor vertical{1};
};

// Built on the first call, so that code running during another file's static initialization can
// already scale.
ScaleState& Scale() {
    static ScaleState state;
    return state;
}

// 0 not set, -1 the system language was used, else a language code.
int32_t g_language = 0;

const SPlatformServices& Services() { return GetPlatformServices(); }

// F n + 1/2 = (2 num n + den) / (2 den) exactly; integer division truncates toward zero as required.
int32_t ScaleBy(const ScreenFactor& factor, int32_t n) {
    // Within these bounds 2 * num * n stays within 2^62 in magnitude and the sum fits 64 bits. At
    // 5/4, 10 gives (100 + 4) / 8 = 13. Negative lengths are not mirrored: at factor 1, -10 gives
    // (-20 + 1) / 2 = -9.
    const int64_t num = factor.numerator(), den = factor.denominator();
    if (num > -(int64_t{1} << 30) && num < (int64_t{1} << 30) && den < (int64_t{1} << 30))
        return static_cast<int32_t>((2 * num * n + den) / (2 * den));
    return static_cast<int32_t>((2 * static_cast<__int128>(num) * n + den) / (2 * static_cast<__int128>(den)));
}

// The factors, computed on first use.
const ScaleState& Factors() {
    ScaleState& s = Scale();
    if (!s.computed) {
        // Called only to fill the state; the copies in h and v are dropped.
        ScreenFactor h, v;
        ComputeScreenScale(h, v);
    }
    return s;
}

} // namespace

int32_t GetPlatformKind() noexcept { return 1; }

void ComputeScreenScale(ScreenFactor& horizontal, ScreenFactor& vertical) {
    ScaleState& s = Scale();
    if (!s.computed) {
        ScreenFactor h{1}, v{1};
        RequirePlatformService(Services().getResolution)(h, v);
        const double points = RequirePlatformService(Services().getSystemFontPoints)(s.fontKind);
        // The font size over 9 points, in steps of 1/256 point.
        ScreenFactor r(static_cast<int64_t>(points * 256.0), 2304);
        // 2304 is 9 * 256, so 12 points give 3072 / 2304 = 4/3, while 8 points give 8/9 and are
        // raised to 1. Only the font ratio has this floor; the resolution factors are multiplied
        // in as they come.
        if (r < 1) r = 1;
        s.horizontal = h * r;
        s.vertical = v * r;
        // Set last: when a platform call throws, nothing counts as computed and the next call
        // starts over.
        s.computed = true;
    }
    horizontal = s.horizontal;
    vertical = s.vertical;
}

void GetScreenScale(ScreenFactor& horizontal, ScreenFactor& vertical) { ComputeScreenScale(horizontal, vertical); }

int32_t ScaleX(int32_t n) { return ScaleBy(Factors().horizontal, n); }

int32_t ScaleY(int32_t n) { return ScaleBy(Factors().vertical, n); }

void ScaleSize(SSize& out, const SSize& size) {
    ScreenFactor h, v;
    ComputeScreenScale(h, v);
    out = SSize{ScaleBy(h, size.width), ScaleBy(v, size.height)};
}

// Edges are scaled, not the width, so rectangles that share an edge still share it afterwards. The
// width can differ from a scaled width: at 5/4, edges 10 and 20 become 13 and 25, 12 apart, while
// ScaleX(10) is 13.
void ScaleRect(SRect& out, const SRect& rect) {
    ScreenFactor h, v;
    ComputeScreenScale(h, v);
    out = SRect{ScaleBy(h, rect.left), ScaleBy(v, rect.top), ScaleBy(h, rect.right), ScaleBy(v, rect.bottom)};
}

int32_t ScaleByFactorRatio(int32_t n) {
    ScreenFactor h, v;
    ComputeScreenScale(h, v);
    return ScaleBy(v / v, n);
}

void GetUserScale(ScreenFactor& out) { out = 1; }

int32_t GetTitleBarHeight() { return ScaleY(24); }
int32_t GetVerticalScrollBarWidth() { return ScaleX(12); }
int32_t GetHorizontalScrollBarHeight() { return ScaleY(12); }

void SetSystemFontKind(int32_t kind) {
    // A later change would leave the kept factors disagreeing with the kind reported.
    if (!Scale().computed) Scale().fontKind = kind;
}

int32_t GetSystemFontKind() noexcept { return Scale().fontKind; }

void InitializeScreenResolution() { RequirePlatformService(Services().computeResolution)(); }

double GetPictureScale() noexcept { return 1.0; }

void ResetScreenScaleForTesting() { Scale() = ScaleState{}; }

int32_t GetUILanguage() {
    if (g_language != 0 && g_language != -1) return g_language;
    // The mark shuts out a later SetDefaultLanguage, so the language cannot switch once it has
    // been used; the system is still asked anew on each call.
    g_language = -1;
    return GetSystemUILanguage();
}

int32_t GetSystemUILanguage() { return SystemLanguageCode(); }

void SetDefaultLanguage(int32_t code) {
    if (g_language == 0) g_language = code;
}

void GetLanguageFolderName(ZTString& out, int32_t code) { out = ZTString(ResourceLanguageFolder(code)); }

// The lowest matching code wins. An answer of 1 may mean either a match with folder 1 or no match.
int32_t LanguageCodeFromName(const ZTString& name) {
    for (int32_t code = 1; code <= 9; ++code)
        if (ZTString::IsEqual(ZTString(ResourceLanguageFolder(code)), name, kFoldCase)) return code;
    return 1;
}

void ResetLanguageForTesting() { g_language = 0; }

void GetOSVersion(SVersionNumber& version) { RequirePlatformService(Services().getOSVersion)(version); }
int32_t GetWindowsBitness() { return RequirePlatformService(Services().getWindowsBitness)(); }
int32_t GetProcessorCount() { return RequirePlatformService(Services().getProcessorCount)(); }
void GetUserNameHex(ZTString& out) { RequirePlatformService(Services().getUserNameHex)(out); }
void GetComputerName(ZTString& out) { RequirePlatformService(Services().getComputerName)(out); }

long GetInternetExplorerVersion(SVersionNumber& version) {
    return RequirePlatformService(Services().getBrowserVersion)(version);
}

void GetPrimaryMonitorRects(SMonitorInfo& info) { RequirePlatformService(Services().getPrimaryMonitor)(info); }

void GetAllMonitorRects(std::vector<SMonitorInfo>& monitors) {
    monitors.clear();
    RequirePlatformService(Services().getAllMonitors)(monitors);
}

void GetMonitorRects(SMonitorInfo& info, const SRect& rect) {
    RequirePlatformService(Services().getMonitorAtRect)(info, rect);
}

void GetMonitorRectsAtPoint(SMonitorInfo& info, const SPoint& point) {
    RequirePlatformService(Services().getMonitorAtPoint)(info, point);
}

int32_t GetScrollBarStyle() noexcept { return 1; }
int32_t IsThinScrollBar() noexcept { return 0; }

namespace {
// The rectangle moved, in 64 bits: a damaged stored place lies anywhere in the 32-bit plane, and the way back
// from there to a work area is longer than 32 bits hold.
SRect MovedBy(const SRect& r, int64_t dx, int64_t dy) {
    return SRect{HeldCoordinate(r.left + dx), HeldCoordinate(r.top + dy), HeldCoordinate(r.right + dx),
                 HeldCoordinate(r.bottom + dy)};
}

// How far [low, high) moves to lie inside [areaLow, areaHigh), at its low end when it is wider.
int64_t InsideShift(int64_t low, int64_t high, int64_t areaLow, int64_t areaHigh) {
    // In an area from 0 to 1920, a span 1800 to 2100 moves by -180 to end at 1920; one 2000 wide
    // moves to start at 0. The width test comes first so that the low end is the one kept in view.
    if (areaHigh - areaLow < high - low || low < areaLow) return areaLow - low;
    if (high > areaHigh) return areaHigh - high;
    return 0;
}
} // namespace

void SRect::KeepInsideHorizontally(SRect& out, const SRect& rect, const SMonitorInfo& monitor) {
    const SRect& w = monitor.workArea;
    out = MovedBy(rect, InsideShift(rect.left, rect.right, w.left, w.right), 0);
}

void SRect::KeepInsideVertically(SRect& out, const SRect& rect, const SMonitorInfo& monitor) {
    const SRect& w = monitor.workArea;
    out = MovedBy(rect, 0, InsideShift(rect.top, rect.bottom, w.top, w.bottom));
}

// Lets a window hang partly outside the work area as long as its top strip can still be grabbed.
// Vertically, with a bottom of 1080 and a strip of 24, a top at 1070 moves up by 14 to 1056.
void SRect::KeepReachable(SRect& out, const SRect& rect, int32_t stripHeight, const SMonitorInfo& monitor) {
    const SRect& w = monitor.workArea;
    const SRect& r = rect;
    int64_t dx = 0, dy = 0;
    if (r.top < w.top) dy = int64_t(w.top) - r.top;
    else if (int64_t(r.top) + stripHeight > w.bottom) dy = int64_t(w.bottom) - (int64_t(r.top) + stripHeight);
    // The width that must stay visible, at most the window's own. With a grip of 100 and an area
    // starting at 0, a right edge at 40 moves by 60 to 100. Being 64-bit, grip also keeps the sums
    // below from overflowing.
    const int64_t grip = std::min<int64_t>(ScaleX(100), int64_t(r.right) - r.left);
    if (r.right - grip < w.left) dx = w.left - (r.right - grip);
    else if (r.left + grip > w.right) dx = w.right - (r.left + grip);
    out = MovedBy(r, dx, dy);
}

} // namespace Zantor
