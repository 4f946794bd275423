// Board windows: plain child boards and boards of the scriptable board library of the program folder,
// with their ids, texts, host calls, focus and enabling.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "framework/platform/BoardWindowsWin.h"
#include "framework/platform/ZTModule.h"
#include "framework/platform/tests/LibraryTestKit.h"
#include "framework/platform/tests/WindowProcTestKit.h"

using namespace Zantor;
using namespace Zantor::Legacy;
using pt::InProgramFolder;
using pt::Thrown;

namespace {

// The scriptable library and its test entry points.
struct BoardLibrary {
    // Handed to the board calls both as a raw pointer and as the keep-alive reference they take.
    std::shared_ptr<ZTModule> module = std::make_shared<ZTModule>(InProgramFolder(u"QvTestBoard.dll"));
    // Looks the export up by name on each use. F has to match the signature of the export, since
    // the cast cannot check it. A missing name is reported by EXPECT, which does not stop the
    // test.
    template <class F>
    F Get(const char* name) {
        F f = w32c::ProcAs<F>(module->FindExport(ZTString(name)));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    std::string Record() { return pt::ReadRecord(Get<int32_t (*)(char*, int32_t)>("qvboard_record")); }
    void Reset() { Get<void (*)()>("qvboard_reset")(); }
    void Script(int32_t success, const char16_t* text, int32_t length) {
        Get<void (*)(int32_t, const char16_t*, int32_t)>("qvboard_script_tell")(success, text, length);
    }
    int32_t LiveStrings() { return Get<int32_t (*)()>("qvboard_live_strings")(); }
    // Part 0 gives the board itself, the direct child of the host window; part 1 gives a field
    // inside it that takes hits and the focus.
    HWND Window(int32_t id, int32_t part = 0) { return Get<HWND (*)(int32_t, int32_t)>("qvboard_window_of")(id, part); }
    // The board calls the host; the answer text, or "<none>" when it got no block.
    std::string CallHost(int32_t id, int32_t code, std::u16string text, bool allocator = true, bool answer = true) {
        auto call = Get<int32_t (*)(int32_t, int32_t, const char16_t*, int32_t, int32_t, int32_t, char16_t*, int32_t)>(
            "qvboard_call_host");
        // Zero-filled and one unit larger than the 255 passed to the library, so a full answer
        // still ends in a 0.
        char16_t out[256] = {};
        int32_t n = call(id, code, text.data(), int32_t(text.size()), allocator, answer, out, 255);
        // A negative count means no block came back. An empty answer counts 0 and becomes "", so
        // the two cases stay apart.
        if (n < 0) return "<none>";
        // Each 16-bit unit is narrowed to one char, so this fits ASCII answers.
        return std::string(out, out + n);
    }
};

// Fixture that puts its own handler in the host's boardMessage callback: it stores what a board
// sends and replies with a text the test has set. Tests create boards through the platform calls,
// drive them from the library side and then read Messages().
class BoardWindows : public wpt::WindowProcTest {
protected:
    void SetUp() override {
        WindowProcTest::SetUp();
        // The lambda captures nothing, so it reaches the recorded messages and the reply through
        // static functions instead of members of the fixture.
        callbacks_.boardMessage = [](SPlatformWindow* r, SPlatformNotification* n) {
            Messages().push_back({n->words[0], n->words[1], std::string(n->text.GetView().begin(), n->text.GetView().end())});
            // The reply goes into secondText, while text holds what the board sent.
            n->secondText = Answer();
            return wpt::Record<14>(r, n);
        };
        // The static storage outlives a single test. Without these two lines Messages()[0] could
        // be a message of the test before, and an old answer could be sent again.
        Messages().clear();
        Answer() = ZTString();
        library_.Reset();
    }
    void TearDown() override {
        library_.Reset();
        WindowProcTest::TearDown();
    }
    struct Message {
        int32_t kind, code;
        std::string text;
    };
    static std::vector<Message>& Messages() {
        static std::vector<Message> v;
        return v;
    }
    static ZTString& Answer() {
        static ZTString a;
        return a;
    }
    BoardLibrary library_;
};

} // namespace

TEST_F(BoardWindows, IdsFillTheLowestGapAndPlainBoardsAreChildControls) {
    SPlatformWindow* r = Shown(2, {100, 100, 500, 400});
    // Four boards in a row take 1 to 4, so the removal of 3 below leaves a gap in the middle.
    for (int32_t expected : {1, 2, 3, 4}) EXPECT_EQ(CreateBoardWindow(r, nullptr, nullptr), expected);
    DestroyBoard(r, 3);
    EXPECT_EQ(r->boards.count(3), 0u);
    EXPECT_EQ(r->boardCount, 3);
    // Boards 1, 2 and 4 give 3.
    EXPECT_EQ(CreateBoardWindow(r, nullptr, nullptr), 3);
    DestroyBoard(r, 1);
    // With 2, 3 and 4 in use the gap is at the start, which gives 1. After that 1 to 4 are full
    // and the next id is 5.
    EXPECT_EQ(CreateBoardWindow(r, nullptr, nullptr), 1);
    EXPECT_EQ(CreateBoardWindow(r, nullptr, nullptr), 5);

    HWND board = GetDlgItem(r->handle, 2);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(GetParent(board), r->handle);
    EXPECT_EQ(static_cast<ATOM>(GetClassLongW(board, GCW_ATOM)), GetChildClassAtom());
    // Both bits are masked but just WS_CHILD is expected, which proves that the new board is not
    // visible yet.
    EXPECT_EQ(GetWindowLongW(board, GWL_STYLE) & (WS_CHILD | WS_VISIBLE), WS_CHILD);
    EXPECT_EQ(r->boards[2].enabled, 1);
    EXPECT_EQ(r->boards[2].isPlugInBoard, 0);

    EXPECT_TRUE(ShowBoard(r, 2, true) == FALSE);  // it was hidden
    EXPECT_TRUE(IsWindowVisible(board));
    EXPECT_TRUE(MoveBoard(r, 2, SRect{10, 20, 110, 70}));
    RECT at;
    GetWindowRect(board, &at);
    // GetWindowRect answers in screen coordinates while MoveBoard takes client coordinates of the
    // host, so the client origin is subtracted.
    POINT origin{0, 0};
    ClientToScreen(r->handle, &origin);
    EXPECT_EQ(at.left - origin.x, 10);
    // The rectangle holds edges, not a size: top 20 and bottom 70 give a height of 50.
    EXPECT_EQ(at.bottom - at.top, 50);
    // No board has id 9: showing and moving answer false, and destroying it leaves the count at 5.
    EXPECT_FALSE(ShowBoard(r, 9, true));
    EXPECT_FALSE(MoveBoard(r, 9, SRect{0, 0, 1, 1}));
    DestroyBoard(r, 9);
    EXPECT_EQ(r->boardCount, 5);

    EXPECT_EQ(CreateBoardWindow(nullptr, nullptr, nullptr), 0);
    // A record that has no window behind it gets id 0, as a null record does, and no exception.
    SPlatformWindow bare;
    EXPECT_EQ(CreateBoardWindow(&bare, nullptr, nullptr), 0);
}

TEST_F(BoardWindows, WindowFromScreenPointGivesTheHostOfABoardChild) {
    SPlatformWindow* r = Shown(2, {100, 100, 500, 400});
    int32_t id = CreateBoardWindow(r, nullptr, nullptr);
    ShowBoard(r, id, true);
    MoveBoard(r, id, SRect{50, 50, 150, 100});
    // Client point (60, 60) lies inside the board, which covers 50 to 150 across and 50 to 100
    // down.
    POINT inside{60, 60};
    ClientToScreen(r->handle, &inside);
    HWND board = GetDlgItem(r->handle, id);
    // On the window's own thread the board lets the hit through; another thread's look finds the board.
    EXPECT_EQ(WindowFromPoint(inside), r->handle);
    EXPECT_EQ(WindowFromScreenPoint(inside), r);
    HWND seen = nullptr;
    SPlatformWindow* found = nullptr;
    std::thread other([&] {
        seen = WindowFromPoint(inside);
        found = WindowFromScreenPoint(inside);
    });
    // The join comes before seen and found are read, so they need no lock.
    other.join();
    ASSERT_EQ(seen, board);
    EXPECT_EQ(found, r);
    // The library's own child windows are not of the board class: their root window is found.
    int32_t libraryBoard = CreateBoardWindow(r, library_.module.get(), library_.module);
    MoveBoard(r, libraryBoard, SRect{200, 50, 300, 100});
    // Six pixels in from the board's corner at (200, 50). WindowFromPoint skips hidden windows, so
    // the assert below also needs a library board to be visible without a ShowBoard call.
    POINT onField{206, 56};
    ClientToScreen(r->handle, &onField);
    ASSERT_EQ(WindowFromPoint(onField), library_.Window(libraryBoard, 1));
    EXPECT_EQ(WindowFromScreenPoint(onField), r);
}

TEST_F(BoardWindows, ALibraryBoardIsHostedAndExchangesTexts) {
    SPlatformWindow* r = Shown(2, {100, 100, 500, 400});
    std::weak_ptr<ZTModule> watch = library_.module;
    int32_t id = CreateBoardWindow(r, library_.module.get(), library_.module);
    ASSERT_EQ(id, 1);
    HWND board = library_.Window(1);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(GetParent(board), r->handle);
    EXPECT_EQ(GetDlgItem(r->handle, 1), board);
    EXPECT_EQ(r->boards[1].isPlugInBoard, 1);

    struct Case {
        int32_t success;
        const char16_t* text;
        int32_t length;
        const char* expected;  // null: throws
    } cases[] = {
        {1, u"pong", 4, "pong"},
        {1, u"pong", 2, "po"},
        {1, u"", 0, ""},
        {1, nullptr, 5, ""},   // a null text with a length gives an empty text
        {1, u"abc", -3, ""},   // so does a negative length
        {0, u"no", 2, nullptr},
    };
    int calls = 0;
    for (const Case& c : cases) {
        library_.Script(c.success, c.text, c.length);
        // A start value that differs from every expected text shows that an empty result was
        // really written.
        ZTString out("old");
        // Thrown gives 0 when nothing is thrown. The inner EXPECT is reached just when TellBoard
        // returns, so the failing case is judged by its code 1 alone.
        int code = Thrown([&] { EXPECT_EQ(TellBoard(r, library_.module.get(), library_.module, 1, out, ZTString("ping")), 0); });
        ++calls;
        if (c.expected) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(std::string(out.GetView().begin(), out.GetView().end()), c.expected);
        } else {
            EXPECT_EQ(code, 1);
        }
        // Checked after the throwing case too: the library's string has to be freed before the
        // exception leaves TellBoard.
        EXPECT_EQ(library_.LiveStrings(), 0);
    }
    std::string record = library_.Record();
    size_t tells = 0, destroys = 0;
    // The search result is stored in at by the condition, and ++at steps past the match; otherwise
    // the loop would find the same place forever.
    for (size_t at = 0; (at = record.find("TellBoard 1 ping\n", at)) != std::string::npos; ++at) ++tells;
    for (size_t at = 0; (at = record.find("DestroyString", at)) != std::string::npos; ++at) ++destroys;
    EXPECT_EQ(tells, size_t(calls));
    // Six calls need six frees, including the one with a null text and the one that reports
    // failure.
    EXPECT_EQ(destroys, size_t(calls));
    // Each text is told, then freed.
    EXPECT_EQ(record.find("CreateBoard 1\nTellBoard 1 ping\nDestroyString\nTellBoard"), 0u) << record;

