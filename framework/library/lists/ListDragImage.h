#pragma once
// The translucent image that follows the pointer while list items are dragged out: the thumbnail on a
// white card with a 3-pixel margin, a red count badge at the top left for two or more items, shown in a
// ghost window at opacity 192. Both lists build it here.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTGhostWindow;
class ZTVOffscreen;

struct SListDragImage {
    std::shared_ptr<ZTVOffscreen> image;
    // The point of the image under the pointer.
    SPoint hotSpot{0, 0};
    // Hidden until the first feedback of the drag; empty when no ghost window could be made.
    std::shared_ptr<ZTGhostWindow> window;
};

class ZTEvent;

// The thumbnail is in device pixels; scale is the window's, 1 for an image drawn without scaling.
SListDragImage MakeListDragImage(const std::shared_ptr<ZTVOffscreen>& thumbnail, int32_t selectedCount, double scale);

// The drag's feedback handler: moves the ghost so that its hot spot is under the drag point and shows it
// at the first feedback. Answers 1 for the drag's feedback question, 0 for other events.
uint32_t FollowDragFeedback(ZTEvent& event, const std::shared_ptr<ZTGhostWindow>& window, const SPoint& hotSpot);
// After the drag: hides, closes and lets go of the ghost.
void CloseGhost(std::shared_ptr<ZTGhostWindow>& window, SPoint& hotSpot);

} // namespace Zantor
