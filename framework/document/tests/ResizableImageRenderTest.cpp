// How an image-material record draws: which path each record takes, quarter turns and mirrorings that
// copy pixels exactly (against numpy), tile snapping, and the blobs that cannot be records.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/vector/ZTVectorCurve.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorObjectList.h"
#include "framework/document/vector/ZTVectorStroke.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/ImagePlanes.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using rendertest::MakeImage;
using rendertest::Paint;
using rendertest::PatternValue;
using rendertest::PlaneOf;

namespace {

// The low bit is set in every byte, so a copied pixel differs from a blank one in alpha as well as
// in colour.
std::shared_ptr<ZTVOffscreen> PatternImage(int32_t w, int32_t h, uint32_t seed) {
    auto image = MakeImage(w, h, 1, 33);
    Paint(*image, [&](int32_t x, int32_t y, int32_t ch) { return PatternValue(seed, x, y, ch, false) | 1; });
    return image;
}

// The record drawn at unit scale into a w x h destination that starts at the record's bounds.
testkit::Plane DrawAtBounds(ZTResizableImageInfo& record, const std::shared_ptr<ZTVOffscreen>& source, int32_t w,
                            int32_t h) {
    // The top left of the bounds becomes the request's origin and so lands on destination pixel
    // (0, 0). The caller picks w x h, which may be smaller than the bounds: a quarter-turned 64 x
    // 48 image has bounds of 49 x 65 and is drawn into 48 x 64.
    const SRect b = record.GetBounds();
    auto destination = MakeImage(w, h, 1, 33);
    SResizableRenderRequest request;
    request.Destination = destination;
    request.Source = source;
    request.DestOriginX = b.left;
    request.DestOriginY = b.top;
    request.UpdateRect = destination->GetBounds();
    record.Render(request);
    return PlaneOf(*destination, destination->GetBounds());
}

testkit::Plane DrawInto(ZTResizableImageInfo& record, const std::shared_ptr<ZTVOffscreen>& source, int32_t w, int32_t h) {
    auto destination = MakeImage(w, h, 1, 33);
    SResizableRenderRequest request;
    request.Destination = destination;
    request.Source = source;
    request.UpdateRect = destination->GetBounds();
    record.Render(request);
    return PlaneOf(*destination, destination->GetBounds());
}

// Evaluates a numpy expression over the plane, known to the script as src, and returns the
// resulting bytes. rot90 and the flips give views with negative strides, so ascontiguousarray lays
// the pixels out in row order before saving. Both plane names are fixed, so each call overwrites
// the planes of the one before.
std::vector<uint8_t> Model(const std::string& expression, const testkit::Plane& source) {
    testkit::WritePlane("render-source", source);
    const std::string script = "import numpy as np\nsrc = load_plane('render-source')\nsave_plane('render-model', "
                               "np.ascontiguousarray(" + expression + "))\nprint('done')\n";
    EXPECT_EQ(testkit::RunPythonWithPlanes(script), std::vector<std::string>{"done"});
    return testkit::ReadPlane("render-model").bytes;
}

} // namespace

TEST(ResizableImageRenderTest, AQuarterTurnAndAMirrorAtUnitScaleCopyPixelsExactly) {
    auto source = PatternImage(64, 48, 11);
    const auto plane = PlaneOf(*source, source->GetBounds());

    auto turned = ZTResizableImageInfo::Create(0, 64, 48, 32, 24);
    turned->SetAngle(90);
    ASSERT_EQ(turned->TransformKind, 1);
    // Turned about (32, 24), the image is 48 wide and 64 tall and covers x 8 to 56 and y -8 to 56.
    // The near sides are exact, and the far ones come out one higher, at 57.
    EXPECT_EQ(turned->GetBounds(), (SRect{8, -8, 57, 57})) << "the far sides reach past whole pixels";
    const auto drawn = DrawAtBounds(*turned, source, 48, 64);
    EXPECT_EQ(drawn.bytes, Model("np.rot90(src, -1)", plane)) << "a clockwise quarter turn in y-down pixels";

    auto mirrored = ZTResizableImageInfo::Create(0, 64, 48, 32, 24);
    mirrored->SetScale(-1, 1);
    EXPECT_EQ(DrawAtBounds(*mirrored, source, 64, 48).bytes, Model("np.fliplr(src)", plane));
    auto flipped = ZTResizableImageInfo::Create(0, 64, 48, 32, 24);
    flipped->SetScale(1, -1);
    EXPECT_EQ(DrawAtBounds(*flipped, source, 64, 48).bytes, Model("np.flipud(src)", plane));
}

