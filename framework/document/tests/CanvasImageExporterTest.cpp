// An image export of a canvas: coloured squares land where a numpy model of the placement puts them (at
// scale 1 and 0.5, turned, for each area and both pages of a spread), the output size and background,
// the layers the export hides, and every layer shown again after a cancel or a failure.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "framework/app/ZTIdentifier.h"
#include "framework/document/3d/ZTExportCalculations.h"
#include "framework/document/canvas/ZTCropFrame.h"
#include "framework/document/canvas/ZTLayerLinks.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/parameters/ZTFrameLineUtility.h"
#include "framework/document/parameters/ZTLayerEffectAccessors.h"
#include "framework/document/parameters/ZTLayerEffectUtility.h"
#include "framework/document/render/ZTLayerEffectInfo.h"
#include "framework/document/parameters/ZTTextLayerUtility.h"
#include "framework/document/render/ZTFilterLayerInfo.h"
#include "framework/document/render/SImageExportSettings.h"
#include "framework/document/render/ZTCanvasImageExporter.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/graphics/color/ZTColorManagement.h"
#include "testkit/ColorProfiles.h"
#include "testkit/PythonOracle.h"
#include "win32compat/kernel/Clock.h"

using namespace projecttest;

namespace {

// Draws flat coloured squares on a canvas, exports it through ZTCanvasImageExporter and checks the
// pixels that come out, in part against scripts that compute the same result independently.
// SquaresCanvas paints and refreshes a canvas, Settings and Export run it, AddCase stores an image
// with its expected placement in lines, and CheckCases sends the stored cases to Python and
// empties the list. An exporter hides the filtered layers when it is built and shows them again
// when it is destroyed, so its scope matters. Later tests cover size and scale calculations, the
// layer filter, crop marks and CMYK output.
ZTString ProfileNamed(const std::string& name) { return ZTString(std::u16string_view(testkit::ProfilePath(name))); }

// Keeps the order of the names, as the tests need the CMYK profile in either place.
std::shared_ptr<ZTColorManagement> PairOf(const std::string& first, const std::string& second) {
    auto cm = std::make_shared<ZTColorManagement>();
    cm->SetModuleKind(2);
    cm->SetRenderingIntent(1);
    cm->SetFirstProfile(ProfileNamed(first));
    cm->SetSecondProfile(ProfileNamed(second));
    return cm;
}

// Cyan, magenta, yellow, black and alpha bytes of an 8-bit CMYK image.
testkit::Plane CMYKPlaneOf(ZTVOffscreen& image) {
    // Five bytes a pixel: four inks in the order they have in memory, then alpha, which the
    // accessor reads from a separate address.
    testkit::Plane plane = testkit::MakePlane(image.GetHeight(), image.GetWidth(), 5);
    ZTVOffscreenAccessor accessor(&image);
    if (accessor.Lock(0, image.GetBounds()) != 1) return plane;
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x) {
            // PixelAddress has to come first in the condition: it moves the accessor to (x, y),
            // and the alpha and colour addresses, which take no coordinates, refer to that pixel.
            // A pixel lacking one of the addresses is skipped.
            if (!accessor.PixelAddress(x, y) || !accessor.AlphaAddress() || !accessor.ColorAddress()) continue;
            uint8_t* out = plane.At(y, x);
            for (int32_t k = 0; k < 4; ++k) out[k] = accessor.ColorAddress()[k];
            out[4] = *accessor.AlphaAddress();
        }
    return plane;
}

// Top-left corner and side length in canvas pixels. Squares checked by CheckCases need clearly
// different colours within one case, because the model finds a square as the centroid of the
// pixels near its colour; two alike would be measured as one somewhere in between.
struct Square {
    int32_t x, y, size;
    uint8_t r, g, b;
};

// Cancels, or throws, once the export has advanced to a position.
class StopAtProgress : public ZTProgress {
public:
    // With fail false the progress reports a cancel, with fail true it throws, in both cases from
    // the first poll at which the position has reached at.
    StopAtProgress(int64_t at, bool fail) : ZTProgress(0, true), m_at(at), m_fail(fail) {}
    int32_t polls = 0;

protected:
    bool PollCancel() override {
        ++polls;
        // Moves the test clock on at each poll, far enough to pass the progress's refresh gate, so
        // that the next step polls again.
        w32c::clock::Advance(100);
        // A position equal to m_at already stops. With m_at beyond the last step the progress is a
        // plain counter, which one test uses to measure a whole export.
        if (GetPosition() < m_at) return false;
        if (m_fail) throw std::runtime_error("strip failed");
        return true;
    }

private:
    int64_t m_at;
    bool m_fail;
};

class CanvasImageExporterTest : public ProjectTest {
protected:
    // The base class comes up first and goes down last. The registry is made only when none exists
    // yet, while TearDown destroys it either way, so no identifiers carry over into the next test.
    void SetUp() override {
        ProjectTest::SetUp();
        w32c::clock::EnableTestClock();
        // The grey and monochrome modes' adjustment records find their settings under registered identifiers.
        if (!ZTIdentifierRegistry::GetInstance()) ZTIdentifierRegistry::Create();
    }
    void TearDown() override {
        ZTIdentifierRegistry::Destroy();
        w32c::clock::DisableTestClock();
        ProjectTest::TearDown();
    }

    // The layer has the size of the canvas and is transparent outside its squares; where squares
    // overlap, the first in the list wins. It is appended to the root without a refresh, so the
    // caller runs Refresh once its layers are complete.
    std::shared_ptr<ZTLayer> SquaresLayer(const std::shared_ptr<ZTCanvas>& canvas, const std::vector<Square>& squares) {
        auto layer = ZTLayer::CreateWithColorType(canvas, canvas->GetWidthInPixels(), canvas->GetHeightInPixels(),
                                                  SLayerColorType{}, 1, canvas->GetWidthInPixels(),
                                                  canvas->GetHeightInPixels());
        EXPECT_TRUE(canvas->GetLayerManager()->GetRoot()->AppendChild(layer));
        // Channel c is 0 for alpha, then 1 red, 2 green, 3 blue. The 0 returned outside the
        // squares clears alpha and colour together.
        rendertest::Paint(*layer->GetRenderOffscreen(), [&](int32_t x, int32_t y, int32_t c) -> uint32_t {
            for (const Square& s : squares)
                if (x >= s.x && x < s.x + s.size && y >= s.y && y < s.y + s.size)
                    return c == 0 ? 255u : c == 1 ? s.r : c == 2 ? s.g : s.b;
            return 0;
        });
        return layer;
    }
    // Needed after painting or adding layers: the mipmaps are brought up to date over the full
    // canvas first, then the root's rendered levels are invalidated, so the next export composes
    // them from the new pixels.
    void Refresh(const std::shared_ptr<ZTCanvas>& canvas) {
        auto root = canvas->GetLayerManager()->GetRoot();
        root->UpdateMipmapsToQuarter(SRect{0, 0, canvas->GetWidthInPixels(), canvas->GetHeightInPixels()}, false);
        root->GetRenderMipmap()->InvalidateLevels(false);
    }
    std::shared_ptr<ZTCanvas> SquaresCanvas(int32_t w, int32_t h, const std::vector<Square>& squares) {
        auto canvas = NewCanvas(project, w, h);
        SquaresLayer(canvas, squares);
        Refresh(canvas);
        return canvas;
    }
    // A split of 1 sets up the export of both pages of a spread. The canvas's own size and
    // resolution are the starting values, which the tests then change one by one.
    static SImageExportSettings Settings(const std::shared_ptr<ZTCanvas>& canvas, uint32_t split = 0) {
        SImageExportSettings s;
        InitImageExportSettings(s, canvas, split);
        s.renderFlags = 1;
        return s;
    }
    // The exporter lives for this one call, so layers it hides are visible again when the image is
    // returned. Tests that look at the exporter or need colour settings build their own.
    static std::shared_ptr<ZTVOffscreen> Export(const std::shared_ptr<ZTCanvas>& canvas, const SImageExportSettings& s,
                                                const std::shared_ptr<ZTProgress>& progress = nullptr) {
        ZTCanvasImageExporter exporter(canvas, canvas, &s, 0, ZTRGBColor(), ZTString());
        return exporter.Run(nullptr, progress);
    }

