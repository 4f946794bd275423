// Text layers' parameters: their text objects saved into a project file, looked at with the sqlite3 tool,
// opened, saved again, copied, moved and drawn.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/db/ZTDBTable.h"
#include "framework/document/canvas/ZTLayerCopyParameterInfo.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTTextLayerUtility.h"
#include "framework/document/text/ZTTextLayerManager.h"
#include "framework/foundation/ZTCriticalSection.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/document/tests/LayerKindTestKit.h"
#include "framework/document/tests/RenderTestKit.h"

using namespace projecttest;

namespace {

using Bytes = std::vector<uint8_t>;

// The stored chunk order, written out here so that the code and the test cannot share a mistake.
const uint32_t kOrder[40] = {11, 26, 17, 12, 13, 14, 27, 28, 15, 19, 16, 20, 18, 21, 22, 31, 32, 33, 34, 35,
                             37, 44, 38, 43, 39, 40, 41, 42, 45, 46, 47, 48, 53, 55, 52, 54, 56, 49, 50, 51};

// Least significant byte first, whatever the host's byte order: 0x300 becomes 00 03 00 00. The
// loop stops after shift 24, so a word takes exactly four bytes.
void PutLE(Bytes& out, uint32_t v) {
    for (int32_t shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(v >> shift));
}

// A payload of n words is 4 * n bytes long, and that is the length Block() writes before it; a
// frame of four words is stored with length 16.
Bytes Words(std::initializer_list<uint32_t> words) {
    Bytes out;
    for (uint32_t w : words) PutLE(out, w);
    return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// An attribute block: every chunk in order with the given payloads (the others empty); a tag mapped to
// nullopt is left out.
Bytes Block(const std::map<uint32_t, std::optional<Bytes>>& payloads) {
    Bytes out;
    // The walk follows kOrder and not the map, whose keys are sorted by number. With no payloads
    // given, the result is 40 empty chunks of eight bytes each, 320 bytes.
    for (uint32_t tag : kOrder) {
        auto it = payloads.find(tag);
        // Left out means neither tag nor length is written, which differs from an empty chunk:
        // that one keeps its eight bytes with length 0. Block B relies on this to have no chunk 49
        // at all.
        if (it != payloads.end() && !it->second) continue;
        const Bytes payload = it != payloads.end() ? *it->second : Bytes{};
        PutLE(out, tag);
        PutLE(out, uint32_t(payload.size()));
        out.insert(out.end(), payload.begin(), payload.end());
    }
    return out;
}

// No count is stored, so a reader finds the number of blocks by walking the lengths. The texts ""
// and "three" give 00000000, then 05000000 and five letters: 13 bytes for two blocks.
Bytes Pack(const std::vector<Bytes>& blocks) {
    Bytes out;
    for (const auto& b : blocks) {
        PutLE(out, uint32_t(b.size()));
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// Upper-case digits, because the results are compared as strings with what SQLite's hex() prints.
// The buffer has room for two digits and the terminating zero.
std::string Hex(const Bytes& bytes) {
    std::string out;
    char buffer[3];
    for (uint8_t b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X", b);
        out += buffer;
    }
    return out;
}

// An empty vector still yields an object, of size 0. That is how an empty text is told from no
// data, which is a null pointer.
std::shared_ptr<ZTData> Data(const Bytes& bytes) { return std::make_shared<ZTData>(bytes.data(), int32_t(bytes.size())); }
// Null and empty data both come back as no bytes, so a comparison made through this cannot tell
// them apart; where it matters, the tests check the pointer itself.
Bytes Of(const std::shared_ptr<ZTData>& data) {
    return data ? Bytes(data->GetBytes(), data->GetBytes() + data->GetSize()) : Bytes{};
}

// Object 0: a frame, flags, the text composer's mode and a variant-1 block of its own.
Bytes BlockA(uint32_t imageId) {
    // Chunk 42 holds the frame as left, top, right, bottom, chunk 46 the flags, chunk 49 the
    // engine mode and chunk 50 the image's identifier. The identifier is a parameter because it is
    // 0 before the save and known only once the saved file is opened.
    return Block({{31, Text("Serif")}, {32, Words({1200})}, {42, Words({10, 20, 40, 40})}, {45, Words({0})},
                  {46, Words({5})}, {49, Words({1000})}, {50, Words({imageId})}});
}
Bytes BlockA1(uint32_t imageId) {
    // Differs from BlockA in two chunks: chunk 11 carries three words and chunk 32 is empty. These
    // two tell in later checks which variant a written block got its values from.
    auto payloads = std::map<uint32_t, std::optional<Bytes>>{{11, Words({1, 14, 0x300})}, {31, Text("Serif")},
                                                             {42, Words({10, 20, 40, 40})}, {45, Words({0})},
                                                             {46, Words({5})}, {49, Words({1000})},
                                                             {50, Words({imageId})}};
    return Block(payloads);
}
// Object 1: attached to balloon 2; laid out by an engine older than the mode chunk.
const Bytes kBlockB = Block({{42, Words({0, 0, 0, 0})}, {45, Words({3})}, {49, std::nullopt}});
// The frame 5, 6, 25, 16 is 20 wide and 10 high, the content size expected later for this object,
// which has no image. Its mode 1 is neither 0 nor the current engine's, so a load must leave it
// alone.
const Bytes kBlockC = Block({{42, Words({5, 6, 25, 16})}, {49, Words({1})}, {51, Words({77})}});

// Layers are built in the fixture's canvas and saved to its file. The tests then look at the
// result from two sides: the raw columns through Ask() and the objects of a project opened anew.
class TextLayerParametersTest : public LayerKindFileTest {
protected:
    TextLayerParametersTest() : LayerKindFileTest("text.clip") {}
    void RegisterKinds() override {
        RegisterCommonParameterFactory(0);
        RegisterTextLayerUtility();
    }

    // The new layer's manager already holds one text object, so a test that wants n objects
    // appends n - 1. The check on AppendChild is an EXPECT because googletest's ASSERT macros need
    // a function returning void.
    std::shared_ptr<ZTLayer> AddText(const char* name) {
        auto layer = BuildTextLayer(canvas, 200, 100, SLayerColorType{}, 1);
        layer->SetName(S(name));
        EXPECT_TRUE(root->AppendChild(layer));
        return layer;
    }

    // "text" with three objects, the first with an image of its own; "kept", one object; "plain".
    void WriteSample() {
        auto text = AddText("text");
        auto manager = GetTextLayerManager(text);
        manager->AppendTextObject();
        manager->AppendTextObject();
        manager->SetTextBytes(Data(Text("one")), 0);
        // The arguments are the block, the variant and the object's index, in that order. Object 0
        // gets a block for both variants; objects 1 and 2 get variant 0 only.
        manager->SetAttributes(Data(BlockA(0)), 0, 0);
        manager->SetAttributes(Data(BlockA1(0)), 1, 0);
        // An empty text, not a missing one: it must take up a zero-length block in the packed
        // array, or the text of object 2 would move into the place of object 1.
        manager->SetTextBytes(Data(Text("")), 1);
        manager->SetAttributes(Data(kBlockB), 0, 1);
        manager->SetTextBytes(Data(Text("three")), 2);
        manager->SetAttributes(Data(kBlockC), 0, 2);
        auto image = rendertest::MakeImage(30, 20, 1, text->GetRenderOffscreen()->GetChannelOrder());
        const uint32_t full = 0xFFFFFFFFu;
        // Colour parts and opacity are 32 bits wide here, with 0xFFFFFFFF as full; ReadPixel later
        // shows the same opacity as 255. The rectangle's right and bottom edges are exclusive, so
        // 30 by 20 covers the whole image.
        ZTVOffscreen::FillRect(image.get(), SRect{0, 0, 30, 20}, SVColorValue{full, 0, 0}, &full);
        manager->GetTextObject(0)->SetImage(image);
        manager->GetTextObject(0)->SetContentSize(SSize{30, 20});
        // The image stands for the text as drawn.
        manager->GetTextObject(0)->ClearContentStale();
        // A layer with a single object shows the other shape of the columns: its text has a column
        // of its own, and the arrays for further objects stay NULL.
        auto kept = AddText("kept");
        GetTextLayerManager(kept)->SetTextBytes(Data(Text("solo")), 0);
        AddRaster(canvas, root, "plain");
        SaveCanvas(file, *project, canvas);
    }
};


// SQLite's hex() gives an empty string for NULL as well as for an empty blob, and nullif turns
// both into NULL, so this query does not separate the two. Quote mode prints strings in quotes and
// NULL as a bare word, and the order by MainId keeps the rows in a fixed sequence.
const char* const kColumns =
    ".mode quote\nSELECT LayerName, TextLayerType, CAST(TextLayerString AS TEXT), nullif(hex(TextLayerStringArray), ''), "
    "TextLayerAttributesArray IS NULL, TextLayerAttributesVersion, TextLayerAddAttributesV01 IS NULL "
    "FROM Layer WHERE LayerName != '' ORDER BY MainId;\n";

} // namespace

TEST(TextLayerPackedArrays, PackAndUnpackWalkLengthPrefixedBlocks) {
    // Length 2 is stored as 02000000, followed by 61 62; the empty second block is still there as
    // four zero bytes.
    EXPECT_EQ(Hex(Of(PackBlocks({Data(Text("ab")), Data({})}))), "02000000616200000000");
    EXPECT_EQ(Hex(Of(PackBlocks({}))), "");
    // The damaged cases keep the blocks read before the damage. In the second one a header asks
    // for 9 bytes where one is left, and the block is dropped whole instead of being cut to "y".
    // FFFFFFFF is -1 as a signed length, so the four zero bytes after it are not taken for an
    // empty block.
    struct Case {
        const char* name;
        Bytes packed;
        std::vector<Bytes> blocks;
    } cases[] = {
        {"two blocks", Bytes{2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0}, {Text("ab"), {}}},
        {"a block past the end is dropped", Bytes{1, 0, 0, 0, 'x', 9, 0, 0, 0, 'y'}, {Text("x")}},
        {"a short tail is no block", Bytes{1, 0, 0, 0, 'x', 0, 0}, {Text("x")}},
        {"a negative length ends the walk", Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, {}},
        {"empty", Bytes{}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::shared_ptr<ZTData>> blocks;
        UnpackBlocks(Data(c.packed), blocks);
        std::vector<Bytes> got;
        for (const auto& b : blocks) got.push_back(Of(b));
        EXPECT_EQ(got, c.blocks) << c.name;
    }
    // The list starts filled so that the test can see UnpackBlocks empty it, even when there is no
    // data to read. A caller may therefore reuse a vector without clearing it.
    std::vector<std::shared_ptr<ZTData>> blocks{Data(Text("stale"))};
    UnpackBlocks(nullptr, blocks);
    EXPECT_TRUE(blocks.empty());
}

TEST(TextLayerObjects, AttributeBlocksComeBackByteForByteAndChangedValuesReplaceTheirChunks) {
    ZTTextObject object;
    EXPECT_EQ(object.GetEngineMode(), -1) << "the engine setting nothing sets";
    EXPECT_EQ(object.GetFrameLink(), -1);
    const Bytes a = BlockA(0);
    object.ReadAttributes(Data(a), 0);
    EXPECT_EQ(object.GetFrame().left, 10);
    EXPECT_EQ(object.GetFrame().bottom, 40);
    EXPECT_EQ(object.GetTextFlags(), 5u);
    EXPECT_EQ(object.GetEngineMode(), 1000);
    // The unchanged object must give back every byte, the empty chunks and those without a getter
    // in this test included; otherwise opening and saving would alter the file.
    EXPECT_EQ(Hex(Of(object.WriteAttributes(0))), Hex(a));
    object.SetTextFlags(0x10000005);
    object.SetFrame(SRect{1, 2, 3, 4});
    // Chunks 42 and 46 take the new values in their old places, while chunks 31 and 32 pass
    // through as they were read.
    EXPECT_EQ(Hex(Of(object.WriteAttributes(0))),
              Hex(Block({{31, Text("Serif")}, {32, Words({1200})}, {42, Words({1, 2, 3, 4})}, {45, Words({0})},
                         {46, Words({0x10000005})}, {49, Words({1000})}, {50, Words({0})}})));
    // Without a chunk 49 the mode is 0; a stamp adds the chunk at the end.
    ZTTextObject old;
    old.ReadAttributes(Data(kBlockB), 0);
    EXPECT_EQ(old.GetEngineMode(), 0);
    // Chunk 45 stores the link plus one: the 3 in block B reads back as balloon 2.
    EXPECT_EQ(old.GetFrameLink(), 2);
    EXPECT_EQ(Hex(Of(old.WriteAttributes(0))), Hex(kBlockB));
    old.SetEngineMode(-1);
    Bytes stamped = kBlockB;
    // The added chunk is tag 49, length 4 and the value -1. It follows chunk 51 instead of taking
    // its place from kOrder before chunk 50, since the chunks already read are not reordered.
    PutLE(stamped, 49);
    PutLE(stamped, 4);
    PutLE(stamped, 0xFFFFFFFFu);
    EXPECT_EQ(Hex(Of(old.WriteAttributes(0))), Hex(stamped));
    // Variant 1 of an object that read none: the other variant's values, the tables empty.
    ZTTextObject second;
    // The block is read as variant 0 and then asked for as variant 1. Serif, the frame, the flags
    // and the mode carry over, but the three words of chunk 11 do not: it comes back with length
    // 0.
    second.ReadAttributes(Data(BlockA1(0)), 0);
    auto block = Of(second.WriteAttributes(1));
    EXPECT_EQ(Hex(block), Hex(Block({{31, Text("Serif")}, {42, Words({10, 20, 40, 40})},
                                                                   {45, Words({0})}, {46, Words({5})},
                                                                   {49, Words({1000})}, {50, Words({0})}})));
}

TEST_F(TextLayerParametersTest, TheObjectsGoIntoTheSevenColumnsAndComeBack) {
    WriteSample();
    EXPECT_EQ(Ask("SELECT COUNT(*) FROM ParamScheme WHERE LabelName LIKE 'TextLayer%';\n"), "7\n");
    // Object 0 has its own columns and the arrays begin with object 1, so array position i belongs
    // to object i + 1. The packed texts are 00000000 for the empty one and 050000007468726565 for
    // "three".
    EXPECT_EQ(Ask(kColumns),
              "'text',0,'one','" + Hex(Pack({Text(""), Text("three")})) + "',0,1,0\n" +
                  "'kept',0,'solo',NULL,1,1,0\n"
                  "'plain',NULL,NULL,NULL,1,NULL,1\n");
    EXPECT_EQ(Ask("SELECT hex(TextLayerAttributesArray) FROM Layer WHERE LayerName = 'text';\n"),
              Hex(Pack({kBlockB, kBlockC})) + "\n");
    // The image became an element of the file and its identifier went into object 0's attributes.
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto text = ChildOf(opened.canvas, 0);
    auto manager = GetTextLayerManager(text);
    ASSERT_TRUE(manager);
    ASSERT_EQ(manager->GetTextObjectCount(), 3);
    const int32_t id = manager->GetTextObject(0)->GetImageIdentifier();
    ASSERT_GE(id, 1);
    EXPECT_EQ(Ask("SELECT COUNT(*) FROM Offscreen WHERE MainId = " + std::to_string(id) + ";\n"), "1\n");
    EXPECT_EQ(Ask("SELECT hex(TextLayerAttributes) FROM Layer WHERE LayerName = 'text';\n"),
              Hex(BlockA(uint32_t(id))) + "\n");
    // Only the first packed block is compared: 8 hex digits for its length and two for each of its
    // bytes. BlockA1(0) serves for the size because the identifier is a fixed four-byte word,
    // whatever its value. Unlike the other arrays, this one begins with object 0.
    EXPECT_EQ(Ask("SELECT hex(TextLayerAddAttributesV01) FROM Layer WHERE LayerName = 'text';\n").substr(0, 8 + 2 * BlockA1(0).size()),
              Hex(Pack({BlockA1(uint32_t(id))})).substr(0, 8 + 2 * BlockA1(0).size()));

    EXPECT_EQ(Of(manager->GetTextBytes(0)), Text("one"));
    EXPECT_EQ(Of(manager->GetTextBytes(1)), Text(""));
    EXPECT_EQ(Of(manager->GetTextBytes(2)), Text("three"));
    EXPECT_EQ(Hex(Of(manager->GetAttributes(1, 0))), Hex(BlockA1(uint32_t(id))));
    EXPECT_EQ(manager->GetFrameLink(1), 2);
    EXPECT_EQ(manager->GetTextFlags(0), 5);
    auto image = manager->GetTextObject(0)->GetImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(manager->GetTextObject(0)->GetContentSize(), (SSize{30, 20}));
    EXPECT_EQ(image->GetWidth(), 30);
    // The last pixel inside a 30 by 20 image, so a picture that was cut short or moved on its way
    // through the file would show here.
    EXPECT_EQ(rendertest::ReadPixel(*image, 29, 19).alpha, 255u) << "an image no object can draw again keeps its pixels";
    const std::string pixels = Ask("SELECT hex(BlockData) FROM Offscreen WHERE MainId = " + std::to_string(id) + ";\n");
    EXPECT_GT(pixels.size(), 10u);
    EXPECT_EQ(manager->GetTextObject(2)->GetContentSize(), (SSize{20, 10})) << "no image: the frame's size";
    // The load stamps what an older engine laid out (mode 0) with this engine's mode.
    EXPECT_EQ(manager->GetTextObject(0)->GetEngineMode(), 1000);
    // Block B has no chunk 49 and so reads as mode 0, which the load replaces with -1, the engine
    // mode when nothing sets one. The stored 1000 and 1 of the other two objects are not 0 and
    // stay.
    EXPECT_EQ(manager->GetTextObject(1)->GetEngineMode(), -1);
    EXPECT_EQ(manager->GetTextObject(2)->GetEngineMode(), 1);
    EXPECT_EQ(GetLayerDrawToRenderOffscreen(text), &TextDrawToRenderOffscreen);
    EXPECT_EQ(GetLayerDrawToRenderMipmap(text), &TextDrawToRenderMipmap);
    int32_t code = 0;
    EXPECT_TRUE(text->GetParameterInt(LayerParam::kMoveOffsetAndExpandType, code) && code == 50);
    EXPECT_EQ(text->GetUpdateState(), 2);
    EXPECT_FALSE(IsTextLayer(ChildOf(opened.canvas, 2)));
    EXPECT_EQ(IsTextLayerTypeZero(text), 1);
    EXPECT_EQ(IsTextLayerTypeOne(text), 0);

    // Saved again: the same bytes, except the stamp now stored with object 1.
    const std::string before = Ask("SELECT hex(TextLayerString), hex(TextLayerAttributes) FROM Layer WHERE LayerName = 'text';\n");
    text->NotifyChanged();
    opened.Save();
    ASSERT_TRUE(opened.db.Close());
    EXPECT_EQ(Ask("SELECT hex(TextLayerString), hex(TextLayerAttributes) FROM Layer WHERE LayerName = 'text';\n"), before);
    // The expected bytes are block B plus one chunk of 12 bytes. The stamp was made in memory by
    // the load and gets into the file only with this save.
    Bytes stamped = kBlockB;
    for (uint32_t w : {49u, 4u, 0xFFFFFFFFu}) PutLE(stamped, w);
    EXPECT_EQ(Ask("SELECT hex(TextLayerAttributesArray) FROM Layer WHERE LayerName = 'text';\n"),
              Hex(Pack({stamped, kBlockC})) + "\n");
    EXPECT_EQ(Ask("SELECT hex(BlockData) FROM Offscreen WHERE MainId = " + std::to_string(id) + ";\n"), pixels)
        << "the stored image is kept";
}

TEST_F(TextLayerParametersTest, PresentWritesRemovedWritesNullAbsentLeavesTheColumns) {
    WriteSample();
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto text = ChildOf(opened.canvas, 0);
        // Removing through the layer leaves a mark that the parameter was removed, and the save
        // turns that mark into NULL columns.
        text->RemoveParameter(LayerParam::kTextLayerManager);
        auto kept = ChildOf(opened.canvas, 1);
        kept->Parameters().Remove(LayerParam::kTextLayerManager);
        // With the mark cleared as well, the layer has neither the parameter nor a record of its
        // removal. The save then has nothing to say about these columns, and 'solo' stays in the
        // file.
        kept->Parameters().ClearRemoved();
        // The untouched layers are notified too. Columns that stay as they are then follow from
        // the state of the parameter, not from a layer without changes.
        for (int32_t i = 0; i < 3; ++i) ChildOf(opened.canvas, i)->NotifyChanged();
        opened.Save();
    }
    EXPECT_EQ(Ask(kColumns),
              "'text',NULL,NULL,NULL,1,NULL,1\n"
              "'kept',0,'solo',NULL,1,1,0\n"
              "'plain',NULL,NULL,NULL,1,NULL,1\n");
    EXPECT_EQ(Ask("SELECT TextLayerAttributes IS NULL FROM Layer WHERE LayerName = 'text';\n"), "1\n");
    EXPECT_EQ(Ask("PRAGMA integrity_check;\n"), "ok\n");

    // Without write-all nothing is written, not even an object's image.
    auto layer = AddText("unsaved");
    auto image = rendertest::MakeImage(4, 4, 1, 33);
    GetTextLayerManager(layer)->GetTextObject(0)->SetImage(image);
    ZTTextLayerUtility utility;
    ZTDBTableRow row;
    // The last argument is the write-all switch. With false the image must remain the same object
    // with identifier 0, meaning it was given no place in the file.
    utility.WriteLayerParameters(layer, nullptr, &row, 0, false);
    EXPECT_EQ(GetTextLayerManager(layer)->GetTextObject(0)->GetImage(), image);
    EXPECT_EQ(image->GetMainId(), 0u);
}

TEST_F(TextLayerParametersTest, ReadingIgnoresArraysThatDisagreeAndCodesOfOtherKinds) {
    WriteSample();
    // The array now has one block against two stored texts. As the counts differ, neither object 1
    // nor 2 is made, even though the one block is well formed.
    Ask("UPDATE Layer SET TextLayerAttributesArray = X'" + Hex(Pack({kBlockB})) +
        "', TextLayerAddAttributesV01 = NULL, DrawToRenderOffscreenType = 41 WHERE LayerName = 'text';\n"
        "UPDATE Layer SET TextLayerAttributesVersion = NULL WHERE LayerName = 'kept';\n"
        "UPDATE Layer SET DrawToRenderMipmapType = 40 WHERE LayerName = 'plain';\n");
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto text = ChildOf(opened.canvas, 0);
    auto manager = GetTextLayerManager(text);
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->GetTextObjectCount(), 1) << "two texts and one attribute block add nothing";
    // The version column without its array: the variant-1 block is not read, so its tables come back empty.
    const int32_t id = manager->GetTextObject(0)->GetImageIdentifier();
    // Chunk 32 with 1200 shows where these values come from: BlockA1 leaves it empty, so the
    // variant-1 answer was built from the variant-0 block.
    EXPECT_EQ(Hex(Of(manager->GetAttributes(1, 0))),
              Hex(Block({{31, Text("Serif")}, {32, Words({1200})}, {42, Words({10, 20, 40, 40})}, {45, Words({0})},
                         {46, Words({5})}, {49, Words({1000})}, {50, Words({uint32_t(id)})}})));
    EXPECT_EQ(GetLayerDrawToRenderOffscreen(text), nullptr) << "41 is no text code";
    EXPECT_EQ(GetLayerDrawToRenderMipmap(text), &TextDrawToRenderMipmap);
    ASSERT_TRUE(GetTextLayerManager(ChildOf(opened.canvas, 1)));
    auto plain = ChildOf(opened.canvas, 2);
    EXPECT_FALSE(IsTextLayer(plain)) << "no type column, no text data";
    EXPECT_EQ(GetLayerDrawToRenderMipmap(plain), &TextDrawToRenderMipmap) << "the hooks go by their codes";
}

// Arrays of further objects that no longer agree (one cut or emptied): the open reads the first object and
// says the rest were left out, and a save after an edit of the first writes the stored arrays back.
TEST_F(TextLayerParametersTest, ArraysThatNoLongerAgreeAreKeptThroughAnEditAndASave) {
    WriteSample();
    // A copy of the undamaged file, put back at the start of each round, so that one kind of
    // damage does not add to the next.
    const std::string pristine = FileInRoot("text-pristine.clip").host;
    std::filesystem::copy_file(file.host, pristine);
    const char* const kArrays = "SELECT hex(TextLayerStringArray), hex(TextLayerAttributesArray), "
                                "hex(TextLayerAddAttributesV01) FROM Layer WHERE LayerName = 'text';\n";
    // Each change leaves fewer blocks in one array than in the other. Cutting 3 bytes makes the
    // last block run past the end, so one remains of two; x'00' is too short for a length; the
    // first 6 bytes of the texts hold one empty block and a short tail; an empty or NULL array
    // holds none.
    for (const char* damage :
         {"TextLayerAttributesArray = substr(TextLayerAttributesArray, 1, length(TextLayerAttributesArray) - 3)",
          "TextLayerAttributesArray = x'00'", "TextLayerStringArray = substr(TextLayerStringArray, 1, 6)",
          "TextLayerStringArray = x''", "TextLayerAttributesArray = NULL"}) {
        SCOPED_TRACE(damage);
        std::filesystem::copy_file(pristine, file.host, std::filesystem::copy_options::overwrite_existing);
        Ask(std::string("UPDATE Layer SET ") + damage + " WHERE LayerName = 'text';\n");
        // Read after the damage: the save has to keep the arrays exactly as damaged, not as they
        // once were.
        const std::string stored = Ask(kArrays);
        {
            OpenedProject opened(file, 3);
            ASSERT_TRUE(opened.canvas);
            auto text = ChildOf(opened.canvas, 0);
            auto manager = GetTextLayerManager(text);
            ASSERT_TRUE(manager);
            EXPECT_EQ(manager->GetTextObjectCount(), 1);
            const auto& unread = opened.canvas->GetUnreadParts();
            // One entry stands for the whole set of further objects, whichever array was damaged,
            // and it names the layer by its MainId.
            ASSERT_EQ(unread.size(), 1u);
            EXPECT_EQ(unread[0].layerId, text->GetMainId());
            EXPECT_EQ(unread[0].part, ZTUnreadPart::kTextObjects);
            // Object 0's text lives in TextLayerString, outside the arrays, so the edit can be
            // stored while the arrays keep their bytes.
            manager->SetTextBytes(Data(Text("edited")), 0);
            text->NotifyChanged();
            opened.Save();
        }
        EXPECT_EQ(Ask(kArrays), stored);
        EXPECT_EQ(Ask("SELECT CAST(TextLayerString AS TEXT) FROM Layer WHERE LayerName = 'text';\n"), "edited\n");
    }
}

TEST_F(TextLayerParametersTest, CopiesMakeTheirOwnObjectsAndRemoveWhatTheSourceLacks) {
    auto source = AddText("source");
    auto manager = GetTextLayerManager(source);
    manager->AppendTextObject();
    manager->SetTextBytes(Data(Text("a")), 0);
    manager->SetTextBytes(Data(Text("b")), 1);
    manager->SetAttributes(Data(kBlockC), 0, 1);
    auto image = rendertest::MakeImage(8, 8, 1, 33);
    manager->GetTextObject(1)->SetImage(image);
    manager->SetCurrentIndex(7);
    auto copy = AddRaster(canvas, root, "copy");
    // The layer copied to comes first and the source second. Swapping them would still compile, as
    // both are layers.
    ZTProjectParameterManager::BroadcastCopyLayerParameters(std::make_shared<ZTLayerCopyParameterInfo>(copy, source));
    auto copied = GetTextLayerManager(copy);
    ASSERT_TRUE(copied);
    EXPECT_NE(copied, manager);
    ASSERT_EQ(copied->GetTextObjectCount(), 2);
    EXPECT_EQ(Of(copied->GetTextBytes(1)), Text("b"));
    EXPECT_EQ(Hex(Of(copied->GetAttributes(0, 1))), Hex(Of(manager->GetAttributes(0, 1))));
    EXPECT_EQ(copied->GetCurrentIndex(), 1) << "clamped to the list";
    ASSERT_TRUE(copied->GetTextObject(1)->GetImage());
    // The copy has an image of its own with the same size, so drawing into one layer's image
    // cannot change the other's.
    EXPECT_NE(copied->GetTextObject(1)->GetImage(), image);
    EXPECT_EQ(copied->GetTextObject(1)->GetImage()->GetWidth(), 8);

    // A shorter source drops the surplus objects.
    auto single = AddText("single");
    ZTProjectParameterManager::BroadcastCopyLayerParameters(std::make_shared<ZTLayerCopyParameterInfo>(copy, single));
    EXPECT_EQ(GetTextLayerManager(copy)->GetTextObjectCount(), 1);

    auto plain = AddRaster(canvas, root, "plain");
    // By default a source without text leaves the target's text objects in place. Only with
    // SetRemoveAbsent(1) does the lack of the parameter count, and the target then carries the
    // removed mark that a save writes as NULL.
    ZTProjectParameterManager::BroadcastCopyLayerParameters(std::make_shared<ZTLayerCopyParameterInfo>(copy, plain));
    EXPECT_TRUE(IsTextLayer(copy));
    auto remove = std::make_shared<ZTLayerCopyParameterInfo>(copy, plain);
    remove->SetRemoveAbsent(1);
    ZTProjectParameterManager::BroadcastCopyLayerParameters(remove);
    EXPECT_FALSE(IsTextLayer(copy));
    EXPECT_TRUE(copy->IsParameterRemoved(LayerParam::kTextLayerManager));
}

TEST(TextLayerManagerLists, CopiesAssignKeepOrAddObjectsAndOutOfRangeAnswersAreNeutral) {
    // The current index is taken from the source and held to its list: with 3 objects 7 becomes 2,
    // and with one object -4 becomes 0. The first case drops two objects, the second adds two.
    struct Case {
        int32_t own, source, sourceCurrent, current;
    } cases[] = {{5, 3, 1, 1}, {1, 3, 2, 2}, {3, 3, 7, 2}, {2, 1, -4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.own) + " from " + std::to_string(c.source));
        ZTTextLayerManager own(0, 0, 1, 1), source(1, 0, 1, 1);
        // Counting starts at 1 because a new manager already has its first object.
        for (int32_t i = 1; i < c.own; ++i) own.AppendTextObject();
        for (int32_t i = 1; i < c.source; ++i) source.AppendTextObject();
        // Addresses are kept to show that an object at an index both lists have is assigned to and
        // not replaced, so a pointer to it held elsewhere stays good.
        std::vector<const ZTTextObject*> before;
        for (int32_t i = 0; i < c.own; ++i) {
            own.SetTextBytes(Data(Text("own")), i);
            before.push_back(own.GetTextObject(i).get());
        }
        // The texts are "s", "ss" and "sss", so a text's length tells which source object it came
        // from.
        for (int32_t i = 0; i < c.source; ++i) source.SetTextBytes(Data(Text(std::string(size_t(i + 1), 's'))), i);
        source.SetCurrentIndex(c.sourceCurrent);
        own.CopyTextObjectsFrom(source);
        ASSERT_EQ(own.GetTextObjectCount(), c.source);
        EXPECT_EQ(own.GetCurrentIndex(), c.current);
        for (int32_t i = 0; i < c.source; ++i) {
            EXPECT_EQ(Of(own.GetTextBytes(i)), Text(std::string(size_t(i + 1), 's'))) << i;
            if (i < c.own) {
                EXPECT_EQ(own.GetTextObject(i).get(), before[size_t(i)]) << "assigned in place";
            }
            EXPECT_NE(own.GetTextObject(i), source.GetTextObject(i)) << "never shared";
        }
    }
    ZTTextLayerManager manager(0, 0, 1, 1);
    EXPECT_EQ(manager.GetTextObjectCount(), 1);
    EXPECT_EQ(manager.HasText(), 0);
    // One below the list, one past its single object, and far beyond. Getters answer with -1, zero
    // or null, and the setter and the drawing call do nothing; no index is clamped in these forms.
    for (int32_t bad : {-1, 1, 1000}) {
        EXPECT_EQ(manager.GetFrameLink(bad), -1);
        EXPECT_EQ(manager.GetTextFlags(bad), -1);
        EXPECT_EQ(manager.GetFrame(bad).right, 0);
        EXPECT_EQ(manager.MeasureTextObject(bad), (SSize{0, 0}));
        EXPECT_EQ(manager.GetBackgroundColor(bad).GetRed(), 0u);
        EXPECT_EQ(manager.GetBackgroundAlpha(bad).Get32(), 0u);
        EXPECT_FALSE(manager.GetTextBytes(bad));
        EXPECT_FALSE(manager.GetAttributes(0, bad));
        manager.SetFrame(SRect{1, 1, 5, 5}, bad);
        auto target = rendertest::MakeImage(10, 10, 1, 33);
        manager.DrawTextObject(target, target->GetBounds(), 0, 0, bad);
    }
    EXPECT_EQ(manager.GetFrame(0).right, 0) << "no out-of-range call reached object 0";
    EXPECT_FALSE(manager.GetCachedInput());
    // The current object's forms clamp the index.
    manager.SetCurrentIndex(9);
    manager.SetScale(2.0);
    manager.SetAntiAliasMode(2);
    manager.SetFrame(SRect{0, 0, 30, 20}, 0);
    EXPECT_EQ(manager.GetTextObject(0)->GetScale(), 2.0);
    EXPECT_EQ(manager.GetTextObject(0)->GetAntiAliasMode(), 2);
    EXPECT_EQ(manager.GetCurrentFrameSize(), (SSize{30, 20}));
    EXPECT_EQ(manager.HasBackground(), 0);
    manager.GetTextObject(0)->SetBackgroundColor(ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)));
    // Compared through a second ZTRGBColor built from the same bytes, so the test does not depend
    // on how GetBlue() scales the 3.
    EXPECT_EQ(manager.GetCurrentBackgroundColor().GetBlue(), ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)).GetBlue());
    EXPECT_EQ(manager.GetCurrentBackgroundAlpha().Get32(), manager.GetTextObject(0)->GetBackgroundOpacity().Get32());
    EXPECT_EQ(manager.IsEditing(), 0);
}

