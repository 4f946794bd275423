/*
 * Saves images to a SQLite file or to a memory stream, reads them back and compares pixels, block
 * states and layout with a PixelModel filled from the same random seed. Two kinds of input are
 * used: data the image code wrote itself, and fixtures built word by word with Bytes8, so that
 * writer and reader are also held to fixed bytes. The database tests hang images under a canvas
 * and layer from File, close the writing database and then open the file again or query it with
 * the sqlite3 tool. Damaged, contradictory and legacy input is covered by the same helpers.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElement.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTParallelLoop.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "framework/raster/tests/PixelModel.h"
#include "testkit/SqliteTool.h"
#include "testkit/TempPrefix.h"
#include "win32compat/Windows.h"

using namespace Zantor;
using namespace pixelmodel;

namespace {

// An owner of images: a layer under a canvas, in a scheme list that declares the image tables.
class Owner : public ZTElement {
public:
    // Elements are created here rather than by a plain constructor call because the self pointer
    // can only be set once a shared_ptr owns the object. Until that assignment GetSelf returns
    // null.
    static std::shared_ptr<Owner> Make(const std::shared_ptr<ZTElementScheme>& scheme,
                                       const std::shared_ptr<ZTElement>& parent, uint32_t mainId) {
        std::shared_ptr<Owner> e(new Owner(ZTElementConstruction{scheme, parent, mainId}));
        e->m_self = e;
        return e;
    }
    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }

private:
    using ZTElement::ZTElement;
    // Weak on purpose: a shared_ptr to itself would keep the element's reference count above zero
    // for good.
    std::weak_ptr<Owner> m_self;
};

// A minimal document for one side of a save or load. The schemes have to exist before the elements
// that are made from them, and the canvas before the layer that takes it as parent. The ids 3 and
// 5 are the CanvasId and LayerId that the tests expect in saved rows and write into the legacy
// row.
struct File {
    std::shared_ptr<ZTElementSchemeArray> schemes = ZTElementSchemeArray::Create();
    std::shared_ptr<Owner> canvas, layer;
    File() {
        auto canvasScheme = schemes->FindOrAdd(ZTString("Canvas"), kOwnerCanvas);
        auto layerScheme = schemes->FindOrAdd(ZTString("Layer"), kOwnerLayer);
        layerScheme->SetOwnerKeys(kOwnerCanvas);
        ZTVOffscreen::DeclareSchemes(*schemes);
        canvas = Owner::Make(canvasScheme, nullptr, 3);
        layer = Owner::Make(layerScheme, canvas, 5);
    }
};

// One database file under two names: the sqlite3 tool is given the host path, while ZTDB opens the
// Windows form of the same path.
struct DBPath {
    std::string host;
    ZTString path;
    explicit DBPath(const std::string& name) {
        host = testkit::CurrentPrefix() + "/" + name;
        path = ZTString(std::u16string_view(w32c::ToWindowsPath(host)));
    }
};

// Registers SQLite as a database source around each test, since the tests open their files through
// ZTDB by kind. Setup runs base first and teardown runs in reverse, so the registry exists only
// while the base fixture is set up.
class OffscreenStoreTest : public imagetest::ImageTest {
protected:
    void SetUp() override {
        imagetest::ImageTest::SetUp();
        InitDBSourceRegistry();
        RegisterDBSourceKind(kDBKindSQLite, CreateSQLiteSource, IsSQLiteFile);
    }
    void TearDown() override {
        DestroyDBSourceRegistry();
        imagetest::ImageTest::TearDown();
    }
};

// A byte count of 0 in the layout case selects a binary image, which has no channel size to pass.
// The pointer is returned so that a freshly created image can be initialised in one expression.
std::shared_ptr<ZTVOffscreen> Layout(std::shared_ptr<ZTVOffscreen> image, const LayoutCase& c, int32_t w, int32_t h) {
    if (c.bytes == 0)
        image->InitBinary(w, h, c.order);
    else
        image->InitKind(w, h, c.bytes, c.order);
    return image;
}

ZTData Bytes(const std::shared_ptr<ZTDataStream>& s) {
    return ZTData(s->GetBytes(), int32_t(s->GetSize()));
}

// The inner scope destroys the export stream before the bytes are taken, so nothing it does on
// destruction is missed.
ZTData StreamForm(ZTVOffscreen& image) {
    auto memory = std::make_shared<ZTDataStream>();
    {
        ZTExportStream out(memory);
        image.WriteToStream(out);
    }
    return Bytes(memory);
}

// Returns null when the image refuses the bytes. The optional flag is overwritten on each call, so
// a caller may reuse one variable for several reads.
std::shared_ptr<ZTVOffscreen> ReadForm(const ZTData& bytes, bool* ok = nullptr) {
    auto memory = std::make_shared<ZTDataStream>();
    memory->Write(bytes.GetBytes(), bytes.GetSize());
    ZTImportStream in(memory);
    auto image = ZTVOffscreen::Create();
    const bool read = image->ReadFromStream(in);
    if (ok) *ok = read;
    return read ? image : nullptr;
}

// Big-endian pieces of a hand-written fixture.
struct Bytes8 {
    std::vector<uint8_t> b;
    // The highest byte goes first: 300 is 0x12C and becomes 00 00 01 2C.
    Bytes8& I32(uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
        return *this;
    }
    Bytes8& I64(uint64_t v) {
        for (int s = 56; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
        return *this;
    }
    // The length counts characters, not bytes, and each character takes two bytes with the high
    // one zero. "AB" becomes 00 00 00 02 00 41 00 42, so a string of n characters adds 4 + 2n
    // bytes. This holds for ASCII text only.
    Bytes8& Str(const char* ascii) {
        I32(uint32_t(std::strlen(ascii)));
        for (const char* p = ascii; *p; ++p) {
            b.push_back(0);
            b.push_back(uint8_t(*p));
        }
        return *this;
    }
    Bytes8& Raw(const std::vector<uint8_t>& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
    ZTData Data() const { return ZTData(b.data(), int32_t(b.size())); }
};

// The attribute of an image of the given size and layout words, written by hand from the format.
Bytes8 Attribute(int32_t w, int32_t h, const std::vector<int32_t>& words, int32_t oneBit,
                 const std::vector<uint32_t>& initValues, const std::vector<uint32_t>& recordSizes) {
    // The block grid is derived from the size by rounding up to whole blocks of 256: a width of
    // 300 gives (300 + 255) / 256 = 2 columns, a height of 1 gives one row. A test that wants a
    // grid at odds with the stored lists therefore changes the number of record sizes, not the
    // grid.
    Bytes8 parameter;
    parameter.Str("Parameter").I32(uint32_t(w)).I32(uint32_t(h)).I32(uint32_t((w + 255) / 256)).I32(uint32_t((h + 255) / 256));
    for (int32_t v : words) parameter.I32(uint32_t(v));
    parameter.I32(uint32_t(oneBit)).I32(0);
    Bytes8 init;
    init.Str("InitColor").I32(20).I32(0).I32(0).I32(uint32_t(initValues.size())).I32(4);
    for (uint32_t v : initValues) init.I32(v);
    Bytes8 sizes;
    sizes.Str("BlockSize").I32(12).I32(uint32_t(recordSizes.size())).I32(4);
    for (uint32_t v : recordSizes) sizes.I32(v);
    Bytes8 all;
    // The three section lengths precede the sections, so the sections must be complete before this
    // line. The four words written here take 16 bytes, which is also the value of the first one.
    all.I32(16).I32(uint32_t(parameter.b.size())).I32(uint32_t(init.b.size())).I32(uint32_t(sizes.b.size()));
    return all.Raw(parameter.b).Raw(init.b).Raw(sizes.b);
}

// A block record without data.
Bytes8 EmptyRecord(uint32_t index, uint32_t dataSize) {
    // The first word is the length of the whole record, itself included: 4 for the word, 42 for
    // the begin name, 20 for five words and 38 for the end name make 104. Changing either name or
    // adding a word means changing that number and the 104s in the tests.
    Bytes8 r;
    r.I32(104).Str("BlockDataBeginChunk").I32(index).I32(dataSize).I32(256).I32(256).I32(0).Str("BlockDataEndChunk");
    return r;
}

// The words follow the order in which the legacy row test lists the layout fields: order 33, one
// byte per channel, four image channels, five bytes per pixel. The strides agree with that, as 4
// bytes times 256 pixels gives a row of 1024. A 256 x 256 block then needs 65536 * 5 = 327680
// bytes, the data size passed to EmptyRecord.
const std::vector<int32_t> kColour8Words = {33, 1, 4, 5, 65536, 4, 1024, 1, 256, 65536, 256, 256, 8, 8};

} // namespace

// Each layout gets its own file, such as layout-33-1.mat, and its own seed. At 600 x 300 the image
// has 3 x 2 blocks, so indices 0 to 5 exist, and the test mixes a clean block, an absent one and
// unclean ones to show that these states are stored along with the pixels.
TEST_F(OffscreenStoreTest, EveryLayoutSurvivesAnElementSaveAndLoad) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(Name(c));
        const DBPath file("layout-" + std::to_string(c.order) + "-" + std::to_string(c.bytes) + ".mat");
        File owner;
        auto image = Layout(ZTVOffscreen::CreateElement(owner.layer), c, 600, 300);
        PixelModel model(c, 600, 300);
        std::mt19937 rng(uint32_t(c.order * 31 + c.bytes));
        Seed(*image, model, rng);
        model.PackAll();
        image->DiscardBlock(4);  // an absent block among present ones
        // The model has to follow the discard by hand, because it is a separate picture of what
        // the image should hold.
        model.present[4] = 0;
        image->MarkRectClean(0, 0, 256, 256);  // block 0 clean, the others not
        uint32_t mainId = image->GetMainId();
        {
            // The database is closed, and the close checked, before the sqlite3 tool and the
            // second ZTDB look at the file.
            ZTDB db;
            db.Open(kDBKindSQLite, file.path, 0);
            image->SaveElement(db, false);
            owner.schemes->WriteSchemes(db, false);
            ASSERT_TRUE(db.Close());
        }
        EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT MainId, CanvasId, LayerId FROM Offscreen;\n"),
                  std::to_string(mainId) + "|3|5\n");
        EXPECT_EQ(testkit::Sqlite3(file.host, "PRAGMA integrity_check;\n"), "ok\n");

        // Loading goes through a second document, so the result cannot lean on the elements or
        // schemes used for saving.
        File reader;
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 1);
        // Starts at a value that neither expected outcome uses, so a load that never sets the
        // status is noticed.
        int32_t status = -1;
        auto loaded = ZTVOffscreen::LoadElement(db, reader.layer, mainId, status);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(loaded->GetLayout(), image->GetLayout());
        ExpectImageMatches(*loaded, model, Name(c));
        EXPECT_TRUE(loaded->IsBlockClean(0));
        EXPECT_FALSE(loaded->IsBlockClean(1));
        EXPECT_FALSE(loaded->IsLoadedWithoutStatus());
        EXPECT_FALSE(loaded->HasChangedBlocks());
        // An id with no row gives a null pointer, not an empty image.
        EXPECT_EQ(ZTVOffscreen::LoadElement(db, reader.layer, mainId + 1, status), nullptr);
    }
}

// Counts changed rows on the connection itself, which catches a needless rewrite even when the
// stored values would come out the same.
TEST_F(OffscreenStoreTest, ASavedCleanImageIsNotWrittenAgain) {
    const DBPath file("twice.mat");
    File owner;
    auto image = ZTVOffscreen::CreateElement(owner.layer);
    image->InitColor(300, 20, 1);
    imagetest::WritePixel(*image, 1, 1, {255, 1, 2, 3, 255});
    ZTDB db;
    db.Open(kDBKindSQLite, file.path, 0);
    // The cast holds because the database was opened as kDBKindSQLite, the kind the fixture ties
    // to CreateSQLiteSource. The total from sqlite3 covers the whole life of the connection, so
    // only differences between two readings mean anything.
    sqlite3* raw = static_cast<ZTDBSQLite*>(db.GetSource())->GetConnection();
    image->SaveElement(db, false);
    // The second save is expected to write nothing from this state, with the counts reset after
    // the first one. The later pixel write then makes the image due for saving again.
    image->ResetChangeCounts();
    const int before = sqlite3_total_changes(raw);
    image->SaveElement(db, false);
    EXPECT_EQ(sqlite3_total_changes(raw), before);
    imagetest::WritePixel(*image, 2, 1, {255, 1, 2, 3, 255});
    image->SaveElement(db, false);
    EXPECT_GT(sqlite3_total_changes(raw), before);
    ASSERT_TRUE(db.Close());
    // A single row after three saves shows that the later write replaced the first row and did not
    // add another.
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT count(*) FROM Offscreen;\n"), "1\n");
}

TEST_F(OffscreenStoreTest, TheAttributeIsWrittenByteForByte) {
    auto image = ZTVOffscreen::Create();
    image->InitColor(300, 1, 1);
    const auto attribute = image->MakeAttributeData({104, 104}, 0);
    const ZTData expected = Attribute(300, 1, kColour8Words, 0, {}, {104, 104}).Data();
    // The sum follows the sections: 16 for the lengths, 22 + 20 * 4 = 102 for the parameters, 42
    // for the colour section without values and 42 for two record sizes, 202 in all. Asserting it
    // first also keeps memcmp within the written attribute.
    ASSERT_EQ(attribute->GetSize(), 16 + 102 + (22 + 20) + (22 + 12 + 8));
    EXPECT_EQ(std::memcmp(attribute->GetBytes(), expected.GetBytes(), size_t(expected.GetSize())), 0);
}

TEST_F(OffscreenStoreTest, AHandWrittenStreamFormReads) {
    // 300 x 1, colour, both blocks absent, no status lists; then the untagged form of the same.
    const Bytes8 attribute = Attribute(300, 1, kColour8Words, 0, {}, {104, 104});
    Bytes8 blocks;
    blocks.Raw(EmptyRecord(0, 327680).b).Raw(EmptyRecord(1, 327680).b);
    Bytes8 tagged;
    // The tagged form gives each section a name and a 64-bit length. The three bytes of 9 are the
    // body of the first section and must not disturb the sections after it. The untagged form has
    // only the lengths, in a fixed order.
    tagged.Str("Offscreen").I64(3).Raw({9, 9, 9}).Str("Attribute").I64(attribute.b.size()).Raw(attribute.b);
    tagged.Str("BlockData").I64(blocks.b.size()).Raw(blocks.b);
    Bytes8 untagged;
    untagged.I64(attribute.b.size()).Raw(attribute.b).I64(blocks.b.size()).Raw(blocks.b);
    for (const Bytes8* form : {&tagged, &untagged}) {
        bool ok = false;
        auto image = ReadForm(form->Data(), &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(image->GetWidth(), 300);
        EXPECT_EQ(image->GetHeight(), 1);
        EXPECT_EQ(image->GetChannelOrder(), 33);
        EXPECT_FALSE(image->IsBlockAllocated(0));
        EXPECT_FALSE(image->IsBlockAllocated(1));
        // No status lists follow the two records, so the image reports that it was loaded without
        // status, and its blocks then count as clean.
        EXPECT_TRUE(image->IsLoadedWithoutStatus());
        EXPECT_TRUE(image->IsBlockClean(0));
    }
}

// First proves that the intact form reads back in full, then damages one checksum. The read as a
// whole must still succeed, with only the affected block lost.
TEST_F(OffscreenStoreTest, StreamFormRoundTripAndADamagedChecksum) {
    const LayoutCase c{33, 1};
    auto image = Layout(ZTVOffscreen::Create(), c, 600, 300);
    PixelModel model(c, 600, 300);
    std::mt19937 rng(7);
    Seed(*image, model, rng);
    const ZTData form = StreamForm(*image);
    auto back = ReadForm(form);
    ASSERT_NE(back, nullptr);
    ExpectImageMatches(*back, model, "stream form");
    EXPECT_FALSE(back->IsLoadedWithoutStatus());

    // Block 3's checksum entry is the last but two of the block data; change it.
    ZTData damaged = form;
    uint8_t* p = damaged.GetWritableBytes();
    // Six blocks have six entries of four bytes at the very end, so stepping back 12 bytes lands
    // on the first byte of entry 3, with 4 and 5 behind it. The offset depends on the 600 x 300
    // size.
    const int32_t entry = damaged.GetSize() - 4 * 3;
    p[entry] ^= 0x5A;
    auto partial = ReadForm(damaged);
    ASSERT_NE(partial, nullptr);
    EXPECT_FALSE(partial->IsBlockAllocated(3));
    // The dropped block must not count as clean, unlike the blocks of a form that carries no
    // status at all.
    EXPECT_FALSE(partial->IsBlockClean(3));
    model.present[3] = 0;
    ExpectImageMatches(*partial, model, "damaged block 3");
}

TEST_F(OffscreenStoreTest, CountsThatDisagreeAreRefusedBeforeAnythingIsSized) {
    // Each entry is a form whose attribute contradicts itself or the rest. The 1 << 20 square, for
    // instance, claims 4096 x 4096 = 16777216 blocks but lists two record sizes, so sizing
    // anything from the claim would be costly. The width of -5 rounds to a grid of zero columns.
    const struct {
        const char* what;
        Bytes8 attribute;
    } cases[] = {
        {"block grid does not fit the size", Attribute(300, 1, kColour8Words, 0, {}, {104})},
        {"size far beyond the stored lists", Attribute(1 << 20, 1 << 20, kColour8Words, 0, {}, {104, 104})},
        {"negative width", Attribute(-5, 1, kColour8Words, 0, {}, {104})},
        {"record size below an empty record", Attribute(300, 1, kColour8Words, 0, {}, {10, 104})},
        {"unknown channel order", Attribute(10, 10, {3, 1, 4, 5, 65536, 4, 1024, 1, 256, 65536, 256, 256, 8, 8}, 0, {}, {104})},
        {"more colour values than the writer stores", Attribute(10, 10, kColour8Words, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {104})},
    };
    for (const auto& c : cases) {
        Bytes8 form;
        form.I64(c.attribute.b.size()).Raw(c.attribute.b).I64(104).Raw(EmptyRecord(0, 327680).b);
        // Preset to the opposite of the expected result, so the check depends on ReadForm
        // reporting the failure.
        bool ok = true;
        ReadForm(form.Data(), &ok);
        EXPECT_FALSE(ok) << c.what;
    }
    Bytes8 negative;
    // Eight bytes of FF, which is -1 when the length is read as a signed 64-bit number.
    negative.Str("Offscreen").I64(uint64_t(-1));
    bool ok = true;
    ReadForm(negative.Data(), &ok);
    EXPECT_FALSE(ok);
    Bytes8 tooLong;
    const Bytes8 good = Attribute(300, 1, kColour8Words, 0, {}, {104, 104});
    // Announces 2^40 bytes of block data with nothing behind the length. The attribute before it
    // is the one that reads well in the hand-written form, which leaves this length as the reason
    // for refusal.
    tooLong.I64(good.b.size()).Raw(good.b).I64(1ull << 40);
    ReadForm(tooLong.Data(), &ok);
    EXPECT_FALSE(ok);
}

TEST_F(OffscreenStoreTest, EveryColourValueCountTheWriterStoresReadsBack) {
    // Ten is the largest count, matching the refusal of eleven values in the test above.
    for (size_t count : {size_t(4), size_t(5), size_t(10)}) {
        SCOPED_TRACE(count);
        auto image = ZTVOffscreen::Create();
        image->InitColor(300, 20, 1);
        ZTVInitColorData color;
        color.DoInitialize = 1;
        color.AlphaValue = 0xFFFFFFFFu;
        // Each value repeats one hex digit, from 0x11111111 up to 0xAAAAAAAA for the tenth, so a
        // lost or swapped entry shows up and the product stays within 32 bits.
        for (size_t i = 0; i < count; ++i) color.ImageValues.push_back(uint32_t(0x11111111u * (i + 1)));
        image->SetInitColor(color);
        auto back = ReadForm(StreamForm(*image));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetInitColor().ImageValues, color.ImageValues);
        EXPECT_EQ(back->GetInitColor().DoInitialize, 1);
    }
}

// A row with no block bytes still yields an image: size and grid come from the attribute, 300 x
// 300 giving 2 x 2 = 4 blocks, and status 2 tells the caller that this was not a normal load.
TEST_F(OffscreenStoreTest, EmptyBlockDataLoadsAsStatusTwo) {
    const DBPath file("empty.mat");
    File owner;
    auto image = ZTVOffscreen::CreateElement(owner.layer);
    image->InitColor(300, 300, 1);
    const uint32_t mainId = image->GetMainId();
    {
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        image->SaveElement(db, false);
        ASSERT_TRUE(db.Close());
    }
    // This sets a blob of length zero, which SQLite keeps distinct from NULL.
    testkit::Sqlite3(file.host, "UPDATE Offscreen SET BlockData = x'';\n");
    ZTDB db;
    db.Open(kDBKindSQLite, file.path, 1);
    int32_t status = -1;
    auto loaded = ZTVOffscreen::LoadElement(db, owner.layer, mainId, status);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(loaded->GetWidth(), 300);
    EXPECT_EQ(loaded->GetBlockCount(), 4);
}

// Calls the block writer and reader directly, without the attribute around them. At 1000 x 700
// there are 4 x 3 = 12 blocks, more than the largest worker count, so workers have to share them
// out while the records still come back in block order.
TEST_F(OffscreenStoreTest, SavingCompressesOnTheParallelLoopWithAnyWorkerCount) {
    for (int32_t workers : {1, 2, 8}) {
        ZTParallelLoop::SetWorkerCount(workers);
        const LayoutCase c{17, 2};
        auto image = Layout(ZTVOffscreen::Create(), c, 1000, 700);
        PixelModel model(c, 1000, 700);
        std::mt19937 rng(static_cast<uint32_t>(workers));
        Seed(*image, model, rng);
        auto memory = std::make_shared<ZTDataStream>();
        std::vector<uint32_t> sizes;
        {
            ZTExportStream out(memory);
            image->WriteBlockData(out, sizes, 0, 0);
        }
        EXPECT_EQ(sizes.size(), size_t(image->GetBlockCount()));
        auto copy = ZTVOffscreen::Create();
        // The block data carries no layout of its own here, so the copy takes it from the source
        // image before any block is read.
        copy->InitFrom(*image);
        ZTImportStream in(memory);
        int64_t total = 0;
        // The total covers the records alone. The size list filled by the writer is the only
        // source for it, and the reader needs it to know where the records end.
        for (uint32_t s : sizes) total += s;
        int32_t error = -1;
        copy->ReadBlockData(in, image->GetBlockCount(), 0, total, error);
        EXPECT_EQ(error, 0);
        ExpectImageMatches(*copy, model, "workers " + std::to_string(workers));
    }
    // The worker count is set on the class and outlasts the test, so it is put back to 0 for those
    // that follow.
    ZTParallelLoop::SetWorkerCount(0);
}

// Builds a row in the VOffscreen table, where each layout word and colour value has its own
// column, and loads it through the same LoadElement call as a current one. The block records come
// from the present writer, so the row differs in its columns and in lacking the lists after the
// records.
TEST_F(OffscreenStoreTest, ALegacyRowIsRead) {
    const DBPath file("legacy.mat");
    const LayoutCase c{17, 1};
    auto source = Layout(ZTVOffscreen::Create(), c, 300, 260);
    PixelModel model(c, 300, 260);
    std::mt19937 rng(11);
    Seed(*source, model, rng);
    source->DiscardBlock(2);
    model.present[2] = 0;
    auto memory = std::make_shared<ZTDataStream>();
    std::vector<uint32_t> sizes;
    {
        ZTExportStream out(memory);
        source->WriteBlockData(out, sizes, 0, 0);
    }
    int32_t recordBytes = 0;
    // WriteBlockData puts more than the records into the stream, so the sum of their sizes marks
    // where to cut.
    for (uint32_t s : sizes) recordBytes += int32_t(s);
    auto records = std::make_shared<ZTData>(memory->GetBytes(), recordBytes);  // the records, no lists
    File owner;
    {
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        ZTDBTable t;
        db.OpenTable(t, ZTString("VOffscreen"));
        ZTDBTableRow row;
        ASSERT_TRUE(t.AddRow(row));
        const ZTVBlockDataLayout& l = source->GetLayout();
        // Values and column names are paired by index in the loop below, so both arrays must keep
        // the same order.
        const int32_t words[14] = {l.ChannelOrder,        l.ChannelBytes,          l.ChannelImageCount,
                                   l.PixelBytes,          l.OffsetImageBlockBytes, l.OffsetImagePixelBytes,
                                   l.OffsetImageRowBytes, l.OffsetAlphaPixelBytes, l.OffsetAlphaRowBytes,
                                   l.OffsetImageBlock,    l.HorizontalBlockWide,   l.VerticalBlockWide,
                                   l.HorizontalBlockShift, l.VerticalBlockShift};
        const char* const names[14] = {
            "BlockDataChannelOrder",          "BlockDataChannelBytes",          "BlockDataChannelImageCount",
            "BlockDataPixelBytes",            "BlockDataOffsetImageBlockBytes", "BlockDataOffsetImagePixelBytes",
            "BlockDataOffsetImageRowBytes",   "BlockDataOffsetAlphaPixelBytes", "BlockDataOffsetAlphaRowBytes",
            "BlockDataOffsetImageBlock",      "BlockDataHorizontalBlockWide",   "BlockDataVerticalBlockWide",
            "BlockDataHorizontalBlockShift",  "BlockDataVerticalBlockShift"};
        // Holding the strings through shared pointers keeps each one in place when the vector
        // grows, so a reference returned by the lambda stays valid until this scope ends.
        std::vector<std::shared_ptr<ZTString>> keep;
        const auto name = [&](const char* n) -> const ZTString& {
            keep.push_back(std::make_shared<ZTString>(n));
            return *keep.back();
        };
        row.SetValue(name("MainId"), ZTDBVariant(uint32_t(4)));
        row.SetValue(name("CanvasId"), ZTDBVariant(uint32_t(3)));
        row.SetValue(name("LayerId"), ZTDBVariant(uint32_t(5)));
        row.SetValue(name("VOffscreenWidth"), ZTDBVariant(300));
        row.SetValue(name("VOffscreenHeight"), ZTDBVariant(260));
        // Two by two blocks: (300 + 255) / 256 and (260 + 255) / 256 both give 2, which agrees
        // with the whole count of 4 written below.
        row.SetValue(name("VOffscreenHorizontalBlockCount"), ZTDBVariant(2));
        row.SetValue(name("VOffscreenVerticalBlockCount"), ZTDBVariant(2));
        for (int32_t i = 0; i < 14; ++i) row.SetValue(name(names[i]), ZTDBVariant(words[i]));
        row.SetValue(name("InitColorDataDoInitialize"), ZTDBVariant(0));
        row.SetValue(name("InitColorDataAlphaValue"), ZTDBVariant(uint32_t(0x80000000)));
        row.SetValue(name("InitColorDataImageValueCount"), ZTDBVariant(25));  // more than the ten columns
        row.SetValue(name("InitColorDataImageValue00"), ZTDBVariant(uint32_t(7)));
        row.SetValue(name("VOffscreenWholeBlockCount"), ZTDBVariant(4));
        row.SetValue(name("VOffscreenBlockBinarySize"), ZTDBVariant(int32_t(1) << 30));  // not what is stored
        row.SetValue(name("VOffscreenBlockBinary"), ZTDBVariant(records));
        ASSERT_TRUE(row.WriteValues());
        ASSERT_TRUE(db.Close());
    }
    ZTDB db;
    db.Open(kDBKindSQLite, file.path, 1);
    int32_t status = -1;
    auto loaded = ZTVOffscreen::LoadElement(db, owner.layer, 4, status);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(status, 0);
    // The row claims 25 values, and the loader has to stop at the ten columns there are. Only the
    // first was set, to 7.
    EXPECT_EQ(loaded->GetInitColor().ImageValues.size(), 10u);
    EXPECT_EQ(loaded->GetInitColor().ImageValues[0], 7u);
    // With no status lists in the row, a stored block counts as clean, while discarded block 2
    // stays absent.
    EXPECT_TRUE(loaded->IsBlockClean(0));
    EXPECT_FALSE(loaded->IsBlockAllocated(2));
    ExpectImageMatches(*loaded, model, "legacy row");
}
