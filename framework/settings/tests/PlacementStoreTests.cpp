/*
 * Window rectangles and visibility are stored by key in an SQLite file, and these tests check them
 * through the store, through the window layer's hooks and with the sqlite3 tool.
 * SetUpPlacementStore names a folder identifier and a file, and OpenPlacementStore resolves them
 * when called. Callers pass edges (left, top, right, bottom) while the file holds position and
 * size, so values are converted in both directions. The set-up and the hooks are process-wide and
 * are released after each test; a test drops its store before the tool reads what was written.
 */
#include <gtest/gtest.h>

#include "framework/app/ZTNamedString.h"
#include "framework/platform/PlacementHooksWin.h"
#include "framework/settings/ZTPlacementStore.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "testkit/HostileStoredRectangles.h"
#include "testkit/SqliteTool.h"

using namespace Zantor;
using namespace settingstest;

namespace {

// One identifier serves all the tests, while the folder text behind it is set again before each of
// them.
ZTIdentifier g_placementFolder;

class PlacementStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        NeedNamedStrings();
        SetNamedString(g_placementFolder.Get(), InRoot(""));
    }
    void TearDown() override {
        // Both outlive a test unless dropped here. The test that expects code 3 from an open
        // without a set-up depends on it.
        ReleaseWindowPlacementCallbacks();
        ReleasePlacementStore();
    }
    std::string File() const { return testkit::CurrentPrefix() + "/placement.sqlite"; }
    WithDatabaseSources sources_;
};

} // namespace

TEST_F(PlacementStoreTest, OpeningNeedsTheSetUpAndAFolder) {
    // The code tells the cause: 3 for no set-up, 2 for an identifier with no string registered, 1
    // for a registered but empty string.
    EXPECT_EQ(CodeOf([] { OpenPlacementStore(); }), 3);
    ZTIdentifier unregistered, empty;
    SetUpPlacementStore(unregistered.Get(), ZTString("placement.sqlite"));
    EXPECT_EQ(CodeOf([] { OpenPlacementStore(); }), 2);
    SetNamedString(empty.Get(), ZTString());
    SetUpPlacementStore(empty.Get(), ZTString("placement.sqlite"));
    EXPECT_EQ(CodeOf([] { OpenPlacementStore(); }), 1);
    // A refused open must leave no file behind.
    EXPECT_FALSE(HostExists(File()));
}

TEST_F(PlacementStoreTest, RectanglesAndVisibilityRoundTripThroughTheFile) {
    SetUpPlacementStore(g_placementFolder.Get(), ZTString("placement.sqlite"));
    auto store = OpenPlacementStore();
    // The odd starting value shows that a failed read leaves the caller's rectangle untouched.
    SRect rect{1, 1, 1, 1};
    EXPECT_FALSE(store->GetPlacement(ZTString("never"), rect));
    EXPECT_EQ(rect, (SRect{1, 1, 1, 1}));
    // Stored as position 10, 20 with width 110 - 10 = 100 and height 220 - 20 = 200, which the
    // tool reads back below.
    store->SetPlacement(ZTString("main"), SRect{10, 20, 110, 220});
    ASSERT_TRUE(store->GetPlacement(ZTString("main"), rect));
    EXPECT_EQ(rect, (SRect{10, 20, 110, 220}));
    int32_t visible = -1;
    // The row for main exists by now, so the answer depends on the value being there and not
    // merely on the row.
    EXPECT_FALSE(store->GetVisible(ZTString("main"), visible)) << "no visibility written yet";
    store->SetVisible(ZTString("main"), 1);
    store->SetVisible(ZTString("tool"), 0);
    ASSERT_TRUE(store->GetVisible(ZTString("tool"), visible));
    EXPECT_EQ(visible, 0);
    EXPECT_FALSE(store->GetPlacement(ZTString("tool"), rect)) << "a row with only its visibility";
    store->Remove(ZTString("tool"));
    EXPECT_FALSE(store->GetVisible(ZTString("tool"), visible));
    // The test's pointer goes first and the store's process-wide state second, so nothing here
    // holds the file when the tool opens it.
    store.reset();
    ReleasePlacementStore();
    EXPECT_EQ(testkit::Sqlite3(File(), "SELECT Key, XPos, YPos, Width, Height, Visible FROM Placement;"),
              "main|10|20|100|200|1\n")
        << "the key never stored added no row";
}

