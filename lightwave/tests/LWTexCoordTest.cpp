/*
 * Builds small textured polygons by hand, projects texture coordinates onto them and compares the
 * results with known values, then does the same for model files against a numpy model.
 * TexturedSurface prepares a context with one colour texture, the test adds points and a polygon
 * of surface "s", and Project or UVComputeAll turns them into coordinates. The fold, shift and
 * snap helpers are also called directly on plain arrays. The last test writes the projection
 * inputs as JSON lines, runs the Python program over them in one go and compares the answers as
 * exact doubles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "lightwave/LWMaterial.h"
#include "lightwave/LWObjectRead.h"
#include "lightwave/LWTexCoord.h"
#include "lightwave/tests/LWTestContext.h"
#include "lightwave/tests/LWTestModels.h"
#include "testkit/PythonOracle.h"

using lwtest::Body;
using lwtest::Context;

namespace {

// A kind-2 context with surface "s" whose material has one colour texture of the projection; its layer.
LWTextureLayer* TexturedSurface(Context& c, int16_t projection, int16_t axis) {
    c->kind = 2;
    const int32_t id = c.Surface("s", Body());
    LWMaterial* m = c.ops().SurfaceMaterial(c.get(), id);
    LWTextureLayer* t = c.ops().TextureAdd(c.get(), m);
    t->channel = LW_CHANNEL_COLOUR;
    t->index = 0;
    t->projection = projection;
    t->axis = axis;
    // Size 2 about centre 0 maps -1..1 onto 0..1: a coordinate of 1 gives 1 / 2 + 0.5 = 1. Tests
    // that need another size overwrite it through the returned pointer before they project.
    for (int a = 0; a < 3; ++a) t->size[a] = 2, t->centre[a] = 0, t->rotation[a] = 0;
    c.ops().LayerAdd(c.get(), "l");
    return t;
}

// The polygon must already exist, because its vertex count sizes the output, one entry per corner.
// The vertices come back even when the projection fails, so a caller that expects failure has to
// pass status and look at it.
std::vector<LWUVVertex> Project(Context& c, LWTextureLayer* t, uint32_t flags, int32_t polygon, int32_t* status = nullptr) {
    std::vector<LWUVVertex> out(size_t(c.ops().PolygonGet(c.get(), polygon)->vertexCount));
    const int32_t r = c.ops().UVProjectPolygon(c.get(), t, flags, polygon, out.data());
    if (status) *status = r;
    return out;
}

TEST(LWTexCoord, PlanarProjectionsTakeTheAxesOfTheTable) {
    struct Case {
        int16_t axis;
        double point[3];
        double u, v;
    };
    // Size 2, centre 0: u from x (or z for the X axis), v from y (or z for the Y axis).
    const Case cases[] = {
        {2, {1, 1, 0}, 1, 1}, {2, {-1, -1, 0}, 0, 0}, {2, {0.5, 0, 7}, 0.75, 0.5},
        {0, {9, 0.5, 1}, 1, 0.75}, {1, {-1, 9, 0.5}, 0, 0.75},
    };
    // A fresh context per case keeps the point and the polygon at index 0. In the case of axis 0
    // and point (9, 0.5, 1), u = 1 / 2 + 0.5 = 1 comes from z, v = 0.5 / 2 + 0.5 = 0.75 from y,
    // and the 9 along the axis must not matter.
    for (const Case& k : cases) {
        Context c;
        LWTextureLayer* t = TexturedSurface(c, 0, k.axis);
        c.ops().PointAdd(c.get(), k.point);
        c.Polygon({0}, "s");
        const std::vector<LWUVVertex> r = Project(c, t, 0, 0);
        // Exact comparison works here because the inputs and results are sums of powers of two,
        // which doubles hold without rounding.
        EXPECT_EQ(r[0].u, k.u) << "axis " << k.axis;
        EXPECT_EQ(r[0].v, k.v) << "axis " << k.axis;
        EXPECT_EQ(r[0].w, 1.0);
        EXPECT_EQ(r[0].point, 0);
        EXPECT_STREQ(r[0].surfaceName, "s");
    }
}

TEST(LWTexCoord, CylindricalSeamFoldsASingleVertexToZero) {
    Context c;
    LWTextureLayer* t = TexturedSurface(c, 1, 1);
    for (int a = 0; a < 3; ++a) t->size[a] = 1;
    // The fold starts at the wrap amount. The point (0, 0, 1) has heading 0, so u = 1 - 0 = 1
    // reaches the amount 1 and comes back as 0; v = 0.5 because y is 0.
    t->widthWrapAmount = 1;
    c.Point(0, 0, 1);
    c.Polygon({0}, "s");
    const std::vector<LWUVVertex> r = Project(c, t, 0, 0);
    EXPECT_EQ(r[0].u, 0.0);
    EXPECT_EQ(r[0].v, 0.5);
}

TEST(LWTexCoord, SeamFoldShiftAndSnapFollowTheirRules) {
    struct Fold {
        std::vector<double> in, out;
    };
    // A fold is taken only if it does not widen the spread. {0.98, 1.02} would become {0.98,
    // 0.02}, spread 0.96 instead of 0.04, so it stays. {0.02, 1.01} shrinks from 0.99 to 0.01 and
    // is folded. {0.2, 0.5} never reaches 1. {1.0, 0.5} keeps its spread of 0.5, and such a tie
    // folds.
    for (const Fold& f : {Fold{{0.98, 1.02}, {0.98, 1.02}}, Fold{{0.02, 1.01}, {0.02, 1.01 - 1}}, Fold{{0.2, 0.5}, {0.2, 0.5}},
                          Fold{{1.0, 0.5}, {0.0, 0.5}}}) {
        std::vector<double> v = f.in;
        LWUVFoldSeam(v.data(), int32_t(v.size()), 1.0);
        EXPECT_EQ(v, f.out);
    }
    // One whole number moves both values, so their distance is kept. {2.3, 2.8} loses 2, the
    // truncated minimum; {-0.2, 0.1} gains 1 because one value is negative; {0.5, 3.0} stays
    // because its minimum truncates to 0. The expected values are written as the same additions
    // and subtractions so that they round alike.
    for (const Fold& f : {Fold{{2.3, 2.8}, {2.3 - 2, 2.8 - 2}}, Fold{{-0.2, 0.1}, {-0.2 + 1, 0.1 + 1}}, Fold{{0.5, 3.0}, {0.5, 3.0}},
                          Fold{{-2.5, -1.25}, {-2.5 + 1 + 1 + 1, -1.25 + 1 + 1 + 1}}}) {
        std::vector<double> v = f.in;
        LWUVShiftToUnit(v.data(), int32_t(v.size()));
        EXPECT_EQ(v, f.out);
    }
    // Values that never end the one-unit loop: infinities are left, huge values jump.
    std::vector<double> inf = {-INFINITY, 0.5};
    // Adding 1 to negative infinity gives negative infinity again, so waiting for a value that is
    // not negative would hang the test.
    LWUVShiftToUnit(inf.data(), 2);
    EXPECT_EQ(inf[0], -INFINITY);
    // Steps of one would need about 10^12 rounds here. The check asks only for the range 0 to 1,
    // not for an exact remainder.
    std::vector<double> far = {-1e12 - 0.5, 0};
    LWUVShiftToUnit(far.data(), 2);
    EXPECT_GE(far[0], 0.0);
    EXPECT_LT(far[0], 1.0);
    EXPECT_EQ(LWUVSnap(1.00000001), 1.0);
    EXPECT_EQ(LWUVSnap(-0.00000001), 0.0);
    // The nearest integer is found by truncation, so only values just beyond an integer, seen from
    // zero, snap to it. 1.00000001 truncates to 1 and snaps, while 0.99999999 truncates to 0, is
    // almost 1 away from it and stays as it is.
    EXPECT_EQ(LWUVSnap(0.99999999), 0.99999999);
    EXPECT_EQ(LWUVSnap(-3.00000005), -3.0);
    EXPECT_EQ(LWUVSnap(1e300), 1e300);
}

TEST(LWTexCoord, FrontUnknownAndZeroSizedProjectionsGiveNoNodeAndEnd) {
    for (int16_t projection : {int16_t(4), int16_t(9)}) {
        Context c;
        TexturedSurface(c, projection, 2);
        c.Point(0, 0, 0);
        c.Polygon({0}, "s");
        // The call still answers 0 for a projection that gives no coordinates; the missing node
        // and the count of 0 are the only signs of it.
        ASSERT_EQ(c.ops().UVComputeAll(c.get(), 1, 1, 0), 0);
        EXPECT_EQ(c.ops().PolygonGet(c.get(), 0)->textureNodes, nullptr);
        EXPECT_EQ(c.ops().UVCount(c.get()), 0);
    }
    // Size 0 divides by zero; with the shift the result still comes back.
    Context c;
    LWTextureLayer* t = TexturedSurface(c, 0, 2);
    t->size[0] = t->size[1] = 0;
    c.Point(1, -1, 0);
    c.Point(2, -2, 0);
    c.Polygon({0, 1}, "s");
    // Point (1, -1, 0) gives u = 1 / 0 + 0.5, positive infinity, and v = 1 - (1 / 0 + 0.5),
    // negative infinity. The shift has to leave such values alone for this call to return at all.
    ASSERT_EQ(c.ops().UVComputeAll(c.get(), 1, 1, LW_UV_SHIFT), 0);
    EXPECT_NE(c.ops().PolygonGet(c.get(), 0)->selectedTexCoords, nullptr);
}

TEST(LWTexCoord, VertexMapsAndPolygonTagsGiveCoordinates) {
    Context c;
    LWTextureLayer* t = TexturedSurface(c, 5, 0);
    snprintf(t->vertexMapName, sizeof t->vertexMapName, "uv");
    for (int i = 0; i < 4; ++i) c.Point(i, 0, 0);
    c.Polygon({0, 1, 2}, "s");
    c.Polygon({1, 2, 3}, "s");
    const uint32_t txuv = LWId('T', 'X', 'U', 'V');
    // Both maps carry the same type and name, which is also the name in the texture layer. The
    // first holds one value per point, the second a value per point and polygon.
    const int32_t map = c.ops().VMapAdd(c.get(), txuv, "uv", 2);
    const int32_t mad = c.ops().VMadAdd(c.get(), txuv, "uv", 2);
    // Point 3 is left out on purpose: polygon 1 uses it and so has a corner without a value.
    // Points 0, 1 and 2 get u = 0, 0.25 and 0.5.
    for (int32_t p = 0; p < 3; ++p) {
        const float v[2] = {float(p) / 4, 0.25f};
        c.ops().VMapSet(c.get(), map, p, v);
    }
    const float seam[2] = {0.75f, 0.5f};
    // Point 2 now has u = 0.5 in the map per point and 0.75 for polygon 0, so the result shows
    // which of the two wins.
    c.ops().VMadSet(c.get(), mad, 2, 0, seam);
    int32_t status = -1;
    std::vector<LWUVVertex> r = Project(c, t, 0, 0, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(r[1].u, 0.25);
    EXPECT_EQ(r[1].v, 0.25);  // as stored, no flip
    EXPECT_EQ(r[2].u, 0.75);  // the discontinuous value of polygon 0
    Project(c, t, 0, 1, &status);
    EXPECT_EQ(status, LW_ERROR_UV_NOT_FOUND);  // point 3 has no value
    // One polygon without coordinates does not fail the whole run: the call answers 0, polygon 0
    // gets its node and polygon 1 gets none.
    ASSERT_EQ(c.ops().UVComputeAll(c.get(), 1, 1, 0), 0);
    EXPECT_NE(c.ops().PolygonGet(c.get(), 0)->textureNodes, nullptr);
    EXPECT_EQ(c.ops().PolygonGet(c.get(), 1)->textureNodes, nullptr);
    // A "TXUV" polygon tag overrides, pair by pair.
    c.ops().PTagSetPolygon(c.get(), 0, txuv, "0.5 0.125 1 2 0.25 0.75");
    r = Project(c, t, 0, 0, &status);
    EXPECT_EQ(r[0].u, 0.5);
    EXPECT_EQ(r[0].v, 0.125);
    EXPECT_EQ(r[2].v, 0.75);
}

TEST(LWTexCoord, ComputeAllSharesAndEndsWithTheColourTextureSelected) {
    for (uint32_t flags : {0u, uint32_t(LW_UV_SHARE)}) {
        Context c;
        LWTextureLayer* t = TexturedSurface(c, 0, 2);
        LWMaterial* m = c.ops().SurfaceMaterial(c.get(), 0);
        LWTextureLayer* diffuse = c.ops().TextureAdd(c.get(), m);
        *diffuse = *t;
        // The struct copy above also took over the list link of t. Clearing it ends the chain at
        // the new layer instead of leading wherever t leads.
        diffuse->next = nullptr;
        diffuse->channel = LW_CHANNEL_DIFFUSE;
        // Six points on a grid three wide and two high; the integer division i / 3 gives the row.
        // Points 1 and 4 form the edge that the two quads share.
        for (int i = 0; i < 6; ++i) c.Point(i % 3, i / 3, 0);
        c.Polygon({0, 1, 4, 3}, "s");
        c.Polygon({1, 2, 5, 4}, "s");
        ASSERT_EQ(c.ops().UVComputeAll(c.get(), LW_CHANNEL_DIFFUSE, 1, flags), 0);
        // Two quads have 8 corners and so 8 entries. With sharing, the corners at points 1 and 4
        // use one entry each, which leaves 8 - 2 = 6.
        EXPECT_EQ(c.ops().UVCount(c.get()), flags ? 6 : 8);
        const LWPolygon* a = c.ops().PolygonGet(c.get(), 0);
        const LWPolygon* b = c.ops().PolygonGet(c.get(), 1);
        // Only diffuse was computed, yet the colour channel's texture 0 is what stays selected: none here.
        EXPECT_EQ(a->selectedTexCoords, nullptr);
        LWTextureChannelValues* na = c.ops().PolygonFindTextureNode(c.get(), 0, LW_CHANNEL_DIFFUSE, 0);
        LWTextureChannelValues* nb = c.ops().PolygonFindTextureNode(c.get(), 1, LW_CHANNEL_DIFFUSE, 0);
        ASSERT_NE(na, nullptr);
        ASSERT_NE(nb, nullptr);
        // Point 1 is corner 1 of the first quad and corner 0 of the second, so the two indices are
        // equal exactly when entries are shared.
        EXPECT_EQ(na->values[1] == nb->values[0], flags != 0);
        ASSERT_EQ(c.ops().UVComputeAll(c.get(), LW_CHANNEL_COLOUR | LW_CHANNEL_DIFFUSE, 1, flags), 0);
        // Compares pointers, not contents: the selection has to be the value array of the node
        // itself.
        EXPECT_EQ(a->selectedTexCoords, c.ops().PolygonFindTextureNode(c.get(), 0, LW_CHANNEL_COLOUR, 0)->values);
        const LWTexCoord* corner = c.ops().UVGet(c.get(), b->selectedTexCoords[1]);
        EXPECT_EQ(corner->u, 1.5);  // x = 2 of size 2
        EXPECT_EQ(corner->v, 0.5);
        // Valid indices end at the count minus one, so the count itself must already give null.
        EXPECT_EQ(c.ops().UVGet(c.get(), c.ops().UVCount(c.get())), nullptr);
        EXPECT_EQ(c.ops().UVSet(c.get(), -1, 0, 0, 0), LW_ERROR_PARAM);
    }
}

// The projections of the library, with its decimal constants, in numpy: one line per polygon corner.
const char* kProjectionModel = R"PY(
import json, math, sys
import numpy as np
PI = 3.14159265359; TWO_PI = 6.28318530718; HALF_PI = 1.570796326795; EPS = 2.0**-23
def rot(angle, axis):
    R = np.identity(4); c = math.cos(angle); s = math.sin(angle)
    if axis == 'x': R[1][1] = c; R[1][2] = s; R[2][1] = -s; R[2][2] = c
    if axis == 'y': R[0][0] = c; R[0][2] = -s; R[2][0] = s; R[2][2] = c
    if axis == 'z': R[0][0] = c; R[0][1] = s; R[1][0] = -s; R[1][1] = c
    return R
def premul(M, R):
    out = np.zeros((4, 4))
    for i in range(4):
        for j in range(4):
            s = 0.0
            for k in range(4): s = s + R[j][k] * M[k][i]
            out[j][i] = s
    return out
def xform(M, p):
    return [p[0]*M[0][i] + p[1]*M[1][i] + p[2]*M[2][i] + M[3][i] for i in range(3)]
def heading(a, c):
    if a == 0 and c == 0: return 0.0
    if c == 0: return HALF_PI if a < 0 else -HALF_PI
    if c < 0: return PI - math.atan(a / c)
    return -math.atan(a / c)
def hp(a, b, c):
    if a == 0 and c == 0: return 0.0, (0.0 if b == 0 else (-HALF_PI if b < 0 else HALF_PI))
    return heading(a, c), math.atan(b / math.sqrt(a*a + c*c))
def snap(x):
    if not abs(x) < 32768: return x
    n = float(math.trunc(x))
    if abs(x) < EPS: return 0.0
    if abs(x - n) < EPS: return n
    return x
def fold(vals, w):
    if not any(v >= w for v in vals): return vals
    f = [((0.0 if abs(v - w) < EPS else v - w) if v + EPS >= w else v) for v in vals]
    return f if max(f) - min(f) <= max(vals) - min(vals) else vals
def shift(vals):
    if not all(math.isfinite(v) for v in vals): return vals
    while any(v < 0 for v in vals): vals = [v + 1 for v in vals]
    n = math.trunc(min(vals))
    return [v - n for v in vals] if n >= 1 else vals
for line in sys.stdin:
    d = json.loads(line)
    R = np.identity(4)
    R = premul(R, rot(-d["rot"][1], 'x')); R = premul(R, rot(d["rot"][0], 'y')); R = premul(R, rot(-d["rot"][2], 'z'))
    M = np.array(d["matrix"]).reshape(4, 4)
    out = []
    for poly in d["polygons"]:
        kind = d["projection"]; axis = d["axis"]
        if kind == 3:
            pts = [d["points"][i] for i in poly]
            a, b, c = np.array(pts[0]), np.array(pts[1]), np.array(pts[-1])
            n = np.cross(b - a, c - a); l = math.sqrt(n[0]*n[0] + n[1]*n[1] + n[2]*n[2])
            n = n / l if l > 0 else np.zeros(3)
            ax, ay, az = abs(n[0]), abs(n[1]), abs(n[2])
            kind = 0; axis = 0 if (ax > ay and ax > az) else (1 if ay > az else 2)
        us = []; vs = []
        for i in poly:
            p = xform(M, d["points"][i])
            dd = [p[k] - d["centre"][k] for k in range(3)]
            x, y, z = xform(R, dd)
            sx, sy, sz = d["size"]
            a = z if axis == 0 else -x
            b = x if axis == 0 else (y if axis == 1 else z)
            c = -y if axis == 0 else (z if axis == 1 else -y)
            if kind == 0:
                u = z / sz + 0.5 if axis == 0 else x / sx + 0.5
                t = -z / sz + 0.5 if axis == 1 else -y / sy + 0.5
            elif kind == 1:
                u = 1 - heading(a, c) / TWO_PI
                if d["wrap"][0] != 1: u = u * d["wrap"][0]
                t = [-x / sx + 0.5, -y / sy + 0.5, -z / sz + 0.5][axis]
            else:
                h, pp = hp(a, b, c)
                u = 1 - h / TWO_PI; t = 0.5 - pp / PI
                if d["wrap"][0] != 1: u = u * d["wrap"][0]
                if d["wrap"][1] != 1: t = t * d["wrap"][1]
            us.append(snap(u)); vs.append(snap(1 - t))
        if kind == 1: us = fold(us, d["wrap"][0])
        if kind == 2: us = fold(us, d["wrap"][0]); vs = fold(vs, d["wrap"][1])
        if d["flags"] & 4: us = shift(us); vs = shift(vs)
        out.append(" ".join(repr(u) + " " + repr(v) for u, v in zip(us, vs)))
    print("|".join(out))
)PY";

// 17 significant digits bring a double back unchanged when it is read again. With fewer, the model
// would start from slightly different inputs and the exact comparison could fail.
std::string Number(double v) {
    char buf[40];
    snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

TEST(LWTexCoord, TheTestModelsProjectionsAgreeWithANumpyModelBitForBit) {
    std::vector<std::string> paths;
    lwtest::FindModels(std::string(lwtest::kTestModels) + "/LWO2/MappingModes", paths);
    lwtest::FindModels(std::string(lwtest::kTestModels) + "/LWOB/MappingModes", paths);
    if (paths.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
    struct Job {
        std::string path;
        uint32_t flags;
        std::vector<std::vector<double>> got;  // per polygon: u v u v ...
    };
    std::vector<Job> jobs;
    std::vector<std::string> lines;
    int projected = 0;
    for (const std::string& path : paths) {
        for (uint32_t flags : {0u, uint32_t(LW_UV_SHIFT)}) {
            // The file is opened anew for each flag value, so the shifted run does not start from
            // the coordinates of the plain one.
            LWObjectContext* ctx = LWObjectOpen(path.c_str(), nullptr);
            ASSERT_NE(ctx, nullptr) << path;
            ctx->ops.LayerSelect(ctx, 0);
            ASSERT_EQ(ctx->ops.UVComputeAll(ctx, LW_CHANNEL_COLOUR, 1, flags), 0) << path;
            // The colour texture of the first textured surface, and the polygons of its surface.
            LWTextureLayer* t = nullptr;
            int32_t surface = -1;
            // The loop stops at the first surface with a colour texture 0. The surface id is set
            // only together with t, so it stays -1 when nothing is found.
            for (int32_t id = 0; id < ctx->surfaceCount && !t; ++id) {
                LWMaterial* m = ctx->ops.SurfaceMaterial(ctx, id);
                if (m && (t = ctx->ops.TextureFind(ctx, m, LW_CHANNEL_COLOUR, 0))) surface = id;
            }
            // The Python program covers projections 0 to 3 only. The context has to be destroyed
            // before the continue, since the call at the end of the loop body is skipped.
            if (!t || t->projection > 3) {
                LWObjectContextDestroy(&ctx);
                continue;
            }
            Job job{path, flags, {}};
            std::ostringstream j;
            j << "{\"projection\": " << t->projection << ", \"axis\": " << t->axis << ", \"flags\": " << flags;
            j << ", \"size\": [" << Number(t->size[0]) << ", " << Number(t->size[1]) << ", " << Number(t->size[2]) << "]";
            j << ", \"centre\": [" << Number(t->centre[0]) << ", " << Number(t->centre[1]) << ", " << Number(t->centre[2]) << "]";
            j << ", \"rot\": [" << Number(t->rotation[0]) << ", " << Number(t->rotation[1]) << ", " << Number(t->rotation[2]) << "]";
            j << ", \"wrap\": [" << Number(t->widthWrapAmount) << ", " << Number(t->heightWrapAmount) << "]";
            j << ", \"matrix\": [";
            // Sixteen numbers row by row: k = 6 is row 1, column 2. The model multiplies a row
            // vector from the left and takes the translation from row 3.
            for (int k = 0; k < 16; ++k) j << (k ? ", " : "") << Number(t->matrix.m[k / 4][k % 4]);
            j << "], \"points\": [";
            const LWLayer* layer = ctx->currentLayer;
            // All points of the layer are written, not just those in use, so that the polygons'
            // point indices are valid in the model without renumbering.
            for (int32_t p = 0; p < layer->pointCount; ++p) {
                const double* q = layer->points[p].position;
                j << (p ? ", [" : "[") << Number(q[0]) << ", " << Number(q[1]) << ", " << Number(q[2]) << "]";
            }
            j << "], \"polygons\": [";
            bool firstPolygon = true;
            for (int32_t i = 0; i < layer->polygonCount; ++i) {
                const LWPolygon& polygon = layer->polygons[i];
                // The layer may hold polygons of other surfaces, which this texture does not
                // describe. Whatever is skipped here is missing from both the JSON and job.got,
                // which keeps the two in step.
                if (polygon.surface != surface || polygon.vertexCount < 1) continue;
                ASSERT_NE(polygon.selectedTexCoords, nullptr) << path << " polygon " << i;
                j << (firstPolygon ? "[" : ", [");
                firstPolygon = false;
                std::vector<double> uv;
                for (int32_t k = 0; k < polygon.vertexCount; ++k) {
                    j << (k ? ", " : "") << polygon.points[k];
                    const LWTexCoord* tc = ctx->ops.UVGet(ctx, polygon.selectedTexCoords[k]);
                    ASSERT_NE(tc, nullptr);
                    uv.push_back(tc->u);
                    uv.push_back(tc->v);
                }
                j << "]";
                job.got.push_back(uv);
            }
            j << "]}";
            // A line and its job are added together, so answer n belongs to job n.
            lines.push_back(j.str());
            jobs.push_back(std::move(job));
            ++projected;
            LWObjectContextDestroy(&ctx);
        }
    }
    // Guards against passing with hardly anything compared. A model counts once per flag value, so
    // 20 stands for ten models.
    ASSERT_GE(projected, 20);
    const std::vector<std::string> answers = testkit::RunPython(kProjectionModel, lines);
    ASSERT_EQ(answers.size(), jobs.size());
    for (size_t n = 0; n < jobs.size(); ++n) {
        std::istringstream polygons(answers[n]);
        std::string polygon;
        for (size_t i = 0; std::getline(polygons, polygon, '|'); ++i) {
            ASSERT_LT(i, jobs[n].got.size());
            std::istringstream values(polygon);
            for (size_t k = 0; k < jobs[n].got[i].size(); ++k) {
                std::string text;
                values >> text;
                // Equality without tolerance is intended: the model repeats the arithmetic, its
                // decimal constants and the order of the operations, so a regrouped sum in the
                // library can already show up here.
                ASSERT_EQ(jobs[n].got[i][k], std::strtod(text.c_str(), nullptr))
                    << jobs[n].path << " flags " << jobs[n].flags << " polygon " << i << " value " << k;
            }
        }
    }
}

} // namespace
