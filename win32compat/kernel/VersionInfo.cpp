/*
 * Answers the Windows version queries from a small text file of "key=value" lines kept beside the
 * program. BuildBlock finds the file through VersionRecordPath, parses it and lays out one flat
 * block: a BlockHeader, then the strings as padded entries. GetFileVersionInfoSizeW and
 * GetFileVersionInfoW each build that block afresh, the first for its size, the second to copy it
 * into the caller's memory. VerQueryValueW then works on the caller's copy alone and hands out
 * pointers into it. The layout is private to this code, so writer and reader must change together.
 */
#include "win32compat/kernel/VersionInfo.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"

namespace {

constexpr DWORD kMagic = 0x52565651;  // "QVVR"
constexpr size_t kMaxRecord = 64 * 1024;

// Start of the block. language and codePage must stay next to each other, in this order, because
// the Translation query hands out both as one four-byte value.
struct BlockHeader {
    DWORD length;  // bytes of the block that the caller holds
    DWORD magic;
    VS_FIXEDFILEINFO fixed;
    WORD language;
    WORD codePage;
    DWORD count;
};
// A multiple of four, so the first entry behind the header starts aligned.
static_assert(sizeof(BlockHeader) == 68);

// Precedes each string entry; the key and then the value follow directly, both counted in UTF-16
// units.
struct EntryHeader {
    WORD keyUnits;    // with the terminating zero
    WORD valueUnits;  // with the terminating zero
};

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// "a.b.c.d" (or with commas) into the two version words; missing parts are 0.
void ParseVersion(const std::string& text, DWORD& ms, DWORD& ls) {
    unsigned parts[4] = {0, 0, 0, 0};
    size_t i = 0;
    for (int k = 0; k < 4 && i < text.size(); ++k) {
        unsigned v = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') v = v * 10 + unsigned(text[i++] - '0');
        parts[k] = v & 0xFFFF;
        while (i < text.size() && (text[i] == '.' || text[i] == ',' || text[i] == ' ')) ++i;
    }
    ms = (parts[0] << 16) | parts[1];
    ls = (parts[2] << 16) | parts[3];
}

bool EndsWithNoCase(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char a = s[s.size() - n + i];
        // Only s is lowered, so suffixes must be given in lower case.
        if (a >= 'A' && a <= 'Z') a = char(a + 32);
        if (a != suffix[i]) return false;
    }
    return true;
}

