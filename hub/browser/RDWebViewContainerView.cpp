/*
 * Builds and runs a web view as three linked views: a container, a browser view that shows pages
 * and a loading view that stands in until a page completes. Bridge messages reach the browser
 * view's handler, which answers the library on the spot and sends the rest upward as
 * notifications; the container's HandleEvent takes the navigation-bar ones and passes on the
 * others. Commands run the other way, as short text lines sent to the browser view. The views find
 * one another through weak links in their properties, so each step copes with a missing partner.
 * The process-wide settings must be stored before a container is created, because creation copies
 * some of them.
 */
#include "hub/browser/RDWebViewContainerView.h"

#include <cmath>

#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/platform/ZTModule.h"
#include "framework/settings/ZTStartupServices.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/text/ZTTextInput.h"
#include "framework/ui/view/ZTViewProperties.h"
#include "framework/ui/window/ZTWindowRegistry.h"
#include "hub/browser/RDPageBridge.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDTimeoutNotice.h"
#include "win32compat/Windows.h"

namespace Zantor::Rhodane {

ZTIdentifier PropPageCallbackTable;
ZTIdentifier PropBrowserView;
ZTIdentifier PropLoadingView;
ZTIdentifier PropContainerView;
// 1 from attach to detach, kept separately on the browser view and on the loading view.
ZTIdentifier PropBridgeReady;
ZTIdentifier PropAgentSent;
ZTIdentifier PropErrorHop;
ZTIdentifier PropFailedUrl;
// The address that the browser view opens as soon as it attaches to a window.
ZTIdentifier PropPendingUrl;
ZTIdentifier PropCommandDispatcher;
// Copied to the loading view at creation, so a later SetLoadingPagePath reaches only containers
// made after it.
ZTIdentifier PropLoadingPagePath;
ZTIdentifier BrowserViewId;
ZTIdentifier BackButtonId;
ZTIdentifier ForwardButtonId;
ZTIdentifier ReloadButtonId;
ZTIdentifier NotifyShowNavigationBar;
ZTIdentifier NotifyCanGoBack;
ZTIdentifier NotifyCanGoForward;
ZTIdentifier NotifyPageLoaded;
ZTIdentifier NotifyLocalPageLoaded;
ZTIdentifier ParamShowBar;
ZTIdentifier ParamCanGo;
ZTIdentifier ParamPageUrl;
ZTIdentifier NotifyConsoleMessage;
ZTIdentifier ParamConsoleText;
ZTIdentifier CommandGoBack;
ZTIdentifier CommandGoForward;
ZTIdentifier CommandRedraw;
ZTIdentifier EditDeleteCommand("5E2A9C47-1B83-4D6F-9A20-C7E4B38F15D2", "editdelete", 1);

namespace {

// Settings shared by all web views in the process. A null string pointer means "never set", which
// the getters report as false; a string set to empty still counts as set.
struct WebViewGlobals {
    bool loaded = false;
    std::shared_ptr<ZTString> agent;
    // A percentage as decimal text; "100" holds until LoadBrowserBridgeFrom computes it from the
    // screen scale.
    ZTString zoom = ZTString("100");
    // 0 means there is no delete command: nothing is connected for it and no command matches it.
    uint32_t deleteCommand = 0;
    std::shared_ptr<ZTString> loadingPage, errorPage, onlinePage, offlinePage;
};

// Built on first use, so a call made while other static objects are still being constructed also
// finds it ready.
WebViewGlobals& Globals() {
    static WebViewGlobals g;
    return g;
}

void StoreShared(std::shared_ptr<ZTString>& slot, const ZTString& value) {
    if (slot)
        *slot = value;
    else
        slot = std::make_shared<ZTString>(value);
}

// On false, out keeps what the caller had in it.
bool ReadShared(const std::shared_ptr<ZTString>& slot, ZTString& out) {
    if (!slot) return false;
    out = *slot;
    return true;
}

using UsableExport = int32_t (*)();

ZTString Text(const char* ascii) { return ZTString(ascii); }

ZTString Joined(const char* a, const ZTString& b) {
    ZTString out(a);
    out.Append(b);
    return out;
}

// A board command whose reply is not read.
void Tell(const std::shared_ptr<ZTView>& view, const ZTString& command) {
    // Callers pass the result of Linked straight in, so a container without a browser view ends
    // here and the command is dropped.
    if (!view) return;
    ZTString ignored;
    view->SendBoardCommand(ignored, command);
}

// False for an empty path, a missing file, a folder, or a check that throws. Callers then go on as
// if no page had been configured.
bool IsExistingFile(const ZTString& path) {
    try {
        return path.GetLength() != 0 && PathExists(path) && !IsFolder(path);
    } catch (...) {
        return false;
    }
}

// Sends one flag upward under a sender identifier. The receiver tells notifications apart by that
// sender, as the container's HandleEvent does, and reads the flag under the same key.
void Notify(const std::shared_ptr<ZTView>& from, uint32_t sender, uint32_t key, bool value) {
    ZTEvent event;
    event.GetParameters().SetValue(key, value);
    from->NotifyWith(sender, event);
}

void NotifyText(const std::shared_ptr<ZTView>& from, uint32_t sender, uint32_t key, const ZTString& value) {
    ZTEvent event;
    event.GetParameters().SetStringValue(key, value);
    from->NotifyWith(sender, event);
}

// Null in two cases: the property was never set, or the linked view is already gone. The returned
// pointer keeps the view alive while the caller works with it.
std::shared_ptr<ZTView> Linked(const std::shared_ptr<ZTView>& view, uint32_t id) {
    std::weak_ptr<ZTView> out;
    if (!GetViewLinkedView(out, view, id)) return nullptr;
    return out.lock();
}

// What a page asked for during a willNavigate notification, from the browser view's own answer. A
// "willLoad" is a load the user did not start in the page itself (a frame's, a script's): it calls no
// page command and opens nothing in the system's browser.
void HandleWillNavigate(const std::shared_ptr<ZTView>& browser, const ZTStringList& words, ZTEvent& event,
                        bool userStarted) {
    // The caller has checked that there are at least two words. An allowed load leaves the answer
    // text unset; each refusal writes "cancel".
    const ZTString& url = *words[1];
    ZTString scheme, rest;
    if (!SplitUrlScheme(url, scheme, rest)) {
        // "about:", "data:", "javascript:" and the like are no page of the hub's.
        SetBoardAnswerText(event, Text("cancel"));
        return;
    }
    // A page calls into the hub by navigating to this scheme, and the part after it carries the
    // call. The answer is written before the handler runs, so it stands even if the handler
    // throws.
    if (scheme.GetView() == u"callzel") {
        // Cancelled whatever the handler does.
        SetBoardAnswerText(event, Text("cancel"));
        // The browser view itself is asked for the origin, since the address in the message says
        // nothing about which page made the call. Both a user-started navigation and a trusted
        // origin are needed before a command is dispatched.
        ZTString origin;
        browser->SendBoardCommand(origin, Text("origin"));
        if (userStarted && IsTrustedPageOrigin(origin)) {
            PageCallParameters parameters;
            BuildPageCallParameters(parameters, rest);
            if (auto container = Linked(browser, PropContainerView))
                DispatchPageCommand(container, parameters, *parameters[1]);
        }
        return;
    }
    // Returns before the notification at the end, so opening a local page neither shows nor hides
    // the navigation bar.
    if (scheme.GetView() == u"file") {
        // Local pages only from the hub's page folders.
        if (!IsPageFolderFileUrl(url)) SetBoardAnswerText(event, Text("cancel"));
        return;
    }
    // A refused address ends in one of three ways, all cancelled here: a load the user did not
    // start becomes a console line, a web address the user chose opens in the system's browser,
    // and any other address is dropped.
    if (!IsNavigationAllowed(url)) {
        // Only web addresses go to the system's browser.
        if (!userStarted)
            NotifyText(browser, NotifyConsoleMessage, ParamConsoleText,
                       Joined("warning a load the user did not start in the page was refused: ", url));
        else if (IsWebUrl(url))
            OpenWebPage(url);
        SetBoardAnswerText(event, Text("cancel"));
        return;
    }
    // Sent with false as well as true, so moving on to an address that wants no bar takes down the
    // one shown for the page before.
    Notify(browser, NotifyShowNavigationBar, ParamShowBar, IsShowBarUrl(url));
}

// Undoes ShowLoadingView and ends the error hop. The error page completes through here too, so the
// next failed navigation can again be answered with an error page.
void HandleDidComplete(const std::shared_ptr<ZTView>& browser, const ZTStringList& words) {
    browser->GetVault().Erase(PropErrorHop);
    // The browser view appears before the loading view goes, so the container is not left empty in
    // between.
    browser->SetVisible(true);
    if (auto container = Linked(browser, PropContainerView))
        if (auto loading = Linked(container, PropLoadingView)) loading->SetVisible(false);
    ZTString text = *words[1];
    ZTString scheme, rest;
    const bool hasScheme = SplitUrlScheme(text, scheme, rest);
    const bool local = !hasScheme || scheme.GetView() == u"file";
    if (local && words.size() >= 3) {
        ZTStringList tail(words.begin() + 1, words.end());
        ZTString::Join(text, tail, Text(" "));
    }
    NotifyText(browser, local ? NotifyLocalPageLoaded : NotifyPageLoaded, ParamPageUrl, text);
}

// Takes one line from the library, a name followed by its arguments, and picks the handler by the
// name. A line with fewer than two words, or with an unknown name, is taken without effect. The
// result is 1 in every case.
uint32_t HandleBoardMessage(const std::shared_ptr<ZTView>& browser, ZTEvent& event) {
    ZTString line;
    GetBoardRequestText(event, line);
    ZTStringList words;
    SplitBridgeLine(words, line);
    if (words.size() < 2) return 1;
    const ZTString& name = *words[0];
    if (IsBridgeName(name, "willNavigate") || IsBridgeName(name, "willLoad")) {
        HandleWillNavigate(browser, words, event, IsBridgeName(name, "willNavigate"));
    } else if (IsBridgeName(name, "didComplete")) {
        HandleDidComplete(browser, words);
    } else if (IsBridgeName(name, "errorNavigate")) {
        ZTString page;
        // Without a configured error page that exists on disk, the failure gets no answer text and
        // the failed address is not recorded.
        if (GetErrorPagePath(page) && IsExistingFile(page)) {
            // One error page per navigation: the error page's own failure is not answered again.
            const ZTString errorUrl = MakeFileUrl(page);
            // A local address may hold spaces: the rest of the line is the address.
            ZTString failed;
            ZTString::Join(failed, ZTStringList(words.begin() + 1, words.end()), Text(" "));
            // Example: page A fails, so the flag becomes 1, A is stored and the error page opens.
            // If the error page then fails, the flag stops a second round. The comparison covers
            // an error page that was opened directly, with no flag set. Either way the answer is
            // "cancel".
            if (GetViewFlag(browser, PropErrorHop) != 1 && !ZTString::IsEqual(failed, errorUrl)) {
                SetViewUInt(browser, PropErrorHop, 1);
                SetViewString(browser, PropFailedUrl, failed);
                NavigateWebView(browser, errorUrl);
            }
            SetBoardAnswerText(event, Text("cancel"));
        }
    } else if (IsBridgeName(name, "consoleMessage")) {
        ZTString text;
        ZTString::Join(text, ZTStringList(words.begin() + 1, words.end()), Text(" "));
        NotifyText(browser, NotifyConsoleMessage, ParamConsoleText, text);
    } else if (IsBridgeName(name, "canGoBack") || IsBridgeName(name, "canGoForward")) {
        const bool back = IsBridgeName(name, "canGoBack");
        // Any word other than "true" counts as false.
        Notify(browser, back ? NotifyCanGoBack : NotifyCanGoForward, ParamCanGo, IsBridgeName(*words[1], "true"));
    }
    return 1;
}

// Null for a null view or for one that holds no dispatcher; callers test the result before they
// activate it.
std::shared_ptr<ZTCommandDispatcher> DispatcherOf(const std::shared_ptr<ZTView>& view) {
    std::shared_ptr<ZTCommandDispatcher> dispatcher;
    if (view) view->GetVault().GetTyped(PropCommandDispatcher, dispatcher);
    return dispatcher;
}

// Pairs a hub command with the word the browser knows it by.
struct EditWord {
    const ZTIdentifier* command;
    const char* word;
};

// Holds addresses, not command numbers: an address is fixed before any static object is
// constructed, while the number is read through Get() when needed. The EditDeleteCommand row is a
// marker, recognised by its address; the number used for it is the one given at start-up.
const EditWord kEditWords[] = {{&UndoCommand, "undo"},   {&RedoCommand, "redo"},   {&CutCommand, "cut"},
                               {&CopyCommand, "copy"},   {&PasteCommand, "paste"}, {&EditDeleteCommand, "delete"},
                               {&SelectAllCommand, "selectAll"}};

std::shared_ptr<ZTView> MakeButton(uint32_t picture, uint32_t command, uint32_t id, const SRect& frame) {
    auto button = ZTPushButton::Create();
    // A picture that cannot be loaded is no reason to lose the button: it is made without one and
    // still sends its command.
    try {
        ZTPiece piece;
        GetResourcePiece(piece, picture, GetHubModule());
        button->SetPicture(piece);
    } catch (...) {
    }
    button->SetCommand(command);
    button->SetIdentifier(id);
    button->SetFrame(frame);
    button->SetResizeFlags(3);
    button->SetEnabled(true);
    button->SetVisible(true);
    return button;
}

} // namespace

// ---- Start-up and process-wide settings ----

void LoadBrowserBridgeFrom(const ZTString& libraryPath, const ZTString& agentText, uint32_t deleteCommand) {
    // The library is registered only if it reports itself usable and has all three exports. The
    // settings further down are stored in any case, so the getters work without the library.
    WebViewGlobals& g = Globals();
    try {
        auto module = std::make_shared<ZTModule>(libraryPath);
        auto usable = reinterpret_cast<UsableExport>(module->FindExport(Text("BridgeUsable")));
        if (usable && usable() == 1 && module->FindExport(Text("CreateBoard")) &&
            module->FindExport(Text("TellBoard")) && module->FindExport(Text("DestroyString"))) {
            // The registry shares ownership of the module and so keeps it loaded after this
            // function returns. Board views refer to it by the same key, which they get as their
            // board id.
            ZTWindowRegistry::RegisterPanelModule(kBrowserBridgeModuleKey, module);
            g.loaded = true;
        }
    } catch (...) {
        // No library: board views make no board and commands do nothing.
    }
    StoreShared(g.agent, agentText);
    g.deleteCommand = deleteCommand;
    ScreenFactor horizontal, vertical;
    GetScreenScale(horizontal, vertical);
    // The vertical scale enters twice and the result is cut to a whole number: 1 gives "100", and
    // 5/4 gives 1.25 * 125 = 156.25, stored as "156".
    const double s = double(vertical.numerator()) / double(vertical.denominator());
    ZTString::Format(g.zoom, Text("%d"), ZTStringFormatParameter(int32_t(std::trunc((s * 96 / 96) * (s * 100)))));
}

void LoadBrowserBridge(const ZTString& agentText, uint32_t deleteCommand) {
    ZTString path;
    GetSpecialFolderPath(path, kSpecialFolderProgramAlias);
    AppendPath(path, Text("WKBridge.dll"));
    LoadBrowserBridgeFrom(path, agentText, deleteCommand);
}

bool IsBrowserBridgeLoaded() { return Globals().loaded; }
void SetLoadingPagePath(const ZTString& path) { StoreShared(Globals().loadingPage, path); }
void SetErrorPagePath(const ZTString& path) { StoreShared(Globals().errorPage, path); }
void SetOnlinePage(const ZTString& path) { StoreShared(Globals().onlinePage, path); }
void SetOfflinePage(const ZTString& path) { StoreShared(Globals().offlinePage, path); }
bool GetOnlinePage(ZTString& out) { return ReadShared(Globals().onlinePage, out); }
bool GetOfflinePage(ZTString& out) { return ReadShared(Globals().offlinePage, out); }
bool GetBrowserAgentText(ZTString& out) { return ReadShared(Globals().agent, out); }
void GetBrowserZoomText(ZTString& out) { out = Globals().zoom; }
uint32_t GetBrowserDeleteCommand() { return Globals().deleteCommand; }
bool GetErrorPagePath(ZTString& out) { return ReadShared(Globals().errorPage, out); }
bool GetLoadingPagePath(ZTString& out) { return ReadShared(Globals().loadingPage, out); }

// Brings the strings back to "never set" and clears the filters. The zoom text keeps its value,
// and the library's entry in the window registry is not touched.
void ReleaseWebViewGlobals() {
    WebViewGlobals& g = Globals();
    g.agent.reset();
    g.loadingPage.reset();
    g.errorPage.reset();
    g.onlinePage.reset();
    g.offlinePage.reset();
    g.loaded = false;
    g.deleteCommand = 0;
    SetWebViewFilters({});
}

// ---- The view tree ----

RDWebViewContainerView::~RDWebViewContainerView() = default;

// Gives a bare container with no browser or loading view; CreateWebViewContainer adds those.
// CompleteCreation takes the shared pointer, so it can run only after construction, and a view
// built directly would miss it.
std::shared_ptr<RDWebViewContainerView> RDWebViewContainerView::Create() {
    auto view = std::shared_ptr<RDWebViewContainerView>(new RDWebViewContainerView());
    ZTView::CompleteCreation(view);
    return view;
}

std::shared_ptr<RDWebViewContainerView> CreateWebViewContainer() {
    auto browser = ZTView::Create();
    // The handlers hold weak pointers because the browser view owns the dispatcher and the
    // dispatcher owns the handler. A shared pointer there would close a circle and the view would
    // never be freed.
    std::weak_ptr<ZTView> weakBrowser = browser;
    auto dispatcher = std::make_shared<ZTCommandDispatcher>(1, 0, 1);
    auto edit = [weakBrowser](ZTEvent& e) -> uint32_t { return OnBrowserEditCommand(e, weakBrowser); };
    for (const EditWord& entry : kEditWords) {
        if (entry.command == &EditDeleteCommand) {
            // The delete command is connected only on platform kind 1 and only if start-up
            // supplied a number. As this is decided here, LoadBrowserBridge has to run before the
            // container is created.
            if (GetPlatformKind() != 1 || GetBrowserDeleteCommand() == 0) continue;
            dispatcher->Connect(edit, GetBrowserDeleteCommand());
            continue;
        }
        dispatcher->Connect(edit, entry.command->Get());
    }
    browser->GetVault().SetTyped(PropCommandDispatcher, dispatcher);
    browser->SetBoardId(int32_t(kBrowserBridgeModuleKey));
    auto bridge = [weakBrowser](ZTEvent& e) -> uint32_t {
        return RDWebViewContainerView::HandleBridgeNotification(e, weakBrowser);
    };
    for (uint32_t kind : {BoardMessageEvent.Get(), ViewAttachedEvent.Get(), ViewDetachedEvent.Get(),
                          VisibilityChangedEvent.Get(), EnabledChangedEvent.Get()})
        browser->GetEventSender().ConnectKind(bridge, kind);

    auto loading = ZTView::Create();
    std::weak_ptr<ZTView> weakLoading = loading;
    loading->SetBoardId(int32_t(kBrowserBridgeModuleKey));
    auto loadingEvents = [weakLoading](ZTEvent& e) -> uint32_t { return OnLoadingViewEvent(e, weakLoading); };
    for (uint32_t kind : {ViewAttachedEvent.Get(), ViewDetachedEvent.Get()})
        loading->GetEventSender().ConnectKind(loadingEvents, kind);
    // With no path set the property stays absent, and the loading view attaches without opening a
    // page.
    ZTString loadingPage;
    if (GetLoadingPagePath(loadingPage)) SetViewString(loading, PropLoadingPagePath, loadingPage);

    auto container = RDWebViewContainerView::Create();
    const SRect bounds = container->GetBounds();
    browser->SetIdentifier(BrowserViewId);
    browser->SetVisible(true);
    browser->SetEnabled(true);
    browser->SetFrame(bounds);
    browser->SetResizeFlags(15);
    container->AddSubview(browser);
    loading->SetVisible(false);
    loading->SetEnabled(true);
    loading->SetFrame(bounds);
    loading->SetResizeFlags(15);
    container->AddSubview(loading);
    std::weak_ptr<ZTView> weakContainer = container;
    auto visibility = [weakContainer](ZTEvent& e) -> uint32_t { return OnContainerVisibilityChanged(e, weakContainer); };
    for (uint32_t kind : {VisibilityChangedEvent.Get(), EnabledChangedEvent.Get()})
        container->GetEventSender().ConnectKind(visibility, kind);
    // Weak in both directions, so the links keep no view alive; the container holds its children
    // as subviews. Until these lines have run, Linked returns null and an event that needs a
    // partner view skips that part.
    SetViewWeakReference(container, PropBrowserView, browser);
    SetViewWeakReference(container, PropLoadingView, loading);
    SetViewWeakReference(browser, PropContainerView, container);
    SetViewWeakReference(loading, PropContainerView, container);
    return container;
}

// Returns 0 when the view is gone and for everything except board messages, so attach, detach and
// visibility events go on to other handlers.
uint32_t RDWebViewContainerView::HandleBridgeNotification(ZTEvent& event, const std::weak_ptr<ZTView>& weak) {
    auto browser = weak.lock();
    if (!browser) return 0;
    const uint32_t kind = event.GetKind();
    if (kind == BoardMessageEvent) {
        // The notification comes from the library's frames, which no exception may cross.
        try {
            return HandleBoardMessage(browser, event);
        } catch (...) {
            return 1;
        }
    }
    // Readiness is recorded before the waiting address is opened. A file address skips the loading
    // view; any other hides the browser view behind it until didComplete arrives.
    if (kind == ViewAttachedEvent) {
        SetBridgeReady(browser, 1);
        ZTString pending;
        if (GetViewString(browser, PropPendingUrl, pending)) {
            if (!IsFileUrl(pending)) ShowLoadingView(browser);
            NavigateWebView(browser, pending);
        }
    } else if (kind == ViewDetachedEvent) {
        SetBridgeReady(browser, 0);
    } else if (kind == VisibilityChangedEvent || kind == EnabledChangedEvent) {
        ActivateBrowserCommands(browser);
    }
    return 0;
}

// Notifications sent by the browser view arrive here. Those for the navigation bar stop at this
// view with a result of 1; page-loaded and console notifications go on through the base class.
uint32_t RDWebViewContainerView::HandleEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == ControlNotificationEvent) {
        const uint64_t sender = GetSenderId(event);
        if (sender == NotifyShowNavigationBar.Get()) {
            bool show = false;
            event.GetParameters().GetValue(ParamShowBar, show);
            SetNavigationBarShown(show);
            return 1;
        }
        if (sender == NotifyCanGoBack.Get() || sender == NotifyCanGoForward.Get()) {
            // The buttons exist only while the bar is shown, so the state is dropped otherwise.
            // Newly made buttons start enabled.
            if (IsNavigationBarShown()) {
                bool can = false;
                event.GetParameters().GetValue(ParamCanGo, can);
                if (auto button = FindViewById(sender == NotifyCanGoBack.Get() ? BackButtonId : ForwardButtonId))
                    button->SetEnabled(can);
            }
            return 1;
        }
        return ZTView::HandleEvent(event);
    }
    if (kind == CommandQueryEvent || kind == CommandExecuteEvent) {
        ZTCommandEventParameter command(event);
        const uint32_t id = command.GetCommand();
        if (id == CommandGoBack || id == CommandGoForward || id == CommandRedraw) {
            // A query enables all three commands whatever the history holds; the Back and Forward
            // buttons are greyed separately, by the notifications above.
            if (kind == CommandQueryEvent) {
                command.SetEnabled(1);
                command.WriteTo(event);
                return 1;
            }
            auto self = GetSelf();
            if (id == CommandGoBack)
                GoBackInWebView(self);
            else if (id == CommandGoForward)
                GoForwardInWebView(self);
            else
                RedrawWebView(self);
            return 1;
        }
    }
    return ZTView::HandleEvent(event);
}

