// A start that puts right what a restore of the materials cut short left beside the material folder says
// so in a notice over the shown window, once, with what became of the library; a start that finds nothing
// asks nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "framework/app/ZTOperationRecord.h"
#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/MaterialRestoreRun.h"
#include "framework/library/tests/FolderAlertTestKit.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "testkit/ExtractedFolderChecker.h"
#include "testkit/KillPoints.h"
#include "testkit/KilledStoreCheck.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using materialtest::Utf8;

namespace {

namespace fs = std::filesystem;

ZTString Win(const std::string& host) { return ZTString(std::u16string_view(w32c::ToWindowsPath(host))); }

// What a start left of the restore finds beside the material folder.
struct SLeft {
    const char* name;
    const char* step;  // what the restore's record names; null: there is none
    bool library;   // the material folder is there
    bool aside;     // the former library set aside
    bool unpacked;  // the backup unpacked
    bool holder;    // the folder the former library was set aside in, left empty
    const char* notice;
    const char* libraryFile;  // the file the material folder then holds; null: none
    // The material folder is the tree of empty folders a start makes where it found none (one whose move of
    // the set-aside library back failed).
    bool madeEmpty = false;
    // A library that may be in use stands where the set-aside one belongs: nothing is put right or removed.
    bool keepsAll = false;
};

const SLeft kLefts[] = {
    {"Unpacking", kRestoreStepUnpacking, true, false, true, false, "It was undone", "old.bin"},
    {"SetAside", kRestoreStepSwapping, false, true, true, false, "It was undone", "old.bin"},
    {"Swapped", kRestoreStepSwapping, true, true, false, false, "They are kept", "new.bin"},
    {"Stored", kRestoreStepStored, true, true, false, false, "They are kept", "new.bin"},
    // Cut once the former library was recycled, before its emptied folder went.
    {"Recycled", kRestoreStepRebuilt, true, false, false, true, "They are kept", "new.bin"},
    {"Nothing", nullptr, true, false, false, false, nullptr, "old.bin"},
    {"SetAsideWithAnEmptyLibraryMadeInItsPlace", kRestoreStepSwapping, true, true, true, false, "It was undone", "old.bin",
     true},
    {"SetAsideWithALibraryInItsPlace", kRestoreStepSwapping, true, true, true, false, "could not be put back", "used.bin",
     false, true},
};

class RestoreFolders : public foldertest::FolderAlertTest {
protected:
    void SetUp() override {
        FolderAlertTest::SetUp();
        data_ = testkit::CurrentPrefix() + "/data";
        material_ = data_ + "/Material";
        // Where the restore unpacks the backup and sets the former library aside.
        unpacked_ = material_ + ".restoring";
        aside_ = material_ + ".replaced/Material";
        SetMaterialRestoreRebuild([this] { return ++rebuilds_, true; });
        // The recovery takes the folder-tag store's lock.
        ForgetInterProcessFolderForTests();
        RegisterProcessLocks(ZTString("VANDREL"));
    }
    void TearDown() override {
        SetMaterialRestoreRebuild(nullptr);
        FolderAlertTest::TearDown();
    }
    // The record a restore killed at step leaves.
    void LeaveRecord(const char* step) {
        if (step)
            ZTOperationRecord(Win(data_ + "/MaterialRestore.record"), kMaterialRestoreKind,
                              ZTOperationRecord::Line("step", step));
    }
    static void Write(const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << fs::path(path).filename().string();
    }

