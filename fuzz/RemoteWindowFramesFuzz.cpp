// Frames of arbitrary bytes on the per-process sockets through which the programs of one data root reach
// each other's windows, as any process of the user may write them. The first byte picks the side:
//   0: the rest is sent to this process's own listener as requests, and the answers are read to the end;
//   1: the rest is the answer a live process (a socket and a held lock file) gives to every request, met
//      by the calls that list, find, ask about and send to its windows.
// What must hold whatever the frames hold: the listener answers or drops the connection within a bound; a
// window found or asked about names the process that was asked.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/FuzzKit.h"
#include "win32compat/Windows.h"
#include "win32compat/kernel/RunFolder.h"
#include "win32compat/user/RemoteWindows.h"

namespace {

constexpr DWORD kPeer = 0x3FFFF1;  // the pretended process: no real one of the machine has this id
constexpr size_t kRequestBytes = 56;

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CLOSE || msg == WM_COPYDATA) return 1;  // the window stays for the next input
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// This process's window and listener, and the pretended peer's socket, answering with g_answer.
struct World {
    HWND window = nullptr;
    int peerSocket = -1;
    std::mutex lock;
    std::string answer;          // what the peer writes to each request
    bool record = false;         // the peer keeps the requests it reads
    std::vector<std::string> requests;
    bool serving = false;        // the peer took a connection and has not yet freed what it read
};

// One connection's request read and answered; what it read is freed when this returns.
void ServeOne(World& w, int fd) {
    timeval tv{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char head[kRequestBytes];
    size_t got = 0;
    while (got < sizeof head) {
        const ssize_t n = recv(fd, head + got, sizeof head - got, 0);
        if (n <= 0) break;
        got += size_t(n);
    }
    std::string request(head, got);
    if (got == sizeof head) {
        uint32_t dataLen = 0;
        std::memcpy(&dataLen, head + 52, 4);
        std::vector<char> data(dataLen < (1u << 20) ? dataLen : 0);
        size_t have = 0;
        while (have < data.size()) {
            const ssize_t n = recv(fd, data.data() + have, data.size() - have, 0);
            if (n <= 0) break;
            have += size_t(n);
        }
        request.append(data.data(), have);
    }
    std::string answer;
    {
        std::lock_guard<std::mutex> g(w.lock);
        if (w.record) w.requests.push_back(request);
        answer = w.answer;
    }
    send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    close(fd);  // one answer a connection: every call meets the answer afresh
}

void SetServing(World& w, bool serving) {
    std::lock_guard<std::mutex> g(w.lock);
    w.serving = serving;
}

// Whether the peer holds nothing of a connection: none waits to be taken and none is being served.
bool PeerIdle(World& w) {
    std::lock_guard<std::mutex> g(w.lock);
    pollfd pending{w.peerSocket, POLLIN, 0};
    return !w.serving && poll(&pending, 1, 0) == 0;
}

World& TheWorld() {
    static World* world = [] {
        auto* w = new World;
        // Room for the run folder's sockets under the data root, as the product forms them.
        constexpr size_t kSocketRoom = sizeof "/run/windows/4294967295.sock" + 16;
        const std::string root = fuzzkit::MakeSocketScratchFolder("qvremotefuzz-XXXXXX", kSocketRoom);
        if (root.empty()) return w;
        setenv("QUILVANE_PREFIX", root.c_str(), 1);
        unsetenv("DISPLAY");
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = u"QvFuzzRemote";
        RegisterClassExW(&wc);
        w->window = CreateWindowExW(0, u"QvFuzzRemote", u"Fuzz Window", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr,
                                    nullptr, nullptr, nullptr);
        // The peer: its lock file held (by an open description of our own) and its socket listening.
        std::string sock = w32c::ProcessSocketPath(kPeer);
        std::string lockPath = sock.substr(0, sock.size() - 5) + ".lock";
        const int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (lockFd < 0 || fcntl(lockFd, F_OFD_SETLK, &fl) != 0) return w;
        sockaddr_un addr{};
        if (sock.empty() || sock.size() >= sizeof addr.sun_path) return w;
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, sock.c_str(), sock.size() + 1);
        w->peerSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (bind(w->peerSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(w->peerSocket, 16) != 0)
            return w;
        std::thread([w] {
            for (;;) {
                // Marked serving before the connection leaves the queue, so that PeerIdle, which looks at
                // both, never finds the peer between the two.
                pollfd pending{w->peerSocket, POLLIN, 0};
                if (poll(&pending, 1, -1) <= 0) continue;
                SetServing(*w, true);
                const int fd = accept4(w->peerSocket, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) ServeOne(*w, fd);
                SetServing(*w, false);
            }
        }).detach();
        return w;
    }();
    return *world;
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Speaks bytes to this process's listener; the answers until it closes, or false past the bound.
bool SpeakToListener(const std::string& bytes, std::string& answers) {
    const std::string path = w32c::ProcessSocketPath(GetCurrentProcessId());
    sockaddr_un addr{};
    if (path.empty() || path.size() >= sizeof addr.sun_path) return true;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (fd >= 0) close(fd);
        return true;
    }
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    shutdown(fd, SHUT_WR);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    bool ended = false;
    while (std::chrono::steady_clock::now() < until) {
        Pump();  // the window's thread answers what is sent to it
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5) <= 0) continue;
        char buf[4096];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            ended = true;
            break;
        }
        answers.append(buf, size_t(n));
    }
    close(fd);
    return ended;
}

