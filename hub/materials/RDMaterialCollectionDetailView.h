#pragma once
// The header of the collection detail: the collection's thumbnail (or a placeholder), its title as a link,
// a column of coloured notices, the main button, the small locate button with its caption and, for a
// cloud placeholder, a status picture under the main button. It holds no catalog data.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/ui/view/ZTView.h"
#include "hub/materials/RDMaterialCollectionDetail.h"

namespace Zantor {
class ZTClickText;
class ZTDrawEventParameter;
class ZTFont;
class ZTGraphicContext;
class ZTPiece;
class ZTPushButton;
class ZTRGBColor;
}

namespace Zantor::Rhodane {

extern ZTIdentifier NotifyCollectionDetailOpen;
extern ZTIdentifier NotifyCollectionDetailLocate;
extern ZTIdentifier NotifyCollectionDetailStatus;

class RDMaterialCollectionDetailView : public ZTView {
public:
    static std::shared_ptr<RDMaterialCollectionDetailView> Create();

    void SetFrame(const SRect& frame) override;
    void OnCreated() override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouseMove(ZTEvent& event) override;
    uint32_t HandleLeftButton(ZTEvent& event) override;
    void GetClassName(ZTString& out) const override { out = ZTString("RDMaterialCollectionDetailView"); }

    // Copies the header and fits the title; no redraw.
    void SetHeader(const SCollectionHeader& header);
    SSize GetThumbnailSize() const;
    // 2 the thumbnail, 1 the status picture, 0 elsewhere.
    int32_t HitRegion(const SPoint& point) const;
    SRect GetStatusRect() const;

    int32_t GetHoverRegion() const noexcept { return m_hover; }
    const std::shared_ptr<ZTClickText>& GetTitleView() const noexcept { return m_title; }
    const std::shared_ptr<ZTPushButton>& GetMainButton() const noexcept { return m_mainButton; }
    const std::shared_ptr<ZTPushButton>& GetLocateButton() const noexcept { return m_locateButton; }
    const SRect& GetThumbnailColumn() const noexcept { return m_thumbColumn; }
    const SRect& GetTextColumn() const noexcept { return m_textColumn; }

private:
    void Layout();
    void DrawIcon(ZTGraphicContext& context, const ZTPiece& picture, int32_t x, int32_t y);
    void DrawBadge(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const SRect& box,
                   const ZTRGBColor& fill, const ZTString& text);

    int32_t m_hover = 0;
    std::shared_ptr<ZTClickText> m_title;
    std::shared_ptr<ZTPushButton> m_locateButton;
    std::shared_ptr<ZTPushButton> m_mainButton;
    SCollectionHeader m_header;
    SRect m_thumbColumn{0, 0, 0, 0};
    SRect m_textColumn{0, 0, 0, 0};
    SRect m_buttonColumn{0, 0, 0, 0};
    std::shared_ptr<ZTPiece> m_placeholder;
    std::shared_ptr<ZTPiece> m_emptyIcon;
    std::shared_ptr<ZTPiece> m_noticeIcon;
    std::shared_ptr<ZTPiece> m_statusPicture;
    std::shared_ptr<ZTPiece> m_syncErrorIcon;
};

} // namespace Zantor::Rhodane
