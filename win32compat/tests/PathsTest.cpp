#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <vector>

#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"
#include "win32compat/tests/FilesTestHelpers.h"

using namespace filetest;

namespace {

// Sets the current directory for one test and puts the old one back.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::u16string& dir) {
        WCHAR buf[1024];
        DWORD n = GetCurrentDirectoryW(1024, buf);
        old_.assign(buf, n);
        ok_ = SetCurrentDirectoryW(dir.c_str()) != FALSE;
    }
    ~CurrentDirectory() { SetCurrentDirectoryW(old_.c_str()); }
    bool Ok() const { return ok_; }

private:
    std::u16string old_;
    bool ok_ = false;
};

std::u16string Full(const std::u16string& p) {
    WCHAR buf[1024];
    DWORD n = GetFullPathNameW(p.c_str(), 1024, buf, nullptr);
    return n && n < 1024 ? std::u16string(buf, n) : u"<failed>";
}

} // namespace

TEST(Paths, FullPathNamesResolveLikeWindows) {
    ASSERT_EQ(mkdir(OnC("work").c_str(), 0755), 0);
    CurrentDirectory cwd(u"C:\\work");
    ASSERT_TRUE(cwd.Ok());
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"C:\\a\\b\\..\\c", u"C:\\a\\c"},
        {u"C:/a//b/./c/", u"C:\\a\\b\\c\\"},
        {u"C:\\a\\..", u"C:\\"},
        {u"C:\\..\\..\\x", u"C:\\x"},
        {u"x\\y", u"C:\\work\\x\\y"},
        {u"..\\..\\..", u"C:\\"},
        {u"\\x", u"C:\\x"},
        {u"C:", u"C:\\work"},
        {u"c:x", u"C:\\work\\x"},
        {u"Z:x", u"Z:\\x"},
        {u"C:\\a\\b. . ", u"C:\\a\\b"},
        {u"C:\\a\\b.\\", u"C:\\a\\b.\\"},
        {u"C:\\a\\...", u"C:\\a\\..."},
        {u"\\\\?\\C:\\a\\..\\b", u"\\\\?\\C:\\a\\..\\b"},
        {u"\\\\srv\\share\\a\\..\\b", u"\\\\srv\\share\\b"},
    };
    for (auto& c : cases) EXPECT_EQ(Full(c.in), std::u16string(c.out)) << w32c::Utf16ToUtf8(c.in);
}

TEST(Paths, GetFullPathNameReportsSizesAndTheFilePart) {
    const std::u16string in = u"C:\\dir\\name.txt";
    WCHAR small[4];
    EXPECT_EQ(GetFullPathNameW(in.c_str(), 4, small, nullptr), DWORD(in.size() + 1));
    WCHAR buf[64];
    LPWSTR part = nullptr;
    EXPECT_EQ(GetFullPathNameW(in.c_str(), 64, buf, &part), DWORD(in.size()));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(std::u16string(part), u"name.txt");
    EXPECT_EQ(GetFullPathNameW(u"C:\\dir\\", 64, buf, &part), 7u);
    EXPECT_EQ(part, nullptr);
}

TEST(Paths, DrivesMapToTheDataRootAndTheFileSystemRoot) {
    const std::string c = w32c::DriveC();
    EXPECT_EQ(w32c::ToUnixPath(u"C:\\", false), c);
    EXPECT_EQ(w32c::ToUnixPath(u"c:/", false), c);
    EXPECT_EQ(w32c::ToUnixPath(u"Z:\\tmp", false), "/tmp");
    EXPECT_EQ(w32c::ToUnixPath(u"Z:\\", false), "/");
    struct Bad {
        const char16_t* path;
        DWORD error;
    } bad[] = {
        {u"D:\\x", ERROR_PATH_NOT_FOUND},
        {u"\\\\server\\share\\x", ERROR_BAD_NETPATH},
        {u"\\\\?\\UNC\\server\\share", ERROR_BAD_NETPATH},
        {u"C:\\a<b", ERROR_INVALID_NAME},
        {u"C:\\a|b", ERROR_INVALID_NAME},
        {u"C:\\a*b", ERROR_INVALID_NAME},
        {u"C:\\x:y", ERROR_INVALID_NAME},
        {u"\\\\?\\C:\\a/b", ERROR_INVALID_NAME},
        {u"\\\\?\\C:\\..\\x", ERROR_INVALID_NAME},
        {u"", ERROR_PATH_NOT_FOUND},
    };
    for (auto& b : bad) {
        SetLastError(0);
        EXPECT_EQ(w32c::ToUnixPath(b.path, true), "") << w32c::Utf16ToUtf8(b.path);
        EXPECT_EQ(GetLastError(), DWORD(b.error)) << w32c::Utf16ToUtf8(b.path);
    }
    EXPECT_EQ(w32c::ToWindowsPath(c), u"C:\\");
    EXPECT_EQ(w32c::ToWindowsPath(c + "/a/b"), u"C:\\a\\b");
    EXPECT_EQ(w32c::ToWindowsPath(c + "//a/./x/../b/"), u"C:\\a\\b");
    EXPECT_EQ(w32c::ToWindowsPath("/etc/hosts"), u"Z:\\etc\\hosts");
    EXPECT_EQ(w32c::ToWindowsPath("/"), u"Z:\\");
    // A sibling whose name merely starts like the drive folder is not on C:.
    EXPECT_EQ(w32c::ToWindowsPath(c + "x/f")[0], u'Z');
    EXPECT_EQ(w32c::ToWindowsPath(c + "/\xE3\x81\x82"), u"C:\\\u3042");
}

