// The job list view under a recording root: its rows as drawn for each kind and state, its layout in the
// scroll view, the 100 ms redraw of running rows, and its two buttons worked by mouse events.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ui/ZTJobManagementView.h"
#include "framework/library/tests/JobTestKit.h"
#include "framework/library/tests/TagViewTestKit.h"

using namespace Zantor;

namespace {

// Also records the fills and frames, with their colours.
class JobContext : public controltest::ControlContext {
public:
    // The logged text is what the tests compare: four edges, then red, green, blue and alpha, so a
    // fill reads "Fill 254 8 295 28 150 150 150 255". Changing the argument order here breaks the
    // string comparisons below.
    void FillRect(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& c, const ZTChannel& a) override {
        Line("Fill", {l, t, r, b}, {c}, a);
    }
    // As for fills, but the value k stands between the edges and the colour: in "Frame 254 8 392
    // 28 1 20 20 20 255" it is the 1.
    void FrameRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t k, const ZTRGBColor& c,
                   const ZTChannel& a) override {
        Line("Frame", {l, t, r, b, k}, {c}, a);
    }
};

// Tests take one of two routes. Row draws a single job into a JobContext, with a rectangle fixed
// by the test, to check exact calls. Add puts jobs into the live list inside the scroll view, to
// check layout, timer and mouse handling. Both use the same model.
class JobListViewTest : public tagviewtest::TagViewTest {
protected:
    void SetUp() override {
        TagViewTest::SetUp();
        model = ZTJobManagementModel::Create();
        scroll = CreateJobListView();
        list = std::dynamic_pointer_cast<ZTJobManagementView>(ZTScrollView::GetContentView(scroll));
        ASSERT_TRUE(list);
        SetJobListModel(list, model);
        Place(scroll, SRect{0, 0, kWidth, 300}, 7);
        for (ZTIdentifier* kind : {&JobStopButtonEvent, &JobPauseButtonEvent}) {
            const std::string name = kind == &JobStopButtonEvent ? "stop" : "pause";
            // The handler captures the name by value because the loop's string ends with each
            // pass, while the connection lasts until TearDown. Each firing leaves one entry such
            // as "stop 0", so a test sees which button fired, for which row, and whether it fired
            // twice.
            connections.push_back(list->GetEventSender().ConnectKind(
                [this, name](ZTEvent& e) -> uint32_t {
                    int32_t row = -1;
                    e.GetParameters().GetIntValue(JobRowIndexKey, row);
                    sent.push_back(name + " " + std::to_string(row));
                    return 1;
                },
                kind->Get()));
        }
    }
    // The handlers capture this fixture, so they are disconnected first. Both views are then
    // released before the base fixture takes down what it set up.
    void TearDown() override {
        for (auto& c : connections) c.disconnect();
        list.reset();
        scroll.reset();
        TagViewTest::TearDown();
    }
    // The kind record is attached before the job enters the list, so the list never lays out a job
    // without it. The tests change the model directly, so the relayout has to be asked for here,
    // and again after each RemoveJobAt.
    std::shared_ptr<ZTJobInfo> Add(int32_t kind, int32_t state) {
        auto job = std::make_shared<ZTJobInfo>();
        jobtest::GiveKindRecord(*job, kind);
        job->SetKind(kind);
        job->SetState(state);
        model->AddJob(job);
        RelayoutJobListView(list);
        return job;
    }
    // The calls drawing row 0 alone.
    std::vector<std::string> Row(const std::shared_ptr<ZTJobInfo>& job, int32_t width = kWidth) {
        while (model->GetCount()) model->RemoveJobAt(0);
        // The list is emptied first so that this job has index 0, the index passed to DrawRow. A
        // job can therefore be passed again after a state change without being listed twice.
        model->AddJob(job);
        JobContext context;
        ZTDrawEventParameter p(DrawEvent);
        // The context lives on the stack, so the shared pointer gets a deleter that does nothing;
        // the default one would delete a local object. The parameter p is declared after the
        // context and is destroyed before it, so the pointer does not outlive its target.
        p.SetGraphicContext(std::shared_ptr<ZTGraphicContext>(&context, [](ZTGraphicContext*) {}));
        p.SetUpdateRect(SRect{0, 0, width, 300});
        auto colors = std::make_shared<std::vector<ZTRGBColor>>();
        for (int32_t i = 0; i < 20; ++i) colors->push_back(controltest::Entry(i));
        p.SetColorTable(colors);
        auto font = GetFont(FontIdInterface);
        // DrawRow is called directly, past the list's own layout, so the coordinates in the
        // expected strings depend only on the width given and the height of 60.
        list->DrawRow(context, p, *font, SRect{0, 0, width, 60}, 0, *job);
        return context.calls;
    }
    // Keeps the drawing order, so an index into the result has a meaning: texts[0] is the title,
    // and the button captions come after the row's other texts.
    static std::vector<std::string> Starting(const std::vector<std::string>& calls, const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
    static bool Has(const std::vector<std::string>& calls, const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    // No move event is sent between press and release, so the view has to judge the release by its
    // own coordinates. Both points are in the list's coordinates, where row n starts at 62 n.
    void Click(int32_t downX, int32_t downY, int32_t upX, int32_t upY) {
        Mouse(*list, LeftButtonDownEvent, downX, downY);
        Mouse(*list, LeftButtonUpEvent, upX, upY);
    }

    static constexpr int32_t kWidth = 500;
    // Columns of a 500-wide row: text 250, progress 150, buttons from 400.
    std::shared_ptr<ZTJobManagementModel> model;
    std::shared_ptr<ZTView> scroll;
    std::shared_ptr<ZTJobManagementView> list;
    std::vector<std::string> sent;
    std::vector<boost::signals2::connection> connections;
};

// The colour tail of a text call. The tests take this one as the mark of an enabled button's
// caption and kText14 as the mark of a disabled one.
const std::string kText6 = " 60 106 194 255";
const std::string kText14 = " 140 114 186 255";

TEST_F(JobListViewTest, AFinishedRowIsOneTitleAndItsStatusAcrossTheRow) {
    auto job = std::make_shared<ZTJobInfo>();
    jobtest::GiveKindRecord(*job, 6);
    job->SetKind(6);
    job->SetState(13);
    job->SetTitle(ZTString("Album"));
    const auto calls = Row(job);
    EXPECT_EQ(Starting(calls, "Face").size(), 1u) << "the background only: no buttons";
    EXPECT_TRUE(Starting(calls, "Frame").empty() && Starting(calls, "Fill").empty()) << "no bars";
    const auto texts = Starting(calls, "Text");
    ASSERT_EQ(texts.size(), 2u);
    // A finished row has no progress or button column, so its text runs from 4 to 496, the row
    // width less 4 on each side. A row with bars and buttons ends its text at 246, inside the
    // 250-wide column.
    EXPECT_EQ(texts[0].substr(0, texts[0].find(" 4 4 496")), "Text 'Album'");
    EXPECT_NE(texts[1].find("'Download completed' 4 22 496"), std::string::npos) << texts[1];
}

TEST_F(JobListViewTest, AnUploadOfAllShowsItsCountsBothBarsAndBothButtons) {
    auto job = std::make_shared<ZTJobInfo>();
    jobtest::GiveKindRecord(*job, 5);
    job->SetKind(5);
    job->SetState(5);
    job->SetProgressTotal(10);
    job->SetProgressDone(3);
    job->SetStepTotal(4);
    job->SetStepDone(4);
    auto calls = Row(job);
    const auto texts = Starting(calls, "Text");
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0].rfind("Text 'Cloud sync: uploading changes' 4 4 246", 0), 0u) << texts[0];
    EXPECT_EQ(texts[1].rfind("Text 'Uploading...' 4 22 246", 0), 0u) << texts[1];
    // The count is drawn inside the top bar, 4 in from each side: the bar 254 8 392 28 gives 258
    // 12 388 24.
    EXPECT_EQ(texts[2], "Text '3 / 10' 258 12 388 24 10 1" + kText6);
    // Top bar 254..392 at row top + 8, filled 3/10 of 138; bottom bar at row bottom - 8, full.
    EXPECT_TRUE(Has(calls, "Fill 254 8 295 28 150 150 150 255"));
    EXPECT_TRUE(Has(calls, "Frame 254 8 392 28 1 20 20 20 255"));
    // Four of four steps fill the whole box, so the fill has the same edges as the frame. The two
    // bars show separate pairs: progress 3 of 10 above, steps 4 of 4 below.
    EXPECT_TRUE(Has(calls, "Fill 254 32 392 52 150 150 150 255"));
    EXPECT_TRUE(Has(calls, "Frame 254 32 392 52 1 20 20 20 255"));
    const auto faces = Starting(calls, "Face");
    ASSERT_EQ(faces.size(), 3u);
    EXPECT_EQ(faces[1], "Face 404 20 484 40 0 0 1 1 10 101 199 255") << "the start/stop button, enabled";
    // Buttons are 80 wide with a gap of 4, the first starting 4 into its column: 404 to 484, then
    // 488 to 568. The width does not shrink to fit, so in a 500-wide row the second one reaches
    // past the row's edge.
    EXPECT_EQ(faces[2], "Face 488 20 568 40 0 0 1 1 10 101 199 255") << "the pause/resume button, enabled";
    EXPECT_EQ(texts[3].substr(0, texts[3].find(' ', 10)), "Text 'Stop'");
    EXPECT_NE(texts[3].find(kText6), std::string::npos);
    EXPECT_EQ(texts[4].substr(0, texts[4].find(' ', 11)), "Text 'Pause'");

