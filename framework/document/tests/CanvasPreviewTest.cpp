// The stored preview picture of a canvas, the choice of its mipmap level, and mipmap chains in files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/document/canvas/ZTCanvasPreview.h"
#include "framework/document/canvas/ZTThumbnail.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/render/ZTRender.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/PythonOracle.h"

using namespace projecttest;
using testkit::Sqlite3;

namespace {

// The tests draw small layered canvases, save them into one database file and look at what was
// stored, by plain SQL, by the static readers of ZTCanvasPreview, or by opening the project again.
// The path in `file` is the shared thread: a save writes it, SQL reads or damages its rows, and a
// later open shows how the loader takes the damage. Each step that reads must come after the save
// it checks. Ids in the expected rows follow the order of saving, so tests that need canvas 1
// again remove the file first. Later tests leave the picture aside for mipmap chains and layer
// thumbnails.
class CanvasPreviewTest : public ProjectTest {
protected:
    // One opaque layer of (255, 128, 0) over the whole canvas, which the preview renders.
    static void FillCanvas(const std::shared_ptr<ZTCanvas>& canvas) {
        // Colours are given as 32-bit channel values whose top byte is what a one-byte canvas
        // shows: 0x80808080 comes out as 128, which the picture's pixel check relies on.
        const int32_t w = canvas->GetWidthInPixels(), h = canvas->GetHeightInPixels();
        auto layer = AddRaster(canvas, canvas->GetLayerManager()->GetRoot(), "F", w, h);
        const uint32_t opaque = 0xFFFFFFFF;
        ZTVOffscreen::FillRect(layer->GetRenderOffscreen().get(), SRect{0, 0, w, h},
                               SVColorValue{0xFFFFFFFF, 0x80808080, 0}, &opaque);
    }
    DBFile file = FileInRoot("preview.clip");
};

} // namespace

// The level chosen is the deepest one whose longer side is still no smaller than the size asked
// for. A 4000-pixel side gives 2000 at level 1 and 1000 at level 2, so 1000 picks level 2, 1400
// must stop at level 1, and 5000 exceeds even the full size and gets level 0.
TEST_F(CanvasPreviewTest, LevelChoiceFollowsTheLongerSide) {
    Project project;
    auto canvas = ZTCanvas::Create(project.root);
    canvas->Setup(SLength{4000, 0}, SLength{3000, 0}, 0.0, 1);
    // A resolution of zero, or a negative one as further down, is replaced by 72 instead of being
    // kept, so lengths in millimetres can still be converted.
    EXPECT_EQ(canvas->GetResolution(), 72.0);
    EXPECT_EQ(canvas->ChoosePreviewLevel(1000, 5), 2);
    EXPECT_EQ(canvas->ChoosePreviewLevel(1400, 5), 1);
    EXPECT_EQ(canvas->ChoosePreviewLevel(5000, 5), 0);
    auto mm = ZTCanvas::Create(project.root);
    mm->Setup(SLength{210, 2}, SLength{297, 2}, 350.0, 1);
    // 210 mm at 350 dots an inch is 210 / 25.4 * 350 = 2893.7, rounded to the nearest pixel.
    EXPECT_EQ(mm->GetWidthInPixels(), 2894);
    mm->Setup(SLength{1, 0}, SLength{1, 0}, -300.0, 1);
    EXPECT_EQ(mm->GetResolution(), 72.0);
    // Each level halves the one before, so level 3 is 100 / 8 percent.
    EXPECT_EQ(MipmapLevelScalePercent(3), 12.5);
}

