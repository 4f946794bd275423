#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTThread.h"
#include "framework/foundation/ZTException.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/tests/PackageTestKit.h"
#include "framework/platform/CopyDataWin.h"
#include "framework/platform/WindowTableWin.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "testkit/ChildProcess.h"
#include "testkit/SiblingStates.h"
#include "testkit/PythonOracle.h"
#include "win32compat/Windows.h"

using namespace Zantor;
using namespace packagetest;

namespace {

const ZTString kFamily("QuilPackageFamily");
constexpr UINT kQuitMessage = WM_APP + 3;

// "block" holds the UI thread, as a long save does, until "unblock" comes.
testkit::MemberBusySwitch g_saving;
// The registry's lock held as its writers hold it, for the state of a program halted inside its write.
std::unique_ptr<ZTInterProcessLock> g_heldRegistry;
testkit::MemberFamilySwitch g_familyStates(
    [] {
        g_heldRegistry = std::make_unique<ZTInterProcessLock>(ZTString("9A6F2E14-C83B-47D1-95E0-3B7A4C1D68F2"));
        return g_heldRegistry->TimedLock(false, ZTTimeSecond(10.0));
    },
    [] {
        g_heldRegistry->Unlock(false);
        g_heldRegistry.reset();
    });

LRESULT CALLBACK FamilyWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) return Legacy::HandleCopyDataMessage(hwnd, wParam, lParam);
    if (msg == testkit::MemberBusySwitch::kBlockMessage) {
        g_saving.Hold();
        return 0;
    }
    if (msg == testkit::MemberFamilySwitch::kFillMessage) {
        g_familyStates.Fill(hwnd);
        return 0;
    }
    if (msg == kQuitMessage) {
        DestroyProcessWindowRegistry();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Another application of the family: registers its message window and answers until told to quit.
QV_CHILD_MAIN(PackageFamilyMember) {
    ZTIdentifierRegistry::Create();
    CreateEventPool();
    PrepareInterProcessFolder(kFamily);
    // Named args[0] when given: a second program of the family beside the first.
    std::u16string cls = u"QvPackageMember";
    if (!args.empty()) cls.assign(args[0].begin(), args[0].end());
    WNDCLASSW wc{};
    wc.lpfnWndProc = FamilyWindowProc;
    wc.lpszClassName = cls.c_str();
    if (!RegisterClassW(&wc)) return 4;
    HWND main = CreateWindowExW(0, cls.c_str(), u"Member", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    if (!main) return 5;
    Legacy::SetMainWindowHandle(main);
    SetApplicationMessageWindow(main);
    CreateProcessWindowRegistry(ZTString(cls.c_str()));
    testkit::ChildSend("ready");
    std::thread reader([main] {
        for (;;) {
            const std::string line = testkit::ChildReceive();
            if (g_saving.Take(main, line) || g_familyStates.Take(main, line)) continue;
            if (line.empty() || line == "quit") {
                PostMessageW(main, kQuitMessage, 0, 0);
                return;
            }
        }
    });
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    reader.join();
    return 0;
}

class PackageFolderFilesTest : public PackageTest {
protected:
    std::string At(const std::string& name) { return package + "/" + name; }
    ZTString P() { return Win(package); }
};

class MarkerTest : public PackageFolderFilesTest {
protected:
    void SetUp() override {
        PackageFolderFilesTest::SetUp();
        ForgetInterProcessFolderForTests();
        PrepareInterProcessFolder(kFamily);
    }
    void TearDown() override {
        DestroyProcessWindowRegistry();
        ShutdownInterProcess();
        SetJobHostProcess(0);
        PackageFolderFilesTest::TearDown();
    }
};

TEST_F(MarkerTest, AMarkerIsLiveWhileAFamilyProcessAnswersAndStaleOnceItIsGone) {
    CreateProcessWindowRegistry(ZTString(u"QvPackageHost"));
    Write(At("uuid.txt"), "x");
    Write(At("runningedit"), "");
    Write(At("runningjob"), "");
    auto member = std::make_unique<testkit::ChildProcess>("PackageFamilyMember");
    ASSERT_EQ(member->Expect(), "ready");
    EXPECT_TRUE(CheckUuidMarker(P()));
    EXPECT_TRUE(CheckRunningEditMarker(P()));
    EXPECT_TRUE(CheckRunningJobMarker(P()));
    EXPECT_TRUE(Exists(At("uuid.txt")));
    member->Kill();
    member->Wait();
    // Nobody answers any more: each marker goes at its first check.
    EXPECT_FALSE(CheckUuidMarker(P()));
    EXPECT_FALSE(Exists(At("uuid.txt")));
    EXPECT_FALSE(CheckUuidMarker(P()));
    EXPECT_FALSE(CheckRunningEditMarker(P()));
    EXPECT_FALSE(Exists(At("runningedit")));
    Write(At("runningjob"), "");
    SetJobHostProcess(1);
    EXPECT_TRUE(CheckRunningJobMarker(P()));
    EXPECT_TRUE(Exists(At("runningjob")));
    SetJobHostProcess(0);
    EXPECT_FALSE(CheckRunningJobMarker(P()));
    EXPECT_FALSE(Exists(At("runningjob")));
}

// A family program busy past the time-out (a long save) or stopped is still there: its markers stay, also
// once it is free again; only a program that is gone leaves them stale.
TEST_F(MarkerTest, AMarkerOfAProgramThatDidNotAnswerStays) {
    CreateProcessWindowRegistry(ZTString(u"QvPackageHost"));
    for (const auto& row : testkit::kMemberStates) {
        Write(At("uuid.txt"), "x");
        Write(At("runningedit"), "");
        auto member = std::make_unique<testkit::ChildProcess>("PackageFamilyMember");
        ASSERT_EQ(member->Expect(), "ready");
        {
            testkit::MemberStateHold state(row, *member);
            EXPECT_EQ(CheckRunningEditMarker(P()), row.comesBack) << row.name;
            EXPECT_EQ(CheckUuidMarker(P()), row.comesBack) << row.name;
        }
        EXPECT_EQ(Exists(At("runningedit")), row.comesBack) << row.name;
        EXPECT_EQ(Exists(At("uuid.txt")), row.comesBack) << row.name;
        if (row.comesBack) {
            EXPECT_TRUE(CheckRunningEditMarker(P())) << row.name;
            member->Send("quit");
            EXPECT_EQ(member->Wait(), 0) << row.name;
        }
    }
}

// A program of the family that does not answer, its id lower or higher than a running one's, leaves the
// running one's markers live: under every row on that bystander they stay.
TEST_F(MarkerTest, AMarkerStaysWhileOneProgramRunsWhateverABystanderDoes) {
    CreateProcessWindowRegistry(ZTString(u"QvPackageHost"));
    for (const auto& row : testkit::kMemberStates)
        for (const bool bystanderLower : {true, false}) {
            const std::string where = std::string(row.name) + (bystanderLower ? ", id lower" : ", id higher");
            Write(At("runningedit"), "");
            std::unique_ptr<testkit::ChildProcess> bystander, member;
            auto start = [](std::unique_ptr<testkit::ChildProcess>& child, const char* name) {
                child = std::make_unique<testkit::ChildProcess>("PackageFamilyMember", std::vector<std::string>{name});
                EXPECT_EQ(child->Expect(), "ready") << name;
            };
            if (bystanderLower) start(bystander, "QvPackageBystander");
            start(member, "QvPackageMember");
            if (!bystanderLower) start(bystander, "QvPackageBystander");
            // Ids are handed out rising; one that wrapped round leaves this row to the next run.
            if ((bystander->Pid() < member->Pid()) == bystanderLower) {
                testkit::MemberStateHold state(row, *bystander);
                EXPECT_TRUE(CheckRunningEditMarker(P())) << where;
            }
            EXPECT_TRUE(Exists(At("runningedit"))) << where;
            for (testkit::ChildProcess* p : {member.get(), bystander.get()}) {
                if (p == bystander.get() && !row.comesBack) continue;
                p->Send("quit");
                EXPECT_EQ(p->Wait(), 0) << where;
            }
        }
}

// The job host asked about a marker beside its own job list: one of its jobs, or an answering sibling
// (which may run the job: the marker names none), keeps it; with neither it is a marker left behind.
TEST_F(MarkerTest, TheJobHostKeepsAMarkerForItsOwnJobOrAnAnsweringSiblingOnly) {
    CreateProcessWindowRegistry(ZTString(u"QvPackageHost"));
    SetJobHostProcess(1);
    Write(At("runningjob"), "");
    auto member = std::make_unique<testkit::ChildProcess>("PackageFamilyMember");
    ASSERT_EQ(member->Expect(), "ready");
    EXPECT_TRUE(CheckRunningJobMarker(P(), false));
    EXPECT_TRUE(Exists(At("runningjob")));
    member->Kill();
    member->Wait();
    EXPECT_TRUE(CheckRunningJobMarker(P(), true));
    EXPECT_TRUE(Exists(At("runningjob")));
    EXPECT_FALSE(CheckRunningJobMarker(P(), false));
    EXPECT_FALSE(Exists(At("runningjob")));
    EXPECT_FALSE(CheckRunningJobMarker(P(), true));
    fs::create_directories(At("runningjob"));
    EXPECT_FALSE(CheckRunningJobMarker(P(), false));
    EXPECT_TRUE(fs::is_directory(At("runningjob")));
}

// A file of the user's named "runningjob" (it holds their text, or it is a link) is no job's marker: with
// no family program left it is neither taken for a live marker nor deleted.
TEST_F(MarkerTest, AFileOfTheUsersNamedLikeTheJobMarkerIsNeverDeleted) {
    CreateProcessWindowRegistry(ZTString(u"QvPackageHost"));
    Write(At("notes.txt"), "elsewhere");
    for (const bool link : {false, true}) {
        if (link) fs::create_symlink(At("notes.txt"), At("runningjob"));
        else Write(At("runningjob"), "the user's notes");
        EXPECT_FALSE(CheckRunningJobMarker(P())) << link;
        EXPECT_FALSE(CheckRunningJobMarker(P(), false)) << link;
        EXPECT_TRUE(fs::exists(fs::symlink_status(At("runningjob")))) << link;
        fs::remove(At("runningjob"));
    }
    EXPECT_EQ(ziptest::ReadFile(At("notes.txt")), "elsewhere");
}

TEST_F(MarkerTest, WithoutRegistryAMarkerCountsAsLiveAndAFolderIsNoMarker) {
    Write(At("uuid.txt"), "");
    EXPECT_TRUE(CheckUuidMarker(P()));
    EXPECT_TRUE(Exists(At("uuid.txt")));
    fs::create_directories(At("runningedit"));
    EXPECT_FALSE(CheckRunningEditMarker(P()));
    EXPECT_TRUE(fs::is_directory(At("runningedit")));
}

TEST_F(PackageFolderFilesTest, PresenceMarkersTellFilesFromFolders) {
    fs::create_directories(At("created.dat"));
    fs::create_directories(At("cloud_husk.dat"));
    Write(At("cloud_lost.dat"), "");
    // A folder of a marker's name is no marker, for the created flag as for the others.
    EXPECT_FALSE(HasCreatedMarker(P()));
    EXPECT_FALSE(HasCloudHuskMarker(P()));
    EXPECT_TRUE(HasCloudLostMarker(P()));
    EXPECT_FALSE(HasCloudCollisionMarker(P()));
    EXPECT_FALSE(data.HasCloudSyncMarker());
    Write(At("cloud_sync.dat"), "");
    EXPECT_TRUE(data.HasCloudSyncMarker());
    EXPECT_FALSE(HasFanzineUploadedMarker(P()));
    Write(At("output/fanzine/uploaded"), "");
    EXPECT_TRUE(HasFanzineUploadedMarker(P()));
    ClearFanzineUploadedMarker(P());
    EXPECT_FALSE(Exists(At("output/fanzine/uploaded")));
}

// One listing answers every marker as the name-by-name tests do: names fold case, a folder counts as
// present but is no file marker, and a folder that cannot be listed is asked name by name.
TEST_F(PackageFolderFilesTest, AListingOfTheFolderAnswersAsEachMarkerTestWould) {
    fs::create_directories(At("created.dat"));
    fs::create_directories(At("cloud_husk.dat"));
    Write(At("Cloud_Lost.DAT"), "");
    Write(At("editing.dat"), "");
    const ZTPackageFolderNames names(P());
    const char* const markers[] = {"created.dat", "cloud_husk.dat", "cloud_lost.dat", "editing.dat", "uploaded.dat"};
    for (const char* marker : markers) {
        EXPECT_EQ(names.Has(marker), PathExists(JoinedPath(P(), {marker}))) << marker;
    }
    EXPECT_EQ(HasCloudHuskMarker(names), HasCloudHuskMarker(P()));
    EXPECT_EQ(HasCloudLostMarker(names), HasCloudLostMarker(P()));
    EXPECT_EQ(HasCloudCollisionMarker(names), HasCloudCollisionMarker(P()));
    EXPECT_TRUE(names.Has("created.dat"));
    EXPECT_FALSE(names.HasFile("created.dat"));
    EXPECT_TRUE(HasCloudLostMarker(names));
    EXPECT_FALSE(names.Has("uploaded.dat"));

    const ZTPackageFolderNames missing(Win(package + "/none"));
    EXPECT_FALSE(missing.Has("created.dat"));
    EXPECT_FALSE(missing.HasFile("editing.dat"));
}

TEST_F(PackageFolderFilesTest, TextFilesAreWholeUtf8WithoutMarkOrLineEnd) {
    Write(At("documentFolder.txt"), "a much longer earlier text");
    WriteDocumentFolderFile(P(), ZTString("abc"));
    WriteCloudUpdateText(P(), U16("2019/05/03 14:07"));
    WriteOpenDocumentCount(P(), -7);
    WriteExternalLinkId(P(), 123456);
    fs::create_directories(At("output/fanzine"));
    WriteWebPreviewUuid(P());
    const std::string japanese = "\xe6\x97\xa5\xe6\x9c\xac\\x";
    fs::create_directories(root + "/doc2");
    WriteDocumentFolderFile(Win(root + "/doc2"), U16(japanese));
    // Python reads the bytes back: each line names a file and the text it must hold exactly.
    const auto answers = testkit::RunPython(R"PY(
import sys, re
for line in sys.stdin:
    path, want = line.rstrip('\n').split('\t')
    data = open(path, 'rb').read()
    if want == 'UUID':
        ok = re.fullmatch(rb'[0-9a-f]{10}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{10}', data) is not None
    else:
        ok = data == bytes.fromhex(want)
    print('ok' if ok else data.hex())
)PY",
                                            {At("documentFolder.txt") + "\t" + "616263",
                                             At("cloudUpdate.txt") + "\t" + "323031392f30352f30332031343a3037",
                                             At("openDoumentCount") + "\t" + "2d37",
                                             At("externalLink") + "\t" + "313233343536",
                                             At("output/fanzine/webpreviewuuid.txt") + "\tUUID",
                                             root + "/doc2/documentFolder.txt\t" + "e697a5e69cac5c78"});
    ASSERT_EQ(answers.size(), 6u);
    for (const auto& a : answers) EXPECT_EQ(a, "ok");
    ZTString text;
    EXPECT_TRUE(ReadDocumentFolderFile(Win(root + "/doc2"), text));
    EXPECT_EQ(U8(text), japanese);
    ReadWebPreviewUuid(text, P());
    EXPECT_EQ(U8(text), Read(At("output/fanzine/webpreviewuuid.txt")));
}

TEST_F(PackageFolderFilesTest, DocumentFolderFileFailuresReachTheCaller) {
    ZTString text("old");
    EXPECT_FALSE(ReadDocumentFolderFile(P(), text));
    EXPECT_EQ(U8(text), "");
    Write(At("documentFolder.txt"), "");
    EXPECT_TRUE(ReadDocumentFolderFile(P(), text));
    EXPECT_EQ(U8(text), "");
    fs::remove(At("documentFolder.txt"));
    fs::create_directories(At("documentFolder.txt"));
    try {
        WriteDocumentFolderFile(P(), ZTString("x"));
        ADD_FAILURE() << "no exception";
    } catch (const ZTFileException& e) {
        EXPECT_EQ(e.GetCode(), 103);
    }
}

TEST_F(PackageFolderFilesTest, CloudUpdateStampIsReformattedOnlyWhenAllFiveNumbersParse) {
    const struct {
        const char* stored;
        const char* read;
    } cases[] = {
        {"2019/05/03 14:07", "2019-05-03 14:07"},
        {"2019/5/3 14:07", "2019/5/3 14:07"},  // 14 units
        {"20xx/05/03 14:07", "20xx/05/03 14:07"},
        {"2019-05-03T14:07:59", "2019-05-03 14:07"},  // the units between are not examined
        {"", ""},
    };
    for (const auto& c : cases) {
        Write(At("cloudUpdate.txt"), c.stored);
        ZTString out("stale");
        ReadCloudUpdateStamp(out, P());
        EXPECT_EQ(U8(out), c.read) << c.stored;
    }
    ClearCloudUpdateStamp(P());
    EXPECT_EQ(fs::file_size(At("cloudUpdate.txt")), 0u);
    fs::remove(At("cloudUpdate.txt"));
    fs::create_directories(At("cloudUpdate.txt"));
    ZTString out("stale");
    ReadCloudUpdateStamp(out, P());
    EXPECT_EQ(U8(out), "");
}

TEST_F(PackageFolderFilesTest, CountersParseDecimalsAndDecrement) {
    EXPECT_EQ(ReadCloudSyncAlreadyCount(P()), 0);
    data.DecrementCloudSyncAlready();
    EXPECT_EQ(Read(At("cloudSyncAlready")), "-1");
    for (const auto& [stored, count] : std::vector<std::pair<std::string, int>>{
             {"3.9", 3}, {" -2.5", -2}, {"x", 0}, {"", 0}, {"\xef\xbc\x94", 4},
             // Past 32 bits: no counter, not its low bits.
             {"4294967297", 0}, {"3000000000", 0}, {"-2147483648", INT32_MIN}}) {
        Write(At("cloudSyncAlready"), stored);
        EXPECT_EQ(ReadCloudSyncAlreadyCount(P()), count) << stored;
    }
    WriteCloudSyncAlreadyMarker(P());
    EXPECT_EQ(Read(At("cloudSyncAlready")), "1");
    Write(At("openDoumentCount"), "0");
    DecrementOpenDocumentCount(P());
    EXPECT_EQ(Read(At("openDoumentCount")), "0");
    Write(At("openDoumentCount"), "5");
    DecrementOpenDocumentCount(P());
    EXPECT_EQ(ReadOpenDocumentCount(P()), 4);
    Write(At("externalLink"), "42");
    EXPECT_EQ(data.ReadExternalLinkId(), 42);
}

TEST_F(PackageFolderFilesTest, OutputFoldersAreJoinedWithoutTouchingTheDisk) {
    const ZTString p("C:\\p");
    void (*getters[])(ZTString&, const ZTString&) = {GetFanzineFolder,     GetFanzinePrintFolder, GetFanzineWebPreviewFolder,
                                                    GetFanzinePreviewFolder, GetKindleFolder,     GetKindleDataFolder,
                                                    GetEpubFolder,        GetEpubDataFolder,     GetPrintFolder,
                                                    GetPrintDataFolder};
    const char* expected[] = {"C:\\p\\output\\fanzine",         "C:\\p\\output\\fanzine\\print",
                              "C:\\p\\output\\fanzine\\webpreview", "C:\\p\\output\\fanzine\\preview",
                              "C:\\p\\output\\kindle",           "C:\\p\\output\\kindle\\data",
                              "C:\\p\\output\\epub",             "C:\\p\\output\\epub\\data",
                              "C:\\p\\output\\print",            "C:\\p\\output\\print\\data"};
    for (size_t i = 0; i < 10; ++i) {
        ZTString out;
        getters[i](out, p);
        EXPECT_EQ(U8(out), expected[i]);
    }
}

TEST_F(PackageFolderFilesTest, NewestPrintProjectIsTheLatestCwpFile) {
    const std::string folder = At("output/print/data");
    Write(folder + "/a.cwp", "a");
    Write(folder + "/b.CWP", "b");
    Write(folder + "/d.txt", "d");
    fs::create_directories(folder + "/c.cwp");
    const auto at = [](const std::string& path, time_t when) {
        struct utimbuf t{when, when};
        utime(path.c_str(), &t);
    };
    at(folder + "/a.cwp", 1500000000);
    at(folder + "/b.CWP", 1500000600);
    at(folder + "/d.txt", 1600000000);
    at(folder + "/c.cwp", 1600000000);
    ZTString out;
    FindNewestPrintProject(out, P());
    EXPECT_EQ(U8(out), U8(Win(folder + "/b.CWP")));
    at(folder + "/a.cwp", 1500000600);  // a tie: the first met stays
    FindNewestPrintProject(out, P());
    EXPECT_EQ(U8(out), U8(Win(folder + "/a.cwp")));
    FindNewestPrintProject(out, Win(root + "/none"));
    EXPECT_EQ(U8(out), "");
}

TEST_F(PackageFolderFilesTest, CollaborationFilesAreLookedForBesideTheDocument) {
    const std::string doc = root + "/work/page.cmc";
    Write(doc, "");
    EXPECT_FALSE(HasCollaborationFiles(Win(doc)));
    Write(root + "/work/Collabo/Common.tccs", "");
    EXPECT_TRUE(HasCollaborationFiles(Win(doc)));
}

} // namespace

