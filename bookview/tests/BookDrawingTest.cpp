// The 3D book's frames on Mesa's software rasteriser: the pixels the book covers against a numpy raster of
// its strips, the page textures where each page area projects, an empty slot drawing white, and the
// projected page outlines against numpy's projection.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "bookview/SBookViewerBindingDescription.h"
#include "bookview/ZTBookViewerBook.h"
#include "bookview/ZTBookViewerBook3DModel.h"
#include "bookview/tests/BookDrawingFixture.h"
#include "bookview/tests/BookDrawingModel.h"
#include "bookview/tests/Float32Oracle.h"
#include "bookview/tests/PageCurveModel.h"
#include "framework/gl/ZTOpenGLSharedResource.h"
#include "testkit/PythonOracle.h"
#include "testkit/StoredSizes.h"

using namespace Zantor;
using booktest::F;

namespace {

// The board, the viewport, the pixels read back and the mask share this size, so a mask holds 240
// * 180 = 43200 characters and the script can reshape it by vh and vw.
constexpr int kWidth = 240;
constexpr int kHeight = 180;

std::string Vec(const SBookViewerVector3& v) { return "[" + F(v.x) + "," + F(v.y) + "," + F(v.z) + "]"; }
// The real part goes first, because rot in the numpy model expects w, x, y, z and moves w to the
// end for scipy.
std::string Quat(const SBookViewerQuaternion& q) {
    return "[" + F(q.w) + "," + F(q.x) + "," + F(q.y) + "," + F(q.z) + "]";
}

// The model's state as the numpy model reads it, the covered pixels appended as a 0/1 string.
std::string Case(ZTBookViewerBook3DModel& m, int bind, const std::string& mask) {
    // The keys are the ones book, matrices and the comparing script look up, so a key renamed here
    // has to be renamed there too. The outlines are part of the state, so the frame has to be
    // drawn before this is called.
    std::ostringstream s;
    // The stack fractions fp and g follow whether a turn is running, while fa and fb are asked for
    // as if one were. The numpy model uses fp and g for the open stacks, and fa and fb for the two
    // faces of the turning block.
    s << "{\"vw\":" << m.GetViewportWidth() << ",\"vh\":" << m.GetViewportHeight() << ",\"eye\":" << Vec(m.GetEye())
      << ",\"target\":" << Vec(m.GetTarget()) << ",\"fov\":" << F(m.GetFieldOfView())
      << ",\"near\":" << F(m.GetNearDistance()) << ",\"far\":" << F(m.GetFarDistance())
      << ",\"bt\":" << Vec(m.GetBookTranslation()) << ",\"bq\":" << Quat(m.GetBookRotation())
      << ",\"vq\":" << Quat(m.GetViewRotation()) << ",\"W\":" << F(m.GetWidth()) << ",\"H\":" << F(m.GetHeight())
      << ",\"T\":" << F(m.GetThickness()) << ",\"fold\":" << F(m.GetFoldLength()) << ",\"open\":" << F(m.GetOpenState())
      << ",\"tp\":" << F(m.GetTurnPosition()) << ",\"turning\":" << m.IsTurning() << ",\"kind\":" << m.GetAnimationKind()
      << ",\"bind\":" << bind << ",\"saddle\":" << m.IsSaddleStitched()
      << ",\"fp\":" << F(m.PositiveStackFraction(m.IsTurning() != 0))
      << ",\"g\":" << F(m.NegativeStackComplement(m.IsTurning() != 0)) << ",\"fa\":" << F(m.PositiveStackFraction(true))
      << ",\"fb\":" << F(m.NegativeStackComplement(true)) << ",\"groups\":[";
    // Profiles 1 to 6 become groups 0 to 5 in the JSON. When group 0 is empty, the numpy model
    // leaves out all the strips made from groups.
    for (int g = 1; g <= 6; ++g) {
        s << (g > 1 ? "," : "") << "[";
        const auto& p = m.GetProfile(g).positions;
        for (size_t i = 0; i < p.size(); ++i) s << (i ? "," : "") << Vec(p[i]);
        s << "]";
    }
    // An outline without points is written as an empty list, which the script requires wherever
    // the numpy model gives no corners for that index.
    s << "],\"outlines\":[";
    for (int k = 0; k < 4; ++k) {
        s << (k ? "," : "") << "[";
        const auto& o = m.GetPageOutline(k);
        for (size_t i = 0; i < o.size(); ++i) s << (i ? "," : "") << "[" << F(o[i][0]) << "," << F(o[i][1]) << "]";
        s << "]";
    }
    s << "],\"mask\":\"" << mask << "\"}";
    return s.str();
}

// Answers each case with the intersection over union, the pixels numpy covers and the largest
// corner error in window pixels. If 10000 pixels are expected and the frame misses 50 and adds 50
// others, the ratio is 9950 / 10050, about 0.990. Two empty masks give 1.0, so the caller also has
// to check the covered count. An outline that is present where none is expected, or that lacks its
// four points, gives an error of 1e9. Below 0.99 the line ends with the box of the differing
// pixels.
const char* kCompare = R"PY(
for line in sys.stdin:
    c = json.loads(line)
    strips, corners = book(c)
    m = matrices(c)
    want = raster(strips, m, c['vw'], c['vh'])
    got = np.array([ch == '1' for ch in c['mask']]).reshape(c['vh'], c['vw'])
    union = (want | got).sum()
    iou = (want & got).sum() / union if union else 1.0
    worst = 0.0
    for k in range(4):
        have = c['outlines'][k]
        if k not in corners:
            worst = max(worst, 1e9 if have else 0.0)
            continue
        if len(have) != 4:
            worst = 1e9
            continue
        win, _ = to_window(m, corners[k], c['vw'], c['vh'])
        worst = max(worst, float(np.abs(win - np.array(have)).max()))
    diff = np.argwhere(want ^ got)
    box = '' if iou >= 0.99 or not len(diff) else ' differ in rows %d-%d columns %d-%d, %d more drawn' % (
        diff[:, 0].min(), diff[:, 0].max(), diff[:, 1].min(), diff[:, 1].max(), int((got & ~want).sum()))
    print('%.4f %d %.4f%s' % (iou, want.sum(), worst, box))
)PY";

