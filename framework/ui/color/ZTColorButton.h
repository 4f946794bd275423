#pragma once
// A push button showing a colour swatch on its face. The owner gets first go at a click; if nobody takes
// it, the user is asked to pick a colour and, if the pick differs, it is stored and the owner told.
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
