// The extracted-folder checker against folders made by hand, one row per way a folder is not one version.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/library/tests/ZipTestKit.h"
#include "testkit/CheckerFindings.h"
#include "testkit/ExtractedFolderChecker.h"
#include "testkit/ResidentMemory.h"
#include "testkit/SideNames.h"

namespace {

namespace fs = std::filesystem;

// Checks the test helper that decides whether a folder holds exactly the old version or exactly
// the new one. Each test makes a folder from a map of names to bytes, changes it and compares the
// joined findings, where an empty text means that the folder passed. Tests about a user's own
// files first read the folder into a version and then pass that version as both old and new, so
// that a finding can come only from the later change. The rows at the end each name one finding
// that a wrong folder must give.
const testkit::FolderVersion kOld = {{"a.txt", "old a"}, {"sub/b.txt", "old b"}, {"gone.txt", "only old"}};
// The two versions cover each case once: a.txt and sub/b.txt are in both with different content,
// gone.txt is in the old one only and sub/c.txt in the new one only.
const testkit::FolderVersion kNew = {{"a.txt", "new a"}, {"sub/b.txt", "new b"}, {"sub/c.txt", "only new"}};

void Make(const std::string& folder, const testkit::FolderVersion& files) {
    // The tests share one folder path, so what an earlier call left there has to go first; a
    // leftover file would be reported as of neither version.
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& [name, bytes] : files) ziptest::WriteFile(folder + "/" + name, bytes);
}

// files gives the plain files of the folder. extra runs after they are written and adds what
// should not come from that map, such as a link; it may be null. finding is a part of the expected
// text, not the whole of it.
struct Folder {
    const char* name;
    std::function<testkit::FolderVersion()> files;
    std::function<void(const std::string&)> extra;
    const char* finding;
    // GoogleTest finds this by argument lookup and prints the row's name instead of the bytes of
    // the object.
    friend void PrintTo(const Folder& f, std::ostream* os) { *os << f.name; }
};

// Used by TEST_F and TEST_P alike. GetParam has a value only in the TEST_P test, so the others
// must not call it.
class ExtractedFolderCheckerTest : public ::testing::TestWithParam<Folder> {
protected:
    const std::string folder = ziptest::Root() + "/folder";
};

TEST_F(ExtractedFolderCheckerTest, EitherVersionWholePasses) {
    for (const auto* version : {&kOld, &kNew}) {
        Make(folder, *version);
        EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(folder, kOld, kNew)), "");
    }
}

// A user's file as large as a video beside the versions is known by its size and ends, not read whole: the
// check costs little memory, and a byte changed at either end is still found.
TEST_F(ExtractedFolderCheckerTest, ALargeFileIsCheckedWithoutBeingReadWhole) {
    Make(folder, kOld);
    const std::string large = folder + "/" + testkit::LargeSideNamedFiles().front().form("a.txt");
    ASSERT_TRUE(testkit::MakeSparseFile(large, testkit::kLargeSideNamedBytes));
    // The peak is reset and read just before the folder is, so the difference below is what
    // ReadFolderVersion adds.
    testkit::ResetPeak();
    [[maybe_unused]] const long start = testkit::PeakKiB();
    const testkit::FolderVersion old = testkit::ReadFolderVersion(folder);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // 64 * 1024 KiB is 64 MiB. The bound is left out under the address and thread sanitizers,
    // whose own bookkeeping raises the memory use.
    constexpr long kBoundKiB = 64 * 1024;
    EXPECT_LT(testkit::PeakKiB() - start, kBoundKiB) << "the large file was read whole";
#endif
    EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(folder, old, old)), "");
    {
        // Opening for both reading and writing keeps the content; an output stream alone would
        // empty the file. The write replaces the last byte, so the size stays the same, and the
        // block closes the stream before the check.
        std::fstream end(large, std::ios::in | std::ios::out | std::ios::binary);
        end.seekp(std::streamoff(testkit::kLargeSideNamedBytes - 1));
        end.put('x');
    }
    EXPECT_NE(testkit::JoinedFindings(testkit::CheckExtractedFolder(folder, old, old)), "") << "a changed last byte";
    fs::remove_all(folder);
}

// A program that writes into the middle of a large file and sets its times back leaves its size, ends and last
// write time as they were: the change is still found.
TEST_F(ExtractedFolderCheckerTest, ALargeFileWrittenInTheMiddleWithItsTimesSetBackIsReported) {
    Make(folder, kOld);
    const std::string large = folder + "/big.bin";
    ASSERT_TRUE(testkit::MakeSparseFile(large, testkit::kLargeSideNamedBytes));
    const testkit::FolderVersion old = testkit::ReadFolderVersion(folder);
    // The times are taken before the write, to be put back after it.
    struct stat st {};
    ASSERT_EQ(stat(large.c_str(), &st), 0);
    {
        std::fstream mid(large, std::ios::in | std::ios::out | std::ios::binary);
        mid.seekp(std::streamoff(testkit::kLargeSideNamedBytes / 2));
        mid.put('x');
    }
    // The order is access time, then modification time, as utimensat expects. The stream is closed
    // by then, since a later flush would set a new modification time. utimensat cannot set the
    // change time, which still moves.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, large.c_str(), times, 0), 0);
    EXPECT_NE(testkit::JoinedFindings(testkit::CheckExtractedFolder(folder, old, old)), "") << "a changed middle byte";
    fs::remove_all(folder);
}

