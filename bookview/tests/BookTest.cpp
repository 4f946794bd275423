// The book: normalisation and spreads, image paths, page images (sizes, crops against Pillow, gutter
// bands against a numpy model), the cache's eviction, many threads at once, and the spine.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "bookview/ZTBookViewerBook.h"
#include "bookview/ZTBookViewerBookBinderDocument.h"
#include "bookview/ZTBookViewerPageImages.h"
#include "bookview/tests/BookFixture.h"
#include "framework/graphics/ZTImageFile.h"
#include "testkit/ImagePlanes.h"

using namespace Zantor;
using booktest::PageFile;
using booktest::Win;

namespace {

class BookPages : public booktest::BookTest {
protected:
    // Entries that all name one picture and carry no crop attributes, for tests in which the
    // number of pages matters and not their content.
    std::vector<PageFile> Named(int count, const std::string& name = "page.png") {
        return std::vector<PageFile>(size_t(count), PageFile{name, ""});
    }
};

TEST_F(BookPages, NormalisesToCoversFirstAndLastWithAnEvenCount) {
    MakeImages({"page.png 4 4 255,0,0"});
    {
        ZTBookViewerBook book;
        // With bind 1 and start 1 a blank goes in front, which makes 11 pages. That is odd, so
        // another blank goes in before the last page: 12 in all, with the last page given still
        // the back cover.
        book.Load(Binding("<Bind>1</Bind><Start>1</Start>", Named(10)));
        ASSERT_EQ(book.GetPageCount(), 12);
        EXPECT_EQ(book.GetStart(), 0);
        const auto& pages = book.GetPages();
        EXPECT_FALSE(pages[0].ImagePath);
        EXPECT_EQ(pages[0].Number, 0);
        for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11}) EXPECT_TRUE(pages[size_t(i)].ImagePath) << i;
        EXPECT_FALSE(pages[10].ImagePath);
        // The inserted blank is numbered after the pages that were given, so the numbers at the
        // end run 11, 10 and do not follow the index.
        EXPECT_EQ(pages[10].Number, 11);
        EXPECT_EQ(pages[11].Number, 10);
    }
    {
        ZTBookViewerBook book;
        // Bind 0 with start 1 needs no blank in front. Nine pages are odd, so a single blank lands
        // at index 8 and the ninth page moves to index 9.
        book.Load(Binding("<Bind>0</Bind><Start>1</Start>", Named(9)));
        ASSERT_EQ(book.GetPageCount(), 10);
        EXPECT_FALSE(book.GetPages()[8].ImagePath);
        EXPECT_EQ(book.GetPages()[8].Number, 9);
        // With bind 0 the left half shows page s and the right half s + 1. Spread 0 is the front
        // cover alone, on the right, and -1 stands for an empty half.
        EXPECT_EQ(book.GetLeftPageIndex(1), 1);
        EXPECT_EQ(book.GetRightPageIndex(1), 2);
        EXPECT_EQ(book.GetRightPageIndex(0), 0);
        EXPECT_EQ(book.GetLeftPageIndex(0), -1);
    }
}

