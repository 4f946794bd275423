/*
 * Simulates files dropped on a window and checks both who is offered them and what the
 * WM_DROPFILES record holds. A drop is made first, then the input is pumped so that the window's
 * handler runs, and the results are checked after that.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32compat/shell/DroppedFiles.h"
#include "win32compat/tests/UserTestKit.h"

namespace {

namespace td = w32c::testdrop;

class DroppedFilesTest : public ut::UserTest {};

TEST_F(DroppedFilesTest, OnlyWindowsThatAcceptFilesAreOfferedThem) {
    HWND h = Shown({100, 100, 300, 300});
    EXPECT_FALSE(td::DropFiles(h, {u"C:\\a.txt"}, POINT{10, 10}));
    DragAcceptFiles(h, TRUE);
    EXPECT_TRUE(GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    EXPECT_TRUE(td::DropFiles(h, {u"C:\\a.txt"}, POINT{10, 10}));
    DragAcceptFiles(h, FALSE);
    EXPECT_FALSE(td::DropFiles(h, {u"C:\\b.txt"}, POINT{10, 10}));
    w32c::testinput::Pump();
    // Of the three drops only the middle one fell while the window accepted files, so one message
    // arrives.
    EXPECT_EQ(ut::Count(h, WM_DROPFILES), 1);
}

TEST_F(DroppedFilesTest, TheRecordNamesFilesAndPointUntilFinished) {
    HWND h = Shown({100, 100, 300, 300});
    DragAcceptFiles(h, TRUE);
    // Taken as a baseline, so records left open elsewhere do not affect the final check.
    const int open = td::OpenDrops();
    std::vector<std::u16string> names;
    POINT at{};
    BOOL inside = FALSE;
    UINT shortCopy = 0;
    char16_t shortBuffer[4] = {};
    ut::CurrentHandler() = [&](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (msg != WM_DROPFILES) return std::nullopt;
        auto drop = reinterpret_cast<HDROP>(wParam);
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // A null buffer yields the length without the terminator, so the copy below passes one
            // unit more.
            std::u16string name(DragQueryFileW(drop, i, nullptr, 0), u'\0');
            EXPECT_EQ(DragQueryFileW(drop, i, name.data(), UINT(name.size() + 1)), name.size());
            names.push_back(name);
        }
        EXPECT_EQ(DragQueryFileW(drop, count, nullptr, 0), 0u);
        // Four units hold three characters and the terminator, so the path is cut to "C:\".
        shortCopy = DragQueryFileW(drop, 0, shortBuffer, 4);
        inside = DragQueryPoint(drop, &at);
        // Finishing frees the record, so every query has to come before it.
        DragFinish(drop);
        return 0;
    };
    ASSERT_TRUE(td::DropFiles(h, {u"C:\\docs\\one.txt", u"Z:\\tmp\\two"}, POINT{20, 30}));
    w32c::testinput::Pump();
    EXPECT_EQ(names, (std::vector<std::u16string>{u"C:\\docs\\one.txt", u"Z:\\tmp\\two"}));
    EXPECT_EQ(shortCopy, 3u);
    EXPECT_EQ(std::u16string(shortBuffer), u"C:\\");
    EXPECT_TRUE(inside);
    EXPECT_EQ(at.x, 20);
    EXPECT_EQ(at.y, 30);
    EXPECT_EQ(td::OpenDrops(), open) << "finished";

    ut::CurrentHandler() = [&](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (msg != WM_DROPFILES) return std::nullopt;
        inside = DragQueryPoint(reinterpret_cast<HDROP>(wParam), &at);
        DragFinish(reinterpret_cast<HDROP>(wParam));
        return 0;
    };
    // The point is relative to the client area, so x = -5 lies left of it. The drop is still
    // delivered and the point still filled in; only the return value tells that it is outside.
    ASSERT_TRUE(td::DropFiles(h, {u"C:\\x"}, POINT{-5, 30}));
    w32c::testinput::Pump();
    EXPECT_FALSE(inside) << "outside the client area";
    EXPECT_EQ(at.x, -5);
}

} // namespace
