/*
 * Answers the Windows module calls from one process-wide table that maps made-up handles to
 * entries. The table starts with the program itself and the built-in system libraries; shared
 * libraries join it through LoadLibraryExW and leave with their last FreeLibrary. Bare names are
 * matched against the table alone, while absolute paths are first resolved to a real file under
 * the program folder. GetProcAddress then searches a fixed export list or asks dlsym, depending on
 * the entry's kind. The table's mutex must be held whenever entries are read or changed.
 */
#include "win32compat/kernel/Modules.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "win32compat/shell/Folders.h"
#include "win32compat/user/Gestures.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/SystemInfo.h"
#include "win32compat/kernel/Utf.h"

namespace w32c {
namespace {

struct Export {
    const char* name;
    FARPROC proc;
};

// Erases the function's type so that differently typed functions fit one list. The caller must
// cast the pointer back to its real type before calling it, as ProcAs does.
template <class F>
Export Entry(const char* name, F* function) {
    return Export{name, reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function))};
}

struct SystemLibrary {
    const char16_t* name;  // lower case, with ".dll"
    std::vector<Export> exports;
};

// The system libraries the code looks functions up in at run time. Built by naming each function, so
// that the linker keeps them; add an entry here when code starts to ask for another function.
const std::vector<SystemLibrary>& SystemLibraries() {
    static const auto* libs = new std::vector<SystemLibrary>{
        {u"kernel32.dll", {Entry("IsWow64Process", &IsWow64Process)}},
        {u"ntdll.dll",
         {Entry("RtlGetVersion", &RtlGetVersion), Entry("NtQuerySystemInformation", &NtQuerySystemInformation)}},
        {u"shell32.dll", {Entry("SHGetKnownFolderPath", &SHGetKnownFolderPath)}},
        {u"user32.dll",
         {Entry("SetGestureConfig", &SetGestureConfig), Entry("GetGestureInfo", &GetGestureInfo),
          Entry("CloseGestureInfoHandle", &CloseGestureInfoHandle)}},
    };
    return *libs;
}

enum class Kind { Program, System, Shared };

// Only Shared entries have a library to close, and only System entries have a table, so check the
// kind before following either pointer.
struct Module {
    Kind kind;
    std::u16string windowsPath;
    std::string unixPath;  // Shared: the real path it was opened by
    void* library = nullptr;
    // Counts successful loads of a Shared entry. For the other kinds it stays at 1, since
    // FreeLibrary leaves them alone.
    int references = 1;
    const SystemLibrary* table = nullptr;
};

