#pragma once
// The "VectorData" value of one object list: its object records one after another, each carrying its own
// lengths and offsets (big-endian). The reader checks every stated length and offset against the value
// before it makes anything, and refuses a damaged value with ZTException code 1.
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTData;
class ZTVectorCurve;
class ZTVectorDataReader;
class ZTVectorDataWriter;
class ZTVectorManager;
class ZTVectorObject;
class ZTVectorObjectList;

namespace VectorData {
// The fixed part of an object record, and of a point record, before their kind data.
constexpr int32_t kObjectFixedSize = 72;
constexpr int32_t kPointFixedSize = 88;
} // namespace VectorData

std::shared_ptr<ZTData> WriteVectorData(const ZTVectorObjectList& list);
void WriteObjectRecord(const ZTVectorObject& object, ZTVectorDataWriter& writer);
// outKindDataOffset, when given, receives the offset of the kind data inside the record.
void WritePointRecord(const ZTVectorCurve& point, ZTVectorDataWriter& writer, int64_t* outKindDataOffset = nullptr);

// Appends the objects of the value to the list; objects read before a failure stay in it.
void ReadVectorData(const uint8_t* bytes, int64_t size, ZTVectorManager* manager, ZTVectorObjectList& list);
void ReadVectorData(const ZTData& data, ZTVectorManager* manager, ZTVectorObjectList& list);
// Reads the record at position and moves position past it.
void ReadObjectRecord(ZTVectorDataReader& reader, int64_t& position, ZTVectorManager* manager,
                      ZTVectorObjectList& list);
void ReadPointRecord(ZTVectorCurve& point, ZTVectorDataReader& reader, int64_t kindDataPosition, int64_t endPosition);

} // namespace Zantor
