// ZTString beside std::u16string on the operations the framework leans on: copies (shared arrays
// against deep copies), appends, searches, hashing, UTF-8 conversion (also against raw iconv), and the
// replacement of every hit and formatting, each at two sizes four times apart, which a linear cost keeps
// at one ratio to its anchor.
#include "BenchRatioReporter.h"

#include <functional>
#include <iconv.h>
#include <string>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"
#include "framework/foundation/ZTStringFormatParameter.h"

using namespace Zantor;

namespace {

// Times ZTString operations and the same work done with std::u16string or iconv, on text that
// mixes Japanese and ASCII or on generated patterns. Inputs are built before the timed loop, and
// each pass hands its result to DoNotOptimize. Most cases are registered at several sizes, and
// those sizes become part of the benchmark's name. The main function at the end passes pairs of
// such names to RunBenchmarksWithRatios, so a change to a function name or argument has to be
// repeated there.
std::u16string MixedText(size_t units) {
    const std::u16string piece = u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8 and ASCII text, "
                                 u"\u30D5\u30A1\u30A4\u30EB\u540D.png; ";
    std::u16string t;
    while (t.size() < units) t += piece;
    // The piece is 36 units long and holds no surrogate pairs, so cutting it at any length leaves
    // valid UTF-16. For 64 units two pieces make 72 and the last 8 go; for 7 units just Japanese
    // characters remain.
    t.resize(units);
    return t;
}

void BM_CopyZTString(benchmark::State& state) {
    const ZTString text(MixedText(size_t(state.range(0))));
    for (auto _ : state) {
        // The copy is created and destroyed within the pass, so the cost of releasing it is
        // counted as well.
        ZTString copy(text);
        benchmark::DoNotOptimize(copy.GetBuffer());
    }
}
BENCHMARK(BM_CopyZTString)->Arg(7)->Arg(64)->Arg(4096);

void BM_CopyU16String(benchmark::State& state) {
    const std::u16string text = MixedText(size_t(state.range(0)));
    for (auto _ : state) {
        std::u16string copy(text);
        benchmark::DoNotOptimize(copy.data());
    }
}
// With libstdc++, 7 char16_t units still fit inside the string object, so the smallest size copies
// without the heap, while 64 and 4096 allocate.
BENCHMARK(BM_CopyU16String)->Arg(7)->Arg(64)->Arg(4096);

void BM_AppendZTString(benchmark::State& state) {
    const std::u16string word = u"word ";
    for (auto _ : state) {
        ZTString s;
        // Each append adds 5 units and nothing is reserved beforehand, so growth is part of the
        // cost: 1,024 appends end at 5,120 units.
        for (int i = 0; i < state.range(0); ++i) s.Append(word.data(), int32_t(word.size()));
        benchmark::DoNotOptimize(s.GetBuffer());
    }
}
BENCHMARK(BM_AppendZTString)->Arg(16)->Arg(1024);

void BM_AppendU16String(benchmark::State& state) {
    const std::u16string word = u"word ";
    for (auto _ : state) {
        std::u16string s;
        for (int i = 0; i < state.range(0); ++i) s.append(word);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_AppendU16String)->Arg(16)->Arg(1024);

// The pattern sits at the end, so the whole text is scanned.
void BM_FindZTString(benchmark::State& state) {
    const ZTString text(MixedText(size_t(state.range(0))) + u"needle");
    const ZTString pattern(std::u16string_view(u"needle"));
    const uint32_t flags = uint32_t(state.range(1));
    for (auto _ : state) {
        SRange hit;
        benchmark::DoNotOptimize(ZTString::FindInWhole(hit, text, pattern, flags));
    }
}
// The second argument is the flag word and shows up as a number in the name. The pair in main
// spells the folding run as /4096/1, so it depends on the numeric value of kStringFoldCase.
BENCHMARK(BM_FindZTString)->Args({4096, 0})->Args({4096, kStringFoldCase});

void BM_FindU16String(benchmark::State& state) {
    const std::u16string text = MixedText(size_t(state.range(0))) + u"needle";
    // This search is case-sensitive, yet main uses it as the anchor for the folding run too, since
    // std::u16string has no folding search of its own.
    for (auto _ : state) benchmark::DoNotOptimize(text.find(u"needle"));
}
BENCHMARK(BM_FindU16String)->Arg(4096);

void BM_HashZTString(benchmark::State& state) {
    const ZTString text(MixedText(size_t(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(ZTString::Hash(text));
}
BENCHMARK(BM_HashZTString)->Arg(16)->Arg(4096);

void BM_HashU16String(benchmark::State& state) {
    const std::u16string text = MixedText(size_t(state.range(0)));
    const std::hash<std::u16string> hash;
    for (auto _ : state) benchmark::DoNotOptimize(hash(text));
}
BENCHMARK(BM_HashU16String)->Arg(16)->Arg(4096);

void BM_ToUTF8ZTString(benchmark::State& state) {
    const ZTString text(MixedText(size_t(state.range(0))));
    ZTData out;
    for (auto _ : state) {
        // The output object lives across passes, so each conversion replaces the previous result
        // instead of starting with a new object.
        StringToUTF8(out, text);
        benchmark::DoNotOptimize(out.GetBytes());
    }
}
BENCHMARK(BM_ToUTF8ZTString)->Arg(64)->Arg(4096);

void BM_FromUTF8ZTString(benchmark::State& state) {
    ZTData bytes;
    // The UTF-8 input is produced once by the opposite conversion, outside the timing.
    StringToUTF8(bytes, ZTString(MixedText(size_t(state.range(0)))));
    ZTString out;
    for (auto _ : state) {
        UTF8ToString(out, bytes);
        benchmark::DoNotOptimize(out.GetBuffer());
    }
}
BENCHMARK(BM_FromUTF8ZTString)->Arg(64)->Arg(4096);

// Owns one iconv descriptor for its lifetime, so opening and closing stay outside the timed loops.
// Copying is deleted because two owners would close the same descriptor twice.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() { iconv_close(cd_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    size_t Convert(const void* in, size_t inBytes, void* out, size_t outBytes) {
        // A call with null buffers puts the descriptor back into its initial state, so a
        // conversion doesn't depend on the one before it.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // iconv's signature takes a non-const input pointer although it doesn't write to the
        // input, hence the cast.
        char* i = static_cast<char*>(const_cast<void*>(in));
        char* o = static_cast<char*>(out);
        size_t left = outBytes;
        iconv(cd_, &i, &inBytes, &o, &left);
        // iconv lowers left by what it writes, so the difference is the number of bytes produced:
        // with 192 bytes of room and 100 left, the result is 92.
        return outBytes - left;
    }

private:
    iconv_t cd_;
};

void BM_ToUTF8Iconv(benchmark::State& state) {
    const std::u16string text = MixedText(size_t(state.range(0)));
    Iconv cd("UTF-8", "UTF-16LE");
    // A UTF-16 unit needs at most 3 bytes in UTF-8, and a surrogate pair takes 4 bytes for its two
    // units, so three bytes per unit are enough: 192 for 64 units.
    std::string out(text.size() * 3, '\0');
    for (auto _ : state) benchmark::DoNotOptimize(cd.Convert(text.data(), text.size() * 2, out.data(), out.size()));
}
BENCHMARK(BM_ToUTF8Iconv)->Arg(64)->Arg(4096);

void BM_FromUTF8Iconv(benchmark::State& state) {
    ZTData bytes;
    StringToUTF8(bytes, ZTString(MixedText(size_t(state.range(0)))));
    Iconv cd("UTF-16LE", "UTF-8");
    // One UTF-16 unit per input byte is enough: sequences of 1 to 3 bytes give one unit, and 4
    // bytes give two.
    std::u16string out(size_t(bytes.GetSize()), u'\0');
    for (auto _ : state)
        benchmark::DoNotOptimize(cd.Convert(bytes.GetBytes(), size_t(bytes.GetSize()), out.data(), out.size() * 2));
}
BENCHMARK(BM_FromUTF8Iconv)->Arg(64)->Arg(4096);

// units/2 hits of "a" in "ab ab ...", each replaced by a longer text.
void BM_ReplaceAllZTString(benchmark::State& state) {
    std::u16string text;
    while (text.size() < size_t(state.range(0))) text += u"ab";
    const ZTString original(text), pattern(u"a"), replacement(u"xy");
    for (auto _ : state) {
        // ReplaceAll changes its string in place, so each pass needs a new copy of the original;
        // that copy is within the timing.
        ZTString s(original);
        ZTString::ReplaceAll(s, pattern, replacement);
        benchmark::DoNotOptimize(s.GetBuffer());
    }
}
// The sizes differ by a factor of four, and main compares the two runs with each other: linear
// work gives a ratio near 4, quadratic work one near 16.
BENCHMARK(BM_ReplaceAllZTString)->Arg(50000)->Arg(200000);

// The same result built once with the standard string's search and appends.
void BM_ReplaceAllU16String(benchmark::State& state) {
    std::u16string text;
    while (text.size() < size_t(state.range(0))) text += u"ab";
    const std::u16string pattern(u"a"), replacement(u"xy");
    for (auto _ : state) {
        std::u16string s;
        size_t copied = 0;
        // Copied marks the end of the text already handled. For "abab" the first hit at 0 adds
        // "xy" and sets it to 1; the hit at 2 adds "b" and "xy" and sets it to 3; the tail after
        // the loop adds the last "b", giving "xybxyb".
        for (size_t at; (at = text.find(pattern, copied)) != std::u16string::npos; copied = at + pattern.size()) {
            s.append(text, copied, at - copied);
            s.append(replacement);
        }
        s.append(text, copied);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_ReplaceAllU16String)->Arg(50000)->Arg(200000);

// A format of range(0) marks that no conversion letter follows ("% 1 " repeated).
std::u16string MarksWithoutConversion(size_t marks) {
    std::u16string text;
    // Four units per mark make 80,000 units for 20,000 marks and 320,000 for 80,000.
    for (size_t i = 0; i < marks; ++i) text += u"% 1 ";
    return text;
}

void BM_FormatMarksZTString(benchmark::State& state) {
    const ZTString format(MarksWithoutConversion(size_t(state.range(0))));
    for (auto _ : state) {
        ZTString out;
        ZTString::Format(out, format, int32_t(7));
        benchmark::DoNotOptimize(out.GetBuffer());
    }
}
BENCHMARK(BM_FormatMarksZTString)->Arg(20000)->Arg(80000);

// The anchor: one pass over the same text, unit by unit, into a standard string.
void BM_FormatMarksU16String(benchmark::State& state) {
    const std::u16string format = MarksWithoutConversion(size_t(state.range(0)));
    for (auto _ : state) {
        std::u16string out;
        for (char16_t c : format) out += c;
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FormatMarksU16String)->Arg(20000)->Arg(80000);

} // namespace

int main(int argc, char** argv) {
    // In each pair the measured run comes first and its anchor second, spelled as Google Benchmark
    // prints them, with the arguments after slashes. Two pairs set a large run against the small
    // run of the same function, which shows how the cost grows instead of how it compares with the
    // standard library.
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_CopyZTString/4096", "BM_CopyU16String/4096"},
                                    {"BM_AppendZTString/16", "BM_AppendU16String/16"},
                                    {"BM_AppendZTString/1024", "BM_AppendU16String/1024"},
                                    {"BM_FindZTString/4096/0", "BM_FindU16String/4096"},
                                    {"BM_FindZTString/4096/1", "BM_FindU16String/4096"},
                                    {"BM_HashZTString/16", "BM_HashU16String/16"},
                                    {"BM_HashZTString/4096", "BM_HashU16String/4096"},
                                    {"BM_ToUTF8ZTString/4096", "BM_ToUTF8Iconv/4096"},
                                    {"BM_FromUTF8ZTString/4096", "BM_FromUTF8Iconv/4096"},
                                    {"BM_ReplaceAllZTString/50000", "BM_ReplaceAllU16String/50000"},
                                    {"BM_ReplaceAllZTString/200000", "BM_ReplaceAllU16String/200000"},
                                    {"BM_ReplaceAllZTString/200000", "BM_ReplaceAllZTString/50000"},
                                    {"BM_FormatMarksZTString/20000", "BM_FormatMarksU16String/20000"},
                                    {"BM_FormatMarksZTString/80000", "BM_FormatMarksU16String/80000"},
                                    {"BM_FormatMarksZTString/80000", "BM_FormatMarksZTString/20000"}});
}
