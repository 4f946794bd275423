// Profile files, installed and default profiles, colour management modules and translation tables.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/color/ZTColorManagementModule.h"
#include "framework/graphics/color/ZTColorTranslationTable.h"
#include "framework/graphics/color/ZTICCProfile.h"
#include "framework/graphics/tests/ColorTestKit.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace colortest;

namespace {

// Makes the bytes of a small display profile whose description holds the given language records in
// the given order. The letters in trcs name the channels that get a tone curve, so "rg" leaves
// blue without one and an empty string leaves out all three.
std::vector<uint8_t> MlucProfile(const std::vector<std::pair<std::string, std::u16string>>& records,
                                 const std::string& trcs = "rgb") {
    return testkit::MakeDisplayProfile(trcs, testkit::IccProfileWriter::Mluc(records));
}

// Reduces a listing to file names and keeps its order, so the comparisons with whole vectors below
// check the order of the listing as well as its contents.
std::vector<std::string> ListNames(int32_t space) {
    ZTProfileList list;
    ListInstalledProfiles(list, space);
    std::vector<std::string> names;
    for (const auto& p : list) names.push_back(Name(*p));
    return names;
}

// The three classes add nothing to the shared fixture; they give the tests separate suite names,
// so that each group can be run by itself with a filter.
class ColorProfiles : public ColorFixture {};
class ColorModules : public ColorFixture {};
class TranslationTables : public ColorFixture {};

} // namespace

TEST_F(ColorProfiles, DescriptionsOfHandWrittenAndInstalledProfiles) {
    // With several English records the last one wins, even after a first English match. The second
    // profile has no English at all: there the Japanese record, listed first, is returned and not
    // the German one.
    testkit::PlaceProfile("mluc.icc", MlucProfile({{"ja", u"日本語の説明"}, {"en", u"First English"}, {"en", u"Last English"}}));
    testkit::PlaceProfile("mluc2.icc", MlucProfile({{"ja", u"日本語の説明"}, {"de", u"Deutsch"}}));
    // A version 2 profile keeps its description in an older text type than the language records
    // above, so reading it takes a separate path.
    testkit::PlaceProfile("v2.icc", testkit::MakeDisplayProfile("rgb", testkit::IccProfileWriter::TextDescription("Plain v2"), 0x02100000));
    ZTString text;
    ASSERT_TRUE(GetICCProfileDescription(text, Profile("mluc.icc")));
    EXPECT_EQ(text.GetView(), u"Last English");
    ASSERT_TRUE(GetICCProfileDescription(text, Profile("mluc2.icc")));
    EXPECT_EQ(text.GetView(), u"日本語の説明");
    ASSERT_TRUE(GetICCProfileDescription(text, Profile("v2.icc")));
    EXPECT_EQ(text.GetView(), u"Plain v2");
    // The version 4 and version 2 sRGB profiles against an independent reader.
    testkit::PlaceProfileCopy("srgb_v2.icc", "/usr/share/color/icc/sRGB.icc");
    // The script prints one line a path and strips surrounding white space. The count is checked
    // before the loop, because a missing line would otherwise shift or overrun the comparison.
    const auto lines = testkit::RunPython(
        "import sys\nfrom PIL import ImageCms\nfor l in sys.stdin.read().split():\n"
        "    print(ImageCms.getProfileDescription(ImageCms.getOpenProfile(l)).strip())\n",
        {testkit::ColorFolder() + "/sRGB.icc", testkit::ColorFolder() + "/srgb_v2.icc",
         testkit::ColorFolder() + "/default_cmyk.icc"});
    ASSERT_EQ(lines.size(), 3u);
    const char* names[] = {"sRGB.icc", "srgb_v2.icc", "default_cmyk.icc"};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(GetICCProfileDescription(text, Profile(names[i])));
        EXPECT_EQ(U8(text), lines[i]) << names[i];
    }
    // A failed read must leave the caller's text alone, so the string is given a known value
    // first.
    text = ZTString("kept");
    EXPECT_FALSE(GetICCProfileDescription(text, Profile("missing.icc")));
    EXPECT_EQ(text.GetView(), u"kept");
}