    // Each case: the exported image saved as a plane, and a line for the model: name, scale, turned,
    // output centre, view centre, tolerance, then the squares.
    void AddCase(const std::string& name, const std::shared_ptr<ZTVOffscreen>& image, double scale, int32_t turned,
                 SPointD outCentre, SPointD viewCentre, double tolerance, const std::vector<Square>& squares) {
        // ASSERT leaves this helper but not the test. A missing image therefore adds no line, and
        // CheckCases goes on with the remaining cases.
        ASSERT_TRUE(image) << name;
        testkit::WritePlane(name, rendertest::PlaneOf(*image, image->GetBounds()));
        // The name is also the key under which the script loads the plane, so it must be unique
        // within a test and free of spaces, which separate the fields.
        std::ostringstream line;
        line << name << ' ' << scale << ' ' << turned << ' ' << outCentre.x << ' ' << outCentre.y << ' ' << viewCentre.x
             << ' ' << viewCentre.y << ' ' << tolerance;
        // Commas inside a square and blanks between squares let the script take one field for one
        // square.
        for (const Square& s : squares)
            line << ' ' << s.x << ',' << s.y << ',' << s.size << ',' << int(s.r) << ',' << int(s.g) << ',' << int(s.b);
        lines.push_back(line.str());
    }
    // The model: a canvas point p lands at outCentre + scale * R(p - viewCentre), R the quarter turn
    // (x, y) -> (y, -x) when turned; each square's centre there, measured as the centroid of its colour.
    void CheckCases() {
        // With output centre (250, 200), scale 0.5 and view centre (500, 400), the square at
        // 100,100 of side 40 has its centre at 120,120 and lands at 250 - 0.5 * 380 = 60 and 200 -
        // 0.5 * 280 = 60. Turned at scale 1 around (400, 500), its offset (-380, -280) becomes
        // (-280, 380), giving (120, 880). Pixels belong to a square when each channel is within 24
        // of its colour and alpha is above 127; adding 0.5 turns pixel indices into pixel centres.
        // The first wrong square ends its case.
        const auto answers = testkit::RunPythonWithPlanes(
            "import sys\nimport numpy as np\n"
            "for line in sys.stdin:\n"
            "    f = line.split()\n"
            "    name = f[0]; s = float(f[1]); turned = int(f[2])\n"
            "    ox, oy, cx, cy, tol = map(float, f[3:8])\n"
            "    img = load_plane(name).astype(int)\n"
            "    worst = 0.0; msg = 'ok'\n"
            "    for sq in f[8:]:\n"
            "        x, y, n, r, g, b = map(int, sq.split(','))\n"
            "        px, py = x + n / 2.0 - cx, y + n / 2.0 - cy\n"
            "        if turned: px, py = py, -px\n"
            "        want = (ox + s * px, oy + s * py)\n"
            "        d = np.abs(img[:, :, :3] - np.array([r, g, b])).max(axis=2)\n"
            "        mask = (d <= 24) & (img[:, :, 3] > 127)\n"
            "        if mask.sum() == 0:\n"
            "            msg = 'square %d,%d missing' % (x, y); break\n"
            "        ys, xs = np.nonzero(mask)\n"
            "        got = (xs.mean() + 0.5, ys.mean() + 0.5)\n"
            "        err = max(abs(got[0] - want[0]), abs(got[1] - want[1]))\n"
            "        if err > tol + 1e-6:\n"
            "            msg = 'square %d,%d at %.2f,%.2f, model %.2f,%.2f' % (x, y, got[0], got[1], want[0], want[1]); break\n"
            "    print(name, msg)\n",
            lines);
        ASSERT_EQ(answers.size(), lines.size());
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(answers[i], lines[i].substr(0, lines[i].find(' ')) + " ok");
        // Emptied so that a test can collect and check a second batch, as the spread test does.
        lines.clear();
    }

    Project project;
    // Cases waiting for CheckCases; those still here when a test ends go unchecked.
    std::vector<std::string> lines;
};

// The first four are placed without symmetry, so a flip or a wrong turn moves them visibly; the
// last has its centre on the canvas's own, (500, 400). The colours differ by 255 in at least one
// channel, far beyond the model's 24.
const std::vector<Square> kSquares = {
    {100, 100, 40, 255, 0, 0}, {600, 200, 40, 0, 255, 0}, {300, 500, 40, 0, 0, 255}, {820, 640, 40, 255, 255, 0},
    {480, 380, 40, 0, 255, 255},
};

// A page with a 20-pixel bleed and an inner frame, in pixels.
SCropFrameSettings FrameSettings(double width, double height, double innerWidth, double innerHeight) {
    SCropFrameSettings frame;
    frame.width = SLength{width, 0};
    frame.height = SLength{height, 0};
    // The bleed lies outside the page on all four sides, so a width of 700 becomes 740 with it.
    frame.ditch = SLength{20, 0};
    frame.innerWidth = SLength{innerWidth, 0};
    frame.innerHeight = SLength{innerHeight, 0};
    return frame;
}

// Serves as the check after an exporter is gone: a single layer left hidden makes it false.
bool AllVisible(const std::shared_ptr<ZTCanvas>& canvas) {
    ZTLayerIterator it(canvas->GetLayerManager()->GetRoot());
    std::shared_ptr<ZTLayer> layer;
    while (it.Next(layer))
        if (!layer->IsVisible()) return false;
    return true;
}

} // namespace

// A placement is described by an output centre and a view centre. The five cases are collected
// first and the script runs once for them at the end.
TEST_F(CanvasImageExporterTest, SquaresLandWhereThePlacementModelPutsThem) {
    auto canvas = SquaresCanvas(1000, 800, kSquares);
    // The whole canvas at 100 %: the image is the layer, pixel for pixel.
    auto whole = Export(canvas, Settings(canvas));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->GetWidth(), 1000);
    EXPECT_EQ(whole->GetHeight(), 800);
    const auto layer = canvas->GetLayerManager()->GetRoot()->GetChildAt(0)->GetRenderOffscreen();
    // Equal bytes rule out resampling and colour changes, which the centroid check with its colour
    // tolerance could miss.
    EXPECT_TRUE(rendertest::PlaneOf(*whole, whole->GetBounds()).bytes ==
                rendertest::PlaneOf(*layer, layer->GetBounds()).bytes);
    AddCase("whole", whole, 1, 0, {500, 400}, {500, 400}, 0, kSquares);
    // Fitted into half the size.
    SImageExportSettings half = Settings(canvas);
    // Clears the flag that Settings sets. Scaling down blends the edges of the squares, so the
    // tolerance is one pixel here and 0 for the cases at scale 1.
    half.renderFlags = 0;
    half.width.value = 500;
    half.height.value = 400;
    AddCase("half", Export(canvas, half), 0.5, 0, {250, 200}, {500, 400}, 1, kSquares);
    // Turned a quarter: the size still comes from width and height.
    SImageExportSettings turned = Settings(canvas);
    // The canvas is 1000 by 800, so a quarter turn needs an output of 800 by 1000 to keep scale 1.
    // The caller swaps the two sides; the export does not.
    turned.rotateQuarter = 1;
    turned.width.value = 800;
    turned.height.value = 1000;
    AddCase("turned", Export(canvas, turned), 1, 1, {400, 500}, {500, 400}, 0, kSquares);
    // The caller's area: its centre on the output's, nothing drawn outside it.
    SImageExportSettings custom = Settings(canvas);
    // The area spans 80..680 by 60..300, as large as the output, so the scale is 1 and its centre
    // (380, 180) lands on (300, 120). Only the first two squares lie inside it.
    custom.area = 4;
    custom.useCustomArea = 1;
    custom.customArea = SRectD{80, 60, 680, 300};
    custom.width.value = 600;
    custom.height.value = 240;
    auto area = Export(canvas, custom);
    AddCase("custom", area, 1, 0, {300, 120}, {380, 180}, 0, {kSquares[0], kSquares[1]});
    ASSERT_TRUE(area);
    // The last pixel shows canvas pixel (679, 299), where no square is.
    EXPECT_EQ(rendertest::ReadPixel(*area, 599, 239).alpha, 0u);
    // Area 4 without its switch is the whole page.
    custom.useCustomArea = 0;
    custom.width.value = 1000;
    custom.height.value = 800;
    AddCase("custom-off", Export(canvas, custom), 1, 0, {500, 400}, {500, 400}, 0, kSquares);
    CheckCases();
}

