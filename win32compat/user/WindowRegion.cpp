/*
 * Keeps one region handle per window in a mutex-guarded table that owns the handles; setting a
 * region first sweeps out entries of dead windows, while the box query only reads.
 */
#include "win32compat/user/WindowRegion.h"

#include <map>
#include <mutex>

namespace {

struct RegionTable {
    std::mutex lock;
    std::map<HWND, HRGN> regions;
};

RegionTable& Table() {
    // Never deleted, so calls made during static destruction still find a live table.
    static RegionTable* t = new RegionTable;
    return *t;
}

// Frees the regions of windows that are gone; called with the lock held.
void PruneLocked(RegionTable& t) {
    for (auto it = t.regions.begin(); it != t.regions.end();) {
        if (!IsWindow(it->first)) {
            DeleteObject(it->second);
            it = t.regions.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
    if (!IsWindow(hwnd)) return w32c::FailWith(ERROR_INVALID_WINDOW_HANDLE);
    {
        auto& t = Table();
        std::lock_guard<std::mutex> g(t.lock);
        PruneLocked(t);
        auto it = t.regions.find(hwnd);
        if (it != t.regions.end()) {
            // Setting the same handle again must not free it, since it is stored again below.
            if (it->second != region) DeleteObject(it->second);
            t.regions.erase(it);
        }
        if (region) t.regions[hwnd] = region;
    }
    if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
    return 1;
}

int GetWindowRgnBox(HWND hwnd, LPRECT rect) {
    auto& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.regions.find(hwnd);
    // A dead window's entry stays until the next SetWindowRgn prunes it, hence the IsWindow check.
    if (it == t.regions.end() || !rect || !IsWindow(hwnd)) return 0;
    return GetRgnBox(it->second, rect);
}
