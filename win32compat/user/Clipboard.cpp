#include "win32compat/user/Clipboard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "win32compat/gdi/GdiObjects.h"
#include "win32compat/kernel/Atoms.h"
#include "win32compat/kernel/LockFiles.h"
#include "win32compat/kernel/Memory.h"
#include "win32compat/kernel/RunFolder.h"
#include "win32compat/kernel/Threads.h"
#include "win32compat/user/ClipboardSelection.h"
#include "win32compat/user/ClipboardViewer.h"
#include "win32compat/user/RemoteWindows.h"

#ifndef ERROR_CLIPBOARD_NOT_OPEN
#define ERROR_CLIPBOARD_NOT_OPEN 1418L
#endif

namespace w32c::clipboard {
namespace {

constexpr uint32_t kIndexMagic = 0x32424351;  // "QCB2"
constexpr UINT kMessageTimeoutMs = 5000;
constexpr uint64_t kDefaultLimit = 256ull << 20;

// kDesktop: text of the desktop's claim of the selection, fetched from its owner when first read.
enum EntryType : uint32_t { kPromise = 0, kBlock = 1, kBitmap = 2, kDesktop = 3 };

struct Entry {
    uint32_t format;
    uint32_t type;
    uint64_t size;
};

struct Index {
    uint32_t sequence = 0;
    uint32_t ownerPid = 0;
    uint64_t ownerLocal = 0;  // 0: no owner
    // The last claim of the selection by another desktop program that the contents were taken from.
    w32c::selection::Claim desktop;
    std::vector<Entry> entries;

