// Identification of the earlier products' source files: tone, page and information files written at test time by
// an independent Python struct writer (names through Python's cp932 codec), pictures and models by name, damaged
// files and counts that run past the end; and the convertibility of each kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hub/import/RDMaterialConvert.h"
#include "hub/tests/BrowserTestKit.h"
#include "testkit/PythonOracle.h"
#include "testkit/TempPrefix.h"

namespace {

using namespace Zantor;
using namespace Zantor::Rhodane;
using browsertest::U;
using browsertest::WinPath;
using browsertest::Z;

// Writes every fixture into the folder read from stdin; prints "ok".
const char* const kWriter = R"PY(
import os, struct, sys
root = sys.stdin.readline().rstrip('\n')
def ls(s, be=False):
    b = s.encode('cp932')
    return struct.pack('<H', len(b)) + b
def chunk(body, be=False):
    return struct.pack('>I' if be else '<I', len(body)) + body
def tone(name, comment=None, entries=2, fmt=0x00030001, word2=True):
    sub = chunk(struct.pack('<I', 7) + b'skipped')
    first = chunk(struct.pack('<i', entries) + sub + (sub if entries >= 2 else b'') + b'tail')
    second = ls(name) + struct.pack('<I', 1)
    if word2: second += struct.pack('<I', 2)
    if comment is not None: second += ls(comment)
    return struct.pack('<IH', fmt, 9) + first + chunk(second)
def page(name, tail=b''):
    kinds = 'dIdIddIdIIdIddIddIddIddId'
    values = b''.join(struct.pack('>d', 1.5) if k == 'd' else struct.pack('>I', 3) for k in kinds)
    return struct.pack('>IHI', 1, 2, 3) + chunk(values + tail, True) + ls(name)
def info(kind, value, name, comment, third, data):
    return chunk(struct.pack('<HI', kind, value) + ls(name) + ls(comment) + ls(third) + ls(data))
def put(rel, data):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    open(path, 'wb').write(data)
put('second.tne', struct.pack('<I', 0x00050000) + b'\x00' * 8)
put('fourth.tne', struct.pack('<I', 0x00040000))
put('eighth.tne', struct.pack('<I', 0x0008FFFF))
put('first.tne', tone('網点', '濃い'))
put('nocomment.tne', tone('plain', None, 2, 0x00030001, False))
put('oneword.tne', tone('word', None))
put('one.tne', tone('one', 'c1', 1))
put('zero.tne', tone('zero', 'c0', 0))
put('negative.tne', tone('neg', 'cn', -1))
put('noname.tne', tone('', 'only comment'))
put('x.mfd.tne', tone('double', 'ext'))
put('longname.tne', struct.pack('<IH', 0x00030001, 0) + chunk(struct.pack('<i', 1) + chunk(struct.pack('<I', 1))) + chunk(struct.pack('<H', 0xFFFF) + b'abc'))
put('hugechunk.tne', struct.pack('<IH', 0x00030001, 0) + struct.pack('<I', 0xFFFFFFFF) + b'\x00' * 16)
put('short.tne', struct.pack('<I', 0x00030001))
put('page.mpz', page('頁一'))
put('bigchunk.mpz', page('after', b'more bytes of the chunk'))
put('five.mpz', page('fivec'))
put('mat/info.mfd', info(8, 0x12345678, '花', 'コメント', 'dropped', 'flower.png'))
put('empty/info.mfd', info(8, 1, 'nodata', '', '', ''))
put('empty2/info.mfd', info(2, 1, 'nodata', '', '', ''))
put('cut/info.mfd', info(4, 1, 'truncated name', '', '', 'x')[:14])
put('climb/info.mfd', info(64, 1, 'climb', '', '', '..\\..\\Outside\\s.lws'))
put('climbback/info.mfd', info(64, 1, 'back', '', '', '..\\climbback\\s.lws'))
put('absolute/info.mfd', info(64, 1, 'absolute', '', '', 'C:\\Outside\\s.lws'))
put('dots/info.mfd', info(64, 1, 'dots', '', '', '...\\s.lws'))
put('below/info.mfd', info(64, 1, 'below', '', '', 'scene\\s.lws'))
put('pics/Icon.JPG', b'not read')
put('pics/cover.jpg', b'not read')
put('pics/figure.LWO', b'not read')
put('pics/figure.dxf', b'not read')
print('ok')
)PY";

// A row gives a file and the result expected from reading it. When answer is 0 the test stops
// after checking the return value, so the remaining columns of a failing row only document it and
// are never compared.
struct SInfoCase {
    const char* file;
    // 1 also covers files that are readable but belong to no known kind: pics/figure.dxf answers 1
    // with kind -1. 0 is for files that are missing, cut short or refused.
    int32_t answer;
    // For a tone the high half of the first 32-bit word decides: 0x00030001 gives 0x10000, while
    // 0x00040000, 0x00050000 and 0x0008FFFF give 0x20000. For an information file it is the 16-bit
    // number that opens the chunk.
    int32_t kind;
    // Taken from the text inside tone, page and information files, but from the file name without
    // its extension for pictures and models, so cover.jpg gives "cover".
    const char* name;
    const char* comment;
    // Relative to the fixture folder, "" for empty, "=" for the path itself.
    const char* dataPath;
    // Expected only for accepted information files, as icon.jpg beside them. The writer creates no
    // such icon, so the path is reported without the picture having to exist.
    const char* thumbnailPath;
};

