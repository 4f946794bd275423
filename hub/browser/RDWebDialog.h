#pragma once
// The modal web dialog: one more hub web view in a window of its own over the main window, at most one
// at a time. Its page closes it, closes it and hands a page to the owner, passes update requests to the
// owner, or after a sign-in shows the next page in a fresh web view.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {
class ZTEvent;
class ZTView;
class ZTWindow;
} // namespace Zantor

namespace Zantor::Rhodane {

class RDWebViewContainerView;

constexpr intptr_t kWebDialogCloseResult = 2;

// Returns when the dialog closed; at once, doing nothing, while one is open.
void ShowWebDialog(const ZTString& url, const std::shared_ptr<ZTView>& owner);
// A hub web view of 950 by 600 (scaled), visible, stretching with its parent; empty when it cannot be made.
std::shared_ptr<RDWebViewContainerView> CreateSizedHubWebView();
std::shared_ptr<ZTWindow> CreateWebDialogWindow(const std::shared_ptr<ZTView>& contentView);
// Always 0: the notifications go on as they would.
uint32_t OnWebDialogEvent(ZTEvent& event);
// The open dialog's web view; empty when none is open.
std::shared_ptr<RDWebViewContainerView> GetWebDialogView();

} // namespace Zantor::Rhodane
