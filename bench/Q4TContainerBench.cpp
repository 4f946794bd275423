// Writing and reading Q4T containers of 1 MiB and 100 MiB, beside copying the same bytes with zlib's
// crc32 over them; "ratio" is our time over the copy's.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

#include "bench/BenchMemoryBuffers.h"
#include "framework/library/q4t/ContainerParsing.h"
#include "framework/library/q4t/ContainerWriting.h"

namespace {

using Clock = std::chrono::steady_clock;
// Writer and reader are built with this one key, so BM_ContainerRead can parse the container it
// has just written.
const std::string kKey = "D29B37F5A1C04de8B6E5134A9F07C2B1";

// A xorshift generator with a fixed seed, so every run gets the same bytes; each step is
// reversible, so the state never falls to zero. The first byte is 0xE7: 7 becomes 0xE007, the
// right shift changes nothing, and the last step gives 0x1CE0E7, whose low byte is kept.
std::string Content(size_t n) {
    std::string s(n, '\0');
    uint32_t x = 7;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = char(x);
    }
    return s;
}

// The cipher's provider loads once per process; that is not the container's cost.
void WarmUp() {
    std::string content = Content(64), room(256, '\0');
    benchbuffers::InBuf inBuf(content);
    benchbuffers::OutBuf outBuf(room);
    std::istream in(&inBuf);
    std::ostream out(&outBuf);
    Q4T::ContainerWriting writer(kKey);
    writer.SetEncryptedSize(5120);
    if (!writer.Write(in, out)) abort();
}

// The target must be at least as long as the source, since memcpy checks nothing. The checksum
// runs over the whole target: for 1 MiB of content in BM_ContainerWrite, 1048576 bytes are copied
// and 1048704 checksummed.
double CopyWithCrc(const std::string& from, std::string& to) {
    const auto t0 = Clock::now();
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(crc32(0, reinterpret_cast<const Bytef*>(to.data()), uInt(to.size())));
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_ContainerWrite(benchmark::State& state) {
    const std::string content = Content(size_t(state.range(0)));
    // The 128 spare bytes leave space for what the container adds to its content.
    std::string room(content.size() + 128, '\0');
    WarmUp();
    double ours = 0, anchor = 0;
    for (auto _ : state) {
        benchbuffers::InBuf inBuf(content);
        benchbuffers::OutBuf outBuf(room);
        std::istream in(&inBuf);
        std::ostream out(&outBuf);
        Q4T::ContainerWriting writer(kKey);
        writer.SetEncryptedSize(5120);
        // Streams and writer are built before this clock starts, so only Write counts towards our
        // time.
        const auto t0 = Clock::now();
        if (!writer.Write(in, out)) abort();
        ours += std::chrono::duration<double>(Clock::now() - t0).count();
        anchor += CopyWithCrc(content, room);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    // Both sums come from their own clocks because the loop's time also holds the copy; 2 means
    // twice the copy's time.
    state.counters["ratio"] = ours / anchor;
}
BENCHMARK(BM_ContainerWrite)->Arg(1 << 20)->Arg(100 << 20)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ContainerRead(benchmark::State& state) {
    const std::string content = Content(size_t(state.range(0)));
    std::string container(content.size() + 128, '\0');
    {
        benchbuffers::InBuf inBuf(content);
        benchbuffers::OutBuf outBuf(container);
        std::istream in(&inBuf);
        std::ostream out(&outBuf);
        Q4T::ContainerWriting writer(kKey);
        writer.SetEncryptedSize(5120);
        if (!writer.Write(in, out)) abort();
        // Cut to the bytes really written, so that neither the reader nor the copy gets the unused
        // tail.
        container.resize(outBuf.Written());
    }
    std::string room(content.size() + 128, '\0');
    double ours = 0, anchor = 0;
    for (auto _ : state) {
        benchbuffers::InBuf inBuf(container);
        benchbuffers::OutBuf outBuf(room);
        std::istream in(&inBuf);
        std::ostream out(&outBuf);
        Q4T::ContainerParsing reader(kKey);
        const auto t0 = Clock::now();
        // Success and the length are checked, not the bytes themselves.
        if (!reader.Parse(in, out) || outBuf.Written() != content.size()) abort();
        ours += std::chrono::duration<double>(Clock::now() - t0).count();
        anchor += CopyWithCrc(container, room);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    state.counters["ratio"] = ours / anchor;
}
BENCHMARK(BM_ContainerRead)->Arg(1 << 20)->Arg(100 << 20)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
