/*
 * Checks the file version calls against text records: a file named after the program with
 * ".version" added holds key=value lines, and the calls turn these into a block that
 * VerQueryValueW can search. The tests write such files on the C: drive of the helpers, fetch the
 * block with Block and read single strings with QueryString. ProductVersion goes the whole way a
 * caller would, from size to block to translation to string. The last test instead reads the
 * record beside the running test program.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/VersionInfo.h"
#include "win32compat/tests/FilesTestHelpers.h"

using namespace filetest;

namespace {

std::vector<BYTE> Block(const std::u16string& program) {
    // Starts non-zero so that the check below proves the call wrote a zero.
    DWORD handle = 99;
    DWORD size = GetFileVersionInfoSizeW(program.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    // No version gives an empty block. Callers assert that it is not empty before they query it,
    // because its data pointer may be null.
    if (!size) return {};
    std::vector<BYTE> block(size);
    EXPECT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, block.data()));
    return block;
}

std::u16string QueryString(const std::vector<BYTE>& block, const std::u16string& sub) {
    LPVOID p = nullptr;
    UINT n = 0;
    if (!VerQueryValueW(block.data(), sub.c_str(), &p, &n)) return u"<none>";
    return std::u16string(static_cast<const WCHAR*>(p), n ? n - 1 : 0);
}

// The framework's product version reader: the first translation picks the string table.
bool ProductVersion(const std::u16string& program, std::u16string& out) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    if (!size) return false;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(program.c_str(), 0, size, block.data())) return false;
    WORD* translation = nullptr;
    UINT n = 0;
    // For this query n counts bytes. One translation is two WORDs, so fewer than 4 bytes hold no
    // complete entry.
    if (!VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation), &n) ||
        n < 4)
        return false;
    char query[64];
    // Language first, then code page, four hex digits apiece: 0x0409 and 0x04B0 give
    // \StringFileInfo\040904b0\ProductVersion, 39 characters that fit the buffer with their null.
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\ProductVersion", translation[0], translation[1]);
    LPVOID text = nullptr;
    if (!VerQueryValueW(block.data(), W(query).c_str(), &text, &n)) return false;
    const auto* units = static_cast<const WCHAR*>(text);
    // out is changed only from here on, so a caller's string survives every failure above. The
    // loop ends at the null or after n units, whichever comes first.
    out.clear();
    for (UINT i = 0; i < n && units[i]; ++i) out += units[i];
    return true;
}

} // namespace

TEST(VersionInfo, RecordBesideTheProgramAnswersTheQueries) {
    mkdir(OnC("Program").c_str(), 0755);
    PutFile(OnC("Program/app"), "binary");
    // The record mixes a comment line, a CRLF ending and blanks around a key and its value. None
    // of these may show up in the strings read back.
    PutFile(OnC("Program/app.version"), "# written by the build\nProductName=Quilvane Hub\nProductVersion=1.2.3.4\r\n"
                                        "CompanyName = Example Works \n");
    // The second spelling differs in case and adds .exe, yet has to find the same record.
    for (const char16_t* program : {u"C:\\Program\\app", u"C:\\program\\APP.exe"}) {
        SCOPED_TRACE(w32c::Utf16ToUtf8(program));
        std::vector<BYTE> block = Block(program);
        ASSERT_FALSE(block.empty());
        LPVOID p = nullptr;
        UINT n = 0;
        ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &p, &n));
        ASSERT_EQ(n, sizeof(VS_FIXEDFILEINFO));
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(p);
        EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
        // Two parts share a DWORD, the earlier one in the high half: 1.2 is 1 << 16 | 2, and 3.4
        // is 3 << 16 | 4.
        EXPECT_EQ(fixed->dwProductVersionMS, 0x00010002u);
        EXPECT_EQ(fixed->dwProductVersionLS, 0x00030004u);
        EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);  // the file version follows the product version
        ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &p, &n));
        ASSERT_EQ(n, 4u);
        EXPECT_EQ(static_cast<const WORD*>(p)[0], 0x0409);
        EXPECT_EQ(static_cast<const WORD*>(p)[1], 0x04B0);
        EXPECT_EQ(QueryString(block, u"\\StringFileInfo\\040904b0\\ProductVersion"), u"1.2.3.4");
        // Neither the hex digits of the table nor the key depend on case.
        EXPECT_EQ(QueryString(block, u"\\StringFileInfo\\040904B0\\productname"), u"Quilvane Hub");
        EXPECT_EQ(QueryString(block, u"\\StringFileInfo\\040904b0\\FileVersion"), u"1.2.3.4");
        EXPECT_EQ(QueryString(block, u"\\StringFileInfo\\040904b0\\CompanyName"), u"Example Works");
        EXPECT_EQ(QueryString(block, u"\\StringFileInfo\\040904b0\\LegalCopyright"), u"<none>");
        // Asking for another language's table finds nothing; there is no fallback to the one that
        // exists.
        EXPECT_EQ(QueryString(block, u"\\StringFileInfo\\041104b0\\ProductVersion"), u"<none>");
    }
    std::u16string version = u"unchanged";
    ASSERT_TRUE(ProductVersion(u"C:\\Program\\app", version));
    EXPECT_EQ(version, u"1.2.3.4");
}

TEST(VersionInfo, TranslationPicksTheStringTable) {
    PutFile(OnC("tool"), "");
    PutFile(OnC("tool.version"), "Translation=041104b0\nProductVersion=2.0\nFileVersion=2.0.0.7\n");
    std::vector<BYTE> block = Block(u"C:\\tool");
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(QueryString(block, u"\\StringFileInfo\\041104b0\\ProductVersion"), u"2.0");
    EXPECT_EQ(QueryString(block, u"\\StringFileInfo\\040904b0\\ProductVersion"), u"<none>");
    LPVOID p = nullptr;
    UINT n = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &p, &n));
    EXPECT_EQ(static_cast<const VS_FIXEDFILEINFO*>(p)->dwFileVersionLS, 7u);
    std::u16string version;
    ASSERT_TRUE(ProductVersion(u"C:\\tool", version));
    EXPECT_EQ(version, u"2.0");
}

TEST(VersionInfo, FilesWithoutARecordHaveNoVersion) {
    PutFile(OnC("plain.exe"), "");
    // Cleared so that the error read next must come from the call.
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\plain.exe", nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\missing.exe", nullptr), 0u);
    // A missing file and a file without a record both give size 0; only the error code tells them
    // apart.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    std::u16string version = u"unchanged";
    EXPECT_FALSE(ProductVersion(u"C:\\plain.exe", version));
    EXPECT_EQ(version, u"unchanged");
}

TEST(VersionInfo, AShortBufferHoldsOnlyTheStartOfTheBlock) {
    PutFile(OnC("app"), "");
    PutFile(OnC("app.version"), "ProductName=Name\nProductVersion=1.0.0.0\n");
    DWORD size = GetFileVersionInfoSizeW(u"C:\\app", nullptr);
    // The block must be longer than the 80 bytes offered below, or nothing would be cut off.
    ASSERT_GT(size, 80u);
    std::vector<BYTE> block(80);
    ASSERT_TRUE(GetFileVersionInfoW(u"C:\\app", 0, DWORD(block.size()), block.data()));
    LPVOID p = nullptr;
    UINT n = 0;
    EXPECT_TRUE(VerQueryValueW(block.data(), u"\\", &p, &n));
    // The fixed information lies within the first 80 bytes and is still found. The string lies
    // beyond them, and the query has to fail instead of reading past the copied part.
    EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\ProductVersion", &p, &n));
    // Truncation has a lower limit: 80 bytes are accepted, 8 are refused outright.
    std::vector<BYTE> tiny(8);
    EXPECT_FALSE(GetFileVersionInfoW(u"C:\\app", 0, DWORD(tiny.size()), tiny.data()));
}

TEST(VersionInfo, RecordWrittenByTheBuildBesideThisProgram) {
    char exe[4096];
    // readlink writes no terminating null, so one byte is kept free for it.
    ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(len, 0);
    exe[len] = 0;
    if (access((std::string(exe) + ".version").c_str(), F_OK) != 0)
        GTEST_SKIP() << "this test program has no version record";
    std::u16string version;
    // Asks once with .exe and once without; both names must lead to the record beside the program.
    ASSERT_TRUE(ProductVersion(w32c::ToWindowsPath(exe) + u".exe", version));
    EXPECT_FALSE(version.empty());
    std::vector<BYTE> block = Block(w32c::ToWindowsPath(exe));
    EXPECT_NE(QueryString(block, u"\\StringFileInfo\\040904b0\\ProductName"), u"<none>");
}
