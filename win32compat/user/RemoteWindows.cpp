#include "win32compat/user/RemoteWindows.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Errors.h"
#include "win32compat/kernel/RunFolder.h"
#include "win32compat/kernel/Threads.h"
#include "win32compat/user/ClipboardViewer.h"
#include "win32compat/user/Clipboard.h"
#include "win32compat/user/MessageQueue.h"
#include "win32compat/user/Window.h"

namespace w32c {
namespace {

constexpr uint32_t kMagic = 0x51574d31;  // "QWM1"
constexpr int kIoTimeoutMs = 5000;        // a stuck peer never holds a caller or a listener longer
constexpr int kMaxConnections = 16;
constexpr int kMaxConnectionsPerPeer = 6;
// The last places go only to a peer that holds none: processes that each hold all they may (three at
// most, six apiece) still leave one for a new start.
constexpr int kFirstConnectionPlaces = 4;
constexpr int kCallerSliceMs = 10;        // how often a waiting caller looks at its deadline
constexpr uint32_t kMaxListReply = 8u << 20;

enum Op : uint32_t { OpList = 1, OpInfo, OpPost, OpNotify, OpCopyData, OpRestore, OpActivate, OpClipboard, OpClipboardChanged };

struct Request {
    uint32_t magic;
    uint32_t op;
    uint64_t hwnd;  // the receiver's own handle value
    uint32_t msg;
    uint32_t flags;
    uint64_t wParam;
    int64_t lParam;
    uint64_t dwData;
    uint32_t timeoutMs;
    uint32_t dataLen;
};

static_assert(sizeof(Request) == 56, "the header is part of the protocol");

struct Reply {
    uint32_t magic;
    uint32_t error;  // 0 or the Windows error code
    int64_t result;
    uint32_t tid;
    uint32_t state;  // bit 0 visible, bit 1 iconic
    uint32_t dataLen;
    uint32_t pad;
};

struct Record {
    uint64_t hwnd;
    uint32_t tid;
    uint32_t state;
    uint32_t classLen;
    uint32_t titleLen;
};

bool PostAllowed(UINT msg) { return msg == kOpenArgumentMessage || msg == kHandOverFileMessage || msg == WM_CLOSE; }

// The window that takes a close from another program; null: any top-level window nobody owns.
std::atomic<uint64_t> g_closeTarget{0};

// Every close of the family goes to a program's main window: one sent to a child, an owned or a hidden
// helper window would tear out a part of the program (lock held).
bool TakesRemoteCloseLocked(const Window* w) {
    if (const uint64_t target = g_closeTarget.load()) return reinterpret_cast<uintptr_t>(w->hwnd) == target;
    return !w->parent && !w->messageOnly && !w->owner;
}

// The process id, asked of the kernel once per process (every message checks it on both sides).
std::atomic<DWORD> g_self{0};

DWORD Self() {
    DWORD pid = g_self.load(std::memory_order_relaxed);
    if (pid) return pid;
    static std::once_flag hooked;
    std::call_once(hooked, [] { pthread_atfork(nullptr, nullptr, [] { g_self.store(0, std::memory_order_relaxed); }); });
    pid = DWORD(getpid());
    g_self.store(pid, std::memory_order_relaxed);
    return pid;
}

HWND MakeRemote(DWORD pid, uint64_t local) { return reinterpret_cast<HWND>((uint64_t(pid) << 32) | (local & 0xFFFFFFFFu)); }
uint64_t LocalPart(HWND hwnd) { return reinterpret_cast<uintptr_t>(hwnd) & 0xFFFFFFFFu; }

std::string WindowsFolder() {
    std::string run = RunFolder();
    if (run.empty()) return {};
    std::string dir = run + "/windows";
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st{};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return {};
    return dir;
}

std::string LockPath(const std::string& dir, DWORD pid) { return dir + "/" + std::to_string(pid) + ".lock"; }
std::string SocketPath(const std::string& dir, DWORD pid) { return dir + "/" + std::to_string(pid) + ".sock"; }

// The address of the socket file at path. One whose path passes the address's room (a long data root) is
// named through its folder, opened here and held while the address is: "/proc/self/fd/<n>/<name>" is the
// same file, so a short root's address and file stay as they are and a long root's programs are listed.
class SocketAddress {
public:
    explicit SocketAddress(const std::string& path) {
        if (path.size() < sizeof m_addr.sun_path) {
            Fill(path);
            return;
        }
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos || slash == 0) return;
        m_folder = open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (m_folder >= 0) Fill("/proc/self/fd/" + std::to_string(m_folder) + path.substr(slash));
    }
    ~SocketAddress() {
        if (m_folder >= 0) close(m_folder);
    }
    SocketAddress(const SocketAddress&) = delete;
    SocketAddress& operator=(const SocketAddress&) = delete;

    bool IsValid() const { return m_valid; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&m_addr); }
    socklen_t Size() const { return socklen_t(sizeof m_addr); }

private:
    void Fill(const std::string& name) {
        if (name.empty() || name.size() >= sizeof m_addr.sun_path) return;
        m_addr.sun_family = AF_UNIX;
        std::memcpy(m_addr.sun_path, name.c_str(), name.size() + 1);
        m_valid = true;
    }

