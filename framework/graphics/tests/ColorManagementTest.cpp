// The colour management object: defaults, dirty flags, modules and fallbacks, cached byte conversions,
// tones, and 8-bit results against an independent colour engine binding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/graphics/color/ZTColorKeys.h"
#include "framework/graphics/color/ZTColorManagement.h"
#include "framework/graphics/color/ZTColorTranslationTable.h"
#include "framework/graphics/tests/ColorTestKit.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace colortest;

namespace {

// Shared base for the tests below that need real profiles. Each builds one or more management
// objects, mostly through Make, lets them prepare, and compares their results with a second
// object, a direct conversion or Python's imaging library. Profiles are addressed by file name, so
// a test may replace a file while an object already refers to it.
class ColorManagementTest : public ColorFixture {
protected:
    // Returns the object configured but not prepared: every caller calls Prepare itself, which
    // leaves room to change tones or profile files first. The default intent 1 and kind 2 equal
    // what a new object reports, so a test that passes neither runs with the normal settings.
    std::shared_ptr<ZTColorManagement> Make(const char* first, const char* second, int32_t intent = 1, int32_t kind = 2) {
        auto cm = std::make_shared<ZTColorManagement>();
        cm->SetModuleKind(kind);
        cm->SetRenderingIntent(intent);
        cm->SetFirstProfile(Profile(first));
        cm->SetSecondProfile(Profile(second));
        return cm;
    }
};

// Colours of a coarse cube with a few odd values.
std::vector<uint32_t> SampleColours() {
    // Steps of 51 give 0, 51, 102, 153, 204 and 255, so both ends of the range are hit and the
    // cube has 6 * 6 * 6 = 216 colours. With the four extra ones the list holds 220, packed as
    // 0xRRGGBB.
    std::vector<uint32_t> colours;
    for (int r = 0; r < 256; r += 51)
        for (int g = 0; g < 256; g += 51)
            for (int b = 0; b < 256; b += 51) colours.push_back(uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b));
    // These have components that are no multiple of 51, such as 0x12 = 18 or 0x7F = 127, so values
    // between the grid steps are covered too.
    for (uint32_t c : {0x123456u, 0xFEDCBAu, 0x01FF80u, 0x7F7F7Fu}) colours.push_back(c);
    return colours;
}

// The script expects two input lines: the two profile paths, modes and intent, then all pixel
// values in hexadecimal. It prints one flat line of decimal values, pixel after pixel. The first
// line is split at white space, so the profile folder's path must not contain any.
const char* kPilOracle = R"PY(
import sys
from PIL import Image, ImageCms
lines = sys.stdin.read().split('\n')
src, dst, mode_in, mode_out, intent = lines[0].split()
values = [int(v, 16) for v in lines[1].split()]
n = 4 if mode_in == 'CMYK' else 3
pixels = [tuple(values[i:i + n]) for i in range(0, len(values), n)]
im = Image.new(mode_in, (len(pixels), 1))
im.putdata(pixels)
t = ImageCms.buildTransform(ImageCms.getOpenProfile(src), ImageCms.getOpenProfile(dst), mode_in, mode_out, int(intent),
                         flags=ImageCms.FLAGS['HIGHRESPRECALC'])
# Straight through the transform: attaching the output profile fails for profiles the binding cannot save.
out = Image.new(mode_out, im.size)
t.transform.apply(im.im.id, out.im.id)
print(' '.join(' '.join('%d' % c for c in p) for p in out.getdata()))
)PY";

// Runs the script above and returns its output as a flat list, three or four numbers a pixel
// depending on the output mode. An empty list means that the script printed nothing; callers must
// check the size before indexing.
std::vector<int> Pil(const std::string& src, const std::string& dst, const char* in, const char* out, int intent,
                     const std::vector<int>& values) {
    std::ostringstream header, data;
    header << testkit::ColorFolder() << "/" << src << ' ' << testkit::ColorFolder() << "/" << dst << ' ' << in << ' '
           << out << ' ' << intent;
    // The script parses these with base 16, so 255 has to be sent as ff. std::hex stays set on a
    // stream, which is why the header, whose intent is read as decimal, has a stream of its own.
    for (int v : values) data << std::hex << v << ' ';
    const auto lines = testkit::RunPython(kPilOracle, {header.str(), data.str()});
    std::vector<int> result;
    if (lines.empty()) return result;
    std::istringstream s(lines[0]);
    for (int v; s >> v;) result.push_back(v);
    return result;
}

} // namespace

