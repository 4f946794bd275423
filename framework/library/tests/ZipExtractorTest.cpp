#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTXmlText.h"
#include "framework/library/ZipExtractor.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "win32compat/kernel/LockFiles.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"
#include "framework/library/ZipWriter.h"
#include "framework/library/tests/ZipTestKit.h"
#include "testkit/CarriedTrees.h"
#include "testkit/CheckerFindings.h"
#include "testkit/ExtractedFolderChecker.h"
#include "testkit/ChildProcess.h"
#include "testkit/FileSizeLimit.h"
#include "testkit/ForkWhileHeld.h"
#include "testkit/KillPoints.h"
#include "testkit/KilledStoreCheck.h"
#include "testkit/ResidentMemory.h"
#include "testkit/SideNames.h"

using namespace Zantor;
using namespace ziptest;

namespace {

struct RawEntry {
    RawEntry(std::string n, std::string d, int m = 8, std::string x = {})
        : name(std::move(n)), data(std::move(d)), method(m), extra(std::move(x)) {}
    std::string name;  // raw bytes
    std::string data;
    int method;
    std::string extra;  // more JSON fields, e.g. "\"crc\": 5"
};

std::string JsonLatin1(const std::string& bytes) {
    std::string out = "\"";
    char hex[8];
    for (unsigned char c : bytes) {
        snprintf(hex, sizeof hex, "\\u%04x", c);
        out += hex;
    }
    return out + "\"";
}

std::string RawZipSpec(const std::vector<RawEntry>& entries) {
    std::string json = "[";
    for (size_t i = 0; i < entries.size(); ++i) {
        const RawEntry& e = entries[i];
        json += (i ? ", {" : "{");
        json += "\"name\": " + JsonLatin1(e.name) + ", \"data\": " + JsonLatin1(e.data) +
                ", \"method\": " + std::to_string(e.method);
        if (!e.extra.empty()) json += ", " + e.extra;
        json += "}";
    }
    return json + "]";
}

// Writes archives with python in one run, every header field as the tests state it; their paths, in order.
std::vector<std::string> MakeRawZips(const std::vector<std::pair<std::vector<RawEntry>, std::string>>& archives) {
    const std::string writer = Root() + "/.writer.py";
    WriteFile(writer, kRawZipWriter);
    std::vector<std::string> args{writer}, made, specs;
    for (size_t i = 0; i < archives.size(); ++i) {
        specs.push_back(Root() + "/.spec" + std::to_string(i) + ".json");
        WriteFile(specs.back(), RawZipSpec(archives[i].first));
        made.push_back(Root() + "/" + archives[i].second);
        args.push_back(specs.back());
        args.push_back(made.back());
    }
    std::string out;
    EXPECT_EQ(Python("import sys\nwriter = open(sys.argv[1]).read()\nrest = sys.argv[2:]\n"
                     "for i in range(0, len(rest), 2):\n    sys.argv = ['writer', rest[i], rest[i + 1]]\n"
                     "    exec(writer, {})\n",
                     args, out),
              0)
        << out;
    for (const std::string& spec : specs) fs::remove(spec);
    fs::remove(writer);
    return made;
}

std::string MakeRawZip(const std::vector<RawEntry>& entries, const std::string& name = "raw.zip") {
    return MakeRawZips({{entries, name}}).front();
}

std::vector<std::string> Names(const ZTStringList& paths) {
    std::vector<std::string> names;
    for (const auto& p : paths) {
        std::string utf8;
        for (char16_t c : p->GetView()) utf8 += c < 0x80 ? char(c) : '?';
        names.push_back(utf8);
    }
    return names;
}

// Every path below a folder, relative, sorted.
std::vector<std::string> Tree(const std::string& folder) {
    std::vector<std::string> all;
    if (!fs::exists(folder)) return all;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        all.push_back(fs::relative(e.path(), folder).string() + (e.is_directory() ? "/" : ""));
    }
    std::sort(all.begin(), all.end());
    return all;
}

int ErrorCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const ZTException& e) {
        return e.GetCode();
    }
    return -1;
}

// A user's sparse 1 GiB file as MakeContents makes it and Contents reads it back.
const std::string kSparse("\0(a sparse 1 GiB file)", 23);

// What stands in a folder: each file with its bytes (a large one by its mark, never read whole), each folder
// ("/" after its name) and link ("@" after its name) by name, every depth.
std::map<std::string, std::string> Contents(const std::string& folder) {
    std::map<std::string, std::string> all;
    if (!fs::exists(folder)) return all;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string rel = fs::relative(e.path(), folder).string();
        if (e.is_symlink()) all[rel + "@"] = "";
        else if (e.is_directory()) all[rel + "/"] = "";
        else if (e.file_size() > testkit::kWholeReadBytes) all[rel] = testkit::LargeFileMark(e.path().string());
        else all[rel] = ReadFile(e.path().string());
    }
    return all;
}

void MakeContents(const std::string& folder, const std::map<std::string, std::string>& contents) {
    fs::create_directories(folder);
    for (const auto& [name, bytes] : contents) {
        if (name.back() == '/') fs::create_directories(folder + "/" + name);
        else if (name.back() == '@') fs::create_symlink("elsewhere", folder + "/" + name.substr(0, name.size() - 1));
        else if (bytes == kSparse) ASSERT_TRUE(testkit::MakeSparseFile(folder + "/" + name, testkit::kLargeSideNamedBytes));
        else WriteFile(folder + "/" + name, bytes);
    }
}

// The contents as MakeContents made them, each sparse file by the mark Contents reads.
std::map<std::string, std::string> AsMade(const std::string& folder, std::map<std::string, std::string> contents) {
    for (auto& [name, bytes] : contents)
        if (bytes == kSparse) bytes = testkit::LargeFileMark(folder + "/" + name);
    return contents;
}

// The whole side-name table beside each of the names: every form a user's file, every large form a user's
// sparse 1 GiB file.
void AddSideNameTable(std::map<std::string, std::string>& contents, const std::vector<std::string>& besides) {
    for (const std::string& beside : besides) {
        for (const auto& form : testkit::SideNameForms()) contents[form.form(beside)] = std::string("mine ") + form.what;
        for (const auto& large : testkit::LargeSideNamedFiles()) contents[large.form(beside)] = kSparse;
    }
}

// The folder made anew of contents and the side-name table beside the names; the old version as made.
testkit::FolderVersion MakeBesideTheTable(const std::string& folder, std::map<std::string, std::string> contents,
                                          const std::vector<std::string>& besides) {
    fs::remove_all(folder);
    AddSideNameTable(contents, besides);
    MakeContents(folder, contents);
    return AsMade(folder, contents);
}

// The version an extraction of the files (relative path to content, below prefix) that stands makes of old.
testkit::FolderVersion WithFiles(testkit::FolderVersion version, const std::vector<std::pair<std::string, std::string>>& files,
                                 const std::string& prefix = "") {
    for (const auto& [name, bytes] : files) version[prefix + name] = bytes;
    return version;
}

// The folders below folder, "/" after each.
std::vector<std::string> FoldersOf(const std::vector<std::string>& tree) {
    std::vector<std::string> folders;
    for (const std::string& path : tree)
        if (path.back() == '/') folders.push_back(path);
    return folders;
}

class ZipExtractor : public ::testing::Test {
protected:
    void SetUp() override { saved = GetZipExtractLimits(); }
    void TearDown() override { SetZipExtractLimits(saved); }
    SZipExtractLimits saved;
    const std::string dest = Root() + "/dest";
};

TEST_F(ZipExtractor, RoundTripOfTheWriterCollectsEveryPathInOrder) {
    WriteFile(Root() + "/src/pkg/a.png", RandomBytes(70000, 5));
    WriteFile(Root() + "/src/pkg/deep/b.txt", "bee");
    WriteFile(Root() + "/src/pkg/empty.dat", "");
    fs::create_directories(Root() + "/src/pkg/none");
    const std::string archive = Root() + "/pkg.zip";
    ZipPath(Win(archive), Win(Root() + "/src/pkg"));

    ZTStringList paths;
    EXPECT_EQ(ExtractZipCollect(Win(dest), Win(archive), paths), 1);
    EXPECT_EQ(ReadFile(dest + "/pkg/a.png"), RandomBytes(70000, 5));
    EXPECT_EQ(ReadFile(dest + "/pkg/deep/b.txt"), "bee");
    EXPECT_TRUE(fs::is_regular_file(dest + "/pkg/empty.dat"));
    EXPECT_TRUE(fs::is_directory(dest + "/pkg/none"));
    const std::string d = "C:\\ziptest\\dest";
    EXPECT_EQ(Names(paths), (std::vector<std::string>{d, d + "\\pkg", d + "\\pkg\\a.png", d + "\\pkg\\deep",
                                                      d + "\\pkg\\deep\\b.txt", d + "\\pkg\\empty.dat",
                                                      d + "\\pkg\\none"}));
}

TEST_F(ZipExtractor, MacMetadataOnlyAtTheStartOfANameIsSkipped) {
    const std::string archive = MakeRawZip({{"__MACOSX/pkg/._a.png", "meta"},
                                            {"pkg/a.png", "png"},
                                            {"pkg/__MACOSX/x", "kept"},
                                            {"__MACOSX/", "", 0}});
    EXPECT_EQ(ExtractZip(Win(dest), Win(archive)), 1);
    EXPECT_EQ(Tree(dest), (std::vector<std::string>{"pkg/", "pkg/__MACOSX/", "pkg/__MACOSX/x", "pkg/a.png"}));
}

TEST_F(ZipExtractor, FoldersOnTheWayAreMadeButNotCollected) {
    const std::string archive = MakeRawZip({{"a/b/c.txt", "c"}, {"x/y/", "", 0}});
    ZTStringList paths;
    EXPECT_EQ(ExtractZipCollect(Win(dest), Win(archive), paths), 1);
    EXPECT_EQ(Names(paths), (std::vector<std::string>{"C:\\ziptest\\dest", "C:\\ziptest\\dest\\a\\b\\c.txt",
                                                      "C:\\ziptest\\dest\\x\\y"}));
    EXPECT_EQ(Tree(dest), (std::vector<std::string>{"a/", "a/b/", "a/b/c.txt", "x/", "x/y/"}));
}

TEST_F(ZipExtractor, EntryNameTable) {
    struct Case {
        std::string name;
        int result;
        int isFolder;
        std::u16string path;  // below the folder
    };
    const std::vector<Case> cases = {
        {"x", 1, 0, u"\\x"},
        {"a//b", 1, 0, u"\\a\\b"},
        {"a/b/", 1, 1, u"\\a\\b"},
        {"./a/./b", 1, 0, u"\\a\\b"},
        {"", 0, 0, u""},
        {"/", 0, 0, u""},
        {"/x", 0, 0, u""},
        {"//server/share/x", 0, 0, u""},
        {"\\\\server\\share\\x", 0, 0, u""},
        {"C:/x", 0, 0, u""},
        {"C:x", 0, 0, u""},
        {"../x", 0, 0, u""},
        {"a/../../x", 0, 0, u""},
        {"a/..", 0, 0, u""},
        {"a\\..\\x", 0, 0, u""},
        // Dots and spaces only: the path resolver would trim the name away to the folder itself.
        {"a/. .", 0, 0, u""},
        {"a/...", 0, 0, u""},
        {"a/ ", 0, 0, u""},
        {". /x", 0, 0, u""},
        {"a/.b.", 1, 0, u"\\a\\.b."},
        {std::string("a\0b", 3), 0, 0, u""},
        {"\xe6\x97\xa5.txt", 1, 0, u"\\\u65e5.txt"},
        // Shift_JIS bytes of a kanji whose second byte is 0x5C: the fallback decoder keeps it whole.
        {"\x95\x5c.txt", 1, 0, u"\\\u8868.txt"},
    };
    const ZTString base = Win(dest);
    for (const Case& c : cases) {
        ZTString path(base);
        int32_t isFolder = -1;
        const int result = MakeZipEntryPath(path, c.name, &isFolder);
        EXPECT_EQ(result, c.result) << c.name;
        if (result) {
            EXPECT_EQ(isFolder, c.isFolder) << c.name;
            std::u16string expected(base.GetView());
            expected += c.path;
            EXPECT_EQ(std::u16string(path.GetView()), expected) << c.name;
        }
    }
    EXPECT_EQ(Tree(dest), (std::vector<std::string>{"a/", "a/b/"}));
}