    Entry* Find(UINT format) {
        for (Entry& e : entries)
            if (e.format == format) return &e;
        return nullptr;
    }
};

struct Header {
    uint32_t magic;
    uint32_t sequence;
    uint32_t ownerPid;
    uint32_t count;
    uint64_t ownerLocal;
    uint64_t desktopWindow;
    uint64_t desktopTime;
};

DWORD Self() { return DWORD(getpid()); }

std::string Folder() {
    std::string run = RunFolder();
    if (run.empty()) return {};
    std::string dir = run + "/clipboard";
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st{};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return {};
    return dir;
}

std::string DataPath(const std::string& dir, uint32_t sequence, UINT format) {
    return dir + "/d" + std::to_string(sequence) + "-" + std::to_string(format);
}

// Readers of another process see the old file or the new one whole; the clipboard need not outlive a power cut.
bool WriteFileAtomically(const std::string& path, const void* head, size_t headSize, const void* body, size_t bodySize) {
    constexpr mode_t kClipboardFileMode = 0600;
    return WriteHostFile(path,
                         {std::string_view(static_cast<const char*>(head), headSize),
                          std::string_view(static_cast<const char*>(body), bodySize)},
                         {.mode = kClipboardFileMode, .durable = false});
}

bool ReadFileExactly(const std::string& path, void* out, size_t size) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    auto* p = static_cast<char*>(out);
    size_t left = size;
    while (left > 0) {
        ssize_t r = read(fd, p, left);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        p += r;
        left -= size_t(r);
    }
    close(fd);
    return left == 0;
}

Index ReadIndex(const std::string& dir) {
    Index index;
    int fd = open((dir + "/index").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return index;
    std::vector<char> bytes;
    char buffer[4096];
    for (;;) {
        ssize_t r = read(fd, buffer, sizeof buffer);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        bytes.insert(bytes.end(), buffer, buffer + r);
    }
    close(fd);
    Header h{};
    if (bytes.size() < sizeof h) return index;
    std::memcpy(&h, bytes.data(), sizeof h);
    if (h.magic != kIndexMagic || bytes.size() != sizeof h + size_t(h.count) * sizeof(Entry)) return index;
    index.sequence = h.sequence;
    index.ownerPid = h.ownerPid;
    index.ownerLocal = h.ownerLocal;
    index.desktop = {h.desktopWindow, h.desktopTime};
    index.entries.resize(h.count);
    if (h.count) std::memcpy(index.entries.data(), bytes.data() + sizeof h, h.count * sizeof(Entry));
    // Entries no writer makes (a format twice, format 0, an unknown kind, the desktop's text under another
    // format) would send readers round in circles or at a missing entry: such an index is taken as empty.
    std::vector<uint32_t> formats;
    for (const Entry& e : index.entries) {
        formats.push_back(e.format);
        if (e.format == 0 || e.type > kDesktop || (e.type == kDesktop && e.format != CF_UNICODETEXT)) return Index{};
    }
    std::sort(formats.begin(), formats.end());
    if (std::adjacent_find(formats.begin(), formats.end()) != formats.end()) return Index{};
    return index;
}

bool WriteIndex(const std::string& dir, const Index& index) {
    Header h{kIndexMagic, index.sequence, index.ownerPid, uint32_t(index.entries.size()), index.ownerLocal,
             index.desktop.window, index.desktop.time};
    return WriteFileAtomically(dir + "/index", &h, sizeof h, index.entries.data(), index.entries.size() * sizeof(Entry));
}

uint64_t SizeLimit() {
    if (const char* v = std::getenv("QUILVANE_CLIPBOARD_LIMIT"); v && *v) {
        char* end = nullptr;
        unsigned long long n = std::strtoull(v, &end, 10);
        if (end && *end == 0) return n;
    }
    return kDefaultLimit;
}

bool IsPrivateFormat(UINT format) { return format >= CF_PRIVATEFIRST && format <= CF_PRIVATELAST; }

void FreeHandle(UINT format, HANDLE h) {
    if (!h) return;
    if (format == CF_BITMAP) DeleteObject(HGDIOBJ(h));
    else GlobalFree(HGLOBAL(h));
}

using Key = std::pair<uint32_t, UINT>;  // (sequence, format)

struct ProcessState {
    std::mutex lock;
    DWORD lockPid = 0;
    std::string lockPath;
    int lockFd = -1;
    bool open = false;
    DWORD openThread = 0;
    HWND openWindow = nullptr;
    bool changed = false;
    std::atomic<int> rendering{0};
    std::map<Key, HANDLE> given;  // handed to SetClipboardData by this process
    std::map<Key, HANDLE> fresh;  // made here for readers of this process
};

ProcessState& State() {
    static auto* s = new ProcessState;
    return *s;
}

// Frees what belongs to contents other than the given sequence (all of it for sequence 0xFFFFFFFF).
// Private-format handles stay the program's and are only forgotten.
void ReleaseHandlesLocked(ProcessState& s, uint32_t keep) {
    for (auto* map : {&s.given, &s.fresh}) {
        for (auto it = map->begin(); it != map->end();) {
            if (it->first.first == keep) {
                ++it;
                continue;
            }
            if (!(map == &s.given && IsPrivateFormat(it->first.second))) FreeHandle(it->first.second, it->second);
            it = map->erase(it);
        }
    }
}

HWND LocalHandle(uint64_t local) { return reinterpret_cast<HWND>(uintptr_t(local)); }
HWND OwnerHandle(const Index& index) {
    if (!index.ownerLocal) return nullptr;
    if (index.ownerPid == Self()) return LocalHandle(index.ownerLocal);
    return reinterpret_cast<HWND>((uint64_t(index.ownerPid) << 32) | (index.ownerLocal & 0xFFFFFFFFu));
}

bool OwnerAlive(const Index& index) {
    if (!index.ownerLocal || !RemoteProcessAlive(index.ownerPid)) return false;
    return IsWindow(OwnerHandle(index)) != FALSE;
}

bool OpenedHere(ProcessState& s) { return s.open && s.openThread == GetCurrentThreadId(); }

// Sends a clipboard message to a window of this process or another one; rendering is allowed meanwhile.
LRESULT SendToOwner(HWND hwnd, UINT msg, WPARAM wParam) {
    if (IsRemoteHandle(hwnd)) {
        DWORD_PTR result = 0;
        return SendMessageTimeoutW(hwnd, msg, wParam, 0, SMTO_NORMAL, kMessageTimeoutMs, &result) ? LRESULT(result) : 0;
    }
    return DeliverRemote(hwnd, msg, wParam);
}

void DropPromises(Index& index) {
    index.entries.erase(std::remove_if(index.entries.begin(), index.entries.end(),
                                       [](const Entry& e) { return e.type == kPromise; }),
                        index.entries.end());
}

// A bitmap's pixels behind its size; false for a handle that is no bitmap.
bool BitmapBytes(HANDLE h, std::vector<char>& out) {
    auto bitmap = GdiObjectAs<Bitmap>(HGDIOBJ(h));
    if (!bitmap) return false;
    Canvas c = bitmap->GetCanvas();
    const int32_t size[2] = {c.width, c.height};
    out.assign(reinterpret_cast<const char*>(size), reinterpret_cast<const char*>(size) + sizeof size);
    out.resize(sizeof size + size_t(c.width) * c.height * 4);
    Canvas dst{reinterpret_cast<uint8_t*>(out.data() + sizeof size), c.width, c.height, ptrdiff_t(c.width) * 4, PixelFormat{}};
    CopyPixels(dst, 0, 0, c, 0, 0, c.width, c.height, false);
    return true;
}

HANDLE BitmapFromBytes(const std::vector<char>& bytes) {
    int32_t size[2];
    if (bytes.size() < sizeof size) return nullptr;
    std::memcpy(size, bytes.data(), sizeof size);
    if (size[0] <= 0 || size[1] <= 0 || bytes.size() != sizeof size + size_t(size[0]) * size[1] * 4) return nullptr;
    auto bitmap = std::make_shared<Bitmap>(size[0], size[1], true, PixelFormat{});
    Canvas src{reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data() + sizeof size)), size[0], size[1],
               ptrdiff_t(size[0]) * 4, PixelFormat{}};
    CopyPixels(bitmap->GetCanvas(), 0, 0, src, 0, 0, size[0], size[1], false);
    return NewGdiObject(bitmap);
}