TEST_F(BookPages, NamesTheSpreadsAndThePagesOnTheirHalves) {
    MakeImages({"page.png 4 4 255,0,0"});
    ZTBookViewerBook book;
    book.Load(Binding("<Bind>1</Bind><Start>0</Start>", Named(4)));
    ASSERT_EQ(book.GetPageCount(), 4);
    // No real spread has the value -7, so it shows whether a failed call left the variable alone.
    int32_t s = -7;
    // Spreads are named by their lower page: 0 for the front cover, then the odd numbers. Four
    // pages give 0, 1 and 3, and nothing follows 3.
    EXPECT_TRUE(book.GetNextSpread(s, 0));
    EXPECT_EQ(s, 1);
    EXPECT_TRUE(book.GetNextSpread(s, 1));
    EXPECT_EQ(s, 3);
    s = -7;
    EXPECT_FALSE(book.GetNextSpread(s, 3));
    EXPECT_EQ(s, -7);
    EXPECT_TRUE(book.GetPreviousSpread(s, 1));
    EXPECT_EQ(s, 0);
    EXPECT_FALSE(book.GetPreviousSpread(s, 0));
    // bind 1: right half s, left half s + 1; the covers alone.
    const int32_t table[][3] = {{0, -1, 0}, {1, 1, 2}, {3, 3, -1}};
    // The columns are spread, right page and left page. At spread 3 the left page would be 4, past
    // the end, so the half is empty.
    for (const auto& row : table) {
        EXPECT_EQ(book.GetRightPageIndex(row[0]), row[1]) << row[0];
        EXPECT_EQ(book.GetLeftPageIndex(row[0]), row[2]) << row[0];
    }
    // With bind 1 the front cover counts as the right cover and the back cover as the left one.
    EXPECT_EQ(book.GetRightCoverImage(), book.GetFirstPageImage());
    EXPECT_EQ(book.GetLeftCoverImage(), book.GetLastPageImage());
}

TEST_F(BookPages, AMissingOrBrokenFileGivesTheDefaultsAndNoPages) {
    // The two ways to fail are a file that is not there and XML that breaks off inside an element.
    // Load reports neither by an exception, and the book stays usable with its defaults.
    for (const std::string& path : {booktest::Unix("absent.xml"), booktest::Write("broken.xml", "<B><Story>")}) {
        ZTBookViewerBook book;
        book.Load(Win(path));
        EXPECT_EQ(book.GetPageCount(), 0);
        // Starts at -1 so that the thickness of 0 is known to have been written by GetDimensions.
        double w = 0, h = 0, t = -1;
        book.GetDimensions(w, h, t);
        EXPECT_EQ(w, 210.0);
        EXPECT_EQ(h, 297.0);
        EXPECT_EQ(t, 0.0);
        EXPECT_EQ(book.GetBind(), 1);
        EXPECT_EQ(book.GetContentsName().GetLength(), 0);
    }
}

TEST_F(BookPages, ASizeThatIsNotPositiveKeepsTheDefaults) {
    ZTBookViewerBook book;
    book.Load(Binding("<BookWidth>0</BookWidth><BookHeight>-5</BookHeight>", {}));
    double w = 0, h = 0, t = 0;
    book.GetDimensions(w, h, t);
    EXPECT_EQ(w, 210.0);
    EXPECT_EQ(h, 297.0);
}

TEST_F(BookPages, ASizeOrThicknessThatIsNotFiniteKeepsTheDefaults) {
    ZTBookViewerBook plain;
    // The default thickness is read from a book that states none, so the test need not repeat its
    // value.
    plain.Load(Binding("", {}));
    double w0 = 0, h0 = 0, t0 = 0;
    plain.GetDimensions(w0, h0, t0);
    // Written out in digits, a number past the largest double reads as infinite.
    const std::string huge = "1" + std::string(400, '0');
    // Besides infinity and NaN the list has finite numbers with very many digits, and these keep
    // the defaults too. The last one would round to 1.0 as a double; a width of 210 shows that it
    // was refused and not rounded.
    for (const std::string& v : {std::string("inf"), std::string("nan"), huge, huge + ".5", std::string("99999999999999999999"),
                                 "0." + std::string(19, '0') + "1", "1." + std::string(30, '0') + "1"}) {
        const char* value = v.c_str();
        ZTBookViewerBook book;
        book.Load(Binding("<BookWidth>" + v + "</BookWidth><BookHeight>" + v + "</BookHeight><CoverThickness>" + v +
                              "</CoverThickness><VolumeThickness>" + v + "</VolumeThickness>",
                          {}));
        double w = 0, h = 0, t = 0;
        book.GetDimensions(w, h, t);
        EXPECT_EQ(w, 210.0) << value;
        EXPECT_EQ(h, 297.0) << value;
        EXPECT_EQ(t, t0) << value;
    }
}

