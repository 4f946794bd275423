#pragma once
// What the catalog table tests share: random content from a seed, the decoder's view of a file, the
// round trip of an item through its item table and its information table, and damaged copies of a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "velkor/serialize/VKSerializeCatalog.h"
#include "velkor/serialize/tests/VelkorDataFileTestKit.h"

namespace velkorcatalog {

using namespace Velkor;
using namespace Velkor::serialize;

using Bytes = std::vector<uint8_t>;

inline std::string KindHexOf(VKDCatalogKind kind) { return testkit::Hex(GetCatalogKindName(kind).GetUuid().GetData(), 16); }

inline Bytes ToBytes(const Zantor::ZTData& data) { return Bytes(data.GetBytes(), data.GetBytes() + data.GetSize()); }
inline Zantor::ZTData ToData(const Bytes& bytes) { return Zantor::ZTData(bytes.data(), int32_t(bytes.size())); }

inline std::vector<std::string> RowsOf(const std::vector<std::string>& lines, const std::string& label) {
    std::vector<std::string> rows;
    bool in = false;
    for (const auto& line : lines) {
        if (line.rfind("TABLE ", 0) == 0)
            in = line.rfind("TABLE " + label + " ", 0) == 0;
        else if (in && line.rfind("ROW ", 0) == 0)
            rows.push_back(line.substr(4));
    }
    return rows;
}

// The decoder checks every layout and reference of the file and hands back its description.
inline std::vector<std::string> Checked(const Bytes& bytes, VKDCatalogKind kind) {
    const auto lines = velkorfile::Describe(bytes);
    EXPECT_FALSE(lines.empty());
    if (!lines.empty()) {
        EXPECT_EQ(lines[0], "KIND " + KindHexOf(kind));
    }
    return lines;
}

inline int CodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Zantor::ZTException& e) {
        return int(e.GetCode());
    }
    return -1;
}

// Random content from a seed, the same every time for one seed.
class Content {
public:
    explicit Content(uint32_t seed) : m_rng(seed) {}

    VKDUuid Uuid() {
        char text[37];
        std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%04x%08x", unsigned(m_rng()), unsigned(m_rng() & 0xffff),
                      unsigned(m_rng() & 0xffff), unsigned(m_rng() & 0xffff), unsigned(m_rng() & 0xffff),
                      unsigned(m_rng()));
        return VKDUuid(Zantor::ZTString(text));
    }
    VKDName Name() { return VKDName(Uuid(), Zantor::ZTString(("n" + std::to_string(m_rng() % 1000)).c_str())); }
    // Exact in binary, and rotations that stay what they are when normalised.
    double Value() { return double(int(m_rng() % 2001) - 1000) / 8.0; }
    V3d Vector() { return V3d(Value(), Value(), Value()); }
    VKDLocation Location() {
        static const Quatd kRotations[] = {Quatd(1, 0, 0, 0), Quatd(0, 1, 0, 0), Quatd(0, 0, 0, 1),
                                           Quatd(0.5, 0.5, -0.5, 0.5)};
        return VKDLocation(Vector(), kRotations[m_rng() % 4]);
    }
    size_t Count(size_t most) { return m_rng() % (most + 1); }
    std::vector<VKDName> Names(size_t count) {
        std::vector<VKDName> names;
        for (size_t i = 0; i < count; ++i) names.push_back(Name());
        return names;
    }
    VKDPresetMesh Mesh() {
        VKDPresetMesh mesh;
        mesh.name = Name();
        mesh.nodeName = Name();
        mesh.SetLocation(Location());
        VKDVec3fVector positions;
        for (size_t i = 0, n = 1 + Count(5); i < n; ++i) positions.emplace_back(float(Value()), float(Value()), 1.0f);
        mesh.GetVertexArray().SetPositions(positions);
        return mesh;
    }
    VKDPresetNode Node() {
        VKDPresetNode node;
        node.name = Name();
        node.parentName = Name();
        node.SetLocation(Location());
        node.SetScale(Vector());
        return node;
    }
    VKDPresetCharacterAlignment Alignment() {
        VKDPresetCharacterAlignment alignment;
        alignment.location = Location();
        for (const auto& name : Names(Count(4))) alignment.pose.emplace(name, Location());
        return alignment;
    }
    void Common(VKICatalogItem& item) {
        item.SetUuid(Uuid());
        item.SetName(Name());
        item.SetComment(Zantor::ZTString(("comment " + std::to_string(m_rng())).c_str()));
    }

private:
    std::mt19937 m_rng;
};

inline void ExpectSameName(const VKDName& a, const VKDName& b) {
    EXPECT_TRUE(a.GetUuid().Equals(b.GetUuid()));
    EXPECT_TRUE(a.TextEquals(b));
}

inline void ExpectSameCommon(const VKICatalogItem& loaded, const VKICatalogItem& saved, bool whole) {
    ExpectSameName(loaded.GetName(), saved.GetName());
    EXPECT_EQ(velkorfile::Text(loaded.GetComment()), velkorfile::Text(saved.GetComment()));
    // The record alone carries no identifier: the data path checks the item kept its own.
    if (whole) {
        EXPECT_TRUE(loaded.GetUuid().Equals(saved.GetUuid()));
    }
}

