// The two blobs of the special rulers from any bytes: the guide curve's "PointData" and a vanishing
// point's "Guide" records. The first byte picks the reader; for "Guide" the next eight give the stored
// record count and size. Bad counts or sizes throw code 1 and nothing else; a curve read writes back and
// reads again to the same bytes. With QV_FUZZ_WRITE_SEEDS set to a folder, the program only writes its
// seeds there: written curves of 0, 1 and 3 points, a 12-byte header form and guide blobs of 16 and 24
// bytes per record.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/document/vector/ZTRulerVanishPoint.h"
#include "framework/document/vector/ZTSimplePointCurve.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "fuzz/FuzzKit.h"

using namespace Zantor;

namespace {

template <class F>
void ExpectOnlyBadCounts(F&& read) {
    try {
        read();
    } catch (const ZTException& e) {
        if (e.GetCode() != 1) __builtin_trap();
    }
}

bool SameBytes(const ZTData& a, const ZTData& b) {
    return a.GetSize() == b.GetSize() && std::memcmp(a.GetBytes(), b.GetBytes(), size_t(a.GetSize())) == 0;
}

void WriteSeed(const std::string& folder, const std::string& name, uint8_t kind, const std::vector<uint8_t>& head,
               const ZTData& body) {
    std::vector<uint8_t> bytes{kind};
    bytes.insert(bytes.end(), head.begin(), head.end());
    bytes.insert(bytes.end(), body.GetBytes(), body.GetBytes() + body.GetSize());
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::fprintf(stderr, "seed %s not written\n", name.c_str());
        std::exit(1);
    }
    std::fclose(f);
}

std::vector<uint8_t> Big(std::initializer_list<int32_t> words) {
    std::vector<uint8_t> out;
    for (int32_t w : words)
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(uint32_t(w) >> shift));
    return out;
}

void WriteSeeds(const std::string& folder) {
    ZTSimplePointCurve curve;
    WriteSeed(folder, "curve0", 0, {}, *curve.ToData());
    curve.points = {{1.5, -2.5, 0x12345678}};
    WriteSeed(folder, "curve1", 0, {}, *curve.ToData());
    curve.points.push_back({1e300, 0, 1});
    curve.points.push_back({-0.0, 3, 0});
    WriteSeed(folder, "curve3", 0, {}, *curve.ToData());
    const auto shortHead = Big({12, 1, 20, 0, 0, 0, 0, 0, 0, 1});
    WriteSeed(folder, "curve12", 0, {}, ZTData(shortHead.data(), int32_t(shortHead.size())));
    const std::vector<SVanishGuidePoint> points = {{1, 2, 0}, {3, 4, 0}};
    WriteSeed(folder, "guide16", 1, Big({2, 16}), *WriteVanishGuideBlob(points));
    const auto wide = Big({0, 1, 0, 2, 9, 9, 0, 3, 0, 4, 9, 9});
    WriteSeed(folder, "guide24", 1, Big({2, 24}), ZTData(wide.data(), int32_t(wide.size())));
}

int32_t Word(const uint8_t* p) { return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzkit::WriteSeedsWhenAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    if ((data[0] & 1) == 0) {
        const ZTData bytes(data + 1, int32_t(size - 1));
        ExpectOnlyBadCounts([&] {
            ZTSimplePointCurve curve;
            curve.ReadFromData(bytes);
            if (curve.points.size() > bytes.GetSize() / size_t(ZTSimplePointCurve::kPointSize)) __builtin_trap();
            const auto written = curve.ToData();
            ZTSimplePointCurve again;
            again.ReadFromData(*written);
            if (!SameBytes(*written, *again.ToData())) __builtin_trap();
            again.Translate(INT32_MAX, INT32_MIN);
        });
        return 0;
    }
    if (size < 9) return 0;
    const int32_t number = Word(data + 1), recordSize = Word(data + 5);
    const ZTData blob(data + 9, int32_t(size - 9));
    ExpectOnlyBadCounts([&] {
        const auto points = ReadVanishGuideBlob(blob, number, recordSize);
        if (points.size() > size_t(blob.GetSize()) / 16) __builtin_trap();
        const auto written = WriteVanishGuideBlob(points);
        if (written->GetSize() != int32_t(points.size() * 16)) __builtin_trap();
        const auto back = ReadVanishGuideBlob(*written, int32_t(points.size()), 16);
        for (size_t i = 0; i < points.size(); ++i)
            if (std::bit_cast<uint64_t>(back[i].x) != std::bit_cast<uint64_t>(points[i].x)) __builtin_trap();
    });
    return 0;
}
