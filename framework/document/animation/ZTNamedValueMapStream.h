#pragma once
// The binary form of a named-value map (a time-line track's "TrackValueMap" column): big-endian, a header
// of its own length and the record count, then length-prefixed records, each one named value.
#include <memory>

#include "framework/document/animation/ZTNamedValue.h"
#include "framework/foundation/ZTData.h"

namespace Zantor {

class ZTStream;
class ZTExportStream;
class ZTImportStream;

std::shared_ptr<ZTData> EncodeNamedValueMap(const ZTNamedValueMap& map);
// Malformed or truncated bytes throw ZTException code 1.
std::shared_ptr<ZTNamedValueMap> DecodeNamedValueMap(const ZTData& data);
// Both from position 0 of the stream.
void WriteNamedValueMap(const std::shared_ptr<ZTStream>& stream, const ZTNamedValueMap& map);
std::shared_ptr<ZTNamedValueMap> ReadNamedValueMap(const std::shared_ptr<ZTStream>& stream);
void WriteNamedValue(ZTExportStream& stream, const std::shared_ptr<ZTNamedValue>& value);
// Empty for an unknown kind code.
std::shared_ptr<ZTNamedValue> ReadNamedValue(ZTImportStream& stream);

} // namespace Zantor