    // Without a library nothing is told.
    ZTString out("kept");
    EXPECT_EQ(TellBoard(r, nullptr, nullptr, 1, out, ZTString("x")), 0);
    EXPECT_EQ(out.GetView(), u"kept");
}

TEST_F(BoardWindows, TheBoardCallsItsHostBack) {
    SPlatformWindow* r = Shown(2, {100, 100, 500, 400});
    ASSERT_EQ(CreateBoardWindow(r, library_.module.get(), library_.module), 1);
    Answer() = ZTString("answer");
    EXPECT_EQ(library_.CallHost(1, 42, u"question"), "answer");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].kind, 1);
    EXPECT_EQ(Messages()[0].code, 42);
    EXPECT_EQ(Messages()[0].text, "question");
    // The text is taken by its length, not by a terminating 0.
    EXPECT_EQ(library_.CallHost(1, 7, std::u16string(u"abcdef", 3)), "answer");
    EXPECT_EQ(Messages()[1].text, "abc");

    // A null allocator or answer pointer: the notification runs, no answer comes back.
    EXPECT_EQ(library_.CallHost(1, 8, u"x", false, true), "<none>");
    EXPECT_EQ(library_.CallHost(1, 9, u"y", true, false), "<none>");
    // Codes 42, 7, 8 and 9 have arrived by now, the last two although no answer could be returned.
    EXPECT_EQ(Messages().size(), 4u);
    // An allocator that gives no block gets nothing written into it.
    library_.Get<void (*)(int32_t)>("qvboard_allocator_gives_null")(1);
    EXPECT_EQ(library_.CallHost(1, 10, u"z"), "<none>");
    library_.Get<void (*)(int32_t)>("qvboard_allocator_gives_null")(0);
    Answer() = ZTString();
    EXPECT_EQ(library_.CallHost(1, 11, u"empty"), "");

    // A window without slot 14 or without record hears nothing.
    BoardCallback(nullptr, 1, nullptr, u"t", 1, nullptr);
    // This passes the board's own window, not its host, so no record is found for it.
    BoardCallback(library_.Window(1), 1, nullptr, u"t", 1, nullptr);
    // Codes 10 and 11 make six; the two direct calls above add none.
    EXPECT_EQ(Messages().size(), 6u);
}

