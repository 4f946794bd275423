// The tar archive against GNU tar and Python's tarfile, both ways, and against damaged headers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/library/q4t/TarArchive.h"
#include "testkit/Q4TOracle.h"
#include "testkit/TempPrefix.h"

namespace fs = std::filesystem;
using Q4T::TarArchive;
using q4ttest::PatternBytes;

namespace {

// One file to archive, as a test hands it over. Folder names in it are parted by backslashes, the
// form AddFile turns into slashes by default.
struct Entry {
    std::string name, content;
};

// Builds a whole archive in memory: one TarArchive adds the entries in order, then Finish closes
// the archive once. The checks are EXPECT, since a fatal ASSERT needs a function that returns
// void. A failed add therefore still returns the bytes written so far.
std::string Archive(const std::vector<Entry>& entries, const char* user = "compress", int64_t time = 1700000000) {
    std::ostringstream out;
    TarArchive tar;
    for (const Entry& e : entries) {
        std::istringstream in(e.content);
        EXPECT_TRUE(tar.AddFile(user, e.name, in, out, time)) << e.name;
    }
    EXPECT_TRUE(tar.Finish(out));
    return out.str();
}

// The outcome of one ReadNextEntry call. The tests expect 1 for a file, 2 for an entry that is
// passed over (folder, link), 0 for the end of the archive and -1 for damage. The content is
// filled only for 1.
struct Read {
    int result;
    std::string name, content;
    unsigned size;
};

// Reads until a result other than 1 or 2 and stores that last result too. The list is therefore
// never empty, which lets tests call front() and back() directly, and an intact archive of two
// files gives three elements: 1, 1, 0.
std::vector<Read> ReadAll(const std::string& archive) {
    std::istringstream in(archive);
    std::vector<Read> out;
    TarArchive tar;
    for (;;) {
        Read r{0, {}, {}, 0};
        // The size comes out of the header here and has to go into ExtractEntry before the next
        // header is read. After a result of 2 nothing is extracted, so the reader itself must find
        // its way to the following header.
        r.result = tar.ReadNextEntry(in, r.name, r.size);
        if (r.result == 1) {
            std::ostringstream content;
            EXPECT_EQ(tar.ExtractEntry(in, content, r.size), 1) << r.name;
            r.content = content.str();
        }
        out.push_back(r);
        if (r.result != 1 && r.result != 2) return out;
    }
}

std::string Field(const std::string& archive, size_t at, size_t n) { return archive.substr(at, n); }

// The parent folders are made first because ofstream does not create them. The stream is a
// temporary that closes at the end of its statement, so the bytes are on file before an outside
// program opens the path.
void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Returns the status of std::system, 0 when the command succeeded. Both output streams are thrown
// away. Callers put paths in single quotes, so a path must not hold a single quote itself.
int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// A header with a correct checksum over what the caller put in.
std::string Header(const std::string& name, const std::string& size, char type) {
    // Fields that are not set below stay NUL. Each replace here swaps a stretch for one of equal
    // length, which keeps the block at 512 bytes and the later offsets right.
    std::string b(512, '\0');
    b.replace(0, name.size(), name);
    b.replace(124, size.size(), size);
    b[156] = type;
    b.replace(257, 6, std::string("ustar\0", 6));
    // The tar checksum is taken with its own eight bytes counted as spaces, so they are filled
    // before the sum is made.
    b.replace(148, 8, "        ");
    unsigned sum = 0;
    for (unsigned char c : b) sum += c;
    char text[8];
    // Six octal digits are enough: 512 bytes of 255 add up to 130560, octal 376700. Digits and a
    // NUL cover seven bytes, and the eighth keeps the space from the fill above.
    std::snprintf(text, sizeof text, "%06o", sum);
    b.replace(148, 7, std::string(text, 6) + '\0');
    return b;
}

} // namespace

