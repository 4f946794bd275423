// Delete-on-close files whose holder was killed: in the temporary folder the next open of the same name
// finds the file gone, while a living holder's file and one outside the temporary folder stay.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testkit/ChildProcess.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Errors.h"
#include "win32compat/kernel/Files.h"
#include "win32compat/kernel/Handles.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/shell/Folders.h"

namespace {

namespace fs = std::filesystem;

std::u16string TempFolder() {
    WCHAR buffer[1024];
    const DWORD n = GetTempPathW(1024, buffer);
    return std::u16string(buffer, n);
}

HANDLE OpenDeleteOnClose(const std::u16string& path, DWORD disposition) {
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

// Holds a delete-on-close file of the path given until it is killed.
QV_CHILD_MAIN(DeleteOnCloseHolder) {
    const std::u16string path = w32c::ToWindowsPath(args.at(0));
    const HANDLE h = OpenDeleteOnClose(path, CREATE_NEW);
    testkit::ChildSend(h == INVALID_HANDLE_VALUE ? "failed" : "held");
    testkit::ChildReceive();
    return 0;
}

TEST(DeleteOnClose, AKilledHoldersFileInTheTemporaryFolderGoesAtTheNextOpenOfItsName) {
    const std::u16string temp = TempFolder();
    ASSERT_FALSE(temp.empty());
    const std::string inTemp = w32c::ToUnixPath(temp, false) + "/scratch/work.tmp";
    const std::string outside = w32c::DriveC() + "/Kept/work.tmp";
    fs::create_directories(fs::path(inTemp).parent_path());
    fs::create_directories(fs::path(outside).parent_path());
    for (const std::string& path : {inTemp, outside}) {
        SCOPED_TRACE(path);
        testkit::ChildProcess child("DeleteOnCloseHolder", {path});
        ASSERT_EQ(child.Expect(), "held");
        child.Kill();
        child.Wait();
        EXPECT_TRUE(fs::exists(path)) << "the killed holder could not delete it";
    }
    // The same name opened again: the temporary folder's file is taken for the orphan it is.
    SetLastError(0xdeadbeef);
    HANDLE again = OpenDeleteOnClose(w32c::ToWindowsPath(inTemp), CREATE_NEW);
    ASSERT_NE(again, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_TRUE(CloseHandle(again));
    EXPECT_FALSE(fs::exists(inTemp)) << "closed, the new one went as it should";
    // Outside the temporary folder nothing tells an orphan from a file someone keeps: it stays.
    SetLastError(0xdeadbeef);
    EXPECT_EQ(OpenDeleteOnClose(w32c::ToWindowsPath(outside), CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    EXPECT_TRUE(fs::exists(outside));
}

// A copy to a new file of the name a killed holder's file in the temporary folder has is made: that file is
// taken for the orphan it is, as an open of the name takes it.
TEST(DeleteOnClose, ACopyToANewFileOfAKilledHoldersNameIsMade) {
    const std::u16string temp = TempFolder();
    ASSERT_FALSE(temp.empty());
    const std::string inTemp = w32c::ToUnixPath(temp, false) + "/copied/work.tmp";
    fs::create_directories(fs::path(inTemp).parent_path());
    const std::string source = w32c::DriveC() + "/source.txt";
    std::ofstream(source) << "copied";
    testkit::ChildProcess child("DeleteOnCloseHolder", {inTemp});
    ASSERT_EQ(child.Expect(), "held");
    child.Kill();
    child.Wait();
    ASSERT_TRUE(fs::exists(inTemp));
    SetLastError(0xdeadbeef);
    EXPECT_TRUE(CopyFileW(w32c::ToWindowsPath(source).c_str(), w32c::ToWindowsPath(inTemp).c_str(), TRUE))
        << GetLastError();
    EXPECT_EQ(fs::file_size(inTemp), 6u);
}

TEST(DeleteOnClose, ALivingHoldersFileStaysAndAPlainFileOfTheNameIsNoOrphan) {
    const std::u16string temp = TempFolder();
    const std::u16string held = temp + u"held.tmp";
    const HANDLE holder = OpenDeleteOnClose(held, CREATE_NEW);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(OpenDeleteOnClose(held, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS)) << "its holder lives";
    EXPECT_TRUE(CloseHandle(holder));
    EXPECT_FALSE(fs::exists(w32c::ToUnixPath(held, false)));

    const std::u16string plain = temp + u"plain.tmp";
    const HANDLE made = CreateFileW(plain.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(made));
    SetLastError(0xdeadbeef);
    EXPECT_EQ(OpenDeleteOnClose(plain, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    EXPECT_TRUE(fs::exists(w32c::ToUnixPath(plain, false)));
}

} // namespace
