#pragma once
// A small window with one centred message, shown while the application does something that takes a
// moment. It has no buttons and waits for nothing: the caller closes it when the work is done.
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTString;
class ZTWindow;

// Width and height are unscaled lengths; the window is titled with the application's title, centred on
// its monitor and shown. Failures pass to the caller, and out stays as it was.
void ShowNoticeWindow(std::shared_ptr<ZTWindow>& out, const ZTString& message, int32_t width, int32_t height);

} // namespace Zantor