TEST_F(ZipExtractor, HostileNamesWriteNothingOutsideTheFolder) {
    const std::string archive = MakeRawZip({{"../escaped.txt", "x"},
                                            {"a/../../escaped2.txt", "x"},
                                            {"/tmp/escaped3.txt", "x"},
                                            {"C:/escaped4.txt", "x"},
                                            {"C:escaped5.txt", "x"},
                                            {"//server/share/escaped6.txt", "x"},
                                            {"\\\\server\\share\\escaped7.txt", "x"},
                                            {"..\\escaped8.txt", "x"},
                                            {"good.txt", "good"}});
    const auto before = Tree(Root());
    EXPECT_EQ(ExtractZip(Win(dest), Win(archive)), 1);
    EXPECT_EQ(Tree(dest), (std::vector<std::string>{"good.txt"}));
    auto after = Tree(Root());
    std::erase_if(after, [](const std::string& p) { return p.rfind("dest", 0) == 0; });
    EXPECT_EQ(after, before);
    EXPECT_FALSE(fs::exists(w32c::DriveC() + "/escaped4.txt"));
    EXPECT_FALSE(fs::exists("/tmp/escaped3.txt"));
}

TEST_F(ZipExtractor, LinksAreNeitherCreatedNorFollowed) {
    const std::string outside = Root() + "/outside";
    fs::create_directories(outside);
    fs::create_directories(dest);
    fs::create_directory_symlink(outside, dest + "/planted");
    fs::create_symlink(outside + "/target.txt", dest + "/planted-file");
    // 0120777 << 16: a Unix symbolic link made on a Unix host (system 3).
    const std::string linkAttr = "\"system\": 3, \"attr\": " + std::to_string(0120777u << 16);
    const std::string archive = MakeRawZip({{"link", outside, 0, linkAttr},
                                            {"link/passwd", "through the link"},
                                            {"planted/x.txt", "through a planted link"},
                                            {"planted-file", "over a planted link"},
                                            {"plain.txt", "plain"}});
    EXPECT_EQ(ExtractZip(Win(dest), Win(archive)), 1);
    EXPECT_TRUE(Tree(outside).empty());
    EXPECT_FALSE(fs::is_symlink(dest + "/link"));
    EXPECT_EQ(ReadFile(dest + "/link/passwd"), "through the link");
    EXPECT_EQ(ReadFile(dest + "/plain.txt"), "plain");
}

TEST_F(ZipExtractor, OverwritesALongerFileWithExactlyTheEntry) {
    const testkit::FolderVersion old = MakeBesideTheTable(dest, {{"a.txt", std::string(5000, 'z')}}, {"a.txt"});
    const std::string archive = MakeRawZip({{"a.txt", "short"}});
    EXPECT_EQ(ExtractZip(Win(dest), Win(archive)), 1);
    EXPECT_EQ(ReadFile(dest + "/a.txt"), "short");
    EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(dest, old, WithFiles(old, {{"a.txt", "short"}}))), "");
}

// Names are matched to what the folder holds as Windows folds case: a folder or file spelled otherwise is
// the one extracted into or replaced, and nothing of the writing is left beside the files.
TEST_F(ZipExtractor, NamesSpelledInAnotherCaseReachWhatStandsThere) {
    const testkit::FolderVersion old =
        MakeBesideTheTable(dest, {{"Pkg/Sub/Item.txt", "old content that is longer"}}, {"Pkg/Sub/Item.txt", "Pkg/Sub/more.txt"});
    const std::string archive = MakeRawZip({{"pkg/SUB/item.TXT", "new"}, {"PKG/sub/more.txt", "more"}, {"pkg/", ""}});
    ZTStringList paths;
    EXPECT_EQ(ExtractZipCollect(Win(dest), Win(archive), paths), 1);
    EXPECT_EQ(FoldersOf(Tree(dest)), (std::vector<std::string>{"Pkg/", "Pkg/Sub/"}));
    EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(
                  dest, old, WithFiles(old, {{"Pkg/Sub/Item.txt", "new"}, {"Pkg/Sub/more.txt", "more"}}))),
              "");
    const std::string d = "C:\\ziptest\\dest";
    EXPECT_EQ(Names(paths), (std::vector<std::string>{d + "\\pkg\\SUB\\item.TXT", d + "\\PKG\\sub\\more.txt", d + "\\pkg"}));
}

TEST_F(ZipExtractor, EmptyOrMissingArchives) {
    // The unzip library does not open an archive without entries; either way nothing is created.
    const std::string empty = MakeRawZip({});
    EXPECT_EQ(ExtractZip(Win(dest), Win(empty)), 0);
    EXPECT_FALSE(fs::exists(dest));

    WriteFile(Root() + "/not.zip", "this is no archive at all, just text long enough to look at");
    ZTStringList paths;
    EXPECT_EQ(ExtractZipCollect(Win(dest), Win(Root() + "/not.zip"), paths), 0);
    EXPECT_EQ(Names(paths), (std::vector<std::string>{"C:\\ziptest\\dest"}));
    EXPECT_EQ(ExtractZipCollect(Win(dest), Win(Root() + "/missing.zip"), paths), 0);
    EXPECT_FALSE(fs::exists(dest));
}

// All or nothing: a damaged entry takes back every file and folder the extraction had made, the
// destination folder included, and leaves what was there before.
TEST_F(ZipExtractor, ADamagedArchiveLeavesNothingItMade) {
    for (int method : {0, 8}) {
        for (bool existed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "method " << method << (existed ? ", folder existed" : ""));
            if (existed) {
                // The user's files of the side-name table, beside a file kept and one the archive adds.
                std::map<std::string, std::string> mine = {{"keep/old.txt", "old"}};
                AddSideNameTable(mine, {"keep/old.txt", "keep/new.txt"});
                MakeContents(dest, mine);
            }
            const auto before = Tree(dest);
            const testkit::FolderVersion old = testkit::ReadFolderVersion(dest);
            const std::string archive = MakeRawZip({{"ok.txt", "fine"},
                                                    {"a/b/deep.txt", "deep"},
                                                    {"a/empty/", ""},
                                                    {"keep/new.txt", "new"},
                                                    {"c/bad.txt", "payload", method, "\"crc\": 12345"}});
            ZTStringList paths;
            EXPECT_EQ(ErrorCode([&] { ExtractZipCollect(Win(dest), Win(archive), paths); }), 1);
            EXPECT_EQ(Tree(dest), before);
            EXPECT_EQ(fs::exists(dest), existed);
            EXPECT_TRUE(paths.empty());
            EXPECT_FALSE(ExtractZipToFolder(Win(archive), Win(dest), &paths));
            EXPECT_EQ(Tree(dest), before);
            EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(dest, old, old)), "");
            fs::remove_all(dest);
        }
    }
}

TEST_F(ZipExtractor, AFileADamagedEntryWouldOverwriteKeepsItsContent) {
    for (int method : {0, 8}) {
        SCOPED_TRACE(method);
        std::map<std::string, std::string> made = {{"doc.txt", "the user's own text"}};
        AddSideNameTable(made, {"doc.txt"});
        MakeContents(dest, made);
        const testkit::FolderVersion before = AsMade(dest, made);
        const std::string archive =
            MakeRawZip({{"doc.txt", "payload that is not whole", method, "\"crc\": 12345"}});
        EXPECT_EQ(ErrorCode([&] { ExtractZip(Win(dest), Win(archive)); }), 1);
        EXPECT_EQ(ReadFile(dest + "/doc.txt"), "the user's own text");
        EXPECT_EQ(testkit::ReadFolderVersion(dest), before);
        EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(dest, before, before)), "");
        fs::remove_all(dest);
    }
}

// Files that entries replaced get their old content back when a later entry fails or the extraction is
// stopped, also when two entries replaced the same file; an extraction that stands leaves no old content.
TEST_F(ZipExtractor, AnUndoneExtractionPutsBackWhatItReplaced) {
    const std::string archive = MakeRawZip({{"catalog.xml", "the archive's catalog"},
                                            {"data/x.dat", "new data"},
                                            {"catalog.xml", "again"},
                                            {"c/bad.txt", "payload", 8, "\"crc\": 12345"}});
    const std::string whole = MakeRawZip({{"catalog.xml", "the archive's catalog"}}, "whole.zip");
    const struct {
        const char* name;
        std::function<int()> run;
        int answer;
    } cases[] = {
        {"a later entry fails", [&] { return ErrorCode([&] { ExtractZip(Win(dest), Win(archive)); }); }, 1},
        {"stopped at the last entry",
         [&] { return ExtractZipStepwise(Win(dest), Win(archive), [](uint64_t done, uint64_t) { return done < 3; }); },
         2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const testkit::FolderVersion old = MakeBesideTheTable(
            dest, {{"catalog.xml", "the package's catalog"}, {"data/x.dat", "old data"}}, {"catalog.xml", "data/x.dat"});
        const auto before = Tree(dest);
        EXPECT_EQ(k.run(), k.answer);
        EXPECT_EQ(ReadFile(dest + "/catalog.xml"), "the package's catalog");
        EXPECT_EQ(ReadFile(dest + "/data/x.dat"), "old data");
        EXPECT_EQ(Tree(dest), before);
        EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(dest, old, old)), "");
        EXPECT_EQ(ExtractZipStepwise(Win(dest), Win(whole), nullptr), 1);
        EXPECT_EQ(ReadFile(dest + "/catalog.xml"), "the archive's catalog");
        EXPECT_EQ(Tree(dest), before) << "nothing kept once the extraction stands";
        EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(
                      dest, old, WithFiles(old, {{"catalog.xml", "the archive's catalog"}}))),
                  "");
        fs::remove_all(dest);
    }
}

TEST_F(ZipExtractor, DeclaredSizesThatLieFail) {
    const std::string data = RandomBytes(5000, 9);
    const std::vector<std::string> archives = MakeRawZips({
        // Smaller than the data: the copy is cut at the declared size and the CRC no longer matches.
        {{{"a.bin", data, 8, "\"size\": 100"}}, "small.zip"},
        // Larger: the data ends before the declared size, and the library then checks no CRC.
        {{{"a.bin", data, 8, "\"size\": 6000"}}, "large.zip"},
        // Huge: refused before anything is written.
        {{{"a.bin", data, 8, "\"size\": 4294967280"}}, "huge.zip"},
    });
    for (const std::string& archive : archives) {
        SCOPED_TRACE(archive);
        const testkit::FolderVersion old = MakeBesideTheTable(dest, {}, {"a.bin"});
        EXPECT_EQ(ErrorCode([&] { ExtractZip(Win(dest), Win(archive)); }), 1);
        EXPECT_FALSE(fs::exists(dest + "/a.bin"));
        EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(dest, old, old)), "");
    }
}