// Gives the tests one context on a board of fixed size, and helpers that take a model from set-up
// through opening to a frame of plain pixels. Call Prepare before Open or Frame, since it hands
// the model its book and viewport.
class BookDrawing : public booktest::BookGLTest {
protected:
    void SetUp() override {
        booktest::BookGLTest::SetUp();
        // The window is 20 larger than the board each way, so the board lies wholly inside it.
        window_ = Window(kWidth + 20, kHeight + 20);
        context_ = ViewContext(window_, Board(window_, RECT{0, 0, kWidth, kHeight}));
        // A fatal failure in SetUp keeps the test body from running, so the tests use context_
        // without checking it again.
        ASSERT_TRUE(context_ && context_->IsValid());
    }

    // The model set up for the book as the view's first frame does it.
    void Prepare(ZTBookViewerBook3DModel& model, const std::shared_ptr<ZTBookViewerBook>& book, bool saddle) {
        model.SetBook(book);
        model.SetSaddleStitched(saddle ? 1 : 0);
        // Making textures is GL work and needs a current context, so drawing begins before
        // InitTextures. Configure comes last, when the book, the stitching and the viewport it may
        // depend on are set.
        context_->BeginDraw();
        model.InitTextures();
        model.SetViewport(0, 0, kWidth, kHeight);
        model.Configure(true);
    }
    static void Open(ZTBookViewerBook3DModel& model) {
        // Runs the opening to its end and finishes it, so a later Frame sees a book at rest. A
        // scene that wants the book in motion starts the animation itself and leaves out
        // FinishAnimation.
        model.StartAnimation(ZTBookViewerBook3DModel::kOpenClose);
        model.Animate(1);
        model.FinishAnimation();
    }
    // Draws a frame and answers its pixels, top row first, 0xRRGGBB.
    std::vector<uint32_t> Frame(ZTBookViewerBook3DModel& model) {
        context_->BeginDraw();
        EXPECT_GE(model.DrawFrame(1.0), 0.0);
        // The pixels are read before EndDraw, while the frame is still the one being drawn.
        const auto raw = ReadBack(kWidth, kHeight);
        std::vector<uint32_t> out(size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // GL gives the bottom row first, so the row is flipped: y = 0 reads row 179, which
                // starts at byte 179 * 240 * 4 = 171840. The fourth byte of a pixel is dropped.
                const uint8_t* p = &raw[(size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4];
                out[size_t(y) * kWidth + size_t(x)] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            }
        context_->EndDraw();
        return out;
    }
    static std::string Mask(const std::vector<uint32_t>& pixels) {
        // This has to match the colour the model clears its frame to, here 51, 51, 77. The blue
        // value lies on 76.5, so the tolerance of 2 accepts it rounded either way. A book pixel
        // that close to the clear colour would count as uncovered.
        const uint32_t clear = Rgb(0.2f, 0.2f, 0.3f);
        std::string s;
        for (uint32_t p : pixels) s += Near(p, clear, 2) ? '0' : '1';
        return s;
    }
    static uint32_t Rgb(float r, float g, float b) {
        auto c = [](float v) { return uint32_t(std::lround(v * 255)); };
        return c(r) << 16 | c(g) << 8 | c(b);
    }
    // Channels are compared one by one, because a difference of 1 in red is 65536 in the packed
    // number.
    static bool Near(uint32_t a, uint32_t b, int tolerance) {
        for (int shift : {16, 8, 0})
            if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > tolerance) return false;
        return true;
    }
    // Cutting off the fraction picks the pixel that contains the point: x = 120.9 lies in column
    // 120. The index is unchecked, so the point has to lie inside the frame.
    static uint32_t At(const std::vector<uint32_t>& pixels, float x, float y) {
        return pixels[size_t(int(y)) * kWidth + size_t(int(x))];
    }
    // The centre of a stored outline.
    static std::array<float, 2> Centre(const ZTBookViewerBook3DModel& model, int k) {
        // Dividing by 4 gives the mean only for an outline of four corners. An empty outline gives
        // (0, 0), the top left pixel.
        const auto& o = model.GetPageOutline(k);
        std::array<float, 2> c{0, 0};
        for (const auto& p : o) c = {c[0] + p[0] / 4, c[1] + p[1] / 4};
        return c;
    }

