// Text layers of real text (DejaVu Sans and IPAGothic) saved, opened and drawn: the seven columns read
// with the sqlite3 tool and their packed arrays walked by Python's struct module; hostile packed arrays
// refused; the same pixels at one, two and eight workers, before and after opening, with no two text
// drawings at once; and a placed text layer drawn alike after opening.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTTextLayerUtility.h"
#include "framework/document/tests/LayerKindTestKit.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/document/tests/TextProjectTestKit.h"
#include "framework/document/text/ZTTextLayerManager.h"
#include "framework/foundation/ZTParallelLoop.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/PythonOracle.h"
#include "testkit/SqliteTool.h"

namespace composertest {
namespace {

using projecttest::ChildOf;
using projecttest::OpenedProject;
using rendertest::Pixel;

// The sample boxes reach at most x 500 and y 180, so every text lies wholly inside this canvas.
constexpr int32_t kWidth = 600, kHeight = 300;

// Per line a packed array in hex (or NULL): the entry count, whether the walk ends exactly at the end,
// then each entry as text.
const char* const kWalker = R"(import struct, sys
sys.stdout.reconfigure(encoding="utf-8")
for line in sys.stdin:
    h = line.strip()
    if h == "NULL":
        print("null")
        continue
    b = bytes.fromhex(h)
    p, entries = 0, []
    while p + 4 <= len(b):
        (n,) = struct.unpack_from("<i", b, p)
        p += 4
        entries.append(b[p:p + n])
        p += n
    print(len(entries), p == len(b), "|".join(e.decode("utf-8", "replace") if len(e) < 64 else "#%d" % len(e) for e in entries))
)";

// One text object to build: AddText turns each sample into an object with this face, text and
// frame. The strings are plain pointers, so they have to outlive the sample, as literals do.
struct STextSample {
    const char16_t* face;
    const char16_t* text;
    SRect box;
};

class TextLayerFileDrawingTest : public TextProjectTest {
protected:
    TextLayerFileDrawingTest() : TextProjectTest(kWidth, kHeight) {}
    void RegisterKinds() override {
        RegisterCommonParameterFactory(0);
        RegisterTextLayerUtility();
    }
    // The worker count is set through a static call and would outlive the test, so it is put back
    // to 0 before the base class tears down.
    void TearDown() override {
        ZTParallelLoop::SetWorkerCount(0);
        TextProjectTest::TearDown();
    }
    // Builds a layer, hangs it under the root and gives it one text object per sample, in sample
    // order. Tests later find the layer by that order of adding or, in SQL, by its name, so names
    // within one test must differ.
    std::shared_ptr<ZTLayer> AddText(const char* name, const std::vector<STextSample>& samples) {
        auto layer = BuildTextLayer(canvas, kWidth, kHeight, SLayerColorType{}, 1);
        layer->SetName(dbtest::S(name));
        EXPECT_TRUE(root->AppendChild(layer));
        auto manager = GetTextLayerManager(layer);
        for (size_t i = 0; i < samples.size(); ++i) {
            // A new layer already holds object 0, so only the second and later samples append one.
            // After that, index i is the object just made.
            if (i > 0) manager->AppendTextObject();
            auto object = manager->GetTextObject(int32_t(i));
            object->SetFont(std::make_shared<ZTFont>(ZTString(samples[i].face), 18, 0));
            // Each object gets its own colour: (20, 90, 200), (80, 90, 150), (140, 90, 100). Up to
            // four samples stay in byte range; a fifth would give red 260, which wraps to 4.
            object->SetColor(std::make_shared<ZTRGBColor>(uint8_t(20 + 60 * i), uint8_t(90), uint8_t(200 - 50 * i)));
            object->SetPlainText(ZTString(samples[i].text));
            object->SetEngineMode(1000);
            object->SetFrame(samples[i].box);
        }
        return layer;
    }
    // Works on the saved file, not on the project in memory, so SaveCanvas has to come first.
    // Updates go through here as well as queries.
    std::string Ask(const std::string& sql) { return testkit::Sqlite3(file.host, sql); }
    // Keeps a NULL column apart from an empty blob: the first comes back as "NULL", the second as
    // an empty string. The walker then prints "null" for one and "0 True " for the other.
    std::string Column(const char* layer, const char* column) {
        const std::string c(column);
        std::string v = Ask("SELECT CASE WHEN " + c + " IS NULL THEN 'NULL' ELSE hex(" + c +
                            ") END FROM Layer WHERE LayerName = '" + layer + "';\n");
        // Without its line end the hex can be pasted into an X'...' literal and makes exactly one
        // input line for the walker.
        if (!v.empty() && v.back() == '\n') v.pop_back();
        return v;
    }

