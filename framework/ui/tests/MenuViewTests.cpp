// The menu view under a recording root: its layout with the test face as menu font, display labels and
// shortcut texts, the answers of command queries, keyboard selection and access keys, and its drawing.
#include <gtest/gtest.h>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTKeyNames.h"
#include "framework/graphics/ZTCommandShortcut.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/ui/controls/ZTMenuView.h"
#include "framework/ui/tests/ControlsTestKit.h"

using namespace Zantor;

namespace {

constexpr uint32_t kOpen = 0x6A01, kSave = 0x6A02, kExport = 0x6A03, kQuit = 0x6A04, kUndo = 0x6A05;

std::shared_ptr<ZTMenuItem> Item(const char* caption, uint32_t command, char16_t key = 0, int32_t enabled = 1) {
    auto item = std::make_shared<ZTMenuItem>();
    item->SetCaption(ZTString(caption));
    item->SetCommand(command);
    item->SetAccessKey(key);
    item->SetEnabled(enabled);
    return item;
}

std::shared_ptr<ZTMenu> MenuOf(std::initializer_list<std::shared_ptr<ZTMenuItem>> items) {
    auto menu = std::make_shared<ZTMenu>();
    for (const auto& item : items) menu->Append(item);
    return menu;
}

std::string Text(const std::shared_ptr<ZTString>& s) { return s ? testkit::Units(*s) : std::string("<none>"); }

class MenuView : public controltest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // Letters type themselves, as on a US layout.
        SPlatformServices services = GetPlatformServices();
        services.mapKeyToCharacter = [](uint32_t key) -> uint32_t { return key >= 1 && key <= 26 ? 'A' + key - 1 : 0; };
        SetPlatformServices(services);
        SetFont(FontIdMenu, texttest::TestFont());
        view = ZTMenuView::Create();
        view->SetFrame(SRect{0, 0, 300, 400});
        root->AddSubview(view);
        connections.push_back(view->GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
            if (e.GetKind() == ControlNotificationEvent) {
                const uint32_t sender = uint32_t(GetSenderId(e));
                if (sender == kNotifyMenuCancel) log.push_back("cancel");
                if (sender == kNotifyMenuKeyboardHover) log.push_back("hover " + std::to_string(view->GetSelectedIndex()));
                return 0;
            }
            if (!IsCommandEventKind(e.GetKind())) return 0;
            ZTCommandEventParameter command(e);
            if (e.GetKind() == CommandExecuteEvent) {
                log.push_back("command " + std::to_string(command.GetCommand()));
                return 1;
            }
            if (command.GetCommand() == kUndo) {
                command.SetText(ZTString("Undo Typing"));
                command.SetNumber16(u'T');
                command.SetChecked(1);
            }
            command.SetEnabled(command.GetCommand() != kQuit);
            command.WriteTo(e);
            return 1;
        }));
        connections.push_back(ConnectMenuKeyHandler(view, [this](ZTEvent& e) -> uint32_t {
            if (e.GetKind() == KeyDownEvent) log.push_back("passed " + std::to_string(ZTKeyboardEventParameter(e).GetKeyCode()));
            return 0;
        }));
    }
    void TearDown() override {
        connections.clear();
        view.reset();
        ControlTest::TearDown();
    }
    std::string Log() {
        std::string out;
        for (const auto& line : log) out += (out.empty() ? "" : "; ") + line;
        log.clear();
        return out;
    }
    void Press(uint32_t code, int32_t repeat = 1) { Key(*view, KeyDownEvent, int32_t(code), repeat); }

    std::shared_ptr<ZTMenuView> view;
    std::vector<std::string> log;
    std::vector<boost::signals2::scoped_connection> connections;
};

TEST_F(MenuView, ShortcutTextsReadCtrlShiftAltKey) {
    const struct {
        uint32_t key, modifiers;
        const char* text;
    } rows[] = {{19, 6, "Ctrl+Shift+S"}, {40, 1, "Alt+F4"}, {26, 7, "Ctrl+Shift+Alt+Z"}, {15, 4, "Ctrl+O"}, {15, 0, "O"}};
    for (const auto& row : rows) {
        ZTString text;
        MakeShortcutText(text, row.key, row.modifiers);
        EXPECT_EQ(testkit::Units(text), row.text) << row.key << " " << row.modifiers;
    }
}

