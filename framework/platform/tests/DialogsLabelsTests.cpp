// File and folder dialogs answered by the test's script, filter buffers, mnemonic labels, the drag
// distance, placement hooks and the popup number editor's frame.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/platform/FileDialogsWin.h"
#include "framework/platform/KeyCodesWin.h"
#include "framework/platform/LabelTextsWin.h"
#include "framework/platform/PlacementHooksWin.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/platform/PopupNumberEditWin.h"
#include "framework/platform/tests/WindowProcTestKit.h"
#include "testkit/HostileStoredRectangles.h"
#include "win32compat/testing/TestDialogs.h"
#include "win32compat/testing/TestInput.h"
#include "win32compat/user/Beep.h"
#include "win32compat/Windows.h"

using namespace Zantor;
using namespace Zantor::Legacy;

namespace {

// The data counts bytes, so half its size is the number of UTF-16 units. Zeros inside are kept,
// which the filter buffers depend on.
std::u16string Units(const ZTData& data) {
    return std::u16string(reinterpret_cast<const char16_t*>(data.GetBytes()), size_t(data.GetSize()) / 2);
}

// Cuts each unit down to one char, so it is exact for ASCII alone; the one label outside ASCII
// passes through it just for a failure message.
std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// The scripted answers and the recorded requests live outside the fixture, so they are cleared on
// both sides of a test to keep leftovers from answering the next dialog.
class ScriptedDialogs : public ::testing::Test {
protected:
    void SetUp() override { w32c::testdialogs::Reset(); }
    void TearDown() override { w32c::testdialogs::Reset(); }
};

} // namespace

TEST(FilterBuffer, PairsBecomeZeroEndedTextsWithAFinalZero) {
    struct Case {
        const char* specification;
        // Counts single texts, not pairs: in "Images|*.png;*.jpg|All|*.*" the number 0 stands at
        // Images and 2 at All, whose patterns are the texts that follow them.
        int32_t selected;
        bool built;
        // Built with an explicit length, because a literal would otherwise end at its first zero.
        // For the images filter that is 7 + 12 + 4 + 4 units, each text with its zero, and one
        // final zero: 28.
        std::u16string buffer;
        // Taken from the end of the chosen pattern, so "*.png;*.jpg" gives "jpg" and "*.*" gives
        // "*".
        const char* extension;
    } cases[] = {
        {"Images|*.png;*.jpg|All|*.*", 0, true, std::u16string(u"Images\0*.png;*.jpg\0All\0*.*\0\0", 28), "jpg"},
        {"Images|*.png;*.jpg|All|*.*", 2, true, std::u16string(u"Images\0*.png;*.jpg\0All\0*.*\0\0", 28), "*"},
        {"Text|*.txt", 0, true, std::u16string(u"Text\0*.txt\0\0", 12), "txt"},
        {"Text|*.txt", 1, true, std::u16string(u"Text\0*.txt\0\0", 12), ""},  // no pair stands at 1
        {"A|*.a|B", 0, false, u"", ""},
        {"Only", 0, false, u"", ""},
        {"", 0, false, u"", ""},
    };
    for (const Case& c : cases) {
        ZTData buffer;
        ZTString extension;
        EXPECT_EQ(BuildFilterBuffer(ZTString(c.specification), buffer, extension, c.selected), c.built) << c.specification;
        // An odd number of texts, or none, is refused. The contents of the buffer and the
        // extension are not looked at in that case.
        if (!c.built) continue;
        EXPECT_EQ(Units(buffer), c.buffer) << c.specification;
        EXPECT_EQ(extension.GetView(), ZTString(c.extension).GetView()) << c.specification;
    }
}

