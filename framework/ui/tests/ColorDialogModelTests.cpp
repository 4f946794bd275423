// The colour dialog's model over a tree of real edit boxes and a chip: exact field numbers and hex text
// against a rational model, the other groups against the standard library's conversions, entries in one
// group reaching the others without rewriting the group typed in.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>

#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/graphics/ZTColorConversion.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/ui/app/ZTIntegerSettings.h"
#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTTimer.h"
#include "framework/ui/color/ZTColorChipCtrl.h"
#include "framework/ui/color/ZTColorPickerCtrl.h"
#include "framework/ui/color/ZTColorSet.h"
#include "framework/ui/color/ZTColorPickerDialogBoxImpl.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/tests/ControlsTestKit.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;

namespace {

int32_t English() { return 3; }

std::string Units(const ZTString& s) { return testkit::Units(s); }

// Builds the view tree the model works on: one edit box for each channel record, the hex field and
// the chip, all found by identifier. The model is not connected to the edit boxes, so the tests
// call its handlers themselves, as the dialog would after an entry.
class ColorDialogModelTest : public controltest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        InstallPlatformServices();
        UseScreenScale(1);
        SetResourceLanguage(&English);
        InstallResourceServices();
        InstallResourceImageServices();
        ZTResourceManager::Create();
        CreateCursorTable();
        // Identifier and limits come from the channel records, the same ones Fields reads, so the
        // tree follows when a record changes.
        for (const auto& info : GetColorChannelInfos()) {
            auto box = AddField(info.fieldId);
            SetEditBoxMinimum(box, ZTRational(info.fieldMinimum));
            SetEditBoxMaximum(box, ZTRational(info.fieldMaximum));
        }
        AddField(ColorHexFieldId);
        // The chip opens with a default colour, which reads as black.
        // APressOnTheChipReappliesTheOpeningColour relies on that.
        auto chip = ZTColorChipCtrl::Create(ZTColorSaver());
        chip->SetIdentifier(ColorChipViewId);
        chip->SetFrame(SRect{0, 0, 40, 40});
        root->AddSubview(chip);
        model.SetRootView(root);
        // A chip also sends this notice when its colour is set by code, so the model's own write
        // to the chip comes back through here while SetColor is running. The model has to ignore
        // it then, or it would apply its own output as a new choice.
        chipNotice = chip->ConnectSenderHandler(
            [this](ZTEvent&) {
                model.OnChipColorChanged();
                return 0u;
            },
            ZTColorChipCtrl::ColorChangedId);
    }
    void TearDown() override {
        chipNotice.disconnect();
        DestroyCursorTable();
        DestroyResourceManager();
        SetResourceImageServices(SResourceImageServices{});
        SetResourceLanguage(nullptr);
        ControlTest::TearDown();
    }
    // All fields share one frame. That does no harm because these tests reach them by identifier
    // and never by position.
    std::shared_ptr<ZTView> AddField(uint32_t id) {
        auto box = ZTEditBox::Create();
        box->SetIdentifier(id);
        box->SetFrame(SRect{0, 0, 60, 20});
        root->AddSubview(box);
        return box;
    }
    std::shared_ptr<ZTView> View(uint32_t id) { return root->FindViewById(id); }
    std::string Text(uint32_t id) {
        ZTString s;
        GetEditBoxText(View(id), s);
        return Units(s);
    }
    // The numbers of a run of records, space separated.
    std::string Fields(int32_t first, int32_t count) {
        // Joins the field texts in record order, for example "200 0 0" for the three records from
        // ChannelR.
        std::string out;
        for (int32_t i = first; i < first + count; ++i)
            out += (out.empty() ? "" : " ") + Text(GetColorChannelInfos()[size_t(i)].fieldId);
        return out;
    }
    // Only puts the text in the box. The model learns of it when the test calls the matching
    // handler, so several fields can be filled before one call applies them together.
    void Type(uint32_t id, const std::string& text) { SetEditBoxText(View(id), ZTString(text.c_str())); }
    void Type(uint32_t id, const std::u16string& text) {
        SetEditBoxText(View(id), ZTString(text.data(), int32_t(text.size())));
    }
    ZTRGBColor ChipRGB() {
        ZTColorSaver c = GetColorChipColor(View(ColorChipViewId));
        ZTRGBColor rgb;
        c.GetRGB(rgb);
        return rgb;
    }

    ZTColorPickerDialogBoxImpl model;
    boost::signals2::connection chipNotice;
};

