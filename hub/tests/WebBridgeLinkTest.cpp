// The bridge library's own pieces: the messages between it and the engine program (long texts in
// pieces, a descriptor carried along, command lines split as the hub quotes them), and the two forms
// of local addresses (the hub's drive paths, the engine's real files) with the folders they may name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "hub/webbridge/WBChannel.h"
#include "hub/webbridge/WBUrlForms.h"
#include "testkit/TempPrefix.h"

namespace {

using namespace WebBridge;

// Three messages cover a text too long for one piece, a descriptor, and a short text with awkward
// characters. They must come out in the order sent.
TEST(WebBridgeLink, MessagesKeepTheirTextsWholeAndCarryADescriptor) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    // The odd 17 bytes keep the length off any round piece size. A letter at every 101st place,
    // such as 'u' at 202, makes a lost or swapped piece show in the comparison.
    std::string big(300 * 1024 + 17, 'x');
    for (size_t i = 0; i < big.size(); i += 101) big[i] = char('a' + i % 26);
    const int memory = memfd_create("test", MFD_CLOEXEC);
    ASSERT_GE(memory, 0);
    ASSERT_EQ(ftruncate(memory, 4096), 0);
    // The reader takes the pieces as they come, so the sender is never stopped by a full buffer.
    std::vector<Message> got;
    // Only a result of 1 means a whole message is ready, so other results just go round again. The
    // ten second poll limit ends the loop if nothing comes, and join below then returns.
    std::thread reader([&] {
        while (got.size() < 3) {
            pollfd p{pair[1], POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0) break;
            Message m;
            if (Receive(pair[1], m) == 1) got.push_back(m);
        }
    });
    // The fields are kind, board, serial, the numbers a to e, the text and the descriptor, where
    // -1 stands for none.
    ASSERT_TRUE(Send(pair[0], Message{Kind::Command, 7, 9, 1, 2, 3, 4, 5, big, -1}));
    ASSERT_TRUE(Send(pair[0], Message{Kind::Create, 8, 0, 640, 480, 0, 0, 0, {}, memory}));
    ASSERT_TRUE(Send(pair[0], Message{Kind::Reply, 0, 10, 0, 0, 0, 0, 0, "\xE6\x97\xA5 \n\"", -1}));
    // The thread fills got without a lock, so it may be read only after the join.
    reader.join();
    // Send leaves the sender's descriptor open. The received one is separate and still works after
    // this close.
    close(memory);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].kind, Kind::Command);
    EXPECT_EQ(got[0].board, 7u);
    EXPECT_EQ(got[0].serial, 9u);
    EXPECT_EQ(got[0].a + got[0].b + got[0].c + got[0].d + got[0].e, 15);
    // Compared inside EXPECT_TRUE so that a failure prints the length and not 300 KB of text.
    EXPECT_TRUE(got[0].text == big) << got[0].text.size();
    EXPECT_EQ(got[0].fd, -1);
    EXPECT_EQ(got[1].a, 640);
    ASSERT_GE(got[1].fd, 0);
    struct stat st {};
    EXPECT_EQ(fstat(got[1].fd, &st), 0);
    // The size set by ftruncate above shows that the descriptor leads to the same memory.
    EXPECT_EQ(st.st_size, 4096);
    // A received descriptor belongs to the receiver, who has to close it.
    close(got[1].fd);
    EXPECT_EQ(got[2].text, "\xE6\x97\xA5 \n\"");
    close(pair[0]);
    Message end;
    EXPECT_EQ(Receive(pair[1], end), 0) << "a closed peer reads as the end";
    close(pair[1]);
}

TEST(WebBridgeLink, AMessageOverTheLimitArrivesWithoutItsTextAndTheNextOneWhole) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    // One byte over the limit, the smallest text that must be dropped.
    const std::string over(kMessageLimit + 1, 'o');
    std::vector<Message> got;
    std::thread reader([&] {
        while (got.size() < 2) {
            pollfd p{pair[1], POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0) break;
            Message m;
            if (Receive(pair[1], m) == 1) got.push_back(m);
        }
    });
    // Send succeeds even for the text that is too long. The loss shows on the receiving side,
    // where the serial still tells which reply it was.
    EXPECT_TRUE(Send(pair[0], Message{Kind::Reply, 0, 7, 0, 0, 0, 0, 0, over, -1}));
    EXPECT_TRUE(Send(pair[0], Message{Kind::Reply, 0, 8, 0, 0, 0, 0, 0, "after", -1}));
    reader.join();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].serial, 7u);
    EXPECT_TRUE(got[0].dropped);
    EXPECT_TRUE(got[0].text.empty()) << got[0].text.size();
    // The second message shows that the dropped text left nothing behind in the channel to be
    // taken for the next one's.
    EXPECT_EQ(got[1].serial, 8u);
    EXPECT_FALSE(got[1].dropped);
    EXPECT_EQ(got[1].text, "after");
    close(pair[0]);
    close(pair[1]);
}

TEST(WebBridgeLink, ABoardsPixelMemoryCannotBeShrunkByTheOtherSide) {
    // 64 by 48 pixels of 4 bytes, 12288 in all.
    const size_t bytes = 64 * 48 * 4;
    const int fd = SharedPixelMemory(bytes);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_EQ(size_t(st.st_size), bytes);
    EXPECT_NE(ftruncate(fd, off_t(bytes / 2)), 0) << "the memory could be shrunk";
    // EPERM is what Linux answers when a seal forbids the change. errno is read before another
    // call can overwrite it.
    EXPECT_EQ(errno, EPERM);
    // Nor can its seals be taken off or changed.
    EXPECT_NE(fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE), 0);
    close(fd);
}

