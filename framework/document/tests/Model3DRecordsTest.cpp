// The stored records of 3D layers: node-info chains, model infos with their blobs and old forms, and the
// manager row, read back from what the code and the sqlite3 tool wrote.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <sstream>

#include "framework/document/3d/ZT3DManager.h"
#include "framework/document/3d/ZT3DModelInfo.h"
#include "framework/document/3d/ZT3DModelNodeInfo.h"
#include "framework/document/tests/CanvasItemTestKit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;
using namespace itemtest;

// A document file with the 3D schemes of one table kind declared under a root element.
class Model3DRecordsTest : public ::testing::Test {
protected:
    // Each test starts with kind 0 declared. The parent folder is created here because file.host
    // names a path below it and both the database and the sqlite3 tool work on that path.
    void SetUp() override {
        dbtest::RegisterPlainSources();
        std::filesystem::create_directories(std::filesystem::path(file.host).parent_path());
        Declare(0);
    }
    // A test may end with the database open or closed, so the state is checked first. The database
    // is closed while the source registry set up in SetUp still exists.
    void TearDown() override {
        if (db.IsOpen()) db.Close();
        DestroyDBSourceRegistry();
    }
    // Replaces both the scheme array and the root. Infos take the root when they are created, so a
    // test that wants another kind calls this before creating them and before opening any table.
    void Declare(int32_t kind) {
        schemes = ZTElementSchemeArray::Create();
        root = DocumentRoot::Make(schemes->FindOrAdd(S("Material"), kOwnerRoot), file.path);
        ZT3DManager::DeclareTable(*schemes, kind, kOwnerRoot);
    }
    // Does nothing when the database is already open, so helpers and tests can call it without
    // tracking who opened it last.
    void Open() {
        if (!db.IsOpen()) db.Open(kDBKindSQLite, file.path, 0);
    }
    // Commits and closes so that the sqlite3 tool sees the rows.
    void Close() {
        // A failed ASSERT returns from this helper alone, so a caller such as Ask still goes on to
        // its next statement while the test is marked as failed.
        if (db.IsOpen()) {
            ASSERT_TRUE(db.Close());
        }
    }
    // Leaves the database closed, so a test has to call Open again before it uses db. It can also
    // run before the first Open, which is how the tests of old forms lay down their tables.
    std::string Ask(const std::string& sql) {
        Close();
        return Sqlite3(file.host, sql);
    }
    // Writes the info as a lone row, with 0 as its successor, and reads it back by its MainId. The
    // database stays open afterwards.
    std::shared_ptr<ZT3DModelInfo> WriteAndRead(const std::shared_ptr<ZT3DModelInfo>& info, int32_t kind = 0) {
        Open();
        {
            // The table lives in its own scope so that it is gone before Close runs on the
            // database it belongs to.
            ZTDBTable table;
            db.OpenTable(table, ModelInfoTableName(kind));
            info->WriteRecord(db, table, 0);
        }
        Close();
        return ReadModel(info->GetMainId(), kind);
    }
    // Returns null both when the table does not exist and when ReadRecord yields no model, so a
    // test cannot tell the two apart from the result. The kind must have been declared, since the
    // scheme is looked up by the table name.
    std::shared_ptr<ZT3DModelInfo> ReadModel(uint32_t mainId, int32_t kind = 0) {
        Open();
        ZTDBTable table;
        if (!db.OpenExistingTable(table, ModelInfoTableName(kind))) return nullptr;
        // Receives the successor that ReadRecord reports. The value is dropped here, as these
        // tests look at one model at a time.
        uint32_t next = 99;
        return ZT3DModelInfo::ReadRecord(db, table, root, schemes->Find(ModelInfoTableName(kind)), mainId, next, kind);
    }

    // Models 10, 11 and 12 written as a chain in that order, the database left open.
    std::vector<std::shared_ptr<ZT3DModelInfo>> WriteThreeModels() {
        // All three are created before any is written, because each row stores the MainId of its
        // successor: 10 links to 11, 11 to 12, and 12 gets 0 as the end of the chain.
        std::vector<std::shared_ptr<ZT3DModelInfo>> made;
        for (int i = 0; i < 3; ++i) {
            made.push_back(ZT3DModelInfo::Create(root, 0));
            made.back()->ModelNo = 10 + i;
        }
        Open();
        ZTDBTable table;
        db.OpenTable(table, ModelInfoTableName(0));
        for (size_t i = 0; i < 3; ++i) made[i]->WriteRecord(db, table, i < 2 ? made[i + 1]->GetMainId() : 0u);
        return made;
    }