TEST_F(ColorManagementTest, ANewObjectPreparesWithTheDefaults) {
    auto cm = std::make_shared<ZTColorManagement>();
    EXPECT_EQ(cm->GetModuleKind(), 2);
    EXPECT_EQ(cm->GetRenderingIntent(), 1);
    // Starts at a value that differs from the expected 0, so the check proves that GetToneSettings
    // wrote the flag.
    int32_t flag = 9;
    SToneCurves curves;
    SToneLevels levels;
    cm->GetToneSettings(flag, curves, levels);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(curves.curves[0].count, 2);
    EXPECT_EQ(levels.entries[4][1], 32767);
    // No profile was set, so Prepare has to choose both, and the getters must then report its
    // choice. The colour space codes that follow are 2 for RGB and 6 for CMYK, which together make
    // the pair an RGB and CMYK one.
    ASSERT_TRUE(cm->Prepare());
    ZTString first, second;
    cm->GetFirstProfile(first);
    cm->GetSecondProfile(second);
    EXPECT_EQ(Name(first), "sRGB.icc");
    EXPECT_EQ(Name(second), "default_cmyk.icc");
    EXPECT_EQ(cm->GetFirstColorSpace(), 2);
    EXPECT_EQ(cm->GetSecondColorSpace(), 6);
    EXPECT_TRUE(cm->IsRGBCMYKPair());
}

TEST_F(ColorManagementTest, SettersMarkDirtyOnlyOnChange) {
    auto cm = Make("sRGB.icc", "default_cmyk.icc");
    ASSERT_TRUE(cm->Prepare());
    EXPECT_FALSE(cm->IsModulesDirty());
    // The same values again must leave the modules clean, since a dirty mark would force them to
    // be rebuilt at the next Prepare for nothing.
    cm->SetRenderingIntent(1);
    cm->SetModuleKind(2);
    // The same file spelt in capitals counts as the same profile, so this must not mark anything
    // either.
    cm->SetFirstProfile(Z(w32c::Widen(U8(Profile("SRGB.ICC")))));
    EXPECT_FALSE(cm->IsModulesDirty());
    // A changed intent marks the modules and leaves the tones alone: the two dirty flags are
    // independent of each other.
    cm->SetRenderingIntent(3);
    EXPECT_TRUE(cm->IsModulesDirty());
    EXPECT_FALSE(cm->IsToneDirty());
    int32_t flag;
    SToneCurves curves;
    SToneLevels levels;
    cm->GetToneSettings(flag, curves, levels);
    cm->SetToneSettings(flag, curves, levels);  // the same blocks still mark the tones
    EXPECT_TRUE(cm->IsToneDirty());
}

TEST_F(ColorManagementTest, TwoRGBProfilesConvertForwardButNotToCMYK) {
    auto cm = Make("sRGB.icc", "AdobeRGB1998.icc");
    ASSERT_TRUE(cm->Prepare());
    EXPECT_FALSE(cm->IsRGBCMYKPair());
    // Nonzero start values show that a refused conversion leaves its output untouched: cyan must
    // still be 1 after the call returns false.
    ZTCMYKColor cmyk(1, 2, 3, 4);
    EXPECT_FALSE(cm->ConvertRGBToCMYK(cmyk, ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30))));
    EXPECT_EQ(cmyk.GetCyan(), 1u);
    ZTChannel in[4], out[4];
    in[0].Set8(200);
    // The forward direction works on channels and does not care which colour spaces the pair has,
    // so it succeeds where the RGB to CMYK call was refused.
    EXPECT_TRUE(cm->TranslateForward(out, in));
    EXPECT_NE(out[0].Get8(), 0u);
    // The free functions leave the default colour where there is nothing to convert with.
    EXPECT_EQ(RGBToCMYK(ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30)), nullptr), ZTCMYKColor(0, 0, 0, 0));
    // Here an object exists and is prepared, but it joins two RGB profiles, so the function
    // answers with a default RGB colour, just as the call above does for a null object.
    EXPECT_EQ(CMYKToRGB(ZTCMYKColor(5, 5, 5, 5), cm), ZTRGBColor());
}