// Builds the block for a program; false with the last error set.
bool BuildBlock(LPCWSTR fileName, std::vector<BYTE>& block) {
    if (!fileName) return w32c::FailWith(ERROR_INVALID_PARAMETER);
    w32c::ResolvedPath rp;
    if (!w32c::ResolvePath(w32c::WView(fileName), rp)) return false;
    if (!rp.parentExists) return w32c::FailWith(ERROR_PATH_NOT_FOUND);
    std::string record = w32c::VersionRecordPath(rp.unixPath);
    if (record.empty()) {
        bool program = rp.exists;
        // A name ending in .exe or .dll also counts as present when the file without that ending
        // exists: "/opt/tool.exe" is a program if "/opt/tool" is there. The caller then learns
        // that version data is lacking, not that the file is.
        if (!program && (EndsWithNoCase(rp.unixPath, ".exe") || EndsWithNoCase(rp.unixPath, ".dll"))) {
            struct stat st;
            program = stat(rp.unixPath.substr(0, rp.unixPath.size() - 4).c_str(), &st) == 0;
        }
        return w32c::FailWith(program ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    }
    std::ifstream in(record, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Catches a record that was found but could not be opened, which leaves the stream failed
    // without reaching its end.
    if (!in.good() && !in.eof()) return w32c::FailWith(ERROR_RESOURCE_DATA_NOT_FOUND);
    if (text.size() > kMaxRecord) return w32c::FailWith(ERROR_RESOURCE_DATA_NOT_FOUND);

    BlockHeader head = {};
    head.magic = kMagic;
    head.language = 0x0409;
    head.codePage = 0x04B0;
    std::vector<std::pair<std::u16string, std::u16string>> strings;
    std::string productVersion, fileVersion;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        // The limits keep the WORD counts of an entry from overflowing: decoding makes at most one
        // unit per byte, so a value takes at most 4097 units with its zero.
        if (key.empty() || key.size() > 255 || value.size() > 4096) continue;
        if (key == "Translation") {
            unsigned lang = 0, cp = 0;
            // "040904B0" gives language 0x0409 and code page 0x04B0. A value of another length, or
            // one that does not parse, leaves what was set before.
            if (value.size() == 8 && std::sscanf(value.c_str(), "%4x%4x", &lang, &cp) == 2) {
                head.language = WORD(lang);
                head.codePage = WORD(cp);
            }
            continue;
        }
        if (key == "ProductVersion") productVersion = value;
        if (key == "FileVersion") fileVersion = value;
        // Keys match without regard to case. A later line replaces the value but keeps the earlier
        // position and spelling of the key.
        bool replaced = false;
        for (auto& s : strings) {
            if (w32c::EqualsNoCase(s.first, w32c::Widen(key))) {
                s.second = w32c::Widen(value);
                replaced = true;
            }
        }
        if (!replaced) strings.emplace_back(w32c::Widen(key), w32c::Widen(value));
    }
    // A record that gives just a product version uses it as the file version too. This must come
    // before ParseVersion and the count below, so that the fixed numbers and the strings both have
    // it.
    if (fileVersion.empty() && !productVersion.empty()) {
        fileVersion = productVersion;
        strings.emplace_back(u"FileVersion", w32c::Widen(productVersion));
    }
    VS_FIXEDFILEINFO& f = head.fixed;
    f.dwSignature = VS_FFI_SIGNATURE;
    f.dwStrucVersion = VS_FFI_STRUCVERSION;
    ParseVersion(fileVersion, f.dwFileVersionMS, f.dwFileVersionLS);
    ParseVersion(productVersion, f.dwProductVersionMS, f.dwProductVersionLS);
    f.dwFileFlagsMask = VS_FFI_FILEFLAGSMASK;
    f.dwFileOS = VOS_NT_WINDOWS32;
    f.dwFileType = (EndsWithNoCase(rp.unixPath, ".dll") || EndsWithNoCase(rp.unixPath, ".so")) ? VFT_DLL : VFT_APP;
    head.count = DWORD(strings.size());

    // Leaves room for the header, which is written last because its length is known only once the
    // entries are in place.
    block.assign(sizeof head, 0);
    for (auto& [key, value] : strings) {
        EntryHeader e = {WORD(key.size() + 1), WORD(value.size() + 1)};
        size_t at = block.size();
        size_t bytes = sizeof e + (key.size() + 1 + value.size() + 1) * sizeof(WCHAR);
        // Rounds up to a multiple of four: key "AB" and value "1" take 4 + 5 * 2 = 14 bytes and
        // occupy 16. VerQueryValueW steps by the same rounding. The resize may move the block, so
        // the copies below take its address anew.
        block.resize(at + ((bytes + 3) & ~size_t(3)), 0);
        std::memcpy(block.data() + at, &e, sizeof e);
        std::memcpy(block.data() + at + sizeof e, key.c_str(), (key.size() + 1) * sizeof(WCHAR));
        std::memcpy(block.data() + at + sizeof e + (key.size() + 1) * sizeof(WCHAR), value.c_str(),
                    (value.size() + 1) * sizeof(WCHAR));
    }
    head.length = DWORD(block.size());
    std::memcpy(block.data(), &head, sizeof head);
    return true;
}

} // namespace

