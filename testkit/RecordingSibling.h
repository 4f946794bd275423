#pragma once
// A recording stand-in for one of the family's programs: a script at the program's path that keeps, for
// each start, its argument vector (one argument a line) and a copy of every command file ("qvlcommand")
// it was handed, and reports each start on a FIFO that the test waits for (at most 30 s each).
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace testkit {

class RecordingSibling {
public:
    // One start: its arguments after the program's own name, and the host paths of the kept command files.
    struct SStart {
        std::vector<std::string> arguments;
        std::vector<std::string> commandFiles;
    };

    // The script at the host path program (its folder made), recording under the folder beside it named
    // after the program. Windows paths of drive C: are found under the data root's "drive_c".
    RecordingSibling(const std::string& program, const std::string& dataRoot) {
        const std::filesystem::path path(program);
        std::filesystem::create_directories(path.parent_path());
        records_ = program + ".records";
        std::filesystem::create_directories(records_);
        fifo_ = program + ".fifo";
        mkfifo(fifo_.c_str(), 0600);
        fd_ = open(fifo_.c_str(), O_RDWR | O_NONBLOCK);
        std::ofstream script(program, std::ios::trunc);
        // Each start takes the next number (mkdir is atomic, also for starts at once): process ids wrap
        // (at 32,768 here) and as texts do not sort in the order the processes began.
        script << "#!/bin/sh\n"
                  "n=1\n"
                  "while ! mkdir '" << records_ << "'/seq-$n 2>/dev/null; do\n"
                  "  [ -d '" << records_ << "' ] && [ $n -lt 100000 ] || exit 1\n"
                  "  n=$((n+1))\n"
                  "done\n"
                  "out='" << records_ << "'/run-$(printf '%08d' $n)\n"
                  ": > \"$out.args\"\n"
                  "i=0\n"
                  "for a in \"$@\"; do\n"
                  "  printf '%s\\n' \"$a\" >> \"$out.args\"\n"
                  "  i=$((i+1))\n"
                  "  case \"$a\" in\n"
                  "    [Cc]:\\\\*) p='" << dataRoot << "/drive_c/'$(printf '%s' \"${a#??\\\\}\" | tr '\\\\' /) ;;\n"
                  "    *) p=\"$a\" ;;\n"
                  "  esac\n"
                  "  case \"$p\" in\n"
                  "    *.qvlcommand) [ -f \"$p\" ] && cp \"$p\" \"$out-$i.qvlcommand\" ;;\n"
                  "  esac\n"
                  "done\n"
                  "echo x > '" << fifo_ << "'\n";
        script.close();
        chmod(program.c_str(), 0700);
    }
    ~RecordingSibling() {
        if (fd_ >= 0) close(fd_);
    }
    RecordingSibling(const RecordingSibling&) = delete;
    RecordingSibling& operator=(const RecordingSibling&) = delete;

    // The starts once `count` more have reported (a failure when they do not come in time), all starts so
    // far in the order they began.
    std::vector<SStart> Wait(int count) {
        int seen = 0;
        while (seen < count) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 30000) != 1) break;
            char buffer[16];
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            for (ssize_t i = 0; i < n; ++i) seen += buffer[i] == '\n';
        }
        EXPECT_EQ(seen, count) << "the stand-in started too few times";
        return Starts();
    }
    // The starts recorded so far, without waiting: a test that expects none reads this.
    std::vector<SStart> Starts() const {
        std::vector<std::string> runs;
        for (const auto& entry : std::filesystem::directory_iterator(records_)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".args") == 0)
                runs.push_back(name.substr(0, name.size() - 5));
        }
        std::sort(runs.begin(), runs.end());
        std::vector<SStart> out;
        for (const auto& run : runs) {
            SStart start;
            std::ifstream in(records_ + "/" + run + ".args");
            for (std::string line; std::getline(in, line);) start.arguments.push_back(line);
            for (size_t i = 1; i <= start.arguments.size(); ++i) {
                const std::string kept = records_ + "/" + run + "-" + std::to_string(i) + ".qvlcommand";
                if (std::filesystem::exists(kept)) start.commandFiles.push_back(kept);
            }
            out.push_back(start);
        }
        return out;
    }

private:
    std::string records_, fifo_;
    int fd_ = -1;
};

} // namespace testkit
