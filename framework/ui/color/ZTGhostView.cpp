#include "framework/ui/color/ZTGhostView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/view/ZTVault.h"

namespace Zantor {

ZTIdentifier ZTGhostView::ImageKey;
ZTIdentifier ZTGhostView::ScaleKey;

namespace {

int32_t GhostLength(double v) {
    return int32_t(std::clamp(std::trunc(v), 0.0, double(std::numeric_limits<int32_t>::max())));
}

std::shared_ptr<ZTVOffscreen> CopyImage(const std::shared_ptr<ZTVOffscreen>& image) {
    auto copy = ZTVOffscreen::Create();
    if (image) copy->InitAs(*image);
    return copy;
}

} // namespace

ZTGhostView::ZTGhostView() {
    SetMouseAcceptance(0);
    SetFocusAcceptance(0);
}

ZTGhostView::~ZTGhostView() = default;

std::shared_ptr<ZTGhostView> ZTGhostView::Create() { return CreateControl<ZTGhostView>(); }

void ZTGhostView::GetClassName(ZTString& out) const { out.Assign(GetClassName()); }

void ZTGhostView::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    LoadControlBase(*this, record, package, GetClassName());
}

void ZTGhostView::SetPropertyValue(uint32_t id, std::any& value) {
    ZTView::SetPropertyValue(id, value);
    if (id == ImageKey || id == ScaleKey) Invalidate();
}

uint32_t ZTGhostView::Draw(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    if (!context) return 1;
    const auto self = GetSelf();
    if (const auto image = GetGhostViewImage(self)) {
        double s = GetGhostViewScale(self);
        // A factor of zero or below (or not a number) draws the image unscaled.
        if (!(s > 0)) s = 1.0;
        const int32_t w = GhostLength(image->GetWidth() / s), h = GhostLength(image->GetHeight() / s);
        context->DrawOffscreenScaled(0, 0, w, h, *image, 0, 0, GhostLength(s * w), GhostLength(s * h),
                                     ZTChannel(uint8_t(255)), 1);
    }
    return ZTView::Draw(event);
}

void SetGhostViewImage(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTVOffscreen>& image) {
    if (view) view->GetVault().SetTyped(uint32_t(ZTGhostView::ImageKey), CopyImage(image));
}

void SetGhostViewImageAndScale(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTVOffscreen>& image,
                               double scale) {
    if (!view) return;
    SetGhostViewImage(view, image);
    view->GetVault().SetDoubleValue(ZTGhostView::ScaleKey, scale);
}

std::shared_ptr<ZTVOffscreen> GetGhostViewImage(const std::shared_ptr<ZTView>& view) {
    std::shared_ptr<ZTVOffscreen> image;
    if (view) view->GetVault().GetTyped(uint32_t(ZTGhostView::ImageKey), image);
    return image;
}

double GetGhostViewScale(const std::shared_ptr<ZTView>& view) {
    double scale = 1.0;
    if (view) view->GetVault().GetDoubleValue(ZTGhostView::ScaleKey, scale);
    return scale;
}

} // namespace Zantor