    dbtest::DBFile file = dbtest::FileInRoot("texts.clip");
};

// The empty text in the middle checks that an entry without bytes still holds its place, so that
// the third text and frame do not slide into the second object.
const std::vector<STextSample> kThree = {{u"DejaVu Sans", u"Moonlight", SRect{10, 10, 200, 50}},
                                       {u"IPAGothic", u"", SRect{220, 20, 300, 60}},
                                       {u"IPAGothic", u"\u6708\u3068\u6d77", SRect{300, 120, 500, 180}}};

// Draws the whole layer in one call and returns a copy of its pixels, row by row. Being a copy,
// the result stays valid as a reference when the same layer is drawn again.
std::vector<Pixel> DrawAll(const std::shared_ptr<ZTLayer>& layer) {
    auto offscreen = layer->GetRenderOffscreen();
    offscreen->MarkRectUpdated(0, 0, offscreen->GetWidth(), offscreen->GetHeight());
    TextDrawToRenderOffscreen(layer, offscreen->GetBounds(), nullptr);
    std::vector<Pixel> out;
    for (int32_t y = 0; y < offscreen->GetHeight(); ++y)
        for (int32_t x = 0; x < offscreen->GetWidth(); ++x) out.push_back(rendertest::ReadPixel(*offscreen, x, y));
    return out;
}

// Counts differing pixels by index, so both lists must be in the same row order. Lists of
// different length give -1, which fails the checks for 0 as well as those for more than 300.
int32_t Differ(const std::vector<Pixel>& a, const std::vector<Pixel>& b) {
    if (a.size() != b.size()) return -1;
    int32_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // Colour counts only where something is visible: two pixels of alpha 0 are the same
        // whatever colour they hold, while alpha 255 against 0 differs at once.
        const bool same = a[i].alpha == b[i].alpha &&
                          (a[i].alpha == 0 || std::equal(std::begin(a[i].c), std::end(a[i].c), std::begin(b[i].c)));
        n += !same;
    }
    return n;
}

int32_t Inked(const std::vector<Pixel>& pixels) {
    return int32_t(std::count_if(pixels.begin(), pixels.end(), [](const Pixel& p) { return p.alpha != 0; }));
}

// Counts text drawings running at once: it draws nothing itself and stands in for the current object.
class OverlapProbe : public ZTTextObjectEditor {
public:
    // Raises the count on entry and lowers it on leaving, keeping the highest value seen. If a
    // second thread came in while the first was still here, it would get 2 and the peak would stay
    // at 2.
    void DrawInto(const std::shared_ptr<ZTVOffscreen>&, const SRect&, int32_t, int32_t) override {
        const int32_t now = ++inside;
        int32_t seen = most.load();
        // A failed exchange reloads seen with the current peak, so the loop ends once this value
        // is stored or another thread has stored one at least as high. A plain store could
        // overwrite a 3 with a 2.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        // A wider window for another drawing to come in, were nothing keeping it out.
        for (int32_t i = 0; i < 200; ++i) std::this_thread::yield();
        --inside;
        ++calls;
    }
    // Atomic because worker threads write them together. They are never reset, so the peak and the
    // total cover every run made with the same probe.
    std::atomic<int32_t> inside{0}, most{0}, calls{0};
};

