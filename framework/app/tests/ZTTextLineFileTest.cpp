/*
 * Checks the CR LF text-line functions on a single file, C:\lines\list.txt, by writing exact
 * bytes, calling one function and comparing the bytes afterwards. The first tests cover parsing,
 * case folding, refused input, waiting and replacement inside one process. The later ones start a
 * child process that holds or keeps changing the same file, wait for its message, kill it and look
 * at what is left. The child bodies get the path as their first argument and speak to the parent
 * only through that message, so a kill always lands after the child has begun its work.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "framework/app/ZTTextLineFile.h"
#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/tests/FileTestKit.h"
#include "testkit/ChildProcess.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"

using namespace Zantor;
using filetest::P;
using filetest::U8;
using filetest::Content;
using filetest::Put;

namespace {

// "entry-", one digit 0 to 6, then only "x".
bool IsChurnLine(const std::string& line) {
    // The length test comes first, so that line[6] exists. A bare "entry-4" passes too, because a
    // search starting at the end of the string finds nothing and gives npos.
    if (line.size() < 7 || line.compare(0, 6, "entry-") != 0 || line[6] < '0' || line[6] > '6') return false;
    return line.find_first_not_of('x', 7) == std::string::npos;
}

// The bar follows each line instead of standing between lines, so an empty list gives "" while a
// list with one empty line would give "|".
std::string Joined(const std::vector<ZTString>& lines) {
    std::string all;
    for (const auto& l : lines) all += U8(l) + "|";
    return all;
}

class ZTTextLineFileTest : public ::testing::Test {
protected:
    // Only the folder is made here. The file itself stays absent until a test writes it, which the
    // test for missing files depends on.
    void SetUp() override {
        CreateFolderTree(P(R"(C:\lines)"));
        m_file = P(R"(C:\lines\list.txt)");
    }
    // Runs for tests that never enabled the test clock as well, so one that did cannot pass its
    // clock on to the next.
    void TearDown() override { w32c::clock::DisableTestClock(); }
    ZTString m_file;
};

} // namespace

TEST_F(ZTTextLineFileTest, ReadingParsesCrLfLinesOnly) {
    // The expected lines are in the form Joined gives: "A|b|c|" is three lines, and the empty line
    // between b and c does not appear.
    struct C {
        const char* bytes;
        bool ok;
        const char* lines;
    };
    const C cases[] = {
        {"A\r\nb\r\n\r\nc", true, "A|b|c|"},
        {"", true, ""},
        {"\r\n\r\n", true, ""},
        {"only", true, "only|"},
        {"B\r\nC\r\n\r\n\r\n\r\n", true, "B|C|"},  // what a crash before the size change leaves
        {"a\nb\n", false, ""},
        {"a\rb\r\n", false, ""},
        {"a\r", false, ""},
        {"a\r\n\n", false, ""},
        {"\xe6\x97\xa5\xe6\x9c\xac\r\n", true, "\xe6\x97\xa5\xe6\x9c\xac|"},
        {"\xff\r\n", false, ""},  // not UTF-8
    };
    for (const auto& c : cases) {
        Put(m_file, c.bytes);
        // The list starts with an entry so that each case also proves the old content is gone,
        // even when reading fails or the file is empty.
        std::vector<ZTString> lines{ZTString("stale")};
        EXPECT_EQ(ReadTextLines(lines, m_file), c.ok) << c.bytes;
        EXPECT_EQ(Joined(lines), c.lines) << c.bytes;
    }
}

TEST_F(ZTTextLineFileTest, AddingAndRemovingFoldAsciiCaseOnly) {
    // The removal matches "A" by "a", so only b is left.
    Put(m_file, "A\r\nb\r\n");
    EXPECT_TRUE(RemoveTextLine(m_file, ZTString("a")));
    EXPECT_EQ(Content(m_file), "b\r\n");

    Put(m_file, "X\r\n");
    EXPECT_TRUE(AppendTextLine(m_file, ZTString("x")));
    EXPECT_EQ(Content(m_file), "x\r\n");

    // Adding a line that is already there moves it to the end in its new spelling: "one" goes from
    // the front and "ONE" comes after "two".
    Put(m_file, "one\r\ntwo\r\n");
    EXPECT_TRUE(AppendTextLine(m_file, ZTString("ONE")));
    EXPECT_EQ(Content(m_file), "two\r\nONE\r\n");

    // Only A to Z fold: these are different lines.
    Put(m_file, "\xc3\x84\r\n");
    // The file holds the capital letter as C3 84 and the small one is added as C3 A4. Both stay,
    // and the removal below takes only the capital.
    EXPECT_TRUE(AppendTextLine(m_file, ZTString(u"\u00E4")));
    EXPECT_EQ(Content(m_file), "\xc3\x84\r\n\xc3\xa4\r\n");
    EXPECT_TRUE(RemoveTextLine(m_file, ZTString(u"\u00C4")));
    EXPECT_EQ(Content(m_file), "\xc3\xa4\r\n");

    // A last line without its ending stays a line of its own.
    Put(m_file, "a");
    EXPECT_TRUE(AppendTextLine(m_file, ZTString("b")));
    EXPECT_EQ(Content(m_file), "a\r\nb\r\n");
    Put(m_file, "a\r\nb");
    EXPECT_TRUE(RemoveTextLine(m_file, ZTString("b")));
    EXPECT_EQ(Content(m_file), "a\r\n");
}

TEST_F(ZTTextLineFileTest, InvalidFilesAndLinesAreLeftAsTheyWere) {
    Put(m_file, "a\nb\n");
    EXPECT_FALSE(AppendTextLine(m_file, ZTString("c")));
    EXPECT_FALSE(RemoveTextLine(m_file, ZTString("a")));
    EXPECT_EQ(Content(m_file), "a\nb\n");

    Put(m_file, "a\r\n");
    // A text with a line break inside would turn into more than one line, or make the file
    // unreadable, so it is refused before the file changes. The lone CR in the removal below is
    // refused as well.
    EXPECT_FALSE(AppendTextLine(m_file, ZTString("x\ny")));
    EXPECT_FALSE(AppendTextLine(m_file, ZTString("x\r\ny")));
    EXPECT_FALSE(RemoveTextLine(m_file, ZTString("a\r")));
    EXPECT_EQ(Content(m_file), "a\r\n");
    std::vector<ZTString> lines;
    EXPECT_TRUE(ReadTextLines(lines, m_file));
}

TEST_F(ZTTextLineFileTest, MissingFilesAndAbsentLines) {
    w32c::clock::EnableTestClock();
    // The test clock makes an exact comparison possible: an unchanged value means that no retry
    // waited.
    const int64_t before = GetMonotonicMilliseconds();
    std::vector<ZTString> lines;
    EXPECT_FALSE(ReadTextLines(lines, m_file));
    EXPECT_FALSE(TruncateTextFile(m_file));
    EXPECT_EQ(GetMonotonicMilliseconds(), before);  // no waiting for a file that is not there
    // A folder is not a text file, even though the path exists.
    EXPECT_FALSE(ReadTextLines(lines, P(R"(C:\lines)")));

    EXPECT_TRUE(AppendTextLine(m_file, ZTString(u"\u65E5\u672C")));
    EXPECT_EQ(Content(m_file), "\xe6\x97\xa5\xe6\x9c\xac\r\n");
    EXPECT_FALSE(AppendTextLine(P(R"(C:\nowhere\list.txt)"), ZTString("x")));

    // A text that is not there: true, and the file is not written at all.
    const SDateTime old{2001, 1, 1, 0, 0, 0};
    SetFileTimes(m_file, old, old, old);
    EXPECT_TRUE(RemoveTextLine(m_file, ZTString("absent")));
    SDateTime c, a, w;
    GetFileTimes(c, a, w, m_file);
    EXPECT_EQ(CompareDateTime(w, old), 0);

    EXPECT_TRUE(TruncateTextFile(m_file));
    EXPECT_EQ(Content(m_file), "");
}

TEST_F(ZTTextLineFileTest, ShrinkingRewritesEndExactly) {
    std::string expected;
    for (int i = 0; i < 50; ++i) {
        const std::string line = "line number " + std::to_string(i) + " with some length";
        ASSERT_TRUE(AppendTextLine(m_file, P(line)));
        if (i != 0) expected += line + "\r\n";
    }
    EXPECT_TRUE(RemoveTextLine(m_file, ZTString("LINE NUMBER 0 WITH SOME LENGTH")));
    EXPECT_EQ(Content(m_file), expected);
    ZTData data;
    const auto handle = OpenTextFileRetrying(m_file, 2, ZTFileHandle::kReadWriteReplaceable);
    ASSERT_TRUE(handle);
    ASSERT_TRUE(ReadWholeFile(handle, data));
    // Three bytes replace the much longer text, and the file must then be exactly three bytes
    // long.
    ZTData shorter("q\r\n", 3);
    ASSERT_TRUE(WriteWholeFile(handle, shorter));
    EXPECT_EQ(Content(m_file), "q\r\n");
    // A file held so that it cannot be renamed over is left as it was.
    const auto held = OpenTextFileRetrying(m_file, 2, ZTFileHandle::kReadWrite);
    ASSERT_TRUE(held);
    // Here data still holds the 49 lines read above, so a write that went through would be plain
    // to see against "q".
    EXPECT_FALSE(WriteWholeFile(held, data));
    EXPECT_EQ(Content(m_file), "q\r\n");
    EXPECT_FALSE(ReadWholeFile(nullptr, data));
    EXPECT_FALSE(WriteWholeFile(nullptr, data));
}

TEST_F(ZTTextLineFileTest, AFileHeldElsewhereIsTriedTenTimesOneMillisecondApart) {
    Put(m_file, "a\r\n");
    w32c::clock::EnableTestClock();
    {
        // The holder lives only in this block. Its end closes the file, and that is why the same
        // append succeeds right after it.
        ZTFileHandle holder(m_file, 2, 3, 0);
        const int64_t before = GetMonotonicMilliseconds();
        EXPECT_FALSE(AppendTextLine(m_file, ZTString("b")));
        // Ten tries at one millisecond each add up to 10 on the test clock.
        EXPECT_EQ(GetMonotonicMilliseconds() - before, 10);
        std::vector<ZTString> lines;
        EXPECT_FALSE(ReadTextLines(lines, m_file));
        EXPECT_FALSE(OpenTextFileRetrying(m_file, 2, 1));
    }
    EXPECT_TRUE(AppendTextLine(m_file, ZTString("b")));
    EXPECT_EQ(Content(m_file), "a\r\nb\r\n");
}

// Holds the file open as a change does, until the parent kills it.
QV_CHILD_MAIN(TextLineHolder) {
    // The handle must stay in scope while ChildReceive waits. The parent never sends anything, so
    // the file remains open until the kill.
    const auto handle = OpenTextFileRetrying(P(args.at(0)), 3, 3);
    testkit::ChildSend(handle ? "held" : "failed");
    testkit::ChildReceive();
    return 0;
}

// Adds and removes lines without end.
QV_CHILD_MAIN(TextLineChurn) {
    const ZTString path = P(args.at(0));
    for (int i = 0; i < 1000000; ++i) {
        // The digit repeats every 7 steps and the length every 5, which gives 35 different lines.
        // Step i removes the line that step i + 3 will add, last added at step i - 32, so from an
        // empty file the list grows to 32 lines and then stays there.
        AppendTextLine(path, P("entry-" + std::to_string(i % 7) + std::string(size_t(i % 5) * 9, 'x')));
        RemoveTextLine(path, P("entry-" + std::to_string((i + 3) % 7) + std::string(size_t((i + 3) % 5) * 9, 'x')));
        if (i == 20) testkit::ChildSend("going");
    }
    return 0;
}

// The lines the rewrite test starts from, and the lines that come and go after them.
std::string RewriteBaseText() {
    std::string text;
    for (int i = 0; i < 30; ++i) text += "base-" + std::to_string(i) + "-" + std::string(50, 'b') + "\r\n";
    return text;
}
// The lengths run from no "y" at all for k = 0 to 1,500,000 for k = 5, so that kills fall into
// short and long writes alike.
std::string RewriteExtraLine(int k) { return "extra-" + std::to_string(k) + "-" + std::string(size_t(k) * 300000, 'y'); }
constexpr int kRewriteExtras = 6;

// Appends a long line, then removes it again, the next one each time, without end.
QV_CHILD_MAIN(TextLineRewrite) {
    const ZTString path = P(args.at(0));
    for (int i = 0; i < 10000000; ++i) {
        const ZTString line = P(RewriteExtraLine(i % kRewriteExtras));
        AppendTextLine(path, line);
        RemoveTextLine(path, line);
        // Sent once each of the six lines has come and gone.
        if (i == 5) testkit::ChildSend("going");
    }
    return 0;
}

// Killed anywhere in a rewrite, the file holds the text before it or the text after it, byte for byte,
// and the next change leaves no side file behind.
TEST_F(ZTTextLineFileTest, AKillDuringARewriteLeavesTheOldOrTheNewText) {
    const std::string base = RewriteBaseText();
    // Seven texts are allowed: the base alone, or the base followed by one of the six extra lines.
    // Anything cut short or mixed is not in the set.
    std::set<std::string> whole{base};
    for (int k = 0; k < kRewriteExtras; ++k) whole.insert(base + RewriteExtraLine(k) + "\r\n");
    std::mt19937 random(20261231);
    std::uniform_int_distribution<int> spins(0, 60000000);
    const std::string folder = w32c::ToUnixPath(P(R"(C:\lines)").GetView(), true);
    for (int run = 0; run < 48; ++run) {
        SCOPED_TRACE(run);
        Put(m_file, base);
        testkit::ChildProcess child("TextLineRewrite", {U8(m_file)});
        ASSERT_EQ(child.Expect(), "going");
        // Being volatile, the sum cannot be optimized away, so the loop really takes time and the
        // kill comes at a different moment in each run.
        volatile uint64_t work = 0;
        for (int spin = spins(random); spin > 0; --spin) work = work + uint64_t(spin);
        child.Kill();
        child.Wait();
        const std::string text = Content(m_file);
        EXPECT_EQ(whole.count(text), 1u) << text.size() << " bytes: " << text.substr(0, 200);
        EXPECT_TRUE(AppendTextLine(m_file, ZTString("after")));
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"list.txt"}) << "a side file left by the kill is swept";
    }
}

TEST_F(ZTTextLineFileTest, ACrashedHolderLeavesTheFileUsable) {
    Put(m_file, "kept\r\n");
    testkit::ChildProcess child("TextLineHolder", {U8(m_file)});
    ASSERT_EQ(child.Expect(), "held");
    std::vector<ZTString> lines;
    EXPECT_FALSE(ReadTextLines(lines, m_file));  // held exclusively by the other process
    child.Kill();
    child.Wait();
    EXPECT_TRUE(AppendTextLine(m_file, ZTString("after")));
    EXPECT_TRUE(ReadTextLines(lines, m_file));
    EXPECT_EQ(Joined(lines), "kept|after|");
}

TEST_F(ZTTextLineFileTest, ACrashMidWriteLeavesWholeLines) {
    // The file is not reset between rounds, so each child starts from what the last kill left. The
    // reads below number 0, 3, 6, 9 and 12.
    for (int round = 0; round < 5; ++round) {
        testkit::ChildProcess child("TextLineChurn", {U8(m_file)});
        ASSERT_EQ(child.Expect(), "going");
        // Let it run a varying while, then kill it wherever it is.
        for (int spin = 0; spin < round * 3; ++spin) {
            std::vector<ZTString> ignored;
            // The result does not matter, since the child may have the file open at that moment.
            // The call only passes time and competes for the file.
            ReadTextLines(ignored, m_file);
        }
        child.Kill();
        child.Wait();
        std::vector<ZTString> lines;
        ASSERT_TRUE(ReadTextLines(lines, m_file)) << Content(m_file);
        std::set<std::string> seen;
        for (const auto& l : lines) {
            EXPECT_TRUE(IsChurnLine(U8(l))) << U8(l);
            // Adding a line removes its earlier copy, so a line seen twice would mean a change
            // that was only half done.
            EXPECT_TRUE(seen.insert(U8(l)).second) << "twice: " << U8(l);
        }
        // Shows that the file can still be changed, with a line that fits the pattern the next
        // round checks.
        EXPECT_TRUE(AppendTextLine(m_file, ZTString("entry-0")));
    }
}
