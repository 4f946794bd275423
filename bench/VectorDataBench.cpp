// A project's vector layers open and save through the VectorData value: 10,000 strokes of 50 quadratic
// points written and read, each beside a plain loop that byte-swaps the same fields between structs and a
// buffer; and the point pool beside new/delete of the same points.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/document/vector/ZTVectorBezierCurve.h"
#include "framework/document/vector/ZTVectorData.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorMemoryManager.h"
#include "framework/document/vector/ZTVectorObjectList.h"
#include "framework/document/vector/ZTVectorStroke.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTData.h"

using namespace Zantor;

namespace {

constexpr int32_t kStrokes = 10000;
constexpr int32_t kPoints = 50;
constexpr uint32_t kBezier = 0x20;
constexpr int32_t kPlainKind = 0;
constexpr int32_t kPoolElements = 100000;

// Holds the default allocator for a scope. The benchmarks declare it before their managers and
// pools, so those are destroyed first and the allocator is released after them.
struct SManagerHold {
    SManagerHold() { ZTAllocator::AcquireDefault(); }
    ~SManagerHold() { ZTAllocator::ReleaseDefault(); }
};

std::unique_ptr<ZTVectorManager> MakeLayer() {
    auto manager = std::make_unique<ZTVectorManager>(std::weak_ptr<ZTElement>(), std::weak_ptr<ZTBrushStyleManager>(),
                                                     kPlainKind);
    for (int32_t s = 0; s < kStrokes; ++s) {
        ZTVectorStroke* stroke = manager->NewStroke(kBezier);
        stroke->SetWidth(3.5);
        for (int32_t i = 0; i < kPoints; ++i) {
            ZTVectorCurve* p = stroke->AppendCurve();
            // Positions and handles vary with both indices: stroke 2, point 3 sits at (4.0, 0.75)
            // with its handle at (5.5, 1.75).
            p->SetPosition(s * 0.5 + i, i * 0.25);
            p->SetControlHandle({s + i + 0.5, i * 0.25 + 1}, 0);
        }
    }
    return manager;
}

// The anchor's records: the same stored fields as plain structs.
struct SPlainPoint {
    // 104 bytes a point: 16 for x and y, 16 for rect, 4 for flags, 44 for values, 8 for carry and
    // 16 for control.
    double x, y;
    int32_t rect[4];
    uint32_t flags;
    float values[11];
    int32_t carry[2];
    double control[2];
};
// The fields before the points add up to 88 stored bytes, but the struct itself has padding around
// the doubles, so it is written field by field rather than copied whole.
struct SPlainObject {
    uint32_t header[6];
    int32_t bounds[4];
    uint32_t colours[6];
    double opacity;
    uint32_t style;
    double width;
    uint32_t seed;
    std::vector<SPlainPoint> points;
};

// The cursor is taken by reference, so each call leaves it just past what it wrote. memcpy is used
// because fields need not be aligned: an object's width starts 76 bytes into its record.
inline void Put32(uint8_t*& out, uint32_t v) {
    v = __builtin_bswap32(v);
    std::memcpy(out, &v, 4);
    out += 4;
}
inline void Put64(uint8_t*& out, double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    v = __builtin_bswap64(v);
    std::memcpy(out, &v, 8);
    out += 8;
}
inline void PutF(uint8_t*& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(out, v);
}
inline uint32_t Get32(const uint8_t*& in) {
    uint32_t v;
    std::memcpy(&v, in, 4);
    in += 4;
    return __builtin_bswap32(v);
}
inline double Get64(const uint8_t*& in) {
    uint64_t v;
    std::memcpy(&v, in, 8);
    in += 8;
    v = __builtin_bswap64(v);
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}
inline float GetF(const uint8_t*& in) {
    const uint32_t v = Get32(in);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// All values are zero, which costs the byte-swapping loops the same as any others. The points are
// allocated and filled here, so their memory has been touched before timing starts.
std::vector<SPlainObject> PlainLayer() {
    std::vector<SPlainObject> objects(kStrokes);
    for (auto& o : objects) {
        o = SPlainObject{};
        o.points.resize(kPoints);
    }
    return objects;
}

// 88 + 50 * 104 = 5,288 bytes a stroke, 52,880,000 for the layer, which still fits the int32_t
// that ZTData::SetSize is given.
size_t PlainSize() { return size_t(kStrokes) * (88 + size_t(kPoints) * 104); }

// Nothing checks the end of the buffer: out must hold PlainSize() bytes, and each object must have
// kPoints points for that size to be right.
void PlainWrite(const std::vector<SPlainObject>& objects, uint8_t* out) {
    for (const auto& o : objects) {
        for (uint32_t h : o.header) Put32(out, h);
        for (int32_t b : o.bounds) Put32(out, uint32_t(b));
        for (uint32_t c : o.colours) Put32(out, c);
        Put64(out, o.opacity);
        Put32(out, o.style);
        Put64(out, o.width);
        Put32(out, o.seed);
        for (const auto& p : o.points) {
            Put64(out, p.x);
            Put64(out, p.y);
            for (int32_t r : p.rect) Put32(out, uint32_t(r));
            Put32(out, p.flags);
            for (float v : p.values) PutF(out, v);
            for (int32_t c : p.carry) Put32(out, uint32_t(c));
            Put64(out, p.control[0]);
            Put64(out, p.control[1]);
        }
    }
}

// Mirrors PlainWrite's order exactly. The caller sizes objects beforehand, since their number
// decides how many records are read.
void PlainRead(const uint8_t* in, std::vector<SPlainObject>& objects) {
    for (auto& o : objects) {
        for (uint32_t& h : o.header) h = Get32(in);
        for (int32_t& b : o.bounds) b = int32_t(Get32(in));
        for (uint32_t& c : o.colours) c = Get32(in);
        o.opacity = Get64(in);
        o.style = Get32(in);
        o.width = Get64(in);
        o.seed = Get32(in);
        // The point count is not in the bytes, so it is taken from kPoints. In the benchmark the
        // vectors arrive empty, so this allocation is part of the timed read.
        o.points.resize(kPoints);
        for (auto& p : o.points) {
            p.x = Get64(in);
            p.y = Get64(in);
            for (int32_t& r : p.rect) r = int32_t(Get32(in));
            p.flags = Get32(in);
            for (float& v : p.values) v = GetF(in);
            for (int32_t& c : p.carry) c = int32_t(Get32(in));
            p.control[0] = Get64(in);
            p.control[1] = Get64(in);
        }
    }
}

void BM_WriteVectorData(benchmark::State& state) {
    SManagerHold hold;
    auto layer = MakeLayer();
    const auto& list = *layer->GetList(ZTVectorManager::kStroke);
    for (auto _ : state) {
        auto data = WriteVectorData(list);
        benchmark::DoNotOptimize(data->GetBytes());
    }
    // Counted with the anchor's size, so both write benchmarks report their throughput over the
    // same number of bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PlainSize()));
}
BENCHMARK(BM_WriteVectorData)->Unit(benchmark::kMillisecond);

void BM_PlainWriteLoop(benchmark::State& state) {
    const auto objects = PlainLayer();
    for (auto _ : state) {
        // Made inside the loop so that obtaining and freeing the output buffer is timed along with
        // the writing.
        ZTData out;
        PlainWrite(objects, out.SetSize(int32_t(PlainSize())));
        benchmark::DoNotOptimize(out.GetBytes());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PlainSize()));
}
BENCHMARK(BM_PlainWriteLoop)->Unit(benchmark::kMillisecond);

void BM_ReadVectorData(benchmark::State& state) {
    SManagerHold hold;
    auto layer = MakeLayer();
    const auto data = WriteVectorData(*layer->GetList(ZTVectorManager::kStroke));
    for (auto _ : state) {
        ZTVectorManager target(std::weak_ptr<ZTElement>(), std::weak_ptr<ZTBrushStyleManager>(), kPlainKind);
        // The list is created first because the next line dereferences what GetList returns. The
        // target is new in each round, so its construction and destruction are timed too.
        target.CreateStrokeList();
        ReadVectorData(*data, &target, *target.GetList(ZTVectorManager::kStroke));
        benchmark::DoNotOptimize(target.FirstStroke());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data->GetSize()));
}
BENCHMARK(BM_ReadVectorData)->Unit(benchmark::kMillisecond);

