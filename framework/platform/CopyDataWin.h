#pragma once
// Texts sent between the family's processes as WM_COPYDATA: the sending side, and the receiving side
// that the main window's procedure calls.
#include "framework/foundation/ZTString.h"
#include "framework/foundation/ZTTimeSecond.h"
#include "win32compat/Windows.h"

namespace Zantor::Legacy {

// What came of a text sent: kAnswered, the receiver answered nonzero within the time-out; kNoWindow, no
// window of the class is there (every process that might hold one answered); kUnanswered, a window or a
// process that may hold one did not answer in time, or the window answered kCopyDataNotTakenYet; kRefused,
// the window answered 0 (it takes no such text), or the text is over the cap and can never be sent: giving
// it again changes nothing.
enum class CopyDataDelivery { kAnswered, kNoWindow, kUnanswered, kRefused };
// A receiver's answer for a text it could not take now (its queue was full): the sender gives it again.
inline constexpr LRESULT kCopyDataNotTakenYet = 2;

// To the first window of the class, in UTF-8 without terminator. A text over the cross-process size cap
// is not sent.
CopyDataDelivery DeliverCopyDataToWindowClass(const ZTString& className, const ZTString& text,
                                              const ZTTimeSecond& timeout);
// True when it was answered.
bool SendCopyDataToWindowClass(const ZTString& className, const ZTString& text, const ZTTimeSecond& timeout);

// Answers whether it took the text: one it could not take now is answered kCopyDataNotTakenYet, so that its
// sender keeps it.
using CopyDataHandler = bool (*)(const ZTString& text);
void SetCopyDataHandler(CopyDataHandler handler) noexcept;
// The longest text in bytes that goes to the handler (the cross-process cap until set): any program may
// send, and a longer text can hold none of the names the handler knows.
void SetCopyDataTextLimit(uint32_t bytes) noexcept;

// WM_COPYDATA at a window: at the main window with a handler installed, a text within the limit goes to
// the handler (dwData is not looked at) and the answer is 1 when the handler took it, kCopyDataNotTakenYet when
// it could not take it now; DefWindowProcW runs in every case, and answers otherwise.
LRESULT HandleCopyDataMessage(HWND window, WPARAM wParam, LPARAM lParam);

} // namespace Zantor::Legacy