// Every block of the layers drawn as its own piece of work, spread over the workers.
void DrawBlocksInParallel(const std::vector<std::shared_ptr<ZTLayer>>& layers, int32_t workers) {
    // The count stays in force after this function returns, until the next call or TearDown
    // changes it.
    ZTParallelLoop::SetWorkerCount(workers);
    std::vector<std::pair<std::shared_ptr<ZTLayer>, SRect>> pieces;
    for (const auto& layer : layers) {
        auto offscreen = layer->GetRenderOffscreen();
        offscreen->MarkRectUpdated(0, 0, offscreen->GetWidth(), offscreen->GetHeight());
        for (int32_t i = 0; i < offscreen->GetBlockCount(); ++i) {
            SRect block = offscreen->BlockRect(i);
            // Intersect cuts the block down to the offscreen, and the cut block is what gets
            // queued. In an offscreen 600 wide, a block from 512 to 768 would become 512 to 600;
            // one with nothing left inside is skipped.
            if (block.Intersect(offscreen->GetBounds())) pieces.emplace_back(layer, block);
        }
    }
    // The list is complete before the loop starts and is only read inside it, so the workers can
    // share it by reference. Callers read the pixels straight afterwards, which relies on For
    // returning once all pieces are done.
    ZTParallelLoop::For(int32_t(pieces.size()), [&pieces](int32_t i) {
        TextDrawToRenderOffscreen(pieces[size_t(i)].first, pieces[size_t(i)].second, nullptr);
    });
}

// Reads what is already in the offscreen without drawing, so it shows the result of the parallel
// run. DrawAll would paint over that.
std::vector<Pixel> Pixels(const std::shared_ptr<ZTLayer>& layer) {
    auto offscreen = layer->GetRenderOffscreen();
    std::vector<Pixel> out;
    for (int32_t y = 0; y < offscreen->GetHeight(); ++y)
        for (int32_t x = 0; x < offscreen->GetWidth(); ++x) out.push_back(rendertest::ReadPixel(*offscreen, x, y));
    return out;
}

} // namespace

TEST_F(TextLayerFileDrawingTest, OneTwoAndThreeObjectsGoIntoTheSevenColumnsAndComeBack) {
    const std::vector<STextSample> one(kThree.begin(), kThree.begin() + 1), two(kThree.begin(), kThree.begin() + 2);
    AddText("one", one);
    AddText("two", two);
    AddText("three", kThree);
    projecttest::SaveCanvas(file, *project, canvas);

    // The first object's text sits in its own column on all three layers. The two arrays are NULL
    // for a single object, while the added attributes are present even then.
    EXPECT_EQ(Ask(".mode quote\nSELECT LayerName, TextLayerType, CAST(TextLayerString AS TEXT), TextLayerAttributesVersion, "
                  "TextLayerStringArray IS NULL, TextLayerAttributesArray IS NULL, TextLayerAddAttributesV01 IS NULL "
                  "FROM Layer WHERE LayerName != '' ORDER BY MainId;\n"),
              "'one',0,'Moonlight',1,1,1,0\n'two',0,'Moonlight',1,0,0,0\n'three',0,'Moonlight',1,0,0,0\n");
    // Nine arrays, three columns for each layer in turn, so index 3 * layer + column finds one:
    // walked[6] is the string array of "three".
    std::vector<std::string> arrays;
    for (const char* layer : {"one", "two", "three"})
        for (const char* column : {"TextLayerStringArray", "TextLayerAttributesArray", "TextLayerAddAttributesV01"})
            arrays.push_back(Column(layer, column));
    const auto walked = testkit::RunPython(kWalker, arrays);
    ASSERT_EQ(walked.size(), 9u);
    EXPECT_EQ(walked[0], "null");
    EXPECT_EQ(walked[1], "null");
    // Seven characters hold the entry count and whether the walk ended exactly at the last byte;
    // the content of attribute entries is not compared.
    EXPECT_EQ(walked[2].substr(0, 7), "1 True ");
    EXPECT_EQ(walked[3], "1 True ") << "an empty text is a length of 0 alone";
    EXPECT_EQ(walked[4].substr(0, 7), "1 True ");
    EXPECT_EQ(walked[5].substr(0, 7), "2 True ");
    // The arrays start at the second object: an empty entry, the separator, then the third text.
    // "Moonlight" is not repeated here.
    EXPECT_EQ(walked[6], "2 True |\xE6\x9C\x88\xE3\x81\xA8\xE6\xB5\xB7");
    EXPECT_EQ(walked[7].substr(0, 7), "2 True ");
    // Unlike the other two arrays, this one has an entry for the first object too, hence 3 against
    // 2.
    EXPECT_EQ(walked[8].substr(0, 7), "3 True ");

    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    const std::vector<std::vector<std::string>> texts = {
        {"Moonlight"}, {"Moonlight", ""}, {"Moonlight", "", "\xE6\x9C\x88\xE3\x81\xA8\xE6\xB5\xB7"}};
    for (int32_t l = 0; l < 3; ++l) {
        auto manager = GetTextLayerManager(ChildOf(opened.canvas, l));
        ASSERT_TRUE(manager) << l;
        ASSERT_EQ(manager->GetTextObjectCount(), int32_t(texts[size_t(l)].size())) << l;
        for (int32_t i = 0; i < manager->GetTextObjectCount(); ++i) {
            // The text was set as UTF-16 and comes back as UTF-8 bytes, compared by their stated
            // size rather than up to a terminator.
            auto bytes = manager->GetTextBytes(i);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->GetBytes()), size_t(bytes->GetSize())),
                      texts[size_t(l)][size_t(i)]);
            EXPECT_EQ(manager->GetFrame(i), kThree[size_t(i)].box) << l << " " << i;
        }
    }
}

