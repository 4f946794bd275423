// The layer's crop frame record from any bytes: a short record throws ZTDBException and nothing else; a
// whole one writes back to the same 184 bytes, and the frame's geometry runs on whatever it holds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/document/parameters/ZTFrameLineUtility.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "fuzz/FuzzInput.h"

using namespace Zantor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const ZTData bytes(data, int32_t(size));
    std::shared_ptr<ZTCropFrame> frame;
    try {
        frame = ReadCropFrameRecord(bytes);
    } catch (const ZTDBException&) {
        if (size >= size_t(kCropFrameRecordSize)) __builtin_trap();
        return 0;
    }
    if (size < size_t(kCropFrameRecordSize)) __builtin_trap();
    const auto written = WriteCropFrameRecord(*frame);
    if (written->GetSize() != kCropFrameRecordSize || std::memcmp(written->GetBytes(), data, size_t(kCropFrameRecordSize)) != 0)
        __builtin_trap();
    // The bytes past the record choose the canvas the geometry works in.
    Input in{data + kCropFrameRecordSize, size - size_t(kCropFrameRecordSize)};
    const SLength width{double(in.Take<uint16_t>()), in.Take<uint8_t>() % 9};
    const SLength height{double(in.Take<uint16_t>()), in.Take<uint8_t>() % 9};
    const double resolution = 1.0 + in.Take<uint16_t>();
    const bool second = in.Take<uint8_t>() & 1;
    std::vector<SPointD> points;
    (void)frame->GetInnerRect(width, height, resolution, second);
    (void)frame->GetOuterRect(width, height, resolution, second, true);
    for (int32_t k = -1; k < 5; ++k) {
        frame->AppendCornerMarks(width, height, resolution, k, second, k & 1, points);
        frame->AppendCenterMarks(width, height, resolution, k, second, points);
    }
    std::vector<SPointD> outline;
    frame->AppendSafeAreaOutline(width, height, resolution, SPointD{0, 0}, outline);
    if (outline.size() != 68) __builtin_trap();
    ZTCropFrame converted(0);
    converted.CopyFrom(*frame);
    converted.ConvertUnit(in.Take<uint8_t>() % 9, resolution);
    return 0;
}
