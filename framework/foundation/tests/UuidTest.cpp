/*
 * Exercises a 16-byte identifier: its text form, lenient parsing, length checks, ordering and
 * random generation. Default construction makes a fresh random value, so tests that need a known
 * one build it from bytes or parse into a copy of it. The last tests look at the generator itself,
 * up to its behaviour across a fork.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTString.h"
#include "framework/foundation/ZTUuid.h"

using namespace Zantor;

namespace {

// No two bytes are alike, so a swapped or misplaced byte shows up in the text.
const uint8_t kSample[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                             0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

std::string Narrow(const ZTString& s) {
    std::string out;
    // Narrowing each unit to a char is enough here, because the text form holds only hex digits
    // and dashes.
    for (char16_t u : s.GetView()) out += char(u);
    return out;
}

std::string Text(const ZTUuid& id) {
    ZTString s;
    id.ToString(s);
    return Narrow(s);
}

// FromString reports nothing to the caller here, so the start value is what reveals a parse that
// changed nothing.
ZTUuid Parsed(const char* text, const ZTUuid& start) {
    ZTUuid id(start);
    id.FromString(ZTString(text));
    return id;
}

ZTUuid Zero() {
    // A default-constructed identifier would be random, hence the explicit bytes.
    const uint8_t zero[16] = {};
    return ZTUuid(zero, 16);
}

} // namespace

TEST(Uuid, TextFormGroupsTenFourFourFourTen) {
    // The groups hold 10 + 4 + 4 + 4 + 10 = 32 digits, and four dashes bring the length to 36.
    EXPECT_EQ(Text(Zero()), "0000000000-0000-0000-0000-0000000000");
    EXPECT_EQ(Text(ZTUuid(kSample, 16)), "0011223344-5566-7788-99aa-bbccddeeff");
    // The earlier text must be replaced, not extended.
    ZTString out("some earlier text that is longer");
    ZTUuid(kSample, 16).ToString(out);
    EXPECT_EQ(out.GetLength(), 36);
}

TEST(Uuid, ParsingSkipsDashesWhereverTheyStandAndTakesEitherCase) {
    const ZTUuid sample(kSample, 16);
    // All four texts are 36 units long with four dashes, which leaves exactly 32 digits wherever
    // the dashes stand.
    for (const char* text : {"0011223344-5566-7788-99AA-BBCCDDEEFF", "0011223344-5566-7788-99aa-bbccddeeff",
                             "00112233-4455-6677-8899-aabbccddeeff", "----00112233445566778899aAbBcCdDeEfF"}) {
        SCOPED_TRACE(text);
        const ZTUuid id = Parsed(text, Zero());
        EXPECT_TRUE(id.IsEqual(sample));
        EXPECT_EQ(Text(id), "0011223344-5566-7788-99aa-bbccddeeff");
    }
}

TEST(Uuid, OtherLengthsLeaveTheValueUnchanged) {
    const ZTUuid sample(kSample, 16);
    // The lengths are 0, 35, 37 and 34. The length has to be judged before any byte is stored, or
    // the sample would come back partly overwritten.
    for (const char* text : {"", "0011223344-5566-7788-99aa-bbccddeef", "0011223344-5566-7788-99aa-bbccddeeff0",
                             "0011223344556677889900aabbccddeeff"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(Parsed(text, sample).IsEqual(sample));
    }
}

TEST(Uuid, UnitsThatAreNoDigitsReadAsZero) {
    // A bad unit still takes up a digit position, so the digits after it keep their places.
    EXPECT_EQ(Text(Parsed("zz11223344-5566-7788-99aa-bbccddeegg", ZTUuid(kSample, 16))),
              "0011223344-5566-7788-99aa-bbccddee00");
    // Text outside ASCII counts as one unit each and reads as zero.
    std::u16string wide = u"\u3042\u304411223344-5566-7788-99aa-bbccddeeff";
    ZTUuid id(kSample, 16);
    id.FromString(ZTString(std::u16string_view(wide)));
    EXPECT_EQ(Text(id), "0011223344-5566-7788-99aa-bbccddeeff");
}

// Only the total length of 36 is fixed, so the number of dashes decides how many digits arrive.
// Without dashes there are four more than 16 bytes can hold, and parsing must stop at 32. With six
// dashes just 30 remain: e and f pair up across a dash to 0xEF, and byte 15 becomes 0 instead of
// keeping the 0xFF of the start value.
TEST(Uuid, TooFewDashesNeverWritePastTheValue) {
    // 36 digits and no dash: the first 32 make the value.
    EXPECT_EQ(Text(Parsed("00112233445566778899aabbccddeeff1234", Zero())), "0011223344-5566-7788-99aa-bbccddeeff");
    // Too many dashes leave the last bytes zero.
    EXPECT_EQ(Text(Parsed("0011223344-5566-7788-99aa-bbccdd-e-f", ZTUuid(kSample, 16))),
              "0011223344-5566-7788-99aa-bbccddef00");
}

TEST(Uuid, BytesOfTheWrongLengthThrowCode2AndChangeNothing) {
    for (int32_t length : {0, 15, 17, -1}) {
        SCOPED_TRACE(length);
        try {
            // The length must be rejected before the bytes are read, because kSample has no
            // seventeenth byte.
            ZTUuid id(kSample, length);
            ADD_FAILURE() << "constructed";
        } catch (const ZTException& e) {
            EXPECT_EQ(e.GetCode(), 2);
        }
        ZTUuid id(kSample, 16);
        // The first byte differs from kSample[0], so even a partial copy before the throw would be
        // noticed.
        const uint8_t other[17] = {1};
        EXPECT_THROW(id.SetBytes(other, length), ZTException);
        EXPECT_TRUE(id.IsEqual(ZTUuid(kSample, 16)));
    }
}

TEST(Uuid, OrderIsUnsignedBytewiseFromByteZero) {
    // The first byte decides: 0x01 beats 0x00 although every later byte of b is larger. Comparing
    // from the far end would turn the order round.
    uint8_t a[16] = {0x01};
    uint8_t b[16] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const ZTUuid high(a, 16), low(b, 16);
    EXPECT_TRUE(low.Less(high));
    EXPECT_FALSE(high.Less(low));
    EXPECT_FALSE(high.Less(high));
    uint8_t c[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80};
    EXPECT_TRUE(high.Less(ZTUuid(c, 16)));  // 0x80 is above 0x00, not negative
}

TEST(Uuid, CopyAssignAndSetBytes) {
    ZTUuid a(kSample, 16);
    ZTUuid b;
    EXPECT_FALSE(a.IsEqual(b));
    b.Assign(a);
    EXPECT_TRUE(a == b);
    ZTUuid c;
    c.SetBytes(kSample, 16);
    EXPECT_EQ(c.GetBytes()[15], 0xFF);
    EXPECT_TRUE(c == a);
}

TEST(Uuid, GeneratedValuesAreRandomVersion4AndDiffer) {
    // The set orders identifiers itself, and its insert reports false for a value already present,
    // which is the check for duplicates.
    std::set<ZTUuid> seen;
    int bitCounts[128] = {};
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
        ZTUuid id;
        const auto& bytes = id.GetBytes();
        // The version sits in the upper half of byte 6, and the top two bits of byte 8 must be
        // binary 10.
        ASSERT_EQ(bytes[6] >> 4, 4);
        ASSERT_EQ(bytes[8] >> 6, 2);
        ASSERT_TRUE(seen.insert(id).second);
        // Bits are numbered from the highest bit of byte 0, so the version occupies 48 to 51 and
        // the variant 64 and 65.
        for (int bit = 0; bit < 128; ++bit) bitCounts[bit] += (bytes[bit / 8] >> (7 - bit % 8)) & 1;
        ZTUuid back(Zero());
        back.FromString([&] {
            ZTString s;
            id.ToString(s);
            return s;
        }());
        ASSERT_TRUE(back == id);
    }
    // Every bit outside the version and variant varies.
    for (int bit = 0; bit < 128; ++bit) {
        if ((bit >= 48 && bit < 52) || bit == 64 || bit == 65) continue;
        // Each free bit should be set in about 1000 of the 2000 values. The bounds of 500 and 1500
        // are wide enough that chance alone practically cannot cross them.
        EXPECT_GT(bitCounts[bit], n / 4) << bit;
        EXPECT_LT(bitCounts[bit], 3 * n / 4) << bit;
    }
}

TEST(Uuid, CreateGuidBytesFillsSixteenBytes) {
    uint8_t a[17], b[17];
    // The seventeenth byte is a guard that shows a write past the sixteen.
    a[16] = b[16] = 0xEE;
    CreateGuidBytes(a);
    CreateGuidBytes(b);
    EXPECT_EQ(a[16], 0xEE);
    EXPECT_NE(std::string(reinterpret_cast<char*>(a), 16), std::string(reinterpret_cast<char*>(b), 16));
}

// Identifiers are made from random bytes fetched ahead: a forked child makes its own, never the ones its
// parent makes next.
TEST(Uuid, AForkedChildMakesOtherIdentifiersThanItsParent) {
    uint8_t warm[16];
    CreateGuidBytes(warm);  // the pool of this thread now holds bytes for the next ones
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        uint8_t made[32];
        CreateGuidBytes(made);
        CreateGuidBytes(made + 16);
        const bool sent = write(pipeFds[1], made, sizeof made) == ssize_t(sizeof made);
        // _exit skips the exit handlers and buffered output inherited from the parent, so the
        // child does not run the rest of the test program or print its text twice.
        _exit(sent ? 0 : 1);
    }
    // While the parent still held the write end, read would not report the end of the data if the
    // child died before writing.
    close(pipeFds[1]);
    uint8_t mine[32], theirs[32];
    CreateGuidBytes(mine);
    CreateGuidBytes(mine + 16);
    ssize_t got = 0;
    // A read on a pipe may deliver fewer bytes than asked for, so it is repeated until 32 have
    // come or the pipe ends or fails.
    for (ssize_t n; got < ssize_t(sizeof theirs) && (n = read(pipeFds[0], theirs + got, sizeof theirs - size_t(got))) > 0;)
        got += n;
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(got, ssize_t(sizeof theirs));
    // All four pairs are compared, since a shared supply could also surface at a different
    // position in the other process.
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 2; ++k)
            EXPECT_NE(std::string(reinterpret_cast<char*>(mine + 16 * i), 16),
                      std::string(reinterpret_cast<char*>(theirs + 16 * k), 16));
}
