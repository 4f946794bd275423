// Records of arbitrary bytes on the link between the bridge library and the engine program, as either end
// may send them, read by the other end until the sender closes. Input: records, each behind a 24-bit length
// (little end first). What must hold whatever the records hold: every read ends; a message keeps no more
// text than the limit; a message read, sent again and read again is the same; and a command line split
// and quoted again splits to the same words.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzKit.h"
#include "hub/webbridge/WBChannel.h"

using namespace WebBridge;

namespace {

bool Pair(int ends[2]) { return socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) == 0; }

bool Same(const Message& x, const Message& y) {
    return x.kind == y.kind && x.board == y.board && x.serial == y.serial && x.a == y.a && x.b == y.b && x.c == y.c &&
           x.d == y.d && x.e == y.e && x.text == y.text && x.dropped == y.dropped;
}

// Messages as both ends send them, each record behind its length.
void WriteSeeds(const std::string& folder) {
    const std::vector<Message> messages = {
        {Kind::Hello, 0, 0, 0, 0, 0, 0, 0, "", -1, false},
        {Kind::Command, 3, 7, 0, 0, 0, 0, 0, "navigate \"https://example.invalid/a b\"", -1, false},
        {Kind::Reply, 0, 7, kNoAnswer, 0, 0, 0, 0, "", -1, false},
        {Kind::Notify, 3, 9, 0, 0, 0, 0, 0, "title \"a \\\"quoted\\\" one\"", -1, false},
        {Kind::Input, 3, 0, kPress, 10, 20, 1, kShift | kButton1, "x", -1, false},
        {Kind::Setting, 0, 0, kCaFile, 0, 0, 0, 0, "/tmp/ca.pem", -1, false},
        {Kind::Answer, 0, 9, 0, 0, 0, 0, 0, std::string(200 * 1024, 't'), -1, false},  // in pieces
    };
    int index = 0;
    for (const Message& message : messages) {
        int ends[2];
        if (!Pair(ends)) return;
        // Large enough for the pieces of the longest message.
        const int buffer = 1 << 20;
        setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        setsockopt(ends[1], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        Send(ends[0], message);
        close(ends[0]);
        std::string seed;
        std::vector<char> record(1 << 17);
        for (ssize_t n; (n = recv(ends[1], record.data(), record.size(), MSG_DONTWAIT)) > 0;) {
            for (int shift = 0; shift < 24; shift += 8) seed += char((size_t(n) >> shift) & 0xFF);
            seed.append(record.data(), size_t(n));
        }
        close(ends[1]);
        fuzzkit::WriteFile(folder + "/written-" + std::to_string(index++), seed);
    }
}

} // namespace

QV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    int ends[2];
    if (!Pair(ends)) return 0;
    const int buffer = 4 << 20;
    setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    setsockopt(ends[1], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    for (size_t at = 0; at + 3 <= size;) {
        size_t n = size_t(data[at]) | size_t(data[at + 1]) << 8 | size_t(data[at + 2]) << 16;
        at += 3;
        if (n > size - at) n = size - at;
        if (send(ends[0], data + at, n, MSG_DONTWAIT | MSG_NOSIGNAL) < 0) break;
        at += n;
    }
    close(ends[0]);  // the sender is gone: a long text cut short ends the read
    for (int count = 0;; ++count) {
        if (count > int(size)) __builtin_trap();  // more messages than bytes
        Message message;
        const int got = Receive(ends[1], message);
        if (got != 1) break;
        if (message.fd >= 0) close(message.fd);
        if (message.text.size() > kMessageLimit) __builtin_trap();
        int again[2];
        if (!Pair(again)) break;
        setsockopt(again[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        setsockopt(again[1], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        message.fd = -1;
        if (!Send(again[0], message)) __builtin_trap();
        Message back;
        if (Receive(again[1], back) != 1 || !(Same(message, back) || message.dropped)) __builtin_trap();
        close(again[0]);
        close(again[1]);
        const std::vector<std::string> words = SplitCommand(message.text);
        std::string line;
        for (const std::string& w : words) line += (line.empty() ? "" : " ") + Quote(w);
        if (SplitCommand(line) != words) __builtin_trap();
    }
    close(ends[1]);
    return 0;
}