TEST_F(CanvasPreviewTest, SavedPreviewIsAPngOfTheChosenLevel) {
    // A double page gets a larger picture: the same 4000 by 3000 canvas is stored at level 1 (2000
    // by 1500) instead of level 2 (1000 by 750).
    for (bool doublePage : {false, true}) {
        SCOPED_TRACE(doublePage);
        Project project;
        auto canvas = ZTCanvas::Create(project.root);
        canvas->Setup(SLength{4000, 0}, SLength{3000, 0}, 72.0, 1);
        canvas->SetDoublePage(doublePage ? 1 : 0);
        FillCanvas(canvas);
        SaveCanvas(file, project, canvas);
        SaveCanvas(file, project, canvas);  // a second save rewrites the one row
        EXPECT_EQ(Sqlite3(file.host, "SELECT MainId, CanvasId, ImageType, ImageWidth, ImageHeight FROM CanvasPreview;\n"),
                  doublePage ? "1|1|1|2000|1500\n" : "1|1|1|1000|750\n");
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 1);
        int32_t w = 0, h = 0;
        ZTData png;
        ASSERT_TRUE(ZTCanvasPreview::ReadRecord(db, 1, w, h, png));
        auto image = ZTCanvasPreview::ReadImage(db, 1, nullptr);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetWidth(), w);
        EXPECT_EQ(image->GetChannelOrder(), 33);
        db.Close();
        const std::string path = testkit::CurrentPrefix() + "/preview.png";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.GetBytes()), png.GetSize());
        // Pillow decodes the stored bytes independently of the document code. The resolution is
        // rounded because PNG holds whole pixels per metre: 72 dots an inch becomes 2835, which
        // reads back as slightly more than 72.
        const auto answer = testkit::RunPython(
            "import sys\nfrom PIL import Image\n"
            "for line in sys.stdin:\n"
            "    im = Image.open(line.strip())\n"
            "    print(im.size[0], im.size[1], im.mode, *im.getpixel((5, 5)), round(im.info.get('dpi', (0, 0))[0]))\n",
            {path});
        ASSERT_EQ(answer.size(), 1u);
        EXPECT_EQ(answer[0], std::to_string(w) + " " + std::to_string(h) + " RGBA 255 128 0 255 72");
        // The second pass makes a new project, so it must start without the first pass's file for
        // its canvas to be number 1 and the only row.
        std::filesystem::remove(file.host);
    }
}

TEST_F(CanvasPreviewTest, APictureRedrawnBetweenSavesIsEncodedAgainAndAnUnchangedOneKeepsItsBytes) {
    // Opens the file anew on each call and copies the bytes out, so that pictures from different
    // saves can be compared after their database is closed. It uses EXPECT because an ASSERT
    // cannot be used in a function that returns a value.
    auto stored = [&] {
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 1);
        int32_t w = 0, h = 0;
        ZTData png;
        EXPECT_TRUE(ZTCanvasPreview::ReadRecord(db, 1, w, h, png));
        db.Close();
        return std::string(reinterpret_cast<const char*>(png.GetBytes()), size_t(png.GetSize()));
    };
    Project project;
    auto canvas = ZTCanvas::Create(project.root);
    canvas->Setup(SLength{400, 0}, SLength{300, 0}, 72.0, 1);
    FillCanvas(canvas);
    SaveCanvas(file, project, canvas);
    const std::string first = stored();
    SaveCanvas(file, project, canvas);
    EXPECT_EQ(stored(), first);
    // Part of the layer drawn again in another colour: the next save's picture shows it.
    auto layer = canvas->GetLayerManager()->GetRoot()->GetChildAt(0);
    const uint32_t opaque = 0xFFFFFFFF;
    const SRect part{0, 0, 100, 100};
    ZTVOffscreen::FillRect(layer->GetRenderOffscreen().get(), part, SVColorValue{0x00000000, 0xFFFFFFFF, 0}, &opaque);
    // FillRect is handed only the layer's offscreen, so the change has to be passed up to the
    // parents separately; the picture is made from their composite, which would otherwise have no
    // word of the redrawn area.
    layer->PropagateRectToParent(part, layer, true);
    SaveCanvas(file, project, canvas);
    const std::string second = stored();
    EXPECT_NE(second, first);
    SaveCanvas(file, project, canvas);
    // The new picture is kept across an unchanged save just as the first one was.
    EXPECT_EQ(stored(), second);
    // A canvas drawn the same way that never encoded a picture gives the same bytes.
    Project other;
    auto fresh = ZTCanvas::Create(other.root);
    fresh->Setup(SLength{400, 0}, SLength{300, 0}, 72.0, 1);
    FillCanvas(fresh);
    auto freshLayer = fresh->GetLayerManager()->GetRoot()->GetChildAt(0);
    // No rectangle is passed to the parents here: this canvas has not been saved yet, so it has no
    // earlier picture that could be out of date.
    ZTVOffscreen::FillRect(freshLayer->GetRenderOffscreen().get(), part, SVColorValue{0x00000000, 0xFFFFFFFF, 0},
                           &opaque);
    // The helper reads the picture of canvas 1, so the fresh canvas needs a new file to get that
    // number.
    std::filesystem::remove(file.host);
    SaveCanvas(file, other, fresh);
    EXPECT_EQ(stored(), second);
}

