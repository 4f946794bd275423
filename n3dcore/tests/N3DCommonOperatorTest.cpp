/*
 * Checks the core's path, file and text helpers by running them on real files under C:\a and
 * comparing their exact answers. The fixture makes that folder before each test, and each test
 * then plants the files it needs. Paths go in through P and come back through U8 as UTF-8, so
 * expected values can be plain literals. Links and pipes are made with POSIX calls, which need the
 * host path that Unix gives. Several tests check the disk as well as the return value, because a
 * helper must also leave nothing behind when it refuses.
 */
#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/tests/FileTestKit.h"
#include "n3dcore/N3DCommonOperator.h"
#include "n3dcore/readers/N3DInputFileStream.h"

using namespace N3DCore;
using filetest::Content;
using filetest::P;
using filetest::Put;
using filetest::U8;
using Zantor::ZTString;

namespace {

// symlink and mkfifo know nothing of drive letters, so the path is turned into the host's own form
// first.
std::string Unix(const std::string& path) { return w32c::ToUnixPath(P(path).GetView(), true); }

class N3DCommonOperatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The file copy travels in an event, whose keys are the application's identifiers.
        Zantor::ZTIdentifierRegistry::Create();
        Zantor::CreateFolderTree(P(R"(C:\a)"));
    }
};

} // namespace

TEST_F(N3DCommonOperatorTest, SplitAndResolvePaths) {
    struct Split {
        const char* path;
        bool ok;
        const char* folder;
        const char* name;
    };
    const Split splits[] = {
        {R"(C:\a\b.png)", true, R"(C:\a\)", "b.png"},
        {R"(C:\a)", true, R"(C:\a\)", ""},
        {"b.png", false, "", ""},
    };
    for (const Split& s : splits) {
        ZTString folder, name;
        EXPECT_EQ(SplitPath(P(s.path), folder, name), s.ok) << s.path;
        // After a refusal the outputs are not checked, so the empty strings in that row are only
        // fillers.
        if (!s.ok) continue;
        EXPECT_EQ(U8(folder), s.folder) << s.path;
        EXPECT_EQ(U8(name), s.name) << s.path;
    }
    struct Ref {
        const char* base;
        const char* reference;
        const char* expected;
    };
    // A relative reference is joined to the base file's folder with its .. left in place. An
    // absolute one keeps just its file name, so D:\old\a.png is looked for beside the model as
    // C:\m\a.png. Forward slashes come out as backslashes, and an empty base or reference gives an
    // empty result.
    const Ref refs[] = {
        {R"(C:\m\x.lwo)", R"(..\tex\a.png)", R"(C:\m\..\tex\a.png)"},
        {R"(C:\m\x.lwo)", "a.png", R"(C:\m\a.png)"},
        {R"(C:\m\x.lwo)", R"(D:\old\a.png)", R"(C:\m\a.png)"},
        {R"(C:/m/x.lwo)", "D:/old/a.png", R"(C:\m\a.png)"},
        {"", "a.png", ""},
        {R"(C:\m\x.lwo)", "", ""},
    };
    for (const Ref& r : refs) EXPECT_EQ(U8(ResolveReferencedPath(P(r.base), P(r.reference))), r.expected) << r.reference;
    // Here .. is folded: one step up from C:\a\b drops b and leaves C:\a\x.png. A name without ..
    // comes back as it was given.
    EXPECT_EQ(U8(ResolvePath(P(R"(..\x.png)"), P(R"(C:\a\b)"))), R"(C:\a\x.png)");
    EXPECT_EQ(U8(ResolvePath(P("x.png"), P(R"(C:\a\b)"))), "x.png");
    // The arguments are the other way round from ResolvePath, folder first, and a reference
    // without .. gives an empty string instead of the name.
    EXPECT_EQ(U8(ResolvePathFrom(P(R"(C:\a\b)"), P("../y.png"))), R"(C:\a\y.png)");
    EXPECT_EQ(U8(ResolvePathFrom(P(R"(C:\a\b)"), P("y.png"))), "");
    EXPECT_EQ(U8(JoinPath(P(R"(C:\a)"), P("s/t.png"))), R"(C:\a\s\t.png)");
    EXPECT_EQ(U8(GetExtension(P(R"(C:\a\b.PNG)"))), "PNG");
    // The caller passes the extension without its dot, the same form GetExtension returns.
    EXPECT_EQ(U8(AppendExtension(P(R"(C:\a\b)"), P("png"))), R"(C:\a\b.png)");
    EXPECT_EQ(U8(GetCommonOperator()->GetPathSeparator()), "\\");
}

