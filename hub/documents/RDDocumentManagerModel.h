#pragma once
// The process-wide document manager model: the first document manage model it is given, from which the
// document pages reach the catalog, and the recent documents the start page lists (the catalog's most
// recently updated documents that have a thumbnail, each thumbnail written as a PNG file into the cache
// folder), which it serves from the moment the catalog is open.
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {
class ZTDocumentManageModel;
class ZTDocumentManager;
}

namespace Zantor::Rhodane {

class RDDocumentManagerModel {
public:
    // Makes the process-wide model from the manage model unless one exists.
    static void Provide(const std::shared_ptr<ZTDocumentManageModel>& model);
    static std::shared_ptr<ZTDocumentManageModel> GetManageModel();
    // Tests that run several areas in one process.
    static void Reset();
};

// The recent-document list rebuilt for up to limit documents (every one for 0 or less), newest update
// first, the excluded kinds left out; document n of the enumeration writes "recentDocThumb_<nn>.png".
void RebuildRecentDocuments(int32_t limit);

// The document kinds the hub's document lists leave out (the animation application's works and the
// coordination application's four work kinds), in a fixed order; the list is emptied first.
void GetExcludedDocumentKinds(ZTStringList& list);
// The manager's folder-tag trees from its store; without a stored tree (a fresh data root) the default
// trees, which then become the store. A store that another program holds busy is kept, and read later.
// 1 when the store held the trees, 0 otherwise.
int32_t LoadDocumentFolderTags(const std::shared_ptr<ZTDocumentManager>& manager);

} // namespace Zantor::Rhodane