TEST_F(ScriptedDialogs, SaveDialogAsksWithTheFilterAndTakesTheChosenName) {
    // The scripted user types a name without an extension and switches to the second filter.
    w32c::testdialogs::Choose({u"C:\\Work\\picture"}, 2);
    ZTString path;
    int32_t index = -1;
    ASSERT_TRUE(SaveFileDialog(path, index, ZTString("C:\\Work"), ZTString("untitled.png"),
                               ZTString("Images|*.png;*.jpg|All|*.*"), 1, ZTString("Save As")));
    // The dialog adds the default extension to a name typed without one.
    EXPECT_EQ(Narrow(path.GetView()), "C:\\Work\\picture.jpg");
    // The filter chosen in the dialog comes back here, while the request below still shows the 1
    // that was passed in.
    EXPECT_EQ(index, 2);
    ASSERT_EQ(w32c::testdialogs::Requests().size(), 1u);
    const auto& asked = w32c::testdialogs::Requests()[0];
    EXPECT_EQ(asked.kind, w32c::dialogs::Kind::Save);
    EXPECT_EQ(Narrow(asked.title), "Save As");
    EXPECT_EQ(Narrow(asked.initialFolder), "C:\\Work");
    EXPECT_EQ(Narrow(asked.fileName), "untitled.png");
    EXPECT_EQ(asked.bufferUnits, 65536u);
    EXPECT_EQ(asked.filterIndex, 1u);
    // Comes from the filter selected at the start, which is why the name above became picture.jpg
    // although the user ended on "All".
    EXPECT_EQ(Narrow(asked.defaultExtension), "jpg");
    ASSERT_EQ(asked.filters.size(), 2u);
    EXPECT_EQ(Narrow(asked.filters[0].first), "Images");
    EXPECT_EQ(Narrow(asked.filters[1].second), "*.*");
    // Compared as a whole, so a flag added or dropped by the save dialog fails the test.
    EXPECT_EQ(asked.flags, DWORD(OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN | OFN_EXPLORER |
                                 OFN_LONGNAMES | OFN_ENABLESIZING));
}

TEST_F(ScriptedDialogs, EmptyTitleAndFolderAreNotPassedAndALongInitialNameWidensTheBuffer) {
    // A cancelled save leaves the caller's path and index alone, unlike a cancelled open, which
    // clears them.
    w32c::testdialogs::Cancel();
    ZTString path("kept");
    int32_t index = 7;
    std::u16string longName(70000, u'n');
    EXPECT_FALSE(SaveFileDialog(path, index, ZTString(), ZTString(longName), ZTString("All|*.*"), 1, ZTString()));
    EXPECT_EQ(Narrow(path.GetView()), "kept");
    EXPECT_EQ(index, 7);
    ASSERT_EQ(w32c::testdialogs::Requests().size(), 1u);
    // The usual 65536 units would not hold this name, so the buffer grows to its 70000 units and a
    // terminator.
    EXPECT_EQ(w32c::testdialogs::Requests()[0].bufferUnits, 70001u);
    EXPECT_EQ(w32c::testdialogs::Requests()[0].fileName.size(), 70000u);
    EXPECT_TRUE(w32c::testdialogs::Requests()[0].title.empty());
}

TEST_F(ScriptedDialogs, ABadSpecificationAnswersFalseWithoutOpeningEitherDialog) {
    // An answer stands ready, so a dialog opened by mistake would use it up. That it still remains
    // at the end shows neither call got that far.
    w32c::testdialogs::Choose({u"C:\\a.png"});
    ZTString path;
    int32_t index = 0;
    EXPECT_FALSE(SaveFileDialog(path, index, ZTString(), ZTString(), ZTString("A|*.a|B"), 1, ZTString()));
    SPathList paths;
    EXPECT_FALSE(OpenFileDialog(ZTString(), ZTString("A|*.a|B"), paths, index, ZTString(), 1, true, ZTString()));
    EXPECT_TRUE(w32c::testdialogs::Requests().empty());
    EXPECT_EQ(w32c::testdialogs::Remaining(), 1u);
}