// Checks raw offsets of the written bytes, without the reader, so that a mistake shared by writer
// and reader cannot hide.
TEST(TarArchive, BlockSizesAndHeaderFields) {
    const std::string empty = Archive({{"e.txt", ""}});
    ASSERT_EQ(empty.size(), 512u + 1024u);
    EXPECT_EQ(Field(empty, 124, 12), std::string("00000000000\0", 12));
    EXPECT_EQ(Field(empty, 100, 8), std::string("0000644\0", 8)) << "readable by all, writable by the owner, run by none";
    // User and group number, eight bytes each. The literal is split in two because "\0" directly
    // followed by digits would be taken as one longer octal escape; the explicit length keeps the
    // NULs inside the string.
    EXPECT_EQ(Field(empty, 108, 16), std::string("0000000\0" "0000000\0", 16));
    EXPECT_EQ(Field(empty, 136, 12), std::string("14524770400\0", 12)) << "1700000000 in octal";
    EXPECT_EQ(Field(empty, 156, 1), "0");
    EXPECT_EQ(Field(empty, 257, 8), std::string("ustar\0" "00", 8));
    EXPECT_EQ(Field(empty, 265, 9), std::string("compress\0", 9));

    const std::string two = Archive({{"a", "x"}, {"b", "yz"}});
    // Each entry takes a header block and one padded content block, so two entries make 2048
    // bytes, and the two zero blocks of the end add 1024.
    ASSERT_EQ(two.size(), 4 * 512u + 1024u);
    EXPECT_EQ(two[512], 'x');
    EXPECT_EQ(two.substr(513, 511), std::string(511, '\0'));
    EXPECT_EQ(two[1024], 'b') << "the next entry starts 1,024 bytes after the first";

    // 600 bytes of content round up to two blocks: 512 + 1024 + 1024 = 2560.
    EXPECT_EQ(Archive({{"six", PatternBytes(600, 1)}}).size(), 2560u);
}

TEST(TarArchive, NamesUsersAndTimesAsStored) {
    const std::string a = Archive({{"data\\sub\\file.bin", "1"}}, "a user name longer than thirty-one bytes", 0x1'0000'0009LL);
    EXPECT_EQ(Field(a, 0, 18), std::string("data/sub/file.bin\0", 18));
    // The field has 32 bytes, so the name is cut to 31 and the last byte stays NUL.
    EXPECT_EQ(Field(a, 265, 32), std::string("a user name longer than thirty-", 31) + '\0');
    // 0x100000009 loses its top bit and leaves 9, which is 11 in octal.
    EXPECT_EQ(Field(a, 136, 12), std::string("00000000011\0", 12)) << "low 32 bits of the time";
    const std::vector<Read> back = ReadAll(a);
    ASSERT_EQ(back.size(), 2u);
    // Stored with slashes, read back with backslashes: the reader undoes the writer's change.
    EXPECT_EQ(back[0].name, "data\\sub\\file.bin");
    EXPECT_EQ(back[1].result, 0);
    const std::string none = Archive({{"n", "1"}}, nullptr);
    // A null user is allowed and leaves the field all NUL.
    EXPECT_EQ(Field(none, 265, 32), std::string(32, '\0'));
}

// The name is 120 + 1 + 90 = 211 bytes, too long for the 100-byte name field. It is split at a
// separator: the folder goes to the prefix field at 345, the rest to the name field at 0, and the
// separator itself is stored in neither.
TEST(TarArchive, LongNamesUseThePrefixFieldAndALongNameEntryBeyondIt) {
    const std::string folder(120, 'f'), leaf(90, 'l');
    const std::string name = folder + "\\" + leaf;
    const std::string a = Archive({{name, "long"}});
    EXPECT_EQ(Field(a, 345, 121), folder + '\0');
    EXPECT_EQ(Field(a, 0, 91), leaf + '\0');
    const std::vector<Read> back = ReadAll(a);
    EXPECT_EQ(back[0].name, name);
    EXPECT_EQ(back[0].content, "long");

    // Names the two fields cannot hold: a long-name entry before the file carries them whole.
    for (const std::string& longName : {std::string(101, 'n'), std::string(156, 'p') + "\\" + std::string(10, 'n'),
                                       std::string(10, 'p') + "\\" + std::string(101, 'n'),
                                       std::string(300, 'q') + "\\" + std::string(5, 'r')}) {
        // The four names fail to fit in different ways: 101 bytes with no separator to split at, a
        // folder of 156 where the prefix holds 155, a last part of 101 where the name field holds
        // 100, and a folder of 300.
        const std::string archive = Archive({{longName, "x"}, {"after", "y"}});
        EXPECT_EQ(Field(archive, 156, 1), "L") << longName.size();
        const std::vector<Read> r = ReadAll(archive);
        // Two files and the end. The long-name entry is not reported as an entry of its own.
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0].name, longName);
        EXPECT_EQ(r[0].content, "x");
        EXPECT_EQ(r[1].name, "after") << "the long name applies to its own entry only";
    }
    TarArchive tar;
    std::istringstream in("x");
    std::ostringstream out;
    // An empty name is refused before a single byte is written, so the archive is left as it was.
    EXPECT_FALSE(tar.AddFile("u", std::string(), in, out, 0));
    EXPECT_EQ(out.str(), "");
}

