// The cipher against the published Blowfish vectors and against an independent Python model of CBC with
// ciphertext stealing over python3-cryptography's Blowfish.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/library/q4t/BlowfishWithCbcAndCts.h"
#include "testkit/Q4TOracle.h"

using namespace Crypto;
using q4ttest::FromHexOrDash;
using q4ttest::HexOrDash;
using q4ttest::PatternBytes;

namespace {

// Reverses each group of four bytes, so 01234567 89abcdef becomes 67452301 efcdab89. Applying it
// twice restores the input, which lets the same helper convert plaintext on the way in and
// ciphertext on the way out.
std::string SwapHalves(std::string b) {
    for (size_t i = 0; i + 4 <= b.size(); i += 4) std::reverse(b.begin() + long(i), b.begin() + long(i) + 4);
    return b;
}

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// The result is 8 bytes longer than the plaintext: the vector comes first, then as many cipher
// bytes as there were plain ones. EXPECT is used because ASSERT cannot return from a function that
// gives a value.
std::string Encrypt(const std::string& key, const std::string& plain, uint32_t iv0, uint32_t iv1) {
    BlowfishWithCbcAndCtsEncryptor e;
    EXPECT_TRUE(e.SetKey(Bytes(key), unsigned(key.size())));
    std::string out(plain.size() + 8, '\0');
    EXPECT_TRUE(e.EncryptWithIv(plain.data(), unsigned(plain.size()), out.data(), iv0, iv1));
    return out;
}

// Takes the vector from the front of cipher, so cipher must hold at least 8 bytes or the unsigned
// subtraction for the output size wraps.
std::string Decrypt(const std::string& key, const std::string& cipher) {
    BlowfishWithCbcAndCtsDecryptor d;
    EXPECT_TRUE(d.SetKey(Bytes(key), unsigned(key.size())));
    std::string out(cipher.size() - 8, '\0');
    EXPECT_TRUE(d.Decrypt(cipher.data(), unsigned(cipher.size()), out.data()));
    return out;
}

} // namespace

