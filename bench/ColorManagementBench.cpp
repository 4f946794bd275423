// Colour-managed conversion of a 4096 x 4096 8-bit RGB image, to CMYK and to a display profile, each
// against making an lcms2 transform with the same profiles and precalculation and one cmsDoTransform over
// the same pixels in a flat buffer: the first fill of the translation table, the filled table, and 2^24 distinct colours.
#include <benchmark/benchmark.h>

#include <lcms2.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSwapMemory.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/color/ZTColorManagedPixels.h"
#include "framework/graphics/color/ZTColorManagement.h"
#include "framework/graphics/color/ZTColorTranslation.h"
#include "framework/graphics/color/ZTICCProfile.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/IccTemporaryFolder.h"
#include "win32compat/Windows.h"

using namespace Zantor;

namespace {

// Sets hand-timed colour conversions on tiled images against lcms2 and reports the quotient as a
// counter. Fill writes identical pixels into a tiled image and a flat buffer; the conversion under
// test reads the first and Anchor the second, so both sides do the same work. Each benchmark calls
// Bench() before anything else, because the images and profiles rely on the services it installs.
// Allocation, copying and the anchor stay outside the measured interval.
constexpr int32_t kSide = 4096;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

int32_t English() { return 3; }

struct Setup {
    // The casts make the shifts 64-bit, since 1 << 33 does not fit a 32-bit int. As a member
    // initialiser this runs before the constructor body.
    BenchSwapMemory swap{"colour-bench", int64_t(1) << 33, int64_t(1) << 31};
    Setup() {
        SetResourceLanguage(&English);
        InstallResourceServices();
        ZTResourceManager::Create();
        testkit::RegisterIccTemporaryFolder();
        w32c::ColorDirectory();
    }
    // lcms2 opens files by host path, while the profile paths here are Windows ones, so they are
    // translated first.
    std::string Host(const ZTString& path) const { return w32c::ToUnixPath(path.GetView(), false); }
};

Setup& Bench() {
    // Built on the first call and kept until exit, so later benchmarks share one setup.
    static Setup s;
    return s;
}

// Gradients with noise, or (distinct) every colour once.
void Fill(ZTVOffscreen& image, std::vector<uint8_t>& flat, bool distinct) {
    flat.assign(size_t(kSide) * kSide * 3, 0);
    uint32_t seed = 1;
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            uint8_t* p = &flat[(size_t(y) * kSide + size_t(x)) * 3];
            if (distinct) {
                // c runs from 0 to 2^24 - 1, so its three bytes give each colour once. For x = 5,
                // y = 1, c is 4101 (0x1005) and the bytes are 5, 16, 0.
                const uint32_t c = uint32_t(y) * kSide + uint32_t(x);
                p[0] = uint8_t(c);
                p[1] = uint8_t(c >> 8);
                p[2] = uint8_t(c >> 16);
            } else {
                // Unsigned arithmetic wraps by definition, and the fixed starting seed gives the
                // same picture on every run.
                seed = seed * 1103515245u + 12345u;
                // The top five bits, 0 to 31, become -16 to 15. The first pixel gets seed
                // 1103527590, whose top bits are 8, so noise is -8.
                const int noise = int(seed >> 27) - 16;
                // Without the clamp a negative sum would wrap in the cast: at x = 0 with noise -8
                // it would store 248 instead of 0.
                p[0] = uint8_t(std::clamp(x / 16 + noise, 0, 255));
                p[1] = uint8_t(std::clamp(y / 16 - noise, 0, 255));
                p[2] = uint8_t(std::clamp((x + y) / 32 + noise / 2, 0, 255));
            }
        }
    const ZTVBlockDataLayout& l = image.GetLayout();
    // 4096 is a multiple of 256, so the 16 x 16 blocks cover the image and no partial block needs
    // handling.
    for (int32_t by = 0; by < kSide; by += 256)
        for (int32_t bx = 0; bx < kSide; bx += 256) {
            const int32_t index = image.BlockIndexAt(bx, by);
            ZTVOffscreenBlock::Hold held;
            // The block is held until the ReleaseBlockData below, which must get the same index
            // and hold.
            uint8_t* block = image.GetBlockData(index, true, nullptr, held);
            for (int32_t j = 0; j < 256; ++j) {
                std::memset(block + size_t(j) * size_t(l.OffsetAlphaRowBytes), 255, 256);
                // Colour rows start after OffsetImageBlockBytes and have their own stride,
                // separate from the alpha rows filled above.
                uint8_t* row = block + l.OffsetImageBlockBytes + size_t(j) * size_t(l.OffsetImageRowBytes);
                const uint8_t* src = &flat[(size_t(by + j) * kSide + size_t(bx)) * 3];
                // Three bytes are copied per pixel, but the step is the layout's pixel size, so
                // the bytes keep the flat buffer's order even where a pixel is wider.
                for (int32_t i = 0; i < 256; ++i) std::memcpy(row + size_t(i) * size_t(l.OffsetImagePixelBytes), src + i * 3, 3);
            }
            image.ReleaseBlockData(index, true, held);
        }
}

// The order selects the pixel format: callers pass 33 for the images Fill writes and 65 for CMYK
// targets.
std::shared_ptr<ZTVOffscreen> Image(int32_t order) {
    auto image = ZTVOffscreen::Create();
    image->InitKind(kSide, kSide, 1, order);
    return image;
}

