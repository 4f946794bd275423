// A layer's pixels and its mask through save, open, edit and save again: every block against the values
// written, whatever level the project is opened at and in copies made after an open.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "framework/document/canvas/ZTCanvasPreview.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/PythonOracle.h"

using namespace projecttest;

namespace {

// What one block should hold: nothing (never drawn), or one 8-bit value per channel, alpha first.
using BlockValue = std::optional<std::array<uint32_t, 4>>;
using ImageModel = std::vector<BlockValue>;

constexpr int32_t kWidth = 600, kHeight = 400;

uint32_t Full(uint32_t v8) { return v8 * 0x01010101u; }

void FillBlock(ZTVOffscreen& image, ImageModel& model, int32_t index, const std::array<uint32_t, 4>& v) {
    SRect rect = image.BlockRect(index);
    rect.Intersect(image.GetBounds());
    const uint32_t alpha = Full(v[0]);
    ASSERT_EQ(ZTVOffscreen::FillRect(&image, rect, SVColorValue{Full(v[1]), Full(v[2]), Full(v[3])}, &alpha), 1);
    model[size_t(index)] = v;
}

// Corners and middle of every block.
void ExpectImage(ZTVOffscreen& image, const ImageModel& model, bool colour, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(image.GetWidth(), kWidth);
    ASSERT_EQ(image.GetHeight(), kHeight);
    ASSERT_EQ(size_t(image.GetBlockCount()), model.size());
    ASSERT_EQ(image.GetChannelOrder(), colour ? 33 : 1);
    for (int32_t i = 0; i < image.GetBlockCount(); ++i) {
        SRect r = image.BlockRect(i);
        r.Intersect(image.GetBounds());
        const SPoint points[] = {{r.left, r.top}, {r.right - 1, r.bottom - 1}, {(r.left + r.right) / 2, (r.top + r.bottom) / 2}};
        for (const SPoint& p : points) {
            const auto px = rendertest::ReadPixel(image, p.x, p.y);
            const auto& want = model[size_t(i)];
            if (!want) {
                EXPECT_EQ(px.alpha, 0u) << "block " << i << " at " << p.x << "," << p.y;
                continue;
            }
            EXPECT_EQ(px.alpha, (*want)[0]) << "block " << i << " at " << p.x << "," << p.y;
            // Colour channels lie blue first.
            if (colour) {
                for (int32_t c = 0; c < 3; ++c)
                    EXPECT_EQ(px.c[c], (*want)[size_t(3 - c)]) << "block " << i << " channel " << c;
            }
        }
    }
}

class LayerPixelsFileTest : public ProjectTest {
protected:
    // Root: A, a raster layer with a mask; five of its six blocks drawn, four of the mask's.
    void WriteSample() {
        Project project;
        auto canvas = NewCanvas(project, kWidth, kHeight);
        auto root = canvas->GetLayerManager()->GetRoot();
        auto a = AddRaster(canvas, root, "A", kWidth, kHeight);
        auto image = a->GetRenderOffscreen();
        ASSERT_TRUE(image);
        ASSERT_EQ(image->GetBlockCount(), 6) << "the sample expects blocks of 256 pixels";
        pixels.assign(size_t(image->GetBlockCount()), std::nullopt);
        for (int32_t i = 0; i < image->GetBlockCount(); ++i)
            if (i != 4) FillBlock(*image, pixels, i, {255, uint32_t(40 * i + 10), uint32_t(200 - 30 * i), uint32_t(7 * i)});
        auto mask = ZTVOffscreen::CreateElement(a);
        mask->InitAlpha(kWidth, kHeight, 1);
        a->SetMaskOffscreen(mask, true);
        maskModel.assign(size_t(mask->GetBlockCount()), std::nullopt);
        for (int32_t i : {0, 2, 3, 5}) FillBlock(*mask, maskModel, i, {uint32_t(50 + 40 * i), 0, 0, 0});
        SaveCanvas(file, project, canvas);
    }
    std::shared_ptr<ZTLayer> LayerA(const std::shared_ptr<ZTCanvas>& canvas) {
        auto manager = canvas ? canvas->GetLayerManager() : nullptr;
        return manager ? manager->GetRoot()->GetChildAt(0) : nullptr;
    }
    void ExpectLayer(const std::shared_ptr<ZTLayer>& a, const std::string& what) {
        ASSERT_TRUE(a) << what;
        ASSERT_TRUE(a->GetRenderOffscreen()) << what;
        ASSERT_TRUE(a->GetMaskOffscreen()) << what;
        ExpectImage(*a->GetRenderOffscreen(), pixels, true, what + ": pixels");
        ExpectImage(*a->GetMaskOffscreen(), maskModel, false, what + ": mask");
        // Level 0 of each mipmap is the image itself.
        EXPECT_EQ(a->GetRenderMipmap()->GetBaseLevel(), a->GetRenderOffscreen()) << what;
        EXPECT_EQ(a->GetMaskMipmap()->GetBaseLevel(), a->GetMaskOffscreen()) << what;
    }

