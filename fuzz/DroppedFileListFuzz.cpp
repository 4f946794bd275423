// The text/uri-list a desktop program hands over with a drop: whatever the list, each file taken is a
// Windows path that leads back to the path the address named, and a list made again from the files taken
// gives the same files.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzKit.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/user/XDndReceiver.h"

namespace {

// The address of a Unix path with every byte outside the unreserved set escaped.
std::string Address(const std::string& path) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) out += char(c);
        else out += '%', out += digits[c >> 4], out += digits[c & 15];
    }
    return out;
}

// Lists as file managers write them.
void WriteSeeds(const std::string& folder) {
    fuzzkit::WriteSeed(folder, "two", "file:///home/user/a.png\r\nfile:///home/user/My%20Pictures/b%C3%A9.jpg\r\n");
    fuzzkit::WriteSeed(folder, "hosts", "# comment\r\nfile://localhost/tmp/x.clip\r\nfile://other/tmp/y\r\nhttp://h/z\r\n");
    fuzzkit::WriteSeed(folder, "escapes", "file:///tmp/%5Cback\nfile:///tmp/%0Aline\nfile:///tmp/%zz\nFILE:///tmp/%e6%97%a5\n");
}

} // namespace

QV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const std::string_view list(reinterpret_cast<const char*>(data), size);
    const std::vector<std::u16string> files = w32c::xdnd::FilesOfUriList(list);
    size_t lines = 1;
    for (char c : list) lines += c == '\n';
    if (files.size() > lines) __builtin_trap();
    std::string again;
    for (const std::u16string& file : files) {
        if (file.size() < 3 || file[1] != u':' || file[2] != u'\\') __builtin_trap();
        // The Windows path leads back to the path it was made of (a missing component as given, an
        // existing one perhaps by another case, as Windows folds it).
        w32c::ResolvedPath resolved;
        if (!w32c::ResolvePath(file, resolved) || !w32c::EqualsNoCase(w32c::ToWindowsPath(resolved.unixPath), file))
            __builtin_trap();
        again += Address(resolved.unixPath) + "\r\n";
    }
    const std::vector<std::u16string> back = w32c::xdnd::FilesOfUriList(again);
    if (back.size() != files.size()) __builtin_trap();
    for (size_t i = 0; i < back.size(); ++i)
        if (!w32c::EqualsNoCase(back[i], files[i])) __builtin_trap();
    return 0;
}
