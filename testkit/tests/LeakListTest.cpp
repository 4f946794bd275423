// The leak checker's list of the test programs hides what libraries keep until the process ends, never a
// leak of our own code that a library's loop or signal called (also the file chooser's), nor a block GLib
// or fontconfig made for our code; the font engine's use of fontconfig loses nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/LoopbackServer.h"
#include "testkit/TempPrefix.h"
#include "testkit/XvfbServer.h"
#include "win32compat/testing/TestSettings.h"

namespace {

using w32c::testsettings::ScopedSetting;

struct Leak {
    std::string size;
    std::vector<std::string> functions;  // the stack's frames below the allocator, in order
};

// Each leak of the report, with the function (or, for a frame without one, the module) of each frame.
std::vector<Leak> Leaks(const std::string& report) {
    std::vector<Leak> out;
    std::istringstream in(report);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        const auto leak = line.find("leak of ");
        if (leak != std::string::npos && line.find("allocated from") != std::string::npos) {
            out.push_back({line.substr(leak + 8, line.find(' ', leak + 8) - (leak + 8)), {}});
            inside = true;
            continue;
        }
        const auto hash = line.find('#');
        inside = inside && hash != std::string::npos && line.find_first_not_of(' ') == hash;
        if (!inside) continue;
        const auto named = line.find(" in ");
        const auto module = line.find('(');
        std::string frame = named != std::string::npos ? line.substr(named + 4)
                            : module != std::string::npos ? line.substr(module)
                                                          : std::string();
        frame = frame.substr(0, frame.find(' '));
        const bool allocator = frame.rfind("__interceptor_", 0) == 0 || frame == "malloc" || frame == "calloc" ||
                               frame == "realloc" || frame == "strdup";
        if (!(allocator && out.back().functions.empty())) out.back().functions.push_back(frame);
    }
    return out;
}

} // namespace

TEST(LeakCheckerList, LeaksOfOurCodeAndOfWhatGLibAndFontconfigMadeForItAreReportedAndNoOther) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the probe is built only with the address checker";
#endif
    const char* bin = std::getenv("QV_TEST_BIN_DIR");
    ASSERT_TRUE(bin) << "QV_TEST_BIN_DIR is not set";
    const std::string dir = testkit::CurrentPrefix();
    const std::string xvfbProgram = xvfb::FindProgram();
    if (xvfbProgram.empty()) GTEST_SKIP() << "Xvfb is not installed";
    xvfb::Server server;
    ASSERT_TRUE(server.Start(xvfbProgram));
    // The probe's chooser: on the private server, with the toolkit's settings and caches in the data root.
    const std::string home = dir + "/gtk";
    std::vector<std::unique_ptr<ScopedSetting>> variables;
    auto set = [&](const char* name, const std::string& value) {
        variables.push_back(std::make_unique<ScopedSetting>(name, value.c_str()));
    };
    set("LSAN_OPTIONS", "exitcode=0:log_path=" + dir + "/lsan");
    set("DISPLAY", server.Name());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) set(name, home);
    set("GSETTINGS_BACKEND", "memory");
    set("NO_AT_BRIDGE", "1");
    const bool ran = testkit::RunProgram({std::string(bin) + "/leak_list_probe", "--qv-child=LeakListProbe",
                                          dir + "/ran", std::string(bin) + "/QvFileChooser.so", dir});
    variables.clear();
    ASSERT_TRUE(ran);
    ASSERT_TRUE(std::filesystem::exists(dir + "/ran")) << "the probe ended before its leaks";

    std::string report;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().rfind("lsan", 0) == 0) {
            std::ifstream in(entry.path());
            report.append(std::istreambuf_iterator<char>(in), {});
        }
    const std::vector<Leak> leaks = Leaks(report);
    // The first frame below the allocator is ours, or the library function our frame called; a block
    // g_strdup took from g_malloc has no frame past g_malloc, GLib being built without frame pointers.
    const std::pair<std::string, std::string> expected[] = {
        {"3333", "ProbeLeakInPlainCode"},
        {"6666", "ProbeLeakInChooserServe"},
        {"1111", "ProbeLeakInIdleHandler"},
        {"2222", "ProbeLeakInSignalHandler"},
        {"5555", "g_malloc0"},
        {"4444", "g_malloc"},
        {"", "FcPatternCreate"},
        {"", "FcFontSetCreate"},
    };
    auto matches = [](const Leak& leak, const std::string& size, const std::string& function) {
        return (size.empty() || leak.size == size) && !leak.functions.empty() &&
               leak.functions.front().find(function) != std::string::npos;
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
