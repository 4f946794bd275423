#include "framework/ui/controls/ZTStaticIcon.h"

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/view/ZTVault.h"

namespace Zantor {

ZTIdentifier kPropertyStaticIconPicture;

ZTStaticIcon::ZTStaticIcon() {
    SetMouseAcceptance(0);
    SetFocusAcceptance(0);
}

ZTStaticIcon::~ZTStaticIcon() = default;

std::shared_ptr<ZTStaticIcon> ZTStaticIcon::Create() { return CreateControl<ZTStaticIcon>(); }

void ZTStaticIcon::GetClassName(ZTString& out) const { out.Assign(GetClassName()); }

void ZTStaticIcon::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    if (!LoadControlBase(*this, record, package, GetClassName())) return;
    ZTPiece picture;
    if (ReadButtonPictureEntries(picture, record, 2, package)) SetStaticIconPicture(GetSelf(), picture);
}

uint32_t ZTStaticIcon::Draw(ZTEvent& event) {
    const ZTDrawEventParameter parameter(event);
    const std::shared_ptr<ZTGraphicContext> context = parameter.GetGraphicContext();
    if (!context) return 0;
    const ZTRGBColor& color = parameter.GetColor(5);
    const bool enabled = IsEffectivelyEnabled();
    ZTPiece picture;
    GetStaticIconPicture(GetSelf(), picture);
    const int32_t w = picture.GetWidth(), h = picture.GetHeight();
    if (w > 0 && h > 0) {
        const SRect bounds = GetBounds();
        picture.Draw(*context, (bounds.right - w) / 2, (bounds.bottom - h) / 2, 0, 0, w, h, enabled ? 1 : 2, color,
                     ZTChannel(uint8_t(enabled ? 0 : 64)), ZTChannel(uint8_t(255)));
    }
    return ZTView::Draw(event);
}

void SetStaticIconPicture(const std::shared_ptr<ZTView>& view, const ZTPiece& picture) {
    if (view) view->GetVault().SetPieceValue(kPropertyStaticIconPicture, picture);
}

bool GetStaticIconPicture(const std::shared_ptr<ZTView>& view, ZTPiece& out) {
    return view && view->GetVault().GetPieceValue(kPropertyStaticIconPicture, out);
}

} // namespace Zantor
