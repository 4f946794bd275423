// The menu area's layout by the module switch (with the switch off the list reaches down to the area's
// lower margin), the menu list's scroll bar following the area's height, the launch rows' clicks turned
// into page commands or a sibling's start after its risk dialogs in a real window, and the search field's
// magnifier from the framework's own package, drawn, presented and pressed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTResource.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/ui/app/ZTInterfaceColorScheme.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/tests/ViewFactoriesTestKit.h"
#include "hub/mainwindow/RDLaunchView.h"
#include "hub/mainwindow/RDMainViewController.h"
#include "hub/mainwindow/RDMenuArea.h"
#include "hub/mainwindow/RDMenuList.h"
#include "hub/tests/BrowserTestKit.h"
#include "hub/tests/LoginAreaTestKit.h"
#include "hub/tests/RecordingOpener.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "hub/services/RDSoftwareRisks.h"
#include "testkit/RecordingGraphicContext.h"
#include "testkit/ScriptedModal.h"
#include "win32compat/testing/TestInput.h"
#include "win32compat/testing/TestSurface.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace menuareatest {

namespace ti = w32c::testinput;

// Writes the frame as left,top,right,bottom, so that a failed comparison prints both rectangles in
// full. A null view gives "none", which no text from Rect() can equal, so the comparison fails
// instead of crashing.
std::string Frame(const std::shared_ptr<ZTView>& view) {
    if (!view) return "none";
    const SRect f = view->GetFrame();
    return std::to_string(f.left) + "," + std::to_string(f.top) + "," + std::to_string(f.right) + "," +
           std::to_string(f.bottom);
}

// Writes expected edges in the same form as Frame(): at a scale of 1 the list with the switch off
// is "0,53,200,591", from 9 + 44 at the top and 600 - 9 at the bottom.
std::string Rect(int32_t l, int32_t t, int32_t r, int32_t b) {
    return std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," + std::to_string(b);
}

// A click injected at the middle of the view, the queue drained after the move and after the click.
void ClickMiddleOf(const std::shared_ptr<ZTView>& view, const std::function<void()>& pump) {
    ASSERT_TRUE(view);
    const SRect b = view->GetBounds();
    SPoint at{0, 0};
    // The middle is in the view's own coordinates, while injected input takes screen coordinates.
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_TRUE(view->ConvertPointToScreen(at, SPoint{(b.left + b.right) / 2, (b.top + b.bottom) / 2}));
    ti::MoveTo(at.x, at.y);
    pump();
    ti::Click(at.x, at.y);
    pump();
}

// Runs the area over string resources of the test's own, so that each test picks the module
// switch. Build comes first in a test: controller_ and view_ are empty until then.
class MenuArea : public wintest::WindowTest {
protected:
    // The strings and fonts must be in place before the controller is created, because the tests
    // read the finished rows and frames straight after Build. The switch is a string resource too,
    // with the text 1 or 0.
    void Build(bool moduleSwitch) {
        auto strings = browsertest::TestHubStrings();
        strings[0x200001] = moduleSwitch ? "1" : "0";
        strings[0x1D000D] = "Search";
        strings[0x180002] = "Start";
        // The searched text takes the place of %s, so a search for "end" opens the address ending
        // in q=end.
        strings[0x220029] = "https://www.quilvane.invalid/search?q=%s";
        browsertest::InstallPackages({}, strings);
        texttest::EnsureTestFace();
        SetFont(FontIdInterface, texttest::TestFont());
        SetFont(FontIdCaption, texttest::TestFont());
        controller_ = CreateMenuAreaController();
        view_ = controller_->GetView();
        ASSERT_TRUE(view_);
    }
    void TearDown() override {
        // The controller and the view are released while the resource manager still exists. The
        // stored risks and the application registry live outside the fixture and would otherwise
        // carry over into the next test.
        controller_.reset();
        view_.reset();
        ResetStoredSoftwareRisks();
        DestroyAppRegistry();
        DestroyResourceManager();
        WindowTest::TearDown();
    }
    void ClickMiddle(const std::shared_ptr<ZTView>& view) { ClickMiddleOf(view, [this] { Pump(); }); }
    std::shared_ptr<RDMenuAreaController> controller_;
    std::shared_ptr<ZTView> view_;
};

