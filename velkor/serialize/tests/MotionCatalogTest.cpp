// The motion tables: documents in their cells as the motion library writes them, the item and its record
// both ways, empty cells as no document, cut documents, the XML form in a cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velkor/serialize/tests/VelkorBankTestKit.h"

using namespace velkorbank;

namespace {

class VelkorMotionCatalog : public CodecInstalled {};

constexpr const char* kCellHeaderHex = "636d74203031303062696e63";  // "cmt 0100", "binc"

std::string HexOf(const Bytes& bytes) { return testkit::Hex(bytes.data(), bytes.size()); }

// A table of motions or motion records of one row each, the given catalog reference and cell.
Bytes MotionFixture(const char* label, const std::vector<Bytes>& cells) {
    // A motion refers to catalog data of its own; an information record's common part may be none.
    const bool motions = std::string(label) == "catalog_motion";
    std::string rows;
    for (size_t i = 0; i < cells.size(); ++i)
        rows += (rows.empty() ? "" : ", ") + std::string("i32s(") + (motions ? std::to_string(i) : "-1") + ") + u32(" +
                std::to_string(cells[i].size()) + ") + bytes.fromhex('" + HexOf(cells[i]) + "')";
    const std::string first = motions ? "catalog_data" : "common_info";
    return velkorfile::Fixture("[" + CatalogInfoTable(int(cells.size())) + ", tab('" + std::string(label) + "', 1, [single('" +
                               first + "', REF), single('motion_data', DATA)], [" + rows + "])]");
}

void ExpectSameMotion(const VKICatalogMotion& loaded, const VKICatalogMotion& saved, bool whole) {
    ExpectSameCommon(loaded, saved, whole);
    EXPECT_EQ(bool(loaded.GetActionMixer()), bool(saved.GetActionMixer()));
    EXPECT_EQ(DocumentOf(loaded), DocumentOf(saved));
    if (saved.GetActionMixer()) {
        EXPECT_EQ(loaded.GetActionMixer()->GetClips().size(), saved.GetActionMixer()->GetClips().size());
        EXPECT_EQ(loaded.GetCorrectionSettings().GetCorrectionInfoLists().size(), 1u);
    }
}

// Each cell as a row of both tables: reading it fails with code 1, the record keeps what it held and no
// motion is kept for the row, also when asked again.
void ExpectEveryRowFailsWithCodeOne(const std::vector<Bytes>& cells, const std::shared_ptr<Zantor::ZTActionMixer>& mixer) {
    auto records = GetOrCreateCatalogInfoMotionImporter(velkorfile::Import(MotionFixture("catalog_info_motion", cells)));
    auto motions = GetOrCreateCatalogMotionImporter(velkorfile::Import(MotionFixture("catalog_motion", cells)));
    for (int32_t row = 0; row < int32_t(cells.size()); ++row) {
        SCOPED_TRACE(row);
        VKDCatalogInfoMotion record;
        record.base.SetComment(ZTString("kept"));
        record.actionMixer = mixer;
        EXPECT_EQ(CodeOf([&] { records->GetObject(row, record); }), 1);
        EXPECT_EQ(record.actionMixer, mixer);
        EXPECT_EQ(velkorfile::Text(record.base.GetComment()), "kept");
        VKDCatalogMotionPtr motion;
        EXPECT_EQ(CodeOf([&] { motions->GetObject(row, motion); }), 1);
        EXPECT_FALSE(motion);
        EXPECT_EQ(CodeOf([&] { motions->GetObject(row, motion); }), 1);
    }
}

} // namespace

TEST_F(VelkorMotionCatalog, MotionsRoundTripWithAndWithoutMixer) {
    for (size_t clips : {size_t(0), size_t(1), size_t(3)}) {
        SCOPED_TRACE(clips);
        ExpectRoundTrip<VKCCatalogMotion>(
            kCatalogKindMotion,
            [clips](bool) {
                Content content(40 + uint32_t(clips));
                return Motion(content, clips);
            },
            ExpectSameMotion);
    }
}

