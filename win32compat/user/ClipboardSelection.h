#pragma once
// The desktop's CLIPBOARD selection when an X display is set (DISPLAY): plain text only, as UTF8_STRING.
// Users paste text to and from other programs; the rest stays among the family's programs. Without a
// display every call does nothing. Text beyond one X request crosses in pieces (INCR), both ways; an
// owner that stops answering for 2 s (stand-in clock) has failed. Internal to the stand-in.
#include <cstdint>
#include <string>

namespace w32c::selection {

// Claims the selection for new contents of the family's clipboard and serves them until another program
// claims it: their kinds (TARGETS) always, the text when there is one (null: none). A claim even without
// text, so that no older text of the desktop stands for the family's contents.
void Offer(const std::u16string* text);
// Called on the selection's thread when another desktop program claims the selection from us.
void SetLostHandler(void (*handler)());
enum class Foreign {
    NotHeld,  // no other desktop program holds the selection (we or the family do, or nobody)
    Text,     // its text, read
    Failed,   // it holds the selection, but no text came: none offered, refused, or a transfer that stopped
};
// The text of another desktop program that owns the selection, of at most limit bytes as UTF-8.
Foreign TakeForeignText(std::u16string& out, uint64_t limit);

} // namespace w32c::selection
