/*
 * Runs the Windows folder, save and open dialogs and turns their results into ZTString paths. Save
 * and open prepare alike: the filter specification becomes a zero-separated buffer, the initial
 * name goes into a large file buffer, and DialogRecord points at both. The record holds bare
 * pointers, so those buffers and strings must outlive the dialog call. OpenSingleFile is
 * OpenFileDialog with multiple selection off.
 */
#include "framework/platform/FileDialogsWin.h"

#include <algorithm>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/platform/PlatformWindowOpsWin.h"
#include "framework/platform/WindowTableWin.h"
#include "win32compat/Windows.h"

namespace Zantor::Legacy {

namespace {

// Makes an owned copy because a view promises no zero after its last unit, while c_str() does.
std::u16string ZeroTerminated(const ZTString& text) { return std::u16string(text.GetView()); }

// Null lets the dialog use its own default title or folder. The pointer lasts only as long as the
// string.
const WCHAR* OrNull(const std::u16string& text) { return text.empty() ? nullptr : text.c_str(); }

// A file buffer of at least minimum units holding the initial name.
std::vector<WCHAR> FileBuffer(const ZTString& initialName, size_t minimum) {
    // The extra unit keeps a zero behind the name. With a minimum of 65536, a name of 10 units
    // gives 65536 units and one of 70000 gives 70001.
    std::vector<WCHAR> buffer(std::max<size_t>(minimum, size_t(initialName.GetLength()) + 1), 0);
    std::copy_n(initialName.GetBuffer(), initialName.GetLength(), buffer.begin());
    return buffer;
}

ZTString TextOfBuffer(const WCHAR* units, size_t count) {
    ZTString text;
    text.AssignZeroTerminated(units, static_cast<int32_t>(count));
    return text;
}

// The dialog record of 76 bytes, owned by the main window; every field not given is 0.
OPENFILENAMEW DialogRecord(std::vector<WCHAR>& file, const ZTData& filter, int32_t selectedFilter,
                           const std::u16string& folder, const std::u16string& title, DWORD flags) {
    OPENFILENAMEW ofn{};
    // This size tells the dialog that the record ends before the later fields such as FlagsEx.
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    ofn.hwndOwner = GetMainWindowHandle();
    ofn.lpstrFilter = filter.GetSize() ? reinterpret_cast<const WCHAR*>(filter.GetBytes()) : nullptr;
    // The dialog counts filter pairs from 1, unlike selectedIndex in BuildFilterBuffer, which
    // counts parts from 0.
    ofn.nFilterIndex = static_cast<DWORD>(selectedFilter);
    ofn.lpstrFile = file.data();
    // The size is in units, not bytes.
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = OrNull(folder);
    ofn.lpstrTitle = OrNull(title);
    ofn.Flags = flags;
    return ofn;
}

int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM, LPARAM data) {
    auto* folder = reinterpret_cast<const std::u16string*>(data);
    // The start folder can be selected only once the dialog exists, which this message reports.
    // TRUE marks the parameter as a path instead of an item list.
    if (message == BFFM_INITIALIZED && folder && !folder->empty())
        SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(folder->c_str()));
    return 0;
}

} // namespace

bool BuildFilterBuffer(const ZTString& specification, ZTData& buffer, ZTString& defaultExtension,
                       int32_t selectedIndex) {
    ZTStringList parts;
    ZTString::Split(parts, specification, ZTString("|"));
    // A refused specification leaves buffer and defaultExtension as they were.
    if (parts.size() < 2 || parts.size() % 2 != 0) return false;
    buffer.Clear();
    const char16_t zero = 0;
    for (size_t i = 0; i < parts.size(); i += 2) {
        const ZTString& description = *parts[i];
        const ZTString& pattern = *parts[i + 1];
        // Append takes bytes, so unit counts are doubled.
        buffer.Append(description.GetBuffer(), description.GetLength() * 2);
        buffer.Append(&zero, 2);
        buffer.Append(pattern.GetBuffer(), pattern.GetLength() * 2);
        buffer.Append(&zero, 2);
        // For "Text|*.txt|All|*.*" i is 0, then 2: selectedIndex 2 takes the extension from "*.*",
        // while 1 matches no pair and leaves defaultExtension unchanged.
        if (static_cast<int64_t>(i) == selectedIndex) GetExtension(defaultExtension, pattern);
    }
    // Two zeros in a row end the list for the dialog.
    buffer.Append(&zero, 2);
    return true;
}

bool BrowseForFolder(ZTString& path, const ZTString& initialFolder, bool newStyle, const ZTString& title) {
    IMalloc* malloc = nullptr;
    // The shell allocates the item lists used here, so they go back through its allocator.
    if (FAILED(SHGetMalloc(&malloc)) || !malloc) return false;
    HWND owner = GetMainWindowHandle();
    PIDLIST_ABSOLUTE root = nullptr;
    // If this fails, root stays null, which the dialog also takes as the desktop.
    SHGetSpecialFolderLocation(owner, CSIDL_DESKTOP, &root);
    std::u16string folder = ZeroTerminated(initialFolder);
    std::u16string titleText = ZeroTerminated(title);
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.pidlRoot = root;
    info.lpszTitle = titleText.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | (newStyle ? BIF_NEWDIALOGSTYLE : 0);
    info.lpfn = BrowseCallback;
    // A pointer to a local is enough, because the dialog runs inside SHBrowseForFolderW.
    info.lParam = reinterpret_cast<LPARAM>(&folder);
    SaveKeyState();
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    ReleaseKeysLostInDialog();
    if (root) malloc->Free(root);
    bool answer = false;
    // Cancelling gives no item list and leaves path untouched.
    if (chosen) {
        WCHAR buffer[512] = {};
        // The buffer's own size: a path too long for it is refused like any other long path.
        bool converted = SHGetPathFromIDListEx(chosen, buffer, 512, 0);
        path = TextOfBuffer(buffer, 512);
        malloc->Free(chosen);
        // MAX_PATH is 260, so 259 units pass and 260 do not.
        if (converted && path.GetLength() < MAX_PATH) answer = true;
        else MessageBeep(MB_OK);
    }
    malloc->Release();
    return answer;
}

