// Placement of popup menu windows against an independent Python model: drop-down and side placement,
// clipped to the nearer of two monitors' work areas, over random anchors and sizes, with the edge cases
// as fixed rows.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "framework/app/ZTPlatformServices.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/ui/window/ZTContextMenu.h"
#include "testkit/PythonOracle.h"
#include "win32compat/testing/TestInput.h"

using namespace Zantor;

namespace {

const char* const kModel = R"(
import sys
mons = None
for line in sys.stdin:
    v = [int(x) for x in line.split()]
    if mons is None:
        mons = [v[0:4], v[4:8], v[8:12], v[12:16]]  # monitor 1, work 1, monitor 2, work 2
        print('ok'); continue
    al, at, ar, ab, w, h, drop, right = v
    # lookup rectangle: edges ordered, an empty direction one unit wide
    l, r = (min(al, ar), max(al, ar)) if al != ar else (al, al + 1)
    t, b = (min(at, ab), max(at, ab)) if at != ab else (at, at + 1)
    def inter(m):
        return max(0, min(r, m[2]) - max(l, m[0])) * max(0, min(b, m[3]) - max(t, m[1]))
    def dist(m):
        dx = max(m[0] - r + 1, 0, l - m[2] + 1); dy = max(m[1] - b + 1, 0, t - m[3] + 1)
        return dx * dx + dy * dy
    a1, a2 = inter(mons[0]), inter(mons[2])
    if a1 or a2: work = mons[1] if a1 >= a2 else mons[3]
    else: work = mons[1] if dist(mons[0]) <= dist(mons[2]) else mons[3]
    wl, wt, wr, wb = work
    h = min(h, wb - wt)
    side = right
    if drop:
        if wb - ab >= h: x, y = al, ab
        elif at - wt >= h: x, y = al, at - h
        else:
            y = wb - h if wb - wt >= h else wt
            if wr - ar >= w: x = ar
            elif al - wl >= w: x = al - w
            elif wr - wl >= w: x = wr - w
            else: x = wl
        if x < wl or w > wr - wl: x = wl
        elif x + w > wr: x = wr - w
    else:
        if wb - at >= h: y = at
        elif ab - wt >= h: y = ab - h
        else: y = wt
        fr, fl = wr - ar >= w, al - wl >= w
        order = [('r', fr), ('l', fl)] if right else [('l', fl), ('r', fr)]
        x = None
        for s, ok in order:
            if ok:
                x, side = (ar, 1) if s == 'r' else (al - w, 0); break
        if x is None: x, side = wl, 0
    print(x, y, x + w, y + h, side)
)";

class MenuPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        InstallPlatformServices();
        w32c::testinput::SetDesktop("1600x1000+0+0@96;1280x800+1600+120@96");
    }
    void TearDown() override {
        w32c::testinput::SetDesktop(nullptr);
        SetPlatformServices(SPlatformServices{});
    }
};

std::string Line(std::initializer_list<int32_t> values) {
    std::ostringstream out;
    bool first = true;
    for (int32_t v : values) {
        out << (first ? "" : " ") << v;
        first = false;
    }
    return out.str();
}

TEST_F(MenuPlacement, MatchesTheModelOnTwoMonitors) {
    SMonitorInfo one, two;
    GetMonitorRects(one, SRect{10, 10, 20, 20});
    GetMonitorRects(two, SRect{1700, 300, 1710, 310});
    ASSERT_NE(one.monitor, two.monitor);
    struct SCase {
        SRect anchor;
        int32_t w, h, drop, right;
    };
    std::vector<SCase> cases = {
        // A context menu close to the bottom: above the point, its bottom a unit under the point's row.
        {SRect{300, 951, 300, 950}, 120, 200, 1, 1},
        // Taller than the work area: cut, top at the work top.
        {SRect{300, 500, 300, 499}, 120, 5000, 1, 1},
        // A sub-menu near the right edge opening right goes left of its anchor.
        {SRect{1450, 300, 1590, 320}, 160, 200, 0, 1},
        // Opening left with no room on the left goes right.
        {SRect{10, 300, 150, 320}, 160, 200, 0, 0},
        // No room on either side: left-aligned within the work area.
        {SRect{100, 300, 1500, 320}, 400, 200, 0, 1},
        // Neither below nor above: beside the anchor, bottom on the work bottom.
        {SRect{200, 300, 260, 700}, 150, 500, 1, 1},
        // Reversed and empty anchors for the monitor lookup; placement uses them as given.
        {SRect{1900, 500, 1800, 400}, 100, 100, 1, 1},
        {SRect{1650, 300, 1650, 300}, 100, 100, 0, 0},
        // Wider than the work area.
        {SRect{700, 100, 720, 120}, 2000, 100, 1, 1},
    };
    std::mt19937 random(57);
    auto in = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
    for (int i = 0; i < 400; ++i) {
        const bool second = in(0, 1) == 1;
        const SRect& m = second ? two.monitor : one.monitor;
        const int32_t left = in(m.left, m.right - 2), top = in(m.top, m.bottom - 2);
        const int32_t width = in(0, std::min(300, m.right - left)), height = in(0, std::min(60, m.bottom - top));
        cases.push_back({SRect{left, top, left + width, top + height}, in(20, 700), in(20, 1200), in(0, 1), in(0, 1)});
    }
    std::vector<std::string> lines = {Line({one.monitor.left, one.monitor.top, one.monitor.right, one.monitor.bottom,
                                            one.workArea.left, one.workArea.top, one.workArea.right, one.workArea.bottom,
                                            two.monitor.left, two.monitor.top, two.monitor.right, two.monitor.bottom,
                                            two.workArea.left, two.workArea.top, two.workArea.right,
                                            two.workArea.bottom})};
    std::vector<std::string> ours;
    for (const SCase& c : cases) {
        lines.push_back(Line({c.anchor.left, c.anchor.top, c.anchor.right, c.anchor.bottom, c.w, c.h, c.drop, c.right}));
        SRect frame{0, 0, c.w, c.h};
        const int32_t side = PlaceMenuFrame(frame, c.anchor, c.drop != 0, c.right != 0);
        ours.push_back(Line({frame.left, frame.top, frame.right, frame.bottom, side}));
    }
    const auto model = testkit::RunPython(kModel, lines);
    ASSERT_EQ(model.size(), lines.size());
    EXPECT_EQ(model[0], "ok");
    for (size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], model[i + 1]) << "case " << i << ": " << lines[i + 1];
    // The fixed rows, as numbers.
    EXPECT_EQ(ours[0], Line({300, 951 - 200, 420, 951, 1}));
    EXPECT_EQ(ours[1].substr(0, ours[1].find(' ', ours[1].find(' ') + 1)), "300 " + std::to_string(one.workArea.top));
    EXPECT_EQ(ours[2], Line({1450 - 160, 300, 1450, 500, 0}));
    EXPECT_EQ(ours[3], Line({150, 300, 310, 500, 1}));
}

} // namespace