// Takes channels at full 32-bit range, not bytes: 0x40404040 is 64 of 255, while a plain 1 is
// practically black.
ZTColorSaver RgbSaver(uint32_t r, uint32_t g, uint32_t b) {
    ZTColorSaver c;
    c.SetRGB(ZTRGBColor(r, g, b));
    return c;
}

// Exact numbers and hex by fractions; hue groups by colorsys, printed as reals.
const char* kModel = R"PY(
import sys, colorsys
from fractions import Fraction as F
FULL = 4294967295
def rnd(x):
    # halves away from zero
    return int(x + F(1, 2)) if x >= 0 else -int(-x + F(1, 2))
for line in sys.stdin:
    r, g, b = (int(v) for v in line.split())
    nums = [rnd(F(255 * c, FULL)) for c in (r, g, b)]
    top = [rnd(F(c, FULL) * FULL) >> 24 for c in (r, g, b)]
    h, s, v = colorsys.rgb_to_hsv(r / FULL, g / FULL, b / FULL)
    hh, l, ss = colorsys.rgb_to_hls(r / FULL, g / FULL, b / FULL)
    print(' '.join(str(n) for n in nums), '%02X%02X%02X' % tuple(top),
          '%.6f %.6f %.6f %.6f %.6f %.6f' % (h * 360, s * 100, v * 100, hh * 360, l * 100, ss * 100))
)PY";

// Hue numbers are circular: 360 and 0 are one place.
bool Near(double got, double want, bool hue) {
    // A field holds a whole number and the model a real one, so they may differ by up to 1, plus a
    // little slack for floating point.
    double d = std::abs(got - want);
    // Takes the shorter way round the circle: a field of 0 against a wanted 359.8 is 0.2 apart,
    // not 359.8.
    if (hue) d = std::min(d, 360 - d);
    return d <= 1.0 + 1e-9;
}

} // namespace

TEST(ColorDialogRounding, RatiosScaleWithoutOverflowAndRoundHalvesAwayFromZero) {
    const uint32_t full = 0xFFFFFFFFu;
    // The plain product of these two numbers is close to 2 to the power 64 and does not fit a
    // signed 64-bit integer. The scaling must still give the exact result.
    EXPECT_EQ(ScaleColorRatio(full, ZTColorRatio(int64_t(0xFFFFFFFEu), int64_t(full))), int64_t(0xFFFFFFFEu));
    EXPECT_EQ(ScaleColorRatio(full, ZTColorRatio(1)), int64_t(full));
    EXPECT_EQ(ScaleColorRatio(255, ZTColorRatio(1, 2)), 128) << "127.5 rounds up";
    EXPECT_EQ(ScaleColorRatio(-255, ZTColorRatio(1, 2)), -128) << "and -127.5 down";
    // This ratio lies just under one half, so 255 times it is slightly below 127.5 and gives 127,
    // where the exact half above gives 128. Going through a less precise type could lose the
    // difference.
    EXPECT_EQ(ScaleColorRatio(255, ZTColorRatio(int64_t(0x7FFFFFFF), int64_t(full))), 127);
    const auto& a = GetColorChannelInfos()[ChannelLabA];
    EXPECT_EQ(a.ToNumber(ZTColorRatio(0)), -128);
    EXPECT_EQ(a.ToNumber(ZTColorRatio(1)), 127);
    // The scaled part is rounded before the minimum is added: 127.5 becomes 128, and -128 + 128 is
    // 0. Rounding the sum -0.5 away from zero would give -1 instead.
    EXPECT_EQ(a.ToNumber(ZTColorRatio(1, 2)), 0) << "-128 + 127.5 rounded away from zero";
    // The way back subtracts the minimum and divides by the span of 255, so the two ends give
    // exactly 0 and 1.
    EXPECT_EQ(a.ToRatio(-128), ZTColorRatio(0));
    EXPECT_EQ(a.ToRatio(127), ZTColorRatio(1));
}

