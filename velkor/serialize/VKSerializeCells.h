#pragma once
// Cell readers and writers that several stored types share. Counts are uint32 and checked against the
// bytes left before anything is allocated.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "framework/foundation/ZTString.h"
#include "velkor/file/VKIExportStream.h"

namespace Velkor::serialize {

// Text slot -> text, ascending by slot; a flat list with room for the two a name holds, so that a name
// row allocates no list.
using VKDTextMap = boost::container::small_vector<std::pair<uint32_t, Zantor::ZTString>, 2>;

// The text of a slot; empty when the map has none.
Zantor::ZTString FindText(const VKDTextMap& texts, uint32_t slot);

// Count, then each entry in ascending key order: uint32 key, string.
void WriteTextMap(VKIExportStream& stream, const VKDTextMap& texts);
// Replaces the map; of a repeated key the first entry stays.
void ReadTextMap(VKIImportStream& stream, VKDTextMap& texts);
void WriteInt32Vector(VKIExportStream& stream, const std::vector<int32_t>& values);
void ReadInt32Vector(VKIImportStream& stream, std::vector<int32_t>& values);
void WriteUInt32Vector(VKIExportStream& stream, const std::vector<uint32_t>& values);
void ReadUInt32Vector(VKIImportStream& stream, std::vector<uint32_t>& values);
void WriteInt32Map(VKIExportStream& stream, const std::map<int32_t, int32_t>& values);
void ReadInt32Map(VKIImportStream& stream, std::map<int32_t, int32_t>& values);

} // namespace Velkor::serialize