TEST_F(ColorProfiles, ColourSpacesFromAnyFile) {
    // The 300 letters are longer than the 128-byte header of an ICC profile, so it is the contents
    // and not the length that must give 0.
    testkit::PlaceProfile("text.icc", std::vector<uint8_t>(300, 'a'));
    // The codes are 1 for grey, 2 for RGB, 3 for Lab and 6 for CMYK. Zero covers both a file that
    // is no profile and one that does not exist, so callers cannot tell these two apart.
    const std::pair<const char*, int32_t> cases[] = {{"sRGB.icc", 2},         {"Gray.icc", 1},
                                                     {"LCMSLABI.ICM", 3},     {"default_cmyk.icc", 6},
                                                     {"text.icc", 0},         {"missing.icc", 0}};
    for (auto [name, space] : cases) {
        // Both functions must agree for every file, including the two that yield 0.
        EXPECT_EQ(GetICCProfileColorSpace(Profile(name)), space) << name;
        EXPECT_EQ(GetProfileHeaderColorSpace(Profile(name)), space) << name;
    }
    // Three bytes cannot hold a profile header; the object must report that it is not readable.
    const uint8_t junk[] = {1, 2, 3};
    EXPECT_FALSE(SICCProfileInfo(junk, sizeof junk).readable);
    const auto bytes = testkit::ReadBytes(testkit::ColorFolder() + "/ps_cmyk.icc");
    SICCProfileInfo info(bytes.data(), bytes.size());
    EXPECT_TRUE(info.readable);
    EXPECT_EQ(info.colorSpace, 6);
}

TEST_F(ColorProfiles, TwoDisplayProfilesWithSomeToneCurvesAreUnusable) {
    // The rule needs two things at once: one of the two file names, in any case, and an incomplete
    // set of tone curves. Here red and green are present and blue is missing.
    testkit::PlaceProfile("n220w.ICM", MlucProfile({{"en", u"two"}}, "rg"));
    EXPECT_TRUE(IsUnusableDisplayProfile(Profile("n220w.ICM")));
    // On a case-sensitive file system the next file would stand beside this one and not replace
    // it, and a lookup that ignores case could then find the wrong one.
    testkit::RemoveProfile("n220w.ICM");
    testkit::PlaceProfile("N220W.icm", MlucProfile({{"en", u"three"}}, "rgb"));
    EXPECT_FALSE(IsUnusableDisplayProfile(Profile("N220W.icm")));
    // All three curves or none at all are acceptable; it is one or two of them that make the
    // profile unusable.
    testkit::PlaceProfile("N220W.icm", MlucProfile({{"en", u"none"}}, ""));
    EXPECT_FALSE(IsUnusableDisplayProfile(Profile("N220W.icm")));
    testkit::PlaceProfile("N71S.icm", MlucProfile({{"en", u"one"}}, "b"));
    EXPECT_TRUE(IsUnusableDisplayProfile(Profile("N71S.icm")));
    // The same incomplete set of curves under another name is accepted, which shows that the name
    // is part of the rule.
    testkit::PlaceProfile("Other.icm", MlucProfile({{"en", u"two"}}, "rg"));
    EXPECT_FALSE(IsUnusableDisplayProfile(Profile("Other.icm")));
    ZTProfileList usable;
    ListUsableInstalledProfiles(usable, 2);
    // N71S.icm is a readable RGB profile and is still in the folder, so it is the usability rule
    // that keeps it out of this listing.
    for (const auto& p : usable) EXPECT_NE(Name(*p), "N71S.icm");
}

TEST_F(ColorProfiles, ListingTakesProfileExtensionsInAnyCaseOnly) {
    testkit::PlaceProfileCopy("Caps.ICC", "/usr/share/color/icc/colord/sRGB.icc");
    // The extension is what follows the last dot, so a name that merely contains .icc must not be
    // listed although the contents are a good RGB profile.
    testkit::PlaceProfileCopy("old.icc.bak", "/usr/share/color/icc/colord/sRGB.icc");
    const auto rgb = ListNames(2);
    EXPECT_EQ(rgb, (std::vector<std::string>{"AdobeRGB1998.icc", "Caps.ICC", "sRGB.icc"}));
    EXPECT_EQ(ListNames(6), (std::vector<std::string>{"default_cmyk.icc", "ps_cmyk.icc"}));
    EXPECT_EQ(ListNames(1), (std::vector<std::string>{"Gray.icc"}));
}

