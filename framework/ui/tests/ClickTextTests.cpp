// The link-like text: mnemonic texts, the extent and the drawn lines for each kind of line break, colours,
// and the press's modifiers carried by the click.
#include <gtest/gtest.h>

#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/ui/controls/ZTClickText.h"
#include "framework/ui/tests/ControlsTestKit.h"
#include "framework/ui/tests/SashTestKit.h"

using namespace Zantor;
using namespace controltest;

namespace clicktexttest {

// Places a link-like text in a test window and checks its display text, extent, drawn lines,
// colours and click notification. The fixture first sets up the resource chain the text's cursor
// comes from: services, then the resource manager, then the cursor table, and last the view
// itself. Teardown goes the other way, so the text is gone before the table and the manager it
// relied on. Most tests set a text and then compare the recorded drawing calls, or the size, with
// values measured from the same font.
class ClickTextTest : public ControlTest {
protected:
    void SetUp() override {
        InstallPlatformServices();
        ControlTest::SetUp();
        // The link cursor comes from the framework's package.
        SetResourceLanguage([]() -> int32_t { return 3; });
        InstallResourceServices();
        InstallResourceImageServices();
        ZTResourceManager::Create();
        CreateCursorTable();
        text = Place(ZTClickText::Create(), SRect{0, 0, 200, 60});
    }
    void TearDown() override {
        text.reset();
        DestroyCursorTable();
        DestroyResourceManager();
        SetResourceImageServices(SResourceImageServices{});
        SetResourceLanguage(nullptr);
        ControlTest::TearDown();
    }
    std::shared_ptr<ZTClickText> text;
};

TEST_F(ClickTextTest, MnemonicTexts) {
    // With a mnemonic, an ampersand of the raw text is doubled so that it is not taken for a
    // marker. The letter is matched without regard to case; one that does not occur is added at
    // the end as "(&X)". Without a mnemonic the text stays as it is.
    const struct {
        const char* raw;
        char16_t mnemonic;
        const char* shown;
    } rows[] = {
        {"Save & close", u'c', "Save && &close"},
        {"Save & Close", u'c', "Save && &Close"},
        {"Save & close", u'x', "Save && close(&X)"},
        {"Save & close", 0, "Save & close"},
    };
    for (const auto& row : rows) {
        // The style is set first, so the display text built from the new raw text already uses
        // this row's mnemonic.
        text->SetStyle(row.mnemonic);
        SetClickTextText(text, ZTString(row.raw));
        EXPECT_EQ(testkit::Units(text->GetDisplayText()), row.shown) << row.raw << " " << char(row.mnemonic);
    }
    // A view of another kind is refused.
    EXPECT_FALSE(SetClickTextText(ZTView::Create(), ZTString("x")));
    EXPECT_EQ(text->GetOwnCursor(), GetFrameworkCursor(CursorKey9));
    EXPECT_EQ(text->GetFocusAcceptance(), 0u);
}

TEST_F(ClickTextTest, ExtentsAndDrawnLinesForEachLineBreak) {
    const auto [ow, oh] = Measure(ZTString("one"));
    const auto [tw, th] = Measure(ZTString("three"));
    const auto [sw, sh] = Measure(ZTString(" "));
    const struct {
        const char* name;
        std::u16string raw;
        int32_t width, height;
        std::vector<std::string> lines;
    } rows[] = {
        {"LF", u"one\nthree", std::max(ow, tw), oh + th, {"one", "three"}},
        {"CR LF", u"one\r\nthree", std::max(ow, tw), oh + th, {"one", "three"}},
        {"CR", u"one\rthree", std::max(ow, tw), oh + th, {"one", "three"}},
        {"CR LF beside a lone LF", u"one\r\nthree\nx", 0, 0, {"one", "three\\u000Ax"}},
        {"empty", u"", sw, sh, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetClickTextText(text, ZTString(std::u16string_view(row.raw)));
        SRect extent;
        ASSERT_TRUE(GetClickTextExtent(text, extent));
        // A width of 0 in the table marks the row whose extent is not compared; its drawn lines
        // still are.
        if (row.width) {
            EXPECT_EQ(extent, (SRect{0, 0, row.width, row.height}));
            SSize fit;
            ASSERT_TRUE(text->HasPreferredSize());
            text->GetCachedPreferredSize(fit);
            EXPECT_EQ(fit.width, row.width);
            EXPECT_EQ(fit.height, row.height);
        }
        const auto calls = DrawCalls(*text, 1);
        ASSERT_EQ(calls.size(), row.lines.size());
        // The block of lines is centred in the view's height of 60. Two lines of 15 give an extent
        // of 30, so they are drawn at 15 and 30.
        int32_t y = (60 - extent.bottom) / 2;
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i], "Fitted '" + row.lines[i] + "' 0 " + std::to_string(y) + " 200 " +
                                    std::to_string(y + sh) + " 5 1 " + Color(Entry(7)) + " 255");
            y += sh;
        }
    }
    // The empty text still measures as one line.
    SSize fit;
    // Relies on the empty row being the last of the table, since the view still holds its text
    // here. The size is that of a single space.
    ASSERT_TRUE(text->HasPreferredSize());
    text->GetCachedPreferredSize(fit);
    EXPECT_EQ(fit.width, sw);
    EXPECT_EQ(fit.height, sh);
}