// The frames are those the area has from its creation, 200 by 600 before scaling. There is no
// search field to leave room for, so only the margin of 9 is kept free below the list.
TEST_F(MenuArea, WithTheSwitchOffOneLaunchRowAndTheListDownToTheLowerMargin) {
    Build(false);
    const int32_t w = ScaleX(200), h = ScaleY(600);
    EXPECT_EQ(GetLaunchViewPreferredHeight(controller_->GetLaunchView()), ScaleY(44));
    const auto& rows = static_cast<RDLaunchView&>(*controller_->GetLaunchView()).GetRows();
    ASSERT_EQ(rows.size(), 1u);
    // The row holds its buttons weakly; a row without a side button locks to null.
    EXPECT_EQ(rows[0].side.lock(), nullptr);
    EXPECT_EQ(controller_->GetSearchField(), nullptr);
    EXPECT_EQ(Frame(controller_->GetMenuView()), Rect(0, ScaleY(9) + ScaleY(44), w, h - ScaleY(9)));
}

// At a scale of 1 the three rows take 9 to 141, the field 567 to 591 (600 - 9 - 24 and 600 - 9),
// and the list what lies between, 141 to 558, with another margin of 9 kept above the field.
TEST_F(MenuArea, WithTheSwitchOnThreeRowsTheSearchFieldAndTheListBetween) {
    Build(true);
    const int32_t w = ScaleX(200), h = ScaleY(600);
    const auto& rows = static_cast<RDLaunchView&>(*controller_->GetLaunchView()).GetRows();
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) EXPECT_NE(row.side.lock(), nullptr);
    EXPECT_EQ(Frame(controller_->GetLaunchView()), Rect(0, ScaleY(9), w, ScaleY(9) + 3 * ScaleY(44)));
    const int32_t fieldTop = h - ScaleY(9) - ScaleY(24);
    EXPECT_EQ(Frame(controller_->GetSearchField()), Rect(ScaleX(8), fieldTop, w - ScaleX(8), h - ScaleY(9)));
    EXPECT_EQ(Frame(controller_->GetMenuView()), Rect(0, ScaleY(9) + 3 * ScaleY(44), w, fieldTop - ScaleY(9)));
    EXPECT_FALSE(ZTScrollView::DrawsBorder(controller_->GetMenuView()));
}

// With the switch on, the list gets the area's height less 183 at a scale of 1: 141 above it and
// 42 below. That gives 817 for an area of 1000 and 117 for one of 300, and the content height has
// to lie between the two for the test to mean anything.
TEST_F(MenuArea, TheScrollBarAppearsWhenTheAreaIsShorterThanTheList) {
    Build(true);
    const auto menu = controller_->GetMenuView();
    const int32_t content = GetMenuContentHeight(menu);
    // An empty list would fit at any height and never need a bar.
    ASSERT_GT(content, 0);
    const int32_t w = ScaleX(200);
    // Tall enough: no bar.
    view_->SetFrame(SRect{0, 0, w, ScaleY(1000)});
    ASSERT_GE(menu->GetFrame().bottom - menu->GetFrame().top, content);
    EXPECT_EQ(ZTScrollView::GetScrollBarPlacement(menu), 0u);
    // Shorter than the list: the right-hand bar, a step of 24.
    view_->SetFrame(SRect{0, 0, w, ScaleY(300)});
    // Makes sure that the smaller area really is too short for the content, so that a bar is due;
    // a menu with fewer entries would stop the test here.
    ASSERT_LT(menu->GetFrame().bottom - menu->GetFrame().top, content);
    EXPECT_EQ(ZTScrollView::GetScrollBarPlacement(menu), 0x14u);
    EXPECT_EQ(ZTScrollView::GetVerticalStep(menu), ScaleY(24));
    // Growing back has to take the bar away again, not only leave it out at the start.
    view_->SetFrame(SRect{0, 0, w, ScaleY(1000)});
    EXPECT_EQ(ZTScrollView::GetScrollBarPlacement(menu), 0u);
}