// The contents' sequence whose owner here was told of their loss to a desktop program; none at first.
std::atomic<uint64_t> g_toldLostSequence{~uint64_t(0)};

// Contents taken from another desktop program's claim of the selection.
struct DesktopContents {
    w32c::selection::Claim claim;
    bool text;  // its text, fetched when read
};

// Empties the clipboard for a new owner (none: null), telling the previous one; with desktop contents,
// the new contents are those, and the change is not the family's own. Called with the clipboard open here.
bool ReplaceContents(const std::string& dir, HWND newOwner, const DesktopContents* desktop = nullptr) {
    ProcessState& s = State();
    Index old = ReadIndex(dir);
    // An owner here that heard of the loss when a desktop program took the selection is not told twice.
    const bool told = old.ownerPid == Self() && g_toldLostSequence.load() == uint64_t(old.sequence);
    if (old.ownerLocal && OwnerAlive(old) && !told) SendToOwner(OwnerHandle(old), WM_DESTROYCLIPBOARD, 0);
    for (const Entry& e : old.entries)
        if (e.type != kPromise) unlink(DataPath(dir, old.sequence, e.format).c_str());
    Index fresh;
    fresh.sequence = old.sequence + 1;
    fresh.desktop = desktop ? desktop->claim : old.desktop;
    if (newOwner) {
        fresh.ownerPid = Self();
        fresh.ownerLocal = uint64_t(reinterpret_cast<uintptr_t>(newOwner));
        // The other processes render and release through this process's listener.
        StartProcessListener();
    }
    if (desktop && desktop->text) fresh.entries.push_back({CF_UNICODETEXT, kDesktop, 0});
    std::lock_guard<std::mutex> g(s.lock);
    ReleaseHandlesLocked(s, fresh.sequence);
    if (!desktop) s.changed = true;
    return WriteIndex(dir, fresh);
}

// The text of the clipboard's CF_UNICODETEXT data (not a promise), up to its first null.
bool StoredText(const std::string& dir, const Index& index, std::u16string& out) {
    const Entry* e = const_cast<Index&>(index).Find(CF_UNICODETEXT);
    if (!e || e->type != kBlock || e->size > SizeLimit()) return false;
    std::u16string units(e->size / 2, u'\0');
    if (!ReadFileExactly(DataPath(dir, index.sequence, CF_UNICODETEXT), units.data(), units.size() * 2)) return false;
    out.assign(units.c_str());
    return true;
}

// A claim without a time was made before this process's link heard of claims; the server reuses the
// window ids of programs that ended, so such a claim is not told from an older one of the same window in
// the index. It is taken as new once by this process, which hears of every later claim. Clipboard open here.
w32c::selection::Claim g_untimedClaimTaken;

