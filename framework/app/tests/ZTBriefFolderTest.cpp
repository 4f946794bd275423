#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTTextLineFile.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/tests/FileTestKit.h"
#include "testkit/ChildProcess.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"

using namespace Zantor;
using filetest::P;
using filetest::U8;
using filetest::Content;
using filetest::Put;

namespace {

constexpr char kAppId[] = "{4A1B6C52-0F7E-4C1D-9B2A-3E5F60718293}";

std::string Unix(const ZTString& path) { return w32c::ToUnixPath(path.GetView(), true); }

ZTString Join(const ZTString& folder, const std::string& rest) {
    ZTString path(folder);
    AppendPath(path, P(rest));
    return path;
}

ZTString RootFor(const char* id) {
    ZTString root;
    GetSpecialFolderPath(root, 5);
    AppendPath(root, ZTString("7D28EE1D-B1AB-4297-9905-7D4523D25F73"));
    AppendPath(root, ZTString(id));
    return root;
}

class ZTBriefFolderTest : public ::testing::Test {
protected:
    void SetUp() override { m_root = RootFor(kAppId); }
    void TearDown() override { ReleaseTemporaryRoot(); }
    ZTString m_root;
};

} // namespace

TEST_F(ZTBriefFolderTest, NoRootNoScratchFolder) {
    try {
        ZTBriefFolder f;
        ADD_FAILURE();
    } catch (const ZTException& e) {
        EXPECT_EQ(e.GetCode(), 3);
    }
}

TEST_F(ZTBriefFolderTest, ScratchFoldersAreListedWhileTheyLive) {
    SetUpTemporaryRoot(ZTString(kAppId));
    ZTString folderPath;
    {
        ZTBriefFolder f;
        const auto first = f.NewFilePath();
        const auto second = f.NewFilePath();
        ASSERT_TRUE(first && second);
        folderPath = P(U8(*first).substr(0, U8(*first).rfind('\\')));
        EXPECT_EQ(U8(folderPath), U8(Join(m_root, "brief_0")));
        EXPECT_EQ(U8(*first), U8(Join(m_root, R"(brief_0\00000001)")));
        EXPECT_EQ(U8(*second), U8(Join(m_root, R"(brief_0\00000002)")));
        EXPECT_FALSE(PathExists(*first));  // the caller makes the file
        EXPECT_EQ(Content(Join(m_root, "brief_folder.txt")), ".\\brief_0\r\n");
        EXPECT_EQ(Content(Join(folderPath, "brief_file.txt")), ".\\00000001\r\n.\\00000002\r\n");

        Put(*first, "data");
        EXPECT_FALSE(f.AddFile(ZTString("00000001")));  // exists
        const auto named = f.AddFile(ZTString("x.db"));
        ASSERT_TRUE(named);
        EXPECT_EQ(*named, 3);
        EXPECT_FALSE(f.AddFile(ZTString("X.DB")));  // listed already
        const auto sub = f.AddEntry(ZTString("sub"), 1);
        ASSERT_TRUE(sub);
        EXPECT_TRUE(IsFolder(Join(folderPath, "sub")));
        EXPECT_FALSE(f.GetFilePath(*sub));
        EXPECT_FALSE(f.GetFilePath(99));
        EXPECT_EQ(U8(*f.GetFilePath(*named)), U8(Join(folderPath, "x.db")));
        EXPECT_EQ(Content(Join(folderPath, "brief_folder.txt")), ".\\sub\r\n");
        const auto inner = f.AddFile(P(R"(sub\inner.db-journal)"));
        ASSERT_TRUE(inner);
        Put(*f.GetFilePath(*inner), "j");

        // Names that would leave the folder get nothing.
        for (const char* hostile : {R"(..\escape)", "../escape", R"(sub\..\..\escape)", R"(.. \x)", ""})
            EXPECT_FALSE(f.AddFile(P(hostile))) << hostile;

        ZTBriefFolder second_;
        EXPECT_EQ(U8(*second_.NewFilePath()), U8(Join(m_root, R"(brief_1\00000001)")));
        EXPECT_EQ(Content(Join(m_root, "brief_folder.txt")), ".\\brief_0\r\n.\\brief_1\r\n");
    }
    EXPECT_FALSE(PathExists(folderPath));
    EXPECT_EQ(Content(Join(m_root, "brief_folder.txt")), "");
    EXPECT_TRUE(IsFolder(m_root));
}

