#pragma once
// One picture centred in the view, greyed when the view is disabled. It takes no focus and lets the mouse
// pass through to the views behind it. The picture is a property of the view's store.
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTPiece;

extern ZTIdentifier kPropertyStaticIconPicture;

class ZTStaticIcon : public ZTView {
public:
    ZTStaticIcon();
    ~ZTStaticIcon() override;

    static std::shared_ptr<ZTStaticIcon> Create();
    static const char* GetClassName() noexcept { return "ZTStaticIcon"; }
    using ZTView::GetClassName;
    // Replaces the contents of out.
    void GetClassName(ZTString& out) const override;

    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;
    uint32_t Draw(ZTEvent& event) override;
};

// Stores a copy of the picture in any view's store; no redraw.
void SetStaticIconPicture(const std::shared_ptr<ZTView>& view, const ZTPiece& picture);
// False (out untouched) for an empty pointer or when no picture is stored.
bool GetStaticIconPicture(const std::shared_ptr<ZTView>& view, ZTPiece& out);

} // namespace Zantor
