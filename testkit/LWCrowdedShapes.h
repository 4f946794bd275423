#pragma once
// LightWave objects whose cost once grew with the square of one crowded point or of two of their tables:
// the shapes of the readers' cost table, each made at any size n (about n polygons or values). A flat fan
// and a cone of n triangles round one point, a sphere's pole, a crumpled point whose faces spread over a
// patch of directions, one point shared by coplanar triangles of a tight and a loose surface and by
// others in a plane at an angle to theirs, n triangles round one point each with its own texture
// coordinate there and the same with one shared coordinate, discontinuous values whose (point, polygon)
// keys are congruent modulo the bucket count of an identity-hashed table, n one-entry maps beside n
// polygons that each look their surface's map up by name, and n polygons of a surface of n texture
// layers that each look their layer up. Tests read them through the library and through the 3D core and
// compare small ones with the pairwise path; the benchmark reads each at n and 4n with the flat fan as
// its anchor. Beside the table, the cone as an OBJ file.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "lightwave/tests/LWBodyBuilder.h"

namespace testkit {

struct LWCrowdedShape {
    const char* name;
    std::vector<uint8_t> (*make)(int n);
    // What the shape crowds: its normals (smoothed, some also split by surface) or its coordinates.
    bool normals;
    bool coordinates;
    // How much the work of its crowded point's sums may grow when the shape grows 4x: 5 for work in
    // proportion to it. Normals spread over a patch make the cone's edge cross some sqrt(n) of the
    // direction tree's boxes for each of n corners, n^1.5 in all (8x): no exact sum over caps does better
    // than n^(4/3) (6.3x) for such a spread.
    double mostGrowth = 5.0;
};

namespace lwshapes {

using lwtest::Body;
using lwtest::PaddedChunk;
using lwtest::VarIndex;

struct Surface {
    std::string name;
    float smoothing;  // radians; 0: no smoothing (any other value, NaN too, is written)
    bool uvTexture;   // a colour image block over the "uv" coordinates
};

inline Body SurfaceChunk(const Surface& s) {
    Body body;
    body.S0(s.name).S0("").Sub("COLR", Body().F4(0.8f).F4(0.8f).F4(0.8f).U2(0));
    if (s.smoothing != 0) body.Sub("SMAN", Body().F4(s.smoothing));  // NaN too
    if (s.uvTexture)
        body.Sub("BLOK", Body()
                             .Sub("IMAP", Body().S0("\x80").Sub("CHAN", Body().Id("COLR")).Sub("ENAB", Body().U2(1)))
                             .Sub("PROJ", Body().U2(5))
                             .Sub("AXIS", Body().U2(2))
                             .Sub("IMAG", Body().U2(1))
                             .Sub("VMAP", Body().S0("uv")));
    return PaddedChunk("SURF", body);
}

// An object of one layer: its points, polygons (FACE), each polygon's surface number, and extra chunks.
struct Object {
    std::vector<Surface> surfaces;
    Body points, polygons, tags, extra;
    std::vector<Body> ownSurfaceChunks;  // written instead of the surfaces' own
    int pointCount = 0;
    int polygonCount = 0;

