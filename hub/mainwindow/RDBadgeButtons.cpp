#include "hub/mainwindow/RDBadgeButtons.h"

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTColor.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "hub/services/RDHubPictures.h"

namespace Zantor::Rhodane {

const ZTIdentifier& BadgeFontId = FontIdSmallMessage;

namespace {

void DrawPicture(ZTGraphicContext& context, const ZTPiece& picture, int32_t x, int32_t y) {
    if (picture.GetWidth() <= 0 || picture.GetHeight() <= 0) return;
    picture.Draw(context, x, y, 0, 0, picture.GetWidth(), picture.GetHeight(), 1, ZTRGBColor(), ZTChannel(uint8_t(0)),
                 ZTChannel(uint8_t(255)));
}

bool HasBadgeFont() {
    try {
        return GetFont(BadgeFontId) != nullptr;
    } catch (...) {
        return false;
    }
}

} // namespace

RDInfoMenuButton::~RDInfoMenuButton() = default;

uint32_t RDInfoMenuButton::Draw(ZTEvent& event) {
    const uint32_t result = ZTMenuButton::Draw(event);
    const ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    if (context && m_mark == 1) {
        const SRect b = GetBounds();
        const int32_t right = b.right - ScaleX(6), left = right - ScaleX(8);
        const int32_t top = b.top + ScaleY(4), bottom = top + ScaleY(8);
        context->FillCircle((left + right) / 2, (top + bottom) / 2, right - left,
                            ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(0)), ZTChannel(uint8_t(255)));
    }
    return result;
}

void RDInfoMenuButton::SetMark(int32_t mark) {
    m_mark = mark;
    Invalidate();
}

RDInfoPushButton::~RDInfoPushButton() = default;

uint32_t RDInfoPushButton::Draw(ZTEvent& event) {
    const uint32_t result = ZTPushButton::Draw(event);
    const ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    if (!context || m_count <= 0 || !HasBadgeFont()) return result;
    const SRect b = GetBounds();
    const int32_t right = b.right - ScaleX(2), top = b.top + ScaleY(2);
    const bool wide = m_count >= 10;
    const int32_t left = right - ScaleX(wide ? 23 : 16);
    ZTPiece badge;
    GetHubPicture(badge, m_badgeStyle == 1 ? (wide ? 0x60003 : 0x60002) : (wide ? 0x60005 : 0x60004));
    DrawPicture(*context, badge, left, top);
    const int32_t digitTop = top + ScaleY(3);
    ZTPiece digit;
    if (wide) {
        GetDigitPicture(digit, m_count / 10);
        DrawPicture(*context, digit, left + ScaleX(4), digitTop);
        GetDigitPicture(digit, m_count % 10);
        DrawPicture(*context, digit, left + ScaleX(12), digitTop);
    } else {
        GetDigitPicture(digit, m_count);
        DrawPicture(*context, digit, left + ScaleX(5), digitTop);
    }
    return result;
}

void RDInfoPushButton::SetCount(int32_t count) {
    m_count = count >= 100 ? 99 : count;
    Invalidate();
}

void RDInfoPushButton::SetBadgeStyle(int32_t style) {
    m_badgeStyle = style;
    Invalidate();
}

std::shared_ptr<RDInfoMenuButton> CreateInfoMenuButton() {
    auto button = std::make_shared<RDInfoMenuButton>();
    ZTView::CompleteCreation(button);
    return button;
}

std::shared_ptr<RDInfoPushButton> CreateInfoPushButton() {
    auto button = std::make_shared<RDInfoPushButton>();
    ZTView::CompleteCreation(button);
    return button;
}

bool SetInfoMenuButtonMark(const std::shared_ptr<ZTView>& view, int32_t mark) {
    auto button = std::dynamic_pointer_cast<RDInfoMenuButton>(view);
    if (!button) return false;
    button->SetMark(mark);
    return true;
}

bool SetInfoPushButtonCount(const std::shared_ptr<ZTView>& view, int32_t count) {
    auto button = std::dynamic_pointer_cast<RDInfoPushButton>(view);
    if (!button) return false;
    button->SetCount(count);
    return true;
}

bool SetInfoPushButtonBadgeStyle(const std::shared_ptr<ZTView>& view, int32_t style) {
    auto button = std::dynamic_pointer_cast<RDInfoPushButton>(view);
    if (!button) return false;
    button->SetBadgeStyle(style);
    return true;
}

} // namespace Zantor::Rhodane