TEST_F(ColorManagementTest, AnUnreadableFirstProfileFallsBackToTheDefaults) {
    // The copy is a good profile while Make sets it; the file is overwritten afterwards. The
    // failure therefore arises in Prepare and not when the path is set.
    testkit::PlaceProfileCopy("doc.icc", "/usr/share/color/icc/colord/sRGB.icc");
    auto cm = Make("doc.icc", "ps_cmyk.icc");
    testkit::PlaceProfile("doc.icc", std::vector<uint8_t>(500, 'x'));
    ASSERT_TRUE(cm->Prepare());
    // The reference uses default_cmyk.icc although the tested object was given ps_cmyk.icc: one
    // unreadable profile makes the whole pair fall back, not just the broken half.
    auto reference = Make("sRGB.icc", "default_cmyk.icc");
    ASSERT_TRUE(reference->Prepare());
    uint8_t a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
    cm->TranslateRGBToCMYK8Direct(a[0], a[1], a[2], a[3], 200, 100, 50);
    reference->TranslateRGBToCMYK8Direct(b[0], b[1], b[2], b[3], 200, 100, 50);
    EXPECT_EQ(std::memcmp(a, b, 4), 0);
    // Module kind 3 is none of the kinds that exist, and there is no fallback for it: Prepare
    // reports failure, and later conversions on that object return false.
    auto unknown = Make("sRGB.icc", "default_cmyk.icc", 1, 3);
    EXPECT_FALSE(unknown->Prepare());
    EXPECT_FALSE(unknown->ConvertRGBToCMYK(*std::make_unique<ZTCMYKColor>(), ZTRGBColor()));
}

TEST_F(ColorManagementTest, CachedConversionsKeepOneTableKindUntilTheNextUpdate) {
    auto cm = Make("sRGB.icc", "default_cmyk.icc");
    ASSERT_TRUE(cm->Prepare());
    uint8_t r = 10, g = 20, b = 30;
    // The first cached conversion decides the kind of the table. This one takes and returns three
    // bytes, so the table is of kind 0 and stays so until the modules are updated.
    cm->TranslateForward8(r, g, b);
    ASSERT_TRUE(cm->GetTranslationTable());
    EXPECT_EQ(cm->GetTranslationTable()->GetKind(), 0);
    uint8_t c[4], d[4];
    // The table has the wrong kind for CMYK results, yet the answer must equal the uncached one.
    // The failed lookup further down shows that nothing was stored for this colour either.
    cm->TranslateRGBToCMYK8(c[0], c[1], c[2], c[3], 200, 100, 50);
    cm->TranslateRGBToCMYK8Direct(d[0], d[1], d[2], d[3], 200, 100, 50);
    EXPECT_EQ(std::memcmp(c, d, 4), 0);
    uint8_t k[4];
    EXPECT_FALSE(cm->GetTranslationTable()->LookupCMYK(k[0], k[1], k[2], k[3], 200, 100, 50));
    // Cached results belong to the old intent. Prepare therefore drops the table, and the pointer
    // is null until the next cached conversion makes a new one.
    cm->SetRenderingIntent(3);
    ASSERT_TRUE(cm->Prepare());
    EXPECT_FALSE(cm->GetTranslationTable());
    // Now the CMYK conversion comes first, so the new table is of kind 1 and the result can be
    // found in it again. The earlier order of calls would have given kind 0.
    cm->TranslateRGBToCMYK8(c[0], c[1], c[2], c[3], 200, 100, 50);
    EXPECT_EQ(cm->GetTranslationTable()->GetKind(), 1);
    EXPECT_TRUE(cm->GetTranslationTable()->LookupCMYK(k[0], k[1], k[2], k[3], 200, 100, 50));
    EXPECT_EQ(std::memcmp(c, k, 4), 0);
}

