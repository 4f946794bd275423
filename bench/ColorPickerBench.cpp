// Rendering a colour picker's slider and area, each kind, at 480 x 480 and 960 x 960 image pixels, beside
// filling a flat buffer of the same size with one HSV-to-RGB conversion per row. Prints ours / anchor.
#include <benchmark/benchmark.h>

#include <boost/rational.hpp>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/app/ZTTimer.h"
#include "framework/graphics/ZTColorConversion.h"
#include "framework/ui/color/ZTColorPickerCtrl.h"
#include "framework/ui/color/ZTColorPickerImpl.h"
#include "win32compat/kernel/Clock.h"

using namespace Zantor;

namespace {

// Times a picker's two render calls together and pairs each size and mode with a flat fill of the
// same size. Setup gives the picker a process-wide environment with a fixed resolution, font size
// and test clock, and Once() must run before a picker is made. main registers the benchmarks
// first, then passes the name pairs to the runner.
struct Setup {
    std::string root;
    Setup() {
        // mkdtemp overwrites the X characters in place, so this has to be a writable array.
        char name[] = "/tmp/qvpickerbench-XXXXXX";
        root = mkdtemp(name);
        // The final 0 keeps a prefix that is already set. The destructor removes only the
        // directory made here.
        setenv("QUILVANE_PREFIX", root.c_str(), 0);
        ZTIdentifierRegistry::Create();
        CreateApplicationColors();
        SPlatformServices services;
        services.getResolution = [](ScreenFactor& h, ScreenFactor& v) { h = v = ScreenFactor(1); };
        services.getSystemFontPoints = [](int32_t) { return 9.0; };
        SetPlatformServices(services);
        w32c::clock::EnableTestClock(1000000);
        CreateTimerList();
    }
    ~Setup() { std::filesystem::remove_all(root); }
};

// The static is built once and destroyed at exit, which is when the temporary directory goes.
void Once() { static Setup setup; }

std::shared_ptr<ZTColorPickerCtrl> Picker(int32_t size, int32_t mode) {
    auto picker = ZTColorPickerCtrl::Create();
    picker->SetMode(mode);
    // Components span the full 32-bit range, so these are 0.1875, 0.625 and 0.75 of it.
    SetColorPickerHSVColor(picker, ZTHSVColor(0x30000000u, 0xA0000000u, 0xC0000000u));
    picker->GetImpl()->SetLayout(SRect{0, 0, size, size}, 1.0);
    return picker;
}

void BM_Picker(benchmark::State& state) {
    Once();
    // Built outside the loop, so creation and layout are not timed.
    auto picker = Picker(int32_t(state.range(0)), int32_t(state.range(1)));
    for (auto _ : state) {
        auto impl = picker->GetImpl();
        impl->RenderSlider();
        impl->RenderArea();
    }
}

void BM_FlatFill(benchmark::State& state) {
    const int32_t size = int32_t(state.range(0));
    std::vector<uint8_t> buffer(size_t(size) * size_t(size) * 4);
    for (auto _ : state) {
        for (int32_t y = 0; y < size; ++y) {
            // The hue must stay within 32 bits: row 959 gives 3836000000, which fits, but from row
            // 1074 on the product would wrap.
            const ZTRGBColor c = HSVToRGB(ZTHSVColor(uint32_t(y) * 4000000u, 0xA0000000u, 0xC0000000u));
            uint8_t* row = buffer.data() + size_t(y) * size_t(size) * 4;
            for (int32_t x = 0; x < size; ++x) {
                // Blue, green, red; the fourth byte keeps the zero from the vector's construction.
                row[x * 4] = uint8_t(c.GetBlue8());
                row[x * 4 + 1] = uint8_t(c.GetGreen8());
                row[x * 4 + 2] = uint8_t(c.GetRed8());
            }
        }
        // Keeps the compiler from dropping writes that nothing else reads.
        benchmark::DoNotOptimize(buffer.data());
    }
}

// Modes 3 (bar and square by rows), 4 (by columns), 0 (ring and triangle), 1 (ring and square), 15 (bar
// and disc).
const int kModes[] = {3, 4, 0, 1, 15};

} // namespace

int main(int argc, char** argv) {
    BenchRatioPairs pairs;
    for (int size : {480, 960}) {
        benchmark::RegisterBenchmark(("BM_FlatFill/" + std::to_string(size)).c_str(), BM_FlatFill)->Arg(size)->Unit(benchmark::kMillisecond);
        for (int mode : kModes) {
            // The pair must match the final name exactly. Size 480 with mode 3 runs as
            // BM_Picker/480/mode3/480/3, against BM_FlatFill/480/480.
            const std::string name = "BM_Picker/" + std::to_string(size) + "/mode" + std::to_string(mode);
            benchmark::RegisterBenchmark(name.c_str(), BM_Picker)->Args({size, mode})->Unit(benchmark::kMillisecond);
            // The runner appends the arguments to the names.
            pairs.emplace_back(name + "/" + std::to_string(size) + "/" + std::to_string(mode),
                               "BM_FlatFill/" + std::to_string(size) + "/" + std::to_string(size));
        }
    }
    return RunBenchmarksWithRatios(argc, argv, pairs);
}
