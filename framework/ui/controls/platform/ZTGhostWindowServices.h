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
// The view gets a copy of the image; the window's client area becomes the image's size, divided by the
// scale when one is given (a scale of zero or below counts as 1).
void ShowImageInGhostWindow(const std::shared_ptr<ZTGhostWindow>& window, const std::shared_ptr<ZTVOffscreen>& image,
                            std::optional<double> scale = std::nullopt);

} // namespace Zantor
