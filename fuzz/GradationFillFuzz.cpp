// Gradation and fill settings forms from any bytes: short or inconsistent input throws the stream's code 1
// and nothing else; what is read writes back and reads again to the same bytes, and builds a table.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/document/render/ZTGradation.h"
#include "framework/document/render/ZTGradationFillInfo.h"
#include "framework/document/render/ZTMonochromeFillInfo.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"

using namespace Zantor;

namespace {

// A throw leaves the lambda at once, so a form cut short skips its remaining checks and still
// passes. A ZTException with another code traps, and an exception of another type is not caught
// here and ends the process.
template <class F>
void ExpectOnlyShortReads(F&& read) {
    try {
        read();
    } catch (const ZTException& e) {
        if (e.GetCode() != 1) __builtin_trap();
    }
}

// Sizes are compared first, so memcmp never runs past the shorter buffer.
bool SameBytes(const ZTData& a, const ZTData& b) {
    return a.GetSize() == b.GetSize() && std::memcmp(a.GetBytes(), b.GetBytes(), size_t(a.GetSize())) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The cap also keeps the size well within int32_t for the cast below.
    if (size > 16384) return 0;
    const ZTData bytes(data, int32_t(size));
    // Each form reads the same bytes in its own call, so a short read in one does not keep the
    // next from running.
    ExpectOnlyShortReads([&] {
        ZTGradation gradation;
        gradation.ReadData(bytes);
        const auto written = gradation.WriteData();
        ZTGradation again;
        again.ReadData(*written);
        // The two written forms are compared with each other, not with the input, which may differ
        // from them without a trap.
        if (!SameBytes(*written, *again.WriteData())) __builtin_trap();
        SGradationTableVector table;
        gradation.BuildPlainTable(64, table);
        uint32_t r, g, b, a;
        SampleTableSmooth(0.3, table, 2, r, g, b, a);
    });
    ExpectOnlyShortReads([&] {
        const auto info = ReadGradationFillInfo(bytes);
        const auto written = WriteGradationFillInfo(*info);
        if (!SameBytes(*written, *WriteGradationFillInfo(*ReadGradationFillInfo(*written)))) __builtin_trap();
        if (info->MakeTable(16)->size() != 16) __builtin_trap();
    });
    ExpectOnlyShortReads([&] {
        const auto info = ReadMonochromeFillInfo(bytes);
        const auto written = WriteMonochromeFillInfo(*info);
        if (!SameBytes(*written, *WriteMonochromeFillInfo(*ReadMonochromeFillInfo(*written)))) __builtin_trap();
    });
    return 0;
}