// A new claim of the selection by another desktop program replaces the contents, once: only what it offers
// is asked now, its text when it is read. An owner that does not answer leaves the clipboard empty.
void TakeDesktopClaim(const std::string& dir) {
    w32c::selection::Claim claim;
    if (!w32c::selection::ForeignClaim(claim)) return;
    const bool untimedNew = claim.time == 0 && !(g_untimedClaimTaken == claim);
    if (ReadIndex(dir).desktop == claim && !untimedNew) return;
    const w32c::selection::Kinds kinds = w32c::selection::AskKinds(claim);
    if (kinds == w32c::selection::Kinds::Gone) return;
    if (claim.time == 0) g_untimedClaimTaken = claim;
    const DesktopContents contents{claim, kinds == w32c::selection::Kinds::Text};
    ReplaceContents(dir, nullptr, &contents);
}

// The desktop's text of the entry, stored as the clipboard's CF_UNICODETEXT block; without it (refused,
// failed, or the claim gone meanwhile) the entry goes. Called with the clipboard open here.
bool FetchDesktopText(const std::string& dir, Index& index) {
    std::u16string units;
    const bool got = w32c::selection::TakeText(index.desktop, SizeLimit(), units);
    units.push_back(u'\0');
    Entry* e = index.Find(CF_UNICODETEXT);
    if (got && WriteFileAtomically(DataPath(dir, index.sequence, CF_UNICODETEXT), units.data(), units.size() * 2,
                                   nullptr, 0)) {
        *e = {CF_UNICODETEXT, kBlock, units.size() * 2};
    } else {
        index.entries.erase(index.entries.begin() + (e - index.entries.data()));
    }
    return WriteIndex(dir, index) && got;
}

// Another desktop program took the X selection that served our contents: for the clipboard's owner here
// this is another program emptying the clipboard. Posted, since the selection's thread must not wait on the owner's.
void OnSelectionLost() {
    const Index index = ReadIndex(Folder());
    if (index.ownerPid != Self() || !OwnerAlive(index)) return;
    if (g_toldLostSequence.exchange(uint64_t(index.sequence)) == uint64_t(index.sequence)) return;
    PostMessageW(OwnerHandle(index), WM_DESTROYCLIPBOARD, 0, 0);
}

} // namespace

bool CrossesProcesses(UINT msg) {
    return msg == WM_RENDERFORMAT || msg == WM_RENDERALLFORMATS || msg == WM_DESTROYCLIPBOARD || msg == WM_DRAWCLIPBOARD;
}

LRESULT DeliverRemote(HWND hwnd, UINT msg, WPARAM wParam) {
    ProcessState& s = State();
    LRESULT result = 0;
    const bool render = msg == WM_RENDERFORMAT || msg == WM_RENDERALLFORMATS;
    if (render) ++s.rendering;
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(hwnd, msg, msg == WM_RENDERFORMAT ? wParam : 0, 0, SMTO_NORMAL, kMessageTimeoutMs, &answer))
        result = LRESULT(answer);
    if (render) --s.rendering;
    if (msg == WM_DESTROYCLIPBOARD) {
        // Any program may send this: only what belongs to earlier contents goes, and nothing while this
        // process has the clipboard open, since a reader may be holding what GetClipboardData gave it.
        const uint32_t current = ReadIndex(Folder()).sequence;
        std::lock_guard<std::mutex> g(s.lock);
        if (!s.open) ReleaseHandlesLocked(s, current);
    }
    return result;
}

void OwnerWindowGoing(HWND hwnd) {
    const std::string dir = Folder();
    if (dir.empty()) return;
    Index index = ReadIndex(dir);
    if (index.ownerPid != Self() || LocalHandle(index.ownerLocal) != hwnd) return;
    bool promises = false;
    for (const Entry& e : index.entries) promises |= e.type == kPromise;
    if (promises) DeliverRemote(hwnd, WM_RENDERALLFORMATS, 0);
    // What is still promised vanishes with the owner; taken only when nobody has the clipboard open.
    ProcessState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.open) return;
    if (s.lockPid != Self() || s.lockFd < 0) return;
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (fcntl(s.lockFd, F_OFD_SETLK, &fl) != 0) return;
    index = ReadIndex(dir);
    if (index.ownerPid == Self() && LocalHandle(index.ownerLocal) == hwnd) {
        DropPromises(index);
        index.ownerPid = 0;
        index.ownerLocal = 0;
        WriteIndex(dir, index);
    }
    fl.l_type = F_UNLCK;
    fcntl(s.lockFd, F_OFD_SETLK, &fl);
}

} // namespace w32c::clipboard

using namespace w32c::clipboard;
using w32c::clipboard::Entry;
using w32c::FailWith;