TEST_F(CanvasPreviewTest, EachCanvasReadsItsOwnPictureAndAReopenedCanvasKeepsIt) {
    {
        Project project;
        auto first = ZTCanvas::Create(project.root);
        first->Setup(SLength{400, 0}, SLength{300, 0}, 72.0, 1);
        auto second = ZTCanvas::Create(project.root);
        second->Setup(SLength{800, 0}, SLength{600, 0}, 72.0, 1);
        FillCanvas(first);
        FillCanvas(second);
        SaveCanvas(file, project, first);
        SaveCanvas(file, project, second);
    }
    ZTDB db;
    db.Open(kDBKindSQLite, file.path, 0);
    int32_t w = 0, h = 0;
    // The sizes are asked for in the reverse of saving order, so an answer that merely took the
    // first or the last row would show. Canvas 3 does not exist and gives false.
    ASSERT_TRUE(ZTCanvasPreview::ReadImageSize(db, 2, w, h));
    EXPECT_EQ(w, 800);
    ASSERT_TRUE(ZTCanvasPreview::ReadImageSize(db, 1, w, h));
    EXPECT_EQ(w, 400);
    EXPECT_FALSE(ZTCanvasPreview::ReadImageSize(db, 3, w, h));
    db.Close();

    // Opened at level 2, the composite's matching level comes straight from the picture.
    {
        OpenedProject opened(file, 2, 2);
        ASSERT_TRUE(opened.canvas);
        // The width of 800 tells that canvas 2 was opened, and the allocated block tells that its
        // level holds pixels and not just a size.
        auto level0 = opened.canvas->GetMipmap()->GetLevel(0);
        EXPECT_TRUE(level0->IsBlockAllocated(0));
        EXPECT_EQ(level0->GetWidth(), 800);
    }
    // A row without its picture reads as none.
    Sqlite3(file.host, "UPDATE CanvasPreview SET ImageData = NULL WHERE CanvasId = 1;\n");
    db.Open(kDBKindSQLite, file.path, 1);
    EXPECT_FALSE(ZTCanvasPreview::ReadImageSize(db, 1, w, h));
    EXPECT_FALSE(ZTCanvasPreview::ReadImage(db, 1, nullptr));
    db.Close();

    // Opened whole and saved again, the canvas renders its picture anew.
    {
        OpenedProject opened(file, 3, 2);
        ASSERT_TRUE(opened.canvas);
        opened.Save();
    }
    // Both rows are still there: saving canvas 2 neither doubles its own row nor removes canvas
    // 1's row, whose picture was cleared above.
    EXPECT_EQ(Sqlite3(file.host, "SELECT CanvasId FROM CanvasPreview ORDER BY CanvasId;\n"), "1\n2\n");
}

