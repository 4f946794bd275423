#include "win32compat/kernel/NamedObjects.h"

// A named object is one file in the run folder, shared by every process that has it open. Each process
// keeps one open file description per object and marks its use with open-file-description locks, which
// the kernel drops when the process dies:
//   byte 0  state lock: held exclusively while the state words are read or changed;
//   byte 1  presence: every process with a handle holds it shared, so a file nobody holds is stale;
//   byte 2  mutex owner: held by the process whose thread owns the mutex. The "owned" word set while this
//           lock is free means the owner died: the next wait answers WAIT_ABANDONED.
// File layout (native byte order, the same machine): magic, kind, two state words, name length in
// UTF-16 units, the name's units. The file name encodes the name (hex of its units, or a hash for long
// names, checked against the stored name), so that no name reaches outside the run folder.

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "win32compat/kernel/RunFolder.h"
#include "win32compat/kernel/Utf.h"

namespace w32c {
namespace {

enum class Kind : uint32_t { Mutex = 1, Event = 2, Semaphore = 3 };

constexpr off_t kStateLock = 0;
constexpr off_t kPresence = 1;
constexpr off_t kOwnerLock = 2;

constexpr uint32_t kMagic = 0x4F4E5651;  // "QVNO"
constexpr off_t kWordsAt = 8;
constexpr size_t kHeaderBytes = 20;
// Longest name: what a counted UTF-16 string can hold.
constexpr size_t kMaxNameUnits = 32767;
// Names up to this length are spelled out in the file name; longer ones are hashed.
constexpr size_t kMaxSpelledUnits = 60;

int SetLock(int fd, int cmd, short type, off_t at) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    int r;
    do {
        r = fcntl(fd, cmd, &fl);
    } while (r < 0 && errno == EINTR);
    return r;
}

// A failed read or write of a state file: short transfers leave errno alone.
BOOL FailIo() { return FailWith(errno ? ErrorFromErrno(errno) : ERROR_GEN_FAILURE); }

bool SameFile(int fd, const std::string& path) {
    struct stat a, b;
    return fstat(fd, &a) == 0 && lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

const char kHex[] = "0123456789abcdef";

std::string FileNameFor(std::u16string_view name) {
    std::string out;
    if (name.size() <= kMaxSpelledUnits) {
        out = "obj-";
        for (char16_t u : name)
            for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
        return out;
    }
    // FNV-1a, 128 bits: only spreads names; the stored name settles a collision.
    unsigned __int128 h = (unsigned __int128)0x6C62272E07BB0142ull << 64 | 0x62B821756295C58Dull;
    const unsigned __int128 prime = (unsigned __int128)1 << 88 | 0x13B;
    for (char16_t u : name) {
        h ^= uint8_t(u & 0xFF);
        h *= prime;
        h ^= uint8_t(u >> 8);
        h *= prime;
    }
    out = "objh-";
    for (int shift = 124; shift >= 0; shift -= 4) out += kHex[unsigned(h >> shift) & 0xF];
    return out;
}

// One process's open file description of a named object's file.
class SharedFile {
public:
    SharedFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~SharedFile() { close(fd_); }  // drops every lock of this description
    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;

    bool LockState() { return SetLock(fd_, F_OFD_SETLKW, F_WRLCK, kStateLock) == 0; }
    void UnlockState() { Unlock(kStateLock); }
    bool TryLock(off_t at, short type) { return SetLock(fd_, F_OFD_SETLK, type, at) == 0; }
    void Unlock(off_t at) { SetLock(fd_, F_OFD_SETLK, F_UNLCK, at); }
    // True when another open file description holds a lock on the byte.
    bool HeldElsewhere(off_t at) {
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = at;
        fl.l_len = 1;
        if (fcntl(fd_, F_OFD_GETLK, &fl) != 0) return true;
        return fl.l_type != F_UNLCK;
    }

    bool ReadWords(uint32_t& a, uint32_t& b) {
        uint32_t w[2];
        if (pread(fd_, w, sizeof w, kWordsAt) != ssize_t(sizeof w)) return false;
        a = w[0];
        b = w[1];
        return true;
    }
    bool WriteWords(uint32_t a, uint32_t b) {
        uint32_t w[2] = {a, b};
        return pwrite(fd_, w, sizeof w, kWordsAt) == ssize_t(sizeof w);
    }

    bool Init(Kind kind, std::u16string_view name, uint32_t a, uint32_t b) {
        std::string buf(kHeaderBytes + name.size() * 2, '\0');
        uint32_t head[5] = {kMagic, uint32_t(kind), a, b, uint32_t(name.size())};
        std::copy_n(reinterpret_cast<const char*>(head), sizeof head, buf.data());
        std::copy_n(reinterpret_cast<const char*>(name.data()), name.size() * 2, buf.data() + kHeaderBytes);
        return ftruncate(fd_, 0) == 0 && pwrite(fd_, buf.data(), buf.size(), 0) == ssize_t(buf.size());
    }
    // Answers whether the file holds the given name; kind receives the kind written there.
    bool Holds(std::u16string_view name, uint32_t& kind) {
        uint32_t head[5];
        if (pread(fd_, head, sizeof head, 0) != ssize_t(sizeof head) || head[0] != kMagic) return false;
        if (head[4] != name.size()) return false;
        std::u16string stored(name.size(), u'\0');
        ssize_t want = ssize_t(name.size() * 2);
        if (pread(fd_, stored.data(), want, kHeaderBytes) != want || stored != name) return false;
        kind = head[1];
        return true;
    }

    int Fd() const { return fd_; }
    const std::string& Path() const { return path_; }

private:
    int fd_;
    std::string path_;
};

// Guards the registry of named objects of this process. Taken without the kernel lock held, or after it;
// the kernel lock is never taken while it is held.
std::mutex& NamedLock() {
    static auto* m = new std::mutex;
    return *m;
}

class SyncObject;
using RegistryKey = std::pair<std::string, std::u16string>;  // run folder, name
struct RegistryEntry {
    std::weak_ptr<SyncObject> object;
    const SyncObject* raw;
};
std::map<RegistryKey, RegistryEntry>& Registry() {
    static auto* r = new std::map<RegistryKey, RegistryEntry>;
    return *r;
}

class SyncObject : public KernelObject {
public:
    explicit SyncObject(Kind kind) : kind_(kind) {}
    ~SyncObject() override {
        if (!file_) return;
        std::lock_guard<std::mutex> g(NamedLock());
        auto& reg = Registry();
        if (auto it = reg.find(key_); it != reg.end() && it->second.raw == this) reg.erase(it);
        // The file goes only when no other process holds it; an owned mutex becomes abandoned for them.
        if (file_->LockState() && file_->TryLock(kPresence, F_WRLCK) && SameFile(file_->Fd(), file_->Path()))
            unlink(file_->Path().c_str());
        file_.reset();
    }
    bool Waitable() const override { return true; }
    bool ChangedFromOutside() const override { return file_ != nullptr; }
    Kind ObjectKind() const { return kind_; }

    void Attach(std::unique_ptr<SharedFile> file, RegistryKey key) {
        file_ = std::move(file);
        key_ = std::move(key);
    }

protected:
    // The state words, in the file for named objects, else here. Callers hold the kernel lock and, for a
    // named object, the state lock (StateScope).
    bool Load(uint32_t& a, uint32_t& b) {
        if (file_) return file_->ReadWords(a, b);
        a = a_;
        b = b_;
        return true;
    }
    bool Store(uint32_t a, uint32_t b) {
        if (file_) return file_->WriteWords(a, b);
        a_ = a;
        b_ = b;
        return true;
    }

    class StateScope {
    public:
        explicit StateScope(SyncObject& o) : file_(o.file_.get()), ok_(!file_ || file_->LockState()) {}
        ~StateScope() {
            if (file_ && ok_) file_->UnlockState();
        }
        explicit operator bool() const { return ok_; }

    private:
        SharedFile* file_;
        bool ok_;
    };

    std::unique_ptr<SharedFile> file_;
    uint32_t a_ = 0, b_ = 0;

private:
    Kind kind_;
    RegistryKey key_;
};

// Words: owned flag, unused. The owning thread and its recursion count are this process's own.
class MutexObject : public SyncObject {
public:
    MutexObject() : SyncObject(Kind::Mutex) {}

    WaitState Poll(bool consume) override {
        const auto me = std::this_thread::get_id();
        if (count_ > 0) {
            if (owner_ != me) return WaitState::NotSignaled;
            if (consume) ++count_;
            return WaitState::Signaled;
        }
        if (!file_) {
            if (consume) TakeFor(me);
            return WaitState::Signaled;
        }
        StateScope scope(*this);
        uint32_t owned, unused;
        if (!scope || !Load(owned, unused)) return WaitState::NotSignaled;
        WaitState state = WaitState::Signaled;
        if (owned) {
            if (file_->HeldElsewhere(kOwnerLock)) return WaitState::NotSignaled;
            state = WaitState::Abandoned;  // the owner died holding it
        }
        if (consume) {
            if (!file_->TryLock(kOwnerLock, F_WRLCK)) return WaitState::NotSignaled;
            if (!owned && !Store(1, 0)) {
                file_->Unlock(kOwnerLock);
                return WaitState::NotSignaled;
            }
            TakeFor(me);
        }
        return state;
    }

    // Only before the object is published.
    void TakeFor(std::thread::id thread) {
        owner_ = thread;
        count_ = 1;
    }

    BOOL Release() {
        if (count_ == 0 || owner_ != std::this_thread::get_id()) return FailWith(ERROR_NOT_OWNER);
        if (--count_ > 0) return TRUE;
        owner_ = {};
        if (file_) {
            StateScope scope(*this);
            Store(0, 0);
            file_->Unlock(kOwnerLock);
        }
        return TRUE;
    }

private:
    std::thread::id owner_;
    uint32_t count_ = 0;
};

// Words: signalled, manual reset.
class EventObject : public SyncObject {
public:
    EventObject() : SyncObject(Kind::Event) {}
    void InitLocal(bool manual, bool on) {
        a_ = on;
        b_ = manual;
    }

    WaitState Poll(bool consume) override {
        StateScope scope(*this);
        uint32_t on, manual;
        if (!scope || !Load(on, manual) || !on) return WaitState::NotSignaled;
        if (consume && !manual && !Store(0, manual)) return WaitState::NotSignaled;
        return WaitState::Signaled;
    }

    BOOL Set(bool on) {
        errno = 0;
        StateScope scope(*this);
        uint32_t was, manual;
        if (!scope || !Load(was, manual) || !Store(on, manual)) return FailIo();
        return TRUE;
    }
};

// Words: count, maximum.
class SemaphoreObject : public SyncObject {
public:
    SemaphoreObject() : SyncObject(Kind::Semaphore) {}
    void InitLocal(LONG count, LONG maximum) {
        a_ = uint32_t(count);
        b_ = uint32_t(maximum);
    }

    WaitState Poll(bool consume) override {
        StateScope scope(*this);
        uint32_t count, maximum;
        if (!scope || !Load(count, maximum) || count == 0) return WaitState::NotSignaled;
        if (consume && !Store(count - 1, maximum)) return WaitState::NotSignaled;
        return WaitState::Signaled;
    }

    BOOL Release(LONG n, LPLONG previous) {
        errno = 0;
        StateScope scope(*this);
        uint32_t count, maximum;
        if (!scope || !Load(count, maximum)) return FailIo();
        if (uint64_t(count) + uint64_t(n) > maximum) return FailWith(ERROR_TOO_MANY_POSTS);
        if (!Store(count + uint32_t(n), maximum)) return FailIo();
        if (previous) *previous = LONG(count);
        return TRUE;
    }
};

// Opens (or, with create, makes) the shared file of a name. Answers null with error set on failure.
std::unique_ptr<SharedFile> OpenShared(const std::string& folder, Kind kind, std::u16string_view name, bool create,
                                       uint32_t a, uint32_t b, bool takeOwner, bool& existed, DWORD& error) {
    const std::string path = folder + "/" + FileNameFor(name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
        if (fd < 0) {
            error = errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno);
            return nullptr;
        }
        auto file = std::make_unique<SharedFile>(fd, path);
        if (!file->LockState()) {
            error = ErrorFromErrno(errno);
            return nullptr;
        }
        // The last holder of the old file removed it between our open and our lock: start again.
        if (!SameFile(fd, path)) continue;
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
            error = ERROR_ACCESS_DENIED;
            return nullptr;
        }
        if (!file->TryLock(kPresence, F_WRLCK)) {
            // Held by another process: it is this name's living object.
            uint32_t stored = 0;
            if (!file->Holds(name, stored) || stored != uint32_t(kind)) {
                error = ERROR_INVALID_HANDLE;
                return nullptr;
            }
            existed = true;
        } else {
            // New, or left by processes that have all ended.
            if (!create) {
                unlink(path.c_str());
                error = ERROR_FILE_NOT_FOUND;
                return nullptr;
            }
            if (!file->Init(kind, name, a, b) || (takeOwner && !file->TryLock(kOwnerLock, F_WRLCK))) {
                error = ErrorFromErrno(errno);
                unlink(path.c_str());
                return nullptr;
            }
            existed = false;
        }
        if (!file->TryLock(kPresence, F_RDLCK)) {
            error = ErrorFromErrno(errno);
            return nullptr;
        }
        file->UnlockState();
        return file;
    }
    error = ERROR_GEN_FAILURE;
    return nullptr;
}

