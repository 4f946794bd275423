/*
 * Exercises the parsers, the folder merge, the reference checks and the written bytes. Sources
 * come as literal text or as files in a TempFolder; good input is compared byte by byte, through
 * Find where a whole package is written, and bad input goes through ErrorOf, which turns a
 * SourceError into text to search. The searches look for a place or a few words of a message, so
 * rewording messages in the parsers can break them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <unistd.h>

#include "tools/respack/PackageSource.h"

using namespace respack;
namespace fs = std::filesystem;

namespace {

// Reads with at(), so a wrong offset in a written file throws and fails the test instead of
// reading outside the buffer.
uint32_t Be32(const Bytes& b, size_t at) {
    return (uint32_t(b.at(at)) << 24) | (uint32_t(b.at(at + 1)) << 16) | (uint32_t(b.at(at + 2)) << 8) | b.at(at + 3);
}

// The item of (kind, id), found by walking the tables the way a reader does.
Bytes Find(const Bytes& file, uint32_t kind, uint32_t id) {
    // A table is a count followed by 12-byte entries of key, offset and size. Offsets count from
    // the start of the file, so the result can be passed straight on as the next table.
    auto lookup = [&](size_t table, uint32_t key, size_t& size) -> size_t {
        const uint32_t n = Be32(file, table);
        for (uint32_t i = 0; i < n; ++i)
            if (Be32(file, table + 4 + 12 * i) == key) {
                size = Be32(file, table + 12 + 12 * i);
                return Be32(file, table + 8 + 12 * i);
            }
        throw std::runtime_error("missing");
    };
    size_t size = 0;
    // Four steps lead to an item: key 1, the id's high 16 bits, the kind, then the low 16 bits.
    // For string 0x10086 the keys are 1, 1, kStrings and 0x86. Each step overwrites size, so the
    // last one leaves the item's own length.
    const size_t directory = lookup(0, 1, size);
    const size_t group = lookup(directory, id >> 16, size);
    const size_t entries = lookup(group, kind, size);
    const size_t at = lookup(entries, id & 0xFFFF, size);
    return Bytes(file.begin() + long(at), file.begin() + long(at + size));
}

// An empty result means nothing was thrown, which is how the tests assert success. Exceptions of
// other types pass through and fail the test.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const SourceError& e) {
        return e.what();
    }
    return "";
}

class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the final name over the X characters, so it needs a writable array and
        // not a literal.
        char name[] = "/tmp/respack-XXXXXX";
        path_ = mkdtemp(name);
    }
    ~TempFolder() { fs::remove_all(path_); }
    fs::path Write(const std::string& relative, const std::string& text) const {
        const fs::path p = path_ / relative;
        fs::create_directories(p.parent_path());
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before the path is returned. Writing the same path again replaces the file.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// A 2 x 3 PNG header is all the packer looks at.
std::string PngHeader(uint32_t w, uint32_t h) {
    // The explicit lengths are needed because the literals contain zero bytes, where a plain
    // conversion would stop. 16 + 8 + 9 gives 33 bytes, exactly the minimum ParseImages accepts;
    // the checksum is left zero, as nothing here verifies it.
    std::string s("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
    for (uint32_t v : {w, h})
        for (int sh = 24; sh >= 0; sh -= 8) s += char(v >> sh);
    s += std::string("\x08\x06\0\0\0\0\0\0\0", 9);
    return s;
}

} // namespace

TEST(Respack, RecordsAreWrittenHeaderIndexNameData) {
    Package p;
    // Positions 0 and 2 are left out on purpose, to show that gaps still take an index entry. An
    // entry is offset, size and a two-byte type. The header's 16 bytes and the index's 44 put the
    // name at 60, and its 4 + 2 bytes put the data at 66.
    ParseRecords(p, "record picture 0x10001 \"ab\" { 1 uint32 7 3 int32 -2 }", "t");
    const Bytes& r = p.items.at(kPictures).at(0x10001).bytes;
    // index: 4 positions (0 to 3) of 10 bytes after the count; name "ab"; data 8 bytes
    ASSERT_EQ(r.size(), 16u + 4 + 40 + 6 + 8);
    EXPECT_EQ(Be32(r, 0), r.size());
    EXPECT_EQ(Be32(r, 4), 60u);  // name
    EXPECT_EQ(Be32(r, 8), 16u);  // index
    EXPECT_EQ(Be32(r, 12), 66u); // data
    EXPECT_EQ(Be32(r, 16), 4u);
    EXPECT_EQ(r[16 + 4 + 8 + 1], 0);             // position 0: type 0
    EXPECT_EQ(Be32(r, 16 + 4 + 10 + 4), 4u);     // position 1: 4 bytes
    EXPECT_EQ(r[16 + 4 + 10 + 9], 7);            // of type 7
    EXPECT_EQ(Be32(r, 16 + 4 + 30), 4u);         // position 3 at data offset 4
    EXPECT_EQ(Be32(r, 66), 7u);
    EXPECT_EQ(Be32(r, 70), 0xFFFFFFFEu);
}

TEST(Respack, PackagesIndexEveryItem) {
    Package p;
    // The second value is trimmed first and unescaped afterwards: the plain space before \s stays
    // and \s adds another, hence two spaces at the end of the expected text.
    ParseStrings(p, "# texts\n0x00010086 = abc\n0x20001 =  two words \\s\n0x20002 = line\\nbreak\n", "s");
    const Bytes file = WritePackage(p);
    EXPECT_EQ(Find(file, kStrings, 0x10086), (Bytes{0, 0, 0, 3, 'a', 'b', 'c'}));
    const Bytes two = Find(file, kStrings, 0x20001);
    EXPECT_EQ(std::string(two.begin() + 4, two.end()), "two words  ");
    const Bytes lines = Find(file, kStrings, 0x20002);
    EXPECT_EQ(std::string(lines.begin() + 4, lines.end()), "line\nbreak");
}

TEST(Respack, LanguageItemsReplaceCommonOnes) {
    TempFolder t;
    t.Write("m/package.txt", "module 0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9\n");
    t.Write("m/common/strings.txt", "0x10001 = common\n0x10002 = kept\n");
    t.Write("m/english/strings.txt", "0x10001 = english\n");
    // An empty file is enough to make the folder exist, and the folder is what makes "other" a
    // language.
    t.Write("m/other/strings.txt", "");
    const ModuleSource m = ReadModule(t.Path() / "m");
    EXPECT_EQ(m.guid, "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9");
    EXPECT_EQ(m.languages, (std::vector<std::string>{"english", "other"}));
    const Bytes english = WritePackage(ReadLanguage(t.Path() / "m", "english"));
    EXPECT_EQ(Find(english, kStrings, 0x10001), (Bytes{0, 0, 0, 7, 'e', 'n', 'g', 'l', 'i', 's', 'h'}));
    // Sizes include the four-byte count: "kept" takes 8 bytes, and "common" below takes 10, which
    // shows that the other language still gets the common text.
    EXPECT_EQ(Find(english, kStrings, 0x10002).size(), 8u);
    const Bytes other = WritePackage(ReadLanguage(t.Path() / "m", "other"));
    EXPECT_EQ(Find(other, kStrings, 0x10001).size(), 10u);
}

TEST(Respack, MistakesInTheSourcesAreReportedWithTheirPlace) {
    TempFolder t;
    t.Write("img/a.png", PngHeader(16, 16));
    t.Write("img/bad.png", "GIF89a....................................");
    // These helpers return a function for ErrorOf to run. The text is captured by value because
    // the argument is gone by then, and each run starts with a new Package so that cases can't
    // clash.
    auto strings = [](const std::string& text) { return [text] { Package p; ParseStrings(p, text, "s.txt"); }; };
    auto records = [](const std::string& text) { return [text] { Package p; ParseRecords(p, text, "r.txt"); }; };
    EXPECT_NE(ErrorOf(strings("0x1 = a\n0x1 = b\n")).find("s.txt:2"), std::string::npos);
    EXPECT_NE(ErrorOf(strings("0x1 = a\\q\n")).find("escape"), std::string::npos);
    EXPECT_NE(ErrorOf(strings("0x1 = \xC3\n")).find("UTF-8"), std::string::npos);
    EXPECT_NE(ErrorOf(strings("zz = a\n")).find("resource id"), std::string::npos);
    EXPECT_NE(ErrorOf(strings("no equals sign\n")).find("s.txt:1"), std::string::npos);
    EXPECT_NE(ErrorOf(records("record picture 1 { 1 float 2 }")).find("unknown field type"), std::string::npos);
    EXPECT_NE(ErrorOf(records("record picture 1 {\n 1 int32 3000000000 }")).find("r.txt:2"), std::string::npos);
    EXPECT_NE(ErrorOf(records("record picture 1 { 1 int32 1 1 int32 2 }")).find("twice"), std::string::npos);
    EXPECT_NE(ErrorOf(records("record picture 1 { 1 text \"abc }")).find("unterminated"), std::string::npos);
    EXPECT_NE(ErrorOf(records("record picture 1 { 1 int32 1")).find("missing '}'"), std::string::npos);
    EXPECT_NE(ErrorOf(records("record 3 1 { }")).find("kind"), std::string::npos);
    EXPECT_NE(ErrorOf([&] { Package p; ParseImages(p, "0x1 = bad.png\n", t.Path() / "img", "i.txt"); }).find("not a PNG"),
              std::string::npos);

    // Every case starts from the same valid base, a 16 x 16 image 0x20001 and a string 0x30001, so
    // an error can only come from the records under test.
    auto checked = [&](const std::string& text) {
        return [&, text] {
            Package p;
            ParseImages(p, "0x20001 = a.png\n", t.Path() / "img", "i.txt");
            ParseStrings(p, "0x30001 = title\n", "s.txt");
            ParseRecords(p, text, "r.txt");
            CheckPackage(p);
        };
    };
    EXPECT_EQ(ErrorOf(checked("record picture 0x20005 \"ZTPiece\" { 1 uint32 0x20001 2 rect 0 0 16 16 }")), "");
    EXPECT_NE(ErrorOf(checked("record picture 0x20005 \"ZTPiece\" { 1 uint32 0x20002 2 rect 0 0 16 16 }"))
                  .find("image 0x20002"), std::string::npos);
    // The right edge 17 is one past the width of 16, the smallest step outside.
    EXPECT_NE(ErrorOf(checked("record picture 0x20005 \"ZTPiece\" { 1 uint32 0x20001 2 rect 0 0 17 16 }"))
                  .find("inside"), std::string::npos);
    // The outer image and rectangle are valid, so the error must come from the element inside the
    // list at position 4.
    EXPECT_NE(ErrorOf(checked("record picture 0x20005 \"ZTPiece\" { 1 uint32 0x20001 2 rect 0 0 16 16 3 int32 1"
                              " 4 record { 1 record { 1 uint32 0x20009 2 rect 0 0 8 8 } } }"))
                  .find("image 0x20009"), std::string::npos);
    EXPECT_NE(ErrorOf(checked("record cursor 0x10004 \"ZTPiece\" { 1 uint32 0x20001 2 rect 0 0 16 16 }")).find("ZTCursor"),
              std::string::npos);
    // The string and the module record share the number 0x30001 without a clash, as ids are
    // separate for each kind. The root's field refers to the record, the record's field to the
    // string.
    EXPECT_EQ(ErrorOf(checked("record module 0x30001 \"ZTModuleInfo\" { 1 uint32 0x30001 } root 3 { 1 uint32 0x30001 }")), "");
    EXPECT_NE(ErrorOf(checked("record module 0x30001 \"ZTModuleInfo\" { 1 uint32 0x30002 }")).find("position 1"),
              std::string::npos);
    EXPECT_NE(ErrorOf(checked("root 3 { 1 uint32 0x30009 }")).find("module record"), std::string::npos);
}

TEST(Respack, ModuleSettingsMustNameAGuid) {
    TempFolder t;
    t.Write("m/package.txt", "module 0a1b2c3d-4e5f-4061-8293-a4b5c6d7e8f9\n");
    // The text has the right length and dashes, so only its lower-case digits make it fail.
    EXPECT_NE(ErrorOf([&] { ReadModule(t.Path() / "m"); }).find("GUID"), std::string::npos);
    t.Write("m/package.txt", "modul X\n");
    EXPECT_NE(ErrorOf([&] { ReadModule(t.Path() / "m"); }).find("unknown setting"), std::string::npos);
}

TEST(Respack, TextFilesBecomeWholeStrings) {
    TempFolder t;
    t.Write("m/package.txt", "module 0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9\n");
    t.Write("m/common/texts.txt", "0x40001 = a.src\n");
    t.Write("m/common/a.src", "line one\r\n\\n stays # not a comment\n");
    t.Write("m/other/strings.txt", "");
    const Bytes other = WritePackage(ReadLanguage(t.Path() / "m", "other"));
    const Bytes text = Find(other, kStrings, 0x40001);
    // The CRLF, the backslash and the '#' all survive, which would not hold for a value in
    // strings.txt. The count is 10 bytes for the first line and 25 for the second.
    EXPECT_EQ(std::string(text.begin() + 4, text.end()), "line one\r\n\\n stays # not a comment\n");
    EXPECT_EQ(Be32(text, 0), 35u);
    t.Write("m/common/bad.src", "\xC3");
    EXPECT_NE(ErrorOf([&] { Package p; ParseTexts(p, "0x1 = bad.src\n", t.Path() / "m/common", "t.txt"); })
                  .find("UTF-8"), std::string::npos);
}