TEST_F(ColorManagementTest, BlackCacheRemembersTheLastColourPerBlack) {
    auto cm = Make("default_cmyk.icc", "sRGB.icc");
    ASSERT_TRUE(cm->Prepare());
    uint8_t a[3], b[3], again[3];
    // The two calls differ in black alone, 0 and then 1. Each black value has its own remembered
    // colour, so the second call does not displace the first, and the results must differ.
    cm->TranslateForwardCMYK8(a[0], a[1], a[2], 60, 120, 180, 0);
    cm->TranslateForwardCMYK8(b[0], b[1], b[2], 60, 120, 180, 1);
    EXPECT_NE(std::memcmp(a, b, 3), 0);
    // After the modules change, a table made by another conversion keeps the black cache: the remembered
    // colour comes back unconverted, which shows that the second call converts nothing.
    cm->SetRenderingIntent(4);
    ASSERT_TRUE(cm->Prepare());
    uint8_t r = 1, g = 2, bl = 3;
    // This call has to come before the CMYK one, because it makes the new table. Its three result
    // bytes are of no interest and are not checked.
    cm->TranslateForward8(r, g, bl);
    cm->TranslateForwardCMYK8(again[0], again[1], again[2], 60, 120, 180, 1);
    EXPECT_EQ(std::memcmp(again, b, 3), 0);
    uint8_t direct[3];
    ZTChannel in[4], out[4];
    for (int i = 0; i < 4; ++i) in[i].Set8(i == 0 ? 60 : i == 1 ? 120 : i == 2 ? 180 : 1);
    // Converts 60, 120, 180, 1 through the channels, past the cache, under the new intent. As this
    // differs from b, the equal result above can only have come from the remembered colour.
    ASSERT_TRUE(cm->TranslateForward(out, in));
    for (int i = 0; i < 3; ++i) direct[i] = uint8_t(out[i].Get8());
    EXPECT_NE(std::memcmp(direct, b, 3), 0);
}

TEST_F(ColorManagementTest, ToneTablesApplyToEachOutputChannel) {
    SToneCurves curves;
    SToneLevels levels;
    ResetToneCurves(curves);
    ResetToneLevels(levels);
    const uint16_t entry[5] = {0, 20000, 65535, 3000, 60000};
    std::memcpy(levels.entries[0], entry, sizeof entry);
    // Both output layouts are run, four channels and three, since the tables are built differently
    // by the cmyk flag passed to BuildToneTables.
    for (const char* second : {"default_cmyk.icc", "AdobeRGB1998.icc"}) {
        auto plain = Make("sRGB.icc", second);
        auto toned = Make("sRGB.icc", second);
        toned->SetToneSettings(1, curves, levels);
        ASSERT_TRUE(plain->Prepare());
        ASSERT_TRUE(toned->Prepare());
        const bool cmyk = std::string(second) == "default_cmyk.icc";
        // Five tables for at most four channels: output channel i is looked up in tables[i + 1],
        // so channel 0 uses tables[1] and channel 3 uses tables[4].
        ZTLookupTable tables[5];
        BuildToneTables(tables, cmyk, curves, levels);
        ZTChannel in[4], a[4], b[4];
        in[0].Set8(30);
        in[1].Set8(140);
        in[2].Set8(220);
        ASSERT_TRUE(plain->TranslateForward(a, in));
        ASSERT_TRUE(toned->TranslateForward(b, in));
        // The tones are a last step on the converted value: the toned 16-bit result is the plain
        // result used as an index into the channel's table. Hence the untoned twin object, which
        // supplies that index.
        for (int i = 0; i < (cmyk ? 4 : 3); ++i) EXPECT_EQ(b[i].Get16(), tables[i + 1].Get16()[a[i].Get16()]) << second << i;
        uint8_t bytes[4] = {10, 100, 200, 250}, expected[4];
        // Worked out before ApplyToneTables8 runs, since that call overwrites the bytes in place.
        // For example, expected[0] is entry 10 of tables[1] and expected[3] is entry 250 of
        // tables[4]. All four bytes are mapped, even when the second profile is RGB.
        for (int i = 0; i < 4; ++i) expected[i] = tables[i + 1].Get8()[bytes[i]];
        toned->ApplyToneTables8(bytes);
        EXPECT_EQ(std::memcmp(bytes, expected, 4), 0);
    }
}

