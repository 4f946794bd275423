/*
 * Keeps one pixel surface for each top-level window that has been drawn to, and hands the changed
 * rectangles to the display when one is connected. Drawing in a child window lands in the surface
 * of its root, shifted by the child's client origin. Window facts are read under the window lock,
 * which is released before the surface lock is taken, so the two are not nested here. Other
 * functions copy surfaces, read a screen pixel from them or describe the top-level windows.
 */
#include "win32compat/user/Presenter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>

#include "win32compat/gdi/GdiText.h"
#include "win32compat/user/Desktop.h"
#include "win32compat/user/LayeredWindows.h"
#include "win32compat/user/Window.h"
#include "win32compat/user/WindowGone.h"

namespace w32c::presenter {
namespace {

// Call with Lock held. The map is never destroyed, so it can still be used while static objects
// are torn down at exit.
std::map<HWND, Surface>& Surfaces() {
    static auto* m = new std::map<HWND, Surface>;
    return *m;
}

// A display named by the environment is connected on the first drawing, once.
void ConnectFromEnvironmentOnce() {
    static std::atomic<bool> tried{false};
    // The exchange lets a single caller through, even when several threads draw for the first time
    // at once. The others go on without waiting for the connection.
    if (tried.exchange(true)) return;
    const char* name = std::getenv("DISPLAY");
    if (name && *name) display::Connect(name);
}

// Keeps the picture in the top left corner and fills new room with zeros. Rows are copied one by
// one because their length changes: at 4 bytes a pixel, row 1 starts at byte 400 when 100 wide and
// at byte 480 when 120 wide.
void Resize(Surface& s, int width, int height) {
    if (s.width == width && s.height == height) return;
    decltype(s.pixels) next(size_t(width) * size_t(height) * 4, 0);
    const int w = std::min(width, s.width), h = std::min(height, s.height);
    for (int y = 0; y < h; ++y)
        std::memcpy(next.data() + size_t(y) * size_t(width) * 4, s.pixels.data() + size_t(y) * size_t(s.width) * 4,
                    size_t(w) * 4);
    s.pixels.swap(next);
    s.width = width;
    s.height = height;
}

struct Geometry {
    HWND root = nullptr;
    int width = 0;
    int height = 0;
    POINT clientOrigin{};
    RECT clientBox{};
};

// Everything is relative to the root's window rectangle, which is also the surface's origin. A
// root at 100,100 with a client origin at 108,130 on the screen gives 8,30. The result is a
// snapshot, as the window may move once the lock is released.
bool GeometryOf(HWND hwnd, Geometry& g) {
    UserGuard lk(UserLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w || w->messageOnly) return false;
    Window* root = RootOf(w);
    const RECT wr = WindowRectOnScreenLocked(root);
    const POINT co = ClientOriginOnScreenLocked(w);
    g.root = root->hwnd;
    // Negative sizes become 0, since Resize turns them into an unsigned byte count.
    g.width = std::max(0, int(wr.right - wr.left));
    g.height = std::max(0, int(wr.bottom - wr.top));
    g.clientOrigin = POINT{co.x - wr.left, co.y - wr.top};
    g.clientBox = RECT{g.clientOrigin.x, g.clientOrigin.y, g.clientOrigin.x + (w->client.right - w->client.left),
                       g.clientOrigin.y + (w->client.bottom - w->client.top)};
    return true;
}

// A surface goes with its window, whether or not a display ever shows it.
void ForgetSurface(HWND window) {
    std::lock_guard<std::mutex> guard(Lock());
    // The map is keyed by root windows, so for a child that goes away this erases nothing.
    Surfaces().erase(window);
}

} // namespace

std::mutex& Lock() {
    static auto* m = new std::mutex;
    return *m;
}

// Calls fn with the surface lock held, so fn must not call anything here that takes Lock, such as
// CopySurface. It answers false when the window is unknown or message-only, and true even if fn
// drew nothing.
bool WithWindowPixels(HWND hwnd, Content content,
                      const std::function<RECT(Canvas& canvas, POINT clientOrigin, RECT clientBox)>& fn) {
    ConnectFromEnvironmentOnce();
    // Outside both locks: adding takes the window lock. Surfaces are made only here.
    static const bool listening = (AddWindowGoneListener(&ForgetSurface), true);
    (void)listening;
    Geometry g;
    if (!GeometryOf(hwnd, g)) return false;
    std::lock_guard<std::mutex> guard(Lock());
    Surface& s = Surfaces()[g.root];
    // The surface takes on a new window size only here, at the next drawing; until then it keeps
    // the old one.
    Resize(s, g.width, g.height);
    if (content == Content::Layered) s.perPixelAlpha = true;
    Canvas canvas = s.GetCanvas();
    RECT touched = fn(canvas, g.clientOrigin, g.clientBox);
    // An empty rectangle means nothing was drawn: the surface is not marked as having content, and
    // the display is not told.
    if (IsRectEmpty(&touched)) return true;
    s.hasContent = true;
    ++s.presents;
    if (display::ConnectedLocked()) display::PutLocked(g.root, touched);
    return true;
}

void SetConstantAlpha(HWND hwnd, BYTE alpha) {
    Geometry g;
    if (!GeometryOf(hwnd, g)) return;
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Surfaces().find(g.root);
    // Without a surface nothing is stored, and none is made for the sake of the alpha.
    if (it != Surfaces().end()) it->second.constantAlpha = alpha;
}

// Copies all the pixels, so the caller can work on them without the lock. When it answers false,
// both outputs are untouched.
bool CopySurface(HWND hwnd, Surface& out, RECT* clientInSurface) {
    Geometry g;
    if (!GeometryOf(hwnd, g)) return false;
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Surfaces().find(g.root);
    if (it == Surfaces().end()) return false;
    out = it->second;
    if (clientInSurface) *clientInSurface = g.clientBox;
    return true;
}

namespace {

// One accepting window anywhere in the subtree is enough to make the whole top-level window accept
// files.
bool AcceptsFilesLocked(const Window* w) {
    if (w->exStyle & WS_EX_ACCEPTFILES) return true;
    for (const Window* child : w->children)
        if (AcceptsFilesLocked(child)) return true;
    return false;
}

TopLevelState StateLocked(Window* w) {
    TopLevelState t;
    t.hwnd = w->hwnd;
    t.rect = WindowRectOnScreenLocked(w);
    // A minimized window counts as not visible here, even when its visible style is set.
    t.visible = IsVisibleLocked(w) && !(w->style & WS_MINIMIZE);
    t.layered = (w->exStyle & WS_EX_LAYERED) != 0;
    t.title = w->text;
    t.owner = w->owner;
    t.acceptsFiles = AcceptsFilesLocked(w);
    return t;
}

void AddAttributes(TopLevelState& t) {
    if (!t.layered) return;
    BYTE alpha = 255;
    DWORD flags = 0;
    if (GetLayeredWindowAttributes(t.hwnd, nullptr, &alpha, &flags)) {
        t.hasAttributes = true;
        // An alpha without LWA_ALPHA is not in force, so the window counts as opaque.
        t.attributeAlpha = (flags & LWA_ALPHA) ? alpha : 255;
    }
}

} // namespace

COLORREF ScreenPixel(POINT point) {
    // The colour behind every window, as a desktop without wallpaper shows it.
    constexpr COLORREF kDesktopColor = RGB(58, 110, 165);
    const auto desktop = CurrentDesktop();
    if (MonitorIndexFromPoint(*desktop, point, MONITOR_DEFAULTTONULL) < 0) return CLR_INVALID;
    // The first window in list order that can answer decides. Hidden and layered windows, and
    // those without drawn content, are passed over and the search goes on behind them.
    for (const TopLevelState& t : TopLevelStates()) {
        if (!t.visible || t.layered || !PtInRect(&t.rect, point)) continue;
        std::lock_guard<std::mutex> guard(Lock());
        const auto it = Surfaces().find(t.hwnd);
        if (it == Surfaces().end() || !it->second.hasContent) continue;
        const Surface& s = it->second;
        const int x = point.x - t.rect.left, y = point.y - t.rect.top;
        // The window may have grown since its last drawing. If it is now 300 wide with a surface
        // of 200, a point at x 250 has no pixel yet.
        if (x >= s.width || y >= s.height) continue;
        const uint8_t* p = s.pixels.data() + (size_t(y) * size_t(s.width) + size_t(x)) * 4;
        // Pixels are stored blue, green, red, so the bytes are taken in reverse; the fourth is
        // ignored.
        return RGB(p[2], p[1], p[0]);
    }
    return kDesktopColor;
}

std::vector<TopLevelState> TopLevelStates() {
    std::vector<TopLevelState> out;
    {
        UserGuard lk(UserLock());
        for (Window* w : TopLevelWindowsLocked())
            if (w->state == WindowState::Alive) out.push_back(StateLocked(w));
    }
    // The attributes are added after the window lock is released, from the copied states, not from
    // the windows.
    for (auto& t : out) AddAttributes(t);
    return out;
}

TopLevelState StateOf(HWND root) {
    TopLevelState t;
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(root);
        // An unknown or message-only window gives a default state, in which hwnd is not filled in.
        if (!w || w->messageOnly) return t;
        t = StateLocked(w);
    }
    AddAttributes(t);
    return t;
}

void PruneLocked() {
    auto& m = Surfaces();
    for (auto it = m.begin(); it != m.end();) {
        if (!IsWindow(it->first))
            it = m.erase(it);
        else
            ++it;
    }
}

// Call with Lock held. The callback may change a surface but must not remove the one it is given,
// as the loop still stands on it.
void ForEachSurfaceLocked(const std::function<void(HWND, Surface&)>& fn) {
    for (auto& [hwnd, s] : Surfaces()) fn(hwnd, s);
}

} // namespace w32c::presenter
