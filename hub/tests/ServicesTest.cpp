// The hub's small services: module numbers and settings, compact dates, digests and Base64 against
// coreutils, the machine digest, the usage hits' pairs, the swap limit, shared values and the waits.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/services/RDDigest.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDModuleSettings.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDUsageStatistics.h"
#include "hub/tests/HubTestKit.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace {

// Keeps one byte per unit with no encoding step, so the result equals the text only while the text
// is ASCII, as the expectations here are.
std::string Utf8(const ZTString& s) {
    std::string out;
    for (int32_t i = 0; i < s.GetLength(); ++i) out += char(s.GetBuffer()[i]);
    return out;
}

// The length is passed rather than found by a terminator, because the chunk test's content holds
// zero bytes.
ZTData Bytes(const std::string& s) { return ZTData(s.data(), int32_t(s.size())); }

std::string Hex(const ZTData& d) {
    ZTString s;
    AppendHex(s, d);
    return Utf8(s);
}

// A file of the data root by its Windows path in the documents folder.
struct DocumentFile {
    ZTString windows;
    std::string unix;
    // Creates the folder tree first, since a fresh data root may lack the documents folder. The
    // stream is a local of the constructor, so it is gone before a test hands the file to the
    // tools or the digest functions.
    explicit DocumentFile(const std::string& name, const std::string& content) {
        GetSpecialFolderPath(windows, kSpecialFolderDocuments);
        CreateFolderTree(windows);
        AppendPath(windows, ZTString(name.c_str()));
        unix = w32c::ToUnixPath(std::u16string(windows.GetView()), true);
        ZTFileStream file(windows, ZTFileHandle::kCreateNew, ZTFileHandle::kWrite, 0);
        // Empty content skips the write, but opening with kCreateNew has already made the file, so
        // "empty.bin" exists with no bytes.
        if (!content.empty()) file.Write(content.data(), int32_t(content.size()));
    }
};