BOOL OpenClipboard(HWND owner) {
    if (owner && (w32c::IsRemoteHandle(owner) || !IsWindow(owner))) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    const std::string dir = Folder();
    if (dir.empty()) return FailWith(ERROR_ACCESS_DENIED);
    ProcessState& s = State();
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (s.open) {
            if (s.openThread != GetCurrentThreadId()) return FailWith(ERROR_ACCESS_DENIED);
            s.openWindow = owner;
            return TRUE;
        }
        const std::string path = dir + "/open.lock";
        if (s.lockPid != Self() || s.lockPath != path) {
            // A forked child never shares its parent's description; a new data root has its own file.
            if (s.lockPid == Self() && s.lockFd >= 0) close(s.lockFd);
            s.lockFd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            s.lockPid = Self();
            s.lockPath = path;
        }
        if (s.lockFd < 0) return FailWith(ERROR_ACCESS_DENIED);
        struct flock fl{};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (fcntl(s.lockFd, F_OFD_SETLK, &fl) != 0) return FailWith(ERROR_ACCESS_DENIED);
        s.open = true;
        s.openThread = GetCurrentThreadId();
        s.openWindow = owner;
        s.changed = false;
        Index index = ReadIndex(dir);
        ReleaseHandlesLocked(s, index.sequence);
    }
    TakeDesktopClaim(dir);
    return TRUE;
}

BOOL CloseClipboard() {
    ProcessState& s = State();
    bool changed;
    std::u16string ourText;
    bool hasText = false;
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (!OpenedHere(s)) return FailWith(ERROR_CLIPBOARD_NOT_OPEN);
        changed = s.changed;
        if (changed) {
            const std::string dir = Folder();
            hasText = StoredText(dir, ReadIndex(dir), ourText);
        }
        struct flock fl{};
        fl.l_type = F_UNLCK;
        fl.l_whence = SEEK_SET;
        fcntl(s.lockFd, F_OFD_SETLK, &fl);
        s.open = false;
        s.openThread = 0;
        s.openWindow = nullptr;
        s.changed = false;
    }
    if (changed) {
        w32c::selection::SetLostHandler(&OnSelectionLost);
        w32c::selection::Offer(hasText ? &ourText : nullptr);
        w32c::clipboardviewer::NotifyChanged();
        w32c::RemoteNotifyClipboardChanged();
    }
    return TRUE;
}