    DBFile file = FileInRoot("docs/layer3d.clip");
    std::shared_ptr<ZTElementSchemeArray> schemes;
    std::shared_ptr<DocumentRoot> root;
    ZTDB db;
};

// ---- node infos ----------------------------------------------------------------------------------------

TEST_F(Model3DRecordsTest, NodeInfoChainLinksRowsInListOrderAndReadsThemBack) {
    std::vector<std::shared_ptr<ZT3DModelNodeInfo>> made;
    // Nine infos are made only to get main ids from 1 to 9. The chain then takes 5, 9 and 2, so
    // neither ascending ids nor adjacent ids could stand in for following NextIndex. The assertion
    // below pins the numbering that the expected text relies on.
    for (int i = 0; i < 9; ++i) made.push_back(ZT3DModelNodeInfo::Create(root, 0));
    ASSERT_EQ(made[4]->GetMainId(), 5u);
    std::vector<std::shared_ptr<ZT3DModelNodeInfo>> chain = {made[4], made[8], made[1]};
    const char* names[] = {"root", "root\\hip", "root\\hip\\knee"};
    for (int i = 0; i < 3; ++i) chain[size_t(i)]->NodeName = ZTString(names[i]);
    chain[1]->transform.translation[0] = 1, chain[1]->transform.translation[1] = 2,
    chain[1]->transform.translation[2] = 3;
    chain[1]->transform.treeOpened = 0;
    chain[1]->transform.second[0] = 7;  // never stored
    Open();
    // The rows are expected in list order, each holding the id of the next list entry, with 0
    // after the last. The NodeName values use a backslash between levels.
    WriteNodeInfoChain(db, chain, 3, NodeInfoTableName(0));
    EXPECT_EQ(Ask("SELECT MainId, NextIndex, NodeName FROM ModelNodeInfo3D ORDER BY _ZT_ID;"),
              "5|9|root\n9|2|root\\hip\n2|0|root\\hip\\knee\n");
    Open();
    std::vector<std::shared_ptr<ZT3DModelNodeInfo>> read;
    // The walk starts from MainId 5, the head of the chain, and takes at most three rows.
    ReadNodeInfoChain(NodeInfoTableName(0), 3, db, root, schemes, 5, read);
    ASSERT_EQ(read.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Narrow(read[size_t(i)]->NodeName), names[i]);
    const S3DNodeTransform& t = read[1]->transform;
    EXPECT_EQ(std::vector<float>(t.translation, t.translation + 3), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(std::vector<float>(t.rotation, t.rotation + 4), (std::vector<float>{1, 0, 0, 0}));
    EXPECT_EQ(std::vector<float>(t.scale, t.scale + 3), (std::vector<float>{1, 1, 1}));
    EXPECT_EQ(t.treeOpened, 0u);
    EXPECT_EQ(t.treeVisible, 1u);
    // The 7 set before writing is gone and the value of a newly made transform is back, which
    // shows that the field does not travel through the table.
    EXPECT_EQ(t.second[0], 1.0f);
    // A count beyond the chain reads the rows there are.
    read.clear();
    // Starting at 9 leaves the rows 9 and 2. The link 0 in row 2 ends the walk although the count
    // allows a third.
    ReadNodeInfoChain(NodeInfoTableName(0), 3, db, root, schemes, 9, read);
    EXPECT_EQ(read.size(), 2u);
}

TEST_F(Model3DRecordsTest, NodeInfoChainEndsAtACycleOrAMissingTableWithoutCreatingIt) {
    // The two rows point at each other: 1 to 2 and 2 to 1. The table is made by the tool with just
    // the columns for the chain and the name.
    Ask("CREATE TABLE ModelNodeInfo3D(_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT, MainId INTEGER, NodeName TEXT, "
        "NextIndex INTEGER);\n"
        "INSERT INTO ModelNodeInfo3D(MainId, NodeName, NextIndex) VALUES (1, 'a', 2), (2, 'b', 1);\n");
    Open();
    std::vector<std::shared_ptr<ZT3DModelNodeInfo>> read;
    // With the largest 32-bit count the count cannot end the walk in practice. It has to stop on
    // meeting id 1 a second time, which leaves two entries.
    ReadNodeInfoChain(NodeInfoTableName(0), 2147483647, db, root, schemes, 1, read);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(Narrow(read[1]->NodeName), "b");
    read.clear();
    // Two ways to read nothing: a table that does not exist, and a count of 0 on one that does.
    // The query on sqlite_master then shows that asking for the absent table did not create it.
    ReadNodeInfoChain(NnbNodeInfoTableName(0), 5, db, root, schemes, 1, read);
    ReadNodeInfoChain(NodeInfoTableName(0), 0, db, root, schemes, 1, read);
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(Ask("SELECT name FROM sqlite_master WHERE name LIKE 'Model%' ORDER BY name;"), "ModelNodeInfo3D\n");
    // A link to a row that is not there is a damaged record, not the chain's end.
    Ask("UPDATE ModelNodeInfo3D SET NextIndex = 7 WHERE MainId = 1;\n");
    Open();
    // Row 1 now names id 7, which no row has. Only a link of 0 or a repeated id may end the walk
    // quietly, so reaching ADD_FAILURE means that the broken link went unnoticed.
    try {
        ReadNodeInfoChain(NodeInfoTableName(0), 5, db, root, schemes, 1, read);
        ADD_FAILURE() << "a missing row ended the chain";
    } catch (const ZTException& e) {
        EXPECT_EQ(e.GetCode(), 1);
    }
}

// ---- model infos ---------------------------------------------------------------------------------------

TEST_F(Model3DRecordsTest, FreshModelInfoReadsBackItsDefaults) {
    auto read = WriteAndRead(ZT3DModelInfo::Create(root, 0));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->ModelNo, -1);
    EXPECT_EQ(read->Scale, 25);
    EXPECT_EQ(read->ScaleFloat, 25.0f);
    EXPECT_EQ(read->OutlineWidth, 2.0f);
    EXPECT_EQ(read->outlineColor.GetRed(), 0u);
    EXPECT_EQ(read->outlineAlpha.Get8(), 255u);
    EXPECT_EQ(read->LastVisibleType, 6);
    EXPECT_EQ(read->SkirtGravity, -100.0f);
    EXPECT_EQ(read->FacialCategory, -1);
    EXPECT_EQ(read->ModelDocVer, 100);
    EXPECT_EQ(read->DessindollShapeInfo, std::vector<double>(4, 0.0));
    EXPECT_EQ(read->DessindollBoneInfo, std::vector<double>(14, 0.0));
    EXPECT_TRUE(read->nodeTransforms.empty() && read->nodeInfos.empty() && read->nnbNodeTransforms.empty());
    EXPECT_EQ(read->engineHandle, -1);
    EXPECT_EQ(read->legacyRotation, 0u);
    // An empty list is stored as a four-byte count of zero rather than as NULL, for which hex
    // would give an empty text. The alpha of 255 is stored at 32-bit width, so full opacity reads
    // 4294967295.
    EXPECT_EQ(Ask("SELECT ModelNodeInfoCount, ModelNodeInfoFirstIndex, ModelNnbNodeInfoCount, "
                  "ModelNnbNodeInfoFirstIndex, hex(PartsAc), OutlineColorA FROM ModelInfo3D;"),
              "0|0|0|0|00000000|4294967295\n");
}

