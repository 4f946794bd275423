#pragma once
// The payload of dragged materials: each material as its folder path and its material uuid.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTData;
class ZTDropTargetEventParameter;
class ZTFreeFormData;

// The codec both sides' drag data share: two lists of texts, each a 32-bit count and then, per present
// entry, a 32-bit byte length and its UTF-8 bytes, little-endian. Empty when the two lists would not read
// back as written (a null entry is counted, never written).
std::shared_ptr<ZTFreeFormData> MakeDragDataOfKind(uint32_t kind, const std::vector<std::shared_ptr<ZTString>>& first,
                                                   const std::vector<std::shared_ptr<ZTString>>& second);
// Appends the texts of a block of that kind; nothing when the drag offers none.
void ReadDragDataOfKind(uint32_t kind, std::vector<std::shared_ptr<ZTString>>& first,
                        std::vector<std::shared_ptr<ZTString>>& second, const ZTDropTargetEventParameter& drag);
// Never reads past the end: texts that are cut short are left out.
void ParseDragData(std::vector<std::shared_ptr<ZTString>>& first, std::vector<std::shared_ptr<ZTString>>& second,
                   const ZTData& data);

// The material data kind; the manager registers its name, "MaterialDragAndDropData", when it starts.
extern ZTIdentifier MaterialDragAndDropDataKind;

// Empty when the two lists would not read back as written (a null entry is counted, never written).
std::shared_ptr<ZTFreeFormData> MakeMaterialDragData(const std::vector<std::shared_ptr<ZTString>>& paths,
                                                     const std::vector<std::shared_ptr<ZTString>>& uuids);
// Appends the texts of the dragged materials; nothing when the drag offers no material data.
void ReadMaterialDragData(std::vector<std::shared_ptr<ZTString>>& paths,
                          std::vector<std::shared_ptr<ZTString>>& uuids, const ZTDropTargetEventParameter& drag);
// Never reads past the end: texts that are cut short are left out.
void ParseMaterialDragData(std::vector<std::shared_ptr<ZTString>>& paths,
                           std::vector<std::shared_ptr<ZTString>>& uuids, const ZTData& data);

} // namespace Zantor