// The first half exports single areas of one page. The second exports a spread, whose two pages
// are rendered with an area of their own and joined side by side.
TEST_F(CanvasImageExporterTest, CropFrameAreasAndBothPagesOfASpread) {
    auto canvas = SquaresCanvas(1000, 800, kSquares);
    SCropFrameSettings frame = FrameSettings(700, 600, 600, 500);
    auto crop = CreateCanvasCropFrame(canvas, frame, 0);
    ASSERT_TRUE(crop);
    const double r = canvas->GetResolution();
    // Kinds are 1 page, 2 page with bleed, 3 inner frame. On the 1000 by 800 canvas the 700 by 600
    // page is 150..850 by 100..700, with bleed 130..870 by 80..720, and the inner frame 200..800
    // by 150..650.
    for (int32_t kind = 1; kind <= 3; ++kind) {
        SImageExportSettings s = Settings(canvas);
        s.area = kind;
        const SRectD rect = kind == 3 ? crop->GetInnerRect(canvas->GetWidth(), canvas->GetHeight(), r, false)
                                      : crop->GetOuterRect(canvas->GetWidth(), canvas->GetHeight(), r, false, kind == 2);
        EXPECT_EQ(ExportAreaRect(canvas, s), rect) << kind;
        // An output as large as the area keeps the scale at 1.
        s.width.value = rect.right - rect.left;
        s.height.value = rect.bottom - rect.top;
        std::vector<Square> inside;
        // One pixel of slack keeps out squares that the area's edge could cut, since a clipped
        // square has a shifted centroid. The yellow square, ending at 860 by 680, is inside for
        // kind 2 alone.
        for (const Square& q : kSquares)
            if (q.x >= rect.left + 1 && q.y >= rect.top + 1 && q.x + q.size <= rect.right - 1 && q.y + q.size <= rect.bottom - 1)
                inside.push_back(q);
        // An empty list would pass the model without checking anything.
        ASSERT_FALSE(inside.empty());
        AddCase("area" + std::to_string(kind), Export(canvas, s), 1, 0, {s.width.value / 2, s.height.value / 2},
                {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}, 0, inside);
    }
    CheckCases();

    // A spread of two 1000-pixel pages; each page is exported alone and the two are joined.
    const std::vector<Square> spreadSquares = {{300, 300, 40, 255, 0, 0}, {1500, 400, 40, 0, 255, 0}, {1100, 120, 40, 0, 0, 255}};
    auto spread = SquaresCanvas(2000, 800, spreadSquares);
    // The page has to fit one half of the spread: 800 centred in 1000 gives 100..900 on the left
    // and 1100..1900 on the right.
    frame.width = SLength{800, 0};
    auto pages = CreateCanvasCropFrame(spread, frame, ZTCropFrame::kSpread);
    ASSERT_TRUE(pages);
    // A frame-border layer of the right page with a square on the left page: hidden while the left page
    // renders, cut away from the right one.
    auto border = SquaresLayer(spread, {{200, 500, 40, 255, 0, 255}});
    border->SetParameterInt(LayerParam::kComicStoryInfoType, 1);
    border->SetParameterInt(LayerParam::kComicStoryInfoForRightPage, 1);
    Refresh(spread);
    SImageExportSettings s = Settings(spread, 1);
    s.area = 1;
    // 0x800000 and 0x400000 keep frame borders of kind 1 and 2, so the constructor hides nothing.
    // The border is then hidden for a page during Run.
    s.optionFlags |= 0xC00000;
    ZTCanvasImageExporter exporter(spread, spread, &s, 0, ZTRGBColor(), ZTString());
    EXPECT_TRUE(exporter.GetHiddenLayers().empty());
    auto joined = exporter.Run(nullptr, nullptr);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->GetWidth(), 2000);
    EXPECT_EQ(joined->GetHeight(), 800);
    // During the run the settings describe one page at a time; afterwards they have to hold the
    // whole spread again.
    EXPECT_EQ(exporter.GetSettings()->pageSide, 0);
    EXPECT_EQ(exporter.GetSettings()->width.value, 2000.0);
    EXPECT_TRUE(border->IsVisible());
    const auto page = [&](bool second) {
        return pages->GetOuterRect(spread->GetWidth(), spread->GetHeight(), r, second, false);
    };
    const SRectD left = page(false), right = page(true);
    // The page centres 500 and 1500 coincide with the centres of the joined halves, so the squares
    // keep their canvas positions.
    AddCase("spread-left", joined, 1, 0, {500, 400}, {(left.left + left.right) / 2, (left.top + left.bottom) / 2}, 0,
            {spreadSquares[0]});
    AddCase("spread-right", joined, 1, 0, {1500, 400}, {(right.left + right.right) / 2, (right.top + right.bottom) / 2}, 0,
            {spreadSquares[1], spreadSquares[2]});
    const auto plane = rendertest::PlaneOf(*joined, joined->GetBounds());
    int32_t magenta = 0;
    // Planes hold red, green, blue, alpha. A single pure magenta pixel would mean that the right
    // page's border layer got into the left half.
    for (int32_t y = 0; y < plane.height; ++y)
        for (int32_t x = 0; x < plane.width; ++x)
            if (plane.At(y, x)[0] == 255 && plane.At(y, x)[2] == 255 && plane.At(y, x)[1] == 0) ++magenta;
    EXPECT_EQ(magenta, 0);
    CheckCases();
}

TEST_F(CanvasImageExporterTest, OutputSizeRoundingBackgroundAndFormats) {
    auto canvas = SquaresCanvas(200, 100, {{10, 10, 20, 255, 0, 0}});
    struct Size {
        double width;
        int32_t want;
    } sizes[] = {{99.5, 100}, {99.49999998, 99}, {200, 200}};
    // The rounding adds slightly more than one half before cutting: 99.5 goes up to 100, but
    // 99.49999998 stays below 100 even with 0.50000001 added and gives 99.
    for (const auto& c : sizes) {
        SImageExportSettings s = Settings(canvas);
        s.width.value = c.width;
        auto image = Export(canvas, s);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetWidth(), c.want) << c.width;
    }
    struct Format {
        const char* name;
        int32_t entry;  // -1 none, else keepTransparency
        uint32_t opaque;
    } formats[] = {{"png", -1, 1}, {"png", 0, 1}, {"png", 1, 0}, {"TIFF", -1, 1}, {"gif", -1, 0}, {"", -1, 0}};
    // For png the switch is the negation of keepTransparency, and a missing entry counts as 0.
    // TIFF without an entry is opaque too; gif and the empty name are not.
    for (const auto& f : formats) {
        SImageExportSettings s = Settings(canvas);
        if (f.entry >= 0) s.formatOptions[FormatIdentifierOf(ZTString(f.name))].keepTransparency = uint32_t(f.entry);
        ZTCanvasImageExporter exporter(canvas, canvas, &s, 0, ZTRGBColor(), ZTString(f.name));
        EXPECT_EQ(exporter.GetOpaqueBackground(), f.opaque) << f.name << " " << f.entry;
        auto image = exporter.Run(nullptr, nullptr);
        ASSERT_TRUE(image);
        // (150, 80) is bare canvas, and (15, 15) lies inside the red square, which covers 10..30.
        const auto empty = rendertest::ReadPixel(*image, 150, 80), red = rendertest::ReadPixel(*image, 15, 15);
        EXPECT_EQ(empty.alpha, f.opaque ? 255u : 0u) << f.name;
        if (f.opaque) {
            // A channel cannot exceed 255, so this sum proves that the three are at full value and
            // the background is white.
            EXPECT_EQ(empty.c[0] + empty.c[1] + empty.c[2], 3u * 255u);
        }
        EXPECT_EQ(red.alpha, 255u);
        EXPECT_EQ(red.c[2], 255u) << f.name;  // blue, green, red in memory
    }
    // No canvas: nothing.
    SImageExportSettings s = Settings(canvas);
    // Valid settings with no canvas: Run has to return null instead of failing.
    ZTCanvasImageExporter none(nullptr, nullptr, &s, 0, ZTRGBColor(), ZTString());
    EXPECT_FALSE(none.Run(nullptr, nullptr));
}

