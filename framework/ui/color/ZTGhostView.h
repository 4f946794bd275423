#pragma once
// Draws a tiled image scaled down by a factor, then its children; the drag image's window is filled with
// one. Image and factor are both properties, so changing either one redraws. Hit tests always miss it, so
// the pointer goes straight through.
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

// The view copies the image, so the caller's later edits to it are not seen.
void SetGhostViewImage(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTVOffscreen>& image);
void SetGhostViewImageAndScale(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTVOffscreen>& image,
                               double scale);
std::shared_ptr<ZTVOffscreen> GetGhostViewImage(const std::shared_ptr<ZTView>& view);
// 1.0 when absent.
double GetGhostViewScale(const std::shared_ptr<ZTView>& view);

} // namespace Zantor
