#pragma once
// The Windows side of one framework window, with the table of callbacks the window procedure calls.
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "framework/foundation/ZTString.h"
#include "win32compat/Windows.h"

struct IDropTarget;

namespace Zantor {
class ZTWindow;
}

namespace Zantor::Legacy {

struct SPlatformWindow;
struct SPlatformNotification;

using PlatformWindowCallback = int (*)(SPlatformWindow*, SPlatformNotification*);

struct SPlatformWindowCallbacks {
    int (*created)(SPlatformWindow*);      // 0
    PlatformWindowCallback close;          // 1
    PlatformWindowCallback systemCommand;  // 2
    PlatformWindowCallback showActivate;   // 3
    PlatformWindowCallback moveSize;       // 4
    PlatformWindowCallback hitTest;        // 5
    PlatformWindowCallback draw;           // 6
    PlatformWindowCallback mouse;          // 7
    PlatformWindowCallback dropTarget;     // 8
    PlatformWindowCallback keyboard;       // 9
    PlatformWindowCallback inputMethod;    // 10
    PlatformWindowCallback gesture;        // 11
    PlatformWindowCallback timer;          // 12
    PlatformWindowCallback tooltipText;    // 13
    PlatformWindowCallback boardMessage;   // 14
    int (*windowEvent)(SPlatformWindow*, uint32_t word);  // 15
    PlatformWindowCallback scaleQuery;     // 16

    // Every entry null; a window clears the table before it fills all of it.
    void Clear() noexcept { *this = SPlatformWindowCallbacks{}; }
};

struct SModalLoopState {
    int ended = 0;
    intptr_t result = 0;
    // Set when the window let go of the loop at its destruction: the record may be freed before the loop
    // unwinds.
    int detached = 0;
};

struct STrackSize {
    int32_t given = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct SBoardEntry {
    int32_t enabled = 0;
    int32_t isPlugInBoard = 0;
};

struct SPlatformWindow {
    SPlatformWindowCallbacks callbacks{};
    int32_t level = 0;
    uint32_t styleFlags = 0;
    int32_t kind = 0;
    uint32_t options = 0;
    SPlatformWindow* child = nullptr;
    SPlatformWindow* parent = nullptr;
    ZTWindow* frameworkWindow = nullptr;
    HWND handle = nullptr;
    int32_t paintedOnce = 0;
    int32_t destroying = 0;
    int32_t released = 0;
    int32_t procedureWord = 0;
    int32_t timerRunning = 0;
    SModalLoopState* modalState = nullptr;
    IDropTarget* dropTarget = nullptr;
    STrackSize minimumTrackSize;
    STrackSize maximumTrackSize;
    int32_t mouseTransparent = 0;
    int32_t visibilityOverrideCount = 0;
    int32_t visibilityOverrideValue = 0;
    int32_t showPending = 1;
    ZTString title;
    ZTString secondText;
    int32_t clipboardViewerJoined = 0;
    HWND nextClipboardViewer = nullptr;
    int32_t backBufferValid = 0;
    std::map<int32_t, int32_t> tooltipIds;
    // Ids below the end that were given back, so that the smallest free id is found without a search.
    std::set<int32_t> freeTooltipIds;
    int32_t tooltipIdEnd = 1;
    int32_t boardsDisabled = 0;
    std::map<int32_t, SBoardEntry> boards;
    int32_t boardCount = 0;
    std::shared_ptr<void> dialController;
};

// Style flags of the record.
enum : uint32_t {
    kWindowResizable = 0x02,
    kWindowCaption = 0x04,
    kWindowSystemMenu = 0x10,
    kWindowMinimizeBox = 0x20,
    kWindowMaximizeBox = 0x40,
    kWindowLayered = 0x80,
    kWindowNoShadow = 0x200,
};

inline constexpr int32_t kMainWindowKind = 2;
inline constexpr int32_t kTitledWindowKind = 7;

} // namespace Zantor::Legacy