TEST_F(ZipExtractor, CapsOnEntriesSizesAndRatio) {
    const std::string three = MakeRawZip({{"a", "1111"}, {"b", "2222"}, {"c", "3333"}}, "three.zip");
    SZipExtractLimits limits = saved;
    limits.maxEntries = 2;
    SetZipExtractLimits(limits);
    EXPECT_EQ(ErrorCode([&] { ExtractZip(Win(dest), Win(three)); }), 1);
    EXPECT_TRUE(Tree(dest).empty());

    limits = saved;
    limits.maxTotalSize = 10;
    SetZipExtractLimits(limits);
    EXPECT_EQ(ErrorCode([&] { ExtractZip(Win(dest), Win(three)); }), 1);
    EXPECT_FALSE(fs::exists(dest));

    limits = saved;
    limits.maxEntrySize = 3;
    SetZipExtractLimits(limits);
    EXPECT_EQ(ErrorCode([&] { ExtractZip(Win(dest), Win(three)); }), 1);
    fs::remove_all(dest);

    const std::string zeros = MakeRawZip({{"zeros", std::string(300000, '\0')}}, "zeros.zip");
    limits = saved;
    limits.ratioFloor = 1000;
    limits.maxRatio = 100;
    SetZipExtractLimits(limits);
    EXPECT_EQ(ErrorCode([&] { ExtractZip(Win(dest), Win(zeros)); }), 1);
    EXPECT_FALSE(fs::exists(dest + "/zeros"));
    SetZipExtractLimits(saved);
    EXPECT_EQ(ExtractZip(Win(dest), Win(zeros)), 1);
    EXPECT_EQ(fs::file_size(dest + "/zeros"), 300000u);
}

// One deflated local record of count zero bytes, named "000", which count central entries ("000",
// "001", ...) all point at.
const char* kOverlappingZipWriter = R"PY(
import struct, sys, zlib
count, size, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
data = bytes(size)
c = zlib.compressobj(9, zlib.DEFLATED, -15)
packed = c.compress(data) + c.flush()
crc = zlib.crc32(data) & 0xffffffff
local = struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 8, 0, 0, crc, len(packed), size, 3, 0) + b'000' + packed
central = b''
for i in range(count):
    name = b'%03d' % i
    central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, 8, 0, 0, crc, len(packed), size,
                           3, 0, 0, 0, 0, 0, 0) + name
end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, count, count, len(central), len(local), 0)
open(path, 'wb').write(local + central + end)
)PY";

TEST_F(ZipExtractor, EntriesSharingOneRecordAreRefused) {
    const std::string archive = Root() + "/overlap.zip";
    std::string out;
    ASSERT_EQ(Python(kOverlappingZipWriter, {"3", "4096", archive}, out), 0) << out;
    EXPECT_EQ(ErrorCode([&] { ExtractZip(Win(dest), Win(archive)); }), 1) << "the second entry reads the first's bytes";
    EXPECT_TRUE(Tree(dest).empty()) << "nothing of the archive stays";
    ASSERT_EQ(Python(kOverlappingZipWriter, {"1", "4096", archive}, out), 0) << out;
    EXPECT_EQ(ExtractZip(Win(dest), Win(archive)), 1) << "one entry is a plain archive";
    EXPECT_EQ(fs::file_size(dest + "/000"), 4096u);
}

TEST_F(ZipExtractor, TheBytesWrittenByAllEntriesAreCappedAgainstTheArchiveSize) {
    // Each entry stays under the per-entry floor; together they pass the ratio.
    std::vector<RawEntry> entries;
    for (int i = 0; i < 50; ++i) entries.push_back({"z" + std::to_string(i), std::string(999, '\0')});
    const std::string many = MakeRawZip(entries, "many.zip");
    SZipExtractLimits limits = saved;
    limits.ratioFloor = 1000;
    limits.maxRatio = 5;
    SetZipExtractLimits(limits);
    EXPECT_EQ(ErrorCode([&] { ExtractZip(Win(dest), Win(many)); }), 1);
    EXPECT_FALSE(fs::exists(dest));
    SetZipExtractLimits(saved);
    EXPECT_EQ(ExtractZip(Win(dest), Win(many)), 1);
    EXPECT_EQ(Tree(dest).size(), 50u);
}

// An entry whose name the folder cannot hold (a segment past the longest name, past the deepest path, a
// control character) fails the extraction with nothing made, as a damaged one does: an answer of success
// means every entry was written. Names up to the longest are written whole.
TEST_F(ZipExtractor, NamesTheFolderCannotHoldFailTheExtraction) {
    std::string deep;
    for (int i = 0; i < 128; ++i) deep += "d/";
    std::vector<std::pair<std::vector<RawEntry>, std::string>> archives;
    std::vector<std::string> what;
    for (const auto& row : testkit::TargetNames()) {
        archives.push_back({{{"ok.png", "ok"}, {row.name, "long"}}, "names" + std::to_string(archives.size()) + ".zip"});
        what.push_back(row.what);
        archives.push_back({{{"ok.png", "ok"}, {"x/" + row.name + "/y.png", "below"}},
                            "names" + std::to_string(archives.size()) + ".zip"});
        what.push_back(row.what + std::string(" as a folder"));
    }
    archives.push_back({{{"ok.png", "ok"}, {deep + "f", "129 deep"}}, "deep.zip"});
    what.push_back("129 folders deep");
    const std::vector<std::string> made = MakeRawZips(archives);
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(what[i]);
        const std::string& name = archives[i].first[1].name;
        const bool holdable = i + 1 < made.size() && testkit::TargetNames()[i / 2].holdable;
        ZTStringList paths;
        if (holdable) {
            ASSERT_EQ(ExtractZipCollect(Win(dest), Win(made[i]), paths), 1);
            const std::string onDisk = testkit::TargetNames()[i / 2].onDisk;
            EXPECT_EQ(ReadFile(dest + "/" + (i % 2 ? "x/" + onDisk + "/y.png" : onDisk)), i % 2 ? "below" : "long");
            EXPECT_EQ(paths.size(), 3u) << "the destination, ok.png and the entry";
        } else {
            EXPECT_EQ(ErrorCode([&] { ExtractZipCollect(Win(dest), Win(made[i]), paths); }), 1) << name.size();
            EXPECT_FALSE(fs::exists(dest)) << "nothing is made for an extraction that fails";
            EXPECT_TRUE(paths.empty());
        }
        fs::remove_all(dest);
    }
}

TEST_F(ZipExtractor, UnsupportedMethodFails) {
    const std::string archive = MakeRawZip({{"a.txt", "abc", 0, "\"flags\": 0"}, {"b.txt", "abc", 0}});
    // Patch the second entry's method to 14 (LZMA) in both headers.
    std::string bytes = ReadFile(archive);
    const size_t local = bytes.find(std::string("PK\x03\x04", 4), 4);
    const size_t central = bytes.find(std::string("PK\x01\x02", 4));
    const size_t central2 = bytes.find(std::string("PK\x01\x02", 4), central + 4);
    bytes[local + 8] = 14;
    bytes[central2 + 10] = 14;
    WriteFile(archive, bytes);
    EXPECT_EQ(ErrorCode([&] { ExtractZip(Win(dest), Win(archive)); }), 1);
    EXPECT_FALSE(fs::exists(dest));
}

TEST_F(ZipExtractor, NamesFromTheSystemCodePageAreDecoded) {
    // "表示" in code page 932.
    const std::string archive = MakeRawZip({{"\x95\x5c\x8e\xa6.txt", "sjis"}});
    ZTStringList paths;
    EXPECT_EQ(ExtractZipCollect(Win(dest), Win(archive), paths), 1);
    EXPECT_EQ(ReadFile(dest + "/表示.txt"), "sjis");
}

// A name that is no UTF-8 (a Latin-1 "é" before the extension) takes the code page's path and keeps its
// extension.
TEST_F(ZipExtractor, ANameThatIsNoUTF8KeepsItsExtension) {
    const std::string archive = MakeRawZip({{"caf\xe9.txt", "latin"}});
    ZTStringList paths;
    EXPECT_EQ(ExtractZipCollect(Win(dest), Win(archive), paths), 1);
    const auto tree = Tree(dest);
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].substr(0, 3), "caf") << tree[0];
    EXPECT_GE(tree[0].size(), 4u + 4u);
    EXPECT_EQ(tree[0].substr(tree[0].size() - 4), ".txt") << tree[0];
}

// Names the code page does not decode stay apart: each such byte reads as a character of its own.
TEST_F(ZipExtractor, NamesTheCodePageDoesNotDecodeStayApart) {
    const std::string archive = MakeRawZip({{"caf\xe9.txt", "e acute"}, {"caf\xe8.txt", "e grave"}, {"\x80\xa0.txt", "c1"}});
    int result = 0;
    EXPECT_EQ(ErrorCode([&] { result = ExtractZip(Win(dest), Win(archive)); }), -1) << "no exception";
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ReadFile(dest + "/caf\u00e9.txt"), "e acute");
    EXPECT_EQ(ReadFile(dest + "/caf\u00e8.txt"), "e grave");
    EXPECT_EQ(Tree(dest).size(), 3u);
}

