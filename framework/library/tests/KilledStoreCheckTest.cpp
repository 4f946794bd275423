// What a kill left is excused only by a record the next start acts on: the kit reads an operation's record as
// the recovery does, and a record the recovery refuses excuses nothing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZTOperationRecord.h"
#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/tests/FileTestKit.h"
#include "testkit/KilledStoreCheck.h"
#include "win32compat/kernel/Paths.h"

namespace {

using namespace Zantor;
using filetest::P;
using Left = ZTOperationRecord::Left;

constexpr const char* kKind = "test operation";
constexpr size_t kBlock = 4096, kArea = ZTOperationRecord::kStateLimit;

class KilledStoreCheckTest : public ::testing::Test {
protected:
    void SetUp() override { CreateFolderTree(P(R"(C:\r)")); }
    void TearDown() override { std::filesystem::remove(Host()); }
    const ZTString path = P(R"(C:\r\op.record)");
    std::string Host() const { return w32c::ToUnixPath(path.GetView(), true); }
    // A record file of the kind: its first block holding named, area 0 holding spilled.
    void Leave(const std::string& named, const std::string& spilled = "") const {
        std::string bytes = std::string("Quilvane operation record ") + kKind + "\n" + named;
        bytes.resize(kBlock, '\0');
        if (!spilled.empty()) {
            std::string area = spilled;
            area.resize(kArea, '\0');
            bytes += area;
        }
        std::ofstream(Host(), std::ios::binary | std::ios::trunc) << bytes;
    }
    // What the recovery makes of the record now.
    Left Taken() const {
        std::unique_ptr<ZTOperationRecord> left;
        return ZTOperationRecord::TakeLeft(left, path, kKind);
    }
};

TEST_F(KilledStoreCheckTest, AWholeRecordIsReadAsTheRecoveryReadsIt) {
    Leave("step=copying\ncopy=C:\\x\\p\n");
    const auto record = testkit::ReadLeftRecord(Host(), kKind);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Value("copy"), "C:\\x\\p");
    EXPECT_EQ(Taken(), Left::kTaken);
    const std::string state = "step=copying\ncopy=C:\\y\\q\n";
    Leave("\x1fspilled 0 " + std::to_string(state.size()) + "\n", state);
    const auto spilled = testkit::ReadLeftRecord(Host(), kKind);
    ASSERT_TRUE(spilled);
    EXPECT_EQ(spilled->Value("copy"), "C:\\y\\q");
    EXPECT_EQ(Taken(), Left::kTaken);
}

TEST_F(KilledStoreCheckTest, ARecordTheRecoveryRefusesExcusesNothing) {
    const std::string state = "step=copying\ncopy=C:\\x\\p\n";
    const std::string size = std::to_string(state.size());
    struct Case {
        const char* what;
        std::string named, spilled;
    } const cases[] = {
        {"its last line cut", "step=copying\ncopy=C:\\x\\p", ""},
        {"a spilled state whose last line is cut", "\x1fspilled 0 " + std::to_string(state.size() - 1) + "\n", state},
        {"a spilled state holding a nul", "\x1fspilled 0 " + size + "\n", "step=copying\n" + std::string(1, '\0') +
                                                                               "copy=C:\\x\\p\n" + std::string(2, '\0')},
        {"two spaces in the spill line", "\x1fspilled 0  " + size + "\n", state},
        {"a sign in the spill line", "\x1fspilled +0 " + size + "\n", state},
        {"more after the spill line's length", "\x1fspilled 0 " + size + "x\n", state},
        {"a line after the spill line", "\x1fspilled 0 " + size + "\nstep=copying\n", state},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Leave(c.named, c.spilled);
        EXPECT_EQ(Taken(), Left::kForeign) << "the recovery leaves it alone";
        const auto record = testkit::ReadLeftRecord(Host(), kKind);
        EXPECT_FALSE(record) << record->state;
        EXPECT_TRUE(testkit::RecordedPlaces(record, {"copy"}).empty());
    }
}

// A place excuses a finding only where the finding names that place whole: never the end of a longer path.
TEST_F(KilledStoreCheckTest, ARecordedPlaceExcusesNoFindingOfALongerPathEndingInIt) {
    const std::string finding =
        "the material catalog row 3: names the package C:\\u\\Tones\\rn01, which is not there";
    Leave("step=copying\ncopy=C:\\u\\Tones\\rn01\n");
    const auto whole = testkit::RecordedPlaces(testkit::ReadLeftRecord(Host(), kKind), {"copy"});
    EXPECT_EQ(testkit::UnexplainedFindings({finding}, whole), "");
    for (const char* named : {"rn01", "Tones\\rn01", "u\\Tones\\rn01"}) {
        SCOPED_TRACE(named);
        Leave(std::string("step=copying\ncopy=") + named + "\n");
        const auto expected = testkit::RecordedPlaces(testkit::ReadLeftRecord(Host(), kKind), {"copy"});
        ASSERT_EQ(expected.size(), 1u);
        EXPECT_NE(testkit::UnexplainedFindings({finding}, expected), "");
    }
    const testkit::ExpectedFinding quoted{"a record's path", "C:\\u\\p"};
    EXPECT_TRUE(quoted.Explains("row 1: its path \"C:\\u\\p\" is not inside the package"));
    EXPECT_FALSE(quoted.Explains("row 1: its path \"D:\\C:\\u\\p\" is not inside the package"));
}

