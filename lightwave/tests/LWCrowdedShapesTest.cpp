// The shapes of the readers' cost table read through the library at two sizes 4x apart: smoothed normals
// against the smoothing rule worked pair by pair, shared normals, coordinates and colours against the
// library's own corner walk (its find-or-add operations installed in their place), and the point shared
// by a tight and a loose surface at every link count.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "lightwave/LWColour.h"
#include "lightwave/LWMaterial.h"
#include "framework/foundation/ZTDirectionSums.h"
#include "lightwave/LWObjectRead.h"
#include "lightwave/LWTexCoord.h"
#include "testkit/LWCrowdedShapes.h"

namespace {

using Vec = std::array<double, 3>;

struct Context {
    LWObjectContext* ctx = nullptr;
    ~Context() { LWObjectContextDestroy(&ctx); }
};

// Calls of the library's own find-or-add, through a table slot of another address: the computations
// then walk the corners as the operations do.
int32_t WalkUV(LWCtx* ctx, int32_t point, double u, double v, double w) { return LWUVFindOrAdd(ctx, point, u, v, w); }
int32_t WalkNormal(LWCtx* ctx, int32_t point, const double v[3]) { return LWNormalFindOrAdd(ctx, point, v); }
int32_t WalkColour(LWCtx* ctx, int32_t point, float r, float g, float b, float a) {
    return LWColourFindOrAdd(ctx, point, r, g, b, a);
}

// False, with the failure said, when the file cannot be read.
bool Load(Context& c, const std::vector<uint8_t>& file, bool walk) {
    c.ctx = LWObjectContextCreate(0);
    FILE* stream = c.ctx ? fmemopen(const_cast<uint8_t*>(file.data()), file.size(), "rb") : nullptr;
    if (!stream) {
        ADD_FAILURE() << "no context or stream";
        return false;
    }
    const int32_t r = LWObjectLoadLWO2Stream(c.ctx, stream, "memory.lwo");
    fclose(stream);
    if (r != LW_OK || c.ctx->ops.LayerSelect(c.ctx, 0) != LW_OK) {
        ADD_FAILURE() << "read " << r;
        return false;
    }
    if (walk) {
        c.ctx->ops.UVFindOrAdd = WalkUV;
        c.ctx->ops.NormalFindOrAdd = WalkNormal;
        c.ctx->ops.ColourFindOrAdd = WalkColour;
    }
    return true;
}

// The 3D core's coordinates (shared, shifted), shared normals, shared colours from the surfaces.
void PostProcess(Context& c) {
    LWCtx* ctx = c.ctx;
    EXPECT_EQ(ctx->ops.UVComputeAll(ctx, LW_CHANNEL_COLOUR | LW_CHANNEL_DIFFUSE, 1, LW_UV_SHARE | LW_UV_SHIFT), LW_OK);
    EXPECT_EQ(ctx->ops.NormalCompute(ctx, 4), LW_OK);
    EXPECT_EQ(ctx->ops.ColourCompute(ctx, 3), LW_OK);
}

constexpr double kPi = 3.14159265359;

double Angle(const Vec& a, const Vec& b) {
    if ((a[0] == 0 && a[1] == 0 && a[2] == 0) || (b[0] == 0 && b[1] == 0 && b[2] == 0)) return 0;
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    return dot > 1 ? 0 : dot < -1 ? kPi : std::acos(dot);
}

// Each corner's smoothed normal by the rule, every pair of polygons at a point weighed by the corner's own
// surface: a corner takes the face normals of the other polygons at its point within its surface's angle;
// when it takes them all, the other corners there of its surface's angle get its normal.
std::vector<std::vector<Vec>> PairwiseNormals(LWCtx* ctx) {
    const LWLayer* layer = ctx->currentLayer;
    std::vector<Vec> face(size_t(layer->polygonCount));
    std::vector<std::vector<std::pair<int32_t, int32_t>>> at(size_t(layer->pointCount));
    for (int32_t i = 0; i < layer->polygonCount; ++i) {
        ctx->ops.PolygonGetNormal(ctx, i, face[size_t(i)].data());
        const LWPolygon& p = layer->polygons[i];
        for (int32_t c = 0; c < p.vertexCount; ++c) at[size_t(p.points[c])].push_back({i, c});
    }
    std::vector<std::vector<Vec>> out(size_t(layer->polygonCount));
    std::vector<std::vector<bool>> done(size_t(layer->polygonCount));
    for (int32_t i = 0; i < layer->polygonCount; ++i) {
        out[size_t(i)].assign(size_t(layer->polygons[i].vertexCount), Vec{});
        done[size_t(i)].assign(size_t(layer->polygons[i].vertexCount), false);
    }
    for (int32_t i = 0; i < layer->polygonCount; ++i) {
        const LWPolygon& P = layer->polygons[i];
        const LWMaterial* m = ctx->ops.SurfaceMaterial(ctx, P.surface);
        for (int32_t c = 0; c < P.vertexCount; ++c) {
            if (done[size_t(i)][size_t(c)]) continue;
            const auto& links = at[size_t(P.points[c])];
            Vec sum = face[size_t(i)];
            size_t k = 1;
            for (const auto& [q, qc] : links) {
                if (q == i || !(double(m->smoothingAngle) > Angle(face[size_t(q)], face[size_t(i)]))) continue;
                for (int a = 0; a < 3; ++a) sum[a] += face[size_t(q)][a];
                ++k;
            }
            for (double& v : sum) v /= double(k);
            const double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
            for (double& v : sum) v = length <= 1.1920928955078125e-07 ? 0 : v / length;
            out[size_t(i)][size_t(c)] = sum;
            done[size_t(i)][size_t(c)] = true;
            if (k != links.size()) continue;
            for (const auto& [q, qc] : links) {
                const LWMaterial* mq = ctx->ops.SurfaceMaterial(ctx, layer->polygons[q].surface);
                if (q == i || mq->smoothingAngle != m->smoothingAngle) continue;
                out[size_t(q)][size_t(qc)] = sum;
                done[size_t(q)][size_t(qc)] = true;
            }
        }
    }
    return out;
}

void ExpectNormalsByTheRule(LWCtx* ctx, const std::string& label) {
    const std::vector<std::vector<Vec>> expected = PairwiseNormals(ctx);
    const LWLayer* layer = ctx->currentLayer;
    for (int32_t i = 0; i < layer->polygonCount; ++i) {
        const LWPolygon& p = layer->polygons[i];
        for (int32_t c = 0; c < p.vertexCount; ++c) {
            const LWNormal* n = ctx->ops.NormalGet(ctx, p.normals[c]);
            ASSERT_NE(n, nullptr) << label << " polygon " << i;
            for (int a = 0; a < 3; ++a)
                ASSERT_NEAR(n->vector[a], expected[size_t(i)][size_t(c)][a], 1e-7) << label << " polygon " << i << " corner " << c;
        }
    }
}

// Every corner's normal, coordinate and colour index, and the counts of each table.
std::vector<int32_t> Indices(LWCtx* ctx) {
    const LWLayer* layer = ctx->currentLayer;
    std::vector<int32_t> out = {layer->normalCount, layer->texCoordCount, layer->colourCount};
    for (int32_t i = 0; i < layer->polygonCount; ++i) {
        const LWPolygon& p = layer->polygons[i];
        for (int32_t c = 0; c < p.vertexCount; ++c) {
            out.push_back(p.normals ? p.normals[c] : -2);
            out.push_back(p.colours ? p.colours[c] : -2);
            for (const LWTextureChannelValues* t = p.textureNodes; t; t = t->next) out.push_back(t->values[c]);
        }
    }
    return out;
}

} // namespace