// Draws a mark of its own where the current object would go.
class MarkingEditor : public ZTTextObjectEditor {
public:
    void DrawInto(const std::shared_ptr<ZTVOffscreen>& target, const SRect&, int32_t x, int32_t y) override {
        const uint32_t full = 0xFFFFFFFFu;
        // Right and bottom are exclusive, so the mark is the single pixel at x, y. It shows that
        // the position given to DrawTextObject reaches the editor unchanged.
        ZTVOffscreen::FillRect(target.get(), SRect{x, y, x + 1, y + 1}, SVColorValue{full, full, full}, &full);
        ++draws;
    }
    int32_t draws = 0;
};

TEST(TextLayerManagerLists, AnActiveEditorDrawsTheCurrentObjectOnly) {
    ZTTextLayerManager manager(0, 0, 1, 1);
    manager.AppendTextObject();
    auto editor = std::make_shared<MarkingEditor>();
    manager.SetActiveEditor(editor);
    EXPECT_EQ(manager.IsEditing(), 1);
    auto target = rendertest::MakeImage(10, 10, 1, 33);
    // No index was set, so object 0 is the current one and goes to the editor. The later call for
    // object 1 must leave the counter at 1.
    manager.DrawTextObject(target, target->GetBounds(), 3, 4, 0);
    EXPECT_EQ(editor->draws, 1);
    EXPECT_EQ(rendertest::ReadPixel(*target, 3, 4).alpha, 255u);
    EXPECT_FALSE(manager.GetCachedInput()) << "the editor draws without the kept engine";
    manager.DrawTextObject(target, target->GetBounds(), 5, 5, 1);
    EXPECT_EQ(editor->draws, 1) << "another object is drawn by itself";
}