// A side record's line the sweep refuses (a number or an escape it does not parse, each one byte off a line
// it takes) names nothing: the file it would name stays after the sweep, and the check excuses nothing there.
TEST_F(KilledStoreCheckTest, ASideRecordLineTheSweepRefusesExcusesNothing) {
    const std::string folder = w32c::ToUnixPath(P(R"(C:\r\sides)").GetView(), true);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const testkit::FolderVersion oldVersion = {{"J", "old"}}, newVersion = {{"J", "new"}};
    const auto hex = [](uint64_t n) {
        char text[24];
        std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(n));
        return std::string(text);
    };
    struct Case {
        const char* what;
        std::string line;
        bool taken;
    };
    // Each one byte off the whole line first (but the number of 17 digits, one more), for the file of dev and ino.
    const auto linesFor = [](const std::string& dev, const std::string& ino) {
        return std::vector<Case>{
            {"a whole side line", "S " + dev + " " + ino + " %4a -", true},
            {"an escape in capitals", "S " + dev + " " + ino + " %4A -", false},
            {"a number led by 0x", "S 0x" + dev + " " + ino + " J -", false},
            {"a number led by a sign", "S " + dev + " +" + ino + " J -", false},
            {"a number of 17 digits", "S " + std::string(17 - dev.size(), '0') + dev + " " + ino + " J -", false},
            {"a kept line whose later number is no number", "K " + dev + " " + ino + " J J zz 0 0 - -", false},
            {"a kept line whose later number is in capitals", "K " + dev + " " + ino + " J J 1A 0 0 - -", false},
        };
    };
    for (size_t i = 0; i < linesFor("", "").size(); ++i) {
        std::ofstream(folder + "/J", std::ios::binary | std::ios::trunc) << "half";
        struct stat st {};
        ASSERT_EQ(stat((folder + "/J").c_str(), &st), 0);
        const Case c = linesFor(hex(st.st_dev), hex(st.st_ino))[i];
        SCOPED_TRACE(c.what);
        {
            const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ZTSideRecord record;
            ASSERT_TRUE(record.Create(fd, "J.r0.saving"));
            close(fd);
        }  // closed, not ended: a killed operation's
        std::ofstream(folder + "/J.r0.saving", std::ios::binary | std::ios::app) << c.line << "\n";
        const std::string unexplained = testkit::UnexplainedBeforeTheSweep(folder, oldVersion, newVersion);
        if (c.taken) EXPECT_EQ(unexplained, "");
        else EXPECT_NE(unexplained.find("J: of neither version"), std::string::npos) << unexplained;
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        RollBackStaleSideRecords(fd);
        close(fd);
        EXPECT_EQ(std::filesystem::exists(folder + "/J"), !c.taken) << "the sweep acts on the line alone when it takes it";
        EXPECT_FALSE(std::filesystem::exists(folder + "/J.r0.saving"));
    }
    std::filesystem::remove_all(folder);
}

// A side record's line excuses the findings of the file it names alone, never those of a file whose name ends
// in that name after a space.
TEST_F(KilledStoreCheckTest, ASideRecordExcusesNoFileWhoseNameEndsInTheOneItNames) {
    const std::string folder = w32c::ToUnixPath(P(R"(C:\r\spaced)").GetView(), true);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "/a dir");
    for (const char* name : {"J", "x J", "a dir/J"}) std::ofstream(folder + "/" + name, std::ios::binary) << "half";
    const testkit::FolderVersion oldVersion = {{"J", "old"}, {"x J", "old x"}, {"a dir/J", "old d"}};
    const testkit::FolderVersion newVersion = {{"J", "new"}, {"x J", "new x"}, {"a dir/J", "new d"}};
    {
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ZTSideRecord record;
        ASSERT_TRUE(record.Create(fd, "J.r0.saving"));
        struct stat st {};
        ASSERT_EQ(stat((folder + "/J").c_str(), &st), 0);
        ASSERT_TRUE(record.NoteSide(st, "J"));
        ASSERT_EQ(stat((folder + "/a dir/J").c_str(), &st), 0);
        ASSERT_TRUE(record.NoteSide(st, "dir/J"));
        close(fd);
    }  // closed, not ended: a killed operation's
    const std::string unexplained = testkit::UnexplainedBeforeTheSweep(folder, oldVersion, newVersion);
    EXPECT_EQ(unexplained.find("\n  J:"), std::string::npos) << unexplained;
    EXPECT_NE(unexplained.find("x J: of neither version"), std::string::npos) << unexplained;
    EXPECT_NE(unexplained.find("a dir/J: of neither version"), std::string::npos) << unexplained;
    std::filesystem::remove_all(folder);
}

} // namespace
