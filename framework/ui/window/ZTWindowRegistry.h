/*
 * Declares the payload of a call to an in-process board, and a registry holding window lists
 * together with tables of handlers looked up by a numeric key. The static functions can be called
 * with no instance at hand, while the plain members need the pointer from Get, which callers test
 * for null first. Ownership is mixed: the main window list, menus and modules are held by shared
 * pointer, the per-kind lists hold raw records, and the key and last activated windows are weak. A
 * panel call goes from a window through FindPanelHandler into the handler, and its answer returns
 * as the payload's result text.
 */
#pragma once
// The one process-wide record of the application's windows: every window whose platform window exists,
// the per-kind lists in activation order, the key window, the active and modal-mode state, the
// application menu, and the handlers other subsystems register (notifications, drawing surfaces, hosted
// panels). UI thread only; every query answers empty or 0 without the registry.
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>

#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

namespace Legacy {
struct SPlatformWindow;
}

class ZTCommandShortcut;
class ZTGraphicContext;
class ZTMenu;
class ZTModule;
class ZTView;
class ZTWindow;

// The calls a window makes of an in-process board; the attach call carries the view identifier as value.
extern ZTIdentifier BoardCreateFunction;
// Sent with the item's id as value, before the platform item itself is destroyed.
extern ZTIdentifier BoardDestroyFunction;
// The text-taking constructor below fills this one in by itself.
extern ZTIdentifier BoardTellFunction;
extern ZTIdentifier BoardAttachFunction;

// The payload of a call to an in-process board; the handler writes the result text and answers nonzero.
class ZTWindowCustomBoardFunctionParameter {
public:
    // Leaves the value at 0, which suits the create call: the key says which board, and the answer
    // comes back as text.
    ZTWindowCustomBoardFunctionParameter(Legacy::SPlatformWindow* window, uint32_t boardId, uint32_t function)
        : m_window(window), m_boardId(boardId), m_function(function) {}
    ZTWindowCustomBoardFunctionParameter(Legacy::SPlatformWindow* window, uint32_t boardId, int32_t value,
                                         uint32_t function)
        : m_window(window), m_boardId(boardId), m_value(value), m_function(function) {}
    // The type of the last argument picks the constructor: a ZTString makes this a tell call,
    // anything that converts to uint32_t names its function explicitly.
    ZTWindowCustomBoardFunctionParameter(Legacy::SPlatformWindow* window, uint32_t boardId, int32_t value,
                                         const ZTString& argument)
        : m_window(window), m_boardId(boardId), m_value(value), m_function(BoardTellFunction.Get()), m_argument(argument) {}
    virtual ~ZTWindowCustomBoardFunctionParameter() = default;

    Legacy::SPlatformWindow* GetWindow() const noexcept { return m_window; }
    uint32_t GetBoardId() const noexcept { return m_boardId; }
    int32_t GetValue() const noexcept { return m_value; }
    uint32_t GetFunction() const noexcept { return m_function; }
    const ZTString& GetArgumentText() const noexcept { return m_argument; }
    // Returned by value, so the text outlives the payload, which callers keep on the stack.
    ZTString GetResultText() const { return m_result; }
    void SetResultText(const ZTString& text) { m_result = text; }

private:
    // A borrowed record; this class neither creates nor frees it.
    Legacy::SPlatformWindow* m_window = nullptr;
    uint32_t m_boardId = 0;
    int32_t m_value = 0;
    uint32_t m_function = 0;
    ZTString m_argument;
    ZTString m_result;
};

using PanelHandler = std::function<int32_t(ZTWindowCustomBoardFunctionParameter&)>;
using NotificationHandler = std::function<void(uint32_t key, Legacy::SPlatformWindow* record)>;
using SurfaceFactory =
    std::function<std::shared_ptr<ZTGraphicContext>(Legacy::SPlatformWindow* record, uint32_t viewId)>;

class ZTWindowRegistry {
public:
    using RecordList = std::list<Legacy::SPlatformWindow*>;

    // Both pointers are shared, so an entry keeps its module and the optional owner alive while it
    // stays in the map. A shared_ptr<void> still runs the deleter it was created with, so the
    // owner may be of whatever type.
    struct SPanelModule {
        std::shared_ptr<ZTModule> module;
        std::shared_ptr<void> owner;
    };
    struct SPanelHandler {
        PanelHandler handler;
        int32_t drawable = 0;
    };

    ZTWindowRegistry();
    // Two copies would each hold their own idea of the key window and the modal mode. The scoped
    // connections below could not be copied in any case.
    ZTWindowRegistry(const ZTWindowRegistry&) = delete;
    ZTWindowRegistry& operator=(const ZTWindowRegistry&) = delete;
    virtual ~ZTWindowRegistry();

    // Starts the platform's window support and installs the hooks lower folders left.
    static void Create();
    static void Destroy();
    static ZTWindowRegistry* Get() noexcept;

    static void AddToList(Legacy::SPlatformWindow* record, RecordList* list);
    static void RemoveFromList(Legacy::SPlatformWindow* record, RecordList* list);

    static std::shared_ptr<ZTWindow> GetMainWindow();
    static std::shared_ptr<ZTWindow> GetFocusedWindow();
    static std::shared_ptr<ZTWindow> GetCaptureWindow();
    static std::shared_ptr<ZTView> GetCaptureView();
    static std::shared_ptr<ZTWindow> GetKeyWindow();
    static bool HasCapture();
    static bool IsModalMode();
    static int32_t IsQuiet();

