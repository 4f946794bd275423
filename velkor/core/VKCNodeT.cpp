/*
 * Links a child into the node tree first, so that a refused link leaves its placement's parent as
 * it was.
 */
#include "velkor/core/VKCNodeT.h"

namespace Velkor {

bool AttachChildNode(const std::shared_ptr<VKINode>& parent, const std::shared_ptr<VKINode>& child) {
    if (!parent || !child || !child->GetPlacement()) return false;
    if (!parent->AddChild(child)) return false;
    child->GetPlacement()->SetParent(parent->GetPlacement());
    return true;
}

} // namespace Velkor