    Legacy::SPlatformWindow* window_ = nullptr;
    std::shared_ptr<ZTOpenGLGraphicContext> context_;
};

// The scenes cover both bindings, both stitchings and the book at rest and in motion. They are
// drawn first and judged together, so a single Python run serves them all.
TEST_F(BookDrawing, CoveredPixelsAndOutlinesMatchTheNumpyRasterOfTheStrips) {
    struct Scene {
        const char* name;
        int bind;
        bool saddle;
        int stage;  // 0 closed, 1 open, 2 mid-turn forward, 3 mid-turn back, 4 half open
    };
    const Scene scenes[] = {{"closed", 1, false, 0},  {"closed-ltr", 0, false, 0}, {"open", 1, false, 1},
                            {"open-ltr", 0, false, 1}, {"turn", 1, false, 2},      {"turn-back-ltr", 0, false, 3},
                            {"saddle", 1, true, 1},    {"saddle-closed", 0, true, 0}, {"half-open", 1, false, 4}};
    std::vector<std::string> lines;
    int n = 0;
    for (const Scene& s : scenes) {
        ZTBookViewerBook3DModel model;
        // The counter gives each scene's book a name of its own, d0, d1 and so on.
        auto book = BlankBook(16, s.bind, "d" + std::to_string(n++));
        Prepare(model, book, s.saddle);
        if (s.stage == 4) {
            model.StartAnimation(ZTBookViewerBook3DModel::kOpenClose);
            // The animation is left unfinished at its middle, so the numpy model takes its open
            // branch with a state that is not the final one.
            model.Animate(0.5f);
        } else if (s.stage >= 1) {
            Open(model);
        }
        if (s.stage == 2 || s.stage == 3) {
            // The turn begins at an inner spread of the 16-page book, with the book already opened
            // above.
            model.SetCurrentSpread(5);
            model.StartAnimation(s.stage == 2 ? ZTBookViewerBook3DModel::kTurnForward : ZTBookViewerBook3DModel::kTurnBack);
            model.Animate(0.4f);
        }
        // The frame is drawn before Case is called, because Case writes out the outlines that
        // drawing leaves in the model.
        const auto pixels = Frame(model);
        lines.push_back(Case(model, s.bind, Mask(pixels)));
    }
    // The order of the pieces matters: the prelude and the page curve's model define what the
    // drawing model calls, and the comparing script calls the drawing model.
    const auto answers = testkit::RunPython(std::string(booktest::kFloat32Prelude) + booktest::kPageCurveModel +
                                                booktest::kBookDrawingModel + kCompare,
                                            lines);
    // A script that stops midway answers fewer lines, and the loop below pairs answers with scenes
    // by index.
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        // Only the three leading numbers are parsed. The description of a differing box stays in
        // the answer, which the failure messages print whole.
        std::istringstream in(answers[i]);
        double iou = 0, worst = 0;
        int covered = 0;
        in >> iou >> covered >> worst;
        EXPECT_GE(iou, 0.99) << scenes[i].name << ": " << answers[i];
        // The floor is 43200 / 20 = 2160 pixels. It catches a view in which both sides draw
        // nothing, which would pass the ratio above with 1.0.
        EXPECT_GT(covered, kWidth * kHeight / 20) << scenes[i].name << ": the book fills a good part of the view";
        EXPECT_LT(worst, 0.05) << scenes[i].name << ": outline corners against numpy, " << answers[i];
    }
}

