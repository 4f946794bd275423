#pragma once
// The input-method operations of a framework window. A missing record, window or input context makes
// them do nothing and answer false.
#include "framework/platform/SPlatformWindow.h"

namespace Zantor::Legacy {

void SetInputMethodOpen(SPlatformWindow* record, bool open);
bool IsInputMethodOpen(const SPlatformWindow* record);
// Native, full-width, not katakana; only while the input method is open.
void SetNativeInputMode(SPlatformWindow* record);
// Commits the composition when the window's view says one is open.
void CompleteComposition(SPlatformWindow* record);

} // namespace Zantor::Legacy