template <class Map>
void ExpectSameMap(const Map& loaded, const Map& saved) {
    ASSERT_EQ(loaded.size(), saved.size());
    for (const auto& [name, value] : saved) {
        const auto found = loaded.find(name);
        ASSERT_NE(found, loaded.end());
        ExpectSameName(found->first, name);
        EXPECT_TRUE(found->second == value);
    }
}

template <class Item>
Bytes SaveWhole(Item& item) {
    VKCBinaryExportStream out;
    EXPECT_TRUE(item.SaveToStream(out));
    return out.TakeBytes();
}

template <class Item>
void LoadWhole(Item& item, const Bytes& bytes) {
    VKCBinaryImportStream in(bytes.data(), bytes.size());
    item.LoadFromStream(in);
}

// Saved once with its maps filled in one order and once in the other, the item gives the same bytes, which
// the decoder accepts; loaded, it equals what was saved and saves the same bytes again. The same for the
// information record alone.
template <class Item, class Make, class Check, class Create>
void ExpectRoundTrip(VKDCatalogKind kind, Make make, Check check, Create create) {
    const auto item = make(false), reordered = make(true);
    const Bytes whole = SaveWhole(*item);
    EXPECT_EQ(whole, SaveWhole(*reordered));
    Checked(whole, kind);
    auto loaded = create();
    LoadWhole(*loaded, whole);
    check(*loaded, *item, true);
    EXPECT_EQ(SaveWhole(*loaded), whole);

    Zantor::ZTData data, reorderedData, again;
    ASSERT_TRUE(item->SaveToData(data));
    ASSERT_TRUE(reordered->SaveToData(reorderedData));
    EXPECT_EQ(ToBytes(data), ToBytes(reorderedData));
    Checked(ToBytes(data), kind);
    auto fromData = create();
    const VKDUuid ownUuid = fromData->GetUuid();
    ASSERT_TRUE(fromData->LoadFromData(data));
    EXPECT_TRUE(fromData->GetUuid().Equals(ownUuid));
    check(*fromData, *item, false);
    ASSERT_TRUE(fromData->SaveToData(again));
    EXPECT_EQ(ToBytes(again), ToBytes(data));
}

template <class Item, class Make, class Check>
void ExpectRoundTrip(VKDCatalogKind kind, Make make, Check check) {
    ExpectRoundTrip<Item>(kind, make, check, [] { return Item::Create(); });
}

// Damaged copies of a file, made by the decoder's frame writer: the packed tables cut at every table
// boundary, and the packed part cut at chosen and random bytes with the frame kept whole. Paths, one a line.
// A "catalog_catalog_info" table of rows 0 to count - 1, each with an identifier of its own, for fixtures
// whose items refer to their catalog data (a writer always stores that reference).
inline std::string CatalogInfoTable(int count) {
    return "tab('catalog_catalog_info', 1, SCHEMAS['catalog_catalog_info'], [i32s(-1) + bytes.fromhex('6%031x' % (i + 1))"
           " + s('') + i32s(-1) for i in range(" + std::to_string(count) + ")])";
}

// Python that reads the path on its first input line and opens the file's frame: kind, the packed tables'
// bytes (raw, packed of them), the plain tables' bytes and count.
constexpr const char* kOpenSavedFrame =
    "path = sys.stdin.readline().strip()\n"
    "data = open(path, 'rb').read()\n"
    "kind = data[8:24].hex()\n"
    "r = Reader(data); r.take(36)\n"
    "b = Reader(r.take(len(data) - 36))\n"
    "packed, inflated = b.u32(), b.u32()\n"
    "raw = zlib.decompress(b.take(b.u32()))\n"
    "plain_count = b.u32(); plain = b.take(len(b.b) - b.p)\n"
    // A table's label and its columns' (shape, key kind, value kind), read up to its rows' count.
    "def table_head(t):\n"
    "    label, version, n = t.string(), t.i32(), t.u32()\n"
    "    cols = []\n"
    "    for _ in range(n):\n"
    "        name, shape = t.string(), t.i32()\n"
    "        key = t.i32() if shape == 4 else None\n"
    "        k = t.i32()\n"
    "        cols.append((shape, k if key is None else key, k))\n"
    "    assert t.string() == 'table_begin'\n"
    "    return label, cols\n";

inline std::vector<std::string> DamagedCopies(const Bytes& bytes) {
    const std::string path = velkorfile::WriteBytes("whole.vkd", bytes);
    return velkorfile::Run(
        "import os, random\n" + std::string(kOpenSavedFrame) +
        "t = Reader(raw); bounds = [0]\n"
        "for _ in range(packed):\n"
        "    table(t); bounds.append(t.p)\n"
        "tables = [raw[bounds[i]:bounds[i + 1]] for i in range(packed)]\n"
        "out = []\n"
        "def write(name, content):\n"
        "    p = os.path.join(os.path.dirname(path), name)\n"
        "    open(p, 'wb').write(content); out.append(p)\n"
        "for k in range(packed):\n"
        "    write('tables%d.vkd' % k, frame(kind, tables[:k], [plain], plain_count=plain_count))\n"
        "random.seed(11)\n"
        "cuts = sorted(set([1, 4, len(raw) - 1] + [random.randrange(1, len(raw)) for _ in range(40)]))\n"
        "for c in cuts:\n"
        "    write('cut%d.vkd' % c, frame(kind, [raw[:c]] + [b''] * (packed - 1), [plain], plain_count=plain_count))\n"
        "print('\\n'.join(out))\n",
        {path});
}


} // namespace velkorcatalog
