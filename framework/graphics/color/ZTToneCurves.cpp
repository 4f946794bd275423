/*
 * Turns stored tone curves and levels into 65536-entry lookup tables and moves the stored records
 * to and from streams as plain 16-bit values. Control points pass from a record through
 * CurvePoints as fractions of 65535, MakeCurveTable scales them back up and InterpolateCurve
 * samples them, while levels take a shorter path through ComputeLevelsCurve. BuildToneTables
 * drives both paths and composes the results, so the order of its loops decides which adjustment
 * acts first. No state is kept between calls.
 */
#include "framework/graphics/color/ZTToneCurves.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"

namespace Zantor {

namespace {

constexpr int32_t kMaxPoints = 32;

// Values stay well inside 64 bits (points are within -65535..131070), so the cast is defined.
int64_t Trunc(double v) { return int64_t(v); }

void ResetLevelsEntry(uint16_t* e) {
    e[0] = 0;
    e[1] = 32767;
    e[2] = 65535;
    e[3] = 0;
    e[4] = 65535;
}

void ResetCurve(SToneCurve& c) {
    // Clearing the record also sets point 0 to (0, 0) and gives the unused slots a definite value,
    // which matters because WriteToneCurves writes them too.
    std::memset(&c, 0, sizeof c);
    c.count = 2;
    c.points[1][0] = 65535;
    c.points[1][1] = 65535;
}

int32_t CurvePoints(const SToneCurve& curve, SCurvePoint* points, int32_t count) {
    const int32_t n = std::min<int32_t>({count, curve.count, kMaxPoints});
    for (int32_t k = 0; k < n; ++k) points[k] = {curve.points[k][0] / 65535.0, curve.points[k][1] / 65535.0};
    return std::max(n, 0);
}

} // namespace

void ResetToneCurves(SToneCurves& curves) {
    for (auto& c : curves.curves) ResetCurve(c);
}

void ResetToneLevels(SToneLevels& levels) {
    for (auto& e : levels.entries) ResetLevelsEntry(e);
}

void WriteToneCurves(const SToneCurves& curves, ZTExportStream& stream) {
    for (const auto& c : curves.curves) {
        stream.WriteUInt16BE(c.count);
        for (const auto& p : c.points) {
            stream.WriteUInt16BE(p[0]);
            stream.WriteUInt16BE(p[1]);
        }
    }
}

void ReadToneCurve(SToneCurve& curve, ZTImportStream& stream) {
    curve.count = stream.ReadUInt16BE();
    for (auto& p : curve.points) {
        p[0] = stream.ReadUInt16BE();
        p[1] = stream.ReadUInt16BE();
    }
}

void ReadToneCurves(SToneCurves& curves, ZTImportStream& stream) {
    for (auto& c : curves.curves) ReadToneCurve(c, stream);
}

void WriteToneLevels(const SToneLevels& levels, ZTExportStream& stream) {
    for (const auto& e : levels.entries)
        for (uint16_t v : e) stream.WriteUInt16BE(v);
}

void ReadToneLevels(SToneLevels& levels, ZTImportStream& stream) {
    for (auto& e : levels.entries) {
        // The defaults go in first, so if the stream throws partway, the values of this entry not
        // yet read hold them.
        ResetLevelsEntry(e);
        for (uint16_t& v : e) v = stream.ReadUInt16BE();
    }
}

int32_t GetMasterCurvePoints(const SToneCurves& curves, SCurvePoint* points, int32_t count) {
    return CurvePoints(curves.curves[0], points, count);
}

int32_t GetChannelCurvePoints(const SToneCurves& curves, int32_t channel, SCurvePoint* points, int32_t count) {
    if (channel < 0 || channel > 30) return 0;
    return CurvePoints(curves.curves[channel + 1], points, count);
}

bool InterpolateCurve(int32_t count, uint16_t* values, const SCurvePoint* points, int32_t valueCount) {
    if (count < 2 || valueCount <= 0) return false;
    const int32_t n = valueCount;
    // The width over the n - 1 steps between the first and the last value, so that the reset curve (0, 0),
    // (65535, 65535) gives the identity.
    const double d = n > 1 ? double(std::llabs(Trunc(points[count - 1].x - points[0].x))) / (n - 1) : 0;
    // A single value, or end points less than one unit apart, gives no step, and values is left
    // untouched.
    if (d <= 0) return false;
    if (count == 2) {
        const SCurvePoint p0 = points[0], p1 = points[1];
        double x = 0;
        for (int32_t i = 0; i < n; ++i) {
            const double y = p1.x == p0.x ? p0.y : p0.y + (p1.y - p0.y) / (p1.x - p0.x) * (x - p0.x);
            values[i] = uint16_t(Trunc(y + 0.5));
            x += d;
        }
        return true;
    }
    bool first = true;
    double origin = 0, px = 0, py = 0;
    int64_t last = 0;
    for (int32_t s = 1; s <= count - 2; ++s) {
        SCurvePoint a = points[s - 1], b = points[s], c = points[s + 1];
        // Mirroring the second point about the first makes the spline start exactly on points[0],
        // since at t = 0 the curve is (a + b) / 2; the far end is treated the same way. Where two
        // segments join, the curve passes through the midpoint of two neighbouring points, not
        // through a point itself.
        if (s == 1) a = {2 * points[0].x - points[1].x, 2 * points[0].y - points[1].y};
        if (s == count - 2)
            c = {2 * points[count - 1].x - points[count - 2].x, 2 * points[count - 1].y - points[count - 2].y};
        for (int32_t j = 0; j <= 32; ++j) {
            const double t = j / 32.0;
            const double b0 = (1 - t) * (1 - t) / 2, b1 = t - t * t + 0.5, b2 = t * t / 2;
            const double x = b0 * a.x + b1 * b.x + b2 * c.x;
            const double y = b0 * a.y + b1 * b.y + b2 * c.y;
            if (first) {
                first = false;
                origin = x;
                px = x;
                py = y;
                continue;
            }
            const double lo = std::min(x, px), span = std::fabs(x - px);
            // Steps whose index lies before the table (points whose x falls back) are skipped unwalked.
            for (int64_t step = std::max<int64_t>(0, Trunc((origin - lo) / d) - 2); double(step) * d <= span; ++step) {
                const double o = double(step) * d;
                // The index is counted from the first sample's x, and adding 0.5 rounds it: with d
                // = 2 and a position 7 beyond origin it is Trunc(4.0) = 4.
                const int64_t k = Trunc((lo + o - origin) / d + 0.5);
                if (k >= n) break;  // indexes only grow along the step
                if (k < 0) continue;
                const double v = x == px ? py : py + (y - py) / (x - px) * (lo + o - px);
                values[k] = uint16_t(Trunc(v + 0.5));
                // Rounding can jump over an index, so the gap takes the value just written: after
                // last = 10, k = 13 fills 11 and 12. When x falls back and k is at or below last,
                // nothing is filled.
                for (int64_t i = last + 1; i < k; ++i) values[i] = values[k];
                last = k;
            }
            px = x;
            py = y;
        }
    }
    return true;
}

void MakeCurveTable(ZTLookupTable& table, int32_t count, const SCurvePoint* points, bool complement) {
    std::vector<uint16_t> values(65536, 0);
    if (count < 2) {
        for (int32_t i = 0; i < 65536; ++i) values[size_t(i)] = uint16_t(i);
    } else {
        std::vector<SCurvePoint> scaled(static_cast<size_t>(count));
        for (int32_t k = 0; k < count; ++k)
            scaled[size_t(k)] = {std::min(points[k].x * 65535, 65535.0), std::min(points[k].y * 65535, 65535.0)};
        InterpolateCurve(count, values.data(), scaled.data(), 65536);
        // Pinned before the complement, so that end points at 0 and 1 give exact table ends, which
        // the complement then turns into 65535 and 0.
        if (points[0].y <= 0) values[0] = 0;
        if (points[count - 1].y >= 1.0) values[65535] = 65535;
    }
    if (complement)
        for (auto& v : values) v = uint16_t(65535 - v);
    table.Set(values.data(), 65536);
}

void ComputeLevelsCurve(uint16_t* values, const uint16_t levels[5]) {
    int64_t b = levels[0], w = levels[2], ob = levels[3], ow = levels[4];
    const double m = levels[1];
    double g = 1;
    if (w != b) {
        // The exponent sought maps the midpoint's relative position r to one half. For black 0,
        // white 65535 and midpoint 16384, r is about 0.25 and the search, in steps of 1/4096,
        // finds 0.5. At r = 0 or 1 no power beats the starting distance, so g stays 1.
        const double r = (m - double(b)) / double(w - b);
        double best = 0.5;
        for (int32_t i = 1; i <= 65535; ++i) {
            const double p = 0.000244140625 * i;
            const double dist = std::fabs(std::pow(r, p) - 0.5);
            if (dist < best) {
                best = dist;
                g = p;
            }
        }
    }
    b = std::clamp<int64_t>(b, 0, 65536);
    w = std::clamp<int64_t>(w, 0, 65536);
    ob = std::clamp<int64_t>(ob, 0, 65536);
    ow = std::clamp<int64_t>(ow, 0, 65536);
    g = std::clamp(g, 0.1, 9.99);
    for (int64_t v = 0; v <= b && v < 65536; ++v) values[v] = uint16_t(ob);
    for (int64_t v = b + 1; v < w && v < 65536; ++v) {
        const double f = double(ob) + double(ow - ob) * std::pow(double(v - b) / double(w - b), g) + 0.5;
        values[v] = uint16_t(std::clamp<int64_t>(Trunc(f), 0, 65536));
    }
    // Runs last and starts at w itself, so with black and white both 100 the entry 100 ends as
    // output white.
    for (int64_t v = w; v < 65536; ++v) values[v] = uint16_t(ow);
}

void MakeLevelsTable(ZTLookupTable& table, const uint16_t levels[5]) {
    std::vector<uint16_t> values(65536, 0);
    ComputeLevelsCurve(values.data(), levels);
    table.Set(values.data(), 65536);
}

void BuildToneTables(ZTLookupTable* tables, bool cmykForm, const SToneCurves& curves, const SToneLevels& levels) {
    SCurvePoint points[kMaxPoints];
    for (int32_t i = 0; i < 5; ++i) {
        const int32_t n = std::min<int32_t>(curves.curves[i].count, kMaxPoints);
        const int32_t got = i == 0 ? GetMasterCurvePoints(curves, points, n) : GetChannelCurvePoints(curves, i - 1, points, n);
        MakeCurveTable(tables[i], got, points, cmykForm);
    }
    const int32_t m = cmykForm ? 5 : 4;
    // Table 0 has to hold the bare master curve here, hence the start at 1. In the non-CMYK form
    // table 4 stays out of the compositions and keeps its own curve.
    for (int32_t i = 1; i < m; ++i) tables[i].Compose(tables[0]);
    ZTLookupTable temporary[5];
    for (int32_t i = 0; i < 5; ++i) {
        MakeLevelsTable(temporary[i], levels.entries[i]);
        if (cmykForm) temporary[i].Mirror();
    }
    // The master levels join the channel levels first, and the pair is then applied after the
    // curves; table 0 itself gets no levels.
    for (int32_t i = 1; i < m; ++i) temporary[i].Compose(temporary[0]);
    for (int32_t i = 1; i < m; ++i) tables[i].Compose(temporary[i]);
}

// The cast keeps the low 16 bits, so 65536 would come out as 0 and x has to stay below about
// 65535.5.
uint16_t RoundToUInt16(double x) { return uint16_t(Trunc(x + 0.50000001)); }

} // namespace Zantor