TEST_F(Model3DRecordsTest, ScaleFloatFollowsScaleUnlessItRoundsToIt) {
    // A value that is no number or lies past the integers is taken as absent. The lowest integer as Scale
    // is what an out-of-range conversion happens to give on this processor.
    const float inf = std::numeric_limits<float>::infinity();
    // The lowest 32-bit integer is a power of two, so the float holds it exactly and the
    // comparisons below can be exact.
    const float lowest = float(INT32_MIN);
    // The stored float wins only when it rounds to Scale. 29.6 rounds to 30 and is kept, while 25
    // does not and gives way to 30. -2.5 counts as -3, so this half goes away from zero. 0.6
    // rounds to 1 and yields 0. 2147483648 is one past the largest integer: were its conversion to
    // give the lowest integer, it would seem to match Scale, so the range has to be checked before
    // converting.
    const struct {
        int32_t scale;
        float stored, read;
    } cases[] = {{30, 29.6f, 29.6f},          {30, 25.0f, 30.0f},         {-3, -2.5f, -2.5f},
                 {0, 0.4f, 0.4f},             {0, 0.6f, 0.0f},            {INT32_MIN, 3.6e17f, lowest},
                 {INT32_MIN, -3.6e17f, lowest}, {INT32_MIN, inf, lowest},  {INT32_MIN, -inf, lowest},
                 {INT32_MIN, 2147483648.0f, lowest}, {INT32_MIN, std::nanf(""), lowest}, {30, inf, 30.0f},
                 {30, -3.6e17f, 30.0f}};
    for (const auto& c : cases) {
        auto info = ZT3DModelInfo::Create(root, 0);
        info->Scale = c.scale;
        info->ScaleFloat = c.stored;
        // Each case adds another row to the same table, and the row is found again through the
        // MainId of its own info.
        auto read = WriteAndRead(info);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->ScaleFloat, c.read) << c.scale << " " << c.stored;
    }
}

