// Files archives written from package-relative paths and unpacked into folders, checked with Python's
// tarfile as the independent reader and as the maker of hostile archives.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/ZTFilesArchive.h"
#include "framework/library/tests/ZipTestKit.h"
#include "testkit/PythonOracle.h"
#include "win32compat/kernel/Clock.h"

using namespace Zantor;
using namespace ziptest;

namespace {

// Runs WriteFilesArchive, WriteFilesArchiveWithProgress and ExtractFilesArchive on real files and
// checks the answer of each: 1 for done, 0 for failed, 2 for cancelled. The fixture lays out a
// small package of repeatable contents, and its Write helper archives a list of package paths to
// out.tar. What comes out is judged by exact sizes and bytes, by tarfile's listing, or by the tree
// of the folder unpacked into. Input that the writer would not make itself is built by short
// Python scripts. Tests that cancel through a progress rely on the test clock, which the fixture
// turns on before each test and off after it.
std::shared_ptr<ZTStringList> List(const std::vector<std::u16string>& paths) {
    auto list = std::make_shared<ZTStringList>();
    for (const auto& p : paths) list->push_back(std::make_shared<ZTString>(std::u16string_view(p)));
    return list;
}

// One call of the writer's callback. Phase 1 comes first with index 0, phase 2 comes for each
// listed path with an index counted from 1, and phase 3 closes with index 0; total is the length
// of the list. The defaulted comparison lets whole sequences be checked at once.
struct Report {
    int32_t phase;
    int64_t index, total;
    bool operator==(const Report&) const = default;
};

// Lines "name size uname content-hex" of each member, as tarfile reads them (names in code page 932).
std::vector<std::string> TarfileListing(const std::string& archive) {
    std::string out;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns one.
    // The script writes UTF-8 bytes straight to the output buffer, so the names do not depend on
    // the locale Python runs in.
    EXPECT_EQ(Python(R"PY(
import sys, tarfile
with tarfile.open(sys.argv[1], encoding="cp932") as t:
    for m in t.getmembers():
        data = t.extractfile(m).read() if m.isfile() else b""
        sys.stdout.buffer.write(("%s %d %s %s\n" % (m.name, m.size, m.uname, data.hex())).encode("utf-8"))
)PY", {archive}, out), 0) << out;
    // Contents arrive as hex, so a newline inside a member's data cannot split its line.
    std::vector<std::string> lines;
    std::istringstream s(out);
    for (std::string l; std::getline(s, l);) lines.push_back(l);
    return lines;
}

// Must spell bytes as Python's bytes.hex() does, since the listings are compared as text.
std::string Hex(const std::string& b) { return testkit::Hex(b.data(), b.size()); }

// Answers the cancel poll from its n-th refresh on. A progress polls at most every 50 ms: each poll
// moves the test clock past that gate, so that every refresh polls.
class CancelAt : public ZTProgress {
public:
    // An n beyond the number of polls a run makes gives a progress that does not cancel, as the
    // 1000 used below.
    explicit CancelAt(int n) : ZTProgress(1, true), m_n(n) {}
    // Counts from 1 at the first poll; PollCancel raises it before comparing.
    int polls = 0;

protected:
    bool PollCancel() override {
        // Needs the test clock that the fixture's SetUp turns on.
        w32c::clock::Advance(51);
        // With n = 3 the answers are false, false, true, and they stay true after that, so a
        // cancel is not withdrawn if the caller polls again.
        return ++polls >= m_n;
    }

private:
    int m_n;
};

// Relative paths of everything under a folder, "/" for folders.
std::set<std::string> Tree(const std::string& folder) {
    // A set, because the directory iterator gives no fixed order.
    std::set<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(folder)) {
        std::string rel = e.path().lexically_relative(folder).string();
        // is_directory() follows links, so a link to a folder would look like a folder without the
        // second test. It is listed without a slash, as "dest/linked" is in the hostile test, and
        // the iterator does not descend into it.
        if (e.is_directory() && !e.is_symlink()) rel += "/";
        out.insert(rel);
    }
    return out;
}

// Holds the package under root + "/pkg" and the archive at root + "/out.tar"; a second Write in
// the same test replaces the first archive.
class FilesArchive : public ::testing::Test {
protected:
    void SetUp() override {
        w32c::clock::EnableTestClock();
        root = Root();
        // Tests call RandomBytes again with the same size and seed to get the expected content, so
        // both must change together. The sizes also cover padding: 3000 and 700 bytes need it to
        // fill 512-byte blocks, 512 bytes need none.
        WriteFile(root + "/pkg/catalog.zip", RandomBytes(3000, 1));
        WriteFile(root + "/pkg/info.zip", RandomBytes(700, 2));
        WriteFile(root + "/pkg/data/a.png", RandomBytes(512, 3));
    }
    // cancelAt is the index of the phase 2 report that is answered with false. Those indexes begin
    // at 1, so the default 0 matches none and the run goes to its end.
    int32_t Write(const std::vector<std::u16string>& entries, std::vector<Report>* reports = nullptr,
                  int64_t cancelAt = 0) {
        return WriteFilesArchive(Win(root + "/out.tar"), List(entries), Win(root + "/pkg"), 7, 9,
                                 [&](int32_t phase, int64_t index, int64_t total, int32_t c1, int32_t c2) {
                                     // The 7 and 9 handed to the writer must come back unchanged
                                     // with each report.
                                     EXPECT_EQ(c1, 7);
                                     EXPECT_EQ(c2, 9);
                                     if (reports) reports->push_back({phase, index, total});
                                     // False stops the run before the reported entry is written:
                                     // cancelAt = 2 leaves the first entry in the archive.
                                     return !(phase == 2 && index == cancelAt);
                                 });
    }
    // Pairs with SetUp, so that a later test does not run on the stopped clock.
    void TearDown() override { w32c::clock::DisableTestClock(); }
    std::string root;
};

} // namespace