// The hiding lasts as long as the exporter, not just as long as the run. The blocks below
// therefore end one exporter before the next is built, which would otherwise find the layers
// hidden already.
TEST_F(CanvasImageExporterTest, FilteredLayersAreHiddenForTheExportOnly) {
    auto canvas = SquaresCanvas(300, 300, {{10, 10, 20, 255, 0, 0}});
    auto border = SquaresLayer(canvas, {{100, 100, 20, 0, 255, 0}});
    border->SetParameterInt(LayerParam::kComicStoryInfoType, 2);
    auto excluded = SquaresLayer(canvas, {{200, 200, 20, 0, 0, 255}});
    excluded->SetParameterInt(LayerParam::kOutputAttribute, 1);
    // The exporter also has to switch this bit off while the layer is hidden, which is checked
    // below.
    excluded->SetMaskingBit1(true);
    Refresh(canvas);
    SImageExportSettings s = Settings(canvas);
    // The defaults hide frame borders only.
    {
        ZTCanvasImageExporter exporter(canvas, canvas, &s, 0, ZTRGBColor(), ZTString());
        ASSERT_EQ(exporter.GetHiddenLayers().size(), 1u);
        EXPECT_EQ(exporter.GetHiddenLayers()[0].layer, border);
    }
    // Without 0x2, layers whose output attribute is 1 are left out as well.
    s.optionFlags &= ~0x2u;
    {
        ZTCanvasImageExporter exporter(canvas, canvas, &s, 0, ZTRGBColor(), ZTString());
        ASSERT_EQ(exporter.GetHiddenLayers().size(), 2u);
        // This holds before Run is called: the constructor does the hiding.
        EXPECT_FALSE(border->IsVisible());
        EXPECT_FALSE(excluded->IsVisible());
        EXPECT_FALSE(excluded->TestMaskingBit1());
        auto image = exporter.Run(nullptr, nullptr);
        ASSERT_TRUE(image);
        EXPECT_EQ(rendertest::ReadPixel(*image, 15, 15).alpha, 255u);
        EXPECT_EQ(rendertest::ReadPixel(*image, 105, 105).alpha, 0u);
        EXPECT_EQ(rendertest::ReadPixel(*image, 205, 205).alpha, 0u);
    }
    EXPECT_TRUE(AllVisible(canvas));
    // A layer already hidden stays hidden.
    border->SetVisible(false);
    { ZTCanvasImageExporter exporter(canvas, canvas, &s, 0, ZTRGBColor(), ZTString()); }
    // Restoring covers the layers this exporter hid itself, so the border hidden beforehand is
    // left alone while the excluded layer comes back.
    EXPECT_FALSE(border->IsVisible());
    EXPECT_TRUE(excluded->IsVisible());
    // Keeping frame borders and excluded layers shows them.
    border->SetVisible(true);
    // 0x400000 keeps the border of kind 2 and 0x2 the excluded layer, so the list is empty and
    // both squares appear.
    s.optionFlags |= 0x400000 | 0x2;
    ZTCanvasImageExporter keep(canvas, canvas, &s, 0, ZTRGBColor(), ZTString());
    EXPECT_TRUE(keep.GetHiddenLayers().empty());
    auto image = keep.Run(nullptr, nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(rendertest::ReadPixel(*image, 105, 105).alpha, 255u);
    EXPECT_EQ(rendertest::ReadPixel(*image, 205, 205).alpha, 255u);
}

// A layer of its own output is drawn into the export only with frame content on the page (a frame border
// shown): the renderer's own composite draws it, the canvas's composite does not.
TEST_F(CanvasImageExporterTest, SeparateOutputsAreDrawnOnlyWithFrameContent) {
    auto canvas = SquaresCanvas(300, 300, {{10, 10, 20, 255, 0, 0}});
    auto separate = SquaresLayer(canvas, {{200, 200, 20, 0, 0, 255}});
    separate->SetParameterUInt(LayerParam::kOutputAttribute, 3);
    Refresh(canvas);
    const SImageExportSettings s = Settings(canvas);
    const auto exported = [&] {
        // Calls the page export directly, without an exporter, so no filter hides the frame border
        // that is added later.
        auto image = ExportCanvasPage(canvas, s, 0, ZTRGBColor(), 0, nullptr, nullptr);
        EXPECT_TRUE(image);
        EXPECT_EQ(rendertest::ReadPixel(*image, 15, 15).alpha, 255u) << "the ordinary layer";
        return rendertest::ReadPixel(*image, 205, 205).alpha;
    };
    EXPECT_EQ(exported(), 0u) << "no frame content";
    auto border = SquaresLayer(canvas, {{100, 100, 20, 0, 255, 0}});
    border->SetParameterInt(LayerParam::kComicStoryInfoType, 1);
    Refresh(canvas);
    EXPECT_EQ(exported(), 255u) << "a frame border shown";
    // The border stays in the canvas; making it invisible is enough to take the frame content off
    // the page.
    border->SetVisible(false);
    EXPECT_EQ(exported(), 0u) << "the frame border hidden";
}

// A canvas flattened through the export: at the settings' size, its layers' effects and its current layer
// left out while the settings ask, a progress that Escape cancels when one is asked for; the canvas as it was
// afterwards.
TEST_F(CanvasImageExporterTest, AFlattenedCanvasFollowsItsExportSettings) {
    auto canvas = SquaresCanvas(300, 300, {{10, 10, 20, 255, 0, 0}});
    auto squares = canvas->GetLayerManager()->GetRoot()->GetChildAt(0);
    ASSERT_TRUE(AttachLayerEffect(squares));
    SetLayerEdgeEnabled(squares, 1);
    // The edge reaches 3 pixels out from the square at 10..30, so (8, 15), two pixels to its left,
    // is covered with the effect and empty without it.
    GetLayerEffectInfo(squares)->SetEdgeWidth(3.0);
    bool changed = false;
    // showCurrentLayer refers to the manager's current layer, so the squares are made current
    // here.
    canvas->GetLayerManager()->SetCurrentLayer(squares, false, changed);
    Refresh(canvas);
    SImageExportSettings s = Settings(canvas);
    // One settings object is changed between the calls and captured by reference. The refresh in
    // front keeps a composite from the previous settings out of the next result.
    const auto flatten = [&](int32_t progressOptions) {
        Refresh(canvas);
        return FlattenCanvas(canvas, s, progressOptions);
    };
    const auto alpha = [](const std::shared_ptr<ZTVOffscreen>& image, int32_t x, int32_t y) {
        return rendertest::ReadPixel(*image, x, y).alpha;
    };
    auto whole = flatten(0);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->GetWidth(), 300);
    EXPECT_EQ(alpha(whole, 15, 15), 255u);
    EXPECT_GT(alpha(whole, 8, 15), 0u) << "the edge beside the square";
    s.width.value /= 2.0;
    auto half = flatten(0);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->GetWidth(), 150) << "the settings' width";
    s.width.value *= 2.0;
    // The effect is taken off for the render and attached again afterwards, while the layer's own
    // pixels stay in the image.
    s.layerEffects = 0;
    auto plain = flatten(0);
    ASSERT_TRUE(plain);
    EXPECT_EQ(alpha(plain, 15, 15), 255u);
    EXPECT_EQ(alpha(plain, 8, 15), 0u) << "no edge without the effects";
    EXPECT_TRUE(HasLayerEffect(squares)) << "the effect is attached again";
    s.layerEffects = 1;
    s.showCurrentLayer = 0;
    auto without = flatten(0);
    ASSERT_TRUE(without);
    EXPECT_EQ(alpha(without, 15, 15), 0u) << "the current layer left out";
    EXPECT_TRUE(squares->IsVisible());
    s.showCurrentLayer = 1;
    // Escape held: only a flattening with a progress is cancelled.
    SProgressHooks hooks;
    hooks.isEscapeDown = [] { return true; };
    // The hooks stay in place until they are replaced. The empty set further down ends the Escape;
    // without it the last flattening would be cancelled too.
    SetProgressHooks(hooks);
    // Past the progress's refresh gate, short of its wait cursor and window.
    w32c::clock::Advance(100);
    EXPECT_FALSE(flatten(1)) << "cancelled through its progress";
    EXPECT_TRUE(flatten(0));
    SetProgressHooks(SProgressHooks{});
    // A cancelled flattening must leave the layer and its effect intact, so a repeat with a
    // progress and no Escape gives the first result.
    auto again = flatten(1);
    ASSERT_TRUE(again);
    EXPECT_EQ(alpha(again, 8, 15), alpha(whole, 8, 15));
}

