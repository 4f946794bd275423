// Path text operations: tables of cases, no file system.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "win32compat/kernel/Utf.h"

using namespace Zantor;

namespace {

std::string U8(const ZTString& s) { return w32c::Utf16ToUtf8(s.GetView()); }

// The result of a text operation, or "throw <code>" for a ZTFileException.
std::string Outcome(const std::function<ZTString()>& op) {
    // Exceptions of other classes are not caught here and fail the test, so an expected "throw
    // 303" checks the exception's class as well as its code.
    try {
        return U8(op());
    } catch (const ZTFileException& e) {
        return "throw " + std::to_string(e.GetCode());
    }
}

struct Case {
    const char* input;
    const char* expected;
};

} // namespace

TEST(ZTFilePath, RootPaths) {
    for (const char* root : {R"(C:)", R"(C:\)", R"(c:\)", R"(\\server)", R"(\\server\)", R"(z:)"})
        EXPECT_TRUE(IsRootPath(ZTString(root))) << root;
    // None of these is a root: a drive needs a letter and a colon, with at most one backslash
    // after it, and a server needs a name and nothing below it. A lone backslash and the empty
    // text fail too.
    for (const char* other : {R"(C)", R"(C:\a)", R"(\\server\share)", R"(\\)", R"(1:\)", R"()", R"(C:a)", R"(\)"})
        EXPECT_FALSE(IsRootPath(ZTString(other))) << other;
}

TEST(ZTFilePath, RootParentNameTitleExtensionTables) {
    // The root comes back with its trailing backslash even when the input had none, as d: shows.
    // The drive-relative C:rel still has the root C:\, while a\b has neither drive nor server and
    // throws 303. A bare \\srv is returned as it stands.
    const Case roots[] = {{R"(C:\a\b)", R"(C:\)"},     {R"(\\srv\share\x)", R"(\\srv\)"}, {R"(\\srv)", R"(\\srv)"},
                          {R"(a\b)", "throw 303"},     {R"(d:)", R"(d:\)"},               {R"(C:rel)", R"(C:\)"}};
    for (const auto& c : roots) {
        EXPECT_EQ(Outcome([&] {
                      ZTString out;
                      GetRootPath(out, ZTString(c.input));
                      return out;
                  }),
                  c.expected)
            << c.input;
    }
    const Case parents[] = {{R"(C:\a)", R"(C:)"},  {R"(C:\a\b\)", R"(C:\a)"}, {R"(C:\)", "throw 303"},
                            {R"(name)", "throw 303"}, {R"(\\srv\share)", R"(\\srv)"}, {R"(a\b)", "a"}};
    for (const auto& c : parents) {
        EXPECT_EQ(Outcome([&] {
                      ZTString out;
                      GetParentPath(out, ZTString(c.input));
                      return out;
                  }),
                  c.expected)
            << c.input;
    }
    // A root has no last name and is returned whole, where the title and extension functions below
    // throw 203 for it.
    const Case names[] = {{R"(C:\a\b\)", "b"}, {R"(C:\)", R"(C:\)"}, {"name", "name"}, {R"(C:\a\x.txt)", "x.txt"}};
    for (const auto& c : names) {
        ZTString out;
        GetFileName(out, ZTString(c.input));
        EXPECT_EQ(U8(out), c.expected) << c.input;
    }
    // The title ends at the last dot, so x.tar.gz gives x.tar, and a name that starts with its one
    // dot has an empty title.
    const Case titles[] = {{R"(C:\a\x.tar.gz)", "x.tar"}, {R"(C:\a\x)", "x"}, {R"(C:\)", "throw 203"},
                           {R"(C:\a\.hidden)", ""}};
    for (const auto& c : titles) {
        EXPECT_EQ(Outcome([&] {
                      ZTString out;
                      GetFileTitle(out, ZTString(c.input));
                      return out;
                  }),
                  c.expected)
            << c.input;
    }
    // Dots count in the last name only: C:\a.b\x has no extension although its folder's name holds
    // a dot.
    const Case extensions[] = {{R"(C:\a\x.tar.gz)", "gz"}, {R"(C:\a\x)", ""}, {R"(C:\)", "throw 203"},
                               {R"(C:\a.b\x)", ""},        {"x.", ""}};
    for (const auto& c : extensions) {
        EXPECT_EQ(Outcome([&] {
                      // The output starts filled so that an expected empty result proves the
                      // function cleared it.
                      ZTString out("unchanged?");
                      GetExtension(out, ZTString(c.input));
                      return out;
                  }),
                  c.expected)
            << c.input;
    }
}