TEST_F(CanvasPreviewTest, MipmapLevelsAndTheirStoredChain) {
    Project project;
    auto canvas = NewCanvas(project, 300, 200);
    auto owner = ZTLayer::Create(canvas);
    auto tall = ZTVOffscreen::CreateElement(owner);
    // Halving 4000 gives 2000, 1000, 500, 250 and 125, six levels with the base. Widths round down
    // on the way: 127, 63, 31, 15, 7, 3. Level 5 is 1/32 of the base, hence 3.125 percent, and
    // asking for a level past the last throws.
    tall->InitKind(127, 4000, 1, 33);
    auto mipmap = ZTMipmap::Create(owner);
    mipmap->ResetToBase(tall);
    mipmap->BuildLevels(0, 0, false);
    ASSERT_EQ(mipmap->GetLevelCount(), 6);
    EXPECT_EQ(mipmap->GetLevel(5)->GetHeight(), 125);
    EXPECT_EQ(mipmap->GetLevel(5)->GetWidth(), 3);
    EXPECT_EQ(mipmap->GetLevelScale(5), 3.125);
    EXPECT_THROW(mipmap->GetLevel(6), std::out_of_range);
    auto small = ZTVOffscreen::CreateElement(owner);
    // A picture only 3 pixels wide gets no reduced level, where layer A below gets a half and a
    // quarter. The count of 1 also shows that the reset dropped the six levels of the tall
    // picture.
    small->InitKind(3, 100, 1, 33);
    mipmap->ResetToBase(small);
    mipmap->BuildLevelsToQuarter(0, 0, false);
    EXPECT_EQ(mipmap->GetLevelCount(), 1);

    // A layer with three levels, written; then its chain damaged in the file.
    auto root = canvas->GetLayerManager()->GetRoot();
    auto a = AddRaster(canvas, root, "A");
    a->UpdateMipmapsToQuarter(SRect{0, 0, 64, 64}, true);
    ASSERT_EQ(a->GetRenderMipmap()->GetLevelCount(), 3);
    SaveCanvas(file, project, canvas);
    const std::string id = std::to_string(a->GetRenderMipmap()->GetMainId());
    // Opens the file afresh each time, so every count comes from the rows as just damaged and not
    // from a chain in memory; -1 stands for a failed open and matches no expected count.
    auto levelsRead = [&] {
        OpenedProject opened(file, 3);
        EXPECT_TRUE(opened.canvas);
        if (!opened.canvas) return -1;
        return opened.canvas->GetLayerManager()->GetRoot()->GetChildAt(0)->GetRenderMipmap()->GetLevelCount();
    };
    EXPECT_EQ(levelsRead(), 3);
    Sqlite3(file.host, "UPDATE Mipmap SET MipmapCount = 2 WHERE MainId = " + id + ";\n");
    // The stored count cuts the chain short even though the rows link on to a third level.
    EXPECT_EQ(levelsRead(), 2);
    Sqlite3(file.host, "UPDATE Mipmap SET MipmapCount = 50 WHERE MainId = " + id + ";\n");
    EXPECT_EQ(levelsRead(), 3);  // the last level's link ends the chain
    // A link back to the first level: each row is read once.
    Sqlite3(file.host, "UPDATE MipmapInfo SET NextIndex = (SELECT BaseMipmapInfo FROM Mipmap WHERE MainId = " + id +
                           ") WHERE NextIndex = 0;\n");
    // The count is still 50 from the step before, so it cannot be what stops a chain that now runs
    // in a circle.
    EXPECT_EQ(levelsRead(), 3);
    EXPECT_EQ(Sqlite3(file.host, "PRAGMA integrity_check;\n"), "ok\n");
}

// A layer whose stored chain of levels ends at its base (a damaged link): its reduced views show it reduced,
// and a save after them leaves its chain as stored.
TEST_F(CanvasPreviewTest, APictureWhoseStoredChainEndsAtItsBaseIsDrawnReducedAndItsChainKept) {
    constexpr int32_t kW = 300, kH = 200;
    Project project;
    auto canvas = NewCanvas(project, kW, kH);
    auto a = AddRaster(canvas, canvas->GetLayerManager()->GetRoot(), "A", kW, kH);
    // Red on the left half, nothing on the right.
    const uint32_t opaque = 0xFFFFFFFF;
    ZTVOffscreen::FillRect(a->GetRenderOffscreen().get(), SRect{0, 0, kW / 2, kH}, SVColorValue{opaque, 0, 0}, &opaque);
    a->UpdateMipmapsToQuarter(SRect{0, 0, kW, kH}, true);
    SaveCanvas(file, project, canvas);
    const std::string id = std::to_string(a->GetRenderMipmap()->GetMainId());
    // Only the row of A's base level is changed: with its link at 0 the half and quarter rows stay
    // in the file but can no longer be reached. The tables are read after this, so the later
    // comparison is with the damaged state.
    Sqlite3(file.host, "UPDATE MipmapInfo SET NextIndex = 0 WHERE MainId = (SELECT BaseMipmapInfo FROM Mipmap WHERE MainId = " +
                           id + ");\n");
    const std::string chain = "SELECT * FROM Mipmap; SELECT * FROM MipmapInfo;\n";
    const std::string stored = Sqlite3(file.host, chain);
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    ASSERT_EQ(opened.canvas->GetLayerManager()->GetRoot()->GetChildAt(0)->GetRenderMipmap()->GetLevelCount(), 1);
    for (int32_t zoom : {100, 50, 25}) {
        ZTRender render;
        render.SetShowBackground(0);
        render.SetCanvas(opened.canvas);
        render.SetViewTransform(zoom, 0, 0, 0);
        const testkit::Plane view = rendertest::DrawView(render);
        // At 50 % the samples are at x = 37 and x = 112 of a view 150 wide. Were the picture drawn
        // at full size, its red half would reach x = 150 and the second sample would be red, which
        // is how the mistake would show.
        const int32_t y = kH / 2 * zoom / 100;
        // A quarter of the way across is red, three quarters is the empty half.
        EXPECT_EQ(view.At(y, kW / 4 * zoom / 100)[0], 255) << zoom << " %";
        EXPECT_EQ(view.At(y, kW * 3 / 4 * zoom / 100)[0], 0) << zoom << " %: the picture is drawn at its full size";
    }
    opened.Save();
    opened.db.Close();
    EXPECT_EQ(Sqlite3(file.host, chain), stored);
}