TEST(LWCrowdedShapes, EachShapeAtTwoSizesAgreesWithThePairwisePath) {
    for (const testkit::LWCrowdedShape& shape : testkit::LWCrowdedShapes()) {
        for (const int n : {100, 400}) {
            const std::string label = std::string(shape.name) + " at " + std::to_string(n);
            const std::vector<uint8_t> file = shape.make(n);
            Context own, walked;
            if (!Load(own, file, false) || !Load(walked, file, true)) continue;
            PostProcess(own);
            PostProcess(walked);
            ExpectNormalsByTheRule(own.ctx, label);
            EXPECT_EQ(Indices(own.ctx), Indices(walked.ctx)) << label;
            if (shape.coordinates) {
                EXPECT_GT(own.ctx->currentLayer->texCoordCount, 0) << label;
            }
        }
    }
}

// The tight surface's corners at the shared point keep their plane's normal and the loose ones take the
// tilted faces in, below and above the count where the point's polygons are no longer taken pair by pair.
TEST(LWCrowdedShapes, APointOfTwoSurfacesKeepsEachSurfacesSmoothingAtEveryLinkCount) {
    for (const int n : {30, 60, 120, 480}) {
        Context c;
        if (!Load(c, testkit::lwshapes::MixedSurfaces(n), false)) continue;
        ASSERT_EQ(c.ctx->ops.NormalCompute(c.ctx, 0), LW_OK);
        const std::string label = std::to_string(n) + " links";
        ExpectNormalsByTheRule(c.ctx, label);
        const LWLayer* layer = c.ctx->currentLayer;
        int wrong = 0;
        for (int32_t i = 0; i < layer->polygonCount; ++i) {
            const LWPolygon& p = layer->polygons[i];
            const double* v = c.ctx->ops.NormalGet(c.ctx, p.normals[0])->vector;  // corner 0 is the shared point
            wrong += i % 3 == 0 ? v[2] != 1.0 : !(v[2] < 0.999);
        }
        EXPECT_EQ(wrong, 0) << label << ": corners at the shared point not smoothed by their own surface";
    }
}

