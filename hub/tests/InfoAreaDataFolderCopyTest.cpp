// The data folder's tree copy on a tree of files (0 bytes, 1 MiB, 1 MiB + 1, nested and empty folders,
// hidden and read-only entries, old times): the copy compared with the source in contents, times and
// attributes; the file copy's chunks seen through a cancel after the first one; and a cancel in the
// middle of the tree, which gives what it made the source's hidden attribute and leaves the source as it
// was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/app/ZTProgressWindow.h"
#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "hub/tests/InfoAreaTestKit.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Clock.h"

namespace infoareatest {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMiB = 1 << 20;

// The user as the progress asks: each look (the Escape key before the window opens, the window's
// messages after) moves the test clock past the progress's refresh gate, and once the copy has done the
// given amount the user cancels (Escape, or the window's cancel button).
struct SEscapeScript {
    static inline std::shared_ptr<ZTProgress>* progress = nullptr;
    static inline int64_t cancelAt = -1;
    static bool Wants() {
        w32c::clock::Advance(200);
        return cancelAt >= 0 && progress && *progress && ProgressGetPosition(*progress) >= cancelAt;
    }
    static bool Escape() { return Wants(); }
    static int Drain() {
        if (Wants() && (*progress)->GetWindowId() != 0) ZTProgressWindow::MarkCancelled((*progress)->GetWindowId());
        return 0;
    }
};

class InfoAreaDataFolderCopy : public InfoAreaTest {
protected:
    void SetUp() override {
        InfoAreaTest::SetUp();
        SProgressHooks hooks;
        hooks.isEscapeDown = &SEscapeScript::Escape;
        hooks.drainMessages = &SEscapeScript::Drain;
        SetProgressHooks(hooks);
        SEscapeScript::cancelAt = -1;
        ZTProgressWindow::Create();
        src_ = testkit::CurrentPrefix() + "/drive_c/tree/src";
        dst_ = testkit::CurrentPrefix() + "/drive_c/tree/dst";
    }
    void TearDown() override {
        ZTProgressWindow::Destroy();
        SetProgressHooks(SProgressHooks{});
        SEscapeScript::progress = nullptr;
        InfoAreaTest::TearDown();
    }
    static void WriteBytes(const std::string& path, size_t size) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream out(path, std::ios::binary);
        for (size_t i = 0; i < size; ++i) out.put(char((i * 131 + size) & 0xFF));
    }
    static std::string ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static ZTString W(const std::string& path) { return browsertest::WinPath(path); }
    // The source tree; entries relative to the source folder.
    void MakeTree() {
        WriteBytes(src_ + "/zero.bin", 0);
        WriteBytes(src_ + "/exact.bin", kMiB);
        WriteBytes(src_ + "/plus.bin", kMiB + 1);
        WriteBytes(src_ + "/a/small.txt", 17);
        WriteBytes(src_ + "/a/b/deep.txt", 3);
        fs::create_directories(src_ + "/empty");
        WriteBytes(src_ + "/hidden.txt", 5);
        SetFileHidden(W(src_ + "/hidden.txt"), true);
        SetFileHidden(W(src_ + "/a/b"), true);
        const SDateTime old{2019, 3, 4, 5, 6, 8};
        for (const char* entry : {"zero.bin", "plus.bin", "a/b/deep.txt", "a/small.txt", "empty"})
            SetFileTimes(W(src_ + "/" + entry), old, old, old);
        SetFileReadOnly(W(src_ + "/a/small.txt"), true);
    }
    std::vector<std::string> Entries(const std::string& root) const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root)) out.push_back(fs::relative(e.path(), root).string());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string src_, dst_;
};

TEST_F(InfoAreaDataFolderCopy, TheCopyHasTheSourcesContentsTimesAndAttributes) {
    MakeTree();
    auto c = Controller();
    ASSERT_EQ(c->CopyFolderTree(W(dst_), W(src_)), 1);
    EXPECT_FALSE(c->copyProgress) << "the progress lives only while the copy runs";
    ASSERT_EQ(Entries(dst_), Entries(src_));
    for (const std::string& entry : Entries(src_)) {
        SCOPED_TRACE(entry);
        const ZTString from = W(src_ + "/" + entry), to = W(dst_ + "/" + entry);
        if (!fs::is_directory(src_ + "/" + entry)) {
            EXPECT_EQ(ReadBytes(dst_ + "/" + entry), ReadBytes(src_ + "/" + entry));
        }
        EXPECT_EQ(IsFileHidden(to), IsFileHidden(from));
        EXPECT_EQ(IsFileReadOnly(to), IsFileReadOnly(from));
        SDateTime c1, a1, w1, c2, a2, w2;
        GetFileTimes(c1, a1, w1, from);
        GetFileTimes(c2, a2, w2, to);
        const auto text = [](const SDateTime& t) {
            return std::to_string(t.year) + "-" + std::to_string(t.month) + "-" + std::to_string(t.day) + " " +
                   std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second);
        };
        if (!fs::is_directory(src_ + "/" + entry)) {
            EXPECT_EQ(text(w2), text(w1));
        }
    }
    EXPECT_TRUE(IsFileHidden(W(dst_ + "/a/b")));
    EXPECT_FALSE(IsFileHidden(W(dst_ + "/a")));
    // A second copy over the first overwrites from the start.
    WriteBytes(src_ + "/plus.bin", 2);
    SetFileReadOnly(W(dst_ + "/a/small.txt"), false);
    ASSERT_EQ(c->CopyFolderTree(W(dst_), W(src_)), 1);
    EXPECT_EQ(ReadBytes(dst_ + "/plus.bin"), ReadBytes(src_ + "/plus.bin"));
}

