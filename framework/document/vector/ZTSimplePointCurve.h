#pragma once
// The guide curve of the curve rulers: plain points with a small value each, stored as a big-endian block
// whose header gives its own size and the size of a point record, so that longer headers and records
// written later are skipped.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTData.h"

namespace Zantor {

class ZTExportStream;
class ZTImportStream;

struct SSimplePoint {
    double x = 0.0;
    double y = 0.0;
    uint32_t value = 0;
};

class ZTSimplePointCurve {
public:
    static constexpr int32_t kHeaderSize = 24;
    static constexpr int32_t kPointSize = 20;
    static constexpr uint32_t kValueMask = 0x00FFFFFF;

    ZTSimplePointCurve() = default;

    // Both settings and every point; values keep their low 24 bits.
    void CopyFrom(const std::shared_ptr<ZTSimplePointCurve>& source);
    // A header shorter than 12 bytes, records shorter than 20 or a count the bytes cannot hold throws
    // ZTException code 1 before anything changes.
    void Read(const std::shared_ptr<ZTImportStream>& stream);
    void ReadFromData(const ZTData& data);
    void Write(ZTExportStream& stream) const;
    std::shared_ptr<ZTData> ToData() const;
    void Translate(int32_t dx, int32_t dy);

    std::vector<SSimplePoint> points;
    // Run-time only: the curve rulers keep their selection mark here.
    int32_t mark = 0;
    int32_t settingA = 1;
    int32_t settingB = 0;
};

} // namespace Zantor
