#pragma once
// The push buttons of the material window's panels: the hub's flat style, a command, a frame that keeps
// its place when the parent is resized, and a title, tooltip and picture from the hub's package.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"

namespace Zantor {
class ZTPushButton;
class ZTView;
}

namespace Zantor::Rhodane {

// Made enabled and shown, and added to the parent.
std::shared_ptr<ZTPushButton> MakeHubPushButton(const std::shared_ptr<ZTView>& parent, const SRect& frame,
                                                uint32_t command, uint32_t textId, uint32_t pictureId);

} // namespace Zantor::Rhodane