TEST(ColorDialogRounding, HexEntries) {
    // Three digits are doubled one by one, so F0A becomes FF00AA. Other short entries are read as
    // a plain number, so 1234 becomes 001234. Full-width characters count as digits. A wrong
    // character within the first six refuses the entry, while everything after the sixth is
    // dropped unread.
    struct Case {
        std::u16string text;
        bool taken;
        uint32_t rgb;
    } cases[] = {
        {u"abc", true, 0xAABBCC},
        {u"ABC", true, 0xAABBCC},
        {u"\uFF41\uFF22\uFF43", true, 0xAABBCC},
        {u"\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16", true, 0x123456},
        {u"F0A", true, 0xFF00AA},
        {u"F", true, 0x0000FF},
        {u"1234", true, 0x001234},
        {u"1234567", true, 0x123456},
        {u"12G", false, 0},
        {u"", true, 0},
        {u"12345G", false, 0},
        {u"123456G", true, 0x123456},    // after the sixth, ignored
    };
    for (const Case& c : cases) {
        // A value no case expects, so the empty entry passes only if the parser really writes 0.
        uint32_t v = 0xDEAD;
        const bool taken = ParseColorHexEntry(ZTString(c.text.data(), int32_t(c.text.size())), v);
        EXPECT_EQ(taken, c.taken) << testkit::Units(ZTString(c.text.data(), int32_t(c.text.size())));
        // The value is compared only for accepted entries; nothing here promises what it holds
        // after a refusal.
        if (c.taken) {
            EXPECT_EQ(v, c.rgb);
        }
    }
}

TEST_F(ColorDialogModelTest, FieldsAndHexOfRandomChannelsMatchTheModel) {
    // A fixed seed with a generator whose sequence the standard defines, so every run tests the
    // same colours and a failure can be repeated.
    std::mt19937 random(131);
    // Colours at the rounding edges: 0x80808080 is exactly 128 of 255, and 0x7FFFFFFF falls just
    // short of 127.5 and must show 127. White adds a colour without a hue.
    std::vector<std::array<uint32_t, 3>> colours = {
        {0xFFFFFFFEu, 0xFFFFFFFFu, 0u}, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, {0x80808080u, 0x7FFFFFFFu, 0x01010101u}};
    for (int i = 0; i < 40; ++i) colours.push_back({uint32_t(random()), uint32_t(random()), uint32_t(random())});
    std::vector<std::string> lines;
    for (const auto& c : colours) lines.push_back(std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]));
    const auto want = testkit::RunPython(kModel, lines);
    ASSERT_EQ(want.size(), colours.size());
    for (size_t i = 0; i < colours.size(); ++i) {
        // The second half of each pass leaves the model in HLS, so HSV is chosen again before
        // SetColor writes the hue fields.
        model.SetHueModel(HueModelHSV);
        model.SetColor(RgbSaver(colours[i][0], colours[i][1], colours[i][2]), SourceAll);
        std::istringstream in(want[i]);
        std::string r, g, b, hex;
        double hsv[3], hls[3];
        in >> r >> g >> b >> hex >> hsv[0] >> hsv[1] >> hsv[2] >> hls[0] >> hls[1] >> hls[2];
        // Red, green, blue and hex must match digit for digit because the model computes them in
        // fractions. Only the hue groups, which come from floating point, get the tolerance of
        // Near.
        EXPECT_EQ(Fields(ChannelR, 3), r + " " + g + " " + b) << lines[i];
        EXPECT_EQ(Text(ColorHexFieldId), hex) << lines[i];
        // The circular comparison is used only for the hue, and only when there is some
        // saturation. A grey has no hue and the model prints 0 for it, so its field has to be near
        // 0 itself and not near 360.
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(Near(std::stod(Text(GetColorChannelInfos()[size_t(k)].fieldId)), hsv[k], k == 0 && hsv[1] > 0))
                << lines[i] << " HSV field " << k << ": " << Fields(ChannelH, 3) << " vs " << want[i];
        // Switching the hue model is followed by UpdateHueFields, which rewrites the same three
        // fields from the colour already held. They then stand for hue, lightness and saturation,
        // the order in which the model prints its HLS numbers.
        model.SetHueModel(HueModelHLS);
        model.UpdateHueFields();
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(Near(std::stod(Text(GetColorChannelInfos()[size_t(k)].fieldId)), hls[k], k == 0 && hls[2] > 0))
                << lines[i] << " HLS field " << k << ": " << Fields(ChannelH, 3) << " vs " << want[i];
    }
}