void RDWebViewContainerView::SetNavigationBarShown(bool shown) {
    // Acting only on a change keeps a repeated notification from adding a second set of buttons.
    if (shown == IsNavigationBarShown()) return;
    m_navigationBarShown = shown ? 1 : 0;
    const SRect bounds = GetBounds();
    const int32_t barHeight = ScaleY(28);
    if (shown) {
        // At a scale of 1 with bounds starting at 0, the buttons run from 2 to 26 down the 28-high
        // bar, and across from 8 to 40, 42 to 74 and 80 to 112.
        const int32_t h = ScaleY(24), w = ScaleY(32);
        const int32_t top = bounds.top + barHeight / 2 - h / 2;
        int32_t left = ScaleX(8);
        AddSubview(MakeButton(0x120003, CommandGoBack, BackButtonId, SRect{left, top, left + w, top + h}));
        left += w + ScaleX(2);
        AddSubview(MakeButton(0x120002, CommandGoForward, ForwardButtonId, SRect{left, top, left + w, top + h}));
        left += w + ScaleX(6);
        AddSubview(MakeButton(0x120004, CommandRedraw, ReloadButtonId, SRect{left, top, left + w, top + h}));
    } else {
        for (uint32_t id : {BackButtonId.Get(), ForwardButtonId.Get(), ReloadButtonId.Get()})
            if (auto button = FindViewById(id)) button->RemoveFromParent();
    }
    if (auto browser = FindViewById(BrowserViewId)) {
        // The frame is worked out from the full bounds each time, so hiding the bar gives the
        // browser view its whole area back. The loading view keeps its frame and covers the bar's
        // strip too.
        SRect frame = bounds;
        if (shown) frame.top += barHeight;
        browser->SetFrame(frame);
    }
}

