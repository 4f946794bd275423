// The voice settings table as a new project file gets it, read back with the sqlite3 tool.
#include <gtest/gtest.h>

#include "framework/db/ZTDB.h"
#include "framework/document/canvas/ZTSpeechSynthesisTable.h"
#include "framework/document/tests/ProjectTestKit.h"

using namespace projecttest;
using testkit::Sqlite3;

TEST(CanvasSpeechSynthesisTableTest, NewFileGetsTheKeysAndTheTwentyOneColumnsInOrder) {
    dbtest::RegisterPlainSources();
    EXPECT_FALSE(DeclareSpeechSynthesisTable(nullptr));
    const DBFile file = FileInRoot("speech.clip");
    {
        auto schemes = ZTElementSchemeArray::Create();
        auto scheme = DeclareSpeechSynthesisTable(schemes);
        ASSERT_TRUE(scheme);
        EXPECT_EQ(schemes->Find(S("SpeechSynthesis")), scheme);
        EXPECT_EQ(scheme->GetOwnerKeyBits(), 0xC07u);
        // The four owner-key columns beside MainId, and the 21 columns.
        EXPECT_EQ(scheme->GetParameters().size(), 25u);
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        schemes->WriteSchemes(db, false);
        ASSERT_TRUE(db.Close());
    }
    // The file's record of the scheme: keys first, then the columns in order with their types and lock type 1.
    EXPECT_EQ(Sqlite3(file.host, "SELECT group_concat(LabelName || ':' || DataType || ':' || Flag || ':' || LockType || "
                                 "':' || LockSpecified, ' ') FROM (SELECT * FROM ParamScheme WHERE TableName = "
                                 "'SpeechSynthesis' ORDER BY rowid);\n"),
              "CanvasId:1:0:2:0 LayerId:1:0:2:0 BankId:1:0:2:0 ItemId:1:0:2:0 "
              "SpeakParamLibName:3:0:1:0 SpeakParamCharaName:3:0:1:0 SpeakParamOjtSpeed:2:0:1:0 "
              "SpeakParamOjtPitch:2:0:1:0 SpeakParamOjtIntonation:2:0:1:0 SpeakParamOjtVolume:2:0:1:0 "
              "SpeakParamOjt0:2:0:1:0 SpeakParamOjt1:2:0:1:0 SpeakParamOjt2:2:0:1:0 SpeakParamOjtType:1:0:1:0 "
              "SpeakParamAitSpeed:2:0:1:0 SpeakParamAitPitch:2:0:1:0 SpeakParamAitIntonation:2:0:1:0 "
              "SpeakParamMttSpeed:1:0:1:0 SpeakParamMttPitch:1:0:1:0 SpeakParamMttIntonation:1:0:1:0 "
              "SpeakParamMttPriority:1:0:1:0 SpeakParamCcsSpeed:1:0:1:0 SpeakParamCcsPitch:1:0:1:0 "
              "SpeakParamCcsIntonation:1:0:1:0 SpeakParamCcsEmotion:3:0:1:0\n");
    // A file that has the scheme: declaring finds it.
    {
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        auto schemes = ZTElementSchemeArray::Create();
        schemes->ReadSchemes(db);
        auto stored = schemes->Find(S("SpeechSynthesis"));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->GetOwnerKeyBits() & 0xC06u, 0xC06u);
        EXPECT_EQ(DeclareSpeechSynthesisTable(schemes), stored);
        EXPECT_EQ(stored->GetParameters().size(), 25u);
        // Declaring twice does not double the columns.
        EXPECT_EQ(DeclareSpeechSynthesisTable(schemes), stored);
        EXPECT_EQ(stored->GetParameters().size(), 25u);
        db.Close();
    }
    DestroyDBSourceRegistry();
}