// A canvas of two bytes a channel exports what one of one byte does: a multiply layer of (255, 100, 100)
// over grey 90 gives (90, 35, 35); a half-masked screen layer and an edged square agree within 2.
TEST_F(CanvasImageExporterTest, ATwoByteCanvasExportsWhatAOneByteCanvasDoes) {
    constexpr int32_t kSide = 64;
    std::vector<testkit::Plane> exported;
    // The first pass stores the one-byte canvas in exported[0], the second the two-byte one in
    // exported[1]; both are read back as planes of 8-bit channels.
    for (int32_t bytes : {1, 2}) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes");
        auto canvas = NewCanvas(project, kSide, kSide, bytes);
        // Takes values in 0..255 at either depth, so both canvases are painted from the same
        // numbers.
        const auto add = [&](SRect area, uint32_t alpha, uint32_t r, uint32_t g, uint32_t b) {
            auto layer = ZTLayer::CreateWithColorType(canvas, kSide, kSide, SLayerColorType{}, bytes, kSide, kSide);
            EXPECT_TRUE(canvas->GetLayerManager()->GetRoot()->AppendChild(layer));
            rendertest::Paint(*layer->GetRenderOffscreen(), [&](int32_t x, int32_t y, int32_t c) -> uint32_t {
                if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) return 0;
                return c == 0 ? alpha : c == 1 ? r : c == 2 ? g : b;
            });
            return layer;
        };
        add(SRect{0, 0, kSide, kSide}, 255, 90, 90, 90);
        // Multiplying over grey 90 gives 255 * 90 / 255 = 90 for red and 100 * 90 / 255 = 35.3, so
        // 35, for green and blue.
        add(SRect{0, 0, 32, kSide}, 255, 255, 100, 100)->SetComposite(2);
        auto screen = add(SRect{16, 0, 48, 32}, 200, 30, 60, 200);
        screen->SetComposite(8);
        auto mask = ZTVOffscreen::CreateElement(screen);
        mask->InitAlpha(kSide, kSide, bytes);
        // The mask lets x below 24 through, so of the screen layer's columns 16..48 just the first
        // eight show.
        rendertest::Paint(*mask, [](int32_t x, int32_t, int32_t) { return x < 24 ? 255u : 0u; });
        screen->SetMaskOffscreen(mask, true);
        auto edged = add(SRect{40, 40, 56, 56}, 255, 200, 20, 20);
        edged->SetOpacity(160);
        ASSERT_TRUE(AttachLayerEffect(edged));
        SetLayerEdgeEnabled(edged, 1);
        GetLayerEffectInfo(edged)->SetEdgeWidth(3.0);
        Refresh(canvas);
        const auto image = Export(canvas, Settings(canvas));
        ASSERT_TRUE(image);
        exported.push_back(rendertest::PlaneOf(*image, image->GetBounds()));
        // Row 50, column 4 is inside the multiply layer and clear of the screen layer, which ends
        // at row 32. The pointer goes into the plane just stored and is done with before the next
        // push_back.
        const uint8_t* multiplied = exported.back().At(50, 4);
        EXPECT_EQ((std::vector<int32_t>{multiplied[0], multiplied[1], multiplied[2]}), (std::vector<int32_t>{90, 35, 35}));
        // Column 38 is two pixels left of the square at 40, within its edge of 3.
        EXPECT_GT(exported.back().At(48, 38)[0], 120) << "the edge beside the square (grey 90 without it)";
    }
    // Sizes are compared first because the loop indexes both byte arrays by the length of the
    // first.
    ASSERT_EQ(exported[0].bytes.size(), exported[1].bytes.size());
    int32_t worst = 0;
    for (size_t i = 0; i < exported[0].bytes.size(); ++i)
        worst = std::max(worst, std::abs(int32_t(exported[0].bytes[i]) - exported[1].bytes[i]));
    EXPECT_LE(worst, 2);
}

TEST_F(CanvasImageExporterTest, ACancelOrAFailureLeavesEveryLayerVisible) {
    const std::vector<Square> squares = {{300, 300, 40, 255, 0, 0}, {1500, 400, 40, 0, 255, 0}};
    auto spread = SquaresCanvas(2000, 1000, squares);
    ASSERT_TRUE(CreateCanvasCropFrame(spread, FrameSettings(800, 800, 700, 700), ZTCropFrame::kSpread));
    auto left = SquaresLayer(spread, {{100, 100, 20, 0, 255, 0}});
    left->SetParameterInt(LayerParam::kComicStoryInfoType, 1);
    auto right = SquaresLayer(spread, {{1100, 100, 20, 0, 0, 255}});
    right->SetParameterInt(LayerParam::kComicStoryInfoType, 1);
    right->SetParameterInt(LayerParam::kComicStoryInfoForRightPage, 1);
    auto excluded = SquaresLayer(spread, {{200, 200, 20, 0, 0, 255}});
    excluded->SetParameterInt(LayerParam::kOutputAttribute, 1);
    Refresh(spread);
    SImageExportSettings s = Settings(spread, 1);
    s.area = 2;
    // 0xC00000 keeps both borders off the constructor's list, and clearing 0x2 puts the excluded
    // layer on it. So two kinds of hiding are tested: for one page, undone by Run, and for the
    // exporter's life, undone by its destructor.
    s.optionFlags = (s.optionFlags | 0xC00000) & ~0x2u;
    // A whole export's steps: the second page starts after half of them.
    int64_t steps = 0;
    {
        ZTCanvasImageExporter exporter(spread, spread, &s, 0, ZTRGBColor(), ZTString());
        // 1 << 30 lies beyond the last step, so the run completes and its final position is the
        // number of steps.
        auto progress = std::make_shared<StopAtProgress>(1 << 30, false);
        ASSERT_TRUE(exporter.Run(nullptr, progress));
        steps = progress->GetPosition();
    }
    // Guards the stops below: with 8 steps, 8 / 2 + 2 = 6 is past the first page's half and still
    // before the end.
    ASSERT_GE(steps, 8);
    struct Stop {
        const char* name;
        int64_t at;
        bool fail;
    } stops[] = {{"cancel in the first page", 1, false}, {"cancel in the second page", steps / 2 + 2, false},
                 {"failure in the first page", 1, true}, {"failure in the second page", steps / 2 + 2, true}};
    // A new exporter is built for each stop inside its own block, because the check after the
    // block depends on its destructor having run.
    for (const auto& stop : stops) {
        {
            ZTCanvasImageExporter exporter(spread, spread, &s, 0, ZTRGBColor(), ZTString());
            EXPECT_FALSE(excluded->IsVisible()) << stop.name;
            auto progress = std::make_shared<StopAtProgress>(stop.at, stop.fail);
            std::shared_ptr<ZTVOffscreen> image;
            if (stop.fail) {
                // The assignment does not take place when Run throws, so image is still null for
                // the check below.
                EXPECT_THROW(image = exporter.Run(nullptr, progress), std::runtime_error) << stop.name;
            } else {
                image = exporter.Run(nullptr, progress);
            }
            EXPECT_FALSE(image) << stop.name;
            // A run that was not polled at all could not have been stopped by this progress.
            EXPECT_GT(progress->polls, 0) << stop.name;
            // The page's frame borders are back at once, the settings as they were.
            EXPECT_TRUE(left->IsVisible()) << stop.name;
            EXPECT_TRUE(right->IsVisible()) << stop.name;
            EXPECT_EQ(exporter.GetSettings()->pageSide, 0) << stop.name;
            EXPECT_EQ(exporter.GetSettings()->width.value, 2000.0) << stop.name;
        }
        EXPECT_TRUE(AllVisible(spread)) << stop.name;
    }
    // Without a cancel the same export gives both pages.
    ZTCanvasImageExporter exporter(spread, spread, &s, 0, ZTRGBColor(), ZTString());
    // One past the last step is not reached, so nothing stops this run. The exporter is still in
    // scope at the end of the test, hence the excluded layer is hidden.
    auto image = exporter.Run(nullptr, std::make_shared<StopAtProgress>(steps + 1, false));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 2000);
    EXPECT_FALSE(excluded->IsVisible());
}