    static void UpdateKeyWindow();
    static void SetApplicationActive(bool active);
    static void UpdateEnabledStates();
    static void RefreshAll();
    static void SetApplicationMenu(const std::shared_ptr<ZTMenu>& menu, const std::shared_ptr<ZTMenu>& secondMenu);
    static void SetApplicationShortcuts(const std::shared_ptr<ZTCommandShortcut>& shortcuts);
    static void SetMenuKeyMode(bool on, int32_t value);
    static void SendMenuState(uint32_t value);
    static uint32_t OfferMenuKey(uint16_t key);
    static int32_t KeyWindowHandlesKey(ZTEvent& key);
    static int32_t KeyWindowMenuTakesKey(ZTEvent& key);
    static bool CaptureViewTakesKeys();
    static std::shared_ptr<ZTView> GetKeyCaptureView();
    static void PostNoKeyWindow();
    static void RegisterNotificationHandler(uint32_t key, NotificationHandler handler);
    static void RegisterSurfaceFactory(uint32_t kind, SurfaceFactory factory);
    // For one key a module wins over a handler: creating a panel and calling its function both ask
    // for the module first.
    static void RegisterPanelModule(uint32_t key, const std::shared_ptr<ZTModule>& module,
                                    const std::shared_ptr<void>& owner = nullptr);
    static void RegisterPanelHandler(uint32_t key, PanelHandler handler, bool drawable);
    static void NotifyQuit();

    // Members.
    const std::list<std::shared_ptr<ZTWindow>>& GetAllWindows() const noexcept { return m_all; }
    // These hand out the live lists, not copies. Erasing a record invalidates iterators to that
    // record, so a loop that may close windows has to step on before it acts.
    RecordList& GetModalDialogs() noexcept { return m_modalDialogs; }
    RecordList& GetPopups() noexcept { return m_popups; }
    RecordList& GetKeyCandidates() noexcept { return m_keyCandidates; }
    RecordList& GetDocumentWindows() noexcept { return m_documentWindows; }
    RecordList& GetOrdinaryWindows() noexcept { return m_ordinaryWindows; }
    RecordList* ListOfKind(int32_t kind) noexcept;
    // Null once the window is gone; holding the result keeps the window alive.
    std::shared_ptr<ZTWindow> GetLastActivated() const { return m_lastActivated.lock(); }
    void SetLastActivated(const std::shared_ptr<ZTWindow>& window) { m_lastActivated = window; }
    std::shared_ptr<ZTWindow> GetStoredKeyWindow() const { return m_keyWindow.lock(); }
    void ClearKeyWindow() { m_keyWindow.reset(); }
    bool IsApplicationActive() const noexcept { return m_applicationActive != 0; }
    bool IsClosing() const noexcept { return m_closing != 0; }
    const std::shared_ptr<ZTMenu>& GetApplicationMenu() const noexcept { return m_menu; }
    const std::shared_ptr<ZTMenu>& GetSecondMenu() const noexcept { return m_secondMenu; }
    const std::shared_ptr<ZTCommandShortcut>& GetShortcuts() const noexcept { return m_shortcuts; }
    const NotificationHandler* FindNotificationHandler(uint32_t key) const;
    const SurfaceFactory* FindSurfaceFactory(uint32_t kind) const;
    const SPanelModule* FindPanelModule(uint32_t key) const;
    const SPanelHandler* FindPanelHandler(uint32_t key) const;

private:
    // ZTWindow::HandleEvent writes m_modalMode directly when modal events arrive.
    friend class ZTWindow;

    // Owning references: dropping an entry may destroy its window, so ZTWindow::Close holds a
    // reference of its own first.
    std::list<std::shared_ptr<ZTWindow>> m_all;
    // Raw pointers that keep nothing alive; a record has to leave these lists before it is freed.
    RecordList m_modalDialogs;
    RecordList m_popups;
    RecordList m_keyCandidates;
    RecordList m_documentWindows;
    RecordList m_ordinaryWindows;
    std::weak_ptr<ZTWindow> m_lastActivated;
    std::weak_ptr<ZTWindow> m_keyWindow;
    // Starts at 1, so the application counts as active until told otherwise.
    int32_t m_applicationActive = 1;
    std::shared_ptr<ZTMenu> m_menu;
    std::shared_ptr<ZTMenu> m_secondMenu;
    std::shared_ptr<ZTCommandShortcut> m_shortcuts;
    // A flag, not a nesting depth: HandleEvent writes 1 on begin and 0 on end.
    int32_t m_modalMode = 0;
    int32_t m_closing = 0;
    // std::map entries do not move, so a pointer to one stays valid while other keys are
    // registered.
    std::map<uint32_t, SPanelModule> m_panelModules;
    std::map<uint32_t, SPanelHandler> m_panelHandlers;
    std::map<uint32_t, NotificationHandler> m_notificationHandlers;
    std::map<uint32_t, SurfaceFactory> m_surfaceFactories;
    // Declared last and so destroyed first: a scoped connection disconnects in its destructor,
    // before the lists and maps above go.
    boost::signals2::scoped_connection m_modalBegin;
    boost::signals2::scoped_connection m_modalEnd;
};

void SetFocusedInputMethodOpen(bool open);
bool IsFocusedInputMethodOpen();

} // namespace Zantor