    DBFile file = FileInRoot("pixels.clip");
    ImageModel pixels, maskModel;
};

} // namespace

TEST_F(LayerPixelsFileTest, PixelsAndMaskSurviveOpenAtEveryLevelEditAndSave) {
    WriteSample();
    for (int32_t level : {1, 2, 3}) {
        OpenedProject opened(file, level);
        ASSERT_TRUE(opened.canvas);
        if (level < 3) {
            ASSERT_TRUE(opened.canvas->Load(opened.db, 3, false));
        }
        ExpectLayer(LayerA(opened.canvas), "opened at level " + std::to_string(level));
    }
    {
        // One block of each image changes; the untouched ones stay as written.
        OpenedProject opened(file, 3);
        auto a = LayerA(opened.canvas);
        ASSERT_TRUE(a);
        FillBlock(*a->GetRenderOffscreen(), pixels, 1, {255, 1, 2, 3});
        FillBlock(*a->GetMaskOffscreen(), maskModel, 4, {99, 0, 0, 0});
        a->NotifyChanged();
        opened.canvas->NotifyChanged();
        opened.Save();
        ExpectLayer(a, "after the save, in memory");
    }
    {
        OpenedProject opened(file, 3);
        ExpectLayer(LayerA(opened.canvas), "reopened after the edit");
        // An unchanged reopen and save keeps them too.
        opened.canvas->NotifyChanged();
        opened.Save();
    }
    OpenedProject opened(file, 3);
    ExpectLayer(LayerA(opened.canvas), "reopened after a second save");
}

TEST_F(LayerPixelsFileTest, CopiesMadeAfterAnOpenKeepThePixels) {
    WriteSample();
    for (bool withMipmaps : {false, true}) {
        SCOPED_TRACE(withMipmaps);
        const DBFile copyFile = FileInRoot(withMipmaps ? "copy2.clip" : "copy1.clip");
        {
            OpenedProject source(file, 3);
            ASSERT_TRUE(source.canvas);
            Project target;
            auto copy = ZTCanvas::Duplicate(source.canvas, target.root, withMipmaps);
            ExpectLayer(LayerA(copy), "the copy");
            SaveCanvas(copyFile, target, copy);
        }
        OpenedProject reopened(copyFile, 3);
        ExpectLayer(LayerA(reopened.canvas), "the copy reopened");
    }
    // A layer duplicated inside the opened canvas.
    OpenedProject source(file, 3);
    auto a = LayerA(source.canvas);
    ASSERT_TRUE(a);
    ExpectLayer(ZTLayer::DuplicateWithMask(source.canvas, a, false, false), "a duplicated layer");
}

TEST_F(LayerPixelsFileTest, StoredPreviewShowsThePixelsAfterAnOpen) {
    // The composite of the sample is layer A alone over a clear root, through its mask.
    WriteSample();
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        opened.canvas->NotifyChanged();
        opened.Save();
    }
    ZTDB db;
    db.Open(kDBKindSQLite, file.path, 1);
    int32_t w = 0, h = 0;
    ZTData png;
    ASSERT_TRUE(ZTCanvasPreview::ReadRecord(db, 1, w, h, png));
    db.Close();
    ASSERT_EQ(w, kWidth);
    const std::string path = testkit::CurrentPrefix() + "/preview.png";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.GetBytes()), png.GetSize());
    // The middle of each block, read by an outside decoder.
    std::string script = "import sys\nfrom PIL import Image\nim = Image.open(sys.stdin.readline().strip()).convert('RGBA')\n";
    std::vector<std::string> expected;
    for (int32_t i = 0; i < 6; ++i) {
        const int32_t x = (i % 3) * 256 + 40, y = (i / 3) * 256 + 40;
        script += "print(*im.getpixel((" + std::to_string(x) + ", " + std::to_string(y) + ")))\n";
        const auto& v = pixels[size_t(i)];
        const auto& m = maskModel[size_t(i)];
        // Opaque pixels through the mask: its value is the alpha; where the mask has no block nothing shows.
        if (v && m) {
            expected.push_back(std::to_string((*v)[1]) + " " + std::to_string((*v)[2]) + " " + std::to_string((*v)[3]) +
                               " " + std::to_string((*m)[0]));
        } else {
            expected.push_back("255 255 255 0");  // the composite's initial colour
        }
    }
    const auto answer = testkit::RunPython(script, {path});
    EXPECT_EQ(answer, expected);
}
