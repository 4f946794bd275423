// Transform records and rectangles of placed layers, the owner rule of marked folders, and the matrices
// that fills and masks are drawn through.
#include <gtest/gtest.h>

#include "framework/document/canvas/ZTMarkedFolder.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/render/ZTLayerTransform.h"
#include "framework/document/tests/ProjectTestKit.h"

using namespace projecttest;

namespace {

class LayerTransformTest : public ProjectTest {};

// The six values form two rows, (a, b, tx) and (c, d, ty), so the shifts sit at indexes 2 and 5,
// not together at the end.
std::shared_ptr<ZTResizableImageInfo> Record(double a, double b, double tx, double c, double d, double ty) {
    auto record = std::make_shared<ZTResizableImageInfo>();
    const double m[6] = {a, b, tx, c, d, ty};
    record->SetMatrix(m);
    return record;
}

void ExpectMatrix(const double want[6], const double got[6], const char* what) {
    for (int32_t i = 0; i < 6; ++i) EXPECT_NEAR(want[i], got[i], 1e-9) << what << " m" << i + 1;
}

} // namespace

TEST_F(LayerTransformTest, MarkedFolderIsTheNearestMarkedAncestor) {
    Project project;
    auto canvas = NewCanvas(project, 100, 100);
    auto root = canvas->GetLayerManager()->GetRoot();
    auto outer = AddFolder(canvas, root, "O");
    auto inner = AddFolder(canvas, outer, "I");
    auto layer = AddRaster(canvas, inner, "L");
    EXPECT_FALSE(FindMarkedFolder(layer));
    // A non-zero value marks a folder and its size gives no rank: inner wins below with 1 although
    // outer holds 5.
    outer->SetParameterUInt(2000, 5);
    EXPECT_EQ(outer, FindMarkedFolder(layer));  // the grandparent when the own folder is not marked
    // The result is the step on the path just beneath the owner, here inner, and not the layer the
    // search started from.
    EXPECT_EQ(inner, FindChildOfMarkedFolder(layer));
    inner->SetParameterUInt(2000, 1);
    EXPECT_EQ(inner, FindMarkedFolder(layer));
    EXPECT_EQ(0u, GetFolderParameter2000(layer));  // a layer that is not a folder never counts
    layer->SetParameterUInt(2000, 9);
    EXPECT_EQ(0u, GetFolderParameter2000(layer));
    inner->SetParameterInt(2000, 1);  // another type counts as absent
    EXPECT_EQ(outer, FindMarkedFolder(layer));
    EXPECT_FALSE(FindMarkedFolder(nullptr));
}

TEST_F(LayerTransformTest, RectanglesRecordsAndParameter2110) {
    Project project;
    auto canvas = NewCanvas(project, 100, 100);
    auto root = canvas->GetLayerManager()->GetRoot();
    auto folder = AddFolder(canvas, root, "F");
    auto layer = AddRaster(canvas, folder, "L");
    SRect r{};
    EXPECT_EQ(0, GetLayerRect(layer, 0, 1, r));
    layer->SetParameter(2130, SRect{1, 2, 3, 4});
    layer->SetParameter(2131, SRect{5, 6, 7, 8});
    folder->SetParameter(2130, SRect{9, 9, 19, 19});
    // In these cases the alternative picks 2131 over 2130 on the layer, but with owner set and the
    // folder marked, the folder's 2130 wins: {1, 1, true} gives {9, 9, 19, 19}, while {1, 0, true}
    // stays with the layer's {5, 6, 7, 8}.
    struct Case {
        int32_t alternative, owner;
        bool marked;
        SRect want;
    } cases[] = {{0, 0, false, {1, 2, 3, 4}}, {1, 0, false, {5, 6, 7, 8}}, {1, 1, false, {5, 6, 7, 8}},
                 {0, 1, true, {9, 9, 19, 19}}, {1, 1, true, {9, 9, 19, 19}}, {1, 0, true, {5, 6, 7, 8}}};
    for (const auto& c : cases) {
        folder->SetParameterUInt(2000, c.marked ? 1 : 0);
        ASSERT_EQ(1, GetLayerRect(layer, c.alternative, c.owner, r));
        EXPECT_TRUE(r.left == c.want.left && r.top == c.want.top && r.right == c.want.right && r.bottom == c.want.bottom)
            << c.alternative << c.owner << c.marked;
    }
    // The number now holds an unsigned integer in place of the rectangle, so the typed read must
    // refuse it instead of giving the old {1, 2, 3, 4}.
    layer->SetParameter(2130, 7u);
    EXPECT_EQ(0, GetRectParameter(*layer, 2130, r));

    // Shared pointers compare by address, so the checks below need the very record that was
    // stored; an equal copy would fail.
    const auto own = Record(1, 0, 0, 0, 1, 0), folders = Record(2, 0, 0, 0, 2, 0), mask = Record(3, 0, 0, 0, 3, 0);
    layer->SetParameter(2100, own);
    layer->SetParameter(2101, mask);
    folder->SetParameter(2100, folders);
    folder->SetParameterUInt(2000, 0);
    EXPECT_EQ(own, GetTransformRecord(layer));
    folder->SetParameterUInt(2000, 1);
    EXPECT_EQ(folders, GetTransformRecord(layer));
    // The mask record stays the layer's own 2101 even while the marked folder supplies the fill
    // record.
    EXPECT_EQ(mask, GetMaskTransformRecord(layer));
    layer->SetParameter(100, 4);
    EXPECT_FALSE(layer->GetResizableImageInfo(100));
    EXPECT_FALSE(layer->GetResizableImageInfo(2130));

    // Zero adds no parameter where none exists, but it overwrites one that does: after 6 is
    // stored, a second zero leaves 2110 present with the value 0. The order of these calls is what
    // separates the two cases.
    SetParameter2110(*layer, 0);
    EXPECT_FALSE(layer->HasParameter(2110));
    SetParameter2110(*layer, 6);
    EXPECT_EQ(6u, GetParameter2110(*layer));
    SetParameter2110(*layer, 0);
    EXPECT_TRUE(layer->HasParameter(2110));
    EXPECT_EQ(0u, GetParameter2110(*layer));
}