TEST_F(BookPages, ThicknessCountsLoadedCoversAndTheSheetsBetween) {
    MakeImages({"page.png 4 4 255,0,0"});
    ZTBookViewerBook book;
    // Seven pages become eight by a blank before the last, so the entry changed below ends up as
    // the back cover.
    auto pages = Named(7);
    pages[6].name = "absent.png";  // the back cover has no image
    book.Load(Binding("<CoverThickness>0.5</CoverThickness><VolumeThickness>0.2</VolumeThickness>", pages));
    ASSERT_EQ(book.GetPageCount(), 8);
    double w = 0, h = 0, t = 0;
    book.GetDimensions(w, h, t);
    // Only the front cover has an image, so the cover thickness counts once. The six pages between
    // the covers, the blank included, are three sheets of 0.2 + 0.1 each: 0.5 + 0.9 = 1.4.
    EXPECT_DOUBLE_EQ(t, 0.5 + (0.2 + 0.1) * 3);
}

TEST_F(BookPages, ResolvesImagePathsAgainstTheBindingFile) {
    MakeImages({"beside.png 4 4 1,2,3"});
    // The same picture is named in five ways, to show which of them lead to it. Paths are taken
    // relative to the binding file itself, so two dots strip its name and arrive in its folder.
    const ZTString binding = Binding("", {{"..\\beside.png", ""}, {"beside.png", ""}, {".\\beside.png", ""},
                                          {booktest::Utf8(Win(booktest::Unix("beside.png"))), ""}, {"sub\\beside.png", ""}});
    ZTBookViewerBook book;
    book.Load(binding);
    // Five entries are made even by a blank at index 4, so the last entry is found at index 5.
    ASSERT_EQ(book.GetPageCount(), 6);
    const auto& p = book.GetPages();
    // The assertions come before the comparison because it dereferences both paths.
    ASSERT_TRUE(p[0].ImagePath);
    ASSERT_TRUE(p[1].ImagePath);
    EXPECT_TRUE(ZTString::IsEqual(*p[0].ImagePath, *p[1].ImagePath));
    EXPECT_TRUE(ZTString::IsEqual(*p[0].ImagePath, Win(booktest::Unix("beside.png"))));
    EXPECT_FALSE(p[2].ImagePath);  // below the binding file's own name
    ASSERT_TRUE(p[3].ImagePath);   // absolute, unchanged
    EXPECT_FALSE(p[4].ImagePath);  // the blank before the last
    EXPECT_FALSE(p[5].ImagePath);  // relative to nothing known: unchanged, and missing
}

TEST_F(BookPages, StoresPageImagesAtPowerOfTwoSizes) {
    MakeImages({"big.jpg 1500 2100 gradient", "hundred.png 100 100 gradient", "two.png 2 2 gradient"});
    ZTBookViewerBook book;
    book.Load(Binding("", {{"big.jpg", ""}, {"hundred.png", ""}, {"two.png", ""}, {"big.jpg", ""}}));
    // The columns are page, width and height. Each edge is rounded up by itself, 100 to 128 and
    // 1500 to 2048, so proportions are not kept. 2100 would need 4096 and is capped at 2048.
    const int32_t expected[][3] = {{1, 128, 128}, {2, 2, 2}, {0, 2048, 2048}, {3, 2048, 2048}};
    for (const auto& e : expected) {
        std::shared_ptr<ZTVOffscreen> image;
        book.GetPageImage(image, e[0]);
        ASSERT_TRUE(image) << e[0];
        EXPECT_EQ(image->GetWidth(), e[1]) << e[0];
        EXPECT_EQ(image->GetHeight(), e[2]) << e[0];
    }
    // The smallest edge is 2, even for 0, and the largest 2048. The value 1 << 30 checks that a
    // huge size neither overflows nor keeps the search for a power of two going.
    int32_t table[][2] = {{0, 2}, {1, 2}, {2, 2}, {3, 4}, {100, 128}, {1025, 2048}, {2048, 2048}, {2049, 2048},
                          {1 << 30, 2048}};
    for (const auto& [n, edge] : table) EXPECT_EQ(NextPowerOfTwoTexture(n), edge) << n;
}

