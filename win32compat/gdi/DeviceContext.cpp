/*
 * Keeps a process-wide table that maps HDC values to shared DeviceContext objects, and answers
 * capability queries from the primary monitor. A context is registered under a new handle, looked
 * up by it and dropped on release, each step under the table's mutex. Lookups hand out shared
 * ownership, so a context released meanwhile lives until its last user lets go.
 */
#include "win32compat/gdi/DeviceContext.h"

#include <mutex>
#include <unordered_map>

#include "win32compat/user/Desktop.h"

namespace w32c {
namespace {

struct DcTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<DeviceContext>> dcs;
    uintptr_t next = 0x30010;
};

DcTable& Table() {
    static auto* t = new DcTable;
    return *t;
}

} // namespace

int DeviceContext::Caps(int index) const {
    auto d = CurrentDesktop();
    const MonitorLayout& p = d->monitors[d->primary];
    const int w = p.rect.right - p.rect.left, h = p.rect.bottom - p.rect.top;
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return int(p.dpi);
    case HORZRES:
    case DESKTOPHORZRES: return w;
    case VERTRES:
    case DESKTOPVERTRES: return h;
    // Whole millimetres: 1920 pixels at 96 dpi give 1920 * 254 / 960 = 508.
    case HORZSIZE: return int(w * 254 / (p.dpi * 10));
    case VERTSIZE: return int(h * 254 / (p.dpi * 10));
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case VREFRESH: return 60;
    default: return 0;
    }
}

HDC NewDeviceContext(std::shared_ptr<DeviceContext> dc) {
    auto& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    uintptr_t v = t.next;
    t.next += 4;
    t.dcs.emplace(v, std::move(dc));
    return reinterpret_cast<HDC>(v);
}

std::shared_ptr<DeviceContext> DeviceContextOf(HDC dc) {
    auto& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.dcs.find(reinterpret_cast<uintptr_t>(dc));
    return it == t.dcs.end() ? nullptr : it->second;
}

bool ReleaseDeviceContext(HDC dc) {
    // Declared outside the locked block so that the context's destructor runs after the mutex is
    // free; one that used the table would otherwise deadlock.
    std::shared_ptr<DeviceContext> dying;
    auto& t = Table();
    {
        std::lock_guard<std::mutex> g(t.lock);
        auto it = t.dcs.find(reinterpret_cast<uintptr_t>(dc));
        if (it == t.dcs.end()) return false;
        dying = std::move(it->second);
        t.dcs.erase(it);
    }
    return true;
}

} // namespace w32c
