// A browser bridge library for tests ("QvTestBridge.dll"), with the bridge's entry points: each board is
// a child window of the host's window standing for a browser. It records every command it is told,
// answers page functions and edit-state queries from a script, keeps each board's page (the URL of its
// last "jump"), and lets the test send the host a notification as if a page had caused it, from the page
// the test names. URLs in notifications are reported in IRI form, as the real bridge reports them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "win32compat/kernel/Clock.h"
#include "win32compat/user/WinUser.h"

#define QV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Allocator = void (*)(char16_t** block, int32_t units);
using HostCallback = void (*)(HWND window, int32_t code, char16_t** answer, const char16_t* text, int32_t length,
                              Allocator allocator);

struct Board {
    HWND parent = nullptr;
    HWND window = nullptr;
    HostCallback callback = nullptr;
    std::u16string page;
};

struct Library {
    std::string record;
    std::map<int32_t, Board> boards;
    std::map<std::u16string, std::u16string> answers;  // page function or edit word -> reply
    std::u16string origin;                             // while a notification of the test runs
    bool reporting = false;
    int32_t usable = 1;
    int32_t liveStrings = 0;
    uint64_t callMs = 0;  // what each page function call takes on the host's clock
    int64_t callsAnswered = -1;  // page function calls still answered; negative: all
};

Library& L() {
    static Library l;
    return l;
}

std::string Utf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Invalid sequences become U+FFFD.
std::u16string Utf16(const std::string& bytes) {
    std::u16string out;
    for (size_t i = 0; i < bytes.size();) {
        const uint8_t b = uint8_t(bytes[i]);
        uint32_t c = 0xFFFD;
        size_t n = 1;
        if (b < 0x80) {
            c = b;
        } else {
            const size_t need = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
            if (need && i + need <= bytes.size()) {
                uint32_t v = b & (0xFF >> (need + 1));
                bool ok = true;
                for (size_t k = 1; k < need; ++k) {
                    const uint8_t t = uint8_t(bytes[i + k]);
                    if ((t & 0xC0) != 0x80) ok = false;
                    v = (v << 6) | (t & 0x3F);
                }
                const uint32_t least = need == 2 ? 0x80 : need == 3 ? 0x800 : 0x10000;
                if (ok && v >= least && v <= 0x10FFFF && !(v >= 0xD800 && v < 0xE000)) {
                    c = v;
                    n = need;
                }
            }
        }
        if (c >= 0x10000) {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
        i += n;
    }
    return out;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Escapes whose bytes form a non-ASCII UTF-8 character become the character; the others stay.
std::u16string ToIri(const std::u16string& text) {
    const std::string in = Utf8(text);
    std::string out;
    for (size_t i = 0; i < in.size();) {
        std::string bytes;
        size_t j = i;
        while (j + 2 < in.size() + 0 && in[j] == '%' && Hex(in[j + 1]) >= 0 && Hex(in[j + 2]) >= 0) {
            const char b = char(Hex(in[j + 1]) * 16 + Hex(in[j + 2]));
            if (uint8_t(b) < 0x80) break;
            bytes += b;
            j += 3;
        }
        if (bytes.empty()) {
            out += in[i++];
            continue;
        }
        // The longest run of whole characters from the start; what remains stays escaped.
        size_t k = 0;
        while (k < bytes.size()) {
            const uint8_t b = uint8_t(bytes[k]);
            const size_t need = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
            if (!need || k + need > bytes.size()) break;
            const std::u16string probe = Utf16(bytes.substr(k, need));
            if (probe.find(u'\uFFFD') != std::u16string::npos) break;
            out += bytes.substr(k, need);
            k += need;
        }
        if (k == 0) {
            out += in[i++];
            continue;
        }
        i += k * 3;
    }
    return Utf16(out);
}

void Note(const std::string& line) {
    L().record += line;
    L().record += '\n';
}

constexpr const char16_t* kBoardClass = u"QvTestBridgeWindow";

bool RegisterBoardClass(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    if (GetClassInfoExW(instance, kBoardClass, &wc)) return true;
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = kBoardClass;
    return RegisterClassExW(&wc) != 0;
}

void Allocate(char16_t** block, int32_t units) {
    if (block) *block = static_cast<char16_t*>(std::calloc(size_t(units) + 1, sizeof(char16_t)));
}

// The first argument of a command: a quoted argument unquoted, else the word.
std::u16string FirstArgument(const std::u16string& text, size_t from) {
    std::u16string out;
    if (from >= text.size()) return out;
    if (text[from] != u'"') return text.substr(from, text.find(u' ', from) - from);
    for (size_t i = from + 1; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            out += text[++i];
        } else if (text[i] == u'"') {
            break;
        } else {
            out += text[i];
        }
    }
    return out;
}

char16_t* Copy(const std::u16string& text) {
    auto* block = static_cast<char16_t*>(std::calloc(text.size() + 1, sizeof(char16_t)));
    std::memcpy(block, text.data(), text.size() * sizeof(char16_t));
    ++L().liveStrings;
    return block;
}

} // namespace

// ---- The bridge's entry points ----

QV_EXPORT int32_t BridgeUsable() { return L().usable; }

QV_EXPORT int32_t CreateBoard(HWND* out, HINSTANCE host, HWND parent, int32_t id, HostCallback callback) {
    Note("create " + std::to_string(id));
    if (!out) return 0;
    *out = nullptr;
    if (!RegisterBoardClass(host)) return 0;
    HWND board = CreateWindowExW(0, kBoardClass, u"browser", WS_CHILD | WS_VISIBLE, 0, 0, 100, 40, parent,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), host, nullptr);
    if (!board) return 0;
    L().boards[id] = Board{parent, board, callback, {}};
    *out = board;
    return 1;
}

