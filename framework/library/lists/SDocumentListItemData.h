#pragma once
// The flat record from which the document child list builds one item: the texts it shows and the values
// behind its badges and marks. The document list controller makes it from a document model of the search
// result; the child list copies it and keeps nothing else of it.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {

struct SDocumentListItemData {
    // The document model's serial: the child list's item id.
    int32_t serial = 0;
    ZTString title;
    // The main data file's extension and the kind suffix; empty without one.
    ZTString fileKind;
    // "yyyy-mm-dd hh:mm".
    ZTString updateTime;
    ZTString tags;
    ZTString systemTags;
    // From the catalog record, 0 while the document's catalog is not loaded.
    int32_t updated = 0;
    int32_t uploaded = 0;
    int32_t downloadNotYet = 0;
    int32_t editing = 0;
    int32_t catalogFlag = 0;
    int32_t favorite = 0;
    // Badges A to D.
    int32_t exportFanzine = 0;
    int32_t exportKindle = 0;
    int32_t exportEpub = 0;
    int32_t exportNetPrint = 0;
    // 1 for one of the family's application documents: only those show a status mark.
    int32_t applicationDocument = 0;
    // 0 to 3; selects the status mark's picture.
    int32_t cloudState = 0;
    int32_t fileMissing = 0;
};

// The texts gathered from a document before the record is composed; an empty pointer when the source
// gives nothing.
struct SDocumentListItemTexts {
    int32_t serial = 0;
    std::shared_ptr<ZTString> title;
    std::shared_ptr<ZTString> tags;
    std::shared_ptr<ZTString> systemTags;
    std::shared_ptr<ZTString> updateTime;
};

} // namespace Zantor
