/*
 * Tests the LightWave reader from the bytes up: recognising the file kind, the three load entry
 * points, and the helpers for chunk ids, strings, indices and names. The sample files come from
 * one Python script as a map from name to bytes. A test either wraps those bytes in a memory
 * stream or writes them to a temporary file, because the entry points take paths while the helpers
 * take readers.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "n3dcore/readers/N3DLightWaveLoad.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/tests/N3DReaderTestKit.h"

using namespace N3DCore;
using Zantor::ZTString;

namespace {

// The function-local static runs the script at the first call and keeps the map for the rest of
// the process, so references into it stay valid between tests. form4, form8 and form11 are cut at
// 4, 8 and 11 bytes, and bad_length declares 7 bytes although more follow.
const std::map<std::string, std::string>& Fixtures() {
    static const auto fixtures = readertest::MakeFixtures(R"PY(
tri = [layr(0, 'L'), pnts([(0, 0, 0), (1, 0, 0), (0, 1, 0)]), pols([[0, 1, 2]])]
out('lwo2', form('LWO2', tri))
out('lwob', form('LWOB', [pnts([(0, 0, 0), (1, 0, 0), (0, 1, 0)]), chunk('POLS', u2(3, 0, 1, 2, 0))]))
out('lwlo', form('LWLO', tri))
out('other', form('ILBM', [chunk('BMHD', b'\0' * 20)]))
out('scene', b'LWSC\n3\n')
out('scene_only', b'LWSC')
out('bad_length', b'FORM' + struct.pack('>I', 7) + b'LWO2' + b''.join(tri))
out('empty', b'')
out('form4', b'FORM')
out('form8', b'FORM\0\0\0\x20')
out('form11', b'FORM\0\0\0\x20LWO')
out('strings', s0('ab') + s0('abc') + s0('') + b'x' * 600 + b'\0' + b'\0' + s0('\u00e9t\u00e9'))
out('index', vx(5) + vx(0xFEFF) + vx(0x123456) + struct.pack('>I', 0xFFFFFFFF))
)PY");
    return fixtures;
}

// An unknown name fails the test but still returns a reference to a static string, so the caller
// never holds a dangling one.
const std::string& Bytes(const char* name) {
    const auto it = Fixtures().find(name);
    if (it == Fixtures().end()) {
        ADD_FAILURE() << "no fixture " << name;
        static const std::string none;
        return none;
    }
    return it->second;
}

std::shared_ptr<Zantor::ZTDataStream> Memory(const std::string& bytes) {
    auto stream = std::make_shared<Zantor::ZTDataStream>();
    stream->Write(bytes.data(), int32_t(bytes.size()));
    // Writing leaves the position behind the last byte; without the seek a reader would begin at
    // the end.
    stream->Seek(0);
    return stream;
}

// The three entry points' answers for one file: LWOB, LWO2, scene.
std::array<bool, 3> Loads(const N3DString& path) {
    N3DLightWaveLoadSettings settings;
    std::array<bool, 3> result{};
    N3DObjectLayer* (*const entries[3])(const N3DString&, N3DLightWaveLoadSettings*) = {LoadLWOBFile, LoadLWO2File,
                                                                                       LoadLWSFile};
    for (int i = 0; i < 3; ++i) {
        // The unique_ptr owns the returned layer and frees it after the null check, so each entry
        // point starts with no layer from the one before.
        std::unique_ptr<N3DObjectLayer> layer(entries[i](path, &settings));
        result[size_t(i)] = layer != nullptr;
    }
    return result;
}

} // namespace

TEST(N3DLightWaveLoad, DetectsKindsFromTheFirstBytes) {
    // The position tells how much detection consumes: 12 bytes for a FORM file (id, length and
    // type, 4 bytes each), even when the type is not a LightWave one, but 4 for a scene, which has
    // just its id.
    const struct {
        const char* fixture;
        int32_t kind;
        int64_t position;
    } cases[] = {{"lwob", 1, 12}, {"lwo2", 2, 12}, {"lwlo", 3, 12}, {"scene", 4, 4}, {"other", 0, 12}, {"bad_length", 2, 12}};
    for (const auto& c : cases) {
        auto stream = Memory(Bytes(c.fixture));
        Zantor::ZTImportStream reader(stream);
        EXPECT_EQ(DetectLightWaveFileKind(ZTString(), stream, &reader), c.kind) << c.fixture;
        EXPECT_EQ(reader.GetPosition(), c.position) << c.fixture;
    }
    Zantor::ZTImportStream reader(Memory(Bytes("lwo2")));
    // Without a stream the answer is kind 0, although the reader itself holds a valid LWO2 file.
    EXPECT_EQ(DetectLightWaveFileKind(ZTString(), nullptr, &reader), 0);
}

TEST(N3DLightWaveLoad, ShortFilesThrowWhileDetectingAndLoadAsNull) {
    // These hold 0, 4, 8 and 11 bytes, each short of the 12 that a FORM header takes. Detection
    // throws on them, while the entry points turn the same bytes into null.
    for (const char* name : {"empty", "form4", "form8", "form11"}) {
        auto stream = Memory(Bytes(name));
        Zantor::ZTImportStream reader(stream);
        EXPECT_THROW(DetectLightWaveFileKind(ZTString(), stream, &reader), Zantor::ZTException) << name;
        const N3DString path = readertest::WriteTemp(std::string(name) + ".lwo", Bytes(name));
        EXPECT_EQ(Loads(path), (std::array<bool, 3>{false, false, false})) << name;
    }
}

TEST(N3DLightWaveLoad, EachEntryPointReadsOnlyItsKind) {
    // The flags stand in the order of Loads: LWOB, LWO2, scene. A recognised kind is still refused
    // by the entry points of the other kinds, and a wrong FORM length does not keep an LWO2 file
    // from loading.
    const struct {
        const char* fixture;
        std::array<bool, 3> loads;
    } cases[] = {
        {"lwob", {true, false, false}},  {"lwo2", {false, true, false}},
        {"lwlo", {false, false, false}}, {"other", {false, false, false}},
        // Scenes are not read yet; the bytes are still recognised as one.
        {"scene", {false, false, false}}, {"scene_only", {false, false, false}},
        {"bad_length", {false, true, false}},
    };
    for (const auto& c : cases) {
        const N3DString path = readertest::WriteTemp(std::string(c.fixture) + ".lwo", Bytes(c.fixture));
        EXPECT_EQ(Loads(path), c.loads) << c.fixture;
    }
}

TEST(N3DLightWaveLoad, FoldersMissingFilesAndPipesGiveNull) {
    const ZTString folder = readertest::TempPath("a-folder.lwo");
    // Asserted, because if the folder were not made the path would be a missing file and the null
    // answers would prove nothing about folders.
    ASSERT_EQ(mkdir(w32c::ToUnixPath(folder.GetView(), true).c_str(), 0700), 0);
    EXPECT_EQ(Loads(N3DString(folder)), (std::array<bool, 3>{false, false, false}));
    EXPECT_EQ(Loads(N3DString(readertest::TempPath("missing.lwo"))), (std::array<bool, 3>{false, false, false}));
    // A pipe would block a reader forever; the platform's file open refuses it.
    const ZTString fifo = readertest::TempPath("pipe.lwo");
    ASSERT_EQ(mkfifo(w32c::ToUnixPath(fifo.GetView(), true).c_str(), 0600), 0);
    EXPECT_EQ(Loads(N3DString(fifo)), (std::array<bool, 3>{false, false, false}));
}

TEST(N3DLightWaveLoad, ChunkIdsAreBigEndian) {
    EXPECT_TRUE(IsChunkID(0x464F524Du, "FORM"));
    EXPECT_FALSE(IsChunkID(0x4D524F46u, "FORM"));
    // An id name needs four letters; three are refused even where a zero byte fills the place of
    // the fourth.
    EXPECT_FALSE(IsChunkID(0x464F5200u, "FOR"));
    EXPECT_EQ(ChunkID("LWO2"), 0x4C574F32u);
}

TEST(N3DLightWaveLoad, StringsArePaddedToEvenLengthsAndReadWhole) {
    const std::string& bytes = Bytes("strings");
    Zantor::ZTImportStream reader(Memory(bytes));
    Zantor::ZTData buffer;
    ZTString text("unchanged");
    ASSERT_TRUE(ReadLWOString(text, buffer, reader));
    EXPECT_EQ(filetest::U8(text), "ab");
    EXPECT_EQ(reader.GetPosition(), 4);  // "ab", terminator, pad
    ASSERT_TRUE(ReadLWOString(text, buffer, reader));
    EXPECT_EQ(filetest::U8(text), "abc");
    EXPECT_EQ(reader.GetPosition(), 8);
    // An empty string answers false and leaves the text as it was, yet its terminator and pad are
    // consumed, so the position goes from 8 to 10.
    EXPECT_FALSE(ReadLWOString(text, buffer, reader));
    EXPECT_EQ(filetest::U8(text), "abc");
    EXPECT_EQ(reader.GetPosition(), 10);
    // Longer than the 512 bytes the original buffer held: read whole.
    ASSERT_TRUE(ReadLWOString(text, buffer, reader));
    EXPECT_EQ(text.GetLength(), 600);
    EXPECT_EQ(reader.GetPosition(), 612);
    // The buffer has just held 600 characters; a shorter text read into it must show nothing of
    // them.
    ASSERT_TRUE(ReadLWOString(text, buffer, reader));
    EXPECT_EQ(filetest::U8(text), "\u00e9t\u00e9");
    // A text without its terminator before the limit ends there.
    Zantor::ZTImportStream cut(Memory("abcdef"));
    // The limit stops the read at 3 bytes, and no pad is skipped although the length is odd.
    ASSERT_TRUE(ReadLWOString(text, buffer, cut, 3));
    EXPECT_EQ(filetest::U8(text), "abc");
    EXPECT_EQ(cut.GetPosition(), 3);
}

// A first byte of 0xFF marks the four-byte form and is dropped from the value, so FF FF FF FF
// reads as 0xFFFFFF. 0xFEFF is the largest index that fits in two bytes. The sizes add up to 2 + 2
// + 4 + 4 = 12.
TEST(N3DLightWaveLoad, IndicesTakeTwoOrFourBytes) {
    Zantor::ZTImportStream reader(Memory(Bytes("index")));
    int32_t size = 0;
    EXPECT_EQ(ReadLWOIndex(reader, size), 5u);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(ReadLWOIndex(reader, size), 0xFEFFu);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(ReadLWOIndex(reader, size), 0x123456u);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(ReadLWOIndex(reader, size), 0xFFFFFFu);
    EXPECT_EQ(reader.GetPosition(), 12);
}

TEST(N3DLightWaveLoad, NamesLoseSeparatorsAndColons) {
    EXPECT_EQ(filetest::U8(SanitizeName(N3DString(filetest::P("a\\b/c:d::e"))).GetString()), "a_b_c_d__e");
    // Matches are taken from the left without overlapping: the first two letters become b and the
    // third has no partner left.
    EXPECT_EQ(filetest::U8(ReplaceAll(ZTString("aaa"), ZTString("aa"), ZTString("b"))), "ba");
    N3DMesh mesh;
    mesh.positions = {Imath::V3f(1, 2, 3)};
    // Negating both x and z is a half turn about y, not a reflection, so the winding of triangles
    // is kept.
    MirrorPointsXZ(&mesh);
    EXPECT_EQ(mesh.positions[0], Imath::V3f(-1, 2, -3));
}

TEST(N3DLightWaveLoad, ImportStreamHolderStartsAtTheFirstByte) {
    auto stream = Memory(Bytes("scene"));
    // Moved off the start on purpose: the holder must rewind, or the id read below would begin at
    // the fourth byte.
    stream->Seek(3);
    N3DImportStreamHolder holder(stream);
    ASSERT_TRUE(holder.reader);
    EXPECT_TRUE(IsChunkID(holder.reader->ReadUInt32BE(), "LWSC"));
    N3DImportStreamHolder empty(nullptr);
    EXPECT_FALSE(empty.reader);
}