TEST(Paths, MissingComponentsTellFileFromPath) {
    ASSERT_EQ(mkdir(OnC("dir").c_str(), 0755), 0);
    PutFile(OnC("dir/file"), "x");
    SetLastError(0);
    EXPECT_EQ(w32c::ToUnixPath(u"C:\\dir\\missing", false), "");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(w32c::ToUnixPath(u"C:\\dir\\missing", true), OnC("dir/missing"));
    EXPECT_EQ(w32c::ToUnixPath(u"C:\\nodir\\x", true), "");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(w32c::ToUnixPath(u"C:\\dir\\file\\x", true), "");  // a file is no folder
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(w32c::ToUnixPath(u"C:\\dir\\file\\", false), "");
}

TEST(Paths, LookupFallsBackToCaseBlindNames) {
    ASSERT_EQ(mkdir(OnC("Data").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(OnC("Data/Sub").c_str(), 0755), 0);
    PutFile(OnC("Data/Sub/Report.TXT"), "r");
    PutFile(OnC("Data/\xC3\x84rger"), "a");                       // Ärger
    PutFile(OnC("Data/\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB"), "f");  // Файл
    PutFile(OnC("Data/ab"), "1");
    PutFile(OnC("Data/AB"), "2");
    EXPECT_EQ(w32c::ToUnixPath(u"c:\\DATA\\sub\\report.txt", false), OnC("Data/Sub/Report.TXT"));
    EXPECT_EQ(w32c::ToUnixPath(u"\\\\?\\C:\\data\\SUB\\REPORT.txt", false), OnC("Data/Sub/Report.TXT"));
    EXPECT_EQ(w32c::ToUnixPath(u"C:\\data\\\u00E4RGER", false), OnC("Data/\xC3\x84rger"));
    EXPECT_EQ(w32c::ToUnixPath(u"C:\\data\\\u0444\u0410\u0419\u041B", false), OnC("Data/\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB"));
    // An exact name wins; otherwise the first in NTFS order.
    EXPECT_EQ(w32c::ToUnixPath(u"C:\\Data\\ab", false), OnC("Data/ab"));
    EXPECT_EQ(w32c::ToUnixPath(u"C:\\Data\\Ab", false), OnC("Data/AB"));
    // Creating keeps the folder's on-disk case and the new name as given.
    EXPECT_EQ(w32c::ToUnixPath(u"C:\\DATA\\SUB\\New.txt", true), OnC("Data/Sub/New.txt"));
}

TEST(Paths, CurrentDirectoryAnchorsRelativePaths) {
    ASSERT_EQ(mkdir(OnC("Base").c_str(), 0755), 0);
    PutFile(OnC("Base/f.txt"), "x");
    SetLastError(0);
    EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\missing"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\Base\\f.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
    CurrentDirectory cwd(u"c:\\base\\");
    ASSERT_TRUE(cwd.Ok());
    WCHAR buf[64];
    EXPECT_EQ(GetCurrentDirectoryW(64, buf), 7u);
    EXPECT_EQ(std::u16string(buf), u"c:\\base");
    EXPECT_EQ(GetCurrentDirectoryW(3, buf), 8u);
    EXPECT_EQ(w32c::ToUnixPath(u"F.TXT", false), OnC("Base/f.txt"));
    EXPECT_EQ(w32c::ToUnixPath(u"..\\Base\\.\\f.txt", false), OnC("Base/f.txt"));
}

TEST(Paths, LongPathNamesTakeTheOnDiskSpelling) {
    ASSERT_EQ(mkdir(OnC("Long Folder").c_str(), 0755), 0);
    PutFile(OnC("Long Folder/Mixed.Case"), "x");
    WCHAR buf[128];
    EXPECT_EQ(GetLongPathNameW(u"c:\\long folder\\MIXED.case", buf, 128), 25u);
    EXPECT_EQ(std::u16string(buf), u"c:\\Long Folder\\Mixed.Case");
    EXPECT_EQ(GetLongPathNameW(u"c:/long folder/", buf, 128), 15u);
    EXPECT_EQ(std::u16string(buf), u"c:\\Long Folder\\");
    EXPECT_EQ(GetLongPathNameW(u"c:\\long folder\\MIXED.case", buf, 5), 26u);
    {
        CurrentDirectory cwd(u"C:\\Long Folder");
        ASSERT_TRUE(cwd.Ok());
        EXPECT_GT(GetLongPathNameW(u".\\mixed.CASE", buf, 128), 0u);
        EXPECT_EQ(std::u16string(buf), u".\\Mixed.Case");
        EXPECT_GT(GetLongPathNameW(u"..\\LONG FOLDER\\mixed.case", buf, 128), 0u);
        EXPECT_EQ(std::u16string(buf), u"..\\Long Folder\\Mixed.Case");
    }
    SetLastError(0);
    EXPECT_EQ(GetLongPathNameW(u"C:\\Long Folder\\gone.txt", buf, 128), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(Paths, NamesWindowsCannotHoldAreRecognised) {
    const char* holdable[] = {"a", "a.b", ".hidden", "name with space", "\xE3\x81\x82", "CONSOLE", "com10", "x.con"};
    const char* not_holdable[] = {"", ".", "..", "a:b", "a\\b", "a<b", "a>b", "a\"b", "a|b", "a?b", "a*b",
                                  "ctl\x01", "trail.", "trail ", "CON", "con.txt", "CON .txt", "Nul", "COM1",
                                  "lpt9.log", "bad\xFFutf8"};
    for (auto n : holdable) EXPECT_TRUE(w32c::IsHoldableName(n)) << n;
    for (auto n : not_holdable) EXPECT_FALSE(w32c::IsHoldableName(n)) << n;
    // The UTF-16 form reads the same names alike (invalid UTF-8 has no UTF-16 form).
    for (auto n : holdable) EXPECT_TRUE(w32c::IsHoldableName(std::u16string_view(w32c::Utf8ToUtf16(n)))) << n;
    for (auto n : not_holdable) {
        if (std::string_view(n) == "bad\xFFutf8") continue;
        EXPECT_FALSE(w32c::IsHoldableName(std::u16string_view(w32c::Utf8ToUtf16(n)))) << n;
    }
    EXPECT_TRUE(w32c::IsHoldableName(std::u16string_view(u"\uFF21UX")));  // full-width letters are no device
}

TEST(Paths, DeviceNamesUnderEitherReading) {
    const w32c::DeviceNameRule titleWithCase{.wholeName = true, .withCase = true, .clock = true, .lowestPort = '0'};
    const struct {
        const char16_t* name;
        bool windowsDevice;
        bool titleDevice;
    } cases[] = {
        {u"CON", true, true},         {u"con", true, false},         {u"Nul", true, false},
        {u"AUX", true, true},         {u"PRN", true, true},          {u"con.txt", true, false},
        {u"NUL.tar.gz", true, false}, {u"CON .txt", true, false},    {u"CON ", true, false},
        {u"COM1", true, true},        {u"lpt9.log", true, false},    {u"LPT9", true, true},
        {u"COM0", false, true},       {u"LPT0", false, true},        {u"COM10", false, false},
        {u"CLOCK$", false, true},     {u"clock$", false, false},     {u"CONSOLE", false, false},
        {u"x.con", false, false},     {u"", false, false},           {u".CON", false, false},
        {u"CO", false, false},        {u"\uFF23ON", false, false},   {u"COMA", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(w32c::IsDeviceName(c.name), c.windowsDevice) << w32c::Utf16ToUtf8(c.name);
        EXPECT_EQ(w32c::IsDeviceName(c.name, titleWithCase), c.titleDevice) << w32c::Utf16ToUtf8(c.name);
    }
}

TEST(Paths, NamesSortAndFoldAsNtfsDoes) {
    std::vector<std::u16string> names = {u"_x", u"b", u"A", u"c", u"\u00E4", u"a"};
    std::sort(names.begin(), names.end(), [](auto& a, auto& b) { return w32c::CompareNames(a, b) < 0; });
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A", u"a", u"b", u"c", u"_x", u"\u00E4"}));
    EXPECT_TRUE(w32c::EqualsNoCase(u"\u00FF\u0101\u03C3\u03C2\uFF41", u"\u0178\u0100\u03A3\u03A3\uFF21"));
    EXPECT_FALSE(w32c::EqualsNoCase(u"a", u"b"));
}
