// A drag started by a view from injected input and dropped on a view of another framework window.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTDropSourceEventParameter.h"
#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTFormDataEventParameter.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/foundation/ZTData.h"
#include "framework/ui/tests/SashTestKit.h"
#include "framework/ui/window/ZTDragDrop.h"
#include "win32compat/ole/Ole.h"

using namespace Zantor;
namespace ti = w32c::testinput;

namespace {

// Both kinds get their meaning as data formats when SetUp registers them under a name. The drag
// carries bytes for the private kind from the start, while the promised kind is merely listed and
// its bytes are made on request.
ZTIdentifier kViewDragPrivateKind;
ZTIdentifier kViewDragPromisedKind;

// The length comes from strlen, so the closing zero is not part of the data: "private bytes" gives
// 13 bytes.
std::shared_ptr<ZTFreeFormData> Bytes(uint32_t kind, const char* text) {
    return std::make_shared<ZTFreeFormData>(kind, std::make_shared<ZTData>(text, int32_t(std::strlen(text))));
}

// The size bounds the string rather than a terminator, so surplus bytes in the received data would
// make the comparisons fail.
std::string Text(const ZTData& d) { return std::string(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize())); }

// Starts a drag when the pointer moves with the left button held; the drag's moves play the script.
class DragSourceView : public ZTView {
public:
    uint32_t HandleMouseMove(ZTEvent& event) override {
        const ZTMouseEventParameter mouse(event);
        // Bit 1 of the buttons is the held left button. The started flag stays set once a drag has
        // begun, so moves that arrive during or after it fall through to the base and cannot begin
        // a second drag.
        if (event.GetKind() != MouseMovedEvent || !(mouse.GetButtons() & 1) || started) return ZTView::HandleMouseMove(event);
        started = true;
        size_t next = 0;
        result = DoDragDrop({std::make_shared<ZTFreeFormData>(std::make_shared<ZTString>("dragged text")),
                             Bytes(kViewDragPrivateKind, "private bytes")},
                            {kViewDragPromisedKind}, 1 | 2, [&](ZTEvent& e) -> uint32_t {
                                // This is where the promised bytes are made. WriteTo puts the
                                // answer back into the event, and the log of requested formats
                                // lets the test prove that the source was asked once.
                                if (e.GetKind() == FormDataRequestEvent) {
                                    ZTFormDataEventParameter request(e);
                                    requests.push_back(request.GetFormat());
                                    request.SetAnswer(Bytes(kViewDragPromisedKind, "promised bytes"));
                                    request.WriteTo(e);
                                    return 1;
                                }
                                if (e.GetKind() != DragMovedEvent) return 0;
                                // Each move event of the drag plays one step. When the steps have
                                // run out, Escape is injected, so a drag that missed its button
                                // release is cancelled instead of hanging the test.
                                if (next < script.size()) script[next++]();
                                else ti::Key(VK_ESCAPE);
                                return 0;
                            });
        return 1;
    }
    bool started = false;
    // The start value differs from the expected 1, so a drag that never ran cannot pass for a
    // successful one.
    uint32_t result = 99;
    std::vector<uint32_t> requests;
    std::vector<std::function<void()>> script;
};

class ViewDragWindows : public sashtest::SashTest {
protected:
    void SetUp() override {
        SashTest::SetUp();
        // The table has to exist before the two formats are registered in it.
        CreateFormDataFormatTable();
        RegisterFormDataFormat(kViewDragPrivateKind, ZTString("QvViewDragPrivate"));
        RegisterFormDataFormat(kViewDragPromisedKind, ZTString("QvViewDragPromised"));
        OleInitialize(nullptr);
        // The notifier is created before the connections to its events are made.
        CreateModalLoopNotifier();
        began = ConnectModalLoopEvent(
            [this](ZTEvent&) -> uint32_t {
                ++loopsBegun;
                return 0;
            },
            ModalLoopBeganEvent);
        ended = ConnectModalLoopEvent(
            [this](ZTEvent&) -> uint32_t {
                ++loopsEnded;
                return 0;
            },
            ModalLoopEndedEvent);
    }
    void TearDown() override {
        // The handlers capture the fixture, so they are disconnected before the notifier goes. The
        // rest is then torn down in the reverse order of SetUp.
        began.disconnect();
        ended.disconnect();
        DestroyModalLoopNotifier();
        OleUninitialize();
        DestroyFormDataFormatTable();
        SashTest::TearDown();
    }
    boost::signals2::connection began, ended;
    int loopsBegun = 0;
    int loopsEnded = 0;
};