    int Point(double x, double y, double z) {
        points.F4(float(x)).F4(float(y)).F4(float(z));
        return pointCount++;
    }
    int Polygon(std::initializer_list<int> corners, int surface) {
        polygons.U2(uint16_t(corners.size()));
        for (const int c : corners) polygons.Raw(VarIndex(uint32_t(c)).bytes);
        tags.Raw(VarIndex(uint32_t(polygonCount)).bytes).U2(uint16_t(surface));
        return polygonCount++;
    }
    std::vector<uint8_t> File() const {
        Body names;
        for (const Surface& s : surfaces) names.S0(s.name);
        Body form;
        form.Id("LWO2").Raw(PaddedChunk("TAGS", names).bytes);
        bool textured = false;
        for (const Surface& s : surfaces) textured = textured || s.uvTexture;
        if (textured) form.Raw(PaddedChunk("CLIP", Body().U4(1).Sub("STIL", Body().S0("tex.png"))).bytes);
        form.Raw(PaddedChunk("LAYR", Body().U2(0).U2(0).F4(0).F4(0).F4(0).S0("shape")).bytes)
            .Raw(PaddedChunk("PNTS", points).bytes)
            .Raw(PaddedChunk("POLS", Body().Id("FACE").Raw(polygons.bytes)).bytes)
            .Raw(PaddedChunk("PTAG", Body().Id("SURF").Raw(tags.bytes)).bytes)
            .Raw(extra.bytes);
        for (const Surface& s : surfaces)
            if (ownSurfaceChunks.empty()) form.Raw(SurfaceChunk(s).bytes);
        for (const Body& chunk : ownSurfaceChunks) form.Raw(chunk.bytes);
        return PaddedChunk("FORM", form).bytes;
    }
};

// n triangles round point 0 on a ring of n points; z(i) lifts ring point i.
template <typename Lift>
Object Fan(int n, std::vector<Surface> surfaces, Lift z) {
    Object o;
    o.surfaces = std::move(surfaces);
    o.Point(0, 0, 0);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        o.Point(std::cos(a), std::sin(a), z(i));
    }
    for (int i = 0; i < n; ++i) o.Polygon({0, 1 + i, 1 + (i + 1) % n}, 0);
    return o;
}

inline std::vector<uint8_t> FlatFan(int n) {
    return Fan(n, {{"s", 1.2f, false}}, [](int) { return 0.0; }).File();
}

// The apex at height 1 over a ring of radius 1: neighbouring faces within the smoothing angle of each
// other, opposite ones at a right angle, outside it.
inline std::vector<uint8_t> ConeSmoothedBy(int n, float angle) {
    Object o;
    o.surfaces = {{"s", angle, false}};
    o.Point(0, 0, 1);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        o.Point(std::cos(a), std::sin(a), 0);
    }
    for (int i = 0; i < n; ++i) o.Polygon({0, 1 + i, 1 + (i + 1) % n}, 0);
    return o.File();
}

inline std::vector<uint8_t> Cone(int n) { return ConeSmoothedBy(n, 1.0f); }

// The pole of a sphere: n triangles to the first ring, n quads to the second.
inline std::vector<uint8_t> SpherePole(int n) {
    Object o;
    o.surfaces = {{"s", 0.25f, false}};
    o.Point(0, 0, 1);
    for (const double polar : {0.3, 0.6})
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            o.Point(std::sin(polar) * std::cos(a), std::sin(polar) * std::sin(a), std::cos(polar));
        }
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        o.Polygon({0, 1 + i, 1 + j}, 0);
        o.Polygon({1 + i, 1 + n + i, 1 + n + j, 1 + j}, 0);
    }
    return o.File();
}

// One point shared by coplanar triangles of a "tight" surface (0.17 rad) and a "loose" one (1.55 rad), and
// by triangles of a third, loose surface in a plane 0.46 rad off theirs (each triangle has its own two
// other points): the loose corners take the tilted faces in, the tight ones keep their plane's normal.
inline std::vector<uint8_t> MixedSurfaces(int n) {
    Object o;
    o.surfaces = {{"tight", 0.17f, false}, {"loose", 1.55f, false}, {"tilted", 1.55f, false}};
    o.Point(0, 0, 0);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, b = 2 * M_PI * (i + 0.5) / n;
        const double lift = i % 3 == 2 ? 0.5 : 0.0;  // the plane z = x / 2
        const int p = o.Point(std::cos(a), std::sin(a), lift * std::cos(a));
        const int q = o.Point(std::cos(b), std::sin(b), lift * std::cos(b));
        o.Polygon({0, p, q}, i % 3);
    }
    return o.File();
}

// A crumpled point: n triangles round it on a ring of pseudo-random heights, so that their face normals
// spread over a patch of directions, and a smoothing angle that one pair of them meets to the float: its
// corners lie on the angle's edge.
inline std::vector<uint8_t> CrumpledPoint(int n) {
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1 << 24);
    };
    std::vector<double> heights(static_cast<size_t>(n));
    for (double& h : heights) h = next() - 0.5;
    const auto point = [&](int i) {
        const double a = 2 * M_PI * i / n;
        return std::array<double, 3>{std::cos(a), std::sin(a), heights[size_t(i % n)]};
    };
    // The angle between the faces of triangles 0 and 1, as the library measures it, from float points.
    const auto face = [&](int i) {
        const auto f = [](double v) { return double(float(v)); };
        const std::array<double, 3> p = point(i), q = point(i + 1);
        const double A[3] = {f(p[0]), f(p[1]), f(p[2])}, B[3] = {f(q[0]), f(q[1]), f(q[2])};
        const double n3[3] = {A[1] * B[2] - A[2] * B[1], A[2] * B[0] - A[0] * B[2], A[0] * B[1] - A[1] * B[0]};
        const double l = std::sqrt(n3[0] * n3[0] + n3[1] * n3[1] + n3[2] * n3[2]);
        return std::array<double, 3>{n3[0] / l, n3[1] / l, n3[2] / l};
    };
    const std::array<double, 3> f0 = face(0), f1 = face(n / 2);
    const float edge = float(std::acos(f0[0] * f1[0] + f0[1] * f1[1] + f0[2] * f1[2]));
    Object o = Fan(n, {{"s", edge, false}}, [&](int i) { return heights[size_t(i)]; });
    return o.File();
}

