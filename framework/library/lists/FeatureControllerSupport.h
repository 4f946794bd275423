#pragma once
// What the material and the document feature controllers share: the search box's icon and text, the text
// of its entry in place, and the tag cloud's selection carried over new results and kept to one tag.
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/library/tags/ZTTagCloudList.h"

namespace Zantor {

class ZTDrawEventParameter;
class ZTEvent;
class ZTGraphicContext;
class ZTPiece;
class ZTString;
class ZTView;
struct SRect;

// The icon at the left, vertically centred, then the text fitted beside it; the placeholder at half alpha
// when the text is empty.
void DrawSearchBoxContents(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const SRect& bounds,
                           ZTPiece& icon, const ZTString& text, const ZTString& placeholder);
// Stores the sender edit box's text in text; true when it differed.
bool TakeChangedSearchText(ZTEvent& event, ZTString& text);
// Marks the first new item of each earlier selection's kind and exact name, then shows the list.
void ShowTagCloudItems(const std::shared_ptr<ZTView>& cloud, const STagCloudListItems& items,
                       const SReceiveTagCloudListItems& selectedBefore);
// After a click that selected clicked: an item of the stand-alone kind keeps only selected items of its
// kind and name; any other keeps only those of its own kind and name.
void KeepOneTagCloudSelection(const std::shared_ptr<ZTView>& cloud, const SReceiveTagCloudListItem& clicked,
                              int32_t standAloneKind);

// Calls visit with the kind and name of each selected named item; answers how many there were.
int32_t ForEachSelectedTagCloudItem(const std::shared_ptr<ZTView>& cloud,
                                    const std::function<void(int32_t kind, const ZTString& name)>& visit);

} // namespace Zantor
