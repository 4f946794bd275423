// The model image capture on Mesa: what it refuses before loading or drawing, the framing cube, the turn,
// the offscreen host it borrows or makes, the lock it holds while drawing, and the GL objects it leaves.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/document/3d/ZT3DOperation.h"
#include "framework/document/3d/ZT3DOperationHost.h"
#include "framework/gl/tests/GLTestContext.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenRGBA.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "n3dcore/draw/N3DModelCapture.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/tests/N3DReaderTestKit.h"
#include "testkit/TestModels.h"

namespace {

using namespace N3DCore;
using Imath::Box3f;
using Imath::V3f;

// A box of the given corners as OBJ text, faces turned outwards.
std::string BoxObj(const V3f& a, const V3f& b) {
    std::string text;
    for (int i = 0; i < 8; ++i)
        text += "v " + std::to_string(i & 1 ? b.x : a.x) + " " + std::to_string(i & 2 ? b.y : a.y) + " " +
                std::to_string(i & 4 ? b.z : a.z) + "\n";
    text += "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
    return text;
}

Zantor::ZTString WriteModel(const std::string& name, const std::string& text) {
    return readertest::WriteTemp(name, text).GetString();
}

std::vector<uint8_t> Pixels(const std::shared_ptr<Zantor::ZTVOffscreen>& image) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(Zantor::ReadOffscreenRGBA(image, out, false));
    return out;
}

// Pixels that are not the background colour.
int Covered(const std::vector<uint8_t>& rgba, int r, int g, int b) {
    int n = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) n += rgba[i] != r || rgba[i + 1] != g || rgba[i + 2] != b;
    return n;
}

class N3DModelCaptureTest : public imagetest::ImageTest {
protected:
    void SetUp() override {
        gltest::PinSoftwareRenderer();
        imagetest::ImageTest::SetUp();
        box_ = WriteModel("box.obj", BoxObj(V3f(-1, -1, -1), V3f(1, 1, 1)));
    }
    void TearDown() override {
        Zantor::Shutdown3DOperationHost();
        imagetest::ImageTest::TearDown();
    }
    Zantor::ZTString box_;
    N3DCaptureOptions options_;
};

TEST_F(N3DModelCaptureTest, TheConvertersCaptureClearsToTheBackgroundAroundALitModel) {
    auto image = CaptureModelImage(box_, 240, 240, options_);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 240);
    EXPECT_EQ(image->GetHeight(), 240);
    const auto rgba = Pixels(image);
    ASSERT_EQ(rgba.size(), size_t(240 * 240 * 4));
    // Corners show the background; the centre shows the model.
    for (const size_t at : {size_t(0), size_t(239), size_t(240 * 239), size_t(240 * 240 - 1)})
        EXPECT_EQ((std::vector<int>{rgba[at * 4], rgba[at * 4 + 1], rgba[at * 4 + 2]}), (std::vector<int>{221, 221, 221}));
    const size_t centre = (size_t(120) * 240 + 120) * 4;
    EXPECT_NE((std::vector<int>{rgba[centre], rgba[centre + 1], rgba[centre + 2]}), (std::vector<int>{221, 221, 221}));
    EXPECT_GT(Covered(rgba, 221, 221, 221), 240 * 240 / 10);
    // The created host is gone again.
    EXPECT_EQ(Zantor::GetCurrent3DOperation(), nullptr);
}

TEST_F(N3DModelCaptureTest, RefusedInputsGiveNullAndMakeNoContext) {
    const Zantor::ZTString garbage = WriteModel("garbage.obj", std::string("\x01\x02\x03 not a model \xff"));
    const Zantor::ZTString onePoint = WriteModel("point.obj", "v 1 2 3\nf 1 1 1\n");
    const Zantor::ZTString noFaces = WriteModel("nofaces.obj", "v 1 2 3\nv 4 5 6\n");
    const struct {
        const char* what;
        Zantor::ZTString path;
        int width, height;
    } cases[] = {
        {"missing path", readertest::TempPath("missing.obj"), 240, 240},
        {"a folder", readertest::TempPath(""), 240, 240},
        {"garbage", garbage, 240, 240},
        {"one point", onePoint, 240, 240},
        {"no faces", noFaces, 240, 240},
        {"assimp's point cloud", readertest::HostPath(std::string(testkit::kAssimpModels) + "/OBJ/point_cloud.obj").GetString(), 240, 240},
        {"too wide", box_, 513, 10},
        {"too high", box_, 10, 513},
        {"no width", box_, 0, 10},
        {"negative height", box_, 10, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CaptureModelImage(c.path, c.width, c.height, options_), nullptr) << c.what;
        EXPECT_EQ(Zantor::GetCurrent3DOperation(), nullptr) << c.what;
    }
    // The largest size the context holds is taken.
    EXPECT_NE(CaptureModelImage(box_, 512, 512, options_), nullptr);
}