TEST(ResizableImageRenderTest, EachRecordTakesThePathThatIsExactForIt) {
    auto source = PatternImage(64, 48, 4);
    const auto plane = PlaneOf(*source, source->GetBounds());

    // A rotation too small to count: the pixels are only moved.
    auto nearlyFlat = ZTResizableImageInfo::Create(0, 64, 48, 42, 29);
    // The fields are written directly to get a record of the rotated kind with an angle of nearly
    // nothing. At a billionth of a degree a corner 40 pixels from the centre moves by less than
    // 1e-9 pixel, so an exact copy is the right result.
    nearlyFlat->TransformKind = 1;
    nearlyFlat->Angle = 0.000000001;
    // The centre (42, 29) less half of 64 x 48 puts the top left at (10, 5). The image then ends
    // at (74, 53), inside 80 x 60, so each source pixel has a destination pixel to be compared
    // with.
    const auto moved = DrawInto(*nearlyFlat, source, 80, 60);
    bool same = true;
    for (int32_t y = 0; y < 48 && same; ++y)
        for (int32_t x = 0; x < 64 && same; ++x)
            same = std::equal(plane.At(y, x), plane.At(y, x) + 4, moved.At(y + 5, x + 10));
    EXPECT_TRUE(same) << "moved by (10, 5) unchanged";

    // Corners never moved apart: a kind-2 or kind-3 record draws as the affine record it started as.
    auto affine = ZTResizableImageInfo::Create(0, 64, 48, 50, 50);
    affine->SetScale(1.3, 0.8);
    affine->SetAngle(30);
    const auto reference = DrawInto(*affine, source, 100, 100);
    for (int32_t kind : {2, 3}) {
        auto corners = ZTResizableImageInfo::Create(kind, 64, 48, 50, 50);
        // These fields are set without UpdatePointsFromTransform, so equality with the reference
        // means that with Distorted at 0 the draw follows scale and angle.
        corners->ScaleX = 1.3;
        corners->ScaleY = 0.8;
        corners->Angle = 30;
        corners->Distorted = 0;
        EXPECT_EQ(DrawInto(*corners, source, 100, 100).bytes, reference.bytes) << kind;
    }

    // Nearest neighbour takes whole source pixels only, in every path.
    auto twoColours = MakeImage(64, 48, 1, 33);
    // Opaque 4 x 4 checks of grey 200 and 20. A blend of neighbouring pixels would give a third
    // grey or a partial alpha, which the set of seen pixels below would show.
    Paint(*twoColours, [](int32_t x, int32_t y, int32_t ch) { return ch == 0 ? 255u : ((x / 4 + y / 4) % 2 ? 200u : 20u); });
    for (int32_t kind : {1, 2, 3}) {
        auto record = ZTResizableImageInfo::Create(kind == 1 ? 0 : kind, 64, 48, 50, 50);
        record->SetInterpolation(1);
        record->ScaleX = 1.37;
        record->Angle = 23;
        if (kind == 1) record->SetAngle(23);
        else {
            // The points must be laid out from scale and angle before one is moved, as laying them
            // out again would undo the move. Distorted then sends the draw through the points.
            record->UpdatePointsFromTransform();
            record->Points[0].x -= 6;  // moved apart
            record->Distorted = 1;
        }
        const auto drawn = DrawInto(*record, twoColours, 100, 100);
        std::set<std::tuple<int, int, int, int>> seen;
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 100; ++x) {
                const uint8_t* p = drawn.At(y, x);
                seen.insert({p[0], p[1], p[2], p[3]});
            }
        for (const auto& [r, g, b, a] : seen)
            EXPECT_TRUE((a == 255 && r == g && g == b && (r == 200 || r == 20)) || a == 0)
                << "kind " << kind << ": " << r << " " << g << " " << b << " " << a;
        EXPECT_GT(seen.size(), 1u) << kind;
    }
}

