/*
 * Tests how materials are stored in SQLite files and what survives loading, saving, copying and
 * refused writes. Several tests build a file through the library, then look at it or change it
 * from outside with Sqlite3, and reopen it with OpenMaterial at a load level, so the object in
 * memory and the rows on disk are held against each other. The level decides how much is read: at
 * 1 the payload's name is there but its bytes are not, at 3 the bytes are too. The last tests need
 * no file and check how tiling and tone parameters turn into a mode byte and renderer settings.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <fstream>
#include <string>
#include <vector>

#include "framework/db/ZTDBSQLite.h"
#include "framework/db/tests/DBTestKit.h"
#include "framework/library/tests/MaterialUtilityTestKit.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/material/MaterialToneParameters.h"
#include "framework/library/material/ZTFileMaterial.h"
#include "framework/library/material/ZTFileMaterialUtility.h"
#include "framework/library/material/ZTMaterial.h"
#include "framework/library/tags/ZTTagCloudItem.h"
#include "framework/raster/ZTToneRenderer.h"
#include "testkit/PythonOracle.h"
#include "testkit/SqliteTool.h"

namespace {

using namespace Zantor;
using dbtest::DBFile;
using dbtest::FileInRoot;
using dbtest::S;
using testkit::Sqlite3;

// A DBFile names one file twice: the library is given its path, while std::ofstream, the SQLite
// tool and Python are given its host. Mixing the two up would make a test look at a different
// place from the one the library wrote.
class MaterialFileTest : public materialtest::MaterialUtilityTest {
protected:
    // A payload file of the data root with some bytes that are not text.
    DBFile Payload(const std::string& name, int32_t size) {
        DBFile f = FileInRoot(name);
        const ZTData bytes = dbtest::Pattern(size, 11);
        // The stream is a temporary, so it is closed and its bytes are flushed at the end of this
        // statement, before a caller hands the file to the library. A size of 0 still creates the
        // file, which the empty-file test relies on.
        std::ofstream(f.host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.GetBytes()), size);
        return f;
    }

    // Saves name.png as the payload of name.mat and returns only the material file; the payload
    // can be found again as FileInRoot(name + ".png"). The material object goes out of scope here,
    // so tests start from what is on disk. Names must differ within a test, or the second call
    // would reuse the first one's files.
    DBFile SavedFileMaterial(const std::string& name, int32_t size = 5000) {
        DBFile payload = Payload(name + ".png", size);
        DBFile file = FileInRoot(name + ".mat");
        auto m = CreateFileMaterial(file.path, payload.path, 110);
        EXPECT_TRUE(m);
        m->Save();
        return file;
    }
};

TEST_F(MaterialFileTest, ANewFileMaterialWritesItsTablesAndDescriptions) {
    const DBFile file = SavedFileMaterial("sky");
    // Columns come into being as they are first written, in that order.
    EXPECT_EQ(Sqlite3(file.host, "SELECT group_concat(name || ':' || type, ' ') FROM pragma_table_info('Material');"),
              "_ZT_ID:INTEGER MaterialType:INTEGER MaterialContentType:INTEGER MaterialName:TEXT MaterialUuid:BLOB "
              "File:INTEGER MaterialUseTone:INTEGER MaterialToneLineInt:INTEGER MaterialToneDensity:INTEGER "
              "MaterialToneDensityType:INTEGER MaterialToneAngle:INTEGER MaterialToneNoiseSize:INTEGER "
              "MaterialToneNoiseDW:INTEGER MaterialToneScreeningType:INTEGER\n");
    // 110 is the content type given by SavedFileMaterial, and 16 is the full length of a UUID. The
    // line count is stored in tenths: 60.0 becomes 600.
    EXPECT_EQ(Sqlite3(file.host, "SELECT MaterialType, MaterialContentType, length(MaterialUuid), MaterialToneLineInt, "
                                 "MaterialToneAngle, MaterialToneScreeningType FROM Material;"),
              "100|110|16|600|45|1\n");
    // Declared tone columns: the line count as REAL is described but never stored; two stored ones are not described.
    EXPECT_EQ(Sqlite3(file.host, "SELECT LabelName, DataType FROM ParamScheme WHERE TableName='Material' "
                                 "AND LabelName LIKE 'MaterialTone%' ORDER BY rowid;"),
              "MaterialToneLine|2\nMaterialToneLineInt|1\nMaterialToneDensity|1\nMaterialToneAngle|1\n"
              "MaterialToneNoiseSize|1\nMaterialToneScreeningType|1\n");
    // Sorting by LabelName puts File before MaterialThumbnail. The thumbnail is described here
    // although the Material table above has no such column, so a description does not imply a
    // stored column.
    EXPECT_EQ(Sqlite3(file.host, "SELECT Flag, OwnerType, LockType, LinkTable FROM ParamScheme "
                                 "WHERE TableName='Material' AND LabelName IN ('File','MaterialThumbnail') "
                                 "ORDER BY LabelName;"),
              "4|1|0|File\n4|0|1|MaterialThumbnail\n");
    EXPECT_EQ(Sqlite3(file.host, "SELECT count(*) FROM ElemScheme WHERE TableName='LayerThumbnail';"), "0\n");
    // The link holds the MainId of the "File" row.
    EXPECT_EQ(Sqlite3(file.host, "SELECT Material.File = File.MainId, File.FileName FROM Material, File;"),
              "1|sky.png\n");
}

// A write of the material file whose commit is refused (a reader outside the family holds the file past
// the busy wait) is a failure the caller hears of, and the folder list keeps what the file holds.
TEST_F(MaterialFileTest, AWriteWhoseCommitIsRefusedThrowsAndKeepsTheFolderList) {
    const DBFile file = SavedFileMaterial("held");
    auto m = OpenMaterial(file.path, 3);
    ASSERT_TRUE(m);
    m->AddFolderTag(ZTString("Kept"));
    const std::string stored = "SELECT group_concat(Title) FROM FolderTag JOIN TableFolderTagElementMap ON TagId = "
                               "FolderTag._ZT_ID;";
    // Both queries go into one string, so a single comparison at the end covers the folder list
    // and the name.
    const std::string before = Sqlite3(file.host, stored + " SELECT MaterialName FROM Material;");
    const auto busyWait = ZTDBSQLite::GetBusyTimeout();
    // With no wait, each refused commit fails at once instead of after the full timeout. The
    // setting is static and shared by later tests, so the old value is put back below.
    ZTDBSQLite::SetBusyTimeout(std::chrono::milliseconds(0));
    {
        // The holder keeps the file until the end of this block. The checks inside are EXPECT, not
        // ASSERT, because an early return would skip restoring the timeout.
        testkit::Sqlite3Holder reader(file.host, true);
        EXPECT_TRUE(reader.IsHeld());
        EXPECT_THROW(m->AddFolderTag(ZTString("New")), ZTException);
        EXPECT_THROW(m->RemoveFolderTag(ZTString("Kept")), ZTException);
        EXPECT_THROW(m->SetName(ZTString("Renamed")), ZTException);
        // Without this mark Save would leave the row alone and have no refused write to report.
        m->MarkChanged();
        EXPECT_THROW(m->Save(), ZTException);
    }
    ZTDBSQLite::SetBusyTimeout(busyWait);
    std::vector<std::shared_ptr<ZTFolderTagCloudItem>> folders;
    // The object that went through the failed calls is asked first, then the file: neither may
    // show "New" nor have lost "Kept".
    m->GetFolderTags(folders);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders.front()->GetTitle().GetView(), u"Kept");
    EXPECT_EQ(Sqlite3(file.host, stored + " SELECT MaterialName FROM Material;"), before);
}

TEST_F(MaterialFileTest, FileDataIsTheFileAndSurvivesPartialReadsAndSaves) {
    const DBFile file = SavedFileMaterial("data", 70000);
    auto light = OpenMaterial(file.path, 1);
    ASSERT_TRUE(light);
    auto element = GetMaterialFileMaterial(light);
    ASSERT_TRUE(element);
    EXPECT_FALSE(element->HasData());
    EXPECT_TRUE(dbtest::Narrow(element->GetFileName()) == "data.png");
    // The payload bytes are not loaded at this point. The hash comparison further down shows that
    // saving in this state did not replace the stored blob with nothing.
    light->MarkChanged();
    light->Save();  // rewrites the link only
    // The element fetched before this call is checked again afterwards, so loading has to fill the
    // existing object rather than put a new one in its place.
    ASSERT_TRUE(light->Load(3));
    EXPECT_TRUE(element->HasData());
    // Each input line holds a database path and a payload path, split at white space, so neither
    // may contain a space. Comparing SHA-256 sums checks all 70000 bytes without passing them
    // through text output.
    const std::string script =
        "import hashlib, sqlite3, sys\n"
        "for line in sys.stdin:\n"
        "    db, f = line.split()\n"
        "    blob = sqlite3.connect(db).execute('SELECT FileData FROM File').fetchone()[0]\n"
        "    print(hashlib.sha256(blob).hexdigest() == hashlib.sha256(open(f,'rb').read()).hexdigest(), len(blob))\n";
    const auto answers = testkit::RunPython(script, {file.host + " " + FileInRoot("data.png").host});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], "True 70000");
    light->Unload(2);
    EXPECT_FALSE(element->HasData());
    EXPECT_EQ(GetMaterialFileMaterial(light), element);  // the parameter stays
}

TEST_F(MaterialFileTest, ReadWholeFileRefusesAMissingFileAndAnswersNullForAnEmptyOne) {
    // An empty file and a missing one must stay distinguishable: null for the first, an exception
    // for the second.
    EXPECT_FALSE(ReadWholeFile(Payload("empty.bin", 0).path));
    EXPECT_THROW(ReadWholeFile(FileInRoot("missing.bin").path), ZTFileException);
    EXPECT_THROW(CreateFileMaterial(FileInRoot("x.mat").path, FileInRoot("missing.bin").path, 0), ZTFileException);
    // The payload failure must come before the material file is created, or a half-made x.mat
    // would stay behind.
    EXPECT_FALSE(PathExists(FileInRoot("x.mat").path));
}

TEST_F(MaterialFileTest, OpenMaterialOfAMissingPathCreatesNothing) {
    const DBFile file = FileInRoot("nothing.mat");
    EXPECT_FALSE(OpenMaterial(file.path, 3));
    EXPECT_FALSE(PathExists(file.path));
    auto m = CreateMaterial(file.path, 0, 0);
    EXPECT_TRUE(m->Load(3));  // already at that level: nothing is read
    // Dropping to level 0 forces the next Load to go to the file, which then fails without
    // creating it.
    m->Unload(0);
    EXPECT_FALSE(m->Load(1));
    EXPECT_FALSE(PathExists(file.path));
}

TEST_F(MaterialFileTest, UuidBlobsOfZeroAndFifteenBytes) {
    const DBFile zero = SavedFileMaterial("zero");
    const DBFile fifteen = SavedFileMaterial("fifteen");
    // x'' is a blob of length zero, not NULL, and is accepted as a material without a UUID; 15
    // bytes is one short of a full UUID and is refused.
    Sqlite3(zero.host, "UPDATE Material SET MaterialUuid = x'';");
    Sqlite3(fifteen.host, "UPDATE Material SET MaterialUuid = zeroblob(15);");
    auto m = OpenMaterial(zero.path, 1);
    ASSERT_TRUE(m);
    // A half-read material would pass for a whole one: none at all.
    EXPECT_FALSE(OpenMaterial(fifteen.path, 1));
}

TEST_F(MaterialFileTest, SaveRewritesTheRowOnlyAfterMarkChanged) {
    const DBFile file = SavedFileMaterial("mark");
    Sqlite3(file.host, "UPDATE Material SET MaterialType = 5, MaterialName = 'kept';");
    auto m = OpenMaterial(file.path, 3);
    ASSERT_TRUE(m);
    EXPECT_EQ(dbtest::Narrow(m->GetName()), "kept");
    // The file now says 6 while the object still holds 5. A Save without a mark must leave the 6,
    // and one after MarkChanged must write the 5 back.
    Sqlite3(file.host, "UPDATE Material SET MaterialType = 6;");
    m->Save();
    EXPECT_EQ(Sqlite3(file.host, "SELECT MaterialType FROM Material;"), "6\n");
    m->MarkChanged();
    // Tenths are cut off, not rounded: 65.37 gives 653 rather than 654, and reads back as 65.3.
    SetToneLine(m, 65.37);
    m->Save();
    EXPECT_EQ(Sqlite3(file.host, "SELECT MaterialType, MaterialName, MaterialToneLineInt FROM Material;"),
              "5|kept|653\n");
    auto again = OpenMaterial(file.path, 1);
    EXPECT_DOUBLE_EQ(GetToneLine(again), 65.3);
}

TEST_F(MaterialFileTest, SetNameOnAnEmptyTableAddsTheRowWithTheNameOnly) {
    const DBFile file = FileInRoot("named.mat");
    Sqlite3(file.host, "CREATE TABLE Material (_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT);");
    auto m = CreateMaterial(file.path, 3, 100);
    // Both setters reach the file without a Save. The first adds the row and its column, the
    // second adds a column to that same row; the 3 and 100 given to CreateMaterial do not appear
    // in it.
    m->SetName(S("Sky"));
    m->SetContentType(120);
    EXPECT_EQ(Sqlite3(file.host, "SELECT * FROM Material;"), "1|Sky|120\n");
}

TEST_F(MaterialFileTest, ToneValuesAreWrittenOnlyWhenHeldOrReset) {
    const DBFile file = FileInRoot("tone.mat");
    auto m = CreateMaterial(file.path, 0, 0);
    m->SetIntParameter(204, 33);
    // A reset value is still written, as its default: 10 replaces the 33. The other tone values
    // were neither set nor reset, so they get no column.
    m->ResetParameter(204);
    m->Save();
    EXPECT_EQ(Sqlite3(file.host, "SELECT MaterialToneNoiseSize FROM Material;"), "10\n");
    EXPECT_EQ(Sqlite3(file.host, "SELECT count(*) FROM pragma_table_info('Material') WHERE name LIKE 'MaterialTone%';"),
              "1\n");
    // An older file lacking the two newer columns gets defaults for them, yet all eight values come out filled.
    auto read = OpenMaterial(file.path, 1);
    ASSERT_TRUE(read);
    // Starting from -1 shows that the 0 comes from the call and not from the variable.
    int32_t value = -1;
    EXPECT_TRUE(read->GetIntParameter(207, value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(read->GetIntParameter(205, value));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(GetToneDensity(read), 20);
    // The reset mark is not kept in the file; after reopening, the 10 is an ordinary value.
    EXPECT_FALSE(read->IsParameterReset(204));
}

TEST_F(MaterialFileTest, CopyMovesOnlyHeldValuesAndDuplicatesThePayload) {
    const DBFile payload = Payload("copy.png", 100);
    auto source = CreateFileMaterial(FileInRoot("a.mat").path, payload.path, 0);
    auto destination = CreateMaterial(FileInRoot("b.mat").path, 0, 0);
    auto lineOnly = CreateMaterial(FileInRoot("c.mat").path, 0, 0);
    SetToneLine(lineOnly, 85.0);
    CopyToneParameters(destination, lineOnly);
    int32_t angle = 0;
    // The source held only a line count, so the angle stays unset in the destination instead of
    // arriving as a default.
    EXPECT_FALSE(destination->GetIntParameter(203, angle));
    EXPECT_EQ(GetToneLine(destination), 85.0);
    ZTFileMaterialUtility().CopyParameters(destination, source);
    auto copied = GetMaterialFileMaterial(destination);
    ASSERT_TRUE(copied);
    // Element and data buffer must both be new objects with equal bytes, so the two materials do
    // not share a payload.
    EXPECT_NE(copied, GetMaterialFileMaterial(source));
    EXPECT_NE(copied->GetData(), GetMaterialFileMaterial(source)->GetData());
    EXPECT_TRUE(dbtest::Same(*copied->GetData(), *GetMaterialFileMaterial(source)->GetData()));
    // The full copy replaces the 85.0 taken from lineOnly with the source's own 60.0.
    EXPECT_EQ(GetToneLine(destination), 60.0);
}

TEST_F(MaterialFileTest, TilingModes) {
    struct Case {
        uint32_t use;
        int32_t direction, pattern;
        uint8_t mode;
    };
    // The high four bits hold the pattern if it is 1 or 2, else 0. The low four hold 3, 2 or 1 for
    // direction 0, 1 or 2, else 0. So direction 1 with pattern 2 gives 0x22, and an unknown
    // direction 5 with pattern 1 keeps 0x10. With use at 0 the whole byte is 0.
    const Case cases[] = {{1, 0, 1, 0x13}, {1, 1, 2, 0x22}, {1, 5, 1, 0x10}, {1, 2, 0, 0x01},
                          {0, 0, 1, 0x00}, {1, 1, 3, 0x02}};
    for (const Case& c : cases)
        EXPECT_EQ(MakeTilingMode(c.use, c.direction, c.pattern), c.mode) << c.use << " " << c.direction << " " << c.pattern;
    auto m = CreateMaterial(S("t"), 0, 0);
    SetUseTiling(m, 1);
    SetTilingDirection(m, 1);
    SetTilingPattern(m, 2);
    EXPECT_EQ(GetTilingMode(m), 0x22);
}

TEST_F(MaterialFileTest, ToneRendererSettingsFollowTheDensityType) {
    auto m = CreateMaterial(S("t"), 0, 0);
    SetDefaultToneParameters(m);
    // The untouched renderer supplies the fresh settings to compare with, so the test need not
    // know their values.
    ZTToneRenderer untouched, renderer;
    SetupToneRenderer(renderer, m);  // tone off
    EXPECT_EQ(renderer.GetTone().densitySource, untouched.GetTone().densitySource);
    SetUseTone(m, 1);
    SetToneDensityType(m, 2);
    SetupToneRenderer(renderer, m);
    EXPECT_EQ(renderer.GetTone().densitySource, 1);
    EXPECT_EQ(renderer.GetTone().resolution, 300.0);
    // The same renderer is set up again, so source 1 and resolution 300 left by density type 2
    // must be overwritten, not merely filled in when unset.
    SetToneDensityType(m, 1);
    SetupToneRenderer(renderer, m);
    EXPECT_EQ(renderer.GetTone().densitySource, 3);
    EXPECT_EQ(renderer.GetTone().resolution, 36.0);
}

} // namespace