TEST_F(Model3DRecordsTest, BlobsHaveTheirByteLayouts) {
    const float box[6] = {1, 2, 3, 4, 5, 6};
    // The box is six big-endian floats with no count in front, 24 bytes in all. The lists below do
    // start with a big-endian 32-bit count, so even an empty one takes four bytes.
    EXPECT_EQ(Hex(*Write3DBoundingBox(box)), "3F80000040000000404000004080000040A0000040C00000");
    EXPECT_EQ(Hex(*WriteInt32ListBlob({7, -1})), "0000000200000007FFFFFFFF");
    EXPECT_EQ(Hex(*WriteInt32ListBlob({})), "00000000");
    SSkirtClothNode node;
    // Gives -1, -0.5, 0, 0.5, 1 and 1.5, the same sequence that the Python script packs. All of
    // them are exact in binary, so the bytes can be compared.
    for (int i = 0; i < 6; ++i) node.values[i] = 0.5f * float(i) - 1.0f;
    node.flag = 0xDEADBEEF;
    // Python packs the expected bytes independently of the code under test. The '>' format means
    // big-endian without padding: the doubles take 4 + 3 * 8 = 28 bytes, and the cloth node 4 + 6
    // * 4 + 4 = 32. The result is put in upper case to match Hex.
    const auto lines = testkit::RunPython(
        "import struct, sys\n"
        "for line in sys.stdin:\n"
        "    kind = line.strip()\n"
        "    if kind == 'd': print(struct.pack('>i3d', 3, 0.1, -2.5, 1e300).hex().upper())\n"
        "    if kind == 's': print(struct.pack('>i6fI', 1, *[0.5*i-1 for i in range(6)], 0xDEADBEEF).hex().upper())\n",
        {"d", "s"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Hex(*WriteDoubleListBlob({0.1, -2.5, 1e300})), lines[0]);
    EXPECT_EQ(Hex(*WriteSkirtClothNodeBlob({node})), lines[1]);
    // Round trip, and a count the bytes cannot hold fails before allocating.
    std::vector<SSkirtClothNode> back;
    ReadSkirtClothNodeBlob(*WriteSkirtClothNodeBlob({node, node}), back);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].flag, 0xDEADBEEFu);
    std::vector<int32_t> list{9};
    // The count claims 2147483647 entries but only four bytes follow, room for one. The list must
    // still hold 9 after the throw, so a reader may not clear it before the count has been
    // checked.
    const uint8_t huge[] = {0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1};
    EXPECT_THROW(ReadInt32ListBlob(ZTData(huge, 8), list), ZTException);
    EXPECT_EQ(list, std::vector<int32_t>{9});
    // A count of -2 is taken as an empty list rather than as damage: there is no exception, and
    // the old content is cleared.
    const uint8_t negative[] = {0xFF, 0xFF, 0xFF, 0xFE};
    ReadInt32ListBlob(ZTData(negative, 4), list);
    EXPECT_TRUE(list.empty());
}

