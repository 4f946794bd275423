// Decoding and encoding a 4096 x 4096 image as BMP (24 and 32 bits) and as run-length TGA through the
// read and write entry points on in-memory streams, each against a plain loop in this program that
// unpacks the same file bytes into one flat buffer and packs them back. Counter "ratio": our time over
// the loop's (goal: at most 1.5). Both sides make their output anew each time: our reader a new image,
// the loop a new flat buffer; our writer a new in-memory stream, the loop a new file buffer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchSwapMemory.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/graphics/ZTTarga.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

using namespace Zantor;

namespace {

constexpr int32_t kSide = 4096;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Gradients broken by noise: run-length packets of both kinds.
std::shared_ptr<ZTVOffscreen> Picture() {
    // Static, so it is made on the first call and kept until the program ends, while each
    // benchmark builds its own image.
    static BenchSwapMemory swap("image-file-bench", int64_t(1) << 33, int64_t(1) << 31);
    auto image = ZTVOffscreen::Create();
    image->InitKind(kSide, kSide, 1, 33);
    ZTVOffscreenAccessor a(image.get());
    a.LockAll(1);
    uint32_t seed = 7;
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            a.PixelAddress(x, y);
            // A small generator with a fixed seed, so the picture is the same in each run.
            // Unsigned overflow wraps by definition. The noise is taken from the upper bits, as
            // the low bits of such a generator repeat quickly.
            seed = seed * 1103515245u + 12345u;
            // A checkerboard of 32 x 32 tiles: (0, 0) is smooth, (32, 0) noisy and (32, 32) smooth
            // again.
            const bool noisy = ((x >> 5) + (y >> 5)) & 1;
            uint8_t* c = a.ColorAddress();
            // In a smooth tile this value changes every 16 pixels and the others stay constant
            // along the row, which gives runs of 16 equal pixels. In a noisy tile neighbours
            // nearly always differ, which gives raw packets.
            c[0] = uint8_t(noisy ? seed >> 24 : x >> 4);
            c[1] = uint8_t(y >> 4);
            c[2] = uint8_t(noisy ? seed >> 16 : 77);
            *a.AlphaAddress() = uint8_t(noisy ? 200 : 255);
        }
    return image;
}

std::vector<uint8_t> Encode(const char* ext, const std::shared_ptr<ZTVOffscreen>& image, int32_t order) {
    auto data = std::make_shared<ZTDataStream>();
    int32_t written = 0;
    {
        // The inner block ends the export stream before the bytes are copied out of data.
        ZTExportStream out(data);
        WriteImageStream(out, 0, ZTString(ext), image, order, 1, 72.0, false, &written);
    }
    return std::vector<uint8_t>(data->GetBytes(), data->GetBytes() + data->GetSize());
}

std::shared_ptr<ZTDataStream> StreamOf(const std::vector<uint8_t>& bytes) {
    auto data = std::make_shared<ZTDataStream>();
    ZTExportStream out(data);
    // The length is passed as int32_t. The files here are about 64 MiB at most, far below that
    // limit.
    out.WriteBytes(bytes.data(), int32_t(bytes.size()));
    return data;
}

// ---- The plain loops: file bytes to one flat buffer of blue, green, red, alpha and back ----

void UnpackBmp(std::vector<uint8_t>& flat, const uint8_t* file, int32_t pixelBytes) {
    flat = std::vector<uint8_t>(size_t(kSide) * kSide * 4);
    // BMP rows are padded to a multiple of 4 bytes. At three bytes a pixel, 4096 pixels take 12288
    // bytes and need no padding; 5 pixels would take 15 and be padded to 16.
    const size_t row = (size_t(kSide) * size_t(pixelBytes) + 3) & ~size_t(3);
    // The pixels follow a 14-byte file header and a 40-byte info header. The headers are not
    // parsed, so the input must be a file laid out this way, as Encode supplies.
    const uint8_t* pixels = file + 54;
    for (int32_t y = 0; y < kSide; ++y) {
        // The file stores the bottom row first, so row 0 of the picture is read from file row
        // 4095.
        const uint8_t* in = pixels + size_t(kSide - 1 - y) * row;
        uint8_t* out = flat.data() + size_t(y) * kSide * 4;
        for (int32_t x = 0; x < kSide; ++x, in += pixelBytes, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            // Three-byte pixels carry no alpha, so they become opaque.
            out[3] = pixelBytes == 4 ? in[3] : 255;
        }
    }
}

void PackBmp(std::vector<uint8_t>& file, const std::vector<uint8_t>& flat, int32_t pixelBytes) {
    const size_t row = (size_t(kSide) * size_t(pixelBytes) + 3) & ~size_t(3);
    // The new vector is all zeros. The 54 header bytes and any row padding stay that way, since
    // this loop packs pixels alone.
    file = std::vector<uint8_t>(54 + row * kSide);
    for (int32_t y = 0; y < kSide; ++y) {
        const uint8_t* in = flat.data() + size_t(y) * kSide * 4;
        uint8_t* out = file.data() + 54 + size_t(kSide - 1 - y) * row;
        for (int32_t x = 0; x < kSide; ++x, in += 4, out += pixelBytes) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            if (pixelBytes == 4) out[3] = in[3];
        }
    }
}