TEST_F(ColorManagementTest, InfosetsAndAssignment) {
    auto info = std::make_shared<ZTColorManagementInfoset>();
    info->m_rgbProfile = Profile("AdobeRGB1998.icc");
    info->m_cmykProfile = Profile("ps_cmyk.icc");
    info->m_renderingIntent = 3;
    auto cm = std::make_shared<ZTColorManagement>();
    // The last argument says which colour space comes first. With 6 the CMYK profile becomes the
    // first one, and with 2, further down, the RGB profile does. The object is ready afterwards
    // without a call to Prepare here.
    ZTColorManagement::ApplyInfoset(cm, info, 6);
    ZTString path;
    cm->GetFirstProfile(path);
    EXPECT_EQ(Name(path), "ps_cmyk.icc");
    EXPECT_TRUE(cm->IsReady());
    EXPECT_EQ(cm->GetRenderingIntent(), 3);
    ZTColorManagement::ApplyInfoset(cm, info, 2);
    cm->GetFirstProfile(path);
    EXPECT_EQ(Name(path), "AdobeRGB1998.icc");
    info->GetRGBProfile(path);
    EXPECT_EQ(Name(path), "AdobeRGB1998.icc");
    info->GetCMYKProfile(path);
    EXPECT_EQ(Name(path), "ps_cmyk.icc");
    auto copy = std::make_shared<ZTColorManagement>();
    // Assign takes over profiles and intent and leaves the copy ready. The second profile is the
    // CMYK one because the infoset was last applied with 2. Assigning null afterwards does not
    // undo that state.
    copy->Assign(cm);
    copy->GetSecondProfile(path);
    EXPECT_EQ(Name(path), "ps_cmyk.icc");
    EXPECT_EQ(copy->GetRenderingIntent(), 3);
    EXPECT_TRUE(copy->IsReady());
    copy->Assign(nullptr);
    EXPECT_TRUE(copy->IsReady());
}

TEST_F(ColorManagementTest, PackedPixelsAndChannels) {
    const uint8_t bytes[3] = {0x10, 0x20, 0x30};
    ZTChannel ch[4];
    // For space 2 the bytes lie in reverse channel order: the last byte, 0x30, lands in channel 0.
    // An 8-bit value fills a 32-bit channel by repetition, so 0x30 becomes 0x30303030, and 0xFF
    // would become the full 0xFFFFFFFF.
    UnpackColorChannels8(ch, bytes, 2);
    EXPECT_EQ(ch[0].Get32(), 0x30303030u);
    EXPECT_EQ(ch[1].Get32(), 0x20202020u);
    EXPECT_EQ(ch[2].Get32(), 0x10101010u);
    // The fourth byte is a guard: packing three channels must write three bytes and leave 0x99
    // where it is.
    uint8_t back[4] = {0, 0, 0, 0x99};
    PackColorChannels8(back, ch, 2);
    EXPECT_EQ(std::memcmp(back, bytes, 3), 0);
    EXPECT_EQ(back[3], 0x99);
    uint8_t untouched[4] = {1, 2, 3, 4};
    // Space 1 is not handled by either function: packing leaves the bytes as they are, and
    // unpacking leaves the channels with their earlier values.
    PackColorChannels8(untouched, ch, 1);
    UnpackColorChannels8(ch, untouched, 1);
    EXPECT_EQ(untouched[0], 1);
    EXPECT_EQ(ch[0].Get32(), 0x30303030u);
    // Colour objects already carry 32 bits a component, so the values pass into the channels
    // unchanged, without the repetition that bytes go through.
    CMYKColorToChannels(ch, ZTCMYKColor(0x12345678, 2, 3, 0xFFFFFFFF));
    EXPECT_EQ(ch[0].Get32(), 0x12345678u);
    EXPECT_EQ(ch[3].Get32(), 0xFFFFFFFFu);
}

TEST_F(ColorManagementTest, ColourViewsShareTheirManagersObject) {
    SetColorViewManager(nullptr);
    try {
        // With no manager set the call must throw; the next line is reached just when it does not,
        // and fails the test.
        GetColorViewColorManagement();
        ADD_FAILURE() << "no exception";
    } catch (const ZTException& e) {
        EXPECT_EQ(e.GetCode(), 1);
    }
    ZTColorViewManager manager{std::make_shared<ZTColorManagement>()};
    SetColorViewManager(&manager);
    auto shared = GetColorViewColorManagement();
    EXPECT_EQ(shared, manager.colorManagement);
    // Two owners, the manager and the local pointer: the call hands out the manager's own object
    // and keeps no further reference.
    EXPECT_EQ(manager.colorManagement.use_count(), 2);
    // The global setting points at a local variable, so it has to be cleared before the manager
    // goes out of scope.
    SetColorViewManager(nullptr);
}