TEST_F(N3DCommonOperatorTest, UniqueNamesAreMadeAsFiles) {
    const ZTString folder = P(R"(C:\a\w)");
    // Nothing in the test makes C:\a\w first, so the call has to cope with an absent folder. With
    // no extension the number is a bare 0, while the .png names below start at 01.
    EXPECT_EQ(U8(MakeUniqueFileName(folder, P("QKV"), ZTString())), R"(C:\a\w\QKV_0)");
    const ZTString first = MakeUniqueFileName(folder, P("QKV"), P(".png"));
    const ZTString second = MakeUniqueFileName(folder, P("QKV"), P(".png"));
    EXPECT_EQ(U8(first), R"(C:\a\w\QKV_01.png)");
    EXPECT_EQ(U8(second), R"(C:\a\w\QKV_02.png)");
    EXPECT_TRUE(Zantor::PathExists(first)) << "chosen and made in one step";
    // A link planted at the next name is passed over, not followed.
    ASSERT_EQ(symlink(Unix(R"(C:\a\victim)").c_str(), Unix(R"(C:\a\w\QKV_03.png)").c_str()), 0);
    // The link points at a file that does not exist, so a check that follows links would take 03
    // for a free name.
    EXPECT_EQ(U8(MakeUniqueFileName(folder, P("QKV"), P(".png"))), R"(C:\a\w\QKV_04.png)");
    // Creating a file through the link would have made the victim appear.
    EXPECT_FALSE(Zantor::PathExists(P(R"(C:\a\victim)")));
    // An empty folder means the temporary folder.
    ZTString temp;
    Zantor::GetSpecialFolderPath(temp, Zantor::kSpecialFolderTemporary);
    // Just the place is checked, as the number depends on what the temporary folder already holds.
    EXPECT_TRUE(Zantor::IsPathInside(MakeUniqueFileName(ZTString(), P("QKV"), P(".bmp")), temp));
}

TEST_F(N3DCommonOperatorTest, TwoThreadsNeverShareAName) {
    constexpr int kEach = 40;
    // Each thread appends to its own vector, so no lock is needed and the folder is what the two
    // compete for.
    std::vector<std::string> made[2];
    std::thread threads[2];
    for (int t = 0; t < 2; ++t)
        threads[t] = std::thread([&, t] {
            for (int i = 0; i < kEach; ++i) made[t].push_back(U8(MakeUniqueFileName(P(R"(C:\a)"), P("QKV"), P(".png"))));
        });
    for (auto& t : threads) t.join();
    std::set<std::string> all(made[0].begin(), made[0].end());
    all.insert(made[1].begin(), made[1].end());
    EXPECT_EQ(all.size(), size_t(2 * kEach));
    // A single failed call would add one empty string, and 79 names plus that one would still
    // count as 80.
    EXPECT_EQ(all.count(""), 0u);
}

TEST_F(N3DCommonOperatorTest, WorkFoldersAreNewEachTime) {
    const ZTString a = GetWorkFolder(), b = GetWorkFolder();
    EXPECT_NE(U8(a), U8(b));
    EXPECT_TRUE(Zantor::IsFolder(a));
    EXPECT_TRUE(Zantor::IsFolder(b));
    EXPECT_TRUE(Zantor::IsNumberedFileName(a, P("QKVTmp")));
}

TEST_F(N3DCommonOperatorTest, CopiesKeepTheSourceAndRespectOverwrite) {
    Put(P(R"(C:\a\s.png)"), "source");
    Put(P(R"(C:\a\t.png)"), "target");
    EXPECT_FALSE(CopyFileTo(P(R"(C:\a\s.png)"), P(R"(C:\a\t.png)"), false));
    EXPECT_EQ(Content(P(R"(C:\a\t.png)")), "target");
    EXPECT_TRUE(CopyFileTo(P(R"(C:\a\s.png)"), P(R"(C:\a\t.png)"), true));
    EXPECT_EQ(Content(P(R"(C:\a\t.png)")), "source");
    EXPECT_TRUE(CopyFile(N3DString(P(R"(C:\a\s.png)")), N3DString(P(R"(C:\a\u.png)")), false));
    EXPECT_EQ(Content(P(R"(C:\a\s.png)")), "source");
    // Overwriting is allowed here, so the refusal comes from the source alone, and no empty target
    // may be left.
    EXPECT_FALSE(CopyFileTo(P(R"(C:\a\missing.png)"), P(R"(C:\a\v.png)"), true));
    EXPECT_FALSE(Zantor::PathExists(P(R"(C:\a\v.png)")));
}

