/*
 * Keeps each window's gesture configuration and the records behind WM_GESTURE in one process-wide
 * state under one lock. Frame files a record under a fresh key and sends that key as the message's
 * LPARAM; the receiver passes it to GetGestureInfo to read the record and to
 * CloseGestureInfoHandle to drop it. Gesture messages go out only while Enable has switched the
 * state on, whereas the configuration calls work either way.
 */
#include "win32compat/user/Gestures.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "win32compat/testing/TestGesture.h"
#include "win32compat/kernel/Threads.h"

namespace w32c {
namespace {

struct GestureState {
    std::mutex lock;
    bool enabled = false;
    std::map<HWND, std::vector<GESTURECONFIG>> configs;
    std::map<uintptr_t, GESTUREINFO> records;
    uintptr_t next = 0x1000;
    DWORD sequence = 0;
};

GestureState& State() {
    static GestureState* s = new GestureState;
    return *s;
}

POINTS ToPoints(POINT p) { return POINTS{SHORT(p.x), SHORT(p.y)}; }

bool OwnWindow(HWND hwnd) {
    DWORD pid = 0;
    return IsWindow(hwnd) && GetWindowThreadProcessId(hwnd, &pid) && pid == GetCurrentProcessId();
}

} // namespace

namespace testgesture {

// Switching in either direction drops the open records and configurations, but next and sequence
// run on, so a handle from before is not given out again.
void Enable(bool on) {
    auto& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.enabled = on;
    s.records.clear();
    s.configs.clear();
}

bool IsEnabled() {
    auto& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    return s.enabled;
}

LRESULT Notify(HWND hwnd, POINT screen) {
    if (!IsEnabled()) return 0;
    GESTURENOTIFYSTRUCT n{sizeof n, 0, hwnd, ToPoints(screen), 0};
    return SendMessageW(hwnd, WM_GESTURENOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

LRESULT Frame(HWND hwnd, DWORD id, DWORD flags, POINT screen, ULONGLONG argument) {
    auto& s = State();
    uintptr_t key;
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (!s.enabled) return 0;
        key = s.next++;
        s.records[key] = GESTUREINFO{sizeof(GESTUREINFO), flags, id, hwnd, ToPoints(screen), 0, ++s.sequence,
                                     argument, 0};
    }
    // Sent after the lock is released: a window procedure that calls GetGestureInfo takes the same
    // non-recursive mutex and would otherwise deadlock.
    return SendMessageW(hwnd, WM_GESTURE, WPARAM(id), LPARAM(key));
}

int OpenRecords() {
    auto& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    return int(s.records.size());
}

} // namespace testgesture
} // namespace w32c

using namespace w32c;

BOOL SetGestureConfig(HWND hwnd, DWORD, UINT count, PGESTURECONFIG configs, UINT cbSize) {
    if (cbSize != sizeof(GESTURECONFIG) || (count && !configs)) return FailWith(ERROR_INVALID_PARAMETER);
    if (!OwnWindow(hwnd)) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    auto& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    // Replaces the earlier list instead of merging; a count of 0 leaves an empty one.
    s.configs[hwnd].assign(configs, configs + count);
    return TRUE;
}

BOOL GetGestureConfig(HWND hwnd, DWORD, DWORD, UINT* count, PGESTURECONFIG configs, UINT cbSize) {
    if (!count || cbSize != sizeof(GESTURECONFIG) || (*count && !configs)) return FailWith(ERROR_INVALID_PARAMETER);
    auto& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.configs.find(hwnd);
    // With three stored entries, a *count of 2 copies two and stays 2, while a *count of 5 comes
    // back as 3. A window without a configuration gives 0 and still succeeds.
    const UINT n = it == s.configs.end() ? 0 : std::min<UINT>(*count, UINT(it->second.size()));
    for (UINT i = 0; i < n; ++i) configs[i] = it->second[i];
    *count = n;
    return TRUE;
}

BOOL GetGestureInfo(HGESTUREINFO handle, PGESTUREINFO info) {
    if (!info || info->cbSize != sizeof(GESTUREINFO)) return FailWith(ERROR_INVALID_PARAMETER);
    auto& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.records.find(reinterpret_cast<uintptr_t>(handle));
    if (it == s.records.end()) return FailWith(ERROR_INVALID_HANDLE);
    *info = it->second;
    return TRUE;
}

BOOL CloseGestureInfoHandle(HGESTUREINFO handle) {
    auto& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    // A second close of the same handle finds nothing to erase and fails.
    if (!s.records.erase(reinterpret_cast<uintptr_t>(handle))) return FailWith(ERROR_INVALID_HANDLE);
    return TRUE;
}
