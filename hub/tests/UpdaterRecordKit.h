#pragma once
// What the build's recording updater was given, read from its named pipe until the writer closes it;
// every wait for it is bounded.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace hubtest {

class UpdaterRecord {
public:
    static constexpr int kLimitMs = 30000;
    // The pipe at path; the recording programs started meanwhile that read the variable write into it.
    explicit UpdaterRecord(const std::string& path, const char* variable = "QV_UPDATER_RECORD") : variable_(variable) {
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        setenv(variable_.c_str(), path.c_str(), 1);
        reader_ = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        EXPECT_GE(reader_, 0);
    }
    ~UpdaterRecord() {
        unsetenv(variable_.c_str());
        if (reader_ >= 0) close(reader_);
    }
    UpdaterRecord(const UpdaterRecord&) = delete;
    UpdaterRecord& operator=(const UpdaterRecord&) = delete;
    // Everything written until the writer closed; a failure when it stays silent past the limit.
    std::string Read() {
        std::string received;
        for (;;) {
            pollfd wait{reader_, POLLIN, 0};
            if (poll(&wait, 1, kLimitMs) != 1) {
                ADD_FAILURE() << "the updater did not answer in time";
                break;
            }
            char chunk[4096];
            const ssize_t n = read(reader_, chunk, sizeof chunk);
            if (n <= 0) break;
            received.append(chunk, size_t(n));
        }
        return received;
    }

private:
    std::string variable_;
    int reader_ = -1;
};

} // namespace hubtest