TEST_F(Model3DRecordsTest, FieldsAndNodeChainsRoundTripInNameOrder) {
    auto info = ZT3DModelInfo::Create(root, 0);
    info->ModelNo = 3;
    info->ModelType = 4;
    info->parts[0] = 11, info->parts[1] = 12, info->parts[2] = 13, info->parts[5] = 15, info->parts[6] = 16,
    info->parts[7] = 17, info->parts[14] = 24, info->parts[9] = 99;
    info->PartsAc = {7, -1};
    info->PartsMovable = {4};
    info->BBox[5] = 6.5f;
    info->outlineColor.SetRGB8(10, 20, 30);
    info->outlineAlpha.Set8(40);
    info->Hcamera = 1;
    info->HcameraValue = 0.25f;
    info->ModelNameForGUI = ZTString("Figure");
    info->DessindollShapeInfo = {1.5};
    info->skirtClothNodes.resize(2);
    // The names are inserted out of order on purpose. The rows are expected as a, b, c, so a chain
    // in insertion order would fail.
    for (const char* n : {"b", "a", "c"}) {
        S3DNodeTransform t;
        t.rotation[1] = 0.5f;
        info->nodeTransforms[ZTString(n)] = t;
    }
    // Gives each named transform a node info with a MainId of its own, entered under the same
    // name. The check of ModelNodeInfoFirstIndex below looks up "a" there.
    info->SyncNodeInfos(info->nodeInfos, info->nodeTransforms);
    info->nnbNodeTransforms[ZTString("z")] = S3DNodeTransform();
    info->SyncNodeInfos(info->nnbNodeInfos, info->nnbNodeTransforms);
    auto read = WriteAndRead(info);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->ModelNo, 3);
    EXPECT_EQ(read->ModelType, 4);
    EXPECT_EQ(read->parts[0], 11);
    EXPECT_EQ(read->parts[14], 24);
    EXPECT_EQ(read->parts[9], 0);  // not stored
    EXPECT_EQ(read->PartsAc, (std::vector<int32_t>{7, -1}));
    EXPECT_EQ(read->PartsMovable, std::vector<int32_t>{4});
    EXPECT_EQ(read->BBox[5], 6.5f);
    EXPECT_EQ(read->outlineColor.GetRed8(), 10u);
    EXPECT_EQ(read->outlineColor.GetBlue8(), 30u);
    EXPECT_EQ(read->outlineAlpha.Get8(), 40u);
    EXPECT_EQ(read->Hcamera, 1u);
    EXPECT_EQ(read->HcameraValue, 0.25f);
    EXPECT_EQ(Narrow(read->ModelNameForGUI), "Figure");
    EXPECT_EQ(read->DessindollShapeInfo, std::vector<double>{1.5});
    EXPECT_EQ(read->skirtClothNodes.size(), 2u);
    ASSERT_EQ(read->nodeTransforms.size(), 3u);
    EXPECT_EQ(read->nodeTransforms.begin()->second.rotation[1], 0.5f);
    EXPECT_EQ(read->nnbNodeTransforms.size(), 1u);
    // The model row must point at the info for "a", the first by name, although "b" was inserted
    // first.
    const auto a = info->nodeInfos[ZTString("a")]->GetMainId();
    EXPECT_EQ(Ask("SELECT ModelNodeInfoCount, ModelNodeInfoFirstIndex FROM ModelInfo3D;"),
              "3|" + std::to_string(a) + "\n");
    // Comparing NextIndex with 0 inside the query keeps the expected text free of actual ids. Only
    // the last row, c, ends the chain.
    EXPECT_EQ(Ask("SELECT NodeName, NextIndex = 0 FROM ModelNodeInfo3D ORDER BY _ZT_ID;"), "a|0\nb|0\nc|1\n");
    EXPECT_EQ(Ask("SELECT NodeName FROM ModelNnbNodeInfo3D;"), "z\n");
}

TEST_F(Model3DRecordsTest, KindOneWritesTheSiblingTables) {
    // Replaces the root and schemes made in SetUp, so the info is created after it. Kind 1 then
    // has to be passed to Create and to WriteAndRead alike, or the tables would not match.
    Declare(1);
    auto info = ZT3DModelInfo::Create(root, 1);
    info->nodeTransforms[ZTString("n")] = S3DNodeTransform();
    info->nnbNodeTransforms[ZTString("m")] = S3DNodeTransform();
    info->SyncNodeInfos(info->nodeInfos, info->nodeTransforms);
    info->SyncNodeInfos(info->nnbNodeInfos, info->nnbNodeTransforms);
    auto read = WriteAndRead(info, 1);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->nodeTransforms.size(), 1u);
    EXPECT_EQ(read->nnbNodeTransforms.size(), 1u);
    // The list holds just the three tables of kind 1, so writing this kind must not create the
    // tables of kind 0 as a side effect.
    EXPECT_EQ(Ask("SELECT name FROM sqlite_master WHERE type='table' AND name LIKE 'Model%' ORDER BY name;"),
              "ModelInfo3DForBrisel\nModelNnbNodeInfo3DForBrisel\nModelNodeInfo3DForBrisel\n");
}