// Two different names that land on one file refuse the archive and leave nothing; the very same name
// twice still has the later entry win.
TEST_F(ZipExtractor, TwoNamesLandingOnOneFileRefuseTheArchive) {
    const struct {
        std::vector<RawEntry> entries;
        bool refused;
    } cases[] = {
        {{{"d/A.txt", "first"}, {"d/a.txt", "second"}}, true},
        {{{"d/a.txt", "first"}, {"D/a.txt. ", "second"}}, true},
        {{{"d/a.txt", "first"}, {"d/a.txt", "second"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries[1].name);
        fs::remove_all(dest);
        const std::string archive = MakeRawZip(c.entries);
        const int code = ErrorCode([&] { ExtractZip(Win(dest), Win(archive)); });
        if (c.refused) {
            EXPECT_EQ(code, 1);
            EXPECT_EQ(Tree(dest), std::vector<std::string>{});
        } else {
            EXPECT_EQ(code, -1);
            EXPECT_EQ(ReadFile(dest + "/d/a.txt"), "second");
        }
    }
}

// Folder names that the disk holds without their trailing dots and spaces: a failure takes away every
// file under them too, and on success the paths collected name what is on disk.
TEST_F(ZipExtractor, FoldersTrimmedOnDiskAreUndoneAndCollectedByTheirNamesThere) {
    const std::string failing = MakeRawZip({{"a./b", "1"}, {"c /d", "2"}, {"f", "3"}, {"f/g", "4"}}, "trim.zip");
    EXPECT_NE(ErrorCode([&] { ExtractZip(Win(dest), Win(failing)); }), -1);
    EXPECT_EQ(Tree(dest), std::vector<std::string>{});
    const std::string good = MakeRawZip({{"a./b", "1"}, {"c /d", "2"}}, "trimmed.zip");
    ZTStringList paths;
    ASSERT_EQ(ExtractZipCollect(Win(dest), Win(good), paths), 1);
    EXPECT_EQ(Tree(dest), (std::vector<std::string>{"a/", "a/b", "c/", "c/d"}));
    for (const auto& path : paths) EXPECT_TRUE(fs::exists(w32c::ToUnixPath(path->GetView(), true))) << w32c::Utf16ToUtf8(path->GetView());
}

// A file name near the longest the disk holds is extracted, new or over a file that stands.
TEST_F(ZipExtractor, NamesUpToTheLongestTheDiskHoldsAreExtracted) {
    for (size_t length : {size_t(247), size_t(251), size_t(255)}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".txt";
        const std::string archive = MakeRawZip({{name, "long"}}, "long.zip");
        ASSERT_EQ(ExtractZip(Win(dest), Win(archive)), 1);
        EXPECT_EQ(ReadFile(dest + "/" + name), "long");
        const std::string again = MakeRawZip({{name, "longer"}}, "long.zip");
        ASSERT_EQ(ExtractZip(Win(dest), Win(again)), 1);
        EXPECT_EQ(ReadFile(dest + "/" + name), "longer");
        EXPECT_EQ(Tree(dest), std::vector<std::string>{name});
        fs::remove_all(dest);
    }
}

// Device names are no names a folder of the platform holds: an entry of such a name fails the extraction,
// which leaves nothing.
TEST_F(ZipExtractor, DeviceNamesFailTheExtraction) {
    const std::vector<std::string> devices = {"con.txt", "NUL", "aux/x", "com1.log", "lpt9", "Con .txt", "ok/prn"};
    std::vector<std::pair<std::vector<RawEntry>, std::string>> archives;
    for (const std::string& device : devices)
        archives.push_back({{{"ok.txt", "8"}, {device, "device"}}, "devices" + std::to_string(archives.size()) + ".zip"});
    const std::vector<std::string> made = MakeRawZips(archives);
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(devices[i]);
        EXPECT_EQ(ErrorCode([&] { ExtractZip(Win(dest), Win(made[i])); }), 1);
        EXPECT_FALSE(fs::exists(dest));
    }
}

// A tree delete that cannot take every entry away (a device name the platform's listing never shows)
// fails rather than answering done.
TEST_F(ZipExtractor, ATreeDeleteThatLeavesEntriesFails) {
    WriteFile(dest + "/tree/con.txt", "device");
    WriteFile(dest + "/tree/plain.txt", "plain");
    EXPECT_NE(ErrorCode([&] { ZTCatalogData::DeleteFolderTree(Win(dest + "/tree")); }), -1);
    EXPECT_TRUE(fs::exists(dest + "/tree/con.txt"));
}


// One extraction of the table: what stands before it, its archive's entries, and what stands once it stood.
struct SSideNameCase {
    std::string what;
    std::map<std::string, std::string> before, whole;
    std::vector<RawEntry> entries;
};

// Every target name of the table holdable beside every side-name form in every way: the targets replaced
// by the archive, the form a user's file (beside the user's sparse 1 GiB files of record names), folder or
// link beside each, or an entry of the archive before or after its real one.
std::vector<SSideNameCase> SideNameCases() {
    std::vector<SSideNameCase> cases;
    for (const auto& form : testkit::SideNameForms()) {
        for (const auto& way : testkit::SideNameWays()) {
            SSideNameCase c;
            c.what = std::string(form.what) + " as " + way.what;
            int i = 0;
            for (const auto& row : testkit::TargetNames()) {
                if (!row.holdable) continue;
                const std::string tag = std::to_string(i++), side = form.form(row.onDisk);
                const bool fits = side.size() <= 255;
                c.before[row.onDisk] = "old " + tag;
                c.whole[row.onDisk] = "new " + tag;
                if (way.way == testkit::ESideNameWay::EntryAfter) c.entries.emplace_back(row.name, "new " + tag);
                if (fits && (way.way == testkit::ESideNameWay::EntryBefore || way.way == testkit::ESideNameWay::EntryAfter)) {
                    c.entries.emplace_back(form.form(row.name), "entry " + tag);
                    c.whole[side] = "entry " + tag;
                }
                if (way.way != testkit::ESideNameWay::EntryAfter) c.entries.emplace_back(row.name, "new " + tag);
                if (!fits) continue;
                if (way.way == testkit::ESideNameWay::UserFile) c.before[side] = "mine";
                if (way.way == testkit::ESideNameWay::UserFile)
                    for (const auto& large : testkit::LargeSideNamedFiles())
                        if (large.form(row.onDisk).size() <= 255) c.before[large.form(row.onDisk)] = kSparse;
                if (way.way == testkit::ESideNameWay::Folder) c.before[side + "/"] = "";
                if (way.way == testkit::ESideNameWay::Link) c.before[side + "@"] = "";
            }
            for (const auto& [name, bytes] : c.before)
                if (!c.whole.count(name)) c.whole[name] = bytes;
            cases.push_back(std::move(c));
        }
    }
    return cases;
}


// count files "f<n><extension>" (n from first on) with old contents, and the entries that replace them.
void MakeReplacements(int count, int first, const std::string& extension, std::map<std::string, std::string>& before,
                      std::vector<RawEntry>& entries) {
    for (int i = first; i < first + count; ++i) {
        const std::string name = "f" + std::to_string(i) + extension;
        before[name] = "old " + name;
        entries.emplace_back(name, "new " + name);
    }
}

const RawEntry kBadEntry("z/bad.txt", "payload that is not whole", 8, "\"crc\": 12345");

// No user's file of a side file's name is taken for one, and no target name is too long to keep its old
// content: over both tables an extraction that stands writes every entry and leaves the user's own as they
// were, and one that fails leaves every file as it was.
TEST_F(ZipExtractor, SideNameFormsBesideTheLongestNamesStayTheUsersWholeOrFailed) {
    const std::vector<SSideNameCase> cases = SideNameCases();
    std::vector<std::pair<std::vector<RawEntry>, std::string>> archives;
    for (size_t i = 0; i < cases.size(); ++i) {
        archives.push_back({cases[i].entries, "whole" + std::to_string(i) + ".zip"});
        std::vector<RawEntry> failing = cases[i].entries;
        failing.push_back(kBadEntry);
        archives.push_back({failing, "failing" + std::to_string(i) + ".zip"});
    }
    const std::vector<std::string> made = MakeRawZips(archives);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        MakeContents(dest, cases[i].before);
        EXPECT_EQ(ErrorCode([&] { ExtractZip(Win(dest), Win(made[2 * i + 1])); }), 1);
        EXPECT_EQ(Contents(dest), AsMade(dest, cases[i].before)) << "a failed extraction leaves every file as it was";
        const std::map<std::string, std::string> whole = AsMade(dest, cases[i].whole);
        ASSERT_EQ(ExtractZip(Win(dest), Win(made[2 * i])), 1);
        EXPECT_EQ(Contents(dest), whole) << "every entry written, the user's own as they were";
        fs::remove_all(dest);
        // Into an empty folder, every entry of the archive is written too.
        std::map<std::string, std::string> fresh;
        for (const auto& [name, bytes] : cases[i].whole)
            if (!cases[i].before.count(name) || cases[i].before.at(name) != bytes) fresh[name] = bytes;
        ASSERT_EQ(ExtractZip(Win(dest), Win(made[2 * i])), 1);
        EXPECT_EQ(Contents(dest), fresh) << "into an empty folder";
        fs::remove_all(dest);
    }
}

// An extraction in a process of its own that says when it has done the given number of entries and then
// waits to be killed, or goes on when told.
QV_CHILD_MAIN(PausedExtraction) {
    const uint64_t pauseAt = std::stoull(args.at(2));
    ExtractZipStepwise(Win(args.at(0)), Win(args.at(1)), [&](uint64_t done, uint64_t) {
        if (done == pauseAt) {
            testkit::ChildSend("paused");
            testkit::ChildReceive();
        }
        return true;
    });
    testkit::ChildSend("ended");
    return 0;
}

// An extraction over existing files killed halfway leaves the old contents it kept for its undo beside
// them under side names of its own, named by its record; the next extraction that reaches the folder puts
// each back first, so that nothing of the killed one stays, and a user's files of side names stay too.
// When that next extraction fails, every file is as it was before the killed one.
TEST_F(ZipExtractor, OldContentsAKilledExtractionKeptAreRolledBackByTheNext) {
    std::map<std::string, std::string> before;
    std::vector<RawEntry> entries;
    // The longest names first, so that the kill finds their old contents kept.
    for (const auto& row : testkit::TargetNames()) {
        if (!row.holdable) continue;
        before[row.onDisk] = "old " + row.onDisk;
        entries.emplace_back(row.name, "new " + row.onDisk);
    }
    MakeReplacements(40, 100, ".txt", before, entries);
    AddSideNameTable(before, {"f100.txt"});
    std::vector<RawEntry> failing = entries;
    failing.push_back(kBadEntry);
    const std::vector<std::string> archives = MakeRawZips({{entries, "replace.zip"}, {failing, "failing.zip"}});
    const auto sidesNow = [&] {
        std::vector<std::string> sides;
        for (const auto& [name, bytes] : Contents(dest))
            if (!before.count(name)) sides.push_back(name);
        return sides;
    };
    for (bool nextFails : {false, true}) {
        SCOPED_TRACE(nextFails ? "the next extraction fails" : "the next extraction stands");
        MakeContents(dest, before);
        const std::map<std::string, std::string> made = AsMade(dest, before);
        const testkit::FolderVersion oldVersion = testkit::ReadFolderVersion(dest);
        testkit::FolderVersion newVersion = oldVersion;
        for (const auto& row : testkit::TargetNames())
            if (row.holdable) newVersion[row.onDisk] = "new " + row.onDisk;
        for (const auto& e : entries)
            if (before.count(e.name)) newVersion[e.name] = e.data;
        {
            testkit::ChildProcess child("PausedExtraction", {dest, archives[0], "20"});
            ASSERT_EQ(child.Expect(), "paused");
            const auto sides = sidesNow();
            EXPECT_EQ(sides.size(), 21u) << "20 old contents kept for its undo, and its record";
            if (!nextFails) {
                // While it lives, another extraction leaves what it keeps alone.
                ASSERT_EQ(ExtractZip(Win(dest), Win(archives[0])), 1);
                EXPECT_EQ(sidesNow(), sides);
            }
            child.Kill();
            child.Wait();
        }
        EXPECT_EQ(testkit::UnexplainedBeforeTheSweep(dest, oldVersion, newVersion), "") << "right after the kill";
        if (nextFails) {
            EXPECT_EQ(ErrorCode([&] { ExtractZip(Win(dest), Win(archives[1])); }), 1);
            EXPECT_EQ(Contents(dest), made) << "as before the killed extraction";
        }
        ASSERT_EQ(ExtractZip(Win(dest), Win(archives[0])), 1);
        std::map<std::string, std::string> whole = made;
        for (const auto& row : testkit::TargetNames())
            if (row.holdable) whole[row.onDisk] = "new " + row.onDisk;
        for (const auto& e : entries)
            if (before.count(e.name)) whole[e.name] = e.data;
        EXPECT_EQ(Contents(dest), whole) << "nothing of the killed extraction stays";
        EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(dest, made, whole)), "");
        fs::remove_all(dest);
    }
}

// A second extraction into the folder beside a living first, killed halfway, while the first then ends:
// the next whole extraction leaves no side file of either, wherever their side names stood.
TEST_F(ZipExtractor, AKilledExtractionBesideALivingOneLeavesNothingAfterTheNext) {
    std::map<std::string, std::string> before;
    std::vector<RawEntry> entries;
    MakeReplacements(100, 0, ".png", before, entries);
    const std::string archive = MakeRawZip(entries, "hundred.zip");
    const testkit::FolderVersion old = MakeBesideTheTable(dest, before, {"f0.png", "f99.png"});
    testkit::ChildProcess first("PausedExtraction", {dest, archive, "99"});
    ASSERT_EQ(first.Expect(), "paused");
    {
        testkit::ChildProcess second("PausedExtraction", {dest, archive, "50"});
        ASSERT_EQ(second.Expect(), "paused");
        second.Kill();
        second.Wait();
    }
    std::map<std::string, std::string> whole = old;
    for (const auto& e : entries) whole[e.name] = e.data;
    EXPECT_EQ(testkit::UnexplainedBeforeTheSweep(dest, old, whole), "") << "right after the kill, the first living";
    first.Send("go");
    EXPECT_EQ(first.Expect(), "ended");
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(testkit::UnexplainedBeforeTheSweep(dest, old, whole), "") << "the first ended, before the next";
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(ExtractZip(Win(dest), Win(archive)), 1);
        EXPECT_EQ(Contents(dest), whole) << "run " << run;
        EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(dest, old, whole)), "") << "run " << run;
    }
}

// The kinds of the disk steps one extraction passed, in order (filled by the hook in this process).
std::vector<std::string>& StepsPassed() {
    static std::vector<std::string> steps;
    return steps;
}

// While it lives, each disk step of an extraction is counted in StepsPassed and is a kill point.
struct StepKills {
    StepKills() {
        SetZipExtractStepHookForTests([](const char* step) {
            StepsPassed().push_back(step);
            testkit::KillPoint();
        });
    }
    ~StepKills() { SetZipExtractStepHookForTests(nullptr); }
};