TEST_F(BookDrawing, EachPageAreaShowsItsPageAndAnEmptySlotDrawsWhite) {
    // Channels are limited to 0, 128 and 255, the values sameHue has a rule for; another value
    // would go unchecked.
    const std::vector<std::string> colours = {"255,0,0",   "0,255,0", "0,0,255",   "255,255,0", "0,255,255",
                                              "255,0,255", "255,128,0", "128,0,255"};
    // The text "255,128,0" becomes 0xFF8000. An index beyond the list throws from at instead of
    // giving a wrong colour.
    auto colourOf = [&](int index) {
        std::istringstream in(colours.at(size_t(index)));
        int r = 0, g = 0, b = 0;
        char comma;
        in >> r >> comma >> g >> comma >> b;
        return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    };
    // Lit and textured, a page keeps its colour's hue: each full channel stays high, each empty one low.
    auto sameHue = [](uint32_t got, uint32_t want) {
        // For a wanted 0xFF8000, a drawn (200, 100, 20) passes, while (140, 100, 20) fails on red
        // and (200, 100, 60) on blue. A wanted white asks for at least 150 in all three channels.
        for (int shift : {16, 8, 0}) {
            const int g = int((got >> shift) & 255), w = int((want >> shift) & 255);
            if (w == 255 && g < 150) return false;
            if (w == 0 && g > 40) return false;
            if (w == 128 && (g < 50 || g > 200)) return false;
        }
        return true;
    };
    for (int bind : {1, 0}) {
        SCOPED_TRACE("bind " + std::to_string(bind));
        ZTBookViewerBook3DModel model;
        auto book = ColourBook(colours, bind, "c" + std::to_string(bind));
        // The colour of a page by its image file's name; white for a page the book added.
        auto rgb = [&](int page) -> uint32_t {
            const auto& path = book->GetPages().at(size_t(page)).ImagePath;
            if (!path) return 0xFFFFFF;
            const std::string name = booktest::Utf8(*path);
            // The page's number follows the last underscore, and stoi stops at the first character
            // that is not a digit, so a name ending in "_3.png" gives colour 3.
            return colourOf(std::stoi(name.substr(name.rfind('_') + 1)));
        };
        Prepare(model, book, false);
        Open(model);
        auto pixels = Frame(model);
        const int spread = model.GetCurrentSpread();
        // Outline 0 belongs to the right page and outline 1 to the left, whichever side the book
        // is bound on.
        const int expected[2] = {book->GetRightPageIndex(spread), book->GetLeftPageIndex(spread)};
        for (int k = 0; k < 2; ++k) {
            // Centre needs four corners, so a missing outline ends the test here instead of
            // sampling the top left pixel.
            ASSERT_EQ(model.GetPageOutline(k).size(), 4u) << k;
            const auto c = Centre(model, k);
            const uint32_t got = At(pixels, c[0], c[1]);
            EXPECT_TRUE(sameHue(got, rgb(expected[k]))) << "outline " << k << " at " << c[0] << "," << c[1] << ": "
                                                        << std::hex << got << " for page " << expected[k];
        }
        // Closed, the cover that faces the camera carries its cover's picture.
        ZTBookViewerBook3DModel closed;
        // A second model is used because the first has been opened; this one goes from Prepare
        // straight to Frame and stays closed.
        Prepare(closed, book, false);
        pixels = Frame(closed);
        const uint32_t middle = At(pixels, kWidth / 2.0f, kHeight / 2.0f);
        // Either cover is accepted, so the check does not depend on which of them the binding
        // turns to the camera.
        EXPECT_TRUE(sameHue(middle, rgb(0)) || sameHue(middle, rgb(book->GetPageCount() - 1))) << std::hex << middle;
    }
    // Without page images every slot is empty: the pages draw white, lit.
    ZTBookViewerBook3DModel blank;
    Prepare(blank, BlankBook(8, 1, "white"), false);
    Open(blank);
    const auto pixels = Frame(blank);
    for (int k = 0; k < 2; ++k) {
        const auto c = Centre(blank, k);
        const uint32_t got = At(pixels, c[0], c[1]);
        const int r = int(got >> 16 & 255), g = int(got >> 8 & 255), b = int(got & 255);
        // Lighting may darken white, so the darkest channel only has to exceed 180. The channels
        // must then lie within 2 of each other, which rules out a tint that brightness alone would
        // let through.
        EXPECT_GT(std::min({r, g, b}), 180) << std::hex << got;
        EXPECT_LE(std::max({r, g, b}) - std::min({r, g, b}), 2) << std::hex << got;
    }
}

