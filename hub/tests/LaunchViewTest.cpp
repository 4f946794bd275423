// The launch rows of the menu area with the hub's own package in a real window: row layout with and
// without a side button, icons by the sibling's identifier, the tooltip switch, clicks injected at the
// platform layer raising one notification with identifier and button kind, the hover and press tints, and
// the side button's notice badge from the hub-wide sibling flags, also as presented in the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/ui/app/ZTInterfaceColorScheme.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "framework/ui/window/ZTSash.h"
#include "hub/mainwindow/RDLaunchView.h"
#include "hub/services/RDHubPictures.h"
#include "hub/services/RDServiceState.h"
#include "hub/tests/LoginAreaTestKit.h"
#include "testkit/RecordingGraphicContext.h"
#include "win32compat/testing/TestInput.h"
#include "win32compat/testing/TestSurface.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace launchviewtest {

namespace ti = w32c::testinput;

int32_t English() { return 3; }

std::string Frame(const std::shared_ptr<ZTView>& view) {
    if (!view) return "none";
    const SRect f = view->GetFrame();
    return std::to_string(f.left) + "," + std::to_string(f.top) + "," + std::to_string(f.right) + "," +
           std::to_string(f.bottom);
}

class LaunchViewWindow : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        SetResourceLanguage(&English);
        InstallResourceServices();
        ZTResourceManager::Create();
        CreateNamedStrings();
        texttest::EnsureTestFace();
        SetFont(FontIdInterface, texttest::TestFont());
        window_ = Shown(1, 0x16, 1, 0, SRect{0, 0, 400, 300});
        holder_ = ZTView::Create();
        holder_->SetFrame(SRect{0, 0, 200, 200});
        holder_->SetVisible(true);
        window_->GetContentView()->AddSubview(holder_);
        launch_ = CreateLaunchView();
        launch_->SetFrame(SRect{0, 0, 200, 0});
        launch_->SetVisible(true);
        holder_->AddSubview(launch_);
        holder_->GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
            if (e.GetKind() != ControlNotificationEvent || GetSenderId(e) != LaunchItemNotification.Get()) return 0;
            ZTString id;
            uint32_t kind = 9;
            EXPECT_TRUE(ReadLaunchAppId(e, id));
            EXPECT_TRUE(ReadLaunchButtonKind(e, kind));
            clicks_.push_back(std::string(id.GetView().begin(), id.GetView().end()) + " " + std::to_string(kind));
            return 1;
        });
    }
    void TearDown() override {
        SetSiblingNoticeFlags(0, 0, 0, 0);
        launch_.reset();
        holder_.reset();
        window_.reset();
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
        WindowTest::TearDown();
    }
    RDLaunchView& View() { return static_cast<RDLaunchView&>(*launch_); }
    void AddRows() {
        ASSERT_TRUE(AddLaunchRow(launch_, true, ZTString("velmora15"), ZTString("VELMORA"), true));
        ASSERT_TRUE(AddLaunchRow(launch_, false, ZTString("other"), ZTString("OTHER"), false));
        launch_->SetFrame(SRect{0, 0, 200, GetLaunchViewPreferredHeight(launch_)});
        Pump();
    }
    SPoint Middle(const std::shared_ptr<ZTView>& view) {
        const SRect b = view->GetBounds();
        SPoint at{0, 0};
        EXPECT_TRUE(view->ConvertPointToScreen(at, SPoint{(b.left + b.right) / 2, (b.top + b.bottom) / 2}));
        return at;
    }
    std::vector<std::string> DrawButton(const std::shared_ptr<ZTView>& button) {
        auto context = std::make_shared<testkit::RecordingGraphicContext>();
        ZTDrawEventParameter p(DrawEvent);
        p.SetGraphicContext(context);
        p.SetUpdateRect(button->GetBounds());
        auto colors = std::make_shared<std::vector<ZTRGBColor>>();
        for (int i = 0; i < 20; ++i) colors->push_back(ZTRGBColor(uint8_t(i), uint8_t(i), uint8_t(i)));
        p.SetColorTable(colors);
        ZTEvent event;
        p.WriteTo(event);
        button->DispatchEvent(event);
        return context->calls;
    }
    // The pictures one draw of the button shows: "id x y w h", the id found among the candidates by image.
    std::vector<std::string> Pictures(const std::shared_ptr<ZTView>& button, const std::vector<uint32_t>& candidates) {
        logintest::PictureContext context;
        logintest::DrawView(*button, context);
        std::vector<std::string> out;
        size_t k = 0;
        for (const auto& call : context.calls) {
            if (call.rfind("picture ", 0) != 0) continue;
            std::string id = "?";
            for (uint32_t c : candidates) {
                ZTPiece piece;
                GetHubPicture(piece, c);
                if (piece.GetImage().get() == context.images[k]) {
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "%X", unsigned(c));
                    id = buf;
                }
            }
            out.push_back(id + call.substr(7));
            ++k;
        }
        return out;
    }
    std::shared_ptr<ZTWindow> window_;
    std::shared_ptr<ZTView> holder_, launch_;
    std::vector<std::string> clicks_;
};

