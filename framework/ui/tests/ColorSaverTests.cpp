/*
 * Checks how a colour saver keeps one primary form exactly and derives the RGB, CMYK, HSV and HLS
 * forms from it when asked. The fixture can supply a colour management object with an RGB and a
 * CMYK profile; without one, the CMYK conversions answer zeros in both directions. GetValidForms
 * is a mask of the forms held at the moment, so the tests read it around setters and getters to
 * see what was stored and what was dropped.
 */
#include <gtest/gtest.h>

#include "framework/graphics/ZTColorConversion.h"
#include "framework/graphics/color/ZTColorManagement.h"
#include "framework/graphics/tests/ColorTestKit.h"
#include "framework/ui/color/ZTColorSaver.h"

using namespace Zantor;

namespace {

class ColorSaverTest : public colortest::ColorFixture {
protected:
    std::shared_ptr<ZTColorManagement> Pair() {
        auto cm = std::make_shared<ZTColorManagement>();
        cm->SetModuleKind(2);
        cm->SetFirstProfile(colortest::Profile("sRGB.icc"));
        cm->SetSecondProfile(colortest::Profile("default_cmyk.icc"));
        // An ASSERT cannot stand in a function that returns a value, so a failed Prepare is
        // recorded and the object is still returned.
        EXPECT_TRUE(cm->Prepare());
        return cm;
    }
};

const ZTRGBColor kBlack(uint8_t(0), uint8_t(0), uint8_t(0));

} // namespace

TEST_F(ColorSaverTest, ANewSaverIsRGBBlackAndCMYKNeedsColourManagement) {
    ZTColorSaver saver;
    EXPECT_EQ(saver.GetPrimaryForm(), ColorFormRGB);
    EXPECT_EQ(saver.GetValidForms(), 1u);
    ZTRGBColor rgb;
    // Starts with non-zero inks so that the zeros expected below prove that GetCMYK wrote a
    // result.
    ZTCMYKColor cmyk(1u, 2u, 3u, 4u);
    ZTHSVColor hsv;
    ZTHLSColor hls;
    saver.GetRGB(rgb);
    saver.GetCMYK(cmyk);
    saver.GetHSV(hsv);
    saver.GetHLS(hls);
    EXPECT_EQ(rgb, kBlack);
    EXPECT_EQ(cmyk, ZTCMYKColor(0u, 0u, 0u, 0u));
    EXPECT_EQ(hsv, RGBToHSV(kBlack));
    EXPECT_EQ(hls, RGBToHLS(kBlack));
    // The mask grows from 1 to 15, one bit for each of the four forms, because a getter stores
    // what it derived.
    EXPECT_EQ(saver.GetValidForms(), 15u);
}

TEST_F(ColorSaverTest, TheFormLastSetIsKeptExactlyAndTheOthersGoThroughRGB) {
    ZTColorSaver saver;
    const ZTCMYKColor typed(0x12345678u, 0u, 0x80000000u, 0x01010101u);
    saver.SetCMYK(typed);
    ZTCMYKColor cmyk;
    ZTRGBColor rgb;
    saver.GetCMYK(cmyk);
    saver.GetRGB(rgb);
    EXPECT_EQ(cmyk, typed);
    EXPECT_EQ(rgb, kBlack) << "no colour management: a CMYK colour answers black";

    const ZTHSVColor hue(0x40000000u, 0xC0000000u, 0xA0000000u);
    saver.SetHSV(hue);
    saver.GetRGB(rgb);
    saver.SetRGB(rgb);  // the value it already answers: the primary form stays HSV
    ZTHSVColor hsv;
    saver.GetHSV(hsv);
    EXPECT_EQ(saver.GetPrimaryForm(), ColorFormHSV);
    EXPECT_EQ(hsv, hue);
    ZTHLSColor hls;
    saver.GetHLS(hls);
    EXPECT_EQ(hls, RGBToHLS(HSVToRGB(hue))) << "HLS comes through RGB, not straight from HSV";

    // A value other than the one already answered takes over as primary and drops the other stored
    // forms.
    saver.SetRGB(ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)));
    EXPECT_EQ(saver.GetPrimaryForm(), ColorFormRGB);
    EXPECT_EQ(saver.GetValidForms(), 1u);
}

TEST_F(ColorSaverTest, ColourManagementRecomputesTheDependentFormsAndIsShared) {
    auto cm = Pair();
    ZTColorSaver rgbSaver;
    const ZTRGBColor orange(uint8_t(255), uint8_t(128), uint8_t(0));
    rgbSaver.SetRGB(orange);
    ZTCMYKColor before, after;
    rgbSaver.GetCMYK(before);
    EXPECT_EQ(before, ZTCMYKColor(0u, 0u, 0u, 0u));
    // The zeros stored by the GetCMYK above must be dropped here, or the next call would answer
    // them again.
    rgbSaver.SetColorManagement(cm);
    rgbSaver.GetCMYK(after);
    EXPECT_EQ(after, RGBToCMYK(orange, cm));
    EXPECT_NE(after, before);

    ZTColorSaver cmykSaver;
    const ZTCMYKColor typed(0x20000000u, 0x90000000u, 0xF0000000u, 0x10000000u);
    cmykSaver.SetCMYK(typed);
    ZTRGBColor rgb;
    cmykSaver.GetRGB(rgb);
    EXPECT_EQ(rgb, kBlack);
    cmykSaver.SetColorManagement(cm);
    // Only the CMYK bit is left: the black RGB derived without management is gone and the primary
    // form stays.
    EXPECT_EQ(cmykSaver.GetValidForms(), 2u);
    cmykSaver.GetRGB(rgb);
    EXPECT_EQ(rgb, CMYKToRGB(typed, cm));
    ZTCMYKColor cmyk;
    cmykSaver.GetCMYK(cmyk);
    EXPECT_EQ(cmyk, typed) << "the typed CMYK stays exactly what was typed";

    ZTColorSaver copy(cmykSaver);
    // Compares pointers: the copy refers to the same management object, not to one of its own.
    EXPECT_EQ(copy.GetColorManagement(), cm);
}
