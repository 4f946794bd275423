// A document with a character item, a canvas and a time line with tracks, stored through the character
// library's own codecs: the model as a 3D data file, the tracks' mixers as compressed motion documents.
// Saved, opened and saved again, it stores the same rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/document/animation/ZTMotionDocumentHook.h"
#include "framework/document/animation/ZTTimeLine.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/tests/CanvasItemTestKit.h"
#include "framework/foundation/ZTDataStream.h"
#include "testkit/PythonOracle.h"
#include "velkor/items/VKCCanvas3DModelBank.h"
#include "velkor/items/ZTCanvasItem3DModelT.h"
#include "velkor/motion/VKDocumentSupport.h"
#include "velkor/serialize/tests/VelkorBankTestKit.h"

namespace {

using namespace itemtest;
using velkorbank::Content;

// The document's schemes with a canvas and a time line besides the item bank.
struct AnimatedDocument {
    Document doc;
    std::shared_ptr<ZTCanvas> canvas;
    std::shared_ptr<ZTTimeLine> timeLine;

    explicit AnimatedDocument(const DBFile& file) : doc(file) { Declare(); }
    // The document the file holds: canvas 1 with its layers, the item bank, and the time line of that id.
    AnimatedDocument(ZTDB& db, const DBFile& file, uint32_t timeLineId) : doc(file) {
        Declare();
        doc.schemes->ReadSchemes(db);
        doc.bank = ZTCanvasItemBank::Create(doc.root, 1);
        EXPECT_TRUE(doc.bank->Read(db, nullptr));
        canvas = ZTCanvas::Open(db, doc.root, doc.schemes->Find(S("Canvas")), 1, 3, false);
        EXPECT_TRUE(canvas && canvas->GetLayerManager());
        uint32_t nextTimeLine = 0, nextScenario = 0;
        auto size = std::make_shared<ZTTrackBuildContentParameter>(canvas->GetWidthInPixels(),
                                                                   canvas->GetHeightInPixels(), canvas->GetResolution(),
                                                                   nullptr);
        timeLine = ZTTimeLine::Load(doc.root, db, timeLineId, ZTTimeLine::kLevelWhole, canvas->GetLayerManager()->GetRoot(),
                                    size, nextTimeLine, nextScenario);
        EXPECT_TRUE(timeLine);
    }
    void Save(ZTDB& db) {
        doc.schemes->FlushRemovals(db, false);
        canvas->Save(db, false, false);
        EXPECT_TRUE(doc.bank->Write(db, false, nullptr));
        EXPECT_TRUE(timeLine->WriteRecord(db, false, 0, 0));
        doc.schemes->WriteSchemes(db, false);
    }

private:
    void Declare() {
        ZTCanvas::DeclareSchemes(*doc.schemes);
        ZTTimeLine::DeclareTable(doc.schemes);
    }
};

// The motion document the installed codec writes for a mixer.
std::string MotionDocument(const std::shared_ptr<ZTActionMixer>& mixer) {
    auto stream = std::make_shared<ZTDataStream>();
    EXPECT_TRUE(ZTMotionDocumentHook::Save(stream, mixer, nullptr, ZTString("2.0.0")));
    return testkit::Hex(stream->GetBytes(), size_t(stream->GetSize()));
}

class AnimatedDocumentTest : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        ZTProjectParameterManager::CreateGlobal();
        Velkor::N3DMotionData::InstallCatalogCodec();
        Velkor::InstallDocumentSupport();
    }
    void TearDown() override {
        ZTMotionDocumentHook::Install(nullptr, nullptr, nullptr);
        ZTProjectParameterManager::DestroyGlobal();
        ItemsTest::TearDown();
    }

    // A 64 x 48 canvas with layers "body" and "prop", a character item, and a time line with a track on each
    // layer: the first with three clips, the second with none. The time line's id.
    uint32_t WriteDocument(std::vector<std::string>& documents) {
        AnimatedDocument a(file);
        auto character = velkorbank::Character(content, velkorbank::Motion(content, 1));
        auto item = MakeCanvasItem<ZTCanvasItem3DCharacter>(a.doc.bank, 0, true);
        EXPECT_TRUE(item);
        item->Set3DCatalogItem(character);
        EXPECT_TRUE(a.doc.bank->AddItem(item, Uuid(1), true));
        a.doc.bank->SyncModelLoaders();
        characterUuid = Narrow(character->GetUuid().ToString());

        a.canvas = ZTCanvas::Create(a.doc.root);
        a.canvas->Setup(SLength{64.0, 0}, SLength{48.0, 0}, 72.0, 1);
        auto root = a.canvas->GetLayerManager()->GetRoot();
        a.timeLine = ZTTimeLine::Create(a.doc.root);
        a.timeLine->SetStorageLevel(ZTTimeLine::kLevelWhole);
        a.timeLine->SetName(S("scene"));
        for (const char* name : {"body", "prop"}) {
            auto layer = ZTLayer::CreateWithColorType(a.canvas, 16, 16, SLayerColorType{}, 1, 64, 48);
            layer->SetName(S(name));
            EXPECT_TRUE(root->AppendChild(layer));
            auto track = ZTTrack::Create(a.doc.schemes->Find(S("Track")), a.timeLine);
            track->SetLayer(layer);
            track->SetActionMixer(velkorbank::Mixer(content, documents.empty() ? 3 : 0));
            track->SetContentOpen(1);
            documents.push_back(MotionDocument(track->GetActionMixer()));
            a.timeLine->GetTracks().push_back(track);
        }
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        a.Save(db);
        EXPECT_TRUE(db.Close());
        return a.timeLine->GetMainId();
    }

    std::string characterUuid;
    Content content{1184};
};

} // namespace

