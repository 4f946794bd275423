/*
 * Translates addresses both ways between the hub's file URLs and the engine's. Towards the engine,
 * a file URL loses its query or fragment, is percent-decoded, becomes a Unix path, is compared
 * with the two folders and is encoded again with the tail put back. The way back starts from the
 * decoded path and leaves what it cannot map to ToIri. Both ways split before decoding, so an
 * escaped "?" or "#" stays part of the file name. No state is kept between calls.
 */
#include "hub/webbridge/WBUrlForms.h"

#include <cstdint>
#include <string_view>

#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"

namespace WebBridge {

namespace {

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The prefix must be given in lower case, since only the text's characters are folded.
bool StartsNoCase(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// The match must end at a folder boundary: with folder "/data/", "/data" and "/data/x" are inside
// but "/database" is not. An empty folder holds nothing.
bool Inside(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return path == f || (path.size() > f.size() && path.compare(0, f.size(), f) == 0 && (path[f.size()] == '/' || f == "/"));
}

// Percent-decodes; false for a malformed escape or a NUL.
bool Decode(const std::string& in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        if (i + 2 >= in.size() || Hex(in[i + 1]) < 0 || Hex(in[i + 2]) < 0) return false;
        out += char(Hex(in[i + 1]) * 16 + Hex(in[i + 2]));
        i += 2;
    }
    return out.find('\0') == std::string::npos;
}

std::string EncodePath(const std::string& path) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// A local path in the hub's form of a file URL: "%", "#" and "?" escaped, as the hub escapes them.
std::string HubPath(const std::string& path) {
    // "%" has to be escaped too: a file named "a%20b" is written "a%2520b", which Decode turns
    // back into the same name.
    std::string out;
    for (char c : path) {
        if (c == '%') out += "%25";
        else if (c == '#') out += "%23";
        else if (c == '?') out += "%3F";
        else out += c;
    }
    return out;
}

} // namespace

std::optional<std::string> ToEngineUrl(const std::string& hubUrl, const std::string& dataRoot,
                                       const std::string& programFolder) {
    if (!StartsNoCase(hubUrl, "file:")) return hubUrl;
    std::string rest = hubUrl.substr(5);
    for (char& c : rest)
        if (c == '\\') c = '/';
    size_t slashes = 0;
    while (slashes < rest.size() && rest[slashes] == '/') ++slashes;
    rest.erase(0, slashes);
    const size_t tailAt = rest.find_first_of("?#");
    const std::string tail = tailAt == std::string::npos ? std::string() : rest.substr(tailAt);
    std::string path;
    // Decoding comes before the dot checks below, so "%2e%2e" is seen as "..".
    if (!Decode(rest.substr(0, tailAt), path)) return std::nullopt;
    std::string unixPath;
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        std::string windows = path;
        for (char& c : windows)
            if (c == '/') c = '\\';
        // A bare "C:" becomes "C:\", which also makes index 2 valid for the next test; "C:dir",
        // relative to the drive's current folder, is refused there.
        if (windows.size() == 2) windows += '\\';
        if (windows[2] != '\\') return std::nullopt;
        // Starts behind "C:\" and looks at one part at a time. After the last part, at becomes
        // size + 1 and the loop ends.
        for (size_t at = 3; at <= windows.size();) {
            size_t next = windows.find('\\', at);
            if (next == std::string::npos) next = windows.size();
            const std::string part = windows.substr(at, next - at);
            if (part == "." || part == "..") return std::nullopt;
            at = next + 1;
        }
        unixPath = w32c::ToUnixPath(std::u16string_view(w32c::Utf8ToUtf16(windows)), true);
    } else {
        // A real path given as such.
        unixPath = "/" + path;
        if (unixPath.find("/../") != std::string::npos || unixPath.find("/./") != std::string::npos) return std::nullopt;
    }
    if (unixPath.empty() || !(Inside(unixPath, dataRoot) || Inside(unixPath, programFolder))) return std::nullopt;
    return "file://" + EncodePath(unixPath) + tail;
}

std::string ToHubUrl(const std::string& engineUrl, const std::string& dataRoot, const std::string& programFolder) {
    if (engineUrl.compare(0, 8, "file:///") == 0) {
        const size_t tailAt = engineUrl.find_first_of("?#");
        const std::string tail = tailAt == std::string::npos ? std::string() : engineUrl.substr(tailAt);
        std::string path;
        if (Decode(engineUrl.substr(7, tailAt == std::string::npos ? std::string::npos : tailAt - 7), path) &&
            (Inside(path, dataRoot) || Inside(path, programFolder)))
            return "file://" + HubPath(w32c::Utf16ToUtf8(w32c::ToWindowsPath(path))) + tail;
    }
    return ToIri(engineUrl);
}

std::string ToIri(const std::string& in) {
    std::string out;
    for (size_t i = 0; i < in.size();) {
        std::string bytes;
        size_t j = i;
        while (j + 2 < in.size() && in[j] == '%' && Hex(in[j + 1]) >= 0 && Hex(in[j + 2]) >= 0) {
            const char b = char(Hex(in[j + 1]) * 16 + Hex(in[j + 2]));
            // ASCII escapes end the run and stay escaped: a decoded "%2F" or "%23" would change
            // how the address is split.
            if (uint8_t(b) < 0x80) break;
            bytes += b;
            j += 3;
        }
        // The longest run of whole, valid characters; what remains stays escaped.
        size_t k = 0;
        while (k < bytes.size()) {
            const uint8_t b = uint8_t(bytes[k]);
            // The first byte gives the length; 0 means it cannot begin a character, as with a
            // continuation byte or 0xC0.
            const size_t need = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
            if (!need || k + need > bytes.size()) break;
            const std::string one = bytes.substr(k, need);
            if (w32c::Utf8ToUtf16(one).find(u'\uFFFD') != std::u16string::npos) break;
            out += one;
            k += need;
        }
        // Nothing decoded here, so one character is copied and the scan moves on by one. In
        // "%A9%C3%A9" the stray "%A9" is copied as it stands, then the rest becomes "é".
        if (k == 0) {
            out += in[i++];
            continue;
        }
        // Each decoded byte took three characters of input: "%C3%A9" gives k = 2 and moves i by 6.
        i += k * 3;
    }
    return out;
}

} // namespace WebBridge
