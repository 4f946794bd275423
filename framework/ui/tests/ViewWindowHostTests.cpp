// Views in a real (headless) platform window: a test host whose draw callback draws the root view into a
// back buffer and presents it, and whose mouse and key callbacks hand the payloads to the views. Random
// opaque view trees must show exactly what an independent Python drawing of the tree shows, FindViewAt
// must name the view of the colour under every pixel, and injected clicks and keys must reach the views.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include <thread>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTToolTipEventParameter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTThread.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/platform/PlatformFrameworkWin.h"
#include "framework/platform/PresentWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/platform/tests/FrameworkTeardown.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/view/ZTController.h"
#include "framework/ui/view/ZTView.h"
#include "testkit/PythonOracle.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/testing/TestInput.h"
#include "win32compat/testing/TestSurface.h"
#include "win32compat/Windows.h"

using namespace Zantor;
using namespace Zantor::Legacy;

namespace {

// The window's size, which is also the root view's frame, and its place on the screen. Injected
// clicks use screen coordinates, so a client point 10,20 is clicked at 110,100.
constexpr int32_t kWidth = 240;
constexpr int32_t kHeight = 180;
constexpr int32_t kScreenX = 100;
constexpr int32_t kScreenY = 80;

// Fills what it is asked to redraw with its colour; a click gives it a new colour; keys are noted.
class ColorView : public ZTView {
public:
    uint32_t color = 0;  // 0xRRGGBB
    // Points to the fixture's list and is not owned. When it is null the view still reacts to
    // input but notes nothing.
    std::vector<std::string>* input = nullptr;

    uint32_t Draw(ZTEvent& event) override {
        const ZTDrawEventParameter p(event);
        const SRect u = p.GetUpdateRect();
        // Cuts the channels out of 0xRRGGBB: 0x102030 gives 0x10, 0x20 and 0x30. The channel value
        // 255 makes the fill opaque, which the pixel comparison relies on when it expects 0xFF in
        // the top byte.
        p.GetGraphicContext()->FillRect(u.left, u.top, u.right, u.bottom,
                                        ZTRGBColor(uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color)),
                                        ZTChannel(uint8_t(255)));
        return ZTView::Draw(event);
    }
    uint32_t HandleLeftButton(ZTEvent& event) override {
        const ZTMouseEventParameter m(event);
        if (input) {
            const SPoint p = m.GetPoint();
            input->push_back((event.GetKind() == LeftButtonDownEvent ? "down " : "up ") + std::to_string(GetIdentifier()) +
                             " at " + std::to_string(p.x) + "," + std::to_string(p.y));
        }
        // Changes the colour on the press alone, so a full click changes it once. The XOR flips
        // the top bit of each channel: 0x102030 becomes 0x90A0B0, and a second press brings the
        // old colour back. Without Invalidate the window would go on showing the old pixels.
        if (event.GetKind() == LeftButtonDownEvent) {
            color ^= 0x808080;
            Invalidate();
        }
        return 1;
    }
    uint32_t HandleKeyInput(ZTEvent& event) override {
        if (input && event.GetKind() == KeyDownEvent)
            input->push_back("key " + std::to_string(ZTKeyboardEventParameter(event).GetKeyCode()) + " to " +
                             std::to_string(GetIdentifier()));
        return 1;
    }
};

// The root of the host's tree: redraw requests go to the platform window; it keeps the focus view.
class HostRoot : public ColorView {
public:
    // Stays null until the fixture has created the window. Redraw requests that arrive earlier are
    // dropped by the check below.
    HWND window = nullptr;
    // A plain pointer that does not keep the view alive, so the focused view must outlive its time
    // here. GetFocusView turns it into an owning pointer for the caller.
    ZTView* focus = nullptr;
    void InvalidateWindowRect(const SRect& r) override {
        const RECT rect{r.left, r.top, r.right, r.bottom};
        // Just marks the area as needing a redraw; the drawing happens later, when the messages
        // are pumped or the window is updated. FALSE skips erasing the background, which the root
        // view covers anyway.
        if (window) ::InvalidateRect(window, &rect, FALSE);
    }
    bool SetFocusView(ZTView* view) override {
        focus = view;
        return true;
    }
    std::shared_ptr<ZTView> GetFocusView() override { return focus ? focus->GetSelf() : nullptr; }
    bool IsInputEnabled() override { return true; }
};

