// Layer offsets changed in a written project with the sqlite3 tool, then opened and drawn: a placement
// beyond what a canvas can span leaves that layer unread and kept (the root's refuses the open); a far
// placement that fits opens and stays off the canvas.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/raster/ZTVOffscreen.h"

using namespace projecttest;
using testkit::Sqlite3;

namespace {

constexpr int32_t kW = 96, kH = 80;

class LayerStoredOffsetTest : public ProjectTest {
protected:
    // One opaque white 64 x 64 layer "A" at (4, 4) on a clear canvas.
    void WriteSample(int32_t index) {
        file = FileInRoot("offsets" + std::to_string(index) + ".clip");
        Project project;
        auto canvas = NewCanvas(project, kW, kH);
        auto a = AddRaster(canvas, canvas->GetLayerManager()->GetRoot(), "A");
        rendertest::Paint(*a->GetRenderOffscreen(), [](int32_t, int32_t, int32_t) { return 255u; });
        a->SetOffset(4, 4);
        SaveCanvas(file, project, canvas);
    }
    void Set(const std::string& assignments, const char* where = "LayerName = 'A'") {
        Sqlite3(file.host, "UPDATE Layer SET " + assignments + " WHERE " + where + ";\n");
    }
    // Drawn afresh from the layers, not from the composite the file keeps; the number of pixels with any alpha.
    static int32_t Covered(const std::shared_ptr<ZTCanvas>& canvas, bool* drawn = nullptr) {
        canvas->GetLayerManager()->GetRoot()->GetRenderMipmap()->InvalidateLevels(false);
        const auto plane = rendertest::DrawCanvas(canvas, drawn);
        int32_t n = 0;
        for (int32_t y = 0; y < plane.height; ++y)
            for (int32_t x = 0; x < plane.width; ++x) n += plane.At(y, x)[3] != 0;
        return n;
    }

    DBFile file;
};

TEST_F(LayerStoredOffsetTest, PlacementsBeyondTheCanvasRangeLeaveTheLayerUnreadAndKept) {
    const std::string max = std::to_string(INT32_MAX), min = std::to_string(INT32_MIN);
    const char* const cases[] = {
        // The sum wraps to -2 in 32 bits: the layer would cover the canvas.
        "LayerOffsetX = MAX, LayerOffsetY = MAX, LayerRenderOffscrOffsetX = MAX, LayerRenderOffscrOffsetY = MAX",
        "LayerOffsetX = MIN, LayerRenderOffscrOffsetX = MIN",
        "LayerOffsetY = 4294967296",
        "LayerRenderOffscrOffsetX = -4294967300",
        "LayerMaskOffsetX = MAX, LayerMaskOffscrOffsetX = 1",
        "LayerOffsetY = MIN, LayerMaskOffsetY = -1, LayerMaskOffscrOffsetY = 0",
        // Sums that would leave 64 bits.
        "LayerOffsetX = 9223372036854775807, LayerRenderOffscrOffsetX = 9223372036854775807",
        "LayerMaskOffsetY = -9223372036854775808, LayerMaskOffscrOffsetY = -9223372036854775808",
    };
    int32_t index = 0;
    for (const char* c : cases) {
        std::string sql = c;
        for (size_t at; (at = sql.find("MAX")) != std::string::npos;) sql.replace(at, 3, max);
        for (size_t at; (at = sql.find("MIN")) != std::string::npos;) sql.replace(at, 3, min);
        WriteSample(index++);
        Set(sql);
        const std::string row = "SELECT * FROM Layer WHERE LayerName = 'A';\n", stored = Sqlite3(file.host, row);
        for (int32_t round = 0; round < 3; ++round) {
            // The row as the last round's save, once its file is closed, left it.
            if (round > 0) {
                EXPECT_EQ(Sqlite3(file.host, row), stored) << c;
            }
            if (round == 2) break;
            OpenedProject opened(file, 3);
            ASSERT_TRUE(opened.canvas) << c;
            auto root = opened.canvas->GetLayerManager()->GetRoot();
            EXPECT_EQ(root->GetChildCount(), 0) << c << ": drawn over " << Covered(opened.canvas) << " pixels";
            const auto& told = opened.canvas->GetUnreadParts();
            EXPECT_TRUE(told.size() == 1 && told[0].part == ZTUnreadPart::kLayers && told[0].layerId == root->GetMainId())
                << c;
            root->NotifyChanged();
            opened.canvas->NotifyChanged();
            opened.Save();
        }
        // The root's own placement: without the root no layer can be reached.
        WriteSample(index++);
        Set(sql, "MainId = (SELECT CanvasRootFolder FROM Canvas)");
        OpenedProject opened(file, 1);
        ZTCanvasOpenFailure failure = ZTCanvasOpenFailure::kNone;
        EXPECT_FALSE(ZTCanvas::Open(opened.db, opened.project->root, opened.project->Canvas(), 1, 3, false, &failure)) << c;
        EXPECT_EQ(failure, ZTCanvasOpenFailure::kRootLayer) << c;
    }
}

TEST_F(LayerStoredOffsetTest, FarPlacementsThatFitOpenAndDrawOnlyWhatReachesTheCanvas) {
    struct Case {
        std::string assignments;
        SPoint offset, renderOrigin;
        SRect renderRect;
        int32_t covered;
    };
    const std::string max = std::to_string(INT32_MAX), min = std::to_string(-INT32_MAX);
    const Case cases[] = {
        {"LayerOffsetX = 10, LayerOffsetY = 20", {10, 20}, {10, 20}, {10, 20, 74, 84}, 64 * 60},
        {"LayerOffsetX = " + max + ", LayerOffsetY = " + max, {INT32_MAX, INT32_MAX}, {INT32_MAX, INT32_MAX},
         {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, 0},
        {"LayerOffsetX = " + min + ", LayerOffsetY = " + min, {-INT32_MAX, -INT32_MAX}, {-INT32_MAX, -INT32_MAX},
         {-INT32_MAX, -INT32_MAX, 64 - INT32_MAX, 64 - INT32_MAX}, 0},
        {"LayerOffsetX = " + max + ", LayerRenderOffscrOffsetX = " + min + ", LayerOffsetY = 0",
         {INT32_MAX, 0}, {0, 0}, {0, 0, 64, 64}, 64 * 64},
        {"LayerOffsetX = " + max + ", LayerRenderOffscrOffsetX = -" + std::to_string(INT32_MAX - 40), {INT32_MAX, 4},
         {40, 4}, {40, 4, 104, 68}, 56 * 64},
    };
    int32_t index = 0;
    for (const Case& c : cases) {
        WriteSample(index++);
        Set(c.assignments);
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas) << c.assignments;
        auto a = opened.canvas->GetLayerManager()->GetRoot()->GetChildAt(0);
        EXPECT_EQ(a->GetOffset(), c.offset) << c.assignments;
        EXPECT_EQ(a->GetRenderOffscreenOrigin(), c.renderOrigin) << c.assignments;
        // Held at the plane's edge, never wrapped to its far side.
        const SRect r = a->GetRenderOffscreenRect();
        EXPECT_EQ(r, c.renderRect) << c.assignments << ": " << r.left << ", " << r.top << ", " << r.right << ", "
                                   << r.bottom;
        bool drawn = false;
        EXPECT_EQ(Covered(opened.canvas, &drawn), c.covered) << c.assignments;
        EXPECT_TRUE(drawn) << c.assignments;
    }
}

} // namespace
