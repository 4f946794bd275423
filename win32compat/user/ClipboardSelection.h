#pragma once
// The desktop's CLIPBOARD selection when an X display is set (DISPLAY): plain text only, as UTF8_STRING.
// Users paste text to and from other programs; the rest stays among the family's programs. Without a
// display every call does nothing. Internal to the stand-in.
#include <string>

namespace w32c::selection {

// Claims the selection for new contents of the family's clipboard and serves them until another program
// claims it: their kinds (TARGETS) always, the text when there is one (null: none). A claim even without
// text, so that no older text of the desktop stands for the family's contents.
void Offer(const std::u16string* text);
// Called on the selection's thread when another desktop program claims the selection from us.
void SetLostHandler(void (*handler)());
// The text of another desktop program that owns the selection; false when none does (or we do).
bool TakeForeignText(std::u16string& out);

} // namespace w32c::selection
