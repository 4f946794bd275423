#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "testkit/TempPrefix.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/shell/Folders.h"
#include "win32compat/kernel/Modules.h"
#include "win32compat/kernel/SystemInfo.h"
#include "win32compat/kernel/Utf.h"

namespace {

namespace fs = std::filesystem;

// A Unix path as Windows sees it through drive Z:.
std::u16string ThroughZ(const std::string& unixPath) {
    std::u16string w = u"Z:" + w32c::Widen(unixPath);
    for (auto& c : w)
        if (c == u'/') c = u'\\';
    return w;
}

std::string Executable() { return fs::read_symlink("/proc/self/exe").string(); }

std::u16string PluginPath(const char16_t* name = u"QvTestPlugin.dll") {
    return ThroughZ(fs::path(Executable()).parent_path().string()) + u"\\" + name;
}

std::u16string FileNameOf(HMODULE m) {
    WCHAR buf[4096];
    DWORD n = GetModuleFileNameW(m, buf, 4096);
    return std::u16string(buf, n);
}

TEST(Modules, ProgramModuleAndItsPathThroughZ) {
    HMODULE self = GetModuleHandleW(nullptr);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(FileNameOf(nullptr), ThroughZ(Executable()));
    EXPECT_EQ(FileNameOf(self), ThroughZ(Executable()));
    EXPECT_EQ(w32c::ProgramFolder(), fs::path(Executable()).parent_path().string());

    std::u16string full = ThroughZ(Executable());
    WCHAR small[6];
    std::fill(std::begin(small), std::end(small), u'#');
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 6), 6u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::u16string(small), full.substr(0, 5));
    // Exactly the length without room for the null is still too small.
    std::u16string exact(full.size(), u'#');
    EXPECT_EQ(GetModuleFileNameW(nullptr, exact.data(), DWORD(full.size())), DWORD(full.size()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

TEST(Modules, SystemLibrariesAnswerBuiltInFunctions) {
    HMODULE ntdll = LoadLibraryW(u"ntdll.dll");
    ASSERT_NE(ntdll, nullptr);
    EXPECT_EQ(LoadLibraryW(u"NTDLL.DLL"), ntdll);
    EXPECT_EQ(LoadLibraryW(u"ntdll"), ntdll);
    EXPECT_EQ(GetModuleHandleW(u"NtDll"), ntdll);
    auto rtlGetVersion = w32c::ProcAs<NTSTATUS (*)(PRTL_OSVERSIONINFOW)>(GetProcAddress(ntdll, "RtlGetVersion"));
    ASSERT_NE(rtlGetVersion, nullptr);
    RTL_OSVERSIONINFOEXW v{};
    v.dwOSVersionInfoSize = sizeof v;
    EXPECT_EQ(rtlGetVersion(reinterpret_cast<PRTL_OSVERSIONINFOW>(&v)), STATUS_SUCCESS);
    EXPECT_EQ(v.dwMajorVersion, 10u);
    EXPECT_NE(GetProcAddress(ntdll, "NtQuerySystemInformation"), nullptr);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(ntdll, "rtlgetversion"), nullptr);  // export names are exact
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(ntdll));
    EXPECT_EQ(GetModuleHandleW(u"ntdll.dll"), ntdll);  // system libraries stay

    HMODULE kernel32 = GetModuleHandleW(u"kernel32");
    ASSERT_NE(kernel32, nullptr);
    auto isWow64 = w32c::ProcAs<BOOL (*)(HANDLE, PBOOL)>(GetProcAddress(kernel32, "IsWow64Process"));
    ASSERT_NE(isWow64, nullptr);
    BOOL wow = TRUE;
    EXPECT_TRUE(isWow64(reinterpret_cast<HANDLE>(intptr_t(-1)), &wow));
    EXPECT_FALSE(wow);

    // Loaded, asked and released around the call, as the known-folder lookup does.
    HMODULE shell32 = LoadLibraryW(u"Shell32.dll");
    ASSERT_NE(shell32, nullptr);
    auto knownFolder = w32c::ProcAs<HRESULT (*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*)>(
        GetProcAddress(shell32, "SHGetKnownFolderPath"));
    ASSERT_NE(knownFolder, nullptr);
    PWSTR downloads = nullptr;
    EXPECT_EQ(knownFolder(FOLDERID_Downloads, 0, nullptr, &downloads), S_OK);
    ASSERT_NE(downloads, nullptr);
    std::u16string text(downloads);
    CoTaskMemFree(downloads);
    EXPECT_EQ(text.substr(0, 3), u"C:\\");
    EXPECT_EQ(text.substr(text.size() - 10), u"\\Downloads");
    EXPECT_TRUE(FreeLibrary(shell32));

    HMODULE user32 = LoadLibraryW(u"USER32.dll");
    ASSERT_NE(user32, nullptr);
    EXPECT_NE(user32, kernel32);
    EXPECT_NE(GetModuleHandleW(u"Shell32.dll"), nullptr);

    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"nosuch.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(GetModuleHandleW(u"nosuch"), nullptr);
    EXPECT_EQ(GetModuleFileNameW(user32, nullptr, 0), 0u);
    EXPECT_EQ(FileNameOf(user32), u"C:\\Windows\\System32\\user32.dll");
}