TEST_F(CanvasImageExporterTest, ExportCalculations) {
    auto canvas = NewCanvas(project, 1000, 500);
    struct Fit {
        int32_t sizeMode, rotate;
        double boxW, boxH, want;
    } fits[] = {{0, 0, 400, 400, 0.4}, {0, 0, 400, 200, 0.4}, {3, 0, 400, 100, 0.2},
                {0, 1, 200, 400, 0.4}, {2, 0, 400, 400, 1.0}, {1, 0, 400, 400, 2.0}};
    // Kind 0 fits the box: 400 / 1000 = 0.4 gives 200 rows, which fit into 400 and into 200. Kind
    // 3 tries the width first and falls back to the height: 0.4 would need 200 rows where there
    // are 100, so 100 / 500 = 0.2. With the turn, the box sides are swapped before the division.
    // Kind 2 ignores the box, and kind 1 divides the resolutions, 144 / 72 = 2.
    for (const auto& f : fits) {
        SImageExportSettings s = Settings(canvas);
        s.placementKind = f.sizeMode;
        s.rotateQuarter = uint32_t(f.rotate);
        s.width.value = f.boxW;
        s.height.value = f.boxH;
        // The other kinds keep the canvas's 72, which plays no part in their scale.
        if (f.sizeMode == 1) s.resolution = 144;
        double w = 0, scale = 0, h = 0;
        ComputeExportScale(s, canvas, w, scale, h);
        EXPECT_DOUBLE_EQ(scale, f.want) << f.sizeMode << " " << f.boxW << "x" << f.boxH;
        EXPECT_DOUBLE_EQ(w, f.want * 1000) << f.sizeMode;
        EXPECT_DOUBLE_EQ(h, f.want * 500) << f.sizeMode;
    }
    SImageExportSettings s = Settings(canvas);
    // A difference this small is no resize, so rounding noise in a resolution or a scale does not
    // count as a change.
    s.resolution = 72.000000001;
    EXPECT_EQ(IsExportResized(s, canvas), 0);
    s.height.value = 400;
    EXPECT_EQ(GetExportScaleDirection(canvas, s), 1);  // only the heights differ
    // With an explicit scale the sizes no longer count: the height of 400 is still set, yet the
    // answer is 0.
    s.useExplicitScale = 1;
    s.scale = 1.000000005;
    EXPECT_EQ(IsExportResized(s, canvas), 0);
    s.useExplicitScale = 0;
    s.width.value = 800;
    EXPECT_EQ(GetExportScaleDirection(canvas, s), 1);
    // Without this switch a size change is reported as a plain 1; with it the answer is 4 for
    // smaller and 2 for larger. The width decides: at 1200 the height is still 400 of 500, and the
    // result is 2.
    s.distinguishResize = 1;
    EXPECT_EQ(GetExportScaleDirection(canvas, s), 4);
    s.width.value = 1200;
    EXPECT_EQ(GetExportScaleDirection(canvas, s), 2);
    struct Marks {
        uint32_t options;
        int32_t area, sizeMode, colorMode, markKind, side;
        uint32_t want;
    } marks[] = {{0, 0, 0, 2, 0, 0, 0},
                 {0x40000, 0, 0, 2, 0, 0, 0x41},
                 {0x40000, 3, 0, 2, 0, 0, 0},
                 {0x40000, 1, 3, 2, 0, 0, 0},
                 {0x20000, 0, 0, 0, 0, 0, 0x46},
                 {0x60000, 0, 0, 2, 1, 1, 0x4B | 0x10},
                 {0x60000, 0, 0, 2, 2, 2, 0x47 | 0x20}};
    // 0x40000 and 0x20000 bring the bits 0x41 and 0x46, which together make 0x47; mark colour kind
    // 1 has 0x8 in place of 0x4. Area 3 or placement kind 3 drops the bits of 0x40000. Page side 1
    // adds 0x10 and side 2 adds 0x20. The result is returned and also stored in flags.
    for (const auto& m : marks) {
        SImageExportSettings k = Settings(canvas, 1);
        k.optionFlags = m.options;
        k.area = m.area;
        k.placementKind = m.sizeMode;
        k.colorMode = m.colorMode;
        k.markColorKind = m.markKind;
        k.pageSide = m.side;
        uint32_t flags = 0;
        EXPECT_EQ(GetExportRenderFlags(k, flags), m.want) << std::hex << m.options << " " << m.area;
        EXPECT_EQ(flags, m.want);
    }
    EXPECT_EQ(GetCanvasPixelRect(canvas), (SRectD{0, 0, 1000, 500}));
}

TEST_F(CanvasImageExporterTest, TheScaleAndSizeRulesAgreeWithAModelOverRandomSettings) {
    auto canvas = NewCanvas(project, 1000, 500);
    // A fixed seed keeps the sequence repeatable. The uint32_t arithmetic wraps, as this kind of
    // generator needs, and the shift drops the low 8 bits, which repeat with short periods.
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    std::vector<std::string> lines;
    for (int32_t i = 0; i < 300; ++i) {
        SImageExportSettings s = Settings(canvas);
        // Kinds 0 to 5 are drawn. Kind 5 has no rule in the model and ends at scale 1, like kind
        // 2.
        s.placementKind = int32_t(next(6));
        s.rotateQuarter = next(2);
        s.useExplicitScale = int32_t(next(2));
        s.scale = 0.05 + next(4000) / 1000.0;
        // Boxes near the canvas's proportions too, where rounding decides between the two factors.
        s.width.value = next(3) == 0 ? 400 + next(3) : 1 + next(2400) + next(1000) / 997.0;
        s.height.value = next(3) == 0 ? 200 + next(3) : 1 + next(2400) + next(1000) / 991.0;
        if (s.placementKind == 1) s.resolution = 36 + next(600) + next(100) / 7.0;
        double w = 0, scale = 0, h = 0;
        ComputeExportScale(s, canvas, w, scale, h);
        std::ostringstream line;
        line.precision(17);
        // Inputs and results share a line, so the script does the comparison and answers ok, or
        // the line together with the values it wanted.
        line << s.placementKind << " " << s.rotateQuarter << " " << s.useExplicitScale << " " << s.scale << " "
             << s.width.value << " " << s.height.value << " " << s.resolution << " " << scale << " " << w << " " << h;
        lines.push_back(line.str());
    }
    // A fit starts from the larger factor and drops to the smaller when the rounded size exceeds
    // the rounded box. For 401 by 200 the larger is 0.401, which gives 200.5 rows, rounded 201,
    // too many, so 0.4 is taken. For 400.4 by 200 the larger, 0.4004, gives 200.2 rows, rounded
    // 200, and is kept. The tolerance is relative for values above 1 and absolute below.
    const auto answers = testkit::RunPython(R"(
import sys
def rnd(x):
    return int(x + 0.50000001) if x >= 0 else int(x - 0.50000001)
CW, CH, R = 1000.0, 500.0, 72.0
for line in sys.stdin:
    f = line.split()
    mode, rot, explicit = int(f[0]), int(f[1]), int(f[2])
    given, W, H, res = float(f[3]), float(f[4]), float(f[5]), float(f[6])
    got = tuple(map(float, f[7:10]))
    AW, AH = CW, CH
    scale = 1.0
    if mode != 2:
        if rot == 1:
            W, H = H, W
        if mode == 0:
            if explicit:
                scale = given
            else:
                sx, sy = W / AW, H / AH
                scale = max(sx, sy)
                if rnd(AH * scale) > rnd(H) or rnd(AW * scale) > rnd(W):
                    scale = min(sx, sy)
        elif mode == 1:
            scale = res / R
        elif mode in (3, 4):
            scale = W / AW
            if rnd(AH * scale) > rnd(H):
                scale = H / AH
    want = (scale, scale * CW, scale * CH)
    print("ok" if all(abs(a - b) <= 1e-9 * max(1.0, abs(b)) for a, b in zip(got, want)) else "%s wants %r" % (line.strip(), want))
)", lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (const auto& a : answers) EXPECT_EQ(a, "ok");
}

