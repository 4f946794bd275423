#include <gtest/gtest.h>

#include "framework/foundation/ZTConversion.h"
#include "framework/foundation/ZTUuid.h"
#include "win32compat/kernel/Utf.h"

using namespace Zantor;

namespace {
std::string U8(const ZTString& s) { return w32c::Utf16ToUtf8(s.GetView()); }
} // namespace

TEST(UuidText, GroupsOfTenFourFourFourTen) {
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i) bytes[i] = uint8_t(i);
    ZTString text;
    UuidToString(text, ZTUuid(bytes, 16));
    EXPECT_EQ(U8(text), "0001020304-0506-0708-090a-0b0c0d0e0f");
    for (int i = 0; i < 16; ++i) bytes[i] = uint8_t(0xF0 + i);
    const ZTUuid value(bytes, 16);
    UuidToString(text, value);
    EXPECT_EQ(U8(text), "f0f1f2f3f4-f5f6-f7f8-f9fa-fbfcfdfeff");
    ZTUuid back(bytes, 16);
    back.FromString(ZTString("00000000000000000000000000000000----"));
    back.FromString(text);
    EXPECT_TRUE(back == value);
}