struct Initial {
    uint32_t a = 0, b = 0;
    bool takeOwner = false;
};

struct NamedResult {
    std::shared_ptr<SyncObject> object;
    bool existed = false;
    DWORD error = 0;
};

std::u16string_view StripNamespace(std::u16string_view name) {
    for (std::u16string_view prefix : {std::u16string_view(u"Global\\"), std::u16string_view(u"Local\\")})
        if (name.substr(0, prefix.size()) == prefix) return name.substr(prefix.size());
    return name;
}

// Finds this process's object of the name, else opens or makes the shared one. make builds an empty
// in-process object of the caller's kind, already in its initial state.
template <class T, class Make>
NamedResult Named(Kind kind, std::u16string_view rawName, bool create, const Initial& init, Make make) {
    NamedResult r;
    if (rawName.size() > kMaxNameUnits) {
        r.error = ERROR_FILENAME_EXCED_RANGE;
        return r;
    }
    std::u16string_view name = StripNamespace(rawName);
    std::string folder = RunFolder();
    if (folder.empty()) {
        r.error = ERROR_ACCESS_DENIED;
        return r;
    }
    RegistryKey key(folder, std::u16string(name));
    std::shared_ptr<T> fresh;
    std::lock_guard<std::mutex> g(NamedLock());  // declared after every owning pointer: released first
    auto& reg = Registry();
    if (auto it = reg.find(key); it != reg.end()) {
        r.object = it->second.object.lock();
        if (r.object) {
            r.existed = true;
            if (r.object->ObjectKind() != kind) r.error = ERROR_INVALID_HANDLE;
            return r;
        }
    }
    auto file = OpenShared(folder, kind, name, create, init.a, init.b, init.takeOwner, r.existed, r.error);
    if (!file) return r;
    fresh = make(r.existed);
    fresh->Attach(std::move(file), key);
    reg[key] = RegistryEntry{fresh, fresh.get()};
    r.object = fresh;
    return r;
}