bool SaveFileDialog(ZTString& path, int32_t& filterIndex, const ZTString& initialFolder,
                    const ZTString& initialFileName, const ZTString& filterSpecification, int32_t selectedFilter,
                    const ZTString& title) {
    std::vector<WCHAR> file = FileBuffer(initialFileName, 65536);
    ZTData filter;
    ZTString extension;
    // A malformed specification ends the call before any dialog appears. Position 0 takes the
    // default extension from the first pair, whatever selectedFilter is.
    if (!BuildFilterBuffer(filterSpecification, filter, extension, 0)) return false;
    std::u16string folder = ZeroTerminated(initialFolder), titleText = ZeroTerminated(title),
                   defaultExtension = ZeroTerminated(extension);
    OPENFILENAMEW ofn = DialogRecord(file, filter, selectedFilter, folder, titleText,
                                     OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN | OFN_EXPLORER |
                                         OFN_LONGNAMES | OFN_ENABLESIZING);
    // The dialog adds this extension to a name typed without one.
    ofn.lpstrDefExt = OrNull(defaultExtension);
    SaveKeyState();
    BOOL chosen = GetSaveFileNameW(&ofn);
    ReleaseKeysLostInDialog();
    // After a cancel or an error, path and filterIndex keep the caller's values.
    if (!chosen) return false;
    path = TextOfBuffer(file.data(), file.size());
    filterIndex = static_cast<int32_t>(ofn.nFilterIndex);
    return true;
}

bool OpenFileDialog(const ZTString& initialFolder, const ZTString& filterSpecification, SPathList& paths,
                    int32_t& filterIndex, const ZTString& initialFileName, int32_t selectedFilter, bool multiple,
                    const ZTString& title) {
    // Cleared first, so a false answer comes with an empty list.
    paths.clear();
    filterIndex = 0;
    // A multiple selection returns all its names in this one buffer, hence the much larger minimum
    // than for saving.
    std::vector<WCHAR> file = FileBuffer(initialFileName, 1048576);
    ZTData filter;
    ZTString extension;
    // An empty specification is allowed here and gives the dialog no filter.
    if (filterSpecification.GetLength() && !BuildFilterBuffer(filterSpecification, filter, extension, 0)) return false;
    std::u16string folder = ZeroTerminated(initialFolder), titleText = ZeroTerminated(title);
    OPENFILENAMEW ofn = DialogRecord(file, filter, selectedFilter, folder, titleText,
                                     OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NONETWORKBUTTON |
                                         OFN_EXPLORER | OFN_LONGNAMES | OFN_ENABLESIZING |
                                         (multiple ? OFN_ALLOWMULTISELECT : 0));
    SaveKeyState();
    BOOL chosen = GetOpenFileNameW(&ofn);
    ReleaseKeysLostInDialog();
    if (!chosen || ofn.nFileOffset == 0) return false;
    filterIndex = static_cast<int32_t>(ofn.nFilterIndex);
    size_t offset = ofn.nFileOffset;
    // nFileOffset is where the first file name starts. For "C:\dir\a.txt" it is 7 and unit 6 is a
    // backslash, so the buffer is one full path. With several files, unit 6 is a zero that ends
    // the folder, and the names follow.
    if (!multiple || file[offset - 1] != 0) {
        paths.push_back(std::make_shared<ZTString>(TextOfBuffer(file.data(), file.size())));
    } else {
        ZTString folderPath = TextOfBuffer(file.data(), offset);
        size_t at = offset;
        // With a.txt and b.txt after "C:\dir", the names start at 7 and 13. Unit 19 is the closing
        // zero, which ends the loop.
        while (at < file.size() && file[at]) {
            ZTString name = TextOfBuffer(file.data() + at, file.size() - at);
            at += size_t(name.GetLength()) + 1;
            auto full = std::make_shared<ZTString>(folderPath);
            AppendPath(*full, name);
            paths.push_back(std::move(full));
        }
    }
    return !paths.empty();
}

bool OpenSingleFile(ZTString& path, int32_t& filterIndex, const ZTString& initialFolder,
                    const ZTString& filterSpecification, const ZTString& initialFileName, int32_t selectedFilter,
                    const ZTString& title) {
    SPathList paths;
    if (OpenFileDialog(initialFolder, filterSpecification, paths, filterIndex, initialFileName, selectedFilter, false,
                       title) &&
        paths.front()) {
        path = *paths.front();
        return true;
    }
    path = ZTString();
    filterIndex = 0;
    return false;
}

} // namespace Zantor::Legacy