TEST_F(LaunchViewWindow, RowsAre44HighAndASideButtonTakesTheRightEnd) {
    EXPECT_EQ(GetLaunchViewPreferredHeight(launch_), 0);
    EXPECT_FALSE(AddLaunchRow(holder_, true, ZTString("velmora15"), ZTString("V"), false));
    EXPECT_EQ(GetLaunchViewPreferredHeight(holder_), 0);
    AddRows();
    const int32_t row = ScaleY(44), side = ScaleX(44);
    EXPECT_EQ(GetLaunchViewPreferredHeight(launch_), 2 * row);
    const auto& rows = View().GetRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Frame(rows[0].side.lock()), std::to_string(200 - side) + ",0,200," + std::to_string(row));
    EXPECT_EQ(Frame(rows[0].main.lock()), "0,0," + std::to_string(200 - side) + "," + std::to_string(row));
    EXPECT_EQ(Frame(rows[1].main.lock()), "0," + std::to_string(row) + ",200," + std::to_string(2 * row));
    EXPECT_EQ(rows[1].side.lock(), nullptr);
    // Icons by the identifier; the tooltip only when asked.
    auto picture = [](const std::shared_ptr<ZTView>& v) {
        return std::static_pointer_cast<ZTPushButton>(v)->GetPicture().GetWidth();
    };
    EXPECT_GT(picture(rows[0].main.lock()), 0);
    EXPECT_GT(picture(rows[0].side.lock()), 0);
    EXPECT_EQ(picture(rows[1].main.lock()), 0) << "no sibling's identifier, no icon";
    ZTString tip;
    rows[0].main.lock()->GetToolTipText(tip);
    EXPECT_EQ(tip.GetView(), u"Start the application");
    rows[1].main.lock()->GetToolTipText(tip);
    EXPECT_EQ(tip.GetLength(), 0);
    // A wider view lays the rows out again.
    launch_->SetFrame(SRect{0, 0, 180, 2 * row});
    EXPECT_EQ(Frame(rows[0].side.lock()), std::to_string(180 - side) + ",0,180," + std::to_string(row));
}

TEST_F(LaunchViewWindow, EachClickRaisesOneNotificationWithTheIdentifierAndTheButtonKind) {
    AddRows();
    const auto& rows = View().GetRows();
    for (const auto& button : {rows[0].main.lock(), rows[0].side.lock(), rows[1].main.lock()}) {
        const SPoint p = Middle(button);
        ti::MoveTo(p.x, p.y);
        Pump();
        ti::Click(p.x, p.y);
        Pump();
    }
    EXPECT_EQ(clicks_, (std::vector<std::string>{"velmora15 0", "velmora15 1", "other 0"}));
    ZTEvent empty;
    ZTString id("x");
    uint32_t kind = 5;
    EXPECT_FALSE(ReadLaunchAppId(empty, id));
    EXPECT_FALSE(ReadLaunchButtonKind(empty, kind));
    EXPECT_EQ(id.GetLength() + kind, 0u);
}

TEST_F(LaunchViewWindow, HoverTintsAt80AndAPressAt128EvenWithThePointerMovedOff) {
    AddRows();
    auto main = View().GetRows()[0].main.lock();
    const SRect b = main->GetBounds();
    const std::string tint = "F " + std::to_string(b.left) + " " + std::to_string(b.top) + " " + std::to_string(b.right) +
                             " " + std::to_string(b.bottom) + " 15 15 15 ";
    auto tints = [&](const std::vector<std::string>& calls) {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.rfind(tint, 0) == 0) out.push_back(c.substr(tint.size()));
        return out;
    };
    ti::MoveTo(390, 290);
    Pump();
    EXPECT_TRUE(tints(DrawButton(main)).empty());
    const SPoint p = Middle(main);
    ti::MoveTo(p.x, p.y);
    Pump();
    auto calls = DrawButton(main);
    EXPECT_EQ(tints(calls), std::vector<std::string>{"80"});
    // The title in white.
    bool white = false;
    for (const auto& c : calls) white = white || (c[0] == 'M' && c.size() > 16 && c.substr(c.size() - 15) == "255 255 255 255");
    EXPECT_TRUE(white);
    ti::ButtonDown();
    Pump();
    EXPECT_EQ(tints(DrawButton(main)), std::vector<std::string>{"128"});
    ti::MoveTo(390, 290);
    Pump();
    EXPECT_EQ(tints(DrawButton(main)), std::vector<std::string>{"128"});
    ti::ButtonUp();
    Pump();
    EXPECT_TRUE(clicks_.empty()) << "released off the button";
}