namespace {

// Names that no code page spells whole, long ones among them, in UTF-8.
const std::vector<std::string> kUtf8Names = {
    "caf\xc3\xa9.png", "caf\xc3\xa8.png", "\xed\x95\x9c.png", "x\xe3\x80\x9cy.png", "x\xe2\x88\x92y.png",
    "x\xe2\x80\x96y.png", "x\xc2\xa2y.png", "x\xef\xbd\x9ey.png", "\xef\xbf\xbd.png", "dir/x\xc2\xa3y.png",
    "plain.txt", std::string(120, 'a') + ".bin",
    [] {
        std::string n;
        for (int i = 0; i < 51; ++i) n += "\xe3\x81\x82";  // 51 hiragana: 153 bytes
        // 5 + 153 + 1 + 153 + 4 = 316 bytes. Neither part fits its field: the folder has 158 bytes
        // against 155, the last part 157 against 100.
        return "deep/" + n + "/" + n + ".png";
    }(),
};

// Like Archive, but through SFile, which can mark a name as UTF-8. Each file differs in length and
// pattern by its index, so content that lands under the wrong name is noticed.
std::string Utf8Archive(const std::vector<std::string>& names) {
    std::ostringstream out;
    TarArchive tar;
    tar.SetNamesUseSlashes(true);
    for (size_t i = 0; i < names.size(); ++i) {
        TarArchive::SFile file;
        file.name = names[i];
        file.nameIsUtf8 = true;
        file.time = 1700000000;
        std::istringstream in(PatternBytes(100 + i, int(i)));
        EXPECT_TRUE(tar.AddFile("compress", file, in, out)) << names[i];
    }
    EXPECT_TRUE(tar.Finish(out));
    return out.str();
}

} // namespace

