// The input as the current user's registry hive of a data root (what every process of the root shares):
// read and walked whole, a key and a value set and deleted again, the hive saved, then read in a fresh data
// root. Whatever the file, the tree read back is the tree first read.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/FuzzKit.h"
#include "win32compat/Windows.h"

namespace fs = std::filesystem;

namespace {

std::string g_first, g_second;

void WriteHive(const std::string& root, const std::string& bytes) {
    fs::create_directories(root + "/registry");
    fs::permissions(root + "/registry", fs::perms::owner_all);
    // A new file, as a writer of another process puts it, so that the hive is read again.
    const std::string file = root + "/registry/HKCU.reg";
    std::ofstream(file + ".new", std::ios::binary | std::ios::trunc) << bytes;
    fs::rename(file + ".new", file);
}

void Hex(std::string& out, const BYTE* data, DWORD size) {
    static const char digits[] = "0123456789abcdef";
    for (DWORD i = 0; i < size; ++i) out += digits[data[i] >> 4], out += digits[data[i] & 15];
}

// The tree below key as text, keys in their enumeration order and values in theirs; false when a call
// fails.
bool Walk(HKEY key, int depth, std::string& out) {
    if (depth > 64) return false;
    std::vector<WCHAR> name(32768);
    for (DWORD i = 0;; ++i) {
        DWORD chars = DWORD(name.size()), type = 0, bytes = 0;
        const LSTATUS rc = RegEnumValueW(key, i, name.data(), &chars, nullptr, &type, nullptr, &bytes);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS) return false;
        std::vector<BYTE> data(bytes + 1);
        DWORD again = bytes, chars2 = DWORD(name.size());
        if (RegEnumValueW(key, i, name.data(), &chars2, nullptr, &type, data.data(), &again) != ERROR_SUCCESS ||
            again != bytes || chars2 != chars)
            return false;
        out += std::string(size_t(depth), ' ') + "v " + std::to_string(type) + " ";
        Hex(out, reinterpret_cast<const BYTE*>(name.data()), chars * 2);
        out += " = ";
        Hex(out, data.data(), bytes);
        out += "\n";
    }
    for (DWORD i = 0;; ++i) {
        DWORD chars = DWORD(name.size());
        const LSTATUS rc = RegEnumKeyExW(key, i, name.data(), &chars, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS) return false;
        out += std::string(size_t(depth), ' ') + "k ";
        Hex(out, reinterpret_cast<const BYTE*>(name.data()), chars * 2);
        out += "\n";
        HKEY sub = nullptr;
        // A key listed is a key that opens by its name.
        if (RegOpenKeyExW(key, name.data(), 0, KEY_READ, &sub) != ERROR_SUCCESS) __builtin_trap();
        const bool walked = Walk(sub, depth + 1, out);
        RegCloseKey(sub);
        if (!walked) return false;
    }
    return true;
}

bool WalkRoot(std::string& out) {
    out.clear();
    return Walk(HKEY_CURRENT_USER, 0, out);
}

// A key and a value set, then deleted: the hive is written twice.
void SetAndDelete() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Fuzz probe 7c1\\Inner", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    const DWORD value = 7;
    RegSetValueExW(key, u"n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegDeleteValueW(key, u"n");
    RegCloseKey(key);
    RegSetValueExW(HKEY_CURRENT_USER, u"fuzz probe value 7c1", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"x"), 4);
    RegDeleteValueW(HKEY_CURRENT_USER, u"fuzz probe value 7c1");
    RegDeleteKeyW(HKEY_CURRENT_USER, u"Fuzz probe 7c1\\Inner");
    RegDeleteKeyW(HKEY_CURRENT_USER, u"Fuzz probe 7c1");
}

bool Ready() {
    std::string pattern = fuzzkit::ScratchPattern("qvregistryfuzz-XXXXXX");
    if (!mkdtemp(pattern.data())) return false;
    g_first = pattern + "/first";
    g_second = pattern + "/second";
    return true;
}

// Hives the stand-in itself wrote: every value type, the default value, nested keys, names that need
// quoting.
void WriteSeeds(const std::string& folder) {
    if (!Ready()) return;
    setenv("QUILVANE_PREFIX", g_first.c_str(), 1);
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Family\\Hub \"quoted\" \u65E5\u672C", 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &key, nullptr);
    const DWORD dword = 0x80000001u;
    const uint64_t qword = 0x0123456789ABCDEFull;
    const BYTE binary[] = {0, 1, 0x7F, 0x80, 0xFF};
    const char16_t sz[] = u"C:\\Path with \"quotes\"\n";
    const char16_t multi[] = u"one\0two\0\0";
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(u"default"), 16);
    RegSetValueExW(key, u"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(sz), sizeof sz);
    RegSetValueExW(key, u"Expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(u"%TEMP%"), 14);
    RegSetValueExW(key, u"Dword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dword), sizeof dword);
    RegSetValueExW(key, u"Qword", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&qword), sizeof qword);
    RegSetValueExW(key, u"Binary", 0, REG_BINARY, binary, sizeof binary);
    RegSetValueExW(key, u"Multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi);
    RegSetValueExW(key, u"None", 0, REG_NONE, nullptr, 0);
    RegSetValueExW(key, u"Odd\\name=\"x\"", 0, REG_BINARY, binary, 3);
    RegCloseKey(key);
    RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Family\\Empty", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    RegCloseKey(key);
    fs::copy_file(g_first + "/registry/HKCU.reg", folder + "/hive", fs::copy_options::overwrite_existing);
    std::ofstream(folder + "/empty", std::ios::binary);
}

} // namespace

QV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Ready();
    if (!ready || size > (1 << 20)) return 0;
    setenv("QUILVANE_PREFIX", g_first.c_str(), 1);
    WriteHive(g_first, std::string(reinterpret_cast<const char*>(data), size));
    std::string first;
    if (!WalkRoot(first)) return 0;  // a hive the stand-in refuses
    SetAndDelete();
    std::string again;
    if (!WalkRoot(again) || again != first) __builtin_trap();
    // The file as saved, read in another data root.
    std::ifstream in(g_first + "/registry/HKCU.reg", std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    setenv("QUILVANE_PREFIX", g_second.c_str(), 1);
    WriteHive(g_second, saved);
    std::string fresh;
    if (!WalkRoot(fresh) || fresh != first) __builtin_trap();
    return 0;
}
