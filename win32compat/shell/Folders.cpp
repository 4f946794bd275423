/*
 * Turns CSIDL numbers and known-folder ids into Windows paths on C: and makes the matching
 * directories below drive_c. Both kinds of id are first mapped to a Place, whose component list
 * feeds the answered text as well as the directories, so the two stay in step. The two shell
 * queries make the directories unless told not to verify, and report a failure; the temp and
 * Windows directory calls ignore one and answer the path anyway. The task allocator, a thin layer
 * over malloc and free, supplies the block that SHGetKnownFolderPath hands to its caller.
 */
#include "win32compat/shell/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Errors.h"
#include "win32compat/kernel/Utf.h"

namespace {

// A new place needs a case in ComponentsOf. Without one its component list is empty, so its path
// would be a bare "C:" and EnsurePlace would succeed without making anything.
enum class Place {
    Profile,
    RoamingAppData,
    LocalAppData,
    Temp,
    Documents,
    Desktop,
    Downloads,
    ProgramData,
    PublicDocuments,
    ProgramFiles,
    Windows,
};

struct Component {
    std::string name;
    // Handed to mkdir, so the umask may still take bits away; a folder that already exists is not
    // changed to it, apart from the temp folder in EnsurePlace.
    mode_t mode;
};

// The folders of a place below C:, each with the mode it gets when made.
std::vector<Component> ComponentsOf(Place place) {
    const std::string user = w32c::ProfileUserName();
    // "Users" is shared by all accounts and readable; from the user's own folder downwards
    // everything is made 0700.
    const std::vector<Component> profile = {{"Users", 0755}, {user, 0700}};
    auto inProfile = [&](std::initializer_list<const char*> rest) {
        std::vector<Component> c = profile;
        for (const char* r : rest) c.push_back({r, 0700});
        return c;
    };
    switch (place) {
    case Place::Profile: return profile;
    case Place::RoamingAppData: return inProfile({"AppData", "Roaming"});
    case Place::LocalAppData: return inProfile({"AppData", "Local"});
    case Place::Temp: return inProfile({"AppData", "Local", "Temp"});
    case Place::Documents: return inProfile({"Documents"});
    case Place::Desktop: return inProfile({"Desktop"});
    case Place::Downloads: return inProfile({"Downloads"});
    case Place::ProgramData: return {{"ProgramData", 0755}};
    case Place::PublicDocuments: return {{"Users", 0755}, {"Public", 0755}, {"Documents", 0755}};
    case Place::ProgramFiles: return {{"Program Files", 0755}};
    case Place::Windows: return {{"Windows", 0755}};
    }
    return {};
}

std::u16string WindowsPathOf(Place place) {
    std::u16string path = u"C:";
    for (const auto& c : ComponentsOf(place)) {
        path += u'\\';
        path += w32c::Widen(c.name);
    }
    return path;
}

// An existing entry of the folder whose name equals name with ASCII case folded, as Windows would find it.
std::string FindFolded(const std::string& folder, const std::string& name) {
    DIR* d = opendir(folder.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

// Makes the place's folders under drive_c; answers 0 or the errno of the failure.
int EnsurePlace(Place place) {
    std::string path = w32c::DriveC();
    for (const auto& c : ComponentsOf(place)) {
        std::string next = path + "/" + c.name;
        struct stat st;
        // The exact spelling is tried first, then one that differs in case, and only then is a
        // folder made. Otherwise an existing "documents" would get a second folder "Documents"
        // beside it, two names that are one to Windows. EEXIST is accepted because another thread
        // or process may have made the folder in between.
        if (stat(next.c_str(), &st) != 0) {
            if (std::string other = FindFolded(path, c.name); !other.empty()) {
                next = path + "/" + other;
            } else if (mkdir(next.c_str(), c.mode) != 0 && errno != EEXIST) {
                return errno;
            }
            // Fills st for the folder just found or made, which the directory test below relies
            // on. It also catches a dangling link, for which mkdir answers EEXIST.
            if (stat(next.c_str(), &st) != 0) return errno;
        }
        if (!S_ISDIR(st.st_mode)) return ENOTDIR;
        path = next;
    }
    if (place == Place::Temp) {
        struct stat st;
        // An existing temp folder may have wider rights, say 0755, and is narrowed to 0700. lstat
        // keeps a link from being followed, and a folder owned by someone else is left alone.
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
            (st.st_mode & 07777) != 0700)
            chmod(path.c_str(), 0700);
    }
    return 0;
}

// Expects the number without its CSIDL_FLAG_ bits; an unknown one answers false and leaves place
// unset.
bool PlaceOfCsidl(int csidl, Place& place) {
    switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: place = Place::Desktop; return true;
    case CSIDL_PERSONAL: place = Place::Documents; return true;
    case CSIDL_APPDATA: place = Place::RoamingAppData; return true;
    case CSIDL_LOCAL_APPDATA: place = Place::LocalAppData; return true;
    case CSIDL_COMMON_APPDATA: place = Place::ProgramData; return true;
    case CSIDL_WINDOWS: place = Place::Windows; return true;
    case CSIDL_PROGRAM_FILES: place = Place::ProgramFiles; return true;
    case CSIDL_PROFILE: place = Place::Profile; return true;
    case CSIDL_COMMON_DOCUMENTS: place = Place::PublicDocuments; return true;
    default: return false;
    }
}

bool PlaceOfKnownFolder(const KNOWNFOLDERID& id, Place& place) {
    static const struct {
        const KNOWNFOLDERID* id;
        Place place;
    } table[] = {
        {&FOLDERID_Desktop, Place::Desktop},
        {&FOLDERID_Documents, Place::Documents},
        {&FOLDERID_Downloads, Place::Downloads},
        {&FOLDERID_LocalAppData, Place::LocalAppData},
        {&FOLDERID_Profile, Place::Profile},
        {&FOLDERID_ProgramData, Place::ProgramData},
        {&FOLDERID_ProgramFiles, Place::ProgramFiles},
        {&FOLDERID_PublicDocuments, Place::PublicDocuments},
        {&FOLDERID_RoamingAppData, Place::RoamingAppData},
        {&FOLDERID_Windows, Place::Windows},
    };
    for (const auto& e : table) {
        if (*e.id == id) {
            place = e.place;
            return true;
        }
    }
    return false;
}

// Goes from errno through the Win32 code to an HRESULT: Win32 error 5 becomes 0x80070005.
HRESULT FromErrno(int err) { return HRESULT_FROM_WIN32(w32c::ErrorFromErrno(err)); }

} // namespace

