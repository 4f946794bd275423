#pragma once
// The screen operations of a framework window on its platform record. Unless noted, an operation on a
// null record or a record without window handle does nothing and answers 0, false or an empty value.
// UI thread only.
#include <cstdint>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"
#include "framework/foundation/ZTTimeSecond.h"
#include "framework/foundation/ZTColor.h"
#include "framework/platform/SPlatformWindow.h"
#include "win32compat/ole/Ole.h"
#include "win32compat/Windows.h"

namespace Zantor::Legacy {

struct SLegacyCursor;

// System commands and state.
void Close(SPlatformWindow* record);
void Minimise(SPlatformWindow* record);
void Maximise(SPlatformWindow* record);
void Restore(SPlatformWindow* record);
bool IsMinimised(const SPlatformWindow* record);
bool IsMaximised(const SPlatformWindow* record);
bool IsActive(const SPlatformWindow* record);
// The first show also paints the window at once.
void Show(SPlatformWindow* record, bool show);
// While WM_SHOWWINDOW is being handled, the visibility being set.
bool IsVisible(const SPlatformWindow* record);
void Update(SPlatformWindow* record);
void Invalidate(SPlatformWindow* record, const SRect& rect);
void SetMouseTransparent(SPlatformWindow* record, bool transparent);
// These two need no window handle.
void SetMinimumTrackSize(SPlatformWindow* record, const SSize& size);
void SetMaximumTrackSize(SPlatformWindow* record, const SSize& size);

// Geometry.
SRect GetFrame(const SPlatformWindow* record);
SRect GetClient(const SPlatformWindow* record);
void SetFrame(SPlatformWindow* record, const SRect& rect);
// The frame around a client rectangle, and back, for the styles of a window of that kind and style
// flags; no window needed. A failed conversion gives the rectangle unchanged.
SRect FrameFromClient(const SRect& rect, int32_t kind, uint32_t styleFlags);
SRect ClientFromFrame(const SRect& rect, int32_t kind, uint32_t styleFlags);
// The restored rectangle in screen coordinates (the placement's own is in work-area coordinates).
void SetPlacement(SPlatformWindow* record, const SRect& rect);
SRect GetPlacement(const SPlatformWindow* record);
bool ClientToScreenPoint(const SPlatformWindow* record, SPoint& point);
bool ScreenToClientPoint(const SPlatformWindow* record, SPoint& point);
bool ClientToScreenPoint(const SPlatformWindow* record, SPointD& point);
bool ScreenToClientPoint(const SPlatformWindow* record, SPointD& point);

// Title and opacity.
void SetTitle(SPlatformWindow* record, const ZTString& text);
void SetWindowSecondText(SPlatformWindow* record, const ZTString& text);
void SetOpacity(SPlatformWindow* record, const ZTChannel& alpha);

// Capture, focus and the hooks' picture of keys and buttons.
bool SetWindowCapture(SPlatformWindow* record);
bool HasCapture(const SPlatformWindow* record);
bool SetWindowFocus(SPlatformWindow* record);
bool HasFocus(const SPlatformWindow* record);
// The last pointer position the mouse hook saw, in client coordinates.
bool GetHookedMousePosition(const SPlatformWindow* record, SPoint& point);
// 1 left, 2 right, 4 middle, 8 first extra, 16 second extra.
uint32_t GetHookedButtons(const SPlatformWindow* record);
bool IsKeyDown(const SPlatformWindow* record, int32_t keyCode);

// Cursor and timer.
void SetWindowCursor(SPlatformWindow* record, const SLegacyCursor* cursor);
// Nested pairs act only at the outermost one.
void BeginBusyCursor();
void EndBusyCursor();
// True between the outermost BeginBusyCursor and its EndBusyCursor.
bool IsBusyCursorActive() noexcept;
// Asks the window for its cursor when the pointer is over it and it holds the capture, or nobody does
// and the pointer lies inside rect (client coordinates).
void SendCursorQuery(SPlatformWindow* record, const SRect& rect);
bool StartTimer(SPlatformWindow* record, const ZTTimeSecond& interval);
void StopTimer(SPlatformWindow* record);
bool IsTimerRunning(const SPlatformWindow* record);

// Child controls and the shared tooltip window.
HWND GetChild(const SPlatformWindow* record, int id);
// Made on first use once the framework has started; null before.
HWND GetTooltipWindow();
void DestroyTooltipWindow();
// The new tool's id (the lowest free one from 1), 0 when it could not be added.
int32_t AddTooltip(SPlatformWindow* record, const SRect& rect);
void RemoveTooltip(SPlatformWindow* record, int32_t id);
void RemoveAllTooltips(SPlatformWindow* record);

// Hands one drop-target call to the window's drop-target callback. effect holds the allowed effects and
// receives the effect the callback chose. A null record answers 1, any other 0.
HRESULT DeliverDropNotification(SPlatformWindow* record, int32_t kind, IDataObject* data, DWORD keyState,
                                POINT screenPoint, DWORD* effect);

// Keys around modal system dialogs.
void SaveKeyState();
// Key-up notifications for the keys that were down at SaveKeyState and went up since.
void ReleaseKeysLostInDialog();
// A key-up notification to the main window's keyboard callback for each flagged virtual key.
void SendKeyUps(const uint8_t (&flags)[256]);

} // namespace Zantor::Legacy