TEST_F(FilesArchive, WritesTheListedFilesInOrderUnderTheirPackageNames) {
    std::vector<Report> reports;
    ASSERT_EQ(Write({u".\\catalog.zip", u".\\info.zip", u".\\data\\a.png"}, &reports), 1);
    // One opening report, one for each of the three paths, one closing report.
    const std::vector<Report> expected = {{1, 0, 3}, {2, 1, 3}, {2, 2, 3}, {2, 3, 3}, {3, 0, 3}};
    EXPECT_EQ(reports, expected);
    const std::vector<std::string> listing = TarfileListing(root + "/out.tar");
    const std::vector<std::string> want = {
        "catalog.zip 3000 compress " + Hex(RandomBytes(3000, 1)),
        "info.zip 700 compress " + Hex(RandomBytes(700, 2)),
        "data/a.png 512 compress " + Hex(RandomBytes(512, 3)),
    };
    EXPECT_EQ(listing, want);
    const std::string bytes = ReadFile(root + "/out.tar");
    // Each member takes a 512-byte header and its content rounded up to whole blocks: 3000 becomes
    // 3072, 700 becomes 1024, 512 stays. Two zero blocks end the archive, 7168 bytes in all,
    // without filling up to tar's customary 10240-byte record.
    ASSERT_EQ(bytes.size(), 512u + 3072 + 512 + 1024 + 512 + 512 + 1024);
    EXPECT_EQ(bytes.substr(bytes.size() - 1024), std::string(1024, '\0'));
}

TEST_F(FilesArchive, DuplicatesAndFoldersAreSkippedButCounted) {
    std::vector<Report> reports;
    ASSERT_EQ(Write({u".\\info.zip", u".\\data", u".\\info.zip", u".\\data\\a.png"}, &reports), 1);
    // Four paths give four phase 2 reports, though two of them add no member, plus the opening and
    // the closing one.
    EXPECT_EQ(reports.size(), 6u);
    // Position 0 holds the phase 1 report, so position 4 is the fourth path, still counted against
    // a total of 4.
    EXPECT_EQ(reports[4], (Report{2, 4, 4}));
    const std::vector<std::string> listing = TarfileListing(root + "/out.tar");
    ASSERT_EQ(listing.size(), 2u);
    // The compared prefix runs through the blank after the size, so a longer number such as 7000
    // would not pass.
    EXPECT_EQ(listing[0].substr(0, 13), "info.zip 700 ");
    EXPECT_EQ(listing[1].substr(0, 15), "data/a.png 512 ");
}

