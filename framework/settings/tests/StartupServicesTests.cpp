/*
 * Checks how a boot argument turns into an open-URL event, which targets reach the external
 * opener, and how the version text is put together. The boot tests build an event from a plain
 * argument list, pass it to the handler directly or through a sender, and compare what a recorder
 * on that sender collected. The opener test replaces the opener with a shell script and learns of
 * its runs through a FIFO and a log. The version tests need the resource manager and framework
 * texts, which their fixture sets up and tears down around each test.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/app/ZTApplicationBootArgumentEventParameter.h"
#include "framework/app/ZTApplicationOpenURLEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/text/ZTFrameworkTexts.h"
#include "framework/settings/ZTStartupServices.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "testkit/LoopbackServer.h"

using namespace Zantor;
using namespace settingstest;

namespace {

class StartupServicesTest : public ::testing::Test {
protected:
    void SetUp() override { ZTIdentifierRegistry::Create(); }
};

// The parameter object holds the strings only until WriteTo copies its content into the event, so
// it can be a local here.
ZTEvent BootEvent(const std::vector<ZTString>& arguments) {
    ZTApplicationBootArgumentEventParameter boot(BootArgumentsEvent.Get());
    boot.SetStrings(arguments);
    ZTEvent event;
    boot.WriteTo(event);
    return event;
}

// The URLs of every open-URL event the sender delivered.
struct UrlRecorder {
    std::vector<std::string> urls;
    boost::signals2::connection connection;
    // The slot captures this and nothing here disconnects it, so a recorder must stay at its
    // address and the sender must not send after the recorder is gone. The tests declare the
    // sender first and send nothing once the recorder's scope ends.
    explicit UrlRecorder(ZTEventSender& sender) {
        connection = sender.ConnectKind(
            [this](ZTEvent& e) {
                ZTApplicationOpenURLEventParameter open(e);
                for (int32_t i = 0; i < open.GetCount(); ++i) {
                    ZTString url;
                    open.GetString(i, url);
                    urls.push_back(Narrow(url));
                }
                return uint32_t(1);
            },
            OpenURLEvent.Get());
    }
};

} // namespace

// Only the first "-url" counts, the match is case-sensitive, and the argument after it is taken as
// it stands: {"-url", "-dash"} yields "-dash". A "-url" in last place has no value and yields no
// event.
TEST_F(StartupServicesTest, TheFirstUrlArgumentBecomesAnOpenUrlEvent) {
    struct Case {
        std::vector<const char*> arguments;
        std::vector<std::string> urls;
    } cases[] = {
        {{"a", "-url", "u1", "-url", "u2"}, {"u1"}},
        {{"a", "-url"}, {}},
        {{"-url", "-dash"}, {"-dash"}},
        {{"-URL", "x", "-url", "y"}, {"y"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        // A fresh sender and recorder for each case keep URLs from carrying over into the next
        // comparison.
        ZTEventSender sender;
        UrlRecorder recorder(sender);
        std::vector<ZTString> arguments;
        for (const char* a : c.arguments) arguments.emplace_back(a);
        ZTEvent event = BootEvent(arguments);
        // The result is 1 for a boot event even when it holds no URL; the 0 below is for an event
        // of another kind.
        EXPECT_EQ(OnUrlBootArgument(event, sender), 1u);
        EXPECT_EQ(recorder.urls, c.urls) << (c.arguments.empty() ? "" : c.arguments[0]);
    }
    ZTEventSender sender;
    ZTEvent other(OpenURLEvent.Get());
    EXPECT_EQ(OnUrlBootArgument(other, sender), 0u);
}

TEST_F(StartupServicesTest, TheConnectedHandlerSeesTheApplicationsBootArguments) {
    ZTEventSender application;
    UrlRecorder recorder(application);
    boost::signals2::connection connection;
    ConnectUrlArgumentHandler(connection, application);
    EXPECT_TRUE(connection.connected());
    ZTEvent event = BootEvent({ZTString("-url"), ZTString("https://example.com/page?a=1")});
    // The handler sends its open-URL event through this same sender while the boot event is still
    // being delivered, so the recorder sees it before Send returns.
    application.Send(event);
    EXPECT_EQ(recorder.urls, std::vector<std::string>{"https://example.com/page?a=1"});
    connection.disconnect();
    // With the handler disconnected, the same boot event adds nothing, so the count stays at 1.
    application.Send(event);
    EXPECT_EQ(recorder.urls.size(), 1u);
}

// The scheme is compared without regard to case. Windows drops trailing dots and spaces from file
// names, so "SETUP.EXE. " names the same program as "SETUP.EXE" and must be refused too.
TEST_F(StartupServicesTest, TheShellGetsPagesFoldersAndDocumentsNeverPrograms) {
    struct Case {
        const char* target;
        bool accepted;
    } cases[] = {
        {"https://example.com/a?b=c", true}, {"HTTP://example.com", true},     {"ftp://example.com", false},
        {"file:///etc/passwd", false},       {"mailto:a@b.c", false},          {"C:\\docs\\a.pdf", true},
        {"C:\\docs", true},                  {"C:\\tools\\setup.exe", false},  {"C:\\tools\\SETUP.EXE. ", false},
        {"C:\\tools\\run.bat", false},       {"C:\\tools\\link.lnk", false},   {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsShellOpenTarget(ZTString(c.target)), c.accepted) << c.target;
}

TEST_F(StartupServicesTest, ARecordingOpenerGetsOnlyTheAcceptedTargets) {
    const std::string root = testkit::CurrentPrefix();
    const std::string opener = root + "/opener.sh", fifo = root + "/opener.fifo", log = root + "/opener.log";
    // The script logs its argument before it writes to the FIFO, so a newline read from the FIFO
    // means that run's log line is already in place.
    WriteHostFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log + "'\necho x > '" + fifo + "'\n");
    chmod(opener.c_str(), 0700);
    mkfifo(fifo.c_str(), 0600);
    // A program the shell would start if it were handed over.
    WriteHostFile(root + "/setup.exe", "");
    WriteHostFile(root + "/setup", "#!/bin/sh\necho started >> '" + log + "'\n");
    chmod((root + "/setup").c_str(), 0700);
    WriteHostFile(root + "/doc.pdf", "%PDF");
    mkdir((root + "/folder").c_str(), 0755);
    setenv("QUILVANE_OPENER", opener.c_str(), 1);
    // Read and write, so that the FIFO never reports a hang-up between two openers.
    const int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    // The two refused targets go first. If either got through, the log would gain an extra line
    // and the final comparison would fail.
    ShellExecuteOpen(Drive(root + "/setup.exe"));
    OpenWithShell(ZTString("file:///etc/passwd"));
    ShellExecuteOpen(ZTString("https://example.com/x"));
    OpenWithShell(Drive(root + "/doc.pdf"));
    ShellExecuteOpen(Drive(root + "/folder"));
    int signals = 0;
    while (signals < 3) {
        pollfd p{fd, POLLIN, 0};
        // Each wait lasts at most 30 seconds; a timeout leaves the loop and the count check after
        // it reports the shortfall.
        if (poll(&p, 1, 30000) != 1) break;
        char buffer[16];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // Each run writes "x" and a newline, and one read may return several runs: "x\nx\n" counts
        // as 2. A failed read returns -1 and adds nothing.
        for (ssize_t i = 0; i < n; ++i) signals += buffer[i] == '\n';
    }
    close(fd);
    unsetenv("QUILVANE_OPENER");
    ASSERT_EQ(signals, 3) << "the opener ran too few times";
    std::vector<std::string> lines;
    const std::string text = ReadHostFile(log);
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    // The openers may finish in any order, so the lines are sorted; '/' sorts before 'h', which
    // puts the paths ahead of the URL.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{root + "/doc.pdf", root + "/folder", "https://example.com/x"}));
}

namespace {

int32_t EnglishLanguage() { return 3; }

class VersionTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZTIdentifierRegistry::Create();
        SetResourceLanguage(&EnglishLanguage);
        InstallResourceServices();
        ZTResourceManager::Create();
        CreateFrameworkTexts();
    }
    void TearDown() override {
        DestroyFrameworkTexts();
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
    }
};

} // namespace

TEST_F(VersionTextTest, TheFrameworkFormatTakesTheTitleAndTheModuleRecord) {
    SetFrameworkText(ApplicationNameTextId.Get(), ZTString("Quilvane"));
    ZTString text;
    MakeVersionText(text, GetFrameworkResource());
    // The framework's own record has neither text 5 nor text 10.
    EXPECT_EQ(text.GetView(), u"Quilvane\nVersion  ()");
    // CodeOf returns -1 when nothing is thrown, so 2 shows that a null module raised an exception
    // with that code.
    EXPECT_EQ(CodeOf([&] { MakeVersionText(text, nullptr); }), 2);
}

// The record's fields 5 and 10 (slots 6 and 9) follow the title; the slots numbered 5 and 10, filled here
// from fields 14 and 11, are not part of it.
TEST_F(VersionTextTest, TheTitleIsFollowedByTheRecordsFieldsFiveAndTen) {
    const std::string source = testkit::CurrentPrefix() + "/version-src", target = testkit::CurrentPrefix() + "/version-res";
    // The empty suffix comes first because mkdir does not create missing parents.
    for (const char* folder : {"", "/common", "/other"}) mkdir((source + folder).c_str(), 0700);
    WriteHostFile(source + "/package.txt", std::string("module ") + kFrameworkModuleGuid + "\n");
    // The doubled backslash puts a literal \n sequence in the file, not a line break; it appears
    // as a real one in the text compared at the end.
    WriteHostFile(source + "/common/strings.txt", "0x2B0009 = %s\\nVersion %s (%s)\n0x60101 = Field five\n"
                                                  "0x60102 = Field ten\n0x60103 = Field fourteen\n0x60104 = Field eleven\n");
    // Each field holds a string id, so field 5 leads through 0x60101 to "Field five" and field 10
    // through 0x60102 to "Field ten".
    WriteHostFile(source + "/common/records.txt", "record module 0x70001 \"ZTModuleInfo\" {\n 5 uint32 0x60101\n"
                                                  " 10 uint32 0x60102\n 14 uint32 0x60103\n 11 uint32 0x60104\n}\n"
                                                  "root 3 {\n 1 uint32 0x70001\n}\n");
    WriteHostFile(source + "/other/strings.txt", "\n");
    ASSERT_TRUE(testkit::RunProgram({testkit::TestProgramFolder() + "/respack", source, target})) << "respack failed";
    // The fixture's manager is replaced by one that reads the packed folder; TearDown then
    // destroys this second one.
    DestroyResourceManager();
    ZTResourceManager::Create(Drive(target));
    SetFrameworkText(ApplicationNameTextId.Get(), ZTString("Quilvane"));
    ZTString text;
    MakeVersionText(text, GetFrameworkResource());
    const std::u16string_view shown = text.GetView();
    // Narrowing each char16_t to char is lossless here only because the expected text is plain
    // ASCII.
    EXPECT_EQ(std::string(shown.begin(), shown.end()), "Quilvane\nVersion Field five (Field ten)");
}