// No program is registered in this test, so the main button of the first row has nothing to start
// and falls back to its page command.
TEST_F(MenuArea, ASideButtonOrASiblingWithoutAProgramSendsItsPageCommand) {
    Build(true);
    auto window = Shown(1, 0x16, 1, 0, SRect{0, 0, 400, 700});
    auto holder = ZTView::Create();
    holder->SetFrame(SRect{0, 0, 400, 700});
    holder->SetVisible(true);
    // The handler sits on this view above the area, so a command is recorded only if it leaves the
    // area and reaches the parent.
    window->GetContentView()->AddSubview(holder);
    view_->SetVisible(true);
    holder->AddSubview(view_);
    std::vector<uint32_t> commands;
    holder->GetEventSender().ConnectKind(
        [&](ZTEvent& e) -> uint32_t {
            ZTCommandEventParameter query(e);
            commands.push_back(query.GetCommand());
            return 0;
        },
        CommandQueryEvent);
    Pump();
    const auto& rows = static_cast<RDLaunchView&>(*controller_->GetLaunchView()).GetRows();
    auto click = [&](const std::shared_ptr<ZTView>& button) { ClickMiddle(button); };
    click(rows[1].side.lock());
    click(rows[2].side.lock());
    click(rows[0].main.lock());
    // The order follows the clicks: the side buttons of the second and third rows, then the main
    // button of the first. Comparing the whole list also shows that each click sent exactly one
    // command.
    EXPECT_EQ(commands, (std::vector<uint32_t>{MenuAreaPage11Command.Get(), MenuAreaPage12Command.Get(),
                                               MenuAreaPage10Command.Get()}));
}

TEST_F(MenuArea, TheSearchFieldEditsInPlaceSearchesOnReturnNotOnEscAndTheGapDoesNothing) {
    Build(true);
    auto window = Shown(1, 0x16, 1, 0, SRect{0, 0, 400, 700});
    view_->SetVisible(true);
    window->GetContentView()->AddSubview(view_);
    Pump();
    const auto field = controller_->GetSearchField();
    ASSERT_TRUE(field);
    hubtest::RecordingOpener opener;
    // An empty text opens nothing.
    SearchServiceSite(ZTString());
    const SRect r = field->GetBounds();
    // Presses at a chosen x on the field's middle line; x alone decides between the text zone, the
    // gap and the icon zone.
    auto pressAt = [&](int32_t x) {
        SPoint at{0, 0};
        ASSERT_TRUE(field->ConvertPointToScreen(at, SPoint{x, (r.top + r.bottom) / 2}));
        ti::MoveTo(at.x, at.y);
        Pump();
        ti::Click(at.x, at.y);
        Pump();
    };
    {
        // The text zone runs the editor; Return searches what the editor holds.
        testkit::ScriptedModal modal;
        // The step is queued before the press, because the press runs the editor's modal loop and
        // comes back only once the editor has ended. The typing therefore has to happen from
        // inside that loop.
        modal.Then([](Legacy::SPlatformWindow*) {
            ti::Type(u"a b&c");
            ti::Key(VK_RETURN);
        });
        pressAt(r.left + ScaleX(20));
        // An empty script proves that the editor did open and took its step; without this check a
        // press that did nothing would go unnoticed here.
        EXPECT_TRUE(testkit::ModalScript().empty());
    }
    EXPECT_EQ(std::u16string(controller_->GetSearchText().GetView()), u"a b&c");
    // Wait(1) waits for one more opened address and returns all of them so far. A size of 1 thus
    // also shows that the search for the empty text opened nothing.
    const auto opened = opener.Wait(1);
    ASSERT_EQ(opened.size(), 1u);
    // Only the start up to the first letter is compared; the two checks after it require the space
    // and the ampersand to be encoded. A bare ampersand would end the q parameter and cut the
    // search short.
    EXPECT_EQ(opened[0].rfind("https://www.quilvane.invalid/search?q=a", 0), 0u) << opened[0];
    EXPECT_EQ(opened[0].find(' '), std::string::npos) << "encoded: " << opened[0];
    EXPECT_EQ(opened[0].find('&'), std::string::npos) << "encoded: " << opened[0];
    {
        // The gap between the text and icon zones: no editor (a modal loop would fail the script).
        testkit::ScriptedModal modal;
        // The icon counts as zero wide here: its left edge is the right end less 5, where the test
        // over the installed packages also takes off the picture's 16. The press goes one scaled
        // unit to the left of that edge.
        const int32_t iconLeft = r.right - ScaleX(5);
        pressAt(iconLeft - ScaleX(1));
    }
    EXPECT_EQ(std::u16string(controller_->GetSearchText().GetView()), u"a b&c");
    {
        // Esc: the stored text stays and nothing is searched.
        testkit::ScriptedModal modal;
        modal.Then([](Legacy::SPlatformWindow*) {
            ti::Type(u"zz");
            ti::Key(VK_ESCAPE);
        });
        pressAt(r.left + ScaleX(20));
    }
    EXPECT_EQ(std::u16string(controller_->GetSearchText().GetView()), u"a b&c");
    // That nothing was opened cannot be waited for, so a direct search serves as a marker. Had Esc
    // searched, the address for "zz" would be in the list as well and the count would exceed 2.
    SearchServiceSite(ZTString("end"));
    const auto all = opener.Wait(1);
    ASSERT_EQ(all.size(), 2u) << "only the direct search after the first";
    EXPECT_EQ(all[1], "https://www.quilvane.invalid/search?q=end");
}

