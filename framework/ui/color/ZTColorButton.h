#pragma once
// A push button whose face shows a colour swatch. A click is offered to the owner first; when nobody takes
// it the button asks the user for a colour and, when the answer differs, stores it and tells the owner.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTColor.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

extern ZTIdentifier kPropertyColorButtonColor;
extern ZTIdentifier kNotifyColorButtonClicked;
extern ZTIdentifier kNotifyColorButtonChanged;

class ZTColorButton : public ZTView {
public:
    ZTColorButton();
    ~ZTColorButton() override;

    static std::shared_ptr<ZTColorButton> Create();
    static const char* GetClassName() noexcept { return "ZTColorButton"; }
    using ZTView::GetClassName;
    void GetClassName(ZTString& out) const override;

    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouse(ZTEvent& event) override;
    uint32_t HandleKey(ZTEvent& event) override;

    // Stores with a redraw.
    static void SetColor(const std::shared_ptr<ZTView>& view, const ZTRGBColor& color);
    // Black when absent or without a view.
    static void GetColor(const std::shared_ptr<ZTView>& view, ZTRGBColor& out);
};

} // namespace Zantor