// The old forms, written by the sqlite3 tool: rotation-only with root translations, and the full list.
TEST_F(Model3DRecordsTest, LegacyNodeFormsFillTheTransformMap) {
    // The table has only a few of the columns, so these reads also depend on ReadRecord accepting
    // a row without the others.
    Ask("CREATE TABLE ModelInfo3D(_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT, MainId INTEGER, Scale INTEGER, "
        "ModelNodeRotation BLOB, ModelRootNodeTranslation BLOB, ModelSkeletonRootNodeTranslation BLOB, "
        "ModelNodeInfo BLOB, BBox BLOB);\n"
        // one entry "hip": rotation (0.5, 0.5, 0.5, 0.5)
        "INSERT INTO ModelInfo3D(MainId, Scale, ModelNodeRotation, ModelRootNodeTranslation, "
        "ModelSkeletonRootNodeTranslation) VALUES (1, 25, X'0000000100000003686970' || "
        "X'3F0000003F0000003F0000003F000000', X'3F8000004000000040400000', X'40800000' || X'4080000040800000');\n"
        // one entry "root:hip": rotation (1,0,0,0) translation (1,2,3) scale (2,2,2)
        "INSERT INTO ModelInfo3D(MainId, Scale, ModelNodeInfo) VALUES (2, 25, X'0000000100000008726F6F743A686970' "
        "|| X'3F800000000000000000000000000000' || X'3F8000004000000040400000' || X'400000004000000040000000');\n"
        // a short bounding box: a damaged record
        "INSERT INTO ModelInfo3D(MainId, Scale, BBox) VALUES (3, 25, X'3F800000');\n");
    auto rotation = ReadModel(1);
    ASSERT_TRUE(rotation);
    // Marks a model that came from the rotation-only form. The root translations are kept in
    // fields of their own and not merged into the transform, so "hip" keeps translation 0 and
    // scale 1.
    EXPECT_EQ(rotation->legacyRotation, 1u);
    EXPECT_EQ(rotation->legacyRootTranslation[2], 3.0f);
    EXPECT_EQ(rotation->legacySkeletonRootTranslation[0], 4.0f);
    ASSERT_EQ(rotation->nodeTransforms.count(ZTString("hip")), 1u);
    const auto& hip = rotation->nodeTransforms[ZTString("hip")];
    EXPECT_EQ(hip.rotation[3], 0.5f);
    EXPECT_EQ(hip.translation[0], 0.0f);
    EXPECT_EQ(hip.scale[0], 1.0f);
    auto full = ReadModel(2);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->legacyRotation, 0u);
    // The old form separates node levels with a colon. It is turned into a backslash on reading,
    // so the key has the same shape as the names in the node-info chain.
    ASSERT_EQ(full->nodeTransforms.count(ZTString("root\\hip")), 1u);
    EXPECT_EQ(full->nodeTransforms[ZTString("root\\hip")].translation[1], 2.0f);
    EXPECT_EQ(full->nodeTransforms[ZTString("root\\hip")].scale[2], 2.0f);
    // Row 3 exists, but its box has 4 of the 24 bytes needed. Id 4 has no row at all. Both come
    // back as null.
    EXPECT_FALSE(ReadModel(3));
    EXPECT_FALSE(ReadModel(4));
}

// ---- manager ---------------------------------------------------------------------------------------------

TEST_F(Model3DRecordsTest, ManagerRowWithoutNewerColumnsFillsThemFromTheOldOnes) {
    Ask("CREATE TABLE Manager3D(_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT, MainId INTEGER, CanvasRectLeft REAL, "
        "CanvasRectTop REAL, CanvasRectRight REAL, CanvasRectBottom REAL, CameraPers REAL, CameraRoll REAL, "
        "CameraPersFloat REAL, FrustumNear REAL, FrustumLeft REAL, ViewportWidth INTEGER, IsLighting INTEGER, "
        "IsFastDrawMode INTEGER, LayerFrustumAxisPtX REAL, LayerFrustumAxisPtY REAL, CameraRollFloat REAL);\n"
        "INSERT INTO Manager3D(MainId, CanvasRectLeft, CanvasRectTop, CanvasRectRight, CanvasRectBottom, "
        "CameraPers, CameraRoll, CameraPersFloat, FrustumNear, FrustumLeft, ViewportWidth, IsLighting, "
        "IsFastDrawMode) VALUES (4, 10, 20, 110, 220, 40, 30, 41.5, 0.5, -2, 640, 1, 1);\n"
        "INSERT INTO Manager3D(MainId, CanvasRectRight, CanvasRectBottom, LayerFrustumAxisPtX, LayerFrustumAxisPtY, "
        "CameraPers, CameraRoll, CameraPersFloat, CameraRollFloat) VALUES (5, 8, 8, 1, 2, 3, 4, 3.5, 4.5);\n");
    Open();
    auto m = ZT3DManager::Load(db, root, 4, 0);
    ASSERT_TRUE(m);
    // Without a stored axis point, half the canvas size is used: (110 - 10) / 2 = 50 and (220 -
    // 20) / 2 = 100. The centre of the rectangle would be 60 and 120, so the left and top offsets
    // are not added.
    EXPECT_EQ(m->axisPoint[0], 50.0);
    EXPECT_EQ(m->axisPoint[1], 100.0);
    EXPECT_EQ(m->cameraRollFloat, 30.0f);
    // Row 4 does store 41.5 in CameraPersFloat, yet 40 from CameraPers is expected. Row 5, which
    // has CameraRollFloat as well, keeps its stored 3.5 and 4.5.
    EXPECT_EQ(m->cameraPersFloat, 40.0f);
    EXPECT_EQ(m->frustum[0], 0.5f);
    EXPECT_EQ(m->frustum[2], -2.0f);
    EXPECT_EQ(m->viewportWidth, 640);
    EXPECT_EQ(m->IsLighting, 1u);
    EXPECT_EQ(m->IsFastDrawMode, 1u);
    // The table has no column for the lights, so this is the value a manager starts with. The
    // model columns are absent too, which gives an empty list instead of a failed load.
    EXPECT_EQ(m->light0[0], 1.2f);
    EXPECT_TRUE(m->models.empty());
    auto n = ZT3DManager::Load(db, root, 5, 0);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->axisPoint[1], 2.0);
    EXPECT_EQ(n->cameraRollFloat, 4.5f);
    EXPECT_EQ(n->cameraPersFloat, 3.5f);
    // Null stands both for an id without a row and for a kind whose manager table was never
    // created.
    EXPECT_FALSE(ZT3DManager::Load(db, root, 6, 0));
    EXPECT_FALSE(ZT3DManager::Load(db, root, 4, 1));
}