TEST_F(CanvasImageExporterTest, HeightStepsResizeSwitchAndFormatFlag) {
    auto canvas = NewCanvas(project, 1000, 500);
    struct Steps {
        double height;
        int32_t rows, steps;
    } steps[] = {{1024, 1024, 4}, {1025, 1025, 5}, {1024.49, 1024, 4}, {1.0, 1, 1}, {0.4, 0, 0}};
    // Steps are the rows divided by 256, rounded up: 1024 / 256 = 4, and one row more starts a
    // fifth. Rows are rounded first, so 1024.49 is 1024 with 4 steps, and 0.4 is no row and no
    // step.
    for (const auto& k : steps) {
        SImageExportSettings s = Settings(canvas);
        s.height.value = k.height;
        ZTCanvasImageExporter job(canvas, canvas, &s, 0, ZTRGBColor(), ZTString());
        EXPECT_EQ(GetExportHeightInPixels(job), k.rows) << k.height;
        EXPECT_EQ(GetExportStepCount(job), k.steps) << k.height;
    }
    // Null settings are accepted by the constructor and count as no rows.
    ZTCanvasImageExporter none(canvas, canvas, nullptr, 0, ZTRGBColor(), ZTString());
    EXPECT_EQ(GetExportHeightInPixels(none), 0);
    EXPECT_EQ(GetExportStepCount(none), 0);

    SImageExportSettings s = Settings(canvas);
    EXPECT_EQ(IsExportResized(s, canvas), 0);
    s.forceResized = 1;
    EXPECT_EQ(IsExportResized(s, canvas), 1) << "the change switch counts as a resize";

    // The format option flag: names without an identifier leave it at 0; an identifier without an entry,
    // or an entry whose first value is 0, gives 1.
    const ZTString png = FormatIdentifierOf(ZTString(u"PNG"));
    struct Flag {
        const char16_t* format;
        int32_t entry;  // -1 none
        uint32_t want;
    } flags[] = {{u"gif", -1, 0}, {u"png", -1, 1}, {u"png", 0, 1}, {u"png", 1, 0}, {u"Png", 1, 0}, {u"", -1, 0}};
    for (const auto& k : flags) {
        SImageExportSettings f = Settings(canvas);
        // The entry is stored under the identifier of PNG and found for png and Png, so the lookup
        // does not depend on case.
        if (k.entry >= 0) f.formatOptions[png].keepTransparency = uint32_t(k.entry);
        ZTCanvasImageExporter job(canvas, canvas, &f, 0, ZTRGBColor(), ZTString(k.format));
        // The name is narrowed character by character for the failure message, which works because
        // the names are plain ASCII.
        EXPECT_EQ(job.GetOpaqueBackground(), k.want) << std::string(k.format, k.format + std::char_traits<char16_t>::length(k.format)) << " " << k.entry;
    }

    SImageExportSettings a = Settings(canvas), b = Settings(canvas);
    // The values are unusual on purpose of comparison: a field left out of the copy would keep its
    // default and show. placementKind is set as well, to prove that the placement is not taken
    // over.
    b.colorMode = 3, b.reserved3 = 7, b.markColorKind = 2, b.layerEffects = 5, b.showCurrentLayer = 6, b.reserved6 = 9;
    b.colorFilter = std::make_shared<ZTFilterLayerInfo>();
    b.placementKind = 4;
    a.CopyColorRecord(b);
    EXPECT_EQ(a.colorMode, 3);
    EXPECT_EQ(a.reserved3, 7);
    EXPECT_EQ(a.markColorKind, 2);
    EXPECT_EQ(a.layerEffects, 5);
    EXPECT_EQ(a.showCurrentLayer, 6);
    EXPECT_EQ(a.reserved6, 9);
    EXPECT_EQ(a.colorFilter, b.colorFilter) << "the filter is shared, not copied";
    EXPECT_EQ(a.placementKind, 0) << "only the colour record is copied";
}

TEST_F(CanvasImageExporterTest, TheLayerFilterTakesItsTestsInOrder) {
    auto canvas = NewCanvas(project, 64, 64);
    auto root = canvas->GetLayerManager()->GetRoot();
    auto plain = AddRaster(canvas, root, "plain");
    auto excludedFolder = AddFolder(canvas, root, "excluded");
    excludedFolder->SetParameterInt(LayerParam::kOutputAttribute, 1);
    // Has no output attribute of its own; it is excluded through its parent folder.
    auto inExcluded = AddRaster(canvas, excludedFolder, "inside");
    auto draft = AddRaster(canvas, root, "draft");
    draft->SetParameterInt(LayerParam::kOutputAttribute, 2);
    auto borderOne = AddRaster(canvas, root, "border 1");
    borderOne->SetParameterInt(LayerParam::kComicStoryInfoType, 1);
    auto borderTwo = AddRaster(canvas, root, "border 2");
    borderTwo->SetParameterInt(LayerParam::kComicStoryInfoType, 2);
    auto text = BuildTextLayer(canvas, 64, 64, SLayerColorType{}, 1);
    ASSERT_TRUE(text);
    ASSERT_TRUE(root->AppendChild(text));
    auto folder = AddFolder(canvas, root, "folder");
    struct Case {
        const char* name;
        std::shared_ptr<ZTLayer> layer;
        uint32_t options;
        int32_t extra, want;
    } cases[] = {
        {"plain, default options", plain, 0xFFFF, 0, 0},
        {"plain, no options", plain, 0, 0, 0},
        {"plain, an option without bit 1", plain, 0x10, 0, 1},
        {"folder, an option without bit 1", folder, 0x10, 0, 0},
        {"inside an excluded folder", inExcluded, 0x10, 0, 1},
        {"inside an excluded folder, kept by 0x2", inExcluded, 0x12, 0, 0},
        {"draft", draft, 0x11, 0, 1},
        {"draft with extra", draft, 0x11, 1, 0},
        {"draft kept by 0x1000", draft, 0x1011, 0, 0},
        {"frame border 1, default options", borderOne, 0xFFFF, 0, 1},
        {"frame border 1 kept by 0x800000", borderOne, 0x80FFFF, 0, 0},
        {"frame border 2, default options", borderTwo, 0xFFFF, 0, 1},
        {"frame border 2 kept by 0x400000", borderTwo, 0x40FFFF, 0, 0},
        {"text of kind 0", text, 0x11, 0, 1},
        {"text of kind 0 kept by 0x8", text, 0x19, 0, 0},
        {"no layer", nullptr, 0, 0, 1},
    };
    // A result of 1 leaves the layer out, 0 keeps it. The order shows where two tests disagree:
    // inside an excluded folder with 0x12, bit 0x2 keeps the layer, although a plain layer without
    // bit 0x1 is left out. So the exclusion test comes first and its answer is final. With options
    // 0 the plain layer is kept, but a null layer is still left out.
    for (const auto& k : cases) {
        SImageExportSettings s = Settings(canvas);
        // 0xFFFF contains 0x2, 0x8 and 0x1000 but neither 0x400000 nor 0x800000, which is why
        // frame borders are left out by default.
        s.optionFlags = k.options;
        EXPECT_EQ(ExportLayerFilter(s, k.layer, k.extra), k.want) << k.name;
    }
}

TEST_F(CanvasImageExporterTest, TrimMarksAndOutlinesReachTheExportedImage) {
    // No squares are painted, so the canvas is transparent and an opaque pixel in the export has
    // to come from the marks.
    auto canvas = SquaresCanvas(400, 300, {});
    // The page with its bleed is 300 by 240, which leaves 50 columns and 30 rows at each side of
    // the 400 by 300 canvas for the marks.
    ASSERT_TRUE(CreateCanvasCropFrame(canvas, FrameSettings(260, 200, 220, 160), 0));
    // The marks need this canvas switch besides the option bits; the last check turns it off
    // again.
    canvas->SetParameterUInt(CanvasParam::kCropFrameShow, 1);
    const auto drawn = [&](uint32_t options, int32_t colorMode) {
        SImageExportSettings s = Settings(canvas);
        s.optionFlags = options;
        s.colorMode = colorMode;
        auto image = Export(canvas, s);
        EXPECT_TRUE(image);
        int32_t black = 0, other = 0;
        // EXPECT does not leave the lambda, so a null image has to be caught before it is read.
        if (!image) return std::make_pair(black, other);
        const auto plane = rendertest::PlaneOf(*image, image->GetBounds());
        for (int32_t y = 0; y < plane.height; ++y)
            for (int32_t x = 0; x < plane.width; ++x) {
                const uint8_t* p = plane.At(y, x);
                // Transparent pixels are skipped whatever their colour, since cleared ones would
                // otherwise count as black.
                if (p[3] == 0) continue;
                (p[0] == 0 && p[1] == 0 && p[2] == 0 ? black : other) += 1;
            }
        return std::make_pair(black, other);
    };
    // No mark bits: nothing but the transparent canvas.
    EXPECT_EQ(drawn(0xFFFF, 2), std::make_pair(0, 0));
    // Trim marks and the outline of a grey export are black.
    const auto marks = drawn(0xFFFF | 0x40000 | 0x20000, 1);
    EXPECT_GT(marks.first, 100);
    // Without the crop-frame switch nothing is drawn.
    canvas->SetParameterUInt(CanvasParam::kCropFrameShow, 0);
    EXPECT_EQ(drawn(0xFFFF | 0x40000 | 0x20000, 2), std::make_pair(0, 0));
}