TEST_F(ColorDialogModelTest, TypingInRAppliesItExactlyAndTheOtherGroupsFollow) {
    model.SetColor(RgbSaver(0, 0, 0), SourceAll);
    EXPECT_EQ(Fields(ChannelR, 3), "0 0 0");
    EXPECT_EQ(Fields(ChannelL, 3), "0 0 0");
    Type(0xE0028, "200");
    model.OnRGBFieldChanged();
    // The typed number is kept as an exact fraction. Had it gone through a rounded channel value,
    // this comparison would fail.
    EXPECT_EQ(model.GetRGBRatios()[0], ZTColorRatio(200, 255));
    EXPECT_EQ(Fields(ChannelR, 3), "200 0 0");
    EXPECT_EQ(Text(ColorHexFieldId), "C80000");
    // Pure red has hue 0 and full saturation, and its value is 200 / 255 = 78.4 percent, shown as
    // 78.
    EXPECT_EQ(Fields(ChannelH, 3), "0 100 78");
    EXPECT_EQ(ChipRGB(), ZTRGBColor(uint8_t(200), uint8_t(0), uint8_t(0)));
    EXPECT_NE(Fields(ChannelL, 3), "0 0 0") << "Lab follows";

    // The group typed in is not rewritten: an entry above the range arrives clamped and stays as typed.
    Type(0xE0028, "300");
    model.OnRGBFieldChanged();
    // 300 is limited to the field's maximum of 255, so the ratio is exactly 1 and the hex field
    // shows FF.
    EXPECT_EQ(model.GetRGBRatios()[0], ZTColorRatio(1));
    EXPECT_EQ(Text(0xE0028), "300");
    EXPECT_EQ(Text(ColorHexFieldId), "FF0000");

    // Skipped while the dialog writes, but the hex field still follows the RGB fields.
    model.SetColor(RgbSaver(0, 0, 0), SourceAll);
    EXPECT_EQ(Text(ColorHexFieldId), "000000");
}

TEST_F(ColorDialogModelTest, HueEntriesPassBetweenHueModelsDirectly) {
    model.SetColor(RgbSaver(0, 0, 0), SourceAll);
    // A grey with a hue: through RGB the hue would be lost.
    Type(0xE0019, "120");
    // With saturation 0 the colour is a mid grey, whose RGB channels are all equal and so carry no
    // trace of the 120 degrees.
    Type(0xE001E, "0");
    Type(0xE0023, "50");
    model.OnHueFieldChanged();
    // 120 of 360 degrees as an exact fraction. The colour's primary form becomes HSV, which is
    // what lets the hue survive.
    EXPECT_EQ(model.GetHSVRatios()[0], ZTColorRatio(1, 3));
    EXPECT_EQ(model.GetColor().GetPrimaryForm(), ColorFormHSV);
    model.SetHueModel(HueModelHLS);
    model.UpdateHueFields();
    EXPECT_EQ(Fields(ChannelH, 3), "120 50 0") << "HLS from HSV directly keeps the hue";
    // Half of 255 is 127.5, which rounds up to 128 in all three channels.
    EXPECT_EQ(Fields(ChannelR, 3), "128 128 128");

    // The same fields now belong to HLS, so the second one, which held saturation before, is
    // lightness here and the third is saturation.
    Type(0xE0019, "240");
    Type(0xE001E, "25");
    Type(0xE0023, "100");
    model.OnHueFieldChanged();
    EXPECT_EQ(model.GetColor().GetPrimaryForm(), ColorFormHLS);
    EXPECT_EQ(Fields(ChannelH, 3), "240 25 100") << "not rewritten";
    // Lightness 25 at full saturation gives a largest channel of 0.5 and a smallest of 0. Blue is
    // therefore 127.5, shown as 128 and as 80 in hex.
    EXPECT_EQ(Fields(ChannelR, 3), "0 0 128");
    EXPECT_EQ(Text(ColorHexFieldId), "000080");
}

