#pragma once
// Copies of the scripted test file plug-in ("QvTestFilePlugIn.so" beside the test program), each driven by its
// own script. Every test process that starts a plug-in manager on the program folder scans the others' copies
// too: the script, whose owner line makes the copy refuse them, stands before the copy appears under its
// plug-in name.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace testkit {

inline std::string TestProgramFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().string(); }

// The script's first line names this process as the owner; lines follow as given, each ending in a newline.
inline void PlaceScriptedFilePlugIn(const std::filesystem::path& target, const std::string& lines) {
    std::filesystem::create_directories(target.parent_path());
    {
        std::ofstream out(target.string() + ".script");
        out << "owner " << getpid() << "\n" << lines;
    }
    const std::string part = target.string() + ".part";
    std::filesystem::copy_file(TestProgramFolder() + "/QvTestFilePlugIn.so", part,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(part, target);
}

} // namespace testkit