    job->SetState(8);
    calls = Row(job);
    const auto paused = Starting(calls, "Text");
    EXPECT_EQ(paused[1].rfind("Text 'Paused'", 0), 0u);
    EXPECT_EQ(paused[4].rfind("Text 'Resume'", 0), 0u) << "an enabled paused job reads resume";
}

TEST_F(JobListViewTest, AWaitingMaterialDownloadShowsItsIdAndADisabledPauseButton) {
    auto job = std::make_shared<ZTJobInfo>();
    jobtest::GiveKindRecord(*job, 0);
    job->SetKind(0);
    job->SetState(0);
    job->SetTitle(ZTString("Tones"));
    // A content id of "0" is drawn as a dash, not as a number. The ID line takes the second text
    // place and moves the status down from 22 to 40.
    job->material->contentId = ZTString("0");
    const auto calls = Row(job);
    const auto texts = Starting(calls, "Text");
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[1].rfind("Text 'Material ID: -' 4 22", 0), 0u) << texts[1];
    EXPECT_EQ(texts[2].rfind("Text 'Waiting to download' 4 40", 0), 0u) << texts[2];
    EXPECT_EQ(texts[3].rfind("Text 'Start'", 0), 0u);
    EXPECT_NE(texts[3].find(kText6), std::string::npos) << "enabled";
    EXPECT_EQ(texts[4].rfind("Text 'Pause'", 0), 0u);
    EXPECT_NE(texts[4].find(kText14), std::string::npos) << "disabled";
    const auto faces = Starting(calls, "Face");
    ASSERT_EQ(faces.size(), 3u);
    // The third of the four values after the edges follows the enabled state: 0 0 0 1 here,
    // against 0 0 1 1 for the enabled buttons of the upload row.
    EXPECT_EQ(faces[2].rfind("Face 488 20 568 40 0 0 0 1", 0), 0u) << faces[2];
}

