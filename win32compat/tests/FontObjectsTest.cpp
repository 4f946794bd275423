/*
 * Checks fonts on three paths: GDI font objects read back as LOGFONTW records, the window fonts
 * reported by SystemParametersInfoW, and GDI+ fonts made from a LOGFONTW. Font names, the menu
 * size and the desktop come from scoped settings, which must be in place before the call that
 * depends on them. Record sizes are written as plain numbers, so a change in structure layout
 * fails here.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "win32compat/Windows.h"
#include "win32compat/gdi/Gdiplus.h"
#include "win32compat/testing/TestSettings.h"

namespace {

using w32c::testsettings::ScopedDesktop;
using w32c::testsettings::ScopedSetting;

std::u16string Face(const LOGFONTW& lf) { return std::u16string(lf.lfFaceName); }

TEST(FontObjectsTest, StockFontsAnswerTheirLogicalFontsOf92Bytes) {
    ScopedSetting ui("QUILVANE_UI_FONT", "IPAGothic");
    ScopedSetting fixed("QUILVANE_FIXED_FONT", "DejaVu Sans Mono");
    struct Case {
        int index;
        LONG height;
        LONG weight;
        const char16_t* face;
    };
    // A positive height is that of the whole character cell, a negative one that of the characters
    // alone, so the sign is part of the expected value.
    const Case cases[] = {{SYSTEM_FONT, 16, FW_BOLD, u"IPAGothic"},
                          {ANSI_VAR_FONT, 12, FW_NORMAL, u"IPAGothic"},
                          {ANSI_FIXED_FONT, 12, FW_NORMAL, u"DejaVu Sans Mono"},
                          {DEFAULT_GUI_FONT, -11, FW_NORMAL, u"IPAGothic"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        HGDIOBJ stock = GetStockObject(c.index);
        ASSERT_NE(stock, nullptr);
        // A null buffer asks for the size only: five LONGs (20), eight single bytes and 32 face
        // characters of two bytes (64) make 92.
        EXPECT_EQ(GetObjectW(stock, 0, nullptr), 92);
        LOGFONTW lf{};
        ASSERT_EQ(GetObjectW(stock, sizeof lf, &lf), 92);
        EXPECT_EQ(lf.lfHeight, c.height);
        EXPECT_EQ(lf.lfWeight, c.weight);
        EXPECT_EQ(Face(lf), c.face);
        EXPECT_TRUE(DeleteObject(stock));  // stock objects survive deletion
        EXPECT_EQ(GetObjectW(stock, sizeof lf, &lf), 92);
    }
    LOGFONTW lf{};
    EXPECT_EQ(GetObjectW(GetStockObject(WHITE_BRUSH), sizeof lf, &lf), 0);
}

TEST(FontObjectsTest, CreatedFontsReadBackAndSelectIntoContexts) {
    LOGFONTW lf{};
    lf.lfHeight = -13;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    std::u16string face = u"DejaVu Serif";
    // The copy brings no terminator; the zeroed record supplies it. Zeroing also fixes the unused
    // bytes of the name, which the memcmp below compares.
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    ASSERT_NE(font, nullptr);
    LOGFONTW back{};
    ASSERT_EQ(GetObjectW(font, sizeof back, &back), 92);
    EXPECT_EQ(std::memcmp(&lf, &back, sizeof lf), 0);
    EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);

    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    // A new context holds the system font. The created font is swapped out again before both are
    // deleted, since a font should not be deleted while a context has it selected.
    HGDIOBJ previous = SelectObject(dc, font);
    EXPECT_EQ(previous, GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(SelectObject(dc, previous), font);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(font));
    // Unlike a stock font, a created one is gone after deletion, and its old handle answers 0.
    EXPECT_EQ(GetObjectW(font, sizeof back, &back), 0);
}

// captionHeight is the expected height of the message and status fonts too.
struct MetricsCase {
    const char* desktop;
    const char* menuPoints;
    LONG menuHeight;
    LONG captionHeight;
};

TEST(FontObjectsTest, NonClientFontsFollowTheSettingsAndTheScreenResolution) {
    // The height is points times resolution over 72, negated: 12 points at 144 give -24, and 9
    // points at 96 give -12. The menu setting leaves the other fonts at 9 points, and a size that
    // is not a number falls back to 9.
    const MetricsCase cases[] = {{"1920x1080@96", "9", -12, -12},
                                 {"1920x1080@96", "12", -16, -12},
                                 {"1920x1080@144", "9", -18, -18},
                                 {"1920x1080@144", "12", -24, -18},
                                 {"1920x1080@96", "bad", -12, -12}};
    ScopedSetting ui("QUILVANE_UI_FONT", "DejaVu Sans");
    for (const MetricsCase& c : cases) {
        SCOPED_TRACE(std::string(c.desktop) + " " + c.menuPoints);
        ScopedDesktop desktop(c.desktop);
        ScopedSetting menu("QUILVANE_MENU_FONT_SIZE", c.menuPoints);
        // The shorter record ends before iPaddedBorderWidth. The structure is zeroed, so a 0 there
        // shows that the call did not write past the 500 bytes it was told of.
        for (UINT size : {500u, 504u}) {
            NONCLIENTMETRICSW m{};
            m.cbSize = size;
            ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, size, &m, 0));
            EXPECT_EQ(m.lfMenuFont.lfHeight, c.menuHeight);
            EXPECT_EQ(m.lfCaptionFont.lfHeight, c.captionHeight);
            EXPECT_EQ(m.lfMessageFont.lfHeight, c.captionHeight);
            EXPECT_EQ(m.lfStatusFont.lfHeight, c.captionHeight);
            EXPECT_EQ(Face(m.lfMenuFont), u"DejaVu Sans");
            EXPECT_EQ(m.iPaddedBorderWidth, size == 504 ? GetSystemMetrics(SM_CXPADDEDBORDER) : 0);
        }
    }
}

TEST(FontObjectsTest, NonClientMetricsRefuseOtherRecordSizes) {
    NONCLIENTMETRICSW m{};
    m.cbSize = 440;
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 440, &m, 0));
    m.cbSize = 504;
    // Both sizes are accepted by themselves, but the one in the record and the one passed to the
    // call must agree.
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 500, &m, 0));
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 504, nullptr, 0));
}

TEST(FontObjectsTest, GdiplusFontsNeedAStartedGdiplus) {
    LOGFONTW lf{};
    lf.lfHeight = -12;
    HDC screen = GetDC(nullptr);
    // A made-up non-null value, so the null below proves that the failing call resets the result.
    GpFont* font = reinterpret_cast<GpFont*>(1);
    EXPECT_EQ(GdipCreateFontFromLogfontW(screen, &lf, &font), GdiplusNotInitialized);
    EXPECT_EQ(font, nullptr);

    ULONG_PTR token = 0;
    GdiplusStartupInput input;
    input.GdiplusVersion = 2;
    // The refused start leaves GDI+ stopped, so it needs no shutdown of its own.
    EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), UnsupportedGdiplusVersion);
    input.GdiplusVersion = 1;
    ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
    ASSERT_EQ(GdipCreateFontFromLogfontW(screen, &lf, &font), Ok);
    LOGFONTW back{};
    EXPECT_EQ(GdipGetLogFontW(font, nullptr, &back), Ok);
    EXPECT_EQ(back.lfHeight, -12);
    // The font is deleted while GDI+ is still running; after the shutdown, making a font is
    // refused just as it was before the start.
    EXPECT_EQ(GdipDeleteFont(font), Ok);
    GdiplusShutdown(token);
    EXPECT_EQ(GdipCreateFontFromLogfontW(screen, &lf, &font), GdiplusNotInitialized);
    ReleaseDC(nullptr, screen);
}

} // namespace