TEST_F(ColorProfiles, DisplayProfileIsUsedOnlyWhenItIsAUsableRGBProfile) {
    ZTString path;
    GetDisplayProfilePath(path);
    EXPECT_EQ(Name(path), "sRGB.icc");  // no screen profile: the preferred default
    // A readable profile of the wrong colour space is passed over in favour of the default RGB
    // profile.
    m_display.Set(testkit::ProfilePath("default_cmyk.icc"));
    GetDisplayProfilePath(path);
    EXPECT_EQ(Name(path), "sRGB.icc");
    m_display.Set(testkit::ProfilePath("AdobeRGB1998.icc"));
    GetDisplayProfilePath(path);
    EXPECT_EQ(Name(path), "AdobeRGB1998.icc");
    // An RGB profile this time, but one with two tone curves under a name for which that counts as
    // unusable, so the default is taken again.
    testkit::PlaceProfile("N220W.icm", MlucProfile({{"en", u"two"}}, "rg"));
    m_display.Set(testkit::ProfilePath("N220W.icm"));
    GetDisplayProfilePath(path);
    EXPECT_EQ(Name(path), "sRGB.icc");
    m_display.Set(testkit::ProfilePath("gone.icc"));
    // This function has no fallback: for a file that does not exist it clears the path, which
    // still held sRGB.icc from the call before.
    GetSystemDisplayProfile(path);
    EXPECT_EQ(path.GetLength(), 0);
}

TEST_F(ColorProfiles, DefaultsAreCachedUntilTheirFileGoes) {
    // The preferred names first.
    ZTString rgb, cmyk;
    GetDefaultRGBProfilePath(rgb);
    GetDefaultCMYKProfilePath(cmyk);
    EXPECT_EQ(Name(rgb), "sRGB.icc");
    EXPECT_EQ(Name(cmyk), "default_cmyk.icc");
    // Neither preferred profile: the first in directory order, then the cache while its file stays.
    testkit::RemoveProfile("sRGB.icc");
    // With both preferred names gone, the remembered sRGB.icc path is no longer valid either, and
    // the next call has to search the folder again.
    testkit::RemoveProfile("AdobeRGB1998.icc");
    testkit::PlaceProfileCopy("b.icc", "/usr/share/color/icc/colord/AdobeRGB1998.icc");
    testkit::PlaceProfileCopy("c.icc", "/usr/share/color/icc/colord/sRGB.icc");
    GetDefaultRGBProfilePath(rgb);
    EXPECT_EQ(Name(rgb), "b.icc");
    // This file comes before b.icc in the folder, but b.icc is remembered and still exists, so the
    // answer must not change. Removing b.icc below forces a new search, and a.icc is then found
    // ahead of c.icc.
    testkit::PlaceProfileCopy("a.icc", "/usr/share/color/icc/colord/sRGB.icc");
    GetDefaultRGBProfilePath(rgb);
    EXPECT_EQ(Name(rgb), "b.icc");
    testkit::RemoveProfile("b.icc");
    GetDefaultRGBProfilePath(rgb);
    EXPECT_EQ(Name(rgb), "a.icc");
    testkit::RemoveProfile("default_cmyk.icc");
    GetDefaultCMYKProfilePath(cmyk);
    EXPECT_EQ(Name(cmyk), "ps_cmyk.icc");
    // Without any CMYK profile the path comes back empty. The RGB function behaves differently at
    // the end of this test: it leaves the caller's text as it was, so a caller has to give it a
    // known value first.
    testkit::RemoveProfile("ps_cmyk.icc");
    GetDefaultCMYKProfilePath(cmyk);
    EXPECT_EQ(cmyk.GetLength(), 0);
    // No RGB profile at all: the output stays as passed.
    testkit::RemoveProfile("a.icc");
    testkit::RemoveProfile("c.icc");
    rgb = ZTString("as passed");
    GetDefaultRGBProfilePath(rgb);
    EXPECT_EQ(rgb.GetView(), u"as passed");
}

TEST_F(ColorModules, FloatChannelConversions) {
    ZTChannel c[4];
    // Two values lie outside 0 to 1 and must be clamped, 1.5 to 65535 and -0.2 to 0. For the
    // others, 0.5 * 65535 = 32767.5 is rounded up to 32768, and 0.25 * 65535 = 16383.75 to 16384,
    // or 0x4000, which the 32-bit value repeats twice.
    const float f[4] = {1.5f, -0.2f, 0.5f, 0.25f};
    FloatsToChannels(6, c, f);
    EXPECT_EQ(c[0].Get16(), 65535u);
    EXPECT_EQ(c[1].Get16(), 0u);
    EXPECT_EQ(c[2].Get16(), 32768u);
    EXPECT_EQ(c[3].Get32(), 0x40004000u);
    // Space 1 has a single channel, so just the first float may be written; the 9 in the second
    // shows that the others stay untouched.
    float back[4] = {9, 9, 9, 9};
    ChannelsToFloats(1, c, back);
    EXPECT_FLOAT_EQ(back[0], 1.0f);
    EXPECT_EQ(back[1], 9.0f);
    ChannelsToFloats(0, c, back);
    EXPECT_FLOAT_EQ(back[0], 1.0f);
}

