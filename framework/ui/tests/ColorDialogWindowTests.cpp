// The colour picker dialog as a window built from the framework's package: what the configuration query
// and the stored choices give, the choices kept whether or not it was accepted, clicks, typing and the
// screen pick injected at the platform layer while its modal loop runs.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/graphics/ZTIconKindTable.h"
#include "framework/graphics/color/ZTColorManagement.h"
#include "framework/graphics/text/ZTFrameworkTexts.h"
#include "framework/platform/PlacementHooksWin.h"
#include "framework/ui/app/ZTIntegerSettings.h"
#include "framework/ui/color/ZTColorChipCtrl.h"
#include "framework/ui/color/ZTColorPickerCtrl.h"
#include "framework/ui/color/ZTColorPickerDialogBoxImpl.h"
#include "framework/ui/color/ZTColorSet.h"
#include "framework/ui/color/ZTScreenColorPicker.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTPopupButton.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/tests/ViewFactoriesTestKit.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "framework/ui/window/ZTWindow.h"
#include "testkit/ScriptedModal.h"
#include "testkit/SolidWindow.h"
#include "testkit/FullRecordingContext.h"
#include "win32compat/testing/TestInput.h"

using namespace Zantor;
namespace ti = w32c::testinput;

namespace {

// Ids of views in the package's dialog, for FindViewById. They must match the package: a wrong id
// gives a null view, on which Click and Choose fail while Shown just answers false.
constexpr uint32_t kSamplerPopup = 0xE000E, kHuePopup = 0xE0011, kSetPopup = 0xE0012, kPicker = 0xE0013;
constexpr uint32_t kPickButton = 0xE0015, kLabArea = 0xE0036, kCMYKArea = 0xE0043, kOk = 0xE0070,
                   kCancel = 0xE0071;
// The axis buttons, in the order of the stored radiobutton choice: a stored 2 checks kRadios[2],
// the button with id 0xE0020.
constexpr uint32_t kRadios[6] = {0xE0016, 0xE001B, 0xE0020, 0xE0025, 0xE002A, 0xE002F};

std::string Utf8(const ZTString& s) { return testkit::Units(s); }

// A store held in memory, so a test can set the choices the dialog starts from and read back what
// it wrote. A value is filed under category and key joined by a slash, as in
// colorpickerdialogbox/huewheel. The test keeps its own shared_ptr, so the values can still be
// read after the dialog has closed.
class MemorySettings : public ZTIntegerSettings {
public:
    bool GetInteger(const ZTString& category, const ZTString& key, int64_t& out) override {
        const auto it = values.find(Utf8(category) + "/" + Utf8(key));
        // An unknown key answers false and leaves out untouched, so the caller's own default
        // stands.
        if (it == values.end()) return false;
        out = it->second;
        return true;
    }
    bool SetInteger(const ZTString& category, const ZTString& key, int64_t value) override {
        values[Utf8(category) + "/" + Utf8(key)] = value;
        return true;
    }
    std::map<std::string, int64_t> values;
};

// The complete contents of a store, in the order type, wheel, set, radio. Tests compare whole maps
// with it, so a key the dialog left out or added fails the comparison just as a wrong value does.
std::map<std::string, int64_t> Stored(int64_t type, int64_t wheel, int64_t set, int64_t radio) {
    const std::string c = "colorpickerdialogbox/";
    return {{c + "samplertype", type}, {c + "huewheel", wheel}, {c + "colorset", set}, {c + "radiobutton", radio}};
}

// One item is enough, as the tests look at the names in the popup and at how many sets are listed.
std::shared_ptr<ZTColorSet> NamedSet(const char* name) {
    auto set = MakeColorSet();
    set->SetName(ZTString(name));
    set->AddItem(ZTColorSetItem(ZTRGBColor(uint8_t(9), uint8_t(8), uint8_t(7))));
    return set;
}

std::string Rgb(const ZTRGBColor& c) {
    return std::to_string(c.GetRed8()) + "," + std::to_string(c.GetGreen8()) + "," + std::to_string(c.GetBlue8());
}

// Builds the process-wide state the dialog needs around the window test base. Some of that state
// points into the fixture: the colour view manager is a member, and one placement hook captures
// this. TearDown has to take both out before the fixture dies.
class ColorDialogWindow : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A fixed desktop at 96 dpi, with the scale reset before the resolution is read, keeps
        // sizes independent of the machine and of the test that ran before.
        ti::SetDesktop("1600x1000@96");
        ResetScreenScaleForTesting();
        InitializeScreenResolution();
        factories.emplace();
        InstallResourceImageServices();
        // Destroying before creating replaces texts that an earlier test may have left; the cursor
        // table below gets the same treatment.
        DestroyFrameworkTexts();
        CreateFrameworkTexts();
        DestroyCursorTable();
        CreateCursorTable();
        texttest::EnsureTestFace();
        SetFont(FontIdInterface, texttest::TestFont());
        CreateIconKindTable();
        CreateApplicationColors();
        manager.colorManagement = std::make_shared<ZTColorManagement>();
        SetColorViewManager(&manager);
        // One hook keeps something: the one given a key and a const rectangle records the key in
        // saved. The two hooks with output parameters answer false and fill in nothing, so no
        // earlier placement is offered to the dialog.
        Legacy::InstallPlacementHooks([](const ZTString&) { return false; }, [](const ZTString&) {},
                                      [this](const ZTString& key, const SRect&) {
                                          saved.push_back(Utf8(key));
                                          return 1;
                                      },
                                      [](const ZTString&, SRect&) { return false; },
                                      [](const ZTString&, int32_t) { return 1; },
                                      [](const ZTString&, int32_t&) { return false; });
    }
    // The query's connection is cut first, because the process's dialog outlives the test and
    // would otherwise still be answered with this test's sets and store. The rest goes roughly in
    // reverse of SetUp, with the view factories released before the base class tears down its
    // windows.
    void TearDown() override {
        answer.disconnect();
        Legacy::RemovePlacementHooks();
        SetColorViewManager(nullptr);
        DestroyApplicationColors();
        DestroyIconKindTable();
        factories.reset();
        WindowTest::TearDown();
        ti::SetDesktop(nullptr);
        ResetScreenScaleForTesting();
    }
    // The process's dialog answers with these sets, the flag and the store.
    void Answer(std::vector<std::shared_ptr<ZTColorSet>> sets, uint32_t extended, std::shared_ptr<ZTIntegerSettings> store,
                const char* placement) {
        // Assigning to the scoped connection drops an earlier answer. The lambda copies the sets
        // and the store pointer, so they live as long as the connection; placement is copied as a
        // bare pointer, so pass a string literal.
        answer = GetColorPickerDialogBox().GetEventSender()->ConnectKind(
            [=](ZTEvent& event) -> uint32_t {
                ZTEncyclopedia& p = event.GetParameters();
                p.SetValue(ZTColorPickerDialogBoxImpl::ColorSetsKey.Get(), sets);
                p.SetUnsignedValue(ZTColorPickerDialogBoxImpl::ExtendedKey.Get(), extended);
                p.SetValue(ZTColorPickerDialogBoxImpl::PreferenceKey.Get(), store);
                p.SetStringValue(ZTColorPickerDialogBoxImpl::PlacementKey.Get(), ZTString(placement));
                return 1;
            },
            ZTColorPickerDialogBoxImpl::ConfigureQueryId.Get());
    }
    static std::shared_ptr<ZTWindow> WindowOf(Legacy::SPlatformWindow* record) {
        return ZTWindow::FromPlatformWindow(record);
    }
    // A click in the middle of the view, through the platform's input.
    static void Click(const std::shared_ptr<ZTWindow>& window, uint32_t id) {
        // A failed assertion here returns from this helper alone, and the calling test goes on.
        const auto view = window->FindViewById(id);
        ASSERT_TRUE(view) << std::hex << id;
        const SRect b = view->GetBounds();
        SPoint client, screen;
        // The middle is taken in the view's own coordinates, then carried to the window's client
        // area and on to the screen, where input is injected. Pumping before the return lets the
        // caller check the effect at once.
        view->ConvertPointToWindow(client, SPoint{(b.right - b.left) / 2, (b.bottom - b.top) / 2});
        window->ClientToScreen(screen, client);
        ti::Click(screen.x, screen.y);
        ti::Pump();
    }
    // Makes a choice without opening the popup's list: the index is set directly, then the
    // notification that the dialog reacts to is sent by hand.
    static void Choose(const std::shared_ptr<ZTWindow>& window, uint32_t popup, int32_t index) {
        const auto view = window->FindViewById(popup);
        ASSERT_TRUE(view);
        ZTPopupButton::SetSelectedIndex(view, index);
        view->Notify(kNotifyPopupButtonSelected);
    }
    static std::string Text(const std::shared_ptr<ZTWindow>& window, uint32_t id) {
        ZTString s;
        const auto view = window->FindViewById(id);
        // Works for fields and captions alike: what is not an edit box is read as static text.
        if (!GetEditBoxText(view, s)) GetStaticText(view, s);
        return Utf8(s);
    }
    // A missing view and a hidden one both answer false.
    static bool Shown(const std::shared_ptr<ZTWindow>& window, uint32_t id) {
        const auto view = window->FindViewById(id);
        return view && view->IsVisible();
    }
    static size_t ItemCount(const std::shared_ptr<ZTWindow>& window, uint32_t popup) {
        const auto items = ZTPopupButton::GetItems(window->FindViewById(popup));
        return items ? items->size() : 0;
    }
    static int32_t Mode(const std::shared_ptr<ZTWindow>& window) { return GetColorPickerMode(window->FindViewById(kPicker)); }

    // Optional so that the factories can be made after the base class's SetUp and released before
    // its TearDown.
    std::optional<factorytest::ViewFactories> factories;
    ZTColorViewManager manager;
    boost::signals2::scoped_connection answer;
    // Keys under which the dialog asked for its placement to be kept, in the order of the calls.
    std::vector<std::string> saved;
};