// RGB to CMYK and back, RGB to RGB: every intent, both module kinds, within 2 of the engine's binding with
// the same precalculation.
TEST_F(ColorManagementTest, EightBitConversionsMatchAnIndependentBinding) {
    // The 220 colours are flattened to 660 bytes, the form the Python script takes; the loops
    // below find colour i again at rgb[i * 3].
    const auto colours = SampleColours();
    std::vector<int> rgb;
    for (uint32_t c : colours) {
        rgb.push_back(int(c >> 16 & 0xFF));
        rgb.push_back(int(c >> 8 & 0xFF));
        rgb.push_back(int(c & 0xFF));
    }
    struct Pair {
        const char* first;
        const char* second;
    };
    for (const Pair& p : {Pair{"sRGB.icc", "default_cmyk.icc"}, Pair{"AdobeRGB1998.icc", "ps_cmyk.icc"},
                          Pair{"sRGB.icc", "AdobeRGB1998.icc"}}) {
        const bool toCmyk = std::string(p.second).find("cmyk") != std::string::npos;
        for (int intent = 1; intent <= 4; ++intent) {
            // The two sides number the intents differently: 1 is perceptual (0 in the binding), 2
            // saturation (2), 3 relative colorimetric (1) and 4 absolute colorimetric (3). Passing
            // the number through unchanged would compare different conversions.
            const int pilIntent = intent == 1 ? 0 : intent == 2 ? 2 : intent == 3 ? 1 : 3;
            // Both module kinds are measured against this one list, so it is fetched outside the
            // loop over the kinds. The size check after it also catches a script that printed
            // nothing and keeps the indexing below in bounds.
            const auto want = Pil(p.first, p.second, "RGB", toCmyk ? "CMYK" : "RGB", pilIntent, rgb);
            ASSERT_EQ(want.size(), colours.size() * (toCmyk ? 4 : 3));
            std::vector<int> cmyk;
            for (int kind : {1, 2}) {
                auto cm = Make(p.first, p.second, intent, kind);
                ASSERT_TRUE(cm->Prepare());
                // The way back starts from the values of the current kind, so those of the
                // previous kind have to go first.
                cmyk.clear();
                for (size_t i = 0; i < colours.size(); ++i) {
                    const uint8_t r = uint8_t(rgb[i * 3]), g = uint8_t(rgb[i * 3 + 1]), b = uint8_t(rgb[i * 3 + 2]);
                    if (toCmyk) {
                        uint8_t k[4] = {0, 0, 0, 0};
                        cm->TranslateRGBToCMYK8(k[0], k[1], k[2], k[3], r, g, b);
                        for (int c = 0; c < 4; ++c) {
                            EXPECT_NEAR(k[c], want[i * 4 + size_t(c)], 2)
                                << p.first << " intent " << intent << " kind " << kind << " colour " << i;
                            cmyk.push_back(k[c]);
                        }
                    } else {
                        // TranslateForward8 converts in place, hence the copy of the three input
                        // bytes.
                        uint8_t o[3] = {r, g, b};
                        cm->TranslateForward8(o[0], o[1], o[2]);
                        for (int c = 0; c < 3; ++c)
                            EXPECT_NEAR(o[c], want[i * 3 + size_t(c)], 2)
                                << p.first << " intent " << intent << " kind " << kind << " colour " << i;
                    }
                }
                // Both sides convert the same CMYK bytes back, namely ours and not the binding's.
                // The difference of up to 2 allowed on the way forward thus does not add to the
                // one measured here. An RGB pair has no such second half.
                if (!toCmyk) continue;
                // And back, from the CMYK values just made.
                const auto wantBack = Pil(p.second, p.first, "CMYK", "RGB", pilIntent, cmyk);
                ASSERT_EQ(wantBack.size(), colours.size() * 3);
                auto back = Make(p.second, p.first, intent, kind);
                ASSERT_TRUE(back->Prepare());
                for (size_t i = 0; i < colours.size(); ++i) {
                    uint8_t o[3] = {0, 0, 0};
                    back->TranslateForwardCMYK8(o[0], o[1], o[2], uint8_t(cmyk[i * 4]), uint8_t(cmyk[i * 4 + 1]),
                                                uint8_t(cmyk[i * 4 + 2]), uint8_t(cmyk[i * 4 + 3]));
                    for (int c = 0; c < 3; ++c)
                        EXPECT_NEAR(o[c], wantBack[i * 3 + size_t(c)], 2)
                            << p.second << " back, intent " << intent << " kind " << kind << " colour " << i;
                }
            }
        }
    }
}

