/*
 * Checks the joint bounds of nested mesh lists and the bounds-checked lookup in a table of integer
 * lists, mainly at their empty, null and out-of-range edges.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "n3dcore/mesh/N3DGroupedQueries.h"
#include "n3dcore/mesh/N3DMesh.h"

using namespace N3DCore;
using Imath::V3f;

TEST(N3DGroupedQueries, BoundsJoinEveryMeshOfEveryListOfEveryGroup) {
    N3DMesh a, b, c;
    a.positions = {V3f(0, 0, 0), V3f(1, 1, 1)};
    b.positions = {V3f(-2, 0.5f, 0)};
    c.positions = {V3f(0, 0, 5)};
    // The nesting is group, list, mesh; an empty list, a null mesh and an empty group add nothing.
    const N3DGroupedMeshes groups = {{{&a}, {}}, {{nullptr, &b}}, {}, {{&c}}};
    const Imath::Box3f box = GetGroupedLayerBounds(groups);
    EXPECT_EQ(box.min, V3f(-2, 0, 0));
    EXPECT_EQ(box.max, V3f(1, 1, 5));
    const Imath::Box3f none = GetGroupedLayerBounds({{{}, {nullptr}}});
    // With no point the box stays inverted, min above max, so callers can tell it from a real one.
    EXPECT_EQ(none.min, V3f(FLT_MAX));
    EXPECT_EQ(none.max, V3f(-FLT_MAX));
}

TEST(N3DGroupedQueries, ListTableAnswersTheSharedEmptyListOutsideItsRows) {
    N3DIntListTable table;
    table.rows = {{{1, 2}, {}}, {{3}}};
    struct Case {
        int32_t row, entry;
        bool valid;
    };
    for (const Case& c : {Case{0, 0, true}, Case{0, 1, true}, Case{1, 0, true}, Case{1, 1, false}, Case{2, 0, false},
                          Case{-1, 0, false}, Case{0, -1, false}})
        EXPECT_EQ(table.IsValid(c.row, c.entry), c.valid) << c.row << "," << c.entry;
    EXPECT_EQ(table.Get(0, 0), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(table.Get(1, 0), (std::vector<int32_t>{3}));
    EXPECT_TRUE(table.Get(5, 5).empty());
    // Equal addresses show that a miss returns a reference to one shared list, not a temporary.
    EXPECT_EQ(&table.Get(5, 5), &table.Get(-1, 0));
}