// A marker that is a link: to a file it is a marker, to a folder none, and a link to nothing a marker too
// (it stands in the folder under the marker's name). Every reader answers alike, and clearing the flag takes
// the link away, never what it names.
TEST_F(PackageFolderFilesTest, AMarkerThatIsALinkIsReadAlikeAndClearedAsALink) {
    Write(At("target-file"), "kept");
    fs::create_directories(At("target-folder"));
    const struct {
        const char* what;
        const char* target;
        bool marker;
    } cases[] = {{"to a file", "target-file", true}, {"to a folder", "target-folder", false}, {"to nothing", "gone", true}};
    for (const auto& c : cases)
        for (const auto& [name, marker] : {std::pair<const char*, ZTStatusMarker>{"cloud_lost.dat", ZTStatusMarker::kCloudLost},
                                           {"uploaded.dat", ZTStatusMarker::kUploaded},
                                           {"created.dat", ZTStatusMarker::kCreated}}) {
            SCOPED_TRACE(std::string(c.what) + " " + name);
            fs::create_symlink(At(c.target), At(name));
            EXPECT_EQ(HasStatusMarker(P(), marker), c.marker);
            EXPECT_EQ(HasStatusMarker(ZTPackageFolderNames(P()), marker), c.marker);
            {
                ZTMarkerChange change(P());
                EXPECT_TRUE(change.Set(marker, false));
                change.Keep();
            }
            EXPECT_FALSE(HasStatusMarker(P(), marker));
            EXPECT_FALSE(HasStatusMarker(ZTPackageFolderNames(P()), marker));
            EXPECT_EQ(fs::is_symlink(At(name)), !c.marker) << "a link to a folder is left as it is";
            EXPECT_TRUE(fs::is_regular_file(At("target-file")));
            EXPECT_TRUE(fs::is_directory(At("target-folder")));
            fs::remove(At(name));
        }
}

// Files of a marker's name in two spellings of case, both of which every reader takes: clearing the flag
// clears both.
TEST_F(PackageFolderFilesTest, ClearingAFlagClearsItsMarkerInEverySpellingOfCase) {
    for (const auto& [spellings, marker] :
         {std::pair<std::vector<const char*>, ZTStatusMarker>{{"uploaded2.dat", "UPLOADED2.DAT", "Uploaded.Dat"},
                                                              ZTStatusMarker::kUploaded},
          {{"cloud_lost.dat", "Cloud_Lost.dat"}, ZTStatusMarker::kCloudLost}}) {
        for (const char* name : spellings) Write(At(name), "");
        SCOPED_TRACE(spellings.front());
        EXPECT_TRUE(HasStatusMarker(P(), marker));
        {
            ZTMarkerChange change(P());
            EXPECT_TRUE(change.Set(marker, false));
            change.Keep();
        }
        EXPECT_FALSE(HasStatusMarker(P(), marker));
        EXPECT_FALSE(HasStatusMarker(ZTPackageFolderNames(P()), marker));
        for (const char* name : spellings) EXPECT_FALSE(fs::exists(At(name))) << name;
    }
}