TEST_F(BookDrawing, WithoutARenderingManagerNothingIsDrawnAndTheOutlinesStayEmpty) {
    ZTBookViewerBook3DModel model;
    Prepare(model, BlankBook(8, 1, "none"), false);
    // The manager is released after Prepare, so set-up runs with it present and only the drawing
    // goes without.
    ReleaseRenderingManager();
    context_->BeginDraw();
    // Red differs from the model's own clear colour, so a frame that cleared or drew over the
    // sampled pixel would show. That pixel, at the start of the data read back, is the bottom left
    // one.
    ZTGLCall::glClearColor(1, 0, 0, 1);
    ZTGLCall::glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_GE(model.DrawFrame(1.0), 0.0);
    const auto raw = ReadBack(kWidth, kHeight);
    EXPECT_EQ(raw[0], 255);
    EXPECT_EQ(raw[1], 0);
    // The outlines are filled by drawing, so all four stay empty when the frame draws nothing.
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(model.GetPageOutline(k).empty());
    context_->EndDraw();
}

// The texture names alive in the shared group, counted where the shared context sees them all.
int LiveTextures() {
    // Names above 4096 are not looked at. A name counts only once it has been bound, since
    // glIsTexture answers false for one that was merely generated.
    constexpr GLuint kNamesLooked = 4096;
    ZTOpenGLSharedContextScope scope;
    int live = 0;
    for (GLuint name = 1; name <= kNamesLooked; ++name) live += ZTGLCall::glIsTexture(name) ? 1 : 0;
    return live;
}

TEST_F(BookDrawing, SettingTheModelUpAgainKeepsOneSetOfTextures) {
    ZTBookViewerBook3DModel model;
    auto book = ColourBook({"255,0,0", "0,255,0", "0,0,255", "255,255,0", "0,255,255", "255,0,255"}, 1, "again");
    Prepare(model, book, false);
    Frame(model);
    // The count is taken after a whole frame, so textures first bound while drawing belong to the
    // baseline.
    const int once = LiveTextures();
    ASSERT_GT(once, 0);
    // Repeating the set-up makes a small leak plain: one texture left behind by each round would
    // raise the count by 30.
    constexpr int kSetUps = 30;
    for (int i = 0; i < kSetUps; ++i) {
        Prepare(model, book, false);
        Frame(model);
    }
    EXPECT_EQ(LiveTextures(), once) << "after " << kSetUps << " more set-ups of the same book";
}

// A stored size as the binding file would hold it: digits, or the words the reader refuses.
std::string StoredText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // Fixed notation writes no exponent, so the text can be long: the largest double has 309
    // digits and the smallest positive one takes 326 characters. Both fit in 400.
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    // The string is built from the two ends, because to_chars writes no terminating zero.
    return std::string(text, end);
}

