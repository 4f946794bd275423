#pragma once
// A memory stream for logs and dumps whose text the test reads back.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace lwtest {

class Capture {
public:
    Capture() : stream_(open_memstream(&text_, &size_)) {}
    ~Capture() {
        if (stream_) fclose(stream_);
        free(text_);
    }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    FILE* Stream() const { return stream_; }
    std::string Text() {
        fflush(stream_);
        return std::string(text_, size_);
    }

private:
    char* text_ = nullptr;
    size_t size_ = 0;
    FILE* stream_;
};

} // namespace lwtest
