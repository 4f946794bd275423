#pragma once
// Shared pieces of the zip tests: folders under drive C: of the test's data root, files, and python3 as
// an independent reader and as the maker of hand-crafted archives.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Paths.h"

namespace ziptest {

namespace fs = std::filesystem;

inline std::string Root() {
    const std::string root = w32c::DriveC() + "/ziptest";
    fs::create_directories(root);
    return root;
}

// The Windows path of a Unix path ("C:\ziptest\...").
inline Zantor::ZTString Win(const std::string& unixPath) {
    return Zantor::ZTString(std::u16string_view(w32c::ToWindowsPath(unixPath)));
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string RandomBytes(size_t count, unsigned seed) {
    std::string bytes(count, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x & 0xFF);
    }
    return bytes;
}

// Runs a shell command (fixed text built by the tests) and returns its standard output and exit code.
inline int Shell(const std::string& command, std::string& output) {
    const std::string outFile = Root() + "/.cmd-output";
    const int status = std::system((command + " > '" + outFile + "' 2>&1").c_str());
    output = ReadFile(outFile);
    fs::remove(outFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a python3 script with arguments; the script is written to a file first.
inline int Python(const std::string& script, const std::vector<std::string>& args, std::string& output) {
    const std::string file = Root() + "/.script.py";
    WriteFile(file, script);
    // Debian's interpreter, whatever the PATH holds first.
    std::string command = "/usr/bin/python3 '" + file + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    const int code = Shell(command, output);
    fs::remove(file);
    return code;
}

// A python helper that writes an archive byte by byte, so that tests can state every header field.
// Each entry line of the spec (JSON) gives: name (latin-1 string of the raw bytes), data (latin-1),
// method (0 or 8), crc (override), size (declared uncompressed size override), system (creator host),
// attr (external attributes).
inline const char* kRawZipWriter = R"PY(
import json, struct, sys, zlib
spec = json.load(open(sys.argv[1]))
out = bytearray()
central = bytearray()
for e in spec:
    name = e['name'].encode('latin-1')
    data = e.get('data', '').encode('latin-1')
    method = e.get('method', 8)
    crc = e.get('crc', zlib.crc32(data) & 0xffffffff)
    packed = data
    if method == 8:
        c = zlib.compressobj(6, zlib.DEFLATED, -15)
        packed = c.compress(data) + c.flush()
    size = e.get('size', len(data))
    flags = e.get('flags', 0)
    offset = len(out)
    out += struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, flags, method, 0, 0x21, crc, len(packed), size, len(name), 0)
    out += name + packed
    made_by = (e.get('system', 0) << 8) | 20
    central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, made_by, 20, flags, method, 0, 0x21, crc,
                           len(packed), size, len(name), 0, 0, 0, 0, e.get('attr', 0), offset)
    central += name
start = len(out)
out += central
out += struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, len(spec), len(spec), len(central), start, 0)
open(sys.argv[2], 'wb').write(out)
)PY";

} // namespace ziptest