ZTColorSaver Saver(uint8_t r, uint8_t g, uint8_t b) {
    ZTColorSaver c;
    c.SetRGB(ZTRGBColor(r, g, b));
    return c;
}

} // namespace

// Uses a dialog of its own and connects no answer, so the defaults are what is tested: four
// sampler types, no extended areas and every stored choice taken as 0.
TEST_F(ColorDialogWindow, WithoutAnAnswerItOffersFourTypesHidesTheExtendedAreasAndKeepsNothing) {
    ZTColorPickerDialogBoxImpl dialog;
    testkit::ScriptedModal modal;
    // Actions are queued before Run, because Run does not return until the dialog closes. An
    // action must therefore end by closing the window, here with Cancel.
    modal.Then([&](Legacy::SPlatformWindow* record) {
        auto window = WindowOf(record);
        ASSERT_TRUE(window);
        EXPECT_EQ(Utf8(window->GetTitle()), "Color Picker");
        EXPECT_EQ(ItemCount(window, kSamplerPopup), 4u);
        EXPECT_FALSE(Shown(window, kLabArea));
        EXPECT_FALSE(Shown(window, kCMYKArea));
        EXPECT_TRUE(CastToColorPicker(window->FindViewById(kPicker))) << "the picker took its place";
        EXPECT_TRUE(CastToColorChip(window->FindViewById(ColorChipViewId))) << "the chip took its place";
        EXPECT_EQ(Mode(window), 3) << "type 0, the hue axis, HSV";
        // 10, 20 and 30 in hexadecimal are 0A, 14 and 1E; the field checked next shows the red
        // channel in decimal.
        EXPECT_EQ(Text(window, ColorHexFieldId), "0A141E");
        EXPECT_EQ(Text(window, 0xE0028), "10");
        EXPECT_TRUE(IsCheckBoxChecked(window->FindViewById(kRadios[0]))) << "without a store every choice is 0";
        Click(window, kCancel);
    });
    EXPECT_FALSE(dialog.Run(Saver(10, 20, 30), nullptr, ZTString()));
    EXPECT_TRUE(saved.empty()) << "no placement key, no placement kept";
}

