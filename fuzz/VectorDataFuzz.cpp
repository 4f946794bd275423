// "VectorData" values from any bytes into lists of each kind (the first byte picks it): a damaged value
// throws code 1 and nothing else; what is read writes back, reads again and writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "framework/document/vector/ZTVectorBalloon.h"
#include "framework/document/vector/ZTVectorData.h"
#include "framework/document/vector/ZTVectorFill.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorObjectList.h"
#include "framework/document/vector/ZTVectorRuler.h"
#include "framework/document/vector/ZTVectorStroke.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"

using namespace Zantor;

namespace {

// Both the seed writer and the fuzz entry pass this to their managers, so seeds come from a
// manager set up like the one that later reads them.
constexpr int32_t kScratchKind = 4;

// Creates the list in its slot, then fetches it through the manager. Rulers are the default case,
// so callers keep the number below kSlotCount. The fuzz entry calls this twice for one slot and
// relies on the second call giving an empty list, or the objects of the first read would be
// written again.
std::shared_ptr<ZTVectorObjectList> ListOf(ZTVectorManager& manager, int32_t list) {
    switch (list) {
    case ZTVectorManager::kStroke: manager.CreateStrokeList(); break;
    case ZTVectorManager::kFill: manager.CreateFillList(); break;
    case ZTVectorManager::kBalloon: manager.CreateBalloonList(); break;
    default: manager.CreateRulerList(); break;
    }
    return manager.GetList(list);
}

// Written layers of every kind: objects with points of each point kind.
void WriteSeeds(const std::string& folder) {
    ZTVectorManager manager(std::weak_ptr<ZTElement>(), std::weak_ptr<ZTBrushStyleManager>(), kScratchKind);
    for (uint32_t kind : {0u, 0x20u, 0x40u, 0x80u}) {
        // A ruler of kind 0 gets 0x1000000 instead; the other three kinds go through unchanged, so
        // 0x20 stays 0x20.
        ZTVectorObject* objects[] = {manager.NewStroke(kind), manager.NewFill(kind), manager.NewBalloon(kind),
                                     manager.NewRuler(kind | (kind ? 0u : 0x1000000u))};
        for (ZTVectorObject* o : objects) {
            // The three points are (0, 2), (3, 1) and (6, 0). Bounds are updated after the last
            // one, so they take in all three; the changed area is not used.
            for (int32_t i = 0; i < 3; ++i) o->AppendCurve()->SetPosition(3.0 * i, 2.0 - i);
            SRect changed{0, 0, 0, 0};
            o->UpdateBounds(changed);
        }
    }
    for (int32_t list = 0; list < ZTVectorManager::kSlotCount; ++list) {
        const auto data = WriteVectorData(*manager.GetList(list));
        const std::string path = folder + "/seed" + std::to_string(list);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) std::exit(1);
        // The fuzz entry takes this byte modulo kSlotCount, which gives back the same list number.
        const uint8_t selector = uint8_t(list);
        std::fwrite(&selector, 1, 1, f);
        std::fwrite(data->GetBytes(), 1, size_t(data->GetSize()), f);
        std::fclose(f);
    }
}

} // namespace

// With QV_FUZZ_WRITE_SEEDS set to a folder, the program only writes its seeds there.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* seeds = std::getenv("QV_FUZZ_WRITE_SEEDS")) {
        WriteSeeds(seeds);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1 << 16)) return 0;
    const int32_t list = data[0] % ZTVectorManager::kSlotCount;
    ZTVectorManager manager(std::weak_ptr<ZTElement>(), std::weak_ptr<ZTBrushStyleManager>(), kScratchKind);
    auto objects = ListOf(manager, list);
    try {
        // A one-byte input reads a value of length 0.
        ReadVectorData(data + 1, int64_t(size - 1), &manager, *objects);
    } catch (const ZTException& e) {
        if (e.GetCode() != 1) __builtin_trap();
        return 0;
    }
    const auto written = WriteVectorData(*objects);
    auto again = ListOf(manager, list);
    // This read stands outside the try: bytes the writer itself made must read back, so an
    // exception here ends the run as a failure.
    ReadVectorData(*written, &manager, *again);
    const auto rewritten = WriteVectorData(*again);
    // The comparison is between the two written forms, not with the input. Sizes go first, so
    // memcmp stays inside both buffers.
    if (written->GetSize() != rewritten->GetSize() ||
        std::memcmp(written->GetBytes(), rewritten->GetBytes(), size_t(written->GetSize())) != 0)
        __builtin_trap();
    return 0;
}
