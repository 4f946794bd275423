#pragma once
// The view that holds one embedded browser: a browser view and a loading view, both board views of the
// bridge library, an optional navigation bar, and the page-callback table. It turns the library's
// notifications into page calls, navigation decisions and notifications for the controllers above it.
// Also the start-up step that loads the bridge library and the settings that every web view shares.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor::Rhodane {

// View properties.
extern ZTIdentifier PropPageCallbackTable;
extern ZTIdentifier PropBrowserView;
extern ZTIdentifier PropLoadingView;
extern ZTIdentifier PropContainerView;
extern ZTIdentifier PropBridgeReady;
extern ZTIdentifier PropAgentSent;
// Set when a failed navigation was answered with the error page, until a page completes or the hub
// opens another address: a failure meanwhile gets no second error page.
extern ZTIdentifier PropErrorHop;
// The address whose failure the error page stands for, until the hub opens another one.
extern ZTIdentifier PropFailedUrl;
extern ZTIdentifier PropPendingUrl;
extern ZTIdentifier PropCommandDispatcher;
extern ZTIdentifier PropLoadingPagePath;
// View identifiers.
extern ZTIdentifier BrowserViewId;
extern ZTIdentifier BackButtonId;
extern ZTIdentifier ForwardButtonId;
extern ZTIdentifier ReloadButtonId;
// Notifications sent upward from the browser view, and their parameters.
extern ZTIdentifier NotifyShowNavigationBar;
extern ZTIdentifier NotifyCanGoBack;
extern ZTIdentifier NotifyCanGoForward;
extern ZTIdentifier NotifyPageLoaded;
extern ZTIdentifier NotifyLocalPageLoaded;
extern ZTIdentifier ParamShowBar;
extern ZTIdentifier ParamCanGo;
extern ZTIdentifier ParamPageUrl;
// A page's console line ("<level> <text>": script errors, refused or failed loads, its console errors and
// warnings).
extern ZTIdentifier NotifyConsoleMessage;
extern ZTIdentifier ParamConsoleText;
// The container's navigation commands.
extern ZTIdentifier CommandGoBack;
extern ZTIdentifier CommandGoForward;
extern ZTIdentifier CommandRedraw;
// The hub's delete command, which the browser receives as the edit word "delete".
extern ZTIdentifier EditDeleteCommand;
// The key under which the window registry holds the bridge library.
constexpr uint32_t kBrowserBridgeModuleKey = 0x5742;

class RDWebViewContainerView : public ZTView {
public:
    RDWebViewContainerView() = default;
    ~RDWebViewContainerView() override;
    static std::shared_ptr<RDWebViewContainerView> Create();

    void GetClassName(ZTString& out) const override { out = ZTString("RDWebViewContainerView"); }
    uint32_t HandleEvent(ZTEvent& event) override;

    // The handler of the browser view's events (connected by the creator).
    static uint32_t HandleBridgeNotification(ZTEvent& event, const std::weak_ptr<ZTView>& browser);

    void SetNavigationBarShown(bool shown);
    bool IsNavigationBarShown() const noexcept { return m_navigationBarShown != 0; }

private:
    int32_t m_navigationBarShown = 0;
};

// The container with its browser and loading views, their properties, command dispatcher and event
// connections; the page commands are the caller's.
std::shared_ptr<RDWebViewContainerView> CreateWebViewContainer();

// Start-up: loads "WKBridge" from the program folder when it is there and says it is usable. The path
// form takes the library's path (the tests' scriptable library).
void LoadBrowserBridge(const ZTString& agentText, uint32_t deleteCommand);
void LoadBrowserBridgeFrom(const ZTString& libraryPath, const ZTString& agentText, uint32_t deleteCommand);
bool IsBrowserBridgeLoaded();
void SetLoadingPagePath(const ZTString& path);
void SetErrorPagePath(const ZTString& path);
// The information area's pages for the online and offline states.
void SetOnlinePage(const ZTString& path);
void SetOfflinePage(const ZTString& path);
bool GetOnlinePage(ZTString& out);
bool GetOfflinePage(ZTString& out);
void ReleaseWebViewGlobals();

// Process-wide values the navigation reads.
bool GetBrowserAgentText(ZTString& out);
void GetBrowserZoomText(ZTString& out);
uint32_t GetBrowserDeleteCommand();
bool GetErrorPagePath(ZTString& out);
bool GetLoadingPagePath(ZTString& out);

bool IsWebViewNavigationBarShown(const std::shared_ptr<ZTView>& view);
void GoBackInWebView(const std::shared_ptr<ZTView>& container);
void GoForwardInWebView(const std::shared_ptr<ZTView>& container);
void RedrawWebView(const std::shared_ptr<ZTView>& container);
void SetBridgeReady(const std::shared_ptr<ZTView>& view, uint32_t ready);
uint32_t IsBridgeReady(const std::shared_ptr<ZTView>& view);
void ShowLoadingView(const std::shared_ptr<ZTView>& browser);
void ActivateBrowserCommands(const std::shared_ptr<ZTView>& browser);
uint32_t OnLoadingViewEvent(ZTEvent& event, const std::weak_ptr<ZTView>& loading);
uint32_t OnContainerVisibilityChanged(ZTEvent& event, const std::weak_ptr<ZTView>& container);
uint32_t OnBrowserEditCommand(ZTEvent& event, const std::weak_ptr<ZTView>& browser);


} // namespace Zantor::Rhodane
