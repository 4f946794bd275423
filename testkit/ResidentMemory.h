#pragma once
// The process's resident memory from /proc/self/status, for tests that bound what an operation costs.
// The sanitizers park freed blocks or shadow them, so under them these figures say nothing.
#include <cstdlib>
#include <fstream>
#include <string>

namespace testkit {

namespace residentmemory {
inline long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string name = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name, 0) == 0) return std::atol(line.c_str() + name.size());
    return -1;
}
} // namespace residentmemory

// Peak resident memory since the last ResetPeak, in KiB.
inline long PeakKiB() { return residentmemory::StatusKiB("VmHWM"); }
// Resident memory now, in KiB.
inline long ResidentKiB() { return residentmemory::StatusKiB("VmRSS"); }
// Starts a new peak at the resident memory of now.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

} // namespace testkit
