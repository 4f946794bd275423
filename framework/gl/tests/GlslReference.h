#pragma once
// The reference GLSL compiler (glslangValidator) over files named by their stage extension, all in one
// run: which files it accepts.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace glslreference {

inline std::map<std::string, bool> Accepted(const std::vector<std::string>& paths) {
    std::string command = "glslangValidator";
    std::map<std::string, bool> accepted;
    for (const auto& p : paths) {
        command += " '" + p + "'";
        accepted[p] = true;
    }
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "glslangValidator cannot be run";
        return {};
    }
    std::string output;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    pclose(pipe);
    // The tool names each file on a line of its own and lists that file's errors below it.
    std::string current;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        if (accepted.count(line)) current = line;
        else if (line.rfind("ERROR:", 0) == 0 && !current.empty()) accepted[current] = false;
        start = end + 1;
    }
    return accepted;
}

} // namespace glslreference
