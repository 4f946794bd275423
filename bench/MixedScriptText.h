#pragma once
// Mixed-script text for the text benchmarks (Latin, kanji, kana, symbols, line breaks), and their common
// anchor: fontconfig's charset test of DejaVu Sans over every unit.
#include <benchmark/benchmark.h>

#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <string>

inline std::u16string MixedText(int32_t units) {
    const std::u16string piece =
        u"Text \u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8\u3002 and 42 words, \u2603\u00A7 \u3042\u3044\u3046\n";
    std::u16string t;
    while (int32_t(t.size()) < units) t += piece;
    t.resize(size_t(units));
    return t;
}

// The charset of a font file, kept for the program's life.
inline FcCharSet* FontFileCharset(const char* file) {
    FcInit();
    FcCharSet* charset = nullptr;
    FcPattern* p = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file), 0, nullptr, nullptr);
    FcPatternGetCharSet(p, FC_CHARSET, 0, &charset);
    charset = FcCharSetCopy(charset);
    FcPatternDestroy(p);
    return charset;
}

inline void RunCharsetLoop(benchmark::State& state, FcCharSet* charset) {
    const std::u16string text = MixedText(int32_t(state.range(0)));
    for (auto _ : state) {
        int missing = 0;
        for (char16_t u : text) missing += !FcCharSetHasChar(charset, u);
        benchmark::DoNotOptimize(missing);
    }
}