struct Host {
    std::shared_ptr<HostRoot> root;
    std::shared_ptr<ZTVOffscreen> backBuffer;
    int draws = 0;
};
// The window callbacks are plain functions without a context argument, so they reach the running
// test's host through this pointer. It must be set before the window exists and stay set until the
// window is gone.
Host* g_host = nullptr;

int OnDraw(SPlatformWindow* record, SPlatformNotification* n) {
    Host& host = *g_host;
    const SRect update{n->words[3], n->words[4], n->words[5], n->words[6]};
    RECT client{};
    GetClientRect(record->handle, &client);
    // Makes a new back buffer on the first draw and whenever the client size changes. Otherwise
    // the buffer is kept, and a partial redraw leaves the pixels outside the update rectangle as
    // earlier draws made them.
    if (!host.backBuffer || host.backBuffer->GetBounds() != SRect{0, 0, client.right, client.bottom}) {
        host.backBuffer = ZTVOffscreen::Create();
        host.backBuffer->InitColor(client.right, client.bottom, 1);
    }
    auto context = std::make_shared<ZTVOffscreenGraphicContext>();
    context->SetTarget(host.backBuffer);
    // Limits the whole tree's drawing to the area that is presented below, so buffer and window
    // stay the same outside it.
    context->SetClipRect(update);
    ZTDrawEventParameter draw(DrawEvent);
    draw.SetGraphicContext(context);
    draw.SetUpdateRect(update);
    draw.SetDrawFlags(1);
    ZTEvent event;
    draw.WriteTo(event);
    host.root->DispatchEvent(event);
    // Takes the back buffer away from the context before its pixels are presented, so the drawing
    // target is released by then.
    context->SetTarget(nullptr);
    Present(n, host.backBuffer.get(), update);
    ++host.draws;
    return 1;
}

int OnMouse(SPlatformWindow*, SPlatformNotification* n) {
    // Indexed by the notification's code, with slot 0 unused. It holds addresses and calls Get at
    // each notification, so the static table keeps no identifier value from one test to the next.
    static const ZTIdentifier* const kinds[] = {nullptr,           &MouseMovedEvent,          &MouseEnteredEvent,
                                                &MouseExitedEvent, &LeftButtonDownEvent,      &LeftButtonDoubleClickEvent,
                                                &LeftButtonUpEvent};
    const int32_t code = n->words[0];
    // Keeps the index inside the seven entries and away from the null one at 0.
    if (code < 1 || code > 6) return 1;
    const uint32_t kind = kinds[code]->Get();
    const SPointD window{double(n->words[1]), double(n->words[2])};
    ZTMouseEventParameter mouse(kind);
    const std::shared_ptr<ZTView> under = g_host->root->FindViewAt(SPoint{n->words[1], n->words[2]});
    // The view under the pointer need not be the one that takes the event: the target is chosen
    // from it by the kind of input. If no view accepts it, the notification ends here.
    const std::shared_ptr<ZTView> target = FindMouseTarget(under, mouse.GetKindGroup(), 1);
    if (!target) return 1;
    SPointD local;
    // The notification gives window coordinates, while the handlers read a point in their own
    // view. The event carries both, and the click test compares the converted one.
    target->ConvertPointFromWindowD(local, window);
    mouse.SetWindowLocation(window);
    mouse.SetViewLocation(local);
    ZTEvent event;
    mouse.WriteTo(event);
    target->DispatchEvent(event);
    return 1;
}

int OnKeyboard(SPlatformWindow*, SPlatformNotification* n) {
    if (n->words[0] != 1) return 1;
    std::shared_ptr<ZTView> target = g_host->root->GetFocusView();
    // Without a focus view the root receives the key, so a key press is not lost when no view has
    // taken the focus.
    if (!target) target = g_host->root;
    ZTKeyboardEventParameter key(KeyDownEvent);
    key.SetKeyCode(n->words[1]);
    ZTEvent event;
    key.WriteTo(event);
    target->DispatchEvent(event);
    return 1;
}

// The parent is an index into the same vector and is smaller than the node's own index, because a
// parent is picked among the nodes that already exist.
struct Node {
    std::shared_ptr<ColorView> view;
    int parent;  // index, -1 for the root
};

