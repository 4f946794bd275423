// Typed reads and writes through the buffered stream accessors beside memcpy of the same bytes, and an
// in-memory stream written block by block.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"

using namespace Zantor;

namespace {

// Measures throughput of typed and block access through ZTImportStream and ZTExportStream, with
// memcpy loops over equal amounts of data as the yardstick. Most cases build their source or
// target once before timing, then wrap it in a fresh reader or writer on each pass, so
// constructing that object is part of the figure. Results are summed or handed to DoNotOptimize,
// which keeps the compiler from dropping the work. Bytes per pass are reported through
// SetBytesProcessed, which makes a stream case and its memcpy partner comparable as rates.
std::shared_ptr<ZTDataStream> Filled(int64_t bytes) {
    auto s = std::make_shared<ZTDataStream>();
    std::vector<uint8_t> b(static_cast<size_t>(bytes));
    // The pattern runs 7, 38, 69, 100 and so on modulo 256, and repeats after 256 bytes because 31
    // is odd.
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 31 + 7);
    // The length is narrowed to 32 bits, so a fill must stay below 2 GiB; the largest used here is
    // 16 MiB.
    s->Write(b.data(), int32_t(b.size()));
    return s;
}

void BM_ReadUInt32BE(benchmark::State& state) {
    const int64_t count = state.range(0);
    auto s = Filled(count * 4);
    for (auto _ : state) {
        ZTImportStream r(s);
        uint32_t sum = 0;
        // The sum wraps modulo 2^32, which is well defined for unsigned values; it exists to make
        // each read's result count.
        for (int64_t i = 0; i < count; ++i) sum += r.ReadUInt32BE();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * count * 4);
}
BENCHMARK(BM_ReadUInt32BE)->Arg(1 << 16)->Arg(1 << 20);

