// The book viewer dialog as the hub opens it: modal, answered through scripted modal actions that click
// its buttons, press its keys and move the test clock; its result, the book it opens, its commands, its
// saved placement, and its teardown while page jobs still run.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bookview/ZTBookViewerBook.h"
#include "bookview/ZTBookViewerBook3DView.h"
#include "bookview/ZTBookViewerBookView.h"
#include "bookview/ZTBookViewerDialogBox.h"
#include "bookview/ZTBookViewerPageControlBarView.h"
#include "bookview/tests/BookWindowFixture.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTJobThread.h"
#include "framework/app/tests/TestMessageWindow.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/window/ZTWindow.h"
#include "testkit/ResidentMemory.h"
#include "testkit/ScriptedModal.h"
#include "win32compat/kernel/SanitizerBuild.h"

using namespace Zantor;
namespace ti = w32c::testinput;

namespace {

// Depth-first search that tests the view itself before its children, so an outer match wins over
// one nested in it. Returns null for a null view or when nothing matches.
template <class T>
std::shared_ptr<T> Find(const std::shared_ptr<ZTView>& view) {
    if (!view) return nullptr;
    if (auto found = std::dynamic_pointer_cast<T>(view)) return found;
    ZTViewList children;
    view->GetSubviews(children);
    for (const auto& child : children)
        if (auto found = Find<T>(child)) return found;
    return nullptr;
}

// Each test queues an action with Then and then calls ShowBookViewer, which runs the modal loop.
// The action works on the dialog from inside that loop, so checks on the result come after the
// call and checks on the views go in the action.
class BookViewerDialog : public booktest::BookWindowTest {
protected:
    // Quitting the job thread pumps through messages_, so it has to come before messages_ is
    // reset. jobs_ is still set here only when a test left before its own QuitJobThread.
    void TearDown() override {
        if (jobs_) QuitJobThread();
        messages_.reset();
        booktest::BookWindowTest::TearDown();
    }

    // The dialog's window, its views found in it, and the clock moved on by ticks.
    struct Dialog {
        std::shared_ptr<ZTWindow> window;
        std::shared_ptr<ZTBookViewerBook3DView> view3d;
        std::shared_ptr<ZTBookViewerBookView> flat;
        std::shared_ptr<ZTBookViewerPageControlBarView> bar;
    };
    // A view that isn't found stays null in the result, so callers assert the ones they use. The
    // two ticks give the dialog its first timer steps and updates before the action looks at it.
    Dialog Open(Legacy::SPlatformWindow* record) {
        Dialog d;
        d.window = ZTWindow::FromPlatformWindow(record);
        EXPECT_TRUE(d.window);
        if (!d.window) return d;
        SetForegroundWindow(record->handle);
        d.view3d = Find<ZTBookViewerBook3DView>(d.window->GetContentView());
        d.flat = Find<ZTBookViewerBookView>(d.window->GetContentView());
        d.bar = Find<ZTBookViewerPageControlBarView>(d.window->GetContentView());
        Ticks(d, 2);
        return d;
    }
    // Each tick moves the clock by one timer interval of the 3D view, has the window update, then
    // runs whatever that update queued without moving the clock again.
    void Ticks(Dialog& d, int n) {
        for (int i = 0; i < n; ++i) {
            Step(ZTBookViewerBook3DView::kTimerInterval);
            d.window->Update();
            Step(0);
        }
    }
    // Ticks until the 3D view reports animation kind 0. After 200 ticks it gives up, and the check
    // below fails the test instead of looping forever.
    void Settle(Dialog& d) {
        for (int i = 0; i < 200 && d.view3d && d.view3d->GetAnimationKind() != 0; ++i) Ticks(d, 1);
        EXPECT_EQ(d.view3d->GetAnimationKind(), 0);
    }
    // Aims at the middle of the view's bounds: left 10 and right 50 give x 30, converted to screen
    // coordinates. A failed ASSERT here leaves only this helper, and the calling action goes on.
    void Click(const std::shared_ptr<ZTView>& view) {
        ASSERT_TRUE(view);
        const SRect b = view->GetBounds();
        SPoint at{0, 0};
        ASSERT_TRUE(view->ConvertPointToScreen(at, SPoint{(b.left + b.right) / 2, (b.top + b.bottom) / 2}));
        Step(1000);  // apart from the last click
        ti::MoveTo(at.x, at.y);
        Step(0);
        ti::Click(at.x, at.y);
        Step(0);
    }
    // Asks about a command without running it. The answer travels back in the same event, so
    // checked is read from the event after sending; the return value tells whether the window
    // handled the query.
    static uint32_t Query(Dialog& d, const ZTIdentifier& command, int32_t& checked) {
        ZTCommandEventParameter query(CommandQueryEvent);
        query.SetCommand(command.Get());
        ZTEvent event;
        query.WriteTo(event);
        const uint32_t handled = d.window->SendEvent(event);
        checked = ZTCommandEventParameter(event).GetChecked();
        return handled;
    }
    // The message window comes first because it is what later reports the thread's end to
    // QuitJobThread.
    void StartJobs() {
        messages_ = std::make_unique<apptest::TestMessageWindow>();
        ZTJobThread::Create();
        jobs_ = true;
    }
    // Destroy waits until the end of the thread has been seen in messages_. Clearing jobs_ keeps
    // TearDown from quitting a second time.
    void QuitJobThread() {
        ZTJobThread::RequestQuit();
        messages_->PumpUntil([&] { return messages_->jobThreadEnded; }, "the job thread's end");
        ZTJobThread::Destroy();
        jobs_ = false;
    }
    // The path comes from the name alone and matches the binding file PageBook writes: "answers"
    // gives answers.xml in the test's data root.
    std::vector<ZTString> Paths(const std::shared_ptr<ZTBookViewerBook>&, const std::string& name) {
        return {booktest::Win(booktest::Unix(name + ".xml"))};
    }

