#include "framework/platform/ListFileWin.h"

#include <limits>

#include "framework/app/ZTTextLineFile.h"
#include "framework/foundation/ZTFileHandle.h"

namespace Zantor {

namespace {

// A plain decimal integer with an optional "-": no blanks, no "+", no overflow.
bool ParseWhole(const char16_t* units, int32_t count, int64_t& out) {
    int32_t i = 0;
    const bool negative = count > 0 && units[0] == u'-';
    if (negative) i = 1;
    if (i >= count) return false;
    uint64_t value = 0;
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                    : uint64_t(std::numeric_limits<int64_t>::max());
    for (; i < count; ++i) {
        if (units[i] < u'0' || units[i] > u'9') return false;
        const uint64_t digit = uint64_t(units[i] - u'0');
        if (value > (limit - digit) / 10) return false;
        value = value * 10 + digit;
    }
    out = negative ? int64_t(0 - value) : int64_t(value);
    return true;
}

int32_t FindColon(const char16_t* units, int32_t from, int32_t length) {
    for (int32_t i = from; i < length; ++i)
        if (units[i] == u':') return i;
    return -1;
}

} // namespace

bool ParseListLine(const ZTString& line, ZTString& name, int64_t& number) {
    const char16_t* u = line.GetBuffer();
    const int32_t length = line.GetLength();
    int32_t colon = FindColon(u, 0, length);
    int64_t count = 0;
    if (colon < 0 || !ParseWhole(u, colon, count)) return false;
    std::vector<ZTString> texts;
    int32_t at = colon + 1;
    // A colon after a text promises another one: a line may not end right after it.
    for (bool more = true; more;) {
        colon = FindColon(u, at, length);
        int64_t n = 0;
        if (colon < 0 || !ParseWhole(u + at, colon - at, n) || n < 0 || n > length - (colon + 1)) return false;
        texts.emplace_back(u + colon + 1, int32_t(n));
        at = colon + 1 + int32_t(n);
        more = at < length;
        if (more) {
            if (u[at] != u':') return false;
            ++at;
        }
    }
    int64_t value = 0;
    if (texts.size() < 2 || !ParseWhole(texts[1].GetBuffer(), texts[1].GetLength(), value)) return false;
    name = texts[0];
    number = value;
    return true;
}

bool FindNumberInListFile(int64_t& out, const ZTString& path, const ZTString& name) {
    std::vector<ZTString> lines;
    if (!ReadTextLines(lines, path)) return false;
    for (const ZTString& line : lines) {
        ZTString lineName;
        int64_t number = 0;
        if (!ParseListLine(line, lineName, number)) return false;
        if (ZTString::IsEqual(lineName, name)) {
            out = number;
            return true;
        }
    }
    out = 0;
    return true;
}

bool ReadNamesFromListFile(std::vector<std::shared_ptr<ZTString>>& out, const ZTString& path) {
    std::vector<ZTString> lines;
    if (!ReadTextLines(lines, path)) return false;
    std::vector<std::shared_ptr<ZTString>> names;
    for (const ZTString& line : lines) {
        auto name = std::make_shared<ZTString>();
        int64_t number = 0;
        if (!ParseListLine(line, *name, number)) return false;
        names.push_back(std::move(name));
    }
    out = std::move(names);
    return true;
}

bool EmptyFile(const ZTString& path) {
    try {
        ZTFileHandle handle(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kReadWrite, 0);
        return handle.SetSize(0);
    } catch (...) {
        return false;
    }
}

} // namespace Zantor
