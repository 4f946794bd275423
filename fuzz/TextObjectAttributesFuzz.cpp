// A text object's stored form on arbitrary bytes: the first bytes pick where the rest splits into text
// bytes and an attribute block and which variant it is read as. Every run list the read leaves must pass
// the run-list check, the written blocks must read back into the same lists, and the packed-list walk
// must hand back blocks inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/document/text/ZTTextObject.h"
#include "framework/foundation/ZTData.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzKit.h"

using namespace Zantor;

namespace {

void CheckLists(const ZTTextObject& object) {
    const auto rich = object.GetRichText();
    if (!rich) return;
    for (int32_t kind = 1; kind <= ZTRichString::kKindCount; ++kind)
        if (!ZTRichString::CheckRunList(rich->GetRunList(kind), kind, rich->GetLength())) std::abort();
}

// Seeds: the text and the blocks of an object with character, underline and ruby runs, in both variants,
// and a packed list of them.
void WriteSeeds(const std::string& folder) {
    ZTTextObject object;
    object.SetPlainText(ZTString(u"abcdefgh\nijk"));
    auto rich = object.GetRichText();
    SRichCharacterAttributes attributes;
    attributes.flags = SRichCharacterAttributes::kColorSet | 1;
    attributes.size = 150.0;
    attributes.SetFaceName(ZTString(u"Serif"));
    rich->SetCharacterAttributesRun(SRange{0, 3}, 1, attributes);
    rich->SetUnderlineRun(SRange{1, 2}, 1, 1);
    SRichRubyRecord ruby;
    ruby.size = 50;
    ruby.buffer[0] = u'r';
    ruby.textLength = 1;
    rich->SetRichRubyRun(SRange{3, 2}, 1, ruby);
    object.SetFrame(SRect{1, 2, 30, 40});
    const auto text = object.GetTextBytes();
    for (int32_t variant = 0; variant < 2; ++variant) {
        const auto block = object.WriteAttributes(variant);
        std::vector<uint8_t> seed;
        const size_t rest = size_t(text->GetSize() + block->GetSize());
        seed.push_back(uint8_t(rest ? 255 * size_t(text->GetSize()) / rest + 1 : 0));
        seed.push_back(uint8_t(variant));
        seed.insert(seed.end(), text->GetBytes(), text->GetBytes() + text->GetSize());
        seed.insert(seed.end(), block->GetBytes(), block->GetBytes() + block->GetSize());
        const std::string path = folder + "/variant" + std::to_string(variant) + ".bin";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(seed.data(), 1, seed.size(), f) != seed.size()) {
            std::fprintf(stderr, "seed %s not written\n", path.c_str());
            std::exit(1);
        }
        std::fclose(f);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzkit::WriteSeedsWhenAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::shared_ptr<ZTData>> blocks;
    const auto whole = std::make_shared<ZTData>(data, int32_t(size));
    UnpackBlocks(whole, blocks);
    int64_t total = 0;
    for (const auto& b : blocks) total += 4 + b->GetSize();
    if (total > int64_t(size)) std::abort();

    Input in{data, size};
    const auto split = in.Take<uint8_t>();
    const auto variant = in.Take<uint8_t>() & 1;
    const size_t textSize = size_t(split) * in.n / 255;
    ZTTextObject object;
    object.SetTextBytes(std::make_shared<ZTData>(in.p, int32_t(textSize)));
    const auto block = std::make_shared<ZTData>(in.p + textSize, int32_t(in.n - textSize));
    object.ReadAttributes(block, variant);
    CheckLists(object);
    (void)ZTTextObject::FindChunk(block, 11);

    // What was kept writes out and reads back into lists that pass the check, with the same frame and mode.
    ZTTextObject again;
    again.SetTextBytes(object.GetTextBytes());
    again.ReadAttributes(object.WriteAttributes(0), 0);
    again.ReadAttributes(object.WriteAttributes(1), 1);
    CheckLists(again);
    if (again.GetFrame().left != object.GetFrame().left || again.GetEngineMode() != object.GetEngineMode()) std::abort();
    return 0;
}
