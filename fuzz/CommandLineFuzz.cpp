// Command lines split and joined: a line split by the Windows rules joins into a line that splits the
// same, CommandLineToArgvW answers what the split answers, and any list of arguments a program could be
// given (a program name without a quote, no NUL) joins into a line that splits back into that list.
// Input: a byte picking the form, then UTF-16 units (low byte first).
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/FuzzKit.h"
#include "win32compat/Windows.h"

namespace {

// Each seed's units are ASCII: a zero byte after each.
void WriteSeeds(const std::string& folder) {
    const auto wide = [](const std::string& ascii) {
        std::string out;
        for (char c : ascii) out += c, out += '\0';
        return out;
    };
    const std::pair<const char*, std::string> seeds[] = {
        {"line", std::string(1, '\0') + wide("\"C:\\Program Files\\app.exe\" -open \"a b\\\\\" c\\\"d e\\\\f")},
        {"bare", std::string(1, '\0') + wide("app.exe \"\"\"quoted\"\"\" \t tail\\ \"x\"\"y\"")},
        {"args", std::string(1, '\1') + wide("C:\\app.exe") + std::string(2, '\0') + wide("with space") +
                     std::string(2, '\0') + wide("ends\\") + std::string(2, '\0') + wide("q\"uote\\\"") +
                     std::string(2, '\0') + std::string(2, '\0') + wide("\t\v\n")},
    };
    for (const auto& [name, bytes] : seeds) std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
}

void Check(const std::u16string& line) {
    const std::vector<std::u16string> args = w32c::SplitCommandLine(line);
    if (w32c::SplitCommandLine(w32c::JoinCommandLine(args)) != args) __builtin_trap();
    if (line.find(u'\0') != std::u16string::npos || line.empty()) return;
    int count = -1;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
    if (!argv || count != int(args.size())) __builtin_trap();
    for (int i = 0; i < count; ++i)
        if (std::u16string(argv[i]) != args[size_t(i)]) __builtin_trap();
    if (argv[count]) __builtin_trap();
    LocalFree(argv);
}

} // namespace

QV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    std::u16string units;
    for (size_t i = 1; i + 1 < size; i += 2) units += char16_t(data[i] | data[i + 1] << 8);
    if (!(data[0] & 1)) {
        Check(units);
        return 0;
    }
    // Arguments separated by NUL units; the program name loses its quotes.
    std::vector<std::u16string> args(1);
    for (char16_t c : units) {
        if (c == 0) args.emplace_back();
        else if (!(args.size() == 1 && c == u'"')) args.back() += c;
    }
    const std::u16string line = w32c::JoinCommandLine(args);
    if (w32c::SplitCommandLine(line) != args) __builtin_trap();
    Check(line);
    return 0;
}
