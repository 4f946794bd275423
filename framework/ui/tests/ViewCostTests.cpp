// The view cost table's rows of tooltips, counted where their work goes: every message a panel of views with
// tooltips sends the tooltip control while it is attached, or hidden and shown, grows with the views at most
// as the table allows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/platform/PlatformWindowOpsWin.h"
#include "framework/ui/tests/SashTestKit.h"
#include "testkit/ViewCostTable.h"

using namespace Zantor;

namespace {

// Counts what reaches the tooltip control while it lives, in front of its own procedure.
struct ToolMessages {
    static inline WNDPROC original = nullptr;
    static inline long long count = 0;
    static LRESULT CALLBACK Counting(HWND h, UINT m, WPARAM w, LPARAM l) {
        ++count;
        return CallWindowProcW(original, h, m, w, l);
    }
};

using Step = std::function<void(const std::shared_ptr<ZTWindow>&, const std::shared_ptr<ZTView>&)>;

class ViewCost : public sashtest::SashTest {
protected:
    // The work of one step on a panel of count views with tooltips, shown in a window: the step is run once,
    // the messages the tooltip control got counted. Every view keeps its tooltip region afterwards.
    long long Work(int32_t count, bool attachedFirst, const Step& step) {
        // Large enough that every view shows, as in the benchmark.
        constexpr int32_t kClient = 700;
        auto window = Shown(1, 0x1, 1, 0, SRect{0, 0, kClient, kClient});
        auto panel = ZTView::Create();
        constexpr int32_t kAcross = 150, kPitch = 4, kSide = 3;
        panel->SetFrame(SRect{0, 0, kAcross * kPitch, kAcross * kPitch});
        std::vector<std::shared_ptr<ZTView>> views;
        for (int32_t i = 0; i < count; ++i) {
            auto v = ZTView::Create();
            const int32_t x = (i % kAcross) * kPitch, y = (i / kAcross) * kPitch;
            v->SetFrame(SRect{x, y, x + kSide, y + kSide});
            v->SetToolTipText(ZTString("tip"));
            panel->AddSubview(v);
            views.push_back(v);
        }
        if (attachedFirst) window->GetContentView()->AddSubview(panel);
        HWND tooltip = Legacy::GetTooltipWindow();
        EXPECT_NE(tooltip, nullptr);
        if (!tooltip) return 0;
        ToolMessages::count = 0;
        ToolMessages::original =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrW(tooltip, GWLP_WNDPROC, LONG_PTR(&ToolMessages::Counting)));
        step(window, panel);
        SetWindowLongPtrW(tooltip, GWLP_WNDPROC, LONG_PTR(ToolMessages::original));
        EXPECT_EQ(window->GetFrameView()->GetToolTipRegionCount(), size_t(count)) << "a region for every view";
        Legacy::DestroyPlatformWindow(window->GetPlatformWindow(), false);
        Pump();
        return ToolMessages::count;
    }
    // The step's work at each count of the table, each against the one before it.
    void ExpectWithinTheLimit(bool attachedFirst, const Step& step) {
        std::vector<long long> work;
        for (const int32_t count : testkit::ViewCostCounts()) {
            SCOPED_TRACE(count);
            work.push_back(Work(count, attachedFirst, step));
            ASSERT_GT(work.back(), 0) << "the tooltips reach the control";
        }
        for (size_t i = 1; i < work.size(); ++i)
            EXPECT_LE(double(work[i]) / double(work[i - 1]), testkit::kViewCostRatioLimit)
                << work[i - 1] << " messages, then " << work[i] << " for " << testkit::kViewCostStep << " times the views";
    }
};

TEST_F(ViewCost, AttachingAPanelOfTooltipViewsGrowsWithinTheTablesLimit) {
    ExpectWithinTheLimit(false, [](const std::shared_ptr<ZTWindow>& window, const std::shared_ptr<ZTView>& panel) {
        window->GetContentView()->AddSubview(panel);
        panel->RemoveFromParent();
        window->GetContentView()->AddSubview(panel);
    });
}

TEST_F(ViewCost, HidingAndShowingAPanelOfTooltipViewsGrowsWithinTheTablesLimit) {
    ExpectWithinTheLimit(true, [](const std::shared_ptr<ZTWindow>&, const std::shared_ptr<ZTView>& panel) {
        panel->SetVisible(false);
        panel->SetVisible(true);
    });
}

} // namespace
