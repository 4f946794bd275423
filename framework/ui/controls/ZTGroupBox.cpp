#include "framework/ui/controls/ZTGroupBox.h"

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTResource.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/view/ZTViewProperties.h"

namespace Zantor {

ZTIdentifier kPropertyGroupBoxTitle;
ZTIdentifier kPropertyGroupBoxStyle;

ZTGroupBox::ZTGroupBox() {
    SetMouseAcceptance(0);
    SetFocusAcceptance(0);
}

ZTGroupBox::~ZTGroupBox() = default;

std::shared_ptr<ZTGroupBox> ZTGroupBox::Create() { return CreateControl<ZTGroupBox>(); }

void ZTGroupBox::GetClassName(ZTString& out) const { out.Assign(GetClassName()); }

void ZTGroupBox::SetPropertyValue(uint32_t id, std::any& value) { ZTView::SetPropertyValue(id, value); }

void ZTGroupBox::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    if (!LoadControlBase(*this, record, package, GetClassName())) return;
    ZTString title;
    if (ReadStringEntry(title, record, 2, package)) SetTitle(GetSelf(), title);
    if (record.GetFieldType(3) == ZTImportResourceStream::kUInt32) SetFrameStyle(GetSelf(), record.ReadUInt32(3));
}

void ZTGroupBox::SetTitle(const std::shared_ptr<ZTView>& view, const ZTString& title) {
    if (!view) return;
    SetViewStringAndRedraw(view, kPropertyGroupBoxTitle, title);
    view->SetAutoToolTipText(title);
}

void ZTGroupBox::GetTitle(const std::shared_ptr<ZTView>& view, ZTString& out) {
    out.Clear();
    GetViewStringOrEmpty(view, kPropertyGroupBoxTitle, out);
}

void ZTGroupBox::SetFrameStyle(const std::shared_ptr<ZTView>& view, int64_t style) {
    SetViewInt64(view, kPropertyGroupBoxStyle, style);
}

void ZTGroupBox::GetFrameStyle(const std::shared_ptr<ZTView>& view, int64_t& out) {
    if (!GetViewInt64(view, kPropertyGroupBoxStyle, out)) out = 1;
}

uint32_t ZTGroupBox::Draw(ZTEvent& event) {
    const ZTDrawEventParameter parameter(event);
    const std::shared_ptr<ZTGraphicContext> context = parameter.GetGraphicContext();
    if (!context) return 0;
    const ZTChannel opaque(uint8_t(255));
    const ZTRGBColor background = parameter.GetColor(5);
    ZTRGBColor text = parameter.GetColor(6);
    if (!IsEffectivelyEnabled()) MixColors96(text, text, background);
    const SRect b = GetBounds();
    context->FillRect(b.left, b.top, b.right, b.bottom, background, opaque);
    const std::shared_ptr<ZTView> self = GetSelf();
    ZTString title;
    GetTitle(self, title);
    int64_t style = 1;
    GetFrameStyle(self, style);
    const std::shared_ptr<ZTFont> font = FindInterfaceFont();
    int32_t tw = 0, th = 0;
    if (title.GetLength() != 0 && font) font->MeasureText(title, 0, tw, th);
    const int32_t y = b.top + th / 2;
    if (style == 3 || (style != 2 && b.bottom - b.top < 2 * th)) {
        context->DrawBevel(b.left, y, b.right, y + 1, 1, 0, background, opaque);
    } else {
        context->DrawBevel(b.left, y, b.right, b.bottom, 1, 0, background, opaque);
        context->DrawBevel(b.left + 1, y + 1, b.right - 1, b.bottom - 1, 1, 1, background, opaque);
    }
    if (title.GetLength() != 0 && font) {
        const int32_t m = ScaleX(7), p = ScaleX(4);
        context->FillRect(b.left + m, b.top, b.left + m + p + tw + p, b.top + th, background, opaque);
        const bool fitted = context->DrawTextFitted(b.left + m + p, b.top, b.left + m + p + tw, b.top + th, title, *font,
                                                    1 | kAlignMiddle, 1, text, opaque) != 0;
        SetAutoToolTipEnabled(!fitted);
    }
    return ZTView::Draw(event);
}

} // namespace Zantor
