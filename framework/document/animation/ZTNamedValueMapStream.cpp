/*
 * Turns a map of named values into bytes and back. EncodeNamedValueMap and DecodeNamedValueMap run
 * the stream functions over an in-memory stream. The writer puts zero placeholders where lengths
 * and the count belong, writes what follows, then seeks back to fill them in. The reader checks
 * each length and steps from record to record by it, so a record it cannot interpret does not
 * disturb the ones after it. The two directions must keep the same field order: name, tag, kind
 * code, payload.
 */
#include "framework/document/animation/ZTNamedValueMapStream.h"

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"

namespace Zantor {

namespace {

// These numbers are stored in the records, so existing ones must keep their meaning. A new kind
// needs a new number and a branch in both WriteNamedValueAs and ReadNamedValue.
enum KindCode : uint32_t { kDouble = 0, kBool = 1, kInt = 2, kVector2 = 3, kVector3 = 4, kQuat = 5 };

// Two 32-bit words, the header length and the record count; the reader refuses a shorter header.
constexpr int64_t kHeaderSize = 8;
// A record's length counts its own four bytes, so no valid record is shorter than this.
constexpr int64_t kRecordLengthSize = 4;

[[noreturn]] void Malformed(const char* what) { throw ZTException(1, __FILE__, __LINE__, what); }

void WriteDouble(ZTExportStream& out, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    out.WriteUInt64BE(bits);
}

ZTString ReadString(ZTImportStream& in) {
    // The count is in 16-bit units, not bytes: a count of 5 needs 10 more bytes. Widening to 64
    // bits before doubling keeps a huge count from wrapping past the check.
    const uint32_t count = in.ReadUInt32BE();
    // Nothing is allocated for units the bytes do not hold.
    if (int64_t(count) * 2 > in.GetStreamSize() - in.GetPosition()) Malformed("string past the end of the map");
    ZTString s;
    char16_t* units = s.Resize(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) units[i] = static_cast<char16_t>(in.ReadUInt16BE());
    return s;
}

} // namespace

namespace {
void WriteNamedValueAs(ZTExportStream& out, const ZTString& name, const std::shared_ptr<ZTNamedValue>& value) {
    WriteString(out, name);
    WriteString(out, value->GetTag());
    if (ZTNamedDoubleValue* d = value->AsDoubleValue()) {
        out.WriteUInt32BE(kDouble);
        WriteDouble(out, d->GetValue());
    } else if (ZTNamedBoolValue* b = value->AsBoolValue()) {
        out.WriteUInt32BE(kBool);
        // A bool takes a full 32-bit word, just as an int does; the kind code alone tells them
        // apart on reading.
        out.WriteInt32BE(b->GetValue());
    } else if (ZTNamedIntValue* i = value->AsIntValue()) {
        out.WriteUInt32BE(kInt);
        out.WriteInt32BE(i->GetValue());
    } else if (ZTNamedVector2Value* v2 = value->AsVector2Value()) {
        double x, y;
        v2->Get(x, y);
        out.WriteUInt32BE(kVector2);
        WriteDouble(out, x);
        WriteDouble(out, y);
    } else if (ZTNamedVector3Value* v3 = value->AsVector3Value()) {
        double x, y, z;
        v3->Get(x, y, z);
        out.WriteUInt32BE(kVector3);
        WriteDouble(out, x);
        WriteDouble(out, y);
        WriteDouble(out, z);
    } else if (ZTNamedQuatValue* q = value->AsQuatValue()) {
        const Imath::Quatd& r = q->GetQuat();
        out.WriteUInt32BE(kQuat);
        // The real part goes first, because ReadNamedValue takes the four numbers as w, x, y, z.
        WriteDouble(out, r.r);
        WriteDouble(out, r.v.x);
        WriteDouble(out, r.v.y);
        WriteDouble(out, r.v.z);
    }
}
} // namespace

void WriteNamedValue(ZTExportStream& out, const std::shared_ptr<ZTNamedValue>& value) {
    WriteNamedValueAs(out, value->GetName(), value);
}

std::shared_ptr<ZTNamedValue> ReadNamedValue(ZTImportStream& in) {
    const ZTString name = ReadString(in);
    const ZTString tag = ReadString(in);
    std::shared_ptr<ZTNamedValue> value;
    switch (in.ReadUInt32BE()) {
    case kDouble: value = std::make_shared<ZTNamedDoubleValue>(name, in.ReadDoubleBE()); break;
    case kBool: value = std::make_shared<ZTNamedBoolValue>(name, static_cast<int32_t>(in.ReadUInt32BE())); break;
    case kInt: value = std::make_shared<ZTNamedIntValue>(name, static_cast<int32_t>(in.ReadUInt32BE())); break;
    case kVector2: {
        // Each component is read in its own statement because C++ does not fix the order in which
        // function arguments are evaluated; reads placed inside the make_shared call could swap x
        // and y.
        const double x = in.ReadDoubleBE();
        const double y = in.ReadDoubleBE();
        value = std::make_shared<ZTNamedVector2Value>(name, x, y);
        break;
    }
    case kVector3: {
        const double x = in.ReadDoubleBE();
        const double y = in.ReadDoubleBE();
        const double z = in.ReadDoubleBE();
        value = std::make_shared<ZTNamedVector3Value>(name, x, y, z);
        break;
    }
    case kQuat: {
        const double w = in.ReadDoubleBE();
        const double x = in.ReadDoubleBE();
        const double y = in.ReadDoubleBE();
        const double z = in.ReadDoubleBE();
        value = std::make_shared<ZTNamedQuatValue>(name, w, x, y, z);
        break;
    }
    // The payload stays unread here, since its size is unknown. ReadNamedValueMap can carry on
    // because it seeks by record length; a direct caller has no such help.
    default: return nullptr;
    }
    value->SetTag(tag);
    return value;
}

void WriteNamedValueMap(const std::shared_ptr<ZTStream>& stream, const ZTNamedValueMap& map) {
    ZTExportStream out(stream);
    out.Seek(0);
    const int64_t start = out.GetPosition();
    out.WriteInt32BE(0);
    out.WriteUInt32BE(0);
    const int64_t afterHeader = out.GetPosition();
    out.Seek(start);
    out.WriteInt32BE(static_cast<int32_t>(afterHeader - start));
    out.Seek(afterHeader);
    // The count is of the records written: an empty slot has none. Each record carries the name it is
    // stored under, so a value kept under a second name reads back there too.
    uint32_t written = 0;
    for (const auto& [name, value] : map) {
        if (!value) continue;
        const int64_t record = out.GetPosition();
        out.WriteInt32BE(0);
        WriteNamedValueAs(out, name, value);
        const int64_t end = out.GetPosition();
        out.Seek(record);
        // The length is measured from the prefix itself. A double named "ab" with the tag "t"
        // takes 4 + 8 + 6 + 4 + 8 = 30 bytes, each string being a 4-byte count and 2 bytes a unit.
        out.WriteInt32BE(static_cast<int32_t>(end - record));
        out.Seek(end);
        ++written;
    }
    const int64_t end = out.GetPosition();
    // The count is the second header word, 4 bytes in. The seek after it leaves the stream at the
    // end of the map, not inside the header.
    out.Seek(start + 4);
    out.WriteUInt32BE(written);
    out.Seek(end);
    out.Flush();
}

std::shared_ptr<ZTNamedValueMap> ReadNamedValueMap(const std::shared_ptr<ZTStream>& stream) {
    auto map = std::make_shared<ZTNamedValueMap>();
    ZTImportStream in(stream);
    const int64_t size = in.GetStreamSize();
    int64_t position = 0;
    in.Seek(position);
    // The signed cast turns a length with its top bit set into a negative number, which the range
    // check then refuses: 0xFFFFFFFC becomes -4.
    int64_t length = static_cast<int32_t>(in.ReadUInt32BE());
    const uint32_t count = in.ReadUInt32BE();
    // Lengths that do not move forward would read one record up to 2^31 times.
    if (length < kHeaderSize || length > size) Malformed("bad named value map header");
    // With 38 bytes and a header of 8, at most 7 records of the minimum 4 bytes fit, so a count of
    // 8 is refused before the loop.
    if (int64_t(count) * kRecordLengthSize > size - length) Malformed("more records than the map holds");
    for (uint32_t i = 0; i < count; ++i) {
        // The first step passes the header, later ones the record just read. Bytes that
        // ReadNamedValue left unread are skipped this way.
        position += length;
        in.Seek(position);
        length = static_cast<int32_t>(in.ReadUInt32BE());
        if (length < kRecordLengthSize || length > size - position) Malformed("bad named value record length");
        if (auto value = ReadNamedValue(in)) map->Add(value);
    }
    return map;
}

std::shared_ptr<ZTData> EncodeNamedValueMap(const ZTNamedValueMap& map) {
    auto stream = std::make_shared<ZTDataStream>();
    WriteNamedValueMap(stream, map);
    auto data = std::make_shared<ZTData>();
    stream->SwapData(*data);
    return data;
}

std::shared_ptr<ZTNamedValueMap> DecodeNamedValueMap(const ZTData& data) {
    auto stream = std::make_shared<ZTDataStream>();
    // SwapData exchanges contents with its argument, so the caller's const data is copied first.
    ZTData copy(data);
    stream->SwapData(copy);
    return ReadNamedValueMap(stream);
}

} // namespace Zantor
