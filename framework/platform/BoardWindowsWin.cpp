#include "framework/platform/BoardWindowsWin.h"

#include <cstring>

#include "framework/foundation/ZTException.h"
#include "framework/platform/PlatformFrameworkWin.h"
#include "framework/platform/PlatformWindowWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/platform/SPlatformNotification.h"
#include "framework/platform/WindowTableWin.h"
#include "framework/platform/ZTModule.h"

namespace Zantor::Legacy {

namespace {

using CreateBoardExport = int32_t (*)(HWND* out, HINSTANCE host, HWND parent, int32_t id, BoardHostCallback callback);
using TellBoardExport = int32_t (*)(int32_t* ok, HWND parent, int32_t id, char16_t** text, int32_t* length,
                                    const char16_t* in);
using DestroyStringExport = void (*)(char16_t* text);

[[noreturn]] void Fail() { throw ZTException(1, __FILE__, __LINE__, ""); }

} // namespace

HWND GetChildWindowHandle(SPlatformWindow* record, int32_t id) {
    if (!HasWindowHandle(record)) return nullptr;
    return GetDlgItem(record->handle, id);
}

int32_t CreateBoardWindow(SPlatformWindow* record, ZTModule* library, std::shared_ptr<ZTModule> keepAlive) {
    std::shared_ptr<ZTModule> held = std::move(keepAlive);
    if (!HasWindowHandle(record)) return 0;
    int32_t id = 1;
    for (const auto& [key, entry] : record->boards) {
        if (key != id) break;
        ++id;
    }
    ZTString className;
    if (!GetApplicationIdText(GetPlatformApplication(), className)) Fail();
    className.Append(GetChildClassSuffix(), static_cast<int32_t>(std::char_traits<char16_t>::length(GetChildClassSuffix())));
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (library) {
        auto create = w32c::ProcAs<CreateBoardExport>(library->FindExport(ZTString("CreateBoard")));
        if (!create) Fail();
        HWND board = nullptr;
        create(&board, instance, record->handle, id, &BoardCallback);
        if (!board) Fail();
    } else {
        std::u16string name(className.GetView());
        HWND board = CreateWindowExW(0, name.c_str(), u"", WS_CHILD, 0, 0, 1, 1, record->handle,
                                     reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), instance, record);
        if (!board) Fail();
    }
    record->boards[id] = SBoardEntry{1, library ? 1 : 0};
    record->boardCount = static_cast<int32_t>(record->boards.size());
    return id;
}

int32_t TellBoard(SPlatformWindow* record, ZTModule* library, std::shared_ptr<ZTModule> keepAlive, int32_t id,
                  ZTString& out, const ZTString& in) {
    std::shared_ptr<ZTModule> held = std::move(keepAlive);
    if (!library) return 0;
    auto tell = w32c::ProcAs<TellBoardExport>(library->FindExport(ZTString("TellBoard")));
    auto destroy = w32c::ProcAs<DestroyStringExport>(library->FindExport(ZTString("DestroyString")));
    if (!tell || !destroy) Fail();
    int32_t ok = 0;
    char16_t* text = nullptr;
    int32_t length = 0;
    std::u16string input(in.GetView());
    tell(&ok, record ? record->handle : nullptr, id, &text, &length, input.c_str());
    if (!ok) {
        destroy(text);
        Fail();
    }
    // The library's answer is taken only as far as it is usable.
    if (text && length > 0) out.Assign(text, length);
    else out.Clear();
    destroy(text);
    return 0;
}

void BoardCallback(HWND window, int32_t code, char16_t** answer, const char16_t* text, int32_t length,
                   BoardAllocator allocator) {
    if (!window) return;
    SPlatformWindow* record = RecordOfWindow(window);
    if (!record || !record->callbacks.boardMessage) return;
    SPlatformNotification n;
    n.words[0] = 1;
    n.words[1] = code;
    if (text && length > 0) n.text.Assign(text, length);
    record->callbacks.boardMessage(record, &n);
    if (!answer || !allocator) return;
    char16_t* block = nullptr;
    const int32_t units = n.secondText.GetLength();
    allocator(&block, units);
    // A block the allocator could not give gets nothing.
    if (block && units > 0) std::memcpy(block, n.secondText.GetBuffer(), size_t(units) * sizeof(char16_t));
    *answer = block;
}

BOOL ShowBoard(SPlatformWindow* record, int32_t id, bool show) {
    HWND board = GetChildWindowHandle(record, id);
    return board ? ShowWindow(board, show ? SW_SHOW : SW_HIDE) : FALSE;
}

BOOL MoveBoard(SPlatformWindow* record, int32_t id, const SRect& rect) {
    HWND board = GetChildWindowHandle(record, id);
    return board ? MoveWindow(board, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE) : FALSE;
}

void EnableBoard(SPlatformWindow* record, int32_t id, bool enable) {
    if (!HasWindowHandle(record)) return;
    auto it = record->boards.find(id);
    if (it == record->boards.end() || (it->second.enabled != 0) == enable) return;
    it->second.enabled = enable ? 1 : 0;
    if (!record->boardsDisabled)
        if (HWND board = GetDlgItem(record->handle, id)) EnableWindow(board, enable);
}

void SetBoardsDisabled(SPlatformWindow* record, bool disabled) {
    if (!HasWindowHandle(record) || (record->boardsDisabled != 0) == disabled) return;
    record->boardsDisabled = disabled ? 1 : 0;
    bool focusMoved = false;
    for (const auto& [id, entry] : record->boards) {
        HWND board = GetDlgItem(record->handle, id);
        if (!board) continue;
        HWND focus = GetFocus();
        if (disabled && !focusMoved && focus && (focus == board || IsChild(board, focus))) {
            SetFocus(GetMainWindowHandle());
            focusMoved = true;
        }
        EnableWindow(board, !disabled && entry.enabled);
    }
}

void DestroyBoard(SPlatformWindow* record, int32_t id) {
    HWND board = GetChildWindowHandle(record, id);
    if (!board) return;
    DestroyWindow(board);
    record->boards.erase(id);
    record->boardCount = static_cast<int32_t>(record->boards.size());
}

} // namespace Zantor::Legacy