// Covers are not shaded, so a crop of power-of-two size comes back exactly as Pillow cuts it.
TEST_F(BookPages, CropsAsPillowCutsAndClipsRectanglesFromTheFile) {
    // Both edges are powers of two, and so are those of the crops below. No resampling takes
    // place, and the bytes can be compared exactly.
    MakeImages({"g.png 256 128 gradient"});
    // The attributes go into the binding file; the box is what Pillow is told to cut for the same
    // result.
    struct CropCase {
        const char* attributes;
        int box[4];  // Pillow's box: left, top, right, bottom
    };
    const CropCase cases[] = {
        {"left=\"64\" top=\"32\" right=\"128\" bottom=\"64\"", {64, 32, 128, 64}},
        // Empty (left equals right): the whole image.
        {"left=\"10\" top=\"20\" right=\"10\" bottom=\"500\"", {0, 0, 256, 128}},
        // Reaching far outside: cut to the image first.
        {"left=\"192\" top=\"96\" right=\"2000000000\" bottom=\"2000000000\"", {192, 96, 256, 128}},
        {"left=\"-2000000000\" top=\"-5\" right=\"32\" bottom=\"16\"", {0, 0, 32, 16}},
        // Wholly outside: nothing left to cut, so the whole image.
        {"left=\"300\" top=\"0\" right=\"400\" bottom=\"50\"", {0, 0, 256, 128}},
    };
    std::vector<std::string> lines;
    int n = 0;
    for (const auto& c : cases) {
        ZTBookViewerBook book;
        // The cropped entry comes first and is therefore the front cover, which gets no gutter
        // shading. The second entry just completes the pair.
        book.Load(Binding("", {{"g.png", c.attributes}, {"g.png", ""}}, "crop" + std::to_string(n) + ".xml"));
        std::shared_ptr<ZTVOffscreen> image;
        book.GetPageImage(image, 0);
        ASSERT_TRUE(image) << c.attributes;
        testkit::Plane plane = testkit::MakePlane(image->GetHeight(), image->GetWidth(), 4);
        plane.bytes = Pixels(image);
        testkit::WritePlane("crop" + std::to_string(n), plane);
        // The counter moves on only here, after the binding and the plane were named with it, so
        // that the script finds the plane that belongs to this box.
        lines.push_back(std::to_string(n++) + " " + std::to_string(c.box[0]) + " " + std::to_string(c.box[1]) + " " +
                        std::to_string(c.box[2]) + " " + std::to_string(c.box[3]));
    }
    // The shapes are compared first, because arrays of different shape could not be compared pixel
    // by pixel.
    const auto answers = testkit::RunPythonWithPlanes(R"PY(
import sys, numpy as np
from PIL import Image
src = Image.open(PREFIX + '/g.png').convert('RGBA')
for line in sys.stdin:
    n, l, t, r, b = map(int, line.split())
    want = np.asarray(src.crop((l, t, r, b)))
    got = load_plane('crop%d' % n)
    print('ok' if got.shape == want.shape and (got == want).all() else 'differs %s %s' % (got.shape, want.shape))
)PY", lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], "ok") << cases[i].attributes;
}

