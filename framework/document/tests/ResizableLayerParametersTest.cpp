// Image-material layers' parameters: the placement record's stored form byte by byte, the record saved
// into a project file beside its image mipmap and black index, looked at with the sqlite3 tool, opened,
// saved again under the write rule, and copied.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "framework/document/canvas/ZTLayerCopyParameterInfo.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTResizableLayerUtility.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/document/tests/LayerKindTestKit.h"

using namespace projecttest;

namespace {

// Reads four bytes as a big-endian signed integer. Each byte is widened to uint32_t before its
// shift, so a first byte of 0x80 or more does not shift into the sign of a plain int. There is no
// range check: offset + 4 must lie within the data, which is why the tests assert the blob's size
// first.
int32_t IntAt(const ZTData& d, int32_t offset) {
    const uint8_t* p = d.GetBytes() + offset;
    return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
}
// Gathers eight bytes, highest first, and reinterprets the bits instead of converting the number,
// so the comparison with an expected value is exact.
double DoubleAt(const ZTData& d, int32_t offset) {
    uint64_t bits = 0;
    for (int32_t i = 0; i < 8; ++i) bits = bits << 8 | d.GetBytes()[offset + i];
    return std::bit_cast<double>(bits);
}
// Overwrites four bytes in place, highest first, and does not grow the vector, so offset + 4 must
// already be within it. 136 is written as 00 00 00 88.
void PutInt(std::vector<uint8_t>& b, size_t offset, int32_t value) {
    for (int32_t i = 0; i < 4; ++i) b[offset + size_t(i)] = uint8_t(uint32_t(value) >> (24 - 8 * i));
}

// A perspective record whose every stored field differs from its default.
std::shared_ptr<ZTResizableImageInfo> Distorted() {
    // Each call builds a new record, so a test may change its own and still compare it with a
    // fresh one.
    auto r = std::make_shared<ZTResizableImageInfo>();
    r->Width = 40;
    r->Height = 30;
    r->TransformKind = 2;
    r->TileEnabled = 1;
    r->TileFlags = 0x12;
    r->Columns = 2;
    r->Rows = 2;
    // The points run row by row, and their number has to be Columns x Rows, here 4. The first one
    // equals PositionX and PositionY below, which makes the top-left corner the anchor when the
    // record is read back.
    r->Points = {{-1.5, 2.25}, {41.0, 0.5}, {0.125, 33.0}, {39.75, 31.5}};
    r->ScaleX = 0.75;
    r->ScaleY = -1.25;
    r->Angle = 12.5;
    r->PositionX = -1.5;
    r->PositionY = 2.25;
    r->PivotX = 20.0;
    r->PivotY = 15.0;
    r->Interpolation = 2;
    r->ScaleLineWidth = 0;
    r->FreeTileSnap = 1;
    r->KeepAspect = 1;
    r->ArithmeticMeanScale = 1;
    r->PerspectiveMipmap = 1;
    return r;
}

// Compares only the fields that go into the blob. Run-time values such as Smoothing, KindFlag and
// AnchorHandle are left out, so a test that cares about them checks them itself. The checks are
// EXPECT ones, so one run reports each field that differs.
void ExpectStoredEqual(const ZTResizableImageInfo& a, const ZTResizableImageInfo& b) {
    EXPECT_EQ(a.Width, b.Width);
    EXPECT_EQ(a.Height, b.Height);
    EXPECT_EQ(a.TransformKind, b.TransformKind);
    EXPECT_EQ(a.TileEnabled, b.TileEnabled);
    EXPECT_EQ(a.TileFlags, b.TileFlags);
    EXPECT_EQ(a.Columns, b.Columns);
    EXPECT_EQ(a.Rows, b.Rows);
    EXPECT_EQ(a.Points, b.Points);
    // The doubles are compared by their bits, which is stricter than ==: 0.0 and -0.0 count as
    // different, and a NaN matches itself if its bits survived.
    for (auto [x, y] : {std::pair{a.ScaleX, b.ScaleX}, {a.ScaleY, b.ScaleY}, {a.Angle, b.Angle},
                        {a.PositionX, b.PositionX}, {a.PositionY, b.PositionY}, {a.PivotX, b.PivotX},
                        {a.PivotY, b.PivotY}})
        EXPECT_EQ(std::bit_cast<uint64_t>(x), std::bit_cast<uint64_t>(y));
    EXPECT_EQ(a.Interpolation, b.Interpolation);
    EXPECT_EQ(a.ScaleLineWidth, b.ScaleLineWidth);
    EXPECT_EQ(a.FreeTileSnap, b.FreeTileSnap);
    EXPECT_EQ(a.KeepAspect, b.KeepAspect);
    EXPECT_EQ(a.ArithmeticMeanScale, b.ArithmeticMeanScale);
    EXPECT_EQ(a.PerspectiveMipmap, b.PerspectiveMipmap);
}

// Attaches a one-level image to the layer as its original mipmap. The returned pointer is the same
// object the layer was given, so a test can later tell by identity whether a copy got a mipmap of
// its own.
std::shared_ptr<ZTMipmap> GiveImage(const std::shared_ptr<ZTLayer>& layer, int32_t width, int32_t height) {
    auto mipmap = ZTMipmap::Create(layer);
    auto base = ZTVOffscreen::CreateElement(mipmap);
    base->InitAlpha(width, height, 1);
    // The base has its size from InitAlpha before it is handed to the mipmap.
    mipmap->ResetToBase(base);
    layer->SetParameter(LayerParam::kResizableImageMipmap, mipmap);
    return mipmap;
}

} // namespace