TEST_F(TextLayerFileDrawingTest, HostilePackedArraysAreRefused) {
    AddText("three", kThree);
    projecttest::SaveCanvas(file, *project, canvas);
    const std::string strings = Column("three", "TextLayerStringArray");
    const std::string attributes = Column("three", "TextLayerAttributesArray");
    // Objects is the count expected after opening: 1 means that only the first object is left,
    // even if just one array is damaged. Lengths are little-endian, so FFFFFFFF is -1 and FFFFFF7F
    // is 2147483647 with a single byte behind it. With two entries of equal size E, the substr
    // case keeps 8 + E bytes: the first entry whole, then a length with nothing after it.
    const struct {
        const char* name;
        std::string set;
        int32_t objects;
    } cases[] = {
        {"a negative length", "TextLayerStringArray = X'FFFFFFFF41414141' || X'" + strings + "'", 1},
        {"a length past the end", "TextLayerStringArray = X'FFFFFF7F41'", 1},
        {"a length past the end after one entry",
         "TextLayerAttributesArray = substr(X'" + attributes + "', 1, 4 + " + "length(X'" + attributes + "') / 2)", 1},
        {"empty arrays", "TextLayerStringArray = X'', TextLayerAttributesArray = X''", 1},
        {"one array empty", "TextLayerAttributesArray = X''", 1},
        {"a short tail only", "TextLayerStringArray = X'0100', TextLayerAttributesArray = X'0200'", 1},
        {"a negative length in the added attributes",
         "TextLayerAddAttributesV01 = X'FFFFFFFF00000000'", 3},
        {"as written", "LayerName = LayerName", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one file, so both arrays are written back before each change. Otherwise
        // the damage of one case would still be there in the next.
        Ask("UPDATE Layer SET TextLayerStringArray = X'" + strings + "', TextLayerAttributesArray = X'" + attributes +
            "' WHERE LayerName = 'three';\nUPDATE Layer SET " + c.set + " WHERE LayerName = 'three';\n");
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto manager = GetTextLayerManager(ChildOf(opened.canvas, 0));
        ASSERT_TRUE(manager);
        EXPECT_EQ(manager->GetTextObjectCount(), c.objects);
        auto bytes = manager->GetTextBytes(0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->GetBytes()), size_t(bytes->GetSize())), "Moonlight");
        EXPECT_EQ(manager->GetFrame(0), kThree[0].box) << "the first object's own columns stay";
    }
}

