#pragma once
// Opens in a folder held by this process's answer (fanotify), so that a test can stop an operation in one of
// its steps however fast the machine runs it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace hubtest {

// An operation held in an open of a file of one folder: opens there wait on this process's answer, which is
// given at once until a chosen file exists, and held for the next open (for the restore: once the unpacking
// has written its last file, the flush's first). A signal sent then lands in that step however fast the
// machine runs it.
class OpenHold {
public:
    OpenHold() = default;
    ~OpenHold() { Release(); }
    OpenHold(const OpenHold&) = delete;
    OpenHold& operator=(const OpenHold&) = delete;

    // Opens in folder (of folder itself and the folders in it too, with itself) wait on the answers, once
    // the folder is there; false past the limit or when the system does not let this process watch opens.
    // Called again, it adds the folder to those watched.
    bool Watch(const std::string& folder, int limitMs, bool itself = false) {
        if (watch_ < 0)
            watch_ = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_LARGEFILE | O_CLOEXEC);
        if (watch_ < 0) {
            why_ = std::string("opens cannot be watched: ") + std::strerror(errno);
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (fanotify_mark(watch_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD | (itself ? FAN_ONDIR : 0),
                             AT_FDCWD, folder.c_str()) != 0) {
            if (errno != ENOENT || std::chrono::steady_clock::now() >= deadline) {
                why_ = folder + " cannot be watched: " + std::strerror(errno);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Lets the held open go on and holds the next one (the next once last is there); false past the limit.
    bool HoldNext(int limitMs, const std::string& last = {}) {
        if (held_ >= 0) Answer(held_);
        held_ = -1;
        return HoldAfter(last, limitMs);
    }
    // Answers the opens until last is there (at once when empty), and holds the next one; false past the
    // limit.
    bool HoldAfter(const std::string& last, int limitMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (held_ < 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                why_ = last.empty() ? "no further open" : "no open once " + last + " was there";
                return false;
            }
            pollfd p{watch_, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            alignas(fanotify_event_metadata) char buffer[4096];
            const ssize_t got = read(watch_, buffer, sizeof buffer);
            if (got <= 0) continue;
            std::error_code ignored;
            // Read after the event: an open seen before the last file exists is an earlier step's.
            const bool unpacked = last.empty() || std::filesystem::exists(last, ignored);
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            for (ssize_t left = got; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
                if (event->fd < 0) continue;
                if (unpacked && held_ < 0 && (event->mask & FAN_OPEN_PERM)) held_ = event->fd;
                else Answer(event->fd);
            }
        }
        return true;
    }
    void Release() {
        if (held_ >= 0) Answer(held_);
        held_ = -1;
        // Closing the group lets every open still waiting go on.
        if (watch_ >= 0) close(watch_);
        watch_ = -1;
    }
    const std::string& Why() const { return why_; }

private:
    void Answer(int fd) {
        const fanotify_response allow{fd, FAN_ALLOW};
        EXPECT_EQ(write(watch_, &allow, sizeof allow), ssize_t(sizeof allow)) << std::strerror(errno);
        close(fd);
    }
    int watch_ = -1, held_ = -1;
    std::string why_;
};

} // namespace hubtest
