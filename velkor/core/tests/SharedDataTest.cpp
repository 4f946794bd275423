// The shared-data stores: sharing by equal value while a holder lives, the sampled 32-bit hashes against
// an independent Python computation, expired entries dropped, and eight threads sharing at once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "testkit/PythonOracle.h"
#include "velkor/core/VKCFlyweightFactoryT.h"
#include "velkor/core/VKDPreset3DItem.h"

using namespace Velkor;

namespace {

// Takes the float's bit pattern unchanged, so the two zeros stay distinct on the way to the
// script: 0.0f gives 0 and -0.0f gives 2147483648. Copying through memcpy avoids the undefined
// behaviour of reading a float through an integer pointer.
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// The double overload keeps all 64 bits; the script's hd later splits them into a low and a high
// half.
uint64_t Bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

// The seed moves x alone, so arrays of one length with different seeds differ in x but agree in y
// and z. Element 8 of Positions(10, 4.0f) is (12, -4, -2).
VKDVec3fVector Positions(size_t n, float seed) {
    VKDVec3fVector v;
    for (size_t i = 0; i < n; ++i) v.emplace_back(seed + float(i), -float(i) * 0.5f, float(i % 7) - 3.0f);
    return v;
}

} // namespace

TEST(VelkorSharedData, EqualValuesShareTheLiveHolder) {
    // The holder must stay in a variable: were it dropped before the next call, its entry would
    // have expired and there would be nothing left to share.
    const auto a = GetSharedData(Positions(500, 1.0f));
    const auto b = GetSharedData(Positions(500, 1.0f));
    EXPECT_EQ(a, b);
    auto changedUnsampled = Positions(500, 1.0f);
    // Index 250 is no multiple of 100, so the index hash stays that of a, and what follows the
    // hash lookup has to find the difference.
    changedUnsampled[250].y += 1.0f;
    auto changedSampled = Positions(500, 1.0f);
    // Index 300 is a multiple of 100, so this change does enter the index hash.
    changedSampled[300].z += 1.0f;
    EXPECT_NE(GetSharedData(changedUnsampled), a);
    EXPECT_NE(GetSharedData(changedSampled), a);
    // A holder found under the same index hash must still carry the caller's own array, not the
    // contents of a.
    EXPECT_EQ(GetSharedData(changedUnsampled)->GetData(), changedUnsampled);
}

TEST(VelkorSharedData, OnlyEveryHundredthElementEntersTheHash) {
    using Traits = VKUFlyWeightTraits<VKDVec3fVector>;
    // With 150 elements the samples are elements 0 and 100, so a change at 50 is invisible to the
    // hash and a change at 100 is not.
    auto a = Positions(150, 0.0f), b = a, c = a;
    b[50].x = 1000.0f;
    c[100].x = 1000.0f;
    EXPECT_EQ(Traits::Hash(a), Traits::Hash(b));
    EXPECT_NE(Traits::Hash(a), Traits::Hash(c));
    // Both holders are live at once under one index hash, so a hash match alone must not count as
    // equality.
    const auto ha = GetSharedData(a), hb = GetSharedData(b);
    EXPECT_NE(ha, hb);
}

TEST(VelkorSharedData, EmptyValuesShareOneHolder) {
    // Both holders are temporaries of one statement, so the one made first is still alive when the
    // other is asked for.
    EXPECT_EQ(GetSharedData(VKDVec3fVector()), GetSharedData(VKDVec3fVector()));
    EXPECT_EQ(GetSharedData(VKDVec2fVector()), GetSharedData(VKDVec2fVector()));
    EXPECT_EQ(GetSharedData(VKDIndexVector()), GetSharedData(VKDIndexVector()));
    EXPECT_EQ(GetSharedData(VKDFaceVector()), GetSharedData(VKDFaceVector()));
    EXPECT_EQ(GetSharedData(VKDWeightMap()), GetSharedData(VKDWeightMap()));
    // The hash starts from 0 and no element is combined into it.
    EXPECT_EQ(VKUFlyWeightTraits<VKDVec3fVector>::Hash({}), 0u);
}