TEST(ColorKeys, DistinctColoursInOrderWithEachKeysPlace) {
    uint32_t seed = 7;
    // A linear congruential generator with a fixed seed: unsigned arithmetic wraps at 32 bits, so
    // every run tests the same keys.
    const auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    // The small cases are no key, one key, one colour repeated, and a descending list. For the
    // last one distinct must be 0, 1, 0x100, 0x10000, 0xFFFFFF and placeOf 4, 3, 2, 1, 0.
    std::vector<std::vector<uint32_t>> cases = {{}, {0x42}, {5, 5, 5}, {0xFFFFFF, 0x10000, 0x100, 1, 0}};
    std::vector<uint32_t> descending, wide, few;
    // The last key is 16777215 - 69999 * 239 = 47454, still above zero, so nothing wraps and all
    // 70000 keys are different.
    for (uint32_t i = 0; i < 70000; ++i) descending.push_back(0xFFFFFF - i * 239);
    for (int i = 0; i < 50000; ++i) wide.push_back(next());  // high bytes set: only the low 24 bits count
    // The top three bits moved up by eight give at most eight different keys, 0 to 0x700, so 5000
    // entries are nearly all repeats.
    for (int i = 0; i < 5000; ++i) few.push_back(next() >> 29 << 8);
    cases.push_back(descending);
    cases.push_back(wide);
    cases.push_back(few);
    for (size_t c = 0; c < cases.size(); ++c) {
        const auto& keys = cases[c];
        std::vector<uint32_t> expected;
        for (uint32_t k : keys) expected.push_back(k & 0xFFFFFF);
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        // The stale 99 must be gone afterwards. The empty case shows it best, where the expected
        // list has no entries at all.
        std::vector<uint32_t> distinct{99}, placeOf;
        GroupColorKeys(keys.data(), keys.size(), distinct, placeOf);
        EXPECT_EQ(distinct, expected) << "case " << c;
        ASSERT_EQ(placeOf.size(), keys.size()) << "case " << c;
        for (size_t i = 0; i < keys.size(); ++i)
            ASSERT_EQ(distinct[placeOf[i]], keys[i] & 0xFFFFFF) << "case " << c << " key " << i;
    }
}

// Runs with repeated and cached colours answer what the one-colour conversions answer.
TEST_F(ColorManagementTest, ManyColoursAtOnceMatchOneAtATime) {
    auto cm = Make("sRGB.icc", "default_cmyk.icc");
    ASSERT_TRUE(cm->Prepare());
    std::vector<uint32_t> keys = SampleColours();
    const std::vector<uint32_t> once = keys;
    // The list is followed by its own reverse, so each colour occurs at least twice, and 0x7F7F7F,
    // the last of the first half, stands next to its repeat: both adjacent and distant duplicates
    // are covered.
    keys.insert(keys.end(), once.rbegin(), once.rend());
    for (int kind = 0; kind < 2; ++kind) {
        for (int pass = 0; pass < 2; ++pass) {  // the second pass reads the cells the first one stored
            std::vector<uint32_t> results(keys.size(), 0);
            if (kind == 0)
                cm->TranslateForward8Many(results.data(), keys.data(), keys.size());
            else
                cm->TranslateRGBToCMYK8Many(results.data(), keys.data(), keys.size());
            for (size_t i = 0; i < keys.size(); ++i) {
                const uint8_t r = uint8_t(keys[i] >> 16), g = uint8_t(keys[i] >> 8), b = uint8_t(keys[i]);
                uint32_t expected;
                if (kind == 0) {
                    uint8_t x = r, y = g, z = b;
                    // The direct call bypasses the table and serves as the reference. It converts
                    // in place, so it works on copies of r, g and b.
                    cm->TranslateForward8Direct(x, y, z);
                    expected = uint32_t(x) << 16 | uint32_t(y) << 8 | z;
                } else {
                    uint8_t k[4];
                    cm->TranslateRGBToCMYK8Direct(k[0], k[1], k[2], k[3], r, g, b);
                    // A CMYK result is packed with cyan in the highest byte: components 1, 2, 3, 4
                    // give 0x01020304. RGB results above leave that byte zero.
                    expected = uint32_t(k[0]) << 24 | uint32_t(k[1]) << 16 | uint32_t(k[2]) << 8 | k[3];
                }
                ASSERT_EQ(results[i], expected) << "kind " << kind << " pass " << pass << " colour " << std::hex << keys[i];
            }
        }
    }
}