// One archive is read three ways: by TarArchive, by Python's tarfile and by the tar command.
// Agreement of all three shows that the records follow the format, not just that the writer and
// reader here match.
TEST(TarArchive, Utf8NamesRoundTripThroughPaxRecords) {
    const std::string archive = Utf8Archive(kUtf8Names);
    {
        std::istringstream in(archive);
        TarArchive tar;
        for (size_t i = 0; i < kUtf8Names.size(); ++i) {
            std::string name;
            unsigned size = 0;
            ASSERT_EQ(tar.ReadNextEntry(in, name, size), 1) << i;
            std::string expected = kUtf8Names[i];
            // The names went in with slashes, but the reader gives backslashes.
            std::replace(expected.begin(), expected.end(), '/', '\\');
            EXPECT_EQ(name, expected);
            const bool plain = kUtf8Names[i] == "plain.txt";
            // NameIsUtf8 speaks of the entry read last. The name of 120 letters and ".bin" is
            // ASCII too, yet it needs a record: 124 bytes exceed the name field and it has no
            // folder to split off.
            EXPECT_EQ(tar.NameIsUtf8(), !plain) << "an ASCII name that fits needs no record: " << i;
            std::ostringstream content;
            ASSERT_EQ(tar.ExtractEntry(in, content, size), 1);
            EXPECT_EQ(content.str(), PatternBytes(100 + i, int(i)));
        }
        std::string name;
        unsigned size = 0;
        EXPECT_EQ(tar.ReadNextEntry(in, name, size), 0);
    }
    const std::string dir = testkit::CurrentPrefix() + "/pax";
    WriteFile(dir + "/ours.tar", archive);
    // The script prints names as hex, so the encoding of the console cannot alter them on the way
    // back.
    const std::vector<std::string> listed = testkit::RunPython(R"PY(
import sys, tarfile
with tarfile.open(sys.stdin.readline().strip()) as t:
    for m in t.getmembers():
        data = t.extractfile(m).read()
        print(m.name.encode("utf-8").hex(), len(data), data[:4].hex(), m.type.decode())
)PY", {dir + "/ours.tar"});
    ASSERT_EQ(listed.size(), kUtf8Names.size());
    for (size_t i = 0; i < kUtf8Names.size(); ++i) {
        const std::string content = PatternBytes(100 + i, int(i));
        EXPECT_EQ(listed[i], testkit::Hex(kUtf8Names[i].data(), kUtf8Names[i].size()) + " " +
                                 std::to_string(content.size()) + " " + testkit::Hex(content.data(), 4) + " 0");
    }
    fs::create_directories(dir + "/out");
    ASSERT_EQ(Shell("tar -C '" + dir + "/out' -xf '" + dir + "/ours.tar'"), 0);
    for (size_t i = 0; i < kUtf8Names.size(); ++i)
        EXPECT_EQ(ReadFile(dir + "/out/" + kUtf8Names[i]), PatternBytes(100 + i, int(i))) << i;
}

// What tarfile writes in its two long-name forms (pax, GNU) reads back; a damaged pax record is damage.
TEST(TarArchive, LongAndUtf8NamesOfOtherWritersReadBack) {
    const std::string dir = testkit::CurrentPrefix() + "/other";
    fs::create_directories(dir);
    const std::vector<std::string> made = testkit::RunPython(R"PY(
import io, sys, tarfile
d = sys.stdin.readline().strip()
names = ["caf\u00e9.png", "x\u301cy/" + "\u3042" * 60 + ".png", "a" * 150 + "/" + "b" * 120]
for fmt, tag in ((tarfile.PAX_FORMAT, "pax"), (tarfile.GNU_FORMAT, "gnu")):
    with tarfile.open(d + "/" + tag + ".tar", "w", format=fmt, encoding="utf-8") as t:
        for i, n in enumerate(names):
            data = bytes([i]) * (i + 3)
            info = tarfile.TarInfo(n); info.size = len(data); t.addfile(info, io.BytesIO(data))
print("ok")
)PY", {dir});
    // Stops here if the script failed, before archives that were never written are opened.
    ASSERT_EQ(made, std::vector<std::string>{"ok"});
    // The accented letter is the single character U+00E9, bytes c3 a9, the same one the script
    // writes.
    const std::string nfd = "caf\xc3\xa9.png";
    std::string hira;
    for (int i = 0; i < 60; ++i) hira += "\xe3\x81\x82";
    const std::vector<std::string> names = {nfd, "x\xe3\x80\x9cy\\" + hira + ".png",
                                            std::string(150, 'a') + "\\" + std::string(120, 'b')};
    for (const char* tag : {"pax", "gnu"}) {
        SCOPED_TRACE(tag);
        const std::vector<Read> back = ReadAll(ReadFile(dir + "/" + tag + ".tar"));
        ASSERT_EQ(back.size(), names.size() + 1);
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(back[i].result, 1);
            EXPECT_EQ(back[i].name, names[i]);
            // Matches the script: entry 2 holds five bytes of value 2.
            EXPECT_EQ(back[i].content, std::string(i + 3, char(i)));
        }
        EXPECT_EQ(back.back().result, 0);
    }
    // A pax record whose length runs past its body, one with no "=", a size no 64-bit count holds.
    const auto octal = [](size_t n) {
        char text[16];
        std::snprintf(text, sizeof text, "%011o", unsigned(n));
        return std::string(text);
    };
    // Only the named fault is present in each body. "8 pathx\n" is indeed 8 bytes long and just
    // lacks the "=", while the 32 and 29 are the true lengths of their records. Twenty nines
    // already exceed the largest unsigned 64-bit number, which is near 1.8 times 10 to the 19th.
    for (const std::string& body : {std::string("99 path=x\n"), std::string("8 pathx\n"),
                                    "32 size=" + std::string(23, '9') + "\n",
                                    "29 size=" + std::string(20, '9') + "\n"}) {
        // Everything around the record is valid: true checksums, padding to a full block, an empty
        // file and the end blocks. The -1 can then come only from the record.
        const std::string bad = Header("././@PaxHeader", octal(body.size()), 'x') + body +
                                std::string(512 - body.size(), '\0') + Header("f", "0", '0') + std::string(1024, '\0');
        EXPECT_EQ(ReadAll(bad).front().result, -1) << body;
    }
    // A name record with no entry after it.
    const std::string body = "10 path=x\n";
    // The record itself is sound, 10 bytes as it says, and 502 NULs fill its block. Reaching the
    // end blocks while a name still waits for its entry counts as damage, not as an ordinary end.
    EXPECT_EQ(ReadAll(Header("././@PaxHeader", octal(body.size()), 'x') + body + std::string(502, '\0') +
                      std::string(1024, '\0'))
                  .front()
                  .result,
              -1);
}

