#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/tests/FileTestKit.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"

using namespace Zantor;
using filetest::P;
using filetest::U8;
using filetest::Content;
using filetest::Put;

namespace {

class ZTTemporaryFilePathTest : public ::testing::Test {
protected:
    void SetUp() override { CreateFolderTree(P(R"(C:\d)")); }
};

} // namespace

TEST_F(ZTTemporaryFilePathTest, ANewFileIsWrittenInPlace) {
    const ZTString target = P(R"(C:\d\new.txt)");
    {
        ZTTemporaryFilePath t(target);
        EXPECT_EQ(U8(t.GetWritePath()), U8(target));
        Put(t.GetWritePath(), "abandoned");
    }
    EXPECT_FALSE(PathExists(target));  // uncommitted: what was written is gone
    {
        ZTTemporaryFilePath t(target);
        Put(t.GetWritePath(), "kept");
        t.Commit();
    }
    EXPECT_EQ(Content(target), "kept");
    {
        ZTTemporaryFilePath t(target);  // not written at all
    }
    EXPECT_EQ(Content(target), "kept");
}

TEST_F(ZTTemporaryFilePathTest, AnExistingFileIsReplacedOnCommitOnly) {
    const ZTString target = P(R"(C:\d\a.txt)");
    Put(target, "old");
    {
        ZTTemporaryFilePath t(target);
        EXPECT_EQ(U8(t.GetWritePath()), R"(C:\d\a_0)");
        Put(t.GetWritePath(), "new");
        EXPECT_EQ(Content(target), "old");
        t.Commit();
        EXPECT_EQ(Content(target), "new");
        EXPECT_FALSE(PathExists(P(R"(C:\d\a_0)")));
        t.Commit();  // a second commit does nothing
        EXPECT_EQ(Content(target), "new");
    }
    EXPECT_EQ(Content(target), "new");
    {
        ZTTemporaryFilePath t(target);
        Put(t.GetWritePath(), "given up");
    }
    EXPECT_EQ(Content(target), "new");
    EXPECT_FALSE(PathExists(P(R"(C:\d\a_0)")));
}

TEST_F(ZTTemporaryFilePathTest, ATargetGoneBeforeTheCommitKeepsTheNewContentAside) {
    const ZTString target = P(R"(C:\d\g.txt)");
    Put(target, "old");
    ZTString written;
    {
        ZTTemporaryFilePath t(target);
        written = t.GetWritePath();
        Put(written, "new");
        DeleteFile(target);
        t.Commit();
    }
    EXPECT_FALSE(PathExists(target));
    EXPECT_EQ(Content(written), "new");
}

TEST_F(ZTTemporaryFilePathTest, AFolderAtTheTargetIsRefused) {
    try {
        ZTTemporaryFilePath t(P(R"(C:\d)"));
        ADD_FAILURE();
    } catch (const ZTFileException& e) {
        EXPECT_EQ(e.GetCode(), 300);
    }
}

TEST_F(ZTTemporaryFilePathTest, AHeldTargetIsNeitherDeletedNorReplaced) {
    const ZTString target = P(R"(C:\d\held.txt)");
    Put(target, "old");
    ZTString written;
    {
        ZTTemporaryFilePath t(target);
        written = t.GetWritePath();
        Put(written, "new");
        ZTFileHandle reader(target, 2, 1, 0);  // shares reading only, so the file cannot go
        try {
            t.Commit();
            ADD_FAILURE();
        } catch (const ZTFileException&) {
            ADD_FAILURE();
        } catch (const ZTException& e) {
            EXPECT_EQ(e.GetCode(), 2);
        }
    }
    EXPECT_EQ(Content(target), "old");
    EXPECT_EQ(Content(written), "new");  // done: the destructor leaves it
}

TEST_F(ZTTemporaryFilePathTest, TheTargetNeverGoesMissingWhileItIsReplaced) {
    const ZTString target = P(R"(C:\d\watched.txt)");
    Put(target, "v0");
    std::atomic<bool> stop{false};
    std::atomic<int> missing{0};
    std::thread watcher([&] {
        while (!stop.load()) {
            if (!PathExists(target)) ++missing;
        }
    });
    for (int i = 1; i <= 60; ++i) {
        ZTTemporaryFilePath t(target);
        Put(t.GetWritePath(), "v" + std::to_string(i));
        t.Commit();
    }
    stop = true;
    watcher.join();
    EXPECT_EQ(missing.load(), 0);
    EXPECT_EQ(Content(target), "v60");
}
