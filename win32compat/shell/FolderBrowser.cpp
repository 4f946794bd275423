// The shell's folder browser and the item lists it answers with.
#include <cstring>

#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"
#include "win32compat/shell/DialogService.h"
#include "win32compat/shell/FileDialogs.h"
#include "win32compat/shell/Folders.h"

using namespace w32c::dialogs;

namespace {

// Keeps no state of its own: Alloc and Free forward to CoTaskMemAlloc and CoTaskMemFree, so a
// block taken through this interface may be freed by either route. The counts answered by AddRef
// and Release are constants, so a caller's last Release destroys nothing.
class TaskAllocator final : public IMalloc {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_INVALIDARG;
        *object = nullptr;
        if (riid != IID_IUnknown) return E_NOINTERFACE;
        *object = this;
        return S_OK;
    }
    // The task allocator lives as long as the process.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    void* STDMETHODCALLTYPE Alloc(SIZE_T bytes) override { return CoTaskMemAlloc(bytes); }
    void* STDMETHODCALLTYPE Realloc(void*, SIZE_T) override { return nullptr; }
    void STDMETHODCALLTYPE Free(void* block) override { CoTaskMemFree(block); }
    SIZE_T STDMETHODCALLTYPE GetSize(void*) override { return static_cast<SIZE_T>(-1); }
    // -1 is IMalloc's answer for "cannot tell"; no record of the blocks handed out is kept.
    int STDMETHODCALLTYPE DidAlloc(void*) override { return -1; }
    void STDMETHODCALLTYPE HeapMinimize() override {}
};

// One item holding the path and its 0, then the terminating empty item.
PIDLIST_ABSOLUTE MakeItemList(const std::u16string& path) {
    size_t pathBytes = (path.size() + 1) * sizeof(WCHAR);
    // The item's size counts its own cb field as well as the path. For "C:\A" the path takes 5
    // units or 10 bytes, cb is 12, and 14 bytes are allocated with the terminator.
    size_t itemBytes = sizeof(USHORT) + pathBytes;
    // cb has 16 bits, so a larger item would be stored with a truncated size. The longest path
    // that fits has 32765 units.
    if (itemBytes > 0xFFFF) return nullptr;
    auto* bytes = static_cast<BYTE*>(CoTaskMemAlloc(itemBytes + sizeof(USHORT)));
    if (!bytes) return nullptr;
    USHORT cb = static_cast<USHORT>(itemBytes);
    std::memcpy(bytes, &cb, sizeof cb);
    std::memcpy(bytes + sizeof cb, path.c_str(), pathBytes);
    // A cb of 0 ends the list; code that steps from item to item by cb stops here.
    std::memset(bytes + itemBytes, 0, sizeof(USHORT));
    return reinterpret_cast<PIDLIST_ABSOLUTE>(bytes);
}

// The reverse of MakeItemList, reading the first item alone. On false, out is left as it was, so a
// caller's earlier value survives a null or empty list.
bool PathOfItemList(PCIDLIST_ABSOLUTE pidl, std::u16string& out) {
    if (!pidl) return false;
    auto* bytes = reinterpret_cast<const BYTE*>(pidl);
    USHORT cb;
    std::memcpy(&cb, bytes, sizeof cb);
    // Refuses the bare terminator (cb 0) and any item without room for one unit, which also keeps
    // the subtraction below from wrapping round.
    if (cb < sizeof(USHORT) + sizeof(WCHAR)) return false;
    size_t units = (cb - sizeof(USHORT)) / sizeof(WCHAR);
    out.resize(units);
    std::memcpy(out.data(), bytes + sizeof(USHORT), units * sizeof(WCHAR));
    // The units copied include the path's 0: a cb of 12 gives 5 units, cut here to the 4 of
    // "C:\A". An item that lacks a 0 still ends at the string's own terminator.
    out.resize(std::char_traits<char16_t>::length(out.c_str()));
    return true;
}

constexpr const WCHAR* kBrowserClass = u"#32770";

