#pragma once
// The hub's complete web view: the container with its browser and loading views, and the page-callback
// table filled with the commands every main page may call. Every web view that shows the service's pages
// or the hub's own is made here; the notifications its commands send go to whatever controller listens
// on that web view.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "hub/browser/RDPageBridge.h"

namespace Zantor {
class ZTView;
}

namespace Zantor::Rhodane {

class RDWebViewContainerView;

std::shared_ptr<RDWebViewContainerView> CreateHubWebView();
uint32_t OnGaPush(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
// The command names in the order they are registered.
const std::vector<const char*>& GetMainPageCommandNames();

} // namespace Zantor::Rhodane
