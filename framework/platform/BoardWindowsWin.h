#pragma once
// Boards: child windows of a framework window, known by small ids from 1, made either by a plug-in board
// library (exports "CreateBoard", "TellBoard", "DestroyString") or, without one, as plain windows of the
// child control class. UI thread only; a board library calls its host back on that thread.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"
#include "framework/platform/SPlatformWindow.h"
#include "win32compat/Windows.h"

namespace Zantor {
class ZTModule;
}

namespace Zantor::Legacy {

// The block a host callback asks for (units without a terminating 0); it may give null.
using BoardAllocator = void (*)(char16_t** block, int32_t units);
using BoardHostCallback = void (*)(HWND window, int32_t code, char16_t** answer, const char16_t* text,
                                   int32_t length, BoardAllocator allocator);

// The lowest free id, or 0 for a null record or one without window. A missing export, a library that
// makes no window, a failed creation or a missing application id throw ZTException code 1; nothing is
// added then. The keep-alive reference is let go on every path.
int32_t CreateBoardWindow(SPlatformWindow* record, ZTModule* library, std::shared_ptr<ZTModule> keepAlive);
// Sends a text to a library's board; the answer's text (freed through "DestroyString" in every case).
// A failed "TellBoard" or a missing export throws ZTException code 1. Answers 0.
int32_t TellBoard(SPlatformWindow* record, ZTModule* library, std::shared_ptr<ZTModule> keepAlive, int32_t id,
                  ZTString& out, const ZTString& in);
// The host callback given to "CreateBoard": a board message (kind 1, the code in word 1, the text) to the
// window's slot 14, whose answer (the second text) goes back through the allocator.
void BoardCallback(HWND window, int32_t code, char16_t** answer, const char16_t* text, int32_t length,
                   BoardAllocator allocator);

// The board's window; null without a window or such a board.
HWND GetChildWindowHandle(SPlatformWindow* record, int32_t id);
BOOL ShowBoard(SPlatformWindow* record, int32_t id, bool show);
BOOL MoveBoard(SPlatformWindow* record, int32_t id, const SRect& rect);
void EnableBoard(SPlatformWindow* record, int32_t id, bool enable);
// Disabling moves the focus out of a board to the main window.
void SetBoardsDisabled(SPlatformWindow* record, bool disabled);
void DestroyBoard(SPlatformWindow* record, int32_t id);

} // namespace Zantor::Legacy
