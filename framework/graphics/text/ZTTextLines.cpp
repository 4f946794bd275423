#include "framework/graphics/text/ZTTextLines.h"

#include "framework/foundation/SRange.h"
#include "framework/graphics/text/ZTFont.h"

namespace Zantor {

void SplitTextIntoLines(std::vector<std::shared_ptr<ZTString>>& out, const ZTString& text, const ZTFont& font,
                        uint32_t option, int32_t maximum) {
    out.clear();
    int32_t width = 0, height = 0;
    font.MeasureText(text, option, width, height);
    if (width <= maximum) {
        out.push_back(std::make_shared<ZTString>(text));
        return;
    }
    const int32_t length = text.GetLength();
    int32_t start = 0, n = length;
    while (n > 0) {
        const ZTString part(text, SRange{start, n});
        font.MeasureText(part, option, width, height);
        if (width > maximum) {
            --n;
            // Never end a line between the two units of a pair.
            if (n > 0 && (text.GetAt(start + n - 1) & 0xFC00) == 0xD800 && (text.GetAt(start + n) & 0xFC00) == 0xDC00)
                --n;
            continue;
        }
        out.push_back(std::make_shared<ZTString>(part));
        start += n;
        n = length - start;
    }
}

} // namespace Zantor
