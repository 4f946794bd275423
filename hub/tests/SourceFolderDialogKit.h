#pragma once
// The source folder dialog's own Cancel button pressed as a user presses it.
#include <functional>

#include "framework/platform/PlatformWindowWin.h"
#include "framework/platform/SPlatformWindow.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTWindow.h"
#include "win32compat/testing/TestInput.h"

namespace hubtest {

// A click on the running dialog's Cancel button, its messages handled by `pump`. True when the click
// ended the dialog; a dialog it left running is ended here, so that the test goes on.
inline bool ClickSourceFolderCancel(Zantor::Legacy::SPlatformWindow* record, const std::function<void()>& pump) {
    auto window = Zantor::ZTWindow::FromPlatformWindow(record);
    auto cancel = window ? window->FindViewById(0x20022) : nullptr;
    if (cancel) {
        const Zantor::SRect b = cancel->GetBounds();
        Zantor::SPoint at{0, 0};
        cancel->ConvertPointToScreen(at, Zantor::SPoint{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
        w32c::testinput::Click(at.x, at.y);
        pump();
    }
    const bool ended = record->modalState && record->modalState->ended;
    Zantor::Legacy::EndModalLoop(record, 0);
    return ended;
}

} // namespace hubtest