// Triangles round the origin, given by their two other corners (floats), to be written as a LightWave
// object or an OBJ file.
struct PointTriangles {
    std::vector<std::array<float, 3>> corners;  // two per triangle
};

// n triangles at one point in two clusters of n/2 face normals, the clusters `apart` rad from each other
// (measured in doubles) and each spread `spread` rad across the plane of the two, so that every face of one
// meets every face of the other at that angle to within spread² rad (the clusters' angle at or past `apart`
// by less than `within`). The corners are floats whose cross products a double holds exactly: (1, 0, 0) or
// (Z, 0, -X) with (0, 1, w).
inline PointTriangles StraddlingClusters(int n, double apart, double spread = 6e-6, double within = 1e-12) {
    const double t = std::tan(apart);
    double x = 0, z = 0, best = HUGE_VAL;
    // Both below 2^24, which every float holds exactly; the nearest found when none is within.
    for (double candidate = std::floor(16777215 / std::max(1.0, std::fabs(t))); candidate > 4194304 && best >= within;
         --candidate) {
        const double r = std::round(candidate * t), off = std::atan2(r, candidate) - apart;
        if (off >= 0 && off < best) {
            best = off;
            x = r;
            z = candidate;
        }
    }
    PointTriangles out;
    const int half = n / 2;
    for (int i = 0; i < n; ++i) {
        const float w = float(spread * double(i % half) / double(half));
        out.corners.push_back(i < half ? std::array<float, 3>{1, 0, 0} : std::array<float, 3>{float(z), 0, float(-x)});
        out.corners.push_back({0, 1, w});
    }
    return out;
}

// n triangles at one point whose other corners lie at random on the unit sphere: face normals all over it,
// as a scan or a noise generator leaves them.
inline PointTriangles RandomCorners(int n) {
    uint32_t seed = 2024;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1 << 24);
    };
    PointTriangles out;
    while (out.corners.size() < 2 * size_t(n)) {
        const double a = 2 * next() - 1, b = 2 * next() - 1, c = 2 * next() - 1, l = std::sqrt(a * a + b * b + c * c);
        if (l > 1 || l < 1e-3) continue;
        out.corners.push_back({float(a / l), float(b / l), float(c / l)});
    }
    return out;
}

inline std::vector<uint8_t> PointTrianglesFile(const PointTriangles& t, float smoothing) {
    Object o;
    o.surfaces = {{"s", smoothing, false}};
    o.Point(0, 0, 0);
    for (size_t i = 0; i + 1 < t.corners.size(); i += 2) {
        const auto &p = t.corners[i], &q = t.corners[i + 1];
        o.Polygon({0, o.Point(p[0], p[1], p[2]), o.Point(q[0], q[1], q[2])}, 0);
    }
    return o.File();
}

// The smoothing angle of the shapes of one crowded point, and the clusters just past it (5e-10 rad, less
// than the rounding bounds of a dot product the library once kept either side of it).
constexpr float kPointSmoothing = 1.0f;

inline std::vector<uint8_t> ClustersStraddlingTheAngle(int n) {
    return PointTrianglesFile(StraddlingClusters(n, double(kPointSmoothing) + 5e-10), kPointSmoothing);
}

inline std::vector<uint8_t> CrumpledPointOfRandomNormals(int n) {
    return PointTrianglesFile(RandomCorners(n), kPointSmoothing);
}