TEST_F(TextLayerParametersTest, ObjectsDroppedByACopyLoseTheirStoredImagesAtTheNextSave) {
    auto text = AddText("text");
    auto manager = GetTextLayerManager(text);
    manager->AppendTextObject();
    manager->AppendTextObject();
    for (int32_t i = 0; i < 3; ++i) {
        manager->SetTextBytes(Data(Text("t")), i);
        auto image = rendertest::MakeImage(4, 4, 1, text->GetRenderOffscreen()->GetChannelOrder());
        const uint32_t full = 0xFFFFFFFFu;
        ZTVOffscreen::FillRect(image.get(), SRect{0, 0, 4, 4}, SVColorValue{full, 0, 0}, &full);
        manager->GetTextObject(i)->SetImage(image);
        manager->GetTextObject(i)->SetContentSize(SSize{4, 4});
        manager->GetTextObject(i)->ClearContentStale();
    }
    SaveCanvas(file, *project, canvas);
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto reopened = GetTextLayerManager(ChildOf(opened.canvas, 0));
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->GetTextObjectCount(), 3);
    std::vector<int32_t> ids;
    // The identifiers are collected while the three objects exist; after the copy, objects 1 and 2
    // can no longer be asked for theirs.
    for (int32_t i = 0; i < 3; ++i) ids.push_back(reopened->GetTextObject(i)->GetImageIdentifier());
    for (int32_t id : ids) {
        ASSERT_GE(id, 1);
        EXPECT_EQ(Ask("SELECT COUNT(*) FROM Offscreen WHERE MainId = " + std::to_string(id) + ";\n"), "1\n");
    }
    // The source is a fresh manager with one object, so two objects are dropped. The first is
    // assigned from an object that has no image, and its stored row must still be there after the
    // save.
    reopened->CopyTextObjectsFrom(ZTTextLayerManager(0, 0, 1, 1));
    ChildOf(opened.canvas, 0)->NotifyChanged();
    opened.Save();
    ASSERT_TRUE(opened.db.Close());
    EXPECT_EQ(Ask("SELECT COUNT(*) FROM Offscreen WHERE MainId = " + std::to_string(ids[0]) + ";\n"), "1\n")
        << "the kept object's image stays";
    for (size_t i = 1; i < ids.size(); ++i)
        EXPECT_EQ(Ask("SELECT COUNT(*) FROM Offscreen WHERE MainId = " + std::to_string(ids[i]) + ";\n"), "0\n")
            << "the dropped object's image row is gone";
}

