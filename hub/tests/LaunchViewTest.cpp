// The launch rows of the menu area with the hub's own package in a real window: row layout with and
// without a side button, icons by the sibling's identifier, the tooltip switch, clicks injected at the
// platform layer raising one notification with identifier and button kind, and the hover and press tints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "hub/mainwindow/RDLaunchView.h"
#include "testkit/RecordingGraphicContext.h"
#include "win32compat/testing/TestInput.h"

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

} // namespace launchviewtest