TEST_F(ColorModules, AMissingProfileLeavesTheIccModuleUnready) {
    ZTICCColorManagementModule m(6, 2);
    m.AddProfile(Profile("sRGB.icc"), 1);
    // Adding the missing profile reports nothing at this point; the failure shows in IsReady.
    m.AddProfile(Profile("missing.icc"), 1);
    EXPECT_FALSE(m.IsReady());
    ZTChannel in[4], out[4];
    // The outputs get a nonzero pattern, so the zeros found afterwards must have been written by
    // Translate. An unready ICC module clears its output, whereas the system module further down
    // leaves it alone.
    for (auto& o : out) o.Set32(0x12345678);
    in[0].Set8(200);
    m.Translate(out, in);
    for (auto& o : out) EXPECT_EQ(o.Get32(), 0u);
}

TEST_F(ColorModules, AThirdProfileBeginsTheChainAgain) {
    ZTICCColorManagementModule m(2, 2);
    m.AddProfile(Profile("sRGB.icc"), 3);
    m.AddProfile(Profile("AdobeRGB1998.icc"), 3);
    ASSERT_TRUE(m.IsReady());
    ZTChannel in[4], out[4];
    in[0].Set16(50000);
    in[1].Set16(10000);
    in[2].Set16(20000);
    m.Translate(out, in);
    // The same colour has clearly different numbers in the two RGB spaces. A shift of more than
    // 1000 shows that a conversion took place and the input was not just copied.
    EXPECT_GT(std::abs(int(out[0].Get16()) - 50000), 1000);
    // Three profiles end in the connection space, which is no RGB: the chain begins again and fails.
    m.AddProfile(Profile("AdobeRGB1998.icc"), 3);
    m.Translate(out, in);
    EXPECT_EQ(out[0].Get32(), 0u);
    EXPECT_FALSE(m.IsReady());
    // A fourth profile completes a second pair: sRGB to Adobe RGB, then Adobe RGB back to sRGB.
    // The module recovers from the failed state, and the input returns to within 200 of 65535,
    // about 0.3 percent.
    m.AddProfile(Profile("sRGB.icc"), 3);
    ASSERT_TRUE(m.IsReady());
    m.Translate(out, in);  // there and back
    EXPECT_NEAR(out[0].Get16(), 50000, 200);
    EXPECT_NEAR(out[1].Get16(), 10000, 200);
    EXPECT_NEAR(out[2].Get16(), 20000, 200);
}

TEST_F(ColorModules, SystemModuleNeedsTwoProfilesAndMapsUnknownIntentsToPerceptual) {
    ZTSystemColorManagementModule one(6, 2);
    // A single profile gives no transform, so the module is not ready and its transform pointer is
    // null until a second one is added.
    one.AddProfile(Profile("sRGB.icc"), 1);
    EXPECT_FALSE(one.IsReady());
    EXPECT_EQ(one.GetTransform(), nullptr);
    ZTChannel in[4], out7[4], out1[4];
    in[0].Set16(40000);
    in[1].Set16(30000);
    in[2].Set16(1000);
    for (auto& o : out7) o.Set32(7);
    one.Translate(out7, in);
    EXPECT_EQ(out7[0].Get32(), 7u);  // no transform: the output stays
    ZTSystemColorManagementModule seven(6, 2), perceptual(6, 2), saturation(6, 2);
    // Each module gets its own intent, 7, 1 or 2, and the same one for both of its profiles.
    for (auto* m : {&seven, &perceptual, &saturation}) m->AddProfile(Profile("sRGB.icc"), m == &seven ? 7 : m == &perceptual ? 1 : 2);
    for (auto* m : {&seven, &perceptual, &saturation}) m->AddProfile(Profile("ps_cmyk.icc"), m == &seven ? 7 : m == &perceptual ? 1 : 2);
    ASSERT_TRUE(seven.IsReady());
    seven.Translate(out7, in);
    perceptual.Translate(out1, in);
    // Intent 7 does not exist and must act like 1, perceptual: the two modules have to agree in
    // all 32 bits of every channel.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out7[i].Get32(), out1[i].Get32());
}