TEST(ResizableImageInfoTest, TheBlobHoldsEveryStoredFieldAtItsOffsetAndReadsBackBitForBit) {
    auto record = Distorted();
    record->Smoothing = 0;  // run-time values: never stored
    record->KindFlag = 1;
    auto blob = record->WriteData();
    ASSERT_TRUE(blob);
    // A header of 120 bytes and four points of two doubles each: 120 + 4 * 16 = 184, the length
    // the file tests also find in the database.
    ASSERT_EQ(blob->GetSize(), 120 + 4 * 16);
    // Pairs of byte offset and expected word. The first three words describe the blob itself:
    // header size 120, size of one point 16, number of points 4. A reader finds the points through
    // them, so they must agree with what follows. The gap from 40 to 95 is filled by the seven
    // doubles checked below.
    const int32_t ints[][2] = {{0, 120}, {4, 16}, {8, 4},   {12, 2},  {16, 1},  {20, 0x12}, {24, 2}, {28, 2},
                               {32, 40}, {36, 30}, {96, 2}, {100, 0}, {104, 1}, {108, 1},   {112, 1}, {116, 1}};
    for (const auto& [offset, value] : ints) EXPECT_EQ(IntAt(*blob, offset), value) << "offset " << offset;
    // The offsets sit in an array of doubles beside the values, hence the cast back to int32_t;
    // whole numbers this small convert exactly.
    const double doubles[][2] = {{40, 0.75}, {48, -1.25}, {56, 12.5}, {64, -1.5}, {72, 2.25}, {80, 20.0}, {88, 15.0}};
    for (const auto& [offset, value] : doubles) EXPECT_EQ(DoubleAt(*blob, int32_t(offset)), value) << "offset " << offset;
    // The points start right after the header, x first and y eight bytes on. Point 2 has its x at
    // 120 + 32 = 152 and its y at 160.
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(DoubleAt(*blob, 120 + 16 * i), record->Points[size_t(i)].x) << i;
        EXPECT_EQ(DoubleAt(*blob, 128 + 16 * i), record->Points[size_t(i)].y) << i;
    }

    auto back = ZTResizableImageInfo::ReadData(*blob);
    ASSERT_TRUE(back);
    ExpectStoredEqual(*back, *record);
    // Both values are the opposite of what was set before writing, so they can only be the
    // reader's own defaults. Distorted and AnchorHandle below are likewise worked out while
    // reading, from the points and the position.
    EXPECT_EQ(back->Smoothing, 1);
    EXPECT_EQ(back->KindFlag, 0);
    EXPECT_EQ(back->Distorted, 1) << "kind 2 no longer follows the affine values";
    EXPECT_EQ(back->AnchorHandle, 1) << "the position is the top-left corner";
    auto again = back->WriteData();
    // The sizes must match before the bytes are compared, because std::equal takes its length from
    // the first blob alone and would run past the end of a shorter second one.
    ASSERT_EQ(again->GetSize(), blob->GetSize());
    EXPECT_TRUE(std::equal(blob->GetBytes(), blob->GetBytes() + blob->GetSize(), again->GetBytes()));
}

TEST(ResizableImageInfoTest, TheAnchorIsTheFirstHandleOnThePositionOrNone) {
    auto record = std::make_shared<ZTResizableImageInfo>();
    // The points span a rectangle of 100 x 50, so each handle has a round position: 0 is the
    // centre, 1 to 4 are the corners clockwise from the top left, 5 to 8 the middles of the top,
    // left, right and bottom sides. 9 stands for no handle.
    record->Columns = record->Rows = 2;
    record->Points = {{0, 0}, {100, 0}, {0, 50}, {100, 50}};
    // The last two cases bound the tolerance: half a pixel beside the centre matches no handle,
    // while 5e-9 beside it still counts as the centre.
    const struct { double x, y; int32_t handle; } cases[] = {
        {50, 25, 0}, {100, 50, 3}, {0, 50, 4}, {50, 0, 5}, {100, 25, 7}, {50, 50, 8}, {50.5, 25, 9}, {50 + 5e-9, 25, 0}};
    for (const auto& c : cases) {
        record->PositionX = c.x;
        record->PositionY = c.y;
        // The anchor is derived when a record is read, so each position takes a trip through the
        // blob instead of being asked of the record that was changed.
        auto back = ZTResizableImageInfo::ReadData(*record->WriteData());
        EXPECT_EQ(back->AnchorHandle, c.handle) << c.x << ", " << c.y;
        EXPECT_EQ(back->Distorted, 0);
    }
    EXPECT_EQ(record->GetHandlePosition(2), (SPointD{100, 0}));
    EXPECT_EQ(record->GetHandlePosition(6), (SPointD{0, 25}));
    // 10 is past the last handle and gives the origin instead of failing. GetPoint below does the
    // same for an index of 2, which is outside a grid of two columns and two rows.
    EXPECT_EQ(record->GetHandlePosition(10), (SPointD{0, 0}));
    EXPECT_EQ(record->GetPoint(2, 0), (SPointD{0, 0}));
}

