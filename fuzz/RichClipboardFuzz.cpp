// Attributed text as another process puts it on the clipboard: the bytes split into the plain text and
// the nineteen items, read as pasting reads them, then prepared and inserted into an engine that lays
// them out. Nothing may read past an item or a payload, whatever its heads and inner lengths claim.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <sanitizer/lsan_interface.h>

#include "fuzz/FuzzKit.h"
#include "FuzzInput.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/ui/text/ZTRichTextInput.h"

using namespace Zantor;

namespace {

bool Setup() {
    std::string prefixPattern = fuzzkit::ScratchPattern("richclipboardfuzz.XXXXXX");
    char* prefix = prefixPattern.data();
    if (mkdtemp(prefix)) setenv("QUILVANE_PREFIX", prefix, 1);
    setenv("QUILVANE_FONT_DIRS", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 1);
    ZTIdentifierRegistry::Create();
    // The font library caches what it reads on first use until the process exits: let a layout make that
    // happen here, where it is not taken for a leak of the first input.
    __lsan_disable();
    {
        ZTRichTextInput input;
        input.SetFont(ZTFont(ZTString(u"DejaVu Sans"), 12, 0));
        input.SetText(ZTString(u"ab\ncd"));
        input.Relayout();
    }
    __lsan_enable();
    return true;
}

ZTData Take(Input& in, size_t limit) {
    const size_t n = std::min<size_t>(in.Take<uint16_t>() % limit, in.n);
    ZTData d(in.p, int32_t(n));
    in.p += n, in.n -= n;
    return d;
}

// A list of runs built from small numbers, so that most pass the adoption check and reach the preparation
// and the layout: starts and lengths near the text, payload sizes near the kinds' records.
ZTData Runs(Input& in, int32_t kind, int32_t units) {
    ZTData list;
    const int32_t count = in.Take<uint8_t>() % 8;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t head[16];
        const int32_t start = in.Take<uint8_t>() % (units + 2), length = in.Take<uint8_t>() % 8;
        const int32_t size = kind == ZTRichString::kInlineObject ? 40 + in.Take<uint8_t>() % 24
                                                                   : 1 + in.Take<uint8_t>() % 64;
        for (int32_t b = 0; b < 4; ++b) {
            head[b] = uint8_t(start >> (8 * b));
            head[4 + b] = uint8_t(length >> (8 * b));
            head[8 + b] = uint8_t(b == 0 ? in.Take<uint8_t>() & 1 : 0);
            head[12 + b] = uint8_t(size >> (8 * b));
        }
        list.Append(head, 16);
        std::string payload(size_t(size), '\0');
        for (int32_t b = 0; b < size; ++b) payload[size_t(b)] = char(in.Take<uint8_t>());
        list.Append(payload.data(), size);
    }
    return list;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const bool ready = Setup();
    (void)ready;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    SRichClipboardItems items;
    const int32_t units = in.Take<uint8_t>() % 64;
    std::u16string text;
    for (int32_t i = 0; i < units; ++i) text += char16_t(in.Take<uint16_t>());
    items.text = ZTString(text);
    const uint32_t present = in.Take<uint32_t>();
    const uint32_t structured = in.Take<uint32_t>();
    for (int32_t k = 0; k < SRichClipboardItems::kKinds; ++k) {
        if (!(present & (1u << k))) continue;
        items.hasRuns[k] = true;
        items.runs[k] = (structured & (1u << k)) ? Runs(in, k + 1, units) : Take(in, 4096);
    }
    if (present & (1u << 18)) {
        items.hasWholeText = true;
        items.wholeText = Take(in, 2048);
    }
    ZTRichString rich;
    ZTFont font(ZTString(u"DejaVu Sans"), 12, 0);
    ZTRGBColor color;
    if (!ZTRichTextInput::ReadRichItems(items, rich, font, color)) return 0;
    ZTRichTextInput input;
    input.SetSingleLine(0);
    input.SetFont(ZTFont(ZTString(u"DejaVu Sans"), 1 + in.Take<uint8_t>() % 40, 0));
    input.SetFrame(SRect{0, 0, 300, 200});
    input.SetText(ZTString(u"ab\ncd"));
    input.SetSelection(SRange{in.Take<uint8_t>() % 6, in.Take<uint8_t>() % 3});
    input.PrepareRichPaste(rich, font, color);
    if (rich.GetLength() > 0) input.InsertRichString(rich);
    if (input.Undo()) input.Redo();
    return 0;
}
