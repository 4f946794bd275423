// The common file dialogs and the folder browser answered by a test's script: what each was asked and
// the buffers filled as Windows fills them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "win32compat/testing/TestDialogs.h"
#include "win32compat/Windows.h"

namespace {

// Drives the file dialogs and the folder browser through their Windows entry points, with scripted
// answers in place of a user. A test queues its answers first, since the dialog call returns only
// once it is answered, then checks the filled buffer, the record's fields, the error code and what
// the request list noted. The script and the request list live outside the fixture and are shared
// by the tests, so both ends of a test reset them and no leftover answer reaches the next one.
class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override { w32c::testdialogs::Reset(); }
    void TearDown() override { w32c::testdialogs::Reset(); }

    static OPENFILENAMEW Record(WCHAR* buffer, DWORD units, DWORD flags) {
        return w32c::testdialogs::FileRecord(buffer, units, flags);
    }
};

// Takes a count instead of stopping at the first zero, because a multiple selection holds zeros
// between its names. The caller keeps n within the buffer.
std::u16string Units(const WCHAR* buffer, size_t n) { return std::u16string(buffer, n); }

} // namespace

TEST_F(FileDialogs, MultipleSelectionFillsFolderNamesAndADoubleZero) {
    static_assert(OPENFILENAME_SIZE_VERSION_400W < sizeof(OPENFILENAMEW));
    struct Case {
        std::vector<std::u16string> chosen;
        DWORD flags;
        // Expected units with their closing zeros, built with an explicit length because the
        // literal would otherwise end at its first zero. For two pictures: 7 for the folder, 1
        // zero, 5 + 1 for each name and 1 closing zero give 21.
        std::u16string buffer;
        // Index of the first file name: 8 after "C:\Pics" and its zero, but 4 for the root, whose
        // backslash stays in the folder part.
        WORD offset;
        // Index just past the name's dot, 10 for "C:\Pics\a.png"; 0 for a multiple selection. A
        // name without a dot gives the index of the closing zero, 19 for the readme, and the dot
        // in the folder "v1.2" does not count.
        WORD extension;
    } cases[] = {
        {{u"C:\\Pics\\a.png", u"C:\\Pics\\b.png"}, OFN_ALLOWMULTISELECT | OFN_EXPLORER,
         std::u16string(u"C:\\Pics\0a.png\0b.png\0\0", 21), 8, 0},
        // Files of a drive's root keep the root's backslash.
        {{u"C:\\a.txt", u"C:\\b"}, OFN_ALLOWMULTISELECT | OFN_EXPLORER, std::u16string(u"C:\\\0a.txt\0b\0\0", 13), 4, 0},
        // One file, or no multiple selection: the full path of the first.
        {{u"C:\\Pics\\a.png"}, OFN_ALLOWMULTISELECT | OFN_EXPLORER, std::u16string(u"C:\\Pics\\a.png\0", 14), 8, 10},
        {{u"C:\\Pics\\a.png", u"C:\\Pics\\b.png"}, OFN_EXPLORER, std::u16string(u"C:\\Pics\\a.png\0", 14), 8, 10},
        {{u"C:\\Data\\v1.2\\readme"}, 0, std::u16string(u"C:\\Data\\v1.2\\readme\0", 20), 13, 19},
    };
    for (const Case& c : cases) {
        // The 3 is the filter the user ends on; the record starts at 1, so the later check proves
        // that the index is written back.
        w32c::testdialogs::Choose(c.chosen, 3);
        WCHAR buffer[64];
        // A filler other than zero makes a missing terminator show, as well as a write past the
        // expected end.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        OPENFILENAMEW ofn = Record(buffer, 64, c.flags);
        ofn.nFilterIndex = 1;
        ASSERT_TRUE(GetOpenFileNameW(&ofn));
        EXPECT_EQ(Units(buffer, c.buffer.size()), c.buffer);
        EXPECT_EQ(buffer[c.buffer.size()], u'#');  // nothing written beyond
        EXPECT_EQ(ofn.nFileOffset, c.offset);
        EXPECT_EQ(ofn.nFileExtension, c.extension);
        EXPECT_EQ(ofn.nFilterIndex, 3u);
        EXPECT_EQ(CommDlgExtendedError(), 0u);
    }
}

