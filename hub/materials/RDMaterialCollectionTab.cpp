#include "hub/materials/RDMaterialCollectionTab.h"

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "hub/materials/RDLocalPageExchange.h"

namespace Zantor::Rhodane {

ZTIdentifier NotifyCollectionTabSelected;
ZTIdentifier ParamCollectionTabKind;

namespace {

constexpr uint32_t kOwnLabel = 0xd0009;
constexpr uint32_t kOtherLabel = 0xd000a;
constexpr uint32_t kChangePicture = 0x30009;

std::shared_ptr<ZTFont> TabFont() {
    try {
        return GetFont(FontIdSmallMessage);
    } catch (...) {
        return nullptr;
    }
}

bool Contains(const SRect& r, const SPoint& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

uint8_t TabOpacity(int32_t kind, int32_t selected, int32_t hover) {
    return selected == kind ? 255 : hover == kind ? 210 : 128;
}

} // namespace

std::shared_ptr<RDMaterialCollectionTab> RDMaterialCollectionTab::Create() {
    auto strip = std::make_shared<RDMaterialCollectionTab>();
    ZTView::CompleteCreation(strip);
    return strip;
}

void RDMaterialCollectionTab::SetFrame(const SRect& frame) {
    ZTView::SetFrame(frame);
    Layout();
}

void RDMaterialCollectionTab::Layout() {
    const SRect b = GetBounds();
    const ZTString own = GetHubModuleText(kOwnLabel), other = GetHubModuleText(kOtherLabel);
    int32_t w0 = 0, w1 = 0, h = 0;
    if (const auto font = TabFont()) {
        font->MeasureText(own, 1, w0, h);
        font->MeasureText(other, 1, w1, h);
    }
    const int32_t g = ScaleX(2), e = ScaleX(1);
    // Too narrow: both labels give up width, the first the smaller half.
    const int32_t over = b.left + w0 + w1 + 4 * e + 2 * g - b.right;
    if (over > 0) {
        w0 -= over / 2;
        w1 -= over - over / 2;
    }
    m_first = SRect{b.left + g, b.top + ScaleY(2), b.left + g + w0 + 2 * e, b.bottom};
    m_second = SRect{m_first.right + g, b.top + ScaleY(2), m_first.right + g + w1 + 2 * e, b.bottom};
    ClearToolTipRects();
    SetToolTipRect(1, m_first, own);
    SetToolTipRect(2, m_second, other);
}

uint32_t RDMaterialCollectionTab::Draw(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    if (!context) return ZTView::Draw(event);
    const SRect b = GetBounds();
    context->FillRect(b.left, b.top, b.right, b.bottom, ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)), ZTChannel(uint8_t(0x64)));
    const auto font = TabFont();
    const struct {
        int32_t kind;
        const SRect& rect;
        uint32_t label;
    } tabs[] = {{kOwnCollections, m_first, kOwnLabel}, {kOtherCollections, m_second, kOtherLabel}};
    for (const auto& tab : tabs) {
        const ZTChannel alpha(TabOpacity(tab.kind, m_selected, m_hover));
        const SRect& r = tab.rect;
        context->FillRect(r.left, r.top, r.right, r.bottom, draw.GetColor(5), alpha);
        if (font)
            context->DrawTextInRect(r.left + ScaleX(1), r.top + ScaleY(1), r.right, r.bottom,
                                    GetHubModuleText(tab.label), *font, 9, 1, draw.GetColor(6), alpha);
    }
    if (m_changes != 0) {
        try {
            ZTPiece picture;
            GetResourcePiece(picture, kChangePicture, GetFrameworkResource());
            const int32_t y = b.top + (b.bottom - b.top) / 2 - picture.GetHeight() / 2;
            picture.Draw(*context, m_second.right + 1, y, 0, 0, picture.GetWidth(), picture.GetHeight(), 1,
                         ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)), ZTChannel(uint8_t(0)), ZTChannel(uint8_t(255)));
        } catch (...) {
            // Without the picture the change shows nowhere; the tabs stay.
        }
    }
    return ZTView::Draw(event);
}

uint32_t RDMaterialCollectionTab::HandleMouseMove(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == MouseExitedEvent) {
        m_hover = -1;
        Invalidate();
        return 1;
    }
    if (kind != MouseMovedEvent) return 0;
    const SPoint p = ZTMouseEventParameter(event).GetPoint();
    if (Contains(m_first, p))
        m_hover = kOwnCollections;
    else if (Contains(m_second, p))
        m_hover = kOtherCollections;
    else if (m_hover == -1)
        return 1;
    else
        m_hover = -1;
    Invalidate();
    return 1;
}

uint32_t RDMaterialCollectionTab::HandleLeftButton(ZTEvent& event) {
    if (event.GetKind() != LeftButtonDownEvent) return 0;
    const SPoint p = ZTMouseEventParameter(event).GetPoint();
    TabKind chosen;
    if (Contains(m_first, p) && m_selected != kOwnCollections)
        chosen = kOwnCollections;
    else if (Contains(m_second, p) && m_selected != kOtherCollections)
        chosen = kOtherCollections;
    else
        return 1;
    m_selected = chosen;
    if (chosen == kOtherCollections) m_changes = 0;
    ZTEvent notice;
    notice.GetParameters().SetValue(ParamCollectionTabKind, chosen);
    NotifyWith(NotifyCollectionTabSelected, notice);
    Invalidate();
    return 1;
}

int32_t WithCollectionTab(const std::shared_ptr<ZTView>& view, const std::function<void(RDMaterialCollectionTab&)>& operation) {
    auto strip = std::dynamic_pointer_cast<RDMaterialCollectionTab>(view);
    if (!strip) return 0;
    operation(*strip);
    return 1;
}

} // namespace Zantor::Rhodane