TEST(ResizableImageRenderTest, TilesSnapByWholePeriodsAndTheTiledResultStaysTheSame) {
    ZTResizableImageInfo record;
    const SRectD destination{0, 0, 100, 100};
    // The 10 x 10 tile at (-1000, 300) moves towards the middle of the destination. With 0x03 it
    // goes 105 tiles right to 50 and 26 up to 40. With 0x01 only the top moves. With 0x12 only the
    // left moves, in steps of two tiles: 52 steps of 20 end at 40, and 50 is out of reach. The
    // free form moves both sides by single tiles even under 0x12.
    const struct { int32_t flags, free; double left, top; } cases[] = {
        {0x12, 0, 40, 300}, {0x03, 0, 50, 40}, {0x01, 0, -1000, 40}, {0x12, 1, 50, 40}};
    for (const auto& c : cases) {
        record.TileFlags = c.flags;
        SRectD r{-1000, 300, -990, 310};
        c.free ? record.SnapTileRectFree(destination, r) : record.SnapTileRect(destination, r);
        EXPECT_EQ(r.left, c.left) << std::hex << c.flags;
        EXPECT_EQ(r.top, c.top) << std::hex << c.flags;
    }
    // A rotated tile moves along its own axes.
    record.TileFlags = 0x03;
    record.Angle = 90;
    double m[6] = {0, -1, 0, 1, 0, 0};
    // The tile spans x -520 to -500 and the period is 20, so 28 periods, 560 in all, bring it to
    // 40 to 60 around the middle of the destination. It already spans y 40 to 60, so m[5] stays 0.
    record.SnapTileMatrix(destination, SRectD{-520, 40, -500, 60}, 20, 20, m);
    EXPECT_NEAR(m[2], 560, 1e-9);
    EXPECT_NEAR(m[5], 0, 1e-9);

    // The same tiling drawn from a reference tile far away or near gives the same pixels.
    auto source = PatternImage(16, 12, 8);
    for (int32_t flags : {0x03, 0x13}) {
        std::vector<uint8_t> first;
        // Both shifts are an even number of 16-pixel tiles, 1000 and 80, so they are whole periods
        // even where the pattern repeats only every second tile. Shift 0 and angle 0 must stay
        // first in their lists, because that pass fills the reference for the others.
        for (double shift : {0.0, -16.0 * 1000, 16.0 * 2 * 40}) {
            for (double angle : {0.0, 30.0}) {
                auto tiled = ZTResizableImageInfo::Create(0, 16, 12, 37 + shift, 21);
                tiled->SetTiling(1);
                tiled->TileFlags = flags;
                tiled->SetAngle(angle);
                const auto drawn = DrawInto(*tiled, source, 70, 50);
                if (angle == 0.0 && shift == 0.0) first = drawn.bytes;
                if (angle == 0.0) {
                    EXPECT_EQ(drawn.bytes, first) << flags << " shift " << shift;
                }
                EXPECT_NE(drawn.bytes, std::vector<uint8_t>(drawn.bytes.size(), 0)) << "tiles reach the destination";
            }
        }
    }
}

namespace {

// Overwrites four bytes, high byte first: 92 becomes 00 00 00 5C. The cast to uint32_t keeps the
// two's complement bits of negative values, so -120 becomes FF FF FF 88. The offset is not
// checked, so the vector must already hold all four bytes.
void PutIntAt(std::vector<uint8_t>& b, size_t offset, int32_t value) {
    for (int32_t i = 0; i < 4; ++i) b[offset + size_t(i)] = uint8_t(uint32_t(value) >> (24 - 8 * i));
}
void PutDoubleAt(std::vector<uint8_t>& b, size_t offset, double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    for (int32_t i = 0; i < 8; ++i) b[offset + size_t(i)] = uint8_t(bits >> (56 - 8 * i));
}

} // namespace