TEST_F(BoardWindows, FailuresThrowAndAddNothing) {
    SPlatformWindow* r = Shown(2, {100, 100, 500, 400});
    library_.Get<void (*)()>("qvboard_fail_next_create")();
    EXPECT_EQ(Thrown([&] { CreateBoardWindow(r, library_.module.get(), library_.module); }), 1);
    EXPECT_TRUE(r->boards.empty());
    // A library without the exports.
    auto other = std::make_shared<ZTModule>(InProgramFolder(u"QvTestPlugin.dll"));
    EXPECT_EQ(Thrown([&] { CreateBoardWindow(r, other.get(), other); }), 1);
    ZTString out;
    EXPECT_EQ(Thrown([&] { TellBoard(r, other.get(), other, 1, out, ZTString("x")); }), 1);
    EXPECT_TRUE(r->boards.empty());
    // Without an application id there is no class name.
    SetPlatformApplication(nullptr);
    EXPECT_EQ(Thrown([&] { CreateBoardWindow(r, nullptr, nullptr); }), 1);
    // Put back before the fixture's teardown, which then finds the application set as before.
    SetPlatformApplication(&app_);
    EXPECT_TRUE(r->boards.empty());
    // The keep-alive reference is let go on every path.
    std::weak_ptr<ZTModule> watch = other;
    auto held = other;
    other.reset();
    // The order in which arguments are initialised is unspecified. Were held.get() written beside
    // std::move(held), the move could come first and the pointer be null.
    ZTModule* raw = held.get();
    EXPECT_EQ(Thrown([&] { CreateBoardWindow(r, raw, std::move(held)); }), 1);
    // held was the last reference of this test, so a copy kept by any of the failed calls above
    // would show here as well.
    EXPECT_TRUE(watch.expired());
}

