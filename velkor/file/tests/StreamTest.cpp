// The binary streams, schemas, skippers and the frame with no importers: byte layouts against Python,
// counts checked before allocation, and the frame's refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/tests/ExceptionTestKit.h"
#include "velkor/file/VKCExporterManager.h"
#include "velkor/file/VKDChunkSchema.h"
#include "velkor/file/tests/VelkorFileOracle.h"

using namespace Velkor;
using Zantor::ZTString;
using exceptiontest::CodeOf;

namespace {

// Built on the first call and shared from then on, so the exporter, the importer and the Python
// fixtures of the frame tests all carry the same UUID.
const VKDName& Kind() {
    static const VKDName kind(VKDUuid(ZTString("61c32aa0-29c8-44d1-a9d7-a99e4c8d6966")), ZTString("kind"));
    return kind;
}

// The 16 raw UUID bytes become 32 lower-case hex digits without dashes. That is the form
// bytes.fromhex takes in the Python frame() and the form describe() prints after KIND, so the two
// sides can be compared as text.
std::string KindHex() { return testkit::Hex(Kind().GetUuid().GetData(), 16); }

} // namespace

// The offsets below follow from the order of the writes: the int fills bytes 0 to 3, the double 4
// to 11, the string 12 to 17 (a count of 2 UTF-8 bytes, not of 1 unit, then c3 a3), and the
// quaternion the rest. The values carry no type marks, so they must be read back in the same
// order.
TEST(VelkorStream, ValuesAreLittleEndianAndStringsCounted) {
    VKCBinaryExportStream out;
    out.WriteInt32(-2);
    out.WriteDouble(1.5);
    out.WriteString(ZTString("\xe3"));  // one unit U+00E3: two UTF-8 bytes
    out.WriteQuatd(Imath::Quatd(1, 2, 3, 4));
    const auto& b = out.GetBytes();
    EXPECT_EQ(testkit::Hex(b.data(), 4), "feffffff");
    EXPECT_EQ(testkit::Hex(b.data() + 4, 8), "000000000000f83f");
    EXPECT_EQ(testkit::Hex(b.data() + 12, 6), "02000000c3a3");
    VKCBinaryImportStream in(b.data(), b.size());
    EXPECT_EQ(in.ReadInt32(), -2);
    EXPECT_EQ(in.ReadDouble(), 1.5);
    EXPECT_EQ(in.ReadString().GetView(), std::u16string_view(u"\u00e3"));
    EXPECT_EQ(in.ReadQuatd(), Imath::Quatd(1, 2, 3, 4));
    EXPECT_EQ(in.GetRemaining(), 0u);
    // All bytes are used up here, so a read of four more has to throw with code 1 instead of
    // running past the buffer.
    EXPECT_EQ(CodeOf([&] { in.ReadUInt32(); }), 1);
}

