// The page control bar: its layout against a Python model at scales 1 and 2 in both modes, the position
// texts, and the number entry over the position that chooses a page.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bookview/ZTBookViewerPageControlBarView.h"
#include "bookview/tests/BookWindowFixture.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/controls/ZTTextEntryWindow.h"
#include "testkit/ChildProcess.h"
#include "testkit/PythonOracle.h"
#include "testkit/ScriptedModal.h"

using namespace Zantor;
namespace ti = w32c::testinput;

namespace {

using Bar = ZTBookViewerPageControlBarView;

// The order only shapes the printed line, because the model looks each frame up by its id. A child
// has to be listed here to be checked at all: the model walks the ids it receives, not its own
// list.
const uint32_t kChildren[] = {103, 100, 101, 102, 104, 105, 106, 107, 111, 108, 109, 110};

// Each child becomes one word without blanks, since the model splits the line at blanks and each
// word at its colon. In an 800 by 40 bar at scale 1 the model expects the first button as
// 103:206,4,239,37.
std::string Layout(Bar& bar, double scale, int w, int h) {
    std::ostringstream s;
    s << scale << " " << bar.GetMode() << " " << w << " " << h;
    for (uint32_t id : kChildren) {
        const auto child = bar.FindViewById(id);
        if (!child) {
            // An absent child is reported instead of skipped, so a button missing in the wrong
            // mode reaches the model as a difference.
            s << " " << id << ":none";
            continue;
        }
        const SRect f = child->GetFrame();
        s << " " << id << ":" << f.left << "," << f.top << "," << f.right << "," << f.bottom;
    }
    return s.str();
}

const char* kLayoutModel = R"PY(
import sys
def S(n, k):
    return int(n * k + 0.5)
for line in sys.stdin:
    f = line.split()
    k, mode, W, H = float(f[0]), int(f[1]), int(f[2]), int(f[3])
    got = dict(p.split(':') for p in f[4:])
    bw, bh = S(33, k), S(33, k)
    s, g = bw + S(2, k), S(10, k)
    t = H // 2 - bh // 2
    x = S(2, k) // 2 + W // 2 - (5 * s + 2 * g)
    want = {}
    for ident, step in ((103, s + g), (100, s), (101, s), (102, s + g), (104, s), (105, s), (106, s + g)):
        want[ident] = (x, t, x + bw, t + bh); x += step
    line_top = t + (bh - 1) // 2
    want[111] = (x, line_top, x + 84, line_top + 1)
    tw, th = S(84, k), S(20, k)
    left = x + (84 - tw) // 2
    want[107] = (left, line_top - th, left + tw, line_top)
    want[108] = (left, line_top + 1, left + tw, line_top + 1 + th)
    dw, m, dh = S(65, k), S(7, k), S(18, k)
    dt = t + (bh - dh) // 2
    if mode:
        want[109] = (W - dw - m, dt, W - m, dt + dh)
    else:
        want[110] = (W - dw - m, dt, W - m, dt + dh)
        want[109] = (W - 2 * dw - 2 * m, dt, W - dw - 2 * m, dt + dh)
    wrong = []
    for ident, frame in got.items():
        expect = want.get(int(ident))
        text = 'none' if expect is None else '%d,%d,%d,%d' % expect
        if text != frame:
            wrong.append('%s: %s, model %s' % (ident, frame, text))
    print('ok' if not wrong else '; '.join(wrong))
)PY";

// The bar's layout in a process of its own at the desktop's scale (the screen scale is read once a
// process): one line a bar, both modes, three widths.
QV_CHILD_MAIN(PageBarLayoutAt) {
    // The desktop has to be in place before the resolution is read, or the bars would be laid out
    // at another scale than the one asked for.
    w32c::testinput::SetDesktop(args.at(0).c_str());
    InstallPlatformServices();
    ZTIdentifierRegistry::Create();
    InitializeScreenResolution();
    // Scaling 1000 and dividing by a double keeps three decimals of the scale: 192 dots an inch
    // give 2000 / 1000.0, printed as 2.
    const double scale = ScaleX(1000) / 1000.0;
    for (int mode : {0, 1})
        for (int width : {800, 500, 200}) {  // 200: narrower than the row, its first buttons at negative x
            // A second height shows that the row is centred vertically: at scale 1 its top is 20 -
            // 16 = 4 in a height of 40 and 24 - 16 = 8 in 48.
            const int height = width == 500 ? 48 : 40;
            auto bar = Bar::Create(mode);
            // The model is not told about the 360, so the children's frames must count from the
            // bar's own corner.
            bar->SetFrame(SRect{0, 360, width, 360 + height});
            testkit::ChildSend(Layout(*bar, scale, width, height));
        }
    return 0;
}

