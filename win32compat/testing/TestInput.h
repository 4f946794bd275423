#pragma once
// Input injector for tests: mouse, wheel and keyboard input delivered the way the desktop delivers it
// (to the window under the cursor or the capture window, keys to the focus window of the foreground
// thread), plus helpers to pump the calling thread's queue and to change the virtual desktop.
#include <string_view>

#include "win32compat/user/WinUser.h"

namespace w32c::testinput {

// Mouse. Points are screen coordinates; buttons are VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1/2.
void MoveTo(int x, int y);
void ButtonDown(int button = VK_LBUTTON);
void ButtonUp(int button = VK_LBUTTON);
// Moves to the point, then presses and releases the button.
void Click(int x, int y, int button = VK_LBUTTON);
void Wheel(int delta);
void HorizontalWheel(int delta);

// Keyboard. Modifiers may be named by side (VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL, VK_LMENU,
// VK_RMENU); VK_SHIFT, VK_CONTROL and VK_MENU mean the left key.
void KeyDown(BYTE vk);
void KeyUp(BYTE vk);
void Key(BYTE vk);  // down and up
// Types text: characters of the US layout as their keys (with Shift where needed), others as Unicode
// packets.
void Type(std::u16string_view text);

// Handles everything the calling thread's queue holds (translating and dispatching), and answers how many
// messages were dispatched. WM_QUIT stops it and is put back.
int Pump();

// Replaces the virtual desktop (same syntax as QUILVANE_DESKTOP) and tells the top-level windows with
// WM_DISPLAYCHANGE.
void SetDesktop(const char* spec);
// Releases every key and button and puts the cursor in the middle of the primary monitor.
void Reset();

// While set, SystemParametersInfoW refuses SPI_GETMOUSESPEED (ERROR_ACCESS_DENIED).
void RefuseMouseSpeed(bool refuse);

} // namespace w32c::testinput
