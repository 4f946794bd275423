/*
 * Checks both ends of a database value transfer: ZTDBVariant, which carries a value to send, and
 * ZTDBRecvVariant, which wraps a caller's variable and puts a received value into it. The sending
 * tests pin the kind and class numbers that the constructors give, and what the getters leave
 * behind when the kind cannot serve them. The receiving tests look at the wrapped variable itself,
 * because the setters change it through the pointer. Each test builds its own objects, so they can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "framework/db/ZTDBVariant.h"
#include "framework/foundation/ZTDataStream.h"

using namespace Zantor;

TEST(DBVariant, ValueClassesOfEverySendingKind) {
    const ZTString text("t");
    const ZTData data("ab", 2);
    ZTDataStream stream;
    // One row per constructor, with the kind and class expected of it. Several kinds share a
    // class: text by value, by shared pointer and by shared pointer to const are kinds 11 to 13,
    // all class 3.
    const struct {
        ZTDBVariant v;
        int32_t kind, cls;
    } cases[] = {
        {ZTDBVariant(), 0, 0},
        {ZTDBVariant(int8_t(-1)), 1, 1},
        {ZTDBVariant(uint8_t(1)), 2, 1},
        {ZTDBVariant(int16_t(-1)), 3, 1},
        {ZTDBVariant(uint16_t(1)), 4, 1},
        {ZTDBVariant(int32_t(-1)), 5, 1},
        {ZTDBVariant(uint32_t(1)), 6, 1},
        {ZTDBVariant(int64_t(-1)), 7, 1},
        {ZTDBVariant(uint64_t(1)), 8, 1},
        {ZTDBVariant(1.5f), 9, 2},
        {ZTDBVariant(1.5), 10, 2},
        {ZTDBVariant(text), 11, 3},
        {ZTDBVariant(std::make_shared<ZTString>(text)), 12, 3},
        {ZTDBVariant(std::shared_ptr<const ZTString>(std::make_shared<ZTString>(text))), 13, 3},
        {ZTDBVariant("xy", 2), 14, 4},
        {ZTDBVariant(data), 15, 4},
        {ZTDBVariant(std::make_shared<ZTData>(data)), 16, 4},
        {ZTDBVariant(static_cast<ZTStream*>(&stream)), 17, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.v.GetKind(), c.kind);
        EXPECT_EQ(c.v.GetValueClass(), c.cls) << "kind " << c.kind;
        EXPECT_EQ(c.v.IsStream(), c.kind == 17);
    }
}

TEST(DBVariant, NumericGettersConvertAsTheKindSays) {
    // Both start at 99 so that a getter which fails without writing shows up: the empty variant
    // must return false and still set 0.
    int64_t i = 99;
    double d = 99;
    EXPECT_FALSE(ZTDBVariant().GetInt64(i));
    EXPECT_EQ(i, 0);
    // The integer getter keeps the 64 bits, so all ones reads as -1, while GetDouble below treats
    // the same value as unsigned and gives about 1.8e19.
    EXPECT_TRUE(ZTDBVariant(uint64_t(0xFFFFFFFFFFFFFFFFull)).GetInt64(i));
    EXPECT_EQ(i, -1);
    EXPECT_TRUE(ZTDBVariant(uint64_t(0xFFFFFFFFFFFFFFFFull)).GetDouble(d));
    EXPECT_DOUBLE_EQ(d, 1.8446744073709552e19);
    // Truncation is toward zero: rounding down would give -3.
    EXPECT_TRUE(ZTDBVariant(-2.7).GetInt64(i));
    EXPECT_EQ(i, -2);
    // A 32-bit unsigned value is widened without its sign, giving 4294967295 and not -1.
    EXPECT_TRUE(ZTDBVariant(uint32_t(0xFFFFFFFF)).GetInt64(i));
    EXPECT_EQ(i, 0xFFFFFFFFll);
    EXPECT_TRUE(ZTDBVariant(int8_t(-5)).GetInt64(i));
    EXPECT_EQ(i, -5);
    const ZTString* t = nullptr;
    EXPECT_FALSE(ZTDBVariant(5).GetText(t));
    EXPECT_EQ(t, nullptr);
    // Pointer and size start out set, to prove that the refused call resets both.
    const void* b = &i;
    int32_t n = 7;
    EXPECT_FALSE(ZTDBVariant(5).GetBinary(b, n));
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(n, 0);
}

TEST(DBVariant, StreamsAreReadInPiecesNotAsBytes) {
    auto stream = std::make_shared<ZTDataStream>();
    stream->Write("0123456789", 10);
    const ZTDBVariant v(std::static_pointer_cast<ZTStream>(stream));
    EXPECT_EQ(v.GetKind(), 18);
    const void* bytes = nullptr;
    int32_t n = 0;
    EXPECT_FALSE(v.GetBinary(bytes, n));
    EXPECT_TRUE(v.GetBinarySize(n));
    EXPECT_EQ(n, 10);
    ZTData piece;
    // Five bytes are asked for at offset 7 of 10, so only the last three come back, and that still
    // counts as success.
    EXPECT_TRUE(v.ReadStream(piece, 7, 5));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(piece.GetBytes()), size_t(piece.GetSize())), "789");
    // Reading exactly at the end succeeds with an empty piece, which also shows that the old "789"
    // is replaced and not added to.
    EXPECT_TRUE(v.ReadStream(piece, 10, 5));
    EXPECT_EQ(piece.GetSize(), 0);
    EXPECT_FALSE(ZTDBVariant(5).ReadStream(piece, 0, 1));
}

TEST(DBRecvVariant, SettersCutAndConvertToTheReceiver) {
    uint8_t u8 = 0;
    ZTDBRecvVariant(&u8).SetDouble(3.9);
    EXPECT_EQ(u8, 3);
    // An integer too wide for the receiver keeps its low byte, unlike the clamped double below.
    ZTDBRecvVariant(&u8).SetInt64(0x1234);
    EXPECT_EQ(u8, 0x34);
    int32_t i32 = 0;
    ZTDBRecvVariant(&i32).SetDouble(1e300);  // out of range: clamped, not undefined
    EXPECT_EQ(i32, std::numeric_limits<int32_t>::max());
    float f = 0;
    ZTDBRecvVariant(&f).SetInt64(3);
    EXPECT_EQ(f, 3.0f);
    ZTString s("keep");
    ZTDBRecvVariant(&s).SetInt64(5);
    EXPECT_EQ(s.GetView(), u"keep");
    ZTDBRecvVariant(&s).SetText(u"abc", 2);
    EXPECT_EQ(s.GetView(), u"ab");
}

TEST(DBRecvVariant, ABufferReceiverTakesOnlyWhatFits) {
    uint8_t buffer[10];
    // A fill of 7 makes any byte written by the refused eleven-byte call visible.
    std::memset(buffer, 7, sizeof buffer);
    ZTDBRecvVariant r(buffer, 10);
    const uint8_t eleven[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_FALSE(r.SetBinary(eleven, 11));
    EXPECT_EQ(r.GetReceivedSize(), 0);
    EXPECT_EQ(buffer[0], 7);
    EXPECT_TRUE(r.SetBinary(eleven, 10));
    EXPECT_EQ(r.GetReceivedSize(), 10);
    EXPECT_EQ(buffer[9], 10);
    r.ClearBinary();
    EXPECT_EQ(r.GetReceivedSize(), 0);
    for (uint8_t b : buffer) EXPECT_EQ(b, 0);
    // The first six bytes fit although the last argument, 12, exceeds the buffer's 10. Six more
    // would need 12 bytes, so the second call is refused and the size stays 6.
    EXPECT_TRUE(r.AppendBinary(eleven, 6, 12));
    EXPECT_FALSE(r.AppendBinary(eleven, 6, 12));
    EXPECT_EQ(r.GetReceivedSize(), 6);
}

TEST(DBRecvVariant, DataAndStreamReceiversCollectPieces) {
    ZTData data("old", 3);
    ZTDBRecvVariant r(&data);
    r.AppendBinary("ab", 2, 4);
    r.AppendBinary("cd", 2, 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.GetBytes()), 7), "oldabcd");
    r.ClearBinary();
    EXPECT_EQ(data.GetSize(), 0);
    auto stream = std::make_shared<ZTDataStream>();
    stream->Write("zzzzzz", 6);
    ZTDBRecvVariant rs(std::static_pointer_cast<ZTStream>(stream));
    // Without this the six bytes written before would remain and the size would not be 4.
    rs.ClearBinary();
    rs.AppendBinary("ab", 2, 4);
    rs.AppendBinary("cd", 2, 4);
    EXPECT_EQ(stream->GetSize(), 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->GetBytes()), 4), "abcd");
}
