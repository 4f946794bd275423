// The brush tables' blob readers from any bytes: the first byte picks the reader (effector, fixed spray
// points, tip image indices, curve points), the point and index readers take a stored count and record
// size as two big-endian words before the blob. Only the short-read code 1 may come out; what is read
// writes back to bytes that read again to the same record.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/db/ZTElement.h"
#include "framework/document/brush/ZTBrushBlob.h"
#include "framework/document/brush/ZTBrushEffectorGraphData.h"
#include "framework/document/brush/ZTBrushParameterEffector.h"
#include "framework/document/brush/ZTBrushPatternStyle.h"
#include "framework/document/brush/ZTBrushStyleManager.h"
#include "framework/document/tests/ProjectRoot.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"

using namespace Zantor;

namespace {


// Runs one whole read-and-check pass. A ZTException with code 1 ends the pass quietly and any
// other code traps; exceptions of other types are not caught here and leave the fuzz entry too.
template <class F>
void ExpectOnlyShortReads(F&& read) {
    try {
        read();
    } catch (const ZTException& e) {
        if (e.GetCode() != 1) __builtin_trap();
    }
}

// The sizes are compared first because memcmp takes a's length for both buffers.
bool SameBytes(const ZTData& a, const ZTData& b) {
    return a.GetSize() == b.GetSize() && std::memcmp(a.GetBytes(), b.GetBytes(), size_t(a.GetSize())) == 0;
}

// Needs four readable bytes at p. Each shifted byte is widened to unsigned first, so a high first
// byte cannot overflow int. The result can be negative: FF FF FF FE gives -2, so the readers also
// meet negative counts and record sizes.
int32_t Word(const uint8_t* p) {
    return int32_t((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    const uint8_t kind = data[0] & 3;
    if (kind == 0) {
        auto schemes = ZTElementSchemeArray::Create();
        auto owner = projecttest::RootElement::Make(schemes->FindOrAdd(ZTString("Canvas"), kOwnerCanvas));
        ZTBrushStyleManager::DeclareTable(*schemes);
        auto manager = ZTBrushStyleManager::Create(owner);
        const ZTData blob(data + 1, int32_t(size - 1));
        ExpectOnlyShortReads([&] {
            ZTBrushParameterEffector effector;
            effector.ReadBlob(blob, *manager);
            // The check compares the first write with the second, not with the input, so the input
            // need not be in the form the writer produces.
            const ZTData written = effector.WriteBlob();
            ZTBrushParameterEffector again;
            again.ReadBlob(written, *manager);
            if (!SameBytes(written, again.WriteBlob())) __builtin_trap();
        });
        return 0;
    }
    // One kind byte and two four-byte words make nine; exactly nine bytes leave an empty blob.
    if (size < 9) return 0;
    const int32_t count = Word(data + 1), recordSize = Word(data + 5);
    const ZTData blob(data + 9, int32_t(size - 9));
    ExpectOnlyShortReads([&] {
        if (kind == 1) {
            const auto points = ReadPointRecords(count, recordSize, blob);
            const ZTData written = WritePointRecords(points.data(), points.size());
            // The written bytes are read with record size 16, whatever size the input stated for
            // its own records.
            const auto again = ReadPointRecords(int64_t(points.size()), 16, written);
            if (!SameBytes(written, WritePointRecords(again.data(), again.size()))) __builtin_trap();
        } else if (kind == 2) {
            const auto ids = ZTBrushPatternStyle::ParseImageIndex(count, blob);
            // An index takes four bytes, so the stated count must not yield more than the blob
            // holds: 10 bytes allow 2 ids, and a third traps.
            if (ids.size() > size_t(blob.GetSize()) / 4) __builtin_trap();
        } else {
            auto graph = ZTBrushEffectorGraphData::Create(nullptr);
            graph->ParsePoints(count, recordSize, blob);
            // The stored count comes straight from the input, so the graph itself has to hold the
            // limit.
            if (graph->GetCount() > ZTBrushEffectorGraphData::kMaxPoints) __builtin_trap();
            const ZTData written = WritePointRecords(graph->GetPoints(), size_t(graph->GetCount()));
            auto again = ZTBrushEffectorGraphData::Create(nullptr);
            again->ParsePoints(graph->GetCount(), 16, written);
            if (!SameBytes(written, WritePointRecords(again->GetPoints(), size_t(again->GetCount())))) __builtin_trap();
        }
    });
    return 0;
}
