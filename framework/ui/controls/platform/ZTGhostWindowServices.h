#pragma once
// The drag image's window as the list and tag views use it: a ghost window holding one ghost view (id 2),
// sized to the image it is given.
#include <memory>
#include <optional>

namespace Zantor {

class ZTGhostWindow;
class ZTVOffscreen;

inline constexpr uint32_t kGhostWindowViewId = 2;

std::shared_ptr<ZTGhostWindow> CreateGhostWindow();
// The view gets a copy of the image; the window's client area is sized to the image, divided by the
// scale if given (a scale <= 0 is taken as 1).
void ShowImageInGhostWindow(const std::shared_ptr<ZTGhostWindow>& window, const std::shared_ptr<ZTVOffscreen>& image,
                            std::optional<double> scale = std::nullopt);

} // namespace Zantor
