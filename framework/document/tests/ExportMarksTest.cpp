// Trim marks and crop-frame outlines on an exported image: the drawn pixels against the crop frame's
// segments through the page transform, the colours, the page flags, marks outside the image and the
// variant of a crop frame that draws its own marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "framework/document/canvas/ZTCropFrame.h"
#include "framework/document/parameters/ZTFrameLineUtility.h"
#include "framework/document/render/ZTExportMarks.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"

using namespace projecttest;

namespace {

constexpr int32_t kW = 400, kH = 300;
// Moves the page 20 right and 10 down. As Draw's image is 40 wider and 20 higher than the page,
// this leaves an equal margin on opposite sides, where marks beyond the page edge can still be
// seen.
const double kShift[6] = {1, 0, 20, 0, 1, 10};

// Frame has to run before Draw, which uses the canvas it makes. Each Draw replaces the image, so
// At and ExpectSegments see the latest drawing only.
class ExportMarksTest : public ProjectTest {
protected:
    std::shared_ptr<ZTCropFrame> Frame(uint32_t flags) {
        canvas = NewCanvas(project, kW, kH);
        SCropFrameSettings s;
        // Two spread pages of 150 take 300 of the 400 pixel canvas; two of 260 would not fit.
        s.width = SLength{flags & ZTCropFrame::kSpread ? 150.0 : 260.0, 0};
        s.height = SLength{200, 0};
        s.ditch = SLength{12, 0};
        s.innerWidth = SLength{flags & ZTCropFrame::kSpread ? 120.0 : 220.0, 0};
        s.innerHeight = SLength{160, 0};
        return CreateCanvasCropFrame(canvas, s, flags);
    }
    // The image drawn and the segments a model of the flags expects (through the same transform).
    SRect Draw(uint32_t flags, const double* transform = kShift, int32_t option = 0,
               const ZTRGBColor& color = ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0))) {
        over = std::make_unique<rendertest::ContextOver>(kW + 40, kH + 20);
        return DrawExportMarks(canvas, over->context, option, color, flags, transform);
    }
    // The six values are two rows of three, the third of each being the offset: kShift takes (100,
    // 50) to (120, 60).
    static SPointD Map(const double m[6], SPointD p) { return SPointD{m[0] * p.x + m[1] * p.y + m[2], m[3] * p.x + m[4] * p.y + m[5]}; }
    // Every drawn pixel lies within 1.5 pixels of a model segment, and the middle of every segment is drawn.
    void ExpectSegments(std::vector<SPointD> model, const double m[6]) {
        // The model is a copy, so the caller's points stay in page coordinates.
        for (SPointD& p : model) p = Map(m, p);
        const auto plane = rendertest::PlaneOf(*over->image, over->image->GetBounds());
        // Distance from a point to the nearest segment, where each pair of points is one segment.
        // The projection t is clamped to the ends: for (0,0)-(10,0) and the point (12,1), t is
        // 1.2, becomes 1, and the distance 2.24 is too far. A segment of no length is measured as
        // a point.
        const auto near = [&](double x, double y) {
            for (size_t i = 0; i + 1 < model.size(); i += 2) {
                const SPointD a = model[i], b = model[i + 1];
                const double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
                const double t = len > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len, 0.0, 1.0) : 0.0;
                if (std::hypot(a.x + t * dx - x, a.y + t * dy - y) <= 1.5) return true;
            }
            return false;
        };
        // Counted because a blank image has no stray pixels and would pass the loop below.
        int32_t drawn = 0;
        for (int32_t y = 0; y < plane.height; ++y)
            for (int32_t x = 0; x < plane.width; ++x)
                if (plane.At(y, x)[3] != 0) {
                    ++drawn;
                    // Measured from the pixel's centre. The assertion leaves the helper at the
                    // first stray pixel, so one wrong line doesn't flood the log.
                    ASSERT_TRUE(near(x + 0.5, y + 0.5)) << "stray pixel at " << x << "," << y;
                }
        EXPECT_GT(drawn, 0);
        // The reverse check: the loop above finds pixels without a segment, this one segments
        // without pixels. It looks at the 3 x 3 pixels around the middle, so a model segment whose
        // middle lies well outside the image fails.
        for (size_t i = 0; i + 1 < model.size(); i += 2) {
            const int32_t x = int32_t(std::floor((model[i].x + model[i + 1].x) / 2)),
                          y = int32_t(std::floor((model[i].y + model[i + 1].y) / 2));
            bool any = false;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    if (x + dx >= 0 && y + dy >= 0 && x + dx < plane.width && y + dy < plane.height &&
                        plane.At(y + dy, x + dx)[3] != 0)
                        any = true;
            EXPECT_TRUE(any) << "segment " << i / 2 << " not drawn";
        }
    }
    // Adds 8 points, two for each side, with the modulo closing the last side back to the first
    // corner. Appending lets several rectangles share one model.
    static void Edges(const SRectD& r, std::vector<SPointD>& out) {
        const SPointD c[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
        for (int32_t i = 0; i < 4; ++i) out.insert(out.end(), {c[i], c[(i + 1) % 4]});
    }
    rendertest::Pixel At(int32_t x, int32_t y) { return rendertest::ReadPixel(*over->image, x, y); }

    // Declared before the canvas so that it is destroyed after it.
    Project project;
    std::shared_ptr<ZTCanvas> canvas;
    std::unique_ptr<rendertest::ContextOver> over;
};

} // namespace