TEST_F(ColorDialogModelTest, ACmykEntryWithoutColourManagementKeepsItsFieldsAndShowsBlack) {
    // Starts from white, so the zeros expected below must come from the CMYK entry and cannot be
    // left over from the start.
    model.SetColor(RgbSaver(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu), SourceAll);
    EXPECT_EQ(Text(ColorHexFieldId), "FFFFFF");
    Type(0xE0046, "10");
    Type(0xE004A, "20");
    Type(0xE004E, "30");
    Type(0xE0052, "40");
    // One call applies all four fields. The colour stays in CMYK form with its numbers as typed,
    // while each of the other groups shows the black that the failed conversion yields.
    model.OnCMYKFieldChanged();
    EXPECT_EQ(Fields(ChannelC, 4), "10 20 30 40");
    EXPECT_EQ(model.GetColor().GetPrimaryForm(), ColorFormCMYK);
    EXPECT_EQ(Fields(ChannelR, 3), "0 0 0");
    EXPECT_EQ(Text(ColorHexFieldId), "000000");
    EXPECT_EQ(Fields(ChannelL, 3), "0 0 0");
    EXPECT_EQ(ChipRGB(), ZTRGBColor());
}

TEST_F(ColorDialogModelTest, TheHexFieldKeepsItsTextUntilItsEntryFinishes) {
    model.SetColor(RgbSaver(0, 0, 0), SourceAll);
    // The cases build on each other: the refused 12G leaves the colour of the row before it, 170
    // 187 204. Seven digits use the first six, and an empty field means black.
    struct Case {
        std::u16string text;
        const char* rgb;
    } cases[] = {
        {u"abc", "170 187 204"},
        {u"\uFF41\uFF42\uFF43", "170 187 204"},
        {u"12G", "170 187 204"},    // no digit: nothing changes
        {u"1234567", "18 52 86"},
        {u"", "0 0 0"},
    };
    for (const Case& c : cases) {
        Type(ColorHexFieldId, c.text);
        model.OnHexFieldChanged();
        EXPECT_EQ(Fields(ChannelR, 3), c.rgb) << Text(ColorHexFieldId);
        EXPECT_EQ(Text(ColorHexFieldId), Units(ZTString(c.text.data(), int32_t(c.text.size())))) << "kept as typed";
    }
    Type(ColorHexFieldId, u"abc");
    model.OnHexFieldChanged();
    // OnHexFieldChanged applies the entry and leaves the text alone, so typing is not disturbed.
    // OnHexFieldEdited, called when the entry is finished, replaces it with the full six-digit
    // form.
    model.OnHexFieldEdited();
    EXPECT_EQ(Text(ColorHexFieldId), "AABBCC");
    EXPECT_EQ(ChipRGB(), ZTRGBColor(uint8_t(0xAA), uint8_t(0xBB), uint8_t(0xCC)));
}

TEST_F(ColorDialogModelTest, APressOnTheChipReappliesTheOpeningColour) {
    // The chip made in the fixture opened black; the dialog then chose a colour.
    model.SetColor(RgbSaver(0, 0, 0), SourceAll);
    Type(0xE0028, "10");
    model.OnRGBFieldChanged();
    EXPECT_EQ(Fields(ChannelR, 3), "10 0 0");
    auto chip = View(ColorChipViewId);
    // Row 3 is in the upper half of the 40-high chip. The press restores the opening colour there,
    // and the notice reaches the model through the handler connected in SetUp.
    Mouse(*chip, LeftButtonDownEvent, 3, 3);
    EXPECT_EQ(Fields(ChannelR, 3), "0 0 0");
    EXPECT_EQ(Text(ColorHexFieldId), "000000");
    // The model's own writes to the chip are not applied back.
    model.SetColor(RgbSaver(0x40404040u, 0, 0), SourceAll);
    // 0x40404040 is exactly 64 of 255. The chip's notice during this SetColor must not replace the
    // colour being set.
    EXPECT_EQ(Fields(ChannelR, 3), "64 0 0");
}