    std::string data_, material_, unpacked_, aside_;
    int rebuilds_ = 0;
};

class RestoreRecoveryNotice : public RestoreFolders, public ::testing::WithParamInterface<SLeft> {};

TEST_P(RestoreRecoveryNotice, TheStartSaysWhatItPutRightOnce) {
    const SLeft& left = GetParam();
    if (left.madeEmpty) {
        for (const char* made : {"Install/Delete", "Install2", "Alias", "Update", "UpdateCatalog"})
            fs::create_directories(material_ + "/" + made);
    } else if (left.keepsAll) {
        Write(material_ + "/used.bin");
    } else if (left.library) {
        Write(material_ + "/" + (left.aside || left.holder ? "new.bin" : "old.bin"));
    }
    if (left.holder) fs::create_directories(fs::path(aside_).parent_path());
    if (left.aside) Write(aside_ + "/old.bin");
    if (left.unpacked) Write(unpacked_ + "/p/new.bin");
    LeaveRecord(left.step);
    RegisterFoldersUnder(Win(data_));
    EXPECT_EQ(fs::exists(unpacked_ + "/p/new.bin"), left.keepsAll);
    EXPECT_EQ(fs::exists(aside_ + "/old.bin"), left.keepsAll) << "the set-aside library";
    if (!left.keepsAll) {
        EXPECT_FALSE(fs::exists(fs::path(aside_).parent_path()));
    }
    EXPECT_TRUE(fs::exists(material_ + "/" + left.libraryFile));
    testkit::ScriptedModal modal;
    std::string text;
    if (left.notice) modal.Then(Answer(OkCommand, &text));
    NoticeRecoveredRestore();
    if (left.notice) {
        EXPECT_NE(text.find("A restore of the materials was cut short"), std::string::npos) << text;
        EXPECT_NE(text.find(left.notice), std::string::npos) << text;
    }
    // Told once: a later call asks nothing (a modal loop here fails the test).
    NoticeRecoveredRestore();
}

INSTANTIATE_TEST_SUITE_P(Lefts, RestoreRecoveryNotice, ::testing::ValuesIn(kLefts),
                         [](const auto& info) { return std::string(info.param.name); });

// What stands in the material folder's place and at the unpacked name beside the set-aside library.
enum class EStands { Nothing, EmptyTree, File, LinkToAside, LinkElsewhere };

struct SStrange {
    const char* name;
    EStands material;
    EStands unpacked;
    const char* libraryAt;  // where the former library's file is then, below the data folder
    int32_t first;          // what the first start answers
};

const SStrange kStrange[] = {
    {"MaterialALinkToTheAside", EStands::LinkToAside, EStands::Nothing, "Material.replaced/Material/old.bin",
     kRestoreKeptAside},
    {"MaterialAFile", EStands::File, EStands::Nothing, "Material.replaced/Material/old.bin", kRestoreKeptAside},
    {"MaterialALinkElsewhere", EStands::LinkElsewhere, EStands::Nothing, "Material.replaced/Material/old.bin",
     kRestoreKeptAside},
    {"UnpackedAFileBesideEmptyFolders", EStands::EmptyTree, EStands::File, "Material/old.bin", kRestoreUndone},
    {"UnpackedALinkBesideEmptyFolders", EStands::EmptyTree, EStands::LinkElsewhere, "Material/old.bin",
     kRestoreUndone},
    {"UnpackedAFileBesideALink", EStands::LinkToAside, EStands::File, "Material.replaced/Material/old.bin",
     kRestoreKeptAside},
};

class RestoreRecoveryNoticeStrange : public RestoreFolders, public ::testing::WithParamInterface<SStrange> {};

TEST_P(RestoreRecoveryNoticeStrange, TheSetAsideLibraryIsNeverRecycled) {
    const SStrange& left = GetParam();
    Write(aside_ + "/old.bin");
    Write(data_ + "/elsewhere/other.bin");
    const auto make = [&](const std::string& at, EStands what) {
        switch (what) {
        case EStands::Nothing: break;
        case EStands::EmptyTree: fs::create_directories(at + "/Install/Delete"); break;
        case EStands::File: Write(at); break;
        case EStands::LinkToAside: fs::create_directory_symlink(aside_, at); break;
        case EStands::LinkElsewhere: fs::create_directory_symlink(data_ + "/elsewhere", at); break;
        }
    };
    make(material_, left.material);
    make(unpacked_, left.unpacked);
    LeaveRecord(kRestoreStepSwapping);
    EXPECT_EQ(RecoverMaterialRestore(Win(material_)), left.first);
    EXPECT_TRUE(fs::exists(data_ + "/" + left.libraryAt)) << "the set-aside library";
    EXPECT_TRUE(fs::exists(data_ + "/elsewhere/other.bin"));
    // A second start finds the library where the first left it, and tells the user where it is kept and
    // where it belongs while it cannot go back.
    const bool kept = left.first == kRestoreKeptAside;
    RegisterFoldersUnder(Win(data_));
    EXPECT_TRUE(fs::exists(data_ + "/" + left.libraryAt)) << "the set-aside library";
    EXPECT_TRUE(fs::exists(data_ + "/elsewhere/other.bin"));
    // Once the set-aside library is back, what another program left at the unpacked folder's name stands in
    // the way of every restore: told with its place, and left.
    const bool inTheWay = !kept && left.unpacked != EStands::Nothing;
    testkit::ScriptedModal modal;
    std::string text;
    if (kept || inTheWay) modal.Then(Answer(OkCommand, &text));
    NoticeRecoveredRestore();
    if (inTheWay) {
        EXPECT_NE(text.find("No restore of the materials can run while \"" + unpacked_ + "\""), std::string::npos)
            << text;
        EXPECT_TRUE(fs::exists(unpacked_) || fs::is_symlink(unpacked_));
    }
    if (kept) {
        EXPECT_NE(text.find("could not be put back"), std::string::npos) << text;
        // Named as the user's system names them.
        EXPECT_NE(text.find(aside_), std::string::npos) << text;
        EXPECT_NE(text.find(material_ + "\""), std::string::npos) << text;
    }
    NoticeRecoveredRestore();
}

INSTANTIATE_TEST_SUITE_P(Lefts, RestoreRecoveryNoticeStrange, ::testing::ValuesIn(kStrange),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty file at the record's name is a user's (a record is whole once in place), and so is a folder at
// the unpacked folder's name: a start leaves both, and a restore refuses while the file stands.
TEST_F(RestoreFolders, AnEmptyFileAtTheRecordsNameIsLeftAsTheUsers) {
    const std::string record = data_ + "/MaterialRestore.record";
    Write(material_ + "/p/old.bin");
    Write(unpacked_ + "/p/mine.bin");
    std::ofstream{record};
    ASSERT_TRUE(fs::exists(record));
    EXPECT_EQ(RecoverMaterialRestore(Win(material_)), kRestoreLeftNothing);
    EXPECT_TRUE(fs::exists(record)) << "the user's file";
    EXPECT_TRUE(fs::exists(unpacked_ + "/p/mine.bin"));
    EXPECT_TRUE(fs::exists(material_ + "/p/old.bin"));
    fs::remove_all(unpacked_);
    EXPECT_THROW(ZTMaterialRestoreRun{Win(material_)}, ZTFileException);
    EXPECT_TRUE(fs::exists(record));
    EXPECT_EQ(fs::file_size(record), 0u);
}

// What a restore left that no record of it names (an earlier build's, killed between its two renames or while
// it unpacked; a record damaged or of a step this build does not know; a user's empty file): the start moves
// nothing of it, tells it with its place once the window is up, and a restore is refused while it stands.
struct SUnrecorded {
    const char* name;
    void (*leave)(const std::string& data, const std::string& record);
    const char* place;  // below the data folder
};

void LeaveFile(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << fs::path(path).filename().string();
}

void LeaveRecordAt(const std::string& record, const char* step) {
    ZTOperationRecord(Win(record), kMaterialRestoreKind, ZTOperationRecord::Line("step", step));
}

const SUnrecorded kUnrecorded[] = {
    {"AnEarlierBuildKilledBetweenItsRenames",
     [](const std::string& data, const std::string&) {
         LeaveFile(data + "/Material.replaced/Material/p/old.bin");
         LeaveFile(data + "/Material.restoring/p/new.bin");
     },
     "Material.replaced/Material"},
    {"AnEarlierBuildKilledWhileItUnpacked",
     [](const std::string& data, const std::string&) {
         LeaveFile(data + "/Material/p/old.bin");
         LeaveFile(data + "/Material.restoring/p/new.bin");
     },
     "Material.restoring"},
    {"ARecordDamagedInOneByte",
     [](const std::string& data, const std::string& record) {
         LeaveFile(data + "/Material.replaced/Material/p/old.bin");
         LeaveFile(data + "/Material.restoring/p/new.bin");
         LeaveRecordAt(record, kRestoreStepSwapping);
         std::fstream file(record, std::ios::in | std::ios::out | std::ios::binary);
         std::string head(64, '\0');
         file.read(head.data(), std::streamsize(head.size()));
         const size_t at = head.find(kMaterialRestoreKind);
         ASSERT_NE(at, std::string::npos);
         file.seekp(std::streamoff(at));
         file.put('M');
     },
     "MaterialRestore.record"},
    {"ARecordOfAStepThisBuildDoesNotKnow",
     [](const std::string& data, const std::string& record) {
         LeaveFile(data + "/Material/p/old.bin");
         LeaveRecordAt(record, "verifying");
     },
     "MaterialRestore.record"},
    {"AUsersEmptyFileAtTheRecordsName",
     [](const std::string& data, const std::string& record) {
         LeaveFile(data + "/Material/p/old.bin");
         std::ofstream{record};
     },
     "MaterialRestore.record"},
};

class RestoreLeftWithoutRecord : public RestoreFolders, public ::testing::WithParamInterface<SUnrecorded> {};

TEST_P(RestoreLeftWithoutRecord, TheStartMovesNothingAndTellsItsPlace) {
    const SUnrecorded& left = GetParam();
    const std::string record = data_ + "/MaterialRestore.record";
    left.leave(data_, record);
    std::vector<std::pair<std::string, uintmax_t>> before;
    for (const auto& e : fs::recursive_directory_iterator(data_))
        if (e.is_regular_file()) before.emplace_back(e.path().string(), e.file_size());
    RegisterFoldersUnder(Win(data_));
    for (const auto& [path, size] : before) {
        EXPECT_TRUE(fs::exists(path)) << path;
        if (fs::exists(path)) {
            EXPECT_EQ(fs::file_size(path), size) << path;
        }
    }
    testkit::ScriptedModal modal;
    std::string text;
    modal.Then(Answer(OkCommand, &text));
    NoticeRecoveredRestore();
    EXPECT_NE(text.find("No restore of the materials can run while"), std::string::npos) << text;
    EXPECT_NE(text.find("\"" + data_ + "/" + left.place + "\""), std::string::npos) << text;
    // Told once.
    NoticeRecoveredRestore();
    EXPECT_THROW(ZTMaterialRestoreRun{Win(material_)}, ZTFileException);
    for (const auto& [path, size] : before) EXPECT_TRUE(fs::exists(path)) << path;
}

INSTANTIATE_TEST_SUITE_P(Lefts, RestoreLeftWithoutRecord, ::testing::ValuesIn(kUnrecorded),
                         [](const auto& info) { return std::string(info.param.name); });

// A former library the recycle bin cannot take keeps the finished restore's record at its last step: the start
// tells where the library stands, as it keeps every restore from running, and finishes once the bin takes it.
TEST_F(RestoreFolders, AFormerLibraryTheRecycleCannotTakeIsToldWhereItStands) {
    const std::string record = data_ + "/MaterialRestore.record", bin = w32c::DataRoot() + "/recycle";
    Write(material_ + "/p/new.bin");
    Write(aside_ + "/p/old.bin");
    LeaveRecord(kRestoreStepRebuilt);
    fs::remove_all(bin);
    std::ofstream(bin) << "no bin";
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "the first start" : "a later start");
        RegisterFoldersUnder(Win(data_));
        testkit::ScriptedModal modal;
        std::string text;
        modal.Then(Answer(OkCommand, &text));
        NoticeRecoveredRestore();
        EXPECT_NE(text.find("No restore of the materials can run while \"" + aside_ + "\""), std::string::npos) << text;
        EXPECT_TRUE(fs::exists(aside_ + "/p/old.bin"));
        EXPECT_TRUE(fs::exists(material_ + "/p/new.bin"));
        EXPECT_TRUE(fs::exists(record));
    }
    fs::remove(bin);
    RegisterFoldersUnder(Win(data_));
    testkit::ScriptedModal modal;
    std::string text;
    modal.Then(Answer(OkCommand, &text));
    NoticeRecoveredRestore();
    EXPECT_NE(text.find("They are kept"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(record));
    EXPECT_FALSE(fs::exists(fs::path(aside_).parent_path()));
}

// A restore given up after its unpacking removes the unpacked folder through the sweep it is given (behind
// its progress in the hub): discarded after a failed unpacking, or failing in its swap (another program took
// the name the former library is set aside under); a sweep stopped part way leaves the rest, and the record
// naming it, to the next start's sweep. The library is as it was either way.
TEST_F(RestoreFolders, AGivenUpRestoreLeavesWhatItsSweepDidNotRemoveToTheNextStart) {
    const std::string record = data_ + "/MaterialRestore.record", holder = fs::path(aside_).parent_path().string();
    const struct {
        const char* what;
        bool swapFails;
    } ways[] = {{"discarded after its unpacking", false}, {"failing in its swap", true}};
    Write(material_ + "/p/old.bin");
    for (const auto& way : ways) {
        for (const bool stopped : {false, true}) {
            SCOPED_TRACE(std::string(way.what) + (stopped ? ", a sweep stopped part way" : ", a whole sweep"));
            std::string swept;
            const auto sweep = [&](const ZTString& folder) {
                swept = w32c::ToUnixPath(folder.GetView(), false);
                return !stopped && SweepRestoreUnpackedWithProgress(folder);
            };
            {
                ZTMaterialRestoreRun run(Win(material_));
                Write(unpacked_ + "/p/new.bin");
                if (!way.swapFails) {
                    run.Discard(sweep);
                } else {
                    std::ofstream(holder) << "another program's";
                    EXPECT_ANY_THROW(run.Swap(sweep));
                }
            }
            EXPECT_EQ(swept, unpacked_);
            EXPECT_TRUE(fs::exists(material_ + "/p/old.bin"));
            EXPECT_EQ(fs::exists(unpacked_ + "/p/new.bin"), stopped);
            EXPECT_EQ(fs::exists(record), stopped);
            if (way.swapFails) {
                EXPECT_TRUE(fs::is_regular_file(holder)) << "the other program's file stays";
                fs::remove(holder);
            }
            if (!stopped) continue;
            testkit::ScriptedModal modal;
            std::string text;
            modal.Then(Answer(OkCommand, &text));
            RegisterFoldersUnder(Win(data_));
            NoticeRecoveredRestore();
            EXPECT_NE(text.find("It was undone"), std::string::npos) << text;
            EXPECT_FALSE(fs::exists(unpacked_));
            EXPECT_FALSE(fs::exists(record));
            EXPECT_TRUE(fs::exists(material_ + "/p/old.bin"));
        }
    }
}

// A restore of a backup holding "<content>.bin" and a store of it, killed at the points of its record's steps
// and of the safe save that puts its store in place.
class RestoreKills : public RestoreFolders {
protected:
    void SetUp() override {
        RestoreFolders::SetUp();
        SetNamedString(MaterialDBFolder.Get(), Win(data_ + "/MaterialDB"));
        live_ = data_ + "/MaterialDB/MaterialFolderTag.mfta";
        record_ = data_ + "/MaterialRestore.record";
        ZTOperationRecord::SetStepHookForTests([](std::string_view) { testkit::KillPoint(); });
        ZTTemporaryFilePath::SetStepHookForTests([](const char*) { testkit::KillPoint(); });
    }
    void TearDown() override {
        ZTOperationRecord::SetStepHookForTests(nullptr);
        ZTTemporaryFilePath::SetStepHookForTests(nullptr);
        RestoreFolders::TearDown();
    }
    std::function<void()> Restore(const std::string& content) {
        return [this, content] {
            ZTMaterialRestoreRun run(Win(material_));
            Write(w32c::ToUnixPath(run.GetUnpackedFolder().GetView(), true) + "/p/" + content + ".bin");
            std::ofstream(w32c::ToUnixPath(run.GetUnpackedFolder().GetView(), true) + "/MaterialFolderTag.mfta")
                << "store of " << content;
            run.Swap();
            run.ReplaceStore();
            if (RebuildForMaterialRestore()) run.Finish();
        };
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The library holds content's file and the live store is content's.
    bool LibraryIs(const std::string& content) const {
        return fs::exists(material_ + "/p/" + content + ".bin") && Read(live_) == "store of " + content &&
               !fs::exists(material_ + "/MaterialFolderTag.mfta");
    }
    // What stands beside the live store but it (nothing, once a start has put a restore right).
    std::string Strays() const {
        std::string out;
        for (const auto& entry : fs::directory_iterator(data_ + "/MaterialDB"))
            if (entry.path().filename() != "MaterialFolderTag.mfta") out += entry.path().filename().string() + " ";
        return out;
    }
    // Nothing of a restore stays beside the library.
    void ExpectNothingLeft() const {
        EXPECT_FALSE(fs::exists(record_));
        EXPECT_FALSE(fs::exists(unpacked_));
        EXPECT_FALSE(fs::exists(fs::path(aside_).parent_path()));
        EXPECT_EQ(Strays(), "");
    }
    // What a restore killed between before's library and next's left, before the start's recovery: at every
    // step its record names, the library folder is the former one or the archive's and the live store either's;
    // what stands beside the live store is named by the record alone.
    void ExpectKilledAsRecorded(const std::string& before, const std::string& next) const {
        const auto record = testkit::ReadLeftRecord(record_, kMaterialRestoreKind);
        const std::string step = record ? record->Value("step") : "no record";
        const testkit::FolderVersion former{{"p/" + before + ".bin", before + ".bin"}},
            restored{{"p/" + next + ".bin", next + ".bin"}};
        EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(material_, former, restored), "\n  "), "")
            << "the library folder the kill left, at the record's step " << step;
        EXPECT_TRUE(Read(live_) == "store of " + before || Read(live_) == "store of " + next) << Read(live_);
        if (!record) {
            EXPECT_EQ(Strays(), "") << "no record names what stands beside the live store";
        }
    }
    void FirstLibrary() {
        fs::remove_all(material_);
        Write(material_ + "/p/first.bin");
        fs::create_directories(data_ + "/MaterialDB");
        std::ofstream(live_) << "store of first";
    }