// The page is prepared from the crop in place: the pixels of cropping, shading and resampling one by one.
TEST_F(BookPages, ACroppedInnerPageIsTheCopyShadedAndResampled) {
    MakeImages({"g.png 256 128 gradient"});
    ZTBookViewerBook book;
    book.Load(Binding("<Bind>1</Bind>", {{"g.png", ""}, {"g.png", "left=\"10\" top=\"5\" right=\"200\" bottom=\"100\""},
                                         {"g.png", ""}, {"g.png", ""}}));
    std::shared_ptr<ZTVOffscreen> image;
    book.GetPageImage(image, 1);
    ASSERT_TRUE(image);
    // The steps are repeated by hand in the order that counts. Shading precedes resampling, so the
    // band is measured on the crop: at a ratio of 0.07 it is 13 of 190 columns, and 17 if the page
    // were first enlarged to 256.
    auto copy = CropImage(ReadImageFileWithDefaults(Win(booktest::Unix("g.png"))), SRect{10, 5, 200, 100});
    ShadeGutter(copy, true, ZTBookViewerBook::kGutterRatio);
    auto expected = ResampleToSize(copy, 256, 128);
    ASSERT_TRUE(expected);
    EXPECT_EQ(image->GetWidth(), 256);
    EXPECT_EQ(Pixels(image), Pixels(expected));
}

TEST_F(BookPages, ShadesTheGutterOfInnerPagesAsTheBandFormulaSays) {
    MakeImages({"n.png 256 64 noise"});
    std::vector<std::string> lines;
    for (int bind : {1, 0}) {
        ZTBookViewerBook book;
        // The start value is chosen to suit the bind flag, so that no blank is put in front and
        // indices 1 and 2 are the inner pages in both books.
        book.Load(Binding("<Bind>" + std::to_string(bind) + "</Bind><Start>" + std::to_string(1 - bind) + "</Start>",
                          Named(4, "n.png"), "bind" + std::to_string(bind) + ".xml"));
        for (int index : {1, 2}) {
            std::shared_ptr<ZTVOffscreen> image;
            book.GetPageImage(image, index);
            ASSERT_TRUE(image);
            testkit::Plane plane = testkit::MakePlane(image->GetHeight(), image->GetWidth(), 4);
            plane.bytes = Pixels(image);
            const std::string name = "shade" + std::to_string(bind) + std::to_string(index);
            testkit::WritePlane(name, plane);
            // bind 1: even pages on their right edge, odd on their left; bind 0 the other way round.
            const bool left = (index % 2 == 1) == (bind == 1);
            lines.push_back(name + " " + (left ? "1" : "0"));
        }
    }
    // The band is int(256 * 0.07) = 17 columns wide. On a left edge the black has an alpha of 127
    // in the outermost column, which takes a channel of 200 to 100, and falls to 7 in the
    // innermost. On a right edge it rises from 0 to 119. The alpha channel stays as it is, and the
    // integer rounding is part of what is compared.
    const auto answers = testkit::RunPythonWithPlanes(R"PY(
import sys, numpy as np
from PIL import Image
src = np.asarray(Image.open(PREFIX + '/n.png').convert('RGBA')).astype(np.int64)
w = src.shape[1]
band = int(w * 0.07)
for line in sys.stdin:
    name, left = line.split()
    want = src.copy()
    for i in range(band):
        t = 1.0 - i / band
        a, b = (127.0, 0.0) if left == '1' else (0.0, 127.0)
        alpha = int(a * t + b * (1.0 - t))
        x = i if left == '1' else w - band + i
        want[:, x, :3] = (want[:, x, :3] * (255 - alpha) + 127) // 255
    got = load_plane(name).astype(np.int64)
    print('ok' if (got == want).all() else 'differs at %s' % (np.argwhere(got != want)[:3].tolist(),))
)PY", lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], "ok") << lines[i];
}

