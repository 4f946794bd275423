// The first-launch copy through its real modal window: copy jobs on the job thread, the bar's maximum and
// values, the copies compared by Python's filecmp, and pairs passed over or failing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "framework/app/ZTJob.h"
#include "framework/app/ZTJobThread.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/ui/controls/ZTInitializeLaunchFileCopy.h"
#include "framework/ui/controls/ZTProgressBar.h"
#include "framework/ui/tests/JobModalTestKit.h"
#include "framework/ui/tests/ViewFactoriesTestKit.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "framework/ui/view/ZTFileCopy.h"
#include "testkit/FullRecordingContext.h"
#include "testkit/PythonOracle.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;

namespace launchcopytest {

// Names a file below the test's current prefix as the host sees it; Win names the same file as a
// Windows path. Files are written and compared through the host path and copied through the
// Windows one.
std::string HostPath(const std::string& relative) { return testkit::CurrentPrefix() + "/" + relative; }

std::shared_ptr<ZTString> Win(const std::string& relative) {
    return std::make_shared<ZTString>(std::u16string_view(w32c::ToWindowsPath(HostPath(relative))));
}

// The seed fixes the bytes, so a run can be repeated, and a seed of its own for each file lets the
// comparison notice a copy made from the wrong source. The stream is a temporary that closes at
// the end of its statement, so the data is on disk before the copy starts.
void WriteFile(const std::string& relative, size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = char(random() & 0xFF);
    std::ofstream(HostPath(relative), std::ios::binary) << bytes;
}

// The copier with each progress value noted after it handled a report.
class RecordingCopy : public ZTInitializeLaunchFileCopy {
public:
    // The base class must handle the report first, since that is what moves the bar; reading the
    // value earlier would pair each report with the value of the one before. The result is passed
    // on unchanged.
    uint32_t HandleCopyEvent(ZTEvent& event) override {
        const uint32_t handled = ZTInitializeLaunchFileCopy::HandleCopyEvent(event);
        if (const auto bar = std::dynamic_pointer_cast<ZTProgressBar>(GetProgressBar())) {
            SFileCopyParameter record;
            GetFileCopyParameter(record, event);
            if (ZTJob::GetResultCode(event) == ZTJob::kResultProgress && record.stage == kFileCopyCopying && record.source)
                values.push_back({testkit::Units(*record.source), bar->GetValue()});
            // Any result other than progress counts as the end of one copy, whether it worked or
            // failed.
            if (ZTJob::GetResultCode(event) != ZTJob::kResultProgress) ++copies;
            total = bar->GetTotal();
        }
        return handled;
    }
    // (source, value)
    std::vector<std::pair<std::string, int64_t>> values;
    int copies = 0;
    // Starts at a value no bar total in these tests has, so a run without reports cannot pass for
    // a total of 0 or 200.
    int64_t total = -1;
};

class LaunchFileCopy : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        w32c::testinput::SetDesktop("1600x1000@96");
        ResetScreenScaleForTesting();
        InitializeScreenResolution();
        // The message window exists before the job thread starts and outlives it, because the
        // thread's reports and the notice of its end are seen by handling messages.
        messages = std::make_unique<apptest::TestMessageWindow>();
        factories.emplace();
        ZTJobThread::Create();
        // Each report moves the clock on, so that progress is posted during a copy, not only at its end.
        SetFileCopyReportHook([](const SFileCopyParameter&, int32_t) { w32c::clock::Advance(30); });
    }
    void TearDown() override {
        SetFileCopyReportHook(nullptr);
        ZTJobThread::RequestQuit();
        // The quit is only a request. Messages are handled until the thread's end is noticed, and
        // only then are the thread object, the factories and the message window taken down.
        messages->PumpUntil([&] { return messages->jobThreadEnded; }, "the job thread's end");
        ZTJobThread::Destroy();
        factories.reset();
        messages.reset();
        WindowTest::TearDown();
        ResetScreenScaleForTesting();
    }
    // Each pair "source|copy" answers "same" or what differs, in one call.
    static std::vector<std::string> Compare(const std::vector<std::pair<std::string, std::string>>& pairs) {
        std::vector<std::string> lines;
        for (const auto& [a, b] : pairs) lines.push_back(HostPath(a) + "|" + HostPath(b));
        // A file is compared byte by byte, since shallow=False keeps filecmp from trusting equal
        // size and time. Folders must hold the same names, and cmpfiles must return empty lists of
        // mismatches and errors, then each common subfolder is compared in the same way. The two
        // paths are split at the bar character, so neither may contain one.
        return testkit::RunPython(R"PY(
import filecmp, os, sys
def same_tree(a, b):
    if os.path.isfile(a):
        return os.path.isfile(b) and filecmp.cmp(a, b, shallow=False)
    d = filecmp.dircmp(a, b)
    if d.left_only or d.right_only or d.funny_files:
        return False
    if filecmp.cmpfiles(a, b, d.common_files, shallow=False)[1:] != ([], []):
        return False
    return all(same_tree(os.path.join(a, s), os.path.join(b, s)) for s in d.common_dirs)
for line in sys.stdin:
    a, b = line.rstrip("\n").split("|")
    print("same" if os.path.exists(b) and same_tree(a, b) else "differs")
)PY",
                                  lines);
    }

    std::unique_ptr<apptest::TestMessageWindow> messages;
    // Optional so that the factories are made in SetUp and released in TearDown at a chosen point,
    // not with the fixture object.
    std::optional<factorytest::ViewFactories> factories;
};

} // namespace launchcopytest

using namespace launchcopytest;

