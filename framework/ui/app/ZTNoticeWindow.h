#pragma once
// A small window with one centred message, shown while the application is busy with something
// brief. There are no buttons and it waits on nothing: the caller closes it once the work is finished.
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTString;
class ZTWindow;

// Width and height are lengths before scaling; the window carries the application's title, is centred on
// its monitor and is shown. Failures pass to the caller, and out stays as it was.
void ShowNoticeWindow(std::shared_ptr<ZTWindow>& out, const ZTString& message, int32_t width, int32_t height);

} // namespace Zantor