TEST_F(BookPages, AFileThatDoesNotDecodeIsAWhitePageAndAPipeIsNone) {
    booktest::Write("text.png", "not an image");
    // A pipe exists as a path but is no regular file, unlike the text file, which can be read but
    // not decoded.
    ASSERT_EQ(mkfifo(booktest::Unix("pipe.png").c_str(), 0600), 0);
    ZTBookViewerBook book;
    book.Load(Binding("", {{"text.png", ""}, {"pipe.png", ""}, {"text.png", ""}, {"text.png", ""}}));
    std::shared_ptr<ZTVOffscreen> image;
    book.GetPageImage(image, 0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 128);
    const auto px = Pixels(image);
    EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 4), (std::vector<uint8_t>{255, 255, 255, 255}));
    // Opening a pipe would wait for a writer; the page has no image instead.
    book.GetPageImage(image, 1);
    // The pointer still held the white page from before, so the call has to clear it and not just
    // leave it alone.
    EXPECT_FALSE(image);
}

TEST_F(BookPages, EvictsTheLeastRecentlyUsedInnerPageAndKeepsTheCovers) {
    MakeImages({"page.png 4 4 9,9,9"});
    ZTBookViewerBook book;
    book.Load(Binding("", Named(32)));
    ASSERT_EQ(book.GetPageCount(), 32);
    // Lists the pages held at the moment. Asking for a loaded image neither loads it nor counts as
    // a use; otherwise these calls would themselves change which page is evicted next.
    auto loaded = [&] {
        std::vector<int> out;
        for (int i = 0; i < book.GetPageCount(); ++i) {
            std::shared_ptr<ZTVOffscreen> image;
            book.GetLoadedPageImage(image, i);
            if (image) out.push_back(i);
        }
        return out;
    };
    // Preloaded: the covers and pages 1 to 6.
    EXPECT_EQ(loaded(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 31}));
    std::shared_ptr<ZTVOffscreen> image;
    book.GetPageImage(image, 1);  // page 2 is now the least recently used
    // Pages 1 to 6 are there already, so these 21 bring the inner pages to 27. With the two
    // covers, which do not count towards the limit, that makes 29.
    for (int i = 7; i <= 27; ++i) book.GetPageImage(image, i);
    // 27 inner pages held: the 26 of the limit beside the one loaded last.
    EXPECT_EQ(loaded().size(), 29u);
    book.GetPageImage(image, 28);  // the 28th distinct inner page
    // Page 2 is gone, while page 1 stays, because it was asked for again after the preloading.
    std::vector<int> expected{0, 1};
    for (int i = 3; i <= 28; ++i) expected.push_back(i);
    expected.push_back(31);
    EXPECT_EQ(loaded(), expected);
    // An evicted page loses its use stamp along with its image.
    EXPECT_EQ(book.GetPages()[2].UseStamp, 0);
    book.GetPageImage(image, 29);
    const std::vector<int> after = loaded();
    EXPECT_EQ(after.front(), 0);
    EXPECT_EQ(after.back(), 31);
    EXPECT_EQ(std::count(after.begin(), after.end(), 3), 0);  // next in line after page 2
}

TEST_F(BookPages, EightThreadsAtOnceDecodeEachPageOnce) {
    MakeImages({"page.png 64 64 noise"});
    ZTBookViewerBook book;
    // Twenty inner pages stay below the cache's limit. Nothing is evicted, so all threads must
    // receive the very same image object for a page.
    book.Load(Binding("", Named(22)));
    constexpr int kThreads = 8;
    // Bounds the retries, so that a page that never arrives fails the test instead of hanging it.
    constexpr long kTriesPerPage = 50000000;
    const int count = book.GetPageCount();
    std::vector<std::vector<ZTVOffscreen*>> seen(kThreads, std::vector<ZTVOffscreen*>(size_t(count)));
    // Holds a reference to every image until the comparison. Without it a freed image's address
    // could be given to a new one, and two decodings would look like one.
    std::vector<std::shared_ptr<ZTVOffscreen>> keep(size_t(kThreads * count));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread reports in and then waits for the others, so that the requests really
            // collide.
            ++ready;
            while (ready.load() < kThreads) std::this_thread::yield();
            for (int k = 0; k < count; ++k) {
                // 7 and 22 have no common factor, so each thread visits every page exactly once:
                // thread 0 goes 0, 7, 14, 21, 6 and so on.
                const int index = (k * 7 + t) % count;  // different orders, the same pages
                std::shared_ptr<ZTVOffscreen> image;
                for (long tries = 0; !image && tries < kTriesPerPage; ++tries) {
                    // A request may come back empty, so the thread gives way and asks again.
                    book.GetPageImage(image, index);
                    if (!image) std::this_thread::yield();
                }
                // Every thread writes to slots of its own, so the two tables need no lock; they
                // are read after the join.
                seen[size_t(t)][size_t(index)] = image.get();
                keep[size_t(t * count + index)] = image;
            }
        });
    for (auto& th : threads) th.join();
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(seen[0][size_t(i)]) << i;
        for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[size_t(t)][size_t(i)], seen[0][size_t(i)]) << i;
    }
    // Every thread asked for each page at least once, so the use clock has to reach 8 * 22 = 176.
    // Retries and preloading may take it higher.
    EXPECT_GE(book.GetUseClock(), kThreads * count);
}