TEST_F(BookDrawing, AHostileStoredSizeOrThicknessDrawsTheDefaultBook) {
    const std::vector<std::string> colours = {"255,0,0", "0,255,0", "0,0,255", "255,255,0"};
    struct Field {
        const char* element;
        bool zeroTaken;  // a thickness of nothing is a size a book may have
    };
    const Field fields[] = {{"BookWidth", false}, {"BookHeight", false}, {"CoverThickness", true},
                            {"VolumeThickness", true}};
    // The text goes into the file and the value decides what to expect. They are kept apart
    // because a double cannot hold 9223372036854775807 and rounds it up by one.
    struct Row {
        std::string what, text;
        double value;
    };
    std::vector<Row> rows;
    for (const testkit::StoredSize& size : testkit::StoredSizes(ZTBookViewerBook::kLargestSize))
        rows.push_back({size.what, StoredText(size.value), size.value});
    // The largest whole number a binding file's reader gives.
    rows.push_back({"the largest 64-bit integer", "9223372036854775807", 9223372036854775807.0});
    // The default picture depends on the stitching, so it is drawn anew for each kind and compared
    // only with books of the same kind.
    for (bool saddle : {false, true}) {
        SCOPED_TRACE(saddle ? "saddle-stitched" : "perfect binding");
        // A refused size leaves the one the book starts with, not the fixture's.
        const std::string defaults =
            "<BookWidth>" + StoredText(SBookViewerBindingDescription::kDefaultWidth) + "</BookWidth><BookHeight>" +
            StoredText(SBookViewerBindingDescription::kDefaultHeight) + "</BookHeight>";
        ZTBookViewerBook3DModel plain;
        Prepare(plain, ColourBook(colours, 1, "plain", defaults), saddle);
        Open(plain);
        const auto want = Frame(plain);
        for (int k = 0; k < 2; ++k) ASSERT_EQ(plain.GetPageOutline(k).size(), 4u) << k;
        for (const Field& field : fields)
            for (const Row& row : rows) {
                const std::string& text = row.text;
                const std::string element = std::string("<") + field.element + ">" + text + "</" + field.element + ">";
                // The rule for a size the book takes: positive, or zero for a thickness, and no
                // larger than the limit, which itself is allowed. A zero is thus refused as
                // BookWidth and taken as CoverThickness. NaN fails every comparison, so it counts
                // as refused along with negatives and infinities.
                const bool taken = (row.value > 0 || (row.value == 0 && field.zeroTaken)) &&
                                   row.value <= ZTBookViewerBook::kLargestSize;
                ZTBookViewerBook3DModel model;
                // The tested element follows the default sizes, so a refused width or height comes
                // after a good one in the same file and must leave that one in force.
                auto book = ColourBook(colours, 1, "hostile", defaults + element);
                Prepare(model, book, saddle);
                Open(model);
                const auto got = Frame(model);
                // The text is cut to 30 characters, since a stored size can run to hundreds of
                // digits.
                const std::string what = std::string(field.element) + " " + row.what + " (" + text.substr(0, 30) + ")";
                // These have to be finite for a taken size too, because the camera's place and far
                // distance must stay usable even at the largest size.
                for (float v : {model.GetWidth(), model.GetHeight(), model.GetThickness(), model.GetEye().z,
                                model.GetFarDistance()})
                    EXPECT_TRUE(std::isfinite(v)) << what;
                // A taken size may rightly draw another book, so the comparisons with the default
                // one hold only for refused values.
                if (taken) continue;
                EXPECT_EQ(model.GetWidth(), plain.GetWidth()) << what;
                EXPECT_EQ(model.GetHeight(), plain.GetHeight()) << what;
                EXPECT_EQ(model.GetThickness(), plain.GetThickness()) << what;
                for (int k = 0; k < 2; ++k)
                    EXPECT_EQ(model.GetPageOutline(k), plain.GetPageOutline(k)) << what << ": page area " << k;
                // The frames must agree pixel for pixel, with no tolerance, since both come from
                // the same sizes and the same rasteriser.
                EXPECT_TRUE(got == want) << what << ": not the default book's picture";
            }
    }
}

} // namespace
