// Colour profiles, the colour directory, the display profile and colour transforms.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "testkit/ColorProfiles.h"
#include "testkit/PythonOracle.h"
#include "win32compat/Windows.h"

namespace {

// Checks a Win32 colour management layer three ways: profile files and the colour directory, the
// display profile setting, and colour transforms compared with Little CMS. Open turns a path into
// a profile handle, SpaceOf reads one header field through it, and Transform chains several
// profiles into one transform that the caller deletes. The tests share the testkit's colour
// folder, where some of them remove or place files. The numeric test sends the same samples
// through the layer, through lcms2 directly and through the transicc command, with a separate
// tolerance for each comparison.
constexpr const char* kSeeded[] = {"sRGB.icc",        "AdobeRGB1998.icc", "Gray.icc",
                                   "LCMSLABI.ICM",    "default_cmyk.icc", "ps_cmyk.icc"};

// The PROFILE only points at the characters of path, so the string has to outlive the call. Its
// size is in bytes with the terminator counted: an 8-character path gives (8 + 1) * 2 = 18. The
// caller closes a handle that is not null.
HPROFILE Open(const std::u16string& path) {
    PROFILE p{PROFILE_FILENAME, const_cast<char16_t*>(path.c_str()), DWORD((path.size() + 1) * 2)};
    return OpenColorProfileW(&p, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

DWORD SpaceOf(const std::u16string& path) {
    HPROFILE h = Open(path);
    // Zero matches no colour space in the tests' table, so a profile that does not open shows up
    // there as a mismatch.
    if (!h) return 0;
    PROFILEHEADER header{};
    EXPECT_TRUE(GetColorProfileHeader(h, &header));
    EXPECT_TRUE(CloseColorProfile(h));
    return header.phDataColorSpace;
}

// Takes file names within the colour folder, in chain order. The intent count is passed separately
// from the profile count, so one intent can serve two profiles. Returns null when the chain is
// refused.
HTRANSFORM Transform(const std::vector<std::string>& names, const std::vector<DWORD>& intents) {
    std::vector<HPROFILE> handles;
    for (const auto& n : names) handles.push_back(Open(testkit::ProfilePath(n)));
    // The call wants a pointer to mutable intents, hence the copy of the const argument.
    std::vector<DWORD> in(intents);
    HTRANSFORM t = CreateMultiProfileTransform(handles.data(), DWORD(handles.size()), in.data(), DWORD(in.size()),
                                               BEST_MODE | ENABLE_GAMUT_CHECKING, INDEX_DONT_CARE);
    // The profiles are closed before the transform is first used, so the tests also require a
    // transform to work without its source handles.
    for (HPROFILE h : handles) CloseColorProfile(h);
    return t;
}

} // namespace

TEST(ColorDirectory, FreshDataRootIsSeededWithTheDefaultProfiles) {
    // A null buffer with size 0 asks for the size needed. The answer is in bytes: the path has 39
    // characters, so (39 + 1) * 2 = 80, and the buffer below gets 80 / 2 = 40 WCHARs.
    DWORD size = 0;
    EXPECT_FALSE(GetColorDirectoryW(nullptr, nullptr, &size));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    const std::u16string expected = u"C:\\Windows\\System32\\spool\\drivers\\color";
    EXPECT_EQ(size, (expected.size() + 1) * 2);
    std::vector<WCHAR> buffer(size / 2);
    ASSERT_TRUE(GetColorDirectoryW(nullptr, buffer.data(), &size));
    EXPECT_EQ(std::u16string(buffer.data()), expected);
    for (const char* name : kSeeded) {
        struct stat st;
        EXPECT_EQ(stat((testkit::ColorFolder() + "/" + name).c_str(), &st), 0) << name;
        EXPECT_GT(st.st_size, 128) << name;
        // The mask drops the file type but keeps the set-id and sticky bits, so those must be
        // clear too for the mode to equal 0644.
        EXPECT_EQ(st.st_mode & 07777, 0644u) << name << ": a copy of a public profile anyone may read";
    }
    // Each copy went through a side file, of which nothing stays.
    for (const auto& entry : std::filesystem::directory_iterator(testkit::ColorFolder()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    EXPECT_FALSE(GetColorDirectoryW(u"server", buffer.data(), &size));
}

TEST(ColorDirectory, ARemovedProfileStaysRemoved) {
    // The removal has to come before the directory call, which must then succeed without putting
    // the file back.
    testkit::RemoveProfile("ps_cmyk.icc");
    // Bytes again: 100 WCHARs of 2 bytes each.
    DWORD size = 200;
    WCHAR buffer[100];
    ASSERT_TRUE(GetColorDirectoryW(nullptr, buffer, &size));
    struct stat st;
    EXPECT_NE(stat((testkit::ColorFolder() + "/ps_cmyk.icc").c_str(), &st), 0);
}

TEST(ColorProfiles, HeadersGiveTheDataColourSpace) {
    // The values are four ASCII characters with the first in the highest byte, padded with a
    // space: 0x52 0x47 0x42 0x20 reads "RGB ".
    const std::pair<const char*, DWORD> cases[] = {{"sRGB.icc", 0x52474220},     {"Gray.icc", 0x47524159},
                                                   {"LCMSLABI.ICM", 0x4C616220}, {"default_cmyk.icc", 0x434D594B},
                                                   {"ps_cmyk.icc", 0x434D594B},  {"AdobeRGB1998.icc", 0x52474220}};
    for (auto [name, space] : cases) EXPECT_EQ(SpaceOf(testkit::ProfilePath(name)), space) << name;
    HPROFILE h = Open(testkit::ProfilePath("sRGB.icc"));
    PROFILEHEADER header{};
    ASSERT_TRUE(GetColorProfileHeader(h, &header));
    EXPECT_EQ(header.phSignature, 0x61637370u);  // "acsp"
    EXPECT_EQ(header.phClass, 0x6D6E7472u);      // "mntr"
    EXPECT_EQ(header.phConnectionSpace, 0x58595A20u);
    CloseColorProfile(h);
}

TEST(ColorProfiles, FilesThatAreNoProfilesDoNotOpen) {
    // Three different failures: a file of ample length with no profile content, a real profile cut
    // to its first 100 bytes, and a name that was never placed.
    testkit::PlaceProfile("text.icc", std::vector<uint8_t>(400, 'x'));
    std::vector<uint8_t> cut = testkit::ReadBytes(testkit::ColorFolder() + "/sRGB.icc");
    cut.resize(100);
    testkit::PlaceProfile("cut.icc", cut);
    for (const char* name : {"text.icc", "cut.icc", "missing.icc"}) {
        EXPECT_EQ(Open(testkit::ProfilePath(name)), nullptr) << name;
        EXPECT_NE(GetLastError(), DWORD(0));
    }
    // The same truncated bytes must also be refused when they come from memory instead of a file.
    PROFILE memory{PROFILE_MEMBUFFER, cut.data(), DWORD(cut.size())};
    EXPECT_EQ(OpenColorProfileW(&memory, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING), nullptr);
    EXPECT_FALSE(CloseColorProfile(nullptr));
}

TEST(DisplayProfile, NoneByDefaultAndTheSettingOtherwise) {
    testkit::ScopedDisplayProfile none(u"");
    WCHAR buffer[64];
    // This call counts characters, unlike GetColorDirectoryW, which counts bytes.
    DWORD size = 64;
    EXPECT_FALSE(GetICMProfileW(GetDC(nullptr), &size, buffer));
    const std::u16string path = testkit::ProfilePath("AdobeRGB1998.icc");
    none.Set(path);
    // Three characters cannot hold the path. The failing call replaces size with the length
    // needed, terminator included, and the next buffer is allocated from it.
    size = 3;
    EXPECT_FALSE(GetICMProfileW(nullptr, &size, buffer));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, path.size() + 1);
    std::vector<WCHAR> big(size);
    ASSERT_TRUE(GetICMProfileW(nullptr, &size, big.data()));
    EXPECT_EQ(std::u16string(big.data()), path);
}

TEST(ColorTransforms, ChainsThatDoNotLinkAreRefused) {
    std::vector<HPROFILE> none;
    DWORD intent = INTENT_PERCEPTUAL;
    EXPECT_EQ(CreateMultiProfileTransform(none.data(), 0, &intent, 1, BEST_MODE, 0), nullptr);
    HTRANSFORM t = Transform({"sRGB.icc", "default_cmyk.icc"}, {0, 0});
    ASSERT_NE(t, nullptr);
    COLOR in{}, out{};
    // A CMYK input on an RGB chain fails; gray is no colour of the chain either.
    EXPECT_FALSE(TranslateColors(t, &in, 1, COLOR_CMYK, &out, COLOR_CMYK));
    EXPECT_FALSE(TranslateColors(t, &in, 1, COLOR_3_CHANNEL, &out, COLOR_CMYK));
    EXPECT_TRUE(DeleteColorTransform(t));
    // The first delete ends the handle's life, so a second one on the same value must report
    // failure.
    EXPECT_FALSE(DeleteColorTransform(t));
    // Same profiles as the chain accepted above; only the second intent, 9, lies outside the valid
    // 0 to 3, so it alone causes the refusal.
    HTRANSFORM bad = Transform({"sRGB.icc", "default_cmyk.icc"}, {0, 9});
    EXPECT_EQ(bad, nullptr);
}

// Single colours at 16 bits against the library's own calculator with the same intent. The calculator
// evaluates in floating point whatever precalculation it is told, while BEST_MODE samples the chain on a
// high-resolution grid: within the grid's error of it, and within 2 of the library's own 16-bit transform
// with that precalculation.
TEST(ColorTransforms, SixteenBitColoursMatchTheCalculator) {
    struct Case {
        const char* from;
        const char* to;
        COLORTYPE inType, outType;
    };
    // 1.6 % of full scale: the grid's error on the four-channel printer tables.
    constexpr long kGridError = 1024;
    const std::string dir = testkit::ColorFolder() + "/";
    const Case cases[] = {
        {"sRGB.icc", "default_cmyk.icc", COLOR_RGB, COLOR_CMYK},
        {"default_cmyk.icc", "sRGB.icc", COLOR_CMYK, COLOR_RGB},
        {"sRGB.icc", "AdobeRGB1998.icc", COLOR_RGB, COLOR_RGB},
        {"ps_cmyk.icc", "AdobeRGB1998.icc", COLOR_CMYK, COLOR_RGB},
        {"sRGB.icc", "Gray.icc", COLOR_RGB, COLOR_GRAY},
    };
    // Each row has four channels for CMYK input; RGB input uses the first three and ignores the
    // last.
    const uint16_t samples[][4] = {{0, 0, 0, 0},         {65535, 65535, 65535, 65535}, {32768, 16384, 49152, 8000},
                                   {1000, 60000, 30000, 0}, {65535, 0, 0, 20000},       {12345, 54321, 33333, 44444}};
    for (const auto& c : cases) {
        // Covers all four ICC rendering intents, giving the same one to both profiles.
        for (DWORD intent = 0; intent < 4; ++intent) {
            HTRANSFORM t = Transform({c.from, c.to}, {intent, intent});
            ASSERT_NE(t, nullptr) << c.from << " " << c.to;
            std::string input;
            std::vector<COLOR> out(std::size(samples));
            std::vector<COLOR> in(std::size(samples));
            for (size_t i = 0; i < std::size(samples); ++i) {
                char line[160];
                // The calculator's text input uses 0 to 255 for RGB and 0 to 100 for ink, hence
                // the divisors 65535 / 255 = 257 and 65535 / 100 = 655.35. A sample of 32768
                // becomes about 127.502 or 50.0008. A new case with another input type needs its
                // own branch, as the else assumes CMYK.
                if (c.inType == COLOR_RGB) {
                    in[i].rgb = {samples[i][0], samples[i][1], samples[i][2]};
                    std::snprintf(line, sizeof line, "%.12f %.12f %.12f\n", samples[i][0] / 257.0,
                                  samples[i][1] / 257.0, samples[i][2] / 257.0);
                } else {
                    in[i].cmyk = {samples[i][0], samples[i][1], samples[i][2], samples[i][3]};
                    std::snprintf(line, sizeof line, "%.12f %.12f %.12f %.12f\n", samples[i][0] / 655.35,
                                  samples[i][1] / 655.35, samples[i][2] / 655.35, samples[i][3] / 655.35);
                }
                input += line;
            }
            ASSERT_TRUE(TranslateColors(t, in.data(), DWORD(in.size()), c.inType, out.data(), c.outType));
            DeleteColorTransform(t);
            const int channels = c.outType == COLOR_CMYK ? 4 : c.outType == COLOR_GRAY ? 1 : 3;
            {
                cmsHPROFILE a = cmsOpenProfileFromFile((dir + c.from).c_str(), "r");
                cmsHPROFILE b = cmsOpenProfileFromFile((dir + c.to).c_str(), "r");
                const auto format = [](COLORTYPE type) {
                    return type == COLOR_CMYK ? TYPE_CMYK_16 : type == COLOR_GRAY ? TYPE_GRAY_16 : TYPE_RGB_16;
                };
                cmsHTRANSFORM direct =
                    cmsCreateTransform(a, format(c.inType), b, format(c.outType), intent, cmsFLAGS_HIGHRESPRECALC);
                for (size_t i = 0; i < std::size(samples); ++i) {
                    uint16_t want[4] = {};
                    cmsDoTransform(direct, samples[i], want, 1);
                    // Reads the COLOR union as consecutive 16-bit words, so its members must lie
                    // in the channel order lcms writes.
                    const WORD* got = reinterpret_cast<const WORD*>(&out[i]);
                    for (int ch = 0; ch < channels; ++ch)
                        EXPECT_NEAR(got[ch], want[ch], 2) << c.from << " -> " << c.to << " intent " << intent;
                }
                cmsDeleteTransform(direct);
                cmsCloseProfile(a);
                cmsCloseProfile(b);
            }
            const std::string inputPath = testkit::CurrentPrefix() + "/colours.txt";
            std::FILE* f = std::fopen(inputPath.c_str(), "w");
            std::fputs(input.c_str(), f);
            // Closing flushes the text to disk, which must happen before the command below reads
            // it.
            std::fclose(f);
            // The options must yield bare integers on the 16-bit scale, because the loop below
            // parses nothing but %ld and compares the numbers directly with WORD values.
            const std::string command = "transicc -i'" + dir + c.from + "' -o'" + dir + c.to + "' -t" +
                                        std::to_string(intent) + " -c2 -e -w -n < '" + inputPath + "' 2>/dev/null";
            std::FILE* p = popen(command.c_str(), "r");
            ASSERT_NE(p, nullptr);
            for (size_t i = 0; i < std::size(samples); ++i) {
                const WORD* got = reinterpret_cast<const WORD*>(&out[i]);
                for (int ch = 0; ch < channels; ++ch) {
                    // The numbers arrive as one stream without labels, so every output channel has
                    // to be read in order, sample by sample; skipping one would shift all later
                    // comparisons.
                    long want = -1;
                    ASSERT_EQ(std::fscanf(p, "%ld", &want), 1) << command;
                    EXPECT_NEAR(long(got[ch]), want, kGridError)
                        << c.from << " -> " << c.to << " intent " << intent << " sample " << i << " channel " << ch;
                }
            }
            pclose(p);
        }
    }
}

TEST(ColorTransforms, LabUsesTheVersion4Encoding) {
    HTRANSFORM t = Transform({"sRGB.icc", "LCMSLABI.ICM"}, {INTENT_RELATIVE_COLORIMETRIC});
    ASSERT_NE(t, nullptr);
    COLOR in[2]{}, out[2]{};
    in[0].rgb = {65535, 65535, 65535};
    in[1].rgb = {0, 0, 0};
    ASSERT_TRUE(TranslateColors(t, in, 2, COLOR_RGB, out, COLOR_Lab));
    // White has L = 100, a = b = 0. Version 4 stores this as 65535 and 128 * 257 = 0x8080. The
    // version 2 encoding would give 0xFF00 and 0x8000, which are 255 and 128 away, so a tolerance
    // of 40 tells the two apart.
    EXPECT_NEAR(out[0].Lab.L, 65535, 40);
    EXPECT_NEAR(out[0].Lab.a, 0x8080, 40);
    EXPECT_NEAR(out[0].Lab.b, 0x8080, 40);
    // Black need not map to exactly zero; 1000 corresponds to L of about 1.5.
    EXPECT_LT(out[1].Lab.L, 1000);
    DeleteColorTransform(t);
}
