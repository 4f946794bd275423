// The leak checker's list of the test programs hides what libraries keep until the process ends, never a
// leak of our own code that a library's loop or signal called.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/LoopbackServer.h"
#include "testkit/TempPrefix.h"

namespace {

// The first frame of each leak's stack that is not the allocator, by the leak's size.
std::vector<std::pair<std::string, std::string>> TopFrames(const std::string& report) {
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream in(report);
    std::string line, size;
    bool looking = false;
    while (std::getline(in, line)) {
        const auto leak = line.find("leak of ");
        if (leak != std::string::npos && line.find("allocated from") != std::string::npos) {
            size = line.substr(leak + 8, line.find(' ', leak + 8) - (leak + 8));
            looking = true;
            continue;
        }
        if (!looking || line.find(" in ") == std::string::npos || line.find('#') == std::string::npos) continue;
        const std::string function = line.substr(line.find(" in ") + 4);
        if (function.rfind("malloc", 0) == 0 || function.rfind("__interceptor_malloc", 0) == 0) continue;
        out.emplace_back(size, function.substr(0, function.find(' ')));
        looking = false;
    }
    return out;
}

} // namespace

TEST(LeakCheckerList, LeaksOfOurHandlersInsideGLibAndGtkAreReportedWithTheHandlerOnTop) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the probe is built only with the address checker";
#endif
    const char* bin = std::getenv("QV_TEST_BIN_DIR");
    ASSERT_TRUE(bin) << "QV_TEST_BIN_DIR is not set";
    const std::string dir = testkit::CurrentPrefix();
    const char* old = std::getenv("LSAN_OPTIONS");
    const std::string previous = old ? old : "";
    setenv("LSAN_OPTIONS", ("exitcode=0:log_path=" + dir + "/lsan").c_str(), 1);
    const bool ran =
        testkit::RunProgram({std::string(bin) + "/leak_list_probe", "--qv-child=LeakListProbe", dir + "/ran"});
    if (old)
        setenv("LSAN_OPTIONS", previous.c_str(), 1);
    else
        unsetenv("LSAN_OPTIONS");
    ASSERT_TRUE(ran);
    ASSERT_TRUE(std::filesystem::exists(dir + "/ran")) << "the probe ended before its leaks";

    std::string report;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().rfind("lsan", 0) == 0) {
            std::ifstream in(entry.path());
            report.append(std::istreambuf_iterator<char>(in), {});
        }
    const auto tops = TopFrames(report);
    const std::pair<std::string, std::string> expected[] = {
        {"3333", "ProbeLeakInPlainCode"},
        {"1111", "ProbeLeakInIdleHandler"},
        {"2222", "ProbeLeakInSignalHandler"},
    };
    for (const auto& [size, function] : expected) {
        bool found = false;
        for (const auto& [s, f] : tops) found = found || (s == size && f.find(function) != std::string::npos);
        EXPECT_TRUE(found) << "no leak of " << size << " bytes allocated by " << function << " in:\n" << report;
    }
}