TEST_F(ClickTextTest, ColoursAndTheUnderlinedFont) {
    SetClickTextText(text, ZTString("link"));
    text->SetStyle(u'l');
    // Cut from the alignment number on, so the check covers flags and colour but not the position,
    // which depends on the font.
    EXPECT_EQ(DrawCalls(*text, 1)[0].substr(DrawCalls(*text, 1)[0].find(" 5 ")), " 5 17 " + Color(Entry(7)) + " 255");
    EXPECT_NE(DrawCalls(*text, 1 | 8)[0].find(" 5 9 "), std::string::npos) << "cues shown";
    text->SetStyle(0);
    text->SetEnabled(false);
    ZTRGBColor mixed;
    // The disabled colour is the text colour mixed with the face colour, Entry(5).
    MixColors96(mixed, Entry(7), Entry(5));
    EXPECT_NE(DrawCalls(*text, 1)[0].find(Color(mixed) + " 255"), std::string::npos) << "disabled: 96 of 255";
    text->SetEnabled(true);
    const ZTRGBColor own(uint8_t(1), uint8_t(2), uint8_t(3));
    // Both colours are the same, so the check holds whichever of the two the current state picks.
    SetClickTextColors(text, own, own);
    EXPECT_NE(DrawCalls(*text, 1)[0].find(Color(own) + " 255"), std::string::npos);
    // The font is the interface font with the underline added; an underlined font is kept as given.
    const auto font = GetClickTextFont(text);
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->GetStyle() & ZTFont::kStyleUnderline);
    // The underline is put on a separate font; the shared interface font, which other controls
    // draw with, must stay without it.
    EXPECT_FALSE(GetFont(FontIdInterface)->GetStyle() & ZTFont::kStyleUnderline);
    auto underlined = std::make_shared<ZTFont>(*font);
    SetClickTextFont(text, underlined);
    // Compares the pointers: a font that already has the underline is used itself, not a changed
    // copy.
    EXPECT_EQ(GetClickTextFont(text), underlined);
    // For a view of another kind the answer falls back to the interface font.
    EXPECT_EQ(GetClickTextFont(ZTView::Create()), GetFont(FontIdInterface));
}

TEST_F(ClickTextTest, AClickCarriesThePressModifiers) {
    SetClickTextText(text, ZTString("link"));
    std::vector<std::string> log;
    auto c = text->ConnectSenderHandler(
        [&](ZTEvent& e) -> uint32_t {
            // Starting at -1 makes a parameter that the event does not carry visible in the log.
            int64_t m = -1, s = -1;
            e.GetParameters().GetInt64Value(kParamClickTextModifiers, m);
            e.GetParameters().GetInt64Value(kParamClickTextInputSource, s);
            log.push_back(std::to_string(m) + " " + std::to_string(s));
            return 1;
        },
        kNotifyClickTextClicked);
    // Press and release differ in both values, 2 and 4 against 4 and 1. The log "2 4" can
    // therefore come from the press alone. The release is two units further right but still inside
    // the view.
    Mouse(*text, LeftButtonDownEvent, 10, 10, 2, 4);
    Mouse(*text, LeftButtonUpEvent, 12, 10, 4, 1);
    EXPECT_EQ(sashtest::Join(log), "2 4");
    // Released outside: no click.
    Mouse(*text, LeftButtonDownEvent, 10, 10, 1, 1);
    // 300 lies beyond the view's width of 200. The log keeps its single entry, and the stored
    // press is cleared all the same, so its modifiers do not leak into a later click.
    Mouse(*text, LeftButtonUpEvent, 300, 10, 0, 1);
    EXPECT_EQ(sashtest::Join(log), "2 4");
    EXPECT_EQ(text->GetPressOrigin().modifiers, 0u) << "a release clears the press";
    c.disconnect();
}

} // namespace clicktexttest
