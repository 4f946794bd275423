#pragma once
// The findings of a stored thing's checker as one text, each finding after the separator but the first.
#include <string>
#include <vector>

namespace testkit {

inline std::string JoinedFindings(const std::vector<std::string>& findings, const char* separator = "\n") {
    std::string out;
    for (const std::string& f : findings) out += (out.empty() ? "" : separator) + f;
    return out;
}

} // namespace testkit