// ---- Operations on web views ----

bool IsWebViewNavigationBarShown(const std::shared_ptr<ZTView>& view) {
    auto container = std::dynamic_pointer_cast<RDWebViewContainerView>(view);
    return container && container->IsNavigationBarShown();
}

// This and the next two send a single word to the browser view; the page moves later, and the
// outcome comes back as board messages.
void GoBackInWebView(const std::shared_ptr<ZTView>& container) { Tell(Linked(container, PropBrowserView), Text("goback")); }
void GoForwardInWebView(const std::shared_ptr<ZTView>& container) {
    Tell(Linked(container, PropBrowserView), Text("goforward"));
}
void RedrawWebView(const std::shared_ptr<ZTView>& container) { Tell(Linked(container, PropBrowserView), Text("redraw")); }

void SetBridgeReady(const std::shared_ptr<ZTView>& view, uint32_t ready) { SetViewUInt(view, PropBridgeReady, ready); }

// 0 also when the property was never set, as on a view that has not been attached yet.
uint32_t IsBridgeReady(const std::shared_ptr<ZTView>& view) {
    uint32_t ready = 0;
    GetViewUInt(view, PropBridgeReady, ready);
    return ready;
}

// Takes the browser view, not the container. The loading view is shown before the browser view is
// hidden, and HandleDidComplete reverses both.
void ShowLoadingView(const std::shared_ptr<ZTView>& browser) {
    if (!browser) return;
    if (auto container = Linked(browser, PropContainerView))
        if (auto loading = Linked(container, PropLoadingView)) loading->SetVisible(true);
    browser->SetVisible(false);
}

