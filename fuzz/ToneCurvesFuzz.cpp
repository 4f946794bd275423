// Tone curve and levels records from any bytes, built into the five tables in both forms: short input
// throws the stream's code 1 and nothing else; every table keeps its byte form derived from its entries.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/graphics/color/ZTToneCurves.h"

using namespace Zantor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    auto stream = std::make_shared<ZTDataStream>();
    if (size > 0) stream->Write(data, static_cast<int32_t>(size));
    SToneCurves curves;
    SToneLevels levels;
    ResetToneCurves(curves);
    ResetToneLevels(levels);
    try {
        ZTImportStream in(stream);
        ReadToneCurves(curves, in);
        ReadToneLevels(levels, in);
    } catch (const ZTException& e) {
        if (e.GetCode() != 1) __builtin_trap();
    }
    // One form per input, told by the input's length: each form computes ten tables of 65,536 entries.
    {
        const bool cmyk = (size & 1) != 0;
        ZTLookupTable tables[5];
        BuildToneTables(tables, cmyk, curves, levels);
        for (auto& t : tables) {
            const uint16_t* v = t.Get16();
            const uint8_t* b = t.Get8();
            for (int i = 0; i < 256; ++i)
                if (b[i] != (v[i * 257] >> 8)) __builtin_trap();
        }
    }
    return 0;
}