TEST_F(Model3DRecordsTest, ManagerReadsItsModelChainInOrder) {
    const auto made = WriteThreeModels();
    // Two manager rows share one chain: row 1 with the true count, row 2 with the largest one. The
    // UPDATE turns the end of the chain into a loop, 10 to 11 to 12 and back to 11, so row 1 must
    // stop by its count and row 2 by the repeat.
    std::ostringstream sql;
    sql << "CREATE TABLE Manager3D(_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT, MainId INTEGER, ModelInfoCount INTEGER, "
           "ModelInfoFirstIndex INTEGER);\n"
        << "INSERT INTO Manager3D(MainId, ModelInfoCount, ModelInfoFirstIndex) VALUES (1, 3, " << made[0]->GetMainId()
        << "), (2, 2147483647, " << made[0]->GetMainId() << ");\n"
        << "UPDATE ModelInfo3D SET NextIndex = " << made[1]->GetMainId() << " WHERE ModelNo = 12;\n";
    Ask(sql.str());
    Open();
    auto m = ZT3DManager::Load(db, root, 1, 0);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->models.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m->models[size_t(i)]->ModelNo, 10 + i);
        EXPECT_EQ(m->models[size_t(i)]->index, i);
    }
    EXPECT_EQ(m->currentModel, 0);
    // The last row now points back: a huge count ends at the row already read.
    auto cycle = ZT3DManager::Load(db, root, 2, 0);
    ASSERT_TRUE(cycle);
    EXPECT_EQ(cycle->models.size(), 3u);
}

TEST_F(Model3DRecordsTest, CreatedManagerHasItsViewImageAndCopiesTheListedFields) {
    auto m = ZT3DManager::Create(root, 0);
    ASSERT_TRUE(m->GetViewImage());
    EXPECT_EQ(m->GetViewImage()->GetWidth(), 512);
    EXPECT_EQ(m->GetViewImage()->GetHeight(), 512);
    m->models.push_back(ZT3DModelInfo::Create(root, 0));
    m->models[0]->ModelNo = 8;
    m->models[0]->nodeTransforms[ZTString("n")] = S3DNodeTransform();
    m->models[0]->SyncNodeInfos(m->models[0]->nodeInfos, m->models[0]->nodeTransforms);
    // Each array gets one distinctive element, at differing positions, so a field left out of the
    // copy or copied only in part at that position shows up in the table of pairs below.
    m->cameraPosition[2] = 5;
    m->frustum[3] = 2;
    m->temporaryFrustum[4] = 3;
    m->viewportHeight = 7;
    m->canvasRect[2] = 9;
    m->axisPoint[1] = 4;
    m->cameraPersFloat = 1.5f;
    m->cameraRoll = 6;
    m->light0[3] = 1;
    m->IsDispGrid = 1;
    m->drawSwitches[7] = 1;
    m->IsDrawShadow = 1;
    m->currentModel = 2;
    m->copiedWord = 77;
    m->copiedWordB = 78;
    m->drawMode = 5;        // not copied
    m->forceShadow = 1;     // not copied
    auto c = ZT3DManager::Create(root, 0);
    c->CopyFrom(*m);
    ASSERT_EQ(c->models.size(), 1u);
    // The copy must own separate models. Its node infos need main ids of their own as well, since
    // rows are found and linked by that id and two infos sharing one would collide.
    EXPECT_NE(c->models[0], m->models[0]);
    EXPECT_EQ(c->models[0]->ModelNo, 8);
    ASSERT_EQ(c->models[0]->nodeInfos.size(), 1u);
    EXPECT_NE(c->models[0]->nodeInfos.begin()->second->GetMainId(), m->models[0]->nodeInfos.begin()->second->GetMainId());
    // Everything is widened to double so that one loop can compare it, and a failure prints the
    // position in this table as the field number. The last two entries expect the starting values
    // 1 and 0, not the 5 and 1 set in the source.
    const std::pair<double, double> pairs[] = {
        {c->cameraPosition[2], 5}, {c->frustum[3], 2}, {c->temporaryFrustum[4], 3}, {double(c->viewportHeight), 7},
        {c->canvasRect[2], 9}, {c->axisPoint[1], 4}, {c->cameraPersFloat, 1.5}, {double(c->cameraRoll), 6},
        {c->light0[3], 1}, {double(c->IsDispGrid), 1}, {double(c->drawSwitches[7]), 1}, {double(c->IsDrawShadow), 1},
        {double(c->currentModel), 2}, {double(c->copiedWord), 77}, {double(c->copiedWordB), 78},
        {double(c->drawMode), 1}, {double(c->forceShadow), 0}};
    for (size_t i = 0; i < std::size(pairs); ++i) EXPECT_EQ(pairs[i].first, pairs[i].second) << "field " << i;
}

} // namespace