// Starts from type 3, the HLS wheel, set 1 and radio 2, with the extended flag on. Switching to
// type 0 must bring back the axis buttons that type 3 hides, with the stored radio still checked.
TEST_F(ColorDialogWindow, TheAnsweredQueryAndStoredChoicesShapeTheDialogAndCancelStillKeepsTheChoices) {
    auto store = std::make_shared<MemorySettings>();
    store->values = Stored(3, 1, 1, 2);
    Answer({NamedSet("A"), NamedSet("B"), NamedSet("C")}, 1, store, "colortest");
    testkit::ScriptedModal modal;
    modal.Then([&](Legacy::SPlatformWindow* record) {
        auto window = WindowOf(record);
        ASSERT_TRUE(window);
        EXPECT_EQ(ItemCount(window, kSamplerPopup), 5u);
        EXPECT_EQ(ZTPopupButton::GetSelectedIndex(window->FindViewById(kSamplerPopup)), 3);
        const auto sets = ZTPopupButton::GetItems(window->FindViewById(kSetPopup));
        ASSERT_TRUE(sets);
        // Three sets were given and two are listed, so the stored index 1 selects B.
        ASSERT_EQ(sets->size(), 2u) << "the last set is the fifth type's";
        EXPECT_EQ(Utf8((*sets)[0].GetText()) + Utf8((*sets)[1].GetText()), "AB");
        EXPECT_EQ(ZTPopupButton::GetSelectedIndex(window->FindViewById(kSetPopup)), 1);
        EXPECT_TRUE(Shown(window, kSetPopup));
        EXPECT_TRUE(Shown(window, kLabArea));
        EXPECT_TRUE(Shown(window, kCMYKArea));
        // Type 3 puts the picker in mode 18, whatever axis is stored.
        EXPECT_EQ(Mode(window), 18);
        EXPECT_FALSE(Shown(window, kRadios[2])) << "the axis buttons only for type 0";
        EXPECT_EQ(Text(window, 0xE0017) + Text(window, 0xE001C) + Text(window, 0xE0021), "HLS");
        Choose(window, kSamplerPopup, 0);
        EXPECT_TRUE(Shown(window, kRadios[2]));
        EXPECT_FALSE(Shown(window, kSetPopup));
        EXPECT_TRUE(IsCheckBoxChecked(window->FindViewById(kRadios[2])));
        // In HLS the modes do not follow the order of the fields: the first field gives 6, the
        // middle one 8 and the third 7.
        EXPECT_EQ(Mode(window), 7) << "type 0, the third hue field, HLS";
        Click(window, kRadios[0]);
        EXPECT_TRUE(IsCheckBoxChecked(window->FindViewById(kRadios[0])));
        EXPECT_FALSE(IsCheckBoxChecked(window->FindViewById(kRadios[2])));
        EXPECT_EQ(Mode(window), 6);
        // A change of colour that the cancel throws away.
        SetForegroundWindow(record->handle);
        // The click puts the focus in the field. Selecting all six digits makes the typing replace
        // them instead of adding to them.
        Click(window, ColorHexFieldId);
        SetEditBoxSelection(window->FindViewById(ColorHexFieldId), SRange{0, 6});
        ti::Type(u"FFFFFF");
        ti::Pump();
        // The decimal green field follows the typed FF, so the new colour had reached the dialog
        // before the cancel.
        EXPECT_EQ(Text(window, 0xE002D), "255");
        Click(window, kCancel);
    });
    // Runs the process's dialog, the one Answer is connected to. Cancel gives an empty result.
    EXPECT_FALSE(RunColorPickerDialogBox(ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(0))));
    // Type went from 3 to 0 and radio from 2 to 0 as chosen; wheel and set keep their 1.
    EXPECT_EQ(store->values, Stored(0, 1, 1, 0));
    EXPECT_EQ(saved, std::vector<std::string>{"colortest"});
}