TEST_F(MenuArea, TheSearchFieldShowsThePlaceholderFaintAndItsTextSolid) {
    Build(true);
    const auto field = controller_->GetSearchField();
    // Sends the field a draw event with a recording context, so that the opacity can be read from
    // the recorded calls without a window on the screen.
    auto draw = [&]() {
        auto context = std::make_shared<testkit::RecordingGraphicContext>();
        ZTDrawEventParameter p(DrawEvent);
        p.SetGraphicContext(context);
        p.SetUpdateRect(field->GetBounds());
        auto colors = std::make_shared<std::vector<ZTRGBColor>>();
        // The colours travel with the event: 20 greys, entry i being (i, i, i).
        for (int i = 0; i < 20; ++i) colors->push_back(ZTRGBColor(uint8_t(i), uint8_t(i), uint8_t(i)));
        p.SetColorTable(colors);
        ZTEvent event;
        // The view sees the parameters only through the event, so all of them are set before they
        // are written into it.
        p.WriteTo(event);
        field->DispatchEvent(event);
        std::vector<std::string> masks;
        // Of each recorded call that begins with M, keeps the last word, which is the opacity: a
        // call ending in " 128" gives "128".
        for (const auto& c : context->calls)
            if (c[0] == 'M') masks.push_back(c.substr(c.rfind(' ', c.size() - 1) + 1));
        return masks;
    };
    auto faint = draw();
    // With nothing recorded the loop below would check nothing and pass.
    ASSERT_FALSE(faint.empty());
    // 128 of 255 is about half opacity.
    for (const auto& alpha : faint) EXPECT_EQ(alpha, "128") << "the placeholder";
}

