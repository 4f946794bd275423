// The frame parts of windows in the three frame modes, with and without a menu bar, at 96 and 144 DPI,
// against a Python model of the layout. Each DPI runs in a child process, since the screen factors are
// read once per process.
#include <gtest/gtest.h>

#include <sstream>

#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/ui/controls/ZTMenuBar.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/window/ZTWindowFrame.h"
#include "framework/ui/window/ZTWindowTitleBar.h"
#include "testkit/ChildProcess.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;

namespace {

// Lays out one window per combination of style, frame mode and menu bar, and checks the rectangles
// of its parts against ones computed in Python. A child process, started once per DPI, builds the
// windows and sends one text line per case: the inputs and measured sizes, a bar, then the parts.
// The test gathers the lines of both children, feeds the half before the bar to the model in a
// single run and compares the answers with the other half by index. The model and Part must
// therefore agree on order, separators and the marks for absent and hidden parts.
const uint32_t kStyles[] = {0x16, 0x14, 0x0, 0x104, 0x802, 0xA, 0x1};

// A part the window does not have gives name:-, one that exists but is hidden gives name:h, and a
// visible one gives its frame, as in title:8,0,692,36. The leading space separates the parts on
// the line.
std::string Part(const char* name, const std::shared_ptr<ZTView>& view) {
    if (!view) return std::string(" ") + name + ":-";
    if (!view->IsVisible()) return std::string(" ") + name + ":h";
    const SRect r = view->GetFrame();
    std::ostringstream out;
    out << ' ' << name << ':' << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom;
    return out.str();
}

// Lets code outside the test runner use the fixture. TestBody is pure virtual in the gtest base,
// so an empty override makes the class constructible; the child's main has to call SetUp and
// TearDown itself.
class FrameChild : public wintest::WindowTest {
public:
    void TestBody() override {}
    using WindowTest::Make;
    using WindowTest::Pump;
    using WindowTest::SetUp;
    using WindowTest::TearDown;
};

// One line per case: "style mode menu dpi client-size client-origin-on-screen work-area | parts".
QV_CHILD_MAIN(WindowPartFramesAt) {
    FrameChild kit;
    kit.SetUp();
    w32c::testinput::SetDesktop(args.at(0).c_str());
    InitializeScreenResolution();
    // This number is only copied into the line for the model. The windows get their DPI from the
    // desktop string, as in 1600x1000@144, so both arguments have to name the same value.
    const int dpi = std::stoi(args.at(1));
    for (uint32_t style : kStyles) {
        for (int mode : {1, 2, 3}) {
            for (int menu : {0, 1}) {
                auto window = kit.Make(1, style | 0x70, 1, 0);
                window->SetFrame(SRect{200, 150, 900, 650});
                window->Show(true);
                kit.Pump();
                if (menu) window->SetMenu(std::make_shared<ZTMenu>(), nullptr);
                if (mode == 2) window->Minimize();
                if (mode == 3) window->Maximize();
                kit.Pump();
                HWND handle = window->GetPlatformWindow()->handle;
                POINT frame{0, 0};
                ::ClientToScreen(handle, &frame);
                // For a maximised window the model clips the parts to the work area, taken
                // relative to the client origin: an origin of -8,-8 and a work area from 0,0 put
                // the first part at 8,8.
                MONITORINFO info{};
                info.cbSize = sizeof info;
                GetMonitorInfoW(MonitorFromWindow(handle, MONITOR_DEFAULTTONEAREST), &info);
                const SRect bounds = window->GetFrameView()->GetBounds();
                std::ostringstream line;
                line << (style | 0x70) << ' ' << mode << ' ' << menu << ' ' << dpi << ' ' << bounds.right << ','
                     << bounds.bottom << ' ' << frame.x << ',' << frame.y << ' ' << info.rcWork.left << ','
                     << info.rcWork.top << ',' << info.rcWork.right << ',' << info.rcWork.bottom << " |";
                line << Part("left", window->GetBorderView(1)) << Part("top", window->GetBorderView(2))
                     << Part("right", window->GetBorderView(3)) << Part("bottom", window->GetBorderView(4))
                     << Part("title", window->GetTitleBarView()) << Part("menu", window->GetMenuBarView())
                     << Part("content", window->GetContentView());
                testkit::ChildSend(line.str());
                Legacy::DestroyPlatformWindow(window->GetPlatformWindow(), false);
                kit.Pump();
            }
        }
    }
    // The reader loops until it gets this word, so it has to be the last line sent.
    testkit::ChildSend("end");
    kit.TearDown();
    return 0;
}

// The layout as the frame-part rules give it, from the case and the sizes the child saw.
const char* const kModel = R"PY(
import sys
from fractions import Fraction

def scale(n, f):
    return int(f * n + Fraction(1, 2))

for line in sys.stdin:
    head = line.split('|')[0].split()
    style, mode, menu, dpi = int(head[0]), int(head[1]), int(head[2]), int(head[3])
    cw, ch = map(int, head[4].split(','))
    wx, wy = map(int, head[5].split(','))
    work = list(map(int, head[6].split(',')))
    f = Fraction(max(dpi, 96), 96)
    parts = {}
    R = [0, 0, cw, ch]
    caption = style & (0x4 | 0x8 | 0x800)
    if True:
        if style & 0x1: bw = bh = 0
        elif style & 0x100: bw = bh = 0
        elif style & 0x2: bw, bh = scale(5, f), scale(5, f)
        else: bw = bh = 3 if caption else 1
        names = {'content'}
        if bw > 0 and bh > 0:
            names |= {'left', 'right', 'bottom'}
            if not caption: names.add('top')
        else:
            bw = bh = 0
        own = not style & 0x1
        th = (scale(18, f) if style & 0x8 else scale(24, f)) if caption and own else 0
        if caption and own and not style & 0x800: names.add('title')
        if menu: names.add('menu')
        mh = scale(24, f)
        top = 'top' in names
        if mode == 2:
            if 'title' in names: parts['title'] = list(R)
            for n in ('left', 'top', 'right', 'bottom', 'menu', 'content'):
                if n in names: parts[n] = 'h'
        elif mode == 3:
            for n in ('left', 'top', 'right', 'bottom'):
                if n in names: parts[n] = 'h'
            wl, wt, wr, wb = work[0] - wx, work[1] - wy, work[2] - wx, work[3] - wy
            R = [max(R[0], wl), max(R[1], wt), min(R[2], wr), min(R[3], wb)]
            if 'title' in names:
                parts['title'] = [R[0], R[1], R[2], R[1] + th]; R[1] += th
            if menu:
                parts['menu'] = [R[0], R[1], R[2], R[1] + mh]; R[1] += mh
            parts['content'] = list(R)
        else:
            side_top = R[1] + bh if top else R[1]
            if 'left' in names:
                parts['left'] = [R[0], side_top, R[0] + bw, R[3] - bh]
                parts['right'] = [R[2] - bw, side_top, R[2], R[3] - bh]
                parts['bottom'] = [R[0], R[3] - bh, R[2], R[3]]
                if top: parts['top'] = [R[0], R[1], R[2], R[1] + bh]
            R = [R[0] + bw, R[1] + bh, R[2] - bw, R[3] - bh]
            if 'title' in names:
                if not top: R[1] -= bh
                parts['title'] = [R[0], R[1], R[2], R[1] + th]; R[1] += th
            elif not top:
                R[1] -= bh
            if menu:
                parts['menu'] = [R[0], R[1], R[2], R[1] + mh]; R[1] += mh
            parts['content'] = list(R)
    out = []
    for n in ('left', 'top', 'right', 'bottom', 'title', 'menu', 'content'):
        if n not in names: out.append(n + ':-')
        elif parts.get(n) == 'h': out.append(n + ':h')
        else: out.append(n + ':' + ','.join(map(str, parts[n])))
    print(' '.join(out))
)PY";

} // namespace

