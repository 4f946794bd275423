// Every value of the stored-values table in a cell of each settings store, written there by the sqlite3
// tool: each reader takes what the table says a read of its kind takes, or answers that it has nothing, and
// a managed copy written back leaves the cell as stored.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "framework/app/ZTNamedString.h"
#include "framework/settings/ZTPlacementStore.h"
#include "framework/settings/ZTPreference.h"
#include "framework/settings/ZTPreferenceIntegerSettings.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "testkit/SqliteTool.h"
#include "testkit/StoredValues.h"

using namespace Zantor;
using namespace settingstest;

namespace {

ZTIdentifier g_storedValueFolder;

class StoredValueReadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        NeedNamedStrings();
        SetNamedString(g_storedValueFolder.Get(), InRoot(""));
    }
    void TearDown() override {
        ReleasePlacementStore();
        try {
            DestroyPreferenceManager();
        } catch (const ZTException&) {
            // No manager was made.
        }
    }
    std::string HostFile(const char* name) const { return testkit::CurrentPrefix() + "/" + name; }
    WithDatabaseSources sources_;
};

bool FitsInt32(const testkit::StoredValue& v) { return v.integer && *v.integer >= INT32_MIN && *v.integer <= INT32_MAX; }

} // namespace

TEST_F(StoredValueReadsTest, APreferenceIntegerIsTheStoredIntegerOrAbsent) {
    std::string sql = "CREATE TABLE General (_ZT_ID INTEGER PRIMARY KEY";
    const auto& values = testkit::StoredValues();
    for (size_t i = 0; i < values.size(); ++i) sql += ", k" + std::to_string(i);
    sql += ", Other);\nINSERT INTO General VALUES (1";
    for (const auto& v : values) sql += std::string(", ") + v.sql;
    sql += ", 'kept');\n";
    testkit::Sqlite3(HostFile("Config.sqlite"), sql);
    const std::string before =
        testkit::Sqlite3(HostFile("Config.sqlite"), "SELECT quote(k0) FROM General;\n");
    CreatePreferenceManager();
    {
        auto store = OpenManagedPreference(InRoot("Config.sqlite"));
        ZTPreferenceIntegerSettings settings(store);
        for (size_t i = 0; i < values.size(); ++i) {
            const auto& v = values[i];
            SCOPED_TRACE(v.sql);
            const ZTString key(("k" + std::to_string(i)).c_str());
            int64_t wide = -7;
            ASSERT_EQ(settings.GetInteger(ZTString("General"), key, wide), v.integer.has_value());
            if (v.integer) {
                EXPECT_EQ(wide, *v.integer);
            }
            double real = -7.0;
            EXPECT_EQ(store->GetValue(ZTString("General"), key, ZTDBRecvVariant(&real)), v.number);
        }
        // A write of another key, so that the copy goes back to the file.
        ASSERT_TRUE(store->SetValue(ZTString("General"), ZTString("Other"), ZTDBVariant(int32_t(5))));
    }
    DestroyPreferenceManager();
    std::string quoted = "SELECT ";
    for (size_t i = 0; i < values.size(); ++i) quoted += (i ? " || '|' || quote(k" : "quote(k") + std::to_string(i) + ")";
    std::string expected = "SELECT ";
    for (size_t i = 0; i < values.size(); ++i)
        expected += std::string(i ? " || '|' || quote(" : "quote(") + values[i].sql + ")";
    EXPECT_EQ(testkit::Sqlite3(HostFile("Config.sqlite"), quoted + " FROM General;\n"),
              testkit::Sqlite3(HostFile("Config.sqlite"), expected + ";\n"))
        << "every damaged cell as stored after the copy went back";
    EXPECT_EQ(testkit::Sqlite3(HostFile("Config.sqlite"), "SELECT Other FROM General;\n"), "5\n");
    EXPECT_EQ(testkit::Sqlite3(HostFile("Config.sqlite"), "PRAGMA integrity_check;\n"), "ok\n");
    EXPECT_EQ(before, testkit::Sqlite3(HostFile("Config.sqlite"), "SELECT quote(k0) FROM General;\n"));
}

// A window's place in each cell of its row: a value that is no 32-bit coordinate is no place, never the same
// bits read another way; the visibility flag is a 32-bit word.
TEST_F(StoredValueReadsTest, AWindowPlaceIsTheStoredCoordinatesOrNone) {
    const auto& values = testkit::StoredValues();
    const char* const columns[] = {"XPos", "YPos", "Width", "Height", "Visible"};
    std::string sql = "CREATE TABLE Placement (_ZT_ID INTEGER PRIMARY KEY, Key, XPos, YPos, Width, Height, Visible);\n";
    int32_t row = 0;
    for (const char* column : columns)
        for (const auto& v : values) {
            ++row;
            sql += "INSERT INTO Placement VALUES (" + std::to_string(row) + ", 'k" + std::to_string(row) +
                   "', 10, 20, 30, 40, 1);\nUPDATE Placement SET " + column + " = " + v.sql +
                   " WHERE _ZT_ID = " + std::to_string(row) + ";\n";
        }
    testkit::Sqlite3(HostFile("placement.sqlite"), sql);
    SetUpPlacementStore(g_storedValueFolder.Get(), ZTString("placement.sqlite"));
    auto store = OpenPlacementStore();
    ASSERT_TRUE(store);
    row = 0;
    for (size_t c = 0; c < std::size(columns); ++c)
        for (const auto& v : values) {
            ++row;
            SCOPED_TRACE(std::string(columns[c]) + " = " + v.sql);
            const ZTString key(("k" + std::to_string(row)).c_str());
            SRect rect{};
            int32_t visible = -7;
            const bool visibleRead = store->GetVisible(key, visible);
            if (c == 4) {
                // A flag is a 32-bit word: either reading of its bits is the flag.
                const bool word = v.integer && *v.integer >= INT32_MIN && *v.integer <= int64_t(UINT32_MAX);
                EXPECT_EQ(visibleRead, word);
                if (visibleRead && word) {
                    EXPECT_EQ(visible, int32_t(uint32_t(*v.integer)));
                }
                EXPECT_TRUE(store->GetPlacement(key, rect));
                continue;
            }
            EXPECT_TRUE(visibleRead);
            int64_t at[4] = {10, 20, 30, 40};
            const bool fits = FitsInt32(v);
            if (fits) at[c] = *v.integer;
            const bool place = fits && at[2] >= 0 && at[3] >= 0 && at[0] + at[2] <= INT32_MAX && at[1] + at[3] <= INT32_MAX;
            EXPECT_EQ(store->GetPlacement(key, rect), place);
            if (place) {
                EXPECT_EQ(rect, (SRect{int32_t(at[0]), int32_t(at[1]), int32_t(at[0] + at[2]), int32_t(at[1] + at[3])}));
            }
        }
}