    sockaddr_un m_addr{};
    int m_folder = -1;
    bool m_valid = false;
};

// A header and its payload in one write where the socket takes them whole.
bool WriteAll(int fd, const void* head, size_t headSize, const void* body = nullptr, size_t bodySize = 0) {
    iovec parts[2] = {{const_cast<void*>(head), headSize}, {const_cast<void*>(body), bodySize}};
    iovec* next = parts;
    int count = bodySize ? 2 : 1;
    while (count > 0) {
        msghdr mh{};
        mh.msg_iov = next;
        mh.msg_iovlen = size_t(count);
        ssize_t n = sendmsg(fd, &mh, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        size_t left = size_t(n);
        while (count > 0 && left >= next->iov_len) {
            left -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + left;
            next->iov_len -= left;
        }
    }
    return true;
}

void SetTimeout(int fd, int option, int ms) {
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

void SetIoTimeouts(int fd) {
    SetTimeout(fd, SO_RCVTIMEO, kIoTimeoutMs);
    SetTimeout(fd, SO_SNDTIMEO, kIoTimeoutMs);
}

// Reads at least want and at most room bytes into data; false on an end (errno ECONNRESET), an error or
// the deadline (ETIMEDOUT). The socket's receive time-out is a slice after which the deadline is looked
// at: deadlineMs on the stand-in clock, or (0) kIoTimeoutMs of real time. got counts the bytes that did
// arrive.
// With serveSent, the wait also handles the messages sent to the calling thread, so that two programs
// sending to each other at once both get through.
bool ReadAtLeast(int fd, char* data, size_t want, size_t room, uint64_t deadlineMs, size_t& got, bool serveSent = false) {
    got = 0;
    auto realNow = [] {
        return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch()).count());
    };
    // What the socket's own time-out did before it became a slice: real time, not the stand-in's.
    const uint64_t realDeadline = deadlineMs ? 0 : realNow() + kIoTimeoutMs;
    while (got < want) {
        if (serveSent && !WaitReadableServingSent(fd, deadlineMs)) {
            errno = ETIMEDOUT;
            return false;
        }
        const ssize_t n = recv(fd, data + got, room - got, serveSent ? MSG_DONTWAIT : 0);
        if (n > 0) {
            got += size_t(n);
            continue;
        }
        if (n == 0) {
            errno = ECONNRESET;
            return false;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (deadlineMs) {
            if (clock::MonotonicMs() >= deadlineMs) {
                errno = ETIMEDOUT;
                return false;
            }
            continue;
        }
        if (realNow() >= realDeadline) {
            errno = ETIMEDOUT;
            return false;
        }
    }
    return true;
}

// Reads exactly size bytes; see ReadAtLeast for the deadline.
bool ReadAll(int fd, void* data, size_t size, uint64_t deadlineMs = 0, size_t* got = nullptr, bool serveSent = false) {
    size_t n = 0;
    const bool ok = ReadAtLeast(fd, static_cast<char*>(data), size, size, deadlineMs, n, serveSent);
    if (got) *got = n;
    return ok;
}

bool PeerIsUs(int fd, pid_t* pid = nullptr) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
    if (pid) *pid = cred.pid;
    return cred.uid == geteuid();
}

// True when the process of a lock file still runs. A dead process's files are removed.
bool ProcessAlive(const std::string& dir, DWORD pid) {
    std::string lock = LockPath(dir, pid);
    int fd = open(lock.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    bool alive = fcntl(fd, F_OFD_SETLK, &fl) != 0;
    if (!alive) {
        struct stat a{}, b{};
        // Only the file we locked is removed, not one a new process of the same id has just made.
        if (fstat(fd, &a) == 0 && lstat(lock.c_str(), &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev) {
            unlink(ProcessSocketPath(pid).c_str());
            unlink(lock.c_str());
        }
    }
    close(fd);
    return alive;
}

std::vector<DWORD> LiveProcesses() {
    std::vector<DWORD> out;
    std::string dir = WindowsFolder();
    if (dir.empty()) return out;
    DIR* d = opendir(dir.c_str());
    if (!d) return out;
    std::vector<DWORD> pids;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.size() <= 5 || name.compare(name.size() - 5, 5, ".lock") != 0) continue;
        std::string digits = name.substr(0, name.size() - 5);
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        pids.push_back(DWORD(std::stoul(digits)));
    }
    closedir(d);
    std::sort(pids.begin(), pids.end());
    for (DWORD pid : pids)
        if (pid != Self() && ProcessAlive(dir, pid)) out.push_back(pid);
    return out;
}