TEST_F(N3DCommonOperatorTest, FindFilesBySuffix) {
    Zantor::CreateFolderTree(P(R"(C:\a\f\sub)"));
    // The .bak file shows that the suffix must stand at the end of the name, and b.PNG in the
    // subfolder tests letter case and recursion together.
    for (const char* name : {R"(C:\a\f\a.png)", R"(C:\a\f\a.png.bak)", R"(C:\a\f\sub\b.PNG)", R"(C:\a\f\c.txt)"})
        Put(P(name), "x");
    struct Case {
        const char* suffix;
        bool foldCase, recursive;
        std::set<std::string> expected;
    };
    // A null suffix takes each file of the folder whatever its ending, but the subfolder itself is
    // not listed.
    const Case cases[] = {
        {".PNG", true, true, {R"(C:\a\f\a.png)", R"(C:\a\f\sub\b.PNG)"}},
        {".PNG", false, true, {R"(C:\a\f\sub\b.PNG)"}},
        {".png", false, false, {R"(C:\a\f\a.png)"}},
        {nullptr, false, false, {R"(C:\a\f\a.png)", R"(C:\a\f\a.png.bak)", R"(C:\a\f\c.txt)"}},
    };
    for (const Case& c : cases) {
        N3DPathList list;
        EXPECT_TRUE(FindFiles(P(R"(C:\a\f)"), c.suffix, list, c.foldCase, c.recursive));
        std::set<std::string> got;
        for (const auto& p : list) got.insert(U8(*p));
        EXPECT_EQ(got, c.expected) << (c.suffix ? c.suffix : "(none)") << c.foldCase << c.recursive;
    }
    N3DPathList list;
    // A folder that does not exist is reported as a failure, not as an empty result.
    EXPECT_FALSE(FindFiles(P(R"(C:\a\nothing)"), ".png", list, true, true));
}

TEST_F(N3DCommonOperatorTest, NumbersAndText) {
    struct Case {
        const char* text;
        int32_t asInt;
        float asFloat;
    };
    // These values are exact in binary, so the floats can be compared with ==. Text that is no
    // number gives 0, and 0.5 read as an integer stops at the point.
    const Case cases[] = {{"12", 12, 12.0f}, {"x", 0, 0.0f}, {"0.5", 0, 0.5f}, {"-7", -7, -7.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(StringToInt(N3DString(c.text)), c.asInt) << c.text;
        EXPECT_EQ(StringToFloat(N3DString(c.text)), c.asFloat) << c.text;
    }
    EXPECT_EQ(U8(ToSystemString("abc")), "abc");
    // The platform answers as Windows does: 8-bit text is in the system code page (932 here).
    EXPECT_EQ(U8(GetCommonOperator()->StringFromStdString("\x82\xa0")), "\xe3\x81\x82");
}

TEST_F(N3DCommonOperatorTest, InputStreamsOpenThroughThePlatform) {
    Put(P(R"(C:\a\Model.obj)"), "v 1 2 3\n");
    N3DInputFileStream in;
    OpenInputFileStream(in, P(R"(c:\A\MODEL.OBJ)"));
    ASSERT_TRUE(in.good()) << "drive letter and case-blind names";
    std::string word;
    float x = 0;
    in >> word >> x;
    EXPECT_EQ(word, "v");
    EXPECT_EQ(x, 1.0f);
    // The same stream is opened again while it still holds the model, so a failed open must show
    // in its state and not leave the earlier success standing.
    OpenInputFileStream(in, P(R"(C:\a\missing.obj)"));
    EXPECT_TRUE(in.fail());
    OpenInputFileStream(in, P(R"(C:\a)"));
    EXPECT_TRUE(in.fail()) << "a folder";
    // A plain open of a pipe for reading waits for a writer, and none ever comes here, so a helper
    // that did not refuse it would hang the test.
    ASSERT_EQ(mkfifo(Unix(R"(C:\a\pipe.obj)").c_str(), 0600), 0);
    OpenInputFileStream(in, P(R"(C:\a\pipe.obj)"));
    EXPECT_TRUE(in.fail()) << "a pipe is refused, not waited on";
}