TEST(ResizableImageInfoTest, AShorterHeaderLeavesTheLaterWordsAtTheirOlderDefaults) {
    const auto full = *Distorted()->WriteData();
    // The header cut after the doubles; the points follow at once.
    std::vector<uint8_t> bytes(full.GetBytes(), full.GetBytes() + 96);
    // The points are taken from their old place at 120 and now begin at 96, so the blob is 96 + 64
    // = 160 bytes long.
    bytes.insert(bytes.end(), full.GetBytes() + 120, full.GetBytes() + full.GetSize());
    // The stored header size has to follow the cut, since it tells the reader where the points
    // begin. With 120 left in place the reader would take the first 24 bytes of the points for
    // header words.
    PutInt(bytes, 0, 96);
    // ScaleX is 0.75 in both passes. With no stored word for it, KeepAspect is derived from the
    // scales: -0.75 has the same magnitude and gives 1, 0.5 does not and gives 0.
    for (double scaleY : {-0.75, 0.5}) {
        auto changed = bytes;
        const uint64_t bits = std::bit_cast<uint64_t>(scaleY);
        // ScaleY lies at offset 48, highest byte first. The patch goes into a copy, so both passes
        // start from the same bytes.
        for (int32_t i = 0; i < 8; ++i) changed[size_t(48 + i)] = uint8_t(bits >> (56 - 8 * i));
        auto back = ZTResizableImageInfo::ReadData(ZTData(changed.data(), int32_t(changed.size())));
        // The source record holds 2 here and 0 for ScaleLineWidth, so 0 and 1 show that the
        // defaults were used and that no point bytes were read as header words.
        EXPECT_EQ(back->Interpolation, 0);
        EXPECT_EQ(back->ScaleLineWidth, 1);
        EXPECT_EQ(back->FreeTileSnap, 1);
        EXPECT_EQ(back->ArithmeticMeanScale, 1);
        EXPECT_EQ(back->PerspectiveMipmap, 1);
        EXPECT_EQ(back->KeepAspect, scaleY == -0.75 ? 1 : 0) << "equal magnitudes keep the aspect";
        EXPECT_EQ(back->Points, Distorted()->Points);
    }
    // Two words of the optional ones only.
    std::vector<uint8_t> partial(full.GetBytes(), full.GetBytes() + 104);
    partial.insert(partial.end(), full.GetBytes() + 120, full.GetBytes() + full.GetSize());
    // 104 = 96 + 2 * 4, so Interpolation and ScaleLineWidth are still inside the header and
    // FreeTileSnap is the first word outside it. Stored words and defaults can therefore mix
    // within one record.
    PutInt(partial, 0, 104);
    auto back = ZTResizableImageInfo::ReadData(ZTData(partial.data(), int32_t(partial.size())));
    EXPECT_EQ(back->Interpolation, 2);
    EXPECT_EQ(back->ScaleLineWidth, 0);
    EXPECT_EQ(back->FreeTileSnap, 1);
}

TEST(ResizableImageInfoTest, ALongerHeaderAndLongerPointRecordsOfANewerWriterStillRead) {
    const auto full = *Distorted()->WriteData();
    std::vector<uint8_t> bytes(full.GetBytes(), full.GetBytes() + 120);
    bytes.resize(136, 0xEE);  // sixteen bytes of a newer header
    PutInt(bytes, 0, 136);
    // The point size grows from 16 to 24, and the reader must step by this stored size. Stepping
    // by 16 would make the second point start on the 0xAB filler. The whole blob is 136 + 4 * 24 =
    // 232 bytes.
    PutInt(bytes, 4, 24);
    for (int32_t i = 0; i < 4; ++i) {
        const uint8_t* point = full.GetBytes() + 120 + 16 * i;
        bytes.insert(bytes.end(), point, point + 16);
        bytes.insert(bytes.end(), 8, uint8_t(0xAB));
    }
    auto back = ZTResizableImageInfo::ReadData(ZTData(bytes.data(), int32_t(bytes.size())));
    ExpectStoredEqual(*back, *Distorted());
}

TEST(ResizableImageInfoTest, ABlobShorterThanItAnnouncesFailsAsAReadPastTheEnd) {
    const auto full = *Distorted()->WriteData();
    // The three cases break the blob at different places: 60 bytes end inside the header, 183
    // bytes lack the last byte of the last y, and the third has all its bytes but announces over
    // two thousand million points.
    std::vector<uint8_t> huge(full.GetBytes(), full.GetBytes() + full.GetSize());
    PutInt(huge, 8, 0x7FFFFFF0);  // a damaged count must not size the points first
    const std::vector<std::vector<uint8_t>> cases = {
        std::vector<uint8_t>(full.GetBytes(), full.GetBytes() + 60),
        std::vector<uint8_t>(full.GetBytes(), full.GetBytes() + full.GetSize() - 1), huge};
    for (size_t i = 0; i < cases.size(); ++i) {
        // The failure line is reached only if the read returns. Only ZTException is caught, so an
        // exception of another type, such as a failed allocation, would also fail the test.
        try {
            ZTResizableImageInfo::ReadData(ZTData(cases[i].data(), int32_t(cases[i].size())));
            ADD_FAILURE() << "case " << i << " read";
        } catch (const ZTException& e) {
            EXPECT_EQ(e.GetCode(), 1) << "case " << i;
        }
    }
}

TEST(ResizableImageInfoTest, ACloneCopiesTheRecordButNotTheReferencePoints) {
    auto source = Distorted();
    source->AnchorHandle = 4;
    source->KindFlag = 1;
    source->Distorted = 1;
    // Reference points and UseMipmap = 0 are set to values a new record does not have, so the
    // checks below can tell what a clone carries over from what starts afresh.
    source->ReferencePoints = {{1, 1}};
    source->UseMipmap = 0;
    const double matrix[6] = {2, 0, 1, 0, 2, 3};
    source->SetMatrix(matrix);
    auto clone = ZTResizableImageInfo::Clone(source);
    ASSERT_NE(clone, source);
    ExpectStoredEqual(*clone, *source);
    EXPECT_EQ(clone->AnchorHandle, 4);
    EXPECT_EQ(clone->KindFlag, 1);
    EXPECT_EQ(clone->Distorted, 1);
    EXPECT_TRUE(clone->ReferencePoints.empty());
    EXPECT_EQ(clone->UseMipmap, 1);
    double out[6] = {};
    // The matrix is carried over, unlike the reference points. out[5] is the last value of the
    // second row, the 3 given above.
    EXPECT_EQ(clone->GetMatrix(out, 1.0), 1);
    EXPECT_EQ(out[5], 3.0);
    // The points follow the grid: a grid larger than the source's points gets (0, 0) for the rest.
    source->Columns = 3;
    auto wider = ZTResizableImageInfo::Clone(source);
    // Only Columns was changed, so the source now claims 3 x 2 = 6 points but holds 4. The clone
    // sizes its list by the grid and copies by index: 0 to 3 come from the source, 4 and 5 are
    // filled in.
    ASSERT_EQ(wider->Points.size(), 6u);
    EXPECT_EQ(wider->Points[3], source->Points[3]);
    EXPECT_EQ(wider->Points[5], (SPointD{0, 0}));
}