TEST_F(JobListViewTest, APreparingPrintOrderHasAMovingBarAndADisabledStopButton) {
    auto job = std::make_shared<ZTJobInfo>();
    jobtest::GiveKindRecord(*job, 3);
    job->SetKind(3);
    job->SetState(4);
    job->SetProgressDone(5);
    const auto calls = Row(job);
    // 138 wide: stripes of 8, starting 5 mod 8 - 8 = -3 left of the box, 18 of them.
    const auto fills = Starting(calls, "Fill");
    // Each stripe is drawn as eight one-unit columns, which gives 144 fills. Starting at 254 - 3 =
    // 251, 18 stripes end at 395 and cover the box up to 392; 17 would stop at 387.
    EXPECT_EQ(fills.size(), 18u * 8u);
    EXPECT_EQ(fills.front().rfind("Fill 251 20 252 40", 0), 0u) << fills.front();
    EXPECT_TRUE(Has(calls, "Frame 254 20 392 40 1 20 20 20 255"));
    const auto texts = Starting(calls, "Text");
    EXPECT_EQ(texts.back().rfind("Text 'Stop'", 0), 0u);
    EXPECT_NE(texts.back().find(kText14), std::string::npos);
    EXPECT_EQ(Starting(calls, "Face").size(), 2u) << "a print order has no pause button";
    // Column k of a stripe is mixed toward the light shade by 255 (k + 1) / 8: the last one is the shade.
    EXPECT_NE(fills[0], fills[7]);
    // Fills 7 and 15 are the last columns of the first two stripes. Only the colour after the
    // bottom edge is compared, since their left and right edges differ by 8.
    EXPECT_EQ(fills[7].substr(fills[7].find(" 40 ") + 4), fills[15].substr(fills[15].find(" 40 ") + 4));
    // A narrow column still draws stripes one unit wide.
    const auto narrow = Starting(Row(job, 60), "Fill");
    // The number of stripes stays at 18 while each shrinks to a single column, so there are 18
    // fills instead of 144.
    EXPECT_EQ(narrow.size(), 18u);
}