TEST_F(ExportMarksTest, OutlinesAndTrimMarksFollowTheCropFrameThroughThePageTransform) {
    auto frame = Frame(0);
    const SLength w{double(kW), 0}, h{double(kH), 0};
    std::vector<SPointD> outlines;
    // The two outer rectangles, which differ in the last argument, and the inner one make 12
    // segments.
    Edges(frame->GetOuterRect(w, h, 72.0, false, true), outlines);
    Edges(frame->GetOuterRect(w, h, 72.0, false, false), outlines);
    Edges(frame->GetInnerRect(w, h, 72.0, false), outlines);
    EXPECT_FALSE(Draw(ExportMark::kOutlines | ExportMark::kDrawing).IsEmpty());
    ExpectSegments(outlines, kShift);
    EXPECT_EQ(frame->GetDrawMode(), 2);
    // The default colour is pure blue (colour bytes blue, green, red).
    const SRectD outer = frame->GetOuterRect(w, h, 72.0, false, true);
    // A point on the top edge, 40 pixels in from the left corner, with kShift's 20 and 10 added
    // because At reads image coordinates.
    const auto p = At(int32_t(outer.left + 20 + 40), int32_t(std::floor(outer.top + 10)));
    EXPECT_EQ(p.alpha, 255u);
    EXPECT_EQ(p.c[0], 255u);
    EXPECT_EQ(p.c[2], 0u);
    // Trim marks: the corner and centre marks of the page.
    std::vector<SPointD> marks;
    for (int32_t corner = 0; corner < 4; ++corner) frame->AppendCornerMarks(w, h, 72.0, corner, false, false, marks);
    for (int32_t side = 0; side < 4; ++side) frame->AppendCenterMarks(w, h, 72.0, side, false, marks);
    Draw(ExportMark::kTrimMarks | ExportMark::kDrawing);
    ExpectSegments(marks, kShift);
}

