// Presenting a whole back buffer to a window (headless presenter), beside a plain copy of the same
// number of bytes.
#include "BenchRatioReporter.h"
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/platform/PresentWin.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/raster/ZTSwapFile.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/Windows.h"

using namespace Zantor;
using namespace Zantor::Legacy;

namespace {

// Removes the run's data root at exit.
struct DataRoot {
    // Stays empty until the folder has been made, so the destructor deletes nothing when mkdtemp
    // failed.
    std::string path;
    ~DataRoot() {
        // Swap memory is shut down before the folder that holds its files is removed.
        TerminateSwapMemory();
        // The overload taking an error code keeps remove_all from throwing file system errors out
        // of a destructor.
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

// A data root of its own and the swap memory in it, once for the whole run.
bool SetUpOnce() {
    static DataRoot dataRoot;
    // The lambda runs once and its result is kept: after a failure each later call returns false
    // without trying again.
    static const bool ready = [] {
        unsetenv("DISPLAY");  // measure the presenter itself, not an X server
        // mkdtemp writes the final name over the X characters, so this has to be a writable array.
        char root[] = "/tmp/qv-present-bench-XXXXXX";
        if (!mkdtemp(root)) return false;
        dataRoot.path = root;
        setenv("QUILVANE_PREFIX", root, 1);
        // mkdir makes one level at a time, so drive_c has to come before the swap folder inside
        // it.
        mkdir((std::string(root) + "/drive_c").c_str(), 0700);
        mkdir((w32c::DriveC() + "/swap").c_str(), 0700);
        if (!InitializeSwapMemory()) return false;
        auto folders = std::make_shared<std::vector<ZTString>>(1, ZTString("C:\\swap"));
        // The casts matter: 1 << 33 does not fit in a 32-bit int, while 1 << 26 does.
        return SetUpSwapMemory(GetSwapMemory(), int64_t(1) << 33, folders, 1 << 26, int64_t(1) << 31,
                               ZTString("present-bench"), 1, 1);
    }();
    return ready;
}

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// Fills the image piece by piece, as the block getter hands them out. Colour takes four bytes a
// pixel and alpha one, each in its own plane with its own row stride.
std::shared_ptr<ZTVOffscreen> FilledImage(int32_t width, int32_t height) {
    auto image = ZTVOffscreen::Create();
    image->InitColor(width, height, 1);
    ZTVOffscreenAccessor a(image.get());
    a.LockAll(1);
    ZTVBlockGetter getter(a, 1);
    SRect piece;
    while (getter.NextBlock(piece)) {
        // A piece without pixel memory is skipped. The call also comes first because ColorAddress
        // and AlphaAddress take no position of their own.
        if (!a.PixelAddress(piece.left, piece.top)) continue;
        for (int32_t y = 0; y < piece.bottom - piece.top; ++y) {
            // The byte runs from 0x40 to 0x7F and repeats every 64 rows of a piece: row 70 gives
            // 70 & 63 = 6, hence 0x46.
            std::memset(a.ColorAddress() + ptrdiff_t(y) * a.GetImageRowBytes(), 0x40 + (y & 0x3F),
                        size_t(piece.right - piece.left) * 4);
            std::memset(a.AlphaAddress() + ptrdiff_t(y) * a.GetAlphaRowBytes(), 255, size_t(piece.right - piece.left));
        }
    }
    return image;
}

void BM_PresentBackBuffer(benchmark::State& state) {
    if (!SetUpOnce()) {
        state.SkipWithError("no swap memory");
        return;
    }
    const auto width = int32_t(state.range(0)), height = int32_t(state.range(1));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = u"QvPresentBench";
    RegisterClassExW(&wc);
    // A popup window without a border has a client area as large as the window, so the whole image
    // fits.
    HWND h = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                             nullptr, nullptr);
    auto image = FilledImage(width, height);
    SPlatformWindow record;
    record.handle = h;
    SPlatformNotification n;
    n.words[0] = 1;
    // The notification keeps a plain pointer to the record, which therefore has to live through
    // all the Present calls.
    n.object = &record;
    n.dc = GetDC(h);
    // The window's surface is made by its first presentation, as the anchor's target is made before timing.
    Present(&n, image.get(), image->GetBounds());
    for (auto _ : state) Present(&n, image.get(), image->GetBounds());
    // The leading cast makes the whole product 64-bit; one 1920 x 1080 pass counts 8,294,400
    // bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 4);
    ReleaseDC(h, n.dc);
    DestroyWindow(h);
    // A class can be unregistered only once its windows are gone; doing so lets the next size
    // register the same name again.
    UnregisterClassW(wc.lpszClassName, nullptr);
}

void BM_MemcpySameBytes(benchmark::State& state) {
    const size_t bytes = size_t(state.range(0)) * size_t(state.range(1)) * 4;
    // Both buffers are written here, so their memory is already touched when timing starts.
    std::vector<uint8_t> from(bytes, 0x40), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        // Together with DoNotOptimize this makes the compiler treat the copied bytes as read, so
        // it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

} // namespace

// The arguments become part of the benchmark names, such as /1920/1080, and main has to spell them
// the same way.
BENCHMARK(BM_PresentBackBuffer)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpySameBytes)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_PresentBackBuffer/1920/1080", "BM_MemcpySameBytes/1920/1080"},
                                    {"BM_PresentBackBuffer/3840/2160", "BM_MemcpySameBytes/3840/2160"}});
}