TEST_F(InfoAreaDataFolderCopy, AFileIsCopiedInChunksOfOneMebibyte) {
    MakeTree();
    auto c = Controller();
    fs::create_directories(dst_);
    const struct {
        const char* name;
        int64_t doneAtCancel;
        int32_t result;
    } cases[] = {{"zero.bin", 0, 1}, {"exact.bin", int64_t(kMiB), 0}, {"plus.bin", int64_t(kMiB), 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        c->copyProgress = ZTProgress::Create(1, true);
        SEscapeScript::progress = &c->copyProgress;
        SEscapeScript::cancelAt = 0;
        std::vector<uint8_t> buffer(kMiB);
        int64_t done = 0, lastRefresh = 0;
        EXPECT_EQ(c->CopyFileWithProgress(W(dst_ + "/" + k.name), W(src_ + "/" + k.name), buffer, 0, done, lastRefresh),
                  k.result);
        EXPECT_EQ(done, k.doneAtCancel) << "the cancel is seen after the first chunk";
        c->copyProgress.reset();
    }
    // Without a cancel the file arrives whole, and a refresh time ahead of the clock is taken as past.
    SEscapeScript::cancelAt = -1;
    c->copyProgress = ZTProgress::Create(1, true);
    std::vector<uint8_t> buffer(kMiB);
    int64_t done = 0, lastRefresh = GetTickMilliseconds() + 1000000;
    EXPECT_EQ(c->CopyFileWithProgress(W(dst_ + "/plus.bin"), W(src_ + "/plus.bin"), buffer, 0, done, lastRefresh), 1);
    EXPECT_EQ(done, int64_t(kMiB + 1));
    EXPECT_LE(lastRefresh, GetTickMilliseconds());
    EXPECT_EQ(ReadBytes(dst_ + "/plus.bin"), ReadBytes(src_ + "/plus.bin"));
}

TEST_F(InfoAreaDataFolderCopy, ACancelInTheMiddleGivesWhatWasMadeTheSourcesHiddenAttributeAndLeavesTheSource) {
    MakeTree();
    for (int i = 0; i < 40; ++i) WriteBytes(src_ + "/many/f" + std::to_string(i) + ".dat", 4096);
    const auto before = Entries(src_);
    auto c = Controller();
    SEscapeScript::progress = &c->copyProgress;
    SEscapeScript::cancelAt = int64_t(kMiB);
    EXPECT_EQ(c->CopyFolderTree(W(dst_), W(src_)), 2);
    EXPECT_FALSE(c->copyProgress);
    EXPECT_EQ(Entries(src_), before);
    const auto copied = Entries(dst_);
    EXPECT_LT(copied.size(), before.size()) << "the copy stopped before the end";
    EXPECT_GT(copied.size(), 1u);
    for (const std::string& entry : copied) {
        EXPECT_EQ(IsFileHidden(W(dst_ + "/" + entry)), IsFileHidden(W(src_ + "/" + entry))) << entry;
        EXPECT_FALSE(IsFileReadOnly(W(dst_ + "/" + entry))) << entry << ": the caller can take it away";
    }
    EXPECT_FALSE(IsFileHidden(W(dst_))) << "the top folder too";

    // A cancel while the entries are collected copies nothing.
    fs::remove_all(dst_);
    SEscapeScript::cancelAt = 0;
    EXPECT_EQ(c->CopyFolderTree(W(dst_), W(src_)), 2);
    EXPECT_FALSE(fs::exists(dst_));
}

TEST_F(InfoAreaDataFolderCopy, AMissingSourceCopiesNothingAndAFailureAnswersZero) {
    auto c = Controller();
    EXPECT_EQ(c->CopyFolderTree(W(dst_), W(src_)), 1);
    EXPECT_FALSE(fs::exists(dst_));
    MakeTree();
    // A file where the destination folder must go.
    WriteBytes(dst_, 1);
    EXPECT_EQ(c->CopyFolderTree(W(dst_), W(src_)), 0);
    EXPECT_FALSE(c->copyProgress);
}

} // namespace
} // namespace infoareatest