TEST(ZTFilePath, ChangeAndAppend) {
    const Case changes[] = {{R"(C:\a\x.txt)", R"(C:\a\x.png)"}, {R"(C:\a\x)", R"(C:\a\x.png)"},
                            {"x.txt", "throw 303"},            {R"(C:\a.d\x)", R"(C:\a.d\x.png)"},
                            {R"(C:\a\x\)", R"(C:\a\x.png)"},     {R"(C:\)", "throw 303"}};
    for (const auto& c : changes) {
        EXPECT_EQ(Outcome([&] {
                      ZTString path(c.input);
                      ChangeExtension(path, ZTString("png"));
                      return path;
                  }),
                  c.expected)
            << c.input;
    }
    struct Join {
        const char* path;
        const char* part;
        const char* expected;
    };
    // A backslash is put between the two unless the path is empty or already ends in one. An empty
    // part still gets the separator, so C:\x becomes C:\x\; other tests use this to make a path
    // with a trailing backslash.
    const Join joins[] = {{"", "a", "a"}, {R"(C:\)", "a", R"(C:\a)"}, {R"(C:\x)", "a", R"(C:\x\a)"},
                          {R"(C:\x)", "", R"(C:\x\)"}};
    for (const auto& j : joins) {
        ZTString path(j.path);
        AppendPath(path, ZTString(j.part));
        EXPECT_EQ(U8(path), j.expected) << j.path << " + " << j.part;
    }
    // The dot is added only where it is needed: "a." and "a" both give a.txt, and an empty path
    // gives the extension without a dot.
    const Join extensions[] = {{"a.", "txt", "a.txt"}, {"a", "txt", "a.txt"}, {"", "txt", "txt"}};
    for (const auto& j : extensions) {
        ZTString path(j.path);
        AppendExtension(path, ZTString(j.part));
        EXPECT_EQ(U8(path), j.expected) << j.path;
    }
}

TEST(ZTFilePath, ComparisonFoldsAsciiAndFullwidthCapitalsOnly) {
    EXPECT_TRUE(IsSamePathText(ZTString(R"(C:\Data\X.PNG)"), ZTString(R"(c:\data\x.png)")));
    EXPECT_TRUE(IsSamePathText(ZTString(u"C:\\\uFF21"), ZTString(u"c:\\\uFF41")));
    EXPECT_FALSE(IsSamePathText(ZTString(u"C:\\\u00C4"), ZTString(u"C:\\\u00E4")));  // Latin-1 is not folded
    // Folding decides this order: by raw code units B (0x42) would come before a (0x61), but
    // folded, a comes before b.
    EXPECT_EQ(ComparePaths(ZTString("a"), ZTString("B")), -1);
    EXPECT_EQ(ComparePaths(ZTString("ab"), ZTString("AB")), 0);
    EXPECT_TRUE(HasExtension(ZTString(R"(C:\x.QVLCommand)"), ZTString("qvlcommand")));
    EXPECT_FALSE(HasExtension(ZTString(R"(C:\)"), ZTString("")));  // a root throws inside: false
    EXPECT_FALSE(HasExtension(ZTString(R"(C:\x.txt)"), ZTString("tx")));
}