// The extraction in a forked child whose files cannot grow past limit bytes, as on a disk that fills: 1 when
// it answered done, 2 when it failed with its own error, else what the child's run gave.
int ExtractOnAFullDisk(const std::string& folder, const std::string& archive, uint64_t limit) {
    return testkit::RunWithFileSizeLimit(limit, [&] {
        try {
            return ExtractZip(Win(folder), Win(archive)) == 1 ? 1 : 3;
        } catch (const ZTException&) {
            return 2;
        }
    });
}

// An extraction that replaces four files and adds three, two of them in folders it makes, beside the whole
// side-name table, at every end of the table. One that stands leaves the new version, without reading the
// user's large file of a record's name. One that fails at a bad entry or on a disk that fills at any size
// leaves the old version exactly (no added file, no folder made), and never answers done when it is not.
// One killed before each of its disk steps and each entry: the next extraction into the folder, which fails,
// leaves the old version exactly; the one after it that stands leaves the new version. The user's files of
// the table stay theirs throughout.
TEST_F(ZipExtractor, AnExtractionKilledAtEveryStepLeavesTheOldVersionAfterTheNext) {
    const std::map<std::string, std::string> before = {{"a.txt", "old a"}, {"b.txt", "old b"}, {"c.txt", "old c"}, {"d.txt", "old d"}};
    // Longer than the record, so that a disk filling at some sizes fails an entry's write, not the record's.
    const std::string bulk(3000, '.');
    const std::vector<RawEntry> entries = {{"a.txt", "new a" + bulk},  {"new/x1.txt", "added 1" + bulk},
                                           {"b.txt", "new b"},         {"new/deep/x2.txt", "added 2"},
                                           {"c.txt", "new c"},         {"x3.txt", "added 3"},
                                           {"d.txt", "new d" + bulk}};
    std::vector<RawEntry> failing = entries;
    failing.push_back(kBadEntry);
    const std::vector<std::string> archives = MakeRawZips({{entries, "seven.zip"}, {failing, "failing.zip"}});
    // The old version as made in the folder now, and the new one.
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : entries) files.emplace_back(e.name, e.data);
    const auto remade = [&] {
        const testkit::FolderVersion old = MakeBesideTheTable(dest, before, {"a.txt", "x3.txt"});
        return std::make_pair(old, WithFiles(old, files));
    };
    for (const auto& end : testkit::SideNameEnds()) {
        SCOPED_TRACE(end.what);
        switch (end.end) {
        case testkit::ESideNameEnd::Stands: {
            const auto [old, whole] = remade();
            testkit::ResetPeak();
            [[maybe_unused]] const long start = testkit::PeakKiB();
            ASSERT_EQ(ExtractZip(Win(dest), Win(archives[0])), 1);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
            constexpr long kBoundKiB = 64 * 1024;
            EXPECT_LT(testkit::PeakKiB() - start, kBoundKiB) << "a user's large file was read whole";
#endif
            EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(dest, old, whole)), "");
            break;
        }
        case testkit::ESideNameEnd::FailsAtABadInput: {
            const auto [old, whole] = remade();
            EXPECT_EQ(ErrorCode([&] { ExtractZip(Win(dest), Win(archives[1])); }), 1);
            EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(dest, old, old)), "");
            break;
        }
        case testkit::ESideNameEnd::FullDisk: {
            // Every size up to past the largest file the extraction writes (its record).
            constexpr uint64_t kPastTheLargestWrite = 4096, kSizeStep = 16;
            int failures = 0;
            for (uint64_t limit = 0; limit <= kPastTheLargestWrite; limit += kSizeStep) {
                SCOPED_TRACE("files held to " + std::to_string(limit) + " bytes");
                const auto [old, whole] = remade();
                const int answer = ExtractOnAFullDisk(dest, archives[0], limit);
                ASSERT_TRUE(answer == 1 || answer == 2) << "the child answered " << answer;
                failures += answer == 2;
                EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(dest, old, answer == 1 ? whole : old)),
                          "");
                if (limit == kPastTheLargestWrite) {
                    EXPECT_EQ(answer, 1) << "room for every write";
                }
            }
            EXPECT_GT(failures, 0) << "no size was too small";
            break;
        }
        case testkit::ESideNameEnd::KilledAtEachDiskStep: {
            const auto killable = [&] {
                ExtractZipStepwise(Win(dest), Win(archives[0]), [](uint64_t, uint64_t) {
                    StepsPassed().push_back("entry");
                    testkit::KillPoint();
                    return true;
                });
            };
            const StepKills stepKills;
            // Counted in this process, where no point is armed.
            const auto [old, whole] = remade();
            const std::vector<std::string> oldTree = Tree(dest);
            StepsPassed().clear();
            testkit::KillPointsLeft() = 0;
            killable();
            const std::vector<std::string> steps = StepsPassed();
            ASSERT_EQ(testkit::ReadFolderVersion(dest), whole);
            const std::vector<std::string> newTree = Tree(dest);
            ASSERT_GE(steps.size(), entries.size());
            RecordProperty("points", int(steps.size()));
            for (size_t point = 1; point <= steps.size(); ++point) {
                SCOPED_TRACE("killed before step " + std::to_string(point) + " (" + steps[point - 1] + ")");
                const auto [oldHere, wholeHere] = remade();
                ASSERT_EQ(testkit::RunKilledAtPoint(int(point), nullptr, killable), -1);
                EXPECT_EQ(testkit::UnexplainedBeforeTheSweep(dest, oldHere, wholeHere), "") << "right after the kill";
                EXPECT_EQ(ErrorCode([&] { ExtractZip(Win(dest), Win(archives[1])); }), 1);
                EXPECT_EQ(Tree(dest), oldTree) << "no file or folder of the killed extraction stays";
                EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(dest, oldHere, oldHere)), "");
                ASSERT_EQ(ExtractZip(Win(dest), Win(archives[0])), 1);
                EXPECT_EQ(Tree(dest), newTree);
                EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(dest, oldHere, wholeHere)), "");
            }
            break;
        }
        }
    }
    fs::remove_all(dest);
}

// An extraction into a destination it makes, parents and all, killed at each step once it has noted them:
// the next extraction there, which fails, leaves no folder of the killed one; a user's file put in the
// destination meanwhile keeps it and its parents.
TEST_F(ZipExtractor, AKilledExtractionsMadeDestinationGoesWithTheNextThatFails) {
    const std::vector<RawEntry> entries = {{"a.txt", "new a"}, {"new/x1.txt", "added 1"}};
    std::vector<RawEntry> failing = entries;
    failing.push_back(kBadEntry);
    const std::vector<std::string> archives = MakeRawZips({{entries, "two.zip"}, {failing, "failing two.zip"}});
    const std::string target = dest + "/made/here";
    const auto killable = [&] { ExtractZip(Win(target), Win(archives[0])); };
    const StepKills stepKills;
    MakeBesideTheTable(dest, {}, {"made"});
    StepsPassed().clear();
    testkit::KillPointsLeft() = 0;
    killable();
    const std::vector<std::string> steps = StepsPassed();
    const std::vector<std::string> newTree = Tree(dest);
    // The record made, then the two folders it names: a kill before those leaves them.
    constexpr size_t kNoted = 3;
    ASSERT_GT(steps.size(), kNoted);
    for (bool mine : {false, true}) {
        for (size_t point = kNoted + 1; point <= steps.size(); ++point) {
            SCOPED_TRACE(std::string(mine ? "a user's file put in, " : "") + "killed before step " +
                         std::to_string(point) + " (" + steps[point - 1] + ")");
            const testkit::FolderVersion old = MakeBesideTheTable(dest, {}, {"made"});
            std::vector<std::string> left = Tree(dest);
            ASSERT_EQ(testkit::RunKilledAtPoint(int(point), nullptr, killable), -1);
            EXPECT_EQ(testkit::UnexplainedBeforeTheSweep(
                          dest, old, WithFiles(old, {{"a.txt", "new a"}, {"new/x1.txt", "added 1"}}, "made/here/")),
                      "")
                << "right after the kill";
            if (mine) WriteFile(target + "/mine.txt", "mine");
            EXPECT_EQ(ErrorCode([&] { ExtractZip(Win(target), Win(archives[1])); }), 1);
            if (mine) left.insert(left.end(), {"made/", "made/here/", "made/here/mine.txt"});
            std::sort(left.begin(), left.end());
            EXPECT_EQ(Tree(dest), left);
            const testkit::FolderVersion kept = mine ? WithFiles(old, {{"made/here/mine.txt", "mine"}}) : old;
            EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(dest, kept, kept)), "");
            if (mine) continue;
            ASSERT_EQ(ExtractZip(Win(target), Win(archives[0])), 1);
            EXPECT_EQ(Tree(dest), newTree);
            EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(
                          dest, old, WithFiles(old, {{"a.txt", "new a"}, {"new/x1.txt", "added 1"}}, "made/here/"))),
                      "");
        }
    }
}

// An extraction over an old version whose archive changes the version's shape: it adds files the old one
// lacks (at the top, in a folder that stands and below folders it makes, one of them an empty folder entry),
// replaces files and lacks others (which stay, as every extraction leaves what its archive does not name);
// two more archives then put a folder in a file's place and a file in a folder's, which refuses them whole.
// Killed before each disk step and each entry of each: right after the kill the folder differs from the
// version the sweep leaves only where the extraction's record says, and once the next extraction into it
// (one that fails) has swept it, it is the old version or the new, folders and all, with no side file or
// record left; the one after it leaves the new version where the archive stands, the old where it is refused.
TEST_F(ZipExtractor, AnExtractionThatChangesTheVersionsShapeKilledAtEveryStepLeavesOneVersion) {
    const std::map<std::string, std::string> before = {{"keep.txt", "old keep"}, {"r.txt", "old r"},
                                                       {"f", "old file f"},      {"g/old.txt", "old g"},
                                                       {"sub/s.txt", "old s"}};
    const std::vector<RawEntry> shape = {{"top.txt", "added top"},        {"r.txt", "new r"},
                                         {"n1/n2/deep.txt", "added deep"}, {"n1/empty/", ""},
                                         {"sub/s.txt", "new s"},          {"sub/added.txt", "added in sub"},
                                         {"n1/n3.txt", "added n3"}};
    std::vector<RawEntry> fileToFolder = shape, folderToFile = shape, failing = shape;
    fileToFolder.emplace_back("f/inner.txt", "a folder where a file stood");
    folderToFile.emplace_back("g", "a file where a folder stood");
    failing.push_back(kBadEntry);
    const std::vector<std::string> archives = MakeRawZips({{shape, "shape.zip"},
                                                           {fileToFolder, "file to folder.zip"},
                                                           {folderToFile, "folder to file.zip"},
                                                           {failing, "failing shape.zip"}});
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : shape)
        if (e.name.back() != '/') files.emplace_back(e.name, e.data);
    const auto remade = [&] { return MakeBesideTheTable(dest, before, {"r.txt", "top.txt"}); };
    const StepKills stepKills;
    struct SArchive {
        const char* what;
        const std::string& path;
        bool stands;
    };
    for (const SArchive& archive : {SArchive{"adds, replaces and lacks files", archives[0], true},
                                    SArchive{"a folder in a file's place", archives[1], false},
                                    SArchive{"a file in a folder's place", archives[2], false}}) {
        SCOPED_TRACE(archive.what);
        const auto killable = [&] {
            ExtractZipStepwise(Win(dest), Win(archive.path), [](uint64_t, uint64_t) {
                StepsPassed().push_back("entry");
                testkit::KillPoint();
                return true;
            });
        };
        const testkit::FolderVersion old = remade();
        const std::vector<std::string> oldTree = Tree(dest);
        StepsPassed().clear();
        testkit::KillPointsLeft() = 0;
        if (archive.stands) killable();
        else EXPECT_NE(ErrorCode(killable), -1) << "refused";
        const std::vector<std::string> steps = StepsPassed();
        const testkit::FolderVersion whole = archive.stands ? WithFiles(old, files) : old;
        ASSERT_EQ(testkit::ReadFolderVersion(dest), whole);
        RecordProperty(std::string("points ") + archive.what, int(steps.size()));
        const std::vector<std::string> newTree = Tree(dest);
        if (archive.stands) {
            ASSERT_NE(std::find(newTree.begin(), newTree.end(), "n1/empty/"), newTree.end());
        }
        for (size_t point = 1; point <= steps.size(); ++point) {
            SCOPED_TRACE("killed before step " + std::to_string(point) + " (" + steps[point - 1] + ")");
            // The user's large files are known by their place on disk, which each making gives anew.
            const testkit::FolderVersion oldHere = remade();
            const testkit::FolderVersion wholeHere = archive.stands ? WithFiles(oldHere, files) : oldHere;
            ASSERT_EQ(testkit::RunKilledAtPoint(int(point), nullptr, killable), -1);
            EXPECT_EQ(testkit::UnexplainedBeforeTheSweep(dest, oldHere, wholeHere), "") << "right after the kill";
            EXPECT_EQ(ErrorCode([&] { ExtractZip(Win(dest), Win(archives[3])); }), 1);
            const std::vector<std::string> swept = Tree(dest);
            EXPECT_TRUE(swept == oldTree || swept == newTree) << testkit::JoinedFindings(swept, " ");
            EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(dest, oldHere, wholeHere)), "");
            if (archive.stands) {
                ASSERT_EQ(ExtractZip(Win(dest), Win(archive.path)), 1);
            } else {
                EXPECT_NE(ErrorCode([&] { ExtractZip(Win(dest), Win(archive.path)); }), -1);
            }
            EXPECT_EQ(Tree(dest), archive.stands ? newTree : oldTree);
            EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(dest, wholeHere, wholeHere)), "");
        }
    }
    fs::remove_all(dest);
}

