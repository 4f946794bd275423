#include "framework/graphics/text/ZTTextLines.h"

#include <algorithm>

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
    int32_t start = 0;
    const auto fits = [&](int32_t n) {
        font.MeasureText(ZTString(text, SRange{start, n}), option, width, height);
        return width <= maximum;
    };
    // Never end a line between the two units of a pair.
    const auto splitsPair = [&](int32_t n) {
        return n > 0 && start + n < length && (text.GetAt(start + n - 1) & 0xFC00) == 0xD800 &&
               (text.GetAt(start + n) & 0xFC00) == 0xDC00;
    };
    int32_t guess = 16;
    while (start < length) {
        // A run's width grows with its length: the longest run that fits lies between one that fits
        // (lo; 0 for none) and one that does not (hi). Gallop from the last line's length, so that a
        // line costs measures of about its own length, not of the rest of the text.
        const int32_t rest = length - start;
        int32_t lo = 0, hi = rest + 1;
        for (int32_t n = std::min(std::max(guess, 1), rest);; n = int32_t(std::min<int64_t>(int64_t(n) * 2, rest))) {
            if (splitsPair(n)) ++n;
            if (!fits(n)) {
                hi = n;
                break;
            }
            lo = n;
            if (n == rest) break;
        }
        while (hi - lo > 1) {
            int32_t mid = lo + (hi - lo) / 2;
            if (splitsPair(mid)) {
                if (mid + 1 < hi) ++mid;
                else if (mid - 1 > lo) --mid;
                else break;
            }
            if (fits(mid)) lo = mid;
            else hi = mid;
        }
        if (lo == 0) break;
        out.push_back(std::make_shared<ZTString>(text, SRange{start, lo}));
        start += lo;
        guess = lo;
    }
}

} // namespace Zantor
