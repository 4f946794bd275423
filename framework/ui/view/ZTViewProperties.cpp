/*
 * Wraps a view's property vault in null-checked functions, one small set per value type. The
 * public functions mostly forward to five templates that differ in two things: whether an equal
 * value is compared away before storing, and whether a store redraws the view. The value's C++
 * type is part of what is stored, so reader and writer of an id must agree on it.
 */
#include "framework/ui/view/ZTViewProperties.h"

#include "framework/ui/view/ZTView.h"

namespace Zantor {

namespace {

// False covers three cases alike: no view, nothing stored under the id, or a value of another
// type.
template <class T>
bool GetTyped(const std::shared_ptr<ZTView>& view, uint32_t id, T& out) {
    return view && view->GetVault().GetTyped(id, out);
}

// False with a view means out now holds zero; false without a view leaves out as it was, so
// callers should initialise it. An int32_t 5 read through GetViewUIntOrZero gives false and 0,
// because the types differ.
template <class T>
bool GetTypedOrZero(const std::shared_ptr<ZTView>& view, uint32_t id, T& out, const T& zero) {
    if (!view) return false;
    if (view->GetVault().GetTyped(id, out)) return true;
    out = zero;
    return false;
}

// False means either no view or a value that was already equal, so it is not an error signal.
template <class T>
bool UpdateTyped(const std::shared_ptr<ZTView>& view, uint32_t id, const T& value) {
    return view && view->GetVault().UpdateTyped(id, value);
}

// Redraws only after a real change, so setting the same value repeatedly costs no repaint.
template <class T>
bool SetTypedAndRedraw(const std::shared_ptr<ZTView>& view, uint32_t id, const T& value) {
    if (!UpdateTyped(view, id, value)) return false;
    InvalidateView(view);
    return true;
}

// Stores without comparing, so true says that there was a view, not that the value changed. A
// caller that needs a repaint must ask for it.
template <class T>
bool StoreTyped(const std::shared_ptr<ZTView>& view, uint32_t id, const T& value) {
    if (!view) return false;
    view->GetVault().SetTyped(id, value);
    return true;
}

} // namespace

bool GetViewInt64(const std::shared_ptr<ZTView>& view, uint32_t id, int64_t& out) { return GetTyped(view, id, out); }
bool GetViewInt64OrZero(const std::shared_ptr<ZTView>& view, uint32_t id, int64_t& out) {
    // The zero is spelled with its exact type because T is deduced from both out and zero; a plain
    // 0 is an int and would not compile.
    return GetTypedOrZero(view, id, out, int64_t{0});
}
bool UpdateViewInt64(const std::shared_ptr<ZTView>& view, uint32_t id, int64_t value) { return UpdateTyped(view, id, value); }
bool SetViewInt64(const std::shared_ptr<ZTView>& view, uint32_t id, int64_t value) {
    return SetTypedAndRedraw(view, id, value);
}

bool GetViewDouble(const std::shared_ptr<ZTView>& view, uint32_t id, double& out) { return GetTyped(view, id, out); }

bool GetViewRect(const std::shared_ptr<ZTView>& view, uint32_t id, SRect& out) { return GetTyped(view, id, out); }
bool GetViewRectOrZero(const std::shared_ptr<ZTView>& view, uint32_t id, SRect& out) {
    return GetTypedOrZero(view, id, out, SRect{0, 0, 0, 0});
}
bool UpdateViewRect(const std::shared_ptr<ZTView>& view, uint32_t id, const SRect& value) {
    return UpdateTyped(view, id, value);
}
bool SetViewRect(const std::shared_ptr<ZTView>& view, uint32_t id, const SRect& value) {
    return SetTypedAndRedraw(view, id, value);
}

bool GetViewRGBColor(const std::shared_ptr<ZTView>& view, uint32_t id, ZTRGBColor& out) { return GetTyped(view, id, out); }
// Black here is the default-constructed ZTRGBColor.
bool GetViewRGBColorOrBlack(const std::shared_ptr<ZTView>& view, uint32_t id, ZTRGBColor& out) {
    return GetTypedOrZero(view, id, out, ZTRGBColor());
}
bool UpdateViewRGBColor(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTRGBColor& value) {
    return UpdateTyped(view, id, value);
}
bool SetViewRGBColor(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTRGBColor& value) {
    return SetTypedAndRedraw(view, id, value);
}

bool GetViewCMYKColor(const std::shared_ptr<ZTView>& view, uint32_t id, ZTCMYKColor& out) {
    return GetTyped(view, id, out);
}
bool GetViewCMYKColorOrZero(const std::shared_ptr<ZTView>& view, uint32_t id, ZTCMYKColor& out) {
    return GetTypedOrZero(view, id, out, ZTCMYKColor());
}
bool UpdateViewCMYKColor(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTCMYKColor& value) {
    return UpdateTyped(view, id, value);
}
bool SetViewCMYKColor(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTCMYKColor& value) {
    return SetTypedAndRedraw(view, id, value);
}

bool GetViewHSVColor(const std::shared_ptr<ZTView>& view, uint32_t id, ZTHSVColor& out) { return GetTyped(view, id, out); }
bool GetViewHSVColorOrZero(const std::shared_ptr<ZTView>& view, uint32_t id, ZTHSVColor& out) {
    return GetTypedOrZero(view, id, out, ZTHSVColor());
}
bool UpdateViewHSVColor(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTHSVColor& value) {
    return UpdateTyped(view, id, value);
}
bool SetViewHSVColor(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTHSVColor& value) {
    return SetTypedAndRedraw(view, id, value);
}

// Unlike the RGB, CMYK and HSV setters above, this one does not redraw, although its name follows
// the same pattern.
bool SetViewHLSColor(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTHLSColor& value) {
    return StoreTyped(view, id, value);
}
bool GetViewHLSColorOrZero(const std::shared_ptr<ZTView>& view, uint32_t id, ZTHLSColor& out) {
    return GetTypedOrZero(view, id, out, ZTHLSColor());
}
bool SetViewChannel(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTChannel& value) {
    return StoreTyped(view, id, value);
}
bool GetViewChannelOrZero(const std::shared_ptr<ZTView>& view, uint32_t id, ZTChannel& out) {
    return GetTypedOrZero(view, id, out, ZTChannel());
}

bool GetViewString(const std::shared_ptr<ZTView>& view, uint32_t id, ZTString& out) { return GetTyped(view, id, out); }
bool GetViewStringOrEmpty(const std::shared_ptr<ZTView>& view, uint32_t id, ZTString& out) {
    return GetTypedOrZero(view, id, out, ZTString());
}
bool UpdateViewString(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTString& value) {
    return UpdateTyped(view, id, value);
}
// For strings the redrawing setter carries the longer name; plain SetViewString below stores
// without comparing or redrawing.
bool SetViewStringAndRedraw(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTString& value) {
    return SetTypedAndRedraw(view, id, value);
}
bool SetViewString(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTString& value) {
    return StoreTyped(view, id, value);
}

// Goes through the static ZTView setter instead of the vault, and so takes the shared pointer
// itself.
bool SetViewUInt(const std::shared_ptr<ZTView>& view, uint32_t id, uint32_t value) {
    if (!view) return false;
    ZTView::SetUIntProperty(view, id, value);
    return true;
}
bool SetViewUIntValue(const std::shared_ptr<ZTView>& view, uint32_t id, uint32_t value) {
    if (!view) return false;
    view->GetVault().SetUIntValue(id, value);
    return true;
}
bool GetViewUInt(const std::shared_ptr<ZTView>& view, uint32_t id, uint32_t& out) { return GetTyped(view, id, out); }
bool GetViewUIntOrZero(const std::shared_ptr<ZTView>& view, uint32_t id, uint32_t& out) {
    return GetTypedOrZero(view, id, out, uint32_t{0});
}
bool SetViewInt(const std::shared_ptr<ZTView>& view, uint32_t id, int32_t value) {
    if (!view) return false;
    ZTView::SetIntProperty(view, id, value);
    return true;
}
bool GetViewInt(const std::shared_ptr<ZTView>& view, uint32_t id, int32_t& out) { return GetTyped(view, id, out); }
// True means that there was a view, whether or not anything was stored under the id.
bool EraseViewValue(const std::shared_ptr<ZTView>& view, uint32_t id) {
    if (!view) return false;
    view->GetVault().Erase(id);
    return true;
}

bool SetViewWeakReference(const std::shared_ptr<ZTView>& view, uint32_t id, const std::shared_ptr<ZTView>& object) {
    // The explicit weak_ptr decides the stored type: passing object itself would store a
    // shared_ptr and keep the view alive.
    return StoreTyped(view, id, std::weak_ptr<ZTView>(object));
}

// Locking keeps the view alive while its vault is read. True means that a reference was found; the
// view it names may be gone, so the caller must still lock out.
bool GetViewLinkedView(std::weak_ptr<ZTView>& out, const std::weak_ptr<ZTView>& view, uint32_t id) {
    const auto locked = view.lock();
    return locked && locked->GetVault().GetViewReferenceValue(id, out) != 0;
}

bool SetViewMenu(const std::shared_ptr<ZTView>& view, uint32_t id, const std::shared_ptr<ZTMenu>& menu) {
    return StoreTyped(view, id, menu);
}
bool GetViewMenu(const std::shared_ptr<ZTView>& view, uint32_t id, std::shared_ptr<ZTMenu>& out) {
    // Reset before the view is checked, so a menu from an earlier call does not survive a failed
    // read, not even when view is empty.
    out.reset();
    return GetTyped(view, id, out);
}
bool SetViewShortcuts(const std::shared_ptr<ZTView>& view, uint32_t id, const std::shared_ptr<ZTCommandShortcut>& table) {
    return StoreTyped(view, id, table);
}
bool GetViewShortcuts(const std::shared_ptr<ZTView>& view, uint32_t id, std::shared_ptr<ZTCommandShortcut>& out) {
    out.reset();
    return GetTyped(view, id, out);
}

bool SetViewStringList(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTStringListPtr& texts) {
    return StoreTyped(view, id, texts);
}
// Does not reset out first, unlike the menu and shortcut readers: after a failed read it still
// holds the caller's earlier list.
bool GetViewStringList(const std::shared_ptr<ZTView>& view, uint32_t id, ZTStringListPtr& out) {
    return GetTyped(view, id, out);
}

// Stores an owning reference. If the value in turn owns this view, the two keep each other alive
// until the entry is erased or replaced; SetViewWeakReference avoids that.
bool SetViewRefProperty(const std::shared_ptr<ZTView>& view, uint32_t id, const std::shared_ptr<ZTView>& value) {
    return StoreTyped(view, id, value);
}
bool GetViewRefProperty(const std::shared_ptr<ZTView>& view, uint32_t id, std::shared_ptr<ZTView>& out) {
    return GetTyped(view, id, out);
}

// The comparison is by truth, so with 1 stored, setting 2 stores nothing, answers false and leaves
// 1 in place. Use SetViewUInt where the exact number matters.
bool SetViewFlag(const std::shared_ptr<ZTView>& view, uint32_t id, uint32_t value, bool redraw) {
    if (!view || !view->GetVault().SetFlagIfChanged(id, value)) return false;
    if (redraw) view->Invalidate();
    return true;
}

// The result of the read is ignored because value starts at 0, so a missing view, a missing entry
// and a stored 0 look the same to the caller.
uint32_t GetViewFlag(const std::shared_ptr<ZTView>& view, uint32_t id) {
    uint32_t value = 0;
    GetTyped(view, id, value);
    return value;
}

} // namespace Zantor
