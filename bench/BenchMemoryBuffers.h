#pragma once
// Stream buffers over memory the benchmark owns, so that a run measures the code and not a growing
// string stream.
#include <streambuf>
#include <string>

namespace benchbuffers {

class InBuf : public std::streambuf {
public:
    explicit InBuf(const std::string& bytes) {
        char* p = const_cast<char*>(bytes.data());
        setg(p, p, p + bytes.size());
    }

protected:
    pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode) override {
        off_type at = dir == std::ios::beg ? off : dir == std::ios::cur ? (gptr() - eback()) + off : (egptr() - eback()) + off;
        if (at < 0 || at > egptr() - eback()) return pos_type(off_type(-1));
        setg(eback(), eback() + at, egptr());
        return pos_type(at);
    }
    pos_type seekpos(pos_type pos, std::ios::openmode which) override { return seekoff(off_type(pos), std::ios::beg, which); }
};

class OutBuf : public std::streambuf {
public:
    explicit OutBuf(std::string& room) { setp(room.data(), room.data() + room.size()); }
    size_t Written() const { return size_t(pptr() - pbase()); }
};

} // namespace benchbuffers
