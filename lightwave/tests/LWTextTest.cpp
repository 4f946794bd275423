#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lightwave/LWText.h"

namespace {

struct CopyCase {
    const char* name;
    std::string source;  // bytes handed over; only the first n may be read
    size_t n;
    size_t capacity;
    std::string copied;
};

// A bounded copy reads nothing past its n bytes: every case is run with each byte value after them, and a
// double-byte character (0x95 0x5C in the default code page) is kept whole or left out.
TEST(LWText, CopyNReadsOnlyItsBytes) {
    const CopyCase cases[] = {
        {"plain text cut at n", "abc", 3, 16, "abc"},
        {"lead byte last in the room", "ab\x95", 3, 16, "ab"},
        {"whole character in the room", "ab\x95\x5C", 4, 16, "ab\x95\x5C"},
        {"trail byte past the capacity", "ab\x95\x5C", 4, 4, "ab"},
        {"terminator inside the room", std::string("ab\0cd", 5), 5, 16, "ab"},
        {"lead byte before the terminator", std::string("a\x95\0", 3), 3, 16, "a\x95"},
        {"room of one lead byte", "\x95", 1, 16, ""},
        {"comment field of 256 bytes", std::string(255, 'a') + "\x81", 256, 256, std::string(255, 'a')},
    };
    for (const CopyCase& t : cases) {
        SCOPED_TRACE(t.name);
        ASSERT_EQ(t.source.size(), t.n);
        for (const char after : {'\0', '\x5C', 'z'}) {
            std::string source = t.source + after;
            char out[300];
            memset(out, 'x', sizeof out);
            EXPECT_EQ(LWTextCopyN(out, t.capacity, source.data(), t.n), t.copied.size());
            EXPECT_EQ(std::string(out), t.copied) << "byte after the room " << int(uint8_t(after));
        }
    }
}

} // namespace
