#include "win32compat/user/CommonControls.h"

#include <cstddef>
#include <iterator>
#include <map>
#include <mutex>

namespace {

// The tools in the order they were added, and where each window's tool of an id sits, so that adding and
// deleting one costs the same with thousands of tools.
struct TooltipState {
    using ToolKey = std::pair<HWND, UINT_PTR>;
    std::map<uint64_t, w32c::tooltips::Tool> tools;
    std::multimap<ToolKey, uint64_t> byKey;
    uint64_t nextOrder = 0;
    int maxWidth = -1;
};

struct Controls {
    std::mutex lock;
    std::map<HWND, TooltipState> tooltips;
};

Controls& State() {
    static auto* c = new Controls;  // lives until exit: windows may be destroyed with the process's statics
    return *c;
}

// A TOOLINFOW must reach at least up to lParam.
constexpr UINT kMinToolInfoSize = offsetof(TOOLINFOW, lParam);


LRESULT CALLBACK TooltipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& s = State();
    switch (msg) {
    case WM_NCCREATE: {
        std::lock_guard<std::mutex> g(s.lock);
        s.tooltips[hwnd] = TooltipState{};
        break;
    }
    case WM_NCDESTROY: {
        std::lock_guard<std::mutex> g(s.lock);
        s.tooltips.erase(hwnd);
        break;
    }
    case TTM_ADDTOOLW: {
        auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
        if (!info || info->cbSize < kMinToolInfoSize) return FALSE;
        w32c::tooltips::Tool tool{info->hwnd, info->uId, info->uFlags, info->rect, false, {}};
        if (info->lpszText == LPSTR_TEXTCALLBACKW) tool.callbackText = true;
        else if (info->lpszText && !IS_INTRESOURCE(info->lpszText)) tool.text = info->lpszText;
        std::lock_guard<std::mutex> g(s.lock);
        auto& t = s.tooltips[hwnd];
        const uint64_t order = t.nextOrder++;
        t.tools.emplace(order, tool);
        t.byKey.emplace(TooltipState::ToolKey{tool.hwnd, tool.id}, order);
        return TRUE;
    }
    case TTM_DELTOOLW: {
        auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
        if (!info || info->cbSize < kMinToolInfoSize) return 0;
        std::lock_guard<std::mutex> g(s.lock);
        auto& t = s.tooltips[hwnd];
        const auto [first, last] = t.byKey.equal_range(TooltipState::ToolKey{info->hwnd, info->uId});
        for (auto it = first; it != last; ++it) t.tools.erase(it->second);
        t.byKey.erase(first, last);
        return 0;
    }
    case TTM_GETTOOLCOUNT: {
        std::lock_guard<std::mutex> g(s.lock);
        return LRESULT(s.tooltips[hwnd].tools.size());
    }
    case TTM_SETMAXTIPWIDTH: {
        std::lock_guard<std::mutex> g(s.lock);
        auto& t = s.tooltips[hwnd];
        int previous = t.maxWidth;
        t.maxWidth = int(lParam);
        return previous;
    }
    case TTM_GETMAXTIPWIDTH: {
        std::lock_guard<std::mutex> g(s.lock);
        return s.tooltips[hwnd].maxWidth;
    }
    default: break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

} // namespace

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
    if (!(init->dwICC & ICC_BAR_CLASSES)) return TRUE;
    WNDCLASSEXW wc{};
    if (GetClassInfoExW(nullptr, TOOLTIPS_CLASSW, &wc)) return TRUE;
    wc.cbSize = sizeof wc;
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = TooltipProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = TOOLTIPS_CLASSW;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void InitCommonControls() {
    INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&init);
}

namespace w32c::tooltips {

std::vector<Tool> ToolsOf(HWND tooltip) {
    auto& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.tooltips.find(tooltip);
    std::vector<Tool> out;
    if (it != s.tooltips.end())
        for (const auto& [order, tool] : it->second.tools) out.push_back(tool);
    return out;
}

std::u16string RequestText(HWND tooltip, HWND window, UINT_PTR id) {
    Tool tool{};
    bool found = false;
    for (auto& t : ToolsOf(tooltip)) {
        if (t.hwnd == window && t.id == id) {
            tool = t;
            found = true;
        }
    }
    if (!found) return {};
    if (!tool.callbackText) return tool.text;
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = tooltip;
    info.hdr.idFrom = id;
    info.hdr.code = TTN_GETDISPINFOW;
    info.uFlags = tool.flags;
    SendMessageW(window, WM_NOTIFY, WPARAM(id), reinterpret_cast<LPARAM>(&info));
    if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(info.lpszText))
        return std::u16string(info.lpszText);
    size_t n = 0;
    while (n < std::size(info.szText) && info.szText[n]) ++n;
    return std::u16string(info.szText, n);
}

} // namespace w32c::tooltips