    std::string live_, record_;
};

// The restore's steps killed at every point of their table (before and after each step its record names:
// after the unpacking, after the flush, between the renames, after the swap, after the store, after the
// rebuild and in the recycle), each time followed by a start: the library is either the former one with
// its store (undone) or the archive's with the archive's store and none of its own (finished), the start
// says which, nothing of the restore stays beside it, and the next restore goes through.
TEST_F(RestoreKills, ARestoreKilledAtEveryPointOfItsTableIsUndoneOrFinishedByTheNextStart) {
    FirstLibrary();
    const int points = testkit::RunKilledAtPoint(0, nullptr, Restore("counted"));
    ASSERT_GT(points, 8);
    FirstLibrary();
    std::string before = "first";
    for (int point = 1; point <= points; ++point) {
        SCOPED_TRACE("killed at point " + std::to_string(point));
        const std::string next = "n" + std::to_string(point);
        ASSERT_EQ(testkit::RunKilledAtPoint(point, nullptr, Restore(next)), -1);
        ExpectKilledAsRecorded(before, next);
        const bool left = fs::exists(record_) && fs::file_size(record_) > 0;
        testkit::ScriptedModal modal;
        std::string text;
        if (left) modal.Then(Answer(OkCommand, &text));
        RegisterFoldersUnder(Win(data_));
        NoticeRecoveredRestore();
        ExpectNothingLeft();
        if (LibraryIs(next)) {
            EXPECT_NE(text.find("They are kept"), std::string::npos) << text;
            EXPECT_FALSE(fs::exists(material_ + "/p/" + before + ".bin"));
            before = next;
        } else {
            EXPECT_TRUE(LibraryIs(before)) << "the library as it was, with its store";
            if (left) {
                EXPECT_NE(text.find("It was undone"), std::string::npos) << text;
            }
        }
    }
    const int whole = testkit::RunKilledAtPoint(0, nullptr, Restore("last"));
    EXPECT_EQ(whole, points);
    EXPECT_TRUE(LibraryIs("last"));
}