namespace {

// Claims a length of 4 GiB without holding the bytes.
class HugeBuffer : public std::streambuf {
protected:
    // Answers the seek to the end and the question for the position, which is how a stream's
    // length is measured. Seeking to the end gives 4294967296, one more than a 32-bit count holds.
    pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode) override {
        m_pos = dir == std::ios::end ? (off_type(1) << 32) + off : dir == std::ios::cur ? m_pos + off : off;
        return pos_type(m_pos);
    }
    pos_type seekpos(pos_type pos, std::ios::openmode) override { return pos_type(m_pos = off_type(pos)); }

private:
    off_type m_pos = 0;
};

// Takes the first n bytes, then refuses every write.
class FullBuffer : public std::streambuf {
public:
    explicit FullBuffer(size_t room) : m_room(room) {}

protected:
    // Reached for single characters, since the buffer has no put area. The room is tested before
    // it is lowered, so the unsigned count does not wrap below zero.
    int_type overflow(int_type c) override { return m_room > 0 && m_room-- ? c : traits_type::eof(); }
    // Block writes come here. Returning fewer than n makes ostream::write set badbit. With a room
    // of 600, a write of 512 leaves 88, and another of 512 takes just 88 and fails.
    std::streamsize xsputn(const char*, std::streamsize n) override {
        const std::streamsize put = std::min<std::streamsize>(n, std::streamsize(m_room));
        m_room -= size_t(put);
        return put;
    }

private:
    size_t m_room;
};

} // namespace

TEST(TarArchive, FailedAddsAndFinishesAnswerFalse) {
    TarArchive tar;
    {
        HugeBuffer huge;
        std::istream in(&huge);
        std::ostringstream out;
        EXPECT_FALSE(tar.AddFile("u", "big", in, out, 0));
        EXPECT_EQ(out.str(), "");
    }
    // The entry needs 512 + 1024 = 1536 bytes. The rooms run out at the start, inside the header,
    // in the first content block and in the second.
    for (size_t room : {0u, 100u, 600u, 1500u}) {
        FullBuffer full(room);
        std::ostream out(&full);
        std::istringstream in(PatternBytes(1000, 2));
        EXPECT_FALSE(tar.AddFile("u", "f", in, out, 0)) << room;
    }
    // The end takes 1024 bytes, so a room of 1000 is too small by 24.
    FullBuffer full(1000);
    std::ostream out(&full);
    EXPECT_FALSE(tar.Finish(out));
    std::ostringstream bad;
    bad.setstate(std::ios::badbit);
    EXPECT_FALSE(tar.Finish(bad));
    std::istringstream in("x");
    EXPECT_FALSE(tar.AddFile("u", "f", in, bad, 0));
}