int Connect(DWORD pid) {
    const SocketAddress addr(ProcessSocketPath(pid));
    if (!addr.IsValid()) return -1;
    // Connected without blocking: a listener that does not accept (a stopped process) fills its backlog, and a
    // blocking connect would then wait until it runs again. A full backlog answers EAGAIN at once: not answering.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    int connected;
    do connected = connect(fd, addr.Get(), addr.Size());
    while (connected != 0 && errno == EINTR);
    if (connected != 0 || !PeerIsUs(fd)) {
        close(fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    SetTimeout(fd, SO_RCVTIMEO, kCallerSliceMs);
    SetTimeout(fd, SO_SNDTIMEO, kIoTimeoutMs);
    // Room for the largest message, so that it leaves in one write without waiting for the reader.
    const int room = int(kMaxCopyData + sizeof(Request));
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    return fd;
}

// Connections to other processes kept open between calls, each used by one call at a time. A forked
// child never takes its parent's: the pool belongs to one process id.
struct ConnectionPool {
    std::mutex lock;
    DWORD owner = 0;
    std::multimap<DWORD, int> idle;
};

constexpr size_t kIdlePerProcess = 4;

ConnectionPool& Pool() {
    static auto* p = new ConnectionPool;
    return *p;
}

// An idle connection to pid, or a new one; reused tells which. One the peer has closed meanwhile shows
// when it is used: Call then takes a new one.
int TakeConnection(DWORD pid, bool& reused) {
    reused = false;
    {
        auto& pool = Pool();
        std::lock_guard<std::mutex> g(pool.lock);
        if (pool.owner != Self()) {
            for (auto& [p, fd] : pool.idle) close(fd);
            pool.idle.clear();
            pool.owner = Self();
        }
        // A connection goes back to the pool only after a whole answer was read, so nothing stray waits on it.
        if (auto it = pool.idle.find(pid); it != pool.idle.end()) {
            const int fd = it->second;
            pool.idle.erase(it);
            reused = true;
            return fd;
        }
    }
    return Connect(pid);
}

void GiveBackConnection(DWORD pid, int fd) {
    auto& pool = Pool();
    std::lock_guard<std::mutex> g(pool.lock);
    if (pool.owner == Self() && pool.idle.count(pid) < kIdlePerProcess) {
        pool.idle.emplace(pid, fd);
        return;
    }
    close(fd);
}

// The error of a call that got no answer: the process did not answer, or is gone and has no window.
DWORD UnansweredError(DWORD pid) { return RemoteProcessAlive(pid) ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE; }

// The deadline a caller set for the calls of its thread (0: none), on the stand-in clock.
thread_local uint64_t t_callerDeadlineMs = 0;

// One request and its answer. deadlineMs bounds the wait for the answer on the stand-in clock (the
// caller's deadline when it is earlier); with serveSent (a send without SMTO_BLOCK) the calling thread
// handles what is sent to it meanwhile. A kept connection that the peer closed before it read the request
// (its idle time-out) is tried once more on a new one; a receiver answers every request it reads, so
// nothing is handled twice. A peer that did not answer in time is never asked again: it may still read
// the request. It answers ERROR_TIMEOUT; only a process that is gone answers ERROR_INVALID_WINDOW_HANDLE.
bool Call(DWORD pid, const Request& req, const void* data, Reply& reply, std::vector<char>* replyData,
          uint64_t deadlineMs = 0, bool serveSent = false) {
    if (t_callerDeadlineMs && (!deadlineMs || t_callerDeadlineMs < deadlineMs)) deadlineMs = t_callerDeadlineMs;
    int fd = -1;
    bool ok = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool reused = false;
        fd = TakeConnection(pid, reused);
        if (fd < 0) {
            // A live process that takes no connection now (its backlog full while it is stopped) did not
            // answer; it has its windows all the same.
            SetLastError(UnansweredError(pid));
            return false;
        }
        size_t got = 0;
        errno = 0;
        const bool written = WriteAll(fd, &req, sizeof req, data, req.dataLen);
        const bool read = written && ReadAll(fd, &reply, sizeof reply, deadlineMs, &got, serveSent && deadlineMs);
        ok = read && reply.magic == kMagic;
        if (ok) break;
        if (read) errno = EPROTO;
        if (errno == ETIMEDOUT) {
            close(fd);
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
        const bool ended = errno == ECONNRESET || errno == EPIPE;
        if (!ended || !reused || got != 0) break;
        close(fd);
        fd = -1;
    }
    bool lapsed = false;
    if (ok && reply.dataLen) {
        ok = replyData && reply.dataLen <= kMaxListReply;
        if (ok) {
            replyData->resize(reply.dataLen);
            ok = ReadAll(fd, replyData->data(), reply.dataLen, deadlineMs);
            lapsed = !ok && errno == ETIMEDOUT;
        }
    }
    if (ok)
        GiveBackConnection(pid, fd);
    else if (fd >= 0)
        close(fd);
    if (!ok) {
        // Also a connection a live process dropped unread (its listener had no place for it) was not answered.
        SetLastError(lapsed ? DWORD(ERROR_TIMEOUT) : UnansweredError(pid));
        return false;
    }
    if (reply.error) {
        SetLastError(reply.error);
        return false;
    }
    return true;
}

Request NewRequest(Op op, HWND hwnd = nullptr) {
    Request r{};
    r.magic = kMagic;
    r.op = op;
    r.hwnd = LocalPart(hwnd);
    return r;
}

// ---- The receiving side ----------------------------------------------------------------------------

std::atomic<int> g_connections{0};

// A served connection's socket, closed when the last holder lets go: the serving thread, or a window's
// thread still answering on it.
struct Link {
    explicit Link(int socket) : fd(socket) {}
    ~Link() { close(fd); }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    const int fd;
    std::mutex writing;  // answers written from two threads never interleave
};

bool Answer(Link& link, Reply reply, const std::vector<char>& data = {}) {
    reply.magic = kMagic;
    reply.dataLen = uint32_t(data.size());
    std::lock_guard<std::mutex> g(link.writing);
    return WriteAll(link.fd, &reply, sizeof reply, data.data(), data.size());
}

void AppendRecord(std::vector<char>& out, const Window* w) {
    Record rec{};
    rec.hwnd = reinterpret_cast<uintptr_t>(w->hwnd);
    rec.tid = w->queue->tid;
    rec.state = ((w->style & WS_VISIBLE) ? 1u : 0u) | ((w->style & WS_MINIMIZE) ? 2u : 0u);
    rec.classLen = uint32_t(w->cls->name.size());
    rec.titleLen = uint32_t(w->text.size());
    auto put = [&](const void* p, size_t n) { out.insert(out.end(), static_cast<const char*>(p), static_cast<const char*>(p) + n); };
    put(&rec, sizeof rec);
    put(w->cls->name.data(), w->cls->name.size() * sizeof(char16_t));
    put(w->text.data(), w->text.size() * sizeof(char16_t));
}

// Bytes received on a connection. A window's thread may still read a message's data in it after the
// serving thread has moved on (a reply before the procedure ended, or a time-out): while it is lent,
// the bytes before the unread ones are not written over.
struct InboxBuffer {
    std::unique_ptr<char[]> bytes;
    size_t capacity = 0;
    std::atomic<int> lent{0};
};

// A connection's receive buffer: each request is read whole into it, header and payload, with as few
// reads as the socket allows; bytes beyond one request wait there for the next.
struct Inbox {
    static constexpr size_t kFirstCapacity = 64u << 10;
    std::shared_ptr<InboxBuffer> buf;
    std::shared_ptr<InboxBuffer> spare;  // the buffer before, taken again once it is no longer lent
    size_t start = 0, end = 0;           // the unread bytes
    int sliceMs = -1;                    // the socket's receive time-out now

    size_t Size() const { return end - start; }
    const char* Data() const { return buf->bytes.get() + start; }
    char* Tail() { return buf->bytes.get() + end; }
    size_t Room() const { return buf->capacity - end; }
    // Room for a message of n bytes from the first unread byte on.
    void Reserve(size_t n) {
        n = std::max(n, kFirstCapacity);
        if (buf && start + n <= buf->capacity) return;
        if (buf && n <= buf->capacity && !buf->lent.load(std::memory_order_acquire)) {
            if (Size()) std::memmove(buf->bytes.get(), Data(), Size());
            end -= start;
            start = 0;
            return;
        }
        std::shared_ptr<InboxBuffer> next;
        if (spare && spare->capacity >= n && !spare->lent.load(std::memory_order_acquire)) {
            next = std::move(spare);
        } else {
            // As large as the one it replaces, so that the two buffers take turns without growing again.
            n = std::max(n, buf ? buf->capacity : 0);
            next = std::make_shared<InboxBuffer>();
            next->bytes = std::make_unique_for_overwrite<char[]>(n);
            next->capacity = n;
        }
        if (Size()) std::memcpy(next->bytes.get(), Data(), Size());
        end -= start;
        start = 0;
        spare = std::move(buf);
        buf = std::move(next);
    }
    // Reads until at least n bytes are unread (deadline as ReadAtLeast's).
    bool Fill(int fd, size_t n) {
        if (Size() >= n) return true;
        Reserve(n);
        size_t got = 0;
        const bool ok = ReadAtLeast(fd, Tail(), n - Size(), Room(), 0, got);
        end += got;
        return ok;
    }
};

// The answer to a WM_COPYDATA, passed to the caller by the window's thread as soon as it is known. Holds
// what the procedure reads (the structure, and the buffer with the data) until the procedure is done.
struct CopyDataAnswer final : ReplySink {
    CopyDataAnswer(std::shared_ptr<Link> to, std::shared_ptr<InboxBuffer> data, const Reply& head)
        : link(std::move(to)), buffer(std::move(data)), reply(head) {
        buffer->lent.fetch_add(1);
        watchFd = link->fd;
    }
    ~CopyDataAnswer() override { buffer->lent.fetch_sub(1, std::memory_order_release); }
    void Deliver(LRESULT result) override {
        reply.result = int64_t(result);
        Answer(*link, reply);
    }
    std::shared_ptr<Link> link;
    std::shared_ptr<InboxBuffer> buffer;
    Reply reply;
    COPYDATASTRUCT cds{};
};

// Waits for the next request's header on a kept connection; false when the caller left or stayed idle
// past the limit (on the stand-in clock).
bool WaitForRequest(int fd, Inbox& in) {
    if (in.Size() >= sizeof(Request)) return true;
    in.Reserve(sizeof(Request));
    const uint64_t deadline = clock::MonotonicMs() + kIoTimeoutMs;
    while (in.Size() < sizeof(Request)) {
        const int slice = clock::IsTestClock() ? 10 : 100;
        if (slice != in.sliceMs) {
            SetTimeout(fd, SO_RCVTIMEO, slice);
            in.sliceMs = slice;
        }
        const ssize_t n = recv(fd, in.Tail(), in.Room(), 0);
        if (n > 0) {
            in.end += size_t(n);
            continue;
        }
        if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        if (clock::MonotonicMs() < deadline) continue;
        // A process stopped past the limit finds what came meanwhile: a request is served, never dropped
        // unread (its caller, told it timed out, does not send it again).
        const ssize_t late = recv(fd, in.Tail(), in.Room(), MSG_DONTWAIT);
        if (late <= 0) return false;
        in.end += size_t(late);
    }
    return true;
}

// Reads one request and answers it; false when the connection is to be dropped.
bool ServeOne(const std::shared_ptr<Link>& link, pid_t peer, Inbox& in) {
    const int fd = link->fd;
    Request req{};
    if (!WaitForRequest(fd, in)) return false;
    std::memcpy(&req, in.Data(), sizeof req);
    if (req.magic != kMagic) return false;
    if (req.op == OpCopyData ? req.dataLen > kMaxCopyData : req.dataLen != 0) return false;
    if (!in.Fill(fd, sizeof req + req.dataLen)) return false;
    // The payload stays where it is until the next request is read.
    const char* bytes = in.Data() + sizeof req;
    in.start += sizeof req + req.dataLen;

    Reply reply{};
    HWND hwnd = reinterpret_cast<HWND>(uintptr_t(req.hwnd & 0xFFFFFFFFu));
    if (req.op == OpList) {
        std::vector<char> out;
        {
            UserGuard lk(UserLock());
            for (Window* w : TopLevelWindowsLocked())
                if (w->state == WindowState::Alive && !w->messageOnly) AppendRecord(out, w);
        }
        return Answer(*link, reply, out);
    }
    if (req.op == OpClipboardChanged) {
        const bool answered = Answer(*link, reply);
        clipboardviewer::NotifyChangedLater();
        return answered;
    }
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) {
            lk.unlock();
            reply.error = ERROR_INVALID_WINDOW_HANDLE;
            return Answer(*link, reply);
        }
        reply.tid = w->queue->tid;
        reply.state = (IsVisibleLocked(w) ? 1u : 0u) | ((w->style & WS_MINIMIZE) ? 2u : 0u);
        if ((req.op == OpPost || req.op == OpNotify) && req.msg == WM_CLOSE && !TakesRemoteCloseLocked(w)) {
            lk.unlock();
            reply.error = ERROR_ACCESS_DENIED;
            return Answer(*link, reply);
        }
    }
    switch (req.op) {
    case OpInfo: break;
    case OpPost:
    case OpNotify:
        if (!PostAllowed(req.msg)) {
            reply.error = ERROR_ACCESS_DENIED;
            break;
        }
        {
            // Answered before the message goes in, since a WM_CLOSE can end this process before a later
            // answer leaves it; the lock keeps a caller's next message from overtaking this one.
            static std::mutex order;
            std::lock_guard<std::mutex> g(order);
            const bool answered = Answer(*link, reply);
            if (req.op == OpPost)
                PostMessageW(hwnd, req.msg, WPARAM(req.wParam), LPARAM(req.lParam));
            else
                SendNotifyMessageW(hwnd, req.msg, WPARAM(req.wParam), LPARAM(req.lParam));
            return answered;
        }
    case OpCopyData: {
        auto answer = std::make_shared<CopyDataAnswer>(link, in.buf, reply);
        COPYDATASTRUCT& cds = answer->cds;
        cds.dwData = ULONG_PTR(req.dwData);
        cds.cbData = req.dataLen;
        cds.lpData = req.dataLen ? const_cast<char*>(bytes) : nullptr;
        // The sender's window handle, as this process names it.
        WPARAM from = req.wParam && req.wParam <= 0xFFFFFFFFu ? reinterpret_cast<WPARAM>(MakeRemote(DWORD(peer), req.wParam)) : 0;
        DWORD_PTR result = 0;
        bool handedOver = false;
        if (SendToLocalWindow(hwnd, WM_COPYDATA, from, reinterpret_cast<LPARAM>(&cds), req.flags, req.timeoutMs,
                              std::move(answer), &result, handedOver)) {
            if (handedOver) return true;
            reply.result = int64_t(result);
        } else {
            reply.error = GetLastError() ? GetLastError() : DWORD(ERROR_TIMEOUT);
        }
        break;
    }
    case OpClipboard:
        if (!clipboard::CrossesProcesses(req.msg)) {
            reply.error = ERROR_ACCESS_DENIED;
            break;
        }
        reply.result = int64_t(clipboard::DeliverRemote(hwnd, req.msg, WPARAM(req.wParam)));
        break;
    case OpRestore: reply.result = ShowWindow(hwnd, SW_RESTORE); break;
    case OpActivate:
        if (!SetForegroundWindow(hwnd)) reply.error = GetLastError() ? GetLastError() : DWORD(ERROR_ACCESS_DENIED);
        break;
    default: return false;  // not our protocol: drop the connection
    }
    return Answer(*link, reply);
}