// The independent drawing: each visible view fills its frame, clipped by its ancestors, parents first and
// siblings in order.
const char* const kOracle = R"(
import sys
lines = [l.split() for l in sys.stdin.read().splitlines() if l.strip()]
w, h = int(lines[0][0]), int(lines[0][1])
views = {}
order = []
for f in lines[1:]:
    vid, parent = int(f[0]), int(f[1])
    l, t, r, b = (int(x) for x in f[2:6])
    views[vid] = (parent, l, t, r, b, f[6], f[7] == '1')
    order.append(vid)
pixels = [['000000'] * w for _ in range(h)]
placed = {}
for vid in order:
    parent, l, t, r, b, color, visible = views[vid]
    if parent < 0:
        ox, oy, clip = 0, 0, (0, 0, r - l, b - t)
        shown = visible
    else:
        pox, poy, pclip, pshown = placed[parent]
        ox, oy = pox + l, poy + t
        clip = (max(pclip[0], ox), max(pclip[1], oy), min(pclip[2], pox + r), min(pclip[3], poy + b))
        shown = pshown and visible
    placed[vid] = (ox, oy, clip, shown)
    if not shown:
        continue
    for y in range(max(clip[1], 0), min(clip[3], h)):
        row = pixels[y]
        for x in range(max(clip[0], 0), min(clip[2], w)):
            row[x] = color
for row in pixels:
    print(''.join(row))
)";