void BM_MemcpyUInt32BE(benchmark::State& state) {
    const int64_t count = state.range(0);
    auto s = Filled(count * 4);
    for (auto _ : state) {
        const uint8_t* p = s->GetBytes();
        uint32_t sum = 0;
        for (int64_t i = 0; i < count; ++i) {
            uint32_t v;
            // Copying into a local avoids an unaligned or wrongly typed load. The swap assumes a
            // little-endian host: the first four bytes 07 26 45 64 load as 0x64452607 and become
            // 0x07264564.
            std::memcpy(&v, p + 4 * i, 4);
            sum += __builtin_bswap32(v);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * count * 4);
}
BENCHMARK(BM_MemcpyUInt32BE)->Arg(1 << 16)->Arg(1 << 20);

void BM_ReadDoubleLE(benchmark::State& state) {
    const int64_t count = state.range(0);
    auto s = Filled(count * 8);
    for (auto _ : state) {
        ZTImportStream r(s);
        double sum = 0;
        // The fill pattern is read as doubles without trouble: the top byte of each value is a
        // multiple of 8, such as 0xE0 for the first, so the exponent is never all ones and no NaN
        // or infinity enters the sum.
        for (int64_t i = 0; i < count; ++i) sum += r.ReadDoubleLE();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * count * 8);
}
BENCHMARK(BM_ReadDoubleLE)->Arg(1 << 16);

void BM_MemcpyDouble(benchmark::State& state) {
    const int64_t count = state.range(0);
    auto s = Filled(count * 8);
    for (auto _ : state) {
        const uint8_t* p = s->GetBytes();
        double sum = 0;
        for (int64_t i = 0; i < count; ++i) {
            double v;
            // No swap here: on a little-endian host the native layout already is the order that
            // ReadDoubleLE decodes.
            std::memcpy(&v, p + 8 * i, 8);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * count * 8);
}
BENCHMARK(BM_MemcpyDouble)->Arg(1 << 16);

// Over a stream that already has the room, so that the typed writes are measured and not the heap.
void BM_WriteUInt32BE(benchmark::State& state) {
    const int64_t count = state.range(0);
    auto s = Filled(count * 4);
    for (auto _ : state) {
        ZTExportStream w(s);
        for (int64_t i = 0; i < count; ++i) w.WriteUInt32BE(uint32_t(i));
        // Flushing inside the timed loop charges the writer for handing over what it still
        // buffers, before the stream's bytes are looked at.
        w.Flush();
        benchmark::DoNotOptimize(s->GetBytes());
    }
    state.SetBytesProcessed(state.iterations() * count * 4);
}
BENCHMARK(BM_WriteUInt32BE)->Arg(1 << 16)->Arg(1 << 20);

void BM_MemcpyWriteUInt32BE(benchmark::State& state) {
    const int64_t count = state.range(0);
    std::vector<uint8_t> out(static_cast<size_t>(count) * 4);
    for (auto _ : state) {
        for (int64_t i = 0; i < count; ++i) {
            // On a little-endian host the swap makes the copied bytes big-endian: i = 1 becomes
            // 0x01000000 and is stored as 00 00 00 01.
            const uint32_t v = __builtin_bswap32(uint32_t(i));
            std::memcpy(out.data() + 4 * i, &v, 4);
        }
        benchmark::DoNotOptimize(out.data());
        // With the pointer already escaped, this makes the compiler assume the memory is read, so
        // the stores of one pass can't be dropped because the next overwrites them.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * count * 4);
}
BENCHMARK(BM_MemcpyWriteUInt32BE)->Arg(1 << 16)->Arg(1 << 20);

void BM_WriteDoubleBE(benchmark::State& state) {
    const int64_t count = state.range(0);
    auto s = Filled(count * 8);
    for (auto _ : state) {
        ZTExportStream w(s);
        for (int64_t i = 0; i < count; ++i) {
            const double d = double(i) * 0.5;
            uint64_t bits;
            // The bit pattern is moved through memcpy because the value goes out as a 64-bit
            // integer. For i = 3 the double is 1.5, its bits are 0x3FF8000000000000, and in
            // big-endian order 3F F8 comes first.
            std::memcpy(&bits, &d, 8);
            w.WriteUInt64BE(bits);
        }
        w.Flush();
        benchmark::DoNotOptimize(s->GetBytes());
    }
    state.SetBytesProcessed(state.iterations() * count * 8);
}
BENCHMARK(BM_WriteDoubleBE)->Arg(1 << 16);

// Blocks larger than the buffer pass straight through.
void BM_ReadBlocks(benchmark::State& state) {
    const int64_t block = state.range(0);
    const int64_t total = 16 << 20;
    auto s = Filled(total);
    std::vector<uint8_t> out(static_cast<size_t>(block));
    for (auto _ : state) {
        ZTImportStream r(s);
        // The block size must divide the 16 MiB total, or the last read would ask for more than
        // remains. 256 gives 65,536 reads per pass and 1 MiB gives 16, all into the same output
        // block.
        for (int64_t done = 0; done < total; done += block) r.ReadBytes(out.data(), int32_t(block));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * total);
}
BENCHMARK(BM_ReadBlocks)->Arg(256)->Arg(1 << 20);

void BM_MemcpyBlocks(benchmark::State& state) {
    const int64_t block = state.range(0);
    const int64_t total = 16 << 20;
    auto s = Filled(total);
    std::vector<uint8_t> out(static_cast<size_t>(block));
    for (auto _ : state) {
        for (int64_t done = 0; done < total; done += block) std::memcpy(out.data(), s->GetBytes() + done, size_t(block));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * total);
}
BENCHMARK(BM_MemcpyBlocks)->Arg(256)->Arg(1 << 20);

// A large in-memory stream written through the writer: growth must stay linear (fresh pages of the heap
// are part of what this measures).
void BM_WriteLargeDataStream(benchmark::State& state) {
    const int64_t total = state.range(0);
    std::vector<uint8_t> block(4096, 0x5A);
    for (auto _ : state) {
        // A new stream on each pass makes growth start from empty again; one kept across passes
        // would already have its room after the first.
        auto s = std::make_shared<ZTDataStream>();
        {
            // The inner scope ends the writer's life before GetBytes is called. The total is a
            // multiple of the 4,096-byte block: 1 MiB takes 256 writes and 64 MiB takes 16,384.
            ZTExportStream w(s);
            for (int64_t done = 0; done < total; done += int64_t(block.size()))
                w.WriteBytes(block.data(), int32_t(block.size()));
        }
        benchmark::DoNotOptimize(s->GetBytes());
    }
    state.SetBytesProcessed(state.iterations() * total);
}
BENCHMARK(BM_WriteLargeDataStream)->Arg(1 << 20)->Arg(64 << 20);

} // namespace