HWND PeerWindow() { return reinterpret_cast<HWND>(uint64_t(kPeer) << 32 | 0x10); }

// Every call that asks another process: each of them reads the peer's answer.
void AskThePeer() {
    const HWND peer = PeerWindow();
    const HWND found = w32c::RemoteFindWindow(nullptr, nullptr, nullptr);
    if (found && w32c::RemoteProcessOf(found) != kPeer) __builtin_trap();
    const HWND named = w32c::RemoteFindWindow(nullptr, u"QvFuzzRemote", u"Fuzz Window");
    if (named && w32c::RemoteProcessOf(named) != kPeer) __builtin_trap();
    w32c::RemoteIsWindow(peer);
    w32c::RemoteIsWindowVisible(peer);
    w32c::RemoteIsIconic(peer);
    DWORD pid = 0;
    if (w32c::RemoteGetWindowThreadProcessId(peer, &pid) != 0 && pid != kPeer) __builtin_trap();
    w32c::RemotePostMessage(peer, WM_CLOSE, 0, 0, false);
    const char text[] = "copied";
    COPYDATASTRUCT cds{7, sizeof text, const_cast<char*>(text)};
    DWORD_PTR result = 0;
    w32c::RemoteSendMessageTimeout(peer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_BLOCK, 200, &result);
    w32c::RemoteShowWindow(peer, SW_RESTORE);
    w32c::RemoteSetForegroundWindow(peer);
}

// The requests the calls write (recorded by the peer, sent to our own window), and our listener's answers.
void WriteSeeds(const std::string& folder) {
    World& w = TheWorld();
    if (!w.window || w.peerSocket < 0) return;
    const uint64_t local = reinterpret_cast<uintptr_t>(w.window) & 0xFFFFFFFFu;
    {
        std::lock_guard<std::mutex> g(w.lock);
        w.record = true;
        // A valid answer with nothing in it: magic, no error.
        w.answer = std::string(32, '\0');
        const uint32_t magic = 0x51574d31;
        std::memcpy(w.answer.data(), &magic, 4);
    }
    AskThePeer();
    std::vector<std::string> requests;
    {
        std::lock_guard<std::mutex> g(w.lock);
        w.record = false;
        requests.swap(w.requests);
    }
    int index = 0;
    for (std::string request : requests) {
        if (request.size() < kRequestBytes) continue;
        std::memcpy(request.data() + 8, &local, 8);  // aimed at our own window
        fuzzkit::WriteFile(folder + "/request-" + std::to_string(index), std::string(1, '\0') + request);
        std::string answers;
        SpeakToListener(request, answers);
        if (!answers.empty()) fuzzkit::WriteFile(folder + "/answer-" + std::to_string(index), std::string(1, '\1') + answers);
        ++index;
    }
    std::string all;
    for (const std::string& r : requests) all += r;
    fuzzkit::WriteFile(folder + "/requests-together", std::string(1, '\0') + all);
}

} // namespace

QV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = TheWorld();
    if (!w.window || w.peerSocket < 0 || size < 1 || size > (1 << 20)) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] == 0) {
        std::string answers;
        if (!SpeakToListener(rest, answers)) __builtin_trap();  // the listener held on past its bound
    } else {
        {
            std::lock_guard<std::mutex> g(w.lock);
            w.answer = rest;
        }
        AskThePeer();
    }
    // Every connection's thread ended and the peer idle before the next input, so that a leak check between
    // inputs meets no thread halfway out; the window's thread keeps answering what those threads still send it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (!w32c::ServingThreadsEndedForTests(5) || !PeerIdle(w)) {
        if (std::chrono::steady_clock::now() > until) __builtin_trap();  // a connection served past its bound
        Pump();
    }
    Pump();
    return 0;
}
