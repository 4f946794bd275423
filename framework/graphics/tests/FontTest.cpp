/*
 * Checks how a face name, a size in points, style bits and an optional resolution become a
 * LOGFONTW, a GDI handle and a GDI+ font, and then covers the system font table and the font
 * manager. The attribute tests build a ZTFont, let GetLegacyFont make the platform font and read
 * it back through LogFontOf, so they compare what GDI holds and not what was passed in. Error
 * cases are compared by number through CodeOf. GDI+ and the font manager live outside any one
 * font, so their tests follow a whole life: before the start, while running, and after shutdown.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "framework/foundation/ZTException.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/graphics/text/ZTGdiplus.h"
#include "framework/graphics/text/ZTLegacyFont.h"
#include "win32compat/testing/TestSettings.h"

namespace {

using namespace Zantor;

using w32c::testsettings::ScopedDesktop;
using w32c::testsettings::ScopedSetting;

// Reads the attributes back from the GDI handle. Without a platform font it records a failure and
// returns an all-zero structure, so the calling test goes on instead of reading through a null
// pointer.
LOGFONTW LogFontOf(const ZTFont& font) {
    LOGFONTW lf{};
    ZTFont::ZTLegacyFont* legacy = font.GetLegacyFont();
    EXPECT_NE(legacy, nullptr);
    if (legacy) {
        // GetObjectW returns the number of bytes it stored: five LONGs (20), eight single-byte
        // fields (8) and 32 UTF-16 units of face name (64) make 92.
        EXPECT_EQ(GetObjectW(legacy->fontHandle, sizeof lf, &lf), 92);
    }
    return lf;
}

// Turns an expected exception into a number that EXPECT_EQ can compare. The -1 means nothing was
// thrown and differs from the codes 1 and 2 expected here; an exception of another type passes
// through and fails the test.
int CodeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ZTException& e) {
        return e.GetCode();
    }
    return -1;
}

TEST(FontTest, PixelHeightComesFromTheScreenOrTheGivenResolution) {
    struct Case {
        const char* desktop;
        double size;
        std::optional<double> resolution;
        LONG height;
    };
    const Case cases[] = {{"1920x1080@96", 12, std::nullopt, -16}, {"1920x1080@96", 12, 72.0, -12},
                          {"1920x1080@96", 9, std::nullopt, -12},  {"1920x1080@96", 8, std::nullopt, -10},
                          {"1920x1080@144", 9, std::nullopt, -18}, {"1920x1080@144", 8.5, 100.0, -11}};
    for (const Case& c : cases) {
        ScopedDesktop desktop(c.desktop);
        ZTFont font = c.resolution ? ZTFont(ZTString("DejaVu Sans"), c.size, 0, *c.resolution)
                                   : ZTFont(ZTString("DejaVu Sans"), c.size, 0);
        LOGFONTW lf = LogFontOf(font);
        EXPECT_EQ(lf.lfHeight, c.height) << c.desktop << " " << c.size;
        // Without a given resolution the font must report the desktop's. The -18 row is the one
        // such case at 144, so its height picks the expected value; a new row at another desktop
        // resolution needs this line changed too.
        EXPECT_EQ(font.GetLegacyFont()->resolution, c.resolution ? *c.resolution : (c.height == -18 ? 144.0 : 96.0));
    }
}

// Sizes from outside (pasted or stored text) may be anything: the platform font's height stays within what
// a font is realised at, and a size that is no number asks for the default height.
TEST(FontTest, SizesPastAnyScreenGiveTheLargestHeightAndNoNumberTheDefault) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // The limit of 16384 pixels is reached exactly at 12288 points, as 12288 * 96 / 72 = 16384.
    // One point more would give 16385 and is held at the limit. Negative sizes flip the sign and
    // are held at +16384, and infinities behave like very large sizes.
    const std::pair<double, LONG> cases[] = {{12, -16},       {12288, -16384}, {12289, -16384}, {1e300, -16384},
                                             {inf, -16384},   {-2.6e289, 16384}, {-inf, 16384},  {nan, 0}};
    for (const auto& [size, height] : cases) {
        LOGFONTW lf;
        ASSERT_TRUE(ZTFont::ZTLegacyFont::MakeLogFont(lf, ZTString("DejaVu Sans"), size, 0, 96.0)) << size;
        EXPECT_EQ(lf.lfHeight, height) << size;
    }
}

TEST(FontTest, StyleBitsBecomeLogicalFontAttributes) {
    ZTFont font(ZTString("DejaVu Sans"), 10, ZTFont::kStyleBold | ZTFont::kStyleItalic | ZTFont::kStyleUnderline |
                                                 ZTFont::kStyleStrikeout | ZTFont::kStyleTurned);
    LOGFONTW lf = LogFontOf(font);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfStrikeOut, 1);
    // Escapement counts tenths of a degree, so a turned font is rotated by 180 degrees. The
    // orientation stays 0 all the same.
    EXPECT_EQ(lf.lfEscapement, 1800);
    EXPECT_EQ(lf.lfOrientation, 0);
    EXPECT_EQ(lf.lfOutPrecision, 3);
    EXPECT_EQ(lf.lfClipPrecision, 2);
    EXPECT_EQ(lf.lfQuality, 1);
    EXPECT_EQ(lf.lfPitchAndFamily, 0x32);
    EXPECT_EQ(font.GetLegacyFont()->vertical, 0);
    EXPECT_EQ(font.GetLegacyFont()->gdiOnly, 0);

    ZTFont gdiOnly(ZTString("DejaVu Sans"), 10, ZTFont::kStyleGdiOnly);
    EXPECT_EQ(LogFontOf(gdiOnly).lfWeight, FW_NORMAL);
    EXPECT_EQ(gdiOnly.GetLegacyFont()->gdiOnly, 1);
}

// A vertical font gets "@" before its name unless the name already starts with one or is empty.
// Its escapement is 270 degrees in tenths, and the turned style adds its 1800 on top: 2700 + 1800
// = 4500, not reduced to a single full turn.
TEST(FontTest, VerticalFontsGetOneAtSignAndTheirEscapement) {
    struct Case {
        const char* face;
        int style;
        const char16_t* expected;
        LONG escapement;
    };
    const Case cases[] = {{"IPAGothic", ZTFont::kStyleVertical, u"@IPAGothic", 2700},
                          {"@IPAGothic", ZTFont::kStyleVertical, u"@IPAGothic", 2700},
                          {"", ZTFont::kStyleVertical, u"", 2700},
                          {"IPAGothic", ZTFont::kStyleVertical | ZTFont::kStyleTurned, u"@IPAGothic", 4500}};
    for (const Case& c : cases) {
        ZTFont font(ZTString(c.face), 10, c.style);
        LOGFONTW lf = LogFontOf(font);
        EXPECT_EQ(std::u16string(lf.lfFaceName), c.expected) << c.face;
        EXPECT_EQ(lf.lfEscapement, c.escapement) << c.face;
        EXPECT_EQ(font.GetLegacyFont()->vertical, 1);
    }
}

TEST(FontTest, NamesThatDoNotFitTheFaceFieldGiveNoPlatformFont) {
    // The face field holds 32 units including the terminator, so 31 characters are the longest
    // name that fits.
    const std::string n31(31, 'a'), n32(32, 'a');
    EXPECT_NE(ZTFont(ZTString(n31.c_str()), 10, 0).GetLegacyFont(), nullptr);
    EXPECT_EQ(ZTFont(ZTString(n32.c_str()), 10, 0).GetLegacyFont(), nullptr);
    // The "@" of a vertical name would push 31 units past the field.
    EXPECT_EQ(ZTFont(ZTString(n31.c_str()), 10, ZTFont::kStyleVertical).GetLegacyFont(), nullptr);
    // Also 31 units, but the "@" is already there and no second one is added, so this name still
    // fits.
    const std::string at31 = "@" + std::string(30, 'a');
    EXPECT_NE(ZTFont(ZTString(at31.c_str()), 10, ZTFont::kStyleVertical).GetLegacyFont(), nullptr);
}

// Compares platform font pointers to see when one is rebuilt. A setter given the value already
// held must leave the pointer alone, while a changed value must lead to a new platform font at the
// next GetLegacyFont.
TEST(FontTest, SettersKeepThePlatformFontOnlyForEqualValues) {
    ZTFont font(ZTString("DejaVu Sans"), 10, 0);
    ZTFont::ZTLegacyFont* first = font.GetLegacyFont();
    ASSERT_NE(first, nullptr);
    font.SetSize(10);
    font.SetStyle(0);
    font.SetFaceName(ZTString("DejaVu Sans"));
    EXPECT_EQ(font.GetLegacyFont(), first);

    ZTFont copy(font);
    EXPECT_EQ(copy.GetLegacyFont(), first);  // shared with the source at copy time
    font.SetSize(11);
    EXPECT_EQ(copy.GetLegacyFont(), first);  // the copy keeps drawing with the old one
    ZTFont::ZTLegacyFont* second = font.GetLegacyFont();
    EXPECT_NE(second, first);
    // 11 points at 96 are 14.67 pixels, cut to 14; the copy still has 10 points, 13.33 cut to 13.
    EXPECT_EQ(LogFontOf(font).lfHeight, -14);
    EXPECT_EQ(LogFontOf(copy).lfHeight, -13);

    font.SetStyle(ZTFont::kStyleBold);
    EXPECT_EQ(LogFontOf(font).lfWeight, FW_BOLD);
    font.SetFaceName(ZTString("dejavu sans"));  // case counts
    EXPECT_EQ(std::u16string(LogFontOf(font).lfFaceName), u"dejavu sans");
}

// A missing GDI+ costs a font only its GDI+ half: the status tells why, and the GDI handle is made
// regardless. The first assertion needs GDI+ to be down on entry, so a test that starts it must
// also stop it.
TEST(FontTest, GdiplusFontFailsBeforeStartAndWorksAfter) {
    ASSERT_FALSE(IsGdiplusStarted());
    ZTFont before(ZTString("DejaVu Sans"), 10, 0);
    EXPECT_EQ(before.GetLegacyFont()->gdiplusStatus, GdiplusNotInitialized);
    EXPECT_EQ(before.GetLegacyFont()->gdiplusFont, nullptr);
    EXPECT_NE(before.GetLegacyFont()->fontHandle, nullptr);
    EXPECT_EQ(StartGdiplus(), Ok);
    // A second start succeeds as well. Each of the two starts is paired with a shutdown below
    // before GDI+ is expected to be down.
    EXPECT_EQ(StartGdiplus(), 0);
    // A new font is needed here, because the first one already made its platform font while GDI+
    // was down.
    ZTFont after(ZTString("DejaVu Sans"), 10, 0);
    EXPECT_EQ(after.GetLegacyFont()->gdiplusStatus, Ok);
    EXPECT_NE(after.GetLegacyFont()->gdiplusFont, nullptr);
    ShutdownGdiplus();
    ShutdownGdiplus();
    EXPECT_FALSE(IsGdiplusStarted());
}

// The three settings fix the face and the base sizes, so the table can list exact numbers. In row
// 5, 8.25 points are 11 pixels at 96 (8.25 * 96 / 72).
TEST(FontTest, SystemFontTable) {
    ScopedSetting ui("QUILVANE_UI_FONT", "DejaVu Sans");
    ScopedSetting menu("QUILVANE_MENU_FONT_SIZE", "12");
    ScopedSetting text("QUILVANE_UI_FONT_SIZE", "9");
    struct Case {
        int index;
        double size;
        int style;
    };
    const Case cases[] = {{1, 16, ZTFont::kStyleBold},
                          {2, 12, 0},
                          {3, 12, 0},
                          {4, 12, 0},
                          {5, 8.25, ZTFont::kStyleGdiOnly},  // -11 pixels at 96
                          {6, 12, 0},
                          {7, 9, 0},
                          {8, 6.75, 0},
                          {9, 12, 0},
                          {10, 9, 0},
                          {11, 9, 0}};
    for (const Case& c : cases) {
        ZTString face;
        // No row expects -1, so an output the call left untouched shows up as a failure.
        double size = -1;
        int style = -1;
        GetSystemFontDescription(face, size, style, c.index);
        EXPECT_DOUBLE_EQ(size, c.size) << c.index;
        EXPECT_EQ(style, c.style) << c.index;
        EXPECT_FALSE(IsEmpty(face)) << c.index;
    }
    ZTString face;
    double size;
    int style;
    // Valid indexes run from 1 to 11; both neighbours of that range and a negative index throw
    // code 1.
    for (int bad : {0, 12, -1}) EXPECT_EQ(CodeOf([&] { GetSystemFontDescription(face, size, style, bad); }), 1);
}

// The registry is created before the manager. Code 1 means there is no manager, and even HasFont
// throws it then instead of answering false; code 2 means the manager runs but does not know the
// identifier.
TEST(FontTest, FontManagerRegistersTheTenStandardFonts) {
    ZTIdentifierRegistry::Create();
    EXPECT_EQ(CodeOf([] { GetFont(FontIdInterface); }), 1);
    EXPECT_EQ(CodeOf([] { HasFont(FontIdInterface); }), 1);
    CreateFontManager();
    const ZTIdentifier* ids[] = {&FontIdSystem,  &FontIdVariable,     &FontIdFixed, &FontIdFixed2, &FontIdInterface,
                                 &FontIdCaption, &FontIdSmallMessage, &FontIdMenu,  &FontIdStatus, &FontIdMessage};
    std::set<uint32_t> distinct;
    for (const ZTIdentifier* id : ids) {
        ASSERT_TRUE(HasFont(*id));
        distinct.insert(id->Get());
        EXPECT_NE(GetFont(*id)->GetLegacyFont(), nullptr);
    }
    EXPECT_EQ(distinct.size(), 10u);
    EXPECT_EQ(GetFont(FontIdInterface)->GetStyle(), ZTFont::kStyleGdiOnly);
    EXPECT_EQ(CodeOf([] { GetFont(0x7FFFFFF0u); }), 2);

    // Registering again replaces; a holder of the old font keeps it.
    std::shared_ptr<ZTFont> old = GetFont(FontIdInterface);
    // Entry 6 has style 0 where the standard interface font has the GDI-only bit, so the style
    // shows which of the two is registered.
    SetSystemFont(FontIdInterface, 6);
    EXPECT_NE(GetFont(FontIdInterface), old);
    EXPECT_EQ(old->GetStyle(), ZTFont::kStyleGdiOnly);
    EXPECT_EQ(GetFont(FontIdInterface)->GetStyle(), 0);
    ZTFont mine(ZTString("DejaVu Serif"), 20, 0);
    // The manager must hold an object of its own and not the address of the caller's, since this
    // font is a local variable.
    SetFont(FontIdMenu, mine);
    EXPECT_NE(GetFont(FontIdMenu).get(), &mine);
    EXPECT_EQ(GetFont(FontIdMenu)->GetSize(), 20);
    DeleteFontManager();
    EXPECT_EQ(CodeOf([] { GetFont(FontIdMenu); }), 1);
}

} // namespace
