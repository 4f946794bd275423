#pragma once
// The payload of dragged documents, of the kind ZTDocumentManager::DragAndDropDataKind: the package folder
// paths and the document uuids, in the same order, in the codec the material drag data uses.
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTData;
class ZTDropTargetEventParameter;
class ZTFreeFormData;

using ZTDocumentDragTexts = std::shared_ptr<std::vector<std::shared_ptr<ZTString>>>;

// Empty when the block would not decode back to lists of the same sizes (an empty entry is counted but
// not written) or a list is missing.
std::shared_ptr<ZTFreeFormData> EncodeDocumentDragData(const ZTDocumentDragTexts& paths, const ZTDocumentDragTexts& uuids);
// Appends the decoded texts; a block of paths alone gives as many empty uuids.
void DecodeDocumentDragData(const ZTDocumentDragTexts& paths, const ZTDocumentDragTexts& uuids, const ZTData& data);
// Nothing when the drop offers no document block.
void ReadDocumentDropData(const ZTDocumentDragTexts& paths, const ZTDocumentDragTexts& uuids,
                          const ZTDropTargetEventParameter& drop);

} // namespace Zantor
