#pragma once
// Runs the machine's python3 as an independent oracle: the script reads lines on stdin and writes one
// answer line for each.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testkit/TempPrefix.h"

namespace testkit {

inline std::vector<std::string> RunPython(const std::string& script, const std::vector<std::string>& lines) {
    const std::string dir = testkit::CurrentPrefix();
    const std::string scriptPath = dir + "/oracle.py", inputPath = dir + "/oracle.in";
    std::ofstream(scriptPath) << script;
    {
        std::ofstream in(inputPath);
        for (const auto& l : lines) in << l << '\n';
    }
    // Debian's interpreter carries the python3-* modules the oracles import; the first on the PATH may not.
    const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    std::string command = std::string(python) + " '" + scriptPath + "' < '" + inputPath + "'";
    std::vector<std::string> out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        ADD_FAILURE() << "cannot run python3";
        return out;
    }
    std::string text;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    if (pclose(p) != 0) {
        ADD_FAILURE() << "python3 failed: " << command;
        return {};
    }
    std::istringstream s(text);
    for (std::string l; std::getline(s, l);) out.push_back(l);
    return out;
}

inline std::string Hex(const void* data, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string h;
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
        h += digits[p[i] >> 4];
        h += digits[p[i] & 15];
    }
    return h;
}

inline std::vector<unsigned char> FromHex(const std::string& h) {
    std::vector<unsigned char> b;
    for (size_t i = 0; i + 1 < h.size(); i += 2) b.push_back((unsigned char)std::stoi(h.substr(i, 2), nullptr, 16));
    return b;
}

} // namespace testkit