// A connection serves its caller's requests one after another until the caller leaves or stays idle
// past the socket's time-out.
void Serve(const std::shared_ptr<Link>& link, pid_t peer) {
    Inbox in;
    while (ServeOne(link, peer, in)) {
    }
}

// The connections each peer process holds now. Never destroyed: a serving thread may end while the
// process exits.
struct PeerPlaces {
    std::mutex lock;
    std::map<pid_t, int> held;
};

PeerPlaces& Peers() {
    static auto* p = new PeerPlaces;
    return *p;
}

bool TakePeerPlace(pid_t peer) {
    PeerPlaces& peers = Peers();
    std::lock_guard<std::mutex> g(peers.lock);
    const int taken = g_connections.load();
    auto it = peers.held.find(peer);
    const int held = it == peers.held.end() ? 0 : it->second;
    const bool shared = taken < kMaxConnections - kFirstConnectionPlaces;
    if (held >= kMaxConnectionsPerPeer || taken >= kMaxConnections || (!shared && held > 0)) return false;
    ++peers.held[peer];
    ++g_connections;
    return true;
}

void GiveBackPeerPlace(pid_t peer) {
    PeerPlaces& peers = Peers();
    std::lock_guard<std::mutex> g(peers.lock);
    --g_connections;
    if (auto it = peers.held.find(peer); it != peers.held.end() && --it->second <= 0) peers.held.erase(it);
}