// Both kinds, many colours at once and one by one: the same results.
TEST_F(ColorModules, ManyColoursAtOnceGiveTheOneByOneResults) {
    for (int kind : {1, 2}) {
        std::unique_ptr<ZTColorManagementModule> m;
        if (kind == 1)
            m = std::make_unique<ZTSystemColorManagementModule>(6, 2);
        else
            m = std::make_unique<ZTICCColorManagementModule>(6, 2);
        // The first constructor argument, 6, is the output space and the second, 2, the input
        // space. The source profile therefore has to be added before the destination, and the
        // buffers below take three values a colour in and four out.
        m->AddProfile(Profile("AdobeRGB1998.icc"), 1);
        m->AddProfile(Profile("default_cmyk.icc"), 1);
        ASSERT_TRUE(m->IsReady());
        std::vector<uint16_t> in, many(3000 * 4), one(3000 * 4);
        uint32_t seed = 12345;
        for (int i = 0; i < 3000 * 3; ++i) {
            seed = seed * 1103515245u + 12345u;
            // The upper half of the seed is used because the low bits of such a generator repeat
            // after short periods.
            in.push_back(uint16_t(seed >> 16));
        }
        // The count is in colours, not values: 3000 colours read 9000 numbers and write 12000. The
        // buffers are packed without gaps, so colour i starts at in[i * 3] and many[i * 4].
        m->TranslateMany16(many.data(), in.data(), 3000);
        for (int i = 0; i < 3000; ++i) {
            ZTChannel a[4], b[4];
            for (int c = 0; c < 3; ++c) a[c].Set16(in[size_t(i * 3 + c)]);
            m->Translate(b, a);
            for (int c = 0; c < 4; ++c) one[size_t(i * 4 + c)] = uint16_t(b[c].Get16());
        }
        EXPECT_EQ(many, one) << "kind " << kind;
    }
}

TEST_F(TranslationTables, BlackIsCachedInRGBTablesAndBlankCMYKResultsNever) {
    ZTColorTranslationTable rgb(0, 1), cmyk(1, 1);
    // One cell of four bytes for each of the 2^24 possible RGB keys: 16777216 * 4 = 2^26 bytes, or
    // 64 MiB.
    EXPECT_EQ(rgb.GetSize(), uint64_t(1) << 26);
    ASSERT_TRUE(rgb.AllocateDefault());
    ASSERT_TRUE(cmyk.AllocateDefault());
    uint8_t a = 0, b = 0, c = 0;
    EXPECT_FALSE(rgb.LookupRGB(a, b, c));
    EXPECT_TRUE(rgb.StoreRGB(0, 0, 0, 0, 0, 0));
    // An RGB result needs three bytes, and the fourth, the highest, marks the cell as filled.
    // Black is therefore stored as 0x01000000 and can be told from a cell never written, which is
    // zero.
    EXPECT_EQ(rgb.GetCells()[0], 0x01000000u);
    a = b = c = 0;
    EXPECT_TRUE(rgb.LookupRGB(a, b, c));
    // The result comes first and the key last: the colour 10, 20, 30 is converted to 1, 2, 3. The
    // lookup takes the key in the same variables and overwrites them with the result, so they must
    // be set again before each call.
    EXPECT_TRUE(rgb.StoreRGB(1, 2, 3, 10, 20, 30));
    a = 10, b = 20, c = 30;
    ASSERT_TRUE(rgb.LookupRGB(a, b, c));
    EXPECT_EQ(a * 10000 + b * 100 + c, 10203);
    uint8_t k[4] = {9, 9, 9, 9};
    EXPECT_FALSE(rgb.LookupCMYK(k[0], k[1], k[2], k[3], 10, 20, 30));  // the other kind never answers
    EXPECT_FALSE(rgb.StoreCMYK(1, 2, 3, 4, 1, 1, 1));
    // CMYK results use all four bytes, which leaves no room for a mark. An all-zero result looks
    // like an empty cell, so storing it succeeds but it is never found again and has to be
    // converted each time.
    EXPECT_TRUE(cmyk.StoreCMYK(0, 0, 0, 0, 5, 5, 5));
    EXPECT_FALSE(cmyk.LookupCMYK(k[0], k[1], k[2], k[3], 5, 5, 5));
    EXPECT_TRUE(cmyk.StoreCMYK(4, 3, 2, 1, 5, 5, 5));
    ASSERT_TRUE(cmyk.LookupCMYK(k[0], k[1], k[2], k[3], 5, 5, 5));
    EXPECT_EQ(k[0] * 1000 + k[1] * 100 + k[2] * 10 + k[3], 4321);
    // The file holds the cells in their little-endian layout.
    std::string host = w32c::ToUnixPath(cmyk.GetFilePath().GetView(), false);
    std::ifstream f(host, std::ios::binary);
    // The key 5, 5, 5 is cell 5 * 65536 + 5 * 256 + 5 = 328965, which starts at byte 1315860. The
    // file can be read just while the table lives, since it is deleted with it.
    f.seekg((5 * 65536 + 5 * 256 + 5) * 4);
    char cell[4];
    f.read(cell, 4);
    // The components 4, 3, 2, 1 form the cell 0x04030201, whose lowest byte comes first in the
    // file. The explicit length makes the comparison cover exactly four bytes.
    EXPECT_EQ(std::string(cell, 4), std::string("\x01\x02\x03\x04", 4));
}

