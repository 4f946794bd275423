#pragma once
// The hostile layout records table: whole view records, as a damaged resource package hands them to the view
// factory, with grid rectangles at every edge a 32-bit grid field meets, views nested far past any layout,
// boxes of many cells and attachments naming many views, and counts past the data (a view or attachment record
// past the data names no class). Each says whether the loader must refuse it (a ZTException of code 1) or build
// it.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/foundation/tests/ResourceFixture.h"

namespace testkit {

struct HostileLayoutRecord {
    std::string name;
    fixture::Bytes bytes;
    bool refused;
};

namespace hostilelayout {

using fixture::Bytes;

// The grid a layout box record may name reaches this far from the origin on every side.
constexpr int64_t kGridLimit = 1024;
// Layouts nested this deep still load.
constexpr int32_t kLoadedDepth = 32;

inline Bytes Properties(uint32_t id) {
    using namespace fixture;
    return Record("", {Empty(), UInt32(id), Rect(0, 0, 20, 10), UInt32(0x60), UInt32(0), UInt32(0), UInt16(0)});
}

inline Bytes OwnSection(uint32_t id, const std::vector<Bytes>& children, int32_t count) {
    using namespace fixture;
    return Record("ZTView", {Empty(), Nested(Properties(id)), Int32(count), Nested(List(children))});
}

inline Bytes ViewRecord(const std::string& className, const Bytes& section, int32_t attachments = 0,
                        const std::vector<Bytes>& attachmentRecords = {}) {
    using namespace fixture;
    return Record("", {Empty(), Text(className), Nested(section), Int32(attachments), Nested(List(attachmentRecords))});
}

inline int32_t Held(int64_t v) { return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); }

// A box of two plain children, 11 and 12, with a cell each at the rectangles given; count cells are claimed.
inline Bytes Box(const std::vector<std::vector<int64_t>>& grids, int32_t count) {
    using namespace fixture;
    std::vector<Bytes> cells;
    for (size_t i = 0; i < grids.size(); ++i) {
        const auto& g = grids[i];
        cells.push_back(Record("", {Empty(), UInt32(uint32_t(11 + i % 2)), Rect(Held(g[0]), Held(g[1]), Held(g[2]), Held(g[3])),
                                    UInt32(3), UInt32(3), UInt32(4), UInt32(4)}));
    }
    const Bytes base =
        OwnSection(7, {ViewRecord("ZTView", OwnSection(11, {}, 0)), ViewRecord("ZTView", OwnSection(12, {}, 0))}, 2);
    return ViewRecord("ZTLayoutBox", Record("ZTLayoutBox", {Empty(), Nested(base), UInt32(0), Int32(count), Nested(List(cells))}));
}

// The identifier of the first of many plain children.
constexpr uint32_t kFirstWideChild = 100;

inline std::vector<Bytes> PlainChildren(int32_t count) {
    std::vector<Bytes> children;
    for (int32_t i = 0; i < count; ++i) children.push_back(ViewRecord("ZTView", OwnSection(kFirstWideChild + uint32_t(i), {}, 0)));
    return children;
}

// A box of `views` plain views and `cells` cells in rows of 100, the cells naming the views in the order they
// were made, round and round. The views are the box's children, or with `wrapped` the children of its one child,
// which each cell then moves into the box.
inline Bytes WideBox(int32_t cells, int32_t views, bool wrapped = false) {
    using namespace fixture;
    std::vector<Bytes> records;
    for (int32_t i = 0; i < cells; ++i)
        records.push_back(Record("", {Empty(), UInt32(kFirstWideChild + uint32_t(i % views)),
                                      Rect(i % 100, i / 100, i % 100 + 1, i / 100 + 1), UInt32(3), UInt32(3), UInt32(4),
                                      UInt32(4)}));
    const Bytes base =
        wrapped ? OwnSection(7, {ViewRecord("ZTView", OwnSection(8, PlainChildren(views), views))}, 1)
                : OwnSection(7, PlainChildren(views), views);
    return ViewRecord("ZTLayoutBox",
                      Record("ZTLayoutBox", {Empty(), Nested(base), UInt32(0), Int32(cells), Nested(List(records))}));
}

// A layout of this many cells loads in a small multiple of its size.
constexpr int32_t kWideBoxCells = 16000;

// A view of `count` plain children with one attachment whose section lists every child after `own`, the
// attachment's own fields.
inline Bytes WideAttachment(const std::string& className, const Bytes& own, int32_t count) {
    using namespace fixture;
    std::vector<Bytes> ids;
    for (int32_t i = 0; i < count; ++i) ids.push_back(Record("", {Empty(), UInt32(kFirstWideChild + uint32_t(i))}));
    const Bytes section = Record(className, {Empty(), Nested(Record("ZTViewAttachment", {Empty()})), Nested(own),
                                             Int32(count), Nested(List(ids))});
    return ViewRecord("ZTView", OwnSection(7, PlainChildren(count), count), 1,
                      {Record("", {Empty(), Text(className), Nested(section)})});
}

inline bool PastGrid(const std::vector<std::vector<int64_t>>& grids) {
    for (const auto& g : grids)
        for (const int64_t v : g)
            if (Held(v) < -kGridLimit || Held(v) > kGridLimit) return true;
    return false;
}

// A record that holds a field of `size` bytes, still to be written, at field `at` of `fields`: the bytes before
// that field's payload, with every size and offset already counting it.
inline Bytes OpenRecord(const std::string& name, std::vector<fixture::Field> fields, size_t at, uint32_t size) {
    Bytes r = fixture::Record(name, fields);
    auto get = [&](size_t pos) {
        return uint32_t(r[pos]) << 24 | uint32_t(r[pos + 1]) << 16 | uint32_t(r[pos + 2]) << 8 | uint32_t(r[pos + 3]);
    };
    const uint32_t indexAt = get(8), dataAt = get(12);
    fixture::Set32(r, 0, get(0) + size);
    for (size_t i = 0; i < fields.size(); ++i) {
        const size_t entry = indexAt + 4 + i * 10;
        if (i == at) fixture::Set32(r, entry + 4, size);
        if (i > at) fixture::Set32(r, entry, get(entry) + size);
    }
    r.resize(dataAt + get(indexAt + 4 + at * 10));
    return r;
}

// Plain views nested depth levels deep, written from the outside in without copying the inside at each level.
inline Bytes NestedViews(int32_t depth) {
    using namespace fixture;
    const Bytes innermost = ViewRecord("ZTView", OwnSection(1, {}, 0));
    // One level: view record [.. Nested(section) ..] > section [.. Nested(list)] > list [Empty, Nested(child)].
    Bytes suffix;
    {
        const Bytes tail = Record("", {Empty()});
        suffix.insert(suffix.end(), {0, 0, 0, 0});
        suffix.insert(suffix.end(), tail.begin(), tail.end());
    }
    uint32_t inner = uint32_t(innermost.size());
    std::vector<Bytes> levels;
    for (int32_t level = 1; level < depth; ++level) {
        const Bytes list = OpenRecord("", {Empty(), Field{1, {}}}, 1, inner);
        const uint32_t listSize = uint32_t(list.size()) + inner;
        const Bytes section =
            OpenRecord("ZTView", {Empty(), Nested(Properties(uint32_t(level + 1))), Int32(1), Field{1, {}}}, 3, listSize);
        const uint32_t sectionSize = uint32_t(section.size()) + listSize;
        Bytes view = OpenRecord("", {Empty(), Text("ZTView"), Field{1, {}}, Int32(0), Nested(Record("", {Empty()}))}, 2,
                                sectionSize);
        Bytes prefix = view;
        prefix.insert(prefix.end(), section.begin(), section.end());
        prefix.insert(prefix.end(), list.begin(), list.end());
        inner = uint32_t(view.size()) + sectionSize + uint32_t(suffix.size());
        levels.push_back(std::move(prefix));
    }
    Bytes out;
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) out.insert(out.end(), it->begin(), it->end());
    out.insert(out.end(), innermost.begin(), innermost.end());
    for (size_t i = 0; i < levels.size(); ++i) out.insert(out.end(), suffix.begin(), suffix.end());
    return out;
}