// One row per motion object: equal motions are two rows with the same document, a motion given twice is
// one; a motion without mixer has an empty cell. Every cell the decoder sees passes its CRC check.
TEST_F(VelkorMotionCatalog, CellsAsStored) {
    Content a(7), b(7), c(8);
    const auto first = Motion(a, 2), second = Motion(b, 2), bare = Motion(c, 0);
    auto manager = CreateExporterManager();
    auto motions = GetOrCreateCatalogMotionExporter(manager);
    EXPECT_EQ(motions->Add(first), 0);
    EXPECT_EQ(motions->Add(second), 1);
    EXPECT_EQ(motions->Add(first), 0);
    EXPECT_EQ(motions->Add(bare), 2);
    EXPECT_EQ(motions->Add(VKDCatalogMotionPtr()), -1);
    const Bytes bytes = velkorfile::Export(manager);
    const auto rows = RowsOf(velkorfile::Describe(bytes), "catalog_motion");
    ASSERT_EQ(rows.size(), 3u);
    const std::string cell = rows[0].substr(rows[0].find(' ') + 1);
    EXPECT_EQ(cell.rfind(kCellHeaderHex, 0), 0u);
    EXPECT_EQ(rows[1].substr(rows[1].find(' ') + 1), cell);
    EXPECT_EQ(rows[2].substr(rows[2].find(' ') + 1), "-");

    auto importer = GetOrCreateCatalogMotionImporter(velkorfile::Import(bytes));
    VKDCatalogMotionPtr loaded, again, empty;
    ASSERT_TRUE(importer->GetObject(0, loaded));
    EXPECT_EQ(velkorfile::Text(N3DMotionData::GetDocumentVersion()), "2.0.0");
    ASSERT_TRUE(importer->GetObject(0, again));
    EXPECT_EQ(loaded, again);
    ExpectSameMotion(*loaded, *first, true);
    ASSERT_TRUE(importer->GetObject(2, empty));
    EXPECT_FALSE(empty->GetActionMixer());
    ASSERT_TRUE(importer->GetObject(-1, empty));
    EXPECT_TRUE(empty);
    EXPECT_EQ(CodeOf([&] { importer->GetObject(3, empty); }), 100);
}

// An empty cell and a table read by label without "motion_data" are no document: the record keeps its
// mixer and settings, a new motion has none.
TEST_F(VelkorMotionCatalog, AnEmptyCellIsNoDocument) {
    Content content(3);
    const auto mixer = Mixer(content, 1);
    const VKDPoseCorrectionData settings = Settings(content);
    const std::vector<Bytes> files = {
        MotionFixture("catalog_info_motion", {Bytes(), Bytes()}),
        velkorfile::Fixture("[tab('catalog_info_motion', 2, [single('x', STR), single('common_info', REF)],"
                            " [s('skipped') + i32s(-1), s('') + i32s(-1)])]")};
    for (const auto& file : files) {
        auto importer = GetOrCreateCatalogInfoMotionImporter(velkorfile::Import(file));
        for (int32_t row : {0, 1}) {
            VKDCatalogInfoMotion record;
            record.actionMixer = mixer;
            record.correctionSettings = settings;
            ASSERT_TRUE(importer->GetObject(row, record));
            EXPECT_EQ(record.actionMixer, mixer);
            EXPECT_EQ(record.correctionSettings.GetCorrectionInfoLists().size(), 1u);
        }
    }
    const std::vector<Bytes> motionFiles = {
        MotionFixture("catalog_motion", {Bytes(), Bytes()}),
        velkorfile::Fixture("[" + CatalogInfoTable(2) +
                            ", tab('catalog_motion', 2, [single('catalog_data', REF)], [i32s(0), i32s(1)])]")};
    for (const auto& file : motionFiles) {
        auto importer = GetOrCreateCatalogMotionImporter(velkorfile::Import(file));
        for (int32_t row : {0, 1}) {
            VKDCatalogMotionPtr motion;
            ASSERT_TRUE(importer->GetObject(row, motion));
            ASSERT_TRUE(motion);
            EXPECT_FALSE(motion->GetActionMixer());
            EXPECT_TRUE(motion->GetCorrectionSettings().GetCorrectionInfoLists().empty());
        }
    }
}

// A document cut short after its header fails with code 1; the record is as it was and no motion is
// kept for the row.
TEST_F(VelkorMotionCatalog, ACutDocumentFailsWithCodeOne) {
    Content content(5);
    const auto mixer = Mixer(content, 2);
    const Bytes whole = ToBytes(EncodeMotionCell(mixer, Settings(content)));
    ASSERT_GT(whole.size(), 40u);
    std::vector<Bytes> cuts;
    for (size_t keep : {size_t(16), size_t(20), whole.size() / 2, whole.size() - 1})
        cuts.emplace_back(whole.begin(), whole.begin() + std::ptrdiff_t(keep));
    ExpectEveryRowFailsWithCodeOne(cuts, mixer);
}