HANDLE Finish(NamedResult r) {
    if (r.error) {
        SetLastError(r.error);
        return nullptr;
    }
    HANDLE h = NewHandle(r.object);
    SetLastError(r.existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

HANDLE OpenExisting(Kind kind, LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    NamedResult r = Named<SyncObject>(kind, WView(name), false, Initial{}, [kind](bool) -> std::shared_ptr<SyncObject> {
        switch (kind) {
        case Kind::Mutex: return std::make_shared<MutexObject>();
        case Kind::Event: return std::make_shared<EventObject>();
        default: return std::make_shared<SemaphoreObject>();
        }
    });
    HANDLE h = Finish(std::move(r));
    if (h) SetLastError(ERROR_SUCCESS);
    return h;
}

template <class T>
std::shared_ptr<T> ObjectOfKind(HANDLE h) {
    auto o = ObjectAs<T>(h);
    if (!o) SetLastError(ERROR_INVALID_HANDLE);
    return o;
}

} // namespace
} // namespace w32c

using namespace w32c;

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
    const auto me = std::this_thread::get_id();
    if (!name || !*name) {
        auto m = std::make_shared<MutexObject>();
        if (initialOwner) m->TakeFor(me);
        SetLastError(ERROR_SUCCESS);
        return NewHandle(m);
    }
    Initial init;
    init.a = initialOwner ? 1 : 0;
    init.takeOwner = initialOwner != FALSE;
    return Finish(Named<MutexObject>(Kind::Mutex, WView(name), true, init, [&](bool existed) {
        auto m = std::make_shared<MutexObject>();
        if (initialOwner && !existed) m->TakeFor(me);
        return m;
    }));
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) { return OpenExisting(Kind::Mutex, name); }