class ViewWindowHost : public ::testing::Test {
protected:
    void SetUp() override {
        ZTIdentifierRegistry::Create();
        w32c::testinput::SetDesktop(nullptr);
        w32c::testinput::Reset();
        w32c::clock::EnableTestClock();
        app_.applicationId = ZTString(u"{5c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f}", 38);
        SetPlatformApplication(&app_);
        SPlatformWindowCallbacks callbacks{};
        callbacks.created = [](SPlatformWindow*) { return 1; };
        callbacks.draw = OnDraw;
        callbacks.mouse = OnMouse;
        callbacks.keyboard = OnKeyboard;
        host_.root = std::make_shared<HostRoot>();
        ZTView::CompleteCreation(host_.root);
        host_.root->SetIdentifier(1);
        host_.root->SetFrame(SRect{0, 0, kWidth, kHeight});
        host_.root->input = &input_;
        // Has to come before the window is created, because the callbacks dereference this pointer
        // and showing the window can already call them.
        g_host = &host_;
        record_ = CreatePlatformWindow(callbacks, 0, 0, kTitledWindowKind, 0, nullptr, nullptr);
        made_.push_back(record_);
        // From here on the root's redraw requests reach the window. Attaching is left to the end
        // of the set-up, when the window is in place, shown and focused.
        host_.root->window = record_->handle;
        SetWindowPos(record_->handle, nullptr, kScreenX, kScreenY, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(record_->handle, SW_SHOW);
        SetForegroundWindow(record_->handle);
        SetFocus(record_->handle);
        host_.root->Attach();
    }
    void TearDown() override {
        // Detaches the views while their window still exists. g_host is cleared after the windows
        // are taken down, as a callback during that step would still use it.
        host_.root->Detach();
        pt::TakeDownFramework(made_);
        g_host = nullptr;
        SetPlatformApplication(nullptr);
        w32c::testinput::Reset();
        w32c::clock::DisableTestClock();
    }

    void Settle() {
        // Pumps until a round handles nothing, but at most 20 times, so messages that keep
        // producing new ones cannot hang the test. UpdateWindow then has a pending paint carried
        // out at once, so the caller can look at the pixels.
        for (int i = 0; i < 20 && w32c::testinput::Pump() > 0; ++i) {
        }
        UpdateWindow(record_->handle);
    }

    // A random tree of count views under the root, each of its own colour; some hidden, some reaching out
    // of their parent.
    std::vector<Node> RandomTree(std::mt19937& random, int count) {
        std::vector<Node> nodes{{host_.root, -1}};
        host_.root->color = 0x102030;
        // Includes both ends and needs hi to be no less than lo. It uses the remainder and not a
        // standard distribution, because the generator's numbers are fixed by the C++ standard and
        // a distribution's are not: the same seed gives the same trees with any library.
        auto pick = [&](int lo, int hi) { return lo + int(random() % uint32_t(hi - lo + 1)); };
        for (int i = 1; i <= count; ++i) {
            const int parent = pick(0, i - 1);
            auto view = std::make_shared<ColorView>();
            ZTView::CompleteCreation(view);
            view->SetIdentifier(uint32_t(i + 1));
            // Gives each view its own colour, which lets a pixel name its view. Red alone tells
            // them apart: it grows by 5 per view and reaches 0xD6 at view 30, still within its
            // byte. For i = 1 the colour is 0x45255B. The root's red of 0x10 lies below them all.
            view->color = uint32_t(0x40 + i * 5) << 16 | uint32_t((i * 37) & 0xFF) << 8 | uint32_t((i * 91) & 0xFF);
            view->input = &input_;
            const SRect pb = nodes[size_t(parent)].view->GetBounds();
            // The start may lie 20 pixels outside the parent and the size may run past its far
            // edge, so clipping is exercised on all sides. The smallest view is 5 wide, where the
            // upper limit of -5 is still above -20.
            const int32_t left = pick(-20, pb.right - 10), top = pick(-20, pb.bottom - 10);
            view->SetFrame(SRect{left, top, left + pick(5, 120), top + pick(5, 90)});
            if (random() % 9 == 0) view->SetVisible(false);
            nodes[size_t(parent)].view->AddSubview(view);
            nodes.push_back({view, parent});
        }
        return nodes;
    }

    // The tree in drawing order for the oracle.
    std::vector<std::string> Describe(const std::vector<Node>& nodes) {
        std::vector<std::string> lines{std::to_string(kWidth) + " " + std::to_string(kHeight)};
        // The walk follows the tree's drawing order, which differs from the order in which the
        // nodes were made. The map leads from a view back to its node, and so to its colour and
        // parent.
        std::map<const ZTView*, int> index;
        for (size_t i = 0; i < nodes.size(); ++i) index[nodes[i].view.get()] = int(i);
        // A std::function, because the lambda calls itself. It writes a view before its children,
        // which the Python script needs: it looks up the parent's position when it places a child.
        std::function<void(const std::shared_ptr<ZTView>&)> walk = [&](const std::shared_ptr<ZTView>& v) {
            const Node& n = nodes[size_t(index[v.get()])];
            const SRect f = v->GetFrame();
            char color[8];
            // Six hex digits and the terminator fit into the eight bytes as long as the colour
            // stays within 24 bits.
            std::snprintf(color, sizeof color, "%06x", n.view->color);
            std::ostringstream line;
            line << v->GetIdentifier() << ' ' << (n.parent < 0 ? -1 : int(nodes[size_t(n.parent)].view->GetIdentifier()))
                 << ' ' << f.left << ' ' << f.top << ' ' << f.right << ' ' << f.bottom << ' ' << color << ' '
                 << (v->IsVisible() ? 1 : 0);
            lines.push_back(line.str());
            ZTViewList children;
            v->GetSubviews(children);
            for (const auto& c : children) walk(c);
        };
        walk(host_.root);
        return lines;
    }

    // Compares the presented pixels with the oracle's and FindViewAt with the colour under each pixel.
    void CheckAgainstOracle(const std::vector<Node>& nodes) {
        const std::vector<std::string> expected = testkit::RunPython(kOracle, Describe(nodes));
        ASSERT_EQ(expected.size(), size_t(kHeight));
        const w32c::testsurface::Capture shown = w32c::testsurface::CaptureClient(record_->handle);
        ASSERT_EQ(shown.width, kWidth);
        ASSERT_EQ(shown.height, kHeight);
        std::map<uint32_t, uint32_t> colorOf;
        for (const Node& n : nodes) colorOf[n.view->GetIdentifier()] = n.view->color;
        int wrongPixels = 0, wrongHits = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // A line of the oracle's output is one pixel row with six hex digits per pixel, so
                // x = 2 reads the digits from position 12 to 17.
                const uint32_t want = uint32_t(std::stoul(expected[size_t(y)].substr(size_t(x) * 6, 6), nullptr, 16));
                const uint32_t got = shown.At(x, y);
                // The counter is raised just when the pixel differs, because && stops earlier
                // otherwise. All differences are counted, but the first five are described, which
                // keeps a wholly wrong picture from flooding the output.
                if (got != (0xFF000000u | want) && wrongPixels++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " shows " << std::hex << got << " not " << want;
                const auto hit = host_.root->FindViewAt(SPoint{x, y});
                // A point without a view gets a value that no 24-bit colour can equal, so it
                // counts as a wrong hit. Comparing colours works as a check of the view because
                // the tree's colours differ from each other.
                const uint32_t hitColor = hit ? colorOf[hit->GetIdentifier()] : 0xFFFFFFFF;
                if (hitColor != want && wrongHits++ < 5)
                    ADD_FAILURE() << "FindViewAt " << x << "," << y << " names view "
                                  << (hit ? hit->GetIdentifier() : 0) << " of another colour";
            }
        }
        EXPECT_EQ(wrongPixels, 0);
        EXPECT_EQ(wrongHits, 0);
    }