std::string ExecutablePath() {
    char buf[PATH_MAX];
    // readlink writes no terminating null, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// Module handles look like Windows module bases (64 KiB aligned) and are never reused.
struct ModuleTable {
    std::mutex lock;
    std::map<uintptr_t, Module> modules;
    uintptr_t next = 1;

    // The program must be added first: Program() assumes that its key is 1 << 16. The system
    // libraries follow, so kernel32.dll gets 0x20000.
    ModuleTable() {
        std::string exe = ExecutablePath();
        Add(Module{Kind::Program, ToWindowsPath(exe), exe});
        for (auto& lib : SystemLibraries())
            Add(Module{Kind::System, u"C:\\Windows\\System32\\" + std::u16string(lib.name), {}, nullptr, 1, &lib});
    }
    // Takes no lock itself; once the table is built, the caller must hold it.
    HMODULE Add(Module m) {
        uintptr_t key = (next++) << 16;
        modules.emplace(key, std::move(m));
        return reinterpret_cast<HMODULE>(key);
    }
    // The pointer stays good while other entries come and go, but not once its own entry is
    // erased, so use it only under the lock.
    Module* Find(HMODULE h) {
        auto it = modules.find(reinterpret_cast<uintptr_t>(h));
        return it == modules.end() ? nullptr : &it->second;
    }
    HMODULE Program() { return reinterpret_cast<HMODULE>(uintptr_t(1) << 16); }
};

ModuleTable& Table() {
    // Never destroyed, so module calls made during process exit still find a live table.
    static auto* t = new ModuleTable;
    return *t;
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

std::u16string_view BaseName(std::u16string_view path) {
    size_t slash = path.find_last_of(u"\\/");
    return slash == path.npos ? path : path.substr(slash + 1);
}

// A bare module name as Windows completes it: ".dll" unless it has an extension; a trailing dot means
// none.
std::u16string CompleteName(std::u16string_view name) {
    std::u16string n(name);
    if (!n.empty() && n.back() == u'.') n.pop_back();
    else if (n.find(u'.') == n.npos) n += u".dll";
    return n;
}

bool EndsWithNoCase(std::u16string_view s, std::u16string_view tail) {
    // The length test must come first: with a shorter s the subtraction would wrap and substr
    // would throw.
    return s.size() >= tail.size() && EqualsNoCase(s.substr(s.size() - tail.size()), tail);
}

// "C:\x" and "\\?\..." pass; "C:x", which depends on a current folder, does not.
bool IsAbsoluteWindowsPath(std::u16string_view p) {
    if (p.size() >= 3 && p[1] == u':' && IsSeparator(p[2])) return true;
    return p.size() >= 4 && p.substr(0, 4) == u"\\\\?\\";
}

// The Unix file an absolute Windows library path stands for, inside the program folder; "" otherwise.
std::string LibraryFile(std::u16string_view windowsPath) {
    std::u16string path(windowsPath);
    if (EndsWithNoCase(path, u".dll")) path.replace(path.size() - 4, 4, u".so");
    std::string unix = ToUnixPath(path, false);
    if (unix.empty()) return {};
    char real[PATH_MAX], folder[PATH_MAX];
    // Both sides are resolved, so links and ".." are gone before the prefix is compared. realpath
    // also fails for a file that does not exist.
    if (!realpath(unix.c_str(), real) || !realpath(ProgramFolder().c_str(), folder)) return {};
    std::string r(real), f(folder);
    // The closing slash keeps a sibling out: "/opt/quilvane2/x.so" does not start with
    // "/opt/quilvane/".
    if (f != "/") f += '/';
    struct stat st;
    if (r.compare(0, f.size(), f) != 0 || stat(real, &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return r;
}

// The Windows name a shared library answers to: its real path through the drives, with ".so" shown as
// the ".dll" it was asked for.
std::u16string WindowsNameOf(const std::string& unixPath, bool askedAsDll) {
    std::u16string w = ToWindowsPath(unixPath);
    if (askedAsDll && EndsWithNoCase(w, u".so")) w.replace(w.size() - 3, 3, u".dll");
    return w;
}

HMODULE FailModule(DWORD code) {
    SetLastError(code);
    return nullptr;
}

} // namespace

// Bare names answer false, even those of system libraries. True means only that a regular file is
// there; loading it can still fail.
bool LibraryFileExists(LPCWSTR windowsPath) {
    if (!windowsPath || !IsAbsoluteWindowsPath(WView(windowsPath))) return false;
    return !LibraryFile(WView(windowsPath)).empty();
}

std::string ProgramFolder() {
    std::string exe = ExecutablePath();
    size_t slash = exe.find_last_of('/');
    if (slash == std::string::npos) return "/";
    return slash == 0 ? "/" : exe.substr(0, slash);
}

} // namespace w32c

using namespace w32c;

HMODULE LoadLibraryW(LPCWSTR fileName) { return LoadLibraryExW(fileName, nullptr, 0); }

HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags) {
    if (!fileName || !*fileName || file || (flags & ~DWORD(LOAD_WITH_ALTERED_SEARCH_PATH)))
        return FailModule(ERROR_INVALID_PARAMETER);
    std::u16string_view name = WView(fileName);
    auto& t = Table();
    // A colon also rules out a bare name, so "C:x" goes on to the absolute path test and fails
    // there.
    if (name.find_first_of(u"\\/:") == name.npos) {
        std::u16string complete = CompleteName(name);
        std::lock_guard<std::mutex> g(t.lock);
        for (auto& [key, m] : t.modules)
            if (m.kind == Kind::System && EqualsNoCase(m.table->name, complete)) return reinterpret_cast<HMODULE>(key);
        return FailModule(ERROR_MOD_NOT_FOUND);
    }
    if (!IsAbsoluteWindowsPath(name)) return FailModule(ERROR_MOD_NOT_FOUND);
    std::string real = LibraryFile(name);
    if (real.empty()) return FailModule(ERROR_MOD_NOT_FOUND);
    std::lock_guard<std::mutex> g(t.lock);
    // Entries are matched by real path, so two spellings or links to one file share a handle. The
    // Windows name stays the one given by the first load.
    for (auto& [key, m] : t.modules) {
        if (m.kind == Kind::Shared && m.unixPath == real) {
            ++m.references;
            return reinterpret_cast<HMODULE>(key);
        }
    }
    // Runs under the lock, so two threads loading the same file cannot both add an entry. RTLD_NOW
    // makes unresolved functions fail here instead of at their first call.
    void* lib = dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return FailModule(ERROR_BAD_EXE_FORMAT);
    return t.Add(Module{Kind::Shared, WindowsNameOf(real, EndsWithNoCase(name, u".dll")), real, lib, 1, nullptr});
}

BOOL FreeLibrary(HMODULE module) {
    auto& t = Table();
    void* toClose = nullptr;
    {
        std::lock_guard<std::mutex> g(t.lock);
        Module* m = t.Find(module);
        if (!m) return FailWith(ERROR_MOD_NOT_FOUND);
        if (m->kind != Kind::Shared || --m->references > 0) return TRUE;
        toClose = m->library;
        t.modules.erase(reinterpret_cast<uintptr_t>(module));
    }
    // Closed after the lock is released: the library's destructors may call back into these
    // functions, and the mutex is not recursive.
    dlclose(toClose);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    // Windows passes ordinals as small numbers in the pointer, so this must be tested before the
    // value is read as a string.
    if (!procName || reinterpret_cast<uintptr_t>(procName) <= 0xFFFF) {
        SetLastError(ERROR_PROC_NOT_FOUND);  // ordinals are not supported
        return nullptr;
    }
    auto& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    Module* m = t.Find(module ? module : t.Program());
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Stays null for the program's own module, so every name looked up there ends in
    // ERROR_PROC_NOT_FOUND.
    FARPROC proc = nullptr;
    if (m->kind == Kind::System) {
        // Unlike module names, export names are compared with case.
        for (auto& e : m->table->exports)
            if (std::strcmp(e.name, procName) == 0) proc = e.proc;
    } else if (m->kind == Kind::Shared) {
        proc = reinterpret_cast<FARPROC>(dlsym(m->library, procName));
    }
    if (!proc) SetLastError(ERROR_PROC_NOT_FOUND);
    return proc;
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
    auto& t = Table();
    if (!moduleName) return t.Program();
    std::u16string_view name = WView(moduleName);
    bool hasPath = name.find_first_of(u"\\/") != name.npos;
    // A path is compared with the whole Windows path, a bare name with the last part only.
    // "Shell32" thus finds shell32.dll, while a program without an extension needs a trailing dot,
    // as in "quilvane.".
    std::u16string wanted = hasPath ? FullPathName(name) : CompleteName(name);
    std::lock_guard<std::mutex> g(t.lock);
    for (auto& [key, m] : t.modules) {
        std::u16string_view have = hasPath ? std::u16string_view(m.windowsPath) : BaseName(m.windowsPath);
        if (EqualsNoCase(have, wanted)) return reinterpret_cast<HMODULE>(key);
    }
    return FailModule(ERROR_MOD_NOT_FOUND);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    auto& t = Table();
    std::u16string path;
    {
        std::lock_guard<std::mutex> g(t.lock);
        Module* m = t.Find(module ? module : t.Program());
        if (!m) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        // Copied under the lock, because another thread may free the module afterwards.
        path = m->windowsPath;
    }
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The size counts the null: a path of 10 units needs 11. With size 10, 9 units and the null
    // are written and 10 is returned; on success the answer leaves the null out.
    if (path.size() >= size) {
        std::memcpy(fileName, path.data(), (size - 1) * sizeof(WCHAR));
        fileName[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return DWORD(path.size());
}