TEST_F(ViewDragWindows, AViewsDragDropsOnAViewOfTheOtherWindow) {
    // The windows lie apart, x 100 to 300 and 500 to 700, so a point over one is never over the
    // other.
    auto sourceWindow = Shown(1, 0x1, 1, 0, SRect{100, 100, 300, 300});
    auto targetWindow = Shown(1, 0x1, 1, 0, SRect{500, 100, 700, 300});
    auto source = std::make_shared<DragSourceView>();
    ZTView::CompleteCreation(source);
    source->SetFrame(SRect{10, 10, 110, 110});
    source->SetMouseAcceptance(7);
    sourceWindow->AddSubview(source);
    auto target = ZTView::Create();
    target->SetFrame(SRect{20, 20, 150, 150});
    target->SetDropAcceptance(1);
    targetWindow->AddSubview(target);
    std::vector<std::string> seen;
    std::string privateBytes, promisedBytes;
    target->GetEventSender().Connect([&](ZTEvent& e) -> uint32_t {
        if (!ZTDropTargetEventParameter::IsDropTargetEventKind(e.GetKind())) return 0;
        ZTDropTargetEventParameter drop(e);
        // The search for a target is answered too; the kinds the drag goes through are logged.
        const std::string name = sashtest::KindName(e.GetKind());
        // Kinds without a test name are left out of the log, which keeps its first and last
        // entries meaningful.
        if (!name.empty()) seen.push_back(name + (IsInProcessDrag(drop) ? " in" : " out"));
        if (e.GetKind() == DropEvent) {
            ZTData bytes;
            drop.GetData(bytes, kViewDragPrivateKind);
            privateBytes = Text(bytes);
            drop.GetData(bytes, kViewDragPromisedKind);
            promisedBytes = Text(bytes);
        }
        // The effect is written back for each drop target event, the moves as well as the drop,
        // and the source must get this same 1 as its result.
        drop.SetEffect(1);
        drop.WriteTo(e);
        return 1;
    });
    Pump();
    SPoint start, over;
    // Injected input takes screen points. Client point 40,40 lies in the source's frame of 10 to
    // 110, and 60,60 in the target's of 20 to 150.
    sourceWindow->ClientToScreen(start, SPoint{40, 40});
    targetWindow->ClientToScreen(over, SPoint{60, 60});
    // The first step stops 5 pixels short of the final point, so the second is a real move within
    // the target, and the release follows there.
    source->script = {[&] { ti::MoveTo(over.x - 5, over.y); }, [&] { ti::MoveTo(over.x, over.y); },
                      [] { ti::ButtonUp(); }};
    ti::MoveTo(start.x, start.y);
    ti::ButtonDown();
    ti::MoveTo(start.x + 6, start.y + 6);
    // The whole drag runs inside one of these rounds, nested in the source's mouse handler. The
    // bound of 20 ends the test even if messages keep coming.
    for (int i = 0; i < 20 && ti::Pump() > 0; ++i) {
    }
    // If no drag began, the script never released the button; this keeps it from staying down for
    // later tests.
    ti::ButtonUp();
    ti::Pump();
    ASSERT_TRUE(source->started);
    EXPECT_EQ(source->result, 1u) << "the target's copy comes back";
    // An assertion rather than an expectation, since front and back below may not be called on an
    // empty log.
    ASSERT_GE(seen.size(), 3u) << sashtest::Join(seen);
    EXPECT_EQ(seen.front(), "dragenter in");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "dragover in"), seen.end());
    EXPECT_EQ(seen.back(), "drop in");
    EXPECT_EQ(privateBytes, "private bytes");
    EXPECT_EQ(promisedBytes, "promised bytes");
    EXPECT_EQ(source->requests, std::vector<uint32_t>{kViewDragPromisedKind.Get()}) << "asked once";
    EXPECT_EQ(loopsBegun, 1);
    EXPECT_EQ(loopsEnded, 1);
}

} // namespace