namespace {

// Hands its bytes out through ReadBytes only, as a stream that holds nothing in memory.
class TrickleStream final : public VKIImportStream {
public:
    explicit TrickleStream(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    void ReadBytes(void* bytes, size_t count) override {
        // Compares count with what is left, not m_at + count with the size, because that sum could
        // wrap for a huge count. Throwing before the copy leaves m_at where it was.
        if (count > m_bytes.size() - m_at) throw Zantor::ZTException(1, "", 0, "");
        std::memcpy(bytes, m_bytes.data() + m_at, count);
        m_at += count;
    }
    void Skip(uint64_t count) override { m_at += size_t(count); }
    uint64_t GetRemaining() const override { return m_bytes.size() - m_at; }

private:
    std::vector<uint8_t> m_bytes;
    // Offset of the next unread byte; the bytes left are measured from here.
    size_t m_at = 0;
};

} // namespace

// Repeats come both directly (node_7 twice) and after other strings (node_8 again after two empty
// ones). The two names have equal length and differ in the last character only, so a memo that
// matched by length or by the last string read would hand back a wrong text.
TEST(VelkorStream, StringsReadThroughAMemoInMemoryAndNot) {
    VKCBinaryExportStream out;
    for (const char* text : {"node_7", "node_7", "node_8", "", "", "node_8"}) out.WriteString(ZTString(text));
    const std::vector<uint8_t> bytes = out.TakeBytes();
    // This stream is given a pointer into bytes, which therefore stays alive to the end of the
    // test; the trickling stream below gets its own copy.
    VKCBinaryImportStream inMemory(bytes.data(), bytes.size());
    TrickleStream trickled(bytes);
    // The casts give both entries one type, which the braced list needs for its element type to be
    // deduced.
    for (VKIImportStream* in : {static_cast<VKIImportStream*>(&inMemory), static_cast<VKIImportStream*>(&trickled)}) {
        // A new memo for each stream, so that strings remembered from the first cannot answer for
        // the second.
        VKIImportStream::StringMemo memo;
        // The initialisers run from left to right, so the names line up with the order in which
        // the texts were written.
        const ZTString first = in->ReadString(memo), again = in->ReadString(memo), other = in->ReadString(memo);
        const ZTString empty = in->ReadString(memo), empty2 = in->ReadString(memo), back = in->ReadString(memo);
        EXPECT_EQ(first.GetView(), std::u16string_view(u"node_7"));
        EXPECT_EQ(again.GetView(), std::u16string_view(u"node_7"));
        EXPECT_EQ(other.GetView(), std::u16string_view(u"node_8"));
        EXPECT_EQ(empty.GetLength(), 0);
        EXPECT_EQ(empty2.GetLength(), 0);
        EXPECT_EQ(back.GetView(), std::u16string_view(u"node_8"));
        // A repeated string must still consume its own bytes: four texts of 4 + 6 bytes and two of
        // 4 make 48, and none may be left over.
        EXPECT_EQ(in->GetRemaining(), 0u);
    }
}

TEST(VelkorStream, CountsPastTheDataFailBeforeAllocating) {
    // Read as a little-endian count, the first four bytes say 4294967295, while a single byte
    // follows them.
    const std::vector<uint8_t> huge = {0xff, 0xff, 0xff, 0xff, 'a'};
    {
        // Each case gets its own stream, so it starts at the count wherever the call before it
        // stopped.
        VKCBinaryImportStream in(huge.data(), huge.size());
        EXPECT_EQ(CodeOf([&] { in.ReadString(); }), 1);
    }
    {
        VKCBinaryImportStream in(huge.data(), huge.size());
        VKIImportStream::StringMemo memo;
        EXPECT_EQ(CodeOf([&] { in.ReadString(memo); }), 1);
    }
    {
        VKCBinaryImportStream in(huge.data(), huge.size());
        EXPECT_EQ(CodeOf([&] { in.ReadData(); }), 1);
    }
    {
        VKCBinaryImportStream in(huge.data(), huge.size());
        EXPECT_EQ(CodeOf([&] { serialize::ReadCount(in, 1); }), 1);
    }
    VKCBinaryImportStream in(huge.data(), huge.size());
    // Nothing has been read yet, so 5 bytes remain. The product of the two arguments is
    // 0xFFFFFFFE00000001, which fits 64 bits; cut to 32 bits it would be 1 and would seem to fit
    // the data.
    EXPECT_EQ(CodeOf([&] { in.RequireCount(0xFFFFFFFFull, 0xFFFFFFFFull); }), 1);
}

// The data array column is built with a key kind too, yet only its shape and value kind (3, 401)
// are stored, while the map stores three numbers (4, 113, 201). A reader must look at the shape
// before it knows whether a key kind follows.
TEST(VelkorSchema, ColumnsStoreTheKeyKindOfMapsOnly) {
    VKDChunkSchema schema;
    schema.label = ZTString("t");
    schema.version = 3;
    schema.columns = {VKDChunkColumn(ZTString("m"), kShapeMap, kKindUInt32, kKindString),
                      VKDChunkColumn(ZTString("a"), kShapeDataArray, kKindIndexArray, kKindUuid)};
    VKCBinaryExportStream out;
    schema.Write(out);
    const auto& b = out.GetBytes();
    // "t", 3, 2, "m", 4, 113, 201, "a", 3, 401
    EXPECT_EQ(testkit::Hex(b.data(), b.size()),
              "0100000074" "03000000" "02000000" "010000006d" "04000000" "71000000" "c9000000" "0100000061"
              "03000000" "91010000");
    VKCBinaryImportStream in(b.data(), b.size());
    VKDChunkSchema read;
    read.Read(in);
    // Stops the test on a wrong count, because the lines below index columns 0 and 1.
    ASSERT_EQ(read.GetColumnCount(), 2);
    EXPECT_EQ(read.GetColumn(0).GetKeyKind(), kKindUInt32);
    EXPECT_EQ(read.GetColumn(1).GetShape(), kShapeDataArray);
    EXPECT_EQ(read.GetColumn(1).GetValueKind(), kKindUuid);
}

// The five cells take 8, 36, 14, 15 and 7 bytes, written in the order of the columns in the loop
// below. Cells have no end mark, so a skipper that stops one byte off shifts everything after it.
TEST(VelkorSchema, SkippersConsumeExactlyOneCellOfEveryShape) {
    VKCBinaryExportStream out;
    out.WriteDouble(1);                                // single double
    out.WriteUInt32(2);                                // array of two uuids
    out.WriteUuid(VKDUuid());
    out.WriteUuid(VKDUuid());
    out.WriteUInt32(2);                                // array of two strings
    out.WriteString(ZTString("ab"));
    out.WriteString(ZTString(""));
    out.WriteUInt32(1);                                // map uint32 -> string
    out.WriteUInt32(7);
    out.WriteString(ZTString("xyz"));
    out.WriteData({1, 2, 3});                          // single data
    out.WriteUInt32(0xABCD);                           // sentinel
    const auto& b = out.GetBytes();
    VKCBinaryImportStream in(b.data(), b.size());
    for (const auto& column : {VKDChunkColumn(ZTString("a"), kShapeSingle, kKindDouble, kKindDouble),
                               VKDChunkColumn(ZTString("b"), kShapeArray, kKindIndexArray, kKindUuid),
                               VKDChunkColumn(ZTString("c"), kShapeArray, kKindIndexArray, kKindString),
                               VKDChunkColumn(ZTString("d"), kShapeMap, kKindUInt32, kKindString),
                               VKDChunkColumn(ZTString("e"), kShapeSingle, kKindData, kKindData)})
        EXPECT_TRUE(serialize::CreateCellSkipper(column)->Skip(in));
    // Reads the right value only if the five skips together moved exactly 80 bytes.
    EXPECT_EQ(in.ReadUInt32(), 0xABCDu);
    // The count announces 16 UUIDs, which need 256 bytes, but only three bytes follow it.
    const std::vector<uint8_t> shortArray = {0x10, 0, 0, 0, 1, 2, 3};
    VKCBinaryImportStream cut(shortArray.data(), shortArray.size());
    EXPECT_EQ(CodeOf([&] {
                  serialize::CreateCellSkipper(VKDChunkColumn(ZTString("b"), kShapeArray, 1, kKindUuid))->Skip(cut);
              }),
              1);
}

// With no exporters registered there are no tables, so the decoder's whole output is the KIND
// line. Decoding still checks the header, the checksum and the compressed part.
TEST(VelkorFrame, AnEmptyManagerWritesAFrameThePythonDecoderReads) {
    auto manager = serialize::CreateExporterManager();
    VKCBinaryExportStream out;
    manager->Export(out, Kind());
    const auto lines = velkorfile::Describe(velkorfile::WriteBytes("empty.vkd", out.GetBytes()));
    EXPECT_EQ(lines, (std::vector<std::string>{"KIND " + KindHex()}));
    auto importer = serialize::CreateImporterManager(Kind());
    VKCBinaryImportStream in(out.GetBytes().data(), out.GetBytes().size());
    // Nothing is compared afterwards: an exception thrown here is what would fail the test. The
    // importer is created for the same kind as the export, since another kind is refused.
    importer->Import(in);
}

// The mystery table has no importer, so the good frame, which holds it once packed and once plain,
// passes only if the row can be skipped from its schema alone. That row is 41 bytes: an array of
// one string (4 + 5) and a map of one entry (4 + 4 + 24).
TEST(VelkorFrame, UnknownTablesAreSkippedAndBrokenFramesRefused) {
    // frame() takes the CRC-32 over the finished body, so the cases that alter a count, a size or
    // the zlib data inside it (inflated_*, packed_count, zlib, rows, tables) still carry a
    // matching checksum, and the refusal has to come from reading the body. The script writes each
    // file beside itself and prints its name and path as one line.
    const auto names = velkorfile::Run(
        "kind = sys.stdin.readline().strip()\n"
        "t = tab('mystery', 7, [('a', 2, 1, 201), ('b', 4, 103, 305)], [u32(1) + s('x') + u32(1) + u32(3) + d(1, 2, 3)])\n"
        "cases = {\n"
        "  'good': frame(kind, [t], [t]),\n"
        "  'magic': frame(kind, [t], magic=b'VKDG'),\n"
        "  'version': frame(kind, [t], version=2),\n"
        "  'kind': frame('00' * 16, [t]),\n"
        "  'flag': frame(kind, [t], flags=1),\n"
        "  'crc': frame(kind, [t], crc_delta=1),\n"
        "  'length': frame(kind, [t], length_delta=1000),\n"
        "  'short': frame(kind, [t], length_delta=-1),\n"
        "  'inflated_more': frame(kind, [t], inflated_delta=1),\n"
        "  'inflated_less': frame(kind, [t], inflated_delta=-1),\n"
        "  'inflated_ratio': frame(kind, [t], inflated_delta=1 << 24),\n"
        "  'packed_count': frame(kind, [t], [t], plain_count=2),\n"
        "  'zlib': frame(kind, [t], cut_zlib=3),\n"
        "  'rows': frame(kind, [tab('mystery', 7, [('a', 1, 103, 103)], [u32(5)], count=0xFFFFFFFF)]),\n"
        "  'tables': frame(kind, [t], plain_count=0xFFFFFF),\n"
        "}\n"
        "import os\n"
        "for name, data in cases.items():\n"
        "    path = os.path.join(os.path.dirname(sys.argv[0]), name + '.vkd')\n"
        "    open(path, 'wb').write(data)\n"
        "    print(name, path)\n",
        {KindHex()});
    // One line for each case; with fewer, some refusals would go untested without a failure in the
    // loop.
    ASSERT_EQ(names.size(), 15u);
    // The good frame's -1 stands for an import that throws nothing. Length names 1000 bytes more
    // than the file has and gives 1, as other data that run out do. Short gives 100, like crc: its
    // length leaves out the last byte of the body that the checksum was taken over.
    std::map<std::string, int> expected = {{"good", -1},   {"magic", 100}, {"version", 100}, {"kind", 100},
                                           {"flag", 100},  {"crc", 100},   {"length", 1},    {"zlib", 1},
                                           {"rows", 1},    {"tables", 1},  {"short", 100},  {"inflated_more", 1},
                                           {"inflated_less", 1}, {"inflated_ratio", 1}, {"packed_count", 1}};
    for (const auto& line : names) {
        // Splits at the first space only, so the path may itself contain spaces.
        const auto space = line.find(' ');
        const std::string name = line.substr(0, space), path = line.substr(space + 1);
        const auto bytes = velkorfile::ReadBytes(path);
        const int code = CodeOf([&] {
            // A new manager and stream for each file, so that an import broken off halfway leaves
            // no state for the next case.
            auto manager = serialize::CreateImporterManager(Kind());
            VKCBinaryImportStream in(bytes.data(), bytes.size());
            manager->Import(in);
        });
        // A name missing from the map yields 0 here, which is none of the listed codes, so a case
        // added to the script needs its entry above.
        EXPECT_EQ(code, expected[name]) << name;
    }
}
