/*
 * Runs a program on its own X display with LeakSanitizer logging to files, joins those files into
 * one string, and parses that text into leaks with their call stacks. The steps share nothing but
 * the folder: RunLeakProbe points the checker's log_path into it, LeakReports picks the files out
 * by name prefix, and LeaksIn works on text alone. Reports are complete only once the probe has
 * ended, so gather them after RunLeakProbe returns.
 */
#include "testkit/LeakReport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "testkit/LoopbackServer.h"
#include "testkit/XvfbServer.h"
#include "win32compat/testing/TestSettings.h"

namespace testkit {

std::vector<Leak> LeaksIn(const std::string& report) {
    std::vector<Leak> out;
    std::istringstream in(report);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        const auto leak = line.find("leak of ");
        if (leak != std::string::npos && line.find("allocated from") != std::string::npos) {
            // From "Direct leak of 48 byte(s) in 1 object(s) allocated from:" the 8 skips "leak of
            // " and the next space ends the size, giving "48".
            out.push_back({line.substr(leak + 8, line.find(' ', leak + 8) - (leak + 8)), {}});
            inside = true;
            continue;
        }
        const auto hash = line.find('#');
        // A line not led by '#' ends the stack, and frames are then ignored until another header.
        // As inside turns true only after a push, out.back() below has an entry.
        inside = inside && hash != std::string::npos && line.find_first_not_of(' ') == hash;
        if (!inside) continue;
        const auto named = line.find(" in ");
        const auto module = line.find('(');
        std::string frame = named != std::string::npos ? line.substr(named + 4)
                            : module != std::string::npos ? line.substr(module)
                                                          : std::string();
        // "main /src/a.c:5" becomes "main"; a frame with neither name nor module stays as an empty
        // string.
        frame = frame.substr(0, frame.find(' '));
        const bool allocator = frame.rfind("__interceptor_", 0) == 0 || frame == "malloc" || frame == "calloc" ||
                               frame == "realloc" || frame == "strdup";
        // Allocator names are dropped only until another frame is kept; one deeper in the stack
        // stays.
        if (!(allocator && out.back().functions.empty())) out.back().functions.push_back(frame);
    }
    return out;
}

std::string LeakReports(const std::string& folder, const std::string& prefix) {
    std::string report;
    std::error_code error;
    // With the error code, a folder that cannot be opened yields an empty report.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) {
            std::ifstream in(entry.path());
            report.append(std::istreambuf_iterator<char>(in), {});
        }
    return report;
}

bool RunLeakProbe(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                  std::string& why) {
    const char* bin = std::getenv("QV_TEST_BIN_DIR");
    if (!bin) {
        why = "QV_TEST_BIN_DIR is not set";
        return false;
    }
    std::vector<std::string> argv{std::string(bin) + "/" + program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::string xvfbProgram = xvfb::FindProgram();
    if (xvfbProgram.empty()) {
        why = "Xvfb is not installed";
        return false;
    }
    xvfb::Server server;
    if (!server.Start(xvfbProgram)) {
        why = "Xvfb did not start";
        return false;
    }
    const std::string home = folder + "/gtk";
    // Held until return, so the settings outlast the probe's run.
    std::vector<std::unique_ptr<w32c::testsettings::ScopedSetting>> variables;
    auto set = [&](const char* name, const std::string& value) {
        variables.push_back(std::make_unique<w32c::testsettings::ScopedSetting>(name, value.c_str()));
    };
    set("LSAN_OPTIONS", "exitcode=0:log_path=" + folder + "/lsan");
    set("DISPLAY", server.Name());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) set(name, home);
    set("GSETTINGS_BACKEND", "memory");
    set("NO_AT_BRIDGE", "1");
    set("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
    // With exitcode=0 above, leaks found do not fail the run.
    if (!RunProgram(argv)) {
        why = "the probe failed or did not end in time";
        return false;
    }
    return true;
}

} // namespace testkit