// The start's recovery itself killed at every point of its own, after a restore killed at each point of its
// table: the start after it takes the record up where the killed one left it and puts the restore right,
// the library the former one or the archive's, nothing of the restore left.
TEST_F(RestoreKills, ARecoveryKilledAtEveryPointIsTakenUpByTheStartAfterIt) {
    FirstLibrary();
    const int points = testkit::RunKilledAtPoint(0, nullptr, Restore("counted"));
    ASSERT_GT(points, 8);
    int recoveriesKilled = 0;
    for (int point = 1; point <= points; ++point) {
        for (int at = 1;; ++at) {
            SCOPED_TRACE("restore killed at point " + std::to_string(point) + ", its recovery at " + std::to_string(at));
            FirstLibrary();
            ASSERT_EQ(testkit::RunKilledAtPoint(point, nullptr, Restore("next")), -1);
            ExpectKilledAsRecorded("first", "next");
            if (!fs::exists(record_)) break;
            const int recovery = testkit::RunKilledAtPoint(at, nullptr, [this] { RecoverMaterialRestore(Win(material_)); });
            ASSERT_NE(recovery, -2);
            const bool killed = recovery == -1;
            if (killed) ExpectKilledAsRecorded("first", "next");
            recoveriesKilled += killed ? 1 : 0;
            RecoverMaterialRestore(Win(material_));
            ExpectNothingLeft();
            EXPECT_TRUE(LibraryIs("next") || LibraryIs("first")) << "the archive's library or the former one";
            if (!killed) break;
        }
    }
    EXPECT_GT(recoveriesKilled, 0);
}

} // namespace

// A start that finds the folder-tag store held (its own return to the default data folder, another process)
// leaves the restore's record for after its window is up: what then stands at the restore's names that no
// recovery puts right is told with its place all the same, and nothing of it moves.
TEST_F(RestoreFolders, WhatStandsInTheWayOfAStartThatFoundTheStoreHeldIsToldOnceItIsFree) {
    const std::string record = data_ + "/MaterialRestore.record";
    Write(material_ + "/p/old.bin");
    Write(aside_ + "/p/older.bin");
    std::ofstream(record) << "a file of the user's at the record's name";
    {
        ZTMaterialStoreHold held(false);
        ASSERT_TRUE(held.IsTaken());
        RegisterFoldersUnder(Win(data_));
    }
    testkit::ScriptedModal modal;
    std::string text;
    modal.Then(Answer(OkCommand, &text));
    NoticeRecoveredRestore();
    EXPECT_NE(text.find("No restore of the materials can run while \"" + record + "\""), std::string::npos) << text;
    EXPECT_TRUE(fs::exists(record));
    EXPECT_TRUE(fs::exists(aside_ + "/p/older.bin"));
    EXPECT_TRUE(fs::exists(material_ + "/p/old.bin"));
}