TEST_F(N3DModelCaptureTest, AHostThatExistedStaysAndKeepsItsContext) {
    Zantor::Create3DOperationHost(Zantor::ZTString(), Zantor::MakeNullOperation());
    Zantor::ZTOpenGLOffscreen* host = Zantor::Get3DOperationHost();
    ASSERT_NE(host, nullptr);
    EXPECT_NE(CaptureModelImage(box_, 64, 64, options_), nullptr);
    EXPECT_EQ(Zantor::GetCurrent3DOperation(), host);
    EXPECT_NE(host->GetContext(), nullptr);
    // A model that cannot be framed leaves it too.
    EXPECT_EQ(CaptureModelImage(WriteModel("p.obj", "v 1 2 3\nf 1 1 1\n"), 64, 64, options_), nullptr);
    EXPECT_EQ(Zantor::GetCurrent3DOperation(), host);
}

TEST_F(N3DModelCaptureTest, TheFramingCubeFollowsTheSizeLimit) {
    const struct {
        Box3f bounds;
        int32_t limit;
        float side;
        V3f centre;
    } cases[] = {
        {Box3f(V3f(0), V3f(5000)), 1, 500.0f, V3f(2500)},
        {Box3f(V3f(0), V3f(5000)), 0, 5000.0f, V3f(2500)},
        {Box3f(V3f(-1, -2, -3), V3f(1, 2, 3)), 1, 4.0f, V3f(0)},
        {Box3f(V3f(0), V3f(999, 1000, 1001)), 1, 1000.0f, V3f(499.5f, 500, 500.5f)},
        {Box3f(V3f(0), V3f(3000, 0, 0)), 1, 1000.0f, V3f(1500, 0, 0)},
        {Box3f(V3f(0), V3f(3300, 0, 0)), 1, 110.0f, V3f(1650, 0, 0)},
    };
    for (const auto& c : cases) {
        N3DCaptureOptions o;
        o.limitSize = c.limit;
        Box3f cube;
        ASSERT_TRUE(GetCaptureFramingCube(c.bounds, o, cube));
        EXPECT_NEAR(cube.max.x - cube.min.x, c.side, 1e-3f);
        EXPECT_NEAR(cube.max.y - cube.min.y, c.side, 1e-3f);
        EXPECT_NEAR((cube.center() - c.centre).length(), 0.0f, 1e-3f);
    }
    Box3f cube;
    EXPECT_FALSE(GetCaptureFramingCube(Box3f(), options_, cube));
    EXPECT_FALSE(GetCaptureFramingCube(Box3f(V3f(1, 2, 3), V3f(1, 2, 3)), options_, cube));
    EXPECT_FALSE(GetCaptureFramingCube(Box3f(V3f(0), V3f(INFINITY, 1, 1)), options_, cube));
}

TEST_F(N3DModelCaptureTest, TheSizeLimitShowsInTheImage) {
    // A bar of mean extent about 5000: framed ten times closer it is a thick band, else a hairline.
    const Zantor::ZTString bar = WriteModel("bar.obj", BoxObj(V3f(-7500, -30, -30), V3f(7500, 30, 30)));
    options_.turn = 0;
    options_.edgeOverlay = 0;
    const auto rows = [&](int32_t limit) {
        options_.limitSize = limit;
        const auto rgba = Pixels(CaptureModelImage(bar, 120, 120, options_));
        int n = 0;
        for (int y = 0; y < 120; ++y) {
            const size_t at = (size_t(y) * 120 + 60) * 4;
            n += rgba[at] != 221 || rgba[at + 1] != 221 || rgba[at + 2] != 221;
        }
        return n;
    };
    const int limited = rows(1), unlimited = rows(0);
    // About 6.7 pixels against 0.7 (a multisampled hairline may touch two rows).
    EXPECT_GE(limited, 6);
    EXPECT_LE(unlimited, 2);
}

TEST_F(N3DModelCaptureTest, TurnThreeLeavesTheFramingAndTurnOneDiffers) {
    const Zantor::ZTString model = WriteModel("wedge.obj", BoxObj(V3f(-1, -1, -2), V3f(3, 1, 1)));
    const auto image = [&](int32_t turn) {
        options_.turn = turn;
        return Pixels(CaptureModelImage(model, 96, 96, options_));
    };
    const auto plain = image(0);
    EXPECT_EQ(image(3), plain);
    EXPECT_NE(image(1), plain);
    EXPECT_NE(image(2), image(1));
}