// The dialog's request while it is open (the browser runs on one thread at a time per window).
LRESULT CALLBACK BrowserProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* request = reinterpret_cast<Request*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Null while CreateWindowExW is still sending its first messages, and again once the browser
    // has finished; such messages get the default handling.
    if (request) {
        switch (msg) {
        case BFFM_SETSELECTIONW:
            // wParam TRUE: a path; FALSE: an item list.
            if (wParam && lParam) request->selection = reinterpret_cast<LPCWSTR>(lParam);
            else if (lParam) PathOfItemList(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), request->selection);
            return 0;
        case BFFM_SETSTATUSTEXTW:
            request->statusText = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
            return 0;
        // Accepted without effect, since the request takes nothing from them.
        case BFFM_ENABLEOK:
        case BFFM_SETOKTEXT:
        case BFFM_SETEXPANDED: return 0;
        default: break;
        }
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool RegisterBrowserClass() {
    WNDCLASSEXW wc{};
    // Registering the same class twice fails, so the second and later browsers must stop here.
    if (GetClassInfoExW(nullptr, kBrowserClass, &wc)) return true;
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = BrowserProc;
    wc.lpszClassName = kBrowserClass;
    return RegisterClassExW(&wc) != 0;
}

} // namespace

HRESULT SHGetMalloc(LPMALLOC* malloc) {
    if (!malloc) return E_INVALIDARG;
    static TaskAllocator allocator;
    *malloc = &allocator;
    return S_OK;
}

HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, PIDLIST_ABSOLUTE* pidl) {
    if (!pidl) return E_INVALIDARG;
    *pidl = nullptr;
    WCHAR path[MAX_PATH];
    HRESULT hr = SHGetFolderPathW(owner, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    if (FAILED(hr)) return hr;
    *pidl = MakeItemList(path);
    // A folder path shorter than MAX_PATH is far below the item's size limit, so null can only
    // mean that memory ran out.
    return *pidl ? S_OK : E_OUTOFMEMORY;
}

BOOL SHGetPathFromIDListEx(PCIDLIST_ABSOLUTE pidl, LPWSTR path, DWORD units, int) {
    if (!path || units == 0) return FALSE;
    path[0] = 0;
    std::u16string text;
    // The 0 needs a unit too: with 260 units a path of 259 fits and one of 260 is refused. The
    // buffer then keeps the empty string set above.
    if (!PathOfItemList(pidl, text) || text.size() + 1 > units) return FALSE;
    std::memcpy(path, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return TRUE;
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR path) { return SHGetPathFromIDListEx(pidl, path, MAX_PATH, 0); }

PIDLIST_ABSOLUTE ILCreateFromPathW(LPCWSTR path) {
    if (!path) return nullptr;
    w32c::ResolvedPath resolved;
    if (!w32c::ResolvePath(path, resolved) || !resolved.exists) return nullptr;
    // The list holds the path as the caller spelled it; the resolved form serves only to test that
    // it exists.
    return MakeItemList(path);
}

void ILFree(LPITEMIDLIST pidl) { CoTaskMemFree(pidl); }

PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW bi) {
    if (!bi || !RegisterBrowserClass()) return nullptr;
    Request request;
    request.kind = Kind::Folder;
    request.owner = bi->hwndOwner;
    request.title = bi->lpszTitle ? bi->lpszTitle : u"";
    request.flags = bi->ulFlags;
    if (bi->pidlRoot) PathOfItemList(bi->pidlRoot, request.root);
    // Made without WS_VISIBLE and one pixel in size: it gives the callback a window to send its
    // BFFM_ messages to.
    HWND dialog = CreateWindowExW(0, kBrowserClass, request.title.c_str(), WS_POPUP, 0, 0, 1, 1, bi->hwndOwner, nullptr,
                                  nullptr, nullptr);
    if (!dialog) return nullptr;
    request.dialog = dialog;
    SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&request));
    // Must run before Ask, so that a selection or status text sent by the callback is already in
    // the request when the question is put.
    if (bi->lpfn) bi->lpfn(dialog, BFFM_INITIALIZED, 0, bi->lParam);
    Answer answer;
    Ask(request, answer);
    // The request lives on this stack frame. DestroyWindow still sends messages to BrowserProc, so
    // the pointer is taken away first.
    SetWindowLongPtrW(dialog, GWLP_USERDATA, 0);
    DestroyWindow(dialog);
    if (!answer.chosen || answer.paths.empty()) return nullptr;
    const std::u16string& chosen = answer.paths[0];
    if (bi->pszDisplayName) {
        // The display name is what follows the last backslash: "C:\Data\Logs" gives "Logs".
        size_t slash = chosen.find_last_of(u'\\');
        w32c::CopyOut(slash == std::u16string::npos ? chosen : chosen.substr(slash + 1), bi->pszDisplayName, MAX_PATH);
    }
    return MakeItemList(chosen);
}
