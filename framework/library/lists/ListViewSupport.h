#pragma once
// What the sparse lists (the material list and the document child list) share as views: the thumbnail
// request their controllers answer, and their creation as the content of a new scroll view.
#include <cstdint>
#include <memory>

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

// A new list inside a new scroll view; answers the scroll view.
template <class List>
std::shared_ptr<ZTView> CreateListInScrollView() {
    auto list = std::shared_ptr<List>(new List());
    ZTView::CompleteCreation(list);
    auto scroll = ZTScrollView::Create();
    ZTScrollView::SetContentView(scroll, list);
    return scroll;
}

} // namespace Zantor