// A user's link beside the versions given another target, or replaced by a pipe, is a changed entry.
TEST_F(ExtractedFolderCheckerTest, ALinkRetargetedOrReplacedByAPipeIsReported) {
    Make(folder, kOld);
    const std::string link = folder + "/a.txt.0.kept";
    // The target does not exist and need not: the link itself is the entry, recorded with the
    // folder, and fs::remove below takes away the link and not what it points to.
    fs::create_symlink("elsewhere", link);
    const testkit::FolderVersion old = testkit::ReadFolderVersion(folder);
    fs::remove(link);
    fs::create_symlink("somewhere else", link);
    EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(folder, old, old)),
              "a.txt.0.kept: of neither version (a side file or record left?)");
    fs::remove(link);
    // Opening a pipe for reading blocks until a writer comes, so the check has to tell by the
    // entry's type; reading it like a file would hang the test.
    ASSERT_EQ(mkfifo(link.c_str(), 0644), 0);
    EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(folder, old, old)),
              "a.txt.0.kept: of neither version (a side file or record left?)");
    fs::remove_all(folder);
}

// The side-name tables' forms, which the extractor's tests put beside nested targets, stand in the target's
// own folder, as the writers make them there.
TEST(SideNameTables, EveryFormStandsBesideATargetAtTheTopOrBelowFolders) {
    // The folder e.f has a dot and the leaves have a leading dot or several, so a form that splits
    // the whole path at a dot would put its name in the wrong place.
    for (const std::string& folder : {std::string(), std::string("d/"), std::string("d/e.f/g/")}) {
        for (const std::string& leaf : {std::string("x.png"), std::string(".hidden"), std::string("a.b.c")}) {
            const std::string target = folder + leaf;
            std::vector<std::pair<std::string, std::string>> forms;
            for (const auto& form : testkit::SideNameForms()) forms.emplace_back(form.what, form.form(target));
            for (const auto& large : testkit::LargeSideNamedFiles()) forms.emplace_back(large.what, large.form(target));
            for (const auto& [what, side] : forms) {
                SCOPED_TRACE(target + ", " + what + ": " + side);
                EXPECT_EQ(side.compare(0, folder.size(), folder), 0);
                // For the target d/e.f/g/x.png the search starts after "d/e.f/g/"; a slash found
                // there would mean that the side file stands in a folder further down.
                EXPECT_EQ(side.find('/', folder.size()), std::string::npos);
                EXPECT_NE(side, target);
            }
        }
    }
}

TEST_P(ExtractedFolderCheckerTest, IsReportedWithItsPath) {
    Make(folder, GetParam().files());
    // An empty function tests false, so rows with nullptr skip this step.
    if (GetParam().extra) GetParam().extra(folder);
    const std::string findings = testkit::JoinedFindings(testkit::CheckExtractedFolder(folder, kOld, kNew));
    EXPECT_NE(findings.find(GetParam().finding), std::string::npos) << GetParam().name << ":\n" << findings;
}

// The first two rows use the same folder, because one mix must give two findings: one for the
// folder as a whole and one for the file with old content. In the link row sub/b.txt is left out
// of the files so that its path is free for the link, while sub/c.txt makes the folder sub exist.
// The tests are named by index, as Row0, Row1 and so on, because GoogleTest allows no spaces in a
// name.
INSTANTIATE_TEST_SUITE_P(
    OneRowPerWay, ExtractedFolderCheckerTest,
    ::testing::Values(
        Folder{"a mix", [] { return testkit::FolderVersion{{"a.txt", "new a"}, {"sub/b.txt", "old b"}, {"sub/c.txt", "only new"}}; },
               nullptr, "folder: a mix of the old version and the new"},
        Folder{"the old content kept", [] { return testkit::FolderVersion{{"a.txt", "new a"}, {"sub/b.txt", "old b"}, {"sub/c.txt", "only new"}}; },
               nullptr, "sub/b.txt: the old content where the new version has another"},
        Folder{"an old file beside the new version",
               [] {
                   // Starts from the whole new version, so the one added file is the only thing
                   // wrong.
                   testkit::FolderVersion v = kNew;
                   v["gone.txt"] = "only old";
                   return v;
               },
               nullptr, "gone.txt: a file of the old version only, left beside the new"},
        Folder{"a side file left", [] { return kNew; },
               [](const std::string& f) { ziptest::WriteFile(f + "/sub/.b.txt.0", "old b"); },
               "sub/.b.txt.0: of neither version"},
        Folder{"a link where a file was", [] { return testkit::FolderVersion{{"a.txt", "new a"}, {"sub/c.txt", "only new"}}; },
               [](const std::string& f) { fs::create_symlink(f + "/a.txt", f + "/sub/b.txt"); }, "sub/b.txt: of neither version"},
        Folder{"a file missing", [] { return testkit::FolderVersion{{"a.txt", "new a"}, {"sub/b.txt", "new b"}}; }, nullptr,
               "sub/c.txt: missing, though the new version holds it"}),
    [](const ::testing::TestParamInfo<Folder>& info) { return "Row" + std::to_string(info.index); });

} // namespace
