/*
 * Stores a list of strokes as consecutive binary records and rebuilds the list from them. A record
 * is a 72-byte fixed part, the object's kind data and then its points, all of one size. The writer
 * fills in the lengths after the content, and the reader moves by those lengths rather than by
 * where the last read stopped. Damage ends the reading with an exception.
 */
#include "framework/document/vector/ZTVectorData.h"

#include <cmath>
#include <vector>

#include "framework/document/vector/ZTVectorCurve.h"
#include "framework/document/vector/ZTVectorDataReader.h"
#include "framework/document/vector/ZTVectorDataWriter.h"
#include "framework/document/vector/ZTVectorObject.h"
#include "framework/document/vector/ZTVectorObjectList.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

using namespace VectorData;

namespace {

constexpr float kHandleMinimum = 1e-8f;
// The count is the fifth 32-bit field, after four lengths and offsets.
constexpr int32_t kPointCountOffset = 16;

// The stored point kind data of an object's points.
int32_t PointKindDataSize(uint32_t flags) {
    if (flags & ZTVectorObject::kBezier) return 16;
    if (flags & ZTVectorObject::kCubicBezier) return 32;
    return 0;
}

void RequireFinite(double value, const char* what) {
    if (!std::isfinite(value)) ZTVectorDataReader::Fail(what);
}

} // namespace

// Always throws, so callers carry on without testing a result.
void ZTVectorDataReader::Fail(const char* reason) { throw ZTException(kDamagedCode, __FILE__, __LINE__, reason); }

// Position, rectangle, flags, handle and carry fields take 60 bytes; the attributes must fill the
// other 28 to match kPointFixedSize. ReadPointRecord takes the fields in the same order.
void WritePointRecord(const ZTVectorCurve& point, ZTVectorDataWriter& w, int64_t* outKindDataOffset) {
    const int64_t start = w.GetPosition();
    w.WriteDouble(point.GetX());
    w.WriteDouble(point.GetY());
    const SRect& r = point.GetRect();
    w.WriteInt32(r.left);
    w.WriteInt32(r.top);
    w.WriteInt32(r.right);
    w.WriteInt32(r.bottom);
    w.WriteUInt32(point.GetFlags() & ZTVectorCurve::kStoredBits);
    for (float a : point.attributes) w.WriteFloat(a);
    // The reader refuses handle and carry values that are not finite, so these go through the
    // finite writer; attributes are not checked on either side.
    w.WriteFiniteFloat(point.handleLength);
    w.WriteFiniteFloat(point.handleDirX);
    w.WriteFiniteFloat(point.handleDirY);
    w.WriteFiniteFloat(point.carryDistance);
    w.WriteInt32(point.carryA);
    w.WriteInt32(point.carryB);
    if (outKindDataOffset) *outKindDataOffset = w.GetPosition() - start;
    point.WriteKindData(w);
}

void WriteObjectRecord(const ZTVectorObject& object, ZTVectorDataWriter& w) {
    const int64_t start = w.GetPosition();
    // Holds the place of the five leading fields, whose values are known only once the points are
    // written.
    for (int32_t i = 0; i < 5; ++i) w.WriteUInt32(0);
    w.WriteUInt32(object.GetFlags() & ZTVectorObject::kStoredBits);
    const SRect& b = object.GetBounds();
    w.WriteInt32(b.left);
    w.WriteInt32(b.top);
    w.WriteInt32(b.right);
    w.WriteInt32(b.bottom);
    for (const ZTRGBColor* c : {&object.mainColor, &object.subColor}) {
        w.WriteUInt32(c->GetRed());
        w.WriteUInt32(c->GetGreen());
        w.WriteUInt32(c->GetBlue());
    }
    w.WriteDouble(object.opacity);
    object.WriteKindData(w);
    const int64_t headerLength = w.GetPosition() - start;
    // The first point supplies the size and offset for all, so each point of an object must write
    // equally many bytes. A zero size marks that first pass; without points both values stay zero.
    int64_t recordSize = 0, kindDataOffset = 0;
    for (const ZTVectorCurve* p = object.GetFirstCurve(); p; p = p->GetNextLink()) {
        const int64_t pointStart = w.GetPosition();
        WritePointRecord(*p, w, recordSize ? nullptr : &kindDataOffset);
        if (!recordSize) recordSize = w.GetPosition() - pointStart;
    }
    w.PatchUInt32(start, uint32_t(headerLength));
    // The constant is written rather than a measured offset, so the fields before WriteKindData
    // must total 72: 20 for the placeholders, 4 for flags, 16 for bounds, 24 for colours and 8 for
    // opacity.
    w.PatchUInt32(start + 4, uint32_t(kObjectFixedSize));
    w.PatchUInt32(start + 8, uint32_t(recordSize));
    w.PatchUInt32(start + 12, uint32_t(kindDataOffset));
    w.PatchUInt32(start + kPointCountOffset, uint32_t(object.GetCurveCount()));
}

// No object count is stored, since ReadVectorData goes on until the bytes run out. An empty list
// writes no records.
std::shared_ptr<ZTData> WriteVectorData(const ZTVectorObjectList& list) {
    ZTVectorDataWriter writer;
    for (const ZTVectorObject* o = list.GetFirst(); o; o = o->GetNextLink()) WriteObjectRecord(*o, writer);
    return std::make_shared<ZTData>(writer.Take());
}

