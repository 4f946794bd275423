#pragma once
// The translation between Windows virtual keys and the framework's key codes: a forward table of 256
// entries and its exact inverse, filled once at platform start-up.
#include <cstdint>

#include "win32compat/Windows.h"

namespace Zantor {

// Fills both tables unless they are filled, and hands them to the message loop.
void InitKeyCodeTables();
// Both take the low 8 bits; 0 for an unmapped key or code.
uint32_t KeyCodeFromVirtualKey(UINT virtualKey) noexcept;
UINT VirtualKeyFromKeyCode(uint32_t keyCode) noexcept;
// The left- or right-hand key of VK_SHIFT, VK_MENU and VK_CONTROL from the message's scan code and
// extended bit; any other key unchanged.
UINT ResolveSidedVirtualKey(UINT virtualKey, LPARAM lParam);
UINT CharacterFromVirtualKey(UINT virtualKey);

} // namespace Zantor
