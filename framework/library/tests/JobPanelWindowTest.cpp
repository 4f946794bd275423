// The job panel in a real window on a private Xvfb, worked by pointer input injected at the platform
// layer: the header button removes the finished jobs, a start pressed while another job runs shows the
// alert (answered by the script) and changes nothing, a stop ends a running print order; the progress the
// job controller reports reaches the panel's listener with its values.
#include <gtest/gtest.h>

#include <vector>

#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/graphics/ZTIconKindTable.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ui/ZTJobManagementBaseController.h"
#include "framework/library/jobs/ui/ZTJobManagementView.h"
#include "framework/library/tests/JobTestKit.h"
#include "framework/library/tests/TagWindowTestKit.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "testkit/XvfbServer.h"
#include "win32compat/testing/TestSurface.h"

using namespace Zantor;

namespace {

namespace ts = w32c::testsurface;

class JobPanelWindow : public tagwindowtest::TagWindowTest {
protected:
    void SetUp() override {
        const std::string program = xvfb::FindProgram();
        if (program.empty()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server_.Start(program));
        ASSERT_TRUE(ts::ConnectDisplay(server_.Name().c_str()));
        TagWindowTest::SetUp();
        w32c::testinput::SetDesktop("1024x768@96");
        SetResourceLanguage([]() -> int32_t { return 3; });
        CreateFontManager();
        SetFont(FontIdInterface, texttest::TestFont());
        CreateIconKindTable();
        started_ = true;
    }
    void TearDown() override {
        if (started_) {
            panel.reset();
            DestroyIconKindTable();
            DeleteFontManager();
            SetResourceLanguage(nullptr);
            w32c::testinput::SetDesktop(nullptr);
            TagWindowTest::TearDown();
        }
        ts::DisconnectDisplay();
    }
    std::shared_ptr<ZTJobInfo> Add(int32_t kind, int32_t state) {
        auto job = std::make_shared<ZTJobInfo>();
        jobtest::GiveKindRecord(*job, kind);
        job->SetKind(kind);
        job->SetState(state);
        panel->GetJobModel()->AddJob(job);
        RelayoutJobListView(ZTScrollView::GetContentView(panel->GetListScrollView()));
        return job;
    }
    std::shared_ptr<ZTJobManagementBaseController> panel;
    xvfb::Server server_;
    bool started_ = false;
};

TEST_F(JobPanelWindow, TheHeaderButtonAndTheRowButtonsWorkThroughTheWindow) {
    auto window = Open();
    window->SetFrame(SRect{40, 40, 760, 560});
    panel = ZTJobManagementBaseController::Create();
    panel->SetModel(ZTJobManagementBaseModel::Create());
    auto view = panel->GetView();
    ASSERT_TRUE(view);
    const SRect content = window->GetContentView()->GetBounds();
    view->SetFrame(content);
    view->SetResizeFlags(15);
    window->GetContentView()->AddSubview(view);
    ASSERT_TRUE(panel->GetHeaderButton() && panel->GetListScrollView());
    EXPECT_EQ(testkit::Units(panel->GetHeaderButton()->GetTitle()), "Remove finished jobs");
    const SRect listFrame = panel->GetListScrollView()->GetFrame();
    EXPECT_EQ(listFrame.top, 30);
    EXPECT_EQ(listFrame.right - listFrame.left, content.right - content.left) << "the list follows the panel";

    int32_t progressCount = -1;
    uint64_t progressDone = 0, progressTotal = 0;
    auto connection = panel->GetEventSender().ConnectKind(
        [&](ZTEvent& e) -> uint32_t {
            e.GetParameters().GetIntValue(JobCountKey, progressCount);
            e.GetParameters().GetValue(JobDoneKey, progressDone);
            e.GetParameters().GetValue(JobTotalKey, progressTotal);
            return 1;
        },
        JobProgressEvent.Get());

    Add(6, 13);
    Add(6, 13);
    Add(0, 11);
    auto print = Add(3, 5);
    print->SetProgressTotal(7);
    print->SetProgressDone(3);
    auto waiting = Add(0, 0);
    Settle();
    auto list = std::dynamic_pointer_cast<ZTJobManagementView>(ZTScrollView::GetContentView(panel->GetListScrollView()));
    ASSERT_TRUE(list);
    const int32_t width = list->GetFrame().right - list->GetFrame().left;
    // The rows are drawn: the frame of the print order's moving bar (row 3) at the progress column's left.
    SPoint barPoint{0, 0};
    list->ConvertPointToWindow(barPoint, SPoint{int32_t(width * 0.5) + 4, 3 * 62 + 25});
    Redraw(window);
    EXPECT_EQ(Pixel(window, barPoint.x, barPoint.y), 0x141414u);

    // Running rows are redrawn every 100 ms: the stripes of the moving bar follow its progress.
    auto stripes = [&] {
        std::vector<uint32_t> line;
        for (int32_t x = 1; x < 40; ++x) line.push_back(Pixel(window, barPoint.x + x, barPoint.y));
        return line;
    };
    const auto before = stripes();
    print->SetProgressDone(6);
    w32c::clock::Advance(100);
    Settle();
    EXPECT_NE(stripes(), before) << "the redraw timer drew the moved stripes";
    print->SetProgressDone(3);
    w32c::clock::Advance(100);
    Settle();
    EXPECT_EQ(stripes(), before);

    // The header button: two completed and one cancelled job go, the running and the waiting one stay.
    const SRect button = panel->GetHeaderButton()->GetBounds();
    ClickAt(Screen(panel->GetHeaderButton(), SPoint{button.right / 2, button.bottom / 2}));
    ASSERT_EQ(panel->GetJobModel()->GetCount(), 2);
    EXPECT_EQ(panel->GetJobModel()->GetJobAt(0), print);
    EXPECT_EQ(progressCount, 2);
    EXPECT_EQ(progressDone, 3u);
    EXPECT_EQ(progressTotal, 7u) << "the relayed progress carries the controller's values";

    // Start on the waiting job while the print order runs: the alert, and nothing changes.
    int alerts = 0;
    script.Then([&](Legacy::SPlatformWindow* record) {
        ++alerts;
        Legacy::EndModalLoop(record, 0);
    });
    const SRect stop = ZTJobManagementView::GetStopButtonRect(ZTJobManagementView::GetRowRect(1, width));
    ClickAt(Screen(list, SPoint{stop.left + 3, stop.top + 3}));
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(waiting->GetState(), kJobWaiting);
    EXPECT_EQ(print->GetState(), kJobUploading);

    // Stop on the sending print order: cancelled at once.
    const SRect printStop = ZTJobManagementView::GetStopButtonRect(ZTJobManagementView::GetRowRect(0, width));
    ClickAt(Screen(list, SPoint{printStop.left + 3, printStop.top + 3}));
    EXPECT_EQ(print->GetState(), kJobCancelled);
    EXPECT_EQ(print->GetSavedState(), kJobUploading);
    EXPECT_EQ(print->stopButtonDown, 0);
    connection.disconnect();
}

} // namespace