TEST(VelkorSharedData, ExpiredEntriesAreDroppedWhenASearchMeetsThem) {
    // A store of its own keeps the index size exact; entries from other tests cannot enter the
    // count.
    VKCFlyweightFactoryT<VKUFlyWeightTraits<VKDIndexVector>> store;
    // A weak pointer watches the holder without owning it. A shared pointer here would keep the
    // entry alive past the inner scope.
    std::weak_ptr<VKCFlyweightDataT<VKDIndexVector>> first;
    {
        auto holder = store.Share({1, 2, 3});
        first = holder;
        EXPECT_EQ(store.Share({1, 2, 3}), holder);
    }
    // Leaving the scope destroyed the last owner, which shows that the store itself does not keep
    // its values alive.
    EXPECT_TRUE(first.expired());
    auto again = store.Share({1, 2, 3});
    EXPECT_EQ(again->GetData(), (VKDIndexVector{1, 2, 3}));
    // The second {1, 2, 3} has the same hash as the expired entry, so the search met that entry
    // and dropped it. Had it stayed, the size would be 2.
    EXPECT_EQ(store.GetIndexSize(), 1u);
    auto other = store.Share({4});
    EXPECT_EQ(store.GetIndexSize(), 2u);
}

TEST(VelkorSharedData, TrianglesAndQuadsAreDifferentValues) {
    // The first three indices agree, so the number of corners must take part in both the hash and
    // the comparison. In the script below the hash starts from that number, 3 or 4.
    const VKDFaceVector tri{VKDFaceData(1, 2, 3)}, quad{VKDFaceData(1, 2, 3, 4)};
    EXPECT_NE(VKUFlyWeightTraits<VKDFaceVector>::Hash(tri), VKUFlyWeightTraits<VKDFaceVector>::Hash(quad));
    const auto a = GetSharedData(tri), b = GetSharedData(quad);
    EXPECT_NE(a, b);
}

TEST(VelkorSharedData, ZeroAndMinusZeroWeightsAreEqual) {
    const auto a = GetSharedData(VKDWeightMap{{1, 0.0}, {7, 0.5}});
    // 0.0 == -0.0 holds although the bits differ. The hash has to map both zeros to one value, or
    // equal maps would be looked up under different hashes.
    const auto b = GetSharedData(VKDWeightMap{{1, -0.0}, {7, 0.5}});
    EXPECT_EQ(a, b);
}

TEST(VelkorSharedData, FloatZerosOfEitherSignAreEqual) {
    auto plus = Positions(300, 2.0f), minus = plus;
    // Element 123 is not sampled, so this pair tests the steps after the index hash: the whole
    // hash and the full comparison must both treat the zeros as equal.
    plus[123].y = 0.0f;
    minus[123].y = -0.0f;
    const auto a = GetSharedData(plus);
    EXPECT_EQ(GetSharedData(minus), a);
    // Element 0 is always sampled, so here the index hash must ignore the sign of zero too.
    VKDVec2fVector uv{{0.0f, 1.0f}}, uvMinus{{-0.0f, 1.0f}};
    const auto b = GetSharedData(uv);
    EXPECT_EQ(GetSharedData(uvMinus), b);
}

TEST(VelkorSharedData, ArraysHoldingANaNAreNeverFoundAgain) {
    // A NaN is unequal to itself, so the array does not even equal its own copy. A plain byte
    // comparison would wrongly share the two.
    VKDVec3fVector v{{std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f}};
    const auto a = GetSharedData(v);
    const auto b = GetSharedData(v);
    EXPECT_NE(a, b);
    auto late = Positions(1000, 3.0f);
    const auto clean = GetSharedData(late);
    // The last element is unsampled, so the array keeps the index hash of the clean one, and the
    // NaN must be noticed at the very end of the data.
    late[999].z = std::numeric_limits<float>::quiet_NaN();
    const auto c = GetSharedData(late), d = GetSharedData(late);
    EXPECT_NE(c, clean);
    EXPECT_NE(c, d);
}