// A fork while another thread holds the lock of the caps: the child's extraction ends within its limit.
TEST_F(ZipExtractor, AChildForkedWhileAnotherThreadHoldsTheCapsExtracts) {
    const std::string archive = MakeRawZip({{"a.txt", "forked"}}, "forked.zip");
    EXPECT_EQ(testkit::ForkWhileHeld(HoldZipExtractLimitsForTests,
                                     [&] { return ExtractZip(Win(dest), Win(archive)) == 1 ? 0 : 1; }),
              "");
    EXPECT_EQ(ReadFile(dest + "/a.txt"), "forked");
    fs::remove_all(dest);
}

// A fork while one thread asks for the caps for the first time in the process, held up in that first ask by
// the fork (which waits for another thread's lock meanwhile); the fork's child then asks for them too.
struct SFirstAsk {
    pid_t forker = 0;
    std::atomic<pid_t> asker{0};
    std::atomic<bool> held{false}, asked{false};
    std::thread asking;
    std::string failure;
};
std::atomic<bool> gFirstAskForkBegun{false};

void AskForTheCapsWhileTheForkWaits(void* context) {
    auto& s = *static_cast<SFirstAsk*>(context);
    s.held = true;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const auto until = [&](const auto& done) {
        while (!done())
            if (std::chrono::steady_clock::now() > limit) return false;
            else std::this_thread::yield();
        return true;
    };
    if (!until([&] { return gFirstAskForkBegun.load() && testkit::forkheld::IsWaiting(s.forker); })) {
        s.failure = "the fork did not wait for the held lock";
        return;
    }
    s.asking = std::thread([&] {
        s.asker = pid_t(syscall(SYS_gettid));
        (void)GetZipExtractLimits();
        s.asked = true;
    });
    if (!until([&] { return s.asked.load() || (s.asker != 0 && testkit::forkheld::IsWaiting(s.asker)); }))
        s.failure = "the first ask neither waited nor ended";
}

// In a process of its own, where no one asked for the caps yet: says "done" when the child of a fork made
// during the first ask got them within its limit, else what went wrong.
QV_CHILD_MAIN(ForkDuringTheFirstAskForTheCaps) {
    pthread_atfork([] { gFirstAskForkBegun = true; }, nullptr, nullptr);
    SFirstAsk s;
    s.forker = pid_t(syscall(SYS_gettid));
    std::thread holding([&] { w32c::HoldFolderMemoryForTests(AskForTheCapsWhileTheForkWaits, &s); });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!s.held && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    const pid_t child = fork();
    if (child == 0) {
        alarm(10);
        (void)GetZipExtractLimits();
        _exit(0);
    }
    holding.join();
    if (s.asking.joinable()) s.asking.join();
    int status = 0;
    std::string outcome = s.failure;
    if (child < 0 || waitpid(child, &status, 0) != child) outcome = "no child";
    else if (outcome.empty() && WIFSIGNALED(status))
        outcome = "the child hung asking for the caps (signal " + std::to_string(WTERMSIG(status)) + ")";
    else if (outcome.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) outcome = "the child failed";
    testkit::ChildSend(outcome.empty() ? "done" : outcome);
    return 0;
}

TEST_F(ZipExtractor, AChildForkedDuringTheFirstAskForTheCapsGetsThem) {
    testkit::ChildProcess child("ForkDuringTheFirstAskForTheCaps");
    EXPECT_EQ(child.Expect(60000), "done");
    EXPECT_EQ(child.Wait(), 0);
}

// The stand-in for a disk without user attributes refuses them as such a disk does.
TEST_F(ZipExtractor, TheDiskWithoutUserAttributesRefusesThem) {
    if (!std::getenv("QV_NO_USER_ATTRIBUTES")) GTEST_SKIP() << "run on a disk that keeps user attributes";
    WriteFile(dest + "/f.png", "f");
    errno = 0;
    EXPECT_EQ(setxattr((dest + "/f.png").c_str(), "user.test", "1", 1, 0), -1);
    EXPECT_EQ(errno, ENOTSUP);
}

// An extraction in a process of its own that may open the usual 1,024 descriptors; it tells how it ended.
QV_CHILD_MAIN(ExtractionAtTheUsualDescriptorLimit) {
    constexpr rlim_t kUsualDescriptors = 1024;
    struct rlimit limit {};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min(limit.rlim_max, kUsualDescriptors);
    setrlimit(RLIMIT_NOFILE, &limit);
    try {
        testkit::ChildSend("answer " + std::to_string(ExtractZip(Win(args.at(0)), Win(args.at(1)))));
    } catch (const ZTException& e) {
        testkit::ChildSend("code " + std::to_string(e.GetCode()));
    }
    return 0;
}

// Past every count of locks a process may hold, and on a disk that keeps no user attributes, a failed
// extraction puts back every file it replaced.
TEST_F(ZipExtractor, AFailedExtractionOfFourHundredReplacementsPutsEveryOneBack) {
    std::map<std::string, std::string> before;
    std::vector<RawEntry> entries;
    MakeReplacements(400, 0, ".png", before, entries);
    AddSideNameTable(before, {"f0.png", "f399.png"});
    entries.push_back(kBadEntry);
    const std::string archive = MakeRawZip(entries, "four-hundred.zip");
    MakeContents(dest, before);
    const std::map<std::string, std::string> made = AsMade(dest, before);
    testkit::ChildProcess child("ExtractionAtTheUsualDescriptorLimit", {dest, archive});
    EXPECT_EQ(child.Expect(), "code 1");
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(Contents(dest), made);
    EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(dest, made, made)), "");
}

// The carried trees as archives: each is extracted byte for byte into a fresh folder and over itself, or
// refused with the folder untouched; a link of the tree is neither made nor followed.
TEST_F(ZipExtractor, TheCarriedTreesAreExtractedWholeOrRefused) {
    const std::string outside = Root() + "/outside";
    std::vector<std::pair<std::vector<RawEntry>, std::string>> archives;
    for (const auto& tree : testkit::CarriedTrees()) {
        std::vector<RawEntry> entries, again;
        for (const auto& [path, bytes] : tree.files) {
            entries.emplace_back(path, bytes);
            again.emplace_back(path, "again " + bytes);
        }
        for (const auto& [path, target] : tree.links)
            entries.emplace_back(path, outside + "/" + target, 0, "\"system\": 3, \"attr\": " + std::to_string(0120777u << 16));
        again.push_back(kBadEntry);
        archives.push_back({entries, "tree" + std::to_string(archives.size()) + ".zip"});
        archives.push_back({again, "tree" + std::to_string(archives.size()) + ".zip"});
    }
    const std::vector<std::string> made = MakeRawZips(archives);
    for (size_t i = 0; i < testkit::CarriedTrees().size(); ++i) {
        const testkit::SCarriedTree& tree = testkit::CarriedTrees()[i];
        SCOPED_TRACE(tree.what);
        WriteFile(outside + "/file", "outside");
        const auto outsideBefore = Contents(outside);
        const bool twins = !tree.refused.empty() && tree.links.empty();
        if (twins) {
            EXPECT_EQ(ErrorCode([&] { ExtractZip(Win(dest), Win(made[2 * i])); }), 1);
            EXPECT_FALSE(fs::exists(dest));
        } else {
            ASSERT_EQ(ExtractZip(Win(dest), Win(made[2 * i])), 1);
            std::map<std::string, std::string> expected;
            for (const auto& [path, bytes] : tree.files) {
                expected[path] = bytes;
                for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
                    expected[path.substr(0, slash) + "/"] = "";
            }
            EXPECT_EQ(Contents(dest), expected);
            EXPECT_EQ(ErrorCode([&] { ExtractZip(Win(dest), Win(made[2 * i + 1])); }), 1);
            EXPECT_EQ(Contents(dest), expected) << "a failed extraction over the tree leaves it as it was";
        }
        EXPECT_EQ(Contents(outside), outsideBefore);
        fs::remove_all(dest);
    }
}

// An entry of the archive that bears the name an old content is kept under is extracted as any other:
// the extraction's end takes away only what it kept.
TEST_F(ZipExtractor, AnEntryNamedLikeAKeptContentIsExtractedWhole) {
    WriteFile(dest + "/a.txt", "old");
    const std::string archive = MakeRawZip({{"a.txt", "new"}, {"a.txt.0.kept", "entry"}}, "kept.zip");
    ASSERT_EQ(ExtractZip(Win(dest), Win(archive)), 1);
    EXPECT_EQ(Tree(dest), (std::vector<std::string>{"a.txt", "a.txt.0.kept"}));
    EXPECT_EQ(ReadFile(dest + "/a.txt"), "new");
    EXPECT_EQ(ReadFile(dest + "/a.txt.0.kept"), "entry");
}

// An end record whose counts were made smaller than the central directory holds fails the archive.
TEST_F(ZipExtractor, AnEndRecordCountingFewerEntriesThanItsDirectoryFails) {
    std::vector<RawEntry> entries;
    for (int i = 0; i < 8; ++i) entries.emplace_back("e" + std::to_string(i) + ".txt", "data");
    const std::string archive = MakeRawZip(entries, "short.zip");
    std::string bytes = ReadFile(archive);
    ASSERT_GE(bytes.size(), 22u);
    for (size_t at : {bytes.size() - 22 + 8, bytes.size() - 22 + 10}) {
        bytes[at] = 5;
        bytes[at + 1] = 0;
    }
    WriteFile(archive, bytes);
    EXPECT_NE(ErrorCode([&] { ExtractZip(Win(dest), Win(archive)); }), -1);
    EXPECT_EQ(Tree(dest), std::vector<std::string>{});
}

