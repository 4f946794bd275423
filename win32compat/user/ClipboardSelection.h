#pragma once
// The desktop's CLIPBOARD selection when an X display is set (DISPLAY): plain text only, as UTF8_STRING.
// Users paste text to and from other programs; the rest stays among the family's programs. Without a
// display every call does nothing. Internal to the stand-in.
#include <string>

namespace w32c::selection {

// Claims the selection and serves the text until another program claims it or Withdraw.
void OfferText(const std::u16string& text);
void Withdraw();
// Called on the selection's thread when another desktop program claims the selection from us.
void SetLostHandler(void (*handler)());
// The text of another desktop program that owns the selection; false when none does (or we do).
bool TakeForeignText(std::u16string& out);

} // namespace w32c::selection
