#pragma once
// A view that shows a tiled image reduced by a factor, then its children; the drag image's window is filled
// with one. The image and the factor are properties, so setting either redraws the view. It never answers a
// hit test, so the pointer passes through it.
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTVOffscreen;

class ZTGhostView : public ZTView {
public:
    static ZTIdentifier ImageKey;
    static ZTIdentifier ScaleKey;

    ZTGhostView();
    ~ZTGhostView() override;
    static std::shared_ptr<ZTGhostView> Create();
    static const char* GetClassName() noexcept { return "ZTGhostView"; }
    using ZTView::GetClassName;
    void GetClassName(ZTString& out) const override;

    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;
    uint32_t Draw(ZTEvent& event) override;
    void SetPropertyValue(uint32_t id, std::any& value) override;
};

// The view keeps its own copy of the image; later changes of the caller's image do not reach it.
void SetGhostViewImage(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTVOffscreen>& image);
void SetGhostViewImageAndScale(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTVOffscreen>& image,
                               double scale);
std::shared_ptr<ZTVOffscreen> GetGhostViewImage(const std::shared_ptr<ZTView>& view);
// 1.0 when absent.
double GetGhostViewScale(const std::shared_ptr<ZTView>& view);

} // namespace Zantor