inline std::vector<HostileLayoutRecord> MakeTable() {
    std::vector<HostileLayoutRecord> out;
    const int64_t values[] = {0, 1, 1024, 1 << 16, 1 << 24, INT32_MAX, -1, -1024, -(1 << 16), INT32_MIN};
    for (const int64_t v : values) {
        const std::string n = std::to_string(v);
        const std::vector<std::vector<std::vector<int64_t>>> shapes = {
            {{0, 0, v, 1}},                      // a column span
            {{0, 0, 1, v}},                      // a row span
            {{0, 0, v, v}},                      // both spans
            {{0, 0, 1, 1}, {v, 0, v + 1, 1}},    // two columns far apart
            {{0, 0, 1, 1}, {0, v, 1, v + 1}},    // two rows far apart
            {{v, v, v + 1, v + 1}},              // one cell far out
        };
        const char* const kinds[] = {"column span ", "row span ", "both spans ", "column ", "row ", "corner "};
        for (size_t s = 0; s < shapes.size(); ++s)
            out.push_back({kinds[s] + n, Box(shapes[s], int32_t(shapes[s].size())), PastGrid(shapes[s])});
    }
    out.push_back({"cell count past the cells", Box({{0, 0, 1, 1}, {1, 0, 2, 1}}, INT32_MAX), false});
    out.push_back({"negative cell count", Box({{0, 0, 1, 1}}, -5), false});
    {
        using namespace fixture;
        out.push_back({"child count past the children",
                       ViewRecord("ZTView", OwnSection(3, {ViewRecord("ZTView", OwnSection(4, {}, 0))}, INT32_MAX)), true});
        out.push_back({"attachment count past the attachments", ViewRecord("ZTView", OwnSection(3, {}, 0), INT32_MAX),
                       true});
    }
    out.push_back({std::to_string(kWideBoxCells) + " cells", WideBox(kWideBoxCells, kWideBoxCells), false});
    out.push_back({std::to_string(kWideBoxCells) + " cells naming each view twice",
                   WideBox(kWideBoxCells, kWideBoxCells / 2), false});
    out.push_back({std::to_string(kWideBoxCells) + " cells of views one level down",
                   WideBox(kWideBoxCells, kWideBoxCells, true), false});
    {
        using namespace fixture;
        out.push_back({std::to_string(kWideBoxCells) + " radio group members",
                       WideAttachment("ZTRadioGroup", Record("", {Empty()}), kWideBoxCells), false});
        // The check box is the first child, a plain view.
        out.push_back({std::to_string(kWideBoxCells) + " enabled targets",
                       WideAttachment("ZTCheckBoxEnabler", Record("", {Empty(), UInt32(kFirstWideChild), UInt32(0)}),
                                      kWideBoxCells),
                       false});
    }
    out.push_back({"nested " + std::to_string(kLoadedDepth) + " deep", NestedViews(kLoadedDepth), false});
    out.push_back({"nested 1000 deep", NestedViews(1000), true});
    out.push_back({"nested 100000 deep", NestedViews(100000), true});
    return out;
}

} // namespace hostilelayout

// Made once per process: the deepest record alone is some 15 MB.
inline const std::vector<HostileLayoutRecord>& HostileLayoutRecords() {
    static const std::vector<HostileLayoutRecord> kTable = hostilelayout::MakeTable();
    return kTable;
}

} // namespace testkit
