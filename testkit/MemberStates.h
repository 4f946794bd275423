#pragma once
// The states another program of the family can be in when a call asks it, as one table. Each row starts
// its state on a program that is a child process of the test and ends it again, so that a test of a call
// that asks another program runs the whole table, and a new state joins every such test at once. Under
// every row the call may skip, wait or refuse; it never takes a program that is there for gone, and never
// deletes, recycles or marks free what it could not see.
#include <signal.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testkit/ChildProcess.h"
#include "win32compat/kernel/Handles.h"
#include "win32compat/kernel/NamedObjects.h"
#include "win32compat/user/RemoteWindows.h"
#include "win32compat/user/WinUser.h"

namespace testkit {

// A program of no family: no window, no listener. Ends when its input ends.
QV_CHILD_MAIN(member_state_unrelated) {
    ChildSend("running");
    ChildReceive();
    return 0;
}

// Listens on the socket args[0] and accepts every connection, reading none of them, until its input ends.
QV_CHILD_MAIN(member_state_deaf_listener) {
    const std::string& path = args.at(0);
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path) return 2;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server < 0 || bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(server, 16) != 0)
        return 3;
    std::thread([server] {
        std::vector<int> held;
        for (;;) {
            const int fd = accept(server, nullptr, nullptr);
            if (fd >= 0) held.push_back(fd);
            else if (errno != EINTR && errno != ECONNABORTED) return;
        }
    }).detach();
    ChildSend("listening");
    ChildReceive();
    return 0;
}

// A family program's side of the busy state, in a program run as a child of the test: its input reader
// hands each line to Take, which takes "block" and "unblock". "block" posts kBlockMessage to the window,
// whose procedure then calls Hold: it answers "blocked" and holds the window's thread until "unblock".
class MemberBusySwitch {
public:
    static constexpr UINT kBlockMessage = WM_APP + 0x3B0;

    bool Take(HWND window, const std::string& line) {
        if (line != "block" && line != "unblock") return false;
        {
            std::lock_guard<std::mutex> hold(lock_);
            blocked_ = line == "block";
        }
        if (line == "block") PostMessageW(window, kBlockMessage, 0, 0);
        else freed_.notify_all();
        return true;
    }
    void Hold() {
        std::unique_lock<std::mutex> hold(lock_);
        ChildSend("blocked");
        freed_.wait(hold, [this] { return !blocked_; });
    }

private:
    std::mutex lock_;
    std::condition_variable freed_;
    bool blocked_ = false;
};

// A family program's side of the states only a program with the family's registry and event queue has, in a
// program run as a child of the test: its input reader hands each line to Take.
// "hold registry" takes the registry's lock as its writers do (the given calls) and answers "holding registry",
// so that the test can stop the program inside its write; "release registry" lets it go.
// "fill queue" posts kFillMessage to the window, whose procedure then calls Fill: it fills the window's queue to
// its quota, answers "queue full" and serves only what is sent to the window until "drain queue", which
// returns once the queue is empty again, so that the next line's post finds room.
class MemberFamilySwitch {
public:
    static constexpr UINT kFillMessage = WM_APP + 0x3B1;
    static constexpr DWORD kDrainLimitMs = 10000;

    MemberFamilySwitch(std::function<bool()> holdRegistry, std::function<void()> releaseRegistry)
        : holdRegistry_(std::move(holdRegistry)), releaseRegistry_(std::move(releaseRegistry)) {}

    bool Take(HWND window, const std::string& line) {
        if (line == "hold registry") ChildSend(holdRegistry_() ? "holding registry" : "registry not held");
        else if (line == "release registry") releaseRegistry_();
        else if (line == "fill queue") {
            if (!drained_) drained_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            if (!emptied_) emptied_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            ResetEvent(drained_);
            ResetEvent(emptied_);
            PostMessageW(window, kFillMessage, 0, 0);
        } else if (line == "drain queue") {
            if (!Drain()) ChildSend("queue not drained");
        } else {
            // The end of the input drains the queue too, so that the program's own quit finds room.
            if (line.empty()) Drain();
            return false;
        }
        return true;
    }
    void Fill(HWND window) {
        while (PostMessageW(window, WM_NULL, 0, 0)) {
        }
        ChildSend("queue full");
        while (WaitForSingleObject(drained_, 0) != WAIT_OBJECT_0) {
            MsgWaitForMultipleObjects(1, &drained_, FALSE, INFINITE, QS_SENDMESSAGE);
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        // Everything posted since room came is served in order as the window's loop would.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(int(msg.wParam));
                break;
            }
            DispatchMessageW(&msg);
        }
        SetEvent(emptied_);
    }

private:
    bool Drain() {
        if (!drained_) return true;
        SetEvent(drained_);
        return WaitForSingleObject(emptied_, kDrainLimitMs) == WAIT_OBJECT_0;
    }

    std::function<bool()> holdRegistry_;
    std::function<void()> releaseRegistry_;
    HANDLE drained_ = nullptr, emptied_ = nullptr;
};

enum class MemberState {
    kIdle,
    kBusy,
    kStopped,
    kKilled,
    kZombie,
    kPidReused,
    kDeafListener,
    kSocketGone,
    kHaltedInRegistryWrite,
    kQueueFull,
};

struct SMemberStateRow {
    const char* name;
    MemberState state;
    // Whether the member can still hear what it was sent once the state ends.
    bool comesBack;
    // Whether the state needs a member that takes MemberFamilySwitch's commands.
    bool familyOnly = false;
    // Whether the state holds the family's registry, so that nobody can read the list until it ends.
    bool holdsRegistry = false;
};

