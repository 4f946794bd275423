#pragma once
// The character tables: the preset a character starts with ("preset_character": three part identifiers
// and the accessory identifiers, copied, never resolved).
#include <memory>
#include <vector>

#include "velkor/core/VKDPresetCharacter.h"
#include "velkor/serialize/VKSerializeTypes.h"

namespace Velkor::serialize {

template <>
struct serialize_traits<VKDPresetCharacter> : VKULeafTraits<serialize_traits<VKDPresetCharacter>> {
    using Row = VKDPresetCharacter;
    static inline const Zantor::ZTString kSerializeTypeLabel{"preset_character"};
    static inline const Zantor::ZTString kSerializeLabelBodyID{"body_id"};
    static inline const Zantor::ZTString kSerializeLabelFaceID{"face_id"};
    static inline const Zantor::ZTString kSerializeLabelHairID{"hair_id"};
    static inline const Zantor::ZTString kSerializeLabelAccessoryID{"accessory_id"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    // The accessory cell's identifiers join the set one by one: a repeated one is kept once.
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    static Row MakeRow(ExportRefs&, const VKDPresetCharacter& preset) { return preset; }
    static void MakeObject(const VKDImporterContext&, ImportRefs&, const Row& row, VKDPresetCharacter& out);
};

VK_DECLARE_TABLE_FUNCTIONS(PresetCharacter, VKDPresetCharacter)

} // namespace Velkor::serialize