TEST_F(BoardWindows, DisablingMovesTheFocusOutAndKeepsEachBoardsOwnState) {
    SPlatformWindow* r = Shown(2, {100, 100, 500, 400});
    ASSERT_EQ(CreateBoardWindow(r, library_.module.get(), library_.module), 1);
    ASSERT_EQ(CreateBoardWindow(r, library_.module.get(), library_.module), 2);
    HWND one = library_.Window(1), two = library_.Window(2), field = library_.Window(2, 1);
    EnableBoard(r, 1, false);
    EXPECT_FALSE(IsWindowEnabled(one));
    EXPECT_EQ(r->boards[1].enabled, 0);
    EnableBoard(r, 7, false);  // not a board: nothing
    // count() is used because operator[] would itself add a board 7 to the map.
    EXPECT_EQ(r->boards.count(7), 0u);

    // The focus is on a field within board 2, not on the board itself, so the focus check has to
    // cover descendants.
    SetFocus(field);
    ASSERT_EQ(GetFocus(), field);
    SetBoardsDisabled(r, true);
    EXPECT_EQ(GetFocus(), r->handle);
    EXPECT_FALSE(IsWindowEnabled(one));
    EXPECT_FALSE(IsWindowEnabled(two));
    // Enabling a board while all are disabled only stores its state.
    EnableBoard(r, 1, true);
    // The stored states are now 1 on and 2 off. Lifting the common lock applies them, so the first
    // window is enabled and the second is not.
    EXPECT_FALSE(IsWindowEnabled(one));
    EnableBoard(r, 2, false);
    SetBoardsDisabled(r, false);
    EXPECT_TRUE(IsWindowEnabled(one));
    EXPECT_FALSE(IsWindowEnabled(two));

    // The focus elsewhere stays where it is.
    EnableBoard(r, 2, true);
    SetFocus(r->handle);
    SetBoardsDisabled(r, true);
    EXPECT_EQ(GetFocus(), r->handle);
    SetBoardsDisabled(r, false);
}
