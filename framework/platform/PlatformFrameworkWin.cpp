#include "framework/platform/PlatformFrameworkWin.h"

#include <cstdio>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTXmlText.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/graphics/text/ZTGdiplus.h"
#include "framework/platform/DropTargetWin.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/platform/PlatformWindowOpsWin.h"
#include "framework/platform/PlatformWindowWin.h"
#include "framework/platform/RadialControllerWin.h"
#include "framework/platform/RadialMenuWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/platform/WindowTableWin.h"
#include "win32compat/user/ClipboardViewer.h"
#include "win32compat/user/CommonControls.h"
#include "win32compat/user/LayeredWindows.h"
#include "win32compat/kernel/Modules.h"
#include "win32compat/ole/Ole.h"
#include "win32compat/shell/Shell.h"
#include "win32compat/gdi/StockObjects.h"
#include "win32compat/kernel/SystemInfo.h"
#include "win32compat/kernel/Threads.h"
#include "win32compat/kernel/VersionInfo.h"

namespace Zantor::Legacy {

namespace {

constexpr const char16_t* kShadowedSuffix = u"-{2d7f0c61-84b3-4e9a-b1d5-7a60e3c9f241}";
constexpr const char16_t* kPlainSuffix = u"-{91e4b7a2-0c5d-4f68-8e13-d2a9c47b6f05}";
constexpr const char16_t* kAnchorSuffix = u"-{5b08d3e7-6a21-4c9f-a4e0-13f8b2d65c7a}";
constexpr const char16_t* kChildSuffix = u"-{c3a56f10-9d4e-4b27-8f61-e0b72a4d193c}";

enum ClassIndex { kMain, kShadowed, kPlain, kAnchor, kChild, kClassCount };

struct FrameworkState {
    bool initialised = false;
    bool oldSystem = false;
    ATOM atoms[kClassCount] = {};
    std::u16string names[kClassCount];
    HHOOK keyboardHook = nullptr;
    HHOOK mouseHook = nullptr;
    BYTE keys[256] = {};
    uint32_t buttons = 0;
    POINT mouse{};
    bool productNameRead = false;
    ZTString productName;
};

FrameworkState& State() {
    static FrameworkState s;
    return s;
}

[[noreturn]] void Fail(int16_t code, const char* text) { throw ZTException(code, __FILE__, __LINE__, text); }

LRESULT CALLBACK KeyboardHook(int code, WPARAM wParam, LPARAM lParam) {
    auto& s = State();
    if ((code == HC_ACTION || code == HC_NOREMOVE) && wParam < 256) {
        s.keys[wParam] = (static_cast<uint32_t>(lParam) >> 31) ? 0 : 0x80;
        auto side = [&](int left, int right) {
            s.keys[left] = GetKeyState(left) < 0 ? 0x80 : 0;
            s.keys[right] = GetKeyState(right) < 0 ? 0x80 : 0;
        };
        if (wParam == VK_SHIFT) side(VK_LSHIFT, VK_RSHIFT);
        if (wParam == VK_CONTROL) side(VK_LCONTROL, VK_RCONTROL);
        if (wParam == VK_MENU) side(VK_LMENU, VK_RMENU);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK MouseHook(int code, WPARAM wParam, LPARAM lParam) {
    auto& s = State();
    if ((code == HC_ACTION || code == HC_NOREMOVE) && lParam) {
        auto* info = reinterpret_cast<const MOUSEHOOKSTRUCTEX*>(lParam);
        s.mouse = info->pt;
        auto set = [&](int bit, bool down) {
            if (down) s.buttons |= 1u << bit;
            else s.buttons &= ~(1u << bit);
        };
        switch (wParam) {
        case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_NCLBUTTONDOWN: case WM_NCLBUTTONDBLCLK: set(0, true); break;
        case WM_LBUTTONUP: case WM_NCLBUTTONUP: set(0, false); break;
        case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: case WM_NCRBUTTONDOWN: case WM_NCRBUTTONDBLCLK: set(1, true); break;
        case WM_RBUTTONUP: case WM_NCRBUTTONUP: set(1, false); break;
        case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: case WM_NCMBUTTONDOWN: case WM_NCMBUTTONDBLCLK: set(2, true); break;
        case WM_MBUTTONUP: case WM_NCMBUTTONUP: set(2, false); break;
        case WM_XBUTTONDOWN: case WM_XBUTTONDBLCLK: case WM_NCXBUTTONDOWN: case WM_NCXBUTTONDBLCLK:
        case WM_XBUTTONUP: case WM_NCXBUTTONUP: {
            int which = HIWORD(info->mouseData);
            if (which == 1 || which == 2) {
                bool up = wParam == WM_XBUTTONUP || wParam == WM_NCXBUTTONUP;
                set(2 + which, !up);
            }
            break;
        }
        default: break;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void UnregisterAll(FrameworkState& s) {
    const int order[] = {kAnchor, kChild, kPlain, kShadowed, kMain};
    for (int i : order) {
        if (s.atoms[i]) UnregisterClassW(s.names[i].c_str(), GetModuleHandleW(nullptr));
        s.atoms[i] = 0;
    }
}

HWND CreateAnchors(HWND main) {
    auto& s = State();
    HWND owner = main;
    for (int level = 1; level < kWindowLevelCount; ++level) {
        HWND anchor = CreateWindowExW(WS_EX_LAYERED, s.names[kAnchor].c_str(), u"", WS_POPUP | WS_VISIBLE, 0, 0, 1, 1,
                                      owner, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!anchor) return nullptr;
        SetLayeredWindowAttributes(anchor, 0, 0, LWA_ALPHA);
        SetLevelAnchor(level, anchor);
        owner = anchor;
    }
    return owner;
}

} // namespace

bool IsPlatformFrameworkStarted() noexcept { return State().initialised; }

const char16_t* GetChildClassSuffix() noexcept { return kChildSuffix; }
ATOM GetChildClassAtom() noexcept { return State().atoms[kChild]; }

ATOM RegisterFrameworkClass(UINT style, WNDPROC procedure, const WCHAR* name, HCURSOR cursor, HICON icon,
                            HICON smallIcon, HBRUSH brush, const WCHAR* menuName) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = cursor;
    wc.hIcon = icon;
    wc.hIconSm = smallIcon;
    wc.hbrBackground = brush;
    wc.lpszMenuName = menuName;
    wc.lpszClassName = name;
    return RegisterClassExW(&wc);
}

void StartPlatformFramework() {
    auto& s = State();
    if (s.initialised) return;
    SPlatformApplication* app = GetPlatformApplication();
    if (!app || app->applicationId.GetLength() == 0) Fail(1, "no platform application");
    InstallResourceServices();
    InstallResourceImageServices();
    InstallResourceMenuReaders();
    InstallPlatformServices();
    if (!InitializeXml()) Fail(1, "the XML library did not start");
    // GDI+ first, then the standard fonts; the end undoes both in the other order. The fonts are kept
    // under identifiers: a process without the identifier registry (the window layer's own tests) has none.
    StartGdiplus();
    if (ZTIdentifierRegistry::GetInstance()) {
        try {
            CreateFontManager();
        } catch (...) {
            ShutdownGdiplus();
            throw;
        }
    }
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(hr)) Fail(1, "CoInitializeEx failed");
    if (FAILED(OleInitialize(nullptr))) Fail(1, "OleInitialize failed");
    InitCommonControls();
    if (IsRadialControllerAvailable() && InitializeWindowsRuntimeBridge()) InitializeDial();

    std::u16string id(app->applicationId.GetView());
    s.names[kMain] = id;
    s.names[kShadowed] = id + kShadowedSuffix;
    s.names[kPlain] = id + kPlainSuffix;
    s.names[kAnchor] = id + kAnchorSuffix;
    s.names[kChild] = id + kChildSuffix;
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    // The framework paints every pixel from its back buffer.
    auto brush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    struct Spec {
        UINT style;
        WNDPROC proc;
        bool icon;
    };
    const Spec specs[kClassCount] = {{CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, WindowProc, true},
                                     {CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_DROPSHADOW, WindowProc, true},
                                     {CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, WindowProc, true},
                                     {CS_VREDRAW | CS_HREDRAW, AnchorWindowProc, false},
                                     {CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, ChildWindowProc, false}};
    for (int i = 0; i < kClassCount; ++i) {
        s.atoms[i] = RegisterFrameworkClass(specs[i].style, specs[i].proc, s.names[i].c_str(), arrow,
                                            specs[i].icon ? GetApplicationIcon() : nullptr, nullptr, brush, nullptr);
        if (!s.atoms[i]) {
            UnregisterAll(s);
            OleUninitialize();
            Fail(1, "a window class could not be registered");
        }
    }
    std::fill(std::begin(s.keys), std::end(s.keys), BYTE{0});
    s.keyboardHook = SetWindowsHookExW(WH_KEYBOARD, KeyboardHook, nullptr, GetCurrentThreadId());
    s.mouseHook = SetWindowsHookExW(WH_MOUSE, MouseHook, nullptr, GetCurrentThreadId());
    s.buttons = 0;
    GetCursorPos(&s.mouse);
    s.initialised = true;
    OSVERSIONINFOW os{};
    os.dwOSVersionInfoSize = sizeof os;
    s.oldSystem = GetVersionExW(&os) && os.dwPlatformId == VER_PLATFORM_WIN32_NT && os.dwMajorVersion <= 5;
}

void StopPlatformFramework() {
    auto& s = State();
    if (!s.initialised) return;
    if (s.keyboardHook) UnhookWindowsHookEx(s.keyboardHook);
    if (s.mouseHook) UnhookWindowsHookEx(s.mouseHook);
    s.keyboardHook = s.mouseHook = nullptr;
    DestroyTooltipWindow();
    ForgetCloseAtOuterLoop();
    UnregisterAll(s);
    if (IsRadialControllerAvailable()) {
        ReleaseDialMenuItems();
        UninitializeDial();
        TerminateWindowsRuntimeBridge();
    }
    OleUninitialize();
    DeleteFontManager();
    ShutdownGdiplus();
    s.initialised = false;
    s.productNameRead = false;
    s.productName = ZTString();
}

BYTE GetHookedKeyState(UINT virtualKey) noexcept { return virtualKey < 256 ? State().keys[virtualKey] : 0; }

void ClearHookedKeyState() noexcept {
    for (BYTE& k : State().keys) k = 0;
}
uint32_t GetHookedMouseButtons() noexcept { return State().buttons; }
POINT GetHookedMousePosition() noexcept { return State().mouse; }

void ComputeWindowStyles(int32_t kind, DWORD& style, DWORD& extendedStyle, uint32_t flags) {
    style = kind == kMainWindowKind ? WS_OVERLAPPED : WS_POPUP;
    extendedStyle = kind == kTitledWindowKind ? WS_EX_APPWINDOW : 0;
    if (flags & kWindowResizable) style |= WS_THICKFRAME;
    if ((flags & kWindowCaption) && !(kind == kTitledWindowKind && State().oldSystem)) style |= WS_CAPTION;
    if (flags & kWindowSystemMenu) style |= WS_SYSMENU;
    if (flags & kWindowMinimizeBox) style |= WS_SYSMENU | WS_MINIMIZEBOX;
    if (flags & kWindowMaximizeBox) style |= WS_SYSMENU | WS_MAXIMIZEBOX;
    if (flags & kWindowLayered) extendedStyle |= WS_EX_LAYERED;
}

bool IsFrameworkWindow(HWND window) {
    if (!window || !IsWindow(window)) return false;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId()) return false;
    auto atom = static_cast<ATOM>(GetClassLongW(window, GCW_ATOM));
    auto& s = State();
    return atom && (atom == s.atoms[kMain] || atom == s.atoms[kShadowed] || atom == s.atoms[kPlain]);
}

const ZTString& GetProductName() {
    auto& s = State();
    if (s.productNameRead) return s.productName;
    s.productNameRead = true;
    WCHAR path[261] = {};
    GetModuleFileNameW(nullptr, path, 260);
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (!size) return s.productName;
    std::vector<BYTE> data(size);
    if (!GetFileVersionInfoW(path, 0, size, data.data())) return s.productName;
    WORD* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), u"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation), &length) ||
        length < 4)
        return s.productName;
    char query[64];
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\ProductName", translation[0], translation[1]);
    std::u16string wide(query, query + std::char_traits<char>::length(query));
    WCHAR* text = nullptr;
    if (VerQueryValueW(data.data(), wide.c_str(), reinterpret_cast<LPVOID*>(&text), &length) && text) {
        int32_t n = 0;
        while (n < static_cast<int32_t>(length) && text[n]) ++n;
        s.productName = ZTString(text, n);
    }
    return s.productName;
}

SPlatformWindow* FindTopmostWindowOfLevel(SPlatformWindow* record) {
    if (!HasWindowHandle(record)) return record;
    SPlatformWindow* found = record;
    for (HWND h = GetWindow(record->handle, GW_HWNDPREV); h; h = GetWindow(h, GW_HWNDPREV)) {
        if (!IsFrameworkWindow(h) || !IsWindowVisible(h) || IsIconic(h)) continue;
        SPlatformWindow* r = RecordOfWindow(h);
        if (r && r->level == record->level) found = r;
    }
    return found;
}

SPlatformWindow* CreatePlatformWindow(const SPlatformWindowCallbacks& callbacks, int32_t level, uint32_t styleFlags,
                                      int32_t kind, uint32_t options, SPlatformWindow* parent,
                                      ZTWindow* frameworkWindow) {
    StartPlatformFramework();
    if (kind == kMainWindowKind && GetMainWindowHandle()) Fail(1, "a second main window");
    auto& s = State();
    auto* record = new SPlatformWindow;
    record->callbacks = callbacks;
    record->level = level;
    record->options = options;
    record->styleFlags = styleFlags;
    record->kind = kind;
    record->frameworkWindow = frameworkWindow;

    DWORD style = 0, extended = 0;
    ComputeWindowStyles(kind, style, extended, styleFlags);
    int cls = kShadowed;
    if (kind == kMainWindowKind) cls = kMain;
    else if ((styleFlags & (kWindowNoShadow | kWindowLayered)) || kind == kTitledWindowKind) cls = kPlain;

    HWND owner = nullptr;
    if (parent && parent->handle) {
        if (parent->child || parent->level != level || kind == kMainWindowKind) {
            delete record;
            Fail(2, "the parent window cannot take this window");
        }
        owner = parent->handle;
        parent->child = record;
        record->parent = parent;
    } else if (kind != kMainWindowKind) {
        owner = GetLevelAnchor(level);
    }
    auto unlink = [&] {
        if (record->parent) record->parent->child = nullptr;
        delete record;
    };
    HWND h = CreateWindowExW(extended, s.names[cls].c_str(), u"", style, 50, 50, 640, 480, owner, nullptr,
                             GetModuleHandleW(nullptr), record);
    if (!h) {
        unlink();
        Fail(1, "the window could not be created");
    }
    record->handle = h;
    auto abandon = [&](const char* why) {
        // The record must not be reached through the dying window any more.
        RemovePropW(h, kWindowRecordProperty);
        if (kind == kMainWindowKind) {
            if (record->clipboardViewerJoined) ChangeClipboardChain(h, record->nextClipboardViewer);
            APPBARDATA bar{};
            bar.cbSize = sizeof bar;
            bar.hWnd = h;
            SHAppBarMessage(ABM_REMOVE, &bar);
            SetMainWindowHandle(nullptr);
        }
        DestroyWindow(h);
        unlink();
        Fail(1, why);
    };
    if (kind == kMainWindowKind) {
        SetMainWindowHandle(h);
        SetWindowTextW(h, std::u16string(GetProductName().GetView()).c_str());
        record->nextClipboardViewer = SetClipboardViewer(h);
        record->clipboardViewerJoined = 1;
        // The anchors die with the main window that owns them; a later main window makes new ones.
        if (!IsWindow(GetLevelAnchor(1)) && !CreateAnchors(h)) abandon("an anchor window could not be created");
        APPBARDATA bar{};
        bar.cbSize = sizeof bar;
        bar.hWnd = h;
        bar.uCallbackMessage = WM_ZTAPPBARNOTIFY;
        SHAppBarMessage(ABM_NEW, &bar);
    }
    IDropTarget* target = CreateDropTarget(record);
    if (!target) abandon("the drop target could not be made");
    record->dropTarget = target;
    if (FAILED(RegisterDragDrop(h, target))) {
        record->dropTarget = nullptr;
        target->Release();
        abandon("the drop target could not be registered");
    }
    if (HasDialItems()) AttachDialController(record);
    BringLevelForward(record);
    return record;
}

void FreePlatformWindow(SPlatformWindow* record) {
    if (!record || record->released) return;
    record->released = 1;
    if (record->handle && record->destroying) {
        RemovePropW(record->handle, kWindowRecordProperty);
        record->handle = nullptr;
    } else {
        DestroyPlatformWindow(record, true);
    }
    record->dialController.reset();
    record->boards.clear();
    RemoveAllTooltips(record);
    record->title = ZTString();
    record->secondText = ZTString();
    if (record->dropTarget) {
        IDropTarget* target = record->dropTarget;
        record->dropTarget = nullptr;
        // A drag over the window holds the target past this: it must not reach the record freed below.
        DetachDropTarget(target);
        target->Release();
    }
    delete record;
}

} // namespace Zantor::Legacy