TEST(WindowFrameParts, PartsInTheThreeFrameModesFollowTheModelAt96And144Dpi) {
    std::vector<std::string> lines;
    std::vector<std::string> parts;
    for (const auto& [desktop, dpi] : {std::pair<const char*, const char*>{"1600x1000@96", "96"}, {"1600x1000@144", "144"}}) {
        testkit::ChildProcess child("WindowPartFramesAt", {desktop, dpi});
        for (std::string line = child.Expect(); line != "end"; line = child.Expect()) {
            const size_t bar = line.find(" |");
            ASSERT_NE(bar, std::string::npos) << line;
            lines.push_back(line.substr(0, bar));
            // Skips the space and the bar found above, and the space that Part writes before the
            // first name.
            parts.push_back(line.substr(bar + 3));
        }
        EXPECT_EQ(child.Wait(), 0);
    }
    // 42 lines per DPI, 84 in all; a style added to kStyles changes the 7.
    ASSERT_EQ(lines.size(), 2 * 7 * 3 * 2u);
    // At 144 DPI the model scales by 3/2 and rounds halves up: a border of 5 becomes 7.5 and then
    // 8, a title bar of 24 becomes 36. For style 0x76 in mode 1 with a menu, the title spans 0 to
    // 36, the menu 36 to 72, and the content starts at 72.
    const std::vector<std::string> expected = testkit::RunPython(kModel, lines);
    ASSERT_EQ(expected.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(parts[i], expected[i]) << lines[i];
}
