#pragma once
// What the sparse lists (the material list and the document child list) share as views: the thumbnail
// request their controllers answer, their creation as the content of a new scroll view, the scroll
// position they are shown at and the place of a cell's check box.
#include <cstdint>
#include <memory>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/SRect.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTVOffscreen;

// Filled by the handler of a thumbnail request.
struct SListItemRequestThumbnail {
    int32_t width = 0;
    int32_t height = 0;
    // In: the item's current thumbnail; out: the one it shall show (at the requested size).
    std::shared_ptr<ZTVOffscreen> image;
};

// Asks the list's controller, through the scroll view, for an item's thumbnail at the size: the current one goes
// with the request and comes back unless the controller gives another.
inline std::shared_ptr<ZTVOffscreen> RequestListThumbnail(const std::shared_ptr<ZTView>& list, const ZTIdentifier& kind,
                                                          const ZTIdentifier& itemKey, const ZTIdentifier& requestKey,
                                                          uint64_t itemId, int32_t width, int32_t height,
                                                          const std::shared_ptr<ZTVOffscreen>& current) {
    auto request = std::make_shared<SListItemRequestThumbnail>();
    request->width = width;
    request->height = height;
    request->image = current;
    ZTEvent event;
    event.GetParameters().SetInt64Value(itemKey.Get(), int64_t(itemId));
    event.GetParameters().SetValue(requestKey.Get(), request);
    ContentNotifyScrollViewWith(list, kind.Get(), event);
    return request->image;
}

// A new list inside a new scroll view; answers the scroll view.
template <class List>
std::shared_ptr<ZTView> CreateListInScrollView() {
    auto list = std::shared_ptr<List>(new List());
    ZTView::CompleteCreation(list);
    auto scroll = ZTScrollView::Create();
    ZTScrollView::SetContentView(scroll, list);
    return scroll;
}

// Where the scroll view showing the list stands; the origin outside one.
inline SPoint ListScrollPosition(const std::shared_ptr<ZTView>& list) {
    SPoint scroll{0, 0};
    ContentGetScrollPosition(list, scroll);
    return scroll;
}

// The check box at the top left of a cell; empty when not shown.
inline SRect CellCheckBoxRect(const SRect& cell, bool shown) noexcept {
    if (!shown) return SRect{0, 0, 0, 0};
    const int32_t x = cell.left + ScaleX(2), y = cell.top + ScaleY(2);
    return SRect{x, y, x + ScaleX(16), y + ScaleY(16)};
}

} // namespace Zantor