TEST_F(ColorDialogModelTest, ThePickersColourIsTakenInTheModelOfItsMode) {
    // Timers and application colours are there before the picker is made and go only after the
    // inner block has released it.
    CreateTimerList();
    CreateApplicationColors();
    {
        auto picker = ZTColorPickerCtrl::Create();
        // The model finds the picker under this identifier, in the same way as the fields.
        picker->SetIdentifier(0xE0013);
        root->AddSubview(picker);
        picker->SetFrame(SRect{0, 0, 300, 200});
        auto notice = picker->ConnectSenderHandler(
            [this](ZTEvent&) {
                model.OnPickerColorChanged();
                return 0u;
            },
            ZTColorPickerCtrl::ColorChangedId);
        model.SetColor(RgbSaver(0, 0, 0), SourceAll);
        // Mode 3 (HSV): the picker's HSV colour becomes the HSV ratios, the rest follow.
        const ZTHSVColor hsv(0x55555555u, 0xFFFFFFFFu, 0xFFFFFFFFu);
        // 0x55555555 is exactly one third of the full range, so the hue is 120 degrees, which with
        // full saturation and value gives pure green.
        SetColorPickerHSVColor(picker, hsv);
        model.OnPickerColorChanged();
        // Compares with the hue the picker reports and not with the one handed in, so a small
        // shift inside the picker does not count as an error of the model.
        EXPECT_EQ(model.GetHSVRatios()[0], ZTColorRatio(int64_t(GetColorPickerHSVColor(picker).GetHue()), 4294967295))
            << "exactly what the picker answers";
        EXPECT_EQ(Fields(ChannelR, 3), "0 255 0");
        EXPECT_EQ(Text(ColorHexFieldId), "00FF00");
        EXPECT_EQ(model.GetColor().GetPrimaryForm(), ColorFormHSV);
        // Mode 12 (RGB).
        SetColorPickerMode(picker, 12);
        // In mode 12 the model reads the picker's RGB colour, and the primary form changes from
        // HSV to RGB with it.
        SetColorPickerRGBColor(picker, ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)));
        model.OnPickerColorChanged();
        EXPECT_EQ(Text(ColorHexFieldId), "010203");
        EXPECT_EQ(model.GetColor().GetPrimaryForm(), ColorFormRGB);
        // A mode of no model changes nothing.
        SetColorPickerMode(picker, 2);
        model.OnPickerColorChanged();
        EXPECT_EQ(Text(ColorHexFieldId), "010203");
        picker->RemoveFromParent();
    }
    DestroyApplicationColors();
    DestroyTimerList();
}

TEST_F(ColorDialogModelTest, PickerModesBySamplerAxisAndModel) {
    struct Case {
        int32_t sampler;
        // The axis matters only with sampler 0: sampler 4 gives 18 even with a meaningless axis,
        // while sampler 0 with an unknown one gives -1. The first three axes lead to a different
        // mode in each hue model, the next three to the same mode in all of them.
        uint32_t axis;
        int32_t hsv, hls, lch;
    } cases[] = {
        {0, 0x48787831, 3, 6, 11}, {0, 0x48787832, 4, 8, 10}, {0, 0x48787833, 5, 7, 9},
        {0, 0x52474231, 12, 12, 12}, {0, 0x52474232, 13, 13, 13}, {0, 0x52474233, 14, 14, 14},
        {1, 0x52474231, 1, 0, 2}, {2, 0x48787831, 15, 16, 17}, {3, 0, 18, 18, 18}, {4, 0x12345678, 18, 18, 18},
        {0, 0x48787834, -1, -1, -1},
    };
    for (const Case& c : cases) {
        model.SetSamplerType(c.sampler);
        model.SetAxis(c.axis);
        const int32_t want[3] = {c.hsv, c.hls, c.lch};
        const uint32_t models[3] = {HueModelHSV, HueModelHLS, HueModelLCh};
        for (int m = 0; m < 3; ++m) {
            model.SetHueModel(models[m]);
            EXPECT_EQ(model.GetPickerMode(), want[m]) << c.sampler << " " << std::hex << c.axis << " " << m;
        }
    }
    model.SetHueModel(0x41424344);
    EXPECT_EQ(model.GetPickerMode(), -1);
    model.SetHueModel(HueModelHSV);
    model.SetSamplerType(4);
    // 5 and -1 lie just outside the range 0 to 4, so the 4 set before must remain.
    model.SetSamplerType(5);
    model.SetSamplerType(-1);
    EXPECT_EQ(model.GetSamplerType(), 4) << "out of range: ignored";
}