TEST_F(ScriptedDialogs, OpenDialogSplitsAMultipleSelectionAndKeepsASingleOne) {
    struct Case {
        std::vector<std::u16string> chosen;
        bool multiple;
        std::vector<std::string> expected;
    } cases[] = {
        {{u"C:\\Pics\\a.png", u"C:\\Pics\\b.png"}, true, {"C:\\Pics\\a.png", "C:\\Pics\\b.png"}},
        {{u"C:\\Pics\\a.png"}, true, {"C:\\Pics\\a.png"}},
        {{u"C:\\Pics\\a.png", u"C:\\Pics\\b.png"}, false, {"C:\\Pics\\a.png"}},
        {{u"C:\\x.png", u"C:\\y.png", u"C:\\z.png"}, true, {"C:\\x.png", "C:\\y.png", "C:\\z.png"}},
    };
    for (const Case& c : cases) {
        // Clears the earlier passes, so request 0 below belongs to this case.
        w32c::testdialogs::Reset();
        w32c::testdialogs::Choose(c.chosen, 1);
        SPathList paths;
        int32_t index = 0;
        ASSERT_TRUE(OpenFileDialog(ZTString("C:\\Pics"), ZTString("Images|*.png"), paths, index, ZTString(), 1,
                                   c.multiple, ZTString("Open")));
        std::vector<std::string> got;
        for (auto& p : paths) got.push_back(Narrow(p->GetView()));
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(index, 1);
        const auto& asked = w32c::testdialogs::Requests().at(0);
        // Far larger than the save dialog's 65536 units, since many names may have to fit in one
        // answer.
        EXPECT_EQ(asked.bufferUnits, 1048576u);
        EXPECT_TRUE(asked.defaultExtension.empty());
        // The multiple-selection flag follows the caller's wish; without it, two picked files
        // yield the first one.
        EXPECT_EQ((asked.flags & OFN_ALLOWMULTISELECT) != 0, c.multiple);
        EXPECT_TRUE(asked.flags & OFN_FILEMUSTEXIST);
    }
}

TEST_F(ScriptedDialogs, OpenWithoutFilterAndCancelledOpens) {
    w32c::testdialogs::Choose({u"C:\\one.txt"});
    w32c::testdialogs::Cancel();
    // A list that already holds an entry must be replaced, not extended: one path is expected
    // after the first call.
    SPathList paths{std::make_shared<ZTString>("stale")};
    int32_t index = 5;
    // An empty specification is accepted here and opens the dialog without filters, although
    // BuildFilterBuffer itself answers false for it.
    ASSERT_TRUE(OpenFileDialog(ZTString(), ZTString(), paths, index, ZTString(), 0, false, ZTString()));
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_TRUE(w32c::testdialogs::Requests()[0].filters.empty());
    // The cancelled call has to wipe the result of the call before it, so a caller can't mistake
    // the old path for a new choice.
    EXPECT_FALSE(OpenFileDialog(ZTString(), ZTString(), paths, index, ZTString(), 0, false, ZTString()));
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(index, 0);

    ZTString path("stale");
    index = 3;
    EXPECT_FALSE(OpenSingleFile(path, index, ZTString(), ZTString(), ZTString(), 0, ZTString()));
    EXPECT_EQ(path.GetLength(), 0);
    EXPECT_EQ(index, 0);
    // Two files are offered, but the single-file call hands back the first one, along with the
    // filter the user picked.
    w32c::testdialogs::Choose({u"C:\\a.txt", u"C:\\b.txt"}, 2);
    EXPECT_TRUE(OpenSingleFile(path, index, ZTString(), ZTString("T|*.txt|A|*.*"), ZTString(), 1, ZTString()));
    EXPECT_EQ(Narrow(path.GetView()), "C:\\a.txt");
    EXPECT_EQ(index, 2);
}

TEST_F(ScriptedDialogs, NobodyToAnswerCancels) {
    // No script and no display: the dialogs are cancelled.
    w32c::testdialogs::Reset();
    const char* display = std::getenv("DISPLAY");
    // Copied before unsetenv, since the pointer from getenv may no longer be valid afterwards. The
    // pointer itself is later used just to tell whether the variable was set.
    std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    SPathList paths;
    int32_t index = 0;
    EXPECT_FALSE(OpenFileDialog(ZTString(), ZTString(), paths, index, ZTString(), 0, false, ZTString()));
    ZTString path;
    EXPECT_FALSE(BrowseForFolder(path, ZTString(), true, ZTString()));
    if (display) setenv("DISPLAY", saved.c_str(), 1);
}