class BookPageBar : public booktest::BookWindowTest {};

TEST_F(BookPageBar, LaysOutItsChildrenAsTheModelAtScalesOneAndTwo) {
    std::vector<std::string> lines;
    for (const char* desktop : {"1600x1000@96", "1600x1000@192"}) {
        testkit::ChildProcess child("PageBarLayoutAt", {desktop});
        // Two modes by three widths make six lines a process; this count must follow the loops in
        // PageBarLayoutAt.
        for (int i = 0; i < 6; ++i) lines.push_back(child.Expect());
        EXPECT_EQ(child.Wait(), 0);
    }
    // The model takes the scale from the line itself, so it would agree even if both processes ran
    // at the same scale. These two checks prove that they did not.
    EXPECT_EQ(lines[0].substr(0, 2), "1 ");
    EXPECT_EQ(lines[6].substr(0, 2), "2 ");
    const auto answers = testkit::RunPython(kLayoutModel, lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], "ok") << lines[i];
    for (const auto& line : lines) {
        std::istringstream in(line);
        double scale = 0;
        int mode = -1;
        in >> scale >> mode;
        EXPECT_EQ(line.find("110:none") != std::string::npos, mode == 1) << "Cancel only in mode 0: " << line;
    }
    // The row stays centred when it does not fit: 1 + 100 - 195 puts the first button at -94.
    auto bar = Bar::Create(1);
    bar->SetFrame(SRect{0, 0, 200, 40});
    EXPECT_LT(bar->FindViewById(103)->GetFrame().left, 0);
}

TEST_F(BookPageBar, ButtonsCarryTheViewersCommandsAndTheDialogButtonsTheirCaptions) {
    struct Row {
        uint32_t id;
        const ZTIdentifier* command;
        const char* tooltip;
    };
    const Row rows[] = {{103, &BookViewerSaddleStitchingCommand, "Saddle stitching"},
                        {100, &BookViewerZoomOutCommand, "Zoom out"},
                        {101, &BookViewerZoomInCommand, "Zoom in"},
                        {102, &BookViewerResetViewCommand, "Reset the view"},
                        {104, &BookViewerPageLeftCommand, "Turn to the left page"},
                        {105, &BookViewerPageRightCommand, "Turn to the right page"},
                        {106, &BookViewerOpenCloseCommand, "Open or close the book"}};
    auto bar = Bar::Create(0);
    for (const Row& r : rows) {
        // The cast gives null for a missing child as well as for one of another class, and the
        // assertion stops before it is used.
        auto button = std::dynamic_pointer_cast<ZTPushButton>(bar->FindViewById(r.id));
        ASSERT_TRUE(button) << r.id;
        EXPECT_EQ(button->GetCommand(), r.command->Get()) << r.id;
        ZTString tip;
        button->GetToolTipText(tip);
        EXPECT_EQ(booktest::Utf8(tip), r.tooltip) << r.id;
    }
    auto title = [](const std::shared_ptr<ZTView>& v) {
        return booktest::Utf8(std::dynamic_pointer_cast<ZTPushButton>(v)->GetTitle());
    };
    EXPECT_EQ(title(bar->FindViewById(109)), "OK");
    EXPECT_EQ(title(bar->FindViewById(110)), "Cancel");
    EXPECT_EQ(std::dynamic_pointer_cast<ZTPushButton>(bar->FindViewById(110))->GetCommand(), CancelCommand.Get());
    // In mode 1 button 109 changes its caption but not its command.
    auto alone = Bar::Create(1);
    EXPECT_EQ(title(alone->FindViewById(109)), "Close");
    EXPECT_EQ(std::dynamic_pointer_cast<ZTPushButton>(alone->FindViewById(109))->GetCommand(), OkCommand.Get());
}