TEST_F(JobListViewTest, AFileJobShowsOneCentredStepBar) {
    auto job = std::make_shared<ZTJobInfo>();
    job->SetKind(0);
    job->SetState(3);
    // The job has a file record and no material record. The status then follows the title
    // directly, at index 1, where the material download above has its ID line.
    job->file = std::make_shared<ZTFileJobInfo>();
    job->SetStepTotal(8);
    job->SetStepDone(2);
    const auto calls = Row(job);
    const auto frames = Starting(calls, "Frame");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], "Frame 254 20 392 40 1 20 20 20 255");
    // Two of eight steps of 138 units is 34.5, cut to 34, so the fill ends at 254 + 34 = 288.
    EXPECT_TRUE(Has(calls, "Fill 254 20 288 40 150 150 150 255"));
    EXPECT_NE(Starting(calls, "Text")[1].find("'Extracting...'"), std::string::npos);
}

TEST_F(JobListViewTest, AFailedRowShowsItsErrorElseItsNoticeElseTheKindsText) {
    const struct {
        int32_t kind;
        const char* error;
        const char* notice;
        const char* shown;
    } cases[] = {
        {4, "boom", "note", "Failed: boom"}, {3, "", "note", "Failed: note"}, {3, "", "", "Print order failed"},
        {11, "", "", "Checking the materials failed"}, {7, "", "", "Download failed"}, {9, "", "", "Upload failed"},
    };
    // The first case sets both texts to show that the error wins over the notice. With both empty
    // the wording depends on the kind and has no "Failed: " prefix.
    for (const auto& c : cases) {
        auto job = std::make_shared<ZTJobInfo>();
        jobtest::GiveKindRecord(*job, c.kind);
        job->SetKind(c.kind);
        job->SetState(12);
        job->SetErrorText(ZTString(c.error));
        job->SetNoticeText(ZTString(c.notice));
        const auto texts = Starting(Row(job), "Text");
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[1].rfind("Text '" + std::string(c.shown) + "'", 0), 0u) << c.kind << ": " << texts[1];
    }
}

