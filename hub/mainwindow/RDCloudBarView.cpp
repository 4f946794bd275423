#include "hub/mainwindow/RDCloudBarView.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

ZTIdentifier CloudBarClickedNotification;

namespace {

constexpr double kBytesPerGiB = 1073741824.0;
constexpr uint32_t kToolTipCaptionId = 0x19000A;
constexpr uint32_t kFirstIconId = 0x11001D;
constexpr uint32_t kSecondIconId = 0x11001E;

// A whole, non-negative number of bytes and nothing else.
bool ReadBytes(double& out, const ZTString& text) {
    std::string digits;
    for (char16_t u : text.GetView()) {
        if (u < u'0' || u > u'9') return false;
        digits += char(u);
    }
    if (digits.empty()) return false;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return false;
    out = double(value) / kBytesPerGiB;
    return true;
}

void LoadFrameworkPicture(ZTPiece& out, uint32_t id) {
    try {
        GetResourcePiece(out, id, ZTResourceManager::FindResource(ZTString(kFrameworkModuleGuid)));
    } catch (...) {
        out.Clear();
    }
}

} // namespace

void FormatCloudUsage(ZTString& text, double& ratio, double capacity, double used) {
    double u = 0, c = 0;
    ratio = 0;
    if (capacity > 0) {
        u = std::trunc(used * 10 + 0.5) / 10;
        if (u < 0.1 && used > 0) u = 0.1;
        c = std::trunc(capacity);
        if (u > c) u = c;
        ratio = std::min(used / capacity, 1.0);
    }
    ZTString::Format(text, ZTString("%.1fGB / %.0fGB"), u, c);
}

void RDCloudBarView::OnCreated() {
    ZTView::OnCreated();
    UpdateToolTip();
}

void RDCloudBarView::SetUsage(const ZTString& capacityBytes, const ZTString& usedBytes) {
    m_capacity = m_used = 0;
    double value = 0;
    if (ReadBytes(value, capacityBytes)) m_capacity = value;
    if (ReadBytes(value, usedBytes)) m_used = value;
    UpdateToolTip();
}

void RDCloudBarView::UpdateToolTip() {
    ZTString caption, usage, tip;
    try {
        GetResourceString(caption, kToolTipCaptionId, GetHubModule());
    } catch (...) {
        caption.Clear();
    }
    double ratio = 0;
    FormatCloudUsage(usage, ratio, m_capacity, m_used);
    tip = caption;
    tip.Append(ZTString(" ["));
    tip.Append(usage);
    tip.Append(ZTString("]"));
    SetToolTipText(tip);
}

uint32_t RDCloudBarView::Draw(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    const std::shared_ptr<ZTFont> font = FindInterfaceFont();
    if (!context || !font) return ZTView::Draw(event);
    const SRect b = GetBounds();
    ZTString text;
    double ratio = 0;
    FormatCloudUsage(text, ratio, m_capacity, m_used);
    if (!m_iconsLoaded) {
        LoadFrameworkPicture(m_firstIcon, kFirstIconId);
        LoadFrameworkPicture(m_secondIcon, kSecondIconId);
        m_iconsLoaded = true;
    }
    const ZTPiece& icon = m_iconKind == 0 ? m_firstIcon : m_secondIcon;
    const bool hasIcon = icon.GetWidth() > 0 && icon.GetHeight() > 0;

    const SButtonPressState press = GetButtonPressState(GetSelf());
    uint32_t state = 3;
    if (press.hover) state |= 4;
    if (press.pressed) state |= 0x10;
    DrawButton(*context, b, ZTPiece(), ZTString(), 1, state, draw.GetColor(5), draw.GetColor(15), draw.GetColor(16),
               draw.GetColor(6), *font);

    const int32_t g = ScaleX(12);
    ZTFont small(*font);
    small.SetSize(font->GetSize() * 0.9);
    int32_t contentWidth = hasIcon ? ScaleX(6) + icon.GetWidth() : 0;
    if (text.GetLength() != 0) {
        int32_t tw = 0, th = 0;
        small.MeasureText(text, 0, tw, th);
        contentWidth += tw + 2 * g;
    }
    const int32_t width = b.right - b.left;
    int32_t iconX = 0, s = 0;
    if (hasIcon && width < contentWidth) {
        iconX = std::max(0, b.left + (width - icon.GetWidth()) / 2);
    } else {
        if (hasIcon) {
            iconX = std::max(0, b.left + (width - contentWidth) / 2);
            s = iconX + icon.GetWidth() + g;
        } else {
            s = std::max(0, b.left + (width - contentWidth) / 2);
        }
        const ZTChannel opaque(uint8_t(255));
        const int32_t middle = b.top + (b.bottom - b.top) / 2 + ScaleY(4);
        if (text.GetLength() != 0)
            context->DrawTextInRect(s, b.top, b.right - g, middle, text, small, kAlignCenter | kAlignBottom, 0,
                                    draw.GetColor(6), opaque);
        const int32_t e = b.right - g, h = ScaleY(5);
        context->FillRect(s, middle, e, middle + h, ZTRGBColor(uint8_t(0xBF), uint8_t(0xBF), uint8_t(0xBF)), opaque);
        if (ratio > 0) {
            const int32_t f = std::max(1, int32_t(ratio * (e - s)));
            context->FillRect(s, middle, s + f, middle + h, ZTRGBColor(uint8_t(0x8D), uint8_t(0xFF), uint8_t(0x71)),
                              opaque);
        }
    }
    if (hasIcon)
        icon.Draw(*context, iconX, b.top + (b.bottom - b.top - icon.GetHeight()) / 2, 0, 0, icon.GetWidth(),
                  icon.GetHeight(), 1, ZTRGBColor(), ZTChannel(uint8_t(0)), ZTChannel(uint8_t(255)));
    return ZTView::Draw(event);
}

uint32_t RDCloudBarView::HandleMouse(ZTEvent& event) {
    bool clicked = false;
    const bool used = TrackButtonEvent(clicked, GetSelf(), event);
    if (clicked) Notify(CloudBarClickedNotification);
    return used ? 1 : 0;
}

std::shared_ptr<RDCloudBarView> CreateCloudBarView() {
    auto view = std::make_shared<RDCloudBarView>();
    ZTView::CompleteCreation(view);
    return view;
}

int32_t SetCloudBarUsage(const std::shared_ptr<ZTView>& view, const ZTString& capacity, const ZTString& used) {
    auto bar = std::dynamic_pointer_cast<RDCloudBarView>(view);
    if (!bar) return 0;
    bar->SetUsage(capacity, used);
    return 1;
}

int32_t SetCloudBarIconKind(const std::shared_ptr<ZTView>& view, int32_t kind) {
    auto bar = std::dynamic_pointer_cast<RDCloudBarView>(view);
    if (!bar) return 0;
    bar->SetIconKind(kind);
    return 1;
}

int32_t GetCloudBarIconKind(const std::shared_ptr<ZTView>& view) {
    auto bar = std::dynamic_pointer_cast<RDCloudBarView>(view);
    return bar ? bar->GetIconKind() : 0;
}

} // namespace Zantor::Rhodane