// The hue popup has no entry for the stored wheel 2 and falls back to index 0, with HSV captions,
// while the picker starts in mode 11.
TEST_F(ColorDialogWindow, AStoredLChWheelShowsHSVWhileTheFieldsAndPickerUseLCh) {
    auto store = std::make_shared<MemorySettings>();
    store->values = Stored(0, 2, 0, 0);
    Answer({}, 0, store, "");
    testkit::ScriptedModal modal;
    modal.Then([&](Legacy::SPlatformWindow* record) {
        auto window = WindowOf(record);
        ASSERT_TRUE(window);
        EXPECT_EQ(ZTPopupButton::GetSelectedIndex(window->FindViewById(kHuePopup)), 0);
        EXPECT_EQ(Text(window, 0xE0017) + Text(window, 0xE001C) + Text(window, 0xE0021), "HSV");
        EXPECT_EQ(Mode(window), 11);
        EXPECT_EQ(window->FindViewById(0xE0019)->GetStyle(), uint16_t(u'H')) << "the caption's first letter";
        Click(window, kOk);
    });
    const auto result = RunColorPickerDialogBox(ZTRGBColor(uint8_t(10), uint8_t(200), uint8_t(30)));
    ASSERT_TRUE(result);
    EXPECT_EQ(Rgb(*result), "10,200,30") << "accepted unchanged";
    // Wheel 2 was read and 0 is written back, so opening and accepting the dialog is enough to
    // replace the stored choice.
    EXPECT_EQ(store->values, Stored(0, 0, 0, 0)) << "the popup's own index is kept";
}