TEST(ZTFilePath, NumberedFileNames) {
    struct N {
        const char* path;
        const char* prefix;
        bool expected;
    };
    // The last name must be the prefix in either case, an underscore and at least one hex digit:
    // BRIEF_1F passes, while brief_ has no digit and x is not one. This is the form that
    // MakeUniqueName produces.
    const N cases[] = {
        {R"(C:\t\brief_0)", "brief", true},  {R"(C:\t\BRIEF_1F)", "brief", true}, {R"(C:\t\brief_)", "brief", false},
        {R"(C:\t\brief_x)", "brief", false}, {R"(C:\t\brief0)", "brief", false}, {"photo_A", "photo", true},
        {R"(C:\t\other_1)", "brief", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNumberedFileName(ZTString(c.path), ZTString(c.prefix)), c.expected) << c.path;
}

TEST(ZTFilePath, ConvertersAndColonNotation) {
    ZTString out;
    ColonsToBackslashes(out, ZTString(".:VANDREL:Quilvane:InstallPath"));
    EXPECT_EQ(U8(out), R"(.\VANDREL\Quilvane\InstallPath)");
    EXPECT_TRUE(IsRelativePath(out));
    // The same string serves as input and output, so the converters must cope with an output that
    // aliases their input.
    BackslashesToColons(out, out);
    EXPECT_EQ(U8(out), ".:VANDREL:Quilvane:InstallPath");
    SlashesToBackslashes(out, ZTString("a/b\\c/"));
    EXPECT_EQ(U8(out), R"(a\b\c\)");
    BackslashesToSlashes(out, out);
    EXPECT_EQ(U8(out), "a/b/c/");

    // Colon notation relative to a special folder's path.
    ZTString relative, resolved;
    ColonsToBackslashes(relative, ZTString(".:VANDREL:Quilvane"));
    ResolveRelativePath(resolved, relative, ZTString(R"(C:\ProgramData)"));
    EXPECT_EQ(U8(resolved), R"(C:\ProgramData\VANDREL\Quilvane)");
}

TEST(ZTFilePath, MakeRelativePathTable) {
    struct R {
        const char* target;
        const char* base;
        const char* expected;
        bool sameRoot;
    };
    // The base is taken as a folder. For C:\a\b\c.txt from C:\a\d the common part is C:\a, so one
    // ".." leaves d and b\c.txt follows. Names match without regard to case. With different roots
    // no relative form exists: the target is returned unchanged and the result is false.
    const R cases[] = {
        {R"(C:\a\b\c.txt)", R"(C:\a\d)", R"(..\b\c.txt)", true},
        {R"(C:\a\b)", R"(C:\a)", R"(.\b)", true},
        {R"(C:\a)", R"(c:\A)", ".", true},
        {R"(C:\a\b)", R"(C:\a\)", R"(.\b)", true},  // a trailing backslash adds no step
        {R"(C:\x)", R"(C:\)", R"(.\x)", true},
        {R"(C:\a)", R"(C:\a\b\c)", R"(..\..)", true},
        {R"(C:\a\b\)", R"(C:\a)", R"(.\b)", true},
        {R"(D:\a)", R"(C:\a)", R"(D:\a)", false},
        {R"(\\srv\share\x)", R"(\\SRV\share)", R"(.\x)", true},
    };
    for (const auto& c : cases) {
        ZTString out;
        EXPECT_EQ(MakeRelativePath(out, ZTString(c.target), ZTString(c.base)), c.sameRoot) << c.target;
        EXPECT_EQ(U8(out), c.expected) << c.target << " from " << c.base;
        // Resolving the relative text against the base must lead back to the target. That is
        // checked only where a relative form was made, and the "." case is left out.
        if (c.sameRoot && std::string(c.expected) != ".") {
            ZTString back;
            ResolveRelativePath(back, out, ZTString(c.base));
            std::string target = c.target;
            // MakeRelativePath drops the target's trailing backslash, so the expected text drops
            // it before the comparison.
            if (target.back() == '\\') target.pop_back();
            EXPECT_TRUE(ResolvesToSamePath(back, ZTString(target.c_str()))) << U8(back);
        }
    }
    ZTString out;
    EXPECT_THROW(MakeRelativePath(out, ZTString("rel"), ZTString(R"(C:\a)")), ZTFileException);
}

TEST(ZTFilePath, ResolveRelativePathLetsDotDotClimb) {
    // The base is C:\a\b, so two ".." end at C: and a third throws 303. Climbing in the middle is
    // allowed while a level is left: .\a\..\..\..\z goes down to C:\a\b\a, back up three levels to
    // C: and ends at C:\z. Text that does not start with a dot step throws 2.
    const Case cases[] = {
        {R"(..\x)", R"(C:\a\x)"},  {R"(.\x\y)", R"(C:\a\b\x\y)"}, {".", R"(C:\a\b)"},
        {R"(..\..)", "C:"},        {R"(x\y)", "throw 2"},          {R"(..\..\..)", "throw 303"},
        {R"(..\..\..\..)", "throw 303"}, {R"(.\a\..\..\..\z)", R"(C:\z)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Outcome([&] {
                      ZTString out;
                      ResolveRelativePath(out, ZTString(c.input), ZTString(R"(C:\a\b)"));
                      return out;
                  }),
                  c.expected)
            << c.input;
    }
}