QV_EXPORT int32_t TellBoard(int32_t* ok, HWND, int32_t id, char16_t** outText, int32_t* outLength,
                            const char16_t* in) {
    const std::u16string command = in ? std::u16string(in) : std::u16string();
    Note(std::to_string(id) + " " + Utf8(command));
    *ok = 1;
    std::u16string reply;
    const size_t space = command.find(u' ');
    const std::u16string name = command.substr(0, space);
    const size_t rest = space == std::u16string::npos ? command.size() : space + 1;
    auto board = L().boards.find(id);
    if (name == u"jump") {
        if (board != L().boards.end()) board->second.page = FirstArgument(command, rest);
    } else if (name == u"origin") {
        reply = L().reporting ? L().origin : board != L().boards.end() ? board->second.page : std::u16string();
        reply = ToIri(reply);
    } else if (name == u"call") {
        if (L().callMs > 0) w32c::clock::SleepMs(L().callMs);
        if (L().callsAnswered == 0) *ok = 0;
        if (L().callsAnswered > 0) --L().callsAnswered;
        // A reply scripted for the whole call (quoted name and arguments) wins over one for the function.
        auto it = L().answers.find(command.substr(rest));
        if (it == L().answers.end()) it = L().answers.find(FirstArgument(command, rest));
        if (it != L().answers.end()) reply = it->second;
    } else if (name == u"commandstate") {
        auto it = L().answers.find(u"commandstate " + command.substr(rest));
        if (it != L().answers.end()) reply = it->second;
    }
    *outText = Copy(reply);
    *outLength = int32_t(reply.size());
    return 0;
}

QV_EXPORT void DestroyString(char16_t* text) {
    if (text) --L().liveStrings;
    std::free(text);
}

// ---- The test's side ----

// Every command told, one line each: "<board> <command>" (and "create <board>").
QV_EXPORT int32_t qvbridge_record(char* buffer, int32_t size) {
    const std::string& r = L().record;
    if (buffer && size > 0) {
        const size_t n = r.size() < size_t(size - 1) ? r.size() : size_t(size - 1);
        std::memcpy(buffer, r.data(), n);
        buffer[n] = 0;
    }
    return int32_t(r.size());
}
QV_EXPORT void qvbridge_clear_record() { L().record.clear(); }
QV_EXPORT void qvbridge_reset() {
    L().record.clear();
    L().boards.clear();
    L().answers.clear();
    L().usable = 1;
    L().callMs = 0;
    L().callsAnswered = -1;
}
// Every later page function call takes this long on the host's clock (the test clock moves by it).
QV_EXPORT void qvbridge_set_call_ms(uint32_t ms) { L().callMs = ms; }
// Only this many later page function calls are answered; those after fail as a page that stopped
// answering does (negative: all are answered).
QV_EXPORT void qvbridge_set_calls_answered(int32_t calls) { L().callsAnswered = calls; }
QV_EXPORT void qvbridge_set_usable(int32_t usable) { L().usable = usable; }
QV_EXPORT int32_t qvbridge_live_strings() { return L().liveStrings; }
// The reply of "call" for a function, or for one call when the key is the command's text after "call "
// (quoted name and arguments); of "commandstate <word>" for the key "commandstate <word>". UTF-8.
QV_EXPORT void qvbridge_answer(const char* key, const char* reply) { L().answers[Utf16(key)] = Utf16(reply); }
// The board's page as the bridge knows it (UTF-8, empty for no such board).
QV_EXPORT int32_t qvbridge_page(int32_t id, char* buffer, int32_t size) {
    auto it = L().boards.find(id);
    const std::string page = it == L().boards.end() ? std::string() : Utf8(it->second.page);
    if (buffer && size > 0) {
        const size_t n = page.size() < size_t(size - 1) ? page.size() : size_t(size - 1);
        std::memcpy(buffer, page.data(), n);
        buffer[n] = 0;
    }
    return int32_t(page.size());
}
// Sends the host a notification line (UTF-8) from the board, as caused by the top-level page origin
// (null: the board's page); the host's reply goes to reply as UTF-8. -2 for no such board, else the
// reply's length.
QV_EXPORT int32_t qvbridge_notify(int32_t id, const char* line, const char* origin, char* reply, int32_t size) {
    auto it = L().boards.find(id);
    if (it == L().boards.end() || !it->second.callback) return -2;
    const std::u16string name = Utf16(std::string(line).substr(0, std::string(line).find(' ')));
    std::u16string text = Utf16(line);
    const size_t space = text.find(u' ');
    if (space != std::u16string::npos) text = name + u" " + ToIri(text.substr(space + 1));
    const bool outer = L().reporting;
    const std::u16string outerOrigin = L().origin;
    L().reporting = true;
    L().origin = origin ? Utf16(origin) : it->second.page;
    char16_t* block = nullptr;
    const HWND parent = it->second.parent;
    const HostCallback callback = it->second.callback;
    callback(parent, id, &block, text.data(), int32_t(text.size()), &Allocate);
    L().reporting = outer;
    L().origin = outerOrigin;
    std::u16string answer;
    if (block) {
        answer = block;
        std::free(block);
    }
    const std::string bytes = Utf8(answer);
    if (reply && size > 0) {
        const size_t n = bytes.size() < size_t(size - 1) ? bytes.size() : size_t(size - 1);
        std::memcpy(reply, bytes.data(), n);
        reply[n] = 0;
    }
    return int32_t(bytes.size());
}