TEST_F(FilesArchive, CancelMissingFilesAndEmptyLists) {
    // The second report is answered with false, so only catalog.zip is in the file: 512 + 3072
    // bytes.
    ASSERT_EQ(Write({u".\\catalog.zip", u".\\info.zip"}, nullptr, 2), 2);
    EXPECT_EQ(ReadFile(root + "/out.tar").size(), 512u + 3072) << "the first entry and no end blocks";

    // The missing file ends the run with 0. catalog.zip, listed after it, is not added, and what
    // was written before stays on disk.
    ASSERT_EQ(Write({u".\\info.zip", u".\\missing.bin", u".\\catalog.zip"}), 0);
    EXPECT_EQ(ReadFile(root + "/out.tar").substr(0, 8), "info.zip");
    EXPECT_EQ(ReadFile(root + "/out.tar").size(), 512u + 1024) << "only the entry before the missing one";

    // An empty list is a success and gives the two closing zero blocks alone.
    ASSERT_EQ(Write({}), 1);
    EXPECT_EQ(ReadFile(root + "/out.tar"), std::string(1024, '\0'));

    std::vector<Report> reports;
    EXPECT_EQ(WriteFilesArchive(Win(root + "/no/such/folder/out.tar"), List({u".\\info.zip"}), Win(root + "/pkg"), 0,
                                0, [&](int32_t phase, int64_t index, int64_t total, int32_t, int32_t) {
                                    reports.push_back({phase, index, total});
                                    return true;
                                }),
              0)
        << "an archive that cannot be created is a failure";
    // The opening and closing reports come even though no archive could be made, with no phase 2
    // report between them.
    EXPECT_EQ(reports, (std::vector<Report>{{1, 0, 1}, {3, 0, 1}}));
    // An empty callback gives 0 although the list and the paths are the sound ones used above.
    EXPECT_EQ(WriteFilesArchive(Win(root + "/out.tar"), List({u".\\info.zip"}), Win(root + "/pkg"), 0, 0, {}), 0);
}

TEST_F(FilesArchive, WithProgressSetsRangeAndPositionAndCancelsOnlyBeforeAFileIsAdded) {
    auto plain = std::make_shared<CancelAt>(1000);
    ASSERT_EQ(WriteFilesArchiveWithProgress(Win(root + "/out.tar"), List({u".\\catalog.zip", u".\\data\\a.png"}),
                                            Win(root + "/pkg"), plain),
              1);
    // The range is the number of listed paths and the position ends on it.
    EXPECT_EQ(plain->GetTotal(), 2);
    EXPECT_EQ(plain->GetPosition(), 2);
    EXPECT_EQ(TarfileListing(root + "/out.tar").size(), 2u);

    // Polls: range, position 1, before adding info.zip, position 2 (the folder), position 3 (the
    // duplicate), position 4, before adding a.png: the seventh poll cancels there.
    auto cancel = std::make_shared<CancelAt>(7);
    EXPECT_EQ(WriteFilesArchiveWithProgress(Win(root + "/out.tar"),
                                            List({u".\\info.zip", u".\\data", u".\\info.zip", u".\\data\\a.png"}),
                                            Win(root + "/pkg"), cancel),
              2);
    // info.zip alone, 512 + 1024 bytes: the cancel came before a.png was added, and a cancelled
    // archive gets no end blocks.
    EXPECT_EQ(ReadFile(root + "/out.tar").size(), 512u + 1024);
    // A null progress is allowed; the archive is then written without polls.
    EXPECT_EQ(WriteFilesArchiveWithProgress(Win(root + "/out.tar"), List({u".\\info.zip"}), Win(root + "/pkg"), nullptr),
              1);
}

