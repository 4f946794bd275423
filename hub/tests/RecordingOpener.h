#pragma once
// The shell's opener replaced by a recording script for one test: each target a line of its log.
#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testkit/TempPrefix.h"

namespace hubtest {

// A recording stand-in for the shell's opener: each target a line of its log, and a line on a FIFO that
// the test waits for (at most 30 s each).
class RecordingOpener {
public:
    RecordingOpener() {
        const std::string root = testkit::CurrentPrefix();
        script_ = root + "/opener.sh";
        log_ = root + "/opener.log";
        fifo_ = root + "/opener.fifo";
        // Tests of one process share the data root: each opener's log holds only what opened since it began.
        unlink(log_.c_str());
        std::ofstream(script_) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log_ << "'\necho x > '" << fifo_ << "'\n";
        chmod(script_.c_str(), 0700);
        mkfifo(fifo_.c_str(), 0600);
        fd_ = open(fifo_.c_str(), O_RDWR | O_NONBLOCK);
        setenv("QUILVANE_OPENER", script_.c_str(), 1);
    }
    ~RecordingOpener() {
        unsetenv("QUILVANE_OPENER");
        if (fd_ >= 0) close(fd_);
    }
    // The targets once `count` openers have run, sorted: each opener is a process of its own, so they may
    // finish in any order.
    std::vector<std::string> Wait(int count) {
        int seen = 0;
        while (seen < count) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 30000) != 1) break;
            char buffer[16];
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            for (ssize_t i = 0; i < n; ++i) seen += buffer[i] == '\n';
        }
        EXPECT_EQ(seen, count) << "the opener ran too few times";
        std::vector<std::string> lines;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        return lines;
    }

private:
    std::string script_, log_, fifo_;
    int fd_ = -1;
};

} // namespace hubtest