namespace w32c {

std::string VersionRecordPath(const std::string& programPath) {
    size_t slash = programPath.find_last_of('/');
    if (slash == std::string::npos) return {};
    std::string folder = slash == 0 ? "/" : programPath.substr(0, slash);
    std::string name = programPath.substr(slash + 1);
    // The full name is tried first: "tool.exe" looks for "tool.exe.version", then "tool.version".
    // Only a regular file is accepted; a folder of that name is passed over.
    std::vector<std::string> candidates = {name + ".version"};
    if (EndsWithNoCase(name, ".exe") || EndsWithNoCase(name, ".dll"))
        candidates.push_back(name.substr(0, name.size() - 4) + ".version");
    for (auto& c : candidates) {
        std::string found;
        struct stat st;
        if (FindOnDiskName(folder, c, found) && stat((folder + "/" + found).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return folder + (folder == "/" ? "" : "/") + found;
    }
    return {};
}

} // namespace w32c

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle) {
    if (handle) *handle = 0;
    std::vector<BYTE> block;
    // The block is built in full just to be measured. If the record changes before
    // GetFileVersionInfoW runs, the size given here no longer fits; a longer block is then cut to
    // the buffer.
    if (!BuildBlock(fileName, block)) return 0;
    return DWORD(block.size());
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD length, LPVOID data) {
    if (!data) return w32c::FailWith(ERROR_INVALID_PARAMETER);
    std::vector<BYTE> block;
    if (!BuildBlock(fileName, block)) return FALSE;
    // Less than the header cannot be queried, so it is refused instead of cut.
    if (length < sizeof(BlockHeader)) return w32c::FailWith(ERROR_INSUFFICIENT_BUFFER);
    // A short buffer gets the start of the block, as on Windows; queries then stop at its end.
    DWORD n = std::min<DWORD>(length, DWORD(block.size()));
    std::memcpy(data, block.data(), n);
    // Overwrites the length field at the start of the copy with the bytes really held. If 100 of
    // 200 bytes fit, it says 100, and VerQueryValueW stops before an entry that would reach past
    // them.
    std::memcpy(data, &n, sizeof n);
    return TRUE;
}

BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT length) {
    if (!block || !subBlock || !buffer) return w32c::FailWith(ERROR_INVALID_PARAMETER);
    const auto* bytes = static_cast<const BYTE*>(block);
    BlockHeader head;
    // The header is copied out before it can be checked, so the caller's block must hold at least
    // that many bytes.
    std::memcpy(&head, bytes, sizeof head);
    if (head.magic != kMagic || head.length < sizeof head) return w32c::FailWith(ERROR_INVALID_DATA);
    std::u16string_view sub = w32c::WView(subBlock);
    // The pointer handed out lies inside the caller's block and lasts only as long as it. The
    // length is in bytes for the fixed data and the translation, but in UTF-16 units with the
    // terminating zero for a string.
    auto answer = [&](const void* p, UINT n) {
        *buffer = const_cast<void*>(p);
        if (length) *length = n;
        return TRUE;
    };
    if (sub.empty() || sub == u"\\")
        return answer(bytes + offsetof(BlockHeader, fixed), sizeof(VS_FIXEDFILEINFO));
    if (w32c::EqualsNoCase(sub, u"\\VarFileInfo\\Translation"))
        return answer(bytes + offsetof(BlockHeader, language), sizeof(DWORD));
    const std::u16string_view prefix = u"\\StringFileInfo\\";
    // Asks for eight characters of table name, a backslash and at least one character of key. In
    // "\StringFileInfo\040904B0\ProductName" the table starts at 16, the backslash is at 24 and
    // the key starts at 25.
    if (sub.size() > prefix.size() + 9 && w32c::EqualsNoCase(sub.substr(0, prefix.size()), prefix) &&
        sub[prefix.size() + 8] == u'\\') {
        char table[16];
        std::snprintf(table, sizeof table, "%04x%04x", head.language, head.codePage);
        std::u16string_view key = sub.substr(prefix.size() + 9);
        // The table must name the block's own language and code page, normally taken from the
        // Translation answer; another table finds nothing.
        if (w32c::EqualsNoCase(sub.substr(prefix.size(), 8), w32c::Widen(table))) {
            size_t at = sizeof head;
            for (DWORD i = 0; i < head.count; ++i) {
                EntryHeader e;
                // Both the entry header and its full text must lie within length before they are
                // read, as the block may be cut short.
                if (at + sizeof e > head.length) break;
                std::memcpy(&e, bytes + at, sizeof e);
                // A count includes its terminating zero and is therefore at least 1; with 0 the
                // subtraction below would wrap to a huge key length.
                if (e.keyUnits == 0 || e.valueUnits == 0) break;
                size_t bytesUsed = sizeof e + (size_t(e.keyUnits) + e.valueUnits) * sizeof(WCHAR);
                if (at + bytesUsed > head.length) break;
                const auto* k = reinterpret_cast<const WCHAR*>(bytes + at + sizeof e);
                if (w32c::EqualsNoCase(std::u16string_view(k, e.keyUnits - 1u), key))
                    return answer(k + e.keyUnits, e.valueUnits);
                at += (bytesUsed + 3) & ~size_t(3);
            }
        }
    }
    // An unknown query, a foreign table and an absent key end here with the same error.
    return w32c::FailWith(ERROR_RESOURCE_TYPE_NOT_FOUND);
}
