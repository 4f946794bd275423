// The stand-in's code-page conversions beside the raw iconv call they wrap, on the same input, so that
// the stand-in's overhead shows as the ratio of each pair.
#include <benchmark/benchmark.h>

#include <iconv.h>
#include <string>

#include "win32compat/kernel/Text.h"
#include "win32compat/kernel/Utf.h"

namespace {

// Converts one mixed text between UTF-16 and UTF-8 or CP932, once through the Windows-style calls
// and once through iconv, and reports the throughput of each. Wide() is the source text, and
// Utf8() and Cp932() derive theirs from it on first use, so all the benchmarks work on the same
// characters. An Iconv object owns one conversion descriptor from construction to destruction and
// therefore cannot be copied. Buffers and descriptors are made before the timed loops, which
// leaves the conversion alone to be measured.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() { iconv_close(cd_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    size_t Convert(const void* in, size_t inBytes, void* out, size_t outBytes) {
        // A call without buffers puts the descriptor back into its initial state, so that nothing
        // carries over from the previous conversion.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // iconv wants a non-const pointer that it can advance; it does not write to the input.
        char* i = static_cast<char*>(const_cast<void*>(in));
        char* o = static_cast<char*>(out);
        size_t left = outBytes;
        iconv(cd_, &i, &inBytes, &o, &left);
        // iconv has lowered left by what it wrote, so the difference is the output in bytes. If it
        // stops early, that is the part written up to there.
        return outBytes - left;
    }

private:
    iconv_t cd_;
};

// About 4 KiB of mixed Japanese and ASCII text, the common case for the system's files and messages.
const std::u16string& Wide() {
    static const std::u16string text = [] {
        // The half-width katakana take one byte in CP932 but three in UTF-8, while the kanji take
        // two and three, so both decoders meet characters of different lengths.
        std::u16string unit = u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8\u3068 ASCII text, "
                              u"\uFF76\uFF85 123, \u30D5\u30A1\u30A4\u30EB\u540D.png\r\n";
        std::u16string t;
        while (t.size() < 2048) t += unit;
        return t;
    }();
    return text;
}

const std::string& Utf8() {
    static const std::string text = w32c::Utf16ToUtf8(Wide());
    return text;
}

const std::string& Cp932() {
    static const std::string text = [] {
        // A UTF-16 unit needs at most two bytes in CP932. The string starts at that size and is
        // then cut to what was written.
        std::string out(Wide().size() * 2, '\0');
        // Naming the byte order keeps iconv from expecting or adding a byte order mark; it is the
        // order of char16_t on a little-endian machine.
        Iconv cd("CP932", "UTF-16LE");
        out.resize(cd.Convert(Wide().data(), Wide().size() * 2, out.data(), out.size()));
        return out;
    }();
    return text;
}

void Utf8ToUtf16Standin(benchmark::State& state) {
    const std::string& in = Utf8();
    // UTF-8 never yields more UTF-16 units than it has bytes: three bytes give one unit, four give
    // two.
    std::u16string out(in.size(), u'\0');
    for (auto _ : state) {
        int n = MultiByteToWideChar(CP_UTF8, 0, in.data(), int(in.size()), out.data(), int(out.size()));
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * in.size()));
}

void Utf8ToUtf16Iconv(benchmark::State& state) {
    const std::string& in = Utf8();
    std::u16string out(in.size(), u'\0');
    Iconv cd("UTF-16LE", "UTF-8");
    // Convert counts its output in bytes, hence the doubling; MultiByteToWideChar counts in
    // characters.
    for (auto _ : state) benchmark::DoNotOptimize(cd.Convert(in.data(), in.size(), out.data(), out.size() * 2));
    state.SetBytesProcessed(int64_t(state.iterations() * in.size()));
}

void Utf16ToUtf8Standin(benchmark::State& state) {
    const std::u16string& in = Wide();
    // Three bytes per unit are enough: U+65E5 takes three, and a surrogate pair takes four for its
    // two units.
    std::string out(in.size() * 3, '\0');
    for (auto _ : state) {
        int n = WideCharToMultiByte(CP_UTF8, 0, in.data(), int(in.size()), out.data(), int(out.size()), nullptr,
                                    nullptr);
        benchmark::DoNotOptimize(n);
    }
    // Throughput is counted on the input, two bytes for each UTF-16 unit.
    state.SetBytesProcessed(int64_t(state.iterations() * in.size() * 2));
}

void Utf16ToUtf8Iconv(benchmark::State& state) {
    const std::u16string& in = Wide();
    std::string out(in.size() * 3, '\0');
    Iconv cd("UTF-8", "UTF-16LE");
    for (auto _ : state) benchmark::DoNotOptimize(cd.Convert(in.data(), in.size() * 2, out.data(), out.size()));
    state.SetBytesProcessed(int64_t(state.iterations() * in.size() * 2));
}

void Cp932ToUtf16Standin(benchmark::State& state) {
    const std::string& in = Cp932();
    std::u16string out(in.size(), u'\0');
    for (auto _ : state) {
        int n = MultiByteToWideChar(932, 0, in.data(), int(in.size()), out.data(), int(out.size()));
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * in.size()));
}

// The usual calling pattern: ask for the size, then convert.
void Cp932ToUtf16StandinCountThenConvert(benchmark::State& state) {
    const std::string& in = Cp932();
    std::u16string out(in.size(), u'\0');
    for (auto _ : state) {
        // With an output size of 0 the call only returns the number of characters needed, so the
        // input is gone through twice in each pass.
        int n = MultiByteToWideChar(932, 0, in.data(), int(in.size()), nullptr, 0);
        n = MultiByteToWideChar(932, 0, in.data(), int(in.size()), out.data(), n);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * in.size()));
}

void Cp932ToUtf16Iconv(benchmark::State& state) {
    const std::string& in = Cp932();
    std::u16string out(in.size(), u'\0');
    Iconv cd("UTF-16LE", "CP932");
    for (auto _ : state) benchmark::DoNotOptimize(cd.Convert(in.data(), in.size(), out.data(), out.size() * 2));
    state.SetBytesProcessed(int64_t(state.iterations() * in.size()));
}

void Utf16ToCp932Standin(benchmark::State& state) {
    const std::u16string& in = Wide();
    // Two bytes per unit, the same bound as in Cp932().
    std::string out(in.size() * 2, '\0');
    for (auto _ : state) {
        int n = WideCharToMultiByte(932, 0, in.data(), int(in.size()), out.data(), int(out.size()), nullptr,
                                    nullptr);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * in.size() * 2));
}

void Utf16ToCp932Iconv(benchmark::State& state) {
    const std::u16string& in = Wide();
    std::string out(in.size() * 2, '\0');
    Iconv cd("CP932", "UTF-16LE");
    for (auto _ : state) benchmark::DoNotOptimize(cd.Convert(in.data(), in.size() * 2, out.data(), out.size()));
    state.SetBytesProcessed(int64_t(state.iterations() * in.size() * 2));
}

} // namespace

BENCHMARK(Utf8ToUtf16Standin);
BENCHMARK(Utf8ToUtf16Iconv);
BENCHMARK(Utf16ToUtf8Standin);
BENCHMARK(Utf16ToUtf8Iconv);
BENCHMARK(Cp932ToUtf16Standin);
BENCHMARK(Cp932ToUtf16StandinCountThenConvert);
BENCHMARK(Cp932ToUtf16Iconv);
BENCHMARK(Utf16ToCp932Standin);
BENCHMARK(Utf16ToCp932Iconv);
