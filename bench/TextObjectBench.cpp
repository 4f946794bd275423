// A text object as typing drives it: one character inserted into a 5,000-character text laid out by the
// composer, then the object drawn into the layer image again, beside the first drawing of the same text
// by a new object into a new image. The goal is 0.15 of the first drawing.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "bench/BenchTextFonts.h"
#include "framework/document/text/ZTTextObject.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/text/ZTRichString.h"

using namespace Zantor;

namespace {

// Times redrawing a text object after a one-character edit, and the first drawing of a new object,
// over the same 5,000 characters. Both go through MakeObject, LayerImage and Draw, so text, font,
// frame and image size agree and the ratio main reports reflects what the object and image keep
// between draws. In the edit benchmark each change must be followed by MarkContentStale and then
// Draw.
constexpr int32_t kComposer = 1, kSide = 1800;

const std::u16string& Text() {
    static const std::u16string text = [] {
        static char prefix[] = "/tmp/textobjectbench.XXXXXX";
        InstallBenchTextFonts(prefix);
        const std::u16string words[] = {u"text ", u"\u3042\u3044\u3046", u"\u3001", u"\u65E5\u672C\u8A9E",
                                        u"layout ", u"\u300C\u30AB\u30CA\u300D", u"42 "};
        std::u16string t;
        // 7 and 9 share no factor, so the lines end on different words: i = 8 on words[1], i = 17
        // on words[3].
        for (size_t i = 0; t.size() < 5000; ++i) {
            t += words[i % 7];
            if (i % 9 == 8) t += u"\n";
        }
        t.resize(5000);
        return t;
    }();
    return text;
}

std::shared_ptr<ZTTextObject> MakeObject() {
    auto object = std::make_shared<ZTTextObject>();
    object->SetFont(std::make_shared<ZTFont>(ZTString("IPAGothic"), 12, 0));
    object->SetPlainText(ZTString(std::u16string_view(Text())));
    object->SetEngineMode(kComposer);
    // The frame has the same sides as LayerImage's image, so the object covers it exactly.
    object->SetFrame(SRect{0, 0, kSide, kSide});
    return object;
}

std::shared_ptr<ZTVOffscreen> LayerImage() {
    auto image = ZTVOffscreen::Create();
    image->InitColor(kSide, kSide, 1);
    return image;
}

void Draw(ZTTextObject& object, const std::shared_ptr<ZTVOffscreen>& image) {
    object.DrawInto(image, image->GetBounds(), 0, 0, nullptr);
}

void BM_TextObjectDrawAfterOneCharacter(benchmark::State& state) {
    auto object = MakeObject();
    auto image = LayerImage();
    // Drawn once before timing, so the first timed edit already meets a laid-out object and a
    // filled image.
    Draw(*object, image);
    // A reference to the object's own text: edits through it bypass the object, which has to be
    // told by MarkContentStale or could go on showing its earlier content.
    ZTRichString& rich = *object->GetRichText();
    const ZTString x(u"\u3048");
    int32_t at = 2500;
    for (auto _ : state) {
        rich.InsertText(at, x);
        object->MarkContentStale();
        Draw(*object, image);
        // The edit is undone and drawn with the clock stopped, so each turn starts from the
        // original text and an image that matches it.
        state.PauseTiming();
        rich.DeleteText(SRange{at, 1});
        object->MarkContentStale();
        Draw(*object, image);
        // Switching between 2500 and 2600 keeps two turns running from making the same edit, which
        // results kept from the turn before might otherwise answer.
        at = at == 2500 ? 2600 : 2500;
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(object->GetContentSize());
}

void BM_TextObjectFirstDraw(benchmark::State& state) {
    for (auto _ : state) {
        // Building the object and the image is left out of the time; both are new each turn, so
        // Draw finds nothing kept by an earlier object.
        state.PauseTiming();
        auto object = MakeObject();
        auto image = LayerImage();
        state.ResumeTiming();
        Draw(*object, image);
        benchmark::DoNotOptimize(object->GetContentSize());
    }
}

BENCHMARK(BM_TextObjectDrawAfterOneCharacter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextObjectFirstDraw)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_TextObjectDrawAfterOneCharacter", "BM_TextObjectFirstDraw"}});
}
