#pragma once
// The recent documents the start page lists, reached through a slot that the document manager model fills
// once the document catalog is open: until then there are no records and no thumbnail is written.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor::Rhodane {

struct SDocumentRecentData {
    ZTString name;
    ZTString thumbnailPath;
    ZTString path;
    ZTString uuid;
};
using SDocumentRecentList = std::vector<std::shared_ptr<SDocumentRecentData>>;

struct SRecentDocumentSource {
    // Rebuilds the list and its thumbnail files for up to limit documents (every one for 0 or less).
    std::function<void(int32_t limit)> save;
    // Copies of the records; false (list untouched) without a model.
    std::function<bool(SDocumentRecentList& list)> get;
};

// An empty source ends the slot. UI thread only.
void SetRecentDocumentSource(SRecentDocumentSource source);
void SaveRecentDocumentThumbnails(int32_t limit);
// Without a source the list is left as it was.
void GetRecentDocuments(SDocumentRecentList& list);

} // namespace Zantor::Rhodane