TEST_F(PlacementStoreTest, TheFirstOfTwoRowsOfAKeyIsUsed) {
    // The table is made by hand because two rows with one key are needed; the key column has no
    // unique constraint to prevent them.
    testkit::Sqlite3(File(), "CREATE TABLE Placement (_ZT_ID INTEGER PRIMARY KEY, Key, XPos, YPos, Width, Height, Visible);"
                             "INSERT INTO Placement VALUES (1, 'w', 1, 2, 3, 4, 0), (2, 'w', 5, 6, 7, 8, 1);");
    SetUpPlacementStore(g_placementFolder.Get(), ZTString("placement.sqlite"));
    auto store = OpenPlacementStore();
    SRect rect{};
    ASSERT_TRUE(store->GetPlacement(ZTString("w"), rect));
    // Row 1 holds 1, 2, 3, 4 as position and size, so the edges are 1, 2, 1 + 3 = 4 and 2 + 4 = 6.
    EXPECT_EQ(rect, (SRect{1, 2, 4, 6}));
    store->SetVisible(ZTString("w"), 7);
    store->Remove(ZTString("w"));
    store.reset();
    ReleasePlacementStore();
    // Both calls touched row 1 only. Had SetVisible written to each matching row, row 2 would show
    // 7, and had Remove done so, no row would be left.
    EXPECT_EQ(testkit::Sqlite3(File(), "SELECT _ZT_ID, Visible FROM Placement;"), "2|1\n");
}

TEST_F(PlacementStoreTest, TheWindowLayersHooksReachTheStore) {
    // The hooks go in before the store is set up, so the first half of the test runs them with
    // nothing behind them.
    InstallWindowPlacementCallbacks();
    const ZTString key("palette");
    SRect rect{9, 9, 9, 9};
    int32_t state = 9;
    // Without a store every entry reports false and nothing is made.
    EXPECT_EQ(Legacy::SavePlacementRect(key, SRect{0, 0, 5, 5}), 0);
    EXPECT_FALSE(Legacy::LoadPlacementRect(rect, key));
    EXPECT_EQ(Legacy::SavePlacementState(key, 1), 0);
    EXPECT_FALSE(Legacy::LoadPlacementState(state, key));
    EXPECT_FALSE(PlacementHasRecord(key));
    EXPECT_EQ(PlacementForget(key), 0);
    EXPECT_FALSE(HostExists(File()));

    SetUpPlacementStore(g_placementFolder.Get(), ZTString("placement.sqlite"));
    // Asking for a record does not create one.
    EXPECT_FALSE(PlacementHasRecord(key));
    EXPECT_EQ(Legacy::SavePlacementState(key, 1), 1);
    EXPECT_TRUE(PlacementHasRecord(key)) << "a visibility alone is a record";
    // Goes into the record that already holds the visibility, which must survive: the state is
    // read back as 1 below. A negative left edge is valid.
    EXPECT_EQ(Legacy::SavePlacementRect(key, SRect{-5, 10, 95, 60}), 1);
    ASSERT_TRUE(Legacy::LoadPlacementRect(rect, key));
    EXPECT_EQ(rect, (SRect{-5, 10, 95, 60}));
    ASSERT_TRUE(Legacy::LoadPlacementState(state, key));
    EXPECT_EQ(state, 1);
    EXPECT_EQ(PlacementForget(key), 1);
    EXPECT_FALSE(PlacementHasRecord(key));
}

TEST_F(PlacementStoreTest, StoredRectanglesWithNegativeSizesOrEdgesPastThePlaneAreNoPlace) {
    // Rows written by the outside tool, all in one batch.
    std::string sql = "CREATE TABLE Placement (_ZT_ID INTEGER PRIMARY KEY, Key, XPos, YPos, Width, Height, Visible);";
    const auto& table = testkit::HostileStoredRectangles();
    // The index makes both the row id and the key, so entry 0 is row 1 with key k0. The reading
    // loop rebuilds the same keys and must count the same way.
    for (size_t i = 0; i < table.size(); ++i) {
        const auto& r = table[i];
        sql += "INSERT INTO Placement VALUES (" + std::to_string(i + 1) + ", 'k" + std::to_string(i) + "', " +
               std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
               std::to_string(r.height) + ", 1);";
    }
    testkit::Sqlite3(File(), sql);
    SetUpPlacementStore(g_placementFolder.Get(), ZTString("placement.sqlite"));
    auto store = OpenPlacementStore();
    for (size_t i = 0; i < table.size(); ++i) {
        const auto& r = table[i];
        SCOPED_TRACE(r.name);
        // Summed in 64 bits because the edge may not fit in 32: a position of 2147483647 with
        // width 1 gives 2147483648, which is past the plane.
        const int64_t right = int64_t(r.x) + r.width, bottom = int64_t(r.y) + r.height;
        // A size of zero still counts as a place. No lower bound is tested, because a size that is
        // not negative cannot put the edge below a position that already fits.
        const bool place = r.width >= 0 && r.height >= 0 && right <= INT32_MAX && bottom <= INT32_MAX;
        SRect rect{};
        ASSERT_EQ(store->GetPlacement(ZTString(("k" + std::to_string(i)).c_str()), rect), place);
        if (place) {
            EXPECT_EQ(rect, (SRect{r.x, r.y, int32_t(right), int32_t(bottom)}));
        }
    }
}