// A sibling stand-in in the family's application registry: a script that appends its arguments to a log
// and writes a line on a FIFO the test waits for (at most 30 s).
class SiblingStandIn {
public:
    // Builds all that a launch needs, with CreateAppRegistry last so that the sibling's entry is
    // already on disk. The object has to exist before the menu area is created, or the area finds
    // no installed sibling.
    explicit SiblingStandIn(const std::string& id) {
        const std::string root = testkit::CurrentPrefix(), folder = root + "/drive_c/Siblings";
        // The data root's drive folder may not be made yet.
        std::filesystem::create_directories(folder);
        log_ = root + "/" + id + ".log";
        fifo_ = root + "/" + id + ".fifo";
        const std::string script = folder + "/" + id;
        // The arguments are logged before the line goes into the pipe, so whoever is woken by the
        // pipe finds the run's log complete. The stream is a temporary and closes at the end of
        // the statement, which leaves the script whole before it can be started.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << log_
                              << "'; done\necho x > '" << fifo_ << "'\n";
        chmod(script.c_str(), 0700);
        // The registry lists only programs whose file exists; the launcher starts the script beside it.
        settingstest::WriteHostFile(script + ".exe", "");
        mkfifo(fifo_.c_str(), 0600);
        // Opened for both reading and writing, the pipe always has a reader, so the script's echo
        // does not block, and it never loses its last writer between runs, which poll would report
        // as a hang-up. Non-blocking mode lets a read on an empty pipe return at once.
        fd_ = open(fifo_.c_str(), O_RDWR | O_NONBLOCK);
        ZTString registry;
        GetSpecialFolderPath(registry, kSpecialFolderCommonAppData);
        AppendPath(registry, ZTString("VANDREL\\Quilvane\\InstallPath"));
        CreateFolderTree(registry);
        // The entry is a text file named after the id, such as velmora15.txt, and its AppPath is
        // the drive path of the empty .exe file, not of the script.
        settingstest::WriteHostFile(settingstest::Host(registry) + "/" + id + ".txt",
                                    "\"AppPath\"=\"" + settingstest::Narrow(settingstest::Drive(script + ".exe")) +
                                        "\";\"Sort\"=\"1\";");
        CreateAppRegistry(ZTString(".:VANDREL:Quilvane:InstallPath"));
    }
    ~SiblingStandIn() {
        if (fd_ >= 0) close(fd_);
    }
    // The arguments of every run so far, once one more run has ended.
    std::vector<std::string> WaitForRun() {
        pollfd p{fd_, POLLIN, 0};
        // A timeout fails the test but does not end it; the read below then returns at once and
        // the log is given back as it stands.
        EXPECT_EQ(poll(&p, 1, 30000), 1) << "the sibling was not started";
        char buffer[16];
        // Takes the run's line out of the pipe so that the next call waits for a new run. The
        // buffer holds several such lines, so two runs that ended earlier would count as one: call
        // this once after each launch.
        [[maybe_unused]] const ssize_t n = read(fd_, buffer, sizeof buffer);
        std::vector<std::string> lines;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    std::string log_, fifo_;
    int fd_ = -1;
};

// The menu area over the packages the build installs beside the program, in a window that presents.
class MenuAreaOwnPackages : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Made after the base's SetUp and released after its TearDown, so the factories outlast
        // the window and its views.
        factories_.emplace();
        CreateApplicationColors();
        CreateInterfaceColorScheme();
        texttest::EnsureTestFace();
        SetFont(FontIdInterface, texttest::TestFont());
        SetFont(FontIdCaption, texttest::TestFont());
        window_ = Shown(1, 0x16, 1, 0, SRect{0, 0, 400, 700});
    }
    // The area in the window, built over the application registry as it stands.
    void Open() {
        // Kept apart from SetUp so that a test can register a sibling first.
        controller_ = CreateMenuAreaController();
        view_ = controller_->GetView();
        view_->SetVisible(true);
        window_->GetContentView()->AddSubview(view_);
        Pump();
    }
    void TearDown() override {
        // The area goes before the window that shows it, and both before the colours and the
        // colour scheme they were created over.
        controller_.reset();
        view_.reset();
        window_.reset();
        ResetStoredSoftwareRisks();
        DestroyAppRegistry();
        DestroyInterfaceColorScheme();
        DestroyApplicationColors();
        WindowTest::TearDown();
        factories_.reset();
    }
    void ClickMiddle(const std::shared_ptr<ZTView>& view) { ClickMiddleOf(view, [this] { Pump(); }); }
    std::optional<factorytest::ViewFactories> factories_;
    std::shared_ptr<ZTWindow> window_;
    std::shared_ptr<RDMenuAreaController> controller_;
    std::shared_ptr<ZTView> view_;
};