// The serving threads, joined as they end by a reaper of their own, so that a thread's own ends (its queue,
// its thread-local entries) are done when a caller asks whether every served connection has ended, and a
// process that exits leaves no ended thread unjoined. Never destroyed: the process may exit while one serves.
struct ServeThreads {
    std::mutex lock;
    std::condition_variable changed;
    std::map<std::thread::id, std::thread> running;
    std::vector<std::thread::id> ended;
    size_t joinsUnderway = 0;
    bool reaping = false;

    void JoinEndedLocked(std::unique_lock<std::mutex>& lk) {
        {
            std::vector<std::thread> joining;
            for (const std::thread::id id : ended) {
                auto it = running.find(id);
                if (it == running.end()) continue;
                joining.push_back(std::move(it->second));
                running.erase(it);
            }
            ended.clear();
            // Counted until joined: till then a thread's own ends may still be running.
            joinsUnderway += joining.size();
            lk.unlock();
            for (std::thread& t : joining) t.join();
            lk.lock();
            joinsUnderway -= joining.size();
        }
    }

    void StartReaperLocked() {
        if (reaping) return;
        reaping = true;
        std::thread([this] {
            std::unique_lock<std::mutex> lk(lock);
            for (;;) {
                changed.wait(lk, [this] { return !ended.empty(); });
                JoinEndedLocked(lk);
                changed.notify_all();
            }
        }).detach();
    }
};

