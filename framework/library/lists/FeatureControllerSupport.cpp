/*
 * Draws a search box, notices changes of its text and keeps the selection of a tag cloud in order.
 * A changed text is copied into the caller's string, which is also the value the next notification
 * is compared with. When new results arrive, the earlier selection is carried over to the new
 * items by kind and name, and after a click the selected items that do not match the clicked one
 * are switched off. What remains selected can then be visited item by item. Nothing is stored here
 * between calls: the state lives in the cloud and in the caller's objects.
 */
#include "framework/library/lists/FeatureControllerSupport.h"

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

void DrawSearchBoxContents(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const SRect& bounds,
                           ZTPiece& icon, const ZTString& text, const ZTString& placeholder) {
    const ZTChannel opaque(uint8_t(255));
    const int32_t iconWidth = icon.GetWidth();
    // An icon without width is not drawn and takes no room. In a box 24 high, an icon 16 high
    // starts 4 below the top.
    if (iconWidth > 0)
        icon.Draw(context, bounds.left + ScaleX(3), bounds.top + (bounds.bottom - bounds.top - icon.GetHeight()) / 2, 0,
                  0, iconWidth, icon.GetHeight(), 1, draw.GetColor(6), ZTChannel(uint8_t(0)), opaque);
    const auto font = GetFont(FontIdInterface);
    if (!font) return;
    const bool empty = text.GetLength() == 0;
    // The text starts after the icon and two margins: with an icon 16 wide and a scaled margin of
    // 3, that is 22 from the left edge.
    context.DrawTextFitted(bounds.left + iconWidth + 2 * ScaleX(3), bounds.top + ScaleY(3), bounds.right - ScaleX(3),
                           bounds.bottom - ScaleY(3), empty ? placeholder : text, *font, 9, 1, draw.GetColor(6),
                           ZTChannel(uint8_t(empty ? 128 : 255)));
}

bool TakeChangedSearchText(ZTEvent& event, ZTString& text) {
    if (event.GetKind() != ControlNotificationEvent.Get()) return false;
    const auto sender = GetSenderView(event);
    ZTString now;
    // The caller's text stays untouched unless it really differs, so a repeated notification does
    // not count as a change.
    if (!sender || !GetEditBoxText(sender, now) || now.GetView() == text.GetView()) return false;
    text = now;
    return true;
}

void ShowTagCloudItems(const std::shared_ptr<ZTView>& cloud, const STagCloudListItems& items,
                       const SReceiveTagCloudListItems& selectedBefore) {
    // Earlier entries may be null or unnamed, but each new item must exist and have a name. The
    // mark is set on the caller's own items before the list is handed to the cloud.
    for (const auto& was : selectedBefore) {
        if (!was || !was->name) continue;
        for (const auto& item : items)
            if (item->value == was->value && item->name->GetView() == was->name->GetView()) {
                item->selected = 1;
                break;
            }
    }
    SetTagCloudListItems(cloud, items);
    LayoutTagCloudList(cloud);
    cloud->Invalidate();
}

void KeepOneTagCloudSelection(const std::shared_ptr<ZTView>& cloud, const SReceiveTagCloudListItem& clicked,
                              int32_t standAloneKind) {
    if (!clicked.name) return;
    SReceiveTagCloudListItems items;
    GetTagCloudListItems(cloud, items);
    const bool standAlone = clicked.value == standAloneKind;
    for (const auto& item : items) {
        // The clicked item is recognised by its index and left alone, whatever its state.
        if (!item || item->index == clicked.index || !item->selected) continue;
        const bool sameName = item->name && item->name->GetView() == clicked.name->GetView();
        // A stand-alone item keeps only its own kind; a tag switches off the others of another name or kind.
        const bool keep = standAlone ? (item->value == standAloneKind && sameName)
                                     : (sameName && item->value == clicked.value);
        if (!keep) SetTagCloudListItemSelected(cloud, item->index, 0);
    }
    cloud->Invalidate();
}

int32_t ForEachSelectedTagCloudItem(const std::shared_ptr<ZTView>& cloud,
                                    const std::function<void(int32_t kind, const ZTString& name)>& visit) {
    SReceiveTagCloudListItems items;
    if (!cloud || !GetTagCloudListItems(cloud, items)) return 0;
    int32_t count = 0;
    for (const auto& item : items) {
        // Unnamed items are neither visited nor counted.
        if (!item || !item->selected || !item->name) continue;
        visit(item->value, *item->name);
        ++count;
    }
    return count;
}

} // namespace Zantor
