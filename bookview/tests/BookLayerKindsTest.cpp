// Every row of the layer-kind views table as the book shows a page of a layered project: the canvas exported
// and written at its own depth, read as a book's cover and drawn flat at the book view's zooms. At 100 % the
// one-byte page is the export as the book's texture holds it; the page of a two-byte canvas draws within the
// table's tolerance of the one-byte canvas's at each zoom, and a zoom that reduces the page by a whole factor
// draws the 100 % page reduced.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bookview/ZTBookViewerBook.h"
#include "bookview/ZTBookViewerPageDrawer.h"
#include "bookview/ZTBookViewerPageImages.h"
#include "bookview/tests/BookFixture.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/graphics/ZTPng.h"
#include "testkit/LayerKindBuilders.h"

using namespace layerkindtest;

namespace {

// The flat view's zooms: 100 %, and those its wheel steps of a tenth reach, two of them whole reductions.
constexpr int32_t kBookZooms[] = {100, 50, 30, 20};
constexpr int32_t kPngOrder = 33;
constexpr double kPageResolution = 72.0;

// The image written as a PNG file at the fastest level: the book's reader is what is under test, not the
// writer's packing, which costs the most at its default level.
bool WriteFastPng(const std::string& unixPath, const std::shared_ptr<ZTVOffscreen>& image, int32_t bytes) {
    auto parameter = std::make_shared<ZTPngParameter>();
    parameter->SetFilterType(0);
    parameter->SetCompressionLevel(1);
    auto memory = std::make_shared<ZTDataStream>();
    bool written = false;
    {
        ZTExportStream stream(memory);
        written = WriteImageStreamWithParameter(stream, 0, ZTString("png"), image, kPngOrder, bytes, 8 * bytes,
                                                kPageResolution, false, false, parameter, nullptr, nullptr);
        stream.Flush();
    }
    if (!written) return false;
    std::ofstream file(unixPath, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(memory->GetBytes()), std::streamsize(memory->GetSize()));
    return bool(file);
}

struct BookPage {
    // The page at each of the zooms.
    std::vector<testkit::Plane> drawn;
    // The export resampled to the page's texture and back to its size, as the book holds it (one byte only).
    testkit::Plane asTextured;
    // The export, and the canvas's 100 % view (one byte only): a page drawn from a blank or partial export is
    // not the canvas.
    testkit::Plane exported, view;
};

class BookLayerKinds : public LayerKindFixture {
protected:
    // The book draws its built-in spine picture through the package's image services.
    void SetUp() override {
        LayerKindFixture::SetUp();
        InstallResourceServices();
        InstallResourceImageServices();
    }
    void TearDown() override {
        SetResourceImageServices(SResourceImageServices{});
        LayerKindFixture::TearDown();
    }

    // The row's page as the flat view draws a two-page book whose front cover it is.
    BookPage Drawn(const testkit::LayerViewRow& row, int32_t bytes) {
        BookPage page;
        const auto tree = Tree(row, bytes);
        const auto image = Exported(tree);
        EXPECT_TRUE(image) << "exported, " << bytes << " bytes";
        if (!image) return page;
        // The one-byte page alone is held against its export and the view.
        if (bytes == 1) {
            const auto texture =
                ResampleToSize(image, NextPowerOfTwoTexture(row.width), NextPowerOfTwoTexture(row.height));
            const auto textured = ResampleToSize(texture, row.width, row.height);
            page.asTextured = rendertest::PlaneOf(*textured, textured->GetBounds());
            page.exported = rendertest::PlaneOf(*image, image->GetBounds());
            page.view = DrawAtZoom(tree, 100);
        }
        const std::string name = "page" + std::to_string(bytes) + ".png";
        EXPECT_TRUE(WriteFastPng(booktest::Unix(name), image, bytes)) << "page written, " << bytes << " bytes";
        auto book = std::make_shared<ZTBookViewerBook>();
        book->Load(booktest::BookTest::Binding("", {{name, ""}, {name, ""}}, "book" + std::to_string(bytes) + ".xml"));
        std::shared_ptr<ZTVOffscreen> cover;
        book->GetPageImage(cover, 0);
        EXPECT_TRUE(cover) << "the cover read, " << bytes << " bytes";
        if (!cover) return page;
        const SSize spread = book->GetSpreadPixelSize(0);
        EXPECT_EQ(spread.height, row.height) << "the page keeps its size";
        // The cover stands first in the spread as its left page or in a book without covers, else after the
        // empty left half.
        const bool first = book->GetLeftPageIndex(0) == 0 || !book->HasCovers();
        for (const int32_t zoom : kBookZooms) {
            ZTBookViewerPageDrawer drawer;
            drawer.SetBook(book);
            drawer.ZoomAt(zoom / 100.0, 0, 0);
            const int32_t w = int32_t(std::lround(spread.width * zoom / 100.0)), h = row.height * zoom / 100;
            const int32_t pageWidth = row.width * zoom / 100, left = first ? 0 : w - pageWidth;
            const auto target = booktest::DrawnByDrawer(drawer, w, h, SRect{0, 0, w, h});
            page.drawn.push_back(rendertest::PlaneOf(*target, SRect{left, 0, left + pageWidth, h}));
        }
        return page;
    }
};

// The book takes the exported page, whose every mode the export's own runner draws at both depths: here the
// rows of the kinds' own modes, at every opacity and placement.
TEST_F(BookLayerKinds, EveryRowsPageDrawsAtTwoBytesAsAtOneAndReducedAsAtFullSize) {
    for (LayerKind kind : testkit::LayerKinds())
        for (const testkit::LayerViewRow& row : testkit::LayerViewRows(kind)) {
            if (!testkit::InTheKindsOwnModes(row)) continue;
            SCOPED_TRACE(RowName(row));
            BookPage pages[std::size(testkit::kViewDepths)];
            for (size_t d = 0; d < std::size(testkit::kViewDepths); ++d) {
                pages[d] = Drawn(row, testkit::kViewDepths[d]);
                ASSERT_EQ(pages[d].drawn.size(), std::size(kBookZooms)) << testkit::kViewDepths[d] << " bytes";
            }
            EXPECT_LE(Worst(pages[0].exported, pages[0].view), testkit::kDepthViewTolerance)
                << "the export against the view";
            EXPECT_LE(Worst(pages[0].drawn[0], pages[0].asTextured), testkit::kDepthViewTolerance)
                << "the page at 100 % against the export as its texture holds it";
            for (size_t z = 0; z < std::size(kBookZooms); ++z) {
                const int32_t zoom = kBookZooms[z];
                if (testkit::DepthsCompared(kind, row.mode, row.opacity, zoom)) {
                    EXPECT_LE(Worst(pages[0].drawn[z], pages[1].drawn[z]), testkit::kDepthViewTolerance)
                        << "two bytes against one at " << zoom << " %";
                }
                if (zoom == 100 || !testkit::IsWholeReduction(zoom)) continue;
                for (size_t d = 0; d < std::size(testkit::kViewDepths); ++d)
                    EXPECT_LE(Worst(pages[d].drawn[z], Reduced(pages[d].drawn[0], 100 / zoom)),
                              testkit::ZoomViewTolerance(zoom))
                        << zoom << " % against 100 % reduced, " << testkit::kViewDepths[d] << " bytes";
            }
        }
}

} // namespace
