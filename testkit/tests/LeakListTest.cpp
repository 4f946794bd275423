// The leak checker's list of the test programs hides what libraries keep until the process ends, never a
// leak of our own code that a library's loop or signal called (also the file chooser's loop, through the
// chooser's serving call or a source of ours, and what the C library made there for that source), nor a
// block GLib or fontconfig made for our code; the font engine's use of fontconfig loses nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/LeakReport.h"
#include "testkit/TempPrefix.h"
#include "testkit/XvfbServer.h"

using testkit::Leak;

TEST(LeakCheckerList, LeaksOfOurCodeAndOfWhatGLibAndFontconfigMadeForItAreReportedAndNoOther) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the probe is built only with the address checker";
#endif
    if (xvfb::FindProgram().empty()) GTEST_SKIP() << "Xvfb is not installed";
    const char* bin = std::getenv("QV_TEST_BIN_DIR");
    ASSERT_TRUE(bin) << "QV_TEST_BIN_DIR is not set";
    const std::string dir = testkit::CurrentPrefix();
    // The probe's chooser runs on the probe's server, with the toolkit's settings and caches in the data root.
    std::string why;
    ASSERT_TRUE(testkit::RunLeakProbe(
        "leak_list_probe", {"--qv-child=LeakListProbe", dir + "/ran", std::string(bin) + "/QvFileChooser.so", dir}, dir, why))
        << why;
    ASSERT_TRUE(std::filesystem::exists(dir + "/ran")) << "the probe ended before its leaks";

    const std::string report = testkit::LeakReports(dir, "lsan");
    const std::vector<Leak> leaks = testkit::LeaksIn(report);
    // The first frame below the allocator and the checker's own functions is ours, or the library
    // function our frame called; a block g_strdup took from g_malloc has no frame past g_malloc, nor the
    // one asprintf made past the C library, both built without frame pointers.
    const std::pair<std::string, std::string> expected[] = {
        {"3333", "ProbeLeakInPlainCode"},
        {"6666", "ProbeLeakInChooserServe"},
        {"7777", "ProbeLeakInIdleUnderChooser"},
        {"8881", "ProbeLeakOfStrndupUnderChooser"},
        {"8888", "__vasprintf_internal"},
        {"4097", "ProbeLeakOfRealpathUnderChooser"},
        {"4097", "ProbeLeakOfRealpathInTailCallUnderChooser"},
        {"1111", "ProbeLeakInIdleHandler"},
        {"2222", "ProbeLeakInSignalHandler"},
        {"5555", "g_malloc0"},
        {"4444", "g_malloc"},
        {"", "FcPatternCreate"},
        {"", "FcFontSetCreate"},
    };
    auto matches = [](const Leak& leak, const std::string& size, const std::string& function) {
        auto caller = leak.functions.begin();
        while (caller != leak.functions.end() && caller->rfind("__interceptor_", 0) == 0) ++caller;
        return (size.empty() || leak.size == size) && caller != leak.functions.end() &&
               caller->find(function) != std::string::npos;
    };
    for (const auto& [size, function] : expected) {
        bool found = false;
        for (const Leak& leak : leaks) found = found || matches(leak, size, function);
        EXPECT_TRUE(found) << "no leak of " << size << " bytes allocated by " << function << " in:\n" << report;
    }
    // Nothing else: not the quark block GLib drops on purpose (its report would take the g_strdup one's
    // place, both ending at g_malloc), nor the font engine's configuration or fontconfig's own state.
    for (const Leak& leak : leaks) {
        bool probes = false;
        for (const auto& [size, function] : expected) probes = probes || matches(leak, size, function);
        EXPECT_TRUE(probes) << "a leak of " << leak.size << " bytes not made by the probe in:\n" << report;
    }
    EXPECT_EQ(leaks.size(), std::size(expected)) << report;
}