// Returns the command's standard output and ignores its exit status. A pipe that can't be opened
// gives an empty string, which the caller's line count then reports.
std::string RunTool(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

using ModuleServices = hubtest::HubServices;

TEST_F(ModuleServices, ModuleStringsReadAsNumbersOrRefuse) {
    EXPECT_EQ(GetModuleInteger(0x200001, GetHubModule()), 1);
    EXPECT_EQ(GetModuleInteger(0x200002, GetHubModule()), 0);
    try {
        // The call has to throw for text that isn't a number. ADD_FAILURE is reached only when it
        // returns, and code 2 tells this refusal from other exceptions.
        GetModuleInteger(0x10002, GetHubModule());  // the title: letters
        ADD_FAILURE() << "no exception";
    } catch (const ZTException& e) {
        EXPECT_EQ(e.GetCode(), 2);
    }
    EXPECT_TRUE(IsModuleSwitchOn());
    EXPECT_FALSE(IsSecondModuleSwitchOn());
    ZTString name;
    RDModuleSettings::GetWebWhiteListFileName(name);
    EXPECT_EQ(Utf8(name), "en-us_webWhiteList.xml");
    // Preset text shows that the call replaces the string instead of appending to it.
    ZTString usage("stale");
    RDModuleSettings::GetUsageText(usage);
    EXPECT_EQ(Utf8(usage), "en");
}

// The text is cut as 4-2-2-2-2-2 digits, so "20151231235959" gives 2015, 12, 31, 23, 59, 59. The
// values themselves aren't checked: "1399" passes as month 13, day 99.
TEST(CompactDateTime, FourteenDigitsOrNothing) {
    struct Case {
        const char* text;
        int32_t result;
        SCompactDateTime expected;
    } cases[] = {
        {"20151231235959", 1, {2015, 12, 31, 23, 59, 59}},
        {"20151399000000", 1, {2015, 13, 99, 0, 0, 0}},  // no range check
        {"2015123123595x", 0, {1, 1, 1, 1, 1, 1}},
        {"", 0, {1, 1, 1, 1, 1, 1}},
        {"2015123123", 0, {1, 1, 1, 1, 1, 1}},  // shorter than 14 units: nothing read
    };
    for (const Case& c : cases) {
        // Every field starts at 1 so that a refusal can be seen to leave the output alone. In
        // "2015123123595x" only the last unit is bad, yet the year must still be 1, so no field
        // may be stored before the whole text has been accepted.
        SCompactDateTime out{1, 1, 1, 1, 1, 1};
        EXPECT_EQ(ParseCompactDateTime(out, ZTString(c.text)), c.result) << c.text;
        const SCompactDateTime& e = c.expected;
        EXPECT_EQ(std::vector<int32_t>({out.year, out.month, out.day, out.hour, out.minute, out.second}),
                  std::vector<int32_t>({e.year, e.month, e.day, e.hour, e.minute, e.second}))
            << c.text;
    }
}

// Kinds 1, 2 and 3 are SHA-1, SHA-256 and SHA-512, giving 40, 64 and 128 hex digits. An empty
// message held in memory is a valid input here and returns 1, unlike an empty file.
TEST(Digests, KnownVectorsAndRefusedKinds) {
    struct Case {
        int32_t kind;
        const char* input;
        const char* hex;
    } cases[] = {
        {1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {2, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {3, "", "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
    };
    for (const Case& c : cases) {
        ZTData out;
        EXPECT_EQ(ComputeDigest(out, c.kind, Bytes(c.input)), 1);
        EXPECT_EQ(Hex(out), c.hex) << c.kind;
    }
    // A refused kind must return 0 and leave the output as it was: the bytes of "keep" are 6b 65
    // 65 70, the hex expected below. Kinds 0 and 4 lie just outside the accepted range on either
    // side.
    ZTData untouched = Bytes("keep");
    EXPECT_EQ(ComputeDigest(untouched, 4, Bytes("abc")), 0);
    EXPECT_EQ(ComputeDigest(untouched, 0, Bytes("abc")), 0);
    EXPECT_EQ(Hex(untouched), "6b656570");
}

// The inputs grow from 0 to 6 bytes, so each remainder modulo 3 occurs: one byte left over ends in
// "==", two in "=", none in no padding.
TEST(Digests, Base64OfRfc4648Vectors) {
    const std::pair<const char*, const char*> cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
    for (const auto& [input, expected] : cases) {
        // For the empty input the expected text is empty too, so only the preset value shows that
        // the output is cleared.
        ZTString out("stale");
        EncodeBase64(out, Bytes(input));
        EXPECT_EQ(Utf8(out), expected) << input;
    }
}

TEST(Digests, FilesInChunksAgreeWithCoreutils) {
    // One byte more than 64 KiB: a reader using chunks of any power of two from 2 bytes to 64 KiB
    // is left with a final chunk of a single byte.
    std::string content(65537, '\0');
    // The product alone would repeat every 256 bytes. Adding i / 251 shifts the pattern, so byte 0
    // is 0 but byte 256 is 1, which helps a repeated or swapped chunk change the digest.
    for (size_t i = 0; i < content.size(); ++i) content[i] = char((i * 7919 + i / 251) & 0xFF);
    DocumentFile file("chunks.bin", content);
    DocumentFile empty("empty.bin", "");
    // One call of the tools for every expectation.
    const std::string tools =
        RunTool("cd \"$(dirname '" + file.unix + "')\" && sha1sum chunks.bin && sha256sum chunks.bin && "
                "sha512sum chunks.bin && base64 -w0 chunks.bin");
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = tools.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(tools.substr(start, end - start));
    // With -w0 base64 writes no newline at its end, so its text is what remains after the third
    // newline and has to be added separately.
    lines.push_back(tools.substr(start));
    // The assertion stops the test before lines is indexed. The commands are joined by &&, so a
    // tool that fails ends the chain and leaves fewer than four lines.
    ASSERT_EQ(lines.size(), 4u) << tools;
    for (int kind = 1; kind <= 3; ++kind) {
        ZTData out;
        ASSERT_EQ(ComputeFileDigest(out, kind, file.windows), 1);
        EXPECT_EQ(Hex(out), lines[size_t(kind - 1)].substr(0, lines[size_t(kind - 1)].find(' '))) << kind;
        // The same as one piece.
        ZTData whole;
        ComputeDigest(whole, kind, Bytes(content));
        EXPECT_EQ(Hex(out), Hex(whole));
    }
    ZTString base64;
    EncodeFileBase64(base64, file.windows);
    EXPECT_EQ(Utf8(base64), lines[3]);

    ZTString hex("stale");
    GetFileDigestHex(hex, empty.windows);
    EXPECT_EQ(Utf8(hex), "");  // not the digest of the empty message
    ZTData none;
    EXPECT_EQ(ComputeFileDigest(none, 1, empty.windows), 0);
}

TEST(Digests, TheMachineDigestIsStablePerDataRootAndSaysNothingOfTheMachine) {
    ZTString first, second;
    GetMachineDigest(first);
    GetMachineDigest(second);
    // 128 hex digits stand for 64 bytes, the size of a 512-bit digest.
    ASSERT_EQ(first.GetLength(), 128);
    EXPECT_EQ(Utf8(first), Utf8(second));
    for (int32_t i = 0; i < first.GetLength(); ++i) EXPECT_TRUE(std::isxdigit(first.GetBuffer()[i]) && !std::isupper(first.GetBuffer()[i]));
    struct stat st{};
    ASSERT_EQ(stat((w32c::DataRoot() + "/identity/machine-id").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries. What remains must be read and
    // write for the owner and nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ZTString other;
    {
        // The digest taken while this prefix lives must differ from the first, which ties the
        // value to the data root and not to the computer. The block ends the prefix before the
        // comparison.
        testkit::TempPrefix profile;
        GetMachineDigest(other);
    }
    EXPECT_EQ(other.GetLength(), 128);
    EXPECT_NE(Utf8(other), Utf8(first));
}

TEST(UsageHits, ValuesCannotSplitTheAggregatorsText) {
    // In the aggregator's text "/" parts the pairs and "=" parts key from value, so both are
    // escaped inside a value. "%" must be escaped as well, or a value holding "%2F" could not be
    // told from an escaped slash. Control characters become %0A and %01, and long values are cut
    // to kUsageValueLimit.
    struct Case {
        std::string value, sent;
    } cases[] = {{"start", "start"},
                 {"a/b=c%d", "a%2Fb%3Dc%25d"},
                 {"line\nbreak\x01", "line%0Abreak%01"},
                 {std::string(300, 'x'), std::string(kUsageValueLimit, 'x')}};
    for (const Case& c : cases) {
        std::vector<std::shared_ptr<ZTString>> keys, values;
        BuildUsagePairs(keys, values, {{"cd", ZTString(c.value.c_str())}});
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(Utf8(*keys[0]), "cd");
        EXPECT_EQ(Utf8(*values[0]), c.sent);
    }
    const std::pair<const char*, const char*> words[] = {{"quilvane15", "startup_zel"}, {"velmora15", "startup_velmora"},
                                                         {"brisel15", "startup_brisel"}, {"ostrane15", "startup_ostrane"},
                                                         {"gulvane15", "startup_gulvane"}, {"other15", ""}};
    // The word can't be built from the id: "quilvane15" gives "startup_zel". An unknown id clears
    // the output and does not keep the preset text.
    for (const auto& [id, word] : words) {
        ZTString out("stale");
        GetStartWord(out, ZTString(id));
        EXPECT_EQ(Utf8(out), word) << id;
    }
}

TEST(SharedState, SwapLimitsFacePartsAndIntervals) {
    // The sizes need 64 bits: 8 GiB alone exceeds 32 bits, and the formula multiplies by 80 before
    // it divides.
    const uint64_t MiB = 1ull << 20, GiB = 1ull << 30;
    struct Case {
        int32_t percent;
        uint64_t physical, virtualTotal, expected;
    } cases[] = {
        {5, 8 * GiB, 2 * GiB, 2 * GiB * 80 / 100 * 10 / 100},       // percent raised to 10
        {250, 8 * GiB, 2 * GiB, 2 * GiB * 80 / 100},                // cut to 100
        {90, 128 * MiB, 2 * GiB, 256 * MiB * 80 / 100 * 90 / 100},  // physical raised to 256 MiB
    };
    // The base in each case is the smaller of physical and virtual memory, and each division
    // rounds down before the next step. For the last case 268435456 * 80 / 100 is 214748364, and
    // 90 percent of that is 193273527. Taking 72 percent in one step would give 193273528.
    for (const Case& c : cases)
        EXPECT_EQ(ComputeSwapMemoryLimit(c.percent, c.physical, c.virtualTotal), c.expected) << c.percent;

    const std::pair<std::vector<const char*>, const char*> lists[] = {{{"eye", "nose", "mouth"}, "eye,nose,mouth"},
                                                                      {{"eye"}, "eye"},
                                                                      {{}, ""}};
    for (const auto& [parts, joined] : lists) {
        std::vector<ZTString> texts;
        for (const char* p : parts) texts.emplace_back(p);
        // The list is shared state and each call replaces it. The last case depends on this: an
        // empty list must give an empty text after "eye" was set.
        SetFacePartList(texts);
        ZTString out;
        GetFacePartList(out);
        EXPECT_EQ(Utf8(out), joined);
    }
    int32_t risk = 0, updates = 0, third = 0, notification = 0;
    GetCheckIntervals(risk, updates, third, notification);
    EXPECT_EQ(std::vector<int32_t>({risk, updates, third, notification}), std::vector<int32_t>({3600, 3600, 1800, 300}));
}

TEST(Waits, NestedWaitsBeginOnceEachAndEndOnce) {
    ZTIdentifierRegistry::Create();
    // Removes what an earlier test may have left, so that IsWaiting has no state to ask and must
    // throw code 3.
    DestroyApplicationGrayout();
    try {
        IsWaiting();
        ADD_FAILURE() << "no exception";
    } catch (const ZTException& e) {
        EXPECT_EQ(e.GetCode(), 3);
    }
    CreateApplicationGrayout();
    std::vector<uint32_t> values;
    auto record = [&](ZTEvent& e) -> uint32_t {
        // The preset 99 marks an event that lacks the wait value. It would show up in the recorded
        // list, where a preset 0 would look like the end of a wait.
        uint32_t v = 99;
        e.GetParameters().GetUIntValue(WaitValueKey, v);
        values.push_back(v);
        return 1;
    };
    auto connection = GetGrayoutEventSender().ConnectKind(record, WaitEvent);
    {
        BeginWait outer;
        EXPECT_EQ(IsWaiting(), 1);
        { BeginWait inner; }
        EXPECT_EQ(IsWaiting(), 1);
    }
    EXPECT_EQ(IsWaiting(), 0);
    // The outer and the inner wait each send a 1 when they begin. The inner one ends while the
    // outer is still open and sends nothing; only the outer end sends the 0.
    EXPECT_EQ(values, std::vector<uint32_t>({1, 1, 0}));
    // The callback holds a reference to the local vector, so it is disconnected before the vector
    // goes away.
    connection.disconnect();
    DestroyApplicationGrayout();
}

} // namespace

// The usage hits as the aggregation program receives them: a recording script registered under
// "aggregatemdul15" writes each argument it gets on a line of its own.
#include "framework/db/ZTDBSourceRegistration.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "framework/net/SignInState.h"
#include "hub/services/RDUserFolders.h"

namespace {

using UsageRecording = hubtest::HubServices;

TEST_F(UsageRecording, EachHitIsOneArgumentOfTheAggregator) {
    using namespace settingstest;
    // The registered module path is the empty "aggregate.exe", while the recording is done by the
    // script beside it that has the same name without the extension.
    const std::string host = testkit::CurrentPrefix() + "/aggregate";
    WriteHostFile(host + ".exe", "");
    // The script appends to its own path plus ".args", so the four hits collect in one file. A hit
    // split into two arguments would add a line and break the comparison.
    WriteHostFile(host, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$0.args\"\n");
    // The script can't be started without the owner's execute bit.
    chmod(host.c_str(), 0700);
    ZTString folder;
    GetSpecialFolderPath(folder, kSpecialFolderCommonAppData);
    AppendPath(folder, ZTString("VANDREL\\Quilvane\\InstallPath"));
    CreateFolderTree(folder);
    // The entry is written before the registry over this folder is created. The registry path
    // ".:VANDREL:Quilvane:InstallPath" names the same levels as the folder path, with colons for
    // backslashes.
    WriteHostFile(Host(folder) + "/aggregatemdul15.txt", "\"ModulePath\"=\"" + Narrow(Drive(host + ".exe")) + "\";");
    CreateAppRegistry(ZTString(".:VANDREL:Quilvane:InstallPath"));
    // The folders as start-up makes them, with the family's registry in place.
    RegisterDatabaseSources();
    CreatePreferenceManager();
    BuildUserFolderTree();

    // An empty token makes the hit report cd2=out, a set one cd2=in. The empty second argument
    // below is sent as cd3=null, so the field is present in either case.
    SetAuthToken(ZTString());
    SendScreenViewHit(ZTString("start"), ZTString());
    SetAuthToken(ZTString("token"));
    SendScreenViewHit(ZTString("a/b=c"), ZTString("extra"));
    SendUsageHit(ZTString("velmora15"), ZTString("quick"), ZTString("menu_quick"));
    // An id without a start word is still sent, with nothing after "ea=".
    SendUsageHit(ZTString("elsewhere15"), ZTString("quick"), ZTString("menu_quick"));
    // The token outlives the test, so it is emptied again for the tests that follow.
    SetAuthToken(ZTString());
    const std::string expected =
        "t=screenview/an=zel/av=2.0.0/cd=start/cd2=out/cd3=null/cd4=en\n"
        "t=screenview/an=zel/av=2.0.0/cd=a%2Fb%3Dc/cd2=in/cd3=extra/cd4=en\n"
        "t=event/an=zel/av=2.0.0/cd=quick/cd2=in/ec=startup_app/ea=startup_velmora/el=menu_quick/cd4=en\n"
        "t=event/an=zel/av=2.0.0/cd=quick/cd2=in/ec=startup_app/ea=/el=menu_quick/cd4=en\n";
    // Without a recording the empty string is compared, so a hit that never arrived shows as a
    // plain mismatch.
    EXPECT_EQ(HostExists(host + ".args") ? ReadHostFile(host + ".args") : "", expected);
    // The registry, the preference manager and the database registries are shared by the process,
    // and the folder test below creates them anew, so each test that makes them also removes them.
    DestroyAppRegistry();
    DestroyPreferenceManager();
    ReleaseDatabaseRegistries();
}

} // namespace

// The per-user folder tree: an older installation's folder copied once, the local pages over the
// installed ones, and the recursive copy.
namespace {

using FolderTree = hubtest::HubServices;

// Returns the string by value so that a lookup can stand inside an expression or a loop over ids.
ZTString Named(uint32_t id) {
    ZTString s;
    GetNamedString(id, s);
    return s;
}

TEST_F(FolderTree, TheOlderFolderIsCopiedOnceAndLocalPagesWin) {
    using namespace settingstest;
    ZTString common;
    GetSpecialFolderPath(common, kSpecialFolderCommonAppData);
    AppendPath(common, ZTString("VANDREL\\Quilvane\\InstallPath"));
    CreateFolderTree(common);
    CreateAppRegistry(ZTString(".:VANDREL:Quilvane:InstallPath"));
    RegisterDatabaseSources();
    CreatePreferenceManager();
    ZTString legacy;
    GetLegacyUserFolder(legacy, 1);
    CreateFolderTree(legacy);
    const std::string legacyHost = Host(legacy);
    WriteHostFile(legacyHost + "/old.txt", "first");
    BuildUserFolderTree();
    ZTString user;
    GetUserFolder(user);
    EXPECT_EQ(ReadHostFile(Host(user) + "/old.txt"), "first");
    // A second start copies nothing, even when the older folder changed.
    WriteHostFile(legacyHost + "/old.txt", "changed");
    // The changed file would reveal a copy that overwrites, the new one a copy that merely adds
    // what is absent. Neither may reach the user's folder.
    WriteHostFile(legacyHost + "/new.txt", "new");
    BuildUserFolderTree();
    EXPECT_EQ(ReadHostFile(Host(user) + "/old.txt"), "first");
    EXPECT_FALSE(HostExists(Host(user) + "/new.txt"));
    for (uint32_t id : {CacheFolderId.Get(), PlacementFolderId.Get(), PreferenceFolderId.Get(), WebWhiteListFolderId.Get()})
        EXPECT_TRUE(IsFolder(Named(id)));
    EXPECT_FALSE(PathExists(Named(HtmlFolderId)));  // registered only

    // A page only installed resolves there, until the local page folder has one of its name.
    ZTString page;
    GetMaterialPagePath(page, 1);
    ZTString installed = Named(InstallHtmlFolderId);
    AppendPath(installed, ZTString("material_edit.html"));
    EXPECT_EQ(Narrow(page), Narrow(installed));
    // BuildUserFolderTree registers this folder without making it, so the test must create it
    // before it can place a page there.
    ZTString local = Named(HtmlFolderId);
    CreateFolderTree(local);
    AppendPath(local, ZTString("material_edit.html"));
    WriteHostFile(Host(local), "local");
    GetMaterialPagePath(page, 1);
    EXPECT_EQ(Narrow(page), Narrow(local));
    ZTString online;
    // The local page folder exists by now but holds no "online.html", so the installed path is
    // still expected: the choice goes by the page, not by the folder. The call adds the extension
    // itself.
    GetLocalHtmlPath(online, ZTString("online"));
    ZTString expected = Named(InstallHtmlFolderId);
    AppendPath(expected, ZTString("online.html"));
    EXPECT_EQ(Narrow(online), Narrow(expected));
    ZTString folderOnly;
    GetProjectPagePath(folderOnly, 7);  // no page of that kind: the (local) page folder itself
    ZTString localFolder = Named(HtmlFolderId);
    // Appending an empty name gives the expected path whatever ending AppendPath puts on a bare
    // folder, so both sides have the same form.
    AppendPath(localFolder, ZTString());
    EXPECT_EQ(Narrow(folderOnly), Narrow(localFolder));
    ZTString thumbnail;
    GetUserThumbnailPath(thumbnail);
    // The expected ending is 18 characters long including the backslash, which makes this a check
    // of the whole file name. A path shorter than that would make substr throw.
    EXPECT_EQ(Narrow(thumbnail).substr(Narrow(thumbnail).size() - 18), "\\quilUserThumb.jpg");

    DestroyAppRegistry();
    DestroyPreferenceManager();
    ReleaseDatabaseRegistries();
}

TEST_F(FolderTree, TheCopyTakesSubfoldersIntoANewDestinationAndAnEmptySourceGivesAnEmptyFolder) {
    using namespace settingstest;
    ZTString documents;
    GetSpecialFolderPath(documents, kSpecialFolderDocuments);
    // Each path starts as its own copy of the documents path, because AppendPath changes the
    // string it is given.
    ZTString source = documents, empty = documents, target = documents, emptyTarget = documents;
    AppendPath(source, ZTString("source"));
    AppendPath(empty, ZTString("empty"));
    // Neither "a" nor "b" exists, so the copy has to create the parents of its destination as
    // well.
    AppendPath(target, ZTString("a\\b\\target"));
    AppendPath(emptyTarget, ZTString("emptyTarget"));
    ZTString nested = source;
    AppendPath(nested, ZTString("inner\\deeper"));
    CreateFolderTree(nested);
    CreateFolderTree(empty);
    WriteHostFile(Host(source) + "/top.txt", "t");
    WriteHostFile(Host(nested) + "/leaf.txt", "l");
    CopyFolderContents(target, source);
    EXPECT_EQ(ReadHostFile(Host(target) + "/top.txt"), "t");
    EXPECT_EQ(ReadHostFile(Host(target) + "/inner/deeper/leaf.txt"), "l");
    CopyFolderContents(emptyTarget, empty);
    // With no file to copy, the destination folder must be made all the same.
    EXPECT_TRUE(IsFolder(emptyTarget));
    ZTString missing = documents;
    AppendPath(missing, ZTString("missing"));
    CopyFolderContents(target, missing);  // never throws
}

} // namespace