TEST_F(JobListViewTest, LayoutDrawingAndTheRedrawOfRunningRows) {
    EXPECT_EQ(ZTScrollView::GetContentHeight(scroll), 0);
    Add(6, 1);
    Add(6, 13);
    Add(3, 5);
    Add(6, 8);
    // A row is 60 high and is followed by a gap of 2, so rows repeat every 62 units. The gap after
    // the last row counts too: four rows give 248.
    EXPECT_EQ(ZTScrollView::GetContentHeight(scroll), 4 * 62);
    EXPECT_EQ(ZTScrollView::GetVerticalStep(scroll), 61);
    EXPECT_EQ(ZTScrollView::GetScrollBarPlacement(scroll), 4u);
    EXPECT_TRUE(Has(root->calls, "StartTimer 0 " + std::to_string(JobListRedrawTimerId.Get())) ||
                list->HasTimer(JobListRedrawTimerId.Get()));
    // Adding the jobs may already have invalidated areas, so the record is cleared to leave only
    // what the timer tick asks for.
    root->Clear();
    ZTTimerEventParameter timer(TimerEvent);
    timer.SetTarget(uintptr_t(JobListRedrawTimerId.Get()));
    ZTEvent tick;
    timer.WriteTo(tick);
    list->DispatchEvent(tick);
    // Rows 0 and 2 run; the scroll view's border does not offset them.
    std::vector<int32_t> tops;
    for (const SRect& r : root->invalidated) tops.push_back(r.top);
    ASSERT_EQ(tops.size(), 2u);
    // Only the distance between the two rows is checked, so the test does not depend on where the
    // scroll view places the list within the root.
    EXPECT_EQ(tops[1] - tops[0], 2 * 62);
    // Only rows meeting the update rectangle are drawn.
    auto calls = DrawCalls(*list);
    // Each row has one background face. The finished row adds none; the two downloads and the
    // print order each add a stop button but no pause button, which makes seven.
    EXPECT_EQ(Starting(calls, "Face").size(), 2u + 1 + 2 + 2) << "four rows with their buttons";
}

TEST_F(JobListViewTest, ButtonsFireOnlyWhenReleasedOverThemselves) {
    auto upload = Add(5, 5);   // row 0: both buttons enabled
    auto print = Add(3, 4);    // row 1: the stop button disabled
    auto single = Add(4, 5);   // row 2: no pause button
    // The width is read from the list's frame, not taken as kWidth, because the button positions
    // follow from the width the list really has inside the scroll view.
    const int32_t w = list->GetFrame().right - list->GetFrame().left;
    const SRect stop = ZTJobManagementView::GetStopButtonRect(SRect{0, 0, w, 60});
    const SRect pause = ZTJobManagementView::GetPauseButtonRect(SRect{0, 0, w, 60});
    // The left edge belongs to the button. The release is at another point of the same button, so
    // a small movement during a click still fires.
    Click(stop.left, stop.top + 2, stop.left + 5, stop.top + 2);
    EXPECT_EQ(jobtest::Join(sent), "stop 0");
    sent.clear();
    Click(pause.left + 1, pause.top + 1, pause.left + 1, pause.top + 1);
    EXPECT_EQ(jobtest::Join(sent), "pause 0");
    sent.clear();
    // Released on the other button, outside the view, or in the gap between rows.
    Mouse(*list, LeftButtonDownEvent, stop.left + 1, stop.top + 1);
    // The pressed look is kept on the job record, not only in the view, so a release has to clear
    // it there even when nothing fires.
    EXPECT_EQ(upload->stopButtonDown, 1);
    EXPECT_EQ(list->GetPressedButton(), ZTJobManagementView::kHitStopButton);
    Mouse(*list, LeftButtonUpEvent, pause.left + 1, pause.top + 1);
    EXPECT_EQ(upload->stopButtonDown + upload->pauseButtonDown, 0);
    Click(stop.left + 1, stop.top + 1, -5, -5);
    Click(stop.left + 1, 60, stop.left + 1, 60);
    EXPECT_EQ(jobtest::Join(sent), "");
    EXPECT_EQ(upload->stopButtonDown + upload->pauseButtonDown, 0);
    int32_t row = 5;
    // row starts at 5 so that the next check proves HitTest writes -1 on a miss and does not leave
    // the caller's value. Row 0 covers 0 to 59, so 60 is the first unit of the gap.
    EXPECT_EQ(list->HitTest(SPoint{stop.left + 1, 60}, row), 0);
    EXPECT_EQ(row, -1) << "the gap belongs to no row";
    // A disabled button never fires, also right after a click on it; nor a button that is not there.
    Click(stop.left + 1, 62 + stop.top + 1, stop.left + 1, 62 + stop.top + 1);
    Click(stop.left + 1, 62 + stop.top + 1, stop.left + 1, 62 + stop.top + 1);
    Click(pause.left + 1, 124 + pause.top + 1, pause.left + 1, 124 + pause.top + 1);
    EXPECT_EQ(jobtest::Join(sent), "");
    EXPECT_EQ(print->stopButtonDown, 0);
    EXPECT_EQ(list->GetPressedRow(), -1);
    // A release without a press, and a press refused (outside every row), fire nothing later.
    Mouse(*list, LeftButtonUpEvent, stop.left + 1, stop.top + 1);
    // The three rows end at 186, so the press at 290 hits none. The release over row 0's enabled
    // stop button must then find no pressed button to fire.
    Click(stop.left + 1, 290, stop.left + 1, stop.top + 1);
    EXPECT_EQ(jobtest::Join(sent), "");
    // The right edges are outside.
    Click(stop.right, stop.top + 1, stop.right, stop.top + 1);
    EXPECT_EQ(jobtest::Join(sent), "");
    EXPECT_EQ(single->stopButtonDown, 0);
}