    SPlatformApplication app_;
    Host host_;
    SPlatformWindow* record_ = nullptr;
    // The windows that TearDown destroys. A test that creates another window has to add it here.
    std::vector<SPlatformWindow*> made_;
    std::vector<std::string> input_;
};

} // namespace

TEST_F(ViewWindowHost, RandomOpaqueTreesShowWhatTheOracleDrawsAndAreHitWhereTheyShow) {
    std::mt19937 random(20261217);
    for (int round = 0; round < 3; ++round) {
        // The tree is swapped while detached, so the new views become attached together by the one
        // Attach below. The children are first copied into a list, because removing them changes
        // the root's own.
        host_.root->Detach();
        ZTViewList old;
        host_.root->GetSubviews(old);
        for (const auto& v : old) v->RemoveFromParent();
        // The generator runs on between rounds, so the three trees differ in shape as well as in
        // size: 18, 24 and 30 views.
        const std::vector<Node> nodes = RandomTree(random, 18 + round * 6);
        host_.root->Attach();
        host_.root->Invalidate();
        Settle();
        ASSERT_GT(host_.draws, 0);
        CheckAgainstOracle(nodes);
    }
}

TEST_F(ViewWindowHost, InjectedClicksReachTheViewUnderThePointerAndItsRedrawIsPresented) {
    std::mt19937 random(7);
    const std::vector<Node> nodes = RandomTree(random, 20);
    host_.root->Invalidate();
    Settle();
    CheckAgainstOracle(nodes);
    for (int i = 0; i < 6; ++i) {
        // Keeps 5 pixels away from the window's edges: x runs from 5 to 234 and y from 5 to 174.
        // Brace initialisation evaluates x before y, so the points are the same with every
        // compiler.
        const SPoint p{int32_t(5 + random() % (kWidth - 10)), int32_t(5 + random() % (kHeight - 10))};
        const auto under = host_.root->FindViewAt(p);
        ASSERT_NE(under, nullptr);
        SPoint local;
        under->ConvertPointFromWindow(local, p);
        input_.clear();
        w32c::testinput::Click(kScreenX + p.x, kScreenY + p.y);
        Settle();
        const std::string id = std::to_string(under->GetIdentifier());
        const std::string at = " at " + std::to_string(local.x) + "," + std::to_string(local.y);
        EXPECT_EQ(input_, (std::vector<std::string>{"down " + id + at, "up " + id + at})) << "click " << i;
        // Read after the click, because the press has changed the colour. The cast holds because
        // the root and all views of the random tree are ColorViews. The captured pixel shows that
        // the redraw also reached the window.
        const uint32_t now = static_cast<ColorView&>(*under).color;
        EXPECT_EQ(w32c::testsurface::CaptureClient(record_->handle).At(p.x, p.y), 0xFF000000u | now);
    }
    // Checks the whole window again after the partial redraws. The nodes point to the live views,
    // so the oracle draws the changed colours, and pixels harmed outside a clicked view would
    // show.
    CheckAgainstOracle(nodes);
}