// One block with a zero vector is plain Blowfish; the format reads each half little-endian.
TEST(BlowfishWithCbcAndCts, PublishedVectorsWithHalvesReversed) {
    struct Vector {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Vector vectors[] = {
        {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
        {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
        {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
        {"1111111111111111", "1111111111111111", "2466dd878b963c9d"},
        {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
        {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
        {"7ca110454a1a6e57", "01a1d6d039776742", "59c68245eb05282b"},
    };
    for (const Vector& v : vectors) {
        const std::string key = FromHexOrDash(v.key);
        const std::string plain = SwapHalves(FromHexOrDash(v.plain));
        const std::string out = Encrypt(key, plain, 0, 0);
        // The first 8 bytes are the vector, so the block to compare starts at 8, and its halves
        // are turned back to the published order.
        EXPECT_EQ(HexOrDash(SwapHalves(out.substr(8))), v.cipher) << v.key;
        EXPECT_EQ(out.substr(0, 8), std::string(8, '\0'));
        EXPECT_EQ(Decrypt(key, out), plain) << v.key;
    }
}

TEST(BlowfishWithCbcAndCts, KeyLengthsOutsideEightToFiftySixAreRefusedAndKeepTheOldSchedule) {
    const std::string keys = PatternBytes(64, 1);
    // 7 and 57 lie just outside the accepted range and 8 and 56 below just inside it, so a limit
    // moved by one shows up.
    for (unsigned length : {0u, 7u, 57u, 64u}) {
        BlowfishWithCbcAndCtsEncryptor e;
        EXPECT_FALSE(e.SetKey(Bytes(keys), length)) << length;
        char out[24];
        EXPECT_FALSE(e.Encrypt("12345678", 8, out)) << "no schedule after a refused key";
    }
    for (unsigned length : {8u, 56u}) {
        BlowfishWithCbcAndCtsEncryptor e;
        EXPECT_TRUE(e.SetKey(Bytes(keys), length)) << length;
    }
    // A refused key leaves the earlier schedule in use.
    const std::string key = keys.substr(0, 16), plain = PatternBytes(40, 2);
    BlowfishWithCbcAndCtsEncryptor e;
    ASSERT_TRUE(e.SetKey(Bytes(key), 16));
    EXPECT_FALSE(e.SetKey(Bytes(keys), 57));
    std::string out(48, '\0');
    ASSERT_TRUE(e.EncryptWithIv(plain.data(), 40, out.data(), 5, 6));
    // Encrypt starts from a fresh object, so equal output shows that the refused key changed
    // nothing in the used one.
    EXPECT_EQ(out, Encrypt(key, plain, 5, 6));
}

TEST(BlowfishWithCbcAndCts, ShortBuffersAndMissingKeysFail) {
    const std::string key = "an eight+ key";
    BlowfishWithCbcAndCtsEncryptor e;
    BlowfishWithCbcAndCtsDecryptor d;
    char out[64];
    // These two calls have valid buffers and lengths, so the missing key is what fails them. After
    // SetKey the lengths and null pointers are to blame: a plaintext needs 8 bytes, a ciphertext
    // 16 for the vector and one block.
    EXPECT_FALSE(e.Encrypt("12345678", 8, out));
    EXPECT_FALSE(d.Decrypt(std::string(16, 'x').data(), 16, out));
    ASSERT_TRUE(e.SetKey(Bytes(key), unsigned(key.size())));
    ASSERT_TRUE(d.SetKey(Bytes(key), unsigned(key.size())));
    EXPECT_FALSE(e.Encrypt("1234567", 7, out));
    EXPECT_FALSE(d.Decrypt(std::string(15, 'x').data(), 15, out));
    EXPECT_FALSE(e.Encrypt(nullptr, 8, out));
    EXPECT_FALSE(d.Decrypt(std::string(16, 'x').data(), 16, nullptr));
    EXPECT_EQ(e.GetOutputLength(10), 18u);
    EXPECT_EQ(d.GetOutputLength(18), 10u);
}

TEST(BlowfishWithCbcAndCts, TheLastTwoBlocksAreAlwaysSwapped) {
    const std::string key = "swapping key", plain = PatternBytes(16, 3);
    // Plain CBC of the first block, then of the second chained from it.
    const std::string first = Encrypt(key, plain.substr(0, 8), 1, 2);
    std::string second(16, '\0');
    {
        BlowfishWithCbcAndCtsEncryptor e;
        ASSERT_TRUE(e.SetKey(Bytes(key), unsigned(key.size())));
        const std::string c1 = first.substr(8);
        // Reads four bytes of the first cipher block as a little-endian word, 01 02 03 04 giving
        // 0x04030201. Passing that block as the vector for the second one does the CBC chaining by
        // hand.
        auto word = [&](int at) {
            return uint32_t((unsigned char)c1[at]) | uint32_t((unsigned char)c1[at + 1]) << 8 |
                   uint32_t((unsigned char)c1[at + 2]) << 16 | uint32_t((unsigned char)c1[at + 3]) << 24;
        };
        ASSERT_TRUE(e.EncryptWithIv(plain.data() + 8, 8, second.data(), word(0), word(4)));
    }
    const std::string both = Encrypt(key, plain, 1, 2);
    ASSERT_EQ(both.size(), 24u);
    EXPECT_EQ(both.substr(8, 8), second.substr(8)) << "the block enciphered second comes first";
    EXPECT_EQ(both.substr(16), first.substr(8));
    // Nine bytes: the last byte is the first byte of the first CBC block.
    const std::string nine = Encrypt(key, plain.substr(0, 9), 1, 2);
    // 17 bytes are the 8 of the vector, a full block and the single byte left over for the ninth
    // plain byte.
    ASSERT_EQ(nine.size(), 17u);
    EXPECT_EQ(nine[16], first[8]);
}

TEST(BlowfishWithCbcAndCts, FreshVectorsMakeEachCiphertextDifferentAndBothDecipher) {
    const std::string key = "fresh vectors key", plain = PatternBytes(100, 4);
    BlowfishWithCbcAndCtsEncryptor e;
    ASSERT_TRUE(e.SetKey(Bytes(key), unsigned(key.size())));
    std::string a(108, '\0'), b(108, '\0');
    // Encrypt without a vector draws its own, and the output carries it, so both texts decipher
    // with the key alone though they differ.
    ASSERT_TRUE(e.Encrypt(plain.data(), 100, a.data()));
    ASSERT_TRUE(e.Encrypt(plain.data(), 100, b.data()));
    EXPECT_NE(a, b);
    EXPECT_EQ(Decrypt(key, a), plain);
    EXPECT_EQ(Decrypt(key, b), plain);
}

TEST(BlowfishWithCbcAndCts, DrawsFromManyThreadsNeverRepeatAVector) {
    // Sized before the threads start, so the references they hold stay valid. Each thread appends
    // to its own list, and the lists are merged after the joins, so no lock is needed.
    std::vector<std::vector<uint64_t>> drawn(4);
    std::vector<std::thread> threads;
    for (auto& list : drawn)
        threads.emplace_back([&list] {
            for (int i = 0; i < 2000; ++i)
                list.push_back(uint64_t(DrawInitialisationWord()) << 32 | DrawInitialisationWord());
        });
    for (auto& t : threads) t.join();
    std::set<uint64_t> all;
    for (auto& list : drawn) all.insert(list.begin(), list.end());
    // Four threads of 2000 pairs make 8000; one repeated pair, within a thread or between two,
    // would leave the set smaller.
    EXPECT_EQ(all.size(), 8000u);
}

TEST(BlowfishWithCbcAndCts, AgreesWithAnIndependentModelBothWays) {
    // The lengths sit on and around multiples of the 8-byte block, where the stealing of the last
    // partial block changes. With 7 key lengths they make 133 cases.
    const unsigned lengths[] = {8, 9, 12, 15, 16, 17, 23, 24, 25, 31, 32, 33, 100, 511, 512, 1000, 4097, 5119, 5120};
    const unsigned keyLengths[] = {8, 9, 16, 31, 32, 55, 56};
    struct Case {
        std::string key, plain, ours, theirs;
        uint32_t iv0, iv1;
    };
    std::vector<Case> cases;
    std::vector<std::string> lines;
    uint32_t seed = 10;
    for (unsigned n : lengths)
        for (unsigned k : keyLengths) {
            // The key takes seed and the plaintext seed + 1, so stepping by 2 keeps the seeds of
            // different cases apart.
            Case c{PatternBytes(k, seed), PatternBytes(n, seed + 1), {}, {}, seed * 7919u, seed * 104729u};
            seed += 2;
            c.ours = Encrypt(c.key, c.plain, c.iv0, c.iv1);
            // Our vector is handed to the model, so its output can be compared byte for byte,
            // vector included. The two lines of case i are answered at 2 * i and 2 * i + 1, and
            // one Python run serves the whole batch.
            lines.push_back("E " + HexOrDash(c.key) + " " + HexOrDash(c.ours.substr(0, 8)) + " " + HexOrDash(c.plain));
            lines.push_back("D " + HexOrDash(c.key) + " " + HexOrDash(c.ours));
            cases.push_back(std::move(c));
        }
    const std::vector<std::string> answers = testkit::RunPython(q4ttest::kOracleScript, lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string theirs = FromHexOrDash(answers[2 * i]);
        EXPECT_EQ(theirs, c.ours) << "length " << c.plain.size() << " key " << c.key.size();
        EXPECT_EQ(FromHexOrDash(answers[2 * i + 1]), c.plain) << "their decipher, length " << c.plain.size();
        EXPECT_EQ(Decrypt(c.key, theirs), c.plain) << "our decipher, length " << c.plain.size();
    }
}
