// Per-user data protection: what a blob opens with, what it refuses, the key file it keeps, and the blob
// format read back by an independent AES-GCM implementation.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testkit/PythonOracle.h"
#include "testkit/TempPrefix.h"
#include "win32compat/Windows.h"

namespace {

using Bytes = std::vector<unsigned char>;

DATA_BLOB Blob(Bytes& bytes) { return DATA_BLOB{DWORD(bytes.size()), bytes.data()}; }

Bytes Take(DATA_BLOB& out) {
    Bytes bytes(out.pbData, out.pbData + out.cbData);
    LocalFree(out.pbData);
    out = DATA_BLOB{};
    return bytes;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

bool Protect(Bytes& out, Bytes plain, const std::string& purpose) {
    DATA_BLOB in = Blob(plain), result{};
    Bytes e = Text(purpose);
    DATA_BLOB entropy = Blob(e);
    if (!CryptProtectData(&in, u"secret", purpose.empty() ? nullptr : &entropy, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN, &result))
        return false;
    out = Take(result);
    return true;
}

bool Unprotect(Bytes& out, Bytes blob, const std::string& purpose) {
    DATA_BLOB in = Blob(blob), result{};
    Bytes e = Text(purpose);
    DATA_BLOB entropy = Blob(e);
    LPWSTR description = reinterpret_cast<LPWSTR>(&in);
    SetLastError(0);
    const BOOL ok = CryptUnprotectData(&in, &description, purpose.empty() ? nullptr : &entropy, nullptr, nullptr,
                                       CRYPTPROTECT_UI_FORBIDDEN, &result);
    EXPECT_EQ(description, nullptr);
    if (!ok) {
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
        return false;
    }
    out = Take(result);
    return true;
}

std::string Hex(const Bytes& b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (unsigned char c : b) s += {digits[c >> 4], digits[c & 15]};
    return s;
}

std::string KeyPath() { return testkit::CurrentPrefix() + "/protect/user.key"; }

TEST(DataProtection, ABlobOpensOnlyWithItsPurposeUnchangedAndInItsOwnDataRoot) {
    Bytes blob, plain;
    ASSERT_TRUE(Protect(blob, Text(std::string("pa\0ss w\xC3\xB6rd", 11)), "Password"));
    EXPECT_EQ(blob.size(), 5u + 12u + 11u + 16u);
    EXPECT_EQ(std::string(blob.begin(), blob.begin() + 4), "QVDP");
    ASSERT_TRUE(Unprotect(plain, blob, "Password"));
    EXPECT_EQ(plain, Text(std::string("pa\0ss w\xC3\xB6rd", 11)));
    Bytes again;
    ASSERT_TRUE(Protect(again, Text(std::string("pa\0ss w\xC3\xB6rd", 11)), "Password"));
    EXPECT_NE(again, blob) << "a fresh nonce every time";

    EXPECT_FALSE(Unprotect(plain, blob, "LoginID"));
    EXPECT_FALSE(Unprotect(plain, blob, ""));
    for (size_t at : {size_t(0), size_t(4), size_t(5), size_t(20), blob.size() - 1}) {
        Bytes changed = blob;
        changed[at] ^= 1;
        EXPECT_FALSE(Unprotect(plain, changed, "Password")) << "byte " << at;
    }
    EXPECT_FALSE(Unprotect(plain, Bytes(blob.begin(), blob.begin() + 32), "Password"));
    EXPECT_FALSE(Unprotect(plain, Text("QVDP"), "Password"));

    Bytes empty;
    ASSERT_TRUE(Protect(empty, {}, "Token"));
    ASSERT_TRUE(Unprotect(plain, empty, "Token"));
    EXPECT_TRUE(plain.empty());

    struct stat st;
    ASSERT_EQ(lstat(KeyPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);

    {
        testkit::TempPrefix other;
        EXPECT_FALSE(Unprotect(plain, blob, "Password")) << "another data root's key";
        Bytes theirs;
        ASSERT_TRUE(Protect(theirs, Text("x"), "Password"));
    }
    ASSERT_TRUE(Unprotect(plain, blob, "Password")) << "the first key was kept";
}

TEST(DataProtection, AKeyFileThatOthersCouldReadOrThatIsALinkIsNotUsed) {
    Bytes blob, plain;
    ASSERT_TRUE(Protect(blob, Text("v"), "LoginID"));
    ASSERT_EQ(chmod(KeyPath().c_str(), 0644), 0);
    EXPECT_FALSE(Unprotect(plain, blob, "LoginID"));
    DATA_BLOB in{1, blob.data()}, out{};
    EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out));
    ASSERT_EQ(chmod(KeyPath().c_str(), 0600), 0);
    const std::string moved = testkit::CurrentPrefix() + "/moved.key";
    ASSERT_EQ(rename(KeyPath().c_str(), moved.c_str()), 0);
    ASSERT_EQ(symlink(moved.c_str(), KeyPath().c_str()), 0);
    EXPECT_FALSE(Unprotect(plain, blob, "LoginID"));
    EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out));
    ASSERT_EQ(unlink(KeyPath().c_str()), 0);
    ASSERT_EQ(rename(moved.c_str(), KeyPath().c_str()), 0);
    EXPECT_TRUE(Unprotect(plain, blob, "LoginID"));
    EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_LOCAL_MACHINE, &out));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
}

