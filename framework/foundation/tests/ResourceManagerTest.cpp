/*
 * Exercises package lookup end to end: each fixture test writes package files into language
 * folders under a temporary root, opens them through a manager and checks the strings, identifiers
 * or error codes that come back. The language, the identifier registrar, the global manager and
 * the user agent are process-wide, so tests that change them put them back or reset them for the
 * tests that follow. Opening a package and reading from it are separate steps, and many cases
 * depend on which of the two fails. Within a package, the tests expect code 2 for something absent
 * and code 1 for damaged data.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/tests/ResourceFixture.h"
#include "framework/foundation/tests/ExceptionTestKit.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using exceptiontest::CodeOf;
using fixture::Bytes;

namespace {

const char* const kModule = "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9";

// The manager takes Windows-style paths, while the tests create their files with Unix ones, so a
// path crosses over here before it is passed in or compared.
ZTString W(const std::string& unixPath) { return ZTString(std::u16string_view(w32c::ToWindowsPath(unixPath))); }

// Each UTF-16 unit outside ASCII becomes one '?', so different Japanese texts of equal length
// would look the same. Tests of such text compare GetView() instead.
std::string Plain(const ZTString& s) {
    std::string out;
    for (char16_t c : s.GetView()) out += c < 0x80 ? char(c) : '?';
    return out;
}

// Exceptions from the lookup pass straight through, which lets callers wrap this in CodeOf to
// check a failure.
std::string StringOf(uint32_t id, const std::shared_ptr<ZTResource>& package) {
    ZTString s;
    GetResourceString(s, id, package);
    return Plain(s);
}

// The 71 bytes of a package with one string, 0x00010086 = "abc", laid out by hand.
const Bytes kLiteralPackage = {
    0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 16, 0, 0, 0, 16,            // root: id 1 -> 16
    0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 32, 0, 0, 0, 39,            // groups: group 1 -> 32
    0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 48, 0, 0, 0, 16,            // kinds: kind 1 -> 48
    0, 0, 0, 1, 0, 0, 0, 0x86, 0, 0, 0, 64, 0, 0, 0, 7,          // strings: entry 134 -> 64
    0, 0, 0, 3, 'a', 'b', 'c',
};

// Read through TestLanguage at the time of the call, so a test can switch language by assigning
// here without installing the hook again. In these tests 3 selects the "english" folder, 6
// "french" and 9 "german".
int32_t g_language = 3;
int32_t TestLanguage() { return g_language; }

class ResourcePackages : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testkit::CurrentPrefix() + "/res";
        mkdir(root_.c_str(), 0755);
        g_language = 3;
        SetResourceLanguage(&TestLanguage);
    }
    // The hook is global, so it must not outlast the test that relies on g_language.
    void TearDown() override { SetResourceLanguage(nullptr); }

    // May be called repeatedly for one language: mkdir's failure on an existing folder is ignored.
    std::string Folder(const std::string& lang) {
        const std::string f = root_ + "/" + lang;
        mkdir(f.c_str(), 0755);
        return f;
    }
    // Returns the Unix path; pass it through W before comparing it with a path the manager
    // reports.
    std::string Put(const std::string& lang, const std::string& module, const Bytes& bytes) {
        const std::string path = Folder(lang) + "/" + module;
        fixture::WriteFile(path, bytes);
        return path;
    }
    ZTResourceManager Manager() { return ZTResourceManager(W(root_)); }

    std::string root_;
};

// Group 1 gets entry 134 before entry 1, and Build keeps that order, so a lookup cannot count on
// sorted ids. The text of group two ends the file, which the truncation test uses to damage that
// group alone.
fixture::Package TwoGroups() {
    fixture::Package p;
    p.Add(0x00010086, 1, fixture::StringItem("group one, entry 134"));
    p.Add(0x00010001, 1, fixture::StringItem("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"));
    p.Add(0x00020001, 1, fixture::StringItem("group two, entry 1"));
    return p;
}

} // namespace

TEST_F(ResourcePackages, ReadsAHandLaidPackage) {
    ASSERT_EQ(kLiteralPackage.size(), 71u);
    Put("english", kModule, kLiteralPackage);
    ZTResourceManager m(W(root_));
    auto package = m.OpenPackage(ZTString(kModule));
    // 65670 is 0x00010086 in decimal: 1 * 65536 + 134.
    EXPECT_EQ(StringOf(65670, package), "abc");
    // First an entry missing from a group that exists, then a group missing altogether; both give
    // the same code.
    EXPECT_EQ(CodeOf([&] { StringOf(0x00010087, package); }), 2);
    EXPECT_EQ(CodeOf([&] { StringOf(0x00020086, package); }), 2);
}

TEST_F(ResourcePackages, IdsSelectGroupAndEntry) {
    Put("english", kModule, TwoGroups().Build());
    ZTResourceManager m(W(root_));
    auto package = m.OpenPackage(ZTString(kModule));
    EXPECT_EQ(StringOf(0x00010086, package), "group one, entry 134");
    EXPECT_EQ(StringOf(0x00020001, package), "group two, entry 1");
    ZTString japanese;
    GetResourceString(japanese, 0x00010001, package);
    EXPECT_EQ(japanese.GetView(), std::u16string_view(u"\u65E5\u672C\u8A9E"));
    EXPECT_EQ(CodeOf([&] { StringOf(0x00030001, package); }), 2);
}

TEST_F(ResourcePackages, LanguageFolderThenOther) {
    // Both packages use the same id with different texts, so the string that comes back tells
    // which folder was used.
    fixture::Package other, french;
    other.Add(0x00010001, 1, fixture::StringItem("other"));
    french.Add(0x00010001, 1, fixture::StringItem("french"));
    Put("other", kModule, other.Build());
    Put("other", "ONLY-OTHER", other.Build());
    Put("french", kModule, french.Build());
    g_language = 6;
    ZTResourceManager m(W(root_));
    EXPECT_EQ(StringOf(0x00010001, m.OpenPackage(ZTString(kModule))), "french");
    // The french folder exists but has no file of this name, so the search moves on to "other" for
    // this one module.
    auto fallback = m.OpenPackage(ZTString("ONLY-OTHER"));
    EXPECT_EQ(StringOf(0x00010001, fallback), "other");
    EXPECT_EQ(Plain(fallback->GetPath()), Plain(W(root_ + "/other/ONLY-OTHER")));
    // Codes outside 2 to 9 use "other" directly.
    g_language = 1;
    ZTResourceManager m2(W(root_));
    EXPECT_EQ(StringOf(0x00010001, m2.OpenPackage(ZTString(kModule))), "other");
}

TEST_F(ResourcePackages, DefaultLanguageFollowsTheUsersInterfaceLanguage) {
    // Removes the hook that SetUp installed; otherwise g_language would decide and the environment
    // variable would have no effect.
    SetResourceLanguage(nullptr);
    fixture::Package ja;
    ja.Add(0x00010001, 1, fixture::StringItem("ja"));
    Put("japanese", kModule, ja.Build());
    Put("other", kModule, TwoGroups().Build());
    const char* before = std::getenv("QUILVANE_UILANG");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string saved = before ? before : "";
    setenv("QUILVANE_UILANG", "1041", 1);
    ZTResourceManager m(W(root_));
    EXPECT_EQ(StringOf(0x00010001, m.OpenPackage(ZTString(kModule))), "ja");
    setenv("QUILVANE_UILANG", "1036", 1);
    ZTResourceManager m2(W(root_));
    // The japanese package has no entry 134, so this text can come only from the package in
    // "other".
    EXPECT_EQ(StringOf(0x00010086, m2.OpenPackage(ZTString(kModule))), "group one, entry 134");
    setenv("QUILVANE_UILANG", saved.c_str(), 1);
}

TEST_F(ResourcePackages, FoldersNamedLikeThePackageAreSkipped) {
    Put("other", kModule, TwoGroups().Build());
    // A directory occupies the name in the preferred language folder. It has to be passed over
    // rather than opened, so that the regular file in "other" is found.
    mkdir((Folder("english") + "/" + kModule).c_str(), 0755);
    ZTResourceManager m(W(root_));
    auto package = m.OpenPackage(ZTString(kModule));
    EXPECT_EQ(Plain(package->GetPath()), Plain(W(root_ + "/other/" + kModule)));

    mkdir((Folder("english") + "/BOTH").c_str(), 0755);
    mkdir((Folder("other") + "/BOTH").c_str(), 0755);
    // Directories in both places count the same as no file at all: 201 for a module that cannot be
    // found.
    EXPECT_EQ(CodeOf([&] { m.OpenPackage(ZTString("BOTH")); }), 201);
    EXPECT_EQ(CodeOf([&] { m.OpenPackage(ZTString("NOWHERE")); }), 201);
    // A root that is missing, or is a plain file, gives 301 instead of 201. The constructor
    // accepts such a root; the error appears when a package is opened.
    ZTResourceManager noFolder(W(root_ + "/missing"));
    EXPECT_EQ(CodeOf([&] { noFolder.OpenPackage(ZTString(kModule)); }), 301);
    fixture::WriteFile(root_ + "/plainfile", {});
    ZTResourceManager fileNotFolder(W(root_ + "/plainfile"));
    EXPECT_EQ(CodeOf([&] { fileNotFolder.OpenPackage(ZTString(kModule)); }), 301);
}

TEST_F(ResourcePackages, OnePackageObjectPerExactText) {
    Put("english", kModule, TwoGroups().Build());
    // Lowering the letters gives a second file whose name differs in case alone, so both opens
    // succeed and the comparison below concerns the cache key.
    std::string lower = kModule;
    for (char& c : lower) c = char(std::tolower(c));
    Put("english", lower, TwoGroups().Build());
    ZTResourceManager m(W(root_));
    // Holding a while the others are opened keeps its address from being reused, so the pointer
    // comparisons are meaningful.
    auto a = m.OpenPackage(ZTString(kModule));
    EXPECT_EQ(a, m.OpenPackage(ZTString(kModule)));
    auto b = m.OpenPackage(ZTString(lower.c_str()));
    EXPECT_NE(a, b);
}

TEST_F(ResourcePackages, EmptyPackagePointerFailsBeforeReading) {
    // The initial text shows that a failed lookup leaves the output string as it was.
    ZTString s("kept");
    EXPECT_EQ(CodeOf([&] { GetResourceString(s, 0x10001, nullptr); }), 2);
    EXPECT_EQ(Plain(s), "kept");
    std::shared_ptr<ZTVOffscreen> image;
    EXPECT_EQ(CodeOf([&] { GetResourceImage(image, 0x10001, nullptr); }), 2);
    EXPECT_EQ(CodeOf([&] { GetResourceIdentifier(1, nullptr); }), 2);
}

TEST_F(ResourcePackages, AGroupsStringsAreReadOnce) {
    const std::string path = Put("english", kModule, TwoGroups().Build());
    ZTResourceManager m(W(root_));
    auto package = m.OpenPackage(ZTString(kModule));
    EXPECT_EQ(StringOf(0x00010086, package), "group one, entry 134");
    // Overwrite the text of the other group-1 entry and of group 2 behind the reader's back.
    Bytes bytes = TwoGroups().Build();
    std::string all(bytes.begin(), bytes.end());
    for (const std::string& from : {std::string("\xE6\x97\xA5"), std::string("group two")}) {
        const size_t at = all.find(from);
        ASSERT_NE(at, std::string::npos);
        // The replacement has the same length, so every offset and byte count in the file stays
        // valid and just the text changes: three bytes of the Japanese entry, nine of "group two".
        all.replace(at, from.size(), std::string(from.size(), 'Z'));
    }
    // "r+b" writes into the existing file without truncating or replacing it, so a reader that
    // still has it open would see the new bytes too.
    FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_TRUE(f);
    std::fwrite(all.data(), 1, all.size(), f);
    std::fclose(f);
    // Group 1 was read whole at the first request; group 2 is read now.
    ZTString japanese;
    GetResourceString(japanese, 0x00010001, package);
    EXPECT_EQ(japanese.GetView(), std::u16string_view(u"\u65E5\u672C\u8A9E"));
    EXPECT_EQ(StringOf(0x00020001, package), "ZZZZZZZZZ, entry 1");
}

TEST_F(ResourcePackages, AnEmptyStringTableFailsEveryTime) {
    fixture::Package p;
    // operator[] creates the kind with an empty item list, so the file has an entry table whose
    // count is 0.
    p.groups[1][1];  // kind 1 present, no entries
    p.Add(0x00020001, 1, fixture::StringItem("x"));
    Put("english", kModule, p.Build());
    ZTResourceManager m(W(root_));
    auto package = m.OpenPackage(ZTString(kModule));
    EXPECT_EQ(CodeOf([&] { StringOf(0x00010001, package); }), 2);
    // Repeated on purpose: having read a table with no entries must not turn the second request
    // into a different result.
    EXPECT_EQ(CodeOf([&] { StringOf(0x00010001, package); }), 2);
    EXPECT_EQ(StringOf(0x00020001, package), "x");
}

// One group of strings whose entries point where the caller says; the text region follows the tables.
Bytes StringsAt(const std::vector<uint32_t>& offsetsInText, const Bytes& text) {
    using fixture::Put32;
    const uint32_t n = uint32_t(offsetsInText.size());
    // The root, directory and kind tables take 16 bytes each, so the entry table starts at 48.
    // With three entries it fills 4 + 36 bytes and the text begins at 88.
    const uint32_t textAt = 48 + 4 + 12 * n;
    Bytes b;
    // Three one-entry tables in a row: the root points to 16, the group to 32 and the kind to 48.
    // The group and entry table sizes stay 0, as do the item sizes below, and the strings are
    // still expected to load by offset and byte count.
    for (uint32_t v : {1u, 1u, 16u, 16u, 1u, 1u, 32u, 0u, 1u, 1u, 48u, 0u}) Put32(b, v);
    Put32(b, n);
    for (uint32_t i = 0; i < n; ++i) {
        Put32(b, i + 1);
        Put32(b, textAt + offsetsInText[i]);
        Put32(b, 0);
    }
    fixture::Append(b, text);
    return b;
}

TEST_F(ResourcePackages, EntriesSharingAnItemShareItsText) {
    Bytes text;
    fixture::PutText(text, "shared");
    Put("english", kModule, StringsAt({0, 0, 0}, text));
    ZTResourceManager m(W(root_));
    auto package = m.OpenPackage(ZTString(kModule));
    // The three entries have the same offset, so ids 1 and 3 must give equal results from
    // LoadString.
    EXPECT_EQ(package->LoadString(0x10001), package->LoadString(0x10003));
    EXPECT_EQ(StringOf(0x10002, package), "shared");
}

TEST_F(ResourcePackages, OverlappingStringsAreRefusedBeforeTheyMultiply) {
    // Sixteen counts of 48 one after another: every entry starting at one of them reads 48 bytes, far
    // more in sum than the file holds.
    Bytes text;
    for (int i = 0; i < 16; ++i) fixture::Put32(text, 48);
    // The last count sits at 60 and its 48 bytes run from 64 to 112, exactly the end of the text,
    // so each string fits on its own. Together they claim 16 * 48 = 768 bytes from a file of 356.
    // The counts' bytes are plain ASCII, so a decoding error cannot be the cause of the failure.
    text.resize(text.size() + 48, 'x');
    std::vector<uint32_t> offsets;
    for (uint32_t i = 0; i < 16; ++i) offsets.push_back(4 * i);
    Put("english", kModule, StringsAt(offsets, text));
    ZTResourceManager m(W(root_));
    EXPECT_EQ(CodeOf([&] { StringOf(0x10001, m.OpenPackage(ZTString(kModule))); }), 1);
}

TEST_F(ResourcePackages, MissingRootsKindsAndTruncation) {
    fixture::Package p;
    // Group 1 exists but holds kind 6 alone, so a string request finds the group and then no
    // string table.
    p.Add(0x00010001, 6, fixture::ImageItem({1, 2, 3}));
    Put("english", "NOSTRINGS", p.Build());
    Bytes noRoot;
    // A package of four bytes whose root table has no entries. It opens, and then strings, module
    // info and identifiers each fail with code 2.
    fixture::Put32(noRoot, 0);
    Put("english", "NOROOT", noRoot);
    Bytes truncated = TwoGroups().Build();
    // Cuts into the last text, "group two, entry 1", and leaves group 1 complete.
    truncated.resize(truncated.size() - 5);
    Put("english", "TRUNCATED", truncated);
    Bytes wild = kLiteralPackage;
    // The entry table starts at 48 and its first offset follows the count and the id, hence 56.
    fixture::Set32(wild, 56, 0x7FFFFFF0u);  // the string's offset far beyond the file
    Put("english", "WILD", wild);
    Bytes negative = kLiteralPackage;
    // The directory starts at 16, so its first offset is at 24. Read as a signed number, the value
    // is -256.
    fixture::Set32(negative, 24, 0xFFFFFF00u);  // the group's offset before the file's start
    Put("english", "NEGATIVE", negative);

    ZTResourceManager m(W(root_));
    EXPECT_EQ(CodeOf([&] { StringOf(0x00010001, m.OpenPackage(ZTString("NOSTRINGS"))); }), 2);
    EXPECT_EQ(CodeOf([&] { StringOf(0x00010001, m.OpenPackage(ZTString("NOROOT"))); }), 2);
    EXPECT_EQ(CodeOf([&] { m.OpenPackage(ZTString("NOROOT"))->LoadModuleInfo(); }), 2);
    EXPECT_EQ(CodeOf([&] { m.OpenPackage(ZTString("NOROOT"))->GetIdentifier(1); }), 2);
    EXPECT_EQ(CodeOf([&] { StringOf(0x00020001, m.OpenPackage(ZTString("TRUNCATED"))); }), 1);
    EXPECT_EQ(CodeOf([&] { StringOf(0x00010086, m.OpenPackage(ZTString("WILD"))); }), 1);
    EXPECT_EQ(CodeOf([&] { StringOf(0x00010086, m.OpenPackage(ZTString("NEGATIVE"))); }), 1);
    // A failed request leaves the caches as they were: the truncated package still answers group 1.
    EXPECT_EQ(StringOf(0x00010086, m.OpenPackage(ZTString("TRUNCATED"))), "group one, entry 134");
}

TEST_F(ResourcePackages, UnopenableFileFailsAtTheFirstRequestAndIsTriedAgain) {
    const std::string path = Put("english", kModule, TwoGroups().Build());
    ZTResourceManager m(W(root_));
    auto package = m.OpenPackage(ZTString(kModule));
    // OpenPackage has already found the file, but the first string request is what reads it, so
    // the removal shows up there.
    std::remove(path.c_str());
    try {
        StringOf(0x00010086, package);
        // Without this line the test would pass if nothing were thrown.
        ADD_FAILURE() << "no exception";
    } catch (const ZTFileException& e) {
        EXPECT_EQ(e.GetCode(), 103);
        EXPECT_EQ(Plain(e.GetPath()), Plain(package->GetPath()));
    }
    // The same package object must now succeed, so the earlier failure may not be remembered.
    fixture::WriteFile(path, TwoGroups().Build());
    EXPECT_EQ(StringOf(0x00010086, package), "group one, entry 134");
}

namespace {

std::atomic<int> g_registrations{0};
// The result encodes both lengths, so a test can tell which item was registered: "ccc" and "dddd"
// give 0x10000000 + 304.
uint32_t CountingRegistrar(const ZTString& nameSpace, const ZTString& name) {
    ++g_registrations;
    return 0x10000000u + uint32_t(nameSpace.GetLength() * 100 + name.GetLength());
}

// The count is passed separately from the items so that a test can declare more than the list
// holds.
Bytes IdentifierTable(const std::vector<std::pair<std::string, std::string>>& items, int32_t count) {
    using namespace fixture;
    std::vector<Bytes> elements;
    // The namespace goes at position 3 and the name at position 4, after three empty positions.
    for (const auto& [ns, name] : items) elements.push_back(Record("", {Empty(), Empty(), Empty(), Text(ns), Text(name)}));
    return Record("ZTIdentifierTable", {Empty(), Int32(count), Nested(List(elements))});
}

} // namespace

TEST_F(ResourcePackages, IdentifiersAreRegisteredOncePerItem) {
    fixture::Package p = TwoGroups();
    p.identifierTable = IdentifierTable({{"a", "bb"}, {"ccc", "dddd"}}, 2);
    Put("english", kModule, p.Build());
    ZTResourceManager m(W(root_));
    auto package = m.OpenPackage(ZTString(kModule));
    // The counter is shared by the whole process, so it starts again from zero here.
    g_registrations = 0;
    SetResourceIdentifierRegistrar(&CountingRegistrar);
    // Identifiers count from 1. Zero, negative and too large numbers give 0 without calling the
    // registrar.
    EXPECT_EQ(GetResourceIdentifier(0, package), 0u);
    EXPECT_EQ(g_registrations, 0);
    EXPECT_EQ(GetResourceIdentifier(2, package), 0x10000000u + 304);
    EXPECT_EQ(GetResourceIdentifier(2, package), 0x10000000u + 304);
    // Two requests for item 2 but one registration: the second answer came from the package's own
    // cache.
    EXPECT_EQ(g_registrations, 1);
    EXPECT_EQ(GetResourceIdentifier(1, package), 0x10000000u + 102);
    EXPECT_EQ(GetResourceIdentifier(3, package), 0u);
    EXPECT_EQ(GetResourceIdentifier(-1, package), 0u);
    EXPECT_EQ(g_registrations, 2);
    SetResourceIdentifierRegistrar(nullptr);
}

TEST_F(ResourcePackages, IdentifierItemsMayShareOneRecord) {
    using namespace fixture;
    // Forty list positions that all point at the first item's record, as a writer that shares them makes
    // it: the texts are read once and every item answers with them.
    const Bytes item = Record("", {Empty(), Empty(), Empty(), Text("common namespace"), Text("x")});
    Bytes list = List(std::vector<Bytes>(40, item));
    // The list's name is empty, so its index starts at 20 and its entries at 24, 10 bytes each.
    // Zeroing the offsets of positions 1 to 40 makes them all refer to the first copy; the other
    // copies stay in the data unused.
    for (size_t i = 1; i <= 40; ++i) Set32(list, 24 + 10 * i, 0);  // the payload offsets in the index
    fixture::Package p = TwoGroups();
    p.identifierTable = Record("ZTIdentifierTable", {Empty(), Int32(40), Nested(list)});
    Put("english", kModule, p.Build());
    ZTResourceManager m(W(root_));
    SetResourceIdentifierRegistrar(&CountingRegistrar);
    auto package = m.OpenPackage(ZTString(kModule));
    // "common namespace" has 16 characters and "x" has one, which gives 16 * 100 + 1.
    EXPECT_EQ(GetResourceIdentifier(1, package), 0x10000000u + 1601);
    EXPECT_EQ(GetResourceIdentifier(40, package), 0x10000000u + 1601);
    SetResourceIdentifierRegistrar(nullptr);
}

TEST_F(ResourcePackages, IdentifierCountsTheListCannotHoldAreRefused) {
    fixture::Package p = TwoGroups();
    // The list holds one element while the count claims 2147483647, which must be rejected as
    // damaged data rather than used as a size.
    p.identifierTable = IdentifierTable({{"a", "b"}}, 0x7FFFFFFF);
    Put("english", kModule, p.Build());
    ZTResourceManager m(W(root_));
    EXPECT_EQ(CodeOf([&] { GetResourceIdentifier(1, m.OpenPackage(ZTString(kModule))); }), 1);
}

TEST_F(ResourcePackages, GlobalManagerAndUserAgent) {
    DestroyResourceManager();
    EXPECT_EQ(CodeOf([] { ZTResourceManager::FindResource(ZTString(kModule)); }), 1);
    EXPECT_EQ(CodeOf([] { GetFrameworkResource(); }), 1);

    // Starts non-empty to show that a failed GetUserAgent clears the string, unlike a failed
    // string lookup, which leaves it alone.
    ZTString agent("x");
    EXPECT_FALSE(GetUserAgent(agent));
    EXPECT_EQ(agent.GetLength(), 0);
    SetUserAgent(ZTString("Quilvane/1.0"));
    SetUserAgent(ZTString("Quilvane/2.0"));
    EXPECT_TRUE(GetUserAgent(agent));
    EXPECT_EQ(Plain(agent), "Quilvane/2.0");
    ClearUserAgent();
    EXPECT_FALSE(GetUserAgent(agent));
}

// A cache of package contents kept beside a stamp empties once per made or destroyed global manager,
// never for a second make that finds one in place.
TEST_F(ResourcePackages, ACacheStampIsOutdatedOnceAfterEachChangeOfTheGlobalManager) {
    DestroyResourceManager();
    ZTResourceCacheStamp stamp;
    // Uses up whatever the new stamp reports first, so that the "nothing" step starts from an
    // up-to-date stamp.
    stamp.Outdated();
    std::vector<std::string> seen;
    const std::pair<const char*, void (*)()> steps[] = {
        {"nothing", [] {}},
        {"create", [] { ZTResourceManager::Create(ZTString(std::u16string_view(u"C:\\none"))); }},
        {"create again", [] { ZTResourceManager::Create(); }},
        {"destroy", [] { DestroyResourceManager(); }},
        {"destroy again", [] { DestroyResourceManager(); }},
        {"create default", [] { ZTResourceManager::Create(); }},
    };
    for (const auto& [name, step] : steps) {
        const uint64_t before = GetResourceManagerGeneration();
        step();
        const bool moved = GetResourceManagerGeneration() != before;
        // The second call must return false even after a change, because asking brings the stamp
        // up to date. If it did not, the word "twice" would appear in the result.
        const bool first = stamp.Outdated(), second = stamp.Outdated();
        seen.push_back(std::string(name) + (moved ? " moved" : "") + (first ? " outdated" : "") + (second ? " twice" : ""));
    }
    // Leaves no global manager behind for later tests.
    DestroyResourceManager();
    EXPECT_EQ(seen, (std::vector<std::string>{"nothing", "create moved outdated", "create again", "destroy moved outdated",
                                              "destroy again", "create default moved outdated"}));
}

// The map is shared by the UI thread and job threads: concurrent opens of one module give one package,
// and lookups of many modules at once neither lose nor duplicate entries.
TEST_F(ResourcePackages, ConcurrentOpensShareOnePackagePerModule) {
    constexpr int kModules = 12;
    for (int i = 0; i < kModules; ++i) {
        fixture::Package p;
        p.Add(0x00010001, 1, fixture::StringItem("module " + std::to_string(i)));
        Put("english", "M" + std::to_string(i), p.Build());
    }
    ZTResourceManager m(W(root_));
    constexpr int kThreads = 8;
    // Sized before the threads start. Each thread writes to its own row, so the vectors need no
    // lock, and the stored pointers keep the packages alive for the comparison at the end.
    std::vector<std::vector<std::shared_ptr<ZTResource>>> seen(kThreads, std::vector<std::shared_ptr<ZTResource>>(kModules));
    std::atomic<int> failures{0};
    // Holds the threads back until all have been created, so that their first opens really
    // collide.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int round = 0; round < 50; ++round) {
                for (int k = 0; k < kModules; ++k) {
                    // Staggers the order: in round 0, thread 0 starts at module 0 and thread 1 at
                    // module 5. Each round still visits all twelve modules.
                    const int i = (k + t * 5 + round) % kModules;
                    auto package = m.OpenPackage(ZTString(("M" + std::to_string(i)).c_str()));
                    if (!seen[size_t(t)][size_t(i)]) seen[size_t(t)][size_t(i)] = package;
                    if (seen[size_t(t)][size_t(i)] != package) ++failures;
                    if (StringOf(0x00010001, package) != "module " + std::to_string(i)) ++failures;
                }
            }
        });
    }
    go = true;
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures, 0);
    // Each thread has compared its packages with its own first ones; this compares the threads
    // with one another.
    for (int i = 0; i < kModules; ++i)
        for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[size_t(t)][size_t(i)], seen[0][size_t(i)]);
}

TEST_F(ResourcePackages, FindPackageFileFallsBackToTheOtherLanguage) {
    g_language = 6;
    const std::string other = Put("other", kModule, kLiteralPackage);
    ZTString path("untouched");
    ASSERT_TRUE(ZTResourceManager::FindPackageFile(path, W(root_), ZTString(kModule)));
    EXPECT_EQ(Plain(path), Plain(W(other)));
    // The language's own file comes first.
    const std::string french = Put("french", kModule, kLiteralPackage);
    ASSERT_TRUE(ZTResourceManager::FindPackageFile(path, W(root_), ZTString(kModule)));
    EXPECT_EQ(Plain(path), Plain(W(french)));
    // A folder where the file should be counts as missing; neither file leaves the path alone.
    mkdir((Folder("german") + "/" + kModule).c_str(), 0755);
    g_language = 9;
    ASSERT_TRUE(ZTResourceManager::FindPackageFile(path, W(root_), ZTString(kModule)));
    EXPECT_EQ(Plain(path), Plain(W(other)));
    // The variable still holds the path found above, so it is reset to make an unwanted write
    // visible.
    path = ZTString("untouched");
    EXPECT_FALSE(ZTResourceManager::FindPackageFile(path, W(root_), ZTString("MISSING")));
    EXPECT_EQ(Plain(path), "untouched");
}
