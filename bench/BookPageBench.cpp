// Preparing a page of the book viewer from a 1500 x 2100 JPEG (decode, crop, gutter shade, resample to
// 2048 x 2048), two pages at a time as a turn needs them, beside decoding the same two files alone; the
// ratio is the preparation's time over the decoding's (goal: at most 2). A turn lasts 50 steps of the
// view's 33 ms timer: the two pages must be ready well within it.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "bookview/ZTBookViewerBook.h"
#include "framework/foundation/ZTXmlText.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "win32compat/kernel/Paths.h"

namespace fs = std::filesystem;
using namespace Zantor;

namespace {

constexpr int32_t kWidth = 1500, kHeight = 2100;
// Twelve pages leave room beyond page 8, the last one measured, and the XML gives them two picture
// files in turn.
constexpr int kPages = 12;
// Inner pages past the ones the book preloads.
constexpr int kFirstMeasured = 7;
// 50 * 33.0 gives 1650 ms, to be compared with the time per iteration, which covers both pages.
constexpr double kTurnMs = 50 * 33.0;

ZTString Win(const std::string& path) { return ZTString(std::u16string_view(w32c::ToWindowsPath(path))); }

// A temporary book on disk: two JPEGs and an XML that binds twelve pages to them. Any setup
// failure aborts the process, so no benchmark runs on a half-built book.
struct Fixture {
    Fixture() {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char root[] = "/tmp/bookpagebench-XXXXXX";
        if (!mkdtemp(root)) abort();
        prefix = root;
        setenv("QUILVANE_PREFIX", root, 1);
        if (!InitializeXml()) abort();
        auto picture = ZTVOffscreen::Create();
        picture->InitColor(kWidth, kHeight, 1);
        ZTVOffscreenAccessor access(picture.get());
        if (!access.LockAll(1)) abort();
        // Each channel wraps at 256 and changes from pixel to pixel, so the JPEGs hold detail and
        // not flat colour. Pixel (10, 3) gets 73, 9 and 9.
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                if (access.PixelAddress(x, y))
                    access.SetPixel(255, uint32_t((x * 7 + y) & 255), uint32_t((x ^ y) & 255), uint32_t((y * 3) & 255));
        // The accessor lives on to the end of the constructor, so the lock is released by hand
        // before the picture is encoded.
        access.Unlock();
        for (int i = 0; i < 2; ++i) {
            files[i] = Win(prefix + "/page" + std::to_string(i) + ".jpg");
            if (!WriteImageFile(files[i], picture, 33, 1, 72.0, false)) abort();
        }
        std::ofstream xml(prefix + "/BookViewerData.xml");
        xml << "<BookViewerData><Story><Bind>1</Bind></Story>";
        // Page numbers start at 1 while the file index alternates: i = 6 writes number 7 with
        // page0.jpg. Two neighbouring pages therefore use both files.
        for (int i = 0; i < kPages; ++i)
            xml << "<Page><Number>" << i + 1 << "</Number><ImagePath left=\"10\" top=\"10\" right=\"1490\" bottom=\"2090\">"
                << "page" << i % 2 << ".jpg</ImagePath></Page>";
        xml << "</BookViewerData>";
        // Closing flushes the buffered text, so a book loaded later finds the complete XML on
        // disk.
        xml.close();
        binding = Win(prefix + "/BookViewerData.xml");
    }
    ~Fixture() { fs::remove_all(prefix); }

    std::string prefix;
    ZTString files[2];
    ZTString binding;
};

// Built on the first call, before the caller's timed loop starts, and shared by both benchmarks.
// The folder is removed when statics are destroyed at exit.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_PrepareTwoPages(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration gets its own book, so pages prepared for the previous one are not carried
        // over in it. Loading and destroying it happen with the clock stopped.
        auto book = std::make_unique<ZTBookViewerBook>();
        book->Load(f.binding);
        state.ResumeTiming();
        int ready = 0;
        for (int page = kFirstMeasured; page < kFirstMeasured + 2; ++page) {
            std::shared_ptr<ZTVOffscreen> image;
            book->GetPageImage(image, page);
            // A null image or one of another size adds nothing, so ready reaches 2 when both pages
            // came out at full size.
            ready += image && image->GetWidth() == 2048 && image->GetHeight() == 2048 ? 1 : 0;
        }
        state.PauseTiming();
        book.reset();
        state.ResumeTiming();
        if (ready != 2) {
            // SkipWithError does not leave a range-based loop by itself, hence the break.
            state.SkipWithError("a page was not prepared");
            break;
        }
    }
    state.counters["turn_ms"] = kTurnMs;
}

void BM_DecodeTwoPages(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        int decoded = 0;
        for (const ZTString& file : f.files) decoded += ReadImageFileWithDefaults(file) ? 1 : 0;
        if (decoded != 2) state.SkipWithError("a page was not decoded");
        benchmark::DoNotOptimize(decoded);
    }
}

// A fixed iteration count becomes part of the benchmark's name as "/iterations:10". The names
// paired in main must change along with it.
BENCHMARK(BM_PrepareTwoPages)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DecodeTwoPages)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_PrepareTwoPages/iterations:10", "BM_DecodeTwoPages/iterations:10"}});
}