TEST_F(LayerTransformTest, FillAndMaskMatrices) {
    Project project;
    auto canvas = NewCanvas(project, 100, 100);
    auto root = canvas->GetLayerManager()->GetRoot();
    auto folder = AddFolder(canvas, root, "F");
    auto layer = AddRaster(canvas, folder, "L");
    double m[6] = {1, 0, 0, 0, 1, 0};
    EXPECT_EQ(0, GetFillTransform(layer, 1, m, 1));  // no record: the caller draws through origin and scale
    EXPECT_EQ(0, GetMaskTransform(layer, 1, m, 0));
    const double identity[6] = {1, 0, 0, 0, 1, 0};
    ExpectMatrix(identity, m, "untouched");

    // The record's matrix at scale 2 is (a, b, tx, c, d, ty) times 2: here (2, 1, 10, 0, 2, 6).
    folder->SetParameter(2100, Record(1, 0.5, 5, 0, 1, 3));
    folder->SetParameter(2130, SRect{10, 20, 50, 60});
    folder->SetParameterUInt(2000, 1);
    // The two offsets add up for the mask: the fill is expected with (3, 4) and the mask with (3 +
    // 1, 4 + 1) = (4, 5).
    layer->SetOffset(3, 4);
    layer->SetMaskOffset(1, 1);
    // Shift by (-10 + ox, -20 + oy), then the record, then move by -2 o.
    const auto expected = [](double sx, double sy, double ox, double oy, double out[6]) {
        out[0] = 2, out[1] = 1, out[3] = 0, out[4] = 2;
        // For the fill, 2 * -7 + -16 + 10 - 2 * 3 gives -26, and the next line gives 2 * -16 + 6 -
        // 2 * 4 = -34.
        out[2] = 2 * sx + 1 * sy + 10 - 2 * ox;
        out[5] = 2 * sy + 6 - 2 * oy;
    };
    double want[6];
    double fill[6] = {1, 0, 0, 0, 1, 0};
    ASSERT_EQ(1, GetFillTransform(layer, 2, fill, 1));
    expected(-7, -16, 3, 4, want);
    ExpectMatrix(want, fill, "fill");
    double maskMatrix[6] = {1, 0, 0, 0, 1, 0};
    ASSERT_EQ(1, GetMaskTransform(layer, 2, maskMatrix, 1));
    expected(-6, -15, 4, 5, want);
    ExpectMatrix(want, maskMatrix, "mask");
    // The nines show that all six elements are written. With 0 as the last argument neither the
    // rectangle nor the offsets enter.
    double plain[6] = {9, 9, 9, 9, 9, 9};
    ASSERT_EQ(1, GetFillTransform(layer, 2, plain, 0));
    const double recordAtTwo[6] = {2, 1, 10, 0, 2, 6};
    ExpectMatrix(recordAtTwo, plain, "without offsets");

    // Without an owner: the layer's own record and rectangle, no offset correction; the mask its own 2101.
    folder->SetParameterUInt(2000, 0);
    layer->SetParameter(2100, Record(1, 0, 0, 0, 1, 0));
    layer->SetParameter(2130, SRect{4, 8, 9, 9});
    double own[6] = {1, 0, 0, 0, 1, 0};
    ASSERT_EQ(1, GetFillTransform(layer, 3, own, 1));
    // The rectangle's corner (4, 8) is taken off before the scale of 3 applies: -4 * 3 = -12 and
    // -8 * 3 = -24. The layer's offset (3, 4) leaves no trace.
    const double ownWant[6] = {3, 0, -12, 0, 3, -24};
    ExpectMatrix(ownWant, own, "own");
    double noMask[6] = {1, 0, 0, 0, 1, 0};
    EXPECT_EQ(0, GetMaskTransform(layer, 3, noMask, 1));
    // A record that gives no matrix fails.
    layer->SetParameter(2100, std::make_shared<ZTResizableImageInfo>());
    EXPECT_EQ(0, GetFillTransform(layer, 1, own, 1));
}
