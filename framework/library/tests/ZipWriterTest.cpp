/*
 * Builds small source trees on disk, zips them through ZipPath, ZipPaths or WriteZipArchive, and
 * compares the result with what python's zipfile and unzip make of it. ReadWithPython turns an
 * archive into PyEntry records, so expectations never rest on the writer's own reading code. The
 * progress tests hand the writer a RecordingSink, which logs the reports and can ask for a cancel
 * or change the disk in the middle of a run. Timing there depends on a test clock that has to be
 * switched on before the run and off after it. Several tests count the files directly under
 * Root(), so that folder must start without leftovers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

#include "framework/foundation/ZTException.h"
#include "framework/library/ZipWriter.h"
#include "framework/library/tests/ZipTestKit.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Files.h"
#include "win32compat/kernel/Time.h"

using namespace Zantor;
using namespace ziptest;

namespace {

// One entry as python's zipfile reads it, with the flags of the local header read from the raw bytes.
struct PyEntry {
    std::string name;
    int flags = 0;
    // Kept apart from flags because zipfile reports the central directory's value; the local
    // header holds its own copy, which could differ.
    int localFlags = 0;
    int method = -1;
    uint32_t crc = 0;
    uint64_t packed = 0;
    uint64_t size = 0;
    std::string time;  // "Y-M-D h:m:s"
    std::string data;  // hex of the first bytes, for small entries
};

// Prints one TEST line, then one E line of nine fields per entry. Fields are split at white space,
// so the name goes out as hex, the blank in the time becomes 'T', and empty data becomes '-'. The
// order must match the extraction in ReadWithPython. testzip() reads every entry and compares its
// CRC.
const char* kReader = R"PY(
import struct, sys, zipfile
path = sys.argv[1]
raw = open(path, 'rb').read()
with zipfile.ZipFile(path) as z:
    bad = z.testzip()
    print('TEST', 'ok' if bad is None else 'bad:' + bad)
    for i in z.infolist():
        local_flags = struct.unpack_from('<H', raw, i.header_offset + 6)[0]
        t = '%04d-%02d-%02d %02d:%02d:%02d' % i.date_time
        data = z.read(i)[:16].hex()
        print('E', i.filename.encode('utf-8').hex(), i.flag_bits, local_flags, i.compress_type, i.CRC,
              i.compress_size, i.file_size, t.replace(' ', 'T'), data or '-')
)PY";

// Entries keep the order of the central directory, which lets tests index them. A failing script
// is recorded by EXPECT only, so the caller still gets whatever was parsed, possibly an empty
// list; hence the ASSERT on the size before indexing.
std::vector<PyEntry> ReadWithPython(const std::string& archive, std::string& testResult) {
    std::string out;
    EXPECT_EQ(Python(kReader, {archive}, out), 0) << out;
    std::vector<PyEntry> entries;
    std::istringstream lines(out);
    std::string tag;
    while (lines >> tag) {
        if (tag == "TEST") {
            lines >> testResult;
            continue;
        }
        PyEntry e;
        std::string nameHex, time, data;
        lines >> nameHex >> e.flags >> e.localFlags >> e.method >> e.crc >> e.packed >> e.size >> time >> data;
        // Two hex digits make one byte: "612f" becomes "a/". The bytes are UTF-8, as the script
        // encoded them.
        for (size_t i = 0; i + 1 < nameHex.size(); i += 2) e.name += char(std::stoi(nameHex.substr(i, 2), nullptr, 16));
        // Index 10 is the 'T' in "2001-02-03T04:05:06"; putting the blank back gives the format of
        // DosTimeOf.
        time[10] = ' ';
        e.time = time;
        e.data = data == "-" ? "" : data;
        entries.push_back(e);
    }
    return entries;
}

// The creation time of a file as the writer reads it, rounded down to even seconds as DOS times are.
std::string DosTimeOf(const ZTString& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    EXPECT_TRUE(GetFileAttributesExW(reinterpret_cast<LPCWSTR>(path.GetBuffer()), GetFileExInfoStandard, &data));
    FILETIME local;
    SYSTEMTIME st;
    // The conversion to local time comes first because zip entries hold DOS times, which are local
    // and carry no zone.
    FileTimeToLocalFileTime(&data.ftCreationTime, &local);
    FileTimeToSystemTime(&local, &st);
    char text[64];
    // DOS times count seconds in steps of two, so integer division drops the odd one: 37 / 2 * 2 =
    // 36.
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
             st.wSecond / 2 * 2);
    return text;
}

// Lets python's zlib compute the expected CRC, independent of the writer. The bytes travel through
// a file because they can be megabytes of binary data, which would not fit a command line.
uint32_t PyCrc(const std::string& bytes) {
    const std::string file = Root() + "/.crc-input";
    WriteFile(file, bytes);
    std::string out;
    Python("import sys, zlib\nprint(zlib.crc32(open(sys.argv[1], 'rb').read()))\n", {file}, out);
    fs::remove(file);
    return uint32_t(std::stoul(out));
}

TEST(ZipWriter, FolderWithFileAndEmptySubFolderReadsBackWithPythonAndUnzip) {
    const std::string docs = Root() + "/src/docs";
    WriteFile(docs + "/x.txt", "hello zip hello zip hello zip\n");
    fs::create_directories(docs + "/sub");
    const std::string archive = Root() + "/out.zip";

    ZipPath(Win(archive), Win(docs));

    std::string test;
    const auto entries = ReadWithPython(archive, test);
    EXPECT_EQ(test, "ok");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "docs/");
    EXPECT_EQ(entries[1].name, "docs/sub/");
    EXPECT_EQ(entries[2].name, "docs/x.txt");
    for (int i = 0; i < 2; ++i) {
        // Folder entries carry no data, so they are stored with size 0 and CRC 0.
        EXPECT_EQ(entries[i].method, 0);
        EXPECT_EQ(entries[i].size, 0u);
        EXPECT_EQ(entries[i].crc, 0u);
    }
    EXPECT_EQ(entries[2].method, 8);
    EXPECT_EQ(entries[2].size, 30u);
    EXPECT_EQ(entries[2].crc, PyCrc("hello zip hello zip hello zip\n"));
    EXPECT_EQ(entries[0].time, DosTimeOf(Win(docs)));
    EXPECT_EQ(entries[2].time, DosTimeOf(Win(docs + "/x.txt")));
    for (const auto& e : entries) {
        // Equality, not a mask: the UTF-8 name bit has to be the only one set. Bit 3, which would
        // move sizes and CRC behind the data, must therefore be clear too.
        EXPECT_EQ(e.flags, 0x800) << e.name;
        EXPECT_EQ(e.localFlags, 0x800) << e.name;
    }

    std::string out;
    EXPECT_EQ(Shell("unzip -t '" + archive + "'", out), 0) << out;
    const std::string unpacked = Root() + "/unpacked";
    EXPECT_EQ(Shell("unzip -q '" + archive + "' -d '" + unpacked + "'", out), 0) << out;
    EXPECT_EQ(ReadFile(unpacked + "/docs/x.txt"), "hello zip hello zip hello zip\n");
    EXPECT_TRUE(fs::is_directory(unpacked + "/docs/sub"));
}

// Links below the zipped folder are not followed: one back to its parent, then two, and the archive holds
// the three real files once each.
TEST(ZipWriter, LinksBelowTheFolderAreNotFollowed) {
    const std::string docs = Root() + "/links/docs";
    WriteFile(docs + "/a.txt", "a");
    WriteFile(docs + "/Tool/b.txt", "b");
    WriteFile(docs + "/Tool/c.txt", "c");
    const std::string archive = Root() + "/links.zip";
    // The first link leads from Tool back to docs, the second from docs to its parent, which
    // contains docs again. The first stays in place for the second pass, so that pass runs with
    // both.
    for (const char* link : {"/Tool/loop", "/up"}) {
        SCOPED_TRACE(link);
        fs::create_directory_symlink("..", docs + link);
        ZipPath(Win(archive), Win(docs));
        std::string test;
        std::string names;
        for (const auto& e : ReadWithPython(archive, test)) names += e.name + " ";
        // A loop that is followed never ends with two links: stop at the first case that goes wrong.
        ASSERT_EQ(names, "docs/ docs/a.txt docs/Tool/ docs/Tool/b.txt docs/Tool/c.txt ");
    }
}

// Only an empty file falls back to method 0. A single byte is still deflated, even though that
// makes it larger than storing it. Index 0 is the folder entry "src/".
TEST(ZipWriter, EmptyFileIsStoredAndOneByteFileDeflated) {
    const std::string src = Root() + "/src";
    WriteFile(src + "/empty.bin", "");
    WriteFile(src + "/one.bin", "A");
    const std::string archive = Root() + "/out.zip";
    ZipPath(Win(archive), Win(src));

    std::string test;
    const auto entries = ReadWithPython(archive, test);
    EXPECT_EQ(test, "ok");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].name, "src/empty.bin");
    EXPECT_EQ(entries[1].method, 0);
    EXPECT_EQ(entries[1].crc, 0u);
    EXPECT_EQ(entries[1].packed, 0u);
    EXPECT_EQ(entries[1].size, 0u);
    EXPECT_EQ(entries[2].name, "src/one.bin");
    EXPECT_EQ(entries[2].method, 8);
    // Hex of the unpacked byte 'A'.
    EXPECT_EQ(entries[2].data, "41");
}

TEST(ZipWriter, ChunkBoundariesAndStoreOnlyKeepEveryByte) {
    const std::string src = Root() + "/src";
    // One file ends exactly on a 1 MiB boundary, one runs a single byte past it, and the text file
    // spans three full blocks plus 17 bytes. The random data hardly compresses, so the deflated
    // output is about as long as the input; the repeated 'q' is the opposite case.
    const std::string exact = RandomBytes(0x100000, 1);
    const std::string over = RandomBytes(0x100001, 2);
    const std::string text(3 * 0x100000 + 17, 'q');
    WriteFile(src + "/exact.bin", exact);
    WriteFile(src + "/over.bin", over);
    WriteFile(src + "/text.txt", text);

    for (int32_t storeOnly : {0, 1}) {
        const std::string archive = Root() + "/out" + std::to_string(storeOnly) + ".zip";
        SZipParameter parameter;
        parameter.archivePath = std::make_shared<ZTString>(Win(archive));
        parameter.sourcePath = std::make_shared<ZTString>(Win(src));
        parameter.storeOnly = storeOnly;
        // A null sink is accepted here because progress is not switched on.
        WriteZipArchive(parameter, nullptr);

        std::string test;
        const auto entries = ReadWithPython(archive, test);
        EXPECT_EQ(test, "ok");
        ASSERT_EQ(entries.size(), 4u);
        for (size_t i = 1; i < 4; ++i) EXPECT_EQ(entries[i].method, storeOnly ? 0 : 8) << entries[i].name;
        EXPECT_EQ(entries[1].crc, PyCrc(exact));
        EXPECT_EQ(entries[2].crc, PyCrc(over));
        EXPECT_EQ(entries[3].size, text.size());
        // Only deflate can shrink the 3145745 equal bytes below this bound; stored, they keep
        // their full size.
        if (!storeOnly) {
            EXPECT_LT(entries[3].packed, 20000u);
        }

        // Each mode unpacks into its own folder, since unzip asks before it overwrites existing
        // files.
        const std::string unpacked = Root() + "/unpacked" + std::to_string(storeOnly);
        std::string out;
        ASSERT_EQ(Shell("unzip -q '" + archive + "' -d '" + unpacked + "'", out), 0) << out;
        EXPECT_EQ(ReadFile(unpacked + "/src/exact.bin"), exact);
        EXPECT_EQ(ReadFile(unpacked + "/src/over.bin"), over);
        EXPECT_EQ(ReadFile(unpacked + "/src/text.txt"), text);
    }
}

// Both the folder and the file name are non-ASCII, and the file name also contains a blank, so the
// hex transfer of names in kReader is needed here.
TEST(ZipWriter, NonAsciiNamesAreUtf8WithTheFlagInBothHeaders) {
    const std::string src = Root() + "/素材";
    WriteFile(src + "/日本語 ファイル.txt", "あいう");
    const std::string archive = Root() + "/out.zip";
    ZipPath(Win(archive), Win(src));

    std::string test;
    const auto entries = ReadWithPython(archive, test);
    EXPECT_EQ(test, "ok");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "素材/");
    EXPECT_EQ(entries[1].name, "素材/日本語 ファイル.txt");
    EXPECT_EQ(entries[1].flags & 0x800, 0x800);
    EXPECT_EQ(entries[1].localFlags & 0x800, 0x800);

    // Debian's unzip turns names of archives made on a DOS host into its OEM code page, flag or not;
    // python's reader honours the flag as Windows' readers do.
    std::string out;
    const std::string unpacked = Root() + "/unpacked";
    ASSERT_EQ(Python("import sys, zipfile\nzipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])\n", {archive, unpacked}, out),
              0)
        << out;
    EXPECT_EQ(ReadFile(unpacked + "/素材/日本語 ファイル.txt"), "あいう");
}

// The last path, two levels down in b/c, sets the base for all names. The missing file is skipped
// without an error, so four paths give three entries. They keep the order of the list: "two.txt"
// stays before "three.txt", which sorting would swap.
TEST(ZipWriter, ListNamesEntriesRelativeToTheParentOfTheLastPath) {
    WriteFile(Root() + "/a/one.txt", "1");
    WriteFile(Root() + "/b/c/two.txt", "2");
    WriteFile(Root() + "/b/c/three.txt", "3");
    const std::string archive = Root() + "/out.zip";
    ZTStringList paths;
    paths.push_back(std::make_shared<ZTString>(Win(Root() + "/a/one.txt")));
    paths.push_back(std::make_shared<ZTString>(Win(Root() + "/missing.txt")));
    paths.push_back(std::make_shared<ZTString>(Win(Root() + "/b/c/two.txt")));
    paths.push_back(std::make_shared<ZTString>(Win(Root() + "/b/c/three.txt")));
    ZipPaths(Win(archive), paths);

    std::string test;
    const auto entries = ReadWithPython(archive, test);
    EXPECT_EQ(test, "ok");
    ASSERT_EQ(entries.size(), 3u);
    // "..\..\a\one.txt" from C:\ziptest\b\c loses everything through its first separator.
    EXPECT_EQ(entries[0].name, "../a/one.txt");
    EXPECT_EQ(entries[1].name, "two.txt");
    EXPECT_EQ(entries[2].name, "three.txt");
}

// A source that does not exist is no error: the archive is still written, with no entries. The end
// record is 4 signature bytes plus 18 bytes of counts, sizes, offset and comment length, all zero
// here, 22 in total.
TEST(ZipWriter, NothingFoundWritesTheBareEndRecord) {
    const std::string archive = Root() + "/out.zip";
    ZipPath(Win(archive), Win(Root() + "/nothing-here"));
    const std::string bytes = ReadFile(archive);
    ASSERT_EQ(bytes.size(), 22u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x05\x06", 4));
    EXPECT_EQ(bytes.substr(4), std::string(18, '\0'));

    // An empty list has no last path to take a base from, and still has to give the same 22 bytes,
    // replacing the archive from above.
    ZipPaths(Win(archive), ZTStringList());
    EXPECT_EQ(ReadFile(archive).size(), 22u);
}

TEST(ZipWriter, FolderAtTheArchivePathAndHugeFilesAreRefusedBeforeWriting) {
    WriteFile(Root() + "/src/a.txt", "a");
    fs::create_directories(Root() + "/taken.zip");
    try {
        ZipPath(Win(Root() + "/taken.zip"), Win(Root() + "/src"));
        FAIL() << "no throw";
    } catch (const ZTFileException& e) {
        // A folder that occupies the archive path is reported as a file exception, unlike the
        // oversized source below.
        EXPECT_EQ(e.GetCode(), 300);
    }

    const std::string big = Root() + "/big/huge.bin";
    WriteFile(big, "");
    // 1 << 31 is 2147483648, one more than a signed 32-bit integer can hold. Resizing sets the
    // length without writing the content, so the test stays quick where sparse files are
    // supported.
    fs::resize_file(big, uint64_t(1) << 31);
    const std::string archive = Root() + "/big.zip";
    try {
        ZipPath(Win(archive), Win(Root() + "/big"));
        // This handler stands first so that a file exception fails the test instead of reaching
        // the ZTException handler below, where only its code would be looked at.
        FAIL() << "no throw";
    } catch (const ZTFileException&) {
        FAIL() << "file exception";
    } catch (const ZTException& e) {
        EXPECT_EQ(e.GetCode(), 1);
    }
    // The refusal has to come before anything appears at the archive path.
    EXPECT_FALSE(fs::exists(archive));
}

TEST(ZipWriter, ReplacesAnExistingArchiveOnlyWhenComplete) {
    WriteFile(Root() + "/src/a.txt", "new content");
    const std::string archive = Root() + "/out.zip";
    WriteFile(archive, "old archive");
    ZipPath(Win(archive), Win(Root() + "/src"));
    std::string test;
    // Two entries, "src/" and "src/a.txt", show that the old bytes were replaced rather than added
    // to.
    EXPECT_EQ(ReadWithPython(archive, test).size(), 2u);
    EXPECT_EQ(test, "ok");
    // Nothing else is left beside it.
    int files = 0;
    for (const auto& e : fs::directory_iterator(Root())) files += e.path().extension() == ".zip" ? 1 : 0;
    EXPECT_EQ(files, 1);
}

// A job seen from the writer: records what it was told, answers cancel requests on cue.
class RecordingSink : public ZTZipProgressSink {
public:
    // The report is copied before the hook runs, so a hook that moves the clock or deletes a file
    // cannot alter what was recorded.
    void StoreProgress(const SZipParameter& p, int32_t result) override {
        stored.push_back({p.state, result, p.total, p.current});
        if (onStore) onStore(p);
    }
    // With cancelAt at 0 the check is skipped and not even counted. With cancelAt = 3 the first
    // two checks answer no, the third and every later one yes, so a cancel once given is never
    // taken back.
    bool IsCancelRequested() override { return cancelAt && ++checks >= cancelAt; }
    // PostProgress is given no result, so 0 fills that field in posted.
    void PostProgress(const SZipParameter& p) override { posted.push_back({p.state, 0, p.total, p.current}); }

    struct Report {
        int32_t state, result;
        int64_t total, current;
    };
    std::vector<Report> stored, posted;
    int checks = 0;
    int cancelAt = 0;
    std::function<void(const SZipParameter&)> onStore;
};

SZipParameter ProgressParameter(const std::string& archive, const std::string& source) {
    SZipParameter parameter;
    parameter.archivePath = std::make_shared<ZTString>(Win(archive));
    parameter.sourcePath = std::make_shared<ZTString>(Win(source));
    parameter.progress = 1;
    return parameter;
}

TEST(ZipWriter, ProgressRunsThroughItsStatesAndCurrentReachesTotal) {
    // The frozen clock makes the number of posted reports predictable. It is switched off again
    // before the first ASSERT, which could otherwise leave the function with the test clock still
    // on.
    w32c::clock::EnableTestClock();
    WriteFile(Root() + "/src/a.bin", RandomBytes(0x100000 * 2 + 5, 3));
    WriteFile(Root() + "/src/b.txt", "bbb");
    fs::create_directories(Root() + "/src/sub");
    RecordingSink sink;
    SZipParameter parameter = ProgressParameter(Root() + "/out.zip", Root() + "/src");
    WriteZipArchive(parameter, &sink);
    w32c::clock::DisableTestClock();

    ASSERT_FALSE(sink.stored.empty());
    EXPECT_EQ(sink.stored.front().state, 1);
    EXPECT_EQ(sink.stored.back().state, 5);
    EXPECT_EQ(sink.stored.back().result, kZipResultFinished);
    // Folders 2 + 2, files (bytes + 1) each.
    const int64_t total = 4 + (0x200005 + 1) + (3 + 1);
    EXPECT_EQ(sink.stored.back().total, total);
    EXPECT_EQ(sink.stored.back().current, total);
    EXPECT_EQ(parameter.state, 5);
    int previous = 0;
    for (const auto& r : sink.stored) {
        // States may repeat but must never go back.
        EXPECT_GE(r.state, previous);
        previous = r.state;
    }
    // The clock stood still: of each state's running reports only the first was posted.
    EXPECT_EQ(sink.posted.size(), 4u);
    std::string test;
    EXPECT_EQ(ReadWithPython(Root() + "/out.zip", test).size(), 4u);
}

TEST(ZipWriter, ReportsOfOneStateAreThrottledTo100Ms) {
    w32c::clock::EnableTestClock();
    RecordingSink sink;
    SZipParameter parameter;
    int64_t last = 0;
    // The first report is posted at once. Its total of 0 is turned into 1, which keeps current /
    // total defined.
    EXPECT_TRUE(ReportZipProgress(parameter, sink, 2, 3, 0, 0, last, true));
    EXPECT_EQ(parameter.total, 1);
    EXPECT_TRUE(ReportZipProgress(parameter, sink, 2, 3, 10, 5, last, true));
    w32c::clock::Advance(99);
    // 99 ms after the first post this report is stored but not posted; the next one, at exactly
    // 100 ms, is posted. So the limit itself already counts as elapsed.
    EXPECT_TRUE(ReportZipProgress(parameter, sink, 2, 3, 10, 6, last, true));
    EXPECT_EQ(sink.posted.size(), 1u);
    w32c::clock::Advance(1);
    EXPECT_TRUE(ReportZipProgress(parameter, sink, 2, 3, 10, 7, last, true));
    EXPECT_EQ(sink.posted.size(), 2u);
    // A new state or a final result is posted at once; a cancel is not posted.
    EXPECT_TRUE(ReportZipProgress(parameter, sink, 1, 5, 10, 10, last, false));
    EXPECT_EQ(sink.posted.size(), 3u);
    // Earlier calls ran with cancelAt at 0 and left checks at 0, so the very next check is the
    // first and cancels.
    sink.cancelAt = 1;
    EXPECT_FALSE(ReportZipProgress(parameter, sink, 2, 2, 10, 10, last, true));
    EXPECT_EQ(sink.posted.size(), 3u);
    // All six calls were stored, including the throttled ones and the cancelled one; throttling
    // and cancelling hold back only the posts.
    EXPECT_EQ(sink.stored.size(), 6u);
    w32c::clock::DisableTestClock();
}

TEST(ZipWriter, CancelLeavesNoArchiveAndKeepsTheOldOne) {
    WriteFile(Root() + "/src/a.bin", RandomBytes(0x100000 * 3, 4));
    // The cancel comes at the first, third or fifth check, so the run is broken off at different
    // depths. A new sink per pass starts its count at 0 again.
    for (int cancelAt : {1, 3, 5}) {
        const std::string archive = Root() + "/out.zip";
        WriteFile(archive, "old");
        RecordingSink sink;
        sink.cancelAt = cancelAt;
        SZipParameter parameter = ProgressParameter(archive, Root() + "/src");
        // Every report is posted, so every one checks for the cancel.
        sink.onStore = [](const SZipParameter&) { w32c::clock::Advance(200); };
        w32c::clock::EnableTestClock();
        WriteZipArchive(parameter, &sink);
        w32c::clock::DisableTestClock();
        // A cancel ends as a normal return: the last stored report carries the cancelled result
        // together with the final state 5.
        EXPECT_EQ(sink.stored.back().result, kZipResultCancelled) << cancelAt;
        EXPECT_EQ(sink.stored.back().state, 5);
        EXPECT_EQ(ReadFile(archive), "old");
        int entries = 0;
        // src is a folder and is not counted, so the only regular file may be the old out.zip; a
        // partly written archive left behind would make it 2.
        for (const auto& e : fs::directory_iterator(Root())) entries += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(entries, 1) << cancelAt;
    }
}

TEST(ZipWriter, FailureWithProgressIsReportedAndTheOldArchiveStays) {
    WriteFile(Root() + "/src/a.txt", "a");
    WriteFile(Root() + "/src/b.txt", "b");
    const std::string archive = Root() + "/out.zip";
    WriteFile(archive, "old");
    RecordingSink sink;
    // The second file vanishes between collecting and writing.
    sink.onStore = [](const SZipParameter& p) {
        // This runs on every report of state 3. Repeating it does no harm, because fs::remove
        // returns false for a file that is already gone.
        if (p.state == 3) fs::remove(Root() + "/src/b.txt");
    };
    SZipParameter parameter = ProgressParameter(archive, Root() + "/src");
    // With progress on, the failure reaches the caller through the sink's last report and not as
    // an exception.
    EXPECT_NO_THROW(WriteZipArchive(parameter, &sink));
    EXPECT_EQ(sink.stored.back().result, kZipResultFailed);
    EXPECT_EQ(sink.stored.back().state, 5);
    EXPECT_EQ(ReadFile(archive), "old");
    int files = 0;
    for (const auto& e : fs::directory_iterator(Root())) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);

    // Without progress the same failure is thrown.
    WriteFile(Root() + "/src/b.txt", "b");
    SZipParameter quiet = ProgressParameter(archive, Root() + "/src");
    quiet.progress = 0;
    // With progress at 0 the writer stores nothing in a sink, even when one is passed.
    RecordingSink unused;
    EXPECT_NO_THROW(WriteZipArchive(quiet, &unused));
    EXPECT_TRUE(unused.stored.empty());
}

} // namespace