TEST_F(FilesArchive, ExtractsIntoANewFolderAndListsWhatItWrote) {
    std::string out;
    ASSERT_EQ(Python(R"PY(
import io, sys, tarfile
with tarfile.open(sys.argv[1], "w", format=tarfile.USTAR_FORMAT) as t:
    d = tarfile.TarInfo("data"); d.type = tarfile.DIRTYPE; t.addfile(d)
    for name, data in (("catalog.xml", b"<catalog/>"), ("data/x.png", bytes(range(256)) * 5)):
        i = tarfile.TarInfo(name); i.size = len(data); t.addfile(i, io.BytesIO(data))
)PY", {root + "/made.tar"}, out), 0) << out;
    auto written = std::make_shared<ZTStringList>();
    // The folder D does not exist yet; the extraction makes it.
    ASSERT_EQ(ExtractFilesArchive(written, Win(root + "/D"), Win(root + "/made.tar"), nullptr), 1);
    EXPECT_EQ(ReadFile(root + "/D/catalog.xml"), "<catalog/>");
    std::string png;
    // The same 1280 bytes as the script's bytes(range(256)) * 5. They end halfway through a third
    // block, so padding written along with the content would show here.
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 256; ++b) png += char(b);
    EXPECT_EQ(ReadFile(root + "/D/data/x.png"), png);
    // Two and not three: the "data" folder entry is made but not listed. The paths keep the
    // archive's order.
    ASSERT_EQ(written->size(), 2u);
    EXPECT_TRUE(ResolvesToSamePath(*(*written)[0], Win(root + "/D/catalog.xml")));
    EXPECT_TRUE(ResolvesToSamePath(*(*written)[1], Win(root + "/D/data/x.png")));

    WriteFile(root + "/empty.tar", std::string(1024, '\0'));
    // The list of written files may be null. An archive of nothing but its end blocks succeeds and
    // still makes the destination.
    EXPECT_EQ(ExtractFilesArchive(nullptr, Win(root + "/E"), Win(root + "/empty.tar"), nullptr), 1);
    EXPECT_TRUE(fs::is_directory(root + "/E"));
    EXPECT_EQ(ExtractFilesArchive(nullptr, Win(root + "/F"), Win(root + "/none.tar"), nullptr), 0);
}

TEST_F(FilesArchive, ACodePage932NameSurvivesBothWays) {
    const std::string name = "\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88\xe8\xa1\xa8.txt";  // four kana/kanji
    WriteFile(root + "/pkg/" + name, "kana");
    ASSERT_EQ(Write({u".\\\u30c6\u30b9\u30c8\u8868.txt"}), 1);
    const std::string bytes = ReadFile(root + "/out.tar");
    // Four two-byte characters, ".txt" and the closing NUL make 13 bytes; the explicit length
    // keeps that NUL in the expected string. The last character's second byte is 0x5C, the
    // backslash, so a separator change made byte by byte would cut the name there.
    EXPECT_EQ(bytes.substr(0, 13), std::string("\x83\x65\x83\x58\x83\x67\x95\x5c.txt\0", 13));
    EXPECT_EQ(TarfileListing(root + "/out.tar"), std::vector<std::string>{name + " 4 compress " + Hex("kana")});
    auto written = std::make_shared<ZTStringList>();
    ASSERT_EQ(ExtractFilesArchive(written, Win(root + "/back"), Win(root + "/out.tar"), nullptr), 1);
    EXPECT_EQ(ReadFile(root + "/back/" + name), "kana");
    ASSERT_EQ(written->size(), 1u);
}

// A name the code page cannot spell is kept whole in UTF-8 (a best fit would name another file or none),
// and so is one too long for the header's fields; tarfile reads both names.
TEST_F(FilesArchive, NamesTheCodePageCannotSpellOrTheFieldsCannotHoldSurvive) {
    // The long name has 144 bytes. Even with "data" moved to the ustar prefix field it does not
    // fit the 100-byte name field.
    const std::string cafe = "caf\xc3\xa9.png", wave = "x\xef\xbd\x9ey.png", longName = std::string(140, 'l') + ".bin";
    for (const std::string& n : {cafe, wave, longName}) WriteFile(root + "/pkg/data/" + n, "bytes of " + n);
    ASSERT_EQ(Write({u".\\data\\caf\u00e9.png", u".\\data\\x\uff5ey.png",
                     u".\\data\\" + std::u16string(140, u'l') + u".bin"}),
              1);
    std::vector<std::string> expected;
    // "bytes of " has 9 characters and n.size() counts UTF-8 bytes: the é name has 9 bytes, so its
    // member has 18.
    for (const std::string& n : {cafe, wave, longName})
        expected.push_back("data/" + n + " " + std::to_string(9 + n.size()) + " compress " + Hex("bytes of " + n));
    EXPECT_EQ(TarfileListing(root + "/out.tar"), expected);
    // Starts at -1, so that the 0 checked below proves the extraction set it.
    int64_t skipped = -1;
    ASSERT_EQ(ExtractFilesArchive(nullptr, Win(root + "/back"), Win(root + "/out.tar"), nullptr, &skipped), 1);
    EXPECT_EQ(skipped, 0);
    EXPECT_EQ(Tree(root + "/back"), (std::set<std::string>{"data/", "data/" + cafe, "data/" + wave, "data/" + longName}));
    for (const std::string& n : {cafe, wave, longName}) EXPECT_EQ(ReadFile(root + "/back/data/" + n), "bytes of " + n);
}

