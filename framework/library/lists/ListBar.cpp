#include "framework/library/lists/ListBar.h"

#include <algorithm>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/library/lists/ListResources.h"
#include "framework/library/lists/ZTListCellGrid.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/controls/ZTPopupButton.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

namespace listbar {

constexpr int32_t kButtonStyle = 2;
constexpr int32_t kToggleStyle = 3;
constexpr int32_t kPopupStyle = 640;

} // namespace listbar

using namespace listbar;

int32_t ListBarHeight(uint32_t flags) {
    if ((flags & kListBarHideBits) == kListBarHideBits) return 0;
    return (flags & kListBarFramed) ? ScaleY(kListBarFramedUnits) : ScaleY(kListBarUnits);
}

void PlaceListBarButtons(const std::shared_ptr<ZTView>& container, uint32_t flags, int32_t top, int32_t& right,
                         const std::vector<SListBarButton>& icons, const std::vector<SListBarButton>& texts) {
    const int32_t w = ScaleX(kListBarUnits), h = ScaleY(kListBarUnits);
    auto place = [&](const SListBarButton& b, bool icon) {
        auto button = ZTPushButton::Create();
        button->SetFrame(SRect{right - w, top, right, top + h});
        button->SetButtonStyle(kButtonStyle);
        button->SetCommand(b.command->Get());
        if (icon) {
            button->SetPicture(GetCachedListPiece(b.picture));
            button->SetToolTipText(GetCachedListText(b.toolTip));
        } else {
            button->SetTitle(ZTString(b.title));
        }
        button->SetResizeFlags(kResizeFollowRight | kResizeFollowBottom);
        button->SetEnabled(!icon);
        button->SetVisible(true);
        container->AddSubview(button);
        *b.slot = button;
    };
    for (const SListBarButton& b : icons) {
        if (flags & b.hideBit) continue;
        place(b, true);
        right -= w;
    }
    for (const SListBarButton& b : texts) {
        if (flags & b.hideBit) continue;
        place(b, false);
        right -= w + ScaleX(2);
    }
}

void PlaceListBarToggles(const std::shared_ptr<ZTView>& container, int32_t top, int32_t height,
                         const ZTIdentifier* const commands[3], const uint32_t pictures[3],
                         std::shared_ptr<ZTCheckBox> out[3]) {
    const int32_t side = ScaleX(kListBarUnits), gap = std::max(ScaleX(2), 1);
    const int32_t y = (height + top - ScaleY(kListBarUnits)) / 2;
    int32_t r = container->GetBounds().right - ScaleX(4);
    for (int32_t k = 2; k >= 0; --k) {
        auto toggle = ZTCheckBox::Create();
        toggle->SetFrame(SRect{r - side, y, r, y + ScaleY(kListBarUnits)});
        toggle->SetBoxStyle(kToggleStyle);
        toggle->SetCommand(commands[k]->Get());
        toggle->SetPicture(GetCachedListPiece(pictures[k]));
        toggle->SetResizeFlags(kResizeFollowRight | kResizeFollowBottom);
        toggle->SetEnabled(true);
        toggle->SetVisible(true);
        container->AddSubview(toggle);
        out[k] = toggle;
        r -= side + gap;
    }
}

std::shared_ptr<ZTPopupButton> PlaceListBarPopup(const std::shared_ptr<ZTView>& container, int32_t top, int32_t right,
                                                 const uint32_t textIds[3], uint32_t toolTip,
                                                 std::vector<std::shared_ptr<ZTString>>& texts) {
    auto popup = ZTPopupButton::Create();
    popup->SetFrame(SRect{ScaleX(2), top, right, top + ScaleY(kListBarUnits)});
    ZTPopupButton::SetDisplayStyle(popup, kPopupStyle);
    if (texts.empty() || texts[0]->GetLength() == 0) {
        texts.clear();
        for (size_t k = 0; k < 3; ++k) texts.push_back(std::make_shared<ZTString>(GetListText(textIds[k])));
    }
    ZTPopupButton::SetItemTexts(popup, texts);
    ZTPopupButton::SetSelectedIndex(popup, 0);
    popup->SetToolTipText(GetCachedListText(toolTip));
    popup->SetResizeFlags(kResizeStretchWidth | kResizeFollowRight | kResizeFollowBottom);
    popup->SetEnabled(true);
    popup->SetVisible(true);
    container->AddSubview(popup);
    return popup;
}

void DrawFramedListBar(ZTEvent& event, const ZTView& container) {
    const ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    if (!context) return;
    const SRect b = container.GetBounds();
    const int32_t width = b.right, height = b.bottom;
    const SRect bar{0, height - ScaleY(kListBarFramedUnits), width, height};
    if (!RectsMeet(bar, draw.GetUpdateRect())) return;
    const ZTChannel opaque(uint8_t(255));
    context->FillRect(bar.left, bar.top, bar.right, bar.bottom, draw.GetColor(1), opaque);
    const ZTRGBColor line = draw.GetColor(9);
    context->DrawLine(0, bar.top, 0, height - 1, 1, line, opaque);
    context->DrawLine(width - 1, bar.top, width - 1, height - 1, 1, line, opaque);
    context->DrawLine(0, height - 1, width - 1, height - 1, 1, line, opaque);
}

} // namespace Zantor
