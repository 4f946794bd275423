// A mouse payload written into an event and read back, against copying the same record into a std::any
// and out of it; the exact rational ScaleX against the integer form (2 num n + den) / (2 den).
#include <benchmark/benchmark.h>

#include <any>
#include <boost/rational.hpp>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/app/ZTSystemInfo.h"

using namespace Zantor;

namespace {

struct Setup {
    Setup() {
        ZTIdentifierRegistry::Create();
        SPlatformServices s;
        s.getResolution = [](ScreenFactor& h, ScreenFactor& v) { h = v = ScreenFactor(144, 96); };
        s.getSystemFontPoints = [](int32_t) { return 9.0; };
        SetPlatformServices(s);
        ResetScreenScaleForTesting();
    }
};

void Prepare() { static Setup s; }

ZTMouseEventParameter Sample() {
    ZTMouseEventParameter m(MouseMovedEvent);
    m.SetWindowLocation(SPointD{120.5, 88.25});
    m.SetViewLocation(SPointD{20.5, 8.25});
    m.SetButtons(1);
    m.SetPressure(1.0);
    m.SetTime(123456789);
    return m;
}

void BM_MousePayloadWriteRead(benchmark::State& state) {
    Prepare();
    const ZTMouseEventParameter m = Sample();
    ZTEvent event;
    for (auto _ : state) {
        m.WriteTo(event);
        ZTMouseEventParameter back(event);
        benchmark::DoNotOptimize(back.GetWindowLocation());
    }
}
BENCHMARK(BM_MousePayloadWriteRead);

void BM_RecordThroughAny(benchmark::State& state) {
    Prepare();
    const SMouseEventParameter record = Sample().GetRecord();
    std::any slot;
    for (auto _ : state) {
        slot = record;
        SMouseEventParameter back = *std::any_cast<SMouseEventParameter>(&slot);
        benchmark::DoNotOptimize(back.windowLocation);
    }
}
BENCHMARK(BM_RecordThroughAny);

void BM_ScaleX(benchmark::State& state) {
    Prepare();
    int32_t n = -50;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ScaleX(n));
        n = n == 50 ? -50 : n + 1;
    }
}
BENCHMARK(BM_ScaleX);

// The same rounding in integers, for lengths where 2 num n + den is not negative.
void BM_ScaleXIntegerForm(benchmark::State& state) {
    const int64_t num = 3, den = 2;
    int32_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(int32_t((2 * num * n + den) / (2 * den)));
        n = n == 100 ? 0 : n + 1;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScaleXIntegerForm);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_MousePayloadWriteRead", "BM_RecordThroughAny"},
                                    {"BM_ScaleX", "BM_ScaleXIntegerForm"}});
}
