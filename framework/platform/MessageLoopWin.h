#pragma once
// The UI thread's message loop with its key pre-translation, the Alt-key state behind the menu-key cue,
// and the hand-over of events from other threads to the application through its main window.
#include <cstdint>

#include "framework/platform/SPlatformApplication.h"
#include "win32compat/Windows.h"

#define WM_ZTWINDOWEVENT 0x8001
#define WM_ZTAPPLICATIONEVENT 0x8002

namespace Zantor {
// The wParam of the WM_QUIT that ended the message loop.
int GetExitCode() noexcept;
} // namespace Zantor

namespace Zantor::Legacy {

// Handed to slot 7 of the application; the handler writes `answer` to consume the message.
struct SKeyRecord {
    int32_t kind;          // 1 key down, 2 key up, 3 character
    int32_t keyCode;       // framework key code (keys only)
    int32_t charCode;      // wParam (characters only)
    int32_t repeatCount;
    int32_t scanCode;
    int32_t extended;
    int32_t contextCode;
    int32_t previousState;
    int32_t transition;
    int32_t modifiers;     // bit 0 Alt, bit 1 Shift, bit 2 Ctrl
    int32_t reserved10;
    int32_t reserved11;
    int32_t answer;
};

enum : int32_t {
    kKeyCodeSpace = 95,
    kKeyCodeLeftShift = 101,
    kKeyCodeRightShift = 102,
    kKeyCodeLeftAlt = 103,
    kKeyCodeRightAlt = 104,
    kKeyCodeLeftCtrl = 105,
    kKeyCodeRightCtrl = 106,
};

// Framework key code of a side-refined virtual key. The controls install the full table; until then only
// the modifier and space codes are known and every other key gives 0.
int32_t KeyCodeFromVirtualKey(UINT virtualKey) noexcept;
void SetKeyCodeTable(const int32_t (*table)[256]) noexcept;

// The framework's modifier word: 1 Alt, 2 Shift, 4 Ctrl. From the keys held now, or from the key flags
// of a mouse or drag message (MK_ALT, MK_SHIFT, MK_CONTROL).
int32_t HeldModifierWord();
int32_t ModifierWordFromKeyFlags(WPARAM keys);

using MessageFilter = int (*)(MSG* message, void* data);

// 1: the stop flag was set; 2: WM_QUIT (its code becomes the exit code); 3: GetMessageW failed.
int RunMessageLoop(SPlatformApplication* record, const int* stopFlag, intptr_t unused, MessageFilter filter,
                   void* filterData);
int RunModalMessageLoop(SPlatformApplication* record, const int* stopFlag, intptr_t unused);
// While set, a modal loop ends at once, as if its stop flag were set (a close asked from outside while
// no one can answer the question a start waits on); setting it wakes the given thread's loop.
void SetModalLoopsEnding(bool ending, DWORD uiThread);
// A close of the main window carried out by the outer loop: modal loops end, an operation that pumps the
// queue is told to stop (DrainPendingMessages answers 4), and once the outer loop runs again the main window
// is sent WM_CLOSE there, its quit questions asked as usual. Safe from any thread; wakes the given thread.
void CloseMainWindowAtOuterLoop(DWORD uiThread);
// True while modal loops are being ended for a close: work begun behind a notice need not start.
bool AreModalLoopsEnding();
// Drops a close still waiting for the outer loop, and lets modal loops run again: the framework stopped, and
// the main window it was for is gone.
void ForgetCloseAtOuterLoop();
// Handles what is queued now: 1 when the queue is empty, 2 after WM_QUIT (posted again for the outer loop),
// 3 on a GetMessageW error, 4 when the queue is empty and a close waits for the outer loop (the caller's
// operation should stop).
int DrainPendingMessages(SPlatformApplication* record);

// The kind and words 1-9 of a key record from a key or character message (kind 0 for other messages).
void FillKeyRecord(UINT message, WPARAM wParam, LPARAM lParam, SKeyRecord& key);

// Nonzero when the application's keyboard handler consumed the message.
int PreTranslateKeyMessage(const MSG* message);

void SetAltState(int32_t armed, SPlatformApplication* record, int32_t held);
void ClearAltArmed(SPlatformApplication* record);
int32_t GetAltArmed(SPlatformApplication* record);

void NoteModifierTransition(int32_t keyCode, bool down);
// Moves the pointer one pixel and back so that the window under it sees the new modifier state.
void NudgeMouse();

// Sends or posts WM_ZTAPPLICATIONEVENT to the main window: 1 after a send, the post's result after a
// post, 0 without a main window.
int PostApplicationEvent(uint32_t word, bool synchronous);
// Hands application events to the main window until the flag is set or the queue reports WM_QUIT.
void DrainApplicationEvents(const int* stopFlag);

} // namespace Zantor::Legacy