TEST_F(TextLayerParametersTest, MovingMarksTheLayerAndTypeTwoObjects) {
    auto layer = AddRaster(canvas, root, "two");
    auto manager = std::make_shared<ZTTextLayerManager>(2, 0, 1, 1);
    manager->AppendTextObject();
    // The flags come first and the index second. Object 1 starts with 3 so that the check can tell
    // adding the mark from overwriting: 3 becomes 0x10000003.
    manager->SetTextFlags(3, 1);
    layer->SetParameter(LayerParam::kTextLayerManager, manager);
    uint32_t changed = 0;
    TextMoveOffsetAndExpand(layer, 200, 100, 0, changed);
    EXPECT_EQ(uint32_t(manager->GetTextFlags(0)), 0x10000000u);
    EXPECT_EQ(uint32_t(manager->GetTextFlags(1)), 0x10000003u);
    EXPECT_TRUE(HasLayerFlag1520(layer));
    // The same move with 1 as fourth argument takes the layer's flag away again, where 0 had set
    // it.
    TextMoveOffsetAndExpand(layer, 200, 100, 1, changed);
    EXPECT_FALSE(HasLayerFlag1520(layer));

    auto zero = AddText("zero");
    TextMoveOffsetAndExpand(zero, 200, 100, 0, changed);
    EXPECT_EQ(GetTextLayerManager(zero)->GetTextFlags(0), 0) << "only type 2 marks its objects";
    // The answer says whether something changed: 1 for a new value, 0 for the same value again and
    // 0 for a layer without text objects.
    EXPECT_EQ(SetTextLayoutVersion(zero, 7), 1);
    EXPECT_EQ(SetTextLayoutVersion(zero, 7), 0);
    EXPECT_EQ(SetTextLayoutVersion(layer, 7), 1);
    EXPECT_EQ(SetTextLayoutVersion(AddRaster(canvas, root, "plain"), 7), 0);
}