TEST_F(ScriptedDialogs, FolderBrowserPreselectsTheInitialFolderAndRefusesLongPaths) {
    // Answers with whatever folder the dialog has preselected, so the result proves that the
    // initial folder reached it.
    w32c::testdialogs::ChooseSelection();
    ZTString path;
    ASSERT_TRUE(BrowseForFolder(path, ZTString("C:\\Projects\\Art"), true, ZTString("Pick a folder")));
    EXPECT_EQ(Narrow(path.GetView()), "C:\\Projects\\Art");
    const auto& asked = w32c::testdialogs::Requests().at(0);
    EXPECT_EQ(asked.kind, w32c::dialogs::Kind::Folder);
    EXPECT_EQ(Narrow(asked.title), "Pick a folder");
    EXPECT_EQ(asked.flags, UINT(BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_NEWDIALOGSTYLE));
    WCHAR desktop[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_DESKTOP, nullptr, 0, desktop), S_OK);
    // The tree starts at the desktop folder, looked up here the same way, so the test does not
    // depend on where that folder lies.
    EXPECT_EQ(asked.root, std::u16string(desktop));

    // Without an initial folder nothing is preselected; the old style drops BIF_NEWDIALOGSTYLE.
    w32c::testdialogs::ChooseSelection();
    // With nothing preselected the scripted answer is empty, and the call reports that no folder
    // was chosen.
    EXPECT_FALSE(BrowseForFolder(path, ZTString(), false, ZTString()));
    EXPECT_EQ(w32c::testdialogs::Requests().at(1).flags, UINT(BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT));
    EXPECT_TRUE(w32c::testdialogs::Requests().at(1).selection.empty());

    struct Case {
        // Length of the chosen path in units. MAX_PATH is 260 with the terminator, so 259 is the
        // longest path accepted.
        size_t length;
        bool chosen;
    } cases[] = {{259, true}, {260, false}, {511, false}, {600, false}};
    for (const Case& c : cases) {
        // "C:\" takes three units, so for 259 the folder name is 256 long.
        std::u16string chosen = u"C:\\" + std::u16string(c.length - 3, u'd');
        w32c::testdialogs::Choose({chosen});
        w32c::beeps::Clear();
        EXPECT_EQ(BrowseForFolder(path, ZTString(), true, ZTString()), c.chosen) << c.length;
        // A refused path makes one beep, which is the user's sign that the choice was not taken.
        EXPECT_EQ(w32c::beeps::Heard().size(), c.chosen ? 0u : 1u) << c.length;
        // A long path is kept as long as the 512-unit buffer holds it.
        if (c.length < 512) EXPECT_EQ(size_t(path.GetLength()), c.length);
        else EXPECT_EQ(path.GetLength(), 0);
    }
}

// When a mnemonic is given, ampersands in the text are doubled so that the single one marks the
// key. It goes before the first matching letter, whatever its case: "Export" with p becomes
// "Ex&port". A letter that does not occur is appended in brackets, ahead of the ellipsis.
TEST(MnemonicLabels, DoubleAmpersandsAndMarkTheMnemonic) {
    struct Case {
        const char16_t* text;
        bool ellipsis;
        // Zero means no mnemonic; the text is then left as it is, including a single ampersand in
        // "A & B".
        char16_t mnemonic;
        const char16_t* expected;
    } cases[] = {
        {u"Save & Close", false, u'S', u"&Save && Close"},
        {u"Open", false, u'X', u"Open(&X)"},
        {u"Open", true, u'X', u"Open(&X)..."},
        {u"Export", true, u'p', u"Ex&port..."},
        {u"print", false, u'P', u"&print"},
        {u"Plain", false, 0, u"Plain"},
        {u"A & B", true, 0, u"A & B..."},
        {u"\u4fdd\u5b58", false, u'S', u"\u4fdd\u5b58(&S)"},
    };
    for (const Case& c : cases) {
        ZTString out("old");
        MakeMnemonicLabel(out, ZTString(std::u16string_view(c.text)), c.ellipsis, c.mnemonic);
        EXPECT_EQ(out.GetView(), std::u16string_view(c.expected)) << Narrow(c.expected);
    }
    // Small letters become capitals; capitals and digits come back unchanged.
    EXPECT_EQ(MnemonicKey(u'a'), u'A');
    EXPECT_EQ(MnemonicKey(u'Q'), u'Q');
    EXPECT_EQ(MnemonicKey(u'5'), u'5');
}

