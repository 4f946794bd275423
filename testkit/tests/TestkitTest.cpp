/*
 * Tests the tools that other tests stand on, mostly from the outside: by what lies on disk, what a
 * child program answers and with what status it ends. The QV_CHILD_MAIN bodies run in processes of
 * their own, which ChildProcess starts by name, and they see the data root and the variables of
 * the test that started them. A test that sets a variable restores or removes it before it ends,
 * since later tests in the same process would see it.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "testkit/CheckerTally.h"
#include "testkit/ChildProcess.h"
#include "testkit/ImagePlanes.h"
#include "testkit/LoopbackServer.h"
#include "testkit/PythonOracle.h"
#include "testkit/RecordingSibling.h"
#include "testkit/TempPrefix.h"

namespace {

// The data root of the first test, kept for the next one to compare with its own; it stays empty
// when a filter leaves the first test out.
std::string firstPrefix;

TEST(TempPrefix, EachTestHasAFreshEmptyRoot) {
    std::string p = testkit::CurrentPrefix();
    ASSERT_FALSE(p.empty());
    EXPECT_TRUE(std::filesystem::is_directory(p));
    EXPECT_TRUE(std::filesystem::is_empty(p));
    firstPrefix = p;
}

TEST(TempPrefix, NestedRootRestoresAndRemoves) {
    std::string outer = testkit::CurrentPrefix();
    std::string inner;
    {
        testkit::TempPrefix t;
        inner = t.Path();
        EXPECT_EQ(testkit::CurrentPrefix(), inner);
        // Folders inside the root, so that its removal has to be recursive; an empty root would
        // not show that.
        std::filesystem::create_directories(inner + "/a/b");
    }
    EXPECT_EQ(testkit::CurrentPrefix(), outer);
    EXPECT_FALSE(std::filesystem::exists(inner));
    if (!firstPrefix.empty()) {
        EXPECT_NE(firstPrefix, outer);
    }
}

TEST(TempPrefix, ALongRootHasTheLengthAskedAndGoesWhole) {
    const std::string outer = testkit::CurrentPrefix();
    // With at most 100 bytes to a path part, each of these lengths takes several nested folders.
    for (size_t bytes : {size_t(200), size_t(201), size_t(402)}) {
        std::string made, top;
        {
            testkit::TempPrefix t(bytes);
            made = t.Path();
            EXPECT_EQ(made.size(), bytes);
            EXPECT_EQ(testkit::CurrentPrefix(), made);
            EXPECT_TRUE(std::filesystem::is_directory(made));
            // Climbs from the deepest folder to "/", which has no file name and so ends the loop.
            for (auto part = std::filesystem::path(made); part.has_filename(); part = part.parent_path())
                EXPECT_LE(part.filename().string().size(), 100u) << made;
            // Cuts the path after the folder named with "qvtest-": /tmp/qvtest-x/yyy gives
            // /tmp/qvtest-x. Looking for the deepest folder alone would miss parents left behind.
            top = made.substr(0, made.find('/', made.find("qvtest-")));
        }
        EXPECT_EQ(testkit::CurrentPrefix(), outer);
        EXPECT_FALSE(std::filesystem::exists(top)) << "the whole temporary folder goes";
    }
}

QV_CHILD_MAIN(echo) {
    testkit::ChildSend("ready " + (args.empty() ? std::string() : args[0]) + " " + std::getenv("QUILVANE_PREFIX"));
    // An empty line ends the child with 0 and "quit" ends it with 7, so a test can tell the end it
    // asked for from an ordinary one.
    for (std::string l = testkit::ChildReceive(); !l.empty(); l = testkit::ChildReceive()) {
        if (l == "quit") return 7;
        testkit::ChildSend("echo " + l);
    }
    return 0;
}

// A child started by a test runs a checker: its tally line names the test that started it.
QV_CHILD_MAIN(tallied_checker) {
    testkit::Tallied("child checker", {"one"});
    return 0;
}

// Each run is one whole line naming the checker, the running test, its findings and whether the test said
// it leaves a stored thing not whole; nothing is written without the variable.
TEST(CheckerTally, EachRunAppendsOneLineNamingItsTest) {
    const std::string file = testkit::CurrentPrefix() + "/tally";
    // Removed first, so that a tally kept for the whole run does not hide what happens without the
    // variable.
    unsetenv("QV_CHECKER_TALLY");
    EXPECT_EQ(testkit::Tallied("some checker", {"a", "b"}).size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(file));
    setenv("QV_CHECKER_TALLY", file.c_str(), 1);
    testkit::Tallied("some checker", {});
    // Placed between the two runs: the expected last column is 0 for the checker before the note
    // and 1 for the one after it.
    testkit::NoteLeftNotWhole("damaged here");
    testkit::Tallied("other checker", {"a", "b"});
    testkit::NoteLeftNotWhole("");
    {
        testkit::ChildProcess child("tallied_checker", {});
        // The child must have ended before the file is read, or its line could still be missing.
        EXPECT_EQ(child.Wait(), 0);
    }
    unsetenv("QV_CHECKER_TALLY");
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string test = "CheckerTally.EachRunAppendsOneLineNamingItsTest";
    // The columns are checker, test, number of findings and the not-whole mark; the child's single
    // finding gives its 1.
    EXPECT_EQ(text, "some checker\t" + test + "\t0\t0\nother checker\t" + test + "\t2\t1\nchild checker\t" + test +
                        "\t1\t0\n");
}

TEST(ChildProcess, TalksLinesAndSharesTheDataRoot) {
    testkit::ChildProcess c("echo", {"x"});
    EXPECT_EQ(c.Expect(), "ready x " + testkit::CurrentPrefix());
    c.Send("hello");
    EXPECT_EQ(c.Expect(), "echo hello");
    c.Send("quit");
    EXPECT_EQ(c.Wait(), 7);
}

TEST(ChildProcess, KillLooksLikeACrash) {
    testkit::ChildProcess c("echo");
    // Taking the ready line first makes sure that the child's own code was running when it is
    // killed.
    c.Expect();
    c.Kill();
    // 137, the way a shell reports an end by signal 9, SIGKILL.
    EXPECT_EQ(c.Wait(), 128 + 9);
}

// A child that stops answering says how: by its exit status once it ended, or by the time it was given.
TEST(ChildProcess, AnAnswerThatDoesNotComeNamesTheChildsEnd) {
    testkit::ChildProcess ended("echo");
    ended.Expect();
    ended.Send("quit");
    try {
        // The child leaves on "quit" without a line, so this has to throw; five seconds bound the
        // wait.
        ended.Expect(5000);
        ADD_FAILURE() << "an ended child answered";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("child echo (pid "), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("exit status 7"), std::string::npos) << e.what();
    }
    // The status can still be asked for after the failed Expect has reported it.
    EXPECT_EQ(ended.Wait(), 7);
    testkit::ChildProcess quiet("echo");
    quiet.Expect();
    try {
        // This child sits waiting for a line, so the 50 ms run out while it is alive.
        quiet.Expect(50);
        ADD_FAILURE() << "a quiet child answered";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("did not answer within 50 ms"), std::string::npos) << e.what();
    }
}

// Started by hand, without the variable ctest sets, a suite still finds the built programs: those
// beside itself.
TEST(TestProgramFolder, IsTheVariableOrElseTheFolderOfThisProgram) {
    const char* set = std::getenv("QV_TEST_BIN_DIR");
    // Copied, because changing the environment may invalidate the pointer getenv returned.
    const std::string kept = set ? set : "";
    unsetenv("QV_TEST_BIN_DIR");
    const std::string own = testkit::TestProgramFolder();
    setenv("QV_TEST_BIN_DIR", "/elsewhere/bin", 1);
    EXPECT_EQ(testkit::TestProgramFolder(), "/elsewhere/bin");
    // An unset variable is removed again rather than set to empty, which getenv would tell apart.
    if (set) setenv("QV_TEST_BIN_DIR", kept.c_str(), 1);
    else unsetenv("QV_TEST_BIN_DIR");
    EXPECT_EQ(std::filesystem::path(own), std::filesystem::canonical("/proc/self/exe").parent_path());
    EXPECT_TRUE(std::filesystem::exists(own + "/testkit_tests"));
}

} // namespace

// A plane crosses to Python and back unchanged, with its shape, and Python's own plane reads here.
TEST(ImagePlanes, RoundTripThroughPython) {
    testkit::Plane p = testkit::MakePlane(3, 5, 4);
    // 7 is odd, so the first 256 bytes all differ and swapped rows, columns or channels show; byte
    // 59 holds 414 - 256 = 158.
    for (size_t i = 0; i < p.bytes.size(); ++i) p.bytes[i] = uint8_t(i * 7 + 1);
    testkit::WritePlane("in", p);
    const auto out = testkit::RunPythonWithPlanes(
        "a = load_plane('in')\n"
        "print(a.shape[0], a.shape[1], a.shape[2], int(a[2, 4, 3]))\n"
        "save_plane('out', 255 - a)\n");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], "3 5 4 " + std::to_string(p.At(2, 4)[3]));
    const testkit::Plane q = testkit::ReadPlane("out");
    // The shape is settled before the bytes, so that the loop below compares planes of one layout.
    ASSERT_EQ(q.height, 3);
    ASSERT_EQ(q.width, 5);
    ASSERT_EQ(q.channels, 4);
    // No byte equals 255 minus itself, so reading the input plane back by mistake would fail at
    // the first byte.
    for (size_t i = 0; i < p.bytes.size(); ++i) ASSERT_EQ(q.bytes[i], 255 - p.bytes[i]) << i;
}

TEST(PythonOracle, RunsDebiansInterpreterLineByLine) {
    // Quotes and dollars reach the script as they are.
    const auto out = testkit::RunPython("import sys\nfor l in sys.stdin: print(sys.executable, l.strip()[::-1])\n",
                                        {"ab'c", "$HOME"});
    // The reversed text shows that Python handled each line; a shell expanding $HOME on the way
    // would have changed the second.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], "/usr/bin/python3 c'ba");
    EXPECT_EQ(out[1], "/usr/bin/python3 EMOH$");
}

TEST(PythonOracle, AFailingScriptFailsTheTest) {
    // The macro catches the failure and passes when there is exactly one, nonfatal, with this text
    // in its message.
    EXPECT_NONFATAL_FAILURE(testkit::RunPython("raise SystemExit(3)\n", {}), "python3 failed");
}

// Starts are listed in the order they began, each with a copy of its command file, also when several
// begin at once.
TEST(RecordingSibling, StartsInTheOrderTheyBeganWithCopiesOfTheirCommandFiles) {
    const std::string root = testkit::CurrentPrefix();
    const std::string program = root + "/apps/sibling";
    testkit::RecordingSibling sibling(program, root);
    const std::string command = root + "/one.qvlcommand";
    std::ofstream(command) << "first";
    for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(testkit::RunProgram({program, name, command}));
    std::vector<std::thread> together;
    // The four starts carry the same argument, since the order in which threads begin is not
    // fixed.
    for (int i = 0; i < 4; ++i) together.emplace_back([&] { EXPECT_TRUE(testkit::RunProgram({program, "d"})); });
    for (auto& t : together) t.join();
    // Three starts one after another and four at once.
    const auto starts = sibling.Wait(7);
    ASSERT_EQ(starts.size(), 7u);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(starts[i].arguments.size(), 2u);
        // Position 0 is "a", 1 is "b" and 2 is "c"; the second argument is the command file's
        // path.
        EXPECT_EQ(starts[i].arguments[0], std::string(1, char('a' + i)));
        ASSERT_EQ(starts[i].commandFiles.size(), 1u);
        std::ifstream in(starts[i].commandFiles[0]);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, "first");
    }
    // These were begun after the first three, so they fill positions 3 to 6.
    for (size_t i = 3; i < 7; ++i) EXPECT_EQ(starts[i].arguments, std::vector<std::string>{"d"});
}
