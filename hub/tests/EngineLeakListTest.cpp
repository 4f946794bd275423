// The engine program's leak list hides what the web engine, its script engine and the toolkit make as they
// start and keep until the process ends, never a lost result of the engine's own, under the full
// unwinding the engine asks for, where the script engine's frames are in the lost text's stack.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/LeakReport.h"
#include "testkit/TempPrefix.h"
#include "testkit/XvfbServer.h"
#include "win32compat/kernel/SanitizerBuild.h"

TEST(EngineLeakList, ALostResultOfTheEnginesIsReportedAndNothingTheWebEngineKeeps) {
#if !QV_ADDRESS_CHECKER
    GTEST_SKIP() << "the probe is built only with the address checker";
#endif
    if (xvfb::FindProgram().empty()) GTEST_SKIP() << "Xvfb is not installed";
    const std::string dir = testkit::CurrentPrefix();
    std::string why;
    ASSERT_TRUE(testkit::RunLeakProbe("engine_leak_probe", {dir + "/lost"}, dir, why)) << why;
    ASSERT_TRUE(std::filesystem::exists(dir + "/lost")) << "the probe ended before it lost its result";

    const std::string report = testkit::LeakReports(dir, "lsan");
    const std::vector<testkit::Leak> leaks = testkit::LeaksIn(report);
    ASSERT_EQ(leaks.size(), 1u) << "only the probe's lost result may be reported:\n" << report;
    bool ours = false;
    for (const std::string& function : leaks[0].functions) ours = ours || function.find("ProbeLoseResultText") != std::string::npos;
    EXPECT_TRUE(ours) << "the leak is not the probe's lost result:\n" << report;
}