ServeThreads& Servers() {
    static auto* s = new ServeThreads;
    return *s;
}

std::atomic<uint64_t> g_accepted{0};

void StartServing(int fd, pid_t peer) {
    ServeThreads& servers = Servers();
    std::unique_lock<std::mutex> lk(servers.lock);
    servers.StartReaperLocked();
    // Made under the lock, so the thread's last step, which takes it, finds itself listed.
    std::thread t([fd, peer] {
        Serve(std::make_shared<Link>(fd), peer);
        GiveBackPeerPlace(peer);
        ServeThreads& own = Servers();
        std::lock_guard<std::mutex> g(own.lock);
        own.ended.push_back(std::this_thread::get_id());
        own.changed.notify_all();
    });
    const std::thread::id id = t.get_id();
    servers.running.emplace(id, std::move(t));
}

void Listen(int server) {
    for (;;) {
        int fd = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) continue;
            // Shut down: the process moved to another data root, and nothing else holds the socket.
            if (errno == EINVAL) close(server);
            return;
        }
        ++g_accepted;
        pid_t peer = 0;
        if (!PeerIsUs(fd, &peer) || !TakePeerPlace(peer)) {
            close(fd);
            continue;
        }
        SetIoTimeouts(fd);
        StartServing(fd, peer);
    }
}

std::string DecodeString(const char*& p, const char* end, uint32_t len) {
    size_t bytes = size_t(len) * sizeof(char16_t);
    if (size_t(end - p) < bytes) {
        p = end;
        return {};
    }
    std::u16string s(len, u'\0');
    std::memcpy(s.data(), p, bytes);
    p += bytes;
    return std::string(reinterpret_cast<const char*>(s.data()), bytes);
}

bool NameMatches(const std::string& raw, LPCWSTR wanted) {
    if (!wanted) return true;
    std::u16string s(raw.size() / 2, u'\0');
    std::memcpy(s.data(), raw.data(), s.size() * 2);
    return UpperCase(s) == UpperCase(std::u16string_view(wanted));
}

bool Info(HWND hwnd, Reply& reply) {
    Request req = NewRequest(OpInfo, hwnd);
    return Call(RemoteProcessOf(hwnd), req, nullptr, reply, nullptr);
}

} // namespace

int OpenRemoteConnectionsForTests() { return g_connections.load(); }

uint64_t AcceptedRemoteConnectionsForTests() { return g_accepted.load(); }

