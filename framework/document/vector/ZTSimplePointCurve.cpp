/*
 * Converts a curve of points to and from a big-endian binary form: a header that states its own
 * size, then records of a stated size. Read uses both sizes to find the records, so it also
 * accepts shorter headers and longer records than Write produces. ReadFromData and ToData wrap the
 * two for in-memory blobs.
 */
#include "framework/document/vector/ZTSimplePointCurve.h"

#include <bit>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"

namespace Zantor {

namespace {
// Write puts this in the header slot that Read takes as valueMode; being nonzero, it makes Read
// keep the point values as stored.
constexpr int32_t kFormVersion = 1;
// Header size, count and record size: what every writer stored.
constexpr int64_t kShortestHeader = 12;

[[noreturn]] void ThrowBadCurve(const char* what) { throw ZTException(1, __FILE__, __LINE__, what); }
} // namespace

// A null source changes nothing. Copying from itself skips the assignments but still masks the
// point values. The mark is not copied.
void ZTSimplePointCurve::CopyFrom(const std::shared_ptr<ZTSimplePointCurve>& source) {
    if (!source) return;
    if (source.get() != this) {
        settingA = source->settingA;
        settingB = source->settingB;
        points = source->points;
    }
    for (auto& p : points) p.value &= kValueMask;
}

void ZTSimplePointCurve::Read(const std::shared_ptr<ZTImportStream>& stream) {
    ZTImportStream& in = *stream;
    const int64_t begin = in.GetPosition();
    const int64_t length = in.GetStreamSize() - begin;
    const int32_t header = int32_t(in.ReadUInt32BE());
    const int32_t count = int32_t(in.ReadUInt32BE());
    const int32_t recordSize = int32_t(in.ReadUInt32BE());
    if (header < kShortestHeader || header > length) ThrowBadCurve("simple point curve header out of range");
    if (recordSize < kPointSize) ThrowBadCurve("simple point record too short");
    // Dividing the remaining bytes avoids overflow from multiplying count by record size. With 80
    // bytes after the header and records of 20, up to 4 points pass.
    if (count < 0 || count > (length - header) / recordSize) ThrowBadCurve("simple point count exceeds the data");
    auto readSoFar = [&] { return in.GetPosition() - begin; };
    // The fields after the first three are optional. A 12-byte header leaves mode 0, setting A 1
    // and setting B 0; the 24-byte header from Write supplies all of them.
    const int32_t valueMode = readSoFar() < header ? int32_t(in.ReadUInt32BE()) : 0;
    int32_t a = 1, b = 0;
    if (readSoFar() < header) {
        b = int32_t(in.ReadUInt32BE());
        a = int32_t(in.ReadUInt32BE());
    }
    std::vector<SSimplePoint> read(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        in.Seek(begin + header + int64_t(i) * recordSize);
        SSimplePoint& p = read[size_t(i)];
        p.x = in.ReadDoubleBE();
        p.y = in.ReadDoubleBE();
        const uint32_t value = in.ReadUInt32BE();
        // In mode 0 the value is only a yes or no, so a stored 5 becomes 1.
        p.value = valueMode != 0 ? value : (value != 0 ? 1u : 0u);
    }
    // Members change only here, after everything was read, so a curve that fails to load keeps its
    // old contents.
    settingA = a;
    settingB = b;
    points.swap(read);
}

void ZTSimplePointCurve::ReadFromData(const ZTData& data) {
    auto memory = std::make_shared<ZTDataStream>();
    ZTData copy(data);
    memory->SwapData(copy);
    Read(std::make_shared<ZTImportStream>(memory));
}

void ZTSimplePointCurve::Write(ZTExportStream& out) const {
    const int64_t start = out.GetPosition();
    // Placeholder for the header size, patched below once the six fields are written; the size
    // comes to 24. Positions are relative to start, so the curve may follow other data in the
    // stream.
    out.WriteInt32BE(0);
    out.WriteInt32BE(int32_t(points.size()));
    out.WriteInt32BE(kPointSize);
    out.WriteInt32BE(kFormVersion);
    out.WriteInt32BE(settingB);
    out.WriteInt32BE(settingA);
    const int64_t end = out.GetPosition();
    out.Seek(start);
    out.WriteInt32BE(int32_t(end - start));
    // Back to the end of the header, or the points would overwrite it.
    out.Seek(end);
    for (const auto& p : points) {
        out.WriteUInt64BE(std::bit_cast<uint64_t>(p.x));
        out.WriteUInt64BE(std::bit_cast<uint64_t>(p.y));
        out.WriteUInt32BE(p.value & kValueMask);
    }
    out.Flush();
}

std::shared_ptr<ZTData> ZTSimplePointCurve::ToData() const {
    auto memory = std::make_shared<ZTDataStream>();
    {
        ZTExportStream out(memory);
        Write(out);
    }
    auto data = std::make_shared<ZTData>();
    memory->SwapData(*data);
    return data;
}

void ZTSimplePointCurve::Translate(int32_t dx, int32_t dy) {
    for (auto& p : points) {
        p.x += double(dx);
        p.y += double(dy);
    }
}

} // namespace Zantor
