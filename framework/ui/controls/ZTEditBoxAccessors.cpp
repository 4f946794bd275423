// The edit box's accessors by shared view pointer and its number conversions.
#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/view/ZTViewProperties.h"

namespace Zantor {

namespace {

template <class T>
void StoreProperty(const std::shared_ptr<ZTView>& view, uint32_t id, const T& value) {
    if (view) view->GetVault().SetTyped(id, value);
}

template <class T>
bool ReadProperty(const std::shared_ptr<ZTView>& view, uint32_t id, T& out) {
    return view && view->GetVault().GetTyped(id, out) != 0;
}

int64_t Truncated(const ZTRational& value) { return value.numerator() / value.denominator(); }

// The query's event after the view answered it; false when nobody did.
bool Query(const std::shared_ptr<ZTView>& view, int64_t code, ZTEvent& event) {
    if (!view) return false;
    event.SetKind(kEventEditBoxQuery);
    event.GetParameters().SetInt64Value(kParamEditBoxQueryCode, code);
    return view->DispatchEvent(event) != 0;
}

template <class T>
bool QueryValue(const std::shared_ptr<ZTView>& view, int64_t code, T& out) {
    ZTEvent event;
    return Query(view, code, event) && event.GetParameters().GetValue(kParamEditBoxQueryValue, out);
}

} // namespace

void SetEditBoxText(const std::shared_ptr<ZTView>& view, const ZTString& text) {
    StoreProperty(view, kPropertyEditBoxText, text);
}

bool GetEditBoxText(const std::shared_ptr<ZTView>& view, ZTString& out) {
    if (ReadProperty(view, kPropertyEditBoxText, out)) return true;
    out.Clear();
    return false;
}

void ReplaceEditBoxText(const std::shared_ptr<ZTView>& view, const ZTString& text) {
    WithControl<ZTEditBox>(view, [&](ZTEditBox& box) {
        box.SelectAll();
        box.InsertText(text);
    });
}

void SetEditBoxAlignment(const std::shared_ptr<ZTView>& view, int32_t alignment) {
    StoreProperty(view, kPropertyEditBoxAlignment, alignment);
}

void SetEditBoxInputKind(const std::shared_ptr<ZTView>& view, int32_t kind) {
    StoreProperty(view, kPropertyEditBoxInputKind, kind);
}

int32_t GetEditBoxInputKind(const std::shared_ptr<ZTView>& view) {
    int32_t kind = 0;
    return ReadProperty(view, kPropertyEditBoxInputKind, kind) ? kind : 0;
}

void SetEditBoxMaxLength(const std::shared_ptr<ZTView>& view, int32_t units) {
    StoreProperty(view, kPropertyEditBoxMaxLength, units);
}

void SetEditBoxSelection(const std::shared_ptr<ZTView>& view, const SRange& range) {
    StoreProperty(view, kPropertyEditBoxSelection, range);
}

void SetEditBoxSingleLine(const std::shared_ptr<ZTView>& view, uint32_t flag) {
    StoreProperty(view, kPropertyEditBoxSingleLine, flag);
}

uint32_t IsEditBoxSingleLine(const std::shared_ptr<ZTView>& view) {
    uint32_t flag = 0;
    return ReadProperty(view, kPropertyEditBoxSingleLine, flag) ? flag : 0;
}

void SetEditBoxInputMethodMode(const std::shared_ptr<ZTView>& view, uint32_t mode) {
    StoreProperty(view, kPropertyEditBoxInputMethodMode, mode);
}

uint32_t GetEditBoxInputMethodMode(const std::shared_ptr<ZTView>& view) {
    uint32_t mode = 1;
    return ReadProperty(view, kPropertyEditBoxInputMethodMode, mode) ? mode : 1;
}

bool SetEditBoxMinimum(const std::shared_ptr<ZTView>& view, const ZTRational& value) {
    return WithControl<ZTEditBox>(view, [&](ZTEditBox& box) { box.SetMinimum(&value); });
}

bool GetEditBoxMinimum(const std::shared_ptr<ZTView>& view, ZTRational& out) {
    if (WithControl<ZTEditBox>(view, [&](ZTEditBox& box) { box.GetMinimum(out); })) return true;
    out = 0;
    return false;
}

bool SetEditBoxMaximum(const std::shared_ptr<ZTView>& view, const ZTRational& value) {
    return WithControl<ZTEditBox>(view, [&](ZTEditBox& box) { box.SetMaximum(&value); });
}

bool GetEditBoxMaximum(const std::shared_ptr<ZTView>& view, ZTRational& out) {
    if (WithControl<ZTEditBox>(view, [&](ZTEditBox& box) { box.GetMaximum(out); })) return true;
    out = 0;
    return false;
}

bool GetEditBoxTextInput(const std::shared_ptr<ZTView>& view, ZTTextInput*& out) {
    out = nullptr;
    return WithControl<ZTEditBox>(view, [&](ZTEditBox& box) { out = &box.GetTextInput(); });
}

// ---- Numbers ----

void FormatEditBoxValue(ZTString& out, const ZTRational& value, int32_t kind) {
    if (kind == ZTTextInput::kSignedReal || kind == ZTTextInput::kUnsignedReal) {
        ZTString::Format(out, ZTString("%.2f"), ZTStringFormatParameter(value));
    } else {
        // The 64-bit conversion: a plain "%d" would keep only the low 32 bits.
        ZTString::Format(out, ZTString("%lld"), ZTStringFormatParameter(Truncated(value)));
    }
}

void SetEditBoxInteger(const std::shared_ptr<ZTView>& view, int64_t value) {
    ZTString text;
    FormatEditBoxValue(text, ZTRational(value), ZTTextInput::kSignedInteger);
    SetEditBoxText(view, text);
}

void ReplaceEditBoxInteger(const std::shared_ptr<ZTView>& view, int64_t value) {
    ZTString text;
    FormatEditBoxValue(text, ZTRational(value), ZTTextInput::kSignedInteger);
    ReplaceEditBoxText(view, text);
}

void SetEditBoxValue(const std::shared_ptr<ZTView>& view, const ZTRational& value) {
    ZTString text;
    FormatEditBoxValue(text, value, GetEditBoxInputKind(view));
    SetEditBoxText(view, text);
}

void ReplaceEditBoxValue(const std::shared_ptr<ZTView>& view, const ZTRational& value) {
    ZTString text;
    FormatEditBoxValue(text, value, GetEditBoxInputKind(view));
    ReplaceEditBoxText(view, text);
}

bool GetEditBoxValue(const std::shared_ptr<ZTView>& view, ZTRational& out) {
    ZTString text;
    if (!GetEditBoxText(view, text)) return false;
    ZTRational v;
    if (!ParseDecimal(v, text)) return false;
    ZTRational bound;
    if (GetEditBoxMinimum(view, bound) && v < bound) v = bound;
    if (GetEditBoxMaximum(view, bound) && bound < v) v = bound;
    out = v;
    return true;
}

bool GetEditBoxInteger(const std::shared_ptr<ZTView>& view, int64_t& out) {
    ZTString text;
    GetEditBoxText(view, text);
    ZTRational parsed(0);
    if (!ParseDecimal(parsed, text)) parsed = 0;
    int64_t v = Truncated(parsed);
    ZTRational maximum, minimum;
    GetEditBoxMaximum(view, maximum);
    GetEditBoxMinimum(view, minimum);
    if (v > Truncated(maximum)) v = Truncated(maximum);
    if (v < Truncated(minimum)) v = Truncated(minimum);
    out = v;
    return true;
}

// ---- Geometry queries ----

int32_t GetEditBoxLineHeight(const std::shared_ptr<ZTView>& view) {
    int64_t height = 0;
    return QueryValue(view, 1, height) ? int32_t(height) : 0;
}

bool GetEditBoxContentSize(const std::shared_ptr<ZTView>& view, SSize& out) {
    out = SSize{0, 0};
    if (QueryValue(view, 2, out)) return true;
    out = SSize{0, 0};
    return false;
}

bool GetEditBoxVisibleSize(const std::shared_ptr<ZTView>& view, SSize& out) {
    out = SSize{0, 0};
    if (QueryValue(view, 3, out)) return true;
    out = SSize{0, 0};
    return false;
}

bool GetEditBoxScrollOffset(const std::shared_ptr<ZTView>& view, SPoint& out) {
    out = SPoint{0, 0};
    if (QueryValue(view, 4, out)) return true;
    out = SPoint{0, 0};
    return false;
}

void SetEditBoxScrollOffset(const std::shared_ptr<ZTView>& view, const SPoint& offset) {
    ZTEvent event;
    event.GetParameters().SetPointValue(kParamEditBoxQueryValue, offset);
    Query(view, 5, event);
}

// ---- Ranges in the property store ----

bool SetViewRange(const std::shared_ptr<ZTView>& view, uint32_t id, const SRange& range) {
    if (!view) return false;
    view->GetVault().SetTyped(id, range);
    return true;
}

bool GetViewRange(const std::shared_ptr<ZTView>& view, uint32_t id, SRange& out) { return ReadProperty(view, id, out); }

} // namespace Zantor