TEST(ResizableImageInfoTest, ANewRecordPlacesItsImageAboutItsCentre) {
    // The last two arguments say where the pivot lands, not the top-left corner. The pivot is the
    // middle of the image, (50, 25), so the first corner is at 10 - 50 = -40 and 20 - 25 = -5.
    auto record = ZTResizableImageInfo::Create(0, 100, 50, 10, 20);
    EXPECT_EQ(record->PivotX, 50.0);
    EXPECT_EQ(record->PivotY, 25.0);
    EXPECT_EQ(record->KeepAspect, 1);
    EXPECT_EQ(record->Points, (std::vector<SPointD>{{-40, -5}, {60, -5}, {-40, 45}, {60, 45}}));
    EXPECT_FALSE(record->IsTransformed()) << "a move only";
    std::vector<SPointD> corners;
    record->GetCornerPoints(corners);
    // The corners go round the outline, while Points runs row by row, so the last two entries
    // change places. Code that mixes up the two orders draws a crossed shape.
    EXPECT_EQ(corners, (std::vector<SPointD>{{-40, -5}, {60, -5}, {60, 45}, {-40, 45}}));
    // Scaling keeps the pivot at (10, 20). The last corner moves to 10 + 50 * 0.5 = 35 and 20 + 25
    // * 2 = 70. The bounds below then end at 36 and 71, one past the pixel that the corner
    // touches.
    record->SetScale(0.5, 2.0);
    EXPECT_EQ(record->Points[3], (SPointD{35, 70}));
    EXPECT_TRUE(record->IsTransformed());
    EXPECT_EQ(record->GetBounds(), (SRect{-15, -30, 36, 71})) << "the far sides reach past whole pixels";

    record->SetAngle(0.1);
    EXPECT_EQ(record->TransformKind, 1);
    // An angle this close to zero counts as none, and the kind goes back from 1 to 0; the kind
    // follows the angle in both directions.
    record->SetAngle(0.000000005);
    EXPECT_EQ(record->TransformKind, 0);
    // The scale set above still applies. The first corner lies (-25, -50) from the pivot, a
    // quarter turn makes that (50, -25), and adding (10, 20) gives (60, -5). The matrix maps the
    // image's origin to this corner, so its translation, m[2] and m[5], must equal Points[0].
    record->SetAngle(90);
    double m[6] = {1, 0, 0, 0, 1, 0};
    ASSERT_TRUE(record->GetAffineMatrix(m, 1.0));
    EXPECT_EQ(record->Points[0], (SPointD{m[2], m[5]}));
    EXPECT_EQ(record->Points[0].x, 60.0) << "a quarter turn about the pivot";

    // Kind 3 starts with a grid of 4 x 4 points, 10 apart for an image of 30 x 30. Index 5 is the
    // second point of the second row, hence (10, 10).
    auto mesh = ZTResizableImageInfo::Create(3, 30, 30, 15, 15);
    ASSERT_EQ(mesh->Points.size(), 16u);
    EXPECT_EQ(mesh->Points[5], (SPointD{10, 10}));
    EXPECT_EQ(mesh->Points[15], (SPointD{30, 30}));
    // The sevens show that a refused call leaves the output as it was; a caller must look at the
    // result before using the matrix.
    double untouched[6] = {7, 7, 7, 7, 7, 7};
    EXPECT_FALSE(mesh->GetAffineMatrix(untouched, 1.0));
    EXPECT_EQ(untouched[0], 7.0);
    mesh->SetAngle(30);
    // Unlike the affine record above, a mesh keeps its kind when an angle is set and is marked as
    // distorted instead.
    EXPECT_EQ(mesh->TransformKind, 3);
    EXPECT_EQ(mesh->Distorted, 1);
    EXPECT_EQ(mesh->Points[15], (SPointD{30, 30})) << "without reference points the mesh stays";
    // A move shifts the position along with each point checked here: 15 + 1 = 16, and (30, 30)
    // becomes (31, 29).
    mesh->Translate(1, -1);
    EXPECT_EQ(mesh->Points[15], (SPointD{31, 29}));
    EXPECT_EQ(mesh->PositionX, 16.0);
    // The list still holds the four corners from before, so it is emptied first; the check then
    // shows that a mesh contributes none.
    corners.clear();
    mesh->GetCornerPoints(corners);
    EXPECT_TRUE(corners.empty());
}

namespace {

// Fixture for the tests that need a canvas, a project file or layers with parameters.
class ResizableLayerParametersTest : public LayerKindFileTest {
protected:
    ResizableLayerParametersTest() : LayerKindFileTest("resizable.clip") {}
    void RegisterKinds() override {
        RegisterCommonParameterFactory(0);
        RegisterResizableLayerUtility();
    }

