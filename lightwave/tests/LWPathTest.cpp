/*
 * Checks the path operations, the name comparisons and the opening of files by Windows-style
 * paths. Operations are chosen by a code from 1 to 13 and take a request whose pointers lead to
 * caller-owned buffers; most are run twice, through LWPathOp and through the routine the code
 * names, and must agree. A fixture adds names encoded in code page 932, where the second byte of a
 * character can equal a backslash or a letter. The last test uses that fixture on real files
 * beneath a drive_c folder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "lightwave/LWFile.h"
#include "lightwave/LWPath.h"
#include "testkit/PythonOracle.h"
#include "testkit/TempPrefix.h"

namespace {

// A request with all its buffers attached and source left null. Folder, file name and extension
// are inputs for some operations and outputs for others. The request points into the object
// itself, so a copy would still refer to the buffers of the original. Inputs are placed with
// strcpy and must stay under 64 bytes.
struct Buffers {
    char folder[64], fileName[64], extension[64], output[64];
    LWPathRequest request{};

    Buffers() {
        memset(folder, 0, sizeof folder);
        memset(fileName, 0, sizeof fileName);
        memset(extension, 0, sizeof extension);
        memset(output, 0, sizeof output);
        request.folder = folder;
        request.fileName = fileName;
        request.extension = extension;
        request.output = output;
        request.folderCapacity = sizeof folder;
        request.fileNameCapacity = sizeof fileName;
        request.extensionCapacity = sizeof extension;
        request.outputCapacity = sizeof output;
    }
};

// Runs one operation with the given inputs and answers the text of the named output.
enum Out { kOutput, kFolder, kFileName, kExtension };

// The routine each code names, as callers outside the entry point reach it.
void (*RoutineOf(int32_t code))(LWPathRequest*) {
    // Codes outside the list give a null pointer, so a caller must not call the answer without
    // knowing that the code is valid.
    switch (code) {
    case LW_PATH_TO_BACKSLASHES: return LWPathToBackslashes;
    case LW_PATH_SPLIT: return LWPathSplit;
    case LW_PATH_JOIN: return LWPathJoin;
    case LW_PATH_REPLACE_EXTENSION: return LWPathReplaceExtension;
    case LW_PATH_FILE_NAME: return LWPathFileName;
    case LW_PATH_FOLDER: return LWPathFolder;
    case LW_PATH_EXTENSION: return LWPathExtension;
    case LW_PATH_JOIN_FILE: return LWPathJoinFile;
    case LW_PATH_RELATIVE: return LWPathRelative;
    case LW_PATH_PARENT: return LWPathParent;
    case LW_PATH_TO_PORTABLE: return LWPathToPortable;
    case LW_PATH_TO_NATIVE: return LWPathToNative;
    case LW_PATH_EXISTS: return LWPathExists;
    default: return nullptr;
    }
}

std::string PathRun(int32_t code, const char* source, const char* folderIn, const char* extensionIn, Out out,
                const char* fileNameIn = nullptr) {
    Buffers b;
    b.request.source = source;
    // A null argument leaves its buffer as an empty string; the request still points to it, so the
    // operation sees an empty input and not a missing one.
    if (folderIn) strcpy(b.folder, folderIn);
    if (extensionIn) strcpy(b.extension, extensionIn);
    if (fileNameIn) strcpy(b.fileName, fileNameIn);
    EXPECT_EQ(LWPathOp(code, &b.request), 1) << code << " " << (source ? source : "");
    EXPECT_EQ(b.request.result, 0u);
    // Returns a std::string, so the text is copied out before the local buffers go away.
    auto text = [out](const Buffers& x) -> std::string {
        switch (out) {
        case kFolder: return x.folder;
        case kFileName: return x.fileName;
        case kExtension: return x.extension;
        default: return x.output;
        }
    };
    // The named routine alone gives what the entry point gives for its code.
    Buffers direct;
    // The inputs are laid out afresh because the first run may have overwritten them: a buffer
    // such as folder can also be an output.
    direct.request.source = source;
    if (folderIn) strcpy(direct.folder, folderIn);
    if (extensionIn) strcpy(direct.extension, extensionIn);
    if (fileNameIn) strcpy(direct.fileName, fileNameIn);
    RoutineOf(code)(&direct.request);
    EXPECT_EQ(direct.request.result, 0u) << code;
    EXPECT_EQ(text(direct), text(b)) << "routine of code " << code;
    return text(b);
}

TEST(LWPath, OperationsGiveThePortableAndNativeForms) {
    struct Case {
        int32_t code;
        const char* source;
        const char* folder;
        const char* extension;
        const char* fileName;
        std::string expected;
        Out out;
    };
    // The portable form drops the separator after the drive, so "C:\images\a.tga" becomes
    // "C:images/a.tga" and back. With colons as separators, a leading name is a volume and is
    // dropped to leave a rooted path, while a leading colon makes the path relative. The parent of
    // "b" is "b" itself, but its folder would be empty, as for "file.tga". Relative paths compare
    // the folder without regard to case and return the source whole when it lies elsewhere.
    // Joining leaves exactly one separator, whichever side brings one.
    const Case cases[] = {
        {LW_PATH_TO_PORTABLE, "C:\\images\\a.tga", nullptr, nullptr, nullptr, "C:images/a.tga", kOutput},
        {LW_PATH_TO_NATIVE, "C:images/a.tga", nullptr, nullptr, nullptr, "C:\\images\\a.tga", kOutput},
        {LW_PATH_TO_BACKSLASHES, "images/a.tga", nullptr, nullptr, nullptr, "images\\a.tga", kOutput},
        {LW_PATH_TO_BACKSLASHES, "Vol:images:a.tga", nullptr, nullptr, nullptr, "\\images\\a.tga", kOutput},
        {LW_PATH_TO_BACKSLASHES, ":images:a.tga", nullptr, nullptr, nullptr, "images\\a.tga", kOutput},
        {LW_PATH_TO_BACKSLASHES, "C:\\a.tga", nullptr, nullptr, nullptr, "C:\\a.tga", kOutput},
        {LW_PATH_REPLACE_EXTENSION, "C:\\x\\a.lwo", nullptr, ".tga", nullptr, "C:\\x\\a.tga", kOutput},
        {LW_PATH_REPLACE_EXTENSION, "a", nullptr, ".tga", nullptr, "a.tga", kOutput},
        {LW_PATH_PARENT, "C:\\a\\b\\", nullptr, nullptr, nullptr, "C:\\a", kFolder},
        {LW_PATH_PARENT, "C:\\a\\b", nullptr, nullptr, nullptr, "C:\\a", kFolder},
        {LW_PATH_PARENT, "b", nullptr, nullptr, nullptr, "b", kFolder},
        {LW_PATH_FOLDER, "file.tga", nullptr, nullptr, nullptr, "", kFolder},
        {LW_PATH_FOLDER, "C:\\x\\file.tga", nullptr, nullptr, nullptr, "C:\\x", kFolder},
        {LW_PATH_FILE_NAME, "C:\\x\\file.tga", nullptr, nullptr, nullptr, "file.tga", kFileName},
        {LW_PATH_FILE_NAME, "file.tga", nullptr, nullptr, nullptr, "file.tga", kFileName},
        {LW_PATH_EXTENSION, "README", nullptr, nullptr, nullptr, "", kExtension},
        {LW_PATH_EXTENSION, "C:\\x.y\\a.tga", nullptr, nullptr, nullptr, ".tga", kExtension},
        {LW_PATH_RELATIVE, "c:\\content\\obj\\a.lwo", "C:\\Content", nullptr, nullptr, "obj\\a.lwo", kOutput},
        {LW_PATH_RELATIVE, "D:\\other\\a.lwo", "C:\\Content", nullptr, nullptr, "D:\\other\\a.lwo", kOutput},
        {LW_PATH_JOIN, nullptr, "C:\\a", nullptr, "b", "C:\\a\\b", kOutput},
        {LW_PATH_JOIN, nullptr, "C:\\a\\", nullptr, "\\b", "C:\\a\\b", kOutput},
        {LW_PATH_JOIN, nullptr, "C:\\a", nullptr, "\\b", "C:\\a\\b", kOutput},
        {LW_PATH_JOIN_FILE, "b.lwo", "C:\\a\\", nullptr, nullptr, "C:\\a\\b.lwo", kOutput},
    };
    for (const auto& k : cases)
        EXPECT_EQ(PathRun(k.code, k.source, k.folder, k.extension, k.out, k.fileName), k.expected)
            << "code " << k.code << " source " << (k.source ? k.source : "");

    // Split fills two outputs, while PathRun returns one, so it is run here directly.
    Buffers split;
    split.request.source = "C:\\a\\b.lwo";
    EXPECT_EQ(LWPathOp(LW_PATH_SPLIT, &split.request), 1);
    EXPECT_STREQ(split.folder, "C:\\a");
    EXPECT_STREQ(split.fileName, "b.lwo");
}

TEST(LWPath, UnknownCodesAndMissingArgumentsChangeNothing) {
    // These lie just outside the valid range of 1 to 13, plus a negative one. They answer 1, like
    // a success, so the untouched output is the only sign that nothing was done.
    for (int32_t code : {0, 14, -1}) {
        Buffers b;
        b.request.source = "C:\\a";
        strcpy(b.output, "keep");
        EXPECT_EQ(LWPathOp(code, &b.request), 1);
        EXPECT_STREQ(b.output, "keep");
    }
    for (int32_t code = 1; code <= 13; ++code) {
        Buffers b;
        b.request.source = nullptr;
        b.request.folder = nullptr;
        b.request.fileName = nullptr;
        b.request.extension = nullptr;
        b.request.output = nullptr;
        EXPECT_EQ(LWPathOp(code, &b.request), 0) << code;
        EXPECT_EQ(b.request.result, 1u) << code;
        // LWPathOp has just left 1 here. Without the reset the next check would pass even if the
        // routine never set the result.
        b.request.result = 0;
        RoutineOf(code)(&b.request);
        EXPECT_EQ(b.request.result, 1u) << "routine of code " << code;
    }
}

TEST(LWPath, OutputsAreCutToTheirCapacityAtACharacterBoundary) {
    // Two bytes more than the first capacity, filled with a marker, so that a write beyond the
    // stated capacity shows.
    char out[6];
    memset(out, 0x55, sizeof out);
    LWPathRequest r{};
    // The literal is split after \x5C because a hex escape takes in every hex digit that follows,
    // and c, d, e and f are all hex digits.
    r.source = "ab\x95\x5C" "cdef";  // "ab", a double-byte character, "cdef"
    r.output = out;
    // The capacity includes the terminator. "ab" and the double-byte character need 2 + 2 + 1 = 5
    // bytes; with 4, only half the character would fit, so it is left out entirely.
    r.outputCapacity = 4;
    EXPECT_EQ(LWPathOp(LW_PATH_TO_NATIVE, &r), 1);
    EXPECT_STREQ(out, "ab");  // the character does not fit whole with the terminator
    // Index 4 is the first byte past a capacity of 4 and must still hold the marker.
    EXPECT_EQ(out[4], 0x55);
    r.outputCapacity = 5;
    LWPathOp(LW_PATH_TO_NATIVE, &r);
    EXPECT_STREQ(out, "ab\x95\x5C");
}

TEST(LWPath, NameComparisonsFoldLettersOnly) {
    // As with strcmp, 0 means equal; a difference is reported as 1.
    EXPECT_EQ(LWNameEqual("Wood.TGA", "wood.tga"), 0);
    EXPECT_EQ(LWNameEqual("", ""), 0);
    EXPECT_EQ(LWNameEqual("wood", "woods"), 1);
    EXPECT_EQ(LWNameEqual("a", "b"), 1);
    // Only the first three characters count, so X against y does not matter.
    EXPECT_EQ(LWNamePrefixEqual("abcX", "ABCy", 3), 0);
    // The end of the shorter name falls within the count and differs from "c".
    EXPECT_EQ(LWNamePrefixEqual("ab", "abc", 3), 1);
    // Both names end before the count of 5 is reached, which stops the comparison with an equal
    // result.
    EXPECT_EQ(LWNamePrefixEqual("ab", "AB", 5), 0);
}

// Japanese names in the system code page whose trail byte is "\" or a letter.
class LWPathCp932 : public ::testing::Test {
protected:
    // Python's codec supplies the expected bytes, independently of the library under test. Names
    // go in one per line and come back as hex, so no raw code page bytes have to pass through the
    // pipe.
    void SetUp() override {
        const std::vector<std::string> names = {"表", "ソ", "能", "ア", "表示\\ソフト.LWO", "チ"};
        auto answers = testkit::RunPython(
            "import sys\nfor l in sys.stdin:\n    print(l.rstrip('\\n').encode('cp932').hex())\n", names);
        // Answers are matched to names by position, so a missing or extra line would pair them
        // wrongly.
        ASSERT_EQ(answers.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            auto bytes = testkit::FromHex(answers[i]);
            cp932[names[i]] = std::string(bytes.begin(), bytes.end());
        }
    }
    // Maps the UTF-8 name to its code page bytes. Indexing with a name that SetUp does not list
    // inserts an empty string without complaint, so new names must be added there first.
    std::map<std::string, std::string> cp932;
};

TEST_F(LWPathCp932, TrailBytesAreNeitherSeparatorsNorLetters) {
    // The codec confirms what the test is about: 0x5C and letters as trail bytes.
    ASSERT_EQ(cp932["表"], "\x95\x5C");
    ASSERT_EQ(cp932["ソ"], "\x83\x5C");
    ASSERT_EQ(cp932["能"], "\x94\x5C");
    ASSERT_EQ(cp932["ア"], "\x83\x41");

    const std::string folder = "C:\\" + cp932["表"];
    const std::string path = folder + "\\" + cp932["ソ"] + ".lwo";
    // After the lead byte 0x83 the last 0x5C of the path is part of ソ. A search for the last
    // backslash byte would return ".lwo" as the file name.
    EXPECT_EQ(PathRun(LW_PATH_FILE_NAME, path.c_str(), nullptr, nullptr, kFileName), cp932["ソ"] + ".lwo");
    EXPECT_EQ(PathRun(LW_PATH_FOLDER, path.c_str(), nullptr, nullptr, kFolder), folder);
    // The trailing separator is skipped first, then the last component goes. Taking the 0x5C
    // inside 表 for a separator would stop the cut too late and leave half a character.
    EXPECT_EQ(PathRun(LW_PATH_PARENT, (folder + "\\").c_str(), nullptr, nullptr, kFolder), "C:");
    // A name ending in a trail byte 0x5C does not end with a separator.
    EXPECT_EQ(PathRun(LW_PATH_JOIN, nullptr, folder.c_str(), nullptr, kOutput, "a.lwo"), folder + "\\a.lwo");
    EXPECT_EQ(PathRun(LW_PATH_TO_PORTABLE, path.c_str(), nullptr, nullptr, kOutput),
              "C:" + cp932["表"] + "/" + cp932["ソ"] + ".lwo");
    // The volume colon gains a backslash and the slash turns into one, while the 0x5C inside 能
    // stays as it is.
    EXPECT_EQ(PathRun(LW_PATH_TO_NATIVE, ("C:" + cp932["能"] + "/x").c_str(), nullptr, nullptr, kOutput),
              "C:\\" + cp932["能"] + "\\x");
    EXPECT_EQ(PathRun(LW_PATH_TO_BACKSLASHES, (cp932["能"] + "/x").c_str(), nullptr, nullptr, kOutput),
              cp932["能"] + "\\x");

    // Case folding leaves trail bytes alone: ア (83 41) is not a folded form of any other character.
    std::string lowered = cp932["ア"];
    // 83 41 becomes 83 61, a different character. Folding byte by byte would take the trail byte
    // for the letter A and call the two equal.
    lowered[1] = 'a';
    EXPECT_EQ(LWNameEqual(cp932["ア"].c_str(), lowered.c_str()), 1);
    // Folding resumes after the double-byte character, so the single-byte X and x still match.
    EXPECT_EQ(LWNameEqual((cp932["ア"] + "X").c_str(), (cp932["ア"] + "x").c_str()), 0);
    EXPECT_EQ(LWNameEqual(cp932["表"].c_str(), cp932["表"].c_str()), 0);
    // 95 5C and 83 5C share the trail byte and differ only in the lead byte, so that one has to be
    // compared too.
    EXPECT_EQ(LWNameEqual(cp932["表"].c_str(), cp932["ソ"].c_str()), 1);
}

// Files with such names are found and opened through the stand-in, whatever the case of the letters.
TEST_F(LWPathCp932, FilesAreFoundAndOpenedCaseBlind) {
    const std::string driveC = testkit::CurrentPrefix() + "/drive_c";
    mkdir(driveC.c_str(), 0700);
    const std::string dirUtf8 = driveC + "/表示";
    ASSERT_EQ(mkdir(dirUtf8.c_str(), 0700), 0);
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the library looks for it. The extension is lower case here and upper case in the path asked
    // for.
    std::ofstream(dirUtf8 + "/ソフト.lwo") << "FORM";

    const std::string asked = "C:\\" + cp932["表示\\ソフト.LWO"];  // upper-case extension
    // The existence check needs only a source; the other pointers and capacities stay zero.
    LWPathRequest r{};
    r.source = asked.c_str();
    EXPECT_EQ(LWPathOp(LW_PATH_EXISTS, &r), 1);
    EXPECT_EQ(r.result, 0u);
    FILE* f = LWFileOpen(asked.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Four bytes are read into five zeroed ones, which leaves a terminator for the string
    // comparison.
    char head[5] = {};
    EXPECT_EQ(fread(head, 1, 4, f), 4u);
    EXPECT_STREQ(head, "FORM");
    fclose(f);

    const std::string missing = "C:\\" + cp932["表"] + "\\" + cp932["チ"] + ".lwo";
    r.source = missing.c_str();
    EXPECT_EQ(LWPathOp(LW_PATH_EXISTS, &r), 0);
    // A missing file gives result 2, distinct from the 1 that missing arguments give, though both
    // make LWPathOp return 0.
    EXPECT_EQ(r.result, 2u);
    EXPECT_EQ(LWFileOpen(missing.c_str(), "rb"), nullptr);

    // Written through the library, read back under its Unix name.
    const std::string created = "C:\\" + cp932["表"] + ".txt";
    f = LWFileOpen(created.c_str(), "wt");
    ASSERT_NE(f, nullptr);
    fputs("x", f);
    // Closing flushes the buffered text; the stream below could otherwise find an empty file.
    fclose(f);
    std::ifstream back(driveC + "/表.txt");
    std::string text;
    back >> text;
    EXPECT_EQ(text, "x");
}

} // namespace