TEST(ZTFilePath, ResolveRelativePathInsideRefusesWhatLeavesTheBase) {
    // No step may rise above the base, even if a later one returns. In .\a\..\x the depth goes 1,
    // 0, 1 and passes; in .\a\..\..\x it goes 1, 0, -1 and throws 2. Dots within a name, as in
    // a..b, are ordinary characters.
    const Case cases[] = {
        {R"(.\x\y.png)", R"(C:\pkg\x\y.png)"},
        {"./x/y.png", R"(C:\pkg\x\y.png)"},
        {".", R"(C:\pkg)"},
        {R"(..\pkg\x)", "throw 2"},     // leaves and comes back
        {R"(.\..\PKG\x)", "throw 2"},   // through a sibling that differs only in case
        {R"(.\a\..\x)", R"(C:\pkg\x)"},
        {R"(..\x)", "throw 2"},
        {R"(..\pkgx\y)", "throw 2"},
        {R"(.\a\..\..\x)", "throw 2"},
        {"./a/../../x", "throw 2"},       // the file layer splits at "/" too
        {R"(.\a/..\..\x)", "throw 2"},
        {R"(.\... \x)", "throw 2"},       // trailing dots and spaces make ".."
        {R"(.\.. \x)", "throw 2"},
        {R"(x\y)", "throw 2"},
        {R"(C:\pkg\x)", "throw 2"},
        {R"(.\a..b\x)", R"(C:\pkg\a..b\x)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Outcome([&] {
                      ZTString out;
                      ResolveRelativePathInside(out, ZTString(c.input), ZTString(R"(C:\pkg)"));
                      return out;
                  }),
                  c.expected)
            << c.input;
    }
    try {
        ZTString out;
        ResolveRelativePathInside(out, ZTString(R"(..\x)"), ZTString(R"(C:\pkg)"));
    } catch (const ZTFileException& e) {
        // The exception carries the relative text as the caller gave it, not a resolved location.
        EXPECT_EQ(U8(e.GetPath()), R"(..\x)");
    }
}

TEST(ZTFilePath, RelativeDepthAndInside) {
    struct D {
        const char* path;
        bool relative;
        bool descending;
    };
    // A path counts as relative when it starts with "." or "..", so x\.\y does not. It descends
    // when it has more steps down than up: ..\..\x\y\z has three down and two up and passes, while
    // ..\x and .\a\.. come out even and fail.
    const D depths[] = {
        {R"(.\brief_0)", true, true},   {R"(..\..\x\y\z)", true, true}, {R"(..\..)", true, false},
        {R"(.\a\..)", true, false},     {".", true, false},             {R"(C:\x)", false, false},
        {R"(x\.\y)", false, false},     {R"(..\x)", true, false},       {R"(.\00000001)", true, true},
    };
    for (const auto& d : depths) {
        EXPECT_EQ(IsRelativePath(ZTString(d.path)), d.relative) << d.path;
        EXPECT_EQ(IsRelativePathDescending(ZTString(d.path)), d.descending) << d.path;
    }
    struct I {
        const char* path;
        const char* folder;
        bool inside;
    };
    // The folder itself is not inside itself, with or without a trailing backslash or in another
    // case. The match must end at a separator, or C:\ab would count as inside C:\a.
    const I insides[] = {
        {R"(C:\a\b)", R"(C:\a\)", true},  {R"(C:\ab)", R"(C:\a)", false},   {R"(C:\a)", R"(c:\A)", false},
        {R"(C:\a\b\c)", R"(c:\A)", true}, {R"(C:\a)", R"(C:\a\b)", false},  {R"(C:\)", "C:", false},
        {R"(C:\a\)", R"(C:\a)", false},   {R"(C:\a\b\)", R"(C:\a)", true},  {R"(D:\a\b)", R"(C:\a)", false},
        // Dots are resolved first; leaving the folder, even to come back, is outside.
        {R"(C:\a\..\x)", R"(C:\a)", false},  {R"(C:\a\..\a\x)", R"(C:\a)", false},
        {R"(C:\a\b\..\x)", R"(C:\a)", true}, {R"(C:\a\.\x)", R"(C:\a)", true},
        {R"(C:\a\.)", R"(C:\a)", false},      {R"(C:\a\b\..)", R"(C:\a)", false},
        {R"(C:\a\b/../../x)", R"(C:\a)", false}, {R"(C:\a\.. \x)", R"(C:\a)", false},
        {R"(C:\.\a\x)", R"(C:\a)", true},
    };
    for (const auto& i : insides)
        EXPECT_EQ(IsPathInside(ZTString(i.path), ZTString(i.folder)), i.inside) << i.path << " in " << i.folder;
}