TEST(Modules, OwnLibraryLoadsFromTheProgramFolderWithReferenceCounts) {
    std::u16string path = PluginPath();
    HMODULE plugin = LoadLibraryW(path.c_str());
    ASSERT_NE(plugin, nullptr) << GetLastError();
    auto add = w32c::ProcAs<int (*)(int, int)>(GetProcAddress(plugin, "QvPluginAdd"));
    auto bump = w32c::ProcAs<int (*)()>(GetProcAddress(plugin, "QvPluginBump"));
    ASSERT_NE(add, nullptr);
    ASSERT_NE(bump, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    EXPECT_EQ(bump(), 1);
    EXPECT_EQ(GetProcAddress(plugin, "Missing"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));

    EXPECT_EQ(FileNameOf(plugin), path);
    EXPECT_EQ(GetModuleHandleW(u"qvtestplugin"), plugin);
    EXPECT_EQ(GetModuleHandleW(path.c_str()), plugin);

    // The same file by another spelling is the same module, with one more reference.
    HMODULE again = LoadLibraryExW(PluginPath(u"qvTESTplugin.DLL").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    EXPECT_EQ(again, plugin);
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_EQ(bump(), 2);  // still loaded
    EXPECT_TRUE(FreeLibrary(plugin));
    EXPECT_EQ(GetModuleHandleW(u"QvTestPlugin.dll"), nullptr);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(plugin, "QvPluginAdd"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    EXPECT_FALSE(FreeLibrary(plugin));

    HMODULE fresh = LoadLibraryW(path.c_str());
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, plugin);  // handles are not reused
    bump = w32c::ProcAs<int (*)()>(GetProcAddress(fresh, "QvPluginBump"));
    EXPECT_EQ(bump(), 1);  // really unloaded before
    FreeLibrary(fresh);
}

TEST(Modules, LoadsOnlyByAbsolutePathInsideTheProgramFolder) {
    std::string bin = fs::path(Executable()).parent_path().string();
    std::string outside = w32c::DriveC() + "/Elsewhere";
    fs::create_directories(outside);
    fs::copy_file(bin + "/QvTestPlugin.so", outside + "/QvTestPlugin.so");
    // A link inside the program folder that leads out of it.
    std::string link = bin + "/QvEscape" + std::to_string(getpid()) + ".so";
    fs::create_symlink(outside + "/QvTestPlugin.so", link);
    struct Case {
        std::u16string name;
        DWORD error;
    } cases[] = {
        {u"QvTestPlugin.dll", ERROR_MOD_NOT_FOUND},
        {u"bin\\QvTestPlugin.dll", ERROR_MOD_NOT_FOUND},
        {u".\\QvTestPlugin.dll", ERROR_MOD_NOT_FOUND},
        {u"C:\\Elsewhere\\QvTestPlugin.dll", ERROR_MOD_NOT_FOUND},
        {ThroughZ(outside) + u"\\QvTestPlugin.dll", ERROR_MOD_NOT_FOUND},
        {ThroughZ(bin) + u"\\..\\" + ThroughZ(bin).substr(ThroughZ(bin).rfind(u'\\') + 1) + u"\\Missing.dll",
         ERROR_MOD_NOT_FOUND},
        {ThroughZ(link), ERROR_MOD_NOT_FOUND},
        {PluginPath(), ERROR_INVALID_PARAMETER},  // with an unsupported flag, below
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SetLastError(0);
        bool last = i + 1 == std::size(cases);
        HMODULE m = LoadLibraryExW(cases[i].name.c_str(), nullptr, last ? 0x2 /* as data file */ : 0);
        EXPECT_EQ(m, nullptr) << w32c::Narrow(cases[i].name.c_str());
        EXPECT_EQ(GetLastError(), cases[i].error) << w32c::Narrow(cases[i].name.c_str());
    }
    fs::remove(link);
}

} // namespace