TEST(ResizableImageRenderTest, BlobsThatCannotBeARecordAreRefused) {
    auto mesh = ZTResizableImageInfo::Create(3, 40, 30, 20, 15);
    const auto good = *mesh->WriteData();
    const std::vector<uint8_t> bytes(good.GetBytes(), good.GetBytes() + good.GetSize());
    ASSERT_TRUE(ZTResizableImageInfo::ReadData(good));
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // Some cases keep the other fields consistent so that one rule alone can refuse them. The
    // one-row mesh also lowers the count to 4, which equals 4 x 1, and a grid of -4 x -4 still
    // multiplies to the 16 points present. Points start at byte 120 and take 16 bytes each, so 120
    // + 16 * 5 is the x of point 5.
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"header under 96", [](auto& b) { PutIntAt(b, 0, 92); }},
        {"header past the blob", [&](auto& b) { PutIntAt(b, 0, int32_t(b.size()) + 4); }},
        {"negative header", [](auto& b) { PutIntAt(b, 0, -120); }},
        {"count other than the grid", [](auto& b) { PutIntAt(b, 8, 15); }},
        {"columns other than the count", [](auto& b) { PutIntAt(b, 24, 8); }},
        {"a mesh of one row", [](auto& b) { PutIntAt(b, 8, 4); PutIntAt(b, 28, 1); }},
        {"negative grid", [](auto& b) { PutIntAt(b, 24, -4); PutIntAt(b, 28, -4); }},
        {"four corners on a 4 x 4 grid", [](auto& b) { PutIntAt(b, 12, 2); }},
        {"kind 0 with a 4 x 4 grid", [](auto& b) { PutIntAt(b, 12, 0); }},
        {"an infinite scale", [&](auto& b) { PutDoubleAt(b, 40, inf); }},
        {"a NaN angle", [&](auto& b) { PutDoubleAt(b, 56, nan); }},
        {"a NaN point", [&](auto& b) { PutDoubleAt(b, 120 + 16 * 5, nan); }},
        {"an infinite point", [&](auto& b) { PutDoubleAt(b, 120 + 16 * 15 + 8, -inf); }},
        {"point records under 16 bytes", [](auto& b) { PutIntAt(b, 4, 8); }},
    };
    for (const auto& c : cases) {
        auto damaged = bytes;
        c.damage(damaged);
        try {
            ZTResizableImageInfo::ReadData(ZTData(damaged.data(), int32_t(damaged.size())));
            ADD_FAILURE() << c.what << " read";
        } catch (const ZTException& e) {
            EXPECT_EQ(e.GetCode(), 1) << c.what;
        }
    }
    // A mesh larger than 4 x 4 is a record.
    auto larger = bytes;
    PutIntAt(larger, 8, 20);
    PutIntAt(larger, 24, 5);
    // 5 columns by 4 rows need 20 points, so the blob has to grow to 440 bytes along with the
    // count; the added bytes are zero and read as points at (0, 0).
    larger.resize(120 + 20 * 16, 0);
    EXPECT_TRUE(ZTResizableImageInfo::ReadData(ZTData(larger.data(), int32_t(larger.size()))));
}

namespace {

constexpr int32_t kScratchVectorKind = 4;

std::vector<SPointD> PointsOf(const ZTVectorObject& object) {
    std::vector<SPointD> out;
    for (const ZTVectorCurve* p = object.GetFirstCurve(); p; p = p->GetNextLink()) out.push_back({p->GetX(), p->GetY()});
    return out;
}

} // namespace

