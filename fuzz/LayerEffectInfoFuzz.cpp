// Layer effect blobs from any bytes: input too short for the fixed fields throws the stream's code 1 and
// nothing else; what is read writes a blob that reads back to the same record, written to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/document/render/ZTLayerEffectInfo.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"

using namespace Zantor;

namespace {

bool SameBytes(const ZTData& a, const ZTData& b) {
    return a.GetSize() == b.GetSize() && std::memcmp(a.GetBytes(), b.GetBytes(), size_t(a.GetSize())) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const ZTData bytes(data, int32_t(size));
    std::shared_ptr<ZTLayerEffectInfo> info;
    try {
        info = ZTLayerEffectInfo::Read(bytes);
    } catch (const ZTException& e) {
        if (e.GetCode() != 1) __builtin_trap();
        return 0;
    }
    const auto written = info->Write();
    const auto again = ZTLayerEffectInfo::Read(*written);
    if (!SameBytes(*written, *again->Write())) __builtin_trap();
    if (again->lineLevelSwitches != info->lineLevelSwitches || again->lineLevels != info->lineLevels ||
        again->tonePosterizeLevels != info->tonePosterizeLevels || again->lineLevelTable != info->lineLevelTable ||
        again->tonePosterizeTable != info->tonePosterizeTable || again->edgePreviewColor != info->edgePreviewColor)
        __builtin_trap();
    return 0;
}