TEST_F(LaunchFileCopy, ThreePairsRunTheBarToTwoHundredAndAreCopiedExactly) {
    mkdir(HostPath("tree").c_str(), 0755);
    mkdir(HostPath("tree/inner").c_str(), 0755);
    WriteFile("tree/inner/a.bin", 700000, 1);
    WriteFile("tree/b.bin", 500000, 2);
    WriteFile("one.bin", 900000, 3);
    WriteFile("two.bin", 600000, 4);
    testkit::ScriptedModal script;
    // Run stays in its modal loop until the copies are done, so the reports have to be handled
    // from inside the loop, by this scripted answer.
    script.Then(jobmodaltest::PumpUntilModalEnds(*messages));
    RecordingCopy copy;
    EXPECT_TRUE(copy.Run({Win("tree"), Win("one.bin"), Win("two.bin")},
                         {Win("tree-copy"), Win("one-copy.bin"), Win("two-copy.bin")}));
    EXPECT_EQ(copy.total, 200) << "two pairs queued when the first began";
    EXPECT_EQ(copy.copies, 3);
    // For each source's index, the lowest and the highest bar value seen while it was being
    // copied.
    std::map<int, std::pair<int64_t, int64_t>> range;
    const std::string sources[] = {testkit::Units(*Win("tree")), testkit::Units(*Win("one.bin")),
                                   testkit::Units(*Win("two.bin"))};
    for (const auto& [source, value] : copy.values) {
        // A source that matches none of the three gets index 3, which would make a fourth entry
        // and fail the size check below.
        const int index = int(std::find(std::begin(sources), std::end(sources), source) - std::begin(sources));
        // The first value seen becomes both ends of the range; later ones only widen it.
        auto& r = range.try_emplace(index, value, value).first->second;
        r.first = std::min(r.first, value);
        r.second = std::max(r.second, value);
    }
    ASSERT_EQ(range.size(), 3u) << "every copy reported progress";
    EXPECT_GE(range[0].first, 0);
    EXPECT_LE(range[0].second, 100);
    EXPECT_LT(range[0].first, 100) << "the first copy ran through values below its end";
    // Each copy adds 100 to the bar: the first runs from 0 to 100 and the second from 100 to 200.
    // The total counts only the two pairs queued behind the first, so the third has no room left
    // and stays at 200.
    EXPECT_GE(range[1].first, 100);
    EXPECT_LE(range[1].second, 200);
    EXPECT_GE(range[2].first, 200) << "the last copy stays at the maximum";
    EXPECT_EQ(Compare({{"tree", "tree-copy"}, {"one.bin", "one-copy.bin"}, {"two.bin", "two-copy.bin"}}),
              (std::vector<std::string>{"same", "same", "same"}));
    EXPECT_FALSE(copy.GetWindow()->HasPlatformWindow()) << "the window closed";
}

TEST_F(LaunchFileCopy, AMissingPairIsPassedOverAndAFailingCopyIsReported) {
    WriteFile("one.bin", 1000, 5);
    WriteFile("two.bin", 1000, 6);
    mkdir(HostPath("folder").c_str(), 0755);
    WriteFile("folder/x.bin", 1000, 7);
    // A folder cannot replace a file standing at its destination.
    WriteFile("blocked", 10, 8);
    {
        testkit::ScriptedModal script;
        script.Then(jobmodaltest::PumpUntilModalEnds(*messages));
        ZTInitializeLaunchFileCopy copy;
        // The pair with the null source makes Run answer false, but it does not stop the pair
        // after it: two.bin is still copied.
        EXPECT_FALSE(copy.Run({Win("one.bin"), nullptr, Win("two.bin")},
                              {Win("one-copy.bin"), Win("nowhere"), Win("two-copy.bin")}));
    }
    EXPECT_EQ(Compare({{"one.bin", "one-copy.bin"}, {"two.bin", "two-copy.bin"}}),
              (std::vector<std::string>{"same", "same"}));
    {
        testkit::ScriptedModal script;
        script.Then(jobmodaltest::PumpUntilModalEnds(*messages));
        ZTInitializeLaunchFileCopy copy;
        // The first pair fails because a plain file stands where the folder should go. The result
        // is false, and one.bin must arrive all the same.
        EXPECT_FALSE(copy.Run({Win("folder"), Win("one.bin")}, {Win("blocked"), Win("one-again.bin")}));
    }
    EXPECT_EQ(Compare({{"one.bin", "one-again.bin"}}), (std::vector<std::string>{"same"})) << "the copy went on";
    {
        testkit::ScriptedModal script;
        script.Then(jobmodaltest::PumpUntilModalEnds(*messages));
        EXPECT_TRUE(CopyPathsWithProgress({Win("single-copy.bin")}, {Win("two.bin")})) << "destinations first";
    }
    EXPECT_EQ(Compare({{"two.bin", "single-copy.bin"}}), (std::vector<std::string>{"same"}));
}

TEST_F(LaunchFileCopy, EmptyListsShowAndCloseTheWindowWithoutALoop) {
    // No modal answer is scripted: a loop would fail the test.
    testkit::ScriptedModal script;
    ZTInitializeLaunchFileCopy copy;
    // With nothing to copy there is nothing to fail, so the answer is true. The window object is
    // still there afterwards, while its platform window is gone.
    EXPECT_TRUE(copy.Run({}, {}));
    ASSERT_TRUE(copy.GetWindow());
    EXPECT_FALSE(copy.GetWindow()->HasPlatformWindow());
    ASSERT_TRUE(copy.GetProgressBar()) << "the package's layout holds the placeholder";
    EXPECT_EQ(GetProgressBarTotal(copy.GetProgressBar()), 0);
    EXPECT_EQ(testkit::Units(copy.GetWindow()->GetTitle()), "Quilvane");
}