    // "image" (record, image, black index, hooks), "foreign" (a record under another kind's drawing code),
    // "coloured" (no record, this kind's thumbnail code, colours enabled without a main colour), "plain".
    void WriteSample() {
        // The order of creation matters: the queries sort by MainId and the opened canvas is read
        // by child index, so image, foreign, coloured and plain must stay 0, 1, 2 and 3.
        auto image = AddRaster(canvas, root, "image");
        image->SetParameter(LayerParam::kResizableImage, Distorted());
        GiveImage(image, 40, 30);
        image->SetParameterInt(LayerParam::kResizableImageValue, 3);
        InstallResizableRenderHooks(image);
        auto foreign = AddRaster(canvas, root, "foreign");
        foreign->SetParameter(LayerParam::kResizableImage, Distorted());
        InstallResizableRenderHooks(foreign);
        // Has to come after the hooks are installed, because installing them sets this same
        // parameter to the code of this kind, 20, and would replace the 7.
        foreign->SetParameterInt(LayerParam::kDrawToRenderOffscreenType, 7);
        auto coloured = AddRaster(canvas, root, "coloured");
        SetLayerSetRenderThumbnailInfo(coloured, nullptr, kResizableMoveCode);
        coloured->SetParameterUInt(LayerParam::kDrawColorEnable, 1);
        AddRaster(canvas, root, "plain");
        SaveCanvas(file, *project, canvas);
    }
};

} // namespace

TEST_F(ResizableLayerParametersTest, ARecordItsImageAndBlackIndexGoIntoTheFileAndComeBack) {
    WriteSample();
    // The 24 hex digits are the first three words of the blob: 0x78 = 120, 0x10 = 16 and 4. The
    // mipmap column is compared with the Mipmap table, so 1 means that the row it points to was
    // stored too. SQLite's hex() gives an empty string for NULL while length() gives NULL, hence
    // the '' beside a NULL. The name filter keeps unnamed layers out of the rows.
    EXPECT_EQ(Ask(".mode quote\nSELECT LayerName, length(ResizableImageInfo), substr(hex(ResizableImageInfo), 1, 24), "
                  "ResizableOriginalMipmap IN (SELECT MainId FROM Mipmap), ResizableBlackIndex, "
                  "DrawToRenderOffscreenType, DrawToRenderMipmapType, MoveOffsetAndExpandType, FixOffsetAndExpandType, "
                  "RenderBoundForLayerMoveType, SetRenderThumbnailInfoType FROM Layer WHERE LayerName != '' "
                  "ORDER BY MainId;\n"),
              "'image',184,'000000780000001000000004',1,3,20,20,10,10,10,10\n"
              "'foreign',184,'000000780000001000000004',NULL,NULL,7,20,10,10,10,10\n"
              "'coloured',NULL,'',NULL,NULL,NULL,NULL,NULL,NULL,NULL,10\n"
              "'plain',NULL,'',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL\n");
    // The lock column is declared and never written.
    EXPECT_EQ(Ask("SELECT COUNT(*) FROM ParamScheme WHERE LabelName LIKE 'Resizable%';\n"
                  "SELECT COUNT(*) FROM pragma_table_info('Layer') WHERE name = 'ResizableLockFlag';\n"),
              "4\n0\n");
    // Compares the whole stored blob with a freshly written one. The lambda spells the bytes as
    // SQLite's hex() does, in capitals with the high half first, and adds the newline that ends
    // the tool's output row.
    EXPECT_EQ(Ask("SELECT hex(ResizableImageInfo) FROM Layer WHERE LayerName = 'image';\n"),
              [] {
                  std::string hex;
                  const auto data = Distorted()->WriteData();
                  static const char digits[] = "0123456789ABCDEF";
                  for (int32_t i = 0; i < data->GetSize(); ++i) {
                      hex += digits[data->GetBytes()[i] >> 4];
                      hex += digits[data->GetBytes()[i] & 15];
                  }
                  return hex + "\n";
              }());

    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto image = ChildOf(opened.canvas, 0);
    auto record = GetLayerResizableImageInfo(image);
    ASSERT_TRUE(record);
    ExpectStoredEqual(*record, *Distorted());
    EXPECT_TRUE(IsResizableImageLayer(image));
    EXPECT_TRUE(IsPlainResizableImageLayer(image));
    EXPECT_EQ(image->GetUpdateState(), 2);
    auto base = GetLayerImageBaseLevel(image);
    ASSERT_TRUE(base);
    EXPECT_EQ(base->GetWidth(), 40);
    EXPECT_EQ(base->GetHeight(), 30);
    // Starts at a value that was not stored, so a call that reports success without writing would
    // still fail the check.
    int32_t blackIndex = -1;
    EXPECT_TRUE(image->GetParameterInt(LayerParam::kResizableImageValue, blackIndex) && blackIndex == 3);
    // The file holds only number codes; opening the layer turns them back into functions, here the
    // one that ends a move.
    EXPECT_EQ(GetLayerFixOffsetAndExpand(image), &ResizableFixOffsetAndExpand);
    int32_t code = 0;
    EXPECT_TRUE(image->GetParameterInt(LayerParam::kDrawToRenderOffscreenType, code) && code == 20);
    EXPECT_TRUE(image->GetParameterInt(LayerParam::kMoveOffsetAndExpandType, code) && code == 10);
    EXPECT_TRUE(image->GetParameterInt(LayerParam::kSetRenderThumbnailInfoType, code) && code == 10);
    EXPECT_EQ(GetLayerImageOffset(image), (SPoint{0, 0}));

    // Each drawing code is judged on its own: the unknown 7 is dropped, while the 20 for the
    // mipmap drawing beside it is accepted. The record loads as well, but with no mipmap the layer
    // is not a plain image layer.
    auto foreign = ChildOf(opened.canvas, 1);
    EXPECT_TRUE(GetLayerResizableImageInfo(foreign));
    EXPECT_FALSE(foreign->HasParameter(LayerParam::kDrawToRenderOffscreenType)) << "code 7 is another kind's";
    EXPECT_TRUE(foreign->HasParameter(LayerParam::kDrawToRenderMipmapType));
    EXPECT_FALSE(GetLayerImageMipmap(foreign));
    EXPECT_FALSE(IsPlainResizableImageLayer(foreign));

    // Has no record and still gets a main colour, because its thumbnail code belongs to this kind
    // and its colours are enabled. The plain layer below, with neither, gets none.
    auto coloured = ChildOf(opened.canvas, 2);
    EXPECT_FALSE(IsResizableImageLayer(coloured));
    ZTRGBColor main;
    ASSERT_TRUE(coloured->GetParameterColor(LayerParam::kDrawColorMain, main)) << "black is given to draw with";
    EXPECT_EQ(main, ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)));
    auto plain = ChildOf(opened.canvas, 3);
    EXPECT_FALSE(plain->HasParameter(LayerParam::kResizableImage) || plain->HasParameter(LayerParam::kDrawColorMain));
    // A NULL column opens as absent, not as removed. The difference counts at the next save, where
    // a removal is written and an absence is not.
    EXPECT_FALSE(plain->IsParameterRemoved(LayerParam::kResizableImage));
}