bool ServingThreadsEndedForTests(DWORD waitMs) {
    ServeThreads& servers = Servers();
    std::unique_lock<std::mutex> lk(servers.lock);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // A connection accepted but not yet handed to its thread holds a place: it is still to be served, and
    // its thread's end, which gives the place back before saying so, wakes this wait.
    const auto allJoined = [&servers] { return servers.running.empty() && servers.joinsUnderway == 0; };
    while (!allJoined() || g_connections.load() > 0) {
        if (servers.changed.wait_until(lk, until) == std::cv_status::timeout) break;
    }
    return allJoined();
}

ScopedRemoteDeadline::ScopedRemoteDeadline(uint32_t timeoutMs)
    : m_previous(t_callerDeadlineMs), m_deadline(clock::MonotonicMs() + timeoutMs) {
    if (m_previous && m_previous < m_deadline) m_deadline = m_previous;
    t_callerDeadlineMs = m_deadline + 1;
}

uint32_t ScopedRemoteDeadline::RemainingMs() const {
    const uint64_t now = clock::MonotonicMs();
    return now >= m_deadline ? 0 : uint32_t(std::min<uint64_t>(m_deadline - now, UINT32_MAX));
}

ScopedRemoteDeadline::~ScopedRemoteDeadline() { t_callerDeadlineMs = m_previous; }

void SetRemoteCloseTarget(HWND hwnd) { g_closeTarget.store(reinterpret_cast<uintptr_t>(hwnd)); }

bool IsRemoteHandle(HWND hwnd) {
    uint64_t high = reinterpret_cast<uintptr_t>(hwnd) >> 32;
    return high != 0 && high <= 0x400000 && DWORD(high) != Self();
}

DWORD RemoteProcessOf(HWND hwnd) { return DWORD(reinterpret_cast<uintptr_t>(hwnd) >> 32); }

std::string ProcessSocketPath(DWORD pid) {
    std::string dir = WindowsFolder();
    return dir.empty() ? std::string() : SocketPath(dir, pid);
}

std::string ProcessLockPath(DWORD pid) {
    std::string dir = WindowsFolder();
    return dir.empty() ? std::string() : LockPath(dir, pid);
}

void StartProcessListener() {
    // Where this process is listed: the data root is read on every call, so it may change while we run.
    struct Entry {
        DWORD pid = 0;
        std::string dir;
        int lockFd = -1;
        int server = -1;
    };
    static std::mutex m;
    static Entry listed;
    std::lock_guard<std::mutex> g(m);
    std::string dir = WindowsFolder();
    if (dir.empty() || (listed.pid == Self() && listed.dir == dir)) return;
    if (listed.pid == Self()) {
        // Leaves the earlier root, so that its processes no longer find windows made for another.
        const std::string oldLock = LockPath(listed.dir, Self());
        struct stat a{}, b{};
        if (fstat(listed.lockFd, &a) == 0 && lstat(oldLock.c_str(), &b) == 0 && a.st_ino == b.st_ino &&
            a.st_dev == b.st_dev) {
            unlink(SocketPath(listed.dir, Self()).c_str());
            unlink(oldLock.c_str());
        }
        shutdown(listed.server, SHUT_RDWR);  // its listener closes it
        close(listed.lockFd);
    }
    // A forked child's inherited entry is its parent's: left alone.
    listed = Entry{};
    // Locked under a name no reader lists, then moved into place: a reader that found the file unlocked
    // while it was made would take it for a dead process's, hold or remove it, and leave us unlisted.
    const std::string lock = LockPath(dir, Self());
    const std::string made = dir + "/" + std::to_string(Self()) + ".new";
    const int lockFd = open(made.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0) return;
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (fcntl(lockFd, F_OFD_SETLK, &fl) != 0 || rename(made.c_str(), lock.c_str()) != 0) {
        unlink(made.c_str());
        close(lockFd);
        return;
    }
    const std::string path = SocketPath(dir, Self());
    const SocketAddress addr(path);
    if (!addr.IsValid()) {
        close(lockFd);
        return;
    }
    unlink(path.c_str());
    int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server < 0 || bind(server, addr.Get(), addr.Size()) != 0 || listen(server, 16) != 0) {
        if (server >= 0) close(server);
        close(lockFd);
        return;
    }
    // The lock and the socket live as long as the process stays in this root; the kernel releases both
    // when it ends.
    listed = Entry{Self(), dir, lockFd, server};
    std::thread(Listen, server).detach();
}

// The deadline of one of asks processes still to ask under the caller's limit: its share, so that processes that
// do not answer leave the ones after them, and what the caller does with what it finds, time of their own. 0
// (each call's own limit) without a caller's limit.
uint64_t ShareOfCallerLimit(size_t asks) {
    const uint64_t deadline = t_callerDeadlineMs;
    if (!deadline) return 0;
    const uint64_t now = clock::MonotonicMs();
    if (now >= deadline) return deadline;
    return now + (deadline - now) / (asks + 1);
}

