#pragma once
// Helpers of the attributed-text tests: strings from literals and run heads read back from run lists.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "framework/ui/text/ZTRichString.h"

namespace richtest {

inline Zantor::ZTRichString Text(std::u16string_view text) {
    Zantor::ZTRichString r;
    r.SetText(Zantor::ZTString(text));
    return r;
}

// A run's head, read as the machine's integers (the Python packing test pins the byte order).
struct RunView {
    int32_t start, length, joinable, size;
    friend bool operator==(const RunView&, const RunView&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const RunView& r) {
    return os << "{" << r.start << "," << r.length << "," << r.joinable << "," << r.size << "}";
}

inline std::vector<RunView> Runs(const Zantor::ZTData& list) {
    std::vector<RunView> out;
    for (int32_t i = 0, n = Zantor::ZTRichString::RunCount(list); i < n; ++i) {
        uint8_t head[16];
        EXPECT_TRUE(Zantor::ZTRichString::RunAt(list, i, head, 16));
        RunView r;
        std::memcpy(&r, head, 16);
        out.push_back(r);
    }
    return out;
}

// A hand-made run for lists built outside the setters.
inline void AppendRun(Zantor::ZTData& list, int32_t start, int32_t length, int32_t joinable,
                      const std::vector<uint8_t>& payload) {
    const int32_t head[4] = {start, length, joinable, int32_t(payload.size())};
    list.Append(head, 16);
    list.Append(payload.data(), int32_t(payload.size()));
}

} // namespace richtest