TEST_F(ResizableLayerParametersTest, PresentWritesRemovedWritesNullAbsentLeavesTheColumns) {
    WriteSample();
    {
        // The block ends the opened project before the tool queries the file and before the file
        // is opened a second time.
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto image = ChildOf(opened.canvas, 0);
        for (uint32_t id : {LayerParam::kResizableImage, LayerParam::kResizableImageMipmap, LayerParam::kResizableImageValue})
            image->RemoveParameter(id);
        // Absent without a removal: the stored values stay.
        auto foreign = ChildOf(opened.canvas, 1);
        foreign->Parameters().Remove(LayerParam::kResizableImage);
        // Taking a parameter out leaves a mark of its removal. Clearing the marks gives the third
        // state, neither a value nor a removal, for which the save must leave the column alone.
        foreign->Parameters().ClearRemoved();
        // The foreign layer is reported as changed too. Otherwise its kept value could also mean
        // that the save had passed the layer over.
        for (int32_t i = 0; i < 4; ++i) ChildOf(opened.canvas, i)->NotifyChanged();
        opened.Save();
    }
    EXPECT_EQ(Ask(".mode quote\nSELECT LayerName, length(ResizableImageInfo), ResizableOriginalMipmap, ResizableBlackIndex "
                  "FROM Layer WHERE LayerName IN ('image', 'foreign') ORDER BY MainId;\n"),
              "'image',NULL,NULL,NULL\n"
              "'foreign',184,NULL,NULL\n");
    // Opening again shows both outcomes from the reading side: the layer with NULL is no longer an
    // image layer, the one left alone still is.
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    EXPECT_FALSE(IsResizableImageLayer(ChildOf(opened.canvas, 0)));
    EXPECT_TRUE(IsResizableImageLayer(ChildOf(opened.canvas, 1)));
}

TEST_F(ResizableLayerParametersTest, CopiesCloneTheRecordCopyThePixelsAndRemoveWhatTheSourceLacks) {
    auto source = AddRaster(canvas, root, "source");
    source->SetParameter(LayerParam::kResizableImage, Distorted());
    auto sourceMipmap = GiveImage(source, 300, 200);
    source->SetParameterInt(LayerParam::kResizableImageValue, 2);
    auto copy = AddRaster(canvas, root, "copy");
    // The destination comes first and the source second. With the two swapped, the empty layer
    // would be the source.
    ZTProjectParameterManager::BroadcastCopyLayerParameters(std::make_shared<ZTLayerCopyParameterInfo>(copy, source));
    auto record = GetLayerResizableImageInfo(copy);
    ASSERT_TRUE(record);
    // The copy must own its record. A shared one would let a later scale or move of one layer
    // change the other as well.
    EXPECT_NE(record, GetLayerResizableImageInfo(source));
    ExpectStoredEqual(*record, *Distorted());
    auto mipmap = GetLayerImageMipmap(copy);
    ASSERT_TRUE(mipmap);
    EXPECT_NE(mipmap, sourceMipmap);
    // A new mipmap around the same base level would still share pixels, so the base is compared by
    // identity too.
    EXPECT_NE(mipmap->GetBaseLevel(), sourceMipmap->GetBaseLevel());
    EXPECT_EQ(mipmap->GetBaseLevel()->GetBounds(), (SRect{0, 0, 300, 200}));
    EXPECT_EQ(mipmap->GetLevelCount(), 3) << "reduced levels built for the new size";
    int32_t blackIndex = 0;
    EXPECT_TRUE(copy->GetParameterInt(LayerParam::kResizableImageValue, blackIndex) && blackIndex == 2);

    // With remove-absent the destination's own mipmap takes the new pixels.
    auto again = std::make_shared<ZTLayerCopyParameterInfo>(copy, source);
    again->SetRemoveAbsent(1);
    ZTProjectParameterManager::BroadcastCopyLayerParameters(again);
    EXPECT_EQ(GetLayerImageMipmap(copy), mipmap);
    EXPECT_EQ(mipmap->GetLevelCount(), 3);

    auto plain = AddRaster(canvas, root, "plain");
    // The source has none of the three parameters. By default a copy only adds or replaces, so the
    // destination keeps what it had; taking away has to be asked for with SetRemoveAbsent.
    auto keep = std::make_shared<ZTLayerCopyParameterInfo>(copy, plain);
    ZTProjectParameterManager::BroadcastCopyLayerParameters(keep);
    EXPECT_TRUE(IsResizableImageLayer(copy)) << "without remove-absent nothing is taken away";
    auto remove = std::make_shared<ZTLayerCopyParameterInfo>(copy, plain);
    remove->SetRemoveAbsent(1);
    ZTProjectParameterManager::BroadcastCopyLayerParameters(remove);
    for (uint32_t id : {LayerParam::kResizableImage, LayerParam::kResizableImageMipmap, LayerParam::kResizableImageValue}) {
        EXPECT_FALSE(copy->HasParameter(id)) << id;
        // The mark matters as much as the missing value: with it the next save writes NULL,
        // without it the old columns would stay in the file.
        EXPECT_TRUE(copy->IsParameterRemoved(id)) << id;
    }
}