TEST(TarArchive, DamagedHeadersAndTheEnd) {
    std::string a = Archive({{"a.txt", "abc"}, {"b.txt", "defg"}});
    EXPECT_EQ(ReadAll(a).back().result, 0);
    for (size_t at : {0u, 100u, 124u, 150u, 300u, 511u}) {
        std::string changed = a;
        // The second header starts at 1024, after one header and one content block. Flipping the
        // lowest bit changes a byte by one and thus the sum, wherever it lies in the header;
        // offset 150 hits the stored checksum itself.
        changed[512 + 512 + at] ^= 0x01;
        const std::vector<Read> back = ReadAll(changed);
        ASSERT_EQ(back.size(), 2u) << at;
        EXPECT_EQ(back[1].result, -1) << at;
    }
    const std::vector<Read> cut = ReadAll(a.substr(0, 1024 + 300));
    EXPECT_EQ(cut.back().result, -1) << "a header cut short";
    EXPECT_EQ(ReadAll(a.substr(0, 1024)).back().result, -1) << "no end block";
    // The checksum field read as zero over a block that is not all zeros.
    std::string zeroSum(512, '\0');
    zeroSum[0] = 'x';
    EXPECT_EQ(ReadAll(zeroSum + std::string(1024, '\0')).front().result, -1);
    // Sizes that no 32-bit count holds.
    EXPECT_EQ(ReadAll(Header("big", "77777777777", '0')).front().result, -1);
    std::string binary = Header("bin", "", '0');
    // The high bit in the first size byte marks GNU tar's binary form for large sizes. The reader
    // is expected to refuse the form itself, as the number here is zero.
    binary[124] = char(0x80);
    // The size byte changed after Header had summed the block. Without a new checksum the block
    // would be refused for its sum, and the size would go untested.
    binary.replace(148, 8, "        ");
    unsigned sum = 0;
    for (unsigned char c : binary) sum += c;
    char text[8];
    std::snprintf(text, sizeof text, "%06o", sum);
    binary.replace(148, 7, std::string(text, 6) + '\0');
    EXPECT_EQ(ReadAll(binary).front().result, -1);
    // An entry whose content is cut short.
    std::istringstream in(a.substr(0, 512 + 2));
    TarArchive tar;
    std::string name;
    unsigned size = 0;
    // The header is whole and promises three bytes; only two follow, so the failure shows up in
    // ExtractEntry.
    ASSERT_EQ(tar.ReadNextEntry(in, name, size), 1);
    std::ostringstream out;
    EXPECT_EQ(tar.ExtractEntry(in, out, size), -1);
    // What could be read has already been passed on, so a caller has to discard its output after a
    // -1.
    EXPECT_EQ(out.str(), "ab");
}

// The header sum adds bytes as unsigned values. With a signed char, 0xe3 would count as -29
// instead of 227, and sums of such names would differ.
TEST(TarArchive, HighBytesInNamesPassTheChecksum) {
    const std::string utf8 = "\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88.txt";
    // Holds 0x5c twice: once as the separator and once as the second byte of a character. Both
    // become slashes when written and both turn back when read.
    const std::string sjis = "\x83\x65\x83\x58\x83\x67\\\x95\x5c.txt";
    const std::vector<Read> back = ReadAll(Archive({{utf8, "u"}, {sjis, "s"}}));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].name, utf8);
    EXPECT_EQ(back[1].name, sjis) << "a trail byte 0x5c of code page 932 reads back as it was";
    EXPECT_EQ(back[1].content, "s");
}