// A flat fan whose surface maps the "uv" coordinates: every point has one in the map, and point 0 has a
// discontinuous one per triangle, distinct or all the same.
inline std::vector<uint8_t> UVFan(int n, bool distinct) {
    Object o = Fan(n, {{"s", 1.2f, true}}, [](int) { return 0.0; });
    Body vmap, vmad;
    vmap.Id("TXUV").U2(2).S0("uv");
    for (int p = 0; p < o.pointCount; ++p) vmap.Raw(VarIndex(uint32_t(p)).bytes).F4(float(p % 7) / 7).F4(0.5f);
    vmad.Id("TXUV").U2(2).S0("uv");
    for (int q = 0; q < n; ++q)
        vmad.Raw(VarIndex(0).bytes).Raw(VarIndex(uint32_t(q)).bytes).F4(distinct ? float(q) / float(n) : 0.25f).F4(0.75f);
    o.extra.Raw(PaddedChunk("VMAP", vmap).bytes).Raw(PaddedChunk("VMAD", vmad).bytes);
    return o.File();
}

inline std::vector<uint8_t> DistinctUVs(int n) { return UVFan(n, true); }
inline std::vector<uint8_t> EqualUVs(int n) { return UVFan(n, false); }

// The bucket count an identity-hashed table of 64-bit keys settles at for n keys.
inline uint64_t IdentityBuckets(int n) {
    std::unordered_map<uint64_t, int> table;
    for (int i = 0; i < n; ++i) table.emplace(uint64_t(i), 0);
    return table.bucket_count();
}

// n discontinuous values in lists of nine per point (past the short lists a walk serves) whose keys
// point << 32 | polygon are all congruent modulo the bucket count of an identity-hashed table of n keys,
// over enough triangles for such polygon numbers, whose surface maps "uv".
inline std::vector<uint8_t> CraftedPairKeys(int n) {
    constexpr int kPerPoint = 9;
    const uint64_t buckets = IdentityBuckets(n);
    const int points = n / kPerPoint + 1;
    const int polygons = int((kPerPoint + 1) * buckets);
    Object o;
    o.surfaces = {{"s", 1.2f, true}};
    for (int p = 0; p < points; ++p) o.Point(p % 100, p / 100, 0);
    for (int q = 0; q < polygons; ++q) o.Polygon({q % points, (q + 1) % points, (q + 100) % points}, 0);
    Body vmap, vmad;
    vmap.Id("TXUV").U2(2).S0("uv");
    for (int p = 0; p < o.pointCount; ++p) vmap.Raw(VarIndex(uint32_t(p)).bytes).F4(0.5f).F4(0.5f);
    vmad.Id("TXUV").U2(2).S0("uv");
    for (int k = 0; k < n; ++k) {
        const uint32_t point = uint32_t(k / kPerPoint);
        // (point << 32 | polygon) % buckets == 0.
        const uint64_t base = (buckets - (uint64_t(point) << 32) % buckets) % buckets;
        const uint64_t polygon = base + uint64_t(k % kPerPoint) * buckets;
        vmad.Raw(VarIndex(point).bytes).Raw(VarIndex(uint32_t(polygon)).bytes).F4(0.1f).F4(0.2f);
    }
    o.extra.Raw(PaddedChunk("VMAP", vmap).bytes).Raw(PaddedChunk("VMAD", vmad).bytes);
    return o.File();
}

// n one-entry weight maps and n quads whose surface maps "uv", a name none of the maps has but the last.
inline std::vector<uint8_t> ManyMaps(int n) {
    Object o;
    o.surfaces = {{"s", 1.2f, true}};
    const int width = 100, rows = n / width + 1;
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= width; ++x) o.Point(x, y, 0);
    for (int q = 0; q < n; ++q) {
        const int a = (q / width) * (width + 1) + q % width;
        o.Polygon({a, a + 1, a + width + 2, a + width + 1}, 0);
    }
    for (int m = 0; m < n; ++m)
        o.extra.Raw(PaddedChunk("VMAP", Body().Id("TXUV").U2(2).S0("m" + std::to_string(m)).U2(0).F4(0).F4(0)).bytes);
    Body uv;
    uv.Id("TXUV").U2(2).S0("uv");
    for (int p = 0; p < o.pointCount; ++p) uv.Raw(VarIndex(uint32_t(p)).bytes).F4(0.5f).F4(0.5f);
    o.extra.Raw(PaddedChunk("VMAP", uv).bytes);
    return o.File();
}