// Radio 1 stands for S in HSV and for L in HLS. The same button therefore means mode 4 before the
// change and mode 8 after it, and the hexadecimal text must not move.
TEST_F(ColorDialogWindow, HSVToHLSWithTheMiddleAxisMovesThePickerFromSToLAndKeepsTheColour) {
    auto store = std::make_shared<MemorySettings>();
    store->values = Stored(0, 0, 0, 1);
    Answer({}, 0, store, "");
    testkit::ScriptedModal modal;
    modal.Then([&](Legacy::SPlatformWindow* record) {
        auto window = WindowOf(record);
        ASSERT_TRUE(window);
        EXPECT_EQ(Mode(window), 4);
        const std::string hex = Text(window, ColorHexFieldId);
        Choose(window, kHuePopup, 1);
        EXPECT_EQ(Mode(window), 8);
        EXPECT_EQ(Text(window, ColorHexFieldId), hex);
        EXPECT_EQ(Text(window, 0xE001C), "L");
        Click(window, kCancel);
    });
    EXPECT_FALSE(RunColorPickerDialogBox(ZTRGBColor(uint8_t(40), uint8_t(90), uint8_t(160))));
    // Wheel became 1 through the popup, while radio stays 1 because the axis button itself was not
    // touched.
    EXPECT_EQ(store->values, Stored(0, 1, 0, 1));
}

// Also covers a query that is answered with a null store.
TEST_F(ColorDialogWindow, TypedHexadecimalThenOkAnswersThatColour) {
    Answer({}, 0, nullptr, "");
    // Filled inside the action and compared after the dialog has closed, since the fields can be
    // read only while the window exists.
    std::string r, g, b;
    testkit::ScriptedModal modal;
    modal.Then([&](Legacy::SPlatformWindow* record) {
        auto window = WindowOf(record);
        ASSERT_TRUE(window);
        SetForegroundWindow(record->handle);
        Click(window, ColorHexFieldId);
        const auto hex = window->FindViewById(ColorHexFieldId);
        SetEditBoxSelection(hex, SRange{0, 6});
        ti::Type(u"FF8000");
        ti::Pump();
        r = Text(window, 0xE0028);
        g = Text(window, 0xE002D);
        b = Text(window, 0xE0032);
        Click(window, kOk);
    });
    const auto result = RunColorPickerDialogBox(ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)));
    ASSERT_TRUE(result);
    // FF, 80 and 00 are 255, 128 and 0.
    EXPECT_EQ(Rgb(*result), "255,128,0");
    EXPECT_EQ(r + " " + g + " " + b, "255 128 0");
}

TEST_F(ColorDialogWindow, TheScreenPickButtonTakesAColourFromTheScreen) {
    testkit::SolidWindows swatches;
    // The solid window spans 20 to 220 both ways, so the pick at 100,100 lands well inside it. It
    // must stay alive until the dialog has returned.
    swatches.Make(20, 20, 220, 220, RGB(0, 160, 80));
    Answer({}, 0, nullptr, "");
    std::string hex;
    testkit::ScriptedModal modal;
    modal.Then([&](Legacy::SPlatformWindow* record) {
        auto window = WindowOf(record);
        ASSERT_TRUE(window);
        SetForegroundWindow(record->handle);
        // The click runs the screen picker's own loop, answered by the next action.
        Click(window, kPickButton);
        hex = Text(window, ColorHexFieldId);
        Click(window, kOk);
    });
    // Runs in the nested loop while the first action is still inside its Click, so the hexadecimal
    // text is read after the pick is complete. The move is pumped before the click, which lets the
    // screen picker handle it first.
    modal.Then([](Legacy::SPlatformWindow*) {
        ti::MoveTo(100, 100);
        ti::Pump();
        ti::Click(100, 100);
    });
    const auto result = RunColorPickerDialogBox(ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)));
    ASSERT_TRUE(result);
    EXPECT_EQ(Rgb(*result), "0,160,80");
    // 160 is A0 and 80 is 50.
    EXPECT_EQ(hex, "00A050");
}

TEST_F(ColorDialogWindow, TheScreenPickerSettingsComeFromTheFrameworkPackage) {
    std::shared_ptr<ZTCursor> cursor;
    const SScreenColorPickerSettings settings = MakeScreenColorPickerSettings(cursor);
    EXPECT_EQ(Utf8(settings.caption), "Click a color");
    EXPECT_TRUE(cursor);
    EXPECT_NE(settings.cursor, nullptr);
    ZTString values;
    ZTString::Format(values, settings.infoFormat, ZTStringFormatParameter(int32_t(255)),
                     ZTStringFormatParameter(int32_t(0)), ZTStringFormatParameter(int32_t(0)));
    // Numbers are padded with spaces to three places, which keeps the text at the same length for
    // channels from 0 to 255.
    EXPECT_EQ(Utf8(values), "R=255 G=  0 B=  0");
}