TEST_F(ExportMarksTest, ColoursPagesAndMarksOutsideTheImage) {
    Frame(0);
    // A colour flag wins over the passed colour even with option 1. Without a flag, option 1 uses
    // the passed red 10, green 20, blue 30, and option 0 ignores it for the default blue.
    struct Case {
        uint32_t flags;
        int32_t option;
        uint32_t blue, green, red;
    } cases[] = {
        {ExportMark::kBlack, 1, 0, 0, 0},
        {ExportMark::kLightCyan, 1, 255, 255, 192},
        {0, 1, 30, 20, 10},
        {0, 0, 255, 0, 0},
    };
    for (const auto& c : cases) {
        const SRect changed = Draw(ExportMark::kOutlines | c.flags, kShift, c.option,
                                   ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30)));
        ASSERT_FALSE(changed.IsEmpty());
        bool found = false;
        // The first drawn pixel inside the returned rectangle decides, so the rectangle must also
        // cover something really drawn.
        for (int32_t y = changed.top; y < changed.bottom && !found; ++y)
            for (int32_t x = changed.left; x < changed.right && !found; ++x) {
                const auto p = At(x, y);
                if (p.alpha == 0) continue;
                found = true;
                EXPECT_EQ(p.c[0], c.blue);
                EXPECT_EQ(p.c[1], c.green);
                EXPECT_EQ(p.c[2], c.red);
            }
        EXPECT_TRUE(found) << c.flags;
    }
    // Everything moved far off the image: nothing drawn, nothing changed.
    const double away[6] = {1, 0, 5000, 0, 1, 5000};
    EXPECT_TRUE(Draw(ExportMark::kOutlines | ExportMark::kTrimMarks, away).IsEmpty());
    // No drawing bit, no frame shown: nothing.
    EXPECT_TRUE(Draw(ExportMark::kBlack).IsEmpty());
    // Stays off for this canvas, so drawing checks that need the frame belong above. The same
    // outline flag drew in the cases before.
    canvas->SetParameterUInt(CanvasParam::kCropFrameShow, 0);
    EXPECT_TRUE(Draw(ExportMark::kOutlines).IsEmpty());
}

TEST_F(ExportMarksTest, PageFlagsOfASpread) {
    auto frame = Frame(ZTCropFrame::kSpread);
    const SLength w{double(kW), 0}, h{double(kH), 0};
    // The model holds one page's marks only, so marks of the other page that lie away from them
    // count as stray pixels.
    for (const auto& [flag, page] : {std::pair{ExportMark::kLeftPageOnly, 0}, std::pair{ExportMark::kRightPageOnly, 1}}) {
        std::vector<SPointD> marks;
        for (int32_t corner = 0; corner < 4; ++corner) frame->AppendCornerMarks(w, h, 72.0, corner, page == 1, false, marks);
        for (int32_t side = 0; side < 4; ++side) frame->AppendCenterMarks(w, h, 72.0, side, page == 1, marks);
        Draw(ExportMark::kTrimMarks | flag);
        SCOPED_TRACE(page);
        ExpectSegments(marks, kShift);
    }
}

TEST_F(ExportMarksTest, ACropFrameWithItsOwnMarks) {
    auto frame = Frame(ZTCropFrame::kNeverMirror | ZTCropFrame::kSafeAreaShown);
    const SLength w{double(kW), 0}, h{double(kH), 0};
    std::vector<SPointD> own;
    frame->AppendSafeAreaOutline(w, h, 72.0, SPointD{0, 0}, own);
    EXPECT_FALSE(Draw(ExportMark::kOwnMarksOnly).IsEmpty());
    ExpectSegments(own, kShift);
    EXPECT_EQ(frame->GetDrawMode(), 1);
    // Drawn at alpha 128: most stroked pixels (those no two segments share) hold half the blue.
    const auto plane = rendertest::PlaneOf(*over->image, over->image->GetBounds());
    // Counts drawn pixels by their blue value. Plane bytes have blue at offset 2 and alpha at 3,
    // unlike At, where blue is c[0].
    std::map<uint32_t, int32_t> blues;
    for (size_t i = 0; i + 3 < plane.bytes.size(); i += 4)
        if (plane.bytes[i + 3] != 0) ++blues[plane.bytes[i + 2]];
    // The next step dereferences the largest entry, which an empty map doesn't have.
    ASSERT_FALSE(blues.empty());
    // The most frequent value is taken because pixels shared by two segments are blended twice and
    // differ from the rest.
    const auto common = std::max_element(blues.begin(), blues.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_NEAR(double(common->first), 128.0, 1.0);
    // Dropping kSafeAreaShown from the same frame leaves it no marks of its own to draw.
    frame->SetOptionFlags(ZTCropFrame::kNeverMirror);
    EXPECT_TRUE(Draw(ExportMark::kOwnMarksOnly).IsEmpty());
}
