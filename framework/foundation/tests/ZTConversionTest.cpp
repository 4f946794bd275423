/*
 * Covers helpers that convert between slash and backslash paths, split and resolve paths, read
 * numbers from text, convert strings to the system code page and open standard streams by
 * Windows-style paths. It also checks the zip wrappers, which reach their work through a
 * replaceable table of functions. Fakes in that table record their arguments in globals, and a
 * flag makes them throw. The table outlives a single test, so the zip test empties it at the end.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTConversion.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZipServices.h"
#include "framework/foundation/tests/FileTestKit.h"
#include "win32compat/kernel/Utf.h"

using namespace Zantor;
using filetest::P;
using filetest::U8;

TEST(ZTConversion, StoredAndLocalRelativePaths) {
    struct C {
        const char* in;
        const char* out;
    };
    const C toLocal[] = {{"a/b.png", R"(.\a\b.png)"}, {"./a/b.png", R"(.\a\b.png)"}, {"../a", R"(..\a)"},
                         {"", R"(.\)"}};
    for (const auto& c : toLocal) {
        ZTString out;
        SlashPathToLocal(out, ZTString(c.in));
        EXPECT_EQ(U8(out), c.out) << c.in;
    }
    const C toSlash[] = {{R"(.\a\b.png)", "a/b.png"}, {R"(a\.\b)", "a/./b"}, {R"(..\a)", "../a"}, {R"(.\)", ""},
                         {R"(.\.\a)", "a"}, {R"(./.\a)", "a"}, {R"(.\.\)", ""}, {R"(.\..\a)", "../a"}};
    for (const auto& c : toSlash) {
        ZTString out;
        LocalPathToSlash(out, ZTString(c.in));
        EXPECT_EQ(U8(out), c.out) << c.in;
    }
    EXPECT_EQ(U8(GetPathSeparator()), "\\");
}

TEST(ZTConversion, SplittingFolderAndName) {
    // The split asks the file system whether the whole path is a folder, so C:\data must exist
    // first. Then all of C:/data is the folder and the name is empty.
    CreateFolderTree(P(R"(C:\data)"));
    ZTString folder("?"), name("?");
    EXPECT_TRUE(SplitFolderAndName(P("C:/data"), folder, name));
    EXPECT_EQ(U8(folder), R"(C:\data\)");
    EXPECT_EQ(U8(name), "");
    EXPECT_TRUE(SplitFolderAndName(P("C:/data/x.png"), folder, name));
    EXPECT_EQ(U8(folder), R"(C:\data\)");
    EXPECT_EQ(U8(name), "x.png");
    // A failed split must leave both outputs as they were, which the preset text makes visible.
    ZTString keepFolder("keep"), keepName("keep");
    EXPECT_FALSE(SplitFolderAndName(P("x.png"), keepFolder, keepName));
    EXPECT_FALSE(SplitFolderAndName(P(R"(Q:\)"), keepFolder, keepName));  // a root that is no folder here
    EXPECT_EQ(U8(keepFolder), "keep");
    EXPECT_TRUE(SplitFolderAndName(P("C:"), folder, name));  // an existing root is a folder
    EXPECT_EQ(U8(folder), R"(C:\)");
    EXPECT_TRUE(SplitFolderAndName(P("Q:/nowhere/x"), folder, name));  // the file system is only asked
    EXPECT_EQ(U8(folder), R"(Q:\nowhere\)");
}

TEST(ZTConversion, ResolveOrEmpty) {
    ZTString out("x");
    ResolveRelativePathOrEmpty(out, P(R"(C:\a\b)"), P(R"(..\c)"));
    EXPECT_EQ(U8(out), R"(C:\a\c)");
    // Three steps up from C:\a lead above the root, and this gives empty text instead of stopping
    // at C:\.
    ResolveRelativePathOrEmpty(out, P(R"(C:\a)"), P(R"(..\..\..)"));
    EXPECT_EQ(U8(out), "");
    // The output is already empty from the call before, so it is filled again. Otherwise a call
    // that did nothing would pass.
    out = ZTString("x");
    ResolveRelativePathOrEmpty(out, P(R"(C:\a)"), P(R"(abs\x)"));
    EXPECT_EQ(U8(out), "");
}

TEST(ZTConversion, Numbers) {
    struct N {
        const char* text;
        int32_t value;
        int32_t orInvalid;
        double real;
    };
    // 4294967297 is 2^32 + 1, and the integer conversions keep its low 32 bits, which is 1. Text
    // without a number gives 0 from one and -1 from the other, so the text "-1" cannot be told
    // from invalid there. "0.25" counts as a number and gives 0.
    const N cases[] = {
        {"12", 12, 12, 12.0},   {"abc", 0, -1, 0.0},     {"0.25", 0, 0, 0.25}, {"2.9", 2, 2, 2.9},
        {"-2.9", -2, -2, -2.9}, {"4294967297", 1, 1, 4294967297.0},          {"", 0, -1, 0.0},
        {"-1", -1, -1, -1.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringToInt(ZTString(c.text)), c.value) << c.text;
        EXPECT_EQ(StringToIntOrInvalid(ZTString(c.text)), c.orInvalid) << c.text;
        EXPECT_DOUBLE_EQ(StringToDouble(ZTString(c.text)), c.real) << c.text;
    }
}

TEST(ZTConversion, StandardStringsInTheSystemCodePage) {
    ZTString out;
    // The explicit length keeps the zero byte inside the std::string. The conversion ends at that
    // byte, so cd is lost.
    EXPECT_TRUE(StdStringToString(out, std::string("ab\0cd", 5)));
    EXPECT_EQ(U8(out), "ab");
    // Code page 932: "\x82\xa0" is HIRAGANA LETTER A.
    EXPECT_TRUE(StdStringToString(out, std::string("x\x82\xa0")));
    EXPECT_EQ(out.GetView(), u"x\u3042");
    // The old content must go even when the source is empty.
    std::string bytes("junk");
    EXPECT_TRUE(StringToStdString(bytes, ZTString()));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(StringToStdString(bytes, ZTString(u"x\u3042")));
    EXPECT_EQ(bytes, "x\x82\xa0");
}

TEST(ZTConversion, StandardFileStreamsByPath) {
    CreateFolderTree(P(R"(C:\std)"));
    {
        std::ofstream out;
        OpenStdOutputFile(out, P(R"(C:\std\f.bin)"));
        ASSERT_TRUE(out.is_open());
        // These 16 characters are longer than the next content, so leftovers would show if the
        // second open did not truncate. The stream closes at the end of the block, before the file
        // is opened again.
        out << "first line, long";
    }
    {
        std::ofstream out;
        OpenStdOutputFile(out, P(R"(C:\STD\F.bin)"));  // truncates, found case-blind
        // The zero byte and the CR LF pair must come back unchanged, so the streams have to work
        // without text translation.
        out << std::string("a\0b\r\n", 5);
    }
    {
        // Another opener, even a reading handle of the framework, does not keep it out.
        ZTFileHandle reader(P(R"(C:\std\f.bin)"), 2, 1, 0);
        std::ifstream in;
        OpenStdInputFile(in, P(R"(C:\std\f.bin)"));
        ASSERT_TRUE(in.is_open());
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(all, std::string("a\0b\r\n", 5));
    }
    std::ifstream missing;
    OpenStdInputFile(missing, P(R"(C:\std\none)"));
    EXPECT_FALSE(missing.is_open());
    // The folder C:\none does not exist and opening does not create it; the failure shows only in
    // the state of the stream.
    std::ofstream nowhere;
    OpenStdOutputFile(nowhere, P(R"(C:\none\f)"));
    EXPECT_FALSE(nowhere.is_open());
}

namespace {

ZTString gZipArchive, gZipSource, gExtractFolder, gExtractArchive;
bool gThrow = false;

void FakeZip(const ZTString& archive, const ZTString& source) {
    // The two fakes throw different exception types, and the wrappers must turn both into false.
    if (gThrow) throw ZTFileException(103, "", 0, "", archive);
    gZipArchive = archive;
    gZipSource = source;
}
int FakeExtract(const ZTString& folder, const ZTString& archive) {
    if (gThrow) throw ZTException(1, "", 0, "");
    gExtractFolder = folder;
    gExtractArchive = archive;
    // The wrapper takes this nonzero result as success, while the 0 returned by the collecting
    // fake becomes false.
    return 1;
}
int FakeExtractCollect(const ZTString& folder, const ZTString& archive, ZTStringList& paths) {
    FakeExtract(folder, archive);
    paths.push_back(std::make_shared<ZTString>("made"));
    return 0;
}

} // namespace

TEST(ZTConversion, ZipWrappersTurnThrowsIntoFalse) {
    SZipServices none;
    // With no functions installed the wrappers must report false instead of calling through an
    // empty entry.
    SetZipServices(none);
    EXPECT_FALSE(ZipPathNoThrow(P("C:/src"), P("C:/a.zip")));
    EXPECT_FALSE(ExtractZipNoThrow(P("C:/a.zip"), nullptr, P("C:/out")));

    SZipServices fake;
    fake.zipPath = &FakeZip;
    fake.extractZip = &FakeExtract;
    fake.extractZipCollect = &FakeExtractCollect;
    SetZipServices(fake);
    gThrow = false;
    // The wrappers take their arguments in the opposite order to the services: source before
    // archive here, archive before folder when extracting. The recorded globals prove that each
    // one lands in the right place.
    EXPECT_TRUE(ZipPathNoThrow(P("C:/src/dir"), P("C:/a.zip")));
    EXPECT_EQ(U8(gZipSource), R"(C:\src\dir)");
    EXPECT_EQ(U8(gZipArchive), "C:/a.zip");  // only the source is converted
    // A null list selects the plain extractor, a list the collecting one.
    EXPECT_TRUE(ExtractZipNoThrow(P("C:/a.zip"), nullptr, P("C:/out/x")));
    EXPECT_EQ(U8(gExtractArchive), R"(C:\a.zip)");
    EXPECT_EQ(U8(gExtractFolder), R"(C:\out\x)");
    ZTStringList paths;
    EXPECT_FALSE(ExtractZipNoThrow(P("C:/a.zip"), &paths, P("C:/out")));  // the collector's own result
    // The path collected before the failing result stays in the list.
    ASSERT_EQ(paths.size(), 1u);
    gThrow = true;
    EXPECT_FALSE(ZipPathNoThrow(P("C:/src"), P("C:/a.zip")));
    EXPECT_FALSE(ExtractZipNoThrow(P("C:/a.zip"), nullptr, P("C:/out")));
    gThrow = false;
    SetZipServices(none);
}
