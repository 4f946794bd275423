// The library's process-wide objects and its error state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Source/ZTVessikLib/CRGlobalM.h"
#include "Source/ZTVessikLib/CrState.h"
#include "testkit/LoopbackServer.h"

using namespace Hevrin;

TEST(CrGlobals, BothObjectsAreBuiltAtStartWithTheirDefaults) {
    // Both pointers are asserted rather than expected, because the checks further down read
    // through them.
    ASSERT_NE(GetGlobalState(), nullptr);
    CRGlobalM* manager = GetGlobalManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(std::equal(std::begin(g_crSwitches), std::end(g_crSwitches), std::begin(kCrSwitchPattern)));
    // The defaults are compared exactly, with no tolerance, so a change in the last digit of the
    // angle fails here.
    EXPECT_EQ(manager->GetAngle(), 0.5235987755982984);
    EXPECT_EQ(manager->GetDistance(), 40.0);
    EXPECT_EQ(manager->GetFactor(), 0.5);
    EXPECT_EQ(manager->GetDefaultShader().colors[0], 0.75);
    EXPECT_NE(manager->GetRecords(), nullptr);
}

// A child process that fills the manager and exits under the leak checker, with memory that only globals
// hold counted as leaked. Other libraries keep such memory on purpose, so the report is searched for the
// library's own functions instead of being required empty.
TEST(CrGlobals, EverythingIsFreedAtExit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the child carries the leak checker only in plain builds";
#endif
    const char* bin = std::getenv("QV_TEST_BIN_DIR");
    ASSERT_TRUE(bin) << "QV_TEST_BIN_DIR is not set";
    const std::string dir = testkit::CurrentPrefix();
    const char* old = std::getenv("LSAN_OPTIONS");
    // The old value is copied because setenv may invalidate the pointer that getenv returned.
    const std::string previous = old ? old : "";
    // exitcode=0 keeps a leak from failing the child by itself, and log_path is only the start of
    // the report's file name, which is why the directory is searched below.
    setenv("LSAN_OPTIONS", ("use_globals=0:exitcode=0:log_path=" + dir + "/lsan").c_str(), 1);
    const bool ran = testkit::RunProgram({std::string(bin) + "/vessik_exit_child", dir + "/built"});
    // The environment is put back before the first assertion that could leave the test, so a
    // failed child does not pass its options on to later tests.
    if (old)
        setenv("LSAN_OPTIONS", previous.c_str(), 1);
    else
        unsetenv("LSAN_OPTIONS");
    ASSERT_TRUE(ran);
    std::ifstream marker(dir + "/built");
    std::string built;
    marker >> built;
    // The child ends before writing the marker if a check or the save fails, and the text read
    // then stays empty.
    EXPECT_EQ(built, "built") << "the child found the library's objects missing or wrong";

    std::string report;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().rfind("lsan", 0) == 0) {
            std::ifstream in(entry.path());
            report.append(std::istreambuf_iterator<char>(in), {});
        }
    // The deliberate leak must be in the report first; without it, the absence of the library's
    // names would prove nothing.
    ASSERT_NE(report.find("LeakCanary"), std::string::npos) << "no leak report with named functions:\n" << report;
    EXPECT_EQ(report.find("Hevrin"), std::string::npos) << report;
    EXPECT_EQ(report.find("ZTVessikLib/C"), std::string::npos) << report;
    EXPECT_EQ(report.find(" in main "), std::string::npos) << report;
}

TEST(CrErrorState, AFailedCheckRecordsThePlaceAndDetailFive) {
    CrClearError();
    CrFailCheck("Source/ZTVessikLib/CrMMorph", 429);
    // The pointer is fetched once and used to the end, so later errors must show in the same state
    // object.
    const CrGlobalState* state = GetGlobalState();
    EXPECT_EQ(state->status, kCrStatusFailed);
    EXPECT_EQ(state->detail, kCrDetailCheckFailed);
    EXPECT_EQ(state->errorObject, nullptr);
    EXPECT_STREQ(GetCheckMessage(), "Source/ZTVessikLib/CrMMorph 429");
    // A new error replaces the detail of the earlier one without a clear in between.
    CrSetError(kCrDetailOutOfMemory);
    EXPECT_EQ(state->detail, kCrDetailOutOfMemory);
    CrClearError();
    EXPECT_EQ(state->status, 0);
}
