#pragma once
// The messages the page extension sends the engine program about a page (a page's scripts reach them):
// read from a message's name and its body, checked before each use.
#include <glib.h>

#include <cstdint>
#include <string>

namespace WebBridge {

struct PageMessage {
    enum class Kind { Unknown, Input, History, Moved, Gate, Console };
    Kind kind = Kind::Unknown;
    // Input: the user's input went to another document than the page's own. History: the ask is the
    // page's own during the user's input.
    bool flag = false;
    int32_t steps = 0;  // History: how many steps, back when negative
    std::string text;   // Gate, Console: one line
};

// The engine's ask that the page extension answers once every message it sent before has gone.
constexpr const char* kWordsAsk = "words";

// Unknown for a name no message has or a body not of its message's type; body may be null.
PageMessage ReadPageMessage(const char* name, GVariant* body);

// One notification is one line: its line breaks become spaces.
std::string OneLine(std::string text);

} // namespace WebBridge
