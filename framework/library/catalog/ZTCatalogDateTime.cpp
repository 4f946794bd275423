#include "framework/library/catalog/ZTCatalogDateTime.h"

#include <ctime>
#include <cstdio>

namespace Zantor {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int32_t DaysInMonth(int64_t y, int32_t m) {
    static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Days from 1970-01-01 to a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Seconds since 1970 of the record's date at midnight plus its time of day, whose parts may be
// negative; false when the date itself fails the calendar's checks.
bool MomentOf(const SDateTime& dt, int64_t& seconds) {
    if (dt.year < 1400 || dt.year > 10000 || dt.month < 1 || dt.month > 12 || dt.day < 1 ||
        dt.day > DaysInMonth(dt.year, dt.month))
        return false;
    seconds = DaysFromCivil(dt.year, dt.month, dt.day) * kSecondsPerDay + int64_t(dt.hour) * 3600 +
              int64_t(dt.minute) * 60 + dt.second;
    return true;
}

void Store(SDateTime& dt, const std::tm& t) {
    dt.year = t.tm_year + 1900;
    dt.month = t.tm_mon + 1;
    dt.day = t.tm_mday;
    dt.hour = t.tm_hour;
    dt.minute = t.tm_min;
    dt.second = t.tm_sec;
}

bool Digits(const ZTString& text, int32_t at, int32_t count, int32_t& value) {
    int32_t v = 0;
    for (int32_t i = 0; i < count; ++i) {
        const char16_t c = text.GetBuffer()[at + i];
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c - u'0');
    }
    value = v;
    return true;
}

bool ParseFields(SDateTime& out, const ZTString& text, const int32_t (&at)[6], int32_t minLength) {
    if (text.GetLength() < minLength) return false;
    static const int32_t kWidths[6] = {4, 2, 2, 2, 2, 2};
    int32_t v[6];
    for (int i = 0; i < 6; ++i)
        if (!Digits(text, at[i], kWidths[i], v[i])) return false;
    out = SDateTime{v[0], v[1], v[2], v[3], v[4], v[5]};
    return true;
}

void FormatFields(ZTString& out, const char* format, const SDateTime& dt) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second);
    out.Assign(buffer);
}

} // namespace

void UniversalToLocalDateTime(SDateTime& dt) {
    int64_t seconds = 0;
    if (!MomentOf(dt, seconds) || seconds < 0) return;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return;
    Store(dt, local);
}

void LocalToUniversalDateTime(SDateTime& dt) {
    int64_t seconds = 0;
    if (!MomentOf(dt, seconds)) return;
    // The record's fields normalised (they may run over), then read by the zone's rules of that date, so
    // that a summer date takes the summer offset.
    const std::time_t wall = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!gmtime_r(&wall, &local)) return;
    local.tm_isdst = -1;
    const int64_t universal = int64_t(std::mktime(&local));
    // -1 is also mktime's failure; either way the moment lies before 1970 and stays as it was.
    if (universal < 0) return;
    const std::time_t t = static_cast<std::time_t>(universal);
    std::tm utc{};
    if (!gmtime_r(&t, &utc)) return;
    Store(dt, utc);
}

void FormatCompactDateTime(ZTString& out, const SDateTime& dt) {
    FormatFields(out, "%04d%02d%02d%02d%02d%02d", dt);
}

void FormatSlashDateTime(ZTString& out, const SDateTime& dt) {
    FormatFields(out, "%04d/%02d/%02d %02d:%02d:%02d", dt);
}

bool ParseCompactDateTime(SDateTime& out, const ZTString& text) {
    static const int32_t kAt[6] = {0, 4, 6, 8, 10, 12};
    return ParseFields(out, text, kAt, 14);
}

bool ParseSlashDateTime(SDateTime& out, const ZTString& text) {
    static const int32_t kAt[6] = {0, 5, 8, 11, 14, 17};
    return ParseFields(out, text, kAt, 19);
}

} // namespace Zantor