TEST_F(CanvasPreviewTest, AStoredRefreshCounterAtTheEndOfItsRangeStartsAgainInsteadOfOverflowing) {
    Project project;
    auto canvas = NewCanvas(project, 300, 200);
    AddRaster(canvas, canvas->GetLayerManager()->GetRoot(), "A");
    SaveCanvas(file, project, canvas);
    std::string sets;
    // Sets the counters of the seven thumbnail sizes to the largest 32-bit signed value, in the
    // rows of all layers.
    for (const char* size : {"Smaller", "Small", "Middle", "Large", "Larger", "Middle2x", "Larger2x"})
        sets += std::string(sets.empty() ? "" : ", ") + "Thumbnail" + size + "NeedRefresh = 2147483647";
    Sqlite3(file.host, "UPDATE LayerThumbnail SET " + sets + ";\n");
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto read = opened.canvas->GetLayerManager()->GetRoot()->GetChildAt(0)->GetRenderThumbnail();
    ASSERT_TRUE(read);
    // A new main colour makes the counters advance; one step past the maximum would overflow, so
    // each of them has to come out positive.
    read->SetMainColor(ZTRGBColor(uint8_t(4), uint8_t(5), uint8_t(6)));
    for (int32_t cell = 0; cell < 7; ++cell) EXPECT_GT(read->GetCounter(cell), 0) << "cell " << cell;
}

TEST_F(CanvasPreviewTest, ThumbnailSettingsRoundTrip) {
    Project project;
    auto canvas = NewCanvas(project, 300, 200);
    auto a = AddRaster(canvas, canvas->GetLayerManager()->GetRoot(), "A");
    auto thumbnail = a->GetRenderThumbnail();
    ASSERT_TRUE(thumbnail);
    thumbnail->SetMainColor(ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)));
    thumbnail->SetFixMode(0);
    thumbnail->SetColorType(SLayerColorType{1, 1, 0});
    // Taken after the setters, so that it is the value the save writes and the reopened thumbnail
    // must give back.
    const int32_t counter = thumbnail->GetCounter(3);
    SaveCanvas(file, project, canvas);
    // The main colour's bytes are widened by repeating them: a red of 1 is stored as 0x01010101,
    // which is 16843009.
    EXPECT_EQ(Sqlite3(file.host, "SELECT ThumbnailFixMode, ThumbnailCanvasWidth, ThumbnailMainColorRed, "
                                 "ThumbnailColorTypeWhite, ThumbnailPrewviewMaskThreshold FROM LayerThumbnail ORDER BY rowid;\n"),
              "-1|300|0|1|2147483648\n0|300|16843009|0|2147483648\n");  // the root's, then A's
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto read = opened.canvas->GetLayerManager()->GetRoot()->GetChildAt(0)->GetRenderThumbnail();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetFixMode(), 0);
    EXPECT_EQ(read->GetCounter(3), counter);
    EXPECT_EQ(read->GetMainColor(), ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)));
    EXPECT_EQ(read->GetColorType(), (SLayerColorType{1, 1, 0}));
    ASSERT_TRUE(read->GetImage());
    EXPECT_EQ(read->GetImage()->GetWidth(), 512);
}