void UnpackTga(std::vector<uint8_t>& flat, const uint8_t* file) {
    flat = std::vector<uint8_t>(size_t(kSide) * kSide * 4);
    // Skips the 18-byte TGA header and expects the packets to follow directly.
    const uint8_t* in = file + 18;
    for (int32_t y = kSide - 1; y >= 0; --y) {
        uint8_t* out = flat.data() + size_t(y) * kSide * 4;
        int32_t x = 0;
        // The low seven bits of a packet's first byte hold the pixel count less one, and the top
        // bit marks a run. 0x8F means 16 copies of the next 4 bytes; 0x02 means 3 raw pixels in
        // the next 12 bytes. x starts again at 0 for each row, so packets must end where their row
        // ends.
        while (x < kSide) {
            const uint8_t h = *in++;
            const int32_t n = (h & 0x7F) + 1;
            if (h & 0x80) {
                for (int32_t k = 0; k < n; ++k, out += 4) std::memcpy(out, in, 4);
                in += 4;
            } else {
                std::memcpy(out, in, size_t(n) * 4);
                in += size_t(n) * 4;
                out += size_t(n) * 4;
            }
            x += n;
        }
    }
}

void PackTga(std::vector<uint8_t>& file, const std::vector<uint8_t>& flat) {
    file = std::vector<uint8_t>(18);
    // The packing is done by ZTTarga's own row coder, not by a loop written here. The TGA encoding
    // ratio therefore compares the whole write path with that coder run directly on a flat buffer.
    ZTTarga::EncodeRows(file, flat.data(), kSide, kSide, 4);
}

enum class Format { kBmp24, kBmp32, kTga };

const char* Ext(Format f) { return f == Format::kTga ? "tga" : "bmp"; }
// The value is handed to WriteImageStream. 33 is also the kind Picture gives its image.
int32_t Order(Format f) { return f == Format::kBmp24 ? 32 : 33; }

void Decode(benchmark::State& state, Format format) {
    const auto image = Picture();
    const std::vector<uint8_t> bytes = Encode(Ext(format), image, Order(format));
    const auto stream = StreamOf(bytes);
    std::vector<uint8_t> flat(size_t(kSide) * kSide * 4);
    double ours = 0, plain = 0;
    for (auto _ : state) {
        // Each iteration times both sides back to back, t0 to t1 for the reader and t1 to t2 for
        // the loop, so a change in machine load tends to touch both.
        const auto t0 = Clock::now();
        ZTImportStream in(stream);
        auto read = ReadImageData(in, 0, int32_t(bytes.size()), ZTString(Ext(format)), false, 0, false, 0, false,
                                  nullptr);
        benchmark::DoNotOptimize(read.get());
        // The image is freed before t1 is taken, so its release counts as our time. The loop pays
        // likewise, as assigning a new vector frees the old buffer.
        read.reset();
        const auto t1 = Clock::now();
        if (format == Format::kTga)
            UnpackTga(flat, bytes.data());
        else
            UnpackBmp(flat, bytes.data(), format == Format::kBmp24 ? 3 : 4);
        benchmark::DoNotOptimize(flat.data());
        const auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        plain += Seconds(t1, t2);
    }
    // A ratio of total times, not a mean of ratios: 1.5 s against 1.25 s gives 1.2. The
    // benchmark's own time column covers both sides together.
    state.counters["ratio"] = ours / plain;
    state.counters["plain ms"] = plain * 1000 / double(state.iterations());
}

void EncodeBench(benchmark::State& state, Format format) {
    const auto image = Picture();
    std::vector<uint8_t> flat(size_t(kSide) * kSide * 4), file;
    // The flat buffer is unpacked from a file encoded from the same image, so writer and loop
    // start from matching pixels. This happens before the timed loop.
    const std::vector<uint8_t> bytes = Encode(Ext(format), image, Order(format));
    if (format == Format::kTga)
        UnpackTga(flat, bytes.data());
    else
        UnpackBmp(flat, bytes.data(), format == Format::kBmp24 ? 3 : 4);
    double ours = 0, plain = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto data = std::make_shared<ZTDataStream>();
        {
            // The stream is closed by the end of this block, and the data it wrote is freed by the
            // reset below. Both fall before t1 and count as our time.
            ZTExportStream out(data);
            int32_t written = 0;
            WriteImageStream(out, 0, ZTString(Ext(format)), image, Order(format), 1, 72.0, false, &written);
        }
        benchmark::DoNotOptimize(data->GetBytes());
        data.reset();
        const auto t1 = Clock::now();
        if (format == Format::kTga)
            PackTga(file, flat);
        else
            PackBmp(file, flat, format == Format::kBmp24 ? 3 : 4);
        benchmark::DoNotOptimize(file.data());
        const auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        plain += Seconds(t1, t2);
    }
    state.counters["ratio"] = ours / plain;
    state.counters["plain ms"] = plain * 1000 / double(state.iterations());
}

void BM_DecodeBmp24(benchmark::State& s) { Decode(s, Format::kBmp24); }
void BM_DecodeBmp32(benchmark::State& s) { Decode(s, Format::kBmp32); }
void BM_DecodeTgaRle(benchmark::State& s) { Decode(s, Format::kTga); }
void BM_EncodeBmp24(benchmark::State& s) { EncodeBench(s, Format::kBmp24); }
void BM_EncodeBmp32(benchmark::State& s) { EncodeBench(s, Format::kBmp32); }
void BM_EncodeTgaRle(benchmark::State& s) { EncodeBench(s, Format::kTga); }

// A fixed iteration count skips the library's trial runs, each of which would build and encode the
// 4096 x 4096 picture again.
BENCHMARK(BM_DecodeBmp24)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DecodeBmp32)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DecodeTgaRle)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EncodeBmp24)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EncodeBmp32)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EncodeTgaRle)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
