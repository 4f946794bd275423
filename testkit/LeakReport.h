#pragma once
// The leak checker's report as the tests read it: each leak with its size and the functions (or, for a
// frame without one, the module) of its stack below the allocator.
#include <string>
#include <vector>

namespace testkit {

struct Leak {
    std::string size;
    std::vector<std::string> functions;  // the stack's frames below the allocator, in order
};

std::vector<Leak> LeaksIn(const std::string& report);

// The text of every report file in folder whose name starts with prefix (the checker's log_path).
std::string LeakReports(const std::string& folder, const std::string& prefix);

// Runs a probe of a leak list, a program of the test programs' folder (QV_TEST_BIN_DIR) given its
// arguments, to its end on an X server of its own, with the toolkit's settings and caches below folder
// and the checker's reports in folder ("lsan.*", read by LeakReports); false, with the reason in why,
// when it could not run.
bool RunLeakProbe(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                  std::string& why);

} // namespace testkit