TEST_F(ViewWindowHost, KeysGoToTheFocusView) {
    auto view = std::make_shared<ColorView>();
    ZTView::CompleteCreation(view);
    view->SetIdentifier(50);
    view->input = &input_;
    host_.root->AddSubview(view);
    Settle();
    input_.clear();
    // The view is in the tree but has not taken the focus, so the key goes to the root, whose
    // identifier is 1. The letter arrives as key code 1, not as its character code.
    w32c::testinput::Key('A');
    Settle();
    EXPECT_EQ(input_, std::vector<std::string>{"key 1 to 1"}) << "without a focus view the root takes keys";
    EXPECT_FALSE(view->TakeFocus()) << "accepts no focus";
    // TakeFocus fails until the view accepts focus; being in an attached tree is not enough.
    // Afterwards both keys must arrive at view 50, in the order they were pressed.
    view->SetFocusAcceptance(1);
    ASSERT_TRUE(view->TakeFocus());
    input_.clear();
    w32c::testinput::Key('B');
    w32c::testinput::Key(VK_RETURN);
    Settle();
    EXPECT_EQ(input_, (std::vector<std::string>{"key 2 to 50", "key 93 to 50"}));
}

namespace {

std::vector<std::string> g_ordinary;

// The application's handling of a pooled event: its posted handler first, its ordinary handling after.
void OnThreadEvent(SPlatformApplication*, uint32_t word) {
    // Takes the event out of the pool by the word that came with the message; an empty result is
    // ignored. The ordinary handling runs just when no posted handler was left to run.
    if (std::shared_ptr<ZTEvent> event = TakeEvent(word)) {
        if (!InvokePostedHandler(*event)) g_ordinary.push_back("ordinary");
    }
}

} // namespace

TEST_F(ViewWindowHost, PostedHandlersRunThroughTheMainWindowOnTheUIThread) {
    // The pool has to exist before the first event is posted and is destroyed after the last
    // Settle, since the messages pumped there still take their events from it.
    CreateEventPool();
    g_ordinary.clear();
    app_.callbacks.threadEvent = OnThreadEvent;
    SPlatformWindowCallbacks callbacks{};
    callbacks.created = [](SPlatformWindow*) { return 1; };
    // Creating a window of the main kind makes it the application's message window, as the check
    // below confirms. Posted events travel through it to OnThreadEvent.
    SPlatformWindow* main = CreatePlatformWindow(callbacks, 0, 0, kMainWindowKind, 0, nullptr, nullptr);
    made_.push_back(main);
    ASSERT_EQ(GetApplicationMessageWindow(), main->handle);

    std::thread::id ranOn;
    std::thread worker([&] {
        PostEventWithHandler(ZTEvent(ToolTipRequestEvent), [&](ZTEvent&) -> uint32_t {
            ranOn = std::this_thread::get_id();
            return 1;
        });
        auto cancelled = PostEventWithHandler(ZTEvent(ToolTipRequestEvent), [](ZTEvent&) -> uint32_t { return 1; });
        // The event itself stays posted; just its handler is gone. The UI thread waits in join and
        // pumps no messages before Settle, so the cancellation comes first on every run and the
        // result does not depend on timing.
        cancelled.disconnect();
    });
    worker.join();
    Settle();
    // The handler was posted by the worker but must have run on the thread that pumps the
    // messages, which is this one.
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(g_ordinary, std::vector<std::string>{"ordinary"}) << "the cancelled one falls to the ordinary handling";

    // A view's automatic tooltip switch takes the same road.
    auto view = std::make_shared<ColorView>();
    ZTView::CompleteCreation(view);
    host_.root->AddSubview(view);
    view->SetAutoToolTipText(ZTString("later"));
    // Turning the switch on posts the change and does not apply it at once. The tooltip text is
    // therefore still empty before Settle and set after it.
    view->SetAutoToolTipEnabled(true);
    ZTString tip;
    view->GetToolTipText(tip);
    EXPECT_EQ(tip.GetLength(), 0);
    Settle();
    view->GetToolTipText(tip);
    EXPECT_EQ(tip.GetView(), u"later");

    // So does a controller's event to itself.
    struct Counting : ZTController {
        int handled = 0;
        uint32_t HandleEvent(ZTEvent&) override { return uint32_t(++handled); }
    };
    auto controller = std::make_shared<Counting>();
    ZTController::CompleteCreation(controller);
    // PostEvent returns before the controller has handled anything: the count is 0 here and 1
    // after the messages are pumped. The controller is kept alive by the test until then.
    controller->PostEvent(ZTEvent(ToolTipRequestEvent));
    EXPECT_EQ(controller->handled, 0);
    Settle();
    EXPECT_EQ(controller->handled, 1);
    DestroyEventPool();
}