inline constexpr SMemberStateRow kMemberStates[] = {
    {"running and idle", MemberState::kIdle, true},
    {"its UI thread busy past the time-out", MemberState::kBusy, true},
    {"stopped", MemberState::kStopped, true},
    {"killed", MemberState::kKilled, false},
    {"killed and not yet reaped", MemberState::kZombie, false},
    {"a pid reused", MemberState::kPidReused, false},
    {"a listener that accepts and never reads", MemberState::kDeafListener, true},
    {"running with its socket file gone", MemberState::kSocketGone, true},
    {"halted inside its registry write", MemberState::kHaltedInRegistryWrite, true, true, true},
    {"its event queue full", MemberState::kQueueFull, true, true},
};

// A member state started on a family program that is a child process of the test, whose busy state is a
// MemberBusySwitch.
class MemberStateHold {
public:
    MemberStateHold(const SMemberStateRow& row, ChildProcess& member) : row_(row), member_(member) {
        const DWORD pid = DWORD(member.Pid());
        switch (row.state) {
        case MemberState::kIdle: break;
        case MemberState::kBusy:
            member.Send("block");
            EXPECT_EQ(member.Expect(), "blocked") << row.name;
            break;
        case MemberState::kStopped: EXPECT_TRUE(StopProcess(member.Pid())) << row.name; break;
        case MemberState::kKilled:
            member.Kill();
            member.Wait();
            break;
        case MemberState::kZombie: {
            // Its parent has not waited for it yet: the process table still holds its pid.
            member.Kill();
            siginfo_t ended{};
            EXPECT_EQ(waitid(P_PID, id_t(member.Pid()), &ended, WEXITED | WNOWAIT), 0) << row.name;
            break;
        }
        case MemberState::kPidReused: {
            // The member's entry, left as a killed program leaves it, names a process that is no member.
            unrelated_ = std::make_unique<ChildProcess>("member_state_unrelated");
            EXPECT_EQ(unrelated_->Expect(), "running") << row.name;
            const DWORD other = DWORD(unrelated_->Pid());
            // Moved while the member still holds its lock, so that no reader removes the entry meanwhile.
            EXPECT_TRUE(StopProcess(member.Pid())) << row.name;
            for (const auto& [from, to] : {std::pair{w32c::ProcessLockPath(pid), w32c::ProcessLockPath(other)},
                                           std::pair{w32c::ProcessSocketPath(pid), w32c::ProcessSocketPath(other)}})
                EXPECT_EQ(std::rename(from.c_str(), to.c_str()), 0) << row.name << " " << from;
            member.Kill();
            member.Wait();
            break;
        }
        case MemberState::kDeafListener:
            // Held still, so that the connections callers keep to it go unread as well as the new ones.
            EXPECT_TRUE(StopProcess(member.Pid())) << row.name;
            socket_ = w32c::ProcessSocketPath(pid);
            aside_ = socket_ + ".aside";
            EXPECT_EQ(std::rename(socket_.c_str(), aside_.c_str()), 0) << row.name;
            deaf_ = std::make_unique<ChildProcess>("member_state_deaf_listener", std::vector<std::string>{socket_});
            EXPECT_EQ(deaf_->Expect(), "listening") << row.name;
            break;
        case MemberState::kHaltedInRegistryWrite:
            member.Send("hold registry");
            EXPECT_EQ(member.Expect(), "holding registry") << row.name;
            EXPECT_TRUE(StopProcess(member.Pid())) << row.name;
            break;
        case MemberState::kQueueFull:
            member.Send("fill queue");
            EXPECT_EQ(member.Expect(), "queue full") << row.name;
            break;
        case MemberState::kSocketGone:
            // Taken away by hand while it runs: the connections callers keep still reach it, new ones do not.
            socket_ = w32c::ProcessSocketPath(pid);
            aside_ = socket_ + ".aside";
            EXPECT_EQ(std::rename(socket_.c_str(), aside_.c_str()), 0) << row.name;
            break;
        }
    }
    ~MemberStateHold() { End(); }
    MemberStateHold(const MemberStateHold&) = delete;
    MemberStateHold& operator=(const MemberStateHold&) = delete;

    void End() {
        if (ended_) return;
        ended_ = true;
        if (row_.state == MemberState::kBusy) member_.Send("unblock");
        if (row_.state == MemberState::kStopped) kill(member_.Pid(), SIGCONT);
        if (row_.state == MemberState::kZombie) member_.Wait();
        if (row_.state == MemberState::kHaltedInRegistryWrite) {
            kill(member_.Pid(), SIGCONT);
            member_.Send("release registry");
        }
        if (row_.state == MemberState::kQueueFull) member_.Send("drain queue");
        if (row_.state == MemberState::kSocketGone) {
            EXPECT_EQ(std::rename(aside_.c_str(), socket_.c_str()), 0) << row_.name;
        }
        if (unrelated_) {
            unrelated_->Send("");
            unrelated_->Wait();
        }
        if (deaf_) {
            // The member's own socket takes its place again before the connections the listener held end.
            EXPECT_EQ(std::rename(aside_.c_str(), socket_.c_str()), 0) << row_.name;
            kill(member_.Pid(), SIGCONT);
            deaf_->Send("");
            deaf_->Wait();
        }
    }

private:
    const SMemberStateRow& row_;
    ChildProcess& member_;
    std::unique_ptr<ChildProcess> unrelated_, deaf_;
    std::string socket_, aside_;
    bool ended_ = false;
};

} // namespace testkit
