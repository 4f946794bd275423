// Attributed text as another process puts it on the clipboard: the bytes split into the plain text and
// the nineteen items, read as pasting reads them, then prepared and inserted into an engine that lays
// them out. Nothing may read past an item or a payload, whatever its heads and inner lengths claim.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/ui/text/ZTRichTextInput.h"

using namespace Zantor;

namespace {

void Prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    static char prefix[] = "/tmp/richclipboardfuzz.XXXXXX";
    if (mkdtemp(prefix)) setenv("QUILVANE_PREFIX", prefix, 1);
    setenv("QUILVANE_FONT_DIRS", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 1);
    ZTIdentifierRegistry::Create();
}

ZTData Take(Input& in, size_t limit) {
    const size_t n = std::min<size_t>(in.Take<uint16_t>() % limit, in.n);
    ZTData d(in.p, int32_t(n));
    in.p += n, in.n -= n;
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Prepare();
    Input in{data, size};
    SRichClipboardItems items;
    const int32_t units = in.Take<uint8_t>() % 64;
    std::u16string text;
    for (int32_t i = 0; i < units; ++i) text += char16_t(in.Take<uint16_t>());
    items.text = ZTString(text);
    const uint32_t present = in.Take<uint32_t>();
    for (int32_t k = 0; k < SRichClipboardItems::kKinds; ++k) {
        if (!(present & (1u << k))) continue;
        items.hasRuns[k] = true;
        items.runs[k] = Take(in, 4096);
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
