#pragma once
// The desktop's CLIPBOARD selection when an X display is set (DISPLAY): plain text only, as UTF8_STRING.
// Users paste text to and from other programs; the rest stays among the family's programs. The server's
// notices of each new claim (XFixes) let a desktop owner be asked once per copy. Without a display every
// call does nothing. Text beyond one X request crosses in pieces (INCR), both ways; an owner that stops
// answering for 2 s, or has not answered whole after 10 s (stand-in clock), has failed. Internal to the
// stand-in.
#include <cstdint>
#include <string>

namespace w32c::selection {

// Claims the selection for new contents of the family's clipboard and serves them until another program
// claims it: their kinds (TARGETS) always, the text when there is one (null: none). A claim even without
// text, so that no older text of the desktop stands for the family's contents.
void Offer(const std::u16string* text);
// Called on the selection's thread when another desktop program claims the selection from us.
void SetLostHandler(void (*handler)());
// A claim of the selection by another desktop program: its window and the server's time of the claim (0
// when the server does not tell of claims), so that a new copy by the same window is a new claim.
struct Claim {
    unsigned long window = 0;
    unsigned long time = 0;
    bool operator==(const Claim&) const = default;
};
// The claim of another desktop program that holds the selection now; false when nobody, we or a program
// of the family hold it, or without a display.
bool ForeignClaim(Claim& out);
enum class Kinds {
    Text,      // it offers text (or does not say what it offers)
    NoText,    // it offers other kinds only
    NoAnswer,  // it did not answer in time
    Gone,      // the claim is no longer the selection's
};
// What the claim's owner offers, asking it for its TARGETS only.
Kinds AskKinds(const Claim& claim);
// The claim's text, of at most limit bytes as UTF-8; false when the owner refused, stopped sending or
// lost the selection.
bool TakeText(const Claim& claim, uint64_t limit, std::u16string& out);

} // namespace w32c::selection