TEST(VelkorSharedData, HashesAgreeWithAnIndependentComputation) {
    std::vector<std::string> lines;
    std::vector<uint32_t> ours;
    // The sizes surround the sampling step: 0 has no sample, 1, 99 and 100 sample element 0 alone,
    // 101 adds element 100, and 250 takes elements 0, 100 and 200.
    for (size_t n : {0u, 1u, 99u, 100u, 101u, 250u}) {
        VKDIndexVector u;
        VKDVec3fVector v3;
        VKDVec2fVector v2;
        VKDFaceVector faces;
        for (size_t i = 0; i < n; ++i) {
            // The cast keeps the low 32 bits, which spreads the values over the whole range: i = 2
            // gives 5308871522, stored as 1013904226.
            u.push_back(uint32_t(i * 2654435761u));
            v3.emplace_back(float(i) * 0.25f - 3.0f, i % 2 ? -0.0f : 0.0f, 1.0f / float(i + 1));
            // Element 0 gets x = -0.0f, because 0 times a negative number keeps the sign. It is
            // sampled, so the hash must turn it into a plain zero.
            v2.emplace_back(float(i) * -1.5f, 0.0f);
            // Multiples of 3 become quads, so the samples 0, 100 and 200 are a quad and two
            // triangles. The third index 0xFFFFFFFE lies one below the value that marks a missing
            // fourth corner.
            faces.push_back(i % 3 ? VKDFaceData(uint32_t(i), uint32_t(i + 1), uint32_t(i + 2))
                                  : VKDFaceData(uint32_t(i), 5, 0xFFFFFFFEu, uint32_t(i * 3)));
        }
        std::string lu = "u " + std::to_string(n), l3 = "v3 " + std::to_string(n), l2 = "v2 " + std::to_string(n),
                    lf = "f " + std::to_string(n);
        for (size_t i = 0; i < n; ++i) {
            lu += " " + std::to_string(u[i]);
            l3 += " " + std::to_string(Bits(v3[i].x)) + " " + std::to_string(Bits(v3[i].y)) + " " +
                  std::to_string(Bits(v3[i].z));
            l2 += " " + std::to_string(Bits(v2[i].x)) + " " + std::to_string(Bits(v2[i].y));
            // A triangle's fourth index must read as 0xFFFFFFFF, since the script tells triangles
            // from quads by that value.
            for (uint32_t k = 0; k < 4; ++k) lf += " " + std::to_string(faces[i].GetIndex(k));
        }
        // Both lists must grow in the same order, because the results are matched by position
        // alone.
        lines.insert(lines.end(), {lu, l3, l2, lf});
        ours.insert(ours.end(), {VKUFlyWeightTraits<VKDIndexVector>::Hash(u), VKUFlyWeightTraits<VKDVec3fVector>::Hash(v3),
                                 VKUFlyWeightTraits<VKDVec2fVector>::Hash(v2),
                                 VKUFlyWeightTraits<VKDFaceVector>::Hash(faces)});
    }
    for (const VKDWeightMap& m : {VKDWeightMap{}, VKDWeightMap{{3, 0.25}}, VKDWeightMap{{0, -0.0}, {9, 1e-300}, {4000000000u, -7.5}}}) {
        std::string line = "w " + std::to_string(m.size());
        // Combining depends on order, so the entries are written in the map's own iteration order.
        // Unlike the arrays, maps are hashed without skipping entries.
        for (const auto& [k, w] : m) line += " " + std::to_string(k) + " " + std::to_string(Bits(w));
        lines.push_back(line);
        ours.push_back(VKUFlyWeightTraits<VKDWeightMap>::Hash(m));
    }
    // Python integers do not wrap, so the masks with M imitate 32-bit overflow. The index array
    // holding a single 0 hashes to comb(0, 0) = 2654435769, which keeps it apart from the empty
    // array's 0.
    const auto expected = testkit::RunPython(
        "import sys\n"
        "M = 0xFFFFFFFF\n"
        "def comb(s, x):\n"
        "    return (s ^ ((x + 0x9E3779B9 + ((s << 6) & M) + (s >> 2)) & M)) & M\n"
        "def hf(b):\n"
        "    return 0 if b in (0, 0x80000000) else b\n"
        "def hd(b):\n"
        "    if b in (0, 1 << 63):\n"
        "        return 0\n"
        "    lo, hi = b & M, b >> 32\n"
        "    return (lo ^ ((hi + ((lo << 6) & M) + (lo >> 2)) & M)) & M\n"
        "def hface(f):\n"
        "    k = 3 if f[3] == 0xFFFFFFFF else 4\n"
        "    s = k\n"
        "    for i in f[:k]:\n"
        "        s = comb(s, i)\n"
        "    return s\n"
        "width = {'u': 1, 'v3': 3, 'v2': 2, 'f': 4, 'w': 2}\n"
        "for line in sys.stdin:\n"
        "    parts = line.split()\n"
        "    kind, n = parts[0], int(parts[1])\n"
        "    v = [int(x) for x in parts[2:]]\n"
        "    k = width[kind]\n"
        "    elems = [v[i * k:(i + 1) * k] for i in range(n)]\n"
        "    s = 0\n"
        "    if kind == 'w':\n"
        "        for key, w in elems:\n"
        "            s = comb(s, comb(comb(0, key), hd(w)))\n"
        "        print(s)\n"
        "        continue\n"
        "    for e in elems[::100]:\n"
        "        if kind == 'u':\n"
        "            h = e[0]\n"
        "        elif kind == 'f':\n"
        "            h = hface(e)\n"
        "        else:\n"
        "            h = hf(e[0])\n"
        "            for x in e[1:]:\n"
        "                h = comb(h, hf(x))\n"
        "        s = comb(s, h)\n"
        "    print(s)\n",
        lines);
    // A failed script could return fewer lines, and the loop below would then read past the end of
    // expected.
    ASSERT_EQ(expected.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(std::to_string(ours[i]), expected[i]) << lines[i].substr(0, 40);
}

TEST(VelkorSharedData, PresetRecordsShareTheirDefaultAndEqualArrays) {
    VKDPresetVertexArray a, b;
    EXPECT_EQ(a.GetPositionHolder(), b.GetPositionHolder());
    EXPECT_EQ(a.GetNormalHolder(), b.GetNormalHolder());
    EXPECT_EQ(a.GetUVHolder(), b.GetUVHolder());
    EXPECT_EQ(a.GetNextLinkHolder(), b.GetNextLinkHolder());
    a.SetPositions(Positions(10, 4.0f));
    b.SetPositions(Positions(10, 4.0f));
    EXPECT_EQ(a.GetPositionHolder(), b.GetPositionHolder());
    // Setting equal positions made the two records share a holder, so this call must give b
    // another holder and leave the shared array as it is; otherwise a would change as well.
    b.SetPositions(Positions(10, 5.0f));
    EXPECT_NE(a.GetPositionHolder(), b.GetPositionHolder());
    EXPECT_EQ(a.GetPositions(), Positions(10, 4.0f));
    a.SetNormals(Positions(3, 0.0f));
    a.SetUVs(VKDVec2fVector(7));
    // The count follows the 10 positions, not the 3 normals or the 7 texture coordinates.
    EXPECT_EQ(a.GetVertexCount(), 10);

    VKDPresetSkin skin;
    // A default M44d is the identity matrix.
    EXPECT_EQ(skin.GetBindMatrix(), M44d());
    EXPECT_TRUE(skin.GetWeightInfo().empty());

    VKDPresetMesh mesh;
    mesh.GetVertexArray().SetPositions(Positions(20, 9.0f));
    VKDPreset3DItem item;
    item.SetMeshes({mesh});
    const VKDPreset3DItem copy = item;
    // Copying an item copies the pointers to the holders, so the vertex data is not duplicated.
    EXPECT_EQ(copy.GetMeshes()[0].GetVertexArray().GetPositionHolder(),
              item.GetMeshes()[0].GetVertexArray().GetPositionHolder());
}

TEST(VelkorSharedData, EightThreadsSharingEqualArraysGetOneHolder) {
    constexpr int kThreads = 8, kRounds = 200;
    // Each thread appends to its own inner vector and the outer one is never resized, so the
    // threads need no lock here. Keeping the holders also stops their entries from expiring.
    std::vector<std::vector<VKDSharedData<VKDVec3fVector>>> held(kThreads);
    std::vector<std::vector<VKDSharedData<VKDWeightMap>>> weights(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs.
        threads.emplace_back([t, &held, &weights] {
            for (int r = 0; r < kRounds; ++r) {
                // All threads ask for the same five arrays, seeds 100 to 104, so the first
                // requests for a value can meet in the store.
                held[size_t(t)].push_back(GetSharedData(Positions(300, float(r % 5) + 100.0f)));
                weights[size_t(t)].push_back(GetSharedData(VKDWeightMap{{uint32_t(r % 3), 0.5}}));
                // Short-lived holders make entries expire while others search.
                GetSharedData(Positions(50, float(t * 1000 + r)));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t)
        for (int r = 0; r < kRounds; ++r) {
            // Round 7 used seed 102, as round 2 did, so it must give the holder that thread 0
            // stored at index 2.
            EXPECT_EQ(held[size_t(t)][size_t(r)], held[0][size_t(r % 5)]);
            EXPECT_EQ(weights[size_t(t)][size_t(r)], weights[0][size_t(r % 3)]);
        }
}

namespace {

// The index array store's rules, counting each comparison in full.
int g_fullComparisons = 0;
// The store calls its rules through the template parameter, so this static Matches replaces the
// inherited one without being virtual. Hash and WholeHash stay those of the base. The counter is a
// plain int, which suits the single thread that uses it.
struct CountingIndexTraits : VKUFlyWeightTraits<VKDIndexVector> {
    static bool Matches(const Holder& h, const Value& v) {
        ++g_fullComparisons;
        return VKUFlyWeightTraits<VKDIndexVector>::Matches(h, v);
    }
};

} // namespace

// Arrays that agree at every sampled element share one index hash; the whole hash made once per array
// tells them apart, so each new array is compared in full only with an equal one, and equal arrays are
// still shared.
TEST(VelkorSharedData, ArraysAgreeingAtTheSamplesAreToldApartByTheirWholeHash) {
    VKCFlyweightFactoryT<CountingIndexTraits> store;
    constexpr uint32_t kArrays = 300;
    const auto array = [](uint32_t k) {
        // The samples end at element 900, so writing k to element 999 leaves the index hash alike
        // for all arrays.
        VKDIndexVector v(1000, 7u);
        v[999] = k;  // not a sampled element
        return v;
    };
    // Holding all 300 keeps their entries alive, so each later search really has many candidates
    // under one index hash.
    std::vector<std::shared_ptr<CountingIndexTraits::Holder>> held;
    g_fullComparisons = 0;
    for (uint32_t k = 0; k < kArrays; ++k) held.push_back(store.Share(array(k)));
    // Comparing each new array with all earlier ones would have taken 300 * 299 / 2 = 44850
    // comparisons.
    EXPECT_EQ(g_fullComparisons, 0) << "no array was equal to an earlier one";
    for (uint32_t k = 0; k < kArrays; ++k) EXPECT_EQ(store.Share(array(k)), held[k]) << k;
    EXPECT_EQ(g_fullComparisons, int(kArrays)) << "one comparison for each equal array";
    // Confirms what the counts above rest on: the arrays do collide in the index hash, and only
    // their whole hashes differ.
    EXPECT_EQ(CountingIndexTraits::Hash(array(1)), CountingIndexTraits::Hash(array(2)));
    EXPECT_NE(CountingIndexTraits::WholeHash(array(1)), CountingIndexTraits::WholeHash(array(2)));
}