// A hidden or disabled browser view must not take the edit commands, so its own state and that of
// its parents are checked first.
void ActivateBrowserCommands(const std::shared_ptr<ZTView>& browser) {
    auto dispatcher = DispatcherOf(browser);
    if (dispatcher && browser->IsEffectivelyEnabled() && browser->IsEffectivelyVisible()) dispatcher->Activate();
}

// Prepares the loading view each time it attaches to a window. The page opens whether or not the
// relate step could run.
uint32_t OnLoadingViewEvent(ZTEvent& event, const std::weak_ptr<ZTView>& weak) {
    auto loading = weak.lock();
    if (!loading) return 0;
    if (event.GetKind() == ViewAttachedEvent) {
        SetBridgeReady(loading, 1);
        // The loading page lives in its container's page process: no web process of its own. The bridge
        // knows a board by its item in the window, not by the view's board kind.
        if (auto container = Linked(loading, PropContainerView))
            if (auto browser = Linked(container, PropBrowserView); browser && browser->GetBoardWindow()) {
                // Sent before the loading page opens, and only if the browser view has its board
                // window by now. A window whose control identifier is 1001 gives "relate 1001".
                ZTString relate, id;
                ZTString::Format(id, Text("%d"), ZTStringFormatParameter(int32_t(GetDlgCtrlID(browser->GetBoardWindow()))));
                relate = Joined("relate ", id);
                Tell(loading, relate);
            }
        ZTString page;
        if (GetViewString(loading, PropLoadingPagePath, page) && IsExistingFile(page))
            NavigateWebView(loading, MakeFileUrl(page));
    } else if (event.GetKind() == ViewDetachedEvent) {
        SetBridgeReady(loading, 0);
    }
    return 0;
}

