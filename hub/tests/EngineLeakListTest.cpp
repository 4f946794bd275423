// The engine program's leak list and count hide what the web engine, its script engine and the toolkit
// make as they start and run and keep until the process ends, never what a handler of the engine's own
// loses: a result's text, a script context it made, a font match it asked for. Under the full unwinding
// the engine asks for, the libraries' frames are in each lost block's stack.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/LeakReport.h"
#include "testkit/TempPrefix.h"
#include "testkit/XvfbServer.h"
#include "win32compat/kernel/SanitizerBuild.h"

TEST(EngineLeakList, EachLossOfTheEnginesIsReportedAndNothingTheLibrariesKeep) {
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
    const char* const losses[] = {"ProbeLoseResultText", "ProbeLoseScriptContext", "ProbeLoseFontMatch"};
    auto lostBy = [&](const testkit::Leak& leak) -> std::string {
        for (const std::string& function : leak.functions)
            for (const char* loss : losses)
                if (function.find(loss) != std::string::npos) return loss;
        return {};
    };
    for (const char* loss : losses) {
        bool found = false;
        for (const testkit::Leak& leak : leaks) found = found || lostBy(leak) == loss;
        EXPECT_TRUE(found) << "no leak lost by " << loss << " in:\n" << report;
    }
    for (const testkit::Leak& leak : leaks)
        EXPECT_FALSE(lostBy(leak).empty()) << "a leak of " << leak.size << " bytes not lost by the probe in:\n" << report;
}
