/*
 * Keeps a vanishing point and its guide-line points in one table row, packing the guide points
 * into a binary blob. On writing, QueueValues stores the point count, the record size and the blob
 * together. On reading, QueueReads collects these three into scratch members and FinishRead
 * decodes them, since the blob can be interpreted only once count and size are known.
 */
#include "framework/document/vector/ZTRulerVanishPoint.h"

#include <bit>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"

namespace Zantor {

namespace {
const ZTString kVanishFlag("Flag");
const ZTString kVanishPointX("VanishPointX");
const ZTString kVanishPointY("VanishPointY");
const ZTString kParallelAngle("ParallelAngle");
const ZTString kGuideNumber("GuideNumber");
const ZTString kGuideDataSize("GuideDataSize");
const ZTString kGuide("Guide");
// Two 8-byte doubles. It is the size written, the smallest size accepted and the default when none
// is read.
constexpr int32_t kGuideRecordSize = 16;
} // namespace

std::vector<SVanishGuidePoint> ReadVanishGuideBlob(const ZTData& blob, int32_t number, int32_t size) {
    std::vector<SVanishGuidePoint> points;
    // A count of zero or less yields an empty list before the size or the blob is looked at.
    if (number <= 0) return points;
    // The product is taken in 64 bits so that a huge count cannot wrap and pass. Three records of
    // 24 bytes need a blob of at least 72.
    if (size < kGuideRecordSize || int64_t(number) * size > blob.GetSize())
        throw ZTException(1, __FILE__, __LINE__, "guide records exceed the blob");
    auto memory = std::make_shared<ZTDataStream>();
    // The swap takes the contents away from its argument, so it is done on a copy and the caller's
    // blob stays intact.
    ZTData copy(blob);
    memory->SwapData(copy);
    ZTImportStream in(memory);
    points.resize(size_t(number));
    for (int32_t i = 0; i < number; ++i) {
        // Seeking by the stored size skips extra bytes at the end of longer records: with size 24,
        // the records start at 0, 24 and 48.
        in.Seek(int64_t(i) * size);
        points[size_t(i)].x = in.ReadDoubleBE();
        points[size_t(i)].y = in.ReadDoubleBE();
    }
    return points;
}

std::shared_ptr<ZTData> WriteVanishGuideBlob(const std::vector<SVanishGuidePoint>& points) {
    auto memory = std::make_shared<ZTDataStream>();
    {
        ZTExportStream out(memory);
        for (const auto& p : points) {
            out.WriteUInt64BE(std::bit_cast<uint64_t>(p.x));
            out.WriteUInt64BE(std::bit_cast<uint64_t>(p.y));
        }
        out.Flush();
    }
    auto data = std::make_shared<ZTData>();
    memory->SwapData(*data);
    return data;
}

const char* const ZTRulerVanishPoint::kTable = "RulerVanishPoint";

std::shared_ptr<ZTElementScheme> ZTRulerVanishPoint::DeclareTable(ZTElementSchemeArray& schemes) {
    // These names must match the constants used by QueueValues and QueueReads.
    static const SRulerColumn kColumns[] = {{"Flag", 1, 1},          {"VanishPointX", 2, 1}, {"VanishPointY", 2, 1},
                                            {"ParallelAngle", 2, 1}, {"GuideNumber", 1, 1},  {"GuideDataSize", 1, 1},
                                            {"Guide", 4, 1}};
    return DeclareRulerTable(schemes, kTable, kColumns);
}

void ZTRulerVanishPoint::CopyValuesFrom(const ZTRulerVanishPoint& source) {
    flag = source.flag;
    x = source.x;
    y = source.y;
    parallelAngle = source.parallelAngle;
    guides.clear();
    // The state is run-time only, so copied guide points start at 0.
    for (const auto& p : source.guides) guides.push_back(SVanishGuidePoint{p.x, p.y, 0});
}

void ZTRulerVanishPoint::Translate(double dx, double dy) {
    x += dx;
    y += dy;
    for (auto& p : guides) {
        p.x += dx;
        p.y += dy;
    }
}

void ZTRulerVanishPoint::QueueValues(ZTDBTableRow& row) {
    row.SetValue(kVanishFlag, ZTDBVariant(flag));
    row.SetValue(kVanishPointX, ZTDBVariant(x));
    row.SetValue(kVanishPointY, ZTDBVariant(y));
    row.SetValue(kParallelAngle, ZTDBVariant(parallelAngle));
    row.SetValue(kGuideNumber, ZTDBVariant(int32_t(guides.size())));
    row.SetValue(kGuideDataSize, ZTDBVariant(kGuideRecordSize));
    row.SetValue(kGuide, ZTDBVariant(WriteVanishGuideBlob(guides)));
}

void ZTRulerVanishPoint::QueueReads(ZTDBTableRow& row) {
    // Fresh scratch values, so nothing carries over from an earlier read.
    m_readNumber = 0;
    m_readSize = kGuideRecordSize;
    m_readGuide = std::make_shared<ZTData>();
    row.GetValue(kVanishFlag, &flag);
    row.GetValue(kVanishPointX, &x);
    row.GetValue(kVanishPointY, &y);
    row.GetValue(kParallelAngle, &parallelAngle);
    row.GetValue(kGuideNumber, &m_readNumber);
    row.GetValue(kGuideDataSize, &m_readSize);
    row.GetValue(kGuide, m_readGuide);
}

void ZTRulerVanishPoint::FinishRead(ZTDB&, ZTDBTableRow&) {
    // Moving the blob out releases the scratch member. The guides are replaced only after decoding
    // succeeds; if it throws, the previous ones remain.
    auto blob = std::move(m_readGuide);
    guides = ReadVanishGuideBlob(blob ? *blob : ZTData(), m_readNumber, m_readSize);
}

} // namespace Zantor