uint32_t OnContainerVisibilityChanged(ZTEvent&, const std::weak_ptr<ZTView>& weak) {
    auto container = weak.lock();
    // The container is tested, not the browser view, so the dispatcher is activated even while the
    // loading view stands in. OnBrowserEditCommand checks the browser view itself when a command
    // is queried.
    if (!container || !container->IsEffectivelyEnabled() || !container->IsEffectivelyVisible()) return 0;
    if (auto dispatcher = DispatcherOf(Linked(container, PropBrowserView))) dispatcher->Activate();
    return 0;
}

// Serves both the query and the execution of an edit command. For Copy, the query sends
// "commandstate copy" and the execution sends "command copy".
uint32_t OnBrowserEditCommand(ZTEvent& event, const std::weak_ptr<ZTView>& weak) {
    auto browser = weak.lock();
    if (!browser) return 0;
    ZTCommandEventParameter command(event);
    const char* word = nullptr;
    for (const EditWord& entry : kEditWords) {
        // The delete number is read again here, so after ReleaseWebViewGlobals it is 0 and the row
        // no longer matches.
        const uint32_t id = entry.command == &EditDeleteCommand ? GetBrowserDeleteCommand() : entry.command->Get();
        if (id != 0 && id == command.GetCommand()) word = entry.word;
    }
    // 0 leaves a command that is not in the table to other handlers.
    if (!word) return 0;
    if (event.GetKind() == CommandQueryEvent) {
        // Only the page knows whether there is, say, a selection to copy, so it is asked. Without
        // a "true" the command is not enabled here, yet the query still counts as handled.
        if (browser->IsEffectivelyEnabled() && browser->IsEffectivelyVisible()) {
            ZTString reply;
            browser->SendBoardCommand(reply, Joined("commandstate ", Text(word)));
            if (reply.GetView() == u"true") {
                command.SetEnabled(1);
                command.WriteTo(event);
            }
        }
        return 1;
    }
    Tell(browser, Joined("command ", Text(word)));
    return 1;
}

} // namespace Zantor::Rhodane
