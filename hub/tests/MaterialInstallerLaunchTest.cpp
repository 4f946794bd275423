// The material installer started through the shell: the test kit's recording stand-in, copied as mti.exe
// into the program folder's installer folder, writes back the arguments it received (read through a named
// pipe, the wait bounded). Each KEY=value is one argument, blanks included; the folders it names are made
// first; a missing installer is reported.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/material/MaterialFolders.h"
#include "hub/materials/RDMaterialInstallerLaunch.h"
#include "hub/tests/InfoAreaServiceKit.h"
#include "hub/tests/UpdaterRecordKit.h"
#include "testkit/TempPrefix.h"

namespace {

using namespace infoareatest;
namespace fs = std::filesystem;

// Points the launch at an installer folder and an install folder of the test's own. The installer
// itself is absent until a test calls PlaceStandIn.
class MaterialInstallerLaunch : public InfoAreaServiceTest {
protected:
    void SetUp() override {
        InfoAreaServiceTest::SetUp();
        // The process id keeps test processes running at the same time out of each other's folder,
        // which TearDown deletes whole.
        folderName_ = "QvTestInstaller-" + std::to_string(getpid());
        InstallStrings(true, {{0x200003, "en"}, {0x200004, folderName_}});
        ZTString program;
        GetSpecialFolderPath(program, kSpecialFolderProgram);
        installerRoot_ = w32c::ToUnixPath(program.GetView(), true) + "/MaterialInstaller/" + folderName_;
        // The blank in "Material Root" is deliberate: it shows whether a path is split into two
        // arguments.
        install_ = testkit::CurrentPrefix() + "/drive_c/Material Root/Install";
        SetNamedString(MaterialInstallFolder.Get(), browsertest::WinPath(install_));
    }
    void TearDown() override {
        // With an error code a failed removal does not throw, so the base class still gets to
        // clean up.
        std::error_code ignored;
        fs::remove_all(installerRoot_, ignored);
        InfoAreaServiceTest::TearDown();
    }
    // The test kit's stand-in as the installer program.
    void PlaceStandIn() {
        const char* source = std::getenv("QV_SOURCE_DIR");
        // Checked first because building a std::string from a null pointer is undefined.
        ASSERT_TRUE(source) << "QV_SOURCE_DIR is not set";
        fs::create_directories(installerRoot_);
        fs::copy_file(std::string(source) + "/testkit/MaterialInstallerStandIn.sh", installerRoot_ + "/mti.exe",
                      fs::copy_options::overwrite_existing);
    }
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    static std::string Special(int32_t kind) {
        ZTString path;
        GetSpecialFolderPath(path, kind);
        return U(path);
    }
    std::string folderName_, installerRoot_, install_;
};

// The stand-in started with its nine arguments, in order.
TEST_F(MaterialInstallerLaunch, TheInstallerReceivesItsNineArguments) {
    PlaceStandIn();
    // Makes the later check meaningful: if the folder exists afterwards, the launch created it.
    ASSERT_FALSE(fs::exists(install_));
    hubtest::UpdaterRecord record(testkit::CurrentPrefix() + "/installer-record", "QV_INSTALLER_RECORD");
    EXPECT_EQ(LaunchMaterialInstaller(), 1);
    const std::vector<std::string> received = Lines(record.Read());
    const std::string documents = Special(kSpecialFolderDocumentsAlias);
    // Compared as a whole, so order and count matter too. The last two entries both name the
    // documents folder.
    const std::vector<std::string> expected{
        "RUN_MODE=RUN_MANAGER",
        "APP_NAME=Quilvane",
        "APP_VERSION=2.1.0",
        "APP_GRADE=QV",
        "APP_LANGUAGE=en",
        "APP_PATH=" + Special(kSpecialFolderProgramFile),
        "INSTALL_PATH=" + U(browsertest::WinPath(install_)),
        "USER_DATA_PATH=" + documents,
        "VMEMORY_PATH=" + documents,
    };
    EXPECT_EQ(received, expected);
    EXPECT_TRUE(fs::is_directory(install_)) << "the install folder is made before the start";
    EXPECT_TRUE(fs::is_directory(w32c::ToUnixPath(Z(documents).GetView(), true)));
    // Entry 6 is INSTALL_PATH. This confirms that the path really held a blank, without which the
    // comparison above would prove nothing about splitting.
    EXPECT_NE(expected[6].find(' '), std::string::npos) << "a path with a blank stays one argument";
}

TEST_F(MaterialInstallerLaunch, AMissingInstallerIsReported) {
    EXPECT_EQ(LaunchMaterialInstaller(), 0);
    EXPECT_TRUE(fs::is_directory(install_)) << "the folders are made whatever follows";
}

// Quotes and backslashes pass through unchanged, and an empty value still keeps its equals sign.
TEST_F(MaterialInstallerLaunch, OneArgumentIsKeyEqualsValueUnescaped) {
    EXPECT_EQ(U(FormatInstallerArgument(Z("APP_PATH"), Z("C:\\a \"b\"\\c"))), "APP_PATH=C:\\a \"b\"\\c");
    EXPECT_EQ(U(FormatInstallerArgument(Z("APP_NAME"), ZTString())), "APP_NAME=");
}

TEST_F(MaterialInstallerLaunch, AFileInTheInstallFoldersPlaceStopsTheLaunch) {
    // The installer is present, so its absence cannot be what stops the launch.
    PlaceStandIn();
    fs::create_directories(fs::path(install_).parent_path().parent_path());
    // Creates "Material Root" as a file, so the Install folder cannot be made beneath it. The
    // temporary stream closes at the end of the statement, before the launch.
    std::ofstream(fs::path(install_).parent_path()) << "in the way";
    // A folder that cannot be made throws, unlike a missing installer, which returns 0.
    EXPECT_THROW(LaunchMaterialInstaller(), ZTFileException);
}

} // namespace