TEST_F(FileDialogs, RequestsRecordWhatEachDialogWasAsked) {
    w32c::testdialogs::Cancel();
    WCHAR buffer[32] = u"start.txt";
    OPENFILENAMEW ofn = Record(buffer, 32, OFN_OVERWRITEPROMPT);
    // The literal's own closing zero follows the last written one and makes the double zero that
    // ends the filter list.
    const WCHAR filter[] = u"Text\0*.txt\0All\0*.*\0";
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 2;
    ofn.lpstrTitle = u"Save it";
    ofn.lpstrInitialDir = u"C:\\Work";
    ofn.lpstrDefExt = u"txt";
    EXPECT_FALSE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);  // a cancel is no error
    // Ten units are the nine of the name and its zero: a cancel leaves the caller's text as it
    // was.
    EXPECT_EQ(Units(buffer, 10), std::u16string(u"start.txt\0", 10));
    ASSERT_EQ(w32c::testdialogs::Requests().size(), 1u);
    const auto& r = w32c::testdialogs::Requests()[0];
    EXPECT_EQ(r.kind, w32c::dialogs::Kind::Save);
    EXPECT_EQ(r.title, u"Save it");
    EXPECT_EQ(r.initialFolder, u"C:\\Work");
    EXPECT_EQ(r.fileName, u"start.txt");
    EXPECT_EQ(r.defaultExtension, u"txt");
    EXPECT_EQ(r.filterIndex, 2u);
    EXPECT_EQ(r.bufferUnits, 32u);
    EXPECT_EQ(r.flags, DWORD(OFN_OVERWRITEPROMPT));
    ASSERT_EQ(r.filters.size(), 2u);
    EXPECT_EQ(r.filters[0], (std::pair<std::u16string, std::u16string>(u"Text", u"*.txt")));
    EXPECT_EQ(r.filters[1], (std::pair<std::u16string, std::u16string>(u"All", u"*.*")));
}

// The third case has its only dot in a folder name, which must not pass for an extension; the last
// has no default extension, so nothing is added.
TEST_F(FileDialogs, SaveAddsTheDefaultExtensionOnlyToANameWithout) {
    struct Case {
        const char16_t* chosen;
        const char16_t* extension;
        const char16_t* expected;
    } cases[] = {
        {u"C:\\a\\picture", u"png", u"C:\\a\\picture.png"},
        {u"C:\\a\\picture.jpg", u"png", u"C:\\a\\picture.jpg"},
        {u"C:\\a.b\\picture", u"png", u"C:\\a.b\\picture.png"},
        {u"C:\\a\\picture", nullptr, u"C:\\a\\picture"},
    };
    for (const Case& c : cases) {
        w32c::testdialogs::Choose({c.chosen});
        WCHAR buffer[64] = {};
        OPENFILENAMEW ofn = Record(buffer, 64, 0);
        ofn.lpstrDefExt = c.extension;
        ASSERT_TRUE(GetSaveFileNameW(&ofn));
        EXPECT_EQ(std::u16string(buffer), std::u16string(c.expected));
    }
}

TEST_F(FileDialogs, FailuresTellTheirError) {
    // A buffer too small keeps the needed size in its first unit.
    w32c::testdialogs::Choose({u"C:\\Pics\\a.png", u"C:\\Pics\\b.png"});
    WCHAR small[8] = {};
    OPENFILENAMEW ofn = Record(small, 8, OFN_ALLOWMULTISELECT | OFN_EXPLORER);
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
    // The same 21 units as in the multiple selection above, closing zeros included, against the 8
    // offered.
    EXPECT_EQ(small[0], 21);
    // A record of an unknown size.
    ofn.lStructSize = 12;
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
    ofn.lStructSize = sizeof(OPENFILENAMEW);
    ofn.lpstrFile = nullptr;
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_INITIALIZATION));
    // The script ran out: cancelled.
    WCHAR buffer[16] = {};
    ofn = Record(buffer, 16, 0);
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // Four calls but two requests: the wrong size and the null buffer are refused before a dialog
    // is asked, so only the first and last calls count.
    EXPECT_EQ(w32c::testdialogs::Requests().size(), 2u);
}

TEST_F(FileDialogs, NoScriptAndNoDisplayCancel) {
    const char* display = std::getenv("DISPLAY");
    // Copied before the variable is removed, as the pointer from getenv need not stay valid after
    // that.
    std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    WCHAR buffer[16] = u"x";
    OPENFILENAMEW ofn = Record(buffer, 16, 0);
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    BROWSEINFOW bi{};
    EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr);
    // The checks above are EXPECT, not ASSERT, so a failure still reaches this line and later
    // tests in the process get their display back.
    if (display) setenv("DISPLAY", saved.c_str(), 1);
}

namespace {
int CALLBACK SelectOnInit(HWND dialog, UINT message, LPARAM, LPARAM data) {
    // The browser hands lParam back as data, which carries the test's vector into this plain
    // function.
    auto* seen = reinterpret_cast<std::vector<UINT>*>(data);
    seen->push_back(message);
    if (message == BFFM_INITIALIZED) {
        SendMessageW(dialog, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(u"status"));
        // TRUE says that the last argument is a path string and not an item list.
        SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(u"C:\\Art\\Inks"));
    }
    return 0;
}
} // namespace