BOOL ReleaseMutex(HANDLE mutex) {
    auto m = ObjectOfKind<MutexObject>(mutex);
    if (!m) return FALSE;
    std::lock_guard<std::mutex> g(KernelLock());
    BOOL ok = m->Release();
    if (ok) SignalChanged();
    return ok;
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    if (!name || !*name) {
        auto e = std::make_shared<EventObject>();
        e->InitLocal(manualReset != FALSE, initialState != FALSE);
        SetLastError(ERROR_SUCCESS);
        return NewHandle(e);
    }
    Initial init;
    init.a = initialState ? 1 : 0;
    init.b = manualReset ? 1 : 0;
    return Finish(Named<EventObject>(Kind::Event, WView(name), true, init,
                                     [](bool) { return std::make_shared<EventObject>(); }));
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) { return OpenExisting(Kind::Event, name); }

BOOL SetEvent(HANDLE event) {
    auto e = ObjectOfKind<EventObject>(event);
    if (!e) return FALSE;
    std::lock_guard<std::mutex> g(KernelLock());
    BOOL ok = e->Set(true);
    if (ok) SignalChanged();
    return ok;
}

BOOL ResetEvent(HANDLE event) {
    auto e = ObjectOfKind<EventObject>(event);
    if (!e) return FALSE;
    std::lock_guard<std::mutex> g(KernelLock());
    return e->Set(false);
}

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCWSTR name) {
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!name || !*name) {
        auto s = std::make_shared<SemaphoreObject>();
        s->InitLocal(initialCount, maximumCount);
        SetLastError(ERROR_SUCCESS);
        return NewHandle(s);
    }
    Initial init;
    init.a = uint32_t(initialCount);
    init.b = uint32_t(maximumCount);
    return Finish(Named<SemaphoreObject>(Kind::Semaphore, WView(name), true, init,
                                         [](bool) { return std::make_shared<SemaphoreObject>(); }));
}

HANDLE OpenSemaphoreW(DWORD, BOOL, LPCWSTR name) { return OpenExisting(Kind::Semaphore, name); }

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount) {
    auto s = ObjectOfKind<SemaphoreObject>(semaphore);
    if (!s) return FALSE;
    if (releaseCount <= 0) return FailWith(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> g(KernelLock());
    BOOL ok = s->Release(releaseCount, previousCount);
    if (ok) SignalChanged();
    return ok;
}