    // Every action ends with this: the loop its input did not end is ended with a marker, so that a test
    // fails rather than waits (the first end counts).
    static constexpr intptr_t kNotEnded = 4242;
    // The action is copied, but what it captures by reference must live until ShowBookViewer
    // returns. An ASSERT failing in the action returns from the action only, so the loop is still
    // ended below.
    void Then(std::function<void(Legacy::SPlatformWindow*)> action) {
        script_.Then([this, action](Legacy::SPlatformWindow* record) {
            action(record);
            // Handles what the action merely posted. Without it, a WM_CLOSE still in the queue
            // would lose to the marker, and the marker would become the dialog's result.
            Step(0);
            Legacy::EndModalLoop(record, kNotEnded);
        });
    }

    testkit::ScriptedModal script_;
    std::unique_ptr<apptest::TestMessageWindow> messages_;
    // True from StartJobs until QuitJobThread has destroyed the thread.
    bool jobs_ = false;
};

// No action is queued, since both an empty path list and a missing file have to be turned down
// before a modal loop starts.
TEST_F(BookViewerDialog, WithoutAPathOrAFileNoDialogOpens) {
    EXPECT_FALSE(ShowBookViewer({}, 1));
    EXPECT_FALSE(ShowBookViewer({ZTString("Z:\\no\\such\\BookViewerData.xml")}, 1));
}

TEST_F(BookViewerDialog, OkAnswersTrueCancelAndClosingFalse) {
    // Called for the files it writes; the dialog loads the book itself from the path.
    PageBook(8, 1, "answers");
    const auto paths = Paths(nullptr, "answers");
    struct Case {
        int mode;
        const char* how;
        bool result;
    };
    // There is no cancel case for mode 1, because button 110 exists in mode 0 only.
    const Case cases[] = {{0, "ok", true}, {0, "cancel", false}, {0, "close", false}, {1, "ok", true}, {1, "close", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " in mode " + std::to_string(c.mode));
        // Filled inside the action and compared after the dialog has ended, so the comparison also
        // fails if the action never ran.
        std::string title;
        Then([&](Legacy::SPlatformWindow* record) {
            Dialog d = Open(record);
            ASSERT_TRUE(d.bar && d.view3d && d.flat);
            title = booktest::Utf8(d.window->GetTitle());
            EXPECT_EQ(d.bar->FindViewById(110) != nullptr, c.mode == 0);
            EXPECT_TRUE(d.view3d->IsEffectivelyVisible());
            EXPECT_FALSE(d.flat->IsEffectivelyVisible()) << "the flat view stays hidden";
            if (std::string(c.how) == "ok") Click(d.bar->FindViewById(109));
            else if (std::string(c.how) == "cancel") Click(d.bar->FindViewById(110));
            else PostMessageW(record->handle, WM_CLOSE, 0, 0);
            Step(0);
        });
        EXPECT_EQ(ShowBookViewer(paths, c.mode), c.result);
        EXPECT_EQ(title, "Book Preview");
    }
    // The placement is kept under the dialog's name.
    EXPECT_EQ(placements.count("bookviewerdialogbox"), 1u);
}

TEST_F(BookViewerDialog, AnInvalidBindingFileStillOpensWithAnEmptyBook) {
    const std::string path = booktest::Write("BookViewerData.xml", "<BookViewerData><Story>not closed");
    // Starts at -1 so that the 0 expected at the end can only come from the action reading the
    // empty book.
    int pages = -1;
    Then([&](Legacy::SPlatformWindow* record) {
        Dialog d = Open(record);
        ASSERT_TRUE(d.view3d && d.view3d->GetBook());
        pages = d.view3d->GetBook()->GetPageCount();
        EXPECT_TRUE(d.view3d->IsInitialised()) << "and draws";
        Click(d.bar->FindViewById(109));
    });
    EXPECT_TRUE(ShowBookViewer({booktest::Win(path)}, 1));
    EXPECT_EQ(pages, 0);
}

// Runs the same steps for both bind flags. A spread holds two pages, so its index moves by two per
// turn, and the flag decides whether a given button or page area moves it up or down.
TEST_F(BookViewerDialog, PagesTurnByTheirButtonsByTheBindAndByAClickAndSaddleStitchingToggles) {
    for (int bind : {1, 0}) {
        SCOPED_TRACE("bind " + std::to_string(bind));
        const std::string name = "turns" + std::to_string(bind);
        PageBook(12, bind, name);
        Then([&](Legacy::SPlatformWindow* record) {
            Dialog d = Open(record);
            ASSERT_TRUE(d.view3d && d.bar);
            auto position = [&] {
                return booktest::Utf8(std::dynamic_pointer_cast<ZTStaticText>(d.bar->FindViewById(107))->GetText());
            };
            EXPECT_EQ(position(), "1");
            // "pageleft" turns forward when the pages advance right to left, so a closed book opens at its
            // first inner spread; otherwise backward, so it opens at its last.
            const int last = d.view3d->GetBook()->GetPageCount() - 3;
            // With a page count of 12, last is 9. The first click opens the closed book at spread
            // 1 for bind 1 and at spread 9 for bind 0, where a second click goes back to 7.
            Click(d.bar->FindViewById(104));
            Settle(d);
            ASSERT_EQ(d.view3d->GetModel().GetOpenState(), 1.0f);
            EXPECT_EQ(d.view3d->GetModel().GetCurrentSpread(), bind == 1 ? 1 : last);
            if (bind == 0) {
                Click(d.bar->FindViewById(104));
                Settle(d);
                EXPECT_EQ(d.view3d->GetModel().GetCurrentSpread(), last - 2);
            }
            // Spread s shows pages s + 1 and s + 2. Bind 1 at spread 1 reads "3 - 2", the higher
            // page on the left; bind 0 at spread 7 of 12 pages reads "8 - 9".
            EXPECT_EQ(position(), bind == 1 ? "3 - 2" : std::to_string(last - 1) + " - " + std::to_string(last));
            // A click on a page corner turns too.
            Ticks(d, 1);
            // The outline depends on the current eye and page position, so the click point is
            // worked out from it: the mean of the four corners falls inside the area. The size
            // check guards the indexing that follows.
            const auto& o = d.view3d->GetModel().GetPageOutline(1);
            ASSERT_EQ(o.size(), 4u);
            SPoint at{0, 0};
            d.view3d->ConvertPointToScreen(
                at, SPoint{int32_t((o[0][0] + o[1][0] + o[2][0] + o[3][0]) / 4), int32_t((o[0][1] + o[1][1] + o[2][1] + o[3][1]) / 4)});
            Step(1000);
            ti::Click(at.x, at.y);
            Step(0);
            Settle(d);
            // For 12 pages this is spread 1 to 3 with bind 1, and 7 to 5 with bind 0.
            EXPECT_EQ(d.view3d->GetModel().GetCurrentSpread(), bind == 1 ? 3 : last - 4) << "area 2 turns forward by bind 1, else back";
            // Saddle stitching: checked while on.
            int32_t checked = -1;
            EXPECT_EQ(Query(d, BookViewerSaddleStitchingCommand, checked), 1u);
            EXPECT_EQ(checked, 0);
            Click(d.bar->FindViewById(103));
            EXPECT_EQ(Query(d, BookViewerSaddleStitchingCommand, checked), 1u);
            EXPECT_EQ(checked, 1);
            EXPECT_EQ(d.view3d->GetModel().IsSaddleStitched(), 1);
            Click(d.bar->FindViewById(103));
            Query(d, BookViewerSaddleStitchingCommand, checked);
            EXPECT_EQ(checked, 0);
            // Zoom buttons move the eye by 0.875 and 1.125; reset puts it back.
            auto distance = [&] {
                const auto e = d.view3d->GetModel().GetEye() - d.view3d->GetModel().GetTarget();
                return std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
            };
            const float d0 = distance();
            Click(d.bar->FindViewById(101));
            EXPECT_NEAR(distance() / d0, 0.875f, 1e-4);
            Click(d.bar->FindViewById(100));
            // The two factors don't cancel out: a distance of 1000 becomes 875, then 984.375. That
            // is why the reset is needed to get back to d0.
            EXPECT_NEAR(distance() / d0, 0.875f * 1.125f, 1e-4);
            Click(d.bar->FindViewById(102));
            EXPECT_NEAR(distance(), d0, 1e-2);
            // Open or close.
            Click(d.bar->FindViewById(106));
            Settle(d);
            EXPECT_EQ(d.view3d->GetModel().GetOpenState(), 0.0f);
            EXPECT_EQ(position(), "1");
            int32_t unused = 0;
            // These are queries, so asking about the close command leaves the dialog open for the
            // OK click that gives the true result.
            EXPECT_EQ(Query(d, WindowCloseCommand, unused), 1u);
            EXPECT_EQ(Query(d, BookViewerZoomInCommand, unused), 1u);
            Click(d.bar->FindViewById(109));
        });
        EXPECT_TRUE(ShowBookViewer(Paths(nullptr, name), 1));
    }
}

TEST_F(BookViewerDialog, ClosingWhilePageJobsRunLeavesNothingBehind) {
    StartJobs();
    std::vector<std::string> lines;
    std::vector<booktest::PageFile> pages;
    for (int i = 0; i < 24; ++i) {
        lines.push_back("big" + std::to_string(i) + ".png 600 800 noise");
        pages.push_back({"big" + std::to_string(i) + ".png", ""});
    }
    booktest::BookTest::MakeImages(lines);
    booktest::BookTest::Binding("<Bind>1</Bind>", pages, "big.xml");
    // The second round opens the same book while the job thread that served the first dialog is
    // still running.
    for (int round = 0; round < 2; ++round) {
        Then([&](Legacy::SPlatformWindow* record) {
            Dialog d = Open(record);
            ASSERT_TRUE(d.view3d);
            d.view3d->GoToPage(10);
            Ticks(d, 3);
            // Mid-jump, with the next spreads' pages asked of the job thread.
            PostMessageW(record->handle, WM_CLOSE, 0, 0);
        });
        EXPECT_FALSE(ShowBookViewer(Paths(nullptr, "big"), 1));
    }
    // Quits within the test body, so the thread's remaining work and messages are dealt with after
    // both dialogs are gone.
    QuitJobThread();
}

TEST_F(BookViewerDialog, OpeningAndClosingItKeepsResidentMemoryFlat) {
#if QV_ADDRESS_CHECKER
    GTEST_SKIP() << "the address sanitizer keeps freed blocks: resident memory says nothing here";
#elif QV_THREAD_CHECKER
    GTEST_SKIP() << "the thread sanitizer keeps a shadow and a history of every thread's memory: resident memory says nothing here";
#endif
    PageBook(8, 1, "again");
    const auto paths = Paths(nullptr, "again");
    // One action is queued for each dialog opened.
    auto cycle = [&] {
        Then([&](Legacy::SPlatformWindow* record) {
            Dialog d = Open(record);
            ASSERT_TRUE(d.view3d);
            PostMessageW(record->handle, WM_CLOSE, 0, 0);
        });
        EXPECT_FALSE(ShowBookViewer(paths, 1));
    };
    constexpr int kWarmUp = 10, kCycles = 100;
    // The allocator may keep a few kilobytes of a closed dialog; its GL view kept a megabyte and more.
    constexpr long kBoundKiB = 64;
    // The first dialogs also pay for one-time allocations such as caches, which would count as
    // growth if measured.
    for (int i = 0; i < kWarmUp; ++i) cycle();
    const long before = testkit::ResidentKiB();
    for (int i = 0; i < kCycles; ++i) cycle();
    // The division drops the remainder: growth of 6399 KiB over 100 cycles gives 63 and passes,
    // 6400 gives 64 and fails.
    const long perCycle = (testkit::ResidentKiB() - before) / kCycles;
    RecordProperty("KiBPerCycle", std::to_string(perCycle));
    EXPECT_LT(perCycle, kBoundKiB) << "KiB kept by each of " << kCycles << " dialogs opened and closed";
}

} // namespace
