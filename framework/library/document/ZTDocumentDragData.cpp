/*
 * Puts null checks and the document kind in front of the drag codec shared with materials; if
 * either list is missing, encoding gives null and the two readers leave both lists untouched.
 */
#include "framework/library/document/ZTDocumentDragData.h"

#include "framework/app/ZTFreeFormData.h"
#include "framework/foundation/ZTData.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/material/ZTMaterialDragData.h"

namespace Zantor {

std::shared_ptr<ZTFreeFormData> EncodeDocumentDragData(const ZTDocumentDragTexts& paths, const ZTDocumentDragTexts& uuids) {
    if (!paths || !uuids) return nullptr;
    // An empty text is an entry that is counted but cannot be written.
    auto present = [](const ZTDocumentDragTexts& list) {
        std::vector<std::shared_ptr<ZTString>> out;
        // Null holds the slot, so a path and the uuid at the same index still belong together:
        // {"a", ""} becomes {"a", null}, still two entries.
        for (const auto& text : *list) out.push_back(text && text->GetLength() != 0 ? text : nullptr);
        return out;
    };
    return MakeDragDataOfKind(ZTDocumentManager::DragAndDropDataKind.Get(), present(paths), present(uuids));
}

void DecodeDocumentDragData(const ZTDocumentDragTexts& paths, const ZTDocumentDragTexts& uuids, const ZTData& data) {
    if (paths && uuids) ParseDragData(*paths, *uuids, data);
}

void ReadDocumentDropData(const ZTDocumentDragTexts& paths, const ZTDocumentDragTexts& uuids,
                          const ZTDropTargetEventParameter& drop) {
    if (paths && uuids) ReadDragDataOfKind(ZTDocumentManager::DragAndDropDataKind.Get(), *paths, *uuids, drop);
}

} // namespace Zantor