namespace {

// A settings store in memory with keys of the form "category/key". Tests fill and read the map
// directly to see what the model loads and saves.
class MapSettings : public ZTIntegerSettings {
public:
    std::map<std::string, int64_t> values;
    // A missing key answers false and leaves out untouched. Turning that into 0 is left to
    // LoadSettings.
    bool GetInteger(const ZTString& category, const ZTString& key, int64_t& out) override {
        const auto it = values.find(testkit::Units(category) + "/" + testkit::Units(key));
        if (it == values.end()) return false;
        out = it->second;
        return true;
    }
    bool SetInteger(const ZTString& category, const ZTString& key, int64_t value) override {
        values[testkit::Units(category) + "/" + testkit::Units(key)] = value;
        return true;
    }
};

} // namespace

TEST(ColorDialogSettings, ColourSetsAndStoredChoicesAreCorrectedOnLoad) {
    ZTColorPickerDialogBoxImpl model;
    auto a = MakeColorSet(), b = MakeColorSet(), c = MakeColorSet();
    // The last set of a list becomes the fifth set and the ones before it form the visible list,
    // so three sets leave two.
    model.SetColorSets({a, b, c});
    ASSERT_EQ(model.GetColorSets().size(), 2u);
    EXPECT_EQ(model.GetColorSets()[0], a);
    EXPECT_EQ(model.GetColorSets()[1], b);
    EXPECT_EQ(model.GetFifthSet(), c);
    model.SetColorSets({});
    EXPECT_TRUE(model.GetColorSets().empty());
    EXPECT_EQ(model.GetFifthSet(), c) << "an empty list keeps the fifth set";
    // Puts the two-set list back, which makes 0 and 1 the only valid set indexes for the cases
    // below.
    model.SetColorSets({a, b, c});

    MapSettings store;
    auto loaded = ZTColorPickerDialogBoxImpl::LoadSettings(store);
    EXPECT_EQ(loaded.samplerType, 0);
    EXPECT_EQ(loaded.radioButton, 0) << "missing keys read 0";
    // One model takes the rows in order, so a row can depend on the one before: the wheel value 5
    // in the third row is not accepted and leaves LCh, set by the second. A sampler or set index
    // out of range, such as 7 or -3, falls back to 0.
    struct Case {
        int64_t sampler, wheel, set, radio;
        int32_t wantSampler;
        uint32_t wantModel;
        int64_t wantSet;
        uint32_t wantAxis;
    } cases[] = {
        {2, 1, 1, 4, 2, HueModelHLS, 1, 0x52474232},
        {7, 2, 2, 9, 0, HueModelLCh, 0, 0x52474232},     // bad sampler, set and axis; LCh only from storage
        {-1, 5, -3, 0, 0, HueModelLCh, 0, 0x48787831},    // a bad wheel keeps the model
        {4, 0, 0, 5, 4, HueModelHSV, 0, 0x52474233},
    };
    for (const Case& k : cases) {
        store.values = {{"colorpickerdialogbox/samplertype", k.sampler}, {"colorpickerdialogbox/huewheel", k.wheel},
                        {"colorpickerdialogbox/colorset", k.set}, {"colorpickerdialogbox/radiobutton", k.radio}};
        model.ApplySettings(ZTColorPickerDialogBoxImpl::LoadSettings(store));
        EXPECT_EQ(model.GetSamplerType(), k.wantSampler) << k.sampler;
        EXPECT_EQ(model.GetHueModel(), k.wantModel) << k.wheel;
        EXPECT_EQ(model.GetColorSetIndex(), k.wantSet) << k.set;
        EXPECT_EQ(model.GetAxis(), k.wantAxis) << k.radio;
    }
    // Emptied first, so a size of 4 afterwards shows that saving writes exactly these keys.
    store.values.clear();
    // The values are given in the order sampler, wheel, set and radio button.
    ZTColorPickerDialogBoxImpl::SaveSettings(store, {3, 1, 1, 2});
    EXPECT_EQ(store.values.size(), 4u);
    EXPECT_EQ(store.values["colorpickerdialogbox/samplertype"], 3);
    EXPECT_EQ(store.values["colorpickerdialogbox/huewheel"], 1);
    EXPECT_EQ(store.values["colorpickerdialogbox/colorset"], 1);
    EXPECT_EQ(store.values["colorpickerdialogbox/radiobutton"], 2);
}

