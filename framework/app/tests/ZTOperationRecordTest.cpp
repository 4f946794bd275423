// The record of an operation that changes files in steps: made exclusively and held while its owner lives,
// taken over only once its owner is gone, and never taken from a file or a link that is no record of its kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/app/ZTOperationRecord.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/tests/FileTestKit.h"
#include "testkit/SideNames.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using filetest::Content;
using filetest::P;
using filetest::Put;

namespace {

namespace fs = std::filesystem;
using Left = ZTOperationRecord::Left;

constexpr const char* kKind = "test operation";

class ZTOperationRecordTest : public ::testing::Test {
protected:
    void SetUp() override { CreateFolderTree(P(R"(C:\r)")); }
    const ZTString path = P(R"(C:\r\op.record)");
    std::string Host() const { return w32c::ToUnixPath(path.GetView(), true); }
    // The record made in a child killed at its point-th step point; false when the child was not.
    bool MadeKilledAtStep(int point) const {
        const pid_t child = fork();
        if (child == 0) {
            static int left;
            left = point;
            ZTOperationRecord::SetStepHookForTests([](std::string_view) {
                if (left-- == 0) _exit(0);
            });
            ZTOperationRecord record(path, kKind, "step=one\n");
            _exit(1);
        }
        int status = 0;
        return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

TEST_F(ZTOperationRecordTest, AStateWrittenIsReadBackByTheNextOwnerOnceTheFirstIsGone) {
    {
        ZTOperationRecord record(path, kKind, ZTOperationRecord::Line("step", "one"));
        std::unique_ptr<ZTOperationRecord> other;
        EXPECT_EQ(ZTOperationRecord::TakeLeft(other, path, kKind), Left::kHeld) << "its owner lives";
        EXPECT_THROW(ZTOperationRecord(path, kKind, "step=again\n"), ZTFileException) << "made exclusively";
        record.Write(ZTOperationRecord::Line("step", "two") + ZTOperationRecord::Line("target", "C:\\a b\\c"));
        struct stat st;
        ASSERT_EQ(stat(Host().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    std::unique_ptr<ZTOperationRecord> left;
    ASSERT_EQ(ZTOperationRecord::TakeLeft(left, path, kKind), Left::kTaken);
    EXPECT_EQ(left->GetValue("step"), "two");
    EXPECT_EQ(left->GetValue("target"), "C:\\a b\\c");
    EXPECT_EQ(left->GetValue("none"), "");
    std::unique_ptr<ZTOperationRecord> second;
    EXPECT_EQ(ZTOperationRecord::TakeLeft(second, path, kKind), Left::kHeld) << "taken over, it is held again";
    left->Remove();
    EXPECT_FALSE(fs::exists(Host()));
    EXPECT_EQ(ZTOperationRecord::TakeLeft(second, path, kKind), Left::kNone);
}

TEST_F(ZTOperationRecordTest, APathRoundTripsThroughTheState) {
    const ZTString odd(u"C:\\\u30c6\u30b9\u30c8\\\U0001F600 name");
    EXPECT_EQ(ZTOperationRecord::PathFromText(ZTOperationRecord::PathText(odd)).GetView(), odd.GetView());
}

// A killed owner's record is taken over: the child ends without removing it, as a kill would.
TEST_F(ZTOperationRecordTest, ARecordOfAKilledOwnerIsTakenOver) {
    const pid_t child = fork();
    if (child == 0) {
        ZTOperationRecord record(path, kKind, "step=cut\n");
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::unique_ptr<ZTOperationRecord> left;
    ASSERT_EQ(ZTOperationRecord::TakeLeft(left, path, kKind), Left::kTaken);
    EXPECT_EQ(left->GetValue("step"), "cut");
}

// A record is whole once it stands at its place: a kill as it is made, before or after its first state is
// written, leaves nothing there (an empty file there is never one of ours).
TEST_F(ZTOperationRecordTest, ARecordKilledAsItIsMadeLeavesNothingAtItsPlace) {
    for (int point = 0; point < 2; ++point) {
        SCOPED_TRACE(point);
        ASSERT_TRUE(MadeKilledAtStep(point));
        EXPECT_FALSE(fs::exists(fs::symlink_status(Host())));
        std::error_code ignored;
        fs::remove(Host(), ignored);
    }
}

// Each write is one whole block of lines: a record cut short, or one whose last line was cut, names nothing
// to act on and is left alone.
TEST_F(ZTOperationRecordTest, ARecordCutShortIsNoRecordToActOn) {
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "its last line cut" : "cut short");
        { ZTOperationRecord record(path, kKind, "step=one\ntarget=C:\\a\\b\n"); }
        std::string bytes = Content(path);
        const size_t end = bytes.find('\0');
        ASSERT_NE(end, std::string::npos);
        if (whole)
            std::fill(bytes.begin() + std::ptrdiff_t(end - 2), bytes.end(), '\0');
        else
            bytes.resize(end - 2);
        fs::remove(Host());
        Put(path, bytes);
        std::unique_ptr<ZTOperationRecord> left;
        EXPECT_EQ(ZTOperationRecord::TakeLeft(left, path, kKind), Left::kForeign);
        EXPECT_TRUE(fs::exists(Host()));
        fs::remove(Host());
    }
}

// Only a regular file bearing the kind's mark is a record: a user's file, another kind's record, a link to a
// record and a folder at its name are left as they are.
TEST_F(ZTOperationRecordTest, WhatIsNoRecordOfTheKindIsLeftAlone) {
    const ZTString real = P(R"(C:\r\real.record)");
    { ZTOperationRecord record(real, kKind, "step=one\n"); }
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"a user's file", [&] { Put(path, "my notes\n"); }},
        {"another kind's record", [&] { ZTOperationRecord(path, "other operation", "step=one\n"); }},
        {"a link to a record", [&] { fs::create_symlink(w32c::ToUnixPath(real.GetView(), false), Host()); }},
        {"a folder", [&] { fs::create_directory(Host()); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        k.make();
        std::unique_ptr<ZTOperationRecord> left;
        EXPECT_EQ(ZTOperationRecord::TakeLeft(left, path, kKind), Left::kForeign);
        EXPECT_TRUE(fs::exists(fs::symlink_status(Host())));
        fs::remove(Host());
    }
    // An empty record, cut as it was made, names nothing done.
    Put(path, "");
    std::unique_ptr<ZTOperationRecord> left;
    ASSERT_EQ(ZTOperationRecord::TakeLeft(left, path, kKind), Left::kTaken);
    EXPECT_EQ(left->GetState(), "");
}

// Where no file can be made without a name, a record is made at its place: one killed before its first state
// was written leaves an empty file there, known for the operation's own by its mark, and taken for no record,
// so that the operation can run again; a user's empty file of that name still refuses it.
TEST_F(ZTOperationRecordTest, ARecordKilledAsItIsMadeInPlaceStopsNothing) {
    struct NoNamelessFiles {
        NoNamelessFiles() { ZTOperationRecord::SetNoNamelessFilesForTests(true); }
        ~NoNamelessFiles() { ZTOperationRecord::SetNoNamelessFilesForTests(false); }
    } noNamelessFiles;
    // Killed before it is locked, before its first state is written, and after.
    for (int point = 0; point < 3; ++point) {
        SCOPED_TRACE(point);
        ASSERT_TRUE(MadeKilledAtStep(point));
        ASSERT_TRUE(fs::exists(Host())) << "made at its place";
        std::unique_ptr<ZTOperationRecord> left;
        EXPECT_EQ(ZTOperationRecord::TakeLeft(left, path, kKind), point < 2 ? Left::kNone : Left::kTaken);
        left.reset();
        if (point < 2) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(Host())));
        }
        std::error_code ignored;
        fs::remove(Host(), ignored);
    }
    // Killed before its first state again, the next run makes its record over the one left.
    ASSERT_TRUE(MadeKilledAtStep(0));
    ASSERT_TRUE(fs::exists(Host()));
    {
        ZTOperationRecord again(path, kKind, "step=two\n");
        EXPECT_EQ(again.GetState(), "step=two\n");
    }
    fs::remove(Host());
    // A user's empty file, and a copy of a record left empty, are not the operation's.
    Put(path, "");
    EXPECT_THROW(ZTOperationRecord(path, kKind, "step=one\n"), ZTFileException);
    EXPECT_TRUE(fs::exists(Host()));
}

// A path of the longest the system takes (4,095 bytes), made of the longest names of the test kit's table.
std::string LongestPath(const std::string& name) {
    std::string path = "C:";
    while (path.size() + 1 + name.size() <= 4095) path += "\\" + name;
    return path + "\\" + std::string(4095 - path.size() - 1, 'p');
}

// A state naming three paths of the longest the system takes is written and read back whole by the next owner,
// however often it grows past the first block and shrinks back into it.
TEST_F(ZTOperationRecordTest, AStateOfThreeOfTheLongestPathsIsKeptWhole) {
    for (const auto& row : testkit::TargetNames()) {
        if (!row.holdable) continue;
        SCOPED_TRACE(row.what);
        const std::string longest = LongestPath(row.onDisk);
        ASSERT_EQ(longest.size(), 4095u);
        const auto stateOf = [&](const std::string& step) {
            return ZTOperationRecord::Line("step", step) + ZTOperationRecord::Line("source", longest) +
                   ZTOperationRecord::Line("unpacked", longest) + ZTOperationRecord::Line("kept", longest);
        };
        {
            ZTOperationRecord record(path, kKind, stateOf("one"));
            record.Write("step=short\n");
            record.Write(stateOf("two"));
            record.Write(stateOf("three"));
        }
        std::unique_ptr<ZTOperationRecord> left;
        ASSERT_EQ(ZTOperationRecord::TakeLeft(left, path, kKind), Left::kTaken);
        EXPECT_EQ(left->GetState(), stateOf("three"));
        EXPECT_EQ(left->GetValue("kept"), longest);
        left->Write(stateOf("four"));
        left.reset();
        ASSERT_EQ(ZTOperationRecord::TakeLeft(left, path, kKind), Left::kTaken);
        EXPECT_EQ(left->GetValue("step"), "four");
        left->Remove();
    }
}

// Made at its place and so bearing the mark, a record whose first state is in is never taken for one killed
// before it: another kind's record, or one whose last line is cut, is left as it is.
TEST_F(ZTOperationRecordTest, AWrittenRecordMadeInPlaceIsNeverTakenForAnUnwrittenOne) {
    struct NoNamelessFiles {
        NoNamelessFiles() { ZTOperationRecord::SetNoNamelessFilesForTests(true); }
        ~NoNamelessFiles() { ZTOperationRecord::SetNoNamelessFilesForTests(false); }
    } noNamelessFiles;
    const struct {
        const char* what;
        const char* kind;
        const char* state;
    } cases[] = {
        {"another kind's record", "other operation", "step=one\n"},
        {"a record whose last line is cut", kKind, "step=one\ntarget=C:\\a"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        { ZTOperationRecord made(path, k.kind, k.state); }
        std::unique_ptr<ZTOperationRecord> left;
        EXPECT_EQ(ZTOperationRecord::TakeLeft(left, path, kKind), Left::kForeign);
        ASSERT_TRUE(fs::exists(Host()));
        EXPECT_THROW(ZTOperationRecord(path, kKind, "step=two\n"), ZTFileException);
        EXPECT_NE(Content(path).find(k.state), std::string::npos) << "the record stays as it was";
        fs::remove(Host());
    }
}

std::unique_ptr<ZTOperationRecord> gTakenFirst;
ZTString gTakenPath;

// A sweeper of another process that takes a record made at its place before its maker locks it leaves nothing
// in the way of the operation's next run, whatever the maker answers.
TEST_F(ZTOperationRecordTest, ARecordMadeInPlaceThatASweeperTakesFirstStaysInNoOnesWay) {
    struct NoNamelessFiles {
        NoNamelessFiles() { ZTOperationRecord::SetNoNamelessFilesForTests(true); }
        ~NoNamelessFiles() {
            ZTOperationRecord::SetNoNamelessFilesForTests(false);
            ZTOperationRecord::SetStepHookForTests(nullptr);
        }
    } noNamelessFiles;
    gTakenPath = path;
    ZTOperationRecord::SetStepHookForTests([](std::string_view) {
        static bool once = false;
        if (!once) (void)ZTOperationRecord::TakeLeft(gTakenFirst, gTakenPath, kKind);
        once = true;
    });
    try {
        ZTOperationRecord first(path, kKind, "step=one\n");
        first.Remove();
    } catch (const ZTFileException&) {
    }
    ZTOperationRecord::SetStepHookForTests(nullptr);
    gTakenFirst.reset();
    std::unique_ptr<ZTOperationRecord> again;
    ASSERT_NO_THROW(again = std::make_unique<ZTOperationRecord>(path, kKind, "step=two\n"));
    EXPECT_EQ(again->GetState(), "step=two\n");
    again->Remove();
}

} // namespace