TEST(DataProtection, AKeyFileOfTheWrongModeOrSizeIsRefusedAloudAndNeverReplaced) {
    Bytes blob, plain;
    ASSERT_TRUE(Protect(blob, Text("v"), "LoginID"));
    struct Case {
        mode_t mode;
        size_t size;
        const char* reason;
    };
    for (const Case& c : {Case{0644, 32, "its mode must be 0600"}, Case{0600, 31, "its size is not that of a key"}}) {
        std::string original;
        {
            std::ifstream in(KeyPath(), std::ios::binary);
            original.assign(std::istreambuf_iterator<char>(in), {});
        }
        ASSERT_EQ(original.size(), 32u);
        ASSERT_EQ(truncate(KeyPath().c_str(), off_t(c.size)), 0);
        ASSERT_EQ(chmod(KeyPath().c_str(), c.mode), 0);
        testing::internal::CaptureStderr();
        Bytes again;
        EXPECT_FALSE(Protect(again, Text("w"), "LoginID"));
        EXPECT_FALSE(Unprotect(plain, blob, "LoginID"));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(KeyPath()), std::string::npos) << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        struct stat st {};
        ASSERT_EQ(stat(KeyPath().c_str(), &st), 0);
        EXPECT_EQ(size_t(st.st_size), c.size) << "the refused key file was replaced";
        // Mended, it opens what it protected.
        std::ofstream(KeyPath(), std::ios::binary | std::ios::trunc) << original;
        ASSERT_EQ(chmod(KeyPath().c_str(), 0600), 0);
        EXPECT_TRUE(Unprotect(plain, blob, "LoginID"));
    }
}

TEST(DataProtection, AnIndependentAesGcmReadsTheBlobWithTheKeyFileAndThePurpose) {
    std::vector<std::string> lines;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"alice@example.invalid", "LoginID"}, {"\xE3\x83\x91\xE3\x82\xB9", "Password"}, {"", "Token"}};
    for (const auto& [value, purpose] : cases) {
        Bytes blob;
        ASSERT_TRUE(Protect(blob, Text(value), purpose));
        lines.push_back(Hex(blob) + " " + Hex(Text(purpose)));
    }
    std::ifstream keyFile(KeyPath(), std::ios::binary);
    const Bytes key((std::istreambuf_iterator<char>(keyFile)), {});
    const std::string script =
        "import sys\n"
        "from cryptography.hazmat.primitives.ciphers.aead import AESGCM\n"
        "key = bytes.fromhex('" + Hex(key) + "')\n"
        "for line in sys.stdin:\n"
        "    blob, purpose = (bytes.fromhex(p) for p in line.split(' '))\n"
        "    head = blob[:5]\n"
        "    plain = AESGCM(key).decrypt(blob[5:17], blob[17:], head + purpose)\n"
        "    try:\n"
        "        AESGCM(key).decrypt(blob[5:17], blob[17:], head + b'Other')\n"
        "        wrong = 'opened'\n"
        "    except Exception:\n"
        "        wrong = 'refused'\n"
        "    print(head.hex(), plain.hex(), wrong)\n";
    const std::vector<std::string> out = testkit::RunPython(script, lines);
    ASSERT_EQ(out.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(out[i], "5156445001 " + Hex(Text(cases[i].first)) + " refused") << i;
}

} // namespace
