#pragma once
// Values the page openers of the information area hand to their pages, in the pages' text forms.
#include <cstdint>
#include <cstdio>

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

} // namespace Zantor::Rhodane