TEST_F(ResizableLayerParametersTest, TilingQueriesAndTheMoveBoundOfATiledLayer) {
    auto layer = AddRaster(canvas, root, "tiled");
    // A layer without a record answers 0 instead of failing.
    EXPECT_EQ(GetResizableTilingDirection(layer), 0);
    auto record = Distorted();
    layer->SetParameter(LayerParam::kResizableImage, record);
    // The low two bits give the direction: 2 alone is 1, 1 alone is 2, both or neither is 0. The
    // next two give the pattern: 0x10 is 1, 0x20 is 2, and both together still give 1. So 0x12 is
    // pattern 1 in direction 1, and 0x33 is pattern 1 in direction 0.
    const struct { int32_t flags, pattern, direction; } cases[] = {
        {0x03, 0, 0}, {0x00, 0, 0}, {0x02, 0, 1}, {0x01, 0, 2}, {0x12, 1, 1}, {0x21, 2, 2}, {0x33, 1, 0}};
    for (const auto& c : cases) {
        // The layer holds this same record, so the change shows in its answers without setting the
        // parameter again.
        record->TileFlags = c.flags;
        EXPECT_EQ(GetResizableTilingPattern(layer), c.pattern) << c.flags;
        EXPECT_EQ(GetResizableTilingDirection(layer), c.direction) << c.flags;
    }
    double value = 0;
    EXPECT_FALSE(GetResizableScaleXPercent(layer, value)) << "kind 2";
    std::vector<SPointD> corners;
    GetResizableCorners(layer, corners);
    EXPECT_TRUE(corners.empty()) << "tiled";
    // Back to the affine kind, whose scales can be given as percentages. The sign is kept, so a
    // ScaleY of -1.25 reads as -125.
    record->TransformKind = 0;
    record->ScaleX = 0.5;
    EXPECT_TRUE(GetResizableScaleXPercent(layer, value) && value == 50.0);
    EXPECT_TRUE(GetResizableScaleYPercent(layer, value) && value == -125.0);
    EXPECT_TRUE(GetResizableRotation(layer, value) && value == 12.5);
    record->TileFlags = 0;
    record->SetTiling(1);
    EXPECT_EQ(record->TileFlags, 3) << "tiling with no direction repeats both ways";
    SRect out{};
    // A tiled image can cover the whole canvas, so the bound is all of 200 x 100, whatever the
    // move and although the given rectangle is empty.
    EXPECT_EQ(ResizableRenderBoundForLayerMove(layer, 200, 100, SPoint{5, 5}, SRect{}, SPoint{0, 0}, out), 1u);
    EXPECT_EQ(out, (SRect{0, 0, 200, 100}));
    // Turning tiling off clears TileEnabled but leaves the direction bits at 3. Code that asks
    // whether a layer is tiled and code that asks whether tiling is in use can therefore get
    // different answers.
    record->SetTiling(0);
    EXPECT_EQ(GetResizableUseTiling(layer), 0);
    EXPECT_TRUE(IsTiledResizableImageLayer(layer)) << "the flags alone make the layer tiled";
    record->TileFlags = 0;
    out = SRect{1, 2, 3, 4};
    // Without tiling, an empty rectangle gives 0 and out is not written. A real one is shifted by
    // the move: (0, 0, 10, 10) by (5, 5) becomes (5, 5, 15, 15).
    EXPECT_EQ(ResizableRenderBoundForLayerMove(layer, 200, 100, SPoint{5, 5}, SRect{}, SPoint{0, 0}, out), 0u);
    EXPECT_EQ(out, (SRect{1, 2, 3, 4}));
    EXPECT_EQ(ResizableRenderBoundForLayerMove(layer, 200, 100, SPoint{5, 5}, SRect{0, 0, 10, 10}, SPoint{0, 0}, out), 1u);
    EXPECT_EQ(out, (SRect{5, 5, 15, 15}));
}

