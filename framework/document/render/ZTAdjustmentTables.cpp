/*
 * Turns adjustment settings into 16-bit lookup tables. Brightness, contrast, posterize and
 * gradient maps fill scratch arrays and pass them to ZTLookupTable::Set, while levels, curves and
 * colour balance reduce their settings to levels or points for the shared table builders. Where
 * levels or curves have a master, it is composed onto each channel's own table last. Nothing is
 * kept between calls.
 */
#include "framework/document/render/ZTAdjustmentTables.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/document/render/ZTGradation.h"

namespace Zantor {

namespace {

constexpr int32_t kEntries = 65536;

using Entries = std::vector<uint16_t>;

void Identity(uint16_t* entries) {
    for (int32_t i = 0; i < kEntries; ++i) entries[i] = uint16_t(i);
}

// Clamps before the cast, because converting a double outside the uint16_t range is undefined. The
// fraction is cut off, so a caller that wants rounding rounds first.
uint16_t ToEntry(double v) { return uint16_t(std::clamp(v, 0.0, 65535.0)); }

// Levels (low, middle, high, 0, 65535) with the middle kept strictly between the ends.
void MakeBalancedLevels(ZTLookupTable& table, double lo, double hi, double f) {
    // f is the middle's place between the ends: lo 0, hi 65535 and f 0.5 give 32767.5, cut to
    // 32767.
    const int32_t low = int32_t(lo), high = int32_t(hi);
    int32_t middle = int32_t(lo + f * (hi - lo));
    if (low < high) {
        if (middle <= low) middle = low + 1;
        if (middle >= high) middle = high - 1;
    } else if (low == high) {
        middle = low;
    } else {
        // Reached when lo lies above hi, which the luminosity-preserving balance can produce (lo
        // 51000 with hi 14535); the nudges then run downwards.
        if (middle >= low) middle = low - 1;
        if (middle <= high) middle = high + 1;
    }
    const uint16_t levels[5] = {ToEntry(low), ToEntry(middle), ToEntry(high), 0, 65535};
    MakeLevelsTable(table, levels);
}

} // namespace

void MakeRampTable(uint16_t* entries, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // After both clamps 0 <= x0 <= x1 <= kEntries, so the three loops together write each entry
    // once and stay inside the array.
    x0 = std::clamp(x0, 0, kEntries);
    x1 = std::clamp(x1, x0, kEntries);
    // With x0 == x1 the division would be by zero; the middle loop is then empty, so the slope
    // does not matter.
    const double c = x0 == x1 ? 0.0 : double(y1 - y0) / double(x1 - x0);
    const double e = std::round(y0 - c * x0);
    // The flat parts are cast without a clamp, so y0 and y1 must lie in 0..65535.
    for (int32_t i = 0; i < x0; ++i) entries[i] = uint16_t(y0);
    for (int32_t i = x0; i < x1; ++i) entries[i] = ToEntry(std::round(e + c * i));
    for (int32_t i = x1; i < kEntries; ++i) entries[i] = uint16_t(y1);
}

void MakeBrightnessRamp(uint16_t* entries, int32_t brightness) {
    // The sign is turned: brightness 127 gives b = -32767, a ramp of slope 1 from 32767 at entry 0
    // to 65535 at entry 32768, flat from there. The 64-bit product cannot overflow before the
    // clamp.
    const int32_t b = int32_t(std::clamp<int64_t>(int64_t(brightness) * -32767 / 127, -32767, 32767));
    if (b == 0) Identity(entries);
    else if (b > 0) MakeRampTable(entries, b, 0, 65535, 65535 - b);
    else MakeRampTable(entries, 0, -b, 65535 + b, 65535);
}

void MakeContrastRamp(uint16_t* entries, int32_t contrast) {
    // Contrast 100 gives k = 32767, a jump from 0 at entry 32767 to 65535 at entry 32768; contrast
    // -100 leaves only outputs 32767 to 32768.
    const int32_t k = int32_t(std::clamp<int64_t>(int64_t(contrast) * 32767 / 100, -32767, 32767));
    if (k == 0) Identity(entries);
    else if (k > 0) MakeRampTable(entries, k, 0, 65535 - k, 65535);
    else MakeRampTable(entries, 0, -k, 65535, 65535 + k);
}

void MakeBrightnessAndContrastTable(ZTLookupTable& table, int32_t brightness, int32_t contrast, int32_t invert) {
    Entries b(kEntries), c(kEntries), out(kEntries);
    MakeBrightnessRamp(b.data(), invert ? -brightness : brightness);
    MakeContrastRamp(c.data(), contrast);
    // Contrast is applied after brightness when raised and before it when lowered. At contrast
    // -100 the other order would squeeze any brightness shift back into 32767..32768.
    for (int32_t i = 0; i < kEntries; ++i) out[size_t(i)] = contrast >= 0 ? c[b[size_t(i)]] : b[c[size_t(i)]];
    table.Set(out.data(), kEntries);
}

void FillPosterizeSteps(uint16_t* entries, int32_t levelCount) {
    // Four levels give steps of 16384 entries and outputs 0, 21845, 43690 and 65535. One level
    // would divide by zero, hence the lower clamp of 2 in MakePosterizeTable.
    const double step = 65536.0 / levelCount, increment = 65535.0 / (levelCount - 1);
    double c = 0, next = step;
    for (int32_t i = 0; i < kEntries - 1; ++i) {
        entries[i] = uint16_t(c);
        // Tested after the write, so the entry that reaches the boundary still gets the old level:
        // with two levels entry 32768 is 0 and 32769 is 65535.
        if (i >= next) {
            c = std::min(c + increment, 65535.0);
            next += step;
        }
    }
}

void MakePosterizeTable(ZTLookupTable& table, int32_t levelCount) {
    Entries entries(kEntries - 1);
    FillPosterizeSteps(entries.data(), std::clamp(levelCount, 2, 20));
    table.Set(entries.data(), kEntries - 1);
}

void MakeLevelsTables(ZTLookupTable& red, ZTLookupTable& green, ZTLookupTable& blue, const SAdjustmentLevels& levels) {
    ZTLookupTable master;
    MakeLevelsTable(master, levels.entries[0]);
    ZTLookupTable* channels[3] = {&red, &green, &blue};
    for (int32_t k = 0; k < 3; ++k) {
        // Record 0 is the master, so channel k reads record k + 1.
        MakeLevelsTable(*channels[k], levels.entries[k + 1]);
        channels[k]->Compose(master);
    }
}

void MakeCurvesTables(ZTLookupTable& red, ZTLookupTable& green, ZTLookupTable& blue, const SAdjustmentCurves& curves) {
    SCurvePoint points[32];
    ZTLookupTable master;
    MakeCurveTable(master, GetMasterCurvePoints(curves, points, 32), points, false);
    ZTLookupTable* channels[3] = {&red, &green, &blue};
    for (int32_t k = 0; k < 3; ++k) {
        // One point buffer serves the master and the three channels, so each table must be built
        // before the next fetch overwrites the points.
        MakeCurveTable(*channels[k], GetChannelCurvePoints(curves, k, points, 32), points, false);
        channels[k]->Compose(master);
    }
}

void MakeColorBalanceLevels(ZTLookupTable& table, int32_t shadows, int32_t midtones, int32_t highlights) {
    // The inputs reach 100 * 255 = 25500, so s, m and h run from -1 to 1. Full highlights bring hi
    // down to 41055 and shadows at -1 bring lo up to 24480, so lo stays below hi.
    const double s = shadows / 25500.0, m = midtones / 25500.0, h = highlights / 25500.0;
    const double hi = highlights > 0 ? 65535 - 24480 * h : 65535;
    const double lo = shadows < 0 ? -24480 * s : 0;
    double f = 0.5 - 0.2 * m;
    if (highlights > 0) f -= 0.12 * h;
    else if (highlights < 0) f -= 0.08 * h;
    if (shadows > 0) f -= 0.08 * s;
    else if (shadows < 0) f -= 0.12 * s;
    MakeBalancedLevels(table, lo, hi, f);
}

void MakeColorBalanceLevelsPreservingLuminosity(ZTLookupTable& table, const int32_t own[3], const int32_t other1[3],
                                                const int32_t other2[3]) {
    // Only differences between channels count: equal settings in all three give lo 0, hi 65535 and
    // f 0.5. The gaps reach 51000, so lo can pass hi.
    const int32_t shadowGap = std::max(other1[0], other2[0]) - own[0];
    const double lo = shadowGap > 0 ? shadowGap : 0;
    const int32_t lowestHighlight = std::min(other1[2], other2[2]);
    const double hi = own[2] > lowestHighlight ? 65535.0 - (own[2] - lowestHighlight) : 65535.0;
    // The midtone difference spans -102000..102000, which keeps f within 0.2..0.8.
    const double f = 0.5 - (2.0 * own[1] - other1[1] - other2[1]) * 0.3 / 102000;
    MakeBalancedLevels(table, lo, hi, f);
}

void MakeColorBalanceChannelTable(ZTLookupTable& table, const SAdjustmentColorBalance& balance, int32_t channel) {
    // (shadows, midtones, highlights) of each channel, times 255; a stored record may hold any value.
    const auto scaled = [](int32_t v) { return std::clamp(v, -100, 100) * 255; };
    int32_t values[3][3];
    for (int32_t c = 0; c < 3; ++c) {
        values[c][0] = scaled(balance.shadows[c]);
        values[c][1] = scaled(balance.midtones[c]);
        values[c][2] = scaled(balance.highlights[c]);
    }
    const int32_t* own = values[channel];
    if (balance.preserveLuminosity)
        MakeColorBalanceLevelsPreservingLuminosity(table, own, values[(channel + 1) % 3], values[(channel + 2) % 3]);
    else
        MakeColorBalanceLevels(table, own[0], own[1], own[2]);
}

void MakeColorBalanceTables(ZTLookupTable& red, ZTLookupTable& green, ZTLookupTable& blue,
                            const SAdjustmentColorBalance& balance) {
    MakeColorBalanceChannelTable(red, balance, 0);
    MakeColorBalanceChannelTable(green, balance, 1);
    MakeColorBalanceChannelTable(blue, balance, 2);
}

void MakeGradientMapTables(ZTLookupTable& red, ZTLookupTable& green, ZTLookupTable& blue,
                           const std::shared_ptr<ZTGradation>& gradation) {
    if (!gradation) return;
    SGradationTableVector samples;
    gradation->BuildPlainTable(256, samples);
    Entries r(kEntries), g(kEntries), b(kEntries);
    for (int32_t i = 0; i < kEntries; ++i) {
        // Each sample serves 257 entries, 0..256 reading sample 0 and 257 starting sample 1,
        // except sample 255, which only entry 65535 reaches.
        const SGradationTable& e = samples[size_t(255 * i / 65535)];
        r[size_t(i)] = uint16_t(e.red >> 16);
        g[size_t(i)] = uint16_t(e.green >> 16);
        b[size_t(i)] = uint16_t(e.blue >> 16);
    }
    red.Set(r.data(), kEntries);
    green.Set(g.data(), kEntries);
    blue.Set(b.data(), kEntries);
}

} // namespace Zantor
