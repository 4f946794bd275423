#include "win32compat/user/CommonControls.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <mutex>

namespace {

struct TooltipState {
    std::vector<w32c::tooltips::Tool> tools;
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

bool SameTool(const w32c::tooltips::Tool& t, const TOOLINFOW* info) { return t.hwnd == info->hwnd && t.id == info->uId; }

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
        s.tooltips[hwnd].tools.push_back(tool);
        return TRUE;
    }
    case TTM_DELTOOLW: {
        auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
        if (!info || info->cbSize < kMinToolInfoSize) return 0;
        std::lock_guard<std::mutex> g(s.lock);
        auto& tools = s.tooltips[hwnd].tools;
        tools.erase(std::remove_if(tools.begin(), tools.end(), [&](auto& t) { return SameTool(t, info); }), tools.end());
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
    return it == s.tooltips.end() ? std::vector<Tool>{} : it->second.tools;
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