TEST_F(BookPageBar, ThePositionShowsTheSpreadsHigherPageFirstWhenPagesAdvanceRightToLeft) {
    auto bar = Bar::Create(1);
    bar->SetPageCount(12);
    auto text = [&](uint32_t id) {
        return booktest::Utf8(std::dynamic_pointer_cast<ZTStaticText>(bar->FindViewById(id))->GetText());
    };
    EXPECT_EQ(text(108), "12");
    EXPECT_EQ(text(107), "1");
    struct Case {
        int rightToLeft;
        int64_t position;
        const char* shown;
    };
    // The first page, and page 12 of 12, stand alone. Position 5 belongs to the pair 4 and 5,
    // whose order depends on the direction, yet GetPosition still answers 5.
    const Case cases[] = {{1, 1, "1"}, {1, 12, "12"}, {1, 5, "5 - 4"}, {0, 5, "4 - 5"}, {0, 3, "2 - 3"}, {0, 12, "12"}};
    for (const Case& c : cases) {
        bar->SetRightToLeft(c.rightToLeft);
        bar->SetPosition(c.position);
        EXPECT_EQ(bar->GetPosition(), c.position);
        EXPECT_EQ(text(107), c.shown) << c.position;
    }
}

TEST_F(BookPageBar, ANumberEnteredOverThePositionChoosesThatPageOnlyWithinTheBook) {
    auto window = Shown(1, 0x1, 1, 0, SRect{100, 100, 900, 200});
    auto bar = Bar::Create(1);
    bar->SetFrame(SRect{0, 0, 800, 40});
    window->GetContentView()->AddSubview(bar);
    bar->SetPageCount(12);
    bar->SetPosition(3);
    int chosen = 0;
    auto connection = bar->GetEventSender().Connect([&](ZTEvent& e) -> uint32_t {
        if (e.GetKind() == ControlNotificationEvent.Get() && GetSenderId(e) == BookViewerPageChosenNotification.Get())
            ++chosen;
        return 0;
    });
    testkit::ScriptedModal script;
    const auto text = bar->FindViewById(107);
    SPoint at{0, 0};
    ASSERT_TRUE(text->ConvertPointToScreen(at, SPoint{text->GetBounds().right / 2, text->GetBounds().bottom / 2}));
    SRect place{0, 0, 0, 0};
    // The rejected entries come first (below 1, above 12, not a number), so the count must still
    // be 0 and the position 3 after each of them; only the final 7 may change both.
    for (const char16_t* typed : {u"0", u"13", u"word", u"7"}) {
        // The step is queued before the click, because the entry's modal loop runs inside the
        // input handling that the click starts.
        script.Then([&, typed](Legacy::SPlatformWindow* record) {
            auto popup = ZTWindow::FromPlatformWindow(record);
            ASSERT_TRUE(popup);
            // The frame is taken while the pop-up is open and compared with the text's screen
            // rectangle after the loop.
            place = popup->GetFrame();
            SetForegroundWindow(record->handle);
            SetFocus(record->handle);
            // The pumping ends once nothing is left, and after 20 rounds at the latest, so a
            // steady flow of messages cannot hang the test.
            for (int i = 0; i < 20 && ti::Pump() > 0; ++i) {
            }
            // The box takes no letters from the keyboard: a word arrives as its text.
            if (typed[0] >= u'0' && typed[0] <= u'9') ti::Type(typed);
            else SetEditBoxText(FindTextEntryBox(popup), ZTString(typed));
            ti::Key(VK_RETURN);
            for (int i = 0; i < 20 && ti::Pump() > 0; ++i) {
            }
            // The loop is ended only after the pumping above, so that Return has already been
            // handled.
            Legacy::EndModalLoop(record, 0);
        });
        Step(1000);  // not a double click
        ti::Click(at.x, at.y);
        Step(0);
        if (std::u16string(typed) != u"7") {
            EXPECT_EQ(chosen, 0) << booktest::Utf8(ZTString(typed));
            EXPECT_EQ(bar->GetPosition(), 3);
        }
    }
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(bar->GetPosition(), 7);
    // No direction was set on this bar, so the higher page comes first by default.
    EXPECT_EQ(booktest::Utf8(std::dynamic_pointer_cast<ZTStaticText>(text)->GetText()), "7 - 6");
    // The entry: 48 by 24 (and the pop-up's margin of 5) over the text, bottoms aligned.
    SRect b = text->GetBounds();
    text->ConvertRectToScreen(b, b);
    EXPECT_EQ(place.right - place.left, 48 + 10);
    EXPECT_EQ(place.bottom - place.top, 24 + 10);
    EXPECT_EQ(place.bottom - 5, b.bottom);
    // Centred across the text: of its 84 pixels the 48 of the entry leave 18 on either side.
    EXPECT_EQ((place.left + place.right) / 2, (b.left + b.right) / 2);
    // The handler holds a reference to chosen, which is destroyed before the bar, so it must not
    // stay connected until then.
    connection.disconnect();
}

} // namespace