// The squared distance has to exceed 15 * 15 - 1 = 224. A move of 14 and 5 gives 196 + 25 = 221
// and stays within, 14 and 6 gives 232 and is beyond, and 15 straight along one axis gives 225 and
// just passes.
TEST(DragDistance, MovesBeyondFifteenSquaredLessOne) {
    struct Case {
        // The last case lies 4294967294 apart, which overflows a 32-bit difference; its square is
        // too large even for a signed 64-bit number. The comparison has to cope with both.
        SPoint a, b;
        bool beyond;
    } cases[] = {
        {{0, 0}, {10, 0}, false}, {{0, 0}, {15, 0}, true},   {{100, 100}, {100, 85}, true},
        {{0, 0}, {14, 5}, false},  // 221
        {{0, 0}, {-14, -6}, true}, // 232
        {{5, 5}, {5, 5}, false},
        {{-2147483647, 0}, {2147483647, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasMovedBeyondDragDistance(c.a, c.b), c.beyond) << c.b.x - c.a.x << "," << c.b.y - c.a.y;
}

TEST(PlacementHooks, InstalledOnceAndCalledThrough) {
    // Starts without a record, whatever ran before; installing works just while none is present.
    RemovePlacementHooks();
    SRect rect{1, 2, 3, 4};
    int32_t state = 9;
    EXPECT_EQ(SavePlacementRect(ZTString("w"), rect), 0);
    // Without hooks a load answers false and also clears its output, so the old 1, 2, 3, 4 must
    // not survive.
    EXPECT_FALSE(LoadPlacementRect(rect, ZTString("w")));
    EXPECT_EQ(rect, (SRect{0, 0, 0, 0}));
    EXPECT_EQ(SavePlacementState(ZTString("w"), 3), 0);
    EXPECT_FALSE(LoadPlacementState(state, ZTString("w")));
    EXPECT_EQ(state, 0);

    std::map<std::u16string, SRect> rects;
    std::map<std::u16string, int32_t> states;
    // Makes an owning copy, because the view refers to the text of a ZTString that may be gone
    // after the call.
    auto key = [](const ZTString& k) { return std::u16string(k.GetView()); };
    // The lambdas hold references to the two maps, so the record has to be removed before this
    // test returns.
    ASSERT_EQ(InstallPlacementHooks([&](const ZTString& k) { return rects.count(key(k)) > 0; },
                                    [&](const ZTString& k) { rects.erase(key(k)); },
                                    [&](const ZTString& k, const SRect& r) {
                                        rects[key(k)] = r;
                                        return 1;
                                    },
                                    [&](const ZTString& k, SRect& r) {
                                        auto it = rects.find(key(k));
                                        if (it == rects.end()) return false;
                                        r = it->second;
                                        return true;
                                    },
                                    [&](const ZTString& k, int32_t s) {
                                        states[key(k)] = s;
                                        return 1;
                                    },
                                    [&](const ZTString& k, int32_t& s) {
                                        auto it = states.find(key(k));
                                        if (it == states.end()) return false;
                                        s = it->second;
                                        return true;
                                    }),
              1);
    // A second installation changes nothing.
    EXPECT_EQ(InstallPlacementHooks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(SavePlacementRect(ZTString("w"), SRect{10, 20, 30, 40}), 1);
    EXPECT_TRUE(LoadPlacementRect(rect, ZTString("w")));
    EXPECT_EQ(rect, (SRect{10, 20, 30, 40}));
    EXPECT_FALSE(LoadPlacementRect(rect, ZTString("other")));
    EXPECT_EQ(SavePlacementState(ZTString("w"), 2), 1);
    EXPECT_TRUE(LoadPlacementState(state, ZTString("w")));
    EXPECT_EQ(state, 2);
    RemovePlacementHooks();
    EXPECT_FALSE(LoadPlacementRect(rect, ZTString("w")));

    // An installed record with an empty hook throws the standard exception.
    ASSERT_EQ(InstallPlacementHooks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_THROW(SavePlacementRect(ZTString("w"), rect), std::bad_function_call);
    EXPECT_THROW(LoadPlacementState(state, ZTString("w")), std::bad_function_call);
    RemovePlacementHooks();
}

TEST(PopupNumberEditFrame, OpensBesideTheAnchorWithItsStoredSizeClamped) {
    w32c::testinput::SetDesktop("1920x1080@96");
    InstallPlatformServices();
    RemovePlacementHooks();
    SMonitorInfo monitor;
    GetMonitorRects(monitor, SRect{0, 0, 10, 10});
    // The cases are written relative to this edge, so they hold wherever the work area ends.
    const int32_t edge = monitor.workArea.right;
    struct Case {
        SRect anchor;
        // With no stored size the frame is 500 x 300 and stands 10 pixels from the anchor. In the
        // first case it starts at edge - 600 + 10 and its top is the anchor's middle, 410, less
        // 150, giving 260. On the left side, edge - 610 - 510 = edge - 1120, which leaves the same
        // gap. An anchor with 511 pixels to its right still fits there, ending one pixel before
        // the edge.
        SRect expected;
    } cases[] = {
        // 600 pixels left of the edge: to the right, 500 x 300, centred on the anchor.
        {{edge - 700, 400, edge - 600, 420}, {edge - 590, 260, edge - 90, 560}},
        // 510 pixels or fewer: to the left, its left edge at anchor left - 510.
        {{edge - 610, 400, edge - 510, 420}, {edge - 1120, 260, edge - 620, 560}},
        {{edge - 611, 400, edge - 511, 421}, {edge - 501, 260, edge - 1, 560}},
        {{100, 501, 200, 520}, {210, 360, 710, 660}},
        // A frame above or below the work area is moved into it.
        {{100, -5, 200, 0}, {210, monitor.workArea.top, 710, monitor.workArea.top + 300}},
        {{100, 1000, 200, 1041}, {210, monitor.workArea.bottom - 300, 710, monitor.workArea.bottom}},
    };
    for (const Case& c : cases) {
        SRect frame = GetPopupNumberEditFrame(c.anchor);
        EXPECT_EQ(frame, c.expected) << c.anchor.left << "," << c.anchor.top << " -> " << frame.left << ","
                                     << frame.top << "," << frame.right << "," << frame.bottom;
    }

    // The load hook captures this variable by reference, so assigning to it later changes the
    // stored size without another installation. It is 1000 wide and 100 high, which is limited to
    // 750 and 210.
    SRect stored{0, 0, 1000, 100};
    ASSERT_EQ(InstallPlacementHooks(nullptr, nullptr, nullptr,
                                    [&](const ZTString& k, SRect& r) {
                                        EXPECT_EQ(k.GetView(), u"popupnumberedit");
                                        r = stored;
                                        return true;
                                    },
                                    nullptr, nullptr),
              1);
    SRect frame = GetPopupNumberEditFrame(SRect{100, 400, 200, 420});
    EXPECT_EQ(frame.right - frame.left, 750);
    EXPECT_EQ(frame.bottom - frame.top, 210);
    // The opposite extremes: 100 wide is raised to 300, and 950 high is cut to 450.
    stored = SRect{50, 50, 150, 1000};
    frame = GetPopupNumberEditFrame(SRect{100, 400, 200, 420});
    EXPECT_EQ(frame.right - frame.left, 300);
    EXPECT_EQ(frame.bottom - frame.top, 450);
    RemovePlacementHooks();
    w32c::testinput::SetDesktop(nullptr);
}

// Every damaged stored size of the table: the frame keeps a size in its range, wholly on the work area.
TEST(PopupNumberEditFrame, ADamagedStoredSizeOpensInsideTheWorkArea) {
    w32c::testinput::SetDesktop("1920x1080@96");
    InstallPlatformServices();
    SMonitorInfo monitor;
    GetMonitorRects(monitor, SRect{0, 0, 10, 10});
    const SRect& work = monitor.workArea;
    SRect stored{};
    // Answers 1 just when no record is present, so this relies on earlier tests having removed
    // theirs.
    ASSERT_EQ(InstallPlacementHooks(nullptr, nullptr, nullptr,
                                    [&](const ZTString&, SRect& r) {
                                        r = stored;
                                        return true;
                                    },
                                    nullptr, nullptr),
              1);
    for (const auto& h : testkit::HostileStoredRectangles()) {
        SCOPED_TRACE(h.name);
        // The stored edges as a 32-bit store holds them: the sums wrap.
        stored = SRect{h.x, h.y, int32_t(uint32_t(h.x) + uint32_t(h.width)), int32_t(uint32_t(h.y) + uint32_t(h.height))};
        // The first anchor has room on its right. The second sits 50 pixels from the right edge
        // and on the bottom of the work area, so the frame must go to the left and be moved up.
        for (const SRect& anchor : {SRect{100, 400, 200, 420}, SRect{work.right - 150, work.bottom - 20, work.right - 50, work.bottom}}) {
            const SRect frame = GetPopupNumberEditFrame(anchor);
            EXPECT_GE(frame.right - frame.left, kPopupNumberEditMinimum.width);
            EXPECT_LE(frame.right - frame.left, kPopupNumberEditMaximum.width);
            EXPECT_GE(frame.bottom - frame.top, kPopupNumberEditMinimum.height);
            EXPECT_LE(frame.bottom - frame.top, kPopupNumberEditMaximum.height);
            // The size limits alone would not catch a frame of good size in the wrong place, so
            // all four edges are checked too.
            EXPECT_TRUE(frame.left >= work.left && frame.right <= work.right && frame.top >= work.top &&
                        frame.bottom <= work.bottom)
                << frame.left << "," << frame.top << "," << frame.right << "," << frame.bottom;
        }
    }
    RemovePlacementHooks();
    w32c::testinput::SetDesktop(nullptr);
}

namespace {
class DialogsOverTheMainWindow : public wpt::WindowProcTest {
protected:
    void TearDown() override {
        // The script may still hold a callback with references to a finished test's locals, so it
        // is dropped before the base class takes the windows down.
        w32c::testdialogs::Reset();
        WindowProcTest::TearDown();
    }
};
} // namespace

TEST_F(DialogsOverTheMainWindow, TheMainWindowOwnsTheDialogAndHearsTheKeysReleasedInIt) {
    SPlatformWindow* main = Shown(2, {100, 100, 500, 400});
    w32c::testinput::Click(200, 200);
    // Shift is already down when the dialog opens, and Drain lets the main window hear of it
    // first.
    w32c::testinput::KeyDown(VK_LSHIFT);
    Drain();
    // Starts as true so that the later check for false also proves that the callback ran.
    bool enabledDuring = true;
    HWND owner = nullptr;
    w32c::testdialogs::Scripted s;
    // Runs while the dialog is up, when the owner has to be disabled so that it takes no input
    // behind the dialog.
    s.during = [&](w32c::dialogs::Request& r, w32c::dialogs::Answer&) {
        owner = r.owner;
        enabledDuring = IsWindowEnabled(main->handle);
        // Released while the dialog has the keys: its own loop takes the messages.
        w32c::testinput::KeyUp(VK_LSHIFT);
        MSG m;
        // Takes the key-up out of the queue, so the main window can't receive it in the usual way
        // and would go on believing that Shift is held.
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    };
    w32c::testdialogs::Add(s);
    // Forgets the notices of the click and the key press, so what is counted below was caused by
    // the dialog call.
    wpt::Calls().clear();
    ZTString path;
    int32_t index = 0;
    EXPECT_FALSE(SaveFileDialog(path, index, ZTString(), ZTString(), ZTString("All|*.*"), 1, ZTString()));
    EXPECT_EQ(owner, main->handle);
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(IsWindowEnabled(main->handle));
    // One key-up for the left Shift key after the dialog, from the saved key state.
    int ups = 0;
    // Both words have to match, the 2 and the key code of the left Shift key; each match adds one.
    // A count of 2 would mean that the release was reported twice, 0 that it was lost.
    for (const SPlatformNotification& n : wpt::Of(9))
        ups += n.words[0] == 2 && n.words[1] == int32_t(Zantor::KeyCodeFromVirtualKey(VK_LSHIFT));
    EXPECT_EQ(ups, 1);
}