TEST_F(MenuView, LaysOutRowsAndColumnsWithTheMenuFont) {
    auto submenu = MenuOf({Item("Inner", kOpen)});
    auto withSubmenu = Item("More", 0);
    withSubmenu->SetSubmenu(submenu);
    auto exportItem = Item("Export", kExport);
    exportItem->SetNumber(1);
    auto menu = MenuOf({Item("Open", kOpen, u'x'), Item("Save & Quit", kQuit, u'q'), ZTMenuItem::CreateSeparator(),
                        exportItem, nullptr, withSubmenu, Item("Save", kSave)});
    auto shortcuts = std::make_shared<ZTCommandShortcut>();
    ZTCommandShortcut::SEntry entry;
    entry.command.SetId(kSave);
    entry.key = 19;
    entry.modifiers = 6;
    shortcuts->Append(entry);
    entry.command.SetId(0x7777);
    shortcuts->Append(entry);
    SetUpMenuView(view, menu, shortcuts, 0);

    const auto& items = view->GetItems();
    ASSERT_EQ(items.size(), 7u);
    const struct {
        const char* label;
        uint16_t key;
        const char* shortcut;
        int32_t enabled;
    } expected[] = {{"Open(&X)", 'X', "<none>", 1},    {"Save && &Quit", 'Q', "<none>", 0}, {"<none>", 0, "<none>", 0},
                    {"Export...", 0, "<none>", 1},     {"<none>", 0, "<none>", 0},          {"More", 0, "<none>", 1},
                    {"Save", 0, "Ctrl+Shift+S", 1}};
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(Text(items[i].displayLabel), expected[i].label) << i;
        EXPECT_EQ(items[i].accessKey, expected[i].key) << i;
        EXPECT_EQ(Text(items[i].shortcutText), expected[i].shortcut) << i;
        EXPECT_EQ(items[i].enabled, expected[i].enabled) << i;
    }
    EXPECT_EQ(items[2].separator, 1);
    EXPECT_FALSE(items[4].item) << "an empty entry keeps a zeroed record";

    // The layout as the rules compute it from the face's measures.
    const auto font = FindMenuFont();
    auto measure = [&](const char* text, uint32_t flags) {
        int32_t w = 0, h = 0;
        font->MeasureText(ZTString(text), flags, w, h);
        return std::pair<int32_t, int32_t>{w, h};
    };
    const int32_t line = ScaleByFactorRatio(measure(" ", 0).second) + 6;
    EXPECT_EQ(view->GetLineHeight(), line);
    int32_t widest = 0;
    for (const char* label : {"Open(&X)", "Save && &Quit"}) widest = std::max(widest, measure(label, 16).first);
    widest = std::max({widest, measure("Export...", 0).first, measure("More", 0).first,
                       measure("Save______Ctrl+Shift+S", 0).first});
    const int32_t C = ScaleX(28), W = C + ScaleX(28) + widest + 14;
    const int32_t tops[] = {3, 3 + line, 3 + 2 * line, 3 + 2 * line + 8, 0, 3 + 3 * line + 8, 3 + 4 * line + 8};
    const int32_t bottoms[] = {3 + line, 3 + 2 * line, 3 + 2 * line + 8, 3 + 3 * line + 8, 0, 3 + 4 * line + 8,
                               3 + 5 * line + 8};
    for (size_t i = 0; i < items.size(); ++i) {
        const int32_t L = i == 4 ? 0 : 3, T = tops[i], B = bottoms[i], R = L + W;
        EXPECT_EQ(items[i].itemRect, (SRect{L, T, R, B})) << i;
        EXPECT_EQ(items[i].checkRect, (SRect{L, T, L + C, B})) << i;
        EXPECT_EQ(items[i].labelRect, (SRect{L + C + 8, T, i == 2 ? R : L + C + 8 + widest, B})) << i;
        EXPECT_EQ(items[i].arrowRect, (SRect{R - 3 - ScaleX(28), T, R - 3, B})) << i;
    }
    EXPECT_EQ(items[1].labelWidth, measure("Save && &Quit", 16).first);
    EXPECT_EQ(GetMenuViewContentRect(view), (SRect{0, 0, W + 6, 3 + 5 * line + 8 + 3}));
}

TEST_F(MenuView, EmptyAndMissingMenusHaveTheirContentRects) {
    SetUpMenuView(view, nullptr, nullptr, 0);
    EXPECT_EQ(GetMenuViewContentRect(view), (SRect{0, 0, 1, 1}));
    SetUpMenuView(view, std::make_shared<ZTMenu>(), nullptr, 0);
    EXPECT_EQ(GetMenuViewContentRect(view), (SRect{0, 0, 2 * ScaleX(28) + 20, 6}));
}

TEST_F(MenuView, QueryAnswersReplaceLabelKeyAndStates) {
    auto undo = Item("Undo", kUndo, u'u');
    undo->SetEnabled(0);
    SetUpMenuView(view, MenuOf({undo}), nullptr, 0);
    const auto& r = view->GetItems()[0];
    EXPECT_EQ(Text(r.displayLabel), "Undo &Typing");
    EXPECT_EQ(r.accessKey, 'T');
    EXPECT_EQ(r.enabled, 1);
    EXPECT_EQ(r.checked, 1);
}