// One cmsDoTransform over the flat pixels, blue-green-red bytes in.
double Anchor(const ZTString& from, const ZTString& to, cmsUInt32Number outFormat, const std::vector<uint8_t>& flat) {
    cmsHPROFILE a = cmsOpenProfileFromFile(Bench().Host(from).c_str(), "r");
    cmsHPROFILE b = cmsOpenProfileFromFile(Bench().Host(to).c_str(), "r");
    // Four bytes per pixel suit CMYK; BGR output uses only the first three quarters. The vector is
    // zeroed before the clock starts.
    std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
    // The transform's tables are built when it is made, as ours are at the first fill: making it counts.
    const auto t0 = Clock::now();
    cmsHTRANSFORM t = cmsCreateTransform(a, TYPE_BGR_8, b, outFormat, INTENT_PERCEPTUAL, cmsFLAGS_HIGHRESPRECALC);
    cmsDoTransform(t, flat.data(), out.data(), cmsUInt32Number(size_t(kSide) * kSide));
    // The clock is read before the cleanup, so deleting the transform and closing the profiles are
    // not counted.
    const double s = Seconds(t0, Clock::now());
    benchmark::DoNotOptimize(out.data());
    cmsDeleteTransform(t);
    cmsCloseProfile(a);
    cmsCloseProfile(b);
    return s;
}

// No profile is set here, so the caller reads the paths back and gives the same two to lcms2. Each
// call returns a new object, which the first-fill runs depend on.
std::shared_ptr<ZTColorManagement> DefaultCMYK() {
    auto cm = std::make_shared<ZTColorManagement>();
    cm->Prepare();
    return cm;
}

// range(0): 0 the first fill of a fresh table each time, 1 a filled table; range(1): 1 for 2^24 colours.
void BM_ConvertToCMYK(benchmark::State& state) {
    Bench();
    const bool filled = state.range(0) == 1, distinct = state.range(1) == 1;
    auto source = Image(33);
    std::vector<uint8_t> flat;
    Fill(*source, flat, distinct);
    auto cm = DefaultCMYK();
    ZTString rgb, cmyk;
    cm->GetFirstProfile(rgb);
    cm->GetSecondProfile(cmyk);
    // One untimed conversion through the same cm fills its table before the loop.
    if (filled) {
        auto warm = Image(65);
        ConvertImageColorManaged(warm.get(), source.get(), cm);
    }
    double ours = 0, anchor = 0;
    for (auto _ : state) {
        // Replacing cm discards the table filled by the previous iteration; this happens before
        // the clock starts.
        if (!filled) cm = DefaultCMYK();
        auto target = Image(65);
        const auto t0 = Clock::now();
        ConvertImageColorManaged(target.get(), source.get(), cm);
        const double s = Seconds(t0, Clock::now());
        ours += s;
        anchor += Anchor(rgb, cmyk, TYPE_CMYK_8, flat);
        // UseManualTime takes the iteration's time from here, so the anchor's run does not enter
        // the reported milliseconds.
        state.SetIterationTime(s);
    }
    // A quotient of summed seconds: 0.6 against 0.4 gives 1.5, and a value below 1 means ours was
    // faster.
    state.counters["vs_cmsDoTransform"] = ours / anchor;
}
BENCHMARK(BM_ConvertToCMYK)->Args({0, 0})->Args({1, 0})->Args({0, 1})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DisplayTranslation(benchmark::State& state) {
    Bench();
    const bool filled = state.range(0) == 1;
    std::vector<uint8_t> flat;
    auto pristine = Image(33);
    Fill(*pristine, flat, false);
    const ZTString display(std::u16string_view(u"C:\\Windows\\System32\\spool\\drivers\\color\\AdobeRGB1998.icc"));
    // Must name the same file as display above, which Anchor opens, or the two sides would convert
    // to different profiles.
    setenv("QUILVANE_DISPLAY_PROFILE", "C:\\Windows\\System32\\spool\\drivers\\color\\AdobeRGB1998.icc", 1);
    ZTString srgb;
    GetDefaultRGBProfilePath(srgb);
    auto doc = std::make_shared<ZTColorManagement>();
    doc->SetFirstProfile(srgb);
    doc->SetSecondProfile(srgb);
    doc->Prepare();
    // Each call builds a new translation over the shared doc, so the unfilled case can start
    // afresh in every iteration.
    auto make = [&] {
        auto t = std::make_shared<ZTColorTranslation>();
        t->SetSource(doc);
        t->Prepare();
        return t;
    };
    auto translation = make();
    if (filled) {
        auto warm = Image(33);
        ZTVOffscreen::CopyRect(warm.get(), 0, 0, kSide, kSide, pristine.get(), 0, 0, 0);
        ApplyColorTranslation(warm.get(), translation, warm->GetBounds());
    }
    double ours = 0, anchor = 0;
    for (auto _ : state) {
        if (!filled) translation = make();
        auto image = Image(33);
        // The translation works in place, so each iteration needs a new copy; otherwise the second
        // would translate pixels already translated.
        ZTVOffscreen::CopyRect(image.get(), 0, 0, kSide, kSide, pristine.get(), 0, 0, 0);
        const auto t0 = Clock::now();
        ApplyColorTranslation(image.get(), translation, image->GetBounds());
        const double s = Seconds(t0, Clock::now());
        ours += s;
        anchor += Anchor(srgb, display, TYPE_BGR_8, flat);
        state.SetIterationTime(s);
    }
    // The environment belongs to the whole process, so the variable is removed before other
    // benchmarks run.
    unsetenv("QUILVANE_DISPLAY_PROFILE");
    state.counters["vs_cmsDoTransform"] = ours / anchor;
}
BENCHMARK(BM_DisplayTranslation)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
