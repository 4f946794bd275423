/*
 * Runs the installed assimp program through the shell and returns what it prints or writes as
 * text. A missing tool and a failed run both end as an empty string, so callers need a single
 * test.
 */
#include "testkit/AssimpTool.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "testkit/TempPrefix.h"

namespace testkit {

namespace {

const char* const kAssimp = "/usr/bin/assimp";

// An apostrophe ends the quoting, is escaped and reopens it: a'b becomes 'a'\''b'.
std::string Quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Standard output of a command; empty when it fails.
std::string Output(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    return pclose(p) == 0 ? out : std::string();
}

} // namespace

bool AssimpAvailable() { return access(kAssimp, X_OK) == 0; }

std::string AssimpInfo(const std::string& modelPath, bool raw) {
    if (!AssimpAvailable()) return {};
    return Output(std::string(kAssimp) + " info " + Quoted(modelPath) + (raw ? " -r" : "") + " 2>/dev/null");
}

std::string AssimpDumpXml(const std::string& modelPath, bool raw) {
    if (!AssimpAvailable()) return {};
    const std::string xml = CurrentPrefix() + "/assimp-dump.xml";
    // The tool's own output is thrown away, so ok is printed only on success and an empty result
    // means failure.
    if (Output(std::string(kAssimp) + " dump " + Quoted(modelPath) + " " + Quoted(xml) + " -b0" + (raw ? " -r" : "") + " >/dev/null 2>&1 && echo ok")
            .empty())
        return {};
    std::ifstream in(xml, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The field must start the line, and the first match counts: "Faces:  12" gives 12. A matching
// line without a number makes std::stoll throw.
int64_t AssimpInfoCount(const std::string& report, const std::string& field) {
    std::istringstream lines(report);
    const std::string key = field + ":";
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size()));
    return -1;
}

std::string TestkitScript(const std::string& name) { return std::string(QV_TESTKIT_DIR) + "/" + name; }

} // namespace testkit