TEST_F(MenuView, KeyboardModeStartsOnTheFirstItemAndArrowsWrapOverSeparators) {
    auto disabled = Item("Quit", kQuit);
    SetUpMenuView(view, MenuOf({ZTMenuItem::CreateSeparator(), Item("Open", kOpen), disabled,
                                ZTMenuItem::CreateSeparator(), Item("Save", kSave)}),
                  nullptr, 1);
    EXPECT_EQ(view->GetSelectedIndex(), 1);
    Press(kKeyDown);
    Press(kKeyDown);
    Press(kKeyDown);
    Press(kKeyUp);
    EXPECT_EQ(Log(), "hover 2; hover 4; hover 1; hover 4") << "the disabled item is not skipped; both ends wrap";
    SetUpMenuView(view, MenuOf({ZTMenuItem::CreateSeparator(), ZTMenuItem::CreateSeparator()}), nullptr, 1);
    EXPECT_EQ(view->GetSelectedIndex(), -1);
}

TEST_F(MenuView, AccessKeysMoveChooseOrDismiss) {
    // A = 1, B = 2 ... as framework key codes.
    SetUpMenuView(view, MenuOf({Item("Alpha", kOpen, u'a'), Item("Beta", kSave, u'b'), Item("Also", kExport, u'a'),
                                Item("Quit", kQuit, u'q')}),
                  nullptr, 0);
    ZTKeyboardEventParameter q(KeyDownEvent);
    q.SetKeyCode(17);
    ZTEvent claim;
    q.WriteTo(claim);
    EXPECT_TRUE(view->ClaimsAccessKey(claim)) << "a disabled item's key is still the menu's";
    Press(1);
    Press(1);
    Press(1);
    EXPECT_EQ(Log(), "hover 0; hover 2; hover 0") << "two items with A: each press moves between them";
    Press(1, 2);
    EXPECT_EQ(Log(), "passed 1") << "an auto-repeat is no access key";
    Press(2);
    EXPECT_EQ(Log(), "command " + std::to_string(kSave)) << "one enabled match is chosen at once";
    Press(17);
    EXPECT_EQ(Log(), "cancel") << "a lone disabled match dismisses";
    Press(26);
    EXPECT_EQ(Log(), "passed 26");
}

TEST_F(MenuView, ReturnChoosesOrDismissesAndLeftRightGoToTheKeyHandler) {
    SetUpMenuView(view, MenuOf({Item("Open", kOpen), Item("Quit", kQuit)}), nullptr, 0);
    Press(kKeyEnter);
    EXPECT_EQ(Log(), "cancel") << "nothing selected";
    Press(kKeyDown);
    Press(kKeyEnter);
    EXPECT_EQ(Log(), "hover 0; command " + std::to_string(kOpen));
    Press(kKeyDown);
    Press(kKeyEnter);
    EXPECT_EQ(Log(), "hover 1; cancel") << "a disabled item";
    Press(kKeyRight);
    Press(kKeyLeft);
    Press(kKeyEscape);
    EXPECT_EQ(Log(), "passed 120; passed 119; passed 98");
}

TEST_F(MenuView, PointerReleaseSendsTheItemAndLeavingClearsTheSelection) {
    SetUpMenuView(view, MenuOf({Item("Open", kOpen), ZTMenuItem::CreateSeparator(), Item("Quit", kQuit)}), nullptr, 0);
    const auto& items = view->GetItems();
    const SPoint open = items[0].itemRect.Center(), quit = items[2].itemRect.Center();
    Mouse(*view, MouseMovedEvent, open.x, open.y);
    EXPECT_EQ(view->GetSelectedIndex(), 0);
    Mouse(*view, LeftButtonDownEvent, open.x, open.y);
    Mouse(*view, LeftButtonUpEvent, open.x, open.y);
    Mouse(*view, LeftButtonUpEvent, quit.x, quit.y);
    Mouse(*view, LeftButtonUpEvent, 1, items[1].itemRect.top + 1);
    EXPECT_EQ(Log(), "command " + std::to_string(kOpen)) << "disabled items, separators and margins send nothing";
    Mouse(*view, MouseExitedEvent, 0, 0);
    EXPECT_EQ(view->GetSelectedIndex(), -1);
}