TEST(WebBridgeLink, CommandLinesSplitAsTheHubQuotesThem) {
    for (const std::string& text : {std::string(), std::string("a b\"c\\"), std::string("line\nbreak"),
                                    std::string("\\\\ \" "), std::string("\xE6\x97\xA5\xE6\x9C\xAC")}) {
        // Four words must come back for each text. The empty one still counts because its quotes
        // are kept, and "last" shows that no text ran into the word after it.
        const auto words = SplitCommand("call " + Quote("f") + " " + Quote(text) + " " + Quote("last"));
        ASSERT_EQ(words.size(), 4u) << text;
        EXPECT_EQ(words[1], "f");
        EXPECT_EQ(words[2], text);
        EXPECT_EQ(words[3], "last");
    }
    // Space, quote and backslash each get a backslash in front, and the whole is put in quotes.
    EXPECT_EQ(Quote("a b\"c\\"), "\"a\\ b\\\"c\\\\\"");
    const auto none = SplitCommand("call \"initializeComplete\" ");
    ASSERT_EQ(none.size(), 2u) << "the trailing space of a call without arguments adds none";
    // The form of the jump lines the hub sends: the escaped space stays inside the address, and
    // words without quotes are split at spaces.
    const auto jump = SplitCommand("jump \"https://h/a\\ b\" X-QUIL-AUTH-TOKEN:none 100");
    ASSERT_EQ(jump.size(), 4u);
    EXPECT_EQ(jump[1], "https://h/a b");
    EXPECT_EQ(jump[2], "X-QUIL-AUTH-TOKEN:none");
}

TEST(WebBridgeLink, LocalAddressesMapOnlyInsideTheDataRootAndTheProgramFolder) {
    const std::string root = testkit::CurrentPrefix();
    // mkdtemp writes the real name over the X's, so the string's own buffer is passed.
    std::string program = "/tmp/qvprogram-XXXXXX";
    ASSERT_TRUE(mkdtemp(program.data()));
    mkdir((program + "/Settings").c_str(), 0700);
    mkdir((root + "/drive_c").c_str(), 0700);
    mkdir((root + "/drive_c/pages").c_str(), 0700);
    // Drive C: stands for drive_c under the data root, and Z: for the root of the real file
    // system.
    const std::string pages = "file://" + root + "/drive_c/pages/";
    struct Case {
        std::string hub, engine;  // engine empty: refused
    };
    // Accepted addresses come out with forward slashes and escaped spaces and letters, and keep
    // their query or fragment. Refused are dot segments, even "/./" which would stay inside,
    // places outside both folders, a broken escape (%zz), an escaped zero byte, and a drive
    // without a slash after its colon.
    const std::vector<Case> cases = {
        {"https://ask.quilvane.invalid/a?b#c", "https://ask.quilvane.invalid/a?b#c"},
        {"file://C:\\pages\\a b.html?x=1&y=\\", pages + "a%20b.html?x=1&y=/"},
        {"file://C:/pages/a.html", pages + "a.html"},
        {"file:///C:/pages/a.html#top", pages + "a.html#top"},
        {"FILE://c:/pages/a.html", pages + "a.html"},
        {"file://C:/pages/%E6%97%A5.html", pages + "%E6%97%A5.html"},
        {"file://C:/pages/\xE6\x97\xA5.html", pages + "%E6%97%A5.html"},
        {"file://Z:" + program + "/Settings/x.html", "file://" + program + "/Settings/x.html"},
        {pages + "a.html", pages + "a.html"},
        {"file://C:/../etc/passwd", ""},
        {"file://C:\\pages\\..\\..\\x.html", ""},
        {"file://C:/pages/./a.html", ""},
        {"file://Z:/etc/passwd", ""},
        {"file:///etc/passwd", ""},
        {"file://" + program + "/../etc/passwd", ""},
        {"file://C:/pages/%zz.html", ""},
        {"file://C:/pages/a%00b.html", ""},
        {"file://C:pages/a.html", ""},
    };
    for (const auto& c : cases) {
        const auto got = ToEngineUrl(c.hub, root, program);
        // A refusal comes back without a value, which value_or turns into the empty string the
        // table uses for it.
        EXPECT_EQ(got.value_or(""), c.engine) << c.hub;
    }
    // Reports give the drive form back; other addresses keep their escapes except non-ASCII characters.
    EXPECT_EQ(ToHubUrl(pages + "a%20b.html?q=1", root, program), "file://C:\\pages\\a b.html?q=1");
    // Builds the expected drive form by hand, from /tmp/... to Z:\tmp\...
    std::string windowsProgram = "Z:" + program;
    for (char& c : windowsProgram)
        if (c == '/') c = '\\';
    EXPECT_EQ(ToHubUrl("file://" + program + "/x.html", root, program), "file://" + windowsProgram + "\\x.html");
    EXPECT_EQ(ToHubUrl("file:///etc/passwd", root, program), "file:///etc/passwd");
    // Only escapes that form a whole UTF-8 character are decoded. %E6%97%A5 does, the last %E6
    // lacks its two following bytes and stays, and %20 stays because it is ASCII.
    EXPECT_EQ(ToHubUrl("https://h/%E6%97%A5%20x%E6", root, program), "https://h/\xE6\x97\xA5%20x%E6");
    EXPECT_EQ(ToIri("callzel://set/v/%E3%81%82%20x%E3%81"), "callzel://set/v/\xE3\x81\x82%20x%E3%81");
    // %C3 opens a two-byte character, but %28 cannot continue it, so both stay escaped. The four
    // bytes after b form one character and are decoded.
    EXPECT_EQ(ToIri("a%C3%28b%F0%9F%98%80"), "a%C3%28b\xF0\x9F\x98\x80");
    // The program folder was made directly under /tmp, outside the test's own root, so it is
    // removed here.
    testkit::RemoveTree(program);
}

} // namespace