TEST(ResizableImageRenderTest, VectorObjectsGoWhereTheImagePixelsGo) {
    ZTVectorManager manager(std::weak_ptr<ZTElement>(), std::weak_ptr<ZTBrushStyleManager>(), kScratchVectorKind);
    const std::vector<SPointD> start = {{0, 0}, {90, 0}, {90, 60}, {30, 20}, {7.5, 41}};
    // Each stroke is made by the manager and stays in its list, which the last part of the test
    // walks, so nothing is freed here.
    auto fresh = [&] {
        ZTVectorObject* o = manager.NewStroke(0);
        for (const auto& p : start) o->AppendCurve()->SetPosition(p.x, p.y);
        return o;
    };

    // Kinds 0 and 1: moved by the offset, then through the matrix at the zoom.
    auto turned = ZTResizableImageInfo::Create(0, 90, 60, 45, 30);
    turned->SetScale(2, 1);
    turned->SetAngle(30);
    ZTVectorObject* a = fresh();
    turned->TransformObject(a, 2.0, 5, -3, nullptr);
    // ComputeMatrix multiplies onto the matrix it is given, so m must start as the translation by
    // (5, -3) for the offset to be applied before scale, turn and zoom.
    double m[6] = {1, 0, 5, 0, 1, -3};
    turned->ComputeMatrix(m, 2.0);
    const auto moved = PointsOf(*a);
    ASSERT_EQ(moved.size(), start.size());
    for (size_t i = 0; i < start.size(); ++i) {
        EXPECT_NEAR(moved[i].x, m[0] * start[i].x + m[1] * start[i].y + m[2], 1e-9) << i;
        EXPECT_NEAR(moved[i].y, m[3] * start[i].x + m[4] * start[i].y + m[5], 1e-9) << i;
    }

    // Kind 2: the image corners land on the record's corners.
    auto corners = ZTResizableImageInfo::Create(2, 90, 60, 45, 30);
    corners->Points = {{3, 1}, {95, -4}, {-2, 70}, {88, 61}};
    corners->Distorted = 1;
    ZTVectorObject* b = fresh();
    corners->TransformObject(b, 1.0, 0, 0, nullptr);
    const auto projected = PointsOf(*b);
    // Pairs a start point with a record corner. The record keeps its corners row by row, so the
    // image's bottom right (90, 60) belongs to corner 3, not to corner 2, which is the bottom
    // left.
    const std::pair<size_t, size_t> landing[] = {{0, 0}, {1, 1}, {2, 3}};
    for (const auto& [point, corner] : landing) {
        EXPECT_NEAR(projected[point].x, corners->Points[corner].x, 1e-5) << point;
        EXPECT_NEAR(projected[point].y, corners->Points[corner].y, 1e-5) << point;
    }

    // Kind 3: a regular mesh carries points as its affine map does.
    auto mesh = ZTResizableImageInfo::Create(3, 90, 60, 45, 30);
    mesh->ScaleX = 1.5;
    mesh->UpdatePointsFromTransform();
    mesh->Distorted = 1;
    double affine[6] = {1, 0, 0, 0, 1, 0};
    mesh->ComputeMatrix(affine, 1.0);
    ZTVectorObject* c = fresh();
    mesh->TransformObject(c, 1.0, 0, 0, nullptr);
    const auto warped = PointsOf(*c);
    for (size_t i = 0; i < start.size(); ++i) {
        EXPECT_NEAR(warped[i].x, affine[0] * start[i].x + affine[1] * start[i].y + affine[2], 1e-7) << i;
        EXPECT_NEAR(warped[i].y, affine[3] * start[i].x + affine[4] * start[i].y + affine[5], 1e-7) << i;
    }

    // Over a list: every object, bounds taken again.
    auto list = manager.GetList(0);
    ASSERT_TRUE(list);
    ASSERT_GE(list->GetCount(), 3);
    auto shift = ZTResizableImageInfo::Create(0, 90, 60, 45 + 1000, 30);
    shift->ApplyToVectorList(*list, 1.0, 0, 0, nullptr);
    for (ZTVectorObject* o = list->GetFirst(); o; o = o->GetNextLink()) EXPECT_GT(o->GetBounds().left, 500) << "moved";
}

TEST(ResizableImageRenderTest, BoundsOfFarPointsStopAtTheEndsOf32Bits) {
    auto record = ZTResizableImageInfo::Create(2, 10, 10, 5, 5);
    // Converting a double outside the range of int32_t is undefined in C++, so each side has to be
    // clamped first: the smallest x, -4e103, gives INT32_MIN, and the largest x and y, 4e103 and
    // 1e300, give INT32_MAX.
    record->Points = {{-4e103, 1}, {4e103, 2}, {3, 1e300}, {4, 5}};
    EXPECT_EQ(record->GetBounds(), (SRect{INT32_MIN, 1, INT32_MAX, INT32_MAX}));
    auto destination = MakeImage(16, 16, 1, 33);
    record->Distorted = 1;
    SResizableRenderRequest request;
    request.Destination = destination;
    request.Source = PatternImage(10, 10, 2);
    request.UpdateRect = destination->GetBounds();
    record->Render(request);  // refused or drawn, never undefined
    for (int32_t kind : {0, 1, 3}) {
        auto far = ZTResizableImageInfo::Create(kind, 10, 10, 4e103, -1e250);
        far->SetScale(1e200, 3);
        far->SetAngle(kind == 1 ? 45 : 0);
        far->Distorted = 1;
        far->Render(request);
    }
}