TEST_F(ResizableLayerParametersTest, ThePlacementRectangleAndTheOutlineBoundsOfARecord) {
    auto layer = AddRaster(canvas, root, "placed");
    SRect rect{7, 7, 7, 7}, bounds{7, 7, 7, 7};
    // Goes through a null layer and a layer without a record; both must be refused in the same
    // way.
    for (const auto& without : {std::shared_ptr<ZTLayer>(), layer}) {
        EXPECT_FALSE(GetResizableImageRect(without, rect));
        EXPECT_FALSE(GetResizableOutlineBounds(without, 0, bounds));
    }
    EXPECT_EQ(rect, (SRect{7, 7, 7, 7})) << "nothing is written without a record";
    EXPECT_EQ(bounds, (SRect{7, 7, 7, 7}));
    // x and y place the middle of the image: 100 + 300 / 2 = 250 and 50 + 280 / 2 = 190 for the
    // layer named below.
    const auto made = [](double x, double y, double scaleX, double scaleY, double angle) {
        // The image of 300 x 280 that a layer placed at (100, 50, 400, 330) gets.
        auto r = ZTResizableImageInfo::Create(0, 300, 280, x, y);
        r->SetScale(scaleX, scaleY);
        r->SetAngle(angle);
        return r;
    };
    // A size of 5 x 3 about (10.25, 4) spans 7.75 to 12.75 and 2.5 to 5.5. Rounded outwards to
    // whole pixels, that is (7, 2, 13, 6).
    auto odd = ZTResizableImageInfo::Create(0, 5, 3, 10.25, 4.0);
    // The placement comes from position, pivot and scale and ignores angle and free corners; the
    // outline comes from the points. Turned by 90 degrees, the half sizes 150 and 140 change
    // places, so the outline starts at 250 - 140 = 110 and 190 - 150 = 40. The outline's far sides
    // lie one past the pixel they touch, 401 for a corner at 400, while the placement ends at 400.
    // Errors of 1e-10 must not add a pixel. In the last row the points reach from -1.5 to 41 and
    // from 0.5 to 33, which gives (-2, 0, 42, 34).
    const struct {
        const char* what;
        std::shared_ptr<ZTResizableImageInfo> record;
        SRect placed, outline;
    } cases[] = {
        {"as made", made(250, 190, 1, 1, 0), {100, 50, 400, 330}, {100, 50, 401, 331}},
        {"noise on the position", made(250 + 1e-10, 190 - 1e-10, 1, 1, 0), {100, 50, 400, 330}, {100, 50, 401, 331}},
        {"half scale", made(250, 190, 0.5, 0.5, 0), {175, 120, 325, 260}, {175, 120, 326, 261}},
        {"mirrored", made(250, 190, -1, 1, 0), {100, 50, 400, 330}, {100, 50, 401, 331}},
        {"a quarter turn leaves the placement", made(250, 190, 1, 1, 90), {100, 50, 400, 330}, {110, 40, 391, 341}},
        {"half pixels cover", odd, {7, 2, 13, 6}, {7, 2, 13, 6}},
        {"free corners", Distorted(), {-17, -17, 14, 21}, {-2, 0, 42, 34}},
    };
    for (const auto& c : cases) {
        layer->SetParameter(LayerParam::kResizableImage, c.record);
        EXPECT_TRUE(GetResizableImageRect(layer, rect)) << c.what;
        EXPECT_EQ(rect, c.placed) << c.what;
        // The mode makes no difference to the bounds of these records.
        for (int32_t mode : {0, 1, 2}) {
            EXPECT_TRUE(GetResizableOutlineBounds(layer, mode, bounds)) << c.what;
            EXPECT_EQ(bounds, c.outline) << c.what << " mode " << mode;
        }
    }
}

TEST_F(ResizableLayerParametersTest, AMoveMarksTheLayerUntilItIsFixed) {
    auto layer = AddRaster(canvas, root, "moved");
    auto record = Distorted();
    layer->SetParameter(LayerParam::kResizableImage, record);
    // The hooks must be in place for the layer's own FixOffsetAndExpand, called at the end, to
    // reach this kind's way of ending a move.
    InstallResizableRenderHooks(layer);
    uint32_t changed = 0;
    ResizableMoveOffsetAndExpand(layer, 200, 100, 0, changed);
    EXPECT_TRUE(layer->HasParameter(LayerParam::kEffectLevelFixed));
    EXPECT_EQ(record->KindFlag, 1) << "a tiled layer's record knows it is moving";
    // The fourth argument decides the direction: 0 sets the mark, 1 takes it off again.
    ResizableMoveOffsetAndExpand(layer, 200, 100, 1, changed);
    EXPECT_FALSE(layer->HasParameter(LayerParam::kEffectLevelFixed));
    // Marks the layer once more, so that the call through the layer below has something to undo.
    // It must reset both the mark on the layer and the flag on the record.
    ResizableMoveOffsetAndExpand(layer, 200, 100, 0, changed);
    bool grew = false;
    layer->FixOffsetAndExpand(200, 100, grew, nullptr);
    EXPECT_FALSE(layer->HasParameter(LayerParam::kEffectLevelFixed));
    EXPECT_EQ(record->KindFlag, 0);
}

TEST_F(ResizableLayerParametersTest, AStoredRecordThatCannotBeOneOpensItsLayerWithoutIt) {
    WriteSample();
    // The point count of the first record no longer matches its grid.
    Ask("UPDATE Layer SET ResizableImageInfo = CAST(X'" + std::string("0000007800000010000000030000000200000001") +
        "' || substr(ResizableImageInfo, 21) AS BLOB) WHERE LayerName = 'image';\n");
    // The update swapped the first 20 bytes for new ones and kept the rest, since substr counts
    // from 1 and 21 is the first byte kept. The blob still has 184 bytes, so it is not simply cut
    // short: only the count is wrong, 3 points for a grid of 2 x 2. Hex digits 17 to 24 are bytes
    // 8 to 11, the count. The type is checked because joining with || gives text, which the cast
    // turns back into a blob.
    EXPECT_EQ(Ask("SELECT typeof(ResizableImageInfo), length(ResizableImageInfo), substr(hex(ResizableImageInfo), 17, 8) "
                  "FROM Layer WHERE LayerName = 'image';\n"),
              "blob|184|00000003\n");
    // The project opens; the damaged layer does not open as if it were whole: it comes without its record.
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto image = ChildOf(opened.canvas, 0);
    // The layer itself must survive, with its name; only the record is dropped.
    ASSERT_TRUE(image);
    EXPECT_EQ(dbtest::Narrow(image->GetName()), "image");
    EXPECT_FALSE(GetLayerResizableImageInfo(image)) << "a damaged layer must not open as if it were whole";
}