TEST_F(AnimatedDocumentTest, SavedOpenedAndSavedAgainItStoresTheSameRows) {
    std::vector<std::string> documents;
    const uint32_t id = WriteDocument(documents);
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_NE(documents[0], documents[1]) << "three clips and none";

    // Each stored mixer, inflated by an independent zlib after its little-endian length, is the codec's document.
    const std::string rows = Ask("SELECT hex(TrackActionMixer) || '|' || TrackActionMixerSize FROM Track ORDER BY rowid;\n");
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = rows.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(rows.substr(at, end - at));
    const auto inflated = testkit::RunPython(
        "import sys, zlib, struct\n"
        "for line in sys.stdin:\n"
        "    h, size = line.strip().split('|')\n"
        "    b = bytes.fromhex(h)\n"
        "    n = struct.unpack('<I', b[:4])[0]\n"
        "    d = zlib.decompress(b[4:4 + n])\n"
        "    print(d.hex() if len(d) == int(size) and n + 4 == len(b) else 'bad frame')\n",
        lines);
    EXPECT_EQ(inflated, documents);
    // The model row is a whole character data file.
    EXPECT_EQ(Ask("SELECT kLabelItem3DDataID FROM CanvasItem;\n"), characterUuid + "\n");
    {
        std::string hex = Ask("SELECT hex(ModelData) FROM Canvas3DModelLoader WHERE ModelType = 0;\n");
        while (!hex.empty() && hex.back() == '\n') hex.pop_back();
        const auto bytes = testkit::FromHex(hex);
        EXPECT_FALSE(velkorbank::RowsOf(velkorbank::Checked(bytes, Velkor::kCatalogKindCharacter),
                                        "catalog_character")
                         .empty());
    }

    // Opened into a copy of the file and saved again with every track rewritten: the same rows.
    const DBFile copy = FileInRoot("docs/copy.clip");
    std::filesystem::copy_file(file.host, copy.host);
    {
        ZTDB db;
        db.Open(kDBKindSQLite, copy.path, 0);
        AnimatedDocument opened(db, copy, id);
        ASSERT_TRUE(opened.timeLine);
        ASSERT_EQ(opened.timeLine->GetTracks().size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            const auto& track = opened.timeLine->GetTracks()[i];
            EXPECT_FALSE(track->IsModified()) << i;
            EXPECT_EQ(track->GetContentOpen(), 1u);
            EXPECT_EQ(MotionDocument(track->GetActionMixer()), documents[i]) << "the mixer read back writes the same document";
            track->NotifyChanged();
        }
        auto item = std::dynamic_pointer_cast<ZTCanvasItem3DCharacter>(opened.doc.bank->FindItem(Uuid(1)));
        ASSERT_TRUE(item && item->Get3DCatalogItem());
        opened.Save(db);
        ASSERT_TRUE(db.Close());
    }
    const std::string dump = ".dump\n", before = testkit::Sqlite3(file.host, dump);
    EXPECT_EQ(testkit::Sqlite3(copy.host, dump), before);
    for (const char* table : {"INSERT INTO Track ", "INSERT INTO TimeLine ", "INSERT INTO Canvas3DModelLoader ",
                              "INSERT INTO CanvasItem ", "INSERT INTO Layer "})
        EXPECT_NE(before.find(table), std::string::npos) << table;
    EXPECT_EQ(testkit::Sqlite3(copy.host, "SELECT count(*) FROM Track;\nSELECT TimeLineName FROM TimeLine;\n"), "2\nscene\n");
}
