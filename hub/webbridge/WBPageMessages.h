#pragma once
// The messages the page extension sends the engine program about a page (a page's scripts reach them):
// read from a message's name and its body, checked before each use.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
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

// The hub's call of a page function, which the page extension makes in the page's main world and
// answers. The web engine runs the scripts it is given as the user's input and ends by taking the page's
// user activation: a call the hub makes while the user clicks would take the click's from the page, and
// hand the page function an activation of its own. Its body: a{sv} of "name" (s), "args" (a{sv} of the
// texts keyed "0", "1", ...); its answer: (b answered, s text).
constexpr const char* kPageCall = "call";
// The most an answer may be: bytes of its text, items of a list (the hub pulls at most this many texts
// one by one). A longer answer is given as empty.
constexpr size_t kAnswerBytes = size_t(16) << 20;
constexpr int32_t kAnswerItems = 10000;

// The text of a call's answer, when the body is one and the page answered within the limits.
std::optional<std::string> ReadCallAnswer(GVariant* body);

// Unknown for a name no message has or a body not of its message's type; body may be null.
PageMessage ReadPageMessage(const char* name, GVariant* body);

// One notification is one line: its line breaks become spaces.
std::string OneLine(std::string text);

} // namespace WebBridge