TEST_F(FileDialogs, FolderBrowserServesItsCallbackAndAnswersWithAnItemList) {
    // Answers with whatever folder the callback selected, so the path checked below can only come
    // from SelectOnInit.
    w32c::testdialogs::ChooseSelection();
    std::vector<UINT> seen;
    WCHAR name[MAX_PATH] = {};
    PIDLIST_ABSOLUTE root = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &root), S_OK);
    BROWSEINFOW bi{};
    bi.pidlRoot = root;
    bi.pszDisplayName = name;
    bi.lpszTitle = u"Choose";
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    bi.lpfn = SelectOnInit;
    bi.lParam = reinterpret_cast<LPARAM>(&seen);
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&bi);
    ASSERT_NE(chosen, nullptr);
    // Exactly one message: setting the selection from inside the callback does not call it again.
    EXPECT_EQ(seen, std::vector<UINT>{BFFM_INITIALIZED});
    EXPECT_EQ(std::u16string(name), u"Inks");
    WCHAR path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListW(chosen, path));
    EXPECT_EQ(std::u16string(path), u"C:\\Art\\Inks");
    const auto& r = w32c::testdialogs::Requests().at(0);
    EXPECT_EQ(r.kind, w32c::dialogs::Kind::Folder);
    EXPECT_EQ(r.title, u"Choose");
    EXPECT_EQ(r.statusText, u"status");
    EXPECT_EQ(r.selection, u"C:\\Art\\Inks");
    WCHAR desktop[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_DESKTOP, nullptr, 0, desktop), S_OK);
    EXPECT_EQ(r.root, std::u16string(desktop));
    // The dialog's window is gone once it returns.
    EXPECT_FALSE(IsWindow(r.dialog));

    // Both item lists belong to the caller and go back through the shell's allocator, which is
    // itself released last.
    IMalloc* malloc = nullptr;
    ASSERT_EQ(SHGetMalloc(&malloc), S_OK);
    malloc->Free(chosen);
    malloc->Free(root);
    malloc->Release();
}

TEST_F(FileDialogs, ItemListPathsLongerThanTheBufferFail) {
    // 3 + 300 = 303 units, beyond MAX_PATH; with the closing zero 304 are needed, which is why 303
    // fails and 304 succeeds below.
    std::u16string longPath = u"C:\\" + std::u16string(300, u'x');
    w32c::testdialogs::Choose({longPath});
    BROWSEINFOW bi{};
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&bi);
    ASSERT_NE(chosen, nullptr);
    WCHAR path[MAX_PATH];
    path[0] = u'#';
    EXPECT_FALSE(SHGetPathFromIDListW(chosen, path));
    // The failed call empties the buffer, replacing the marker, so no cut path is left in it.
    EXPECT_EQ(path[0], 0);
    std::vector<WCHAR> wide(512);
    EXPECT_TRUE(SHGetPathFromIDListEx(chosen, wide.data(), 512, 0));
    EXPECT_EQ(std::u16string(wide.data()), longPath);
    EXPECT_FALSE(SHGetPathFromIDListEx(chosen, wide.data(), 303, 0));
    EXPECT_TRUE(SHGetPathFromIDListEx(chosen, wide.data(), 304, 0));
    ILFree(chosen);
    EXPECT_EQ(ILCreateFromPathW(u"C:\\no\\such\\folder"), nullptr);
}

TEST_F(FileDialogs, TheOwnerTakesNoInputWhileADialogIsOpen) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QvDialogOwner";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND owner = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    struct Case {
        bool enabledBefore;
    } cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        EnableWindow(owner, c.enabledBefore);
        // Starts as true so that the test also fails if the script's function never runs.
        bool enabledDuring = true;
        w32c::testdialogs::Scripted s;
        // Runs while the dialog is open, the only moment the disabled owner can be seen. It leaves
        // the answer alone, so the call ends as cancelled.
        s.during = [&](w32c::dialogs::Request&, w32c::dialogs::Answer&) { enabledDuring = IsWindowEnabled(owner); };
        w32c::testdialogs::Add(s);
        WCHAR buffer[16] = {};
        OPENFILENAMEW ofn = Record(buffer, 16, 0);
        ofn.hwndOwner = owner;
        EXPECT_FALSE(GetOpenFileNameW(&ofn));
        EXPECT_FALSE(enabledDuring);
        // A disabled owner stays disabled.
        EXPECT_EQ(IsWindowEnabled(owner) != FALSE, c.enabledBefore);
    }
    // The window goes first, because a class with a living window cannot be unregistered.
    DestroyWindow(owner);
    UnregisterClassW(wc.lpszClassName, nullptr);
}
