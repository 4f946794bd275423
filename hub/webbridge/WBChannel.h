#pragma once
// The link between the bridge library and the engine program: one record per message on a
// sequenced-packet Unix socket, a fixed header and then UTF-8 text. A record may carry one descriptor
// (a board's pixel memory); a text longer than one record is sent in pieces, all but the last marked.
#include <cstdint>
#include <string>
#include <vector>

namespace WebBridge {

enum class Kind : uint32_t {
    Hello = 1,   // engine -> library, once it runs on its display
    Create,      // board, a = width, b = height, descriptor = pixel memory
    Resize,      // board, a = width, b = height, descriptor = pixel memory
    Destroy,     // board
    Command,     // board, serial, text = the bridge command line
    Reply,       // serial, text = the command's reply; a = kNoAnswer when there is none (the page function
                 // threw, or its promise was dropped unsettled)
    Notify,      // board, serial, text = the notification line
    Answer,      // serial, text = the hub's answer to a notification
    Frame,       // board, a = width, b = height: new pixels are in the board's memory
    Input,       // board, a = what, b = x, c = y, d = button or key, e = modifiers, text = typed characters
    Focus,       // board, a = 1 in, 0 out
    Evaluate,    // board, serial, a = count: the call in text made count times inside the engine; the reply
                 // the microseconds it took (the benchmark's anchor)
    Setting,     // a = kCaFile: text = the transport's extra CA file (empty: none)
};

enum SettingWhat : int32_t { kCaFile = 1 };
enum ReplyWhat : int32_t { kAnswered = 0, kNoAnswer = 1 };
enum InputWhat : int32_t { kPress = 1, kRelease, kMotion, kWheel, kKeyDown, kKeyUp, kChar };
// Modifier bits of Input.
enum : int32_t { kShift = 1, kControl = 2, kAlt = 4, kButton1 = 8, kButton2 = 16, kButton3 = 32 };

// The most text one message may carry; a longer one arrives with its text dropped.
constexpr size_t kMessageLimit = size_t(32) << 20;

struct Message {
    Kind kind = Kind::Hello;
    uint32_t board = 0;
    uint32_t serial = 0;
    int32_t a = 0, b = 0, c = 0, d = 0, e = 0;
    std::string text;
    int fd = -1;  // received: owned by the receiver
    bool dropped = false;  // received: its text was longer than kMessageLimit and is left out
};

// False when the socket is gone.
bool Send(int socket, const Message& message);
// 1: a message; 0: the peer closed the link; -1: nothing whole to read yet (non-blocking) or an error.
int Receive(int socket, Message& message);

// Shared memory of this size for a board's pixels, sealed so that the other side cannot shrink it
// under the one that draws from it; -1 on failure.
int SharedPixelMemory(size_t bytes);

// A bridge command line split into words; a quoted word unquoted (backslash takes the next character).
std::vector<std::string> SplitCommand(const std::string& line);
// The quoted form of an argument, as the hub quotes it.
std::string Quote(const std::string& text);

} // namespace WebBridge
