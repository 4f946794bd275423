/*
 * Runs random sequences of operations on a real object and repeats each one on a simple model
 * built from standard containers, then checks that both hold the same data. The test loop draws an
 * operation and its arguments from a seeded generator, calls the real operation, checks its result
 * against the model's state before the change, and then changes the model. Compare() walks both
 * sides at intervals and at the end of each seed. The two sides must stay in step on the selected
 * layer and polygon kind, since most operations act on the current selection.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "lightwave/tests/LWTestContext.h"

using lwtest::Context;

namespace {

// A plain model of the object over standard containers, driven by the same random operations.
struct Model {
    // Tags are never removed, only renamed, so a tag's position in the vector serves as its
    // lasting id and polygons can refer to it by number.
    struct Tag {
        std::string name;
        uint32_t type;
    };
    struct Polygon {
        std::vector<int32_t> points;
        int32_t surfaceTag = -1;  // index into tags
    };
    struct PTag {
        uint32_t type;
        // Setting a polygon again replaces its entry, so the size of this map is the count
        // expected of the real table.
        std::map<int32_t, int32_t> tagOf;  // polygon -> tag
    };
    struct List {
        std::vector<Polygon> polygons;
        std::vector<PTag> ptags;
    };
    struct VMap {
        uint32_t type;
        std::string name;
        int32_t dimension;
        // Keyed by point. A map of dimension 0 still gets an entry for a point, with an empty
        // vector, and that entry counts.
        std::map<int32_t, std::vector<float>> values;
    };
    struct VMad {
        uint32_t type;
        std::string name;
        int32_t dimension;
        // Keyed by point, then polygon number. The key holds no polygon kind, so polygon 0 of two
        // different lists shares one entry for the same point.
        std::map<std::pair<int32_t, int32_t>, std::vector<float>> values;
    };
    struct Layer {
        std::string name;
        std::vector<std::array<double, 3>> points;
        // Zero means that no polygon list has been selected yet.
        uint32_t kind = 0;
        std::map<uint32_t, List> lists;
        std::vector<VMap> vmaps;
        std::vector<VMad> vmads;
    };

    std::vector<Tag> tags;
    std::vector<std::string> surfaces;
    std::vector<Layer> layers;
    // Stays -1 only until the first layer is made. L() needs a valid index, and the test loop adds
    // a layer before it uses L().
    int32_t current = -1;

    Layer& L() { return layers[size_t(current)]; }
    // Asking for the current list also selects faces when nothing was selected, and that choice
    // stays: a first polygon on a new layer goes to the face list and leaves the kind set to it.
    List& Current() {
        if (L().kind == 0) L().kind = LWID_FACE;
        return L().lists[L().kind];
    }
    // A typed tag is shared by name and type, while type 0 adds a new tag on each call, even for a
    // repeated name. Renaming can leave two tags of equal name and type; the lowest index is then
    // returned.
    int32_t TagAdd(const std::string& name, uint32_t type) {
        if (type != 0)
            for (size_t i = 0; i < tags.size(); ++i)
                if (tags[i].type == type && tags[i].name == name) return int32_t(i);
        tags.push_back({name, type});
        return int32_t(tags.size() - 1);
    }
    // The polygon-tag rule: the first table of the type, made when missing.
    int32_t SetPolygonTag(int32_t polygon, uint32_t type, const std::string& name) {
        List& list = Current();
        PTag* table = nullptr;
        for (auto& t : list.ptags)
            if (t.type == type) {
                table = &t;
                break;
            }
        if (!table) {
            list.ptags.push_back({type, {}});
            // The pointer is taken after the push, because growing the vector may move its
            // elements. TagAdd() below changes a different vector, so the pointer stays valid
            // until it is used.
            table = &list.ptags.back();
        }
        const int32_t tag = TagAdd(name, type);
        table->tagOf[polygon] = tag;
        return tag;
    }
};

// The loop draws from these tables with fixed counts, pick(5), pick(2), pick(3) and pick(4), which
// must follow the table lengths. The tables are short so that names repeat often and the rules for
// duplicates are exercised.
const uint32_t kKinds[] = {LWID_FACE, LWID_CURV, LWID_PTCH, LWID_MBAL, LWID_BONE};
const uint32_t kMapTypes[] = {LWId('T', 'X', 'U', 'V'), LWId('W', 'G', 'H', 'T')};
const char* kNames[] = {"a", "b", "c"};
const char* kSurfaces[] = {"s0", "s1", "s2", "s3"};

void Compare(Context& c, Model& m) {
    ASSERT_EQ(c.ops().LayerCount(c.get()), int32_t(m.layers.size()));
    // The walk selects each layer in turn, so the selection is kept here and put back at the end;
    // otherwise the next random step would act on another layer than the model's. A failed ASSERT
    // returns before that, and the caller then stops.
    LWLayer* remembered = c->currentLayer;
    for (size_t li = 0; li < m.layers.size(); ++li) {
        Model::Layer& ml = m.layers[li];
        ASSERT_EQ(c.ops().LayerSelect(c.get(), int32_t(li)), LW_OK);
        LWLayer* layer = c->currentLayer;
        EXPECT_EQ(layer->name, ml.name);
        EXPECT_EQ(layer->index, int32_t(li));
        // Points and map values are compared exactly. They are made from small whole numbers,
        // quarters and eighths, which binary floating point holds without rounding.
        ASSERT_EQ(c.ops().PointCount(c.get()), int32_t(ml.points.size()));
        for (size_t p = 0; p < ml.points.size(); ++p)
            for (int a = 0; a < 3; ++a) EXPECT_EQ(c.ops().PointGet(c.get(), int32_t(p))->position[a], ml.points[p][size_t(a)]);
        // Vertex maps.
        ASSERT_EQ(c.ops().VMapCount(c.get(), 0), int32_t(ml.vmaps.size()));
        // The walk starts from null and must yield the maps in the order they were added. Matching
        // by position is needed because several maps may have the same type and name.
        LWVMap* map = nullptr;
        for (const auto& mm : ml.vmaps) {
            map = c.ops().VMapNext(c.get(), map, 0);
            ASSERT_NE(map, nullptr);
            EXPECT_EQ(map->type, mm.type);
            EXPECT_EQ(map->name, mm.name);
            EXPECT_EQ(map->count, int32_t(mm.values.size()));
            for (const auto& [point, values] : mm.values) {
                // The entry is checked apart from the values, since for dimension 0 the value loop
                // below has nothing to compare.
                EXPECT_GE(LWVMapEntryOf(map, point), 0);
                const float* got = c.ops().VMapGet(c.get(), map, point);
                for (size_t k = 0; k < values.size(); ++k) EXPECT_EQ(got[k], values[k]);
            }
        }
        ASSERT_EQ(c.ops().VMadCount(c.get(), 0), int32_t(ml.vmads.size()));
        LWVMad* mad = nullptr;
        for (const auto& mm : ml.vmads) {
            mad = c.ops().VMadNext(c.get(), mad, 0);
            ASSERT_NE(mad, nullptr);
            EXPECT_EQ(mad->type, mm.type);
            EXPECT_EQ(mad->name, mm.name);
            int nodes = 0;
            // The values of one entry form a linked chain, so the total is counted node by node
            // over all entries and set against the number of point and polygon pairs in the model.
            for (int32_t e = 0; e < mad->count; ++e)
                for (LWVMadValue* v = mad->entries[e].values; v; v = v->next) ++nodes;
            EXPECT_EQ(nodes, int(mm.values.size()));
            for (const auto& [key, values] : mm.values) {
                const float* got = c.ops().VMadGet(c.get(), mad, key.first, key.second);
                // A map of dimension 0 has no values to read, so no pointer is demanded for it.
                if (values.empty()) continue;
                ASSERT_NE(got, nullptr);
                for (size_t k = 0; k < values.size(); ++k) EXPECT_EQ(got[k], values[k]);
            }
        }
        // Every polygon list.
        const uint32_t kind = layer->polygonKind;
        // Looking at every list means changing the selected kind, which is put back after the
        // loop. Indexing the model's map makes an empty list for a kind never used, so the real
        // count must then be 0.
        for (uint32_t k : kKinds) {
            c.ops().LayerSelectPolygonKind(c.get(), k);
            const Model::List& list = ml.lists[k];
            ASSERT_EQ(c.ops().PolygonCount(c.get()), int32_t(list.polygons.size()));
            for (size_t p = 0; p < list.polygons.size(); ++p) {
                const LWPolygon* polygon = c.ops().PolygonGet(c.get(), int32_t(p));
                const auto& mp = list.polygons[p];
                EXPECT_EQ(std::vector<int32_t>(polygon->points, polygon->points + polygon->vertexCount), mp.points);
                // A polygon without a surface must have a null name. Otherwise the name is looked
                // up through the tag, so renaming a surface's tag has to show on each polygon that
                // refers to it.
                if (mp.surfaceTag < 0)
                    EXPECT_EQ(polygon->surfaceName, nullptr);
                else
                    EXPECT_EQ(polygon->surfaceName, m.tags[size_t(mp.surfaceTag)].name);
            }
            ASSERT_EQ(c.ops().PTagCount(c.get(), 0), int32_t(list.ptags.size()));
            for (size_t t = 0; t < list.ptags.size(); ++t) {
                LWPTag* table = c.ops().PTagGet(c.get(), int32_t(t));
                EXPECT_EQ(table->type, list.ptags[t].type);
                EXPECT_EQ(table->count, int32_t(list.ptags[t].tagOf.size()));
                // Both the id and the name are checked: after a rename two tags may have the same
                // name, and only the id tells which one the polygon refers to.
                for (const auto& [polygon, tag] : list.ptags[t].tagOf) {
                    LWTag* got = c.ops().PTagOfPolygon(c.get(), table, polygon);
                    ASSERT_NE(got, nullptr);
                    EXPECT_EQ(got->id, tag);
                    EXPECT_EQ(got->name, m.tags[size_t(tag)].name);
                }
            }
        }
        // No list selected behaves as "FACE" selected; after the walk one list must be.
        c.ops().LayerSelectPolygonKind(c.get(), kind ? kind : LWID_FACE);
        ml.kind = kind ? kind : LWID_FACE;
    }
    c->currentLayer = remembered;
    ASSERT_EQ(c.ops().TagCount(c.get()), int32_t(m.tags.size()));
    ASSERT_EQ(c.ops().SurfaceCount(c.get()), int32_t(m.surfaces.size()));
    for (size_t s = 0; s < m.surfaces.size(); ++s) EXPECT_EQ(c.ops().SurfaceGet(c.get(), int32_t(s))->name, m.surfaces[s]);
}

TEST(LWRandomModel, OperationsAgreeWithAPlainModel) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        // The generator's output is fixed by the C++ standard, and plain remainders are used
        // instead of library distributions, so a failing seed repeats the same steps.
        std::mt19937 rng(seed);
        auto pick = [&](size_t n) { return size_t(rng() % n); };
        Context c;
        Model m;
        for (int step = 0; step < 600; ++step) {
            // Values 0 to 17 are drawn. Adding points, adding polygons and setting map values own
            // two cases each and come up twice as often; 17 reaches the default case.
            const int op = int(rng() % 18);
            // While there is no layer, any draw adds one. The model reference is taken only after
            // this block, because adding to the vector may move the layers.
            if (m.layers.empty() || op == 0) {
                const std::string name = "layer" + std::to_string(m.layers.size());
                ASSERT_NE(c.ops().LayerAdd(c.get(), name.c_str()), nullptr);
                m.layers.push_back({name, {}, 0, {}, {}, {}});
                m.current = int32_t(m.layers.size() - 1);
                continue;
            }
            Model::Layer& ml = m.L();
            switch (op) {
            case 1: {
                const int32_t i = int32_t(pick(m.layers.size()));
                ASSERT_EQ(c.ops().LayerSelect(c.get(), i), LW_OK);
                m.current = i;
                break;
            }
            case 2: {
                const uint32_t k = kKinds[pick(5)];
                c.ops().LayerSelectPolygonKind(c.get(), k);
                ml.kind = k;
                break;
            }
            case 3:
            case 4: {
                const std::array<double, 3> p = {double(rng() % 100), double(rng() % 100) / 4, -double(step)};
                // The returned index must equal the model's size before the push: the fourth point
                // gets index 3.
                ASSERT_EQ(c.ops().PointAdd(c.get(), p.data()), int32_t(ml.points.size()));
                ml.points.push_back(p);
                break;
            }
            case 5:
            case 6: {
                // These guards come before the draw, since pick(0) would divide by zero.
                if (ml.points.empty()) break;
                // One to five corners are drawn, and the same point may occur more than once.
                // Three draws in four name a surface.
                std::vector<int32_t> pts(1 + pick(5));
                for (auto& p : pts) p = int32_t(pick(ml.points.size()));
                const char* surface = rng() % 4 ? kSurfaces[pick(4)] : nullptr;
                Model::List& list = m.Current();
                ASSERT_EQ(c.ops().PolygonAdd(c.get(), int32_t(pts.size()), pts.data(), surface),
                          int32_t(list.polygons.size()));
                list.polygons.push_back({pts, -1});
                // The polygon has to be in the model already, as its number is the new size less
                // one. Naming a surface here adds a tag but no entry to the model's surface list.
                if (surface) list.polygons.back().surfaceTag = m.SetPolygonTag(int32_t(list.polygons.size() - 1), LWID_SURF, surface);
                break;
            }
            case 7: {
                Model::List& list = m.Current();
                if (list.polygons.empty()) break;
                const int32_t p = int32_t(pick(list.polygons.size()));
                const char* surface = kSurfaces[pick(4)];
                ASSERT_EQ(c.ops().PolygonSetSurface(c.get(), p, surface), LW_OK);
                list.polygons[size_t(p)].surfaceTag = m.SetPolygonTag(p, LWID_SURF, surface);
                break;
            }
            case 8: {
                const uint32_t type = kMapTypes[pick(2)];
                const char* name = kNames[pick(3)];
                const int32_t dimension = int32_t(pick(4));
                ASSERT_EQ(c.ops().VMapAdd(c.get(), type, name, dimension), int32_t(ml.vmaps.size()));
                ml.vmaps.push_back({type, name, dimension, {}});
                break;
            }
            case 9:
            case 10: {
                if (ml.vmaps.empty() || ml.points.empty()) break;
                const size_t map = pick(ml.vmaps.size());
                const int32_t point = int32_t(pick(ml.points.size()));
                std::vector<float> v(size_t(ml.vmaps[map].dimension));
                for (auto& x : v) x = float(rng() % 1000) / 8;
                ASSERT_EQ(c.ops().VMapSet(c.get(), int32_t(map), point, v.data()), LW_OK);
                ml.vmaps[map].values[point] = v;
                break;
            }
            case 11: {
                if (ml.vmaps.empty()) break;
                const size_t map = pick(ml.vmaps.size());
                // A copy is needed: the branches below erase or rename this map and still match
                // the discontinuous maps by its old type and name.
                const Model::VMap mm = ml.vmaps[map];
                switch (rng() % 4) {
                case 0:  // delete, with the discontinuous map of the same type and name
                    ASSERT_EQ(c.ops().VMapDelete(c.get(), int32_t(map)), LW_OK);
                    // Only the first discontinuous map that matches goes with it. If two have type
                    // TXUV and name "a", the second stays, and renaming and clearing below follow
                    // the same rule.
                    for (size_t d = 0; d < ml.vmads.size(); ++d)
                        if (ml.vmads[d].type == mm.type && ml.vmads[d].name == mm.name) {
                            ml.vmads.erase(ml.vmads.begin() + long(d));
                            break;
                        }
                    ml.vmaps.erase(ml.vmaps.begin() + long(map));
                    break;
                case 1: {
                    const char* name = kNames[pick(3)];
                    ASSERT_EQ(c.ops().VMapRename(c.get(), int32_t(map), name), LW_OK);
                    for (auto& d : ml.vmads)
                        if (d.type == mm.type && d.name == mm.name) {
                            d.name = name;
                            break;
                        }
                    ml.vmaps[map].name = name;
                    break;
                }
                case 2:
                    // Clearing empties the map and its first matching partner, but both keep their
                    // places, so the indices of the other maps do not change.
                    ASSERT_EQ(c.ops().VMapClear(c.get(), int32_t(map)), LW_OK);
                    for (auto& d : ml.vmads)
                        if (d.type == mm.type && d.name == mm.name) {
                            d.values.clear();
                            break;
                        }
                    ml.vmaps[map].values.clear();
                    break;
                default: {  // free by type, discontinuous maps of the type too
                    ASSERT_EQ(c.ops().VMapFree(c.get(), mm.type), LW_OK);
                    std::erase_if(ml.vmaps, [&](const Model::VMap& x) { return x.type == mm.type; });
                    std::erase_if(ml.vmads, [&](const Model::VMad& x) { return x.type == mm.type; });
                    break;
                }
                }
                break;
            }
            case 12: {
                const uint32_t type = kMapTypes[pick(2)];
                const char* name = kNames[pick(3)];
                const int32_t dimension = int32_t(pick(3));
                ASSERT_EQ(c.ops().VMadAdd(c.get(), type, name, dimension), int32_t(ml.vmads.size()));
                ml.vmads.push_back({type, name, dimension, {}});
                break;
            }
            case 13: {
                Model::List& list = ml.lists[ml.kind ? ml.kind : LWID_FACE];
                // A layer with no kind selected is left alone here. The list is looked up without
                // Current(), so this step does not select faces as a side effect.
                if (ml.vmads.empty() || ml.points.empty() || list.polygons.empty() || ml.kind == 0) break;
                const size_t map = pick(ml.vmads.size());
                const int32_t point = int32_t(pick(ml.points.size()));
                const int32_t polygon = int32_t(pick(list.polygons.size()));
                std::vector<float> v(size_t(ml.vmads[map].dimension));
                for (auto& x : v) x = float(rng() % 1000) / 4;
                ASSERT_EQ(c.ops().VMadSet(c.get(), int32_t(map), point, polygon, v.data()), LW_OK);
                ml.vmads[map].values[{point, polygon}] = v;
                break;
            }
            case 14: {
                Model::List& list = m.Current();
                if (list.polygons.empty()) break;
                const int32_t p = int32_t(pick(list.polygons.size()));
                const char* name = kNames[pick(3)];
                ASSERT_STREQ(c.ops().PTagSetPolygon(c.get(), p, LWId('P', 'A', 'R', 'T'), name), name);
                // This tag type has a table of its own beside the surface table, so the polygon's
                // surface tag is not touched.
                m.SetPolygonTag(p, LWId('P', 'A', 'R', 'T'), name);
                break;
            }
            case 15: {
                const char* name = kNames[pick(3)];
                ASSERT_EQ(c.ops().TagAdd(c.get(), name, 0), int32_t(m.tags.size()));
                m.TagAdd(name, 0);
                break;
            }
            case 16: {
                const char* name = kSurfaces[pick(4)];
                c.ops().SurfaceAdd(c.get(), name);
                // Adding a surface name that is already present must leave the list as it was.
                if (std::find(m.surfaces.begin(), m.surfaces.end(), name) == m.surfaces.end()) m.surfaces.push_back(name);
                break;
            }
            default: {  // rename a surface, and with it its tag
                const char* from = kSurfaces[pick(4)];
                const char* to = kSurfaces[pick(4)];
                // The search runs before the rename, because whether the old name exists decides
                // which result is expected. An unknown name must return the parameter error and
                // change nothing.
                auto it = std::find(m.surfaces.begin(), m.surfaces.end(), from);
                const int32_t r = c.ops().SurfaceRename(c.get(), from, to);
                if (it == m.surfaces.end()) {
                    ASSERT_EQ(r, LW_ERROR_PARAM);
                    break;
                }
                ASSERT_EQ(r, LW_OK);
                *it = to;
                // Only the first surface tag of the old name is renamed, and the new name may
                // already be in use: renaming s0 to s1 beside an existing s1 leaves two tags
                // called s1.
                for (auto& t : m.tags)
                    if (t.type == LWID_SURF && t.name == from) {
                        t.name = to;
                        break;
                    }
                break;
            }
            }
            // Compares after 50, 100 and so on up to 600 steps. A step that adds a layer continues
            // past this check, so the comparison after the loop is what covers such a last step.
            if (step % 50 == 49) {
                Compare(c, m);
                if (HasFatalFailure()) return;
            }
        }
        Compare(c, m);
        // Any failure, including a non-fatal one, ends the test here, so later seeds do not add to
        // the report of the first that failed.
        if (HasFailure()) return;
    }
}

} // namespace