TEST_F(TranslationTables, TableFilesAreNamedInTurnPrivateAndDeletedWithTheirTable) {
    const std::string link = m_iccFolder + "/iccColorTranslation_0.table";
    const std::string victim = testkit::CurrentPrefix() + "/victim";
    std::ofstream(victim) << "keep";
    // The first name in turn is taken by a link to another file. The table must move on to number
    // 1 and must not open the link, which would write through it into the victim.
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    auto first = std::make_unique<ZTColorTranslationTable>(0, 1);
    auto second = std::make_unique<ZTColorTranslationTable>(1, 1);
    ASSERT_TRUE(first->AllocateDefault());
    ASSERT_TRUE(second->AllocateDefault());
    EXPECT_EQ(Name(first->GetFilePath()), "iccColorTranslation_1.table");
    EXPECT_EQ(Name(second->GetFilePath()), "iccColorTranslation_2.table");
    struct stat st;
    ASSERT_EQ(stat((m_iccFolder + "/iccColorTranslation_1.table").c_str(), &st), 0);
    // The file may be read and written by its owner and by nobody else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(uint64_t(st.st_size), uint64_t(1) << 26);
    // Still the four bytes of "keep": allocating the tables did not touch the file behind the
    // link.
    EXPECT_EQ(testkit::ReadBytes(victim).size(), 4u);
    // Each table deletes its own file and no other: after the first is gone, the second one's file
    // must still exist.
    first.reset();
    EXPECT_NE(stat((m_iccFolder + "/iccColorTranslation_1.table").c_str(), &st), 0);
    EXPECT_EQ(stat((m_iccFolder + "/iccColorTranslation_2.table").c_str(), &st), 0);
    second.reset();
    EXPECT_NE(stat((m_iccFolder + "/iccColorTranslation_2.table").c_str(), &st), 0);
    // lstat looks at the link itself and not at its target, so this proves that the entry the
    // tables did not create is still in place.
    EXPECT_EQ(lstat(link.c_str(), &st), 0);
}

TEST_F(TranslationTables, WithoutAnIccFolderThereIsNoStorage) {
    // The folder named here does not exist. Both ways to file storage must then fail and leave an
    // empty file path, without creating the folder's contents elsewhere.
    SetNamedString(IccTemporaryFolderId, ZTString("C:\\nowhere"));
    ZTColorTranslationTable t(0, 1);
    EXPECT_FALSE(t.Allocate(false));
    EXPECT_FALSE(t.AllocateDefault());
    EXPECT_EQ(t.GetFilePath().GetLength(), 0);
    EXPECT_FALSE(t.StoreRGB(1, 1, 1, 1, 1, 1) && t.GetCells());
    uint8_t a = 1, b = 1, c = 1;
    // A lookup on a table without storage is a plain miss. It leaves a, b and c at 1, so they can
    // serve as the key again below.
    EXPECT_FALSE(t.LookupRGB(a, b, c));
    ZTColorTranslationTable memory(0, 1);
    // True asks for storage in memory, which needs no folder, so the table works here where the
    // file-backed one could not.
    EXPECT_TRUE(memory.Allocate(true));
    EXPECT_TRUE(memory.StoreRGB(7, 8, 9, 1, 1, 1));
    EXPECT_TRUE(memory.LookupRGB(a, b, c));
    EXPECT_EQ(a, 7);
    // Kinds other than 0 and 1 have no cell layout: the size is zero, and allocation fails even in
    // memory.
    ZTColorTranslationTable other(2, 1);
    EXPECT_EQ(other.GetSize(), 0u);
    EXPECT_FALSE(other.Allocate(true));
}