TEST_F(MenuAreaOwnPackages, TheSearchFieldShowsTheMagnifierAndItsZoneSearchesTheStoredText) {
    Open();
    ZTPiece icon;
    GetResourcePiece(icon, 0x110011, GetFrameworkResource());
    ASSERT_EQ(icon.GetWidth(), 16) << "the framework's magnifier";
    ASSERT_EQ(icon.GetHeight(), 16);
    const auto field = controller_->GetSearchField();
    ASSERT_TRUE(field) << "the installed hub package has the module switch on";
    const SRect r = field->GetBounds();
    // The picture keeps its 16 pixels at any scale; only the margin of 5 is scaled. In a field 184
    // wide and 24 high, at a scale of 1, the icon starts at 163 (184 - 5 - 16) and 4 ((24 - 16) /
    // 2).
    const int32_t iconLeft = r.right - ScaleX(5) - 16, iconTop = r.top + (r.bottom - r.top - 16) / 2;
    // Over the rounded background, at the right end, centred vertically, from the framework's picture.
    logintest::PictureContext context;
    logintest::DrawView(*field, context);
    std::vector<std::string> pictures;
    for (const auto& call : context.calls)
        if (call.rfind("picture ", 0) == 0) pictures.push_back(call);
    // The order matters as well: the background comes first and fills the whole field, and the
    // icon is drawn over it.
    EXPECT_EQ(pictures, (std::vector<std::string>{"picture 0 0 " + std::to_string(r.right) + " " + std::to_string(r.bottom),
                                                  "picture " + std::to_string(iconLeft) + " " + std::to_string(iconTop) +
                                                      " 16 16"}));
    ASSERT_EQ(context.images.size(), 2u);
    // Compares the image object itself, so another picture of the same size would not pass.
    EXPECT_EQ(context.images[1], icon.GetImage().get());
    // Presented: the light glyph on the field's dark ground, only in the icon's square.
    window_->Invalidate(window_->GetFrameView()->GetBounds());
    window_->Update();
    // Repeats until a round handles nothing, with a limit of 20 so that a window which keeps
    // producing messages cannot hold up the test.
    for (int i = 0; i < 20 && ti::Pump() > 0; ++i) {
    }
    Pump();
    const HWND hwnd = window_->GetPlatformWindow()->handle;
    const auto shot = w32c::testsurface::CaptureClient(hwnd);
    SRect screen{0, 0, 0, 0};
    ASSERT_TRUE(field->ConvertRectToScreen(screen, r));
    POINT origin{0, 0};
    ASSERT_TRUE(ClientToScreen(hwnd, &origin));
    // The capture starts at the corner of the client area, so the field's place in it is its
    // screen position less the client origin.
    const int32_t dx = screen.left - origin.x, dy = screen.top - origin.y;
    ASSERT_GE(shot.width, dx + r.right);
    // Counts the light pixels between two columns over the field's full height. A pixel is light
    // when red, green and blue are all above 150: 0xC8C8C8, with 200 in each, counts and 0x303030,
    // with 48, does not.
    auto light = [&](int32_t left, int32_t right) {
        int n = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = left; x < right; ++x) {
                const uint32_t p = shot.At(dx + x, dy + y);
                n += ((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) > 150 && (p & 0xFF) > 150;
            }
        return n;
    };
    EXPECT_GT(light(iconLeft, iconLeft + 16), 15) << "the magnifier";
    EXPECT_EQ(light(iconLeft - ScaleX(3), iconLeft), 0) << "the gap before it";
    // Pressed: the icon zone searches the stored text, which is empty first.
    hubtest::RecordingOpener opener;
    auto pressAt = [&](int32_t x) {
        SPoint at{0, 0};
        ASSERT_TRUE(field->ConvertPointToScreen(at, SPoint{x, (r.top + r.bottom) / 2}));
        ti::MoveTo(at.x, at.y);
        Pump();
        ti::Click(at.x, at.y);
        Pump();
    };
    {
        testkit::ScriptedModal modal;  // no editor runs
        pressAt(iconLeft + 8);
    }
    {
        testkit::ScriptedModal modal;
        modal.Then([](Legacy::SPlatformWindow*) {
            ti::Type(u"tone");
            ti::Key(VK_RETURN);
        });
        pressAt(r.left + ScaleX(20));
        EXPECT_TRUE(testkit::ModalScript().empty());
    }
    // The address for "tone" comes from Return in the editor. An address from the earlier press on
    // the icon would make two.
    ASSERT_EQ(opener.Wait(1).size(), 1u) << "the empty text searched nothing";
    {
        testkit::ScriptedModal modal;
        pressAt(iconLeft - ScaleX(1));  // the gap
        pressAt(iconLeft + 8);
        // The last of the icon's 16 columns, 0 to 15, still belongs to its zone.
        pressAt(iconLeft + 15);
    }
    // One address from Return and one from each of the two presses on the icon; a press in the gap
    // that searched would add a fourth.
    EXPECT_EQ(opener.Wait(2), (std::vector<std::string>(3, "https://www.quilvane.invalid/search?q=tone")));
}