// The colour management of a CMYK export: the canvas's own when it pairs RGB and CMYK, else one made from
// the caller's colour settings, the canvas's left as it was.
TEST_F(CanvasImageExporterTest, ExportColorManagementOfTheCanvasOrTheColourSettings) {
    auto settings = std::make_shared<ZTColorManagementInfoset>();
    // Differs from the sRGB profile that the given pairs use, so the first profile of a result
    // shows whether it was built from these settings.
    settings->m_rgbProfile = ProfileNamed("AdobeRGB1998.icc");
    settings->m_cmykProfile = ProfileNamed("default_cmyk.icc");
    struct Case {
        const char* first;
        const char* second;
        bool kept;
    } cases[] = {{"sRGB.icc", "default_cmyk.icc", true},
                 {"default_cmyk.icc", "sRGB.icc", true},
                 {"sRGB.icc", "AdobeRGB1998.icc", false},
                 {"", "", false}};
    for (const Case& c : cases) {
        // An empty name stands for a canvas without colour management of its own.
        auto given = c.first[0] ? PairOf(c.first, c.second) : nullptr;
        auto got = GetExportColorManagement(given, settings);
        ASSERT_TRUE(got) << c.first;
        // Compares pointers: a kept pair is returned as the same object, not as an equal copy.
        EXPECT_EQ(got == given, c.kept) << c.first;
        if (c.kept) continue;
        ZTString first, second;
        got->GetFirstProfile(first);
        got->GetSecondProfile(second);
        EXPECT_TRUE(first.GetView() == settings->m_rgbProfile.GetView()) << c.first;
        EXPECT_TRUE(second.GetView() == settings->m_cmykProfile.GetView()) << c.first;
        // 2 is the RGB and 6 the CMYK colour space, so a new pair has RGB first.
        EXPECT_EQ(got->GetFirstColorSpace(), 2) << c.first;
        EXPECT_EQ(got->GetSecondColorSpace(), 6) << c.first;
        EXPECT_TRUE(got->IsReady()) << c.first;
        if (!given) continue;
        // The given pair must come out untouched: its second profile is still its own, and its
        // modules are still dirty, so the call did not build them.
        given->GetSecondProfile(second);
        EXPECT_TRUE(second.GetView() == ProfileNamed(c.second).GetView()) << c.first;
        EXPECT_TRUE(given->IsModulesDirty()) << c.first;
    }
}

// A CMYK export against the colour export of the same canvas put through transicc with the same two
// profiles, transparency carried over.
TEST_F(CanvasImageExporterTest, CMYKExportAgainstTransicc) {
    auto canvas = NewCanvas(project, 300, 200);
    auto layer = ZTLayer::CreateWithColorType(canvas, 300, 200, SLayerColorType{}, 1, 300, 200);
    ASSERT_TRUE(canvas->GetLayerManager()->GetRoot()->AppendChild(layer));
    // The 40 columns from 260 on stay fully transparent, to check that transparency is carried
    // over and that no ink lies under it.
    rendertest::Paint(*layer->GetRenderOffscreen(), [](int32_t x, int32_t y, int32_t c) -> uint32_t {
        return x < 260 ? rendertest::PatternValue(7, x, y, c, true) : 0;
    });
    Refresh(canvas);
    auto colours = std::make_shared<ZTColorManagementInfoset>();
    colours->m_rgbProfile = ProfileNamed("sRGB.icc");
    colours->m_cmykProfile = ProfileNamed("default_cmyk.icc");
    // Both modes run on the same canvas with the same profiles, so the colour export can serve as
    // the input of the conversion that the script repeats.
    const auto run = [&](int32_t mode, const std::shared_ptr<ZTColorManagementInfoset>& given) {
        SImageExportSettings s = Settings(canvas);
        s.colorMode = mode;
        ZTCanvasImageExporter exporter(canvas, canvas, &s, 0, ZTRGBColor(), ZTString());
        return exporter.Run(given, nullptr);
    };
    auto rgb = run(SImageExportSettings::kColor, colours), cmyk = run(SImageExportSettings::kCmyk, colours);
    ASSERT_TRUE(rgb && cmyk);
    // 33 is the RGB order and 65 the CMYK order. The second is asserted because CMYKPlaneOf reads
    // four colour bytes a pixel.
    EXPECT_EQ(rgb->GetChannelOrder(), 33);
    ASSERT_EQ(cmyk->GetChannelOrder(), 65);
    ASSERT_EQ(cmyk->GetWidth(), 300);
    ASSERT_EQ(cmyk->GetHeight(), 200);
    const testkit::Plane cmykPlane = CMYKPlaneOf(*cmyk);
    testkit::WritePlane("rgb", rendertest::PlaneOf(*rgb, rgb->GetBounds()));
    testkit::WritePlane("cmyk", cmykPlane);
    // Red, green and blue are packed into one key, so transicc gets each distinct visible colour
    // once, and searchsorted finds a pixel's row again in the sorted keys. transicc prints inks in
    // percent: 40 * 2.55 = 102. The first line reports the pixels whose alpha differs, whether
    // there are visible pixels, and the ink under transparent ones; the second, whether the
    // largest difference is at most 8 and whether at least 95 percent are within 1.
    const auto answers = testkit::RunPythonWithPlanes(
        "import subprocess, sys\nimport numpy as np\n"
        "srgb, cmyk_profile = sys.stdin.read().split()\n"
        "rgb = load_plane('rgb').astype(int)\n"
        "cmyk = load_plane('cmyk').astype(int)\n"
        "inked = rgb[..., 3] > 0\n"
        "print('alpha', int((cmyk[..., 4] != rgb[..., 3]).sum()), int(inked.sum() > 0), int(cmyk[~inked][:, :4].sum()))\n"
        "keys = rgb[..., 0] * 65536 + rgb[..., 1] * 256 + rgb[..., 2]\n"
        "wanted = np.unique(keys[inked])\n"
        "text = ''.join('%d %d %d\\n' % (k >> 16, k >> 8 & 255, k & 255) for k in wanted)\n"
        "out = subprocess.run(['transicc', '-t0', '-n', '-i' + srgb, '-o' + cmyk_profile], input=text,\n"
        "                     capture_output=True, text=True, timeout=120).stdout\n"
        "rows = [r.split() for r in out.splitlines() if len(r.split()) == 4]\n"
        "want = np.round(np.array(rows, dtype=float) * 2.55).astype(int)\n"
        "got = cmyk[inked][:, :4]\n"
        "if len(rows) == len(wanted):\n"
        "    d = np.abs(got - want[np.searchsorted(wanted, keys[inked])]).max(axis=1)\n"
        "    print('cmyk', int(d.max() <= 8), int((d <= 1).mean() >= 0.95))\n"
        "else:\n"
        "    print('cmyk: transicc gave', len(rows), 'colours for', len(wanted))\n",
        {testkit::ColorFolder() + "/sRGB.icc " + testkit::ColorFolder() + "/default_cmyk.icc"});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], "alpha 0 1 0");
    // The precalculated transform of the colour engine strays from the exact pipeline that transicc runs by
    // up to 8 steps near the gamut's dark edge (seen: 96 % of the pixels within 1, 99.5 % within 2).
    EXPECT_EQ(answers[1], "cmyk 1 1");
    // The canvas's own pair, its CMYK profile first and no colour settings, gives the same image.
    canvas->SetColorManagement(PairOf("default_cmyk.icc", "sRGB.icc"), false);
    auto own = run(SImageExportSettings::kCmyk, nullptr);
    ASSERT_TRUE(own);
    // Equal bytes mean that neither the order within the pair nor where the profiles come from
    // influences the conversion.
    EXPECT_TRUE(CMYKPlaneOf(*own).bytes == cmykPlane.bytes);
}