// The damaged rows each break one length. hugechunk.tne claims 0xFFFFFFFF bytes with 16 left,
// longname.tne claims a name of 0xFFFF bytes with 3 left, and cut/info.mfd keeps 14 bytes, which
// leaves 2 of its 14-byte name. The entry counts 0 and -1 must still succeed, because the name
// lies in the second chunk, past the first one's stated length. Likewise bigchunk.mpz has extra
// bytes before its name. climbback is refused although its path leads back into its own folder.
const SInfoCase kCases[] = {
    {"second.tne", 1, 0x20000, "", "", "", ""},
    {"fourth.tne", 1, 0x20000, "", "", "", ""},
    {"eighth.tne", 1, 0x20000, "", "", "", ""},
    {"first.tne", 1, 0x10000, "網点", "濃い", "", ""},
    {"nocomment.tne", 1, 0x10000, "plain", "", "", ""},
    {"oneword.tne", 1, 0x10000, "word", "", "", ""},
    {"one.tne", 1, 0x10000, "one", "c1", "", ""},
    {"zero.tne", 1, 0x10000, "zero", "c0", "", ""},
    {"negative.tne", 1, 0x10000, "neg", "cn", "", ""},
    {"noname.tne", 1, 0x10000, "", "only comment", "", ""},
    {"x.mfd.tne", 1, 0x10000, "double", "ext", "", ""},
    {"longname.tne", 0, 0x10000, "", "", "", ""},
    {"hugechunk.tne", 0, 0x10000, "", "", "", ""},
    {"short.tne", 0, 0x10000, "", "", "", ""},
    {"missing.tne", 0, -1, "", "", "", ""},
    {"page.mpz", 1, 0x40000, "頁一", "", "=", ""},
    {"bigchunk.mpz", 1, 0x40000, "after", "", "=", ""},
    {"five.mpz", 1, 0x40000, "fivec", "", "=", ""},
    {"mat/info.mfd", 1, 8, "花", "コメント", "mat/flower.png", "mat/icon.jpg"},
    {"empty/info.mfd", 1, 8, "nodata", "", "empty/", "empty/icon.jpg"},
    {"cut/info.mfd", 0, 4, "", "", "", ""},
    // A data name is taken only as a path inside the information file's own folder.
    {"climb/info.mfd", 0, 64, "", "", "", ""},
    {"climbback/info.mfd", 0, 64, "", "", "", ""},
    {"absolute/info.mfd", 0, 64, "", "", "", ""},
    {"dots/info.mfd", 0, 64, "", "", "", ""},
    {"below/info.mfd", 1, 64, "below", "", "below/scene/s.lws", "below/icon.jpg"},
    {"pics/Icon.JPG", 1, -1, "", "", "", ""},
    {"pics/cover.jpg", 1, 0x80000, "cover", "", "=", ""},
    {"pics/figure.LWO", 1, 0x100000, "figure", "", "=", ""},
    {"pics/figure.dxf", 1, -1, "", "", "", ""},
};

// Writes the whole set of source files anew before each test, so no test depends on what another
// left behind.
class MaterialInfo : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = testkit::CurrentPrefix() + "/sources";
        std::filesystem::create_directories(folder_);
        // The script prints "ok" only after its last file, so an error halfway shows up here. A
        // fatal failure in SetUp also keeps the test body from running on an incomplete folder.
        ASSERT_EQ(testkit::RunPython(kWriter, {folder_}), std::vector<std::string>{"ok"});
    }
    ZTString Path(const std::string& relative) const { return WinPath(folder_ + "/" + relative); }
    std::string folder_;
};

TEST_F(MaterialInfo, EachSourceIsIdentifiedAsItsTableSays) {
    // One converter serves the whole table, so anything it kept from a damaged file would spoil
    // the rows that follow.
    RDVandrelMaterialConvert convert;
    for (const SInfoCase& c : kCases) {
        SMaterialConvertInfo info;
        // A leftover value that the reader has to replace. Rows expecting an empty name, such as
        // second.tne, would fail if the reader merely left the field alone.
        info.name = Z("stale");
        const ZTString path = Path(c.file);
        ASSERT_EQ(convert.ReadMaterialInfo(info, path), c.answer) << c.file;
        if (c.answer == 0) continue;
        EXPECT_EQ(info.kind, c.kind) << c.file;
        EXPECT_EQ(U(info.name), c.name) << c.file;
        EXPECT_EQ(U(info.comment), c.comment) << c.file;
        // Turns a table entry into the full path the reader should report, using the same
        // conversion as the input path so that both sides are spelled alike.
        const auto expected = [&](const char* relative) {
            if (std::string(relative) == "=") return U(path);
            if (!*relative) return std::string();
            const std::string r = relative;
            // An information file with an empty data name yields its folder plus a separator. For
            // "empty/" the slash is cut, the folder converted, and one backslash added.
            return r.back() == '/' ? U(Path(r.substr(0, r.size() - 1))) + "\\" : U(Path(r));
        };
        EXPECT_EQ(U(info.dataPath), expected(c.dataPath)) << c.file;
        EXPECT_EQ(U(info.thumbnailPath), expected(c.thumbnailPath)) << c.file;
    }
}