TEST_F(ColorDialogModelTest, NothingHappensOnceTheRootViewHasGone) {
    ZTColorPickerDialogBoxImpl other;
    {
        // The only reference held here goes at the end of this block. GetRootView then answers
        // null, so the model does not keep its root alive.
        auto gone = viewtest::TestRootView::Create(1);
        other.SetRootView(gone);
    }
    EXPECT_EQ(other.GetRootView(), nullptr);
    // With no root there are no fields to read or write, and each of these calls has to return
    // without throwing.
    EXPECT_NO_THROW(other.OnRGBFieldChanged());
    EXPECT_NO_THROW(other.OnHexFieldChanged());
    EXPECT_NO_THROW(other.SetColor(RgbSaver(1, 2, 3), SourceAll));
}

TEST(ColorDialogSettings, TheConfigurationQuery) {
    // The registry must be there before the model uses its query and parameter identifiers. The
    // inner block ends the model's life before Destroy.
    ZTIdentifierRegistry::Create();
    {
        ZTColorPickerDialogBoxImpl model;
        auto a = MakeColorSet(), b = MakeColorSet(), c = MakeColorSet(), d = MakeColorSet();
        model.SetColorSets({a, d});
        model.SetExtended(1);
        // Nobody listens yet, so the query goes unanswered: the result has no store and an empty
        // placement key, and the model keeps what it had.
        auto unanswered = model.Configure();
        EXPECT_EQ(unanswered.store, nullptr);
        EXPECT_TRUE(IsEmpty(unanswered.placementKey));
        EXPECT_EQ(model.GetColorSets().size(), 1u) << "no answer: the sets and the flag keep their values";
        EXPECT_EQ(model.GetFifthSet(), d);
        EXPECT_EQ(model.GetExtended(), 1u);

        auto store = std::make_shared<MapSettings>();
        int queries = 0;
        // The handler plays the application, writing its answers into the parameters of the query
        // event. Returning 1 is what marks the query as answered.
        auto connection = model.GetEventSender()->ConnectKind(
            [&](ZTEvent& event) {
                ++queries;
                auto& p = event.GetParameters();
                p.SetValue(ZTColorPickerDialogBoxImpl::ColorSetsKey.Get(),
                           std::vector<std::shared_ptr<ZTColorSet>>{a, b, c});
                p.SetUnsignedValue(ZTColorPickerDialogBoxImpl::ExtendedKey.Get(), 1);
                // The store is converted to a pointer to its interface before it is put in, so the
                // parameter holds that type and not MapSettings.
                p.SetValue(ZTColorPickerDialogBoxImpl::PreferenceKey.Get(), std::shared_ptr<ZTIntegerSettings>(store));
                p.SetStringValue(ZTColorPickerDialogBoxImpl::PlacementKey.Get(), ZTString("colorpicker"));
                return 1u;
            },
            ZTColorPickerDialogBoxImpl::ConfigureQueryId.Get());
        // Set back to 0, so the 1 found after the query can only have come from the answer.
        model.SetExtended(0);
        auto answered = model.Configure();
        EXPECT_EQ(queries, 1);
        ASSERT_EQ(model.GetColorSets().size(), 2u);
        EXPECT_EQ(model.GetColorSets()[0], a);
        EXPECT_EQ(model.GetColorSets()[1], b);
        EXPECT_EQ(model.GetFifthSet(), c);
        EXPECT_EQ(model.GetExtended(), 1u);
        EXPECT_EQ(answered.store, store);
        EXPECT_EQ(testkit::Units(answered.placementKey), "colorpicker");
        // The full answer has to go first, or it would still be there beside the bare one
        // connected next.
        connection.disconnect();

        // An answer without the list empties it and keeps the fifth set; without the flag it is 0.
        auto bare = model.GetEventSender()->ConnectKind([](ZTEvent&) { return 1u; },
                                                        ZTColorPickerDialogBoxImpl::ConfigureQueryId.Get());
        // Answered, but with nothing filled in. Unlike the unanswered query above, this clears the
        // list and the flag, so what counts is the handler's return value and not whether a
        // parameter is present.
        model.Configure();
        EXPECT_TRUE(model.GetColorSets().empty());
        EXPECT_EQ(model.GetFifthSet(), c);
        EXPECT_EQ(model.GetExtended(), 0u);
    }
    ZTIdentifierRegistry::Destroy();
}
