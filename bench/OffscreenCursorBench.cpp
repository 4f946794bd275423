// Pixels written through the cursor of a tiled image against a plain loop over a byte array of the same
// planes: setting opaque pixels, blending them, and filling whole blocks against memset. Pixel by pixel
// along the cursor's runs (the writers' form decided once a run), block by block as a tiled image is best
// walked, or row by row across the blocks (each block then taken once a row); and stepping the cursor a
// pixel at a time.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "bench/BenchRatioReporter.h"
#include "bench/BenchSwapMemory.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenCursor.h"
#include "framework/raster/ZTVOffscreenPixelWriter.h"
#include "win32compat/kernel/DataRoot.h"

using namespace Zantor;

namespace {

constexpr int32_t kSide = 1024;
constexpr int64_t kPixels = int64_t(kSide) * kSide;
constexpr int64_t kPixelBytes = 5;  // alpha and four colour bytes

std::shared_ptr<ZTVOffscreen> ColorImage() {
    static BenchSwapMemory swap("cursor-bench", int64_t(1) << 32, int64_t(1) << 30);
    auto image = ZTVOffscreen::Create();
    image->InitColor(kSide, kSide, 1);
    return image;
}

void Report(benchmark::State& state) {
    state.SetItemsProcessed(int64_t(state.iterations()) * kPixels);
    state.SetBytesProcessed(int64_t(state.iterations()) * kPixels * kPixelBytes);
}

// Each row of a block is one run; MoveTo inside the held block only sets addresses.
template <class Write>
void WalkBlockByBlock(ZTVOffscreen* image, ZTVOffscreenCursor& cursor, Write&& write) {
    for (int32_t by = 0; by < kSide; by += 256)
        for (int32_t bx = 0; bx < kSide; bx += 256)
            for (int32_t y = by; y < by + 256; ++y) {
                cursor.MoveTo(image, bx, y, 1);
                ZTVOffscreenPixelWriter::ForEachPixelOfRun(cursor, write);
            }
    cursor.MoveTo(image, -1, -1, 1);
}

template <class Write>
void WalkRowByRow(ZTVOffscreen* image, ZTVOffscreenCursor& cursor, Write&& write) {
    for (int32_t y = 0; y < kSide; ++y) {
        cursor.MoveTo(image, 0, y, 1);
        for (int32_t x = 0; x < kSide; cursor.NextPixel(image, 1)) x += ZTVOffscreenPixelWriter::ForEachPixelOfRun(cursor, write);
    }
}

void Cursor_SetPixelColor(benchmark::State& state) {
    auto image = ColorImage();
    ZTVOffscreenCursor cursor(image.get());
    const SVColorValue color{0x10101010u, 0x80808080u, 0xF0F0F0F0u};
    for (auto _ : state) WalkBlockByBlock(image.get(), cursor, [&](const auto& pixel) { pixel.SetPixelColor(color); });
    Report(state);
}
BENCHMARK(Cursor_SetPixelColor)->Unit(benchmark::kMillisecond);

void Cursor_SetPixelColorRowByRow(benchmark::State& state) {
    auto image = ColorImage();
    ZTVOffscreenCursor cursor(image.get());
    const SVColorValue color{0x10101010u, 0x80808080u, 0xF0F0F0F0u};
    for (auto _ : state) WalkRowByRow(image.get(), cursor, [&](const auto& pixel) { pixel.SetPixelColor(color); });
    Report(state);
}
BENCHMARK(Cursor_SetPixelColorRowByRow)->Unit(benchmark::kMillisecond);

void Cursor_SetPixelColorStepping(benchmark::State& state) {
    auto image = ColorImage();
    ZTVOffscreenCursor cursor(image.get());
    const SVColorValue color{0x10101010u, 0x80808080u, 0xF0F0F0F0u};
    for (auto _ : state) {
        for (int32_t y = 0; y < kSide; ++y) {
            cursor.MoveTo(image.get(), 0, y, 1);
            for (int32_t x = 0; x < kSide; ++x, cursor.NextPixel(image.get(), 1))
                ZTVOffscreenPixelWriter::SetPixelColor(cursor, color);
        }
        cursor.MoveTo(image.get(), -1, -1, 1);
    }
    Report(state);
}
BENCHMARK(Cursor_SetPixelColorStepping)->Unit(benchmark::kMillisecond);

// Stepping block by block: each block is taken once, so this is the stepping writers' own cost, apart from
// taking and leaving blocks (four times a row above).
void Cursor_SetPixelColorByBlock(benchmark::State& state) {
    auto image = ColorImage();
    ZTVOffscreenCursor cursor(image.get());
    const SVColorValue color{0x10101010u, 0x80808080u, 0xF0F0F0F0u};
    for (auto _ : state) {
        for (int32_t by = 0; by < kSide; by += 256)
            for (int32_t bx = 0; bx < kSide; bx += 256)
                for (int32_t y = by; y < by + 256; ++y) {
                    cursor.MoveTo(image.get(), bx, y, 1);
                    for (int32_t x = 0; x < 255; ++x, cursor.NextPixel(image.get(), 1))
                        ZTVOffscreenPixelWriter::SetPixelColor(cursor, color);
                    ZTVOffscreenPixelWriter::SetPixelColor(cursor, color);
                }
        cursor.MoveTo(image.get(), -1, -1, 1);
    }
    Report(state);
}
BENCHMARK(Cursor_SetPixelColorByBlock)->Unit(benchmark::kMillisecond);

// The same pixels in one array: an alpha plane, then blue, green, red and a fourth byte per pixel.
void PlainLoop_SetPixel(benchmark::State& state) {
    std::vector<uint8_t> bytes(size_t(kPixels * kPixelBytes));
    uint8_t* alpha = bytes.data();
    uint8_t* color = bytes.data() + kPixels;
    for (auto _ : state) {
        for (int64_t i = 0; i < kPixels; ++i) {
            color[4 * i] = 0xF0;
            color[4 * i + 1] = 0x80;
            color[4 * i + 2] = 0x10;
            color[4 * i + 3] = 0xFF;
            alpha[i] = 0xFF;
        }
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    Report(state);
}
BENCHMARK(PlainLoop_SetPixel)->Unit(benchmark::kMillisecond);

void Cursor_BlendPixel(benchmark::State& state) {
    auto image = ColorImage();
    ZTVOffscreenCursor cursor(image.get());
    for (auto _ : state)
        WalkBlockByBlock(image.get(), cursor, [](const auto& pixel) { pixel.BlendPixel(100, 0xF0, 0x80, 0x10); });
    Report(state);
}
BENCHMARK(Cursor_BlendPixel)->Unit(benchmark::kMillisecond);

void Cursor_BlendPixelStepping(benchmark::State& state) {
    auto image = ColorImage();
    ZTVOffscreenCursor cursor(image.get());
    for (auto _ : state) {
        for (int32_t y = 0; y < kSide; ++y) {
            cursor.MoveTo(image.get(), 0, y, 1);
            for (int32_t x = 0; x < kSide; ++x, cursor.NextPixel(image.get(), 1))
                ZTVOffscreenPixelWriter::BlendPixel(cursor, 100, 0xF0, 0x80, 0x10);
        }
        cursor.MoveTo(image.get(), -1, -1, 1);
    }
    Report(state);
}
BENCHMARK(Cursor_BlendPixelStepping)->Unit(benchmark::kMillisecond);

void PlainLoop_BlendPixel(benchmark::State& state) {
    std::vector<uint8_t> bytes(size_t(kPixels * kPixelBytes));
    uint8_t* alpha = bytes.data();
    uint8_t* color = bytes.data() + kPixels;
    const uint32_t values[3] = {0xF0, 0x80, 0x10};
    for (auto _ : state) {
        for (int64_t i = 0; i < kPixels; ++i) {
            for (int k = 0; k < 3; ++k) color[4 * i + k] = uint8_t((color[4 * i + k] * 155u + 100u * values[k]) / 255);
            alpha[i] = 0xFF;
        }
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    Report(state);
}
BENCHMARK(PlainLoop_BlendPixel)->Unit(benchmark::kMillisecond);

void Cursor_FillBlock(benchmark::State& state) {
    auto image = ColorImage();
    ZTVOffscreenCursor cursor(image.get());
    const SVColorValue color{0x10101010u, 0x80808080u, 0xF0F0F0F0u};
    const auto fill = [&] {
        for (int32_t y = 0; y < kSide; y += 256)
            for (int32_t x = 0; x < kSide; x += 256) {
                cursor.MoveTo(image.get(), x, y, 1);
                ZTVOffscreenPixelWriter::FillBlock(cursor, color, nullptr);
            }
        cursor.MoveTo(image.get(), -1, -1, 1);
    };
    // The blocks exist before timing, as the anchor's bytes do: the fill is measured, not the first touch.
    fill();
    for (auto _ : state) fill();
    Report(state);
}
BENCHMARK(Cursor_FillBlock)->Unit(benchmark::kMillisecond);

void Memset_Fill(benchmark::State& state) {
    std::vector<uint8_t> bytes(size_t(kPixels * kPixelBytes));
    for (auto _ : state) {
        std::memset(bytes.data(), 0xFF, bytes.size());
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    Report(state);
}
BENCHMARK(Memset_Fill)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"Cursor_SetPixelColor", "PlainLoop_SetPixel"},
                                    {"Cursor_SetPixelColorRowByRow", "PlainLoop_SetPixel"},
                                    {"Cursor_SetPixelColorStepping", "PlainLoop_SetPixel"},
                                    {"Cursor_SetPixelColorByBlock", "PlainLoop_SetPixel"},
                                    {"Cursor_BlendPixel", "PlainLoop_BlendPixel"},
                                    {"Cursor_BlendPixelStepping", "PlainLoop_BlendPixel"},
                                    {"Cursor_FillBlock", "Memset_Fill"}});
}
