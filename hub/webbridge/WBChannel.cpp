/*
 * Carries messages over a local socket as records of a fixed header and a piece of text, and holds
 * the helpers for shared pixel memory and quoted command lines. Send cuts a long text into pieces
 * and marks all but the last; Receive joins pieces until it meets an unmarked one. The socket must
 * keep record boundaries, and the pieces of one message must follow each other without another
 * sender's between them, because Receive doesn't compare serials.
 */
#include "hub/webbridge/WBChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace WebBridge {

namespace {

constexpr size_t kPiece = 96 * 1024;  // under the socket's default send buffer
// The top bit of kind marks a piece with more to follow, so message kinds must stay below it.
constexpr uint32_t kMore = 0x80000000u;

// Eight fields of four bytes, 32 in all, copied as raw memory: both ends must be built with the
// same layout.
struct Header {
    uint32_t kind, board, serial;
    int32_t a, b, c, d, e;
};

bool SendRecord(int socket, const Header& header, const char* text, size_t length, int fd) {
    iovec parts[2] = {{const_cast<Header*>(&header), sizeof header}, {const_cast<char*>(text), length}};
    // An empty text leaves just the header in the record.
    msghdr m{};
    m.msg_iov = parts;
    m.msg_iovlen = length ? 2 : 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    if (fd >= 0) {
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&m);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    for (;;) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the process.
        const ssize_t n = sendmsg(socket, &m, MSG_NOSIGNAL);
        if (n >= 0) return true;
        if (errno != EINTR) return false;
    }
}

} // namespace

bool Send(int socket, const Message& message) {
    Header h{uint32_t(message.kind), message.board, message.serial, message.a, message.b, message.c, message.d, message.e};
    size_t at = 0;
    int fd = message.fd;
    // Runs at least once, so an empty text still sends its header. A text of 204800 bytes goes as
    // 98304, 98304 and 8192, the first two marked; one of exactly 98304 goes as a single unmarked
    // piece.
    do {
        const size_t n = message.text.size() - at < kPiece ? message.text.size() - at : kPiece;
        Header piece = h;
        if (at + n < message.text.size()) piece.kind |= kMore;
        if (!SendRecord(socket, piece, message.text.data() + at, n, fd)) return false;
        // The descriptor travels with the first piece only; the receiver would close repeats.
        fd = -1;
        at += n;
    } while (at < message.text.size());
    return true;
}

// Returns 1 for a message, 0 when the peer has closed and -1 on failure or when nothing is
// waiting.
int Receive(int socket, Message& message) {
    message = Message();
    std::string text;
    bool dropped = false;
    bool started = false;
    for (;;) {
        // Asks for the next record's full size without taking it or blocking, so the buffer below
        // fits exactly.
        const ssize_t size = recv(socket, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
        if (size == 0) return 0;
        if (size < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN && started) {
                // The rest of a long text is on its way: wait for it (bounded).
                pollfd p{socket, POLLIN, 0};
                // Ten seconds for each gap between pieces, not for the whole message.
                if (poll(&p, 1, 10000) <= 0) return -1;
                continue;
            }
            return -1;
        }
        if (size_t(size) < sizeof(Header)) {
            char drop;
            // Reading one byte takes the whole short record off the socket; otherwise the next
            // call would meet it again.
            recv(socket, &drop, 1, 0);
            return -1;
        }
        std::string record(size_t(size), '\0');
        iovec part{record.data(), record.size()};
        msghdr m{};
        m.msg_iov = &part;
        m.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        ssize_t got;
        do {
            got = recvmsg(socket, &m, MSG_CMSG_CLOEXEC);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) return got == 0 ? 0 : -1;
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
                if (message.fd < 0) message.fd = fd;
                else close(fd);
            }
        }
        Header h;
        std::memcpy(&h, record.data(), sizeof h);
        started = true;
        // A dropped message still returns 1, with its header, an empty text and the dropped flag
        // set.
        if (!dropped && text.size() + (record.size() - sizeof h) > kMessageLimit) {
            // The rest is read and left out: the link stays in step with the sender.
            dropped = true;
            std::string().swap(text);
        }
        if (!dropped) text.append(record, sizeof h, std::string::npos);
        if (h.kind & kMore) continue;
        message.kind = Kind(h.kind);
        message.board = h.board;
        message.serial = h.serial;
        message.a = h.a;
        message.b = h.b;
        message.c = h.c;
        message.d = h.d;
        message.e = h.e;
        message.text = std::move(text);
        message.dropped = dropped;
        return 1;
    }
}

int SharedPixelMemory(size_t bytes) {
    const int fd = memfd_create("qv-board", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    // The seals stop either side from shrinking the memory under the other's mapping, and stop
    // further seals; writing stays possible. The caller owns the returned descriptor.
    if (ftruncate(fd, off_t(bytes)) != 0 || fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Splits jump "a b" 100 into jump, a b and 100. Two spaces in a row give an empty word between
// them, a trailing space gives none, and an unclosed quote runs to the end of the line.
std::vector<std::string> SplitCommand(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        std::string word;
        if (line[i] == '"') {
            ++i;
            while (i < line.size()) {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    word += line[i + 1];
                    i += 2;
                } else if (line[i] == '"') {
                    ++i;
                    break;
                } else {
                    word += line[i++];
                }
            }
        } else {
            const size_t end = line.find(' ', i);
            word = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? line.size() : end;
        }
        words.push_back(std::move(word));
        if (i < line.size() && line[i] == ' ') ++i;
    }
    return words;
}

std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == ' ' || c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace WebBridge
