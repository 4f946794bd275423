#pragma once
// Values the page openers of the information area hand to their pages, in the pages' text forms.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/catalog/SCatalogInfo.h"

namespace Zantor::Rhodane {

// "%4d-%02d-%02d %02d:%02d"; empty for a date that was not had.
inline ZTString PageDate(const SDateTime& date) {
    if (date.year == 0) return ZTString();
    char text[40];
    std::snprintf(text, sizeof text, "%4d-%02d-%02d %02d:%02d", date.year, date.month, date.day, date.hour,
                  date.minute);
    return ZTString(text);
}

inline ZTString PageText(const ZTSharedText& text) { return text ? *text : ZTString(); }

// "%d"; empty for 0 when emptyForZero.
inline ZTString DecimalText(int64_t value, bool emptyForZero) {
    if (value == 0 && emptyForZero) return ZTString();
    char text[24];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    return ZTString(text);
}

// The page's decimal text; false for anything else (signs, spaces and numbers the column cannot hold).
inline bool ParsePageContentId(const ZTString& text, int32_t& out) {
    std::string ascii;
    for (char16_t c : text.GetView()) {
        if (c < u'0' || c > u'9') return false;
        ascii.push_back(char(c));
    }
    if (ascii.empty()) return false;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error != std::errc() || end != ascii.data() + ascii.size()) return false;
    if (value > std::numeric_limits<int32_t>::max()) return false;
    out = int32_t(value);
    return true;
}

} // namespace Zantor::Rhodane