BOOL EmptyClipboard() {
    ProcessState& s = State();
    HWND opener;
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (!OpenedHere(s)) return FailWith(ERROR_CLIPBOARD_NOT_OPEN);
        opener = s.openWindow;
    }
    return ReplaceContents(Folder(), opener) ? TRUE : FailWith(ERROR_ACCESS_DENIED);
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    ProcessState& s = State();
    if (format == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string dir = Folder();
    std::lock_guard<std::mutex> g(s.lock);
    Index index = ReadIndex(dir);
    const bool rendering = s.rendering.load() > 0 && index.ownerPid == Self();
    const bool owning = OpenedHere(s) && s.openWindow && index.ownerPid == Self() &&
                        LocalHandle(index.ownerLocal) == s.openWindow;
    if (!rendering && !owning) {
        SetLastError(OpenedHere(s) ? DWORD(ERROR_ACCESS_DENIED) : DWORD(ERROR_CLIPBOARD_NOT_OPEN));
        return nullptr;
    }
    Entry entry{format, kPromise, 0};
    if (data) {
        bool written = false;
        if (format != CF_BITMAP) {
            // A global block goes to the file straight from its memory.
            const SIZE_T size = GlobalSize(HGLOBAL(data));
            const void* p = size ? GlobalLock(HGLOBAL(data)) : nullptr;
            if (!p) {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            entry.type = kBlock;
            entry.size = size;
            written = WriteFileAtomically(DataPath(dir, index.sequence, format), p, size, nullptr, 0);
            GlobalUnlock(HGLOBAL(data));
        } else {
            std::vector<char> bytes;
            if (!BitmapBytes(data, bytes)) {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            entry.type = kBitmap;
            entry.size = bytes.size();
            written = WriteFileAtomically(DataPath(dir, index.sequence, format), bytes.data(), bytes.size(), nullptr, 0);
        }
        if (!written) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    if (Entry* e = index.Find(format)) *e = entry;
    else index.entries.push_back(entry);
    if (!WriteIndex(dir, index)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const Key key{index.sequence, format};
    if (auto it = s.given.find(key); it != s.given.end() && it->second != data) {
        if (!IsPrivateFormat(format)) FreeHandle(format, it->second);
        s.given.erase(it);
    }
    if (auto it = s.fresh.find(key); it != s.fresh.end()) {
        FreeHandle(format, it->second);
        s.fresh.erase(it);
    }
    if (data) s.given[key] = data;
    if (OpenedHere(s)) s.changed = true;
    SetLastError(ERROR_SUCCESS);
    return data;
}

HANDLE GetClipboardData(UINT format) {
    ProcessState& s = State();
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (!OpenedHere(s)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return nullptr;
        }
    }
    const std::string dir = Folder();
    Index index = ReadIndex(dir);
    Entry* entry = index.Find(format);
    if (!entry) {
        SetLastError(ERROR_SUCCESS);
        return nullptr;
    }
    if (entry->type == kDesktop) {
        if (!FetchDesktopText(dir, index)) {
            SetLastError(ERROR_SUCCESS);
            return nullptr;
        }
        entry = index.Find(format);
    } else if (entry->type == kPromise) {
        if (!OwnerAlive(index)) {
            DropPromises(index);
            WriteIndex(dir, index);
            SetLastError(ERROR_SUCCESS);
            return nullptr;
        }
        SendToOwner(OwnerHandle(index), WM_RENDERFORMAT, format);
        index = ReadIndex(dir);
        entry = index.Find(format);
        if (!entry || entry->type == kPromise) {
            SetLastError(ERROR_SUCCESS);
            return nullptr;
        }
    }
    std::lock_guard<std::mutex> g(s.lock);
    const Key key{index.sequence, format};
    if (auto it = s.given.find(key); it != s.given.end()) return it->second;
    if (auto it = s.fresh.find(key); it != s.fresh.end()) return it->second;
    if (entry->size > SizeLimit()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    HANDLE h = nullptr;
    if (entry->type == kBlock) {
        // Read straight into the reader's fresh block.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(entry->size));
        void* p = block ? GlobalLock(block) : nullptr;
        const bool read = p && ReadFileExactly(DataPath(dir, index.sequence, format), p, SIZE_T(entry->size));
        if (p) GlobalUnlock(block);
        if (!read) {
            if (block) GlobalFree(block);
            SetLastError(block ? DWORD(ERROR_SUCCESS) : DWORD(ERROR_NOT_ENOUGH_MEMORY));
            return nullptr;
        }
        h = block;
    } else {
        std::vector<char> bytes(entry->size);
        if (!ReadFileExactly(DataPath(dir, index.sequence, format), bytes.data(), bytes.size())) {
            SetLastError(ERROR_SUCCESS);
            return nullptr;
        }
        h = BitmapFromBytes(bytes);
    }
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    s.fresh[key] = h;
    return h;
}

UINT EnumClipboardFormats(UINT format) {
    ProcessState& s = State();
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (!OpenedHere(s)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return 0;
        }
    }
    Index index = ReadIndex(Folder());
    SetLastError(ERROR_SUCCESS);
    if (format == 0) return index.entries.empty() ? 0 : index.entries.front().format;
    for (size_t i = 0; i + 1 < index.entries.size(); ++i)
        if (index.entries[i].format == format) return index.entries[i + 1].format;
    return 0;
}

int CountClipboardFormats() { return int(ReadIndex(Folder()).entries.size()); }

BOOL IsClipboardFormatAvailable(UINT format) { return ReadIndex(Folder()).Find(format) != nullptr; }

HWND GetClipboardOwner() {
    Index index = ReadIndex(Folder());
    return OwnerAlive(index) ? OwnerHandle(index) : nullptr;
}

HWND GetOpenClipboardWindow() {
    ProcessState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    return s.open ? s.openWindow : nullptr;
}

DWORD GetClipboardSequenceNumber() { return ReadIndex(Folder()).sequence; }

UINT RegisterClipboardFormatW(LPCWSTR name) {
    if (!name || !*name) return FailWith(ERROR_INVALID_PARAMETER);
    return GlobalAddAtomW(name);
}

int GetClipboardFormatNameW(UINT format, LPWSTR name, int size) {
    if (format < 0xC000 || format > 0xFFFF) return FailWith(ERROR_INVALID_PARAMETER);
    return int(GlobalGetAtomNameW(ATOM(format), name, size));
}