namespace w32c {

std::string ProfileUserName() {
    // Worked out once per process, so every path answered later carries the same name.
    static const std::string name = [] {
        std::string n;
        std::vector<char> buffer(16384);
        passwd pw, *found = nullptr;
        if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
            n = found->pw_name;
        for (char& ch : n) {
            // The cast matters: where char is signed, the bytes of UTF-8 letters (0x80 and up)
            // would be negative and be replaced as control characters.
            if (static_cast<unsigned char>(ch) < 0x20 || std::strchr("<>:\"/\\|?*", ch)) ch = '_';
        }
        // "." and ".." would act as path steps instead of a folder name, and an empty name would
        // leave a gap in the path. A failed account lookup ends here too.
        if (n.empty() || n == "." || n == "..") n = "user";
        return n;
    }();
    return name;
}

} // namespace w32c

HRESULT SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD flags, LPWSTR path) {
    if (!path) return E_INVALIDARG;
    path[0] = 0;
    Place place;
    // The flag bits are masked off before the lookup: 0x801c is CSIDL_LOCAL_APPDATA with
    // CSIDL_FLAG_CREATE.
    if (flags > SHGFP_TYPE_DEFAULT || !PlaceOfCsidl(csidl & ~CSIDL_FLAG_MASK, place)) return E_INVALIDARG;
    std::u16string text = WindowsPathOf(place);
    if (text.size() >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    if (!(csidl & CSIDL_FLAG_DONT_VERIFY)) {
        // The folders are made with or without CSIDL_FLAG_CREATE; the flag only decides whether a
        // failure is told exactly or as plain E_FAIL.
        if (int err = EnsurePlace(place)) return (csidl & CSIDL_FLAG_CREATE) ? FromErrno(err) : E_FAIL;
    }
    w32c::CopyOut(text, path, MAX_PATH);
    return S_OK;
}

HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE, PWSTR* path) {
    if (!path) return E_INVALIDARG;
    *path = nullptr;
    Place place;
    if (!PlaceOfKnownFolder(id, place)) return E_INVALIDARG;
    if (!(flags & KF_FLAG_DONT_VERIFY)) {
        // Done before the block is allocated, so this failure has nothing to free and *path stays
        // null.
        if (int err = EnsurePlace(place))
            return (flags & KF_FLAG_CREATE) ? FromErrno(err) : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    std::u16string text = WindowsPathOf(place);
    auto* block = static_cast<WCHAR*>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
    if (!block) return E_OUTOFMEMORY;
    w32c::CopyOut(text, block, DWORD(text.size() + 1));
    *path = block;
    return S_OK;
}

DWORD GetTempPathW(DWORD bufferChars, LPWSTR buffer) {
    // Windows does not check the folder either; a failure shows when a file is made there.
    EnsurePlace(Place::Temp);
    return w32c::CopyOut(WindowsPathOf(Place::Temp) + u'\\', buffer, bufferChars);
}

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT bufferChars) {
    EnsurePlace(Place::Windows);
    return w32c::CopyOut(WindowsPathOf(Place::Windows), buffer, bufferChars);
}

// malloc(0) may answer null, which callers would take for lack of memory, so at least one byte is
// asked for.
LPVOID CoTaskMemAlloc(SIZE_T bytes) { return std::malloc(bytes ? bytes : 1); }

void CoTaskMemFree(LPVOID block) { std::free(block); }