// Each file keeps its own permission bits, but never writable by others or runnable.
TEST_F(FilesArchive, FilesKeepTheirModesUpTo0644) {
    // The archived mode is the file's own masked with 0644: 0777 becomes 644 and 0600 stays 600.
    fs::permissions(root + "/pkg/catalog.zip", fs::perms(0777));
    fs::permissions(root + "/pkg/info.zip", fs::perms(0600));
    ASSERT_EQ(Write({u".\\catalog.zip", u".\\info.zip", u".\\data\\a.png"}), 1);
    std::string out;
    ASSERT_EQ(Python(R"PY(
import sys, tarfile
with tarfile.open(sys.argv[1]) as t:
    print(" ".join("%s=%o" % (m.name, m.mode) for m in t.getmembers()))
)PY", {root + "/out.tar"}, out), 0) << out;
    // umask can be read only by setting it, so it is set to 0 and put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    char png[8];
    // a.png was created without an explicit mode, so its bits depend on the mask of the running
    // process: 644 under 022, 600 under 077.
    std::snprintf(png, sizeof png, "%o", unsigned(0666 & ~mask & 0644));
    EXPECT_EQ(out, "catalog.zip=644 info.zip=600 data/a.png=" + std::string(png) + "\n");
}

TEST_F(FilesArchive, WritingAndExtractingGiveTheSameFilesBack) {
    ASSERT_EQ(Write({u".\\catalog.zip", u".\\info.zip", u".\\data\\a.png"}), 1);
    ASSERT_EQ(ExtractFilesArchive(nullptr, Win(root + "/copy"), Win(root + "/out.tar"), nullptr), 1);
    // The trees match because the list names every file of the fixture's package. "data/" is not
    // an entry of its own; it is made on the way to a.png.
    EXPECT_EQ(Tree(root + "/copy"), Tree(root + "/pkg"));
    for (const char* f : {"/catalog.zip", "/info.zip", "/data/a.png"})
        EXPECT_EQ(ReadFile(root + "/copy" + f), ReadFile(root + "/pkg" + f)) << f;
}

TEST_F(FilesArchive, HostileEntriesWriteNothingOutsideTheDestination) {
    std::string out;
    // Links, devices and pipes are given size 0 and no data, since a tar member of those kinds is
    // followed by no content blocks. Two good files stand among the refused entries to show that
    // extraction goes on past them.
    ASSERT_EQ(Python(R"PY(
import io, sys, tarfile
def add(t, name, data=b"", kind=tarfile.REGTYPE, link=""):
    i = tarfile.TarInfo(name); i.type = kind; i.linkname = link
    i.size = len(data) if kind == tarfile.REGTYPE else 0
    t.addfile(i, io.BytesIO(data) if kind == tarfile.REGTYPE else None)
with tarfile.open(sys.argv[1], "w", format=tarfile.USTAR_FORMAT) as t:
    add(t, "../evil.txt", b"evil")
    add(t, "/abs.txt", b"abs")
    add(t, "C:/drive.txt", b"drive")
    add(t, "x:y.txt", b"stream")
    add(t, "a/../../up.txt", b"up")
    add(t, "sub/../../../deep.txt", b"deep")
    add(t, "ok1.txt", b"one")
    add(t, "trail/", b"slash")
    add(t, "dots/.../f.txt", b"dots")
    add(t, "sym", kind=tarfile.SYMTYPE, link="../../outside")
    add(t, "hard", kind=tarfile.LNKTYPE, link="ok1.txt")
    add(t, "dev", kind=tarfile.CHRTYPE)
    add(t, "fifo", kind=tarfile.FIFOTYPE)
    add(t, "good/ok2.txt", b"two")
    add(t, "linked/x.txt", b"through a folder link")
    add(t, "linkfile", b"through a file link")
)PY", {root + "/hostile.tar"}, out), 0) << out;
    // The destination lies one level below a folder of its own, so that an entry climbing out by
    // one step would appear in Tree(outside).
    const std::string outside = root + "/zone", dest = outside + "/dest";
    fs::create_directories(dest);
    fs::create_directories(root + "/elsewhere");
    WriteFile(root + "/elsewhere/target.txt", "kept");
    // Both links stand before the extraction. Were they followed, "linked/x.txt" would add a file
    // to elsewhere and "linkfile" would overwrite target.txt.
    fs::create_directory_symlink(root + "/elsewhere", dest + "/linked");
    fs::create_symlink(root + "/elsewhere/target.txt", dest + "/linkfile");
    auto written = std::make_shared<ZTStringList>();
    int64_t skipped = 0;
    // Refused entries do not fail the extraction; they show in the skipped count alone.
    EXPECT_EQ(ExtractFilesArchive(written, Win(dest), Win(root + "/hostile.tar"), nullptr, &skipped), 1);
    // Six names that climb, are absolute or hold a colon, then "trail/", the "..." folder and the
    // two entries behind links make 10. The symbolic link, hard link, device and pipe are left out
    // without being counted.
    EXPECT_EQ(skipped, 10) << "every regular file refused, none of the other kinds";
    EXPECT_EQ(Tree(outside), (std::set<std::string>{"dest/", "dest/ok1.txt", "dest/good/", "dest/good/ok2.txt",
                                                    "dest/linked", "dest/linkfile"}));
    EXPECT_EQ(Tree(root + "/elsewhere"), std::set<std::string>{"target.txt"});
    EXPECT_EQ(ReadFile(root + "/elsewhere/target.txt"), "kept");
    // The planted link must still be a link, not replaced by a regular file of the entry's
    // content.
    EXPECT_TRUE(fs::is_symlink(dest + "/linkfile"));
    EXPECT_EQ(ReadFile(dest + "/good/ok2.txt"), "two");
    EXPECT_EQ(written->size(), 2u);
    EXPECT_FALSE(fs::exists(root + "/evil.txt") || fs::exists(root + "/zone/evil.txt") || fs::exists("/abs.txt"));
}

TEST_F(FilesArchive, AForbiddenCharacterInAFolderOrFileNameSkipsThatEntryOnly) {
    std::string out;
    ASSERT_EQ(Python(R"PY(
import io, sys, tarfile
with tarfile.open(sys.argv[1], "w", format=tarfile.USTAR_FORMAT) as t:
    for name, data in (("first.txt", b"1"), ("what?/in.txt", b"q"), ("tab\there/in.txt", b"t"),
                       ("odd?.txt", b"o"), ("last/after.txt", b"2")):
        i = tarfile.TarInfo(name); i.size = len(data); t.addfile(i, io.BytesIO(data))
)PY", {root + "/forbidden.tar"}, out), 0) << out;
    const std::string dest = root + "/forbidden";
    auto written = std::make_shared<ZTStringList>();
    int64_t skipped = 0;
    EXPECT_EQ(ExtractFilesArchive(written, Win(dest), Win(root + "/forbidden.tar"), nullptr, &skipped), 1);
    // The refused entries leave no folder behind either: neither "what?" nor the one with a tab
    // appears.
    EXPECT_EQ(Tree(dest), (std::set<std::string>{"first.txt", "last/", "last/after.txt"}));
    EXPECT_EQ(written->size(), 2u);
    EXPECT_EQ(skipped, 3) << "each file left out is counted";
}

// A device name is written as no file (a folder listing would never show it), and a second entry landing
// on a file the first wrote (names the code page reads alike, or in another case) does not replace it:
// each such entry is left out and counted.
TEST_F(FilesArchive, DeviceNamesAndSecondLandingsAreLeftOutAndCounted) {
    std::string out;
    // The names are raw bytes carried through surrogateescape, so 0xE9 and 0xE8 reach the header
    // as single bytes that are no valid UTF-8.
    ASSERT_EQ(Python(R"PY(
import io, os, sys, tarfile
with tarfile.open(sys.argv[1], "w", format=tarfile.GNU_FORMAT, encoding="utf-8", errors="surrogateescape") as t:
    for name, data in ((b"caf\xe9.png", b"first"), (b"caf\xe8.png", b"second"), (b"NUL", b"n"),
                       (b"sub/aux.png", b"a"), (b"com1.log", b"c"), (b"Same.txt", b"s"), (b"SAME.TXT", b"S"),
                       (b"kept.txt", b"k")):
        i = tarfile.TarInfo(os.fsdecode(name)); i.size = len(data); t.addfile(i, io.BytesIO(data))
)PY", {root + "/landings.tar"}, out), 0) << out;
    const std::string dest = root + "/landings";
    auto written = std::make_shared<ZTStringList>();
    int64_t skipped = 0;
    EXPECT_EQ(ExtractFilesArchive(written, Win(dest), Win(root + "/landings.tar"), nullptr, &skipped), 1);
    // Left out are the second caf name, NUL, sub/aux.png, com1.log and SAME.TXT; the first caf
    // name, Same.txt and kept.txt are written.
    EXPECT_EQ(skipped, 5);
    EXPECT_EQ(written->size(), 3u);
    // Compared by content and not by name, so the test need not state how the undecodable byte is
    // spelled on disk. "second" or "S" here would mean a later entry had replaced an earlier one.
    std::set<std::string> contents;
    for (const auto& e : fs::recursive_directory_iterator(dest))
        if (e.is_regular_file()) contents.insert(ReadFile(e.path().string()));
    EXPECT_EQ(contents, (std::set<std::string>{"first", "s", "k"}));
}

TEST_F(FilesArchive, DamagedOrCutArchivesFailAndLeaveNoShortFile) {
    std::string out;
    // first.txt takes bytes 0 to 1023, so the second header starts at 1024 and its content at
    // 1536. "huge" sets the size field at offset 124 to 8 GiB less one byte and sums the header
    // again, with the checksum field counted as blanks, so that the size is its sole defect.
    // "badsum" flips a bit of the name without a new sum. The cuts fall 1000 bytes into the
    // content, 200 bytes into the header, and right after the last padded block.
    ASSERT_EQ(Python(R"PY(
import io, sys, tarfile
def archive():
    b = io.BytesIO()
    with tarfile.open(fileobj=b, mode="w", format=tarfile.USTAR_FORMAT) as t:
        for name, data in (("first.txt", b"first"), ("second.bin", bytes(3000))):
            i = tarfile.TarInfo(name); i.size = len(data); t.addfile(i, io.BytesIO(data))
    return bytearray(b.getvalue())
def resum(a, at):
    a[at+148:at+156] = b" " * 8
    a[at+148:at+155] = b"%06o\0" % sum(a[at:at+512]) + b""
    return a
d = sys.argv[1]
a = archive(); a[1024+124:1024+136] = b"77777777777\0"; open(d + "/huge.tar", "wb").write(resum(a, 1024))
a = archive(); a[1024+5] ^= 1; open(d + "/badsum.tar", "wb").write(a)
a = archive(); open(d + "/cutcontent.tar", "wb").write(a[:1024 + 512 + 1000])
a = archive(); open(d + "/cutheader.tar", "wb").write(a[:1024 + 200])
a = archive(); open(d + "/noend.tar", "wb").write(a[:1024 + 512 + 3072])
)PY", {root}, out), 0) << out;
    for (const char* name : {"huge", "badsum", "cutcontent", "cutheader", "noend"}) {
        const std::string dest = root + "/" + name;
        auto written = std::make_shared<ZTStringList>();
        // "noend" fails as well: without its closing zero blocks an archive counts as cut, even
        // when each file in it is whole.
        EXPECT_EQ(ExtractFilesArchive(written, Win(dest), Win(root + "/" + name + ".tar"), nullptr), 0) << name;
        EXPECT_EQ(ReadFile(dest + "/first.txt"), "first") << name;
        // In "noend" all 3000 bytes of second.bin are present, so the file stays and is listed
        // despite the answer 0.
        const bool complete = std::string(name) == "noend";
        EXPECT_EQ(fs::exists(dest + "/second.bin"), complete) << name << ": a short file is deleted";
        EXPECT_EQ(written->size(), complete ? 2u : 1u) << name;
    }
}

TEST_F(FilesArchive, ACancelSeenAtTheThirdFileKeepsTheFirstTwo) {
    ASSERT_EQ(Write({u".\\catalog.zip", u".\\info.zip", u".\\data\\a.png"}), 1);
    // The extraction polls once for each file here: files one and two pass, and the third poll
    // cancels.
    auto cancel = std::make_shared<CancelAt>(3);
    auto written = std::make_shared<ZTStringList>();
    // Unlike a short file, the complete files written before a cancel are kept and stay in the
    // list.
    EXPECT_EQ(ExtractFilesArchive(written, Win(root + "/C"), Win(root + "/out.tar"), cancel), 2);
    EXPECT_EQ(Tree(root + "/C"), (std::set<std::string>{"catalog.zip", "info.zip", "data/"}))
        << "the third file's folder is made before the cancel is seen";
    EXPECT_EQ(written->size(), 2u);
}
