#pragma once
// Three colour boxes, one of them selected: the main colour, the sub colour and a transparent colour.
// When narrow, main and sub overlap as two squares over a bar holding the third; when wide, the three stand
// side by side. Each shows its colour and opacity over a checkerboard. A press selects a box; a double
// click (or a touch tap on the already selected box) asks to edit it, unless the box is fully transparent.
#include <array>
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTGraphicContext;

extern ZTIdentifier kNotifyColorBoxClicked;
extern ZTIdentifier kNotifyColorBoxDoubleClicked;

class ZTColorBoxCtrl : public ZTView {
public:
    static constexpr int32_t kBoxCount = 3;

    ZTColorBoxCtrl();
    ~ZTColorBoxCtrl() override;

    static std::shared_ptr<ZTColorBoxCtrl> Create();
    static const char* GetClassName() noexcept { return "ZTColorBoxCtrl"; }
    using ZTView::GetClassName;
    void GetClassName(ZTString& out) const override;

    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleLeftButton(ZTEvent& event) override;

    // An all-zero rectangle for an index outside 0..2.
    SRect GetBoxRect(int32_t index) const;
    // Index (0, 1, 2) of the first box holding the point, its right and bottom edges not counted; -1 if none.
    int32_t HitTestBox(int32_t x, int32_t y) const;
    void DrawBox(ZTGraphicContext& context, const SRect& rect, const ZTRGBColor& color, const ZTChannel& opacity,
                 bool selected) const;
    void DrawCheckerboard(ZTGraphicContext& context, const SRect& rect, const ZTChannel& opacity) const;

    int32_t GetSelected() const noexcept { return m_selected; }

private:
    std::array<ZTRGBColor, kBoxCount> m_colors;
    std::array<ZTChannel, kBoxCount> m_opacities;
    int32_t m_selected = 0;
    int32_t m_compactAllowed = 1;
};

} // namespace Zantor
