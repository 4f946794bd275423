/*
 * Keeps a process-wide table of dropped-file records, each found by a number that travels as the
 * WPARAM of WM_DROPFILES and comes back as the HDROP. Post adds the record and posts the message,
 * the receiver reads it with DragQueryFileW and DragQueryPoint, and DragFinish removes it. A
 * receiver that never calls DragFinish leaves its record in the table, where OpenDrops counts it.
 */
#include "win32compat/shell/DroppedFiles.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace w32c {
namespace {

struct Drop {
    std::vector<std::u16string> files;
    POINT point{};
    bool inClient = false;
};

struct DropTable {
    std::mutex lock;
    std::map<uintptr_t, Drop> drops;
    // Counted up for each drop and not reused, so a finished HDROP does not find a later record.
    uintptr_t next = 0x2000;
};

DropTable& Table() {
    static DropTable* t = new DropTable;
    return *t;
}

} // namespace

namespace droppedfiles {

bool Post(HWND hwnd, const std::vector<std::u16string>& paths, POINT client) {
    if (!IsWindow(hwnd) || !(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) return false;
    RECT rc{};
    GetClientRect(hwnd, &rc);
    auto& t = Table();
    uintptr_t key;
    {
        std::lock_guard<std::mutex> g(t.lock);
        key = t.next++;
        // Stored before the message is posted, because the receiving thread may query the record
        // at once.
        t.drops[key] = Drop{paths, client, PtInRect(&rc, client) != FALSE};
    }
    if (PostMessageW(hwnd, WM_DROPFILES, WPARAM(key), 0)) return true;
    std::lock_guard<std::mutex> g(t.lock);
    // No window received the key, so nobody would call DragFinish for it.
    t.drops.erase(key);
    return false;
}

} // namespace droppedfiles

namespace testdrop {

bool DropFiles(HWND hwnd, const std::vector<std::u16string>& paths, POINT client) {
    return droppedfiles::Post(hwnd, paths, client);
}

int OpenDrops() {
    auto& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    return int(t.drops.size());
}

} // namespace testdrop
} // namespace w32c

using namespace w32c;

void DragAcceptFiles(HWND hwnd, BOOL accept) {
    LONG ex = GetWindowLongW(hwnd, GWL_EXSTYLE);
    SetWindowLongW(hwnd, GWL_EXSTYLE, accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~LONG(WS_EX_ACCEPTFILES)));
}

UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT bufferChars) {
    auto& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.drops.find(reinterpret_cast<uintptr_t>(drop));
    if (it == t.drops.end()) return 0;
    const auto& files = it->second.files;
    if (index == 0xFFFFFFFFu) return UINT(files.size());
    if (index >= files.size()) return 0;
    const std::u16string& f = files[index];
    if (!buffer) return UINT(f.size());
    // Checked first because bufferChars - 1 would wrap around at zero.
    if (bufferChars == 0) return 0;
    // One unit is kept for the null: a 10-unit path and a buffer of 5 give 4 units copied and 4 as
    // the answer.
    const size_t n = std::min<size_t>(f.size(), bufferChars - 1);
    std::copy_n(f.data(), n, buffer);
    buffer[n] = 0;
    return UINT(n);
}

BOOL DragQueryPoint(HDROP drop, LPPOINT point) {
    auto& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.drops.find(reinterpret_cast<uintptr_t>(drop));
    if (it == t.drops.end() || !point) return FALSE;
    *point = it->second.point;
    // A point outside the client area is still written out, so FALSE alone does not mean that the
    // record was missing.
    return it->second.inClient ? TRUE : FALSE;
}

void DragFinish(HDROP drop) {
    auto& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    t.drops.erase(reinterpret_cast<uintptr_t>(drop));
}