TEST_F(TextLayerFileDrawingTest, TheSamePixelsAtEveryWorkerCountBeforeAndAfterOpeningAndOneDrawingAtATime) {
    auto texts = AddText("texts", kThree);
    auto probe = AddText("probe", {kThree[0]});
    auto overlap = std::make_shared<OverlapProbe>();
    // With the probe as active editor, drawing this layer calls the probe's DrawInto, so its
    // blocks report how many drawings run at once.
    GetTextLayerManager(probe)->SetActiveEditor(overlap);
    // The reference is drawn in one call, outside the parallel loop; every later run is compared
    // with it.
    const std::vector<Pixel> alone = DrawAll(texts);
    ASSERT_GT(Inked(alone), 300) << "glyphs of both faces";
    for (int32_t workers : {1, 2, 8}) {
        SCOPED_TRACE(workers);
        DrawBlocksInParallel({texts, probe}, workers);
        EXPECT_EQ(Differ(Pixels(texts), alone), 0);
    }
    // Makes sure the probe was really called, since a peak of 1 would mean little after one or two
    // drawings.
    EXPECT_GT(overlap->calls.load(), 10);
    EXPECT_EQ(overlap->most.load(), 1) << "text drawings never overlap";
    GetTextLayerManager(probe)->SetActiveEditor(nullptr);

    projecttest::SaveCanvas(file, *project, canvas);
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    // Child 0 is "texts", which was added before the probe layer.
    auto reopened = ChildOf(opened.canvas, 0);
    auto manager = GetTextLayerManager(reopened);
    ASSERT_TRUE(manager);
    for (int32_t i = 0; i < manager->GetTextObjectCount(); ++i) {
        EXPECT_EQ(manager->GetTextObject(i)->GetEngineMode(), 1000) << "another engine's layout is kept";
        // Each object has to come back with an image, as the comparison below is meant to draw
        // from those.
        EXPECT_TRUE(manager->GetTextObject(i)->GetImage()) << i;
    }
    for (int32_t workers : {1, 8}) {
        SCOPED_TRACE(workers);
        DrawBlocksInParallel({reopened}, workers);
        EXPECT_EQ(Differ(Pixels(reopened), alone), 0) << "the stored images drawn";
    }
}

TEST_F(TextLayerFileDrawingTest, APlacedTextLayerIsDrawnAlikeAfterOpening) {
    auto layer = AddText("placed", {kThree[0], kThree[2]});
    // Applied to the layer before saving and again to the opened one, with a new record each time,
    // so both get the same placement without sharing an object.
    auto placement = [](const std::shared_ptr<ZTLayer>& target) {
        auto record = ZTResizableImageInfo::Create(1, 200, 60, 300, 150);
        record->SetAngle(30);
        record->ScaleX = 1.5;
        target->SetParameter(LayerParam::kPlacementTransform, record);
        target->SetParameter(2130, SRect{10, 10, 210, 70});
    };
    // Taken before the placement is set, because the same layer is then drawn again with it. Both
    // results are needed after opening.
    const std::vector<Pixel> plain = DrawAll(layer);
    placement(layer);
    const std::vector<Pixel> placed = DrawAll(layer);
    ASSERT_GT(Inked(placed), 300);
    // Guards the last comparison: if the placement had no effect, placed and plain would be equal
    // and matching them after opening would prove nothing.
    EXPECT_GT(Differ(placed, plain), 300) << "the placement moves, turns and widens the texts";

    projecttest::SaveCanvas(file, *project, canvas);
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto reopened = ChildOf(opened.canvas, 0);
    ASSERT_TRUE(GetTextLayerManager(reopened));
    // Without the placement the opened layer must match the plain drawing, which shows that the
    // saved texts were not altered by it.
    EXPECT_EQ(Differ(DrawAll(reopened), plain), 0);
    // The transform is kept by the layer's owner, not with the text columns: given again, it draws alike.
    placement(reopened);
    EXPECT_EQ(Differ(DrawAll(reopened), placed), 0);
}

} // namespace composertest