// A model of the chain that cannot be read (a damaged value, or a row whose keys no longer match) keeps its
// place: the manager says so, and writing it back leaves every model row and the chain as stored.
TEST_F(Model3DRecordsTest, AnUnreadModelKeepsItsPlaceInTheChain) {
    const auto made = WriteThreeModels();
    Ask("CREATE TABLE Manager3D(_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT, MainId INTEGER, ModelInfoCount INTEGER, "
        "ModelInfoFirstIndex INTEGER);\nINSERT INTO Manager3D(MainId, ModelInfoCount, ModelInfoFirstIndex) VALUES (1, 3, " +
        std::to_string(made[0]->GetMainId()) + ");\n");
    // Ask has closed the database by now, so the copy holds the committed rows. Each case is
    // restored from it, which keeps one case's damage out of the next.
    const std::string pristine = file.host + ".pristine";
    std::filesystem::copy_file(file.host, pristine, std::filesystem::copy_options::overwrite_existing);
    // quote shows whether MainId is a number or a text, so 'abc' keeps its type in the comparison.
    // The order is by rowid because MainId is itself among the damaged values.
    const char* const kChain = "SELECT ModelInfoCount, ModelInfoFirstIndex FROM Manager3D;\n"
                               "SELECT quote(MainId), ModelNo, NextIndex, hex(BBox), hex(PartsAc) FROM ModelInfo3D "
                               "ORDER BY rowid;\n";
    // The second value is how many models still load. A damaged blob costs only its own model, as
    // the link of that row can still be followed: 2 of 3. A changed MainId breaks the link that
    // leads to the row, so the rest is lost too: damage at 11 leaves only 10, and damage at 10
    // leaves none.
    const struct {
        const char* damage;
        size_t read;
    } cases[] = {{"BBox = x'00' WHERE ModelNo = 10", 2},     {"PartsAc = x'0000' WHERE ModelNo = 11", 2},
                 {"MainId = 'abc' WHERE ModelNo = 11", 1},   {"MainId = 999999 WHERE ModelNo = 10", 0},
                 {"PartsMovable = x'01' WHERE ModelNo = 12", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        Close();
        std::filesystem::copy_file(pristine, file.host, std::filesystem::copy_options::overwrite_existing);
        Ask(std::string("UPDATE ModelInfo3D SET ") + c.damage + ";\n");
        // Taken after the damage, so the test demands that the damaged row stays as it is and not
        // that it is repaired.
        const std::string stored = Ask(kChain);
        Open();
        auto m = ZT3DManager::Load(db, root, 1, 0);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->models.size(), c.read);
        EXPECT_TRUE(m->HasUnreadModels());
        // Changes the loaded models before they are written back. OutlineWidth is not among the
        // columns of kChain, so this edit cannot disturb the comparison.
        for (auto& model : m->models) model->OutlineWidth = 2.5;
        // The manager must keep the stored count of 3 and the stored first index. Writing the size
        // of models instead would give 2, 1 or 0 here and cut the unread rows out of the chain.
        m->WriteRecord(db);
        Close();
        EXPECT_EQ(Ask(kChain), stored) << "the chain and the unread rows as stored";
    }
}