TEST_F(BookPages, AClosedBookDropsWhatItWouldLoad) {
    MakeImages({"page.png 4 4 9,9,9"});
    ZTBookViewerBook book;
    book.Load(Binding("", Named(20)));
    std::shared_ptr<ZTVOffscreen> image;
    book.GetPageImage(image, 3);
    EXPECT_TRUE(image);
    book.Close();
    // The pointer still holds page 3 here, so an empty result shows that the call cleared it. The
    // next request shows that the page was not stored on the side either.
    book.GetPageImage(image, 10);
    EXPECT_FALSE(image);
    book.GetLoadedPageImage(image, 10);
    EXPECT_FALSE(image);
    // What was loaded before stays readable.
    book.GetPageImage(image, 3);
    EXPECT_TRUE(image);
}

TEST_F(BookPages, TheSpineComesFromItsFileCroppedOrFromTheBuiltInPicture) {
    MakeImages({"g.png 256 128 gradient", "page.png 4 4 9,9,9"});
    {
        auto document = ZTBookViewerBookBinderDocument::Create(Binding(
            "", Named(2), "spine.xml",
            "<Cover><Spine><ImagePath left=\"8\" top=\"4\" right=\"24\" bottom=\"100\">g.png</ImagePath></Spine></Cover>"));
        const auto& spine = document->GetBook()->GetSpineImage();
        ASSERT_TRUE(spine);
        // 24 - 8 and 100 - 4. A height of 96 also shows that the spine, unlike a page, is not
        // brought to a power of two.
        EXPECT_EQ(spine->GetWidth(), 16);
        EXPECT_EQ(spine->GetHeight(), 96);
        const auto px = Pixels(spine);
        // In the gradient picture red is the column and green the row, so the first pixel tells
        // where the crop began.
        EXPECT_EQ(px[0], 8);   // red = x
        EXPECT_EQ(px[1], 4);   // green = y
    }
    {
        auto document = ZTBookViewerBookBinderDocument::Create(Binding("", Named(2), "nospine.xml"));
        const auto& spine = document->GetBook()->GetSpineImage();
        ASSERT_TRUE(spine);
        // The size is first compared with the resource itself and then with fixed numbers, so that
        // a resource of the wrong size is noticed as well.
        ZTPiece piece;
        GetResourcePiece(piece, kBookViewerSpinePicture, GetBookViewerResourceID());
        EXPECT_EQ(spine->GetWidth(), piece.GetWidth());
        EXPECT_EQ(spine->GetHeight(), piece.GetHeight());
        EXPECT_EQ(spine->GetWidth(), 16);
        EXPECT_EQ(spine->GetHeight(), 128);
        auto edge = RenderResourcePicture(kBookViewerPaperEdgePicture);
        ASSERT_TRUE(edge);
        EXPECT_EQ(edge->GetWidth(), 32);
    }
}

} // namespace