void ReadPointRecord(ZTVectorCurve& point, ZTVectorDataReader& r, int64_t kindDataPosition, int64_t endPosition) {
    const double x = r.ReadDouble(), y = r.ReadDouble();
    RequireFinite(x, "point position not finite");
    RequireFinite(y, "point position not finite");
    point.SetRawPosition(x, y);
    SRect rect;
    rect.left = r.ReadInt32();
    rect.top = r.ReadInt32();
    rect.right = r.ReadInt32();
    rect.bottom = r.ReadInt32();
    point.SetRect(rect);
    point.SetFlags(r.ReadUInt32());
    for (float& a : point.attributes) a = r.ReadFloat();
    point.handleLength = r.ReadFloat();
    point.handleDirX = r.ReadFloat();
    point.handleDirY = r.ReadFloat();
    for (float v : {point.handleLength, point.handleDirX, point.handleDirY}) RequireFinite(v, "point handle not finite");
    // A handle this short has no usable direction, so the stored one is cleared; negative lengths
    // are treated the same way.
    if (point.handleLength < kHandleMinimum) point.handleDirX = point.handleDirY = 0.0f;
    point.carryDistance = r.ReadFloat();
    RequireFinite(point.carryDistance, "point carry not finite");
    point.carryA = r.ReadInt32();
    point.carryB = r.ReadInt32();
    // Seeking to the stated offset skips any bytes between the known fields and the kind data.
    r.Seek(kindDataPosition);
    point.ReadKindData(r, endPosition);
    SPointD control;
    for (int32_t i = 0; i < 2; ++i)
        if (point.GetKindBits() && point.GetControlHandle(control, i)) {
            RequireFinite(control.x, "control point not finite");
            RequireFinite(control.y, "control point not finite");
        }
}

// Checks the sizes, moves position on, then makes the object and its points. For a 72-byte header
// and three points of 120 bytes, the length is 72 + 3 * 120 = 432, and the next record starts
// there.
void ReadObjectRecord(ZTVectorDataReader& r, int64_t& position, ZTVectorManager* manager, ZTVectorObjectList& list) {
    const int64_t start = position;
    r.Seek(start);
    const int64_t left = r.GetSize() - start;
    if (left < kObjectFixedSize) ZTVectorDataReader::Fail("object record shorter than its fixed part");
    const int64_t headerLength = r.ReadUInt32();
    const int64_t kindDataOffset = r.ReadUInt32();
    const int64_t pointRecordSize = r.ReadUInt32();
    const int64_t pointKindDataOffset = r.ReadUInt32();
    const int32_t pointCount = r.ReadInt32();
    const uint32_t flags = r.ReadUInt32();
    // Every stated size is checked before anything is made: the record must move the position forward
    // and stay inside the value.
    if (kindDataOffset < kObjectFixedSize || kindDataOffset > headerLength)
        ZTVectorDataReader::Fail("kind data offset outside the header");
    if (pointCount < 0) ZTVectorDataReader::Fail("negative point count");
    // Without points the writer leaves the point size and offset at zero, so they are tested only
    // when there are points.
    if (pointCount > 0) {
        if (pointKindDataOffset < kPointFixedSize ||
            pointKindDataOffset + PointKindDataSize(flags) > pointRecordSize)
            ZTVectorDataReader::Fail("point kind data outside the point record");
    }
    // The fields are widened to 64 bits first; even the largest count and sizes give a sum below
    // 2^63, so the comparison with left cannot be fooled by overflow.
    const int64_t length = headerLength + int64_t(pointCount) * pointRecordSize;
    if (length > left) ZTVectorDataReader::Fail("record longer than the value");
    SRect bounds;
    bounds.left = r.ReadInt32();
    bounds.top = r.ReadInt32();
    bounds.right = r.ReadInt32();
    bounds.bottom = r.ReadInt32();
    uint32_t channels[6];
    for (uint32_t& c : channels) c = r.ReadUInt32();
    const double opacity = r.ReadDouble();
    RequireFinite(opacity, "opacity not finite");
    position = start + length;

    // The object belongs to the list from here on, so if a later read fails it stays there with
    // the points read so far.
    ZTVectorObject* object = list.AppendNew(manager, flags);
    object->SetBounds(bounds);
    object->mainColor.SetRGB32(channels[0], channels[1], channels[2]);
    object->subColor.SetRGB32(channels[3], channels[4], channels[5]);
    object->opacity = opacity;
    r.Seek(start + kindDataOffset);
    object->ReadKindData(r);
    // ReadKindData is given no end position, so an overrun into the points is detected afterwards.
    if (r.GetPosition() > start + headerLength) ZTVectorDataReader::Fail("kind data longer than the header");
    for (int32_t i = 0; i < pointCount; ++i) {
        // Each start is computed from the stated sizes, so extra bytes at the end of a point
        // record are stepped over.
        const int64_t s = start + headerLength + int64_t(i) * pointRecordSize;
        ZTVectorCurve* point = object->AppendCurve();
        r.Seek(s);
        ReadPointRecord(*point, r, s + pointKindDataOffset, s + pointRecordSize);
    }
}

// Each record is at least 72 bytes long, so the loop always advances; a size of zero appends
// nothing.
void ReadVectorData(const uint8_t* bytes, int64_t size, ZTVectorManager* manager, ZTVectorObjectList& list) {
    ZTVectorDataReader reader(bytes, size);
    int64_t position = 0;
    while (position < size) ReadObjectRecord(reader, position, manager, list);
}

void ReadVectorData(const ZTData& data, ZTVectorManager* manager, ZTVectorObjectList& list) {
    ReadVectorData(data.GetBytes(), data.GetSize(), manager, list);
}

} // namespace Zantor