// Coordinates at one point that lie within the tolerance of some and not of others (steps of a quarter
// of it, either side of a cell's edge, about 0 and 1), beside values where floats lie far apart and values
// that are not finite, in a shuffled order: sharing them through the values kept per point gives the
// indices the corner walk gives.
TEST(LWCrowdedShapes, CoordinatesNearTheToleranceAreSharedAsTheCornerWalkSharesThem) {
    const float eps = 1.1920928955078125e-07f;
    std::vector<float> us;
    for (int k = -12; k <= 12; ++k) {
        us.push_back(0.5f + float(k) * eps / 4);
        us.push_back(1.0f + float(k) * eps / 2);
        us.push_back(float(k) * eps / 3);
    }
    for (const float v : {-0.0f, 1073741824.0f, 1073741952.0f, 2147483648.0f, 3.0e38f, -3.0e38f, INFINITY, -INFINITY, NAN})
        us.push_back(v);
    std::vector<float> order;
    for (size_t i = 0; i < us.size(); ++i) order.push_back(us[(i * 37) % us.size()]);
    for (const float u : us) order.push_back(u);  // each again, to be found
    const int n = int(order.size());
    testkit::lwshapes::Object o = testkit::lwshapes::Fan(n, {{"s", 1.2f, true}}, [](int) { return 0.0; });
    lwtest::Body vmap, vmad;
    vmap.Id("TXUV").U2(2).S0("uv");
    for (int p = 0; p < o.pointCount; ++p) vmap.Raw(lwtest::VarIndex(uint32_t(p)).bytes).F4(0.5f).F4(0.5f);
    vmad.Id("TXUV").U2(2).S0("uv");
    for (int q = 0; q < n; ++q)
        vmad.Raw(lwtest::VarIndex(0).bytes).Raw(lwtest::VarIndex(uint32_t(q)).bytes).F4(order[size_t(q)]).F4(order[size_t(n - 1 - q)]);
    o.extra.Raw(lwtest::PaddedChunk("VMAP", vmap).bytes).Raw(lwtest::PaddedChunk("VMAD", vmad).bytes);
    const std::vector<uint8_t> file = o.File();
    Context own, walked;
    ASSERT_TRUE(Load(own, file, false) && Load(walked, file, true));
    for (Context* c : {&own, &walked}) ASSERT_EQ(c->ctx->ops.UVComputeAll(c->ctx, LW_CHANNEL_COLOUR, 1, LW_UV_SHARE), LW_OK);
    EXPECT_GT(own.ctx->currentLayer->texCoordCount, n / 2);
    EXPECT_EQ(Indices(own.ctx), Indices(walked.ctx));
}

// Smoothing angles past a half turn take every polygon in, and angles of 0 or less, or NaN, none, at a
// point of many links as at a point of few: the cone's faces by the rule worked pair by pair.
TEST(LWCrowdedShapes, AnglesPastAHalfTurnOrBelowNothingAreTakenAsThePairwiseRuleTakesThem) {
    for (const float angle : {3.1415925f, 3.1415927f, 3.5f, 7.0f, 100.0f, -1.0f, NAN, INFINITY, 1e-9f}) {
        for (const int n : {40, 160}) {
            Context c;
            if (!Load(c, testkit::lwshapes::ConeSmoothedBy(n, angle), false)) continue;
            ASSERT_EQ(c.ctx->ops.NormalCompute(c.ctx, 0), LW_OK);
            ExpectNormalsByTheRule(c.ctx, "angle " + std::to_string(angle) + " at " + std::to_string(n));
        }
    }
}

// Faces crowded at the smoothing angle's very edge, every pair of two clusters meeting at the angle to
// 5e-14 rad, which no rounding bound can part: asked one by one they would cost the square of their
// number, and the normals are refused once the point has asked its budget (64 a face).
TEST(LWCrowdedShapes, FacesCrowdedAtTheSmoothingAnglesEdgeAreRefusedWithinABudget) {
    constexpr int kTriangles = 2000;
    const std::vector<uint8_t> file = testkit::lwshapes::PointTrianglesFile(
        testkit::lwshapes::StraddlingClusters(kTriangles, double(testkit::lwshapes::kPointSmoothing), 1e-7, 5e-14),
        testkit::lwshapes::kPointSmoothing);
    Context c;
    ASSERT_TRUE(Load(c, file, false));
    const int64_t before = Zantor::ZTDirectionSums::ThreadWork().asked;
    EXPECT_EQ(c.ctx->ops.NormalCompute(c.ctx, 4), LW_ERROR_BAD_FORMAT);
    const int64_t asked = Zantor::ZTDirectionSums::ThreadWork().asked - before;
    EXPECT_GT(asked, 64 * kTriangles) << "the clusters were parted by the bounds";
    EXPECT_LE(asked, 64 * kTriangles + 65536 + kTriangles);
}