TEST(TarArchive, GnuTarAndTarfileReadWhatWeWrite) {
    const std::string dir = testkit::CurrentPrefix() + "/tar";
    fs::create_directories(dir + "/out");
    const std::string longName = std::string(120, 'd') + "\\" + std::string(60, 'n') + ".bin";
    // The sizes cover a partly filled last block (3000), exactly one block without padding (512),
    // no content at all, and many blocks (70000). The long name has 185 bytes and is split over
    // the two name fields.
    const std::vector<Entry> entries = {
        {"catalog.zip", PatternBytes(3000, 3)},
        {"data\\a.png", PatternBytes(512, 4)},
        {"empty.txt", ""},
        {longName, PatternBytes(70000, 5)},
    };
    const std::string archive = Archive(entries);
    WriteFile(dir + "/ours.tar", archive);
    ASSERT_EQ(Shell("tar -C '" + dir + "/out' -xf '" + dir + "/ours.tar'"), 0);
    for (const Entry& e : entries) {
        std::string path = e.name;
        // The other tools see slashes, since that is what the header stores.
        std::replace(path.begin(), path.end(), '\\', '/');
        EXPECT_EQ(ReadFile(dir + "/out/" + path), e.content) << e.name;
    }
    const std::vector<std::string> listed = testkit::RunPython(R"PY(
import sys, tarfile
for line in sys.stdin:
    with tarfile.open(line.strip()) as t:
        for m in t.getmembers():
            print(m.name, m.size, m.uname, m.type.decode(), oct(m.mode), m.mtime)
)PY", {dir + "/ours.tar"});
    ASSERT_EQ(listed.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string name = entries[i].name;
        std::replace(name.begin(), name.end(), '\\', '/');
        EXPECT_EQ(listed[i], name + " " + std::to_string(entries[i].content.size()) + " compress 0 0o644 1700000000");
    }
}

TEST(TarArchive, ArchivesOfGnuTarReadBack) {
    const std::string dir = testkit::CurrentPrefix() + "/gnu";
    const std::string deep = std::string(80, 'a') + "/" + std::string(70, 'b');
    WriteFile(dir + "/src/top.txt", "top");
    WriteFile(dir + "/src/" + deep + "/leaf.bin", PatternBytes(1025, 6));
    fs::create_directories(dir + "/src/emptydir");
    fs::create_symlink("top.txt", dir + "/src/link");
    fs::create_hard_link(dir + "/src/top.txt", dir + "/src/hard");
    // The order of the arguments fixes the order of the entries. As top.txt comes before hard, the
    // second name of the same file is stored as a link entry without content. The ustar format
    // makes tar split the long path over the two name fields.
    ASSERT_EQ(Shell("cd '" + dir + "/src' && tar --format=ustar --sort=name -cf ../gnu.tar top.txt emptydir link hard " +
                  std::string(80, 'a')),
              0);
    const std::vector<Read> back = ReadAll(ReadFile(dir + "/gnu.tar"));
    std::vector<std::pair<int, std::string>> seen;
    for (const Read& r : back) {
        // Names are kept for files only, so the test says nothing about the name given with a
        // skipped entry.
        seen.emplace_back(r.result, r.result == 1 ? r.name : "");
        if (r.result == 1 && r.name == "top.txt") {
            EXPECT_EQ(r.content, "top");
        }
        if (r.result == 1 && r.name.find("leaf.bin") != std::string::npos) {
            // 1025 bytes are two blocks and one byte, so 511 bytes of padding follow.
            EXPECT_EQ(r.content, PatternBytes(1025, 6));
        }
    }
    std::string deepLocal = deep;
    std::replace(deepLocal.begin(), deepLocal.end(), '/', '\\');
    // The five skipped entries are emptydir, link, hard and the two nested folders above leaf.bin.
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "top.txt"}, {2, ""}, {2, ""}, {2, ""}, {2, ""}, {2, ""}, {1, deepLocal + "\\leaf.bin"}, {0, ""}};
    EXPECT_EQ(seen, expected);
}

// By default every 0x5c byte is written as a slash, which breaks a double-byte character that ends
// in it. With SetNamesUseSlashes(true) the name is stored byte for byte. Both forms are 10 bytes
// long, hence the substr.
TEST(TarArchive, NamesThatAlreadyUseSlashesKeepATrailByte0x5C) {
    const std::string name = "dir/\x95\x5c.txt";  // a folder, then a double-byte character ending in 0x5C
    for (bool slashes : {false, true}) {
        TarArchive tar;
        tar.SetNamesUseSlashes(slashes);
        std::istringstream in("x");
        std::ostringstream out;
        ASSERT_TRUE(tar.AddFile("u", name, in, out, 0));
        EXPECT_EQ(out.str().substr(0, 10), slashes ? name : std::string("dir/\x95/.txt")) << slashes;
    }
}
