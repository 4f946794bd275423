#pragma once
// Small texts and tests the controls and windows take from the platform: the mnemonic ("&") form of
// button and menu labels and the drag distance of the title bar.
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"

namespace Zantor::Legacy {

// The character in upper case where labels carry mnemonics (the Windows platform kind), else 0.
char16_t MnemonicKey(char16_t character);
// With a mnemonic on the Windows platform kind: "&" doubled, then "&" before the first occurrence of the
// mnemonic (case folded) or "(&X)" appended; otherwise the text. The ellipsis flag appends "...".
void MakeMnemonicLabel(ZTString& out, const ZTString& text, bool ellipsis, char16_t mnemonic);
// True when the squared distance exceeds 224.
bool HasMovedBeyondDragDistance(const SPoint& from, const SPoint& to) noexcept;

} // namespace Zantor::Legacy