TEST_F(TextLayerParametersTest, DrawingCompositesEachObjectsImageIntoStaleBlocksOnly) {
    auto layer = AddText("drawn");
    auto offscreen = layer->GetRenderOffscreen();
    auto manager = GetTextLayerManager(layer);
    manager->SetFrame(SRect{50, 10, 60, 15}, 0);
    auto image = rendertest::MakeImage(10, 5, 1, offscreen->GetChannelOrder());
    const uint32_t full = 0xFFFFFFFFu;
    ZTVOffscreen::FillRect(image.get(), SRect{0, 0, 10, 5}, SVColorValue{full, 0, 0}, &full);
    manager->GetTextObject(0)->SetImage(image);
    manager->GetTextObject(0)->SetContentSize(SSize{10, 5});
    manager->GetTextObject(0)->ClearContentStale();
    TextDrawToRenderOffscreen(layer, offscreen->GetBounds(), nullptr);
    // The frame runs from 50, 10 up to but not including 60, 15. The first and last pixels inside
    // are opaque, and the neighbours at x = 49 and x = 60 stay empty.
    EXPECT_EQ(rendertest::ReadPixel(*offscreen, 50, 10).alpha, 255u);
    EXPECT_EQ(rendertest::ReadPixel(*offscreen, 59, 14).alpha, 255u);
    EXPECT_EQ(rendertest::ReadPixel(*offscreen, 60, 14).alpha, 0u);
    EXPECT_EQ(rendertest::ReadPixel(*offscreen, 49, 10).alpha, 0u);
    EXPECT_TRUE(offscreen->IsBlockCleanAt(0, 0));
    // An up-to-date block is left as it is.
    manager->SetFrame(SRect{0, 0, 10, 5}, 0);
    TextDrawToRenderOffscreen(layer, offscreen->GetBounds(), nullptr);
    EXPECT_EQ(rendertest::ReadPixel(*offscreen, 0, 0).alpha, 0u);
    EXPECT_EQ(rendertest::ReadPixel(*offscreen, 50, 10).alpha, 255u);
    // The render offscreen's offset moves the texts.
    offscreen->MarkRectUpdated(0, 0, 200, 100);
    layer->SetRenderOffscreenOffset(-5, -5);
    TextDrawToRenderOffscreen(layer, offscreen->GetBounds(), nullptr);
    EXPECT_EQ(rendertest::ReadPixel(*offscreen, 5, 5).alpha, 255u);
    EXPECT_EQ(rendertest::ReadPixel(*offscreen, 50, 10).alpha, 0u);
}

TEST(TextLayerLock, RegistrationMakesOneLockAndTheFactoryLetsItGo) {
    // The global manager has to exist before the registration, and destroying it is what lets the
    // factory go.
    ZTProjectParameterManager::CreateGlobal();
    RegisterTextLayerUtility();
    auto lock = GetTextLock();
    ASSERT_TRUE(lock);
    RegisterTextLayerUtility();
    EXPECT_EQ(GetTextLock(), lock) << "a second registration keeps the lock";
    // The test's own reference has to go first, or it would keep the lock alive past DestroyGlobal
    // and the check below would say nothing about the factory.
    lock.reset();
    ZTProjectParameterManager::DestroyGlobal();
    EXPECT_FALSE(GetTextLock());
    EXPECT_EQ(GetTextEngineVersionCode(), -1);
    // Codes 1 and 1000 have settings of their own; other values, such as 2 and the -1 of an engine
    // nothing has set, fall back to 0.
    for (auto [code, setting] : {std::pair{1, 1}, {1000, 2}, {2, 0}, {-1, 0}})
        EXPECT_EQ(TextEngineSettingFromCode(code), setting) << code;
}
