#pragma once
// Typed access to a view's property store by shared pointer, for code that does not own the view. Every
// function, given an empty pointer, returns false and changes nothing. Get copies a value whose stored
// type matches exactly (otherwise the output is untouched); GetOrZero also fills the output with the
// type's zero value when nothing is read; Update leaves an equal same-typed value alone and never redraws; Set is
// Update followed by a redraw when something was stored. Each answers whether it read or stored.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTString.h"
#include "framework/ui/view/ZTVault.h"

namespace Zantor {

class ZTView;

bool GetViewInt64(const std::shared_ptr<ZTView>& view, uint32_t id, int64_t& out);
bool GetViewInt64OrZero(const std::shared_ptr<ZTView>& view, uint32_t id, int64_t& out);
bool UpdateViewInt64(const std::shared_ptr<ZTView>& view, uint32_t id, int64_t value);
bool SetViewInt64(const std::shared_ptr<ZTView>& view, uint32_t id, int64_t value);

bool GetViewDouble(const std::shared_ptr<ZTView>& view, uint32_t id, double& out);

bool GetViewRect(const std::shared_ptr<ZTView>& view, uint32_t id, SRect& out);
bool GetViewRectOrZero(const std::shared_ptr<ZTView>& view, uint32_t id, SRect& out);
bool UpdateViewRect(const std::shared_ptr<ZTView>& view, uint32_t id, const SRect& value);
bool SetViewRect(const std::shared_ptr<ZTView>& view, uint32_t id, const SRect& value);

bool GetViewRGBColor(const std::shared_ptr<ZTView>& view, uint32_t id, ZTRGBColor& out);
bool GetViewRGBColorOrBlack(const std::shared_ptr<ZTView>& view, uint32_t id, ZTRGBColor& out);
bool UpdateViewRGBColor(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTRGBColor& value);
bool SetViewRGBColor(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTRGBColor& value);

bool GetViewCMYKColor(const std::shared_ptr<ZTView>& view, uint32_t id, ZTCMYKColor& out);
bool GetViewCMYKColorOrZero(const std::shared_ptr<ZTView>& view, uint32_t id, ZTCMYKColor& out);
bool UpdateViewCMYKColor(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTCMYKColor& value);
bool SetViewCMYKColor(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTCMYKColor& value);

bool GetViewHSVColor(const std::shared_ptr<ZTView>& view, uint32_t id, ZTHSVColor& out);
bool GetViewHSVColorOrZero(const std::shared_ptr<ZTView>& view, uint32_t id, ZTHSVColor& out);
bool UpdateViewHSVColor(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTHSVColor& value);
bool SetViewHSVColor(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTHSVColor& value);

// Stored directly: no comparison, no redraw. The getters give 0 when absent.
bool SetViewHLSColor(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTHLSColor& value);
bool GetViewHLSColorOrZero(const std::shared_ptr<ZTView>& view, uint32_t id, ZTHLSColor& out);
bool SetViewChannel(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTChannel& value);
bool GetViewChannelOrZero(const std::shared_ptr<ZTView>& view, uint32_t id, ZTChannel& out);

bool GetViewString(const std::shared_ptr<ZTView>& view, uint32_t id, ZTString& out);
bool GetViewStringOrEmpty(const std::shared_ptr<ZTView>& view, uint32_t id, ZTString& out);
bool UpdateViewString(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTString& value);
bool SetViewStringAndRedraw(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTString& value);
// Stores directly: no comparison, no redraw.
bool SetViewString(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTString& value);

// Unsigned and signed 32-bit values: stored without comparing and without redrawing. SetViewUInt goes
// through ZTView::SetUIntProperty and stores what SetViewUIntValue stores. The readers match the type
// exactly: an int is never read as an unsigned, nor the reverse.
bool SetViewUInt(const std::shared_ptr<ZTView>& view, uint32_t id, uint32_t value);
bool SetViewUIntValue(const std::shared_ptr<ZTView>& view, uint32_t id, uint32_t value);
bool GetViewUInt(const std::shared_ptr<ZTView>& view, uint32_t id, uint32_t& out);
// As GetViewUInt, but a present view without the value sets out to 0.
bool GetViewUIntOrZero(const std::shared_ptr<ZTView>& view, uint32_t id, uint32_t& out);
bool SetViewInt(const std::shared_ptr<ZTView>& view, uint32_t id, int32_t value);
bool GetViewInt(const std::shared_ptr<ZTView>& view, uint32_t id, int32_t& out);
// Removes whatever is stored under the id.
bool EraseViewValue(const std::shared_ptr<ZTView>& view, uint32_t id);

bool SetViewStringList(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTStringListPtr& texts);
// Holds just a weak pointer to the object (read it back with ZTVault::GetViewReferenceValue).
bool SetViewWeakReference(const std::shared_ptr<ZTView>& view, uint32_t id, const std::shared_ptr<ZTView>& object);
// The weak reference stored under id on the view the weak pointer still names; false when either is absent.
bool GetViewLinkedView(std::weak_ptr<ZTView>& out, const std::weak_ptr<ZTView>& view, uint32_t id);
bool GetViewStringList(const std::shared_ptr<ZTView>& view, uint32_t id, ZTStringListPtr& out);

// Holds the view as a shared reference; stored with no comparison and no redraw.
bool SetViewRefProperty(const std::shared_ptr<ZTView>& view, uint32_t id, const std::shared_ptr<ZTView>& value);
bool GetViewRefProperty(const std::shared_ptr<ZTView>& view, uint32_t id, std::shared_ptr<ZTView>& out);

// Menus and shortcut tables: stored without comparing (the view's store hook runs); Get answers false and
// an empty pointer when absent.
bool SetViewMenu(const std::shared_ptr<ZTView>& view, uint32_t id, const std::shared_ptr<ZTMenu>& menu);
bool GetViewMenu(const std::shared_ptr<ZTView>& view, uint32_t id, std::shared_ptr<ZTMenu>& out);
bool SetViewShortcuts(const std::shared_ptr<ZTView>& view, uint32_t id, const std::shared_ptr<ZTCommandShortcut>& table);
bool GetViewShortcuts(const std::shared_ptr<ZTView>& view, uint32_t id, std::shared_ptr<ZTCommandShortcut>& out);

// Skips the store when old and new unsigned values agree in truth (both zero or both nonzero); a store
// redraws the view when asked. Answers whether it stored.
bool SetViewFlag(const std::shared_ptr<ZTView>& view, uint32_t id, uint32_t value, bool redraw);
// The unsigned value stored, or 0 if there is none.
uint32_t GetViewFlag(const std::shared_ptr<ZTView>& view, uint32_t id);

} // namespace Zantor