TEST_F(N3DModelCaptureTest, WireframeDrawsOnlyBlackLines) {
    options_.wireframe = 1;
    options_.edgeOverlay = 0;
    const auto rgba = Pixels(CaptureModelImage(box_, 120, 120, options_));
    int black = 0, other = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        const int r = rgba[i], g = rgba[i + 1], b = rgba[i + 2];
        if (r == 221 && g == 221 && b == 221) continue;
        // Lines blend with the background at their edges: grey levels only, never a lit colour.
        if (r == g && g == b && r < 221)
            ++black;
        else
            ++other;
    }
    EXPECT_GT(black, 100);
    EXPECT_EQ(other, 0);
}

// A layer whose destruction, which the capture does while it draws, looks at the host's lock from
// another thread.
struct ProbeLayer : N3DObjectLayer {
    ~ProbeLayer() override {
        Zantor::ZTOpenGLOffscreen* host = Zantor::GetCurrent3DOperation();
        if (!host) return;
        std::thread other([&] { otherGotIt = host->GetLock().TryEnter(); });
        other.join();
        ++destroyed;
    }
    static inline bool otherGotIt = true;
    static inline int destroyed = 0;
};

struct ProbeFactory : N3DObjectLayerFactory {
    N3DObjectLayer* Create() override { return new ProbeLayer; }
};

TEST_F(N3DModelCaptureTest, AnotherThreadCannotTakeTheHostsLockDuringACapture) {
    // A LightWave object: its reader makes the layer through the installed factory.
    const Zantor::ZTString model =
        readertest::HostPath(std::string(testkit::kAssimpModels) + "/LWO/LWOB/sphere_with_mat_gloss_10pc.lwo").GetString();
    ProbeFactory factory;
    SetObjectLayerFactory(&factory);
    ProbeLayer::destroyed = 0;
    ProbeLayer::otherGotIt = true;
    const auto image = CaptureModelImage(model, 32, 32, options_);
    SetObjectLayerFactory(nullptr);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(ProbeLayer::destroyed, 1);
    EXPECT_FALSE(ProbeLayer::otherGotIt);
    // Afterwards it is free: a host made now (the capture's own is gone) is not held.
    Zantor::Create3DOperationHost(Zantor::ZTString(), Zantor::MakeNullOperation());
    Zantor::ZTOpenGLOffscreen* host = Zantor::Get3DOperationHost();
    ASSERT_NE(host, nullptr);
    SetObjectLayerFactory(&factory);
    ProbeLayer::otherGotIt = true;
    EXPECT_NE(CaptureModelImage(model, 32, 32, options_), nullptr);
    SetObjectLayerFactory(nullptr);
    EXPECT_FALSE(ProbeLayer::otherGotIt);
    bool free = false;
    std::thread other([&] {
        free = host->GetLock().TryEnter();
        if (free) host->GetLock().Leave();
    });
    other.join();
    EXPECT_TRUE(free);
}

TEST_F(N3DModelCaptureTest, TexturesOfCapturedModelsKeepNoGLObject) {
    const Zantor::ZTString spider =
        readertest::HostPath(std::string(testkit::kAssimpModels) + "/OBJ/spider.obj").GetString();
    const size_t before = GetTextureCache()->returned.size();
    ASSERT_NE(CaptureModelImage(spider, 64, 64, options_), nullptr);
    const auto& returned = GetTextureCache()->returned;
    EXPECT_GT(returned.size(), before);
    for (N3DTexture* texture : returned) {
        EXPECT_EQ(texture->GetTextureName(), 0u);
        EXPECT_EQ(texture->owner, GetTextureCache());
    }
}

TEST(N3DTextureCache, ReturnedTexturesAreKeptOnceAndReleasedTogether) {
    struct Counted : N3DTexture {
        explicit Counted(int* deaths) : deaths(deaths) {}
        ~Counted() override { ++*deaths; }
        bool Load() override { return false; }
        int* deaths;
    };
    int deaths = 0;
    N3DTextureCache cache;
    auto* a = new Counted(&deaths);
    a->owner = &cache;
    a->Release();  // the last user lets go: the cache takes it
    EXPECT_EQ(deaths, 0);
    ASSERT_EQ(cache.returned.size(), 1u);
    EXPECT_EQ(a->refCount, 1);
    cache.ReturnTexture(a);
    EXPECT_EQ(cache.returned.size(), 1u);
    EXPECT_EQ(a->refCount, 1);
    cache.ReturnTexture(nullptr);
    auto* b = new Counted(&deaths);
    cache.byName[N3DString("b.png")] = b;
    cache.byName[N3DString("none")] = nullptr;
    cache.ReleaseAll();
    EXPECT_EQ(deaths, 2);
    EXPECT_TRUE(cache.returned.empty());
    EXPECT_TRUE(cache.byName.empty());
}

} // namespace