// A cell that holds bytes the motion codec turns down is a motion lost, not an absent one: shorter than a
// header, garbage, an XML document cut short. The read fails with code 1 in both tables and changes
// nothing; the cell is never written back empty.
TEST_F(VelkorMotionCatalog, ACellTheCodecRefusesFailsWithCodeOne) {
    Content content(6);
    const auto mixer = Mixer(content, 1);
    const std::string xml =
        "<dorudidurizidaz><ActionNodeClip><TimeClip><Start>0</Start><End>5</End></TimeClip></ActionNodeClip>"
        "</dorudidurizidaz>";
    Bytes garbage(18);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(0x5A ^ (i * 37));
    const std::vector<Bytes> refused = {
        {'c', 'm', 't', ' ', '0'},
        garbage,
        Bytes(xml.begin(), xml.begin() + std::ptrdiff_t(xml.size() / 2)),
        Bytes(xml.begin(), xml.end() - 1),
    };
    for (const Bytes& cell : refused) {
        VKDDecodedMotion direct;
        EXPECT_EQ(CodeOf([&] { DecodeMotionCell(ToData(cell), direct); }), 1) << HexOf(cell);
        EXPECT_FALSE(direct.mixer);
    }
    ExpectEveryRowFailsWithCodeOne(refused, mixer);
}

// A cell holding the older XML form reads as the motion library reads that document.
TEST_F(VelkorMotionCatalog, AnXmlDocumentInACellReadsLikeTheBinaryForm) {
    const std::string xml =
        "<dorudidurizidaz>"
        "<ActionNodeClip><TimeClip><Start>0</Start><End>5</End></TimeClip>"
        "<MotionClip><Start>1</Start><End>6</End></MotionClip></ActionNodeClip>"
        "<ActionNodeClip><TimeClip><Start>5</Start><End>9</End></TimeClip></ActionNodeClip>"
        "</dorudidurizidaz>";
    const Bytes cell(xml.begin(), xml.end());
    VKDDecodedMotion direct;
    ASSERT_TRUE(DecodeMotionCell(ToData(cell), direct));
    ASSERT_EQ(direct.mixer->GetClips().size(), 2u);
    const Bytes binary = ToBytes(EncodeMotionCell(direct.mixer, direct.settings));

    auto motions = GetOrCreateCatalogMotionImporter(velkorfile::Import(MotionFixture("catalog_motion", {cell, binary})));
    VKDCatalogMotionPtr fromXml, fromBinary;
    ASSERT_TRUE(motions->GetObject(0, fromXml));
    ASSERT_TRUE(motions->GetObject(1, fromBinary));
    ASSERT_TRUE(fromXml->GetActionMixer());
    EXPECT_EQ(DocumentOf(*fromXml), binary);
    EXPECT_EQ(DocumentOf(*fromBinary), binary);
}

// The mixer goes in and out as copies; a locked motion takes nothing.
TEST_F(VelkorMotionCatalog, TheMixerIsCopiedDeeply) {
    Content content(9);
    auto mixer = Mixer(content, 2);
    auto motion = VKCCatalogMotion::Create();
    EXPECT_FALSE(motion->GetUuid().IsNil());
    EXPECT_FALSE(motion->GetActionMixer());
    motion->SetActionMixer(mixer);
    const Bytes before = DocumentOf(*motion);
    mixer->AppendClip(std::make_shared<Zantor::ZTMotionClip>(ZTString("later")));
    EXPECT_EQ(motion->GetActionMixer()->GetClips().size(), 2u);
    auto copy = motion->GetActionMixer();
    EXPECT_NE(copy, motion->GetActionMixer());
    copy->AppendClip(std::make_shared<Zantor::ZTMotionClip>(ZTString("later")));
    EXPECT_EQ(DocumentOf(*motion), before);
    motion->SetActionMixer(nullptr);
    EXPECT_TRUE(motion->GetActionMixer());
    motion->Lock();
    motion->SetActionMixer(Mixer(content, 1));
    motion->SetCorrectionSettings(Settings(content));
    EXPECT_EQ(DocumentOf(*motion), before);
}