TEST_F(ZTBriefFolderTest, ASubFolderWithAnUnlistedFileStays) {
    SetUpTemporaryRoot(ZTString(kAppId));
    ZTString folderPath;
    {
        ZTBriefFolder f;
        ASSERT_TRUE(f.AddEntry(ZTString("sub"), 1));
        folderPath = Join(m_root, "brief_0");
        Put(Join(folderPath, R"(sub\stray)"), "x");
    }
    EXPECT_TRUE(PathExists(Join(folderPath, R"(sub\stray)")));
    EXPECT_EQ(Content(Join(m_root, "brief_folder.txt")), "");  // unlisted nonetheless
}

TEST_F(ZTBriefFolderTest, ConcurrentFoldersNeverShareAPath) {
    SetUpTemporaryRoot(ZTString(kAppId));
    std::atomic<int> made{0}, shared{0}, busy{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 15; ++i) {
                try {
                    ZTBriefFolder f;
                    const auto p = f.NewFilePath();
                    // In a folder of its own the first file is always free and stays as written.
                    if (!p || PathExists(*p)) {
                        ++shared;
                        continue;
                    }
                    const std::string mine = std::to_string(t) + "/" + std::to_string(i);
                    std::ofstream(w32c::ToUnixPath(p->GetView(), true)) << mine;
                    std::this_thread::yield();
                    if (Content(*p) != mine) ++shared;
                    ++made;
                } catch (const ZTException& e) {
                    // The root's list held by other threads for all ten tries.
                    ++(e.GetCode() == 101 ? busy : shared);
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(shared.load(), 0);
    EXPECT_EQ(made.load() + busy.load(), 60);
    EXPECT_GT(made.load(), 0);
    // No scratch folder is left. A line whose removal lost the race for the list may stay; it names a
    // folder that is gone.
    std::vector<ZTString> listed;
    EXPECT_TRUE(ReadBriefFile(m_root, listed, 1));
    for (const auto& folder : listed) EXPECT_FALSE(PathExists(folder)) << U8(folder);
    ZTFilePathEnumerator entries(m_root);
    ZTString entry;
    while (entries.Next(entry)) EXPECT_FALSE(IsFolder(entry)) << U8(entry);
}

TEST_F(ZTBriefFolderTest, ReleasingCleansOnlyWhenNoFolderLives) {
    SetUpTemporaryRoot(ZTString(kAppId));
    auto alive = std::make_unique<ZTBriefFolder>();
    const ZTString file = *alive->NewFilePath();
    Put(file, "x");
    ReleaseTemporaryRoot();
    EXPECT_TRUE(PathExists(file));  // still in use: the next start cleans it
    EXPECT_THROW(ZTBriefFolder(), ZTException);
    alive.reset();
    EXPECT_FALSE(PathExists(file));

    SetUpTemporaryRoot(ZTString(kAppId));
    Put(Join(m_root, "brief_file.txt"), "");
    ReleaseTemporaryRoot();
    EXPECT_FALSE(PathExists(Join(m_root, "brief_file.txt")));
    EXPECT_FALSE(PathExists(Join(m_root, "brief_folder.txt")));
}

// A run that makes a scratch folder with files and a sub-folder, then waits to be killed.
QV_CHILD_MAIN(BriefRunner) {
    SetUpTemporaryRoot(P(args.at(0)));
    auto* folder = new ZTBriefFolder();  // a crash never destroys it
    const auto file = folder->NewFilePath();
    std::ofstream(w32c::ToUnixPath(file->GetView(), true)) << "scratch";
    folder->AddEntry(ZTString("sub"), 1);
    const auto inner = folder->AddFile(P(R"(sub\inner.tmp)"));
    std::ofstream(w32c::ToUnixPath(folder->GetFilePath(*inner)->GetView(), true)) << "inner";
    testkit::ChildSend(U8(*file));
    testkit::ChildReceive();
    return 0;
}

TEST_F(ZTBriefFolderTest, TheNextStartRemovesWhatACrashedRunLeft) {
    testkit::ChildProcess child("BriefRunner", {kAppId});
    const std::string file = child.Expect();
    child.Kill();
    child.Wait();
    const ZTString folder = Join(m_root, "brief_0");
    ASSERT_TRUE(PathExists(P(file)));
    ASSERT_TRUE(PathExists(Join(folder, R"(sub\inner.tmp)")));
    Put(Join(m_root, "unlisted.txt"), "not ours to judge");

    SetUpTemporaryRoot(ZTString(kAppId));
    EXPECT_FALSE(PathExists(folder));
    EXPECT_FALSE(PathExists(Join(m_root, "brief_folder.txt")));
    EXPECT_FALSE(PathExists(Join(m_root, "brief_file.txt")));
    EXPECT_TRUE(IsFolder(m_root));
    EXPECT_TRUE(PathExists(Join(m_root, "unlisted.txt")));
    // The new run starts over at brief_0.
    ZTBriefFolder fresh;
    EXPECT_EQ(U8(*fresh.NewFilePath()), U8(Join(m_root, R"(brief_0\00000001)")));
}

// A second instance that starts and stops (forwarding a document, say) leaves a running one's scratch
// files and their listing alone; once that one is killed, the next start sweeps its folder.
TEST_F(ZTBriefFolderTest, AnotherInstancesStartAndStopLeaveALiveFolderAlone) {
    testkit::ChildProcess running("BriefRunner", {kAppId});
    const std::string file = running.Expect();
    ASSERT_TRUE(PathExists(P(file)));
    SetUpTemporaryRoot(ZTString(kAppId));
    {
        ZTBriefFolder mine;  // the second instance's own folder comes and goes beside it
        EXPECT_EQ(U8(*mine.NewFilePath()), U8(Join(m_root, R"(brief_1\00000001)")));
    }
    ReleaseTemporaryRoot();
    EXPECT_TRUE(PathExists(P(file))) << "a running instance's scratch file was removed";
    EXPECT_TRUE(PathExists(Join(m_root, R"(brief_0\sub\inner.tmp)")));
    EXPECT_EQ(Content(Join(m_root, "brief_folder.txt")), ".\\brief_0\r\n");
    running.Kill();
    running.Wait();
    SetUpTemporaryRoot(ZTString(kAppId));
    EXPECT_FALSE(PathExists(Join(m_root, "brief_0")));
    EXPECT_FALSE(PathExists(Join(m_root, "brief_folder.txt")));
}

TEST_F(ZTBriefFolderTest, BadRootListsAreDroppedWithoutRemovingAnything) {
    struct C {
        const char* list;
    };
    const C cases[] = {{".\\brief_0\r\nC:\\x\r\n"}, {".\\brief_0\n"}, {".\\brief_0\r\n..\\..\r\n"}};
    for (const auto& c : cases) {
        CreateFolderTree(Join(m_root, "brief_0"));
        Put(Join(m_root, R"(brief_0\brief_file.txt)"), ".\\data\r\n");
        Put(Join(m_root, R"(brief_0\data)"), "x");
        Put(Join(m_root, "brief_folder.txt"), c.list);
        Put(Join(m_root, "brief_file.txt"), "");
        CleanTemporaryRoot(m_root);
        EXPECT_TRUE(PathExists(Join(m_root, R"(brief_0\data)"))) << c.list;
        EXPECT_FALSE(PathExists(Join(m_root, "brief_folder.txt"))) << c.list;
        EXPECT_FALSE(PathExists(Join(m_root, "brief_file.txt"))) << c.list;
    }
    std::vector<ZTString> paths{ZTString("stale")};
    Put(Join(m_root, "brief_folder.txt"), ".\\a\r\n.\\b\\c\r\n..\\..\\x\\y\\z\r\n");
    EXPECT_TRUE(ReadBriefFile(m_root, paths, 1));
    ASSERT_EQ(paths.size(), 2u);  // the line that climbs out is dropped on its own
    EXPECT_EQ(U8(paths[1]), U8(Join(m_root, R"(b\c)")));
}

TEST_F(ZTBriefFolderTest, HostileEntriesAreLeftAlone) {
    const ZTString outside = P(R"(C:\precious)");
    CreateFolderTree(Join(outside, "listed"));
    // Deeper than the scratch folder, so that a line reaching it still counts as descending.
    const std::string deep = R"(precious\d\1\2\3\4\5\6\7\8\9)";
    CreateFolderTree(P("C:\\" + deep));
    Put(P("C:\\" + deep + "\\keep.txt"), "deep");
    Put(Join(outside, "keep.txt"), "mine");
    Put(Join(outside, R"(listed\keep.txt)"), "mine too");
    Put(Join(outside, "brief_file.txt"), ".\\keep.txt\r\n");  // what a link to here would expose
    Put(Join(outside, R"(listed\brief_file.txt)"), ".\\keep.txt\r\n");

    const ZTString b0 = Join(m_root, "brief_0");
    CreateFolderTree(b0);
    // A scratch folder that is a link to an outside folder.
    ASSERT_EQ(symlink(Unix(Join(outside, "listed")).c_str(), Unix(Join(m_root, "brief_1")).c_str()), 0);
    // Inside a real scratch folder: a link to an outside folder and a link to an outside file.
    ASSERT_EQ(symlink(Unix(outside).c_str(), Unix(Join(b0, "escape")).c_str()), 0);
    ASSERT_EQ(symlink(Unix(Join(outside, "keep.txt")).c_str(), Unix(Join(b0, "linked.txt")).c_str()), 0);
    Put(Join(b0, "own.tmp"), "ours");
    size_t depth = 0;  // folders between C:\ and the scratch folder
    for (char ch : U8(b0)) depth += ch == '\\';
    std::string up, upSlash = ".\\a/";
    for (size_t i = 0; i < depth; ++i) up += "..\\";
    for (size_t i = 0; i <= depth; ++i) upSlash += "../";
    std::string deepSlash = deep;
    for (char& ch : deepSlash) ch = ch == '\\' ? '/' : ch;
    const std::string climbing = ".\\" + up + deep + "\\keep.txt";
    ASSERT_TRUE(IsRelativePathDescending(P(climbing)));
    Put(Join(b0, "brief_file.txt"), ".\\escape\\keep.txt\r\n"
                                    ".\\linked.txt\r\n" +
                                        climbing + "\r\n" + upSlash + deepSlash + "/keep.txt\r\n"
                                    ".\\own.tmp\r\n");
    Put(Join(b0, "brief_folder.txt"), ".\\escape\r\n.\\escape\\listed\r\n");
    Put(Join(m_root, "brief_folder.txt"), ".\\brief_0\r\n.\\brief_1\r\n");

    SetUpTemporaryRoot(ZTString(kAppId));

    EXPECT_EQ(Content(Join(outside, "keep.txt")), "mine");
    EXPECT_EQ(Content(P("C:\\" + deep + "\\keep.txt")), "deep");
    EXPECT_EQ(Content(Join(outside, R"(listed\keep.txt)")), "mine too");
    EXPECT_TRUE(IsFolder(Join(outside, "listed")));
    EXPECT_FALSE(PathExists(Join(b0, "own.tmp")));     // the honest entry went
    EXPECT_FALSE(IsLinkPath(Join(b0, "linked.txt")));  // the listed link itself goes, its target stays
    EXPECT_TRUE(PathExists(Join(m_root, "brief_1")));
    EXPECT_FALSE(PathExists(Join(m_root, "brief_folder.txt")));
}

TEST_F(ZTBriefFolderTest, BriefLinesAreRelativeToTheirFolder) {
    const ZTString folder = P(R"(C:\bl)");
    CreateFolderTree(folder);
    EXPECT_TRUE(AppendBriefLine(folder, P(R"(C:\bl\x\y)"), 0));
    EXPECT_TRUE(AppendBriefLine(folder, P(R"(C:\bl\sub)"), 1));
    EXPECT_FALSE(AppendBriefLine(folder, P(R"(Z:\tmp\x)"), 0));
    EXPECT_EQ(Content(Join(folder, "brief_file.txt")), ".\\x\\y\r\n");
    EXPECT_EQ(Content(Join(folder, "brief_folder.txt")), ".\\sub\r\n");
    std::vector<ZTString> paths;
    EXPECT_TRUE(ReadBriefFile(folder, paths, 0));
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(U8(paths[0]), R"(C:\bl\x\y)");
    EXPECT_FALSE(ReadBriefFile(P(R"(C:\none)"), paths, 0));
    EXPECT_TRUE(paths.empty());

    // RemoveBriefFolder of a folder made by hand.
    Put(P(R"(C:\bl\x.txt)"), "x");
    CreateFolderTree(P(R"(C:\bl\sub)"));
    Put(P(R"(C:\bl\brief_file.txt)"), ".\\x.txt\r\n");
    RemoveBriefFolder(folder);
    EXPECT_FALSE(PathExists(folder));
}

TEST_F(ZTBriefFolderTest, ARootOfMoreThan1023UnitsIsNeverSet) {
    ZTString base;
    GetSpecialFolderPath(base, 5);
    AppendPath(base, ZTString("7D28EE1D-B1AB-4297-9905-7D4523D25F73"));
    // Identifiers of several short components, so that no single name exceeds what the disk holds.
    const auto identifierFor = [&](int32_t rootLength) {
        std::string id;
        const int32_t wanted = rootLength - base.GetLength() - 1;
        while (int32_t(id.size()) < wanted) {
            if (!id.empty()) id += '\\';
            id += std::string(size_t(std::min<int32_t>(100, wanted - int32_t(id.size()))), 'r');
        }
        return id;
    };
    const std::string tooLong = identifierFor(1024);
    ASSERT_EQ(int32_t(tooLong.size()) + base.GetLength() + 1, 1024);
    SetUpTemporaryRoot(P(tooLong));
    EXPECT_THROW(ZTBriefFolder(), ZTException);
    ReleaseTemporaryRoot();

    const std::string longest = identifierFor(1023);
    SetUpTemporaryRoot(P(longest));
    {
        ZTBriefFolder f;
        const auto file = f.NewFilePath();
        ASSERT_TRUE(file);
        ZTString root(base);
        AppendPath(root, P(longest));
        EXPECT_EQ(root.GetLength(), 1023);
        EXPECT_TRUE(IsPathInside(*file, root));
    }
}