void BM_PlainReadLoop(benchmark::State& state) {
    std::vector<uint8_t> bytes(PlainSize());
    PlainWrite(PlainLayer(), bytes.data());
    for (auto _ : state) {
        // New in each round, like the target manager of BM_ReadVectorData, so building and freeing
        // the objects counts on both sides.
        std::vector<SPlainObject> objects(kStrokes);
        PlainRead(bytes.data(), objects);
        benchmark::DoNotOptimize(objects.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_PlainReadLoop)->Unit(benchmark::kMillisecond);

void BM_PointPool(benchmark::State& state) {
    SManagerHold hold;
    std::vector<ZTVectorCurve*> points(kPoolElements);
    // Both sides at their steady state: the heap and the pool keep the memory of the rounds before.
    ZTVectorMemoryManager memory;
    ZTVectorCurvePool* pool = memory.GetBezierCurvePool();
    for (auto _ : state) {
        // All 100,000 points are alive at once before any goes back, so a round cannot be served
        // by reusing a single slot.
        for (auto& p : points) p = pool->New();
        benchmark::DoNotOptimize(points.data());
        for (auto* p : points) pool->Delete(p);
    }
}
BENCHMARK(BM_PointPool)->Unit(benchmark::kMicrosecond);

void BM_PointNewDelete(benchmark::State& state) {
    std::vector<ZTVectorCurve*> points(kPoolElements);
    for (auto _ : state) {
        for (auto& p : points) p = new ZTVectorBezierCurve();
        benchmark::DoNotOptimize(points.data());
        // Deleted through the base pointer, which relies on ZTVectorCurve having a virtual
        // destructor.
        for (auto* p : points) delete p;
    }
}
BENCHMARK(BM_PointNewDelete)->Unit(benchmark::kMicrosecond);

} // namespace

// In each pair the measured benchmark comes first and its anchor second. The strings must equal
// the registered names.
int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_WriteVectorData", "BM_PlainWriteLoop"},
                                    {"BM_ReadVectorData", "BM_PlainReadLoop"},
                                    {"BM_PointPool", "BM_PointNewDelete"}});
}