// Record and converter are both used twice on purpose: the first file fills value, comment and
// thumbnail, and the second has none of them.
TEST_F(MaterialInfo, TheInformationValueAndTheChunkStateAreReadForOneFileOnly) {
    RDVandrelMaterialConvert convert;
    SMaterialConvertInfo info;
    ASSERT_EQ(convert.ReadMaterialInfo(info, Path("mat/info.mfd")), 1);
    // The value is the 32-bit little-endian field right after the kind in the information file.
    EXPECT_EQ(info.infoValue, 0x12345678u);
    // The next file starts from a fresh record, whatever the last one left.
    ASSERT_EQ(convert.ReadMaterialInfo(info, Path("pics/cover.jpg")), 1);
    EXPECT_EQ(info.infoValue, 0u);
    EXPECT_EQ(U(info.comment), "");
    EXPECT_EQ(U(info.thumbnailPath), "");
}

// The paths are plain text and this test writes no files, so the decision has to come from the
// kind and the extension alone.
struct SConvertibleCase {
    int32_t kind;
    const char* dataPath;
    bool convertible;
};

TEST(MaterialConvertible, KindsAndDataExtensionsDecide) {
    // Kinds such as 2, 4 and 0x10000 pass with no data path. Kinds 8 and 0x80000 need a picture
    // extension, and 16, 64 and 0x100000 a model one, in either letter case. A path ending in a
    // backslash has no extension and fails, which is what empty/info.mfd produces: identified, yet
    // not convertible. Kind -1 fails even with .png.
    const SConvertibleCase cases[] = {
        {-1, "C:\\a\\x.png", false},     {2, "", true},
        {4, "", true},                   {512, "", true},
        {4096, "", true},                {0x4000, "", true},
        {0x10000, "", true},             {0x20000, "C:\\a\\x.tne", false},
        {0x40000, "C:\\a\\p.mpz", true}, {8, "C:\\a\\x.PNG", true},
        {8, "C:\\a\\x.jpeg", true},      {8, "C:\\a\\x.gif", false},
        {8, "C:\\a\\", false},           {0x80000, "C:\\a\\x.tga", true},
        {0x80000, "C:\\a\\x.lwo", false}, {16, "C:\\a\\m.LWS", true},
        {64, "C:\\a\\m.6kh", true},      {16, "C:\\a\\", false},
        {0x100000, "C:\\a\\m.obj", true}, {0x100000, "C:\\a\\m.6kt", true},
        {0x100000, "C:\\a\\m.dxf", false}, {32, "", false},
        {1, "", false},                  {0x200000, "", false},
    };
    RDVandrelMaterialConvert convert;
    for (const auto& c : cases) {
        SMaterialConvertInfo info;
        info.kind = c.kind;
        info.dataPath = Z(c.dataPath);
        EXPECT_EQ(convert.IsConvertible(info), c.convertible) << c.kind << " " << c.dataPath;
    }
    // The base class accepts anything and reads nothing.
    RDMaterialConvert base;
    // Kind and name are filled beforehand to show that the base class still resets the record,
    // although it takes nothing from the file.
    SMaterialConvertInfo info;
    info.kind = 77;
    info.name = Z("x");
    EXPECT_EQ(base.ReadMaterialInfo(info, Z("C:\\a\\b.tne")), 1);
    EXPECT_EQ(info.kind, -1);
    EXPECT_EQ(U(info.name), "");
    // The record now has kind -1, which the derived converter refuses in the first row above.
    EXPECT_TRUE(base.IsConvertible(info));
}

// Only the last part of the path counts. The two refusals guard against comparing just the end of
// the name (xicon.jpg) or just its beginning (icon.jpg.bak).
TEST(MaterialConvertible, FileNamesAreComparedWholeIgnoringCase) {
    EXPECT_TRUE(IsFileNamed(Z("C:\\a\\ICON.jpg"), Z("icon.jpg")));
    EXPECT_FALSE(IsFileNamed(Z("C:\\a\\xicon.jpg"), Z("icon.jpg")));
    EXPECT_FALSE(IsFileNamed(Z("C:\\a\\icon.jpg.bak"), Z("icon.jpg")));
}

} // namespace
