#pragma once
// Editing a name or a number in place: a small modal window over the item with one edit box. The entry
// ends with "ok" (Return, or the window closed) or "cancel" (Esc); a multi-line entry ends with Return and
// takes a line break with Alt+Return.
#include <cstdint>
#include <memory>

#include "framework/app/ZTEventSignalFwd.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTEditBox;
class ZTEvent;
class ZTView;
class ZTWindow;

// True with the edited text unless the entry was cancelled (then false and an empty text). The owner is
// the view the pop-up belongs to (may be empty); the handler sees the edit box's notifications.
bool EditTextInPlace(ZTString& out, const ZTString& initial, const SRect& place, int32_t alignment, int32_t kind,
                     int32_t maxLength, uint32_t singleLine, const std::shared_ptr<ZTView>& owner);
bool EditTextInPlaceWithHandler(ZTString& out, const ZTString& initial, const SRect& place, int32_t alignment,
                                int32_t kind, int32_t maxLength, uint32_t singleLine,
                                const std::shared_ptr<ZTView>& owner, const ZTEventSlot& handler);
// A single-line entry whose box validates against the limits; true when the text parsed.
bool EditNumberInPlace(ZTRational& out, const ZTString& initial, const ZTRational& minimum, const ZTRational& maximum,
                       const SRect& place, int32_t alignment, int32_t kind, int32_t maxLength,
                       const std::shared_ptr<ZTView>& owner, bool alternative);
bool EditNumberInPlaceWithHandler(ZTRational& out, const ZTString& initial, const ZTRational& minimum,
                                  const ZTRational& maximum, const SRect& place, int32_t alignment, int32_t kind,
                                  int32_t maxLength, const std::shared_ptr<ZTView>& owner, bool alternative,
                                  const ZTEventSlot& handler);

// The pop-up built but not run: its frame is the place enlarged by 5 on each side.
void CreateTextEntryWindow(const SRect& place, const ZTEventSlot& handler, std::shared_ptr<ZTWindow>& window,
                           const ZTString& text, int32_t alignment, int32_t kind, int32_t maxLength,
                           uint32_t singleLine, const std::shared_ptr<ZTView>& owner);
bool RunTextEntryWindow(const std::shared_ptr<ZTWindow>& window, bool numeric, ZTString& out);
bool RunNumberEntryWindow(const std::shared_ptr<ZTWindow>& window, ZTRational& out);
std::shared_ptr<ZTView> FindTextEntryBox(const std::shared_ptr<ZTWindow>& window);
std::shared_ptr<ZTEditBox> CastToEditBox(const std::shared_ptr<ZTView>& view);
// Return in a multi-line entry and the input method's request 16 end the entry with "ok".
uint32_t TextEntryKeyHandler(ZTEvent& event);

} // namespace Zantor