HWND RemoteFindWindow(HWND childAfter, LPCWSTR className, LPCWSTR windowName) {
    const bool classIsAtom = className && reinterpret_cast<uintptr_t>(className) <= 0xFFFF;
    // Processes in the order of their ids; a remote childAfter resumes inside its own process.
    const DWORD afterPid = childAfter ? RemoteProcessOf(childAfter) : 0;
    bool unanswered = false;
    const std::vector<DWORD> live = LiveProcesses();
    for (size_t at = 0; at < live.size(); ++at) {
        const DWORD pid = live[at];
        if (pid < afterPid) continue;
        bool skipping = pid == afterPid;
        Request req = NewRequest(OpList);
        Reply reply{};
        std::vector<char> data;
        if (!Call(pid, req, nullptr, reply, &data, ShareOfCallerLimit(live.size() - at))) {
            unanswered = true;
            continue;
        }
        const char* p = data.data();
        const char* end = p + data.size();
        while (size_t(end - p) >= sizeof(Record)) {
            Record rec;
            std::memcpy(&rec, p, sizeof rec);
            p += sizeof rec;
            std::string cls = DecodeString(p, end, rec.classLen);
            std::string title = DecodeString(p, end, rec.titleLen);
            HWND h = MakeRemote(pid, rec.hwnd);
            if (skipping) {
                if (h == childAfter) skipping = false;
                continue;
            }
            if (!classIsAtom && NameMatches(cls, className) && NameMatches(title, windowName)) return h;
        }
    }
    // A live process that did not answer (stopped, or starved) may hold the window: not found, but not
    // known to be absent either.
    SetLastError(unanswered ? ERROR_TIMEOUT : ERROR_FILE_NOT_FOUND);
    return nullptr;
}

BOOL RemoteIsWindow(HWND hwnd) {
    Reply r{};
    return Info(hwnd, r);
}

BOOL RemoteIsWindowVisible(HWND hwnd) {
    Reply r{};
    return Info(hwnd, r) && (r.state & 1u);
}

BOOL RemoteIsIconic(HWND hwnd) {
    Reply r{};
    return Info(hwnd, r) && (r.state & 2u);
}

DWORD RemoteGetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    Reply r{};
    if (!Info(hwnd, r)) return 0;
    if (processId) *processId = RemoteProcessOf(hwnd);
    return r.tid;
}

BOOL RemotePostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool notify) {
    if (!PostAllowed(msg)) return FailWith(ERROR_ACCESS_DENIED);
    Request req = NewRequest(notify ? OpNotify : OpPost, hwnd);
    req.msg = msg;
    req.wParam = uint64_t(wParam);
    req.lParam = int64_t(lParam);
    Reply r{};
    return Call(RemoteProcessOf(hwnd), req, nullptr, r, nullptr);
}

LRESULT RemoteSendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                                 PDWORD_PTR result) {
    const bool serve = !(flags & SMTO_BLOCK);
    if (clipboard::CrossesProcesses(msg)) {
        // Only the format number crosses.
        Request req = NewRequest(OpClipboard, hwnd);
        req.msg = msg;
        req.wParam = uint64_t(wParam);
        Reply r{};
        if (!Call(RemoteProcessOf(hwnd), req, nullptr, r, nullptr, clock::MonotonicMs() + timeoutMs + 1, serve))
            return 0;
        if (result) *result = DWORD_PTR(r.result);
        return 1;
    }
    if (msg != WM_COPYDATA) return FailWith(ERROR_ACCESS_DENIED);
    auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!cds || cds->cbData > kMaxCopyData || (cds->cbData && !cds->lpData)) return FailWith(ERROR_INVALID_PARAMETER);
    Request req = NewRequest(OpCopyData, hwnd);
    req.msg = msg;
    req.flags = flags;
    req.timeoutMs = timeoutMs;
    // Only a window handle of ours crosses as the sender.
    req.wParam = uint64_t(wParam) <= 0xFFFFFFFFu ? uint64_t(wParam) : 0;
    req.dwData = uint64_t(cds->dwData);
    req.dataLen = cds->cbData;
    Reply r{};
    if (!Call(RemoteProcessOf(hwnd), req, cds->lpData, r, nullptr, clock::MonotonicMs() + timeoutMs + 1, serve))
        return 0;
    if (result) *result = DWORD_PTR(r.result);
    return 1;
}

BOOL RemoteShowWindow(HWND hwnd, int cmd) {
    if (cmd != SW_RESTORE) return FailWith(ERROR_ACCESS_DENIED);
    Request req = NewRequest(OpRestore, hwnd);
    Reply r{};
    if (!Call(RemoteProcessOf(hwnd), req, nullptr, r, nullptr)) return FALSE;
    return BOOL(r.result);
}

bool RemoteProcessAlive(DWORD pid) {
    if (pid == Self()) return true;
    std::string dir = WindowsFolder();
    return !dir.empty() && ProcessAlive(dir, pid);
}

void RemoteNotifyClipboardChanged() {
    for (DWORD pid : LiveProcesses()) {
        Request req = NewRequest(OpClipboardChanged);
        Reply r{};
        Call(pid, req, nullptr, r, nullptr);
    }
}

BOOL RemoteSetForegroundWindow(HWND hwnd) {
    Request req = NewRequest(OpActivate, hwnd);
    Reply r{};
    return Call(RemoteProcessOf(hwnd), req, nullptr, r, nullptr);
}

} // namespace w32c