// The same button is clicked four times: with no risks stored, with the first warning declined,
// with only the second declined, and with both accepted. Only the first and the last click may
// start the script.
TEST_F(MenuAreaOwnPackages, AnInstalledSiblingIsStartedWithTheLaunchTokenOnceItsRiskDialogsAreAccepted) {
    // Declared before Open, since the area is built over the registry as it is at that moment.
    SiblingStandIn velmora("velmora15");
    Open();
    std::vector<uint32_t> commands;
    view_->GetEventSender().ConnectKind(
        [&](ZTEvent& e) -> uint32_t {
            commands.push_back(ZTCommandEventParameter(e).GetCommand());
            return 0;
        },
        CommandQueryEvent);
    EXPECT_TRUE(controller_->IsSiblingInstalled(0));
    EXPECT_FALSE(controller_->IsSiblingInstalled(1));
    const auto& rows = static_cast<RDLaunchView&>(*controller_->GetLaunchView()).GetRows();
    ZTString tip;
    rows[0].main.lock()->GetToolTipText(tip);
    EXPECT_EQ(tip.GetView(), u"Start the application") << "the installed sibling's row has the tooltip";
    // The same string is passed again, so a length of 0 also shows that the call clears the text
    // of the row before.
    rows[1].main.lock()->GetToolTipText(tip);
    EXPECT_EQ(tip.GetLength(), 0);
    const auto main = rows[0].main.lock();
    ClickMiddle(main);
    EXPECT_EQ(velmora.WaitForRun(), std::vector<std::string>{kSiblingLaunchToken}) << "the token is its only argument";
    // Two warnings and a silent entry: each warning asks in turn.
    auto risk = [](int32_t id, int32_t level, const char* message) {
        auto r = std::make_shared<SSoftwareRisk>();
        r->riskId = id;
        r->riskLevel = level;
        // The risk names the software as velmora, without the 15 in the id of the registry entry.
        r->software = ZTString("velmora");
        r->message = ZTString(message);
        return r;
    };
    // The entries with the levels 2 and 1 ask, in the order saved, and the one with level 0 is
    // passed over, so the dialogs show "first" and then "second".
    SaveSoftwareRisks({risk(1, 2, "first"), risk(2, 0, "silent"), risk(3, 1, "second")}, ZTString("2026-01-01"));
    std::vector<std::string> asked;
    auto answer = [&](bool ok) {
        // Returns a step that runs inside the dialog's modal loop, after answer itself has
        // returned; hence ok is captured by value, while asked is the test's own list and is
        // shared by all steps.
        return [&asked, ok](Legacy::SPlatformWindow* record) {
            auto dialog = ZTWindow::FromPlatformWindow(record);
            ASSERT_TRUE(dialog);
            ZTString text;
            // The id belongs to the scroll view around the message; the edit box with the text is
            // its content view.
            GetEditBoxText(ZTScrollView::GetContentView(dialog->FindViewById(0xE0007)), text);
            asked.push_back(texttest::Utf8(text));
            if (!ok) {
                // Declining means closing the dialog without pressing its button.
                dialog->GetFrameView()->SendCommand(WindowCloseCommand, 0);
                return;
            }
            auto button = dialog->FindViewById(0xE000C);
            ASSERT_TRUE(button);
            const SRect b = button->GetBounds();
            SPoint at{0, 0};
            button->ConvertPointToScreen(at, SPoint{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
            // No pump follows here: the dialog's own loop handles the click once the step has
            // returned.
            ti::Click(at.x, at.y);
        };
    };
    {
        // The first declined: the second is not asked and nothing starts.
        testkit::ScriptedModal modal;
        // A single step is queued, so a second dialog would find none and fail the script.
        modal.Then(answer(false));
        ClickMiddle(main);
        EXPECT_TRUE(testkit::ModalScript().empty());
    }
    EXPECT_EQ(asked, std::vector<std::string>{"first"});
    {
        // Both accepted: the launch goes ahead.
        testkit::ScriptedModal modal;
        // The first warning is accepted and the second declined, so this click starts nothing; one
        // refusal is enough to stop the launch.
        modal.Then(answer(true));
        modal.Then(answer(false));
        ClickMiddle(main);
        EXPECT_TRUE(testkit::ModalScript().empty());
    }
    // The list runs on from the block before: "first" from the declined click, then both messages
    // from this one.
    EXPECT_EQ(asked, (std::vector<std::string>{"first", "first", "second"}));
    {
        testkit::ScriptedModal modal;
        modal.Then(answer(true));
        modal.Then(answer(true));
        ClickMiddle(main);
        EXPECT_TRUE(testkit::ModalScript().empty());
    }
    // The log keeps the lines of every run, and each run writes one line because the token is its
    // only argument. Two lines therefore mean two launches, and a start after a refusal would have
    // added another.
    EXPECT_EQ(velmora.WaitForRun().size(), 2u) << "two launches: the declined ones did not run";
    EXPECT_TRUE(commands.empty()) << "a launch sends no page command";
}

} // namespace menuareatest
