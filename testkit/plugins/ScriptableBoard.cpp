// A plug-in board library for tests ("QvTestBoard.dll"): each board is a child window of the host's window
// with an edit field inside; "TellBoard" answers from a script, and the test can make a board call the
// host back. It calls the Windows stand-in of the program that loaded it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "win32compat/user/WinUser.h"

#define QV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Allocator = void (*)(char16_t** block, int32_t units);
using HostCallback = void (*)(HWND window, int32_t code, char16_t** answer, const char16_t* text, int32_t length,
                              Allocator allocator);

struct Told {
    int32_t success = 1;
    bool nullText = false;
    std::u16string text;
    int32_t length = 0;  // as reported; may differ from the text's
};

struct Board {
    HWND parent = nullptr;
    HWND window = nullptr;
    HWND field = nullptr;
    HostCallback callback = nullptr;
};

struct Library {
    std::string record;
    std::deque<Told> script;
    std::map<int32_t, Board> boards;
    int32_t liveStrings = 0;
    bool failNextCreate = false;
    bool allocatorGivesNull = false;
};

Library& L() {
    static Library l;
    return l;
}

void Note(const std::string& line) {
    L().record += line;
    L().record += '\n';
}

std::string Narrow(const char16_t* text, size_t n = std::string::npos) {
    std::string out;
    for (size_t i = 0; text && i < n && text[i]; ++i) out += text[i] < 0x80 ? char(text[i]) : '?';
    return out;
}

constexpr const char16_t* kBoardClass = u"QvTestBoardWindow";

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
    if (!block) return;
    *block = L().allocatorGivesNull ? nullptr : static_cast<char16_t*>(std::calloc(size_t(units) + 1, sizeof(char16_t)));
}

} // namespace

QV_EXPORT int32_t CreateBoard(HWND* out, HINSTANCE host, HWND parent, int32_t id, HostCallback callback) {
    Note("CreateBoard " + std::to_string(id));
    if (!out) return 0;
    *out = nullptr;
    if (L().failNextCreate) {
        L().failNextCreate = false;
        return 1;
    }
    if (!RegisterBoardClass(host)) return 0;
    HWND board = CreateWindowExW(0, kBoardClass, u"board", WS_CHILD | WS_VISIBLE, 0, 0, 100, 40, parent,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), host, nullptr);
    if (!board) return 0;
    HWND field = CreateWindowExW(0, kBoardClass, u"field", WS_CHILD | WS_VISIBLE, 4, 4, 60, 20, board,
                                 reinterpret_cast<HMENU>(intptr_t(1)), host, nullptr);
    L().boards[id] = Board{parent, board, field, callback};
    *out = board;
    return 1;
}

QV_EXPORT int32_t TellBoard(int32_t* ok, HWND, int32_t id, char16_t** outText, int32_t* outLength,
                            const char16_t* in) {
    Note("TellBoard " + std::to_string(id) + " " + Narrow(in));
    Told told;
    if (!L().script.empty()) {
        told = L().script.front();
        L().script.pop_front();
    } else {
        told.text = u"?";
        told.length = 1;
    }
    *ok = told.success;
    if (told.nullText) {
        *outText = nullptr;
    } else {
        *outText = static_cast<char16_t*>(std::calloc(told.text.size() + 1, sizeof(char16_t)));
        std::memcpy(*outText, told.text.data(), told.text.size() * sizeof(char16_t));
        ++L().liveStrings;
    }
    *outLength = told.length;
    return 0;
}

QV_EXPORT void DestroyString(char16_t* text) {
    Note(text ? "DestroyString" : "DestroyString null");
    if (text) --L().liveStrings;
    std::free(text);
}

// ---- The test's side ----

// The next "TellBoard" answers with success, the text (null for a null pointer) and the reported length.
QV_EXPORT void qvboard_script_tell(int32_t success, const char16_t* text, int32_t length) {
    Told t;
    t.success = success;
    t.nullText = text == nullptr;
    if (text) t.text = text;
    t.length = length;
    L().script.push_back(t);
}
QV_EXPORT int32_t qvboard_record(char* buffer, int32_t size) {
    const std::string& r = L().record;
    if (buffer && size > 0) {
        size_t n = r.size() < size_t(size - 1) ? r.size() : size_t(size - 1);
        std::memcpy(buffer, r.data(), n);
        buffer[n] = 0;
    }
    return static_cast<int32_t>(r.size());
}
QV_EXPORT void qvboard_reset() {
    L().record.clear();
    L().script.clear();
    L().boards.clear();
    L().failNextCreate = false;
    L().allocatorGivesNull = false;
}
QV_EXPORT int32_t qvboard_live_strings() { return L().liveStrings; }
QV_EXPORT void qvboard_fail_next_create() { L().failNextCreate = true; }
QV_EXPORT void qvboard_allocator_gives_null(int32_t on) { L().allocatorGivesNull = on != 0; }
// The board's window (part 0) or its edit field (part 1).
QV_EXPORT HWND qvboard_window_of(int32_t id, int32_t part) {
    auto it = L().boards.find(id);
    if (it == L().boards.end()) return nullptr;
    return part ? it->second.field : it->second.window;
}
// The board calls its host (with the host's window) with a code and text; the answer (copied into answer, at most max units) is
// the block the host filled through the library's allocator. withAllocator 0 passes none, withAnswer 0 no
// answer pointer. Answers the answer's unit count, or -1 when the host gave no block.
QV_EXPORT int32_t qvboard_call_host(int32_t id, int32_t code, const char16_t* text, int32_t length,
                                    int32_t withAllocator, int32_t withAnswer, char16_t* answer, int32_t max) {
    auto it = L().boards.find(id);
    if (it == L().boards.end() || !it->second.callback) return -2;
    char16_t* block = nullptr;
    it->second.callback(it->second.parent, code, withAnswer ? &block : nullptr, text, length,
                        withAllocator ? &Allocate : nullptr);
    if (!block) return -1;
    int32_t n = 0;
    while (block[n] && n < max) {
        answer[n] = block[n];
        ++n;
    }
    std::free(block);
    return n;
}