TEST_F(LaunchViewWindow, ASiblingsNoticeFlagPutsTheBadgeWithItsDigitOnTheSideButton) {
    ASSERT_TRUE(AddLaunchRow(launch_, true, ZTString("brisel15"), ZTString("BRISEL"), false));
    ASSERT_TRUE(AddLaunchRow(launch_, true, ZTString("other"), ZTString("OTHER"), false));
    ASSERT_TRUE(AddLaunchRow(launch_, true, ZTString("xgulvane15"), ZTString("GULVANE"), false));
    launch_->SetFrame(SRect{0, 0, 200, GetLaunchViewPreferredHeight(launch_)});
    Pump();
    const auto& rows = View().GetRows();
    const std::vector<uint32_t> ids{0x8000E, 0x60008, 0x6000A, 0x6000B, 0x6000C, 0x6000D, 0x6000E,
                                    0x6000F, 0x60010, 0x60011, 0x60012, 0x60013};
    // Both pictures centred across the button and in the 44v row from its top: the badge 16 square, the
    // digit 7 x 10.
    auto at = [&](const std::shared_ptr<ZTView>& button, const char* id, int32_t w, int32_t h) {
        const SRect r = button->GetBounds();
        return std::string(id) + " " + std::to_string(r.left + (r.right - r.left - w) / 2) + " " +
               std::to_string(r.top + (ScaleY(44) - h) / 2) + " " + std::to_string(w) + " " + std::to_string(h);
    };
    auto brisel = rows[0].side.lock(), other = rows[1].side.lock(), gulvane = rows[2].side.lock();
    const auto icon = [&](const std::shared_ptr<ZTView>& b) { return std::vector<std::string>{at(b, "8000E", 16, 16)}; };
    ZTPiece sideIcon;
    GetHubPicture(sideIcon, 0x8000E);
    ASSERT_EQ(sideIcon.GetWidth(), 16) << "the side icon's size the checks assume";
    for (const auto& b : {brisel, other, gulvane}) EXPECT_EQ(Pictures(b, ids), icon(b)) << "no flags set";
    // Velmora's and Brisel's flags: only Brisel has a row here; Gulvane's is found inside a longer identifier.
    SetSiblingNoticeFlags(1, 7, 0, 1);
    const std::vector<std::string> badge{at(brisel, "60008", 16, 16), at(brisel, "6000B", 7, 10)};
    EXPECT_EQ(Pictures(brisel, ids), badge) << "the flag set shows the digit 1";
    EXPECT_EQ(Pictures(other, ids), icon(other)) << "no sibling's identifier, no badge";
    EXPECT_EQ(Pictures(gulvane, ids), (std::vector<std::string>{at(gulvane, "60008", 16, 16), at(gulvane, "6000B", 7, 10)}));
    // The main buttons never carry the badge.
    for (const auto& call : Pictures(rows[0].main.lock(), ids)) EXPECT_NE(call.substr(0, 5), "60008");
    // A change of the flags shows at the next draw.
    SetSiblingNoticeFlags(0, 0, 0, 0);
    EXPECT_EQ(Pictures(brisel, ids), icon(brisel));
}

TEST_F(LaunchViewWindow, TheBadgeIsPresentedInTheWindowWhileTheFlagIsSet) {
    // The window draws over the interface colours.
    CreateApplicationColors();
    CreateInterfaceColorScheme();
    struct Colours {
        ~Colours() {
            DestroyInterfaceColorScheme();
            DestroyApplicationColors();
        }
    } colours;
    ASSERT_TRUE(AddLaunchRow(launch_, true, ZTString("velmora15"), ZTString("VELMORA"), false));
    launch_->SetFrame(SRect{0, 0, 200, GetLaunchViewPreferredHeight(launch_)});
    Pump();
    const HWND hwnd = window_->GetPlatformWindow()->handle;
    auto side = View().GetRows()[0].side.lock();
    SRect screen{0, 0, 0, 0};
    ASSERT_TRUE(side->ConvertRectToScreen(screen, side->GetBounds()));
    POINT origin{0, 0};
    ASSERT_TRUE(ClientToScreen(hwnd, &origin));
    const SRect r{screen.left - origin.x, screen.top - origin.y, screen.right - origin.x, screen.bottom - origin.y};
    // The badge's red, well inside its 16 square and away from the digit in its middle.
    const int32_t cx = (r.left + r.right) / 2, cy = r.top + ScaleY(44) / 2;
    auto badgeRed = [&](const w32c::testsurface::Capture& shot) {
        int red = 0;
        for (int y = cy - 6; y <= cy + 6; ++y)
            for (int x = cx - 6; x <= cx + 6; ++x) {
                if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) continue;
                const uint32_t p = shot.At(x, y);
                red += ((p >> 16) & 0xFF) > 180 && ((p >> 8) & 0xFF) < 90 && (p & 0xFF) < 90;
            }
        return red;
    };
    auto present = [&] {
        window_->Invalidate(window_->GetFrameView()->GetBounds());
        window_->Update();
        for (int i = 0; i < 20 && ti::Pump() > 0; ++i) {
        }
        Pump();
        return w32c::testsurface::CaptureClient(hwnd);
    };
    const auto before = present();
    ASSERT_GT(before.width, r.right);
    EXPECT_EQ(badgeRed(before), 0) << "the side icon without the flag";
    SetSiblingNoticeFlags(1, 0, 0, 0);
    EXPECT_GT(badgeRed(present()), 20) << "the badge presented";
    SetSiblingNoticeFlags(0, 0, 0, 0);
    EXPECT_EQ(badgeRed(present()), 0);
}

} // namespace launchviewtest
