/*
 * Checks that the shell and system folder calls answer the expected Windows paths and that the
 * matching folders are present on disk. A test takes a path from the call, turns it into a Linux
 * path with OnLinux and looks at it with IsFolder or ModeOf. OnLinux uses the prefix that is
 * current when it runs, so a path has to be translated while the prefix it came from is still in
 * force.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "testkit/TempPrefix.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Errors.h"
#include "win32compat/shell/Folders.h"
#include "win32compat/kernel/Utf.h"

namespace {

std::u16string U(const std::string& s) { return w32c::Widen(s); }

// The Linux folder behind a path on C: (C:\X\Y is drive_c/X/Y).
std::string OnLinux(const std::u16string& windowsPath) {
    std::string p = w32c::Narrow(windowsPath.c_str());
    // An ASSERT macro returns without a value and cannot be used in a function with a result, so a
    // wrong drive is reported and the translation goes on.
    EXPECT_EQ(p.rfind("C:\\", 0), 0u) << p;
    std::string out = testkit::CurrentPrefix() + "/drive_c";
    for (char c : p.substr(2)) out += c == '\\' ? '/' : c;
    while (out.back() == '/') out.pop_back();
    return out;
}

// stat follows links, so a link to a folder counts as a folder.
bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Gives 0 for a path that cannot be read, which never equals the expected 0700. The mask keeps the
// set-id and sticky bits, so a stray one fails the comparison too.
mode_t ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Built during static initialization, so ProfileUserName must work before main and keep giving the
// same name while the tests run.
const std::u16string kProfile = u"C:\\Users\\" + U(w32c::ProfileUserName());

TEST(Folders, ShellFoldersAnswerTheirWindowsPlacesAndExist) {
    struct Case {
        int csidl;
        std::u16string path;
    };
    // Rows with CSIDL_FLAG_CREATE show that the flag is separated from the folder number before
    // the lookup. The folder must exist after the call in rows without the flag as well.
    const std::vector<Case> cases = {
        {CSIDL_APPDATA, kProfile + u"\\AppData\\Roaming"},
        {CSIDL_LOCAL_APPDATA, kProfile + u"\\AppData\\Local"},
        {CSIDL_COMMON_APPDATA, u"C:\\ProgramData"},
        {CSIDL_PERSONAL, kProfile + u"\\Documents"},
        {CSIDL_DESKTOP, kProfile + u"\\Desktop"},
        {CSIDL_DESKTOPDIRECTORY | CSIDL_FLAG_CREATE, kProfile + u"\\Desktop"},
        {CSIDL_COMMON_DOCUMENTS, u"C:\\Users\\Public\\Documents"},
        {CSIDL_PROGRAM_FILES | CSIDL_FLAG_CREATE, u"C:\\Program Files"},
        {CSIDL_WINDOWS, u"C:\\Windows"},
        {CSIDL_PROFILE, kProfile},
    };
    for (const auto& c : cases) {
        WCHAR path[MAX_PATH];
        ASSERT_EQ(SHGetFolderPathW(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK) << c.csidl;
        EXPECT_EQ(std::u16string(path), c.path) << c.csidl;
        EXPECT_TRUE(IsFolder(OnLinux(path))) << w32c::Narrow(path);
    }
    // The user's own folders are private to the user.
    EXPECT_EQ(ModeOf(OnLinux(kProfile)), 0700u);
}

TEST(Folders, UnknownFolderOrFlagsAreInvalidArguments) {
    // The buffer starts with text, so an empty string afterwards proves that the failing call
    // cleared it.
    WCHAR path[MAX_PATH] = u"x";
    EXPECT_EQ(SHGetFolderPathW(nullptr, 0x00FE, nullptr, SHGFP_TYPE_CURRENT, path), E_INVALIDARG);
    EXPECT_EQ(path[0], 0);
    // The folder is valid here; 7 is refused because it is neither the current nor the default
    // path type.
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 7, path), E_INVALIDARG);
    const KNOWNFOLDERID unknown = {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
    // Starts as a non-null pointer, so the null seen below must have been written by the failing
    // call.
    PWSTR out = reinterpret_cast<PWSTR>(path);
    EXPECT_EQ(SHGetKnownFolderPath(unknown, 0, nullptr, &out), E_INVALIDARG);
    EXPECT_EQ(out, nullptr);
    CoTaskMemFree(out);
}

TEST(Folders, KnownFolderPathsAgreeWithShellFolders) {
    struct Case {
        const KNOWNFOLDERID* id;
        int csidl;
    };
    const std::vector<Case> cases = {
        {&FOLDERID_RoamingAppData, CSIDL_APPDATA},     {&FOLDERID_LocalAppData, CSIDL_LOCAL_APPDATA},
        {&FOLDERID_ProgramData, CSIDL_COMMON_APPDATA}, {&FOLDERID_Documents, CSIDL_PERSONAL},
        {&FOLDERID_Desktop, CSIDL_DESKTOP},            {&FOLDERID_PublicDocuments, CSIDL_COMMON_DOCUMENTS},
        {&FOLDERID_ProgramFiles, CSIDL_PROGRAM_FILES}, {&FOLDERID_Windows, CSIDL_WINDOWS},
        {&FOLDERID_Profile, CSIDL_PROFILE},
    };
    for (const auto& c : cases) {
        WCHAR shell[MAX_PATH];
        // On success the call allocates the string and the caller owns it, so each round frees its
        // own.
        PWSTR known = nullptr;
        ASSERT_EQ(SHGetFolderPathW(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, shell), S_OK);
        ASSERT_EQ(SHGetKnownFolderPath(*c.id, KF_FLAG_DEFAULT, nullptr, &known), S_OK);
        EXPECT_EQ(std::u16string(known), std::u16string(shell));
        CoTaskMemFree(known);
    }
}

TEST(Folders, DownloadsIsMadeInTheUsersProfile) {
    // Downloads has no CSIDL number, so it is compared with a written-out path and not with
    // SHGetFolderPathW.
    PWSTR path = nullptr;
    ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_CREATE, nullptr, &path), S_OK);
    EXPECT_EQ(std::u16string(path), kProfile + u"\\Downloads");
    EXPECT_TRUE(IsFolder(OnLinux(path)));
    CoTaskMemFree(path);
}

TEST(Folders, FoldersFollowTheDataRootOfTheMoment) {
    WCHAR path[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    // Translated before the block, because inside it OnLinux would point into the other prefix.
    std::string first = OnLinux(path);
    {
        // The new prefix is current until the block ends. The same request must now make its
        // folder there, so an answer remembered from the first root, with no look at the disk,
        // would fail.
        testkit::TempPrefix other;
        ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
        EXPECT_TRUE(IsFolder(other.Path() + "/drive_c/Users/" + w32c::ProfileUserName() + "/AppData/Roaming"));
    }
    EXPECT_TRUE(IsFolder(first));
}

TEST(Folders, AFolderThatCannotBeMadeFailsAsWindowsReportsIt) {
    // A file where the profile's Documents folder belongs.
    WCHAR path[MAX_PATH];
    // This call also makes the profile folder, without which the file could not be written into
    // it.
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // next call.
    std::ofstream(OnLinux(path) + "/Documents") << "x";
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), E_FAIL);
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path),
              HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    // This flag skips the look at the disk, so the path comes back although a file stands in its
    // place.
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT, path),
              S_OK);
    EXPECT_EQ(std::u16string(path), kProfile + u"\\Documents");
    PWSTR known = nullptr;
    EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &known), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(known, nullptr);
}

TEST(Folders, ExistingFoldersAreFoundWhateverTheirCase) {
    // Windows names are case-insensitive: a "users" folder made by someone else is the same folder.
    std::string driveC = w32c::DriveC();
    // Only the lower-case users and appdata exist beforehand. Roaming must be added below them; a
    // second tree under Users would split the data on a case-sensitive disk.
    ASSERT_TRUE(w32c::MakeFolders(driveC + "/users/" + w32c::ProfileUserName() + "/appdata"));
    WCHAR path[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_TRUE(IsFolder(driveC + "/users/" + w32c::ProfileUserName() + "/appdata/Roaming"));
    EXPECT_FALSE(IsFolder(driveC + "/Users"));
}

TEST(Folders, TempPathIsPrivateAndEndsWithABackslash) {
    const std::u16string expected = kProfile + u"\\AppData\\Local\\Temp\\";
    EXPECT_EQ(GetTempPathW(0, nullptr), DWORD(expected.size() + 1));
    // One unit short: the text fits but its terminator does not. The call then answers the size
    // needed with the terminator, while a successful call answers the length without it.
    std::vector<WCHAR> small(expected.size());
    EXPECT_EQ(GetTempPathW(DWORD(small.size()), small.data()), DWORD(expected.size() + 1));
    WCHAR path[MAX_PATH];
    ASSERT_EQ(GetTempPathW(MAX_PATH, path), DWORD(expected.size()));
    EXPECT_EQ(std::u16string(path), expected);
    std::string folder = OnLinux(path);
    EXPECT_TRUE(IsFolder(folder));
    EXPECT_EQ(ModeOf(folder), 0700u);
    // The mode is loosened on purpose: the next call must tighten an existing folder again, not
    // just set the mode when making it.
    chmod(folder.c_str(), 0755);
    GetTempPathW(MAX_PATH, path);
    EXPECT_EQ(ModeOf(folder), 0700u);
}

TEST(Folders, WindowsDirectoryIsOnDriveC) {
    WCHAR path[MAX_PATH];
    // C:\Windows has 10 characters. A buffer of 5 is too small, so the answer is 11 with the
    // terminator; the call that fits answers 10.
    EXPECT_EQ(GetWindowsDirectoryW(path, 5), 11u);
    ASSERT_EQ(GetWindowsDirectoryW(path, MAX_PATH), 10u);
    EXPECT_EQ(std::u16string(path), u"C:\\Windows");
    EXPECT_TRUE(IsFolder(OnLinux(path)));
}

} // namespace