// A far camera keeps its axes: a box of half-size 1e9 is captured as the unit box is; one the camera
// cannot frame is no capture at all, never an empty picture answered as one.
TEST_F(N3DModelCaptureTest, LargeModelsAreDrawnOrRefused) {
    options_.limitSize = 0;
    const auto covered = [&](float half) {
        const auto model = WriteModel("large.obj", BoxObj(V3f(-half), V3f(half)));
        const auto image = CaptureModelImage(model, 64, 64, options_);
        return image ? Covered(Pixels(image), 221, 221, 221) : -1;
    };
    const int unit = covered(1.0f);
    ASSERT_GT(unit, 64 * 64 / 10);
    for (const float half : {3e8f, 1e9f, 1e19f, 1e30f}) {
        const int n = covered(half);
        EXPECT_TRUE(n == -1 || std::abs(n - unit) <= unit / 20) << half << ": " << n << " pixels against " << unit;
        if (half <= 1e9f) {
            EXPECT_NE(n, -1) << half;
        }
    }
}

// A model far from the origin is framed where it stands: its picture is the one it has at the origin, or
// no capture at all.
TEST_F(N3DModelCaptureTest, FarOffModelsAreDrawnOrRefused) {
    options_.limitSize = 0;
    const auto covered = [&](const V3f& at, float half) {
        const auto model = WriteModel("far.obj", BoxObj(at - V3f(half), at + V3f(half)));
        const auto image = CaptureModelImage(model, 64, 64, options_);
        return image ? Covered(Pixels(image), 221, 221, 221) : -1;
    };
    const int unit = covered(V3f(0.0f), 1000.0f);
    ASSERT_GT(unit, 64 * 64 / 10);
    for (const V3f& at : {V3f(1e9f, 0, 0), V3f(0, 1e9f, 0), V3f(0, 0, 1e9f), V3f(-1e9f, 2e9f, 1e9f),
                          V3f(0, 0, 1e12f), V3f(1e12f, 1e12f, 1e12f)}) {
        const int n = covered(at, 1000.0f);
        EXPECT_TRUE(n == -1 || std::abs(n - unit) <= unit / 20) << at << ": " << n << " pixels against " << unit;
    }
}

// With the converter's own options (the size limit on) a model is in its picture or there is no picture:
// a large closed box, framed closer than its own size, is drawn from outside; a face turned away or a flat
// model seen edge on gives no capture rather than a blank one.
TEST_F(N3DModelCaptureTest, TheConvertersCaptureHoldsItsModelOrIsRefused) {
    const N3DCaptureOptions converters;
    const struct {
        const char* what;
        std::string obj;
        bool drawn;
    } cases[] = {
        {"unit box", BoxObj(V3f(-1), V3f(1)), true},
        {"box of half-size 501", BoxObj(V3f(-501), V3f(501)), true},
        {"box of half-size 5000", BoxObj(V3f(-5000), V3f(5000)), true},
        {"box of half-size 1e6", BoxObj(V3f(-1e6f), V3f(1e6f)), true},
        {"a metre in millimetres", BoxObj(V3f(-500, 0, -400), V3f(500, 1800, 400)), true},
        {"quad facing away", "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 4 3 2 1\n", false},
        {"flat model on the ground", "v -1 0 -1\nv 1 0 -1\nv 1 0 1\nv -1 0 1\nf 1 2 3 4\nf 4 3 2 1\n", false},
    };
    for (const auto& c : cases) {
        const auto image = CaptureModelImage(WriteModel("case.obj", c.obj), 64, 64, converters);
        const int covered = image ? Covered(Pixels(image), 221, 221, 221) : -1;
        EXPECT_NE(covered, 0) << c.what << ": a blank picture answered as a capture";
        if (c.drawn) {
            EXPECT_GT(covered, 64 * 64 / 20) << c.what;
        }
    }
}

// The grid's lines are no model: with the grid on, a face turned away still gives no capture, and a model
// that is drawn keeps its grid in the picture.
TEST_F(N3DModelCaptureTest, TheGridAloneIsNoCapture) {
    N3DCaptureOptions withGrid;
    withGrid.grid = 1;
    const auto away = CaptureModelImage(WriteModel("away.obj", "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 4 3 2 1\n"),
                                        64, 64, withGrid);
    EXPECT_TRUE(away == nullptr) << Covered(Pixels(away), 221, 221, 221) << " grid pixels answered as a capture";
    const auto small = WriteModel("small.obj", BoxObj(V3f(-0.1f, -0.3f, -0.1f), V3f(0.1f, 0.3f, 0.1f)));
    const auto gridded = CaptureModelImage(small, 64, 64, withGrid);
    const auto plain = CaptureModelImage(small, 64, 64, options_);
    ASSERT_NE(gridded, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_GT(Covered(Pixels(gridded), 221, 221, 221), Covered(Pixels(plain), 221, 221, 221));
}