// n quads of one surface of n diffuse image layers and, after them, a colour layer over the "uv"
// coordinates, which every polygon's colour coordinates are computed from.
inline std::vector<uint8_t> ManyTextureLayers(int n) {
    Object o;
    o.surfaces = {{"s", 1.2f, false}};
    const int width = 100, rows = n / width + 1;
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= width; ++x) o.Point(x, y, 0);
    for (int q = 0; q < n; ++q) {
        const int a = (q / width) * (width + 1) + q % width;
        o.Polygon({a, a + 1, a + width + 2, a + width + 1}, 0);
    }
    Body uv;
    uv.Id("TXUV").U2(2).S0("uv");
    for (int p = 0; p < o.pointCount; ++p) uv.Raw(VarIndex(uint32_t(p)).bytes).F4(float(p % 3)).F4(0.5f);
    o.extra.Raw(PaddedChunk("VMAP", uv).bytes);
    const auto block = [](const char* channel, int projection) {
        return Body()
            .Sub("IMAP", Body().S0("\x80").Sub("CHAN", Body().Id(channel)).Sub("ENAB", Body().U2(1)))
            .Sub("PROJ", Body().U2(uint16_t(projection)))
            .Sub("AXIS", Body().U2(2))
            .Sub("IMAG", Body().U2(1))
            .Sub("VMAP", Body().S0("uv"));
    };
    Body surface;
    surface.S0("s").S0("");
    for (int i = 0; i < n; ++i) surface.Sub("BLOK", block("DIFF", 0));
    surface.Sub("BLOK", block("COLR", 5));
    o.extra.Raw(PaddedChunk("CLIP", Body().U4(1).Sub("STIL", Body().S0("tex.png"))).bytes);
    o.ownSurfaceChunks.push_back(PaddedChunk("SURF", surface));
    return o.File();
}

} // namespace lwshapes

// The cone as an OBJ file without "vn" lines, which the 3D core gives crease normals.
inline std::string ObjCone(int n) {
    std::string text = "v 0 0 1\n";
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        text += "v " + std::to_string(std::cos(a)) + " " + std::to_string(std::sin(a)) + " 0\n";
    }
    for (int i = 0; i < n; ++i) text += "f 1 " + std::to_string(2 + i) + " " + std::to_string(2 + (i + 1) % n) + "\n";
    return text;
}

// A point's triangles as an OBJ file without "vn" lines, the corners printed exactly.
inline std::string ObjOf(const lwshapes::PointTriangles& t) {
    std::string text = "v 0 0 0\n";
    char line[96];
    for (const auto& p : t.corners) {
        std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", double(p[0]), double(p[1]), double(p[2]));
        text += line;
    }
    for (size_t i = 0; i + 1 < t.corners.size(); i += 2)
        text += "f 1 " + std::to_string(2 + i) + " " + std::to_string(3 + i) + "\n";
    return text;
}

// The growth allowed to shapes of spread normals: n^1.5 and the leaves' share of it.
constexpr double kSpreadGrowth = 10.0;

// The table: every shape, the flat fan first (the benchmark's anchor).
inline const std::vector<LWCrowdedShape>& LWCrowdedShapes() {
    static const std::vector<LWCrowdedShape> shapes = {
        {"flat fan", lwshapes::FlatFan, true, false},
        {"cone", lwshapes::Cone, true, false},
        {"sphere's pole", lwshapes::SpherePole, true, false},
        {"mixed surfaces at one point", lwshapes::MixedSurfaces, true, false},
        {"crumpled point", lwshapes::CrumpledPoint, true, false, kSpreadGrowth},
        {"two clusters straddling the smoothing angle", lwshapes::ClustersStraddlingTheAngle, true, false},
        {"crumpled point of random normals", lwshapes::CrumpledPointOfRandomNormals, true, false, kSpreadGrowth},
        {"distinct UVs at one point", lwshapes::DistinctUVs, false, true},
        {"equal UVs at one point", lwshapes::EqualUVs, false, true},
        {"crafted pair keys", lwshapes::CraftedPairKeys, false, true},
        {"many maps with many polygons", lwshapes::ManyMaps, false, true},
        {"many texture layers with many polygons", lwshapes::ManyTextureLayers, false, true},
    };
    return shapes;
}

} // namespace testkit