// A job that finishes and leaves the list between the press and the release: the release acts on the
// job that was pressed, now one row higher, or on nothing when that job left; never on the job that moved
// into the pressed row.
TEST_F(JobListViewTest, AReleaseActsOnThePressedJobWhereverItsRowMoved) {
    auto a = Add(5, 5);
    auto b = Add(5, 5);
    auto c = Add(5, 5);
    const int32_t w = list->GetFrame().right - list->GetFrame().left;
    const SRect stop = ZTJobManagementView::GetStopButtonRect(SRect{0, 0, w, 60});
    Mouse(*list, LeftButtonDownEvent, stop.left + 1, 62 + stop.top + 1);  // B's stop button
    EXPECT_EQ(b->stopButtonDown, 1);
    // Removing a job does not move the list's content by itself; the relayout after it does. The
    // two go together wherever these tests take a job out.
    model->RemoveJobAt(0);  // A ends; B moves to row 0, C to row 1
    RelayoutJobListView(list);
    Mouse(*list, LeftButtonUpEvent, stop.left + 1, 62 + stop.top + 1);
    EXPECT_EQ(jobtest::Join(sent), "") << "released over C's button, pressed on B's";
    // B is cleared although it is no longer in the row where it was pressed, and C was never
    // marked. Clearing by row number would leave B drawn as pressed.
    EXPECT_EQ(b->stopButtonDown + c->stopButtonDown, 0);
    Mouse(*list, LeftButtonDownEvent, stop.left + 1, 62 + stop.top + 1);  // C's stop button, row 1
    model->RemoveJobAt(0);  // B ends; C moves to row 0
    RelayoutJobListView(list);
    Mouse(*list, LeftButtonUpEvent, stop.left + 1, stop.top + 1);
    // The row sent is the one at the time of release, 0, not the 1 where the button was pressed. A
    // receiver that looks up the job by this number therefore gets C.
    EXPECT_EQ(jobtest::Join(sent), "stop 0") << "C's button, where C now is";
    sent.clear();
    Mouse(*list, LeftButtonDownEvent, stop.left + 1, stop.top + 1);
    model->RemoveJobAt(0);  // C ends; nothing left to stop
    RelayoutJobListView(list);
    Mouse(*list, LeftButtonUpEvent, stop.left + 1, stop.top + 1);
    EXPECT_EQ(jobtest::Join(sent), "");
    // The test's own pointer keeps C alive after it leaves the model, so its flag can still be
    // read: a job that leaves while pressed must not stay marked.
    EXPECT_EQ(c->stopButtonDown, 0);
    EXPECT_EQ(list->GetPressedRow(), -1);
}

} // namespace