// Python's zipfile made to end its archive with the 64-bit records while the classic end record keeps
// real counts, as writers do for an archive past 4 GiB with few entries; with "shrink" every count is
// made smaller than the directory holds.
const char* kSixtyFourBitEnded = R"PY(
import struct, sys, zipfile
zipfile.ZIP_FILECOUNT_LIMIT = 0
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for i in range(3):
        z.writestr('d/e%d.txt' % i, 'entry %d' % i * 50)
data = bytearray(open(sys.argv[1], 'rb').read())
end = data.rfind(b'PK\x05\x06')
locator = end - 20
assert data[locator:locator + 4] == b'PK\x06\x07'
if len(sys.argv) > 2:
    record = struct.unpack_from('<Q', data, locator + 8)[0]
    struct.pack_into('<QQ', data, record + 24, 2, 2)
    struct.pack_into('<HH', data, end + 8, 2, 2)
open(sys.argv[1], 'wb').write(data)
)PY";

TEST_F(ZipExtractor, ArchivesWithSixtyFourBitRecordsAreExtractedWhole) {
    const std::string files = Root() + "/fz";
    fs::create_directories(files + "/d");
    for (int i = 0; i < 3; ++i) WriteFile(files + "/d/e" + std::to_string(i) + ".txt", "entry " + std::to_string(i));
    std::string out;
    const std::string forced = Root() + "/forced.zip", ended = Root() + "/ended.zip";
    ASSERT_EQ(Shell("cd '" + files + "' && zip -q -fz '" + forced + "' d/e0.txt d/e1.txt d/e2.txt", out), 0) << out;
    ASSERT_EQ(Python(kSixtyFourBitEnded, {ended}, out), 0) << out;
    for (const std::string& archive : {forced, ended}) {
        SCOPED_TRACE(archive);
        fs::remove_all(dest);
        int result = 0;
        EXPECT_EQ(ErrorCode([&] { result = ExtractZip(Win(dest), Win(archive)); }), -1) << "no exception";
        EXPECT_EQ(result, 1);
        EXPECT_EQ(Tree(dest), (std::vector<std::string>{"d/", "d/e0.txt", "d/e1.txt", "d/e2.txt"}));
    }
    EXPECT_EQ(ReadFile(dest + "/d/e1.txt").substr(0, 7), "entry 1");
    // Counts made smaller than the directory holds still fail, and leave nothing.
    fs::remove_all(dest);
    const std::string shrunk = Root() + "/shrunk.zip";
    ASSERT_EQ(Python(kSixtyFourBitEnded, {shrunk, "shrink"}, out), 0) << out;
    EXPECT_NE(ErrorCode([&] { ExtractZip(Win(dest), Win(shrunk)); }), -1);
    EXPECT_EQ(Tree(dest), std::vector<std::string>{});
}

// Two entries whose records mark both sizes 0xFFFFFFFF and give them in their 64-bit fields, as writers
// that always use the 64-bit form do (with "plain" the local headers give the sizes themselves); Python's
// zipfile reads them back, and prints "ok".
const char* kBothSizesMarked = R"PY(
import struct, sys, zipfile, zlib
out, central = bytearray(), bytearray()
entries = [(b'one.txt', b'first entry ' * 40, 8), (b'd/two.bin', bytes(range(256)) * 3, 0)]
plain = len(sys.argv) > 2
for name, data, method in entries:
    packed = data
    if method == 8:
        c = zlib.compressobj(6, zlib.DEFLATED, -15)
        packed = c.compress(data) + c.flush()
    crc = zlib.crc32(data) & 0xffffffff
    offset = len(out)
    extra = struct.pack('<HHQQ', 1, 16, len(data), len(packed))
    sizes = (len(packed), len(data), b'') if plain else (0xffffffff, 0xffffffff, extra)
    out += struct.pack('<IHHHHHIIIHH', 0x04034b50, 45, 0, method, 0, 0x21, crc, sizes[0], sizes[1], len(name),
                       len(sizes[2]))
    out += name + sizes[2] + packed
    central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 45, 45, 0, method, 0, 0x21, crc, 0xffffffff,
                           0xffffffff, len(name), len(extra), 0, 0, 0, 0, offset) + name + extra
start = len(out)
out += central + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, len(entries), len(entries), len(central), start, 0)
open(sys.argv[1], 'wb').write(out)
with zipfile.ZipFile(sys.argv[1]) as z:
    assert [z.read(n.decode()) for n, _, _ in entries] == [d for _, d, _ in entries]
print('ok')
)PY";

TEST_F(ZipExtractor, EntriesWithBothSizesMarkedAreReadByTheirSixtyFourBitSizes) {
    std::string first, second;
    for (int i = 0; i < 40; ++i) first += "first entry ";
    for (int i = 0; i < 3 * 256; ++i) second += char(i & 0xFF);
    for (const bool plainLocal : {false, true}) {
        SCOPED_TRACE(plainLocal ? "sizes in the local headers" : "sizes marked in the local headers too");
        fs::remove_all(dest);
        const std::string archive = Root() + "/marked.zip";
        std::string out;
        std::vector<std::string> args = {archive};
        if (plainLocal) args.push_back("plain");
        ASSERT_EQ(Python(kBothSizesMarked, args, out), 0) << out;
        ASSERT_EQ(out, "ok\n");
        int result = 0;
        EXPECT_EQ(ErrorCode([&] { result = ExtractZip(Win(dest), Win(archive)); }), -1) << "no exception";
        EXPECT_EQ(result, 1);
        EXPECT_EQ(Tree(dest), (std::vector<std::string>{"d/", "d/two.bin", "one.txt"}));
        EXPECT_EQ(ReadFile(dest + "/one.txt"), first);
        EXPECT_EQ(ReadFile(dest + "/d/two.bin"), second);
    }
    // A marked entry's data is checked as the library checks any: a CRC that does not match fails and
    // leaves nothing.
    fs::remove_all(dest);
    const std::string archive = Root() + "/marked.zip";
    std::string bytes = ReadFile(archive);
    const size_t data = bytes.find("@ABCDEFG");  // inside the stored entry's bytes
    ASSERT_NE(data, std::string::npos);
    bytes[data] ^= 1;
    WriteFile(archive, bytes);
    EXPECT_EQ(ErrorCode([&] { ExtractZip(Win(dest), Win(archive)); }), 1);
    EXPECT_EQ(Tree(dest), std::vector<std::string>{});
}

// Python's zipfile writing two stored entries of 3.15 GiB of zeros and a small one past 4 GiB, through a
// file whose runs of zeros are holes: an archive of 6.3 GiB that takes little disk; zipfile reads its names
// and the last entry back, and prints "ok".
const char* kPastFourGiB = R"PY(
import sys, zipfile
class Holes:
    def __init__(self, f): self.f = f
    def write(self, b):
        if len(b) >= 4096 and b.count(0) == len(b):
            self.f.seek(len(b), 1)
            return len(b)
        return self.f.write(b)
    def tell(self): return self.f.tell()
    def seek(self, *a): return self.f.seek(*a)
    def flush(self): return self.f.flush()
    def seekable(self): return True
chunk = bytes(64 << 20)
with open(sys.argv[1], 'wb') as raw:
    with zipfile.ZipFile(Holes(raw), 'w', zipfile.ZIP_STORED) as z:
        for name in ('big1.bin', 'big2.bin'):
            with z.open(name, 'w', force_zip64=True) as f:
                for _ in range(50):
                    f.write(chunk)
                f.write(bytes(10 << 20))
        z.writestr('tail.txt', 'past four GiB')
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.namelist() == ['big1.bin', 'big2.bin', 'tail.txt'] and z.read('tail.txt') == b'past four GiB'
    assert z.getinfo('tail.txt').header_offset > 1 << 32
print('ok')
)PY";

// An archive past 4 GiB, within the caps, is extracted whole. It writes 6.3 GiB of files, so it is kept out
// of the regular run; run it with
//   build/bin/library_tests --gtest_also_run_disabled_tests --gtest_filter='*ArchivesPastFourGiB*'
// (about 7 GiB of free disk; a minute or two).
TEST_F(ZipExtractor, DISABLED_ArchivesPastFourGiBAreExtractedWhole) {
    const std::string archive = Root() + "/past4g.zip";
    std::string out;
    ASSERT_EQ(Python(kPastFourGiB, {archive}, out), 0) << out;
    ASSERT_EQ(out, "ok\n");
    const uint64_t big = (uint64_t(50) << 26) + (uint64_t(10) << 20);
    ASSERT_GT(fs::file_size(archive), uint64_t(6) << 30);
    int result = 0;
    EXPECT_EQ(ErrorCode([&] { result = ExtractZip(Win(dest), Win(archive)); }), -1) << "no exception";
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Tree(dest), (std::vector<std::string>{"big1.bin", "big2.bin", "tail.txt"}));
    for (const char* name : {"/big1.bin", "/big2.bin"}) {
        if (fs::exists(dest + name)) {
            EXPECT_EQ(fs::file_size(dest + name), big) << name;
        }
    }
    EXPECT_EQ(ReadFile(dest + "/tail.txt"), "past four GiB");
    fs::remove_all(dest);
    fs::remove(archive);
}

TEST_F(ZipExtractor, ReadersOfTheOtherSideAgreeOnWhatIsSafe) {
    // unzip also refuses to leave the folder; our archives of plain names read the same with both.
    WriteFile(Root() + "/src/f/one.txt", "one");
    const std::string archive = Root() + "/f.zip";
    ZipPath(Win(archive), Win(Root() + "/src/f"));
    EXPECT_EQ(ExtractZip(Win(dest), Win(archive)), 1);
    std::string out;
    ASSERT_EQ(Shell("unzip -q '" + archive + "' -d '" + Root() + "/byunzip'", out), 0) << out;
    EXPECT_EQ(Tree(dest), Tree(Root() + "/byunzip"));
}

TEST_F(ZipExtractor, FoundationWrapperReachesTheExtractorWithSlashPaths) {
    WriteFile(Root() + "/src/w/one.txt", "one");
    const std::string archive = Root() + "/w.zip";
    ZipPath(Win(archive), Win(Root() + "/src/w"));
    ZTStringList paths;
    EXPECT_TRUE(ExtractZipToFolder(ZTString("C:/ziptest/w.zip"), ZTString("C:/ziptest/dest"), &paths));
    EXPECT_EQ(Names(paths), (std::vector<std::string>{"C:\\ziptest\\dest", "C:\\ziptest\\dest\\w",
                                                      "C:\\ziptest\\dest\\w\\one.txt"}));
    EXPECT_EQ(ReadFile(dest + "/w/one.txt"), "one");
    EXPECT_FALSE(ExtractZipToFolder(ZTString("C:/ziptest/missing.zip"), ZTString("C:/ziptest/dest"), nullptr));
}