TEST_F(MenuView, DrawsHighlightSeparatorsChecksArrowsAndDimmedTexts) {
    auto checked = Item("Grid", kOpen);
    checked->SetChecked(1);
    auto more = Item("More", 0);
    more->SetSubmenu(MenuOf({Item("Inner", kSave)}));
    SetUpMenuView(view, MenuOf({checked, ZTMenuItem::CreateSeparator(), Item("Quit", kQuit), more}), nullptr, 1);
    const auto& items = view->GetItems();
    view->SetFrame(GetMenuViewContentRect(view));
    controltest::ControlContext context;
    context.recordTextDetails = true;
    const auto calls = DrawCalls(*view, 1, &context);
    using controltest::Color;
    using controltest::Entry;
    ZTRGBColor dimmed, highlight;
    MixColors96(dimmed, Entry(6), Entry(5));
    MixColorsEqually(highlight, Entry(5), Entry(15));
    const SRect& a = items[0].itemRect;
    const int32_t S = ScaleX(28);
    const SRect b = view->GetBounds();
    auto has = [&](const std::string& line) {
        return std::find(calls.begin(), calls.end(), line) != calls.end();
    };
    EXPECT_TRUE(has("Bevel " + std::to_string(S + 6) + " 2 " + std::to_string(S + 7) + " " + std::to_string(b.bottom - 2) +
                    " 1 0 " + Color(Entry(5)) + " 255"));
    EXPECT_TRUE(has("Face " + std::to_string(a.left) + " " + std::to_string(a.top) + " " + std::to_string(a.right) + " " +
                    std::to_string(a.bottom) + " 0 0 1 1 " + Color(highlight) + " 128"))
        << "the keyboard-selected first item";
    const SRect& sep = items[1].labelRect;
    const int32_t m = sep.top + (sep.bottom - sep.top - 2) / 2;
    EXPECT_TRUE(has("Bevel " + std::to_string(sep.left) + " " + std::to_string(m) + " " + std::to_string(sep.right) + " " +
                    std::to_string(m + 2) + " 1 0 " + Color(Entry(5)) + " 255"));
    const SRect& c = items[0].checkRect;
    const int32_t w = c.right - c.left, h = c.bottom - c.top, cl = c.left + (w - w / 2) / 2, ct = c.top + (h - h / 2) / 2;
    EXPECT_TRUE(has("Check " + std::to_string(cl) + " " + std::to_string(ct) + " " + std::to_string(cl + w / 2) + " " +
                    std::to_string(ct + h / 2) + " " + Color(Entry(6)) + " 255"));
    const SRect& r = items[3].arrowRect;
    const int32_t k = (r.bottom - r.top) / 2, t = r.top + (r.bottom - r.top - k) / 2;
    bool arrow = false, dimText = false;
    for (const auto& call : calls) {
        if (call == "FillTriangleRight " + std::to_string(r.right - k) + " " + std::to_string(t) + " " +
                        std::to_string(r.right) + " " + std::to_string(t + k) + " " + Color(Entry(6)) + " 255")
            arrow = true;
        if (call.find("'Quit'") != std::string::npos && call.find(Color(dimmed) + " 255") != std::string::npos)
            dimText = true;
    }
    EXPECT_TRUE(arrow);
    EXPECT_TRUE(dimText) << "a disabled item's label in the mixed colour";
    // Disabled: only the background is dimmed.
    view->SetEnabled(false);
    const auto dim = DrawCalls(*view, 1, &context);
    ZTRGBColor light;
    LightShade(light, Entry(5));
    EXPECT_NE(std::find(dim.begin(), dim.end(),
                        "Bevel " + std::to_string(S + 6) + " 2 " + std::to_string(S + 7) + " " +
                            std::to_string(b.bottom - 2) + " 1 0 " + Color(light) + " 255"),
              dim.end());
}

TEST_F(MenuView, CuesShowUnderlinesOnceAndTellTheOpener) {
    SetUpMenuView(view, MenuOf({Item("Open", kOpen, u'o')}), nullptr, 0);
    int notices = 0;
    boost::signals2::scoped_connection c = view->ConnectSenderHandler([&](ZTEvent&) -> uint32_t { return ++notices, 0u; },
                                                                      kNotifyMenuCuesShown);
    controltest::ControlContext context;
    auto flagsOfLabel = [&] {
        for (const auto& call : DrawCalls(*view, 1, &context))
            if (call.rfind("Text ", 0) == 0) return call;
        return std::string();
    };
    EXPECT_NE(flagsOfLabel().find(" 5 16 "), std::string::npos);
    EXPECT_EQ(SendMenuShowCues(view), 1u);
    EXPECT_EQ(SendMenuShowCues(view), 1u);
    EXPECT_EQ(notices, 1);
    EXPECT_NE(flagsOfLabel().find(" 5 8 "), std::string::npos);
}

} // namespace
