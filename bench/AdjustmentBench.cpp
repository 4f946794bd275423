// Adjustment span kernels over one 256 x 256 block against a plain three-table loop, a levels layer applied
// to a block through its record (at two bytes a channel beside one), and gradation fills of a 4096 x 4096
// image against a loop that writes table entries into the same blocks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/document/render/ZTAdjustmentSpans.h"
#include "framework/document/render/ZTFilterLayerInfo.h"
#include "framework/document/render/ZTGradationFillInfo.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

using namespace Zantor;

namespace {

// The small side gives 65,536 pixels per pass over a block. The large side is 16 times as long and
// is used by the gradation fills alone.
constexpr int32_t kBlock = 256, kFill = 4096;

// Pixels in two planes: four colour bytes a pixel, with blue, green and red in the first three,
// and one alpha byte a pixel in a buffer of its own. The lookup tables follow the same channel
// order.
struct Block {
    std::vector<uint8_t> sourceColor, sourceAlpha, destinationColor, destinationAlpha;
    uint8_t tables[3][256];
    Block()
        : sourceColor(kBlock * kBlock * 4), sourceAlpha(kBlock * kBlock), destinationColor(kBlock * kBlock * 4),
          destinationAlpha(kBlock * kBlock) {
        // The fixed seed gives the same pixels in each run of the program, so timings of different
        // runs compare.
        std::mt19937 random(5);
        for (auto& b : sourceColor) b = uint8_t(random());
        // About one pixel in eight is fully transparent, scattered at random, so the loops meet
        // the case they skip at unpredictable places.
        for (auto& a : sourceAlpha) a = uint8_t(random() % 8 == 0 ? 0 : 255);
        // Each channel gets a different table: the factor is 3, 4 or 5 and the product wraps at
        // 256. For c = 0 and i = 100, 300 & 255 is 44, so the entry is 211.
        for (int32_t c = 0; c < 3; ++c)
            for (int32_t i = 0; i < 256; ++i) tables[c][i] = uint8_t(255 - ((i * (c + 3)) & 255));
    }
    template <class Span>
    void Rows(Span&& span) {
        // The numbers match the buffers: four bytes from colour to colour, one from alpha to
        // alpha, for source and destination alike, and 256 pixels a row. The span is called once
        // for each row.
        const SColspan colspan{4, 1, 4, 1, kBlock};
        for (int32_t y = 0; y < kBlock; ++y)
            span(colspan, destinationColor.data() + y * kBlock * 4, destinationAlpha.data() + y * kBlock,
                 sourceColor.data() + y * kBlock * 4, sourceAlpha.data() + y * kBlock);
    }
};

// Built on the first call and then shared by the benchmarks, which call it before their timed
// loops so that filling the buffers is not measured. The destination keeps what an earlier
// benchmark wrote.
Block& SharedBlock() {
    static Block block;
    return block;
}

void BM_PlainThreeTableLoop(benchmark::State& state) {
    Block& b = SharedBlock();
    for (auto _ : state) {
        const uint8_t *tb = b.tables[0], *tg = b.tables[1], *tr = b.tables[2];
        const uint8_t *s = b.sourceColor.data(), *a = b.sourceAlpha.data();
        uint8_t* d = b.destinationColor.data();
        // Both colour pointers advance for skipped pixels too, which keeps them level with a[i].
        // The fourth colour byte and the destination's alpha are left untouched.
        for (int32_t i = 0; i < kBlock * kBlock; ++i, s += 4, d += 4)
            if (a[i]) {
                d[0] = tb[s[0]];
                d[1] = tg[s[1]];
                d[2] = tr[s[2]];
            }
        // Letting the pointer escape and then clobbering memory makes the compiler treat the
        // stores as observed, so it can't drop the loop.
        benchmark::DoNotOptimize(b.destinationColor.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainThreeTableLoop)->Unit(benchmark::kMicrosecond);

void BM_LookupTableSpan(benchmark::State& state) {
    Block& b = SharedBlock();
    for (auto _ : state) {
        b.Rows([&](const SColspan& c, uint8_t* dc, uint8_t* da, const uint8_t* sc, const uint8_t* sa) {
            LookupTableSpan(b.tables[0], c, dc, da, sc, sa);
        });
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LookupTableSpan)->Unit(benchmark::kMicrosecond);

void BM_LookupTableListSpan(benchmark::State& state) {
    Block& b = SharedBlock();
    // The order must be that of the colour bytes, as in the plain loop, for both to do the same
    // mapping.
    const uint8_t* tables[3] = {b.tables[0], b.tables[1], b.tables[2]};
    for (auto _ : state) {
        b.Rows([&](const SColspan& c, uint8_t* dc, uint8_t* da, const uint8_t* sc, const uint8_t* sa) {
            LookupTableListSpan(tables, c, dc, da, sc, sa);
        });
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LookupTableListSpan)->Unit(benchmark::kMicrosecond);

void BM_HSVSpan(benchmark::State& state) {
    Block& b = SharedBlock();
    int32_t h = 30, s = 20, v = -10;
    // Done once ahead of the timed loop, so the time covers the spans alone.
    NormalizeHSVSettings(h, s, v);
    for (auto _ : state) {
        b.Rows([&](const SColspan& c, uint8_t* dc, uint8_t* da, const uint8_t* sc, const uint8_t* sa) {
            HSVSpan(h, s, v, c, dc, da, sc, sa);
        });
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HSVSpan)->Unit(benchmark::kMicrosecond);

// A levels layer over one block of a layer image of one or two bytes a channel, through the record's
// prepared tables and block walk.
void ApplyLevelsLayer(benchmark::State& state, int32_t bytes) {
    Block& b = SharedBlock();
    auto source = ZTVOffscreen::Create(), destination = ZTVOffscreen::Create();
    source->InitColor(kBlock, kBlock, bytes);
    destination->InitColor(kBlock, kBlock, bytes);
    {
        // These accessors end with the inner scope, before the timed loop makes its own on the
        // same images.
        ZTVOffscreenAccessor s(source.get()), d(destination.get());
        s.LockAll(1);
        d.LockAll(1);
        // 257 stretches a byte over the full 16-bit range: 0 stays 0, 128 becomes 32896 and 255
        // becomes 65535.
        const uint32_t scale = bytes == 2 ? 257 : 1;
        for (int32_t y = 0; y < kBlock; ++y)
            for (int32_t x = 0; x < kBlock; ++x) {
                const size_t i = size_t(y * kBlock + x);
                const uint8_t* c = &b.sourceColor[i * 4];
                // SetPixel takes no coordinates: PixelAddress selects the pixel first, and its
                // result tells whether there is one to write. Colours are passed red first, hence
                // the reversed byte indices.
                if (s.PixelAddress(x, y))
                    s.SetPixel(b.sourceAlpha[i] * scale, c[2] * scale, c[1] * scale, c[0] * scale);
                if (d.PixelAddress(x, y)) d.SetPixel(255 * scale, 0, 0, 0);
            }
    }
    // The record's stores name their keys through the identifier registry, as in the program.
    if (!ZTIdentifierRegistry::GetInstance()) ZTIdentifierRegistry::Create();
    auto info = CreatePreparedFilterLayerInfo(2);
    const SRect all{0, 0, kBlock, kBlock};
    for (auto _ : state) {
        // Accessors and locks are made anew in each iteration, so their cost is part of the
        // measured time. The destination is not reset between iterations.
        ZTVOffscreenAccessor s(source.get()), d(destination.get());
        s.Lock(0, all);
        d.Lock(1, all);
        ApplyFilterLayerInfo(info, d, all, s);
        benchmark::ClobberMemory();
    }
}

void BM_ApplyLevelsLayer(benchmark::State& state) { ApplyLevelsLayer(state, 1); }
BENCHMARK(BM_ApplyLevelsLayer)->Unit(benchmark::kMicrosecond);

// The same on two bytes a channel, through one-byte copies of the rows.
void BM_ApplyLevelsLayerTwoBytes(benchmark::State& state) { ApplyLevelsLayer(state, 2); }
BENCHMARK(BM_ApplyLevelsLayerTwoBytes)->Unit(benchmark::kMicrosecond);

// Declared ahead because FillTarget needs it before its definition.
std::shared_ptr<ZTGradationFillInfo> Fill(int32_t shape);

// Every block written once, so that no run pays for making blocks.
std::shared_ptr<ZTVOffscreen> FillTarget() {
    // Filled once, on the first call, then reused by the fill benchmarks, each of which overwrites
    // the whole image. They fetch it before their timed loops.
    static std::shared_ptr<ZTVOffscreen> image = [] {
        auto i = ZTVOffscreen::Create();
        i->InitColor(kFill, kFill, 1);
        Fill(0)->RenderFill(i, 0, 0, i->GetBounds(), 1.0);
        return i;
    }();
    return image;
}

// Answers a new record on each call. The linear benchmark passes shape 0 and the radial one shape
// 1; the other settings are equal, so the two differ in shape alone.
std::shared_ptr<ZTGradationFillInfo> Fill(int32_t shape) {
    auto info = CreateGradationFillInfo();
    info->gradation->AddNode(0.4)->color.SetRGB8(200, 40, 90);
    info->shape = shape;
    info->startX = 300, info->startY = 500;
    info->endX = 3800, info->endY = 3000;
    info->size = 5000;
    return info;
}

// The anchor: the same blocks, each pixel given an entry of the table by its column (4300 entries).
void BM_PlainTableFill(benchmark::State& state) {
    const auto image = FillTarget();
    // The fill's end points lie 3500 across and 2500 down from each other, about 4301 pixels, so
    // the table has roughly one entry per pixel of that line.
    const auto table = Fill(0)->MakeTable(4300);
    const SGradationTable* t = table->data();
    for (auto _ : state) {
        ZTVOffscreenAccessor accessor(image.get());
        accessor.Lock(1, image->GetBounds());
        // Read after the lock and used for all pieces. The two planes have separate row lengths.
        const int32_t alphaRow = accessor.GetAlphaRowBytes(), colorRow = accessor.GetImageRowBytes();
        ZTVBlockGetter getter(accessor, 1);
        for (SRect piece; getter.NextBlock(piece);) {
            // Besides testing the piece, this call moves the accessor to its top left pixel, which
            // the two addresses read next refer to. That is why alpha is indexed by x -
            // piece.left.
            if (!accessor.PixelAddress(piece.left, piece.top)) continue;
            uint8_t *alpha = accessor.AlphaAddress(), *color = accessor.ColorAddress();
            for (int32_t y = piece.top; y < piece.bottom; ++y, alpha += alphaRow, color += colorRow) {
                uint8_t* c = color;
                for (int32_t x = piece.left; x < piece.right; ++x, c += 4) {
                    // The mask keeps the index within 0 to 4095, below the table's 4300 entries.
                    // In an image 4096 wide it leaves x unchanged.
                    const SGradationTable& e = t[x & 4095];
                    // The shift keeps the byte above the low 24 bits: 0xC8000000 gives 200.
                    alpha[x - piece.left] = uint8_t(e.alpha >> 24);
                    c[0] = uint8_t(e.blue >> 24);
                    c[1] = uint8_t(e.green >> 24);
                    c[2] = uint8_t(e.red >> 24);
                }
            }
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainTableFill)->Unit(benchmark::kMillisecond);

void BM_LinearFill(benchmark::State& state) {
    const auto image = FillTarget();
    const auto info = Fill(0);
    // The record is made once outside the loop; each iteration fills the whole image again at the
    // same settings.
    for (auto _ : state) info->RenderFill(image, 0, 0, image->GetBounds(), 1.0);
}
BENCHMARK(BM_LinearFill)->Unit(benchmark::kMillisecond);

void BM_RadialFill(benchmark::State& state) {
    const auto image = FillTarget();
    const auto info = Fill(1);
    for (auto _ : state) info->RenderFill(image, 0, 0, image->GetBounds(), 1.0);
}
BENCHMARK(BM_RadialFill)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Each pair prints the first run's time over the second's. The names must match the registered
    // ones exactly, since the reporter looks them up as text and prints nothing for a pair with a
    // name it did not see.
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_LookupTableSpan", "BM_PlainThreeTableLoop"},
                                    {"BM_LookupTableListSpan", "BM_PlainThreeTableLoop"},
                                    {"BM_HSVSpan", "BM_PlainThreeTableLoop"},
                                    {"BM_ApplyLevelsLayer", "BM_PlainThreeTableLoop"},
                                    {"BM_ApplyLevelsLayerTwoBytes", "BM_ApplyLevelsLayer"},
                                    {"BM_LinearFill", "BM_PlainTableFill"},
                                    {"BM_RadialFill", "BM_PlainTableFill"}});
}