TEST(ZipFileFunctions, TableBehaviour) {
    const std::string file = Root() + "/ten.bin";
    WriteFile(file, "0123456789");
    const std::string utf8 = w32c::ToWindowsPath(file).size() ? std::string("C:\\ziptest\\ten.bin") : "";
    void* stream = ZipFileOpen(nullptr, utf8.c_str(), 5);
    ASSERT_NE(stream, nullptr);
    char buffer[16] = {};
    EXPECT_EQ(ZipFileSeek(nullptr, stream, 6, 0), 0);
    EXPECT_EQ(ZipFileRead(nullptr, stream, buffer, 16), 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(ZipFileRead(nullptr, stream, buffer, 16), 0u);
    EXPECT_EQ(ZipFileTell(nullptr, stream), 10);
    EXPECT_EQ(ZipFileSeek(nullptr, stream, static_cast<unsigned long>(-3L), 2), 0);
    EXPECT_EQ(ZipFileTell(nullptr, stream), 7);
    EXPECT_EQ(ZipFileSeek(nullptr, stream, static_cast<unsigned long>(-2L), 1), 0);
    EXPECT_EQ(ZipFileTell(nullptr, stream), 5);
    EXPECT_EQ(ZipFileClose(nullptr, stream), 0);
    EXPECT_EQ(ZipFileOpen(nullptr, "C:\\ziptest\\missing.bin", 5), nullptr);
    EXPECT_EQ(ZipFileRead(nullptr, nullptr, buffer, 1), 0u);
    EXPECT_EQ(ZipFileTell(nullptr, nullptr), -1);
    EXPECT_EQ(ZipFileSeek(nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(ZipFileClose(nullptr, nullptr), -1);
    EXPECT_EQ(ZipFileTestError(nullptr, nullptr), 0);
}

} // namespace

// The step is asked before each entry with the count so far; a stop leaves nothing of the extraction.
TEST_F(ZipExtractor, AStepThatStopsLeavesNothingAndOneThatGoesOnSeesEveryEntry) {
    const std::string archive = MakeRawZip({{"a.txt", "a"}, {"b/c.txt", "c"}, {"d.txt", "d"}});
    const testkit::FolderVersion old = MakeBesideTheTable(dest, {}, {"a.txt", "d.txt"});
    std::vector<std::pair<uint64_t, uint64_t>> asked;
    EXPECT_EQ(ExtractZipStepwise(Win(dest), Win(archive),
                                 [&asked](uint64_t done, uint64_t count) {
                                     asked.emplace_back(done, count);
                                     return done < 2;
                                 }),
              2);
    EXPECT_EQ(asked, (std::vector<std::pair<uint64_t, uint64_t>>{{0, 3}, {1, 3}, {2, 3}}));
    EXPECT_FALSE(fs::exists(dest + "/a.txt"));
    EXPECT_FALSE(fs::exists(dest + "/b"));
    EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(dest, old, old)), "");
    asked.clear();
    EXPECT_EQ(ExtractZipStepwise(Win(dest), Win(archive),
                                 [&asked](uint64_t done, uint64_t count) {
                                     asked.emplace_back(done, count);
                                     return true;
                                 }),
              1);
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(FoldersOf(Tree(dest)), std::vector<std::string>{"b/"});
    EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(
                  dest, old, WithFiles(old, {{"a.txt", "a"}, {"b/c.txt", "c"}, {"d.txt", "d"}}))),
              "");
}

// An archive's entries that bear a side record's name and its first line are the user's files once
// extracted: a later extraction into the folder leaves them, and the file one names, as they are.
TEST_F(ZipExtractor, EntriesNamedAndWrittenLikeSideRecordsStayTheUsers) {
    WriteFile(dest + "/victim.txt", "the user's");
    struct stat victim {};
    ASSERT_EQ(lstat((dest + "/victim.txt").c_str(), &victim), 0);
    char line[96];
    std::snprintf(line, sizeof line, "S %llx %llx victim.txt\n", static_cast<unsigned long long>(victim.st_dev),
                  static_cast<unsigned long long>(victim.st_ino));
    // A real record's text, as an archive made of a folder a killed extraction left would carry it.
    std::string bare;
    {
        fs::create_directories(Root() + "/elsewhere");
        const int at = open((Root() + "/elsewhere").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(at, 0);
        ZTSideRecord made;
        ASSERT_TRUE(made.Create(at, "notes.txt.r0.saving"));
        bare = ReadFile(Root() + "/elsewhere/notes.txt.r0.saving");
        made.Remove();
        close(at);
        fs::remove_all(Root() + "/elsewhere");
    }
    ASSERT_FALSE(bare.empty());
    const std::string record = bare + line;
    const std::string archive =
        MakeRawZip({{"~0123456789abcdef.r0.saving", record}, {"notes.txt.r0.saving", bare}}, "records.zip");
    const std::string later = MakeRawZip({{"b.txt", "bee"}}, "later.zip");
    ASSERT_EQ(ExtractZip(Win(dest), Win(archive)), 1);
    ASSERT_EQ(ExtractZip(Win(dest), Win(later)), 1);
    EXPECT_EQ(Tree(dest), (std::vector<std::string>{"b.txt", "notes.txt.r0.saving", "victim.txt",
                                                    "~0123456789abcdef.r0.saving"}));
    EXPECT_EQ(ReadFile(dest + "/victim.txt"), "the user's");
    EXPECT_EQ(ReadFile(dest + "/~0123456789abcdef.r0.saving"), record);
}

// A file an entry replaced that is written to meanwhile (a program holding it open) is still the user's
// file: an extraction that fails puts it back with what was written, one that stands leaves no side file.
TEST_F(ZipExtractor, AReplacedFileWrittenToMeanwhileIsPutBackWhole) {
    const std::string failing =
        MakeRawZip({{"a.txt", "new"}, {"b.txt", "bee"}, {"c/bad.txt", "payload", 8, "\"crc\": 12345"}}, "fails.zip");
    const std::string standing = MakeRawZip({{"a.txt", "new"}, {"b.txt", "bee"}}, "stands.zip");
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "failed" : "stands");
        const testkit::FolderVersion old = MakeBesideTheTable(dest, {{"a.txt", "old"}}, {"a.txt", "b.txt"});
        const int held = open((dest + "/a.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(held, 0);
        struct timespec earlier[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
        ASSERT_EQ(futimens(held, earlier), 0);
        const auto step = [&](uint64_t done, uint64_t) {
            if (done == 1) {
                EXPECT_EQ(write(held, " and more", 9), 9);
            }
            return true;
        };
        if (fails) {
            EXPECT_EQ(ErrorCode([&] { ExtractZipStepwise(Win(dest), Win(failing), step); }), 1);
            EXPECT_EQ(ReadFile(dest + "/a.txt"), "old and more");
            const testkit::FolderVersion written = WithFiles(old, {{"a.txt", "old and more"}});
            EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(dest, written, written)), "");
        } else {
            EXPECT_EQ(ExtractZipStepwise(Win(dest), Win(standing), step), 1);
            EXPECT_EQ(ReadFile(dest + "/a.txt"), "new");
            EXPECT_EQ(testkit::JoinedFindings(
                          testkit::CheckExtractedFolder(dest, old, WithFiles(old, {{"a.txt", "new"}, {"b.txt", "bee"}}))),
                      "");
        }
        close(held);
        fs::remove_all(dest);
    }
}

// A pipe where an entry's file goes is no file the extraction can keep and put back: the extraction fails,
// whether its archive is sound or not, and leaves the pipe, the file it replaced before and the user's files
// of the side-name table as they were, nothing beside them.
TEST_F(ZipExtractor, APipeInAnEntrysPlaceFailsTheExtractionAndStaysAsItWas) {
    const std::vector<RawEntry> entries = {{"b.txt", "new b"}, {"a.txt", "new a"}};
    std::vector<RawEntry> failing = entries;
    failing.push_back(kBadEntry);
    const std::vector<std::string> archives = MakeRawZips({{entries, "pipe-sound.zip"}, {failing, "pipe-failing.zip"}});
    for (const std::string& archive : archives) {
        SCOPED_TRACE(archive);
        MakeBesideTheTable(dest, {{"b.txt", "old b"}}, {"a.txt", "b.txt"});
        ASSERT_EQ(mkfifo((dest + "/a.txt").c_str(), 0644), 0);
        const testkit::FolderVersion old = testkit::ReadFolderVersion(dest);
        const std::vector<std::string> oldTree = Tree(dest);
        EXPECT_EQ(ErrorCode([&] { ExtractZip(Win(dest), Win(archive)); }), 1);
        EXPECT_TRUE(fs::is_fifo(dest + "/a.txt"));
        EXPECT_EQ(Tree(dest), oldTree);
        EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(dest, old, old)), "");
    }
    fs::remove_all(dest);
}

TEST_F(ZipExtractor, AFolderEntryWhosePlaceHoldsAUsersFileFailsTheExtractionAsAFileEntryDoes) {
    for (const std::string& folderEntry : {std::string("blk/"), std::string("blk/inner/")}) {
        SCOPED_TRACE(folderEntry);
        const std::string archive = MakeRawZip({{"b.txt", "new b"}, {folderEntry, ""}}, "blocked-folder.zip");
        MakeBesideTheTable(dest, {{"b.txt", "old b"}, {"blk", "the user's file"}}, {"b.txt", "blk"});
        const testkit::FolderVersion old = testkit::ReadFolderVersion(dest);
        const std::vector<std::string> oldTree = Tree(dest);
        EXPECT_EQ(ErrorCode([&] { ExtractZip(Win(dest), Win(archive)); }), 103);
        EXPECT_EQ(Tree(dest), oldTree);
        EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(dest, old, old)), "");
        fs::remove_all(dest);
    }
}

// A folder entry fails wherever its place cannot hold the folder (a pipe, a user's file of another case, a file
// the archive wrote there first) and leaves the old version exactly; one named twice, or after a file entry
// that made it, stands; one where a link stands writes nothing through the link.
TEST_F(ZipExtractor, AFolderEntryStandsWholeOrFailsWhateverHoldsItsPlace) {
    struct Case {
        const char* what;
        std::vector<RawEntry> entries;
        std::function<void()> prepare;
        bool fails;
    };
    const std::string outside = Root() + "/outside";
    const std::vector<Case> cases = {
        {"a pipe", {{"b.txt", "new b"}, {"blk/", ""}}, [&] { ASSERT_EQ(mkfifo((dest + "/blk").c_str(), 0644), 0); }, true},
        {"a user's file of another case", {{"b.txt", "new b"}, {"blk/", ""}},
         [&] { WriteFile(dest + "/BLK", "the user's file"); }, true},
        {"a file the archive wrote first", {{"b.txt", "new b"}, {"made", "a file"}, {"made/", ""}}, [] {}, true},
        {"a file the archive wrote first, below", {{"b.txt", "new b"}, {"made", "a file"}, {"made/in/", ""}}, [] {}, true},
        {"a folder then a file of its name", {{"b.txt", "new b"}, {"made/", ""}, {"made", "a file"}}, [] {}, true},
        {"named twice", {{"b.txt", "new b"}, {"d/", ""}, {"d/", ""}, {"d/x.txt", "x"}}, [] {}, false},
        {"after a file entry that made it", {{"b.txt", "new b"}, {"d/x.txt", "x"}, {"d/", ""}, {"d/e/", ""}}, [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string archive = MakeRawZip(c.entries, "folder-place.zip");
        MakeBesideTheTable(dest, {{"b.txt", "old b"}}, {"b.txt"});
        c.prepare();
        const testkit::FolderVersion old = testkit::ReadFolderVersion(dest);
        const std::vector<std::string> oldTree = Tree(dest);
        if (c.fails) {
            EXPECT_NE(ErrorCode([&] { ExtractZip(Win(dest), Win(archive)); }), -1);
            EXPECT_EQ(Tree(dest), oldTree);
            EXPECT_EQ(testkit::JoinedFindings(testkit::CheckExtractedFolder(dest, old, old)), "");
        } else {
            EXPECT_EQ(ErrorCode([&] { ExtractZip(Win(dest), Win(archive)); }), -1);
            EXPECT_EQ(ReadFile(dest + "/d/x.txt"), "x");
            EXPECT_EQ(ReadFile(dest + "/b.txt"), "new b");
        }
        fs::remove_all(dest);
    }
    // A link in a folder entry's place: nothing goes through it.
    fs::remove_all(outside);
    fs::create_directories(outside);
    const std::string archive = MakeRawZip({{"lnk/", ""}, {"lnk/in/", ""}, {"lnk/y.txt", "y"}}, "folder-link.zip");
    MakeBesideTheTable(dest, {}, {"lnk"});
    fs::create_directory_symlink(outside, dest + "/lnk");
    ErrorCode([&] { ExtractZip(Win(dest), Win(archive)); });
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_TRUE(fs::is_symlink(dest + "/lnk"));
    fs::remove_all(dest);
    fs::remove_all(outside);
}
